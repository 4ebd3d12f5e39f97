// What the stream routes share: the ADTS header and its digit helpers, the
// unit-start tests and the unique-starts filter with its console messages.
#include "BuiltAacFrame.h"
#include "platform/TargetFiles.h"
#include "video_repair/engine/AacFrameSyntax.h"
#include "video_repair/engine/AdtsHeader.h"
#include "video_repair/engine/SampleStarts.h"
#include "video_repair/engine/WindowReader.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <unistd.h>

namespace {

// What a call printed on standard output.
template <typename F>
QByteArray StandardOutputOf(F call)
{
    // Text already waiting in the stdio buffer has to leave before descriptor 1 is redirected;
    // otherwise it would land in the capture and be counted as output of the call.
    std::fflush(stdout);
    QTemporaryFile capture;
    capture.open();
    // A second descriptor keeps the real standard output reachable while 1 points at the temporary
    // file, so that it can be put back afterwards.
    const int saved = ::dup(1);
    ::dup2(capture.handle(), 1);
    call();
    // The call's text may still sit in the stdio buffer. Flushed here it reaches the capture;
    // flushed after the restore it would go to the real output and be missing from the result.
    std::fflush(stdout);
    ::dup2(saved, 1);
    ::close(saved);
    // After dup2 both descriptors share one file position, which the call's output has moved to
    // the end, so reading has to start again from 0.
    capture.seek(0);
    return capture.readAll();
}

// Builds three-byte records holding consecutive numbers, high byte first: Records(1, 2) gives 00
// 00 01 00 00 02. Different numbers below 2^24 give different records, which lets the table tests
// control how many distinct records they feed in.
QByteArray Records(int first, int count)
{
    QByteArray out;
    for (int i = first; i < first + count; ++i)
        out += char(i >> 16) + QByteArray(1, char(i >> 8)) + QByteArray(1, char(i));
    return out;
}

} // namespace

// Qt Test runs each slot once per row of the "_data" slot with the same name. A column name in a
// data slot must therefore match the name that the test slot fetches or hands to QTEST.
class TestStreamStarts : public QObject
{
    Q_OBJECT
private slots:
    void binaryDigits_data();
    void binaryDigits();
    void hexPairs_data();
    void hexPairs();
    void adtsHeader_data();
    void adtsHeader();
    void channelConfiguration_data();
    void channelConfiguration();
    void aacFrameStarts_data();
    void aacFrameStarts();
    void aacFrameLength_data();
    void aacFrameLength();
    void unitStarts_data();
    void unitStarts();
    void uniqueTable_data();
    void uniqueTable();
    void uniqueTableCannotOpen();
};

void TestStreamStarts::binaryDigits_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("digits");
    QTest::newRow("2 in 3") << 2 << 3 << "010";
    QTest::newRow("0 in 4") << 0 << 4 << "0000";
    // The width is a minimum, not a limit: 9 needs four digits and keeps them all, although two
    // were asked for.
    QTest::newRow("9 in 2 is not cut") << 9 << 2 << "1001";
    // A negative value gives no sign and no two's complement digits, just zeros up to the width.
    QTest::newRow("negative") << -5 << 3 << "000";
    // 107 is 64 + 32 + 8 + 2 + 1, so seven digits with six zeros in front. It is also the frame
    // length of the 100-byte payload used in the header rows, 100 + 7 header bytes.
    QTest::newRow("frame length 107") << 107 << 13 << "0000001101011";
    QTest::newRow("largest frame length") << 8191 << 13 << "1111111111111";
}

void TestStreamStarts::binaryDigits()
{
    QFETCH(int, value);
    QFETCH(int, width);
    QFETCH(QString, digits);
    QCOMPARE(ToBinaryString(value, width), digits);
}

void TestStreamStarts::hexPairs_data()
{
    QTest::addColumn<QString>("bits");
    QTest::addColumn<QString>("hex");
    QTest::newRow("one pair") << "11110001" << "F1";
    // Twelve bits make three hex digits. The space follows a full pair, so the odd digit stands
    // alone at the end and no space trails it.
    QTest::newRow("three digits") << "111111110001" << "FF 1";
    QTest::newRow("one digit") << "1010" << "A";
    // 56 bits become seven bytes, the same header that the first adtsHeader row expects from
    // BuildAdtsHeader.
    QTest::newRow("header of 100 bytes") << "11111111111100010100110010000000000011010111111111111100"
                                         << "FF F1 4C 80 0D 7F FC";
    // 0001 gives "1"; the remaining 001 is shorter than four digits and is dropped, not padded.
    QTest::newRow("short last group has no digit") << "0001001" << "1";
    // 11x1 yields nothing, not even a placeholder, so the digit of the following 0001 moves into
    // the first place of the pair.
    QTest::newRow("group that is not binary") << "11x10001" << "1";
    QTest::newRow("empty") << "" << "";
}

