// Opening the catalog of an HFS+, HFSX or classic HFS volume: the volume
// header (or master directory block), the extents-overflow and catalog
// files, their header nodes and the catalog node size.
//
// B-tree nodes (HFS and HFS+ alike, big-endian): forward link at 0, backward
// link at 4, kind and height at 8 and 9 (0xFF01: a leaf of height 1), record
// count at 10; the record offsets are stacked from the node's end, record 0's
// (always 14) in its last two bytes. The header node is node 0, its header
// record at 14.
#include "fs/hfs_apfs/MacFileSys.h"

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "fs/common/NodeChain.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr quint32 kExtentsFileId = 3;
constexpr quint32 kCatalogFileId = 4;
// Rounded down to whole 4,096-byte units, this bounds byte offsets so that the sector number
// derived from one still fits the signed 64-bit type the sector reads take.
constexpr quint64 kMaxSourceByte = quint64(std::numeric_limits<qint64>::max()) / 4096;

// The last two bytes of a node (or of its last sector) read 14: record 0's offset.
bool EndsNode(const quint8 *sectorEnd)
{
    // The pointer is one past the last byte tested, so at least two bytes must precede it. A
    // zero-filled sector fails, so blank space never counts as a node end.
    return sectorEnd[-2] == 0 && sectorEnd[-1] == 14;
}

// The start is an allocation block here; the deep scan later rewrites the catalog's list to
// sectors. The braces clear the link, and the caller owns the extent until it is put on a list.
HfsExtent *NewExtent(qint64 start, quint32 count)
{
    auto *e = new HfsExtent{};
    e->start = start;
    e->count = count;
    return e;
}

} // namespace

// --- Byte reads -------------------------------------------------------------------------------

quint64 MacFileSys::BlockByteOffset(quint64 block) const
{
    const quint64 sectorBytes = SectorBytes();
    if (VolumeKind == FileSysHfs) {
        // The master directory block gives the first block's place in 512-byte units whatever the
        // device's sector size, hence the fixed 512. With a start of 0, firstBlockSector 16 and
        // 4,096-byte blocks, block 3 lies at 8,192 + 12,288 = 20,480.
        const quint64 base = quint64(qMax<qint64>(ClassicStartSector, 0)) * sectorBytes
                             + quint64(Mdb.firstBlockSector) * 512;
        return base + block * Mdb.blockSize;
    }
    return quint64(qMax<qint64>(VolumeStartSector, 0)) * sectorBytes + block * VolumeHeader.blockSize;
}

bool MacFileSys::ReadSourceAt(quint64 byteOffset, void *buffer, quint32 bytes)
{
    const quint32 sectorBytes = SectorBytes();
    if (bytes == 0)
        return true;
    // Compared by subtraction, because adding the length to a huge offset taken from a damaged
    // extent could wrap round and pass.
    if (byteOffset > kMaxSourceByte * 4096 - bytes) {
        CountFailedRead();
        return false;
    }
    const quint64 sector = byteOffset / sectorBytes;
    const quint32 skip = quint32(byteOffset % sectorBytes);
    // Aligned requests go straight into the caller's buffer. Others are read as whole sectors into
    // a temporary one: 512 bytes at offset 512 of a 4,096-byte sector need (512 + 512 + 4,095) /
    // 4,096 = 1 sector.
    if (skip == 0 && bytes % sectorBytes == 0)
        return ReadSourceSectors(qint64(sector), buffer, bytes / sectorBytes);
    const quint32 count = quint32((quint64(skip) + bytes + sectorBytes - 1) / sectorBytes);
    std::vector<quint8> whole(size_t(count) * sectorBytes);
    const bool ok = ReadSourceSectors(qint64(sector), whole.data(), count);
    // Copied even after a failed read, so the caller's buffer then holds what the temporary one
    // did, which began as zeros. Only the return value tells the two cases apart.
    std::memcpy(buffer, whole.data() + skip, bytes);
    return ok;
}

// --- Header nodes -----------------------------------------------------------------------------

namespace {

void Store(MacFileSys::TreeHeader &header, const HfsBTreeHeaderFields &f)
{
    header.backwardLink = f.backwardLink;
    header.recordCount = f.recordCount;
    header.rootNode = f.rootNode;
    header.firstLeaf = f.firstLeaf;
    header.lastLeaf = f.lastLeaf;
    header.maxKeyLength = f.maxKeyLength;
    header.totalNodes = f.totalNodes;
}

} // namespace

