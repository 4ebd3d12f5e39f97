// The extent lists of HFS+ and classic HFS files: the extents a catalog
// record holds (eight a fork on HFS+, three on HFS) and the rest from the
// extents-overflow B-tree, and the walk of a found file's data.
//
// Extents-overflow keys (big-endian). HFS+: uint16 key length (10), fork
// type at 2 (0 data, 0xFF resource), pad, uint32 file id at 4, uint32 start
// block at 8; a leaf record continues with eight (uint32 start, uint32
// count) from record offset 12, an index record with its uint32 child node
// there. HFS: byte key length, fork type at 1, uint32 file id at 2, uint16
// start block at 6; three (uint16 start, uint16 count) from 8, or the child
// node at 8.
//
// Every node read here comes from the disk: record offsets are checked
// against the node, child nodes against the extents file, and each search
// reads a node at most once and descends at most 16 levels.
#include "fs/hfs_apfs/MacFileSys.h"

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "fs/common/FoundFileHashing.h"
#include "fs/common/NodeChain.h"
#include "fs/ntfs/NTFileSys.h"
#include "model/FoundEntry.h"
#include "signatures/engine/VideoRecords.h"

#include <QSet>

#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr quint8 kLeafKind = 0xFF;
constexpr quint8 kIndexKind = 0x00;
constexpr quint32 kMaxTreeLevels = 16;
// Twelve bytes of key and eight extents of 8 bytes: 12 + 64 = 76.
constexpr quint32 kHfsPlusLeafRecord = 76;
// Eight bytes of key and three extents of 4 bytes: 8 + 12 = 20.
constexpr quint32 kHfsLeafRecord = 20;
constexpr quint32 kRemnantChunkSectors512 = 16384;

// (file id, fork type) as one ordered value: the order of the tree's keys.
quint64 ForkKey(quint32 fileId, quint8 forkType)
{
    // File 5 gives 0x500 for its data fork and 0x5FF for its resource fork, both below 0x600 of
    // file 6. The start block is left out, so all overflow records of one fork share one value and
    // the searches must expect equal neighbours.
    return (quint64(fileId) << 8) | forkType;
}

// The offset of record `i` when it lies inside the node past its
// descriptor with `minBytes` of it in the node; 0 otherwise.
quint32 RecordOffset(const quint8 *node, quint32 nodeSize, quint32 i, quint32 minBytes)
{
    // The offset of record 0 takes the node's last two bytes, that of record 1 the two before
    // them: 4094 and 4092 in a node of 4096. This test keeps the offset itself from being read out
    // of the 14-byte descriptor. As a valid offset is at least 14, 0 is free to mean failure.
    if (14 + 2 * (i + 1) > nodeSize)
        return 0;
    const quint32 offset = ReadBigEndian16(node + nodeSize - 2 - 2 * i);
    if (offset < 14 || offset + minBytes > nodeSize)
        return 0;
    return offset;
}

// The count is a disk value, so it is cut to what the node has room for: a 512-byte node gives at
// most (512 - 14) / 2 = 249 records, whatever its descriptor says.
quint32 RecordCount(const quint8 *node, quint32 nodeSize)
{
    // The offsets are stacked from the node's end and stay clear of the
    // descriptor.
    return qMin<quint32>(ReadBigEndian16(node + 10), (nodeSize - 14) / 2);
}

// Adds at the tail, so the list keeps the order in which the records were read, which is the order
// of the blocks in the fork. The list owns the new extent until Free or Take.
void AppendExtent(HfsExtentList &list, qint64 start, quint32 count)
{
    auto *e = new HfsExtent{};
    e->start = start;
    e->count = count;
    AppendToChain(list.head, list.tail, e);
    ++list.count;
}

} // namespace

void HfsExtentList::Free()
{
    FreeChain(head, tail);
    count = 0;
}

// Hands the chain over: the caller frees it with FreeHfsExtents, and the list is left empty, so a
// later Free does not touch the extents given away.
HfsExtent *HfsExtentList::Take()
{
    HfsExtent *first = head;
    head = tail = nullptr;
    count = 0;
    return first;
}

void FreeHfsExtents(HfsExtent *head)
{
    FreeNodeChain(head);
}

