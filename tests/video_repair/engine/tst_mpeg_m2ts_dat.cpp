// The MPEG program stream, M2TS and DAT roads: ffmpeg's files with a zeroed
// head (ffprobe and ffmpeg as oracles), and streams built here byte by
// byte for the header search, the writer and the packet walk.
#include "RebuildCases.h"
#include "video_repair/engine/DatReencode.h"
#include "video_repair/engine/M2tsRepair.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// --- MPEG streams built here ---------------------------------------------------

QByteArray Code(quint8 code)
{
    return QByteArray::fromHex("000001") + char(code);
}

const QByteArray kPack = Code(0xBA) + QByteArray::fromHex("2100010001800001");
// A system header whose first stream entry is `entry` (2 bytes as hex).
QByteArray SystemHeader(const char *entry)
{
    return Code(0xBB) + QByteArray::fromHex("000C") + QByteArray::fromHex("8000010401FF") + QByteArray::fromHex(entry)
        + QByteArray::fromHex("E8C0C020");
}
// A sequence header of 320x240 (12 bytes), or 640x480 with an intra
// quantiser matrix (76 bytes).
const QByteArray kShortSequence = Code(0xB3) + QByteArray::fromHex("1400F013FFFFE018");
const QByteArray kLongSequence = Code(0xB3) + QByteArray::fromHex("2801E013FFFFE01A") + QByteArray(64, '\x10');
const QByteArray kGop = Code(0xB8) + QByteArray::fromHex("00080040");
const QByteArray kPicture = Code(0x00) + QByteArray::fromHex("000FFFF8") + QByteArray(100, '\x55');
// A video packet header without time stamps, of `length` bytes after its
// length field.
QByteArray PesVideo(quint16 length)
{
    return Code(0xE0) + char(length >> 8) + char(length & 0xFF) + '\x0F';
}
const QByteArray kPesVideo = PesVideo(0x07EC);
// A padding stream that makes the headers lie in the first eighth.
const QByteArray kPadding = Code(0xBE) + QByteArray::fromHex("0FA0") + QByteArray(4000, '\xFF');

QByteArray ProgramStream(const QByteArray &systemHeader, const QByteArray &sequence)
{
    return kPack + systemHeader + kPesVideo + sequence + kGop + kPicture + kPadding;
}

// --- M2TS packets built here -----------------------------------------------------

// A 192-byte packet: a zero arrival time, then 47 and the bytes of `head`
// (hex), payload bytes `mark`.
QByteArray Packet(const char *head, char mark)
{
    QByteArray p = QByteArray::fromHex("0000000047") + QByteArray::fromHex(head);
    p.append(192 - p.size(), mark);
    return p;
}

// The rebuilt file as one token per packet: the table templates by name,
// the copied packets by their payload mark.
QStringList PacketTokens(const QByteArray &file)
{
    const QMap<QByteArray, QString> tables{
        {M2tsTablePacket("00 00 00 00 47 40 00 10 00 00 B0 11 00 00 C1 00 00 00 00 E0 1F 00 01 E1 00 23 5A AB 82"), "PAT"},
        {M2tsTablePacket("00 00 00 00 47 10 01 20 B7 10 00 00 00 00 00 00"), "PCR"}};
    QStringList tokens;
    for (int i = 0; i + 192 <= file.size(); i += 192) {
        const QByteArray p = file.mid(i, 192);
        if (tables.contains(p))
            tokens << tables.value(p);
        else if (p.mid(4, 3) == QByteArray::fromHex("474100"))
            tokens << QStringLiteral("PMT");
        else if (p.mid(4, 3) == QByteArray::fromHex("47401F"))
            tokens << QStringLiteral("SIT");
        else
            tokens << QString(QLatin1Char(p.at(191)));
    }
    return tokens;
}

QStringList Repeat(const QStringList &part, int times)
{
    QStringList out;
    for (int i = 0; i < times; ++i)
        out += part;
    return out;
}

} // namespace

