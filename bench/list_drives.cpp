// Developer tool: the drive list as the pages would get it.
//
//   list_drives --image FILE [--units N]
//     runs the image pages' order over FILE (the volumes of its tables or of
//     its first sector, else the APFS volumes of its GPT, else the whole file
//     as a raw drive); N is the sector size in 512-byte units (default 1).
//   list_drives --vm FILE
//     opens FILE as a virtual-machine disk (VMDK, or VDI, VHD, VHDX, QCOW2 by
//     the name's suffix, QCOW2 also by its magic) and prints
//       vm <size in bytes> <kind>
//     (kind: the VMDK createType, "vdi <image type>", "vhd <disk type>",
//     "vhdx", "qcow2 <version>[ zstd]"), for QCOW2 its backing files and
//     internal snapshots
//       backing <file name>   snapshot <id> <name> <date seconds> <disk bytes>
//     then one line per partition the partition-table walker finds
//     through the sector dispatcher in virtual-machine mode:
//       partition <start> <count> <kind>
//     and for VHDX the partitions its open listed:
//       vhdx-mbr <start> <count> <type> <code>  or  vhdx-gpt <first> <last> <code>
//     then the entries the virtual-machine partition page makes of it, in
//     the drive-line form below behind "entry\t" (the disk with id 0 and
//     origin 11, the volumes "VMDK-Vol n", ... with ids from 1 and origin
//     10; APFS volumes through the installed prober), "corrupt" when the
//     page would call the image corrupt, and "missing <bytes>" when part of
//     the virtual disk lies outside its files.
//     A file that does not open: one line on stderr (with the reader's
//     sentence when it gave one), exit code 1.
//   list_drives --ldm FILE
//     reads FILE (a raw disk image, through the image-file branch of the
//     dispatcher) as the virtual-machine page lists a disk: plain MBR
//     partitions, GPT basic-data and APFS partitions and the volumes of a
//     dynamic disk's database, one line per volume:
//       volume <start> <size> <type code> <extent start> ...
//     (the starts of a dynamic volume's extents; none for other volumes).
//     A dynamic disk without its private header: a line on stderr, exit 1.
//   list_drives --raid LEVEL,BLOCK_KB,ORDER,DELAY --member FILE|missing ...
//     assembles the virtual RAID set of the member files (cli/engine/RaidMembers.h)
//     and prints its size and the partitions the partition-table walker
//     finds on it through the sector dispatcher in RAID mode:
//       raid <sectors>
//       partition <start> <count> <kind>
//     then the partitions the RAID search's own readers list, the strict
//     ones and the lenient ones (the type in hex, "fail" when the strict
//     reader refuses the table):
//       raid-partition strict|lenient <start> <count> <type>
//     A set that cannot be assembled: one line on stderr, exit code 1.
//   list_drives --disk FILE --disk FILE ...
//     the files as physical disks 0, 1, ... (no volumes of this system): the
//     normal build, with the NAS arrays found on them, then the disk lines
//     and the NAS volumes' lines (name: the subvolume or the file system's
//     last mount point; label "Synology Disk", "QNAP Disk", "Asustor Disk").
//     A file that does not open: one line on stderr, exit code 1.
//   list_drives --forensic FILE
//     analyses FILE as the Load Case page does (E01, S01, Ex01, AFF, split
//     DD, IMG, BIN; a set from any of its members), on its parse thread, and prints its kind, size and member
//     files, then the drives the analysis added, in the drive-line form
//     below: the image as a disk (kind 6) and its volumes (kind 10), or
//     the image as a volume (kind 7, with the APFS volumes of a container):
//       forensic <type code> <bytes> <members>
//       member <number> <path>   (absent and refused members: "missing")
//       notice <sentence>        (what the opening found wrong, one each)
//     An image that does not open: one line on stderr, exit code 1; one
//     that opens with notices (a member missing, refused, truncated or
//     damaged, a size claimed past its data): exit code 5, as salvorix-cli.
//     FILE named *.aff4l or starting as an AFF4-L container: its streams and details (bench/CloudImageListing.h).
//   list_drives --forensic-details FILE
//     the Load Case page's check and details of FILE, without opening it:
//       verify <0 unusable | 6 disk | 7 volume>
//     then, unless 0, the detail map of its kind sorted by key, the size
//     the gatherer left and its notices:  KEY=VALUE ...  media <bytes>
//     notice <sentence> ...   (exit code 5 when there is one)
//   list_drives
//     builds the program-wide list from this system's disks and volumes,
//     with the Mac volumes merged in.
//
// One line per drive, tab-separated:
//   id kind name label type start count end fs-kind fs-name bitlocker
// (disks: id kind "disk" size-text units sectors). Bad arguments: one line
// on stderr, exit code 2.
#include "CloudImageListing.h"
#include "CommandLine.h"
#include "cli/engine/RaidMembers.h"
#include "cli/engine/DriveListing.h"
#include "core/GlobalApp.h"
#include "disk/DriveList.h"
#include "disk/DriveRecords.h"
#include "disk/DynamicDisk.h"
#include "disk/ImageVolumes.h"
#include "disk/NodeChain.h"
#include "disk/PartitionTables.h"
#include "disk/VirtualMachineDisk.h"
#include "forensic/image/ForensicImageParser.h"
#include "forensic/image/ThreadForensicImageParser.h"
#include "disk/VmClusterImages.h"
#include "fs/ext_btrfs/BTRFSVol.h"
#include "fs/hfs_apfs/APFSVol.h"
#include "raid_vm/engine/VmImageDrives.h"
#include "raid_vm/raid_engine/RaidPartitionReader.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>

