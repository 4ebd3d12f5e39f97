// exFAT on-disk fields the reader uses and the reader's own records.
// Every value is little-endian; sector numbers are relative to the first
// sector of the volume.
#pragma once

#include <QtGlobal>

#include <cstddef>
#include <vector>

namespace ExFatBoot {
constexpr int VolumeLength = 72;           // u64, sectors
constexpr int FatOffset = 80;              // u32, first sector of the first FAT
constexpr int FatLength = 84;              // u32, sectors
constexpr int ClusterHeapOffset = 88;      // u32, sector of cluster 2
constexpr int ClusterCount = 92;           // u32
constexpr int FirstClusterOfRoot = 96;     // u32
constexpr int BytesPerSectorShift = 108;   // u8, 9 to 12
constexpr int SectorsPerClusterShift = 109; // u8, up to 25 - BytesPerSectorShift
constexpr quint32 BackupSector = 12;
} // namespace ExFatBoot

// The boot-sector values the reader takes, as stored.
struct ExFatBootFields
{
    quint64 volumeLength = 0;
    quint32 fatOffset = 0;
    quint32 fatLength = 0;
    quint32 heapOffset = 0;
    quint32 clusterCount = 0;
    quint32 rootCluster = 0;
    quint8 bytesPerSectorShift = 0;
    quint8 sectorsPerClusterShift = 0;
};

// Reads the fields of a boot sector of `size` bytes (at least 512). False
// when the sector is short or VolumeLength, ClusterCount or FatOffset is 0
// (FatOffset 0 would put the FAT on the boot sector).
bool ReadExFatBootFields(const quint8 *sector, qsizetype size, ExFatBootFields &out);

// The geometry the shift fields and ClusterHeapOffset declare, when they are
// usable: shifts in range, the heap inside the volume and behind the FAT.
// `sectorBytes` is the device sector size; sectors per cluster is counted
// in device sectors. False when they are not.
bool DeclaredExFatGeometry(const ExFatBootFields &f, quint32 sectorBytes, quint32 &sectorsPerCluster,
                           quint32 &heapStart);

// Directory entry types.
namespace ExFatEntry {
constexpr quint8 Unused = 0x00;
constexpr quint8 Bitmap = 0x81;
constexpr quint8 UpCase = 0x82;
constexpr quint8 Label = 0x83;
constexpr quint8 File = 0x85;
constexpr quint8 FileDeleted = 0x05;
constexpr quint8 Stream = 0xC0;
constexpr quint8 StreamDeleted = 0x40;
constexpr quint8 Name = 0xC1;
constexpr quint8 NameDeleted = 0x41;
constexpr int Bytes = 32;
constexpr int NameUnits = 15;
// File entry offsets.
constexpr int SecondaryCount = 1;
constexpr int Attributes = 4;
constexpr int CreateTimestamp = 8;
constexpr int ModifiedTimestamp = 12;
// Stream extension offsets.
constexpr int Flags = 1;       // 3 = allocation possible and NoFatChain
constexpr int NameLength = 3;
constexpr int ValidDataLength = 8;
constexpr int FirstCluster = 20;
// Name entry: 15 UTF-16 units from offset 2.
constexpr int NameText = 2;
} // namespace ExFatEntry

// Flags of folder nodes and found entries.
constexpr quint8 kExFatDeleted = 0x01;
constexpr quint8 kExFatFatChain = 0x02;

// Fixed folder ids of the exFAT result tree.
constexpr quint32 kExFatRootId = 1;
constexpr quint32 kExFatLostFoldersId = 0x7FFFFFFF;
constexpr quint32 kExFatNtfsFoldersId = 0xFFFFFE;
constexpr quint32 kExFatFatFoldersId = 0xFFFFFC;

// One folder known to the reader.
struct ExFatFolderNode
{
    ExFatFolderNode *next = nullptr;
    quint32 id = 0;
    quint32 firstCluster = 0;
    quint32 parent = 0;
    quint32 createdHigh = 0;
    quint32 createdLow = 0;
    quint32 modifiedHigh = 0;
    quint32 modifiedLow = 0;
    quint8 flags = 0;   // kExFatDeleted, kExFatFatChain
    quint8 needed = 0;  // held back and needed by a found file below it
    quint32 nameLength = 0; // bytes
    char16_t *name = nullptr; // owned, zero-terminated, at most 255 units
    quint8 linked = 0;
    quint8 inTree = 0;
    quint8 kind = 3;    // FoundFsKind
    quint64 dataLength = 0; // bytes of the folder's entries (ValidDataLength)
};

// A folder of the tree queue or the parent of a found file.
struct ExFatFolderQueueNode
{
    quint32 id = 0;
    quint8 kind = 0;
    ExFatFolderQueueNode *next = nullptr;
};

// A folder of a held-back chain.
struct ExFatChainNode
{
    ExFatChainNode *next = nullptr;
    quint32 id = 0;
    quint8 kind = 0;
};

// exFAT folders hold at most 256 MiB of entries.
constexpr quint64 kExFatMaxFolderBytes = 256ull << 20;

// One in-use file entry set as the location walk reads it: every slot it
// declares inside the buffer, the stream extension first, as many name
// entries as NameLength needs.
struct ExFatLiveEntrySet
{
    quint32 entryCount = 0;  // entries of the set, the file entry included
    quint8 attributes = 0;   // low byte of FileAttributes
    quint8 flags = 0;        // GeneralSecondaryFlags of the stream extension
    quint64 dataLength = 0;  // ValidDataLength
    quint32 firstCluster = 0;
    int nameUnits = 0;
    char16_t name[255] = {};
};

// Reads the set whose file entry (0x85) lies at `at`. False when there is
// none there or it is incomplete: SecondaryCount below 2, a slot past the
// buffer, no stream extension (0xC0) in the second slot, NameLength 0, or
// fewer name entries (0xC1) than NameLength needs.
bool ReadExFatLiveEntrySet(const quint8 *data, size_t size, size_t at, ExFatLiveEntrySet &out);

// Expands an up-case table (`size` bytes of UTF-16 units, where 0xFFFF and a
// count stand for that many characters mapped to themselves) into 65536
// entries; characters the table does not reach map to themselves. False
// when the table is empty or has an odd length.
bool DecodeExFatUpCaseTable(const quint8 *data, size_t size, std::vector<char16_t> &table);
