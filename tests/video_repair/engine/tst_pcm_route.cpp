// The route of HEVC movies with PCM sound: the unit checks of its stream
// scan, the scan over built movies (runs, sound stretches, atoms, filler
// blocks), the sound facts and chunk starts of a reference, and the whole
// chain over ffmpeg movies whose "moov" is zeroed, with ffprobe, ffmpeg's
// decoder and the intact movie's own tables as oracles.
#include "MovieBuilder.h"
#include "MovieOracle.h"
#include "VideoOracles.h"
#include "bench/VideoRepairJob.h"
#include "core/ByteOrder.h"
#include "tests/support/FileBytes.h"
#include "tests/support/FixtureRun.h"
#include "tests/support/ProgramOutput.h"
#include "video_repair/engine/AvcAacRoute.h"
#include "video_repair/engine/HevcPcmRoute.h"
#include "video_repair/engine/IndexLog.h"
#include "video_repair/engine/PcmStreamScan.h"
#include "video_repair/engine/RebuildOutput.h"
#include "video_repair/engine/StartTable.h"
#include "video_repair/engine/ThreadVideoRepair.h"
#include "video_repair/engine/VideoRepairState.h"
#include "video_repair/engine/WindowReader.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

using movie::Box;
using movie::Full;
using movie::U16;
using movie::U32;

namespace {

// A job with a scratch work folder; `video` is the damaged movie.
class Job
{
public:
    explicit Job(const QString &video = QString())
    {
        gVideoRepair.Reset();
        QString problem;
        job.EnterWorkFolder(m_base.path(), &problem);
        job.m_InputPath = video;
        job.m_InputFileName = video.isEmpty() ? QStringLiteral("movie.mov") : QFileInfo(video).fileName();
    }
    QString Work(const QString &name) const { return job.m_RepairedFolder + QLatin1Char('/') + name; }
    QByteArray WorkBytes(const QString &name) const { return ReadFileBytes(Work(name)); }
    void WriteWork(const QString &name, const QByteArray &bytes) const
    {
        QFile f(Work(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    }

    ThreadVideoRepair job;

private:
    QTemporaryDir m_base;
};

QByteArray Hex(const char *hex)
{
    return QByteArray::fromHex(hex);
}

// A length-prefixed unit: its header bytes, then `payload` bytes 0x77.
QByteArray Unit(const char *header, int payload = 13)
{
    const QByteArray body = Hex(header) + QByteArray(payload, '\x77');
    return U32(quint32(body.size())) + body;
}

QByteArray AnnexB(const QByteArray &lengthPrefixedUnits)
{
    QByteArray out;
    for (int at = 0; at + 4 <= lengthPrefixedUnits.size();) {
        const int length = int(ReadBigEndian32(lengthPrefixedUnits.constData() + at));
        out += QByteArray("\x00\x00\x00\x01", 4) + lengthPrefixedUnits.mid(at + 4, length);
        at += 4 + length;
    }
    return out;
}

struct ScanOutput
{
    QByteArray video;
    QByteArray sound;
    PcmScanResult result;
};

// The extraction scan over `data` with the video table `records`; the
// parameter-set block is "PS".
ScanOutput Scan(const QByteArray &data, const QByteArray &records, const std::atomic<bool> *stop = nullptr)
{
    Job j;
    QString why;
    RebuildOutput video = RebuildOutput::Create(j.job, QStringLiteral("video.hevc"), &why);
    RebuildOutput sound = RebuildOutput::Create(j.job, QStringLiteral("Audio.pcm"), &why);
    WindowReader reader(data.constData(), quint64(data.size()));
    const StartTable table(records);
    PcmScanInput in;
    in.movie = &reader;
    in.videoTable = &table;
    in.parameterSets = QByteArrayLiteral("PS");
    in.videoOut = &video;
    in.soundOut = &sound;
    in.stop = stop;
    ScanOutput out;
    out.result = ExtractHevcPcmStreams(in);
    video.Close();
    sound.Close();
    out.video = j.WorkBytes(QStringLiteral("video.hevc"));
    out.sound = j.WorkBytes(QStringLiteral("Audio.pcm"));
    return out;
}

// The sample lines of an index file, read back with `key`, as "V|S|Z
// start size".
QStringList IndexLines(const QString &path, quint64 key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("cannot be read")};
    IndexLogReader reader(&file, key);
    QStringList lines, tokens;
    const QMap<QString, QString> kinds{{"AVC(Vide)", "V"}, {"AAC(soun)", "S"}, {"Zero(Zero)", "Z"}};
    while (reader.NextTokens(&tokens))
        lines << kinds.value(tokens.value(0), QStringLiteral("?")) + QLatin1Char(' ') + tokens.value(3) + QLatin1Char(' ')
                + tokens.value(6);
    return lines;
}

// A movie with a video track and a PCM sound track whose chunks lie in
// its "mdat": sound description of `version` (2: bits and channels in
// place), media time scale `rate`, chunk offsets as "stco" or "co64".
struct PcmMovie
{
    quint16 version = 2;
    quint32 bits = 24;
    quint32 channels = 1;
    quint32 rate = 96000;
    int chunks = 3;
    bool co64 = false;
    bool chunkPastEnd = false;
    bool zeroStarts = false; // chunks 0, 1, 2 hold a zero in byte 0, 1, 2 of their start

    QByteArray ChunkBytes(int k) const
    {
        QByteArray start = QByteArray(1, char(0x10 + k)) + Hex("2233");
        if (zeroStarts && k < 3)
            start[k] = '\0';
        return start + QByteArray(29, char(k));
    }

    QByteArray SoundEntry() const
    {
        QByteArray body = QByteArray(6, '\0') + U16(1) + U16(version) + U16(0) + U32(0);
        if (version == 2) {
            QByteArray rate64(8, '\0');
            WriteBigEndian64(rate64.data(), 0x40F7700000000000ULL); // 96000.0
            body += U16(3) + U16(16) + U16(0xFFFE) + U16(0) + U32(65536) + U32(72) + rate64 + U32(channels)
                + U32(0x7F000000) + U32(bits) + U32(0xC) + U32(channels * bits / 8) + U32(1);
        } else {
            body += U16(quint16(channels)) + U16(quint16(bits)) + U16(0) + U16(0) + U32(rate << 16);
        }
        return Box("lpcm", body);
    }

    QByteArray Sound(quint64 firstChunk) const
    {
        QByteArray offsets;
        for (int k = 0; k < chunks; ++k) {
            const quint64 at = chunkPastEnd && k == 0 ? 0xFFFFFF00ULL : firstChunk + quint64(k) * 32;
            if (co64) {
                QByteArray e(8, '\0');
                WriteBigEndian64(e.data(), at);
                offsets += e;
            } else {
                offsets += U32(quint32(at));
            }
        }
        const QByteArray table = Full(co64 ? "co64" : "stco", U32(quint32(chunks)) + offsets);
        const QByteArray stbl = Box("stbl", Full("stsd", U32(1) + SoundEntry()) + Full("stts", U32(1) + U32(1) + U32(1))
                                                + Full("stsc", U32(0)) + Full("stsz", U32(6) + U32(1)) + table
                                                // bytes an older description would be read from
                                                + Box("free", U32(16) + U32(6) + U32(16)));
        const QByteArray mdhd = Full("mdhd", U32(0) + U32(0) + U32(rate) + U32(rate) + U32(0));
        return Box("trak", Box("mdia", mdhd + Full("hdlr", U32(0) + QByteArray("soun") + QByteArray(13, '\0'))
                                           + Box("minf", Full("smhd", U32(0)) + stbl)));
    }

