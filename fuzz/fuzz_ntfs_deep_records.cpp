// The NTFS deep scan's record handling and its cluster-size vote over
// arbitrary bytes: the input fills 64 records of 1024 bytes (wrapped), most of
// them headed "FILE0" so that the record operations see them, and backs the
// volume the vote reads. Every record goes through the deep scan's handling
// and the final phase builds the tree; the scan must end without a crash or
// a hang, vote a power of two up to 512 (or nothing) and hand out every id
// once.
#include "core/GlobalApp.h"
#include "fs/ntfs/NTFileSys.h"
#include "fuzz/FuzzNtfsReader.h"
#include "fuzz/FuzzWrappedDisk.h"
#include "model/FoundEntry.h"
#include "model/FoundModel.h"

#include <QSet>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr size_t kRecords = 64;
constexpr size_t kRecordBytes = 1024;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    SilenceQtMessages();
    if (size < 64 || size > 65536)
        return 0;
    std::vector<uint8_t> image(kRecords * kRecordBytes);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = data[i % size];
    // Every record headed "FILE" and '0' or '*', unless the input's own
    // bytes say to leave it (a bit of its second byte).
    for (size_t r = 0; r < kRecords; ++r) {
        if ((data[1] >> (r % 8)) & 1 && r % 3 == 0)
            continue;
        std::memcpy(image.data() + r * kRecordBytes, r % 5 ? "FILE0" : "FILE*", 5);
    }

    ClearFoundModel();
    WrappedDisk disk;
    disk.data = image.data();
    disk.size = image.size();
    {
        ScopedSectorEngines engines(&disk);
        BeginWrappedScan();
        NTFileSys reader;
        // A volume of 1024 to 3071 sectors: the input backs it again and again.
        PrepareWrappedNtfsReader(reader, 1024 + ((data[2] | (data[3] << 8)) % 2048));

        const quint16 voted = reader.SearchCriticalInfo(data[4] % 64);
        if (voted > 512 || (voted & (voted - 1)) != 0)
            std::abort();

        reader.SectorsPerCluster = quint16(1u << (data[5] % 8));
        reader.NextId = 10;
        reader.DeepIds = true;
        std::vector<quint8> record(reader.RecordBound() + 512, 0);
        for (size_t r = 0; r < kRecords; ++r) {
            std::fill(record.begin(), record.end(), 0);
            std::memcpy(record.data(), image.data() + r * kRecordBytes, kRecordBytes);
            reader.HandleMftRecord(record.data(), 64 + r * 2, 0, (data[6] >> (r % 8)) & 1);
        }
        if (!reader.LocationById.isEmpty())
            reader.FinishScan(true);
        QSet<quint32> ids;
        for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
            if (e->fsKind != FsNtfs || IsFolderEntry(*e))
                continue;
            if (e->id < 10 || ids.contains(e->id))
                std::abort();
            ids.insert(e->id);
        }
        reader.ResetScanData();
        gApp.VmImageMode = 0;
    }
    ClearFoundModel();
    return 0;
}
