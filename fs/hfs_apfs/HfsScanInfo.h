// The HFS+ reader's fields of a scan-information file's 2560-byte header
// (HFS+, HFSX and classic HFS scans, all saved as kind 7), beside the source
// fields every reader's header holds, and the stored forms of its four
// record lists. The header is outside input: ParseHfsScanInfoHeader checks
// every value the reader would use before anything is taken over.
#pragma once

#include "fs/common/ScanInfoSource.h"
#include "fs/common/HfsVolumeHeader.h"
#include "fs/hfs_apfs/MacFileSys.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace HfsScanInfoOffset {
using namespace ScanInfoSourceOffset;
constexpr int SectorsPerBlock = 4;      // u32
constexpr int PrivateDataFolder = 12;   // u32: the folder hard links point into
constexpr int VolumeKind = 26;          // byte: 7 HFS+ or HFSX, 8 classic HFS
constexpr int NtfsClusterSectors = 29;  // u32: the former NTFS's cluster size
constexpr int ExtentsNodeSize = 69;     // u16
constexpr int ClassicStart = 1243;      // s64: classic HFS volume's first sector
constexpr int FatClusterSectors = 1259; // u32: the former FAT's cluster size
constexpr int NextRemnantId = 1263;     // u32
constexpr int ExtentsExtentCount = 1268; // u32: extents of the overflow file in the first list
constexpr int ScanMode = 1267;          // byte: 1 quick, 2 deep
constexpr int CatalogNodeSize = 1272;   // u16
constexpr int TreeValues = 1274;        // twelve u32: catalog then extents tree header
constexpr int TreeShortValues = 1322;   // six u16
constexpr int ListCounts = 1334;        // four u32
constexpr int VolumeHeader = 1359;      // 512 bytes, as the reader keeps it
constexpr int MasterDirectoryBlock = 1871; // 162 bytes, as the reader keeps it
} // namespace HfsScanInfoOffset

constexpr int kHfsExtentRecordBytes = 20;
constexpr int kHfsNodeRunRecordBytes = 30;
constexpr int kHfsLinkedNodeRunRecordBytes = 32;

struct HfsScanInfoHeader : ScanInfoSourceFields
{
    ScanInfoVolumeFields volume;
    quint8 volumeKind = 7;
    quint8 scanMode = 0;
    qint32 sectorsPerBlock = 0;
    quint32 privateDataFolder = 18;
    quint32 ntfsClusterSectors = 0;
    quint32 fatClusterSectors = 0;
    quint32 nextRemnantId = 10000000;
    quint32 extentsExtentCount = 0;
    quint16 catalogNodeSize = 0;
    quint16 extentsNodeSize = 0;
    qint64 classicStart = 0;
    MacFileSys::TreeHeader catalog;
    MacFileSys::TreeHeader extents;
    quint32 listCounts[4] = {};
    HfsVolumeHeader volumeHeader{};
    HfsMasterDirectoryBlock mdb{};
};

// Reads and checks the fields; false with the reason in *error (when given):
//  - the source fields' checks (fs/common/ScanInfoSource.h);
//  - a volume kind other than 7 or 8; a scan mode above 2;
//  - sectors per block below 0 or not the block size of the saved header
//    (HFS+) or master directory block (HFS) over the sector size;
//  - node sizes not 0 or a power of two from 512 to 32768;
//  - sectors that do not fit a signed 64-bit byte position or an end
//    before the start; more overflow extents than the first list holds;
//  - cluster sizes not 0 or a power of two up to 256.
bool ParseHfsScanInfoHeader(const char *data, qsizetype size, HfsScanInfoHeader &out, QString *error = nullptr);
void StoreHfsScanInfoHeader(QByteArray &header, const HfsScanInfoHeader &fields);