    QByteArray File() const
    {
        const QByteArray video = Box("trak", Box("mdia", Full("mdhd", U32(0) + U32(0) + U32(25) + U32(25) + U32(0))
                                                             + Box("minf", Full("vmhd", QByteArray(8, '\0'))
                                                                               + Box("stbl", Full("stsc", U32(0))))));
        const QByteArray ftyp = Box("ftyp", QByteArray("qt  ") + U32(0x200) + QByteArray("qt  "));
        auto moov = [&](quint64 first) { return Box("moov", Full("mvhd", QByteArray(96, '\0')) + video + Sound(first)); };
        const quint64 first = quint64(ftyp.size() + moov(0).size() + 8);
        QByteArray media;
        for (int k = 0; k < chunks; ++k)
            media += ChunkBytes(k);
        return ftyp + moov(first) + Box("mdat", media);
    }
};

// An H.264 movie with PCM sound for the lpcm route's reference walk: an
// "avcC" with `spsCount` sequence parameter sets, a video chunk table of
// `chunks` entries as "stco" or "co64"; each video chunk holds a
// delimiter, an SEI and an IDR slice, and sound bytes 7F follow it, so the
// unit walk ends with the chunk.
struct AvcMovie
{
    int spsCount = 1;
    int chunks = 2;
    bool co64 = false;
    bool firstChunkOnSound = false; // the first entry points at sound bytes

    static QByteArray Sps(int k) { return Hex("6764001F") + QByteArray(6, char(0x30 + k)); }
    static QByteArray Pps() { return Hex("68EE3C80"); }
    static QByteArray Chunk() { return Hex("000000020910") + Unit("060511") + Unit("658884", 40) + QByteArray(24, '\x7F'); }

    QByteArray File() const
    {
        QByteArray avcC = Hex("016400") + Hex("1FFF") + QByteArray(1, char(0xE0 | spsCount));
        for (int k = 0; k < spsCount; ++k)
            avcC += U16(quint16(Sps(k).size())) + Sps(k);
        avcC += Hex("01") + U16(quint16(Pps().size())) + Pps();
        const QByteArray entry = Box("avc1", QByteArray(78, '\0') + Box("avcC", avcC));
        auto table = [&](quint64 first) {
            QByteArray offsets;
            for (int k = 0; k < chunks; ++k) {
                const quint64 at = first + quint64(k) * quint64(Chunk().size()) + (firstChunkOnSound && k == 0 ? 73 : 0);
                if (co64) {
                    QByteArray e(8, '\0');
                    WriteBigEndian64(e.data(), at);
                    offsets += e;
                } else {
                    offsets += U32(quint32(at));
                }
            }
            return Full(co64 ? "co64" : "stco", U32(quint32(chunks)) + offsets);
        };
        auto moov = [&](quint64 first) {
            const QByteArray stbl = Box("stbl", Full("stsd", U32(1) + entry) + Full("stsz", U32(0) + U32(quint32(chunks))) + table(first));
            return Box("moov", Full("mvhd", U32(0) + U32(0) + U32(600) + U32(1200) + QByteArray(80, '\0'))
                                   + Box("trak", Box("mdia", Box("minf", Full("vmhd", QByteArray(8, '\0')) + stbl))));
        };
        const QByteArray ftyp = Box("ftyp", QByteArray("qt  ") + U32(0x200) + QByteArray("qt  "));
        const quint64 first = quint64(ftyp.size() + moov(0).size() + 8);
        QByteArray media;
        for (int k = 0; k < chunks; ++k)
            media += Chunk();
        return ftyp + moov(first) + Box("mdat", media);
    }
};

// The route's own walk over `reference` learns the same parameter sets as
// ffmpeg's Annex B stream, and records each of which is among `records`
// (the starts of the reference's units).
template <class Route>
void CheckOwnWalk(const QString &damaged, const QString &reference, const QByteArray &parameterSets, const QByteArray &records)
{
    Job walked(damaged);
    walked.job.m_ReferenceFile = platform::RawDevice::Open(reference);
    WindowReader reader(walked.job.m_ReferenceFile);
    Route driver(walked.job);
    QVERIFY(driver.WalkReference(reader));
    QCOMPARE(walked.WorkBytes(QStringLiteral("Indexing")).toHex(), parameterSets.toHex());
    const QByteArray learned = walked.WorkBytes(QStringLiteral("videotext.txt"));
    QVERIFY(learned.size() >= 6);
    for (int at = 0; at + 3 <= learned.size(); at += 3) {
        bool known = false;
        for (int r = 0; r + 3 <= records.size() && !known; r += 3)
            known = records.mid(r, 3) == learned.mid(at, 3);
        QVERIFY2(known, learned.mid(at, 3).toHex().constData());
    }
    QVERIFY(driver.m_Facts.VideoSampleCount > 0);
}

} // namespace

Q_DECLARE_METATYPE(PcmMovie)
Q_DECLARE_METATYPE(AvcMovie)

class TestPcmRoute : public QObject
{
    Q_OBJECT
private slots:
    void init() { gVideoRepair.Reset(); }

    void unitTests_data();
    void unitTests();
    void modeBySize_data();
    void modeBySize();
    void scan_data();
    void scan();
    void stopEndsTheScan();
    void index_data();
    void index();
    void split_data();
    void split();
    void soundFacts_data();
    void soundFacts();

    void ffmpegMovies_data();
    void ffmpegMovies();
    void indexOfFfmpegMovie();
    void remuxWithoutReference();
    void wholeJob_data();
    void wholeJob();
    void indexModeThroughJob();
    void avcMovies_data();
    void avcMovies();
    void avcRemux_data();
    void avcRemux();
    void avcReferenceWalk_data();
    void avcReferenceWalk();

private:
    bool Fixtures();
    QString Case(const QString &name) const { return m_cases + QLatin1Char('/') + name; }
    QString m_cases;
    bool m_made = false;
};

void TestPcmRoute::unitTests_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("first");
    QTest::addColumn<bool>("walk");
    QTest::addColumn<bool>("sound");
    QTest::newRow("02 00") << Hex("000000100200") << true << false << false;
    QTest::newRow("02 01") << Hex("000000100201") << true << true << true;
    QTest::newRow("10 00") << Hex("000000101000") << true << false << false;
    QTest::newRow("4E 00") << Hex("000000104E00") << true << false << false;
    QTest::newRow("4E 01") << Hex("000000104E01") << true << true << true;
    QTest::newRow("28 FF") << Hex("0000001028FF") << true << false << true;
    QTest::newRow("28 00") << Hex("000000102800") << true << true << true;
    QTest::newRow("12 00") << Hex("000000101200") << true << true << true;
    QTest::newRow("26 00") << Hex("000000102600") << true << true << true;
    QTest::newRow("2A 00") << Hex("000000102A00") << true << true << true;
    QTest::newRow("46 00, 3 bytes long") << Hex("000000034600") << true << true << true;
    // A delimiter is 3 bytes long: anything else that reads 46 is data.
    QTest::newRow("46 01 of another length") << Hex("000000104601") << false << false << false;
    QTest::newRow("H.264 delimiter 00 00 00 02 09") << Hex("000000020900") << true << true << true;
    QTest::newRow("delimiter of another length") << Hex("000000030900") << false << false << false;
    QTest::newRow("length of 16 MiB") << Hex("010000102601") << false << false << false;
    QTest::newRow("parameter set 40 01") << Hex("000000104001") << false << false << false;
    QTest::newRow("non-reference picture 00 01") << Hex("000000100001") << false << false << false;
}

