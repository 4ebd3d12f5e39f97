// Developer tool: runs a file-system reader through its scan thread,
// headless, over an image file (opened read-only) and prints what the scan
// put into the result model, one line per entry:
//
//   <deleted 0|1>\t<d|f>\t<size>\t<path>[\t<start byte offset>]
//
// the path from the volume root joined by "/" as the result tree shows it
// (lost-folder and raw-data folders included), the fifth column for files
// found by their content; then one summary line:
//
//   entries=N files=N folders=N deleted=N seconds=S MiB/s=R
//
// (MiB/s: the image's size over the scan's time.) With --times every entry
// line has seven columns: the fifth (start byte) empty where there is none,
// then the modification and creation times as Unix seconds (0 when unset):
//
//   <deleted>\t<d|f>\t<size>\t<path>\t[<start>]\t<modified>\t<created>
//
// The reader's view of the volume (boot sector, geometry, failed reads)
// goes to stderr after a "#".
//
// Usage: scan_image --fs ntfs|fat|exfat|hfs|btrfs|ext|apfs|raw|aff4l --mode quick|deep [--categories LIST]
//                   [--times] [--hash CODES] [--save-info FILE]
//                   [--save DIR [--zip single|per-file]] [--location PATH] [--password TEXT]
//                   [--stop-after MS] IMAGE
//        scan_image --load-info FILE [--password TEXT] [--save-info FILE] [--save DIR [--zip ...]]
// ntfs, fat, exfat, hfs, ext: IMAGE is one volume, the reader finds its kind
// (FAT12, 16 or 32; HFS+ or HFSX) and geometry itself; raw: IMAGE is a whole disk, searched for
// files by their signatures (deep mode only).
// apfs: IMAGE is an APFS container; the first volume the drive list offers
// of it is scanned; --password TEXT unlocks an encrypted one (the tool's
// stand-in for the password question).
// btrfs: IMAGE is one volume; --nas-kind 1|3 --tree-root ADDR give its
// volume record as the NAS volume mapper fills it (the shared subvolume's
// tree-root address), without them it is a plain volume.
// --location PATH (exfat, quick mode): a location scan of one folder instead
// of the whole volume. PATH is a folder where IMAGE is mounted (through a
// loop device or as a file), or, when it is no folder of this system, the
// folder's path inside the volume ("/Photos/2024"). A folder that is not on
// the image gives the reader's reason on stderr after a "#" and exit code 1.
// LIST: comma-separated of all, documents, emails, photos, videos, audio.
// --hash: the scan hashes every file it files with these algorithms
// (comma-separated names or codes: md5,sha256 or 2,5; see
// core/FileHashing.h); after the summary one line per value:
//
//   hash\t<algorithm>\t<upper-case hex>\t<path>
//
// --save: after the scan every found file is marked and saved into DIR by
// the saving run (names that exist are renamed "Copy<n>_", reading goes on
// after read errors); its summary is the last line:
//
//   saved=N failed=N bytes=N seconds=S MiB/s=R
//
// and each file it could not save whole goes to stderr after a "#".
//
// --stop-after MS: Stop is pressed for the scan and the saving run MS
// milliseconds after the start, as the page's Stop button does; the run
// it meets says on stderr "# the scan|saving run ended N ms after Stop".
//
// --save-info FILE: after the scan (and before --save) the scan is kept in
// the scan-information file FILE; stderr gets "# scan information: N bytes",
// or the reason it failed and exit code 1.
//
// --load-info FILE (without --fs, --mode and IMAGE): the scan kept in FILE
// is loaded instead of scanning (its source must be where it was), then
// printed, saved (--save-info, --save) as after a scan; the summary's MiB/s
// is over FILE's size. A file that does not load: the reason on stderr,
// exit code 1. A kept scan of an encrypted APFS volume takes its password
// again with --password (without it the files are listed, never read).
// --vm FILE --start SECTOR (instead of IMAGE; not with raw or --location):
// the volume at that 512-byte sector of a virtual-machine disk file (VMDK
// descriptor or extent, VDI, VHD or VHDX by the name's suffix), read through the sector dispatcher in
// virtual-machine mode; its size is the partition's that starts there, or
// the rest of the disk.
// --raid LEVEL,BLOCK_KB,ORDER,DELAY --member FILE|missing ... --start SECTOR
// (instead of IMAGE; not with raw or --location): the volume at that sector
// of the virtual RAID set of the member files (bench/RaidMembers.h), read
// through the sector dispatcher in RAID mode; its size as for --vm.
// --image-row SECTOR (with IMAGE, a disk image of this program): the volume
// row of IMAGE that the Recover From Image page lists at that first sector,
// chosen as a click on the row chooses it and scanned as its Scan scans it;
// a row that gives no drive, or one of another file system than --fs, is
// exit code 2 with the reason.
// --forensic FILE --start SECTOR (instead of IMAGE; not with raw or
// --location): the volume at that 512-byte sector of a forensic image (E01,
// S01, Ex01, AFF, split DD from any member, IMG, BIN), read through the sector
// dispatcher and the forensic image reader; its size as for --vm. Reads
// that met missing or damaged parts are counted on stderr after a "#".
// --vm FILE --volume ID (instead of --start): the volume entry ID that the
// virtual-machine partition page makes for the image (list_drives --vm
// prints them), scanned as the page's Scan would scan it.
// --bitlocker-password P | --recovery-password R | --startup-key FILE.BEK
// (with IMAGE): the image is a BitLocker volume, unlocked with that secret
// (or its clear key) before the scan; every read is decrypted. A secret
// that does not unlock it: one line on stderr, exit code 1.
// --fs optical IMAGE (--mode not needed): IMAGE is a disc image (an .iso,
// or a .cue sheet with its .bin, read as a CD) put in a drive of its own,
// enumerated, selected and scanned by the optical scan thread (ISO 9660,
// Joliet, Rock Ridge and UDF volumes, each a node of its own); every entry's
// path starts below the disc root ("Session 1/Track 1/VOLUME/..."), and the
// fifth column is its first sector. --save saves every file and audio
// track of the disc (bad sectors answered "Continue"); --save-info and
// --location are not offered for discs. With --image-row SECTOR, IMAGE is a
// disk image whose UDF volume row at that first sector is chosen as the
// Recover From Image page chooses it and read as a disc, as its Scan reads
// it (a row of another file system is exit code 2).
// --fs aff4l CONTAINER (--mode not needed): an AFF4-L logical image,
// analysed as the Load Case page's parse thread analyses it (its streams
// indexed, its drive added and selected), then its tree built by the cloud
// scan thread; paths start below the container's root. --hash, --save-info
// and --save as for the other readers; --load-info takes such a file back
// (the container must be where it was).
// Bad arguments or an unreadable image: one line on stderr, exit code 2.
// Questions of the scan (bad sectors, low memory) are answered "continue".
#include "bench/DiscImageDrive.h"
#include "bench/RaidMembers.h"
#include "core/ByteOrder.h"
#include "core/FileHashTable.h"
#include "core/FileHashing.h"
#include "core/GlobalApp.h"
#include "core/TimeConverters.h"
#include "disk/DriveRecords.h"
#include "disk/BitLockerVolume.h"
#include "disk/PartitionTables.h"
#include "disk/VirtualMachineDisk.h"
#include "disk/DrivePurge.h"
#include "imaging/engine/ImageSources.h"
#include "imaging/engine/ImageVolumeRows.h"
#include "raid_vm/engine/VmImageDrives.h"
#include "forensic/image/ForensicCloudParser.h"
#include "forensic/image/ForensicImageParser.h"
#include "fs/logical_image/CloudFileSys.h"
#include "fs/logical_image/LogicalImageFile.h"
#include "fs/logical_image/QCloudThread.h"
#include "fs/fat/CexFAT.h"
#include "fs/fat/DosPartition.h"
#include "fs/fat/QExFatThread.h"
#include "fs/fat/QFileSysThread.h"
#include "fs/ext_btrfs/BTRFS.h"
#include "fs/ext_btrfs/BTRFSThread.h"
#include "fs/ext_btrfs/LinuxFileSys.h"
#include "fs/ext_btrfs/QLinuxFileSysThread.h"
#include "disk/MacVolumes.h"
#include "fs/hfs_apfs/APFSThread.h"
#include "fs/hfs_apfs/APFSVol.h"
#include "fs/hfs_apfs/MacFileSys.h"
#include "fs/hfs_apfs/QAPFS.h"
#include "fs/hfs_apfs/ThreadMacFileSys.h"
#include "fs/ntfs/NTFileSys.h"
#include "fs/ntfs/QNTFSThread.h"
#include "fs/optical/CDFilesys.h"
#include "fs/optical/QCDDVDScanThread.h"
#include "fs/optical/VolumeDisc.h"
#include "model/OpticalDiscNodes.h"
#include "model/FoundEntry.h"
#include "model/FileTypeView.h"
#include "model/FoundModel.h"
#include "platform/FolderLocation.h"
#include "platform/RawDevice.h"
#include "saving/QSavingFilesThread.h"
#include "saving/ThreadForSavingScanInfo.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

