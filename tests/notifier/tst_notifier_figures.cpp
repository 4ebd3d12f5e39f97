// The notifier's figures from smartctl's own reports: health and the
// temperature of the fixture reports, ATA attribute cases that the real
// smartctl prints from tests/fixtures/smart/ata_replay.debug with edited
// attribute rows (checked against its JSON report of the same replay), NVMe
// wear from edited "Percentage Used:" lines, and the ATA version rule.
#include "notifier/NotifierFigures.h"

#include "notifier/NotifierDisks.h"
#include "SmartFixtures.h"
#include "SmartReplay.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <vector>

namespace {

// One row to write into the replay's attribute table. Slot 3 already holds id 5, so {3, 5, 10}
// rewrites the reallocated count in place, while slots 7 to 10 add rows the recorded disk does not
// have.
struct AttributeEdit
{
    int slot; // 0..29; the emulated disk fills 0..6 (ids 1, 3, 4, 5, 9, 12, 190)
    quint8 id;
    quint64 raw;
};

// Decodes the values and thresholds blocks of the recorded replay, applies the edits to both and
// puts the blocks back into the text. If either block cannot be read the result is empty, which
// ataRulesByReplay checks before it runs anything.
QByteArray ReplayWith(const std::vector<AttributeEdit> &edits)
{
    const QByteArray debug = ReadSmartFixture(QStringLiteral("ata_replay.debug"));
    bool okData = false, okThresholds = false;
    platform::AtaBlock data = ReplayBlock(debug, replay::kAttributeValues, &okData);
    platform::AtaBlock thresholds = ReplayBlock(debug, replay::kAttributeThresholds, &okThresholds);
    if (!okData || !okThresholds)
        return {};
    for (const AttributeEdit &edit : edits) {
        // Flags, the two 100s and the threshold argument are the same for every edit, so rows
        // differ only in slot, id and raw value. The values and the thresholds must name the same
        // id in the same slot.
        replay::SetAttribute(data, edit.slot, edit.id, 0x0003, 100, 100, edit.raw);
        replay::SetThreshold(thresholds, edit.slot, edit.id, 0);
    }
    // The inner call puts in the values and the outer one adds the thresholds to that result, so a
    // single report carries both changes.
    return replay::WithBlock(replay::WithBlock(debug, replay::kAttributeValues, data), replay::kAttributeThresholds,
                             thresholds);
}

// smartctl's JSON of a replay: attribute raw values by id, the temperature,
// the assessment.
struct JsonFacts
{
    QMap<int, qint64> raw;
    // -1 and false also stand when JsonOf gives up early. The comparisons in ataRulesByReplay then
    // fail instead of agreeing by chance.
    int temperature = -1;
    bool passed = false;
};

// Runs smartctl directly on the replay, apart from RunSmartctl and the text parsers, so the two
// readings can be compared. The replay goes in through standard input, which the final "-" selects
// as the device.
JsonFacts JsonOf(const QByteArray &debugReport)
{
    JsonFacts facts;
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("replay.debug")));
    // A short write counts as a failure, since a cut replay would give other figures.
    if (!file.open(QIODevice::WriteOnly) || file.write(debugReport) != debugReport.size())
        return facts;
    // Closing flushes QFile's buffer; smartctl opens the file by name and must find all of it.
    file.close();
    QProcess smartctl;
    smartctl.setStandardInputFile(file.fileName());
    smartctl.start(platform::SmartctlRunner::ProgramPath(), {QStringLiteral("-a"), QStringLiteral("-j"), QStringLiteral("-")});
    // Only a failed start or running past 60 seconds ends the attempt here. The exit code is not
    // looked at, because smartctl also returns non-zero for what it finds on a disk.
    if (!smartctl.waitForFinished(60000))
        return facts;
    const QJsonObject o = QJsonDocument::fromJson(smartctl.readAllStandardOutput()).object();
    // A missing object or table reads as an empty array, so the loop adds nothing and raw stays
    // empty. JSON numbers come back as doubles, which hold whole numbers exactly up to 2^53, far
    // above the raw values edited here.
    for (const QJsonValue &row : o.value(QStringLiteral("ata_smart_attributes")).toObject().value(QStringLiteral("table")).toArray())
        facts.raw[row.toObject().value(QStringLiteral("id")).toInt()] =
            qint64(row.toObject().value(QStringLiteral("raw")).toObject().value(QStringLiteral("value")).toDouble());
    facts.temperature = o.value(QStringLiteral("temperature")).toObject().value(QStringLiteral("current")).toInt(-1);
    facts.passed = o.value(QStringLiteral("smart_status")).toObject().value(QStringLiteral("passed")).toBool();
    return facts;
}