void TestPcmRoute::unitTests()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, first);
    QFETCH(bool, walk);
    QFETCH(bool, sound);
    const auto *b = reinterpret_cast<const quint8 *>(bytes.constData());
    QCOMPARE(PassesPcmUnitTest(PcmUnitTest::First, b), first);
    QCOMPARE(PassesPcmUnitTest(PcmUnitTest::Walk, b), walk);
    QCOMPARE(PassesPcmUnitTest(PcmUnitTest::Sound, b), sound);
}

void TestPcmRoute::modeBySize_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("extraction");
    QTest::addColumn<bool>("throughRoute"); // a sparse file of that size through the route
    QTest::newRow("empty") << qint64(0) << true << false;
    QTest::newRow("100 MiB") << qint64(104857600) << true << true;
    QTest::newRow("100 MiB + 1") << qint64(104857601) << false << true;
    QTest::newRow("3 GiB - 1") << qint64(3221225471) << false << false;
    QTest::newRow("3 GiB") << qint64(3221225472) << true << false;
}

// The route decides by the damaged file's size. In a sparse file of zeros
// the extraction finds nothing and fails; the index mode leaves the
// outcome to the rebuild, which follows the route.
void TestPcmRoute::modeBySize()
{
    QFETCH(qint64, size);
    QFETCH(bool, extraction);
    QFETCH(bool, throughRoute);
    QCOMPARE(PcmScanModeForSize(quint64(size)) == PcmScanMode::Extraction, extraction);
    if (!throughRoute)
        return;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sparse.mov"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.resize(size));
    }
    Job j(path);
    j.WriteWork(QStringLiteral("VideoUNIQUEfile.txt"), Hex("2601AF"));
    j.WriteWork(QStringLiteral("Indexing"), QByteArrayLiteral("PS"));
    HevcPcmRoute route(j.job);
    QVERIFY(route.ResumeVideoStream());
    gVideoRepair.RouteWroteOutput = true;
    QCOMPARE(route.ExtractHevcPcmStreams(), !extraction);
    QCOMPARE(bool(gVideoRepair.RouteFailed), extraction);
    QCOMPARE(bool(gVideoRepair.RouteWroteOutput), extraction);
    QCOMPARE(j.job.m_RouteDetail.contains(QLatin1String("no video sample")), extraction);
}

void TestPcmRoute::scan_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("video");
    QTest::addColumn<QByteArray>("sound");

    const QByteArray ftyp = Box("ftyp", QByteArray("qt  ") + U32(0));
    const QByteArray mdat = U32(0) + QByteArray("mdat");
    const QByteArray mdat64 = U32(1) + QByteArray("mdat") + QByteArray(8, '\0');
    const QByteArray i = Unit("2601AF"), p = Unit("0201D0"), p2 = Unit("0201D0", 40);
    const QByteArray s1 = QByteArray(100, '\x11'), s2 = QByteArray(61, '\x22'), s3 = QByteArray(30, '\x33');
    const QByteArray ps = QByteArrayLiteral("PS");
    const QByteArray moov = Box("moov", QByteArray(40, '\x55'));

    QTest::newRow("runs with sound between: parameter sets before every later run, the last stretch dropped")
        << ftyp + mdat + i + p + s1 + p + p2 + s2 + p + p + s3 << AnnexB(i + p) + ps + AnnexB(p + p2) + ps + AnnexB(p + p)
        << s1 + s2;
    QTest::newRow("64-bit media data header")
        << ftyp + mdat64 + i + p + s1 + p + p << AnnexB(i + p) + ps + AnnexB(p + p) << s1;
    QTest::newRow("a run up to the end of the file") << mdat + i + p + p << AnnexB(i + p + p) << QByteArray();
    QTest::newRow("a unit followed by an atom ends its run, the atom is passed")
        << mdat + i + p + Box("free", QByteArray(16, '\x44')) + p + p << AnnexB(i + p) + ps + AnnexB(p + p) << QByteArray();
    // Slice data padded with zeros ends in 00 00 03 00: no length is read
    // out of it.
    QTest::newRow("a run ending in a unit whose last bytes are zeros")
        << mdat + i + Unit("0201D0").left(16) + Hex("00000300") + s1 + p + p
        << AnnexB(i + Unit("0201D0").left(16) + Hex("00000300")) + ps + AnnexB(p + p) << s1;
    QTest::newRow("a stretch that meets a filler block is dropped")
        << mdat + i + p + s1 + p + p + s2 + QByteArray(512, '\xFF') + s3 + p + p + s1 + p + p
        << AnnexB(i + p) + ps + AnnexB(p + p) + ps + AnnexB(p + p) + ps + AnnexB(p + p) << s1 + s1;
    QTest::newRow("a unit running into a movie box is kept, the box passed")
        << mdat + i + p.left(p.size() - 4) + moov + p + s1 + p + p
        << AnnexB(i) + QByteArray("\x00\x00\x00\x01", 4) + p.mid(4, 12) + moov.left(4) + ps + AnnexB(p) + ps + AnnexB(p + p)
        << s1;
    QTest::newRow("no unit of the table") << mdat + Unit("400101") + s1 << QByteArray() << QByteArray();
    QTest::newRow("empty") << QByteArray() << QByteArray() << QByteArray();
}

void TestPcmRoute::scan()
{
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, video);
    QFETCH(QByteArray, sound);
    const QByteArray table = Hex("2601AF") + Hex("0201D0");
    const ScanOutput first = Scan(data, table);
    QCOMPARE(first.video.toHex(' '), video.toHex(' '));
    QCOMPARE(first.sound.toHex(' '), sound.toHex(' '));
    QCOMPARE(first.result.soundBytes, quint64(sound.size()));
    // A second movie of the same job is scanned afresh: nothing carries
    // over from the first scan's runs.
    const ScanOutput second = Scan(data, table);
    QCOMPARE(second.video, first.video);
    QCOMPARE(second.sound, first.sound);
}

void TestPcmRoute::stopEndsTheScan()
{
    QByteArray data = U32(0) + QByteArray("mdat");
    for (int k = 0; k < 50; ++k)
        data += Unit("0201D0") + QByteArray(100, '\x11');
    std::atomic<bool> stop{true};
    const ScanOutput out = Scan(data, Hex("0201D0"), &stop);
    QVERIFY(out.result.stopped);
    QVERIFY(out.video.isEmpty());
}

