// The exFAT reader's fields of a scan-information file's 2560-byte header.
// The header is outside input: ParseExFatScanInfoHeader checks every value
// before the reader takes any of it.
#pragma once

#include "fs/common/ScanInfoSource.h"

#include <QByteArray>
#include <QString>

namespace ExFatScanInfoOffset {
using namespace ScanInfoSourceOffset;
constexpr int FatLength = 4;
constexpr int RootCluster = 8;
constexpr int HeapStart = 16;
constexpr int FatRemnantCluster = 26;
constexpr int VolumeFormat = 27;
constexpr int FatState = 28;
constexpr int FatOffset = 29;
constexpr int SectorsPerCluster = 69; // 16 bits
constexpr int ImageMode = ImageRead;
constexpr int VolumeLength = VolumeSectors;
constexpr int ClusterCount = 1179;
constexpr int NtfsRemnantCluster = 1210; // 16 bits
} // namespace ExFatScanInfoOffset

struct ExFatScanInfoHeader : ScanInfoSourceFields
{
    quint32 fatLength = 0;
    quint32 rootCluster = 0;
    quint32 heapStart = 0;
    quint8 fatRemnantCluster = 0;
    quint8 volumeFormat = 0;
    quint8 fatState = 0;
    quint32 fatOffset = 0;
    quint16 sectorsPerCluster = 0;
    quint8 imageMode = 0;
    qint64 volumeStart = 0;
    qint64 volumeEnd = 0;
    qint64 volumeLength = 0;
    quint32 clusterCount = 0;
    quint16 ntfsRemnantCluster = 0;
};

// False, with the reason in *error, when the header is short or a value is
// out of range: sector units not 1, 2, 4 or 8; sectors per cluster not a
// power of two whose cluster is at most 32 MiB; FAT state not 0 or 2; image
// mode, in-image byte not 0 or 1; VM image type above 4; unknown drive
// kind; a negative volume start or length, an end before the start, sectors
// beyond the addressable range; the heap or the FAT past the volume; a
// source path without its terminating zero.
bool ParseExFatScanInfoHeader(const char *data, qsizetype size, ExFatScanInfoHeader &out, QString *error = nullptr);

// Writes the fields into a header of 2560 bytes (grown when shorter).
void StoreExFatScanInfoHeader(QByteArray &header, const ExFatScanInfoHeader &fields);