void TestStreamStarts::hexPairs()
{
    QFETCH(QString, bits);
    QFETCH(QString, hex);
    QCOMPARE(BitsToHexPairs(bits), hex);
}

void TestStreamStarts::adtsHeader_data()
{
    QTest::addColumn<int>("payload");
    QTest::addColumn<quint32>("rate");
    QTest::addColumn<quint32>("channels");
    QTest::addColumn<QByteArray>("header"); // empty: no header
    // The 13-bit frame length spans three bytes: the low two bits of 80, all of 0D and the top
    // three bits of 7F give 00 00001101 011, which is 107. 4C carries rate index 3, and the top
    // bits of 80 carry channel configuration 2.
    const QByteArray at48k = QByteArray::fromHex("FFF14C800D7FFC");
    QTest::newRow("100 bytes, 48 kHz stereo") << 100 << 48000u << 2u << at48k;
    QTest::newRow("rate 0 is 48 kHz") << 100 << 0u << 2u << at48k;
    // 0 and 1000 fall back to 48 kHz, whereas 44000 further down gives no header at all. An
    // unlisted rate is thus not in general replaced by the default.
    QTest::newRow("rate 1000 is 48 kHz") << 100 << 1000u << 2u << at48k;
    QTest::newRow("44.1 kHz mono") << 100 << 44100u << 1u << QByteArray::fromHex("FFF150400D7FFC");
    // With no payload the length is just the 7 header bytes, seen as the three set top bits of the
    // sixth byte, FF. Rate index 0 is a valid index and must not be taken for "not found".
    QTest::newRow("96 kHz index 0") << 0 << 96000u << 2u << QByteArray::fromHex("FFF1408000FFFC");
    QTest::newRow("7350 Hz index 12") << 0 << 7350u << 2u << QByteArray::fromHex("FFF1708000FFFC");
    // 8184 + 7 = 8191 sets all 13 length bits. One more payload byte makes 8192, which no longer
    // fits, so the next row expects no header.
    QTest::newRow("largest payload") << 8184 << 48000u << 2u << QByteArray::fromHex("FFF14C83FFFFFC");
    QTest::newRow("payload too large") << 8185 << 48000u << 2u << QByteArray();
    QTest::newRow("negative payload") << -1 << 48000u << 2u << QByteArray();
    QTest::newRow("rate without index") << 100 << 44000u << 2u << QByteArray();
    // The header has three bits for the channel configuration, so 7 is the largest value it can
    // hold.
    QTest::newRow("channel configuration 8") << 100 << 48000u << 8u << QByteArray();
}

void TestStreamStarts::adtsHeader()
{
    QFETCH(int, payload);
    QFETCH(quint32, rate);
    QFETCH(quint32, channels);
    QFETCH(QByteArray, header);
    const auto built = BuildAdtsHeader(payload, rate, channels);
    // An empty expected header stands for "nothing built". This check comes first so that the
    // bytes are looked at just where a header exists.
    QCOMPARE(built.has_value(), !header.isEmpty());
    if (built)
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(built->data()), 7).toHex(), header.toHex());
}

