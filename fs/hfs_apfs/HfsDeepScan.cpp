// The deep scan of an HFS+, HFSX or classic HFS volume: the catalog listed
// as in the quick scan, then every allocation block the bitmap marks free.
// Such a block may hold catalog leaf nodes of deleted or older records
// (listed as deleted ones; the listing's duplicate tests drop what the live
// tree already gave), extents-overflow leaf nodes (kept for the forks of
// deleted fragmented files), the journal (searched for nodes by its own
// pass), MFT records and FAT folder clusters of a file system that used the
// space before, or the start of a file known by its content.
//
// B-tree nodes (big-endian): forward link at 0, backward link at 4, kind and
// height at 8 (0xFF01 a leaf), record count at 10, reserved 12; the record
// offsets stacked from the node's end, record 0's (14) in its last two
// bytes. The journal header (little-endian on Intel Macs): magic "xLNJ" and
// the endian mark 0x12345678, journal size in bytes at 24.
#include "fs/hfs_apfs/MacFileSys.h"

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "fs/common/FreeClusterWalk.h"
#include "fs/common/SizingAhead.h"
#include "fs/common/NodeChain.h"
#include "fs/common/RawFileItem.h"
#include "fs/common/SectorTests.h"
#include "fs/ntfs/NTFileSys.h"
#include "model/FoundModel.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace {

// Tried in this order for each sector that ends a node, and the first size whose checks pass is
// taken.
constexpr quint16 kCatalogSizes[] = {8192, 4096};
constexpr quint16 kExtentsSizes[] = {4096, 8192};
// Classic HFS catalog nodes are always 512 bytes.
constexpr quint16 kClassicCatalogSizes[] = {512};
constexpr quint32 kAllocationFileId = 6;
constexpr quint32 kFirstChainOrder = 1;
// Marks a run the chain walk has not reached. It has to stay above the numbers given out, since it
// also serves as the test for a run already visited.
constexpr quint32 kUnorderedChain = 10000000;
constexpr quint8 kJournalMagic[8] = {0x78, 0x4C, 0x4E, 0x4A, 0x78, 0x56, 0x34, 0x12};
constexpr quint32 kJournalChunkBytes = 8u << 20;
const int kFullIdentification = 1;

bool EndsNode(const quint8 *sectorEnd)
{
    return sectorEnd[-2] == 0 && sectorEnd[-1] == 14;
}

// The n + 1 record offsets of a node descriptor whose first checks passed.
bool ReadOffsets(const quint8 *node, quint32 size, quint32 n, std::vector<quint32> &offsets)
{
    // The caller must have shown that n + 1 offsets fit in the node. In 8,192 bytes, record 0's
    // offset is at 8,190 and record 1's at 8,188; the extra one marks where free space begins. Odd
    // offsets are refused because records start on even bytes. Order and upper limits are left to
    // the caller.
    offsets.resize(n + 1);
    for (quint32 i = 0; i <= n; ++i) {
        offsets[i] = ReadBigEndian16(node + size - 2 - 2 * i);
        if (offsets[i] & 1)
            return false;
    }
    return offsets[0] >= 14;
}

} // namespace

// --- Node tests -----------------------------------------------------------------------------------