// --- Node places ----------------------------------------------------------------------------

bool MacFileSys::ExtentsNodeOffset(quint32 node, quint64 &byteOffset)
{
    // Node numbers count through the extents file, whose own extents may lie apart on the volume.
    // The loop takes off the nodes each extent holds until the number falls inside one. With
    // blocks of 4096 bytes, nodes of 8192 and extents of 10 and 20 blocks, the first holds 5
    // nodes, so node 7 is the third node of the second extent, 2 * 8192 bytes past its start.
    if (ExtentsNodeSize == 0)
        return false;
    const quint32 blockSize = VolumeKind == FileSysHfs ? Mdb.blockSize : VolumeHeader.blockSize;
    quint64 left = node;
    quint32 index = 0;
    for (const HfsExtent *e = ExtentsFileExtents; e && index < ExtentsExtentCount; e = e->next, ++index) {
        const quint64 nodes = quint64(e->count) * blockSize / ExtentsNodeSize;
        if (nodes > left) {
            byteOffset = BlockByteOffset(quint64(e->start)) + left * ExtentsNodeSize;
            return true;
        }
        left -= nodes;
    }
    // The number lies past the last extent, as a damaged link may; byteOffset is left as it was.
    return false;
}

// Reads one whole node at a byte place on the source, not in the volume. On success the buffer
// holds exactly ExtentsNodeSize bytes, the size the record checks of the callers rely on.
bool MacFileSys::ReadExtentsNode(quint64 byteOffset, std::vector<quint8> &node)
{
    const quint32 sectorBytes = SectorBytes();
    const quint64 volumeEnd = (quint64(qMax<qint64>(VolumeStartSector, 0)) + quint64(qMax<qint64>(VolumeSectors, 0)))
                              * sectorBytes;
    // Place 0 is refused: it is what a root or node sector that is missing or negative comes to in
    // FindExtentsInNode. The end is tested by subtraction, after byteOffset is known to lie below
    // it, so a huge offset can't wrap round the sum.
    if (byteOffset == 0 || byteOffset >= volumeEnd || volumeEnd - byteOffset < ExtentsNodeSize)
        return false;
    node.resize(ExtentsNodeSize);
    return ReadSourceAt(byteOffset, node.data(), ExtentsNodeSize);
}

// --- HFS+ leaf records ---------------------------------------------------------------------------

MacFileSys::LeafEnd MacFileSys::TakeLeafRecords(const quint8 *node, quint32 fileId, quint8 forkType,
                                                HfsExtentList &out)
{
    // Appends the fork's extents found in one leaf. Complete means the end of the fork's list was
    // seen; More means it may go on in another leaf, and the caller goes on with the same `out`.
    // What was appended stays there in both cases.
    const quint32 nodeSize = ExtentsNodeSize;
    const quint32 records = RecordCount(node, nodeSize);
    for (quint32 i = 0; i < records; ++i) {
        const quint32 offset = RecordOffset(node, nodeSize, i, 0);
        if (offset == 0)
            return LeafEnd::More;
        // The offset was checked with no minimum size, so a record at the node's very end may lack
        // a full key; it gets id 0, which matches neither branch below.
        const quint32 id = offset + 8 <= nodeSize ? ReadBigEndian32(node + offset + 4) : 0;
        if (id == fileId && offset + kHfsPlusLeafRecord <= nodeSize && node[offset + 2] == forkType) {
            for (quint32 k = 0; k < 8; ++k) {
                const quint32 start = ReadBigEndian32(node + offset + 12 + 8 * k);
                const quint32 count = ReadBigEndian32(node + offset + 16 + 8 * k);
                // Unused slots are zero, so an empty pair ends the fork. A record with all eight
                // pairs in use leaves this open, and the loop goes on to the next record.
                if (start == 0 && count == 0)
                    return LeafEnd::Complete;
                AppendExtent(out, start, count);
            }
        } else if (id != 0 && id != fileId && out.count > 0) {
            // Records are sorted by file id, so another file's record after the first hit closes
            // the list. With ids 18, 20, 20, 25 and file 20 wanted, 18 is passed over because
            // `out` is still empty, both records of 20 are taken and 25 ends the search. This
            // depends on `out` being empty when a search starts.
            return LeafEnd::Complete;
        }
    }
    return LeafEnd::More;
}

