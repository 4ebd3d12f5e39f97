// The partition table of the virtual RAID disk, GPT or MBR with its chain
// of extended partitions, listed as RaidPartitionRecords in
// GlobalApp::RaidPartitions with a copy of each partition's boot sector.
//
// The strict readers (the parameter sweep) refuse what does not look
// valid, so that wrong layouts drop out early: a table without 55 AA lists
// nothing, a partition whose boot sector lacks it fails the candidate, a
// type outside the FAT/NTFS/exFAT family ends the table. The lenient
// readers (the automatic search, a chosen result applied again) list what
// the table holds and pause briefly between tables.
//
// The disk is outside input: the chain of extended tables keeps the tables
// it read and stops after kMaxRaidPartitionTables; the GPT entry array is
// read only when it is at most kMaxGptEntryArrayBytes and its entries at
// least 128 bytes; LBAs that do not fit in 63 bits are skipped.
#pragma once

#include <QByteArray>
#include <QSet>
#include <QtGlobal>

#include <functional>

inline constexpr int kMaxRaidPartitionTables = 128;
inline constexpr qint64 kMaxGptEntryArrayBytes = 1 << 20;

class RaidPartitionReader
{
public:
    // Fills `block` with `bytes` bytes of the virtual disk from `sector`;
    // false when they cannot be read.
    using BlockReader = std::function<bool(qint64 sector, qint64 bytes, QByteArray &block)>;

    // Reads through the sector dispatcher (the virtual RAID while
    // GlobalApp::VirtualRaidMode is set), one block of
    // GlobalApp::RaidStripeBytes at a time.
    RaidPartitionReader();
    explicit RaidPartitionReader(BlockReader reader, int pauseMs = 10);

    // The reading state before sector 0's table: first extended, base 0,
    // no GPT, no table read.
    void Reset();

    // Strict: with a protective entry sets GptFound() and lists the GPT;
    // true always.
    bool ReadGptPartitions(const quint8 *sector0);
    // Lenient: true when a protective entry was found and the GPT listed.
    bool ListGptPartitions(const quint8 *sector0);
    // Strict: false when a listed partition's boot sector lacks 55 AA.
    bool ReadMbrPartitions(qint64 tableSector, const quint8 *table);
    // Lenient: every non-zero type listed, no signature looked at.
    void ListMbrPartitions(qint64 tableSector, const quint8 *table);

    // The whole walk as the search runs it: GlobalApp::RaidPartitions
    // emptied, the state reset, sector 0 read, the GPT reader and, without a
    // GPT, the MBR reader. False when sector 0 cannot be read or (strict)
    // the MBR reader fails.
    bool ReadDisk(bool strict);

    bool GptFound() const { return m_gptFound; }
    qint64 ExtendedBase() const { return m_extendedBase; }

    // The kind of a GPT partition from its boot sector: 7 NTFS or exFAT;
    // for a FAT volume 14 with fewer than 32 reserved sectors, else 11; 0
    // for anything else.
    static quint8 GptPartitionKind(const quint8 *bootSector);

private:
    bool ReadBlock(qint64 sector, qint64 bytes, QByteArray &block) const;
    bool ListGpt(const quint8 *sector0);
    bool WalkMbr(qint64 tableSector, const quint8 *table, bool strict);
    // The first 512 bytes of the block at `sector`, zero after a failed read.
    void ReadBootSector(qint64 sector, quint8 *boot) const;
    void Pause() const;

    BlockReader m_reader;
    int m_pauseMs = 10;
    bool m_firstExtended = true;
    qint64 m_extendedBase = 0;
    qint64 m_tableSector = 0;
    bool m_gptFound = false;
    QSet<qint64> m_tablesRead;
};
