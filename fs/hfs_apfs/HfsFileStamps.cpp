// The HFS+ listing's tables of file ids and file stamps (HfsFileStamps.h).
#include "fs/hfs_apfs/HfsFileStamps.h"

#include <new>

namespace {

constexpr quint32 kFirstSlots = 1024;
// The most slots a table takes: ids and record numbers are 32 bits.
constexpr size_t kMostSlots = size_t(1) << 32;

// The home slot of `id` in a table of 2^(32 - shift) slots (Fibonacci
// hashing: catalog ids come in runs, the multiplication spreads them).
size_t HomeSlot(quint32 id, quint32 shift)
{
    return shift >= 32 ? 0 : size_t(quint32(id * 2654435769u) >> shift);
}

// Whether `count` entries and one more fit `size` slots at 4/5 full.
bool Fits(size_t count, size_t size)
{
    return (count + 1) * 5 <= size * 4;
}

// The size and shift of the table that follows one of `size` slots; false
// past the largest.
bool NextSize(size_t size, size_t &next, quint32 &shift)
{
    next = size ? size * 2 : kFirstSlots;
    if (next > kMostSlots)
        return false;
    shift = 32;
    for (size_t s = next; s > 1; s >>= 1)
        --shift;
    return true;
}

} // namespace

// --- File ids ---------------------------------------------------------------------------------

bool HfsFileIdSet::Insert(quint32 id)
{
    if (id == 0) {
        m_hasZero = true;
        return true;
    }
    if (Contains(id))
        return true;
    if (!Fits(m_count, m_slots.size()) && !Grow())
        return false;
    const size_t mask = m_slots.size() - 1;
    size_t at = HomeSlot(id, m_shift);
    while (m_slots[at] != 0)
        at = (at + 1) & mask;
    m_slots[at] = id;
    ++m_count;
    return true;
}

bool HfsFileIdSet::Contains(quint32 id) const
{
    if (id == 0)
        return m_hasZero;
    if (m_slots.empty())
        return false;
    const size_t mask = m_slots.size() - 1;
    for (size_t at = HomeSlot(id, m_shift);; at = (at + 1) & mask) {
        if (m_slots[at] == id)
            return true;
        if (m_slots[at] == 0)
            return false;
    }
}

void HfsFileIdSet::Clear()
{
    std::vector<quint32>().swap(m_slots);
    m_count = 0;
    m_shift = 32;
    m_hasZero = false;
}

bool HfsFileIdSet::Grow()
{
    size_t size = 0;
    quint32 shift = 32;
    if (!NextSize(m_slots.size(), size, shift))
        return false;
    std::vector<quint32> table;
    try {
        table.assign(size, 0);
    } catch (const std::bad_alloc &) {
        return false;
    }
    const size_t mask = size - 1;
    for (const quint32 id : m_slots) {
        if (id == 0)
            continue;
        size_t at = HomeSlot(id, shift);
        while (table[at] != 0)
            at = (at + 1) & mask;
        table[at] = id;
    }
    m_slots.swap(table);
    m_shift = shift;
    return true;
}

// --- File stamps ------------------------------------------------------------------------------

HfsFileStamps::Seen HfsFileStamps::Find(quint32 id, qint64 size, quint32 modified) const
{
    Seen seen;
    if (m_slots.empty())
        return seen;
    const size_t mask = m_slots.size() - 1;
    for (size_t at = HomeSlot(id, m_shift); m_slots[at] != 0; at = (at + 1) & mask) {
        const Cell &cell = m_cells[m_slots[at] - 1];
        if (cell.id != id)
            continue;
        seen.sizeMet = seen.sizeMet || cell.size == size;
        seen.dateMet = seen.dateMet || cell.modified == modified;
    }
    return seen;
}

bool HfsFileStamps::Add(quint32 id, qint64 size, quint32 modified)
{
    // Numbers are stored plus one in 32 bits.
    if (m_cells.size() >= 0xFFFFFFFEu)
        return false;
    if (!Fits(m_cells.size(), m_slots.size()) && !Grow())
        return false;
    try {
        m_cells.push_back({size, id, modified});
    } catch (const std::bad_alloc &) {
        return false;
    }
    Place(quint32(m_cells.size() - 1));
    return true;
}

void HfsFileStamps::Clear()
{
    std::deque<Cell>().swap(m_cells);
    std::vector<quint32>().swap(m_slots);
    m_shift = 32;
}

bool HfsFileStamps::Grow()
{
    size_t size = 0;
    quint32 shift = 32;
    if (!NextSize(m_slots.size(), size, shift))
        return false;
    try {
        std::vector<quint32>(size, 0).swap(m_slots);
    } catch (const std::bad_alloc &) {
        return false;
    }
    m_shift = shift;
    for (quint32 n = 0; n < quint32(m_cells.size()); ++n)
        Place(n);
    return true;
}

void HfsFileStamps::Place(quint32 number)
{
    const size_t mask = m_slots.size() - 1;
    size_t at = HomeSlot(m_cells[number].id, m_shift);
    while (m_slots[at] != 0)
        at = (at + 1) & mask;
    m_slots[at] = number + 1;
}