// --- The search from a node ------------------------------------------------------------------------

struct MacFileSys::TreeSearch
{
    quint32 fileId;
    quint8 forkType;
    // Shared by all levels of the recursion, so a fork that spans several leaves is gathered in
    // one list.
    HfsExtentList *out;
    QSet<quint64> visited; // node places read
};

// Searches the subtree under the node at a source sector, or the whole tree from its root when
// `nodeSector` is 0. True only when the end of the fork's list was seen; after false `out` may
// still hold the extents met up to then, and ForkExtents uses them.
bool MacFileSys::FindExtentsInNode(quint32 fileId, quint8 forkType, qint64 nodeSector, HfsExtentList &out)
{
    if (ExtentsNodeSize == 0)
        return false;
    TreeSearch search{fileId, forkType, &out, {}};
    const quint64 at = nodeSector == 0 ? quint64(qMax<qint64>(ExtentsRootSector, 0)) * SectorBytes()
                                       : quint64(qMax<qint64>(nodeSector, 0)) * SectorBytes();
    // Height -1 lets the first node have any height; from there on each child must have the height
    // its parent calls for.
    return SearchNode(search, at, -1, 0);
}

// Depth first, with children taken in key order, which is what keeps the extents in file order
// across leaves. A leaf that answers More makes the parent try its next child; the first Complete
// unwinds the whole recursion with true.
bool MacFileSys::SearchNode(TreeSearch &search, quint64 byteOffset, int height, quint32 level)
{
    if (WaitWhilePausedOrStopped())
        return false;
    if (level >= kMaxTreeLevels || search.visited.contains(byteOffset))
        return false;
    // Marked before the read, so a node that can't be read is not tried again through another
    // link.
    search.visited.insert(byteOffset);
    std::vector<quint8> node;
    if (!ReadExtentsNode(byteOffset, node))
        return false;
    const quint32 nodeSize = ExtentsNodeSize;
    const quint8 kind = node[8];
    const quint8 nodeHeight = node[9];
    // A child lies one level below its parent.
    if (height >= 0 && nodeHeight != height)
        return false;
    if (kind == kLeafKind)
        return nodeHeight == 1 && TakeLeafRecords(node.data(), search.fileId, search.forkType, *search.out)
                                      == LeafEnd::Complete;
    if (kind != kIndexKind || nodeHeight < 2)
        return false;

    const quint64 target = ForkKey(search.fileId, search.forkType);
    const quint32 records = RecordCount(node.data(), nodeSize);
    for (quint32 i = 0; i < records; ++i) {
        // An index record needs 16 bytes: 12 of key and 4 of child number.
        const quint32 offset = RecordOffset(node.data(), nodeSize, i, 16);
        if (offset == 0)
            break;
        const quint32 id = ReadBigEndian32(node.data() + offset + 4);
        if (id == 0)
            continue;
        const quint64 key = ForkKey(id, node[offset + 2]);
        const quint32 nextOffset = i + 1 < records ? RecordOffset(node.data(), nodeSize, i + 1, 16) : 0;
        // 0 stands for no usable next key, at the last record or before a damaged one. The child
        // is then taken as reaching to the end of the key space, so the file is still looked for
        // in it.
        const quint64 nextKey = nextOffset && ReadBigEndian32(node.data() + nextOffset + 4)
                                    ? ForkKey(ReadBigEndian32(node.data() + nextOffset + 4), node[nextOffset + 2])
                                    : 0;
        // The first key is the lowest of the subtree, so a smaller target can't be in it.
        if (i == 0 && target < key)
            return false;
        // The child whose keys may hold the file's records: its own first
        // key, or an earlier one when the next child starts at or past it.
        if (!(key == target || (key < target && (nextKey >= target || nextKey == 0))))
            continue;
        // With target 0x1400 and first keys 0x0A00, 0x1400, 0x1400, 0x1E00, the first three
        // children are entered and the fourth is not. The first counts because the fork's records
        // may begin at its end, before the key that opens the second.
        const quint32 child = ReadBigEndian32(node.data() + offset + 12);
        if (child == 0 || ExtentIndexOfNode(child) >= ExtentsExtentCount)
            continue;
        quint64 childAt = 0;
        if (!ExtentsNodeOffset(child, childAt))
            continue;
        // The height passed down goes from the node's own height, so a link to a node of a wrong
        // level is refused on arrival.
        if (SearchNode(search, childAt, nodeHeight - 1, level + 1))
            return true;
    }
    return false;
}

