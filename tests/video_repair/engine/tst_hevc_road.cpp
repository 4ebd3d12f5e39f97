// The HEVC route: what it learns from a reference (parameter sets against
// ffmpeg's Annex B stream, start records against the units of the
// reference's own video samples, sound facts and chunk starts against its
// tables, ADTS headers against ffmpeg's), the check of a movie's own chunk
// table and the remux of a sound movie through the whole job.
#include "HevcExtractionRuns.h"
#include "MovieOracle.h"
#include "VideoOracles.h"
#include "bench/VideoRepairJob.h"
#include "core/ByteOrder.h"
#include "tests/support/FileBytes.h"
#include "video_repair/engine/AdtsHeader.h"
#include "video_repair/engine/HevcMovieRoad.h"
#include "video_repair/engine/SampleStarts.h"
#include "video_repair/engine/ThreadVideoRepair.h"
#include "video_repair/engine/TrackAnalysis.h"
#include "video_repair/engine/VideoRepairState.h"
#include "video_repair/engine/WindowReader.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A job over a scratch work folder as the ISO BMFF road leaves it before
// the route: `analysed` (the reference, or the movie itself) open as the
// reference, read by `reader`, its reference analysis done.
class RouteSetup
{
public:
    RouteSetup(const QString &video, const QString &analysed)
    {
        gVideoRepair.Reset();
        QString problem;
        job.EnterWorkFolder(m_base.path(), &problem);
        job.m_InputPath = video;
        job.m_InputFileName = QFileInfo(video).fileName();
        job.m_ReferenceFile = platform::RawDevice::Open(analysed);
        reader = std::make_unique<WindowReader>(job.m_ReferenceFile);
        const oracle::TopBox moov = oracle::Top(analysed, QStringLiteral("moov"));
        bool threeGpp = false, scanned = false;
        ScanReferenceTracks(*reader, moov.offset + 12, quint32(moov.size), &threeGpp, nullptr, job.m_Analysis, &scanned);
    }
    QByteArray Work(const QString &name) const { return ReadFileBytes(job.m_RepairedFolder + QLatin1Char('/') + name); }

    ThreadVideoRepair job;
    HevcMovieRoad road{job};
    std::unique_ptr<WindowReader> reader;

private:
    QTemporaryDir m_base;
};

// The start records of the units of each sample: the 3 bytes after each
// length field, following the lengths through the sample.
QSet<QByteArray> UnitRecords(const QByteArray &data, const QJsonArray &samples)
{
    QSet<QByteArray> records;
    for (const QJsonValue &v : samples) {
        const qint64 start = qint64(v.toArray()[0].toDouble());
        const qint64 end = start + qint64(v.toArray()[1].toDouble());
        for (qint64 x = start; x + 7 <= end; x += 4 + ReadBigEndian32(data.constData() + x))
            records << data.mid(int(x + 4), 3);
    }
    return records;
}

QSet<QByteArray> Split(const QByteArray &records)
{
    QSet<QByteArray> out;
    for (int at = 0; at + 3 <= records.size(); at += 3)
        out << records.mid(at, 3);
    return out;
}

} // namespace

class TestHevcRoad : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { gVideoRepair.Reset(); }

    void referenceWalk_data();
    void referenceWalk();
    void soundPatterns_data();
    void soundPatterns();
    void adtsHeadersMatchFfmpeg_data();
    void adtsHeadersMatchFfmpeg();
    void ownChunkTable_data();
    void ownChunkTable();
    void remuxOfSoundMovies();
    void delimiterMode_data();
    void delimiterMode();
    void repairWithReference_data();
    void repairWithReference();

private:
    QString Case(const QString &name) const { return m_cases + QLatin1Char('/') + name; }
    // A copy of `name` with `bytes` written at `offset`.
    QString Patched(const QString &name, quint64 offset, const QByteArray &bytes);

    QTemporaryDir m_dir;
    QString m_cases;
    int m_patches = 0;
};

