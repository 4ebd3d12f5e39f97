/*
 * Walks the MBR, extended and GPT partition tables of a disk and appends a ProbedPartition to the
 * lists in gApp for each partition it accepts; the parsers below it judge boot sectors and
 * superblocks from bytes alone. ScanPartitionTable and ScanLinuxPartitions start a TableWalker,
 * which reads a table, probes file systems where the type code leaves them open and recurses
 * through FollowExtendedEntry for extended links. The walk shares gApp.PartitionWalk, whose
 * EbrBase and ExtendedStart must be 0 when the walk of a disk begins. PrunePartitionList comes
 * after the scan and needs gApp.DriveList already filled, because it drops partitions which a
 * listed volume covers.
 */
#include "disk/PartitionTables.h"

#include "disk/FileSystemNames.h"

#include "core/ByteOrder.h"
#include "core/FatReaderGeometry.h"
#include "disk/DriveRecords.h"
#include "disk/FileSystemNames.h"
#include "disk/GptGuids.h"
#include "disk/SectorAccess.h"
#include "disk/SectorText.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <array>
#include <cstring>
#include <limits>

namespace {

// Bytes read at a partition's start to name its file system (3 sectors);
// the ext magic lies at byte 1080 of them.
constexpr int kProbeSectors = 3;
// The superblock starts at byte 1024 and holds its magic at byte 56, hence 1080. Two 512-byte
// sectors would end before it, so the probe needs the third.
constexpr int kExtMagicOffset = 1080;
constexpr quint16 kExtMagic = 0xEF53;
constexpr int kNtfsRecordSize = 1024;
constexpr int kNtfsStride = 512;

// Bytes per sector from the boot sector (bytes 11-12); 512 unless it holds
// one of the sizes FAT allows.
quint32 BpbSectorBytes(const quint8 *b)
{
    // A field of 0 or any odd value falls back to 512, so callers can multiply or divide by the
    // result.
    const quint32 bytes = ReadLittleEndian16(b + 11);
    return bytes == 1024 || bytes == 2048 || bytes == 4096 ? bytes : 512;
}

// ParseFatBpb's work with the FAT engine's volume passed in (null: none).
int ParseBpb(const quint8 *b, qsizetype size, FatBpbInfo &info, const FatReaderVolume *fatReader)
{
    // The last field read is the root cluster at bytes 44 to 47, so 48 bytes suffice. A refusal
    // here leaves `info` untouched; later refusals leave it partly filled, so its fields count
    // only after a result of 1.
    if (!b || size < 48)
        return 0;
    info.fatType = FatType16;
    info.sectorsPerCluster = b[13];
    switch (info.sectorsPerCluster) {
    case 1: case 2: case 4: case 8: case 16: case 32: case 64: case 128:
        break;
    default:
        return 0;
    }
    info.reservedSectors = qint16(ReadLittleEndian16(b + 14));
    // A directory entry takes 32 bytes, 16 to a 512-byte sector: 512 entries give 32 sectors.
    info.rootDirSectors = quint16(ReadLittleEndian16(b + 17) / 16);
    const quint16 fatSize16 = ReadLittleEndian16(b + 22);
    info.sectorsPerFat = qint16(fatSize16);
    info.mediaDescriptor = b[21];
    info.rootCluster = 0;
    info.endOfChain = 0xFFF8;

    // The order of these tests decides the type. 32 or more reserved sectors mean FAT32 whatever
    // the FAT size; a 9-sector FAT of 512-byte sectors (4608 bytes) is FAT12; 12 sectors of 2048
    // bytes (24,576) go on to the volume size test and otherwise stay FAT16.
    if (info.reservedSectors >= 32) {
        info.fatType = FatType32;
    } else if (fatSize16 >= 1 && fatSize16 <= 12 && quint32(fatSize16) * BpbSectorBytes(b) <= 6144) {
        // A FAT12 FAT holds at most 4084 entries of 1.5 bytes: 12 sectors of
        // 512 bytes. A FAT that small made of bigger sectors is FAT16.
        info.fatType = FatType12;
    } else if (fatReader && fatReader->VolumeSectorCount > 0 && fatReader->SectorUnits) {
        // Volume bytes above 4 GiB, without forming the product.
        const quint64 sectorBytes = quint64(fatReader->SectorUnits) * 512;
        // With SectorUnits 1 the limit is 8,388,608 sectors; a volume of exactly 4 GiB is not
        // above it.
        if (quint64(fatReader->VolumeSectorCount) > (quint64(1) << 32) / sectorBytes)
            info.fatType = FatType32;
    }

    if (info.fatType == FatType12) {
        info.endOfChain = 0xFF8;
        return 1;
    }
    // The comparison is unsigned, so a 16-bit FAT size of 0x8000 or more, negative after the
    // qint16 cast, becomes huge and is refused.
    if (info.fatType == FatType16)
        return quint32(info.sectorsPerFat) < 266 ? 1 : 0;
    // FAT32 keeps its root directory in a cluster chain, so the fixed root area is cleared and the
    // FAT size is taken again from the 32-bit field. Data clusters are numbered from 2, which
    // makes a lower root cluster invalid.
    info.rootDirSectors = 0;
    info.sectorsPerFat = qint32(ReadLittleEndian32(b + 36));
    info.rootCluster = ReadLittleEndian32(b + 44);
    info.endOfChain = 0xFFFFFF8;
    return quint32(info.sectorsPerFat) > 266 && info.rootCluster >= 2 ? 1 : 0;
}


// What a look at a partition yields: `kind` is what pruning later tests, `type` is what the
// Linux-only walk filters by.
struct Probe
{
    quint8 kind;
    quint8 type;
};

// All fills both lists with what the walk recognises; LinuxOnly records just the entries typed as
// ext, in DiskPartitionList alone.
enum class WalkMode { All, LinuxOnly };

// One walker serves one scan of one disk: its guard remembers the tables already entered, so a
// second Walk of the same table would do nothing. `units` is the disk's sector size in steps of
// 512 bytes, 8 for 4096-byte sectors, and 0 is taken as 1.
class TableWalker
{
public:
    TableWalker(quint8 drive, quint32 units, quint8 mediaType, WalkMode mode)
        : m_drive(drive), m_units(units ? units : 1), m_mediaType(mediaType), m_mode(mode)
    {
    }