namespace {

void PrintDrive(QTextStream &out, const Drive *d)
{
    if (const DiskRecord *disk = d->Disk()) {
        out << d->Id << '\t' << d->Kind << "\tdisk\t" << disk->GetSizeText() << '\t' << disk->SectorUnits << '\t'
            << disk->SectorCount << '\n';
        return;
    }
    const VolumeRecord *v = d->Volume();
    if (!v)
        return;
    out << d->Id << '\t' << d->Kind << '\t' << v->GetShortName() << '\t' << v->GetLabel() << '\t' << v->GetTypeText()
        << '\t' << v->StartSector << '\t' << v->SectorCount << '\t' << v->EndSector << '\t' << v->FileSysKind << '\t'
        << v->GetFsName() << '\t' << v->BitLocker << '\n';
}

// The partition page's entries of the image at `path`.
void ListVmPageEntries(QTextStream &out, const QString &path)
{
    InstallApfsVolumeProber();
    gApp.VmImageType = VmImageKindOf(path);
    const VmImageLoadResult result = LoadVmImageDrives(path);
    for (const Drive *d = gApp.DriveList; d; d = d->Next) {
        if (IsVmImageDisk(*d) || IsVmImageVolume(*d)) {
            out << "entry\t";
            PrintDrive(out, d);
        }
    }
    if (result.dynamicHeaderMissing || result.status != VmImageLoad::Listed)
        out << "corrupt\n";
    if (result.missingBytes > 0)
        out << "missing\t" << result.missingBytes << '\n';
    FreeGlobalDriveList();
    FreeVmPartitionRecords();
    RemoveApfsVolumeProber();
}

int ListVmDisk(const QString &file)
{
    const QString path = QFileInfo(file).absoluteFilePath();
    gApp.VmImageMode = 1;
    VirtualMachineZozozudi reader;
    const quint32 kind = VmImageKindOf(path);
    if (!OpenVmImageFile(reader, kind, path)) {
        const QString why = VmImageOpenProblem();
        std::fprintf(stderr, "list_drives: %s is no virtual-machine disk this system reads%s%s\n", qPrintable(file),
                     why.isEmpty() ? "" : ": ", qPrintable(why));
        return 1;
    }
    QTextStream out(stdout);
    out << "vm\t" << VmDiskSizeBytes() << '\t';
    if (kind == 1)
        out << gApp.VmdkCreateType;
    else if (kind == 2)
        out << "vdi " << gApp.VdiImageType;
    else if (kind == 3)
        out << "vhd " << gApp.VhdDiskType;
    else if (kind == 4)
        out << "vhdx";
    else
        out << VmClusterImageKind().toLower().replace(QLatin1String(" v"), QLatin1String(" "));
    out << '\n';
    for (const QString &backing : VmImageBackingFiles())
        out << "backing\t" << backing << '\n';
    for (const VmImageSnapshot &s : VmImageSnapshots())
        out << "snapshot\t" << s.Id << '\t' << s.Name << '\t' << s.DateSeconds << '\t' << s.DiskBytes << '\n';
    ScanPartitionTable(0x80, 0, 1, MediaFixed);
    for (const ProbedPartition *p = gApp.DiskPartitionList.head; p; p = p->next)
        out << "partition\t" << p->start << '\t' << p->count << '\t' << p->kind << '\n';
    for (const VhdxPartitionRecord &p : qAsConst(gApp.VhdxMbrPartitions))
        out << "vhdx-mbr\t" << p.StartSector() << '\t' << p.SectorCount() << '\t' << p.Type() << '\t' << p.FsCode << '\n';
    for (const VhdxPartitionRecord &p : qAsConst(gApp.VhdxGptPartitions))
        out << "vhdx-gpt\t" << p.FirstLba << '\t' << p.LastLba << '\t' << p.FsCode << '\n';
    FreePartitionLists();
    ListVmPageEntries(out, path);
    out.flush();
    gApp.VmImageMode = 0;
    return 0;
}

int ListDynamicDisk(const QString &file)
{
    const QFileInfo info(file);
    if (!info.isFile()) {
        std::fprintf(stderr, "list_drives: %s cannot be read\n", qPrintable(file));
        return 1;
    }
    gApp.ImageFileMode = 1;
    gApp.ImageFilePath = info.absoluteFilePath();
    const bool ok = ListVmImageVolumes(info.size() / 512);
    QTextStream out(stdout);
    for (const VmPartitionNode *n = gApp.VmPartitionsHead; n; n = n->next) {
        out << "volume\t" << n->Start << '\t' << n->Size << '\t' << n->TypeCode;
        for (qint64 start : n->ExtentStarts)
            if (start)
                out << '\t' << start;
        out << '\n';
    }
    out.flush();
    FreeNodeChain(gApp.VmPartitionsHead);
    gApp.VmPartitionsTail = nullptr;
    gApp.ImageFileMode = 0;
    gApp.ImageFilePath.clear();
    if (!ok) {
        std::fprintf(stderr, "list_drives: %s is a damaged dynamic disk (no private header)\n", qPrintable(file));
        return 1;
    }
    return 0;
}

// No volumes of this system: only the disks given are listed.
class NoVolumes final : public platform::VolumeEnumerator
{
public:
    QString VolumeNode(int) const override { return {}; }
};

// Takes every --disk FILE out of `args`; the error's text, or empty.
QString TakeDiskOptions(QStringList &args, QStringList &files)
{
    for (int i = 0; i < args.size();) {
        if (args.at(i) != QLatin1String("--disk")) {
            ++i;
            continue;
        }
        if (i + 1 >= args.size())
            return QStringLiteral("--disk needs a file");
        files << args.at(i + 1);
        args.erase(args.begin() + i, args.begin() + i + 2);
    }
    return {};
}

int ListDiskFiles(const QStringList &files)
{
    MemberFileDisks disks;
    for (const QString &file : files) {
        const QString path = QFileInfo(file).absoluteFilePath();
        if (!platform::RawDevice::Open(path).IsOpen()) {
            std::fprintf(stderr, "list_drives: %s cannot be read\n", qPrintable(file));
            return 1;
        }
        disks.files << path;
    }
    NoVolumes volumes;
    platform::SetDisks(&disks);
    platform::SetVolumes(&volumes);
    InstallNasVolumeFinder();
    {
        QMutexLocker build(&DriveListBuildLock());
        CCreateDiskDriveList builder;
        builder.CreateDriveList();
    }
    QTextStream out(stdout);
    for (const Drive *d = gApp.DriveList; d; d = d->Next) {
        const VolumeRecord *v = d->Volume();
        if (d->Disk() || (v && v->NasKind != 0))
            PrintDrive(out, d);
    }
    out.flush();
    FreeDriveListState();
    ReleaseRaidMembers();
    RemoveNasVolumeFinder();
    platform::SetVolumes(nullptr);
    platform::SetDisks(nullptr);
    return 0;
}

int ListRaidSet(const RaidOptions &options)
{
    RaidSetup setup;
    qint64 sectors = 0;
    if (const QString error = setup.Install(options, &sectors); !error.isEmpty()) {
        std::fprintf(stderr, "list_drives: %s\n", qPrintable(error));
        return 1;
    }
    QTextStream out(stdout);
    out << "raid\t" << sectors << '\n';
    ScanPartitionTable(0x80, 0, 1, MediaFixed);
    for (const ProbedPartition *p = gApp.DiskPartitionList.head; p; p = p->next)
        out << "partition\t" << p->start << '\t' << p->count << '\t' << p->kind << '\n';
    FreePartitionLists();
    RaidPartitionReader reader;
    for (bool strict : {true, false}) {
        const char *name = strict ? "strict" : "lenient";
        if (!reader.ReadDisk(strict))
            out << "raid-partition\t" << name << "\tfail\n";
        for (const RaidPartitionRecord &r : gApp.RaidPartitions)
            out << "raid-partition\t" << name << '\t' << r.Start << '\t' << r.Size << '\t'
                << QString::number(r.TypeCode, 16) << '\n';
    }
    gApp.RaidPartitions.clear();
    out.flush();
    return 0;
}

} // namespace

