// The FLV and Matroska/WebM roads: ffmpeg's files with a zeroed head or a
// cut tail (ffprobe, ffmpeg and mkvinfo/mkvmerge as oracles), and files
// built here byte by byte for the tag scan, the metadata, the header
// search, the cluster index and EBML sizes.
#include "RebuildCases.h"
#include "video_repair/engine/Ebml.h"
#include "video_repair/engine/WindowReader.h"

#include <QJsonDocument>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

namespace {

// Writes the lowest `bytes` bytes of the value, most significant first, filling from the end;
// higher bits are dropped without notice. BigEndian(29, 2) gives 00 1D.
QByteArray BigEndian(quint64 value, int bytes)
{
    QByteArray b(bytes, '\0');
    for (int i = bytes - 1; i >= 0; --i, value >>= 8)
        b[i] = char(value & 0xFF);
    return b;
}

// Takes the bits of the double as an integer, so they can be written in big-endian order as FLV
// and Matroska store them. 320.0 becomes 40 74 followed by six zero bytes.
QByteArray Double(double value)
{
    return BigEndian(qFromUnaligned<quint64>(&value), 8);
}

// --- FLV files built here ------------------------------------------------------------

// A tag with its previous-tag-size field; the data's first byte is `first`,
// the rest `fill` up to `bytes`.
QByteArray Tag(quint8 type, quint32 time, quint8 first, int bytes = 40, char fill = 'x')
{
    // `bytes` counts the data with its first byte and must be at least 1. An 11-byte header and
    // the 4-byte size field come on top, so the default of 40 makes a tag of 55 bytes. The time is
    // written in three bytes, which hold up to 16777215 ms.
    QByteArray data = char(first) + QByteArray(bytes - 1, fill);
    return char(type) + BigEndian(quint64(data.size()), 3) + BigEndian(time, 3) + QByteArray(4, '\0') + data
        + BigEndian(quint64(data.size()) + 11, 4);
}

// A script tag whose onMetaData array holds `names`, each with its number.
QByteArray ScriptTag(const QList<std::pair<QByteArray, double>> &values)
{
    // The name is a string (type 02) of 10 characters, followed by an array (type 08) with a
    // 4-byte count. Each entry is a 2-byte name length, the name, type 00 for a number and eight
    // bytes of value; 00 00 09 closes the array.
    QByteArray data = QByteArray::fromHex("02000A") + "onMetaData" + QByteArray::fromHex("08") + BigEndian(quint64(values.size()), 4);
    for (const auto &[name, value] : values)
        data += BigEndian(quint64(name.size()), 2) + name + '\0' + Double(value);
    data += QByteArray::fromHex("000009");
    return char(18) + BigEndian(quint64(data.size()), 3) + QByteArray(7, '\0') + data + BigEndian(quint64(data.size()) + 11, 4);
}

const QByteArray kFlvHead = QByteArray::fromHex("464C560105000000090000000000");

// Grows a file to `size` bytes with a last video tag.
QByteArray PadFlv(QByteArray file, int size, quint32 time)
{
    // The 15 bytes are the tag's header and size field, so the result is exactly `size` bytes
    // long. Without room for even one data byte the file comes back unchanged and no tag is added.
    // The tag's time also becomes the last time stamp of the file, which sets the expected
    // duration.
    const int bytes = size - file.size() - 15;
    return bytes > 0 ? file + Tag(9, time, 0x27, bytes, 'p') : file;
}

// The other fields count only while `problem` is empty; on a problem they hold what was read up to
// that point.
struct ParsedFlv
{
    QString problem;
    quint32 scriptDataSize = 0;
    quint32 scriptTagSize = 0;
    QByteArray scriptData;
    QStringList tags; // "<type>@<time>" of every tag behind the script tag
};

// A strict reader for the rebuilt file. The script tag must start at byte 13, straight behind the
// file header, so its size is at 14 and its data at 24. From there, tag must follow tag without a
// gap up to the last byte; anything the rebuild left in between shows up as a problem.
ParsedFlv ParseFlv(const QByteArray &b)
{
    ParsedFlv f;
    if (!b.startsWith(QByteArray::fromHex("464C56010500000009000000001200"))) {
        f.problem = QStringLiteral("file header");
        return f;
    }
    const auto number = [&b](int p, int bytes) { return quint32(ReadBigEndianValue(reinterpret_cast<const quint8 *>(b.constData()) + p, bytes)); };
    f.scriptDataSize = number(14, 3);
    f.scriptData = b.mid(24, int(f.scriptDataSize));
    f.scriptTagSize = number(24 + int(f.scriptDataSize), 4);
    for (int p = 28 + int(f.scriptDataSize); p < b.size();) {
        // The size field behind a tag counts the data plus the 11 header bytes, so `d` is both the
        // value expected there and its distance from the tag's start.
        const quint32 d = number(p + 1, 3) + 11;
        // The bounds test has to come first, because number() reads without checking.
        if (p + int(d) + 4 > b.size() || number(p + int(d), 4) != d) {
            f.problem = QStringLiteral("tag at %1").arg(p);
            return f;
        }
        f.tags << QStringLiteral("%1@%2").arg(int(b.at(p))).arg(number(p + 4, 3));
        p += int(d) + 4;
    }
    return f;
}

// The eight bytes behind a name in the script data.
QByteArray ScriptValue(const QByteArray &data, const QByteArray &name)
{
    // The length in front of the name keeps a search from matching the tail of a longer name. For
    // "width" the value starts 2 + 5 + 1 = 8 bytes behind the match. A missing name gives an empty
    // array, which callers can tell from eight zero bytes.
    const int at = data.indexOf(BigEndian(quint64(name.size()), 2) + name + '\0');
    return at < 0 ? QByteArray() : data.mid(at + 2 + name.size() + 1, 8);
}

// --- Matroska files built here -------------------------------------------------------

QByteArray Element(const char *idHex, const QByteArray &data)
{
    // The size is written in eight bytes: bit 56 is the length marker, so the first byte is 01.
    // With a 4-byte ID the data therefore starts 12 bytes into the element, and the rows below can
    // overwrite a size at bytes 4 to 11.
    return QByteArray::fromHex(idHex) + BigEndian(quint64(data.size()) | (quint64(1) << 56), 8) + data;
}

// Info with a 4- or 8-byte Duration between a time scale and an application name.
QByteArray Info(int durationBytes)
{
    // Both forms hold 1234, once as a double and once as a float (44 9A 40 00). No row expects
    // that number, so a Duration copied over unchanged is noticed. The time scale of 1000000 ns
    // makes one unit a millisecond.
    const QByteArray duration = durationBytes == 8 ? QByteArray::fromHex("448988") + Double(1234.0)
                                                   : QByteArray::fromHex("448984") + QByteArray::fromHex("449A4000");
    return Element("1549A966", QByteArray::fromHex("2AD7B1830F4240") + duration + QByteArray::fromHex("4D80846170703A"));
}

// builtMatroska compares the copy of this element byte by byte with the original.
const QByteArray kTracks = Element("1654AE6B", QByteArray::fromHex("AE8B") + QByteArray::fromHex("D78101") + QByteArray(6, 't'));

// A cluster with a Timecode (`crc`: a CRC-32 element before it; `time` < 0:
// none), and a block of `fill`.
QByteArray Cluster(qint64 time, char fill, bool crc = false)
{
    // The block comes last, so the cluster's last byte is `fill`. ParseMatroska reads that byte
    // back as the cluster's mark, which tells the rows which clusters were copied and in what
    // order.
    QByteArray data = crc ? QByteArray::fromHex("BF8412345678") : QByteArray();
    if (time >= 0)
        data += QByteArray::fromHex("E784") + BigEndian(quint64(time), 4);
    data += QByteArray::fromHex("A3A0") + QByteArray(32, fill);
    return Element("1F43B675", data);
}

// A seek head that lists Info, Tracks and a cluster, as muxers write it.
const QByteArray kSeekHead = Element("114D9B74", QByteArray::fromHex("4DBB8B53AB841549A96653AC8140") + QByteArray::fromHex("4DBB8B53AB841654AE6B53AC8160")
                                                      + QByteArray::fromHex("4DBB8C53AB841F43B67553AC820100"));

// EBML header, a Segment of unknown size, then `body`, padded with a
// Void element to `size` bytes.
QByteArray Matroska(const QByteArray &body, int size = 120000)
{
    // The Void's ID and 8-byte size take the 9 bytes subtracted below, so the file is exactly
    // `size` bytes long whenever padding fits. If it does not fit, the file stays longer than
    // `size`.
    QByteArray file = Element("1A45DFA3", QByteArray::fromHex("4282886D6174726F736B61")) + QByteArray::fromHex("1853806701FFFFFFFFFFFFFF") + body;
    const int pad = size - file.size() - 9;
    return pad > 0 ? file + QByteArray::fromHex("EC") + BigEndian(quint64(pad) | (quint64(1) << 56), 8) + QByteArray(pad, '\0') : file;
}

// `duration` stays -1 when the Info holds no 4-byte Duration; a rebuilt file that kept the 8-byte
// form would fail on that.
struct ParsedMatroska
{
    QString problem;
    QStringList elements; // the Segment's children: "Info", "Tracks", "Cluster:<mark>" ...
    QByteArray infoData;
    float duration = -1;
};

// Reads the rebuilt file against a fixed layout: 43 bytes of EBML header, the Segment's ID at 43,
// its size at 47 and its first child at 55. It then steps from child to child and must land
// exactly on the end of the file.
ParsedMatroska ParseMatroska(const QByteArray &b)
{
    ParsedMatroska m;
    static const QByteArray header = QByteArray::fromHex("1A45DFA3010000000000001F4286810142F7810142F2810442F3810842828477656"
                                                         "26D4287810242858102");
    if (!b.startsWith(header) || b.mid(43, 4) != QByteArray::fromHex("18538067")) {
        m.problem = QStringLiteral("EBML header or Segment");
        return m;
    }
    WindowReader reader(b.constData(), quint64(b.size()));
    const EbmlSize segment = ReadEbmlSize(reader, 47);
    // The Segment must have a known size that reaches exactly to the end of the file, even when
    // the source's Segment had an unknown one.
    if (segment.length != 8 || segment.value != quint64(b.size()) - 55) {
        m.problem = QStringLiteral("Segment size");
        return m;
    }
    // Holds only the elements a rebuilt file may contain. An index copied over from the source is
    // not among them and is reported as a problem.
    const QMap<QByteArray, QString> names{{QByteArray::fromHex("114D9B74"), "SeekHead"}, {QByteArray("\xEC"), "Void"},
                                          {QByteArray::fromHex("1549A966"), "Info"}, {QByteArray::fromHex("1654AE6B"), "Tracks"},
                                          {QByteArray::fromHex("1F43B675"), "Cluster"}};
    for (quint64 p = 55; p < quint64(b.size());) {
        // Void is the only allowed child with a 1-byte ID; the others have four bytes.
        const int idLength = quint8(b.at(int(p))) == 0xEC ? 1 : 4;
        const QByteArray id = b.mid(int(p), idLength);
        EbmlSize s = ReadEbmlSize(reader, p + quint64(idLength));
        const quint64 data = p + quint64(idLength) + quint64(s.length);
        if (s.unknown) { // runs to the next cluster or to the end
            const qint64 next = reader.FindFourBytes(data, quint64(b.size()), "\x1F\x43\xB6\x75", "\x1F\x43\xB6\x75");
            s.value = (next < 0 ? quint64(b.size()) : quint64(next)) - data;
        }
        // An ID outside the list, a missing size and an element that runs past the end all stop
        // the walk, and the offset is reported.
        if (!names.contains(id) || s.length == 0 || data + s.value > quint64(b.size())) {
            m.problem = QStringLiteral("element at %1").arg(p);
            return m;
        }
        QString name = names.value(id);
        if (name == QLatin1String("Cluster"))
            name += QLatin1Char(':') + QChar::fromLatin1(b.at(int(data + s.value - 1)));
        if (name == QLatin1String("Info")) {
            m.infoData = b.mid(int(data), int(s.value));
            const int at = m.infoData.indexOf(QByteArray::fromHex("448984"));
            if (at >= 0) {
                // Skips the 2-byte ID and the 1-byte size. The value is first read as a big-endian
                // number, and its bits are then taken as a float, which is the reverse of what
                // Double() does for eight bytes.
                const quint32 raw = quint32(ReadBigEndianValue(reinterpret_cast<const quint8 *>(m.infoData.constData()) + at + 3, 4));
                m.duration = qFromUnaligned<float>(&raw);
            }
        }
        m.elements << name;
        p = data + s.value;
    }
    return m;
}

} // namespace

