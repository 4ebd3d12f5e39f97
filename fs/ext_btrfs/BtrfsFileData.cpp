// Where the BTRFS reader's files keep their data, and the one walk over it
// that the hashing, the saver and the preview share.
#include "fs/ext_btrfs/BTRFS.h"

#include "core/GlobalApp.h"
#include "model/FoundEntry.h"

#include <QCryptographicHash>

#include <algorithm>
#include <cstring>
#include <limits>

using namespace btrfs;

namespace {

// The most FeedStored holds in its buffer at one time.
constexpr quint32 kPieceBytes = 1024 * 1024;
} // namespace

// --- Extent items -------------------------------------------------------------------------------

quint64 BTRFS::MapLogicalRange(quint64 address, quint64 bytes) const
{
    // Turns a logical address into a volume byte offset, with 0 meaning unmapped. The first chunk
    // holding the address decides, and the range must end inside it. For a chunk at logical 1000,
    // length 500, physical 9000, address 1200 with 100 bytes gives 9200, while 400 bytes give 0
    // because only 300 are left.
    for (const ChunkMapping &m : ChunkMappings) {
        if (address < m.logicalStart || address - m.logicalStart >= m.length)
            continue;
        const quint64 within = address - m.logicalStart;
        // Compared with the rest of the chunk by subtraction, since address + bytes could
        // overflow.
        if (bytes > m.length - within)
            return 0;
        const quint64 mapped = within + m.physicalOffset;
        return mapped > quint64(std::numeric_limits<qint64>::max()) ? 0 : mapped;
    }
    return 0;
}

// Turns one extent item into a node and files it under its inode. An item that can't be used is
// still appended with its reason in `broken`, so LocateBtrfsBytes can stop there and report it
// instead of taking the gap for a hole.
void BTRFS::ParseExtentItem(qint64 leafOffset, const quint8 *leaf, const ItemView &item)
{
    if (item.key.objectId == kTopDirectoryInode || item.key.objectId >> kTreeShift || !Superblock)
        return;
    const quint64 inode = TreeInode(item.key.objectId);
    // An older leaf's extents of a live file are not the file's now.
    if (m_oldLeaf && m_liveInodes.contains(inode))
        return;
    BtrfsExtentNode node;
    // Clamped, as a larger key would become a negative file offset and sort ahead of the real
    // ones.
    node.fileOffset = qint64(qMin<quint64>(item.key.offset, quint64(std::numeric_limits<qint64>::max())));
    const quint32 sectorBytes = SectorBytes();
    FileExtentItem fields;
    if (!item.data) {
        node.broken = "an extent item lies outside its leaf";
    } else if (!ParseFileExtentItem(item.data, item.size, fields)) {
        node.broken = "an extent item is shorter than its fields";
    } else {
        node.ramBytes = fields.ramBytes;
        node.compression = fields.compression;
        node.encryption = fields.encryption;
        node.otherEncoding = fields.otherEncoding;
        if (fields.type == ExtentInline) {
            node.kind = BtrfsExtentNode::kInline;
            // The inline bytes follow the extent header inside the leaf itself, so they are
            // located from the leaf and need no chunk mapping.
            const quint64 position = quint64(item.data - leaf) + kExtentHeaderBytes;
            node.inlinePosition = quint16(position);
            node.dataOffset = quint64(leafOffset) + position;
            // The leaf's sector, not the one holding the data. It is what the store derives from
            // dataOffset - inlinePosition, so the record can leave it out.
            node.sector = leafOffset / sectorBytes;
            node.length = fields.inlineBytes;
            // Uncompressed, the data are ram bytes long: fewer stored bytes are a cut item.
            node.bytes = fields.ramBytes;
        } else if (fields.type == ExtentRegular || fields.type == ExtentPreallocated) {
            node.kind = fields.type == ExtentRegular ? BtrfsExtentNode::kRegular : BtrfsExtentNode::kPreallocated;
            node.bytes = fields.bytes;
            node.extentOffset = fields.extentOffset;
            node.length = qint64(qMin<quint64>(fields.diskSize, quint64(std::numeric_limits<qint64>::max())));
            // Preallocated space is reserved but unwritten, so it reads as zeros like a real hole.
            // Sector and data offset stay 0 for both.
            node.hole = fields.diskAddress == 0 || fields.type == ExtentPreallocated;
            // extentOffset and bytes count inside the expanded extent. With 4096 bytes on disk
            // expanding to 131072, offset 65536 plus 65536 bytes just fits; uncompressed, the same
            // numbers would reach past the 4096 stored bytes.
            const quint64 expanded = fields.compression ? fields.ramBytes : fields.diskSize;
            if (!node.hole) {
                // The full disk extent is mapped, even if the file uses a part of it, so an extent
                // crossing the end of its chunk counts as unmapped.
                node.dataOffset = MapLogicalRange(fields.diskAddress, fields.diskSize);
                node.sector = qint64(node.dataOffset / sectorBytes);
                if (node.dataOffset == 0)
                    node.broken = "an extent's address lies in no chunk of the volume";
                else if (fields.extentOffset > expanded || fields.bytes > expanded - fields.extentOffset)
                    node.broken = "an extent reaches past its stored extent";
            }
        } else {
            // Other extent types are dropped without a record.
            return;
        }
    }
    // Older copies of one leaf repeat an extent: it is taken once.
    if (m_oldLeaf) {
        // Compares file offsets alone: the first extent met at an offset stays, even if a later
        // copy points elsewhere.
        std::vector<BtrfsExtentNode> known;
        BtrfsExtents.Extents(inode, known);
        if (std::any_of(known.cbegin(), known.cend(),
                        [&](const BtrfsExtentNode &n) { return n.fileOffset == node.fileOffset; }))
            return;
    }
    BtrfsExtents.Append(inode, node, sectorBytes);
}

