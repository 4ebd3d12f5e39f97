// The AVI road on ffmpeg's AVI and DivX files (cut tail, zeroed head with a
// reference; ffprobe and ffmpeg as oracles) and on small AVIs built here
// byte by byte for the header search, the chunk index and the writer.
#include "RebuildCases.h"
#include "core/ByteOrder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// --- AVIs built here -----------------------------------------------------------

QByteArray Le32(quint32 v)
{
    QByteArray b(4, '\0');
    WriteLittleEndian32(b.data(), v);
    return b;
}

QByteArray Chunk(const QByteArray &id, const QByteArray &data)
{
    QByteArray c = id + Le32(quint32(data.size())) + data;
    if (data.size() % 2)
        c += '\0';
    return c;
}

QByteArray List(const QByteArray &type, const QByteArray &content)
{
    return "LIST" + Le32(quint32(content.size() + 4)) + type + content;
}

// A stream header of 56 bytes: type, handler, scale and rate, sample size.
QByteArray StreamHeader(const QByteArray &type, quint32 scale, quint32 rate, quint32 sampleSize)
{
    QByteArray h = type + "hndl" + QByteArray(12, '\0') + Le32(scale) + Le32(rate) + Le32(0) + Le32(0)
        + Le32(4096) + Le32(0xFFFFFFFF) + Le32(sampleSize) + QByteArray(8, '\0');
    h.replace(52, 4, QByteArray::fromHex("40010000").left(4)); // frame right 320, bottom 0
    return h;
}

// A video stream list whose format has `formatSize` bytes (a bitmap header
// of 320x240 when it holds one), followed by `after`.
QByteArray VideoList(quint32 formatSize, const QByteArray &after)
{
    QByteArray format(int(formatSize), '\0');
    if (formatSize >= 12) {
        format.replace(0, 4, Le32(40));
        format.replace(4, 4, Le32(320));
        format.replace(8, 4, Le32(240));
    }
    return List("strl", Chunk("strh", StreamHeader("vids", 1, 25, 0)) + Chunk("strf", format) + after);
}

// An audio stream list whose format is the first `formatSize` bytes of a
// 16-bit stereo PCM wave format.
QByteArray AudioList(quint32 sampleSize, int formatSize = 16)
{
    const QByteArray format = QByteArray::fromHex("01000200"
                                                  "44ac0000"
                                                  "10b10200"
                                                  "04001000");
    return List("strl", Chunk("strh", StreamHeader("auds", 1, 44100, sampleSize)) + Chunk("strf", format.left(formatSize))
                            + Chunk("JUNK", QByteArray(8, '\0')));
}

QByteArray Avi(const QByteArray &streamLists, const QByteArray &movi, const QByteArray &tail = QByteArray())
{
    const QByteArray avih = Chunk("avih", QByteArray(56, '\0'));
    const QByteArray body = "AVI " + List("hdrl", avih + streamLists) + List("movi", movi) + tail;
    return "RIFF" + Le32(quint32(body.size())) + body;
}

// `n` chunks of `bytes` bytes each, the identifier given, filled with their number.
QByteArray Chunks(const QByteArray &id, int n, int bytes)
{
    QByteArray out;
    for (int i = 0; i < n; ++i)
        out += Chunk(id, QByteArray(bytes, char('A' + i % 26)));
    return out;
}

// --- Reading a rebuilt AVI -------------------------------------------------------

struct IndexEntry
{
    QByteArray id;
    quint32 flags = 0;
    quint32 offset = 0;
    quint32 size = 0;
};

struct ParsedAvi
{
    QString problem; // empty when the file is consistent
    quint32 frames = 0;
    quint32 streams = 0;
    QList<quint32> lengths; // strh length of each stream
    QList<IndexEntry> index;
};

quint32 At32(const QByteArray &b, qint64 p)
{
    return p + 4 <= b.size() ? ReadLittleEndian32(b.constData() + p) : 0;
}

