/*
 * Repairs movies with PCM sound, HEVC or H.264, by cutting the damaged file into a raw video
 * stream and a raw PCM stream and having ffmpeg join them. With a reference, WalkReference learns
 * the parameter sets and unit starts, RunChain turns the learned starts into tables, and the
 * extraction scans the damaged movie with them before the mux. Without one, Drive only tests the
 * movie's own chunk table and remuxes a movie that passes. The steps hand over through work files,
 * m_Facts and m_VideoStream, which stays open from the walk until the scan ends, so their order is
 * fixed.
 */
#include "video_repair/engine/HevcPcmRoute.h"

#include "video_repair/engine/AvcAacRoute.h"
#include "video_repair/engine/HevcMovieRoad.h"
#include "video_repair/engine/IndexLog.h"
#include "video_repair/engine/PcmStreamScan.h"
#include "video_repair/engine/ReferenceSoundScan.h"
#include "video_repair/engine/StartTable.h"
#include "video_repair/engine/StreamMux.h"
#include "video_repair/engine/ThreadVideoRepair.h"
#include "video_repair/engine/VideoRepairState.h"
#include "video_repair/engine/WindowReader.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QFile>

const QString HevcPcmRoute::kVideoStream = QStringLiteral("video.hevc");
const QString HevcPcmRoute::kSoundStream = QStringLiteral("Audio.pcm");
const QString H264PcmRoute::kAvcStream = QStringLiteral("video.h264");

HevcPcmRoute::HevcPcmRoute(ThreadVideoRepair &job) : HevcPcmRoute(job, "HEVC PCM", kVideoStream, false) {}

// The two codecs differ by these values: the stream name decides which file is written, muxed and
// listed for deletion, while `avc` selects the filter on sound starts, the scan and the mux's
// codec.
HevcPcmRoute::HevcPcmRoute(ThreadVideoRepair &job, const char *label, const QString &videoStreamName, bool avc)
    : StreamRoute(job, label), m_VideoStreamName(videoStreamName), m_Avc(avc)
{
}

H264PcmRoute::H264PcmRoute(ThreadVideoRepair &job) : HevcPcmRoute(job, "H.264 PCM", kAvcStream, true) {}

bool H264PcmRoute::RemuxIntactH264Movie(const QString &videoPath)
{
    gVideoRepair.RouteWroteOutput = true;
    gVideoRepair.StreamRouteUsed = true;
    // Read before the remux and kept, because it decides both whether sound is requested and
    // whether the flag is cleared afterwards.
    const bool withSound = m_Job.m_Analysis.ReferenceHasSound;
    const bool made = RemuxIntactMovie(m_Job, videoPath, m_Job.m_InputFileName, withSound);
    if (withSound)
        m_Job.m_Analysis.ReferenceHasSound = false;
    return made || Fail(m_Job.m_RouteDetail);
}

void H264PcmRoute::RepairLpcmVideo(const QString &videoPath, const QString &referencePath)
{
    // Without a reference: a movie whose first video chunk opens with a
    // unit length is only rewritten, its sound copied.
    Drive(videoPath, referencePath, LpcmAvcFirstChunkOpensWithZero, [&] {
        // RemuxIntactH264Movie takes its sound choice from this flag, so it has to be set before
        // the call.
        m_Job.m_Analysis.ReferenceHasSound = true;
        RemuxIntactH264Movie(videoPath);
    });
}

bool H264PcmRoute::WalkReference(WindowReader &reference)
{
    // LearnVideo supplies the two record files; the walk also writes into m_VideoStream, which the
    // scan later continues. Drive reaches this override through the virtual call, so the rest of
    // the chain needs no H.264 case for the walk.
    return LearnVideo(reference, m_VideoStreamName, [&](RebuildOutput &indexing, RebuildOutput &records) {
        WalkLpcmAvcReference(reference, m_Facts, m_VideoStream, indexing, records);
    });
}

