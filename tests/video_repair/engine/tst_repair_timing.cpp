// Repairs with a reference over movies of several frame rates, codecs,
// sound kinds and containers, damaged in the ways damage comes: the
// repaired movie plays at the original's frame rate, shows the frames
// whose samples survived in the original's order, decodes without a
// complaint, and its sound keeps the original's kind, runs on in strictly
// increasing timestamps, ends with its picture and holds every AAC frame
// the damage left, as it was, and no other.
#include "MovieOracle.h"
#include "VideoOracles.h"
#include "bench/DecodedFrames.h"
#include "bench/VideoRepairJob.h"
#include "video_repair/engine/AacFrameSyntax.h"
#include "video_repair/engine/MovieSampleTables.h"
#include "video_repair/engine/WindowReader.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>

namespace {

// The video packets of a movie in decoding order: their display ranks and
// key-frame marks.
struct VideoPackets
{
    QVector<int> rank;
    QVector<bool> key;
};

// A movie's sound packets in order.
struct SoundPacket
{
    qint64 dts = 0;
    qint64 pos = -1; // -1 where ffprobe gives none
    qint64 size = 0;
    QString hash;
    // What must come back as it was.
    QString Bytes() const { return QStringLiteral("%1 %2").arg(size).arg(hash); }
};

SoundPacket PacketOf(const QJsonObject &o)
{
    const QString pos = o.value(QStringLiteral("pos")).toString();
    return {qint64(o.value(QStringLiteral("dts")).toDouble()), pos.isEmpty() ? -1 : pos.toLongLong(),
            o.value(QStringLiteral("size")).toString().toLongLong(), o.value(QStringLiteral("data_hash")).toString()};
}

// A repair's frames and its decode check in one ffmpeg run, which decodes
// each stream once: the MD5 of every decoded frame of the first video
// stream in display order (as DecodedFrameHashes), and the complaints of
// decoding the streams ffmpeg picks itself (as DecodeErrors).
QStringList DecodedFramesAndErrors(const QString &path, QStringList *errors)
{
    QString complaints;
    const QString out = RunProgram(QStringLiteral("ffmpeg"),
                                   {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"), QStringLiteral("-i"), path,
                                    QStringLiteral("-map"), QStringLiteral("0:v:0"), QStringLiteral("-f"), QStringLiteral("framemd5"),
                                    QStringLiteral("-"), QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")},
                                   nullptr, &complaints);
    for (const QString &line : complaints.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (!line.startsWith(QLatin1String("[null @")) && !line.startsWith(QLatin1String("[framemd5 @")))
            *errors << line;
    QStringList hashes;
    for (const QString &line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (!line.startsWith(QLatin1Char('#')))
            hashes << line.section(QLatin1Char(','), -1).trimmed();
    return hashes;
}

// What ffprobe says of a movie, in one run: the entries of its first video
// and first sound stream (empty objects where there is none), when each
// decoded frame of that video stream is shown, in seconds, in display order
// (the order of DecodedFrameHashes), that stream's packets and that sound
// stream's packets.
struct Streams
{
    QJsonObject video;
    QJsonObject sound;
    QVector<double> times;
    QVector<SoundPacket> heard;
    VideoPackets packets; // of the first video stream
};

Streams BothStreams(const QString &path, const QString &entries)
{
    Streams both;
    const QJsonObject all = QJsonDocument::fromJson(RunProgram(QStringLiteral("ffprobe"),
                                                               {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_data_hash"),
                                                                QStringLiteral("crc32"), QStringLiteral("-show_entries"),
                                                                QStringLiteral("stream=index,codec_type,") + entries
                                                                    + QStringLiteral(":packet=stream_index,pts,dts,pos,size,flags,data_hash"
                                                                                     ":frame=stream_index,best_effort_timestamp_time"),
                                                                QStringLiteral("-of"), QStringLiteral("json"), path})
                                                        .toUtf8())
                                .object();
    int video = -1, sound = -1;
    for (const QJsonValue &v : all.value(QStringLiteral("streams")).toArray()) {
        const QJsonObject o = v.toObject();
        const QString type = o.value(QStringLiteral("codec_type")).toString();
        if (type == QLatin1String("video") && both.video.isEmpty()) {
            both.video = o;
            video = o.value(QStringLiteral("index")).toInt();
        } else if (type == QLatin1String("audio") && both.sound.isEmpty()) {
            both.sound = o;
            sound = o.value(QStringLiteral("index")).toInt();
        }
    }
    QVector<qint64> pts;
    for (const QJsonValue &v : all.value(QStringLiteral("packets_and_frames")).toArray()) {
        const QJsonObject o = v.toObject();
        const int stream = o.value(QStringLiteral("stream_index")).toInt(-1);
        const QString type = o.value(QStringLiteral("type")).toString();
        if (type == QLatin1String("frame") && stream == video) {
            both.times << o.value(QStringLiteral("best_effort_timestamp_time")).toString().trimmed().toDouble();
        } else if (type == QLatin1String("packet") && stream == sound) {
            both.heard.push_back(PacketOf(o));
        } else if (type == QLatin1String("packet") && stream == video) {
            pts << qint64(o.value(QStringLiteral("pts")).toDouble());
            both.packets.key << o.value(QStringLiteral("flags")).toString().startsWith(QLatin1Char('K'));
        }
    }
    // Each video packet's display rank.
    QVector<qint64> sorted = pts;
    std::sort(sorted.begin(), sorted.end());
    for (qint64 t : pts)
        both.packets.rank << int(std::lower_bound(sorted.begin(), sorted.end(), t) - sorted.begin());
    return both;
}

// The frame counts ffprobe gives a movie's first video and first sound
// stream, in one run (undefined where there is none).
QPair<QJsonValue, QJsonValue> FrameCounts(const QString &path)
{
    QJsonValue video(QJsonValue::Undefined), sound(QJsonValue::Undefined);
    bool videoSeen = false, soundSeen = false;
    const QJsonArray all = QJsonDocument::fromJson(RunProgram(QStringLiteral("ffprobe"),
                                                              {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                                               QStringLiteral("stream=codec_type,nb_frames"), QStringLiteral("-of"),
                                                               QStringLiteral("json"), path})
                                                       .toUtf8())
                               .object()
                               .value(QStringLiteral("streams"))
                               .toArray();
    for (const QJsonValue &v : all) {
        const QString type = v.toObject().value(QStringLiteral("codec_type")).toString();
        if (type == QLatin1String("video") && !videoSeen) {
            video = v.toObject().value(QStringLiteral("nb_frames"));
            videoSeen = true;
        } else if (type == QLatin1String("audio") && !soundSeen) {
            sound = v.toObject().value(QStringLiteral("nb_frames"));
            soundSeen = true;
        }
    }
    return {video, sound};
}

// What ffprobe says of the fixture's movies, which no row changes (the
// repairs open them read-only): asked once a run for each.
const Streams &Fixture(const QString &path)
{
    static QHash<QString, Streams> known;
    auto it = known.find(path);
    if (it == known.end())
        it = known.insert(path, BothStreams(path, QStringLiteral("r_frame_rate,start_time,duration,codec_name,sample_rate,channels,nb_frames")));
    return *it;
}

// The entries of a fixture movie's first stream of a kind ("v:0", "a:0"),
// as oracle::Stream gives them.
QJsonObject FixtureStream(const QString &path, const QString &kind, const QString &entries)
{
    const QJsonObject &all = kind.startsWith(QLatin1Char('v')) ? Fixture(path).video : Fixture(path).sound;
    QJsonObject some;
    for (const QString &key : entries.split(QLatin1Char(',')))
        if (all.contains(key))
            some.insert(key, all.value(key));
    return some;
}

QVector<SoundPacket> FixtureSoundPackets(const QString &path)
{
    return Fixture(path).heard;
}

// The box walker's tracks of a fixture movie, once a run for each.
QJsonArray FixtureTracks(const QString &path)
{
    static QHash<QString, QJsonArray> known;
    auto it = known.find(path);
    if (it == known.end())
        it = known.insert(path, oracle::Tracks(path));
    return *it;
}

// The bytes the damage destroyed: [at, at + count).
struct Lost
{
    qint64 at = 0;
    qint64 count = 0;
    bool Reaches(qint64 from, qint64 size) const { return from + size > at && from < at + count; }
};

double Number(const QJsonObject &o, const char *key)
{
    return o.value(QLatin1String(key)).toString().toDouble();
}

double Rate(const QString &fraction)
{
    const double d = fraction.section(QLatin1Char('/'), 1).toDouble();
    return d > 0 ? fraction.section(QLatin1Char('/'), 0, 0).toDouble() / d : 0;
}


// Whether `wanted` appears in `frames` in its order.
bool InOrder(const QStringList &wanted, const QStringList &frames)
{
    int at = 0;
    for (const QString &h : wanted) {
        at = frames.indexOf(h, at);
        if (at < 0)
            return false;
        ++at;
    }
    return true;
}

} // namespace

class TestRepairTiming : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { gVideoRepair.Reset(); }
    void repaired_data();
    void repaired();
    void frameLengths_data();
    void frameLengths();
    void ownTables_data();
    void ownTables();

private:
    QString m_cases;
    QString m_damaged;
    // Per original movie: its decoded frames, their times and its video
    // packets.
    QMap<QString, QStringList> m_frames;
    QMap<QString, QVector<double>> m_times;
    QMap<QString, VideoPackets> m_packets;
};

// The movies take about a minute to make on a loaded machine; they stay
// in the build folder between runs. Each row repairs a movie and decodes
// it whole (about 5 s a row on a loaded machine).
void TestRepairTiming::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        QSKIP("ffmpeg is not installed");
    m_cases = QDir::current().absoluteFilePath(QStringLiteral("timing_cases"));
    QString error;
    QVERIFY2(RunFixtureScript(QStringLiteral("make_timing_cases.sh"), {m_cases}, 600000, &error), qPrintable(error));
    m_damaged = QDir::current().absoluteFilePath(QStringLiteral("damaged_movies"));
    QVERIFY2(RunFixtureScript(QStringLiteral("make_damaged_movies.sh"), {m_damaged}, 600000, &error), qPrintable(error));
    // Movies whose bytes are not those the rows were written on (another
    // ffmpeg) are named: a row that fails on them may fail for that.
    if (!error.trimmed().isEmpty())
        qInfo("%s", qPrintable(error.trimmed()));
}

void TestRepairTiming::repaired_data()
{
    QTest::addColumn<QString>("movie"); // the original; NAME_DAMAGE.EXT is repaired with NAME_ref.EXT
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("described"); // NAME_DAMAGE.EXT.lost tells where the damage lies
    const QList<QPair<QString, QStringList>> rows = {
        {"avc_high_25.mp4", {"moov", "mdatsize", "head", "block", "cut"}},
        {"avc_base_2997.mov", {"moov", "cut"}},
        {"avc_high_24_video.mp4", {"moov", "block"}},
        {"hevc_bf_2997.mov", {"moov", "block", "cut"}},
        // Units above 64 KiB, whose length fields hold slice starts.
        {"hevc_large_2997.mov", {"moov"}},
        {"avc_pcm_24.mov", {"moov"}},
        {"hevc_pcm_25.mov", {"moov"}},
    };
    for (const auto &row : rows)
        for (const QString &damage : row.second)
            QTest::newRow(qPrintable(row.first + QLatin1Char(' ') + damage)) << row.first << damage << false;
    // Camera and phone movies of the QuickTime family, 64 KiB holes at
    // the places damage meets: the same repair whatever the name, brand
    // and place of the movie box.
    const QList<QPair<QString, QStringList>> described = {
        {"aac.mov", {"moov", "sound", "picture", "both", "head", "cut50", "cut60"}},
        {"aac.mp4", {"moov", "sound", "picture", "both", "head", "cut50", "cut60"}},
        {"aac_fast.mp4", {"moov", "sound", "picture", "both", "head", "cut50", "cut60"}},
        {"aac_fast.mov", {"moov", "sound", "picture", "both", "head", "cut50"}},
        {"aac.m4v", {"sound"}},
        {"aac.3gp", {"sound"}},
        {"pcm.mov", {"moov", "sound", "picture", "both", "head", "cut50", "cut60"}},
        // Other sizes, B-frames or none, 44.1 and 48 kHz, and a sound whose
        // frames open otherwise than the reference's.
        {"noise44_bf0.mov", {"middle", "cut60"}},
        {"noise44_bf3.mov", {"middle", "cut60"}},
        {"noise48_bf3.mov", {"middle", "cut60"}},
        {"noise48_bf0.mp4", {"middle", "cut60"}},
        {"noise16_bf3.mov", {"middle", "cut60"}},
        {"noise48_hd.mp4", {"third", "cut50"}},
        {"noise48_hd_fast.mp4", {"third"}},
    };
    for (const auto &row : described)
        for (const QString &damage : row.second)
            QTest::newRow(qPrintable(row.first + QLatin1Char(' ') + damage)) << row.first << damage << true;
}

void TestRepairTiming::repaired()
{
    QFETCH(QString, movie);
    QFETCH(QString, damage);
    QFETCH(bool, described);
    const QString cases = described ? m_damaged : m_cases;
    const QString original = cases + QLatin1Char('/') + movie;
    const QString base = movie.section(QLatin1Char('.'), 0, 0), ext = movie.section(QLatin1Char('.'), 1);
    const QString damaged = cases + QStringLiteral("/%1_%2.%3").arg(base, damage, ext);
    const QString reference = cases + QStringLiteral("/%1_ref.%2").arg(base, ext);
    QTemporaryDir out;
    const std::vector<VideoJobReport> reports = RunVideoRepairJob({damaged}, out.path(), reference);
    QCOMPARE(int(reports.size()), 1);
    QVERIFY2(reports[0].repaired, qPrintable(reports[0].detail));
    const QString repaired = reports[0].outputPath;

    // Where the damage lies: as the fixture wrote it, else the movie cut
    // short, or 8 KiB zeroed in the middle of the media data.
    Lost lost;
    if (described) {
        QFile f(damaged + QStringLiteral(".lost"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList fields = QString::fromLatin1(f.readAll()).simplified().split(QLatin1Char(' '));
        QCOMPARE(fields.size(), 2);
        lost = {fields[0].toLongLong(), fields[1].toLongLong()};
    } else if (damage == QLatin1String("cut")) {
        lost = {QFileInfo(damaged).size(), QFileInfo(original).size()};
    } else if (damage == QLatin1String("block")) {
        const oracle::TopBox mdat = oracle::Top(original, QStringLiteral("mdat"));
        lost = {qint64(mdat.offset + mdat.size / 2), 8192};
    }
    const bool moovOnly = damage == QLatin1String("moov");

    QStringList errors;
    const QStringList frames = DecodedFramesAndErrors(repaired, &errors);
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
    const QJsonObject was = FixtureStream(original, QStringLiteral("v:0"), QStringLiteral("r_frame_rate,start_time,duration"));
    const Streams repairedStreams = BothStreams(repaired, QStringLiteral("r_frame_rate,start_time,duration,codec_name,sample_rate,channels"));
    const QJsonObject &is = repairedStreams.video;
    QCOMPARE(is.value(QStringLiteral("r_frame_rate")).toString(), was.value(QStringLiteral("r_frame_rate")).toString());
    const double frame = 1 / Rate(was.value(QStringLiteral("r_frame_rate")).toString());

    // The frames whose samples survived: those decoded before the first
    // sample the damage reached, and those from the first key frame after
    // it on that are shown after that key frame (its leading pictures
    // refer to pictures before it).
    if (!m_frames.contains(original)) {
        m_frames.insert(original, DecodedFrameHashes(original));
        m_times.insert(original, Fixture(original).times);
        m_packets.insert(original, Fixture(original).packets);
    }
    const QStringList before = m_frames.value(original);
    const VideoPackets packets = m_packets.value(original);
    QCOMPARE(packets.rank.size(), before.size());
    const int n = before.size();
    int firstLost = n, lastLost = n;
    if (lost.count > 0 && !moovOnly) {
        const QJsonArray samples = oracle::Track(FixtureTracks(original), QStringLiteral("vide")).value(QStringLiteral("samples")).toArray();
        for (int i = 0; i < samples.size(); ++i) {
            if (lost.Reaches(qint64(samples[i].toArray()[0].toDouble()), qint64(samples[i].toArray()[1].toDouble()))) {
                firstLost = std::min(firstLost, i);
                lastLost = i;
            }
        }
        QVERIFY(firstLost < n);
    }
    // The first key frame the damage left whole.
    int nextKey = lastLost + 1;
    while (nextKey < n && !packets.key[nextKey])
        ++nextKey;
    QVector<int> wanted;
    for (int i = 0; i < n; ++i)
        if (i < firstLost || (nextKey < n && i >= nextKey && packets.rank[i] >= packets.rank[nextKey]))
            wanted << packets.rank[i];
    std::sort(wanted.begin(), wanted.end());
    QStringList expected;
    for (int r : wanted)
        expected << before[r];
    qInfo("%d frames of %d; %d expected in order (damage from sample %d to %d, next key frame %d)", int(frames.size()), n,
          int(expected.size()), firstLost, lastLost, nextKey);
    QVERIFY(InOrder(expected, frames));
    QVERIFY(frames.size() <= n);
    if (firstLost == n)
        QCOMPARE(frames, before);

    // The pictures decoded before the damage and shown before every
    // picture it reached are shown when the original showed them: none
    // held longer for pictures left out after them.
    const QVector<double> &times = repairedStreams.times;
    const QVector<double> wasShown = m_times.value(original);
    QCOMPARE(times.size(), frames.size());
    QCOMPARE(wasShown.size(), n);
    int firstLostShown = n;
    for (int i = firstLost; i < n; ++i)
        firstLostShown = std::min(firstLostShown, packets.rank[i]);
    QVector<int> early;
    for (int i = 0; i < firstLost; ++i)
        if (packets.rank[i] < firstLostShown)
            early << packets.rank[i];
    std::sort(early.begin(), early.end());
    int at = 0;
    for (int r : early) {
        at = int(frames.indexOf(before[r], at));
        QVERIFY(at >= 0);
        QVERIFY2(std::abs(times[at] - wasShown[r]) < frame / 2,
                 qPrintable(QStringLiteral("picture %1 shown at %2 s, in the original at %3 s").arg(r).arg(times[at]).arg(wasShown[r])));
        ++at;
    }

    // Where the movie's own tables survived (found behind a damaged head
    // too), the pictures and AAC sound take their times: each picture is
    // shown when the original showed it, less the time of the first shown.
    const QString kind = QStringLiteral("codec_name,sample_rate,channels");
    const QJsonObject sound = FixtureStream(original, QStringLiteral("a:0"), kind);
    const bool aac = sound.value(QStringLiteral("codec_name")).toString() == QLatin1String("aac");
    bool tablesFound = false;
    if (described && !moovOnly && (sound.isEmpty() || aac)) {
        QFile file(damaged);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray data = file.readAll();
        WindowReader reader(data.constData(), quint64(data.size()));
        MovieSampleTables own;
        QString why;
        tablesFound = ReadMovieSampleTables(reader, &own, &why) && own.Find("vide") && int(own.Find("vide")->samples.size()) == n;
    }
    double firstShown = 0;
    if (tablesFound && !frames.isEmpty()) {
        firstShown = wasShown[before.indexOf(frames[0])];
        for (int k = 0; k < frames.size(); ++k) {
            const int r = int(before.indexOf(frames[k]));
            QVERIFY(r >= 0);
            QVERIFY2(std::abs(times[k] - (wasShown[r] - firstShown)) < frame / 2,
                     qPrintable(QStringLiteral("picture %1 shown at %2 s, in the original at %3 s").arg(r).arg(times[k]).arg(wasShown[r])));
        }
    }

    // The picture lasts as long as the original's when every sample
    // survived, as the surviving ones when cut; pictures left out keep
    // their time.
    const double duration = Number(is, "duration");
    qInfo("picture lasts %.3f s, the original %.3f s", duration, Number(was, "duration"));
    QVERIFY2(duration > (frames.size() - 1) * frame && duration < Number(was, "duration") + frame, qPrintable(QString::number(duration)));
    if (firstLost == n)
        QVERIFY(std::abs(duration - Number(was, "duration")) <= frame + 1e-6);
    if (damage == QLatin1String("cut"))
        QVERIFY(std::abs(duration - firstLost * frame) <= frame + 1e-6);
    // A hole whose movie's own tables survived (ffprobe reads all their
    // samples) leaves gaps of the right length: the picture lasts as the
    // original's, and the sound ends where the original's did.
    const QString counts = QStringLiteral("nb_frames");
    const bool ownTables = described && !moovOnly && lost.count > 0 && lost.at + lost.count <= QFileInfo(damaged).size()
                        && FrameCounts(damaged)
                               == qMakePair(FixtureStream(original, QStringLiteral("v:0"), counts).value(counts),
                                            FixtureStream(original, QStringLiteral("a:0"), counts).value(counts));
    if (ownTables)
        QVERIFY2(std::abs(duration - Number(was, "duration")) <= frame + 1e-6, qPrintable(QString::number(duration)));

    // The sound ends with the picture: within a frame when both survived
    // whole; damage that cut both may leave the pictures decoded ahead of
    // their display (at most the stream's reordering depth) without sound.
    if (sound.isEmpty())
        return;
    const QJsonObject &heard = repairedStreams.sound;
    QVERIFY(!heard.isEmpty());
    // The lpcm routes hand their sound to ffmpeg as AAC; the other routes
    // keep the original's codec.
    for (const QString &key : kind.split(QLatin1Char(',')))
        if (described || key != QLatin1String("codec_name"))
            QCOMPARE(heard.value(key), sound.value(key));
    // Timestamps strictly increasing: a muxer refuses two packets of one time.
    const QVector<SoundPacket> &got = repairedStreams.heard;
    QVERIFY(!got.isEmpty());
    for (int i = 1; i < got.size(); ++i)
        QVERIFY2(got[i].dts > got[i - 1].dts, qPrintable(QStringLiteral("packet %1: dts %2 after %3").arg(i).arg(got[i].dts).arg(got[i - 1].dts)));
    const double videoEnd = Number(is, "start_time") + duration;
    const double soundEnd = Number(heard, "start_time") + Number(heard, "duration");
    qInfo("picture ends at %.3f s, sound at %.3f s", videoEnd, soundEnd);
    const QVector<SoundPacket> originalSound = aac ? FixtureSoundPackets(original) : QVector<SoundPacket>();
    // The AAC frames the damage took from the end of the sound: the sound
    // ends with the last one it left, and where the pictures keep their
    // slots to the end, that much before them.
    double lostAtEnd = 0;
    for (int i = int(originalSound.size()) - 1; i >= 0 && !moovOnly && lost.Reaches(originalSound[i].pos, originalSound[i].size); --i)
        lostAtEnd += 1024 / Number(sound, "sample_rate");
    // Within a picture or an AAC frame, whichever lasts longer: the
    // original's edit list may hide the last frame's padding.
    if (ownTables && aac) {
        const QJsonObject wasHeard = FixtureStream(original, QStringLiteral("a:0"), QStringLiteral("start_time,duration"));
        const double originalEnd = Number(wasHeard, "start_time") + Number(wasHeard, "duration") - lostAtEnd;
        const double slack = std::max(frame, 1024 / Number(sound, "sample_rate"));
        QVERIFY2(std::abs(soundEnd - originalEnd) <= slack + 1e-6,
                 qPrintable(QStringLiteral("the sound the damage left ends at %1 s in the original").arg(originalEnd)));
    }
    QVERIFY(std::abs(videoEnd - (ownTables ? lostAtEnd : 0) - soundEnd) <= (firstLost == n ? 1 : 4) * frame + 1e-6);
    // Every AAC frame the damage left comes back as it was, in order: none
    // merged with the next, cut in two or made of zeros or picture bytes,
    // the last one kept; those it reached are left out, and so are those
    // that played with the pictures left out in front of the first key
    // frame (the sound starts with the first picture shown).
    if (!aac)
        return;
    QStringList left;
    for (const SoundPacket &p : originalSound) {
        QVERIFY(p.pos >= 0);
        if (moovOnly || !lost.Reaches(p.pos, p.size))
            left << p.Bytes();
    }
    QStringList kept;
    for (const SoundPacket &p : got)
        kept << p.Bytes();
    if (firstLost == 0 && tablesFound) {
        // Those heard before the first picture shown (by more than half a
        // frame) are left out.
        const double rate = Number(sound, "sample_rate");
        int heardBefore = 0;
        for (const SoundPacket &p : originalSound)
            if (!lost.Reaches(p.pos, p.size) && double(p.dts - originalSound[0].dts) + 512 < firstShown * rate)
                ++heardBefore;
        left = left.mid(std::min(heardBefore, int(left.size())));
    } else if (firstLost == 0 && nextKey < n) {
        const int besideLeading = int(std::lround((nextKey - lastLost - 1) * frame * Number(sound, "sample_rate") / 1024));
        left = left.mid(std::min(besideLeading, int(left.size())));
    }
    qInfo("%d sound packets of the original's %d left by the damage, %d in the repair", int(left.size()), int(originalSound.size()),
          int(kept.size()));
    QCOMPARE(kept, left);
}

QTEST_GUILESS_MAIN(TestRepairTiming)
#include "tst_repair_timing.moc"

void TestRepairTiming::frameLengths_data()
{
    QTest::addColumn<QString>("movie");
    QTest::addColumn<bool>("inRows"); // some frames stand one after the other
    for (const char *movie : {"aac.mov", "aac.mp4", "noise44_bf0.mov", "noise44_bf3.mov", "noise48_bf3.mov", "noise48_bf0.mp4",
                              "noise48_hd.mp4"})
        QTest::newRow(movie) << QString::fromLatin1(movie) << true;
    // At 16 kHz a frame lasts 64 ms, longer than a picture: each stands
    // alone between two pictures.
    QTest::newRow("noise16_bf3.mov") << QStringLiteral("noise16_bf3.mov") << false;
}

// Every sound frame of ffmpeg's movies reads to the size ffprobe gives
// its packet, whatever follows it (the next frame or a picture); two
// frames in a row are no whole frame.
void TestRepairTiming::frameLengths()
{
    QFETCH(QString, movie);
    const QString path = m_damaged + QLatin1Char('/') + movie;
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray data = file.readAll();
    const auto *bytes = reinterpret_cast<const quint8 *>(data.constData());
    const QJsonObject sound = FixtureStream(path, QStringLiteral("a:0"), QStringLiteral("sample_rate,channels"));
    const quint32 rate = sound.value(QStringLiteral("sample_rate")).toString().toUInt();
    const quint32 channels = quint32(sound.value(QStringLiteral("channels")).toInt());
    const QVector<SoundPacket> packets = FixtureSoundPackets(path);
    QVERIFY(packets.size() > 100);
    int joined = 0;
    for (int i = 0; i < packets.size(); ++i) {
        const SoundPacket &p = packets[i];
        QVERIFY(p.pos >= 0 && p.pos + p.size <= data.size());
        QCOMPARE(AacFrameLength(bytes + p.pos, data.size() - p.pos, rate, channels), qint32(p.size));
        if (i + 1 < packets.size() && packets[i + 1].pos == p.pos + p.size) {
            QVERIFY(!WholeAacFrame(bytes + p.pos, p.size + packets[i + 1].size, rate, channels));
            ++joined;
        }
    }
    QFETCH(bool, inRows);
    QCOMPARE(joined > 0, inRows);
}

void TestRepairTiming::ownTables_data()
{
    QTest::addColumn<QString>("movie"); // a damaged copy in the damaged movies' folder
    QTest::addColumn<QString>("original");
    // A zeroed head leaves no walk to the movie box behind the media data:
    // it is found by its type.
    for (const char *row : {"aac_sound.mov", "aac_both.mov", "aac_sound.mp4", "aac_fast_sound.mp4", "aac_sound.3gp",
                            "noise44_bf3_middle.mov", "noise48_hd_third.mp4", "aac_head.mov", "aac_head.mp4"}) {
        const QString name = QString::fromLatin1(row);
        const QString base = name.section(QLatin1Char('.'), 0, 0), ext = name.section(QLatin1Char('.'), 1);
        QTest::newRow(row) << name << base.left(base.lastIndexOf(QLatin1Char('_'))) + QLatin1Char('.') + ext;
    }
}

// A hole in the media data leaves the movie's own sample tables whole:
// they give every sample's place, size and time as the original's do,
// those of the samples the hole destroyed as well. Tables whose counts
// overrun their boxes, or a lost movie box, give no track and no crash.
void TestRepairTiming::ownTables()
{
    QFETCH(QString, movie);
    QFETCH(QString, original);
    QFile file(m_damaged + QLatin1Char('/') + movie);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray data = file.readAll();
    MovieSampleTables tables;
    QString why;
    {
        WindowReader reader(data.constData(), quint64(data.size()));
        QVERIFY2(ReadMovieSampleTables(reader, &tables, &why), qPrintable(why));
    }
    const TableTrack *sound = tables.Find("soun");
    const TableTrack *video = tables.Find("vide");
    QVERIFY(sound && video);
    const QString path = m_damaged + QLatin1Char('/') + original;
    const QVector<SoundPacket> packets = FixtureSoundPackets(path);
    QCOMPARE(int(sound->samples.size()), int(packets.size()));
    const bool aac = FixtureStream(path, QStringLiteral("a:0"), QStringLiteral("codec_name")).value(QStringLiteral("codec_name")).toString()
                  == QLatin1String("aac");
    for (int i = 0; i < packets.size(); ++i) {
        QCOMPARE(qint64(sound->samples[size_t(i)].offset), packets[i].pos);
        QCOMPARE(qint64(sound->samples[size_t(i)].size), packets[i].size);
        if (aac) // ffmpeg's sound times begin at the priming's negative edit
            QCOMPARE(qint64(sound->samples[size_t(i)].decodeTime) - qint64(sound->samples[0].decodeTime),
                     packets[i].dts - packets[0].dts);
    }
    const QVector<double> shown = Fixture(path).times;
    QCOMPARE(int(video->samples.size()), int(shown.size()));
    QVERIFY(video->timeScale > 0 && sound->timeScale > 0);

    // The same movie with its sizes' count overrunning the box, then with
    // its movie box zeroed: defined answers.
    const int stsz = int(data.lastIndexOf("stsz"));
    QVERIFY(stsz > 0);
    QByteArray overrun = data;
    overrun[stsz + 8] = char(0x7F);
    {
        WindowReader reader(overrun.constData(), quint64(overrun.size()));
        MovieSampleTables some;
        ReadMovieSampleTables(reader, &some, &why);
        QCOMPARE(int(some.tracks.size()), int(tables.tracks.size()) - 1);
    }
    const int moov = int(data.lastIndexOf("moov"));
    QVERIFY(moov > 4);
    QByteArray lost = data;
    lost.replace(moov - 4, lost.size() - (moov - 4), QByteArray(lost.size() - (moov - 4), '\0'));
    WindowReader reader(lost.constData(), quint64(lost.size()));
    MovieSampleTables none;
    QVERIFY(!ReadMovieSampleTables(reader, &none, &why));
    QVERIFY(none.tracks.empty());
}