// Walks the rebuilt file and checks that the RIFF size is the file's, that
// every index entry points at a chunk of its identifier and size inside
// "movi", and that the chunks follow one another without a gap.
ParsedAvi ParseAvi(const QByteArray &b)
{
    ParsedAvi a;
    if (!b.startsWith("RIFF") || At32(b, 4) != quint32(b.size() - 8) || b.mid(8, 4) != "AVI ") {
        a.problem = QStringLiteral("RIFF header or size");
        return a;
    }
    qint64 movi = -1;
    qint64 moviEnd = -1;
    for (qint64 p = 12; p + 8 <= b.size();) {
        const QByteArray id = b.mid(int(p), 4);
        const quint32 size = At32(b, p + 4);
        if (id == "LIST" && b.mid(int(p + 8), 4) == "hdrl") {
            const qint64 end = p + 8 + size;
            for (qint64 q = p + 12; q + 8 <= end;) {
                const QByteArray inner = b.mid(int(q), 4);
                const quint32 innerSize = At32(b, q + 4);
                if (inner == "avih") {
                    a.frames = At32(b, q + 8 + 16);
                    a.streams = At32(b, q + 8 + 24);
                    q += 8 + innerSize;
                } else if (inner == "LIST") {
                    a.lengths << At32(b, q + 12 + 8 + 32); // "strl", then "strh" and its size
                    q += 8 + innerSize;
                } else {
                    a.problem = QStringLiteral("unexpected chunk in hdrl");
                    return a;
                }
            }
        } else if (id == "LIST" && b.mid(int(p + 8), 4) == "movi") {
            movi = p + 8;
            moviEnd = p + 8 + size;
        } else if (id == "idx1") {
            for (qint64 e = p + 8; e + 16 <= p + 8 + size; e += 16)
                a.index << IndexEntry{b.mid(int(e), 4), At32(b, e + 4), At32(b, e + 8), At32(b, e + 12)};
        }
        p += 8 + size + (size & 1);
    }
    if (movi < 0) {
        a.problem = QStringLiteral("no movi list");
        return a;
    }
    qint64 expected = movi + 4;
    for (const IndexEntry &e : a.index) {
        if (movi + e.offset != expected || b.mid(int(expected), 4) != e.id || At32(b, expected + 4) != e.size) {
            a.problem = QStringLiteral("index entry at %1 does not match the chunk there").arg(e.offset);
            return a;
        }
        expected += 8 + e.size + (e.size & 1);
    }
    if (expected != moviEnd)
        a.problem = QStringLiteral("movi size");
    return a;
}

QString Describe(const IndexEntry &e)
{
    return QStringLiteral("%1 %2 %3 %4").arg(QString::fromLatin1(e.id)).arg(e.flags, 0, 16).arg(e.offset).arg(e.size);
}

} // namespace

class TestAviRebuild : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { gVideoRepair.Reset(); }
    void ffmpegFiles_data();
    void ffmpegFiles();
    void builtFiles_data();
    void builtFiles();
    void audioFormatSizes_data();
    void audioFormatSizes();
    void twoVideosInOneJob();
    void badInput_data();
    void badInput();
    void stopDuringIndexing();

private:
    QTemporaryDir m_root;
    QString m_cases;
};

void TestAviRebuild::initTestCase()
{
    m_cases = m_root.filePath(QStringLiteral("cases"));
    MakeRebuildCases(m_cases, {QStringLiteral("avi")});
}

void TestAviRebuild::ffmpegFiles_data()
{
    QTest::addColumn<QString>("damaged");
    QTest::addColumn<QString>("reference"); // empty: none
    QTest::addColumn<QString>("original");
    QTest::addColumn<QStringList>("codecs"); // codec/tag of each stream, as the original's
    QTest::addColumn<int>("videoPackets");
    QTest::addColumn<int>("audioPackets");
    QTest::addColumn<int>("videoKnown"); // packets equal to one of the original's
    QTest::addColumn<int>("audioKnown");

    const QStringList xvid{"mpeg4/xvid", "mp3/U[0][0][0]"};
    const QStringList mjpeg{"mjpeg/MJPG", "pcm_s16le/[1][0][0][0]"};
    const QStringList divx{"mpeg4/DIVX", "mp3/U[0][0][0]"};
    // A 70 % cut loses the old index and the tail; the chunk the cut went
    // through is copied with zeros in place of the lost bytes.
    QTest::newRow("xvid cut at 70 %") << "xvid_cut.avi" << "" << "xvid.avi" << xvid << 132 << 203 << 132 << 202;
    QTest::newRow("mjpeg cut at 70 %") << "mjpeg_cut.avi" << "" << "mjpeg.avi" << mjpeg << 140 << 240 << 139 << 240;
    QTest::newRow("divx cut at 70 %") << "clip_cut.divx" << "" << "clip.divx" << divx << 132 << 203 << 132 << 202;
    // The zeroed head takes every stream header from the reference.
    QTest::newRow("xvid head zeroed, reference") << "xvid_head.avi" << "ref_xvid.avi" << "xvid.avi" << xvid << 200 << 308 << 200 << 308;
    QTest::newRow("mjpeg head zeroed, reference") << "mjpeg_head.AVI" << "ref_mjpeg.avi" << "mjpeg.avi" << mjpeg << 200 << 345 << 200 << 345;
    QTest::newRow("divx head zeroed, reference") << "clip_head.DIVX" << "ref_clip.divx" << "clip.divx" << divx << 200 << 308 << 200 << 308;
    QTest::newRow("intact divx") << "clip.divx" << "" << "clip.divx" << divx << 200 << 308 << 200 << 308;
}

