// The program's ext reader made ready for a fuzzed volume: reset, reading
// the wrapped disk as drive 2, the volume as long as the input; the first
// byte chooses the sector size (512 or 4096 bytes).
#pragma once

#include "core/GlobalApp.h"
#include "fs/ext_btrfs/LinuxFileSys.h"

#include <cstddef>
#include <cstdint>

inline LinuxFileSys &ExtReaderOverInput(const uint8_t *data, size_t size)
{
    static LinuxFileSys *reader = EnsureReader(gApp.ExtReader);
    LinuxFileSys &r = *reader;
    r.ResetScanData();
    r.InitScanState();
    r.SectorUnits = (data[0] & 1) ? 8 : 1;
    r.DriveNumber = 2;
    r.VolumeSectorCount = qint64((size + r.SectorBytes() - 1) / r.SectorBytes());
    r.VolumeEndSector = r.VolumeSectorCount;
    return r;
}
