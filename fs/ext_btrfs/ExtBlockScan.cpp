// The ext deep scan's block scans: the free blocks of every group (after a
// listing that found entries) or every block of the volume, each examined
// for a folder block whose "." inode still names it and, when its first
// sector holds anything, for a file known by its content. The walk over the
// block bitmaps, the windows read and the check points are FreeClusterWalk's.
#include "fs/ext_btrfs/LinuxFileSys.h"

#include "core/ByteOrder.h"
#include "core/FileHeaderRecord.h"
#include "core/GlobalApp.h"
#include "fs/common/FreeClusterWalk.h"
#include "fs/common/RawFileItem.h"
#include "fs/common/SectorTests.h"
#include "fs/common/SizingAhead.h"
#include "model/FoundEntry.h"
#include "signatures/engine/RawTypeDispatch.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

QString Tr(const char *text)
{
    return QCoreApplication::translate("LinuxFileSys", text);
}

const int kFullIdentification = 1;
// Bytes at a block's start that must not all be zero for the signature test.
constexpr quint32 kHeadBytes = 16;

} // namespace

class LinuxFileSys::BlockScanHost : public FreeClusterWalk::Host
{
public:
    explicit BlockScanHost(LinuxFileSys &reader) : r(reader) {}

    bool Stopped() override { return r.WaitWhilePausedOrStopped(); }

    void CheckPoint(quint64 block, bool ask) override
    {
        const quint64 total = r.VolumeBlocks();
        emit r.ProcessInfo(Tr("Scanning block %1 of %2").arg(block).arg(total));
        emit r.SetProgressValue(static_cast<unsigned long>(total ? block * 100000 / total : 0));
        if (ask) {
            r.CheckBadSectors();
            r.CheckLowMemory();
        }
    }

    bool ReadClusters(quint64 first, quint64 count, quint8 *buffer) override
    {
        const quint64 spb = r.SectorsPerBlock;
        const quint64 volume = quint64(qMax<qint64>(0, r.VolumeSectorCount));
        const quint64 start = first * spb;
        const quint64 want = count * spb;
        const quint64 fits = start >= volume ? 0 : qMin(want, volume - start);
        std::fill(buffer + fits * r.SectorBytes(), buffer + want * r.SectorBytes(), quint8(0));
        bool ok = true;
        // Reads of at most 8 MiB at a time, in whole sectors.
        const quint64 step = qMax<quint64>(1, (8u << 20) / r.SectorBytes());
        for (quint64 done = 0; done < fits; done += step) {
            const quint32 n = quint32(qMin(step, fits - done));
            ok = r.ReadVolumeSectors(qint64(start + done), n, buffer + done * r.SectorBytes()) && ok;
        }
        return ok;
    }

    bool ReadsConcurrently() override { return r.SourceReadsConcurrently(); }
    SizingAhead *Sizing() override { return sizing; }
    qint64 FirstSectorOf(quint64 block) override
    {
        return r.VolumeStartSector + qint64(block * r.SectorsPerBlock);
    }
    bool FilesStartClusters() override { return true; }
    SizingAhead *sizing = nullptr;

    bool HoldsNothing(const quint8 *data) override
    {
        for (quint32 i = 0; i < kHeadBytes; ++i)
            if (data[i])
                return false;
        // A former FAT folder may begin at any sector of the block.
        for (quint32 s = 0; s < r.SectorsPerBlock; ++s) {
            const quint8 *sector = data + quint64(s) * r.SectorBytes();
            if ((s > 0 && IsFatFolderStart(sector)) || IsFileRecordStart(sector))
                return false;
        }
        return true;
    }

    quint64 Examine(quint64 block, const quint8 *data, quint64 available) override
    {
        if (StartsWithDotEntries(data, available) && r.ExamineDirectoryBlock(block, data))
            return 0;
        // MFT records of a former NTFS, then folders of a former FAT: a
        // block holding either is no file's start.
        if (r.NoteNtfsRecords(block, data, available))
            return 0;
        if (r.NoteFatFolderClusters(block, data, available))
            return 0;
        if (!gApp.SignatureSearchOn)
            return 0;
        const quint64 covered = r.AddRawFileHit(block, data);
        return covered > 1 ? covered : 0;
    }

private:
    LinuxFileSys &r;
};

