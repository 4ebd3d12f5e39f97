// Arbitrary bytes as a FAT volume under the whole deep scan: the input backs
// every sector (wrapped), so boot sector, FAT, directory starts, broken
// directories and NTFS FILE records all come from it. The scan must end
// without a crash or a hang, whatever the geometry says, and hand out every
// id once. An odd sixth byte hashes every file found (chains, contiguous
// runs, NTFS remnants) while the scan runs.
#include "core/FileHashTable.h"
#include "core/FileHashing.h"
#include "core/GlobalApp.h"
#include "fs/fat/DosPartition.h"
#include "fs/ntfs/NTFileSys.h"
#include "fuzz/FuzzWrappedDisk.h"
#include "model/FoundEntry.h"
#include "model/FoundModel.h"

#include <QSet>
#include <QtGlobal>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    SilenceQtMessages();
    if (size < 512 || size > (1 << 20))
        return 0;
    static FoundTreeFeed feed;
    ClearFoundModel();
    feed.Reset();
    WrappedDisk disk;
    disk.data = data;
    disk.size = size;
    {
        ScopedSectorEngines engines(&disk);
        BeginWrappedScan();
        EnsureNtfsReader();
        CDosPartition reader;
        reader.SetTreeFeed(&feed);
        reader.SectorUnits = 1;
        // 1000 to 4095 sectors: small volumes search one cluster per batch.
        reader.VolumeSectorCount = 1000 + (data[3] | (data[4] << 8)) % 3096;
        reader.DriveNumber = 2;
        reader.NextFolderId = 2;
        gApp.SignatureSearchOn = 1;
        gApp.HashDuringScanningOn = data[5] & 1;
        gApp.HashAlgorithmList = {HashMd5};
        reader.DeepScan();
        gApp.HashDuringScanningOn = 0;
        FileHashTable.Free();
        // Every id of the scan is handed out once.
        QSet<quint32> ids;
        for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
            if (e->id >= 2 && e->id < 0x7FFF0000 && !IsFolderEntry(*e)) {
                if (ids.contains(e->id))
                    std::abort();
                ids.insert(e->id);
            }
        }
        reader.ResetScanData();
        gApp.NtfsReader->RemnantRecords.clear();
        gApp.VmImageMode = 0;
    }
    ClearFoundModel();
    return 0;
}
