/*
 * Checks how ATA SMART blocks become attributes, statuses and a temperature, how the command
 * sequence reacts to refusals, and how SCSI sense data is judged. Hand-built blocks cover the
 * evaluation rules, while blocks replayed from a smartctl debug fixture supply values that a real
 * disk reported. The same recorded blocks then back a fake device, so the read-out can be tested
 * command by command without hardware. The last test opens real nodes and needs root for its
 * second half. Table-driven tests take their rows from the function of the same name ending in
 * _data.
 */
#include "disk/SmartAttributes.h"

#include "FakePlatform.h"
#include "SmartFixtures.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

// One attribute as a test row describes it: its position in the block and the bytes stored there.
// The threshold sits here too, although it ends up in the second block.
struct Slot
{
    int slot;
    quint8 id;
    quint8 current;
    quint8 worst;
    quint8 raw0;
    quint8 threshold;
};
// QFETCH and addColumn need a meta type for QList<Slot>, which Qt derives from the declared
// element type. The macro specialises a Qt template, so it has to stand outside the anonymous
// namespace.
Q_DECLARE_METATYPE(Slot)

namespace {

// Clears both blocks and then writes each slot at the same offset in both. Positions that no row
// entry names keep id 0 and so count as unused.
void PutSlots(platform::AtaBlock &data, platform::AtaBlock &thresholds, const QList<Slot> &used)
{
    data.fill(0);
    thresholds.fill(0);
    for (const Slot &s : used) {
        const int at = kSmartFirstSlot + s.slot * kSmartSlotBytes;
        data[at] = s.id;
        data[at + 1] = 0x03; // flags: pre-fail, online
        data[at + 3] = s.current;
        data[at + 4] = s.worst;
        data[at + 5] = s.raw0;
        // With a raw low byte of 36, a reader that took two bytes would get 0x7724, or 30500,
        // instead of 36, so the temperature checks would notice it.
        data[at + 6] = 0x77; // higher raw bytes do not reach the temperature
        thresholds[at] = s.id;
        thresholds[at + 1] = s.threshold;
    }
}

// The blocks are meaningful only when ok is true, so callers check it before using them.
struct ReplayBlocks
{
    platform::AtaBlock identify{}, data{}, thresholds{};
    bool ok = false;
};

// Failure is reported through ok because QVERIFY leaves the function with a plain return, which a
// function returning a value cannot use. One missing block is enough to make ok false.
ReplayBlocks LoadReplayBlocks()
{
    ReplayBlocks blocks;
    const QByteArray debug = ReadSmartFixture(QStringLiteral("ata_replay.debug"));
    bool a = false, b = false, c = false;
    blocks.identify = ReplayBlock(debug, "IDENTIFY DEVICE", &a);
    blocks.data = ReplayBlock(debug, "SMART READ ATTRIBUTE VALUES", &b);
    blocks.thresholds = ReplayBlock(debug, "SMART READ ATTRIBUTE THRESHOLDS", &c);
    blocks.ok = a && b && c;
    return blocks;
}

} // namespace

// QtTest runs the private slots in the order of declaration and calls a matching _data slot first
// to fill the rows.
class TestSmartAttributes : public QObject
{
    Q_OBJECT
private slots:
    void evaluate_data();
    void evaluate();
    void recordedDiskBlocks();
    void identifyFields();
    void readout_data();
    void readout();
    void passThroughSense_data();
    void passThroughSense();
    void linuxQueryOnDevicesWithoutAtaPassThrough();
};