// Two kinds of input go through the same rebuild. The case files in m_cases are made once and then
// read by ffmpegFiles and by the "cut:" rows of badInput, while the built rows carry their bytes
// in the test data. The built files allow exact checks of limits and order; the ffmpeg files show
// that real decoders accept the result.
class TestFlvMatroskaRebuild : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { gVideoRepair.Reset(); }
    void ffmpegFiles_data();
    void ffmpegFiles();
    void builtFlv_data();
    void builtFlv();
    void builtMatroska_data();
    void builtMatroska();
    void ebmlSizes_data();
    void ebmlSizes();
    void badInput_data();
    void badInput();

private:
    // Owns the folder that m_cases lies in and removes it at the end.
    QTemporaryDir m_root;
    QString m_cases;
};

void TestFlvMatroskaRebuild::initTestCase()
{
    m_cases = m_root.filePath(QStringLiteral("cases"));
    MakeRebuildCases(m_cases, {QStringLiteral("flv"), QStringLiteral("mkv")});
}

void TestFlvMatroskaRebuild::ffmpegFiles_data()
{
    QTest::addColumn<QString>("damaged");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("original");
    QTest::addColumn<int>("videoPackets"); // all equal to the original's
    // Seconds; a negative value leaves out the checks of codecs and duration, for a copy that
    // cannot be decoded.
    QTest::addColumn<double>("duration");
    QTest::addColumn<bool>("clean");    // no decoder error, so repaired
    QTest::addColumn<int>("structures"); // FLV: tags behind the script tag; Matroska: clusters

    QTest::newRow("flv1 head zeroed") << "flv1_head.flv" << "" << "flv1.flv" << 188 << 7.0 << true << 476;
    QTest::newRow("flv1 cut at 60 %") << "flv1_cut.flv" << "" << "flv1.flv" << 107 << 4.0 << true << 271;
    QTest::newRow("h264 flv cut at 60 %") << "h264_cut.flv" << "" << "h264.flv" << 121 << 4.0 << true << 329;
    // The zeroed head held the AVC and AAC sequence headers: the copy
    // cannot decode, and the reason names what was lost.
    QTest::newRow("h264 flv head zeroed") << "h264_head.flv" << "" << "h264.flv" << 0 << -1.0 << false << 481;
    // With a reference of the same settings: its sequence headers go in
    // front, and every copied frame decodes.
    QTest::newRow("h264 flv head zeroed, reference") << "h264_head.flv" << "ref_h264.flv" << "h264.flv" << 175 << 6.0 << true << 483;
    // The Duration leaves out the last cluster's length.
    QTest::newRow("webm head zeroed, reference") << "clip_head.webm" << "ref_clip.webm" << "clip.webm" << 200 << 7.188 << true << 9;
    QTest::newRow("webm cut at 60 %") << "clip_cut.webm" << "" << "clip.webm" << 100 << 3.028 << true << 4;
    // The first cluster lay in the zeroed head: the movie starts at the
    // next one, a key frame, and decodes with the reference's codec data.
    QTest::newRow("mkv head zeroed, reference") << "clip_head.mkv" << "ref_clip.mkv" << "clip.mkv" << 175 << 7.029 << true << 11;
    QTest::newRow("mkv cut at 60 %") << "clip_cut.mkv" << "" << "clip.mkv" << 121 << 3.891 << true << 6;
    QTest::newRow("mkv with CRC-32 elements cut at 60 %") << "crc_cut.mkv" << "" << "crc.mkv" << 121 << 3.891 << true << 6;
}

