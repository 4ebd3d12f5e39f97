// The APFS reader's fields of a scan-information file's 2560-byte header,
// beside the source fields every reader's header holds, and the stored form
// of its object lists: per file its record index, the number of its
// extents, then each extent (physical block, length and flags as s64, the
// tier byte). The header and the lists are outside input: every value the
// reader would use is checked before anything is taken.
#pragma once

#include "fs/common/ScanInfoSource.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace ApfsScanInfoOffset {
using namespace ScanInfoSourceOffset;
constexpr int ObjectNodeCount = 1158; // u32
constexpr int ScanMode = 1267;        // byte: 1 quick, 2 deep
constexpr int BlockSize = 1272;       // u16 (65536 is stored as 0)
} // namespace ApfsScanInfoOffset

constexpr int kApfsObjectExtentBytes = 17;

struct ApfsScanInfoHeader : ScanInfoSourceFields
{
    ScanInfoVolumeFields volume;
    quint32 objectNodeCount = 0;
    quint8 scanMode = 0;
    quint32 blockSize = 4096;
};

// Reads and checks the fields; false with the reason in *error (when given):
// the source fields' checks, a scan mode above 2, a block size that is not
// a power of two from 4096 to 65536, sectors that do not fit a signed
// 64-bit byte position or an end before the start.
bool ParseApfsScanInfoHeader(const char *data, qsizetype size, ApfsScanInfoHeader &out, QString *error = nullptr);
void StoreApfsScanInfoHeader(QByteArray &header, const ApfsScanInfoHeader &fields);
