// The packed list of MFT records a quick scan keeps for a later deep scan.
#include "fs/ntfs/NtfsRecords.h"

#include <algorithm>
#include <new>

namespace {

// Records go into blocks of this size (a larger one for a record that does
// not fit), never split across two.
constexpr size_t kBlockBytes = size_t(1) << 20;
// Fields of a record, each at most ten bytes as a variable-length number.
constexpr size_t kFieldBytes = 14 * 10;
constexpr size_t kMaxNameUnits = 0xFFFF;

// Differences are taken modulo 2^64 and folded so that small negative ones
// stay short: 0, -1, 1, -2 ... become 0, 1, 2, 3 ...
quint64 Fold(quint64 difference)
{
    // A difference of -1 shifts to 0xFF...FE, and the sign mask of all ones turns that into 1; a
    // difference of 1 shifts to 2 and meets a zero mask.
    return (difference << 1) ^ quint64(qint64(difference) >> 63);
}

// Inverse of Fold: the low bit holds the sign, so 1 gives 0 xor all ones, which is -1, and 2 gives
// 1.
quint64 Unfold(quint64 folded)
{
    return (folded >> 1) ^ (quint64(0) - (folded & 1));
}

// Seven bits a byte, lowest first, the top bit set on every byte but the last.
quint8 *PutNumber(quint8 *out, quint64 value)
{
    // 300 is written as 0xAC 0x02: its low seven bits 0x2C with the top bit set, then the
    // remaining 2. A 64-bit value needs at most ten bytes.
    while (value >= 0x80) {
        *out++ = quint8(value | 0x80);
        value >>= 7;
    }
    *out++ = quint8(value);
    return out;
}

const quint8 *TakeNumber(const quint8 *in, quint64 &value)
{
    value = 0;
    // The shift runs from 0 to 63, so the loop ends after ten bytes even if the top bit stays set.
    // There is no end pointer: `in` must stand at the start of a number written by PutNumber.
    for (unsigned shift = 0; shift < 64; shift += 7) {
        const quint8 byte = *in++;
        value |= quint64(byte & 0x7F) << shift;
        if (!(byte & 0x80))
            break;
    }
    return in;
}

quint64 FileTime(quint32 high, quint32 low)
{
    return (quint64(high) << 32) | low;
}

} // namespace

// Packs one record as differences from the previous one, which keeps neighbouring records short.
// Returns false when a new block cannot be allocated, before m_last or m_count change, so the list
// still reads back as it was. Names beyond 65535 units are cut.
bool MftRecordList::Append(const MftRecordEntry &entry, std::u16string_view name)
{
    const size_t units = std::min(name.size(), kMaxNameUnits);
    const bool wide = std::any_of(name.begin(), name.begin() + std::ptrdiff_t(units),
                                  [](char16_t unit) { return unit > 0xFF; });
    // The worst case is reserved up front, so the writes below need no check of their own. They
    // take eleven numbers and two plain bytes, at most 112 of the 140 bytes allowed, plus two
    // bytes per name unit.
    const size_t most = kFieldBytes + units * 2;
    if (m_blocks.empty() || m_blocks.back().capacity - m_blocks.back().used < most) {
        Block block;
        block.capacity = std::max(kBlockBytes, most);
        block.bytes.reset(new (std::nothrow) quint8[block.capacity]);
        if (!block.bytes)
            return false;
        m_blocks.push_back(std::move(block));
    }
    Block &block = m_blocks.back();
    quint8 *out = block.bytes.get() + block.used;
    const MftRecordEntry &last = m_last;
    // Widened to 64 bits before subtracting, so a smaller record number gives a small negative
    // difference. Record 7 after record 6 is stored as the single byte 2.
    out = PutNumber(out, Fold(quint64(entry.record) - last.record));
    out = PutNumber(out, Fold(quint64(entry.parent) - last.parent));
    out = PutNumber(out, Fold(entry.sector - last.sector));
    out = PutNumber(out, entry.slotOffset);
    out = PutNumber(out, entry.isFile);
    *out++ = entry.flags;
    *out++ = entry.system;
    const quint64 created = FileTime(entry.createdHigh, entry.createdLow);
    out = PutNumber(out, Fold(created - FileTime(last.createdHigh, last.createdLow)));
    // The modified time is stored against this record's own created time, so Next must decode the
    // created time first.
    out = PutNumber(out, Fold(FileTime(entry.modifiedHigh, entry.modifiedLow) - created));
    out = PutNumber(out, entry.size);
    out = PutNumber(out, Fold(quint64(entry.dataAttributeOffset) - last.dataAttributeOffset));
    out = PutNumber(out, Fold(quint64(entry.runListOffset) - last.runListOffset));
    // Length and width share one number: five units give 10 with one byte a unit, 11 with two.
    out = PutNumber(out, (quint64(units) << 1) | (wide ? 1u : 0u));
    for (size_t i = 0; i < units; ++i) {
        *out++ = quint8(name[i]);
        if (wide)
            *out++ = quint8(name[i] >> 8);
    }
    block.used = size_t(out - block.bytes.get());
    m_last = entry;
    ++m_count;
    return true;
}

