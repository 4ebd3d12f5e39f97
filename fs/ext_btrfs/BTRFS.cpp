/*
 * Scans a BTRFS volume, turning the items of its trees into BtrfsDirRecord records and these into
 * entries of the found model. ConnectRawFileSysSignals sets the source, ReadSuperblock the
 * geometry and the chunk map, and WalkTree then hands the leaves of a tree to a visitor. Inode and
 * directory items meet in RecordsByInode under their inode number, whichever comes first, and a
 * record gets its entry as soon as enough is known. GatherFilesAndFolders settles what the walk
 * left open. Reads use logical addresses once m_devices is set and the source's own offsets
 * otherwise. A quick scan that finds no file with data starts over as a deep scan.
 */
#include "fs/ext_btrfs/BTRFS.h"

#include "core/FileHashTable.h"
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "disk/NasArrays.h"
#include "disk/NasSegment.h"
#include "disk/SectorAccess.h"
#include "fs/common/ReaderSignatureEngine.h"
#include "fs/common/ReaderSource.h"
#include "fs/common/ScanRequest.h"
#include "model/FoundModel.h"
#include "platform/RawDevice.h"
#include "signatures/engine/RawFileSys.h"
#include "signatures/engine/RawTypeDispatch.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDebug>
#include <QMutexLocker>
#include <QVarLengthArray>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

using namespace btrfs;

namespace {

QString Tr(const char *text)
{
    return QCoreApplication::translate("BTRFS", text);
}

constexpr quint32 kModeTypeMask = 0170000;
constexpr quint32 kModeRegular = 0100000;
constexpr quint32 kModeDirectory = 0040000;

// The records of one key, mostly one or two: no allocation for them.
using RecordList = QVarLengthArray<BtrfsDirRecord *, 8>;

// Records of `key` in the order they were made (the hash gives the newest
// first, equal keys side by side).
void InCreationOrder(const QMultiHash<quint64, BtrfsDirRecord *> &hash, quint64 key, RecordList &out)
{
    out.clear();
    for (auto it = hash.constFind(key); it != hash.cend() && it.key() == key; ++it)
        out.append(it.value());
    std::reverse(out.begin(), out.end());
}

// The index appends to its chains, so they are in the order wanted and need no reversal.
void InCreationOrder(const BtrfsRecordIndex &index, quint64 inode, RecordList &out)
{
    out.clear();
    for (BtrfsDirRecord *r = index.First(inode); r; r = index.Next(r))
        out.append(r);
}

} // namespace

// --- Construction ---------------------------------------------------------------------------

BTRFS::BTRFS() : Roles(*this, *this, RoleReaderKind::Btrfs), m_dispatch(RawReaderKind::Btrfs)
{
    InitScanState();
    SetReaderLoadFiler(RootKindBtrfs, &GlobalApp::BtrfsReader);
}

BTRFS::~BTRFS()
{
    ClearReaderLoadFiler(RootKindBtrfs, &GlobalApp::BtrfsReader, this);
    ResetScanData();
}

BTRFS *EnsureBtrfsReader()
{
    return EnsureReader(gApp.BtrfsReader);
}

void DeleteBtrfsReader()
{
    DeleteReader(gApp.BtrfsReader);
}

// --- Start values and reset ------------------------------------------------------------------

void BTRFS::FreeCollected()
{
    Subvolumes.clear();
    // Points into Subvolumes, so the two are emptied together.
    SelectedSubvolume = nullptr;
    ChunkMappings.clear();
    Superblock.reset();
    m_devices.reset();
    m_dataSums.clear();
    m_dataSumsState = 0;
    m_chunksRead = false;
    m_devicesPending = false;
    m_notes.clear();
    m_notesTold = 0;
    FreeFolderRecords();
    BtrfsExtents.Clear();
    EntryInodes.clear();
    SizesBeyondVolume.clear();
    ParentRefs.clear();
    m_pendingHashes.clear();
    m_hashNow = false;
    AncestorList.clear();
    FreeRanges.clear();
    DeepLeavesParsed = 0;
    DeepNodeSize = 0;
}

// Gives the start values for a scan. Beyond FreeCollected it drops the list of file trees and what
// a deep scan remembers of live leaves and inodes, which ResetScanData alone leaves standing, and
// it clears the source, so ConnectRawFileSysSignals has to follow before anything is read.
void BTRFS::InitScanState()
{
    FreeCollected();
    AncestorFlag = false;
    RawFileCount = 0;
    ProgressCounter = 0;
    NextRecordId = 6;
    OrphanParentId = 0;
    FileTrees.clear();
    m_treeBits = 0;
    m_multiTreeDeep = m_oldLeaf = false;
    m_liveLeaves.clear();
    m_liveInodes.clear();
    ClearSource(0);
    SectorUnits = 1;

    ClearNewScanMarks();
}

void BTRFS::ResetScanData()
{
    m_dispatch.Reset();
    ReleaseSignatureEngine();
    CloseImageSource();
    FreeCollected();
    FileHashTable.Free();
    delete FileHash;
    // Null again because this runs more than once, from SwitchToDeepScan and from the destructor,
    // and deleting null does nothing.
    FileHash = nullptr;
    Roles.ResetScanState();
}

void BTRFS::ConnectRawFileSysSignals(bool imageRead)
{
    gApp.LostFoldersItem = nullptr;
    gApp.FoundEntryCount = 0;
    gApp.FoundFileCount = 0;
    gApp.FoundFolderCount = 0;
    gApp.FoundTotalBytes = 0;
    NasKind = 0;
    m_plainSetVolume = false;
    VolumeTreeRoot = 0;
    PvName.clear();
    const Drive *drive = gApp.SelectedDrive;
    if (drive) {
        TakeSourceMarks(drive, gApp.LocationScanActive != 0);
        // Kept from before TakeVolumeSource, to be put back below for a volume inside an image.
        const quint8 driveNumber = DriveNumber;
        if (TakeVolumeSource(drive, imageRead)) {
            const VolumeRecord *volume = drive->Volume();
            NasKind = volume->NasKind;
            // The address of the tree root to be scanned. RunQuickScan looks for the subvolume
            // with this treeRoot; 0 is one of its conditions for walking all file trees instead.
            VolumeTreeRoot = quint64(volume->NasFields[1]);
            // A NAS volume spread over several arrays, or over an array's
            // members, is read through its segment list; one of a plain
            // Linux set is a file system of its own, read whole.
            SetNasReadMode(NasKind);
            m_plainSetVolume = NasKind == 1 && gApp.SynologySegments && gApp.SynologySegments->PlainLinux;
            // A volume inside an image file has no drive of its own.
            if (drive->Kind == DriveKindImageVolume)
                DriveNumber = driveNumber;
        }
    }
    if (SectorUnits < 1 || SectorUnits > 8)
        SectorUnits = 1;
    m_dispatch.Reset();
    ReleaseSignatureEngine();
    // Last, because the engine is built for the sector size, which is settled only by the range
    // check above.
    SignatureEngine = CreateReaderSignatureEngine(this, SectorUnits);
}

// --- Reads ------------------------------------------------------------------------------------

quint64 BTRFS::VolumeBytes() const
{
    // With a device set, offsets are logical addresses, so the limit is the end of the logical
    // space and not the size of one device. A result of 0 means not known, and ParseInodeItem then
    // leaves out its checks against the volume.
    if (m_devices)
        return m_devices->LogicalEnd();
    if (m_devicesPending)
        return 0; // not known before the set is open
    return SourceSectors > 0 ? quint64(SourceSectors) * SectorBytes() : 0;
}

void BTRFS::OpenPendingDevices()
{
    // Other threads wait here until the set is whole; the opening's own
    // reads (the chunk tree) come back through the same thread.
    QMutexLocker lock(&m_devicesMutex);
    // Either another thread finished the work while this one waited for the lock, or this is the
    // opening thread itself, come back through ReadVolumeBytes.
    if (!m_devicesPending || m_openingDevices)
        return;
    m_openingDevices = true;
    // Without a superblock only the flags change, and reads go to the selected device alone.
    if (Superblock) {
        ChunkMappings.clear();
        // The set comes before the chunk tree, since it brings the system chunks through which
        // that tree's own addresses are found.
        OpenDeviceSet();
        if (Superblock->chunkTree != 0)
            ReadChunkTreeNode(Superblock->chunkTree);
        m_devices->NoteMissingMembers();
        m_chunksRead = true;
        for (const QString &note : m_devices->Notes())
            qInfo("BTRFS: %s", qPrintable(note));
    }
    m_openingDevices = false;
    // Cleared after everything else: until then other threads still turn in here from
    // ReadVolumeBytes and wait at the lock, instead of reading through half a chunk map.
    m_devicesPending = false;
}

bool BTRFS::ReadVolumeBytes(quint64 offset, void *buffer, quint32 bytes)
{
    // `offset` is a logical address when there is a device set, else a byte offset in the selected
    // volume. The pending set has to be opened first, because that decides which of the two holds.
    if (m_devicesPending)
        OpenPendingDevices();
    if (m_devices) {
        if (!m_devices->Read(offset, buffer, bytes))
            return false;
        // The checksums lie in a tree of their own whose addresses need the full chunk map, so
        // they are loaded by the first read after m_chunksRead is set, not before.
        if (m_dataSumsState != 2 && m_chunksRead)
            LoadDataChecksums();
        return m_dataSums.empty() || VerifyDataSectors(offset, static_cast<quint8 *>(buffer), bytes);
    }
    return ReadOwnBytes(offset, buffer, bytes);
}

