// The H.264 and AAC route: the guided extraction over small movies built
// byte by byte; the frame rate and the ffmpeg runs of the mux; the scan of
// a built reference; then, over ffmpeg's movies, the parameter sets against
// ffmpeg's Annex B stream, the start records against the reference's own
// samples, the sound records against its chunk table, the whole job with a
// reference (decoded frames and AAC packets against the intact movie) and
// without one (the remux of a movie whose own structure is usable).
#include "BuiltAacFrame.h"
#include "GuidedExtractionRun.h"
#include "MovieBuilder.h"
#include "MovieOracle.h"
#include "RawStream.h"
#include "VideoOracles.h"
#include "bench/DecodedFrames.h"
#include "bench/VideoRepairJob.h"
#include "core/ByteOrder.h"
#include "platform/Platform.h"
#include "platform/TargetFiles.h"
#include "tests/support/FileBytes.h"
#include "video_repair/engine/AdtsHeader.h"
#include "video_repair/engine/AvcAacRoute.h"
#include "video_repair/engine/RebuildOutput.h"
#include "video_repair/engine/ReferenceScanParts.h"
#include "video_repair/engine/StreamRoute.h"
#include "video_repair/engine/FfmpegRunner.h"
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

#include <memory>

namespace {

const QByteArray kIdr("\x65\x88\x84", 3);
const QByteArray kSlice("\x41\x9A\x02", 3);
const QByteArray kAac("\x21\x1A\x0B", 3); // the audio record
const QByteArray kMdat = movie::U32(0) + QByteArray("mdat");

// A length-prefixed unit: its 3 start bytes and `fill` bytes of 0x55.
QByteArray Unit(const QByteArray &start, int fill)
{
    return movie::U32(quint32(start.size() + fill)) + start + QByteArray(fill, '\x55');
}

QByteArray AnnexB(const QByteArray &unit)
{
    return QByteArray("\x00\x00\x00\x01", 4) + unit.mid(4);
}

// An AAC frame: the record and `fill` bytes of 0x33.
QByteArray Frame(int fill)
{
    return kAac + QByteArray(fill, '\x37');
}

QByteArray Adts(const QByteArray &payload)
{
    const auto h = BuildAdtsHeader(payload.size(), kRunSoundRate, 2);
    return QByteArray(reinterpret_cast<const char *>(h->data()), 7) + payload;
}

// Records every ffmpeg run and whether a stop would wait for it; the
// first run fails, the later ones succeed.
class RecordingRunner final : public platform::ProcessRunner
{
public:
    QList<QStringList> runs;
    QList<bool> muxFlags;
    platform::ProcessResult Run(const QString &, const QStringList &args, int) override { return Record(args); }
    platform::ProcessResult Run(const QString &, const QStringList &args, const platform::ProcessOptions &) override
    {
        return Record(args);
    }

private:
    platform::ProcessResult Record(const QStringList &args)
    {
        runs << args;
        muxFlags << gVideoRepair.FfmpegMuxRunning;
        platform::ProcessResult r;
        r.started = true;
        r.exitCode = runs.size() == 1 ? 1 : 0;
        r.standardError = runs.size() == 1 ? "first mux failed\n" : "";
        return r;
    }
};

// A job over a scratch work folder, `reference` open and analysed as the
// ISO BMFF road leaves it before the route.
class RouteSetup
{
public:
    explicit RouteSetup(const QString &reference = QString())
    {
        gVideoRepair.Reset();
        QString problem;
        job.EnterWorkFolder(m_base.path(), &problem);
        job.m_InputFileName = QStringLiteral("clip.mp4");
        if (reference.isEmpty())
            return;
        job.m_ReferenceFile = platform::RawDevice::Open(reference);
        reader = std::make_unique<WindowReader>(job.m_ReferenceFile);
        const oracle::TopBox moov = oracle::Top(reference, QStringLiteral("moov"));
        bool threeGpp = false, scanned = false;
        ScanReferenceTracks(*reader, moov.offset + 12, quint32(moov.size), &threeGpp, nullptr, job.m_Analysis, &scanned);
    }
    QByteArray Work(const QString &name) const { return ReadFileBytes(job.m_RepairedFolder + QLatin1Char('/') + name); }
    QString Base() const { return m_base.path(); }

    ThreadVideoRepair job;
    AvcAacRoute route{job};
    std::unique_ptr<WindowReader> reader;

private:
    QTemporaryDir m_base;
};

// A reference built byte by byte: an "avcC" with one or two sequence
// parameter sets, a video chunk table of five entries (a chunk of two
// units, a chunk of one, an entry 0, an entry at bytes that are no unit,
// a chunk that opens with an access unit delimiter), the movie box before
// or after the media data.
QByteArray BuiltReference(int spsCount, bool movieFirst)
{
    using namespace movie;
    QByteArray avcC = QByteArray("\x01\x64\x00\x1F\xFF", 5) + char(0xE0 | spsCount);
    avcC += U16(4) + QByteArray("\x67\xAA\xBB\xCC", 4);
    if (spsCount == 2)
        avcC += U16(3) + QByteArray("\x67\xDD\xEE", 3);
    avcC += QByteArray("\x01", 1) + U16(2) + QByteArray("\x68\xEF", 2);
    const QByteArray chunk1 = Unit(kIdr, 5) + Unit(kSlice, 3);
    const QByteArray chunk2 = Unit(QByteArray("\x41\x9A\x04", 3), 2);
    const QByteArray gap(4, '\xEE');
    const QByteArray chunk3 = QByteArray("\x00\x00\x00\x02\x09\xF0", 6) + Unit(kIdr, 1);
    const QByteArray media = chunk1 + gap + chunk2 + gap + chunk3 + gap;
    const QByteArray ftyp = Box("ftyp", QByteArray("isom\0\0\0\0", 8));
    auto moovFor = [&](quint32 mediaStart) {
        const QList<quint32> offsets = {mediaStart, mediaStart + quint32(chunk1.size() + 4), 0, mediaStart + quint32(chunk1.size()),
                                        mediaStart + quint32(chunk1.size() + chunk2.size() + 8)};
        QByteArray stco = U32(quint32(offsets.size()));
        for (quint32 o : offsets)
            stco += U32(o);
        const QByteArray stbl = Box("stsd", U32(0) + U32(1) + Box("avc1", QByteArray(78, '\0') + Box("avcC", avcC)))
                                + Full("stsz", U32(0) + U32(3)) + Full("stco", stco);
        const QByteArray trak = Box("trak", Box("mdia", Box("minf", Full("vmhd", QByteArray(8, '\0')) + Box("stbl", stbl))));
        return Box("moov", Full("mvhd", U32(0) + U32(0) + U32(600) + U32(3000)) + trak);
    };
    if (movieFirst) {
        const int moovSize = moovFor(0).size();
        return ftyp + moovFor(quint32(ftyp.size() + moovSize + 8)) + Box("mdat", media);
    }
    return ftyp + Box("mdat", media) + moovFor(quint32(ftyp.size() + 8));
}

// The start records of the units of each sample, the lengths followed
// through the sample.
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

// The hash of each packet's bytes alone: the intact movie's first sound
// packet also carries its skip-samples side data on the framemd5 line,
// which an ADTS stream cannot hold, though the bytes are the same.
QStringList PayloadHashes(const QString &file, const QString &kind)
{
    QStringList hashes = PacketHashes(file, kind);
    for (QString &h : hashes)
        h = h.section(QLatin1Char(','), 0, 0).trimmed();
    return hashes;
}

} // namespace

