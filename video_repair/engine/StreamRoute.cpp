/*
 * Leads a damaged movie through learning from a reference, extraction into elementary streams,
 * timing and muxing, or has it remuxed when there is no reference. RunRoute fixes the order and
 * the route's own steps fill it in; m_Facts carries what was learned from one step to the next.
 * The video and sound streams are opened while learning and stay open through the extraction until
 * ExtractionDone closes them, which must come before the timing steps read them back by name.
 * Failures pass their reason to Fail, whose false travels up and ends the route.
 */
#include "video_repair/engine/StreamRoute.h"

#include "video_repair/engine/AdtsHeader.h"
#include "video_repair/engine/ReferenceSoundScan.h"
#include "video_repair/engine/SampleStarts.h"
#include "video_repair/engine/StartTable.h"
#include "video_repair/engine/StreamMux.h"
#include "video_repair/engine/ThreadVideoRepair.h"
#include "video_repair/engine/VideoRepairState.h"
#include "video_repair/engine/WindowReader.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QCryptographicHash>
#include <QFile>
#include <QHash>

#include <cstring>
#include <memory>
#include <numeric>

const QString StreamRoute::kTimedVideo = QStringLiteral("video.timed.mp4");
const QString StreamRoute::kIndexing = QStringLiteral("Indexing");
const QString StreamRoute::kVideoRecords = QStringLiteral("videotext.txt");
const QString StreamRoute::kAudioRecords = QStringLiteral("audio.txt");
const QString StreamRoute::kAudioStream = QStringLiteral("audio.aac");
const QString StreamRoute::kVideoTable = QStringLiteral("VideoUNIQUEfile.txt");
const QString StreamRoute::kAudioTable = QStringLiteral("AudioUNIQUEfile.txt");

StreamRoute::StreamRoute(ThreadVideoRepair &job, const char *label) : m_Job(job), m_Label(label) {}

// Each step runs only if the one before it succeeded, and no step's false is reported again here,
// because the steps call Fail themselves. The video table needs the records learnVideo wrote, and
// the audio table those of learnSound.
void StreamRoute::RunRoute(const QString &videoPath, const QString &referencePath, const RouteSteps &steps)
{
    // ffmpeg writes the repaired movie; the rebuild only records it.
    gVideoRepair.RouteWroteOutput = true;
    gVideoRepair.StreamRouteUsed = true;
    m_Job.m_InputFile = ThreadVideoRepair::OpenVideoFile(videoPath);

    if (referencePath.isEmpty()) {
        RemuxOwnStructure(steps.ownStructure, [&] {
            if (!RemuxIntactMovie(m_Job, videoPath, m_Job.m_InputFileName, steps.remuxSound))
                Fail(m_Job.m_RouteDetail);
        });
        return;
    }
    if (!OpenReference(referencePath))
        return;
    WindowReader reference(m_Job.m_ReferenceFile);
    QElapsedTimer clock;
    clock.start();
    if (!steps.learnVideo(reference) || Stopped() || !BuildVideoTable() || !steps.learnSound(reference) || Stopped())
        return;
    // Asked after learnSound, which is handed m_Facts through ScanReferenceSound; without a sound
    // track no audio table is built or later loaded.
    if (m_Facts.HasSoundTrack && !BuildAudioTable())
        return;
    qDebug().noquote() << m_Label << "reference learned in" << clock.elapsed() << "ms";
    if (ReferenceLearned())
        steps.extract();
}

void StreamRoute::RemuxOwnStructure(const OwnStructure &ownStructure, const std::function<void()> &remux)
{
    if (!m_Job.m_InputFile.IsOpen()) {
        Fail(QStringLiteral("the video cannot be opened"));
        return;
    }
    WindowReader movie(m_Job.m_InputFile);
    QString why;
    if (!ownStructure(movie, &why)) {
        // A stop can also make the check return false; it is then no failure and leaves no reason.
        if (!Stopped())
            Fail(why);
        return;
    }
    remux();
}

