// Speed of a video repair road beside ffmpeg copying the intact twin of the
// damaged video into a new file of the same kind:
//
//   video_rebuild_bench --road NAME [--reference R] DAMAGED INTACT
//
// Roads: "job" (the whole repair job, as bench/repair_video runs it,
// whatever its outcome); the roads "avi", "asf", "flv", "m2ts", "mkv",
// "mpeg", "hevc", "hevc-pcm", "h264", "h264-pcm", "jpeg", "twos" and "sowt" (the same job, which must
// repair the video through that road; the playback-speed fix that follows
// the rebuild of a "sowt" movie re-encodes its video and is timed apart as
// "speedfix=S", left out of "ours"); "rebuild" (the rebuild of an MP4/MOV from its
// index alone: the index is made beforehand from INTACT's own tables by
// tests/fixtures/mp4_boxes.py, the track analysis from INTACT's movie box,
// the samples read from DAMAGED; the speed check that follows the rebuild
// of a "sowt" movie is timed apart as "speedcheck=S"); "delimiter" (the HEVC
// route's extraction alone over DAMAGED, with start tables made from
// INTACT's own video units, the delimiter records 09 .. first, so that it
// runs in delimiter mode, and from its sound chunks; for H.264 with access
// unit delimiters).
// Each side runs three times into a fresh scratch folder; the medians are
// printed as "ours=S ffmpeg=S ratio=R" (ratio = ours / ffmpeg). The job's
// roads also print "frames=M/E": of the E video samples of INTACT whose
// bytes DAMAGED still holds, M decoded frames of the repaired movie equal
// INTACT's decoded frames, in INTACT's display order (ffmpeg's framemd5);
// for a kind without an MP4/MOV index (AVI, ASF, FLV, ...) E is the number
// of INTACT's decoded frames, as which samples survive cannot be told there.
// Inputs come from tests/fixtures/make_video_bench.sh.
#include "BenchTiming.h"
#include "CommandLine.h"
#include "DecodedFrames.h"
#include "SourceTree.h"
#include "VideoRepairJob.h"

#include "video_repair/engine/HevcExtraction.h"
#include "video_repair/engine/IndexLog.h"
#include "video_repair/engine/RebuildOutput.h"
#include "video_repair/engine/StartTable.h"
#include "video_repair/engine/TrackAnalysis.h"
#include "video_repair/engine/WindowReader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

int Usage(const QString &message)
{
    std::fprintf(stderr, "video_rebuild_bench: %s\n", qPrintable(message));
    return 2;
}

