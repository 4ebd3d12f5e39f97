/*
 * Reads, validates and writes the NTFS part of the scan-information header. Loading and storing
 * both go through kNtfsFields, so the two directions share one set of offsets. Parsing first reads
 * the raw fields, then applies the source-field check and the NTFS range checks, and hands the
 * result over last.
 */
#include "fs/ntfs/ScanInfoHeader.h"

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"

#include <limits>

namespace {

namespace O = ScanInfoHeaderOffset;

// A power of two has a single bit set, so clearing its lowest bit leaves zero: 8 & 7 is 0, while
// 12 & 11 is 8. Zero would pass that test too and is excluded first.
bool IsPowerOfTwoUpTo(quint32 value, quint32 max)
{
    return value != 0 && value <= max && (value & (value - 1)) == 0;
}

// The NTFS reader's fields beside the source fields: one list that reads
// and writes them.
const auto kNtfsFields = [](auto &h, const auto &field) {
    // h binds to a const header when storing and to a writable one when reading. A field added
    // here is loaded and saved, but its range check must be added to the parser separately.
    field(O::RecordsPerRead, h.recordsPerRead);
    field(O::FatClusterEstimate, h.fatClusterEstimate);
    field(O::MftFirstSector, h.mftFirstSector);
    field(O::MftMirrFirstSector, h.mftMirrFirstSector);
    field(O::MftRunCount, h.mftRunCount);
    field(O::MftRunListLength, h.mftRunListLength);
    field(O::BaseRecordNumber, h.baseRecordNumber);
    field(O::SectorsPerCluster, h.sectorsPerCluster);
    field(O::ImageRead, h.imageRead);
    field(O::PartitionFirstSector, h.partitionFirstSector);
    field(O::LastSector, h.lastSector);
    field(O::VolumeSectors, h.volumeSectors);
};

} // namespace

QString NtfsScanInfoHeader::SourcePathText() const
{
    return Utf16FieldText(source.sourcePath, 260);
}

bool ParseNtfsScanInfoHeader(const char *data, qsizetype size, NtfsScanInfoHeader &out,
                             QString *error)
{
    // Work on a local copy, so that out keeps its old contents whenever a check refuses the
    // header.
    NtfsScanInfoHeader h;
    if (!ReadScanInfoHeader(data, size, h, kNtfsFields, error))
        return false;

    if (!CheckScanInfoSourceFields(h, h.imageRead, error))
        return false;
    if (h.recordsPerRead != 1 && h.recordsPerRead != 2 && h.recordsPerRead != 4)
        return RefuseScanInfoHeader(error, "records per read not 1, 2 or 4");
    if (!IsPowerOfTwoUpTo(h.sectorsPerCluster, 512))
        return RefuseScanInfoHeader(error, "sectors per cluster not a power of two up to 512");
    if (h.fatClusterEstimate != 0 && !IsPowerOfTwoUpTo(h.fatClusterEstimate, 128))
        return RefuseScanInfoHeader(error, "FAT cluster estimate out of range");
    // The product is formed in 64 bits. In 32 bits a count of 238609295 would wrap to 14 and could
    // match a tiny list length.
    if (quint64(h.mftRunCount) * 18 != h.mftRunListLength)
        return RefuseScanInfoHeader(error, "run count x 18 is not the run-list length");
    // Every sector must stay a valid byte position of the dispatcher.
    const quint64 maxSector = quint64(std::numeric_limits<qint64>::max()) / (quint64(h.sectorUnits) * 512);
    // With sectorUnits 1 the limit is 2^54 - 1, with 8 it is 2^51 - 1. The division needs a
    // nonzero sectorUnits, so the source-field check must stay ahead of it.
    if (h.partitionFirstSector > maxSector || h.lastSector > maxSector || h.volumeSectors > maxSector)
        return RefuseScanInfoHeader(error, "sector beyond the addressable range");
    // A last sector of 0 skips this comparison.
    if (h.lastSector != 0 && h.lastSector < h.partitionFirstSector)
        return RefuseScanInfoHeader(error, "last sector before the first");
    // Sector numbers count from 0, so a volume of 1000 sectors accepts 999 and refuses 1000. A
    // volume size of 0 skips the test.
    if (h.volumeSectors != 0 && (h.mftFirstSector >= h.volumeSectors || h.mftMirrFirstSector >= h.volumeSectors))
        return RefuseScanInfoHeader(error, "$MFT or $MFTMirr beyond the volume");
    out = h;
    return true;
}

void StoreNtfsScanInfoHeader(QByteArray &header, const NtfsScanInfoHeader &f)
{
    StoreScanInfoHeader(header, f, kNtfsFields);
}

