// Arbitrary bytes as a BTRFS volume under the quick scan: the input's first
// 4096 bytes are the superblock at byte 65,536 (own address and magic
// forced, and a 4 KiB node size where it gives none a reader takes, so that
// every input gets past it), the rest backs
// every other byte of the volume, wrapped. The system chunk array, the
// chunk tree, the root tree and the file-system tree all come from the
// input (byte 0x10 gives the NAS kind, bytes 0x20 to 0x27 the subvolume
// tree root); every walk must end and stay inside its nodes. Every file
// entry's content walk (over the extent items the scan parsed) then runs
// for at most 1 MiB. The free-space tree is read over the same volume; then
// the deep scan reads the bytes as a volume of 256 sectors and twice the
// input (at most 1,280 sectors, where the input repeats): every sector that
// looks like a leaf is parsed, and the content walks run again. The seed
// "synology_share" holds the chunk, root and file-system tree leaves of a
// btrfs-progs volume at their physical offsets modulo its length;
// "deep_old_leaves" the superblock, chunk tree, root tree and free-space
// tree leaves of a volume whose files were removed, with old leaf copies of
// its file-system tree, likewise.
#include "core/GlobalApp.h"
#include "disk/SectorEngines.h"
#include "fs/ext_btrfs/BTRFS.h"
#include "fuzz/FuzzWrappedDisk.h"
#include "model/FoundModel.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

class BtrfsDisk final : public SectorEngines
{
public:
    std::vector<uint8_t> superblock;
    const uint8_t *rest = nullptr;
    size_t restSize = 0;

    quint32 VmReadSectors(qint64 lba, void *buffer, quint32 count, int write) override
    {
        if (write || lba < 0)
            return 0;
        auto *out = static_cast<uint8_t *>(buffer);
        const quint64 start = quint64(lba) * 512;
        // In runs: the superblock's bytes, else the rest's, wrapped.
        for (quint32 i = 0; i < count;) {
            const quint64 at = start + i;
            quint64 run = count - i;
            if (at >= 65536 && at < 65536 + 4096) {
                run = qMin<quint64>(run, 65536 + 4096 - at);
                std::memcpy(out + i, superblock.data() + (at - 65536), size_t(run));
            } else {
                if (at < 65536)
                    run = qMin<quint64>(run, 65536 - at);
                if (restSize) {
                    run = qMin<quint64>(run, restSize - at % restSize);
                    std::memcpy(out + i, rest + at % restSize, size_t(run));
                } else {
                    std::memset(out + i, 0, size_t(run));
                }
            }
            i += quint32(run);
        }
        return 1;
    }
};

void Put64(uint8_t *p, quint64 v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    SilenceQtMessages();
    if (size < 4096 + 16 || size > (1 << 20))
        return 0;
    static FoundTreeFeed feed;
    ClearFoundModel();
    feed.Reset();
    BtrfsDisk disk;
    disk.superblock.assign(data, data + 4096);
    Put64(disk.superblock.data() + 0x30, 65536);
    Put64(disk.superblock.data() + 0x40, 0x4D5F53665248425FULL);
    quint32 nodeSize = 0;
    std::memcpy(&nodeSize, disk.superblock.data() + 0x94, 4);
    if (nodeSize < 4096 || nodeSize > 65536 || (nodeSize & (nodeSize - 1)) != 0) {
        const uint8_t node[4] = {0x00, 0x10, 0x00, 0x00};
        std::memcpy(disk.superblock.data() + 0x94, node, 4);
    }
    disk.rest = data + 4096;
    disk.restSize = size - 4096;
    {
        ScopedSectorEngines engines(&disk);
        BeginWrappedScan();
        gApp.QuickScanFlag = 1;
        gApp.DeepScanFlag = 0;
        BTRFS reader;
        reader.SetTreeFeed(&feed);
        reader.DriveNumber = 2;
        reader.SectorUnits = 1;
        reader.SourceSectors = 1 << 20;
        reader.NasKind = data[0x10] % 4;
        quint64 root = 0;
        std::memcpy(&root, data + 0x20, 8);
        reader.VolumeTreeRoot = root;
        // The scan without its source step: the switch to the deep scan
        // takes the source again from the (absent) selected drive.
        reader.RunQuickScan();
        const auto feedAll = [&reader] {
            for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
                if (IsFolderEntry(*e))
                    continue;
                quint64 fed = 0;
                reader.FeedBtrfsFileContent(*e, [&fed](const quint8 *, quint32 bytes) {
                    fed += bytes;
                    return fed < (1 << 20);
                });
            }
        };
        feedAll();

        // The free-space tree over the whole volume.
        reader.FreeRanges.clear();
        if (reader.ReadSuperblock()) {
            reader.FindFreeSpaceTreeRoot(reader.Superblock->rootTree);
            reader.ReadFreeSpaceTree(reader.Superblock->freeSpaceTree);
        }

        ClearFoundModel();
        feed.Reset();
        reader.ResetScanData();
        reader.InitScanState();
        reader.DriveNumber = 2;
        reader.SectorUnits = 1;
        reader.SourceSectors = qint64(qMin<size_t>(256 + 2 * (size / 512), 1280));
        reader.NasKind = data[0x10] % 4;
        gApp.ScanStopRequested = 0;
        gApp.QuickScanFlag = 0;
        gApp.DeepScanFlag = 1;
        gApp.SignatureSearchOn = 1;
        reader.RunDeepScan();
        feedAll();
    }
    ClearFoundModel();
    return 0;
}
