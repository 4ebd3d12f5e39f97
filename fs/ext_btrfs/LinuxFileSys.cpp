/*
 * Sets up and clears the ext reader, and works out a volume's layout from its superblock and group
 * descriptors. ReadSuperblock fills ExtSuperblockCopy, ComputeVolumeGeometry turns that copy into
 * sector figures, and ReadGroupDescriptors needs both to build the group list, so they have to run
 * in this order. If no superblock is found at the known places, SearchSuperblock walks the volume
 * for another copy and sets SuperblockBaseSector, from which the descriptor table is then
 * measured. The linked list owns the groups, while m_groups holds the same pointers for access by
 * number, so both are always emptied together.
 */
#include "fs/ext_btrfs/LinuxFileSys.h"

#include "core/ByteOrder.h"
#include "core/FileHashTable.h"
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "disk/NasArrays.h"
#include "disk/NasSegment.h"
#include "fs/common/ReaderSignatureEngine.h"
#include "fs/ntfs/NTFileSys.h"
#include "signatures/engine/RawTypeDispatch.h"

#include <cstring>

namespace {

// Sectors of one superblock search read: 8 MiB.
constexpr quint32 kSearchChunkUnits = 16384;

} // namespace

// Takes each successor before its node is deleted; an empty list is fine.
void FreeBlockRuns(ExtBlockRun *head)
{
    while (head) {
        ExtBlockRun *next = head->next;
        delete head;
        head = next;
    }
}

namespace {

// Looks the reader up at each call, so the hook holds no pointer to one reader. out->reader is set
// even when the answer is false and may then be null.
bool ExtFirstSector(const FoundEntry &entry, quint8, SourceFirstSector *out)
{
    LinuxFileSys *ext = gApp.ExtReader;
    out->reader = ext;
    return ext && ext->CameraMovieFirstSector(entry, &out->sector);
}

} // namespace

LinuxFileSys::LinuxFileSys() : Roles(*this, *this, RoleReaderKind::Ext), m_dispatch(RawReaderKind::Ext)
{
    QueryExtFirstSector = ExtFirstSector;
    InitScanState();
    SetReaderLoadFiler(RootKindExt, &GlobalApp::ExtReader);
}

LinuxFileSys::~LinuxFileSys()
{
    ClearReaderLoadFiler(RootKindExt, &GlobalApp::ExtReader, this);
    ResetScanData();
}

// --- Life cycle ----------------------------------------------------------------------

void LinuxFileSys::InitScanState()
{
    ClearSource(0);
    // Marks a scan of another reader left (its root item made, a stop) go too.
    ClearNewScanMarks();
    SourceVolume = nullptr;
    InodesPerSector = InodeSize = DescriptorTableSector = SectorsPerBlock = 0;
    InodesPerGroup = InodeCount = GroupCount = InodeTableSectorsPerGroup = 0;
    SuperblockBaseSector = BlockCount = 0;
    RawHitCount = 0;
    NtfsSectorsPerCluster = 8;
    std::memset(ExtSuperblockCopy, 0, sizeof ExtSuperblockCopy);
    // The list itself is freed by ResetScanData; a new scan starts without one.
    BlockGroupList = BlockGroupTail = nullptr;
    // These are the pointers of the list dropped above, so they must not outlive it.
    m_groups.clear();
    DropInodeWindow();
    m_journalRead = false;
    m_journalCopies.clear();
}

// Deletes through the list alone, since m_groups only borrows the nodes. It leaves an empty state
// that new groups can be appended to at once.
void LinuxFileSys::FreeGroups()
{
    for (BlockGroup *g = BlockGroupList; g;) {
        BlockGroup *next = g->next;
        delete g;
        g = next;
    }
    BlockGroupList = BlockGroupTail = nullptr;
    m_groups.clear();
    GroupCount = 0;
}

