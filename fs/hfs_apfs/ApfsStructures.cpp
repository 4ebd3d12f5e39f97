/*
 * Decodes the little-endian blocks and tree records of an APFS container into plain structs,
 * checking lengths before it reads. Block parsers take a whole block; BuildApfsLeafToc turns a
 * leaf into key and value positions, and the record parsers take the bytes found there. The type
 * from ParseApfsKeyHeader tells which record parser fits, and the caller must choose by it, since
 * those parsers do not compare it themselves. Names in inodes and directory records point into the
 * caller's buffer, which must outlive them. Nothing is kept between calls.
 */
#include "fs/hfs_apfs/ApfsStructures.h"

#include "core/ByteOrder.h"

#include <cstring>

namespace {

// Subtracts instead of adding offset and bytes, so a huge offset cannot wrap round and pass. With
// size 100 and offset 96, 4 bytes fit and 8 do not.
bool Holds(size_t size, size_t offset, size_t bytes)
{
    return offset <= size && bytes <= size - offset;
}

quint64 U64(const quint8 *p, size_t at) { return ReadLittleEndian64(p + at); }
quint32 U32(const quint8 *p, size_t at) { return ReadLittleEndian32(p + at); }
quint16 U16(const quint8 *p, size_t at) { return ReadLittleEndian16(p + at); }

constexpr size_t kNodeHeaderBytes = 56; // object header and node fields before the table of contents

} // namespace

// Hands the magic back unjudged; the superblock parsers compare it with their own. The 36 bytes
// asked for end right behind it.
bool ParseApfsObjectHeader(const quint8 *data, size_t size, ApfsObjectHeader &out)
{
    if (!data || size < 36)
        return false;
    out.oid = U64(data, 8);
    out.xid = U64(data, 16);
    out.magic = U32(data, 32);
    return true;
}

bool ParseApfsContainerSuperblock(const quint8 *data, size_t size, ApfsContainerSuperblock &out)
{
    // The fusion id at 1280 to 1295 is the last field read, so this one bound covers the reads
    // below. On a refusal `out.header` may already be filled.
    if (!ParseApfsObjectHeader(data, size, out.header) || out.header.magic != kApfsContainerMagic
        || !Holds(size, 1280, 16))
        return false;
    out.blockSize = U32(data, 36);
    out.blockCount = U64(data, 40);
    out.descriptorBlocks = U32(data, 104);
    out.descriptorBase = U64(data, 112);
    out.objectMapOid = U64(data, 160);
    std::memcpy(out.fusionId, data + 1280, 16);
    return true;
}

bool ParseApfsVolumeSuperblock(const quint8 *data, size_t size, ApfsVolumeSuperblock &out)
{
    // 1024 bytes reach exactly to the end of the group id (1008 + 16), the furthest field read
    // here.
    if (!ParseApfsObjectHeader(data, size, out.header) || out.header.magic != kApfsVolumeMagic
        || !Holds(size, 0, 1024))
        return false;
    out.volumeIndex = U32(data, 36);
    out.reserveBlocks = U64(data, 72);
    out.quotaBlocks = U64(data, 80);
    out.allocatedBlocks = U64(data, 88);
    out.cryptoStateHead = U64(data, 96);
    out.objectMapOid = U64(data, 128);
    out.rootTreeOid = U64(data, 136);
    out.extentRefTreeOid = U64(data, 144);
    out.snapshotTreeOid = U64(data, 152);
    out.nextObjectId = U64(data, 176);
    out.fileCount = U64(data, 184);
    out.directoryCount = U64(data, 192);
    out.snapshotCount = U64(data, 216);
    out.totalBlocksAllocated = U64(data, 224);
    std::memcpy(out.uuid, data + 240, 16);
    out.flags = U64(data, 264);
    std::memcpy(out.name, data + 704, 256);
    out.role = U16(data, 964);
    std::memcpy(out.groupId, data + 1008, 16);
    return true;
}

bool IsValidApfsVolumeRole(quint16 role)
{
    // Roles are single bits up to 0x20, then multiples of 0x40 up to 0x2C0. They are therefore
    // compared as whole values: 0xC0 is a role of its own, while 3, a mix of two low bits, is
    // refused.
    static constexpr quint16 kRoles[] = {0,     1,     2,     4,     8,     16,    32,    0x40,  0x80,
                                         0xC0,  0x100, 0x140, 0x180, 0x1C0, 0x200, 0x240, 0x280, 0x2C0};
    for (quint16 r : kRoles) {
        if (r == role)
            return true;
    }
    return false;
}

