/*
 * Runs the program's reader, saving and scan-information threads from a process that has an event
 * loop but no windows. A table of roads ties each file system's name to its sector-size test, its
 * scan, its description and its lookups for files found by content; a road is chosen by name, by
 * file-system kind, by a loaded file's first byte or by probing an image. State passes through
 * gApp: the selected drive is set before a scan, the scan leaves its reader and found list there,
 * and describing, walking and saving read them afterwards. DeleteReaders therefore comes after
 * those steps. Each run connects its signals, starts the thread, stays in app.exec() until
 * finished quits the loop, then waits for the thread.
 */
#include "cli/engine/HeadlessScan.h"

#include "core/ByteOrder.h"
#include "core/FileHashTable.h"
#include "core/FileHashing.h"
#include "core/GlobalApp.h"
#include "core/TimeConverters.h"
#include "disk/DriveRecords.h"
#include "disk/ImageVolumes.h"
#include "disk/MacVolumes.h"
#include "fs/common/ReaderThread.h"
#include "fs/ext_btrfs/BTRFS.h"
#include "fs/ext_btrfs/BTRFSThread.h"
#include "fs/ext_btrfs/LinuxFileSys.h"
#include "fs/ext_btrfs/QLinuxFileSysThread.h"
#include "fs/fat/CexFAT.h"
#include "fs/fat/DosPartition.h"
#include "fs/fat/QExFatThread.h"
#include "fs/fat/QFileSysThread.h"
#include "fs/hfs_apfs/APFSThread.h"
#include "fs/hfs_apfs/APFSVol.h"
#include "fs/hfs_apfs/MacFileSys.h"
#include "fs/hfs_apfs/QAPFS.h"
#include "fs/hfs_apfs/ThreadMacFileSys.h"
#include "fs/logical_image/CloudFileSys.h"
#include "fs/logical_image/LogicalImageFile.h"
#include "fs/logical_image/QCloudThread.h"
#include "fs/ntfs/NTFileSys.h"
#include "fs/ntfs/QNTFSThread.h"
#include "fs/optical/CDFilesys.h"
#include "fs/optical/QCDDVDScanThread.h"
#include "model/FoundTreeFeed.h"
#include "model/FileTypeView.h"
#include "model/FoundEntry.h"
#include "model/FoundModel.h"
#include "platform/RawDevice.h"
#include "saving/QSavingFilesThread.h"
#include "saving/ThreadForSavingScanInfo.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

namespace headless {

// Chosen categories into the scan's category flags and extension list.
QString ApplyCategories(const QString &list)
{
    gApp.Product = ProductDataRecovery;
    // Clearing first makes a second call replace the earlier choice instead of adding to it.
    gApp.RecoverCategoryChoice.fill(0);
    if (list.isEmpty()) {
        gApp.RecoverCategoryChoice[RecoverEverything] = 1;
    } else {
        static const QHash<QString, RecoverCategory> names{
            {QStringLiteral("all"), RecoverEverything}, {QStringLiteral("documents"), RecoverDocuments},
            {QStringLiteral("emails"), RecoverEmails},  {QStringLiteral("videos"), RecoverVideos},
            {QStringLiteral("audio"), RecoverAudio},    {QStringLiteral("photos"), RecoverPhotos}};
        // Names are trimmed and lower-cased, so "Documents, photos" sets RecoverDocuments and
        // RecoverPhotos. An empty piece, as in "audio,,photos", is not in the table and is
        // refused. A refusal returns before the flags and the extension list are touched, so the
        // caller has to take a non-null result as a failure.
        for (const QString &name : list.split(QLatin1Char(','))) {
            const auto it = names.constFind(name.trimmed().toLower());
            if (it == names.constEnd())
                return QStringLiteral("unknown category ") + name;
            gApp.RecoverCategoryChoice[*it] = 1;
        }
    }
    // Both calls come after the loop so that they see the complete set of choices.
    gApp.ResetScanCategoryFlags();
    gApp.BuildSelectedExtensionList();
    return {};
}

// The algorithms of --hash into the hashing settings of the scan.
QString ApplyHashing(const QString &list)
{
    gApp.HashAlgorithmList.clear();
    gApp.HashDuringScanningOn = 0;
    // Null, not merely empty, means that no hashing was asked for. An empty but non-null string
    // still goes through split, which gives one empty name for HashAlgorithmCodeOf to judge.
    if (list.isNull())
        return {};
    for (const QString &name : list.split(QLatin1Char(','))) {
        const quint8 code = HashAlgorithmCodeOf(name);
        if (!code)
            return QStringLiteral("unknown hash algorithm ") + name;
        if (!gApp.HashAlgorithmList.contains(code))
            gApp.HashAlgorithmList.append(code);
    }
    // Sorted by code, the list is the same whatever order the names were given in, and the test
    // above has already dropped repeats. The switch goes on only below, so a refused name leaves
    // hashing off.
    std::sort(gApp.HashAlgorithmList.begin(), gApp.HashAlgorithmList.end());
    gApp.HashDuringScanningOn = 1;
    return {};
}

// The sector size a boot sector declares, when its name field and the value
// agree with the file system; 512 when none does.
quint32 DeclaredSectorSize(const platform::RawDevice &image, quint32 (*declared)(const quint8 *boot))
{
    quint8 boot[512] = {};
    if (image.ReadAt(0, boot, sizeof boot) != qint64(sizeof boot))
        return 512;
    // A BitLocker volume names its sector size in its own header.
    const quint32 size = std::memcmp(boot + 3, "-FVE-FS-", 8) == 0 ? ReadLittleEndian16(boot + 11) : declared(boot);
    // Accepts only a power of two from 512 to 4096. 4096 & 4095 is 0, so 4096 passes; 1536 & 1535
    // is 1024, so 1536 falls back to 512. The 0 that a test function returns for a boot sector of
    // another kind ends up as 512 here too.
    return size >= 512 && size <= 4096 && (size & (size - 1)) == 0 ? size : 512;
}

namespace {

// Returns 0 when the name field does not say NTFS; DeclaredSectorSize turns that into 512 and also
// checks the range of any other value.
quint32 NtfsSectorSize(const quint8 *boot)
{
    return std::memcmp(boot + 3, "NTFS", 4) == 0 ? ReadLittleEndian16(boot + 11) : 0;
}

quint32 ExFatSectorSize(const quint8 *boot)
{
    // exFAT stores the sector size as a power of two: a shift of 9 gives 512 and 12 gives 4096.
    // The range test comes before the shift, because shifting a 32-bit value by 32 or more, as a
    // damaged byte could ask, is undefined.
    const quint8 shift = boot[108];
    return std::memcmp(boot + 3, "EXFAT   ", 8) == 0 && shift >= 9 && shift <= 12 ? 1u << shift : 0;
}

// A FAT boot sector ends in 55 AA and names its bytes per sector at 11-12;
// a damaged one gives 512 (the deep scan rebuilds the rest itself).
quint32 FatSectorSize(const quint8 *boot)
{
    return boot[510] == 0x55 && boot[511] == 0xAA ? ReadLittleEndian16(boot + 11) : 0;
}

// HFS+ volume images: 512-byte sectors (the header gives no sector size).
quint32 HfsSectorSize(const quint8 *)
{
    // The btrfs and ext rows of the road table use this function as well.
    return 512;
}

// Whole disk images carry no boot sector of their own: 512-byte sectors.
quint32 DiskSectorSize(const quint8 *)
{
    return 512;
}

// The monotonic clock at Stop (nanoseconds); 0 before.
std::atomic<qint64> gStopNanoseconds{0};

// Uses the monotonic clock so that a change of the system's date during a run does not distort the
// time measured since Stop.
qint64 MonotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}
} // namespace

