// The extraction of the H.264 and AAC route: it reads the damaged movie's
// media data without any sample table and cuts it into H.264 NAL units and
// AAC frames. A unit is recognised by its 4-byte big-endian length, a
// plausible header byte and a plausible unit right behind it (or an access
// unit delimiter 00 00 00 02 09); an AAC frame by its first 3 bytes, which
// must be among the starts the reference's sound frames showed, and by its
// first elements, which must be those of a frame of the sound's channel
// configuration. Units are written as an Annex B stream (00 00 00 01 +
// unit), frames behind an ADTS header; a box ends the frame in front of
// it. Where a unit and a frame both read at one place (a frame opening
// 00 xx xx xx 0C reads as a filler unit, a short slice as a frame of a few
// bytes), the one whose end leads to a unit, a frame or the movie's end is
// taken. A unit that nothing plausible follows up to the end of the movie is
// its last sample: written when it lies whole inside the file; a frame the
// movie ends in, when zeros tell where it ends (LastFrameEnd).
//
// The audio table is searched through one cursor that carries over from
// one lookup to the next: a lookup compares the records from the cursor to
// the table's end and leaves the cursor on the match; a lookup that finds
// nothing sets it back to the first record. A start equal to a record
// before the cursor is therefore found only after a failed lookup.
#pragma once

#include "video_repair/engine/StartTable.h"
#include "video_repair/engine/StreamRoute.h"

#include <QByteArray>
#include <QtGlobal>

#include <atomic>
#include <functional>

class RebuildOutput;
class WindowReader;

// The parameter sets are written again in front of units once the movie
// asks for it.
using GuidedExtractionInput = StreamExtractionInput;

struct GuidedExtractionResult
{
    bool stopped = false;
    quint32 averageAudioFrameSize = 0; // as the long frames left it
    quint64 unitsWritten = 0;
    quint64 framesWritten = 0;
    quint64 framesLeftOut = 0; // spans between two starts that are no whole frame (WriteAdtsFrame)
    quint64 parameterSetRepeats = 0; // copies of the parameter sets written in front of units
    LastUnitFate lastUnit = LastUnitFate::None;
};

// Scans the whole movie once, from behind its leading boxes (the media
// data box is entered) to its end or a stop. A sound stream that got no
// frame receives 7 bytes FF. The outputs stay open.
GuidedExtractionResult ExtractGuidedStreams(const GuidedExtractionInput &input);
