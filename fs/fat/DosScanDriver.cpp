// The FAT scan driver: the order of the steps of a quick scan and of a deep
// scan (boot sector, FAT, root walk, pending folders, cluster search, final
// registration), the switch from a quick scan that found nothing to a deep
// scan, the used-cluster map and the resolution of the folders found
// without a known parent.
#include "fs/fat/DosPartition.h"

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "fs/common/ScanRequest.h"
#include "model/FoundEntry.h"
#include "platform/FolderLocation.h"

#include <QDir>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr quint32 kFatRootId = 1;
// The first pending pass restarts its progress range after this many folders.
constexpr quint32 kPendingProgressRange = 25000;
// Rounds of one pending pass: folders listed during a pass may add pending
// records of their own, which the same pass takes up.
constexpr int kMaxPendingRounds = 64;

bool IsLostPartitionKind(quint8 kind)
{
    return kind == 3 || kind == 14 || kind == 19;
}

// FAT entries per FAT sector (held in 16 bits).
quint32 EntriesPerFatSector(quint8 fatKind, quint32 sectorBytes)
{
    quint32 n = sectorBytes / 4;
    if (fatKind == FatKind16)
        n = sectorBytes / 2;
    else if (fatKind == FatKind12)
        n = sectorBytes * 2 / 3;
    return n & 0xFFFF;
}

} // namespace

// --- Shared steps ------------------------------------------------------------------------------

void CDosPartition::SetClusterLimit()
{
    if (FatGeometrySource != FatNotTrusted && FatImage) {
        ClusterLimit = quint32(std::min<quint64>(
            quint64(EntriesPerFatSector(FatKind, SectorBytes())) * FatSize, 0xFFFFFFFEu));
        return;
    }
    const quint32 spc = std::max<quint32>(SectorsPerCluster, 1);
    ClusterLimit = quint32(std::min<quint64>(DataAreaSectors() / spc + 2, 0xFFFFFFFEu));
}

void CDosPartition::RebuildUsedClusterMap()
{
    delete[] UsedClusterMap;
    UsedClusterMap = nullptr;
    UsedClusterMapBytes = 0;
    if (FatGeometrySource != FatNotTrusted && FatImage) {
        SetClusterLimit();
        UsedClusterMap = BuildUsedClusterMap();
    }
    if (!UsedClusterMap) {
        // No FAT to trust, or no map came back: an empty map over the volume.
        const quint8 source = FatGeometrySource;
        FatGeometrySource = FatNotTrusted;
        SetClusterLimit();
        FatGeometrySource = source;
        const quint64 bytes = quint64(ClusterLimit) + 1;
        UsedClusterMap = new (std::nothrow) quint8[size_t(bytes)]();
        UsedClusterMapBytes = UsedClusterMap ? quint32(bytes) : 0;
    }
}

quint8 *CDosPartition::BuildUsedClusterMap()
{
    UsedClusterMapBytes = 0;
    if (!FatImage || FatSize == 0)
        return nullptr;
    const quint32 sectorBytes = SectorBytes();
    const quint32 perSector = EntriesPerFatSector(FatKind, sectorBytes);
    const quint64 bytes = quint64(perSector) * FatSize + 1;
    if (bytes > 0xFFFFFFFFu)
        return nullptr;
    quint8 *map = new (std::nothrow) quint8[size_t(bytes)]();
    if (!map)
        return nullptr;

    emit StopProcess(0);
    if (DeepScanActive || gApp.LocationScanKind != 0)
        BeginPhase(tr("Phase 5 of 7"), 6);
    else
        BeginPhase(tr("Phase 2 of 7"), 3);
    emit ProcessInfo(tr("Searching critical information..."));
    emit SetMaxProgressValue(FatSize);

    const quint64 fatBytes = FatBytes();
    const quint32 bad = FatKind == FatKind32 ? 0x0FFFFFF7u : FatKind == FatKind16 ? 0xFFF7u : 0xFF7u;
    auto mark = [&](quint64 n, quint32 value) {
        if (value != 0 && value != bad && n >= 2 && n < ClusterLimit && n < bytes)
            map[n] = 1;
    };
    for (quint32 i = 0; i < FatSize; ++i) {
        if (WaitWhilePausedOrStopped())
            break;
        if (i % 50 == 0)
            emit SetProgressValue(i);
        const quint64 start = quint64(i) * sectorBytes;
        if (FatKind == FatKind12) {
            // Entries whose first byte lies in this sector; one that runs on
            // into the next sector is read from both.
            for (quint64 n = (start * 2 + 2) / 3; n * 3 / 2 < start + sectorBytes; ++n) {
                const quint64 at = n * 3 / 2;
                if (at + 2 > fatBytes)
                    break;
                const quint16 word = ReadLittleEndian16(FatImage + at);
                mark(n, (n & 1) ? quint32(word >> 4) : quint32(word & 0x0FFF));
            }
        } else {
            const quint32 width = FatKind == FatKind16 ? 2 : 4;
            for (quint32 o = 0; o + width <= sectorBytes; o += width) {
                const quint8 *p = FatImage + start + o;
                mark((start + o) / width, width == 2 ? ReadLittleEndian16(p) : ReadLittleEndian32(p));
            }
        }
    }
    emit ProcessInfo(tr("Entries Found"));
    emit StopProcess(1);
    UsedClusterMapBytes = quint32(bytes);
    return map;
}

