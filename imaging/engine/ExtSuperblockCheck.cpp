// ext volumes found by their superblock: the counts must fit the source and
// each other, the group descriptors that follow must name blocks inside the
// volume, and the first group's inode table must hold a directory whose
// first block starts with "." and "..". A superblock whose descriptors sit
// one block further on is a backup at the start of a later group; the
// volume's start is then searched group by group backwards. Once a volume
// is recorded, the starts of its groups are remembered so that its backup
// superblocks are not reported again.
#include "imaging/engine/ThreadForSearchVolume.h"

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "disk/DriveList.h"
#include "disk/DriveRecords.h"
#include "disk/FileSystemNames.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Superblock fields (the published ext2/3/4 layout).
constexpr int kInodesCount = 0;
constexpr int kBlocksCountLo = 4;
constexpr int kFreeBlocksLo = 12;
constexpr int kFirstDataBlock = 20;
constexpr int kLogBlockSize = 24;
constexpr int kBlocksPerGroup = 32;
constexpr int kInodesPerGroup = 40;
constexpr int kInodeSize = 88;
constexpr int kDescSize = 254;
constexpr int kBlocksCountHi = 0x150;
constexpr int kFreeBlocksHi = 0x158;

// Inode fields.
constexpr int kInodeMode = 0;
constexpr int kInodeFlags = 0x20;
constexpr int kInodeBlock = 0x28;
constexpr quint32 kExtentsFlag = 0x80000;
constexpr quint32 kHashedIndexFlag = 0x1000;
constexpr quint16 kExtentMagic = 0xF30A;

// Inode-table sectors read at most: all of a small group, else the first ten.
constexpr quint64 kWholeTableSectors = 100;
constexpr quint64 kPartTableSectors = 10;

quint64 DescriptorField(const quint8 *d, int lo, int hi, quint32 size)
{
    quint64 v = ReadLittleEndian32(d + lo);
    if (size >= 64)
        v |= quint64(ReadLittleEndian32(d + hi)) << 32;
    return v;
}

// A group descriptor that names its bitmaps and inode table inside the volume.
bool DescriptorValid(const quint8 *d, quint32 size, quint64 blocksCount)
{
    const quint32 first = ReadLittleEndian32(d);
    if (first == 0 || first == 0xFFFFFFFFu)
        return false;
    const quint64 blocks[3] = {DescriptorField(d, 0, 0x20, size), DescriptorField(d, 4, 0x24, size),
                               DescriptorField(d, 8, 0x28, size)};
    for (quint64 b : blocks)
        if (b == 0 || b > blocksCount)
            return false;
    return true;
}

} // namespace

bool ThreadForSearchVolume::ExtPositionListed(qint64 sector) const
{
    const qint64 used = m_extPositionsUsed / qint64(sizeof(qint64));
    return std::find(m_extPositions.begin(), m_extPositions.begin() + used, sector) != m_extPositions.begin() + used;
}

bool ThreadForSearchVolume::CheckExtSuperblock(const quint8 *sectorData, qint64 sector)
{
    const quint8 *superblock = sectorData + Byte1024Offset();
    if (ReadLittleEndian16(superblock + 56) != 0xEF53)
        return false;
    const qint64 volStart = Byte1024VolumeStart(sector);
    // A backup of a volume listed already: its group start is remembered
    // (the superblock's own sector for larger blocks, two sectors before it
    // for 1 KiB blocks).
    if (ExtPositionListed(sector) || ExtPositionListed(volStart) || volStart < 0)
        return false;
    const int first = CheckExtAt(superblock, sector, volStart, false);
    if (first >= 0)
        return first == 1;
    return CheckExtAt(superblock, sector, volStart + 2, true) == 1;
}

