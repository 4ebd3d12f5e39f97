/*
 * Finds md RAID members on disks through their partition tables and superblocks and gathers them
 * into linked lists of arrays in gApp: Synology and plain Linux sets share one list, QNAP and
 * Asustor have one each. A finder handles one disk per call: it locates a partition, reads and
 * checks its superblock, then fills the array's geometry and the slot that the superblock's device
 * number names. An array is therefore complete only after the disks holding its members have been
 * visited. The later functions work from those lists to choose the read mode, place a logical
 * sector on a member and build block tables. No lock is taken here around the shared lists or walk
 * state.
 */
#include "disk/NasArrays.h"

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "disk/GptGuids.h"
#include "disk/NasSegment.h"
#include "disk/SectorAccess.h"
#include "disk/VirtualRaid.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Stored little-endian, so the disk holds the bytes FC 4E 2B A9, as in ProbeQnapArray's signature.
constexpr quint32 kMdMagic = 0xA92B4EFC;
constexpr quint64 kMdVersion12Offset = 4096; // a version 1.2 superblock, from its partition's start
// In 512-byte sectors: a disk with 4,096-byte sectors has this start at LBA 0x110000.
constexpr quint64 kAsustorRaidStart = 0x880000;
// Extended boot records followed before a chain counts as a loop.
constexpr int kMaxTables = 256;
// Sectors 2 to 62 are searched at most, which is 244 entries of 128 bytes on a disk with 512-byte
// sectors.
constexpr int kLastGptEntrySector = 62;

// Reads one disk in its own sector size. `units` is that size in steps of 512 bytes, so 8 stands
// for 4,096-byte sectors, and `drive` is the disk index plus 0x80.
struct DiskReader
{
    quint32 units = 1;
    quint8 drive = 0x80;

    // A `units` of 0 counts as 1, so it does not turn into a zero divisor where callers divide by
    // Bytes().
    quint32 Bytes() const { return (units ? units : 1) * 512; }
    // One sector; empty when the read fails.
    QByteArray Sector(qint64 lba) const
    {
        // The upper bound keeps one sector buffer within 64 KiB.
        if (lba < 0 || Bytes() > 65536)
            return {};
        QByteArray sector(int(Bytes()), '\0');
        if (!ReadWriteSectors(units, drive, lba, sector.data(), quint32(sector.size())))
            return {};
        return sector;
    }
};

const quint8 *Data(const QByteArray &b)
{
    return reinterpret_cast<const quint8 *>(b.constData());
}

// Also true for an empty array, so a caller that must tell a failed read from a blank sector tests
// isEmpty() first.
bool IsZero(const QByteArray &b)
{
    for (char c : b)
        if (c)
            return false;
    return true;
}

// A superblock whose fields can describe a member of `partitionSectors`.
bool UsableSuperblock(const MdSuperblockFields &f, quint64 partitionSectors)
{
    // Both numbers must fit in a byte: FillArray and SetMember mask them with 0xFF, and the device
    // number indexes Members.
    if (f.raidDisks < 1 || f.raidDisks > 254 || f.deviceNumber > 255)
        return false;
    if (f.dataOffset >= partitionSectors)
        return false;
    // FillArray multiplies this size by up to 254 members, and the bound keeps the product within
    // qint64.
    if (f.memberSectors > quint64(std::numeric_limits<qint64>::max() / 256))
        return false;
    if (f.level == 5 || f.level == 6) {
        // With these minimums the data member count, n - 1 or n - 2, is at least 1.
        const quint32 least = f.level == 5 ? 2 : 3;
        if (f.chunkSectors < 1 || f.chunkSectors > kMaxRaidStripeSectors || f.raidDisks < least)
            return false;
    }
    // Level 1 needs no chunk size. Levels not named here pass as well; PartitionSuperblock turns
    // them down afterwards through ReadableLevel.
    if ((f.level == 0 || f.level == 10) && (f.chunkSectors < 1 || f.chunkSectors > kMaxRaidStripeSectors))
        return false;
    return true;
}

// md's RAID 10 layout word: near copies in its low byte, far copies in the
// next, the "offset" flag in bit 16. Only near copies (far 1, no offset)
// are read here: mdadm's default.
quint32 Raid10NearCopies(quint32 layout, quint32 raidDisks)
{
    // Layout 0x102 splits into near 2 and far 1 with no offset flag, so the result is 2. A result
    // of 0 means the layout is not handled.
    const quint32 near = layout & 0xFF;
    const quint32 far = (layout >> 8) & 0xFF;
    if (far != 1 || (layout >> 16) != 0 || near < 1 || near > raidDisks)
        return 0;
    return near;
}

