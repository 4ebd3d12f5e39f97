/*
 * Turns partition tables and the LDM database of dynamic disks into volumes and records, in two
 * passes that share one slot parser. For a virtual-machine image, ListVmImageVolumes walks the MBR
 * and its extended chain and appends nodes to the gApp list. At a GPT or type 0x42 entry a
 * DynamicDiskIO takes over: private header, "VMDB" sector, record lists, then BuildVolumes joins
 * the records into nodes. For RAID members, ReadLdmPrivateHeaders adds to gApp.LdmHeaders, and
 * ReadLdmVblkRecords reads the databases those headers name, so it must run second.
 */
#include "disk/DynamicDisk.h"

#include "core/GlobalApp.h"
#include "disk/GptGuids.h"
#include "disk/NodeChain.h"
#include "disk/PartitionTables.h"
#include "disk/SectorAccess.h"
#include "platform/RawDevice.h"

#include <QString>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <unordered_set>

namespace {

constexpr int kSector = 512;
// The BTRFS superblock lies 64 KiB into its volume, its magic at byte 64.
constexpr qint64 kBtrfsSuperblockSector = 128;

// The type code of a Linux partition from `start`: BTRFS by its superblock,
// else ext (0x83).
quint32 LinuxPartitionType(qint64 start)
{
    quint8 superblock[kSector];
    // The upper bound keeps the addition below from overflowing. A superblock that cannot be read
    // counts as "not BTRFS" and ends in 0x83.
    if (start >= 0 && start <= std::numeric_limits<qint64>::max() - kBtrfsSuperblockSector
        && ReadWriteSectors512(1, start + kBtrfsSuperblockSector, superblock, kSector) != 0
        && std::memcmp(superblock + 64, "_BHRfS_M", 8) == 0)
        return kVmTypeBtrfs;
    return 0x83;
}
// Sectors one scan read asks for; a failed piece is read again sector by
// sector, so the first hit is the one a sector-by-sector scan finds.
constexpr qint64 kScanPiece = 128;
// The usual database size (1 MiB) and the most a damaged header may make
// the readers take (16 MiB).
constexpr qint64 kUsualDatabaseSectors = 2048;
constexpr qint64 kMaxDatabaseSectors = 32768;
// Most GPT entry sectors walked (16,384 entries of 128 bytes).
constexpr quint64 kMaxGptEntrySectors = 4096;
// The sectors tried first for the private header, on a GPT disk and on an MBR disk. When
// "PRIVHEAD" is not there, the start of the disk is scanned for it.
constexpr quint32 kPrivHeadGptSector = 1890;
constexpr quint32 kPrivHeadMbrSector = 6;

// Fields of a slot by position: bytes past its 128 read as zero.
class SlotCursor
{
public:
    // Keeps the pointer only: the slot must outlive the cursor and have kVblkSlotBytes readable
    // bytes.
    explicit SlotCursor(const quint8 *slot, int at) : m_slot(slot), m_at(at) {}

    // One damaged length byte can move the cursor up to 256 bytes on, so field reads go through
    // this check. Past the slot a length reads as 0, and the cursor then advances by one byte per
    // field.
    quint8 Byte(int at) const { return at >= 0 && at < kVblkSlotBytes ? m_slot[at] : 0; }
    int At() const { return m_at; }
    void Skip(int bytes) { m_at += bytes; }

