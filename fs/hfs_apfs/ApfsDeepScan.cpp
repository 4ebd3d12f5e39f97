// The APFS deep scan: the newest checkpoint's space manager gives the free
// blocks (chunk-info blocks, their bitmaps walked least significant bit
// first), then every 512-byte unit of the container is looked at. A unit
// that starts a file-system tree leaf is read as a block and parsed like a
// live leaf, so old and deleted leaves give back deleted files and folders;
// a unit inside a free range is matched against the file signatures, and a
// file found there is filed under "Raw Data" and passed over.
//
// Everything read here is outside input: counts and offsets are checked
// against the block before use, the space manager is looked for at most
// four more times, and a window that cannot be read is passed over.
#include "fs/hfs_apfs/QAPFS.h"

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "disk/SectorAccess.h"
#include "fs/common/NodeChain.h"
#include "fs/common/RawFileItem.h"
#include "fs/common/SectorTests.h"
#include "fs/common/SizingAhead.h"
#include "fs/common/WindowReadAhead.h"
#include "fs/common/ReaderLoop.h"
#include "fs/common/ReaderSource.h"
#include "fs/hfs_apfs/AesXtsContext.h"
#include "model/FoundEntry.h"
#include "model/FoundModel.h"
#include "signatures/engine/RawFileSys.h"
#include "signatures/engine/RawTypeDispatch.h"

#include <QCoreApplication>
#include <QMap>
#include <QMutexLocker>

#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <vector>

namespace {

constexpr quint32 kNxMagic = 0x4253584E; // "NXSB"
constexpr quint32 kMaxSpacemanRetries = 4;
constexpr quint32 kChunkEntryBytes = 32;
constexpr quint32 kChunkEntriesAt = 40;
constexpr quint32 kCheckpointMappingsAt = 40;
constexpr quint32 kCheckpointMappingBytes = 40;
constexpr quint32 kApfsTypeSpaceman = 5;
constexpr quint32 kApfsTypeChunkInfoAddresses = 6;
// Space manager (main device): chunk-info block count, chunk-info address
// block count, the offset of their address array.
constexpr quint32 kSpacemanCibCountAt = 64;
constexpr quint32 kSpacemanCabCountAt = 68;
constexpr quint32 kSpacemanAddressOffsetAt = 80;
// A chunk-info address block: its count of chunk-info block addresses, then
// the addresses.
constexpr quint32 kCabCountAt = 36;
constexpr quint32 kCabAddressesAt = 40;
// The most blocks a space manager object is read over (its address array
// grows with the container).
constexpr quint32 kMaxSpacemanBlocks = 16;

QString Tr(const char *text)
{
    return QCoreApplication::translate("QAPFS", text);
}

bool Limited()
{
    return CategoryFilterActive(gApp.ScanCategoryFlags);
}

bool CarriesNx(const quint8 *block)
{
    return ReadLittleEndian32(block + 32) == kNxMagic;
}

} // namespace

bool IsApfsLeafCandidate(const quint8 *unit, quint64 idLimit)
{
    // A tree's root node carries the B-tree type (2), every other node the
    // node type (3); either may carry the encrypted-object flag.
    const quint32 type = ReadLittleEndian32(unit + 24) & ~kApfsEncryptedObjectFlag;
    if (ReadLittleEndian32(unit + 28) != kApfsSubtypeFsTree)
        return false;
    const quint32 flagsAndLevel = ReadLittleEndian32(unit + 32);
    // A leaf at level 0: a non-root leaf, or a root leaf (a small tree is
    // one root leaf).
    if (!((type == 3 && flagsAndLevel == 2) || (type == 2 && flagsAndLevel == 3)))
        return false;
    const quint32 keys = ReadLittleEndian32(unit + 36);
    if (keys < 1 || keys > kApfsMaxLeafKeys)
        return false;
    const quint64 oid = ReadLittleEndian64(unit + 8);
    return oid != 0 && oid <= idLimit;
}

// --- Container reads ----------------------------------------------------------------------------

