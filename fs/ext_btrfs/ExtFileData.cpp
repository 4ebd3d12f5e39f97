// Inodes, their data runs (extent trees, block maps, inline data) and the
// walk that hands a found file's bytes to a hasher, a saver or the preview.
#include "fs/ext_btrfs/LinuxFileSys.h"

#include <QMutexLocker>

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "fs/ntfs/NTFileSys.h"
#include "model/FoundEntry.h"

#include <QCryptographicHash>
#include <QSet>

#include <cstring>
#include <limits>

namespace {

constexpr quint32 kPieceUnits = 16384; // 8 MiB of 512-byte units a read
// Stands in FoundEntry::dataStart as a marker for an NTFS remnant, not as a sector. It has to be
// tested before the plain "not zero" test, which would take the entry for a FAT remnant.
constexpr quint64 kNtfsRemnantBase = 0xFFFFFE;

quint32 Le32(const quint8 *p) { return ReadLittleEndian32(p); }
quint16 Le16(const quint8 *p) { return ReadLittleEndian16(p); }

// The size is stored in two halves: a high word of 1 and a low word of 0 give 4 GiB.
quint64 InodeFileSize(const quint8 *inode)
{
    return (quint64(Le32(inode + ExtInode::SizeHigh)) << 32) | Le32(inode + ExtInode::SizeLow);
}

} // namespace

// The list being built, with the bounds every walk keeps.
struct LinuxFileSys::RunBuilder
{
    // The builder owns the list until Take hands it over; the destructor frees whatever is left,
    // so a walk may return early at any point.
    ExtBlockRun *head = nullptr;
    ExtBlockRun *tail = nullptr;
    quint32 blocks = 0;        // allocated blocks listed (data and unwritten)
    // Extent walks leave this at 0 and check the order of their entries against the tail instead.
    quint64 logical = 0;       // next file block (block maps)
    quint64 fileBlocks = 0;    // file blocks the walk may list
    quint64 volumeBlocks = 0;
    // Damaged pointers can lead in circles; each tree or indirect block read takes one from this
    // budget, so such a walk ends.
    quint64 readBudget = 0;    // tree and indirect blocks that may still be read
    quint32 perBlock = 0;      // 32-bit entries of an indirect block
    bool zeroEnds = false;     // a zero entry ends the walk instead of making a hole
    bool cut = false;          // a bad entry ended the walk
    QSet<quint64> visited;     // extent nodes read

    // Block 0 is refused, as a zero pointer means "no block". The subtraction cannot wrap after
    // the test before it: on 1000 blocks, 10 blocks from 990 fit and 11 do not.
    bool InVolume(quint64 first, quint64 count) const
    {
        return first != 0 && first < volumeBlocks && count <= volumeBlocks - first;
    }
    // Adds blocks to the end of the list and merges them with the tail where they carry on from
    // it. Twelve single calls for blocks 100 to 111 thus leave one run of 12. A count of 0 adds
    // nothing.
    void Append(quint64 first, quint64 count, quint64 logicalStart, quint8 kind)
    {
        while (count > 0) {
            const quint32 n = quint32(qMin<quint64>(count, 0x7FFFFFFF));
            // Data must also follow on the volume to be merged. Holes and unwritten blocks read as
            // zeros, so for them the place does not matter and the file position alone decides.
            // The cap keeps a run's length within 31 bits.
            if (tail && tail->kind == kind && tail->logicalBlock + tail->blockCount == logicalStart
                && quint64(tail->blockCount) + n <= 0x7FFFFFFF
                && (kind != ExtRunData || quint64(tail->firstBlock) + tail->blockCount == first)) {
                tail->blockCount += n;
            } else {
                auto *run = new ExtBlockRun;
                run->firstBlock = kind == ExtRunHole ? 0 : qint64(first);
                run->blockCount = n;
                run->logicalBlock = logicalStart;
                run->kind = kind;
                (tail ? tail->next : head) = run;
                tail = run;
            }
            // Holes take no space on the volume: they neither count as allocated nor move the
            // volume position on.
            if (kind != ExtRunHole)
                blocks += n;
            count -= n;
            logicalStart += n;
            if (kind != ExtRunHole)
                first += n;
        }
    }
    // The caller becomes the owner and frees the list with FreeBlockRuns. Clearing head keeps the
    // destructor from freeing it a second time.
    ExtBlockRun *Take(quint32 *blockCount)
    {
        if (blockCount)
            *blockCount = blocks;
        ExtBlockRun *h = head;
        head = tail = nullptr;
        return h;
    }
    ~RunBuilder() { FreeBlockRuns(head); }
};

// The returned function holds this reader's pointer, so it must not be used after the reader is
// gone.
SectorRead LinuxFileSys::VolumeRead()
{
    return [this](qint64 sector, quint8 *buffer, quint32 count) { return ReadVolumeSectors(sector, count, buffer); };
}

// The count is in sectors, and the buffer must hold that many. While SectorsPerBlock is 0 the
// layout is not known and the read is refused.
bool LinuxFileSys::ReadBlock(quint64 block, quint32 sectorOffset, void *buffer, quint32 sectorCount)
{
    if (!SectorsPerBlock)
        return false;
    return ReadVolumeSectors(qint64(block * SectorsPerBlock + sectorOffset), sectorCount, buffer);
}

// --- Inodes --------------------------------------------------------------------------