bool StreamRoute::OpenReference(const QString &referencePath)
{
    m_Job.m_ReferenceFile = ThreadVideoRepair::OpenVideoFile(referencePath);
    return m_Job.m_ReferenceFile.IsOpen() || Fail(QStringLiteral("the reference cannot be opened"));
}

// MuxTimedVideo depends on this layout: the output must be the last argument, and the sound filter
// must be an argument of its own reading exactly "aac_adtstoasc", because that text is searched
// for. The filter turns ADTS headers into the configuration an MP4 track holds.
QStringList StreamRoute::MuxArguments(bool withSound, const QString &output) const
{
    QStringList a = {QStringLiteral("-i"), WorkPath(TimedVideoName())};
    if (withSound)
        a << QStringLiteral("-i") << WorkPath(kAudioStream) << QStringLiteral("-bsf:a")
          << QStringLiteral("aac_adtstoasc");
    a << QStringLiteral("-c:v") << QStringLiteral("copy");
    if (withSound)
        a << QStringLiteral("-c:a") << QStringLiteral("copy");
    return a << output;
}

const char *LastUnitLog(LastUnitFate fate)
{
    return fate == LastUnitFate::Whole ? "; the last unit, whole, kept"
         : fate == LastUnitFate::Cut   ? "; the last unit, cut by the end of the movie, left out"
                                       : "";
}

// Returns false in every case, so callers can write "return Fail(...)" or "ok || Fail(...)". It
// ends nothing by itself.
bool StreamRoute::Fail(const QString &why)
{
    m_Job.m_RouteDetail = why;
    gVideoRepair.RouteFailed = true;
    return false;
}

bool StreamRoute::Stopped() const
{
    return gVideoRepair.RepairStopRequested;
}

QString StreamRoute::WorkPath(const QString &name) const
{
    return m_Job.m_RepairedFolder + QLatin1Char('/') + name;
}

// The three outputs are created in a chain, each only if the one before is open, so why keeps the
// first failure. Indexing and records are closed here because later steps read them; m_VideoStream
// stays open for the extraction.
bool StreamRoute::LearnVideo(WindowReader &reference, const QString &videoStream, const VideoWalk &scan)
{
    QString why;
    RebuildOutput indexing = RebuildOutput::Create(m_Job, kIndexing, &why);
    if (indexing.IsOpen())
        m_VideoStream = RebuildOutput::Create(m_Job, videoStream, &why);
    RebuildOutput records = m_VideoStream.IsOpen() ? RebuildOutput::Create(m_Job, kVideoRecords, &why) : RebuildOutput();
    if (!records.IsOpen())
        return Fail(why);
    // The reference analysis tells whether it met a sound track, and the
    // time scale and first sample duration of its video track.
    m_Facts.HasSoundTrack = m_Job.m_Analysis.ReferenceHasSound;
    m_Facts.VideoTimeScale = m_Job.m_Analysis.VideoTimeScale;
    m_Facts.VideoSampleDelta = m_Job.m_Analysis.VideoSampleDelta;
    scan(indexing, records);
    if (!indexing.Close() || !records.Close())
        return Fail(QStringLiteral("the work files cannot be written: ") + (indexing.Failed() ? indexing.Error() : records.Error()));
    // The reader is asked once after the whole scan, so a read error anywhere in it discards what
    // was learned.
    if (reference.Failed())
        return Fail(QStringLiteral("a read of the reference failed"));
    qDebug().noquote() << m_Label << "reference: time scale" << m_Facts.MovieTimeScale << "duration" << m_Facts.MovieDuration
                       << "video samples" << m_Facts.VideoSampleCount << "frame rate" << ReferenceTiming().Text();
    return true;
}

