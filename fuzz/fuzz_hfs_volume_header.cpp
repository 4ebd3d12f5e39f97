// The HFS+ reader opening an arbitrary volume (its catalog set-up) through
// the image path: the first input byte chooses classic HFS (bit 0) and
// 4096-byte sectors (bit 1), the rest is the volume from its first byte. A header or master
// directory block that is taken must give a block of whole sectors and fork
// sizes from their blocks; block reads anywhere must end without a crash.
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "fs/hfs_apfs/MacFileSys.h"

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
    static const int fd = memfd_create("hfs-volume", 0);
    if (fd < 0 || size < 1 || size > (1u << 20))
        return 0;
    const quint8 choice = data[0];
    ++data;
    --size;
    if (ftruncate(fd, 0) != 0 || (size && pwrite(fd, data, size, 0) != ssize_t(size)))
        return 0;

    static MacFileSys *reader = EnsureHfsReader();
    reader->InitScanState();
    reader->SectorUnits = (choice & 2) ? 8 : 1;
    reader->ImageSource = 1;
    reader->VolumeKind = (choice & 1) ? FileSysHfs : FileSysHfsPlus;
    reader->SetSourcePathText(QStringLiteral("/proc/self/fd/%1").arg(fd));
    reader->OpenCatalog();

    const quint32 sectorBytes = reader->SectorBytes();
    if (reader->SectorsPerBlock != 0) {
        Check(reader->SectorsPerBlock > 0);
        const quint32 blockSize
            = reader->VolumeKind == FileSysHfs ? reader->Mdb.blockSize : reader->VolumeHeader.blockSize;
        Check(quint64(reader->SectorsPerBlock) * sectorBytes == blockSize);
        if (reader->VolumeKind != FileSysHfs) {
            const HfsVolumeHeader &h = reader->VolumeHeader;
            Check(h.signature[0] == 'H' && (h.signature[1] == '+' || h.signature[1] == 'X'));
            Check(h.catalogFile.logicalSize == quint64(blockSize) * h.catalogFile.totalBlocks);
        }
    }
    quint8 buffer[4096];
    for (quint32 block : {0u, 1u, 0xFFFFFFFFu})
        reader->ReadBlock(block, choice, sizeof buffer, buffer);
    reader->ResetScanData();
    return 0;
}
