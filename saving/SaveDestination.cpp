/*
 * Names the storage a scan reads, judges whether a destination may take a run's output, and
 * decides whether the whole result counts as marked. SourceStoragePath turns the chosen drive or
 * disc into a path that can serve as the source in CheckDestinationRules. The system questions go
 * through a DestinationProbe, so the rules themselves touch no disk. The optical disc comes from
 * gApp, so it must be selected before its path is asked for.
 */
#include "saving/SaveDestination.h"

#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "disk/OpticalDriveInfo.h"
#include "disk/SectorAccess.h"
#include "platform/TargetFiles.h"

SavingRunTexts gSavingRunTexts;

namespace {

bool IsImageSource(quint8 kind)
{
    // Kinds 11 and 12 are not matched, so a drive of either goes on to the device lookups.
    return (kind >= 6 && kind <= 10) || kind == 13 || kind == 14;
}

} // namespace

QString SourceStoragePath(const Drive *drive, bool opticalSource)
{
    const OpticalDriveRecord *disc = gApp.OpticalDriveInfo ? gApp.OpticalDriveInfo->SelectedDrive : nullptr;
    // A volume read as a disc lies where its drive does.
    if (opticalSource && !(disc && disc->VolumeDisc)) {
        // A name with a slash is refused, so the result is a direct child of /dev: sr0 gives
        // /dev/sr0, while a/b gives an empty path.
        if (!disc || disc->DeviceName.isEmpty() || disc->DeviceName.contains(QLatin1Char('/')))
            return {};
        return QStringLiteral("/dev/") + disc->DeviceName;
    }
    if (!drive)
        return {};
    if (IsImageSource(drive->Kind))
        return drive->GetImagePath();
    // The device the drive was listed (or found again) on, not what its
    // number names now: a rebuild of the list after a device came or went
    // gives the number to another disk.
    if (const platform::DeviceIdentity device = DeviceOfDrive(drive); device.IsKnown() && !device.node.isEmpty())
        return device.node;
    // Only a drive without a known device node is named by its number, from the disk record first
    // and then from the volume record.
    if (const DiskRecord *disk = drive->Disk())
        return DriveNodePath(disk->DriveNumber);
    if (const VolumeRecord *volume = drive->Volume())
        return DriveNodePath(volume->DriveNumber);
    return {};
}

DestinationProbe SystemDestinationProbe()
{
    return {&platform::DestinationOverlapsSource, [](const QString &path) { return platform::FreeBytesAt(path); }};
}

DestinationCheck CheckDestinationRules(const QString &destination, const QString &sourcePath, qint64 required,
                                       const DestinationProbe &probe)
{
    DestinationCheck check;
    if (!sourcePath.isEmpty() && probe.overlapsSource(destination, sourcePath)) {
        check.verdict = DestinationVerdict::OnSource;
        return check;
    }
    check.freeBytes = probe.freeBytes(destination);
    // A count past the signed range is plenty for any marking.
    const qint64 room = check.freeBytes > quint64(INT64_MAX) ? INT64_MAX : qint64(check.freeBytes);
    if (room < required)
        check.verdict = DestinationVerdict::InsufficientSpace;
    return check;
}

quint8 SaveAllFoundRule(const Drive *drive, bool opticalSource, qint64 markedBytes, quint64 foundTotalBytes)
{
    if (opticalSource || !drive)
        return 0;
    // The sign is tested before the cast, since -1 would turn into 18446744073709551615 and could
    // match a huge total. Zero marked of zero found counts as whole.
    const bool whole = markedBytes >= 0 && quint64(markedBytes) == foundTotalBytes;
    switch (drive->Kind) {
    case DriveKindVolume: case DriveKindFoundPartition: case DriveKindRebuiltPartition:
    case DriveKindVolumeImage: case DriveKindImageVolume: case DriveKindImageFoundPartition:
    case DriveKindImageRebuiltPartition:
    case DriveKindVirtualRaidVolume: case DriveKindFoundPartition18: case DriveKindFoundPartition19:
    case DriveKindLinuxVolume: case DriveKindMacPartition: case DriveKindApfsVolume:
    case DriveKindNasBtrfsVolume: {
        const VolumeRecord *volume = drive->Volume();
        if (!volume)
            return 0;
        // An FsCode of 4 is enough by itself, whatever FileSysKind holds.
        if (volume->FsCode == 4 || volume->FileSysKind == FileSysFat || volume->FileSysKind == FileSysExFat
            || volume->FileSysKind == FileSysNtfs)
            return whole ? 1 : 0;
        return 0;
    }
    case DriveKindFixedDisk: case DriveKindRemovableDisk: case DriveKindDiskImage:
    case DriveKindRemovableDiskImage:
        return whole ? 1 : 0;
    default:
        return 0;
    }
}