// Raises the stop flags of scanning and of saving together, so the caller need not know which is
// running. The exchange succeeds only while the stored time is 0, so repeated presses keep the
// moment of the first. The time is at least 1 because 0 stands for "not pressed". Nothing sets it
// back, so a Stop holds for the rest of the process.
void PressStop()
{
    gApp.ScanStopRequested = 1;
    gApp.SavingStopRequested = 1;
    qint64 none = 0;
    gStopNanoseconds.compare_exchange_strong(none, qMax<qint64>(MonotonicNanoseconds(), 1));
}

bool StopPressed()
{
    return gStopNanoseconds.load() != 0;
}

// Whole milliseconds, rounded down: 2,500,000 ns gives 2. The result is 0 before Stop and also
// during the first millisecond after it, so StopPressed is the test for whether Stop happened.
qint64 MillisecondsSinceStop()
{
    const qint64 at = gStopNanoseconds.load();
    return at ? (MonotonicNanoseconds() - at) / 1000000 : 0;
}

// The time counts from this call, not from the start of the scan, and the timer can fire only
// while an event loop runs, as app.exec() does during each run below.
void StopAfter(int ms)
{
    QTimer::singleShot(ms, [] { PressStop(); });
}

void ReportStop(const char *run)
{
    if (StopPressed())
        std::fprintf(stderr, "# the %s ended %lld ms after Stop\n", run,
                     static_cast<long long>(MillisecondsSinceStop()));
}

// Optional. RunThread connects the progress signals only if this is set when the scan starts, so
// it has to be assigned beforehand.
std::function<void(unsigned long value, unsigned long max)> gScanProgress;
// Read by ScanApfs for an encrypted volume and emptied once the scan has started, so it has to be
// set again before another encrypted scan.
QString gApfsPassword;
// Turned on when the APFS thread reports OnFailedToScan. ScanApfs does not turn it off again at
// the start of a scan.
bool gApfsUnlockFailed = false;

