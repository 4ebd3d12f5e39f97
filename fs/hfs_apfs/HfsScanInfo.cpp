// The HFS+ reader and saved scans: its header fields and record lists,
// hashing a file it files while it scans, and taking a saved scan's state
// back.
#include "fs/hfs_apfs/HfsScanInfo.h"

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "fs/common/FoundFileHashing.h"
#include "fs/common/NodeChain.h"
#include "fs/common/ScanRequest.h"
#include "fs/hfs_apfs/MacFileSys.h"
#include "model/FoundEntry.h"

#include <cstring>
#include <limits>

namespace {

namespace O = HfsScanInfoOffset;

// Zero passes, so a size that was not set does not refuse a saved scan. Any other size must be a
// power of two from 512 to 32768: 4096 passes, 256 fails the lower bound. The header check applies
// this to both trees, and RestoreSavedLists to each catalog run.
bool NodeSizeUsable(quint32 size)
{
    return size == 0 || (size >= 512 && IsScanInfoPowerOfTwo(size, 32768));
}

// A B-tree header's values: five u32 from `at`, two u16 from `shortAt`.
template <typename Tree, typename Field>
void TreeFields(Tree &t, int at, int shortAt, const Field &field)
{
    field(at, t.backwardLink);
    field(at + 4, t.rootNode);
    field(at + 8, t.firstLeaf);
    field(at + 12, t.lastLeaf);
    field(at + 16, t.totalNodes);
    field(shortAt, t.recordCount);
    field(shortAt + 2, t.maxKeyLength);
}

// The HFS+ reader's fields beside the source fields (but for the kept
// volume header and master directory block): one list that reads and
// writes them.
const auto kHfsFields = [](auto &h, const auto &field) {
    // `h` is deduced, so the same list runs over a const header when storing and a writable one
    // when parsing. A field added here is covered both ways, but SaveScanInfoState and
    // RestoreFromScanInfo still have to copy it from and to the reader.
    ScanInfoVolumeFieldList(h.volume, field);
    field(O::VolumeKind, h.volumeKind);
    field(O::ScanMode, h.scanMode);
    field(O::SectorsPerBlock, h.sectorsPerBlock);
    field(O::PrivateDataFolder, h.privateDataFolder);
    field(O::NtfsClusterSectors, h.ntfsClusterSectors);
    field(O::FatClusterSectors, h.fatClusterSectors);
    field(O::NextRemnantId, h.nextRemnantId);
    field(O::ExtentsExtentCount, h.extentsExtentCount);
    field(O::CatalogNodeSize, h.catalogNodeSize);
    field(O::ExtentsNodeSize, h.extentsNodeSize);
    field(O::ClassicStart, h.classicStart);
    TreeFields(h.catalog, O::TreeValues, O::TreeShortValues, field);
    // The second tree lies right behind the first in both areas: five u32 take 20 bytes and two
    // u16 take 4. Another value in TreeFields would shift these two distances.
    TreeFields(h.extents, O::TreeValues + 20, O::TreeShortValues + 4, field);
    // Count i belongs to lists[i]: overflow-file extents, catalog extents, catalog node runs,
    // extents node runs.
    for (int i = 0; i < 4; ++i)
        field(O::ListCounts + 4 * i, h.listCounts[i]);
};

// An empty chain (null head) counts as 0.
template <class Node>
quint32 CountChain(const Node *head)
{
    quint32 n = 0;
    for (; head; head = head->next)
        ++n;
    return n;
}

} // namespace

