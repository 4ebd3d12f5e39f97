// Restore of the FAT reader from a saved scan: the header's FAT fields, a
// fresh signature engine, and the check that the source is there again.
#include "fs/fat/DosScanInfo.h"

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "disk/VirtualMachineDisk.h"
#include "disk/DriveRecords.h"
#include "fs/fat/DosPartition.h"
#include "signatures/engine/RawFileSys.h"

#include <new>

namespace {

namespace O = FatScanInfoOffset;

bool PowerOfTwoUpTo(quint32 value, quint32 limit)
{
    return value != 0 && (value & (value - 1)) == 0 && value <= limit;
}

// The FAT reader's fields beside the source fields: one list that reads and
// writes them.
const auto kFatFields = [](auto &h, const auto &field) {
    field(O::FatSize, h.fatSize);
    field(O::RootCluster, h.rootCluster);
    field(O::UsedClusterMapBytes, h.usedClusterMapBytes);
    field(O::SectorsPerCluster, h.sectorsPerCluster);
    field(O::FatKind, h.fatKind);
    field(O::FatGeometrySource, h.fatGeometrySource);
    field(O::ReservedSectors, h.reservedSectors);
    field(O::RootDirSectors, h.rootDirSectors);
    field(O::NtfsRemnantClusterSectors, h.ntfsRemnantClusterSectors);
    field(O::AlternateRead, h.alternateRead);
    field(O::VolumeStart, h.volumeStart);
    field(O::VolumeEnd, h.volumeEnd);
    field(O::VolumeSectors, h.volumeSectors);
};

} // namespace

bool ParseFatScanInfoHeader(const char *data, qsizetype size, FatScanInfoHeader &out, QString *error)
{
    FatScanInfoHeader h;
    if (!ReadScanInfoHeader(data, size, h, kFatFields, error))
        return false;

    if (!CheckScanInfoSourceFields(h, h.alternateRead, error))
        return false;
    if (h.sectorsPerCluster != 0 && !PowerOfTwoUpTo(h.sectorsPerCluster, 128))
        return RefuseScanInfoHeader(error, "sectors per cluster not a power of two");
    if (h.fatKind > 2 || h.fatGeometrySource > 2)
        return RefuseScanInfoHeader(error, "FAT kind or geometry source above 2");
    if (h.ntfsRemnantClusterSectors != 0 && !PowerOfTwoUpTo(h.ntfsRemnantClusterSectors, 2048))
        return RefuseScanInfoHeader(error, "NTFS cluster not a power of two");
    if (!ScanInfoVolumeInRange(h.volumeStart, h.volumeEnd, h.volumeSectors, h.sectorUnits))
        return RefuseScanInfoHeader(error, "volume sectors out of range");
    // The area in front of the first cluster: reserved sectors, two FAT
    // copies and the FAT12/16 root directory.
    const quint64 systemArea = quint64(h.reservedSectors) + 2 * quint64(h.fatSize) + h.rootDirSectors;
    if (systemArea > quint64(h.volumeSectors))
        return RefuseScanInfoHeader(error, "FAT geometry beyond the volume");
    if (quint64(h.usedClusterMapBytes) > quint64(h.volumeSectors) + 2)
        return RefuseScanInfoHeader(error, "cluster map larger than the volume");
    if (h.sectorsPerCluster != 0 && h.fatKind == 2 && h.rootCluster != 0) {
        const quint64 lastCluster = (quint64(h.volumeSectors) - systemArea) / h.sectorsPerCluster + 1;
        if (h.rootCluster < 2 || h.rootCluster > lastCluster)
            return RefuseScanInfoHeader(error, "root cluster beyond the volume");
    }
    out = h;
    return true;
}

void StoreFatScanInfoHeader(QByteArray &header, const FatScanInfoHeader &f)
{
    StoreScanInfoHeader(header, f, kFatFields);
}

bool CDosPartition::RestoreFromScanInfo(char *header, qsizetype size)
{
    FatScanInfoHeader h;
    if (!ParseFatScanInfoHeader(header, size, h))
        return RefuseDamagedScanInfo();

    TakeSavedSource(h, h.alternateRead, h.volumeStart, h.volumeEnd, h.volumeSectors);
    FatSize = h.fatSize;
    RootCluster = h.rootCluster;
    UsedClusterMapBytes = h.usedClusterMapBytes;
    SectorsPerCluster = h.sectorsPerCluster;
    FatKind = h.fatKind;
    FatGeometrySource = h.fatGeometrySource;
    ReservedSectors = h.reservedSectors;
    RootDirSectors = h.rootDirSectors;
    NtfsRemnantClusterSectors = h.ntfsRemnantClusterSectors;
    ClearFoundCounts();
    if (SectorsPerCluster != 0) {
        // The parser has checked that the system area fits the volume.
        const quint64 clusters = (quint64(VolumeSectorCount) - (quint64(RootDirSectors) + 2 * quint64(FatSize)
                                                                 + ReservedSectors))
                                 / SectorsPerCluster;
        ClusterLimit = quint32(qMin<quint64>(clusters + 2, 0xFFFFFFFFu));
        NextFolderId = 2;
    }

    // A fresh engine for the reads of the restored scan; its signals are
    // connected by the next scan, not here.
    {
        std::lock_guard<std::mutex> lock(EngineMutex);
        ReleaseSignatureEngine();
        if (auto *raw = new (std::nothrow) RawFileSys) {
            raw->SetClusterSectors(SectorUnits, 0);
            SignatureEngine = raw;
        }
    }
    ImagePath.truncate(255);

    const bool found = CheckRestoredSource(h.source);
    const bool imageSource = h.source.driveKind != DriveKindOpticalDisc
                             && ((h.source.driveKind >= DriveKindDiskImage && h.source.driveKind <= DriveKindImageVolume)
                                 || IsVmImageKind(h.source.vmImageType));
    if (found || !imageSource)
        gApp.ScanInfoRestoreDone = 1;
    if (found) {
        // The disk may be connected under another number now: both the
        // header, from which the loader reads on, and this reader use it.
        header[FatScanInfoOffset::DriveNumber] = char(DriveNumber);
    }
    return found;
}

bool CDosPartition::RestoredVolumeOn(quint8 drive, quint32 sectorUnits)
{
    if (SectorsPerCluster == 0 || FatSize == 0)
        return true;
    QByteArray sector;
    if (ReadRestoredVolumeSector(drive, sectorUnits, 0, sector)) {
        const auto *b = reinterpret_cast<const quint8 *>(sector.constData());
        // A boot sector: the geometry the scan worked with, or another volume.
        if (b[510] == 0x55 && b[511] == 0xAA && b[0x0D] != 0 && ReadLittleEndian16(b + 0x0E) != 0) {
            const quint32 fatSize = ReadLittleEndian16(b + 0x16) ? ReadLittleEndian16(b + 0x16)
                                                                 : ReadLittleEndian32(b + 0x24);
            return b[0x0D] == SectorsPerCluster && ReadLittleEndian16(b + 0x0E) == ReservedSectors
                   && fatSize == FatSize;
        }
    }
    // The boot sector gone: every FAT begins with the media byte and two
    // bytes FF, where the scan found the first FAT.
    if (!ReadRestoredVolumeSector(drive, sectorUnits, ReservedSectors, sector))
        return false;
    const auto *b = reinterpret_cast<const quint8 *>(sector.constData());
    return b[0] >= 0xF0 && b[1] == 0xFF && b[2] == 0xFF;
}
