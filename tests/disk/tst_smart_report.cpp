/*
 * Checks how smartctl's text becomes a health code, a list of name and value nodes and one
 * temperature. Report text goes through ParseSmartOutput, which returns the code (0 no verdict, 2
 * passed, 3 failed) and refills a node list, and LastSmartTemperature then reads that list. The
 * form with one argument fills the global gSmartValueList, so state passes from one test to the
 * next until another parse replaces it. The runner tests put a fake behind RunSmartctl, while the
 * last two tests start the real program and skip themselves where it is not installed.
 */
#include "disk/SmartReport.h"

#include "FakePlatform.h"
#include "SmartFixtures.h"
#include "SmartReplay.h"
#include "platform/SmartctlRunner.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

// Qt Test runs the private slots in the order declared here, and a slot named X_data supplies the
// rows for X.
class TestSmartReport : public QObject
{
    Q_OBJECT
private slots:
    void reports_data();
    void reports();
    void lineRules_data();
    void lineRules();
    void lastTemperatureWins_data();
    void lastTemperatureWins();
    void runnerPassesNodeAsArgument();
    void runnerFailuresGiveNoReport();
    void realSmartctlReplay_data();
    void realSmartctlReplay();
    void realSmartctlOnLoopDevice();
};

void TestSmartReport::reports_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("nvme");
    QTest::addColumn<int>("health");
    QTest::addColumn<int>("temperature");
    QTest::addColumn<int>("nodes");

    QTest::newRow("ATA disk, 190 only") << "ata_hdd_a.txt" << false << 2 << 31 << 1;
    QTest::newRow("ATA SSD") << "ata_ssd_a.txt" << false << 2 << 31 << 1;
    QTest::newRow("ATA without health or table") << "ata_hdd_c.txt" << false << 0 << 0 << 0;
    // Both attributes leave a node, and the expected 36 comes from the later one, so the order of
    // the lines decides, not the attribute number.
    QTest::newRow("ATA 190 then 194") << "ata_190_194.txt" << false << 2 << 36 << 2;
    QTest::newRow("ATA failing") << "ata_failed.txt" << false << 3 << 31 << 1;
    QTest::newRow("ATA lines after the table") << "ata_after_table.txt" << false << 0 << 31 << 1;
    QTest::newRow("NVMe") << "nvme_a.txt" << true << 2 << 50 << 1;
    QTest::newRow("NVMe 42, sensor line ignored") << "nvme_42.txt" << true << 2 << 42 << 1;
    QTest::newRow("NVMe failing") << "nvme_failed.txt" << true << 3 << 50 << 1;
    QTest::newRow("USB bridge") << "usb_sat12_a.txt" << false << 0 << 0 << 0;
    QTest::newRow("virtio disk") << "virtio_unknown_type.txt" << false << 0 << 0 << 0;
}

void TestSmartReport::reports()
{
    QFETCH(QString, file);
    QFETCH(bool, nvme);
    QFETCH(int, health);
    QFETCH(int, temperature);
    QFETCH(int, nodes);

    const QByteArray report = ReadSmartFixture(file);
    // The USB and virtio rows expect 0, 0 and 0, which an empty report would also give, so a
    // fixture that could not be read has to fail here.
    QVERIFY2(!report.isEmpty(), qPrintable(file));
    QCOMPARE(IsNvmeSmartReport(report), nvme);
    // The list starts with a foreign node to show that parsing replaces the content: if it
    // appended, the size below would be one too high.
    SmartValueList values{{"stale", "99"}};
    QCOMPARE(int(ParseSmartOutput(report, values)), health);
    QCOMPARE(int(values.size()), nodes);
    QCOMPARE(LastSmartTemperature(values), temperature);
    for (const SmartValue &node : values)
        QVERIFY(node.name.contains("Temperature"));

    // The same text with Windows line ends reads the same.
    QByteArray crlf = report;
    // The list still holds the nodes of the first parse, so this second call also starts from a
    // filled list.
    crlf.replace("\n", "\r\n");
    QCOMPARE(int(ParseSmartOutput(crlf, values)), health);
    QCOMPARE(LastSmartTemperature(values), temperature);
}