bool StreamRoute::LearnSound(WindowReader &reference, const SoundScanRules &rules)
{
    QString why;
    // Created even when the reference has no sound; the file then stays empty, which
    // DropLeadingSoundFrames accepts.
    m_AudioStream = RebuildOutput::Create(m_Job, kAudioStream, &why);
    RebuildOutput records = m_AudioStream.IsOpen() ? RebuildOutput::Create(m_Job, kAudioRecords, &why) : RebuildOutput();
    if (!records.IsOpen())
        return Fail(why);
    ScanReferenceSound(reference, &gVideoRepair.RepairStopRequested, rules, m_Facts, records);
    if (!records.Close())
        return Fail(QStringLiteral("the work files cannot be written: ") + records.Error());
    if (reference.Failed())
        return Fail(QStringLiteral("a read of the reference failed"));
    qDebug().noquote() << m_Label << "reference sound:" << m_Facts.HasSoundTrack << "channels" << m_Facts.SoundChannelCount
                       << "configuration" << m_Facts.ChannelConfiguration << "rate" << m_Facts.SoundSampleRate
                       << "average frame" << m_Facts.AverageAudioFrameSize;
    return true;
}

bool StreamRoute::BuildVideoTable()
{
    QString why;
    return BuildUniqueStartTable(WorkPath(kVideoRecords), m_Job.m_RepairedDir, kVideoTable, &why) || Fail(why);
}

bool StreamRoute::BuildAudioTable()
{
    QString why;
    return BuildUniqueStartTable(WorkPath(kAudioRecords), m_Job.m_RepairedDir, kAudioTable, &why) || Fail(why);
}

bool StreamRoute::ReferenceLearned()
{
    // The reference is not read after this point, so readers over this file must not be used any
    // more.
    m_Job.m_ReferenceFile.Close();
    // An ADTS header stores an index into a fixed list of rates instead of the rate itself, so a
    // rate outside that list is refused before any extraction work is done.
    if (m_Facts.HasSoundTrack && AdtsSampleRateIndex(AdtsHeaderRate(m_Facts.SoundSampleRate)).isEmpty())
        return Fail(QStringLiteral("the reference's sound rate of %1 Hz has no ADTS sampling index").arg(m_Facts.SoundSampleRate));
    return true;
}

// Fills in with pointers to the caller's reader and table and to members of this route; all of
// them must live until the extraction has ended. ExtractionDone is the counterpart that closes the
// streams.
bool StreamRoute::PrepareExtraction(WindowReader &movie, StartTable &audioTable, StreamExtractionInput *in)
{
    const bool withSound = m_Facts.HasSoundTrack;
    QFile indexing(WorkPath(kIndexing));
    if ((withSound && !audioTable.Load(WorkPath(kAudioTable))) || !indexing.open(QIODevice::ReadOnly))
        return Fail(QStringLiteral("the start tables cannot be read"));
    if (withSound && !m_AudioStream.IsOpen())
        return Fail(QStringLiteral("the sound stream cannot be written"));
    in->movie = &movie;
    in->audioTable = &audioTable;
    in->parameterSets = indexing.readAll();
    in->videoOut = &m_VideoStream;
    in->audioOut = &m_AudioStream;
    in->withSound = withSound;
    in->averageAudioFrameSize = m_Facts.AverageAudioFrameSize;
    in->soundSampleRate = m_Facts.SoundSampleRate;
    in->channelConfiguration = m_Facts.ChannelConfiguration;
    in->stop = &gVideoRepair.RepairStopRequested;
    // Emptied because the extraction's offsets are later matched one by one against the movie's
    // own sound table; leftovers would break that match.
    m_SoundFrameOffsets.clear();
    in->soundFrameOffsets = &m_SoundFrameOffsets;
    in->progress = [this](quint32 percent) { emit m_Job.setProgressvalue(percent); };
    emit m_Job.SetProgressBarRange(100);
    return true;
}

