// The deep scan's node tests on arbitrary bytes: the first input byte
// chooses the node size (512, 4,096 or 8,192 bytes, or the input's own
// length up to 8,192) and the rest is the node, zero-padded to it. The
// catalog and extents-overflow leaf tests must end without reading outside
// the node; an accepted extents leaf is then run through the back-link sort
// and the chain order of a reader with a one-extent extents file.
#include "fs/common/NodeChain.h"
#include "fs/hfs_apfs/MacFileSys.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > 8193)
        return 0;
    static const quint16 kSizes[] = {512, 4096, 8192, 0};
    quint16 nodeSize = kSizes[data[0] & 3];
    if (nodeSize == 0)
        nodeSize = quint16(size - 1);
    // Exactly the node: a read past it is a fault the sanitizer shows.
    std::vector<quint8> node(nodeSize ? nodeSize : 1, 0);
    std::memcpy(node.data(), data + 1, qMin<size_t>(size - 1, nodeSize));

    quint8 kind = 0;
    MacFileSys::IsCatalogLeafNode(node.data(), nodeSize, &kind);
    quint32 back = 0, forward = 0;
    const quint64 blocks = (data[0] & 4) ? 1014 : 0xFFFFFFFFull;
    if (!MacFileSys::IsExtentsLeafNode(node.data(), nodeSize, blocks, &back, &forward))
        return 0;

    static MacFileSys *reader = [] { return EnsureHfsReader(); }();
    reader->InitScanState();
    reader->SectorUnits = 1;
    reader->SectorsPerBlock = 8;
    reader->VolumeHeader.blockSize = 4096;
    reader->ExtentsNodeSize = 4096;
    auto *extent = new HfsExtent{};
    extent->start = 2;
    extent->count = 8;
    AppendToChain(reader->ExtentsFileExtents, reader->ExtentsFileExtentsTail, extent);
    reader->ExtentsExtentCount = 1;
    // Three runs: this node at the forward link's place, one it links to and one unlinked.
    for (int i = 0; i < 3; ++i) {
        auto *run = new HfsLinkedNodeRun{};
        run->firstSector = i == 1 ? qint64(2 + (forward & 7)) * 8 : 100 + i;
        run->sectorCount = 8;
        run->backwardLink = i == 0 ? 0 : back + quint32(i);
        run->forwardLink = i == 0 ? forward : forward + quint32(i);
        run->chainOrder = 10000000;
        AppendToChain(reader->ExtentsNodeRuns, reader->ExtentsNodeRunsTail, run);
    }
    reader->SortNodeRunsByBackLink(reader->ExtentsNodeRuns, false);
    reader->OrderNodeRunsByChain(reader->ExtentsNodeRuns);
    reader->InitScanState();
    return 0;
}
