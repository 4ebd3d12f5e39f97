// Restores the NTFS reader from arbitrary scan-information headers (the
// input, padded or cut to 2560 bytes), with a fixed list of connected
// disks. A header that passes the checks must hold only values in range and
// store back to the same fields; one that fails must change nothing.
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "fs/ntfs/NTFileSys.h"
#include "fs/ntfs/PhysicalDrives.h"
#include "fs/ntfs/ScanInfoHeader.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

Drive *ConnectedDisks()
{
    Drive *fixed = NewDrive(DriveKindFixedDisk);
    fixed->Disk()->DriveNumber = 0x81;
    fixed->Disk()->SectorCount = 1 << 20;
    fixed->Disk()->SectorUnits = 1;
    fixed->Disk()->Identity = NewDiskIdentity();
    fixed->Disk()->Identity->SetModel(QStringLiteral("Model"));
    fixed->Disk()->Identity->SetSerial(QStringLiteral("Serial"));
    fixed->Disk()->Identity->AtaSectors = 1 << 20;
    Drive *removable = NewDrive(DriveKindRemovableDisk);
    removable->Disk()->DriveNumber = 0x82;
    removable->Disk()->SectorCount = 4096;
    removable->Disk()->SectorUnits = 8;
    fixed->Next = removable;
    return fixed;
}

bool InitOnce()
{
    SetConnectedDiskLister(ConnectedDisks);
    gApp.SendHintOfDrive = [](const QString &) {};
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool initialised = InitOnce();
    (void)initialised;

    // The parser on the input as it stands (short inputs are refused).
    const std::vector<char> exact(data, data + size);
    NtfsScanInfoHeader direct;
    const bool directOk = ParseNtfsScanInfoHeader(exact.data(), qsizetype(size), direct);
    Check(!directOk || size >= size_t(kScanInfoHeaderBytes));

    std::vector<char> header(kScanInfoHeaderBytes, 0);
    std::memcpy(header.data(), data, size < header.size() ? size : header.size());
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