// The array fields a superblock gives; `geometry` false leaves SizeSectors,
// HasParity and LayoutCycleChunks as they are.
void FillArray(NasSegment &s, const MdSuperblockFields &f, quint32 units, bool geometry = true)
{
    const qint64 n = f.raidDisks & 0xFF;
    const qint64 size = qint64(f.memberSectors);
    s.MemberCount = quint32(n);
    s.RaidLevel = quint8(f.level);
    // md counts chunks in 512-byte sectors whatever the disks' sector size.
    s.ChunkSectors = f.chunkSectors;
    s.ChunkBytes = qint64(f.chunkSectors) * 512;
    s.SectorUnits = quint8(units);
    if (!geometry)
        return;
    switch (f.level) {
    case 5:
        // Four members of 1,000,000 sectors give 3,000,000 sectors. The parity position repeats
        // after 4 rows of 3 data chunks, so the cycle is 12.
        s.SizeSectors = size * (n - 1);
        s.HasParity = 1;
        s.LayoutCycleChunks = quint32((n - 1) * n);
        break;
    case 6:
        // Two members' worth goes to parity: five members leave 3 data chunks in a row and a cycle
        // of 15.
        s.SizeSectors = size * (n - 2);
        s.HasParity = 1;
        s.LayoutCycleChunks = quint32((n - 2) * n);
        break;
    case 1:
        // Every member holds the whole mirror; one member alone takes no room.
        s.SizeSectors = n >= 2 ? size : 0;
        s.HasParity = 0;
        // BuildNasParityLayout takes this as the number of blocks to list for a mirror, so two
        // members give 1.
        s.LayoutCycleChunks = quint32(n - 1);
        break;
    // Dividing and multiplying back drops a partial last chunk: a data area of 2,100 sectors in
    // chunks of 1,024 counts as 2,048 per member.
    case 0:
        // Every member's whole data area in chunks (members of one size:
        // one zone), one after the other.
        s.SizeSectors = f.chunkSectors ? qint64(f.dataSize / f.chunkSectors * f.chunkSectors) * n : 0;
        s.HasParity = 0;
        s.LayoutCycleChunks = 1;
        break;
    case 10: {
        const quint32 near = Raid10NearCopies(f.layout, f.raidDisks);
        // The member count is multiplied in before dividing by the copies, because the copies need
        // not divide it: 10 chunks on each of 3 members with 2 copies make 15 chunks, where 3 / 2
        // taken first would give 10.
        s.SizeSectors = near && f.chunkSectors ? size / f.chunkSectors * n / near * f.chunkSectors : 0;
        s.HasParity = 0;
        // For this level the field holds the number of copies, and NasStripeCopies reads it back
        // as such.
        s.LayoutCycleChunks = near;
        break;
    }
    // Other levels leave the three geometry fields as they were, which is zero in an array fresh
    // from NewArray.
    default:
        break;
    }
}

// Every byte is cleared, whatever defaults the struct declares, so Next is null and the new node
// can end a list. The callers link it into one of the gApp lists.
NasSegment *NewArray()
{
    auto *s = new NasSegment;
    std::memset(static_cast<void *>(s), 0, sizeof *s);
    return s;
}

void SetMember(NasSegment &s, const MdSuperblockFields &f, quint8 disk, qint64 start, qint64 length)
{
    // The superblock's device number picks the slot, so disks may be visited in any order, and
    // reading the same member again overwrites its slot instead of adding one.
    NasMember &m = s.Members[f.deviceNumber & 0xFF];
    m.Disk = disk;
    m.Start = start;
    m.Length = length;
}

// The superblock of a partition, read at byte `position` of the disk;
// false when unreadable, of a wrong magic or unusable for a partition of
// `partitionSectors` 512-byte sectors.
bool ReadSuperblock(const DiskReader &reader, quint64 position, quint64 partitionSectors, MdSuperblockFields &f)
{
    QByteArray bytes;
    // The order matters: parsing needs the bytes and the check needs the fields. On a failed check
    // `f` already holds the rejected values, so callers must not use it after false.
    return ReadMdSuperblockBytes(reader.units, reader.drive, position, bytes)
        && ParseMdSuperblock(Data(bytes), bytes.size(), f) && UsableSuperblock(f, partitionSectors);
}

// The byte of the disk where partition sector `lba` (of the disk's own
// size) begins; false when it leaves the 64-bit range.
bool ByteOfLba(const DiskReader &reader, quint64 lba, quint64 &byte)
{
    // Stopping at half the qint64 range leaves callers room to add the superblock's offset to the
    // result.
    if (lba > quint64(std::numeric_limits<qint64>::max()) / reader.Bytes() / 2)
        return false;
    byte = lba * reader.Bytes();
    return true;
}

// --- Synology ----------------------------------------------------------------

struct SynologyWalk
{
    DiskReader reader;
    // The index without the 0x80 that `reader.drive` carries; this is the form stored in
    // NasMember.
    quint8 disk = 0;
    // Starts at 0 for each disk and grows with each accepted member, so the second accepted
    // partition of a disk goes to the second array of the list.
    int position = 0;
    // Becomes the ArrayIndex of an array created at this step; it advances together with
    // `position`.
    quint32 ordinal = 0;
    int tables = 0;
};

// A member partition at `start` (its superblock at start + 8): the array at
// the walk's position takes it.
void TakeSynologyMember(SynologyWalk &w, quint64 start, quint64 length)
{
    const quint64 units = w.reader.Bytes() / 512;
    quint64 at = 0;
    // The end is converted only as a range check. The start comes last because `at` keeps the
    // value of the last call, and the superblock is read from there.
    if (length == 0 || length > quint64(std::numeric_limits<qint64>::max() / 2) - start
        || !ByteOfLba(w.reader, start + length, at) || !ByteOfLba(w.reader, start, at))
        return;
    MdSuperblockFields f;
    // A rejected partition leaves `position` alone, so the next accepted one takes this place in
    // the list.
    if (!ReadSuperblock(w.reader, at + kMdVersion12Offset, length * units, f))
        return;
    // Following the links rather than the nodes lets the same assignment append to an empty list
    // and to the end of a longer one.
    NasSegment **link = &gApp.SynologySegments;
    for (int i = 0; i < w.position && *link; ++i)
        link = &(*link)->Next;
    // The first member found sets the geometry; later members only fill their slots.
    if (!*link) {
        *link = NewArray();
        FillArray(**link, f, w.reader.units);
        (*link)->ArrayIndex = w.ordinal;
    }
    // Both values are in 512-byte sectors. The start is moved past the superblock area to the
    // data, while the length stays that of the whole partition.
    SetMember(**link, f, w.disk, qint64(start * units + f.dataOffset), qint64(length * units));
    ++w.position;
    ++w.ordinal;
}

