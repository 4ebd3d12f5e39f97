// The files the File Type view filed, by the id they were filed under (an
// extension folder's), each id's files in the order they were filed.
//
// A filed file costs one pointer at the end of its folder's list, in blocks
// of 4,096, instead of a second node in the children index beside the one
// under its folder-tree parent (16 bytes and its share of the buckets): at
// ten million entries the model takes some 10 bytes an entry less, and a
// scan's filing less than half the time. The lists only grow; they are
// emptied with the model, as the children index is. Written and read under
// the model mutex.
#pragma once

#include "core/MappedMemory.h"

#include <QtGlobal>

#include <memory>
#include <utility>
#include <vector>

struct FoundEntry;

class FiledFileLists
{
public:
    static constexpr quint32 kBlockShift = 12;
    static constexpr quint32 kBlockFiles = 1u << kBlockShift;

    FiledFileLists() = default;
    FiledFileLists(const FiledFileLists &) = delete;
    FiledFileLists &operator=(const FiledFileLists &) = delete;
    ~FiledFileLists() { clear(); }

    void append(quint32 key, FoundEntry *entry)
    {
        List &list = m_lists[slotFor(key)];
        if ((list.size & (kBlockFiles - 1)) == 0)
            list.blocks.push_back(newBlock());
        list.blocks.back()[list.size & (kBlockFiles - 1)] = entry;
        ++list.size;
        ++m_count;
    }

    // Room for about `files` more files in one mapping, its blocks handed
    // out in turn, so that a load filing millions of files neither asks the
    // system for memory block by block nor faults its pages in one by one
    // (reservedBlocks(): a caller makes them resident ahead, from another
    // thread too). A few small reserves are left to the heap.
    void reserve(quint64 files)
    {
        if (m_span)
            return;
        const size_t needed = size_t((files + kBlockFiles - 1) / kBlockFiles);
        if (needed < kSpanBlocks)
            return;
        // Each list leaves part of its last block empty: some blocks more.
        const size_t blocks = needed + kSpareBlocks;
        if (void *mapped = MapBlock(blocks * kBlockBytes)) {
            m_span = static_cast<FoundEntry **>(mapped);
            m_spanBlocks = blocks;
            m_spanTaken = 0;
        }
    }
    // The memory of the reserved blocks not handed out yet: {start, bytes},
    // or {null, 0}.
    std::pair<void *, size_t> reservedBlocks() const
    {
        if (!m_span || m_spanTaken >= m_spanBlocks)
            return {nullptr, 0};
        return {m_span + m_spanTaken * kBlockFiles, (m_spanBlocks - m_spanTaken) * kBlockBytes};
    }

    // Calls visit(entry) for the files filed under `key`, the newest first
    // (the order of a key's values in the indexes), until it returns false.
    // False when a visit stopped the walk.
    template <typename Fn>
    bool forEachNewestFirst(quint32 key, Fn visit) const
    {
        const List *list = find(key);
        if (!list)
            return true;
        for (quint32 i = list->size; i-- > 0;)
            if (!visit(list->at(i)))
                return false;
        return true;
    }
    // Calls visit(key, entry) for every filed file, list by list, each in
    // filing order (passes over all of them whose order does not matter).
    template <typename Fn>
    void forEachFiled(Fn visit) const
    {
        for (const List &list : m_lists)
            for (quint32 i = 0; i < list.size; ++i)
                visit(list.key, list.at(i));
    }

    // The lists by number (0 to listCount() - 1), for a walk taken in
    // stretches: a list's files keep their places as the lists grow.
    int listCount() const { return int(m_lists.size()); }
    quint32 keyOf(int list) const { return m_lists[size_t(list)].key; }
    quint32 sizeOf(int list) const { return m_lists[size_t(list)].size; }
    FoundEntry *fileOf(int list, quint32 i) const { return m_lists[size_t(list)].at(i); }