bool QAPFS::ReadContainerUnits(quint64 position, quint32 units, quint8 *buffer)
{
    if (!buffer || units == 0)
        return false;
    if (BlockSourceOverride) {
        const quint32 unitsPerBlock = qMax<quint32>(BlockSize / 512, 1);
        std::vector<quint8> block(BlockSize, 0);
        bool any = false;
        for (quint64 at = position; at < position + units;) {
            const quint64 b = at / unitsPerBlock;
            const quint32 skip = quint32(at % unitsPerBlock);
            const quint32 take = quint32(qMin<quint64>(unitsPerBlock - skip, position + units - at));
            std::fill(block.begin(), block.end(), 0);
            if (BlockSourceOverride(b, block.data()))
                any = true;
            std::memcpy(buffer + (at - position) * 512, block.data() + skip * 512, size_t(take) * 512);
            at += take;
        }
        return any;
    }
    const quint32 sectorUnits = SectorUnits ? SectorUnits : 1;
    if (position % sectorUnits || units % sectorUnits)
        return false;
    const qint64 sector = qint64(position / sectorUnits) + qMax<qint64>(VolumeStartSector, 0);
    return ReadWriteSectorsApfs(sectorUnits, 0, DriveNumber, sector, buffer, units * 512) > 0;
}

// --- Checkpoints and the space manager ------------------------------------------------------------

void QAPFS::ReadContainerSuperblock()
{
    std::vector<quint8> head(qMax<quint32>(BlockSize, kApfsNodeBytes), 0);
    if (!ReadContainerBlock(0, head.data(), false) || !CarriesNx(head.data()))
        return;
    const quint32 blockSize = ReadLittleEndian32(&head[36]);
    BlockCount = ReadLittleEndian64(&head[40]);
    ContainerObjectMapOid = ReadLittleEndian64(&head[160]);
    CheckpointDescBlocks = ReadLittleEndian32(&head[104]);
    CheckpointDescBase = ReadLittleEndian64(&head[112]);
    NextObjectId = ReadLittleEndian64(&head[88]);
    if (blockSize != BlockSize)
        return; // blocks of another size are not read by this reader
    FindLatestCheckpoint(CheckpointDescBase, CheckpointDescBlocks, BlockSize);
    if (NewestCheckpointXid && NewestCheckpointOmap)
        ReadSpaceManager(CheckpointDescBase, CheckpointDescBlocks, BlockSize, NewestCheckpointXid, NewestCheckpointOmap);
}

bool QAPFS::ReadDescriptorArea(quint64 base, quint32 blocks, std::vector<quint8> &area, quint32 &first)
{
    // The area is taken as contiguous; the high bit (a tree of blocks) is not
    // followed.
    blocks &= 0x7FFFFFFFu;
    if (blocks == 0 || blocks > 65536 || BlockSize == 0)
        return false;
    area.assign(size_t(blocks) * BlockSize, 0);
    for (quint32 i = 0; i < blocks; ++i)
        if (!ReadContainerBlock(base + i, &area[size_t(i) * BlockSize], false))
            return false;
    if (blocks > 1 && CarriesNx(&area[BlockSize]))
        first = 1;
    else if (CarriesNx(&area[0]))
        first = 0;
    else
        return false;
    return true;
}

void QAPFS::FindLatestCheckpoint(quint64 base, quint32 blocks, quint32 blockSize)
{
    Q_UNUSED(blockSize);
    NewestCheckpointXid = NewestCheckpointOmap = 0;
    std::vector<quint8> area;
    quint32 first = 0;
    if (!ReadDescriptorArea(base, blocks, area, first))
        return;
    QMap<quint64, quint64> byXid; // transaction id -> object-map id
    const quint32 count = quint32(area.size() / BlockSize);
    for (quint32 i = first; i < count; i += 2) {
        const quint8 *b = &area[size_t(i) * BlockSize];
        if (!CarriesNx(b))
            continue;
        auto *node = new ApfsCheckpointNode;
        node->objectMapOid = ReadLittleEndian64(b + 160);
        node->xid = ReadLittleEndian64(b + 16);
        AppendToChain(CheckpointList, CheckpointListTail, node);
        byXid.insert(node->xid, node->objectMapOid);
    }
    if (!byXid.isEmpty()) {
        NewestCheckpointXid = byXid.lastKey();
        NewestCheckpointOmap = byXid.last();
    }
    FreeChain(CheckpointList, CheckpointListTail);
}

