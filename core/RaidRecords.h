// Records of dynamic disks (the Logical Disk Manager database) and of the
// virtual RAID, as the disk code fills them and the RAID and virtual-machine
// pages read them from GlobalApp. Packed little-endian; an id field holds an
// id's bytes exactly as stored on disk (at most four, left-aligned, zero-
// padded) and is compared as four bytes, never converted.
#pragma once

#include <QHash>
#include <QtGlobal>

#include <array>
#include <vector>

#pragma pack(push, 1)

using LdmId = std::array<quint8, 4>;

struct LdmComponentRecord
{
    quint8 Type = 0; // 0x32
    LdmId Id{};
    LdmId VolumeId{};   // the parent volume
    LdmId StripeSize{}; // the stripe-size number's bytes as stored
};

struct LdmPartitionRecord
{
    quint8 Type = 0; // 0x33
    LdmId Id{};
    LdmId ComponentId{};
    LdmId DiskId{};
    quint32 Start = 0; // sectors from the logical disk start (low 32 bits)
    quint32 Size = 0;  // sectors (low 32 bits)
    LdmId Index{};     // the index number's bytes as stored
};

struct LdmDiskRecord
{
    quint8 Type = 0; // 0x34
    LdmId Id{};
    qint32 DiskNumber = 0;  // from the name "Disk<n>"
    qint32 DriveNumber = 0; // the physical disk that holds it (the RAID pages fill it)
    qint64 MemberStart = 0; // that disk's logical disk start (the RAID pages fill it)
};

struct LdmVolumeRecord
{
    quint8 Type = 0; // 0x51
    LdmId Id{};
    char Name[260] = {};
    char VolumeType[260] = {}; // "gen" or "raid5"
};

struct LdmExtent
{
    LdmId Disk{};      // the disk id, or the physical drive number as qint32 (RAID volumes)
    qint64 Start = 0;  // sectors from the logical disk start
    qint64 Size = 0;   // sectors
    qint64 Position = 0;
};

struct LdmHeaderRecord
{
    qint32 DriveNumber = 0;       // physical disk number
    qint64 LogicalDiskStart = 0;  // sectors
    qint64 DatabaseStart = 0;     // sectors
    qint64 DatabaseBytes = 0;
    qint32 FoundThroughGpt = 0;   // 1: an "LDM " GPT partition, 0: an MBR entry of type 0x42
};

// One member of the virtual RAID (the layout of NasMember).
struct RaidMember
{
    qint32 Disk = 0;          // physical disk number; -1, -2 ... for missing members
    qint64 Start = 0;         // first sector of the member's RAID data on that disk
    qint64 TotalSectors = 0;  // kept for the pages
};

// One partition of the virtual RAID disk: an entry of its partition table
// or a dynamic-disk RAID volume.
struct RaidPartitionRecord
{
    // The MBR type; for GPT entries 7 NTFS or exFAT, 11 FAT (14 with fewer
    // than 32 reserved sectors), else 0; for dynamic-disk volumes 7, 11 or 0.
    quint8 TypeCode = 0;
    qint64 Start = 0;    // first sector in the virtual address space
    quint8 BootSector[512] = {}; // zero after a failed read
    qint64 Size = 0;     // sectors
    qint32 VolumeIndex = 0; // the dynamic-disk RAID volume; 0 for table partitions
};

#pragma pack(pop)

// One combination of a RAID parameter sweep that scored: what it applied
// and its points. The percentage is filled in when the results are ranked.
struct RaidResult
{
    static constexpr int kMaxMembers = 65;

    qint32 PartitionCount = 0;              // partitions listed when it was scored
    std::array<qint32, kMaxMembers> DiskOrder{}; // first n used; -1, -2 placeholders
    quint32 BlockKb = 0;
    qint64 StartSector = 0;                 // 0 when start sectors were not chosen
    qint32 ParityCode = 0;                  // parity order + 1 (1 to 4); 0 dynamic-disk RAID 0
    qint32 Score = 0;
    qint32 Percentage = 0;
};

using RaidResultList = std::vector<RaidResult>;

struct RaidLayoutEntry
{
    qint32 MemberDisk = 0;
    wchar_t Label[260] = {}; // "P", "RS" or the 1-based data block number
    qint32 Row = 0;
};

// The block maps of the NAS arrays of one kind of box: an array's
// ArrayIndex -> its entries in the order they were built.
using NasParityLayout = QHash<quint32, std::vector<RaidLayoutEntry>>;

struct LdmRaidMember
{
    qint32 DriveNumber = 0;
    LdmId PartitionIndex{};
    qint64 MemberStart = 0;
};

struct LdmRaidVolume
{
    std::vector<LdmRaidMember> Members; // by partition index, ascending
    std::vector<LdmExtent> Extents;     // Disk holds the physical drive number
    qint64 SizeBytes = 0;
    quint32 StripeSectors = 0;
    qint32 VolumeNumber = 0;
};

// One volume of the opened virtual-machine image, in the list the virtual-
// machine drive page shows (GlobalApp::VmPartitionsHead); nodes are made
// with new, zero-filled, and freed by the page.
struct VmPartitionNode
{
    qint64 Start = 0; // absolute sector on the image
    qint64 Size = 0;  // sectors
    std::array<qint64, 260> ExtentStarts{}; // a dynamic volume's extent starts, by extent number
    std::array<quint8, 512> BootSector{};
    // 6 FAT16, 12 FAT32, 7 exFAT or NTFS, 16 APFS, 0xAF HFS+, 0x83 ext,
    // kVmTypeBtrfs, else the MBR type
    quint32 TypeCode = 0;
    VmPartitionNode *next = nullptr;
};