// The helper programs judge the result independently of the rebuild code: packet hashes show that
// nothing was altered, the decoder that the copy plays, and the structure count that no tag or
// cluster is missing or extra.
void TestFlvMatroskaRebuild::ffmpegFiles()
{
    QFETCH(QString, damaged);
    QFETCH(QString, reference);
    QFETCH(QString, original);
    QFETCH(int, videoPackets);
    QFETCH(double, duration);
    QFETCH(bool, clean);
    QFETCH(int, structures);

    QTemporaryDir out;
    QString detail;
    const QString repaired = RepairCase(m_cases, damaged, reference, out.path(), clean, &detail);
    // Without a repaired file there is nothing for the checks below to read.
    if (repaired.isEmpty())
        return;
    // Only the start is compared, because the decoder's own message follows it.
    if (damaged == QLatin1String("h264_head.flv") && reference.isEmpty())
        QVERIFY2(detail.startsWith(QLatin1String("FLV: the H.264 sequence header (the pictures' parameter sets) and the AAC "
                                                 "sequence header lay in the damaged part, and it does not decode cleanly: ")),
                 qPrintable(detail));

    const QString source = m_cases + QLatin1Char('/') + original;
    const QStringList video = PacketHashes(repaired, QStringLiteral("v"));
    QCOMPARE(video.size(), videoPackets);
    // Counts the copied packets whose hash also occurs in the undamaged file. As the number must
    // equal the number of all packets, a single changed or cut packet fails the row.
    QCOMPARE(CountKnown(video, PacketHashes(source, QStringLiteral("v"))), videoPackets);
    if (clean)
        QCOMPARE(DecodeErrors(repaired), QStringList());
    if (duration >= 0) {
        // The codecs of the source (in any order: the FLV rebuild starts
        // with a video tag).
        QStringList codecs;
        QStringList sourceCodecs;
        const ProbedVideo probed = Probe(repaired);
        for (const ProbedStream &stream : probed.streams)
            codecs << stream.codec;
        for (const ProbedStream &stream : Probe(source).streams)
            sourceCodecs << stream.codec;
        codecs.sort();
        sourceCodecs.sort();
        QCOMPARE(codecs, sourceCodecs);
        // The expected durations have three decimals, so half a unit of the last one is allowed.
        QVERIFY2(qAbs(probed.duration - duration) < 0.0005, qPrintable(QString::number(probed.duration)));
    }

    if (damaged.endsWith(QLatin1String(".flv"))) {
        const ParsedFlv f = ParseFlv(ReadFileBytes(repaired));
        QVERIFY2(f.problem.isEmpty(), qPrintable(f.problem));
        QCOMPARE(f.tags.size(), structures);
        return;
    }
    // mkvinfo: the document type, the seek head pointing at Info and
    // Tracks, the clusters; mkvmerge recognises the file.
    const QString info = RunProgram(QStringLiteral("mkvinfo"), {QStringLiteral("-a"), repaired});
    // Expected for the .mkv rows as well, since the rebuild writes one fixed EBML header whatever
    // the source's type was.
    QVERIFY2(info.contains(QLatin1String("|+ Document type: webm")), qPrintable(info.left(400)));
    // Seek positions count from the start of the Segment's data, so 229 means byte 55 + 229 = 284
    // of the file.
    QVERIFY(info.contains(QLatin1String("|  + Seek ID: 0x15 0x49 0xa9 0x66 (KaxInfo)\n|  + Seek position: 229")));
    QVERIFY(info.contains(QLatin1String("0x16 0x54 0xae 0x6b (KaxTracks)")));
    // The line break in front ties the match to the start of a line, so only direct children of
    // the Segment are counted.
    QCOMPARE(info.count(QLatin1String("\n|+ Cluster")), structures);
    const QJsonObject merge = QJsonDocument::fromJson(RunProgram(QStringLiteral("mkvmerge"), {QStringLiteral("-J"), repaired}).toUtf8()).object();
    // A missing key yields an empty object or false, so output that is not JSON fails here too.
    QVERIFY(merge.value(QStringLiteral("container")).toObject().value(QStringLiteral("recognized")).toBool());
}

