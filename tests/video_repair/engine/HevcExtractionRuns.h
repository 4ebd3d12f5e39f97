// One run of the HEVC route's extraction over a movie in memory with
// given tables, by the engine and by the literal reading, with what each
// wrote; for the extraction's tests and its fuzz target.
#pragma once

#include "LiteralHevcExtraction.h"
#include "platform/TargetFiles.h"
#include "video_repair/engine/HevcExtraction.h"
#include "video_repair/engine/RebuildOutput.h"
#include "video_repair/engine/StartTable.h"
#include "video_repair/engine/WindowReader.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>

// The parameter sets the runs put in front of the video stream.
inline const QByteArray kRunIndexing("\x00\x00\x00\x01\x40\x01\x0C", 7);

struct ExtractedStreams
{
    QByteArray video; // after the parameter sets
    QByteArray audio;
    quint32 average = 0;
    bool stopped = false;
    quint64 normalStarts = 0;
    quint64 delimiterStarts = 0;
};

inline ExtractedStreams RunEngineExtraction(const QByteArray &movie, const QByteArray &videoTable,
                                            const QByteArray &audioTable, bool withSound, quint32 average,
                                            bool stop = false)
{
    QTemporaryDir dir;
    ExtractedStreams out;
    {
        const platform::TargetFolder folder = platform::TargetFolder::OpenPath(dir.path());
        RebuildOutput video(folder.OpenForOverwrite(QStringLiteral("video.hevc")));
        RebuildOutput audio(folder.OpenForOverwrite(QStringLiteral("audio.aac")));
        video.Write(kRunIndexing);
        WindowReader reader(movie.constData(), quint64(movie.size()));
        const StartTable v(videoTable), a(audioTable);
        const std::atomic<bool> stopFlag{stop};
        HevcExtractionInput in;
        in.movie = &reader;
        in.videoTable = &v;
        in.audioTable = &a;
        in.indexing = kRunIndexing;
        in.videoOut = &video;
        in.audioOut = &audio;
        in.withSound = withSound;
        in.averageAudioFrameSize = average;
        in.soundSampleRate = 48000;
        in.stop = &stopFlag;
        const HevcExtractionResult r = ExtractHevcStreams(in);
        out.average = r.averageAudioFrameSize;
        out.stopped = r.stopped;
        out.normalStarts = r.normalStarts;
        out.delimiterStarts = r.delimiterStarts;
    }
    QFile fv(dir.filePath(QStringLiteral("video.hevc"))), fa(dir.filePath(QStringLiteral("audio.aac")));
    if (fv.open(QIODevice::ReadOnly))
        out.video = fv.readAll().mid(kRunIndexing.size());
    if (fa.open(QIODevice::ReadOnly))
        out.audio = fa.readAll();
    return out;
}

inline ExtractedStreams RunLiteralExtraction(const QByteArray &movie, const QByteArray &videoTable,
                                             const QByteArray &audioTable, bool withSound, quint32 average)
{
    LiteralExtraction l;
    l.movie = movie;
    l.videoTable = videoTable;
    l.audioTable = audioTable;
    l.indexing = kRunIndexing;
    l.withSound = withSound;
    l.average = average;
    l.Run();
    ExtractedStreams out;
    out.video = l.video;
    out.audio = l.audio;
    out.average = l.average;
    return out;
}
