#include "fs/fat/ExFatScanInfo.h"

#include "core/ByteOrder.h"

namespace {

namespace O = ExFatScanInfoOffset;

} // namespace

bool ParseExFatScanInfoHeader(const char *data, qsizetype size, ExFatScanInfoHeader &out, QString *error)
{
    if (!ScanInfoHeaderComplete(data, size, error))
        return false;
    ExFatScanInfoHeader h;
    ReadScanInfoSourceFields(data, h);
    h.fatLength = ReadLittleEndian32(data + O::FatLength);
    h.rootCluster = ReadLittleEndian32(data + O::RootCluster);
    h.heapStart = ReadLittleEndian32(data + O::HeapStart);
    h.fatRemnantCluster = quint8(data[O::FatRemnantCluster]);
    h.volumeFormat = quint8(data[O::VolumeFormat]);
    h.fatState = quint8(data[O::FatState]);
    h.fatOffset = ReadLittleEndian32(data + O::FatOffset);
    h.sectorsPerCluster = ReadLittleEndian16(data + O::SectorsPerCluster);
    h.imageMode = quint8(data[O::ImageMode]);
    h.volumeStart = qint64(ReadLittleEndian64(data + O::VolumeStart));
    h.volumeEnd = qint64(ReadLittleEndian64(data + O::VolumeEnd));
    h.volumeLength = qint64(ReadLittleEndian64(data + O::VolumeLength));
    h.clusterCount = ReadLittleEndian32(data + O::ClusterCount);
    h.ntfsRemnantCluster = ReadLittleEndian16(data + O::NtfsRemnantCluster);

    if (!CheckScanInfoSourceFields(h, h.imageMode, error))
        return false;
    const quint32 spc = h.sectorsPerCluster;
    if (spc == 0 || (spc & (spc - 1)) != 0 || quint64(spc) * h.sectorUnits * 512 > (32u << 20))
        return RefuseScanInfoHeader(error, "sectors per cluster out of range");
    if (h.fatState != 0 && h.fatState != 2)
        return RefuseScanInfoHeader(error, "FAT state not 0 or 2");
    if (!ScanInfoVolumeInRange(h.volumeStart, h.volumeEnd, h.volumeLength, h.sectorUnits))
        return RefuseScanInfoHeader(error, "volume sectors out of range");
    if (quint64(h.heapStart) + quint64(h.clusterCount) * spc > quint64(h.volumeLength)
        || quint64(h.fatOffset) + h.fatLength > quint64(h.volumeLength))
        return RefuseScanInfoHeader(error, "cluster heap or FAT beyond the volume");
    out = h;
    return true;
}

void StoreExFatScanInfoHeader(QByteArray &header, const ExFatScanInfoHeader &f)
{
    RewriteScanInfoHeader(header, [&f](char *d) {
        WriteScanInfoSourceFields(d, f);
        WriteLittleEndian32(d + O::FatLength, f.fatLength);
        WriteLittleEndian32(d + O::RootCluster, f.rootCluster);
        WriteLittleEndian32(d + O::HeapStart, f.heapStart);
        d[O::FatRemnantCluster] = char(f.fatRemnantCluster);
        d[O::VolumeFormat] = char(f.volumeFormat);
        d[O::FatState] = char(f.fatState);
        WriteLittleEndian32(d + O::FatOffset, f.fatOffset);
        WriteLittleEndian16(d + O::SectorsPerCluster, f.sectorsPerCluster);
        d[O::ImageMode] = char(f.imageMode);
        WriteLittleEndian64(d + O::VolumeStart, quint64(f.volumeStart));
        WriteLittleEndian64(d + O::VolumeEnd, quint64(f.volumeEnd));
        WriteLittleEndian64(d + O::VolumeLength, quint64(f.volumeLength));
        WriteLittleEndian32(d + O::ClusterCount, f.clusterCount);
        WriteLittleEndian16(d + O::NtfsRemnantCluster, f.ntfsRemnantCluster);
    });
}
