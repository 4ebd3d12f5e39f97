// Windows dynamic disks: the Logical Disk Manager database (the private
// header "PRIVHEAD", the database header "VMDB" and the 128-byte "VBLK"
// records of disks, partitions, components and volumes) read into plain
// record lists, and the volumes they describe.
//
// DynamicDiskIO serves the virtual-machine drive page: it reads the opened
// image through the sector dispatcher and appends one VmPartitionNode per
// recognised volume to GlobalApp::VmPartitionsHead. ReadLdmPrivateHeaders
// and ReadLdmVblkRecords serve the RAID pages: they read the member disks
// of GlobalApp::RaidMembers directly, read-only, and fill the LDM lists of
// GlobalApp.
//
// Everything read is outside input: fields are taken only inside their
// 128-byte slot (bytes past it count as zero), every scan has a bound, and
// damage gives fewer records or nodes, never a crash.
#pragma once

#include "core/RaidRecords.h"

#include <QByteArray>
#include <QObject>
#include <QtGlobal>

#include <vector>

// The four kinds of record one slot may hold, each zeroed before a parse.
struct LdmScratchRecords
{
    LdmComponentRecord Component;
    LdmPartitionRecord Partition;
    LdmDiskRecord Disk;
    LdmVolumeRecord Volume;
    // The disk record's GUID text (kept beside the record, which has no room
    // for it): it names the disk whose private header carries the same text.
    char DiskGuid[65] = {};
};

inline constexpr int kVblkSlotBytes = 128;
// Sectors the private-header and database scans look at, at most.
inline constexpr qint64 kLdmScanSectors = 0x40001;

// Parses one 128-byte slot by its type byte (the "VBLK" magic is not
// tested) into the matching scratch record; returns the type byte (0x32,
// 0x33, 0x34 or 0x51) or 0 for a slot of another type.
quint8 ParseLdmVblkSlot(const quint8 *slot, LdmScratchRecords &scratch);

// The four record lists a slot is appended to (and, for the image's
// reader, the disk records' GUID texts).
struct LdmRecordLists
{
    std::vector<LdmDiskRecord> &disks;
    std::vector<LdmPartitionRecord> &partitions;
    std::vector<LdmComponentRecord> &components;
    std::vector<LdmVolumeRecord> &volumes;
    std::vector<QByteArray> *diskGuids;
};
// Parses the slot and appends its record to the list of its kind.
void AppendLdmSlot(const quint8 *slot, LdmScratchRecords &scratch, LdmRecordLists lists);

// The disk number of a disk record's name: the digits after its first four
// characters ("Disk12" gives 12); 0 when there are none.
qint32 LdmDiskNumberFromName(const char *name, int length);

// The type code of a volume's first sector: 6 "MSWIN", 12 "MSDOS", 7
// "EXFAT" or "NTFS" at byte 3; with `apfs` also 16 for "NXSB" at 32 (which
// wins over "MSWIN"); 0 when unrecognised.
quint32 ClassifyVolumeBootSector(const quint8 *sector, bool apfs);

class DynamicDiskIO : public QObject
{
    Q_OBJECT
public:
    DynamicDiskIO();
    ~DynamicDiskIO() override;

    // The private header at `sector`, else the first of sectors 0 to 0x40000
    // that holds one. False (the header fields zero) when none is found.
    bool FindPrivHead(quint64 sector);
    // The first "VMDB" sector from `sector` upward to the disk's end; sets
    // the VBLK start and DatabaseFound. A start of 0 scans nothing.
    void FindVmdb(quint64 sector);
    // Walks the GPT whose header is at `headerSector`: nodes for basic-data
    // and APFS partitions, the database of an LDM metadata partition.
    void ReadGptLdmPartitions(quint32 headerSector);
    // Fills the record vectors from the VBLK start sector until a slot
    // lacks "VBLK".
    void ReadVblkRecords();
    // Assembles the "gen" volumes and appends their nodes.
    void BuildVolumes();
    // One node for a GPT entry (128 bytes) whose first sector is recognised.
    void AddGptVolume(const quint8 *entry);
    // The nodes of the assembled volumes: one per volume and first disk,
    // extents of the same disk merged into it, starts already made dropped.
    void AddVolumeNodes();

    // The image's size in sectors: scans end there (0: unknown, scans end at
    // their own bounds or the first failed read).
    void SetDiskSectors(qint64 sectors) { DiskSectors = sectors; }

