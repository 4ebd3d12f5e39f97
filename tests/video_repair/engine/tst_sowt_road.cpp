// The "sowt" road: the unit starts of the reference's first two video
// chunks, the sample index of the damaged movie over built files and over
// ffmpeg's movies (against the intact movie's own tables), the rebuilt
// movie through the whole job, and the remux of a movie whose own table
// is usable.
#include "IndexScanChecks.h"
#include "MovieBuilder.h"
#include "RebuildCases.h"
#include "bench/DecodedFrames.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ProgramOutput.h"
#include "tests/support/TestPaths.h"
#include "video_repair/engine/SampleIndex.h"
#include "video_repair/engine/SowtRoad.h"
#include "video_repair/engine/StartTable.h"
#include "video_repair/engine/WindowReader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using movie::Box;
using movie::Full;
using movie::U32;

QByteArray U64(quint64 v)
{
    QByteArray b(8, '\0');
    WriteBigEndian64(b.data(), v);
    return b;
}

// An H.264 unit of `bytes` bytes behind its length: header byte `kind`,
// then `fill`.
QByteArray Unit(quint8 kind, int bytes, char fill)
{
    return U32(quint32(bytes)) + char(kind) + QByteArray(bytes - 1, fill);
}

const QByteArray kDelimiter = QByteArray::fromHex("000000020910");

// An access unit as cameras write it: delimiter, then a slice.
QByteArray Picture(quint8 kind = 0x41, int bytes = 30, char fill = 'b')
{
    return kDelimiter + Unit(kind, bytes, fill);
}

// Sound that holds no unit start and no box type.
QByteArray Pcm(int bytes)
{
    return QByteArray(bytes, 'p');
}

// The records of the sample index over `bytes` with the start table `table`.
QStringList Index(const QByteArray &bytes, const QByteArray &table)
{
    const StartTable starts(table);
    return ScanRecords(bytes, [&starts](WindowReader &reader, const IndexScanSink &sink) {
        return IndexDamagedSamples(reader, starts, sink);
    });
}

// The distinct 3-byte records of `starts` in first-seen order (what the
// unique-starts filter makes of them).
QByteArray Distinct(const QByteArray &starts)
{
    QByteArray out;
    for (int i = 0; i + 3 <= starts.size(); i += 3) {
        bool seen = false;
        for (int j = 0; j < out.size() && !seen; j += 3)
            seen = out.mid(j, 3) == starts.mid(i, 3);
        if (!seen)
            out += starts.mid(i, 3);
    }
    return out;
}

// A movie whose one video track's chunk table (of type `table`, "stco" or
// "co64") points at `chunks`, laid out one after the other in its "mdat";
// `mediaHeader` "vmhd" makes it a video track.
QByteArray ChunkMovie(const QList<QByteArray> &chunks, const char *table = "stco", const char *mediaHeader = "vmhd",
                      int entries = -1)
{
    const QByteArray ftyp = Box("ftyp", "qt  " + U32(0) + "qt  ");
    QByteArray payload;
    QByteArray offsets;
    const bool wide = qstrcmp(table, "co64") == 0;
    for (const QByteArray &c : chunks) {
        const quint64 at = quint64(ftyp.size() + 8 + payload.size());
        offsets += wide ? U64(at) : U32(quint32(at));
        payload += c;
    }
    const QByteArray stbl = Box("stbl", Full(table, U32(quint32(entries < 0 ? chunks.size() : entries)) + offsets));
    const QByteArray trak = Box("trak", Box("tkhd", QByteArray(84, '\0'))
                                            + Box("mdia", Box("minf", Full(mediaHeader, QByteArray(8, '\0')) + stbl)));
    return ftyp + Box("mdat", payload) + Box("moov", Box("mvhd", QByteArray(100, '\0')) + trak);
}

SowtChunkWalk Walk(const QByteArray &bytes, bool plain)
{
    WindowReader reader(bytes.constData(), quint64(bytes.size()));
    return WalkSowtChunks(reader, plain, nullptr);
}

