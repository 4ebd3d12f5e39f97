// HFS+ volumes found by their volume header, and APFS volumes found by the
// container and volume superblocks of their container.
//
// HFS+: the header's counts must agree with each other and with the source,
// the volume must be larger than 50 MiB, and the catalog file's header node
// must look like one. The alternate header near the volume's end is
// remembered, so that it does not give the volume a second time.
//
// APFS: every container superblock copy (the checkpoint area holds several,
// two blocks apart) is collected per container; once enough copies were met,
// the container's start follows from the object id of a copy, and each
// volume superblock met on the way whose object map is where it says is
// recorded.
#include "imaging/engine/ThreadForSearchVolume.h"

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "disk/ApfsContainerProbe.h"
#include "disk/DriveList.h"
#include "disk/DriveRecords.h"
#include "disk/SectorEngines.h"
#include "fs/common/HfsVolumeHeader.h"
#include "fs/hfs_apfs/MacFileSys.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Allowance in sectors, used in two places: a volume may claim to run past the end of the source
// by less than this, and a listed volume starting less than this before a candidate counts as near
// it.
constexpr qint64 kHfsSlack = 100000;
constexpr qint64 kHfsSmallestBytes = 52428800;
// Allocation blocks above 1 MiB are taken as damage.
constexpr quint32 kHfsLargestBlock = 1u << 20;

// "H+" marks HFS+ and "HX" its HFSX variant; both go through the same checks.
bool IsHfsPlusSignature(const quint8 *p) { return (p[0] == 'H' && (p[1] == '+' || p[1] == 'X')); }

// Compares the forks byte for byte, so both headers must be in the same byte order. The allocation
// file is left out of the comparison.
bool SameForks(const HfsVolumeHeader &a, const HfsVolumeHeader &b)
{
    return std::memcmp(&a.extentsFile, &b.extentsFile, sizeof a.extentsFile) == 0
           && std::memcmp(&a.catalogFile, &b.catalogFile, sizeof a.catalogFile) == 0
           && std::memcmp(&a.attributesFile, &b.attributesFile, sizeof a.attributesFile) == 0
           && std::memcmp(&a.startupFile, &b.startupFile, sizeof a.startupFile) == 0;
}

} // namespace

quint32 ThreadForSearchVolume::HfsHeaderOffset() const { return Byte1024Offset(); }

// Loads m_hfsHeader for ValidateHfsVolume. When the read or the signature fails, the member keeps
// what it held before, so its contents count only after a true result.
bool ThreadForSearchVolume::ReadHfsVolumeHeader(qint64 sector)
{
    std::vector<quint8> data(512 * size_t(m_sectorUnits));
    if (!ReadSectors(sector, 1, data.data()) || !IsHfsPlusSignature(data.data() + HfsHeaderOffset()))
        return false;
    std::memcpy(&m_hfsHeader, data.data() + HfsHeaderOffset(), sizeof m_hfsHeader);
    MacFileSys::SwapVolumeHeader(&m_hfsHeader);
    // The stored fork sizes are replaced by block size times block count, so later checks work
    // with whole blocks: 1024 blocks of 4096 bytes give 4194304. The 64-bit block size keeps the
    // product from wrapping at 32 bits.
    const quint64 blockSize = m_hfsHeader.blockSize;
    for (HfsForkData *fork : {&m_hfsHeader.allocationFile, &m_hfsHeader.extentsFile, &m_hfsHeader.catalogFile,
                              &m_hfsHeader.attributesFile, &m_hfsHeader.startupFile})
        fork->logicalSize = blockSize * fork->totalBlocks;
    return true;
}