// Reads one sector of node 0, enough for the node descriptor and the header record. With no
// extents or a failed read the header and node size keep the zeros OpenCatalog gave them, which
// the validity tests then refuse. The sector is set before the read, so it is known even when the
// read fails.
void MacFileSys::ReadHeaderNode(const HfsExtent *extents, TreeHeader &header, quint16 &nodeSize, qint64 &sector)
{
    if (!extents)
        return;
    const quint64 at = BlockByteOffset(quint64(extents->start));
    sector = qint64(at / SectorBytes());
    std::vector<quint8> data(SectorBytes());
    if (!ReadSourceAt(at, data.data(), quint32(data.size())))
        return;
    const HfsBTreeHeaderFields f = ParseHfsBTreeHeader(data.data());
    Store(header, f);
    nodeSize = f.nodeSize;
}

void MacFileSys::ReadExtentsHeaderNode()
{
    ReadHeaderNode(ExtentsFileExtents, ExtentsHeader, ExtentsNodeSize, ExtentsHeaderSector);
}

void MacFileSys::ReadCatalogHeaderNode()
{
    ReadHeaderNode(CatalogExtents, CatalogHeader, CatalogNodeSize, CatalogHeaderSector);
}

bool MacFileSys::IsNodeSizeUsable() const
{
    // Zero, the value left when no header was read or no size could be measured, fails the first
    // test.
    return CatalogNodeSize >= 512 && CatalogNodeSize % 512 == 0;
}

namespace {

// The checks both header nodes share; `fileBytes` the tree file's size.
bool HeaderFieldsFit(const MacFileSys::TreeHeader &h, quint64 fileBytes, quint16 nodeSize)
{
    // No node is smaller than 512 bytes, so the file's count of 512-byte units is an upper limit
    // for node numbers, even while the node size itself is in doubt.
    const quint64 units = fileBytes / 512;
    if (h.backwardLink != 0 || h.recordCount != 3 || units == 0)
        return false;
    // Node 0 is the header node, so a link to it cannot be a root or a leaf. A tree with no
    // records has zeros here and is refused as well; its file is then not extended from the
    // overflow tree.
    for (quint32 node : {h.rootNode, h.firstLeaf, h.lastLeaf})
        if (node == 0 || node > units - 1)
            return false;
    if (h.totalNodes > units)
        return false;
    // The node count must match the size exactly: a file of 1,048,576 bytes with 4,096-byte nodes
    // has to state 256. A node size of 0 skips the comparison and also avoids the division.
    return nodeSize == 0 || h.totalNodes == fileBytes / nodeSize;
}

} // namespace

bool MacFileSys::IsCatalogHeaderValid()
{
    const quint64 fileBytes = VolumeKind == FileSysHfs ? quint64(Mdb.catalogFileSize)
                                                       : VolumeHeader.catalogFile.logicalSize;
    if (!IsNodeSizeUsable() || !HeaderFieldsFit(CatalogHeader, fileBytes, CatalogNodeSize))
        return false;
    // The last sector of the header node ends a node.
    const quint32 sectorBytes = SectorBytes();
    // At least one, since a 512-byte node on a device with larger sectors would give 0 and the
    // read below would fall before the header. An 8,192-byte node in 512-byte sectors gives 16, so
    // the sector read is the header's plus 15.
    const quint32 nodeSectors = qMax<quint32>(CatalogNodeSize / sectorBytes, 1);
    std::vector<quint8> sector(sectorBytes);
    // A sector that cannot be read proves nothing against the header, so the fields checked above
    // decide alone.
    if (!ReadSourceSectors(CatalogHeaderSector + nodeSectors - 1, sector.data(), 1))
        return true;
    return EndsNode(sector.data() + sectorBytes);
}

bool MacFileSys::IsExtentsHeaderValid()
{
    const quint64 fileBytes = VolumeKind == FileSysHfs ? quint64(Mdb.extentsFileSize)
                                                       : VolumeHeader.extentsFile.logicalSize;
    const quint32 sectorBytes = SectorBytes();
    // Stricter than the catalog's test: the node must fill whole sectors, which keeps the division
    // below exact and at least 1.
    if (ExtentsNodeSize < 512 || ExtentsNodeSize % sectorBytes != 0)
        return false;
    if (!HeaderFieldsFit(ExtentsHeader, fileBytes, ExtentsNodeSize))
        return false;
    std::vector<quint8> sector(sectorBytes);
    if (!ReadSourceSectors(ExtentsHeaderSector + ExtentsNodeSize / sectorBytes - 1, sector.data(), 1))
        return true;
    return EndsNode(sector.data() + sectorBytes);
}