void TestAviRebuild::ffmpegFiles()
{
    QFETCH(QString, damaged);
    QFETCH(QString, reference);
    QFETCH(QString, original);
    QFETCH(QStringList, codecs);
    QFETCH(int, videoPackets);
    QFETCH(int, audioPackets);
    QFETCH(int, videoKnown);
    QFETCH(int, audioKnown);

    QTemporaryDir out;
    const QString repaired = RepairCase(m_cases, damaged, reference, out.path());
    if (repaired.isEmpty())
        return;

    const ParsedAvi parsed = ParseAvi(ReadFileBytes(repaired));
    QVERIFY2(parsed.problem.isEmpty(), qPrintable(parsed.problem));
    const ProbedVideo probed = Probe(repaired);
    QStringList got;
    for (const ProbedStream &s : probed.streams)
        got << s.codec + QLatin1Char('/') + s.tag;
    QCOMPARE(got, codecs);
    QCOMPARE(probed.streams[0].packets, videoPackets);
    QCOMPARE(probed.streams[1].packets, audioPackets);

    const QString source = m_cases + QLatin1Char('/') + original;
    QCOMPARE(CountKnown(PacketHashes(repaired, QStringLiteral("v")), PacketHashes(source, QStringLiteral("v"))), videoKnown);
    QCOMPARE(CountKnown(PacketHashes(repaired, QStringLiteral("a")), PacketHashes(source, QStringLiteral("a"))), audioKnown);
    // It decodes without an error, and the video lasts as long as its
    // surviving frames (25 a second).
    QCOMPARE(DecodeErrors(repaired), QStringList());
    QVERIFY2(qAbs(probed.streams[0].duration - videoKnown / 25.0) <= 0.1, qPrintable(QString::number(probed.streams[0].duration)));
}

