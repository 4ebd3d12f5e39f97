// The sample indexes of H.264 movies with big-endian PCM sound, of 3GP
// movies and of ProRes movies: the records they write for ffmpeg's movies
// against the movies' own sample tables, the movies rebuilt from them, and
// files built here for the rules of each scan.
#include "IndexScanChecks.h"
#include "MovieBuilder.h"
#include "RebuildCases.h"
#include "tests/support/ProgramOutput.h"
#include "tests/support/TestPaths.h"
#include "video_repair/engine/IndexScan.h"
#include "video_repair/engine/ProResIndex.h"
#include "video_repair/engine/ThreeGppIndex.h"
#include "video_repair/engine/TwosIndex.h"
#include "video_repair/engine/WindowReader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The scan named "twos" (with the metadata sample size `metadata`), "3gp"
// or "prores".
IndexScanRun NamedScan(const QString &scan, quint32 metadata = 0)
{
    if (scan == QLatin1String("twos"))
        return [metadata](WindowReader &reader, const IndexScanSink &sink) { return IndexAvcWithPcm(reader, metadata, sink); };
    return scan == QLatin1String("3gp") ? IndexScanRun(Index3gpSamples) : IndexScanRun(IndexProResSamples);
}

QStringList Scan(const QString &scan, const QByteArray &bytes, quint32 metadata = 0)
{
    return ScanRecords(bytes, NamedScan(scan, metadata));
}

// The samples of `movie` in file order from its own tables (one per chunk
// for PCM), as records.
QStringList Samples(const QString &movie)
{
    QStringList samples;
    const QJsonArray all = QJsonDocument::fromJson(RunProgramBytes(QStringLiteral("python3"), {FixtureScript(QStringLiteral("mp4_boxes.py")),
                                                                                              QStringLiteral("samples"), movie}))
                               .array();
    for (const QJsonValue &s : all) {
        const QJsonArray a = s.toArray();
        samples << RecordText(a[2].toString() == QLatin1String("vide") ? SampleKind::Video : SampleKind::Audio, quint64(a[0].toDouble()),
                          quint64(a[1].toDouble()));
    }
    return samples;
}

using movie::Box;
const auto Be32 = movie::U32;

// An H.264 unit of `bytes` bytes after its length, header byte `kind`.
QByteArray Unit(quint8 kind, int bytes)
{
    return Be32(quint32(bytes)) + char(kind) + QByteArray(bytes - 1, 'u');
}

const QByteArray kDelimiter = QByteArray::fromHex("000000020930");

// PCM of `bytes` bytes that holds no marker of any scan.
QByteArray Pcm(int bytes)
{
    return QByteArray(bytes, 'p');
}

// A ProRes frame of `bytes` bytes.
QByteArray ProResFrame(int bytes)
{
    return Be32(quint32(bytes)) + "icpf" + QByteArray(bytes - 8, 'f');
}

// An MPEG-4 frame of `bytes` bytes.
QByteArray Vop(int bytes)
{
    return QByteArray::fromHex("000001B6") + QByteArray(bytes - 4, 'v');
}

QByteArray Be64(quint64 v)
{
    QByteArray b(8, '\0');
    qToBigEndian<quint64>(v, b.data());
    return b;
}

// Box(), with its body given as a list of boxes.
QByteArray Boxes(const char *type, const QList<QByteArray> &children)
{
    QByteArray body;
    for (const QByteArray &c : children)
        body += c;
    return Box(type, body);
}

// A movie whose one track has the media header `header` and a sample size
// box of fixed size `sampleSize`.
QByteArray TrackMovie(const char *header, quint32 sampleSize)
{
    const QByteArray stsz = Box("stsz", Be32(0) + Be32(sampleSize) + Be32(10));
    return Boxes("moov", {Box("mvhd", QByteArray(100, '\0')),
                          Boxes("trak", {Box("tkhd", QByteArray(84, '\0')),
                                         Boxes("mdia", {Box("mdhd", QByteArray(24, '\0')),
                                                        Boxes("minf", {Box(header, QByteArray(4, '\0')), Boxes("stbl", {stsz})})})})});
}

// An access unit: delimiter and one slice of `bytes` bytes.
QByteArray AccessUnit(int bytes = 20)
{
    return kDelimiter + Unit(0x41, bytes);
}

} // namespace

