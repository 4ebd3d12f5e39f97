// The preview copy of a camera movie found by its content on a memory card
// whose camera wrote the media box apart from the header: the header, then
// the "mdat" box where the camera's field puts it (or up to four blocks
// before), then a "skip" box right after it; the file's own bytes from its
// first sector when no media box is found there. The walk is the one the
// savers and hashers use (FeedSplitCameraVideo), written into a temporary
// file.
#pragma once

#include "ui/preview/extract/PreviewExtract.h"

struct FoundEntry;

// The movie's first sector on the source of reader kind `readerKind` (2 FAT
// volumes and whole disks, 3 exFAT, 4 NTFS) and the reader that reads it;
// false for other kinds, a missing reader or a start that cannot be found.
bool CameraVideoFirstSector(quint8 readerKind, const FoundEntry &entry, FileSystemReader **reader, qint64 *sector);

// Rebuilds the movie into a new temporary file and returns its path (also
// when a read failed and the file is short); empty when the private
// temporary folder cannot be made. The busy mark is held throughout.
QString ExtractCameraVideoForPreview(quint8 readerKind, FoundEntry &entry, const QString &name,
                                     const std::function<void()> &betweenBlocks = {});
