// The BTRFS reader and saved scans: its header fields and object lists,
// hashing a file it files while it scans, and taking a saved scan's state
// back.
#include "fs/ext_btrfs/BtrfsScanInfo.h"

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "fs/common/FoundFileHashing.h"
#include "fs/ext_btrfs/BTRFS.h"
#include "model/FoundEntry.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

namespace {

namespace O = BtrfsScanInfoOffset;

// RestoreObjectNode refuses a piece with any other bit set in its marks byte, so a new mark must
// be admitted there too.
constexpr quint8 kPieceHole = 1;
constexpr quint8 kPieceBroken = 2;
// Offsets beyond this are no byte of any volume (and leave room for sums).
constexpr quint64 kOffsetLimit = quint64(1) << 62;

// Matches the text anywhere in the first 255 characters, case-sensitively, so "a.DS_Store.bak"
// counts too; an entry without a name does not match.
bool IsFinderRecord(const FoundEntry &entry)
{
    return entry.name && QString::fromUtf16(entry.name).left(255).contains(QLatin1String(".DS_Store"));
}

// The BTRFS reader's fields beside the source fields: one list that reads
// and writes them.
const auto kBtrfsFields = [](auto &h, const auto &field) {
    ScanInfoVolumeFieldList(h.volume, field);
    field(O::ObjectNodeCount, h.objectNodeCount);
    field(O::NasSegmentCount, h.nasSegmentCount);
    field(O::NasKind, h.nasKind);
    field(O::ScanMode, h.scanMode);
    field(O::NodeSize, h.nodeSize);
};

} // namespace

// Decodes into a local header and copies it to out only after every check has passed, so a refused
// header leaves out as it was.
bool ParseBtrfsScanInfoHeader(const char *data, qsizetype size, BtrfsScanInfoHeader &out, QString *error)
{
    BtrfsScanInfoHeader h;
    if (!ReadScanInfoHeader(data, size, h, kBtrfsFields, error))
        return false;
    if (!CheckScanInfoSourceFields(h, h.volume.imageRead, error))
        return false;
    if (h.nasKind > 3)
        return RefuseScanInfoHeader(error, "NAS kind above 3");
    if (h.scanMode > 2)
        return RefuseScanInfoHeader(error, "scan mode above 2");
    // A power of two shares no bit with the number below it: 4096 & 4095 is 0, while 6144 & 6143
    // is 4096 and is refused. 0 passes, since SaveScanInfoHeader writes it for a size that 16 bits
    // cannot hold.
    if (h.nodeSize != 0 && (h.nodeSize < 4096 || (h.nodeSize & (h.nodeSize - 1)) != 0))
        return RefuseScanInfoHeader(error, "node size not a power of two");
    if (!ScanInfoVolumeInRange(h.volume.start, h.volume.end, h.volume.sectors, h.sectorUnits))
        return RefuseScanInfoHeader(error, "volume sectors out of range");
    out = h;
    return true;
}

void StoreBtrfsScanInfoHeader(QByteArray &header, const BtrfsScanInfoHeader &f)
{
    StoreScanInfoHeader(header, f, kBtrfsFields);
}

// --- The reader --------------------------------------------------------------------------------

void BTRFS::HashFoundFile(FoundEntry *entry)
{
    if (!entry || entry->fsKind != FsBtrfs)
        return;
    // Finder records (".DS_Store") are not hashed; a file found by its
    // content is, whatever its name.
    const bool found = entry->entryFlags & kEntryRemnantOrSignature;
    if (!found && IsFinderRecord(*entry))
        return;
    // A file met in a leaf may have extents in the leaves still to come.
    if (!found && !m_hashNow) {
        // The queue keeps the bare pointer, so the entry must stay alive and in place until
        // HashPendingFiles runs.
        m_pendingHashes.push_back(entry);
        return;
    }
    HashFoundEntry(*entry, [this, entry](const ContentSink &sink) { return FeedBtrfsFileContent(*entry, sink); });
}

