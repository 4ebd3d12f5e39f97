/*
 * Moves the exFAT reader's scan settings between a header's bytes and a struct. A single field
 * list drives both directions, so a field added there is read and written alike, while the parser
 * puts the values through range checks before it hands them over.
 */
#include "fs/fat/ExFatScanInfo.h"

#include "core/ByteOrder.h"

namespace {

namespace O = ExFatScanInfoOffset;

// The exFAT reader's fields beside the source fields: one list that reads
// and writes them.
const auto kExFatFields = [](auto &h, const auto &field) {
    field(O::FatLength, h.fatLength);
    field(O::RootCluster, h.rootCluster);
    field(O::HeapStart, h.heapStart);
    field(O::FatRemnantCluster, h.fatRemnantCluster);
    field(O::VolumeFormat, h.volumeFormat);
    field(O::FatState, h.fatState);
    field(O::FatOffset, h.fatOffset);
    field(O::SectorsPerCluster, h.sectorsPerCluster);
    field(O::ImageMode, h.imageMode);
    field(O::VolumeStart, h.volumeStart);
    field(O::VolumeEnd, h.volumeEnd);
    field(O::VolumeLength, h.volumeLength);
    field(O::ClusterCount, h.clusterCount);
    field(O::NtfsRemnantCluster, h.ntfsRemnantCluster);
};

} // namespace

bool ParseExFatScanInfoHeader(const char *data, qsizetype size, ExFatScanInfoHeader &out, QString *error)
{
    ExFatScanInfoHeader h;
    if (!ReadScanInfoHeader(data, size, h, kExFatFields, error))
        return false;

    if (!CheckScanInfoSourceFields(h, h.imageMode, error))
        return false;
    const quint32 spc = h.sectorsPerCluster;
    // The product is taken in 64 bits against 33554432 bytes: with 8 sector units, 8192 sectors
    // per cluster give exactly 32 MiB and pass, while 16384 are refused.
    if (spc == 0 || (spc & (spc - 1)) != 0 || quint64(spc) * h.sectorUnits * 512 > (32u << 20))
        return RefuseScanInfoHeader(error, "sectors per cluster out of range");
    if (h.fatState != 0 && h.fatState != 2)
        return RefuseScanInfoHeader(error, "FAT state not 0 or 2");
    if (!ScanInfoVolumeInRange(h.volumeStart, h.volumeEnd, h.volumeLength, h.sectorUnits))
        return RefuseScanInfoHeader(error, "volume sectors out of range");
    // Widened to 64 bits so that large 32-bit values cannot wrap past the test. A heap at 2048
    // with 1000 clusters of 8 sectors ends at 10048, which a volume of 10048 sectors still holds.
    if (quint64(h.heapStart) + quint64(h.clusterCount) * spc > quint64(h.volumeLength)
        || quint64(h.fatOffset) + h.fatLength > quint64(h.volumeLength))
        return RefuseScanInfoHeader(error, "cluster heap or FAT beyond the volume");
    // Assigned only here, so a refused header leaves the caller's struct as it was.
    out = h;
    return true;
}

void StoreExFatScanInfoHeader(QByteArray &header, const ExFatScanInfoHeader &f)
{
    StoreScanInfoHeader(header, f, kExFatFields);
}
