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
//                   [--stop-after MS] [--workers N] IMAGE
// --workers N: the raw scan's signature workers; the other readers' deep
// scans read ahead on N - 1 reading threads beside their own (1: none).
//        scan_image --load-info FILE [--password TEXT] [--save-info FILE] [--save DIR [--zip ...]]
// ntfs, fat, exfat, hfs, ext: IMAGE is one volume, the reader finds its kind
// (FAT12, 16 or 32; HFS+ or HFSX) and geometry itself; raw: IMAGE is a whole disk, searched for
// files by their signatures (deep mode only).
// apfs: IMAGE is an APFS container; the first volume the drive list offers
// of it is scanned; --password TEXT unlocks an encrypted one (the tool's
// stand-in for the password question).
// btrfs: IMAGE is one volume; --nas-kind 1|3 --tree-root ADDR give its
// volume record as the NAS volume mapper fills it (the shared subvolume's
// tree-root address), without them it is a plain volume; --btrfs-member
// FILE (once per other device) puts another device's image on the drive
// list, where the reader finds the members of a volume of several devices.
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
// of the virtual RAID set of the member files (cli/engine/RaidMembers.h), read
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
#include "cli/engine/DiscImageDrive.h"
#include "cli/engine/RaidMembers.h"
#include "cli/engine/HeadlessScan.h"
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
#include "fs/logical_image/LogicalImageFile.h"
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
#include "fs/common/FreeClusterWalk.h"
#include "fs/common/SectorSearchPool.h"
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
#include "platform/PlatformPaths.h"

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