void BTRFS::LoadDataChecksums()
{
    // Other threads wait until the sums are read; the reading thread's own
    // node reads come back here and go on unchecked.
    QMutexLocker lock(&m_devicesMutex);
    // 0 stands for not read, 1 for being read and 2 for done, with or without sums. At 1 this is
    // the loading thread itself, whose node reads pass through ReadVolumeBytes; at 2 another
    // thread loaded them while this one waited.
    if (m_dataSumsState != 0)
        return;
    m_dataSumsState = 1;
    m_dataSums.clear();
    struct Done
    {
        // Sets the state to 2 on every way out, the early returns included, so that later reads do
        // not come here again.
        std::atomic_int &state;
        ~Done() { state = 2; }
    } done{m_dataSumsState};
    // Kind 0 is CRC-32C with four bytes a sector, the one form that DataSum and VerifyDataSectors
    // work with. Other kinds leave m_dataSums empty, and data is then read unchecked.
    if (!m_devices || !Superblock || Superblock->checksumKind != 0)
        return;
    constexpr quint64 kChecksumTree = 7;
    constexpr quint64 kExtentChecksumObject = quint64(-10);
    constexpr quint8 kExtentChecksumKey = 128;
    quint64 root = 0;
    WalkTree(
        Superblock->rootTree, &BTRFS::MapLogicalUnsigned,
        [&](qint64, const quint8 *leaf, quint32 items) {
            const quint32 usable = UsableItems(items, Superblock->nodeSize);
            for (quint32 i = 0; i < usable; ++i) {
                const ItemView item = ItemAt(leaf, Superblock->nodeSize, i);
                // A root item holds the address of its tree's root node in the eight bytes from
                // 176 on, hence the minimum of 184. The other readers of root items below ask for
                // the same.
                if (item.key.objectId == kChecksumTree && item.key.type == KeyRootItem && item.data && item.size >= 184)
                    root = Le64(item.data + 176);
            }
        },
        false);
    if (!root)
        return;
    quint64 total = 0;
    bool cut = false;
    WalkTree(
        root, &BTRFS::MapLogicalUnsigned,
        [&](qint64, const quint8 *leaf, quint32 items) {
            const quint32 usable = UsableItems(items, Superblock->nodeSize);
            for (quint32 i = 0; i < usable; ++i) {
                const ItemView item = ItemAt(leaf, Superblock->nodeSize, i);
                // The key's offset is the logical address of the first sector covered, and the
                // item's data is one sum after another for the sectors that follow it.
                if (item.key.objectId != kExtentChecksumObject || item.key.type != kExtentChecksumKey || !item.data
                    || item.size < 4)
                    continue;
                if (total + item.size > kMaxDataSumBytes) {
                    cut = true;
                    return;
                }
                total += item.size / 4 * 4;
                // Only whole sums are kept: an item of 4003 bytes gives 4000, the sums of 1000
                // sectors.
                m_dataSums[item.key.offset] = QByteArray(reinterpret_cast<const char *>(item.data), int(item.size / 4 * 4));
            }
        },
        false);
    if (cut)
        m_devices->Note(Tr("The volume's data checksums take more than %1 MiB: the data past the first %1 MiB of them "
                           "is read unchecked.")
                            .arg(kMaxDataSumBytes >> 20));
}

bool BTRFS::DataSum(quint64 logical, quint32 &sum) const
{
    // upper_bound finds the first run of sums that starts after the address, so the run before it
    // is the only one that can cover it. With a run from 1048576 and sectors of 4096, address
    // 1056768 has index 2 and its sum in bytes 8 to 11. False means that no sum is known, not that
    // the data is bad.
    auto it = m_dataSums.upper_bound(logical);
    if (it == m_dataSums.begin())
        return false;
    --it;
    const quint64 sector = Superblock ? Superblock->sectorSize : kDefaultSectorSize;
    const quint64 index = (logical - it->first) / sector;
    if ((logical - it->first) % sector || index >= quint64(it->second.size() / 4))
        return false;
    sum = Le32(reinterpret_cast<const quint8 *>(it->second.constData()) + index * 4);
    return true;
}

bool BTRFS::VerifyDataSectors(quint64 offset, quint8 *buffer, quint32 bytes)
{
    const quint64 sector = Superblock ? Superblock->sectorSize : kDefaultSectorSize;
    // Only sectors that lie whole in the buffer can be checked, so the start rounds up and a cut
    // sector at the end is passed over. For 10000 bytes from offset 1000 and sectors of 4096, just
    // the one at 4096 is checked.
    for (quint64 at = (offset + sector - 1) / sector * sector; at + sector <= offset + bytes; at += sector) {
        quint32 sum = 0;
        quint8 *data = buffer + (at - offset);
        // A sector without a sum is taken as it is; files can be stored without checksums.
        if (!DataSum(at, sum) || Crc32c(data, quint32(sector)) == sum)
            continue;
        const auto matches = [sum](const quint8 *d, quint32 n) { return Crc32c(d, n) == sum; };
        // Reads the sector once more into its place in the buffer, this time with the sum as the
        // test a copy has to pass.
        if (!m_devices->Read(at, data, quint32(sector), matches))
            return false; // no copy holds the sector as it was written
    }
    return true;
}

bool BTRFS::ReadOwnBytes(quint64 offset, void *buffer, quint32 bytes)
{
    const quint64 volume = SourceSectors > 0 ? quint64(SourceSectors) * SectorBytes() : 0;
    // Compared by subtraction, so that a huge offset cannot wrap round and pass. A volume size of
    // 0 means not known and leaves the check out.
    if (volume && (offset > volume || bytes > volume - offset))
        return false;
    const quint32 sectorBytes = SectorBytes();
    const quint64 sector = offset / sectorBytes;
    const quint32 within = quint32(offset % sectorBytes);
    const quint64 limit = quint64(std::numeric_limits<qint64>::max());
    // Keeps SourceStart + sector within a signed 64-bit number.
    if (SourceStart < 0 || sector > limit - quint64(SourceStart))
        return false;
    const qint64 absolute = qint64(quint64(SourceStart) + sector);
    if (within == 0)
        return ReadSourceBytes(absolute, buffer, bytes);
    // Reads start at a sector, so an offset inside one is read from the sector's start and the
    // front is dropped: offset 1000 with 512-byte sectors is sector 1 and 488 bytes into it.
    std::vector<quint8> spill(size_t(within) + bytes);
    if (!ReadSourceBytes(absolute, spill.data(), quint32(spill.size())))
        return false;
    std::memcpy(buffer, spill.data() + within, bytes);
    return true;
}

SectorRead BTRFS::SourceSectorRead()
{
    if (!m_devices)
        return [this](qint64 sector, quint8 *buffer, quint32 count) { return ReadSourceSectors(sector, buffer, count); };
    // With a device set, a sector number counts logical space from SourceStart on: less
    // SourceStart and times the sector size, it is a logical address. ReadLogicalSourceBytes and
    // SourceSectorsRead number sectors the same way, so the three must change together. The
    // function holds `this` and must not outlive the reader.
    return [this](qint64 sector, quint8 *buffer, quint32 count) {
        const quint64 bytes = quint64(count) * SectorBytes();
        const qint64 start = qMax<qint64>(SourceStart, 0);
        if (sector < start || bytes > std::numeric_limits<quint32>::max())
            return false;
        return ReadVolumeBytes(quint64(sector - start) * SectorBytes(), buffer, quint32(bytes));
    };
}

bool BTRFS::ReadLogicalSourceBytes(qint64 sector, void *buffer, quint32 bytes)
{
    const qint64 start = qMax<qint64>(SourceStart, 0);
    if (sector < start)
        return false;
    return ReadVolumeBytes(quint64(sector - start) * SectorBytes(), buffer, bytes);
}

qint64 BTRFS::SourceSectorsRead() const
{
    if (!m_devices)
        return qMax<qint64>(SourceSectors, 0);
    return qint64(qMin<quint64>(m_devices->LogicalEnd() / SectorBytes(), quint64(std::numeric_limits<qint64>::max())));
}

bool BTRFS::ReadNode(qint64 offset, std::vector<quint8> &node)
{
    // 0 is the answer of the address mappers for an address that lies in no chunk. The superblock
    // is needed for the node size.
    if (!Superblock || offset <= 0)
        return false;
    node.assign(Superblock->nodeSize, 0);
    // Of a volume's copies and parity the first that carries its checksum
    // is taken; when none does, the first that reads (the walk's own checks
    // still judge it).
    if (m_devices && Superblock->checksumKind == 0
        && m_devices->Read(quint64(offset), node.data(), Superblock->nodeSize, NodeChecksumMatches))
        return true;
    return ReadVolumeBytes(quint64(offset), node.data(), Superblock->nodeSize);
}

// --- Superblock and chunks ---------------------------------------------------------------------

bool BTRFS::ReadSuperblock()
{
    Superblock.reset();
    std::vector<quint8> block(kSuperblockBytes, 0);
    auto info = std::make_unique<SuperblockInfo>();
    if (!ReadVolumeBytes(kSuperblockOffset, block.data(), kSuperblockBytes)
        || !ParseSuperblock(block.data(), kSuperblockBytes, *info))
        return false;
    info->volumeStartSector = SourceStart;
    Superblock = std::move(info);
    // What came from an earlier superblock goes before the chunk tree is read: an old mapping
    // would send new addresses to the wrong place.
    m_devices.reset();
    m_dataSums.clear();
    m_dataSumsState = 0;
    m_chunksRead = false;
    ChunkMappings.clear();
    // Only a whole file system on more than one device gets a device set; in other cases m_devices
    // stays null and addresses are mapped to the source's own offsets.
    if (WholeFileSystem() && Superblock->deviceCount > 1)
        OpenDeviceSet();
    if (Superblock->chunkTree != 0)
        ReadChunkTreeNode(Superblock->chunkTree);
    if (m_devices) {
        m_devices->NoteMissingMembers();
        // Not before the chunk tree is read: this lets ReadVolumeBytes load the data checksums,
        // whose tree needs the chunks for its addresses.
        m_chunksRead = true;
        TellVolumeNotes();
    }
    return true;
}

void BTRFS::OpenDeviceSet()
{
    auto set = std::make_unique<DeviceSet>();
    // The size of the source when known, else what the device's own superblock says.
    const quint64 own = SourceSectors > 0 ? quint64(SourceSectors) * SectorBytes() : Superblock->deviceBytes;
    // The selected device joins first and reads through ReadOwnBytes. ReadVolumeBytes would come
    // back to the set and never reach the disk.
    set->AddMember(Superblock->deviceId, own,
                   [this](quint64 offset, void *buffer, quint32 bytes) { return ReadOwnBytes(offset, buffer, bytes); });
    FindMembers(*set);
    std::vector<Chunk> system;
    if (const char *why = ParseSystemChunkArray(Superblock->systemArray, system))
        set->Note(Tr("The superblock's system chunk array is cut short: %1.").arg(QString::fromLatin1(why)));
    // The logical address stands in both places because the set itself finds the devices and
    // stripes. MapLogical then only tells whether an address lies in a known chunk and returns it
    // unchanged.
    for (const Chunk &c : system)
        if (set->AddChunk(c))
            ChunkMappings.push_back({c.length, c.logical, c.logical});
    if (set->MemberCount() < Superblock->deviceCount)
        set->Note(Tr("%1 of the volume's %2 devices were found.").arg(set->MemberCount()).arg(Superblock->deviceCount));
    m_devices = std::move(set);
    // The size finders of the signature search read logical sectors too.
    if (auto *raw = qobject_cast<RawFileSys *>(SignatureEngine))
        raw->SourceRead = [this](qint64 sector, void *buffer, quint32 bytes) {
            return ReadLogicalSourceBytes(sector, buffer, bytes);
        };
}

