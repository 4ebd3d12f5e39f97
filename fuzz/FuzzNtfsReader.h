// An NTFS reader over the wrapped disk (FuzzWrappedDisk.h): fresh scan
// state, sectors of 512 bytes, a volume of `volumeSectors` from sector 0.
#pragma once

#include "fs/ntfs/NTFileSys.h"

inline void PrepareWrappedNtfsReader(NTFileSys &reader, qint64 volumeSectors)
{
    reader.InitScanState();
    reader.SectorUnits = 1;
    reader.DriveNumber = 2;
    reader.VolumeSectors = volumeSectors;
    reader.LastSector = volumeSectors - 1;
}
