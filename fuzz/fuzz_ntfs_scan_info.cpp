// Restores the NTFS reader from arbitrary scan-information headers (the
// input, padded or cut to 2560 bytes), with a fixed list of connected
// disks. A header that passes the checks must hold only values in range and
// store back to the same fields; one that fails must change nothing.
#include "fs/ntfs/NTFileSys.h"
#include "fs/ntfs/ScanInfoHeader.h"
#include "fuzz/ScanInfoFuzz.h"

#include <QByteArray>

#include <cstdint>
#include <vector>

using namespace ScanInfoFuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    SetUpOnce();

    CheckShortInputRefused<NtfsScanInfoHeader>(data, size, ParseNtfsScanInfoHeader);

    std::vector<char> header = PaddedHeader(data, size);
    NtfsScanInfoHeader fields;
    const bool ok = ParseNtfsScanInfoHeader(header.data(), qsizetype(header.size()), fields);
    if (ok) {
        const quint32 u = fields.sectorUnits;
        Check(u == 1 || u == 2 || u == 4 || u == 8);
        Check(fields.sectorsPerCluster && fields.sectorsPerCluster <= 512
              && (fields.sectorsPerCluster & (fields.sectorsPerCluster - 1)) == 0);
        Check(quint64(fields.mftRunCount) * 18 == fields.mftRunListLength);
        QByteArray stored;
        StoreNtfsScanInfoHeader(stored, fields);
        NtfsScanInfoHeader again;
        Check(ParseNtfsScanInfoHeader(stored.constData(), stored.size(), again));
        Check(again.volumeSectors == fields.volumeSectors && again.lastSector == fields.lastSector
              && again.source.diskSize == fields.source.diskSize && again.source.driveKind == fields.source.driveKind);
    }

    NTFileSys reader;
    reader.DriveNumber = 0x7F;
    reader.SectorsPerCluster = 64;
    const bool restored = reader.RestoreFromScanInfo(header.data(), qsizetype(header.size()));
    if (!ok) {
        Check(!restored);
        Check(reader.DriveNumber == 0x7F && reader.SectorsPerCluster == 64);
    } else {
        Check(reader.SectorUnits >= 1 && reader.SectorUnits <= 8);
    }
    return 0;
}
