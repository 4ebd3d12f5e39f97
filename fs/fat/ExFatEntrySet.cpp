/*
 * Decodes raw exFAT bytes into a file record and a 65536-entry up-case table, checking bounds
 * before reading and returning false for input that does not fit.
 */
#include "fs/fat/ExFatRecords.h"

#include "core/ByteOrder.h"

#include <numeric>

// Requires a File entry, its Stream entry directly after it, then enough Name entries. After a
// failure, out may hold part of a name.
bool ReadExFatLiveEntrySet(const quint8 *data, size_t size, size_t at, ExFatLiveEntrySet &out)
{
    using namespace ExFatEntry;
    out = ExFatLiveEntrySet{};
    if (!data || at > size || size - at < size_t(Bytes) * 3 || data[at] != File)
        return false;
    const quint32 secondary = data[at + SecondaryCount];
    if (secondary < 2 || at + size_t(secondary + 1) * Bytes > size)
        return false;
    const quint8 *stream = data + at + Bytes;
    if (stream[0] != Stream)
        return false;
    const int nameLength = stream[NameLength];
    // Rounds up: at 15 units an entry, 20 units need (20 + 14) / 15 = 2 entries.
    const int nameEntries = (nameLength + NameUnits - 1) / NameUnits;
    if (nameLength == 0 || quint32(nameEntries) > secondary - 1)
        return false;
    for (int i = 0; i < nameEntries; ++i) {
        const quint8 *entry = stream + size_t(i + 1) * Bytes;
        if (entry[0] != Name)
            return false;
        for (int u = 0; u < NameUnits && i * NameUnits + u < nameLength; ++u)
            out.name[i * NameUnits + u] = char16_t(ReadLittleEndian16(entry + NameText + 2 * u));
    }
    out.entryCount = secondary + 1;
    out.attributes = data[at + Attributes];
    out.flags = stream[Flags];
    out.dataLength = ReadLittleEndian64(stream + ValidDataLength);
    out.firstCluster = ReadLittleEndian32(stream + FirstCluster);
    out.nameUnits = nameLength;
    return true;
}

bool DecodeExFatUpCaseTable(const quint8 *data, size_t size, std::vector<char16_t> &table)
{
    table.resize(65536);
    // Units that the data skips or never reaches map to themselves.
    std::iota(table.begin(), table.end(), char16_t(0));
    if (!data || size < 2 || size % 2 != 0)
        return false;
    quint32 next = 0;
    for (size_t i = 0; i + 1 < size && next < 65536; i += 2) {
        const quint16 unit = ReadLittleEndian16(data + i);
        // The pair 0xFFFF, 0x0061 skips 97 units. As the last unit, 0xFFFF has no count after it
        // and is stored as a value.
        if (unit == 0xFFFF && i + 3 < size) {
            i += 2;
            next += ReadLittleEndian16(data + i); // identity run
            continue;
        }
        table[next++] = char16_t(unit);
    }
    return true;
}