    void Walk(quint64 tableSector, int depth)
    {
        // Both tests come before the read: the unit limit bounds the buffer size, and the guard
        // ends loops and overlong chains of extended records.
        if (m_units > kMaxSectorUnits || !m_guard.Enter(tableSector, depth))
            return;

        bool ok = false;
        const QByteArray table = Read(tableSector, 1, &ok);
        if (!ok)
            return;
        // The four entries before the 55 AA signature; on sectors larger than
        // 512 bytes what follows them is not a table.
        for (int i = 0; i < kMbrEntries; ++i) {
            const MbrTableEntry entry = MbrTableEntryAt(table, i);
            const quint8 type = entry.type;
            const quint32 relative = entry.relativeStart;
            const quint32 count = entry.count;
            const quint64 start = entry.start;
            switch (type) {
            // An empty entry ends the table, so entries after it are not examined. This is also
            // the path by which a disk without partitions reaches the whole-disk test.
            case 0x00:
                WholeDiskExt(tableSector);
                return;
            case 0x05:
            case 0x0F:
                // The raw relative value is passed on, not `start`: links count from the first
                // extended partition, while `start` already has the base of the current record
                // added.
                FollowExtended(relative, depth);
                break;
            case 0x06: case 0x07: case 0x0B: case 0x0C: case 0x0E: case 0x42: case 0x86: case 0x87: {
                // These type codes do not settle the file system, so the boot sector decides. The
                // Linux-only walk thus still finds an ext volume behind a code such as 0x07.
                const Probe p = ReadFileSystem(start, true);
                if (m_mode == WalkMode::All || p.type == ProbedTypeExt)
                    Record(start, count, start + count, p.kind, p.type);
                break;
            }
            case 0x83:
                // The type code alone is enough here; the partition is not read.
                Record(start, count, start + count, ProbedOther, ProbedTypeExt);
                break;
            case 0xAF:
                if (m_mode == WalkMode::All)
                    Record(start, count, start + count, ProbedOther, ProbedTypeHfsPlus);
                break;
            case 0xFD:
                if (m_mode == WalkMode::All)
                    Record(start, count, start + count, ProbedOther, ProbedTypeLinuxRaid);
                break;
            case 0xEE:
                // A protective entry counts only in the MBR itself. Once the
                // GPT is walked, the table ends as it does at an empty entry.
                if (tableSector == 0 && WalkGpt()) {
                    WholeDiskExt(tableSector);
                    return;
                }
                break;
            // Unknown codes are kept on fixed media only, with no file system named.
            default:
                if (m_mode == WalkMode::All && m_mediaType == MediaFixed)
                    Record(start, count, start + count, ProbedOther, ProbedTypeNone);
                break;
            }
        }
    }

private:
    // `sectors` disk sectors at `lba`; zeros when the read fails.
    QByteArray Read(quint64 lba, int sectors, bool *ok)
    {
        // The unit limit checked in Walk keeps this product and the int conversion of the buffer
        // size in range.
        const quint32 bytes = quint32(sectors) * m_units * 512;
        QByteArray buffer(int(bytes), '\0');
        const bool read = lba <= quint64(std::numeric_limits<qint64>::max())
            && ReadWriteSectors(m_units, m_drive, qint64(lba), buffer.data(), bytes) != 0;
        // A failed read may have filled part of the buffer. Clearing it lets callers that pass no
        // `ok` go on: zeros match none of the signatures, and a zero sector ends the GPT loop.
        if (!read)
            buffer.fill('\0');
        if (ok)
            *ok = read;
        return buffer;
    }

