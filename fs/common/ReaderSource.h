// What every reader reads off the selected drive when it prepares its
// source: whether the medium is removable (the movie finders' chunk check
// and the video post-processing), and the two values of the hash log.
#pragma once

#include <QtGlobal>

struct Drive;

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