void TestFlvMatroskaRebuild::builtFlv_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("outcome");  // "written" (its made-up frames do not decode) or the reason
    QTest::addColumn<double>("duration");
    QTest::addColumn<QStringList>("tags"); // the copied tags as "<type>@<time>"; the padding tag last
    QTest::addColumn<QStringList>("values"); // "name=<8 bytes as hex>" in the new script tag; empty: none

    // Starts with a sound tag, so the row that uses it shows that copying begins at the first
    // accepted video tag.
    const QByteArray body = Tag(8, 0, 0x2F) + Tag(9, 40, 0x12) + Tag(8, 40, 0x2F) + Tag(9, 80, 0x22);
    // The duration is last minus first copied time stamp, in whole seconds rounded down: 10040 -
    // 40 gives 10 s, while 9999 - 40 = 9959 ms gives 9 s. The file is padded to 16000 bytes to
    // stay clear of the length limit tested further down.
    QTest::newRow("40 and 10040 ms: 10 s") << PadFlv(kFlvHead + Tag(9, 40, 0x17), 16000, 10040) << "written" << 10.0
                                          << QStringList{"9@40", "9@10040"} << QStringList();
    QTest::newRow("40 and 9999 ms: 9 s") << PadFlv(kFlvHead + Tag(9, 40, 0x17), 16000, 9999) << "written" << 9.0
                                        << QStringList{"9@40", "9@9999"} << QStringList();
    QTest::newRow("time stamps not increasing: 0 s") << PadFlv(kFlvHead + Tag(9, 500, 0x17), 16000, 500) << "written" << 0.0
                                                    << QStringList{"9@500", "9@500"} << QStringList();
    QTest::newRow("sound before the first video tag is dropped") << PadFlv(kFlvHead + body, 16000, 2000) << "written" << 1.0
                                                                 << QStringList{"9@40", "8@40", "9@80", "9@2000"} << QStringList();
    // The 0x27 tag at 0 ms and the sound behind it are dropped, so the duration counts from 40 ms:
    // 3040 - 40 gives 3 s.
    QTest::newRow("first video tag 0x27 is not taken, 0x17 is")
        << PadFlv(kFlvHead + Tag(9, 0, 0x27) + Tag(8, 0, 0x2F) + Tag(9, 40, 0x17), 16000, 3040) << "written" << 3.0
        << QStringList{"9@40", "9@3040"} << QStringList();
    // A broken tag (its size field does not match) is stepped over byte
    // by byte; the tag inside it is found.
    QByteArray broken = Tag(9, 20, 0x17, 60);
    // The field should read 60 + 11 = 71 to match the tag; 5 makes the tag invalid.
    broken.replace(broken.size() - 4, 4, BigEndian(5, 4));
    // The inner tag is 20 + 15 = 35 bytes long and lies at 20 to 54, within the outer tag's data
    // at 11 to 70. Replacing the same number of bytes keeps the later offsets in place.
    broken.replace(20, Tag(9, 30, 0x17, 20).size(), Tag(9, 30, 0x17, 20));
    QTest::newRow("a broken tag is stepped over") << PadFlv(kFlvHead + broken + Tag(9, 40, 0x22), 16000, 1040) << "written" << 1.0
                                                  << QStringList{"9@30", "9@40", "9@1040"} << QStringList();
    // Its duration of 8 must not reach the copy, which gets one computed from the tags. The
    // framerate is left out on purpose for the first row below.
    const QByteArray script = ScriptTag({{"duration", 8.0}, {"width", 320}, {"height", 240}, {"videodatarate", 500},
                                         {"videocodecid", 2}, {"audiodatarate", 128}, {"audiocodecid", 2}});
    QTest::newRow("metadata copied, a missing framerate as zeros")
        << PadFlv(kFlvHead + script + Tag(9, 0, 0x12), 16000, 1000) << "written" << 1.0 << QStringList{"9@0", "9@1000"}
        << QStringList{"width=" + Double(320).toHex(), "height=" + Double(240).toHex(), "videodatarate=" + Double(500).toHex(),
                       "framerate=0000000000000000", "videocodecid=" + Double(2).toHex(), "audiodatarate=" + Double(128).toHex(),
                       "audiocodecid=" + Double(2).toHex()};
    // Script tags are searched from the first 15000 positions only.
    const QByteArray lead = kFlvHead + Tag(9, 0, 0x12, 14999 - kFlvHead.size() - 15);
    // `lead` is exactly 14999 bytes long, so the script tag starts at the last position searched,
    // counting from 0. In the next row a single zero byte moves it to 15000: the metadata is no
    // longer found, yet the tags on both sides of that byte are still copied.
    QTest::newRow("script tag starting at 14999") << PadFlv(lead + script + Tag(9, 40, 0x22), 17000, 1000) << "written" << 1.0
                                                  << QStringList{"9@0", "9@40", "9@1000"} << QStringList{"width=" + Double(320).toHex()};
    QTest::newRow("script tag starting at 15000") << PadFlv(lead + QByteArray(1, '\0') + script + Tag(9, 40, 0x22), 17000, 1000) << "written"
                                                  << 1.0 << QStringList{"9@0", "9@40", "9@1000"} << QStringList();
    // The file has intact tags, so only its length can be the reason for the refusal. The next row
    // is one byte longer and passes.
    QTest::newRow("15000 bytes: too short") << PadFlv(kFlvHead + Tag(9, 0, 0x17), 15000, 1000) << "shorter than 15001 bytes" << 0.0
                                            << QStringList() << QStringList();
    QTest::newRow("15001 bytes") << PadFlv(kFlvHead + Tag(9, 0, 0x17), 15001, 1000) << "written" << 1.0
                                 << QStringList{"9@0", "9@1000"} << QStringList();
    // With 16000 data bytes the file is long enough, so the refusal comes from the missing video
    // tag and not from the length.
    QTest::newRow("sound only") << kFlvHead + Tag(8, 0, 0x2F, 16000) << "no intact video tag" << 0.0 << QStringList() << QStringList();
}