class TestMovieIndexes : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { gVideoRepair.Reset(); }
    void ffmpegMovies_data();
    void ffmpegMovies();
    void threeGppMovies_data();
    void threeGppMovies();
    void repairedMovies_data();
    void repairedMovies();
    void twosFiles_data();
    void twosFiles();
    void threeGppFiles_data();
    void threeGppFiles();
    void proResFiles_data();
    void proResFiles();
    void walk_data();
    void walk();
    void stopAndFailedRecords_data();
    void stopAndFailedRecords();

private:
    QTemporaryDir m_root;
    QString m_cases;
};

void TestMovieIndexes::initTestCase()
{
    m_cases = m_root.filePath(QStringLiteral("cases"));
    MakeVideoCases(m_cases, {"twos.mov", "twos_cut.mov", "twos_mdat_zeroed.mov", "ref_twos.mov", "prores_twos.mov", "prores_cut.mov",
                               "prores_mdat_zeroed.mov", "ref_prores.mov", "mpeg4_vo.3gp", "h263_vo.3gp", "ref_mpeg4.3gp", "mpeg4_vo_cut.3gp",
                               "mpeg4_vo_mdat_zeroed.3gp"});
}

void TestMovieIndexes::ffmpegMovies_data()
{
    QTest::addColumn<QString>("scan");
    QTest::addColumn<QString>("movie");
    QTest::addColumn<QString>("intact");
    QTest::addColumn<bool>("lastFrameLost");
    // ffmpeg writes each first H.264 sample as SEI, delimiter, IDR slice:
    // the first record starts at the delimiter. The last frame of a movie
    // cut at the end of its "mdat" runs to the end and is not recorded.
    QTest::newRow("twos") << "twos" << "twos.mov" << "twos.mov" << false;
    QTest::newRow("twos, moov cut away") << "twos" << "twos_cut.mov" << "twos.mov" << true;
    QTest::newRow("twos, mdat size zeroed") << "twos" << "twos_mdat_zeroed.mov" << "twos.mov" << false;
    // The PCM follows each frame without zero padding: no sound is found.
    QTest::newRow("prores") << "prores" << "prores_twos.mov" << "prores_twos.mov" << false;
    QTest::newRow("prores, moov cut away") << "prores" << "prores_cut.mov" << "prores_twos.mov" << false;
}

// Every sample of the intact movie is recorded where its tables have it.
void TestMovieIndexes::ffmpegMovies()
{
    QFETCH(QString, scan);
    QFETCH(QString, movie);
    QFETCH(bool, lastFrameLost);
    QFETCH(QString, intact);
    const QStringList records = Scan(scan, ReadFileBytes(m_cases + QLatin1Char('/') + movie));
    QStringList expected = Samples(m_cases + QLatin1Char('/') + intact);
    if (scan == QLatin1String("prores"))
        expected = expected.filter(QRegularExpression(QStringLiteral("^v")));
    QCOMPARE(expected.size(), scan == QLatin1String("twos") ? 186 : 180);
    if (lastFrameLost)
        expected.removeLast();
    if (scan == QLatin1String("twos")) {
        // The first sample, from its delimiter on.
        const quint64 start = expected[0].section(QLatin1Char(' '), 1).section(QLatin1Char('+'), 0, 0).toULongLong();
        const quint64 size = expected[0].section(QLatin1Char('+'), 1).toULongLong();
        const QByteArray bytes = ReadFileBytes(m_cases + QLatin1Char('/') + movie);
        const quint64 delimiter = quint64(bytes.indexOf(kDelimiter.left(5), int(start)));
        expected[0] = RecordText(SampleKind::Video, delimiter, start + size - delimiter);
    }
    QCOMPARE(records, expected);
}

void TestMovieIndexes::threeGppMovies_data()
{
    QTest::addColumn<QString>("movie");
    QTest::addColumn<QString>("intact");
    QTest::addColumn<int>("exact");
    // 90 frames, the last running into the movie box. MPEG-4: the first
    // record starts at its object plane (the headers before it are in the
    // sample entry) and a group-of-planes header (00 00 01 B3) before a
    // plane joins the frame before it.
    QTest::newRow("mpeg4") << "mpeg4_vo.3gp" << "mpeg4_vo.3gp" << 71;
    QTest::newRow("mpeg4, mdat size zeroed") << "mpeg4_vo_mdat_zeroed.3gp" << "mpeg4_vo.3gp" << 71;
    QTest::newRow("h263") << "h263_vo.3gp" << "h263_vo.3gp" << 85;
}

