// Which scan roads each file-system reader offers in this build. A starter
// asks before it starts a reader's thread; a road a reader does not offer
// yet answers "<name> is not available yet." and the start ends as a run
// that found nothing. A reader flips its rows here when its road lands.
#pragma once

#include "disk/ScanSourceKind.h"

#include <QString>

enum class ScanRoad : quint8 {
    Quick,     // the file system's quick scan
    Deep,      // its deep scan
    Signature, // the signature scan of a whole disk, disk image or lost drive
    Location,  // a quick scan of one folder (Desktop, Documents, a chosen folder)
    FileList,  // the reader files its entries into the File Type view
};

// `fileSysKind` is the effective FileSysKind of the source (disk/DriveRecords.h).
bool ScanRoadAvailable(quint8 fileSysKind, ScanRoad road);

// The name the not-available message gives a file system ("NTFS", "ext",
// "HFS+", "APFS", "BTRFS", "AFF4-L", "Optical disc", ...).
QString FileSystemDisplayName(quint8 fileSysKind);

// "<name> is not available yet." (translated).
QString NotAvailableYetText(quint8 fileSysKind);

// The effective kind of an optical disc, which has no FileSysKind.
constexpr quint8 kOpticalSourceKind = 0xFE;