// Walks the extents, taking from the node number the nodes each one holds. With 4,096-byte blocks
// and nodes and extents of 4 and 8 blocks, node 6 leaves 2 after the first and is found at index
// 1. A node past the end gives the number of extents, which OpenCatalog recognises as not found.
quint32 MacFileSys::ExtentIndexOfNode(quint32 node)
{
    // The index 0 returned here also keeps OpenCatalog out of its loop over earlier extents, which
    // divides by the node size.
    if (ExtentsNodeSize == 0)
        return 0;
    const quint32 blockSize = VolumeKind == FileSysHfs ? Mdb.blockSize : VolumeHeader.blockSize;
    quint64 left = node;
    quint32 index = 0;
    for (const HfsExtent *e = ExtentsFileExtents; e; e = e->next, ++index) {
        const quint64 nodes = quint64(e->count) * blockSize / ExtentsNodeSize;
        if (nodes > left)
            return index;
        left -= nodes;
    }
    return index;
}

// --- Node size from the catalog's sectors ---------------------------------------------------------

quint16 MacFileSys::GetCatalogNodeSize()
{
    // Measures the node size instead of trusting the header: it counts the distances between
    // sectors that end a node and takes the commonest. It replaces CatalogNodeSize even when
    // nothing was found, leaving 0. After a stop, the distances counted so far decide.
    emit ProcessInfo(tr("Getting catalog file node size..."));
    m_progress = 0;
    const quint32 sectorBytes = SectorBytes();
    const quint64 perBlock = quint64(qMax(SectorsPerBlock, 1));
    quint64 total = 0;
    for (const HfsExtent *e = CatalogExtents; e; e = e->next)
        total += quint64(e->count) * perBlock;
    emit SetMaxProgressValue(static_cast<unsigned long>(total));

    // A damaged extent may point past the source: only the volume's sectors
    // are looked at.
    const quint64 volumeEnd = (quint64(qMax<qint64>(VolumeStartSector, 0)) + quint64(qMax<qint64>(VolumeSectors, 0)))
                              * sectorBytes;
    std::array<quint32, 65> counters{};
    constexpr quint32 kSectorsPerRead = 128;
    std::vector<quint8> buffer(size_t(kSectorsPerRead) * sectorBytes);
    bool stopped = false;
    for (const HfsExtent *e = CatalogExtents; e && !stopped; e = e->next) {
        if (e->start == 0)
            continue;
        const quint64 first = BlockByteOffset(quint64(e->start));
        quint64 sectors = quint64(e->count) * perBlock;
        // Must come before the subtraction below, which is unsigned and would wrap for an extent
        // beyond the volume.
        if (first >= volumeEnd)
            continue;
        sectors = qMin(sectors, (volumeEnd - first) / sectorBytes);
        quint64 previous = 0;
        bool firstHit = true;
        for (quint64 s = 0; s < sectors && !stopped; s += kSectorsPerRead) {
            if (WaitWhilePausedOrStopped()) {
                stopped = true;
                break;
            }
            const quint32 count = quint32(qMin<quint64>(kSectorsPerRead, sectors - s));
            ReadSourceAt(first + s * sectorBytes, buffer.data(), count * sectorBytes);
            for (quint32 i = 0; i < count; ++i) {
                if (++m_progress % 128 == 0)
                    emit SetProgressValue(static_cast<unsigned long>(m_progress));
                if (!EndsNode(buffer.data() + size_t(i + 1) * sectorBytes))
                    continue;
                const quint64 at = s + i;
                const quint64 d = at - previous;
                // The first hit is measured from the extent's start, where a node begins, and
                // later ones from the previous end. With 8,192-byte nodes in 512-byte sectors the
                // ends fall at 15, 31 and 47: 15 + 1, 16 and 16 count in slot 16.
                const quint64 slot = firstHit ? d + 1 : d;
                if (d <= 64 && slot <= 64)
                    ++counters[size_t(slot)];
                previous = at;
                firstHit = false;
            }
        }
    }
    size_t best = 0;
    // Slot 0 is never counted, so it stands for no hits. The strict comparison lets the smaller
    // size win a tie.
    for (size_t i = 1; i < counters.size(); ++i)
        if (counters[i] > counters[best])
            best = i;
    const quint32 size = counters[best] ? quint32(best) * sectorBytes : 0;
    // The field has 16 bits. A distance of 64 sectors fits with 512-byte sectors (32,768) but not
    // with 4,096-byte ones (262,144), which gives 0 rather than a truncated size.
    CatalogNodeSize = size <= 0xFFFF ? quint16(size) : 0;
    return CatalogNodeSize;
}

