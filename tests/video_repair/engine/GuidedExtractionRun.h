// One run of the H.264 route's extraction over a movie in memory with a
// given audio table, with what it wrote; for the extraction's tests and
// its fuzz target.
#pragma once

#include "platform/TargetFiles.h"
#include "video_repair/engine/GuidedExtraction.h"
#include "video_repair/engine/RebuildOutput.h"
#include "video_repair/engine/StartTable.h"
#include "video_repair/engine/WindowReader.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>

// The parameter sets the runs start the video stream with (and repeat).
inline const QByteArray kRunParameterSets("\x00\x00\x00\x01\x67\x42\x00\x0A\x00\x00\x00\x01\x68\xCE\x3C\x80", 16);

// The sound rate of the runs unless a run names its own: one whose frame
// syntax is not read (AacFrameLength answers -1), so the made-up frames of
// the tests are judged by their starts and ends alone, as such a sound's
// frames are.
inline constexpr quint32 kRunSoundRate = 8000;

// Runs `extract` over `movie` in memory with `in` filled from the
// arguments; the streams go to a scratch folder, the video stream starting
// with `parameterSets`, and come back in *video (after them) and *audio.
template <class Input, class Extract>
void RunOverScratch(const QByteArray &movie, const QByteArray &audioTable, const QByteArray &parameterSets, bool withSound,
                    quint32 average, bool stop, Input &in, const Extract &extract, QByteArray *video, QByteArray *audio,
                    quint32 rate = kRunSoundRate)
{
    QTemporaryDir dir;
    {
        const platform::TargetFolder folder = platform::TargetFolder::OpenPath(dir.path());
        RebuildOutput videoOut(folder.OpenForOverwrite(QStringLiteral("video")));
        RebuildOutput audioOut(folder.OpenForOverwrite(QStringLiteral("audio.aac")));
        videoOut.Write(parameterSets);
        WindowReader reader(movie.constData(), quint64(movie.size()));
        const StartTable table(audioTable);
        const std::atomic<bool> stopFlag{stop};
        in.movie = &reader;
        in.audioTable = &table;
        in.parameterSets = parameterSets;
        in.videoOut = &videoOut;
        in.audioOut = &audioOut;
        in.withSound = withSound;
        in.averageAudioFrameSize = average;
        in.soundSampleRate = rate;
        in.stop = &stopFlag;
        extract(in);
    }
    QFile fv(dir.filePath(QStringLiteral("video"))), fa(dir.filePath(QStringLiteral("audio.aac")));
    if (fv.open(QIODevice::ReadOnly))
        *video = fv.readAll().mid(parameterSets.size());
    if (fa.open(QIODevice::ReadOnly))
        *audio = fa.readAll();
}

struct GuidedStreams
{
    QByteArray video; // after the parameter sets written first
    QByteArray audio;
    GuidedExtractionResult result;
};

inline GuidedStreams RunGuidedExtraction(const QByteArray &movie, const QByteArray &audioTable, bool withSound,
                                         quint32 average, bool stop = false, quint32 rate = kRunSoundRate)
{
    GuidedStreams out;
    GuidedExtractionInput in;
    RunOverScratch(movie, audioTable, kRunParameterSets, withSound, average, stop, in,
                   [&](GuidedExtractionInput &i) { out.result = ExtractGuidedStreams(i); }, &out.video, &out.audio, rate);
    return out;
}
