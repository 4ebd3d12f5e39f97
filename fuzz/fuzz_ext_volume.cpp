// The ext reader over arbitrary bytes: the input backs the volume (wrapped,
// through the sector dispatcher), the first byte chooses the sector size.
// The superblock (primary, else the search), the group descriptors, then
// for the first inodes their run lists and the content walk, and a located
// file's block map, then the quick scan over the volume's folders. Every
// list must be in file order inside the volume and every walk must end,
// whatever the trees, folder blocks, hashed-folder indexes and indirect
// blocks say.
#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "fs/ext_btrfs/LinuxFileSys.h"
#include "fuzz/FuzzExtReader.h"
#include "fuzz/FuzzWrappedDisk.h"
#include "model/FoundEntry.h"
#include "model/FoundModel.h"

#include <QtGlobal>

#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void CheckRuns(const LinuxFileSys &r, const ExtBlockRun *runs)
{
    quint64 position = 0;
    for (; runs; runs = runs->next) {
        Check(runs->blockCount > 0 && runs->logicalBlock >= position);
        if (runs->kind != ExtRunHole)
            Check(runs->firstBlock > 0 && quint64(runs->firstBlock) + runs->blockCount <= r.VolumeBlocks());
        position = runs->logicalBlock + runs->blockCount;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    SilenceQtMessages();
    if (size < 2048 || size > (1u << 20))
        return 0;
    WrappedDisk disk;
    disk.data = data;
    disk.size = size;
    ScopedSectorEngines engines(&disk);
    BeginWrappedScan();
    LinuxFileSys &r = ExtReaderOverInput(data, size);
    if (!r.ReadSuperblock()) {
        r.ResetScanData();
        return 0;
    }
    r.ComputeVolumeGeometry();
    const quint32 groups = r.ReadGroupDescriptors();
    Check(groups == r.GroupCount);
    if (r.SectorsPerBlock)
        for (const BlockGroup *g = r.BlockGroupList; g; g = g->next)
            Check(g->inodeTableSector > 0 && g->inodeTableSector <= r.VolumeSectorCount);
    const quint64 volumeBytes = quint64(r.VolumeSectorCount) * r.SectorBytes();
    const quint32 last = qMin<quint32>(r.InodeCount, 16);
    for (quint32 n = 1; n <= last; ++n) {
        const QByteArray inode = r.ReadInode(n);
        if (inode.isEmpty())
            continue;
        Check(quint32(inode.size()) == r.InodeSize);
        quint32 blocks = 0;
        bool cut = false;
        ExtBlockRun *runs = r.GetInodeBlockList(reinterpret_cast<const quint8 *>(inode.constData()),
                                                quint32(inode.size()), &blocks, &cut);
        CheckRuns(r, runs);
        FreeBlockRuns(runs);
        FoundEntry e{};
        e.id = n;
        e.size = qMin<quint64>(volumeBytes, ReadLittleEndian32(inode.constData() + 4));
        quint64 fed = 0;
        const ContentFeedResult result = r.FeedExtFileContent(e, [&fed](const quint8 *, quint32 bytes) {
            fed += bytes;
            return true;
        });
        Check(result.fed == fed && fed <= e.size);
        Check(!result.Whole() || fed == e.size);
    }
    quint32 blocks = 0;
    ExtBlockRun *located = r.GetBlockMapList(qint64(data[1]) * 4096, qint64(data[2] % 64) + 1, &blocks, 0, 1);
    CheckRuns(r, located);
    FreeBlockRuns(located);
    // The quick scan: whatever the folder blocks say, it ends, and every
    // file it lists carries an inode number of the volume (a scan that
    // finds nothing switches to the block scan, which has no source here).
    const quint32 inodes = r.InodeCount;
    ClearFoundModel();
    r.RunQuickScan();
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
        if (e->fsKind == FsExt && e != gApp.FoundListHead && !IsFolderEntry(*e))
            Check(e->id >= 1 && e->id <= inodes);
    ClearFoundModel();
    r.ResetScanData();
    return 0;
}
