// Lists arbitrary bytes as a disk-image file in the image pages' order: the
// MBR, extended-record and GPT walks with the boot-record test and the
// BitLocker test, the APFS volumes of a GPT image (a prober that answers for
// any sector with the container magic) and the raw drive. The image is a
// file in memory (memfd). The first byte picks the sector size (bit 0: 4096
// bytes), whether the list holds a drive already (bit 1) and the program's
// own APFS prober instead of the stand-in (bit 2). The list must
// stay well-formed, every drive name the image, the walk state be restored.
#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "fuzz/FuzzApfsProber.h"
#include "disk/ApfsContainerProbe.h"
#include "disk/DriveList.h"
#include "disk/DriveRecords.h"
#include "disk/ImageVolumes.h"
#include "disk/MacVolumes.h"
#include "fs/hfs_apfs/APFSVol.h"

#include <QByteArray>
#include <QString>

#include <sys/mman.h>
#include <unistd.h>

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
    static const int fd = memfd_create("image", 0);
    Check(fd >= 0);
    const quint8 flags = data[0];
    const quint32 units = (flags & 1) ? 8 : 1;
    Check(ftruncate(fd, 0) == 0);
    Check(pwrite(fd, data + 1, size - 1, 0) == ssize_t(size - 1));
    const QString path = QStringLiteral("/proc/self/fd/%1").arg(fd);

    FuzzApfsProber standIn;
    APFSVol real;
    ApfsContainerProbe &prober = (flags & 4) ? static_cast<ApfsContainerProbe &>(real) : standIn;
    gApp.ApfsVolume = &prober;
    FreeGlobalDriveList();
    if (flags & 2) {
        Drive *first = NewDrive(DriveKindVolume);
        first->Id = 65535;
        AppendDrive(first);
    }
    AddImageDrives(path, units);

    Check(gApp.PartitionWalk.EbrBase == 0);
    Check(!prober.VolumeList);
    const Drive *last = nullptr;
    for (const Drive *d = gApp.DriveList; d; d = d->Next) {
        last = d;
        if (d->Kind != DriveKindImageVolume)
            continue;
        const VolumeRecord *v = d->Volume();
        Check(d->GetImagePath() == path);
        Check(v && v->StartSector >= 0 && v->SectorCount >= 0 && v->EndSector >= 0 && v->SectorUnits == units);
    }
    Check(last == gApp.DriveListTail && last != nullptr);
    FreeGlobalDriveList();
    gApp.ApfsVolume = nullptr;
    return 0;
}
