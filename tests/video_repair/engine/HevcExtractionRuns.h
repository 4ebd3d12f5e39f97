// One run of the HEVC route's extraction over a movie in memory with
// given tables, by the engine and by the literal reading, with what each
// wrote; for the extraction's tests and its fuzz target.
#pragma once

#include "GuidedExtractionRun.h"
#include "LiteralHevcExtraction.h"
#include "platform/TargetFiles.h"
#include "video_repair/engine/HevcExtraction.h"
#include "video_repair/engine/RebuildOutput.h"
#include "video_repair/engine/StartTable.h"
#include "video_repair/engine/WindowReader.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <iterator>

#include <atomic>

// The parameter sets the runs put in front of the video stream.
inline const QByteArray kRunIndexing("\x00\x00\x00\x01\x40\x01\x0C", 7);

struct ExtractedStreams
{
    QByteArray video; // after the parameter sets
    QByteArray audio;
    quint32 average = 0;
    LastUnitFate lastUnit = LastUnitFate::None; // the engine's
    bool stopped = false;
    quint64 normalStarts = 0;
    quint64 delimiterStarts = 0;
};

inline ExtractedStreams RunEngineExtraction(const QByteArray &movie, const QByteArray &videoTable,
                                            const QByteArray &audioTable, bool withSound, quint32 average,
                                            bool stop = false, quint32 rate = kRunSoundRate)
{
    ExtractedStreams out;
    const StartTable v(videoTable);
    HevcExtractionInput in;
    in.videoTable = &v;
    RunOverScratch(movie, audioTable, kRunIndexing, withSound, average, stop, in,
                   [&](HevcExtractionInput &i) {
                       const HevcExtractionResult r = ExtractHevcStreams(i);
                       out.average = r.averageAudioFrameSize;
                       out.stopped = r.stopped;
                       out.normalStarts = r.normalStarts;
                       out.delimiterStarts = r.delimiterStarts;
                       out.lastUnit = r.lastUnit;
                   },
                   &out.video, &out.audio, rate);
    return out;
}

inline ExtractedStreams RunLiteralExtraction(const QByteArray &movie, const QByteArray &videoTable,
                                             const QByteArray &audioTable, bool withSound, quint32 average,
                                             quint32 rate = kRunSoundRate)
{
    LiteralExtraction l;
    l.movie = movie;
    l.videoTable = videoTable;
    l.audioTable = audioTable;
    l.indexing = kRunIndexing;
    l.withSound = withSound;
    l.average = average;
    static const quint32 rates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350};
    l.rateIndex = quint32(std::find(std::begin(rates), std::end(rates), rate) - std::begin(rates));
    l.Run();
    ExtractedStreams out;
    out.video = l.video;
    out.audio = l.audio;
    out.average = l.average;
    return out;
}