void WalkSynologyGpt(SynologyWalk &w)
{
    // A header without its signature ends the walk before any entry is read.
    const QByteArray header = w.reader.Sector(1);
    if (header.size() < 8 || std::memcmp(header.constData(), "EFI PART", 8) != 0)
        return;
    // Entries are read from sector 2 onwards without consulting the header for their place. The
    // first blank or unreadable sector ends the search.
    for (int lba = 2; lba <= kLastGptEntrySector; ++lba) {
        const QByteArray entries = w.reader.Sector(lba);
        if (entries.isEmpty() || IsZero(entries))
            return;
        for (int at = 0; at + 128 <= entries.size(); at += 128) {
            const quint8 *e = Data(entries) + at;
            // Other partition types may lie between RAID entries, so they are passed over and do
            // not end the walk.
            if (GuidAt(e) != kLinuxRaidGuid)
                continue;
            const quint64 first = ReadLittleEndian64(e + 32);
            const quint64 last = ReadLittleEndian64(e + 40);
            if (last < first)
                continue;
            // The last LBA belongs to the partition: 2,048 to 4,095 is 2,048 sectors.
            TakeSynologyMember(w, first, last - first + 1);
        }
    }
}

void WalkSynologyTable(SynologyWalk &w, quint32 table)
{
    // The counter lives in the walk that the recursion shares, so two boot records pointing at
    // each other also run into the limit.
    if (++w.tables > kMaxTables)
        return;
    const QByteArray sector = w.reader.Sector(table);
    if (sector.isEmpty())
        return;
    PartitionWalkState &walk = gApp.PartitionWalk;
    // In a 512-byte sector this visits the slots at 446, 462, 478 and 494 and stops before the
    // signature at 510.
    for (int at = 446; at < sector.size() - 2 && at + 16 <= sector.size(); at += 16) {
        const quint8 *e = Data(sector) + at;
        const quint8 type = e[4];
        const quint32 relative = ReadLittleEndian32(e + 8);
        const quint32 count = ReadLittleEndian32(e + 12);
        // The first empty slot ends the table; slots after it are not looked at.
        if (type == 0x00)
            return;
        if (type == 0x05 || type == 0x0F) {
            const quint32 savedBase = walk.EbrBase;
            quint64 next = 0;
            // The first extended entry gives its place from the start of the disk and becomes the
            // base. Links in later boot records count from that base, not from the record holding
            // them: base 1,000,000 and relative 50,000 lead to sector 1,050,000.
            if (walk.ExtendedStart == 0) {
                walk.ExtendedStart = relative;
                next = relative;
            } else {
                next = quint64(walk.ExtendedStart) + relative;
            }
            walk.EbrBase = quint32(next);
            // The sum is kept in 64 bits so that it can be tested before narrowing. A link of 0 or
            // one to the table itself is not followed.
            if (relative != 0 && next <= std::numeric_limits<quint32>::max() && next != table)
                WalkSynologyTable(w, quint32(next));
            walk.EbrBase = savedBase;
        } else if (type == 0xFD) {
            // Unlike the links, a member's start counts from the table that lists it; for a
            // primary partition that table is sector 0.
            TakeSynologyMember(w, quint64(table) + relative, count);
        } else if (type == 0xEE && table == 0) {
            WalkSynologyGpt(w);
        }
    }
}

// --- QNAP and Asustor: one GPT entry of the disk -------------------------------

// The first and last LBA of GPT entry `index` (0-based, in the entry
// array's first sector after `table`) when the MBR slot `slot` is
// protective and the entry has the type `type`.
bool GptEntryRange(const DiskReader &reader, quint32 table, int slot, int index, bool headerAtOne, const Guid &type,
                   quint64 &first, quint64 &last)
{
    const QByteArray mbr = reader.Sector(table);
    // Byte 4 of a 16-byte slot is its partition type, and 0xEE marks a disk whose real table is
    // GPT.
    if (mbr.size() < 512 || Data(mbr)[446 + 16 * slot + 4] != 0xEE)
        return false;
    const QByteArray header = reader.Sector(headerAtOne ? 1 : qint64(table) + 1);
    if (header.size() < 8 || std::memcmp(header.constData(), "EFI PART", 8) != 0)
        return false;
    const QByteArray entries = reader.Sector(qint64(table) + 2);
    // Only the first entry sector is read. Index 3 needs 512 bytes and so just fits in the
    // smallest sector.
    if (entries.size() < (index + 1) * 128)
        return false;
    const quint8 *entry = Data(entries) + index * 128;
    first = ReadLittleEndian64(entry + 32);
    last = ReadLittleEndian64(entry + 40);
    // `first` and `last` are already written when the test fails, so they count only after true.
    return GuidAt(entry) == type && last >= first && last <= quint64(std::numeric_limits<qint64>::max() / 2);
}

NasSegment *FirstArray(NasSegment *&head, int position, bool &created)
{
    NasSegment **link = &head;
    // A list shorter than `position` gets the new array at its end. `created` tells the caller
    // that the node is still blank and needs its fields.
    for (int i = 0; i < position && *link; ++i)
        link = &(*link)->Next;
    created = !*link;
    if (created)
        *link = NewArray();
    return *link;
}

void MarkKind(NasSegment *head, quint8 kind)
{
    // The whole list is marked again after each change, which covers nodes just added; the bound
    // ends the loop if the links should form a circle. The kind later selects the layout table in
    // NasParityLayoutOf.
    int walked = 0;
    for (NasSegment *s = head; s && walked < 4096; s = s->Next, ++walked)
        s->NasKind = kind;
}

} // namespace

