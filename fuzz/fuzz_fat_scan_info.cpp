// Restores the FAT reader from arbitrary scan-information headers (the
// input, padded or cut to 2560 bytes), with a fixed list of connected disks.
// A header that passes the checks holds only values in range, stores back to
// the same fields and leaves a cluster limit inside the volume; one that
// fails changes nothing.
#include "fs/fat/DosPartition.h"
#include "fs/fat/DosScanInfo.h"
#include "fuzz/ScanInfoFuzz.h"

#include <QByteArray>

#include <cstdint>
#include <vector>

using namespace ScanInfoFuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    SetUpOnce();

    CheckShortInputRefused<FatScanInfoHeader>(data, size, ParseFatScanInfoHeader);

    std::vector<char> header = PaddedHeader(data, size);
    FatScanInfoHeader fields;
    const bool ok = ParseFatScanInfoHeader(header.data(), qsizetype(header.size()), fields);
    if (ok) {
        const quint32 u = fields.sectorUnits;
        Check(u == 1 || u == 2 || u == 4 || u == 8);
        Check((fields.sectorsPerCluster & (fields.sectorsPerCluster - 1)) == 0);
        Check(quint64(fields.reservedSectors) + 2 * quint64(fields.fatSize) + fields.rootDirSectors
              <= quint64(fields.volumeSectors));
        QByteArray stored;
        StoreFatScanInfoHeader(stored, fields);
        FatScanInfoHeader again;
        Check(ParseFatScanInfoHeader(stored.constData(), stored.size(), again));
        Check(again.volumeSectors == fields.volumeSectors && again.fatSize == fields.fatSize
              && again.source.diskSize == fields.source.diskSize && again.source.driveKind == fields.source.driveKind);
    }

    CDosPartition reader;
    reader.DriveNumber = 0x7F;
    reader.FatSize = 99;
    const bool restored = reader.RestoreFromScanInfo(header.data(), qsizetype(header.size()));
    if (!ok) {
        Check(!restored);
        Check(reader.DriveNumber == 0x7F && reader.FatSize == 99);
    } else {
        Check(reader.SectorUnits >= 1 && reader.SectorUnits <= 8);
        if (reader.SectorsPerCluster)
            Check(quint64(reader.ClusterLimit) <= quint64(reader.VolumeSectorCount) + 2);
    }
    return 0;
}
