// The movie box of a file rebuilt from the index: the movie header and the
// track boxes, built from fixed templates in QuickTime form ("mhlr"/"dhlr"
// handlers, an "alis" data reference, 64-bit "co64" chunk offsets). The
// codec descriptions are the "stsd" copies the track analysis took; the
// sample tables come from the records the rebuild copied into its media
// data box, in index order.
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <vector>

struct TrackAnalysis;

// One index record copied into the media data box.
struct CopiedSample
{
    bool sound = false;
    quint32 size = 0;
};

// The chunks of one track: a run of consecutive records of the track is
// one chunk (each record is its own chunk for PCM sound).
struct TrackChunks
{
    std::vector<quint32> samplesPerChunk;
    std::vector<quint64> offsets; // in the new file
};

// The video and sound runs of `samples` laid out from `firstOffset` on:
// the run lengths in order, every run recorded (the last one too).
struct SampleRuns
{
    quint32 videoCount = 0;
    quint32 soundCount = 0;
    std::vector<quint32> videoRuns;
    std::vector<quint32> soundRuns;
    TrackChunks video;
    TrackChunks sound;      // one chunk per sound run
    TrackChunks soundItems; // one chunk per sound record (its size in samplesPerChunk)
};
SampleRuns CountSampleRuns(const std::vector<CopiedSample> &samples, quint64 firstOffset);

// Bytes per sample frame of a PCM sound description: channels × bits / 8
// of its sound entry (the version-2 fields of an "lpcm" entry); 4 when the
// description holds no usable values.
quint32 PcmFrameBytes(const QByteArray &soundDescription);

struct RebuiltMovie
{
    QByteArray movieBox;        // "moov" with its header and tracks
    bool soundTrack = false;    // a sound track was written
    quint32 videoDuration = 0;  // in VideoTimeScale units
    quint32 soundDuration = 0;  // in TimeScaleSound units
    quint32 pcmFrames = 0;      // PCM sound: the sample frames of all records
};

// Builds the movie box for `samples` copied from `firstOffset` on. The
// sound track is written when sound records were copied and a sound
// description is held. False (nothing built) when no video description is
// held, no video record was copied, or a box would outgrow its 32-bit size.
bool BuildMovieBox(const TrackAnalysis &analysis, const std::vector<CopiedSample> &samples, quint64 firstOffset,
                   RebuiltMovie *out, QString *why);