namespace {

// Runs a scan thread to its end with the questions answered "continue".
template <class Thread>
double RunThread(QCoreApplication &app, Thread &thread, bool deep)
{
    // Lives in the main thread, so the answering lambdas run in app.exec(). The blocking
    // connection holds the scan thread at its question until the answer has been written through
    // the pointer; with a plain queued connection it would read the answer too early. The object
    // is on the stack, which works because thread.wait() returns before it is destroyed.
    QObject answers;
    auto carryOn = [](int *answer) { *answer = 2; };
    QObject::connect(&thread, &Thread::OnBadSectorAlert, &answers, carryOn, Qt::BlockingQueuedConnection);
    QObject::connect(&thread, &Thread::OnLowMemoryWarningAlert, &answers, carryOn, Qt::BlockingQueuedConnection);
    // The signal comes from the scan thread, so quit() is queued to the main thread. A scan that
    // ends before app.exec() is entered therefore still ends the loop.
    QObject::connect(&thread, &Thread::finished, &app, &QCoreApplication::quit);
    if (gScanProgress) {
        // The maximum and the value arrive as separate signals, so both lambdas share this number
        // to report them as a pair. A value that comes before any maximum is reported with a
        // maximum of 0.
        auto max = std::make_shared<unsigned long>(0);
        QObject::connect(&thread, &ReaderThread::SetProgressMaxValueForFile, &answers,
                         [max](unsigned long value) { *max = value; });
        QObject::connect(&thread, &ReaderThread::SetProgressValueForSearching, &answers,
                         [max](unsigned long value) {
                             // Tested again on each call because the function may have been
                             // cleared since the signals were connected, and calling an empty
                             // std::function throws.
                             if (gScanProgress)
                                 gScanProgress(value, *max);
                         });
    }
    QElapsedTimer timer;
    timer.start();
    thread.StartScan(deep);
    app.exec();
    thread.wait();
    ReportStop("scan");
    // The floor of one nanosecond keeps the result above zero, so a caller can divide by it to get
    // a rate.
    return qMax(timer.nsecsElapsed() / 1e9, 1e-9);
}

// The APFS road: the thread's encrypted start when the volume is encrypted,
// as the result page starts it with the password the user typed.
double ScanApfs(QCoreApplication &app, bool deep)
{
    EnsureApfsReader();
    APFSThread thread;
    QObject::connect(&thread, &APFSThread::OnFailedToScan, &app, [] { gApfsUnlockFailed = true; });
    const VolumeRecord *volume = gApp.SelectedDrive ? gApp.SelectedDrive->Volume() : nullptr;
    // Without a selected volume, or with one that is not encrypted, the scan takes the common way
    // through RunThread; only an encrypted volume needs the start that takes a password.
    if (!volume || !volume->EncryptedApfs)
        return RunThread(app, thread, deep);
    QElapsedTimer timer;
    timer.start();
    QObject::connect(&thread, &APFSThread::finished, &app, &QCoreApplication::quit);
    thread.StartEncryptedScan(gApfsPassword, deep);
    // Overwrites the characters before the string is dropped, once the thread has been given the
    // password. clear() alone would let go of the text without blanking it.
    gApfsPassword.fill(QChar(0));
    gApfsPassword.clear();
    app.exec();
    thread.wait();
    return qMax(timer.nsecsElapsed() / 1e9, 1e-9);
}

// Makes the program's reader of this kind, then runs its scan thread.
template <class Thread, auto EnsureReader>
double Scan(QCoreApplication &app, bool deep)
{
    // The thread type and the reader's maker are both template arguments, so an instance such as
    // Scan<QNTFSThread, EnsureNtfsReader> is a plain function whose address fits in the road
    // table.
    EnsureReader();
    Thread thread;
    return RunThread(app, thread, deep);
}

// What the reader has found of the volume itself, for the developer.
void DescribeNtfs()
{
    // The pointer is used without a null test, so this runs after the scan has made the reader and
    // before DeleteReaders; the same holds for the exFAT, FAT, HFS, btrfs, ext and APFS
    // descriptions below. A SectorsPerCluster of 0 is what tells that no valid boot sector was
    // read.
    const NTFileSys *r = gApp.NtfsReader;
    std::fprintf(stderr,
                 "# boot sector: %s, sector units %u, sectors per cluster %u, $MFT sector %llu, "
                 "$MFTMirr sector %llu, failed reads %u\n",
                 r->SectorsPerCluster ? "valid" : "not found", r->SectorUnits, unsigned(r->SectorsPerCluster),
                 static_cast<unsigned long long>(r->MftFirstSector),
                 static_cast<unsigned long long>(r->MftMirrFirstSector), gApp.ReadErrorCount.load());
}

void DescribeExFat()
{
    const CexFAT *r = gApp.ExFatReader;
    std::fprintf(stderr,
                 "# boot sector: %s, sector units %u, sectors per cluster %u, cluster heap %u, "
                 "cluster count %u, root cluster %u, failed reads %u\n",
                 r->GeometryDeclared ? "declared geometry" : "derived geometry", r->SectorUnits,
                 r->SectorsPerCluster, r->HeapStart, r->ClusterCount, r->RootCluster, gApp.ReadErrorCount.load());
}

void DescribeFat()
{
    const CDosPartition *r = gApp.FatReader;
    // The indexes into these two tables are capped at 2, so a larger value prints the last text
    // instead of reading past the end.
    static const char *const kinds[] = {"FAT12", "FAT16", "FAT32"};
    static const char *const copies[] = {"first", "second", "none trusted"};
    std::fprintf(stderr,
                 "# geometry: %s, sector units %u, sectors per cluster %u, reserved sectors %u, FAT sectors %u, "
                 "root-directory sectors %u, FAT copy %s, root cluster %u, failed reads %u\n",
                 kinds[qMin<int>(r->FatKind, 2)], r->SectorUnits, unsigned(r->SectorsPerCluster), r->ReservedSectors,
                 r->FatSize, r->RootDirSectors, copies[qMin<int>(r->FatGeometrySource, 2)], r->RootCluster,
                 gApp.ReadErrorCount.load());
}

void DescribeRaw()
{
    const CDosPartition *r = gApp.FatReader;
    std::fprintf(stderr, "# signature scan: sector units %u, sectors %lld, failed reads %u\n", r->SectorUnits,
                 static_cast<long long>(r->VolumeSectorCount), gApp.ReadErrorCount.load());
}

void DescribeHfs()
{
    const MacFileSys *r = gApp.HfsReader;
    const HfsVolumeHeader &h = r->VolumeHeader;
    // Classic HFS keeps its figures in the Mdb record and HFS+ in the volume header, so each
    // number printed below is taken from the one that fits. A SectorsPerBlock of 0 means that no
    // header was found, whatever the kind says.
    const bool classic = r->VolumeKind == FileSysHfs;
    const char *kind = !r->SectorsPerBlock ? "not found" : classic ? "HFS" : h.signature[1] == 'X' ? "HFSX" : "HFS+";
    std::fprintf(stderr,
                 "# volume header: %s, sector units %u, block size %u, blocks %u, free blocks %u, "
                 "sectors per block %d, catalog node size %u, failed reads %u\n",
                 kind, r->SectorUnits, classic ? r->Mdb.blockSize : h.blockSize,
                 classic ? r->Mdb.blockCount : h.totalBlocks, classic ? r->Mdb.freeBlocks : h.freeBlocks,
                 r->SectorsPerBlock, r->CatalogNodeSize, gApp.ReadErrorCount.load());
}

// The HFS+ reader files no content-found files yet.
quint32 NoRawDataFolder() { return 0; }

// 0 stands for "no such folder", and WalkBelow then compares no entry's id with it.
quint32 NtfsRawDataFolder() { return gApp.NtfsReader ? gApp.NtfsReader->RawDataFolderId : 0; }

// The first byte of a file found by its content: NTFS gives its cluster
// and the sector inside it, the signature scans its sector.
quint64 NtfsRawStart(const FoundEntry &e, quint32 sectorBytes)
{
    // Example: cluster 100 with 8 sectors per cluster and sector 3 inside it gives 100 * 8 + 3 =
    // sector 803, which at 512 bytes is byte 411136. Once the reader is deleted the cluster size
    // falls back to 1, so raw starts have to be worked out before that.
    const quint64 spc = gApp.NtfsReader ? gApp.NtfsReader->SectorsPerCluster : 1;
    return (e.location * spc + e.sectorOffset) * sectorBytes;
}
quint64 SectorRawStart(const FoundEntry &e, quint32 sectorBytes) { return e.location * sectorBytes; }
// FAT files found by content: their start sector in the volume, or on the
// source after the signature scan of a whole disk.
quint64 FatRawStart(const FoundEntry &e, quint32 sectorBytes)
{
    // The reader decides which kind of place the entry has. Only a sector of the volume gets the
    // entry's sectorOffset added; a sector of the source is taken as it stands. An entry with
    // neither gives 0.
    const FoundPlace place = gApp.FatReader ? gApp.FatReader->PlaceOf(e) : FoundPlace();
    if (const VolumeSector *at = std::get_if<VolumeSector>(&place))
        return (at->Value() + e.sectorOffset) * sectorBytes;
    if (const SourceSector *at = std::get_if<SourceSector>(&place))
        return at->Value() * sectorBytes;
    return 0;
}
// exFAT files found by content: their cluster and the sector in it.
quint64 ExFatRawStart(const FoundEntry &e, quint32 sectorBytes)
{
    const CexFAT *reader = gApp.ExFatReader;
    // exFAT numbers its clusters from 2, so lower values name no data. A location above 32 bits
    // would be cut to a wrong cluster by the cast below.
    if (!reader || e.location < 2 || e.location > 0xFFFFFFFFu)
        return 0;
    return (reader->ClusterToSector(quint32(e.location)) + e.sectorOffset) * sectorBytes;
}
// The exFAT reader lets go of its folder records when its scan ends: its
// raw-data folder is the one the model holds under that name.
quint32 ExFatRawDataFolder()
{
    // WalkBelow asks for this id once for each folder it enters, so the search through the whole
    // found list is remembered and repeated only when the list has another head. The lookup goes
    // by the folder's name, so it relies on the text "Raw Data" being translated in the same
    // CexFAT context in which the folder was named.
    static const FoundEntry *head = nullptr;
    static quint32 id = 0;
    if (head != gApp.FoundListHead) {
        head = gApp.FoundListHead;
        id = 0;
        const QString name = QCoreApplication::translate("CexFAT", "Raw Data");
        for (const FoundEntry *e = head; e && id == 0; e = e->next)
            if (IsFolderEntry(*e) && e->name && QString::fromUtf16(e->name) == name)
                id = e->id;
    }
    return id;
}
quint32 FatRawDataFolder() { return gApp.FatReader ? gApp.FatReader->RawDataFolderId : 0; }

void DescribeBtrfs()
{
    const BTRFS *r = gApp.BtrfsReader;
    std::fprintf(stderr,
                 "# superblock: %s, node size %u, chunk mappings %zu, subvolumes %zu, subvolume walked: %s, "
                 "failed reads %u\n",
                 r->Superblock ? "found" : "not found", r->Superblock ? r->Superblock->nodeSize : 0u,
                 r->ChunkMappings.size(), r->Subvolumes.size(), r->SelectedSubvolume ? "yes" : "no",
                 gApp.ReadErrorCount.load());
}

// Wraps the general EnsureReader call in a function without arguments, the form that the Scan
// template expects for its reader's maker.
LinuxFileSys *EnsureExtReader() { return EnsureReader(gApp.ExtReader); }

void DescribeExt()
{
    const LinuxFileSys *r = gApp.ExtReader;
    std::fprintf(stderr, "# block size %u, inodes %u, groups %u, failed reads %u\n", r->BlockBytes(), r->InodeCount,
                 r->GroupCount, gApp.ReadErrorCount.load());
}

void DescribeApfs()
{
    const QAPFS *r = gApp.ApfsReader;
    quint64 leaves = 0;
    for (const ApfsLeafRef *l = r->LeafList; l; l = l->next)
        ++leaves;
    std::fprintf(stderr,
                 "# container blocks %llu, volume object map block %llu, tree root %llu, backup role %s, "
                 "leaves %llu, failed reads %u\n",
                 static_cast<unsigned long long>(r->BlockCount),
                 static_cast<unsigned long long>(r->VolumeObjectMapAddress),
                 static_cast<unsigned long long>(r->RootTreeId), r->BackupVolume ? "yes" : "no",
                 static_cast<unsigned long long>(leaves), gApp.ReadErrorCount.load());
    for (const QString &note : r->SpaceManagerNotes)
        std::fprintf(stderr, "# %s\n", qPrintable(note));
}

// The cloud road: the result page's start of an AFF4-L scan.
double ScanCloud(QCoreApplication &app, bool)
{
    EnsureCloudReader();
    // The unnamed parameter is the caller's choice of quick or deep, which has no effect here: the
    // flags and the call to RunThread always ask for the deep scan.
    gApp.QuickScanFlag = 0;
    gApp.DeepScanFlag = 1;
    QCloudThread thread;
    return RunThread(app, thread, true);
}

void DescribeCloud()
{
    quint64 streams = 0;
    for (const CloudFileItem *i = gApp.CloudFileList; i; i = i->next)
        ++streams;
    const CloudFileSys *r = gApp.CloudReader;
    std::fprintf(stderr, "# streams %llu, folders %zu, next id %u\n", static_cast<unsigned long long>(streams),
                 r ? r->TreeFolders.size() : size_t(0), r ? r->NextId : 0u);
}

// The disc road: the optical scan of the disc in the selected drive (a
// DiscImageDrive the caller keeps), every session, track and volume a
// node of its own, as the disc page starts it.
double ScanDisc(QCoreApplication &app, bool)
{
    // Static because gApp.CdReader keeps a pointer to it after this function has returned.
    static FoundTreeFeed feed;
    if (!gApp.OpticalDriveInfo)
        return 1e-9;
    // Each disc scan starts with a new reader bound to the current drive record, so nothing found
    // on an earlier disc carries over. Deleting a null pointer does nothing, which covers the
    // first scan.
    delete gApp.CdReader;
    gApp.CdReader = new CDFilesys(gApp.OpticalDriveInfo);
    gApp.CdReader->Feed = &feed;
    QElapsedTimer timer;
    timer.start();
    QCDDVDScanThread thread;
    QObject::connect(&thread, &QThread::finished, &app, &QCoreApplication::quit);
    thread.StartScan(1);
    app.exec();
    thread.wait();
    ReportStop("scan");
    return qMax(timer.nsecsElapsed() / 1e9, 1e-9);
}

void DescribeDisc()
{
    const OpticalDriveRecord *disc = gApp.ScannedOpticalDrive;
    if (disc)
        std::fprintf(stderr, "# disc: %u sessions, %llu sectors\n", disc->SessionCount,
                     static_cast<unsigned long long>(disc->DiscSectors));
}

} // namespace