    Probe ReadFileSystem(quint64 start, bool mbrBranch)
    {
        const QByteArray boot = Read(start, kProbeSectors, nullptr);
        if (SectorHasText(boot, 3, "NTFS"))
            return {ProbedNtfs, ProbedTypeNone};
        // "MS" is a prefix, so it covers names such as MSDOS5.0 and MSWIN4.1. "BSD" counts for MBR
        // entries only; a GPT partition with that name must pass the geometry test below.
        if (SectorHasText(boot, 3, "MS") || (mbrBranch && SectorHasText(boot, 3, "BSD")))
            return {ProbedFat, ProbedTypeNone};
        if (SectorHasText(boot, 3, "EXFAT"))
            return {ProbedExFat, ProbedTypeNone};
        // Volumes formatted under other system names are found by their geometry. The ext test
        // comes last, since it rests on two bytes alone.
        if (FatTypeOfBootSector(boot) >= 0)
            return {ProbedFat, ProbedTypeNone};
        if (ReadLittleEndian16(SectorData(boot) + kExtMagicOffset) == kExtMagic)
            return {ProbedOther, ProbedTypeExt};
        return {ProbedOther, ProbedTypeNone};
    }

    void FollowExtended(quint32 relative, int depth)
    {
        // The shared function works out the sector and keeps the base; the callback returns to
        // Walk one level deeper, where the guard can stop it.
        FollowExtendedEntry(relative, [&](quint64 record) { Walk(record, depth + 1); });
    }

    // An ext or BTRFS volume filling a disk without partitions: the ext
    // superblock at byte 1024 after the table, the BTRFS one at 65,536.
    void WholeDiskExt(quint64 tableSector)
    {
        const quint32 sectorBytes = m_units * 512;
        bool ok = false;
        // The sector count is rounded up to cover 2048 bytes: 4 sectors of 512 bytes, or 1 of
        // 4096.
        const QByteArray first = Read(tableSector, int((2048 + sectorBytes - 1) / sectorBytes), &ok);
        const QByteArray sb = first.mid(1024, 1024);
        if (ok && sb.size() == 1024 && ReadLittleEndian16(SectorData(sb) + 56) == kExtMagic) {
            // The parser counts in 512-byte sectors, the list in disk sectors: 2,097,152 become
            // 262,144 on a disk with 4096-byte sectors. Once the ext magic matched, BTRFS is not
            // tried, even when the superblock is refused and gives 0.
            const qint64 sectors = GetExtVolumeSectors(sb.constData(), sb.size()) / qint64(m_units);
            if (sectors > 0)
                Record(0, quint64(sectors), quint64(sectors), ProbedOther, ProbedTypeExt);
            return;
        }
        // 65,536 bytes are sector 128 at 512 bytes per sector and sector 16 at 4096.
        const QByteArray btrfs = Read(tableSector + kBtrfsSuperblockOffset / sectorBytes,
                                      int((kBtrfsSuperblockBytes + sectorBytes - 1) / sectorBytes), &ok);
        if (!ok || !IsBtrfsSuperblock(btrfs))
            return;
        // The field holds the size in bytes. The volume is recorded under the ext type, so it
        // passes the same filters as ext.
        const quint64 sectors = ReadLittleEndian64(SectorData(btrfs) + 0x70) / sectorBytes;
        if (sectors > 0 && sectors <= quint64(std::numeric_limits<qint64>::max()))
            Record(0, sectors, sectors, ProbedOther, ProbedTypeExt);
    }

