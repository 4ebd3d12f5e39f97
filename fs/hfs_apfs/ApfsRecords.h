// What the APFS reader collects during a scan: one ApfsRecord per file or
// folder met in the file-system tree, the extents of each file (once, in
// the file's extent set), and the small nodes of its walks. Records live
// in the reader's block store, extent sets and their extents in its place
// stores, the other nodes on the heap in singly linked lists.
#pragma once

#include <QtGlobal>

#include <cstddef>
#include <limits>
#include <memory>
#include <vector>

// Record kinds: the directory-record types of APFS (4 folder, 8 file, 10
// symbolic link, ...); only files and folders become entries.
constexpr quint16 kApfsKindFolder = 4;
constexpr quint16 kApfsKindFile = 8;
// The id of the APFS root directory, the scan root's id; records count from 3.
constexpr quint64 kApfsRootId = 2;
constexpr quint64 kApfsFirstRecordIndex = 3;

// A file's extent as GetFileExtents hands it out: a heap node of a list
// that the caller frees.
struct ApfsExtent
{
    ApfsExtent *next = nullptr;
    qint64 physBlock = 0;
    quint64 lengthAndFlags = 0; // the length in bytes in the low 56 bits
    qint64 logical = 0;         // byte offset in the file
    quint8 tier = 0;            // 0 plain container, 1 main device, 2 tier-2 device
    quint64 length() const { return lengthAndFlags & 0x00FFFFFFFFFFFFFFull; }
};

// An extent as the reader keeps it: 32 bytes, the next extent of its set
// named by its place in the reader's extent store.
struct ApfsStoredExtent
{
    qint64 physBlock = 0;
    quint64 lengthAndFlags = 0; // the length in bytes in the low 56 bits
    qint64 logical = 0;         // byte offset in the file
    quint32 next = 0;           // the set's next extent, 0 for none
    quint8 tier = 0;            // 0 plain container, 1 main device, 2 tier-2 device
    quint64 length() const { return lengthAndFlags & 0x00FFFFFFFFFFFFFFull; }
};
static_assert(sizeof(ApfsStoredExtent) == 32, "ApfsStoredExtent packing");

// The extents of one file as the savers and the preview read them: the
// places of its first and last extent in the reader's extent store.
struct ApfsExtentSet
{
    quint32 first = 0; // 0: no extent
    quint32 last = 0;
    quint32 recordIndex = 0;
    quint8 sorted = 0;
};
static_assert(sizeof(ApfsExtentSet) == 16, "ApfsExtentSet packing");

struct ApfsRecord
{
    ApfsRecord *next = nullptr;
    quint64 parentLink = 0;  // parent's object id until linked, then its record index; 2 the root
    quint64 index = 0;       // the found entry's id
    quint64 oid = 0;
    quint64 parentOid = 0;   // the parent's object id as read
    qint64 created = 0;      // ns since 1970
    qint64 modified = 0;     // ns since 1970
    qint64 size = 0;
    char16_t *name = nullptr; // nameLength units, not terminated (in the reader's ApfsNameStore)
    qint32 childCount = 0;   // the inode's 32-bit count
    quint16 nameLength = 0;  // UTF-16 units
    quint16 kind = 0;
    quint16 compression = 0; // 4: the inode carries an uncompressed size
    quint8 listed = 0;       // a found entry exists
    quint8 placeholder = 0;  // made from an extent before its inode or directory record
    quint8 parentSettled = 0;
    quint8 folderNeeded = 0; // holds files the category filter kept
    quint8 hasStream = 0;    // its data lie in an attribute's stream (XattrStreamMap)
    quint8 folderFlags = 0;  // bit 2: the "Raw Data" folder

    bool IsFile() const { return kind == kApfsKindFile; }
    bool IsFolder() const { return kind == kApfsKindFolder; }
};
// Fields packed without holes: a volume holds millions of records.
static_assert(sizeof(ApfsRecord) == 88, "ApfsRecord packing");

