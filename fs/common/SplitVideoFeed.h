// Camera videos whose media data lies apart from their header: some cameras
// write the "ftyp" and "moov" boxes of a movie in one place on removable
// media and its "mdat" box elsewhere. When the size finder saw such a
// layout (its camera code 1 to 8), the file's data is its leading boxes,
// then the "mdat" box, then a "skip" box that may follow it; every reader
// feeds such a file through this one walk.
#pragma once

#include "fs/common/ContentFeed.h"

class FileSystemReader;

// Feeds the movie whose first data sector is `firstSector` (absolute on the
// source), read through `reader` in 4096-byte blocks. The "mdat" box is
// looked for where the header's box sizes and the camera's own field
// (little-endian, at a place that depends on `cameraCode`) put it, and up to
// four blocks before; the candidate must lie between the file's start and
// the volume's end. Without it, or with a box size of 0, the file's `size`
// bytes from its first sector are fed instead. A read that fails ends the
// walk as broken.
ContentFeedResult FeedSplitCameraVideo(FileSystemReader &reader, qint64 firstSector, quint8 cameraCode,
                                       quint64 size, const ContentSink &sink);
