// The BTRFS deep scan: what the live trees no longer reach. The free-space
// tree gives the unused ranges; then every 512-byte sector of the volume is
// looked at once, in blocks of 16,384 sectors read with 64 sectors more for
// files that begin near a block's end. A sector that begins a leaf is read
// as a node and parsed like the quick scan's leaves, so that the old copies
// copy-on-write leaves behind bring back removed and overwritten directory
// items, inodes and extents; a sector inside a free range is offered to the
// signature engine, and the sectors of a file found there are passed over,
// into a later block too. The gathering of the quick scan then links and
// enters what was found.
//
// Everything read here is outside input: a leaf found on the disk is parsed
// within the bounds of its node, free ranges are kept inside the volume, a
// block that cannot be read is passed over, and every loop ends at the
// volume's end.
#include "fs/ext_btrfs/BTRFS.h"

#include "core/GlobalApp.h"
#include "fs/common/RawFileItem.h"
#include "fs/common/ReaderSource.h"
#include "fs/common/SectorTests.h"
#include "fs/common/SizingAhead.h"
#include "fs/common/WindowReadAhead.h"
#include "model/FoundEntry.h"
#include "model/FoundModel.h"
#include "signatures/engine/RawTypeDispatch.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <algorithm>
#include <limits>
#include <new>

using namespace btrfs;

namespace {

Q_LOGGING_CATEGORY(lcFreeRanges, "sx.btrfs.freeranges", QtWarningMsg)

QString Tr(const char *text)
{
    return QCoreApplication::translate("BTRFS", text);
}

constexpr quint64 kBlockSectors = 16384;
constexpr quint64 kReadSectors = 16448; // a block and 64 sectors beyond it
constexpr quint64 kCheckEvery = 4096;
const int kFullIdentification = 1;
constexpr qint64 kMaxOffset = std::numeric_limits<qint64>::max();

} // namespace

// --- The phases -------------------------------------------------------------------------------------

void BTRFS::RunDeepScan()
{
    SearchLostData();
}

void BTRFS::SearchLostData()
{
    FreeRanges.clear();
    ReadSuperblock();

    gApp.PhaseText = Tr("Phase 1 of 5");
    gApp.ScanPhase = 4;
    emit ProcessInfo(Tr("Gathering unused blocks information"));
    if (Superblock) {
        FindFreeSpaceTreeRoot(Superblock->rootTree);
        if (Superblock->freeSpaceTree)
            ReadFreeSpaceTree(Superblock->freeSpaceTree);
    }

    // A plain volume: its live trees first, so that what only older leaves
    // hold is told apart as deleted.
    if (Superblock && WholeFileSystem() && VolumeTreeRoot == 0 && !gApp.ScanStopRequested) {
        m_multiTreeDeep = true;
        emit ProcessInfo(Tr("Scanning for directory entries"));
        WalkVolumeTrees();
    }

    gApp.PhaseText = Tr("Phase 2 of 5");
    gApp.ScanPhase = 6;
    emit ProcessInfo(Tr("Scanning blocks for lost data"));
    ScanBlocksForLostData();
    m_oldLeaf = false;
    m_treeBits = 0;

    // The leaves were parsed while the blocks were read.
    gApp.PhaseText = Tr("Phase 3 of 5");
    gApp.ScanPhase = 1;
    emit ProcessInfo(Tr("Scanning leaf nodes for directory entries"));

    gApp.PhaseText = Tr("Phase 4 of 5");
    gApp.ScanPhase = 5;
    emit ProcessInfo(Tr("Gathering all files and folders information"));
    GatherFilesAndFolders();
    if (!SelectedFileParents.isEmpty())
        MarkSelectedFileFolders();
    // What the leaves name is listed: the finds by content follow.
    Roles.FileHeldRawFiles();
    if (!PendingFolders.isEmpty())
        FinalizeDataList();
}

// --- Phase 1: the free-space tree ---------------------------------------------------------------------