// Every frame but the last is recorded from its start; a few are cut short
// where their last bytes pass for speech frames.
void TestMovieIndexes::threeGppMovies()
{
    QFETCH(QString, movie);
    QFETCH(QString, intact);
    QFETCH(int, exact);
    const QString path = m_cases + QLatin1Char('/') + movie;
    const QStringList records = Scan(QStringLiteral("3gp"), ReadFileBytes(path)).filter(QRegularExpression(QStringLiteral("^v")));
    const QStringList samples = Samples(m_cases + QLatin1Char('/') + intact).filter(QRegularExpression(QStringLiteral("^v")));
    QCOMPARE(samples.size(), 90);
    QCOMPARE(records.size(), 89);
    int same = 0;
    for (int i = 0; i < records.size(); ++i) {
        same += records[i] == samples[i] ? 1 : 0;
        // Within its sample (or 7 bytes on, over the next frame's
        // group-of-planes header).
        const quint64 start = records[i].section(QLatin1Char(' '), 1).section(QLatin1Char('+'), 0, 0).toULongLong();
        const quint64 end = start + records[i].section(QLatin1Char('+'), 1).toULongLong();
        const quint64 sampleStart = samples[i].section(QLatin1Char(' '), 1).section(QLatin1Char('+'), 0, 0).toULongLong();
        const quint64 sampleEnd = sampleStart + samples[i].section(QLatin1Char('+'), 1).toULongLong();
        QVERIFY2(start >= sampleStart && start < sampleEnd && end <= sampleEnd + 7, qPrintable(records[i] + QStringLiteral(" / ") + samples[i]));
    }
    QCOMPARE(same, exact);
}
void TestMovieIndexes::repairedMovies_data()
{
    QTest::addColumn<QString>("damaged");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("intact");
    QTest::addColumn<int>("frames");
    QTest::newRow("twos, moov cut away") << "twos_cut.mov" << "ref_twos.mov" << "twos.mov" << 179;
    QTest::newRow("twos, mdat size zeroed") << "twos_mdat_zeroed.mov" << "" << "twos.mov" << 180;
    QTest::newRow("prores, moov cut away") << "prores_cut.mov" << "ref_prores.mov" << "prores_twos.mov" << 180;
    QTest::newRow("prores, mdat size zeroed") << "prores_mdat_zeroed.mov" << "" << "prores_twos.mov" << 180;
    QTest::newRow("3gp, moov cut away") << "mpeg4_vo_cut.3gp" << "ref_mpeg4.3gp" << "mpeg4_vo.3gp" << 89;
    QTest::newRow("3gp, mdat size zeroed") << "mpeg4_vo_mdat_zeroed.3gp" << "" << "mpeg4_vo.3gp" << 89;
}

// The movie rebuilt from the index through the repair job: its frames
// decode as the intact movie's and the PCM is the intact movie's, byte for
// byte. The 3GP index cuts frames short: the file is left, but the check
// finds it does not decode cleanly, so it is no repair.
void TestMovieIndexes::repairedMovies()
{
    QFETCH(QString, damaged);
    QFETCH(QString, reference);
    QFETCH(QString, intact);
    QFETCH(int, frames);
    QTemporaryDir out;
    const QString repaired = RepairCase(m_cases, damaged, reference, out.path(), !damaged.endsWith(QLatin1String(".3gp")));
    if (repaired.isEmpty())
        return;
    const QString original = m_cases + QLatin1Char('/') + intact;
    const QStringList decoded = PacketHashes(repaired, QStringLiteral("v"), true);
    QCOMPARE(decoded.size(), frames);
    if (!damaged.endsWith(QLatin1String(".3gp"))) {
        QCOMPARE(decoded, PacketHashes(original, QStringLiteral("v"), true).mid(0, frames));
        QCOMPARE(DecodeErrors(repaired), QStringList());
    }
    if (damaged.startsWith(QLatin1String("twos"))) {
        const auto pcm = [](const QString &file) {
            return RunProgramBytes(QStringLiteral("ffmpeg"), {"-v", "error", "-i", file, "-map", "0:a", "-c", "copy", "-f", "s16be", "-"});
        };
        const QByteArray sound = pcm(original);
        QCOMPARE(sound.size(), 6 * 192000);
        QVERIFY(pcm(repaired) == sound);
    }
}