// The first APFS volume of the container image the drive list would offer,
// as its drive; null when the image holds none.
Drive *SelectApfsVolume(const QString &path, qint64 imageBytes)
{
    APFSVol &probe = *InstallApfsVolumeProber();
    probe.Reset(1, 0);
    Drive *drive = nullptr;
    if (probe.ProbeContainer(0, 0, path, 1)) {
        // Stops at the first volume whose role the drive list would show. The drive is built from
        // the record and the prober, so FreeVolumeList has to wait until after the loop. The end
        // passed on is the last 512-byte sector, counted from 0: an image of 1 MiB has 2048
        // sectors and gives 2047.
        for (const ApfsVolumeRecord *r = probe.VolumeList; r && !drive; r = r->next)
            if (ApfsImageVolumeListed(r->role))
                drive = NewApfsImageVolume(path, *r, probe, 0, quint64(imageBytes / 512 - 1), 1);
        probe.FreeVolumeList();
    }
    // When no volume qualifies, gApp.SelectedDrive keeps its earlier value, so the caller has to
    // test the returned pointer.
    if (drive) {
        drive->Volume()->DriveNumber = 255;
        gApp.SelectedDrive = drive;
    }
    return drive;
}

// Call this only when no scan or saving thread is running and nothing more will be described or
// walked: the description functions use the readers directly, and the raw-data lookups fall back
// to default values without them.
void DeleteReaders()
{
    DeleteCloudReader();
    DeleteApfsReader();
    RemoveApfsVolumeProber();
    DeleteReader(gApp.ExtReader);
    DeleteBtrfsReader();
    DeleteNtfsReader();
    DeleteExFatReader();
    DeleteFatReader();
    DeleteHfsReader();
}