class TestMpegM2tsDat : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { gVideoRepair.Reset(); }
    void ffmpegFiles_data();
    void ffmpegFiles();
    void m2tsFedBackIsCopied();
    void datFiles();
    void datOutputName_data();
    void datOutputName();
    void builtMpeg_data();
    void builtMpeg();
    void builtM2ts_data();
    void builtM2ts();
    void badInput_data();
    void badInput();

private:
    QTemporaryDir m_root;
    QString m_cases;
};

void TestMpegM2tsDat::initTestCase()
{
    m_cases = m_root.filePath(QStringLiteral("cases"));
    MakeRebuildCases(m_cases, {QStringLiteral("mpeg"), QStringLiteral("m2ts"), QStringLiteral("dat")});
}

void TestMpegM2tsDat::ffmpegFiles_data()
{
    QTest::addColumn<QString>("damaged");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("original");
    QTest::addColumn<QString>("compare"); // "decoded": decoded video frames; "copied": video and audio packets
    QTest::addColumn<int>("videoKnown");  // frames or packets equal to one of the original's, all of them
    QTest::addColumn<int>("audioKnown");
    QTest::addColumn<bool>("clean"); // decodes without an error, so repaired

    // The video from the first group of pictures after the damage on (the
    // pictures before it lack their sequence header), the sound from its
    // first whole frame; without a reference the system header is made
    // from the first pack.
    QTest::newRow("program stream, head zeroed, reference") << "ps_head.MPG" << "ref_ps.mpg" << "ps.mpg" << "decoded" << 188 << 303 << true;
    QTest::newRow("program stream, head zeroed, own headers") << "ps_head.MPG" << "" << "ps.mpg" << "decoded" << 188 << 303 << true;
    QTest::newRow("MPEG-2 program stream, head zeroed, own headers") << "vob_head.mpg" << "" << "vob.mpg" << "decoded" << 188 << 332
                                                                     << true;
    QTest::newRow("elementary stream, head zeroed, reference") << "es_head.mpeg" << "ref_es.mpg" << "es.mpg" << "decoded" << 188 << -1
                                                               << true;
    QTest::newRow("intact program stream, own headers") << "ps.mpg" << "" << "ps.mpg" << "decoded" << 200 << -1 << true;
    // The video starts at the first key frame with its parameter sets (the
    // second second); every packet that was copied is the original's.
    QTest::newRow("m2ts, first packets zeroed") << "m2ts_head.MTS" << "" << "clip.mts" << "copied" << 175 << 230 << true;
    // ffmpeg writes the service table first, so its intact file takes
    // rebuild mode; its first video packet (the key frame with its
    // parameter sets) is the fourth.
    QTest::newRow("intact m2ts, rebuilt with new tables") << "clip.mts" << "" << "clip.mts" << "copied" << 200 << 230 << true;
}

