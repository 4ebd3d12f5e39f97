// The extraction of the HEVC route over small movies built byte by byte,
// each case beside the literal step-by-step reading of the same scan; the
// frame rate and the ffmpeg argument lists of the mux, the work files it
// deletes and the flag it raises.
#include "HevcExtractionRuns.h"
#include "RawStream.h"
#include "core/ByteOrder.h"
#include "platform/Platform.h"
#include "tests/support/FakePlatform.h"
#include "video_repair/engine/AdtsHeader.h"
#include "video_repair/engine/FfmpegRunner.h"
#include "video_repair/engine/HevcMovieRoad.h"
#include "video_repair/engine/ThreadVideoRepair.h"
#include "video_repair/engine/VideoRepairState.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QByteArray kIdr("\x26\x01\xAF", 3);   // a video record
const QByteArray kTrail("\x02\x01\xD0", 3); // another
const QByteArray kAac("\x21\x1A\x0B", 3);   // the audio record
const QByteArray kIndexing = kRunIndexing;
const QByteArray kEndMark("\x00\x8B\xD0\x14\x9F\x01\x6B\x46", 8);

// A length-prefixed unit: its 3 start bytes and `fill` bytes of 0x55.
QByteArray Unit(const QByteArray &start, int fill)
{
    QByteArray u(4, '\0');
    WriteBigEndian32(u.data(), quint32(start.size() + fill));
    return u + start + QByteArray(fill, '\x55');
}

QByteArray AnnexB(const QByteArray &unit)
{
    return QByteArray("\x00\x00\x00\x01", 4) + unit.mid(4);
}

QByteArray Adts(const QByteArray &payload)
{
    const auto h = BuildAdtsHeader(payload.size(), kRunSoundRate, 2);
    return QByteArray(reinterpret_cast<const char *>(h->data()), 7) + payload;
}

// A job whose work folder holds the seven work files (the video stream a
// real one), for the mux steps.
struct MuxSetup
{
    QTemporaryDir base;
    ThreadVideoRepair job;
    HevcMovieRoad road{job};
    explicit MuxSetup(const QString &name)
    {
        gVideoRepair.Reset();
        QString problem;
        const QString folder = base.filePath(QStringLiteral("my \"work\" folder"));
        QDir().mkpath(folder);
        job.EnterWorkFolder(folder, &problem);
        job.m_InputFileName = name;
        for (const QString &f : HevcMovieRoad::WorkFiles()) {
            QFile file(job.m_RepairedFolder + QLatin1Char('/') + f);
            file.open(QIODevice::WriteOnly);
            file.write(f == HevcMovieRoad::kVideoStream ? EncodedRawStream(true) : QByteArray("x"));
        }
    }
    QStringList Left() const
    {
        return QDir(job.m_RepairedFolder).entryList(QDir::Files, QDir::Name);
    }
};

// Records the arguments and whether a stop would wait for the run.
class RecordingRunner final : public platform::ProcessRunner
{
public:
    QStringList arguments;
    bool muxFlagDuringRun = false;
    platform::ProcessResult Run(const QString &, const QStringList &args, int) override { return Record(args); }
    platform::ProcessResult Run(const QString &, const QStringList &args, const platform::ProcessOptions &) override
    {
        return Record(args);
    }

private:
    platform::ProcessResult Record(const QStringList &args)
    {
        arguments = args;
        muxFlagDuringRun = gVideoRepair.FfmpegMuxRunning;
        platform::ProcessResult failed;
        failed.started = true;
        failed.exitCode = 1;
        failed.standardError = "mux failed\n";
        return failed;
    }
};

} // namespace

class TestHevcExtraction : public QObject
{
    Q_OBJECT
private slots:
    void init() { gVideoRepair.Reset(); }
    void scan_data();
    void scan();
    void lastUnitFate_data();
    void lastUnitFate();
    void stopEndsTheScan();
    void frameSpan_data();
    void frameSpan();
    void frameRate_data();
    void frameRate();
    void muxArguments_data();
    void muxArguments();
};