void TestAviRebuild::builtFiles_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("outcome"); // "written" (its made-up frames do not decode), or the reason it was not
    QTest::addColumn<quint32>("streams");
    QTest::addColumn<QStringList>("entries"); // "k=id flags offset size" for the entries checked
    QTest::addColumn<int>("entryCount");
    QTest::addColumn<qint64>("audioLength"); // -1: not checked

    const QByteArray junk = Chunk("JUNK", QByteArray(16, '\0'));
    const QByteArray filler = Chunk("JUNK", QByteArray(4000, '\0'));
    const QByteArray noHeaders = QStringLiteral("no usable stream headers in the first tenth of the video").toLatin1();

    // 2050 video chunks with an audio chunk after every 512th.
    QByteArray many;
    for (int i = 0; i < 2050; ++i) {
        many += Chunk("00dc", QByteArray(4, 'v'));
        if (i % 512 == 0)
            many += Chunk("01wb", QByteArray(8, 'a'));
    }
    QTest::newRow("key frames: 1st, 1025th, 2049th video chunk and every audio chunk")
        << Avi(VideoList(40, junk) + AudioList(4), many) << "written" << 2u
        << QStringList{"0=00dc 10 4 4", "1=01wb 10 16 8", "2=00dc 0 32 4", "1026=00dc 10 12324 4",
                       "2052=00dc 10 24644 4", "2053=01wb 10 24656 8", "2054=00dc 0 24672 4"}
        << 2055 << qint64(5 * 8 / 4);
    QTest::newRow("odd sizes keep their pad byte")
        << Avi(VideoList(40, junk), Chunk("00dc", "abcde") + Chunk("00db", "xyz") + Chunk("00dc", "1234") + filler)
        << "written" << 1u << QStringList{"0=00dc 10 4 5", "1=00db 0 18 3", "2=00dc 0 30 4"} << 3 << qint64(-1);
    QTest::newRow("indexing ends at idx1")
        << Avi(VideoList(40, junk), Chunks("00dc", 3, 100) + filler, Chunk("idx1", Chunks("00dc", 2, 0)) + Chunks("00dc", 5, 100))
        << "written" << 1u << QStringList{"2=00dc 0 220 100"} << 3 << qint64(-1);
    QTest::newRow("implausible sizes are stepped over")
        // 2, 16 and 18 are no chunk sizes (idx1 flags look like them); a
        // size of a quarter of the file or more is not taken either.
        << Avi(VideoList(40, junk), "00dc" + Le32(16) + Chunk("00dc", "inner") + "00db" + Le32(2) + "00dc" + Le32(18)
                                    + "00dc" + Le32(1000000) + Chunk("00dc", "after") + filler)
        << "written" << 1u << QStringList{"0=00dc 10 4 5", "1=00dc 0 18 5"} << 2 << qint64(-1);
    QTest::newRow("format followed by four zero bytes")
        << Avi(VideoList(40, QByteArray(4, '\0')), Chunks("00dc", 2, 10) + filler) << "written" << 1u << QStringList{} << 2 << qint64(-1);
    QTest::newRow("format followed by LIST")
        << Avi(VideoList(40, List("odml", QByteArray(8, '\0'))), Chunks("00dc", 2, 10) + filler) << "written" << 1u
        << QStringList{} << 2 << qint64(-1);
    QTest::newRow("format followed by an unknown chunk")
        << Avi(VideoList(40, Chunk("abcd", QByteArray(8, '\0'))), Chunks("00dc", 2, 10) + filler)
        << QString::fromLatin1(noHeaders) << 0u << QStringList{} << 0 << qint64(-1);
    QTest::newRow("sound only after the first tenth: one stream")
        << Avi(VideoList(40, junk) + AudioList(4), Chunks("00dc", 2, 10) + filler + Chunks("01wb", 3, 10)) << "written" << 1u
        << QStringList{"2=01wb 10 40 10"} << 5 << qint64(-1);
    QTest::newRow("sound without an audio stream header")
        << Avi(VideoList(40, junk), Chunks("01wb", 2, 10) + filler) << QString::fromLatin1(noHeaders) << 0u << QStringList{} << 0 << qint64(-1);
    QTest::newRow("audio length of MP3: its chunks")
        << Avi(VideoList(40, junk) + AudioList(0), Chunks("00dc", 2, 10) + Chunks("01wb", 3, 417) + filler) << "written" << 2u
        << QStringList{} << 5 << qint64(3);
    QTest::newRow("video format shorter than 40 bytes")
        << Avi(VideoList(24, junk), Chunks("00dc", 2, 10) + filler) << "the video format is shorter than 40 bytes" << 0u
        << QStringList{} << 0 << qint64(-1);
    QTest::newRow("format size past the end of the file")
        << Avi(List("strl", Chunk("strh", StreamHeader("vids", 1, 25, 0)) + "strf" + Le32(0x10000000)), filler + filler)
        << QString::fromLatin1(noHeaders) << 0u << QStringList{} << 0 << qint64(-1);
}