// Releases what a scan owns. The geometry numbers are zeroed by InitScanState, which forgets the
// group list without freeing it, so this has to run before that when groups exist.
void LinuxFileSys::ResetScanData()
{
    // The dispatch is obtained with the signature engine, so it goes before the engine is
    // released.
    m_dispatch.Reset();
    DropInodeWindow();
    ReleaseSignatureEngine();
    CloseImageSource();
    FreeGroups();
    // The NTFS records this reader's remnant search entered.
    if (NTFileSys *ntfs = gApp.NtfsReader)
        ntfs->RemnantRecords.clear();
    FileHashTable.Free();
    FreeFolderRecords();
    FreeFatNodes();
    FreeNtfsRemnants();
    m_fatFoldersMade = 0;
    m_parentRefs.clear();
    Roles.ResetScanState();
}

void LinuxFileSys::ConnectRawFileSysSignals(bool imageRead)
{
    // Without a volume record the present SourceVolume and read mode stay as they are, and only
    // the engine below is renewed.
    if (const VolumeRecord *volume = TakeDriveVolume(gApp.SelectedDrive, imageRead, gApp.LocationScanActive != 0)) {
        SourceVolume = volume;
        RawHitCount = 0;
        // A NAS volume spread over several arrays, or over an array's
        // members, is read through its segment list.
        SetNasReadMode(volume->NasKind);
    }
    m_dispatch.Reset();
    ReleaseSignatureEngine();
    // The engine is made for the current SectorUnits, so the sector size has to be settled before
    // this call.
    SignatureEngine = CreateReaderSignatureEngine(this, SectorUnits);
}

// --- Superblock -------------------------------------------------------------------------

quint32 LinuxFileSys::SuperblockField(int offset) const
{
    // Reads four bytes, so the offset must stay at least four below the end of the copy. The
    // 16-bit fields are read directly elsewhere, as this would take in their neighbours.
    return ReadLittleEndian32(ExtSuperblockCopy + offset);
}

// Tries three places in turn: the primary copy, the sector stored with the volume record, and a
// search of the whole volume. Only the search sets SuperblockBaseSector; 0 means that the
// descriptor table is counted from the volume's start.
bool LinuxFileSys::ReadSuperblock()
{
    SuperblockBaseSector = 0;
    const quint32 sectorBytes = SectorBytes();
    std::vector<quint8> sector(qMax<quint32>(sectorBytes, 2048));
    const auto usable = [](const quint8 *sb) {
        // 64 KiB is the largest block the format knows.
        return ReadLittleEndian16(sb + ExtSb::Magic) == ExtSb::MagicValue
            && ReadLittleEndian32(sb + ExtSb::LogBlockSize) <= 6;
    };
    bool found = false;
    // The primary copy: bytes 1024 to 2047 of the volume.
    const quint32 firstSector = 1024 / sectorBytes;
    // With 512-byte sectors the copy starts at sector 2, offset 0; with 4096-byte sectors at
    // sector 0, offset 1024. The read length is rounded up to whole sectors, which is one in both
    // cases.
    const quint32 within = 1024 % sectorBytes;
    if (ReadVolumeSectors(firstSector, (within + ExtSb::CopyBytes + sectorBytes - 1) / sectorBytes, sector.data())
        && usable(sector.data() + within)) {
        std::memcpy(ExtSuperblockCopy, sector.data() + within, ExtSb::CopyBytes);
        found = true;
    }
    // The sector the lost-partition search stored for this volume.
    if (!found && SourceVolume) {
        // This is a sector of the source and not of the volume, hence the other read call, and the
        // superblock is expected at its first byte.
        const qint64 stored = qint64(ReadLittleEndian64(SourceVolume->ExtGeometry));
        if (stored > 0 && ReadSourceSectors(stored, sector.data(), 1) && usable(sector.data())) {
            std::memcpy(ExtSuperblockCopy, sector.data(), ExtSb::CopyBytes);
            found = true;
        }
    }
    // Zero stands for a search without a hit as well as for one that was stopped.
    if (!found && SearchSuperblock() == 0)
        return false;
    BlockCount = qint64((quint64(SuperblockField(ExtSb::BlockCountHigh)) << 32) | SuperblockField(ExtSb::BlockCountLow));
    // Any power of two from 128 bytes to the block size; else the classic 128.
    const quint32 blockBytes = 1024u << qMin<quint32>(SuperblockField(ExtSb::LogBlockSize), 6);
    const quint32 size = ReadLittleEndian16(ExtSuperblockCopy + ExtSb::InodeSize);
    // A size of 256 is taken as it is, while 0 or 300 falls back to 128.
    InodeSize = (size >= 128 && size <= blockBytes && (size & (size - 1)) == 0) ? size : 128;
    InodesPerSector = qMax<quint32>(1, sectorBytes / InodeSize);
    return true;
}

