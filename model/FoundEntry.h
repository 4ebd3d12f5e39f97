// The record of one found file or folder. Scan-information files store its
// 128 bytes as they are, so the layout below is a file format: every offset
// and width is fixed. In memory the fields are native (this system runs
// little-endian); the record-form writer and reader in FoundEntryRecord.h
// store and load every field explicitly as little-endian.
#pragma once

#include "core/FoundEntryPool.h"

#include <QtGlobal>

#include <cstddef>

static_assert(sizeof(void *) == 8, "the record keeps 64-bit pointers at fixed offsets");

// Opaque handle of a node of the folder tree (the GUI side maps it to its
// widget item). The model only stores and compares it.
struct FoundTreeNode;

// Four values that the raw-file identification returns for a file's first
// data; the model copies the block and never reads it.
struct FoundEntryExtent
{
    quint32 values[4];
};
static_assert(sizeof(FoundEntryExtent) == 16, "extent block");

// The data and resource fork description of an HFS+ file: 168 bytes as
// scan-information files store them, filled and read by the HFS+ reader,
// only carried here. Most files have one data extent and nothing else, so
// a block keeps only the non-zero 4-byte words of the 168 bytes: a mask of
// 42 bits (word i not zero), then those words in order; 6 to 174 bytes.
// A reader's block is a heap block of its own length (Pack, Clone, freed by
// delete); the model keeps the blocks of its records in its pool (PackAt,
// CopyAt), and frees only those that are heap blocks.
struct FoundEntryForks
{
    static constexpr size_t kBytes = 168;
    static constexpr size_t kWords = kBytes / 4;
    static constexpr size_t kMaskBytes = (kWords + 7) / 8;

    // A block of `raw` (new); null when memory runs out.
    static FoundEntryForks *Pack(const quint8 raw[kBytes]) noexcept;
    // The bytes a block of `raw` takes.
    static size_t PackedBytesOf(const quint8 raw[kBytes]) noexcept;
    // A block of `raw` made at `memory`, PackedBytesOf(raw) long.
    static FoundEntryForks *PackAt(void *memory, const quint8 raw[kBytes]) noexcept;
    // The 168 bytes again.
    void Unpack(quint8 raw[kBytes]) const noexcept;
    // A heap copy; null when memory runs out.
    FoundEntryForks *Clone() const noexcept;
    // A copy made at `memory`, PackedBytes() long.
    FoundEntryForks *CopyAt(void *memory) const noexcept;
    // The bytes of the block (mask and words).
    size_t PackedBytes() const noexcept;

    static void operator delete(void *block) noexcept { ::operator delete(block); }
    FoundEntryForks(const FoundEntryForks &) = delete;
    FoundEntryForks &operator=(const FoundEntryForks &) = delete;

private:
    FoundEntryForks() = default;
    quint8 m_mask[kMaskBytes]; // the non-zero words follow the mask
};
static_assert(sizeof(FoundEntryForks) == FoundEntryForks::kMaskBytes, "forks block header");

// FoundFsKind: the file system a record belongs to.
enum FoundFsKind : quint8 {
    FsOpticalNode = 0,
    FsFat = 1,
    FsNtfs = 2,
    FsExFat = 3,
    FsExt = 4,
    FsHfsPlus = 5,
    FsApfs = 6,
    FsBtrfs = 7,
    FsLogicalImage = 8, // AFF4-L
};
constexpr quint8 kLastKnownFsKind = FsLogicalImage;

// ScanRootKind: what a reader passes when it creates its root (there is no 4).
enum ScanRootKind : quint8 {
    RootKindFat = 1,
    RootKindNtfs = 2,
    RootKindExFat = 3,
    RootKindExt = 5,
    RootKindHfsPlus = 6,
    RootKindApfs = 7,
    RootKindBtrfs = 8,
    RootKindLogicalImage = 9,
};

// Attribute bits (FAT layout) of FoundEntry::attributes.
constexpr quint8 kAttrReadOnly = 0x01;
constexpr quint8 kAttrHidden = 0x02;
constexpr quint8 kAttrSystem = 0x04;
constexpr quint8 kAttrFolder = 0x10;
constexpr quint8 kAttrFile = 0x20;