bool StreamRoute::ExtractionDone(bool stopped, quint64 unitsWritten, quint32 averageAudioFrameSize, WindowReader &movie,
                                 const QString &noUnit)
{
    // Saved before the flag in m_Facts is lowered two lines on, since closing the streams still
    // depends on it.
    const bool withSound = m_Facts.HasSoundTrack;
    m_Facts.AverageAudioFrameSize = averageAudioFrameSize;
    m_Facts.HasSoundTrack = false;
    const bool written = m_VideoStream.Close() && (!withSound || m_AudioStream.Close());
    // Streams are closed before this return, so a stop leaves no open output; it returns false
    // without raising a failure.
    if (stopped)
        return false;
    if (!written)
        return Fail(QStringLiteral("the elementary streams cannot be written: ")
                    + (m_VideoStream.Failed() ? m_VideoStream.Error() : m_AudioStream.Error()));
    if (movie.Failed())
        return Fail(QStringLiteral("a read of the video failed"));
    if (unitsWritten == 0)
        return Fail(noUnit);
    QString why;
    // The movie's own tables are a help, not a need: if they cannot be read, the tracks are
    // emptied and the pictures are timed without them.
    if (!ReadMovieSampleTables(movie, &m_OwnTables, &why, quint64(64) << 20, &gVideoRepair.RepairStopRequested))
        m_OwnTables.tracks.clear();
    qDebug().noquote() << m_Label << "own sample tables:" << (m_OwnTables.tracks.empty() ? why : QStringLiteral("%1 tracks").arg(m_OwnTables.tracks.size()));
    return true;
}

// The repaired movie takes the damaged one's name. If that were also the timed video's name,
// freeing the output name would delete ffmpeg's input, so a second name stands ready.
QString StreamRoute::TimedVideoName() const
{
    return m_Job.m_InputFileName == kTimedVideo ? QStringLiteral("video.timed.2.mp4") : kTimedVideo;
}

// Needs the streams closed by ExtractionDone. Pictures take their times from the movie's own
// tables when these place them, otherwise from timing, and the sound is then treated to match:
// gaps from the tables in the first case, a trimmed front in the second.
bool StreamRoute::TimeVideoStream(const QString &videoStream, VideoCodec codec, const FrameTiming &timing, QString *why,
                                  QStringList *tailOptions)
{
    QFile stream(WorkPath(videoStream));
    if (!stream.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("the video stream cannot be read");
        return false;
    }
    RebuildOutput timed = RebuildOutput::Create(m_Job, TimedVideoName(), why);
    if (!timed.IsOpen())
        return false;
    QElapsedTimer clock;
    clock.start();
    TimedVideoResult result;
    PictureSlots given;
    // TimesFromOwnTables stores the sound samples before it searches the picture slots, so a
    // failed search leaves them filled and they are cleared here.
    if (!TimesFromOwnTables(codec, &given))
        m_SoundSamples.clear();
    const bool made = WriteTimedVideo(stream, codec, timing, timed, &gVideoRepair.RepairStopRequested, &result, why, false, given);
    // Pictures the tables do not all place are timed by their order
    // counts, and the sound runs on without gaps beside them.
    if (given.slotOf && !result.slotsGiven)
        qDebug().noquote() << m_Label << "pictures not all found in the movie's own tables; timed without them";
    const AssemblyCounts &c = result.counts;
    qDebug().noquote() << m_Label << "timed video at" << timing.Text() << "fps:" << result.samples << "pictures,"
                       << result.leadFrames << "decoded before the first shown; left out:" << c.damaged << "damaged,"
                       << c.beforeStart << "before the first start," << c.missingRefs << "without their references,"
                       << c.unitsDropped << "units; in" << clock.elapsed() << "ms";
    m_SoundTimes.clear();
    if (made && result.slotsGiven) {
        if (!SoundTimesFromOwnTables(result.firstSlot)) {
            *why = QStringLiteral("the sound stream cannot be rewritten");
            return false;
        }
    } else if (made && c.beforeStart > 0 && timing.Valid() && !DropLeadingSound(double(c.beforeStart) * timing.sampleDelta / timing.timeScale)) {
        *why = QStringLiteral("the sound stream cannot be rewritten");
        return false;
    }
    *tailOptions = TimedVideoTailOptions(result, timing);
    return made;
}