struct Options
{
    QString fs;
    bool deep = false;
    QString categories;
    QString image;
    QString saveDir;
    QString saveInfo;
    QString loadInfo;
    QString zip;
    bool times = false;
    QString hash;
    QString location;
    QString nasKind;  // btrfs: the volume record's NAS kind
    QString treeRoot; // btrfs: its subvolume tree root
    QString vm;       // a virtual-machine disk file, with start
    QString forensic; // a forensic image (E01, S01, Ex01, AFF, split DD, IMG, BIN), with start
    RaidOptions raid; // a virtual RAID set, with start
    QString start;
    QString volume;   // or the id of the page's volume entry
    QString imageRow; // the first sector of a disk image's volume row
    QString secret;   // a BitLocker volume's password, recovery password or key file
    QString password; // an encrypted APFS volume's password
    QString stopAfter; // milliseconds after the start when Stop is pressed
    BitLockerSecret secretKind = BitLockerSecret::None;
};

int Fail(const QString &message)
{
    std::fprintf(stderr, "scan_image: %s\n", qPrintable(message));
    return 2;
}

// Empty when the arguments are good, else the reason.
QString ParseArguments(const QStringList &args, Options &o)
{
    QString mode;
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args.at(i);
        auto value = [&](QString &target) -> bool {
            if (i + 1 >= args.size() || !target.isNull())
                return false;
            target = args.at(++i);
            return true;
        };
        if (a == QLatin1String("--fs")) {
            if (!value(o.fs))
                return QStringLiteral("--fs needs one value");
        } else if (a == QLatin1String("--mode")) {
            if (!value(mode))
                return QStringLiteral("--mode needs one value");
        } else if (a == QLatin1String("--password")) {
            if (!value(o.password))
                return QStringLiteral("--password needs one value");
        } else if (a == QLatin1String("--categories")) {
            if (!value(o.categories))
                return QStringLiteral("--categories needs one value");
        } else if (a == QLatin1String("--save")) {
            if (!value(o.saveDir))
                return QStringLiteral("--save needs one value");
        } else if (a == QLatin1String("--save-info")) {
            if (!value(o.saveInfo))
                return QStringLiteral("--save-info needs one value");
        } else if (a == QLatin1String("--load-info")) {
            if (!value(o.loadInfo))
                return QStringLiteral("--load-info needs one value");
        } else if (a == QLatin1String("--zip")) {
            if (!value(o.zip))
                return QStringLiteral("--zip needs one value");
        } else if (a == QLatin1String("--location")) {
            if (!value(o.location))
                return QStringLiteral("--location needs one value");
        } else if (a == QLatin1String("--nas-kind")) {
            if (!value(o.nasKind))
                return QStringLiteral("--nas-kind needs one value");
        } else if (a == QLatin1String("--tree-root")) {
            if (!value(o.treeRoot))
                return QStringLiteral("--tree-root needs one value");
        } else if (a == QLatin1String("--stop-after")) {
            bool ok = false;
            if (!value(o.stopAfter) || o.stopAfter.toUInt(&ok) == 0 || !ok)
                return QStringLiteral("--stop-after needs a number of milliseconds");
        } else if (a == QLatin1String("--times")) {
            o.times = true;
        } else if (a == QLatin1String("--hash")) {
            if (!value(o.hash))
                return QStringLiteral("--hash needs one value");
        } else if (a == QLatin1String("--bitlocker-password") || a == QLatin1String("--recovery-password")
                   || a == QLatin1String("--startup-key")) {
            if (!value(o.secret))
                return a + QStringLiteral(" needs one value, and only one secret is given");
            o.secretKind = a == QLatin1String("--startup-key")         ? BitLockerSecret::StartupKeyFile
                           : a == QLatin1String("--recovery-password") ? BitLockerSecret::RecoveryPassword
                                                                       : BitLockerSecret::Password;
        } else if (a == QLatin1String("--vm")) {
            if (!value(o.vm))
                return QStringLiteral("--vm needs one value");
        } else if (a == QLatin1String("--forensic")) {
            if (!value(o.forensic))
                return QStringLiteral("--forensic needs one value");
        } else if (a == QLatin1String("--start")) {
            if (!value(o.start))
                return QStringLiteral("--start needs one value");
        } else if (a == QLatin1String("--volume")) {
            if (!value(o.volume))
                return QStringLiteral("--volume needs one value");
        } else if (a == QLatin1String("--image-row")) {
            if (!value(o.imageRow))
                return QStringLiteral("--image-row needs one value");
        } else if (a.startsWith(QLatin1String("--"))) {
            return QStringLiteral("unknown option ") + a;
        } else if (o.image.isNull()) {
            o.image = a;
        } else {
            return QStringLiteral("more than one image given");
        }
    }
    if (!o.loadInfo.isNull()) {
        if (!o.fs.isNull() || !mode.isNull() || !o.image.isNull())
            return QStringLiteral("--load-info takes no --fs, --mode or image");
        if (!o.zip.isNull() && o.saveDir.isNull())
            return QStringLiteral("--zip needs --save");
        return {};
    }
    if (o.fs == QLatin1String("optical")) {
        if (o.image.isEmpty())
            return QStringLiteral("no image given");
        if (!o.saveInfo.isNull() || !o.location.isNull() || !o.vm.isNull())
            return QStringLiteral("--fs optical takes no --save-info, --location or --vm");
        if (!o.imageRow.isNull() && o.imageRow.toLongLong() < 0)
            return QStringLiteral("--image-row needs a first sector");
        if (!o.zip.isNull() && o.saveDir.isNull())
            return QStringLiteral("--zip needs --save");
        return {};
    }
    if (o.fs == QLatin1String("aff4l")) {
        if (o.image.isEmpty())
            return QStringLiteral("no container given");
        if (!o.location.isNull() || !o.vm.isNull() || !o.forensic.isNull() || o.raid.Given() || !o.imageRow.isNull()
            || !o.start.isNull() || !o.volume.isNull() || !o.secret.isNull() || !o.nasKind.isNull())
            return QStringLiteral("--fs aff4l takes a container alone (with --hash, --save-info, --save)");
        if (!mode.isNull() && mode != QLatin1String("quick") && mode != QLatin1String("deep"))
            return QStringLiteral("--mode must be quick or deep");
        if (!o.zip.isNull() && o.zip != QLatin1String("single") && o.zip != QLatin1String("per-file"))
            return QStringLiteral("--zip must be single or per-file");
        if (!o.zip.isNull() && o.saveDir.isNull())
            return QStringLiteral("--zip needs --save");
        o.deep = true;
        return {};
    }
    static const QStringList kinds{QStringLiteral("ntfs"), QStringLiteral("fat"), QStringLiteral("exfat"),
                                   QStringLiteral("hfs"), QStringLiteral("btrfs"), QStringLiteral("ext"), QStringLiteral("apfs"),
                                   QStringLiteral("raw")};
    if (!kinds.contains(o.fs))
        return QStringLiteral("--fs must be ntfs, fat, exfat, hfs, btrfs, ext, apfs or raw");
    if ((!o.nasKind.isNull() || !o.treeRoot.isNull())
        && (o.fs != QLatin1String("btrfs") || (o.nasKind != QLatin1String("1") && o.nasKind != QLatin1String("3"))
            || o.treeRoot.toULongLong() == 0))
        return QStringLiteral("--nas-kind 1|3 and --tree-root ADDR go together, with --fs btrfs");
    if (mode != QLatin1String("quick") && mode != QLatin1String("deep"))
        return QStringLiteral("--mode must be quick or deep");
    o.deep = mode == QLatin1String("deep");
    if (!o.forensic.isNull()) {
        bool number = false;
        if (o.forensic.isEmpty() || !o.vm.isNull() || o.raid.Given() || !o.volume.isNull() || !o.image.isNull()
            || o.start.toLongLong(&number) < 0 || !number)
            return QStringLiteral("--forensic FILE goes with --start SECTOR, without an image, --vm or --raid");
        if (o.fs == QLatin1String("raw") || !o.location.isNull())
            return QStringLiteral("--forensic reads one volume: not with raw or --location");
    } else if (!o.vm.isNull() || !o.start.isNull() || !o.volume.isNull() || o.raid.Given()) {
        bool number = false;
        const bool oneDisk = o.raid.Given() ? o.vm.isNull() && o.volume.isNull() : !o.vm.isEmpty();
        const QString &place = o.volume.isNull() ? o.start : o.volume;
        if (!oneDisk || !o.image.isNull() || o.start.isNull() == o.volume.isNull() || place.toLongLong(&number) < 0
            || !number)
            return QStringLiteral("--vm FILE with --start SECTOR or --volume ID, or a --raid set with --start SECTOR, "
                                  "go together, without an image");
        if (o.fs == QLatin1String("raw") || !o.location.isNull())
            return QStringLiteral("--vm and --raid read one volume: not with raw or --location");
    } else if (o.image.isEmpty()) {
        return QStringLiteral("no image given");
    }
    if (!o.imageRow.isNull()
        && (o.image.isEmpty() || o.fs == QLatin1String("raw") || !o.location.isNull() || o.imageRow.toLongLong() < 0))
        return QStringLiteral("--image-row SECTOR reads one volume of IMAGE: not with raw or --location");
    if (!o.zip.isNull() && o.zip != QLatin1String("single") && o.zip != QLatin1String("per-file"))
        return QStringLiteral("--zip must be single or per-file");
    if (!o.zip.isNull() && o.saveDir.isNull())
        return QStringLiteral("--zip needs --save");
    if (!o.location.isNull() && (o.deep || o.location.isEmpty()))
        return QStringLiteral("--location needs --mode quick and a folder");
    return {};
}

