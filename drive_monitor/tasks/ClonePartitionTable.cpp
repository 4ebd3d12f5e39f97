/*
 * Turns the raw sectors behind a reader callback into a list of partitions with byte offsets.
 * ReadPartitionTable checks the geometry and the MBR signature, then goes either to ReadGpt or
 * through the four MBR slots, where an extended slot leads on to ReadLogical. The three paths hand
 * their finds to Add, which converts sectors to bytes and drops what does not fit the disk. A
 * failed read ends the walk it occurs in, and partitions found before it stay in the result.
 */
#include "drive_monitor/tasks/ClonePartitionTable.h"

#include <QByteArray>
#include <QSet>
#include <QtEndian>

namespace {

constexpr int kEntryOffset = 446;
constexpr int kEntrySize = 16;
// Logical partitions the kernel lists at most (msdos: partitions of a disk
// stop well below this); it also bounds a looping extended chain.
constexpr int kMaxLogical = 256;
// GPT arrays beyond this are damage: the standard array has 128 entries.
constexpr quint32 kMaxGptEntries = 4096;
constexpr quint32 kMaxGptEntrySize = 4096;

bool IsExtended(quint8 type)
{
    return type == 0x05 || type == 0x0F || type == 0x85;
}

// The start is relative, and the caller must add the right base: the disk for an MBR slot, the
// current record for a logical partition, the extended container for a link.
struct Entry
{
    quint8 type;
    quint32 start;
    quint32 count;
};

Entry EntryAt(const QByteArray &sector, int index)
{
    // Slots follow each other, so index 1 begins at byte 462 of the sector.
    const auto *p = reinterpret_cast<const uchar *>(sector.constData()) + kEntryOffset + index * kEntrySize;
    return {p[4], qFromLittleEndian<quint32>(p + 8), qFromLittleEndian<quint32>(p + 12)};
}

bool ReadSector(const TableReader &read, qint64 lba, quint32 sectorBytes, QByteArray &out)
{
    out = QByteArray(int(sectorBytes), '\0');
    return lba >= 0 && lba <= (qint64(1) << 48) && read(lba * sectorBytes, out.data(), sectorBytes);
}

// The mark sits at bytes 510 and 511 even when sectors are larger, so the buffer must hold at
// least 512 bytes.
bool HasSignature(const QByteArray &sector)
{
    return uchar(sector.at(510)) == 0x55 && uchar(sector.at(511)) == 0xAA;
}

void Add(std::vector<TablePartition> &out, int number, qint64 startLba, qint64 count, quint32 sectorBytes,
         qint64 diskBytes)
{
    if (startLba <= 0 || count <= 0)
        return;
    const qint64 start = startLba * sectorBytes;
    const qint64 length = count * sectorBytes;
    // Comparing with the space left avoids adding start and length, a sum that could overflow.
    if (start >= diskBytes || length > diskBytes - start)
        return;
    out.push_back({number, start, length});
}

std::vector<TablePartition> ReadGpt(const TableReader &read, quint32 sectorBytes, qint64 diskBytes)
{
    std::vector<TablePartition> out;
    QByteArray header;
    if (!ReadSector(read, 1, sectorBytes, header) || !header.startsWith("EFI PART"))
        return out;
    const auto *h = reinterpret_cast<const uchar *>(header.constData());
    const quint64 entriesLba = qFromLittleEndian<quint64>(h + 72);
    const quint32 count = qFromLittleEndian<quint32>(h + 80);
    const quint32 entrySize = qFromLittleEndian<quint32>(h + 84);
    // These limits come before the arithmetic below: they keep the array's size within an int and
    // its start within the disk. LBA 0 and 1 hold the MBR and this header.
    if (entriesLba < 2 || entriesLba > quint64(diskBytes / sectorBytes) || count == 0 || count > kMaxGptEntries
        || entrySize < 128 || entrySize > kMaxGptEntrySize || entrySize % 8 != 0)
        return out;
    const qint64 arrayBytes = qint64(count) * entrySize;
    const qint64 arrayStart = qint64(entriesLba) * sectorBytes;
    if (arrayBytes > diskBytes - arrayStart)
        return out;
    QByteArray entries(int(arrayBytes), '\0');
    if (!read(arrayStart, entries.data(), arrayBytes))
        return out;
    for (quint32 i = 0; i < count; ++i) {
        const auto *e = reinterpret_cast<const uchar *>(entries.constData()) + qint64(i) * entrySize;
        bool used = false;
        // An all-zero type GUID marks a free entry. It is skipped but still takes up its number.
        for (int b = 0; b < 16 && !used; ++b)
            used = e[b] != 0;
        if (!used)
            continue;
        const quint64 first = qFromLittleEndian<quint64>(e + 32);
        const quint64 last = qFromLittleEndian<quint64>(e + 40);
        // The last sector is inclusive: 2048 to 4095 is 2048 sectors. Testing before the casts
        // keeps the count positive and within range.
        if (last < first || last >= quint64(diskBytes / sectorBytes))
            continue;
        Add(out, int(i) + 1, qint64(first), qint64(last - first + 1), sectorBytes, diskBytes);
    }
    return out;
}

void ReadLogical(const TableReader &read, quint32 sectorBytes, qint64 diskBytes, quint32 extendedStart,
                 std::vector<TablePartition> &out)
{
    QSet<quint64> visited;
    quint64 record = extendedStart;
    int number = 5;
    for (int step = 0; step < kMaxLogical; ++step) {
        if (visited.contains(record))
            return;
        visited.insert(record);
        QByteArray sector;
        if (!ReadSector(read, qint64(record), sectorBytes, sector) || !HasSignature(sector))
            return;
        const Entry logical = EntryAt(sector, 0);
        // The partition starts relative to its own record. The number is used up even if Add drops
        // the entry, so later ones keep theirs.
        if (logical.type != 0 && !IsExtended(logical.type) && logical.count != 0)
            Add(out, number++, qint64(record) + logical.start, logical.count, sectorBytes, diskBytes);
        const Entry next = EntryAt(sector, 1);
        if (!IsExtended(next.type) || next.start == 0)
            return;
        // Links count from the container, not from the current record: with the container at 1000,
        // a link of 500 leads to 1500, and a logical start of 63 there means sector 1563.
        record = quint64(extendedStart) + next.start;
    }
}

} // namespace