    // A length-prefixed number: its first four bytes as stored, its value
    // (the low 64 bits of a longer one).
    quint64 Number(LdmId *raw = nullptr)
    {
        // The bytes 02 01 2C give the value 300 (0x012C) and raw {01, 2C, 00, 00}, and move the
        // cursor by three.
        const int length = Byte(m_at);
        quint64 value = 0;
        if (raw)
            raw->fill(0);
        for (int i = 0; i < length; ++i) {
            const quint8 b = Byte(m_at + 1 + i);
            if (raw && i < 4)
                (*raw)[size_t(i)] = b;
            // Bytes come most significant first; past eight of them the earliest are shifted out.
            value = (value << 8) | b;
        }
        m_at += 1 + length;
        return value;
    }
    // A length-prefixed string copied into `out` (NUL-terminated, cut to fit).
    int String(char *out, int capacity)
    {
        // Returns the stored length, not the copied one, so a caller that indexes `out` must clamp
        // it. With a null `out` the field is just stepped over; otherwise `capacity` must be at
        // least 1 to leave room for the NUL.
        const int length = Byte(m_at);
        const int kept = out ? std::min(length, capacity - 1) : 0;
        for (int i = 0; i < kept; ++i)
            out[i] = char(Byte(m_at + 1 + i));
        if (out)
            out[kept] = '\0';
        m_at += 1 + length;
        return length;
    }
    // Reads at a position in the slot and leaves the cursor where it is.
    quint32 BigEndian32(int at) const
    {
        return quint32(Byte(at)) << 24 | quint32(Byte(at + 1)) << 16 | quint32(Byte(at + 2)) << 8 | Byte(at + 3);
    }

private:
    const quint8 *m_slot;
    int m_at;
};

// The type byte and the id stand at fixed places in a slot. From the id on, the fields vary in
// length and can be reached only by reading those before them.
constexpr int kTypeOffset = 0x13;
constexpr int kIdOffset = 0x18;

quint32 BigEndian32At(const quint8 *p)
{
    return qFromBigEndian<quint32>(p);
}

quint64 LittleEndian64At(const quint8 *p)
{
    return qFromLittleEndian<quint64>(p);
}

quint32 LittleEndian32At(const quint8 *p)
{
    return qFromLittleEndian<quint32>(p);
}

bool StartsWith(const quint8 *sector, const char *magic, int length)
{
    return std::memcmp(sector, magic, size_t(length)) == 0;
}

// The three header values (low 32 bits of each big-endian 64-bit field).
void ReadPrivHeadFields(const quint8 *sector, qint64 *diskStart, qint64 *dbStart, qint64 *dbBytes)
{
    *diskStart = BigEndian32At(sector + 0x11F);
    *dbStart = BigEndian32At(sector + 0x12F);
    *dbBytes = qint64(BigEndian32At(sector + 0x137)) * kSector;
}

// A GPT entry's name (UTF-16 at 0x38, 36 characters at most, NUL-ended).
QString GptEntryName(const quint8 *entry)
{
    // Reads up to byte 0x38 + 72 = 128, so the caller has to pass a buffer of at least 128 bytes,
    // even for a shorter entry.
    QString name;
    for (int i = 0; i < 36; ++i) {
        const char16_t c = char16_t(entry[0x38 + 2 * i] | entry[0x38 + 2 * i + 1] << 8);
        if (!c)
            break;
        name.append(QChar(c));
    }
    return name;
}

bool IdEquals(const LdmId &a, const LdmId &b)
{
    return a == b;
}

struct IdHash
{
    // Takes the four id bytes as one number in memory order; equal ids give equal hashes, which is
    // all the maps need.
    size_t operator()(const LdmId &id) const
    {
        quint32 v;
        std::memcpy(&v, id.data(), 4);
        return std::hash<quint32>()(v);
    }
};

// --- Direct reads of a member disk -------------------------------------------

bool ReadDeviceSector(const platform::RawDevice &device, qint64 lba, quint8 *buffer)
{
    // A short read counts as a failure, so a true result means that all 512 bytes are filled.
    return lba >= 0 && device.ReadAt(lba * kSector, buffer, kSector) == kSector;
}

// The first (or, backward, the last) sector of [first, last] starting with
// `magic`; -1 when none.
qint64 ScanDevice(const platform::RawDevice &device, qint64 first, qint64 last, const char *magic, int length,
                  bool backward)
{
    // Only whole sectors of the device are searched. A range that is empty after clamping ends in
    // -1 before anything is read.
    const qint64 sectors = device.Size() / kSector;
    last = std::min(last, sectors - 1);
    first = std::max<qint64>(first, 0);
    if (last < first)
        return -1;
    std::vector<quint8> piece(size_t(kScanPiece * kSector));
    // Sectors 0 to 299 make 299 / 128 + 1 = 3 pieces of 128, 128 and 44 sectors. Backward, the
    // piece from 256 comes first and is searched from sector 299 down.
    const qint64 pieces = (last - first) / kScanPiece + 1;
    for (qint64 p = 0; p < pieces; ++p) {
        const qint64 k = backward ? pieces - 1 - p : p;
        const qint64 from = first + k * kScanPiece;
        const qint64 count = std::min(kScanPiece, last - from + 1);
        const qint64 got = device.ReadAt(from * kSector, piece.data(), count * kSector);
        for (qint64 j = 0; j < count; ++j) {
            const qint64 i = backward ? count - 1 - j : j;
            quint8 *sector = piece.data() + i * kSector;
            // After a short piece each sector is read again into its own place, so one bad sector
            // is skipped and its neighbours are still compared.
            if (got != count * kSector && !ReadDeviceSector(device, from + i, sector))
                continue;
            if (StartsWith(sector, magic, length))
                return from + i;
        }
    }
    return -1;
}

// Zeroes the scratch record of a kind, marks its type and takes its id.
template<class Record>
Record &FreshRecord(Record &r, quint8 type, SlotCursor &c)
{
    // The scratch record is reused from slot to slot, so it is reset first. The cursor must still
    // stand at the id: Number takes it and moves on to the field behind it.
    r = Record();
    r.Type = type;
    c.Number(&r.Id);
    return r;
}

} // namespace

// Copies the record that the parser has just filled into the list of its kind. Slots of other
// types come back as 0 and add nothing.
void AppendLdmSlot(const quint8 *slot, LdmScratchRecords &scratch, LdmRecordLists lists)
{
    switch (ParseLdmVblkSlot(slot, scratch)) {
    case 0x32:
        lists.components.push_back(scratch.Component);
        break;
    case 0x33:
        lists.partitions.push_back(scratch.Partition);
        break;
    case 0x34:
        lists.disks.push_back(scratch.Disk);
        // Disk records and their GUIDs are added together, so the same index names the same disk
        // in both lists; BuildVolumes relies on that. The RAID pass has no use for the GUIDs and
        // passes null.
        if (lists.diskGuids)
            lists.diskGuids->emplace_back(scratch.DiskGuid);
        break;
    case 0x51:
        lists.volumes.push_back(scratch.Volume);
        break;
    default:
        break;
    }
}

