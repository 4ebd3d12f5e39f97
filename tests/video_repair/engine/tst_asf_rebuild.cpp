// The ASF/WMV road: ffmpeg's WMV with a zeroed head, a cut tail or zeroed
// packets, with and without a reference (ffprobe and ffmpeg as oracles),
// and files built here byte by byte for the header scan, the packet test,
// the send times and the recounted header fields.
#include "RebuildCases.h"
#include "video_repair/engine/AsfRebuild.h"
#include "video_repair/engine/WindowReader.h"

#include <QTemporaryDir>
#include <QtTest>

#include <numeric>

namespace {

// Builds small ASF files in memory, has the repair code rebuild them, and reads the result back
// with a separate parser, so layout errors in the rebuild are not hidden by shared code. Object
// wraps a body with its GUID and size, Header joins such objects, and DataObject gives just the
// head to which Packet blocks are appended. Sizes and counts in the source header are deliberately
// arbitrary, which makes a value that was copied instead of recounted show up. A second group of
// cases repairs damaged ffmpeg files and judges them with ffprobe and ffmpeg. Both groups share
// the global gVideoRepair, which is reset before each row.
QByteArray Le(quint64 value, int bytes)
{
    QByteArray b;
    for (int i = 0; i < bytes; ++i)
        b += char((value >> (8 * i)) & 0xFF);
    return b;
}

// Starts at the highest byte and shifts down, the reverse of Le. The quint8 cast matters where
// char is signed: a byte such as 0x80 would otherwise be sign-extended and set the upper bits. The
// caller has to make sure that `at + bytes` lies within the array.
quint64 ReadLe(const QByteArray &b, int at, int bytes)
{
    quint64 v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | quint8(b.at(at + i));
    return v;
}

// --- ASF files built here ----------------------------------------------------------

const QMap<QString, QByteArray> kGuids = {
    {"Header", QByteArray::fromHex("3026B2758E66CF11A6D900AA0062CE6C")},
    {"Data", QByteArray::fromHex("3626B2758E66CF11A6D900AA0062CE6C")},
    {"FileProperties", QByteArray::fromHex("A1DCAB8C47A9CF118EE400C00C205365")},
    {"HeaderExtension", QByteArray::fromHex("B503BF5F2EA9CF118EE300C00C205365")},
    {"ExtendedContent", QByteArray::fromHex("40A4D0D207E3D21197F000A0C95EA850")},
    {"Stream", QByteArray::fromHex("9107DCB7B7A9CF118EE600C00C205365")},
    {"CodecList", QByteArray::fromHex("4052D1861D31D011A3A400A0C90348F6")},
    {"ContentDescription", QByteArray::fromHex("3326B2758E66CF11A6D900AA0062CE6C")},
};
const QByteArray kVideoMedia = QByteArray::fromHex("C0EF19BC4D5BCF11A8FD00805F5C442B");
const QByteArray kAudioMedia = QByteArray::fromHex("409E69F84D5BCF11A8FD00805F5C442B");
const QByteArray kReserved1 = QByteArray::fromHex("11D2D3ABBAA9CF118EE600C00C205365");

// The size field counts the 24 bytes of GUID and size as well: a body of 20 bytes gives 44. `name`
// must be a key of kGuids; an unknown one yields an empty GUID and so an object 16 bytes too
// short.
QByteArray Object(const char *name, const QByteArray &body)
{
    return kGuids.value(QLatin1String(name)) + Le(quint64(24 + body.size()), 8) + body;
}

// The body is 80 bytes, so the object has 104. Within the object the file size lies at 40, the
// packet count at 56, the play duration at 64, the preroll at 80 and the two packet sizes at 92
// and 96; ParseAsf reads at these offsets. 123456, 99 and 777 are placeholders the rebuild has to
// replace.
QByteArray FileProperties(quint32 packetSize, quint64 preroll = 0)
{
    return Object("FileProperties", QByteArray(16, 'F') + Le(123456, 8) + Le(0, 8) + Le(99, 8) + Le(777, 8) + Le(0, 8)
                                        + Le(preroll, 8) + Le(2, 4) + Le(packetSize, 4) + Le(packetSize, 4) + Le(100000, 4));
}

// A stream of that type with `tag` as its type-specific data.
QByteArray StreamProperties(const QByteArray &type, const QByteArray &tag)
{
    // The fields before `tag` take 54 bytes, which puts it at offset 78 of the object, where
    // ParseAsf picks it up to tell the streams apart.
    return Object("Stream", type + QByteArray(16, '\0') + Le(0, 8) + Le(quint64(tag.size()), 4) + Le(0, 4) + Le(1, 2) + Le(0, 4) + tag);
}

// These constants are built during static initialisation, which runs from top to bottom within a
// file. They have to stay below kGuids and the media types, or they would be made from empty
// values.
const QByteArray kVideo = StreamProperties(kVideoMedia, "video");
const QByteArray kAudio = StreamProperties(kAudioMedia, "audio");
const QByteArray kCodecs = Object("CodecList", QByteArray(16, '\0') + Le(0, 4));
const QByteArray kContent = Object("ContentDescription", QByteArray(10, '\0'));
const QByteArray kExtended = Object("ExtendedContent", Le(0, 2));

// The 30 bytes before the objects are GUID, size, object count and two reserved bytes, and the
// size includes them. The empty list is handled apart because first() needs an element.
QByteArray Header(const QList<QByteArray> &objects)
{
    const QByteArray body = objects.isEmpty() ? QByteArray() : std::accumulate(objects.begin() + 1, objects.end(), objects.first());
    return kGuids.value("Header") + Le(quint64(30 + body.size()), 8) + Le(quint64(objects.size()), 4) + "\x01\x02" + body;
}

// Returns the 50 bytes before the packets; the caller appends the packets. Some rows declare 2 and
// append 3, so the copied number cannot come from this count.
QByteArray DataObject(int packets, int packetSize)
{
    return kGuids.value("Data") + Le(quint64(50 + packets * packetSize), 8) + QByteArray(16, 'D') + Le(quint64(packets), 8) + "\x01\x01";
}

// A data packet: 82 00 00, the length type flags, the property flags, the
// fields they declare, the send time and the duration, then `fill`; the
// last byte names the packet.
QByteArray Packet(int packetSize, quint32 sendTime, char name, quint8 lengthTypes = 0x01)
{
    // Two bits of the length type flags select the width of a field: 0, 1, 2 or 3 stands for 0, 1,
    // 2 or 4 bytes. Bits 5-6 belong to the packet length, bits 1-2 to the sequence and bits 3-4 to
    // the padding length.
    const int fieldBytes[4] = {0, 1, 2, 4};
    QByteArray p = QByteArray::fromHex("820000") + char(lengthTypes) + char(0x5D);
    p += QByteArray(fieldBytes[(lengthTypes >> 5) & 3] + fieldBytes[(lengthTypes >> 1) & 3] + fieldBytes[(lengthTypes >> 3) & 3], '\x7F');
    p += Le(sendTime, 4) + Le(40, 2);
    // The fill leaves one byte for the name, so the packet is exactly packetSize long. packetSize
    // has to hold the head, up to 23 bytes with the widest fields, plus that name.
    p += QByteArray(packetSize - p.size() - 1, 'p');
    return p + name;
}

// What ParseAsf found. `problem` is empty when the whole file was well formed; otherwise it names
// the first part that was not, and the fields after that point keep their defaults.
struct ParsedAsf
{
    QString problem;
    QStringList objects; // the header's objects by name ("Stream:video")
    quint32 count = 0;   // Number of Header Objects
    quint64 fileSize = 0;
    quint64 packetCount = 0;
    quint64 playDuration = 0;
    quint64 totalPackets = 0;
    QByteArray dataTail; // File ID, Total Data Packets, reserved
    QString packets;     // the last byte of every packet
};

// Strict on purpose: objects must fill the header without gaps, the data object must reach the end
// of the file, and the packets must divide it evenly. Anything left over is reported as a problem.
ParsedAsf ParseAsf(const QByteArray &b)
{
    ParsedAsf f;
    if (b.size() < 30 + 50 || b.left(16) != kGuids.value("Header") || b.mid(28, 2) != "\x01\x02") {
        f.problem = QStringLiteral("header object");
        return f;
    }
    const quint64 headerSize = ReadLe(b, 16, 8);
    f.count = quint32(ReadLe(b, 24, 4));
    QByteArray fileProperties;
    for (quint64 p = 30; p < headerSize;) {
        const quint64 size = ReadLe(b, int(p + 16), 8);
        const QString name = kGuids.key(b.mid(int(p), 16));
        // A size below 24 cannot even hold the object's own head, and a size of 0 would keep the
        // loop on the same spot.
        if (name.isEmpty() || size < 24 || p + size > headerSize) {
            f.problem = QStringLiteral("header child at %1").arg(p);
            return f;
        }
        const QByteArray object = b.mid(int(p), int(size));
        if (name == QLatin1String("Stream"))
            f.objects << QStringLiteral("Stream:") + QString::fromLatin1(object.mid(78));
        else
            f.objects << name;
        if (name == QLatin1String("FileProperties"))
            fileProperties = object;
        // The header extension has to be the empty one, byte for byte: 24 + 16 + 2 + 4 = 46 bytes
        // with a data length of 0.
        if (name == QLatin1String("HeaderExtension") && object != kGuids.value("HeaderExtension") + Le(46, 8) + kReserved1 + Le(6, 2) + Le(0, 4)) {
            f.problem = QStringLiteral("header extension");
            return f;
        }
        p += size;
    }
    const int data = int(headerSize);
    // The size check ties the data object to the end of the file: with a header of 307 bytes and a
    // file of 957, it has to say 650.
    if (fileProperties.size() != 104 || b.mid(data, 16) != kGuids.value("Data") || ReadLe(b, data + 16, 8) != quint64(b.size() - data)) {
        f.problem = QStringLiteral("data object");
        return f;
    }
    f.fileSize = ReadLe(fileProperties, 40, 8);
    f.packetCount = ReadLe(fileProperties, 56, 8);
    f.playDuration = ReadLe(fileProperties, 64, 8);
    f.dataTail = b.mid(data + 24, 26);
    f.totalPackets = ReadLe(b, data + 40, 8);
    const quint32 packetSize = quint32(ReadLe(fileProperties, 96, 4));
    // The zero test has to come first, as the remainder would divide by it. A data object without
    // packets passes, since 0 bytes divide evenly.
    if (packetSize == 0 || (b.size() - data - 50) % int(packetSize) != 0) {
        f.problem = QStringLiteral("packets");
        return f;
    }
    for (int p = data + 50; p < b.size(); p += int(packetSize))
        f.packets += QLatin1Char(b.at(p + int(packetSize) - 1));
    return f;
}

} // namespace