void BTRFS::FindFreeSpaceTreeRoot(quint64 rootTree)
{
    if (!Superblock)
        return;
    WalkTree(
        rootTree, &BTRFS::MapLogicalUnsigned,
        [&](qint64, const quint8 *leaf, quint32 items) {
            const quint32 nodeSize = Superblock->nodeSize;
            const quint32 usable = UsableItems(items, nodeSize);
            emit SetMaxProgressValue(items);
            for (quint32 i = 0; i < usable; ++i) {
                if (i % 10 == 0)
                    emit SetProgressValue(i);
                const ItemView item = ItemAt(leaf, nodeSize, i);
                if (item.key.type == KeyRootItem && item.key.objectId == kFreeSpaceTreeObjectId && item.data
                    && item.size >= 184)
                    Superblock->freeSpaceTree = Le64(item.data + 176);
            }
        },
        true);
    NodeSize = Superblock->nodeSize;
    VolumeStartSector = Superblock->volumeStartSector;
}

void BTRFS::ReadFreeSpaceTree(quint64 address)
{
    if (!Superblock || address == 0)
        return;
    const quint64 sectorBytes = SectorBytes();
    // Through a device set the ranges are logical: cut at the chunks' end.
    const qint64 volumeSectors = SourceSectorsRead();
    WalkTree(
        address, &BTRFS::MapLogicalUnsigned,
        [&](qint64, const quint8 *leaf, quint32 items) {
            const quint32 nodeSize = Superblock->nodeSize;
            const quint32 usable = UsableItems(items, nodeSize);
            emit SetMaxProgressValue(items);
            const size_t before = FreeRanges.size();
            for (quint32 i = 0; i < usable; ++i) {
                if (i % 10 == 0)
                    emit SetProgressValue(i);
                // Free-space extent items carry no data: the key says it all.
                const ItemView item = ItemAt(leaf, nodeSize, i);
                if (item.key.type != KeyFreeSpaceExtent || item.key.objectId > quint64(kMaxOffset))
                    continue;
                const qint64 p = MapLogicalAddress(qint64(item.key.objectId));
                if (p <= 0)
                    continue;
                const qint64 first = qint64(quint64(p) / sectorBytes);
                const quint64 length = item.key.offset / sectorBytes;
                if (length == 0 || (volumeSectors && first >= volumeSectors))
                    continue;
                qint64 end = length > quint64(kMaxOffset - first) ? kMaxOffset : first + qint64(length);
                if (volumeSectors)
                    end = qMin(end, volumeSectors);
                FreeRanges.push_back({first, end});
            }
            for (size_t k = before; k < FreeRanges.size(); ++k)
                qCDebug(lcFreeRanges).nospace()
                    << "Start: " << FreeRanges[k].firstSector << " End: " << FreeRanges[k].endSector;
        },
        true);
    // The tree is in logical order; chunks need not lie in that order on
    // the disk, and the block scan consumes the list from its head.
    std::stable_sort(FreeRanges.begin(), FreeRanges.end(),
                     [](const BtrfsFreeRange &a, const BtrfsFreeRange &b) { return a.firstSector < b.firstSector; });
}

// --- Phase 2: every sector ----------------------------------------------------------------------------

void BTRFS::ParseFoundLeaf(quint64 u, const quint8 *sector, quint64 inBuffer, std::vector<quint8> &node)
{
    // Without a superblock the leaf's own header tells its size.
    const quint32 nodeSize = Superblock ? Superblock->nodeSize
                                        : GuessLeafNodeSize(sector, quint32(qMin<quint64>(inBuffer, kMaxNodeSize)));
    if (!nodeSize)
        return;
    const quint8 *leaf = sector;
    if (inBuffer < nodeSize) {
        node.assign(nodeSize, 0);
        if (!ReadVolumeBytes(u * 512, node.data(), nodeSize))
            return;
        leaf = node.data();
    }
    const NodeHeader header = ReadNodeHeader(leaf);
    if (header.level != 0)
        return;
    if (m_multiTreeDeep) {
        if (!TakeOldLeaf(qint64(u * 512), leaf))
            return;
        m_oldLeaf = true;
    }
    ++DeepLeavesParsed;
    DeepNodeSize = nodeSize;
    ParseFsTreeLeaf(qint64(u * 512), leaf, header.itemCount, true);
}