namespace {

// Lookups take the first row that fits, so the order of the rows counts. The raw row shares the
// thread, the reader and the lookups of the fat row, but describes a whole disk with no file
// system. Rows with NoRawDataFolder can still get files found by content, through the category
// folders that WalkBelow recognises.
const ReaderRoad kRoads[] = {
    {"ntfs", DriveKindVolumeImage, 7, FileSysNtfs, false, false, NtfsSectorSize, Scan<QNTFSThread, EnsureNtfsReader>,
     DescribeNtfs, NtfsRawDataFolder, NtfsRawStart},
    {"exfat", DriveKindVolumeImage, 3, FileSysExFat, false, true, ExFatSectorSize, Scan<QExFatThread, EnsureExFatReader>,
     DescribeExFat, ExFatRawDataFolder, ExFatRawStart},
    {"fat", DriveKindVolumeImage, 2, FileSysFat, false, false, FatSectorSize, Scan<QFileSysThread, EnsureFatReader>,
     DescribeFat, FatRawDataFolder, FatRawStart},
    {"hfs", DriveKindVolumeImage, 0, FileSysHfsPlus, false, false, HfsSectorSize,
     Scan<ThreadMacFileSys, EnsureHfsReader>, DescribeHfs, NoRawDataFolder, SectorRawStart},
    {"btrfs", DriveKindVolumeImage, 0, FileSysBtrfs, false, false, HfsSectorSize,
     Scan<BTRFSThread, EnsureBtrfsReader>, DescribeBtrfs, NoRawDataFolder, SectorRawStart},
    {"ext", DriveKindVolumeImage, 131, FileSysExt, false, false, HfsSectorSize,
     Scan<QLinuxFileSysThread, EnsureExtReader>, DescribeExt, NoRawDataFolder, SectorRawStart},
    {"apfs", DriveKindImageVolume, 0, FileSysApfs, false, false, DiskSectorSize, ScanApfs,
     DescribeApfs, NoRawDataFolder, SectorRawStart},
    {"aff4l", DriveKindVolumeImage, 0, FileSysLogicalImage, false, false, DiskSectorSize, ScanCloud, DescribeCloud,
     NoRawDataFolder, SectorRawStart},
    {"raw", DriveKindDiskImage, 4, FileSysNone, true, false, DiskSectorSize, Scan<QFileSysThread, EnsureFatReader>,
     DescribeRaw, FatRawDataFolder, FatRawStart},
    // After raw: a loaded scan without a file system is the signature scan's.
    {"iso", DriveKindVolumeImage, 0, FileSysNone, false, false, DiskSectorSize, ScanDisc, DescribeDisc,
     NoRawDataFolder, SectorRawStart},
};

} // namespace