void BTRFS::FindMembers(DeviceSet &set) const
{
    for (const Drive *d = gApp.DriveList; d; d = d->Next) {
        const VolumeRecord *v = d->Volume();
        // Volumes the drive list took for BTRFS, or for nothing it knows.
        if (d == gApp.SelectedDrive || !v || (v->FileSysKind != FileSysBtrfs && v->FileSysKind != FileSysNone))
            continue;
        const quint32 units = v->SectorUnits ? v->SectorUnits : 1;
        const quint64 sectorBytes = quint64(units) * 512;
        // The file of a volume image begins with the volume itself; elsewhere the volume has a
        // start sector.
        const qint64 start = d->Kind == DriveKindVolumeImage ? 0 : qMax<qint64>(qint64(v->StartSector), 0);
        const quint64 bytes = quint64(qMax<qint64>(qint64(v->SectorCount), 0)) * sectorBytes;
        DeviceSet::MemberRead read;
        if (IsImageKind(d->Kind)) {
            // Shared, because the read function below is copied into the set and the file has to
            // stay open as long as a copy of it lives.
            auto file = std::make_shared<platform::RawDevice>(platform::RawDevice::Open(d->GetImagePath()));
            if (!file->IsOpen())
                continue;
            const quint64 base = quint64(start) * sectorBytes;
            read = [file, base](quint64 offset, void *buffer, quint32 n) {
                return file->ReadAt(qint64(base + offset), buffer, n) == qint64(n);
            };
        } else {
            const quint8 drive = v->DriveNumber;
            read = [drive, units, start, sectorBytes](quint64 offset, void *buffer, quint32 n) {
                const quint64 first = offset / sectorBytes;
                const quint64 within = offset % sectorBytes;
                // Drives are read in whole sectors: 100 bytes from offset 1000 with 512-byte
                // sectors start 488 bytes into sector 1 and need two sectors, 1024 bytes.
                const quint64 span = (within + n + sectorBytes - 1) / sectorBytes * sectorBytes;
                if (span > quint64(std::numeric_limits<qint32>::max()))
                    return false;
                std::vector<quint8> spill(size_t(span), 0);
                if (!ReadWriteSectors(units, drive, start + qint64(first), spill.data(), quint32(span)))
                    return false;
                std::memcpy(buffer, spill.data() + within, n);
                return true;
            };
        }
        std::vector<quint8> block(kSuperblockBytes, 0);
        SuperblockInfo info;
        // A member must carry the same file system id. A device id that the set holds already is
        // passed over, so when the drive list shows one device twice the first stays.
        if (!read(kSuperblockOffset, block.data(), kSuperblockBytes)
            || !ParseSuperblock(block.data(), kSuperblockBytes, info) || info.fsid != Superblock->fsid
            || set.HasMember(info.deviceId))
            continue;
        // A member the volume was written without since holds older data:
        // its copies would pass for current ones. Members of another
        // generation than the selected one are never mixed with it.
        if (info.generation < Superblock->generation) {
            set.Note(Tr("Device id %1 of the volume was last written at generation %2, the volume at %3: it is "
                        "left out as out of date.")
                         .arg(info.deviceId)
                         .arg(info.generation)
                         .arg(Superblock->generation));
            continue;
        }
        if (info.generation > Superblock->generation) {
            set.Note(Tr("The selected device (id %1) is out of date: device id %2 was written later (generation %3, "
                        "this one %4); it is left out, and the volume reads as it was; select device id %2 to read "
                        "it as it is now.")
                         .arg(Superblock->deviceId)
                         .arg(info.deviceId)
                         .arg(info.generation)
                         .arg(Superblock->generation));
            continue;
        }
        // A size of 0 in the drive list is replaced by the one in the member's own superblock.
        set.AddMember(info.deviceId, bytes ? bytes : info.deviceBytes, read);
    }
}

QStringList BTRFS::VolumeNotes() const
{
    QStringList notes = m_notes;
    if (m_devices)
        notes += m_devices->Notes();
    return notes;
}

void BTRFS::TellVolumeNotes()
{
    const QStringList notes = VolumeNotes();
    // Starts after the notes told by earlier calls, so a repeated call sends only what has been
    // added.
    for (; m_notesTold < notes.size(); ++m_notesTold) {
        qInfo("BTRFS: %s", qPrintable(notes[m_notesTold]));
        emit ProcessInfo(notes[m_notesTold]);
    }
}

qint64 BTRFS::MapSystemChunkAddress(quint64 address) const
{
    // The two branches answer in different terms, each fit for the reads in use: with a set the
    // logical address itself when a chunk covers it, else an offset on the source. 0 means not
    // covered in both.
    if (m_devices)
        return m_devices->ChunkAt(address) ? qint64(qMin<quint64>(address, quint64(std::numeric_limits<qint64>::max())))
                                            : 0;
    // The superblock carries a few chunks of its own, because the chunk tree cannot be found by
    // the map that is only made from it.
    return Superblock ? MapThroughSystemArray(Superblock->systemArray, address) : 0;
}

qint64 BTRFS::MapLogicalAddress(qint64 address) const
{
    return MapLogical(ChunkMappings, address);
}

void BTRFS::ReadChunkTreeNode(quint64 address)
{
    const bool everyStripe = NasKind == 3;
    // Mapped through the system chunks, since ChunkMappings is just being filled here. The walk
    // does not heed a stop request: with part of the map, trees read later would lose whole
    // branches.
    WalkTree(
        address, &BTRFS::MapSystemChunkAddress,
        [&](qint64, const quint8 *leaf, quint32 items) {
            const quint32 nodeSize = Superblock->nodeSize;
            const quint32 usable = UsableItems(items, nodeSize);
            for (quint32 i = 0; i < usable; ++i) {
                const ItemView item = ItemAt(leaf, nodeSize, i);
                if (item.key.type != KeyChunkItem || !item.data)
                    continue;
                if (m_devices) {
                    Chunk chunk;
                    // ParseChunk returns null when all went well, else the reason as text.
                    if (const char *why = ParseChunk(item.data, item.size, item.key.offset, chunk))
                        m_devices->Note(Tr("The chunk at logical %1 is left out: %2.")
                                            .arg(item.key.offset)
                                            .arg(QString::fromLatin1(why)));
                    else if (m_devices->AddChunk(chunk))
                        ChunkMappings.push_back({chunk.length, chunk.logical, chunk.logical});
                    continue;
                }
                // ParseChunkItem adds to ChunkMappings itself; the verdict serves only for the
                // message.
                const ChunkVerdict verdict
                    = ParseChunkItem(item.data, item.size, item.key.offset, everyStripe, ChunkMappings);
                if (verdict == ChunkVerdict::Striped)
                    qInfo("BTRFS: the chunk at logical %llu is striped; its nodes are not read",
                          static_cast<unsigned long long>(item.key.offset));
            }
        },
        false);
}

void BTRFS::WalkTree(quint64 address, qint64 (BTRFS::*map)(quint64) const, const LeafVisitor &leaf, bool stoppable)
{
    if (!Superblock)
        return;
    // Addresses met so far. Damaged pointers can lead back to a node above, and without this the
    // walk would not end. An address counts as met before it is read, so one that fails is not
    // tried again.
    QSet<quint64> met;
    std::vector<quint8> node;
    std::function<void(quint64, int)> visit = [&](quint64 at, int expectedLevel) {
        if (stoppable && gApp.ScanStopRequested)
            return;
        if (met.contains(at))
            return;
        met.insert(at);
        const qint64 offset = (this->*map)(at);
        if (offset <= 0 || !ReadNode(offset, node))
            return;
        const NodeHeader header = ReadNodeHeader(node.data());
        // A node names its own logical address, so one that was moved, overwritten or mapped
        // wrongly does not match. Its level must be one below its parent's; the root, asked for
        // with -1, may have any. A node that fails costs only its own branch.
        if (header.ownAddress != at || header.level > kMaxLevel
            || (expectedLevel >= 0 && header.level != expectedLevel))
            return;
        if (header.level == 0) {
            // The bytes belong to the shared buffer: a visitor has to copy what it wants to keep
            // past the call.
            leaf(offset, node.data(), header.itemCount);
            return;
        }
        const quint32 nodeSize = Superblock->nodeSize;
        const quint32 count = UsableKeyPointers(header.itemCount, nodeSize);
        // Copied out first, because all levels share one node buffer and reading the first child
        // overwrites the pointers of this node.
        std::vector<quint64> children;
        children.reserve(count);
        for (quint32 i = 0; i < count; ++i)
            children.push_back(Le64(node.data() + kNodeHeaderBytes + i * kKeyPointerBytes + 17));
        // In the order of the keys, so leaves reach the visitor with rising keys in a sound tree.
        // RetireFilesBefore depends on that.
        for (quint64 child : children)
            visit(child, header.level - 1);
    };
    visit(address, -1);
}

// --- Quick scan ---------------------------------------------------------------------------------

void BTRFS::RunQuickScan()
{
    gApp.PhaseText = Tr("Phase 1 of 4");
    gApp.ScanPhase = 6;
    emit ProcessInfo(Tr("Gathering super block information"));
    ReadSuperblock();

    emit ProcessInfo(Tr("Scanning for all root trees"));
    if (Superblock)
        WalkRootTree(Superblock->rootTree);

    SelectedSubvolume = nullptr;
    for (const BtrfsSubvolumeRecord &s : Subvolumes) {
        // A treeRoot of 0 means that no root item was found for the subvolume, so it must not
        // match a VolumeTreeRoot of 0.
        if (s.treeRoot != 0 && s.treeRoot == VolumeTreeRoot) {
            SelectedSubvolume = &s;
            break;
        }
    }
    // A plain volume: every file tree the root tree holds.
    const bool plain = !SelectedSubvolume && WholeFileSystem() && VolumeTreeRoot == 0 && Superblock;
    if (SelectedSubvolume || plain) {
        gApp.PhaseText = Tr("Phase 2 of 4");
        gApp.ScanPhase = 1;
        emit ProcessInfo(Tr("Scanning for directory entries"));
        emit SetMaxProgressValue(kProgressWrap);
        // Lets the walk give back the records of files that are done with, which bounds memory on
        // large volumes. With a category filter they all stay.
        m_retireFiles = !CategoryLimited();
        m_lastObject = 0;
        if (plain) {
            WalkVolumeTrees();
        } else {
            // The size of the tree is not known here, so the largest number is passed and the
            // inode numbers alone set the estimate.
            ReserveForEntries(TreeEntryEstimate(SelectedSubvolume->treeRoot, std::numeric_limits<quint64>::max()));
            WalkFsTree(SelectedSubvolume->treeRoot);
        }

        m_retireFiles = false;
        m_retiring.clear();
        // Files retired during the walk have no record left to be counted below, so their number
        // is where the count starts.
        quint64 withData = m_retiredWithData;
        for (const BtrfsDirRecord &r : Records) {
            if (gApp.ScanStopRequested || withData >= 3)
                break;
            if (r.recordId != 0 && r.entryKind == kEntryFile && r.size > 0)
                ++withData;
        }
        // Trees without one file that has data count as a failed quick scan. After a stop request
        // an empty result says nothing about the volume, so no other scan follows.
        if (withData == 0 && !gApp.ScanStopRequested) {
            SwitchToDeepScan();
            return;
        }
        gApp.PhaseText = Tr("Phase 3 of 4");
        gApp.ScanPhase = 5;
        emit ProcessInfo(Tr("Gathering files and folders information"));
        GatherFilesAndFolders();
        // After gathering, because LinkParentRecords may still replace the parents noted here.
        if (!SelectedFileParents.isEmpty())
            MarkSelectedFileFolders();
        if (!PendingFolders.isEmpty())
            FinalizeDataList();
    }
    // Also reached when no tree was chosen at all, as when the superblock could not be read.
    if (gApp.FoundEntryCount == 0 && !gApp.ScanStopRequested)
        SwitchToDeepScan();
}