void TestSmartReport::lineRules_data()
{
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<int>("health");
    QTest::addColumn<QByteArray>("name");  // of the single node, empty: no node
    QTest::addColumn<QByteArray>("value");

    // Attribute lines count only below this table heading, so the ATA rows put it in front of the
    // line they test.
    const QByteArray head = "ID# ATTRIBUTE_NAME FLAG VALUE WORST THRESH TYPE UPDATED WHEN_FAILED RAW_VALUE\n";
    QTest::newRow("health test is case-sensitive")
        << QByteArray("SMART overall-health self-assessment test result: passed\n") << 0
        << QByteArray() << QByteArray();
    QTest::newRow("PASSED without the health words")
        << QByteArray("Self-test PASSED\n") << 0 << QByteArray() << QByteArray();
    // The first line alone would give 2; the second overwrites it with 3.
    QTest::newRow("later health line wins")
        << QByteArray("SMART overall-health: PASSED\nSMART overall-health: FAILED!\n") << 3
        << QByteArray() << QByteArray();
    // The line ends after four columns, long before RAW_VALUE, so the value stays empty. The name
    // loses its "_Celsius" part.
    QTest::newRow("short attribute line keeps its name only")
        << head + "194 Temperature_Celsius 0x0022 036\n" << 0 << QByteArray("Temperature")
        << QByteArray();
    // With name and value both empty, lineRules() takes its lenient branch, which accepts blank
    // nodes as well as none.
    QTest::newRow("one-word line gives an empty node")
        << head + "Temperature_Celsius\n" << 0 << QByteArray() << QByteArray();
    QTest::newRow("raw value with a unit")
        << head + "194 Temperature_Celsius 0x0022 036 045 000 Old_age Always - 36C\n" << 0
        << QByteArray("Temperature") << QByteArray("36C");
    // 300 digits go in and 127 are expected back, with the node itself kept.
    QTest::newRow("long value cut to 127 bytes")
        << head + "194 Temperature_Celsius 0x0022 036 045 000 Old_age Always - " + QByteArray(300, '7') + "\n"
        << 0 << QByteArray("Temperature") << QByteArray(127, '7');
    QTest::newRow("NVMe line without a value")
        << QByteArray("SMART/Health Information (NVMe Log 0x02)\nTemperature:\n") << 0
        << QByteArray("Temperature") << QByteArray();
    // Both blanks after the colon are skipped and the unit is dropped, giving "40". The ATA row
    // above keeps "36C" because there the unit is part of the same word.
    QTest::newRow("NVMe name is the text before the colon")
        << QByteArray("SMART/Health Information (NVMe Log 0x02)\nComposite Temperature:  40 C\n") << 0
        << QByteArray("Composite Temperature") << QByteArray("40");
    // The first section heading settles the format. Read as ATA without an ID# table, the
    // Temperature line yields no filled node.
    QTest::newRow("ATA data section before an NVMe heading: read as ATA")
        << QByteArray("=== START OF READ SMART DATA SECTION ===\nSMART/Health Information (NVMe Log 0x02)\n"
                      "Temperature: 40 Celsius\n")
        << 0 << QByteArray() << QByteArray();
    QTest::newRow("no final line break") << QByteArray("SMART overall-health: FAILED") << 3
                                         << QByteArray() << QByteArray();
    // The length is passed because the text starts with a NUL, where a plain C string would end: 7
    // bytes up to the first line break, 2 NULs, 15 characters and the last line break make 25.
    QTest::newRow("binary noise") << QByteArray("\0\xff\x01ID#\n\0\0Temperature_Cel\n", 25) << 0
                                  << QByteArray() << QByteArray();
    QTest::newRow("empty report") << QByteArray() << 0 << QByteArray() << QByteArray();
}

void TestSmartReport::lineRules()
{
    QFETCH(QByteArray, report);
    QFETCH(int, health);
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, value);

    SmartValueList values;
    QCOMPARE(int(ParseSmartOutput(report, values)), health);
    // An expectation of two empty strings cannot tell "no node" from "blank node", so any number
    // of nodes passes as long as each is blank.
    if (name.isEmpty() && value.isEmpty()) {
        for (const SmartValue &node : values)
            QVERIFY(node.name.isEmpty() && node.value.isEmpty());
        return;
    }
    // QCOMPARE leaves the function on a mismatch, so values[0] is not reached with an empty list.
    QCOMPARE(int(values.size()), 1);
    QCOMPARE(values[0].name, name);
    QCOMPARE(values[0].value, value);
}