QStringList RoadNames()
{
    QStringList names;
    for (const ReaderRoad &road : kRoads)
        names << QLatin1String(road.name);
    return names;
}

// The name has to match exactly, in lower case, so "NTFS" finds nothing and gives null. The
// pointer leads into the constant table: it stays valid for the whole run and is not to be
// deleted.
const ReaderRoad *RoadNamed(const QString &name)
{
    for (const ReaderRoad &road : kRoads)
        if (name == QLatin1String(road.name))
            return &road;
    return nullptr;
}

const ReaderRoad *RoadOfFileSystem(quint8 fileSysKind)
{
    // One row serves both kinds, so classic HFS is looked up as HFS+. FileSysNone is shut out in
    // the loop, so the raw and iso roads can be reached only by name or through a loaded scan.
    if (fileSysKind == FileSysHfs)
        fileSysKind = FileSysHfsPlus;
    for (const ReaderRoad &road : kRoads)
        if (fileSysKind != FileSysNone && road.fileSysKind == fileSysKind)
            return &road;
    return nullptr;
}

// The image as the drive list enters it: the whole file is the volume (or
// the disk) and the drive is the selected one.
Drive *SelectImageDrive(const ReaderRoad &road, const QString &path, qint64 imageBytes, quint32 sectorSize)
{
    Drive *drive = NewDrive(road.driveKind);
    drive->SetImagePath(path);
    drive->SetDisplayName(QFileInfo(path).fileName());
    if (DiskRecord *disk = drive->Disk()) {
        // SectorUnits counts 512-byte pieces and SectorCount counts sectors of the given size. An
        // image of 1 MiB with 4096-byte sectors gets 8 units and 256 sectors; a rest shorter than
        // one sector is left out.
        disk->SectorUnits = sectorSize / 512;
        disk->SectorCount = imageBytes / sectorSize;
        disk->DriveNumber = 255;
    } else {
        VolumeRecord *volume = drive->Volume();
        volume->StartSector = 0;
        volume->SectorCount = imageBytes / sectorSize;
        // The end sector is inclusive: 256 sectors end at 255.
        volume->EndSector = volume->SectorCount - 1;
        volume->SectorUnits = sectorSize / 512;
        volume->FsCode = road.fsCode;
        volume->FileSysKind = road.fileSysKind;
        volume->DriveNumber = 255;
    }
    gApp.SelectedDrive = drive;
    return drive;
}

// Seconds since 1970 of an entry's time: a FILETIME (100 ns units since
// 1601), for HFS+ and HFS entries seconds since 1904, for ext entries
// seconds since 1970, or for FAT entries
// a FAT date (high) and time (low) read as UTC; 0 stays 0, a FAT value that is no date gives 0.
qint64 UnixSeconds(const FoundEntry &e, quint32 low, quint32 high)
{
    // HFS+ and HFS: seconds since 1904 in the low word.
    if (e.fsKind == FsHfsPlus) {
        Q_UNUSED(high);
        // 2082844800 is the number of seconds from 1904 to 1970, so that stored value gives 0. A
        // stored 0 means "no time" and is kept as 0 instead of becoming a date in 1904.
        return low ? qint64(low) - 2082844800LL : 0;
    }
    // The ext and APFS readers' own entries: Unix seconds in the low word.
    if (e.fsKind == FsExt || e.fsKind == FsApfs)
        return qint64(low);
    // A FAT entry marked kDataStartFileTime holds a FILETIME and goes on to the last conversion.
    // Otherwise high 0x5821 is 1 January 2024 and low 0x6000 is 12:00:00, which gives 1704110400.
    if (e.fsKind == FsFat && e.dataStart != kDataStartFileTime) {
        SystemTime st;
        if (!DosDateTimeToSystemTime(st, (high << 16) | (low & 0xFFFF)))
            return 0;
        return QDateTime(QDate(st.year, st.month, st.day), QTime(st.hour, st.minute, st.second), Qt::UTC)
            .toSecsSinceEpoch();
    }
    const quint64 filetime = (quint64(high) << 32) | low;
    // Dividing by 10,000,000 turns 100 ns units into whole seconds, and 11644473600 is the number
    // of seconds from 1601 to 1970. Dates between those years come out negative.
    return filetime ? qint64(filetime / 10000000u) - 11644473600LL : 0;
}

// The road that prints a loaded scan: by the file's kind and its drive.
const ReaderRoad *RoadOfLoadedScan(const QString &file)
{
    // The first byte of the file holds the file-system kind. For FAT the selected drive is
    // consulted too, so the scan has to be loaded before this is called.
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return nullptr;
    const QByteArray head = f.read(1);
    const quint8 kind = head.isEmpty() ? 0 : quint8(head.at(0));
    const Drive *d = gApp.SelectedDrive;
    for (const ReaderRoad &road : kRoads)
        if (road.fileSysKind == kind && (kind != FileSysFat || (d && d->Disk()) == (road.driveKind == DriveKindDiskImage)))
            return &road;
    // The one row of the FAT kind is for a volume image, so a FAT scan whose selected drive is a
    // disk matches nothing above and gets its road by name.
    if (kind == FileSysFat)
        return RoadNamed(QStringLiteral("fat"));
    return nullptr;
}