void TestPcmRoute::index_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QStringList>("lines");
    const QByteArray mdat = U32(0) + QByteArray("mdat");
    const QByteArray i = Unit("2601AF"), p = Unit("0201D0");
    const QByteArray s1 = QByteArray(100, '\x11');
    // The zero run ends one byte early: 00 00 00 00 10 02 passes for a unit.
    QTest::newRow("runs, a zero run and a sound stretch; the last unit gets no line")
        << mdat + i + p + QByteArray(16, '\0') + p + p + s1 + p + p
        << QStringList{"V 8 20", "V 28 20", "Z 52 11", "V 64 20", "V 84 20", "S 104 100", "V 204 20"};
    QTest::newRow("a run ending at a free atom: no stretch line")
        << mdat + i + p + Box("free", QByteArray(16, '\x44')) + p + p << QStringList{"V 8 20", "V 28 20", "V 72 20"};
    QTest::newRow("a stretch at the end of the file: no line") << mdat + i + p + s1 << QStringList{"V 8 20", "V 28 20"};
    QTest::newRow("zeros ending in other bytes: 3 more, the search 3 bytes on")
        << mdat + i + p + QByteArray(10, '\0') + s1 + p + p << QStringList{"V 8 20", "V 28 20", "Z 52 6", "V 158 20"};
    QTest::newRow("a false match with a length past the end is searched past")
        << mdat + i + p + QByteArray(10, '\0') + Hex("00FFFFFF0201D0") + QByteArray(20, '\x11') + p + p
        << QStringList{"V 8 20", "V 28 20", "Z 52 7", "V 85 20"};
    const int pad = (1 << 24) - 1 - 4 - mdat.size();
    QTest::newRow("a unit start across byte 16 MiB") << mdat + QByteArray(pad, '\x11') + i + p + p
                                                     << QStringList{"V 16777211 20", "V 16777231 20"};
    QTest::newRow("no unit of the table") << mdat + Unit("400101") + Unit("400101") << QStringList();
    // A picture's units behind its delimiter are one line; the last
    // picture, cut by the end, gets none.
    const QByteArray d = Unit("460150", 0);
    QTest::newRow("delimiters: a line per picture") << mdat + d + i + d + p + s1 + d + p + d + p
                                                    << QStringList{"V 8 27", "V 35 27", "S 62 100", "V 162 27"};
}

void TestPcmRoute::split_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("video");
    QTest::addColumn<QByteArray>("sound");
    const QByteArray mdat = U32(0) + QByteArray("mdat");
    const QByteArray aud = U32(2) + Hex("0910"), idr = Unit("658884");
    const QByteArray s1 = QByteArray(100, '\x11'), s2 = QByteArray(61, '\x22'), s3 = QByteArray(30, '\x33');
    const QByteArray ps = QByteArrayLiteral("PS");
    QTest::newRow("runs with sound between: parameter sets before every later run, the last stretch dropped")
        << mdat + aud + idr + s1 + aud + idr + s2 + aud + idr + s3
        << AnnexB(aud + idr) + ps + AnnexB(aud + idr) + ps + AnnexB(aud + idr) << s1 + s2;
    // One block per run, however many filler blocks the search passed.
    QTest::newRow("4096 bytes of FF between runs passed in eight steps")
        << mdat + aud + idr + QByteArray(4096, '\xFF') + aud + idr + s1 + aud + idr
        << AnnexB(aud + idr) + ps + AnnexB(aud + idr) + ps + AnnexB(aud + idr) << s1;
    QTest::newRow("no parameter sets behind the last run") << mdat + aud + idr + s1 + QByteArray(1024, '\0')
                                                          << AnnexB(aud + idr) << QByteArray();
    QTest::newRow("a unit followed by a free box is written, the box passed")
        << mdat + aud + idr + Box("free", QByteArray(16, '\x44')) + aud + idr << AnnexB(aud + idr) + ps + AnnexB(aud + idr)
        << QByteArray();
    QTest::newRow("a record in the sound whose unit does not fit is passed")
        << mdat + aud + idr + s1 + Hex("01000002") + Hex("0910") + Hex("00") + s2 + aud + idr
        << AnnexB(aud + idr) + ps + AnnexB(aud + idr) << s1 + Hex("01000002") + Hex("0910") + Hex("00") + s2;
    QTest::newRow("no unit of the table") << mdat + Unit("400101") + s1 << QByteArray() << QByteArray();
    // 24-bit sound often reads as a unit behind the last one; its length
    // reaches over the next picture's delimiter (00 00 00 02 09), which no
    // unit holds: sound, not a unit that swallows the next picture.
    const QByteArray fake = Hex("0000009065") + QByteArray(95, '\x11');
    QTest::newRow("sound that reads as a unit over the next picture")
        << mdat + aud + idr + fake + aud + idr + s1 + aud + idr
        << AnnexB(aud + idr) + ps + AnnexB(aud + idr) + ps + AnnexB(aud + idr) << fake + s1;
}

// The split of H.264 movies with PCM sound over built movies.
void TestPcmRoute::split()
{
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, video);
    QFETCH(QByteArray, sound);
    Job j;
    QString why;
    RebuildOutput videoOut = RebuildOutput::Create(j.job, QStringLiteral("video.h264"), &why);
    RebuildOutput soundOut = RebuildOutput::Create(j.job, QStringLiteral("Audio.pcm"), &why);
    WindowReader reader(data.constData(), quint64(data.size()));
    const StartTable table(Hex("091000") + Hex("658884"));
    PcmScanInput in;
    in.movie = &reader;
    in.videoTable = &table;
    in.parameterSets = QByteArrayLiteral("PS");
    in.videoOut = &videoOut;
    in.soundOut = &soundOut;
    SplitVideoAndPcm(in);
    videoOut.Close();
    soundOut.Close();
    QCOMPARE(j.WorkBytes(QStringLiteral("video.h264")).toHex(' '), video.toHex(' '));
    QCOMPARE(j.WorkBytes(QStringLiteral("Audio.pcm")).toHex(' '), sound.toHex(' '));
}

// The index mode's lines, read back with the job's key: kind, start, size.
void TestPcmRoute::index()
{
    QFETCH(QByteArray, data);
    QFETCH(QStringList, lines);
    QTemporaryDir dir;
    platform::TargetFolder folder = platform::TargetFolder::OpenPath(dir.path());
    platform::TargetFile file = folder.OpenForOverwrite(QStringLiteral("logFile.txt"));
    const quint64 key = 0x1234567890ABCDEFULL;
    IndexLogWriter log(file, key);
    WindowReader reader(data.constData(), quint64(data.size()));
    const StartTable table(Hex("2601AF") + Hex("0201D0") + Hex("460150"));
    PcmScanInput in;
    in.movie = &reader;
    in.videoTable = &table;
    const PcmScanResult result = IndexHevcPcmSamples(in, log);
    QVERIFY(!result.stopped);
    const QStringList got = IndexLines(dir.filePath(QStringLiteral("logFile.txt")), key);
    QCOMPARE(got, lines);
}

