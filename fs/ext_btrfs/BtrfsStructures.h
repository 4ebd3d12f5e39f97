// The on-disk structures of BTRFS the reader uses (all little-endian), read
// from buffers that came off the disk: every accessor checks the bounds of
// the buffer it is given and reports what does not fit instead of reading
// past it. Pure functions, no reader state, so that they test and fuzz alone.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <vector>

namespace btrfs {

constexpr quint64 kSuperblockOffset = 65536;
constexpr quint32 kSuperblockBytes = 4096;
constexpr quint64 kMagic = 0x4D5F53665248425FULL; // "_BHRfS_M"
constexpr quint32 kNodeHeaderBytes = 101;
constexpr quint32 kKeyPointerBytes = 33;
constexpr quint32 kItemBytes = 25;
constexpr quint32 kSystemArrayOffset = 0x32B;
constexpr quint32 kSystemArrayMax = 2048;
constexpr quint32 kMinNodeSize = 4096;
constexpr quint32 kMaxNodeSize = 65536;
// Levels 0 (leaf) to 7: eight levels at most.
constexpr quint8 kMaxLevel = 7;
constexpr quint32 kMaxNameBytes = 260;

enum KeyType : quint8 {
    KeyInodeItem = 1,
    KeyDirItem = 84,
    KeyDirItemAlt = 91,
    KeyExtentData = 108,
    KeyRootItem = 132,
    KeyFreeSpaceExtent = 199,
    KeyRootBackref = 144,
    KeyRootRef = 156,
    KeyChunkItem = 228,
};

constexpr quint64 kFirstChunkTreeObjectId = 256;
constexpr quint64 kFreeSpaceTreeObjectId = 10;
constexpr quint64 kTopDirectoryInode = 256;

// Chunk profile bits (chunk item +0x18).
constexpr quint64 kProfileRaid0 = 1ULL << 3;
constexpr quint64 kProfileRaid10 = 1ULL << 6;
constexpr quint64 kProfileRaid5 = 1ULL << 7;
constexpr quint64 kProfileRaid6 = 1ULL << 8;
constexpr quint64 kStripedProfiles = kProfileRaid0 | kProfileRaid10 | kProfileRaid5 | kProfileRaid6;

quint16 Le16(const quint8 *p);
quint32 Le32(const quint8 *p);
quint64 Le64(const quint8 *p);

constexpr quint32 kDefaultSectorSize = 4096;
constexpr bool ValidSectorSize(quint32 bytes)
{
    return bytes >= 4096 && bytes <= 65536 && (bytes & (bytes - 1)) == 0;
}

struct SuperblockInfo
{
    quint64 rootTree = 0;
    quint64 chunkTree = 0;
    quint64 totalBytes = 0;
    quint64 bytesUsed = 0;
    qint64 volumeStartSector = 0;
    quint64 freeSpaceTree = 0;
    quint32 nodeSize = 0;
    quint32 leafSize = 0;
    // The data block size (the kernel's "sectorsize"; LZO's segment size);
    // 4 KiB, the size of nearly every volume, when the field is no power of
    // two from 4 KiB to 64 KiB.
    quint32 sectorSize = kDefaultSectorSize;
    quint32 systemArraySize = 0;
    QByteArray systemArray; // systemArraySize bytes (at most kSystemArrayMax)
    // The volume's devices: its fsid, how many it has, and which one this
    // superblock's device is (its dev item: id and size in bytes).
    QByteArray fsid; // 16 bytes
    quint64 deviceCount = 0;
    quint64 deviceId = 0;
    quint64 deviceBytes = 0;
    quint16 checksumKind = 0; // 0: crc32c
    quint64 generation = 0;   // the transaction that wrote it
};

// The superblock in `block` (kSuperblockBytes): false unless its own
// address is 65,536, its magic matches and its node size is a power of two
// from 4 KiB to 64 KiB (the reader reads whole nodes of that size).
bool ParseSuperblock(const quint8 *block, quint32 bytes, SuperblockInfo &out);

struct ChunkMapping
{
    quint64 length = 0;
    quint64 logicalStart = 0;
    quint64 physicalOffset = 0;
};

// The first entry of the system chunk array mapped: address - start +
// first stripe's offset when the address lies inside that chunk, else 0
// (also when the first entry is not a chunk item or does not fit).
qint64 MapThroughSystemArray(const QByteArray &array, quint64 address);

// What a chunk item gives.
enum class ChunkVerdict { Taken, Short, Striped, NoStripes };

// The mappings of one chunk item (data of `bytes`, logical start = the key
// offset): single, DUP and RAID1/1C3/1C4 chunks by their first stripe;
// striped profiles are refused. `everyStripe` (NAS kind 3) takes one
// mapping per stripe instead, whatever the profile.
ChunkVerdict ParseChunkItem(const quint8 *data, quint32 bytes, quint64 logicalStart, bool everyStripe,
                            std::vector<ChunkMapping> &out);

// The first mapping whose range [start, start + length) holds the address;
// 0 when none does (or the address is negative).
qint64 MapLogical(const std::vector<ChunkMapping> &mappings, qint64 address);

struct NodeHeader
{
    quint64 ownAddress = 0;
    quint32 itemCount = 0; // as stored
    quint8 level = 0;
};

NodeHeader ReadNodeHeader(const quint8 *node);

struct Key
{
    quint64 objectId = 0;
    quint8 type = 0;
    quint64 offset = 0;
};

Key ReadKey(const quint8 *p);

// Key pointers of an internal node that lie wholly inside it.
quint32 UsableKeyPointers(quint32 itemCount, quint32 nodeSize);
// Item headers of a leaf that lie wholly inside it.
quint32 UsableItems(quint32 itemCount, quint32 nodeSize);

struct ItemView
{
    Key key;
    const quint8 *data = nullptr; // null: the item's data does not fit the node
    quint32 size = 0;
};

// Item `index` (< UsableItems) of a leaf: its key, and its data when the
// data offset and size are not 0 and the data lies inside the node.
ItemView ItemAt(const quint8 *node, quint32 nodeSize, quint32 index);

// A 512-byte sector that begins a leaf: the header's flags read the
// written bit alone (the back-reference revision byte after them is not
// looked at), 1 to 655 items, level 0.
bool LooksLikeLeafStart(const quint8 *sector);

// The node size of a leaf whose size no superblock tells, from the
// `available` bytes read at its start: the first of 16, 4, 32 and 64 KiB
// at which every item header fits, the first item's data end at the
// node's end (where the format puts them) and the leaf names itself at a
// 4 KiB-aligned address; 0 when none fits.
quint32 GuessLeafNodeSize(const quint8 *node, quint32 available);

// A field of an item that may be shorter than its published size: 0 for
// the part that lies beyond `size`.
quint64 FieldLe64(const quint8 *data, quint32 size, quint32 at);
quint32 FieldLe32(const quint8 *data, quint32 size, quint32 at);

// --- File extent items (key type 108) ---------------------------------------------

enum ExtentType : quint8 { ExtentInline = 0, ExtentRegular = 1, ExtentPreallocated = 2 };
enum Compression : quint8 { CompressNone = 0, CompressZlib = 1, CompressLzo = 2, CompressZstd = 3 };

constexpr quint32 kExtentHeaderBytes = 21;  // through the extent type; inline data follow
constexpr quint32 kRegularExtentBytes = 53; // disk address, disk size, extent offset, bytes
// A compressed extent never holds more than 128 KiB, stored or expanded.
constexpr quint32 kMaxCompressedExtent = 128 * 1024;

struct FileExtentItem
{
    quint64 ramBytes = 0;
    quint8 compression = 0;
    quint8 encryption = 0;
    quint16 otherEncoding = 0;
    quint8 type = 0;
    // Regular and preallocated extents.
    quint64 diskAddress = 0; // logical; 0: a hole
    quint64 diskSize = 0;
    quint64 extentOffset = 0; // where the file's bytes start inside the (expanded) extent
    quint64 bytes = 0;        // bytes the file takes from there
    // Inline extents: the data right after the header, `inlineBytes` long.
    quint32 inlineBytes = 0;
};

// The item's fields: false when it is shorter than its header, or (regular
// and preallocated) than the fields of its type.
bool ParseFileExtentItem(const quint8 *data, quint32 size, FileExtentItem &out);

// Expands a compressed extent (`compression` 1 zlib, 2 LZO in the kernel's
// framing of one-sector segments, `sectorBytes` the volume's sector size,
// 3 zstd) of `bytes` stored bytes into `out`, up to `limit` bytes and no
// further, as the kernel reads it: a stream that goes on past `limit` is
// cut there. Null when `out` holds all `limit` bytes; else why not (a
// stream that ends early or is cut, damaged data, an unknown kind), `out`
// then holding the bytes that came out before an early end or a cut (none
// for damage).
const char *DecompressExtent(quint8 compression, const quint8 *data, quint32 bytes, quint32 limit,
                             quint32 sectorBytes, std::vector<quint8> &out);

// UTF-8 bytes as text, the bytes first cut to `maxBytes` at a character
// boundary.
QString Utf8Cut(const quint8 *bytes, quint32 length, quint32 maxBytes);
// The same bytes cut at a boundary, as bytes.
QByteArray Utf8CutBytes(const quint8 *bytes, quint32 length, quint32 maxBytes);

} // namespace btrfs