// Bits of FoundEntry::entryFlags.
constexpr quint8 kEntryDeleted = 0x01;
constexpr quint8 kEntryCompressedOrFatChain = 0x02;
constexpr quint8 kEntryRemnantOrSignature = 0x04;
constexpr quint8 kEntryEncrypted = 0x08;
// The recorded size was larger than the file's mapped data could hold: the
// size was cut to what the mapping reaches.
constexpr quint8 kEntrySizeBeyondData = 0x20;

// Mark states of treeMark, typeMark, deletedMark, tagMark.
constexpr quint8 kMarkChecked = 1;
constexpr quint8 kMarkPartly = 2;
constexpr quint8 kMarkUnchecked = 3;

// extentKind value that says a FoundEntryExtent hangs at `extent`.
constexpr quint8 kExtentKindBlock = 8;

// dataStart value of an entry whose time stamps are FILETIME values.
constexpr quint64 kDataStartFileTime = 0xFFFFFE;

constexpr int kMaxEntryNameUnits = 255;

// Packed (fields at their stored offsets, several unaligned) but the record
// itself 8-aligned, so the pointers and the 64/32-bit fields at 16 to 40 and
// 88 are naturally aligned wherever a record lives.
#pragma pack(push, 1)
struct alignas(8) FoundEntry
{
    FoundEntry *next;               // 0   found list (memory only)
    FoundEntry *prev;               // 8
    quint64 size;                   // 16  bytes; 0 for folders
    quint64 location;               // 24  per-kind place on the source
    quint32 parentId;               // 32
    quint32 id;                     // 36  unique within one file system only
    char16_t *name;                 // 40  zero-terminated, at most 255 units
    FoundTreeNode *treeItem;        // 48  folder: its node; file: null or its folder's node
    quint8 attributes;              // 56  FAT layout bits
    quint32 modifiedTimeLow;        // 57
    quint32 modifiedTimeHigh;       // 61
    quint32 createdTimeLow;         // 65
    quint32 createdTimeHigh;        // 69
    quint32 rawKey;                 // 73  signature engine key; 0 none
    quint64 dataStart;              // 77  FAT kinds: base sector of cluster 0
    quint8 sectorsPerCluster;       // 85
    quint8 entryFlags;              // 86
    quint8 treeMark;                // 87
    quint32 typeParentId;           // 88  parent in the File Type view; 0 not filed
    quint8 typeMark;                // 92
    quint8 selectionView;           // 93
    quint8 typeState;               // 94
    quint8 deletedMark;             // 95
    quint8 inDeletedList;           // 96
    quint8 category;                // 97  ScanCategoryCode of signature-scan category folders
    quint8 tagged;                  // 98
    quint8 tagValue;                // 99
    quint8 tagMark;                 // 100
    quint8 journalSize;             // 101
    quint8 viewReserved;            // 102 belongs to the result views
    quint8 typeViewMarked;          // 103 1 while marked in the File Type view
    quint16 sectorOffset;           // 104
    quint8 rawDetail;               // 106
    quint8 recordSlot;              // 107
    quint8 detailFlags;             // 108
    quint8 parentAttached;          // 109
    quint8 fsKind;                  // 110 FoundFsKind
    quint8 extentKind;              // 111
    FoundEntryForks *forks;         // 112 owned
    FoundEntryExtent *extent;       // 120 owned
};
#pragma pack(pop)

static_assert(sizeof(FoundEntry) == 128, "FoundEntry is 128 bytes");
static_assert(alignof(FoundEntry) == 8, "FoundEntry is 8-aligned");
static_assert(offsetof(FoundEntry, next) == 0 && offsetof(FoundEntry, prev) == 8, "links");
static_assert(offsetof(FoundEntry, size) == 16 && offsetof(FoundEntry, location) == 24, "size");
static_assert(offsetof(FoundEntry, parentId) == 32 && offsetof(FoundEntry, id) == 36, "ids");
static_assert(offsetof(FoundEntry, name) == 40 && offsetof(FoundEntry, treeItem) == 48, "name");
static_assert(offsetof(FoundEntry, attributes) == 56, "attributes");
static_assert(offsetof(FoundEntry, modifiedTimeLow) == 57 && offsetof(FoundEntry, modifiedTimeHigh) == 61,
              "modified time");
