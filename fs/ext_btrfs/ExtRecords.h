// The on-disk places of ext2/3/4 the reader uses (all little-endian) and the
// small heap records it hands out: the data runs of a file and the block
// groups of the volume.
#pragma once

#include <QtGlobal>

// Superblock fields (offsets from the superblock's first byte, which lies at
// byte 1024 of the volume).
namespace ExtSb {
constexpr int InodeCount = 0x00;
constexpr int BlockCountLow = 0x04;
constexpr int FirstDataBlock = 0x14;
constexpr int LogBlockSize = 0x18;
constexpr int BlocksPerGroup = 0x20;
constexpr int InodesPerGroup = 0x28;
constexpr int Magic = 0x38;
constexpr int FirstInode = 0x54;
constexpr int InodeSize = 0x58;
constexpr int FeatureCompat = 0x5C;
constexpr int FeatureIncompat = 0x60;
constexpr int JournalInode = 0xE0;
constexpr quint32 CompatHasJournal = 0x4;
constexpr quint32 IncompatFileType = 0x2;
constexpr quint32 IncompatExtents = 0x40;
constexpr int DescriptorSize = 0xFE;
constexpr int BlockCountHigh = 0x150;
constexpr int CopyBytes = 368;
constexpr quint16 MagicValue = 0xEF53;
} // namespace ExtSb

// Inode fields.
namespace ExtInode {
constexpr int Mode = 0x00;
constexpr int SizeLow = 0x04;
constexpr int Flags = 0x20;
constexpr int BlockArea = 0x28;
constexpr int BlockAreaBytes = 60;
constexpr int SizeHigh = 0x6C;
constexpr int ExtraSize = 0x80;
constexpr int BaseBytes = 128;
constexpr quint32 ExtentsFlag = 0x80000;
constexpr quint32 InlineDataFlag = 0x10000000;
constexpr quint32 HashedDirFlag = 0x1000;
constexpr int ChangeTime = 0x0C;
constexpr int ModificationTime = 0x10;
constexpr int DeletionTime = 0x14;
constexpr int LinksCount = 0x1A;
constexpr int Generation = 0x64;
constexpr quint16 ModeTypeMask = 0xF000;
constexpr quint16 ModeDirectory = 0x4000;
constexpr quint16 ModeRegular = 0x8000;
} // namespace ExtInode

// Extent tree nodes.
namespace ExtExtent {
constexpr quint16 Magic = 0xF30A;
constexpr int HeaderBytes = 12;
constexpr int EntryBytes = 12;
constexpr int RootEntries = 4;
constexpr int MaxDepth = 5;
constexpr quint32 InitializedMax = 32768; // longer lengths mark unwritten extents
} // namespace ExtExtent

// FoundEntry::location of a deleted entry listed by its inode: 0 reads the
// inode from its table; NoInodeData says no copy of the inode maps the
// file's data any more; any other value is the volume block (inside the
// journal) that holds the older copy of the inode table block the file's
// data is read through.
namespace ExtDeleted {
constexpr quint64 NoInodeData = ~quint64(0);
} // namespace ExtDeleted

// What a run of a file's data holds.
enum ExtRunKind : quint8 {
    ExtRunData = 0,      // blocks on disk
    ExtRunHole = 1,      // never written: reads as zeros
    ExtRunUnwritten = 2, // allocated but not written: reads as zeros
};

// One run of a file's data, in file order. firstBlock is 0 for holes.
struct ExtBlockRun
{
    ExtBlockRun *next = nullptr;
    qint64 firstBlock = 0;
    quint32 blockCount = 0;
    quint64 logicalBlock = 0; // the file block where the run starts
    quint8 kind = ExtRunData;
};

// Frees a run list node by node.
void FreeBlockRuns(ExtBlockRun *head);

// One block group of the volume (sectors relative to the volume start).
struct BlockGroup
{
    BlockGroup *next = nullptr;
    qint64 blockBitmapSector = 0;
    qint64 inodeBitmapSector = 0;
    qint64 inodeTableSector = 0;
    quint16 flags = 0; // the descriptor's flags (BlockUninit: bitmap never written)
    static constexpr quint16 BlockUninit = 0x0002;
};