void TestHevcRoad::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        QSKIP("ffmpeg is not installed");
    m_cases = m_dir.filePath(QStringLiteral("cases"));
    QString error;
    QVERIFY2(RunFixtureScript(QStringLiteral("make_stream_cases.sh"), {m_cases}, 180000, &error), qPrintable(error));
}

QString TestHevcRoad::Patched(const QString &name, quint64 offset, const QByteArray &bytes)
{
    const QString path = m_dir.filePath(QStringLiteral("patched%1_").arg(++m_patches) + name);
    QFile::copy(Case(name), path);
    QFile f(path);
    f.open(QIODevice::ReadWrite);
    f.seek(qint64(offset));
    f.write(bytes);
    return path;
}

void TestHevcRoad::referenceWalk_data()
{
    QTest::addColumn<QString>("reference");
    QTest::newRow("video, then sound") << "hevc_ref.mov";
    QTest::newRow("sound track first") << "hevc_ref_first.mov";
    QTest::newRow("mono sound") << "hevc_ref_mono.mov";
    QTest::newRow("no sound") << "hevc_ref_video.mov";
}

// Parameter sets as ffmpeg's Annex B stream begins; every learned record
// is the start of a unit of the reference's own video samples, and every
// unit of the chunks the walk follows (all but the last) is learned; the
// built-in records close the file; the movie header's facts.
void TestHevcRoad::referenceWalk()
{
    QFETCH(QString, reference);
    const QString path = Case(reference);
    RouteSetup s(Case(QStringLiteral("hevc_moov_zeroed.mov")), path);
    QVERIFY(s.road.WalkReference(*s.reader));

    const QByteArray indexing = s.Work(HevcMovieRoad::kIndexing);
    const QByteArray annexB = RunProgramBytes(QStringLiteral("ffmpeg"), {"-v", "error", "-i", path, "-c:v", "copy", "-bsf:v",
                                                                      "hevc_mp4toannexb", "-frames:v", "1", "-f", "hevc", "-"});
    QVERIFY(indexing.size() > 40);
    QCOMPARE(indexing.toHex(), annexB.left(indexing.size()).toHex());
    QCOMPARE(indexing.count(QByteArray("\x00\x00\x00\x01", 4)), 3); // VPS, SPS, PPS
    QVERIFY(annexB.mid(indexing.size()).startsWith(QByteArray("\x00\x00\x00\x01", 4)));

    const QByteArray records = s.Work(HevcMovieRoad::kVideoRecords);
    QCOMPARE(records.size() % 3, 0);
    QVERIFY(records.endsWith(kBuiltInVideoStarts));
    const QByteArray learned = records.left(records.size() - kBuiltInVideoStarts.size());
    const QJsonObject video = oracle::Track(oracle::Tracks(path), QStringLiteral("vide"));
    const QJsonArray samples = video.value(QStringLiteral("samples")).toArray();
    const QJsonArray chunks = video.value(QStringLiteral("chunks")).toArray();
    const int lastChunkSamples = chunks.last().toArray()[1].toInt();
    const QByteArray data = ReadFileBytes(path);
    const QSet<QByteArray> all = UnitRecords(data, samples);
    const QSet<QByteArray> walked = UnitRecords(data, QJsonArray::fromVariantList(
                                                          samples.toVariantList().mid(0, samples.size() - lastChunkSamples)));
    const QSet<QByteArray> got = Split(learned);
    QVERIFY(learned.size() / 3 >= samples.size());
    QVERIFY2(all.contains(got), "a learned record is no unit start of the reference's samples");
    QVERIFY2(got.contains(walked), "a unit of a walked chunk was not learned");

    const oracle::TopBox moov = oracle::Top(path, QStringLiteral("moov"));
    QCOMPARE(s.road.m_Facts.MovieTimeScale, ReadBigEndian32(data.constData() + moov.offset + 12 + 16));
    QCOMPARE(s.road.m_Facts.MovieDuration, ReadBigEndian32(data.constData() + moov.offset + 12 + 20));
    QCOMPARE(s.road.m_Facts.VideoSampleCount, quint32(video.value(QStringLiteral("stsz_count")).toInt()));
    // "/video.hevc" holds the parameter sets until the extraction appends.
    QVERIFY(s.road.BuildVideoTable());
    QCOMPARE(s.Work(HevcMovieRoad::kVideoTable), [&] {
        QByteArray unique;
        QSet<QByteArray> seen;
        for (int at = 0; at < records.size(); at += 3)
            if (!seen.contains(records.mid(at, 3))) {
                seen << records.mid(at, 3);
                unique += records.mid(at, 3);
            }
        return unique;
    }());
}

