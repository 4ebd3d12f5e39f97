// The timed movie the stream routes hand to ffmpeg in place of their raw
// Annex B video stream. A raw stream carries no timestamps: muxed as it is,
// its pictures would play at whatever rate the mux is told and in decoding
// order, which shows B-frames out of order. So the stream is grouped into
// pictures (PictureAssembler), each picture gets a display position from
// its picture order count, and a small MP4 holds the pictures as samples
// of a constant duration with composition offsets, an edit list that
// starts the display at the first picture shown, and a sample description
// built from the stream's parameter sets. ffmpeg copies the timestamps
// from it into the repaired movie.
#pragma once

#include "video_repair/engine/PictureAssembler.h"

struct TableTrack;

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <atomic>
#include <functional>
#include <vector>

class QIODevice;
class RebuildOutput;

// One sample lasts `sampleDelta` units of `timeScale` per second:
// 30000/1001 fps is 1001 units of 30000.
struct FrameTiming
{
    quint32 timeScale = 0;
    quint32 sampleDelta = 0;

    // Usable: both set, and between 1 and 1000 frames per second.
    bool Valid() const;
    // `numerator`/`denominator` frames per second in the units an MP4
    // muxer would pick: the fraction doubled until a second holds at
    // least 10000 units (25 fps: 512 of 12800).
    static FrameTiming FromRate(quint32 numerator, quint32 denominator);
    // The same rate, whatever the units.
    bool SameRate(const FrameTiming &other) const;
    // "30000/1001", "25/1": the rate as a reduced fraction.
    QString Text() const;
};

struct TimedVideoResult
{
    AssemblyCounts counts;
    quint64 samples = 0;
    quint64 leadFrames = 0; // the composition offsets' shift: pictures decoded before the first is shown
    // The last picture shown lasts `lastDuration` units, longer than one
    // sample where pictures left out follow it; it is sample `lastShown`
    // in decoding order and `lastDecoded` is the last sample.
    quint64 lastShown = 0;
    quint64 lastDecoded = 0;
    quint64 lastDuration = 0;
    bool stopped = false;
    bool slotsGiven = false; // every shown picture took its display slot from the given slots
    // With given slots: the slot of the first picture shown, which the
    // movie starts with (the pictures in front of it were lost).
    quint64 firstSlot = 0;
};

// The display slots a table the movie kept gives: `slotOf` a picture's
// (its sample: units behind 4-byte lengths), -1 when it gives none, and
// how many pictures the movie had, lost ones too.
struct PictureSlots
{
    std::function<qint64(const QByteArray &sample)> slotOf;
    quint64 count = 0;
};

// Reads the Annex B stream from `stream` (read to its end) and writes the
// timed movie into `out`, which must be open and empty; `out` is closed.
// False with `why` when no picture could be taken, the movie would not fit
// its boxes, or a write failed; `stop` (checked every MiB) ends the run
// with result->stopped and false. With `keepLostSlots` pictures lost whole
// keep their display slots as well, where the gaps in their picture order
// counts tell how many are missing (for sound that keeps its own gaps).
// With `given` slots every picture shown takes the slot they give, when they
// give one to each, distinct and below their count; the movie then starts
// with the first of them (result->firstSlot) and lasts to the end of the
// count's slots (result->slotsGiven). Otherwise the slots
// come from the picture order counts as without them.
bool WriteTimedVideo(QIODevice &stream, VideoCodec codec, const FrameTiming &timing, RebuildOutput &out,
                     const std::atomic<bool> *stop, TimedVideoResult *result, QString *why, bool keepLostSlots = false,
                     const PictureSlots &given = {});

// A picture's key: the length and the first 512 bytes of the last of its
// slices (of its units behind 4-byte lengths in [0, size), read by `read`);
// empty when it has none. The slice data tells pictures apart; the units
// around the slices (parameter sets written again, delimiters,
// supplemental information, bytes a search took for a unit behind the
// picture) do not count. The second form reads a sample in memory.
using SampleRead = std::function<bool(quint64 at, char *out, qint64 count)>;
QByteArray LastSliceKey(VideoCodec codec, quint64 size, const SampleRead &read);
QByteArray LastSliceKey(VideoCodec codec, const QByteArray &sample);

// The display slots the video track `video` of a damaged movie's own
// sample tables gives its pictures (each sample's samples read through
// `read`, found again by its last slice), and when each slot is shown, in
// seconds from the first (`slotSeconds`). False when the track gives none
// or `stop` was raised.
bool SlotsFromTable(const TableTrack &video, VideoCodec codec, const SampleRead &read, const std::atomic<bool> *stop,
                    PictureSlots *given, std::vector<double> *slotSeconds);

// ffmpeg takes a sample's duration from the next sample's decoding time,
// and for the last one of a movie with composition offsets from the frame
// rate: the time pictures left out after the last one shown hold would be
// lost in a copy. The output options for a copy of the timed movie's
// video that keep it (none when the last picture lasts one sample).
QStringList TimedVideoTailOptions(const TimedVideoResult &result, const FrameTiming &timing);
