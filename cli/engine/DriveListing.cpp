/*
 * Fills the program's one global drive list from the system's drives, a plain image, a
 * virtual-machine or forensic container, or a RAID set, and turns its entries into plain facts for
 * a listing. The builders install the volume probers they need before listing, and a matching
 * release function frees the list and removes them. All of this works on shared state in gApp, so
 * one source is listed at a time, and Drive pointers taken from the list end with it.
 */
#include "cli/engine/DriveListing.h"
#include "cli/engine/HeadlessScan.h"
#include "cli/engine/RaidMembers.h"

#include "core/GlobalApp.h"
#include "disk/DriveList.h"
#include "disk/DrivePurge.h"
#include "disk/VirtualMachineDisk.h"
#include "forensic/image/ForensicImageParser.h"
#include "forensic/image/ForensicVolumes.h"
#include "raid_vm/engine/VmImageDrives.h"
#include "raid_vm/raid_engine/RaidPartitionReader.h"
#include "raid_vm/raid_engine/RaidSearch.h"
#include "disk/DriveRecords.h"
#include "disk/ImageVolumes.h"
#include "disk/PartitionTables.h"
#include "fs/ext_btrfs/BTRFSVol.h"
#include "fs/hfs_apfs/APFSVol.h"
#include "platform/RawDevice.h"
#include "saving/SaveDestination.h"

#include <QFileInfo>
#include <QMutexLocker>

#include <memory>

