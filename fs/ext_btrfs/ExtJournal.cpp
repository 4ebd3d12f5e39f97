// The ext3/ext4 journal as a store of older block copies: every descriptor
// block the log still holds (current or long since checkpointed) names the
// volume blocks whose copies follow it. A removed file whose inode the
// driver cleared is read through the newest copy of its inode table block
// that still maps its data; a folder block whose removed entries the driver
// wiped is searched in its copies.
#include "fs/ext_btrfs/LinuxFileSys.h"

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "model/FoundEntry.h"

#include <algorithm>

namespace {

constexpr quint32 kJournalMagic = 0xC03B3998;
constexpr quint32 kDescriptorBlock = 1;
constexpr quint32 kSuperblockV1 = 3;
constexpr quint32 kSuperblockV2 = 4;
constexpr quint32 kIncompat64Bit = 0x2;
constexpr quint32 kIncompatCsumV2 = 0x8;
constexpr quint32 kIncompatCsumV3 = 0x10;
constexpr quint32 kTagSameUuid = 0x2;
constexpr quint32 kTagLast = 0x8;
constexpr quint32 kHeaderBytes = 12;
constexpr quint32 kUuidBytes = 16;
// Of a larger journal only its first 128 MiB are read (the default journal
// of volumes up to 128 GiB, a few seconds of reading at most).
constexpr quint64 kMaxJournalBytes = quint64(128) << 20;

quint64 InodeSize64(const quint8 *inode)
{
    return ReadLittleEndian32(inode + ExtInode::SizeLow)
           | (quint64(ReadLittleEndian32(inode + ExtInode::SizeHigh)) << 32);
}

} // namespace

void LinuxFileSys::ReadJournalIndex()
{
    m_journalRead = true;
    m_journalCopies.clear();
    if (!(SuperblockField(ExtSb::FeatureCompat) & ExtSb::CompatHasJournal) || !SectorsPerBlock)
        return;
    const QByteArray inode = ReadInode(SuperblockField(ExtSb::JournalInode));
    if (inode.size() < ExtInode::BaseBytes)
        return;
    quint32 count = 0;
    ExtBlockRun *runs = GetInodeBlockList(reinterpret_cast<const quint8 *>(inode.constData()), quint32(inode.size()),
                                          &count);
    // The journal's blocks in log order (a hole has no place on the volume).
    const quint64 maxBlocks = kMaxJournalBytes / qMax<quint32>(1, BlockBytes());
    std::vector<quint64> place;
    for (const ExtBlockRun *r = runs; r && place.size() < maxBlocks; r = r->next)
        for (quint32 i = 0; i < r->blockCount && place.size() < maxBlocks; ++i)
            place.push_back(r->kind == ExtRunData ? quint64(r->firstBlock) + i : 0);
    FreeBlockRuns(runs);
    const quint32 blockBytes = BlockBytes();
    std::vector<quint8> block(blockBytes);
    if (place.empty() || place[0] == 0 || blockBytes < 1024 || !ReadBlock(place[0], 0, block.data(), SectorsPerBlock))
        return;
    const quint8 *sb = block.data();
    const quint32 type = ReadBigEndian32(sb + 4);
    if (ReadBigEndian32(sb) != kJournalMagic || (type != kSuperblockV1 && type != kSuperblockV2)
        || ReadBigEndian32(sb + 12) != blockBytes)
        return;
    // The log wraps at its own length; what lies past the blocks taken is not read.
    const quint64 logEnd = ReadBigEndian32(sb + 16);
    const quint64 maxLen = qMin<quint64>(logEnd, place.size());
    const quint64 first = ReadBigEndian32(sb + 20);
    const quint32 incompat = type == kSuperblockV2 ? ReadBigEndian32(sb + 40) : 0;
    if (first == 0 || first >= maxLen)
        return;
    const bool v3 = incompat & kIncompatCsumV3;
    const quint32 tagBytes = v3 ? 16 : (8 + ((incompat & kIncompat64Bit) ? 4 : 0));
    const quint32 tail = (incompat & (kIncompatCsumV2 | kIncompatCsumV3)) ? 4 : 0;
    const quint64 logBlocks = logEnd - first;
    // The log is read in windows of up to 256 blocks that lie one after
    // the other on the volume.
    constexpr quint64 kWindowBlocks = 256;
    std::vector<quint8> window;
    quint64 windowStart = 0, windowCount = 0;
    for (quint64 at = first; at < maxLen; ++at) {
        if (gApp.ScanStopRequested)
            return;
        if (place[at] == 0)
            continue;
        if (at < windowStart || at >= windowStart + windowCount) {
            quint64 n = 1;
            while (n < kWindowBlocks && at + n < maxLen && place[at + n] == place[at] + n)
                ++n;
            window.resize(size_t(n) * blockBytes);
            windowStart = at;
            windowCount = ReadBlock(place[at], 0, window.data(), quint32(n * SectorsPerBlock)) ? n : 0;
            if (windowCount == 0)
                continue;
        }
        const quint8 *d = window.data() + size_t(at - windowStart) * blockBytes;
        if (ReadBigEndian32(d) != kJournalMagic || ReadBigEndian32(d + 4) != kDescriptorBlock)
            continue;
        const quint32 sequence = ReadBigEndian32(d + 8);
        quint64 ordinal = 0;
        for (quint32 pos = kHeaderBytes; pos + tagBytes + tail <= blockBytes && ordinal < logBlocks;) {
            const quint8 *t = d + pos;
            quint64 target = ReadBigEndian32(t);
            const quint32 flags = v3 ? ReadBigEndian32(t + 4) : ReadBigEndian16(t + 6);
            if ((incompat & kIncompat64Bit))
                target |= quint64(ReadBigEndian32(t + 8)) << 32;
            pos += tagBytes;
            if (!(flags & kTagSameUuid))
                pos += kUuidBytes;
            ++ordinal;
            // The copy follows the descriptor in log order, wrapping to the log's start.
            const quint64 logical = first + (at - first + ordinal) % logBlocks;
            if (target < VolumeBlocks() && logical < place.size() && place[logical] != 0)
                m_journalCopies.insert(target, qMakePair(sequence, place[logical]));
            if (flags & kTagLast)
                break;
        }
    }
}

