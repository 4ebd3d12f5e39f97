// What kind of source the current scan reads: whether a drive kind is read
// as a volume, the file system a volume is read as, and the file-system code
// of GlobalApp::SelectedDrive that the result views and the preview go by.
#pragma once

#include <QtGlobal>

struct Drive;

// The drive kinds read as volumes: {1, 2, 3, 7, 10, 13, 14, 17, 18, 19,
// 24, 25, 26, 27}.
bool IsVolumeSetKind(quint8 driveKind);

// The file system a volume is read as: its FileSysKind, FAT for a volume the
// system reports as RAW, 0 for a drive that is not a volume.
quint8 EffectiveFileSysKind(const Drive *drive);

// The file-system code of the scanned source (FileSysKind; FAT for a volume
// reported RAW and for whole disks and disk images), 0 for anything else.
quint8 SourceFileSysCode();
