// Which scan roads each file-system reader offers. A starter asks before it
// starts a reader's thread; a road no reader offers (a file system without
// a reader, the signature road of a volume) answers "<name> cannot be
// scanned by this program." and the start ends as a run that found nothing.
#pragma once

#include "disk/ScanSourceKind.h"

#include <QString>

enum class ScanRoad : quint8 {
    Quick,     // the file system's quick scan
    Deep,      // its deep scan
    Signature, // the signature scan of a whole disk, disk image or lost drive
    Location,  // a quick scan of one folder (Desktop, Documents, a chosen folder)
};

// `fileSysKind` is the effective FileSysKind of the source (disk/DriveRecords.h).
bool ScanRoadAvailable(quint8 fileSysKind, ScanRoad road);

// The name the messages give a file system ("NTFS", "ext", "HFS+", "APFS",
// "BTRFS", "AFF4-L", "Optical disc", ...).
QString FileSystemDisplayName(quint8 fileSysKind);

// "<name> cannot be scanned by this program." (translated).
QString NoReaderText(quint8 fileSysKind);

// The effective kind of an optical disc, which has no FileSysKind.
constexpr quint8 kOpticalSourceKind = 0xFE;