// A --location path that is no folder of this system: a path inside the
// image's volume, found there as on a mount of the image at "/".
class ImageFolderLocator final : public platform::FolderLocator
{
public:
    explicit ImageFolderLocator(const QString &image) : m_image(image) {}
    QString SpecialFolder(int) const override { return {}; }
    bool Locate(const QString &path, platform::MountedPath *out) const override
    {
        out->mountPoint = QStringLiteral("/");
        out->device = m_image;
        out->backingFile = m_image;
        out->relative = QDir::cleanPath(QStringLiteral("/") + path).mid(1);
        return true;
    }

private:
    QString m_image;
};

// Chosen categories into the scan's category flags and extension list.
QString ApplyCategories(const QString &list)
{
    gApp.Product = ProductDataRecovery;
    gApp.RecoverCategoryChoice.fill(0);
    if (list.isEmpty()) {
        gApp.RecoverCategoryChoice[RecoverEverything] = 1;
    } else {
        static const QHash<QString, RecoverCategory> names{
            {QStringLiteral("all"), RecoverEverything}, {QStringLiteral("documents"), RecoverDocuments},
            {QStringLiteral("emails"), RecoverEmails},  {QStringLiteral("videos"), RecoverVideos},
            {QStringLiteral("audio"), RecoverAudio},    {QStringLiteral("photos"), RecoverPhotos}};
        for (const QString &name : list.split(QLatin1Char(','))) {
            const auto it = names.constFind(name.trimmed().toLower());
            if (it == names.constEnd())
                return QStringLiteral("unknown category ") + name;
            gApp.RecoverCategoryChoice[*it] = 1;
        }
    }
    gApp.ResetScanCategoryFlags();
    gApp.BuildSelectedExtensionList();
    return {};
}

// The algorithms of --hash into the hashing settings of the scan.
QString ApplyHashing(const QString &list)
{
    gApp.HashAlgorithmList.clear();
    gApp.HashDuringScanningOn = 0;
    if (list.isNull())
        return {};
    for (const QString &name : list.split(QLatin1Char(','))) {
        const quint8 code = HashAlgorithmCodeOf(name);
        if (!code)
            return QStringLiteral("unknown hash algorithm ") + name;
        if (!gApp.HashAlgorithmList.contains(code))
            gApp.HashAlgorithmList.append(code);
    }
    std::sort(gApp.HashAlgorithmList.begin(), gApp.HashAlgorithmList.end());
    gApp.HashDuringScanningOn = 1;
    return {};
}

// Paths of the files PrintTree printed, for the hash lines.
QHash<const FoundEntry *, QString> PrintedFilePaths;

// One line per stored value, in the order the scan hashed the files.
void PrintHashes()
{
    for (const FileHashRecord *r = FileHashTable.head; r; r = r->next) {
        QString path;
        for (const FoundEntry *e : gApp.FoundIdIndex.values(quint32(r->id))) {
            if (qint32(e->parentId) == r->parentId && e->fsKind == r->fsKind && PrintedFilePaths.contains(e))
                path = PrintedFilePaths.value(e);
        }
        for (const FileHashValue *v = r->firstValue; v; v = v->next)
            std::printf("hash\t%s\t%s\t%s\n", qPrintable(HashAlgorithmName(v->algorithm)), v->digestText,
                        path.toUtf8().constData());
    }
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
    return size >= 512 && size <= 4096 && (size & (size - 1)) == 0 ? size : 512;
}

quint32 NtfsSectorSize(const quint8 *boot)
{
    return std::memcmp(boot + 3, "NTFS", 4) == 0 ? ReadLittleEndian16(boot + 11) : 0;
}

quint32 ExFatSectorSize(const quint8 *boot)
{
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
    return 512;
}

// Whole disk images carry no boot sector of their own: 512-byte sectors.
quint32 DiskSectorSize(const quint8 *)
{
    return 512;
}

// When --stop-after pressed Stop; invalid before.
QElapsedTimer gSinceStop;