// Returns the type it filled in `scratch`, or 0 for a type it does not read. Each field has to be
// consumed in order, wanted or not, because its length decides where the next one begins.
quint8 ParseLdmVblkSlot(const quint8 *slot, LdmScratchRecords &scratch)
{
    SlotCursor c(slot, kIdOffset);
    const quint8 type = slot[kTypeOffset];
    switch (type) {
    case 0x32: {
        LdmComponentRecord &r = FreshRecord(scratch.Component, type, c);
        c.String(nullptr, 0); // name
        c.String(nullptr, 0); // state
        c.Skip(5);
        c.Number(); // children
        // Fixed-width bytes nobody uses here. The id behind them joins the component to its
        // volume.
        c.Skip(16);
        c.Number(&r.VolumeId);
        c.Skip(1);
        c.Number(&r.StripeSize);
        return type;
    }
    case 0x33: {
        LdmPartitionRecord &r = FreshRecord(scratch.Partition, type, c);
        c.String(nullptr, 0);
        const int nameEnd = c.At();
        // The start lies in bytes 16 to 19 after the name, inside the 28 fixed bytes skipped next,
        // so it is read by position.
        r.Start = c.BigEndian32(nameEnd + 16);
        c.Skip(28);
        r.Size = quint32(c.Number());
        c.Number(&r.ComponentId);
        // The two ids link the partition to its component and to its disk; BuildVolumes follows
        // both.
        c.Number(&r.DiskId);
        c.Number(&r.Index);
        return type;
    }
    case 0x34: {
        LdmDiskRecord &r = FreshRecord(scratch.Disk, type, c);
        // A length is one byte, so the longest name, 255 characters and the NUL, still fits.
        char name[256];
        const int length = c.String(name, int(sizeof name));
        r.DiskNumber = LdmDiskNumberFromName(name, std::min(length, int(sizeof name) - 1));
        // The GUID goes beside the record, not into it, and the next disk slot overwrites it.
        // AppendLdmSlot therefore copies it at once.
        c.String(scratch.DiskGuid, int(sizeof scratch.DiskGuid));
        return type;
    }
    case 0x51: {
        LdmVolumeRecord &r = FreshRecord(scratch.Volume, type, c);
        c.String(r.Name, int(sizeof r.Name));
        c.String(r.VolumeType, int(sizeof r.VolumeType));
        return type;
    }
    default:
        return 0;
    }
}

qint32 LdmDiskNumberFromName(const char *name, int length)
{
    // The first four characters are passed over unchecked: "Disk12" gives 12. No digit there gives
    // 0, and so does a number above 2147483647.
    qint64 value = 0;
    for (int i = 4; i < length && name[i] >= '0' && name[i] <= '9'; ++i) {
        value = value * 10 + (name[i] - '0');
        if (value > std::numeric_limits<qint32>::max())
            return 0;
    }
    return qint32(value);
}

// `sector` must hold 512 bytes. The result is a partition type code, or 0 when nothing is
// recognised, which callers take as "no volume starts here".
quint32 ClassifyVolumeBootSector(const quint8 *sector, bool apfs)
{
    const char *oem = reinterpret_cast<const char *>(sector + 3);
    quint32 type = 0;
    // The OEM name goes before the FAT fields: those are examined only if no name matched.
    if (std::memcmp(oem, "MSWIN", 5) == 0)
        type = 6;
    else if (std::memcmp(oem, "MSDOS", 5) == 0)
        return 12;
    else if (std::memcmp(oem, "EXFAT", 5) == 0 || std::memcmp(oem, "NTFS", 4) == 0)
        return 7;
    // Only the GPT path asks for APFS; extents of dynamic volumes are classified without it.
    if (apfs && std::memcmp(sector + 32, "NXSB", 4) == 0)
        return 16;
    // Formatters other than Windows' write their own OEM name ("mkfs.fat",
    // "mkdosfs", camera firmware); such a FAT volume still carries its
    // signature and the fields of its BPB.
    if (!type) {
        // A negative result means that the sector is no FAT boot sector; the type then stays 0.
        if (const int fat = FatTypeOfBootSector(sector, 512); fat >= 0)
            return fat == FatType32 ? 12 : 6;
    }
    return type;
}

// --- DynamicDiskIO -----------------------------------------------------------

DynamicDiskIO::DynamicDiskIO() : SectorBuffer(new quint8[kSector]())
{
}

DynamicDiskIO::~DynamicDiskIO()
{
    delete[] SectorBuffer;
}

bool DynamicDiskIO::ReadSector(qint64 lba, quint8 *buffer) const
{
    // DiskSectors of 0 means that the size is not known: then only negative sectors are refused
    // here and the read itself has to fail.
    if (lba < 0 || (DiskSectors > 0 && lba >= DiskSectors))
        return false;
    return ReadWriteSectors512(1, lba, buffer, kSector) != 0;
}