void TestStreamStarts::channelConfiguration_data()
{
    QTest::addColumn<QByteArray>("esds"); // the box's payload, from its version
    QTest::addColumn<quint32>("entryChannels");
    QTest::addColumn<quint32>("configuration");
    // ffmpeg's mono MP4: AudioSpecificConfig 11 88 (AAC LC, 48 kHz, 1 channel).
    const QByteArray mono = QByteArray::fromHex("00000000" "03" "19" "0001" "00" "04" "11" "40" "15" "000000" "00000000" "00017700"
                                                "05" "02" "1188" "06" "01" "02");
    // In 11 88 the bits read 00010 0011 0001: object type 2, rate index 3, channel configuration
    // 1. The config wins over the sample entry's count of 2.
    QTest::newRow("esds mono, entry says 2") << mono << 2u << 1u;
    // Descriptor lengths hold seven bits per byte, and a set top bit announces another byte: 80 80
    // 80 1F is still 31. A reader that takes one length byte would lose its place here.
    QTest::newRow("esds with four-byte lengths")
        << QByteArray::fromHex("00000000" "03808080" "1F" "0001" "00" "04808080" "14" "40" "15" "000000" "00000000" "00017700"
                               "05808080" "02" "1190" "06" "01" "02")
        << 1u << 2u;
    // The flags C0 announce a two-byte stream dependence (0005) and a URL with its own length (02,
    // then 61 62). Both must be stepped over to reach the descriptor with tag 04.
    QTest::newRow("esds with a URL and stream dependence")
        << QByteArray::fromHex("00000000" "03" "1E" "0001" "C0" "0005" "02" "6162" "04" "11" "40" "15" "000000" "00000000"
                               "00017700" "05" "02" "1198" "06" "01" "02")
        << 2u << 3u;
    // F8 26 60 starts with 11111, the escape value; the next six bits, 000001, make the object
    // type 32 + 1 = 33. The fields behind it move by six bits: rate index 0011, then channels
    // 0011, which is 3.
    QTest::newRow("escaped object type") << QByteArray::fromHex("00000000" "03" "17" "0001" "00" "04" "12" "40" "15" "000000"
                                                                "00000000" "00017700" "05" "03" "F82660")
                                         << 2u << 3u;
    // Just the 11 of 11 88 remains. The channel bits sit in the second byte, so the config cannot
    // answer and the entry's count of 1 is used.
    QTest::newRow("cut inside the config, entry 1") << mono.left(mono.indexOf(QByteArray::fromHex("1188")) + 1) << 1u << 1u;
    // The entry's count is not passed through unchanged: 6 without an esds gives configuration 2.
    QTest::newRow("no esds, entry 6") << QByteArray() << 6u << 2u;
    // The descriptor claims 7F = 127 bytes but two follow. The box then has no say, and the
    // entry's count of 2 decides.
    QTest::newRow("length past the end") << QByteArray::fromHex("00000000037F0001") << 2u << 2u;
}

void TestStreamStarts::channelConfiguration()
{
    QFETCH(QByteArray, esds);
    QFETCH(quint32, entryChannels);
    QFETCH(quint32, configuration);
    // Runs both steps in their order of use: the value read from the box goes into the choice
    // together with the entry's count, so the rows test the combined result.
    const quint32 fromEsds = EsdsChannelConfiguration(reinterpret_cast<const quint8 *>(esds.constData()), esds.size());
    QCOMPARE(AdtsChannelConfiguration(fromEsds, entryChannels), configuration);
}

// First bytes of ffmpeg's AAC frames (stereo 48 kHz and mono 44.1 kHz)
// and of places inside them where the audio records also stand.
void TestStreamStarts::aacFrameStarts_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<quint32>("rate");
    QTest::addColumn<quint32>("configuration");
    QTest::addColumn<bool>("plausible");
    // 21 is 001 0000 1: a channel pair element, instance tag 0, common window. The window
    // information after it holds 101010 = 42 as its number of bands, which the 8 kHz row below
    // relies on.
    const QByteArray stereo = QByteArray::fromHex("211a8fffffffff80db6787d0985026140587016228b42eebfe3ff4ff4ffafc71cf4cd7");
    const QByteArray mono = QByteArray::fromHex("00de362cf0c66a098285d23f3f6f6fffb5f6ffeffccbd48ba8556aa54a0995aca992");
    QTest::newRow("stereo frame") << stereo << 48000u << 2u << true;
    // DE 02 reads 110, 1111, 00000001: a fill element of 15 + 1 - 1 = 15 bytes. It ends one bit
    // before a byte boundary, and the next three bits, 001, open the channel pair that makes this
    // a frame.
    QTest::newRow("stereo frame behind the encoder's fill element")
        << QByteArray::fromHex("de02004c61766335392e33372e31303000423526bb643986836140942c25130593fedf67") << 48000u << 2u << true;
    // The same fill length as in the row above, but the three bits behind it are 111, the end
    // element. The fill element alone is therefore no proof of a frame; what follows it decides.
    QTest::newRow("fill element's first bytes inside a frame")
        << QByteArray::fromHex("de020002a90739860884969d779108870bc685253d607aa47410bd03afaa3d9af2f1da") << 48000u << 2u << false;
    // The first three bits are 000, a single channel element, which cannot open a frame of
    // configuration 2.
    QTest::newRow("single channel element in a stereo stream")
        << QByteArray::fromHex("011c57451cee6e00f2d9c799c85a6f0c95dfe8c1aada3bb8cbced1b72a8b7c5272be9a") << 48000u << 2u << false;
    QTest::newRow("mono frame") << mono << 44100u << 1u << true;
    QTest::newRow("mono frame in a stereo stream") << mono << 44100u << 2u << false;
    // 42 scale factor bands: 48 kHz has 49, 8 kHz 40.
    QTest::newRow("more bands than 8 kHz has") << stereo << 8000u << 2u << false;
    QTest::newRow("either element for 6 channels") << mono << 48000u << 6u << true;
    // 23 is 001 0001 1. Apart from the instance tag the bytes match the start of the stereo frame,
    // so the tag is what rejects it.
    QTest::newRow("channel pair with instance tag 1") << QByteArray::fromHex("231a8fffffffff80") << 48000u << 2u << false;
    // A fill element longer than the bytes looked at.
    QTest::newRow("fill element past the bytes looked at") << QByteArray::fromHex("dff0") << 48000u << 2u << false;
}

