#include "ui/results/ScanRoads.h"

#include "disk/DriveRecords.h"

#include <QCoreApplication>

namespace {

struct RoadRow
{
    quint8 kind;
    ScanRoad road;
};

// The roads each reader offers. The readers without a folder mode (ext,
// BTRFS, HFS+, classic HFS, APFS) take a location as a quick scan of the
// whole volume that opens at the folder.
constexpr RoadRow kRoads[] = {
    {FileSysFat, ScanRoad::Quick},     {FileSysFat, ScanRoad::Deep},     {FileSysFat, ScanRoad::Signature},
    {FileSysFat, ScanRoad::Location},
    {FileSysNtfs, ScanRoad::Quick},    {FileSysNtfs, ScanRoad::Deep},    {FileSysNtfs, ScanRoad::Location},
    {FileSysExFat, ScanRoad::Quick},   {FileSysExFat, ScanRoad::Deep},   {FileSysExFat, ScanRoad::Location},
    {FileSysHfsPlus, ScanRoad::Quick}, {FileSysHfsPlus, ScanRoad::Deep}, {FileSysHfsPlus, ScanRoad::Location},
    {FileSysHfs, ScanRoad::Quick},     {FileSysHfs, ScanRoad::Deep},     {FileSysHfs, ScanRoad::Location},
    {FileSysBtrfs, ScanRoad::Quick},   {FileSysBtrfs, ScanRoad::Deep},   {FileSysBtrfs, ScanRoad::Location},
    {FileSysExt, ScanRoad::Quick},     {FileSysExt, ScanRoad::Deep},     {FileSysExt, ScanRoad::Location},
    {FileSysApfs, ScanRoad::Quick},    {FileSysApfs, ScanRoad::Deep},    {FileSysApfs, ScanRoad::Location},
    {FileSysLogicalImage, ScanRoad::Deep},
};

} // namespace

bool ScanRoadAvailable(quint8 fileSysKind, ScanRoad road)
{
    for (const RoadRow &row : kRoads) {
        if (row.kind == fileSysKind && row.road == road)
            return true;
    }
    return false;
}

QString FileSystemDisplayName(quint8 fileSysKind)
{
    switch (fileSysKind) {
    case FileSysFat: return QStringLiteral("FAT");
    case FileSysExFat: return QStringLiteral("exFAT");
    case FileSysNtfs: return QStringLiteral("NTFS");
    case FileSysExt: return QStringLiteral("ext");
    case FileSysHfsPlus:
    case FileSysHfs: return QStringLiteral("HFS+");
    case FileSysApfs: return QStringLiteral("APFS");
    case FileSysBtrfs: return QStringLiteral("BTRFS");
    case FileSysLogicalImage: return QStringLiteral("AFF4-L");
    case FileSysUdf: return QStringLiteral("UDF");
    case kOpticalSourceKind: return QCoreApplication::translate("ScanResultPageWdgt", "Optical disc scanning");
    default: return QCoreApplication::translate("ScanResultPageWdgt", "This file system");
    }
}

QString NoReaderText(quint8 fileSysKind)
{
    return QCoreApplication::translate("ScanResultPageWdgt", "%1 cannot be scanned by this program.")
        .arg(FileSystemDisplayName(fileSysKind));
}