void TestSmartReport::lastTemperatureWins_data()
{
    // Names and values alternate in one flat list, so a row needs an even number of entries.
    QTest::addColumn<QList<QByteArray>>("namesAndValues");
    QTest::addColumn<int>("temperature");
    QTest::newRow("none") << QList<QByteArray>{} << 0;
    QTest::newRow("last of two") << QList<QByteArray>{"Temperature", "31", "Temperature", "36"} << 36;
    QTest::newRow("later non-temperature ignored")
        << QList<QByteArray>{"Temperature", "36", "Airflow", "20"} << 36;
    QTest::newRow("name test is case-sensitive") << QList<QByteArray>{"temperature", "40"} << 0;
    // The unreadable last node gives 0; there is no fallback to the earlier 36.
    QTest::newRow("last one unreadable") << QList<QByteArray>{"Temperature", "36", "Temperature", "x"} << 0;
    QTest::newRow("leading digits") << QList<QByteArray>{"Temperature", "41C"} << 41;
    // The result stops at 65535, the largest 16-bit value, instead of wrapping to some plausible
    // temperature.
    QTest::newRow("huge") << QList<QByteArray>{"Temperature", "99999999999999"} << 65535;
}

void TestSmartReport::lastTemperatureWins()
{
    QFETCH(QList<QByteArray>, namesAndValues);
    QFETCH(int, temperature);
    SmartValueList values;
    // Steps over pairs: four entries give i = 0 and 2. The test on i + 1 keeps a name without a
    // value from reading past the end.
    for (int i = 0; i + 1 < namesAndValues.size(); i += 2)
        values.push_back({namesAndValues[i], namesAndValues[i + 1]});
    QCOMPARE(LastSmartTemperature(values), temperature);
}

void TestSmartReport::runnerPassesNodeAsArgument()
{
    fakes::FakeProcessRunner runner;
    runner.nextResult.started = true;
    runner.nextResult.finished = true;
    runner.nextResult.exitCode = 4; // smartctl's bit mask: a report is still printed
    runner.nextResult.standardOutput = ReadSmartFixture(QStringLiteral("nvme_42.txt"));
    // Declared after the runner, so it is destroyed first, while the object it points to still
    // exists.
    platform::ScopedProcesses scope(&runner);

    // A shell would split this at the semicolon and run a second command. As one element of an
    // argument list it must arrive unchanged, which the comparison with exactly two arguments
    // checks.
    const QString node = QStringLiteral("/dev/nvme0n1; rm -rf /");
    const QByteArray report = RunSmartctl(node);
    QCOMPARE(int(runner.calls.size()), 1);
    QVERIFY(runner.calls[0].program.endsWith(QLatin1String("smartctl")));
    QCOMPARE(runner.calls[0].arguments, (QStringList{QStringLiteral("-a"), node}));
    QVERIFY(runner.calls[0].timeoutMs > 0);
    // The non-zero exit code set above must not cost the report.
    QCOMPARE(report, runner.nextResult.standardOutput);
    QCOMPARE(int(ParseSmartOutput(report)), 2);
    QCOMPARE(LastSmartTemperature(gSmartValueList), 42);
}

void TestSmartReport::runnerFailuresGiveNoReport()
{
    fakes::FakeProcessRunner runner;
    platform::ScopedProcesses scope(&runner);

    // No node: nothing runs.
    QVERIFY(RunSmartctl(QString()).isEmpty());
    QCOMPARE(int(runner.calls.size()), 0);

    // Missing program.
    runner.nextResult = {};
    runner.nextResult.errorText = QStringLiteral("No such file or directory");
    QVERIFY(RunSmartctl(QStringLiteral("/dev/sda")).isEmpty());

    // Killed at the time limit: partial output is not a report.
    runner.nextResult = {};
    runner.nextResult.started = true;
    runner.nextResult.timedOut = true;
    // This text alone would parse as passed (2), so the empty result below can only come from the
    // time limit.
    runner.nextResult.standardOutput = "SMART overall-health self-assessment test result: PASSED\n";
    const QByteArray report = RunSmartctl(QStringLiteral("/dev/sda"));
    QVERIFY(report.isEmpty());
    // Parsing the empty report also clears gSmartValueList, which may still hold the nodes of an
    // earlier test.
    QCOMPARE(int(ParseSmartOutput(report)), 0);
    QVERIFY(gSmartValueList.empty());
}