void TestMpegM2tsDat::ffmpegFiles()
{
    QFETCH(QString, damaged);
    QFETCH(QString, reference);
    QFETCH(QString, original);
    QFETCH(QString, compare);
    QFETCH(int, videoKnown);
    QFETCH(int, audioKnown);
    QFETCH(bool, clean);

    QTemporaryDir out;
    const QString repaired = RepairCase(m_cases, damaged, reference, out.path(), clean);
    if (repaired.isEmpty())
        return;

    const QString source = m_cases + QLatin1Char('/') + original;
    const bool decoded = compare == QLatin1String("decoded");
    const QStringList video = PacketHashes(repaired, QStringLiteral("v"), decoded);
    QCOMPARE(video.size(), videoKnown);
    QCOMPARE(CountKnown(video, PacketHashes(source, QStringLiteral("v"), decoded)), videoKnown);
    if (audioKnown >= 0) {
        const QStringList audio = PacketHashes(repaired, QStringLiteral("a"));
        QCOMPARE(audio.size(), audioKnown);
        QCOMPARE(CountKnown(audio, PacketHashes(source, QStringLiteral("a"))), audioKnown);
    }
    if (clean)
        QCOMPARE(DecodeErrors(repaired), QStringList());
    if (damaged.endsWith(QLatin1String("MTS"), Qt::CaseInsensitive)) {
        // One program as the tables describe it.
        const QString programs = RunProgram(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"),
                                                                       QStringLiteral("-show_programs"), QStringLiteral("-of"),
                                                                       QStringLiteral("compact=p=0"), repaired});
        QVERIFY2(programs.startsWith(QLatin1String("program_id=1|program_num=1|nb_streams=2|pmt_pid=256|pcr_pid=4097|")),
                 qPrintable(programs));
        QVERIFY(programs.contains(QLatin1String("|codec_name=h264|")) && programs.contains(QLatin1String("|id=0x1011|")));
        QVERIFY(programs.contains(QLatin1String("|codec_name=ac3|")) && programs.contains(QLatin1String("|id=0x1100|")));
    }
}

// A rebuilt M2TS starts with intact tables: fed back, it is copied as it is.
void TestMpegM2tsDat::m2tsFedBackIsCopied()
{
    QTemporaryDir first;
    QTemporaryDir second;
    RunVideoRepairJob({m_cases + QStringLiteral("/m2ts_head.MTS")}, first.path(), QString());
    const QString rebuilt = first.path() + QStringLiteral("/Repaired/m2ts_head.MTS");
    const auto reports = RunVideoRepairJob({rebuilt}, second.path(), QString());
    QVERIFY(reports.size() == 1 && reports[0].repaired);
    const QByteArray again = ReadFileBytes(second.path() + QStringLiteral("/Repaired/m2ts_head.MTS"));
    QVERIFY(!again.isEmpty());
    QVERIFY(again == ReadFileBytes(rebuilt));
}

// ffmpeg re-encodes each DAT into "<name before the first dot>.mov"; a
// second video of the job with the same name does not replace the first. A
// DAT whose video is lost gives a film without pictures: written, but no
// repair.
void TestMpegM2tsDat::datFiles()
{
    QTemporaryDir out;
    const auto reports = RunVideoRepairJob({m_cases + QStringLiteral("/clip.part1.dat"), m_cases + QStringLiteral("/zeroed.part2.DAT"),
                                            m_cases + QStringLiteral("/clip.part3.dat"), m_cases + QStringLiteral("/sound.part4.dat")},
                                           out.path(), QString());
    QCOMPARE(int(reports.size()), 4);
    const QString folder = out.path() + QStringLiteral("/Repaired/");
    QVERIFY2(reports[0].repaired, qPrintable(reports[0].detail));
    QCOMPARE(reports[0].outputPath, folder + QStringLiteral("clip.mov"));
    QVERIFY2(reports[1].repaired, qPrintable(reports[1].detail));
    QCOMPARE(reports[1].outputPath, folder + QStringLiteral("zeroed.mov"));
    QVERIFY(!reports[2].repaired);
    QCOMPARE(reports[2].detail, QStringLiteral("DAT: output name already used"));
    QVERIFY(!reports[3].repaired);
    QCOMPARE(reports[3].detail, QStringLiteral("DAT: ffmpeg finds no video stream in it"));
    QCOMPARE(WorkFiles(out.path()), (QStringList{"clip.mov", "sound.mov", "zeroed.mov"}));

    const QList<std::pair<QString, double>> expected{{QStringLiteral("clip.mov"), 8.02}, {QStringLiteral("zeroed.mov"), 7.97}};
    for (const auto &[name, seconds] : expected) {
        const ProbedVideo probed = Probe(folder + name);
        QCOMPARE(probed.streams.size(), 2);
        QCOMPARE(probed.streams[0].codec, QStringLiteral("h264"));
        QCOMPARE(probed.streams[1].codec, QStringLiteral("aac"));
        QVERIFY2(qAbs(probed.duration - seconds) < 0.03, qPrintable(QString::number(probed.duration)));
        QCOMPARE(DecodeErrors(folder + name), QStringList());
    }
}