void TestMovieIndexes::twosFiles_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<quint32>("metadata");
    QTest::addColumn<QStringList>("records");

    const QByteArray wide = Box("wide", {});
    // Each access unit is closed by the sound chunk behind it.
    QTest::newRow("SEI, IDR and two slices in one access unit")
        << wide + kDelimiter + Unit(0x06, 10) + Unit(0x65, 100) + Unit(0x41, 50) + Unit(0x41, 50) + AccessUnit() + Pcm(150000) << 0u
        << QStringList{"v 8+232", "v 240+30", "a 270+150000"};
    QTest::newRow("0x27 joins an access unit, 0x67 ends it")
        << wide + kDelimiter + Unit(0x27, 10) + Unit(0x41, 20) + AccessUnit() + Unit(0x67, 10) + Pcm(149986) + AccessUnit() << 0u
        << QStringList{"v 8+44", "v 52+30", "a 82+150000"};
    QTest::newRow("nothing before the first delimiter with a slice")
        << wide + AccessUnit() .replace(6 + 4, 1, "\x67") + Pcm(1000) + AccessUnit() + Pcm(200) << 0u
        << QStringList{"v 1038+30", "a 1068+200"};
    QTest::newRow("no delimiter with a slice behind it") << wide + kDelimiter + Unit(0x67, 10) + Pcm(5000) << 0u << QStringList();
    QTest::newRow("later chunks keep the first one's size")
        << wide + AccessUnit() + Pcm(150000) + AccessUnit() + Pcm(160000) + AccessUnit() + Pcm(1000) << 0u
        << QStringList{"v 8+30", "a 38+150000", "v 150038+30", "a 150068+150000", "v 310068+30", "a 310098+1000"};
    QTest::newRow("a first chunk is measured from 90000 bytes on")
        << wide + AccessUnit() + Pcm(50000) + AccessUnit() + Pcm(60000) + AccessUnit() + Pcm(500) << 0u
        << QStringList{"v 8+30", "a 38+110030", "v 110068+30", "a 110098+500"};
    QTest::newRow("a movie box ends a chunk 4 bytes early and is stepped over")
        << wide + AccessUnit() + Pcm(150000) + Box("moov", AccessUnit()) + AccessUnit() + Pcm(500) << 0u
        << QStringList{"v 8+30", "a 38+150000", "v 150076+30", "a 150106+500"};
    QTest::newRow("a movie box behind the last access unit is no sound")
        << wide + AccessUnit() + Pcm(150000) + AccessUnit() + Box("moov", Pcm(3000)) << 0u
        << QStringList{"v 8+30", "a 38+150000", "v 150038+30"};
    QTest::newRow("chunks of 100 bytes or less are not recorded")
        << wide + AccessUnit() + Pcm(150000) + AccessUnit() + Pcm(100) << 0u << QStringList{"v 8+30", "a 38+150000", "v 150038+30"};
    QByteArray marker = QByteArray::fromHex("001C0100") + QByteArray(1020, 'm');
    QTest::newRow("a metadata sample of unknown size: 1024 bytes")
        << wide + AccessUnit() + marker + AccessUnit() + Pcm(150000) << 0u << QStringList{"v 8+30", "v 1062+30", "a 1092+150000"};
    QTest::newRow("a metadata sample of the walk's size")
        << wide + AccessUnit() + marker.left(16) + AccessUnit() + Pcm(150000) << 16u << QStringList{"v 8+30", "v 54+30", "a 84+150000"};
    QTest::newRow("a metadata sample ends a chunk")
        << wide + AccessUnit() + Pcm(100000) + QByteArray::fromHex("0000 00B8 6B6B 6164") + QByteArray(8, 'm') + AccessUnit() + Pcm(200) << 16u
        << QStringList{"v 8+30", "a 38+100000", "v 100054+30", "a 100084+200"};
    QTest::newRow("a unit longer than the file takes the rest")
        << wide + kDelimiter + Be32(0x00FFFFFF) + char(0x41) + "slice" + AccessUnit() << 0u << QStringList();
    QTest::newRow("unit length 0: the rest of the file") << wide + kDelimiter + Be32(0) + char(0x65) + Pcm(300) << 0u << QStringList();
    QTest::newRow("empty") << QByteArray() << 0u << QStringList();
}