void QAPFS::ReadSpaceManager(quint64 base, quint32 blocks, quint32 blockSize, quint64 xid, quint64 omapOid)
{
    Q_UNUSED(blockSize);
    std::vector<quint8> area;
    quint32 first = 0;
    if (!ReadDescriptorArea(base, blocks, area, first))
        return;
    const quint32 count = quint32(area.size() / BlockSize);
    quint64 oid = 0, paddr = 0;
    quint32 spacemanBytes = 0;
    for (quint32 i = first; i < count; i += 2) {
        const quint8 *b = &area[size_t(i) * BlockSize];
        if (i == 0 || !CarriesNx(b) || ReadLittleEndian64(b + 16) != xid || ReadLittleEndian64(b + 160) != omapOid)
            continue;
        // The checkpoint map before it: the mapping of the space manager
        // (the superblock's space-manager id, or that object type), which
        // need not be the map's first (mkapfs puts the reaper first).
        const quint8 *map = b - BlockSize;
        const quint64 spaceman = ReadLittleEndian64(b + 152);
        const quint32 mappings = ReadLittleEndian32(map + 36);
        spacemanBytes = 0;
        for (quint32 m = 0; m < mappings; ++m) {
            const quint64 at = kCheckpointMappingsAt + quint64(m) * kCheckpointMappingBytes;
            if (at + kCheckpointMappingBytes > BlockSize)
                break;
            const quint8 *e = map + at;
            if ((ReadLittleEndian32(e) & 0xFFFF) == kApfsTypeSpaceman || ReadLittleEndian64(e + 24) == spaceman) {
                oid = ReadLittleEndian64(e + 24);
                paddr = ReadLittleEndian64(e + 32);
                spacemanBytes = ReadLittleEndian32(e + 8);
                break;
            }
        }
        break;
    }
    if (oid == 0 || paddr == 0)
        return;
    CollectChunkInfoAddresses(paddr, oid, spacemanBytes);
    const bool listed = ChunkInfoList != nullptr;
    for (const ApfsAddressNode *n = ChunkInfoList; n; n = n->next)
        ReadChunkInfoBlock(n->address, BlockSize);
    FreeChain(ChunkInfoList, ChunkInfoListTail);
    if (!listed && SpacemanRetryCount < kMaxSpacemanRetries) {
        ++SpacemanRetryCount;
        ReadContainerSuperblock();
    }
}

void QAPFS::NoteSpaceManagerDamage(const QString &sentence)
{
    if (!SpaceManagerNotes.contains(sentence))
        SpaceManagerNotes << sentence;
}