bool ParseMdSuperblock(const quint8 *sector, qint64 bytes, MdSuperblockFields &f)
{
    // The last field read is the 4 bytes at 160, hence 164. Only the magic is tested here;
    // version, checksum and plausible values are left to the callers.
    if (!sector || bytes < 164 || ReadLittleEndian32(sector) != kMdMagic)
        return false;
    f.majorVersion = ReadLittleEndian32(sector + 4);
    f.level = ReadLittleEndian32(sector + 72);
    f.layout = ReadLittleEndian32(sector + 76);
    f.memberSectors = ReadLittleEndian64(sector + 80);
    f.chunkSectors = ReadLittleEndian32(sector + 88);
    f.raidDisks = ReadLittleEndian32(sector + 92);
    f.dataOffset = ReadLittleEndian64(sector + 128);
    f.superOffset = ReadLittleEndian64(sector + 144);
    f.deviceNumber = ReadLittleEndian32(sector + 160);
    std::memcpy(f.setUuid, sector + 16, sizeof f.setUuid);
    f.dataSize = bytes >= 144 ? ReadLittleEndian64(sector + 136) : 0;
    return true;
}

bool Md090Position(quint64 sectors, quint64 &superSector)
{
    constexpr quint64 kReserved = 128; // 64 KiB
    // At least 256 sectors keep the subtraction below from going under zero, and the upper bound
    // keeps the later conversion to bytes in range.
    if (sectors < 2 * kReserved || sectors > (quint64(1) << 52))
        return false;
    // The size is rounded down to a 64 KiB boundary and one more such block is taken off:
    // 1,000,000 sectors round to 999,936, and the superblock starts at 999,808.
    superSector = (sectors & ~(kReserved - 1)) - kReserved;
    return true;
}

bool ParseMd090Superblock(const QByteArray &superblock, quint64 superSector, MdSuperblockFields &f)
{
    constexpr int kBytes = 4096;
    constexpr int kChecksum = 152;
    constexpr int kThisDisk = 3968;
    if (superblock.size() < kBytes)
        return false;
    const quint8 *sb = Data(superblock);
    if (ReadLittleEndian32(sb) != kMdMagic || ReadLittleEndian32(sb + 4) != 0 || ReadLittleEndian32(sb + 8) != 90)
        return false;
    // The 32-bit words of the 4 KiB summed, the checksum's own taken as
    // zero, the carries folded in once.
    quint64 sum = 0;
    for (int at = 0; at < kBytes; at += 4)
        sum += at == kChecksum ? 0 : ReadLittleEndian32(sb + at);
    // The carries above 32 bits are added back: a sum of 0x300000010 folds to 0x13.
    if (quint32((sum & 0xFFFFFFFF) + (sum >> 32)) != ReadLittleEndian32(sb + kChecksum))
        return false;
    f = MdSuperblockFields{};
    f.majorVersion = 0;
    f.level = ReadLittleEndian32(sb + 28);
    f.memberSectors = quint64(ReadLittleEndian32(sb + 32)) * 2; // KiB
    f.raidDisks = ReadLittleEndian32(sb + 40);
    f.layout = ReadLittleEndian32(sb + 256);
    f.chunkSectors = ReadLittleEndian32(sb + 260) / 512; // bytes
    f.dataOffset = 0;
    f.superOffset = superSector;
    // Data starts at the partition's first sector in this format and can run up to the superblock,
    // so the superblock's position is also the data size.
    f.dataSize = superSector;
    f.deviceNumber = ReadLittleEndian32(sb + kThisDisk + 12); // its descriptor's raid_disk
    // The four UUID words are not adjacent on disk. Gathering them into 16 bytes lets
    // FindLinuxRaidArrays compare both superblock formats in the same way.
    const int uuidWords[4] = {20, 52, 56, 60};
    for (int i = 0; i < 4; ++i)
        std::memcpy(f.setUuid + 4 * i, sb + uuidWords[i], 4);
    return true;
}

bool MdVersion10Position(quint64 firstLba, quint64 lastLba, quint32 units, quint64 &position)
{
    const quint64 u = units ? units : 1;
    if (lastLba < firstLba || lastLba > (quint64(1) << 52) / u)
        return false;
    const quint64 sectors = (lastLba - firstLba + 1) * u;
    // With 24 sectors or more, the rounded offset below is at least 8 and never negative.
    if (sectors < 24)
        return false;
    position = (firstLba * u + ((sectors - 16) & ~quint64(7))) * 512;
    // Sixteen sectors from the end, rounded down to a multiple of 8 within the partition: for
    // 1,000,005 sectors, 999,989 becomes 999,984. The partition's start is added afterwards, so
    // the alignment is relative to it.
    return true;
}

bool QnapSuperblockPosition(quint64 firstLba, quint64 lastLba, quint32 units, quint64 &position)
{
    const quint64 u = units ? units : 1;
    if (lastLba < firstLba || lastLba > (quint64(1) << 52) / u || (lastLba + 1) * u <= 16)
        return false;
    // Sixteen sectors of 512 bytes before the partition's end, with no rounding: last LBA 9,999 on
    // a disk of 512-byte sectors gives sector 9,984, byte 5,111,808.
    position = ((lastLba + 1) * u - 16) * 512;
    return true;
}