void TestAviRebuild::builtFiles()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, outcome);
    QFETCH(quint32, streams);
    QFETCH(QStringList, entries);
    QFETCH(int, entryCount);
    QFETCH(qint64, audioLength);

    QTemporaryDir dir;
    const QByteArray rebuilt = RepairBuiltExpecting(dir.path(), QStringLiteral("built.avi"), file, QByteArray(), QStringLiteral("AVI"), outcome);
    if (outcome != QLatin1String("written") || QTest::currentTestFailed())
        return;
    const ParsedAvi a = ParseAvi(rebuilt);
    QVERIFY2(a.problem.isEmpty(), qPrintable(a.problem));
    QCOMPARE(a.streams, streams);
    QCOMPARE(a.index.size(), entryCount);
    int video = 0;
    for (const IndexEntry &e : a.index)
        video += e.id.startsWith("00") ? 1 : 0;
    QCOMPARE(a.frames, quint32(video));
    QCOMPARE(a.lengths.size(), int(streams));
    QCOMPARE(a.lengths[0], quint32(video));
    for (const QString &check : entries) {
        const int k = check.section(QLatin1Char('='), 0, 0).toInt();
        QVERIFY(k < a.index.size());
        QCOMPARE(Describe(a.index[k]), check.section(QLatin1Char('='), 1));
    }
    if (audioLength >= 0)
        QCOMPARE(qint64(a.lengths[1]), audioLength);
}

void TestAviRebuild::audioFormatSizes_data()
{
    QTest::addColumn<int>("formatSize");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QStringList>("codecs"); // ffprobe's, of the repaired file
    const QString tooShort = QStringLiteral("the audio format is shorter than 14 bytes");
    // An empty format once came out as a stream list without its "strf",
    // while the list and RIFF sizes still counted it.
    QTest::newRow("empty") << 0 << tooShort << QStringList();
    QTest::newRow("12 bytes") << 12 << tooShort << QStringList();
    // Without the bits per sample ffmpeg reads 8-bit sound. The made-up
    // pictures are no JPEGs: written, but no repair.
    QTest::newRow("14 bytes") << 14 << "written" << QStringList{"mjpeg", "pcm_u8"};
    QTest::newRow("16 bytes") << 16 << "written" << QStringList{"mjpeg", "pcm_s16le"};
}

// The sound's format must hold a wave format's fields; what is written is
// whole and a player reads both streams, every chunk a packet.
void TestAviRebuild::audioFormatSizes()
{
    QFETCH(int, formatSize);
    QFETCH(QString, outcome);
    QFETCH(QStringList, codecs);
    if (!codecs.isEmpty() && QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty())
        QSKIP("ffprobe is not installed");
    QByteArray video = VideoList(40, Chunk("JUNK", QByteArray(16, '\0')));
    video.replace(video.indexOf("strf") + 8 + 16, 4, "MJPG"); // the bitmap header's compression
    const QByteArray file = Avi(video + AudioList(4, formatSize),
                                Chunks("00dc", 3, 10) + Chunks("01wb", 3, 8) + Chunk("JUNK", QByteArray(4000, '\0')));
    QTemporaryDir dir;
    const QByteArray rebuilt = RepairBuiltExpecting(dir.path(), QStringLiteral("sound.avi"), file, QByteArray(), QStringLiteral("AVI"), outcome);
    if (codecs.isEmpty() || QTest::currentTestFailed())
        return;
    const ParsedAvi a = ParseAvi(rebuilt);
    QVERIFY2(a.problem.isEmpty(), qPrintable(a.problem));
    const ProbedVideo probed = Probe(dir.filePath(QStringLiteral("Repaired/sound.avi")));
    QStringList got;
    for (const ProbedStream &s : probed.streams)
        got << s.codec;
    QCOMPARE(got, codecs);
    QCOMPARE(probed.streams[0].packets, 3);
    QCOMPARE(probed.streams[1].packets, 3);
}

// The counters start afresh for each video: the second file's audio length
// counts only its own chunks. Their made-up frames do not decode, so
// neither is a repair.
void TestAviRebuild::twoVideosInOneJob()
{
    QTemporaryDir dir;
    const QByteArray filler = Chunk("JUNK", QByteArray(4000, '\0'));
    const QByteArray lists = VideoList(40, Chunk("JUNK", QByteArray(8, '\0'))) + AudioList(4);
    const QString first = dir.filePath(QStringLiteral("first.avi"));
    const QString second = dir.filePath(QStringLiteral("second.avi"));
    QVERIFY(WriteFileBytes(first, Avi(lists, Chunks("00dc", 3, 10) + Chunks("01wb", 5, 400) + filler)));
    QVERIFY(WriteFileBytes(second, Avi(lists, Chunks("00dc", 2, 10) + Chunks("01wb", 1, 400) + filler)));
    const auto reports = RunVideoRepairJob({first, second}, QString(), QString());
    QCOMPARE(int(reports.size()), 2);
    CheckUndecodable(reports[0], QStringLiteral("AVI"));
    CheckUndecodable(reports[1], QStringLiteral("AVI"));
    const ParsedAvi a = ParseAvi(ReadFileBytes(dir.filePath(QStringLiteral("Repaired/first.avi"))));
    const ParsedAvi b = ParseAvi(ReadFileBytes(dir.filePath(QStringLiteral("Repaired/second.avi"))));
    QVERIFY(a.problem.isEmpty() && b.problem.isEmpty());
    QCOMPARE(a.lengths, (QList<quint32>{3, 5 * 400 / 4}));
    QCOMPARE(b.lengths, (QList<quint32>{2, 400 / 4}));
    QCOMPARE(a.index.size(), 8);
    QCOMPARE(b.index.size(), 3);
}