void HevcPcmRoute::ExtractHevcStream(const QString &videoPath, const QString &referencePath)
{
    // Without a reference: a movie whose own chunk table points at pictures
    // is only rewritten.
    Drive(videoPath, referencePath, PcmHevcChunkTableIsSound, [&] { RemuxIntactHevcPcmMovie(videoPath); });
}

void HevcPcmRoute::Drive(const QString &videoPath, const QString &referencePath,
                         bool (*ownTableIsSound)(WindowReader &, StreamRouteFacts &), const std::function<void()> &remux)
{
    // ffmpeg writes the repaired movie; the rebuild only records it.
    gVideoRepair.RouteWroteOutput = true;
    gVideoRepair.StreamRouteUsed = true;
    if (referencePath.isEmpty()) {
        m_Job.m_InputFile = ThreadVideoRepair::OpenVideoFile(videoPath);
        // The check answers only true or false, so the reason for a refusal is filled in before it
        // runs.
        RemuxOwnStructure(
            [&](WindowReader &movie, QString *why) {
                *why = QStringLiteral("its own chunk table does not point at video samples; a reference video is needed");
                return ownTableIsSound(movie, m_Facts);
            },
            remux);
        return;
    }
    if (!OpenReference(referencePath))
        return;
    // One reader serves both the walk and the sound scan of the chain, so m_ReferenceFile must
    // stay open until RunChain closes it.
    WindowReader reference(m_Job.m_ReferenceFile);
    if (WalkReference(reference) && !Stopped())
        RunChain(reference);
}

bool HevcPcmRoute::WalkReference(WindowReader &reference)
{
    return LearnVideo(reference, m_VideoStreamName, [&](RebuildOutput &indexing, RebuildOutput &records) {
        WalkPcmHevcReference(reference, m_Job.m_Analysis.m_InSoundTrack, m_Facts, m_VideoStream, indexing, records);
    });
}

QStringList HevcPcmRoute::WorkFiles(const QString &videoStreamName)
{
    return {videoStreamName, kSoundStream, kVideoRecords, kAudioRecords, kIndexing, kVideoTable, kAudioTable};
}

bool HevcPcmRoute::ResumeVideoStream()
{
    // "/Indexing" holds the parameter sets the walk gathered, so copying it restores the stream to
    // the state the extraction expects. It is opened first, so that an unreadable file ends the
    // step before a stream is created.
    QFile indexing(WorkPath(kIndexing));
    if (!indexing.open(QIODevice::ReadOnly))
        return Fail(QStringLiteral("the start tables cannot be read"));
    QString why;
    m_VideoStream = RebuildOutput::Create(m_Job, m_VideoStreamName, &why);
    if (!m_VideoStream.IsOpen())
        return Fail(why);
    m_VideoStream.Write(indexing.readAll());
    return true;
}

// Each table is built from the records of the step before it, hence the fixed order. A stop
// between steps returns false without calling Fail, so it is not reported as a failure.
bool HevcPcmRoute::RunChain(WindowReader &reference)
{
    // ffmpeg writes the repaired movie; the rebuild only records it.
    gVideoRepair.RouteWroteOutput = true;
    // Set here as well as in Drive, since a caller that did its own walk can enter the chain
    // directly.
    gVideoRepair.StreamRouteUsed = true;
    QElapsedTimer clock;
    clock.start();
    // The sound table is built even without a sound track (then empty).
    if (!BuildVideoTable() || Stopped() || !CollectPcmAudioPatterns(reference, m_Avc) || Stopped() || !BuildAudioTable())
        return false;
    // Both tables exist by now and the extraction reads only the damaged movie, so `reference`
    // must not be used past this point.
    m_Job.m_ReferenceFile.Close();
    qDebug().noquote() << m_Label << "reference learned in" << clock.elapsed() << "ms";
    return ExtractHevcPcmStreams();
}