bool LinuxFileSys::CheckDirectoryInode(quint32 inode, quint64 expectedBlock, quint64 *firstBlock)
{
    if (firstBlock)
        *firstBlock = 0;
    const QByteArray bytes = ReadInode(inode);
    if (bytes.size() < ExtInode::BaseBytes)
        return false;
    const auto *p = reinterpret_cast<const quint8 *>(bytes.constData());
    if ((ReadLittleEndian16(p + ExtInode::Mode) & ExtInode::ModeTypeMask) != ExtInode::ModeDirectory
        || (ReadLittleEndian32(p + ExtInode::Flags) & ExtInode::InlineDataFlag))
        return false;
    quint32 blocks = 0;
    ExtBlockRun *runs = GetInodeBlockList(p, quint32(bytes.size()), &blocks);
    const ExtBlockRun *first = runs;
    while (first && first->kind != ExtRunData)
        first = first->next;
    const bool names = first && quint64(first->firstBlock) == expectedBlock;
    if (first && firstBlock)
        *firstBlock = quint64(first->firstBlock);
    FreeBlockRuns(runs);
    return names;
}

bool LinuxFileSys::ExamineDirectoryBlock(quint64 block, const quint8 *data)
{
    const quint32 inode = ReadLittleEndian32(data);
    const quint32 parent = ReadLittleEndian32(data + 12);
    if (inode == 0 || inode > InodeCount || inode == kRootInode || parent == 0 || parent > InodeCount)
        return false;
    // A folder the listing (or an earlier block) collected is not taken again.
    if (m_folderById.contains(inode))
        return true;
    if (!CheckDirectoryInode(inode, block))
        return false;
    // The folder's name is lost with its entry: it is named by its inode.
    // Under the root it hangs there; otherwise it waits for its parent (a
    // listed folder, or the lost folder made for a missing one).
    ExtFolderRecord *folder = NewFolder(inode, parent == kRootInode ? kRootId : parent, QString::number(inode));
    std::deque<ExtFolderRecord *> work;
    if (!ListDirectoryInode(inode, folder, work)) {
        ExtBlockRun one;
        one.firstBlock = qint64(block);
        one.blockCount = 1;
        ListDirectoryRuns(&one, folder, work);
        FlushRemovedEntries(folder, work);
    }
    ListCollectedFolders(work);
    ++m_foundDirectoryBlocks;
    return true;
}

bool LinuxFileSys::TablesCoverHeaderList()
{
    // The lookup tables hold every record but those of one byte at offset 0.
    for (const FileHeaderRecord &record : gApp.ActiveHeaderList)
        if (record.signatureOffset == 0 && record.signatureLength == 1)
            return false;
    return true;
}

quint64 LinuxFileSys::AddRawFileHit(quint64 block, const quint8 *data)
{
    // The tables' lookup first: a block start they match nothing in is no
    // file's (the walk of the whole list is left for the rest).
    if (m_tablesCoverList && !ReaderDispatch::MayIdentify(data, SectorBytes(), false))
        return 0;
    const quint64 absolute = quint64(VolumeStartSector) + block * SectorsPerBlock;
    RawFileItem item;
    QString name;
    qint64 size = 0;
    quint8 skip = 0;
    const auto identify = [&](char16_t *extension, FoundEntry *t, quint8 *found) {
        return IdentifyRawFile(data, extension, &kFullIdentification, t, absolute, qint64(block), found);
    };
    if (!IdentifyRawFileItem(identify, ClusterNumber(block), 0, &skip, &size, item, name))
        return 0;
    ++RawHitCount;
    Roles.HoldRawFile(item);
    // The blocks up to the one the file ends in are passed over; that one
    // is examined (a file may start there when the size ran on too far).
    quint32 sector = 0;
    return FreeClusterWalk::StepPastFoundFile(1, size, SectorBytes(), SectorsPerBlock, &sector);
}

