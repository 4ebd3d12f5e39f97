// The index of an H.264 movie with big-endian PCM sound ("twos"), as
// cameras write it: access units that begin with a delimiter, stored as
// length-prefixed units, and between them chunks of sound of one fixed
// size. A walk of a healthy movie (the reference, or the damaged movie
// when its movie box is still there) first learns the sample size of a
// metadata track, whose samples lie between the others and are stepped
// over.
#pragma once

#include <QtGlobal>

#include <atomic>

class WindowReader;
struct IndexScanSink;

struct PcmMovieFacts
{
    // The fixed sample size of the metadata track ("nmhd"), 0 when none.
    quint32 metadataSampleSize = 0;
    bool hasSound = false;
};

// Walks the top-level boxes of `movie` and the tracks of its movie box.
// `reference`: the movie is the reference (a "gmhd" track is then known as
// one that records nothing).
PcmMovieFacts WalkPcmMovie(WindowReader &movie, bool reference, const std::atomic<bool> *stop);

// Records every access unit of `video` as a video sample and every chunk of
// sound as a sound sample. The first chunk is measured: it ends at the
// first delimiter, metadata sample or movie box found 90000 bytes or more
// after its start; every later chunk is given its size. False when a record
// could not be written.
bool IndexAvcWithPcm(WindowReader &video, quint32 metadataSampleSize, const IndexScanSink &sink);