// Depends on the superblock copy, the inodes per sector and SuperblockBaseSector, so it belongs
// after ReadSuperblock. DescriptorTableSector comes out relative to the superblock base, or to the
// volume's start when the base is 0.
void LinuxFileSys::ComputeVolumeGeometry()
{
    // Counts in 512-byte units first: a size field of 2 gives 8 units, a 4 KiB block. On 4 KiB
    // sectors that becomes 8 / 8 = 1, while a 1 KiB block gives 2 / 8 = 0.
    quint32 units = 2u << qMin<quint32>(SuperblockField(ExtSb::LogBlockSize), 6);
    if (SectorUnits == 2 || SectorUnits == 4 || SectorUnits == 8)
        units /= SectorUnits;
    SectorsPerBlock = units; // 0 for blocks smaller than a sector: no groups then
    InodesPerGroup = SuperblockField(ExtSb::InodesPerGroup);
    InodeCount = SuperblockField(ExtSb::InodeCount);
    // Rounds up, so 20000 inodes at 8192 per group make 3 groups. ReadGroupDescriptors later
    // replaces this with the number it could read.
    if (InodesPerGroup)
        GroupCount = quint32((quint64(InodeCount) + InodesPerGroup - 1) / InodesPerGroup);
    InodeTableSectorsPerGroup = InodesPerSector ? InodesPerGroup / InodesPerSector : 0;
    if (!SectorsPerBlock) {
        DescriptorTableSector = 0;
        return;
    }
    if (SuperblockBaseSector == 0) {
        // The table follows the block holding bytes 1024 to 2047.
        const quint32 blockBytes = BlockBytes();
        // With 1 KiB blocks the superblock fills block 1 and the table starts at block 2, sector 4
        // on 512-byte sectors. With 4 KiB blocks the superblock lies inside block 0 and the table
        // starts at block 1, sector 8.
        DescriptorTableSector = (blockBytes == 1024 ? 2 : 1) * SectorsPerBlock;
    } else {
        const qint64 r = SuperblockBaseSector - VolumeStartSector;
        // The table begins at the next block boundary after the copy. For a copy at volume sector
        // 262144 with 8 sectors per block that is 262152, a distance of 8.
        const qint64 boundary = (r / SectorsPerBlock + 1) * SectorsPerBlock;
        DescriptorTableSector = quint32(boundary - r);
    }
}

// The callers here do not look at the result. They rely on the zero fill: if a failed read leaves
// the buffer alone, they meet a block number of 0 and reject the descriptor.
bool LinuxFileSys::ReadDescriptorSector(qint64 relativeSector, std::vector<quint8> &buffer)
{
    buffer.assign(SectorBytes(), 0);
    return ReadVolumeSectors(relativeSector, 1, buffer.data());
}

