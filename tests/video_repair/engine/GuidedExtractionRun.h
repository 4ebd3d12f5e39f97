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

struct GuidedStreams
{
    QByteArray video; // after the parameter sets written first
    QByteArray audio;
    GuidedExtractionResult result;
};

inline GuidedStreams RunGuidedExtraction(const QByteArray &movie, const QByteArray &audioTable, bool withSound,
                                         quint32 average, bool stop = false)
{
    QTemporaryDir dir;
    GuidedStreams out;
    {
        const platform::TargetFolder folder = platform::TargetFolder::OpenPath(dir.path());
        RebuildOutput video(folder.OpenForOverwrite(QStringLiteral("video.h264")));
        RebuildOutput audio(folder.OpenForOverwrite(QStringLiteral("audio.aac")));
        video.Write(kRunParameterSets);
        WindowReader reader(movie.constData(), quint64(movie.size()));
        const StartTable table(audioTable);
        const std::atomic<bool> stopFlag{stop};
        GuidedExtractionInput in;
        in.movie = &reader;
        in.audioTable = &table;
        in.parameterSets = kRunParameterSets;
        in.videoOut = &video;
        in.audioOut = &audio;
        in.withSound = withSound;
        in.averageAudioFrameSize = average;
        in.soundSampleRate = 48000;
        in.stop = &stopFlag;
        out.result = ExtractGuidedStreams(in);
    }
    QFile fv(dir.filePath(QStringLiteral("video.h264"))), fa(dir.filePath(QStringLiteral("audio.aac")));
    if (fv.open(QIODevice::ReadOnly))
        out.video = fv.readAll().mid(kRunParameterSets.size());
    if (fa.open(QIODevice::ReadOnly))
        out.audio = fa.readAll();
    return out;
}