// Everything is read into a local header and checked there; `out` is assigned only at the end, so
// a refused header leaves the caller's copy as it was.
bool ParseHfsScanInfoHeader(const char *data, qsizetype size, HfsScanInfoHeader &out, QString *error)
{
    HfsScanInfoHeader h;
    if (!ReadScanInfoHeader(data, size, h, kHfsFields, error))
        return false;
    // These two volume blocks are kept as raw bytes, outside the field list. The copies do not
    // look at `size`, so they must stay behind the ReadScanInfoHeader call.
    std::memcpy(&h.volumeHeader, data + O::VolumeHeader, sizeof h.volumeHeader);
    std::memcpy(&h.mdb, data + O::MasterDirectoryBlock, sizeof h.mdb);

    if (!CheckScanInfoSourceFields(h, h.volume.imageRead, error))
        return false;
    if (h.volumeKind != FileSysHfsPlus && h.volumeKind != FileSysHfs)
        return RefuseScanInfoHeader(error, "volume kind not 7 or 8");
    if (h.scanMode > 2)
        return RefuseScanInfoHeader(error, "scan mode above 2");
    // Sector sizes are kept in units of 512 bytes, so 8 units make 4096. The widening comes before
    // the multiplication, which therefore runs in 64 bits.
    const quint64 sectorBytes = quint64(h.sectorUnits) * 512;
    // Only the block that matches the volume kind supplies the block size, which is why the kind
    // is checked first.
    const quint32 blockSize = h.volumeKind == FileSysHfs ? h.mdb.blockSize : h.volumeHeader.blockSize;
    // With 512-byte sectors, 8 sectors per block demand a block size of 4096. Zero skips the
    // comparison, and negative values are turned away before the unsigned cast could make them
    // huge.
    if (h.sectorsPerBlock < 0 || h.sectorsPerBlock > (1 << 20)
        || (h.sectorsPerBlock != 0 && quint64(h.sectorsPerBlock) * sectorBytes != blockSize))
        return RefuseScanInfoHeader(error, "sectors per block do not match the block size");
    // Classic HFS is left out because its allocation blocks need only be a multiple of 512 bytes.
    if (h.volumeKind == FileSysHfsPlus && h.sectorsPerBlock != 0 && !IsScanInfoPowerOfTwo(blockSize, 1u << 31))
        return RefuseScanInfoHeader(error, "block size not a power of two");
    if (!NodeSizeUsable(h.catalogNodeSize) || !NodeSizeUsable(h.extentsNodeSize))
        return RefuseScanInfoHeader(error, "node size not a power of two");
    // The classic start is a single position, so it is passed as both start and end with a length
    // of 0.
    if (!ScanInfoVolumeInRange(h.volume.start, h.volume.end, h.volume.sectors, h.sectorUnits)
        || !ScanInfoVolumeInRange(h.classicStart, h.classicStart, 0, h.sectorUnits))
        return RefuseScanInfoHeader(error, "volume sectors out of range");
    // The count covers records of the first list, so it cannot exceed that list's length.
    // RestoreSavedLists repeats the test against the bytes it really receives.
    if (h.extentsExtentCount > h.listCounts[0])
        return RefuseScanInfoHeader(error, "more overflow-file extents than records");
    if ((h.ntfsClusterSectors != 0 && !IsScanInfoPowerOfTwo(h.ntfsClusterSectors, 256))
        || (h.fatClusterSectors != 0 && !IsScanInfoPowerOfTwo(h.fatClusterSectors, 256)))
        return RefuseScanInfoHeader(error, "cluster size out of range");
    out = h;
    return true;
}

// The counterpart of ParseHfsScanInfoHeader: the same field list, then the same two raw blocks at
// the same offsets. A change to one side needs the other.
void StoreHfsScanInfoHeader(QByteArray &header, const HfsScanInfoHeader &f)
{
    RewriteScanInfoHeader(header, [&f](char *d) {
        WriteScanInfoSourceFields(d, f);
        kHfsFields(f, ScanInfoFieldWrite{d});
        std::memcpy(d + O::VolumeHeader, &f.volumeHeader, sizeof f.volumeHeader);
        std::memcpy(d + O::MasterDirectoryBlock, &f.mdb, sizeof f.mdb);
    });
}

// --- The reader --------------------------------------------------------------------------------

void MacFileSys::HashFoundFile(FoundEntry *entry)
{
    // Finder records (".DS_Store") are never hashed.
    if (entry && entry->fsKind == FsHfsPlus)
        HashEntryContent(entry);
}