void TestStreamStarts::aacFrameStarts()
{
    QFETCH(QByteArray, bytes);
    QFETCH(quint32, rate);
    QFETCH(quint32, configuration);
    // The function is given no length, so the zeros keep its reads inside the buffer even for the
    // two-byte row.
    const QByteArray padded = bytes + QByteArray(kAacStartBytes, '\0');
    QTEST(PlausibleAacFrameStart(reinterpret_cast<const quint8 *>(padded.constData()), rate, configuration), "plausible");
}

// Frames read to their end through their syntax; what LC does not have,
// what runs past the bytes and what does not fit the channels reads as no
// frame. (ffmpeg's own frames are read in the repair tests, packet by
// packet against ffprobe's sizes.)
void TestStreamStarts::aacFrameLength_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<quint32>("rate");
    QTest::addColumn<quint32>("configuration");
    QTest::addColumn<int>("length");
    for (int n : {8, 21, 22, 277})
        QTest::newRow(qPrintable(QStringLiteral("silent frame of %1 bytes").arg(n))) << BuiltAacFrame(n) << 48000u << 2u << n;
    QTest::newRow("at 44.1 kHz") << BuiltAacFrame(40) << 44100u << 2u << 40;
    QTest::newRow("at 24 kHz") << BuiltAacFrame(40) << 24000u << 2u << 40;
    // The length has to come out of the syntax, not out of the buffer size: 80 bytes are handed
    // over and 30 are expected.
    QTest::newRow("followed by other bytes") << BuiltAacFrame(30) + QByteArray(50, '\x37') << 48000u << 2u << 30;
    QTest::newRow("two frames run together") << BuiltAacFrame(30) + BuiltAacFrame(40) << 48000u << 2u << 30;
    QTest::newRow("cut by one byte") << BuiltAacFrame(30).chopped(1) << 48000u << 2u << 0;
    // One change object serves the following rows. It is set back with {} before an unrelated
    // change, so that each rejected frame differs from a good one in a known way.
    AacFrameChange c;
    c.predictor = 1;
    QTest::newRow("prediction") << BuiltAacFrame(30, c) << 48000u << 2u << 0;
    c = {};
    c.gainControl = 1;
    QTest::newRow("gain control") << BuiltAacFrame(30, c) << 48000u << 2u << 0;
    c = {};
    c.maxBands = 3;
    // The band count stays at 3 for the next three rows and just the codebook changes. 12 is
    // reserved and rejected, while 13 (noise) and 15 (intensity) must be read to the frame's end.
    c.book = 12;
    QTest::newRow("reserved codebook") << BuiltAacFrame(30, c) << 48000u << 2u << 0;
    c.book = 13;
    QTest::newRow("noise bands") << BuiltAacFrame(30, c) << 48000u << 2u << 30;
    c.book = 15;
    QTest::newRow("intensity bands") << BuiltAacFrame(30, c) << 48000u << 2u << 30;
    c = {};
    c.maxBands = 49;
    QTest::newRow("all 49 bands of 48 kHz") << BuiltAacFrame(30, c) << 48000u << 2u << 30;
    // 50 still fits the six-bit field for the number of bands, so it can be refused only by
    // comparing it with the 49 bands of this rate.
    c.maxBands = 50;
    QTest::newRow("more bands than 48 kHz has") << BuiltAacFrame(30, c) << 48000u << 2u << 0;
    c = {};
    c.elementAfter = 0;
    QTest::newRow("a second channel element") << BuiltAacFrame(30, c) << 48000u << 2u << 0;
    c.elementAfter = 2;
    QTest::newRow("a coupling element") << BuiltAacFrame(30, c) << 48000u << 2u << 0;
    QTest::newRow("a pair where one channel is") << BuiltAacFrame(30) << 48000u << 1u << 0;
    // Three zero bits name a single channel element, which does not fit configuration 2, so a run
    // of zeros is no frame.
    QTest::newRow("zeros") << QByteArray(100, '\0') << 48000u << 2u << 0;
    QTest::newRow("nothing") << QByteArray() << 48000u << 2u << 0;
    QTest::newRow("at 16 kHz") << BuiltAacFrame(40) << 16000u << 2u << 40;
    // -1 differs from 0: 0 says that the bytes are not a frame, -1 that frames with this rate or
    // configuration are not read through their syntax at all.
    QTest::newRow("8 kHz is not read") << BuiltAacFrame(30) << 8000u << 2u << -1;
    QTest::newRow("configuration 0 is not read") << BuiltAacFrame(30) << 48000u << 0u << -1;
}