void TestPcmRoute::soundFacts_data()
{
    QTest::addColumn<PcmMovie>("movie");
    QTest::addColumn<int>("records");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QString>("channels");
    QTest::addColumn<bool>("nonZeroOnly");
    PcmMovie m;
    QTest::newRow("24-bit mono 96 kHz") << m << 2 << "s24le" << "96000" << "1" << false;
    PcmMovie s16 = m;
    s16.bits = 16;
    s16.channels = 2;
    QTest::newRow("16-bit stereo") << s16 << 2 << "s16le" << "96000" << "2" << false;
    PcmMovie s32 = m;
    s32.bits = 32;
    QTest::newRow("32-bit") << s32 << 2 << "s32le" << "96000" << "1" << false;
    PcmMovie b0 = m;
    b0.bits = 0;
    QTest::newRow("0 bits") << b0 << 2 << "s24le" << "96000" << "1" << false;
    PcmMovie b20 = m;
    b20.bits = 20;
    QTest::newRow("20 bits") << b20 << 2 << "s24le" << "96000" << "1" << false;
    PcmMovie c0 = m;
    c0.channels = 0;
    QTest::newRow("0 channels") << c0 << 2 << "s24le" << "96000" << "2" << false;
    PcmMovie c6 = m;
    c6.channels = 6;
    QTest::newRow("6 channels") << c6 << 2 << "s24le" << "96000" << "2" << false;
    PcmMovie r0 = m;
    r0.rate = 0;
    QTest::newRow("time scale 0") << r0 << 2 << "s24le" << "48000" << "1" << false;
    PcmMovie v0 = m;
    v0.version = 0;
    v0.bits = 16;
    v0.channels = 1;
    QTest::newRow("version 0 entry: nothing read behind it") << v0 << 2 << "s24le" << "96000" << "2" << false;
    PcmMovie one = m;
    one.chunks = 1;
    QTest::newRow("one chunk: no record") << one << 0 << "s24le" << "96000" << "1" << false;
    PcmMovie wide = m;
    wide.co64 = true;
    wide.chunks = 4;
    QTest::newRow("co64") << wide << 3 << "s24le" << "96000" << "1" << false;
    PcmMovie far = m;
    far.chunkPastEnd = true;
    QTest::newRow("a chunk past the end of the file") << far << 1 << "s24le" << "96000" << "1" << false;
    PcmMovie zeros = m;
    zeros.zeroStarts = true;
    zeros.chunks = 5;
    QTest::newRow("starts with a zero byte kept") << zeros << 4 << "s24le" << "96000" << "1" << false;
    QTest::newRow("starts with a zero byte left out (H.264)") << zeros << 1 << "s24le" << "96000" << "1" << true;
}

// The sound walk over a reference: its facts, as the mux passes them to
// ffmpeg, and the first 3 bytes of every chunk but the last.
void TestPcmRoute::soundFacts()
{
    QFETCH(PcmMovie, movie);
    QFETCH(int, records);
    QFETCH(QString, format);
    QFETCH(QString, rate);
    QFETCH(QString, channels);
    QFETCH(bool, nonZeroOnly);
    const QByteArray file = movie.File();
    Job j;
    HevcPcmRoute route(j.job);
    WindowReader reader(file.constData(), quint64(file.size()));
    QVERIFY(route.CollectPcmAudioPatterns(reader, nonZeroOnly));
    QVERIFY(route.m_Facts.HasSoundTrack);
    QByteArray expected;
    for (int k = movie.chunkPastEnd ? 1 : 0; k < movie.chunks - 1; ++k)
        if (!nonZeroOnly || !movie.ChunkBytes(k).left(3).contains('\0'))
            expected += movie.ChunkBytes(k).left(3);
    QCOMPARE(expected.size(), records * 3);
    QCOMPARE(j.WorkBytes(QStringLiteral("audio.txt")).toHex(' '), expected.toHex(' '));
    const QStringList arguments = route.MuxArguments();
    QCOMPARE(arguments.mid(2, 6), (QStringList{"-f", format, "-ar", rate, "-ac", channels}));
    QCOMPARE(arguments.last(), j.job.m_InputFileName);
}

bool TestPcmRoute::Fixtures()
{
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        return false;
    if (!m_made) {
        m_cases = QDir::current().absoluteFilePath(QStringLiteral("pcm_cases"));
        QString error;
        m_made = RunFixtureScript(QStringLiteral("make_pcm_cases.sh"), {m_cases}, 240000, &error);
        if (!m_made)
            qWarning().noquote() << error;
    }
    return m_made;
}

void TestPcmRoute::ffmpegMovies_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("codec");
    QTest::newRow("24-bit mono") << "s24" << "pcm_s24le";
    QTest::newRow("16-bit mono") << "s16" << "pcm_s16le";
    QTest::newRow("24-bit stereo") << "stereo" << "pcm_s24le";
}