bool ParseApfsObjectMap(const quint8 *data, size_t size, quint64 &treeRootOid)
{
    if (!data || !Holds(size, 48, 8))
        return false;
    treeRootOid = U64(data, 48);
    return true;
}

bool ParseApfsNodeShape(const quint8 *data, size_t size, ApfsNodeShape &out)
{
    // The fields read end at byte 44; asking for 56 ensures that the table of contents starts
    // inside the buffer.
    if (!data || size < kNodeHeaderBytes)
        return false;
    out.flags = U16(data, 32);
    out.level = U16(data, 34);
    out.keyCount = U32(data, 36);
    out.tableOffset = U16(data, 40);
    out.tableLength = U16(data, 42);
    return true;
}

// Reads a node with fixed-size keys and values: a slot holds two 16-bit offsets, the key's counted
// forwards from the end of the table, the value's backwards from the value end. Returns what could
// be read, or nothing for a buffer too short.
std::vector<ApfsOmapNodeEntry> ParseApfsOmapLeaf(const quint8 *data, size_t size)
{
    std::vector<ApfsOmapNodeEntry> entries;
    ApfsNodeShape shape;
    if (size > kApfsNodeBytes)
        size = kApfsNodeBytes;
    if (!ParseApfsNodeShape(data, size, shape))
        return entries;
    const size_t keyArea = kNodeHeaderBytes + shape.tableLength;
    const size_t valueEnd = kApfsNodeBytes - kApfsTreeInfoBytes;
    // A 4-byte slot per key; the table cannot reach past the key area.
    const size_t tableSlots = shape.tableLength / 4;
    // The key count is a 32-bit number from disk: a count of 200 with a table of 448 bytes gives
    // 112 slots.
    const size_t count = qMin<size_t>(shape.keyCount, tableSlots);
    for (size_t i = 0; i < count; ++i) {
        const size_t slot = kNodeHeaderBytes + 4 * i;
        if (!Holds(size, slot, 4))
            break;
        const size_t keyPos = keyArea + U16(data, slot);
        const quint16 valueOffset = U16(data, slot + 2);
        // Checked before the subtraction below, which would wrap. A bad offset spoils its own
        // entry alone, so the loop goes on; a slot past the buffer ends it, as later ones lie
        // further out.
        if (valueOffset > valueEnd || !Holds(size, keyPos, 16))
            continue;
        const size_t valuePos = valueEnd - valueOffset;
        if (!Holds(size, valuePos, 16))
            continue;
        // Object id and transaction id from the key, then the block address from the value's
        // second half.
        entries.push_back({U64(data, keyPos), U64(data, keyPos + 8), U64(data, valuePos + 8)});
    }
    return entries;
}

// Reads a node with keys and values of varying size, whose 8-byte slots hold offset and length of
// the key, then of the value.
std::vector<ApfsTocEntry> BuildApfsLeafToc(const quint8 *data, size_t size)
{
    std::vector<ApfsTocEntry> toc;
    ApfsNodeShape shape;
    if (!ParseApfsNodeShape(data, size, shape))
        return toc;
    const quint32 nodeBytes = quint32(qMin<size_t>(size, kApfsNodeBytes));
    // A root node ends with the tree info, so its values are counted back from before it; in other
    // nodes they reach to the end.
    const quint32 valueEnd = shape.root() ? kApfsNodeBytes - kApfsTreeInfoBytes : kApfsNodeBytes;
    const quint32 keyArea = quint32(kNodeHeaderBytes) + shape.tableLength;
    for (quint32 i = 0; i < shape.keyCount; ++i) {
        const quint64 slot = kNodeHeaderBytes + 8ull * i;
        // A slot must lie in both the node and the table: a table of 80 bytes yields 10 entries at
        // most, whatever the key count says.
        if (slot + 8 > nodeBytes || 8ull * i + 8 > shape.tableLength)
            break;
        const quint16 valueOffset = U16(data, size_t(slot) + 4);
        ApfsTocEntry e;
        // Key position and both lengths go out unchecked; whoever reads the record must hold them
        // against the node size.
        e.keyPos = keyArea + U16(data, size_t(slot));
        e.keyLength = U16(data, size_t(slot) + 2);
        // A value offset past the end leaves a position the record check refuses.
        e.valuePos = valueOffset <= valueEnd ? valueEnd - valueOffset : nodeBytes;
        e.valueLength = U16(data, size_t(slot) + 6);
        toc.push_back(e);
    }
    return toc;
}

// --- File-system tree records -------------------------------------------------------------