using namespace headless;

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
    QStringList btrfsMembers; // btrfs: the images of the volume's other devices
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
        } else if (a == QLatin1String("--workers")) {
            QString n;
            if (!value(n) || n.toInt() < 1)
                return QStringLiteral("--workers needs a count of 1 or more");
            SectorSearchPool::SetWorkerThreads(n.toInt());
            // The free-space walks and the sector scans of the readers: the
            // scan's own thread and N - 1 reading threads.
            FreeClusterWalk::SetReaderThreads(n.toInt() - 1);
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
        } else if (a == QLatin1String("--btrfs-member")) {
            QString member;
            if (!value(member) || member.isEmpty())
                return QStringLiteral("--btrfs-member needs one value");
            o.btrfsMembers << member;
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
    if (!o.btrfsMembers.isEmpty() && (o.fs != QLatin1String("btrfs") || o.image.isEmpty()))
        return QStringLiteral("--btrfs-member goes with --fs btrfs and an image");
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

// Paths of the files PrintTree printed, for the hash lines; kept only when
// the scan hashed files (ten million paths would double the tool's peak).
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

struct Totals
{
    quint64 entries = 0, files = 0, folders = 0, deleted = 0;
};

void PrintTree(const ReaderRoad &road, quint32 sectorBytes, bool times, Totals &t)
{
    const bool keepPaths = FileHashTable.head != nullptr;
    WalkFoundTree(road, sectorBytes, [&](const TreeEntry &te) {
        const FoundEntry *e = te.entry;
        ++t.entries;
        te.folder ? ++t.folders : ++t.files;
        if (keepPaths && !te.folder)
            PrintedFilePaths.insert(e, te.path);
        if (te.deleted)
            ++t.deleted;
        QString line = QStringLiteral("%1\t%2\t%3\t%4")
                           .arg(te.deleted ? 1 : 0)
                           .arg(te.folder ? QLatin1Char('d') : QLatin1Char('f'))
                           .arg(e->size)
                           .arg(te.path);
        const bool start = te.foundByContent && !te.folder;
        if (start || times)
            line += QLatin1Char('\t') + (start ? QString::number(te.rawStart) : QString());
        if (times)
            line += QStringLiteral("\t%1\t%2")
                        .arg(UnixSeconds(*e, e->modifiedTimeLow, e->modifiedTimeHigh))
                        .arg(UnixSeconds(*e, e->createdTimeLow, e->createdTimeHigh));
        std::printf("%s\n", line.toUtf8().constData());
    });
}

// Marks every found entry and saves it into the folder with the saving run;
// prints its summary line. The questions are answered by the tool:
// "Rename All" for existing names, "Continue" for a stop ("Abort
// Immediately" for the one --stop-after presses).
void SaveEverything(QCoreApplication &app, const Options &o)
{
    for (FoundEntry *e = gApp.FoundListHead; e; e = e->next)
        e->treeMark = kMarkChecked;
    const SavingOutcome run = RunSaving(app, o.saveDir, !o.zip.isNull(), o.zip == QLatin1String("single"),
                                        ScopeIncludeDeleted);
    for (const QString &failure : run.failures)
        std::fprintf(stderr, "# %s\n", failure.toUtf8().constData());
    if (!run.stopReason.isEmpty())
        std::fprintf(stderr, "# %s\n", run.stopReason.toUtf8().constData());
    std::printf("saved=%u failed=%u bytes=%llu seconds=%.3f MiB/s=%.1f\n", run.saved, run.failed,
                static_cast<unsigned long long>(run.bytes), run.seconds,
                double(run.bytes) / (1024.0 * 1024.0) / run.seconds);
}

// Keeps the scan in a scan-information file; false (the reason on stderr)
// when it was not kept.
bool SaveScanInfoFile(QCoreApplication &app, const QString &file)
{
    QString why;
    if (!SaveScanInfo(app, file, &why)) {
        std::fprintf(stderr, "scan_image: %s\n", qPrintable(why));
        return false;
    }
    std::fprintf(stderr, "# scan information: %lld bytes\n", static_cast<long long>(QFileInfo(file).size()));
    return true;
}

// What the tool prints and saves after a scan (or a load): the tree, the
// summary (MiB/s over `bytes`), the reader's view, the hashes, then the
// scan-information file and the saved files. The exit code.
int Report(QCoreApplication &app, const Options &options, const ReaderRoad &road, quint32 sectorSize, double seconds,
           qint64 bytes)
{
    Totals totals;
    PrintTree(road, sectorSize, options.times, totals);
    std::printf("entries=%llu files=%llu folders=%llu deleted=%llu seconds=%.3f MiB/s=%.1f\n",
                static_cast<unsigned long long>(totals.entries), static_cast<unsigned long long>(totals.files),
                static_cast<unsigned long long>(totals.folders), static_cast<unsigned long long>(totals.deleted),
                seconds, double(bytes) / (1024.0 * 1024.0) / seconds);
    road.describe();
    PrintHashes();

    int exitCode = 0;
    if (!options.saveInfo.isNull() && !SaveScanInfoFile(app, options.saveInfo))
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
    for (const QString &notice : parser.OpenNotices())
        std::fprintf(stderr, "# %s\n", qPrintable(notice));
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
                                           "[--save DIR [--zip single|per-file]] [--location PATH] [--stop-after MS] [--workers N] [--btrfs-member FILE ...] "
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
    gApp.HeaderFilePath = platform::SignatureListPath();
    gApp.LoadFileHeaderRecords();
    if (gApp.ActiveHeaderList.empty())
        return Fail(QStringLiteral("no signature list at %1").arg(gApp.HeaderFilePath));

    if (!options.loadInfo.isNull()) {
        ThreadForSavingScanInfo loader;
        QElapsedTimer timer;
        timer.start();
        QString why;
        const bool loaded = LoadScanInfo(app, options.loadInfo, options.password, loader, &why);
        if (!loaded)
            std::fprintf(stderr, "scan_image: %s\n", qPrintable(why));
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
    Drive *drive = SelectSourceDrive(*road, path, image, imageBytes, sectorSize);
    if (!drive)
        return Fail(QStringLiteral("no APFS volume in %1").arg(options.image));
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
    // The other devices of a BTRFS volume, as the drive list shows them.
    Drive *lastMember = nullptr;
    for (const QString &member : options.btrfsMembers) {
        Drive *d = NewDrive(DriveKindVolumeImage);
        VolumeRecord *v = d->Volume();
        v->SectorUnits = 1;
        v->SectorCount = QFileInfo(member).size() / 512;
        v->EndSector = v->SectorCount - 1;
        v->DriveNumber = 255;
        v->FileSysKind = FileSysBtrfs;
        v->FsCode = 1;
        d->SetImagePath(QFileInfo(member).absoluteFilePath());
        (lastMember ? lastMember->Next : gApp.DriveList) = d;
        lastMember = d;
        gApp.DriveListTail = d;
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
    if (lastMember)
        FreeGlobalDriveList();
    return exitCode;
}