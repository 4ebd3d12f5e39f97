// The index of a 3GP movie: MPEG-4 visual or H.263 frames found by their
// start codes, and the narrow-band speech frames stored between them,
// recognised by their first byte (or their fourth) and given the size of
// their kind.
#pragma once

class WindowReader;
struct IndexScanSink;

// Records every frame that the next frame start closes as a video sample
// (a frame that runs to the end of the file is not recorded), less the
// speech frames in front of that next start, which are recorded as sound
// samples. The scan ends at a movie box. False when a record could not be
// written.
bool Index3gpSamples(WindowReader &video, const IndexScanSink &sink);
