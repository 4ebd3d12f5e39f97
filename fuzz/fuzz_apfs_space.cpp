// The APFS deep scan's free-space and leaf tests over a fuzzed container
// held in memory (up to 16 blocks of 4096 bytes): the container superblock,
// its checkpoint descriptor area, the space manager, its chunk-info blocks
// and their bitmaps, then every 512-byte unit through the leaf test and
// each candidate through the leaf parser. The space manager is looked for
// at most four more times, every free range is a non-empty run, and no read
// leaves a block.
#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "fs/common/NodeChain.h"
#include "fs/hfs_apfs/QAPFS.h"
#include "model/FoundModel.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    constexpr size_t kMaxBlocks = 16;
    if (size < 64 || size > kMaxBlocks * kApfsNodeBytes)
        return 0;
    const size_t blocks = (size + kApfsNodeBytes - 1) / kApfsNodeBytes;
    std::vector<quint8> container(blocks * kApfsNodeBytes, 0);
    std::memcpy(container.data(), data, size);

    static QAPFS *reader = EnsureApfsReader();
    ClearFoundModel();
    gApp.SelectedDrive = nullptr;
    gApp.ImageFileMode = 0;
    gApp.ScanCategoryFlags = {};
    gApp.QuickScanFlag = 0;
    gApp.DeepScanFlag = 1;
    reader->InitScanState();
    reader->BlockSourceOverride = [&container, blocks](quint64 block, quint8 *buffer) {
        if (block >= blocks)
            return false;
        std::memcpy(buffer, container.data() + block * kApfsNodeBytes, kApfsNodeBytes);
        return true;
    };
    reader->BlockCount = blocks;
    reader->ReadContainerSuperblock();
    Check(reader->SpacemanRetryCount <= 4);
    for (const ApfsFreeRange *f = reader->FreeRangeList; f; f = f->next)
        Check(f->firstBlock < f->endBlock);

    const quint64 limit = qMax<quint64>(reader->BlockCount, reader->NextObjectId);
    for (size_t unit = 0; unit < container.size() / 512; ++unit) {
        if (!IsApfsLeafCandidate(&container[unit * 512], limit))
            continue;
        ApfsFoundNode node;
        node.position = qint64(unit);
        reader->ParseFoundNode(&node);
    }
    reader->BlockSourceOverride = nullptr;
    reader->ResetScanData();
    ClearFoundModel();
    return 0;
}