// --- The deep scan's leaf nodes ------------------------------------------------------------------------

bool MacFileSys::FindExtentsInLeafList(quint32 fileId, quint8 forkType, HfsExtentList &out)
{
    // Looks through the leaf nodes the deep scan kept, without the index above them, so it can
    // find records that the live tree no longer leads to. Extents gather in `out` from node to
    // node until TakeLeafRecords sees the end of the fork; as in the tree search, false may leave
    // some there.
    if (ExtentsNodeSize == 0)
        return false;
    // Counted in sectors here, as the runs give their places in sectors; ReadExtentsNode makes its
    // own check in bytes.
    const quint64 volumeEnd = quint64(qMax<qint64>(VolumeStartSector, 0)) + quint64(qMax<qint64>(VolumeSectors, 0));
    std::vector<quint8> node;
    // A damaged list may come back on itself: each run once.
    QSet<const HfsLinkedNodeRun *> seen;
    for (const HfsLinkedNodeRun *run = ExtentsNodeRuns; run && !seen.contains(run); run = run->next) {
        seen.insert(run);
        if (WaitWhilePausedOrStopped())
            return false;
        if (run->firstSector <= 0 || quint64(run->firstSector) >= volumeEnd)
            return false;
        if (!ReadExtentsNode(quint64(run->firstSector) * SectorBytes(), node))
            continue;
        // Kind 0xFF and height 1, bytes 8 and 9 of the descriptor, compared as one value. Another
        // kind of node ends the search, while one that can't be read is only passed over.
        if (ReadBigEndian16(node.data() + 8) != 0xFF01)
            return false;
        if (TakeLeafRecords(node.data(), fileId, forkType, out) == LeafEnd::Complete)
            return true;
    }
    return false;
}

// --- Classic HFS: the walk from the root ------------------------------------------------------------------