// Qt Test runs the private slots by name: initTestCase once at the start, init before each test
// function and each data row, and a `_data` slot to fill the table of the test it is named after.
class TestAsfRebuild : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    // Also clears the stop request that stopLeavesACompleteFile sets; left standing, it would
    // reach the rows that run afterwards.
    void init() { gVideoRepair.Reset(); }
    void ffmpegFiles_data();
    void ffmpegFiles();
    void builtFiles_data();
    void builtFiles();
    void sendTimes_data();
    void sendTimes();
    void stopLeavesACompleteFile();
    void badInput_data();
    void badInput();

private:
    // The folder goes away with the test object, and the generated videos with it.
    QTemporaryDir m_root;
    QString m_cases;
};

void TestAsfRebuild::initTestCase()
{
    // A skip or a failure here keeps all the tests from running, the ones on built files included.
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        QSKIP("ffmpeg is not installed");
    m_cases = m_root.filePath(QStringLiteral("cases"));
    QString error;
    QVERIFY2(RunFixtureScript(QStringLiteral("make_video_cases.sh"),
                              {m_cases, "wmv2.wmv", "ref_wmv2.wmv", "wmv2_head.wmv", "wmv2_cut.wmv", "wmv2_holes.wmv", "wmv2_torn.wmv"}, 120000, &error),
             qPrintable(error));
}