    // The GPT behind a protective entry; false when sector 1 holds no GPT header.
    bool WalkGpt()
    {
        bool ok = false;
        const QByteArray header = Read(1, 1, &ok);
        if (!ok || !SectorHasText(header, 0, "EFI PART"))
            return false;
        // The disk size is not known here, so the largest value stands in for it; the walk then
        // ends at the last entry sector, at a zero sector or at a failed read, which yields zeros.
        ForEachGptEntry([this](quint64 lba) { return Read(lba, 1, nullptr); }, m_units * 512,
                        std::numeric_limits<qint64>::max(),
                        [this](const Guid &type, quint64 first, quint64 last) { RecordGptEntry(type, first, last); });
        return true;
    }

    // Types outside this list are ignored, among them the all-zero type of an unused entry, which
    // ForEachGptEntry passes on like any other.
    void RecordGptEntry(const Guid &type, quint64 first, quint64 last)
    {
        Probe p{0, ProbedTypeNone};
        if (type == kLinuxDataGuid)
            p = {ProbedOther, ProbedTypeExt};
        else if (type == kEfiSystemGuid || type == kWindowsRecoveryGuid)
            p = {ProbedSystem, ProbedTypeNone};
        else if (type == kApfsGuid)
            p = {ProbedOther, ProbedTypeApfs};
        else if (type == kHfsPlusGuid)
            p = {ProbedOther, ProbedTypeHfsPlus};
        else if (type == kLinuxRaidGuid)
            p = {ProbedOther, ProbedTypeLinuxRaid};
        else if (type != kBasicDataGuid)
            return;
        // An entry that ends before it starts has no size to record.
        if (last < first)
            return;
        // Basic data covers several file systems, so the partition itself is read, and only after
        // its range has passed the test above.
        if (type == kBasicDataGuid)
            p = ReadFileSystem(first, false);
        if (m_mode == WalkMode::LinuxOnly && p.type != ProbedTypeExt)
            return;
        // Both LBAs are inclusive: 2048 to 4095 makes 2048 sectors.
        Record(first, last - first + 1, last, p.kind, p.type);
    }

    // `end` is stored as the caller gives it: start plus count from an MBR entry, the last sector
    // itself from a GPT entry.
    void Record(quint64 start, quint64 count, quint64 end, quint8 kind, quint8 type)
    {
        ProbedPartition *node = AppendProbedPartition(gApp.DiskPartitionList);
        node->start = start;
        node->count = count;
        node->end = end;
        // In the Linux-only walk the kind itself says ext, and the type is left at none.
        node->kind = m_mode == WalkMode::All ? kind : quint8(ProbedLinuxExt);
        node->partitionType = m_mode == WalkMode::All ? type : quint8(ProbedTypeNone);
        node->driveNumber = m_drive;
        node->sectorUnits = m_units;
        ++gApp.PartitionWalk.RecordCount;
        if (m_mode == WalkMode::All) {
            ProbedPartition *copy = AppendProbedPartition(gApp.AllPartitionList);
            // The assignment also copies `next`, which belongs to the other list; restoring it
            // keeps the two lists separate. Each list owns its own node, as both are freed
            // independently.
            ProbedPartition *const keep = copy->next;
            *copy = *node;
            copy->next = keep;
        }
    }

