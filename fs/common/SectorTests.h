// Byte tests the readers' cluster searches make on one sector of a volume:
// an MFT FILE record, the "." and ".." entries that begin a FAT folder, a
// sector whose first bytes are all zero, the fields of a FAT directory
// entry, and the file name made from the detail text a size finder leaves.
#pragma once

#include "core/ByteOrder.h"

#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <cstring>
#include <vector>

// "FILE" followed by '*' or '0': an MFT record (its update-sequence form).
inline bool IsFileRecordStart(const quint8 *bytes)
{
    return std::memcmp(bytes, "FILE", 4) == 0 && (bytes[4] == '*' || bytes[4] == '0');
}

// The 1,024-byte MFT records a former NTFS left in the sector at `bytes`
// (`bytesLeft` bytes read from there on): one in a sector of up to 1,024
// bytes, else one in every 1,024 bytes of it (`sectorUnits` of 512 bytes).
// Each record that lies wholly inside what was read and begins as an MFT
// record goes to `take(slot, record)` as a copy of `copyBytes` (at least
// 1,024; the rest zero), since the NTFS record routines apply the fix-up
// in place.
template <typename Take>
void ForEachRemnantRecord(const quint8 *bytes, quint64 bytesLeft, quint32 sectorUnits, quint32 copyBytes,
                          const Take &take)
{
    constexpr quint32 kRecordBytes = 1024;
    const quint32 units = sectorUnits ? sectorUnits : 1;
    const quint32 perSector = units < 2 ? 1 : units / 2;
    std::vector<quint8> record(std::max(copyBytes, kRecordBytes), 0);
    for (quint32 slot = 0; slot < perSector; ++slot) {
        if (quint64(slot + 1) * kRecordBytes > bytesLeft)
            break;
        std::fill(record.begin(), record.end(), 0);
        std::memcpy(record.data(), bytes + quint64(slot) * kRecordBytes, kRecordBytes);
        if (IsFileRecordStart(record.data()))
            take(slot, record.data());
    }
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

// The 8.3 name of a FAT directory entry as the systems show it: the base
// name up to its first space (or zero), then "." and the extension when
// there is one; byte 12 bits 3 and 4 mean the base name and the extension
// were given in lower case; a first byte 0xE5 (deleted) shows as 'X'; bytes
// read as Latin-1, '/' shown as '-'. Its length (0: no name) in `out` (at
// least 12 units, not terminated); *extStart: where the extension begins in
// `out`, -1 without one.
inline int FatShortName(const quint8 *entry, char16_t *out, int *extStart = nullptr)
{
    const bool lowerBase = entry[12] & 0x08;
    const bool lowerExt = entry[12] & 0x10;
    auto latin = [](quint8 c, bool lower) {
        if (c == '/')
            return u'-';
        return lower && c >= 'A' && c <= 'Z' ? char16_t(c + ('a' - 'A')) : char16_t(c);
    };
    int length = 0;
    if (extStart)
        *extStart = -1;
    for (int i = 0; i < 8 && entry[i] != ' ' && entry[i] != 0; ++i)
        out[length++] = i == 0 && entry[0] == 0xE5 ? u'X' : latin(entry[i], lowerBase);
    if (length == 0)
        return 0;
    if (entry[8] != ' ' && entry[8] != 0) {
        out[length++] = u'.';
        if (extStart)
            *extStart = length;
        for (int i = 8; i < 11 && entry[i] != ' ' && entry[i] != 0; ++i)
            out[length++] = latin(entry[i], lowerExt);
    }
    return length;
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