class TestAvcRoute : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { gVideoRepair.Reset(); }

    void referenceScanParts();

    void extraction_data();
    void extraction();
    void framesThroughLengths_data();
    void framesThroughLengths();
    void stopEndsTheExtraction();
    void frameRate_data();
    void frameRate();
    void muxRuns_data();
    void muxRuns();
    void builtReference_data();
    void builtReference();

    void referenceScan_data();
    void referenceScan();
    void soundRecords();
    void repairWithReference_data();
    void repairWithReference();
    void moovHeadZeroed_data();
    void moovHeadZeroed();
    void containerFollowsTheName_data();
    void containerFollowsTheName();
    void ownStructure_data();
    void ownStructure();
    void badInputs_data();
    void badInputs();

private:
    QString Case(const QString &name) const { return m_cases + QLatin1Char('/') + name; }

    QTemporaryDir m_dir;
    QString m_cases;
};

void TestAvcRoute::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        return; // the fixture tests skip themselves
    m_cases = m_dir.filePath(QStringLiteral("cases"));
    QString error;
    QVERIFY2(RunFixtureScript(QStringLiteral("make_stream_cases.sh"),
                              {m_cases, "avc_bf0.mp4", "avc_bf0_ref.mp4", "avc_bf.mp4", "avc_bf_ref.mp4", "avc_bf0_video.mp4",
                               "avc_bf0_video_ref.mp4", "avc_bf0_cut.mp4", "avc_bf_cut.mp4", "avc_bf0_video_cut.mp4",
                               "avc_bf0_hole8k.mp4", "avc_one.mp4", "head4s_avc.mp4", "head4s_avc_ref.mp4",
                               "head4s_avc_intact.mp4", "head4s_avc_noise.mp4", "head4s_mpeg4.mp4", "head4s_mpeg4_ref.mp4"},
                              180000, &error),
             qPrintable(error));
}