HfsExtent *MacFileSys::FindExtentsByNodeWalk(quint32 fileId, quint8 forkType, bool *complete)
{
    // A caller that doesn't ask for `complete` gets a local in its place, so the code below can
    // set it without a test. It starts false and turns true only where the walk reaches a proper
    // end.
    bool whole = false;
    if (!complete)
        complete = &whole;
    *complete = false;
    // Goes down the index nodes to one leaf, then along the leaves by their forward links, in one
    // loop: `at` is the next node either way. The caller owns the returned chain, which may be
    // null, or partial when `complete` is false.
    if (ExtentsNodeSize == 0 || ExtentIndexOfNode(ExtentsHeader.rootNode) >= ExtentsExtentCount)
        return nullptr;
    const quint32 nodeSize = ExtentsNodeSize;
    const quint64 target = ForkKey(fileId, forkType);
    HfsExtentList list;
    QSet<quint32> visited;
    std::vector<quint8> node;
    quint32 at = ExtentsHeader.rootNode;
    quint32 levels = 0;
    while (true) {
        if (WaitWhilePausedOrStopped() || visited.contains(at))
            break;
        // Holds node numbers of both phases, so a forward link that leads back to any earlier node
        // ends the walk.
        visited.insert(at);
        quint64 offset = 0;
        // An unreadable node or a link outside the extents file ends the
        // walk with what it collected.
        if (!ExtentsNodeOffset(at, offset) || !ReadExtentsNode(offset, node))
            break;
        const quint16 kindHeight = ReadBigEndian16(node.data() + 8);
        const quint32 records = RecordCount(node.data(), nodeSize);
        if (kindHeight == 0xFF01) {
            bool done = false;
            for (quint32 i = 0; i < records && !done; ++i) {
                const quint32 r = RecordOffset(node.data(), nodeSize, i, 8);
                if (r == 0)
                    break;
                const quint64 key = ForkKey(ReadBigEndian32(node.data() + r + 2), node[r + 1]);
                // Keys rise through the leaves, so the first one above the target proves that no
                // more records of the fork follow.
                if (key > target) {
                    done = true;
                } else if (key == target && r + kHfsLeafRecord <= nodeSize) {
                    for (quint32 k = 0; k < 3 && !done; ++k) {
                        const quint16 start = ReadBigEndian16(node.data() + r + 8 + 4 * k);
                        const quint16 count = ReadBigEndian16(node.data() + r + 10 + 4 * k);
                        if (start == 0 && count == 0)
                            done = true;
                        else
                            AppendExtent(list, start, count);
                    }
                }
            }
            // The forward link is the first field of the descriptor; 0 marks the last leaf.
            // Running off the chain is as good an end as meeting a higher key, so both count as
            // complete, even with nothing collected.
            at = ReadBigEndian32(node.data());
            if (done || at == 0) {
                *complete = true;
                break;
            }
            continue;
        }
        if (node[8] != kIndexKind || node[9] == 0 || node[9] > 8 || ++levels > kMaxTreeLevels)
            break;
        // The last child whose first key lies below the file's: the leaf
        // walk goes on from there through the forward links.
        quint32 child = 0;
        for (quint32 i = 0; i < records; ++i) {
            // Twelve bytes: 8 of key and 4 of child number.
            const quint32 r = RecordOffset(node.data(), nodeSize, i, 12);
            if (r == 0)
                break;
            const quint64 key = ForkKey(ReadBigEndian32(node.data() + r + 2), node[r + 1]);
            if (key >= target && i == 0 && key > target) {
                *complete = true; // the tree holds no record of the file
                return nullptr;
            }
            if (key > target)
                break;
            // Overwritten by each record up to the target. For target 0x1400 and keys 0x0A00,
            // 0x1000, 0x1E00 it ends as the child of 0x1000, since the loop breaks at 0x1E00.
            child = ReadBigEndian32(node.data() + r + 8);
            if (key == target)
                break;
        }
        // No record gave a child, so there is nowhere to go on; `complete` stays false.
        if (child == 0)
            break;
        at = child;
    }
    return list.Take();
}

bool MacFileSys::OverflowForkBlocks(quint32 fileId, quint8 forkType, quint64 *blocks)
{
    *blocks = 0;
    // The sum covers the extents found even when the search broke off; the return value tells
    // whether it is the fork's whole overflow.
    bool complete = false;
    HfsExtentList list;
    if (VolumeKind == FileSysHfs)
        list.head = list.tail = FindExtentsByNodeWalk(fileId, forkType, &complete);
    else
        complete = FindExtentsInNode(fileId, forkType, 0, list);
    // Only the head of the chain is needed from here on; Take passes it to this method, which
    // frees it after the sum.
    HfsExtent *extents = list.Take();
    for (const HfsExtent *e = extents; e; e = e->next)
        *blocks += e->count;
    FreeHfsExtents(extents);
    return complete;
}

// --- The forks of a found file ------------------------------------------------------------------------

