/*
 * Answers questions about a drive from its kind and its disk or volume record. GetSourceDiskNumber
 * calls TakeImageSource first, so asking for a number can also store the image path and mode in
 * gApp; the remaining functions only read. A missing drive or record gives a neutral answer: 0,
 * false or the caller's current value.
 */
#include "fs/common/ReaderSource.h"

#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"

#include <cstring>

quint8 GetSourceDiskNumber()
{
    const Drive *drive = gApp.SelectedDrive;
    if (gApp.LocationScanActive || !drive)
        return 0;
    // This stands before the switch for its side effect as well: an image source records its path
    // here. A location scan has already returned, so it leaves the path alone.
    if (TakeImageSource(drive))
        return 0;
    switch (drive->Kind) {
    case DriveKindFixedDisk: case DriveKindRemovableDisk: case DriveKindOpticalDisc: {
        const DiskRecord *disk = drive->Disk();
        return disk ? disk->DriveNumber : 0;
    }
    case DriveKindVolume: case DriveKindFoundPartition: case DriveKindRebuiltPartition:
    case DriveKindVirtualRaidVolume: case DriveKindFoundPartition18: case DriveKindFoundPartition19:
    case DriveKindLinuxVolume: case DriveKindMacPartition: case DriveKindApfsVolume: {
        const VolumeRecord *volume = drive->Volume();
        return volume ? volume->DriveNumber : 0;
    }
    default:
        return 0;
    }
}

bool TakeImageSource(const Drive *drive)
{
    if (!drive)
        return false;
    // Kinds 13 and 14 lie outside the range 6 to 10 tested below, so they are named one by one.
    if (drive->Kind == DriveKindImageFoundPartition || drive->Kind == DriveKindImageRebuiltPartition)
        gApp.ImageFilePath = Utf16FieldText(drive->ImagePath, 255);
    else if (drive->Kind >= DriveKindDiskImage && drive->Kind <= DriveKindImageVolume)
        gApp.ImageFilePath = drive->GetImagePath();
    else
        return false;
    // Reached only from the two image branches; nothing here sets the mode back to 0 for another
    // drive.
    gApp.ImageFileMode = 1;
    return true;
}

bool IsExtensionSelected(const QString &name)
{
    const int nul = name.indexOf(QChar(0));
    const QStringRef text = nul < 0 ? QStringRef(&name) : name.leftRef(nul);
    const int dot = text.lastIndexOf(QLatin1Char('.'));
    // In "movie." the dot is at index 5 of 6 characters, so no extension follows it.
    if (dot < 0 || dot == text.size() - 1)
        return false;
    // Only the name is upper-cased. The list's entries are compared as they stand, so an entry
    // holding lower-case letters matches nothing.
    const QByteArray extension = text.mid(dot + 1).toString().toUpper().toUtf8();
    for (const QByteArray &selected : qAsConst(gApp.SelectedExtList)) {
        // An entry is read up to its first zero byte, as the list's text fields are.
        if (std::strcmp(selected.constData(), extension.constData()) == 0)
            return true;
    }
    return false;
}

quint8 IsRemovableSource(const Drive *drive)
{
    if (!drive)
        return 0;
    const VolumeRecord *volume = drive->Volume();
    return drive->Kind == DriveKindRemovableDisk
                   || (drive->Kind == DriveKindVolume && volume
                       && volume->GetTypeText() == QLatin1String("REMOVABLE"))
               ? 1
               : 0;
}

quint8 HashLogSourceKindOf(const Drive *drive, bool wholeLocation, quint8 current)
{
    if (wholeLocation)
        return 5;
    if (!drive)
        return current;
    const VolumeRecord *volume = drive->Volume();
    switch (drive->Kind) {
    case DriveKindVolume: case DriveKindFoundPartition: case DriveKindRebuiltPartition:
    case DriveKindVolumeImage: case DriveKindImageVolume: case DriveKindImageFoundPartition:
    case DriveKindImageRebuiltPartition: case DriveKindVirtualRaidVolume: case DriveKindFoundPartition18:
    case DriveKindFoundPartition19:
    case DriveKindLinuxVolume: case DriveKindMacPartition: case DriveKindApfsVolume:
    case DriveKindNasBtrfsVolume:
        // A volume with FsCode 4 is logged as 2 whatever its FileSysKind says; without a record
        // the caller's value stays.
        if (volume)
            return volume->FsCode == 4 ? 2 : volume->FileSysKind;
        return current;
    case DriveKindFixedDisk: case DriveKindRemovableDisk: case DriveKindDiskImage:
    case DriveKindRemovableDiskImage:
        return 2;
    default:
        return current;
    }
}

quint8 HashLogRemovableOf(const Drive *drive, bool wholeLocation)
{
    if (wholeLocation || !drive)
        return 0;
    const VolumeRecord *volume = drive->Volume();
    // The kind and the record are both tested before the type text is read, so other kinds give 0
    // even when they carry a volume record.
    if ((drive->Kind != DriveKindVolume && drive->Kind != DriveKindVolumeImage) || !volume)
        return 0;
    // The type text as the 8-bit code page holds it (32 characters).
    return volume->GetTypeText().left(32).toLatin1().contains("REMOVABLE") ? 1 : 0;
}