// The script data of a copy without metadata is 60 bytes: 18 for the name and the array's head, 19
// for "duration", 20 for "starttime" and 3 for the end. The seven copied entries add 16 + 17 + 24
// + 20 + 23 + 24 + 23 = 147, which gives 207. The size is the same even when a row lists only some
// of the values.
void TestFlvMatroskaRebuild::builtFlv()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, outcome);
    QFETCH(double, duration);
    QFETCH(QStringList, tags);
    QFETCH(QStringList, values);

    QTemporaryDir dir;
    const QByteArray rebuilt = RepairBuiltExpecting(dir.path(), QStringLiteral("built.flv"), file, QByteArray(), QStringLiteral("FLV"), outcome);
    // A failed check inside the helper returns only from the helper, so the failure has to be
    // asked for here before the bytes are used.
    if (outcome != QLatin1String("written") || QTest::currentTestFailed())
        return;
    const ParsedFlv f = ParseFlv(rebuilt);
    QVERIFY2(f.problem.isEmpty(), qPrintable(f.problem));
    // The order counts too: the tags must be copied as they lay in the source.
    QCOMPARE(f.tags, tags);
    // With the file's own script tag 207 bytes of data, else 60.
    QCOMPARE(f.scriptDataSize, values.isEmpty() ? 60u : 207u);
    QCOMPARE(f.scriptTagSize, f.scriptDataSize + 11);
    QVERIFY(f.scriptData.endsWith(QByteArray::fromHex("000009")));
    QCOMPARE(ScriptValue(f.scriptData, "duration").toHex(), Double(duration).toHex());
    // Sixteen hex zeros are eight zero bytes, so the entry must be present with the value 0; a
    // missing entry would give an empty string.
    QCOMPARE(ScriptValue(f.scriptData, "starttime").toHex(), QByteArray(16, '0'));
    for (const QString &v : values)
        QCOMPARE(ScriptValue(f.scriptData, v.section(QLatin1Char('='), 0, 0).toLatin1()).toHex(), v.section(QLatin1Char('='), 1).toLatin1());
}