namespace {

// Gaps in the sound left by lost frames: no more than this many are
// written into the mux's filter.
constexpr int kMostSoundGaps = 64;

} // namespace

// Answers true when the tables can time pictures and sound together. Any frame that does not fit
// makes it false, because gaps kept on one side only would pull the two apart.
bool StreamRoute::TimesFromOwnTables(VideoCodec codec, PictureSlots *given)
{
    m_SoundSamples.clear();
    m_SlotTimes.clear();
    const TableTrack *video = m_OwnTables.Find("vide");
    const TableTrack *sound = m_OwnTables.Find("soun");
    // Sound the extraction did not write frame by frame (PCM) cannot be
    // given its gaps, so the pictures keep none either.
    const bool withSound = !m_SoundFrameOffsets.empty();
    if (!video || withSound != (sound != nullptr) || !m_Job.m_InputFile.IsOpen())
        return false;

    // The sound first: every frame written must be a sample of the table,
    // in its order; those in front of the first written were lost with the
    // head of the movie. The times are set once the pictures are timed.
    if (withSound) {
        const quint32 rate = m_Facts.SoundSampleRate;
        // With equal rates one tick of the table is one sound sample, which the 1024-per-frame
        // arithmetic below relies on.
        if (rate == 0 || sound->timeScale != rate)
            return false;
        QHash<quint64, qint64> index;
        for (size_t j = 0; j < sound->samples.size(); ++j)
            index.insert(sound->samples[j].offset, qint64(j));
        std::vector<qint64> samples;
        samples.reserve(m_SoundFrameOffsets.size());
        int gaps = 0;
        for (quint64 offset : m_SoundFrameOffsets) {
            // The lookup is by file offset, and -1 marks an offset the table does not know.
            // Indexes must rise strictly, so a repeated frame is refused as well.
            const qint64 j = index.value(offset, -1);
            if (j < 0 || (!samples.empty() && j <= samples.back()))
                return false;
            // A frame follows the one before it by one frame's duration
            // (1024 samples) or more, never less.
            if (!samples.empty() && qint64(sound->samples[size_t(j)].decodeTime - sound->samples[size_t(samples.back())].decodeTime)
                                        < 1024 * (j - samples.back()))
                return false;
            // More gaps than the mux's filter takes: neither the sound nor
            // the pictures keep theirs, so both stay in step.
            if (!samples.empty() && j > samples.back() + 1 && ++gaps > kMostSoundGaps)
                return false;
            samples.push_back(j);
        }
        // Assigned only once every frame has passed, so the early returns leave the member empty.
        m_SoundSamples = std::move(samples);
    }

    WindowReader movie(m_Job.m_InputFile);
    // A short read counts as none: the callback answers true only when all the bytes asked for
    // arrived.
    const bool placed = SlotsFromTable(*video, codec, [&](quint64 at, char *out, qint64 count) { return movie.ReadFar(at, out, count) == count; },
                                       &gVideoRepair.RepairStopRequested, given, &m_SlotTimes);
    return placed && !movie.Failed();
}

