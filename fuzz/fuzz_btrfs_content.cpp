// Arbitrary bytes as BTRFS file data. The first byte picks the test: the
// expansion of a compressed extent of one of the three kinds (the rest of
// the input as its stored bytes, the second and third bytes giving the
// expanded size; each expansion gives exactly that size, or less with a
// reason), or a file-system tree leaf (the input's first 4096 bytes,
// or 16,384 when the second byte is odd, at volume byte 65,536) whose extent items are parsed and every file they
// give walked over a volume that repeats the input, logical addresses equal
// to physical ones. Every expansion and walk must end, stay inside its
// buffers and never feed more than the file's size.
#include "core/GlobalApp.h"
#include "disk/SectorEngines.h"
#include "fs/ext_btrfs/BTRFS.h"
#include "fs/ext_btrfs/BtrfsStructures.h"
#include "fuzz/FuzzWrappedDisk.h"
#include "model/FoundModel.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr quint32 kLeafAt = 65536;

class RepeatDisk final : public SectorEngines
{
public:
    const uint8_t *data = nullptr;
    size_t size = 0;

    quint32 VmReadSectors(qint64 lba, void *buffer, quint32 count, int write) override
    {
        if (write || lba < 0)
            return 0;
        auto *out = static_cast<uint8_t *>(buffer);
        const quint64 start = quint64(lba) * 512;
        for (quint32 i = 0; i < count; ++i) {
            const quint64 at = start + i;
            out[i] = at >= kLeafAt && at - kLeafAt < size ? data[at - kLeafAt] : data[at % size];
        }
        return 1;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    SilenceQtMessages();
    if (size < 4 || size > (1 << 20))
        return 0;
    const uint8_t mode = data[0] % 4;
    if (mode != 0) {
        const quint32 limit = quint32(data[1] | (data[2] << 8)) * 2 % (btrfs::kMaxCompressedExtent + 1);
        std::vector<quint8> out;
        // LZO's segments: the sector sizes of 4 KiB and 16 KiB volumes.
        const quint32 sectorBytes = data[1] & 1 ? 16384 : 4096;
        const char *why = btrfs::DecompressExtent(mode, data + 3, quint32(size - 3), limit, sectorBytes, out);
        if (why ? out.size() >= limit && limit > 0 : out.size() != limit)
            std::abort();
        return 0;
    }
    const quint32 nodeSize = data[1] & 1 ? 16384 : 4096;
    if (size < nodeSize)
        return 0;
    ClearFoundModel();
    RepeatDisk disk;
    disk.data = data;
    disk.size = size;
    {
        ScopedSectorEngines engines(&disk);
        BeginWrappedScan();
        BTRFS reader;
        reader.DriveNumber = 2;
        reader.SectorUnits = 1;
        reader.SourceSectors = 1 << 16;
        reader.Superblock = std::make_unique<btrfs::SuperblockInfo>();
        reader.Superblock->nodeSize = nodeSize;
        reader.ChunkMappings = {{quint64(1) << 25, 0, 0}};
        std::vector<quint8> leaf(data, data + nodeSize);
        const btrfs::NodeHeader header = btrfs::ReadNodeHeader(leaf.data());
        reader.ParseFsTreeLeaf(kLeafAt, leaf.data(), header.itemCount, false);
        reader.SortExtentLists();
        quint32 id = 1;
        for (const quint64 inode : reader.BtrfsExtents.Inodes()) {
            reader.EntryInodes.insert(id, inode);
            FoundEntry entry{};
            entry.id = id++;
            entry.size = quint64(inode % (1 << 20));
            quint64 fed = 0;
            const ContentFeedResult result
                = reader.FeedBtrfsFileContent(entry, [&](const quint8 *, quint32 bytes) {
                      fed += bytes;
                      return true;
                  });
            if (fed != result.fed || fed > entry.size || (!result.broken && !result.stopped && fed != entry.size))
                std::abort();
        }
    }
    ClearFoundModel();
    return 0;
}