std::vector<quint64> LinuxFileSys::JournalCopiesOf(quint64 block)
{
    if (!m_journalRead)
        ReadJournalIndex();
    QList<QPair<quint32, quint64>> copies = m_journalCopies.values(block);
    // Newest first; sequence numbers compared as the journal wraps them.
    std::sort(copies.begin(), copies.end(), [](const QPair<quint32, quint64> &a, const QPair<quint32, quint64> &b) {
        return qint32(a.first - b.first) > 0;
    });
    std::vector<quint64> out;
    for (const auto &c : copies)
        if (std::find(out.begin(), out.end(), c.second) == out.end())
            out.push_back(c.second);
    return out;
}

QByteArray LinuxFileSys::InodeFrom(quint32 inode, quint64 volumeBlock)
{
    if (volumeBlock == 0)
        return ReadInode(inode);
    qint64 sector = 0;
    quint32 offset = 0;
    if (volumeBlock == ExtDeleted::NoInodeData || volumeBlock >= VolumeBlocks() || !LocateInode(inode, &sector, &offset)
        || !SectorsPerBlock)
        return QByteArray();
    const quint32 at = quint32(sector % SectorsPerBlock) * SectorBytes() + offset;
    std::vector<quint8> block(BlockBytes());
    if (at + InodeSize > block.size() || !ReadBlock(volumeBlock, 0, block.data(), SectorsPerBlock))
        return QByteArray();
    return QByteArray(reinterpret_cast<const char *>(block.data()) + at, int(InodeSize));
}

QByteArray LinuxFileSys::EntryInode(const FoundEntry &entry)
{
    return InodeFrom(entry.id, IsDeletedEntry(entry) ? entry.location : 0);
}

quint64 LinuxFileSys::JournalInodeCopy(quint32 inode, quint16 type, const quint32 *generation, QByteArray *copy)
{
    qint64 sector = 0;
    quint32 offset = 0;
    if (!SectorsPerBlock || !LocateInode(inode, &sector, &offset))
        return 0;
    for (const quint64 at : JournalCopiesOf(quint64(sector) / SectorsPerBlock)) {
        const QByteArray bytes = InodeFrom(inode, at);
        if (bytes.size() < ExtInode::BaseBytes)
            continue;
        const auto *p = reinterpret_cast<const quint8 *>(bytes.constData());
        if ((ReadLittleEndian16(p + ExtInode::Mode) & ExtInode::ModeTypeMask) != type
            || ReadLittleEndian16(p + ExtInode::LinksCount) == 0
            || (generation && ReadLittleEndian32(p + ExtInode::Generation) != *generation))
            continue;
        const bool inlined = ReadLittleEndian32(p + ExtInode::Flags) & ExtInode::InlineDataFlag;
        quint32 blocks = 0;
        ExtBlockRun *runs = inlined ? nullptr : GetInodeBlockList(p, quint32(bytes.size()), &blocks);
        bool maps = inlined;
        for (const ExtBlockRun *r = runs; r && !maps; r = r->next)
            maps = r->kind == ExtRunData;
        maps = maps && InodeSize64(p) > 0;
        FreeBlockRuns(runs);
        if (!maps)
            continue;
        if (copy)
            *copy = bytes;
        return at;
    }
    return 0;
}