// The order matters: cutting sizes needs the complete lists, and hashing reads up to entry->size,
// so it has to follow the cut.
void BTRFS::SortExtentLists()
{
    BtrfsExtents.SortLists();
    CutSizesBeyondVolume();
    // Every extent is known now: the files filed before are hashed.
    HashPendingFiles();
}

// Shrinks or sets the sizes of the inodes in SizesBeyondVolume to the end of their mapped data.
// Extents of 8192 bytes at 0 and 4096 bytes at 1048576 give 1052672, whatever holes follow; an
// inode without data extents gets 0.
void BTRFS::CutSizesBeyondVolume()
{
    for (const quint64 inode : qAsConst(SizesBeyondVolume)) {
        // Where the last extent with data ends; holes after it map nothing.
        quint64 mapped = 0;
        std::vector<BtrfsExtentNode> extents;
        BtrfsExtents.Extents(inode, extents);
        for (const BtrfsExtentNode &node : extents)
            if (!node.hole && node.fileOffset >= 0)
                mapped = qMax(mapped, quint64(node.fileOffset) + node.bytes);
        // One inode can have several directory records, and each record and its entry must get the
        // same size.
        for (BtrfsDirRecord *r : RecordsByInode.values(inode)) {
            r->size = mapped;
            FoundEntry *e = r->entry;
            if (!e)
                continue;
            // Held over both the total and the entry, so that a reader holding the same mutex sees
            // them agree.
            QMutexLocker lock(&gApp.FoundModelMutex);
            // Needs the old e->size, so it must come before the assignment below.
            gApp.FoundTotalBytes += mapped - e->size;
            e->size = mapped;
            e->entryFlags |= kEntrySizeBeyondData;
        }
    }
    // A second call then has nothing left to cut.
    SizesBeyondVolume.clear();
}

// --- Entries to inodes ---------------------------------------------------------------------------

