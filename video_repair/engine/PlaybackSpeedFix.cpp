// What follows the rebuild of a video with PCM sound: the stream routes'
// work files are deleted ("lpcm"), and a rebuilt "sowt" video whose video
// track runs twice (or more) as long or as short as its sound has its video
// timestamps halved by ffmpeg and is joined with its sound again.
#include "video_repair/engine/ThreadVideoRepair.h"

#include "video_repair/engine/MovieSampleTables.h"
#include "video_repair/engine/RebuildOutput.h"
#include "video_repair/engine/TimedVideo.h"

#include "video_repair/engine/VideoRepairState.h"
#include "video_repair/engine/WindowReader.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The work files the stream routes leave in the work folder.
const QStringList kStreamWorkFiles = {
    QStringLiteral("video.hevc"), QStringLiteral("Audio.pcm"),           QStringLiteral("videotext.txt"),
    QStringLiteral("audio.txt"),  QStringLiteral("Indexing"),            QStringLiteral("VideoUNIQUEfile.txt"),
    QStringLiteral("AudioUNIQUEfile.txt")};

const QString kVideoPart = QStringLiteral("output_video.mov");
const QString kSoundPart = QStringLiteral("output_audio.mov");
const QString kRetimed = QStringLiteral("ModifiedFile.mov");

bool Is(const quint8 *type, const char *code)
{
    return std::memcmp(type, code, 4) == 0;
}

// The first position from `from` holding any of four types; -1 for none.
qint64 FirstOf(WindowReader &file, quint64 from, const char *a, const char *b, const char *c, const char *d,
               const std::atomic<bool> *stop)
{
    const qint64 x = file.FindFourBytes(from, file.Size(), a, b, stop);
    const qint64 y = file.FindFourBytes(from, x < 0 ? file.Size() : quint64(x), c, d, stop);
    return y >= 0 ? y : x;
}

// How long before the picture shown at `firstShown` seconds (from the
// first picture of the movie's own tables) the sound that starts at byte
// `firstSound` of the damaged movie is heard there; negative when after
// it, 0 when the tables do not place that byte.
double SoundLead(const MovieSampleTables &own, quint64 firstSound, double firstShown)
{
    const TableTrack *sound = own.Find("soun");
    if (!sound || sound->timeScale == 0 || sound->samples.empty()
        || !std::is_sorted(sound->samples.begin(), sound->samples.end(),
                           [](const TableSample &a, const TableSample &b) { return a.offset < b.offset; }))
        return 0;
    // The sample holding the byte: the last one starting at or before it.
    const auto after = std::upper_bound(sound->samples.begin(), sound->samples.end(), firstSound,
                                        [](quint64 at, const TableSample &s) { return at < s.offset; });
    if (after == sound->samples.begin())
        return 0;
    const TableSample &s = *(after - 1);
    if (firstSound - s.offset >= s.size)
        return 0;
    return firstShown - double(s.decodeTime - sound->samples.front().decodeTime) / sound->timeScale;
}

} // namespace

void ThreadVideoRepair::RemoveStreamWorkFiles()
{
    m_RepairedFolder = gVideoRepair.WorkBaseFolder.Get() + QStringLiteral("/Repaired");
    qDebug().noquote() << "stream work files of" << m_RepairedFolder
                       << (gVideoRepair.KeepWorkFiles ? "kept" : "deleted");
    if (gVideoRepair.KeepWorkFiles)
        return;
    for (const QString &name : kStreamWorkFiles)
        m_RepairedDir.RemoveFile(name);
}