namespace headless {

namespace {
// Replaced at each forensic open, including one that fails, so the notices can still be read after
// a failure. Closing the source does not clear them.
QStringList gForensicNotices;
}

const QStringList &ForensicSourceNotices()
{
    return gForensicNotices;
}

void BuildSystemDriveList()
{
    InstallApfsVolumeProber();
    InstallNasVolumeFinder();
    // Held to the end of the function, so the added Mac volumes fall under the same lock as the
    // list itself.
    QMutexLocker build(&DriveListBuildLock());
    CCreateDiskDriveList builder;
    builder.CreateDriveList();
    DriveServices().AddMacVolumes();
}

void BuildImageDriveList(const QString &image, quint32 units)
{
    InstallApfsVolumeProber();
    InstallNasVolumeFinder();
    AddImageDrives(image, units);
    // The image pages list a file system that fills the image whole, but
    // whose boot sector their table walk does not take (ext, BTRFS, HFS+,
    // FAT and NTFS of small clusters), as the raw drive; here it is listed
    // under its own name, as a volume a scan --volume reads.
    const Drive *only = gApp.DriveList;
    // Only a list of exactly one raw image volume is replaced; an image that gave partitions or
    // several entries stays as it was listed.
    if (!only || only->Next || !IsRawImageVolume(*only))
        return;
    const platform::RawDevice file = platform::RawDevice::Open(image);
    // An image that does not open, or whose file system is not recognised, keeps its raw entry, as
    // do APFS and logical images.
    const ReaderRoad *road = file.IsOpen() ? RoadOfVolume(file) : nullptr;
    if (!road || road->fileSysKind == FileSysApfs || road->fileSysKind == FileSysLogicalImage)
        return;
    // Taken before the list is freed, because `only` points into it.
    const quint64 sectors = quint64(only->Volume()->SectorCount);
    char magic[2] = {};
    // The HFS+ volume header lies 1024 bytes into the volume, and its signature is HX for the HFSX
    // variant. A short read counts as not HFSX.
    const bool hfsx = file.ReadAt(1024, magic, 2) == 2 && magic[0] == 'H' && magic[1] == 'X';
    {
        QMutexLocker build(&DriveListBuildLock());
        FreeGlobalDriveList();
    }
    gApp.PartitionWalk.RecordCount = 0;
    // The volume starts at sector 0 and spans the whole image.
    AddListedImageVolume(image, units, 0, sectors, road->fileSysKind, hfsx, QString());
}

// Since kind 1 is also the answer for unknown names, it counts as a virtual machine only with the
// vmdk suffix in any case: disk.VMDK passes, while a disk.img of kind 1 goes on to the forensic
// test and is Plain if that finds nothing.
ImageContainer ContainerOfImage(const QString &path)
{
    // The kind goes by the name (a QCOW2 image by its magic too); VMDK is
    // the kind of any other name.
    if (VmImageKindOf(path) != 1 || QFileInfo(path).suffix().compare(QLatin1String("vmdk"), Qt::CaseInsensitive) == 0)
        return ImageContainer::VirtualMachine;
    switch (ForensicImageTypeOfFile(path)) {
    case ForensicImageEwf:
    case ForensicImageEwf2:
    case ForensicImageAff:
    case ForensicImageSplitRaw: return ImageContainer::Forensic;
    default: return ImageContainer::Plain;
    }
}

// Any container other than VirtualMachine takes the forensic road. Each failure sets `why` and
// releases what was set up so far, so the caller has nothing to undo after false.
bool BuildContainerDriveList(const QString &path, ImageContainer container, QString *why)
{
    InstallApfsVolumeProber();
    if (container == ImageContainer::VirtualMachine) {
        gApp.VmImageMode = 1;
        gApp.VmImageType = VmImageKindOf(path);
        const VmImageLoadResult load = LoadVmImageDrives(path);
        // Only InvalidFile counts as failure here; any other load status is reported as opened.
        if (load.status == VmImageLoad::InvalidFile) {
            *why = QStringLiteral("the virtual-machine disk does not open");
            ReleaseContainer(container);
            return false;
        }
        return true;
    }
    InstallProgramImageParser();
    const bool opened = OpenProgramImage(path);
    // Copied before the result is tested, because ReleaseContainer resets the parser on failure.
    gForensicNotices = ProgramImageParser().OpenNotices();
    if (!opened) {
        *why = QStringLiteral("the forensic image does not open");
        ReleaseContainer(container);
        return false;
    }
    // The image's volumes; while they are listed the dispatcher serves them.
    DiscoverVolumes();
    if (!gApp.DriveList) {
        *why = QStringLiteral("the forensic image holds no sectors");
        ReleaseContainer(container);
        return false;
    }
    return true;
}

// Opens the image without listing its volumes. ImageFilePath is set only on success, and
// CloseForensicSource clears it again.
bool OpenForensicSource(const QString &path)
{
    InstallProgramImageParser();
    const bool opened = OpenProgramImage(path);
    gForensicNotices = ProgramImageParser().OpenNotices();
    if (!opened)
        return false;
    gApp.ImageFilePath = path;
    return true;
}

void CloseForensicSource()
{
    gApp.ImageFilePath.clear();
    ProgramImageParser().FreeReadTables();
    ProgramImageParser().Reset();
}

void ReleaseContainer(ImageContainer container)
{
    // Cleared first, as it may point into the list freed below.
    gApp.SelectedDrive = nullptr;
    if (container == ImageContainer::VirtualMachine) {
        PurgeDriveList(DrivePurge::ScannedSource);
        FreeVmPartitionRecords();
        gApp.VmImageMode = 0;
    } else if (container == ImageContainer::Forensic) {
        // The list goes before the parser behind it is reset. The common tail then frees the list
        // again, by then already empty; for a Plain container that tail is all that runs.
        FreeGlobalDriveList();
        CloseForensicSource();
    }
    FreeGlobalDriveList();
    FreePartitionLists();
    RemoveApfsVolumeProber();
}

namespace {
// Holds the installed RAID setup for as long as its drives are listed; ReleaseRaid drops it after
// the list.
std::unique_ptr<RaidSetup> gRaid;
}

bool BuildRaidDriveList(const RaidOptions &options, QString *why)
{
    // Clears an earlier RAID set, so the function can be called again without a release in
    // between. It also removes the APFS prober, which is why that is installed only further down.
    ReleaseRaid();
    gRaid = std::make_unique<RaidSetup>();
    qint64 sectors = 0;
    // Install reports success by an empty text and gives the members' length in `sectors`, kept as
    // the fallback size.
    if (const QString error = gRaid->Install(options, &sectors); !error.isEmpty()) {
        *why = error;
        ReleaseRaid();
        return false;
    }
    InstallApfsVolumeProber();
    RaidPartitionReader reader;
    if (!reader.ReadDisk(true)) {
        *why = QStringLiteral("no partition table was found on the RAID set's virtual disk");
        ReleaseRaid();
        return false;
    }
    // The size has to be settled before the virtual drives are added to the list.
    ComputeVirtualRaidSize();
    // The members' own length when the member rows (which the dialog fills) give none.
    if (gApp.RaidVirtualSectors <= 0)
        gApp.RaidVirtualSectors = sectors;
    RaidSearch::AddVirtualRaidDrives(false);
    return true;
}

void ReleaseRaid()
{
    // The order runs from user to owner: the selection, the drive list, the partitions, and last
    // the setup they were built on.
    gApp.SelectedDrive = nullptr;
    FreeGlobalDriveList();
    gApp.RaidPartitions.clear();
    gApp.RaidDriveListChanged = false;
    gRaid.reset();
    RemoveApfsVolumeProber();
}

// Gives null when no entry has the id. The result belongs to the list and must not be used after a
// release.
Drive *DriveWithId(int id)
{
    for (Drive *d = gApp.DriveList; d; d = d->Next)
        if (d->Id == id)
            return d;
    return nullptr;
}

// Counterpart of BuildSystemDriveList and BuildImageDriveList: unlike ReleaseContainer, it also
// removes the NAS volume finder those two install.
void ReleaseDriveList()
{
    FreeGlobalDriveList();
    FreePartitionLists();
    RemoveApfsVolumeProber();
    RemoveNasVolumeFinder();
}

namespace {

QString KindText(quint8 kind)
{
    // Several kinds share one text, so the kind cannot be told back from it. A kind without a case
    // of its own reads as a plain volume.
    switch (kind) {
    case DriveKindFixedDisk: return QStringLiteral("disk");
    case DriveKindRemovableDisk: return QStringLiteral("removable disk");
    case DriveKindDiskImage:
    case DriveKindRemovableDiskImage: return QStringLiteral("disk image");
    case DriveKindVolumeImage: return QStringLiteral("volume image");
    case DriveKindImageVolume: return QStringLiteral("image volume");
    case DriveKindFoundPartition:
    case DriveKindFoundPartition18:
    case DriveKindFoundPartition19:
    case DriveKindFoundPartition22:
    case DriveKindFoundPartition23:
    case DriveKindImageFoundPartition: return QStringLiteral("found partition");
    case DriveKindRebuiltPartition:
    case DriveKindImageRebuiltPartition: return QStringLiteral("rebuilt partition");
    case DriveKindRawVolume: return QStringLiteral("raw volume");
    case DriveKindVirtualRaidDisk: return QStringLiteral("RAID disk");
    case DriveKindVirtualRaidVolume: return QStringLiteral("RAID volume");
    case DriveKindLinuxVolume: return QStringLiteral("Linux volume");
    case DriveKindMacPartition: return QStringLiteral("Mac partition");
    case DriveKindApfsVolume: return QStringLiteral("APFS volume");
    case DriveKindNasBtrfsVolume: return QStringLiteral("NAS volume");
    default: return QStringLiteral("volume");
    }
}

} // namespace

// Takes a disk's facts from its disk record and otherwise from the volume record. An entry with
// neither keeps only its id, kind and source.
ListedDrive FactsOf(const Drive &drive)
{
    ListedDrive f;
    f.id = drive.Id;
    f.kind = KindText(drive.Kind);
    f.source = SourceStoragePath(&drive, false);
    if (const DiskRecord *disk = drive.Disk()) {
        f.name = drive.GetDisplayName().isEmpty() ? disk->GetSizeText() : drive.GetDisplayName();
        // SectorUnits is the sector size in steps of 512 bytes, with 0 taken as 1: 1000 sectors of
        // 8 units are 4096000 bytes.
        f.bytes = disk->SectorCount * qint64(qMax<quint32>(disk->SectorUnits, 1)) * 512;
        return f;
    }
    const VolumeRecord *v = drive.Volume();
    if (!v)
        return f;
    const qint64 units = qMax<quint32>(v->SectorUnits, 1);
    f.name = v->GetShortName().isEmpty() ? drive.GetDisplayName() : v->GetShortName();
    // Told in 512-byte sectors whatever the volume's own sector size: start sector 256 with 8
    // units becomes 2048.
    f.startSector = v->StartSector * units;
    f.bytes = v->SectorCount * units * 512;
    // A region without a file system carries the FAT geometry the search by
    // content reads it with, not a file system of its own.
    f.fileSystem = v->RawRegion == 16 ? QString() : v->GetFsName();
    f.label = v->GetLabel();
    // BitLocker is named first when both marks are set; a volume with neither gets an empty text.
    f.encryption = v->BitLocker ? QStringLiteral("BitLocker") : v->EncryptedApfs ? QStringLiteral("APFS") : QString();
    return f;
}

} // namespace headless