void TestSmartAttributes::evaluate_data()
{
    QTest::addColumn<QList<Slot>>("used");
    QTest::addColumn<QList<int>>("expected"); // per record: id, nameKey, status
    QTest::addColumn<int>("temperature");
    QTest::addColumn<int>("overall");

    QTest::newRow("empty block") << QList<Slot>{} << QList<int>{} << 0 << 0;
    // Ids 250, 13, 190 and 210 share key 187, while the others here have keys of their own. Id 190
    // gives no temperature; the 36 comes from the raw byte of id 194, not from its current value
    // of 64.
    QTest::newRow("name keys, all above")
        << QList<Slot>{{0, 1, 100, 100, 0, 6},   {1, 12, 100, 100, 0, 0},  {2, 191, 90, 90, 0, 0},
                       {3, 209, 90, 90, 0, 0},   {4, 194, 64, 40, 36, 0},  {5, 250, 100, 100, 0, 0},
                       {6, 13, 100, 100, 0, 0},  {7, 190, 100, 100, 0, 0}, {8, 210, 100, 100, 0, 0}}
        << QList<int>{1, 156, 1, 12, 167, 1, 191, 168, 1, 209, 186, 1, 194, 171, 1, 250, 187, 1,
                      13, 187, 1, 190, 187, 1, 210, 187, 1}
        << 36 << 1;
    // Equality has its own status: 100 against 36 gives 1, 36 against 36 gives 2, and the overall
    // status takes the worse one, 2.
    QTest::newRow("equal to threshold")
        << QList<Slot>{{0, 5, 100, 100, 0, 36}, {1, 9, 36, 36, 0, 36}}
        << QList<int>{5, 160, 1, 9, 164, 2} << 0 << 2;
    // Slot 29 is the last of the thirty, and the gaps before it must not end the scan. The values
    // give 35 < 36 as 3, 36 = 36 as 2 and 200 > 6 as 1, so the overall status is the highest, 3.
    QTest::newRow("below threshold wins, unused slots skipped")
        << QList<Slot>{{0, 5, 35, 35, 0, 36}, {7, 9, 36, 36, 0, 36}, {29, 1, 200, 200, 0, 6}}
        << QList<int>{5, 160, 3, 9, 164, 2, 1, 156, 1} << 0 << 3;
    // A repeated id yields two records, but the temperature stays at the 41 of the lower slot and
    // is not overwritten by 99.
    QTest::newRow("first 194 gives the temperature")
        << QList<Slot>{{3, 194, 100, 100, 41, 0}, {9, 194, 100, 100, 99, 0}}
        << QList<int>{194, 171, 1, 194, 171, 1} << 41 << 1;
    // A zero threshold gets no special treatment: 0 equals 0, so the status is 2 just as for any
    // other equal pair.
    QTest::newRow("zero current against zero threshold")
        << QList<Slot>{{0, 3, 0, 0, 0, 0}} << QList<int>{3, 158, 2} << 0 << 2;
}

void TestSmartAttributes::evaluate()
{
    QFETCH(QList<Slot>, used);
    QFETCH(QList<int>, expected);
    QFETCH(int, temperature);
    QFETCH(int, overall);

    platform::AtaBlock data, thresholds;
    // PutSlots zeroes both blocks, so the header and trailing bytes below must be written after
    // it.
    PutSlots(data, thresholds, used);
    // The header bytes (revision) and the bytes after the slots are no slots.
    data[0] = 0x10;
    data[1] = 0x00;
    // The slots end at 2 + 30 * 12 = 362, so this is the first byte behind them. A scan running
    // one slot too far would see an extra attribute 194 here and fail the size check.
    data[362] = 194;
    data[511] = 0xAB;

    const SmartEvaluation result = EvaluateSmartAttributes(data, thresholds);
    // The expected list is flat, with three numbers per record, so record i starts at index 3 * i.
    // Checking the size first keeps the indexing below in range.
    QCOMPARE(int(result.attributes.size()) * 3, expected.size());
    for (size_t i = 0; i < result.attributes.size(); ++i) {
        const SmartAttributeValues &a = result.attributes[i];
        QCOMPARE(int(a.id), expected[int(i) * 3]);
        QCOMPARE(int(a.nameKey), expected[int(i) * 3 + 1]);
        QCOMPARE(int(a.status), expected[int(i) * 3 + 2]);
    }
    for (const Slot &s : used) {
        // The search returns the first record with the id, so a row that repeats an id other than
        // 194 would need equal values in both slots.
        const auto it = std::find_if(result.attributes.begin(), result.attributes.end(),
                                     [&](const SmartAttributeValues &a) { return a.id == s.id; });
        QVERIFY(it != result.attributes.end());
        // Records with id 194 are checked above for id, name key and status only; their raw value
        // is covered by the temperature checks below.
        if (s.id != 194) {
            QCOMPARE(int(it->current), int(s.current));
            QCOMPARE(int(it->worst), int(s.worst));
            QCOMPARE(int(it->threshold), int(s.threshold));
        }
    }
    QCOMPARE(int(result.temperature), temperature);
    // The temperature can also be read from the data block alone, and both ways must agree.
    QCOMPARE(int(SmartRawTemperature(data)), temperature);
    QCOMPARE(int(result.overallStatus), overall);
}