bool LinuxFileSys::LocateInode(quint32 inode, qint64 *sector, quint32 *offset) const
{
    // Inode numbers start at 1, so 0 is no inode. The zero tests also guard the divisions below.
    if (inode == 0 || inode > InodeCount || InodesPerGroup == 0 || InodeSize == 0)
        return false;
    const quint32 group = (inode - 1) / InodesPerGroup;
    if (group >= m_groups.size())
        return false;
    // With 8192 inodes per group of 256 bytes each, inode 8196 is number 3 in group 1: byte 768 of
    // that table, so sector 1, offset 256 for 512-byte sectors.
    const quint64 byte = quint64((inode - 1) % InodesPerGroup) * InodeSize;
    *sector = m_groups[group]->inodeTableSector + qint64(byte / SectorBytes());
    *offset = quint32(byte % SectorBytes());
    return true;
}

// Returns a copy of InodeSize bytes, or an empty array when the number is out of range or the read
// fails. The shared window is tried first, then a read of just the sectors needed.
QByteArray LinuxFileSys::ReadInode(quint32 inode)
{
    qint64 sector = 0;
    quint32 offset = 0;
    if (!LocateInode(inode, &sector, &offset))
        return QByteArray();
    const quint32 sectorBytes = SectorBytes();
    // Rounded up, as an inode may be larger than a sector: 1024 bytes at offset 0 take 2 sectors
    // of 512.
    const quint32 count = (offset + InodeSize + sectorBytes - 1) / sectorBytes;
    {
        // Neighbouring inodes are read one after the other: one read of
        // the inode table's window serves them all.
        QMutexLocker lock(&m_inodeWindowMutex);
        const quint32 windowSectors = qMax<quint32>(1, kInodeWindowBytes / sectorBytes);
        if (count <= windowSectors) {
            const bool inside = m_inodeWindowStart >= 0 && sector >= m_inodeWindowStart
                                && sector + count <= m_inodeWindowStart + qint64(m_inodeWindowSectors);
            if (!inside) {
                // The window starts at a multiple of its own length, so neighbours fall into the
                // same one: with 64 sectors, sector 1000 loads the window from 960.
                const qint64 start = sector - sector % windowSectors;
                const qint64 fits = qMin<qint64>(windowSectors, VolumeSectorCount - start);
                // Marked invalid before the buffer is overwritten. Otherwise a failed read would
                // leave the former start in place over changed bytes.
                m_inodeWindowStart = -1;
                // An inode that reaches past the end of the window or of the volume is not served
                // from here and goes to the direct read.
                if (fits >= (sector - start) + count) {
                    m_inodeWindow.resize(size_t(fits) * sectorBytes);
                    if (ReadVolumeSectors(start, quint32(fits), m_inodeWindow.data())) {
                        m_inodeWindowStart = start;
                        m_inodeWindowSectors = quint32(fits);
                    }
                }
            }
            if (m_inodeWindowStart >= 0) {
                // The copy is made while the lock is held, since another thread may refill the
                // window as soon as it is released.
                const size_t at = size_t(sector - m_inodeWindowStart) * sectorBytes + offset;
                return QByteArray(reinterpret_cast<const char *>(m_inodeWindow.data()) + at, int(InodeSize));
            }
        }
    }
    // This buffer belongs to the call alone, so no lock is needed. After a failed window read this
    // shorter one may still succeed, when the unreadable sector lies elsewhere in the window.
    std::vector<quint8> buffer(size_t(count) * sectorBytes);
    if (!ReadVolumeSectors(sector, count, buffer.data()))
        return QByteArray();
    return QByteArray(reinterpret_cast<const char *>(buffer.data()) + offset, int(InodeSize));
}

// The start of -1 makes the next ReadInode load the window anew, which is needed whenever its
// bytes may no longer match the volume.
void LinuxFileSys::DropInodeWindow()
{
    QMutexLocker lock(&m_inodeWindowMutex);
    m_inodeWindowStart = -1;
    m_inodeWindowSectors = 0;
    m_inodeWindow.clear();
    m_inodeWindow.shrink_to_fit();
}

// Joins the part held in the block area with the part held in the attribute space. Where the
// second part is missing or damaged, the first is returned alone, so the caller has to compare the
// length with the file size.
QByteArray LinuxFileSys::InlineData(const QByteArray &inode) const
{
    const auto *p = reinterpret_cast<const quint8 *>(inode.constData());
    const quint32 bytes = quint32(inode.size());
    if (bytes < ExtInode::BaseBytes)
        return QByteArray();
    const quint64 size = InodeFileSize(p);
    QByteArray data(reinterpret_cast<const char *>(p + ExtInode::BlockArea),
                    int(qMin<quint64>(size, ExtInode::BlockAreaBytes)));
    if (size <= ExtInode::BlockAreaBytes || bytes < ExtInode::BaseBytes + 4)
        return data;
    // The rest lies in the "system.data" attribute of the inode's own space.
    const quint32 start = ExtInode::BaseBytes + Le16(p + ExtInode::ExtraSize);
    // The attribute space follows the extra inode fields and opens with this magic number. Without
    // it there are no entries to search.
    if (start + 4 > bytes || Le32(p + start) != 0xEA020000u)
        return data;
    const quint32 first = start + 4;
    for (quint32 e = first; e + 16 <= bytes && Le32(p + e) != 0;) {
        const quint32 nameLength = p[e];
        const quint32 valueOffset = Le16(p + e + 2);
        const quint32 valueInode = Le32(p + e + 4);
        const quint32 valueSize = Le32(p + e + 8);
        if (e + 16 + nameLength > bytes)
            break;
        // Index 7 stands for the prefix "system.", so the entry itself stores only "data". A value
        // kept in another inode is not followed.
        if (p[e + 1] == 7 && nameLength == 4 && std::memcmp(p + e + 16, "data", 4) == 0 && valueInode == 0) {
            const quint64 want = qMin<quint64>(valueSize, size - ExtInode::BlockAreaBytes);
            // Value offsets count from the first entry, not from the start of the inode. A value
            // that would pass the inode's end is left out.
            if (quint64(first) + valueOffset + want <= bytes)
                data.append(reinterpret_cast<const char *>(p + first + valueOffset), int(want));
            break;
        }
        // Entries are padded to 4 bytes: a name of 4 bytes moves on by 20, one of 5 bytes by 24.
        e += (16 + nameLength + 3) & ~3u;
    }
    return data;
}