// The expected durations are the last copied Timecode minus the first, plus 10 ms for each counted
// cluster: 20000 - 0 + 3 * 10 = 20030, and 1040 - 40 + 2 * 10 = 1020.
void TestFlvMatroskaRebuild::builtMatroska_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("reference"); // empty: none
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QStringList>("elements"); // after SeekHead, Void, Info, Tracks
    QTest::addColumn<double>("duration");

    const QByteArray header = kSeekHead + Info(8) + kTracks;
    // An index behind the last cluster, since a cluster is taken only when a known element follows
    // it.
    const QByteArray cues = Element("1C53BB6B", QByteArray(8, 'c'));
    QTest::newRow("clusters at 0 and 20000 of 3: 20030")
        << Matroska(header + Cluster(0, 'a') + Cluster(10000, 'b') + Cluster(20000, 'c') + cues) << QByteArray() << "written"
        << QStringList{"Cluster:a", "Cluster:b", "Cluster:c"} << 20030.0;
    QTest::newRow("a 4-byte Duration stays 4 bytes")
        << Matroska(kSeekHead + Info(4) + kTracks + Cluster(40, 'a') + Cluster(1040, 'b') + cues) << QByteArray() << "written"
        << QStringList{"Cluster:a", "Cluster:b"} << 1020.0;
    QTest::newRow("CRC-32 before the Timecode")
        << Matroska(header + Cluster(0, 'a', true) + Cluster(1000, 'b', true) + cues) << QByteArray() << "written"
        << QStringList{"Cluster:a", "Cluster:b"} << 1020.0;
    // The middle cluster still adds its 10 ms: 1000 + 3 * 10 = 1030, although only two clusters
    // are copied.
    QTest::newRow("a cluster without Timecode counts but is not copied")
        << Matroska(header + Cluster(0, 'a') + Cluster(-1, 'b') + Cluster(1000, 'c') + cues) << QByteArray() << "written"
        << QStringList{"Cluster:a", "Cluster:c"} << 1030.0;
    // "junk" directly behind cluster b makes b the one that is refused. It is not counted either,
    // so the duration is 1000 + 2 * 10 = 1020.
    QTest::newRow("a cluster not followed by a cluster, the index or a Void is not taken")
        << Matroska(header + Cluster(0, 'a') + Cluster(500, 'b') + QByteArray("junk") + Cluster(1000, 'c') + cues) << QByteArray()
        << "written" << QStringList{"Cluster:a", "Cluster:c"} << 1020.0;
    QByteArray unknown = Cluster(0, 'a');
    // Bytes 4 to 11 are the size behind the 4-byte ID. All value bits set means that the size is
    // unknown.
    unknown.replace(4, 8, QByteArray::fromHex("01FFFFFFFFFFFFFF"));
    QTest::newRow("a cluster of unknown size ends at the next one")
        << Matroska(header + unknown + Cluster(1000, 'b') + cues) << QByteArray() << "written" << QStringList{"Cluster:a", "Cluster:b"}
        << 1020.0;
    // 300 zero bytes stand where the header was. The reference supplies Info and Tracks only: its
    // own cluster r must not appear among the copied ones.
    QTest::newRow("header from the reference")
        << Matroska(QByteArray(300, '\0') + Cluster(0, 'a') + Cluster(2000, 'b') + cues) << Matroska(header + Cluster(0, 'r') + cues)
        << "written" << QStringList{"Cluster:a", "Cluster:b"} << 2020.0;
    // The header itself is intact, but the file is one byte short of the 100000 that are searched,
    // and it is refused with the same reason as a missing header.
    QTest::newRow("source under 100000 bytes") << Matroska(header + Cluster(0, 'a') + cues, 99999) << QByteArray()
                                               << "no Info with a Duration and no Tracks in the first 100000 bytes" << QStringList() << 0.0;
    // The seek head contains the IDs of Info and Tracks as plain data, so a search that accepts
    // any match of the four bytes would take them for the elements.
    QTest::newRow("header only in the seek head")
        << Matroska(kSeekHead + Cluster(0, 'a') + cues) << QByteArray()
        << "no Info with a Duration and no Tracks in the first 100000 bytes" << QStringList() << 0.0;
    QByteArray pastEnd = Info(8);
    // Claims 0x100000 = 1048576 bytes of data in a file of 120000; the intact Tracks alone are not
    // enough for a header.
    pastEnd.replace(4, 8, QByteArray::fromHex("0100000000100000"));
    QTest::newRow("Info size past the end of the file") << Matroska(kSeekHead + pastEnd + kTracks + Cluster(0, 'a') + cues) << QByteArray()
                                                        << "no Info with a Duration and no Tracks in the first 100000 bytes"
                                                        << QStringList() << 0.0;
    QTest::newRow("no cluster") << Matroska(header + cues) << QByteArray() << "no cluster found" << QStringList() << 0.0;
}

