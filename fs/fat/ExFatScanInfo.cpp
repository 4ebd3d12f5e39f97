#include "fs/fat/ExFatScanInfo.h"

#include "core/ByteOrder.h"
#include "disk/DriveRecords.h"

#include <array>
#include <cstring>
#include <limits>

namespace {

namespace O = ExFatScanInfoOffset;
namespace S = ScanInfoHeaderOffset;

QByteArray TextField(const char *field, int bytes)
{
    const void *nul = std::memchr(field, 0, size_t(bytes));
    return QByteArray(field, nul ? int(static_cast<const char *>(nul) - field) : bytes);
}

bool Fail(QString *error, const char *reason)
{
    if (error)
        *error = QString::fromLatin1(reason);
    return false;
}

} // namespace

bool ParseExFatScanInfoHeader(const char *data, qsizetype size, ExFatScanInfoHeader &out, QString *error)
{
    if (!data || size < kScanInfoHeaderBytes)
        return Fail(error, "header shorter than 2560 bytes");
    ExFatScanInfoHeader h;
    h.driveNumber = quint8(data[O::DriveNumber]);
    h.fatLength = ReadLittleEndian32(data + O::FatLength);
    h.rootCluster = ReadLittleEndian32(data + O::RootCluster);
    h.heapStart = ReadLittleEndian32(data + O::HeapStart);
    h.sectorUnits = ReadLittleEndian32(data + O::SectorUnits);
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
    for (int i = 0; i < 260; ++i)
        h.source.sourcePath[i] = ReadLittleEndian16(data + S::SourcePath + 2 * i);
    h.source.diskModel = TextField(data + S::DiskModel, 128);
    h.source.diskSerial = TextField(data + S::DiskSerial, 128);
    h.source.diskFirmware = TextField(data + S::DiskFirmware, 9);
    h.source.diskSize = ReadLittleEndian32(data + S::DiskSize);
    h.source.driveKind = quint8(data[S::DriveKind]);
    h.source.inImage = quint8(data[S::InImage]);
    h.source.vmImageType = quint8(data[S::VmImageType]);

    if (h.sectorUnits != 1 && h.sectorUnits != 2 && h.sectorUnits != 4 && h.sectorUnits != 8)
        return Fail(error, "sector units not 1, 2, 4 or 8");
    const quint32 spc = h.sectorsPerCluster;
    if (spc == 0 || (spc & (spc - 1)) != 0 || quint64(spc) * h.sectorUnits * 512 > (32u << 20))
        return Fail(error, "sectors per cluster out of range");
    if (h.fatState != 0 && h.fatState != 2)
        return Fail(error, "FAT state not 0 or 2");
    if (h.imageMode > 1 || h.source.inImage > 1)
        return Fail(error, "flag byte not 0 or 1");
    if (h.source.vmImageType > 4)
        return Fail(error, "virtual-machine image type above 4");
    if (!IsKnownDriveKind(h.source.driveKind))
        return Fail(error, "unknown drive kind");
    const qint64 maxSector = std::numeric_limits<qint64>::max() / (qint64(h.sectorUnits) * 512);
    if (h.volumeStart < 0 || h.volumeLength < 0 || h.volumeStart > maxSector || h.volumeLength > maxSector
        || h.volumeEnd < h.volumeStart || h.volumeEnd > maxSector)
        return Fail(error, "volume sectors out of range");
    if (quint64(h.heapStart) + quint64(h.clusterCount) * spc > quint64(h.volumeLength)
        || quint64(h.fatOffset) + h.fatLength > quint64(h.volumeLength))
        return Fail(error, "cluster heap or FAT beyond the volume");
    bool terminated = false;
    for (char16_t c : h.source.sourcePath) {
        if (c == 0) {
            terminated = true;
            break;
        }
    }
    if (!terminated)
        return Fail(error, "source path not terminated");
    out = h;
    return true;
}

void StoreExFatScanInfoHeader(QByteArray &header, const ExFatScanInfoHeader &f)
{
    std::array<char, kScanInfoHeaderBytes> bytes{};
    std::memcpy(bytes.data(), header.constData(), size_t(qMin(int(header.size()), kScanInfoHeaderBytes)));
    char *d = bytes.data();
    d[O::DriveNumber] = char(f.driveNumber);
    WriteLittleEndian32(d + O::FatLength, f.fatLength);
    WriteLittleEndian32(d + O::RootCluster, f.rootCluster);
    WriteLittleEndian32(d + O::HeapStart, f.heapStart);
    WriteLittleEndian32(d + O::SectorUnits, f.sectorUnits);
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
    for (int i = 0; i < 260; ++i)
        WriteLittleEndian16(d + S::SourcePath + 2 * i, f.source.sourcePath[i]);
    std::memset(d + S::DiskModel, 0, 128);
    std::memcpy(d + S::DiskModel, f.source.diskModel.constData(), size_t(qMin(127, int(f.source.diskModel.size()))));
    std::memset(d + S::DiskSerial, 0, 128);
    std::memcpy(d + S::DiskSerial, f.source.diskSerial.constData(),
                size_t(qMin(127, int(f.source.diskSerial.size()))));
    std::memset(d + S::DiskFirmware, 0, 9);
    std::memcpy(d + S::DiskFirmware, f.source.diskFirmware.constData(),
                size_t(qMin(8, int(f.source.diskFirmware.size()))));
    WriteLittleEndian32(d + S::DiskSize, f.source.diskSize);
    d[S::DriveKind] = char(f.source.driveKind);
    d[S::InImage] = char(f.source.inImage);
    d[S::VmImageType] = char(f.source.vmImageType);
    if (header.size() < kScanInfoHeaderBytes)
        header.resize(kScanInfoHeaderBytes);
    header.replace(0, kScanInfoHeaderBytes, bytes.data(), kScanInfoHeaderBytes);
}