void TestHevcExtraction::scan_data()
{
    QTest::addColumn<QByteArray>("movie");
    QTest::addColumn<QByteArray>("videoTable");
    QTest::addColumn<bool>("withSound");
    QTest::addColumn<quint32>("average");
    QTest::addColumn<QByteArray>("video"); // after the parameter sets
    QTest::addColumn<QByteArray>("audio");
    QTest::addColumn<quint32>("averageAfter");
    const QByteArray table = kIdr + kTrail;
    const QByteArray ff(7, '\xFF');
    const QByteArray garbage(20, '\x11');

    const QByteArray u1 = Unit(kIdr, 10), u2 = Unit(kTrail, 12), u3 = Unit(kTrail, 14), u4 = Unit(kIdr, 9);
    // The first start gets no parameter sets (the stream begins with them);
    // a start reached by resynchronisation after written units does.
    QTest::newRow("parameter sets again after a resynchronised start")
        << u1 + u2 + garbage + u3 + u4 + QByteArray(8, '\0') << table << true << 600u
        << AnnexB(u1) + AnnexB(u2) + kIndexing + AnnexB(u3) + AnnexB(u4) << ff << 600u;
    // The end met while resynchronising: the pending unit is the movie's
    // last sample, written when it lies whole in the file, dropped when
    // the end cut it.
    QTest::newRow("the last unit, whole, is written") << u1 + u2 << table << true << 600u << AnnexB(u1) + AnnexB(u2) << ff << 600u;
    QTest::newRow("the last unit, cut by the end, is dropped") << u1 + u2.left(10) << table << true << 600u << AnnexB(u1) << ff
                                                               << 600u;
    QTest::newRow("video only, the last unit cut by the end") << u1 + u2 + u3.left(10) << table << false << 600u
                                                              << AnnexB(u1) + AnnexB(u2) << QByteArray() << 600u;
    // The end mark, met while resynchronising, ends the scan: the pending
    // unit is not written, the start behind the mark not found.
    QTest::newRow("end mark") << u1 + u2 + garbage + kEndMark + u3 + u4 << table << true << 600u << AnnexB(u1) << ff << 600u;
    QTest::newRow("without the end mark") << u1 + u2 + garbage + QByteArray(8, '\x22') + u3 + u4 << table << true << 600u
                                          << AnnexB(u1) + AnnexB(u2) + kIndexing + AnnexB(u3) + AnnexB(u4) << ff << 600u;
    // "moov" where the next length field would be: the unit is written and
    // the search for the next start goes on N + 3 bytes further.
    QTest::newRow("moov behind a unit") << u1 + "moov" + QByteArray(24, '\x33') + u3 + u4 << table << true << 600u
                                        << AnnexB(u1) + AnnexB(u3) + AnnexB(u4) << ff << 600u;
    // A length of 0 at a start: the chain moves on one byte and reads the
    // next length from there (00 00 00 26: a unit of 38 bytes at 5).
    const QByteArray zeroLength = QByteArray(4, '\0') + kIdr + QByteArray(36, '\x77');
    QTest::newRow("NAL length 0") << zeroLength + u3 + u4 + QByteArray(8, '\0') << table << true << 600u
                                  << QByteArray("\x00\x00\x00\x01", 4) + zeroLength.mid(5, 38) + AnnexB(u3) + AnnexB(u4) << ff
                                  << 600u;

    // Sound: frames run from one audio start to the next; a span longer
    // than a frame can be (starts were lost between) is left out.
    const QByteArray span9000 = kAac + QByteArray(9000 - 3, '\x77');
    QTest::newRow("a 9000-byte span is left out") << span9000 + kAac + QByteArray(10, '\x77') << table << true << 600u
                                                  << QByteArray() << ff << 600u;
    const QByteArray longest = kAac + QByteArray(8184 - 3, '\x77');
    QTest::newRow("a span of 8184 bytes is one frame") << longest + kAac + QByteArray(10, '\x77') << table << true << 600u
                                                       << QByteArray() << Adts(longest) << 600u;
    // A video record whose byte 4 before is not 0 does not end the frame.
    const QByteArray frame = kAac + QByteArray(20, '\x77') + kIdr + QByteArray(20, '\x77');
    QTest::newRow("video record behind a non-zero byte") << frame + kAac + QByteArray(10, '\x77') << table << true << 600u
                                                         << QByteArray() << Adts(frame) << 600u;
    // With a zero byte 4 before it, it ends the frame 4 bytes early and
    // the chain takes the unit.
    const QByteArray head = kAac + QByteArray(17, '\x77');
    QTest::newRow("video record ends a frame") << head + u3 + u4 + QByteArray(8, '\0') << table << true << 600u
                                               << AnnexB(u3) + AnnexB(u4)
                                               << Adts(head) << 600u;
    // A record that stands in the length field of a unit above 64 KiB (the
    // TRAIL_N start 00 01 E0 in 00 01 E0 10) or of one of 480 bytes (in the
    // last three bytes of 00 00 01 E0), behind a frame that ends in zeros:
    // the frame ends at the length field and the unit is taken whole, from
    // its own header on. The span in front, ending in zeros, is no whole
    // frame and is left out.
    const QByteArray trailN("\x00\x01\xE0", 3);
    const QByteArray padded = head + QByteArray(4, '\0');
    for (const int length : {0x1E010, 0x1E0}) {
        const QByteArray big = Unit(kTrail, length - 3);
        QTest::newRow(qPrintable(QStringLiteral("a record in the length field %1").arg(length, 8, 16, QLatin1Char('0'))))
            << padded + big + u4 + QByteArray(8, '\0') << table + trailN << true << 600u << AnnexB(big) + AnnexB(u4)
            << ff << 600u;
    }
    // A TRAIL_N slice found behind such a frame with a record 4 bytes into
    // it: its own length leads to the next unit, so it is a start.
    const QByteArray trailNUnit = Unit(trailN + "\x55" + kTrail, 10);
    QTest::newRow("a TRAIL_N slice with a record behind its header")
        << padded + trailNUnit + u4 + QByteArray(8, '\0') << table + trailN << true << 600u << AnnexB(trailNUnit) + AnnexB(u4)
        << ff << 600u;
    // Back from sound a second time: the parameter sets come again.
    QTest::newRow("second return from sound") << head + u3 + head + u4 + QByteArray(8, '\0') << table << true << 600u
                                              << AnnexB(u3) + kIndexing + AnnexB(u4) << Adts(head) + Adts(head) << 600u;
    // A camera's data (the code GPMF) ends the run; "GP" and other bytes,
    // common inside AAC frames, do not.
    QTest::newRow("GP closes a frame") << kAac + QByteArray(10, '\x77') + "GPMF" + QByteArray(10, '\x77') << table << true << 600u
                                       << QByteArray() << Adts(kAac + QByteArray(10, '\x77')) << 600u;
    const QByteArray gpInside = kAac + QByteArray(10, '\x77') + "GP\x8F\x01" + QByteArray(10, '\x77');
    QTest::newRow("GP inside a frame") << gpInside + kAac + QByteArray(5, '\x77') << table << true << 600u << QByteArray()
                                       << Adts(gpInside) << 600u;
    // Zeros inside a frame in front of a record (00 00 00 00 00 01 FA) are
    // no length field: no unit is taken, the frame goes on.
    const QByteArray zerosInside = kAac + QByteArray(10, '\x77') + QByteArray(4, '\0') + kTrail + QByteArray(10, '\x77');
    QTest::newRow("record behind zeros in a frame") << zerosInside + kAac + QByteArray(5, '\x77') << table << true << 600u
                                                    << QByteArray() << Adts(zerosInside) << 600u;
    // A length that runs past the end of the movie is none either.
    const QByteArray pastEnd = kAac + QByteArray(10, '\x77') + QByteArray("\x00\x00\x40\x00", 4) + kTrail + QByteArray(10, '\x77');
    QTest::newRow("record behind a length past the end") << pastEnd + kAac + QByteArray(5, '\x77') << table << true << 600u
                                                         << QByteArray() << Adts(pastEnd) << 600u;
    // A "moov" box behind a frame (the media data's size lost) ends it.
    const QByteArray moovBox = QByteArray("\x00\x00\x00\x10moov", 8) + QByteArray(8, '\x33');
    QTest::newRow("moov behind a frame") << kAac + QByteArray(10, '\x77') + moovBox + kAac + QByteArray(5, '\x77') << table
                                         << true << 600u << QByteArray() << Adts(kAac + QByteArray(10, '\x77')) << 600u;
    // The movie ends in a frame followed by zeros (its movie box zeroed):
    // the frame runs to its last non-zero byte. Cut inside a frame, with
    // no zeros behind it, the frame is lost (see the rows above).
    QTest::newRow("last frame before zeros") << kAac + QByteArray(10, '\x77') + QByteArray(200, '\0') << table << true << 600u
                                             << QByteArray() << Adts(kAac + QByteArray(10, '\x77')) << 600u;
    QTest::newRow("filler blocks are passed") << QByteArray(1024, '\xFF') + u1 + u2 + kAac + QByteArray(5, '\x77') << table
                                              << true << 600u << AnnexB(u1) + AnnexB(u2) << ff << 600u;

    // Without sound the units are followed and resynchronised on video
    // records only; no parameter sets in between.
    QTest::newRow("video only") << u1 + u2 + garbage + QByteArray(512, '\0') + u3 + u4 + QByteArray(8, '\0') << table << false
                                << 600u << AnnexB(u1) + AnnexB(u2) + AnnexB(u3) + AnnexB(u4) << QByteArray() << 600u;
    QTest::newRow("video only, record behind a non-zero byte skipped")
        << u1 + u2 + QByteArray("\x01\x00\x00\x00", 4) + kTrail + QByteArray(3, '\x77') + u3 + u4 + QByteArray(8, '\0')
        << table << false << 600u << AnnexB(u1) + AnnexB(u2) + AnnexB(u3) + AnnexB(u4) << QByteArray() << 600u;
    QTest::newRow("empty video table") << u1 + u2 << QByteArray() << false << 600u << QByteArray() << QByteArray() << 600u;

    // Delimiter mode: the video table's current record begins with 09.
    // Samples as x264 writes them with delimiters: 00 00 00 02 09 30, an
    // SEI, a slice.
    const QByteArray aud("\x00\x00\x00\x02\x09\x30", 6);
    const QByteArray sei("\x06\x05\xFF", 3), slice("\x41\x9A\x02", 3);
    const QByteArray delimiterTable = QByteArray("\x09\x30\x00", 3) + slice;
    auto sample = [&](int n) { return aud + Unit(sei, 6) + Unit(slice, n); };
    const QByteArray audOut = AnnexB(aud);
    // Only the delimiter the chain starts at is written; later ones (units
    // of 2 bytes) are not.
    QTest::newRow("delimiter chain") << sample(20) + sample(30) + sample(12) + QByteArray(8, '\0') << delimiterTable << true
                                     << 600u
                                     << audOut + AnnexB(Unit(sei, 6)) + AnnexB(Unit(slice, 20)) + AnnexB(Unit(sei, 6))
                                            + AnnexB(Unit(slice, 30)) + AnnexB(Unit(sei, 6)) + AnnexB(Unit(slice, 12))
                                     << ff << 600u;
    // A unit without a plausible successor is written with the 3 bytes
    // after it once a record is met; the chain then goes on at the next
    // delimiter (here that of the third sample).
    const QByteArray garbage10(10, '\x11');
    QTest::newRow("resynchronised: 3 more bytes, next delimiter")
        << sample(20) + garbage10 + sample(30) + sample(12) + sample(5) + QByteArray(8, '\0') << delimiterTable << true << 600u
        << audOut + AnnexB(Unit(sei, 6)) + AnnexB(Unit(slice, 20)) + garbage10.left(3) + audOut + AnnexB(Unit(sei, 6))
               + AnnexB(Unit(slice, 12)) + AnnexB(Unit(sei, 6)) + AnnexB(Unit(slice, 5))
        << ff << 600u;
    // "moov" behind a unit: N + 4 further, past a record at N + 3.
    const QByteArray shortSample = aud + Unit(sei, 6) + Unit(slice, 5);
    QTest::newRow("delimiter mode: moov behind a unit")
        << shortSample + "moov" + QByteArray(7, '\x33') + slice + QByteArray(3, '\x33') + sample(9) + QByteArray(8, '\0')
        << delimiterTable << true << 600u
        << audOut + AnnexB(Unit(sei, 6)) + AnnexB(Unit(slice, 5)) + audOut + AnnexB(Unit(sei, 6)) + AnnexB(Unit(slice, 9)) << ff
        << 600u;
    // 128 bytes of FF are passed after a unit that did not follow the
    // delimiter directly (a slice after its SEI): the chain goes on at the
    // third sample; not after one that did (the SEI): there the record
    // FF FF FF is found at once and the chain goes on at the second.
    const QByteArray withFF = delimiterTable + QByteArray(3, '\xFF');
    QTest::newRow("FF skipped after a slice")
        << aud + Unit(sei, 6) + Unit(slice, 20) + QByteArray(128, '\xFF') + sample(7) + sample(8) + QByteArray(8, '\0')
        << withFF << true << 600u
        << audOut + AnnexB(Unit(sei, 6)) + AnnexB(Unit(slice, 20)) + QByteArray(3, '\xFF') + audOut + AnnexB(Unit(sei, 6))
               + AnnexB(Unit(slice, 8))
        << ff << 600u;
    QTest::newRow("FF not skipped after the unit behind the delimiter")
        << aud + Unit(sei, 6) + QByteArray(128, '\xFF') + sample(7) + sample(8) + QByteArray(8, '\0') << withFF << true << 600u
        << audOut + AnnexB(Unit(sei, 6)) + QByteArray(3, '\xFF') + audOut + AnnexB(Unit(sei, 6)) + AnnexB(Unit(slice, 7))
               + AnnexB(Unit(sei, 6)) + AnnexB(Unit(slice, 8))
        << ff << 600u;
    // Sound: a video record ends the frame 4 bytes before it whatever
    // stands there; "GP" ends nothing.
    QTest::newRow("delimiter mode: frame ended by a video record")
        << kAac + QByteArray(17, '\x77') + slice + QByteArray(10, '\x77') << delimiterTable << true << 600u << QByteArray()
        << Adts(kAac + QByteArray(13, '\x77')) << 600u;
    const QByteArray gpFrame = kAac + QByteArray(10, '\x77') + "GP" + QByteArray(10, '\x77');
    QTest::newRow("delimiter mode: no GP rule") << gpFrame + kAac + QByteArray(5, '\x77') << delimiterTable << true << 600u
                                                << QByteArray() << Adts(gpFrame) << 600u;
    // After a pass stopped on a record that does not begin with 09, the
    // next pass runs in normal mode: its chain takes a unit whose successor
    // has the VPS header 40 (plausible there, not in delimiter mode).
    QByteArray switching = kAac + QByteArray(14, '\x77') + QByteArray(3, '\0') + "\x41\x9A\x02\x06" + QByteArray(62, '\x77');
    switching += QByteArray("\x00\x00\x00\x05\x40\x01\x55\x55\x55", 9) + QByteArray(8, '\0');
    QTest::newRow("a pass switches to normal mode") << switching << delimiterTable + "\x9A\x02\x06" << true << 600u
                                                   << QByteArray("\x00\x00\x00\x01", 4) + switching.mid(21, 65)
                                                          + QByteArray("\x00\x00\x00\x01\x40\x01\x55\x55\x55", 9)
                                                   << Adts(switching.left(16)) << 600u;
    QTest::newRow("delimiter mode without sound") << sample(20) + sample(30) + QByteArray(8, '\0') << delimiterTable << false
                                                  << 600u
                                                  << audOut + AnnexB(Unit(sei, 6)) + AnnexB(Unit(slice, 20)) + AnnexB(Unit(sei, 6))
                                                         + AnnexB(Unit(slice, 30))
                                                  << QByteArray() << 600u;
}