void TestAviRebuild::badInput_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("detail");
    const QString noHeaders = QStringLiteral("AVI: no usable stream headers in the first tenth of the video");
    QTest::newRow("zeroed") << "zeroed" << noHeaders;
    QTest::newRow("random") << "random" << noHeaders;
    QTest::newRow("truncated in the header list") << "cut:xvid.avi:200" << noHeaders;
    QTest::newRow("empty") << "empty" << noHeaders;
    QTest::newRow("4 GiB of zeros, sparse") << "sparse" << noHeaders;
    // Chunks of 1.2 GiB each in a sparse 5 GiB file: a RIFF size above
    // 32 bits cannot be written.
    QTest::newRow("more than 4 GiB of chunks") << "huge" << QStringLiteral("AVI: too large for one AVI");
}

void TestAviRebuild::badInput()
{
    QFETCH(QString, kind);
    QFETCH(QString, detail);
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("bad.avi"));
    QFile f(input);
    QVERIFY(f.open(QIODevice::WriteOnly));
    if (kind == QLatin1String("sparse")) {
        QVERIFY(f.resize(qint64(4) << 30));
    } else if (kind == QLatin1String("huge")) {
        const quint32 chunk = 1200u << 20;
        f.write(Avi(VideoList(40, Chunk("JUNK", QByteArray(8, '\0'))), QByteArray()));
        for (int i = 0; i < 4; ++i) {
            const qint64 at = f.size();
            f.write("00dc" + Le32(chunk));
            QVERIFY(f.resize(at + 8 + chunk));
            QVERIFY(f.seek(f.size()));
        }
        QVERIFY(f.resize(qint64(5) << 30));
    } else {
        f.write(BadInputBytes(kind, m_cases));
    }
    f.close();
    const bool sparse = kind == QLatin1String("sparse") || kind == QLatin1String("huge");
    CheckRefused(input, detail, QString(), sparse ? QByteArray() : ReadFileBytes(input));
}

// A stop while the chunks are indexed: no status, no repaired file, and
// the index work file is gone.
void TestAviRebuild::stopDuringIndexing()
{
    QTemporaryDir out;
    gVideoRepair.CustomRepairFolder.Set(out.path());
    ThreadVideoRepair t;
    QList<bool> statuses;
    QObject::connect(&t, &ThreadVideoRepair::WriteAVIFileStatus, &t, [&](bool ok, const QString &) { statuses << ok; },
                     Qt::DirectConnection);
    // The index sets the bar to the video's size: stop there.
    QObject::connect(&t, &ThreadVideoRepair::SetProgressBarRange, &t,
                     [](quint32 range) {
                         if (range != 500000)
                             gVideoRepair.RepairStopRequested = true;
                     },
                     Qt::DirectConnection);
    QEventLoop loop;
    QObject::connect(&t, &ThreadVideoRepair::ProcessAborted, &loop, &QEventLoop::quit);
    QObject::connect(&t, &ThreadVideoRepair::RepairFinish, &loop, &QEventLoop::quit);
    t.RepairFiles({m_cases + QStringLiteral("/xvid_cut.avi")});
    loop.exec();
    QVERIFY(t.wait(60000));
    QVERIFY(statuses.isEmpty());
    QCOMPARE(WorkFiles(out.path()), QStringList());
}

QTEST_GUILESS_MAIN(TestAviRebuild)
#include "tst_avi_rebuild.moc"