void ThreadVideoRepair::FixPlaybackSpeed()
{
    gVideoRepair.RouteWroteOutput = false;
    m_Analysis.m_SowtAudio = false;
    m_RepairedFolder = gVideoRepair.WorkBaseFolder.Get() + QStringLiteral("/Repaired");
    const QString repaired = m_RepairedFolder + QLatin1Char('/') + m_InputFileName;
    qDebug().noquote() << "playback speed check of" << repaired;
    const qint64 size = QFileInfo(repaired).size();
    const int limit = FfmpegMuxTimeLimitMs(size > 0 ? quint64(size) : 0);
    auto removeParts = [this] {
        for (const QString &name : {kRetimed, kSoundPart, kVideoPart})
            m_RepairedDir.RemoveFile(name);
    };
    removeParts(); // ffmpeg never overwrites what an earlier run left

    RunFfmpeg({QStringLiteral("-i"), repaired, QStringLiteral("-c:v"), QStringLiteral("copy"), QStringLiteral("-an"), kVideoPart}, limit);
    RunFfmpeg({QStringLiteral("-i"), repaired, QStringLiteral("-vn"), QStringLiteral("-c:a"), QStringLiteral("copy"), kSoundPart}, limit);
    ReadTrackDurations(repaired);
    const double longer = std::max(VideoDurationSeconds, SoundDurationSeconds);
    const double shorter = std::min(VideoDurationSeconds, SoundDurationSeconds);
    // Rounded half away from zero; equal tracks or an empty one count as 1.
    const double ratio = shorter > 0 && longer != shorter ? std::round(longer / shorter) : 1;
    if (ratio < 2) {
        removeParts();
        return;
    }

    RunFfmpeg({QStringLiteral("-i"), m_RepairedFolder + QLatin1Char('/') + kVideoPart, QStringLiteral("-filter:v"),
               QStringLiteral("setpts=PTS/2"), QStringLiteral("-c:a"), QStringLiteral("copy"), QStringLiteral("-preset"),
               QStringLiteral("ultrafast"), kRetimed},
              limit);
    // Joined under another name first: the rebuilt file is replaced only by
    // a join that ffmpeg finished.
    const QString joined = QStringLiteral("joined_") + m_InputFileName;
    m_RepairedDir.RemoveFile(joined);
    const FfmpegResult join = RunFfmpeg({QStringLiteral("-i"), m_RepairedFolder + QLatin1Char('/') + kRetimed,
                                         QStringLiteral("-i"), m_RepairedFolder + QLatin1Char('/') + kSoundPart,
                                         QStringLiteral("-c"), QStringLiteral("copy"), joined},
                                        limit);
    if (!join.Succeeded() || !m_RepairedDir.RenameOver(joined, m_InputFileName)) {
        qDebug().noquote() << "playback speed not changed:" << join.Reason();
        m_RepairedDir.RemoveFile(joined);
    }
    removeParts();
}

void ThreadVideoRepair::TimeSowtPictures()
{
    m_RepairedFolder = gVideoRepair.WorkBaseFolder.Get() + QStringLiteral("/Repaired");
    const QString repaired = m_RepairedFolder + QLatin1Char('/') + m_InputFileName;
    const QString stream = QStringLiteral("sowt_video.h264"), timed = QStringLiteral("sowt_video.timed.mp4");
    const QString joined = QStringLiteral("timed_") + m_InputFileName;
    const qint64 size = QFileInfo(repaired).size();
    const int limit = FfmpegMuxTimeLimitMs(size > 0 ? quint64(size) : 0);
    auto removeParts = [&] {
        for (const QString &name : {stream, timed, joined})
            m_RepairedDir.RemoveFile(name);
    };
    auto leave = [&](const QString &why) {
        qDebug().noquote() << "sowt pictures not timed:" << why;
        removeParts();
    };
    removeParts();
    const FrameTiming timing{m_Analysis.VideoTimeScale, m_Analysis.VideoSampleDelta};
    if (!timing.Valid())
        return leave(QStringLiteral("the reference gives no frame rate"));
    const FfmpegResult split = RunFfmpeg({QStringLiteral("-i"), repaired, QStringLiteral("-map"), QStringLiteral("0:v:0"),
                                          QStringLiteral("-c:v"), QStringLiteral("copy"), QStringLiteral("-bsf:v"),
                                          QStringLiteral("h264_mp4toannexb"), QStringLiteral("-f"), QStringLiteral("h264"), stream},
                                         limit);
    if (!split.Succeeded())
        return leave(split.Reason());
    QFile in(m_RepairedFolder + QLatin1Char('/') + stream);
    QString why;
    RebuildOutput out = RebuildOutput::Create(*this, timed, &why);
    if (!in.open(QIODevice::ReadOnly) || !out.IsOpen())
        return leave(why.isEmpty() ? QStringLiteral("the video stream cannot be read") : why);
    TimedVideoResult result;
    // The sound keeps the bytes of a hole as sound, so the pictures keep
    // the slots of those the hole took: those the damaged movie's own
    // tables give, where they survived, else by their order counts.
    PictureSlots given;
    std::vector<double> slotSeconds;
    MovieSampleTables own;
    if (m_InputFile.IsOpen()) {
        WindowReader movie(m_InputFile);
        QString none;
        if (ReadMovieSampleTables(movie, &own, &none, quint64(64) << 20, &gVideoRepair.RepairStopRequested) && own.Find("vide")
            && (!SlotsFromTable(*own.Find("vide"), VideoCodec::Avc,
                                [&](quint64 at, char *bytes, qint64 count) { return movie.ReadFar(at, bytes, count) == count; },
                                &gVideoRepair.RepairStopRequested, &given, &slotSeconds)
                || movie.Failed()))
            given = PictureSlots();
    }
    if (!WriteTimedVideo(in, VideoCodec::Avc, timing, out, &gVideoRepair.RepairStopRequested, &result, &why, true, given))
        return leave(why);
    if (given.slotOf)
        qDebug().noquote() << "sowt pictures" << (result.slotsGiven ? "placed by the movie's own tables" : "not all found in the movie's own tables");
    in.close();
    // The movie starts with its first picture shown: sound the damage left
    // from before it (the pictures in front of it were lost with the head
    // of the movie) is skipped, sound that starts after it waits.
    QStringList soundStart;
    const double soundLead = result.slotsGiven ? SoundLead(own, m_FirstSoundOffset, slotSeconds[result.firstSlot]) : 0;
    if (std::abs(soundLead) >= 0.001) {
        soundStart << (soundLead > 0 ? QStringLiteral("-ss") : QStringLiteral("-itsoffset")) << QString::number(std::abs(soundLead), 'f', 6);
        qDebug().noquote() << "sowt sound:" << soundLead << "s heard before the first picture shown" << (soundLead > 0 ? "skipped" : "");
    }
    const FfmpegResult join = RunFfmpeg(QStringList{QStringLiteral("-i"), m_RepairedFolder + QLatin1Char('/') + timed}
                                            + soundStart
                                            + QStringList{QStringLiteral("-i"), repaired, QStringLiteral("-map"), QStringLiteral("0:v:0"),
                                                    QStringLiteral("-map"), QStringLiteral("1:a:0"), QStringLiteral("-c"),
                                                    QStringLiteral("copy")}
                                            + TimedVideoTailOptions(result, timing) + QStringList{joined},
                                        limit);
    if (!join.Succeeded() || !m_RepairedDir.RenameOver(joined, m_InputFileName))
        return leave(join.Succeeded() ? QStringLiteral("the timed movie cannot replace the rebuilt one") : join.Reason());
    const AssemblyCounts &c = result.counts;
    qDebug().noquote() << "sowt pictures timed at" << timing.Text() << "fps:" << result.samples << "pictures; left out:" << c.damaged
                       << "damaged," << c.beforeStart << "before the first start," << c.missingRefs << "without their references";
    removeParts();
}