void BTRFS::SwitchToDeepScan()
{
    ScanRequest::WriteModeFlags(ScanRequest::Mode::Deep);
    emit ShowSwitchToDeepScanMode(false);
    emit ShowSwitchToDeepScanModeClose();
    // The order counts: free what the quick scan collected, set the start values, which also
    // clears the source, then take the source from the selected drive again and set the counts of
    // found items to zero. The superblock is gone as well.
    ResetScanData();
    InitScanState();
    ConnectRawFileSysSignals(gApp.ImageFileMode != 0);
    gApp.SignatureSearchOn = 1;
    RunDeepScan();
}

void BTRFS::WalkRootTree(quint64 address)
{
    if (!Superblock)
        return;
    WalkTree(
        address, &BTRFS::MapLogicalUnsigned,
        [&](qint64, const quint8 *leaf, quint32 items) { ReadRootTreeLeaf(leaf, items); }, true);
    NodeSize = Superblock->nodeSize;
    VolumeStartSector = Superblock->volumeStartSector;
}

void BTRFS::ReadRootTreeLeaf(const quint8 *leaf, quint32 itemCount)
{
    if (!Superblock)
        return;
    const quint32 nodeSize = Superblock->nodeSize;
    const quint32 usable = UsableItems(itemCount, nodeSize);
    emit SetMaxProgressValue(itemCount);
    const quint8 refType = NasKind == 3 ? KeyRootBackref : KeyRootRef;
    // Two passes over the leaf: refs make the subvolumes and name them, and the second pass gives
    // these their root addresses. In one pass a root item that stands before its ref would find no
    // subvolume to go to.
    for (quint32 i = 0; i < usable; ++i) {
        if (i % 10 == 0)
            emit SetProgressValue(i);
        const ItemView item = ItemAt(leaf, nodeSize, i);
        // A ref has 18 bytes before its name: directory and sequence of eight bytes each and the
        // name's length in two.
        if (item.key.objectId != kTopDirectoryInode || item.key.type != refType || !item.data || item.size < 18)
            continue;
        // A damaged length is cut to what the item really holds.
        const quint32 nameLength = qMin<quint32>(Le16(item.data + 16), item.size - 18);
        const QByteArray name = Utf8CutBytes(item.data + 18, nameLength, 64);
        // A ref met again for the same tree on the same volume renames the subvolume instead of
        // adding it twice.
        auto same = std::find_if(Subvolumes.begin(), Subvolumes.end(), [&](const BtrfsSubvolumeRecord &s) {
            return s.treeId == item.key.offset && s.totalBytes == Superblock->totalBytes
                   && s.volumeStart == Superblock->volumeStartSector;
        });
        if (same != Subvolumes.end()) {
            same->name = name;
            same->parentId = 256;
            continue;
        }
        BtrfsSubvolumeRecord s;
        s.treeId = item.key.offset;
        s.recordId = NextRecordId++;
        s.totalBytes = Superblock->totalBytes;
        s.bytesUsed = Superblock->bytesUsed;
        s.volumeStart = Superblock->volumeStartSector;
        s.name = name;
        Subvolumes.push_back(s);
    }
    for (quint32 i = 0; i < usable; ++i) {
        const ItemView item = ItemAt(leaf, nodeSize, i);
        if (item.key.type != KeyRootItem || !item.data || item.size < 184)
            continue;
        for (BtrfsSubvolumeRecord &s : Subvolumes) {
            bool fits = false;
            // Which field ties a root item to a subvolume depends on NasKind: the tree id for 1,
            // the parent id for 3. For other kinds nothing fits, and no root address is set here.
            if (NasKind == 1)
                fits = s.treeId == item.key.objectId
                       && ((s.totalBytes == 0 && s.volumeStart == 0)
                           || (s.totalBytes == Superblock->totalBytes && s.volumeStart == Superblock->volumeStartSector));
            else if (NasKind == 3)
                fits = s.parentId == item.key.objectId;
            if (!fits)
                continue;
            s.treeRoot = Le64(item.data + 176);
            s.totalBytes = Superblock->totalBytes;
            s.bytesUsed = Superblock->bytesUsed;
            s.volumeStart = Superblock->volumeStartSector;
            break;
        }
    }
}

void BTRFS::WalkFsTree(quint64 address)
{
    WalkTree(
        address, &BTRFS::MapLogicalUnsigned,
        [&](qint64 offset, const quint8 *leaf, quint32 items) {
            // Remembered for TakeOldLeaf, so that leaves of the current trees are not taken for
            // old ones when the deep scan comes across them on the disk.
            if (m_multiTreeDeep)
                m_liveLeaves.insert(offset);
            ParseFsTreeLeaf(offset, leaf, items, false);
        },
        true);
}

bool BTRFS::TakeOldLeaf(qint64 offset, const quint8 *leaf)
{
    if (m_liveLeaves.contains(offset))
        return false;
    // The leaf's header names at 0x58 the tree that owned it, which tells an old leaf's tree even
    // when no root item leads to it any more.
    const quint64 owner = Le64(leaf + 0x58);
    if (owner != kRootId && (owner < kTopDirectoryInode || owner >> kTreeShift))
        return false; // no file tree's leaf
    size_t slot = 0;
    while (slot < FileTrees.size() && FileTrees[slot].id != owner)
        ++slot;
    // A tree that the root tree no longer lists gets a slot of its own, so its inode numbers do
    // not mix with those of another tree.
    if (slot == FileTrees.size()) {
        if (FileTrees.size() >= 0xFFFF)
            return false;
        FileTreeRef t;
        t.id = owner;
        FileTrees.push_back(t);
    }
    // Stays set after the return: the items of this leaf have to be parsed before another leaf
    // changes it.
    m_treeBits = quint64(slot) << kTreeShift;
    return true;
}

void BTRFS::WalkVolumeTrees()
{
    FileTrees.clear();
    WalkTree(
        Superblock->rootTree, &BTRFS::MapLogicalUnsigned,
        [&](qint64, const quint8 *leaf, quint32 items) { ReadFileTreeRefs(leaf, items); }, true);
    // A ref whose tree has no root item names nothing to walk.
    FileTrees.erase(std::remove_if(FileTrees.begin(), FileTrees.end(),
                                   [](const FileTreeRef &t) { return t.rootAddress == 0; }),
                    FileTrees.end());
    // When just one of the two is the top tree it goes first; otherwise the lower id does. The
    // place in this list becomes the slot, and with slot 0 the top tree's inode numbers stay as
    // they are stored.
    std::stable_sort(FileTrees.begin(), FileTrees.end(), [](const FileTreeRef &a, const FileTreeRef &b) {
        return (a.id == kRootId) != (b.id == kRootId) ? a.id == kRootId : a.id < b.id;
    });
    // Slot 0 is the top tree's, also when the root tree lost its item.
    if (FileTrees.empty() || FileTrees.front().id != kRootId) {
        FileTreeRef top;
        top.id = kRootId;
        FileTrees.insert(FileTrees.begin(), top);
    }
    // The slots fit above the inode numbers.
    if (FileTrees.size() > 0xFFFF)
        FileTrees.resize(0xFFFF);
    const auto slotOf = [&](quint64 tree) -> qint64 {
        for (size_t i = 0; i < FileTrees.size(); ++i)
            if (FileTrees[i].id == tree)
                return qint64(i);
        return -1;
    };
    quint64 expected = 0;
    // Adding up ends at the limit that ReserveForEntries cuts to anyway, as each estimate costs
    // node reads.
    for (const FileTreeRef &t : FileTrees)
        if (t.rootAddress && expected < kReservedEntries)
            expected += TreeEntryEstimate(t.rootAddress, t.treeBytes);
    ReserveForEntries(expected);
    for (size_t i = 0; i < FileTrees.size() && !gApp.ScanStopRequested; ++i) {
        // A reference into FileTrees, so nothing called in this loop may add a tree.
        const FileTreeRef &t = FileTrees[i];
        // The slot goes above the inode number, so that inode 257 of two subvolumes gives two
        // different keys in RecordsByInode.
        m_treeBits = quint64(i) << kTreeShift;
        if (t.id != kRootId) {
            // The subvolume's own folder: its top directory under the folder
            // of its parent tree that holds it (the root when that is the
            // top tree's top directory; unplaced without a ref).
            size_t position = 0;
            // Made before the tree is walked: the items in its top directory name this inode as
            // their parent and find the folder at once.
            BtrfsDirRecord *r = NewRecord(position);
            r->inode = TreeInode(kTopDirectoryInode);
            r->entryKind = kEntryFolder;
            r->named = true;
            r->name = t.name.isEmpty() ? QString::number(t.id) : t.name.left(kMaxEntryNameUnits);
            r->nameLength = quint16(t.name.toUtf8().size());
            const qint64 parentSlot = slotOf(t.parentTree);
            if (parentSlot == 0 && t.parentDir == kTopDirectoryInode)
                r->parentInode = kRootId;
            else if (parentSlot >= 0)
                r->parentInode = (quint64(parentSlot) << kTreeShift) | t.parentDir;
            r->parent = r->parentInode;
            RecordsByInode.insert(r->inode, position);
            if (r->parentInode != 0) {
                // This fails when the parent folder lies in a tree walked later; LinkParentRecords
                // then tries again after all walks.
                LinkToParentInode(r);
                if (r->linked)
                    QueueFolder(r);
            }
        }
        if (t.rootAddress)
            WalkFsTree(t.rootAddress);
    }
    m_treeBits = 0;
}

