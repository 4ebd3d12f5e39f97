// What the APFS reader collects during a scan: one ApfsRecord per file or
// folder met in the file-system tree, the extents of each file (once, in
// the file's extent set), and the small nodes of its walks. Records and
// their names live in the reader's mapped block stores (a file's go as soon
// as the walk is done with it), extent sets by record index, extents in a
// place store; the other nodes on the heap in singly linked lists.
#pragma once

#include "core/MappedMemory.h"

#include <QtGlobal>

#include <cstddef>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <type_traits>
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

// Places of the extent store: 30 bits, the tier takes the other two.
constexpr quint32 kApfsExtentPlaceMask = (1u << 30) - 1;

// An extent as the reader keeps it: 28 bytes, the next extent of its set
// named by its place in the reader's extent store. Four-byte aligned, as a
// store of millions of them wants it.
#pragma pack(push, 4)
struct ApfsStoredExtent
{
    qint64 physBlock = 0;
    quint64 lengthAndFlags = 0; // the length in bytes in the low 56 bits
    qint64 logical = 0;         // byte offset in the file
    quint32 link = 0;           // the set's next extent (0 for none), the tier in the top two bits

    quint64 length() const { return lengthAndFlags & 0x00FFFFFFFFFFFFFFull; }
    quint32 Next() const { return link & kApfsExtentPlaceMask; }
    void SetNext(quint32 place) { link = (link & ~kApfsExtentPlaceMask) | (place & kApfsExtentPlaceMask); }
    // 0 plain container, 1 main device, 2 tier-2 device.
    quint8 Tier() const { return quint8(link >> 30); }
    void SetTier(quint8 tier) { link = (link & kApfsExtentPlaceMask) | (quint32(tier & 3) << 30); }
};
#pragma pack(pop)
static_assert(sizeof(ApfsStoredExtent) == 28, "ApfsStoredExtent packing");

// The extents of one file as the savers and the preview read them: the
// place of the last one put in, in the reader's extent store, each naming
// the one put in before it (QAPFS::ExtentPlaces gives them in order). A
// scan keeps the sets by the file's record index (ApfsIndexStore), a saved
// scan's under the index it names (ApfsSavedExtentSet).
struct ApfsExtentSet
{
    quint32 last = 0; // 0: no extent
    quint8 sorted = 0;
    quint8 made = 0; // a set of its index exists
};
static_assert(sizeof(ApfsExtentSet) == 8, "ApfsExtentSet packing");

struct ApfsSavedExtentSet
{
    ApfsExtentSet set;
    quint32 recordIndex = 0;
};

struct ApfsRecord
{
    ApfsRecord *next = nullptr; // RecordList, in the order made
    ApfsRecord *prev = nullptr;
    quint64 parentLink = 0;  // parent's object id until linked, then its record index; 2 the root
    quint64 oid = 0;
    quint64 parentOid = 0;   // the parent's object id as read
    qint64 created = 0;      // ns since 1970
    qint64 modified = 0;     // ns since 1970
    qint64 size = 0;
    char16_t *name = nullptr; // nameLength units, not terminated (in the reader's ApfsNameStore)
    quint32 index = 0;       // the found entry's id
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
    quint8 oneLink = 0;      // a file whose inode counts one link
    quint8 inodeRead = 0;    // a file whose inode was read: a size 0 is an empty file, not one not known yet

    bool IsFile() const { return kind == kApfsKindFile; }
    bool IsFolder() const { return kind == kApfsKindFolder; }
};
// Fields packed without holes: a large volume holds millions of records
// at a time where its files cannot be given back during the walk.
static_assert(sizeof(ApfsRecord) == 96, "ApfsRecord packing");

// Objects of one kind made in blocks of 4,096 that go once every object
// of theirs was given back (Release), or all at once (Clear): the reader's
// records, millions of them on a large volume, without a heap block each.
// Blocks are mapped on their own, so one that goes leaves the process.
template <typename T>
class ApfsBlockStore
{
    static_assert(std::is_trivially_destructible<T>::value, "objects are dropped with their block");

public:
    ApfsBlockStore() = default;
    ApfsBlockStore(const ApfsBlockStore &) = delete;
    ApfsBlockStore &operator=(const ApfsBlockStore &) = delete;
    ~ApfsBlockStore() { Clear(); }

    // Out of memory it throws std::bad_alloc, as new does.
    T *Make(const T &value = T())
    {
        if (m_blocks.empty() || m_used == kBlockCount) {
            void *mapped = MapBlock(kBlockBytes);
            if (!mapped)
                throw std::bad_alloc();
            m_blocks.push_back({static_cast<T *>(mapped), 0});
            m_starts.emplace(m_blocks.back().objects, m_blocks.size() - 1);
            m_used = 0;
        }
        Block &block = m_blocks.back();
        T *made = new (block.objects + m_used++) T(value);
        ++block.live;
        return made;
    }

    // `object` came from Make and is not used again.
    void Release(T *object)
    {
        auto at = m_starts.upper_bound(object);
        if (at == m_starts.begin())
            return;
        --at;
        Block &block = m_blocks[at->second];
        // The block objects are still made in stays.
        if (--block.live == 0 && at->second + 1 != m_blocks.size()) {
            UnmapBlock(block.objects, kBlockBytes);
            block.objects = nullptr;
            m_starts.erase(at);
        }
    }