// --- Extent trees --------------------------------------------------------------------------

bool LinuxFileSys::WalkExtentEntries(const quint8 *node, quint32 nodeBytes, int expectedDepth, RunBuilder &runs)
{
    // Handles one node, be it the root in the inode or a block read by ReadExtentNode, which calls
    // back here for the level below. On false the runs added so far stay in the builder, so the
    // caller keeps the part before the damage.
    if (Le16(node) != ExtExtent::Magic)
        return false;
    // What fits by size: the root area has room for 4 entries, a block of 4096 bytes for 340.
    const quint32 capacity = (nodeBytes - ExtExtent::HeaderBytes) / ExtExtent::EntryBytes;
    const quint32 entries = Le16(node + 2);
    const quint32 maximum = Le16(node + 4);
    const int depth = Le16(node + 6);
    // Each child has to be exactly one level below its parent, which bounds the recursion. The
    // root is called with -1, as its depth is not known beforehand.
    if (entries > maximum || maximum > capacity || depth > ExtExtent::MaxDepth
        || (expectedDepth >= 0 && depth != expectedDepth))
        return false;
    for (quint32 i = 0; i < entries; ++i) {
        const quint8 *e = node + ExtExtent::HeaderBytes + i * ExtExtent::EntryBytes;
        if (depth > 0) {
            if (!ReadExtentNode(e, depth - 1, runs))
                return false;
            continue;
        }
        const quint64 logical = Le32(e);
        quint32 length = Le16(e + 4);
        quint8 kind = ExtRunData;
        // The length field also carries the state: above the limit of 32768 the extent is
        // allocated but unwritten. A value of 32778 means 10 unwritten blocks, which read as
        // zeros.
        if (length > ExtExtent::InitializedMax) {
            length -= ExtExtent::InitializedMax;
            kind = ExtRunUnwritten;
        }
        const quint64 start = (quint64(Le16(e + 6)) << 32) | Le32(e + 8);
        // Extents must ascend over the whole tree, not just within a node, so the end is taken
        // from the last run listed. A gap is allowed and gets no hole run; FeedRuns fills it with
        // zeros.
        const quint64 end = runs.tail ? runs.tail->logicalBlock + runs.tail->blockCount : 0;
        if (length == 0 || logical < end || !runs.InVolume(start, length))
            return false;
        runs.Append(start, length, logical, kind);
    }
    return true;
}

bool LinuxFileSys::ReadExtentNode(const quint8 *indexEntry, int childDepth, RunBuilder &runs)
{
    const quint64 child = (quint64(Le16(indexEntry + 8)) << 32) | Le32(indexEntry + 4);
    // A node met twice means a loop or a shared branch, and the walk ends there as damaged.
    if (!runs.InVolume(child, 1) || runs.readBudget == 0 || runs.visited.contains(child))
        return false;
    --runs.readBudget;
    runs.visited.insert(child);
    std::vector<quint8> block(BlockBytes());
    if (!ReadBlock(child, 0, block.data(), SectorsPerBlock))
        return false;
    return WalkExtentEntries(block.data(), quint32(block.size()), childDepth, runs);
}

// --- Block maps ----------------------------------------------------------------------------------

bool LinuxFileSys::ReadIndirect(quint64 block, int level, RunBuilder &runs)
{
    // Level 1 lists data blocks; higher levels call themselves for each entry. A false return
    // leaves the blocks listed so far in the builder.
    if (!runs.InVolume(block, 1) || runs.readBudget == 0)
        return false;
    --runs.readBudget;
    std::vector<quint8> buffer(BlockBytes());
    if (!ReadBlock(block, 0, buffer.data(), SectorsPerBlock))
        return false;
    // The number of file blocks behind one entry: with 1024 entries per block it is 1 at level 1,
    // 1024 at level 2 and 1048576 at level 3.
    quint64 span = 1;
    for (int l = 1; l < level; ++l)
        span *= runs.perBlock;
    for (quint32 i = 0; i < runs.perBlock && runs.logical < runs.fileBlocks; ++i) {
        const quint32 entry = Le32(buffer.data() + 4 * i);
        const quint64 covers = qMin(span, runs.fileBlocks - runs.logical);
        if (entry == 0) {
            // In an inode's own map a zero entry is a hole. In a map rebuilt by GetBlockMapList it
            // means that the file ends there.
            if (runs.zeroEnds)
                return false;
            // One zero entry stands for all the blocks behind it, cut at the end of the file.
            runs.Append(0, covers, runs.logical, ExtRunHole);
            runs.logical += covers;
            continue;
        }
        if (!runs.InVolume(entry, 1))
            return false;
        if (level == 1) {
            runs.Append(entry, 1, runs.logical, ExtRunData);
            ++runs.logical;
        } else if (!ReadIndirect(entry, level - 1, runs)) {
            // The inner call has moved runs.logical on itself, so nothing is added here.
            return false;
        }
    }
    return true;
}