void TestAvcRoute::extraction_data()
{
    QTest::addColumn<QByteArray>("movie");
    QTest::addColumn<QByteArray>("audioTable");
    QTest::addColumn<bool>("withSound");
    QTest::addColumn<QByteArray>("video");
    QTest::addColumn<QByteArray>("audio");

    const QByteArray u65 = Unit(kIdr, 10), u12 = Unit(kSlice, 12), u8 = Unit(kSlice, 8), u9 = Unit(kSlice, 9);
    const QByteArray u5 = Unit(kSlice, 5), u6 = Unit(kSlice, 6), u4 = Unit(kSlice, 4), u3 = Unit(kSlice, 3);
    const QByteArray f20 = Frame(20);
    const QByteArray P = kRunParameterSets;
    const QByteArray garbage(7, '\x77');

    // A unit whose successor is a sound frame is held and written when the
    // frame starts; the frame ends at a unit followed by a unit; the last
    // unit, which nothing follows, is written when it lies whole in the
    // movie, not when it runs past its end.
    QTest::newRow("units, a frame, units") << kMdat + u65 + u12 + f20 + u8 + u9 << kAac << true
                                           << AnnexB(u65) + AnnexB(u12) + AnnexB(u8) + AnnexB(u9) << Adts(f20);
    QTest::newRow("last unit past the end") << kMdat + u65 + u12 + Unit(kSlice, 30).left(20) << kAac << true
                                            << AnnexB(u65) + AnnexB(u12) << QByteArray(7, '\xFF');
    // Access unit delimiters are units like any other, copied behind a start code.
    const QByteArray aud("\x00\x00\x00\x02\x09\xF0", 6);
    QTest::newRow("delimiters copied") << kMdat + aud + u65 + aud + u5 + aud + u3 << QByteArray() << false
                                       << AnnexB(aud) + AnnexB(u65) + AnnexB(aud) + AnnexB(u5) + AnnexB(aud) + AnnexB(u3)
                                       << QByteArray();
    // Gaps between audio starts: up to 8184 bytes one frame; a longer gap
    // is no frame (starts were lost in it) and is left out.
    const QByteArray g8184 = Frame(8181), g8185 = Frame(8182);
    QTest::newRow("gap of 8184") << kMdat + g8184 + Frame(5) + kAac << kAac << true << QByteArray() << Adts(g8184) + Adts(Frame(5));
    QTest::newRow("gap of 8185") << kMdat + g8185 + Frame(5) + kAac << kAac << true << QByteArray() << Adts(Frame(5));
    // Zeros inside a span, or a span that does not end as a frame does
    // (its end element), are no frame either.
    const QByteArray zeroed = kAac + QByteArray(4, '\x37') + QByteArray(64, '\0') + QByteArray(3, '\x37');
    QTest::newRow("zeroed block inside a span") << kMdat + zeroed + Frame(10) + Frame(5) + kAac << kAac << true << QByteArray()
                                                << Adts(Frame(10)) + Adts(Frame(5));
    QTest::newRow("span without an end element") << kMdat + kAac + QByteArray(10, '\x33') + Frame(5) + kAac << kAac << true
                                                 << QByteArray() << Adts(Frame(5));
    // A box ends the frame in front of it (a movie box behind media data
    // whose size was lost); the search goes on behind it. The movie ending
    // inside a frame loses it, unless zeros tell where it ends.
    const QByteArray moovBox = QByteArray("\x00\x00\x00\x10moov", 8) + QByteArray(8, '\x33');
    QTest::newRow("a box ends a frame") << kMdat + Frame(10) + moovBox + Frame(5) + kAac << kAac << true << QByteArray()
                                        << Adts(Frame(10)) + Adts(Frame(5));
    QTest::newRow("last frame before zeros") << kMdat + Frame(10) + Frame(5) + QByteArray(100, '\0') << kAac << true
                                             << QByteArray() << Adts(Frame(10)) + Adts(Frame(5));
    // A movie whose media data box ends with the file ends with its last
    // frame (its movie box is in front); one whose box says "to the end"
    // may have been cut inside it.
    const QByteArray tail = u65 + u12 + Frame(10) + Frame(5);
    QTest::newRow("last frame where the media data ends") << movie::U32(quint32(8 + tail.size())) + QByteArray("mdat") + tail << kAac
                                                          << true << AnnexB(u65) + AnnexB(u12) << Adts(Frame(10)) + Adts(Frame(5));
    QTest::newRow("last frame of media data to the end") << kMdat + tail << kAac << true << AnnexB(u65) + AnnexB(u12)
                                                         << Adts(Frame(10));
    // A unit behind a frame whose length leads into zeros (a zeroed block
    // cut its chain) ends the frame; the unit is lost with its successor.
    QTest::newRow("a unit into zeros ends a frame")
        << kMdat + u65 + u12 + Frame(10) + Unit(kSlice, 20) + QByteArray(200, '\0') + Frame(5) + u8 + u9 << kAac << true
        << AnnexB(u65) + AnnexB(u12) + AnnexB(u8) + AnnexB(u9) << Adts(Frame(10)) + Adts(Frame(5));
    QTest::newRow("last frame before too few zeros") << kMdat + Frame(10) + Frame(5) + QByteArray(63, '\0') << kAac << true
                                                     << QByteArray() << Adts(Frame(10));
    // The lookup goes from the cursor to the table's end: right after a
    // match of the second record, bytes equal to the first one are no start
    // (the failed lookup resets the cursor); with the records the other way
    // round they are (the one byte in front of that start is no frame).
    // (Both records open a channel pair, as the stereo sound's frames must.)
    const QByteArray b("\x20\x21\x1A", 3), a = kAac;
    const QByteArray starts = kMdat + b + QByteArray("\x0B", 1) + QByteArray(10, '\x0E') + b + QByteArray(5, '\x0E') + b + QByteArray(4, '\x0E');
    const QByteArray body = starts.mid(8);
    QTest::newRow("a record before the cursor") << starts << a + b << true << QByteArray()
                                                << Adts(body.left(14)) + Adts(body.mid(14, 8));
    QTest::newRow("a record after the cursor") << starts << b + a << true << QByteArray()
                                               << Adts(body.mid(1, 13)) + Adts(body.mid(14, 8));
    QTest::newRow("seven FF without frames") << kMdat + u65 + u12 + u5 + u3 << kAac << true
                                             << AnnexB(u65) + AnnexB(u12) + AnnexB(u5) + AnnexB(u3) << QByteArray(7, '\xFF');
    // A held unit written where a chain goes on: from then on every unit
    // gets the parameter sets in front.
    QTest::newRow("held unit, then parameter sets") << kMdat + u65 + u12 + garbage + u5 + u6 + u4 + u3 << kAac << true
                                                    << AnnexB(u65) + AnnexB(u12) + P + AnnexB(u5) + P + AnnexB(u6) + P + AnnexB(u4)
                                                           + P + AnnexB(u3)
                                                    << QByteArray(7, '\xFF');
    // The second return from sound to a chain of units on, too.
    QTest::newRow("second return from sound") << kMdat + u65 + u12 + f20 + u8 + u9 + f20 + u5 + u6 + f20 + u4 + u3 << kAac << true
                                              << AnnexB(u65) + AnnexB(u12) + AnnexB(u8) + AnnexB(u9) + P + AnnexB(u5) + P + AnnexB(u6)
                                                     + P + AnnexB(u4) + P + AnnexB(u3)
                                              << Adts(f20) + Adts(f20) + Adts(f20);
    // A unit followed by a frame, found by the held search: the held unit is
    // written and the sound search starts there (the unit itself is lost).
    QTest::newRow("unit before a frame, found by the search")
        << kMdat + u65 + u12 + garbage + u5 + f20 + u8 + u9 + u3 << kAac << true
        << AnnexB(u65) + AnnexB(u12) + AnnexB(u8) + AnnexB(u9) + AnnexB(u3) << Adts(f20);
    // Boxes in front of the media data are passed, a 64-bit "mdat" entered.
    const QByteArray head = movie::Box("ftyp", QByteArray("isom\0\0\0\0", 8)) + movie::Box("free", QByteArray(10, '\x41'))
                            + movie::U32(1) + QByteArray("mdat") + movie::U32(0) + movie::U32(99);
    QTest::newRow("boxes before the media data") << head + u65 + u5 + u3 << QByteArray() << false
                                                 << AnnexB(u65) + AnnexB(u5) + AnnexB(u3) << QByteArray();
    // Without sound: a held unit is written at the next chain, past 512
    // bytes of zeros; no parameter sets in between.
    QTest::newRow("video only, held unit") << kMdat + u65 + u12 + QByteArray(512, '\0') + garbage + u5 + u6 + u3 << QByteArray()
                                           << false << AnnexB(u65) + AnnexB(u12) + AnnexB(u5) + AnnexB(u6) + AnnexB(u3)
                                           << QByteArray();
    // The first search wants a unit followed by a unit: a lone one is passed.
    QTest::newRow("first search wants two units") << kMdat + u5 + garbage + u65 + u6 + u3 << QByteArray() << false
                                                  << AnnexB(u65) + AnnexB(u6) + AnnexB(u3) << QByteArray();
    QTest::newRow("video only, last unit past the end") << kMdat + u65 + u6 + Unit(kSlice, 30).left(20) << QByteArray() << false
                                                        << AnnexB(u65) + AnnexB(u6) << QByteArray();
    QTest::newRow("nothing") << QByteArray(3000, '\0') << kAac << true << QByteArray() << QByteArray(7, '\xFF');
    QTest::newRow("empty") << QByteArray() << QByteArray() << false << QByteArray() << QByteArray();
}

void TestAvcRoute::extraction()
{
    QFETCH(QByteArray, movie);
    QFETCH(QByteArray, audioTable);
    QFETCH(bool, withSound);
    QFETCH(QByteArray, video);
    QFETCH(QByteArray, audio);
    const GuidedStreams out = RunGuidedExtraction(movie, audioTable, withSound, 600);
    QCOMPARE(out.video.toHex(' '), video.toHex(' '));
    QCOMPARE(out.audio.toHex(' '), audio.toHex(' '));
    QVERIFY(!out.result.stopped);
}