qint64 DynamicDiskIO::ScanFor(qint64 first, qint64 last, const char *magic, int length) const
{
    // `last` is inclusive and cut to the disk when its size is known, so a caller may pass a very
    // large end.
    if (DiskSectors > 0)
        last = std::min(last, DiskSectors - 1);
    if (first < 0 || last < first)
        return -1;
    std::vector<quint8> piece(size_t(kScanPiece * kSector));
    for (qint64 from = first; from <= last; from += kScanPiece) {
        const qint64 count = std::min(kScanPiece, last - from + 1);
        // One unreadable sector fails the whole piece; the loop below then reads its sectors
        // singly and passes over the bad one.
        const bool whole = ReadWriteSectors512(1, from, piece.data(), quint32(count * kSector)) != 0;
        for (qint64 i = 0; i < count; ++i) {
            quint8 *sector = piece.data() + i * kSector;
            if (!whole && !ReadSector(from + i, sector))
                continue;
            if (StartsWith(sector, magic, length))
                return from + i;
        }
    }
    return -1;
}

bool DynamicDiskIO::FindPrivHead(quint64 sector)
{
    // Cleared before the search, so that a failed one does not leave the values of an earlier
    // header behind.
    DiskStart = DbStart = DbBytes = 0;
    ImageDiskGuid.clear();
    // A sector number that does not fit becomes -1, which ReadSector refuses, and the scan takes
    // over.
    const qint64 at = sector <= quint64(std::numeric_limits<qint64>::max()) ? qint64(sector) : -1;
    if (!ReadSector(at, SectorBuffer) || !StartsWith(SectorBuffer, "PRIVHEAD", 8)) {
        // ScanFor works in a buffer of its own, so the sector it finds is read again into
        // SectorBuffer.
        const qint64 found = ScanFor(0, kLdmScanSectors - 1, "PRIVHEAD", 8);
        if (found < 0 || !ReadSector(found, SectorBuffer))
            return false;
    }
    ReadPrivHeadFields(SectorBuffer, &DiskStart, &DbStart, &DbBytes);
    // The disk's GUID is stored as text, padded to 64 bytes. Cut at its first NUL, it can be
    // compared with the GUIDs of the disk records.
    ImageDiskGuid = QByteArray(reinterpret_cast<const char *>(SectorBuffer) + 0x30, 64);
    ImageDiskGuid.truncate(int(qstrnlen(ImageDiskGuid.constData(), 64)));
    return true;
}

void DynamicDiskIO::ScanVmdb(qint64 first, qint64 last)
{
    // The flag tells the result of the latest scan only. A start of 0 or less finds nothing, which
    // also covers the -1 that FindVmdb makes of a number too large.
    DbFound = 0;
    if (first <= 0)
        return;
    const qint64 found = ScanFor(first, std::min(last, first + kLdmScanSectors - 1), "VMDB", 4);
    if (found >= 0) {
        // The record slots are read from the sector after the one with "VMDB".
        VblkStartSector = found + 1;
        DbFound = 1;
    }
}

void DynamicDiskIO::FindVmdb(quint64 sector)
{
    const qint64 first = sector <= quint64(std::numeric_limits<qint64>::max()) ? qint64(sector) : -1;
    ScanVmdb(first, std::numeric_limits<qint64>::max());
}

// `boot` must hold a full sector, which is copied. The node then belongs to the gApp list, and the
// leading :: below picks the free function instead of this member.
void DynamicDiskIO::AppendNode(qint64 start, qint64 size, const quint8 *boot, quint32 type)
{
    auto *node = new VmPartitionNode();
    node->Start = start;
    node->Size = size;
    std::memcpy(node->BootSector.data(), boot, kSector);
    node->TypeCode = type;
    ::AppendNode(gApp.VmPartitionsHead, gApp.VmPartitionsTail, node);
}

void DynamicDiskIO::AddGptVolume(const quint8 *entry)
{
    const quint64 first = LittleEndian64At(entry + 0x20);
    // The end is inclusive: sectors 2048 to 4095 make a size of 2048. The limit checked below
    // leaves room for that + 1.
    const quint64 last = LittleEndian64At(entry + 0x28);
    // A damaged entry (the end before the start, or past the disk) gives no node.
    if (last < first || last > quint64(std::numeric_limits<qint64>::max() - 1)
        || (DiskSectors > 0 && first >= quint64(DiskSectors)))
        return;
    quint8 boot[kSector];
    if (!ReadSector(qint64(first), boot))
        return;
    const Guid type = GuidAt(entry);
    // For Linux and HFS+ entries the type GUID settles the kind; for the others the boot sector
    // has to name it.
    quint32 code = 0;
    if (type == kLinuxDataGuid)
        code = LinuxPartitionType(qint64(first));
    else if (SameGuidHead(type, kHfsPlusGuid))
        code = kVmTypeHfsPlus;
    else
        code = ClassifyVolumeBootSector(boot, true);
    // A BitLocker volume is offered as the NTFS-type partition it is.
    if (!code && IsBitLockerBootSector(QByteArray(reinterpret_cast<const char *>(boot), kSector), [this, first] {
            // Handed over as a function, so this sector is read only if the check calls for it. It
            // stays all zeros when it lies past the disk's end.
            QByteArray backup(kSector, '\0');
            ReadSector(qint64(first) + 6, reinterpret_cast<quint8 *>(backup.data()));
            return backup;
        }))
        code = 7;
    // A partition whose first sectors name no file system is not offered.
    if (code)
        AppendNode(qint64(first), qint64(last - first + 1), boot, code);
}