// Mirrors Append field by field; a change in order or coding in one must be made in the other. The
// cursor carries the previous record, so reading goes forward from the first record and cannot
// start in the middle.
bool MftRecordList::Next(Cursor &cursor, MftRecordEntry &entry, std::u16string &name) const
{
    if (cursor.read >= m_count)
        return false;
    // No record spans two blocks, so reaching `used` means that the next record starts at offset 0
    // of the following block.
    while (cursor.block < m_blocks.size() && cursor.at >= m_blocks[cursor.block].used) {
        ++cursor.block;
        cursor.at = 0;
    }
    if (cursor.block >= m_blocks.size())
        return false;
    const quint8 *begin = m_blocks[cursor.block].bytes.get();
    const quint8 *in = begin + cursor.at;
    const MftRecordEntry &last = cursor.last;
    MftRecordEntry r;
    quint64 v = 0;
    in = TakeNumber(in, v);
    // The sum is taken modulo 2^64 and cut to 32 bits, which restores the exact number for
    // negative differences too.
    r.record = quint32(last.record + Unfold(v));
    in = TakeNumber(in, v);
    r.parent = quint32(last.parent + Unfold(v));
    in = TakeNumber(in, v);
    r.sector = last.sector + Unfold(v);
    in = TakeNumber(in, v);
    r.slotOffset = quint16(v);
    in = TakeNumber(in, v);
    r.isFile = quint32(v);
    r.flags = *in++;
    r.system = *in++;
    in = TakeNumber(in, v);
    const quint64 created = FileTime(last.createdHigh, last.createdLow) + Unfold(v);
    r.createdHigh = quint32(created >> 32);
    r.createdLow = quint32(created);
    in = TakeNumber(in, v);
    const quint64 modified = created + Unfold(v);
    r.modifiedHigh = quint32(modified >> 32);
    r.modifiedLow = quint32(modified);
    in = TakeNumber(in, v);
    r.size = v;
    in = TakeNumber(in, v);
    r.dataAttributeOffset = quint16(last.dataAttributeOffset + Unfold(v));
    in = TakeNumber(in, v);
    r.runListOffset = quint16(last.runListOffset + Unfold(v));
    in = TakeNumber(in, v);
    const size_t units = size_t(v >> 1);
    const bool wide = v & 1;
    name.resize(units);
    for (size_t i = 0; i < units; ++i) {
        char16_t unit = *in++;
        if (wide)
            unit = char16_t(unit | (char16_t(*in++) << 8));
        name[i] = unit;
    }
    cursor.at = size_t(in - begin);
    ++cursor.read;
    cursor.last = r;
    entry = r;
    return true;
}

void MftRecordList::Free()
{
    // Swapping with an empty vector also gives back the vector's own storage, which clear() would
    // keep. m_last returns to its start value along with it, as the next record appended is again
    // the first one. Cursors used before this call no longer fit the list.
    std::vector<Block>().swap(m_blocks);
    m_count = 0;
    m_last = {};
}
