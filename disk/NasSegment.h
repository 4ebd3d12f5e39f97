// One Linux MD RAID array of a NAS disk set (Synology, QNAP, Asustor, or a
// plain Linux set, which goes with the Synology-style sets). The arrays of
// one list, in list order, form one sector space that the sector
// dispatcher reads while the box's mode flag is set. md counts in 512-byte
// sectors whatever the member disks' sector size, and so do the sizes,
// starts and chunks here; SectorUnits is the member disks' sector size. Packed little-endian,
// stored whole (5249 bytes) in scan-information files.
#pragma once

#include <QtGlobal>

#include <cstddef>

#pragma pack(push, 1)

struct NasMember
{
    qint32 Disk;  // physical disk number 0..127 (drive 0x80 + Disk); -1 = missing
    qint64 Start; // first data sector of the member on its disk, in 512-byte sectors
    qint64 Length; // length of the member's partition in 512-byte sectors
};

struct NasSegment
{
    NasSegment *Next;
    qint64 SizeSectors;        // room in the NAS space (512-byte sectors); 0 for levels that take none
    quint32 ArrayIndex;
    quint8 SectorUnits;        // member sector size in 512-byte units
    quint8 NasKind;            // 1 Synology, 2 QNAP, 3 Asustor
    quint8 MemberOrder;
    quint8 RaidLevel;          // 0, 1, 5, 6 or 10
    quint8 HasParity;
    qint32 MissingMembers;     // 0, or minus the number of members not found
    quint32 MemberCount;
    qint64 ChunkBytes;
    quint32 ChunkSectors;      // 512-byte sectors, ChunkBytes = ChunkSectors x 512
    quint32 LayoutCycleChunks; // RAID 10: the near copies of each chunk
    NasMember Members[256];    // indexed by the member's device number
    quint8 PlainLinux;         // 1: a set mdadm made on a Linux system (no box's marks)
    quint8 SetUuid[16];        // the md superblock's set UUID (plain Linux sets)
    quint8 Reserved[63];
};

#pragma pack(pop)

static_assert(sizeof(NasMember) == 20, "NasMember is 20 bytes");
static_assert(offsetof(NasMember, Start) == 4 && offsetof(NasMember, Length) == 12, "NasMember layout");
static_assert(sizeof(NasSegment) == 5249, "NasSegment is 5249 bytes");
static_assert(offsetof(NasSegment, SizeSectors) == 8 && offsetof(NasSegment, ArrayIndex) == 16
                  && offsetof(NasSegment, SectorUnits) == 20 && offsetof(NasSegment, NasKind) == 21
                  && offsetof(NasSegment, MemberOrder) == 22 && offsetof(NasSegment, RaidLevel) == 23
                  && offsetof(NasSegment, HasParity) == 24 && offsetof(NasSegment, MissingMembers) == 25
                  && offsetof(NasSegment, MemberCount) == 29 && offsetof(NasSegment, ChunkBytes) == 33
                  && offsetof(NasSegment, ChunkSectors) == 41
                  && offsetof(NasSegment, LayoutCycleChunks) == 45 && offsetof(NasSegment, Members) == 49
                  && offsetof(NasSegment, PlainLinux) == 5169 && offsetof(NasSegment, SetUuid) == 5170
                  && offsetof(NasSegment, Reserved) == 5186,
              "NasSegment layout");
