// The FAT engine. Its reader joins with the FAT file-system code; the disk
// code already needs the geometry of the volume the engine was last set up
// for, to tell FAT16 from FAT32 when a boot sector leaves it open.
#pragma once

#include <QtGlobal>

class CDosPartition
{
public:
    virtual ~CDosPartition() = default;

    qint64 VolumeSectorCount = 0;  // sectors of the volume last set up
    quint32 VolumeSectorUnits = 0; // its sector size in 512-byte units
};
