// Restores the FAT reader from arbitrary scan-information headers (the
// input, padded or cut to 2560 bytes), with a fixed list of connected disks.
// A header that passes the checks holds only values in range, stores back to
// the same fields and leaves a cluster limit inside the volume; one that
// fails changes nothing.
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "fs/fat/DosPartition.h"
#include "fs/fat/DosScanInfo.h"
#include "fs/ntfs/PhysicalDrives.h"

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

    const std::vector<char> exact(data, data + size);
    FatScanInfoHeader direct;
    Check(!ParseFatScanInfoHeader(exact.data(), qsizetype(size), direct) || size >= size_t(kScanInfoHeaderBytes));

    std::vector<char> header(kScanInfoHeaderBytes, 0);
    std::memcpy(header.data(), data, size < header.size() ? size : header.size());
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