// The chain over a damaged movie whose "moov" is zeroed, from the work
// files a reference walk leaves: the parameter sets ffmpeg's Annex B
// stream of the reference begins with, and the start records of every
// unit of the reference's video samples.
void TestPcmRoute::ffmpegMovies()
{
    if (!Fixtures())
        QSKIP("ffmpeg is not installed or the fixtures cannot be made");
    QFETCH(QString, kind);
    QFETCH(QString, codec);
    const QString intact = Case(QStringLiteral("hevc_%1.mov").arg(kind));
    const QString damaged = Case(QStringLiteral("hevc_%1_moov_zeroed.mov").arg(kind));
    const QString reference = Case(QStringLiteral("hevc_%1_ref.mov").arg(kind));

    Job j(damaged);
    gVideoRepair.KeepWorkFiles = true;
    // Parameter sets: the VPS, SPS and PPS of the reference's Annex B
    // stream (behind its first delimiter), as the reference walk writes
    // them from the sample description.
    const QByteArray startCode("\x00\x00\x00\x01", 4);
    const QByteArray annexB = RunProgramBytes(QStringLiteral("ffmpeg"), {"-v", "error", "-i", reference, "-c:v", "copy", "-bsf:v",
                                                                        "hevc_mp4toannexb", "-frames:v", "1", "-f", "hevc", "-"});
    QByteArray parameterSets;
    for (int at = annexB.indexOf(startCode); at >= 0;) {
        const int next = annexB.indexOf(startCode, at + 4);
        const int type = (quint8(annexB.at(at + 4)) >> 1) & 0x3F;
        if (type >= 32 && type <= 34)
            parameterSets += annexB.mid(at, next < 0 ? -1 : next - at);
        at = next;
    }
    QCOMPARE(parameterSets.count(startCode), 3);
    j.WriteWork(QStringLiteral("Indexing"), parameterSets);
    const QByteArray refBytes = ReadFileBytes(reference);
    QByteArray records;
    for (const QJsonValue &v : oracle::Track(oracle::Tracks(reference), QStringLiteral("vide")).value("samples").toArray()) {
        const qint64 start = qint64(v.toArray()[0].toDouble());
        const qint64 stop = start + qint64(v.toArray()[1].toDouble());
        for (qint64 x = start; x + 7 <= stop; x += 4 + ReadBigEndian32(refBytes.constData() + x))
            records += refBytes.mid(int(x + 4), 3);
    }
    j.WriteWork(QStringLiteral("videotext.txt"), records);


    j.job.m_ReferenceFile = platform::RawDevice::Open(reference);
    WindowReader referenceReader(j.job.m_ReferenceFile);
    HevcPcmRoute route(j.job);
    QVERIFY(route.ResumeVideoStream());
    QVERIFY2(route.RunChain(referenceReader), qPrintable(j.job.m_RouteDetail));
    QVERIFY(!gVideoRepair.RouteFailed);

    // The sound stretches are the intact movie's chunks but the last,
    // which no video unit closes.
    const QJsonObject sound = oracle::Track(oracle::Tracks(intact), QStringLiteral("soun"));
    const QByteArray intactBytes = ReadFileBytes(intact);
    const QJsonArray chunks = sound.value("chunks").toArray();
    QByteArray expected;
    for (int k = 0; k + 1 < chunks.size(); ++k)
        expected += intactBytes.mid(int(chunks[k].toArray()[0].toDouble()), int(chunks[k].toArray()[2].toDouble()));
    const QByteArray pcm = j.WorkBytes(QStringLiteral("Audio.pcm"));
    QCOMPARE(pcm.size(), expected.size());
    QVERIFY(pcm == expected);

    const QString out = j.Work(j.job.m_InputFileName);
    const ProbedVideo probed = Probe(out);
    QCOMPARE(probed.streams.size(), 2);
    QCOMPARE(probed.streams[0].codec, QStringLiteral("hevc"));
    QCOMPARE(probed.streams[1].codec, QStringLiteral("aac"));
    const QStringList original = PacketHashes(intact, QStringLiteral("v"), true);
    const QStringList repaired = PacketHashes(out, QStringLiteral("v"), true);
    qInfo().noquote() << kind << "decoded frames" << repaired.size() << "of" << original.size() << ", known"
                      << CountKnown(repaired, original) << ", video" << probed.streams[0].duration << "s, sound"
                      << probed.streams[1].duration << "s";
    QVERIFY(qAbs(repaired.size() - original.size()) <= original.size() / 50);
    QVERIFY(CountKnown(repaired, original) >= original.size() * 98 / 100);
    QCOMPARE(DecodeErrors(out), QStringList());
    QVERIFY(qAbs(probed.streams[1].duration - probed.streams[0].duration) <= probed.streams[0].duration * 0.02);
    QCOMPARE(route.m_Facts.SoundSampleRate, 96000u);
    Q_UNUSED(codec)

    // (Last: a second job resets the shared state and raises the stop
    // flag when it ends.)
    CheckOwnWalk<HevcPcmRoute>(damaged, reference, parameterSets, records);
}

// The index mode over an ffmpeg movie whose "moov" is zeroed (called
// directly: the fixture is smaller than the mode's 100 MiB): a video line
// for every video sample of the intact movie (its delimiter and the
// units behind it), in order, and a sound line for every sound chunk but
// the last, which no unit closes.
void TestPcmRoute::indexOfFfmpegMovie()
{
    if (!Fixtures())
        QSKIP("ffmpeg is not installed or the fixtures cannot be made");
    const QString intact = Case(QStringLiteral("hevc_s24.mov"));
    const QString damaged = Case(QStringLiteral("hevc_s24_moov_zeroed.mov"));
    const QString reference = Case(QStringLiteral("hevc_s24_ref.mov"));
    auto unitRecords = [](const QString &path) {
        const QByteArray bytes = ReadFileBytes(path);
        QByteArray records;
        for (const QJsonValue &v : oracle::Track(oracle::Tracks(path), QStringLiteral("vide")).value("samples").toArray()) {
            const qint64 start = qint64(v.toArray()[0].toDouble());
            const qint64 stop = start + qint64(v.toArray()[1].toDouble());
            for (qint64 x = start; x + 7 <= stop; x += 4 + ReadBigEndian32(bytes.constData() + x))
                records += bytes.mid(int(x + 4), 3);
        }
        return records;
    };
    QStringList expected;
    for (const QJsonValue &v : oracle::Track(oracle::Tracks(intact), QStringLiteral("vide")).value("samples").toArray())
        expected << QStringLiteral("V %1 %2").arg(qint64(v.toArray()[0].toDouble())).arg(qint64(v.toArray()[1].toDouble()));
    const QJsonArray chunks = oracle::Track(oracle::Tracks(intact), QStringLiteral("soun")).value("chunks").toArray();
    // Each sound chunk follows a picture.
    QCOMPARE(chunks.size(), expected.size());
    for (int k = chunks.size() - 2; k >= 0; --k)
        expected.insert(k + 1, QStringLiteral("S %1 %2").arg(qint64(chunks[k].toArray()[0].toDouble()))
                                   .arg(qint64(chunks[k].toArray()[2].toDouble())));

    QTemporaryDir dir;
    platform::TargetFolder folder = platform::TargetFolder::OpenPath(dir.path());
    platform::TargetFile file = folder.OpenForOverwrite(QStringLiteral("logFile.txt"));
    const quint64 key = 0xFEDCBA9876543210ULL;
    IndexLogWriter log(file, key);
    const platform::RawDevice movie = platform::RawDevice::Open(damaged);
    WindowReader reader(movie);
    const StartTable table(unitRecords(reference));
    PcmScanInput in;
    in.movie = &reader;
    in.videoTable = &table;
    const PcmScanResult result = IndexHevcPcmSamples(in, log);
    QVERIFY(result.firstUnitFound && !result.stopped);
    const QStringList got = IndexLines(dir.filePath(QStringLiteral("logFile.txt")), key);
    QCOMPARE(got.size(), expected.size());
    QCOMPARE(got, expected);
}

// Without a reference the intact movie is rewritten with both streams
// copied: the same packets, the PCM kept.
void TestPcmRoute::remuxWithoutReference()
{
    if (!Fixtures())
        QSKIP("ffmpeg is not installed or the fixtures cannot be made");
    const QString intact = Case(QStringLiteral("hevc_s24.mov"));
    Job j(intact);
    HevcPcmRoute route(j.job);
    QVERIFY2(route.RemuxIntactHevcPcmMovie(intact), qPrintable(j.job.m_RouteDetail));
    QVERIFY(gVideoRepair.RouteWroteOutput);
    const QString out = j.Work(j.job.m_InputFileName);
    const ProbedVideo probed = Probe(out);
    QCOMPARE(probed.streams.size(), 2);
    QCOMPARE(probed.streams[0].codec, QStringLiteral("hevc"));
    QCOMPARE(probed.streams[1].codec, QStringLiteral("pcm_s24le"));
    QCOMPARE(PacketHashes(out, QStringLiteral("v")), PacketHashes(intact, QStringLiteral("v")));
    QCOMPARE(PacketHashes(out, QStringLiteral("a")), PacketHashes(intact, QStringLiteral("a")));
}