void TestHevcRoad::soundPatterns_data()
{
    QTest::addColumn<QString>("reference");
    QTest::addColumn<quint32>("configuration");
    QTest::newRow("stereo") << "hevc_ref.mov" << 2u;
    QTest::newRow("sound track first") << "hevc_ref_first.mov" << 2u;
    QTest::newRow("mono") << "hevc_ref_mono.mov" << 1u;
    QTest::newRow("no sound") << "hevc_ref_video.mov" << 2u;
}

// The first 3 bytes of every sound frame (the last chunk's too), then the
// built-in records; the mean sample size; nothing at all without a sound
// track.
void TestHevcRoad::soundPatterns()
{
    QFETCH(QString, reference);
    QFETCH(quint32, configuration);
    const QString path = Case(reference);
    RouteSetup s(Case(QStringLiteral("hevc_moov_zeroed.mov")), path);
    QVERIFY(s.road.CollectAudioPatterns(*s.reader));

    const QJsonObject sound = oracle::Track(oracle::Tracks(path), QStringLiteral("soun"));
    QVERIFY(QFileInfo::exists(s.job.m_RepairedFolder + QStringLiteral("/audio.aac")));
    if (sound.isEmpty()) {
        QVERIFY(!s.road.m_Facts.HasSoundTrack);
        QCOMPARE(s.Work(HevcMovieRoad::kAudioRecords), QByteArray());
        return;
    }
    const QByteArray data = ReadFileBytes(path);
    QByteArray expected;
    const QJsonArray samples = sound.value(QStringLiteral("samples")).toArray();
    for (const QJsonValue &sample : samples)
        expected += data.mid(int(sample.toArray()[0].toDouble()), 3);
    QVERIFY(!samples.isEmpty());
    QCOMPARE(s.Work(HevcMovieRoad::kAudioRecords).toHex(), (expected + kBuiltInAudioStarts).toHex());
    qint64 sum = 0;
    const QJsonArray sizes = sound.value(QStringLiteral("sizes")).toArray();
    for (const QJsonValue &v : sizes)
        sum += v.toInt();
    QVERIFY(s.road.m_Facts.HasSoundTrack);
    QCOMPARE(s.road.m_Facts.AverageAudioFrameSize, quint32(sum / sizes.size()));
    QCOMPARE(s.road.m_Facts.SoundSampleRate, 48000u);
    QCOMPARE(s.road.m_Facts.ChannelConfiguration, configuration);
}

void TestHevcRoad::adtsHeadersMatchFfmpeg_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("stereo M4A") << "aac_stereo.m4a";
    // ffmpeg's mono MP4 says 2 channels in its sample entry: only the
    // esds gives 1.
    QTest::newRow("mono MP4") << "aac_mono.mp4";
}

// The sound facts learned from an AAC file give, over its own frames,
// byte for byte the ADTS stream ffmpeg writes.
void TestHevcRoad::adtsHeadersMatchFfmpeg()
{
    QFETCH(QString, file);
    const QString path = Case(file);
    RouteSetup s(Case(QStringLiteral("hevc_moov_zeroed.mov")), path);
    QVERIFY(s.road.CollectAudioPatterns(*s.reader));

    const QByteArray data = ReadFileBytes(path);
    QByteArray ours;
    for (const QJsonValue &v : oracle::Track(oracle::Tracks(path), QStringLiteral("soun")).value(QStringLiteral("samples")).toArray()) {
        const int offset = int(v.toArray()[0].toDouble());
        const int size = v.toArray()[1].toInt();
        const auto header = BuildAdtsHeader(size, s.road.m_Facts.SoundSampleRate, s.road.m_Facts.ChannelConfiguration);
        QVERIFY(header);
        ours += QByteArray(reinterpret_cast<const char *>(header->data()), 7) + data.mid(offset, size);
    }
    const QByteArray theirs = RunProgramBytes(QStringLiteral("ffmpeg"), {"-v", "error", "-i", path, "-c:a", "copy", "-f", "adts", "-"});
    QVERIFY(theirs.size() > 10000);
    QCOMPARE(ours.size(), theirs.size());
    QVERIFY(ours == theirs);
}