// At a rate whose frame syntax is read, a sound run goes frame by frame
// through the lengths the frames' own bits give: no record is needed for
// a frame where a unit's length or the frame before it leads, frames in a
// row are each one frame, and bytes that read as no frame are left out.
void TestAvcRoute::framesThroughLengths_data()
{
    QTest::addColumn<QByteArray>("movie");
    QTest::addColumn<QByteArray>("audioTable");
    QTest::addColumn<QByteArray>("video");
    QTest::addColumn<QByteArray>("audio");
    const QByteArray u65 = Unit(kIdr, 10), u12 = Unit(kSlice, 12), u8 = Unit(kSlice, 8), u9 = Unit(kSlice, 9), u5 = Unit(kSlice, 5);
    const QByteArray s20 = BuiltAacFrame(20), s30 = BuiltAacFrame(30), s25 = BuiltAacFrame(25), s40 = BuiltAacFrame(40);
    const QByteArray record = s20.left(3);
    auto adts = [](const QByteArray &payload) {
        const auto h = BuildAdtsHeader(payload.size(), 48000, 2);
        return QByteArray(reinterpret_cast<const char *>(h->data()), 7) + payload;
    };
    const QByteArray units = AnnexB(u65) + AnnexB(u12) + AnnexB(u8) + AnnexB(u9);
    QTest::newRow("frames behind a unit, without a record") << kMdat + u65 + u12 + s20 + s30 + s25 + u8 + u9 << kAac << units
                                                             << adts(s20) + adts(s30) + adts(s25);
    QTest::newRow("one unit between frames") << kMdat + u65 + u12 + s20 + u5 + s30 + u8 + u9 << kAac
                                             << AnnexB(u65) + AnnexB(u12) + AnnexB(u5) + AnnexB(u8) + AnnexB(u9)
                                             << adts(s20) + adts(s30);
    QTest::newRow("the last frame whole, the movie's end") << kMdat + u65 + u12 + s20 + s30 << kAac << AnnexB(u65) + AnnexB(u12)
                                                           << adts(s20) + adts(s30);
    QTest::newRow("a frame cut by the end") << kMdat + u65 + u12 + s20 + s40.left(25) << kAac << AnnexB(u65) + AnnexB(u12)
                                            << adts(s20);
    QTest::newRow("bytes between frames that are none") << kMdat + u65 + u12 + s20 + QByteArray(7, '\x77') + s30 + u8 + u9 << record
                                                        << units << adts(s20) + adts(s30);
    // Behind damage, with no record to find them by: frames that lead to a
    // frame, and a unit whose length leads to a frame.
    QTest::newRow("frames behind zeros, without a record")
        << kMdat + u65 + u12 + s20 + QByteArray(200, '\0') + s30 + s25 + u8 + u9 << kAac << units
        << adts(s20) + adts(s30) + adts(s25);
    QTest::newRow("a unit and its frame behind zeros, without a record")
        << kMdat + u65 + u12 + s20 + QByteArray(200, '\0') + u5 + s30 + u8 + u9 << kAac
        << AnnexB(u65) + AnnexB(u12) + AnnexB(u5) + AnnexB(u8) + AnnexB(u9) << adts(s20) + adts(s30);
    QTest::newRow("a unit into zeros behind frames")
        << kMdat + u65 + u12 + s20 + Unit(kSlice, 20) + QByteArray(200, '\0') + s30 + u8 + u9 << record << units
        << adts(s20) + adts(s30);
    // Behind media data that boxes without samples follow to the end of the
    // file (the movie box), the search ends with the media data: the units
    // the search behind the last frame would find inside the movie box are
    // none. Boxes that do not reach the end exactly may hide media data; the
    // search goes on in them.
    const QByteArray media = u65 + u12 + s20 + s30;
    const QByteArray mediaData = movie::U32(quint32(8 + media.size())) + QByteArray("mdat") + media;
    const QByteArray tables = movie::Box("moov", QByteArray(8, '\x33') + u8 + u9 + u5);
    QTest::newRow("movie box behind the media data") << mediaData + tables + movie::Box("free", QByteArray(4, '\0')) << kAac
                                                     << AnnexB(u65) + AnnexB(u12) << adts(s20) + adts(s30);
    QTest::newRow("movie box and bytes behind the media data")
        << mediaData + tables + QByteArray(3, '\x33') << kAac << AnnexB(u65) + AnnexB(u12) + AnnexB(u8) + AnnexB(u9) + AnnexB(u5)
        << adts(s20) + adts(s30);
}

void TestAvcRoute::framesThroughLengths()
{
    QFETCH(QByteArray, movie);
    QFETCH(QByteArray, audioTable);
    QFETCH(QByteArray, video);
    QFETCH(QByteArray, audio);
    const GuidedStreams out = RunGuidedExtraction(movie, audioTable, true, 600, false, 48000);
    QCOMPARE(out.video.toHex(' '), video.toHex(' '));
    QCOMPARE(out.audio.toHex(' '), audio.toHex(' '));
}

void TestAvcRoute::stopEndsTheExtraction()
{
    const GuidedStreams out = RunGuidedExtraction(kMdat + Unit(kIdr, 10) + Unit(kSlice, 5) + Unit(kSlice, 3), kAac, true, 600, true);
    QVERIFY(out.result.stopped);
    QCOMPARE(out.video, QByteArray());
}

void TestAvcRoute::frameRate_data()
{
    QTest::addColumn<quint32>("timeScale"); // the reference's video track; 0: none read
    QTest::addColumn<quint32>("delta");
    QTest::addColumn<quint32>("samples"); // and its movie header
    QTest::addColumn<quint32>("movieScale");
    QTest::addColumn<quint32>("duration");
    QTest::addColumn<bool>("withSound");
    QTest::addColumn<quint32>("rate"); // MuxFrameRate
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second"); // empty: no second movie
    QTest::newRow("25 fps reference") << 12800u << 512u << 200u << 1000u << 8000u << true << 25u << "25/1" << "";
    QTest::newRow("30000/1001 kept as a fraction") << 30000u << 1001u << 120u << 1000u << 4004u << true << 30u << "30000/1001" << "";
    QTest::newRow("24 fps, video only") << 12288u << 512u << 96u << 1000u << 4000u << false << 24u << "24/1" << "";
    QTest::newRow("no rate, 900 in 30 s") << 0u << 0u << 900u << 1000u << 30000u << true << 30u << "30/1" << "";
    QTest::newRow("no rate, 750 in 30 s") << 0u << 0u << 750u << 1000u << 30000u << true << 25u << "30/1" << "25/1";
    QTest::newRow("no rate, 1500 in 25 s") << 0u << 0u << 1500u << 600u << 15000u << true << 60u << "30/1" << "60/1";
    QTest::newRow("no rate, 29.9 s count as 29") << 0u << 0u << 870u << 1000u << 29900u << true << 30u << "30/1" << "";
    QTest::newRow("no rate, video only, 30 fps") << 0u << 0u << 900u << 1000u << 30000u << false << 30u << "30000/1001" << "30/1";
    QTest::newRow("nothing known") << 0u << 0u << 0u << 1000u << 30000u << false << 30u << "30000/1001" << "";
    QTest::newRow("under one second") << 0u << 0u << 20u << 1000u << 999u << true << 30u << "30/1" << "";
    QTest::newRow("time scale 0") << 0u << 0u << 900u << 0u << 30000u << true << 30u << "30/1" << "";
}

