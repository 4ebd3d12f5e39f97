// The names volumes are listed under, as blkid gives them ("ext2", "ext3",
// "ext4", "FAT12", "FAT16", "FAT32", "UDF"), taken from the volume's own
// first bytes and, where those name nothing, from its partition type as
// sfdisk names it. The drive list, the image lists and the lost-partition
// search all name volumes here.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>

// The ext superblock lies at byte 1024 of its volume.
constexpr int kExtSuperblockOffset = 1024;
// Bytes of a superblock ExtVersionName looks at.
constexpr int kExtSuperblockNameBytes = 0x68;

// The name blkid gives an ext volume by its superblock (at least
// kExtSuperblockNameBytes bytes): ext4 once it uses a feature ext3 does
// not know, ext3 with a journal, else ext2.
QString ExtVersionName(const quint8 *superblock);

// "FAT12", "FAT16" or "FAT32" for FatType12, FatType16 and FatType32
// (disk/PartitionTables.h); an empty name for anything else.
QString FatTypeName(int fatType);

// The FAT type an MBR partition type stands for: 0x01 FAT12; 0x04, 0x06
// and 0x0E (FAT16 LBA) FAT16; 0x0B and 0x0C FAT32; -1 for other types.
int FatTypeOfPartitionType(quint8 type);

// The BTRFS superblock lies at byte 65,536 of its volume, its magic
// "_BHRfS_M" at byte 64 of it; total bytes at 0x70, bytes used at 0x78,
// the label (256 bytes) at 0x12B.
constexpr int kBtrfsSuperblockOffset = 65536;
constexpr int kBtrfsSuperblockBytes = 4096;
constexpr int kBtrfsLabelAt = 0x12B;
constexpr int kBtrfsLabelBytes = 256;
// Whether `superblock` (at least 0x12B + 256 bytes) holds the BTRFS magic.
bool IsBtrfsSuperblock(const QByteArray &superblock);

// Bytes from a volume's start that LinuxPartitionName looks at: the UDF
// recognition sequence and the BTRFS superblock.
constexpr quint32 kLinuxNameBytes = kBtrfsSuperblockOffset + kBtrfsSuperblockBytes;

// The name of a Linux-type partition (MBR 0x83, GPT Linux data) whose
// first `head` bytes are given: the ext version when an ext superblock
// lies at byte 1024, "BTRFS" for a BTRFS superblock at byte 65,536, "UDF"
// for a UDF volume (IsUdfVolume over the same bytes), else "Linux", as
// sfdisk names the type.
QString LinuxPartitionName(const QByteArray &head);

// True for the names of ext volumes: those above, "Linux" and the older
// list's "EXTx" and "LINUX".
bool IsExtVolumeName(const QString &name);

// Bytes from a volume's start that hold its UDF volume recognition
// sequence however large its blocks are (it starts at byte 32768).
constexpr quint32 kUdfRecognitionBytes = 32768 + 16 * 2048;

// Whether the volume is UDF: its volume recognition sequence holds a
// "BEA01" descriptor and after it an "NSR02" or "NSR03" one. `read` gives
// `bytes` bytes at byte `offset` of the volume (fewer, or none, where it
// ends or fails).
bool IsUdfVolume(const std::function<QByteArray(quint64 offset, quint32 bytes)> &read);
// The same over the volume's first bytes.
bool IsUdfVolume(const QByteArray &head);