std::vector<TablePartition> ReadPartitionTable(const TableReader &read, quint32 sectorBytes, qint64 diskBytes)
{
    std::vector<TablePartition> out;
    if (!read || sectorBytes < 512 || sectorBytes > 65536 || (sectorBytes & (sectorBytes - 1)) != 0
        || diskBytes < qint64(sectorBytes) * 2)
        return out;
    QByteArray mbr;
    if (!ReadSector(read, 0, sectorBytes, mbr) || !HasSignature(mbr))
        return out;
    // One protective entry in any slot decides for GPT; if that header is then rejected, the
    // result is empty and the MBR slots are not used.
    for (int i = 0; i < 4; ++i) {
        if (EntryAt(mbr, i).type == 0xEE)
            return ReadGpt(read, sectorBytes, diskBytes);
    }
    // Only the first container's chain is followed, as a second walk would hand out numbers from 5
    // again.
    bool extendedSeen = false;
    for (int i = 0; i < 4; ++i) {
        const Entry entry = EntryAt(mbr, i);
        if (entry.type == 0 || entry.count == 0)
            continue;
        if (IsExtended(entry.type)) {
            // The kernel shows the container as a stub of two 512-byte
            // sectors (one when it is only one long), then its logical
            // partitions.
            const qint64 stub = qMin<qint64>(entry.count, sectorBytes == 512 ? 2 : 1);
            Add(out, i + 1, entry.start, stub, sectorBytes, diskBytes);
            if (!extendedSeen) {
                extendedSeen = true;
                ReadLogical(read, sectorBytes, diskBytes, entry.start, out);
            }
            continue;
        }
        Add(out, i + 1, entry.start, entry.count, sectorBytes, diskBytes);
    }
    return out;
}
