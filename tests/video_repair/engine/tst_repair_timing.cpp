// Repairs with a reference over movies of several frame rates, codecs,
// sound kinds and containers, damaged in the ways damage comes: the
// repaired movie plays at the original's frame rate, shows the frames
// whose samples survived in the original's order, decodes without a
// complaint, and its sound ends with its picture, frame for frame where
// all of it survived.
#include "MovieOracle.h"
#include "VideoOracles.h"
#include "bench/DecodedFrames.h"
#include "bench/VideoRepairJob.h"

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

VideoPackets Packets(const QString &path)
{
    QVector<qint64> pts;
    VideoPackets p;
    for (const QString &line : RunProgram(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                                                      "packet=pts,flags", "-of", "csv=p=0", path})
                                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        pts << line.section(QLatin1Char(','), 0, 0).toLongLong();
        p.key << line.section(QLatin1Char(','), 1).startsWith(QLatin1Char('K'));
    }
    QVector<qint64> sorted = pts;
    std::sort(sorted.begin(), sorted.end());
    for (qint64 t : pts)
        p.rank << int(std::lower_bound(sorted.begin(), sorted.end(), t) - sorted.begin());
    return p;
}

// The sizes of a movie's sound packets, in order.
QStringList SoundPackets(const QString &path)
{
    return RunProgram(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", "a:0", "-show_entries", "packet=size", "-of",
                                                  "csv=p=0", path})
        .replace(QLatin1Char(','), QString())
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

double Number(const QJsonObject &o, const char *key)
{
    return o.value(QLatin1String(key)).toString().toDouble();
}

double Rate(const QString &fraction)
{
    const double d = fraction.section(QLatin1Char('/'), 1).toDouble();
    return d > 0 ? fraction.section(QLatin1Char('/'), 0, 0).toDouble() / d : 0;
}

QStringList VideoDecodeErrors(const QString &path)
{
    QString errors;
    RunProgram(QStringLiteral("ffmpeg"), {"-v", "error", "-nostdin", "-i", path, "-map", "0:v", "-f", "null", "-"}, nullptr, &errors);
    return errors.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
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

private:
    QString m_cases;
    // Per original movie: its decoded frames and its video packets.
    QMap<QString, QStringList> m_frames;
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
}

void TestRepairTiming::repaired_data()
{
    QTest::addColumn<QString>("movie"); // the original; NAME_DAMAGE.EXT is repaired with NAME_ref.EXT
    QTest::addColumn<QString>("damage");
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
            QTest::newRow(qPrintable(row.first + QLatin1Char(' ') + damage)) << row.first << damage;
}

void TestRepairTiming::repaired()
{
    QFETCH(QString, movie);
    QFETCH(QString, damage);
    const QString original = m_cases + QLatin1Char('/') + movie;
    const QString base = movie.section(QLatin1Char('.'), 0, 0), ext = movie.section(QLatin1Char('.'), 1);
    const QString damaged = m_cases + QStringLiteral("/%1_%2.%3").arg(base, damage, ext);
    const QString reference = m_cases + QStringLiteral("/%1_ref.%2").arg(base, ext);
    QTemporaryDir out;
    const std::vector<VideoJobReport> reports = RunVideoRepairJob({damaged}, out.path(), reference);
    QCOMPARE(int(reports.size()), 1);
    QVERIFY2(reports[0].repaired, qPrintable(reports[0].detail));
    const QString repaired = reports[0].outputPath;

    // The sound frames the damage reached come out of the extraction cut
    // wrongly (the route has no way to tell); the picture decodes clean.
    const QStringList errors = damage == QLatin1String("block") ? VideoDecodeErrors(repaired) : DecodeErrors(repaired);
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
    const QJsonObject was = oracle::Stream(original, QStringLiteral("v:0"), QStringLiteral("r_frame_rate,start_time,duration"));
    const QJsonObject is = oracle::Stream(repaired, QStringLiteral("v:0"), QStringLiteral("r_frame_rate,start_time,duration"));
    QCOMPARE(is.value(QStringLiteral("r_frame_rate")).toString(), was.value(QStringLiteral("r_frame_rate")).toString());
    const double frame = 1 / Rate(was.value(QStringLiteral("r_frame_rate")).toString());

    // The frames whose samples survived: those decoded before the first
    // sample the damage reached, and those from the first key frame after
    // it on that are shown after that key frame (its leading pictures
    // refer to pictures before it).
    if (!m_frames.contains(original)) {
        m_frames.insert(original, DecodedFrameHashes(original));
        m_packets.insert(original, Packets(original));
    }
    const QStringList before = m_frames.value(original);
    const QStringList frames = DecodedFrameHashes(repaired);
    const VideoPackets packets = m_packets.value(original);
    QCOMPARE(packets.rank.size(), before.size());
    const int n = before.size();
    int firstLost = n, lastLost = n;
    if (damage == QLatin1String("cut") || damage == QLatin1String("block")) {
        const QJsonArray samples = oracle::Track(oracle::Tracks(original), QStringLiteral("vide")).value(QStringLiteral("samples")).toArray();
        const oracle::TopBox mdat = oracle::Top(original, QStringLiteral("mdat"));
        const qint64 cut = QFileInfo(damaged).size();
        const qint64 hole = qint64(mdat.offset + mdat.size / 2);
        for (int i = 0; i < samples.size(); ++i) {
            const qint64 at = qint64(samples[i].toArray()[0].toDouble());
            const qint64 end = at + qint64(samples[i].toArray()[1].toDouble());
            if (damage == QLatin1String("cut") ? end > cut : end > hole && at < hole + 8192) {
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

    // The sound ends with the picture: within a frame when both survived
    // whole; damage that cut both may leave the pictures decoded ahead of
    // their display (at most the stream's reordering depth) without sound.
    const QJsonObject sound = oracle::Stream(original, QStringLiteral("a:0"), QStringLiteral("codec_name"));
    if (sound.isEmpty())
        return;
    const QJsonObject heard = oracle::Stream(repaired, QStringLiteral("a:0"), QStringLiteral("start_time,duration"));
    QVERIFY(!heard.isEmpty());
    const double videoEnd = Number(is, "start_time") + duration;
    const double soundEnd = Number(heard, "start_time") + Number(heard, "duration");
    qInfo("picture ends at %.3f s, sound at %.3f s", videoEnd, soundEnd);
    QVERIFY(std::abs(videoEnd - soundEnd) <= (firstLost == n ? 1 : 4) * frame + 1e-6);
    // Every AAC frame comes back as one frame when all survived: none
    // merged with the next (its samples lost) nor cut in two, the last one
    // kept.
    if (firstLost == n && sound.value(QStringLiteral("codec_name")).toString() == QLatin1String("aac"))
        QCOMPARE(SoundPackets(repaired), SoundPackets(original));
}

QTEST_GUILESS_MAIN(TestRepairTiming)
#include "tst_repair_timing.moc"