quint64 BTRFS::TreeEntryEstimate(quint64 rootAddress, quint64 treeBytes)
{
    if (!Superblock)
        return 0;
    const quint32 nodeSize = Superblock->nodeSize;
    std::vector<quint8> node;
    quint64 at = rootAddress;
    int expected = -1;
    // Down the last key pointers to the right-most leaf: its last key is
    // the tree's highest object.
    for (int step = 0; step <= kMaxLevel; ++step) {
        const qint64 offset = MapLogicalAddress(qint64(at));
        if (offset <= 0 || !ReadNode(offset, node))
            return 0;
        const NodeHeader header = ReadNodeHeader(node.data());
        // The tests are those of WalkTree. A damaged node gives an estimate of 0, which costs
        // speed but no result.
        if (header.ownAddress != at || header.level > kMaxLevel || (expected >= 0 && header.level != expected))
            return 0;
        if (header.level == 0) {
            const quint32 usable = UsableItems(header.itemCount, nodeSize);
            if (usable == 0)
                return 0;
            const quint64 highest = ItemAt(node.data(), nodeSize, usable - 1).key.objectId;
            if (highest <= kTopDirectoryInode || highest >> kTreeShift)
                return 0; // the format's own objects (orphans and the like) come last
            // Inode numbers rise from 256 and are not given back when files are deleted, so the
            // highest alone can be far too much; the size of the tree limits it. A highest inode
            // of 1000256 in a tree of 16777216 bytes gives 83886 and not 1000000.
            return qMin(highest - kTopDirectoryInode, treeBytes / 200);
        }
        const quint32 count = UsableKeyPointers(header.itemCount, nodeSize);
        if (count == 0)
            return 0;
        at = Le64(node.data() + kNodeHeaderBytes + (count - 1) * kKeyPointerBytes + 17);
        expected = header.level - 1;
    }
    return 0;
}

void BTRFS::ReserveForEntries(quint64 entries)
{
    // The estimate comes from the disk, so a limit keeps a wild value from claiming memory.
    entries = qMin(entries, kReservedEntries);
    if (entries < 4096)
        return; // the indexes grow cheaply that far
    const auto grow = [](auto &hash, quint64 more) {
        // The indexes may hold entries already, and reserve takes a total, so the present size is
        // added.
        const quint64 wanted = quint64(hash.size()) + more;
        if (quint64(hash.capacity()) < wanted)
            hash.reserve(int(wanted));
    };
    BtrfsExtents.Reserve(entries);
    EntryInodes.reserve(NextRecordId + entries + entries / 8);
    // The indexes below belong to the found model and are changed only under its lock.
    QMutexLocker lock(&gApp.FoundModelMutex);
    // Each file is a child of its folder and of its type folder.
    grow(gApp.FoundChildrenIndex, 2 * entries);
    grow(gApp.FoundParentIndex, entries);
}

void BTRFS::ReadFileTreeRefs(const quint8 *leaf, quint32 itemCount)
{
    const quint32 nodeSize = Superblock->nodeSize;
    const quint32 usable = UsableItems(itemCount, nodeSize);
    // A file tree's id: the top tree's, or a subvolume's (256 and on, below
    // the ids the format keeps for its own trees).
    const auto fileTree = [](quint64 id) { return id == kRootId || (id >= kTopDirectoryInode && id < (quint64(1) << kTreeShift)); };
    // Finds the tree's record or makes an empty one, so the root item and the ref can come in
    // either order and fill the same one. The reference is good only until the next call that adds
    // a tree.
    const auto treeOf = [&](quint64 id) -> FileTreeRef & {
        for (FileTreeRef &t : FileTrees)
            if (t.id == id)
                return t;
        FileTrees.push_back(FileTreeRef{});
        FileTrees.back().id = id;
        return FileTrees.back();
    };
    for (quint32 i = 0; i < usable; ++i) {
        const ItemView item = ItemAt(leaf, nodeSize, i);
        if (!item.data)
            continue;
        if (item.key.type == KeyRootItem && item.size >= 184 && fileTree(item.key.objectId)) {
            FileTreeRef &t = treeOf(item.key.objectId);
            t.rootAddress = Le64(item.data + 176);
            // A root item too short to give the tree's size leaves 0, and the estimate for that
            // tree then comes to 0.
            t.treeBytes = item.size >= 200 ? Le64(item.data + 192) : 0;
        } else if (item.key.type == KeyRootRef && item.size >= 18 && fileTree(item.key.objectId)
                   && fileTree(item.key.offset) && item.key.offset != kRootId) {
            // The key reads from parent to child: its object is the tree that holds the subvolume
            // and its offset the subvolume's tree. The data begins with the directory inode in the
            // parent.
            FileTreeRef &t = treeOf(item.key.offset);
            t.parentTree = item.key.objectId;
            t.parentDir = Le64(item.data);
            const quint32 nameLength = qMin<quint32>(Le16(item.data + 16), item.size - 18);
            t.name = Utf8Cut(item.data + 18, nameLength, nameLength);
        }
    }
}

void BTRFS::ParseFsTreeLeaf(qint64 offset, const quint8 *leaf, quint32 itemCount, bool deep)
{
    // Without a superblock the deep scan tells the size of the leaf it found.
    const quint32 nodeSize = Superblock ? Superblock->nodeSize : DeepNodeSize;
    if (!nodeSize || !leaf)
        return;
    m_hashNow = false; // a file's extents may follow in this or a later leaf
    const quint32 usable = UsableItems(itemCount, nodeSize);
    for (quint32 i = 0; i < usable; ++i) {
        if (WaitWhilePausedOrStopped())
            return;
        if (!deep) {
            // The number of items is not known beforehand, so the bar fills up to kProgressWrap
            // and starts again.
            if (ProgressCounter >= kProgressWrap) {
                ProgressCounter = 1;
            } else if (++ProgressCounter % 100 == 0) {
                emit SetProgressValue(ProgressCounter);
            }
        }
        const ItemView item = ItemAt(leaf, nodeSize, i);
        // Objects with bits above kTreeShift are the format's own and take no part in the order of
        // inode numbers.
        if (m_retireFiles && !deep && !(item.key.objectId >> kTreeShift)) {
            const quint64 object = TreeInode(item.key.objectId);
            // In one walk the keys rise, and over several trees the slot in the upper bits rises
            // too, so a smaller object means damage. A file retired earlier could then turn up
            // again and be listed twice, so retiring ends for the rest of the walk.
            if (object < m_lastObject) {
                m_retireFiles = false; // keys out of order: a later item may name any inode again
                m_retiring.clear();
            } else {
                m_lastObject = object;
                RetireFilesBefore(object);
            }
        }
        if (item.key.type == KeyExtentData) {
            // Handled before the test for data below, and given the leaf and its offset as well as
            // the item.
            ParseExtentItem(offset, leaf, item);
            continue;
        }
        if (!item.data)
            continue;
        switch (item.key.type) {
        case KeyInodeItem:
            ParseInodeItem(item);
            break;
        case KeyDirItem:
        case KeyDirItemAlt:
            ParseDirItem(item, deep);
            break;
        default:
            break;
        }
    }
}

// --- Records ------------------------------------------------------------------------------------

BtrfsDirRecord *BTRFS::NewRecord(size_t &position)
{
    // Slots given back by RetireFilesBefore are used first. `position` goes to the caller, since
    // RecordsByInode lists places and not pointers.
    BtrfsDirRecord *r = nullptr;
    if (!m_freeRecords.empty()) {
        position = m_freeRecords.back();
        m_freeRecords.pop_back();
        r = &Records[position];
        *r = BtrfsDirRecord();
        // From now on the places in Records no longer follow the order of creation, and
        // ForEachRecord has to sort.
        m_recordsReused = true;
    } else {
        position = Records.size();
        // Growing must not move the records already there: PendingFolders, FilteredFolders and
        // m_folderOrder keep pointers to them.
        Records.emplace_back();
        r = &Records.back();
    }
    r->recordId = quint32(NextRecordId++);
    return r;
}

template <typename F>
void BTRFS::ForEachRecord(F visit)
{
    // Without reuse the places are in order already and no list is needed. A recordId of 0 marks a
    // slot that was given back.
    if (!m_recordsReused) {
        for (BtrfsDirRecord &r : Records)
            if (r.recordId != 0)
                visit(&r);
        return;
    }
    // Record ids are handed out in turn: their order is the order made.
    std::vector<BtrfsDirRecord *> live;
    for (BtrfsDirRecord &r : Records)
        if (r.recordId != 0)
            live.push_back(&r);
    std::stable_sort(live.begin(), live.end(),
                     [](const BtrfsDirRecord *a, const BtrfsDirRecord *b) { return a->recordId < b->recordId; });
    for (BtrfsDirRecord *r : live)
        visit(r);
}

bool BTRFS::RetirableFile(const BtrfsDirRecord &r) const
{
    const FoundEntry *e = r.entry;
    // A record may go only when nothing will ask for it again: its entry is named, sized and under
    // its folder, and it is the only record of its inode, so no second name still needs its size.
    // A file in SizesBeyondVolume waits for its extents.
    return r.entryKind == kEntryFile && e && e->parentAttached && r.linked && r.named && r.entryNamed && r.hasInode
           && r.regularFile && r.grouped && r.entryMade && r.size > 0 && !r.queued && !r.removed
           && RecordsByInode.First(r.inode) == &r && !r.nextOfInode && !SizesBeyondVolume.contains(r.inode);
}

void BTRFS::NoteRetiringFile(size_t position, quint64 after)
{
    // The test of the place also catches a FirstPlace of -1, which becomes a huge number as
    // size_t.
    if (m_retireFiles && position < Records.size())
        m_retiring.push_back({after, quint32(position), Records[position].recordId});
}

void BTRFS::RetireFilesBefore(quint64 object)
{
    // Strictly less, because items of the object itself may still follow. A file with inode 300 in
    // directory 400 waits for 400 and goes when the walk reaches 401. One at the front with a
    // higher number holds back those behind it, which only delays them.
    while (!m_retiring.empty() && m_retiring.front().after < object) {
        const RetiringFile f = m_retiring.front();
        m_retiring.pop_front();
        BtrfsDirRecord &r = Records[f.position];
        // The slot may have gone to another file since it was noted; the record id tells.
        if (r.recordId != f.recordId || !RetirableFile(r))
            continue;
        ++m_retiredWithData;
        // Before the record is cleared: the index keeps no inode numbers and reads them from the
        // records.
        RecordsByInode.remove(r.inode);
        r = BtrfsDirRecord();
        m_freeRecords.push_back(f.position);
    }
}

namespace {

// Fibonacci hashing: neighbouring inode numbers land far apart.
size_t SlotOf(quint64 inode, size_t mask)
{
    // The mask works as a remainder only because the table's size is a power of two: it starts at
    // 1024 and doubles.
    return size_t((inode * 0x9E3779B97F4A7C15ULL) >> 32) & mask;
}

} // namespace