// The reference's own rate when it gives one, else the fixed rates, and
// a second movie at the rate its sample count gives where that differs.
void TestAvcRoute::frameRate()
{
    StreamRouteFacts facts;
    QFETCH(bool, withSound);
    QFETCH(quint32, timeScale);
    QFETCH(quint32, delta);
    QFETCH(quint32, samples);
    QFETCH(quint32, movieScale);
    QFETCH(quint32, duration);
    facts.VideoTimeScale = timeScale;
    facts.VideoSampleDelta = delta;
    facts.VideoSampleCount = samples;
    facts.MovieTimeScale = movieScale;
    facts.MovieDuration = duration;
    QTEST(AvcAacRoute::MuxFrameRate(facts), "rate");
    QTEST(AvcAacRoute::FirstMuxTiming(facts, withSound).Text(), "first");
    const FrameTiming second = AvcAacRoute::SecondMuxTiming(facts, withSound);
    QTEST(second.Valid() ? second.Text() : QString(), "second");
}

void TestAvcRoute::muxRuns_data()
{
    QTest::addColumn<bool>("withSound");
    QTest::addColumn<quint32>("samples"); // over 25 s; the reference gives no rate
    QTest::newRow("sound, 30 fps: one run") << true << 750u;
    QTest::newRow("sound, 60 fps: a second run") << true << 1500u;
    QTest::newRow("video only, 60 fps: a second run") << false << 1500u;
}

// ffmpeg copies the timed video; a second run into "1_" + the name where
// the sample count gives another rate; paths with blanks and double
// quotes stay one argument; a stop waits for every run; the seven work
// files and the timed video are gone; a failed first run is no repair,
// whatever the second gave.
void TestAvcRoute::muxRuns()
{
    QFETCH(bool, withSound);
    QFETCH(quint32, samples);
    if (FindFfmpegProgram().isEmpty())
        QSKIP("ffmpeg is not installed");
    RouteSetup s;
    const QString name = QStringLiteral("my \"holiday\" clip.mp4");
    s.job.m_InputFileName = name;
    for (const QString &f : AvcAacRoute::WorkFiles()) {
        QFile file(s.job.m_RepairedFolder + QLatin1Char('/') + f);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(f == AvcAacRoute::kVideoStream ? EncodedRawStream(false) : QByteArray("x"));
    }
    s.route.m_Facts.VideoSampleCount = samples;
    s.route.m_Facts.MovieTimeScale = 600;
    s.route.m_Facts.MovieDuration = 15000;
    RecordingRunner runner;
    platform::ScopedProcesses installed(&runner);
    const bool made = withSound ? s.route.MuxVideoAndAudio() : s.route.MuxVideoOnly();

    const QString folder = s.job.m_RepairedFolder + QLatin1Char('/');
    auto expected = [&](const QString &output) {
        QStringList e = FfmpegFixedArguments + QStringList{"-i", folder + "video.timed.mp4"};
        if (withSound)
            e << "-i" << folder + "audio.aac" << "-bsf:a" << "aac_adtstoasc" << "-c:v" << "copy" << "-c:a" << "copy";
        else
            e << "-c:v" << "copy";
        return e << QStringLiteral("file:") + output;
    };
    QList<QStringList> runs{expected(name)};
    if (samples != 750)
        runs << expected(QStringLiteral("1_") + name);
    QCOMPARE(runner.runs, runs);
    QCOMPARE(runner.muxFlags, QVector<bool>(runs.size(), true).toList());
    QVERIFY(!gVideoRepair.FfmpegMuxRunning);
    QVERIFY(!made);
    QVERIFY(gVideoRepair.RouteFailed);
    QCOMPARE(s.job.m_RouteDetail, QStringLiteral("ffmpeg: first mux failed"));
    QCOMPARE(QDir(s.job.m_RepairedFolder).entryList(QDir::Files, QDir::Name), QStringList());
}

void TestAvcRoute::builtReference_data()
{
    QTest::addColumn<int>("spsCount");
    QTest::addColumn<bool>("movieFirst");
    QTest::newRow("one SPS, movie box last") << 1 << false;
    QTest::newRow("two SPS: the first taken") << 2 << false;
    QTest::newRow("movie box first") << 1 << true;
}

// Parameter sets, start records (the first chunk walked unit by unit, the
// others by their first unit; an entry 0 and one at no unit left out; a
// delimiter counts) and the movie's facts.
void TestAvcRoute::builtReference()
{
    QFETCH(int, spsCount);
    QFETCH(bool, movieFirst);
    const QByteArray data = BuiltReference(spsCount, movieFirst);
    RouteSetup s;
    WindowReader reader(data.constData(), quint64(data.size()));
    QVERIFY(s.route.ScanReference(reader));
    const QByteArray parameterSets("\x00\x00\x00\x01\x67\xAA\xBB\xCC\x00\x00\x00\x01\x68\xEF", 14);
    QCOMPARE(s.Work(QStringLiteral("Indexing")).toHex(' '), parameterSets.toHex(' '));
    const QByteArray records = kIdr + kIdr + kSlice + QByteArray("\x41\x9A\x04", 3) + QByteArray("\x09\xF0\x00", 3);
    QCOMPARE(s.Work(QStringLiteral("videotext.txt")).toHex(' '), records.toHex(' '));
}

void TestAvcRoute::referenceScan_data()
{
    QTest::addColumn<QString>("reference");
    QTest::newRow("no B-frames") << "avc_bf0_ref.mp4";
    QTest::newRow("B-frames") << "avc_bf_ref.mp4";
    QTest::newRow("no sound") << "avc_bf0_video_ref.mp4";
}