    const quint8 m_drive;
    const quint32 m_units;
    const quint8 m_mediaType;
    const WalkMode m_mode;
    ExtendedChainGuard m_guard;
};

// Whether a volume Drive of the list already starts where the partition does.
bool AlreadyListed(const ProbedPartition &node)
{
    for (const Drive *d = gApp.DriveList; d; d = d->Next) {
        // The range test relies on the order of the DriveKind values: a kind inserted between
        // these two counts as a volume here.
        const bool volumeKind = d->Kind == DriveKindVolume
            || (d->Kind >= DriveKindLinuxVolume && d->Kind <= DriveKindNasBtrfsVolume);
        const VolumeRecord *v = volumeKind ? d->Volume() : nullptr;
        // The sign is tested before the cast, which would turn a negative start into a huge
        // sector. The drive number must match too, since partitions on different disks often start
        // at the same sector.
        if (v && v->StartSector >= 0 && quint64(v->StartSector) == node.start
            && v->DriveNumber == node.driveNumber)
            return true;
    }
    return false;
}

// The NTFS partition whose $Volume record (the fourth record of $MFT) names
// it "System Reserved", in any case.
bool IsSystemReserved(const ProbedPartition &node)
{
    // Each failure in this function answers false, so a partition that cannot be read stays in the
    // list.
    const quint32 units = node.sectorUnits ? node.sectorUnits : 1;
    if (units > kMaxSectorUnits || node.start > quint64(std::numeric_limits<qint64>::max()))
        return false;
    QByteArray boot(512, '\0');
    if (!ReadWriteSectors(units, node.driveNumber, qint64(node.start), boot.data(), 512))
        return false;
    const quint8 *b = SectorData(boot);
    if (b[510] != 0x55 || b[511] != 0xAA || !SectorHasText(boot, 3, "NTFS"))
        return false;
    // Sectors per cluster; above 0x80 the byte is a negative power of two.
    quint64 clusterSectors = b[13];
    // 0xF4 is 244, so the shift is 12 and a cluster has 4096 sectors.
    if (clusterSectors > 0x80) {
        const int shift = 256 - int(clusterSectors);
        if (shift > 31)
            return false;
        clusterSectors = quint64(1) << shift;
    }
    const quint64 mftCluster = ReadLittleEndian64(b + 48);
    // Dividing the room left above the partition start tests for overflow without forming the
    // product. Clusters of 0 sectors are refused first, as they would divide by zero.
    const quint64 limit = quint64(std::numeric_limits<qint64>::max()) - node.start;
    if (clusterSectors == 0 || mftCluster > limit / clusterSectors)
        return false;
    const qint64 mft = qint64(node.start + clusterSectors * mftCluster);
    QByteArray records(4 * kNtfsRecordSize, '\0');
    if (!ReadWriteSectors(units, node.driveNumber, mft, records.data(), quint32(records.size())))
        return false;
    // The record starts at byte 3072. mid() makes a copy, which matters because the name parser
    // rewrites the record it is given.
    QByteArray volume = records.mid(3 * kNtfsRecordSize, kNtfsRecordSize);
    quint16 nameBytes = 0;
    const std::unique_ptr<char16_t[]> name =
        ReadNtfsVolumeName(reinterpret_cast<quint8 *>(volume.data()), &nameBytes);
    if (!name)
        return false;
    // The length comes back in bytes, two to a UTF-16 unit: 30 bytes for the 15 characters
    // compared here.
    const QString text = QString::fromUtf16(name.get(), nameBytes / 2);
    return text.compare(QLatin1String("System Reserved"), Qt::CaseInsensitive) == 0;
}

} // namespace

// `start` is absolute only while EbrBase holds the sector of the record `table` was read from, 0
// for the MBR. The sum is formed in 64 bits, so it cannot wrap.
MbrTableEntry MbrTableEntryAt(const QByteArray &table, int index)
{
    const quint8 *e = SectorData(table) + kMbrEntryOffset + index * kMbrEntrySize;
    const quint32 relative = ReadLittleEndian32(e + 8);
    return {e[4], relative, ReadLittleEndian32(e + 12), quint64(relative) + gApp.PartitionWalk.EbrBase};
}

// --- Lists -------------------------------------------------------------------------

ProbedPartition *AppendProbedPartition(PartitionList &list)
{
    // The list owns the node until FreePartitionList or PrunePartitionList deletes it; callers
    // just fill it in.
    auto *node = new ProbedPartition{};
    if (list.tail)
        list.tail->next = node;
    else
        list.head = node;
    list.tail = node;
    return node;
}

void FreePartitionList(PartitionList &list)
{
    ProbedPartition *node = list.head;
    while (node) {
        ProbedPartition *next = node->next;
        delete node;
        node = next;
    }
    // Clearing both ends leaves an empty list that can be appended to or freed again.
    list.head = list.tail = nullptr;
}

// The walk state in gApp.PartitionWalk is not reset here, so a new scan needs that done
// separately.
void FreePartitionLists()
{
    FreePartitionList(gApp.DiskPartitionList);
    FreePartitionList(gApp.AllPartitionList);
}

// --- Walkers -----------------------------------------------------------------------