HfsExtent *MacFileSys::ForkExtents(const FoundEntry *entry, bool resource)
{
    if (!entry)
        return nullptr;
    // Builds the extent chain of one fork: the catalog record's own extents first, then the
    // overflow ones if those don't cover the size. The chain may still fall short of the size;
    // FeedForkContent finds that out by itself.
    HfsEntryForks forks;
    const bool hasForks = ReadEntryForks(*entry, forks);
    const quint64 target = resource ? (hasForks ? forks.resourceSize : 0) : entry->size;
    const HfsEntryForks::Run *runs = resource ? forks.resourceExtents : forks.dataExtents;
    const bool classic = VolumeKind == FileSysHfs;
    const quint32 slotCount = classic ? 3 : 8;
    const quint64 blockBytes = quint64(qMax(SectorsPerBlock, 0)) * SectorBytes();

    HfsExtentList list;
    quint64 sum = 0;
    quint32 i = 0;
    for (; i < slotCount && (sum < target || (resource && !hasForks)); ++i) {
        // An empty slot ends the fork's list, so no overflow is looked for even if the size is not
        // reached.
        if (hasForks && (runs[i].blockCount == 0 || runs[i].startBlock == 0))
            return list.Take();
        AppendExtent(list, runs[i].startBlock, runs[i].blockCount);
        sum += quint64(runs[i].blockCount) * blockBytes;
    }
    // Overflow records matter only when all slots are used and still too short. With blocks of
    // 4096 bytes and eight extents of 10 blocks the slots cover 327680 bytes: a file of 300000
    // returns here, one of 400000 goes on.
    if (!hasForks || i < slotCount || sum >= target || blockBytes == 0)
        return list.Take();
    if (resource) {
        const quint32 view = gApp.ResultViewMode;
        const bool search = view == 1 || view == 2 || (view == 3 && entry->inDeletedList)
                            || (view == 4 && entry->tagged);
        // In the other views a resource fork is left with its catalog extents alone.
        if (!search)
            return list.Take();
    }
    const quint8 forkType = resource ? 0xFF : 0;
    if (classic) {
        // The walk returns a chain of its own; its extents are copied to the end of `list`, and
        // the chain is then freed. Whether the walk was complete is not asked, so a partial result
        // is used as well.
        HfsExtent *more = FindExtentsByNodeWalk(entry->id, forkType);
        for (HfsExtent *e = more; e; e = e->next)
            AppendExtent(list, e->start, e->count);
        FreeHfsExtents(more);
    } else if (gApp.DeepScanFlag) {
        // A file the live tree still describes is found there; a deleted
        // one in the leaf nodes the deep scan kept.
        HfsExtentList live;
        if (!FindExtentsInNode(entry->id, forkType, 0, live) || live.count == 0) {
            HfsExtentList kept;
            // The kept leaves win if they show the end of the fork or hold more of it. If the tree
            // gave 8 extents and broke off, 16 from the leaves replace them, but 5 without an end
            // do not. After the swap `kept` holds the losing list, so freeing it is right in both
            // cases.
            if (FindExtentsInLeafList(entry->id, forkType, kept) || kept.count > live.count)
                std::swap(live, kept);
            kept.Free();
        }
        for (const HfsExtent *e = live.head; e; e = e->next)
            AppendExtent(list, e->start, e->count);
        live.Free();
    } else {
        FindExtentsInNode(entry->id, forkType, 0, list);
    }
    return list.Take();
}

// The caller owns the chain returned here and by GetResourceForkExtents, and frees it with
// FreeHfsExtents.
HfsExtent *MacFileSys::GetDataForkExtents(const FoundEntry *entry)
{
    return ForkExtents(entry, false);
}

HfsExtent *MacFileSys::GetResourceForkExtents(const FoundEntry *entry)
{
    return ForkExtents(entry, true);
}

// --- The walk of a found file's data ------------------------------------------------------------------

ContentFeedResult MacFileSys::FeedForkContent(const HfsExtent *extents, quint64 size, const ContentSink &sink)
{
    // Feeds the fork to the sink block by block, in order, and never past `size`. A size of 0
    // reads nothing.
    ContentFeedResult result;
    const quint32 sectorBytes = SectorBytes();
    if (SectorsPerBlock <= 0)
        return result.Broken("the volume's block size is not known");
    const quint32 blockBytes = quint32(SectorsPerBlock) * sectorBytes;
    const quint32 blockSectors = quint32(SectorsPerBlock);
    const quint64 volumeEnd = (quint64(qMax<qint64>(VolumeStartSector, 0)) + quint64(qMax<qint64>(VolumeSectors, 0)))
                              * sectorBytes;
    const SectorRead read = [this](qint64 sector, quint8 *buffer, quint32 count) {
        return ReadSourceSectors(sector, buffer, count);
    };
    std::vector<quint8> block(blockBytes);
    quint64 left = size;
    for (const HfsExtent *e = extents; e && left > 0; e = e->next) {
        for (quint64 b = 0; b < e->count && left > 0; ++b) {
            const quint64 at = BlockByteOffset(quint64(e->start) + b);
            if (at >= volumeEnd || volumeEnd - at < blockBytes)
                return result.Broken("an extent of the file lies outside the volume");
            // Classic HFS blocks need not start on a sector: their bytes
            // are read as they lie.
            if (at % sectorBytes) {
                if (!ReadSourceAt(at, block.data(), blockBytes)) {
                    // A block that can't be read is fed as zeros, so the data after it keeps its
                    // place in the file, and all its sectors are counted as unreadable.
                    std::fill(block.begin(), block.end(), 0);
                    result.unreadableSectors += blockSectors;
                }
            } else {
                result.unreadableSectors
                    += ReadSectorsRetrying(read, qint64(at / sectorBytes), block.data(), blockSectors, sectorBytes);
            }
            // The last block is cut to the file's size: 10000 bytes in blocks of 4096 are fed as
            // 4096, 4096 and 1808. `left` is lowered first because Feed is given what remains
            // after this piece: 5904, 1808, 0.
            const quint32 take = quint32(qMin<quint64>(blockBytes, left));
            left -= take;
            if (!result.Feed(sink, block.data(), take, left))
                return result;
        }
    }
    // Reached when the chain is empty or too short. What the extents held has already gone to the
    // sink by then.
    if (left > 0)
        result.Broken("the file's extents end before its size");
    return result;
}