bool MacFileSys::IsCatalogLeafNode(const quint8 *node, quint16 size, quint8 *kind)
{
    // Tests a node by its structure alone, as free space gives no other evidence. The kind
    // reported is 7 for HFS+ records, 8 for classic ones and 2 when undecided; it is set to 2
    // before the checks, so a refused node leaves 2.
    if (kind)
        *kind = 2;
    if (!node || size <= 13)
        return false;
    // The room left after the 14-byte descriptor and n + 1 offsets must hold n records of at least
    // 18 bytes. For 8,192 bytes, n = 500 leaves (8,192 - 1,000 - 16) / 18 = 398 and is refused.
    // Signed arithmetic keeps a huge n from wrapping. This check also bounds the offset reads that
    // follow.
    const qint64 n = ReadBigEndian16(node + 10);
    if (ReadBigEndian16(node + 8) != 0xFF01 || ReadBigEndian16(node + 12) != 0 || n < 1
        || (qint64(size) - 2 * n - 16) / 18 < n)
        return false;
    std::vector<quint32> offsets;
    if (!ReadOffsets(node, size, quint32(n), offsets))
        return false;
    for (qint64 i = 0; i < n; ++i) {
        // Signed, so that offsets running backwards give a negative length and fail. The start
        // must leave 18 bytes before the offset table, which begins at size - 2n - 2.
        const qint64 length = qint64(offsets[size_t(i) + 1]) - qint64(offsets[size_t(i)]);
        if (length < 18 || length > 734 || qint64(offsets[size_t(i)]) > qint64(size) - 2 * n - 20)
            return false;
    }
    if (qint64(offsets[size_t(n)]) > qint64(size) - 2 * n - 2)
        return false;

    quint32 hfsPlus = 0, classic = 0;
    for (qint64 i = 0; i < n; ++i) {
        const quint32 at = offsets[size_t(i)];
        const quint32 end = offsets[size_t(i) + 1];
        const quint8 *r = node + at;
        // Both forms have the parent's id at bytes 2 to 5 of the key. A classic key has a one-byte
        // name length at 6, an HFS+ key a two-byte one, so the same bytes are read differently.
        // Classic nodes are 512 bytes, so larger ones are not tested for that form.
        const bool classicRecord = size == 512 && r[1] == 0 && r[6] < 31;
        if (classicRecord) {
            ++classic;
        } else if (ReadBigEndian16(r + 6) < 256) {
            ++hfsPlus;
        } else {
            return false;
        }
        // The HFS+ form: the key inside the record, a catalog record type
        // after it (an extents-overflow record has none there), a thread's
        // name short enough.
        bool fits = false;
        // The record's data follows the two-byte key length and the key, rounded up to an even
        // offset: a record at 14 with a key of 16 bytes has its data at 32.
        const quint32 body = (at + 2 + ReadBigEndian16(r) + 1) & ~1u;
        if (body + 2 <= end) {
            const quint16 type = ReadBigEndian16(node + body);
            if (type == 3 || type == 4)
                fits = body + 10 <= end && ReadBigEndian16(node + body + 8) < 256;
            else
                fits = type == 1 || type == 2;
        }
        if (fits)
            continue;
        // A classic record fails that form: a thread's name of at most 31 bytes.
        if (size != 512 || r[1] != 0)
            return false;
        // The same step for a classic key, whose length takes one byte: a record at 14 with a key
        // length of 11 has its data at 26.
        const quint32 classicBody = (at + 1 + r[0] + 1) & ~1u;
        if (classicBody + 15 <= end) {
            const quint8 type = node[classicBody];
            if ((type == 3 || type == 4) && node[classicBody + 14] >= 31)
                return false;
        }
    }
    // The majority decides, and a tie stays undecided, which lets AddCatalogNode join the node to
    // a run of either kind.
    if (kind)
        *kind = hfsPlus > classic ? 7 : hfsPlus < classic ? 8 : 2;
    return true;
}

bool MacFileSys::IsExtentsLeafNode(const quint8 *node, quint16 size, quint64 blocks, quint32 *backLink,
                                   quint32 *forwardLink)
{
    if (!node || size <= 13)
        return false;
    // The links are handed out before the checks, so they mean something only when the method
    // returns true.
    if (backLink)
        *backLink = ReadBigEndian32(node + 4);
    if (forwardLink)
        *forwardLink = ReadBigEndian32(node);
    // An extents record has a fixed 76 bytes: a two-byte key length, a ten-byte key and eight
    // extents of eight bytes. A 4,096-byte node holds at most 52, since (4,096 - 104 - 16) / 76 is
    // 52, while 53 records would still leave room for only 52.
    const qint64 n = ReadBigEndian16(node + 10);
    if (ReadBigEndian16(node + 8) != 0xFF01 || ReadBigEndian16(node + 12) != 0 || n < 1
        || (qint64(size) - 2 * n - 16) / 76 < n)
        return false;
    std::vector<quint32> offsets;
    if (!ReadOffsets(node, size, quint32(n), offsets))
        return false;
    for (qint64 i = 0; i < n; ++i)
        if (offsets[size_t(i) + 1] != offsets[size_t(i)] + 76)
            return false;
    // The records follow one another without gaps, so this one limit on the last offset keeps the
    // reads below inside the node.
    if (qint64(offsets[size_t(n)]) > qint64(size) - 2 * (n + 1))
        return false;
    for (qint64 i = 0; i < n; ++i) {
        const quint8 *r = node + offsets[size_t(i)];
        if (ReadBigEndian16(r) != 10)
            return false;
        for (int k = 0; k < 8; ++k) {
            const quint64 start = ReadBigEndian32(r + 12 + 8 * k);
            const quint64 count = ReadBigEndian32(r + 16 + 8 * k);
            if (start > blocks && count > blocks)
                return false;
        }
    }
    return true;
}

// --- Node runs ------------------------------------------------------------------------------------

void MacFileSys::SortNodeRunsByBackLink(HfsLinkedNodeRun *head, bool journal)
{
    // Rebuilds one of the two member lists, so the head passed must belong to the list that
    // `journal` selects. The runs are gathered before the list is cleared. The sort is stable:
    // runs with equal links keep the order they were found in, and a link of 0, the chain's first
    // leaf, comes to the front.
    std::vector<HfsLinkedNodeRun *> runs;
    for (HfsLinkedNodeRun *r = head; r; r = r->next)
        runs.push_back(r);
    std::stable_sort(runs.begin(), runs.end(), [](const HfsLinkedNodeRun *a, const HfsLinkedNodeRun *b) {
        return a->backwardLink < b->backwardLink;
    });
    HfsLinkedNodeRun *&first = journal ? JournalExtentsNodeRuns : ExtentsNodeRuns;
    HfsLinkedNodeRun *&last = journal ? JournalExtentsNodeRunsTail : ExtentsNodeRunsTail;
    first = last = nullptr;
    for (HfsLinkedNodeRun *r : runs) {
        r->next = nullptr;
        AppendToChain(first, last, r);
    }
}