bool ExtendedChainGuard::Enter(quint64 tableSector, int depth)
{
    // A chain that comes back to a record already walked ends there.
    if (depth > kMaxDepth || tableSector > 0xFFFFFFFFu || m_visited.contains(tableSector))
        return false;
    m_visited.insert(tableSector);
    return true;
}

// A logical partition's start is relative to its own extended boot record,
// the next link relative to the first extended partition.
void FollowExtendedEntry(quint32 relative, const std::function<void(quint64 record)> &walk)
{
    // Worked through: the MBR links to 2048, so ExtendedStart and the record are 2048. A link of
    // 1000 inside it gives record 3048, and a logical partition at 63 there starts at 3111.
    // ExtendedStart stays set after the return; it has to be 0 again before the next disk.
    PartitionWalkState &state = gApp.PartitionWalk;
    quint32 remembered = 0;
    if (state.ExtendedStart == 0) {
        state.ExtendedStart = relative;
    } else {
        remembered = state.EbrBase;
        state.EbrBase = relative;
    }
    const quint64 record = quint64(state.EbrBase) + state.ExtendedStart;
    // A link past 32 bits cannot be an MBR-addressed sector.
    if (record <= 0xFFFFFFFFu) {
        // The base must be set before the callback runs, because MbrTableEntryAt adds it to each
        // start read from that record.
        state.EbrBase = quint32(record);
        walk(record);
    }
    // The caller may still have entries of its own table to read, and these need its base back.
    state.EbrBase = remembered;
}

void ScanPartitionTable(quint8 drive, quint32 tableSector, quint32 units, quint8 mediaType)
{
    TableWalker(drive, units, mediaType, WalkMode::All).Walk(tableSector, 0);
}

void ScanLinuxPartitions(const DiskRecord &disk, quint32 tableSector)
{
    // The media type has no effect in this mode; the one test of it also requires WalkMode::All.
    TableWalker(disk.DriveNumber, disk.SectorUnits, MediaFixed, WalkMode::LinuxOnly).Walk(tableSector, 0);
}

// Only AllPartitionList is thinned out; DiskPartitionList keeps its nodes.
void PrunePartitionList()
{
    PartitionList &list = gApp.AllPartitionList;
    ProbedPartition *previous = nullptr;
    ProbedPartition *node = list.head;
    while (node) {
        ProbedPartition *const next = node->next;
        // IsSystemReserved reads the disk, so it comes last and runs for NTFS partitions that the
        // other tests leave in.
        const bool remove = AlreadyListed(*node) || node->kind == ProbedSystem
            || (node->kind == ProbedNtfs && IsSystemReserved(*node));
        if (remove) {
            if (previous)
                previous->next = next;
            else
                list.head = next;
            // Removing the last node moves the tail back, to null when the list becomes empty;
            // otherwise the next append would write to a deleted node.
            if (list.tail == node)
                list.tail = previous;
            delete node;
        } else {
            previous = node;
        }
        node = next;
    }
}

// --- Parsers -----------------------------------------------------------------------

