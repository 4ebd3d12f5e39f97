#include "fs/ntfs/ScanInfoHeader.h"

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"

#include <limits>

namespace {

namespace O = ScanInfoHeaderOffset;

bool IsPowerOfTwoUpTo(quint32 value, quint32 max)
{
    return value != 0 && value <= max && (value & (value - 1)) == 0;
}

} // namespace

QString NtfsScanInfoHeader::SourcePathText() const
{
    return Utf16FieldText(source.sourcePath, 260);
}

bool ParseNtfsScanInfoHeader(const char *data, qsizetype size, NtfsScanInfoHeader &out,
                             QString *error)
{
    if (!ScanInfoHeaderComplete(data, size, error))
        return false;
    NtfsScanInfoHeader h;
    ReadScanInfoSourceFields(data, h);
    h.recordsPerRead = quint8(data[O::RecordsPerRead]);
    h.fatClusterEstimate = quint8(data[O::FatClusterEstimate]);
    h.mftFirstSector = ReadLittleEndian64(data + O::MftFirstSector);
    h.mftMirrFirstSector = ReadLittleEndian64(data + O::MftMirrFirstSector);
    h.mftRunCount = ReadLittleEndian32(data + O::MftRunCount);
    h.mftRunListLength = ReadLittleEndian32(data + O::MftRunListLength);
    h.baseRecordNumber = ReadLittleEndian32(data + O::BaseRecordNumber);
    h.sectorsPerCluster = ReadLittleEndian16(data + O::SectorsPerCluster);
    h.imageRead = quint8(data[O::ImageRead]);
    h.partitionFirstSector = ReadLittleEndian64(data + O::PartitionFirstSector);
    h.lastSector = ReadLittleEndian64(data + O::LastSector);
    h.volumeSectors = ReadLittleEndian64(data + O::VolumeSectors);

    if (!CheckScanInfoSourceFields(h, h.imageRead, error))
        return false;
    if (h.recordsPerRead != 1 && h.recordsPerRead != 2 && h.recordsPerRead != 4)
        return RefuseScanInfoHeader(error, "records per read not 1, 2 or 4");
    if (!IsPowerOfTwoUpTo(h.sectorsPerCluster, 512))
        return RefuseScanInfoHeader(error, "sectors per cluster not a power of two up to 512");
    if (h.fatClusterEstimate != 0 && !IsPowerOfTwoUpTo(h.fatClusterEstimate, 128))
        return RefuseScanInfoHeader(error, "FAT cluster estimate out of range");
    if (quint64(h.mftRunCount) * 18 != h.mftRunListLength)
        return RefuseScanInfoHeader(error, "run count x 18 is not the run-list length");
    // Every sector must stay a valid byte position of the dispatcher.
    const quint64 maxSector = quint64(std::numeric_limits<qint64>::max()) / (quint64(h.sectorUnits) * 512);
    if (h.partitionFirstSector > maxSector || h.lastSector > maxSector || h.volumeSectors > maxSector)
        return RefuseScanInfoHeader(error, "sector beyond the addressable range");
    if (h.lastSector != 0 && h.lastSector < h.partitionFirstSector)
        return RefuseScanInfoHeader(error, "last sector before the first");
    if (h.volumeSectors != 0 && (h.mftFirstSector >= h.volumeSectors || h.mftMirrFirstSector >= h.volumeSectors))
        return RefuseScanInfoHeader(error, "$MFT or $MFTMirr beyond the volume");
    out = h;
    return true;
}

void StoreNtfsScanInfoHeader(QByteArray &header, const NtfsScanInfoHeader &f)
{
    RewriteScanInfoHeader(header, [&f](char *d) {
        WriteScanInfoSourceFields(d, f);
        d[O::RecordsPerRead] = char(f.recordsPerRead);
        d[O::FatClusterEstimate] = char(f.fatClusterEstimate);
        WriteLittleEndian64(d + O::MftFirstSector, f.mftFirstSector);
        WriteLittleEndian64(d + O::MftMirrFirstSector, f.mftMirrFirstSector);
        WriteLittleEndian32(d + O::MftRunCount, f.mftRunCount);
        WriteLittleEndian32(d + O::MftRunListLength, f.mftRunListLength);
        WriteLittleEndian32(d + O::BaseRecordNumber, f.baseRecordNumber);
        WriteLittleEndian16(d + O::SectorsPerCluster, f.sectorsPerCluster);
        d[O::ImageRead] = char(f.imageRead);
        WriteLittleEndian64(d + O::PartitionFirstSector, f.partitionFirstSector);
        WriteLittleEndian64(d + O::LastSector, f.lastSector);
        WriteLittleEndian64(d + O::VolumeSectors, f.volumeSectors);
    });
}

