// The index of a Motion JPEG movie: where each JPEG picture of the damaged
// file lies, found by its start and end markers. The first part of every
// picture is stepped over unread (5000 bytes for the first two pictures,
// 88 % of the second picture's size after that); a picture without an end
// marker ends where the next one starts. Boxes of the movie's own structure
// ("ftyp", "moov", "udta", "tkhd") met between pictures are stepped over.
#pragma once

class WindowReader;
struct IndexScanSink;

// Records every picture found as a video sample. False when a record could
// not be written.
bool IndexJpegFrames(WindowReader &video, const IndexScanSink &sink);