// Reads descriptors until the first implausible one and returns how many were kept. Stopping
// there, and not skipping, keeps the index in m_groups equal to the group number.
quint32 LinuxFileSys::ReadGroupDescriptors()
{
    FreeGroups();
    const quint32 blocksPerGroup = SuperblockField(ExtSb::BlocksPerGroup);
    if (!blocksPerGroup || !SectorsPerBlock || VolumeSectorCount <= 0)
        return 0;
    // Groups are counted from the first data block. A block count at or below it gives 0 here,
    // where a plain subtraction could wrap to a huge number.
    const quint64 firstData = SuperblockField(ExtSb::FirstDataBlock);
    const quint64 blocks = quint64(BlockCount) > firstData ? quint64(BlockCount) - firstData : 0;
    // Groups beyond the volume's own length cannot be read anyway.
    const quint64 groups = qMin((blocks + blocksPerGroup - 1) / blocksPerGroup,
                                (VolumeBlocks() + blocksPerGroup - 1) / blocksPerGroup);
    if (groups == 0)
        return 0;
    quint32 descSize = ReadLittleEndian16(ExtSuperblockCopy + ExtSb::DescriptorSize);
    if (descSize < 33) {
        descSize = 32;
        // Written back so that the copy agrees with the size used here.
        WriteLittleEndian16(ExtSuperblockCopy + ExtSb::DescriptorSize, 32);
    } else if ((descSize & (descSize - 1)) != 0 || descSize > SectorBytes()) {
        return 0; // no table the format can hold
    }
    // The upper halves of the block numbers start at byte 0x20, which only descriptors of 64 bytes
    // or more have room for.
    const bool wide = descSize >= 64;
    const qint64 base = (SuperblockBaseSector ? SuperblockBaseSector - VolumeStartSector : 0) + DescriptorTableSector;
    const quint32 perSector = SectorBytes() / descSize;
    const quint64 limit = quint64(VolumeSectorCount);
    std::vector<quint8> sector;
    for (quint64 g = 0; g < groups && g < 0xFFFFFFFFull; ++g) {
        // A new sector is read only when its first descriptor is due. With 32-byte descriptors on
        // 512-byte sectors there are 16 to a sector, so group 20 is slot 4 of the second one.
        if (g % perSector == 0)
            ReadDescriptorSector(base + qint64(g / perSector), sector);
        const quint8 *d = sector.data() + (g % perSector) * descSize;
        quint64 values[3];
        for (int i = 0; i < 3; ++i) {
            values[i] = ReadLittleEndian32(d + 4 * i);
            if (wide)
                values[i] |= quint64(ReadLittleEndian32(d + 0x20 + 4 * i)) << 32;
        }
        const quint32 low = ReadLittleEndian32(d);
        bool ok = low != 0 && low != 0xFFFFFFFFu;
        // Compares in blocks by dividing the limit, so the multiplication to sectors further down
        // cannot overflow.
        for (int i = 0; ok && i < 3; ++i)
            ok = values[i] != 0 && values[i] <= limit / SectorsPerBlock;
        if (!ok)
            break;
        auto *group = new BlockGroup;
        group->blockBitmapSector = qint64(values[0] * SectorsPerBlock);
        group->inodeBitmapSector = qint64(values[1] * SectorsPerBlock);
        group->inodeTableSector = qint64(values[2] * SectorsPerBlock);
        group->flags = ReadLittleEndian16(d + 0x12);
        if (BlockGroupTail)
            BlockGroupTail->next = group;
        else
            BlockGroupList = group;
        BlockGroupTail = group;
        m_groups.push_back(group);
    }
    GroupCount = quint32(m_groups.size());
    return GroupCount;
}

// --- Superblock search ----------------------------------------------------------------

qint64 LinuxFileSys::SearchSuperblock()
{
    const quint32 sectorBytes = SectorBytes();
    // The chunk stays at 8 MiB whatever the sector size: 16384 sectors of 512 bytes or 2048 of 4
    // KiB.
    const quint32 chunk = SectorUnits > 1 ? kSearchChunkUnits / SectorUnits : kSearchChunkUnits;
    std::vector<quint8> buffer(size_t(chunk) * sectorBytes);
    emit ProcessInfo(tr("Searching critical information..."));
    emit SetMaxProgressValue(100);
    emit SetProgressValue(1);
    const qint64 length = VolumeSectorCount;
    const QString tail = QStringLiteral(" %1").arg(length);
    for (qint64 c = 0; c < length; c += chunk) {
        if (WaitWhilePausedOrStopped())
            return 0;
        emit ProcessInfo(tr("Reading sector") + QLatin1Char(' ') + QString::number(c) + QLatin1Char(' ') + tr("of")
                         + tail);
        const quint32 count = quint32(qMin<qint64>(chunk, length - c));
        ReadVolumeSectors(c, count, buffer.data());
        emit SetProgressValue(static_cast<unsigned long>(c * 100 / length));
        for (quint32 i = 0; i < count; ++i) {
            // Asked for each sector too, so a pause or stop takes effect within a chunk.
            if (WaitWhilePausedOrStopped())
                return 0;
            const quint8 *s = buffer.data() + size_t(i) * sectorBytes;
            // Only a superblock that begins on a sector boundary is seen. This cheap test comes
            // first because the full check reads another sector.
            if (ReadLittleEndian16(s + ExtSb::Magic) != ExtSb::MagicValue)
                continue;
            if (!ValidateSuperblockCandidate(s, c + i))
                continue;
            std::memcpy(ExtSuperblockCopy, s, ExtSb::CopyBytes);
            // c + i counts from the volume's start, while the base is kept as an absolute sector.
            SuperblockBaseSector = VolumeStartSector + c + i;
            return SuperblockBaseSector;
        }
    }
    return 0;
}