void DynamicDiskIO::ReadGptLdmPartitions(quint32 headerSector)
{
    quint8 header[kSector];
    if (!ReadSector(headerSector, header))
        return;
    const quint64 entryLba = LittleEndian64At(header + 0x48);
    const quint32 entryCount = LittleEndian32At(header + 0x50);
    const quint32 entrySize = LittleEndian32At(header + 0x54);
    // An entry size of 0 would divide by zero in the next line, and one above 512 would give 0
    // entries per sector and divide by zero in the line after.
    if (entrySize == 0 || entrySize > quint32(kSector) || entryLba > quint64(std::numeric_limits<qint64>::max()))
        return;
    const quint32 perSector = quint32(kSector) / entrySize;
    // 128 entries of 128 bytes stand four to a sector and take 32 sectors; a damaged count stops
    // at the limit.
    const quint64 entrySectors = std::min<quint64>(entryCount / perSector, kMaxGptEntrySectors);
    static const quint8 apfsType[8] = {0xEF, 0x57, 0x34, 0x7C, 0x00, 0x00, 0xAA, 0x11};
    quint8 sector[kSector];
    for (quint64 s = 0; s < entrySectors; ++s) {
        if (!ReadSector(qint64(entryLba + s), sector))
            continue;
        for (quint32 off = 0; off < quint32(kSector); off += entrySize) {
            // Works on a zero-filled copy, so an entry shorter than 128 bytes at the sector's end
            // is not read past the buffer: of a 64-byte entry at offset 448, 64 bytes are copied
            // and the rest stay zero.
            quint8 entry[kVblkSlotBytes] = {};
            std::memcpy(entry, sector + off, std::min<size_t>(kVblkSlotBytes, size_t(kSector - off)));
            const quint64 first = LittleEndian64At(entry + 0x20);
            // A start of 0 marks an unused entry, not the end of the table, so the walk goes on.
            if (first == 0)
                continue;
            const QString name = GptEntryName(entry);
            const Guid type = GuidAt(entry);
            // Either the name or the type is enough. AddGptVolume still drops an entry whose
            // content it cannot classify.
            if (name == QLatin1String("Basic data partition") || std::memcmp(entry, apfsType, 8) == 0
                || type == kBasicDataGuid || type == kLinuxDataGuid || SameGuidHead(type, kHfsPlusGuid)) {
                AddGptVolume(entry);
            } else if (name == QLatin1String("LDM metadata partition")) {
                // The database lies inside the metadata partition.
                const quint64 last = LittleEndian64At(entry + 0x28);
                // The header has to come first: it sets the disk start and database size that the
                // later steps use. The scan ends with the partition; if its stated end is
                // unusable, only the scan window and the disk limit it.
                if (FindPrivHead(kPrivHeadGptSector) && first <= quint64(std::numeric_limits<qint64>::max()))
                    ScanVmdb(qint64(first), last >= first && last < quint64(std::numeric_limits<qint64>::max())
                                                ? qint64(last)
                                                : std::numeric_limits<qint64>::max());
                // Leaves the entries of this sector only; the following sectors are still walked.
                break;
            }
        }
    }
}

void DynamicDiskIO::AppendSlot(const quint8 *slot)
{
    AppendLdmSlot(slot, Scratch, {DiskRecords, PartitionRecords, ComponentRecords, VolumeRecords, &DiskGuids});
}

void DynamicDiskIO::ReadVblkRecords()
{
    DiskRecords.clear();
    PartitionRecords.clear();
    ComponentRecords.clear();
    VolumeRecords.clear();
    DiskGuids.clear();
    // The records end at the first slot without "VBLK"; a damaged database
    // is read no further than its stated size (at least the usual 1 MiB,
    // at most 16 MiB).
    const qint64 limit = std::clamp(DbBytes / kSector, kUsualDatabaseSectors, kMaxDatabaseSectors);
    quint8 sector[kSector];
    for (qint64 s = 0; s < limit; ++s) {
        // An unreadable sector ends the reading, and the records collected so far are kept.
        if (!ReadSector(VblkStartSector + s, sector))
            return;
        for (int slot = 0; slot < kSector; slot += kVblkSlotBytes) {
            if (!StartsWith(sector + slot, "VBLK", 4))
                return;
            AppendSlot(sector + slot);
        }
    }
}