void TestSmartAttributes::recordedDiskBlocks()
{
    const ReplayBlocks blocks = LoadReplayBlocks();
    QVERIFY(blocks.ok);
    const SmartEvaluation result = EvaluateSmartAttributes(blocks.data, blocks.thresholds);
    // smartctl's table of the same disk: id, VALUE, WORST, THRESH.
    const QList<QList<int>> table = {{1, 100, 100, 6}, {3, 100, 100, 0},  {4, 100, 100, 20},
                                     {5, 100, 100, 36}, {9, 100, 100, 0}, {12, 100, 100, 0},
                                     {190, 69, 69, 50}};
    QCOMPARE(int(result.attributes.size()), table.size());
    for (int i = 0; i < table.size(); ++i) {
        const SmartAttributeValues &a = result.attributes[size_t(i)];
        QCOMPARE(int(a.id), table[i][0]);
        QCOMPARE(int(a.current), table[i][1]);
        QCOMPARE(int(a.worst), table[i][2]);
        QCOMPARE(int(a.threshold), table[i][3]);
        QCOMPARE(int(a.status), 1);
    }
    QCOMPARE(int(result.temperature), 0); // the disk reports 190, not 194
    QCOMPARE(int(result.overallStatus), 1);
}

void TestSmartAttributes::identifyFields()
{
    const ReplayBlocks blocks = LoadReplayBlocks();
    QVERIFY(blocks.ok);
    // smartctl: Firmware Version 2.5+, 268,435,456 bytes.
    const AtaIdentifyFields fields = ParseAtaIdentify(blocks.identify, false);
    QCOMPARE(fields.firmware, QByteArray("2.5+"));
    // This is 524288 sectors. The geometry below multiplies to 520 * 16 * 63 = 524160, so the
    // sector count cannot be derived from it.
    QCOMPARE(fields.sectors, quint32(268435456 / 512));
    QCOMPARE(fields.geometry[0], quint16(520));
    QCOMPARE(fields.geometry[1], quint16(16));
    QCOMPARE(fields.geometry[2], quint16(63));

    // The same block parsed as a packet device still gives the firmware text, but the sector count
    // and geometry stay zero.
    const AtaIdentifyFields packet = ParseAtaIdentify(blocks.identify, true);
    QCOMPARE(packet.firmware, QByteArray("2.5+"));
    QCOMPARE(packet.sectors, 0u);
    QCOMPARE(packet.geometry, (std::array<quint16, 3>{}));

    // Eight characters fill words 23-26 completely; a zero byte ends the text.
    platform::AtaBlock full{};
    const char text[] = "1234ABCD";
    // ATA strings hold the two characters of each word swapped. Word 23 starts at byte 46, so '2'
    // goes to byte 46 and '1' to byte 47.
    for (int i = 0; i < 8; i += 2) {
        full[46 + i] = quint8(text[i + 1]);
        full[46 + i + 1] = quint8(text[i]);
    }
    QCOMPARE(ParseAtaIdentify(full, false).firmware, QByteArray("1234ABCD"));
    // Byte 48 is the low byte of word 24 and holds '4', the fourth character after swapping. The
    // text therefore ends after "123", although "ABCD" still follows in the block.
    full[48] = 0;
    QCOMPARE(ParseAtaIdentify(full, false).firmware, QByteArray("123"));
}

void TestSmartAttributes::readout_data()
{
    QTest::addColumn<bool>("identifyOk");
    QTest::addColumn<bool>("packetOk");
    QTest::addColumn<bool>("enableOk");
    QTest::addColumn<bool>("dataOk");
    QTest::addColumn<bool>("thresholdsOk");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("overall");
    QTest::addColumn<QString>("commands");

    // The expected string fixes both the order of the commands and the point where the sequence
    // stops.
    const QString all = "identify smart-enable smart-read-data smart-read-thresholds";
    QTest::newRow("ATA disk") << true << false << true << true << true << 1 << 1 << all;
    // Without thresholds every used attribute compares against zero.
    QTest::newRow("thresholds refused") << true << false << true << true << false << 1 << 1 << all;
    // A refused enable ends the sequence, yet the result stays 1 because the identify data was
    // read.
    QTest::newRow("SMART disabled") << true << false << false << true << true << 1 << 0
                                    << "identify smart-enable";
    QTest::newRow("data refused") << true << false << true << false << true << 1 << 0
                                  << "identify smart-enable smart-read-data";
    // The packet variant is tried only after the plain identify fails. No SMART command follows,
    // even though this fake device would accept them.
    QTest::newRow("packet device") << false << true << true << true << true << 1 << 0
                                   << "identify identify-packet";
    QTest::newRow("nothing answers") << false << false << true << true << true << 0 << 0
                                     << "identify identify-packet";
}

