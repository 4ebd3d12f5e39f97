// Partition tables of physical disks: the walkers of MBR, extended boot
// records and GPT that list every partition with the file system read from
// its first sectors, the pruning of partitions the drive list already shows,
// and the small boot-sector and superblock parsers other readers share.
//
// Every sector is read through ReadWriteSectors. A table that cannot be read
// contributes nothing; nothing is shown to the user. The walkers use the
// program-wide GlobalApp::PartitionWalk and partition lists without a lock:
// one walk at a time.
#pragma once

#include "core/GlobalApp.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QtGlobal>

#include <array>
#include <functional>
#include <memory>

struct DiskRecord;

// ProbedPartition::kind values.
enum ProbedKind : quint8 {
    ProbedOther = 1,      // nothing the volume list opens directly (ext, RAID, Mac, unknown)
    ProbedFat = 2,
    ProbedExFat = 3,
    ProbedNtfs = 7,
    ProbedLinuxExt = 0x83, // written by ScanLinuxPartitions
    ProbedSystem = 0xAA,   // EFI system or Windows recovery partition
};

// ProbedPartition::partitionType values (kind 1 only).
enum ProbedType : quint8 {
    ProbedTypeNone = 0,
    ProbedTypeHfsPlus = 0x09,
    ProbedTypeApfs = 0x10,
    ProbedTypeExt = 0x83,
    ProbedTypeLinuxRaid = 0xFD,
};

// Windows media types of the disks walked.
enum : quint8 {
    MediaRemovable = 11,
    MediaFixed = 12,
};

// One partition of a list; allocated zero-filled, owned by its list.
struct ProbedPartition
{
    ProbedPartition *next;
    quint64 start;  // first sector on its disk (disk sectors)
    quint64 count;  // sectors
    quint64 end;    // start + count (MBR), the last LBA (GPT)
    quint8 kind;    // ProbedKind
    quint8 driveNumber;
    quint8 partitionType; // ProbedType
    quint32 sectorUnits;  // the disk's sector size in 512-byte units
};

// What ParseFatBpb read from a FAT boot sector.
struct FatBpbInfo
{
    quint8 fatType;           // 0 FAT12, 1 FAT16, 2 FAT32
    quint8 sectorsPerCluster; // byte 13
    qint32 reservedSectors;   // bytes 14-15, sign-extended
    quint16 rootDirSectors;   // root entries / 16; 0 for FAT32
    qint32 sectorsPerFat;     // bytes 22-23 sign-extended; FAT32: bytes 36-39
    quint32 rootCluster;      // FAT32: bytes 44-47, else 0
    quint8 mediaDescriptor;   // byte 21
    quint32 endOfChain;       // 0xFF8, 0xFFF8 or 0xFFFFFF8
};

enum : quint8 { FatType12 = 0, FatType16 = 1, FatType32 = 2 };

// --- Table layout ------------------------------------------------------------

// Largest sector size walked (64 KiB); larger numbers are damaged records.
constexpr quint32 kMaxSectorUnits = 128;
// The four 16-byte entries of an MBR or extended boot record.
constexpr int kMbrEntryOffset = 446;
constexpr int kMbrEntrySize = 16;
constexpr int kMbrEntries = 4;
// GPT entry sectors are read from sector 2 up to this one at most.
constexpr quint64 kFirstGptEntrySector = 2;
constexpr quint64 kLastGptEntrySector = 62;
constexpr int kGptEntrySize = 128;
constexpr int kGptFirstLbaOffset = 32;
constexpr int kGptLastLbaOffset = 40;

// One of the four entries of an MBR or extended boot record; its start is
// relative to the record's base (PartitionWalkState::EbrBase).
struct MbrTableEntry
{
    quint8 type;
    quint32 relativeStart;
    quint32 count;
    quint64 start; // relativeStart + GlobalApp::PartitionWalk.EbrBase
};
// Entry `index` (0 to 3) of a table sector of at least 512 bytes.
MbrTableEntry MbrTableEntryAt(const QByteArray &table, int index);

// --- Lists -----------------------------------------------------------------

// A zero-filled node appended at the list's end.
ProbedPartition *AppendProbedPartition(PartitionList &list);
void FreePartitionList(PartitionList &list);
// Frees both program-wide lists; every build and the tear-down call it.
void FreePartitionLists();

// --- Walkers -----------------------------------------------------------------

// The guards every walk of an MBR and its extended boot records keeps: a
// record already walked is not walked again, nesting ends at kMaxDepth, and
// records past 32 bits are never walked.
class ExtendedChainGuard
{
public:
    static constexpr int kMaxDepth = 256;
    // True when the record at `tableSector` may be walked at `depth`; it
    // then counts as walked.
    bool Enter(quint64 tableSector, int depth);

private:
    QSet<quint64> m_visited;
};

