// The volume the FAT engine (fs/fat, GlobalApp::FatReader) was last set up
// for. The disk code needs it to tell FAT16 from FAT32 when a boot sector
// leaves it open, but sits below the engine: the engine installs the reader
// of these two values when it is created.
#pragma once

#include <QtGlobal>

struct FatReaderVolume
{
    qint64 VolumeSectorCount = 0; // sectors of the volume
    quint32 SectorUnits = 0;      // its sector size in 512-byte units
};

// Fills `out` from GlobalApp::FatReader; false when there is no reader (or
// the engine is not linked).
using FatReaderVolumeQuery = bool (*)(FatReaderVolume &out);
extern FatReaderVolumeQuery QueryFatReaderVolume;