bool ReadMdSuperblockBytes(quint32 units, quint8 drive, quint64 position, QByteArray &bytes, quint32 length)
{
    const DiskReader reader{units, drive};
    // Cleared first, so a failed call leaves the caller an empty array and not the bytes of an
    // earlier attempt.
    bytes.clear();
    const quint64 sectorBytes = reader.Bytes();
    if (position > quint64(std::numeric_limits<qint64>::max() / 2) || sectorBytes > 65536 || length == 0
        || length > 65536)
        return false;
    // 1 KiB: the fields and the roles of up to 384 devices.
    const quint64 first = position / sectorBytes;
    // The disk is read in whole sectors, so the range is widened and cut again below. Byte 9,216
    // with length 1,024 on 4,096-byte sectors means one sector, number 2, from byte 1,024 within
    // it.
    const quint64 within = position % sectorBytes;
    const quint64 count = (within + length + sectorBytes - 1) / sectorBytes;
    QByteArray sectors(int(count * sectorBytes), '\0');
    if (!ReadWriteSectors(reader.units ? reader.units : 1, drive, qint64(first), sectors.data(), quint32(sectors.size())))
        return false;
    bytes = sectors.mid(int(within), int(length));
    return true;
}

bool MdChecksumHolds(const QByteArray &superblock)
{
    // 256 bytes and two for each device role, summed as 32-bit words with
    // the checksum field taken as zero, the carries folded in once.
    if (superblock.size() < 256)
        return false;
    const quint32 maxDev = ReadLittleEndian32(Data(superblock) + 220);
    const quint64 length = 256 + quint64(maxDev) * 2;
    // The role count comes from the disk, so the length it implies is held against the bytes
    // really read before summing.
    if (length > quint64(superblock.size()))
        return false;
    quint64 sum = 0;
    quint64 at = 0;
    for (; at + 4 <= length; at += 4)
        sum += at == 216 ? 0 : ReadLittleEndian32(Data(superblock) + at);
    // An odd number of roles leaves two bytes over: 3 roles make 262 bytes, which is 65 words and
    // one half-word.
    if (at < length)
        sum += ReadLittleEndian16(Data(superblock) + at);
    const quint32 folded = quint32((sum & 0xFFFFFFFF) + (sum >> 32));
    return folded == ReadLittleEndian32(Data(superblock) + 216);
}

void FindSynologyArrays(quint8 disk, quint32 units, quint32 tableSector)
{
    SynologyWalk w;
    w.reader = {units, quint8(0x80 + (disk & 0x7F))};
    w.disk = disk & 0x7F;
    // Set before the walk because the field is shared through gApp: a base left from another disk
    // would shift the links. With table sector 0 it means that no extended partition has been met
    // yet.
    gApp.PartitionWalk.ExtendedStart = tableSector;
    WalkSynologyTable(w, tableSector);
    MarkKind(gApp.SynologySegments, 1);
}

void ProbeQnapArray(quint8 disk, quint32 units, quint32 tableSector)
{
    const DiskReader reader{units, quint8(0x80 + (disk & 0x7F))};
    quint64 first = 0, last = 0;
    // Looks at the third GPT entry, of the basic data type, behind a protective entry in the first
    // MBR slot.
    if (!GptEntryRange(reader, tableSector, 0, 2, false, kBasicDataGuid, first, last))
        return;
    // A version 1.0 superblock lies at the end of its partition.
    quint64 position = 0;
    QByteArray sb;
    if (!QnapSuperblockPosition(first, last, reader.units, position)
        || !ReadMdSuperblockBytes(reader.units, reader.drive, position, sb))
        return;
    // The md magic in disk order, followed by the low three bytes of major version 1.
    static const quint8 kVersion1[7] = {0xFC, 0x4E, 0x2B, 0xA9, 0x01, 0x00, 0x00};
    // Bytes 128 to 135 are the data offset, which must be 0: the data begins with the partition
    // and the superblock sits behind it.
    if (sb.size() < 136 || std::memcmp(sb.constData(), kVersion1, 7) != 0 || ReadLittleEndian64(Data(sb) + 128) != 0)
        return;
    AddQnapArrayMember(disk, units, first, last);
}

void AddQnapArrayMember(quint8 disk, quint32 units, quint64 firstLba, quint64 lastLba)
{
    const DiskReader reader{units, quint8(0x80 + (disk & 0x7F))};
    const quint64 u = reader.Bytes() / 512;
    quint64 position = 0;
    if (!QnapSuperblockPosition(firstLba, lastLba, units, position))
        return;
    MdSuperblockFields f;
    if (!ReadSuperblock(reader, position, (lastLba - firstLba + 1) * u, f))
        return;
    bool created = false;
    // Position 0 puts the members of all disks into the list's first array. Only levels 5 and 6
    // get size, parity and cycle from FillArray here.
    NasSegment *array = FirstArray(gApp.QnapSegments, 0, created);
    // Each member disk walked gives the array its fields again.
    FillArray(*array, f, units, f.level == 5 || f.level == 6);
    array->ArrayIndex = 0;
    SetMember(*array, f, disk & 0x7F, qint64(firstLba * u + f.dataOffset), qint64((lastLba - firstLba) * u));
    MarkKind(gApp.QnapSegments, 2);
}

void ProbeAsustorArray(quint8 disk, quint32 units, quint32 tableSector)
{
    const DiskReader reader{units, quint8(0x80 + (disk & 0x7F))};
    // Looks at the fourth GPT entry behind the fourth MBR slot; the header is taken from sector 1
    // whatever `tableSector` is.
    quint64 first = 0, last = 0;
    // The box places the partition at that 512-byte sector on any disk.
    if (!GptEntryRange(reader, tableSector, 3, 3, true, kLinuxRaidGuid, first, last)
        || first * (reader.Bytes() / 512) != kAsustorRaidStart)
        return;
    QByteArray sb;
    MdSuperblockFields f;
    // The data must start 0x20800 or 0x40800 sectors into the partition, that is 65 or 129 MiB;
    // other Linux RAID partitions are left alone.
    if (!ReadMdSuperblockBytes(reader.units, reader.drive, first * reader.Bytes() + kMdVersion12Offset, sb)
        || !ParseMdSuperblock(Data(sb), sb.size(), f) || (f.dataOffset != 0x20800 && f.dataOffset != 0x40800))
        return;
    AddAsustorArrayMember(disk, units, first, last, 0, 0);
}