void TestAsfRebuild::ffmpegFiles_data()
{
    QTest::addColumn<QString>("damaged");
    QTest::addColumn<QString>("reference");
    // Packets of the repaired file, each one of the intact file's.
    QTest::addColumn<int>("videoPackets");
    QTest::addColumn<int>("audioPackets");
    // The duration: the intact file's (within 0.2 s), else that of the
    // packets kept (the end of the last one).
    QTest::addColumn<bool>("intactDuration");
    // False: the rebuilt file is left, but ffmpeg does not decode it
    // cleanly, so it is no repair.
    QTest::addColumn<bool>("plays");

    // The last packet is followed by ffmpeg's index, not by a packet: it is
    // not taken (325 video and 280 audio packets in the intact file).
    QTest::newRow("head zeroed") << "wmv2_head.wmv" << "" << 324 << 280 << true << true;
    // A reference must not change the outcome when the damaged file still has what is needed: the
    // counts equal those of the row without one.
    QTest::newRow("head zeroed, reference") << "wmv2_head.wmv" << "ref_wmv2.wmv" << 324 << 280 << true << true;
    QTest::newRow("cut at half") << "wmv2_cut.wmv" << "" << 140 << 122 << false << true;
    QTest::newRow("cut at half, reference") << "wmv2_cut.wmv" << "ref_wmv2.wmv" << 140 << 122 << false << true;
    // 30 packets zeroed; the one before them is not followed by a packet.
    QTest::newRow("packets zeroed") << "wmv2_holes.wmv" << "" << 273 << 236 << true << true;
    // A packet whose head survived but not its payloads: it is copied, as
    // nothing in the packet layer tells it from a whole one.
    QTest::newRow("a packet zeroed behind its head") << "wmv2_torn.wmv" << "" << 0 << 0 << true << false;
}

