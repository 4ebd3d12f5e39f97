// What every reader reads off the selected drive when it prepares its
// source: the drive number its sector reads take, whether the source is an
// image file, whether the medium is removable (the movie finders' chunk
// check and the video post-processing), the two values of the hash log, and
// whether a found file's extension is among the ones chosen for the scan.
#pragma once

#include <QString>
#include <QtGlobal>

struct Drive;

// The drive number of GlobalApp::SelectedDrive for the sector reads: the
// disk record's for disks (kinds 0, 4, 5), the volume record's for volume
// kinds; 0 for a location scan, an image source, a missing record and any
// other kind. An image source (TakeImageSource) switches the program to
// image reading on the way.
quint8 GetSourceDiskNumber();

// Image sources: a partition found inside an image file (kinds 13, 14)
// takes the image path from the drive's name field up to its first zero (at
// most 255 units), a disk or volume image (kinds 6 to 10) by the name's
// stored length; both set GlobalApp::ImageFilePath and
// GlobalApp::ImageFileMode. True for such a drive; any other drive leaves
// both as they are.
bool TakeImageSource(const Drive *drive);

// Whether the text after the last dot of `name` (up to a zero unit, if it
// holds one), upper-cased, is one of GlobalApp::SelectedExtList: a name
// without a dot or ending in one is never selected, "archive.tar.gz" is
// tested as GZ.
bool IsExtensionSelected(const QString &name);

// A removable disk, or a volume whose bus text is exactly "REMOVABLE".
quint8 IsRemovableSource(const Drive *drive);

// The hash log's source kind: 5 when `wholeLocation` (the caller's own
// reason to log the source as a location), else the volume's file-system
// kind (2 for FAT volumes and for disks and disk images); `current` for
// any other drive kind.
quint8 HashLogSourceKindOf(const Drive *drive, bool wholeLocation, quint8 current);

// The hash log's removable mark: a volume (or volume image) whose type text,
// in its first 32 characters, names "REMOVABLE"; never when `wholeLocation`.
quint8 HashLogRemovableOf(const Drive *drive, bool wholeLocation);