// Searches one allocation block either side of the point that lies the volume's length behind the
// header. With 512-byte sectors, 4096-byte blocks, 25600 blocks and the header at sector 2, that
// is sectors 204794 to 204809; the alternate header, 1024 bytes before the volume's end, is at
// 204798. The caller must have checked the block size, and it uses only the remembered position,
// not the result.
bool ThreadForSearchVolume::FindHfsAlternateHeader(qint64 headerSector, const quint8 *headerBytes,
                                                   qint64 sourceSectors)
{
    HfsVolumeHeader header;
    std::memcpy(&header, headerBytes, sizeof header);
    MacFileSys::SwapVolumeHeader(&header);
    const qint64 unitBytes = 512 * qint64(m_sectorUnits);
    const qint64 perBlock = header.blockSize / unitBytes;
    const qint64 volSectors = qint64(header.totalBlocks) * perBlock;
    const qint64 from = headerSector + volSectors - perBlock;
    const qint64 to = headerSector + volSectors + perBlock;
    std::vector<quint8> data(static_cast<size_t>(unitBytes));
    for (qint64 s = qMax<qint64>(from, 0); s < to && s <= sourceSectors && !StopAsked(); ++s) {
        if (!ReadSectors(s, 1, data.data()))
            continue;
        const quint8 *at = data.data() + HfsHeaderOffset();
        // Both sides are still in disk order here, so the raw signature bytes can be compared
        // before anything is swapped.
        if (std::memcmp(at, headerBytes, 2) != 0)
            continue;
        HfsVolumeHeader other;
        std::memcpy(&other, at, sizeof other);
        MacFileSys::SwapVolumeHeader(&other);
        if (other.blockSize == header.blockSize && other.totalBlocks == header.totalBlocks
            && SameForks(header, other)) {
            // Remembered as the start it would give, so the scan passes it.
            m_hfsPositions.push_back(Byte1024VolumeStart(s));
            return true;
        }
    }
    return false;
}

// Tests one scanned sector as a volume header. The plausibility tests on the header come first,
// then the drive list is consulted, and only then is the catalog read. False covers a header
// already dealt with as well as one that is not valid.
bool ThreadForSearchVolume::CheckHfsVolumeHeader(const quint8 *sectorData, qint64 sector)
{
    const quint8 *raw = sectorData + HfsHeaderOffset();
    if (!IsHfsPlusSignature(raw))
        return false;
    const qint64 volStart = Byte1024VolumeStart(sector);
    if (std::find(m_hfsPositions.begin(), m_hfsPositions.end(), volStart) != m_hfsPositions.end())
        return false;
    HfsVolumeHeader h;
    std::memcpy(&h, raw, sizeof h);
    MacFileSys::SwapVolumeHeader(&h);
    // These fields must all be nonzero, so a header that counts no files is turned down too.
    if (h.blockSize == 0 || h.totalBlocks == 0 || h.fileCount == 0 || h.dataClumpSize == 0
        || h.resourceClumpSize == 0)
        return false;
    // Catalog and extents files must each own at least one block. Their first extent cannot start
    // at block 0, because the volume's first 1024 bytes and its header occupy the beginning of the
    // volume.
    for (const HfsForkData *fork : {&h.catalogFile, &h.extentsFile})
        if (fork->clumpSize == 0 || fork->totalBlocks == 0 || fork->extents[0].startBlock == 0
            || fork->extents[0].blockCount == 0 || h.totalBlocks < fork->extents[0].blockCount)
            return false;
    const qint64 unitBytes = 512 * qint64(m_sectorUnits);
    // A block must be a whole number of sectors, which makes perBlock below exact and at least 1.
    // A 512-byte block on a source with 4096-byte sectors fails here.
    if (h.blockSize < unitBytes || h.blockSize > kHfsLargestBlock || h.blockSize % unitBytes)
        return false;
    const qint64 perBlock = h.blockSize / unitBytes;
    const qint64 volSectors = qint64(h.totalBlocks) * perBlock;
    // This header was swapped locally and not through ReadHfsVolumeHeader, so logicalSize is still
    // the stored value, and comparing it with the block count is a real test.
    for (const HfsForkData *fork : {&h.catalogFile, &h.extentsFile})
        if (quint64(volSectors) < fork->logicalSize / quint64(unitBytes)
            || fork->logicalSize != quint64(h.blockSize) * fork->totalBlocks)
            return false;
    // Both positions are remembered before the remaining tests. A header that fails one of them is
    // therefore not examined again when the scan meets it or its alternate.
    FindHfsAlternateHeader(sector, raw, m_sourceSectors);
    m_hfsPositions.push_back(volStart);
    // With 200000 sectors left behind the start, a claimed length of 299999 passes and 300000
    // fails. A start at sector 0 is refused, and with 512-byte sectors the volume needs more than
    // 102400 sectors.
    if (volSectors - kHfsSlack >= m_sourceSectors - volStart || volStart < 1
        || volSectors <= kHfsSmallestBytes / unitBytes)
        return false;
    // A volume listed already at this start, or a second one of this size
    // that starts shortly before it.
    if (IsVolumeAlreadyListed(9, volStart))
        return false;
    // In image mode 255 takes the place of the drive number in the comparison below.
    const quint8 ours = m_imageMode ? 255 : m_driveNumber;
    int near = 0;
    bool twice = false;
    // One near volume of the same size is tolerated. The walk stops at the second, and the
    // candidate is dropped if that one carries our drive number, or if WithDriveList returns
    // false.
    const bool walked = WithDriveList([&] {
        for (const Drive *d = gApp.DriveList; d; d = d->Next) {
            const VolumeRecord *v = d->Volume();
            if (!v || v->SectorCount != volSectors || volStart - v->StartSector < 0
                || volStart - v->StartSector >= kHfsSlack)
                continue;
            if (++near == 2) {
                twice = v->DriveNumber == ours;
                break;
            }
        }
    });
    if (!walked || twice)
        return false;
    if (!ValidateHfsVolume(volStart, 9, volSectors))
        return false;
    // The threshold is compared in sectors, and a volume of exactly that size is hidden as well.
    if (m_hideSmallDisk && m_smallDiskThreshold >= volSectors)
        return false;
    return RecordFoundVolume(
        FoundKind(false),
        [&](Drive &drive) {
            VolumeRecord &v = *drive.Volume();
            v.FsCode = 9;
            v.FileSysKind = FileSysHfsPlus;
            v.SetFsName(QStringLiteral("HFS+"));
            v.StartSector = volStart;
            v.SectorCount = volSectors;
            // EndSector is the first sector behind the volume: start 2048 with 204800 sectors
            // gives 206848.
            v.EndSector = volStart + volSectors;
            v.MftMirrSector = 0;
            FormatSizeString(m_sectorUnits, volSectors, v.SizeText);
        },
        tr("HFS+ Vol "));
}

