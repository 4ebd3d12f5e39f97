// The extents-overflow searches on arbitrary bytes served through the image
// path. The first input byte chooses: bit 0 classic HFS, bits 1-2 the node
// size 512 << n; the next four bytes are the file id searched for; the rest
// is the extents file itself (one extent from block 1, blocks of 512 bytes),
// its header node giving the root. The search from the root, the walk of
// the classic tree, the search over every node as a leaf run and the fork
// lists of a file whose eight extents end short of its size must all end
// without a crash or a hang.
#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "fs/common/NodeChain.h"
#include "fs/hfs_apfs/MacFileSys.h"
#include "model/FoundEntry.h"

#include <QString>

#include <cstdint>
#include <cstring>
#include <memory>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const int fd = memfd_create("hfs-extents", 0);
    if (fd < 0 || size < 5 || size > (1u << 20))
        return 0;
    const quint8 choice = data[0];
    const quint32 fileId = ReadBigEndian32(data + 1);
    data += 5;
    size -= 5;
    if (ftruncate(fd, 0) != 0 || (size && pwrite(fd, data, size, 512) != ssize_t(size)))
        return 0;

    static MacFileSys *reader = [] { return EnsureHfsReader(); }();
    gApp.DeepScanFlag = 0;
    gApp.ScanStopRequested = 0;
    gApp.ResultViewMode = 1;
    reader->InitScanState();
    reader->SectorUnits = 1;
    reader->ImageSource = 1;
    reader->VolumeKind = (choice & 1) ? FileSysHfs : FileSysHfsPlus;
    reader->VolumeSectors = qint64((size + 512) / 512) + 1;
    reader->SetSourcePathText(QStringLiteral("/proc/self/fd/%1").arg(fd));
    reader->SectorsPerBlock = 1;
    reader->VolumeHeader.blockSize = 512;
    reader->Mdb.blockSize = 512;
    reader->Mdb.firstBlockSector = 0;
    reader->ExtentsNodeSize = quint16(512u << ((choice >> 1) & 3));
    auto *extent = new HfsExtent{};
    extent->start = 1;
    extent->count = quint32(size / 512) + 1;
    AppendToChain(reader->ExtentsFileExtents, reader->ExtentsFileExtentsTail, extent);
    reader->ExtentsExtentCount = 1;
    reader->ExtentsHeader.rootNode = size >= 20 ? ReadBigEndian32(data + 16) : 0;
    quint64 root = 0;
    reader->ExtentsRootSector = reader->ExtentsNodeOffset(reader->ExtentsHeader.rootNode, root) ? qint64(root / 512) : 0;

    for (quint8 fork : {quint8(0), quint8(0xFF)}) {
        HfsExtentList list;
        reader->FindExtentsInNode(fileId, fork, 0, list);
        list.Free();
        FreeHfsExtents(reader->FindExtentsByNodeWalk(fileId, fork));
    }

    // Every node as a run of leaf nodes found in free space.
    for (quint64 at = 512; at + reader->ExtentsNodeSize <= size + 512; at += reader->ExtentsNodeSize) {
        auto *run = new HfsLinkedNodeRun{};
        run->firstSector = qint64(at / 512);
        run->sectorCount = reader->ExtentsNodeSize / 512;
        AppendToChain(reader->ExtentsNodeRuns, reader->ExtentsNodeRunsTail, run);
    }
    {
        HfsExtentList list;
        reader->FindExtentsInLeafList(fileId, 0, list);
        list.Free();
    }

    // A file whose own extents end short of its size.
    FoundEntry entry{};
    entry.id = fileId;
    entry.attributes = kAttrFile;
    entry.fsKind = FsHfsPlus;
    entry.size = quint64(1) << 40;
    HfsEntryForks f{};
    f.resourceSize = entry.size;
    for (int i = 0; i < 8; ++i) {
        f.dataExtents[i] = {quint32(1 + i), 1};
        f.resourceExtents[i] = {quint32(1 + i), 1};
    }
    const std::unique_ptr<FoundEntryForks> forks(PackEntryForks(f));
    entry.forks = forks.get();
    for (quint32 deep : {0u, 1u}) {
        gApp.DeepScanFlag = quint8(deep);
        FreeHfsExtents(reader->GetDataForkExtents(&entry));
        FreeHfsExtents(reader->GetResourceForkExtents(&entry));
    }
    gApp.DeepScanFlag = 0;
    reader->ResetScanData();
    return 0;
}