// --- Pending folders -----------------------------------------------------------------------------

void CDosPartition::ResolvePendingRecord(FatFolderRecord *p, bool byCluster)
{
    const auto copyName = [](const char16_t *name) {
        return name ? name : u"";
    };
    if (byCluster) {
        quint32 parent = FindFolderIdByCluster(p->parentId, FatSourceEntry);
        if (!parent) {
            // The parent's directory is gone: a placeholder under "Lost Folders".
            const std::u16string text =
                (tr("Folder") + QLatin1Char(' ') + QString::number(p->parentId)).toStdU16String();
            FatFolderRecord *holder = NewFolderRecord(quint32(NextFolderId++), kLostFoldersId, p->parentId,
                                                      p->flags, text.c_str(), nullptr);
            holder->createDate = p->createDate;
            holder->createTime = p->createTime;
            holder->modifyDate = p->modifyDate;
            holder->modifyTime = p->modifyTime;
            IndexFolderRecord(holder);
            parent = holder->id;
        }
        FatFolderRecord *r = NewFolderRecord(p->id, parent, p->firstCluster, p->flags, copyName(p->name), nullptr);
        r->createDate = p->createDate;
        r->createTime = p->createTime;
        r->modifyDate = p->modifyDate;
        r->modifyTime = p->modifyTime;
        IndexFolderRecord(r);
        WalkDirectoryFirstCluster(r->id, r->firstCluster);
        return;
    }
    const quint32 parent = p->parentId ? p->parentId : kFatRootId;
    FatFolderRecord *r = NewFolderRecord(p->id, parent, p->firstCluster, quint8(p->flags | kEntryDeleted),
                                         copyName(p->name), nullptr);
    r->createDate = p->createDate;
    r->createTime = p->createTime;
    r->modifyDate = p->modifyDate;
    r->modifyTime = p->modifyTime;
    IndexFolderRecord(r);
    std::vector<quint8> sector(SectorBytes(), 0);
    const bool read = r->firstCluster >= 2 && ReadClusterSectors(r->firstCluster, 0, sector.data(), 1);
    if (read && sector[0] == '.' && sector.size() >= 64 && sector[32] == '.')
        WalkDirectoryChain(r->id, r->firstCluster, true);
    else
        WalkDirectoryFromValidSector(r->id, r->firstCluster);
}