void BtrfsEntryInodes::insert(quint32 id, quint64 inode)
{
    // The ids a scan gives are numbered in turn: the table grows to take
    // an id not far past its end, a stray id goes to the hash.
    if (id >= m_byId.size() && quint64(id) < 2 * (m_byId.size() + 4096)) {
        // By half again, inside the room reserved while there is some.
        size_t grown = qMax<size_t>(size_t(id) + 1, m_byId.size() + m_byId.size() / 2 + 1024);
        // Stays within the reserved room when the id fits there, so the resize doesn't reallocate.
        // With 1024 slots, id 1024 asks for 1024 + 512 + 1024 = 2560 slots, but a capacity of 2000
        // limits this to 2000.
        if (m_byId.capacity() > id)
            grown = qMin(grown, m_byId.capacity());
        m_byId.resize(grown, kNone);
        // Lookups below the table's size never ask the hash, so ids the table now covers must move
        // over or they would seem lost. Moving them leaves m_count unchanged.
        for (auto it = m_far.begin(); it != m_far.end();) {
            if (it.key() < grown) {
                m_byId[it.key()] = it.value();
                it = m_far.erase(it);
            } else {
                ++it;
            }
        }
    }
    if (id < m_byId.size()) {
        // A new inode for a known id replaces the old one and isn't counted again. kNone marks a
        // free slot and so can't serve as a stored inode.
        if (m_byId[id] == kNone)
            ++m_count;
        m_byId[id] = inode;
        return;
    }
    if (!m_far.contains(id))
        ++m_count;
    m_far.insert(id, inode);
}

bool BtrfsEntryInodes::contains(quint32 id) const
{
    // The table's size alone decides where an id is looked up; insert keeps the two sets apart.
    return id < m_byId.size() ? m_byId[id] != kNone : m_far.contains(id);
}

quint64 BtrfsEntryInodes::value(quint32 id, quint64 fallback) const
{
    if (id < m_byId.size())
        return m_byId[id] == kNone ? fallback : m_byId[id];
    return m_far.value(id, fallback);
}

std::vector<quint32> BtrfsEntryInodes::keys() const
{
    std::vector<quint32> ids;
    ids.reserve(size_t(m_count));
    for (size_t id = 0; id < m_byId.size(); ++id)
        if (m_byId[id] != kNone)
            ids.push_back(quint32(id));
    // The hash holds only ids past the table.
    const size_t inTable = ids.size();
    for (auto it = m_far.cbegin(); it != m_far.cend(); ++it)
        ids.push_back(it.key());
    // Table ids are already ascending and lower than those from the hash, so sorting the tail puts
    // the whole list in order.
    std::sort(ids.begin() + qint64(inTable), ids.end());
    return ids;
}

void BtrfsEntryInodes::reserve(quint64 ids)
{
    // Ids have 32 bits, so more than 2^32 slots could never be used.
    ids = qMin<quint64>(ids, quint64(std::numeric_limits<quint32>::max()) + 1);
    if (ids > m_byId.capacity())
        m_byId.reserve(size_t(ids));
}

void BtrfsEntryInodes::clear()
{
    std::vector<quint64>().swap(m_byId);
    m_far = QHash<quint32, quint64>();
    m_count = 0;
}

bool BTRFS::ExtentsOf(quint32 entryId, std::vector<BtrfsExtentNode> &out) const
{
    // Cleared here because an unknown entry skips Extents, which would otherwise do it.
    out.clear();
    return EntryInodes.contains(entryId) && BtrfsExtents.Extents(EntryInodes.value(entryId), out);
}

bool BTRFS::HasExtents(quint32 entryId) const
{
    // Answers without decoding any records; an empty list counts as well.
    return EntryInodes.contains(entryId) && BtrfsExtents.Contains(EntryInodes.value(entryId));
}

// --- The content walk ---------------------------------------------------------------------------

SectorRead BTRFS::VolumeRead()
{
    // Swaps the last two arguments into the order ReadVolumeSectors takes. The function captures
    // `this`, so it must not outlive the reader.
    return [this](qint64 sector, quint8 *buffer, quint32 count) { return ReadVolumeSectors(sector, count, buffer); };
}

