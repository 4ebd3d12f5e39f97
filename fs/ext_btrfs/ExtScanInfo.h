// The ext reader's fields of a scan-information file's 2560-byte header,
// beside the source fields every reader's header holds. The header is
// outside input: ParseExtScanInfoHeader checks every value the reader would
// use before anything is taken over.
#pragma once

#include "fs/common/ScanInfoSource.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace ExtScanInfoOffset {
using namespace ScanInfoSourceOffset;
constexpr int InodesPerSector = 26;   // byte
constexpr int Mark = 27;              // byte, always 0x83 (the Linux partition type)
// Written by the scan-information writer, which stores the list.
constexpr int NasSegmentCount = 1166; // u32
constexpr int NasKind = 1178;         // byte: 1 Synology, 2 QNAP, 3 Asustor
constexpr int SuperblockBase = 1202;  // s64, absolute; 0 the primary superblock
constexpr int InodeSize = 1210;       // u32
constexpr int SectorsPerBlock = 1214; // u32
constexpr int InodesPerGroup = 1218;  // u32
constexpr int DescriptorCount = 1222; // u32: group-descriptor records of the state block
constexpr int InodeCount = 1226;      // u32
constexpr int DescriptorTableSector = 1230; // u16, from the superblock base
constexpr int BlockCount = 1232;      // s64
constexpr int FatSectorsPerCluster = 1240; // byte: the former FAT's cluster size
constexpr int NtfsSectorsPerCluster = 1241; // u16: the former NTFS's cluster size
constexpr int GroupCount = 1243;      // u32
} // namespace ExtScanInfoOffset

constexpr quint8 kExtScanInfoMark = 0x83;
constexpr int kExtGroupRecordBytes = 32;
constexpr int kExtSuperblockCopyBytes = 368;

struct ExtScanInfoHeader : ScanInfoSourceFields
{
    ScanInfoVolumeFields volume;
    quint8 inodesPerSector = 0;
    quint32 inodeSize = 0;
    quint32 sectorsPerBlock = 0;
    quint32 inodesPerGroup = 0;
    quint32 inodeCount = 0;
    quint32 groupCount = 0;
    quint32 descriptorCount = 0;
    quint16 descriptorTableSector = 0;
    qint64 superblockBase = 0;
    qint64 blockCount = 0;
    quint8 fatSectorsPerCluster = 0;
    quint16 ntfsSectorsPerCluster = 8;
    quint32 nasSegmentCount = 0;
    quint8 nasKind = 0;
};

// Reads and checks the fields; false with the reason in *error (when given):
//  - the source fields' checks (fs/common/ScanInfoSource.h);
//  - byte 27 not 0x83; a NAS kind above 3;
//  - an inode size that is not 0 or a power of two from 128 to 65536, inodes
//    per sector not the sector's bytes over it, sectors per block not 0 or a
//    power of two up to 128;
//  - sectors that do not fit a signed 64-bit byte position, an end before
//    the start, a superblock base or block count below 0;
//  - more groups than descriptor records, or records the inode count
//    cannot need; cluster sizes not 0 or a power of two up to 128 (FAT) and
//    256 (NTFS).
bool ParseExtScanInfoHeader(const char *data, qsizetype size, ExtScanInfoHeader &out, QString *error = nullptr);
// Writes the fields into a header of kScanInfoHeaderBytes (grown to that
// size when shorter; other bytes untouched).
void StoreExtScanInfoHeader(QByteArray &header, const ExtScanInfoHeader &fields);
