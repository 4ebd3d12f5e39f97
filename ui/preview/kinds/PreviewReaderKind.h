// The reader through which a preview reads a found file of the current
// source: 2 FAT, 3 exFAT, 4 NTFS, 5 optical disc, 6 ext, 7 and 8 HFS+,
// 9 APFS, 10 BTRFS, 11 AFF4-L logical image, 0 none.
#pragma once

#include <QtGlobal>

// 5 while an optical disc is the source; else, in either product, the
// source's file-system code (FAT for whole disks, disk images and volumes
// reported RAW); 0 otherwise.
quint8 PreviewReaderKind();