QString Walker(const QString &command, const QString &movie)
{
    QProcess p;
    p.start(QStringLiteral("python3"), {SourceTree() + QStringLiteral("/tests/fixtures/mp4_boxes.py"), command, movie});
    p.waitForFinished(-1);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// What the rebuild is given: an index of INTACT's samples and the track
// analysis of INTACT's movie box.
struct RebuildInputs
{
    QTemporaryDir folder;
    QString index;
    quint64 key = 0x0BE7C4;
    TrackAnalysis analysis;
};

bool PrepareRebuild(const QString &intact, RebuildInputs *in, QString *why)
{
    quint64 moovAt = 0, moovSize = 0;
    for (const QString &line : Walker(QStringLiteral("top"), intact).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList f = line.split(QLatin1Char(' '));
        if (f.value(0) == QLatin1String("moov")) {
            moovAt = f.value(1).toULongLong();
            moovSize = f.value(2).toULongLong();
        }
    }
    const platform::RawDevice file = platform::RawDevice::Open(intact);
    if (moovSize == 0 || !file.IsOpen()) {
        *why = QStringLiteral("no movie box in ") + intact;
        return false;
    }
    WindowReader reader(file);
    bool scanned = false;
    ScanOwnTracks(reader, moovAt + 12, quint32(moovSize), false, nullptr, in->analysis, &scanned);
    const QJsonArray samples = QJsonDocument::fromJson(Walker(QStringLiteral("samples"), intact).toUtf8()).array();
    platform::TargetFile index = platform::TargetFolder::OpenPath(in->folder.path()).CreateNew(QStringLiteral("index.txt"));
    IndexLogWriter writer(index, in->key);
    for (const QJsonValue &v : samples) {
        const QJsonArray s = v.toArray();
        writer.WriteSample(s[2].toString() == QLatin1String("soun") ? SampleKind::Audio : SampleKind::Video,
                           quint64(s[0].toDouble()), quint64(s[1].toDouble()));
    }
    in->index = in->folder.filePath(QStringLiteral("index.txt"));
    if (!scanned || samples.isEmpty() || !index.Close()) {
        *why = QStringLiteral("no index could be made from ") + intact;
        return false;
    }
    return true;
}

// One rebuild of `damaged` into a fresh work folder; false when it failed.
bool Rebuild(const QString &damaged, const RebuildInputs &in, bool speedCheck)
{
    QTemporaryDir scratch;
    gVideoRepair.Reset();
    ThreadVideoRepair job;
    QString problem;
    if (!job.EnterWorkFolder(scratch.path(), &problem))
        return false;
    job.m_InputFile = platform::RawDevice::Open(damaged);
    job.m_InputSize = quint64(std::max<qint64>(job.m_InputFile.Size(), 0));
    job.m_InputFileName = QFileInfo(damaged).fileName();
    job.m_IndexKey = in.key;
    job.m_Analysis = in.analysis;
    if (!speedCheck)
        job.m_Analysis.m_SowtAudio = false;
    job.RebuildFromIndex(in.index);
    return !gVideoRepair.RouteFailed;
}

// What the extraction is given: start tables learned from INTACT.
struct ExtractionInputs
{
    QByteArray videoTable;
    QByteArray audioTable;
    quint32 average = 0;
};

bool PrepareExtraction(const QString &intact, ExtractionInputs *in, QString *why)
{
    const platform::RawDevice file = platform::RawDevice::Open(intact);
    WindowReader reader(file);
    QByteArray delimiters, others;
    QSet<QByteArray> seen;
    auto learn = [&](QByteArray *table, const QByteArray &record) {
        if (!seen.contains(record)) {
            seen.insert(record);
            *table += record;
        }
    };
    const QJsonArray tracks = QJsonDocument::fromJson(Walker(QStringLiteral("tracks"), intact).toUtf8()).array();
    for (const QJsonValue &t : tracks) {
        const QJsonObject track = t.toObject();
        if (track.value(QStringLiteral("handler")).toString() == QLatin1String("vide")) {
            for (const QJsonValue &v : track.value(QStringLiteral("samples")).toArray()) {
                const quint64 start = quint64(v.toArray()[0].toDouble());
                const quint64 end = start + quint64(v.toArray()[1].toDouble());
                for (quint64 x = start; x + 7 <= end; x += 4 + quint64(reader.BigEndian32(x))) {
                    const QByteArray record(reinterpret_cast<const char *>(reader.Peek(x + 4, 3)), 3);
                    learn(record.startsWith('\x09') ? &delimiters : &others, record);
                }
            }
        } else if (track.value(QStringLiteral("handler")).toString() == QLatin1String("soun")) {
            for (const QJsonValue &c : track.value(QStringLiteral("chunks")).toArray())
                learn(&in->audioTable, QByteArray(reinterpret_cast<const char *>(reader.Peek(quint64(c.toArray()[0].toDouble()), 3)), 3));
            const QJsonArray sizes = track.value(QStringLiteral("sizes")).toArray();
            quint64 sum = 0;
            for (const QJsonValue &v : sizes)
                sum += quint64(v.toDouble());
            in->average = sizes.isEmpty() ? 0 : quint32(sum / quint64(sizes.size()));
        }
    }
    in->videoTable = delimiters + others;
    if (delimiters.isEmpty()) {
        *why = intact + QStringLiteral(" has no access unit delimiters");
        return false;
    }
    return true;
}

// One extraction of `damaged` into a fresh folder; false when it wrote no unit.
bool Extract(const QString &damaged, const ExtractionInputs &in)
{
    QTemporaryDir scratch;
    const platform::TargetFolder folder = platform::TargetFolder::OpenPath(scratch.path());
    RebuildOutput video(folder.OpenForOverwrite(QStringLiteral("video.h264")));
    RebuildOutput audio(folder.OpenForOverwrite(QStringLiteral("audio.aac")));
    const platform::RawDevice file = platform::RawDevice::Open(damaged);
    WindowReader movie(file);
    const StartTable videoTable(in.videoTable), audioTable(in.audioTable);
    HevcExtractionInput input;
    input.movie = &movie;
    input.videoTable = &videoTable;
    input.audioTable = &audioTable;
    input.videoOut = &video;
    input.audioOut = &audio;
    input.withSound = !in.audioTable.isEmpty();
    input.averageAudioFrameSize = in.average;
    const HevcExtractionResult result = ExtractHevcStreams(input);
    return video.Close() && audio.Close() && result.unitsWritten > 0 && result.delimiterStarts > 0;
}

// INTACT's video samples whose bytes stand unchanged in DAMAGED.
// -1 when INTACT has no MP4/MOV video track to count from.
int SurvivingSamples(const QString &damaged, const QString &intact)
{
    QFile a(damaged), b(intact);
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly))
        return -1;
    int n = -1;
    for (const QJsonValue &t : QJsonDocument::fromJson(Walker(QStringLiteral("tracks"), intact).toUtf8()).array()) {
        if (t.toObject().value(QStringLiteral("handler")).toString() != QLatin1String("vide"))
            continue;
        n = 0;
        for (const QJsonValue &v : t.toObject().value(QStringLiteral("samples")).toArray()) {
            const qint64 at = qint64(v.toArray()[0].toDouble()), size = qint64(v.toArray()[1].toDouble());
            if (at + size > a.size() || !a.seek(at) || !b.seek(at))
                continue;
            n += a.read(size) == b.read(size) ? 1 : 0;
        }
        break;
    }
    return n;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const CommandLine line = ParseCommandLine(app.arguments().mid(1), {QStringLiteral("--road"), QStringLiteral("--reference")});
    if (!line.error.isEmpty())
        return Usage(line.error);
    const QString road = line.values.value(QStringLiteral("--road"));
    const QString reference = line.values.value(QStringLiteral("--reference"));
    const QStringList files = line.files;
    if (files.size() != 2)
        return Usage(QStringLiteral("give --road NAME [--reference R] DAMAGED INTACT"));
    // The road names as the job reports them.
    const QMap<QString, QString> roads{{QStringLiteral("avi"), QStringLiteral("AVI")},
                                       {QStringLiteral("flv"), QStringLiteral("FLV")},
                                       {QStringLiteral("m2ts"), QStringLiteral("MTS")},
                                       {QStringLiteral("mkv"), QStringLiteral("Matroska")},
                                       {QStringLiteral("mpeg"), QStringLiteral("MPEG")},
                                       {QStringLiteral("asf"), QStringLiteral("ASF")},
                                       {QStringLiteral("hevc"), QStringLiteral("ISO BMFF: hvc1 + mp4a → HEVC road")},
                                       {QStringLiteral("hevc-pcm"), QStringLiteral("ISO BMFF: hvc1 + lpcm → HEVC lpcm road")},
                                       {QStringLiteral("h264"), QStringLiteral("ISO BMFF: avc1 + mp4a → H.264 road")},
                                       {QStringLiteral("h264-pcm"), QStringLiteral("ISO BMFF: avc1 + lpcm → lpcm road")},
                                       {QStringLiteral("jpeg"), QStringLiteral("ISO BMFF: jpeg + mp4a → JPEG road")},
                                       {QStringLiteral("twos"), QStringLiteral("ISO BMFF: avc1 + twos → twos road")},
                                       {QStringLiteral("sowt"), QStringLiteral("ISO BMFF: avc1 + sowt → sowt road")}};
    if (road != QLatin1String("job") && road != QLatin1String("rebuild") && road != QLatin1String("delimiter")
        && !roads.contains(road))
        return Usage(QStringLiteral("unknown road '%1' (roads: job, rebuild, delimiter, %2)")
                         .arg(road, QStringList(roads.keys()).join(QStringLiteral(", "))));
    for (const QString &f : files + (reference.isEmpty() ? QStringList() : QStringList{reference}))
        if (!QFileInfo(f).isFile())
            return Usage(QStringLiteral("not a file: ") + f);
    const QString damaged = files[0];
    const QString intact = files[1];

    bool ok = true;
    double ours = 0;
    int matched = -1, expected = -1;
    double speedCheck = -1;
    double speedFix = -1;
    if (road == QLatin1String("rebuild")) {
        RebuildInputs inputs;
        QString why;
        if (!PrepareRebuild(intact, &inputs, &why))
            return Usage(why);
        ours = TimeMedian([&] { ok = Rebuild(damaged, inputs, false) && ok; }, 3);
        if (inputs.analysis.m_SowtAudio)
            speedCheck = TimeMedian([&] { ok = Rebuild(damaged, inputs, true) && ok; }, 3) - ours;
        if (!ok)
            return Usage(QStringLiteral("the rebuild of %1 failed").arg(damaged));
    } else if (road == QLatin1String("delimiter")) {
        ExtractionInputs inputs;
        QString why;
        if (!PrepareExtraction(intact, &inputs, &why))
            return Usage(why);
        ours = TimeMedian([&] { ok = Extract(damaged, inputs) && ok; }, 3);
        if (!ok)
            return Usage(QStringLiteral("the extraction of %1 found nothing in delimiter mode").arg(damaged));
    } else {
        QString failure;
        // The "sowt" road: the speed fix after the rebuild is timed on its
        // own and taken out of ours.
        double fix = 0;
        const auto timeSpeedFix = [&](VideoRoads &roads) {
            if (road != QLatin1String("sowt"))
                return;
            roads.Iso.RebuildFromIndex = [&fix](ThreadVideoRepair &job, const QString &index) {
                const bool sowt = job.m_Analysis.m_SowtAudio;
                job.m_Analysis.m_SowtAudio = false;
                job.RebuildFromIndex(index);
                if (sowt && !gVideoRepair.RouteFailed && job.m_SoundSampleCount > 0) {
                    QElapsedTimer clock;
                    clock.start();
                    job.FixPlaybackSpeed();
                    fix = clock.nsecsElapsed() / 1e9;
                }
            };
        };
        std::vector<double> runs, fixes;
        for (int i = 0; i < 3; ++i) {
            QTemporaryDir scratch;
            fix = 0;
            QElapsedTimer clock;
            clock.start();
            const std::vector<VideoJobReport> reports = RunVideoRepairJob({damaged}, scratch.path(), reference, false, timeSpeedFix);
            runs.push_back(clock.nsecsElapsed() / 1e9 - fix);
            fixes.push_back(fix);
            if (road != QLatin1String("job") && (reports.size() != 1 || !reports[0].repaired || reports[0].detail != roads.value(road)))
                failure = reports.empty() ? QStringLiteral("no report") : reports[0].detail;
            // The frames of the last run's movie, before its folder goes.
            if (i == 2 && reports.size() == 1 && reports[0].repaired)
                matched = MatchedInOrder(DecodedFrameHashes(reports[0].outputPath), DecodedFrameHashes(intact));
        }
        expected = SurvivingSamples(damaged, intact);
        if (expected < 0)
            expected = int(DecodedFrameHashes(intact).size());
        std::sort(runs.begin(), runs.end());
        std::sort(fixes.begin(), fixes.end());
        ours = runs[1];
        if (road == QLatin1String("sowt"))
            speedFix = fixes[1];
        if (!failure.isEmpty())
            return Usage(QStringLiteral("the %1 road did not repair %2: %3").arg(road, damaged, failure));
    }
    const double peer = TimeMedian(
        [&] {
            QTemporaryDir scratch;
            const QString out = scratch.filePath(QStringLiteral("copy.") + QFileInfo(intact).suffix());
            QProcess ffmpeg;
            ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"),
                                                    QStringLiteral("-i"), intact, QStringLiteral("-c"), QStringLiteral("copy"), out});
            ffmpeg.waitForFinished(-1);
            ok = ok && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
        },
        3);
    if (!ok)
        return Usage(QStringLiteral("ffmpeg could not copy ") + intact);
    std::printf("ours=%.3f ffmpeg=%.3f ratio=%.2f", ours, peer, peer > 0 ? ours / peer : 0.0);
    if (speedCheck >= 0)
        std::printf(" speedcheck=%.3f", speedCheck);
    if (speedFix >= 0)
        std::printf(" speedfix=%.3f", speedFix);
    if (expected >= 0)
        std::printf(" frames=%d/%d", std::max(matched, 0), expected);
    std::printf("\n");
    return 0;
}
