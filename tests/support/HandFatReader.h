// The FAT reader of a scan made by hand over an image file: no geometry
// of its own, a volume of 2048 sectors of 512 bytes, read from `source`.
// For the tests and benches that keep and load such scans.
#pragma once

#include "fs/fat/DosPartition.h"

#include <QString>

inline CDosPartition *HandFatReader(const QString &source)
{
    CDosPartition *fat = EnsureFatReader();
    fat->FatSize = 0;
    fat->SectorsPerCluster = 0;
    fat->SectorUnits = 1;
    fat->DriveNumber = 255;
    fat->VolumeStartSector = 0;
    fat->VolumeSectorCount = 2048;
    fat->VolumeEndSector = 2047;
    fat->SetSourcePathText(source);
    return fat;
}