void TestSmartReport::realSmartctlReplay_data()
{
    // Text to find in the recorded session and its replacement; an empty "from" replays the
    // recording unchanged.
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<int>("health");
    QTest::addColumn<int>("temperature");

    QTest::newRow("as recorded") << QByteArray() << QByteArray() << 2 << 31;
    QTest::newRow("status check fails")
        << QByteArray("Command=SMART STATUS CHECK returned 0") << QByteArray("Command=SMART STATUS CHECK returned 1")
        << 3 << 31;
    // Attribute 190 (0xbe) renumbered 194 (0xc2); the block's checksum byte
    // drops by the same 4 so smartctl still accepts it.
    QTest::newRow("attribute 194")
        << QByteArray("064-079: 00 64 64 00 00 00 00 00 00 00 be 03")
        << QByteArray("064-079: 00 64 64 00 00 00 00 00 00 00 c2 03") << 2 << 31;
}

void TestSmartReport::realSmartctlReplay()
{
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(int, health);
    QFETCH(int, temperature);
    if (!HaveSmartctl())
        QSKIP("smartctl (smartmontools) is not installed");

    QByteArray debug = ReadSmartFixture(QStringLiteral("ata_replay.debug"));
    QVERIFY(!debug.isEmpty());
    if (!from.isEmpty()) {
        // replace() does nothing when the text is absent, so a recording that no longer has this
        // line must fail here and not later with a puzzling value.
        QVERIFY(debug.contains(from));
        debug.replace(from, to);
        if (QTest::currentDataTag() == QLatin1String("attribute 194")) {
            // The 512 bytes of the block must add up to 0 modulo 256. Raising 0xbe to 0xc2 adds 4,
            // so the last byte goes from 06 to 02.
            const QByteArray sum = "496-511: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 06 |";
            QVERIFY(debug.contains(sum));
            debug.replace(sum, QByteArray(sum).replace("00 06 |", "00 02 |"));
        }
    }
    ReplayAsDisk replay(debug);
    QVERIFY(replay.Ok());
    // Given "-" as the device, smartctl reads a recorded debug session from standard input instead
    // of opening a disk.
    const QByteArray report = RunSmartctl(QStringLiteral("-"));
    QCOMPARE(replay.Arguments(), (QStringList{QStringLiteral("-a"), QStringLiteral("-")}));
    QVERIFY2(report.contains("START OF READ SMART DATA SECTION"), report.constData());
    QCOMPARE(int(ParseSmartOutput(report)), health);
    QCOMPARE(LastSmartTemperature(gSmartValueList), temperature);
    // The temperature is 31 with or without the edit, so only the attribute line in the report
    // proves that the edit took effect.
    if (QTest::currentDataTag() == QLatin1String("attribute 194"))
        QVERIFY(report.contains("194 Temperature_Celsius"));
}

void TestSmartReport::realSmartctlOnLoopDevice()
{
    if (!HaveSmartctl())
        QSKIP("smartctl (smartmontools) is not installed");
    if (::geteuid() != 0)
        QSKIP("loop devices need root");
    // Declared before the loop device and therefore destroyed after it, so the image file outlives
    // the device that uses it.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    LoopDevice loop(MakeImage(dir.path(), 8 << 20));
    if (loop.Node().isEmpty())
        QSKIP("no free loop device");
    const QByteArray report = RunSmartctl(loop.Node());

    // smartctl's complaint comes back as a report with text in it, and the parser must find
    // neither a verdict nor a node there.
    QVERIFY2(report.contains("Unable to detect device type"), report.constData());
    QCOMPARE(int(ParseSmartOutput(report)), 0);
    QVERIFY(gSmartValueList.empty());
    QCOMPARE(LastSmartTemperature(gSmartValueList), 0);
}

// Runs without a GUI application object, so no display is needed. The include that follows brings
// in the moc output for the Q_OBJECT class defined in this source file.
QTEST_GUILESS_MAIN(TestSmartReport)
#include "tst_smart_report.moc"