void DynamicDiskIO::BuildVolumes()
{
    Assembled.clear();
    // The matches of the volume → component → partition → disk walk, in
    // database order, found through indexes rather than nested scans.
    std::unordered_map<LdmId, std::vector<const LdmComponentRecord *>, IdHash> componentsOf;
    // The indexes hold pointers into the record vectors, so these must not change until the walk
    // is over.
    for (const LdmComponentRecord &c : ComponentRecords)
        componentsOf[c.VolumeId].push_back(&c);
    std::unordered_map<LdmId, std::vector<const LdmPartitionRecord *>, IdHash> partitionsOf;
    for (const LdmPartitionRecord &p : PartitionRecords)
        partitionsOf[p.ComponentId].push_back(&p);
    // When the image's own disk record is known, only its extents are on
    // the image; the group's other disks are other images.
    bool ownDiskKnown = false;
    for (size_t i = 0; i < DiskRecords.size() && i < DiskGuids.size(); ++i)
        ownDiskKnown = ownDiskKnown || (!ImageDiskGuid.isEmpty() && DiskGuids[i] == ImageDiskGuid);
    // Counts records rather than noting ids: an id held by two disk records gives two extents for
    // each of its partitions. With the own disk known, ids of other disks are absent and their
    // partitions fall out.
    std::unordered_map<LdmId, int, IdHash> disksWithId;
    for (size_t i = 0; i < DiskRecords.size(); ++i)
        if (!ownDiskKnown || (i < DiskGuids.size() && DiskGuids[i] == ImageDiskGuid))
            ++disksWithId[DiskRecords[i].Id];

    for (const LdmVolumeRecord &v : VolumeRecords) {
        // Only volumes of type "gen", in any letter case, are assembled; the others get no node.
        if (QByteArray(v.VolumeType).toLower() != "gen")
            continue;
        std::vector<LdmExtent> extents;
        const auto components = componentsOf.find(v.Id);
        if (components != componentsOf.end()) {
            for (const LdmComponentRecord *c : components->second) {
                const auto partitions = partitionsOf.find(c->Id);
                if (partitions == partitionsOf.end())
                    continue;
                for (const LdmPartitionRecord *p : partitions->second) {
                    const auto disks = disksWithId.find(p->DiskId);
                    const int count = disks == disksWithId.end() ? 0 : disks->second;
                    // The cap matters beyond this list: an extent's position in it becomes the
                    // index into the node's ExtentStarts.
                    for (int k = 0; k < count && int(extents.size()) < kMaxExtents; ++k)
                        extents.push_back(LdmExtent{p->DiskId, p->Start, p->Size, 0});
                    if (int(extents.size()) >= kMaxExtents)
                        break;
                }
                if (int(extents.size()) >= kMaxExtents)
                    break;
            }
        }
        // A volume without extents is stored too; AddVolumeNodes passes over it without effect.
        Assembled.push_back(std::move(extents));
    }
    AddVolumeNodes();
}

void DynamicDiskIO::AddVolumeNodes()
{
    SeenStarts.clear();
    // Answers quickly whether a start already has a node, across all volumes, while SeenStarts
    // keeps the same starts in the order found.
    std::unordered_set<qint64> seen;
    quint8 boot[kSector];
    for (const std::vector<LdmExtent> &volume : Assembled) {
        LdmId firstDisk{};
        // Only a node of this volume is ever extended.
        VmPartitionNode *own = nullptr;
        for (size_t e = 0; e < volume.size() && e < size_t(kMaxExtents); ++e) {
            const LdmExtent &x = volume[e];
            // Extent starts count from the disk's data area: with a DiskStart of 63, an extent at
            // 2048 begins at sector 2111.
            const qint64 start = x.Start + DiskStart;
            const quint32 type = ReadSector(start, boot) ? ClassifyVolumeBootSector(boot, false) : 0;
            // An extent that opens with a recognised boot sector begins a node. One without it
            // continues the volume's latest node, provided it is on the first extent's disk: 1000
            // sectors followed by 500 make a node of 1500.
            if (type && !seen.count(start)) {
                AppendNode(start, x.Size, boot, type);
                // The append has just put the new node at the tail. The list owns it; this pointer
                // serves only to extend it.
                own = gApp.VmPartitionsTail;
                own->ExtentStarts[e] = start;
                seen.insert(start);
                SeenStarts.push_back(start);
                if (e == 0)
                    firstDisk = x.Disk;
            } else if (e > 0 && own && IdEquals(x.Disk, firstDisk)) {
                own->ExtentStarts[e] = start;
                own->Size += x.Size;
            }
        }
    }
}

// --- The virtual-machine page's pass -----------------------------------------