// Replaces the 0% line of the fixture, matched with its exact spacing. If the spacing differed the
// report would come back unchanged, so nvmeWear checks that the new line is there.
QByteArray NvmeWithWear(const QByteArray &wear)
{
    QByteArray report = ReadSmartFixture(QStringLiteral("nvme_a.txt"));
    return report.replace("Percentage Used:                    0%", "Percentage Used:                    " + wear);
}

// Replaces the text from "ATA Version is:" up to, but not including, the line break, so the
// following line stays separate. It relies on the fixture having that line.
QByteArray AtaWithVersion(const QByteArray &version)
{
    QByteArray report = ReadSmartFixture(QStringLiteral("ata_hdd_a.txt"));
    const int at = report.indexOf("ATA Version is:");
    const int end = report.indexOf('\n', at);
    return report.replace(at, end - at, "ATA Version is:   " + version);
}

} // namespace

// QTest keeps column values in a QVariant, so addColumn and QFETCH need the vector as a metatype.
// The macro must stand at global scope, after the struct is complete.
Q_DECLARE_METATYPE(std::vector<AttributeEdit>)

class TestNotifierFigures : public QObject
{
    Q_OBJECT

private slots:
    void fixtureReports_data();
    void fixtureReports();
    void ataRulesByReplay_data();
    void ataRulesByReplay();
    void nvmeWear_data();
    void nvmeWear();
    void ataVersion_data();
    void ataVersion();
    void temperatureLines_data();
    void temperatureLines();
    void bands();
};

// An empty name stands for an empty report. The exit code is passed to ReportFailed as given here;
// no smartctl runs for these rows.
void TestNotifierFigures::fixtureReports_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("health");
    QTest::addColumn<int>("performance");
    QTest::addColumn<QString>("temperature");
    QTest::addColumn<bool>("passedInMenu");
    QTest::addColumn<bool>("failed");

    QTest::newRow("ATA disk") << "ata_hdd_a.txt" << 0 << 100 << 100 << "31" << true << false;
    QTest::newRow("190 before 194") << "ata_190_194.txt" << 0 << 100 << 100 << "31" << true << false;
    QTest::newRow("SSD") << "ata_ssd_a.txt" << 0 << 100 << 100 << "31" << true << false;
    QTest::newRow("NVMe") << "nvme_a.txt" << 0 << 100 << 100 << "50" << true << false;
    QTest::newRow("NVMe, second temperature line") << "nvme_42.txt" << 0 << 100 << 100 << "42" << true << false;
    // A failed assessment does not lower the percentage: health stays 100, and only the last two
    // columns tell this disk from a good one.
    QTest::newRow("ATA FAILED") << "ata_failed.txt" << 8 << 100 << 100 << "31" << false << true;
    QTest::newRow("NVMe FAILED") << "nvme_failed.txt" << 8 << 100 << 100 << "50" << false << true;
    // Without SMART data the disk counts as neither passed nor failed, even with exit code 1, and
    // the percentages stay at 100. Only the empty report below gives 0.
    QTest::newRow("no SMART") << "virtio_unknown_type.txt" << 1 << 100 << 100 << QString() << false << false;
    QTest::newRow("empty") << "" << 0 << 0 << 0 << QString() << false << false;
}

void TestNotifierFigures::fixtureReports()
{
    QFETCH(QString, name);
    QFETCH(int, exitCode);
    QFETCH(int, health);
    QFETCH(int, performance);
    QFETCH(QString, temperature);
    QFETCH(bool, passedInMenu);
    QFETCH(bool, failed);
    const QByteArray report = name.isEmpty() ? QByteArray() : ReadSmartFixture(name);
    // A fixture that reads as empty stops the row here, before it can be taken for the deliberate
    // empty case.
    QVERIFY(name.isEmpty() || !report.isEmpty());
    QCOMPARE(GetSmartHealthPercent(report), health);
    QCOMPARE(GetSmartPerformancePercent(report), performance);
    QCOMPARE(ParseSmartTemperature(report), temperature);
    QCOMPARE(PassedBeforeTemperature(report), passedInMenu);
    QCOMPARE(ReportFailed(report, exitCode), failed);
}