// Copies the reader's state into a header and its four chains into flat byte arrays, leaving the
// chains untouched. The header is stored last because it carries the list counts.
void MacFileSys::SaveScanInfoState(QByteArray &header, const ScanInfoSourceFields &source, QByteArray lists[4]) const
{
    HfsScanInfoHeader h;
    // Assigns only the base part of the header; the HFS fields are filled in below.
    static_cast<ScanInfoSourceFields &>(h) = source;
    h.volume = {ImageSource, VolumeStartSector, SourceEnd, VolumeSectors};
    // Any kind other than HFS is saved as HFS+, so the header holds one of the two values the
    // parser accepts.
    h.volumeKind = VolumeKind == FileSysHfs ? quint8(FileSysHfs) : quint8(FileSysHfsPlus);
    h.scanMode = ScanRequest::HeaderModeByte();
    h.sectorsPerBlock = SectorsPerBlock;
    h.privateDataFolder = PrivateDataFolderId;
    h.ntfsClusterSectors = NtfsClusterSectors;
    h.fatClusterSectors = FatClusterSectors;
    h.nextRemnantId = NextRemnantId;
    h.extentsExtentCount = ExtentsExtentCount;
    h.catalogNodeSize = CatalogNodeSize;
    h.extentsNodeSize = ExtentsNodeSize;
    h.classicStart = ClassicStartSector;
    h.catalog = CatalogHeader;
    h.extents = ExtentsHeader;
    h.volumeHeader = VolumeHeader;
    h.mdb = Mdb;

    // Each list counted by walking it, then stored record by record.
    for (int i = 0; i < 4; ++i)
        lists[i].clear();
    // The start takes bytes 0 to 7 and the count bytes 8 to 11. The link is not written, since a
    // pointer means nothing in a later run; bytes left unwritten stay zero.
    auto extents = [](const HfsExtent *head, QByteArray &out) {
        for (const HfsExtent *x = head; x; x = x->next) {
            char b[kHfsExtentRecordBytes] = {};
            WriteLittleEndian64(b, quint64(x->start));
            WriteLittleEndian32(b + 8, x->count);
            out.append(b, kHfsExtentRecordBytes);
        }
    };
    extents(ExtentsFileExtents, lists[0]);
    extents(CatalogExtents, lists[1]);
    // The values sit at the offsets they have in the packed HfsNodeRun, with the two single bytes
    // at 20 and 21. RestoreSavedLists reads the same positions.
    for (const HfsNodeRun *r = CatalogNodeRuns; r; r = r->next) {
        char b[kHfsNodeRunRecordBytes] = {};
        WriteLittleEndian64(b, quint64(r->firstSector));
        WriteLittleEndian32(b + 8, r->sectorCount);
        WriteLittleEndian32(b + 12, r->nodeSize);
        WriteLittleEndian32(b + 16, r->reserved);
        b[20] = char(r->volumeKind);
        b[21] = char(r->listed);
        lists[2].append(b, kHfsNodeRunRecordBytes);
    }
    for (const HfsLinkedNodeRun *r = ExtentsNodeRuns; r; r = r->next) {
        char b[kHfsLinkedNodeRunRecordBytes] = {};
        WriteLittleEndian64(b, quint64(r->firstSector));
        WriteLittleEndian32(b + 8, r->sectorCount);
        WriteLittleEndian32(b + 12, r->backwardLink);
        WriteLittleEndian32(b + 16, r->forwardLink);
        WriteLittleEndian32(b + 20, r->chainOrder);
        lists[3].append(b, kHfsLinkedNodeRunRecordBytes);
    }
    h.listCounts[0] = CountChain(ExtentsFileExtents);
    h.listCounts[1] = CountChain(CatalogExtents);
    h.listCounts[2] = CountChain(CatalogNodeRuns);
    h.listCounts[3] = CountChain(ExtentsNodeRuns);
    StoreHfsScanInfoHeader(header, h);
}

// The shared restore routine gets the HFS parser and a function that copies the HFS fields into
// the reader. This has to precede RestoreSavedLists, which relies on the overflow extent count and
// the extents tree header set here.
bool MacFileSys::RestoreFromScanInfo(const char *header, qsizetype size)
{
    return RestoreVolumeScanInfo<HfsScanInfoHeader>(
        *this, header, size, ParseHfsScanInfoHeader,
        [this](const HfsScanInfoHeader &h) {
            VolumeKind = h.volumeKind;
            SectorsPerBlock = h.sectorsPerBlock;
            PrivateDataFolderId = h.privateDataFolder;
            NtfsClusterSectors = h.ntfsClusterSectors;
            FatClusterSectors = h.fatClusterSectors;
            NextRemnantId = h.nextRemnantId;
            ExtentsExtentCount = h.extentsExtentCount;
            CatalogNodeSize = h.catalogNodeSize;
            ExtentsNodeSize = h.extentsNodeSize;
            ClassicStartSector = h.classicStart;
            CatalogHeader = h.catalog;
            ExtentsHeader = h.extents;
            VolumeHeader = h.volumeHeader;
            Mdb = h.mdb;
            TakeSavedScanMode(h.scanMode);
            // FAT remnants of a restored scan show their creation times.
            FatTimeChoice = 2;
        });
}