void QAPFS::CollectChunkInfoAddresses(quint64 paddr, quint64 oid, quint32 objectBytes)
{
    // The object over as many blocks as its mapping gives (at least one, at
    // most kMaxSpacemanBlocks); a later block that cannot be read leaves
    // the array to the blocks read.
    const quint32 wanted = qBound<quint32>(1, (objectBytes + BlockSize - 1) / qMax<quint32>(BlockSize, 1),
                                           kMaxSpacemanBlocks);
    std::vector<quint8> sm(BlockSize, 0);
    if (!ReadContainerBlock(paddr, sm.data(), false) || ReadLittleEndian64(&sm[8]) != oid)
        return;
    for (quint32 i = 1; i < wanted && paddr <= std::numeric_limits<quint64>::max() - i; ++i) {
        std::vector<quint8> next(BlockSize, 0);
        if (!ReadContainerBlock(paddr + i, next.data(), false))
            break;
        sm.insert(sm.end(), next.begin(), next.end());
    }
    const quint64 smBytes = sm.size();
    const quint32 cibs = ReadLittleEndian32(&sm[kSpacemanCibCountAt]);
    const quint32 cabs = ReadLittleEndian32(&sm[kSpacemanCabCountAt]);
    const quint64 offset = ReadLittleEndian32(&sm[kSpacemanAddressOffsetAt]);
    // Without address blocks the array holds the chunk-info blocks' own
    // addresses; with them (large containers) those of the address blocks.
    const quint32 listed = cabs ? cabs : cibs;
    if (offset + quint64(listed) * 8 > smBytes)
        NoteSpaceManagerDamage(Tr("The space manager lists more chunk-info addresses than it holds; only those it "
                                  "holds are read."));
    for (quint32 n = 0; n < listed && offset + 8 * (quint64(n) + 1) <= smBytes; ++n) {
        const quint64 address = ReadLittleEndian64(&sm[size_t(offset + 8 * quint64(n))]);
        if (cabs == 0) {
            auto *node = new ApfsAddressNode;
            node->address = address;
            AppendToChain(ChunkInfoList, ChunkInfoListTail, node);
            continue;
        }
        std::vector<quint8> cab(BlockSize, 0);
        if (BlockCount && address >= BlockCount) {
            NoteSpaceManagerDamage(Tr("A chunk-info address block of the space manager lies outside the container; "
                                      "its free space is not searched."));
            continue;
        }
        if (!ReadContainerBlock(address, cab.data(), false) || ReadLittleEndian64(&cab[8]) != address
            || (ReadLittleEndian32(&cab[24]) & 0xFFFF) != kApfsTypeChunkInfoAddresses) {
            NoteSpaceManagerDamage(Tr("A chunk-info address block of the space manager cannot be read; its free "
                                      "space is not searched."));
            continue;
        }
        const quint32 inCab = ReadLittleEndian32(&cab[kCabCountAt]);
        for (quint32 c = 0; c < inCab; ++c) {
            const quint64 at = kCabAddressesAt + quint64(c) * 8;
            if (at + 8 > BlockSize)
                break;
            auto *node = new ApfsAddressNode;
            node->address = ReadLittleEndian64(&cab[size_t(at)]);
            AppendToChain(ChunkInfoList, ChunkInfoListTail, node);
        }
    }
}

void QAPFS::ReadChunkInfoBlock(quint64 address, quint32 blockSize)
{
    Q_UNUSED(blockSize);
    std::vector<quint8> b(BlockSize, 0);
    if (BlockCount && address >= BlockCount) {
        NoteSpaceManagerDamage(
            Tr("A chunk-info block of the space manager lies outside the container; its free space is not searched."));
        return;
    }
    if (BlockSize < kChunkEntriesAt || !ReadContainerBlock(address, b.data(), false) || ReadLittleEndian64(&b[8]) != address)
        return;
    const quint32 entries = ReadLittleEndian32(&b[36]);
    for (quint32 i = 0; i < entries; ++i) {
        const quint64 at = kChunkEntriesAt + quint64(i) * kChunkEntryBytes;
        if (at + kChunkEntryBytes > BlockSize)
            break;
        const quint8 *e = &b[size_t(at)];
        const quint64 firstBlock = ReadLittleEndian64(e + 8);
        const quint32 blockCount = ReadLittleEndian32(e + 16);
        const quint32 freeCount = ReadLittleEndian32(e + 20);
        const quint64 bitmap = ReadLittleEndian64(e + 24);
        if (bitmap > 0) {
            ScanFreeBitmap(bitmap, firstBlock, blockCount, freeCount, BlockSize);
        } else if (blockCount > 0 && firstBlock <= std::numeric_limits<quint64>::max() - blockCount) {
            auto *range = new ApfsFreeRange;
            range->firstBlock = firstBlock;
            range->endBlock = firstBlock + blockCount;
            AppendToChain(FreeRangeList, FreeRangeListTail, range);
        }
    }
}

