// The exFAT entry-set walk of one cluster on arbitrary bytes (the input is
// the cluster; its first byte chooses root or subfolder rules and a deleted
// parent), then the final phase that links what was found into the tree.
// Every name stays within 255 units; nothing may crash or hang.
#include "core/GlobalApp.h"
#include "fs/fat/CexFAT.h"
#include "model/FoundEntry.h"
#include "model/FoundModel.h"

#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > (64u << 10))
        return 0;
    static CexFAT *reader = EnsureExFatReader();
    gApp.ScanCategoryFlags.fill(0);
    gApp.ScanCategoryFlags[0] = 1;
    gApp.ScanStopRequested = 0;
    reader->InitScanState();
    reader->SectorUnits = 1;
    reader->SectorsPerCluster = 8;
    reader->ClusterCount = 1000;
    reader->VolumeLength = 8192;
    const quint8 mode = data[0];
    reader->ListFolderBytes(data + 1, quint32(size - 1), mode & 4 ? 0 : 7, (mode & 1) != 0, (mode & 2) != 0);
    reader->FinishScan(0);
    for (FoundEntry *e : gApp.FoundIdIndex)
        Check(GetEntryNameLength(e->name) <= 255);
    ClearFoundModel();
    reader->ResetScanData();
    reader->TreeFeed().Reset(); // the page would have taken the requests
    return 0;
}