void BtrfsRecordIndex::insert(quint64 inode, size_t position)
{
    // Slots and links are 32 bits wide, kFree marks an empty slot and links store the place plus
    // one, so the highest values are not open to records.
    if (position >= m_records.size() || position >= kFree - 1)
        return;
    BtrfsDirRecord *record = &m_records[position];
    if (record->nextOfInode || record->inode != inode)
        return; // listed already (a chain never loops), or not the inode's
    const qsizetype known = Find(inode);
    // The inode has a slot, so the record goes to the end of its chain. The slot keeps the first
    // record, which leaves the chain in the order of listing.
    if (known >= 0) {
        BtrfsDirRecord *last = &m_records[m_slots[size_t(known)]];
        for (; last != record && last->nextOfInode; last = Next(last)) {
        }
        if (last == record)
            return;
        // Stored plus one, so that 0 can mean the end of the chain: place 0 becomes 1.
        last->nextOfInode = quint32(position + 1);
        ++m_listed;
        return;
    }
    // At most three quarters full: 1024 slots take 768 inodes, and the next one doubles the table.
    // The free slots that remain are what ends the search loops here and in Find.
    if (size_t(m_used + 1) * 4 > m_slots.size() * 3)
        Rehash(m_slots.empty() ? 1024 : m_slots.size() * 2);
    const size_t mask = m_slots.size() - 1;
    size_t at = SlotOf(inode, mask);
    while (m_slots[at] != kFree)
        at = (at + 1) & mask;
    m_slots[at] = quint32(position);
    // m_used counts inodes, each with one slot; m_listed counts records, the chained ones too.
    ++m_used;
    ++m_listed;
}

qsizetype BtrfsRecordIndex::Find(quint64 inode) const
{
    if (m_slots.empty())
        return -1;
    const size_t mask = m_slots.size() - 1;
    for (size_t at = SlotOf(inode, mask);; at = (at + 1) & mask) {
        const quint32 slot = m_slots[at];
        // Inodes with the same home slot stand side by side without a gap, so a free slot proves
        // that the inode is not listed. The result is a slot and not a place in Records.
        if (slot == kFree)
            return -1;
        if (m_records[slot].inode == inode)
            return qsizetype(at);
    }
}

void BtrfsRecordIndex::Rehash(size_t count)
{
    std::vector<quint32> old;
    old.swap(m_slots);
    m_slots.assign(count, kFree);
    const size_t mask = m_slots.size() - 1;
    // Only first records have slots and the chains live in the records, so the chains need no
    // change. No inode stands here twice, so nothing is compared.
    for (const quint32 slot : old) {
        if (slot == kFree)
            continue;
        size_t at = SlotOf(m_records[slot].inode, mask);
        while (m_slots[at] != kFree)
            at = (at + 1) & mask;
        m_slots[at] = slot;
    }
}

void BtrfsRecordIndex::remove(quint64 inode)
{
    qsizetype found = Find(inode);
    if (found < 0)
        return;
    // The whole chain leaves the index, but the links in the records stay as they are;
    // RetireFilesBefore clears its record right after.
    for (const BtrfsDirRecord *r = &m_records[m_slots[size_t(found)]]; r; r = Next(r))
        --m_listed;
    --m_used;
    // Linear probing: the slots after the freed one that cannot be reached
    // past a free slot move up into it.
    const size_t mask = m_slots.size() - 1;
    size_t hole = size_t(found);
    m_slots[hole] = kFree;
    // With slots 3, 4 and 5 holding inodes of homes 3, 3 and 5, removing the first moves the
    // second from 4 to 3. The hole is then 4, and the third stays, since its home 5 lies after it.
    for (size_t at = (hole + 1) & mask; m_slots[at] != kFree; at = (at + 1) & mask) {
        const size_t home = SlotOf(m_records[m_slots[at]].inode, mask);
        // The slot stays when its home lies after the hole, up to it (cyclically).
        const bool stays = hole <= at ? (home > hole && home <= at) : (home > hole || home <= at);
        if (stays)
            continue;
        m_slots[hole] = m_slots[at];
        m_slots[at] = kFree;
        hole = at;
    }
}

qsizetype BtrfsRecordIndex::FirstPlace(quint64 inode) const
{
    const qsizetype slot = Find(inode);
    return slot >= 0 ? qsizetype(m_slots[size_t(slot)]) : -1;
}

BtrfsDirRecord *BtrfsRecordIndex::First(quint64 inode) const
{
    const qsizetype slot = Find(inode);
    return slot >= 0 ? &m_records[m_slots[size_t(slot)]] : nullptr;
}

BtrfsDirRecord *BtrfsRecordIndex::value(quint64 inode, BtrfsDirRecord *fallback) const
{
    // The last of the chain is the newest record, the one QMultiHash would give for the key.
    BtrfsDirRecord *r = First(inode);
    if (!r)
        return fallback;
    while (r->nextOfInode)
        r = Next(r);
    return r;
}

QList<BtrfsDirRecord *> BtrfsRecordIndex::values(quint64 inode) const
{
    QList<BtrfsDirRecord *> list;
    // Put in front one by one, so the newest comes first, as QMultiHash lists them.
    for (BtrfsDirRecord *r = First(inode); r; r = Next(r))
        list.prepend(r);
    return list;
}

void BtrfsRecordIndex::clear()
{
    // Swapping with an empty vector gives the memory back, which clear() would not have to do.
    std::vector<quint32>().swap(m_slots);
    m_used = 0;
    m_listed = 0;
}

void BTRFS::ParseInodeItem(const ItemView &item)
{
    // Numbers below the top directory's are the trees' own objects (the
    // root tree's directory among them), no file or folder of a volume.
    if (item.key.objectId <= kTopDirectoryInode || item.key.objectId >> kTreeShift)
        return;
    const quint64 inode = TreeInode(item.key.objectId);
    // An old leaf may not change what the current trees say: an inode they listed keeps its size
    // and times.
    if (m_oldLeaf && m_liveInodes.contains(inode))
        return;
    if (m_multiTreeDeep && !m_oldLeaf)
        m_liveInodes.insert(inode);
    // The item holds the size at byte 16, the bytes in use at 24, and the seconds of the change
    // and modification times at 124 and 136.
    const quint64 recorded = FieldLe64(item.data, item.size, 16);
    const quint64 used = FieldLe64(item.data, item.size, 24);
    const quint64 changed = FieldLe64(item.data, item.size, 124);
    const quint64 modified = FieldLe64(item.data, item.size, 136);
    const quint64 volume = VolumeBytes();
    // More bytes in use than the volume has cannot be, so the whole item is passed over. A
    // recorded size too large is treated more gently below.
    if (volume && used > volume)
        return;
    // A size past the volume is damage, not a hole at the end: the file is
    // listed without it until its extents are known (SortExtentLists cuts
    // it to where they end and marks it).
    quint64 size = recorded;
    if (volume && recorded > volume) {
        // A copy of the item with a believable size (a deep scan meets old
        // ones) is kept.
        RecordList known;
        InCreationOrder(RecordsByInode, inode, known);
        if (std::any_of(known.cbegin(), known.cend(), [](const BtrfsDirRecord *r) { return r->hasInode; })
            && !SizesBeyondVolume.contains(inode))
            return;
        SizesBeyondVolume.insert(inode);
        size = 0;
    } else {
        SizesBeyondVolume.remove(inode);
    }
    // The mode tells files from folders and links; a short item has none.
    const bool modeKnown = item.size >= 56;
    const quint32 mode = FieldLe32(item.data, item.size, 52) & kModeTypeMask;
    // Without a mode the inode counts as a regular file, so that it is listed rather than lost.
    const bool regular = !modeKnown || mode == kModeRegular;

    // A file of one link, named already, is done with once the walk has
    // passed both it and its parent directory.
    const bool oneLink = item.size >= 44 && FieldLe32(item.data, item.size, 40) == 1;
    RecordList records;
    InCreationOrder(RecordsByInode, inode, records);
    if (records.isEmpty()) {
        size_t position = 0;
        BtrfsDirRecord *r = NewRecord(position);
        r->inode = inode;
        r->removed = m_oldLeaf;
        r->size = size;
        r->changeTime = quint32(changed);
        r->modificationTime = quint32(modified);
        r->hasInode = true;
        r->regularFile = regular;
        if (modeKnown && mode == kModeDirectory)
            r->entryKind = kEntryFolder;
        RecordsByInode.insert(inode, position);
        // Listed before its name is known: the entry carries the record id as its name and 0 as
        // its parent until ParseDirItem brings both.
        if (regular && size >= 1 && MakeRecordEntry(r))
            r->entryMade = true;
        return;
    }
    // An inode with several names has a record for each, and all get the same size and times.
    for (BtrfsDirRecord *r : records) {
        r->size = size;
        r->changeTime = quint32(changed);
        r->modificationTime = quint32(modified);
        r->hasInode = true;
        r->regularFile = regular;
        if (r->entryKind == kEntryFolder || !regular)
            continue;
        if (FoundEntry *e = r->entry) {
            QMutexLocker lock(&gApp.FoundModelMutex);
            // Only a size of 0 is replaced, so the total counts the file's bytes once even when
            // its inode item is met again.
            if (e->size == 0 && size > 0) {
                e->size = size;
                gApp.FoundTotalBytes += size;
            }
            if (e->modifiedTimeLow == 0)
                e->modifiedTimeLow = quint32(modified);
            if (e->createdTimeLow == 0)
                e->createdTimeLow = quint32(changed);
            if (size >= 1)
                r->entryMade = true;
        } else if (size >= 1 && !r->named) {
            // A directory item that named the record decided already.
            if (MakeRecordEntry(r))
                r->entryMade = true;
        }
    }
    if (oneLink && records.size() == 1 && records.front()->named && records.front()->parentInode != 0) {
        const BtrfsDirRecord *r = records.front();
        // kRootId stands for the top directory but is not its inode number. The walk compares
        // objects by inode, so the real number is put in its place.
        const quint64 parentObject = r->parentInode == kRootId ? TreeInode(kTopDirectoryInode) : r->parentInode;
        NoteRetiringFile(size_t(RecordsByInode.FirstPlace(inode)), qMax(inode, parentObject));
    }
}