void QAPFS::ScanFreeBitmap(quint64 bitmap, quint64 firstBlock, quint32 blockCount, quint32 freeCount, quint32 blockSize)
{
    Q_UNUSED(blockSize);
    if (freeCount == 0 || firstBlock > std::numeric_limits<quint64>::max() - blockCount)
        return;
    std::vector<quint8> b(BlockSize, 0);
    if (!ReadContainerBlock(bitmap, b.data(), false))
        return;
    const quint64 bits = qMin<quint64>(blockCount, quint64(BlockSize) * 8);
    quint64 seen = 0;
    bool inRun = false;
    quint64 runStart = 0;
    auto close = [&](quint64 end) {
        auto *range = new ApfsFreeRange;
        range->firstBlock = firstBlock + runStart;
        range->endBlock = firstBlock + end;
        AppendToChain(FreeRangeList, FreeRangeListTail, range);
        inRun = false;
    };
    for (quint64 bit = 0; bit < bits; ++bit) {
        const bool used = (b[size_t(bit / 8)] >> (bit % 8)) & 1;
        if (used) {
            if (inRun)
                close(bit);
            continue;
        }
        if (!inRun) {
            inRun = true;
            runStart = bit;
        }
        if (++seen >= freeCount) {
            close(bit + 1);
            break;
        }
    }
    if (inRun)
        close(bits);
    FreeBitsSeen += seen;
}

// --- The sector scan --------------------------------------------------------------------------------

void QAPFS::ParseFoundNode(ApfsFoundNode *node)
{
    if (!node)
        return;
    WaitWhilePausedOrStopped();
    const quint32 unitsPerBlock = qMax<quint32>(BlockSize / 512, 1);
    std::vector<quint8> block(BlockSize, 0);
    if (BlockSize < kApfsNodeBytes || !ReadContainerUnits(quint64(node->position), unitsPerBlock, block.data()))
        return;
    ApfsNodeShape shape;
    if (!ParseApfsNodeShape(block.data(), block.size(), shape) || shape.level != 0)
        return;
    ParseLeafRecords(block.data(), quint32(block.size()), BuildApfsLeafToc(block.data(), block.size()));
}

bool QAPFS::TestFreeUnit(quint64 position, const quint8 *unit, quint64 *skipUnits)
{
    *skipUnits = 0;
    const quint32 sectorUnits = SectorUnits ? SectorUnits : 1;
    if (position % sectorUnits)
        return false;
    const quint64 s = position / sectorUnits;
    const quint64 spb = qMax<quint64>(BlockSize / (sectorUnits * 512), 1);
    while (FreeRangeList && FreeRangeList->endBlock * spb <= s) {
        ApfsFreeRange *gone = FreeRangeList;
        FreeRangeList = gone->next;
        if (!FreeRangeList)
            FreeRangeListTail = nullptr;
        delete gone;
    }
    if (!FreeRangeList || s < FreeRangeList->firstBlock * spb)
        return false;
    if (!gApp.SignatureSearchOn || StartsWithZeros(unit))
        return false;
    const quint64 absolute = s + quint64(qMax<qint64>(VolumeStartSector, 0));
    RawFileItem item;
    QString name;
    quint8 goesOn = 0;
    qint64 bytes = 0;
    bool found = false;
    if (ReaderDispatch::MayIdentify(unit, SectorBytes(), RemovableMedia != 0)) {
        const auto identify = [&](char16_t *extension, FoundEntry *t, quint8 *f) {
            return IdentifyRawFile(unit, extension, t, absolute, f);
        };
        found = IdentifyRawFileItem(identify, SourceSector(absolute), 0, &goesOn, &bytes, item, name);
    }
    // The free blocks are the container's: a sibling volume's file lies
    // there as it is, a deleted file of the encrypted volume encrypted. The
    // bytes as they lie come first; a unit that starts no file so is tried
    // decrypted, and a file found that way is sized, shown and saved
    // decrypted (its entry says so).
    if (!found && DecryptsFoundData()) {
        const quint32 sectorBytes = SectorBytes();
        m_decryptedUnit.assign(unit, unit + sectorBytes);
        const quint8 *plain = m_decryptedUnit.data();
        if (Crypto->DecryptSectors(m_decryptedUnit.data(), sectorBytes, s) && !StartsWithZeros(plain)
            && ReaderDispatch::MayIdentify(plain, sectorBytes, RemovableMedia != 0)) {
            goesOn = 0;
            bytes = 0;
            const auto identify = [&](char16_t *extension, FoundEntry *t, quint8 *f) {
                return IdentifyDecryptedRawFile(plain, extension, t, absolute, f);
            };
            found = IdentifyRawFileItem(identify, SourceSector(absolute), 0, &goesOn, &bytes, item, name);
            if (found)
                item.entryFlags |= kEntryEncrypted;
        }
    }
    if (!found)
        return false;
    Roles.HoldRawFile(item);
    ++RawFileCount;
    if (bytes > 0)
        *skipUnits = (quint64(bytes) + 511) / 512;
    return true;
}

