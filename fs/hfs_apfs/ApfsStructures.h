// The APFS on-disk structures the container probe and the APFS reader read,
// each parsed from a byte range that the caller has already read: every
// offset and length is checked against that range, so any bytes give a
// defined answer. All fields are little-endian.
#pragma once

#include <QtGlobal>

#include <vector>

constexpr quint32 kApfsContainerMagic = 0x4253584E; // "NXSB"
constexpr quint32 kApfsVolumeMagic = 0x42535041;    // "APSB"
constexpr quint32 kApfsNodeBytes = 4096;            // the node size the readers follow
constexpr quint32 kApfsTreeInfoBytes = 40;          // B-tree information at the end of a root node

// The header every APFS object begins with.
struct ApfsObjectHeader
{
    quint64 oid = 0;
    quint64 xid = 0;
    quint32 magic = 0; // the four bytes at 32 (the superblocks' magic)
};
// False when `size` is below 36 bytes.
bool ParseApfsObjectHeader(const quint8 *data, size_t size, ApfsObjectHeader &out);

// The container superblock ("NXSB").
struct ApfsContainerSuperblock
{
    ApfsObjectHeader header;
    quint32 blockSize = 0;
    quint64 blockCount = 0;
    quint32 descriptorBlocks = 0; // checkpoint descriptor area, blocks
    quint64 descriptorBase = 0;   // its first block
    quint64 objectMapOid = 0;
    quint8 fusionId[16] = {};
};
// False without the magic or when the block is shorter than the fields.
bool ParseApfsContainerSuperblock(const quint8 *data, size_t size, ApfsContainerSuperblock &out);

// The fields of a volume superblock ("APSB") that the volume list keeps.
struct ApfsVolumeSuperblock
{
    ApfsObjectHeader header;
    quint32 volumeIndex = 0;
    quint64 reserveBlocks = 0, quotaBlocks = 0, allocatedBlocks = 0;
    quint64 cryptoStateHead = 0;
    quint64 objectMapOid = 0, rootTreeOid = 0, extentRefTreeOid = 0, snapshotTreeOid = 0;
    quint64 nextObjectId = 0, fileCount = 0, directoryCount = 0, snapshotCount = 0;
    quint64 totalBlocksAllocated = 0;
    quint8 uuid[16] = {};
    quint64 flags = 0;              // byte 264
    quint8 name[256] = {};          // UTF-8 at 704, as stored
    quint16 role = 0;               // byte 964, as stored
    quint8 groupId[16] = {};        // byte 1008
};
// False without the magic or when the block is shorter than 1024 bytes.
bool ParseApfsVolumeSuperblock(const quint8 *data, size_t size, ApfsVolumeSuperblock &out);

// True for a volume role of the APFS role list (0 included).
bool IsValidApfsVolumeRole(quint16 role);

// The object map object: the physical address of its B-tree root.
bool ParseApfsObjectMap(const quint8 *data, size_t size, quint64 &treeRootOid);

// One entry of an object-map B-tree node (fixed-size keys and values).
struct ApfsOmapNodeEntry
{
    quint64 oid = 0;
    quint64 xid = 0;
    quint64 paddr = 0;
};
// The B-tree node's level (uint16 at 34) and whether it is a root (flag 1)
// and a leaf (flag 2).
struct ApfsNodeShape
{
    quint16 flags = 0;
    quint16 level = 0;
    quint32 keyCount = 0;
    quint16 tableOffset = 0;
    quint16 tableLength = 0;
    bool root() const { return flags & 1; }
    bool leaf() const { return flags & 2; }
};
bool ParseApfsNodeShape(const quint8 *data, size_t size, ApfsNodeShape &out);
// The entries of an object-map leaf held in `size` bytes (a 4096-byte
// node): entries whose key or value would lie outside the node are left
// out; at most as many entries as the table of contents can hold.
std::vector<ApfsOmapNodeEntry> ParseApfsOmapLeaf(const quint8 *data, size_t size);

// One entry of a file-system tree leaf: where its key and value lie in the
// node, as the table of contents gives them (not yet checked).
struct ApfsTocEntry
{
    quint32 keyPos = 0;
    quint32 keyLength = 0;
    quint32 valuePos = 0;
    quint32 valueLength = 0;
};
// The table of contents of a file-system tree leaf (variable-size keys and
// values, 8-byte entries). Values count back from the node's end, which in
// a root node lies before the B-tree information; a node without the root
// flag counts from the very end. Entries whose table slot lies outside the
// node are not made.
std::vector<ApfsTocEntry> BuildApfsLeafToc(const quint8 *data, size_t size);

// --- File-system tree records -------------------------------------------------------------

enum ApfsRecordType : quint8 {
    ApfsTypeInode = 0x30,
    ApfsTypeXattr = 0x40,
    ApfsTypeDstreamId = 0x60,
    ApfsTypeFileExtent = 0x80,
    ApfsTypeDirRecord = 0x90,
};

// The key header: object id (top byte cleared) and the top byte.
struct ApfsKeyHeader
{
    quint64 oid = 0;
    quint8 type = 0;
};
bool ParseApfsKeyHeader(const quint8 *key, size_t length, ApfsKeyHeader &out);

// An inode value, with its name and data-stream size from the extended fields.
struct ApfsInode
{
    quint64 parentId = 0;
    quint64 privateId = 0;
    qint64 created = 0;  // ns since 1970
    qint64 modified = 0; // ns since 1970
    quint16 compression = 0; // uint16 at 50; 4 marks an uncompressed size at 84
    qint32 childCount = 0;
    quint16 mode = 0;
    quint64 uncompressedSize = 0;
    const quint8 *name = nullptr; // UTF-8 inside the value, without the zero
    quint32 nameLength = 0;
    bool hasStreamSize = false;
    quint64 streamSize = 0;
};
constexpr quint32 kApfsMaxNameBytes = 260;
enum class ApfsInodeParse : quint8 { Ok, TooShort, NameTooLong };
ApfsInodeParse ParseApfsInode(const quint8 *value, size_t length, ApfsInode &out);

// A directory record: key (name) and value (file id, type).
struct ApfsDirRecord
{
    quint64 parentId = 0;
    const quint8 *name = nullptr;
    quint32 nameLength = 0; // without the zero
    quint64 fileId = 0;
    quint16 type = 0;       // 4 folder, 8 file, others kept as read
};
bool ParseApfsDirRecord(const quint8 *key, size_t keyLength, const quint8 *value, size_t valueLength,
                        ApfsDirRecord &out);

// A file extent: key object id and logical offset, value length word and block.
struct ApfsFileExtentRecord
{
    quint64 oid = 0;
    quint64 logical = 0;
    quint64 lengthAndFlags = 0;
    quint64 physBlock = 0;
    quint64 length() const { return lengthAndFlags & 0x00FFFFFFFFFFFFFFull; }
};
bool ParseApfsFileExtent(const quint8 *key, size_t keyLength, const quint8 *value, size_t valueLength,
                         ApfsFileExtentRecord &out);

// The stream id of an extended attribute kept as a data stream (the first
// uint64 of its data); false for an embedded attribute or short data.
bool ParseApfsXattrStreamId(const quint8 *value, size_t valueLength, quint64 &streamId);