// The exit of an image that opens with what it lacks named.
constexpr int kIncompleteImage = 5;

// --forensic-details: the check, then the gatherer of the image's kind.
int ListForensicDetails(const QString &file)
{
    ForensicImageParser parser;
    const QString path = QFileInfo(file).absoluteFilePath();
    const int type = ForensicImageTypeOfFile(path);
    const quint8 verdict = parser.VerifyFragments(type, path);
    QTextStream out(stdout);
    out << "verify\t" << verdict << '\n';
    if (verdict == 0)
        return 0;
    const QMap<QString, QString> *details = nullptr;
    switch (type) {
    case ForensicImageEwf:
        parser.GetEwfDetails(path);
        details = &parser.EwfDetails;
        break;
    case ForensicImageEwf2:
        parser.GetEwf2Details(path);
        details = &parser.EwfDetails;
        break;
    case ForensicImageAff:
        parser.GetAffDetails(path);
        details = &parser.AffDetails;
        break;
    case ForensicImageSplitRaw:
    case ForensicImageRawImg:
    case ForensicImageRawBin:
        parser.GetRawImageDetails(type, path);
        details = type == ForensicImageRawImg ? &parser.ImgDetails
                  : type == ForensicImageRawBin ? &parser.BinDetails
                                                : &parser.DdDetails;
        break;
    default:
        std::fprintf(stderr, "list_drives: %s is no sector image (type %d)\n", qPrintable(file), type);
        return 1;
    }
    for (auto it = details->constBegin(); it != details->constEnd(); ++it)
        out << it.key() << '=' << it.value() << '\n';
    out << "media\t" << parser.MediaSize << '\n';
    for (const QString &notice : parser.DetailNotices)
        out << "notice\t" << notice << '\n';
    return parser.DetailNotices.isEmpty() ? 0 : kIncompleteImage;
}

