// Shared by the scan-information fuzz targets: the readers' restore runs
// with a fixed list of connected disks and a hint sink that drops the
// hints, on the input as a header of kScanInfoHeaderBytes.
#pragma once

#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "fs/common/PhysicalDrives.h"
#include "fs/ntfs/ScanInfoHeader.h"

#include <QString>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace ScanInfoFuzz {

inline void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// A fixed disk 0x81 ("Model", "Serial", 2^20 sectors of 512 bytes) and a
// removable disk 0x82 of 4096 sectors of 4096 bytes without identity.
inline Drive *ConnectedDisks()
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

// Installs the disk list and the hint sink, on the first call only.
inline void SetUpOnce()
{
    static const bool done = [] {
        SetConnectedDiskLister(ConnectedDisks);
        gApp.SendHintOfDrive = [](const QString &) {};
        return true;
    }();
    (void)done;
}

// The parser on the input as it stands: shorter than a header, refused.
template <typename Fields>
void CheckShortInputRefused(const uint8_t *data, size_t size,
                            bool (*parse)(const char *, qsizetype, Fields &, QString *))
{
    const std::vector<char> exact(data, data + size);
    Fields fields;
    Check(!parse(exact.data(), qsizetype(size), fields, nullptr) || size >= size_t(kScanInfoHeaderBytes));
}

// The input padded with zeros or cut to kScanInfoHeaderBytes.
inline std::vector<char> PaddedHeader(const uint8_t *data, size_t size)
{
    std::vector<char> header(kScanInfoHeaderBytes, 0);
    std::memcpy(header.data(), data, size < header.size() ? size : header.size());
    return header;
}

} // namespace ScanInfoFuzz