void MacFileSys::OrderNodeRunsByChain(HfsLinkedNodeRun *head)
{
    // Needs the list sorted by backward link first. Unless the head has link 0 there is no known
    // start of the chain, and the list stays as it was sorted.
    if (!ExtentsFileExtents || !head || head->backwardLink != 0 || SectorsPerBlock <= 0)
        return;
    std::vector<HfsLinkedNodeRun *> runs;
    QHash<qint64, HfsLinkedNodeRun *> bySector; // the first run at each sector
    for (HfsLinkedNodeRun *r = head; r; r = r->next) {
        r->chainOrder = kUnorderedChain;
        runs.push_back(r);
        if (!bySector.contains(r->firstSector))
            bySector.insert(r->firstSector, r);
    }
    // The sector of a forward-linked node: its place in the extents file
    // (link x node size) through the file's extents.
    const quint32 nodeBytes = ExtentsNodeSize ? ExtentsNodeSize : 4096;
    quint32 order = kFirstChainOrder;
    HfsLinkedNodeRun *at = head;
    at->chainOrder = order++;
    while (at->forwardLink != 0) {
        quint64 byteOffset = 0;
        // ExtentsNodeOffset takes the node size from the member, so the assumed size is put there
        // for the call and restored at once, before any way out of the loop.
        const quint64 saved = ExtentsNodeSize;
        ExtentsNodeSize = quint16(nodeBytes);
        const bool inside = ExtentsNodeOffset(at->forwardLink, byteOffset);
        ExtentsNodeSize = quint16(saved);
        if (!inside)
            break;
        HfsLinkedNodeRun *next = bySector.value(qint64(byteOffset / SectorBytes()), nullptr);
        // The chain ends at a node that was not found or that already has a number; the latter
        // keeps links that form a circle from looping without end.
        if (!next || next->chainOrder != kUnorderedChain)
            break;
        next->chainOrder = order++;
        at = next;
    }
    // Runs off the chain follow in backward-link order. If A leads to C and C to nothing found,
    // the runs A, B, C, D are numbered 1, 3, 2, 4.
    for (HfsLinkedNodeRun *r : runs)
        if (r->chainOrder == kUnorderedChain)
            r->chainOrder = order++;
    std::stable_sort(runs.begin(), runs.end(), [](const HfsLinkedNodeRun *a, const HfsLinkedNodeRun *b) {
        return a->chainOrder < b->chainOrder;
    });
    ExtentsNodeRuns = ExtentsNodeRunsTail = nullptr;
    for (HfsLinkedNodeRun *r : runs) {
        r->next = nullptr;
        AppendToChain(ExtentsNodeRuns, ExtentsNodeRunsTail, r);
    }
}

void MacFileSys::ListNodeRun(HfsNodeRun *run)
{
    if (!run || run->listed)
        return;
    // Set before listing, as it does two things: it keeps the run from being listed twice, and it
    // keeps AddCatalogNode from growing a run whose sectors have already been read.
    run->listed = 1;
    auto *extent = new HfsExtent{};
    // Given in sectors, as SearchUnusedBlocks has turned CatalogExtents into sectors by now. This
    // also makes the list non-empty when the volume gave no catalog, so RunDeepScan goes on to
    // finish the listing.
    extent->start = run->firstSector;
    extent->count = run->sectorCount;
    AppendToChain(CatalogExtents, CatalogExtentsTail, extent);
    ListCatalogSectors(run->firstSector, run->sectorCount, run->nodeSize);
}

void MacFileSys::ListOpenNodeRuns()
{
    // Runs are listed when a later one closes them, so the last one found is still open when a
    // search ends. After a stop the remaining runs stay unlisted.
    for (HfsNodeRun *r = CatalogNodeRuns; r && !gApp.ScanStopRequested; r = r->next)
        ListNodeRun(r);
}

void MacFileSys::AddCatalogNode(qint64 firstSector, quint32 sectors, quint32 nodeSize, quint8 kind)
{
    // Joins neighbouring nodes so that they are listed together. A run of 16 sectors at 1,000
    // takes in a node at 1,016 of the same size and becomes 32 sectors. An undecided kind fits
    // either form, and the run takes the kind of the first decided node. Anything else starts a
    // new run.
    HfsNodeRun *last = CatalogNodeRunsTail;
    if (last && last->nodeSize == nodeSize && last->firstSector + qint64(last->sectorCount) == firstSector
        && !last->listed && (last->volumeKind == kind || last->volumeKind == 2 || kind == 2)) {
        last->sectorCount += sectors;
        if (last->volumeKind == 2)
            last->volumeKind = kind;
        return;
    }
    auto *run = new HfsNodeRun{};
    run->firstSector = firstSector;
    run->sectorCount = sectors;
    run->nodeSize = nodeSize;
    run->volumeKind = kind;
    AppendToChain(CatalogNodeRuns, CatalogNodeRunsTail, run);
    // The run this one closes is listed now.
    ListNodeRun(last);
}

