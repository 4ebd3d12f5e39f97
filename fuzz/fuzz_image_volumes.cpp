// Lists arbitrary bytes as a disk-image file in the image pages' order: the
// MBR, extended-record and GPT walks with the boot-record test and the
// BitLocker test, the APFS volumes of a GPT image (a prober that answers for
// any sector with the container magic) and the raw drive. The image is a
// file in memory (memfd). The first byte picks the sector size (bit 0: 4096
// bytes), whether the list holds a drive already (bit 1), the program's
// own APFS prober instead of the stand-in (bit 2) and the forensic road
// instead (bit 3): the image opened as a raw forensic image, its layout
// told, its volumes discovered through the image reader (512-byte sectors);
// the reader knows an image by its name, so this road writes the bytes to
// "image.img" in a folder of the process's own, removed at its end.
// The list must stay well-formed, every drive name the image, the walk
// state be restored.
#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "fuzz/FuzzApfsProber.h"
#include "disk/ApfsContainerProbe.h"
#include "disk/DriveList.h"
#include "disk/DriveRecords.h"
#include "disk/ImageVolumes.h"
#include "disk/MacVolumes.h"
#include "forensic/image/ForensicImageParser.h"
#include "forensic/image/ForensicVolumes.h"
#include "fs/hfs_apfs/APFSVol.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <fcntl.h>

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

// The named image of the forensic road.
struct NamedImage
{
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("image.img"));
    int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_TRUNC, 0600);
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static const int memoryFd = memfd_create("image", 0);
    static NamedImage named;
    const quint8 flags = data[0];
    const bool forensic = (flags & 8) != 0;
    const int fd = forensic ? named.fd : memoryFd;
    Check(fd >= 0);
    const quint32 units = (flags & 1) && !forensic ? 8 : 1;
    Check(ftruncate(fd, 0) == 0);
    Check(pwrite(fd, data + 1, size - 1, 0) == ssize_t(size - 1));
    const QString path = forensic ? named.path : QStringLiteral("/proc/self/fd/%1").arg(fd);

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
    quint8 layout = 0;
    if (forensic) {
        InstallProgramImageParser();
        ForensicImageParser &parser = ProgramImageParser();
        parser.FreeReadTables();
        parser.Reset();
        parser.SetImage(ForensicImageRawImg, path);
        parser.OpenImage();
        layout = DetectImageLayout(path);
        Check(layout == DriveKindDiskImage || layout == DriveKindVolumeImage);
        VolumeBootSectorTest(QByteArray(reinterpret_cast<const char *>(data + 1), int(qMin<size_t>(size - 1, 512))));
        DiscoverVolumes();
    } else {
        AddImageDrives(path, units);
    }

    Check(gApp.PartitionWalk.EbrBase == 0);
    Check(!prober.VolumeList);
    const Drive *last = nullptr;
    const Drive *image = nullptr;
    for (const Drive *d = gApp.DriveList; d; d = d->Next) {
        last = d;
        if (forensic && !image && (d->Kind == DriveKindDiskImage || d->Kind == DriveKindVolumeImage)) {
            image = d;
            Check(d->Kind == layout && d->GetImagePath() == path);
        }
        if (d->Kind != DriveKindImageVolume)
            continue;
        const VolumeRecord *v = d->Volume();
        Check(d->GetImagePath() == path);
        Check(v && v->StartSector >= 0 && v->SectorCount >= 0 && v->EndSector >= 0 && v->SectorUnits == units);
    }
    Check(last == gApp.DriveListTail && (last != nullptr || (forensic && size <= 512)));
    // Only an image shorter than a sector has no drive of its own.
    Check(!forensic || image || size <= 512);
    FreeGlobalDriveList();
    gApp.ImageFilePath.clear();
    gApp.ApfsVolume = nullptr;
    return 0;
}