static_assert(offsetof(FoundEntry, createdTimeLow) == 65 && offsetof(FoundEntry, createdTimeHigh) == 69,
              "created time");
static_assert(offsetof(FoundEntry, rawKey) == 73 && offsetof(FoundEntry, dataStart) == 77, "raw key");
static_assert(offsetof(FoundEntry, sectorsPerCluster) == 85 && offsetof(FoundEntry, entryFlags) == 86
                  && offsetof(FoundEntry, treeMark) == 87,
              "cluster and flags");
static_assert(offsetof(FoundEntry, typeParentId) == 88 && offsetof(FoundEntry, typeMark) == 92
                  && offsetof(FoundEntry, selectionView) == 93 && offsetof(FoundEntry, typeState) == 94,
              "File Type view");
static_assert(offsetof(FoundEntry, deletedMark) == 95 && offsetof(FoundEntry, inDeletedList) == 96
                  && offsetof(FoundEntry, category) == 97 && offsetof(FoundEntry, tagged) == 98
                  && offsetof(FoundEntry, tagValue) == 99 && offsetof(FoundEntry, tagMark) == 100,
              "lists and tags");
static_assert(offsetof(FoundEntry, journalSize) == 101 && offsetof(FoundEntry, viewReserved) == 102
                  && offsetof(FoundEntry, typeViewMarked) == 103,
              "view bytes");
static_assert(offsetof(FoundEntry, sectorOffset) == 104 && offsetof(FoundEntry, rawDetail) == 106
                  && offsetof(FoundEntry, recordSlot) == 107 && offsetof(FoundEntry, detailFlags) == 108
                  && offsetof(FoundEntry, parentAttached) == 109,
              "detail bytes");
static_assert(offsetof(FoundEntry, fsKind) == 110 && offsetof(FoundEntry, extentKind) == 111, "kind");
static_assert(offsetof(FoundEntry, forks) == 112 && offsetof(FoundEntry, extent) == 120, "blocks");

inline bool IsFolderEntry(const FoundEntry &e) { return (e.attributes & kAttrFolder) != 0; }
inline bool IsDeletedEntry(const FoundEntry &e) { return (e.entryFlags & kEntryDeleted) != 0; }
// Cuts a recorded size past `mapped`, the bytes the file's data mapping can
// hold, down to it and marks the entry; true when it was cut.
inline bool CutSizeToData(FoundEntry &e, quint64 mapped)
{
    if (e.size <= mapped)
        return false;
    e.size = mapped;
    e.entryFlags |= kEntrySizeBeyondData;
    return true;
}

// Frees a heap record with its name and blocks (all heap blocks of the
// model are allocated with new/new[]; a record that may be pooled goes
// through the form that takes the pool, below).
inline void FreeFoundEntry(FoundEntry *e)
{
    delete[] e->name;
    delete e->forks;
    delete e->extent;
    delete e;
}

// Frees a whole found list from its head, in list order.
inline void FreeFoundList(FoundEntry *head)
{
    while (head) {
        FoundEntry *next = head->next;
        FreeFoundEntry(head);
        head = next;
    }
}

// The same for the records of the model, most of which live in the model's
// pool with their names and forks blocks: the extent block of every record
// is freed, its name, forks block and the record itself only when they are
// heap blocks (a pooled record may carry a heap name that replaced its
// own). The pool's pieces go with the pool.
inline void FreeFoundEntry(FoundEntry *e, const FoundEntryPool &pool)
{
    if (!pool.Holds(e->name))
        delete[] e->name;
    if (!pool.Holds(e->forks))
        delete e->forks;
    delete e->extent;
    if (!pool.Holds(e))
        delete e;
}

inline void FreeFoundList(FoundEntry *head, const FoundEntryPool &pool)
{
    while (head) {
        FoundEntry *next = head->next;
        FreeFoundEntry(head, pool);
        head = next;
    }
}

// One node of the per-folder count list of signature scans.
struct FolderCountNode
{
    FolderCountNode *next;
    quint32 folderId;
    quint32 count;
};
static_assert(sizeof(FolderCountNode) == 16, "count node");
