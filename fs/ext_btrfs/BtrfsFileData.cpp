// Where the BTRFS reader's files keep their data, and the one walk over it
// that the hashing, the saver and the preview share.
#include "fs/ext_btrfs/BTRFS.h"

#include "core/GlobalApp.h"
#include "model/FoundEntry.h"

#include <QCryptographicHash>

#include <algorithm>
#include <cstring>

using namespace btrfs;

namespace {

constexpr quint32 kPieceBytes = 1024 * 1024;
} // namespace

// --- Extent items -------------------------------------------------------------------------------

quint64 BTRFS::MapLogicalRange(quint64 address, quint64 bytes) const
{
    for (const ChunkMapping &m : ChunkMappings) {
        if (address < m.logicalStart || address - m.logicalStart >= m.length)
            continue;
        const quint64 within = address - m.logicalStart;
        if (bytes > m.length - within)
            return 0;
        const quint64 mapped = within + m.physicalOffset;
        return mapped > quint64(std::numeric_limits<qint64>::max()) ? 0 : mapped;
    }
    return 0;
}

void BTRFS::ParseExtentItem(qint64 leafOffset, const quint8 *leaf, const ItemView &item)
{
    if (item.key.objectId == kTopDirectoryInode || item.key.objectId >> kTreeShift || !Superblock)
        return;
    const quint64 inode = TreeInode(item.key.objectId);
    // An older leaf's extents of a live file are not the file's now.
    if (m_oldLeaf && m_liveInodes.contains(inode))
        return;
    BtrfsExtentNode node;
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
            const quint64 position = quint64(item.data - leaf) + kExtentHeaderBytes;
            node.inlinePosition = quint16(position);
            node.dataOffset = quint64(leafOffset) + position;
            node.sector = leafOffset / sectorBytes;
            node.length = fields.inlineBytes;
            // Uncompressed, the data are ram bytes long: fewer stored bytes are a cut item.
            node.bytes = fields.ramBytes;
        } else if (fields.type == ExtentRegular || fields.type == ExtentPreallocated) {
            node.kind = fields.type == ExtentRegular ? BtrfsExtentNode::kRegular : BtrfsExtentNode::kPreallocated;
            node.bytes = fields.bytes;
            node.extentOffset = fields.extentOffset;
            node.length = qint64(qMin<quint64>(fields.diskSize, quint64(std::numeric_limits<qint64>::max())));
            node.hole = fields.diskAddress == 0 || fields.type == ExtentPreallocated;
            const quint64 expanded = fields.compression ? fields.ramBytes : fields.diskSize;
            if (!node.hole) {
                node.dataOffset = MapLogicalRange(fields.diskAddress, fields.diskSize);
                node.sector = qint64(node.dataOffset / sectorBytes);
                if (node.dataOffset == 0)
                    node.broken = "an extent's address lies in no chunk of the volume";
                else if (fields.extentOffset > expanded || fields.bytes > expanded - fields.extentOffset)
                    node.broken = "an extent reaches past its stored extent";
            }
        } else {
            return;
        }
    }
    BtrfsExtentBlock &block = BtrfsExtentIndex[inode];
    block.inode = inode;
    block.sorted = false;
    // Older copies of one leaf repeat an extent: it is taken once.
    if (m_oldLeaf && std::any_of(block.extents.cbegin(), block.extents.cend(), [&](const BtrfsExtentNode &n) {
            return n.fileOffset == node.fileOffset;
        }))
        return;
    block.extents.push_back(node);
}

void BTRFS::SortExtentLists()
{
    const auto before = [](const BtrfsExtentNode &a, const BtrfsExtentNode &b) { return a.fileOffset < b.fileOffset; };
    for (BtrfsExtentBlock &block : BtrfsExtentIndex) {
        // The leaves give most lists in order already (and most files one extent).
        if (!std::is_sorted(block.extents.begin(), block.extents.end(), before))
            std::stable_sort(block.extents.begin(), block.extents.end(), before);
        block.sorted = true;
    }
    CutSizesBeyondVolume();
    // Every extent is known now: the files filed before are hashed.
    HashPendingFiles();
}

void BTRFS::CutSizesBeyondVolume()
{
    for (const quint64 inode : qAsConst(SizesBeyondVolume)) {
        // Where the last extent with data ends; holes after it map nothing.
        quint64 mapped = 0;
        const auto block = BtrfsExtentIndex.constFind(inode);
        if (block != BtrfsExtentIndex.constEnd())
            for (const BtrfsExtentNode &node : block->extents)
                if (!node.hole && node.fileOffset >= 0)
                    mapped = qMax(mapped, quint64(node.fileOffset) + node.bytes);
        for (BtrfsDirRecord *r : RecordsByInode.values(inode)) {
            r->size = mapped;
            FoundEntry *e = r->entry;
            if (!e)
                continue;
            QMutexLocker lock(&gApp.FoundModelMutex);
            gApp.FoundTotalBytes += mapped - e->size;
            e->size = mapped;
            e->entryFlags |= kEntrySizeBeyondData;
        }
    }
    SizesBeyondVolume.clear();
}

const BtrfsExtentBlock *BTRFS::ExtentBlockOf(quint32 entryId) const
{
    const auto inode = EntryInodes.constFind(entryId);
    if (inode == EntryInodes.constEnd())
        return nullptr;
    const auto it = BtrfsExtentIndex.constFind(inode.value());
    return it == BtrfsExtentIndex.constEnd() ? nullptr : &it.value();
}

// --- The content walk ---------------------------------------------------------------------------