void MacFileSys::AddExtentsNode(qint64 firstSector, quint32 sectors, quint32 backLink, quint32 forwardLink,
                                bool journal)
{
    auto *run = new HfsLinkedNodeRun{};
    run->firstSector = firstSector;
    run->sectorCount = sectors;
    run->backwardLink = backLink;
    run->forwardLink = forwardLink;
    // OrderNodeRunsByChain gives the real number later; runs from the journal keep this one, as
    // they are only sorted.
    run->chainOrder = kUnorderedChain;
    // Nothing reads the lists while the search runs: they are sorted and
    // ordered once it has ended, not after every node.
    if (journal)
        AppendToChain(JournalExtentsNodeRuns, JournalExtentsNodeRunsTail, run);
    else
        AppendToChain(ExtentsNodeRuns, ExtentsNodeRunsTail, run);
}

// Takes the sector as a node's last one and works back to its start for each possible size.
// `known` holds sectors read already, beginning at `knownFirst`. The two end marks belong to the
// caller and move past a node once it is taken, so a node overlapping it is not taken again.
bool MacFileSys::TryNodesEndingAt(qint64 sector, const quint8 *known, qint64 knownFirst, quint64 knownSectors,
                                  qint64 &catalogEnd, qint64 &extentsEnd, bool journal, SectorHandle handle)
{
    const quint32 sectorBytes = SectorBytes();
    const qint64 volumeFirst = qMax<qint64>(VolumeStartSector, 0);
    const quint64 blocks = SectorsPerBlock > 0 ? quint64(qMax<qint64>(VolumeSectors, 0)) / quint64(SectorsPerBlock) : 0;
    std::vector<quint8> node;
    // The node's bytes: from the buffer when it holds them, else read.
    auto bytesOf = [&](qint64 first, quint32 size) -> const quint8 * {
        const quint64 sectors = size / sectorBytes;
        // A node may begin before the buffer, for instance in the previous block or journal chunk;
        // it is then read on its own. The pointer returned is good only until the next call, which
        // may refill the vector.
        if (first >= knownFirst && quint64(first - knownFirst) + sectors <= knownSectors)
            return known + quint64(first - knownFirst) * sectorBytes;
        node.assign(size, 0);
        if (!ReadSourceSectors(first, node.data(), quint32(sectors), handle))
            return nullptr;
        return node.data();
    };
    const bool classic = VolumeKind == FileSysHfs;
    const quint16 *catalogSizes = classic ? kClassicCatalogSizes : kCatalogSizes;
    const size_t catalogCount = classic ? 1 : 2;
    for (size_t i = 0; i < catalogCount; ++i) {
        const quint32 size = catalogSizes[i];
        // A node must fill whole sectors. On a classic volume whose sectors are larger than 512
        // bytes, no size passes and nothing is found.
        if (size < sectorBytes || size % sectorBytes)
            continue;
        const qint64 sectors = size / sectorBytes;
        // For an 8,192-byte node in 512-byte sectors that ends at sector 1,015, the first is
        // 1,000.
        const qint64 first = sector - (sectors - 1);
        // Inside the volume, and not inside the last node taken.
        if (first < volumeFirst || first < catalogEnd)
            continue;
        const quint8 *bytes = bytesOf(first, size);
        quint8 kind = 2;
        if (!bytes || !IsCatalogLeafNode(bytes, quint16(size), &kind))
            continue;
        catalogEnd = sector + 1;
        AddCatalogNode(first, quint32(sectors), size, kind);
        return true;
    }
    // The extents form tested below has the ten-byte HFS+ key and eight extents, which classic
    // records do not have.
    if (classic)
        return false;
    for (const quint32 size : kExtentsSizes) {
        if (size < sectorBytes || size % sectorBytes)
            continue;
        const qint64 sectors = size / sectorBytes;
        const qint64 first = sector - (sectors - 1);
        if (first < volumeFirst || first < extentsEnd)
            continue;
        const quint8 *bytes = bytesOf(first, size);
        quint32 back = 0, forward = 0;
        if (!bytes || !IsExtentsLeafNode(bytes, quint16(size), blocks, &back, &forward))
            continue;
        extentsEnd = sector + 1;
        AddExtentsNode(first, quint32(sectors), back, forward, journal);
        return true;
    }
    return false;
}

// --- Files by their content -----------------------------------------------------------------------

bool MacFileSys::MayBeginKnownFile(const quint8 *sector) const
{
    // A cheap filter before the costly identification. It may let through a sector that turns out
    // to be no file; FreeBlockHoldsNothing relies on it as well.
    return gApp.SignatureSearchOn && !StartsWithZeros(sector)
           && ReaderDispatch::MayIdentify(sector, SectorBytes(), RemovableMedia != 0);
}