// Confirms a volume from its own sectors: it loads a header into m_hfsHeader, then follows the
// catalog's first extent to the B-tree header node and checks that node against the catalog's
// size.
bool ThreadForSearchVolume::ValidateHfsVolume(qint64 volStart, quint8 partitionCode, qint64 volSectors)
{
    if (partitionCode != 9)
        return false;
    // Byte 1024 is two sectors behind the start with 512-byte sectors, and in the first sector
    // itself when sectors are 2048 or 4096 bytes; HfsHeaderOffset covers the rest.
    bool header = ReadHfsVolumeHeader(volStart + (1024 / (512 * qint64(m_sectorUnits))));
    // Without a primary header, the 16 sectors around the volume's end are tried for the alternate
    // one, and the loop stops at the first that loads.
    for (qint64 s = volStart + volSectors - 8; !header && s <= volStart + volSectors + 7 && !StopAsked(); ++s)
        header = ReadHfsVolumeHeader(s);
    if (!header)
        return false;
    const qint64 unitBytes = 512 * qint64(m_sectorUnits);
    if (m_hfsHeader.blockSize < unitBytes || m_hfsHeader.blockSize > kHfsLargestBlock)
        return false;
    const qint64 perBlock = m_hfsHeader.blockSize / unitBytes;
    const quint64 catalogBytes = m_hfsHeader.catalogFile.logicalSize;
    // The catalog's first block holds node 0, the header node. A volume at sector 2048 with 8
    // sectors per block and a catalog starting at block 1000 has it at sector 10048.
    const qint64 node = volStart + perBlock * qint64(m_hfsHeader.catalogFile.extents[0].startBlock);
    std::vector<quint8> data(static_cast<size_t>(unitBytes));
    ReadSectors(node, 1, data.data());
    const quint8 *n = data.data();
    // An upper bound for node numbers, counted in the smallest node size of 512 bytes: a 4 MiB
    // catalog gives 8191. Below 512 bytes the subtraction wraps, so the catalogBytes test has to
    // come before lastNode is used.
    const quint64 lastNode = catalogBytes / 512 - 1;
    const quint32 root = ReadBigEndian32(n + 16);
    const quint32 firstLeaf = ReadBigEndian32(n + 24);
    const quint32 lastLeaf = ReadBigEndian32(n + 28);
    const quint16 nodeSize = ReadBigEndian16(n + 32);
    const quint32 totalNodes = ReadBigEndian32(n + 36);
    // Node 0 has no node before it, so its backward link is zero, and a B-tree header node holds
    // exactly three records.
    if (catalogBytes < 512 || ReadBigEndian32(n + 4) != 0 || ReadBigEndian16(n + 10) != 3)
        return false;
    // Node 0 is the header node, so neither the root nor a leaf can be there; an empty tree, which
    // has zeros here, is turned down.
    for (quint32 v : {root, firstLeaf, lastLeaf})
        if (v == 0 || v > lastNode)
            return false;
    // The node count must fill the catalog exactly: 4194304 bytes in nodes of 8192 bytes require
    // 512 nodes.
    if (nodeSize < 512 || nodeSize > 32768 || nodeSize % unitBytes || totalNodes > catalogBytes / 512
        || totalNodes != catalogBytes / nodeSize)
        return false;
    // The header node's record offsets end the node: its first record at 14.
    const qint64 lastSector = node + nodeSize / unitBytes - 1;
    // The last two bytes of the node hold the offset of record 0, which follows the 14-byte node
    // descriptor. If this sector cannot be read, the test is skipped and the volume still passes.
    if (ReadSectors(lastSector, 1, data.data()) && ReadBigEndian16(data.data() + unitBytes - 2) != 14)
        return false;
    return true;
}

