// The BTRFS reader's fields of a scan-information file's 2560-byte header,
// beside the source fields every reader's header holds, and the stored form
// of its object lists: per file entry its id, the number of its extent
// pieces, then each piece. The header and the lists are outside input:
// every value the reader would use is checked before anything is taken.
#pragma once

#include "fs/common/ScanInfoSource.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace BtrfsScanInfoOffset {
using namespace ScanInfoSourceOffset;
constexpr int ObjectNodeCount = 1162; // u32
constexpr int NasSegmentCount = 1166; // u32
constexpr int NasKind = 1178;         // byte: 1 Synology, 2 QNAP, 3 Asustor
constexpr int ScanMode = 1267;        // byte: 1 quick, 2 deep
constexpr int NodeSize = 1272;        // u16
} // namespace BtrfsScanInfoOffset

// One extent piece of an object node: sector, stored length, file offset,
// data offset, offset in the extent, bytes, expanded bytes (s64/u64 each),
// inline position and other encoding (u16 each), kind, compression,
// encryption and marks (bit 0 a hole, bit 1 an item the scan could not
// read) as bytes.
constexpr int kBtrfsObjectPieceBytes = 64;

struct BtrfsScanInfoHeader : ScanInfoSourceFields
{
    ScanInfoVolumeFields volume;
    quint32 objectNodeCount = 0;
    quint32 nasSegmentCount = 0;
    quint8 nasKind = 0;
    quint8 scanMode = 0;
    quint16 nodeSize = 0;
};

// Reads and checks the fields; false with the reason in *error (when given):
// the source fields' checks, a NAS kind above 3, a scan mode above 2, a node
// size that is not 0 or a power of two from 4096 to 65536, sectors that do
// not fit a signed 64-bit byte position or an end before the start.
bool ParseBtrfsScanInfoHeader(const char *data, qsizetype size, BtrfsScanInfoHeader &out, QString *error = nullptr);
void StoreBtrfsScanInfoHeader(QByteArray &header, const BtrfsScanInfoHeader &fields);
