// The HFS+ reader's own records, chained through `next` in singly linked
// lists whose head and tail the reader keeps. They are allocated zeroed
// (new T{}) and freed by the reader alone. HfsExtent, HfsNodeRun and
// HfsLinkedNodeRun are written whole into scan-information files, and
// HfsFolderRecord and HfsParentRef have the same fixed form, so all five are
// packed and their sizes and offsets checked here.
#pragma once

#include "fs/common/FatRemnantWalk.h"
#include "model/FoundEntry.h"

#include <QtGlobal>

#include <cstddef>

#pragma pack(push, 1)

// A run of a file: allocation blocks in a quick scan, sectors in a deep scan.
struct HfsExtent
{
    qint64 start;
    quint32 count;
    HfsExtent *next;
};

// A run of catalog leaf nodes the deep scan recognised.
struct HfsNodeRun
{
    qint64 firstSector;
    quint32 sectorCount;
    quint32 nodeSize; // bytes
    quint32 reserved;
    quint8 volumeKind; // 7 HFS+, 8 HFS, 2 not decided
    quint8 listed;
    HfsNodeRun *next;
};

// A run of extents-overflow leaf nodes with its chain links.
struct HfsLinkedNodeRun
{
    qint64 firstSector;
    quint32 sectorCount;
    quint32 backwardLink;
    quint32 forwardLink;
    quint32 chainOrder; // 10,000,000 until the chain is ordered
    HfsLinkedNodeRun *next;
};

// Origins of a folder record.
enum HfsFolderOrigin : quint8 {
    HfsFolderFatRemnant = 1,
    HfsFolderNtfsRemnant = 2,
    HfsFolderCatalog = 5,
};

// Every folder met: catalog folders, directory hard links, FAT and NTFS
// folders left in free space.
struct HfsFolderRecord
{
    HfsFolderRecord *next;
    quint32 id;
    quint32 key; // FAT: first cluster; NTFS: MFT record number; catalog: unused
    quint32 parentId;
    // In the folder's own file system's unit; a catalog folder stores its
    // creation date in all four.
    quint32 accessTime;
    quint32 createTime;
    quint32 changeTime;
    quint32 modifyTime;
    quint8 flags;  // byte 86 of the folder's found entry
    quint8 linked; // an ancestor of a kept file
    quint32 nameBytes;
    char16_t *name; // new[], owned
    quint8 placed; // in the folder hashes
    quint8 added;  // in the result model
    quint8 ntfsSystem;
    quint8 origin; // HfsFolderOrigin
};

// (parent id, FoundFsKind) of an entry added, for the lost-folder pass.
struct HfsParentRef
{
    quint32 parentId;
    quint8 fsKind;
    HfsParentRef *next;
};

// The forks block an HFS+ or HFS file entry carries (its FoundEntryForks):
// the Finder information as stored, the rest in host order. Classic HFS
// fills three extents of each fork.
struct HfsEntryForks
{
    quint8 finderInfo[16];         // file type, creator, Finder flags ...
    quint8 extendedFinderInfo[16];
    quint64 resourceSize;
    struct Run
    {
        quint32 startBlock;
        quint32 blockCount;
    } dataExtents[8], resourceExtents[8];
};

#pragma pack(pop)

// A list an extents search appends to: each caller passes its own, so
// searches on several threads never share one. Frees nothing by itself.
struct HfsExtentList
{
    HfsExtent *head = nullptr;
    HfsExtent *tail = nullptr;
    quint32 count = 0;
    void Free();
    // The nodes to the caller (who frees them); the list is empty again.
    HfsExtent *Take();
};

// Frees a list of extents node by node.
void FreeHfsExtents(HfsExtent *head);

// The forks an entry carries, through its packed block: false (and `out`
// all zero) when it carries none.
inline bool ReadEntryForks(const FoundEntry &entry, HfsEntryForks &out)
{
    if (!entry.forks) {
        out = HfsEntryForks{};
        return false;
    }
    entry.forks->Unpack(reinterpret_cast<quint8 *>(&out));
    return true;
}

// A packed block of `forks` for an entry (new); null when memory runs out.
inline FoundEntryForks *PackEntryForks(const HfsEntryForks &forks)
{
    return FoundEntryForks::Pack(reinterpret_cast<const quint8 *>(&forks));
}

// The record stored under `*id`, null when there is none (or no id).
template<class Hash>
typename Hash::mapped_type FindRecordById(const Hash &hash, const quint32 *id)
{
    if (!id || hash.isEmpty())
        return nullptr;
    return hash.value(*id, nullptr);
}

// Scratch chain of the listing: folder ids above an entry and their origin.
struct HfsAncestorLink
{
    quint32 id = 0;
    quint8 origin = 0;
    HfsAncestorLink *next = nullptr;
};

// A FAT directory cluster found in free blocks: the shared walk's node.
using HfsFatDirNode = FatFolderClusterNode;

// The long name of a FAT folder by its first cluster.
struct HfsFatNameRecord
{
    HfsFatNameRecord *next = nullptr;
    quint32 firstCluster = 0;
    quint32 nameBytes = 0;
    char16_t *name = nullptr; // new[], owned
};

static_assert(sizeof(HfsExtent) == 20 && offsetof(HfsExtent, next) == 12, "HfsExtent layout");
static_assert(sizeof(HfsNodeRun) == 30 && offsetof(HfsNodeRun, volumeKind) == 20 && offsetof(HfsNodeRun, next) == 22,
              "HfsNodeRun layout");
static_assert(sizeof(HfsLinkedNodeRun) == 32 && offsetof(HfsLinkedNodeRun, chainOrder) == 20
                  && offsetof(HfsLinkedNodeRun, next) == 24,
              "HfsLinkedNodeRun layout");
static_assert(sizeof(HfsFolderRecord) == 54 && offsetof(HfsFolderRecord, id) == 8
                  && offsetof(HfsFolderRecord, flags) == 36 && offsetof(HfsFolderRecord, nameBytes) == 38
                  && offsetof(HfsFolderRecord, name) == 42 && offsetof(HfsFolderRecord, origin) == 53,
              "HfsFolderRecord layout");
static_assert(sizeof(HfsEntryForks) == FoundEntryForks::kBytes && offsetof(HfsEntryForks, resourceSize) == 32
                  && offsetof(HfsEntryForks, dataExtents) == 40 && offsetof(HfsEntryForks, resourceExtents) == 104,
              "HfsEntryForks layout");
static_assert(sizeof(HfsParentRef) == 13 && offsetof(HfsParentRef, next) == 5, "HfsParentRef layout");