void BTRFS::ParseDirItem(const ItemView &item, bool deep)
{
    // The fixed part takes 30 bytes: the child's key, a transaction number, the two lengths and,
    // at 29, the type. The name follows.
    if (item.size < 30)
        return;
    const quint64 rawChild = Le64(item.data);
    // A subvolume's item names its tree, not an inode of this one (its own
    // top directory's items hang at the root, or at the subvolume's folder).
    if (rawChild == kTopDirectoryInode || item.data[8] == KeyRootItem || rawChild >> kTreeShift
        || item.key.objectId >> kTreeShift)
        return;
    const quint64 child = TreeInode(rawChild);
    // A name in a current tree also makes the inode a live one, so an old inode item cannot change
    // it later.
    if (m_multiTreeDeep && !m_oldLeaf)
        m_liveInodes.insert(child);
    const quint32 nameLength = Le16(item.data + 27);
    // A name that runs past its item means damage, and the item is dropped rather than cut.
    if (nameLength > kMaxNameBytes || 30 + nameLength > item.size)
        return;
    const quint8 type = item.data[29];
    // Types other than file and folder, links among them, get kind 0 and so are neither entered as
    // files nor queued as folders.
    const quint8 kind = type == 1 ? kEntryFile : type == 2 ? kEntryFolder : 0;
    const quint64 parentInode
        = item.key.objectId == kTopDirectoryInode && m_treeBits == 0 ? kRootId : TreeInode(item.key.objectId);
    // The name is decoded only where a record takes it.
    const auto name = [&] { return Utf8Cut(item.data + 30, nameLength, nameLength).left(kMaxEntryNameUnits); };

    BtrfsDirRecord *r = nullptr;
    RecordList existing;
    InCreationOrder(RecordsByInode, child, existing);
    if (item.key.type == KeyDirItem || deep) {
        // Looks for the record this same directory item made before, so that meeting it again
        // changes that one instead of adding another.
        for (BtrfsDirRecord *c : existing)
            if (c->named && c->entryKind == kind && c->parentInode == parentInode && c->nameLength == nameLength) {
                r = c;
                break;
            }
        // An inode item met first made the record the directory item names.
        if (!r)
            for (BtrfsDirRecord *c : existing)
                if (!c->named) {
                    r = c;
                    break;
                }
    } else if (!existing.isEmpty()) {
        r = existing.front();
    }

    if (r) {
        quint64 parent = parentInode;
        // A folder's record id is known once a child was linked to it; children of the top
        // directory need no look-up.
        bool linked = parentInode == kRootId;
        const auto folder = FolderIdByInode.constFind(parentInode);
        if (folder != FolderIdByInode.cend()) {
            parent = folder.value();
            linked = true;
        }
        // A record that has its folder is moved only to another known folder. An item whose parent
        // is not known yet must not undo a good link.
        if (!r->linked || linked) {
            r->parent = parent;
            r->linked = linked;
        }
        r->parentInode = parentInode;
        r->entryKind = kind;
        r->nameLength = quint16(nameLength);
        r->named = true;
        // A file whose entry took its name gave the record's copy away.
        if (r->name.isEmpty() && !(r->entryNamed && kind == kEntryFile)) {
            r->name = name();
            if (r->name.isEmpty())
                r->name = QString::number(r->recordId);
        }
        if (r->entry) {
            // The entry was made from the inode item under a number. It gets its name first and
            // then its place in the folder, and joins the groups by extension once.
            FileEntryNamed(r);
            if (kind == kEntryFile) {
                if (r->linked)
                    LinkEntry(r);
                if (!r->grouped) {
                    r->grouped = true;
                    GroupNoExtensionFiles(r->entry);
                }
            }
        } else if (kind == kEntryFile) {
            EnterFileRecord(r);
        } else if (kind == kEntryFolder && r->linked) {
            QueueFolder(r);
        }
        return;
    }

    size_t position = 0;
    r = NewRecord(position);
    r->removed = m_oldLeaf;
    r->parent = parentInode;
    r->parentInode = parentInode;
    r->inode = child;
    r->entryKind = kind;
    r->nameLength = quint16(nameLength);
    r->named = true;
    r->name = name();
    if (r->name.isEmpty())
        r->name = QString::number(r->recordId);
    // A second name of an inode (a hard link) shares its size and times.
    for (const BtrfsDirRecord *c : existing)
        if (c->hasInode) {
            r->size = c->size;
            r->changeTime = c->changeTime;
            r->modificationTime = c->modificationTime;
            r->hasInode = true;
            r->regularFile = c->regularFile;
        }
    RecordsByInode.insert(child, position);
    LinkToParentInode(r);
    // The inode item may not have been read yet. An entry made here then starts with size 0, and
    // ParseInodeItem adds the size and times.
    if (kind == kEntryFile && r->regularFile) {
        EnterFileRecord(r);
    } else if (kind == kEntryFolder && r->linked) {
        QueueFolder(r);
    }
}

void BTRFS::EnterFileRecord(BtrfsDirRecord *r)
{
    // The filter goes first: it turns the file away or, when it lets it pass, notes the folder
    // that must be shown for it. When either call fails the record stays without an entry, and
    // GatherFilesAndFolders may try again.
    if (!PassesCategoryFilter(r->name, r->parent) || !MakeRecordEntry(r))
        return;
    if (r->size >= 1)
        r->entryMade = true;
    if (r->linked)
        LinkEntry(r);
    if (!r->grouped) {
        r->grouped = true;
        GroupNoExtensionFiles(r->entry);
    }
}

void BTRFS::LinkToParentInode(BtrfsDirRecord *r)
{
    if (r->parentInode == kRootId) {
        r->parent = kRootId;
        r->linked = true;
        return;
    }
    RecordList candidates;
    InCreationOrder(RecordsByInode, r->parentInode, candidates);
    BtrfsDirRecord *folder = nullptr;
    // The oldest folder record of the inode is taken. Leaving out the record itself keeps a
    // damaged item from making a folder its own parent.
    for (BtrfsDirRecord *c : candidates)
        if (c != r && c->entryKind == kEntryFolder) {
            folder = c;
            break;
        }
    if (!folder)
        return;
    // The first id stays, so children found later go to the same folder even when the inode has
    // several records.
    if (!FolderIdByInode.contains(r->parentInode))
        FolderIdByInode.insert(r->parentInode, folder->recordId);
    // Until a record is linked `parent` holds an inode number, afterwards the record id of its
    // folder; parentInode keeps the number. Inode 257 may become record 9 here.
    r->parent = folder->recordId;
    r->linked = true;
}

void BTRFS::QueueFolder(BtrfsDirRecord *r)
{
    // A second call would list the folder twice among its parent's children and in m_folderOrder.
    if (r->queued)
        return;
    r->queued = true;
    r->folderSlot = qint32(m_folderOrder.size());
    m_folderOrder.push_back(r);
    // Keyed by the parent's record id, so a folder is queued only after its link is settled.
    PendingFolders.insert(r->parent, r);
    r->ancestorMark = false;
    if (CategoryLimited()) {
        // With a filter the folder is only remembered. AddFilteredFileAncestors enters it when a
        // selected file turns up below it.
        FilteredFolders.insert(r->recordId, r);
    } else if (AddFolderFromRecord(r)) {
        r->entryMade = true;
    }
}

bool BTRFS::CategoryLimited()
{
    return CategoryFilterActive(gApp.ScanCategoryFlags);
}

void BTRFS::EnsureFolderRoot()
{
    if (!gApp.FoundListHead)
        CreateRootEntry(RootKindBtrfs);
    if (gApp.RootFolderItemCreated)
        return;
    gApp.RootFolderItemCreated = 1;
    {
        QMutexLocker lock(&gApp.FoundModelMutex);
        ++gApp.FoundEntryCount;
    }
    CreateRootFolderTreeItem(*m_feed);
}

FoundEntry *BTRFS::MakeRecordEntry(BtrfsDirRecord *r)
{
    if (!gApp.FoundListHead)
        CreateRootEntry(RootKindBtrfs);
    FoundEntry e{};
    e.size = r->size;
    // A record without a name has no known folder, and ParentId 0 stands until LinkEntry sets the
    // real one.
    e.parentId = r->named ? quint32(r->parent) : 0;
    e.id = quint32(r->recordId);
    e.attributes = kAttrFile;
    e.modifiedTimeLow = quint32(r->modificationTime);
    e.createdTimeLow = quint32(r->changeTime);
    e.treeMark = kMarkUnchecked;
    e.fsKind = FsBtrfs;
    if (r->removed)
        e.entryFlags |= kEntryDeleted;
    const QString name = r->named && !r->name.isEmpty() ? r->name : QString::number(r->recordId);
    FoundFileDraft draft(e);
    FoundEntry *made = FileFoundRecord(draft, NameView(name), [](FoundEntry &) {});
    // Null means that no entry was made. The record is left unchanged, so a later step can try
    // again.
    if (!made)
        return nullptr;
    // Keeps the way from an entry back to its inode, also after the file's record has been
    // retired.
    EntryInodes.insert(made->id, r->inode);
    r->entry = made;
    r->entryNamed = r->named;
    // The entry holds a file's name now: the record's copy is not read again
    // (folders keep theirs for the roles).
    if (r->entryNamed && r->entryKind == kEntryFile)
        r->name = QString();
    return made;
}

void BTRFS::FileEntryNamed(BtrfsDirRecord *r)
{
    FoundEntry *e = r->entry;
    if (!e)
        return;
    QMutexLocker lock(&gApp.FoundModelMutex);
    if (!r->entryNamed) {
        // When renaming fails, entryNamed stays false and the record keeps its name.
        if (RenameFoundEntry(e, NameView(r->name)))
            r->entryNamed = true;
    }
    // An attached entry is in the index under its parentId; changing that here would leave the
    // index pointing at the old folder.
    if (!e->parentAttached)
        e->parentId = quint32(r->parent);
    e->attributes = r->entryKind == kEntryFolder ? kAttrFolder : kAttrFile;
}

void BTRFS::LinkEntry(BtrfsDirRecord *r)
{
    FoundEntry *e = r->entry;
    // Once only: the indexes take several values for a key, so a second insert would show the file
    // twice.
    if (!e || e->parentAttached)
        return;
    {
        QMutexLocker lock(&gApp.FoundModelMutex);
        e->parentId = quint32(r->parent);
        e->parentAttached = 1;
        gApp.FoundChildrenIndex.insert(e->parentId, e);
        gApp.FoundParentIndex.insert(e->id, e->parentId);
    }
    // Outside the lock, which ends above: the calls from here on can lead to EnsureFolderRoot,
    // which takes the same lock itself.
    NoteParentRef(r->parent);
    if (CategoryLimited())
        AddFilteredFileAncestors(e);
}

// --- Gathering and the category filter ------------------------------------------------------------

void BTRFS::NoteParentRef(quint64 parentId)
{
    // Compares with the last one only, which catches the usual run of files from one folder. The
    // same parent can still appear again further on.
    if (!ParentRefs.empty() && ParentRefs.back().id == parentId && ParentRefs.back().kind == FsBtrfs)
        return;
    ParentRefs.push_back({parentId, FsBtrfs});
}

