// The structures an HFS-family volume is opened from, as the readers (the
// disk reader and the optical-disc reader) keep them: the HFS+ and HFSX
// volume header (512 bytes, at byte 1024 of the volume), the classic HFS
// master directory block (162 bytes, at the same place) and the header
// record of a B-tree's header node. All are big-endian on disk; the copies
// here are in host order, except the signature, the HFS+ version, the
// volume name and the Finder information, which stay as stored.
#pragma once

#include <QString>
#include <QtGlobal>

#include <cstddef>

#pragma pack(push, 1)

struct HfsExtentDescriptor
{
    quint32 startBlock;
    quint32 blockCount;
};

// One fork of a special file (allocation bitmap, extents overflow, catalog,
// attributes, startup file).
struct HfsForkData
{
    quint64 logicalSize;
    quint32 clumpSize;
    quint32 totalBlocks;
    HfsExtentDescriptor extents[8];
};

struct HfsVolumeHeader
{
    quint8 signature[2]; // "H+" or "HX"
    quint16 version;
    quint32 attributes;
    quint32 lastMountedVersion;
    quint32 journalInfoBlock;
    quint32 createDate;
    quint32 modifyDate;
    quint32 backupDate;
    quint32 checkedDate;
    quint32 fileCount;
    quint32 folderCount;
    quint32 blockSize; // allocation block size in bytes
    quint32 totalBlocks;
    quint32 freeBlocks;
    quint32 nextAllocation;
    quint32 resourceClumpSize;
    quint32 dataClumpSize;
    quint32 nextCatalogId;
    quint32 writeCount;
    quint64 encodingsBitmap;
    quint8 finderInfo[32];
    HfsForkData allocationFile;
    HfsForkData extentsFile;
    HfsForkData catalogFile;
    HfsForkData attributesFile;
    HfsForkData startupFile;
};

// An extent of classic HFS: first allocation block and block count.
struct HfsSmallExtent
{
    quint16 startBlock;
    quint16 blockCount;
};

struct HfsMasterDirectoryBlock
{
    quint8 signature[2]; // "BD"
    quint32 createDate;
    quint32 modifyDate;
    quint16 attributes;
    quint16 rootFileCount;
    quint16 bitmapStart;
    quint16 allocationPointer;
    quint16 blockCount;
    quint32 blockSize;   // allocation block size in bytes
    quint32 clumpSize;
    quint16 firstBlockSector; // 512-byte sector of allocation block 0
    quint32 nextCatalogId;
    quint16 freeBlocks;
    quint8 volumeName[28]; // Pascal string
    quint32 backupDate;
    quint16 backupSequence;
    quint32 writeCount;
    quint32 extentsClumpSize;
    quint32 catalogClumpSize;
    quint16 rootFolderCount;
    quint32 fileCount;
    quint32 folderCount;
    quint8 finderInfo[32];
    quint16 embeddedSignature; // "H+" of an HFS wrapper
    quint16 embeddedStart;
    quint16 embeddedCount;
    quint32 extentsFileSize;
    HfsSmallExtent extentsExtents[3];
    quint32 catalogFileSize;
    HfsSmallExtent catalogExtents[3];
};

#pragma pack(pop)

static_assert(sizeof(HfsForkData) == 80, "fork data is 80 bytes");
static_assert(sizeof(HfsVolumeHeader) == 512, "the HFS+ volume header is 512 bytes");
static_assert(offsetof(HfsVolumeHeader, blockSize) == 40 && offsetof(HfsVolumeHeader, encodingsBitmap) == 72
                  && offsetof(HfsVolumeHeader, allocationFile) == 112 && offsetof(HfsVolumeHeader, extentsFile) == 192
                  && offsetof(HfsVolumeHeader, catalogFile) == 272 && offsetof(HfsVolumeHeader, startupFile) == 432,
              "HFS+ volume header offsets");
static_assert(sizeof(HfsMasterDirectoryBlock) == 162, "the master directory block is 162 bytes");
static_assert(offsetof(HfsMasterDirectoryBlock, blockSize) == 20
                  && offsetof(HfsMasterDirectoryBlock, firstBlockSector) == 28
                  && offsetof(HfsMasterDirectoryBlock, embeddedSignature) == 124
                  && offsetof(HfsMasterDirectoryBlock, extentsFileSize) == 130
                  && offsetof(HfsMasterDirectoryBlock, catalogFileSize) == 146,
              "master directory block offsets");

enum class HfsHeaderCheck : quint8 {
    Usable,
    TooShort,     // the bytes end before the structure does
    NoSignature,  // neither "H+" nor "HX" (classic: not "BD")
    BadBlockSize, // 0, not a whole number of sectors, or smaller than one sector
};

// The HFS+ or HFSX volume header at byte `offset` of `data` (`size` bytes):
// recognised by its raw signature, converted to host order, the logical size
// of every fork replaced by block size x its total blocks (later code takes
// a fork's size from its blocks), and the allocation block size checked
// against `sectorBytes`. Only a usable header is stored in `header`, with
// its blocks in sectors in `sectorsPerBlock`; otherwise both stay.
HfsHeaderCheck ParseHfsPlusVolumeHeader(const quint8 *data, size_t size, size_t offset, quint32 sectorBytes,
                                        HfsVolumeHeader &header, qint32 &sectorsPerBlock);

// The same for a classic HFS master directory block ("BD").
HfsHeaderCheck ParseHfsMasterDirectoryBlock(const quint8 *data, size_t size, size_t offset, quint32 sectorBytes,
                                            HfsMasterDirectoryBlock &block, qint32 &sectorsPerBlock);

// A B-tree node (HFS and HFS+ alike) begins with its descriptor: forward
// link at 0, backward link at 4, kind and height at 8 and 9 (0xFF and 1: a
// leaf), record count at 10. The record offsets are stacked from the node's
// end, record 0's (always 14) in its last two bytes.
constexpr quint32 kHfsNodeDescriptorBytes = 14;

// The header node's descriptor fields and its header record (at byte 14).
struct HfsBTreeHeaderFields
{
    quint32 backwardLink = 0;
    quint16 recordCount = 0;
    quint16 treeDepth = 0;
    quint32 rootNode = 0;
    quint32 leafRecords = 0;
    quint32 firstLeaf = 0;
    quint32 lastLeaf = 0;
    quint16 nodeSize = 0;
    quint16 maxKeyLength = 0;
    quint32 totalNodes = 0;
    quint32 freeNodes = 0;
};

// Bytes of a header node the fields above are read from.
constexpr size_t kHfsBTreeHeaderBytes = 46;

// The fields of the header node at `node`, which holds at least
// kHfsBTreeHeaderBytes bytes. Nothing is checked.
HfsBTreeHeaderFields ParseHfsBTreeHeader(const quint8 *node);

// An HFS+ name: `count` big-endian UTF-16 units.
QString HfsPlusNameText(const quint8 *units, quint32 count);