void TestMovieIndexes::twosFiles()
{
    QFETCH(QByteArray, file);
    QFETCH(quint32, metadata);
    QFETCH(QStringList, records);
    QCOMPARE(Scan(QStringLiteral("twos"), file, metadata), records);
}

void TestMovieIndexes::threeGppFiles_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("records");

    const QByteArray amr32 = '\x3C' + QByteArray(31, 'z');
    QTest::newRow("three speech frames of 32 bytes between two frames")
        << Vop(1000) + amr32 + amr32 + amr32 + Vop(1000) + Vop(10)
        << QStringList{"v 0+1000", "a 1000+32", "a 1032+32", "a 1064+32", "v 1096+1000"};
    // An 18-byte frame is found stepping back by its fourth byte (0x1C at
    // 15 bytes before the next start); one without it stays in the frame.
    QTest::newRow("speech frames of 14 and 18 bytes")
        << Vop(500) + '\x0C' + QByteArray(13, 'z') + Vop(500) + QByteArray::fromHex("1C7A7A1C") + QByteArray(14, 'z') + Vop(500)
               + '\x1C' + QByteArray(17, 'z') + Vop(10)
        << QStringList{"v 0+500", "a 500+14", "v 514+500", "a 1014+18", "v 1032+518"};
    QTest::newRow("the frame runs to the end: not recorded") << Vop(500) << QStringList();
    const QByteArray h263 = QByteArray::fromHex("00008102") + QByteArray(496, 'h');
    QTest::newRow("H.263 pictures") << h263 + h263 + h263 << QStringList{"v 0+500", "v 500+500"};
    QTest::newRow("an H.263 start whose fourth byte is 0 is none")
        << h263 + QByteArray::fromHex("00008100") + QByteArray(96, 'h') + h263 + h263 << QStringList{"v 0+600", "v 600+500"};
    QTest::newRow("64-bit mdat: scanned from 11 bytes after its type")
        << Be32(1) + "mdat" + Be64(2036) + Vop(1000) + Vop(1000) << QStringList{"v 16+1000"};
    QTest::newRow("32-bit mdat: from 4 bytes after its type") << Box("mdat", Vop(1000) + Vop(1000)) << QStringList{"v 8+1000"};
    QTest::newRow("boxes stepped over, a size 0 by one byte")
        << Box("ftyp", Vop(100)) + Be32(0) + "free" + Vop(500) + Vop(10) << QStringList{"v 116+500"};
    QTest::newRow("a movie box ends the scan") << Box("moov", Vop(100) + Vop(100)) + Vop(100) + Vop(10) << QStringList();
    QTest::newRow("no frame start") << QByteArray(5000, 'x') + Box("mdat", QByteArray(3000, 'y')) << QStringList();
}

void TestMovieIndexes::threeGppFiles()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, records);
    QCOMPARE(Scan(QStringLiteral("3gp"), file), records);
}

