// The one field list a reader's scan-information header is read and
// written with: every width at its offset in little-endian order (signed
// values as their two's complement), the source and volume fields beside
// them, nothing else of the header touched, a short header grown and a
// short read refused.
#include "fs/common/ScanInfoSource.h"

#include <QtTest>

namespace {

// The base supplies driveNumber and sectorUnits, and the volume fields are a member. The remaining
// fields cover one to eight bytes, signed and unsigned.
struct TestHeader : ScanInfoSourceFields
{
    ScanInfoVolumeFields volume;
    quint8 byte = 0;
    quint16 half = 0;
    qint32 word = 0;
    quint64 wide = 0;
    qint64 signedWide = 0;
};

// Storing and reading both pass their own callable as field, so an offset is stated once for both
// directions. From 1300 on the fields touch (1300 + 2 = 1302, + 4 = 1306, + 8 = 1314), so a value
// written too wide would run into its neighbour.
const auto kTestFields = [](auto &h, const auto &field) {
    ScanInfoVolumeFieldList(h.volume, field);
    field(26, h.byte);
    field(1300, h.half);
    field(1302, h.word);
    field(1306, h.wide);
    field(1314, h.signedWide);
};

TestHeader Sample()
{
    TestHeader h;
    h.driveNumber = 0x83;
    h.sectorUnits = 8;
    // In order: imageRead, start, end, sectors.
    h.volume = {1, 2048, -1, 0x0102030405060708};
    h.byte = 0xFE;
    h.half = 0xBEEF;
    h.word = -2;
    h.wide = 0x1122334455667788ull;
    h.signedWide = -0x100;
    return h;
}

} // namespace

class TstScanInfoFields : public QObject
{
    Q_OBJECT
private slots:
    void writeAndRead();
    void shortHeader();
};

void TstScanInfoFields::writeAndRead()
{
    // The filler makes a byte written outside the listed fields show up in the comparison.
    QByteArray bytes(3000, char(0xAB));
    const TestHeader h = Sample();
    StoreScanInfoHeader(bytes, h, kTestFields);
    QCOMPARE(bytes.size(), 3000);

    QByteArray expected(3000, char(0xAB));
    RewriteScanInfoHeader(expected, [&h](char *d) { WriteScanInfoSourceFields(d, h); });
    // Replaces as many bytes as it inserts, so later offsets do not shift.
    auto put = [&expected](int at, const QByteArray &b) { expected.replace(at, b.size(), b); };
    put(ScanInfoSourceOffset::ImageRead, QByteArray::fromHex("01"));
    // 2048 is 0x0800, so the low byte 00 comes first and 08 second.
    put(ScanInfoSourceOffset::VolumeStart, QByteArray::fromHex("0008000000000000"));
    put(ScanInfoSourceOffset::VolumeEnd, QByteArray::fromHex("ffffffffffffffff"));
    put(ScanInfoSourceOffset::VolumeSectors, QByteArray::fromHex("0807060504030201"));
    put(26, QByteArray::fromHex("fe"));
    put(1300, QByteArray::fromHex("efbe"));
    put(1302, QByteArray::fromHex("feffffff"));
    put(1306, QByteArray::fromHex("8877665544332211"));
    // -0x100 is FFFFFFFFFFFFFF00 in two's complement, hence 00 followed by seven ff.
    put(1314, QByteArray::fromHex("00ffffffffffffff"));
    QCOMPARE(bytes.toHex(), expected.toHex());

    TestHeader back;
    QString error;
    QVERIFY(ReadScanInfoHeader(bytes.constData(), bytes.size(), back, kTestFields, &error));
    QCOMPARE(int(back.driveNumber), 0x83);
    QCOMPARE(back.sectorUnits, 8u);
    QCOMPARE(int(back.volume.imageRead), 1);
    QCOMPARE(back.volume.start, qint64(2048));
    QCOMPARE(back.volume.end, qint64(-1));
    QCOMPARE(back.volume.sectors, qint64(0x0102030405060708));
    QCOMPARE(int(back.byte), 0xFE);
    QCOMPARE(back.half, quint16(0xBEEF));
    QCOMPARE(back.word, -2);
    QCOMPARE(back.wide, 0x1122334455667788ull);
    QCOMPARE(back.signedWide, qint64(-0x100));
    // The volume fields can also be read without a field list, and must then give the same value.
    ScanInfoVolumeFields volume;
    ReadScanInfoVolumeFields(bytes.constData(), volume);
    QCOMPARE(volume.sectors, back.volume.sectors);
}

void TstScanInfoFields::shortHeader()
{
    // Five bytes are too few for a header, so storing has to enlarge the array; the check for "sa"
    // shows that the old start survives.
    QByteArray bytes("saved");
    StoreScanInfoHeader(bytes, Sample(), kTestFields);
    QCOMPARE(bytes.size(), kScanInfoHeaderBytes);
    QVERIFY(bytes.startsWith("sa"));

    TestHeader back;
    QString error;
    QVERIFY(!ReadScanInfoHeader(bytes.constData(), kScanInfoHeaderBytes - 1, back, kTestFields, &error));
    QVERIFY(!error.isEmpty());
    // The buffer does hold 0xBEEF at offset 1300, so a zero here means that the refused read did
    // not fill this field.
    QCOMPARE(back.half, quint16(0));
}

QTEST_GUILESS_MAIN(TstScanInfoFields)
#include "tst_scan_info_fields.moc"