// --forensic: the image through the Load Case page's parse thread.
int ListForensicImage(const QString &file)
{
    if (IsCloudImageName(file))
        return ListCloudImage(file, PrintDrive);
    InstallProgramImageParser();
    InstallApfsVolumeProber();
    ForensicImageParser &parser = ProgramImageParser();
    const QString path = QFileInfo(file).absoluteFilePath();
    {
        ThreadForensicImageParser thread;
        thread.StartParse(ForensicImageTypeOfFile(path), path);
        thread.wait();
    }
    if (!parser.IsSectorImageType() || parser.MediaSize <= 0) {
        std::fprintf(stderr, "list_drives: %s opens as no forensic image (type %d)\n", qPrintable(file),
                     parser.ImageType);
        RemoveApfsVolumeProber();
        return 1;
    }
    QTextStream out(stdout);
    const QStringList members = parser.Members();
    out << "forensic\t" << parser.ImageType << '\t' << parser.MediaSize << '\t' << members.size() << '\n';
    for (int i = 0; i < members.size(); ++i)
        out << "member\t" << i + 1 << '\t' << (members.at(i).isEmpty() ? QStringLiteral("missing") : members.at(i))
            << '\n';
    const QStringList notices = parser.OpenNotices();
    for (const QString &notice : notices)
        out << "notice\t" << notice << '\n';
    for (const Drive *d = gApp.DriveList; d; d = d->Next) {
        if (d->Kind == DriveKindDiskImage)
            out << d->Id << '\t' << d->Kind << "\tdisk\t" << d->GetSizeText() << '\t' << d->Disk()->SectorUnits << '\t'
                << d->Disk()->SectorCount << '\n';
        else
            PrintDrive(out, d);
    }
    out.flush();
    FreeGlobalDriveList();
    gApp.ImageFilePath.clear();
    RemoveApfsVolumeProber();
    return notices.isEmpty() ? 0 : kIncompleteImage;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    RaidOptions raid;
    const QString raidError = TakeRaidOptions(args, raid);
    QStringList diskFiles;
    const QString diskError = TakeDiskOptions(args, diskFiles);
    const CommandLine line = ParseCommandLine(args, {QStringLiteral("--image"), QStringLiteral("--units"),
                                                                       QStringLiteral("--vm"), QStringLiteral("--ldm"),
                                                                       QStringLiteral("--forensic"),
                                                                       QStringLiteral("--forensic-details")});
    const QString forensic = line.values.value(QStringLiteral("--forensic"));
    const QString forensicDetails = line.values.value(QStringLiteral("--forensic-details"));
    const QString image = line.values.value(QStringLiteral("--image"));
    const QString vm = line.values.value(QStringLiteral("--vm"));
    const QString ldm = line.values.value(QStringLiteral("--ldm"));
    bool ok = true;
    const quint32 units = line.values.value(QStringLiteral("--units"), QStringLiteral("1")).toUInt(&ok);
    if (!line.error.isEmpty() || !line.files.isEmpty() || !ok || units == 0 || units > 128
        || !raidError.isEmpty() || !diskError.isEmpty()
        || (!vm.isEmpty() + !image.isEmpty() + !ldm.isEmpty() + raid.Given() + !diskFiles.isEmpty() + !forensic.isEmpty()
                + !forensicDetails.isEmpty()
            > 1)) {
        std::fprintf(stderr, "usage: list_drives [--image FILE [--units N] | --vm FILE | --ldm FILE | --forensic FILE | "
                             "--forensic-details FILE | --raid LEVEL,BLOCK_KB,ORDER,DELAY --member FILE|missing ... | --disk FILE ...]\n");
        return 2;
    }
    if (!diskFiles.isEmpty())
        return ListDiskFiles(diskFiles);
    if (raid.Given())
        return ListRaidSet(raid);
    if (!ldm.isEmpty())
        return ListDynamicDisk(ldm);
    if (!vm.isEmpty())
        return ListVmDisk(vm);
    if (!forensic.isEmpty())
        return ListForensicImage(forensic);
    if (!forensicDetails.isEmpty())
        return ListForensicDetails(forensicDetails);

    if (image.isEmpty())
        headless::BuildSystemDriveList();
    else
        headless::BuildImageDriveList(image, units);

    QTextStream out(stdout);
    for (const Drive *d = gApp.DriveList; d; d = d->Next)
        PrintDrive(out, d);
    out.flush();
    headless::ReleaseDriveList();
    return 0;
}