void TestMpegM2tsDat::datOutputName_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    QTest::newRow("cut at the first dot") << "clip.part1.dat" << "clip.mov";
    QTest::newRow("plain") << "AVSEQ01.DAT" << "AVSEQ01.mov";
    QTest::newRow("leading dot dropped") << ".hidden.dat" << "hidden.mov";
    QTest::newRow("empty parts dropped") << "..a..b.dat" << "a.mov";
}

void TestMpegM2tsDat::datOutputName()
{
    QFETCH(QString, input);
    QFETCH(QString, output);
    QCOMPARE(DatOutputName(input), output);
}

void TestMpegM2tsDat::builtMpeg_data()
{
    QTest::addColumn<QByteArray>("damaged");
    QTest::addColumn<QByteArray>("reference"); // empty: none
    // The rebuilt file, left in the work folder: its made-up picture does
    // not decode, so it is no repair; empty: nothing written.
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QString>("detail");

    const QByteArray withE0 = ProgramStream(SystemHeader("E0E0"), kShortSequence);
    QTest::newRow("system header listing E0 first, own headers: unchanged") << withE0 << QByteArray() << withE0 << "MPEG";
    QTest::newRow("system header listing C0 first") << ProgramStream(SystemHeader("C0C0"), kShortSequence) << QByteArray()
                                                    << ProgramStream(SystemHeader("C0C0"), kShortSequence) << "MPEG";
    QTest::newRow("system header listing BD first: refused")
        << ProgramStream(SystemHeader("BDE0"), kShortSequence) << QByteArray() << QByteArray()
        << "MPEG: no usable system header and sequence header in the first eighth";
    // Without a system header after the pack, the reference's rate bytes
    // and the two stream entries are put in; the reference's 76-byte
    // sequence header replaces the damaged file's 12 bytes.
    const QByteArray noSystem = ProgramStream(QByteArray(), kShortSequence);
    QTest::newRow("system header put in, long sequence header from the reference")
        << noSystem << ProgramStream(SystemHeader("E0E0"), kLongSequence)
        << kPack + Code(0xBB) + QByteArray::fromHex("000C8000010401FFE0E02EC0C020") + PesVideo(0x07EC + 64) + kLongSequence + kGop
               + kPicture + kPadding
        << "MPEG";
    QTest::newRow("short sequence header from the reference replaces a long one")
        << ProgramStream(SystemHeader("E0E0"), kLongSequence) << ProgramStream(SystemHeader("B9E0"), kShortSequence)
        << kPack + SystemHeader("E0E0") + PesVideo(0x07EC - 64) + kShortSequence + kGop + kPicture + kPadding << "MPEG";
    // The head lost: the system header made from the pack's rate, the video
    // packet before the group dropped, the one that holds it cut to start
    // there (its time stamps dropped with the picture that started before),
    // the sound cut to its first frame that the next one confirms (not the
    // false start before it, whose frame would run past the last packet);
    // a group start code in a padding packet starts no video.
    const QByteArray frame = QByteArray::fromHex("FFFD4400") + QByteArray(188, '\x11'); // Layer II, 64 kbit/s, 48 kHz
    const QByteArray pts = QByteArray::fromHex("2100010001");
    const QByteArray group = kPicture + kShortSequence + kGop + kPicture;
    const QByteArray paddedGroup = Code(0xBE) + QByteArray::fromHex("0008") + kGop;
    const QByteArray psLostHead = QByteArray(64, '\0') + kPack + PesVideo(8) + kPicture.left(7)
        + Code(0xC0) + QByteArray::fromHex("0188") + pts + "\xFF\xFDx" + frame + frame + paddedGroup
        + Code(0xE0) + char(0) + char(10 + group.size()) + QByteArray::fromHex("31000100011100010001") + group + kPadding + kPadding
        + kPadding;
    QTest::newRow("lost head: video from its group, sound from its first frame")
        << psLostHead << QByteArray()
        << kPack + Code(0xBB) + QByteArray::fromHex("000C80000104E1FFE0E02EC0C020") + Code(0xC0) + QByteArray::fromHex("0185") + pts
               + frame + frame + paddedGroup + PesVideo(1 + 12 + 8 + quint16(kPicture.size())) + kShortSequence + kGop + kPicture + kPadding
               + kPadding + kPadding
        << "MPEG";
    QTest::newRow("no group of pictures after the pack: nothing written")
        << kPack + SystemHeader("E0E0") + kPesVideo + kShortSequence + kPicture + kPadding << withE0 << QByteArray()
        << "MPEG: no group of pictures after the pack header";
    // An elementary stream: a new sequence header with the reference's
    // picture size, aspect and picture rate and the encoder text, then the
    // stream from its group.
    const QByteArray lostHead = QByteArray(40, '\0') + kGop + kPicture + kPadding;
    QTest::newRow("elementary stream with the reference's picture size and rate")
        << lostHead << kLongSequence + kGop + kPicture + kPadding
        << Code(0xB3) + QByteArray::fromHex("2801E013") + QByteArray::fromHex("FFFFE000000001B2")
               + "MPEG stream encoded by UCB Encoder (mpeg_encode) v1.5b on Tue Oct  9 12:23:31 2001\n." + kGop + kPicture + kPadding
        << "MPEG";
    QTest::newRow("elementary stream without a group in its first half")
        << QByteArray(5000, '\0') + kGop + kPicture << kLongSequence + kGop + kPicture + kPadding << QByteArray()
        << "MPEG: no group of pictures in the first half";
    QTest::newRow("elementary stream without a sequence header") << lostHead << QByteArray() << QByteArray()
                                                                 << "MPEG: no sequence header in the first eighth";
}