void TestStreamStarts::aacFrameLength()
{
    QFETCH(QByteArray, bytes);
    QFETCH(quint32, rate);
    QFETCH(quint32, configuration);
    QFETCH(int, length);
    const auto *data = reinterpret_cast<const quint8 *>(bytes.constData());
    QCOMPARE(AacFrameLength(data, bytes.size(), rate, configuration), length);
    // A whole frame is exactly the frame read; where nothing can be read,
    // its end decides.
    if (length > 0)
        QVERIFY(WholeAacFrame(data, length, rate, configuration));
    // One byte more must no longer count as whole. This is asked only if such a byte exists, since
    // the call would otherwise be told of more data than the buffer has.
    if (length > 0 && length < bytes.size())
        QVERIFY(!WholeAacFrame(data, length + 1, rate, configuration));
    // Without a syntax reading WholeAacFrame must give the same answer as PlausibleAacFrameSpan,
    // whichever answer that is.
    if (length == -1)
        QCOMPARE(WholeAacFrame(data, bytes.size(), rate, configuration), PlausibleAacFrameSpan(data, bytes.size()));
}

// Each row is a four-byte big-endian length followed by the unit's header. The three set columns
// state separately which header set accepts it, so a change to one set shows up in its own column.
void TestStreamStarts::unitStarts_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<quint64>("at");
    QTest::addColumn<bool>("setA");
    QTest::addColumn<bool>("intact");
    QTest::addColumn<bool>("setB");
    QTest::addColumn<bool>("delimiter");
    QTest::newRow("IDR slice 26") << QByteArray::fromHex("000012342601") << quint64(0) << true << true << true << false;
    QTest::newRow("CRA 2A not in the intact set") << QByteArray::fromHex("000012342A01") << quint64(0) << true
                                                 << false << true << false;
    QTest::newRow("SPS 67 only in set B") << QByteArray::fromHex("0000001067") << quint64(0) << false << false << true << false;
    QTest::newRow("header 00 01") << QByteArray::fromHex("000000050001") << quint64(0) << true << true << true << false;
    // The header 26 01 is accepted in the first row; here the nonzero top byte of the length alone
    // turns all three sets down.
    QTest::newRow("length top byte not 0") << QByteArray::fromHex("010000052601") << quint64(0) << false << false << false << false;
    // The position is 1, behind the FF. A delimiter is length 2 with header 09, and none of the
    // header sets may claim it. The next row keeps the length but has 0A, which is not a
    // delimiter.
    QTest::newRow("delimiter") << QByteArray::fromHex("FF0000000209F0") << quint64(1) << false << false << false << true;
    QTest::newRow("length 2, header 0A") << QByteArray::fromHex("000000020A") << quint64(0) << false << false << false << false;
    // From position 1 a single byte is left, so the tests have to cope with a length and header
    // that reach past the data and answer no.
    QTest::newRow("at the end: zeros") << QByteArray::fromHex("0000") << quint64(1) << false << false << false << false;
}