// The samples of the intact movie `path` in file order as the index should
// find them: one video record per unit of every video sample (its length
// field and the unit), one sound record per chunk.
QStringList IntactUnits(const QString &path)
{
    const QByteArray bytes = ReadFileBytes(path);
    const QJsonArray all = QJsonDocument::fromJson(
                               RunProgramBytes(QStringLiteral("python3"), {FixtureScript(QStringLiteral("mp4_boxes.py")), QStringLiteral("samples"), path}))
                               .array();
    QStringList records;
    for (const QJsonValue &s : all) {
        const QJsonArray a = s.toArray();
        const quint64 offset = quint64(a[0].toDouble());
        const quint64 size = quint64(a[1].toDouble());
        if (a[2].toString() != QLatin1String("vide")) {
            records << RecordText(SampleKind::Audio, offset, size);
            continue;
        }
        for (quint64 p = offset; p + 4 <= offset + size;) {
            const quint64 length = ReadBigEndian32(reinterpret_cast<const quint8 *>(bytes.constData() + p));
            records << RecordText(SampleKind::Video, p, length + 4);
            p += length + 4;
        }
    }
    return records;
}

QByteArray Sound(const QString &file)
{
    return RunProgramBytes(QStringLiteral("ffmpeg"), {"-v", "error", "-i", file, "-map", "0:a", "-c", "copy", "-f", "s16le", "-"});
}

} // namespace

class TestSowtRoad : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { gVideoRepair.Reset(); }
    void chunkStarts_data();
    void chunkStarts();
    void sampleIndex_data();
    void sampleIndex();
    void stopAndFailedRecord();
    void badInputs_data();
    void badInputs();
    void indexOfFfmpegMovies_data();
    void indexOfFfmpegMovies();
    void rebuiltWithReference();
    void withoutReference_data();
    void withoutReference();

private:
    QTemporaryDir m_root;
    QString m_cases;
};

void TestSowtRoad::initTestCase()
{
    m_cases = m_root.filePath(QStringLiteral("cases"));
    MakeVideoCases(m_cases, {"sowt.mov", "sowt_cut.mov", "ref_sowt.mov", "sowt_mdat_holes.mov", "sowt_noaud.mov",
                             "sowt_noaud_cut.mov", "ref_sowt_noaud.mov"});
}

void TestSowtRoad::chunkStarts_data()
{
    QTest::addColumn<QByteArray>("movie");
    QTest::addColumn<bool>("plain");
    QTest::addColumn<QByteArray>("starts");
    QTest::addColumn<int>("chunksRead");
    QTest::addColumn<bool>("videoTrack");
    QTest::addColumn<bool>("chunkNotUnit");

    // Each chunk: a picture whose delimiter and slice pass, then sound.
    const QByteArray a = Picture(0x65, 20, 'a') + Unit(0x06, 8, 's') + Pcm(40);
    const QByteArray b = Picture(0x41, 20, 'b') + Pcm(40);
    const QByteArray c = Picture(0x41, 20, 'c') + Pcm(40);
    const QByteArray first = QByteArray::fromHex("091000" "091000" "656161" "067373");
    const QByteArray second = QByteArray::fromHex("091000" "091000" "416262");
    QTest::newRow("two entries: the first chunk only") << ChunkMovie({a, b}) << false << first << 1 << true << false;
    QTest::newRow("three entries: the first two chunks") << ChunkMovie({a, b, c}) << false << first + second << 2 << true << false;
    QTest::newRow("co64: the same 3-byte records") << ChunkMovie({a, b, c}, "co64") << false << first + second << 2 << true << false;
    QTest::newRow("one entry: no starts") << ChunkMovie({a}) << false << QByteArray() << 0 << true << false;
    QTest::newRow("second unit fails: the first start twice")
        << ChunkMovie({Unit(0x65, 20, 'a') + Pcm(40), b}) << false << QByteArray::fromHex("656161" "656161") << 1 << true << false;
    QTest::newRow("a sound track's table is not read") << ChunkMovie({a, b, c}, "stco", "smhd") << false << QByteArray() << 0 << false
                                                        << false;
    QTest::newRow("more entries than the file holds") << ChunkMovie({a, b}, "stco", "vmhd", 1000000) << false << first + second << 2
                                                      << true << false;
    // Without a reference the loop stops one entry earlier.
    QTest::newRow("own table: two entries, nothing read") << ChunkMovie({a, b}) << true << QByteArray() << 0 << true << false;
    QTest::newRow("own table: three entries, the first chunk") << ChunkMovie({a, b, c}) << true << first << 1 << true << false;
    QTest::newRow("own table: four entries, two chunks") << ChunkMovie({a, b, c, c}) << true << first + second << 2 << true << false;
    QTest::newRow("own table: first chunk opens with 01") << ChunkMovie({"\x01" + a.mid(1), b, c}) << true << QByteArray() << 1 << true
                                                          << true;
    QTest::newRow("own table: no vmhd") << ChunkMovie({a, b, c}, "stco", "nmhd") << true << QByteArray() << 0 << false << false;
}