void LinuxFileSys::ScanUnusedBlocks()
{
    const quint32 blocksPerGroup = SuperblockField(ExtSb::BlocksPerGroup);
    const quint64 firstData = SuperblockField(ExtSb::FirstDataBlock);
    const quint64 end = qMin<quint64>(VolumeBlocks(), quint64(qMax<qint64>(BlockCount, 0)));
    const quint32 sectorBytes = SectorBytes();
    BeginPhase(Tr("Phase 2 of 5"), 3);
    emit ProcessInfo(Tr("Scanning unused blocks"));
    emit SetMaxProgressValue(100000);
    m_tablesCoverList = TablesCoverHeaderList();
    const std::unique_ptr<SizingAhead> sizing = MakeSizingAhead();
    BlockScanHost host(*this);
    host.sizing = sizing.get();
    std::vector<quint8> bitmap(sectorBytes);
    for (quint32 g = 0; g < GroupCount && g < m_groups.size(); ++g) {
        if (WaitWhilePausedOrStopped())
            return;
        // Block numbers start at the first data block (1 on 1 KiB blocks).
        const quint64 base = firstData + quint64(g) * blocksPerGroup;
        if (base >= end)
            break;
        FreeClusterWalk::Geometry geometry;
        geometry.sectorBytes = sectorBytes;
        geometry.units = SectorUnits;
        geometry.sectorsPerCluster = SectorsPerBlock;
        geometry.firstCluster = base;
        // Bits past the group (or the volume) are never walked.
        geometry.endCluster = qMin<quint64>(end, base + blocksPerGroup);
        FreeClusterWalk walk(host, geometry);
        if (!walk.Prepare())
            return;
        const qint64 bitmapSector = m_groups[g]->blockBitmapSector;
        // A group whose bitmap was never written (its blocks never used)
        // holds whatever the disk held before: all its blocks are examined.
        const bool uninit = m_groups[g]->flags & BlockGroup::BlockUninit;
        const quint32 sectors = (blocksPerGroup / 8 + sectorBytes - 1) / sectorBytes;
        for (quint32 s = 0; s < sectors; ++s) {
            std::fill(bitmap.begin(), bitmap.end(), quint8(uninit ? 0 : 0xFF));
            // An unreadable bitmap sector is taken as blocks in use.
            if (!uninit && !ReadVolumeSectors(bitmapSector + s, 1, bitmap.data()))
                std::fill(bitmap.begin(), bitmap.end(), quint8(0xFF));
            if (!walk.WalkSector(bitmap.data()))
                break;
        }
        m_blockWindowReads += walk.WindowReads();
    }
}

std::unique_ptr<SizingAhead> LinuxFileSys::MakeSizingAhead()
{
    RawTypeDispatch *d = m_dispatch.Get(RawEngine(), ReaderDispatch::SourceOf(this));
    if (!d || !SectorsPerBlock)
        return nullptr;
    // A block map sizes the files of its volume (IdentifyRawFile): on the
    // reading threads from the block the sector begins, which reads the
    // volume only.
    if (InodeSize == 128) {
        const qint64 start = VolumeStartSector;
        const qint64 perBlock = SectorsPerBlock;
        d->SizeByReader = [this, start, perBlock](const FileHeaderRecord &, FoundEntry *found, qint64 sector,
                                                  quint8 *) {
            FindRawFileSize(found, sector >= start ? (sector - start) / perBlock : 0);
        };
        d->SizeByReaderAnyThread = true;
    } else {
        d->SizeByReader = nullptr;
        d->SizeByReaderAnyThread = false;
    }
    return SizingAhead::Make(*this, d, RawEngine(), SectorBytes());
}

void LinuxFileSys::ScanAllBlocks()
{
    if (!SectorsPerBlock) {
        // No superblock: blocks of 4 KiB, the common size.
        SectorsPerBlock = qMax<quint32>(1, 4096 / SectorBytes());
    }
    const quint64 firstData = SuperblockField(ExtSb::FirstDataBlock);
    const quint64 end = VolumeBlocks();
    BeginPhase(Tr("Phase 2 of 5"), 3);
    emit ProcessInfo(Tr("Scanning all blocks"));
    emit SetMaxProgressValue(100000);
    if (firstData >= end)
        return;
    m_tablesCoverList = TablesCoverHeaderList();
    const std::unique_ptr<SizingAhead> sizing = MakeSizingAhead();
    BlockScanHost host(*this);
    host.sizing = sizing.get();
    FreeClusterWalk::Geometry geometry;
    geometry.sectorBytes = SectorBytes();
    geometry.units = SectorUnits;
    geometry.sectorsPerCluster = SectorsPerBlock;
    geometry.firstCluster = firstData;
    geometry.endCluster = end;
    FreeClusterWalk walk(host, geometry);
    if (!walk.Prepare())
        return;
    // Every block is examined: a bitmap that marks none in use.
    const std::vector<quint8> none(SectorBytes(), 0);
    while (walk.WalkSector(none.data())) {
    }
    m_blockWindowReads += walk.WindowReads();
}