bool LinuxFileSys::ReadSingleIndirect(quint64 block, RunBuilder &runs) { return ReadIndirect(block, 1, runs); }
bool LinuxFileSys::ReadDoubleIndirect(quint64 block, RunBuilder &runs) { return ReadIndirect(block, 2, runs); }
bool LinuxFileSys::ReadTripleIndirect(quint64 block, RunBuilder &runs) { return ReadIndirect(block, 3, runs); }

// Turns an inode's extent tree or block map into a run list, which the caller frees with
// FreeBlockRuns. A bad entry sets cut and ends the walk, but the runs before it are still
// returned; a null list without cut means that nothing is mapped.
ExtBlockRun *LinuxFileSys::GetInodeBlockList(const quint8 *inode, quint32 inodeBytes, quint32 *blockCount, bool *cut)
{
    if (blockCount)
        *blockCount = 0;
    if (cut)
        *cut = false;
    if (inodeBytes < ExtInode::BaseBytes || !SectorsPerBlock)
        return nullptr;
    RunBuilder runs;
    runs.volumeBlocks = VolumeBlocks();
    // A sound file cannot have more tree or indirect blocks than the volume has blocks.
    runs.readBudget = runs.volumeBlocks;
    runs.perBlock = BlockBytes() / 4;
    const quint64 size = InodeFileSize(inode);
    // Rounded up: 4097 bytes need 2 blocks of 4096. This limit ends the block map walk; extent
    // trees are listed whole.
    runs.fileBlocks = (size + BlockBytes() - 1) / BlockBytes();
    const quint8 *area = inode + ExtInode::BlockArea;
    bool ok = true;
    if (Le32(inode + ExtInode::Flags) & ExtInode::ExtentsFlag) {
        // The root holds at most four entries.
        quint8 root[ExtExtent::HeaderBytes + ExtExtent::RootEntries * ExtExtent::EntryBytes];
        std::memcpy(root, area, sizeof root);
        ok = WalkExtentEntries(root, sizeof root, -1, runs);
    } else {
        for (int i = 0; i < 12 && ok && runs.logical < runs.fileBlocks; ++i) {
            const quint32 b = Le32(area + 4 * i);
            if (b == 0)
                runs.Append(0, 1, runs.logical, ExtRunHole);
            else if (runs.InVolume(b, 1))
                runs.Append(b, 1, runs.logical, ExtRunData);
            else
                ok = false;
            ++runs.logical;
        }
        quint64 span = 1;
        for (int level = 1; level <= 3 && ok && runs.logical < runs.fileBlocks; ++level) {
            span *= runs.perBlock;
            // Pointers 12, 13 and 14 lead to the single, double and triple indirect block.
            const quint32 b = Le32(area + 4 * (11 + level));
            if (b == 0) {
                // A missing indirect block is a hole over its full reach, 1024 file blocks for the
                // first level with 1024 entries per block.
                const quint64 covers = qMin(span, runs.fileBlocks - runs.logical);
                runs.Append(0, covers, runs.logical, ExtRunHole);
                runs.logical += covers;
                continue;
            }
            ok = level == 1 ? ReadSingleIndirect(b, runs) : level == 2 ? ReadDoubleIndirect(b, runs)
                                                                        : ReadTripleIndirect(b, runs);
        }
    }
    if (cut)
        *cut = !ok;
    return runs.Take(blockCount);
}