// Checks the order and identity of the copied elements first, then the bytes of Info, seek head
// and Tracks at their fixed places.
void TestFlvMatroskaRebuild::builtMatroska()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, reference);
    QFETCH(QString, outcome);
    QFETCH(QStringList, elements);
    QFETCH(double, duration);

    QTemporaryDir dir;
    const QByteArray rebuilt = RepairBuiltExpecting(dir.path(), QStringLiteral("built.mkv"), file, reference, QStringLiteral("Matroska"), outcome);
    if (outcome != QLatin1String("written") || QTest::currentTestFailed())
        return;
    const ParsedMatroska m = ParseMatroska(rebuilt);
    QVERIFY2(m.problem.isEmpty(), qPrintable(m.problem));
    QCOMPARE(m.elements, QStringList({"SeekHead", "Void", "Info", "Tracks"}) + elements);
    // The expected values are whole numbers small enough for a float to hold exactly, so the
    // comparison needs no tolerance.
    QCOMPARE(double(m.duration), duration);
    // The Info holds the healthy file's elements around a 4-byte Duration;
    // the seek head finds the Tracks right behind it.
    QCOMPARE(m.infoData, QByteArray::fromHex("2AD7B1830F4240448984") + BigEndian(qFromUnaligned<quint32>(&m.duration), 4)
                             + QByteArray::fromHex("4D80846170703A"));
    // Reads the position the seek head gives for Tracks. Info starts at 229, its ID and size take
    // 12 bytes and its data here 7 + 3 + 4 + 7 = 21, so the field must hold 262, or 01 06.
    QCOMPARE(rebuilt.mid(55 + 33, 2), BigEndian(quint64(229 + 12 + m.infoData.size()), 2));
    // The same sum plus the 55 bytes in front of the Segment's data: Tracks must start at byte 317
    // of the file.
    QCOMPARE(rebuilt.mid(55 + 229 + 12 + m.infoData.size(), kTracks.size()), kTracks);
}