bool BTRFS::OfferFreeSector(qint64 s, const quint8 *sector, quint64 *skip)
{
    *skip = 0;
    if (!gApp.SignatureSearchOn || StartsWithZeros(sector)
        || !ReaderDispatch::MayIdentify(sector, SectorBytes(), RemovableMedia != 0))
        return false;
    const quint64 absolute = quint64(s) + quint64(qMax<qint64>(SourceStart, 0));
    RawFileItem item;
    QString name;
    quint8 found = 0;
    qint64 bytes = 0;
    const auto identify = [&](char16_t *extension, FoundEntry *t, quint8 *f) {
        return IdentifyRawFile(sector, extension, t, absolute, f);
    };
    if (!IdentifyRawFileItem(identify, SourceSector(absolute), 0, &found, &bytes, item, name))
        return false;
    Roles.HoldRawFile(item);
    ++RawFileCount;
    if (found && bytes > 0)
        *skip = (quint64(bytes) + 511) / 512;
    return true;
}

bool BTRFS::ReadScanBlock(quint64 offset, quint8 *buffer, quint32 bytes)
{
    if (!m_devices)
        return ReadVolumeBytes(offset, buffer, bytes);
    if (ReadVolumeBytes(offset, buffer, bytes))
        return true;
    // A block that reaches between chunks, or into strips of a missing
    // member: what reads of it, 64 KiB at a time, the rest left as zeros.
    constexpr quint32 kPiece = 65536;
    bool any = false;
    for (quint32 done = 0; done < bytes;) {
        const quint64 at = offset + done;
        const quint32 piece = quint32(qMin<quint64>(bytes - done, kPiece - at % kPiece));
        if (m_devices->ChunkAt(at) && ReadVolumeBytes(at, buffer + done, piece))
            any = true;
        else
            std::fill(buffer + done, buffer + done + piece, quint8(0));
        done += piece;
    }
    return any;
}

// The blocks read (and their free sectors sized) ahead on reading threads.
// Through a device set a block is read in parts of whole data sectors (for
// their checksums), each from the first place its pieces lie (the first
// copy, a strip itself): as the one read of the block gives them. When a
// part does not read so (a copy or a rebuild would be tried), the block is
// read as the scan's thread reads it.
class BTRFS::BlockReadHost : public WindowReadAhead::Host
{
public:
    explicit BlockReadHost(BTRFS &reader) : r(reader) {}
    bool ReadWindow(quint64 start, quint64 span, quint64 readUnits, quint8 *buffer) override
    {
        return r.ReadScanBlock(start * 512, buffer, quint32(readUnits * 512))
               || (readUnits > span && r.ReadScanBlock(start * 512, buffer, quint32(span * 512)));
    }
    bool ReadPart(quint64 start, quint64 units, quint8 *buffer) override
    {
        if (!r.m_devices)
            return r.ReadScanBlock(start * 512, buffer, quint32(units * 512));
        // As ReadVolumeBytes, the set opened and its sums loaded before.
        const quint64 offset = start * 512;
        const quint32 bytes = quint32(units * 512);
        return r.m_devices->ReadFirstChoice(offset, buffer, bytes)
               && (r.m_dataSums.empty() || r.VerifyDataSectors(offset, buffer, bytes));
    }
    quint64 PartStart(quint64 unit, quint64 end) override
    {
        if (!r.m_devices)
            return unit;
        // Whole data sectors and whole sectors of the source.
        const quint64 sector = r.Superblock ? r.Superblock->sectorSize : kDefaultSectorSize;
        const quint64 align = qMax<quint64>(sector, quint64(r.SectorBytes()));
        if (!align || (align & (align - 1)) || unit > (std::numeric_limits<quint64>::max() - align) / 512)
            return end;
        const quint64 at = (unit * 512 + align - 1) / align * align / 512;
        return qMin(at, end);
    }

private:
    BTRFS &r;
};