bool HevcPcmRoute::CollectPcmAudioPatterns(WindowReader &reference, bool nonZeroOnly)
{
    QString why;
    RebuildOutput records = RebuildOutput::Create(m_Job, kAudioRecords, &why);
    if (!records.IsOpen())
        return Fail(why);
    SoundScanRules rules;
    rules.passMmpu = true;
    rules.pcm = true;
    rules.nonZeroOnly = nonZeroOnly;
    ScanReferenceSound(reference, &gVideoRepair.RepairStopRequested, rules, m_Facts, records);
    if (!records.Close())
        return Fail(QStringLiteral("the work files cannot be written: ") + records.Error());
    // The scan's call yields no verdict here, so the reader is asked afterwards; otherwise a scan
    // cut short by a read error would pass for a reference with few sound starts.
    if (reference.Failed())
        return Fail(QStringLiteral("a read of the reference failed"));
    qDebug().noquote() << m_Label << "reference sound:" << m_Facts.HasSoundTrack << "rate" << m_Facts.SoundSampleRate
                       << "bits" << m_Facts.SoundBitsPerSample << "channels" << m_Facts.SoundChannelCount;
    return true;
}

bool HevcPcmRoute::ExtractHevcPcmStreams()
{
    if (!m_Job.m_InputFile.IsOpen())
        m_Job.m_InputFile = ThreadVideoRepair::OpenVideoFile(m_Job.m_InputPath);
    if (!m_Job.m_InputFile.IsOpen())
        return Fail(QStringLiteral("the video cannot be opened"));
    // The walk or ResumeVideoStream must have run before: the scan adds its units behind the
    // parameter sets already in this stream.
    if (!m_VideoStream.IsOpen())
        return Fail(QStringLiteral("the video stream cannot be written"));
    WindowReader movie(m_Job.m_InputFile);
    // H.264 never takes the index path. A 500 MiB HEVC movie is indexed, while an H.264 movie of
    // that size is split and muxed.
    const bool indexMode = !m_Avc && PcmScanModeForSize(movie.Size()) == PcmScanMode::Index;

    StartTable videoTable;
    QFile indexing(WorkPath(kIndexing));
    if (!videoTable.Load(WorkPath(kVideoTable)) || !indexing.open(QIODevice::ReadOnly))
        return Fail(QStringLiteral("the start tables cannot be read"));
    QString why;
    RebuildOutput sound = RebuildOutput::Create(m_Job, kSoundStream, &why);
    if (!sound.IsOpen())
        return Fail(why);

    // The input borrows the reader, table and sound output of this method by pointer, so it is
    // valid only until the method returns.
    PcmScanInput in;
    in.movie = &movie;
    in.videoTable = &videoTable;
    in.parameterSets = indexing.readAll();
    in.videoOut = &m_VideoStream;
    in.soundOut = &sound;
    in.stop = &gVideoRepair.RepairStopRequested;
    in.progress = [this](quint32 percent) { emit m_Job.setProgressvalue(percent); };
    emit m_Job.SetProgressBarRange(100);
    QElapsedTimer clock;
    clock.start();
    if (indexMode) {
        // Mid-size movies: the samples are indexed for the rebuild, which
        // follows the route (the streams stay as they are).
        IndexLogWriter log(m_Job.m_LogFile, m_Job.m_IndexKey);
        const PcmScanResult result = IndexHevcPcmSamples(in, log);
        qDebug().noquote() << m_Label << "index:" << result.videoLines << "video," << result.zeroLines << "zero and"
                           << result.soundLines << "sound lines in" << clock.elapsed() << "ms";
        m_VideoStream.Close();
        sound.Close();
        // Takes back the mark RunChain set: no movie was muxed on this path, and the output is
        // left to the rebuild.
        gVideoRepair.RouteWroteOutput = false;
        return !result.stopped;
    }
    // The leading :: is needed: without it the name would resolve to this member function, which
    // takes no arguments.
    const PcmScanResult result = m_Avc ? SplitVideoAndPcm(in) : ::ExtractHevcPcmStreams(in);
    qDebug().noquote() << m_Label << "scan:" << result.unitsWritten << "units," << result.stretchesWritten
                       << "sound stretches of" << result.soundBytes << "bytes in" << clock.elapsed() << "ms";
    // The streams are closed before the mux because ffmpeg opens them by path.
    const bool written = m_VideoStream.Close() && sound.Close();
    // Tested ahead of the write and read errors, so a stopped run returns without a failure
    // reason.
    if (result.stopped)
        return false;
    if (!written)
        return Fail(QStringLiteral("the elementary streams cannot be written: ")
                    + (m_VideoStream.Failed() ? m_VideoStream.Error() : sound.Error()));
    if (movie.Failed())
        return Fail(QStringLiteral("a read of the video failed"));
    // Nothing to mux: ffmpeg would only turn the parameter sets into an
    // empty movie.
    if (result.unitsWritten == 0)
        return Fail(QStringLiteral("no video sample of the reference's kind was found in it"));
    return MuxHevcAndPcm();
}

