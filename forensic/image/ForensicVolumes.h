// The volumes of the loaded forensic image as entries of the program-wide
// drive list: the image itself as a disk (DriveKindDiskImage) with the
// volumes its tables, GPT or APFS container hold (DriveKindImageVolume), or
// as one volume (DriveKindVolumeImage).
//
// Everything is read through the program's parser (ProgramImageParser()),
// in 512-byte sectors; the image is never written. Discovery runs on the
// parse thread and holds DriveListBuildLock() while it changes the list;
// the pages read the list once the parse has ended.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// DriveKindDiskImage (6) when the image at `path` holds a partition table,
// a GPT or an APFS container at its start, else DriveKindVolumeImage (7).
// Reads its first 1024 bytes (zeros where they cannot be read).
quint8 DetectImageLayout(const QString &path);

// The same decision over an image's first 1024 bytes (fewer read as
// zeros): no 55 AA at byte 510, a disk when an APFS container superblock
// ("NXSB" at byte 32) stands there, else a volume; "EFI PART" at byte 512,
// a disk; then a disk when an MBR entry has a type of the partitioned-disk
// list. With `bootSectorDecides` a volume boot sector after the first
// entry makes it a volume (the discovery's rule); without, any entry does.
quint8 ImageLayoutOf(QByteArray head, bool bootSectorDecides);

// Whether `sector` is the boot sector of a FAT32, FAT16, NTFS, exFAT or
// BitLocker volume by the one test the image readers share.
bool VolumeBootSectorTest(const QByteArray &sector);

// Replaces the image entries of the list (every drive of kinds 6, 7, 9
// and 10, with a selection or image path naming one) by those of the
// loaded image, in the order found: the image's drive first, then MBR
// partitions with the logical ones of an extended partition in chain
// order, GPT entries in table order, APFS volumes as the prober lists
// them, else one raw volume over the whole media. A volume image is
// recognised by its first sectors (NTFS, exFAT, FAT32/16/12, HFS+, APFS,
// ext; a raw region read by content when nothing matches).
// An image that did not open (no media) leaves no entries. While the image
// is loaded, GlobalApp::ImageFilePath names it, so that the sector
// dispatcher serves its volumes.
void DiscoverVolumes();