// Gives an upper bound for the bytes an inode can map without building its run list. Where the
// structure cannot be followed it returns the plain file size, so the result then sets no tighter
// limit.
quint64 LinuxFileSys::MappedBytesBound(const quint8 *inode, quint32 inodeBytes)
{
    const quint64 size = InodeFileSize(inode);
    const quint64 blockBytes = BlockBytes();
    if (inodeBytes < ExtInode::BaseBytes || blockBytes == 0)
        return size;
    const quint32 flags = Le32(inode + ExtInode::Flags);
    // Inline data lies within the inode, so the inode's length plus the block area is more than it
    // can hold.
    if (flags & ExtInode::InlineDataFlag)
        return ExtInode::BlockAreaBytes + quint64(inodeBytes);
    const quint8 *area = inode + ExtInode::BlockArea;
    quint64 blocks = 0;
    if (flags & ExtInode::ExtentsFlag) {
        // Down the last entry of every level: the last leaf extent ends the file's mapping.
        std::vector<quint8> node(area, area + ExtInode::BlockAreaBytes);
        const quint64 volumeBlocks = VolumeBlocks();
        for (int level = 0;; ++level) {
            const quint32 capacity = (quint32(node.size()) - ExtExtent::HeaderBytes) / ExtExtent::EntryBytes;
            const quint32 entries = Le16(node.data() + 2);
            const int depth = Le16(node.data() + 6);
            // The level test ends the descent even when damaged nodes point back to each other.
            if (Le16(node.data()) != ExtExtent::Magic || entries > capacity || level > ExtExtent::MaxDepth)
                return size;
            if (entries == 0)
                break;
            const quint8 *last = node.data() + ExtExtent::HeaderBytes + (entries - 1) * ExtExtent::EntryBytes;
            if (depth == 0) {
                quint32 length = Le16(last + 4);
                if (length > ExtExtent::InitializedMax)
                    length -= ExtExtent::InitializedMax;
                // A last extent at file block 100 with 20 blocks ends the mapping at 120, which is
                // 491520 bytes for blocks of 4096.
                blocks = quint64(Le32(last)) + length;
                break;
            }
            const quint64 child = (quint64(Le16(last + 8)) << 32) | Le32(last + 4);
            if (child == 0 || child >= volumeBlocks)
                return size;
            node.assign(blockBytes, 0);
            if (!ReadBlock(child, 0, node.data(), SectorsPerBlock))
                return size;
        }
    } else {
        // The deepest pointer set bounds the blocks a block map can list.
        const quint64 perBlock = blockBytes / 4;
        // The blocks reachable up to each indirect pointer: with 1024 entries per block, 1036 for
        // the first and 1049612 for the second.
        const quint64 reach[3] = {12 + perBlock, 12 + perBlock + perBlock * perBlock,
                                  12 + perBlock + perBlock * perBlock + perBlock * perBlock * perBlock};
        // Searched from the top, so the highest pointer in use decides: if that is pointer 5, at
        // most 6 blocks are mapped.
        for (int i = 14; i >= 0 && blocks == 0; --i)
            if (Le32(area + 4 * i) != 0)
                blocks = i >= 12 ? reach[i - 12] : quint64(i) + 1;
    }
    return blocks > std::numeric_limits<quint64>::max() / blockBytes ? size : blocks * blockBytes;
}

// Gives either a run list, which the caller frees, or the place of inline data within the inode. A
// null list with isInline still 0 means that neither could be given.
ExtBlockRun *LinuxFileSys::GetExtentList(quint32 inode, quint32 *blockCount, quint8 *isInline, quint8 *inlineOffset,
                                         quint8 *inlineLength)
{
    *blockCount = 0;
    *isInline = *inlineOffset = *inlineLength = 0;
    const QByteArray copy = ReadInode(inode);
    if (copy.isEmpty())
        return nullptr;
    const auto *p = reinterpret_cast<const quint8 *>(copy.constData());
    if (Le32(p + ExtInode::Flags) & ExtInode::InlineDataFlag) {
        const quint64 size = InodeFileSize(p);
        if (size < 256) {
            *isInline = 1;
            *inlineOffset = ExtInode::BlockArea;
            *inlineLength = quint8(size);
        }
        return nullptr;
    }
    return GetInodeBlockList(p, quint32(copy.size()), blockCount);
}

// Judges a block by its content alone: the first entry must be set, and the entries up to the
// first zero must lie in the volume. On 1000000 blocks, 5000, 5001, 0 passes and 2000000 fails. It
// is a guess, as ordinary data may look the same.
bool LinuxFileSys::IsIndirectBlock(qint64 block)
{
    const quint64 volumeBlocks = VolumeBlocks();
    if (block <= 0 || quint64(block) >= volumeBlocks)
        return false;
    std::vector<quint8> buffer(BlockBytes());
    if (!ReadBlock(quint64(block), 0, buffer.data(), SectorsPerBlock))
        return false;
    const quint32 perBlock = BlockBytes() / 4;
    if (perBlock == 0 || Le32(buffer.data()) == 0)
        return false;
    const quint64 limit = qMin<quint64>(quint64(BlockCount), volumeBlocks);
    for (quint32 i = 0; i < perBlock; ++i) {
        const quint32 e = Le32(buffer.data() + 4 * i);
        if (e == 0)
            break;
        if (e >= limit)
            return false;
    }
    return true;
}

// Tells what the volume as a whole supports. For a single inode its own flag decides, as in
// GetInodeBlockList.
bool LinuxFileSys::KeepsBlockMaps() const
{
    return !(SuperblockField(ExtSb::FeatureIncompat) & ExtSb::IncompatExtents);
}

bool LinuxFileSys::BlockMapFollows(qint64 firstBlock)
{
    const quint64 volumeBlocks = VolumeBlocks();
    const quint32 perBlock = BlockBytes() / 4;
    if (firstBlock <= 0 || perBlock < 2 || quint64(firstBlock) + 13 >= volumeBlocks)
        return false;
    // Tests for the layout of a file written in one go: 12 data blocks, the indirect block, then
    // the data it lists. From first block 5000 the indirect block is 5012 and its entries start
    // 5013, 5014. This is stricter than IsIndirectBlock.
    const quint64 indirect = quint64(firstBlock) + 12;
    std::vector<quint8> buffer(BlockBytes());
    if (!ReadBlock(indirect, 0, buffer.data(), SectorsPerBlock))
        return false;
    quint32 used = 0;
    while (used < perBlock && Le32(buffer.data() + 4 * used) != 0)
        ++used;
    if (used == 0)
        return false;
    // After the first zero all further entries must be zero too, so a map with a hole in it is not
    // recognised.
    for (quint32 i = used; i < perBlock; ++i)
        if (Le32(buffer.data() + 4 * i) != 0)
            return false;
    // The run from right after the indirect block, over its first entries
    // at the least; later ones may lie elsewhere but inside the volume.
    const quint32 run = qMin<quint32>(used, 16);
    for (quint32 i = 0; i < used; ++i) {
        const quint64 entry = Le32(buffer.data() + 4 * i);
        if ((i < run && entry != indirect + 1 + i) || entry >= volumeBlocks)
            return false;
    }
    return true;
}

