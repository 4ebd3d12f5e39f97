// The index walk of a location scan, the whole-volume $MFT walk and the
// final phase over arbitrary bytes: the first byte picks the form (a folder
// record's $INDEX_ROOT, INDX buffers read from a small image holding the
// rest of the input, or that image as a volume with its $MFT at cluster 4), the
// walk's found files and folder nodes then go through the final phase
// (late linking, the tree, lost folders).
#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "fuzz/FuzzTempImage.h"
#include "fs/ntfs/NTFileSys.h"
#include "model/FoundModel.h"

#include <algorithm>
#include <cstdint>
#include <fcntl.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4 || size > 70000)
        return 0;
    static FuzzTempImage image("fuzz_ntfs_index");
    if (image.fd < 0)
        return 0;
    // The image: the input after the first byte, at least one 4096-byte
    // index record long.
    std::vector<quint8> bytes(std::max<size_t>(size - 1, 8192), 0);
    std::memcpy(bytes.data(), data + 1, size - 1);
    if (ftruncate(image.fd, 0) != 0 || pwrite(image.fd, bytes.data(), bytes.size(), 0) != ssize_t(bytes.size()))
        return 0;

    NTFileSys reader;
    reader.InitScanState();
    reader.SetReadContext(0, 1, image.path.c_str(), 1);
    reader.SectorsPerCluster = 1;
    reader.VolumeSectors = bytes.size() / 512;
    gApp.LocationScanKind = (data[0] & 1) ? 3 : 0;
    gApp.ScanCategoryFlags.fill(0);
    gApp.ScanCategoryFlags[(data[0] & 2) ? ScanPhotos : ScanAll] = 1;
    gApp.BuildSelectedExtensionList();
    if (data[0] & 0x10) {
        // The image as a volume of 4096-byte clusters with its $MFT at
        // cluster 4: the whole-volume walk, which ends in the final phase.
        reader.SectorsPerCluster = 8;
        reader.MftFirstSector = 32;
        reader.MftMirrFirstSector = 40;
        reader.RecordsPerRead = 1;
        if (reader.LoadMftRunList())
            reader.ScanMftRecords();
        reader.ResetScanData();
        ClearFoundModel();
        gApp.LocationScanKind = 0;
        return 0;
    }
    if (data[0] & 4) {
        // A folder record: its root entries from an offset the input gives.
        std::vector<quint8> record(reader.RecordBound(), 0);
        std::memcpy(record.data(), bytes.data(), std::min(record.size(), bytes.size()));
        std::memcpy(record.data(), "FILE0", 5);
        const quint32 first = ReadLittleEndian16(bytes.data() + 1020) % 1024;
        if (data[0] & 8)
            reader.ScanIndexRoot(record.data(), first);
        else
            reader.ScanIndexRootEntries(record.data(), first);
    } else {
        // An extent list over the whole image, from cluster 0.
        quint8 extents[32] = {};
        WriteLittleEndian32(extents, 1);
        WriteLittleEndian64(extents + 16, bytes.size() / 512);
        reader.ScanIndexAllocation(extents, 0, 0);
    }
    reader.FinishScan(false);
    reader.ResetScanData();
    ClearFoundModel();
    gApp.LocationScanKind = 0;
    return 0;
}
