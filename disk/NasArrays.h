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

#include <QtGlobal>

struct NasSegment;

// The md superblock 1.x fields the finders use (little-endian, by offset).
struct MdSuperblockFields
{
    quint32 majorVersion = 0; // 4
    quint32 level = 0;        // 72
    quint64 memberSectors = 0; // 80: data area of each member
    quint32 chunkSectors = 0; // 88
    quint32 raidDisks = 0;    // 92
    quint64 dataOffset = 0;   // 128
    quint32 deviceNumber = 0; // 160
};

// The fields of a superblock sector; false when its magic is not 0xA92B4EFC.
bool ParseMdSuperblock(const quint8 *sector, qint64 bytes, MdSuperblockFields &fields);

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