void TestPcmRoute::wholeJob_data()
{
    QTest::addColumn<QString>("video");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QByteArray>("patch"); // written over the first video chunk
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("codec");
    QTest::addColumn<QString>("sound");
    const QString hevc = QStringLiteral("ISO BMFF: hvc1 + lpcm → HEVC lpcm road");
    const QString avc = QStringLiteral("ISO BMFF: avc1 + lpcm → lpcm road");
    const QString noTable = QStringLiteral(": its own chunk table does not point at video samples; a reference video is needed");
    QTest::newRow("HEVC, moov zeroed, with a reference") << "hevc_s24_moov_zeroed.mov" << "hevc_s24_ref.mov" << QByteArray()
                                                         << hevc << "hevc" << "aac";
    QTest::newRow("HEVC, intact, remuxed") << "hevc_stereo.mov" << QString() << QByteArray() << hevc << "hevc" << "pcm_s24le";
    QTest::newRow("HEVC, first chunk with a length of 16 MiB")
        << "hevc_s24.mov" << QString() << Hex("01") << hevc + noTable << "hevc" << QString();
    QTest::newRow("H.264, moov zeroed, with a reference") << "avc_s24_moov_zeroed.mov" << "avc_s24_ref.mov" << QByteArray()
                                                          << avc << "h264" << "aac";
    QTest::newRow("H.264, intact, remuxed with its sound") << "avc_s16.mov" << QString() << QByteArray() << avc << "h264"
                                                           << "pcm_s16le";
    QTest::newRow("H.264, first chunk opening with a non-zero byte")
        << "avc_s24.mov" << QString() << Hex("01") << avc + noTable << "h264" << QString();
}

// The route through the job, as bench/repair_video runs it: one report.
void TestPcmRoute::wholeJob()
{
    if (!Fixtures())
        QSKIP("ffmpeg is not installed or the fixtures cannot be made");
    QFETCH(QString, video);
    QFETCH(QString, reference);
    QFETCH(QByteArray, patch);
    QFETCH(QString, detail);
    QFETCH(QString, codec);
    QFETCH(QString, sound);
    QTemporaryDir dir;
    const QString path = dir.filePath(video);
    QVERIFY(QFile::copy(Case(video), path));
    if (!patch.isEmpty()) {
        const qint64 first = qint64(oracle::Track(oracle::Tracks(path), QStringLiteral("vide")).value("chunks").toArray()[0].toArray()[0].toDouble());
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite) && f.seek(first) && f.write(patch) == patch.size());
    }
    const std::vector<VideoJobReport> reports
        = RunVideoRepairJob({path}, dir.path(), reference.isEmpty() ? QString() : Case(reference));
    QCOMPARE(int(reports.size()), 1);
    QCOMPARE(reports[0].detail, detail);
    QCOMPARE(reports[0].repaired, !sound.isEmpty());
    if (sound.isEmpty()) {
        QCOMPARE(WorkFiles(dir.path()), QStringList());
        return;
    }
    const ProbedVideo probed = Probe(reports[0].outputPath);
    QCOMPARE(probed.streams.size(), 2);
    QCOMPARE(probed.streams[0].codec, codec);
    QCOMPARE(probed.streams[1].codec, sound);
    QVERIFY(probed.streams[0].packets >= 147);
    QCOMPARE(DecodeErrors(reports[0].outputPath), QStringList());
    // Only the movie and the index are left in the work folder.
    QCOMPARE(WorkFiles(dir.path()), QStringList{video});
}

// A movie above 100 MiB (the damaged fixture made sparse behind its end)
// goes through the job by the index mode and the rebuild from the index:
// the rebuilt movie holds the intact movie's video packets, each picture
// one sample, and its PCM sound.
void TestPcmRoute::indexModeThroughJob()
{
    if (!Fixtures())
        QSKIP("ffmpeg is not installed or the fixtures cannot be made");
    const QString intact = Case(QStringLiteral("hevc_s24.mov"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("hevc_s24_moov_zeroed.mov"));
    QVERIFY(QFile::copy(Case(QStringLiteral("hevc_s24_moov_zeroed.mov")), path));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite) && f.resize(104857600 + 4096));
    }
    const std::vector<VideoJobReport> reports
        = RunVideoRepairJob({path}, dir.path(), Case(QStringLiteral("hevc_s24_ref.mov")));
    QCOMPARE(int(reports.size()), 1);
    QCOMPARE(reports[0].detail, QStringLiteral("ISO BMFF: hvc1 + lpcm → HEVC lpcm road"));
    QVERIFY(reports[0].repaired);
    const ProbedVideo probed = Probe(reports[0].outputPath);
    QCOMPARE(probed.streams.size(), 2);
    QCOMPARE(probed.streams[0].codec, QStringLiteral("hevc"));
    QCOMPARE(probed.streams[1].codec, QStringLiteral("pcm_s24le"));
    const QStringList original = PacketHashes(intact, QStringLiteral("v"));
    const QStringList rebuilt = PacketHashes(reports[0].outputPath, QStringLiteral("v"));
    qInfo().noquote() << "index mode: packets" << rebuilt.size() << "of" << original.size() << ", video"
                      << probed.streams[0].duration << "s, sound" << probed.streams[1].duration << "s";
    QVERIFY(rebuilt.size() >= original.size() - 1);
    QCOMPARE(rebuilt.mid(0, original.size() - 1), original.mid(0, original.size() - 1));
    QCOMPARE(DecodeErrors(reports[0].outputPath), QStringList());
    QVERIFY(qAbs(probed.streams[1].duration - probed.streams[0].duration) <= probed.streams[0].duration * 0.05);
}

void TestPcmRoute::avcMovies_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("errorLines"); // decoder lines at most
    QTest::newRow("24-bit") << "s24" << 0;
    // 16-bit sound holds a false unit start behind a picture; its length
    // reaches over the next delimiter, so it stays sound.
    QTest::newRow("16-bit") << "s16" << 0;
}