// False means that the sound stream could not be rewritten, and the caller gives up the video for
// it. Cases that merely cannot be timed return true and leave m_SoundTimes empty, so the sound
// runs on without gaps.
bool StreamRoute::SoundTimesFromOwnTables(quint64 firstSlot)
{
    const TableTrack *sound = m_OwnTables.Find("soun");
    if (!sound || m_SoundSamples.empty() || firstSlot >= m_SlotTimes.size())
        return true; // no sound, or none written frame by frame
    // When each frame is heard, in samples from the table's first; the
    // movie starts with the picture of `firstSlot`.
    auto heard = [&](size_t k) { return qint64(sound->samples[size_t(m_SoundSamples[k])].decodeTime - sound->samples[0].decodeTime); };
    // Slot times are in seconds; multiplied by the time scale they become sound samples and
    // compare with heard().
    const double start = m_SlotTimes[firstSlot] * sound->timeScale;
    // The frames heard before it (beside pictures lost or left out in front
    // of the first shown) leave the front of the stream; a frame heard
    // less than half its duration before it stays.
    size_t first = 0;
    // With start at 2400, the frame heard at 1024 goes (1536 is less) and the one at 2048 stays
    // (2560 is not).
    while (first < m_SoundSamples.size() && double(heard(first)) + 512 < start)
        ++first;
    if (first == m_SoundSamples.size()) {
        qDebug().noquote() << m_Label << "sound: every frame heard before the first picture shown; not timed by the movie's own tables";
        return true;
    }
    quint64 dropped = 0;
    if (!DropLeadingSoundFrames(first, &dropped))
        return false;
    // The filter terms count packets from the first frame kept, so a different number of dropped
    // frames would shift every gap.
    if (dropped != first) {
        qDebug().noquote() << m_Label << "sound: the stream holds fewer frames than the extraction wrote; not timed by the movie's own tables";
        return true;
    }

    // The first frame kept starts as far behind the first picture as the
    // table says; a gap is as many frame durations (1024 samples) as the
    // table's times skip. The packets' time base at the filter is the
    // muxer's choice, their duration is not.
    QStringList terms;
    // Measured in frame durations. A kept frame heard slightly before the picture would give a
    // negative lead, which becomes 0; leads under one sample are not written.
    const double lead = std::max(0.0, double(heard(first)) - start) / 1024;
    if (lead >= 1.0 / 1024)
        terms << QString::number(lead, 'g', 12);
    for (size_t k = first + 1; k < m_SoundSamples.size(); ++k) {
        if (m_SoundSamples[k] == m_SoundSamples[k - 1] + 1)
            continue;
        // From sample 10 to 13 the times differ by 3072, so 2048 are lost and the term adds 2
        // durations.
        const qint64 lost = heard(k) - heard(k - 1) - 1024;
        if (lost <= 0)
            continue;
        // N counts packets from 0, hence k - first. The condition stays true for all later
        // packets, so the shifts of successive gaps add up. The backslash keeps the comma from
        // ending the filter in ffmpeg's filter list.
        terms << QStringLiteral("gte(N\\,%1)*%2").arg(k - first).arg(QString::number(double(lost) / 1024, 'g', 12));
    }
    if (!terms.isEmpty())
        m_SoundTimes = QStringLiteral("setts=ts=TS+(%1)*DURATION").arg(terms.join(QLatin1Char('+')));
    return true;
}

// Turns a time into whole frames of 1024 samples, rounded to the nearest: 0.4 s at 48000 Hz is
// 18.75 frames, so 19 go.
bool StreamRoute::DropLeadingSound(double seconds)
{
    const quint32 rate = AdtsHeaderRate(m_Facts.SoundSampleRate);
    return DropLeadingSoundFrames(quint64(seconds * rate / 1024 + 0.5));
}