// The engine's scan gives the expected streams, and the same as the
// literal reading.
void TestHevcExtraction::scan()
{
    QFETCH(QByteArray, movie);
    QFETCH(QByteArray, videoTable);
    QFETCH(bool, withSound);
    QFETCH(quint32, average);
    const ExtractedStreams ours = RunEngineExtraction(movie, videoTable, kAac, withSound, average);
    const ExtractedStreams literal = RunLiteralExtraction(movie, videoTable, kAac, withSound, average);
    QCOMPARE(ours.video.toHex(), literal.video.toHex());
    QCOMPARE(ours.audio.toHex(), literal.audio.toHex());
    QCOMPARE(ours.average, literal.average);
    QTEST(ours.video, "video");
    QTEST(ours.audio, "audio");
    QTEST(ours.average, "averageAfter");
}

// What became of the unit the end of the movie met, for the log.
void TestHevcExtraction::lastUnitFate_data()
{
    QTest::addColumn<QByteArray>("movie");
    QTest::addColumn<bool>("withSound");
    QTest::addColumn<int>("fate");
    const QByteArray u1 = Unit(kIdr, 10), u2 = Unit(kTrail, 12), u3 = Unit(kTrail, 14);
    QTest::newRow("whole") << u1 + u2 << true << int(LastUnitFate::Whole);
    QTest::newRow("cut") << u1 + u2.left(10) << true << int(LastUnitFate::Cut);
    QTest::newRow("cut, video only") << u1 + u2 + u3.left(10) << false << int(LastUnitFate::Cut);
    QTest::newRow("the end mark ends the scan first") << u1 + u2 + QByteArray(20, '\x11') + kEndMark + u3 << true
                                                      << int(LastUnitFate::None);
}