    const std::vector<LdmDiskRecord> &Disks() const { return DiskRecords; }
    const std::vector<LdmPartitionRecord> &Partitions() const { return PartitionRecords; }
    const std::vector<LdmComponentRecord> &Components() const { return ComponentRecords; }
    const std::vector<LdmVolumeRecord> &Volumes() const { return VolumeRecords; }
    const std::vector<std::vector<LdmExtent>> &AssembledVolumes() const { return Assembled; }
    qint64 LogicalDiskStart() const { return DiskStart; }
    qint64 DatabaseStart() const { return DbStart; }
    qint64 DatabaseBytes() const { return DbBytes; }
    qint64 VblkStart() const { return VblkStartSector; }
    qint32 DatabaseFound() const { return DbFound; }

    // Most extents one volume keeps (the node's extent-start table).
    static constexpr int kMaxExtents = 260;

private:
    bool ReadSector(qint64 lba, quint8 *buffer) const;
    // The first sector in [first, last] whose first bytes are `magic`; -1
    // when none or a read fails before one is found.
    qint64 ScanFor(qint64 first, qint64 last, const char *magic, int length) const;
    void ScanVmdb(qint64 first, qint64 last);
    void AppendNode(qint64 start, qint64 size, const quint8 *boot, quint32 type);
    void AppendSlot(const quint8 *slot);

    std::vector<LdmDiskRecord> DiskRecords;
    std::vector<LdmPartitionRecord> PartitionRecords;
    std::vector<LdmComponentRecord> ComponentRecords;
    std::vector<LdmVolumeRecord> VolumeRecords;
    std::vector<std::vector<LdmExtent>> Assembled;
    LdmScratchRecords Scratch;
    qint64 DiskStart = 0;
    qint64 DbStart = 0;
    qint64 DbBytes = 0;
    std::vector<qint64> SeenStarts;
    qint64 VblkStartSector = 0;
    qint32 DbFound = 0;
    quint8 *SectorBuffer = nullptr;
    qint64 DiskSectors = 0;
    // The private header's disk GUID text and the GUID text of each disk
    // record (by index): a volume's extents on other disks of the group are
    // not on this image.
    QByteArray ImageDiskGuid;
    std::vector<QByteArray> DiskGuids;
};

// The type code of a Linux partition (MBR type 0x83 or a GPT Linux data
// entry) that holds BTRFS: beyond the one-byte MBR types.
inline constexpr quint32 kVmTypeBtrfs = 0x183;
inline constexpr quint32 kVmTypeHfsPlus = 0xAF;

// Most partition tables (the MBR and extended boot records) one walk reads.
inline constexpr int kMaxVmPartitionTables = 128;

// The partition-table walk of the virtual-machine drive page over the
// opened image (read through the dispatcher), appending to
// GlobalApp::VmPartitionsHead in table order: entries of the types
// 0x01, 0x04, 0x06, 0x07, 0x0B, 0x0C, 0x0E, 0x83 (kVmTypeBtrfs when its
// superblock says BTRFS), 0x86, 0x87 and 0xAF (HFS+) as plain nodes (their
// start made absolute, their first sector copied), the
// logical partitions of an extended chain after the partitions of the table
// that links to it, a protective GPT entry through the GPT walk (basic-data,
// APFS, HFS+ and Linux data entries, typed by their first sectors), an entry of
// type 0x42 through the private header at 6 and the database from 2048
// sectors before the end (the rest of a table is not looked at after either
// of those); then the volumes of a database found. A table without 55 AA
// gives nothing; a chain ends at a table read before, at the disk's end or
// after kMaxVmPartitionTables tables. False when sector 0 cannot be read or
// a dynamic disk's private header is not found (`headerMissing` then tells
// the latter: the page calls the image corrupt).
bool ListVmImageVolumes(qint64 diskSectors, bool *headerMissing = nullptr);

// The RAID pages' probe of the member disks: appends one LdmHeaderRecord
// per member with a private header and gives that member its logical disk
// start. True when a member carries an LDM partition; false at once for a
// GPT member without an "LDM " entry among its first four. `unopened`
// receives the disk numbers of the members that could not be opened (a
// placeholder's negative number is not looked at).
bool ReadLdmPrivateHeaders(std::vector<qint32> *unopened = nullptr);
// Fills GlobalApp's four LDM lists from the first member whose database
// yields all four kinds of record.
void ReadLdmVblkRecords();