// Cuts whole frames off the front by copying the rest to a second file and renaming it over the
// first. It can drop fewer than asked when the stream ends or a header does not parse;
// droppedFrames tells how many, and the result is still true.
bool StreamRoute::DropLeadingSoundFrames(quint64 frames, quint64 *droppedFrames)
{
    quint64 none = 0;
    quint64 &dropped = droppedFrames ? *droppedFrames : none;
    dropped = 0;
    const QString name = kAudioStream;
    QFile in(WorkPath(name));
    // Seven bytes are a bare ADTS header, so a file of that size or less holds no sound to cut.
    if (!in.exists() || in.size() <= 7)
        return true; // no sound taken
    if (frames == 0 || !in.open(QIODevice::ReadOnly))
        return frames == 0;
    // Past the frames through their ADTS lengths (the extraction wrote them).
    qint64 at = 0;
    for (; dropped < frames; ++dropped) {
        uchar h[7];
        if (!in.seek(at) || in.read(reinterpret_cast<char *>(h), 7) != 7 || h[0] != 0xFF || (h[1] & 0xF0) != 0xF0)
            break;
        // The 13-bit length is spread over three bytes: with 0 in the low bits of h[3], 0x2E in
        // h[4] and 0x7F in h[5] it is 368 + 3 = 371. It includes the header, so less than 7 is
        // invalid, and a 0 would keep the loop in place.
        const qint64 length = (qint64(h[3] & 3) << 11) | (qint64(h[4]) << 3) | (h[5] >> 5);
        if (length < 7)
            break;
        at += length;
    }
    const QString trimmed = name + QStringLiteral(".trimmed");
    QString why;
    RebuildOutput out = RebuildOutput::Create(m_Job, trimmed, &why);
    // The last length may reach past the end of the file; the position is then held at the end and
    // the copy comes out empty.
    if (!out.IsOpen() || !in.seek(std::min(at, in.size())))
        return false;
    for (QByteArray block = in.read(1 << 20); !block.isEmpty(); block = in.read(1 << 20))
        out.Write(block);
    // Closed before the rename puts the trimmed copy in the place of this very file.
    in.close();
    if (!out.Close() || !m_Job.m_RepairedDir.RenameOver(trimmed, name)) {
        m_Job.m_RepairedDir.RemoveFile(trimmed);
        return false;
    }
    qDebug().noquote() << m_Label << "sound:" << dropped << "frames beside the pictures in front of the first start left out";
    return true;
}

// Times the video, adds what the timing found to the given arguments and muxes. On false the
// reason is in m_RouteDetail, but RouteFailed is not raised here.
bool StreamRoute::MuxTimedVideo(const QString &videoStream, VideoCodec codec, const FrameTiming &timing,
                                const QStringList &arguments, const QString &outputName, bool raiseMuxFlag,
                                const QStringList &workFiles)
{
    QString why;
    QStringList tailOptions;
    if (!TimeVideoStream(videoStream, codec, timing, &why, &tailOptions)) {
        // RunMuxStep, which otherwise deletes the work files, is not reached on this path.
        RemoveWorkFiles(workFiles + QStringList{TimedVideoName()});
        m_Job.m_RouteDetail = why;
        return false;
    }
    // The options go in front of the output, the last argument.
    QStringList withTail = arguments;
    if (!m_SoundTimes.isEmpty()) {
        // The search gives -1 when no sound is muxed, and the times are then left out. They follow
        // aac_adtstoasc after a comma, which makes them the second filter of the chain.
        const int filter = int(withTail.indexOf(QStringLiteral("aac_adtstoasc")));
        if (filter > 0) {
            withTail[filter] += QLatin1Char(',') + m_SoundTimes;
            qDebug().noquote() << m_Label << "sound timed by the movie's own tables:" << m_SoundTimes;
        }
    }
    // Inserting before the last argument each time keeps the options in their order: a, then b,
    // gives "a b output".
    for (const QString &option : tailOptions)
        withTail.insert(withTail.size() - 1, option);
    return RunMuxStep(m_Job, withTail, outputName, raiseMuxFlag, workFiles + QStringList{TimedVideoName()});
}

void StreamRoute::RemoveWorkFiles(const QStringList &workFiles)
{
    if (!gVideoRepair.KeepWorkFiles)
        for (const QString &name : workFiles)
            m_Job.m_RepairedDir.RemoveFile(name);
}
