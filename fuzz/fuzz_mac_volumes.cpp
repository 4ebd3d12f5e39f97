// Walks arbitrary bytes as a disk through the Mac-volume discovery: the
// Apple partition map (both block sizes, HFS wrappers and classic HFS), the
// GPT walks and the MBR walk with its extended chains, over an in-memory disk
// read through the sector dispatcher (reads past its end fail). An APFS
// prober answers for any sector that carries the container magic. The first
// byte picks the sector size (bit 0: 4096 bytes), the disk kind (bit 1:
// removable) and whether a system volume sits where a found one may land
// (bit 2). The list must stay well-formed and the walk state restored.
#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "fuzz/FuzzApfsProber.h"
#include "disk/ApfsContainerProbe.h"
#include "disk/DriveList.h"
#include "disk/DriveRecords.h"
#include "disk/MacVolumes.h"
#include "disk/SectorAccess.h"
#include "tests/support/MemoryDisk.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const quint8 flags = data[0];
    const quint32 units = (flags & 1) ? 8 : 1;

    MemoryDisk disk;
    disk.bytes = QByteArray(reinterpret_cast<const char *>(data + 1), int(size - 1));
    disk.sectorBytes = units * 512;
    FuzzApfsProber prober;
    gApp.ApfsVolume = &prober;
    {
        ScopedMemoryDisk source(&disk);
        FreeGlobalDriveList();
        gApp.NextDriveId = 257;
        gApp.PartitionWalk = PartitionWalkState();
        Drive *diskDrive = NewDrive((flags & 2) ? DriveKindRemovableDisk : DriveKindFixedDisk);
        diskDrive->Id = 128;
        diskDrive->Disk()->DriveNumber = 0x80;
        diskDrive->Disk()->SectorUnits = units;
        diskDrive->Disk()->SectorCount = disk.bytes.size() / qint64(disk.sectorBytes);
        AppendDrive(diskDrive);
        if (flags & 4) {
            Drive *volume = NewDrive(DriveKindVolume);
            volume->Volume()->DriveNumber = 0x80;
            volume->Volume()->StartSector = flags >> 3;
            AppendDrive(volume);
        }

        GetVol discovery;
        discovery.AddMacVolumes();
        Check(!discovery.Candidates());
        Check(gApp.PartitionWalk.EbrBase == 0);
        Check(!prober.VolumeList);
        const Drive *last = nullptr;
        for (const Drive *d = gApp.DriveList; d; d = d->Next) {
            last = d;
            if (d->Kind == DriveKindMacPartition || d->Kind == DriveKindApfsVolume) {
                const VolumeRecord *v = d->Volume();
                Check(v && v->StartSector >= 0 && v->SectorCount >= 0 && v->EndSector >= 0);
                Check(v->DriveNumber == 0x80 && v->SectorUnits == units && v->ParentDiskId == 128);
            }
        }
        Check(last == gApp.DriveListTail);
        FreeGlobalDriveList();
    }
    gApp.ApfsVolume = nullptr;
    return 0;
}
