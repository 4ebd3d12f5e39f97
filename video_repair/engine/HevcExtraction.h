// The extraction of the HEVC route: it reads a damaged movie from its first
// byte to its last without trusting any of its boxes and carves out the
// video NAL units and AAC frames lying in it. A position starts a video
// sample when its 3 bytes equal a record of the video start table, an
// audio frame when they equal a record of the audio start table and open a
// plausible AAC frame of the sound's channel configuration. Units are
// followed through their 4-byte length fields and written as an Annex B
// stream (00 00 00 01 + unit); frames run from one start to the next and
// are written behind an ADTS header. A record met inside the 4-byte length
// field of a large unit (00 01 E0 10 holds the start of a TRAIL_N slice)
// is no start: the unit's own header, a few bytes on, is.
//
// Both tables are searched through one cursor each that carries over from
// one search to the next and wraps to the first record once a search has
// run past the last, so the records' order decides which start is found
// first. Each pass of the main search runs in normal mode, or in
// delimiter mode when the video table's current record begins with 09 (an
// H.264 access unit delimiter): then samples are taken from their
// delimiter on and units followed with another set of header bytes.
#pragma once

#include "video_repair/engine/StartTable.h"
#include "video_repair/engine/StreamRoute.h"

#include <QByteArray>
#include <QtGlobal>

#include <atomic>
#include <functional>

class RebuildOutput;
class WindowReader;

struct HevcExtractionInput : StreamExtractionInput
{
    const StartTable *videoTable = nullptr;
};

struct HevcExtractionResult
{
    bool stopped = false;
    quint32 averageAudioFrameSize = 0; // as the long frames left it
    quint64 unitsWritten = 0;
    quint64 framesWritten = 0;
    quint64 framesLeftOut = 0; // spans between two starts that are no whole frame (WriteAdtsFrame)
    // Video or audio starts the main search found in passes of each mode.
    quint64 normalStarts = 0;
    quint64 delimiterStarts = 0;
    LastUnitFate lastUnit = LastUnitFate::None;
};

// Scans the whole movie once; ends at its end, at the end mark 00 8B D0 14
// 9F 01 6B 46 met while resynchronising, or at a stop. A stream that got
// no frame receives 7 bytes FF. The outputs stay open.
HevcExtractionResult ExtractHevcStreams(const HevcExtractionInput &input);

// The frame of `span` bytes at `start` of the input's movie behind its
// ADTS header, appended to the input's sound stream. False, nothing
// written, when the span is no whole frame or no header can be made: the
// frame is left out rather than handed on damaged. Where the frame's
// syntax can be read (AacFrameLength), the span must be exactly the frame
// it reads; otherwise it must look like one (PlausibleAacFrameSpan: not
// cut, merged with the next, zeroed or no sound at all).
bool WriteAdtsFrame(const StreamExtractionInput &in, quint64 start, quint64 span);

// The length of the AAC frame of the input's sound (its rate and channel
// configuration) at `p` of its movie: its start is plausible
// (PlausibleAacFrameStart) and its whole syntax reads within the movie
// (AacFrameLength). 0 when no frame is there; -1 when the start is
// plausible but the syntax of that sound cannot be read here. Read with
// ReadFar, which keeps the window and so the caller's bytes.
qint32 AacFrameLengthAt(const StreamExtractionInput &in, quint64 p);

// Whether the frame lengths of the input's sound can be read
// (AacFrameLength does not answer -1 for its rate and configuration).
bool AacFrameLengthsKnown(const StreamExtractionInput &in);

// Whether an AAC frame of the input's sound may begin at `p` of its movie:
// AacFrameLengthAt is not 0.
bool AacFrameStartsAt(const StreamExtractionInput &in, quint64 p);

// Zeros behind a last frame that tell where it ends.
constexpr int kZerosBehindLastFrame = 64;

// Where the frame from `start` ends when the movie (or its media data)
// ends at `end` inside it: behind its last non-zero byte (an AAC frame
// ends with the bits of its end element, never with a zero byte) when
// kZerosBehindLastFrame zeros or more follow that byte within the longest
// frame, as in front of a zeroed movie box. 0 otherwise: a movie cut
// inside a frame would give a frame cut short.
quint64 LastFrameEnd(WindowReader &movie, quint64 start, quint64 end);