bool MacFileSys::ScanFreeSectorForSignature(quint32 block, qint64 sector, const quint8 *data, SectorHandle handle,
                                            bool *found, quint64 *size)
{
    Q_UNUSED(handle);
    *found = false;
    *size = 0;
    const qint64 blockSector = BlockSector(block);
    // The file's distance from the start of its block, in sectors, held within what 16 bits can
    // store.
    const quint16 offset = quint16(qBound<qint64>(0, sector - blockSector, 0xFFFF));
    RawFileItem item;
    QString name;
    quint8 goesOn = 0;
    qint64 bytes = 0;
    const auto identify = [&](char16_t *extension, FoundEntry *t, quint8 *f) {
        return IdentifyRawFile(data, extension, &kFullIdentification, t, quint64(sector), f) == 1;
    };
    if (!IdentifyRawFileItem(identify, SourceSector(quint64(sector)), offset, &goesOn, &bytes, item, name))
        return false;
    // Held rather than filed at once; when no catalog turns up, RunDeepScan files the held ones
    // itself. The return value says that a file was recognised, while `found` says whether the
    // search may skip its length.
    m_roles.HoldRawFile(item);
    // Only a file the search may go on after is passed over.
    *found = goesOn == 1;
    *size = quint64(qMax<qint64>(bytes, 0));
    return true;
}

// --- One free block --------------------------------------------------------------------------------

qint64 MacFileSys::BlockSector(quint64 block) const
{
    // Rounded down to a whole sector when the blocks do not start on a sector boundary.
    return qint64(BlockByteOffset(block) / SectorBytes());
}

// Tests for the same starts that ExamineFreeBlock acts on. The two must stay in step: a kind of
// find added there and not here would be reported as an empty block. The buffer must hold the
// whole block.
bool MacFileSys::FreeBlockHoldsNothing(const quint8 *data) const
{
    const quint32 sectorBytes = SectorBytes();
    for (qint32 s = 0; s < SectorsPerBlock; ++s) {
        const quint8 *sector = data + quint64(s) * sectorBytes;
        if (EndsNode(sector + sectorBytes) || IsFileRecordStart(sector) || IsFatFolderStart(sector)
            || std::memcmp(sector, kJournalMagic, sizeof kJournalMagic) == 0 || MayBeginKnownFile(sector))
            return false;
    }
    return true;
}

// How far the nodes taken so far reach, for one pass. The free blocks and the journal each have
// their own, because the journal is searched later and may lie before the last node taken from the
// free blocks.
struct MacFileSys::DeepSearch
{
    qint64 catalogEnd = 0; // one past the last catalog node taken
    qint64 extentsEnd = 0;
};

// Looks for nodes, then NTFS records, then FAT folders and known files; a find in one of the first
// two ends the examination. The result is the number of blocks a found file covers, or 0. It needs
// m_deep, which is set only while SearchUnusedBlocks walks the bitmap.
quint64 MacFileSys::ExamineFreeBlock(quint64 block, const quint8 *data, quint64 available, SectorHandle handle)
{
    const quint32 sectorBytes = SectorBytes();
    const quint32 perBlock = quint32(qMax(SectorsPerBlock, 1));
    const quint64 blockBytes = quint64(perBlock) * sectorBytes;
    if (!data || available < blockBytes)
        return 0;
    ++DeepBlocksExamined;
    const qint64 first = BlockSector(block);
    const quint64 knownSectors = available / sectorBytes;
    auto inJournal = [this](qint64 s) {
        return JournalSector >= 0 && s >= JournalSector && quint64(s - JournalSector) < JournalSectors;
    };

    // Nodes.
    bool node = false;
    for (quint32 s = 0; s < perBlock; ++s) {
        const quint8 *sector = data + quint64(s) * sectorBytes;
        const qint64 at = first + s;
        // The first plausible journal header settles the journal's place for the whole scan; a
        // later one is not looked at.
        if (JournalSector < 0 && VolumeKind != FileSysHfs
            && std::memcmp(sector, kJournalMagic, sizeof kJournalMagic) == 0) {
            const quint64 bytes = ReadLittleEndian64(sector + 24);
            const quint64 volume = quint64(qMax<qint64>(VolumeSectors, 0));
            // More than 8 sectors, so that the unsigned subtraction below leaves at least one, and
            // no more than the volume has. A journal of 8,388,608 bytes in 512-byte sectors gives
            // 16,384 - 8 = 16,376.
            if (bytes / sectorBytes > 8 && bytes / sectorBytes <= volume) {
                JournalSector = at;
                JournalSectors = bytes / sectorBytes - 8;
            }
        }
        // Nodes in the journal are left to SearchJournal, which keeps their extents runs in a list
        // of their own.
        if (inJournal(at) || !EndsNode(sector + sectorBytes))
            continue;
        if (TryNodesEndingAt(at, data, first, knownSectors, m_deep->catalogEnd, m_deep->extentsEnd, false, handle))
            node = true;
    }
    if (node)
        return 0;

    // MFT records of a former NTFS.
    bool record = false;
    for (quint32 s = 0; s < perBlock;) {
        const quint8 *sector = data + quint64(s) * sectorBytes;
        if (!IsFileRecordStart(sector)) {
            ++s;
            continue;
        }
        // The sector is passed relative to the volume's start, unlike the absolute ones used for
        // nodes; the FAT folders below are noted the same way.
        HandleNtfsRecords(first + s - VolumeStartSector, sector, available - quint64(s) * sectorBytes);
        record = true;
        // A 1,024-byte record takes two 512-byte sectors, and the second is not tested again. The
        // index may pass the block's end, which the loop condition allows for.
        s += sectorBytes == 512 ? 2 : 1;
    }
    if (record)
        return 0;

    // Folder clusters of a former FAT, files by their content.
    for (quint32 s = 0; s < perBlock;) {
        if (gApp.ScanStopRequested)
            break;
        const quint8 *sector = data + quint64(s) * sectorBytes;
        if (IsFatFolderStart(sector)) {
            NoteFatFolderCluster(FatDirNodes, FatDirNodesTail, sector, first + s - VolumeStartSector);
            ++s;
            continue;
        }
        if (!MayBeginKnownFile(sector)) {
            ++s;
            continue;
        }
        bool found = false;
        quint64 size = 0;
        ScanFreeSectorForSignature(quint32(block), first + s, sector, handle, &found, &size);
        // The file's blocks up to the one it ends in, or its sectors inside
        // this block, are passed over.
        const qint64 bytes = qint64(qMin<quint64>(size, quint64(std::numeric_limits<qint64>::max())));
        if (const quint64 covered = FreeClusterWalk::StepPastFoundFile(found ? 1 : 0, bytes, sectorBytes, perBlock, &s))
            return covered;
    }
    return 0;
}

