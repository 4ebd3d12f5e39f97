// The NTFS deep scan's cluster search over arbitrary bytes: the input backs
// a small volume (wrapped), its first cluster after the boot sector is the
// $Bitmap, and the signature list holds user-defined types only, so every
// sector the search offers is sized by the forward walk. Both forms run:
// the walk over the bitmap's free clusters and the walk over every
// cluster. They must end without a crash or a hang and file only files that
// begin on the volume.
#include "core/GlobalApp.h"
#include "fs/ntfs/NTFileSys.h"
#include "fuzz/FuzzNtfsReader.h"
#include "fuzz/FuzzWrappedDisk.h"
#include "model/FoundEntry.h"
#include "model/FoundModel.h"
#include "tests/signatures/SignatureTestSupport.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    SilenceQtMessages();
    if (size < 16 || size > 65536)
        return 0;
    static const bool listed = [] {
        LoadSigList({SigRecord(300, QByteArray::fromHex("FFD8FFE0"), 0, GroupPhotos, 64, "JPG"),
                     SigRecord(301, QByteArray("FILE0"), 0, GroupDocument, 8, "REC"),
                     SigRecord(302, QByteArray(".       "), 0, GroupText, 4, "DIR"),
                     SigRecord(303, QByteArray("PK\x03\x04", 4), 30, GroupArchive, 16, "ZIP")});
        return true;
    }();
    (void)listed;
    ClearFoundModel();
    WrappedDisk disk;
    disk.data = data;
    disk.size = size;
    {
        ScopedSectorEngines engines(&disk);
        BeginWrappedScan();
        gApp.SignatureSearchOn = 1;
        NTFileSys reader;
        // 2048 to 6143 sectors.
        PrepareWrappedNtfsReader(reader, 2048 + ((data[1] | (data[2] << 8)) % 4096));
        gApp.SignatureSearchOn = 1;
        reader.SectorsPerCluster = quint16(1u << (data[0] % 4));
        reader.NextId = 10;
        reader.DeepIds = true;
        // The bitmap: one run of one or two clusters at cluster 1.
        reader.WalkFreeClusters({RunRecord{0, quint32(1 + (data[3] & 1)), 1, 1, 'S'}});
        if (data[3] & 2)
            reader.SearchAllClusters();
        reader.FileHeldContentFinds();
        const quint64 clusters = quint64(reader.VolumeSectors) / reader.SectorsPerCluster;
        for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
            if (!IsFolderEntry(*e) && (e->entryFlags & kEntryRemnantOrSignature)
                && (e->location >= clusters || e->sectorOffset >= reader.SectorsPerCluster))
                std::abort();
        reader.ResetScanData();
        gApp.VmImageMode = 0;
    }
    ClearFoundModel();
    return 0;
}