void TestMovieIndexes::proResFiles_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("records");

    const QByteArray zeros16(16, '\0');
    QTest::newRow("back-to-back frames") << ProResFrame(100) + ProResFrame(200) + ProResFrame(300)
                                         << QStringList{"v 0+100", "v 100+200", "v 300+300"};
    // The frame's cursor lands 4 bytes into the zeros; 10 are left, of
    // which 8 are stepped over: the run starts with the last 2.
    QTest::newRow("zeros are stepped over by fours") << ProResFrame(100) + QByteArray(14, '\0') + Pcm(1001) + ProResFrame(100)
                                                     << QStringList{"v 0+100", "a 112+1003", "v 1115+100"};
    QTest::newRow("a run before zeros is rounded up to 8") << ProResFrame(100) + zeros16 + Pcm(1001) + zeros16 + ProResFrame(100)
                                                           << QStringList{"v 0+100", "a 116+1008", "v 1133+100"};
    QTest::newRow("the frame that ends a run is recorded")
        << ProResFrame(100) + zeros16 + Pcm(1001) + ProResFrame(100) + ProResFrame(100) + zeros16 + Pcm(500) + ProResFrame(100)
        << QStringList{"v 0+100", "a 116+1001", "v 1117+100", "v 1217+100", "a 1333+500", "v 1833+100"};
    QTest::newRow("zeros right before a frame start no run") << ProResFrame(100) + zeros16 + ProResFrame(100)
                                                             << QStringList{"v 0+100", "v 116+100"};
    QTest::newRow("no sound before the first frame") << zeros16 + Pcm(500) + zeros16 + ProResFrame(100) << QStringList{"v 532+100"};
    QTest::newRow("a movie box ends a run and the scan")
        << ProResFrame(100) + zeros16 + Pcm(500) + Box("moov", ProResFrame(100)) << QStringList{"v 0+100", "a 116+500"};
    QTest::newRow("a frame size under 8 is no frame") << Be32(4) + "icpf" + ProResFrame(100) << QStringList{"v 8+100"};
    QTest::newRow("a frame past the end") << ProResFrame(100) + Be32(5000) + "icpf" + Pcm(100) << QStringList{"v 0+100", "v 100+5000"};
    QTest::newRow("no frame") << zeros16 + Pcm(5000) << QStringList();
}

void TestMovieIndexes::proResFiles()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, records);
    QCOMPARE(Scan(QStringLiteral("prores"), file), records);
}

void TestMovieIndexes::walk_data()
{
    QTest::addColumn<QByteArray>("movie");
    QTest::addColumn<bool>("reference");
    QTest::addColumn<quint32>("metadataSize");
    QTest::addColumn<bool>("sound");

    const QByteArray ftyp = Box("ftyp", "qt  \0\0\0\0");
    const QByteArray mdat = Box("mdat", Pcm(500));
    QTest::newRow("metadata track") << ftyp + mdat + TrackMovie("nmhd", 24) << false << 24u << false;
    QTest::newRow("metadata track, reference") << ftyp + TrackMovie("nmhd", 24) + mdat << true << 24u << false;
    QTest::newRow("sound track") << ftyp + mdat + TrackMovie("smhd", 4) << false << 0u << true;
    QTest::newRow("video track") << ftyp + mdat + TrackMovie("vmhd", 4) << false << 0u << false;
    QTest::newRow("64-bit mdat") << ftyp + Be32(1) + "mdat" + Be64(516) + Pcm(500) + TrackMovie("nmhd", 24) << false << 24u << false;
    QTest::newRow("an unknown box ends the walk") << ftyp + Box("junk", {}) + TrackMovie("nmhd", 24) << false << 0u << false;
    QTest::newRow("a box size 0 ends the walk") << ftyp + Be32(0) + "free" + TrackMovie("nmhd", 24) << false << 0u << false;
    QTest::newRow("a box past the end") << ftyp + Box("mdat", Pcm(500)).left(300) << false << 0u << false;
}

void TestMovieIndexes::walk()
{
    QFETCH(QByteArray, movie);
    QFETCH(bool, reference);
    QFETCH(quint32, metadataSize);
    QFETCH(bool, sound);
    WindowReader reader(movie.constData(), quint64(movie.size()));
    const PcmMovieFacts facts = WalkPcmMovie(reader, reference, nullptr);
    QCOMPARE(facts.metadataSampleSize, metadataSize);
    QCOMPARE(facts.hasSound, sound);
}

void TestMovieIndexes::stopAndFailedRecords_data()
{
    QTest::addColumn<QString>("scan");
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("twos") << "twos" << Box("wide", {}) + AccessUnit() + Pcm(150000) + AccessUnit() + Pcm(150000) + AccessUnit() + Pcm(150000);
    QTest::newRow("3gp") << "3gp" << Vop(100) + Vop(100) + Vop(100) + Vop(100);
    QTest::newRow("prores") << "prores" << ProResFrame(100) + ProResFrame(100) + ProResFrame(100);
}

void TestMovieIndexes::stopAndFailedRecords()
{
    QFETCH(QString, scan);
    QFETCH(QByteArray, file);
    CheckStopAndFailedRecord(file, NamedScan(scan));
}

QTEST_GUILESS_MAIN(TestMovieIndexes)
#include "tst_movie_indexes.moc"