// --- Tree files longer than their own extents -----------------------------------------------------

void MacFileSys::CompleteTreeExtents(quint32 fileId, HfsExtent *&head, HfsExtent *&tail, quint64 fileBytes)
{
    const quint64 blockSize = VolumeKind == FileSysHfs ? Mdb.blockSize : VolumeHeader.blockSize;
    quint64 covered = 0;
    for (const HfsExtent *e = head; e; e = e->next)
        covered += quint64(e->count) * blockSize;
    if (blockSize == 0 || covered >= fileBytes)
        return;
    // Collected whole before they are appended: the search itself walks
    // the extents file's list.
    HfsExtent *more = nullptr;
    if (VolumeKind == FileSysHfs) {
        more = FindExtentsByNodeWalk(fileId, 0);
    } else {
        HfsExtentList list;
        FindExtentsInNode(fileId, 0, 0, list);
        more = list.Take();
    }
    // The address tells which list the reference stands for. ExtentsExtentCount has to grow with
    // the extents file's list, because OpenCatalog compares node lookups with it.
    const bool extentsFile = &head == &ExtentsFileExtents;
    while (more) {
        // Unlinked first: the extent is either deleted or becomes the new tail, and in neither
        // case may the rest hang from it.
        HfsExtent *e = more;
        more = more->next;
        e->next = nullptr;
        // Only as many as the file's size needs: a damaged tree may list more.
        if (covered >= fileBytes) {
            delete e;
            continue;
        }
        covered += quint64(e->count) * blockSize;
        AppendToChain(head, tail, e);
        if (extentsFile)
            ++ExtentsExtentCount;
    }
}

// --- OpenCatalog ------------------------------------------------------------------------------------