// Rebuilds the run list of a file of which only the first block is known. The blocks are taken to
// follow each other, with the indirect blocks lying between them. The caller frees the list.
ExtBlockRun *LinuxFileSys::GetBlockMapList(qint64 fileSize, qint64 firstBlock, quint32 *blockCount, qint64 limit,
                                           int wholeMap)
{
    if (blockCount)
        *blockCount = 0;
    if (!SectorsPerBlock || firstBlock <= 0)
        return nullptr;
    const quint32 blockBytes = BlockBytes();
    RunBuilder runs;
    runs.volumeBlocks = VolumeBlocks();
    runs.readBudget = runs.volumeBlocks;
    runs.perBlock = blockBytes / 4;
    runs.zeroEnds = true;
    // With wholeMap set the file size bounds the list, otherwise limit does.
    const quint64 want = quint64(qMax<qint64>(0, wholeMap ? fileSize : limit));
    // With inodes of 256 bytes or more and no block map in place, the file is taken as one
    // unbroken run, cut at the end of the volume.
    if (InodeSize >= 256 && !BlockMapFollows(firstBlock)) {
        quint64 count = (want + blockBytes - 1) / blockBytes;
        if (!runs.InVolume(quint64(firstBlock), 1))
            return nullptr;
        count = qMin(count, runs.volumeBlocks - quint64(firstBlock));
        runs.Append(quint64(firstBlock), count, 0, ExtRunData);
        return runs.Take(blockCount);
    }
    if (InodeSize < 128)
        return nullptr;
    // Without a size the walk goes on until the layout stops fitting, with the volume's size as
    // its limit.
    runs.fileBlocks = want ? (want + blockBytes - 1) / blockBytes : runs.volumeBlocks;
    for (int i = 0; i < 12 && runs.logical < runs.fileBlocks; ++i) {
        if (!runs.InVolume(quint64(firstBlock) + i, 1))
            return runs.Take(blockCount);
        runs.Append(quint64(firstBlock) + i, 1, runs.logical++, ExtRunData);
    }
    // Fewer than 12 blocks were wanted, so no indirect block is looked for.
    if (runs.logical < 12)
        return runs.Take(blockCount);
    // The block right after the last one listed. It is worked out anew at each call, since every
    // walk moves the tail.
    const auto next = [&runs] { return runs.tail->firstBlock + runs.tail->blockCount; };
    // From first block 5000 the data blocks are 5000 to 5011 and 5012 is the indirect block. If
    // its 1024 entries run from 5013 to 6036, the double indirect block is looked for at 6037. A
    // zero entry makes the walk return false, which ends the file there.
    if (!IsIndirectBlock(next()) || !ReadSingleIndirect(quint64(next()), runs))
        return runs.Take(blockCount);
    // A full single indirect block: the double indirect block follows.
    if (IsIndirectBlock(next()) && ReadDoubleIndirect(quint64(next()), runs) && IsIndirectBlock(next()))
        ReadTripleIndirect(quint64(next()), runs);
    return runs.Take(blockCount);
}

// --- File data ---------------------------------------------------------------------------------

quint64 LinuxFileSys::MappedEnd(const ExtBlockRun *runs, quint64 size) const
{
    // A file may end in a hole (mke2fs -d and cp --sparse leave its zero
    // blocks unallocated, truncate makes one): up to the volume's size its
    // size is believed and the hole reads as zeros. Beyond the volume a
    // size the runs do not reach is damage, not a hole: the file's data
    // ends with its last allocated run.
    if (size <= VolumeBlocks() * BlockBytes())
        return size;
    // The furthest end is taken, whatever the order of the runs. Unwritten runs count as
    // allocated.
    quint64 blocks = 0;
    for (const ExtBlockRun *run = runs; run; run = run->next)
        if (run->kind != ExtRunHole)
            blocks = qMax(blocks, run->logicalBlock + run->blockCount);
    const quint64 blockBytes = BlockBytes();
    return blockBytes == 0 || blocks > std::numeric_limits<quint64>::max() / blockBytes ? size : blocks * blockBytes;
}

// Does the cheap tests first: a size within the volume or within the bound is returned as it is.
// Only a size beyond both makes it build the run list.
quint64 LinuxFileSys::MappedBytes(const quint8 *inode, quint32 inodeBytes)
{
    const quint64 size = InodeFileSize(inode);
    if (size <= VolumeBlocks() * BlockBytes() || size <= MappedBytesBound(inode, inodeBytes))
        return size;
    if (Le32(inode + ExtInode::Flags) & ExtInode::InlineDataFlag)
        return MappedBytesBound(inode, inodeBytes);
    bool cut = false;
    ExtBlockRun *runs = GetInodeBlockList(inode, inodeBytes, nullptr, &cut);
    const quint64 mapped = MappedEnd(runs, size);
    FreeBlockRuns(runs);
    // A list cut by damage is told by the walk that reads it.
    return cut ? MappedBytesBound(inode, inodeBytes) : qMin(size, mapped);
}

