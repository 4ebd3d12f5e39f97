// The FAT reader's fields of a scan-information file's 2560-byte header.
// The header is outside input: ParseFatScanInfoHeader checks every value
// before the reader takes any of it.
#pragma once

#include "fs/common/ScanInfoSource.h"

#include <QByteArray>
#include <QString>

namespace FatScanInfoOffset {
using namespace ScanInfoSourceOffset;
constexpr int FatSize = 4;          // sectors of one FAT copy
constexpr int RootCluster = 8;
constexpr int UsedClusterMapBytes = 12;
constexpr int SectorsPerCluster = 26;
constexpr int FatKind = 27;
constexpr int FatGeometrySource = 28;
constexpr int ReservedSectors = 29;
constexpr int RootDirSectors = 33;
constexpr int NtfsRemnantClusterSectors = 69; // 16 bits
constexpr int AlternateRead = ImageRead;
} // namespace FatScanInfoOffset

struct FatScanInfoHeader : ScanInfoSourceFields
{
    quint32 fatSize = 0;
    quint32 rootCluster = 0;
    quint32 usedClusterMapBytes = 0;
    quint8 sectorsPerCluster = 0; // 0: a signature scan without FAT geometry
    quint8 fatKind = 0;
    quint8 fatGeometrySource = 0;
    quint32 reservedSectors = 0;
    quint32 rootDirSectors = 0;
    quint16 ntfsRemnantClusterSectors = 0;
    quint8 alternateRead = 0;
    qint64 volumeStart = 0;
    qint64 volumeEnd = 0;
    qint64 volumeSectors = 0;
};

// False, with the reason in *error, when the header is short or a value is
// out of range: sector units not 1, 2, 4 or 8; sectors per cluster neither 0
// nor a power of two up to 128; FAT kind or geometry source above 2; the
// read-path, in-image byte not 0 or 1; VM image type above 4; unknown drive
// kind; NTFS remnant cluster neither 0 nor a power of two up to 2048; a
// negative volume start or size, an end before the start, sectors beyond the
// addressable range; reserved sectors, two FAT copies and the root directory
// beyond the volume; a cluster map larger than one byte per sector; a FAT32
// root cluster past the last cluster; a source path without its zero.
bool ParseFatScanInfoHeader(const char *data, qsizetype size, FatScanInfoHeader &out, QString *error = nullptr);

// Writes the fields into a header of 2560 bytes (grown when shorter; other
// bytes untouched).
void StoreFatScanInfoHeader(QByteArray &header, const FatScanInfoHeader &fields);
