#include "disk/ScanSourceKind.h"

#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"

bool IsVolumeSetKind(quint8 kind)
{
    switch (kind) {
    case 1: case 2: case 3: case 7: case 10: case 13: case 14: case 17: case 18: case 19:
    case 24: case 25: case 26: case 27:
        return true;
    default:
        return false;
    }
}

quint8 EffectiveFileSysKind(const Drive *drive)
{
    if (!drive || !IsVolumeSetKind(drive->Kind) || !drive->Record)
        return 0;
    const VolumeRecord *volume = drive->Volume();
    // A volume the system reports as RAW is read as FAT.
    if (volume->FsCode == 4)
        return FileSysFat;
    return volume->FileSysKind;
}

quint8 SourceFileSysCode()
{
    const Drive *drive = gApp.SelectedDrive;
    if (!drive)
        return 0;
    if (IsWholeDiskSource(drive->Kind))
        return FileSysFat;
    return EffectiveFileSysKind(drive);
}