// --- The walk's host ---------------------------------------------------------------------------------

class HfsFreeBlockHost : public FreeClusterWalk::Host
{
public:
    HfsFreeBlockHost(MacFileSys &r, SectorHandle handle, SizingAhead *sizing)
        : m_r(r), m_handle(handle), m_sizing(sizing)
    {
    }
    SizingAhead *Sizing() override { return m_sizing; }
    qint64 FirstSectorOf(quint64 block) override { return m_r.BlockSector(block); }
    bool Stopped() override { return m_r.WaitWhilePausedOrStopped() || gApp.LowMemoryStop; }
    void CheckPoint(quint64 block, bool ask) override
    {
        if (ask)
            m_r.CheckLowMemory();
        // The text shows sectors, the bar a percentage, which fits the maximum of 100 set before
        // the walk. A volume of unknown size shows 0 and avoids dividing by zero.
        const quint64 total = quint64(qMax<qint64>(m_r.VolumeSectors, 0));
        const quint64 sector = block * quint64(qMax(m_r.SectorsPerBlock, 1));
        emit m_r.ProcessInfo(MacFileSys::tr("Reading Cluster ") + QString::number(sector) + MacFileSys::tr(" of ")
                             + QString::number(total));
        emit m_r.SetProgressValue(static_cast<unsigned long>(total ? qMin<quint64>(sector * 100 / total, 100) : 0));
    }
    bool ReadClusters(quint64 first, quint64 count, quint8 *buffer) override
    {
        const quint64 sectorBytes = m_r.SectorBytes();
        const quint64 perBlock = quint64(qMax(m_r.SectorsPerBlock, 1));
        const quint64 wanted = count * perBlock;
        const qint64 at = m_r.BlockSector(first);
        const qint64 end = qMax<qint64>(m_r.VolumeStartSector, 0) + qMax<qint64>(m_r.VolumeSectors, 0);
        // Only what the volume holds is read; the rest reads as zeros.
        const quint64 sectors = at >= end ? 0 : qMin<quint64>(wanted, quint64(end - at));
        // With 2,048 sectors wanted and 2,000 left in the volume, the last 48 are cleared. A
        // request wholly past the end is cleared and counts as a successful read.
        std::memset(buffer + sectors * sectorBytes, 0, size_t((wanted - sectors) * sectorBytes));
        return sectors == 0 || m_r.ReadSourceSectors(at, buffer, quint32(sectors), m_handle);
    }
    bool ReadsConcurrently() override { return m_r.SourceReadsConcurrently(); }
    bool HoldsNothing(const quint8 *data) override { return m_r.FreeBlockHoldsNothing(data); }
    quint64 Examine(quint64 block, const quint8 *data, quint64 available) override
    {
        return m_r.ExamineFreeBlock(block, data, available, m_handle);
    }

private:
    MacFileSys &m_r;
    SectorHandle m_handle;
    SizingAhead *m_sizing;
};

// --- The search --------------------------------------------------------------------------------------

void MacFileSys::SearchJournal(SectorHandle handle)
{
    const quint32 sectorBytes = SectorBytes();
    const quint64 chunkSectors = kJournalChunkBytes / sectorBytes;
    const qint64 end = qMax<qint64>(VolumeStartSector, 0) + qMax<qint64>(VolumeSectors, 0);
    // The length comes from a header found in free space, so it is cut at the volume's end.
    const quint64 sectors = JournalSector < end ? qMin<quint64>(JournalSectors, quint64(end - JournalSector)) : 0;
    DeepSearch journal;
    std::vector<quint8> chunk;
    for (quint64 at = 0; at < sectors && !gApp.ScanStopRequested; at += chunkSectors) {
        const quint64 count = qMin(chunkSectors, sectors - at);
        // Cleared for each chunk: a sector the read does not fill then holds zeros, which end no
        // node, and nothing is left over from the chunk before.
        chunk.assign(size_t(count * sectorBytes), 0);
        const qint64 first = JournalSector + qint64(at);
        ReadSourceSectors(first, chunk.data(), quint32(count), handle);
        for (quint64 s = 0; s < count; ++s) {
            if (WaitWhilePausedOrStopped())
                break;
            if (!EndsNode(chunk.data() + (s + 1) * sectorBytes))
                continue;
            // A node that crosses into this chunk from the last one is still found, since its
            // missing sectors are read again from the source.
            TryNodesEndingAt(first + qint64(s), chunk.data(), first, count, journal.catalogEnd, journal.extentsEnd,
                             true, handle);
        }
    }
    // Catalog nodes from the journal go into the same runs as those of the free blocks, and the
    // last run is still open here.
    if (!gApp.ScanStopRequested)
        ListOpenNodeRuns();
    SortNodeRunsByBackLink(JournalExtentsNodeRuns, true);
}

