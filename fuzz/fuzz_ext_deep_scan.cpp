// The ext deep scan over arbitrary bytes: the input backs the volume
// (wrapped, through the sector dispatcher), the first byte chooses the
// sector size. Superblock, groups, the listing, then the block scan of the
// free blocks (or of every block when the listing found nothing) with its
// folder-block test, the lost folders and the tree. Whatever the bitmaps,
// folder blocks and inodes say, the scan ends, never reads past the volume,
// and every file it files from an inode carries an inode number of the
// volume.
#include "core/GlobalApp.h"
#include "fs/ext_btrfs/LinuxFileSys.h"
#include "fuzz/FuzzExtReader.h"
#include "fuzz/FuzzWrappedDisk.h"
#include "model/FoundEntry.h"
#include "model/FoundModel.h"

#include <QtGlobal>

#include <cstdint>
#include <cstdlib>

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
    ClearFoundModel();
    LinuxFileSys &r = ExtReaderOverInput(data, size);
    gApp.SignatureSearchOn = 1;
    gApp.QuickScanFlag = 0;
    gApp.DeepScanFlag = 1;
    r.RunDeepScan();
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
        if (e->fsKind == FsExt && e != gApp.FoundListHead && !IsFolderEntry(*e)
            && !(e->entryFlags & kEntryRemnantOrSignature))
            if (e->id < 1 || e->id > r.InodeCount)
                std::abort();
    ClearFoundModel();
    r.ResetScanData();
    gApp.VmImageMode = 0;
    return 0;
}