// Two magic bytes can turn up by chance in file data, so the other numbers must fit the volume and
// the descriptors must point into it. The work is done partly in the reader's own members, which a
// refused candidate leaves changed; ExtSuperblockCopy is replaced only after acceptance.
bool LinuxFileSys::ValidateSuperblockCandidate(const quint8 *bytes, qint64 sector)
{
    quint8 sb[ExtSb::CopyBytes];
    std::memcpy(sb, bytes, sizeof sb);
    const quint32 log = ReadLittleEndian32(sb + ExtSb::LogBlockSize);
    if (log > 2) // blocks above 4 KiB
        return false;
    const quint32 units512 = 2u << log;
    if (units512 < SectorUnits || units512 % SectorUnits)
        return false; // a block smaller than a sector never starts one
    const quint32 spb = units512 / SectorUnits;
    InodesPerGroup = ReadLittleEndian32(sb + ExtSb::InodesPerGroup);
    InodeCount = ReadLittleEndian32(sb + ExtSb::InodeCount);
    const quint64 blocks = quint64(VolumeSectorCount) / spb;
    // Also rules out zero inodes per group before the division that follows.
    if (!InodesPerGroup || InodesPerGroup > blocks || InodeCount > blocks || InodesPerGroup > InodeCount)
        return false;
    GroupCount = quint32((quint64(InodeCount) + InodesPerGroup - 1) / InodesPerGroup);
    if (GroupCount > blocks)
        return false;
    const quint32 inodeSize = ReadLittleEndian16(sb + ExtSb::InodeSize);
    const quint32 sectorBytes = SectorBytes();
    const quint32 perSector = (inodeSize >= 128 && inodeSize <= 256) ? sectorBytes / inodeSize : sectorBytes / 128;
    InodeTableSectorsPerGroup = perSector ? InodesPerGroup / perSector : 0;
    // The same rule as in ComputeVolumeGeometry: the table is looked for at the block boundary
    // after the candidate. Only its first sector is read.
    const qint64 boundary = (sector / spb + 1) * spb;
    DescriptorTableSector = quint32(boundary - sector);
    std::vector<quint8> table;
    ReadDescriptorSector(boundary, table);
    quint32 descSize = ReadLittleEndian16(sb + ExtSb::DescriptorSize);
    if (descSize < 33)
        descSize = 32;
    if (descSize > sectorBytes || (descSize & (descSize - 1)) != 0)
        return false;
    const bool wide = descSize >= 64;
    // Only the slotCount of the candidate's own groups: a small volume leaves the
    // rest of the sector empty.
    const quint32 slotCount = qMin<quint32>(sectorBytes / descSize, GroupCount);
    // With 32-byte descriptors on 512-byte sectors a candidate with 3 groups has 3 slots checked,
    // one with 100 groups has 16.
    for (quint32 k = 0; k < slotCount; ++k) {
        const quint8 *d = table.data() + k * descSize;
        if (ReadLittleEndian32(d) == 0xFFFFFFFFu)
            return false;
        for (int i = 0; i < 3; ++i) {
            quint64 v = ReadLittleEndian32(d + 4 * i);
            if (wide)
                v |= quint64(ReadLittleEndian32(d + 0x20 + 4 * i)) << 32;
            // A bitmap or inode table at block 0 or beyond the volume's last block rules the
            // candidate out.
            if (v == 0 || v > quint64(VolumeSectorCount) / spb)
                return false;
        }
    }
    return slotCount > 0;
}