void AddAsustorArrayMember(quint8 disk, quint32 units, quint64 firstLba, quint64 lastLba, int position,
                           quint32 ordinal)
{
    const DiskReader reader{units, quint8(0x80 + (disk & 0x7F))};
    const quint64 u = reader.Bytes() / 512;
    quint64 at = 0;
    // Checking the last LBA also covers the first, which is not larger, so the multiplication
    // below stays in range. The converted value itself is not needed.
    if (lastLba < firstLba || !ByteOfLba(reader, lastLba, at) || position < 0)
        return;
    MdSuperblockFields f;
    if (!ReadSuperblock(reader, firstLba * reader.Bytes() + kMdVersion12Offset, (lastLba - firstLba + 1) * u, f))
        return;
    bool created = false;
    NasSegment *array = FirstArray(gApp.AsustorSegments, position, created);
    if (created) {
        FillArray(*array, f, units);
        array->ArrayIndex = ordinal;
    }
    SetMember(*array, f, disk & 0x7F, qint64(firstLba * u + f.dataOffset), qint64((lastLba - firstLba + 1) * u));
    MarkKind(gApp.AsustorSegments, 3);
}


// --- Plain Linux sets ------------------------------------------------------------

namespace {

constexpr quint32 kMdLeftSymmetric = 2;
// The entry count comes from the disk; this cap limits how many sectors it can make the loop read.
constexpr quint32 kMaxGptEntries = 1024;

// A RAID partition of a disk, in the disk's own sectors.
struct RaidPartition
{
    quint64 first = 0;
    // Inclusive, for MBR partitions too: start 2,048 with 1,000 sectors ends at 3,047.
    quint64 last = 0;
};

// The Linux RAID partitions of a GPT disk (the table its header names) or
// the 0xFD primaries of an MBR disk.
std::vector<RaidPartition> RaidPartitions(const DiskReader &reader)
{
    std::vector<RaidPartition> out;
    const QByteArray mbr = reader.Sector(0);
    if (mbr.size() < 512 || Data(mbr)[510] != 0x55 || Data(mbr)[511] != 0xAA)
        return out;
    bool gpt = false;
    // All four slots are examined, since a 0xEE slot may follow others. Extended partitions are
    // not followed.
    for (int slot = 0; slot < 4; ++slot) {
        const quint8 *e = Data(mbr) + 446 + 16 * slot;
        if (e[4] == 0xEE)
            gpt = true;
        else if (e[4] == 0xFD && ReadLittleEndian32(e + 12) != 0)
            out.push_back({ReadLittleEndian32(e + 8), quint64(ReadLittleEndian32(e + 8)) + ReadLittleEndian32(e + 12) - 1});
    }
    if (!gpt)
        return out;
    // One protective slot makes the GPT decide alone, so members collected from the MBR are
    // dropped.
    out.clear();
    const QByteArray header = reader.Sector(1);
    if (header.size() < 92 || std::memcmp(header.constData(), "EFI PART", 8) != 0)
        return out;
    const quint64 entriesLba = ReadLittleEndian64(Data(header) + 72);
    const quint32 count = std::min(ReadLittleEndian32(Data(header) + 80), kMaxGptEntries);
    const quint32 entryBytes = ReadLittleEndian32(Data(header) + 84);
    // An entry size that divides the sector means no entry straddles two sectors, which the
    // indexing below relies on.
    if (entryBytes < 128 || entryBytes > reader.Bytes() || reader.Bytes() % entryBytes != 0 || entriesLba < 2
        || entriesLba > (quint64(1) << 40))
        return out;
    const quint32 perSector = reader.Bytes() / entryBytes;
    QByteArray sector;
    for (quint32 i = 0; i < count; ++i) {
        // A new sector is read only when the index crosses into it: with 4 entries per sector,
        // entry 5 is the second one of the second sector. A failed read ends the loop but keeps
        // what was found.
        if (i % perSector == 0) {
            sector = reader.Sector(qint64(entriesLba + i / perSector));
            if (sector.isEmpty())
                break;
        }
        const quint8 *e = Data(sector) + (i % perSector) * entryBytes;
        const quint64 first = ReadLittleEndian64(e + 32);
        const quint64 last = ReadLittleEndian64(e + 40);
        if (GuidAt(e) == kLinuxRaidGuid && last >= first)
            out.push_back({first, last});
    }
    return out;
}

// A level this reader lays out: RAID 0 and 1, RAID 5 and 6 left-symmetric
// (what mdadm makes unless told otherwise), RAID 10 of near copies.
bool ReadableLevel(const MdSuperblockFields &f)
{
    switch (f.level) {
    case 0:
    case 1: return true;
    case 5:
    // Other layouts rotate parity differently from the rows that BuildNasParityLayout writes.
    case 6: return f.layout == kMdLeftSymmetric;
    case 10: return Raid10NearCopies(f.layout, f.raidDisks) != 0;
    default: return false;
    }
}

// The md superblock of a RAID partition: version 1.2 (4 KiB in), 1.1 (at
// its start) or 1.0 (at its end), found where its own offset field says it
// lies, or 0.90 (in the last 64 KiB), with its checksum holding, of a
// readable level.
bool PartitionSuperblock(const DiskReader &reader, const RaidPartition &p, MdSuperblockFields &f, quint64 &start,
                         quint64 &sectors)
{
    const quint64 u = reader.Bytes() / 512;
    if (p.last > (quint64(1) << 52) / u)
        return false;
    // `start` and `sectors` are in 512-byte sectors like md's own fields, whatever the disk's
    // sector size.
    start = p.first * u;
    sectors = (p.last - p.first + 1) * u;
    quint64 end = 0;
    const bool hasEnd = MdVersion10Position(p.first, p.last, reader.units, end);
    // Offsets from the partition's start, tried in the order 1.2, 1.1, 1.0. The third is
    // meaningful only when the partition is large enough to have an end position.
    const quint64 offsets[] = {kMdVersion12Offset / 512, 0, hasEnd ? end / 512 - start : 0};
    for (int i = 0; i < (hasEnd ? 3 : 2); ++i) {
        QByteArray sb;
        // The superblock must name the very offset it was read at, so one written for a different
        // place or partition is not taken for this one's. Any failed test moves on to the next
        // place.
        if (!ReadMdSuperblockBytes(reader.units, reader.drive, (start + offsets[i]) * 512, sb)
            || !ParseMdSuperblock(Data(sb), sb.size(), f) || f.majorVersion != 1 || f.superOffset != offsets[i]
            || !MdChecksumHolds(sb) || !UsableSuperblock(f, sectors))
            continue;
        if (ReadableLevel(f))
            return true;
    }
    quint64 old = 0;
    QByteArray sb;
    // Here 4,096 bytes are needed because the 0.90 checksum covers them all. Its parser resets
    // `f`, so nothing remains from the attempts above.
    return Md090Position(sectors, old) && ReadMdSuperblockBytes(reader.units, reader.drive, (start + old) * 512, sb, 4096)
           && ParseMd090Superblock(sb, old, f) && UsableSuperblock(f, sectors) && ReadableLevel(f);
}

} // namespace