void TestHevcRoad::ownChunkTable_data()
{
    QTest::addColumn<QString>("movie");
    QTest::addColumn<int>("patchChunk"); // -1: none
    QTest::addColumn<int>("patchAt");    // offset from the chunk's start
    QTest::addColumn<QByteArray>("patch");
    QTest::addColumn<bool>("sound");
    QTest::newRow("intact with sound") << "hevc.mov" << -1 << 0 << QByteArray() << true;
    QTest::newRow("intact without sound") << "hevc_video.mov" << -1 << 0 << QByteArray() << true;
    QTest::newRow("one chunk") << "hevc_one.mov" << -1 << 0 << QByteArray() << false;
    QTest::newRow("first chunk header 2A") << "hevc.mov" << 0 << 4 << QByteArray("\x2A", 1) << false;
    QTest::newRow("second chunk header 2A") << "hevc.mov" << 1 << 4 << QByteArray("\x2A", 1) << true;
    QTest::newRow("first chunk length top byte set") << "hevc.mov" << 0 << 0 << QByteArray("\x01", 1) << false;
    QTest::newRow("second chunk length top byte set") << "hevc.mov" << 1 << 0 << QByteArray("\x01", 1) << false;
}

void TestHevcRoad::ownChunkTable()
{
    QFETCH(QString, movie);
    QFETCH(int, patchChunk);
    QFETCH(int, patchAt);
    QFETCH(QByteArray, patch);
    QString path = Case(movie);
    if (patchChunk >= 0) {
        const QJsonArray chunks = oracle::Track(oracle::Tracks(path), QStringLiteral("vide")).value(QStringLiteral("chunks")).toArray();
        path = Patched(movie, quint64(chunks[patchChunk].toArray()[0].toDouble()) + quint64(patchAt), patch);
    }
    RouteSetup s(path, path);
    QTEST(s.road.OwnChunkTableIsSound(*s.reader), "sound");
}

// Without a reference, through the whole job: movies whose chunk table is
// sound come out of ffmpeg with the same streams and frames; a broken one
// is not repaired and leaves no movie.
void TestHevcRoad::remuxOfSoundMovies()
{
    QTemporaryDir out;
    const QJsonArray chunks = oracle::Track(oracle::Tracks(Case("hevc.mov")), QStringLiteral("vide")).value(QStringLiteral("chunks")).toArray();
    const QString broken = Patched(QStringLiteral("hevc.mov"), quint64(chunks[0].toArray()[0].toDouble()) + 4, "\x2A");
    const std::vector<VideoJobReport> reports =
        RunVideoRepairJob({Case("hevc.mov"), Case("hevc_video.mov"), broken}, out.path(), QString());
    QCOMPARE(int(reports.size()), 3);
    for (int i = 0; i < 2; ++i) {
        const VideoJobReport &r = reports[size_t(i)];
        QVERIFY2(r.repaired, qPrintable(r.detail));
        const QString original = Case(r.fileName);
        QCOMPARE(r.outputPath, out.path() + QStringLiteral("/Repaired/") + r.fileName);
        QCOMPARE(r.detail, i == 0 ? QStringLiteral("ISO BMFF: hvc1 + mp4a → HEVC road") : QStringLiteral("ISO BMFF: hvc1 → HEVC road"));
        const ProbedVideo probed = Probe(r.outputPath);
        const ProbedVideo expected = Probe(original);
        QCOMPARE(probed.streams.size(), expected.streams.size());
        for (int k = 0; k < probed.streams.size(); ++k) {
            QCOMPARE(probed.streams[k].codec, expected.streams[k].codec);
            QCOMPARE(probed.streams[k].packets, expected.streams[k].packets);
        }
        QCOMPARE(PacketHashes(r.outputPath, QStringLiteral("v")), PacketHashes(original, QStringLiteral("v")));
        QCOMPARE(DecodeErrors(r.outputPath), QStringList());
        // Its index comes first.
        QVERIFY(oracle::Top(r.outputPath, QStringLiteral("moov")).offset < oracle::Top(r.outputPath, QStringLiteral("mdat")).offset);
    }
    QVERIFY(!reports[2].repaired);
    QVERIFY2(reports[2].detail.endsWith(QStringLiteral("HEVC road: its own chunk table does not point at video samples; a reference video is needed")),
             qPrintable(reports[2].detail));
    QVERIFY(!QFileInfo::exists(out.path() + QStringLiteral("/Repaired/") + QFileInfo(broken).fileName()));
}