namespace {

void WalkBelow(const ReaderRoad &road, quint32 parentId, const QString &prefix, bool underRaw, quint32 sectorBytes,
               const std::function<void(const TreeEntry &)> &visit, int depth)
{
    // Parent ids come from scanned data and may form a circle; the limit ends the recursion then.
    // Entries nested deeper than this are not visited.
    if (depth > 512)
        return;
    // values() returns a list of its own, with the latest insertion first, so reversing it
    // restores the order of finding and leaves the index alone.
    QList<FoundEntry *> children = gApp.FoundChildrenIndex.values(parentId);
    std::reverse(children.begin(), children.end()); // oldest first
    const quint32 rawDataId = road.rawDataFolder();
    for (FoundEntry *e : children) {
        // The File Type view's folders share the index; they are another tree.
        if (e->id == parentId || e->typeState == kTypeLevelCategory || e->typeState == kTypeLevelExtension)
            continue;
        TreeEntry t;
        t.entry = e;
        t.folder = IsFolderEntry(*e);
        t.deleted = IsDeletedEntry(*e);
        t.path = prefix + QString::fromUtf16(e->name ? e->name : u"");
        // Files found by their content: the reader's raw-data folder, or the
        // category folders of a signature scan.
        t.foundByContent
            = underRaw || (t.folder && ((rawDataId != 0 && e->id == rawDataId) || IsCategoryFolderId(e->id)));
        // Only files found by content get a start byte; for folders and for files known from the
        // file system 0 is a filler, not a position.
        t.rawStart = t.foundByContent && !t.folder ? road.rawStart(*e, sectorBytes) : 0;
        // A folder is reported before its contents, so a visitor can create it first. Once a
        // raw-data or category folder has been entered, its foundByContent flag is handed down to
        // everything below it.
        visit(t);
        if (t.folder)
            WalkBelow(road, e->id, t.path + QLatin1Char('/'), t.foundByContent, sectorBytes, visit, depth + 1);
    }
}

} // namespace

void WalkFoundTree(const ReaderRoad &road, quint32 sectorBytes, const std::function<void(const TreeEntry &)> &visit)
{
    // The head of the found list is the root. It is not visited itself, and paths start below it
    // without a leading slash, as in "docs/a.txt". An empty list visits nothing.
    if (const FoundEntry *root = gApp.FoundListHead)
        WalkBelow(road, root->id, QString(), false, sectorBytes, visit, 0);
}

SavingOutcome RunSaving(QCoreApplication &app, const QString &folder, bool zip, bool zipSingle, quint8 scope,
                        bool keepPaths)
{
    gApp.ResultViewMode = 1;
    QSavingFilesThread thread;
    thread.KeepSavedPaths(keepPaths);
    QObject answers;
    QObject::connect(
        &thread, &QSavingFilesThread::FileExistAction, &answers,
        [](QString *, const QString &) {
            // The other answers are cleared so that "rename all" is the only one standing. The
            // saving thread is blocked meanwhile, so it does not see a half-set table.
            for (auto &a : gApp.FileExistAnswers)
                a = 0;
            gApp.FileExistAnswers[AnswerRenameAll] = 1;
        },
        Qt::BlockingQueuedConnection);
    QObject::connect(
        &thread, &QSavingFilesThread::AbortSaving, &answers,
        [](const QString &, int *answer) { *answer = StopPressed() ? AbortImmediately : AbortContinue; },
        Qt::BlockingQueuedConnection);
    QObject::connect(
        &thread, &QSavingFilesThread::ErrorInfoMsg, &answers,
        [](int *reply, int *forAll, const QString &) {
            *reply = ReadErrorContinue;
            *forAll = 0;
        },
        Qt::BlockingQueuedConnection);
    QObject::connect(&thread, &QThread::finished, &app, &QCoreApplication::quit);
    // The folder and all the connections above have to be ready before SetSavingParams, because no
    // separate start call follows it and the loop is entered at once.
    QDir().mkpath(folder);
    QElapsedTimer timer;
    timer.start();
    thread.SetSavingParams(QFileInfo(folder).absoluteFilePath(), zip, zipSingle, 0, scope, nullptr,
                           gApp.FoundListHead, gApp.FoundFileCount);
    app.exec();
    thread.wait();
    ReportStop("saving run");
    // The results are copied out after wait(), when the thread no longer changes them, and before
    // the local thread object goes away. Paths are gathered only on request, and entries without a
    // saved path are left out of the map.
    SavingOutcome out;
    out.seconds = qMax(timer.nsecsElapsed() / 1e9, 1e-9);
    out.saved = thread.SavedCount();
    out.failed = thread.FailedCount();
    out.bytes = thread.SavedBytes();
    out.failures = thread.Failures();
    out.failedEntries = thread.FailedEntries();
    if (keepPaths)
        for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
            if (const QString path = thread.SavedRelativePath(e); !path.isEmpty())
                out.savedPaths.insert(e, path);
    out.stopReason = thread.StopReason();
    return out;
}

bool SaveScanInfo(QCoreApplication &app, const QString &file, QString *why)
{
    ThreadForSavingScanInfo thread;
    QString status;
    QObject::connect(&thread, &ThreadForSavingScanInfo::ScanFileStatus, &app,
                     [&status](const QString &text) { status = text; });
    QObject::connect(&thread, &QThread::finished, &app, &QCoreApplication::quit);
    // The thread is given a pointer into this string's own text, so the string has to live,
    // unchanged, until wait() returns.
    const QString path = QFileInfo(file).absoluteFilePath();
    // Cleared first, so that a success left by an earlier save cannot be taken for this one when
    // it is tested below.
    gApp.ScanInfoStored = 0;
    // After a scan the file's drive list is the source's drive alone; a
    // loaded scan brought its own.
    const bool ownList = !gApp.DriveList;
    // With no list at hand, the selected drive serves as a list of one for the length of the save,
    // as head and tail alike. Both are set back to null afterwards: the drive was only borrowed,
    // and a later save has to find the same starting state.
    if (ownList)
        gApp.DriveList = gApp.DriveListTail = gApp.SelectedDrive;
    thread.SetSaveParams(reinterpret_cast<const char16_t *>(path.utf16()), 1, 1);
    app.exec();
    thread.wait();
    if (ownList)
        gApp.DriveList = gApp.DriveListTail = nullptr;
    if (!gApp.ScanInfoStored) {
        *why = status.isEmpty() ? QStringLiteral("the scan information was not saved") : status;
        return false;
    }
    return true;
}