void TestSowtRoad::chunkStarts()
{
    QFETCH(QByteArray, movie);
    QFETCH(bool, plain);
    QFETCH(QByteArray, starts);
    const SowtChunkWalk walk = Walk(movie, plain);
    QCOMPARE(walk.starts.toHex(), starts.toHex());
    QTEST(walk.chunksRead, "chunksRead");
    QTEST(walk.videoTrack, "videoTrack");
    QTEST(walk.chunkNotUnit, "chunkNotUnit");
}

void TestSowtRoad::sampleIndex_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QStringList>("records");

    const QByteArray table = QByteArray::fromHex("091000" "656161" "416262");
    const QByteArray wide = Box("wide", {});
    const QByteArray first = Picture(0x65, 50, 'a');
    // wide 0..8, pictures at 8 (delimiter 8+6, slice 14+54), 268, 508.
    QTest::newRow("runs and sound between them, the last stretch open")
        << wide + first + Pcm(200) + Picture() + Pcm(200) + Picture() + Pcm(300) << table
        << QStringList{"v 8+6", "v 14+54", "a 68+200", "v 268+6", "v 274+34", "a 308+200", "v 508+6", "v 514+34"};
    QTest::newRow("a unit cut by the end gets no record") << wide + first + Pcm(200) + Picture(0x41, 400) << table
                                                          << QStringList{"v 8+6", "v 14+54", "a 68+200", "v 268+6"};
    // 00 00 01 00 68 passes the unit-start test; its length reaches over
    // the next picture, whose length fields no unit payload holds.
    QTest::newRow("sound that opens like a unit over the next picture")
        << wide + first + QByteArray::fromHex("0000010068") + Pcm(95) + Picture() + Pcm(10) << table
        << QStringList{"v 8+6", "v 14+54", "a 68+100", "v 168+6", "v 174+34"};
    QTest::newRow("sound of 96 bytes: no record") << wide + first + Pcm(96) + Picture() + Pcm(10) << table
                                                  << QStringList{"v 8+6", "v 14+54", "v 164+6", "v 170+34"};
    QTest::newRow("sound of 97 bytes: a record of 97") << wide + first + Pcm(97) + Picture() + Pcm(10) << table
                                                       << QStringList{"v 8+6", "v 14+54", "a 68+97", "v 165+6", "v 171+34"};
    // The walk stands 4 bytes past the run's end: zeros from there on.
    QTest::newRow("16 zero bytes then 11 22 33: zero record 16, on at 0x11")
        << wide + first + "pppp" + QByteArray(16, '\0') + QByteArray::fromHex("1122334455667788") + Pcm(200) + Picture() + Pcm(10)
        << table << QStringList{"v 8+6", "v 14+54", "z 72+16", "a 88+208", "v 296+6", "v 302+34"};
    // 00 00 00 1C 01 passes the unit-start test, which comes first: the
    // metadata rule of 00 1C 01 00 never fires behind zeros.
    QTest::newRow("zeros up to 00 1C 01 00: the unit test ends them first")
        << wide + first + "pppp" + QByteArray(10, '\0') + QByteArray::fromHex("001C0100") + Pcm(200) + Picture() + Pcm(10) << table
        << QStringList{"v 8+6", "v 14+54", "z 72+8", "a 80+206", "v 286+6", "v 292+34"};
    QTest::newRow("zeros up to a clur box: no filler record, on behind its type")
        << wide + first + "pppp" + QByteArray(10, '\0') + QByteArray::fromHex("0080000063") + "lur" + Pcm(200) + Picture() + Pcm(10)
        << table << QStringList{"v 8+6", "v 14+54", "a 90+200", "v 290+6", "v 296+34"};
    // After four zero bytes the kkad header's own zeros keep the stretch
    // going: its rule never fires, the filler ends 3 bytes into it.
    QTest::newRow("zeros up to a kkad sample: ends inside it")
        << wide + first + "pppp" + QByteArray(10, '\0') + QByteArray::fromHex("000000B86B6B6164") + Pcm(200) + Picture() + Pcm(10)
        << table << QStringList{"v 8+6", "v 14+54", "z 72+13", "a 85+205", "v 290+6", "v 296+34"};
    QTest::newRow("a free box between samples ends the sound, passed whole")
        << wide + first + Pcm(150) + Box("free", QByteArray(20, 'f')) + Picture() + Pcm(10) << table
        << QStringList{"v 8+6", "v 14+54", "a 68+150", "v 246+6", "v 252+34"};
    QTest::newRow("a free box right behind a unit is passed whole")
        << wide + first + Box("free", QByteArray(20, 'f')) + Picture() + Pcm(10) << table
        << QStringList{"v 8+6", "v 14+54", "v 96+6", "v 102+34"};
    QTest::newRow("first delimiter beyond 10 MiB: nothing") << Pcm(0xA00000) + first + Pcm(200) + Picture() + Pcm(10) << table
                                                            << QStringList();
    // Without a delimiter record the first unit is one of the table whose
    // successor passes; a match whose successor fails is searched past.
    const QByteArray slices = QByteArray::fromHex("656161" "416262");
    QTest::newRow("first unit by record and successor")
        << Pcm(20) + Unit(0x65, 50, 'a') + Pcm(20) + Unit(0x65, 50, 'a') + Unit(0x41, 30, 'b') + Pcm(200) + Unit(0x41, 30, 'b')
               + Unit(0x41, 30, 'b') + Pcm(10)
        << slices << QStringList{"v 94+54", "v 148+34", "a 182+200", "v 382+34", "v 416+34"};
    QTest::newRow("first unit by record beyond 10 MiB: nothing")
        << Pcm(0xA00000) + Unit(0x65, 50, 'a') + Unit(0x41, 30, 'b') + Pcm(200) << slices << QStringList();
    QTest::newRow("a record whose length field is 0 is no unit")
        << wide + first + Pcm(150) + QByteArray(4, '\0') + "aaa" + Pcm(150) + Picture() + Pcm(10) << table
        << QStringList{"v 8+6", "v 14+54", "a 68+307", "v 375+6", "v 381+34"};
    QTest::newRow("no unit at all") << Pcm(5000) << table << QStringList();
    QTest::newRow("an empty table finds nothing") << wide + first + Pcm(200) + Picture() << QByteArray() << QStringList();
}

