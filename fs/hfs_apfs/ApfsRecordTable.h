// The APFS reader's lookups by a number their values carry (a record's
// object id, an extent set's record index): one slot a value in an
// open-addressing table instead of a heap node per entry, which on a volume
// of millions of files is most of what such an index costs. A slot holds a
// pointer (ApfsRecordTable) or a 32-bit place in one of the reader's stores
// (ApfsPlaceTable), whichever names the value with fewer bytes.
//
// Several values may share a number; they come back in the order they
// were put in. A value leaves one by one (Remove) or all at once (Clear).
#pragma once

#include "core/MappedMemory.h"

#include <QList>
#include <QtGlobal>

#include <cstddef>
#include <vector>

// `Slot` values, a default-made Slot marking a free slot; `KeyOf` gives a
// value's number.
template <typename Slot, typename KeyOf>
class ApfsOpenTable
{
public:
    explicit ApfsOpenTable(KeyOf keyOf = KeyOf()) : m_keyOf(keyOf) {}

    void Insert(Slot value)
    {
        if ((m_count + 1) * 4 > m_slots.size() * 3)
            Rehash(m_slots.empty() ? 16 : m_slots.size() * 2);
        Place(m_slots, value);
        ++m_count;
    }

    // The values of `key`, the first put in first.
    QList<Slot> InOrder(quint64 key) const
    {
        QList<Slot> out;
        ForKey(key, [&out](Slot value) {
            out.append(value);
            return true;
        });
        return out;
    }

    // The first value put in under `key`, or a free slot's value.
    Slot First(quint64 key) const
    {
        Slot found{};
        ForKey(key, [&found](Slot value) {
            found = value;
            return false;
        });
        return found;
    }

    bool Contains(quint64 key) const { return First(key) != Slot{}; }
    bool IsEmpty() const { return m_count == 0; }
    size_t Size() const { return m_count; }

    // Takes `value` out; the other values of its key keep their order.
    void Remove(quint64 key, Slot value)
    {
        if (m_slots.empty())
            return;
        const size_t mask = m_slots.size() - 1;
        size_t hole = Hash(key, mask);
        for (;; hole = (hole + 1) & mask) {
            if (m_slots[hole] == Slot{})
                return;
            if (m_slots[hole] == value)
                break;
        }
        m_slots[hole] = Slot{};
        --m_count;
        // Linear probing: a later value of the run moves up into the hole
        // unless its home lies after the hole, up to it (round the table).
        // Values of one key move in their order, so they keep it.
        for (size_t at = (hole + 1) & mask; m_slots[at] != Slot{}; at = (at + 1) & mask) {
            const size_t home = Hash(m_keyOf(m_slots[at]), mask);
            const bool stays = hole <= at ? (home > hole && home <= at) : (home > hole || home <= at);
            if (stays)
                continue;
            m_slots[hole] = m_slots[at];
            m_slots[at] = Slot{};
            hole = at;
        }
        // A table that held many more values than it holds now gives its
        // memory back.
        if (m_slots.size() > 16 && m_count * 8 < m_slots.size())
            Rehash(m_slots.size() / 2);
    }

    // Every value, in no particular order.
    std::vector<Slot> Values() const
    {
        std::vector<Slot> out;
        out.reserve(m_count);
        for (Slot value : m_slots)
            if (value != Slot{})
                out.push_back(value);
        return out;
    }

    void Clear()
    {
        Slots().swap(m_slots);
        m_count = 0;
    }

private:
    static size_t Hash(quint64 key, size_t mask)
    {
        return size_t((key * 0x9E3779B97F4A7C15ull) >> 29) & mask;
    }

    template <typename F>
    void ForKey(quint64 key, F &&take) const
    {
        if (m_slots.empty())
            return;
        const size_t mask = m_slots.size() - 1;
        // Values of one key lie along its probe run in the order they came.
        for (size_t i = Hash(key, mask);; i = (i + 1) & mask) {
            const Slot value = m_slots[i];
            if (value == Slot{})
                return;
            if (m_keyOf(value) == key && !take(value))
                return;
        }
    }

    using Slots = std::vector<Slot, MappedAllocator<Slot>>;

    void Place(Slots &table, Slot value) const
    {
        const size_t mask = table.size() - 1;
        size_t i = Hash(m_keyOf(value), mask);
        while (table[i] != Slot{})
            i = (i + 1) & mask;
        table[i] = value;
    }

    void Rehash(size_t size)
    {
        Slots grown(size, Slot{});
        if (!m_slots.empty()) {
            // From a free slot on, round the table: every probe run is met
            // from its start, so the values of one key keep their order.
            const size_t mask = m_slots.size() - 1;
            size_t empty = 0;
            while (m_slots[empty] != Slot{})
                ++empty;
            for (size_t k = 1; k <= m_slots.size(); ++k)
                if (const Slot value = m_slots[(empty + k) & mask]; value != Slot{})
                    Place(grown, value);
        }
        m_slots.swap(grown);
    }

    // A power of two of them, at most three quarters in use; mapped when
    // large, so that a table that shrinks gives its memory back at once.
    Slots m_slots;
    size_t m_count = 0;
    KeyOf m_keyOf;
};

template <typename T, quint64 (*KeyOf)(const T &)>
struct ApfsPointedKey
{
    quint64 operator()(T *value) const { return KeyOf(*value); }
};

// Values named by pointer.
template <typename T, quint64 (*KeyOf)(const T &)>
class ApfsRecordTable : public ApfsOpenTable<T *, ApfsPointedKey<T, KeyOf>>
{
public:
    void Remove(T *value) { ApfsOpenTable<T *, ApfsPointedKey<T, KeyOf>>::Remove(KeyOf(*value), value); }
};

// Values named by their place (from 1 on) in `Store`, a store with At(place).
template <typename Store, quint64 (*KeyOf)(const Store &, quint32)>
struct ApfsPlacedKey
{
    const Store *store = nullptr;
    quint64 operator()(quint32 place) const { return KeyOf(*store, place); }
};

template <typename Store, quint64 (*KeyOf)(const Store &, quint32)>
class ApfsPlaceTable : public ApfsOpenTable<quint32, ApfsPlacedKey<Store, KeyOf>>
{
public:
    explicit ApfsPlaceTable(const Store &store)
        : ApfsOpenTable<quint32, ApfsPlacedKey<Store, KeyOf>>(ApfsPlacedKey<Store, KeyOf>{&store})
    {
    }
};