bool QAPFS::DecryptsFoundData() const
{
    return EncryptedVolume && !VolumeLocked && Crypto && Crypto->Unlocked();
}

bool QAPFS::ReadDecryptedSectors(qint64 sector, void *buffer, quint32 bytes)
{
    if (!buffer || bytes == 0 || !DecryptsFoundData())
        return false;
    const quint32 units = SectorUnits ? SectorUnits : 1;
    const quint32 sectorBytes = units * 512;
    const qint64 start = qMax<qint64>(VolumeStartSector, 0);
    if (sector < start)
        return false;
    const quint64 relative = quint64(sector - start);
    const quint64 sectors = (quint64(bytes) + sectorBytes - 1) / sectorBytes;
    if (relative >= quint64(std::numeric_limits<qint64>::max()) / (2ull * units) || sectors * units > 0xFFFFFFFFu / 512)
        return false;
    // Whole sectors are read and decrypted; a part of one at the end is
    // cut from a sector read on the side.
    std::vector<quint8> whole;
    auto *out = static_cast<quint8 *>(buffer);
    if (bytes % sectorBytes) {
        try {
            whole.assign(size_t(sectors * sectorBytes), 0);
        } catch (const std::bad_alloc &) {
            return false;
        }
        out = whole.data();
    }
    if (!ReadContainerUnits(relative * units, quint32(sectors * units), out)
        || !Crypto->DecryptSectors(out, sectors * sectorBytes, relative))
        return false;
    if (!whole.empty())
        std::memcpy(buffer, whole.data(), bytes);
    return true;
}

bool QAPFS::IdentifyDecryptedRawFile(const quint8 *plain, char16_t *extension, FoundEntry *entry,
                                     quint64 absoluteSector, quint8 *found)
{
    RawFileSys *engine = RawEngine();
    if (!plain || !entry || !engine || !DecryptsFoundData())
        return false;
    const std::function<bool(qint64, void *, quint32)> read = [this](qint64 at, void *buffer, quint32 bytes) {
        return ReadDecryptedSectors(at, buffer, bytes);
    };
    ReaderDispatch::Source source = ReaderDispatch::SourceOf(this);
    source.alternateRead = read;
    static const int kFullIdentification = 1;
    QMutexLocker lock(&Mutex);
    RawTypeDispatch *d = m_decryptedDispatch.Get(engine, source);
    if (!d)
        return false;
    // The size finders read through the engine: decrypted sectors while
    // this file is sized (under the identify lock, which every other use of
    // the engine takes too).
    struct SourceReadSwap
    {
        RawFileSys &engine;
        std::function<bool(qint64, void *, quint32)> kept;
        ~SourceReadSwap() { engine.SourceRead = std::move(kept); }
    } swap{*engine, std::move(engine->SourceRead)};
    engine->SourceRead = read;
    quint8 localFound = 0;
    const qint64 at = qint64(qMin<quint64>(absoluteSector, quint64(std::numeric_limits<qint64>::max())));
    if (!d->IdentifyRawFile(plain, SectorBytes(), extension, nullptr, &kFullIdentification, entry, at, 0, 0,
                            found ? found : &localFound))
        return false;
    gApp.RawFileExt = d->DetailText();
    return true;
}

// The windows read (and their free sectors sized) ahead on reading threads.
class QAPFS::WindowReadHost : public WindowReadAhead::Host
{
public:
    explicit WindowReadHost(QAPFS &reader) : r(reader) {}
    bool ReadWindow(quint64 start, quint64 span, quint64 readUnits, quint8 *buffer) override
    {
        Q_UNUSED(span);
        return r.ReadContainerUnits(start, quint32(readUnits), buffer);
    }
    bool ReadPart(quint64 start, quint64 units, quint8 *buffer) override
    {
        return r.ReadContainerUnits(start, quint32(units), buffer);
    }

private:
    QAPFS &r;
};