void ThreadVideoRepair::ReadTrackDurations(const QString &path)
{
    gVideoRepair.RouteWroteOutput = false;
    const platform::RawDevice movie = OpenVideoFile(path);
    if (!movie.IsOpen())
        return;
    WindowReader file(movie);
    const std::atomic<bool> *stop = &gVideoRepair.RepairStopRequested;
    quint64 at = 4;
    while (!*stop) {
        const quint8 *type = file.Peek(at, 4);
        quint64 size = file.BigEndian32(at - 4);
        if (Is(type, "ftyp") || Is(type, "free") || Is(type, "meta") || Is(type, "wide") || Is(type, "uuid")
            || Is(type, "thum") || Is(type, "frea") || Is(type, "skip") || Is(type, "beam") || Is(type, "mdat")) {
            if (size == 1 && Is(type, "mdat"))
                size = ReadBigEndian64(file.Peek(at + 4, 8));
            if (size == 0 || at > ~quint64(0) - size)
                return;
            at += size;
            continue;
        }
        if (!Is(type, "moov"))
            return;
        // Byte by byte from the movie box on: each track's kind from its
        // first media header type, its duration from its "mdhd".
        quint64 from = at;
        for (;;) {
            const qint64 track = file.FindFourBytes(from, file.Size(), "trak", "trak", stop);
            if (track < 0)
                break;
            const qint64 header = FirstOf(file, quint64(track), "vmhd", "smhd", "nmhd", "gmhd", stop);
            if (header < 0)
                break;
            from = quint64(header) + 1;
            const bool video = file.Equals(quint64(header), "vmhd", 4);
            if (!video && !file.Equals(quint64(header), "smhd", 4))
                continue;
            const qint64 media = file.FindFourBytes(quint64(track), file.Size(), "mdhd", "mdhd", stop);
            if (media < 0)
                continue;
            // In seconds with their fraction: whole seconds would make a
            // 3.08 s video twice as long as its 2.97 s sound.
            const quint32 scale = file.BigEndian32(quint64(media) + 16);
            const quint32 duration = file.BigEndian32(quint64(media) + 20);
            const double seconds = scale ? double(duration) / scale : 0.0;
            (video ? VideoDurationSeconds : SoundDurationSeconds) = seconds;
            from = std::max(from, quint64(media) + 1);
        }
        // The scan ran to the end of the file; so does the walk.
        return;
    }
}
