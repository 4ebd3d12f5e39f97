// The Linux MD RAID arrays of disks taken out of Synology, QNAP and Asustor
// boxes (md superblock 1.x), found while the drive list walks the physical
// disks, and the block maps the striped NAS reader uses.
//
// Each array is a NasSegment of the box kind's list (GlobalApp::
// SynologySegments, QnapSegments, AsustorSegments). Arrays of different
// disks are matched by their position on the disks: the n-th RAID partition
// of every Synology disk is a member of the n-th array. A member goes to the
// slot of its superblock's device number.
//
// Every sector read is outside input: a partition whose superblock has a
// wrong magic, a device number past the 256 slots, a member count of 0 or
// 255 and more, a striped level without a chunk size or a data offset past
// the partition is skipped and takes no position; nothing is reported.
#pragma once

#include "core/RaidRecords.h"

#include <QByteArray>
#include <QtGlobal>

struct NasSegment;

// The md superblock 1.x fields the finders use (little-endian, by offset).
struct MdSuperblockFields
{
    quint32 majorVersion = 0; // 4
    quint32 level = 0;        // 72
    quint32 layout = 0;       // 76: 2 left-symmetric
    quint64 memberSectors = 0; // 80: data area of each member
    quint32 chunkSectors = 0; // 88
    quint32 raidDisks = 0;    // 92
    quint64 dataOffset = 0;   // 128
    quint64 superOffset = 0;  // 144: where the superblock lies, from its partition's start
    quint32 deviceNumber = 0; // 160
    quint8 setUuid[16] = {};  // 16
    quint64 dataSize = 0;     // 136: the member's data area (RAID 0 stripes all of it)
};

// The fields of a superblock sector; false when its magic is not 0xA92B4EFC.
bool ParseMdSuperblock(const quint8 *sector, qint64 bytes, MdSuperblockFields &fields);
// A version 0.90 superblock (4 KiB, at Md090Position of its member; the
// fields in the x86 byte order it is written in on Linux PCs) as the same
// fields: data from the member's start up to the superblock, the role of
// its own device descriptor as the device number. False when its magic,
// version or md's checksum of its 4 KiB does not hold.
bool ParseMd090Superblock(const QByteArray &superblock, quint64 superSector, MdSuperblockFields &fields);
// Where a member of `sectors` 512-byte sectors keeps its version 0.90
// superblock, in sectors from its start: the last whole 64 KiB; false when
// it is smaller than 128 KiB.
bool Md090Position(quint64 sectors, quint64 &superSector);
// md's checksum of a superblock's first 1 KiB (256 bytes and the roles of
// its max_dev devices): whether the stored one holds.
bool MdChecksumHolds(const QByteArray &superblock);
// 1 KiB (or `count` bytes, at most 64 KiB) at byte `position` of a disk of
// `units` x 512-byte sectors; false when unreadable.
bool ReadMdSuperblockBytes(quint32 units, quint8 drive, quint64 position, QByteArray &bytes, quint32 count = 1024);
// The byte of the disk where the version 1.0 superblock of the partition
// [firstLba, lastLba] (in the disk's sectors) lies: 8 KiB before its end,
// on a 4 KiB boundary. False for a partition too small or too far.
bool MdVersion10Position(quint64 firstLba, quint64 lastLba, quint32 units, quint64 &position);
// Where a QNAP box keeps the version 1.0 superblock of its data partition:
// 16 512-byte sectors before the partition's end (the same place on any
// partition whose length is a multiple of 4 KiB).
bool QnapSuperblockPosition(quint64 firstLba, quint64 lastLba, quint32 units, quint64 &position);

// A disk of a plain Linux set (mdadm's arrays on a system of its own, no
// box's marks): a GPT Linux RAID or MBR 0xFD partition whose superblock
// (1.0, 1.1, 1.2 or 0.90) holds its checksum, of level 0, 1, 5, 6 or 10
// (near copies only).
bool HasLinuxRaidMember(quint8 disk, quint32 units);
// Every such partition of the disk as a member of the array of its set
// UUID in GlobalApp::SynologySegments (appended when new, PlainLinux set,
// numbered among the plain arrays in the order found).
void FindLinuxRaidArrays(quint8 disk, quint32 units);
// Whether the volumes of a segment list count their sectors in the list's
// space (more than one array, or an array of two or more members), so
// that a reader sets the list's mode; else on the one member's own disk.
bool NasSpaceRead(const NasSegment *head);
// Where 512-byte sector `lba` of a RAID 0 or RAID 10 (near copies) array
// lies: copy `copy` (0 for RAID 0; 0 to copies - 1 for RAID 10) on member
// slot `slot`, `memberSector` sectors after the member's data start, with
// `run` sectors from there to the end of its chunk. False past the array
// or for another level.
bool NasStripePlace(const NasSegment &s, qint64 lba, quint32 copy, quint32 &slot, qint64 &memberSector, qint64 &run);
// The copies of each chunk a RAID 0 or RAID 10 array keeps (1 for RAID 0).
quint32 NasStripeCopies(const NasSegment &s);
// A reader's source is a volume of kind `nasKind` (0 none, 1 Synology or a
// plain Linux set, 2 QNAP, 3 Asustor): that kind's mode flag on when its
// list reads as one space (above), every other one off.
void SetNasReadMode(quint8 nasKind);

// Walks the disk's MBR, extended boot records or GPT from `tableSector` (the
// drive list passes the start of the MBR's first extended slot, or 0) and
// takes every 0xFD or Linux RAID partition as a member of the array at its
// position in GlobalApp::SynologySegments.
void FindSynologyArrays(quint8 disk, quint32 units, quint32 tableSector);
// The third GPT partition of a QNAP disk (superblock 1.0 at last LBA - 15)
// as a member of the box's one array.
void ProbeQnapArray(quint8 disk, quint32 units, quint32 tableSector = 0);
void AddQnapArrayMember(quint8 disk, quint32 units, quint64 firstLba, quint64 lastLba);
// The fourth GPT partition of an Asustor disk (at 0x880000, superblock 1.2)
// as a member of the box's one array.
void ProbeAsustorArray(quint8 disk, quint32 units, quint32 tableSector = 0);
void AddAsustorArrayMember(quint8 disk, quint32 units, quint64 firstLba, quint64 lastLba, int position = 0,
                           quint32 ordinal = 0);

// The block map of one array into the table of its NasKind, under its
// ArrayIndex: md's left-symmetric RAID 5 (mode 0) and RAID 6 (mode 100,
// "P" then "RS", rows kept), the mirror's numbered entries (mode 1). Member
// numbers are the slots' disks; missing slots are numbered -1, -2 ... in
// slot order, as the virtual RAID numbers its missing members. A RAID 6
// array missing two members sets GlobalApp::CurrentStripeMissing to -2 and
// readies the GF(2^8) tables. Always true.
bool BuildNasParityLayout(int mode, NasSegment &segment);

// The map table of a NAS kind (1 Synology, 2 QNAP, 3 Asustor); null for any
// other kind.
NasParityLayout *NasParityLayoutOf(quint8 nasKind);
void ClearNasParityLayout(quint8 nasKind);
