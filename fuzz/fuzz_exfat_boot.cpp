// Boot-sector acceptance of the exFAT reader on arbitrary volumes: the input
// is the volume's first sectors (sector 0 and its backup at sector 12 among
// them), read through the image path. An accepted boot sector must give a
// usable geometry; nothing may crash or hang.
#include "core/GlobalApp.h"
#include "fs/fat/CexFAT.h"

#include <QString>

#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const int fd = memfd_create("exfat-boot", 0);
    if (fd < 0 || size > (1u << 20))
        return 0;
    if (ftruncate(fd, 0) != 0 || (size && pwrite(fd, data, size, 0) != ssize_t(size)))
        return 0;
    if (ftruncate(fd, off_t(qMax<size_t>(size, 16 * 512))) != 0)
        return 0;

    static CexFAT *reader = EnsureExFatReader();
    reader->InitScanState();
    reader->SectorUnits = 1;
    reader->ImageMode = 1;
    reader->SetImagePathText(QStringLiteral("/proc/self/fd/%1").arg(fd));
    const int judged = reader->JudgeBootSectors();
    if (judged) {
        Check(reader->SectorsPerCluster != 0);
        Check(quint64(reader->SectorsPerCluster) * 512 <= (32u << 20));
        Check(reader->FatLength != 0 && quint64(reader->FatLength) < quint64(reader->VolumeLength) / 10);
        Check(reader->FatOffset != 0 && reader->ClusterCount != 0);
        Check(judged == 1 || reader->SectorsPerCluster % 2 == 0);
    }
    return 0;
}