// Objects of one kind made in blocks of 1,024 that all go at once
// (Clear): the reader's records, extent sets and extents, millions of them
// on a large volume, without a heap block each.
template <typename T>
class ApfsBlockStore
{
public:
    T *Make(const T &value = T())
    {
        if (m_blocks.empty() || m_used == kBlockCount) {
            m_blocks.emplace_back(new T[kBlockCount]);
            m_used = 0;
        }
        T *made = &m_blocks.back()[m_used++];
        *made = value;
        return made;
    }

    void Clear()
    {
        std::vector<std::unique_ptr<T[]>>().swap(m_blocks);
        m_used = 0;
    }

private:
    static constexpr size_t kBlockCount = 1024;
    std::vector<std::unique_ptr<T[]>> m_blocks;
    size_t m_used = 0;
};

// Objects of one kind named by their place, a 32-bit number from 1 on, in
// blocks of 4,096 that all go at once (Clear): what the reader keeps of
// every file's extents, four bytes a reference instead of eight.
template <typename T>
class ApfsPlaceStore
{
public:
    // The new object's place; 0 once every place is taken.
    quint32 Make(const T &value = T())
    {
        if (m_next == 0)
            return 0;
        if ((m_next >> kShift) == m_blocks.size())
            m_blocks.emplace_back(new T[kBlockCount]);
        const quint32 place = m_next++;
        At(place) = value;
        return place;
    }

    T &At(quint32 place) { return m_blocks[place >> kShift][place & (kBlockCount - 1)]; }
    const T &At(quint32 place) const { return m_blocks[place >> kShift][place & (kBlockCount - 1)]; }
    // The places handed out are 1 to Count().
    quint32 Count() const { return m_next ? m_next - 1 : std::numeric_limits<quint32>::max(); }

    void Clear()
    {
        std::vector<std::unique_ptr<T[]>>().swap(m_blocks);
        m_next = 1;
    }

private:
    static constexpr quint32 kShift = 12;
    static constexpr quint32 kBlockCount = 1u << kShift;
    std::vector<std::unique_ptr<T[]>> m_blocks;
    quint32 m_next = 1; // place 0 names nothing; 0 here once the places ran out
};

// The records' names, packed one after another in blocks that all go at
// once with the records (Clear): a name is a few dozen bytes, and a heap
// block of its own would cost a third as much again.
class ApfsNameStore
{
public:
    char16_t *Take(size_t units)
    {
        if (units > m_left) {
            const size_t size = units > kBlockUnits ? units : kBlockUnits;
            m_blocks.emplace_back(new char16_t[size]);
            m_next = m_blocks.back().get();
            m_left = size;
        }
        char16_t *taken = m_next;
        m_next += units;
        m_left -= units;
        return taken;
    }

    void Clear()
    {
        std::vector<std::unique_ptr<char16_t[]>>().swap(m_blocks);
        m_next = nullptr;
        m_left = 0;
    }

private:
    static constexpr size_t kBlockUnits = 32768;
    std::vector<std::unique_ptr<char16_t[]>> m_blocks;
    char16_t *m_next = nullptr;
    size_t m_left = 0;
};

struct ApfsLeafRef
{
    ApfsLeafRef *next = nullptr;
    quint64 oid = 0;
    quint64 xid = 0;
    quint64 paddr = 0;
    quint32 sequence = 0;
};

struct ApfsFoundNode
{
    ApfsFoundNode *next = nullptr;
    quint8 encrypted = 0;
    qint64 position = 0; // 512-byte units from the container start
};

struct ApfsFreeRange
{
    quint64 firstBlock = 0;
    quint64 endBlock = 0;
    ApfsFreeRange *next = nullptr;
};

struct ApfsAncestorNode
{
    ApfsAncestorNode *next = nullptr;
    quint32 folderIndex = 0;
};

struct ApfsAddressNode
{
    ApfsAddressNode *next = nullptr;
    quint64 address = 0;
};