void TestHevcExtraction::lastUnitFate()
{
    QFETCH(QByteArray, movie);
    QFETCH(bool, withSound);
    QFETCH(int, fate);
    QCOMPARE(int(RunEngineExtraction(movie, kIdr + kTrail, kAac, withSound, 600).lastUnit), fate);
}

void TestHevcExtraction::stopEndsTheScan()
{
    const ExtractedStreams out = RunEngineExtraction(Unit(kIdr, 10) + Unit(kTrail, 12) + Unit(kIdr, 3), kIdr + kTrail, kAac, true, 600, true);
    QVERIFY(out.stopped);
    QCOMPARE(out.video, QByteArray());
}

void TestHevcExtraction::frameSpan_data()
{
    QTest::addColumn<QByteArray>("span");
    QTest::addColumn<bool>("whole");
    // ffmpeg's AAC frames end in 07, 0E, 1C, 38, 70, E0, C0 or 80.
    QTest::newRow("end element in the last byte") << QByteArray::fromHex("211a0b3355e0") << true;
    QTest::newRow("end element across two bytes") << QByteArray::fromHex("211a0b3301c0") << true;
    QTest::newRow("end element, no alignment") << QByteArray::fromHex("211a0b3307") << true;
    QTest::newRow("one byte") << QByteArray::fromHex("e0") << true;
    QTest::newRow("ends with a zero byte") << QByteArray::fromHex("211a0b33e000") << false;
    QTest::newRow("two 1 bits only") << QByteArray::fromHex("211a0b3360") << false;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("8184 bytes") << QByteArray(8183, '\x77') + '\xE0' << true;
    QTest::newRow("8185 bytes") << QByteArray(8184, '\x77') + '\xE0' << false;
    QTest::newRow("63 zeros inside") << QByteArray(10, '\x77') + QByteArray(63, '\0') + '\xE0' << true;
    QTest::newRow("64 zeros inside: a zeroed block") << QByteArray(10, '\x77') + QByteArray(64, '\0') + '\xE0' << false;
}