namespace {

// Partition types whose entries become nodes of their own.
bool IsListedPartitionType(quint8 type)
{
    // Extended (0x05, 0x0F), GPT (0xEE, 0xEF) and dynamic (0x42) types are absent because the walk
    // handles them in branches of its own.
    switch (type) {
    case 0x01: case 0x04: case 0x06: case 0x07: case 0x0B: case 0x0C: case 0x0E:
    case 0x83: case 0x86: case 0x87: case 0xAF:
        return true;
    default:
        return false;
    }
}

// The walk of one image's MBR and extended boot records.
struct VmTableWalk
{
    // 0 or less means an unknown size: links are then followed unchecked, and the search for the
    // database near the disk's end finds nothing.
    qint64 diskSectors = 0;
    quint64 extendedBase = 0; // the first extended partition's start: every link's base
    bool baseSet = false;
    std::unordered_set<quint64> walked; // tables read, so that a chain that loops ends
    // Set when a type 0x42 entry exists but no private header was found for it.
    bool headerMissing = false;
    bool tableZeroRead = true;
};

// Reads one table, adds its partitions and calls itself for the next link. The limit on tables
// read thus also limits the depth of the recursion.
void WalkVmPartitionTable(VmTableWalk &walk, quint64 table)
{
    if (walk.walked.size() >= size_t(kMaxVmPartitionTables) || !walk.walked.insert(table).second)
        return;
    quint8 sector[kSector];
    const bool read = ReadWriteSectors512(1, qint64(table), sector, kSector) != 0;
    // Only an unreadable first sector fails the pass. Any other table that cannot be read just
    // ends its chain.
    if (!read && table == 0) {
        walk.tableZeroRead = false;
        return;
    }
    // A new object for each table, so a database found through one table is not built again for
    // another.
    DynamicDiskIO io;
    io.SetDiskSectors(walk.diskSectors);
    bool linkPending = false;
    quint32 linkStart = 0;
    if (read && sector[510] == 0x55 && sector[511] == 0xAA) {
        for (int k = 0; k < 4; ++k) {
            const quint8 *e = sector + 446 + 16 * k;
            const quint8 type = e[4];
            const quint32 first = LittleEndian32At(e + 8);
            const quint32 count = LittleEndian32At(e + 12);
            if (count == 0)
                continue;
            if (IsListedPartitionType(type)) {
                // The type alone is enough to list the partition; a boot sector that cannot be
                // read does not drop the node.
                auto *node = new VmPartitionNode();
                // Starts are relative to the table that holds the entry: 63 in a table at sector
                // 100000 means sector 100063.
                node->Start = qint64(table + first);
                node->Size = count;
                node->TypeCode = type == 0x83 ? LinuxPartitionType(node->Start) : type;
                ReadWriteSectors512(1, node->Start, node->BootSector.data(), kSector);
                AppendNode(gApp.VmPartitionsHead, gApp.VmPartitionsTail, node);
            } else if (type == 0xEE || type == 0xEF) {
                // The header's sector is passed on as 32 bits, so a larger one is left out rather
                // than cut.
                if (table + first <= std::numeric_limits<quint32>::max())
                    io.ReadGptLdmPartitions(quint32(table + first));
                // The GPT describes the disk from here on, so the remaining MBR entries are not
                // looked at.
                break;
            } else if (type == 0x42) {
                // An MBR dynamic disk keeps its database in its last 1 MiB, hence the 2048
                // sectors. The header search goes first, since reading the records needs its
                // values.
                if (io.FindPrivHead(kPrivHeadMbrSector))
                    io.FindVmdb(quint64(std::max<qint64>(walk.diskSectors - 2048, 0)));
                else
                    walk.headerMissing = true;
                break;
            } else if (type == 0x05 || type == 0x0F) {
                // Only noted here and followed after the loop, so this table's own partitions come
                // before those of the next.
                linkPending = true;
                linkStart = first;
                if (!walk.baseSet) {
                    walk.extendedBase = first;
                    walk.baseSet = true;
                }
            }
        }
    }
    if (linkPending) {
        // From the MBR the link is the base itself; later links count from that base, not from
        // their own table. With a base of 100000, a link of 50000 leads to sector 150000.
        const quint64 next = table == 0 ? walk.extendedBase : walk.extendedBase + linkStart;
        if (walk.diskSectors <= 0 || next < quint64(walk.diskSectors))
            WalkVmPartitionTable(walk, next);
    }
    // Comes after the chain, so dynamic volumes stand behind the ordinary partitions in the list.
    if (io.DatabaseFound() == 1) {
        io.ReadVblkRecords();
        io.BuildVolumes();
    }
}

} // namespace

bool ListVmImageVolumes(qint64 diskSectors, bool *headerMissing)
{
    // The nodes are added behind those already in the gApp list, which is not emptied here. A
    // false result can still leave nodes from the tables that were read.
    VmTableWalk walk;
    walk.diskSectors = diskSectors;
    WalkVmPartitionTable(walk, 0);
    if (headerMissing)
        *headerMissing = walk.headerMissing;
    return walk.tableZeroRead && !walk.headerMissing;
}

// --- The RAID pages' probe of the member disks -------------------------------

namespace {

platform::RawDevice OpenMember(qint32 disk)
{
    // Disks 0 to 0x7F become drive numbers 0x80 to 0xFF, so disk 2 is 0x82. A larger number would
    // wrap in eight bits, so it gets a device that is not open.
    if (disk < 0 || disk > 0x7F)
        return platform::RawDevice();
    return OpenDrive(quint8(0x80 + disk));
}

// An "LDM " entry among the first four of the GPT whose header the
// protective entry names.
bool GptHasLdmEntry(const platform::RawDevice &device, const quint8 *mbrEntry)
{
    quint8 header[kSector];
    quint8 entries[kSector];
    if (!ReadDeviceSector(device, LittleEndian32At(mbrEntry + 8), header))
        return false;
    const quint64 entryLba = LittleEndian64At(header + 0x48);
    // The bound keeps the multiplication by 512 in the read from overflowing. One sector holds the
    // four 128-byte entries checked below.
    if (entryLba > quint64(std::numeric_limits<qint64>::max() / kSector)
        || !ReadDeviceSector(device, qint64(entryLba), entries))
        return false;
    // "LDM " in UTF-16, compared with the beginning of the name, so it matches both the metadata
    // and the data partition of a dynamic disk.
    static const quint8 ldm[8] = {'L', 0, 'D', 0, 'M', 0, ' ', 0};
    for (int i = 0; i < 4; ++i)
        if (std::memcmp(entries + i * 128 + 0x38, ldm, 8) == 0)
            return true;
    return false;
}

void ClearLdmLists()
{
    gApp.LdmDisks.clear();
    gApp.LdmPartitions.clear();
    gApp.LdmComponents.clear();
    gApp.LdmVolumes.clear();
}

} // namespace