// Feeds one uncompressed stretch of the volume to the sink. `left` belongs to the caller's whole
// range and goes down with each piece, across calls; false tells the caller to stop.
bool BTRFS::FeedStored(quint64 offset, quint64 bytes, ContentFeedResult &result, const ContentSink &sink,
                       bool stopAtUnreadable, quint64 &left)
{
    const quint32 sectorBytes = SectorBytes();
    std::vector<quint8> buffer;
    // Through a device set the sectors of the source are not the volume's.
    if (offset % sectorBytes == 0 && !m_devices)
        return FeedSectorRun(VolumeRead(), qint64(offset / sectorBytes), bytes, kPieceBytes / sectorBytes, sectorBytes,
                             buffer, result, sink, stopAtUnreadable, left);
    // Reads by bytes, for data that start inside a sector, as inline data usually do, or that go
    // through a device set. A failed read ends the feed here; stopAtUnreadable is passed only to
    // FeedSectorRun.
    while (bytes > 0) {
        const quint32 piece = quint32(qMin<quint64>(bytes, kPieceBytes));
        buffer.resize(piece);
        if (!ReadVolumeBytes(offset, buffer.data(), piece)) {
            result.Broken("the file's data cannot be read");
            return false;
        }
        bytes -= piece;
        // Lowered before Feed, which is given the bytes still to come after this piece.
        left -= piece;
        offset += piece;
        if (!result.Feed(sink, buffer.data(), piece, left))
            return false;
    }
    return true;
}

// Splits a range of the file into consecutive pieces: zeros, stored bytes or parts of compressed
// extents. Returns nullptr when the whole range is placed, else the reason it stopped, with the
// pieces before that point left in `out`.
const char *BTRFS::LocateBtrfsBytes(const FoundEntry &entry, quint64 offset, quint64 length,
                                    std::vector<BtrfsPiece> &out) const
{
    out.clear();
    const quint64 size = entry.size;
    if (offset >= size || length == 0)
        return nullptr;
    // Taking the smaller length first keeps offset + length from overflowing; stop never passes
    // the file's size.
    const quint64 stop = offset + qMin(length, size - offset);
    std::vector<BtrfsExtentNode> extents;
    if (!ExtentsOf(entry.id, extents))
        return "the file's extents are not known";
    // Lists are in file order once the walk has sorted them.
    if (!std::is_sorted(extents.begin(), extents.end(),
                        [](const BtrfsExtentNode &a, const BtrfsExtentNode &b) { return a.fileOffset < b.fileOffset; }))
        std::stable_sort(extents.begin(), extents.end(),
                         [](const BtrfsExtentNode &a, const BtrfsExtentNode &b) { return a.fileOffset < b.fileOffset; });
    // Adds nothing when `to` is not after `from`, so it can be called without checking that there
    // is a gap.
    auto zeros = [&out](quint64 from, quint64 to) {
        if (to > from)
            out.push_back({from, to - from, BtrfsPiece::Zeros, 0, 0, 0, 0});
    };
    quint64 position = offset; // the first byte not yet placed
    for (const BtrfsExtentNode &node : extents) {
        const quint64 start = quint64(node.fileOffset);
        // The list is sorted, so nothing later can touch the range, and a broken item past it does
        // no harm.
        if (start >= stop)
            break;
        // Tested before the end is worked out, because a broken item may have no byte count.
        if (node.broken)
            return node.broken;
        // start lies below stop, which is at most size, so the subtraction can't wrap. The extent
        // is cut at the file's end, as its last block may reach past it.
        const quint64 end = start + qMin<quint64>(node.bytes, size - start);
        if (end <= position)
            continue; // before the range, or an older copy of a part already placed
        if (node.encryption || node.otherEncoding)
            return "the file's data are encrypted or encoded";
        // File bytes that no extent covers read as zeros.
        zeros(position, start);
        // Where extents overlap, the one placed first keeps its bytes. After an extent covering 0
        // to 8192, one from 4096 to 12288 gives only 8192 to 12288, with skip = 4096.
        const quint64 from = qMax(position, start);
        const quint64 to = qMin(end, stop);
        const quint64 skip = from - start;
        position = to;
        if (node.hole) {
            zeros(from, to);
        } else if (node.compression == CompressNone) {
            // An inline extent's byte count comes from its expanded size, not from what is stored,
            // so a cut item shows up here.
            if (node.kind == BtrfsExtentNode::kInline && node.bytes > quint64(node.length))
                return "the file's inline data are cut short";
            out.push_back({from, to - from, BtrfsPiece::Stored, node.dataOffset + node.extentOffset + skip, 0, 0, 0});
        } else {
            // These limits also keep the sizes within the 32-bit casts and buffers of
            // FeedBtrfsFileRange.
            if (node.length <= 0 || quint64(node.length) > kMaxCompressedExtent)
                return "a compressed extent is larger than 128 KiB";
            if (node.ramBytes > kMaxCompressedExtent)
                return "a compressed extent expands past 128 KiB";
            // Checks the offset first, so that the subtraction can't wrap. Inline extents get this
            // check only here.
            if (node.extentOffset > node.ramBytes || node.bytes > node.ramBytes - node.extentOffset)
                return "an extent reaches past its stored extent";
            // The kernel expands an inline extent whole; of a regular one it
            // expands what the read needs and stops there.
            const quint64 inExtent = node.extentOffset + skip;
            // With extentOffset 4096, a read of 4096 bytes at skip 8192 starts at 12288 in the
            // expanded extent, so 16384 bytes are expanded and the first 12288 passed over.
            const quint64 expanded =
                node.kind == BtrfsExtentNode::kInline ? node.ramBytes : inExtent + (to - from);
            // Points at the start of the stored extent, whatever part is wanted: the compressed
            // bytes are read and expanded from their beginning.
            out.push_back({from, to - from, BtrfsPiece::Compressed, node.dataOffset, quint64(node.length), inExtent,
                           node.compression, expanded, Superblock ? Superblock->sectorSize : kDefaultSectorSize});
        }
    }
    // Volumes with the no-holes feature record no item for a hole at the end.
    zeros(position, stop);
    return nullptr;
}