// Stops at the first member that can be read and leaves the lists in gApp untouched.
bool HasLinuxRaidMember(quint8 disk, quint32 units)
{
    const DiskReader reader{units, quint8(0x80 + (disk & 0x7F))};
    for (const RaidPartition &p : RaidPartitions(reader)) {
        MdSuperblockFields f;
        quint64 start = 0, sectors = 0;
        if (PartitionSuperblock(reader, p, f, start, sectors))
            return true;
    }
    return false;
}

void FindLinuxRaidArrays(quint8 disk, quint32 units)
{
    const DiskReader reader{units, quint8(0x80 + (disk & 0x7F))};
    for (const RaidPartition &p : RaidPartitions(reader)) {
        MdSuperblockFields f;
        quint64 start = 0, sectors = 0;
        if (!PartitionSuperblock(reader, p, f, start, sectors))
            continue;
        // Members join the array of their set's UUID, wherever they lie.
        NasSegment **link = &gApp.SynologySegments;
        NasSegment *array = nullptr;
        quint32 plainArrays = 0;
        int walked = 0;
        // The loop goes on after a match so that it counts the plain arrays and, when there is no
        // match, ends with `link` at the place to append. Synology arrays share this list and are
        // stepped over.
        for (; *link && walked < 4096; link = &(*link)->Next, ++walked) {
            if (!(*link)->PlainLinux)
                continue;
            ++plainArrays;
            if (std::memcmp((*link)->SetUuid, f.setUuid, sizeof f.setUuid) == 0)
                array = *link;
        }
        if (!array) {
            if (*link)
                continue; // a list past all bounds
            array = *link = NewArray();
            FillArray(*array, f, units);
            array->PlainLinux = 1;
            std::memcpy(array->SetUuid, f.setUuid, sizeof f.setUuid);
            // The number of plain arrays before this one, so they are numbered from 0 among
            // themselves.
            array->ArrayIndex = plainArrays;
        }
        SetMember(*array, f, disk & 0x7F, qint64(start + f.dataOffset), qint64(sectors));
        // RAID 0 over members of different sizes: md stripes the first zone
        // (the smallest member's size) over all of them as over members of
        // one size; what lies past it is not read.
        if (array->RaidLevel == 0 && f.level == 0 && array->ChunkSectors) {
            // Two members of 1,000 and 800 chunks: the first sets 2,000 chunks and the second
            // lowers that to 1,600. Taking the minimum gives the same result in either order.
            const qint64 zone = qint64(f.dataSize / array->ChunkSectors * array->ChunkSectors) * array->MemberCount;
            array->SizeSectors = std::min(array->SizeSectors, zone);
        }
    }
    MarkKind(gApp.SynologySegments, 1);
}

bool NasSpaceRead(const NasSegment *head)
{
    // A single array with one member does not count, while two or more arrays do, whatever their
    // member counts.
    return head && (head->Next || head->MemberCount >= 2);
}

quint32 NasStripeCopies(const NasSegment &s)
{
    if (s.RaidLevel == 10)
        return s.LayoutCycleChunks;
    // Levels other than 0 and 10 give 0, which makes NasStripePlace refuse them.
    return s.RaidLevel == 0 ? 1 : 0;
}