void CDosPartition::ResolvePendingFolders(bool finalPass)
{
    const bool announce = finalPass || gApp.LocationScanKind != 0;
    const auto firstPassPhase = [this] {
        if (DeepScanActive || gApp.LocationScanKind != 0)
            BeginPhase(tr("Phase 5 of 7"), 6);
        else
            BeginPhase(tr("Phase 4 of 5"), 5);
        emit SetMaxProgressValue(kPendingProgressRange);
    };
    if (announce) {
        BeginPhase(tr("Phase 6 of 7"), 5);
        emit ProcessInfo(tr("Adding deleted files and folders"));
        emit SetMaxProgressValue(static_cast<unsigned long>(PendingFolderByCluster.size()));
    } else {
        firstPassPhase();
        emit ProcessInfo(tr("Adding deleted files and folders"));
    }

    // The list is taken over before it is worked on: the walks below add
    // records of their own (taken up in the next round) and may drop records
    // from the list, which must not be the ones being read.
    quint32 done = 0;
    quint32 sinceAnnounce = 0;
    bool stopped = false;
    for (int round = 0; round < kMaxPendingRounds && PendingFolderList && !stopped; ++round) {
        FatFolderRecord *list = PendingFolderList;
        PendingFolderList = PendingFolderListTail = nullptr;
        for (FatFolderRecord *p = list; p; p = p->next) {
            if (WaitWhilePausedOrStopped()) {
                stopped = true;
                break;
            }
            if (announce) {
                if (done % 16 == 0)
                    emit SetProgressValue(done);
            } else {
                if (sinceAnnounce == kPendingProgressRange) {
                    firstPassPhase();
                    sinceAnnounce = 0;
                }
                emit SetProgressValue(sinceAnnounce);
                ++sinceAnnounce;
            }
            ++done;
            if (FindFolderIdByCluster(p->firstCluster, FatSourceEntry))
                continue;
            ResolvePendingRecord(p, p->parentIsCluster != 0);
        }
        for (FatFolderRecord *p = list; p;) {
            FatFolderRecord *next = p->next;
            delete[] p->name;
            delete p;
            p = next;
        }
    }
    FreePendingFolders();
}

// --- Location scan -----------------------------------------------------------------------------------

bool CDosPartition::ScanLocationFolder(quint8 kind, const QString &path)
{
    // The special folders as every reader and the pages take them.
    const QString folder = kind == 3 ? path : platform::Locations().SpecialFolder(kind);
    if (folder.isEmpty())
        return false;
    // The folder's first cluster comes from this reader's own walk of the
    // mounted volume; a folder elsewhere answers false.
    return LocateFolderChain(folder);
}

// --- Quick scan ------------------------------------------------------------------------------------

void CDosPartition::QuickScan()
{
    DeepScanActive = 0;
    const Drive *drive = gApp.SelectedDrive;
    const VolumeRecord *volume = drive ? drive->Volume() : nullptr;
    const bool lost = drive && IsLostPartitionKind(drive->Kind) && volume;

    // 1-3. Boot sector (or its backup, or the lost partition's record) and FAT.
    if (!LoadBootSectorGeometry()) {
        if (!gApp.ScanStopRequested) {
            SwitchToDeepScan(false);
            return;
        }
        RegisterFoundFolders();
        return;
    }
    // 4.
    SetClusterLimit();

    if (gApp.LocationScanKind != 0) {
        // 5. One folder.
        const QString path = gApp.LocationScanPath;
        if (ScanLocationFolder(gApp.LocationScanKind, path)) {
            ResolvePendingFolders(false);
        } else {
            RebuildUsedClusterMap();
            if (lost) {
                SearchLostPartitionFolders(*volume);
            } else {
                RunClusterSearchPhase();
                if (FatKind != FatKind32)
                    RescanFixedRootDirectory();
            }
        }
    } else {
        // 6. The root directory and the folders below it.
        if (FatKind == FatKind32) {
            if (RootCluster < 2 || RootCluster > ClusterLimit)
                RootCluster = 2;
            WalkFat32RootDirectory(RootCluster);
            MarkCluster(RootCluster);
        } else {
            WalkFixedRootDirectory();
        }
        ResolvePendingFolders(false);
        // 7. What the lost-partition search found besides.
        if (lost) {
            RebuildUsedClusterMap();
            SearchLostPartitionFolders(*volume);
        }
    }

    // 8, 9.
    RegisterFoundFolders();
    // A sound boot sector and FAT that list nothing at all, not even a
    // deleted entry: the volume looks formatted over its files.
    if (gApp.FoundEntryCount == 0 && !gApp.ScanWasStopped && !gApp.ScanStopRequested)
        SwitchToDeepScan(gApp.LocationScanKind == 0);
}