ContentFeedResult BTRFS::FeedBtrfsFileContent(const FoundEntry &entry, const ContentSink &sink, bool stopAtUnreadable)
{
    // Opened on first use, before any read, because m_devices decides how FeedStored reads.
    if (m_devicesPending)
        OpenPendingDevices();
    // These entries are read from the source's sectors, without an extent list.
    if (entry.entryFlags & kEntryRemnantOrSignature) {
        const qint64 sourceEnd = qMax<qint64>(SourceStart, 0) + SourceSectorsRead();
        return FeedContentFoundFile(entry, SourceSectorRead(), SectorBytes(), sourceEnd, sink);
    }
    return FeedBtrfsFileRange(entry, 0, entry.size, sink, stopAtUnreadable);
}

// Gives the byte position in the source where the file's data begin, or -1 if there is none to
// name: an empty file, a leading hole, unknown extents or a device set.
qint64 BTRFS::FirstDataByte(const FoundEntry &entry)
{
    if (entry.size == 0)
        return -1;
    if (m_devicesPending)
        OpenPendingDevices();
    if (entry.entryFlags & kEntryRemnantOrSignature)
        return SourceSectorByte(
            ContentFoundFirstSector(entry, SectorBytes(), qMax<qint64>(SourceStart, 0) + SourceSectorsRead()));
    // With a device set, a volume offset is not a position in the source.
    if (m_devices)
        return -1;
    std::vector<BtrfsPiece> pieces;
    // The reason can be ignored: if nothing was placed, pieces is empty and the result is -1. For
    // a compressed piece the offset is that of its stored extent.
    LocateBtrfsBytes(entry, 0, qMin<quint64>(entry.size, SectorBytes()), pieces);
    if (pieces.empty() || pieces.front().form == BtrfsPiece::Zeros)
        return -1;
    const qint64 start = SourceSectorByte(qMax<qint64>(SourceStart, 0));
    const quint64 offset = pieces.front().volumeOffset;
    if (start < 0 || offset > quint64(std::numeric_limits<qint64>::max() - start))
        return -1;
    return start + qint64(offset);
}

