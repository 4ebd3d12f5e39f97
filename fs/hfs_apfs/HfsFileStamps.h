// What the HFS+ listing remembers of the file records it met, a few bytes a
// record instead of a hash node: the file ids that gave an entry, and the
// size and modification date of every file record by id (what tells a
// record met again, the same id, size and date, from another file under a
// repeated id). Both are open-addressing tables (linear probing, a power of
// two slots long, at most 4/5 full) that grow by doubling and give their
// memory back on Clear.
#pragma once

#include <QtGlobal>

#include <deque>
#include <vector>

// A set of file ids: 4 bytes a slot, 5 to 10 bytes an id.
class HfsFileIdSet
{
public:
    // False when memory runs out (the set unchanged then).
    bool Insert(quint32 id);
    bool Contains(quint32 id) const;
    bool IsEmpty() const { return m_count == 0 && !m_hasZero; }
    void Clear();

private:
    bool Grow();
    std::vector<quint32> m_slots; // 0 empty, else the id (id 0 kept aside)
    quint32 m_count = 0;          // ids in the slots
    quint32 m_shift = 32;         // 32 - log2 of the slots
    bool m_hasZero = false;
};

// The size and modification date of each file record met, by file id
// (several records of one id possible): 16-byte cells in the order met and
// a table of their numbers, about 21 to 26 bytes a record.
class HfsFileStamps
{
public:
    // What the records of `id` say of a new record.
    struct Seen
    {
        bool sizeMet = false; // one had this size
        bool dateMet = false; // one had this date
    };
    Seen Find(quint32 id, qint64 size, quint32 modified) const;
    // A record met; false when memory runs out (nothing added then).
    bool Add(quint32 id, qint64 size, quint32 modified);
    quint32 Count() const { return quint32(m_cells.size()); }
    bool IsEmpty() const { return m_cells.empty(); }
    void Clear();

private:
    struct Cell
    {
        qint64 size;
        quint32 id;
        quint32 modified;
    };
    static_assert(sizeof(Cell) == 16, "stamp cell");
    bool Grow();
    void Place(quint32 number);
    std::deque<Cell> m_cells;
    std::vector<quint32> m_slots; // 0 empty, else the cell's number + 1
    quint32 m_shift = 32;         // 32 - log2 of the slots
};