bool ReadLdmPrivateHeaders(std::vector<qint32> *unopened)
{
    // Turns true at the first dynamic or GPT entry, before the header is looked for, so true does
    // not promise a new header. Headers are appended to gApp.LdmHeaders, which is not emptied
    // here.
    bool result = false;
    const int members = std::clamp(gApp.RaidMemberCount, 0, int(gApp.RaidMembers.size()));
    quint8 sector[kSector];
    for (int m = 0; m < members; ++m) {
        RaidMember &member = gApp.RaidMembers[size_t(m)];
        if (member.Disk < 0)
            continue;
        const platform::RawDevice device = OpenMember(member.Disk);
        if (!device.IsOpen()) {
            // The disk is reported to the caller and the probe goes on with the next member.
            if (unopened)
                unopened->push_back(member.Disk);
            continue;
        }
        quint8 mbr[kSector];
        if (!ReadDeviceSector(device, 0, mbr))
            continue;
        for (int k = 0; k < 4; ++k) {
            const quint8 *e = mbr + 446 + 16 * k;
            if (e[4] != 0x42 && e[4] != 0xEE)
                continue;
            result = true;
            qint32 gpt = 0;
            if (e[4] == 0xEE) {
                // A GPT member without an LDM entry ends the probe for all members; headers added
                // for earlier ones stay in the list.
                if (!GptHasLdmEntry(device, e))
                    return false;
                gpt = 1;
            }
            qint64 found = -1;
            const qint64 first = gpt ? kPrivHeadGptSector : kPrivHeadMbrSector;
            if (ReadDeviceSector(device, first, sector) && StartsWith(sector, "PRIVHEAD", 8))
                found = first;
            else
                found = ScanDevice(device, 1, kLdmScanSectors, "PRIVHEAD", 8, false);
            // Without a header the next entry of the same table is tried; with one, the break
            // below ends this member.
            if (found < 0 || !ReadDeviceSector(device, found, sector))
                continue;
            LdmHeaderRecord h;
            h.DriveNumber = member.Disk;
            ReadPrivHeadFields(sector, &h.LogicalDiskStart, &h.DatabaseStart, &h.DatabaseBytes);
            h.FoundThroughGpt = gpt;
            gApp.LdmHeaders.push_back(h);
            member.Start = h.LogicalDiskStart;
            break;
        }
    }
    return result;
}

void ReadLdmVblkRecords()
{
    LdmScratchRecords scratch;
    const std::vector<LdmHeaderRecord> headers = gApp.LdmHeaders;
    for (const LdmHeaderRecord &h : headers) {
        const platform::RawDevice device = OpenMember(h.DriveNumber);
        if (!device.IsOpen())
            continue;
        const qint64 sectors = device.Size() / kSector;
        // The window reaches 17 sectors (8704 bytes) past the stated size: 2065 sectors for a
        // database of 1 MiB.
        const qint64 window = (h.DatabaseBytes + 8704) / kSector;
        qint64 found = ScanDevice(device, h.DatabaseStart, h.DatabaseStart + window - 1, "VBLK", 4, false);
        if (found < 0) {
            // When the stated place holds no records, a GPT disk is searched near its start and an
            // MBR disk near its end, where its database lies.
            if (h.FoundThroughGpt)
                found = ScanDevice(device, 1, kLdmScanSectors, "VBLK", 4, false);
            else
                found = ScanDevice(device, sectors - kLdmScanSectors, sectors - 1, "VBLK", 4, true);
        }
        if (found < 0)
            continue;
        // Emptied for each database found, so that records of an incomplete one do not mix with
        // those of the next member.
        ClearLdmLists();
        // Every slot of the database area (no magic test, no stop at an
        // empty slot), no further than the disk's end and 16 MiB.
        const qint64 area = std::min({h.DatabaseBytes / kSector, kMaxDatabaseSectors, sectors - found});
        std::vector<quint8> piece(size_t(kScanPiece * kSector));
        for (qint64 s = 0; s < area; s += kScanPiece) {
            const qint64 count = std::min(kScanPiece, area - s);
            if (device.ReadAt((found + s) * kSector, piece.data(), count * kSector) != count * kSector) {
                // Sectors that stay unreadable are zeroed. Otherwise bytes left from the previous
                // piece would be parsed as records again; a zero type byte adds nothing.
                for (qint64 i = 0; i < count; ++i)
                    if (!ReadDeviceSector(device, found + s + i, piece.data() + i * kSector))
                        std::memset(piece.data() + i * kSector, 0, kSector);
            }
            for (qint64 at = 0; at < count * kSector; at += kVblkSlotBytes)
                AppendLdmSlot(piece.data() + at, scratch,
                              {gApp.LdmDisks, gApp.LdmPartitions, gApp.LdmComponents, gApp.LdmVolumes, nullptr});
        }
        // Dynamic disks of one group carry copies of the same database, so the first complete one
        // is enough. If one of the lists stays empty, the next header is tried.
        if (!gApp.LdmDisks.empty() && !gApp.LdmPartitions.empty() && !gApp.LdmComponents.empty()
            && !gApp.LdmVolumes.empty())
            return;
    }
}
