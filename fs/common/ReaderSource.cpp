#include "fs/common/ReaderSource.h"

#include "disk/DriveRecords.h"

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
    case 1: case 2: case 3: case 7: case 10: case 13: case 14: case 17: case 18: case 19:
    case 24: case 25: case 26: case 27:
        if (volume)
            return volume->FsCode == 4 ? 2 : volume->FileSysKind;
        return current;
    case 0: case 4: case 6: case 9:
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
    if ((drive->Kind != DriveKindVolume && drive->Kind != DriveKindVolumeImage) || !volume)
        return 0;
    // The type text as the 8-bit code page holds it (32 characters).
    return volume->GetTypeText().left(32).toLatin1().contains("REMOVABLE") ? 1 : 0;
}
