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

constexpr quint32 kMdMagic = 0xA92B4EFC;
constexpr quint64 kAsustorRaidStart = 0x880000;
// Extended boot records followed before a chain counts as a loop.
constexpr int kMaxTables = 256;
constexpr int kLastGptEntrySector = 62;

struct DiskReader
{
    quint32 units = 1;
    quint8 drive = 0x80;

    quint32 Bytes() const { return (units ? units : 1) * 512; }
    // One sector; empty when the read fails.
    QByteArray Sector(qint64 lba) const
    {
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
    if (f.raidDisks < 1 || f.raidDisks > 254 || f.deviceNumber > 255)
        return false;
    if (f.dataOffset >= partitionSectors)
        return false;
    if (f.memberSectors > quint64(std::numeric_limits<qint64>::max() / 256))
        return false;
    if (f.level == 5 || f.level == 6) {
        const quint32 least = f.level == 5 ? 2 : 3;
        if (f.chunkSectors < 1 || f.chunkSectors > kMaxRaidStripeSectors || f.raidDisks < least)
            return false;
    }
    return true;
}

// The array fields a superblock gives; `geometry` false leaves SizeSectors,
// HasParity and LayoutCycleChunks as they are.
void FillArray(NasSegment &s, const MdSuperblockFields &f, quint32 units, bool geometry = true)
{
    const qint64 n = f.raidDisks & 0xFF;
    const qint64 size = qint64(f.memberSectors);
    s.MemberCount = quint32(n);
    s.RaidLevel = quint8(f.level);
    s.ChunkSectors = f.chunkSectors;
    s.ChunkBytes = qint64(f.chunkSectors) * (units ? units : 1) * 512;
    s.SectorUnits = quint8(units);
    if (!geometry)
        return;
    switch (f.level) {
    case 5:
        s.SizeSectors = size * (n - 1);
        s.HasParity = 1;
        s.LayoutCycleChunks = quint32((n - 1) * n);
        break;
    case 6:
        s.SizeSectors = size * (n - 2);
        s.HasParity = 1;
        s.LayoutCycleChunks = quint32((n - 2) * n);
        break;
    case 1:
        // Every member holds the whole mirror; one member alone takes no room.
        s.SizeSectors = n >= 2 ? size : 0;
        s.HasParity = 0;
        s.LayoutCycleChunks = quint32(n - 1);
        break;
    default:
        break;
    }
}

NasSegment *NewArray()
{
    auto *s = new NasSegment;
    std::memset(static_cast<void *>(s), 0, sizeof *s);
    return s;
}

void SetMember(NasSegment &s, const MdSuperblockFields &f, quint8 disk, qint64 start, qint64 length)
{
    NasMember &m = s.Members[f.deviceNumber & 0xFF];
    m.Disk = disk;
    m.Start = start;
    m.Length = length;
}

// The superblock of a partition, read at `lba`; false when unreadable, of a
// wrong magic or unusable for a partition of `partitionSectors`.
bool ReadSuperblock(const DiskReader &reader, qint64 lba, quint64 partitionSectors, MdSuperblockFields &f)
{
    const QByteArray sector = reader.Sector(lba);
    return !sector.isEmpty() && ParseMdSuperblock(Data(sector), sector.size(), f)
        && UsableSuperblock(f, partitionSectors);
}

// --- Synology ----------------------------------------------------------------

struct SynologyWalk
{
    DiskReader reader;
    quint8 disk = 0;
    int position = 0;
    quint32 ordinal = 0;
    int tables = 0;
};

// A member partition at `start` (its superblock at start + 8): the array at
// the walk's position takes it.
void TakeSynologyMember(SynologyWalk &w, quint64 start, quint64 length)
{
    if (start > quint64(std::numeric_limits<qint64>::max() / 2) || length == 0)
        return;
    MdSuperblockFields f;
    if (!ReadSuperblock(w.reader, qint64(start + 8), length, f))
        return;
    NasSegment **link = &gApp.SynologySegments;
    for (int i = 0; i < w.position && *link; ++i)
        link = &(*link)->Next;
    if (!*link) {
        *link = NewArray();
        FillArray(**link, f, w.reader.units);
        (*link)->ArrayIndex = w.ordinal;
    }
    SetMember(**link, f, w.disk, qint64(start + f.dataOffset), qint64(length));
    ++w.position;
    ++w.ordinal;
}

void WalkSynologyGpt(SynologyWalk &w)
{
    const QByteArray header = w.reader.Sector(1);
    if (header.size() < 8 || std::memcmp(header.constData(), "EFI PART", 8) != 0)
        return;
    for (int lba = 2; lba <= kLastGptEntrySector; ++lba) {
        const QByteArray entries = w.reader.Sector(lba);
        if (entries.isEmpty() || IsZero(entries))
            return;
        for (int at = 0; at + 128 <= entries.size(); at += 128) {
            const quint8 *e = Data(entries) + at;
            if (GuidAt(e) != kLinuxRaidGuid)
                continue;
            const quint64 first = ReadLittleEndian64(e + 32);
            const quint64 last = ReadLittleEndian64(e + 40);
            if (last < first)
                continue;
            TakeSynologyMember(w, first, last - first + 1);
        }
    }
}

void WalkSynologyTable(SynologyWalk &w, quint32 table)
{
    if (++w.tables > kMaxTables)
        return;
    const QByteArray sector = w.reader.Sector(table);
    if (sector.isEmpty())
        return;
    PartitionWalkState &walk = gApp.PartitionWalk;
    for (int at = 446; at < sector.size() - 2 && at + 16 <= sector.size(); at += 16) {
        const quint8 *e = Data(sector) + at;
        const quint8 type = e[4];
        const quint32 relative = ReadLittleEndian32(e + 8);
        const quint32 count = ReadLittleEndian32(e + 12);
        if (type == 0x00)
            return;
        if (type == 0x05 || type == 0x0F) {
            const quint32 savedBase = walk.EbrBase;
            quint64 next = 0;
            if (walk.ExtendedStart == 0) {
                walk.ExtendedStart = relative;
                next = relative;
            } else {
                next = quint64(walk.ExtendedStart) + relative;
            }
            walk.EbrBase = quint32(next);
            if (relative != 0 && next <= std::numeric_limits<quint32>::max() && next != table)
                WalkSynologyTable(w, quint32(next));
            walk.EbrBase = savedBase;
        } else if (type == 0xFD) {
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
    if (mbr.size() < 512 || Data(mbr)[446 + 16 * slot + 4] != 0xEE)
        return false;
    const QByteArray header = reader.Sector(headerAtOne ? 1 : qint64(table) + 1);
    if (header.size() < 8 || std::memcmp(header.constData(), "EFI PART", 8) != 0)
        return false;
    const QByteArray entries = reader.Sector(qint64(table) + 2);
    if (entries.size() < (index + 1) * 128)
        return false;
    const quint8 *entry = Data(entries) + index * 128;
    first = ReadLittleEndian64(entry + 32);
    last = ReadLittleEndian64(entry + 40);
    return GuidAt(entry) == type && last >= first && last <= quint64(std::numeric_limits<qint64>::max() / 2);
}

NasSegment *FirstArray(NasSegment *&head, int position, bool &created)
{
    NasSegment **link = &head;
    for (int i = 0; i < position && *link; ++i)
        link = &(*link)->Next;
    created = !*link;
    if (created)
        *link = NewArray();
    return *link;
}

void MarkKind(NasSegment *head, quint8 kind)
{
    int walked = 0;
    for (NasSegment *s = head; s && walked < 4096; s = s->Next, ++walked)
        s->NasKind = kind;
}

} // namespace

bool ParseMdSuperblock(const quint8 *sector, qint64 bytes, MdSuperblockFields &f)
{
    if (!sector || bytes < 164 || ReadLittleEndian32(sector) != kMdMagic)
        return false;
    f.majorVersion = ReadLittleEndian32(sector + 4);
    f.level = ReadLittleEndian32(sector + 72);
    f.memberSectors = ReadLittleEndian64(sector + 80);
    f.chunkSectors = ReadLittleEndian32(sector + 88);
    f.raidDisks = ReadLittleEndian32(sector + 92);
    f.dataOffset = ReadLittleEndian64(sector + 128);
    f.deviceNumber = ReadLittleEndian32(sector + 160);
    return true;
}

void FindSynologyArrays(quint8 disk, quint32 units, quint32 tableSector)
{
    SynologyWalk w;
    w.reader = {units, quint8(0x80 + (disk & 0x7F))};
    w.disk = disk & 0x7F;
    gApp.PartitionWalk.ExtendedStart = tableSector;
    WalkSynologyTable(w, tableSector);
    MarkKind(gApp.SynologySegments, 1);
}

void ProbeQnapArray(quint8 disk, quint32 units, quint32 tableSector)
{
    const DiskReader reader{units, quint8(0x80 + (disk & 0x7F))};
    quint64 first = 0, last = 0;
    if (!GptEntryRange(reader, tableSector, 0, 2, false, kBasicDataGuid, first, last) || last <= 15)
        return;
    // A version 1.0 superblock lies at the end of its partition.
    const QByteArray sb = reader.Sector(qint64(last - 15));
    static const quint8 kVersion1[7] = {0xFC, 0x4E, 0x2B, 0xA9, 0x01, 0x00, 0x00};
    if (sb.size() < 136 || std::memcmp(sb.constData(), kVersion1, 7) != 0 || ReadLittleEndian64(Data(sb) + 128) != 0)
        return;
    AddQnapArrayMember(disk, units, first, last);
}

void AddQnapArrayMember(quint8 disk, quint32 units, quint64 firstLba, quint64 lastLba)
{
    const DiskReader reader{units, quint8(0x80 + (disk & 0x7F))};
    if (lastLba <= 15 || lastLba < firstLba || lastLba > quint64(std::numeric_limits<qint64>::max() / 2))
        return;
    MdSuperblockFields f;
    if (!ReadSuperblock(reader, qint64(lastLba - 15), lastLba - firstLba + 1, f))
        return;
    bool created = false;
    NasSegment *array = FirstArray(gApp.QnapSegments, 0, created);
    // Each member disk walked gives the array its fields again.
    FillArray(*array, f, units, f.level == 5 || f.level == 6);
    array->ArrayIndex = 0;
    SetMember(*array, f, disk & 0x7F, qint64(firstLba + f.dataOffset), qint64(lastLba - firstLba));
    MarkKind(gApp.QnapSegments, 2);
}

void ProbeAsustorArray(quint8 disk, quint32 units, quint32 tableSector)
{
    const DiskReader reader{units, quint8(0x80 + (disk & 0x7F))};
    quint64 first = 0, last = 0;
    if (!GptEntryRange(reader, tableSector, 3, 3, true, kLinuxRaidGuid, first, last) || first != kAsustorRaidStart)
        return;
    const QByteArray sb = reader.Sector(qint64(first + 8));
    MdSuperblockFields f;
    if (sb.isEmpty() || !ParseMdSuperblock(Data(sb), sb.size(), f)
        || (f.dataOffset != 0x20800 && f.dataOffset != 0x40800))
        return;
    AddAsustorArrayMember(disk, units, first, last, 0, 0);
}

void AddAsustorArrayMember(quint8 disk, quint32 units, quint64 firstLba, quint64 lastLba, int position,
                           quint32 ordinal)
{
    const DiskReader reader{units, quint8(0x80 + (disk & 0x7F))};
    if (lastLba < firstLba || lastLba > quint64(std::numeric_limits<qint64>::max() / 2) || position < 0)
        return;
    MdSuperblockFields f;
    if (!ReadSuperblock(reader, qint64(firstLba + 8), lastLba - firstLba + 1, f))
        return;
    bool created = false;
    NasSegment *array = FirstArray(gApp.AsustorSegments, position, created);
    if (created) {
        FillArray(*array, f, units);
        array->ArrayIndex = ordinal;
    }
    SetMember(*array, f, disk & 0x7F, qint64(firstLba + f.dataOffset), qint64(lastLba - firstLba + 1));
    MarkKind(gApp.AsustorSegments, 3);
}

// --- Block maps -------------------------------------------------------------------

NasParityLayout *NasParityLayoutOf(quint8 nasKind)
{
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
    const int n = int(std::min<quint32>(segment.MemberCount, 256));
    std::vector<qint32> member(size_t(n), 0);
    qint32 missing = 0;
    for (int i = 0; i < n; ++i)
        member[size_t(i)] = segment.Members[i].Disk >= 0 ? segment.Members[i].Disk : --missing;
    std::vector<RaidLayoutEntry> &entries = (*table)[segment.ArrayIndex];
    entries.clear();
    const auto M = [&](int position) { return member[size_t(position % n)]; };

    if (segment.RaidLevel == 5 && mode == 0 && n >= 2) {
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
        const quint32 count = std::min<quint32>(segment.LayoutCycleChunks, quint32(n));
        for (quint32 j = 1; j <= count; ++j)
            entries.push_back(NasEntry(M(0), QString::number(j), 0));
    }
    if (entries.empty())
        table->remove(segment.ArrayIndex);
    return true;
}