ContentFeedResult MacFileSys::FeedEntryContent(FoundEntry &entry, const ContentSink &sink)
{
    // Chooses the reader by the entry's marks; the order of the tests is part of the choice, and
    // FirstDataByte follows the same one.
    const QString name = entry.name ? QString::fromUtf16(entry.name) : QString();
    if (name.contains(QLatin1String(".DS_Store")))
        return ContentFeedResult().Broken("Finder records are not walked");
    // Remnants first: FAT remnant entries carry the remnant mark too.
    if (entry.dataStart == kDataStartFileTime && entry.fsKind == FsNtfs)
        return FeedNtfsRemnant(entry, sink);
    if (entry.fsKind == FsFat && entry.dataStart != 0 && entry.dataStart != kDataStartFileTime)
        return FeedFatRemnant(entry, sink);
    if (entry.entryFlags & kEntryRemnantOrSignature)
        return FeedFragmentedContent(entry, sink);
    if (entry.fsKind != FsHfsPlus)
        return ContentFeedResult().Broken("the file's data is not known to this reader");
    HfsExtent *extents = GetDataForkExtents(&entry);
    ContentFeedResult result = FeedForkContent(extents, entry.size, sink);
    FreeHfsExtents(extents);
    return result;
}

qint64 MacFileSys::FirstDataByte(const FoundEntry &entry)
{
    // Gives the byte place on the source where the entry's data begins, or -1 when there is no
    // data or no place can be given.
    if (entry.size == 0 || (entry.dataStart == kDataStartFileTime && entry.fsKind == FsNtfs))
        return -1;
    const qint64 volumeStart = qMax<qint64>(VolumeStartSector, 0);
    const quint64 volumeEnd = quint64(qMax<qint64>(VolumeSectors, 0));
    if (entry.fsKind == FsFat && entry.dataStart != 0 && entry.dataStart != kDataStartFileTime) {
        // Cluster part and data start are each held to a quarter of the qint64 range, so neither
        // the product nor the sum below can overflow.
        const quint64 limit = quint64(std::numeric_limits<qint64>::max()) / 4;
        const quint64 clusterSectors = qMax<quint8>(entry.sectorsPerCluster, 1);
        if (entry.location > limit / clusterSectors || entry.dataStart > limit)
            return -1;
        // Counted from the volume's start: cluster 100 of 8 sectors with a data start of 500 gives
        // sector 1300. `volumeStart` is added only after the check against the volume's length.
        const quint64 first = entry.location * clusterSectors + entry.dataStart;
        return first < volumeEnd ? SourceSectorByte(volumeStart + qint64(first)) : -1;
    }
    if (entry.entryFlags & kEntryRemnantOrSignature)
        return SourceSectorByte(ContentFoundFirstSector(entry, SectorBytes(), volumeStart + qint64(volumeEnd)));
    if (entry.fsKind != FsHfsPlus || SectorsPerBlock <= 0)
        return -1;
    // The same chain the content walk uses, so the place agrees with the first block that
    // FeedForkContent reads; only its head is looked at.
    HfsExtent *extents = GetDataForkExtents(&entry);
    qint64 at = -1;
    if (extents && extents->count > 0 && extents->start >= 0) {
        const quint64 byte = BlockByteOffset(quint64(extents->start));
        if (byte < (quint64(volumeStart) + volumeEnd) * SectorBytes())
            at = qint64(byte);
    }
    FreeHfsExtents(extents);
    return at;
}