bool MacFileSys::OpenCatalog()
{
    // The lists are only ever appended to below, so a second opening without this reset would mix
    // two volumes' extents.
    FreeExtentLists();
    ExtentsExtentCount = 0;
    CatalogNodeSize = ExtentsNodeSize = 0;
    CatalogHeader = ExtentsHeader = TreeHeader{};
    if (VolumeStartSector < 0 || VolumeSectors < 0)
        return false;
    const quint32 sectorBytes = SectorBytes();

    if (VolumeKind == FileSysHfs) {
        if (!OpenVolumeHeader())
            return false;
        for (const HfsSmallExtent &x : Mdb.catalogExtents) {
            // Only an extent of two zeros ends the list, since classic block 0 lies after the
            // bitmap and can belong to a file. The HFS+ loops further down stop at either zero.
            if (x.startBlock == 0 && x.blockCount == 0)
                break;
            AppendToChain(CatalogExtents, CatalogExtentsTail, NewExtent(x.startBlock, x.blockCount));
        }
        for (const HfsSmallExtent &x : Mdb.extentsExtents) {
            if (x.startBlock == 0 && x.blockCount == 0)
                break;
            AppendToChain(ExtentsFileExtents, ExtentsFileExtentsTail, NewExtent(x.startBlock, x.blockCount));
            ++ExtentsExtentCount;
        }
        ReadCatalogHeaderNode();
        ReadExtentsHeaderNode();
        if (IsExtentsHeaderValid())
            CompleteTreeExtents(kExtentsFileId, ExtentsFileExtents, ExtentsFileExtentsTail, Mdb.extentsFileSize);
        if (IsCatalogHeaderValid())
            CompleteTreeExtents(kCatalogFileId, CatalogExtents, CatalogExtentsTail, Mdb.catalogFileSize);
        // The size is measured only when the header fails its checks, as that means reading
        // through the whole catalog.
        if (!IsCatalogHeaderValid())
            GetCatalogNodeSize();
        return IsNodeSizeUsable();
    }

    // The primary header, else the alternate one near the volume end.
    if (!OpenVolumeHeader()) {
        const quint64 start = quint64(VolumeStartSector);
        const quint64 end = start + quint64(VolumeSectors);
        bool found = false;
        std::vector<quint8> sector(sectorBytes);
        // Sixteen sectors are tried, from eight before the volume's end to seven past it: with an
        // end of 1,000 these are 992 to 1,007.
        for (quint64 s = end >= 8 ? end - 8 : 0; s < end + 8 && !found; ++s) {
            // A stop returns true although nothing was opened. The lists are still empty at this
            // point, so a caller has to test CatalogExtents, as RunDeepScan does.
            if (WaitWhilePausedOrStopped())
                return true;
            if (!ReadSourceSectors(qint64(s), sector.data(), 1))
                continue;
            // 512-byte sectors hold the alternate header at their start;
            // larger ones 1,024 bytes before their end, where HFS+ keeps it.
            for (size_t offset : {size_t(0), size_t(sectorBytes) - 1024}) {
                // With 512-byte sectors the second offset wraps, and adding 512 brings it to 0, so
                // the first test lets it through; the second one rejects it. With 4,096-byte
                // sectors the offset is 3,072.
                if (offset + 512 > sector.size() || (offset && sectorBytes <= 1024))
                    continue;
                if (ParseHfsPlusVolumeHeader(sector.data(), sector.size(), offset, sectorBytes, VolumeHeader,
                                             SectorsPerBlock)
                    == HfsHeaderCheck::Usable) {
                    found = true;
                    break;
                }
            }
        }
        if (!found)
            return false;
    }

    // The extents-overflow file's own extents and its header node.
    for (const HfsExtentDescriptor &x : VolumeHeader.extentsFile.extents) {
        if (x.startBlock == 0 || x.blockCount == 0)
            break;
        AppendToChain(ExtentsFileExtents, ExtentsFileExtentsTail, NewExtent(x.startBlock, x.blockCount));
        ++ExtentsExtentCount;
    }
    ReadExtentsHeaderNode();

    // The extents tree's root node.
    const quint32 rootExtent = ExtentIndexOfNode(ExtentsHeader.rootNode);
    // Equality means the root lies beyond the listed extents. A volume header that lists no
    // extents for this file ends here too, with index 0 and count 0.
    if (rootExtent >= ExtentsExtentCount)
        return false;
    {
        quint64 before = 0;
        const HfsExtent *e = ExtentsFileExtents;
        for (quint32 i = 0; i < rootExtent; ++i, e = e->next) {
            if (WaitWhilePausedOrStopped())
                return true;
            before += quint64(e->count) * VolumeHeader.blockSize / ExtentsNodeSize;
        }
        // The root's place counts from its own extent: in the example of extents of 4 and 8
        // blocks, root 6 lies 2 nodes into the second.
        const quint64 at = BlockByteOffset(quint64(e->start))
                           + (quint64(ExtentsHeader.rootNode) - before) * ExtentsNodeSize;
        ExtentsRootSector = qint64(at / sectorBytes);
    }

    // The catalog file's extents and its header node.
    for (const HfsExtentDescriptor &x : VolumeHeader.catalogFile.extents) {
        if (x.startBlock == 0 || x.blockCount == 0)
            break;
        AppendToChain(CatalogExtents, CatalogExtentsTail, NewExtent(x.startBlock, x.blockCount));
    }
    ReadCatalogHeaderNode();

    // A tree file longer than its own extents continues in the
    // extents-overflow tree.
    if (IsExtentsHeaderValid())
        CompleteTreeExtents(kExtentsFileId, ExtentsFileExtents, ExtentsFileExtentsTail,
                            VolumeHeader.extentsFile.logicalSize);
    // The extents file was completed first because this search walks its list and may need the
    // part just added.
    if (IsCatalogHeaderValid())
        CompleteTreeExtents(kCatalogFileId, CatalogExtents, CatalogExtentsTail, VolumeHeader.catalogFile.logicalSize);
    if (!IsCatalogHeaderValid())
        GetCatalogNodeSize();
    // A deep scan can go on without a node size: it then leaves out the live catalog and still
    // searches the free blocks.
    if (gApp.DeepScanFlag)
        return true;
    return IsNodeSizeUsable();
}