void TestSmartAttributes::readout()
{
    QFETCH(bool, identifyOk);
    QFETCH(bool, packetOk);
    QFETCH(bool, enableOk);
    QFETCH(bool, dataOk);
    QFETCH(bool, thresholdsOk);
    QFETCH(int, result);
    QFETCH(int, overall);
    QFETCH(QString, commands);

    const ReplayBlocks blocks = LoadReplayBlocks();
    QVERIFY(blocks.ok);
    fakes::FakeSmartQuery query;
    fakes::FakeSmartQuery::Disk disk;
    disk.identifyOk = identifyOk;
    disk.identifyPacketOk = packetOk;
    disk.smartEnableOk = enableOk;
    disk.readDataOk = dataOk;
    disk.readThresholdsOk = thresholdsOk;
    disk.identify = blocks.identify;
    disk.data = blocks.data;
    disk.thresholds = blocks.thresholds;
    query.disks.insert(QStringLiteral("/dev/sdq"), disk);

    // Only /dev/sdq was registered, so opening another path has to give a null device.
    QVERIFY(!query.Open(QStringLiteral("/dev/sdr")));
    auto device = query.Open(QStringLiteral("/dev/sdq"));
    QVERIFY(device);
    const AtaSmartReadout readout = ReadAtaSmart(*device);
    // Each recorded entry is cut after its first space and the rest joined, so an extra, missing
    // or reordered command changes the string.
    QStringList sent;
    for (const QString &c : query.commands)
        sent << c.section(QLatin1Char(' '), 1);
    QCOMPARE(sent.join(QLatin1Char(' ')), commands);

    QCOMPARE(readout.result, result);
    QCOMPARE(readout.packetDevice, packetOk && !identifyOk);
    QCOMPARE(int(readout.evaluation.overallStatus), overall);
    // smartValid depends on the enable command alone; with the data refused it stays true, while
    // smartDataRead below is false.
    QCOMPARE(readout.smartValid, result == 1 && !readout.packetDevice && enableOk);
    if (result == 0) {
        QVERIFY(readout.identify.firmware.isEmpty());
        QCOMPARE(readout.identify.sectors, 0u);
    } else {
        QCOMPARE(readout.identify.firmware, QByteArray("2.5+"));
        QCOMPARE(readout.identify.sectors, readout.packetDevice ? 0u : 524288u);
    }
    const bool attributes = readout.smartValid && dataOk;
    QCOMPARE(readout.smartDataRead, attributes);
    QCOMPARE(int(readout.evaluation.attributes.size()), attributes ? 7 : 0);
    // The first recorded attribute has threshold 6. When the threshold block is refused it must
    // read as 0, with the attributes still listed.
    if (attributes)
        QCOMPARE(int(readout.evaluation.attributes[0].threshold), thresholdsOk ? 6 : 0);
}

