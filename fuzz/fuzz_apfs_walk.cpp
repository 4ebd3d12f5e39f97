// The APFS quick scan over a fuzzed container held in memory: the first
// input byte chooses a backup volume (bit 0, every version of each object),
// an unknown container size (bit 1) and the block of the volume's object map
// (the high nibble); the next 8 bytes are the file-system tree's root id and
// the rest, up to 16 blocks of 4096 bytes, is the container. The object map
// walk, the tree walk, the leaves and the listing must end whatever the
// blocks hold (loops, shared children, wrong levels), and every file found
// is walked through its extents.
#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "fs/common/ContentFeed.h"
#include "fs/common/NodeChain.h"
#include "fs/hfs_apfs/QAPFS.h"
#include "model/FoundEntry.h"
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
    if (size < 9 + 64 || size > 9 + kMaxBlocks * kApfsNodeBytes)
        return 0;
    const quint8 choice = data[0];
    const quint64 rootId = ReadLittleEndian64(data + 1);
    data += 9;
    size -= 9;
    const size_t blocks = (size + kApfsNodeBytes - 1) / kApfsNodeBytes;
    std::vector<quint8> container(blocks * kApfsNodeBytes, 0);
    std::memcpy(container.data(), data, size);

    static QAPFS *reader = EnsureApfsReader();
    ClearFoundModel();
    gApp.SelectedDrive = nullptr;
    gApp.ImageFileMode = 0;
    gApp.ScanCategoryFlags = {};
    gApp.QuickScanFlag = 1;
    gApp.DeepScanFlag = 0;
    reader->SwitchNoticeMs = 0;
    reader->InitScanState();
    reader->BlockSourceOverride = [&container, blocks](quint64 block, quint8 *buffer) {
        if (block >= blocks)
            return false;
        std::memcpy(buffer, container.data() + block * kApfsNodeBytes, kApfsNodeBytes);
        return true;
    };
    reader->BlockCount = (choice & 2) ? 0 : blocks;
    reader->BackupVolume = choice & 1;
    reader->VolumeObjectMapAddress = (choice >> 4) % blocks;
    reader->RootTreeId = rootId;
    reader->RunQuickScan();

    quint64 leaves = 0;
    for (const ApfsLeafRef *l = reader->LeafList; l; l = l->next)
        ++leaves;
    // One version per object-map entry of a leaf, each entry fitting a block.
    Check(leaves <= blocks * (kApfsNodeBytes / 4));

    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
        if (e->attributes & kAttrFolder)
            continue;
        quint64 fed = 0;
        const ContentFeedResult r = reader->FeedEntryContent(*e, [&fed](const quint8 *, quint32 n) {
            fed += n;
            return true;
        });
        Check(r.fed == fed && fed <= e->size);
        Check(!r.Whole() || fed == e->size);
        ApfsExtent *extents = QAPFS::GetFileExtents(reader, e);
        for (ApfsExtent *x = extents; x; x = x->next)
            Check(x->logical == 0);
        FreeNodeChain(extents);
    }
    reader->BlockSourceOverride = nullptr;
    reader->ResetScanData();
    ClearFoundModel();
    return 0;
}
