// The exFAT deep scan's search of the free clusters over arbitrary bytes:
// the input backs a small exFAT volume (wrapped) whose bitmap is cluster 2
// (no FAT), with sectors per cluster chosen by the first byte, among them
// sizes that are no power of two. The signature list holds user-defined
// types, so every sector offered is sized by the forward walk. The search
// must end without a crash or a hang, file signature finds only inside the
// cluster heap and keep FAT folder places inside the volume.
#include "core/GlobalApp.h"
#include "fs/fat/CexFAT.h"
#include "fuzz/FuzzWrappedDisk.h"
#include "model/FoundEntry.h"
#include "model/FoundModel.h"
#include "tests/signatures/SignatureTestSupport.h"

#include <cstdint>
#include <cstdlib>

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
    static const quint32 sizes[] = {1, 2, 3, 4, 6, 8, 24, 64};
    ClearFoundModel();
    WrappedDisk disk;
    disk.data = data;
    disk.size = size;
    {
        ScopedSectorEngines engines(&disk);
        BeginWrappedScan();
        CexFAT *reader = EnsureExFatReader();
        reader->ResetScanData();
        reader->InitScanState();
        reader->DriveNumber = 2;
        reader->SectorUnits = 1;
        reader->SectorsPerCluster = sizes[data[0] % 8];
        reader->HeapStart = data[1] % 64;
        reader->ClusterCount = 64 + ((data[2] | (data[3] << 8)) % 512);
        reader->VolumeLength = qint64(reader->HeapStart) + qint64(reader->ClusterCount) * reader->SectorsPerCluster;
        reader->FatState = ExFatNoFat;
        reader->VolumeFormat = 3;
        gApp.SignatureSearchOn = 1;
        reader->SearchFreeClusters();
        reader->FileHeldContentFinds();
        const quint64 last = quint64(reader->ClusterCount) + 1;
        for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
            if (!IsFolderEntry(*e) && e->fsKind == FsExFat && (e->entryFlags & kEntryRemnantOrSignature)
                && (e->location < 2 || e->location > last || e->sectorOffset >= reader->SectorsPerCluster))
                std::abort();
        for (const FatFolderClusterNode *n = reader->FatFolderHead; n; n = n->next)
            if (n->sector < 0 || n->sector >= reader->VolumeLength)
                std::abort();
        reader->ResetScanData();
        reader->TreeFeed().Reset();
        gApp.VmImageMode = 0;
    }
    ClearFoundModel();
    return 0;
}