void TestSowtRoad::sampleIndex()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, table);
    QTEST(Index(file, table), "records");
}

void TestSowtRoad::stopAndFailedRecord()
{
    const StartTable table(QByteArray::fromHex("091000" "416262"));
    CheckStopAndFailedRecord(Picture() + Pcm(200) + Picture() + Pcm(200) + Picture() + Pcm(200) + Picture(),
                             [&table](WindowReader &reader, const IndexScanSink &sink) { return IndexDamagedSamples(reader, table, sink); });
}

void TestSowtRoad::badInputs_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("random") << "random";
    QTest::newRow("zeroed") << "zeroed";
    QTest::newRow("truncated") << "cut:sowt_cut.mov:400000";
    QTest::newRow("empty") << "empty";
}

// The index over bad bytes with the reference's table ends, with records
// inside the file in file order; through the job the movie is not
// repaired unless video was found, and nothing but the index and the
// movie is left.
void TestSowtRoad::badInputs()
{
    QFETCH(QString, kind);
    const QByteArray bytes = BadInputBytes(kind, m_cases);
    const QByteArray referenceBytes = ReadFileBytes(m_cases + QStringLiteral("/ref_sowt.mov"));
    WindowReader ref(referenceBytes.constData(), quint64(referenceBytes.size()));
    const QStringList records = Index(bytes, Distinct(WalkSowtChunks(ref, false, nullptr).starts));
    quint64 last = 0;
    for (const QString &r : records) {
        const quint64 at = r.section(QLatin1Char(' '), 1).section(QLatin1Char('+'), 0, 0).toULongLong();
        const quint64 size = r.section(QLatin1Char('+'), 1).toULongLong();
        QVERIFY2(at >= last && at + size <= quint64(bytes.size()), qPrintable(r));
        last = at;
    }

    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("bad.mov"));
    QVERIFY(WriteFileBytes(input, bytes));
    const auto reports = RunVideoRepairJob({input}, QString(), m_cases + QStringLiteral("/ref_sowt.mov"));
    QCOMPARE(int(reports.size()), 1);
    const bool video = records.filter(QRegularExpression(QStringLiteral("^v "))).size() > 0;
    QCOMPARE(reports[0].repaired, video);
    QCOMPARE(WorkFiles(dir.path()), video ? QStringList{QStringLiteral("bad.mov")} : QStringList());
    QCOMPARE(ReadFileBytes(input), bytes);
    // The speed fix re-encodes, so the pictures are only decoded.
    if (video) {
        const QString repaired = dir.filePath(QStringLiteral("Repaired/bad.mov"));
        QVERIFY(!PacketHashes(repaired, QStringLiteral("v"), true).isEmpty());
        QCOMPARE(DecodeErrors(repaired), QStringList());
    }
}