void MacFileSys::SearchUnusedBlocks()
{
    const quint32 sectorBytes = SectorBytes();
    const quint32 units = qMax<quint32>(SectorUnits, 1);
    // -1 means no journal has been met; ExamineFreeBlock sets the place when it sees the header.
    JournalSector = -1;
    JournalSectors = 0;
    DeepWindowReads = 0;
    DeepBlocksExamined = 0;
    NtfsVoteCount = 0;
    NtfsClusterDecided = false;
    m_ntfsGeometryGiven = false;
    if (SectorsPerBlock <= 0)
        return;
    const bool classic = VolumeKind == FileSysHfs;

    // The bitmap's sectors: the allocation file's extents (HFS+), the
    // volume bitmap after the master directory block (HFS).
    std::vector<std::pair<qint64, quint64>> bitmap;
    quint64 bitmapSectors = 0;
    if (classic) {
        // One bit per block, rounded up to bytes and then to sectors: 65,535 blocks need 8,192
        // bytes, or 16 sectors of 512.
        const quint64 bytes = (quint64(Mdb.blockCount) + 7) / 8;
        const qint64 first = qint64((quint64(qMax<qint64>(ClassicStartSector, 0)) * sectorBytes
                                     + quint64(Mdb.bitmapStart) * 512)
                                    / sectorBytes);
        bitmap.emplace_back(first, (bytes + sectorBytes - 1) / sectorBytes);
    } else {
        const quint64 wanted = (VolumeHeader.allocationFile.logicalSize + sectorBytes - 1) / sectorBytes;
        HfsExtentList list;
        for (const HfsExtentDescriptor &x : VolumeHeader.allocationFile.extents) {
            if (x.startBlock == 0 && x.blockCount == 0)
                break;
            bitmap.emplace_back(BlockSector(x.startBlock), quint64(x.blockCount) * quint64(SectorsPerBlock));
            bitmapSectors += quint64(x.blockCount) * quint64(SectorsPerBlock);
        }
        // The overflow tree is asked only when the header's own extents are too short for the
        // file. Just the sectors are copied from the list, which is then freed here.
        if (bitmapSectors < wanted)
            FindExtentsInNode(kAllocationFileId, 0, 0, list);
        for (const HfsExtent *e = list.head; e; e = e->next)
                bitmap.emplace_back(BlockSector(quint64(e->start)), quint64(e->count) * quint64(SectorsPerBlock));
        list.Free();
    }
    platform::RawDevice drive;
    // A disk image has no drive to open; the handle is then null, as it is when the drive does not
    // open, and the reads are made without one.
    if (!ImageSource)
        drive = OpenDrive(DriveNumber);
    const SectorHandle handle = drive.IsOpen() ? &drive : nullptr;

    emit ProcessInfo(tr("Searching Unused Blocks..."));
    BeginListing();

    // The live catalog, its extents turned into sectors: its live leaves,
    // then its nodes outside the tree.
    ReadLiveLeaves();
    // From here on the list holds sectors instead of blocks, and ListNodeRun appends sectors to
    // it. Code that takes these extents for blocks has to run earlier, and converting twice would
    // ruin them.
    for (HfsExtent *e = CatalogExtents; e; e = e->next) {
        if (e->start == 0 && e->count == 0)
            continue;
        const qint64 first = BlockSector(quint64(e->start));
        const quint64 count = quint64(e->count) * quint64(SectorsPerBlock);
        e->start = first;
        e->count = quint32(qMin<quint64>(count, std::numeric_limits<quint32>::max()));
    }
    // Two passes over the same extents, the live leaves before the rest, each with its node count
    // started afresh. Without a node size neither lists anything.
    for (const NodePass pass : {NodePass::Live, NodePass::Outside}) {
        m_nodePass = pass;
        m_nodesBefore = 0;
        for (const HfsExtent *e = CatalogExtents; e; e = e->next)
            if (!(e->start == 0 && e->count == 0) && CatalogNodeSize && !gApp.ScanStopRequested)
                ListCatalogSectors(e->start, e->count, CatalogNodeSize);
    }
    emit SetMaxProgressValue(100);

    // Lives on this stack frame, so m_deep is cleared again as soon as the walk is over.
    DeepSearch state;
        m_deep = &state;
    const std::unique_ptr<SizingAhead> sizing =
        SizingAhead::Make(*this, m_dispatch.Get(RawEngine(), ReaderDispatch::SourceOf(this)), RawEngine(), sectorBytes);
    HfsFreeBlockHost host(*this, handle, sizing.get());
    FreeClusterWalk::Geometry geometry;
    geometry.sectorBytes = sectorBytes;
    geometry.units = units;
    geometry.sectorsPerCluster = quint32(SectorsPerBlock);
    geometry.firstCluster = 0;
    // A classic volume has other structures before its blocks, so the count is taken from the
    // master directory block instead of from the volume's sectors.
    geometry.endCluster = classic ? Mdb.blockCount : quint64(qMax<qint64>(VolumeSectors, 0)) / quint64(SectorsPerBlock);
    // The highest bit of a byte stands for the lowest block: bit 0x80 of byte 0 is block 0.
    geometry.msbFirst = true;
    FreeClusterWalk walk(host, geometry);
    if (!gApp.ScanStopRequested && walk.Prepare()) {
        std::vector<quint8> sector(sectorBytes, 0);
        bool more = true;
        for (const auto &range : bitmap) {
            for (quint64 s = 0; s < range.second && more; ++s) {
                if (host.Stopped()) {
                    more = false;
                    break;
                }
                // An unreadable bitmap sector reads as zeros: its blocks are all examined.
                std::fill(sector.begin(), sector.end(), 0);
                ReadSourceSectors(range.first + qint64(s), sector.data(), 1, handle);
                // The walk is given only the bits, not their position, so the bitmap's sectors
                // must come in order with none left out, unreadable ones included.
                more = walk.WalkSector(sector.data());
            }
            if (!more)
                break;
        }
    }
    DeepWindowReads = walk.WindowReads();
    m_deep = nullptr;

    // The runs not listed yet, the extents runs in chain order.
    if (!gApp.ScanStopRequested)
        ListOpenNodeRuns();
    // The order matters: the chain walk starts from the run with backward link 0, which this sort
    // brings to the front.
    SortNodeRunsByBackLink(ExtentsNodeRuns, false);
    OrderNodeRunsByChain(ExtentsNodeRuns);

    // Possible only now, as the journal's place becomes known during the walk.
    if (!gApp.LowMemoryStop && JournalSector >= 0 && JournalSectors > 0 && !gApp.ScanStopRequested)
        SearchJournal(handle);
    // The journal's nodes come after those of the free blocks.
    if (JournalExtentsNodeRuns) {
        if (ExtentsNodeRunsTail)
            ExtentsNodeRunsTail->next = JournalExtentsNodeRuns;
        else
            ExtentsNodeRuns = JournalExtentsNodeRuns;
        // The tail moves too, and the journal's pointers are cleared, so that each run is
        // reachable from one list only.
        ExtentsNodeRunsTail = JournalExtentsNodeRunsTail;
        JournalExtentsNodeRuns = JournalExtentsNodeRunsTail = nullptr;
    }

    if (gApp.NtfsReader && !gApp.NtfsReader->RemnantRecords.isEmpty() && !gApp.LowMemoryStop && !NtfsClusterDecided)
        DecideNtfsClusterSize();
    // The stop is remembered in one flag and withdrawn in the other, so that the steps after the
    // search still run on what was found. RunDeepScan reads the first to mark the result as
    // interrupted.
    if (gApp.ScanStopRequested)
        gApp.ScanWasStopped = 1;
    gApp.ScanStopRequested = 0;
    if (FatDirNodes && !gApp.LowMemoryStop)
        EstimateFatClusterSize();
    drive.Close();
}