// The parameter sets as ffmpeg's Annex B stream begins; every record is
// the start of a unit of the reference's own samples, every unit of the
// first chunk is among them; the sample count.
void TestAvcRoute::referenceScan()
{
    if (m_cases.isEmpty())
        QSKIP("ffmpeg is not installed");
    QFETCH(QString, reference);
    const QString path = Case(reference);
    RouteSetup s(path);
    QVERIFY(s.route.ScanReference(*s.reader));
    const QByteArray indexing = s.Work(QStringLiteral("Indexing"));
    const QByteArray annexB = RunProgramBytes(QStringLiteral("ffmpeg"), {"-v", "error", "-i", path, "-c:v", "copy", "-bsf:v",
                                                                      "h264_mp4toannexb", "-frames:v", "1", "-f", "h264", "-"});
    // ffmpeg puts them in front of the first picture, behind x264's SEI.
    QVERIFY(indexing.size() > 20);
    QCOMPARE(indexing.count(QByteArray("\x00\x00\x00\x01", 4)), 2);
    QVERIFY2(annexB.left(2000).contains(indexing), qPrintable(indexing.toHex()));

    const QJsonObject video = oracle::Track(oracle::Tracks(path), QStringLiteral("vide"));
    const QJsonArray samples = video.value(QStringLiteral("samples")).toArray();
    const QJsonArray chunks = video.value(QStringLiteral("chunks")).toArray();
    const QByteArray data = ReadFileBytes(path);
    const QSet<QByteArray> all = UnitRecords(data, samples);
    QJsonArray firstChunk;
    for (int i = 0; i < chunks[0].toArray()[1].toInt(); ++i)
        firstChunk << samples[i];
    const QByteArray records = s.Work(QStringLiteral("videotext.txt"));
    QVERIFY(records.size() >= 6 && records.size() % 3 == 0);
    QSet<QByteArray> learned;
    for (int at = 0; at < records.size(); at += 3) {
        QVERIFY2(all.contains(records.mid(at, 3)), qPrintable(records.mid(at, 3).toHex()));
        learned << records.mid(at, 3);
    }
    for (const QByteArray &r : UnitRecords(data, firstChunk))
        QVERIFY(learned.contains(r));
    QCOMPARE(s.route.m_Facts.VideoSampleCount, quint32(samples.size()));
    QVERIFY(s.route.m_Facts.MovieTimeScale > 0 && s.route.m_Facts.MovieDuration > 0);
}

// "/audio.txt": the first 3 bytes of every sound frame, then 21 1A 0B;
// the sound facts; ADTS headers with them over the reference's own frames
// equal ffmpeg's.
void TestAvcRoute::soundRecords()
{
    if (m_cases.isEmpty())
        QSKIP("ffmpeg is not installed");
    const QString path = Case(QStringLiteral("avc_bf0_ref.mp4"));
    RouteSetup s(path);
    QVERIFY(s.route.ScanReference(*s.reader));
    QVERIFY(s.route.ScanReferenceAudio(*s.reader));
    const QJsonObject sound = oracle::Track(oracle::Tracks(path), QStringLiteral("soun"));
    const QByteArray data = ReadFileBytes(path);
    QByteArray expected;
    for (const QJsonValue &sample : sound.value(QStringLiteral("samples")).toArray())
        expected += data.mid(int(sample.toArray()[0].toDouble()), 3);
    expected += kAac;
    QCOMPARE(s.Work(QStringLiteral("audio.txt")).toHex(' '), expected.toHex(' '));
    QVERIFY(s.route.m_Facts.HasSoundTrack);
    QCOMPARE(s.route.m_Facts.SoundSampleRate, 48000u);
    QCOMPARE(s.route.m_Facts.ChannelConfiguration, 2u);
    qint64 sum = 0;
    const QJsonArray sizes = sound.value(QStringLiteral("sizes")).toArray();
    for (const QJsonValue &v : sizes)
        sum += v.toInt();
    QCOMPARE(s.route.m_Facts.AverageAudioFrameSize, quint32(sum / sizes.size()));
}

void TestAvcRoute::repairWithReference_data()
{
    QTest::addColumn<QString>("damaged");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("intact");
    QTest::addColumn<int>("minFrames");   // decoded frames equal to the intact movie's, in its order
    QTest::addColumn<int>("minAacFrames"); // AAC packets equal to the intact movie's
    QTest::newRow("moov cut, no B-frames") << "avc_bf0_cut.mp4" << "avc_bf0_ref.mp4" << "avc_bf0.mp4" << 178 << 277;
    QTest::newRow("moov cut, B-frames") << "avc_bf_cut.mp4" << "avc_bf_ref.mp4" << "avc_bf.mp4" << 177 << 277;
    QTest::newRow("moov cut, no sound") << "avc_bf0_video_cut.mp4" << "avc_bf0_video_ref.mp4" << "avc_bf0_video.mp4" << 178 << 0;
}

// The whole job with the reference: the repaired movie holds H.264 (and
// AAC); its decoded frames and sound packets are the intact movie's; a
// full decode reports no error; the work files are gone.
void TestAvcRoute::repairWithReference()
{
    if (m_cases.isEmpty())
        QSKIP("ffmpeg is not installed");
    QFETCH(QString, damaged);
    QFETCH(QString, reference);
    QFETCH(QString, intact);
    QFETCH(int, minFrames);
    QFETCH(int, minAacFrames);
    QTemporaryDir out;
    const std::vector<VideoJobReport> reports = RunVideoRepairJob({Case(damaged)}, out.path(), Case(reference));
    QCOMPARE(int(reports.size()), 1);
    QVERIFY2(reports[0].repaired, qPrintable(reports[0].detail));
    const QString output = out.path() + QStringLiteral("/Repaired/") + damaged;
    QCOMPARE(reports[0].outputPath, output);

    const ProbedVideo probed = Probe(output);
    QCOMPARE(probed.streams.size(), minAacFrames > 0 ? 2 : 1);
    QCOMPARE(probed.streams[0].codec, QStringLiteral("h264"));
    const QStringList frames = DecodedFrameHashes(output);
    const int known = MatchedInOrder(frames, DecodedFrameHashes(Case(intact)));
    qInfo("%d decoded frames, %d of them the intact movie's in order", int(frames.size()), known);
    QVERIFY2(known >= minFrames && frames.size() <= 180, qPrintable(QString::number(known)));
    if (minAacFrames > 0) {
        QCOMPARE(probed.streams[1].codec, QStringLiteral("aac"));
        const int aac = CountKnown(PayloadHashes(output, QStringLiteral("a")), PayloadHashes(Case(intact), QStringLiteral("a")));
        qInfo("%d AAC packets equal to the intact movie's", aac);
        QVERIFY2(aac >= minAacFrames, qPrintable(QString::number(aac)));
    }
    const QStringList errors = DecodeErrors(output);
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
    QCOMPARE(WorkFiles(out.path()), QStringList{damaged});
}