ContentFeedResult MacFileSys::FeedFatRemnant(FoundEntry &entry, const ContentSink &sink)
{
    ContentFeedResult result;
    const quint32 sectorBytes = SectorBytes();
    // At least 1, since the limit is divided by it.
    const quint64 clusterSectors = qMax<quint8>(entry.sectorsPerCluster, 1);
    const quint64 volumeEnd = quint64(qMax<qint64>(VolumeSectors, 0));
    const quint64 limit = quint64(std::numeric_limits<qint64>::max()) / 2;
    if (entry.location > limit / clusterSectors || entry.dataStart > limit)
        return result.Broken("the file lies outside the volume");
    const quint64 first = entry.location * clusterSectors + entry.dataStart;
    // Rounded up: 1000 bytes in sectors of 512 need 2. The whole file must fit the volume before
    // any of it is read.
    const quint64 sectors = (entry.size + sectorBytes - 1) / sectorBytes;
    if (first >= volumeEnd || volumeEnd - first < sectors)
        return result.Broken("the file lies outside the volume");
    // Sectors here count from the volume's start, as `first` does; the fragmented reader below
    // works with sectors of the source instead.
    const SectorRead read = [this](qint64 sector, quint8 *buffer, quint32 count) {
        return ReadVolumeSectors(sector, count, buffer);
    };
    // Larger sectors make fewer of them a chunk: SectorUnits of 1 gives 16384 sectors, 8 gives
    // 2048. The outer qMax keeps the chunk from becoming 0.
    const quint32 chunk = qMax<quint32>(kRemnantChunkSectors512 / qMax<quint32>(SectorUnits, 1), 1);
    std::vector<quint8> buffer;
    quint64 left = entry.size;
    FeedSectorRun(read, qint64(first), entry.size, chunk, sectorBytes, buffer, result, sink, false, left);
    return result;
}

ContentFeedResult MacFileSys::FeedFragmentedContent(FoundEntry &entry, const ContentSink &sink)
{
    const qint64 sourceEnd = qMax<qint64>(VolumeStartSector, 0) + qMax<qint64>(VolumeSectors, 0);
    const SectorRead read = [this](qint64 sector, quint8 *buffer, quint32 count) {
        return ReadSourceSectors(sector, buffer, count);
    };
    return FeedContentFoundFile(entry, read, SectorBytes(), sourceEnd, sink);
}

ContentFeedResult MacFileSys::FeedNtfsRemnant(FoundEntry &entry, const ContentSink &sink)
{
    // The upper bound belongs to the cast below: a larger cluster size would be cut to 16 bits and
    // give wrong places.
    if (!gApp.NtfsReader || NtfsClusterSectors == 0 || NtfsClusterSectors > 0xFFFF)
        return ContentFeedResult().Broken("the NTFS record's volume is not known");
    return gApp.NtfsReader->FeedRemnantFile(*this, quint16(NtfsClusterSectors), entry, sink);
}

bool MacFileSys::HashFragmentedContent(FoundEntry *entry)
{
    if (!entry)
        return false;
    // Goes straight to the fragmented reader, without the choice FeedEntryContent makes, so the
    // caller must know the entry is of that kind.
    return HashFoundEntry(*entry, [this, entry](const ContentSink &sink) { return FeedFragmentedContent(*entry, sink); });
}

bool MacFileSys::HashEntryContent(FoundEntry *entry)
{
    // Refused before the hashing starts, for the same names FeedEntryContent turns away.
    if (!entry || (entry->name && QString::fromUtf16(entry->name).contains(QLatin1String(".DS_Store"))))
        return false;
    return HashFoundEntry(*entry, [this, entry](const ContentSink &sink) { return FeedEntryContent(*entry, sink); });
}
