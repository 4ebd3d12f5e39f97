// The HFS+ catalog listing on arbitrary bytes served through the image path.
// The first input byte chooses:
//   bit 0 clear: the rest is the catalog file itself (one extent from block
//     1, blocks of 512 bytes), listed with the node size 512 << bits 2-4
//     (at most 8192); bit 1 lists it as classic HFS;
//   bit 0 set: the rest is a whole volume from its first byte, opened
//     (OpenCatalog: headers, extents, the node-size vote) and, when it
//     opens, listed; bit 1 classic HFS, bit 2 4096-byte sectors.
// Either way the whole quick-scan listing runs (lost folders, finalising
// walk, File Type view). It must end without a crash or a hang; an opened
// catalog outside a deep scan has a usable node size.
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "fs/common/NodeChain.h"
#include "fs/hfs_apfs/MacFileSys.h"
#include "model/FoundModel.h"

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
    static const int fd = memfd_create("hfs-catalog", 0);
    if (fd < 0 || size < 1 || size > (1u << 20))
        return 0;
    const quint8 choice = data[0];
    ++data;
    --size;
    // The catalog mode puts block 0 in front of the catalog.
    const bool wholeVolume = (choice & 1) != 0;
    const off_t at = wholeVolume ? 0 : 512;
    if (ftruncate(fd, 0) != 0 || (size && pwrite(fd, data, size, at) != ssize_t(size)))
        return 0;

    static MacFileSys *reader = [] {
        MacFileSys *r = EnsureHfsReader();
        r->SwitchNoticeMs = 0;
        return r;
    }();
    gApp.ScanCategoryFlags = {1, 0, 0, 0, 0, 0, 0, 0};
    gApp.QuickScanFlag = 1;
    gApp.DeepScanFlag = 0;
    gApp.ScanStopRequested = 0;
    reader->InitScanState();
    reader->SectorUnits = wholeVolume && (choice & 4) ? 8 : 1;
    reader->ImageSource = 1;
    reader->VolumeKind = (choice & 2) ? FileSysHfs : FileSysHfsPlus;
    reader->VolumeSectors = qint64((size + size_t(at)) / reader->SectorBytes()) + 1;
    reader->SetSourcePathText(QStringLiteral("/proc/self/fd/%1").arg(fd));

    if (wholeVolume) {
        if (reader->OpenCatalog()) {
            Check(reader->CatalogNodeSize >= 512 && reader->CatalogNodeSize % 512 == 0);
            reader->ListCatalog();
        }
    } else {
        const quint32 shift = qMin<quint32>((choice >> 2) & 7, 4);
        reader->CatalogNodeSize = quint16(512u << shift);
        if (reader->VolumeKind == FileSysHfs) {
            reader->Mdb.blockSize = 512;
            reader->Mdb.firstBlockSector = 0;
        } else {
            reader->VolumeHeader.blockSize = 512;
        }
        reader->SectorsPerBlock = 1;
        auto *extent = new HfsExtent{};
        extent->start = 1;
        extent->count = quint32(size / 512) + 1;
        AppendToChain(reader->CatalogExtents, reader->CatalogExtentsTail, extent);
        reader->ListCatalog();
    }
    ClearFoundModel();
    reader->TreeFeed().Reset();
    reader->ResetScanData();
    return 0;
}