void BTRFS::HashPendingFiles()
{
    // Set before the loop, or HashFoundFile would put the files back in the queue. It is not
    // cleared here, so a file met later is hashed at once.
    m_hashNow = true;
    std::vector<FoundEntry *> pending;
    pending.swap(m_pendingHashes);
    for (FoundEntry *entry : pending)
        HashFoundFile(entry);
}

// Builds one record per file, an 8-byte head and 64 bytes a piece: three pieces make 8 + 3 * 64 =
// 200 bytes. Entries for which ExtentsOf gives false are skipped, so count is the number of
// records written, not of entries known.
QByteArray BTRFS::SavedObjectNodes(quint32 &count) const
{
    QByteArray out;
    count = 0;
    std::vector<BtrfsExtentNode> extents;
    for (quint32 id : EntryInodes.keys()) {
        if (!ExtentsOf(id, extents))
            continue;
        char head[8];
        WriteLittleEndian32(head, id);
        WriteLittleEndian32(head + 4, quint32(extents.size()));
        out.append(head, 8);
        for (const BtrfsExtentNode &n : extents) {
            char b[kBtrfsObjectPieceBytes] = {};
            WriteLittleEndian64(b, quint64(n.sector));
            WriteLittleEndian64(b + 8, quint64(n.length));
            WriteLittleEndian64(b + 16, quint64(n.fileOffset));
            WriteLittleEndian64(b + 24, n.dataOffset);
            WriteLittleEndian64(b + 32, n.extentOffset);
            WriteLittleEndian64(b + 40, n.bytes);
            WriteLittleEndian64(b + 48, n.ramBytes);
            WriteLittleEndian16(b + 56, n.inlinePosition);
            WriteLittleEndian16(b + 58, n.otherEncoding);
            b[60] = char(n.kind);
            b[61] = char(n.compression);
            b[62] = char(n.encryption);
            // In memory broken is a reason text, here only a bit: the wording is not saved, and
            // RestoreObjectNode puts a general one in its place.
            b[63] = char((n.hole ? kPieceHole : 0) | (n.broken ? kPieceBroken : 0));
            out.append(b, kBtrfsObjectPieceBytes);
        }
        ++count;
    }
    return out;
}

void BTRFS::SaveScanInfoHeader(QByteArray &header, const ScanInfoSourceFields &source, quint32 objectNodes,
                               quint32 nasSegments, quint8 scanMode) const
{
    BtrfsScanInfoHeader h;
    static_cast<ScanInfoSourceFields &>(h) = source;
    h.volume = {SourceImageRead, VolumeStartSector, SourceEnd, SourceSectors};
    h.objectNodeCount = objectNodes;
    h.nasSegmentCount = nasSegments;
    // ParseBtrfsScanInfoHeader would refuse the whole header over a kind above 3, so such a kind
    // becomes 0. scanMode is stored as given: the caller must pass 0 to 2.
    h.nasKind = NasKind <= 3 ? NasKind : 0;
    h.scanMode = scanMode;
    // The field is 16 bits wide, so a node size of 65536 is stored as 0.
    h.nodeSize = NodeSize <= 0xFFFF ? quint16(NodeSize) : 0;
    StoreBtrfsScanInfoHeader(header, h);
}

// The lambda takes over this reader's own fields; NasKind must be in place before the device check
// below. A superblock that cannot be read or parsed there does not make the restore fail.
bool BTRFS::RestoreFromScanInfo(const char *header, qsizetype size)
{
    const bool restored = RestoreVolumeScanInfo<BtrfsScanInfoHeader>(
        *this, header, size, ParseBtrfsScanInfoHeader,
        [this](const BtrfsScanInfoHeader &h) {
            VolumeStartSector = h.volume.start;
            NodeSize = h.nodeSize;
            NasKind = h.nasKind;
            TakeSavedScanMode(h.scanMode);
        });
    if (!restored)
        return false;
    // The extents of a volume of several devices are logical addresses: its
    // device set is opened again at the first read, when the loaded drive
    // list names the members (a volume of one device reads as before).
    if (NasKind == 0) {
        std::vector<quint8> block(btrfs::kSuperblockBytes, 0);
        auto info = std::make_unique<btrfs::SuperblockInfo>();
        if (ReadOwnBytes(btrfs::kSuperblockOffset, block.data(), btrfs::kSuperblockBytes)
            && btrfs::ParseSuperblock(block.data(), btrfs::kSuperblockBytes, *info) && info->deviceCount > 1) {
            // Set after the parse, because ParseSuperblock resets the whole struct and would put
            // this field back to 0.
            info->volumeStartSector = SourceStart;
            Superblock = std::move(info);
            m_devicesPending = true;
        }
    }
    return true;
}