// Copies with the same UUID are kept on purpose, because AddApfsVolumes works from the distances
// between them. A UUID not yet in the list means another container has begun, so the volumes
// gathered so far are settled first.
void ThreadForSearchVolume::AddApfsContainer(qint64 sector, quint64 blockCount, const quint8 *uuid)
{
    const bool known = std::any_of(m_apfsContainers.begin(), m_apfsContainers.end(),
                                   [uuid](const ApfsContainerEntry &e) { return std::memcmp(e.uuid, uuid, 16) == 0; });
    if (!m_apfsContainers.empty() && !known)
        AddApfsVolumes();
    ApfsContainerEntry e;
    e.sector = sector;
    e.blockCount = blockCount;
    std::memcpy(e.uuid, uuid, 16);
    m_apfsContainers.push_back(e);
}

// Notes a volume superblock for AddApfsVolumes. Object id, index and UUID identify the volume, and
// the first copy met supplies the remaining fields. The block must reach at least to byte 832,
// where the name field read here ends.
void ThreadForSearchVolume::AddApfsVolume(const quint8 *block)
{
    ApfsVolumeEntry e;
    e.oid = ReadLittleEndian32(block + 8);
    e.fsIndex = ReadLittleEndian32(block + 36);
    std::memcpy(e.uuid, block + 240, 16);
    for (const auto &known : m_apfsVolumes)
        if (known.oid == e.oid && known.fsIndex == e.fsIndex && std::memcmp(known.uuid, e.uuid, 16) == 0)
            return;
    e.omapOid = ReadLittleEndian64(block + 128);
    e.rootTreeOid = ReadLittleEndian64(block + 136);
    e.allocCount = ReadLittleEndian64(block + 88);
    const char *name = reinterpret_cast<const char *>(block + 704);
    // The length is capped at 128 bytes, so a name without a terminator is not read further.
    e.name = QString::fromUtf8(name, int(qstrnlen(name, 128)));
    m_apfsVolumes.push_back(e);
}

