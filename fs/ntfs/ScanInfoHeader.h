// The NTFS reader's fields of a scan-information file's 2560-byte header.
// The header is outside input: ParseNtfsScanInfoHeader checks every value
// the reader would use before anything is taken over.
#pragma once

#include "fs/common/ScanInfoSource.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Offsets inside the header (the source fields of every reader's header
// included).
namespace ScanInfoHeaderOffset {
using namespace ScanInfoSourceOffset;
constexpr int RecordsPerRead = 20;
constexpr int FatClusterEstimate = 26;
constexpr int MftFirstSector = 37;
constexpr int MftMirrFirstSector = 45;
constexpr int MftRunCount = 53;
constexpr int MftRunListLength = 57;
constexpr int BaseRecordNumber = 65;
constexpr int SectorsPerCluster = 69;
constexpr int PartitionFirstSector = VolumeStart;
constexpr int LastSector = VolumeEnd;
} // namespace ScanInfoHeaderOffset

struct NtfsScanInfoHeader : ScanInfoSourceFields
{
    quint8 recordsPerRead = 1; // 1, 2 or 4
    quint8 fatClusterEstimate = 0;
    quint64 mftFirstSector = 0;
    quint64 mftMirrFirstSector = 0;
    quint32 mftRunCount = 0;
    quint32 mftRunListLength = 0;
    quint32 baseRecordNumber = 0;
    quint16 sectorsPerCluster = 0;
    quint8 imageRead = 0;
    quint64 partitionFirstSector = 0;
    quint64 lastSector = 0;
    quint64 volumeSectors = 0;

    QString SourcePathText() const;
};

// Reads and checks the fields; false with the reason in *error (when given)
// when the header is short or a value is out of range:
//  - sector units not 1, 2, 4 or 8; records per read not 1, 2 or 4;
//  - sectors per cluster not a power of two from 1 to 512;
//  - FAT cluster estimate not 0 or a power of two up to 128;
//  - run count x 18 not equal to the run-list length;
//  - image-read or in-image byte not 0 or 1; VM image type above 4; a drive
//    kind that is not one of the drive list's;
//  - sectors that do not fit a signed 64-bit byte position, a last sector
//    before the first, $MFT or $MFTMirr beyond the volume;
//  - a source path without its terminating zero.
bool ParseNtfsScanInfoHeader(const char *data, qsizetype size, NtfsScanInfoHeader &out,
                             QString *error = nullptr);

// Writes the fields into a header of kScanInfoHeaderBytes (grown to that
// size when shorter; other bytes untouched). The scan-information writer
// calls it with the reader's state.
void StoreNtfsScanInfoHeader(QByteArray &header, const NtfsScanInfoHeader &fields);