bool BTRFS::PassesCategoryFilter(const QString &name, quint64 parent)
{
    if (!CategoryLimited())
        return true;
    if (!IsExtensionSelected(name))
        return false;
    // Key and value begin alike. LinkParentRecords later replaces the value with the folder's
    // record id and leaves the key.
    SelectedFileParents.insert(parent, parent);
    return true;
}

void BTRFS::LinkParentRecords()
{
    emit SetMaxProgressValue(static_cast<unsigned long>(Records.size()));
    quint64 count = 0;
    // A second try for records whose parent folder was not known when their item was read; now the
    // whole walk is over.
    ForEachRecord([&](BtrfsDirRecord *r) {
        if (r->linked)
            return;
        if ((++count & 0xFF) == 0)
            emit SetProgressValue(static_cast<unsigned long>(count));
        // Taken before the link replaces it, because SelectedFileParents has its key from the time
        // before.
        const quint64 oldParent = r->parent;
        LinkToParentInode(r);
        if (!r->linked)
            return;
        if (r->entryKind == kEntryFolder) {
            r->ancestorMark = false;
            QueueFolder(r);
            return;
        }
        if (r->entry) {
            if (SelectedFileParents.contains(oldParent)) {
                const QList<quint64> values = SelectedFileParents.values(oldParent);
                // Each value becomes the folder's record id under the same key: a pair of 257 and
                // 257 turns into 257 and 9 when inode 257 is record 9.
                SelectedFileParents.remove(oldParent);
                for (int k = 0; k < values.size(); ++k)
                    SelectedFileParents.insert(oldParent, r->parent);
            }
            LinkEntry(r);
        }
    });
}

void BTRFS::GatherFilesAndFolders()
{
    emit SetMaxProgressValue(static_cast<unsigned long>(Records.size()));
    // First, because it settles sizes that were set to 0 for lying past the volume, and the loop
    // below lists only files with a size.
    SortExtentLists();
    LinkParentRecords();
    quint64 count = 0;
    bool stopped = false;
    ForEachRecord([&](BtrfsDirRecord *r) {
        // The visitor cannot end ForEachRecord, so after a stop this flag lets the remaining
        // records pass untouched.
        if (stopped || (stopped = WaitWhilePausedOrStopped()))
            return;
        if ((++count & 0xFF) == 0)
            emit SetProgressValue(static_cast<unsigned long>(count));
        // A folder inode no directory item named (its item lost with an old leaf)
        // has no known parent: it goes under one numbered lost folder, never
        // under parent 0, the scan root's own parent.
        if (!r->named && !r->linked && r->entryKind == kEntryFolder && r->parent == 0) {
            // One id serves all such folders and is taken from the same count as the records, so
            // it cannot meet one of theirs.
            if (!OrphanParentId)
                OrphanParentId = NextRecordId++;
            r->parent = OrphanParentId;
            if (r->name.isEmpty())
                r->name = QString::number(r->recordId);
        }
        if (r->entryKind == kEntryFile) {
            // Files without an entry so far, such as those whose size was not known when their
            // name was read.
            if (!r->entry && r->size > 0 && r->regularFile)
                EnterFileRecord(r);
            // The folder was not found in the second try either. The file is linked with the
            // parent it has, so that it is not lost from the list.
            if (r->size > 0 && !r->linked && r->entry) {
                r->linked = true;
                LinkEntry(r);
            }
        } else if (r->entryKind == kEntryFolder && !r->linked) {
            // Marked as linked although no parent was found, so the folder is queued and its files
            // have a place to go.
            r->linked = true;
            r->ancestorMark = false;
            QueueFolder(r);
        }
    });
}

bool BTRFS::AddFolderFromRecord(BtrfsDirRecord *r)
{
    EnsureFolderRoot();
    FoundEntry e = FolderRecord(quint32(r->recordId), quint32(r->parent), FsBtrfs, r->removed ? kEntryDeleted : 0,
                                quint32(r->changeTime), 0, quint32(r->modificationTime), 0);
    // The entry is made through the feed for folders, not through MakeRecordEntry. A missing name
    // is replaced by the record id.
    FoundEntry *added = AddFolderEntry(*m_feed, e, r->name.isEmpty() ? QString::number(r->recordId) : r->name);
    if (!added)
        return false;
    r->entry = added;
    r->entryMade = true;
    return true;
}

void BTRFS::AddFilteredFileAncestors(const FoundEntry *entry)
{
    if (!entry || entry->parentId == kRootId)
        return;
    BtrfsDirRecord *folder = FilteredFolders.value(entry->parentId, nullptr);
    // A folder that is entered has its parents entered too, as they are added from the top down,
    // so the climb ends here.
    if (!folder || folder->entryMade)
        return;
    AncestorFlag = false;
    // Tested before anything is added: a chain that breaks off on the way up would leave folders
    // hanging in the list.
    if (!ReachesRootFolder(folder->recordId))
        return;
    CollectAncestorFolders(folder->recordId);
    // Collected from the file upwards and entered from the root downwards, so a parent is there
    // before its child. For a file in 12, which lies in 9 at the root, the list 12, 9 is turned to
    // 9, 12.
    std::reverse(AncestorList.begin(), AncestorList.end());
    for (quint32 id : AncestorList) {
        BtrfsDirRecord *r = FilteredFolders.value(id, nullptr);
        if (!r || r->entryMade)
            continue;
        if (AddFolderFromRecord(r)) {
            r->ancestorMark = true;
            r->entryMade = true;
        }
    }
    AncestorList.clear();
}

bool BTRFS::ReachesRootFolder(quint64 id)
{
    // A chain of parents never holds more links than there are records.
    for (qsizetype steps = 0; steps <= qsizetype(Records.size()); ++steps) {
        if (id == kRootId) {
            AncestorFlag = true;
            return true;
        }
        const BtrfsDirRecord *r = FilteredFolders.value(id, nullptr);
        // The chain ends at a folder that is not queued yet. The file's ancestors are then left
        // alone for now.
        if (!r)
            return false;
        id = r->parent;
    }
    return false;
}

void BTRFS::CollectAncestorFolders(quint64 id)
{
    for (qsizetype steps = 0; id != kRootId && steps <= qsizetype(Records.size()); ++steps) {
        BtrfsDirRecord *r = FilteredFolders.value(id, nullptr);
        // A marked folder has been collected before, and so have the ones above it.
        if (!r || r->ancestorMark)
            return;
        r->ancestorMark = true;
        AncestorList.push_back(quint32(r->recordId));
        id = r->parent;
    }
}

void BTRFS::MarkSelectedFileFolders()
{
    if (!CategoryLimited())
        return;
    // The values, not the keys: only they were brought up to date when folders were linked.
    for (auto it = SelectedFileParents.cbegin(); it != SelectedFileParents.cend(); ++it)
        MarkAncestorFolders(it.value());
}

void BTRFS::MarkAncestorFolders(quint64 id)
{
    // Climbs like CollectAncestorFolders but only sets the mark, which DescribeFolder passes on as
    // onSelectedPath. The limit on steps ends the climb when damaged parents form a ring.
    for (qsizetype steps = 0; id != kRootId && steps <= qsizetype(Records.size()); ++steps) {
        BtrfsDirRecord *r = FilteredFolders.value(id, nullptr);
        if (!r || r->ancestorMark)
            return;
        r->ancestorMark = true;
        id = r->parent;
    }
}

// --- What the roles read ----------------------------------------------------------------------------

void *BTRFS::FirstFolderRecord()
{
    // Folders are given out in the order they were queued. The roles hold them as plain pointers
    // and come back with the last one for the next.
    return m_folderOrder.empty() ? nullptr : m_folderOrder.front();
}

void *BTRFS::NextFolderRecord(void *record)
{
    const auto *r = static_cast<BtrfsDirRecord *>(record);
    const size_t next = size_t(r->folderSlot + 1);
    // The slot is the folder's place in m_folderOrder, so the next one is found without a search.
    // A negative slot means that it is not in the list.
    return r->folderSlot >= 0 && next < m_folderOrder.size() ? m_folderOrder[next] : nullptr;
}

RoleFolder BTRFS::DescribeFolder(void *record)
{
    const auto *r = static_cast<BtrfsDirRecord *>(record);
    RoleFolder f;
    f.record = record;
    f.id = r->recordId;
    f.parentId = r->parent;
    f.kind = FsBtrfs;
    f.entered = r->entryMade;
    f.onSelectedPath = r->ancestorMark;
    f.directory = r->entryKind == kEntryFolder;
    f.createdLow = quint32(r->changeTime);
    f.modifiedLow = quint32(r->modificationTime);
    // A view and not a copy: it is good only while the record lives and its name is not changed.
    f.name = std::u16string_view(reinterpret_cast<const char16_t *>(r->name.utf16()), size_t(r->name.size()));
    return f;
}

void BTRFS::MarkFolderEntered(void *record)
{
    static_cast<BtrfsDirRecord *>(record)->entryMade = true;
}

void BTRFS::FolderChildren(quint64 parentId, std::vector<void *> &out)
{
    RecordList children;
    InCreationOrder(PendingFolders, parentId, children);
    // Added after what `out` already holds, in the order in which the folders were queued.
    out.insert(out.end(), children.cbegin(), children.cend());
}

void *BTRFS::AddFolderRecord(quint32 id, quint32 parentId, const QString &name)
{
    // Takes a new place even when slots are free, and the id comes from the caller. The folder
    // stands for no inode, so it is not put into RecordsByInode.
    Records.emplace_back();
    BtrfsDirRecord *r = &Records.back();
    r->recordId = id;
    r->parent = parentId;
    r->parentInode = parentId;
    r->entryKind = kEntryFolder;
    r->named = true;
    r->linked = true;
    r->ancestorMark = true;
    r->name = name;
    // Queued by hand, because QueueFolder would also make an entry for it.
    r->queued = true;
    r->folderSlot = qint32(m_folderOrder.size());
    m_folderOrder.push_back(r);
    PendingFolders.insert(parentId, r);
    return r;
}

void BTRFS::MakeFileEntry(FoundEntry &entry, const QString &name)
{
    AddRawFileEntry(entry, name);
}

// The lists here point into Records or hold places in it, so they are emptied together: one left
// over would lead to records that are gone.
void BTRFS::FreeFolderRecords()
{
    m_folderOrder.clear();
    m_retiring.clear();
    std::vector<quint32>().swap(m_freeRecords);
    m_recordsReused = false;
    m_retireFiles = false;
    m_retiredWithData = 0;
    Records.clear();
    // Works after Records is emptied, since it drops only the slots and does not look at a record.
    RecordsByInode.clear();
    PendingFolders.clear();
    FilteredFolders.clear();
    SelectedFileParents.clear();
    FolderIdByInode.clear();
}
