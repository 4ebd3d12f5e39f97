// Byte tests the readers' cluster searches make on one sector of a volume:
// an MFT FILE record, the "." and ".." entries that begin a FAT folder, a
// sector whose first bytes are all zero, and the file name made from the
// detail text a size finder leaves.
#pragma once

#include "core/ByteOrder.h"

#include <QString>
#include <QtGlobal>

#include <cstring>

// "FILE" followed by '*' or '0': an MFT record (its update-sequence form).
inline bool IsFileRecordStart(const quint8 *bytes)
{
    return std::memcmp(bytes, "FILE", 4) == 0 && (bytes[4] == '*' || bytes[4] == '0');
}

// The "." entry and the ".." entry (32 bytes further) of a FAT folder.
inline bool IsFatFolderStart(const quint8 *bytes)
{
    return std::memcmp(bytes, ".       ", 8) == 0 && std::memcmp(bytes + 32, "..      ", 8) == 0;
}

// The first cluster of a FAT directory entry: high word at 20, low word at 26.
inline quint32 FatEntryCluster(const quint8 *entry)
{
    return (quint32(ReadLittleEndian16(entry + 20)) << 16) | ReadLittleEndian16(entry + 26);
}

// The first 16 bytes are zero: nothing begins here.
inline bool StartsWithZeros(const quint8 *bytes)
{
    for (int i = 0; i < 16; ++i)
        if (bytes[i])
            return false;
    return true;
}

// A size finder's detail text as the stem of a file name: '\', '/' and ':'
// become '-' (in place).
inline QString &DetailTextAsName(QString &detail)
{
    return detail.replace(QLatin1Char('\\'), QLatin1Char('-'))
        .replace(QLatin1Char('/'), QLatin1Char('-'))
        .replace(QLatin1Char(':'), QLatin1Char('-'));
}
