/*
 * Decodes BTRFS superblocks, chunk items, tree nodes and file extents from raw buffers, maps
 * logical addresses to physical byte offsets and expands compressed extents. ParseSuperblock
 * yields the node size that bounds a node's items and the system array for MapThroughSystemArray,
 * while ParseChunkItem gathers the mappings that MapLogical searches. ItemAt expects an index
 * below UsableItems, and its data suit ParseChunkItem or ParseFileExtentItem by key type. Between
 * calls only a zstd context per thread and the result of the LZO start-up are kept. The small
 * fixed-position readers, such as Le64, ReadKey and ReadNodeHeader, take no length: the caller
 * must vouch for the bytes.
 */
#include "fs/ext_btrfs/BtrfsStructures.h"

#include "core/ZlibInflate.h"

#include <lzo/lzo1x.h>
#include <zstd.h>

#include <cstring>
#include <limits>
#include <memory>

namespace btrfs {

quint16 Le16(const quint8 *p)
{
    return quint16(p[0] | (p[1] << 8));
}

// Each byte is widened before its shift, as 0x80 or more moved up by 24 would not fit a signed
// int. Going byte by byte also allows unaligned addresses and any host byte order.
quint32 Le32(const quint8 *p)
{
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

quint64 Le64(const quint8 *p)
{
    return quint64(Le32(p)) | (quint64(Le32(p + 4)) << 32);
}

// A refused block leaves out untouched; an accepted one resets it first, so nothing of an earlier
// superblock remains. volumeStartSector and freeSpaceTree are not read from the block and come
// back as 0.
bool ParseSuperblock(const quint8 *block, quint32 bytes, SuperblockInfo &out)
{
    if (!block || bytes < kSuperblockBytes)
        return false;
    if (Le64(block + 0x30) != kSuperblockOffset || Le64(block + 0x40) != kMagic)
        return false;
    const quint32 nodeSize = Le32(block + 0x94);
    if (nodeSize < kMinNodeSize || nodeSize > kMaxNodeSize || (nodeSize & (nodeSize - 1)) != 0)
        return false;
    out = SuperblockInfo{};
    out.rootTree = Le64(block + 0x50);
    out.chunkTree = Le64(block + 0x58);
    out.totalBytes = Le64(block + 0x70);
    out.bytesUsed = Le64(block + 0x78);
    out.nodeSize = nodeSize;
    const quint32 sectorSize = Le32(block + 0x90);
    if (ValidSectorSize(sectorSize))
        out.sectorSize = sectorSize;
    out.leafSize = Le32(block + 0x98);
    // With the cap the copy below ends at 811 + 2048 = 2859 at the latest, inside the 4096-byte
    // block, whatever size is stored.
    out.systemArraySize = qMin(Le32(block + 0xA0), kSystemArrayMax);
    out.systemArray = QByteArray(reinterpret_cast<const char *>(block + kSystemArrayOffset), int(out.systemArraySize));
    out.fsid = QByteArray(reinterpret_cast<const char *>(block + 0x20), 16);
    out.deviceCount = Le64(block + 0x88);
    out.generation = Le64(block + 0x48);
    out.checksumKind = Le16(block + 0xC4);
    out.deviceId = Le64(block + 0xC9);
    out.deviceBytes = Le64(block + 0xD1);
    return true;
}

// With a chunk at 1000 of length 500 and its first stripe at 5000, address 1200 gives 200 + 5000 =
// 5200, while 1500 lies just past the end and gives 0. Callers must take 0 as no mapping.
qint64 MapThroughSystemArray(const QByteArray &array, quint64 address)
{
    // Key (17 bytes), chunk item header (48 bytes), one stripe (32 bytes).
    if (array.size() < 17 + 48 + 32)
        return 0;
    const auto *p = reinterpret_cast<const quint8 *>(array.constData());
    const Key key = ReadKey(p);
    if (key.objectId != kFirstChunkTreeObjectId || key.type != KeyChunkItem)
        return 0;
    const quint64 start = key.offset;
    const quint64 length = Le64(p + 17);
    if (Le16(p + 61) == 0)
        return 0;
    const quint64 physical = Le64(p + 65 + 8);
    if (address < start || address - start >= length)
        return 0;
    const quint64 mapped = address - start + physical;
    return mapped > quint64(std::numeric_limits<qint64>::max()) ? 0 : qint64(mapped);
}

// Appends to out without clearing it, so the mappings of many items can gather in one list; a
// verdict other than Taken adds nothing.
ChunkVerdict ParseChunkItem(const quint8 *data, quint32 bytes, quint64 logicalStart, bool everyStripe,
                            std::vector<ChunkMapping> &out)
{
    if (!data || bytes < 0x30 + 32)
        return ChunkVerdict::Short;
    const quint64 length = Le64(data);
    const quint64 profile = Le64(data + 0x18);
    const quint16 stripes = Le16(data + 0x2C);
    if (stripes == 0)
        return ChunkVerdict::NoStripes;
    // The count comes from the item itself, so the item must be long enough for it: two stripes
    // need 48 + 2 * 32 = 112 bytes.
    if (quint64(bytes) < 0x30 + quint64(stripes) * 32)
        return ChunkVerdict::Short;
    if (!everyStripe && (profile & kStripedProfiles))
        return ChunkVerdict::Striped;
    const quint16 taken = everyStripe ? stripes : 1;
    for (quint16 s = 0; s < taken; ++s)
        out.push_back({length, logicalStart, Le64(data + 0x30 + quint32(s) * 32 + 8)});
    return ChunkVerdict::Taken;
}

qint64 MapLogical(const std::vector<ChunkMapping> &mappings, qint64 address)
{
    if (address < 0)
        return 0;
    const quint64 a = quint64(address);
    for (const ChunkMapping &m : mappings) {
        // Comparing the distance from the start avoids the sum start + length, which could wrap
        // for a chunk near the top of the 64-bit range.
        if (a >= m.logicalStart && a - m.logicalStart < m.length) {
            const quint64 mapped = a - m.logicalStart + m.physicalOffset;
            return mapped > quint64(std::numeric_limits<qint64>::max()) ? 0 : qint64(mapped);
        }
    }
    return 0;
}

// Reads as far as byte 0x64, the last of the 101 header bytes. itemCount is the raw stored value
// and must go through UsableItems or UsableKeyPointers before it bounds a loop.
NodeHeader ReadNodeHeader(const quint8 *node)
{
    NodeHeader h;
    h.ownAddress = Le64(node + 0x30);
    h.itemCount = Le32(node + 0x60);
    h.level = node[0x64];
    return h;
}

Key ReadKey(const quint8 *p)
{
    return {Le64(p), p[8], Le64(p + 9)};
}

quint32 UsableKeyPointers(quint32 itemCount, quint32 nodeSize)
{
    if (nodeSize <= kNodeHeaderBytes)
        return 0;
    return qMin(itemCount, (nodeSize - kNodeHeaderBytes) / kKeyPointerBytes);
}

// A 16 KiB leaf has room for (16384 - 101) / 25 = 651 item headers, so a stored count of 5000
// comes back as 651.
quint32 UsableItems(quint32 itemCount, quint32 nodeSize)
{
    if (nodeSize <= kNodeHeaderBytes)
        return 0;
    return qMin(itemCount, (nodeSize - kNodeHeaderBytes) / kItemBytes);
}

// Data offsets count from the end of the node header. In a 4096-byte node, offset 3835 and size
// 160 end at 101 + 3835 + 160 = 4096 and just fit; one byte more leaves data null and size 0, with
// the key still filled in.
ItemView ItemAt(const quint8 *node, quint32 nodeSize, quint32 index)
{
    ItemView v;
    const quint8 *header = node + kNodeHeaderBytes + quint64(index) * kItemBytes;
    v.key = ReadKey(header);
    const quint32 offset = Le32(header + 17);
    const quint32 size = Le32(header + 21);
    if (offset == 0 || size == 0 || offset > nodeSize || size > nodeSize
        || quint64(kNodeHeaderBytes) + offset + size > nodeSize)
        return v;
    v.data = node + kNodeHeaderBytes + offset;
    v.size = size;
    return v;
}

bool LooksLikeLeafStart(const quint8 *sector)
{
    static const quint8 kWritten[7] = {1, 0, 0, 0, 0, 0, 0};
    if (std::memcmp(sector + 0x38, kWritten, sizeof kWritten) != 0 || sector[0x64] != 0)
        return false;
    const quint32 items = Le32(sector + 0x60);
    return items >= 1 && items <= 655;
}

quint32 GuessLeafNodeSize(const quint8 *node, quint32 available)
{
    if (!node || available < kNodeHeaderBytes + kItemBytes)
        return 0;
    const NodeHeader header = ReadNodeHeader(node);
    if (header.level != 0 || header.ownAddress == 0 || header.ownAddress % 4096 != 0 || header.itemCount == 0)
        return 0;
    // The first item's data close the node, so offset 16123 and size 160 give 16283, and with the
    // 101 header bytes 16384. Only the header and the first item are read: the size returned may
    // be larger than available.
    const quint32 firstEnd = Le32(node + kNodeHeaderBytes + 17) + Le32(node + kNodeHeaderBytes + 21);
    for (const quint32 size : {16384u, 4096u, 32768u, 65536u}) {
        if (UsableItems(header.itemCount, size) != header.itemCount)
            continue;
        if (quint64(firstEnd) + kNodeHeaderBytes == size)
            return size;
    }
    return 0;
}

quint64 FieldLe64(const quint8 *data, quint32 size, quint32 at)
{
    // The sum is taken in 64 bits, so a position near the top of 32 bits cannot wrap past the
    // test.
    if (!data || quint64(at) + 8 > size)
        return 0;
    return Le64(data + at);
}

quint32 FieldLe32(const quint8 *data, quint32 size, quint32 at)
{
    if (!data || quint64(at) + 4 > size)
        return 0;
    return Le32(data + at);
}

// An inline item of 121 bytes has 121 - 21 = 100 bytes of data. Any type other than inline, even
// an unknown one, is read with the regular layout, so callers must check type themselves. On
// false, out may already hold the header fields.
bool ParseFileExtentItem(const quint8 *data, quint32 size, FileExtentItem &out)
{
    out = FileExtentItem{};
    if (!data || size < kExtentHeaderBytes)
        return false;
    out.ramBytes = Le64(data + 8);
    out.compression = data[16];
    out.encryption = data[17];
    out.otherEncoding = Le16(data + 18);
    out.type = data[20];
    if (out.type == ExtentInline) {
        out.inlineBytes = size - kExtentHeaderBytes;
        return true;
    }
    if (size < kRegularExtentBytes)
        return false;
    out.diskAddress = Le64(data + 21);
    out.diskSize = Le64(data + 29);
    out.extentOffset = Le64(data + 37);
    out.bytes = Le64(data + 45);
    return true;
}

namespace {

// Each decoder below fills `out` up to `limit` bytes and stops there: the
// kernel compresses whole sectors, so a stream may go on past the bytes an
// extent holds (an inline extent of 3,000 bytes expanding to 4,096), and it
// reads no further than it needs. A stream that ends before `limit` leaves
// `out` at the bytes it gave; damaged data leave it empty (what a decoder
// gives just before it sees the damage may be wrong already).

const char *InflateZlib(const quint8 *data, quint32 bytes, quint32 limit, std::vector<quint8> &out)
{
    QByteArray got;
    const ZlibOutcome outcome = ZlibDecompress(data, bytes, limit, got);
    out.assign(got.constBegin(), got.constEnd());
    switch (outcome) {
    case ZlibOutcome::NoDecoder:
        return "the zlib decoder could not start";
    case ZlibOutcome::Damaged:
        return "the zlib data are damaged";
    case ZlibOutcome::Full:
        return nullptr;
    case ZlibOutcome::Complete:
        // A complete stream succeeds only when it gave exactly limit bytes; a shorter result stays
        // in out beside the reason.
        return out.size() == limit ? nullptr : "the zlib data end before the extent's size";
    case ZlibOutcome::CutShort:
        break;
    }
    return "the zlib data are cut short";
}

const char *InflateZstd(const quint8 *data, quint32 bytes, quint32 limit, std::vector<quint8> &out)
{
    using Context = std::unique_ptr<ZSTD_DCtx, size_t (*)(ZSTD_DCtx *)>;
    // One context per thread is kept and reused, which saves an allocation per extent and needs no
    // lock; the deleter frees it when the thread ends.
    thread_local Context context(nullptr, ZSTD_freeDCtx);
    if (!context)
        context.reset(ZSTD_createDCtx());
    if (!context)
        return "the zstd decoder could not start";
    ZSTD_DCtx *dctx = context.get();
    // Drops what an earlier extent left, such as a frame abandoned at its limit. It also resets
    // the parameters, so the window limit must be set after it.
    ZSTD_DCtx_reset(dctx, ZSTD_reset_session_and_parameters);
    // The kernel writes windows of at most 128 KiB; a larger one is no
    // extent of its, and would only cost memory.
    ZSTD_DCtx_setParameter(dctx, ZSTD_d_windowLogMax, 17);
    out.assign(limit, 0);
    ZSTD_inBuffer in{data, bytes, 0};
    ZSTD_outBuffer output{out.data(), limit, 0};
    bool ended = false;
    // The stored extent is padded to whole sectors after its one frame: the
    // walk stops at the frame's end.
    while (output.pos < output.size && !ended) {
        const size_t usedIn = in.pos, usedOut = output.pos;
        const size_t rc = ZSTD_decompressStream(dctx, &output, &in);
        if (ZSTD_isError(rc)) {
            out.clear();
            return "the zstd data are damaged";
        }
        ended = rc == 0;
        // When neither position moves, another call would change nothing and the loop would not
        // end.
        if (!ended && in.pos == usedIn && output.pos == usedOut)
            break; // the input ran out inside the frame
    }
    out.resize(output.pos);
    if (output.pos == limit)
        return nullptr;
    return ended ? "the zstd data end before the extent's size" : "the zstd data are cut short";
}

// The kernel's LZO framing: the total length (4 bytes), then segments of a
// 4-byte length and LZO1X data expanding to at most one sector each; a
// segment header never straddles a sector boundary (the tail of the sector
// is padding then). An inline extent holds the same framing.
const char *const kLzoDamaged = "the LZO data are damaged";

const char *InflateLzo(const quint8 *data, quint32 bytes, quint32 limit, quint32 sectorBytes,
                       std::vector<quint8> &out)
{
    static const bool ready = lzo_init() == LZO_E_OK;
    if (!ready)
        return "the LZO decoder could not start";
    if (bytes < 4)
        return kLzoDamaged;
    const quint32 total = Le32(data);
    if (total < 4 || total > bytes)
        return kLzoDamaged;
    out.assign(limit, 0);
    std::vector<quint8> segment(sectorBytes);
    quint32 at = 4;
    quint32 produced = 0;
    const char *why = nullptr;
    while (produced < limit) {
        // Positions count from the start of the stream, its length field included. With 4096-byte
        // sectors, position 4094 leaves 2 bytes, too few for a segment header, so reading goes on
        // at 4096.
        const quint32 room = sectorBytes - at % sectorBytes;
        if (room < 4) {
            at += room;
            continue;
        }
        if (at >= total) {
            why = "the LZO data end before the extent's size";
            break;
        }
        if (total - at < 4) {
            why = kLzoDamaged;
            break;
        }
        const quint32 length = Le32(data + at);
        at += 4;
        // The length is held against total rather than bytes, so whatever follows the stream in
        // the buffer is not taken for segment data.
        if (length == 0 || length > total - at) {
            why = kLzoDamaged;
            break;
        }
        lzo_uint got = sectorBytes;
        const int rc = lzo1x_decompress_safe(data + at, length, segment.data(), &got, nullptr);
        if (rc != LZO_E_OK && rc != LZO_E_INPUT_NOT_CONSUMED) {
            why = kLzoDamaged;
            break;
        }
        // The last segment may hold more than the extent: its end is cut off.
        const quint32 take = quint32(qMin<lzo_uint>(got, limit - produced));
        std::memcpy(out.data() + produced, segment.data(), take);
        produced += take;
        at += length;
    }
    // This compares pointers, not text: a damage exit must assign kLzoDamaged itself, or the
    // doubtful bytes would be kept.
    if (why == kLzoDamaged)
        produced = 0;
    out.resize(produced);
    return why;
}

} // namespace

// Clears out, checks what the decoders share and hands over by kind. Kind 0 ends as unknown, so
// uncompressed extents must not come here. The reasons returned are string literals, which the
// caller must not free.
const char *DecompressExtent(quint8 compression, const quint8 *data, quint32 bytes, quint32 limit,
                             quint32 sectorBytes, std::vector<quint8> &out)
{
    out.clear();
    if (!data || bytes == 0)
        return "the compressed extent is empty";
    if (bytes > kMaxCompressedExtent || limit > kMaxCompressedExtent)
        return "the compressed extent is larger than 128 KiB";
    switch (compression) {
    case CompressZlib:
        return InflateZlib(data, bytes, limit, out);
    case CompressLzo:
        // InflateLzo divides by the sector size and expands each segment into a buffer of that
        // size, so 0 or an odd value must stop here.
        if (!ValidSectorSize(sectorBytes))
            return "the volume's sector size is not one LZO segments can have";
        return InflateLzo(data, bytes, limit, sectorBytes, out);
    case CompressZstd:
        return InflateZstd(data, bytes, limit, out);
    default:
        return "the extent's compression is of an unknown kind";
    }
}

QByteArray Utf8CutBytes(const quint8 *bytes, quint32 length, quint32 maxBytes)
{
    if (!bytes)
        return {};
    quint32 n = qMin(length, maxBytes);
    // Step back over continuation bytes of a character the cut would split.
    if (n < length) {
        // bytes[n] is the first byte left out, readable because n < length. For 61 C3 A9 cut to 2,
        // A9 is a continuation byte, so lead steps back to C3 at 1 and only 61 remains. A cut
        // already at a boundary stays where it is.
        quint32 lead = n;
        while (lead > 0 && (bytes[lead] & 0xC0) == 0x80)
            --lead;
        n = lead;
    }
    return QByteArray(reinterpret_cast<const char *>(bytes), int(n));
}

QString Utf8Cut(const quint8 *bytes, quint32 length, quint32 maxBytes)
{
    return QString::fromUtf8(Utf8CutBytes(bytes, length, maxBytes));
}

} // namespace btrfs