std::unique_ptr<WindowReadAhead> QAPFS::MakeWindowReadAhead(WindowReadHost &host, quint64 total,
                                                            std::unique_ptr<SizingAhead> &sizing)
{
    // The units are read as they lie (an encrypted container's too): any
    // thread may read them, and the finds sized there are those of the
    // bytes as they lie. A unit of an unlocked encrypted volume that starts
    // no file so is decrypted and sized on the scan's thread
    // (TestFreeUnit). Blocks that tests and the fuzzer hand over
    // (BlockSourceOverride) are read here only: their source need not allow
    // reads from several threads.
    if (BlockSourceOverride || !FreeRangeList || !gApp.SignatureSearchOn || WindowReadAhead::Threads() <= 0)
        return nullptr;
    sizing = SizingAhead::Make(*this, m_dispatch.Get(RawEngine(), ReaderDispatch::SourceOf(this)), RawEngine(),
                               SectorBytes());
    if (!sizing)
        return nullptr;
    const quint32 sectorUnits = SectorUnits ? SectorUnits : 1;
    const quint64 spb = qMax<quint64>(BlockSize / (sectorUnits * 512), 1);
    const quint64 most = quint64(std::numeric_limits<qint64>::max()) / spb;
    std::vector<WindowReadAhead::Range> free;
    try {
        for (const ApfsFreeRange *range = FreeRangeList; range; range = range->next)
            if (range->firstBlock < range->endBlock && range->firstBlock < most)
                free.push_back({qint64(range->firstBlock * spb), qint64(qMin(range->endBlock, most) * spb)});
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
    WindowReadAhead::Layout layout;
    layout.windowUnits = kApfsWindowUnits;
    layout.readUnits = kApfsWindowReadUnits;
    layout.totalUnits = total;
    layout.unitsPerSector = sectorUnits;
    layout.absoluteBase = qMax<qint64>(VolumeStartSector, 0);
    return WindowReadAhead::Make(host, sizing.get(), layout, std::move(free));
}

void QAPFS::ScanVolumeSectors()
{
    gApp.PhaseText = Tr("Phase 1 of 4");
    gApp.ScanPhase = 6;
    emit SetMaxProgress(100);
    quint64 total = BlockCount > std::numeric_limits<quint64>::max() / 8 ? 0 : BlockCount * 8;
    // A damaged block count never takes the scan past the source's end.
    if (!BlockSourceOverride && VolumeSectorCount > 0)
        total = qMin<quint64>(total, quint64(VolumeSectorCount) * (SectorUnits ? SectorUnits : 1));
    const quint32 unitsPerBlock = qMax<quint32>(BlockSize / 512, 1);
    WindowReadHost host(*this);
    std::unique_ptr<SizingAhead> sizing;
    const std::unique_ptr<WindowReadAhead> ahead = MakeWindowReadAhead(host, total, sizing);
    std::vector<quint8> window;
    try {
        if (!ahead)
            window.assign(size_t(kApfsWindowReadUnits) * 512, 0);
    } catch (const std::bad_alloc &) {
        return;
    }
    quint64 examined = 0;
    quint64 start = 0;
    quint64 offset = 0;
    bool stopped = false;
    // Windows of 16,384 units; the last one is as short as the container's
    // tail, so every unit is looked at.
    while (!stopped && start < total) {
        if (WaitWhilePausedOrStopped())
            break;
        const quint64 span = qMin<quint64>(kApfsWindowUnits, total - start);
        const quint32 readUnits = quint32(qMin<quint64>(span + (kApfsWindowReadUnits - kApfsWindowUnits), total - start));
        const quint8 *data = window.data();
        const SizingAhead::Finds *finds = nullptr;
        bool read;
        if (ahead) {
            read = ahead->Take(start, &data, &finds);
        } else {
            std::fill(window.begin(), window.end(), 0);
            read = ReadContainerUnits(start, readUnits, window.data());
        }
        if (!read) {
            start += kApfsWindowUnits;
            offset = 0;
            continue;
        }
        quint64 nextStart = start + kApfsWindowUnits;
        quint64 nextOffset = 0;
        const SizingAhead::Scope scope(finds, sizing ? sizing->Owner() : nullptr);
        for (quint64 at = offset; at < span; ++at) {
            const quint64 p = start + at;
            if (at % 4096 == 0) {
                CheckLowMemory();
                if (gApp.LowMemoryStop) {
                    stopped = true;
                    break;
                }
            }
            if (++examined % 512 == 0) {
                emit ProcessInfo(Tr("Reading Sector ") + QString::number(p) + Tr(" of ") + QString::number(total));
                emit SetProgress(static_cast<unsigned long>(total ? p * 100 / total : 0));
            }
            const quint8 *unit = data + size_t(at) * 512;
            if (IsApfsLeafCandidate(unit, qMax(BlockCount, NextObjectId))) {
                auto *node = new ApfsFoundNode;
                node->encrypted = 0;
                node->position = qint64(p);
                AppendToChain(FoundNodeList, FoundNodeListTail, node);
                if (at + unitsPerBlock <= readUnits) {
                    const quint8 *block = unit;
                    ApfsNodeShape shape;
                    if (ParseApfsNodeShape(block, BlockSize, shape) && shape.level == 0)
                        ParseLeafRecords(block, BlockSize, BuildApfsLeafToc(block, BlockSize));
                } else {
                    ParseFoundNode(node);
                }
                continue;
            }
            if (!FreeRangeList)
                continue;
            if (gApp.ScanStopRequested) {
                stopped = true;
                break;
            }
            quint64 skip = 0;
            if (TestFreeUnit(p, unit, &skip) && skip > 1) {
                const quint64 after = at + skip;
                if (after < span) {
                    at = after - 1;
                } else {
                    // On in a later window, right after the file.
                    const quint64 beyond = after - kApfsWindowUnits;
                    nextStart = start + kApfsWindowUnits * (1 + beyond / kApfsWindowUnits);
                    nextOffset = beyond % kApfsWindowUnits;
                    break;
                }
            }
        }
        start = nextStart;
        offset = nextOffset;
    }
    window.clear();
    window.shrink_to_fit();
    if (gApp.ScanStopRequested) {
        gApp.ScanWasStopped = 1;
        gApp.ScanStopRequested = 0;
    }
    gApp.PhaseText = Tr("Phase 2 of 4");
    gApp.ScanPhase = 1;
    emit ProcessInfo(Tr("Listing files and folders..."));
}

void QAPFS::RunDeepScan()
{
    FreeChain(FreeRangeList, FreeRangeListTail);
    ReadContainerSuperblock();
    ScanVolumeSectors();
    if (gApp.ScanStopRequested) {
        gApp.ScanWasStopped = 1;
        gApp.ScanStopRequested = 0;
    }
    const bool aborted = gApp.LowMemoryStop != 0;
    if (!aborted)
        ShareClonedExtents();
    if (!RecordList || aborted) {
        Roles.FileHeldRawFiles();
        return;
    }
    ListRecords();
    if (!SelectedParentSet.isEmpty())
        MarkSelectedAncestors();
    // What the records name is listed: the finds by content follow.
    Roles.FileHeldRawFiles();
    if (!ApfsFolderIndex.isEmpty())
        Roles.FinalizeDataList();
}

// --- Files found by their content -----------------------------------------------------------------

void QAPFS::AddRawFileEntry(FoundEntry &entry, const QString &name)
{
    if (Limited() && !IsExtensionSelected(RawEntryName(name, entry.id)))
        return;
    EnsureRootFolder();
    if (entry.parentId == 0)
        entry.parentId = 1;
    const qint64 limit = qint64(SectorBytes()) * qMax<qint64>(VolumeSectorCount, 0);
    if (SectorUnits && VolumeSectorCount > 0 && (qint64(entry.size) < 0 || qint64(entry.size) > limit))
        entry.size = 0;
    FoundEntry *e = Roles.FileRawDataEntry(entry, name);
    if (!e)
        return;
    if (Limited())
        SelectedParentSet.insert(e->parentId, e->parentId);
    NoteParent(e->parentId);
}