void TestSowtRoad::indexOfFfmpegMovies_data()
{
    QTest::addColumn<QString>("damaged");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("intact");
    QTest::addColumn<int>("distinct");
    QTest::addColumn<int>("videoRecords");
    QTest::newRow("delimiters, as cameras write them") << "sowt_cut.mov" << "ref_sowt.mov" << "sowt.mov" << 5 << 361;
    // x264's default: the table holds SEI, IDR and P-slice starts, and
    // the P-slice's third byte carries frame_num.
    QTest::newRow("no delimiters: two units found") << "sowt_noaud_cut.mov" << "ref_sowt_noaud.mov" << "sowt_noaud.mov" << 3 << 2;
}

// The index over ffmpeg's movie with "moov" cut away: with delimiters one
// video record per unit of the intact movie's 180 samples, in order, and a
// sound record per chunk, the last one closed by the end of the media
// data; no filler. Without delimiters the index loses track after two
// units, and what follows is no sound record.
void TestSowtRoad::indexOfFfmpegMovies()
{
    QFETCH(QString, damaged);
    QFETCH(QString, reference);
    QFETCH(QString, intact);
    QFETCH(int, videoRecords);
    const QByteArray referenceBytes = ReadFileBytes(m_cases + QLatin1Char('/') + reference);
    WindowReader ref(referenceBytes.constData(), quint64(referenceBytes.size()));
    const SowtChunkWalk walk = WalkSowtChunks(ref, false, nullptr);
    QCOMPARE(walk.chunksRead, 2);
    const QByteArray table = Distinct(walk.starts);
    QTEST(int(table.size() / 3), "distinct");

    const QStringList records = Index(ReadFileBytes(m_cases + QLatin1Char('/') + damaged), table);
    QCOMPARE(records.filter(QRegularExpression(QStringLiteral("^v "))).size(), videoRecords);
    QCOMPARE(records.filter(QRegularExpression(QStringLiteral("^z "))), QStringList());
    const QStringList expected = IntactUnits(m_cases + QLatin1Char('/') + intact);
    if (videoRecords < 361) {
        for (const QString &r : records)
            QVERIFY2(expected.contains(r), qPrintable(r));
        return;
    }
    QCOMPARE(expected.filter(QRegularExpression(QStringLiteral("^a "))).size(), 180);
    QCOMPARE(records, expected);
}