// Presses Stop for the scan and the saving run `ms` after the start.
void StopAfter(int ms)
{
    QTimer::singleShot(ms, [] {
        gApp.ScanStopRequested = 1;
        gApp.SavingStopRequested = 1;
        gSinceStop.start();
    });
}

// After a run that Stop met: how long it went on.
void ReportStop(const char *run)
{
    if (gSinceStop.isValid())
        std::fprintf(stderr, "# the %s ended %lld ms after Stop\n", run,
                     static_cast<long long>(gSinceStop.elapsed()));
}

// Runs a scan thread to its end with the questions answered "continue".
template <class Thread>
double RunThread(QCoreApplication &app, Thread &thread, bool deep)
{
    QObject answers;
    auto carryOn = [](int *answer) { *answer = 2; };
    QObject::connect(&thread, &Thread::OnBadSectorAlert, &answers, carryOn, Qt::BlockingQueuedConnection);
    QObject::connect(&thread, &Thread::OnLowMemoryWarningAlert, &answers, carryOn, Qt::BlockingQueuedConnection);
    QObject::connect(&thread, &Thread::finished, &app, &QCoreApplication::quit);
    QElapsedTimer timer;
    timer.start();
    thread.StartScan(deep);
    app.exec();
    thread.wait();
    ReportStop("scan");
    return qMax(timer.nsecsElapsed() / 1e9, 1e-9);
}

// The password of an encrypted APFS volume (--password), for ScanApfs.
QString gApfsPassword;
bool gApfsUnlockFailed = false;

// The APFS road: the thread's encrypted start when the volume is encrypted,
// as the result page starts it with the password the user typed.
double ScanApfs(QCoreApplication &app, bool deep)
{
    EnsureApfsReader();
    APFSThread thread;
    QObject::connect(&thread, &APFSThread::OnFailedToScan, &app, [] { gApfsUnlockFailed = true; });
    const VolumeRecord *volume = gApp.SelectedDrive ? gApp.SelectedDrive->Volume() : nullptr;
    if (!volume || !volume->EncryptedApfs)
        return RunThread(app, thread, deep);
    QElapsedTimer timer;
    timer.start();
    QObject::connect(&thread, &APFSThread::finished, &app, &QCoreApplication::quit);
    thread.StartEncryptedScan(gApfsPassword, deep);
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
    EnsureReader();
    Thread thread;
    return RunThread(app, thread, deep);
}