SectorRead BTRFS::VolumeRead()
{
    return [this](qint64 sector, quint8 *buffer, quint32 count) { return ReadVolumeSectors(sector, count, buffer); };
}

bool BTRFS::FeedStored(quint64 offset, quint64 bytes, ContentFeedResult &result, const ContentSink &sink,
                       bool stopAtUnreadable, quint64 &left)
{
    const quint32 sectorBytes = SectorBytes();
    std::vector<quint8> buffer;
    // Through a device set the sectors of the source are not the volume's.
    if (offset % sectorBytes == 0 && !m_devices)
        return FeedSectorRun(VolumeRead(), qint64(offset / sectorBytes), bytes, kPieceBytes / sectorBytes, sectorBytes,
                             buffer, result, sink, stopAtUnreadable, left);
    while (bytes > 0) {
        const quint32 piece = quint32(qMin<quint64>(bytes, kPieceBytes));
        buffer.resize(piece);
        if (!ReadVolumeBytes(offset, buffer.data(), piece)) {
            result.Broken("the file's data cannot be read");
            return false;
        }
        bytes -= piece;
        left -= piece;
        offset += piece;
        if (!result.Feed(sink, buffer.data(), piece, left))
            return false;
    }
    return true;
}

const char *BTRFS::LocateBtrfsBytes(const FoundEntry &entry, quint64 offset, quint64 length,
                                    std::vector<BtrfsPiece> &out) const
{
    out.clear();
    const quint64 size = entry.size;
    if (offset >= size || length == 0)
        return nullptr;
    const quint64 stop = offset + qMin(length, size - offset);
    const BtrfsExtentBlock *block = ExtentBlockOf(entry.id);
    if (!block)
        return "the file's extents are not known";
    std::vector<BtrfsExtentNode> extents = block->extents;
    if (!block->sorted)
        std::stable_sort(extents.begin(), extents.end(),
                         [](const BtrfsExtentNode &a, const BtrfsExtentNode &b) { return a.fileOffset < b.fileOffset; });
    auto zeros = [&out](quint64 from, quint64 to) {
        if (to > from)
            out.push_back({from, to - from, BtrfsPiece::Zeros, 0, 0, 0, 0});
    };
    quint64 position = offset; // the first byte not yet placed
    for (const BtrfsExtentNode &node : extents) {
        const quint64 start = quint64(node.fileOffset);
        if (start >= stop)
            break;
        if (node.broken)
            return node.broken;
        const quint64 end = start + qMin<quint64>(node.bytes, size - start);
        if (end <= position)
            continue; // before the range, or an older copy of a part already placed
        if (node.encryption || node.otherEncoding)
            return "the file's data are encrypted or encoded";
        zeros(position, start);
        const quint64 from = qMax(position, start);
        const quint64 to = qMin(end, stop);
        const quint64 skip = from - start;
        position = to;
        if (node.hole) {
            zeros(from, to);
        } else if (node.compression == CompressNone) {
            if (node.kind == BtrfsExtentNode::kInline && node.bytes > quint64(node.length))
                return "the file's inline data are cut short";
            out.push_back({from, to - from, BtrfsPiece::Stored, node.dataOffset + node.extentOffset + skip, 0, 0, 0});
        } else {
            if (node.length <= 0 || quint64(node.length) > kMaxCompressedExtent)
                return "a compressed extent is larger than 128 KiB";
            if (node.ramBytes > kMaxCompressedExtent)
                return "a compressed extent expands past 128 KiB";
            if (node.extentOffset > node.ramBytes || node.bytes > node.ramBytes - node.extentOffset)
                return "an extent reaches past its stored extent";
            // The kernel expands an inline extent whole; of a regular one it
            // expands what the read needs and stops there.
            const quint64 inExtent = node.extentOffset + skip;
            const quint64 expanded =
                node.kind == BtrfsExtentNode::kInline ? node.ramBytes : inExtent + (to - from);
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
    if (m_devicesPending)
        OpenPendingDevices();
    if (entry.entryFlags & kEntryRemnantOrSignature) {
        const qint64 sourceEnd = qMax<qint64>(SourceStart, 0) + SourceSectorsRead();
        return FeedContentFoundFile(entry, SourceSectorRead(), SectorBytes(), sourceEnd, sink);
    }
    return FeedBtrfsFileRange(entry, 0, entry.size, sink, stopAtUnreadable);
}

qint64 BTRFS::FirstDataByte(const FoundEntry &entry)
{
    if (entry.size == 0)
        return -1;
    if (m_devicesPending)
        OpenPendingDevices();
    if (entry.entryFlags & kEntryRemnantOrSignature)
        return SourceSectorByte(
            ContentFoundFirstSector(entry, SectorBytes(), qMax<qint64>(SourceStart, 0) + SourceSectorsRead()));
    if (m_devices)
        return -1;
    std::vector<BtrfsPiece> pieces;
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
                const quint32 given = quint32(qMin(whole, piece.bytes));
                left -= given;
                if (given && !result.Feed(sink, expanded.data() + piece.skip, given, left))
                    return result;
                return result.Broken(why);
            }
            left -= piece.bytes;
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
    if (entry->size > 0 && !ExtentBlockOf(entry->id))
        return false;
    return HashRawFileData(entry);
}

bool BTRFS::HashRawFileData(FoundEntry *entry)
{
    if (!entry || !FileHash)
        return false;
    QCryptographicHash *hash = FileHash;
    FeedBtrfsFileContent(*entry, [hash](const quint8 *data, quint32 bytes) {
        if (gApp.ScanStopRequested)
            return false;
        hash->addData(reinterpret_cast<const char *>(data), int(bytes));
        return true;
    });
    return true;
}
