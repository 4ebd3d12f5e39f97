// The JPEG frame index of Motion JPEG movies: the pictures it finds in
// ffmpeg's movies against ffprobe's packets, the movies rebuilt from it
// (with their own movie box or a reference's), and files built here for
// the skips, the markers and the boxes stepped over.
#include "RebuildCases.h"
#include "video_repair/engine/IndexScan.h"
#include "video_repair/engine/JpegFrameIndex.h"
#include "video_repair/engine/WindowReader.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// The pictures a scan of `bytes` records, as "start+size".
QStringList Scan(const QByteArray &bytes)
{
    WindowReader reader(bytes.constData(), quint64(bytes.size()));
    QStringList records;
    std::atomic<bool> stop{false};
    IndexScanSink sink;
    sink.stop = &stop;
    sink.record = [&](SampleKind kind, quint64 offset, quint64 size) {
        if (kind != SampleKind::Video)
            return false;
        records << QStringLiteral("%1+%2").arg(offset).arg(size);
        return true;
    };
    IndexJpegFrames(reader, sink);
    return records;
}

// ffprobe's video packets of `path` as "pos+size", in file order.
QStringList VideoPackets(const QString &path)
{
    QStringList packets;
    const QString out = RunProgram(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", "v", "-show_entries", "packet=pos,size", "-of",
                                                               "compact=p=0:nk=0", path});
    for (const QString &line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QString pos, size;
        for (const QString &field : line.split(QLatin1Char('|'))) {
            if (field.startsWith(QLatin1String("pos=")))
                pos = field.mid(4);
            else if (field.startsWith(QLatin1String("size=")))
                size = field.mid(5);
        }
        packets << pos + QLatin1Char('+') + size;
    }
    return packets;
}

// A JPEG picture of `size` bytes: start marker FF D8 FF `kind`, filler
// without FF, and the end marker FF D9 unless `ended` is false; `falseEnd`
// > 0 puts an end marker at that offset inside it as well.
QByteArray Picture(int size, quint8 kind = 0xE0, bool ended = true, int falseEnd = 0)
{
    QByteArray p = QByteArray::fromHex("FFD8FF") + char(kind) + QByteArray(size - 4, 'j');
    if (falseEnd > 0)
        p.replace(falseEnd, 2, QByteArray::fromHex("FFD9"));
    if (ended)
        p.replace(size - 2, 2, QByteArray::fromHex("FFD9"));
    return p;
}

QByteArray Box(const char *type, const QByteArray &body)
{
    QByteArray b(4, '\0');
    qToBigEndian<quint32>(quint32(8 + body.size()), b.data());
    return b + type + body;
}

} // namespace

class TestJpegFrameIndex : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { gVideoRepair.Reset(); }
    void ffmpegMovies_data();
    void ffmpegMovies();
    void repairedMovies_data();
    void repairedMovies();
    void builtFiles_data();
    void builtFiles();
    void stopKeepsTheRecordsSoFar();
    void progressRange_data();
    void progressRange();

private:
    QTemporaryDir m_root;
    QString m_cases;
};

void TestJpegFrameIndex::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        QSKIP("ffmpeg is not installed");
    m_cases = m_root.filePath(QStringLiteral("cases"));
    QString error;
    QVERIFY2(RunFixtureScript(QStringLiteral("make_video_cases.sh"),
                              {m_cases, "mjpeg_aac.mov", "ref_mjpeg.mov", "mjpeg_small.mov", "mjpeg_head.mov", "mjpeg_moov_zeroed.mov"},
                              120000, &error),
             qPrintable(error));
}

void TestJpegFrameIndex::ffmpegMovies_data()
{
    QTest::addColumn<QString>("movie");
    QTest::addColumn<QString>("intact");
    QTest::newRow("intact") << "mjpeg_aac.mov" << "mjpeg_aac.mov";
    QTest::newRow("head zeroed") << "mjpeg_head.mov" << "mjpeg_aac.mov";
    QTest::newRow("movie box zeroed") << "mjpeg_moov_zeroed.mov" << "mjpeg_aac.mov";
    // Every picture is shorter than the 5000 bytes skipped at its start:
    // each record runs on to the next picture's end marker.
    QTest::newRow("pictures under 5000 bytes") << "mjpeg_small.mov" << "";
}

// Every picture of the movie, where ffprobe has it.
void TestJpegFrameIndex::ffmpegMovies()
{
    QFETCH(QString, movie);
    QFETCH(QString, intact);
    const QString path = m_cases + QLatin1Char('/') + movie;
    const QStringList packets = VideoPackets(intact.isEmpty() ? path : m_cases + QLatin1Char('/') + intact);
    QCOMPARE(packets.size(), 180);
    QStringList expected = packets;
    if (intact.isEmpty()) {
        expected.clear();
        for (int i = 0; i + 1 < packets.size(); i += 2) {
            const quint64 start = packets[i].section(QLatin1Char('+'), 0, 0).toULongLong();
            const quint64 end = packets[i + 1].section(QLatin1Char('+'), 0, 0).toULongLong() + packets[i + 1].section(QLatin1Char('+'), 1).toULongLong();
            expected << QStringLiteral("%1+%2").arg(start).arg(end - start);
        }
    }
    QCOMPARE(Scan(ReadFileBytes(path)), expected);
}

void TestJpegFrameIndex::repairedMovies_data()
{
    QTest::addColumn<QString>("damaged");
    QTest::addColumn<QString>("reference");
    QTest::newRow("head zeroed") << "mjpeg_head.mov" << "";
    QTest::newRow("movie box zeroed, reference") << "mjpeg_moov_zeroed.mov" << "ref_mjpeg.mov";
}