// What the reader has found of the volume itself, for the developer.
void DescribeNtfs()
{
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

quint32 NtfsRawDataFolder() { return gApp.NtfsReader ? gApp.NtfsReader->RawDataFolderId : 0; }

// The first byte of a file found by its content: NTFS gives its cluster
// and the sector inside it, the signature scans its sector.
quint64 NtfsRawStart(const FoundEntry &e, quint32 sectorBytes)
{
    const quint64 spc = gApp.NtfsReader ? gApp.NtfsReader->SectorsPerCluster : 1;
    return (e.location * spc + e.sectorOffset) * sectorBytes;
}
quint64 SectorRawStart(const FoundEntry &e, quint32 sectorBytes) { return e.location * sectorBytes; }
// exFAT files found by content: their cluster and the sector in it.
quint64 ExFatRawStart(const FoundEntry &e, quint32 sectorBytes)
{
    const CexFAT *reader = gApp.ExFatReader;
    if (!reader || e.location < 2 || e.location > 0xFFFFFFFFu)
        return 0;
    return (reader->ClusterToSector(quint32(e.location)) + e.sectorOffset) * sectorBytes;
}
// The exFAT reader lets go of its folder records when its scan ends: its
// raw-data folder is the one the model holds under that name.
quint32 ExFatRawDataFolder()
{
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

// The first APFS volume of the container image the drive list would offer,
// as its drive; null when the image holds none.
Drive *SelectApfsVolume(const QString &path, qint64 imageBytes)
{
    APFSVol &probe = *InstallApfsVolumeProber();
    probe.Reset(1, 0);
    Drive *drive = nullptr;
    if (probe.ProbeContainer(0, 0, path, 1)) {
        for (const ApfsVolumeRecord *r = probe.VolumeList; r && !drive; r = r->next)
            if (ApfsImageVolumeListed(r->role))
                drive = NewApfsImageVolume(path, *r, probe, 0, quint64(imageBytes / 512 - 1), 1);
        probe.FreeVolumeList();
    }
    if (drive) {
        drive->Volume()->DriveNumber = 255;
        gApp.SelectedDrive = drive;
    }
    return drive;
}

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

// One reader as the tool runs it: the drive the image becomes (a volume
// image, or a whole disk image for the signature scan), the volume's
// file-system codes, the sector size, the scan and what it found.
struct ReaderRoad
{
    const char *name; // the --fs value
    quint8 driveKind;
    quint8 fsCode;
    quint8 fileSysKind;
    bool deepOnly;
    bool location; // has a location scan (--location)
    quint32 (*declaredSectorSize)(const quint8 *boot);
    double (*scan)(QCoreApplication &app, bool deep);
    void (*describe)();
    quint32 (*rawDataFolder)(); // the folder of files found by their content
    quint64 (*rawStart)(const FoundEntry &e, quint32 sectorBytes);
};

// The cloud road: the result page's start of an AFF4-L scan.
double ScanCloud(QCoreApplication &app, bool)
{
    EnsureCloudReader();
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

const ReaderRoad kRoads[] = {
    {"ntfs", DriveKindVolumeImage, 7, FileSysNtfs, false, false, NtfsSectorSize, Scan<QNTFSThread, EnsureNtfsReader>,
     DescribeNtfs, NtfsRawDataFolder, NtfsRawStart},
    {"exfat", DriveKindVolumeImage, 3, FileSysExFat, false, true, ExFatSectorSize, Scan<QExFatThread, EnsureExFatReader>,
     DescribeExFat, ExFatRawDataFolder, ExFatRawStart},
    {"fat", DriveKindVolumeImage, 2, FileSysFat, false, false, FatSectorSize, Scan<QFileSysThread, EnsureFatReader>,
     DescribeFat, FatRawDataFolder, SectorRawStart},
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
     DescribeRaw, FatRawDataFolder, SectorRawStart},
};

const ReaderRoad *RoadNamed(const QString &name)
{
    for (const ReaderRoad &road : kRoads)
        if (name == QLatin1String(road.name))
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
        disk->SectorUnits = sectorSize / 512;
        disk->SectorCount = imageBytes / sectorSize;
        disk->DriveNumber = 255;
    } else {
        VolumeRecord *volume = drive->Volume();
        volume->StartSector = 0;
        volume->SectorCount = imageBytes / sectorSize;
        volume->EndSector = volume->SectorCount - 1;
        volume->SectorUnits = sectorSize / 512;
        volume->FsCode = road.fsCode;
        volume->FileSysKind = road.fileSysKind;
        volume->DriveNumber = 255;
    }
    gApp.SelectedDrive = drive;
    return drive;
}

struct Totals
{
    quint64 entries = 0, files = 0, folders = 0, deleted = 0;
};

// Seconds since 1970 of an entry's time: a FILETIME (100 ns units since
// 1601), for HFS+ and HFS entries seconds since 1904, for ext entries
// seconds since 1970, or for FAT entries
// a FAT date (high) and time (low) read as UTC; 0 stays 0, a FAT value that is no date gives 0.
qint64 UnixSeconds(const FoundEntry &e, quint32 low, quint32 high)
{
    // HFS+ and HFS: seconds since 1904 in the low word.
    if (e.fsKind == FsHfsPlus) {
        Q_UNUSED(high);
        return low ? qint64(low) - 2082844800LL : 0;
    }
    // The ext and APFS readers' own entries: Unix seconds in the low word.
    if (e.fsKind == FsExt || e.fsKind == FsApfs)
        return qint64(low);
    if (e.fsKind == FsFat && e.dataStart != kDataStartFileTime) {
        SystemTime st;
        if (!DosDateTimeToSystemTime(st, (high << 16) | (low & 0xFFFF)))
            return 0;
        return QDateTime(QDate(st.year, st.month, st.day), QTime(st.hour, st.minute, st.second), Qt::UTC)
            .toSecsSinceEpoch();
    }
    const quint64 filetime = (quint64(high) << 32) | low;
    return filetime ? qint64(filetime / 10000000u) - 11644473600LL : 0;
}

void PrintTree(const ReaderRoad &road, quint32 parentId, const QString &prefix, bool underRaw, quint32 sectorBytes,
               bool times, Totals &t, int depth)
{
    if (depth > 512)
        return;
    QList<FoundEntry *> children = gApp.FoundChildrenIndex.values(parentId);
    std::reverse(children.begin(), children.end()); // oldest first
    for (FoundEntry *e : children) {
        // The File Type view's folders share the index; they are another tree.
        if (e->id == parentId || e->typeState == kTypeLevelCategory || e->typeState == kTypeLevelExtension)
            continue;
        const bool folder = IsFolderEntry(*e);
        const bool deleted = IsDeletedEntry(*e);
        const QString path = prefix + QString::fromUtf16(e->name ? e->name : u"");
        // Files found by their content: the reader's raw-data folder, or the
        // category folders of a signature scan.
        const quint32 rawDataId = road.rawDataFolder();
        const bool raw = underRaw || (folder && ((rawDataId != 0 && e->id == rawDataId) || IsCategoryFolderId(e->id)));
        ++t.entries;
        folder ? ++t.folders : ++t.files;
        if (!folder)
            PrintedFilePaths.insert(e, path);
        if (deleted)
            ++t.deleted;
        QString line = QStringLiteral("%1\t%2\t%3\t%4")
                           .arg(deleted ? 1 : 0)
                           .arg(folder ? QLatin1Char('d') : QLatin1Char('f'))
                           .arg(e->size)
                           .arg(path);
        const bool start = raw && !folder;
        if (start || times)
            line += QLatin1Char('\t') + (start ? QString::number(road.rawStart(*e, sectorBytes)) : QString());
        if (times)
            line += QStringLiteral("\t%1\t%2")
                        .arg(UnixSeconds(*e, e->modifiedTimeLow, e->modifiedTimeHigh))
                        .arg(UnixSeconds(*e, e->createdTimeLow, e->createdTimeHigh));
        std::printf("%s\n", line.toUtf8().constData());
        if (folder)
            PrintTree(road, e->id, path + QLatin1Char('/'), raw, sectorBytes, times, t, depth + 1);
    }
}

// Marks every found entry and saves it into the folder with the saving run;
// prints its summary line. The questions are answered by the tool:
// "Rename All" for existing names, "Continue" for a stop ("Abort
// Immediately" for the one --stop-after presses).
void SaveEverything(QCoreApplication &app, const Options &o)
{
    for (FoundEntry *e = gApp.FoundListHead; e; e = e->next)
        e->treeMark = kMarkChecked;
    gApp.ResultViewMode = 1;
    QSavingFilesThread thread;
    QObject answers;
    QObject::connect(
        &thread, &QSavingFilesThread::FileExistAction, &answers,
        [](QString *, const QString &) {
            for (auto &a : gApp.FileExistAnswers)
                a = 0;
            gApp.FileExistAnswers[AnswerRenameAll] = 1;
        },
        Qt::BlockingQueuedConnection);
    QObject::connect(
        &thread, &QSavingFilesThread::AbortSaving, &answers,
        [](const QString &, int *answer) { *answer = gSinceStop.isValid() ? AbortImmediately : AbortContinue; },
        Qt::BlockingQueuedConnection);
    QObject::connect(
        &thread, &QSavingFilesThread::ErrorInfoMsg, &answers,
        [](int *reply, int *forAll, const QString &) {
            *reply = ReadErrorContinue;
            *forAll = 0;
        },
        Qt::BlockingQueuedConnection);
    QObject::connect(&thread, &QThread::finished, &app, &QCoreApplication::quit);
    QDir().mkpath(o.saveDir);
    QElapsedTimer timer;
    timer.start();
    const bool zip = !o.zip.isNull();
    thread.SetSavingParams(QFileInfo(o.saveDir).absoluteFilePath(), zip, o.zip == QLatin1String("single"), 0,
                           ScopeIncludeDeleted, nullptr, gApp.FoundListHead, gApp.FoundFileCount);
    app.exec();
    thread.wait();
    ReportStop("saving run");
    const double seconds = qMax(timer.nsecsElapsed() / 1e9, 1e-9);
    for (const QString &failure : thread.Failures())
        std::fprintf(stderr, "# %s\n", failure.toUtf8().constData());
    if (!thread.StopReason().isEmpty())
        std::fprintf(stderr, "# %s\n", thread.StopReason().toUtf8().constData());
    std::printf("saved=%u failed=%u bytes=%llu seconds=%.3f MiB/s=%.1f\n", thread.SavedCount(),
                thread.FailedCount(), static_cast<unsigned long long>(thread.SavedBytes()), seconds,
                double(thread.SavedBytes()) / (1024.0 * 1024.0) / seconds);
}

// Keeps the scan in a scan-information file through the scan-information
// thread; false (the reason on stderr) when it was not kept.
bool SaveScanInfo(QCoreApplication &app, const QString &file)
{
    ThreadForSavingScanInfo thread;
    QString status;
    QObject::connect(&thread, &ThreadForSavingScanInfo::ScanFileStatus, &app,
                     [&status](const QString &text) { status = text; });
    QObject::connect(&thread, &QThread::finished, &app, &QCoreApplication::quit);
    const QString path = QFileInfo(file).absoluteFilePath();
    gApp.ScanInfoStored = 0;
    // After a scan the file's drive list is the image's drive alone; a
    // loaded scan brought its own.
    const bool ownList = !gApp.DriveList;
    if (ownList)
        gApp.DriveList = gApp.DriveListTail = gApp.SelectedDrive;
    thread.SetSaveParams(reinterpret_cast<const char16_t *>(path.utf16()), 1, 1);
    app.exec();
    thread.wait();
    if (ownList)
        gApp.DriveList = gApp.DriveListTail = nullptr;
    if (!gApp.ScanInfoStored) {
        std::fprintf(stderr, "scan_image: %s\n",
                     qPrintable(status.isEmpty() ? QStringLiteral("the scan information was not saved") : status));
        return false;
    }
    std::fprintf(stderr, "# scan information: %lld bytes\n", static_cast<long long>(QFileInfo(path).size()));
    return true;
}

// Loads the scan kept in a scan-information file through `thread` (which
// keeps the loaded drive); false (the reason on stderr) when nothing loaded.
bool LoadScanInfo(QCoreApplication &app, const QString &file, const QString &password,
                  ThreadForSavingScanInfo &thread)
{
    QString status;
    QObject::connect(&thread, &ThreadForSavingScanInfo::ScanFileStatus, &app,
                     [&status](const QString &text) { status = text; });
    QObject::connect(&thread, &QThread::finished, &app, &QCoreApplication::quit);
    QString hint;
    gApp.SendHintOfDrive = [&hint](const QString &text) { hint = text; };
    const QString path = QFileInfo(file).absoluteFilePath();
    thread.SetLoadParams(reinterpret_cast<const char16_t *>(path.utf16()), 0, password, 0, 0);
    app.exec();
    thread.wait();
    gApp.SendHintOfDrive = nullptr;
    if (!status.isEmpty())
        std::fprintf(stderr, "# %s\n", qPrintable(status));
    if (!gApp.FoundListHead || !gApp.SelectedDrive) {
        std::fprintf(stderr, "scan_image: the scan information in %s was not loaded%s\n", qPrintable(file),
                     hint.isEmpty() ? "" : qPrintable(QStringLiteral(" (its source is missing: %1)").arg(hint)));
        return false;
    }
    return true;
}

// The road that prints a loaded scan: by the file's kind and its drive.
const ReaderRoad *RoadOfLoadedScan(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return nullptr;
    const QByteArray head = f.read(1);
    const quint8 kind = head.isEmpty() ? 0 : quint8(head.at(0));
    const Drive *d = gApp.SelectedDrive;
    for (const ReaderRoad &road : kRoads)
        if (road.fileSysKind == kind && (kind != FileSysFat || (d && d->Disk()) == (road.driveKind == DriveKindDiskImage)))
            return &road;
    if (kind == FileSysFat)
        return RoadNamed(QStringLiteral("fat"));
    return nullptr;
}

// What the tool prints and saves after a scan (or a load): the tree, the
// summary (MiB/s over `bytes`), the reader's view, the hashes, then the
// scan-information file and the saved files. The exit code.
int Report(QCoreApplication &app, const Options &options, const ReaderRoad &road, quint32 sectorSize, double seconds,
           qint64 bytes)
{
    Totals totals;
    if (FoundEntry *root = gApp.FoundListHead)
        PrintTree(road, root->id, QString(), false, sectorSize, options.times, totals, 0);
    std::printf("entries=%llu files=%llu folders=%llu deleted=%llu seconds=%.3f MiB/s=%.1f\n",
                static_cast<unsigned long long>(totals.entries), static_cast<unsigned long long>(totals.files),
                static_cast<unsigned long long>(totals.folders), static_cast<unsigned long long>(totals.deleted),
                seconds, double(bytes) / (1024.0 * 1024.0) / seconds);
    road.describe();
    PrintHashes();

    int exitCode = 0;
    if (!options.saveInfo.isNull() && !SaveScanInfo(app, options.saveInfo))
        exitCode = 1;
    if (!options.saveDir.isNull())
        SaveEverything(app, options);
    return exitCode;
}

// --vm with --volume: the page's entries of the image, the one with that id
// scanned as it stands.
int ScanVmPageVolume(QCoreApplication &app, const Options &options, const ReaderRoad &road)
{
    const QString path = QFileInfo(options.vm).absoluteFilePath();
    // The program's APFS prober, which gives the page its APFS entries.
    InstallApfsVolumeProber();
    gApp.VmImageMode = 1;
    gApp.VmImageType = VmImageKindOf(path);
    const auto leave = [] {
        PurgeDriveList(DrivePurge::ScannedSource);
        FreeVmPartitionRecords();
        gApp.VmImageMode = 0;
    };
    if (LoadVmImageDrives(path).status == VmImageLoad::InvalidFile) {
        leave();
        return Fail(QStringLiteral("cannot open the virtual-machine image %1").arg(options.vm));
    }
    const uint id = options.volume.toUInt();
    Drive *drive = nullptr;
    for (Drive *d = gApp.DriveList; d && !drive; d = d->Next)
        if (d->Id == id && IsVmImageVolume(*d))
            drive = d;
    if (!drive) {
        leave();
        return Fail(QStringLiteral("the image has no volume entry %1").arg(id));
    }
    gApp.SelectedDrive = drive;
    const qint64 count = drive->Volume()->SectorCount;
    const double seconds = road.scan(app, options.deep);
    const int exitCode = Report(app, options, road, 512, seconds, count * 512);
    ClearFoundModel();
    DeleteReaders();
    leave();
    return exitCode;
}

// --image-row: the row of the disk image at that first sector, chosen and
// scanned as the Recover From Image page chooses and scans it.
void LeaveImageRow()
{
    FreeGlobalDriveList();
    gApp.SelectedDrive = nullptr;
    gApp.ImageFileMode = 0;
}

// The drive of the row at --image-row, selected, when it is of
// `fileSysKind`; else null with the reason in `error` (and the list left).
Drive *SelectImageRow(const Options &options, quint8 fileSysKind, QString *error)
{
    const QString path = QFileInfo(options.image).absoluteFilePath();
    const quint64 start = options.imageRow.toULongLong();
    int marker = -1;
    for (const ImageVolumeRow &row : ListImageVolumes(path)) {
        if (row.firstSector == start) {
            marker = row.fsKindText.toInt();
            break;
        }
    }
    if (marker < 0) {
        *error = QStringLiteral("%1 lists no volume at sector %2").arg(options.image).arg(start);
        return nullptr;
    }
    SelectImageVolume(path, qint64(start), marker, 0, 0);
    Drive *drive = gApp.SelectedDrive;
    const VolumeRecord *volume = drive ? drive->Volume() : nullptr;
    if (!volume) {
        LeaveImageRow();
        *error = QStringLiteral("the row at sector %1 gives no drive").arg(start);
        return nullptr;
    }
    std::fprintf(stderr, "# row drive: %s, %s, kind %u, sectors %lld\n", qPrintable(drive->GetDisplayName()),
                 qPrintable(volume->GetFsName()), unsigned(volume->FileSysKind), static_cast<long long>(volume->SectorCount));
    if (volume->FileSysKind != fileSysKind) {
        *error = QStringLiteral("the row at sector %1 is %2, not --fs %3").arg(start).arg(volume->GetFsName(), options.fs);
        LeaveImageRow();
        return nullptr;
    }
    return drive;
}

int ScanImageRow(QCoreApplication &app, const Options &options, const ReaderRoad &road)
{
    QString error;
    Drive *drive = SelectImageRow(options, road.fileSysKind, &error);
    if (!drive)
        return Fail(error);
    const VolumeRecord *volume = drive->Volume();
    const auto leave = [] { LeaveImageRow(); };
    gApp.ImageFileMode = 1;
    const quint32 sectorBytes = qMax<quint32>(volume->SectorUnits, 1) * 512;
    const qint64 bytes = volume->SectorCount * qint64(sectorBytes);
    const double seconds = road.scan(app, options.deep);
    const int exitCode = Report(app, options, road, sectorBytes, seconds, bytes);
    ClearFoundModel();
    DeleteReaders();
    leave();
    return exitCode;
}

// The volume at --start of the disk the dispatcher reads (a virtual-machine
// disk or RAID set of `diskSectors`) as a drive, then the scan as for an image.
int ScanDispatcherVolume(QCoreApplication &app, const Options &options, const ReaderRoad &road, qint64 diskSectors,
                         const QString &name)
{
    const qint64 start = options.start.toLongLong();
    if (start >= diskSectors)
        return Fail(QStringLiteral("--start lies past the virtual disk's %1 sectors").arg(diskSectors));
    qint64 count = diskSectors - start;
    ScanPartitionTable(0x80, 0, 1, MediaFixed);
    for (const ProbedPartition *p = gApp.DiskPartitionList.head; p; p = p->next)
        if (qint64(p->start) == start && p->count)
            count = qMin<qint64>(qint64(p->count), count);
    FreePartitionLists();

    Drive *drive = NewDrive(DriveKindVolume);
    drive->SetDisplayName(name);
    VolumeRecord *volume = drive->Volume();
    volume->StartSector = start;
    volume->SectorCount = count;
    volume->EndSector = start + count - 1;
    volume->SectorUnits = 1;
    volume->FsCode = road.fsCode;
    volume->FileSysKind = road.fileSysKind;
    volume->DriveNumber = 0x80;
    gApp.SelectedDrive = drive;

    const double seconds = road.scan(app, options.deep);
    const int exitCode = Report(app, options, road, 512, seconds, count * 512);
    ClearFoundModel();
    DeleteReaders();
    FreeDrive(drive);
    gApp.SelectedDrive = nullptr;
    return exitCode;
}

// --vm: the volume of the opened virtual-machine disk.
int ScanVmVolume(QCoreApplication &app, const Options &options, const ReaderRoad &road)
{
    const QString path = QFileInfo(options.vm).absoluteFilePath();
    gApp.VmImageMode = 1;
    VirtualMachineZozozudi reader;
    int exitCode = 0;
    if (!OpenVmImageFile(reader, VmImageKindOf(path), path)) {
        exitCode = Fail(QStringLiteral("cannot open the virtual-machine image %1").arg(options.vm));
    } else {
        if (const qint64 missing = VmDiskMissingBytes(); missing > 0)
            std::fprintf(stderr, "# the image's files hold %lld bytes less than its disk; those read as missing\n",
                         static_cast<long long>(missing));
        exitCode = ScanDispatcherVolume(app, options, road, VmDiskSizeBytes() / 512, QFileInfo(path).fileName());
    }
    gApp.VmImageMode = 0;
    return exitCode;
}

// --forensic: the volume of the forensic image, read through the sector
// dispatcher and the program's forensic image reader.
int ScanForensicVolume(QCoreApplication &app, const Options &options, const ReaderRoad &road)
{
    InstallProgramImageParser();
    if (!OpenProgramImage(options.forensic))
        return Fail(QStringLiteral("cannot open the forensic image %1").arg(options.forensic));
    ForensicImageParser &parser = ProgramImageParser();
    gApp.ImageFilePath = parser.ImagePath;
    const int exitCode = ScanDispatcherVolume(app, options, road, parser.MediaSize / 512,
                                              QFileInfo(parser.ImagePath).fileName());
    if (const quint64 failed = parser.FailedReads())
        std::fprintf(stderr, "# %llu reads met missing or damaged parts of the image\n",
                     static_cast<unsigned long long>(failed));
    gApp.ImageFilePath.clear();
    parser.FreeReadTables();
    parser.Reset();
    return exitCode;
}

// --raid: the volume of the assembled RAID set.
int ScanRaidVolume(QCoreApplication &app, const Options &options, const ReaderRoad &road)
{
    RaidSetup setup;
    qint64 sectors = 0;
    if (const QString error = setup.Install(options.raid, &sectors); !error.isEmpty()) {
        std::fprintf(stderr, "scan_image: %s\n", qPrintable(error));
        return 1;
    }
    return ScanDispatcherVolume(app, options, road, sectors, QStringLiteral("RAID %1").arg(options.raid.raid));
}

void PrintDiscTree(quint32 parentId, const QString &prefix, Totals &t, int depth)
{
    if (depth > 512)
        return;
    QList<FoundEntry *> children = gApp.FoundChildrenIndex.values(parentId);
    std::reverse(children.begin(), children.end());
    for (FoundEntry *e : children) {
        if (e->id == parentId || e->typeState == kTypeLevelCategory || e->typeState == kTypeLevelExtension)
            continue;
        const bool folder = IsFolderEntry(*e);
        const QString path = prefix + QString::fromUtf16(e->name ? e->name : u"");
        ++t.entries;
        folder ? ++t.folders : ++t.files;
        std::printf("0\t%c\t%llu\t%s\t%llu\n", folder ? 'd' : 'f', static_cast<unsigned long long>(e->size),
                    path.toUtf8().constData(), static_cast<unsigned long long>(e->location));
        if (folder)
            PrintDiscTree(e->id, path + QLatin1Char('/'), t, depth + 1);
    }
}

// The scan of the selected disc `drive` of `info`: its tree, summary and save.
int ScanSelectedDisc(QCoreApplication &app, const Options &options, CCDInfo &info, const OpticalDriveRecord *drive)
{
    FoundTreeFeed feed;
    gApp.CdReader = new CDFilesys(&info);
    gApp.CdReader->Feed = &feed;

    QElapsedTimer timer;
    timer.start();
    {
        QCDDVDScanThread thread;
        QObject::connect(&thread, &QThread::finished, &app, &QCoreApplication::quit);
        thread.StartScan(1);
        app.exec();
        thread.wait();
    }
    const double seconds = qMax(timer.nsecsElapsed() / 1e9, 1e-9);
    Totals totals;
    if (gApp.FoundListHead)
        PrintDiscTree(gApp.FoundListHead->id, QString(), totals, 0);
    const qint64 bytes = qint64(drive->DiscSectors) * 2048;
    std::printf("entries=%llu files=%llu folders=%llu deleted=0 seconds=%.3f MiB/s=%.1f\n",
                static_cast<unsigned long long>(totals.entries), static_cast<unsigned long long>(totals.files),
                static_cast<unsigned long long>(totals.folders), seconds, double(bytes) / (1024.0 * 1024.0) / seconds);
    std::fprintf(stderr, "# disc: %u sessions, %llu sectors, %s\n", drive->SessionCount,
                 static_cast<unsigned long long>(drive->DiscSectors),
                 qPrintable(drive->Sessions ? drive->Sessions->FileSystemText : QString()));
    if (!options.saveDir.isNull()) {
        gApp.OpticalSourceSelected = 1;
        SaveEverything(app, options);
        gApp.OpticalSourceSelected = 0;
    }
    ClearFoundModel();
    return 0;
}

// --fs optical: the image in a drive, enumerated, selected and scanned.
int ScanOpticalImage(QCoreApplication &app, const Options &options)
{
    const QString path = QFileInfo(options.image).absoluteFilePath();
    DiscImageDrive disc(path);
    OpticalDriveRecord *drive = disc.Drive();
    if (!drive)
        return Fail(QStringLiteral("cannot read the disc image %1").arg(options.image));
    return ScanSelectedDisc(app, options, disc.Info, drive);
}

// --fs optical --image-row: the disk image's UDF row opened as a disc.
int ScanUdfImageRow(QCoreApplication &app, const Options &options)
{
    QString error;
    Drive *drive = SelectImageRow(options, FileSysUdf, &error);
    if (!drive)
        return Fail(error);
    CCDInfo info;
    gApp.OpticalDriveInfo = &info;
    int exitCode = 1;
    if (OpenUdfVolumeAsDisc(*drive, &error))
        exitCode = ScanSelectedDisc(app, options, info, info.SelectedDrive);
    else
        std::fprintf(stderr, "# %s\n", qPrintable(error));
    delete gApp.CdReader;
    gApp.CdReader = nullptr;
    gApp.OpticalDriveHandle.reset();
    gApp.OpticalSourceSelected = 0;
    gApp.ScannedOpticalDrive = nullptr;
    gApp.OpticalDriveInfo = nullptr;
    info.FreeDriveList();
    LeaveImageRow();
    return exitCode;
}

// --fs aff4l: the container analysed, its drive selected, its tree built.
int ScanLogicalImage(QCoreApplication &app, const Options &options, const ReaderRoad &road)
{
    const QString path = QFileInfo(options.image).absoluteFilePath();
    int exitCode = 1;
    if (AnalyseProgramCloudImage(path) == 0) {
        exitCode = Fail(QStringLiteral("%1 holds no AFF4-L streams").arg(options.image));
    } else {
        Drive *drive = gApp.DriveList;
        while (drive && drive->Next)
            drive = drive->Next;
        gApp.SelectedDrive = drive;
        const double seconds = road.scan(app, true);
        exitCode = Report(app, options, road, 512, seconds, QFileInfo(path).size());
    }
    ClearFoundModel();
    DeleteReaders();
    ProgramCloudParser().FreeStreams();
    gApp.SelectedDrive = nullptr;
    FreeGlobalDriveList();
    gApp.ImageFilePath.clear();
    gApp.ImageFileMode = 0;
    return exitCode;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Options options;
    QStringList args = app.arguments();
    QString error = TakeRaidOptions(args, options.raid);
    if (error.isEmpty())
        error = ParseArguments(args, options);
    if (!error.isEmpty())
        return Fail(error + QStringLiteral(" (usage: scan_image --fs ntfs|fat|exfat|hfs|btrfs|ext|apfs|raw|aff4l --mode quick|deep "
                                           "[--categories LIST] [--times] [--hash CODES] [--save-info FILE] "
                                           "[--save DIR [--zip single|per-file]] [--location PATH] [--stop-after MS] "
                                           "IMAGE | --vm FILE --start SECTOR | --forensic FILE --start SECTOR | --vm FILE --volume ID | --raid L,KB,ORDER,DELAY --member FILE|missing ... --start SECTOR)"));
    if (!options.stopAfter.isNull())
        StopAfter(options.stopAfter.toInt());
    if (options.fs == QLatin1String("optical")) {
        if (const QString bad = ApplyCategories(options.categories); !bad.isEmpty())
            return Fail(bad);
        return options.imageRow.isNull() ? ScanOpticalImage(app, options) : ScanUdfImageRow(app, options);
    }
    const ReaderRoad *road = options.loadInfo.isNull() ? RoadNamed(options.fs) : nullptr;
    if (!road && options.loadInfo.isNull())
        return Fail(QStringLiteral("the %1 reader is not available yet").arg(options.fs));
    if (road && road->deepOnly && !options.deep)
        return Fail(QStringLiteral("the %1 scan has only --mode deep").arg(options.fs));
    if (road && !road->location && !options.location.isNull())
        return Fail(QStringLiteral("the %1 reader has no --location here").arg(options.fs));
    if (const QString bad = ApplyCategories(options.categories); !bad.isEmpty())
        return Fail(bad);
    if (const QString bad = ApplyHashing(options.hash); !bad.isEmpty())
        return Fail(bad);
    // The built-in signature list the build writes next to this program's folder.
    gApp.HeaderFilePath = QCoreApplication::applicationDirPath() + QStringLiteral("/../HeaderFile64.cfg");
    gApp.LoadFileHeaderRecords();
    if (gApp.ActiveHeaderList.empty())
        return Fail(QStringLiteral("no signature list at %1").arg(gApp.HeaderFilePath));

    if (!options.loadInfo.isNull()) {
        ThreadForSavingScanInfo loader;
        QElapsedTimer timer;
        timer.start();
        const bool loaded = LoadScanInfo(app, options.loadInfo, options.password, loader);
        const double seconds = qMax(timer.nsecsElapsed() / 1e9, 1e-9);
        const ReaderRoad *loadedRoad = loaded ? RoadOfLoadedScan(options.loadInfo) : nullptr;
        int exitCode = 1;
        if (loadedRoad) {
            const quint32 units = gApp.SelectedDrive->Volume() ? gApp.SelectedDrive->Volume()->SectorUnits
                                                               : gApp.SelectedDrive->Disk()->SectorUnits;
            exitCode = Report(app, options, *loadedRoad, qMax<quint32>(units, 1) * 512, seconds,
                              QFileInfo(options.loadInfo).size());
        }
        ClearFoundModel();
        DeleteReaders();
        ProgramCloudParser().FreeStreams();
        FreeGlobalDriveList();
        return exitCode;
    }
    if (road->fileSysKind == FileSysLogicalImage)
        return ScanLogicalImage(app, options, *road);

    if (!options.forensic.isNull())
        return ScanForensicVolume(app, options, *road);
    if (!options.vm.isNull())
        return options.volume.isNull() ? ScanVmVolume(app, options, *road) : ScanVmPageVolume(app, options, *road);
    if (!options.imageRow.isNull())
        return ScanImageRow(app, options, *road);
    if (options.raid.Given())
        return ScanRaidVolume(app, options, *road);

    const QString path = QFileInfo(options.image).absoluteFilePath();
    const platform::RawDevice image = platform::RawDevice::Open(path);
    const qint64 imageBytes = image.IsOpen() ? image.Size() : -1;
    if (imageBytes < 512)
        return Fail(QStringLiteral("cannot read the image %1").arg(options.image));
    const quint32 sectorSize = DeclaredSectorSize(image, road->declaredSectorSize);
    Drive *drive = road->fileSysKind == FileSysApfs ? SelectApfsVolume(path, imageBytes)
                                                    : SelectImageDrive(*road, path, imageBytes, sectorSize);
    if (!drive)
        return Fail(QStringLiteral("no APFS volume in %1").arg(options.image));
    // HFS+ and HFSX ("H+", "HX") or classic HFS ("BD"): the signature at byte 1024.
    if (road->fileSysKind == FileSysHfsPlus) {
        char signature[2] = {};
        if (image.ReadAt(1024, signature, 2) == 2 && signature[0] == 'B' && signature[1] == 'D')
            drive->Volume()->FileSysKind = FileSysHfs;
    }
    if (options.secretKind != BitLockerSecret::None) {
        QString why;
        if (!drive->Volume() || !UnlockBitLockerVolume(*drive, image, options.secretKind, options.secret, &why)) {
            std::fprintf(stderr, "scan_image: %s\n", qPrintable(why));
            FreeDrive(drive);
            return 1;
        }
        gApp.BitLockerMode = 1;
        std::fprintf(stderr, "# BitLocker volume unlocked: %s\n", qPrintable(drive->Volume()->GetFsName()));
    }
    if (VolumeRecord *volume = drive->Volume(); volume && !options.nasKind.isNull()) {
        volume->NasKind = quint8(options.nasKind.toUInt());
        volume->NasFields[1] = qint64(options.treeRoot.toULongLong());
    }

    ImageFolderLocator inside(path);
    std::unique_ptr<platform::ScopedLocations> locations;
    if (!options.location.isNull()) {
        gApp.LocationScanKind = 3;
        gApp.LocationScanPath = options.location;
        const bool mounted = QFileInfo(options.location).isAbsolute() && QFileInfo(options.location).isDir();
        if (!mounted)
            locations = std::make_unique<platform::ScopedLocations>(&inside);
        std::fprintf(stderr, "# location: %s\n", mounted ? "a folder of a mount" : "a path inside the volume");
    }
    gApfsPassword = options.password;
    const double seconds = road->scan(app, options.deep);
    int exitCode = Report(app, options, *road, sectorSize, seconds, imageBytes);
    if (gApfsUnlockFailed) {
        std::fprintf(stderr, "# Scan Failed: the APFS volume could not be opened or unlocked\n");
        exitCode = 1;
    }
    if (!options.location.isNull() && gApp.ExFatReader && !gApp.ExFatReader->LocationError.isEmpty()) {
        std::fprintf(stderr, "# %s\n", qPrintable(gApp.ExFatReader->LocationError));
        exitCode = 1;
    }
    gApp.LocationScanKind = 0;
    ClearFoundModel();
    DeleteReaders();
    FreeDrive(drive);
    return exitCode;
}