// Replaces the four lists with the saved ones. One bad record refuses them all: the reader is then
// left with empty lists and an overflow extent count of 0.
bool MacFileSys::RestoreSavedLists(const QByteArray lists[4])
{
    // The present lists go first, as the restored records are appended to whatever the chains
    // hold.
    FreeExtentLists();
    FreeNodeRuns();
    // Below this limit a sector number times the sector size still fits a signed 64-bit byte
    // offset. For 512-byte sectors the limit is 2^54 - 1.
    const quint64 sectorLimit = quint64(std::numeric_limits<qint64>::max()) / SectorBytes();
    // The loops below step by whole records, so a length with a partial record at its end would
    // make the last read run past the array.
    bool sound = lists[0].size() % kHfsExtentRecordBytes == 0 && lists[1].size() % kHfsExtentRecordBytes == 0
                 && lists[2].size() % kHfsNodeRunRecordBytes == 0
                 && lists[3].size() % kHfsLinkedNodeRunRecordBytes == 0
                 && quint64(lists[0].size() / kHfsExtentRecordBytes) >= ExtentsExtentCount;
    auto extents = [&](const QByteArray &in, HfsExtent *&head, HfsExtent *&tail) {
        for (int at = 0; sound && at < in.size(); at += kHfsExtentRecordBytes) {
            auto *x = new HfsExtent{qint64(ReadLittleEndian64(in.constData() + at)),
                                    ReadLittleEndian32(in.constData() + at + 8), nullptr};
            // Appended before it is checked, so that even a refused record belongs to the chain
            // and is freed with it. Once `sound` is false, this loop and the later ones stop.
            AppendToChain(head, tail, x);
            sound = x->start >= 0 && quint64(x->start) < sectorLimit;
        }
    };
    extents(lists[0], ExtentsFileExtents, ExtentsFileExtentsTail);
    extents(lists[1], CatalogExtents, CatalogExtentsTail);
    for (int at = 0; sound && at < lists[2].size(); at += kHfsNodeRunRecordBytes) {
        const char *b = lists[2].constData() + at;
        auto *r = new HfsNodeRun{};
        r->firstSector = qint64(ReadLittleEndian64(b));
        r->sectorCount = ReadLittleEndian32(b + 8);
        r->nodeSize = ReadLittleEndian32(b + 12);
        r->reserved = ReadLittleEndian32(b + 16);
        r->volumeKind = quint8(b[20]);
        r->listed = quint8(b[21]);
        AppendToChain(CatalogNodeRuns, CatalogNodeRunsTail, r);
        // Unlike the header, a run may also have kind 2, for nodes whose volume kind was not
        // decided.
        sound = r->firstSector >= 0 && quint64(r->firstSector) < sectorLimit && NodeSizeUsable(r->nodeSize)
                && (r->volumeKind == 2 || r->volumeKind == FileSysHfsPlus || r->volumeKind == FileSysHfs);
    }
    for (int at = 0; sound && at < lists[3].size(); at += kHfsLinkedNodeRunRecordBytes) {
        const char *b = lists[3].constData() + at;
        auto *r = new HfsLinkedNodeRun{};
        r->firstSector = qint64(ReadLittleEndian64(b));
        r->sectorCount = ReadLittleEndian32(b + 8);
        r->backwardLink = ReadLittleEndian32(b + 12);
        r->forwardLink = ReadLittleEndian32(b + 16);
        // Taken as stored, so a chain not yet ordered keeps its marker of 10,000,000.
        r->chainOrder = ReadLittleEndian32(b + 20);
        AppendToChain(ExtentsNodeRuns, ExtentsNodeRunsTail, r);
        sound = r->firstSector >= 0 && quint64(r->firstSector) < sectorLimit;
    }
    if (!sound) {
        FreeExtentLists();
        FreeNodeRuns();
        // The count came from the header and described the list just freed.
        ExtentsExtentCount = 0;
        return false;
    }
    // The overflow tree's root, where the fork searches begin.
    quint64 root = 0;
    // The node's byte offset becomes a sector: 1,048,576 with 512-byte sectors gives 2048. A root
    // that cannot be located leaves 0.
    ExtentsRootSector = ExtentsNodeOffset(ExtentsHeader.rootNode, root) ? qint64(root / SectorBytes()) : 0;
    return true;
}

// Tells whether the drive holds an HFS volume by the signature 1024 bytes into it. With 512-byte
// sectors that is sector 2 at offset 0; with 4096-byte sectors it is sector 0 at offset 1024.
bool MacFileSys::RestoredVolumeOn(quint8 drive, quint32 sectorUnits)
{
    // Zero units count as one, which also keeps the divisions below from dividing by zero.
    const quint32 sectorBytes = (sectorUnits ? sectorUnits : 1) * 512;
    QByteArray sector;
    if (!ReadRestoredVolumeSector(drive, sectorUnits, 1024 / sectorBytes, sector))
        return false;
    // HFS stores its numbers big-endian, whatever the host's order.
    const quint16 signature = ReadBigEndian16(reinterpret_cast<const quint8 *>(sector.constData()) + 1024 % sectorBytes);
    return signature == 0x482B || signature == 0x4858 || signature == 0x4244; // "H+", "HX", "BD"
}
