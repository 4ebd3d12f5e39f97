// The APFS reader's lookups of records and extent sets by a number they
// carry (a record's object id, a set's record index): one pointer a slot
// in an open-addressing table instead of a heap node per entry, which on a
// volume of millions of files is most of what such an index costs.
//
// Several values may share a number; they come back in the order they
// were put in. Nothing is ever taken out but all at once (Clear).
#pragma once

#include <QList>
#include <QtGlobal>

#include <cstddef>
#include <vector>

template <typename T, quint64 (*KeyOf)(const T &)>
class ApfsRecordTable
{
public:
    void Insert(T *value)
    {
        if ((m_count + 1) * 4 > m_slots.size() * 3)
            Grow();
        Place(m_slots, value);
        ++m_count;
    }

    // The values of `key`, the first put in first.
    QList<T *> InOrder(quint64 key) const
    {
        QList<T *> out;
        ForKey(key, [&out](T *value) {
            out.append(value);
            return true;
        });
        return out;
    }

    // The first value put in under `key`, or null.
    T *First(quint64 key) const
    {
        T *found = nullptr;
        ForKey(key, [&found](T *value) {
            found = value;
            return false;
        });
        return found;
    }

    bool Contains(quint64 key) const { return First(key) != nullptr; }
    bool IsEmpty() const { return m_count == 0; }
    size_t Size() const { return m_count; }

    // Every value, in no particular order.
    std::vector<T *> Values() const
    {
        std::vector<T *> out;
        out.reserve(m_count);
        for (T *value : m_slots)
            if (value)
                out.push_back(value);
        return out;
    }

    void Clear()
    {
        std::vector<T *>().swap(m_slots);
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
            T *value = m_slots[i];
            if (!value)
                return;
            if (KeyOf(*value) == key && !take(value))
                return;
        }
    }

    static void Place(std::vector<T *> &table, T *value)
    {
        const size_t mask = table.size() - 1;
        size_t i = Hash(KeyOf(*value), mask);
        while (table[i])
            i = (i + 1) & mask;
        table[i] = value;
    }

    void Grow()
    {
        std::vector<T *> grown(m_slots.empty() ? 16 : m_slots.size() * 2, nullptr);
        if (!m_slots.empty()) {
            // From an empty slot on, round the table: every probe run is met
            // from its start, so the values of one key keep their order.
            const size_t mask = m_slots.size() - 1;
            size_t empty = 0;
            while (m_slots[empty])
                ++empty;
            for (size_t k = 1; k <= m_slots.size(); ++k)
                if (T *value = m_slots[(empty + k) & mask])
                    Place(grown, value);
        }
        m_slots.swap(grown);
    }

    std::vector<T *> m_slots; // a power of two of them, at most three quarters in use
    size_t m_count = 0;
};