void TestSmartAttributes::passThroughSense_data()
{
    QTest::addColumn<QByteArray>("sense");
    QTest::addColumn<bool>("ok");

    // Descriptor format: header of 8 bytes, then the ATA Status Return
    // descriptor (09, length 0C, ..., status at its byte 13).
    const auto descriptor = [](quint8 key, quint8 status, int keep = 22) {
        QByteArray s(22, '\0');
        s[0] = char(0x72);
        s[1] = char(key);
        s[2] = 0x00;
        s[3] = 0x1D;
        // The additional length counts the bytes after the 8-byte header: 22 - 8 = 14.
        s[7] = 14;
        s[8] = 0x09;
        s[9] = 0x0C;
        s[8 + 13] = char(status);
        return s.left(keep);
    };
    // Fixed format keeps the sense key in byte 2 instead of byte 1, and the ATA status in byte 4,
    // inside the information field.
    const auto fixed = [](quint8 key, quint8 status) {
        QByteArray s(18, '\0');
        s[0] = char(0x70);
        s[2] = char(key);
        s[4] = char(status);
        s[7] = 10;
        s[12] = 0x00;
        s[13] = 0x1D;
        return s;
    };
    QTest::newRow("descriptor, registers, ready") << descriptor(0x01, 0x50) << true;
    // Status 0x51 differs from 0x50 only in bit 0, the ERR bit, and that alone turns the outcome
    // to failure.
    QTest::newRow("descriptor, registers, ERR") << descriptor(0x01, 0x51) << false;
    QTest::newRow("descriptor, aborted command") << descriptor(0x0B, 0x51) << false;
    QTest::newRow("descriptor, illegal request") << descriptor(0x05, 0x00) << false;
    // Twelve bytes keep the header but lose the status at byte 21. Without a status to read, the
    // recovered-error key counts as success, so the 0x51 has no effect.
    QTest::newRow("descriptor cut short") << descriptor(0x01, 0x51, 12) << true;
    QTest::newRow("fixed, registers, ready") << fixed(0x01, 0x50) << true;
    QTest::newRow("fixed, registers, ERR") << fixed(0x01, 0x51) << false;
    // The sense key outranks the registers: status 0x50 looks ready, but key 0x05 still means
    // failure.
    QTest::newRow("fixed, illegal request") << fixed(0x05, 0x50) << false;
    // The explicit length is needed because the third byte is zero and would otherwise end the
    // array after two bytes.
    QTest::newRow("too short") << QByteArray("\x72\x01\x00\x1d", 4) << false;
    QTest::newRow("no sense data") << QByteArray(18, '\0') << false;
}

void TestSmartAttributes::passThroughSense()
{
    QFETCH(QByteArray, sense);
    QFETCH(bool, ok);
    QCOMPARE(platform::AtaPassThroughSenseOk(reinterpret_cast<const quint8 *>(sense.constData()),
                                             sense.size()),
             ok);
}

void TestSmartAttributes::linuxQueryOnDevicesWithoutAtaPassThrough()
{
    platform::LinuxSmartQuery query;
    QVERIFY(!query.Open(QString()));
    QVERIFY(!query.Open(QStringLiteral("/dev/this-node-does-not-exist")));
    // A plain file is never sent an ioctl.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString image = MakeImage(dir.path(), 8 << 20);
    QVERIFY(!image.isEmpty());
    QVERIFY(!query.Open(image));

    // The checks above run for any user; from here on the test is skipped without root.
    if (::geteuid() != 0)
        QSKIP("loop devices and SG_IO need root");
    // Declared after dir, so it is destroyed first, before the temporary directory with its image
    // is removed.
    LoopDevice loop(image);
    if (loop.Node().isEmpty())
        QSKIP("no free loop device");
    QStringList nodes{loop.Node()};
    if (QFile::exists(QStringLiteral("/dev/vda")))
        nodes << QStringLiteral("/dev/vda"); // virtio: no SCSI layer either

    for (const QString &n : nodes) {
        auto device = query.Open(n);
        // Only the additional disk may refuse to open. For the loop device a null result is a
        // failure.
        if (!device && n != loop.Node())
            continue; // this system may keep its own disk closed even to root
        QVERIFY2(device, qPrintable(n));
        platform::AtaBlock block{};
        // Opening succeeds here, but each ATA command must report failure, and the full read-out
        // must then come back with result 0 and nothing filled in.
        QVERIFY(!device->Identify(block));
        QVERIFY(!device->IdentifyPacket(block));
        QVERIFY(!device->SmartEnable());
        QVERIFY(!device->SmartReadData(block));
        QVERIFY(!device->SmartReadThresholds(block));
        const AtaSmartReadout readout = ReadAtaSmart(*device);
        QCOMPARE(readout.result, 0);
        QVERIFY(!readout.smartValid);
        QVERIFY(readout.identify.firmware.isEmpty());
        QVERIFY(readout.evaluation.attributes.empty());
    }
}

// The guiless main creates a QCoreApplication, so no display is needed. The class with Q_OBJECT
// lives in a .cpp file, so its moc output is included below, after the class definition.
QTEST_GUILESS_MAIN(TestSmartAttributes)
#include "tst_smart_attributes.moc"