bool NasStripePlace(const NasSegment &s, qint64 lba, quint32 copy, quint32 &slot, qint64 &memberSector, qint64 &run)
{
    const qint64 members = qint64(std::min<quint32>(quint32(s.MemberCount), 256));
    const qint64 chunk = s.ChunkSectors;
    const quint32 copies = NasStripeCopies(s);
    if (lba < 0 || lba >= s.SizeSectors || members < 1 || chunk < 1 || copies < 1 || copies > quint32(members)
        || copy >= copies)
        return false;
    // Chunk c's copies are chunks c x copies ... c x copies + copies - 1
    // of the members' rows, in member order, wrapping into the next row.
    const qint64 index = lba / chunk * qint64(copies) + copy;
    // With 3 members, 2 copies and chunks of 128 sectors, sector 300 is 44 sectors into chunk 2.
    // Its copy 1 has index 5, so it lies in slot 2, row 1, at member sector 172, with a run of 84.
    slot = quint32(index % members);
    memberSector = index / members * chunk + lba % chunk;
    // The sectors left in this chunk; a longer transfer needs a new call for the next one.
    run = chunk - lba % chunk;
    return true;
}

void SetNasReadMode(quint8 nasKind)
{
    // All three flags are assigned on each call, so at most one is on, and a kind outside 1 to 3
    // turns them all off.
    gApp.SynologyVolumeMode = nasKind == 1 && NasSpaceRead(gApp.SynologySegments);
    gApp.QnapVolumeMode = nasKind == 2 && NasSpaceRead(gApp.QnapSegments);
    gApp.AsustorVolumeMode = nasKind == 3 && NasSpaceRead(gApp.AsustorSegments);
}

// --- Block maps -------------------------------------------------------------------

NasParityLayout *NasParityLayoutOf(quint8 nasKind)
{
    // The table stays owned by gApp. An unknown kind gives null, which both callers here check
    // for.
    switch (nasKind) {
    case 1: return &gApp.SynologyParityLayout;
    case 2: return &gApp.QnapParityLayout;
    case 3: return &gApp.AsustorParityLayout;
    default: return nullptr;
    }
}

void ClearNasParityLayout(quint8 nasKind)
{
    if (NasParityLayout *table = NasParityLayoutOf(nasKind))
        table->clear();
}

namespace {

RaidLayoutEntry NasEntry(qint32 member, const QString &label, qint32 row)
{
    RaidLayoutEntry e;
    e.MemberDisk = member;
    // One place is kept for the terminator written below, since toWCharArray does not add one.
    const int n = std::min(int(label.size()), 259);
    label.left(n).toWCharArray(e.Label);
    e.Label[n] = L'\0';
    e.Row = row;
    return e;
}

} // namespace

bool BuildNasParityLayout(int mode, NasSegment &segment)
{
    gApp.RaidDiskOrderText.clear();
    NasParityLayout *table = NasParityLayoutOf(segment.NasKind);
    if (!table)
        return true;
    const int n = int(std::min<quint32>(quint32(segment.MemberCount), 256));
    std::vector<qint32> member(size_t(n), 0);
    qint32 missing = 0;
    // Absent members get distinct negative numbers so they can be told apart: disks 3, none, 4,
    // none become 3, -1, 4, -2.
    for (int i = 0; i < n; ++i)
        member[size_t(i)] = segment.Members[i].Disk >= 0 ? segment.Members[i].Disk : --missing;
    // Indexing creates the entry when it is missing; clearing it makes a repeated build replace
    // the old blocks.
    std::vector<RaidLayoutEntry> &entries = (*table)[segment.ArrayIndex];
    entries.clear();
    const auto M = [&](int position) { return member[size_t(position % n)]; };

    if (segment.RaidLevel == 5 && mode == 0 && n >= 2) {
        // Parity moves one member down per row, and data starts on the member after it, wrapping
        // round. With three members, row 0 is 1, 2, P on members 0, 1, 2; row 1 lists 3 on member
        // 2, P on member 1 and 4 on member 0.
        int next = 1;
        for (int r = 0; r < n; ++r) {
            const int p = n - 1 - r;
            int k = 0;
            for (int c = 0; c < n; ++c) {
                if (c == p)
                    entries.push_back(NasEntry(M(p), QStringLiteral("P"), 0));
                else
                    entries.push_back(NasEntry(M(p + 1 + k++), QString::number(next++), 0));
            }
        }
    } else if (segment.RaidLevel == 6 && mode == 100 && n >= 3) {
        int next = 1;
        for (int r = 0; r < n; ++r) {
            const int p = n - 1 - r;
            // The second parity follows the first, and data starts two members after P. With four
            // members, row 0 has P on member 3, RS on member 0, and blocks 1 and 2 on members 1
            // and 2.
            const int q = (p + 1) % n;
            int k = 0;
            for (int c = 0; c < n; ++c) {
                if (c == p)
                    entries.push_back(NasEntry(M(p), QStringLiteral("P"), r));
                else if (c == q)
                    entries.push_back(NasEntry(M(q), QStringLiteral("RS"), r));
                else
                    entries.push_back(NasEntry(M(p + 2 + k++), QString::number(next++), r));
            }
        }
        if (segment.MissingMembers == -2) {
            gApp.CurrentStripeMissing = -2;
            InitGaloisTables();
        }
    } else if (segment.RaidLevel == 1 && mode == 1 && n >= 1) {
        // Mirror blocks are all listed on the first member, as it holds the full data; the member
        // count caps the number.
        const quint32 count = std::min<quint32>(quint32(segment.LayoutCycleChunks), quint32(n));
        for (quint32 j = 1; j <= count; ++j)
            entries.push_back(NasEntry(M(0), QString::number(j), 0));
    }
    // `entries` refers into the table, so this removal must stay its last use. It takes away the
    // empty entry made by the lookup when no level and mode matched.
    if (entries.empty())
        table->remove(segment.ArrayIndex);
    return true;
}
