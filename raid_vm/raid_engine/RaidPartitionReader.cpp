/*
 * Turns sector 0 of the virtual RAID disk into RaidPartitionRecords appended to
 * gApp.RaidPartitions. ReadDisk empties that list, resets the walk's state and reads sector 0. A
 * GPT is tried first, and the MBR walk runs only when no protective entry was found. WalkMbr calls
 * itself for extended tables and shares the extended base and the set of tables read with those
 * calls, so Reset has to come before a new disk is walked. The strict and lenient entry points run
 * the same two walkers and differ in what ends a table or fails it.
 */
#include "raid_vm/raid_engine/RaidPartitionReader.h"

#include "core/GlobalApp.h"
#include "disk/DynamicDisk.h"
#include "disk/PartitionTables.h"
#include "disk/SectorAccess.h"
#include "disk/VirtualRaid.h"

#include <QThread>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr qint64 kSector = 512;
constexpr int kEntryOffset = 446;
constexpr int kEntrySize = 16;

bool HasSignature(const quint8 *sector)
{
    return sector[510] == 0x55 && sector[511] == 0xAA;
}

bool IsExtended(quint8 type)
{
    return type == 0x05 || type == 0x0F;
}

// The types the strict reader lists: FAT12/16, FAT16, NTFS/exFAT, FAT32,
// FAT32 LBA, FAT16 LBA and a dynamic disk.
bool IsStrictType(quint8 type)
{
    switch (type) {
    case 0x04:
    case 0x06:
    case 0x07:
    case 0x0B:
    case 0x0C:
    case 0x0E:
    case 0x42:
        return true;
    default:
        return false;
    }
}

// The block the dispatcher reads for one table or boot sector: the stripe
// unit (at least one sector, at most the reader's largest unit).
qint64 DispatcherBlockBytes()
{
    // A 64 KiB stripe unit makes even a one-sector table cost a 64 KiB read; a unit of 0 falls
    // back to 512 bytes.
    const qint64 unit = gApp.RaidStripeBytes;
    if (unit < kSector)
        return kSector;
    return std::min(unit, qint64(kMaxRaidStripeSectors) * kSector);
}

} // namespace

RaidPartitionReader::RaidPartitionReader()
    : RaidPartitionReader(
          [](qint64 sector, qint64 bytes, QByteArray &block) {
              block = QByteArray(int(bytes), '\0');
              return ReadWriteSectors512(0x80, sector, block.data(), quint32(bytes), nullptr, 0) != 0;
          },
          10)
{
}

RaidPartitionReader::RaidPartitionReader(BlockReader reader, int pauseMs)
    : m_reader(std::move(reader)), m_pauseMs(pauseMs)
{
}

// Without this, a second walk on the same object would add the old extended base to its first link
// and skip tables whose sectors were met on the earlier disk.
void RaidPartitionReader::Reset()
{
    m_firstExtended = true;
    m_extendedBase = 0;
    m_tableSector = 0;
    m_gptFound = false;
    m_tablesRead.clear();
}

bool RaidPartitionReader::ReadBlock(qint64 sector, qint64 bytes, QByteArray &block) const
{
    block.clear();
    // Refused arguments leave the block empty, while a failed or short read leaves it zeroed at
    // full length. The upper limit keeps the int conversion below from truncating.
    if (sector < 0 || bytes < kSector || bytes > std::numeric_limits<int>::max())
        return false;
    if (!m_reader(sector, bytes, block) || block.size() < bytes) {
        block = QByteArray(int(bytes), '\0');
        return false;
    }
    return true;
}

void RaidPartitionReader::ReadBootSector(qint64 sector, quint8 *boot) const
{
    QByteArray block;
    // Zeroing first means a failed read looks like a boot sector without 55 AA, which the strict
    // MBR walk then refuses.
    std::memset(boot, 0, kSector);
    if (ReadBlock(sector, DispatcherBlockBytes(), block))
        std::memcpy(boot, block.constData(), kSector);
}

void RaidPartitionReader::Pause() const
{
    if (m_pauseMs > 0)
        QThread::msleep(ulong(m_pauseMs));
}

quint8 RaidPartitionReader::GptPartitionKind(const quint8 *boot)
{
    const char *oem = reinterpret_cast<const char *>(boot + 3);
    if (std::memcmp(oem, "NTFS", 4) == 0 || std::memcmp(oem, "EXFAT", 5) == 0)
        return 7;
    // A FAT volume formatted outside Windows carries its own OEM name; its
    // boot-sector fields still tell it.
    if (const int fat = FatTypeOfBootSector(boot, 512); fat >= 0)
        return fat == FatType32 ? 11 : 14;
    if (std::memcmp(oem, "MS", 2) == 0) {
        const qint16 reserved = qFromLittleEndian<qint16>(boot + 0x0E);
        return reserved < 32 ? 14 : 11;
    }
    return 0;
}