// Works out where the collected container lies and records its noted volumes. If the position
// cannot be settled, both lists stay as they are and a later call can try again with more copies.
void ThreadForSearchVolume::AddApfsVolumes()
{
    const qint64 perBlock = 4096 / (512 * qint64(m_sectorUnits));
    qint64 containerStart = 0;
    qint64 containerEnd = 0;
    int pairs = 0;
    for (size_t i = 0; i + 1 < m_apfsContainers.size(); ++i) {
        const ApfsContainerEntry &e = m_apfsContainers[i];
        // Only neighbours exactly two blocks apart are counted, and the third such pair is the one
        // used.
        if (m_apfsContainers[i + 1].sector - e.sector != 2 * perBlock || ++pairs < 3)
            continue;
        std::vector<quint8> block(4096);
        // The block between the two copies is read, and its object id is taken as its block number
        // in the container. With 8 sectors per block, a copy at sector 409688 and id 7 give 409696
        // - 56 = 409640 as the start.
        ReadSectors(e.sector + perBlock, quint32(perBlock), block.data());
        const quint64 oid = ReadLittleEndian64(block.data() + 8);
        const qint64 start = e.sector + perBlock;
        // An id larger than the block's position on the source would put the start before sector
        // 0.
        if (oid != 0 && oid <= quint64(start / perBlock))
            containerStart = start - qint64(oid) * perBlock;
        if (e.blockCount <= quint64(m_sourceSectors / perBlock) + 1)
            containerEnd = containerStart + perBlock * qint64(e.blockCount);
        break;
    }
    // A start of 0, whether computed or left unset, is accepted only while an image is loaded.
    if (containerEnd == 0 || (containerStart == 0 && !Engines().IsImageLoaded()))
        return;
    m_apfsContainers.clear();
    // APFS volumes share their container's space, so each row gets the container's start and size,
    // cut to the length of the source.
    const qint64 volSectors = qMin(m_sourceSectors, containerEnd - containerStart);
    std::vector<quint8> block(4096);
    for (const ApfsVolumeEntry &e : m_apfsVolumes) {
        if (StopAsked())
            break;
        if (e.omapOid == 0 || e.omapOid > quint64(m_sourceSectors / perBlock))
            continue;
        // The object map must carry its own block number as object id. This ties the noted volume
        // to the start just computed; a wrong start or a stale superblock fails here.
        if (!ReadSectors(containerStart + qint64(e.omapOid) * perBlock, quint32(perBlock), block.data())
            || ReadLittleEndian64(block.data() + 8) != e.omapOid)
            continue;
        if (m_hideSmallDisk && m_smallDiskThreshold >= volSectors)
            continue;
        // All volumes recorded in this call share one container index; the counter moves on once,
        // after the loop.
        const quint32 container = ApfsProber().ContainerCount;
        const QString label = e.name.isEmpty() ? tr("Untitled") : e.name;
        RecordFoundVolume(
            FoundKind(false),
            [&](Drive &drive) {
                VolumeRecord &v = *drive.Volume();
                v.FileSysKind = FileSysApfs;
                v.SetFsName(QStringLiteral("APFS"));
                v.StartSector = containerStart;
                v.SectorCount = volSectors;
                v.EndSector = containerStart + volSectors;
                v.ApfsContainerIndex = container;
                v.ApfsVolumeIndex = e.fsIndex;
                v.ApfsVolumeIndex2 = e.fsIndex;
                v.ApfsVolumeOid = e.oid;
                v.ApfsVolumeFields[0] = e.allocCount;
                v.ApfsVolumeFields[1] = e.omapOid;
                v.ApfsVolumeFields[2] = e.rootTreeOid;
                // The marks the drive listing gives its APFS volumes.
                v.PartitionType = 16;
                v.ApfsVolume = 1;
                FormatSizeString(m_sectorUnits, volSectors, v.SizeText);
            },
            QString(), label);
    }
    ++ApfsProber().ContainerCount;
    m_apfsVolumes.clear();
}