void TestMpegM2tsDat::builtMpeg()
{
    QFETCH(QByteArray, damaged);
    QFETCH(QByteArray, reference);
    QFETCH(QByteArray, expected);
    QFETCH(QString, detail);

    QTemporaryDir dir;
    const VideoJobReport report = RepairBuilt(dir.path(), QStringLiteral("built.mpg"), damaged, reference);
    if (expected.isEmpty()) {
        QCOMPARE(report.detail, detail);
        QVERIFY(!report.repaired);
        QCOMPARE(WorkFiles(dir.path()), QStringList());
    } else {
        CheckUndecodable(report, detail);
        QCOMPARE(ReadFileBytes(dir.filePath(QStringLiteral("Repaired/built.mpg"))).toHex(), expected.toHex());
    }
}

void TestMpegM2tsDat::builtM2ts_data()
{
    QTest::addColumn<QByteArray>("damaged");
    // The packet tokens of the rebuilt file, left in the work folder: its
    // made-up video does not decode, so it is no repair; empty: nothing
    // written.
    QTest::addColumn<QStringList>("expected");

    const QByteArray head = Packet("4011", '-') + Packet("4100", '-') + Packet("100120", '-') + Packet("4000", '-');
    const QStringList tables{"PAT", "PMT", "SIT", "PCR"};
    QByteArray starts = head;
    for (int i = 0; i < 70; ++i)
        starts += Packet("5011", 'v');
    QTest::newRow("tables after every 7 unit starts, SIT after every 70")
        << starts
        << tables + Repeat(Repeat({"v"}, 7) + QStringList{"PAT", "PMT", "PCR"}, 9) + Repeat({"v"}, 7)
               + QStringList{"PAT", "PMT", "SIT", "PCR"};
    QTest::newRow("copied, counted, skipped and dropped packets")
        << head + Packet("1011", 'a') + Packet("3011", 'b') + Packet("7011", 'c') + Packet("3100", 'd') + Packet("7100", 'e')
               + Packet("4000", 'f') + Packet("4100", 'g') + Packet("401F", 'h') + Packet("100120", 'i') + Packet("4101", 'j')
               + Packet("1100", 'k') + Packet("5011", 'l')
        << tables + QStringList{"a", "b", "c", "d", "e", "l"};
    // A damaged packet start inside is stepped over: the next intact packet is found.
    QTest::newRow("a broken packet between two good ones")
        << head + Packet("5011", 'a') + QByteArray(100, 'x') + Packet("1011", 'b') << tables + QStringList{"a", "b"};
    // The first packet a program association table, the fourth a clock
    // packet: as many packets from the start as packet starts are known
    // (five here: the service table and the unknown PID are not).
    QTest::newRow("copy mode")
        << Packet("4000", '1') + Packet("4100", '2') + Packet("4011", '3') + Packet("100120", '4') + Packet("1011", '5')
               + Packet("4101", '6') + Packet("7100", '7')
        << QStringList{"1", "PMT", "3", "4", "5"};
    QTest::newRow("only sound: not repaired") << head + Packet("7100", 'a') + Packet("3100", 'b') << QStringList();
}