// The result says whether a protective entry exists, not whether partitions were listed. An
// unreadable header or a refused entry array still returns true, so the caller doesn't go on to
// read the same sector as an MBR.
bool RaidPartitionReader::ListGpt(const quint8 *sector0)
{
    const quint8 *protective = nullptr;
    for (int k = 0; k < 4 && !protective; ++k)
        if (sector0[kEntryOffset + kEntrySize * k + 4] == 0xEE)
            protective = sector0 + kEntryOffset + kEntrySize * k;
    if (!protective)
        return false;
    m_gptFound = true;

    QByteArray header;
    // The header's place comes from the protective entry's start field, not from a fixed sector 1.
    // The block has at least 512 bytes, so the fields up to offset 87 are inside it.
    if (!ReadBlock(qFromLittleEndian<quint32>(protective + 8), DispatcherBlockBytes(), header))
        return true;
    const auto *h = reinterpret_cast<const quint8 *>(header.constData());
    const quint64 arrayStart = qFromLittleEndian<quint64>(h + 72);
    const quint32 count = qFromLittleEndian<quint32>(h + 80);
    const quint32 size = qFromLittleEndian<quint32>(h + 84);
    // The usual 128 entries of 128 bytes make 16,384 bytes and pass. The product is formed in 64
    // bits, so two large 32-bit fields can't wrap to a small size.
    if (count == 0 || size < 128 || quint64(count) * size > quint64(kMaxGptEntryArrayBytes)
        || arrayStart > quint64(std::numeric_limits<qint64>::max()))
        return true;
    // Whole sectors: the reader serves sectors.
    const qint64 arrayBytes = qint64(count) * size;
    // Rounded up: 5 entries of 200 bytes are 1,000 bytes and read as 1,024.
    QByteArray entries;
    if (!ReadBlock(qint64(arrayStart), (arrayBytes + kSector - 1) / kSector * kSector, entries))
        return true;
    for (quint32 i = 0; i < count; ++i) {
        const auto *e = reinterpret_cast<const quint8 *>(entries.constData()) + qint64(i) * size;
        const quint64 first = qFromLittleEndian<quint64>(e + 32);
        const quint64 last = qFromLittleEndian<quint64>(e + 40);
        // The last LBA is inclusive, so 2048 to 4095 gives 2,048 sectors. Unused entries hold 0
        // and 0 and drop out here; the upper limit keeps the casts and the + 1 from overflowing.
        if (last <= first || last >= quint64(std::numeric_limits<qint64>::max()))
            continue;
        RaidPartitionRecord record;
        record.Start = qint64(first);
        record.Size = qint64(last - first) + 1;
        ReadBootSector(record.Start, record.BootSector);
        record.TypeCode = GptPartitionKind(record.BootSector);
        gApp.RaidPartitions.push_back(record);
    }
    return true;
}

bool RaidPartitionReader::ReadGptPartitions(const quint8 *sector0)
{
    ListGpt(sector0);
    return true;
}

bool RaidPartitionReader::ListGptPartitions(const quint8 *sector0)
{
    return ListGpt(sector0);
}

bool RaidPartitionReader::WalkMbr(qint64 tableSector, const quint8 *table, bool strict)
{
    m_tableSector = tableSector;
    m_tablesRead.insert(tableSector);
    if (strict && !HasSignature(table))
        return true;
    for (int k = 0; k < 4; ++k) {
        const quint8 *e = table + kEntryOffset + kEntrySize * k;
        const quint8 type = e[4];
        const qint64 start = qFromLittleEndian<quint32>(e + 8);
        const qint64 count = qFromLittleEndian<quint32>(e + 12);
        if (type == 0)
            continue;
        if (IsExtended(type)) {
            // Links count from the first extended partition, which the
            // primary table gives from the disk's start.
            qint64 link = start;
            // With the extended partition at 1000, the first link is 1000 itself and becomes the
            // base. A link of 500 found in that table then leads to 1500, whichever table of the
            // chain holds it.
            if (m_firstExtended) {
                m_extendedBase = start;
                m_firstExtended = false;
            } else {
                link += m_extendedBase;
            }
            QByteArray next;
            // The read comes last, so a repeated link or one past the table limit costs no disk
            // access. The limit also bounds the recursion depth, and the local block keeps the
            // nested table's bytes alive during the call.
            if (link != tableSector && !m_tablesRead.contains(link)
                && m_tablesRead.size() < kMaxRaidPartitionTables && ReadBlock(link, DispatcherBlockBytes(), next))
                WalkMbr(link, reinterpret_cast<const quint8 *>(next.constData()), strict);
            // The nested walk left its own sector here.
            m_tableSector = tableSector;
            if (!strict)
                Pause();
            continue;
        }
        if (strict && !IsStrictType(type))
            return true;
        RaidPartitionRecord record;
        record.TypeCode = type;
        // Entries count from the table that holds them: 63 in the table at 1500 means sector 1563.
        // In the primary table the base is 0.
        record.Start = tableSector + start;
        record.Size = count;
        ReadBootSector(record.Start, record.BootSector);
        if (strict && !HasSignature(record.BootSector))
            return false;
        gApp.RaidPartitions.push_back(record);
    }
    if (!strict)
        Pause();
    return true;
}

bool RaidPartitionReader::ReadMbrPartitions(qint64 tableSector, const quint8 *table)
{
    return WalkMbr(tableSector, table, true);
}

void RaidPartitionReader::ListMbrPartitions(qint64 tableSector, const quint8 *table)
{
    WalkMbr(tableSector, table, false);
}

bool RaidPartitionReader::ReadDisk(bool strict)
{
    // Emptied before the read, so a failed sector 0 doesn't leave the previous layout's partitions
    // behind.
    gApp.RaidPartitions.clear();
    Reset();
    QByteArray block;
    if (!ReadBlock(0, DispatcherBlockBytes(), block))
        return false;
    const auto *sector0 = reinterpret_cast<const quint8 *>(block.constData());
    if (strict) {
        ReadGptPartitions(sector0);
        return m_gptFound || ReadMbrPartitions(0, sector0);
    }
    if (ListGptPartitions(sector0))
        return true;
    ListMbrPartitions(0, sector0);
    return true;
}
