// Disk-image files as drives: the volumes an image's MBR, extended boot
// records or GPT describe, or the volume its first sector starts, become
// volume-image drives (DriveKindImageVolume) of the program-wide list; when
// nothing is recognised, the whole file becomes one raw drive.
//
// Every read opens the image read-only, seeks and reads; a read past the end
// or a failed read leaves zeros. The image is never written. The walks share
// GlobalApp::PartitionWalk with the drive-list build: callers hold
// DriveListBuildLock() (AddImageDrives takes it itself).
#pragma once

#include <QString>
#include <QtGlobal>

// Appends a drive for every FAT, exFAT, NTFS, ext or HFS+ volume of the
// table at `tableSector` (0 for the callers, the extended boot records for
// the walk itself); `units` 0 is taken as 1. With table sector 0 the record
// counter that numbers the drives "IMG_Volume n" starts again. True when it
// appended at least one drive. The callers clear PartitionWalk's EbrBase and
// ExtendedStart first.
bool AddImageVolumes(quint32 units, const QString &imagePath, quint32 tableSector);

// Appends the whole file as one raw volume ("IMG_RAWVolume 1") with the FAT
// geometry of a region without a file system; a missing file gives 0 sectors.
void AddImageFileDrive(const QString &imagePath, quint32 units);

// A drive for one volume the image lister shows that the walks above make
// no drive for (an Apple-style GPT's HFS+, Linux and basic-data partitions,
// a GPT without its protective entry, an ext volume filling the image):
// `count` sectors from `first`, named `name` (empty: "IMG_Volume n"), its
// file system FileSysHfsPlus (HFSX when `hfsx`), FileSysExt, or for any
// other kind what the partition's first sectors hold, as for a basic-data
// entry. Appended to the list under the build lock; null for a sector size
// past kMaxSectorUnits.
struct Drive;
Drive *AddListedImageVolume(const QString &imagePath, quint32 units, quint64 first, quint64 count,
                            quint8 fileSysKind, bool hfsx, const QString &name);

// The image pages' order for one image: the walk state cleared,
// AddImageVolumes at sector 0; only when it added nothing the APFS volumes
// of the image; only when those are none either, the raw drive. Holds the
// drive-list build lock while it runs.
void AddImageDrives(const QString &imagePath, quint32 units);
