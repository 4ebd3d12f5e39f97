// The sound walk of the stream routes over a reference movie: the facts of
// its first sound track that the ADTS headers and the frame cutting need
// (channels, rate, channel configuration, mean sample size), and the first
// 3 bytes of its sound chunks (or of every sound frame), which the
// extractions look for in the damaged movie.
#pragma once

#include "video_repair/engine/StreamRoute.h"

#include <QByteArray>

#include <atomic>

class RebuildOutput;
class WindowReader;

struct SoundScanRules
{
    bool lastChunk = false; // the last chunk's start is recorded too
    QByteArray trailer;     // records written after the chunk starts
    // The top-level boxes passed by their size on the way to the movie box.
    bool passMmpu = false;
    // PCM sound: the rate is the sound track's media time scale, bits per
    // channel and channel count come from a version 2 sound description
    // (0 from any other), and no mean sample size is taken.
    bool pcm = false;
    // A chunk start holding a zero byte is not recorded.
    bool nonZeroOnly = false;
    // The start of every frame of a chunk is recorded, not only the
    // chunk's first: the sample-to-chunk table and the sample sizes say
    // where each frame begins (a reference's chunks hold one to a few
    // frames; the damaged movie's frames inside its chunks begin with
    // bytes the chunk starts alone do not show). Those of the last chunk
    // too. Without the tables, the chunk starts alone.
    bool frameStarts = false;
};

// Walks the reference's top-level boxes to its movie box and scans it:
// facts into `facts`, chunk starts (those inside the file) and the rules'
// trailer into `records`. HasSoundTrack is raised when a sound track is met.
void ScanReferenceSound(WindowReader &reference, const std::atomic<bool> *stop, const SoundScanRules &rules,
                        StreamRouteFacts &facts, RebuildOutput &records);