// Hands the file to the sink in file order and fills holes, gaps and unwritten runs with zeros.
// Damage is reported only after the bytes before it have been fed. The run list stays the
// caller's.
ContentFeedResult LinuxFileSys::FeedRuns(const ExtBlockRun *runs, quint64 size, quint32 sectorOffset, bool cut,
                                         const ContentSink &sink, bool stopAtUnreadable)
{
    ContentFeedResult result;
    const quint64 blockBytes = BlockBytes();
    if (!blockBytes)
        return result.Broken("the volume's block size is not known");
    static const std::vector<quint8> zeros(64 * 1024, 0);
    const auto feedZeros = [&](quint64 bytes, quint64 &left) {
        while (bytes > 0) {
            const quint32 n = quint32(qMin<quint64>(bytes, zeros.size()));
            bytes -= n;
            // Lowered before the call, because the sink is told how many bytes are still to come
            // after this piece.
            left -= n;
            if (!result.Feed(sink, zeros.data(), n, left))
                return false;
        }
        return true;
    };
    const SectorRead read = VolumeRead();
    const quint32 pieceSectors = qMax<quint32>(1, kPieceUnits / qMax<quint32>(1, SectorUnits));
    std::vector<quint8> buffer;
    const quint64 mapped = MappedEnd(runs, size);
    // Counts the bytes still to feed. For a size beyond the volume it ends with the last allocated
    // run.
    quint64 left = qMin(size, mapped);
    quint64 position = 0; // file block
    for (const ExtBlockRun *run = runs; run && left > 0; run = run->next) {
        // position is the file block reached so far; a run that starts before it would feed some
        // blocks twice.
        if (run->logicalBlock < position)
            return result.Broken("the file's blocks overlap");
        if (run->logicalBlock > position) {
            // Extent lists have no hole runs, so the gap shows only in the numbers: at position 4
            // a run for block 10 needs 6 blocks of zeros, 24576 bytes at 4096 each.
            const quint64 gap = qMin<quint64>(left, (run->logicalBlock - position) * blockBytes);
            if (!feedZeros(gap, left))
                return result;
            position = run->logicalBlock;
        }
        const quint64 bytes = qMin<quint64>(left, quint64(run->blockCount) * blockBytes);
        if (run->kind == ExtRunData) {
            // sectorOffset shifts the run for a file that does not begin on a block boundary.
            const qint64 sector = qint64(quint64(run->firstBlock) * SectorsPerBlock + sectorOffset);
            if (!FeedSectorRun(read, sector, bytes, pieceSectors, SectorBytes(), buffer, result, sink,
                               stopAtUnreadable, left))
                return result;
        } else if (!feedZeros(bytes, left)) {
            return result;
        }
        position += run->blockCount;
    }
    // A list that damage ended early tells nothing of the rest.
    if (cut && (left > 0 || size > mapped))
        return result.Broken("the file's block list is damaged");
    // The file ends in a hole. The first argument is copied, so the function may lower left while
    // it counts down its own number.
    if (left > 0)
        feedZeros(left, left);
    // No run backs the rest: a size beyond the mapping is not a hole.
    if (size > mapped && !result.stopped)
        result.Broken(kSizeBeyondDataText);
    return result;
}