std::unique_ptr<char16_t[]> ReadNtfsVolumeName(quint8 *record, quint16 *nameBytes)
{
    // `record` must have 1024 writable bytes. The fixup changes them in place, so a second call on
    // the same buffer would normally find the sequence number gone and fail. Null means no usable
    // name, with `*nameBytes` at 0.
    if (nameBytes)
        *nameBytes = 0;
    // '*' and '0' are 0x2A and 0x30, the low byte of the update sequence offset read below.
    if (!record || std::memcmp(record, "FILE", 4) != 0 || (record[4] != '*' && record[4] != '0'))
        return nullptr;

    // Fixup: the last two bytes of every 512-byte stride hold the update
    // sequence number; the array at the header's offset keeps what belongs
    // there. A stride whose number differs was torn in writing.
    const int usaOffset = ReadLittleEndian16(record + 4);
    const int usaCount = ReadLittleEndian16(record + 6);
    // The count includes the sequence number itself: a 1024-byte record has two strides and so a
    // count of 3. The bounds keep the whole array inside the record.
    if (usaCount < 1 || usaOffset % 2 || usaOffset < 8 || usaOffset + usaCount * 2 > kNtfsRecordSize)
        return nullptr;
    const quint16 sequence = ReadLittleEndian16(record + usaOffset);
    for (int i = 1; i < usaCount && i * kNtfsStride <= kNtfsRecordSize; ++i) {
        quint8 *end = record + i * kNtfsStride - 2;
        if (ReadLittleEndian16(end) != sequence)
            return nullptr;
        std::memcpy(end, record + usaOffset + i * 2, 2);
    }

    int offset = ReadLittleEndian16(record + 20);
    for (int n = 0; n < 30; ++n) {
        // Type (4 bytes) and length (at 4) must lie in the record.
        if (offset < 0 || offset + 8 > kNtfsRecordSize)
            return nullptr;
        const quint8 *attribute = record + offset;
        // 0xFF is the low byte of the end marker; no name came before it.
        if (attribute[0] == 0xFF)
            return nullptr;
        if (ReadLittleEndian32(attribute) == 0x60) {
            // 0x60 is the volume name attribute. Its value length is at byte 16 and its text at
            // byte 24, and both must lie in the record. An empty name is treated like a missing
            // one.
            const int length = offset + 17 <= kNtfsRecordSize ? attribute[16] : 0;
            if (length == 0 || offset + 24 + length > kNtfsRecordSize)
                return nullptr;
            // Whole UTF-16 units and a terminating zero unit.
            std::unique_ptr<char16_t[]> name(new char16_t[size_t(length + 1) / 2 + 1]());
            // The buffer rounds an odd length up: 30 bytes get 16 units, 5 bytes get 4, the last
            // one zero.
            std::memcpy(name.get(), attribute + 24, size_t(length));
            if (nameBytes)
                *nameBytes = quint16(length);
            return name;
        }
        const int step = ReadLittleEndian16(attribute + 4);
        // A zero length would examine the same attribute again.
        if (step == 0)
            return nullptr;
        offset += step;
    }
    return nullptr;
}

// The result is in 512-byte sectors, and 0 means the values do not fit together as an ext volume.
// 262,144 blocks of 4 KiB give 2,097,152 sectors, which is 1 GiB.
qint64 GetExtVolumeSectors(const void *superblock, qsizetype size)
{
    // The upper half of the block count ends at byte 339, which sets the minimum size.
    if (!superblock || size < 340)
        return 0;
    const auto *s = static_cast<const quint8 *>(superblock);
    const quint32 inodes = ReadLittleEndian32(s + 0);
    const quint64 blocks = quint64(ReadLittleEndian32(s + 4)) | quint64(ReadLittleEndian32(s + 336)) << 32;
    const quint32 logBlockSize = ReadLittleEndian32(s + 24);
    const quint32 blocksPerGroup = ReadLittleEndian32(s + 32);
    const quint32 inodesPerGroup = ReadLittleEndian32(s + 40);

    // 1, 2 and 4 KiB blocks only.
    if (logBlockSize > 2)
        return 0;
    const qint64 sectorsPerBlock = qint64(2) << logBlockSize;

    if (blocks == 0 || inodes == 0 || inodes >= blocks)
        return 0;
    if (blocksPerGroup == 0 || inodesPerGroup == 0)
        return 0;
    // A small volume is one block group: its group holds all its inodes.
    // Of several groups each holds a part.
    if (blocksPerGroup >= blocks ? inodesPerGroup != inodes : inodesPerGroup >= inodes)
        return 0;
    // The limit is divided beforehand, so the product in the return cannot overflow.
    if (blocks > quint64(std::numeric_limits<qint64>::max() / sectorsPerBlock))
        return 0;
    return qint64(blocks) * sectorsPerBlock;
}

int ParseFatBpb(const void *bootSector, qsizetype size, FatBpbInfo &info)
{
    // The hook may be unset or may decline; the type is then judged from the boot sector alone,
    // without the 4 GiB rule.
    FatReaderVolume volume;
    const bool haveReader = QueryFatReaderVolume && QueryFatReaderVolume(volume);
    return ParseBpb(static_cast<const quint8 *>(bootSector), size, info, haveReader ? &volume : nullptr);
}