// The rows pin both the loss and its ceiling. Reallocated 10 costs 10 points; 70 and 71 both leave
// 30, so the loss stops at 70. Spin retry 20 and 21 both leave 40, and events 50 and 60 both leave
// 70.
void TestNotifierFigures::ataRulesByReplay_data()
{
    QTest::addColumn<std::vector<AttributeEdit>>("edits");
    QTest::addColumn<int>("health");

    // Four of these rows are additions to the recorded table, which shows that an attribute costs
    // nothing merely by being present.
    QTest::newRow("all zero") << std::vector<AttributeEdit>{{3, 5, 0}, {7, 10, 0}, {8, 196, 0}, {9, 197, 0}, {10, 198, 0}}
                              << 100;
    QTest::newRow("reallocated 10") << std::vector<AttributeEdit>{{3, 5, 10}} << 90;
    QTest::newRow("reallocated 70") << std::vector<AttributeEdit>{{3, 5, 70}} << 30;
    QTest::newRow("reallocated 71") << std::vector<AttributeEdit>{{3, 5, 71}} << 30;
    QTest::newRow("pending 50") << std::vector<AttributeEdit>{{9, 197, 50}} << 70;
    // At the rate of the row above, 30 points for 50, a count of 90 would cost 54. The expected 52
    // means a loss of 48, so a ceiling applies before that.
    QTest::newRow("pending 90") << std::vector<AttributeEdit>{{9, 197, 90}} << 52;
    QTest::newRow("spin retry 20") << std::vector<AttributeEdit>{{7, 10, 20}} << 40;
    QTest::newRow("spin retry 21") << std::vector<AttributeEdit>{{7, 10, 21}} << 40;
    QTest::newRow("events 50") << std::vector<AttributeEdit>{{8, 196, 50}} << 70;
    QTest::newRow("events 60") << std::vector<AttributeEdit>{{8, 196, 60}} << 70;
    QTest::newRow("offline 71") << std::vector<AttributeEdit>{{10, 198, 71}} << 30;
    // The reallocated count sets the start that the others reduce.
    QTest::newRow("reallocated 10, pending 50") << std::vector<AttributeEdit>{{3, 5, 10}, {9, 197, 50}} << 63;
    // The reallocated count leaves 70 and the other two bring that down to 58. In the row above,
    // 10 leaves 90, and pending 50 keeps 70 percent of it, which is 63.
    QTest::newRow("reallocated 30, spin 5, offline 3")
        << std::vector<AttributeEdit>{{3, 5, 30}, {7, 10, 5}, {10, 198, 3}} << 58;
}

// Feeds one edited replay through the notifier's own run and through JsonOf, then compares the
// two. It needs a real smartctl and is skipped without one.
void TestNotifierFigures::ataRulesByReplay()
{
    QFETCH(std::vector<AttributeEdit>, edits);
    QFETCH(int, health);
    if (!HaveSmartctl())
        QSKIP("smartctl is not installed");
    const QByteArray debug = ReplayWith(edits);
    QVERIFY(!debug.isEmpty());
    ReplayAsDisk disk(debug);
    QVERIFY(disk.Ok());
    const NotifierSmartRun run = RunSmartctl(QStringLiteral("0"), 60000);
    // Checked before the text is parsed, so a failed run is reported as its own error and not as a
    // wrong percentage.
    QCOMPARE(run.errorText, QString());
    QCOMPARE(GetSmartHealthPercent(run.text), health);

    // smartctl's JSON of the same replay: the edited raw values, the
    // temperature and the assessment the text parsers read.
    const JsonFacts json = JsonOf(debug);
    // The default of -1 matters for the "all zero" row: with the usual default of 0, an attribute
    // missing from the JSON would pass as a raw value of 0.
    for (const AttributeEdit &edit : edits)
        QCOMPARE(json.raw.value(edit.id, -1), qint64(edit.raw));
    int celsius = -1;
    // The text must convert to a number first. Otherwise celsius could still be -1 and match a
    // JSON report that has no temperature.
    QVERIFY(TemperatureNumber(ParseSmartTemperature(run.text), &celsius));
    QCOMPARE(celsius, json.temperature);
    QCOMPARE(ReportPassed(run.text), json.passed);
    QCOMPARE(ReportFailed(run.text, run.exitCode), !json.passed);
}

void TestNotifierFigures::nvmeWear_data()
{
    QTest::addColumn<QByteArray>("wear");
    QTest::addColumn<int>("health");
    QTest::newRow("0 %") << QByteArray("0%") << 100;
    // The first percent of wear is not counted, while 3 percent is taken off in full and gives 97.
    QTest::newRow("1 %") << QByteArray("1%") << 100;
    QTest::newRow("3 %") << QByteArray("3%") << 97;
    QTest::newRow("100 %") << QByteArray("100%") << 0;
    // Worn beyond its rating: 0, not a negative figure.
    QTest::newRow("120 %") << QByteArray("120%") << 0;
    // A wear field without a number counts as no wear, not as a worn disk.
    QTest::newRow("no number") << QByteArray("-") << 100;
}

void TestNotifierFigures::nvmeWear()
{
    QFETCH(QByteArray, wear);
    QFETCH(int, health);
    const QByteArray report = NvmeWithWear(wear);
    QVERIFY(report.contains("Percentage Used:                    " + wear));
    QCOMPARE(GetSmartHealthPercent(report), health);
    // Wear lowers health only; performance stays at 100 even at 120 percent.
    QCOMPARE(GetSmartPerformancePercent(report), 100);
}