// Picks the way to the data by the entry: the NTFS marker goes to the NTFS reader, any other
// dataStart is a FAT run, a signature find gets a rebuilt block list, and the rest is read through
// its inode.
ContentFeedResult LinuxFileSys::FeedExtFileContent(FoundEntry &entry, const ContentSink &sink, bool stopAtUnreadable)
{
    ContentFeedResult result;
    const quint64 size = entry.size;
    if (entry.dataStart == kNtfsRemnantBase) {
        NTFileSys *ntfs = gApp.NtfsReader;
        if (!ntfs)
            return result.Broken("the NTFS reader is not there");
        return ntfs->FeedRemnantFile(*this, NtfsSectorsPerCluster, entry, sink, stopAtUnreadable);
    }
    if (entry.dataStart != 0) {
        // A FAT remnant: one contiguous run from its first cluster.
        const quint64 sector = entry.dataStart + quint64(entry.sectorsPerCluster) * entry.location;
        const quint64 sectors = (size + SectorBytes() - 1) / SectorBytes();
        const quint64 volume = quint64(qMax<qint64>(0, VolumeSectorCount));
        if (sector >= volume && size > 0)
            return result.Broken("the file lies beyond the volume");
        // Only the part inside the volume is read. It is delivered first, and the missing rest is
        // reported afterwards.
        const quint64 fits = qMin(size, (volume - sector) * SectorBytes());
        quint64 left = size;
        std::vector<quint8> buffer;
        const quint32 piece = qMax<quint32>(1, kPieceUnits / qMax<quint32>(1, SectorUnits));
        if (!FeedSectorRun(VolumeRead(), qint64(sector), fits, piece, SectorBytes(), buffer, result, sink,
                           stopAtUnreadable, left))
            return result;
        if (sectors > volume - sector)
            return result.Broken("the file lies beyond the volume");
        return result;
    }
    ExtBlockRun *runs = nullptr;
    bool cut = false;
    // On a volume of block maps a file of more than 12 blocks has an
    // indirect block after its 12th: where none is recognised there, the
    // rest of the file lies elsewhere and is not taken from what follows.
    bool unlocated = false;
    if (entry.entryFlags & kEntryRemnantOrSignature) {
        const quint64 direct = 12ull * BlockBytes();
        unlocated = size > direct && InodeSize >= 256 && KeepsBlockMaps()
                    && !BlockMapFollows(qint64(entry.location));
        quint32 blocks = 0;
        // When the rest is not located, only the 12 direct blocks are asked for. FeedRuns still
        // gets the full size, so it reports the content as incomplete instead of ending quietly.
        runs = GetBlockMapList(qint64(unlocated ? direct : size), qint64(entry.location), &blocks, 0, 1);
        // What the located layout does not cover cannot be told.
        cut = true;
    } else {
        if (IsDeletedEntry(entry) && entry.location == ExtDeleted::NoInodeData)
            return result.Broken("the deleted file's inode no longer maps its data");
        const QByteArray inode = EntryInode(entry);
        if (inode.isEmpty())
            return result.Broken("the file's inode cannot be read");
        const auto *p = reinterpret_cast<const quint8 *>(inode.constData());
        const quint32 flags = Le32(p + ExtInode::Flags);
        // A symbolic link with a target under 60 bytes keeps the text in the block area. Without
        // this test the characters would be read as block numbers.
        const bool fastLink = (Le16(p + ExtInode::Mode) & 0xF000) == 0xA000 && InodeFileSize(p) < 60
                              && !(flags & (ExtInode::ExtentsFlag | ExtInode::InlineDataFlag));
        if ((flags & ExtInode::InlineDataFlag) || fastLink) {
            const QByteArray data = fastLink ? inode.mid(ExtInode::BlockArea, int(InodeFileSize(p))) : InlineData(inode);
            const quint64 n = qMin<quint64>(size, quint64(data.size()));
            // The sink is also told how many bytes are missing, so a short inline part does not
            // look like the end of the file.
            result.Feed(sink, reinterpret_cast<const quint8 *>(data.constData()), quint32(n), size - n);
            if (n < size && !result.stopped)
                result.Broken("the file's inline data is cut short");
            return result;
        }
        quint32 blocks = 0;
        runs = GetInodeBlockList(p, quint32(inode.size()), &blocks, &cut);
    }
    result = FeedRuns(runs, size, entry.sectorOffset, cut, sink, stopAtUnreadable);
    FreeBlockRuns(runs);
    // Replaces the general message about a damaged list with the actual reason.
    if (unlocated && result.broken)
        result.Broken("the blocks after its 12th are not located: no block map follows them");
    return result;
}

// Finds the sector of the source where the file's first byte lies, by the same kinds of entry as
// FeedExtFileContent, but without reading content. It returns false where there is no such sector.
bool LinuxFileSys::CameraMovieFirstSector(const FoundEntry &entry, qint64 *sector)
{
    const qint64 start = qMax<qint64>(0, VolumeStartSector);
    const quint64 volume = quint64(qMax<qint64>(0, VolumeSectorCount));
    // NTFS records inside the volume are found through the NTFS reader.
    if (entry.dataStart == kNtfsRemnantBase || entry.fsKind == FsNtfs)
        return false;
    quint64 relative = 0;
    if (entry.dataStart != 0) {
        relative = entry.dataStart + quint64(entry.sectorsPerCluster) * entry.location;
    } else if (entry.entryFlags & kEntryRemnantOrSignature) {
        relative = entry.location * SectorsPerBlock + entry.sectorOffset;
    } else {
        const QByteArray inode = EntryInode(entry);
        if (inode.isEmpty())
            return false;
        quint32 blocks = 0;
        ExtBlockRun *runs = GetInodeBlockList(reinterpret_cast<const quint8 *>(inode.constData()),
                                              quint32(inode.size()), &blocks);
        // A file that begins with a hole or an unwritten run has no first byte on the volume.
        const bool first = runs && runs->logicalBlock == 0 && runs->kind == ExtRunData;
        if (first)
            relative = quint64(runs->firstBlock) * SectorsPerBlock;
        FreeBlockRuns(runs);
        if (!first)
            return false;
    }
    if (!SectorsPerBlock || relative >= volume)
        return false;
    *sector = start + qint64(relative);
    return true;
}

// Gives -1 for an empty file and for one without a place on the volume, so callers must test for
// it before using the position.
qint64 LinuxFileSys::FirstDataByte(const FoundEntry &entry)
{
    qint64 sector = -1;
    if (entry.size == 0 || !CameraMovieFirstSector(entry, &sector))
        return -1;
    return SourceSectorByte(sector);
}

// Adds the content to CurrentHash, which the caller sets up beforehand and finishes afterwards.
// Without a hash or an entry nothing is read.
bool LinuxFileSys::HashFileData(FoundEntry *entry)
{
    if (!entry || !CurrentHash)
        return true;
    QCryptographicHash *hash = CurrentHash;
    FeedExtFileContent(*entry, [hash](const quint8 *data, quint32 bytes) {
        // Returning false from the sink ends the feed, so a stop request takes effect between two
        // pieces.
        if (gApp.ScanStopRequested)
            return false;
        hash->addData(reinterpret_cast<const char *>(data), int(bytes));
        return true;
    });
    return true;
}
