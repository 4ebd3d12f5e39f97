// Arbitrary bytes as a FAT16 volume under the directory walkers: the input
// backs every sector (wrapped) and the FAT copy; the common entry step runs
// over the first 2048 bytes as a directory cluster, the chain walk starts at
// cluster 2, and the final registration places what was found. Every walk
// must end, whatever the clusters, FAT links and ".." entries say.
#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "fs/fat/DosPartition.h"
#include "fuzz/FuzzWrappedDisk.h"
#include "model/FoundEntry.h"
#include "model/FoundModel.h"

#include <QtGlobal>

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    SilenceQtMessages();
    constexpr size_t kDirBytes = 2048;
    if (size < kDirBytes + 64 || size > (1 << 20))
        return 0;
    static FoundTreeFeed feed;
    ClearFoundModel();
    feed.Reset();
    WrappedDisk disk;
    disk.data = data;
    disk.size = size;
    {
        ScopedSectorEngines engines(&disk);
        gApp.VmImageMode = 1;
        gApp.ScanStopRequested = 0;
        gApp.ScanCategoryFlags = {1, 0, 0, 0, 0, 0, 0, 0};
        CDosPartition reader;
        reader.SetTreeFeed(&feed);
        reader.FatKind = FatKind16;
        reader.SectorUnits = 1;
        reader.SectorsPerCluster = 4;
        reader.ReservedSectors = 4;
        reader.FatCount = 2;
        reader.FatSize = 2;
        reader.RootDirSectors = 4;
        reader.VolumeSectorCount = 4096;
        reader.ClusterLimit = 512;
        reader.DriveNumber = 2;
        reader.NextFolderId = 2;
        reader.FatImage = new quint8[reader.FatBytes()];
        for (quint64 i = 0; i < reader.FatBytes(); ++i)
            reader.FatImage[i] = data[(kDirBytes + i) % size];
        reader.UsedClusterMapBytes = 513;
        reader.UsedClusterMap = new quint8[513]();
        FoundEntry tmpl{};
        tmpl.parentId = 1;
        tmpl.entryFlags = data[0] & kEntryDeleted;
        reader.ProcessDirectoryEntries(data, kDirBytes, tmpl, 0, 2);
        reader.WalkDirectoryChain(1, 2, data[1] & 1);
        reader.WalkFixedRootDirectory();
        reader.RegisterFoundFolders();
        if (!reader.FolderList && reader.FolderById.isEmpty() == false)
            std::abort();
        reader.ResetScanData();
    }
    ClearFoundModel();
    return 0;
}