// --- The deep scan ---------------------------------------------------------------------------------

void MacFileSys::RunDeepScan()
{
    // The NTFS reader decodes the MFT records the search may meet. Made
    // now, before anything is found: making it starts a scan's marks and
    // counters afresh.
    if (!gApp.NtfsReader) {
        // The setting is saved around the call because making the reader resets the scan's marks;
        // losing it would turn off the search for files by content.
        const quint32 signatures = gApp.SignatureSearchOn;
        EnsureNtfsReader();
        gApp.SignatureSearchOn = signatures;
    }
    if (!OpenCatalog())
        return;
    BeginPhase(tr("Phase 1 of 4"), 6);
    SearchUnusedBlocks();
    // True for a catalog given by the volume and for one made up only of nodes found in free
    // blocks.
    if (CatalogExtents && !gApp.LowMemoryStop) {
        EnsureScanRoot();
        if (gApp.ScanWasStopped)
            Interrupted = true;
        // Cleared again so that an earlier stop does not cut short the FAT folders; a new one
        // during that step is noted separately below.
        gApp.ScanStopRequested = 0;
        RecoverFatFolders();
        if (gApp.ScanStopRequested) {
            gApp.ScanWasStopped = 1;
            Interrupted = true;
        }
        FinishListing(tr("Phase 4 of 4"));
        return;
    }
    // With no catalog at all, or when memory ran low, the files found by content are still
    // delivered, and the records and hashes of the listing are released here without
    // FinishListing.
    m_roles.FileHeldRawFiles();
    FreeFolderRecords();
    ClearListingHashes();
}
