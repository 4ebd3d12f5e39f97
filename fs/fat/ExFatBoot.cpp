#include "fs/fat/ExFatRecords.h"

#include "core/ByteOrder.h"

bool ReadExFatBootFields(const quint8 *sector, qsizetype size, ExFatBootFields &out)
{
    out = ExFatBootFields{};
    if (!sector || size < 512)
        return false;
    out.volumeLength = ReadLittleEndian64(sector + ExFatBoot::VolumeLength);
    out.fatOffset = ReadLittleEndian32(sector + ExFatBoot::FatOffset);
    out.fatLength = ReadLittleEndian32(sector + ExFatBoot::FatLength);
    out.heapOffset = ReadLittleEndian32(sector + ExFatBoot::ClusterHeapOffset);
    out.clusterCount = ReadLittleEndian32(sector + ExFatBoot::ClusterCount);
    out.rootCluster = ReadLittleEndian32(sector + ExFatBoot::FirstClusterOfRoot);
    out.bytesPerSectorShift = sector[ExFatBoot::BytesPerSectorShift];
    out.sectorsPerClusterShift = sector[ExFatBoot::SectorsPerClusterShift];
    return out.volumeLength != 0 && out.clusterCount != 0 && out.fatOffset != 0;
}

bool DeclaredExFatGeometry(const ExFatBootFields &f, quint32 sectorBytes, quint32 &sectorsPerCluster,
                           quint32 &heapStart)
{
    if (f.bytesPerSectorShift < 9 || f.bytesPerSectorShift > 12
        || (1u << f.bytesPerSectorShift) != sectorBytes)
        return false;
    if (f.sectorsPerClusterShift > 25 - f.bytesPerSectorShift)
        return false;
    const quint64 spc = quint64(1) << f.sectorsPerClusterShift;
    const quint64 fatEnd = quint64(f.fatOffset) + f.fatLength;
    if (f.heapOffset < fatEnd)
        return false;
    if (quint64(f.heapOffset) + quint64(f.clusterCount) * spc > f.volumeLength)
        return false;
    sectorsPerCluster = quint32(spc);
    heapStart = f.heapOffset;
    return true;
}