std::unique_ptr<WindowReadAhead> BTRFS::MakeBlockReadAhead(BlockReadHost &host, quint64 units, quint64 m,
                                                           std::unique_ptr<SizingAhead> &sizing)
{
    if (!gApp.SignatureSearchOn || WindowReadAhead::Threads() <= 0)
        return nullptr;
    // The reading threads read a device set as this thread does, through
    // state set up here once: the set opened, the data checksums loaded;
    // after that a read changes nothing the others read.
    if (m_devicesPending)
        OpenPendingDevices();
    if (m_devices && m_chunksRead && m_dataSumsState != 2)
        LoadDataChecksums();
    if (m_devicesPending || (m_devices && m_chunksRead && m_dataSumsState != 2))
        return nullptr;
    sizing = SizingAhead::Make(*this, m_dispatch.Get(RawEngine(), DispatchSource()), RawEngine(), SectorBytes());
    if (!sizing)
        return nullptr;
    std::vector<WindowReadAhead::Range> free;
    try {
        free.reserve(FreeRanges.size());
        for (const BtrfsFreeRange &range : FreeRanges)
            if (range.firstSector < range.endSector)
                free.push_back({range.firstSector, range.endSector});
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
    WindowReadAhead::Layout layout;
    layout.windowUnits = kBlockSectors;
    layout.readUnits = kReadSectors;
    layout.totalUnits = m;
    layout.unitsPerSector = quint32(units);
    layout.absoluteBase = qMax<qint64>(SourceStart, 0);
    return WindowReadAhead::Make(host, sizing.get(), layout, std::move(free));
}

void BTRFS::ScanBlocksForLostData()
{
    const quint64 units = SectorUnits ? SectorUnits : 1;
    const quint64 m = quint64(SourceSectorsRead()) * units; // 512-byte sectors
    emit SetMaxProgressValue(100);
    BlockReadHost host(*this);
    std::unique_ptr<SizingAhead> sizing;
    const std::unique_ptr<WindowReadAhead> ahead = MakeBlockReadAhead(host, units, m, sizing);
    // A volume smaller than a block read needs no more.
    std::vector<quint8> buffer;
    try {
        if (!ahead)
            buffer.assign(size_t(qMin(kReadSectors, m)) * 512, 0);
    } catch (const std::bad_alloc &) {
        return;
    }
    std::vector<quint8> node;
    bool stopped = false;
    quint64 n = 0;     // the block's first sector
    quint64 first = 0; // where the block's look starts (after a file found in an earlier block)
    // Every sector is looked at, those of a short last block too.
    while (!stopped && n < m) {
        if (WaitWhilePausedOrStopped())
            break;
        const quint64 span = qMin(kBlockSectors, m - n);
        const quint64 readSectors = qMin(kReadSectors, m - n);
        quint64 nextN = n + kBlockSectors;
        quint64 nextFirst = 0;
        const quint8 *data = buffer.data();
        const SizingAhead::Finds *finds = nullptr;
        bool read = false;
        if (first < span && ahead) {
            read = ahead->Take(n, &data, &finds);
        } else if (first < span) {
            std::fill(buffer.begin(), buffer.begin() + ptrdiff_t(readSectors * 512), quint8(0));
            // Sectors beyond the block that cannot be read do not cost the
            // block its own.
            read = host.ReadWindow(n, span, readSectors, buffer.data());
        }
        if (!read) {
            // Between the chunks of a device set nothing is mapped, and past
            // the end of a chunk's members nothing reads.
            if (m_devices)
                nextN = qMax(nextN, m_devices->NextReadable(n * 512) / 512 / kBlockSectors * kBlockSectors);
            n = nextN;
            first = 0;
            continue;
        }
        const SizingAhead::Scope scope(finds, sizing ? sizing->Owner() : nullptr);
        for (quint64 j = first; j < span; ++j) {
            const quint64 u = n + j;
            if (j % kCheckEvery == 0 || j == first) {
                CheckLowMemory();
                if (gApp.ScanStopRequested) {
                    stopped = true;
                    break;
                }
                emit ProcessInfo(Tr("Reading Sector ") + QString::number(u) + Tr(" of ") + QString::number(m));
                emit SetProgressValue(static_cast<unsigned long>(u * 100 / m));
            }
            const quint8 *sector = data + j * 512;
            if (LooksLikeLeafStart(sector)) {
                ParseFoundLeaf(u, sector, (readSectors - j) * 512, node);
                if (gApp.ScanStopRequested) {
                    stopped = true;
                    break;
                }
                continue;
            }
            // The signature engine reads whole sectors of the source.
            if (u % units)
                continue;
            const qint64 s = qint64(u / units);
            // The end sector is the first one past the range: in use (often
            // by the next file), never offered.
            while (!FreeRanges.empty() && FreeRanges.front().endSector <= s)
                FreeRanges.pop_front();
            if (FreeRanges.empty() || s < FreeRanges.front().firstSector)
                continue;
            if (WaitWhilePausedOrStopped()) {
                stopped = true;
                break;
            }
            quint64 skip = 0;
            if (!OfferFreeSector(s, sector, &skip) || skip <= 1)
                continue;
            const quint64 after = j + skip;
            if (after < span) {
                j = after - 1;
                continue;
            }
            // On in a later block, at the sector after the file.
            const quint64 beyond = after - kBlockSectors;
            nextN = n + kBlockSectors * (1 + beyond / kBlockSectors);
            nextFirst = beyond % kBlockSectors;
            break;
        }
        n = nextN;
        first = nextFirst;
    }
    buffer.clear();
    buffer.shrink_to_fit();
    if (gApp.ScanStopRequested) {
        // What was found is still linked and entered.
        gApp.ScanWasStopped = 1;
        gApp.ScanStopRequested = 0;
    }
    gApp.ScanPhase = 1;
    emit ProcessInfo(Tr("Scanning file system records..."));
}

// --- Files found by their content --------------------------------------------------------------------

ReaderDispatch::Source BTRFS::DispatchSource()
{
    ReaderDispatch::Source source;
    source.drive = DriveNumber;
    source.start = SourceStart;
    source.sectors = SourceSectorsRead();
    source.removable = RemovableMedia != 0;
    if (m_devices) {
        source.alternateRead = [this](qint64 at, void *buffer, quint32 bytes) {
            return ReadLogicalSourceBytes(at, buffer, bytes);
        };
    } else if (SourceImageRead) {
        source.alternateRead = [this](qint64 at, void *buffer, quint32 bytes) {
            return ReadSourceBytes(at, buffer, bytes);
        };
    }
    return source;
}

bool BTRFS::MatchFileHeader(const quint8 *sector)
{
    return !m_dispatch.Match(RawEngine(), DispatchSource(), sector, SectorBytes()).empty();
}

bool BTRFS::IdentifyRawFile(const quint8 *sector, char16_t *extension, FoundEntry *entry, quint64 absoluteSector,
                            quint8 *found)
{
    if (!sector)
        return false;
    return m_dispatch.Identify(RawEngine(), DispatchSource(), Mutex, sector, SectorBytes(), extension,
                               entry ? &kFullIdentification : nullptr, entry, absoluteSector, false, found);
}

void BTRFS::AddRawFileEntry(FoundEntry &entry, const QString &name)
{
    if (CategoryLimited() && !IsExtensionSelected(RawEntryName(name, entry.id)))
        return;
    if (!gApp.FoundListHead)
        CreateRootEntry(RootKindBtrfs);
    FoundEntry *e = Roles.FileRawDataEntry(entry, name);
    if (!e)
        return;
    if (CategoryLimited())
        SelectedFileParents.insert(e->parentId, e->parentId);
    NoteParentRef(e->parentId);
}