int ThreadForSearchVolume::CheckExtAt(const quint8 *sb, qint64 superSector, qint64 volStart, bool retried)
{
    const quint32 logBlock = ReadLittleEndian32(sb + kLogBlockSize);
    if (logBlock > 6)
        return 0;
    const quint32 sectorsPerBlock = (2u << logBlock) / m_sectorUnits;
    if (sectorsPerBlock < 1 || sectorsPerBlock > 8)
        return 0;
    const quint32 sectorBytes = 512 * m_sectorUnits;
    const quint32 blockBytes = 1024u << logBlock;
    const quint16 inodeSizeField = ReadLittleEndian16(sb + kInodeSize);
    const quint32 inodeSize = inodeSizeField >= 128 && inodeSizeField <= 256 ? inodeSizeField : 128;
    const quint64 blocksCount =
        ReadLittleEndian32(sb + kBlocksCountLo) | (quint64(ReadLittleEndian32(sb + kBlocksCountHi)) << 32);
    const quint32 inodesCount = ReadLittleEndian32(sb + kInodesCount);
    const quint32 blocksPerGroup = ReadLittleEndian32(sb + kBlocksPerGroup);
    const quint32 inodesPerGroup = ReadLittleEndian32(sb + kInodesPerGroup);
    // blocksCount <= source sectors < 2^63 keeps every product below in range.
    if (blocksCount == 0 || blocksCount > quint64(m_sourceSectors) / sectorsPerBlock)
        return 0;
    // A group's block bitmap is one block: at most 8 x block bytes blocks a
    // group. A volume of one group may be shorter than a group, and then
    // holds every inode in it; the inode count is the groups' inodes, and
    // the inode tables fit the volume.
    const quint32 firstDataBlock = ReadLittleEndian32(sb + kFirstDataBlock);
    if (blocksPerGroup == 0 || blocksPerGroup > 8 * blockBytes || firstDataBlock > 1 || firstDataBlock >= blocksCount)
        return 0;
    const quint64 groupCount = (blocksCount - firstDataBlock + blocksPerGroup - 1) / blocksPerGroup;
    if (inodesCount == 0 || inodesPerGroup == 0 || inodesPerGroup > inodesCount
        || quint64(inodesCount) != groupCount * inodesPerGroup
        || quint64(inodesCount) * inodeSize > blocksCount * blockBytes)
        return 0;
    const quint16 descField = ReadLittleEndian16(sb + kDescSize);
    const quint32 descSize = descField >= 33 ? descField : 32;
    if (descSize > sectorBytes)
        return 0;

    // The descriptor table: the block after the superblock's.
    const quint64 tableByte = blockBytes == 1024 ? 2048 : blockBytes;
    const qint64 tableSector = volStart + qint64(tableByte / sectorBytes);
    const quint32 within = quint32(tableByte % sectorBytes);
    std::vector<quint8> sector(sectorBytes);
    ReadSectors(tableSector, 1, sector.data());
    const quint64 groups = blocksCount / blocksPerGroup;
    quint64 checked = 0;
    for (quint32 at = within; at + descSize <= sectorBytes && checked + 1 < groups; at += descSize, ++checked)
        if (!DescriptorValid(sector.data() + at, descSize, blocksCount))
            return retried ? 0 : -1;
    if (within + descSize > sectorBytes || !DescriptorValid(sector.data() + within, descSize, blocksCount))
        return retried ? 0 : -1;
    const quint64 inodeTable = DescriptorField(sector.data() + within, 8, 0x28, descSize);

    qint64 first = volStart;
    if (!retried) {
        if (!FindExtRootDirectory(first, inodeTable, sectorsPerBlock, inodeSize, inodesPerGroup, blocksCount))
            return 0;
    } else {
        // A backup at the start of a later group: step back group by group,
        // nearest first, to the start whose first inode table holds the
        // root directory.
        const qint64 groupSectors = qint64(blocksPerGroup) * sectorsPerBlock;
        first = -1;
        for (quint64 n = 1; n <= groups && volStart - qint64(n) * groupSectors >= 0 && !StopAsked(); ++n) {
            const qint64 tried = volStart - qint64(n) * groupSectors;
            if (FindExtRootDirectory(tried, inodeTable, sectorsPerBlock, inodeSize, inodesPerGroup, blocksCount)) {
                first = tried;
                break;
            }
        }
        if (first < 0)
            return 0;
    }
    const qint64 volumeSectors = qint64(sectorsPerBlock) * qint64(blocksCount);
    if (IsVolumeAlreadyListed(131, first) || (m_hideSmallDisk && volumeSectors <= m_smallDiskThreshold))
        return 0;
    const quint64 freeBlocks =
        ReadLittleEndian32(sb + kFreeBlocksLo) | (quint64(ReadLittleEndian32(sb + kFreeBlocksHi)) << 32);
    const quint16 number = ++gApp.PartitionWalk.RecordCount;
    const bool recorded = RecordFoundVolume(FoundKind(true), [&](Drive &drive) {
        VolumeRecord &v = *drive.Volume();
        v.FsCode = 131;
        v.FileSysKind = FileSysExt;
        v.SetFsName(ExtVersionName(sb));
        v.StartSector = first;
        v.SectorCount = volumeSectors;
        v.EndSector = first + volumeSectors;
        WriteLittleEndian64(v.ExtGeometry, quint64(first + 1024 / sectorBytes));
        WriteLittleEndian32(v.ExtGeometry + 8, sectorsPerBlock);
        WriteLittleEndian16(v.ExtGeometry + 12, number);
        v.TotalBytes = volumeSectors * sectorBytes;
        v.FreeBytes = qint64(qMin<quint64>(freeBlocks, blocksCount)) * sectorsPerBlock * sectorBytes;
        FormatSizeString(m_sectorUnits, volumeSectors, v.SizeText);
    });
    if (!recorded)
        return 0;
    RememberExtGroupPositions(first, superSector, first + qint64(tableByte / sectorBytes), within, descSize,
                              blocksPerGroup, sectorsPerBlock, blocksCount);
    return 1;
}