void TestAsfRebuild::ffmpegFiles()
{
    QFETCH(QString, damaged);
    QFETCH(QString, reference);
    QFETCH(int, videoPackets);
    QFETCH(int, audioPackets);
    QFETCH(bool, intactDuration);
    QFETCH(bool, plays);

    QTemporaryDir out;
    const QString repaired = RepairCase(m_cases, damaged, reference, out.path(), plays);
    // Rows that do not play end here, so the packet counts of 0 in their row are not compared with
    // anything.
    if (repaired.isEmpty() || !plays)
        return;
    const QString intact = m_cases + QStringLiteral("/wmv2.wmv");
    for (const auto &[kind, count] : {std::pair{QStringLiteral("v"), videoPackets}, std::pair{QStringLiteral("a"), audioPackets}}) {
        const QStringList packets = PacketHashes(repaired, kind);
        QCOMPARE(packets.size(), count);
        // CountKnown ignores order and counts a repeated packet twice, so it only proves that the
        // packets come from the intact file. The size check above is what catches missing or
        // doubled ones.
        QCOMPARE(CountKnown(packets, PacketHashes(intact, kind)), count);
    }
    QCOMPARE(DecodeErrors(repaired), QStringList());

    const ProbedVideo probed = Probe(repaired);
    QCOMPARE(probed.formatName, QStringLiteral("asf"));
    if (intactDuration) {
        QVERIFY2(qAbs(probed.duration - Probe(intact).duration) < 0.2, qPrintable(QString::number(probed.duration)));
    } else {
        // Where the last packet ends: a send time read at the wrong place,
        // a play duration without the preroll or sizes left as they were
        // would each give another duration (or none).
        double end = 0;
        // Lines look like "1.5,0.04", one for each packet of both streams. The streams are
        // interleaved and their packets differ in length, so the end is the largest sum, not that
        // of the last line. A value that is no number counts as 0.
        const QString times = RunProgram(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries", "packet=pts_time,duration_time", "-of", "csv=p=0", repaired});
        for (const QString &line : times.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            end = std::max(end, line.section(QLatin1Char(','), 0, 0).toDouble() + line.section(QLatin1Char(','), 1, 1).toDouble());
        QVERIFY2(qAbs(probed.duration - end) < 0.2, qPrintable(QStringLiteral("%1 against %2").arg(probed.duration).arg(end)));
    }
}

void TestAsfRebuild::builtFiles_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("reference"); // empty: none
    // "written" (its made-up packets do not decode, so the file is left but
    // is no repair) or the reason nothing was written.
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QStringList>("objects");  // of the rebuilt header
    QTest::addColumn<QString>("packets");      // the names of the packets copied
    QTest::addColumn<quint64>("playDuration");

    // Large enough for the packet head and small enough to keep the files to a few hundred bytes.
    const int ps = 200;
    // The rebuilt header has four objects where `plain` has three: a HeaderExtension is written
    // even if the source had none.
    const QStringList four{"FileProperties", "HeaderExtension", "Stream:video", "CodecList"};
    const QByteArray plain = Header({FileProperties(ps), kVideo, kCodecs});
    // Packets are sent 40 ms apart from firstTime on: "abc" gives 1000, 1040 and 1080.
    auto data = [&](const QString &names, quint32 firstTime = 1000) {
        QByteArray b = DataObject(names.size(), ps);
        for (int i = 0; i < names.size(); ++i)
            b += Packet(ps, firstTime + quint32(i) * 40, names.at(i).toLatin1());
        return b;
    };
    // The play duration is the last send time in units of 100 ns, hence 1080 ms * 10000 =
    // 10800000. The 40 ms duration of the last packet is not added.
    QTest::newRow("four objects") << plain + data("abc") << QByteArray() << "written" << four << "abc" << quint64(1080 * 10000);
    // The output order is fixed and does not follow the source: video comes before audio although
    // they were swapped here. The preroll is added to the send time: 1040 + 3100 = 4140 ms.
    QTest::newRow("all seven, audio before video, preroll counted")
        << Header({FileProperties(ps, 3100), kExtended, kAudio, kVideo, kCodecs, kContent}) + data("ab") << QByteArray() << "written"
        << QStringList{"FileProperties", "HeaderExtension", "ExtendedContent", "Stream:video", "Stream:audio", "CodecList", "ContentDescription"}
        << "ab" << quint64((1040 + 3100) * 10000);
    // Header objects before a data object at 2000: the scan meets it there.
    const QByteArray padding = Object("HeaderExtension", QByteArray(2000 - plain.size() - 24, '\0'));
    // The padding object takes up what is missing from `plain` to 2000 bytes, its own 24 included.
    // Its content must not be carried over, since ParseAsf accepts just the empty extension.
    QByteArray at2000 = Header({FileProperties(ps), kVideo, kCodecs, padding});
    QTest::newRow("data object at 2000") << at2000 + data("ab") << QByteArray() << "written" << four << "ab" << quint64(1040 * 10000);
    // A stretch that starts 82 00 00 but is not followed by a packet, and
    // bytes of 82 before the packets.
    QByteArray falseStart = QByteArray::fromHex("820000") + QByteArray(ps + 50, 'x');
    // The false start is 253 bytes long, so 200 bytes after its first byte there is an 'x' and no
    // packet head. 'a' is kept because 82 00 00 follows it directly, and 'b' although two loose
    // bytes of 82 stand before 'c'.
    QTest::newRow("a false 82 00 00 is skipped")
        << plain + DataObject(2, ps) + Packet(ps, 1000, 'a') + falseStart + Packet(ps, 1040, 'b') + "\x82\x82" + Packet(ps, 1080, 'c')
        << QByteArray() << "written" << four << "abc" << quint64(1080 * 10000);
    // 'b' runs into the 'z' bytes and is dropped, while 'c' ends exactly at the end of the file
    // and is kept. The duration therefore still comes from 1080.
    QTest::newRow("a packet followed by other bytes is not taken")
        << plain + DataObject(2, ps) + Packet(ps, 1000, 'a') + Packet(ps, 1040, 'b') + QByteArray(10, 'z') + Packet(ps, 1080, 'c')
        << QByteArray() << "written" << four << "ac" << quint64(1080 * 10000);
    // The 50 missing bytes come back as zeros to fill the packet, so its last byte, the name,
    // reads as 0. Its head survived, which is why 1040 still counts as the last send time.
    QTest::newRow("the last packet, cut short") << plain + data("ab").chopped(50) << QByteArray() << "written" << four << "a" + QString(QChar(0))
                                                << quint64(1040 * 10000);
    // The second packet is sent at 599960 + 40 = 600000 ms, which is 6000000000 units; 32 bits end
    // at 4294967295.
    QTest::newRow("600000 ms needs more than 32 bits") << plain + data("ab", 599960) << QByteArray() << "written" << four << "ab"
                                                       << quint64(6000000000);
    // The first 700 bytes hold no header objects, so these and the packet size come from the
    // reference, with its preroll: 40 + 500 = 540 ms. Its packet 'r' must not appear in the
    // result.
    QTest::newRow("header and packet size from the reference")
        << QByteArray(700, '\0') + DataObject(2, ps) + Packet(ps, 0, 'a') + Packet(ps, 40, 'b')
        << Header({FileProperties(ps, 500), kContent, kVideo, kCodecs}) + data("r") << "written"
        << QStringList{"FileProperties", "HeaderExtension", "Stream:video", "CodecList", "ContentDescription"} << "ab" << quint64(540 * 10000);
    // A usable header without packets still gives a file, with all counts and the duration at 0.
    QTest::newRow("no packet") << plain + DataObject(0, ps) << QByteArray() << "written" << four << "" << quint64(0);

    QTest::newRow("no codec list") << Header({FileProperties(ps), kVideo}) + data("ab") << QByteArray()
                                   << "no usable header in the first MiB: no Codec List" << QStringList() << "" << quint64(0);
    QTest::newRow("sound only") << Header({FileProperties(ps), kAudio, kCodecs}) + data("ab") << QByteArray()
                                << "no usable header in the first MiB: no video Stream Properties" << QStringList() << "" << quint64(0);
    QByteArray shortProperties = FileProperties(ps);
    // Offset 16 is the object's size field. With 100 instead of 104 the object ends before its
    // last field and counts as missing.
    shortProperties.replace(16, 8, Le(100, 8));
    QTest::newRow("file properties shorter than their fields")
        << Header({shortProperties, kVideo, kCodecs}) + data("ab") << QByteArray()
        << "no usable header in the first MiB: no File Properties" << QStringList() << "" << quint64(0);
    QByteArray pastEnd = kCodecs;
    // 1 << 19 is 524288, far more than the few hundred bytes of this file.
    pastEnd.replace(16, 8, Le(1 << 19, 8));
    QTest::newRow("codec list size past the end of the file")
        << Header({FileProperties(ps), kVideo, pastEnd}) + data("ab") << QByteArray()
        << "no usable header in the first MiB: no Codec List" << QStringList() << "" << quint64(0);
    // The header starts 100 bytes before the limit and File Properties 70 bytes before it, so 34
    // of its 104 bytes lie beyond. An object that crosses the limit counts as missing too.
    const QByteArray farHeader = QByteArray((1 << 20) - 100, '\0') + plain;
    QTest::newRow("header beyond the first MiB") << farHeader + data("ab") << QByteArray()
                                                 << "no usable header in the first MiB: no File Properties, no Data Object, no video "
                                                    "Stream Properties, no Codec List"
                                                 << QStringList() << "" << quint64(0);
    QTest::newRow("packet size 0") << Header({FileProperties(0), kVideo, kCodecs}) + data("ab") << QByteArray()
                                   << "the packet size 0 does not fit the video" << QStringList() << "" << quint64(0);
    // 1 << 24 is 16777216, the number the expected message quotes.
    QTest::newRow("packet size past the end") << Header({FileProperties(1 << 24), kVideo, kCodecs}) + data("ab") << QByteArray()
                                              << "the packet size 16777216 does not fit the video" << QStringList() << "" << quint64(0);
}

void TestAsfRebuild::builtFiles()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, reference);
    QFETCH(QString, outcome);
    QFETCH(QStringList, objects);
    QFETCH(QString, packets);
    QFETCH(quint64, playDuration);

    QTemporaryDir dir;
    const QByteArray rebuilt = RepairBuiltExpecting(dir.path(), QStringLiteral("built.wmv"), file, reference, QStringLiteral("ASF"), outcome);
    // A check that fails inside a helper only leaves the helper, so the failure is asked for here
    // before the bytes are parsed.
    if (outcome != QLatin1String("written") || QTest::currentTestFailed())
        return;
    const ParsedAsf f = ParseAsf(rebuilt);
    QVERIFY2(f.problem.isEmpty(), qPrintable(f.problem));
    QCOMPARE(f.objects, objects);
    QCOMPARE(f.count, quint32(objects.size()));
    QCOMPARE(f.packets, packets);
    QCOMPARE(f.playDuration, playDuration);
    // Recounted: the file's size and the packets in both places.
    QCOMPARE(f.fileSize, quint64(rebuilt.size()));
    // The count stands in File Properties and again in the data object; players may read either,
    // so both have to match the packets copied.
    QCOMPARE(f.packetCount, quint64(packets.size()));
    QCOMPARE(f.totalPackets, quint64(packets.size()));
    // The File ID in the data object is kept from the source, recognisable by its 'D' bytes.
    QCOMPARE(f.dataTail.left(16), QByteArray(16, 'D'));
}