bool LoadScanInfo(QCoreApplication &app, const QString &file, const QString &password,
                  ThreadForSavingScanInfo &thread, QString *why)
{
    QString status;
    QObject::connect(&thread, &ThreadForSavingScanInfo::ScanFileStatus, &app,
                     [&status](const QString &text) { status = text; });
    QObject::connect(&thread, &QThread::finished, &app, &QCoreApplication::quit);
    QString hint;
    // The lambda writes to a local variable, so it is taken out of gApp again once the thread has
    // ended; a later call would otherwise write to a dead variable.
    gApp.SendHintOfDrive = [&hint](const QString &text) { hint = text; };
    const QString path = QFileInfo(file).absoluteFilePath();
    thread.SetLoadParams(reinterpret_cast<const char16_t *>(path.utf16()), 0, password, 0, 0);
    app.exec();
    thread.wait();
    gApp.SendHintOfDrive = nullptr;
    if (!status.isEmpty())
        std::fprintf(stderr, "# %s\n", qPrintable(status));
    // Success is judged by what the load left in gApp, not by the status text, which is printed
    // either way. A hint, when one came, names the source in the reason.
    if (!gApp.FoundListHead || !gApp.SelectedDrive) {
        *why = QStringLiteral("the scan information in %1 was not loaded%2")
                   .arg(file, hint.isEmpty() ? QString() : QStringLiteral(" (its source is missing: %1)").arg(hint));
        return false;
    }
    return true;
}

} // namespace headless

namespace headless {

Drive *SelectSourceDrive(const ReaderRoad &road, const QString &path, const platform::RawDevice &image,
                         qint64 imageBytes, quint32 sectorSize)
{
    // An APFS image is a container, so its drive is one of the volumes inside and may be null; for
    // the other roads the whole file becomes the drive.
    Drive *drive = road.fileSysKind == FileSysApfs ? SelectApfsVolume(path, imageBytes)
                                                   : SelectImageDrive(road, path, imageBytes, sectorSize);
    // HFS+ and HFSX ("H+", "HX") or classic HFS ("BD"): the signature at byte 1024.
    if (drive && road.fileSysKind == FileSysHfsPlus) {
        // Both kinds share the hfs road, so the drive starts out as HFS+ and is changed only when
        // the signature says "BD". A failed read leaves it at HFS+.
        char signature[2] = {};
        if (image.ReadAt(1024, signature, 2) == 2 && signature[0] == 'B' && signature[1] == 'D')
            drive->Volume()->FileSysKind = FileSysHfs;
    }
    return drive;
}

const ReaderRoad *RoadOfVolume(const platform::RawDevice &image)
{
    // Tests the boot sector first and then the signatures that lie further in. An image shorter
    // than 512 bytes gives null at once; a later read that comes up short only rules out its own
    // file system. The raw, aff4l and iso roads are never returned, so null means that none of the
    // tested volume types was recognised.
    QByteArray boot(512, 0);
    if (image.ReadAt(0, boot.data(), 512) != 512)
        return nullptr;
    switch (VolumeBootSectorKind(boot)) {
    case BootSectorKind::Ntfs: return RoadNamed(QStringLiteral("ntfs"));
    case BootSectorKind::ExFat: return RoadNamed(QStringLiteral("exfat"));
    case BootSectorKind::Fat16:
    case BootSectorKind::Fat32: return RoadNamed(QStringLiteral("fat"));
    default: break;
    }
    // That test leaves out FAT12 and clusters of fewer than 4 sectors: the
    // type text FAT12, FAT16 (at 54) or FAT32 (at 82) with the boot signature.
    if (quint8(boot[510]) == 0x55 && quint8(boot[511]) == 0xAA
        && (boot.mid(54, 4) == "FAT1" || boot.mid(82, 5) == "FAT32"))
        return RoadNamed(QStringLiteral("fat"));
    char magic[8] = {};
    if (image.ReadAt(32, magic, 4) == 4 && std::memcmp(magic, "NXSB", 4) == 0)
        return RoadNamed(QStringLiteral("apfs"));
    if (image.ReadAt(1024, magic, 2) == 2
        && (std::memcmp(magic, "H+", 2) == 0 || std::memcmp(magic, "HX", 2) == 0 || std::memcmp(magic, "BD", 2) == 0))
        return RoadNamed(QStringLiteral("hfs"));
    // The ext superblock starts at byte 1024 and its magic number 0xEF53 lies 56 bytes in, stored
    // low byte first, hence 0x53 before 0xEF.
    if (image.ReadAt(1024 + 56, magic, 2) == 2 && quint8(magic[0]) == 0x53 && quint8(magic[1]) == 0xEF)
        return RoadNamed(QStringLiteral("ext"));
    // The btrfs superblock starts at 64 KiB with its magic 64 bytes in, so the read is at byte
    // 65600.
    if (image.ReadAt(65536 + 64, magic, 8) == 8 && std::memcmp(magic, "_BHRfS_M", 8) == 0)
        return RoadNamed(QStringLiteral("btrfs"));
    return nullptr;
}

} // namespace headless