// A span between two frame starts is passed on as a frame only when it can
// be one whole frame.
void TestHevcExtraction::frameSpan()
{
    QFETCH(QByteArray, span);
    QTEST(PlausibleAacFrameSpan(reinterpret_cast<const quint8 *>(span.constData()), span.size()), "whole");
}

void TestHevcExtraction::frameRate_data()
{
    QTest::addColumn<quint32>("timeScale"); // the reference's video track
    QTest::addColumn<quint32>("delta");
    QTest::addColumn<QString>("rate");
    QTest::newRow("25 fps") << 12800u << 512u << "25/1";
    QTest::newRow("30000/1001") << 30000u << 1001u << "30000/1001";
    QTest::newRow("24 fps in a 600 scale") << 600u << 25u << "24/1";
    QTest::newRow("no rate: 25") << 0u << 0u << "25/1";
    QTest::newRow("delta 0: 25") << 600u << 0u << "25/1";
    QTest::newRow("a frame lasting 2 s: 25") << 600u << 1200u << "25/1";
}

// The reference's own rate, kept as its fraction; 25 only when it gives none.
void TestHevcExtraction::frameRate()
{
    QFETCH(quint32, timeScale);
    QFETCH(quint32, delta);
    StreamRouteFacts facts;
    facts.VideoTimeScale = timeScale;
    facts.VideoSampleDelta = delta;
    QTEST(HevcMovieRoad::MuxTiming(facts).Text(), "rate");
}