// Judges by geometry alone, unlike ParseFatBpb, and answers -1 as soon as a field is impossible
// for FAT.
int FatTypeOfBootSector(const void *bootSector, qsizetype size)
{
    if (!bootSector || size < 512)
        return -1;
    const quint8 *b = static_cast<const quint8 *>(bootSector);
    if (b[510] != 0x55 || b[511] != 0xAA)
        return -1;
    const quint32 sectorBytes = ReadLittleEndian16(b + 11);
    if (sectorBytes != 512 && sectorBytes != 1024 && sectorBytes != 2048 && sectorBytes != 4096)
        return -1;
    const quint32 clusterSectors = b[13];
    // A power of two shares no bit with the number below it: 8 & 7 is 0, 6 & 5 is 4.
    if (clusterSectors == 0 || (clusterSectors & (clusterSectors - 1)) != 0)
        return -1;
    const quint32 reserved = ReadLittleEndian16(b + 14);
    const quint32 fats = b[16];
    const quint32 media = b[21];
    if (reserved == 0 || fats < 1 || fats > 2 || (media != 0xF0 && media < 0xF8))
        return -1;
    const quint32 rootEntries = ReadLittleEndian16(b + 17);
    const quint32 fatSize16 = ReadLittleEndian16(b + 22);
    // A zero in the 16-bit field sends the reader to the 32-bit one, for the FAT size and likewise
    // for the sector total. FAT32 has no fixed root directory, so a zero 16-bit FAT size with root
    // entries is a contradiction.
    const quint64 fatSize = fatSize16 ? fatSize16 : ReadLittleEndian32(b + 36);
    const quint64 total16 = ReadLittleEndian16(b + 19);
    const quint64 total = total16 ? total16 : ReadLittleEndian32(b + 32);
    if (fatSize == 0 || total == 0 || (fatSize16 == 0 && rootEntries != 0))
        return -1;
    const quint64 rootSectors = (quint64(rootEntries) * 32 + sectorBytes - 1) / sectorBytes;
    const quint64 overhead = reserved + fats * fatSize + rootSectors;
    // This must come before the subtraction below, which is unsigned and would wrap.
    if (overhead >= total)
        return -1;
    if (fatSize16 == 0)
        return FatType32;
    // A 1.44 MB floppy has 2880 sectors, less 1 reserved, 18 for two FATs and 14 for 224 root
    // entries: 2847 clusters, so FAT12.
    return (total - overhead) / clusterSectors < 4085 ? FatType12 : FatType16;
}

QString ExtSuperblockText(const quint8 *field, int bytes)
{
    // A field filled to its full length has no terminating zero, so the count stops at `bytes`.
    int n = 0;
    while (n < bytes && field[n])
        ++n;
    const QByteArray raw(reinterpret_cast<const char *>(field), n);
    const QString utf8 = QString::fromUtf8(raw);
    // Bytes that are not valid UTF-8 show up as replacement characters; Latin-1 maps each byte to
    // a character, so nothing is lost.
    return utf8.contains(QChar::ReplacementCharacter) ? QString::fromLatin1(raw) : utf8;
}

bool IsBitLockerBootSector(const QByteArray &boot, const std::function<QByteArray()> &readBackup)
{
    if (!SectorHasBootSignature(boot))
        return false;
    if (SectorHasText(boot, 3, "-FVE-FS-"))
        return true;
    if (!SectorHasText(boot, 3, "MSWIN4.1"))
        return false;
    // The plain FAT name alone proves nothing, so the backup is compared: it must look like the
    // same kind of sector and yet differ in some byte. The callback runs only on this path,
    // sparing other volumes the extra read.
    const QByteArray backup = readBackup();
    return SectorHasBootSignature(backup) && SectorHasText(backup, 3, "MSWIN4.1")
        && std::memcmp(boot.constData(), backup.constData(), 512) != 0;
}

void ForEachGptEntry(const std::function<QByteArray(quint64 lba)> &readSector, quint32 sectorBytes, qint64 sectors,
                     const std::function<void(const std::array<quint8, 16> &type, quint64 first, quint64 last)> &visit)
{
    // With 128-byte entries a 512-byte sector holds 4 and a 4096-byte sector 32.
    const int perSector = int(sectorBytes) / kGptEntrySize;
    for (quint64 lba = kFirstGptEntrySector; lba <= kLastGptEntrySector && qint64(lba) < sectors; ++lba) {
        const QByteArray entries = readSector(lba);
        // A short or wholly zero sector ends the walk, so entries behind it are not visited.
        // Unused entries in a sector with other content do reach `visit`, which has to skip them
        // by type.
        if (entries.size() < perSector * kGptEntrySize || SectorIsZero(entries))
            break;
        for (int i = 0; i < perSector; ++i) {
            const quint8 *e = SectorData(entries) + i * kGptEntrySize;
            visit(GuidAt(e), ReadLittleEndian64(e + kGptFirstLbaOffset), ReadLittleEndian64(e + kGptLastLbaOffset));
        }
    }
}