void TestHevcRoad::repairWithReference_data()
{
    QTest::addColumn<QString>("damaged");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("intact");
    QTest::addColumn<int>("minFrames");   // decoded video frames, of 180
    QTest::addColumn<int>("minKnown");    // decoded frames whose hash is one of the intact movie's
    QTest::addColumn<int>("maxDecodeErrors");
    // Measured: 180 frames decoded, all of them known; 2 AAC frames cut
    // wrongly.
    QTest::newRow("movie box zeroed") << "hevc_moov_zeroed.mov" << "hevc_ref.mov" << "hevc.mov" << 180 << 180 << 4;
    QTest::newRow("cut before the movie box") << "hevc_cut.mov" << "hevc_ref.mov" << "hevc.mov" << 180 << 180 << 4;
    // 64 KiB (3.4 %) of the media data zeroed: measured 88 frames, all
    // known; the pictures after the hole refer to lost ones and are left
    // out (no IRAP picture follows in this movie).
    QTest::newRow("a hole in the media data") << "hevc_hole.mov" << "hevc_ref.mov" << "hevc.mov" << 85 << 85 << 12;
    // The last unit, which nothing but the zeroed movie box follows, is
    // written too: all 180 frames.
    QTest::newRow("no sound") << "hevc_video_moov_zeroed.mov" << "hevc_ref_video.mov" << "hevc_video.mov" << 180 << 180 << 0;
}