void TestMpegM2tsDat::builtM2ts()
{
    QFETCH(QByteArray, damaged);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    const VideoJobReport report = RepairBuilt(dir.path(), QStringLiteral("built.mts"), damaged);
    if (expected.isEmpty()) {
        QVERIFY(!report.repaired);
        QCOMPARE(report.detail, QStringLiteral("MTS: no video packet found"));
        QCOMPARE(WorkFiles(dir.path()), QStringList());
        return;
    }
    // Rebuild mode writes its tables first; the copy holds none that ffmpeg
    // finds a video stream by.
    if (expected.first() == QLatin1String("PAT"))
        CheckUndecodable(report, QStringLiteral("MTS"));
    else
        QCOMPARE(report.detail, QStringLiteral("MTS: ffmpeg finds no video stream in it"));
    QVERIFY(!report.repaired);
    const QByteArray rebuilt = ReadFileBytes(dir.filePath(QStringLiteral("Repaired/built.mts")));
    QCOMPARE(rebuilt.size() % 192, 0);
    QCOMPARE(PacketTokens(rebuilt), expected);
}

void TestMpegM2tsDat::badInput_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("detail");
    QTest::newRow("random mpg") << "bad.mpg" << "random" << "MPEG: no sequence header in the first eighth";
    QTest::newRow("zeroed mpg") << "bad.mpg" << "zeroed" << "MPEG: no sequence header in the first eighth";
    QTest::newRow("empty mpeg") << "bad.mpeg" << "empty" << "MPEG: no sequence header in the first eighth";
    QTest::newRow("program stream cut in its header") << "bad.MPG" << "cut:ps.mpg:40"
                                                      << "MPEG: no usable system header and sequence header in the first eighth";
    QTest::newRow("random mts") << "bad.mts" << "random" << "MTS: no video packet found";
    QTest::newRow("empty MTS") << "bad.MTS" << "empty" << "MTS: no video packet found";
    QTest::newRow("m2ts cut in its tables") << "bad.mts" << "cut:clip.mts:700" << "MTS: no video packet found";
    QTest::newRow("random dat") << "bad.dat" << "random" << "";
    QTest::newRow("empty DAT") << "bad.DAT" << "empty" << "";
}

void TestMpegM2tsDat::badInput()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, detail);
    // A DAT that ffmpeg cannot read is refused in ffmpeg's own words.
    CheckBadInputRefused(name, kind, m_cases, detail, QStringLiteral("DAT"));
}

QTEST_GUILESS_MAIN(TestMpegM2tsDat)
#include "tst_mpeg_m2ts_dat.moc"