// The movie rebuilt from the index: every picture, as in the intact movie.
void TestJpegFrameIndex::repairedMovies()
{
    QFETCH(QString, damaged);
    QFETCH(QString, reference);
    QTemporaryDir out;
    const QString repaired = RepairCase(m_cases, damaged, reference, out.path());
    if (repaired.isEmpty())
        return;
    const QString intact = m_cases + QStringLiteral("/mjpeg_aac.mov");
    QCOMPARE(RunProgram(QStringLiteral("ffprobe"), {"-v", "error", "-count_frames", "-select_streams", "v", "-show_entries",
                                                    "stream=codec_name,nb_read_frames", "-of", "csv=p=0", repaired}),
             QStringLiteral("mjpeg,180\n"));
    QCOMPARE(PacketHashes(repaired, QStringLiteral("v")), PacketHashes(intact, QStringLiteral("v")));
    QCOMPARE(DecodeErrors(repaired), QStringList());
}

void TestJpegFrameIndex::builtFiles_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("records");

    QTest::newRow("empty file") << QByteArray() << QStringList();
    QTest::newRow("no picture start") << QByteArray::fromHex("FFD8FFC4") + QByteArray(6000, 'x') + QByteArray::fromHex("FFD9") << QStringList();
    QTest::newRow("FF D8 FF DB and FF D8 FF E1 start pictures") << Picture(6000, 0xDB) + Picture(7000, 0xE1)
                                                                << QStringList{"0+6000", "6000+7000"};
    // An end marker inside the first 5000 bytes is not seen; from the third
    // picture on 88 % of the second picture's 10000 bytes are skipped: an
    // end marker at 8799 is not seen, one at 8800 is.
    QTest::newRow("the skips") << Picture(6000, 0xE0, true, 4998) + Picture(10000) + Picture(9500, 0xE0, true, 8799)
                                      + Picture(9500, 0xE0, true, 8800)
                               << QStringList{"0+6000", "6000+10000", "16000+9500", "25500+8802"};
    QTest::newRow("no end marker: closed at the next start") << Picture(6000, 0xE0, false) + Picture(6000)
                                                             << QStringList{"0+6000", "6000+6000"};
    QTest::newRow("a picture shorter than its skip runs on to the next end marker")
        << Picture(3000) + Picture(3000) + QByteArray(100, 'a') << QStringList{"0+6000"};
    QTest::newRow("a picture open at the end is not recorded") << Picture(6000) + Picture(6000, 0xE0, false) << QStringList{"0+6000"};
    // The scan goes on where a box ends (not 10 bytes after it).
    QTest::newRow("a start 2 bytes after a file type box") << Box("ftyp", QByteArray("qt  \0\0\0\0qt  ", 12)) + "xx" + Picture(6000)
                                                           << QStringList{"22+6000"};
    QTest::newRow("a start right after a movie box") << Box("moov", Picture(6000)) + Picture(6000) << QStringList{"6008+6000"};
    QTest::newRow("inside a track header box") << Box("tkhd", Picture(6000)) + Picture(6000) << QStringList{"6008+6000"};
    QTest::newRow("inside a user data box") << Box("udta", Picture(6000)) << QStringList();
    QTest::newRow("a box size under 8 moves one byte") << QByteArray::fromHex("00000004") + "moov" + Picture(6000) << QStringList{"8+6000"};
    QTest::newRow("a box type at the very start") << "moov" + Picture(6000) << QStringList{"4+6000"};
}

void TestJpegFrameIndex::builtFiles()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, records);
    QCOMPARE(Scan(file), records);
}

// A stop (raised here by the first record) ends the scan; a record that
// cannot be written ends it too, as failed.
void TestJpegFrameIndex::stopKeepsTheRecordsSoFar()
{
    const QByteArray file = Picture(6000) + Picture(6000) + Picture(6000);
    WindowReader reader(file.constData(), quint64(file.size()));
    std::atomic<bool> stop{false};
    int recorded = 0;
    IndexScanSink sink;
    sink.stop = &stop;
    sink.record = [&](SampleKind, quint64, quint64) {
        ++recorded;
        stop = true;
        return true;
    };
    QVERIFY(IndexJpegFrames(reader, sink));
    QCOMPARE(recorded, 1);
    sink.record = [&](SampleKind, quint64, quint64) {
        ++recorded;
        return false;
    };
    stop = false;
    recorded = 0;
    QVERIFY(!IndexJpegFrames(reader, sink));
    QCOMPARE(recorded, 1);
}

void TestJpegFrameIndex::progressRange_data()
{
    QTest::addColumn<quint64>("size");
    QTest::addColumn<quint64>("position");
    QTest::addColumn<quint32>("range");
    QTest::addColumn<quint32>("value");
    QTest::newRow("small") << quint64(1000) << quint64(500) << 1000u << 500u;
    QTest::newRow("2^30") << (quint64(1) << 30) << quint64(12345) << (1u << 30) << 12345u;
    QTest::newRow("above 2^30: capped and scaled") << (quint64(1) << 32) << (quint64(1) << 31) << (1u << 30) << (1u << 29);
}

void TestJpegFrameIndex::progressRange()
{
    QFETCH(quint64, size);
    QFETCH(quint64, position);
    QFETCH(quint32, range);
    QFETCH(quint32, value);
    QList<quint32> ranges, values;
    IndexScanSink sink;
    sink.setRange = [&](quint32 r) { ranges << r; };
    sink.setValue = [&](quint32 v) { values << v; };
    IndexScanProgress progress(sink, size);
    progress.At(position);
    progress.At(position + 1); // within the same MiB: no value
    QCOMPARE(ranges, QList<quint32>{range});
    QCOMPARE(values, QList<quint32>{value});
}

QTEST_GUILESS_MAIN(TestJpegFrameIndex)
#include "tst_jpeg_frame_index.moc"