ContentFeedResult BTRFS::FeedBtrfsFileRange(const FoundEntry &entry, quint64 offset, quint64 length,
                                            const ContentSink &sink, bool stopAtUnreadable)
{
    if (m_devicesPending)
        OpenPendingDevices();
    ContentFeedResult result;
    const quint64 size = entry.size;
    if (offset >= size || length == 0)
        return result;
    std::vector<BtrfsPiece> pieces;
    // Kept until the pieces are fed, so the sink still gets the data ahead of the fault.
    const char *cut = LocateBtrfsBytes(entry, offset, length, pieces);
    quint64 left = qMin(length, size - offset);
    std::vector<quint8> stored, expanded;
    for (const BtrfsPiece &piece : pieces) {
        switch (piece.form) {
        case BtrfsPiece::Zeros:
            if (!FeedZeros(piece.bytes, result, sink, left))
                return result;
            break;
        case BtrfsPiece::Stored:
            if (!FeedStored(piece.volumeOffset, piece.bytes, result, sink, stopAtUnreadable, left))
                return result;
            break;
        case BtrfsPiece::Compressed:
            stored.resize(size_t(piece.storedBytes));
            if (!ReadVolumeBytes(piece.volumeOffset, stored.data(), quint32(piece.storedBytes)))
                return result.Broken("a compressed extent cannot be read");
            if (const char *why = DecompressExtent(piece.compression, stored.data(), quint32(piece.storedBytes),
                                                   quint32(piece.expandedBytes), piece.sectorSize, expanded)) {
                // The bytes that came out before the fault are still the file's.
                const quint64 whole = expanded.size() > piece.skip ? expanded.size() - piece.skip : 0;
                // If 10000 bytes came out and skip is 4096, 5904 are usable; a piece of 8192 bytes
                // then gives those 5904 before the fault is reported.
                const quint32 given = quint32(qMin(whole, piece.bytes));
                left -= given;
                if (given && !result.Feed(sink, expanded.data() + piece.skip, given, left))
                    return result;
                return result.Broken(why);
            }
            left -= piece.bytes;
            // The cast holds because LocateBtrfsBytes limits a compressed extent to 128 KiB
            // expanded.
            if (!result.Feed(sink, expanded.data() + piece.skip, quint32(piece.bytes), left))
                return result;
            break;
        }
    }
    if (cut)
        result.Broken(cut);
    return result;
}

bool BTRFS::HashFileData(FoundEntry *entry)
{
    if (!entry || !FileHash)
        return false;
    if (entry->entryFlags & kEntryRemnantOrSignature)
        return HashRawFileData(entry);
    if (entry->name && QString::fromUtf16(entry->name).left(255).contains(QLatin1String(".DS_Store")))
        return false;
    // A file with a size but no list has no known data to hash. An empty file passes and adds no
    // bytes to the hash.
    if (entry->size > 0 && !HasExtents(entry->id))
        return false;
    return HashRawFileData(entry);
}

bool BTRFS::HashRawFileData(FoundEntry *entry)
{
    if (!entry || !FileHash)
        return false;
    QCryptographicHash *hash = FileHash;
    // The sink is called piece by piece, so a stop request takes effect at the next piece;
    // returning false ends the feed.
    FeedBtrfsFileContent(*entry, [hash](const quint8 *data, quint32 bytes) {
        if (gApp.ScanStopRequested)
            return false;
        hash->addData(reinterpret_cast<const char *>(data), int(bytes));
        return true;
    });
    return true;
}