void TestStreamStarts::unitStarts()
{
    QFETCH(QByteArray, bytes);
    QFETCH(quint64, at);
    WindowReader file(bytes.constData(), quint64(bytes.size()));
    QTEST(IsLengthPrefixedStart(file, at, kHeaderSetA), "setA");
    QTEST(IsLengthPrefixedStart(file, at, kHeaderSetIntact), "intact");
    QTEST(IsLengthPrefixedStart(file, at, kHeaderSetB), "setB");
    QTEST(IsDelimiterStart(file, at), "delimiter");
}

void TestStreamStarts::uniqueTable_data()
{
    QTest::addColumn<QByteArray>("records");
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QByteArray>("printed");
    // The lengths are given explicitly because a zero byte would end a plain string: without the
    // 3, z would be empty.
    const QByteArray x("\x02\x01\xE2", 3), y("ABC"), z("\x00\x00\x01", 3);
    QTest::newRow("empty") << QByteArray() << QByteArray() << QByteArray();
    // Records are three bytes long; the single G left at the end is no record and is dropped.
    QTest::newRow("7 bytes: two records") << QByteArray("ABCDEFG") << QByteArray("ABCDEF") << QByteArray();
    // The second X vanishes and the others keep the order of their first appearance.
    QTest::newRow("X Y X Z") << x + y + x + z << x + y + z << QByteArray();
    // A learned record equal to a built-in one keeps its earlier place.
    QByteArray withBuiltIns = x + kBuiltInVideoStarts;
    QByteArray expected = kBuiltInVideoStarts;
    // The row relies on x being one of the built-in records. Its first appearance is now the
    // learned one in front, so its copy inside the built-in list must go.
    expected.remove(expected.indexOf(x), 3);
    QTest::newRow("learned record equal to a built-in") << withBuiltIns << x + expected << QByteArray();
    // The table holds at most 10000 records. The 10001st distinct one is left out and causes the
    // message; the table built so far is still written.
    QTest::newRow("10001 distinct") << Records(1, 10001) << Records(1, 10000)
                                    << QByteArray("Maximum unique sequences reached.\n");
    // 20000 records are read, but 10001 of them are distinct. The limit must therefore be checked
    // against the table, not against the number of records read.
    QTest::newRow("repeats do not count") << Records(1, 9999) + Records(1, 9999) + Records(10000, 2) << Records(1, 10000)
                                          << QByteArray("Maximum unique sequences reached.\n");
}

void TestStreamStarts::uniqueTable()
{
    QFETCH(QByteArray, records);
    QFETCH(QByteArray, table);
    QTemporaryDir dir;
    QFile source(dir.filePath(QStringLiteral("videotext.txt")));
    QVERIFY(source.open(QIODevice::WriteOnly));
    source.write(records);
    // The table builder gets the file by name and opens it itself, so the records must have left
    // this object's buffer first.
    source.close();
    const platform::TargetFolder folder = platform::TargetFolder::OpenPath(dir.path());
    bool built = false;
    QString why;
    // Only the call itself runs under the capture. Its results come out by reference and are
    // checked once standard output is back, so that Qt Test's own report does not end up in the
    // compared text.
    const QByteArray printed = StandardOutputOf(
        [&] { built = BuildUniqueStartTable(source.fileName(), folder, QStringLiteral("VideoUNIQUEfile.txt"), &why); });
    QVERIFY2(built, qPrintable(why));
    QTEST(printed, "printed");
    QFile out(dir.filePath(QStringLiteral("VideoUNIQUEfile.txt")));
    QVERIFY(out.open(QIODevice::ReadOnly));
    QCOMPARE(out.readAll().toHex(), table.toHex());
}

void TestStreamStarts::uniqueTableCannotOpen()
{
    QTemporaryDir dir;
    const platform::TargetFolder folder = platform::TargetFolder::OpenPath(dir.path());
    QString why;
    // Starts as true, the opposite of the expected result, so the check below passes only if the
    // call really returned false.
    bool built = true;
    const QByteArray printed = StandardOutputOf([&] {
        built = BuildUniqueStartTable(dir.filePath(QStringLiteral("missing.txt")), folder, QStringLiteral("table.txt"), &why);
    });
    QVERIFY(!built);
    QCOMPARE(printed, QByteArray("Error opening file.\n"));
    QVERIFY(!why.isEmpty());
    // A source that cannot be opened must not leave an empty table behind under the target name.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("table.txt"))));
}

// The class is declared in this source file with Q_OBJECT, so its generated moc file has to be
// included here. The main function needs no GUI.
QTEST_GUILESS_MAIN(TestStreamStarts)
#include "tst_stream_starts.moc"