void CDosPartition::SwitchToDeepScan(bool formatted)
{
    ScanRequest::WriteModeFlags(ScanRequest::Mode::Deep);
    emit ShowSwitchToDeepScanMode(false, formatted);
    HoldSwitchNotice(SwitchNoticeMs);
    emit ShowSwitchToDeepScanModeClose();
    const bool alternate = AlternateRead != 0;
    ResetScanData();
    InitScanState();
    ConnectRawFileSysSignals(alternate);
    gApp.SignatureSearchOn = 1;
    DeepScan();
}

// --- Deep scan ----------------------------------------------------------------------------------------

void CDosPartition::DeepScan()
{
    DeepScanActive = 1;
    const Drive *drive = gApp.SelectedDrive;
    const VolumeRecord *volume = drive ? drive->Volume() : nullptr;

    // 2. Geometry: the lost partition's record, the critical-information
    // search, the boot sector, or the flat geometry.
    bool geometry = false;
    bool fromLostRecord = false;
    if (drive && IsLostPartitionKind(drive->Kind) && volume) {
        geometry = LoadBootSectorGeometry();
        fromLostRecord = geometry;
    }
    if (!geometry && !gApp.ScanStopRequested)
        geometry = SearchCriticalInformation();
    if (!geometry && !gApp.ScanStopRequested)
        geometry = LoadBootSectorGeometry();
    // A geometry the volume's own directories or boot sector gave places the
    // root directory even where no FAT copy can be trusted.
    RootPlaceKnown = geometry && SectorsPerCluster != 0 && !fromLostRecord;
    if (!geometry || SectorsPerCluster == 0) {
        // Cluster n is volume sector n.
        FreeFatImage();
        SectorsPerCluster = 1;
        FatSize = 1;
        FatCount = 2;
        ReservedSectors = 0;
        RootDirSectors = 0;
        RootCluster = 0;
        FatGeometrySource = FatNotTrusted;
    }

    // A stop during the geometry search skips the cluster map (over a
    // large volume a long fill that cannot stop) and the cluster search.
    if (!gApp.ScanStopRequested) {
        // 3.
        RebuildUsedClusterMap();
        // 5 to 7.
        RunClusterSearchPhase();
    }
    BlankRuns = {};
    BlankRunSectors = 0;
    // 8.
    if (FatKind != FatKind32 && RootDirSectors)
        RescanFixedRootDirectory();
    // 9.
    RegisterFoundFolders();
}

void CDosPartition::SearchLostPartitionFolders(const VolumeRecord &volume)
{
    std::vector<quint32> clusters;
    if (volume.FatCopies)
        clusters.assign(volume.FatCopies, volume.FatCopies + volume.FatCopyCount);
    WalkDirectoryClusterList(clusters);
    ResolvePendingFolders(false);
    if (FatKind != FatKind32)
        RescanFixedRootDirectory();
    SearchBrokenDirectories();
    ResolvePendingFolders(true);
}

void CDosPartition::RunClusterSearchPhase()
{
    const bool trusted = DeepScanActive && FatGeometrySource != FatNotTrusted && FatImage;
    // Without a FAT the root is still walked where the geometry places it:
    // the fixed root of FAT12/16 whole, of the FAT32 root its first cluster
    // (the cluster search finds the rest). Its entries name the folders
    // below it, which the cluster search would otherwise find nameless.
    if (trusted || (DeepScanActive && RootPlaceKnown)) {
        if (FatKind == FatKind32) {
            const quint32 spc = std::max<quint32>(SectorsPerCluster, 1);
            const quint64 end = DataAreaSectors() / spc + 2;
            if (RootCluster < 2 || RootCluster > end)
                RootCluster = 2;
            WalkFat32RootDirectory(RootCluster);
        } else {
            WalkFixedRootDirectory();
        }
        ResolvePendingFolders(false);
    }
    if (!trusted)
        BeginPhase(tr("Phase 6 of 7"), 5);
    if (gApp.FoundEntryCount == 0)
        SearchAllClusters();
    else
        SearchUnusedClusters();
    ResolvePendingFolders(true);
}