// The H.264 chain over an all-intra movie with delimiters whose "moov" is
// zeroed, from work files made as for the HEVC movies: the SPS and PPS of
// ffmpeg's Annex B stream of the reference, the start records of its units.
void TestPcmRoute::avcMovies()
{
    if (!Fixtures())
        QSKIP("ffmpeg is not installed or the fixtures cannot be made");
    QFETCH(QString, kind);
    QFETCH(int, errorLines);
    const QString intact = Case(QStringLiteral("avc_%1.mov").arg(kind));
    const QString damaged = Case(QStringLiteral("avc_%1_moov_zeroed.mov").arg(kind));
    const QString reference = Case(QStringLiteral("avc_%1_ref.mov").arg(kind));
    Job j(damaged);
    const QByteArray startCode("\x00\x00\x00\x01", 4);
    const QByteArray annexB = RunProgramBytes(QStringLiteral("ffmpeg"), {"-v", "error", "-i", reference, "-c:v", "copy", "-bsf:v",
                                                                        "h264_mp4toannexb", "-frames:v", "1", "-f", "h264", "-"});
    // ffmpeg's stream mixes 3- and 4-byte start codes.
    QByteArray parameterSets;
    const QByteArray shortCode("\x00\x00\x01", 3);
    for (int at = annexB.indexOf(shortCode); at >= 0;) {
        int next = annexB.indexOf(shortCode, at + 3);
        const int end = next < 0 ? annexB.size() : (annexB.at(next - 1) == '\0' ? next - 1 : next);
        const int type = quint8(annexB.at(at + 3)) & 0x1F;
        if (type == 7 || type == 8)
            parameterSets += startCode + annexB.mid(at + 3, end - at - 3);
        at = next;
    }
    QCOMPARE(parameterSets.count(startCode), 2);
    j.WriteWork(QStringLiteral("Indexing"), parameterSets);
    const QByteArray refBytes = ReadFileBytes(reference);
    QByteArray records;
    for (const QJsonValue &v : oracle::Track(oracle::Tracks(reference), QStringLiteral("vide")).value("samples").toArray()) {
        const qint64 start = qint64(v.toArray()[0].toDouble());
        const qint64 stop = start + qint64(v.toArray()[1].toDouble());
        for (qint64 x = start; x + 7 <= stop; x += 4 + ReadBigEndian32(refBytes.constData() + x))
            records += refBytes.mid(int(x + 4), 3);
    }
    j.WriteWork(QStringLiteral("videotext.txt"), records);
    j.job.m_ReferenceFile = platform::RawDevice::Open(reference);
    WindowReader referenceReader(j.job.m_ReferenceFile);
    H264PcmRoute route(j.job);
    QVERIFY(route.ResumeVideoStream());
    QVERIFY2(route.RunChain(referenceReader), qPrintable(j.job.m_RouteDetail));

    const QString out = j.Work(j.job.m_InputFileName);
    const ProbedVideo probed = Probe(out);
    QCOMPARE(probed.streams.size(), 2);
    QCOMPARE(probed.streams[0].codec, QStringLiteral("h264"));
    QCOMPARE(probed.streams[1].codec, QStringLiteral("aac"));
    const QStringList original = PacketHashes(intact, QStringLiteral("v"), true);
    const QStringList repaired = PacketHashes(out, QStringLiteral("v"), true);
    qInfo().noquote() << kind << "decoded frames" << repaired.size() << "of" << original.size() << ", known"
                      << CountKnown(repaired, original) << ", video" << probed.streams[0].duration << "s, sound"
                      << probed.streams[1].duration << "s";
    QVERIFY(qAbs(repaired.size() - original.size()) <= original.size() / 50);
    const QStringList errors = DecodeErrors(out);
    QVERIFY2(errors.size() <= errorLines, qPrintable(errors.join(QLatin1Char('\n'))));
    QVERIFY(qAbs(probed.streams[1].duration - probed.streams[0].duration) <= probed.streams[0].duration * 0.02);
    // The work files are gone.
    QCOMPARE(Entries(j.job.m_RepairedFolder), QStringList{j.job.m_InputFileName});

    CheckOwnWalk<H264PcmRoute>(damaged, reference, parameterSets, records);
}

void TestPcmRoute::avcRemux_data()
{
    QTest::addColumn<bool>("sound");
    QTest::newRow("with a sound track: sound copied") << true;
    QTest::newRow("without: the sound not copied") << false;
}

// The remux without a reference copies the sound when the analysis met a
// sound track, and clears that mark after such a run.
void TestPcmRoute::avcRemux()
{
    if (!Fixtures())
        QSKIP("ffmpeg is not installed or the fixtures cannot be made");
    QFETCH(bool, sound);
    const QString intact = Case(QStringLiteral("avc_s24.mov"));
    Job j(intact);
    j.job.m_Analysis.ReferenceHasSound = sound;
    H264PcmRoute route(j.job);
    QVERIFY2(route.RemuxIntactH264Movie(intact), qPrintable(j.job.m_RouteDetail));
    QVERIFY(!j.job.m_Analysis.ReferenceHasSound);
    const QString out = j.Work(j.job.m_InputFileName);
    const ProbedVideo probed = Probe(out);
    // ffmpeg keeps the sound stream either way; copied, it stays PCM.
    QCOMPARE(probed.streams.size(), 2);
    QCOMPARE(probed.streams[0].codec, QStringLiteral("h264"));
    QCOMPARE(probed.streams[1].codec == QLatin1String("pcm_s24le"), sound);
    QCOMPARE(PacketHashes(out, QStringLiteral("v")), PacketHashes(intact, QStringLiteral("v")));
}

void TestPcmRoute::avcReferenceWalk_data()
{
    QTest::addColumn<AvcMovie>("movie");
    QTest::addColumn<QByteArray>("records");
    QTest::addColumn<bool>("plain"); // the check without reference passes
    // The first chunk's start, then each of its units (so its first twice).
    const QByteArray units = Hex("091000") + Hex("091000") + Hex("060511") + Hex("658884");
    QTest::newRow("one SPS") << AvcMovie() << units << true;
    AvcMovie two;
    two.spsCount = 2;
    QTest::newRow("two SPS: the first one taken") << two << units << true;
    AvcMovie wide;
    wide.co64 = true;
    wide.chunks = 3;
    QTest::newRow("co64, the first chunk only") << wide << units << true;
    AvcMovie one;
    one.chunks = 1;
    QTest::newRow("a one-entry table: no records") << one << QByteArray() << false;
    AvcMovie sound;
    sound.firstChunkOnSound = true;
    // No unit starts there; its "length" is read all the same and runs
    // past the end of the file.
    QTest::newRow("the first chunk opens with sound bytes") << sound << Hex("7F7F7F") << false;
}

// The reference walk of the H.264 lpcm route over built movies: the
// parameter-set block in "/video.h264" and "/Indexing" alike (first SPS,
// first PPS), the start records of the first video chunk's units, the
// movie facts; and the check of a movie without reference over the same.
void TestPcmRoute::avcReferenceWalk()
{
    QFETCH(AvcMovie, movie);
    QFETCH(QByteArray, records);
    QFETCH(bool, plain);
    const QByteArray file = movie.File();
    const QByteArray startCode("\x00\x00\x00\x01", 4);
    {
        Job j;
        StreamRouteFacts learned;
        {
            WindowReader reader(file.constData(), quint64(file.size()));
            H264PcmRoute route(j.job);
            QVERIFY(route.WalkReference(reader));
            learned = route.m_Facts;
        } // (the route closes "/video.h264")
        const QByteArray block = startCode + AvcMovie::Sps(0) + startCode + AvcMovie::Pps();
        QCOMPARE(j.WorkBytes(QStringLiteral("Indexing")).toHex(), block.toHex());
        QCOMPARE(j.WorkBytes(QStringLiteral("video.h264")).toHex(), block.toHex());
        QCOMPARE(j.WorkBytes(QStringLiteral("videotext.txt")).toHex(), records.toHex());
        QCOMPARE(learned.MovieTimeScale, 600u);
        QCOMPARE(learned.MovieDuration, 1200u);
        QCOMPARE(learned.VideoSampleCount, quint32(movie.chunks));
    }
    gVideoRepair.Reset(); // (the job raised the stop flag when it ended)
    WindowReader reader(file.constData(), quint64(file.size()));
    StreamRouteFacts facts;
    QCOMPARE(LpcmAvcFirstChunkOpensWithZero(reader, facts), plain);
}

QTEST_GUILESS_MAIN(TestPcmRoute)
#include "tst_pcm_route.moc"