void TestHevcExtraction::muxArguments_data()
{
    QTest::addColumn<bool>("withSound");
    QTest::newRow("video and sound") << true;
    QTest::newRow("video only") << false;
}

// ffmpeg copies the timed video; paths with blanks and double quotes stay
// one argument each; the seven work files and the timed video are gone
// after a failed run; only the video-only mux makes a stop wait for it; a
// failed run is no repair.
void TestHevcExtraction::muxArguments()
{
    QFETCH(bool, withSound);
    if (FindFfmpegProgram().isEmpty())
        QSKIP("ffmpeg is not installed");
    const QString name = QStringLiteral("my \"holiday\" clip.mov");
    MuxSetup s(name);
    s.road.m_Facts.VideoTimeScale = 30000;
    s.road.m_Facts.VideoSampleDelta = 1001;
    RecordingRunner runner;
    platform::ScopedProcesses installed(&runner);
    const bool made = withSound ? s.road.MuxVideoAndAudio() : s.road.MuxVideoOnly();

    const QString folder = s.job.m_RepairedFolder + QLatin1Char('/');
    QStringList expected = FfmpegFixedArguments + QStringList{"-i", folder + "video.timed.mp4"};
    if (withSound)
        expected << "-i" << folder + "audio.aac" << "-bsf:a" << "aac_adtstoasc" << "-c:v" << "copy" << "-c:a" << "copy";
    else
        expected << "-c:v" << "copy";
    expected << QStringLiteral("file:") + name;
    QCOMPARE(runner.arguments, expected);
    QCOMPARE(runner.muxFlagDuringRun, !withSound);
    QVERIFY(!gVideoRepair.FfmpegMuxRunning);
    QVERIFY(!made);
    QVERIFY(gVideoRepair.RouteFailed);
    QCOMPARE(s.job.m_RouteDetail, QStringLiteral("ffmpeg: mux failed"));
    QCOMPARE(s.Left(), QStringList());
}

QTEST_GUILESS_MAIN(TestHevcExtraction)
#include "tst_hevc_extraction.moc"