    void Clear()
    {
        for (const Block &block : m_blocks)
            UnmapBlock(block.objects, kBlockBytes);
        std::vector<Block>().swap(m_blocks);
        m_starts.clear();
        m_used = 0;
    }

private:
    struct Block
    {
        T *objects = nullptr; // null once gone
        size_t live = 0;
    };
    static constexpr size_t kBlockCount = 4096;
    static constexpr size_t kBlockBytes = kBlockCount * sizeof(T);
    std::vector<Block> m_blocks;
    std::map<const T *, size_t> m_starts; // a block's first object -> the block
    size_t m_used = 0;                    // objects made in the last block
};

// Objects of one kind named by their place, a 32-bit number from 1 on, in
// blocks of 4,096 that all go at once (Clear): what the reader keeps of
// every file's extents, four bytes a reference instead of eight.
template <typename T, quint32 kLastPlace = std::numeric_limits<quint32>::max() - 1>
class ApfsPlaceStore
{
public:
    // The new object's place; 0 once every place is taken.
    quint32 Make(const T &value = T())
    {
        if (m_next == 0 || m_next > kLastPlace)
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

// Objects of one kind by a record index, in blocks of 4,096 made as the
// indexes reach them (the indexes a scan hands out count up one by one),
// all gone at once (Clear).
template <typename T>
class ApfsIndexStore
{
public:
    T *At(quint32 index)
    {
        const size_t block = index >> kShift;
        return block < m_blocks.size() && m_blocks[block] ? &m_blocks[block][index & kMask] : nullptr;
    }
    const T *At(quint32 index) const { return const_cast<ApfsIndexStore *>(this)->At(index); }

    // The object of `index`, its block made first when there is none.
    T &Make(quint32 index)
    {
        const size_t block = index >> kShift;
        if (block >= m_blocks.size())
            m_blocks.resize(block + 1);
        if (!m_blocks[block])
            m_blocks[block].reset(new T[kMask + 1]());
        return m_blocks[block][index & kMask];
    }

    // Indexes below this may have an object.
    quint64 End() const { return quint64(m_blocks.size()) << kShift; }

    void Clear() { std::vector<std::unique_ptr<T[]>>().swap(m_blocks); }

private:
    static constexpr quint32 kShift = 12;
    static constexpr quint32 kMask = (1u << kShift) - 1;
    std::vector<std::unique_ptr<T[]>> m_blocks;
};

// The records' names, packed one after another in blocks of 256 Ki units
// that go once every name of theirs was given back (Release), or all at
// once with the records (Clear): a name is a few dozen bytes, and a heap
// block of its own would cost a third as much again. Blocks are mapped on
// their own, so one that goes leaves the process.
class ApfsNameStore
{
public:
    ApfsNameStore() = default;
    ApfsNameStore(const ApfsNameStore &) = delete;
    ApfsNameStore &operator=(const ApfsNameStore &) = delete;
    ~ApfsNameStore() { Clear(); }

    // Null for no units; out of memory it throws std::bad_alloc, as new does.
    char16_t *Take(size_t units)
    {
        if (units == 0)
            return nullptr;
        if (m_blocks.empty() || units > m_left) {
            const size_t size = units > kBlockUnits ? units : kBlockUnits;
            void *mapped = MapBlock(size * sizeof(char16_t));
            if (!mapped)
                throw std::bad_alloc();
            m_blocks.push_back({static_cast<char16_t *>(mapped), size, 0});
            m_starts.emplace(m_blocks.back().units, m_blocks.size() - 1);
            m_next = m_blocks.back().units;
            m_left = size;
        }
        char16_t *taken = m_next;
        m_next += units;
        m_left -= units;
        m_blocks.back().live += units;
        return taken;
    }

    // `name` came from Take(units) and is not read again.
    void Release(const char16_t *name, size_t units)
    {
        if (!name || units == 0)
            return;
        auto at = m_starts.upper_bound(name);
        if (at == m_starts.begin())
            return;
        --at;
        Block &block = m_blocks[at->second];
        block.live -= units < block.live ? units : block.live;
        // The block names are still taken from stays.
        if (block.live == 0 && at->second + 1 != m_blocks.size()) {
            UnmapBlock(block.units, block.size * sizeof(char16_t));
            block.units = nullptr;
            m_starts.erase(at);
        }
    }

    void Clear()
    {
        for (const Block &block : m_blocks)
            UnmapBlock(block.units, block.size * sizeof(char16_t));
        std::vector<Block>().swap(m_blocks);
        m_starts.clear();
        m_next = nullptr;
        m_left = 0;
    }

private:
    struct Block
    {
        char16_t *units = nullptr; // null once gone
        size_t size = 0;
        size_t live = 0; // units of names not given back
    };
    static constexpr size_t kBlockUnits = 262144;
    std::vector<Block> m_blocks;
    std::map<const char16_t *, size_t> m_starts; // a block's first unit -> the block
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