QString HevcPcmRoute::PcmSampleFormat(quint32 bitsPerSample)
{
    switch (bitsPerSample) {
    case 16:
        return QStringLiteral("s16le");
    case 32:
        return QStringLiteral("s32le");
    // These two pass silently, whereas a size such as 20 reaches the default branch and is logged
    // before being read as 24.
    case 0:
    case 24:
        return QStringLiteral("s24le");
    default:
        qDebug() << "PCM mux:" << bitsPerSample << "bits per sample read as 24";
        return QStringLiteral("s24le");
    }
}

quint32 HevcPcmRoute::PcmMuxRate(quint32 rate)
{
    return rate == 0 ? 48000 : rate;
}

quint32 HevcPcmRoute::PcmMuxChannels(quint32 channels)
{
    return channels == 1 || channels == 2 ? channels : 2;
}

QStringList HevcPcmRoute::MuxArguments() const
{
    // Raw PCM has no header, so -f, -ar and -ac are all ffmpeg knows about it, and they must stand
    // before the second -i to apply to that input. With 24 bits, 48000 Hz and 2 channels, 48000 x
    // 3 x 2 = 288000 bytes make one second; a wrong value would change the sound's length and
    // pitch.
    return {QStringLiteral("-i"),
            WorkPath(TimedVideoName()),
            QStringLiteral("-f"),
            PcmSampleFormat(m_Facts.SoundBitsPerSample),
            QStringLiteral("-ar"),
            QString::number(PcmMuxRate(m_Facts.SoundSampleRate)),
            QStringLiteral("-ac"),
            QString::number(PcmMuxChannels(m_Facts.SoundChannelCount)),
            QStringLiteral("-i"),
            WorkPath(kSoundStream),
            QStringLiteral("-c:v"),
            QStringLiteral("copy"),
            QStringLiteral("-c:a"),
            QStringLiteral("aac"),
            QStringLiteral("-preset"),
            QStringLiteral("ultrafast"),
            m_Job.m_InputFileName};
}

FrameTiming HevcPcmRoute::MuxTiming(const StreamRouteFacts &facts)
{
    // A time scale of 30000 with a sample delta of 1001 gives about 29.97 frames per second.
    const FrameTiming reference{facts.VideoTimeScale, facts.VideoSampleDelta};
    return reference.Valid() ? reference : FrameTiming::FromRate(25, 1);
}

bool HevcPcmRoute::MuxHevcAndPcm()
{
    // Fail is called only when no stop came, so a cancelled mux answers false without being
    // reported as an error.
    return MuxTimedVideo(m_VideoStreamName, m_Avc ? VideoCodec::Avc : VideoCodec::Hevc, MuxTiming(m_Facts),
                         MuxArguments(), m_Job.m_InputFileName, false, WorkFiles(m_VideoStreamName))
        || (!Stopped() && Fail(m_Job.m_RouteDetail));
}

bool HevcPcmRoute::RemuxIntactHevcPcmMovie(const QString &videoPath)
{
    gVideoRepair.RouteWroteOutput = true;
    gVideoRepair.StreamRouteUsed = true;
    // Sound is requested unconditionally here, unlike the H.264 remux, which follows the analysis
    // flag.
    return RemuxIntactMovie(m_Job, videoPath, m_Job.m_InputFileName, true) || Fail(m_Job.m_RouteDetail);
}