// Decodes one record of SavedObjectNodes into a local list and changes EntryInodes and
// BtrfsExtents only once each piece has proved sound, so a refused node leaves nothing behind.
bool BTRFS::RestoreObjectNode(const QByteArray &node)
{
    if (node.size() < 8)
        return false;
    const quint32 id = ReadLittleEndian32(node.constData());
    const quint32 count = ReadLittleEndian32(node.constData() + 4);
    // The product is taken in 64 bits, so a huge count cannot wrap to a matching size; once the
    // sizes agree, count is bounded by the bytes present and the reserve below stays in
    // proportion. Eight bytes with a count of 0 pass as an empty list.
    if (quint64(node.size()) != 8 + quint64(count) * kBtrfsObjectPieceBytes || EntryInodes.contains(id))
        return false;
    const quint64 volumeBytes = VolumeBytes();
    std::vector<BtrfsExtentNode> extents;
    extents.reserve(count);
    for (quint32 i = 0; i < count; ++i) {
        const char *b = node.constData() + 8 + qsizetype(i) * kBtrfsObjectPieceBytes;
        BtrfsExtentNode n;
        n.sector = qint64(ReadLittleEndian64(b));
        n.length = qint64(ReadLittleEndian64(b + 8));
        n.fileOffset = qint64(ReadLittleEndian64(b + 16));
        n.dataOffset = ReadLittleEndian64(b + 24);
        n.extentOffset = ReadLittleEndian64(b + 32);
        n.bytes = ReadLittleEndian64(b + 40);
        n.ramBytes = ReadLittleEndian64(b + 48);
        n.inlinePosition = ReadLittleEndian16(b + 56);
        n.otherEncoding = ReadLittleEndian16(b + 58);
        n.kind = quint8(b[60]);
        n.compression = quint8(b[61]);
        n.encryption = quint8(b[62]);
        const quint8 marks = quint8(b[63]);
        n.hole = marks & kPieceHole;
        if (marks & kPieceBroken)
            n.broken = "an extent item of the file could not be read when it was scanned";
        // Stored values of 2^63 and more turn negative in the signed fields and fail the >= 0
        // tests. A VolumeBytes() of 0 switches off the comparison with the volume's size.
        const bool sound = (marks & ~(kPieceHole | kPieceBroken)) == 0
                           && (n.kind == BtrfsExtentNode::kInline || n.kind == BtrfsExtentNode::kRegular
                               || n.kind == BtrfsExtentNode::kPreallocated)
                           && n.compression <= 3 && n.sector >= 0 && n.length >= 0 && n.fileOffset >= 0
                           && quint64(n.length) < kOffsetLimit && quint64(n.fileOffset) < kOffsetLimit
                           && n.dataOffset < kOffsetLimit && n.extentOffset < kOffsetLimit && n.bytes < kOffsetLimit
                           && n.ramBytes < kOffsetLimit && (volumeBytes == 0 || n.dataOffset <= volumeBytes);
        if (!sound)
            return false;
        extents.push_back(n);
    }
    // The record holds no other number for this map, so the id is both key and value. The keys are
    // what SavedObjectNodes walks and what the duplicate check above looks up.
    EntryInodes.insert(id, id);
    // The nodes come by ascending id, as they were saved.
    BtrfsExtents.AddList(id);
    for (const BtrfsExtentNode &n : extents)
        BtrfsExtents.Append(id, n, SectorBytes());
    return true;
}