void TestAsfRebuild::sendTimes_data()
{
    QTest::addColumn<int>("lengthTypes");
    QTest::addColumn<int>("at"); // where the send time lies in the packet
    QTest::newRow("no length fields") << 0x01 << 5;
    QTest::newRow("padding length of 1 byte") << 0x09 << 6;
    QTest::newRow("padding length of 2 bytes") << 0x11 << 7;
    QTest::newRow("padding length of 4 bytes") << 0x19 << 9;
    // 0x53 has 2 in bits 5-6, 1 in bits 1-2 and 2 in bits 3-4: 2 + 1 + 2 bytes of fields after the
    // first 5 put the send time at 10.
    QTest::newRow("packet length 2, sequence 1, padding 2") << 0x53 << 10;
    // All three fields at their widest: 5 + 4 + 4 + 4 = 17.
    QTest::newRow("packet length 4, sequence 4, padding 4") << 0x7F << 17;
}

void TestAsfRebuild::sendTimes()
{
    QFETCH(int, lengthTypes);
    QFETCH(int, at);
    const QByteArray packet = Packet(64, 0x12345678, 'a', quint8(lengthTypes));
    // Checks the builder against the offset written by hand in the row, so a mistake in Packet is
    // not blamed on the reader. The four bytes of the time differ, and the fields before it are
    // filled with 7F, so a wrong offset gives a wrong value.
    QCOMPARE(packet.mid(at, 4), Le(0x12345678, 4));
    quint32 sendTime = 0;
    QVERIFY(AsfPacketSendTime(reinterpret_cast<const quint8 *>(packet.constData()), 64, &sendTime));
    // The call after this one passes at + 3 bytes, one short of the end of the send time, and has
    // to be refused.
    QCOMPARE(sendTime, 0x12345678u);
    // The fields must lie within the bytes given.
    QVERIFY(!AsfPacketSendTime(reinterpret_cast<const quint8 *>(packet.constData()), quint32(at + 3), &sendTime));
}