// The leading zero bits of the first byte give the length, and the first set bit is a marker that
// is not part of the value: 40 1D is two bytes long and holds 0x1D = 29. If all value bits are
// set, the size is unknown.
void TestFlvMatroskaRebuild::ebmlSizes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("length");
    QTest::addColumn<quint64>("value");
    QTest::addColumn<bool>("unknown");
    QTest::newRow("1 byte") << QByteArray::fromHex("81") << 1 << quint64(1) << false;
    QTest::newRow("2 bytes") << QByteArray::fromHex("401D") << 2 << quint64(29) << false;
    QTest::newRow("3 bytes") << QByteArray::fromHex("201234") << 3 << quint64(0x1234) << false;
    QTest::newRow("4 bytes") << QByteArray::fromHex("10ABCDEF") << 4 << quint64(0xABCDEF) << false;
    QTest::newRow("5 bytes") << QByteArray::fromHex("0812345678") << 5 << quint64(0x12345678) << false;
    QTest::newRow("6 bytes") << QByteArray::fromHex("04000000FFFF") << 6 << quint64(0xFFFF) << false;
    QTest::newRow("7 bytes") << QByteArray::fromHex("02010000000000") << 7 << (quint64(1) << 40) << false;
    QTest::newRow("8 bytes, 01 00 00 00") << QByteArray::fromHex("0100000012345678") << 8 << quint64(0x12345678) << false;
    // Needs more than 32 bits, so a reader that assembles the value in a 32-bit number fails here.
    QTest::newRow("8 bytes above 32 bits") << QByteArray::fromHex("0100000112345678") << 8 << quint64(0x112345678) << false;
    QTest::newRow("unknown, 1 byte") << QByteArray::fromHex("FF") << 1 << quint64(0x7F) << true;
    // The value is still reported with all 56 bits set, so callers have to look at `unknown`
    // before they use it as a length.
    QTest::newRow("unknown, 8 bytes") << QByteArray::fromHex("01FFFFFFFFFFFFFF") << 8 << quint64(0xFFFFFFFFFFFFFF) << true;
    // Without a marker in the first byte there is no valid length. Length 0 reports that, and
    // ParseMatroska treats it as an error.
    QTest::newRow("no size (first byte 0)") << QByteArray::fromHex("00FF") << 0 << quint64(0) << false;
}

void TestFlvMatroskaRebuild::ebmlSizes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, length);
    QFETCH(quint64, value);
    QFETCH(bool, unknown);
    WindowReader reader(bytes.constData(), quint64(bytes.size()));
    const EbmlSize s = ReadEbmlSize(reader, 0);
    QCOMPARE(s.length, length);
    QCOMPARE(s.value, value);
    QCOMPARE(s.unknown, unknown);
}

// The upper-case names check that the road is chosen whatever the case of the extension.
void TestFlvMatroskaRebuild::badInput_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("detail");
    const QString noHeader = QStringLiteral("Matroska: no Info with a Duration and no Tracks in the first 100000 bytes");
    QTest::newRow("random flv") << "bad.flv" << "random" << "FLV: no intact video tag";
    QTest::newRow("zeroed FLV") << "bad.FLV" << "zeroed" << "FLV: no intact video tag";
    // An empty FLV file is refused for its missing video tag, not for its length; the length
    // reason is expected only where intact tags were found.
    QTest::newRow("empty flv") << "bad.flv" << "empty" << "FLV: no intact video tag";
    QTest::newRow("flv cut in its first tag") << "bad.flv" << "cut:flv1.flv:400" << "FLV: no intact video tag";
    QTest::newRow("random mkv") << "bad.mkv" << "random" << noHeader;
    QTest::newRow("zeroed WEBM") << "bad.WEBM" << "zeroed" << noHeader;
    QTest::newRow("empty webm") << "bad.webm" << "empty" << noHeader;
    QTest::newRow("mkv cut in its header") << "bad.MKV" << "cut:clip.mkv:600" << noHeader;
}

void TestFlvMatroskaRebuild::badInput()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, detail);
    CheckBadInputRefused(name, kind, m_cases, detail);
}

// No window is needed, so this too runs on a QCoreApplication without a display.
QTEST_GUILESS_MAIN(TestFlvMatroskaRebuild)
#include "tst_flv_matroska_rebuild.moc"