void TestAvcRoute::moovHeadZeroed_data()
{
    QTest::addColumn<QString>("damaged");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("outcome"); // "whole", "partial" or the reason it is not repaired
    QTest::newRow("libx264 + AAC: whole") << "head4s_avc.mp4" << "head4s_avc_ref.mp4" << "whole";
    QTest::newRow("second half overwritten: partial") << "head4s_avc_noise.mp4" << "head4s_avc_ref.mp4" << "partial";
    // MPEG-4 part 2 outside a 3GP file has no road of its own.
    QTest::newRow("MPEG-4 part 2 + MP3: not repaired")
        << "head4s_mpeg4.mp4" << "head4s_mpeg4_ref.mp4"
        << "ISO BMFF: mp4v + mp4a → H.264 road: no picture of the video stream can be decoded";
}

// A movie of 100 pictures and 174 AAC frames whose only damage is its
// movie box's zeroed head, repaired with a sample of the same encoder: every
// picture and sound frame of its media data comes back (ffprobe counts
// them), and a repair that keeps less is reported partial with the time it
// kept beside the time its media data held.
void TestAvcRoute::moovHeadZeroed()
{
    if (m_cases.isEmpty())
        QSKIP("ffmpeg is not installed");
    QFETCH(QString, damaged);
    QFETCH(QString, reference);
    QFETCH(QString, outcome);
    QTemporaryDir out;
    const std::vector<VideoJobReport> reports = RunVideoRepairJob({Case(damaged)}, out.path(), Case(reference));
    QCOMPARE(int(reports.size()), 1);
    const VideoJobReport &r = reports[0];
    if (outcome != QLatin1String("whole") && outcome != QLatin1String("partial")) {
        QVERIFY(!r.repaired);
        QCOMPARE(r.detail, outcome);
        QCOMPARE(r.kept, QString());
        return;
    }
    QVERIFY2(r.repaired, qPrintable(r.detail));
    const auto count = [](const QString &file, const QString &stream, const char *entry) {
        return RunProgram(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", stream, "-count_frames",
                                                      "-count_packets", "-show_entries", QStringLiteral("stream=") + entry,
                                                      "-of", "csv=p=0", file})
            .trimmed()
            .toInt();
    };
    const QString intact = Case(QStringLiteral("head4s_avc_intact.mp4"));
    QCOMPARE(count(intact, "v:0", "nb_read_frames"), 100);
    QCOMPARE(count(intact, "a:0", "nb_read_packets"), 174);
    const int pictures = count(r.outputPath, "v:0", "nb_read_frames");
    const int sound = count(r.outputPath, "a:0", "nb_read_packets");
    QCOMPARE(DecodeErrors(r.outputPath), QStringList());
    if (outcome == QLatin1String("whole")) {
        QCOMPARE(r.kept, QString());
        QCOMPARE(r.detail, QStringLiteral("ISO BMFF: avc1 + mp4a → H.264 road"));
        QCOMPARE(pictures, 100);
        QCOMPARE(sound, 174);
        QCOMPARE(DecodedFrameHashes(r.outputPath), DecodedFrameHashes(intact));
        QCOMPARE(CountKnown(PayloadHashes(r.outputPath, QStringLiteral("a")), PayloadHashes(intact, QStringLiteral("a"))), 174);
        return;
    }
    // About half the pictures, at 25 a second, of about 4 s.
    qInfo("%d pictures, %d sound frames kept: %s", pictures, sound, qPrintable(r.kept));
    QVERIFY2(pictures >= 40 && pictures <= 60, qPrintable(QString::number(pictures)));
    const QRegularExpression kept(QStringLiteral("^(\\d\\.\\d) s of about (\\d(\\.\\d)?) s$"));
    const QRegularExpressionMatch m = kept.match(r.kept);
    QVERIFY2(m.hasMatch(), qPrintable(r.kept));
    QVERIFY(qAbs(m.captured(1).toDouble() - pictures / 25.0) <= 0.1);
    QVERIFY(qAbs(m.captured(2).toDouble() - 4.0) <= 0.3);
    QCOMPARE(r.detail, QStringLiteral("ISO BMFF: avc1 + mp4a → H.264 road: partly repaired: ") + r.kept);
}

void TestAvcRoute::containerFollowsTheName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("format"); // ffprobe's format name
    QTest::newRow("MOV") << "clip.mov" << "mov,mp4,m4a,3gp,3g2,mj2";
    QTest::newRow("M4V") << "clip.m4v" << "mov,mp4,m4a,3gp,3g2,mj2";
    QTest::newRow("3GP") << "clip.3gp" << "mov,mp4,m4a,3gp,3g2,mj2";
}

// The damaged movie under other names of the family: repaired into a file
// of the same name, with both streams.
void TestAvcRoute::containerFollowsTheName()
{
    if (m_cases.isEmpty())
        QSKIP("ffmpeg is not installed");
    QFETCH(QString, name);
    QTemporaryDir out;
    const QString path = out.filePath(name);
    QVERIFY(QFile::copy(Case(QStringLiteral("avc_bf0_cut.mp4")), path));
    const std::vector<VideoJobReport> reports = RunVideoRepairJob({path}, out.filePath(QStringLiteral("work")), Case(QStringLiteral("avc_bf0_ref.mp4")));
    QCOMPARE(int(reports.size()), 1);
    QVERIFY2(reports[0].repaired, qPrintable(reports[0].detail));
    const ProbedVideo probed = Probe(reports[0].outputPath);
    QCOMPARE(QFileInfo(reports[0].outputPath).fileName(), name);
    QTEST(probed.formatName, "format");
    QCOMPARE(probed.streams.size(), 2);
    QCOMPARE(probed.streams[0].codec, QStringLiteral("h264"));
    QVERIFY(probed.streams[0].packets >= 178);
    QCOMPARE(probed.streams[1].codec, QStringLiteral("aac"));
}

void TestAvcRoute::ownStructure_data()
{
    QTest::addColumn<QString>("video");
    QTest::addColumn<QString>("detail"); // empty: remuxed and repaired; ending in "*": remuxed, not repaired
    QTest::newRow("intact") << "avc_bf0.mp4" << "";
    // The remux copies the zeroed packets too: the file is left, but it does
    // not play cleanly, so it is no repair.
    QTest::newRow("8 KiB zeroed in the media data") << "avc_bf0_hole8k.mp4" << "ISO BMFF: avc1 + mp4a → H.264 road: it does not decode cleanly: *";
    QTest::newRow("one frame: one chunk") << "avc_one.mp4"
                                          << "ISO BMFF: avc1 → H.264 road: its video chunk table has fewer than 2 entries; a reference video is needed";
}