// Through the job as bench/repair_video runs it: the rebuilt movie, one
// sample per picture, timed by the pictures' order counts: the original's
// 180 pictures over 6 s, decoded the same, and the original's PCM byte for
// byte; only the movie and the index are left.
void TestSowtRoad::rebuiltWithReference()
{
    QTemporaryDir out;
    const QString repaired = RepairCase(m_cases, QStringLiteral("sowt_cut.mov"), QStringLiteral("ref_sowt.mov"), out.path());
    if (repaired.isEmpty())
        return;
    const QString original = m_cases + QStringLiteral("/sowt.mov");
    const ProbedVideo probe = Probe(repaired);
    QCOMPARE(probe.streams.size(), 2);
    QCOMPARE(probe.streams[0].codec, QStringLiteral("h264"));
    QCOMPARE(probe.streams[0].packets, 180);
    QVERIFY2(qAbs(probe.streams[0].duration - 6.0) < 0.05, qPrintable(QString::number(probe.streams[0].duration)));
    QCOMPARE(probe.streams[1].codec, QStringLiteral("pcm_s16le"));
    QCOMPARE(DecodeErrors(repaired), QStringList());
    QCOMPARE(DecodedFrameHashes(repaired), DecodedFrameHashes(original));
    const QByteArray sound = Sound(original);
    const QByteArray rebuilt = Sound(repaired);
    QCOMPARE(sound.size(), 6 * 192000);
    QVERIFY(rebuilt == sound);
}

void TestSowtRoad::withoutReference_data()
{
    QTest::addColumn<QString>("patch");
    QTest::addColumn<QString>("detail");
    // The remux copies the zeroed bytes too: left for the user, no repair.
    QTest::newRow("8 KiB of mdat zeroed: remuxed") << "" << "";
    QTest::newRow("first video chunk opens with 01")
        << "chunk" << "avc1 + sowt → sowt road: its own chunk table does not point at video units; a reference video is needed";
    // The analysis then finds no video sample entry either.
    QTest::newRow("no vmhd") << "vmhd" << "sowt → sowt road: its movie box has no video track";
}

// Without a reference the movie's own table decides: a movie whose first
// video chunks open with unit lengths is rewritten by ffmpeg, its streams
// copied (the packets and the PCM payload are the damaged movie's own, so
// its damage too, which the check finds); otherwise it is refused with the
// reason and nothing is left.
void TestSowtRoad::withoutReference()
{
    QFETCH(QString, patch);
    QFETCH(QString, detail);
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("holes.mov"));
    QByteArray bytes = ReadFileBytes(m_cases + QStringLiteral("/sowt_mdat_holes.mov"));
    if (patch == QLatin1String("chunk")) {
        const QJsonArray all = QJsonDocument::fromJson(RunProgramBytes(QStringLiteral("python3"),
                                                                       {FixtureScript(QStringLiteral("mp4_boxes.py")), QStringLiteral("samples"),
                                                                        m_cases + QStringLiteral("/sowt.mov")}))
                                   .array();
        for (const QJsonValue &s : all)
            if (s.toArray()[2].toString() == QLatin1String("vide")) {
                bytes[int(s.toArray()[0].toDouble())] = 1;
                break;
            }
    } else if (patch == QLatin1String("vmhd")) {
        const int at = bytes.indexOf("vmhd");
        QVERIFY(at > 0);
        bytes.replace(at, 4, "xmhd");
    }
    QVERIFY(WriteFileBytes(input, bytes));
    if (!detail.isEmpty()) {
        CheckRefused(input, QStringLiteral("ISO BMFF: ") + detail, QString(), bytes);
        return;
    }
    const auto reports = RunVideoRepairJob({input}, QString(), QString());
    QCOMPARE(int(reports.size()), 1);
    QVERIFY(!reports[0].repaired);
    QVERIFY2(reports[0].detail.startsWith(QStringLiteral("ISO BMFF: avc1 + sowt → sowt road: it does not decode cleanly: ")),
             qPrintable(reports[0].detail));
    QCOMPARE(WorkFiles(dir.path()), QStringList{QStringLiteral("holes.mov")});
    const QString repaired = dir.filePath(QStringLiteral("Repaired/holes.mov"));
    const ProbedVideo probe = Probe(repaired);
    QCOMPARE(probe.streams.size(), 2);
    QCOMPARE(probe.streams[0].codec, QStringLiteral("h264"));
    QCOMPARE(probe.streams[1].codec, QStringLiteral("pcm_s16le"));
    QCOMPARE(PacketHashes(repaired, QStringLiteral("v")), PacketHashes(input, QStringLiteral("v")));
    const QByteArray sound = Sound(input);
    QCOMPARE(sound.size(), 6 * 192000);
    QVERIFY(Sound(repaired) == sound);
}

QTEST_GUILESS_MAIN(TestSowtRoad)
#include "tst_sowt_road.moc"