// A stop before the packet copy: the file holds the header and an empty
// data object, whole.
void TestAsfRebuild::stopLeavesACompleteFile()
{
    QTemporaryDir dir;
    const QByteArray file = Header({FileProperties(200), kVideo, kCodecs}) + DataObject(2, 200) + Packet(200, 0, 'a') + Packet(200, 40, 'b');
    ThreadVideoRepair job;
    QString problem;
    QVERIFY2(job.EnterWorkFolder(dir.path(), &problem), qPrintable(problem));
    job.m_InputFileName = QStringLiteral("built.wmv");
    WindowReader input(file.constData(), quint64(file.size()));
    const AsfHeaderCopies header = ScanAsfHeader(input, nullptr);
    QVERIFY(header.Complete());
    // Set after the scan and before the rebuild, so the header is complete and the stop takes
    // effect ahead of the first packet.
    gVideoRepair.RepairStopRequested = true;
    // A stop is not a failure: the rebuild still reports success.
    QVERIFY(RebuildAsfVideo(job, header, input));
    // The file has to be closed by now, as its bytes are read back from disk next.
    QVERIFY(!job.m_LogFile.IsOpen());
    const QByteArray rebuilt = ReadFileBytes(dir.filePath(QStringLiteral("Repaired/built.wmv")));
    const ParsedAsf f = ParseAsf(rebuilt);
    QVERIFY2(f.problem.isEmpty(), qPrintable(f.problem));
    QCOMPARE(f.packets, QString());
    // The recounted size has to fit the short file, not the one with two packets.
    QCOMPARE(f.fileSize, quint64(rebuilt.size()));
}

void TestAsfRebuild::badInput_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("detail");
    // Names all four things the scan looks for, in the order in which the message lists them.
    const QString none = QStringLiteral("ASF: no usable header in the first MiB: no File Properties, no Data Object, no video Stream Properties, no Codec List");
    QTest::newRow("random wmv") << "bad.wmv" << "random" << none;
    QTest::newRow("zeroed ASF") << "bad.ASF" << "zeroed" << none;
    QTest::newRow("empty asf") << "bad.asf" << "empty" << none;
    // The first 600 bytes still hold File Properties and the video stream, so just the other two
    // are reported. The rows also mix upper and lower case in the file extension.
    QTest::newRow("wmv cut in its header") << "bad.WMV" << "cut:wmv2.wmv:600" << "ASF: no usable header in the first MiB: no Data Object, no Codec List";
}

void TestAsfRebuild::badInput()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, detail);
    CheckBadInputRefused(name, kind, m_cases, detail);
}

// Runs with a QCoreApplication and without a GUI, so no display is needed.
QTEST_GUILESS_MAIN(TestAsfRebuild)
#include "tst_asf_rebuild.moc"