// With a reference, through the whole job: the streams the engine
// extracted are byte for byte what the literal reading of the scan takes
// from the same tables; ffmpeg's movie has the intact movie's pictures and
// sound as long as its video.
void TestHevcRoad::repairWithReference()
{
    QFETCH(QString, damaged);
    QFETCH(QString, reference);
    QFETCH(QString, intact);
    QTemporaryDir out;
    const std::vector<VideoJobReport> reports = RunVideoRepairJob({Case(damaged)}, out.path(), Case(reference), true);
    QCOMPARE(int(reports.size()), 1);
    QVERIFY2(reports[0].repaired, qPrintable(reports[0].detail));
    const QString work = out.path() + QStringLiteral("/Repaired/");
    const QString output = work + damaged;
    QCOMPARE(reports[0].outputPath, output);

    const QJsonObject sound = oracle::Track(oracle::Tracks(Case(reference)), QStringLiteral("soun"));
    LiteralExtraction literal;
    literal.movie = ReadFileBytes(Case(damaged));
    literal.videoTable = ReadFileBytes(work + HevcMovieRoad::kVideoTable);
    literal.audioTable = ReadFileBytes(work + HevcMovieRoad::kAudioTable);
    literal.indexing = ReadFileBytes(work + HevcMovieRoad::kIndexing);
    literal.withSound = !sound.isEmpty();
    qint64 sum = 0;
    const QJsonArray sizes = sound.value(QStringLiteral("sizes")).toArray();
    for (const QJsonValue &v : sizes)
        sum += v.toInt();
    literal.average = sizes.isEmpty() ? 0 : quint32(sum / sizes.size());
    literal.Run();
    const QByteArray stream = ReadFileBytes(work + HevcMovieRoad::kVideoStream);
    QVERIFY(stream.startsWith(literal.indexing));
    QVERIFY(literal.video.size() > 1000000);
    QVERIFY2(stream.mid(literal.indexing.size()) == literal.video, "the video stream differs from the literal reading");
    if (literal.withSound) {
        QVERIFY(literal.audio.size() > 50000);
        QVERIFY2(ReadFileBytes(work + HevcMovieRoad::kAudioStream) == literal.audio, "the sound stream differs from the literal reading");
    }

    const ProbedVideo probed = Probe(output);
    QCOMPARE(probed.streams.size(), literal.withSound ? 2 : 1);
    QCOMPARE(probed.streams[0].codec, QStringLiteral("hevc"));
    const int frames = RunProgram(QStringLiteral("ffprobe"), {"-v", "quiet", "-select_streams", "v", "-count_frames", "-show_entries",
                                                              "stream=nb_read_frames", "-of", "csv=p=0", output})
                           .trimmed()
                           .toInt();
    QFETCH(int, minFrames);
    QVERIFY2(frames >= minFrames && frames <= 180, qPrintable(QString::number(frames)));
    auto decodedHashes = [](const QString &file) {
        QStringList hashes;
        for (const QString &line : RunProgram(QStringLiteral("ffmpeg"), {"-v", "quiet", "-i", file, "-map", "0:v", "-f", "framemd5", "-"})
                                       .split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            if (!line.startsWith(QLatin1Char('#')))
                hashes << line.section(QLatin1Char(','), -1).trimmed();
        return hashes;
    };
    QFETCH(int, minKnown);
    const int known = CountKnown(decodedHashes(output), decodedHashes(Case(intact)));
    qInfo("%d frames decoded, %d known", frames, known);
    QVERIFY2(known >= minKnown, qPrintable(QString::number(known)));
    // Pictures that would decode wrongly are left out.
    QCOMPARE(known, frames);
    // ffmpeg's null muxer complains about the timing of the last pictures
    // of a raw stream with reordered frames: not a decoding error.
    QStringList errors = DecodeErrors(output);
    errors.erase(std::remove_if(errors.begin(), errors.end(), [](const QString &e) { return e.contains(QLatin1String("[null @")); }),
                 errors.end());
    QFETCH(int, maxDecodeErrors);
    QVERIFY2(errors.size() <= maxDecodeErrors, qPrintable(errors.join(QLatin1Char('\n'))));
    if (literal.withSound) {
        QCOMPARE(probed.streams[1].codec, QStringLiteral("aac"));
        // The sound ends with the picture, also where the pictures at the
        // end were left out: they keep their time.
        QVERIFY2(std::abs(probed.streams[1].duration - probed.streams[0].duration) <= 0.02 * probed.streams[0].duration,
                 qPrintable(QStringLiteral("sound %1 s, picture %2 s").arg(probed.streams[1].duration).arg(probed.streams[0].duration)));
    }
}

void TestHevcRoad::delimiterMode_data()
{
    QTest::addColumn<QString>("intact");
    QTest::addColumn<QString>("damaged");
    QTest::addColumn<bool>("whole"); // every unit lies outside the damage
    QTest::addColumn<int>("minDelimiters");
    QTest::addColumn<int>("maxMissing"); // of the movie's own units (184 here)
    // Measured: 178 delimiters and 181 units; 0 and 180; 162 and 164.
    // Each sample is its own chunk between sound chunks: every chain ends
    // in sound and starts again at a delimiter.
    QTest::newRow("H.264 with delimiters and sound") << "avc_aud.mp4" << "avc_aud_moov_zeroed.mp4" << true << 170 << 6;
    // One chain from the first sample (which opens with an SEI) to the
    // end: the later delimiters are units of 2 bytes, not written.
    QTest::newRow("H.264 with delimiters, no sound") << "avc_aud_video.mp4" << "avc_aud_video_moov_zeroed.mp4" << true << 0 << 6;
    QTest::newRow("H.264 with delimiters, a hole") << "avc_aud.mp4" << "avc_aud_hole.mp4" << false << 155 << 26;
}

// H.264 movies whose samples open with access unit delimiters, their
// "moov" zeroed, extracted with tables made from their own samples (the
// delimiter records 09 .. first, so passes run in delimiter mode until
// the cursor stops on another record): the engine writes what the literal
// reading writes; every delimiter written is 00 00 00 01 09 xx and every
// other unit is one of the movie's own (with the 3 bytes after it when it
// was written at a resynchronisation), or the parameter sets a normal pass
// puts in front of a sample.
void TestHevcRoad::delimiterMode()
{
    QFETCH(QString, intact);
    QFETCH(QString, damaged);
    QFETCH(bool, whole);
    QFETCH(int, minDelimiters);
    QFETCH(int, maxMissing);
    const QByteArray data = ReadFileBytes(Case(intact));
    const QJsonArray tracks = oracle::Tracks(Case(intact));
    QByteArray delimiters, others;
    QSet<QByteArray> units;
    for (const QJsonValue &v : oracle::Track(tracks, QStringLiteral("vide")).value(QStringLiteral("samples")).toArray()) {
        const qint64 start = qint64(v.toArray()[0].toDouble());
        const qint64 end = start + qint64(v.toArray()[1].toDouble());
        for (qint64 x = start; x + 7 <= end; x += 4 + ReadBigEndian32(data.constData() + x)) {
            const QByteArray record = data.mid(int(x + 4), 3);
            QByteArray &table = record.startsWith('\x09') ? delimiters : others;
            if (!Split(delimiters + others).contains(record))
                table += record;
            units << data.mid(int(x + 4), int(ReadBigEndian32(data.constData() + x)));
        }
    }
    QByteArray audioTable;
    const QJsonObject sound = oracle::Track(tracks, QStringLiteral("soun"));
    for (const QJsonValue &c : sound.value(QStringLiteral("chunks")).toArray())
        if (!Split(audioTable).contains(data.mid(int(c.toArray()[0].toDouble()), 3)))
            audioTable += data.mid(int(c.toArray()[0].toDouble()), 3);
    const bool withSound = !sound.isEmpty();

    const QByteArray movie = ReadFileBytes(Case(damaged));
    const ExtractedStreams ours = RunEngineExtraction(movie, delimiters + others, audioTable, withSound, 400, false, 48000);
    const ExtractedStreams literal = RunLiteralExtraction(movie, delimiters + others, audioTable, withSound, 400, 48000);
    QVERIFY2(ours.video == literal.video, "the video stream differs from the literal reading");
    QVERIFY2(ours.audio == literal.audio, "the sound stream differs from the literal reading");
    QVERIFY(ours.delimiterStarts > 0);

    const QByteArray startCode("\x00\x00\x00\x01", 4);
    int delimitersWritten = 0, known = 0;
    qint64 at = 0;
    while (at < ours.video.size()) {
        const qint64 next = ours.video.indexOf(startCode, int(at) + 4);
        const QByteArray unit = ours.video.mid(int(at) + 4, int((next < 0 ? ours.video.size() : next) - at - 4));
        if (unit.size() == 2 && unit.startsWith('\x09'))
            ++delimitersWritten;
        else if (units.contains(unit) || units.contains(unit.chopped(std::min(3, int(unit.size())))))
            ++known;
        else if (whole)
            QVERIFY2(unit == kRunIndexing.mid(4), qPrintable(unit.left(16).toHex()));
        at = next < 0 ? ours.video.size() : next;
    }
    QVERIFY(delimitersWritten >= minDelimiters);
    QVERIFY2(known >= units.size() - maxMissing, qPrintable(QStringLiteral("%1 of %2").arg(known).arg(units.size())));
}

QTEST_GUILESS_MAIN(TestHevcRoad)
#include "tst_hevc_road.moc"
