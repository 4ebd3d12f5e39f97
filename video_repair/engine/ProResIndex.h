// The index of a ProRes movie: the frames ("icpf" behind their size) and
// the uncompressed sound stored between them, which begins after a run of
// zero bytes and ends at the next frame, the movie box or the next zeros.
#pragma once

class WindowReader;
struct IndexScanSink;

// Records every frame as a video sample and every sound run found after
// the first frame as a sound sample; ends at the movie box. False when a
// record could not be written.
bool IndexProResSamples(WindowReader &video, const IndexScanSink &sink);