// Follows an extended entry (type 0x05 or 0x0F) whose start field is
// `relative`, with the base arithmetic every MBR walker shares: the first
// extended entry met sets GlobalApp::PartitionWalk.ExtendedStart and its
// record lies at its own start; later records lie at ExtendedStart + their
// start. While `walk(record)` runs, PartitionWalk.EbrBase is the record's
// sector (the base of the logical partitions found there); afterwards the
// previous base is back.
void FollowExtendedEntry(quint32 relative, const std::function<void(quint64 record)> &walk);

// Walks the table in `tableSector` of the disk `drive` (0x80 + disk number)
// whose sectors are `units` x 512 bytes; `mediaType` is MediaFixed or
// MediaRemovable. Appends to GlobalApp::DiskPartitionList, with a copy of
// every node in GlobalApp::AllPartitionList, in on-disk order (extended
// chains depth-first at their entry, GPT entries in array order). The caller
// clears GlobalApp::PartitionWalk first.
void ScanPartitionTable(quint8 drive, quint32 tableSector, quint32 units, quint8 mediaType);
// The same walk for the ext volumes of a disk only (kind 0x83, partition type
// 0), appended to GlobalApp::DiskPartitionList alone.
void ScanLinuxPartitions(const DiskRecord &disk, quint32 tableSector);

// Every entry of a GPT whose entry sectors `readSector` gives: sectors 2
// to 62, never at or past `sectors` (the disk's or file's size), ending at
// a sector that is all zeros; in array order, with its type GUID as it lies
// on disk (disk/GptGuids.h) and its first and last LBA.
void ForEachGptEntry(const std::function<QByteArray(quint64 lba)> &readSector, quint32 sectorBytes, qint64 sectors,
                     const std::function<void(const std::array<quint8, 16> &type, quint64 first, quint64 last)> &visit);

// Removes from GlobalApp::AllPartitionList the partitions already listed as
// volume drives, the EFI system and recovery partitions and the NTFS
// "System Reserved" partition.
void PrunePartitionList();

// --- Parsers -------------------------------------------------------------------

// The $VOLUME_NAME of a 1024-byte NTFS FILE record (the record is fixed up in
// place): a zero-terminated UTF-16 name and its byte length in *nameBytes,
// or null when the record is damaged or has no name.
std::unique_ptr<char16_t[]> ReadNtfsVolumeName(quint8 *record, quint16 *nameBytes);

// The size in 512-byte sectors of the ext volume whose superblock is given
// (`size` bytes, at least 340 are needed), or 0 when it is not plausible or
// its blocks are not 1, 2 or 4 KiB.
qint64 GetExtVolumeSectors(const void *superblock, qsizetype size);

// Reads the BPB of a FAT boot sector (`size` bytes, at least 48 are needed)
// into `info`, as far as the decision got; 1 when it is plausible, else 0.
int ParseFatBpb(const void *bootSector, qsizetype size, FatBpbInfo &info);

// The FAT type (FatType12, FatType16 or FatType32) of a boot sector judged
// by its fields, whatever its OEM name (Windows writes "MSDOS5.0" or
// "MSWIN4.1", mkfs.fat "mkfs.fat", cameras their own): the 55 AA signature
// at 510, 512 to 4096 bytes per sector, a cluster of 1 to 128 sectors (a
// power of two), at least one reserved sector, one or two FATs of non-zero
// size, a media byte of F0 or F8 to FF, and data behind the FATs and the
// root folder. FAT32 when the 16-bit FAT size is 0; FAT12 below 4085
// clusters. -1 for anything else (NTFS and exFAT boot sectors included);
// `size` below 512 is -1.
int FatTypeOfBootSector(const void *bootSector, qsizetype size);
inline int FatTypeOfBootSector(const QByteArray &boot)
{
    return FatTypeOfBootSector(boot.constData(), boot.size());
}

// A text field of an ext superblock (volume name, last-mounted path): up to
// `bytes` bytes ending at the first zero, UTF-8 when valid, else Latin-1.
QString ExtSuperblockText(const quint8 *field, int bytes);

// The BitLocker test of a volume's first sector: it ends in 55 AA and says
// "-FVE-FS-" at byte 3, or it says "MSWIN4.1" there (the FAT32 stub of
// BitLocker To Go) and the backup boot sector 6 sectors on, which
// `readBackup` reads, also ends in 55 AA with "MSWIN4.1" and differs from it
// in its first 512 bytes.
bool IsBitLockerBootSector(const QByteArray &boot, const std::function<QByteArray()> &readBackup);