bool ParseApfsKeyHeader(const quint8 *key, size_t length, ApfsKeyHeader &out)
{
    if (!key || length < 8)
        return false;
    // The object id takes the low 60 bits, the record type the top 4 (kept
    // as the high nibble of `type`).
    const quint64 word = U64(key, 0);
    // A top nibble of 3 becomes type 0x30.
    out.type = quint8((word >> 60) << 4);
    out.oid = word & 0x0FFFFFFFFFFFFFFFull;
    return true;
}

// `out` must come in fresh: a hasStreamSize left true would hide the stream field, and an old name
// stays when the inode has none. Missing or cut-off extended fields still give Ok, with the fixed
// fields filled.
ApfsInodeParse ParseApfsInode(const quint8 *value, size_t length, ApfsInode &out)
{
    constexpr size_t kFieldsAt = 92;
    if (!value || length < kFieldsAt)
        return ApfsInodeParse::TooShort;
    out.parentId = U64(value, 0);
    out.privateId = U64(value, 8);
    out.created = qint64(U64(value, 16));
    out.modified = qint64(U64(value, 24));
    out.compression = U16(value, 50);
    out.childCount = qint32(U32(value, 56));
    out.mode = U16(value, 80);
    out.uncompressedSize = U64(value, 84);
    if (length < kFieldsAt + 4)
        return ApfsInodeParse::Ok;

    // The extended fields: descriptors (type, flags, size) from 96, then each
    // field's data padded to 8 bytes, in descriptor order.
    const size_t count = U16(value, kFieldsAt);
    // With two descriptors the first field's data start at 104.
    const size_t descriptorEnd = 96 + 4 * count;
    if (descriptorEnd > length)
        return ApfsInodeParse::Ok;
    size_t at = descriptorEnd;
    bool haveName = false;
    for (size_t i = 0; i < count && at < length; ++i) {
        const quint8 type = value[96 + 4 * i];
        const size_t fieldSize = U16(value, 96 + 4 * i + 2);
        if (type == 4 && !haveName) {
            if (!Holds(length, at, fieldSize))
                break;
            haveName = true;
            out.name = value + at;
            out.nameLength = quint32(strnlen(reinterpret_cast<const char *>(value + at), fieldSize));
            if (out.nameLength > kApfsMaxNameBytes)
                return ApfsInodeParse::NameTooLong;
        } else if (type == 8 && !out.hasStreamSize && fieldSize >= 8 && Holds(length, at, 8)) {
            out.hasStreamSize = true;
            out.streamSize = U64(value, at);
        }
        // Skipped fields count too, or the next one would be read from the wrong place: a name of
        // 13 bytes moves on by 16.
        at += (fieldSize + 7) & ~size_t(7);
    }
    return ApfsInodeParse::Ok;
}

bool ParseApfsDirRecord(const quint8 *key, size_t keyLength, const quint8 *value, size_t valueLength,
                        ApfsDirRecord &out)
{
    ApfsKeyHeader header;
    if (!ParseApfsKeyHeader(key, keyLength, header) || keyLength < 12 || !value || valueLength < 18)
        return false;
    // The stored length counts the terminating zero (10 bits).
    const quint32 stored = U32(key, 8) & 0x3FF;
    // The name "a.txt" is stored with length 6, so its key needs at least 18 bytes; nameLength
    // becomes 5.
    if (stored == 0 || !Holds(keyLength, 12, stored))
        return false;
    out.parentId = header.oid;
    out.name = key + 12;
    out.nameLength = quint32(strnlen(reinterpret_cast<const char *>(key + 12), stored));
    out.fileId = U64(value, 0);
    out.type = U16(value, 16);
    return true;
}

bool ParseApfsFileExtent(const quint8 *key, size_t keyLength, const quint8 *value, size_t valueLength,
                         ApfsFileExtentRecord &out)
{
    ApfsKeyHeader header;
    if (!ParseApfsKeyHeader(key, keyLength, header) || keyLength < 16 || !value || valueLength < 16)
        return false;
    out.oid = header.oid;
    out.logical = U64(key, 8);
    // Kept with its flags in the top byte; length() of the extent structs masks them off.
    out.lengthAndFlags = U64(value, 0);
    out.physBlock = U64(value, 8);
    return true;
}

bool ParseApfsXattrStreamId(const quint8 *value, size_t valueLength, quint64 &streamId)
{
    if (!value || valueLength < 4)
        return false;
    // Only an attribute kept as a data stream (flag 1) names a stream; the
    // data of an embedded one is the attribute's content.
    if (!(U16(value, 0) & 1))
        return false;
    const size_t dataLength = U16(value, 2);
    // The stream id is the first 8 bytes of the attribute's data, so value bytes 4 to 11 must
    // exist.
    if (dataLength < 8 || !Holds(valueLength, 4, 8))
        return false;
    streamId = U64(value, 4);
    return true;
}