// Without a reference a movie whose own structure is usable is remuxed
// (every packet as in the movie, the index in front); one chunk is not enough.
void TestAvcRoute::ownStructure()
{
    if (m_cases.isEmpty())
        QSKIP("ffmpeg is not installed");
    QFETCH(QString, video);
    QFETCH(QString, detail);
    QTemporaryDir out;
    const std::vector<VideoJobReport> reports = RunVideoRepairJob({Case(video)}, out.path(), QString());
    QCOMPARE(int(reports.size()), 1);
    const bool remuxed = detail.isEmpty() || detail.endsWith(QLatin1Char('*'));
    if (!detail.isEmpty()) {
        QVERIFY(!reports[0].repaired);
        QVERIFY2(remuxed ? reports[0].detail.startsWith(detail.chopped(1)) : reports[0].detail == detail, qPrintable(reports[0].detail));
        if (!remuxed)
            return;
    } else {
        QVERIFY2(reports[0].repaired, qPrintable(reports[0].detail));
    }
    const QString output = out.path() + QStringLiteral("/Repaired/") + video;
    QCOMPARE(PacketHashes(output, QStringLiteral("v")), PacketHashes(Case(video), QStringLiteral("v")));
    QCOMPARE(PacketHashes(output, QStringLiteral("a")), PacketHashes(Case(video), QStringLiteral("a")));
    QVERIFY(oracle::Top(output, QStringLiteral("moov")).offset < oracle::Top(output, QStringLiteral("mdat")).offset);
}

void TestAvcRoute::badInputs_data()
{
    QTest::addColumn<QByteArray>("damaged");
    QByteArray random(200000, '\0');
    quint32 x = 12345;
    for (char &c : random) {
        x = x * 1103515245u + 12345u;
        c = char(x >> 24);
    }
    QTest::newRow("random") << random;
    QTest::newRow("zeros") << QByteArray(200000, '\0');
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("box size past the end") << movie::Box("ftyp", QByteArray(8, 'a')) + movie::U32(0x7FFFFFF0) + QByteArray("mdat") + random.left(5000);
}

// Damaged files that hold nothing of use, with a good reference: reported
// as not repaired, with a reason, and no output left.
void TestAvcRoute::badInputs()
{
    if (m_cases.isEmpty())
        QSKIP("ffmpeg is not installed");
    QFETCH(QByteArray, damaged);
    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("bad.mp4"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(damaged);
    f.close();
    const std::vector<VideoJobReport> reports = RunVideoRepairJob({path}, out.filePath(QStringLiteral("work")), Case(QStringLiteral("avc_bf0_ref.mp4")));
    QCOMPARE(int(reports.size()), 1);
    if (!reports[0].repaired)
        QVERIFY(!reports[0].detail.isEmpty());
    QVERIFY(!reports[0].repaired || QFileInfo(reports[0].outputPath).size() > 0);
}

QTEST_GUILESS_MAIN(TestAvcRoute)
// The pieces both reference scans read and write with: the header facts, a
// chunk table's entries of either width, a start record (zeros past the
// end), and parameter sets behind start codes, refused whole when they
// reach past the end.
void TestAvcRoute::referenceScanParts()
{
    QByteArray data(64, '\0');
    qToBigEndian<quint32>(600, data.data() + 16);   // "mvhd" at 0: time scale
    qToBigEndian<quint32>(36000, data.data() + 20); // duration
    qToBigEndian<quint32>(1234, data.data() + 12);  // "stsz" at 0: sample count
    qToBigEndian<quint32>(0x11223344, data.data() + 24);
    qToBigEndian<quint64>(Q_UINT64_C(0x0102030405060708), data.data() + 28);
    data.replace(56, 8, QByteArray("\x67\xAA\xBB\xCC\x68\xEF\x41\x9A", 8));
    WindowReader reader(data.constData(), quint64(data.size()));
    StreamRouteFacts facts;
    TakeMovieHeader(reader, 0, facts);
    TakeVideoSampleCount(reader, 0, facts);
    QCOMPARE(facts.MovieTimeScale, 600u);
    QCOMPARE(facts.MovieDuration, 36000u);
    QCOMPARE(facts.VideoSampleCount, 1234u);
    QCOMPARE(ChunkTableEntry(reader, 0, 4, 3), quint64(0x11223344)); // 12 + 3 * 4
    QCOMPARE(ChunkTableEntry(reader, 16, 8, 0), quint64(0x0102030405060708)); // 16 + 12

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const platform::TargetFolder target = platform::TargetFolder::OpenPath(folder.path());
    RebuildOutput stream(target.CreateNew(QStringLiteral("stream")));
    RebuildOutput indexing(target.CreateNew(QStringLiteral("indexing")));
    RebuildOutput records(target.CreateNew(QStringLiteral("records")));
    const ReferenceScanOutputs out{&stream, &indexing, &records};
    QVERIFY(WriteParameterSet(&out, reader, 56, 4));
    QVERIFY(WriteParameterSet(&out, reader, 60, 2));
    QVERIFY(WriteParameterSet(nullptr, reader, 56, 8)); // checked, not written
    QVERIFY(!WriteParameterSet(&out, reader, 60, 5));
    QVERIFY(!WriteParameterSet(nullptr, reader, 65, 0));
    QVERIFY(WriteParameterSet(&out, reader, 64, 0));
    RecordUnitStart(out, reader, 61);
    RecordUnitStart(out, reader, 63); // one byte in the file
    for (RebuildOutput *file : {&stream, &indexing, &records})
        QVERIFY(file->Close());
    const QByteArray sets("\x00\x00\x00\x01\x67\xAA\xBB\xCC\x00\x00\x00\x01\x68\xEF\x00\x00\x00\x01", 18);
    QCOMPARE(ReadFileBytes(folder.filePath(QStringLiteral("stream"))).toHex(' '), sets.toHex(' '));
    QCOMPARE(ReadFileBytes(folder.filePath(QStringLiteral("indexing"))).toHex(' '), sets.toHex(' '));
    QCOMPARE(ReadFileBytes(folder.filePath(QStringLiteral("records"))).toHex(' '),
             QByteArray("\xEF\x41\x9A\x9A\x00\x00", 6).toHex(' '));
}

#include "tst_avc_route.moc"
