#include "cli/engine/DriveListing.h"

#include "core/GlobalApp.h"
#include "disk/DriveList.h"
#include "disk/DriveRecords.h"
#include "disk/ImageVolumes.h"
#include "disk/PartitionTables.h"
#include "fs/ext_btrfs/BTRFSVol.h"
#include "fs/hfs_apfs/APFSVol.h"
#include "saving/SaveDestination.h"

#include <QMutexLocker>

namespace headless {

void BuildSystemDriveList()
{
    InstallApfsVolumeProber();
    InstallNasVolumeFinder();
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
}

Drive *DriveWithId(int id)
{
    for (Drive *d = gApp.DriveList; d; d = d->Next)
        if (d->Id == id)
            return d;
    return nullptr;
}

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

ListedDrive FactsOf(const Drive &drive)
{
    ListedDrive f;
    f.id = drive.Id;
    f.kind = KindText(drive.Kind);
    f.source = SourceStoragePath(&drive, false);
    if (const DiskRecord *disk = drive.Disk()) {
        f.name = drive.GetDisplayName().isEmpty() ? disk->GetSizeText() : drive.GetDisplayName();
        f.bytes = disk->SectorCount * qint64(qMax<quint32>(disk->SectorUnits, 1)) * 512;
        return f;
    }
    const VolumeRecord *v = drive.Volume();
    if (!v)
        return f;
    const qint64 units = qMax<quint32>(v->SectorUnits, 1);
    f.name = v->GetShortName().isEmpty() ? drive.GetDisplayName() : v->GetShortName();
    f.startSector = v->StartSector * units;
    f.bytes = v->SectorCount * units * 512;
    f.fileSystem = v->GetFsName();
    f.label = v->GetLabel();
    f.encryption = v->BitLocker ? QStringLiteral("BitLocker") : v->EncryptedApfs ? QStringLiteral("APFS") : QString();
    return f;
}

} // namespace headless