// Lines that name nothing newer than ATA2 halve the figure. One later name is enough for 100, as
// "ATA2, ATA8-ACS" shows, and ATA3 already counts as later.
void TestNotifierFigures::ataVersion_data()
{
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<int>("performance");
    QTest::newRow("recorded ATA/ATAPI-7") << QByteArray("ATA/ATAPI-7, ATA/ATAPI-5 published, ANSI NCITS 340-2000")
                                          << 100;
    QTest::newRow("ATA2 only") << QByteArray("ATA2") << 50;
    QTest::newRow("ATA1, ATA2") << QByteArray("ATA1, ATA2") << 50;
    QTest::newRow("ATA2 and ATA8") << QByteArray("ATA2, ATA8-ACS") << 100;
    QTest::newRow("ATA3") << QByteArray("ATA3") << 100;
    QTest::newRow("ACS-3") << QByteArray("ACS-3 T13/2161-D revision 5") << 100;
}

void TestNotifierFigures::ataVersion()
{
    QFETCH(QByteArray, version);
    QFETCH(int, performance);
    // For the ATA2 rows the added line lifts the figure from 50 to 100.
    QCOMPARE(GetSmartPerformancePercent(AtaWithVersion(version)), performance);
    // The last version line decides.
    QCOMPARE(GetSmartPerformancePercent(AtaWithVersion(version) + "ATA Version is:   ATA8-ACS\n"), 100);
}

// The first temperature line decides, whether or not it yields a value. The text column is what
// the parser returns; the number column tells whether that text converts.
void TestNotifierFigures::temperatureLines_data()
{
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("number");
    QTest::newRow("two fields") << QByteArray("Temperature: 35\n") << "35" << true;
    QTest::newRow("NVMe three") << QByteArray("x\nTemperature:   35 Celsius\nTemperature: 40\n") << "35" << true;
    // This line splits into five fields, a form the parser takes no value from. The result is
    // empty and the 40 below is not used as a substitute.
    QTest::newRow("SCSI five, later lines ignored")
        << QByteArray("Current Drive Temperature:     35 C\nTemperature: 40\n") << QString() << false;
    // The tenth field, the raw value 36, is the temperature, not the normalised 064 or the limits
    // in brackets.
    QTest::newRow("ATA row") << QByteArray("194 Temperature_Celsius 0x0022 064 050 000 Old_age Always - 36 (Min/Max 20/50)\n")
                             << "36" << true;
    QTest::newRow("no such line") << QByteArray("Model: x\n") << QString() << false;
    // The parser hands the word on unchecked; TemperatureNumber is the one that rejects it.
    QTest::newRow("not a number") << QByteArray("Temperature: hot\n") << "hot" << false;
}

void TestNotifierFigures::temperatureLines()
{
    QFETCH(QByteArray, report);
    QFETCH(QString, text);
    QFETCH(bool, number);
    QCOMPARE(ParseSmartTemperature(report), text);
    int celsius = 0;
    QCOMPARE(TemperatureNumber(ParseSmartTemperature(report), &celsius), number);
    // 45 * 9 / 5 + 32 is 113, and 50 gives 122.
    QCOMPARE(ToFahrenheit(45), 113);
    QCOMPARE(ToFahrenheit(50), 122);
}

void TestNotifierFigures::bands()
{
    // Both ends of the middle band belong to it: 50 and 65 are average, 49 is still normal and 66
    // is already high.
    const QList<QPair<int, QString>> temperatures{{49, "NormalTemp"}, {50, "AverageTemp"}, {65, "AverageTemp"},
                                                  {66, "HighTemp"}};
    for (const auto &[value, name] : temperatures)
        QCOMPARE(TemperaturePicture(value), name);
    // Here a lower figure is worse: good starts at 80, average covers 40 to 79, and 39 down to 0
    // is bad.
    const QList<QPair<int, QString>> health{{80, "GoodHealth"}, {79, "AverageHealth"}, {40, "AverageHealth"},
                                            {39, "BadHealth"}, {0, "BadHealth"}};
    for (const auto &[value, name] : health)
        QCOMPARE(HealthPicture(value), name);
    // 50 is the figure ataVersion expects for an ATA2 disk, so such a disk shows the average
    // picture.
    QCOMPARE(PerformancePicture(50), QStringLiteral("AveragePerformance"));
    QCOMPARE(PerformancePicture(100), QStringLiteral("GoodPerformance"));
    QCOMPARE(PerformancePicture(39), QStringLiteral("BadPerformance"));
}

QTEST_MAIN(TestNotifierFigures)
#include "tst_notifier_figures.moc"