    bool contains(quint32 key) const { return find(key) != nullptr; }
    quint32 count(quint32 key) const
    {
        const List *list = find(key);
        return list ? list->size : 0;
    }
    // Files in all lists.
    quint64 size() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }

    // Bytes of the lists' blocks (those in use) and tables.
    size_t memoryBytes() const
    {
        size_t bytes = m_slots.capacity() * sizeof(Slot) + m_lists.capacity() * sizeof(List);
        for (const List &list : m_lists)
            bytes += list.blocks.size() * kBlockBytes + list.blocks.capacity() * sizeof(FoundEntry **);
        return bytes;
    }

    void clear()
    {
        m_lists.clear();
        m_slots.clear();
        m_heapBlocks.clear();
        UnmapBlock(m_span, m_spanBlocks * kBlockBytes);
        m_span = nullptr;
        m_spanBlocks = m_spanTaken = 0;
        m_count = 0;
    }

private:
    static constexpr size_t kBlockBytes = kBlockFiles * sizeof(FoundEntry *);
    // Below this many blocks a reserve() leaves the blocks to the heap.
    static constexpr size_t kSpanBlocks = 64;
    static constexpr size_t kSpareBlocks = 64;

    struct List
    {
        quint32 key = 0;
        quint32 size = 0;
        std::vector<FoundEntry **> blocks; // in the span or in m_heapBlocks
        FoundEntry *at(quint32 i) const { return blocks[i >> kBlockShift][i & (kBlockFiles - 1)]; }
    };

    FoundEntry **newBlock()
    {
        if (m_span && m_spanTaken < m_spanBlocks)
            return m_span + m_spanTaken++ * kBlockFiles;
        m_heapBlocks.emplace_back(new FoundEntry *[kBlockFiles]);
        return m_heapBlocks.back().get();
    }
    // An open-addressed table from key to list number + 1 (0: empty slot),
    // at most half full: a folder's list is found in a step or two for
    // every filed file.
    struct Slot
    {
        quint32 key = 0;
        quint32 listPlusOne = 0;
    };

    static size_t hashOf(quint32 key) { return size_t((quint64(key) * 0x9E3779B97F4A7C15ull) >> 32); }

    // The number + 1 of the list of `key`; 0 when it has none.
    quint32 listPlusOneOf(quint32 key) const
    {
        if (m_slots.empty())
            return 0;
        const size_t mask = m_slots.size() - 1;
        for (size_t s = hashOf(key) & mask;; s = (s + 1) & mask) {
            const Slot &slot = m_slots[s];
            if (!slot.listPlusOne || slot.key == key)
                return slot.listPlusOne;
        }
    }

    const List *find(quint32 key) const
    {
        const quint32 listPlusOne = listPlusOneOf(key);
        return listPlusOne ? &m_lists[listPlusOne - 1] : nullptr;
    }

    // The number of the list of `key`, made when it has none.
    size_t slotFor(quint32 key)
    {
        if (const quint32 listPlusOne = listPlusOneOf(key))
            return listPlusOne - 1;
        if ((m_lists.size() + 1) * 2 > m_slots.size())
            grow();
        m_lists.emplace_back();
        m_lists.back().key = key;
        place(m_slots, key, quint32(m_lists.size()));
        return m_lists.size() - 1;
    }

    void grow()
    {
        std::vector<Slot> fresh(m_slots.empty() ? 64 : m_slots.size() * 2);
        for (size_t i = 0; i < m_lists.size(); ++i)
            place(fresh, m_lists[i].key, quint32(i + 1));
        m_slots = std::move(fresh);
    }

    static void place(std::vector<Slot> &table, quint32 key, quint32 listPlusOne)
    {
        const size_t mask = table.size() - 1;
        size_t s = hashOf(key) & mask;
        while (table[s].listPlusOne)
            s = (s + 1) & mask;
        table[s] = Slot{key, listPlusOne};
    }

    std::vector<List> m_lists;
    std::vector<Slot> m_slots;
    std::vector<std::unique_ptr<FoundEntry *[]>> m_heapBlocks;
    FoundEntry **m_span = nullptr;
    size_t m_spanBlocks = 0;
    size_t m_spanTaken = 0;
    quint64 m_count = 0;
};