bool ThreadForSearchVolume::FindExtRootDirectory(qint64 start, quint64 inodeTableBlock, quint32 sectorsPerBlock,
                                                 quint32 inodeSize, quint32 inodesPerGroup, quint64 blocksCount)
{
    const quint32 sectorBytes = 512 * m_sectorUnits;
    const quint64 groupSectors = (quint64(inodesPerGroup) * inodeSize + sectorBytes - 1) / sectorBytes;
    const quint64 sectors = groupSectors <= kWholeTableSectors ? groupSectors : kPartTableSectors;
    const qint64 tableAt = start + qint64(inodeTableBlock) * sectorsPerBlock;
    std::vector<quint8> sector(sectorBytes);
    std::vector<quint8> block(sectorBytes);
    auto blockAt = [&](quint64 number) { return start + qint64(number) * sectorsPerBlock; };
    auto startsWithDots = [&](quint64 number) {
        if (number == 0 || number >= blocksCount || StopAsked())
            return false;
        ReadSectors(blockAt(number), 1, block.data());
        return block[8] == '.' && block[20] == '.' && block[21] == '.';
    };
    for (quint64 s = 0; s < sectors; ++s) {
        if (StopAsked())
            return false;
        ReadSectors(tableAt + qint64(s), 1, sector.data());
        for (quint32 at = 0; at + inodeSize <= sectorBytes; at += inodeSize) {
            const quint8 *inode = sector.data() + at;
            if ((ReadLittleEndian16(inode + kInodeMode) & 0xF000) != 0x4000)
                continue;
            const quint32 flags = ReadLittleEndian32(inode + kInodeFlags);
            const quint8 *area = inode + kInodeBlock;
            quint64 firstBlock = 0;
            if ((flags & kExtentsFlag) && ReadLittleEndian16(area) == kExtentMagic) {
                if (flags & kHashedIndexFlag)
                    continue;
                const quint16 entries = ReadLittleEndian16(area + 2);
                const quint16 depth = ReadLittleEndian16(area + 6);
                if (entries == 0)
                    continue;
                if (depth == 0) {
                    firstBlock = ReadLittleEndian32(area + 12 + 8) | (quint64(ReadLittleEndian16(area + 12 + 6)) << 32);
                } else {
                    const quint64 leaf =
                        ReadLittleEndian32(area + 12 + 4) | (quint64(ReadLittleEndian16(area + 12 + 8)) << 32);
                    if (leaf == 0 || leaf >= blocksCount)
                        continue;
                    ReadSectors(blockAt(leaf), 1, block.data());
                    if (ReadLittleEndian16(block.data()) != kExtentMagic || ReadLittleEndian16(block.data() + 6) != 0
                        || ReadLittleEndian16(block.data() + 2) == 0)
                        continue;
                    firstBlock = ReadLittleEndian32(block.data() + 12 + 8)
                                 | (quint64(ReadLittleEndian16(block.data() + 12 + 6)) << 32);
                }
            } else {
                firstBlock = ReadLittleEndian32(area);
            }
            if (startsWithDots(firstBlock))
                return true;
        }
    }
    return false;
}

void ThreadForSearchVolume::RememberExtGroupPositions(qint64 firstSector, qint64 superSector, qint64 tableSector,
                                                      quint32 within, quint32 descSize, quint64 blocksPerGroup,
                                                      quint32 sectorsPerBlock, quint64 blocksCount)
{
    const quint32 sectorBytes = 512 * m_sectorUnits;
    const qint64 capacity = qint64(m_extPositions.size());
    std::vector<quint8> sector(sectorBytes);
    const quint64 groups = (blocksCount + blocksPerGroup - 1) / blocksPerGroup;
    quint64 n = 0;
    auto remember = [&](qint64 position) {
        const qint64 used = m_extPositionsUsed / qint64(sizeof(qint64));
        if (used < capacity) {
            m_extPositions[size_t(used)] = position;
            m_extPositionsUsed += sizeof(qint64);
        }
    };
    for (qint64 s = tableSector; n < groups && !StopAsked(); ++s, within = 0) {
        ReadSectors(s, 1, sector.data());
        for (quint32 at = within; at + descSize <= sectorBytes; at += descSize, ++n) {
            if (n >= groups || !DescriptorValid(sector.data() + at, descSize, blocksCount))
                return;
            remember(n == 0 ? superSector : firstSector + qint64(n * blocksPerGroup * sectorsPerBlock));
            if (m_extPositionsUsed / qint64(sizeof(qint64)) >= capacity)
                return;
        }
    }
}
