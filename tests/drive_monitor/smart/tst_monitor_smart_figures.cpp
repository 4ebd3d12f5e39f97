// The health, performance and temperature figures and the life figures, read
// from what the real smartctl prints for a replayed disk whose attribute
// edits were rewritten, and from the kept NVMe report; smartctl's own JSON
// of the same replay is the oracle for the temperature and the power-on
// hours the figures start from.
#include "drive_monitor/smart/SmartFigures.h"

#include "MonitorSmartReplay.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using monitor::SmartData;

// QTest::addColumn and QFETCH look the column type up in Qt's meta-type system, so the edit list
// has to be declared there before a data table can hold it. The macro specialises a Qt template
// and therefore has to stay at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(QVector<ReplaySlot>)

namespace {

// Slots of the recorded replay: 1, 3, 4 (Start_Stop_Count), 5
// (Reallocated_Sector_Ct, slot 3), 9 (Power_On_Hours, slot 4), 12, 190
// (Airflow_Temperature_Cel, raw 31, slot 6); edits from 7 on are free.
constexpr int kReallocatedSlot = 3;
// Slots count from 0 in the order of the recording: 1, 3, 4, 5, 9 puts attribute 9 at index 4. The
// same number also indexes the parsed attribute list in lifeFigures(), which holds as long as no
// slot before it is emptied.
constexpr int kPowerOnSlot = 4;
// This slot holds the recording's temperature row. Overwriting it, rather than adding a row at
// slot 7, leaves one temperature in the table, so temperature() knows which row the figure came
// from.
constexpr int kAirflowSlot = 6;

// Runs the same replay once more for JSON. The option list is taken by value, so the added "-j"
// stays out of the caller's list. Output that is no JSON object gives an empty object, which the
// caller has to check, because lookups in it quietly return their defaults.
QJsonObject JsonOf(const QByteArray &debug, QStringList options)
{
    options << QStringLiteral("-j");
    return QJsonDocument::fromJson(RunReplayed(debug, options).text).object();
}

// Builds an NVMe report for a chosen wear from the kept one, whose field reads 0%. When the line
// is not found with exactly this spacing the result is empty, and nvmeHealth() stops on that
// instead of testing an unedited report.
QByteArray NvmeWithPercentageUsed(const QByteArray &percent)
{
    QByteArray text = ReadSmartFixture(QStringLiteral("nvme_a.txt"));
    const QByteArray line = "Percentage Used:                    ";
    const int at = text.indexOf(line + "0%");
    if (at < 0)
        return {};
    // The two extra characters replaced are the old "0%", so the new number may have any length:
    // "120" turns "0%" into "120%" and the rest of the report moves along unchanged.
    return text.replace(at, line.size() + 2, line + percent + '%');
}

} // namespace

// Qt Test calls each private slot by name and runs it once per row of the slot with the same name
// plus "_data"; withoutSmartData() has no table and runs once. The tests that replay a disk skip
// when smartctl is not installed, while the ones built on kept reports or plain values still run.
// The members share no state, so the order of the slots does not matter.
class TestMonitorSmartFigures : public QObject
{
    Q_OBJECT

private slots:
    void ataHealth_data();
    void ataHealth();
    void nvmeHealth_data();
    void nvmeHealth();
    void withoutSmartData();
    void performance_data();
    void performance();
    void temperature_data();
    void temperature();
    void temperatureText_data();
    void temperatureText();
    void lifeFigures_data();
    void lifeFigures();
};

void TestMonitorSmartFigures::ataHealth_data()
{
    QTest::addColumn<QVector<ReplaySlot>>("edits");
    QTest::addColumn<int>("health");
    // Overwrites the recorded attribute 5 in place, so the table never holds two reallocated rows.
    // The other edits use slot 7, the first free one, and are listed after the recorded rows.
    const auto realloc = [](quint64 raw) { return ReplaySlot{kReallocatedSlot, 5, raw}; };
    QTest::newRow("as recorded") << QVector<ReplaySlot>{} << 100;
    // 95, then 95 * 95 / 100 = 90.25, then unchanged by the spin retries.
    QTest::newRow("reallocated 5, seek 10, spin 0")
        << QVector<ReplaySlot>{realloc(5), {7, 7, 10}, {8, 10, 0}} << 90;
    // Counts of 70 and 71 both leave 30, which pins the limit of this loss: no more than 70 points
    // go for reallocated sectors, however high the raw value climbs.
    QTest::newRow("reallocated 71") << QVector<ReplaySlot>{realloc(71)} << 30;
    QTest::newRow("reallocated 70") << QVector<ReplaySlot>{realloc(70)} << 30;
    QTest::newRow("reallocated 0") << QVector<ReplaySlot>{realloc(0)} << 100;
    // 0.6 * 80 = 48 is not above 48: (100 - 48) / 100; 81 the same rule.
    QTest::newRow("pending 80") << QVector<ReplaySlot>{{7, 197, 80}} << 52;
    // 0.6 * 81 = 48.6 leaves 51.4, truncated to 51. At 82 the product is 49.2, the loss is held at
    // 48 and the figure is 52. The three rows from 80 to 82 together pin where the limit starts.
    QTest::newRow("pending 81") << QVector<ReplaySlot>{{7, 197, 81}} << 51;
    QTest::newRow("pending 82") << QVector<ReplaySlot>{{7, 197, 82}} << 52;
    // The loss depends on the attribute id as well as the count: 21 spin retries cost 60 points,
    // 60 reallocation events cost 30, and 71 offline uncorrectable sectors cost 70.
    QTest::newRow("spin retry 21") << QVector<ReplaySlot>{{7, 10, 21}} << 40;
    QTest::newRow("reallocation events 60") << QVector<ReplaySlot>{{7, 196, 60}} << 70;
    QTest::newRow("offline uncorrectable 71") << QVector<ReplaySlot>{{7, 198, 71}} << 30;
    // The edit replaces attribute 5 by attribute 7, so no row sets the base that seek errors
    // scale. The expected figure is then 0, not 100.
    QTest::newRow("seek error, no reallocated row") << QVector<ReplaySlot>{{kReallocatedSlot, 7, 10}} << 0;
    // The reallocated row listed after the seek errors sets the base anew.
    QTest::newRow("seek error before reallocated")
        << QVector<ReplaySlot>{{kReallocatedSlot, 7, 30}, {7, 5, 5}} << 95;
}

// Takes the edited recording through the real smartctl and the parser before the health is
// computed, so the expected numbers also depend on how smartctl prints the raw values.
void TestMonitorSmartFigures::ataHealth()
{
    QFETCH(QVector<ReplaySlot>, edits);
    QFETCH(int, health);
    if (!HaveSmartctl())
        QSKIP("smartctl (smartmontools) is not installed");
    const QByteArray debug = EditedReplay(edits);
    QVERIFY(!debug.isEmpty());
    const SmartData data = LoadedData(RunReplayed(debug));
    QVERIFY2(data.errorText.isEmpty(), qPrintable(data.errorText));
    // Health reads 100 for a disk without SMART, as withoutSmartData() shows. Without this check a
    // report that failed to parse would still satisfy every row that expects 100.
    QVERIFY(data.SmartAvailable);
    QCOMPARE(monitor::HealthPercentOf(data), health);
}

void TestMonitorSmartFigures::nvmeHealth_data()
{
    QTest::addColumn<QByteArray>("percentageUsed");
    QTest::addColumn<int>("health");
    QTest::newRow("0 %") << QByteArray("0") << 100;
    QTest::newRow("1 % still 100") << QByteArray("1") << 100;
    QTest::newRow("2 %") << QByteArray("2") << 98;
    QTest::newRow("5 %") << QByteArray("5") << 95;
    // smartctl prints up to 255 % for a disk worn past its rating.
    QTest::newRow("120 % worn out") << QByteArray("120") << 0;
}

void TestMonitorSmartFigures::nvmeHealth()
{
    QFETCH(QByteArray, percentageUsed);
    QFETCH(int, health);
    const QByteArray text = NvmeWithPercentageUsed(percentageUsed);
    QVERIFY(!text.isEmpty());
    const SmartData data = LoadedFixture(text);
    // Both flags are needed before the comparison: the health of an unavailable disk is 100 as
    // well, and the percentage used is a field of the NVMe list, not of the attribute table.
    QVERIFY(data.SmartIsNvme && data.SmartAvailable);
    QCOMPARE(monitor::HealthPercentOf(data), health);
    // Wear does not reach the performance figure: it stays 100 for each percentage in the table,
    // including 120.
    QCOMPARE(monitor::PerformancePercentOf(data), 100);
}

// No SMART found: the figures read 100 whatever the rows say. A disk
// smartctl calls failing has SMART, and its health is 0 whatever its rows say.
void TestMonitorSmartFigures::withoutSmartData()
{
    // The second argument is the exit code that goes with the report. The parser test uses the
    // same pairs: 1 for this virtio disk and 8 for the failing ATA disk below.
    const SmartData virtio = LoadedFixture(ReadSmartFixture(QStringLiteral("virtio_unknown_type.txt")), 1);
    QVERIFY(!virtio.SmartAvailable);
    QCOMPARE(monitor::HealthPercentOf(virtio), 100);
    QCOMPARE(monitor::PerformancePercentOf(virtio), 100);
    QCOMPARE(monitor::ParseSmartTemperature(virtio), 0);

    QVERIFY(!monitor::SmartFound(virtio) && !monitor::SmartFailing(virtio));

    const SmartData failed = LoadedFixture(ReadSmartFixture(QStringLiteral("ata_failed.txt")), 8);
    // SmartAvailable is false for a failing disk too, so it cannot tell "no SMART" from "SMART
    // says failed". SmartFound and SmartFailing make that difference: both are false for the
    // virtio disk and both true here, where rows were parsed.
    QVERIFY(!failed.SmartAvailable && !failed.SmartAttributeList.empty());
    QVERIFY(monitor::SmartFound(failed) && monitor::SmartFailing(failed));
    QCOMPARE(monitor::HealthPercentOf(failed), 0);
    QCOMPARE(monitor::PerformancePercentOf(failed), 100);
}

void TestMonitorSmartFigures::performance_data()
{
    QTest::addColumn<QString>("ataVersion");
    QTest::addColumn<int>("percent");
    QTest::newRow("ATA8-ACS") << "ATA8-ACS T13/1699-D revision 4" << 100;
    // ATA1 or ATA2 as the only version halves the figure to 50. A later version in the same text
    // lifts it back to 100, as in "ATA3, ATA2", and a text that names none of them, such as
    // "ACS-3" or an empty one, also gives 100.
    QTest::newRow("ATA2 alone") << "ATA2 X3T10/0948D" << 50;
    QTest::newRow("ATA1 alone") << "ATA1" << 50;
    QTest::newRow("ATA2 and ATA3") << "ATA3, ATA2" << 100;
    QTest::newRow("ACS-3") << "ACS-3 T13/2161-D revision 5" << 100;
    // "ATA/ATAPI-7" holds no "ATA7".
    QTest::newRow("ATA/ATAPI-7") << "ATA/ATAPI-7 T13/1532D revision 4a" << 100;
    QTest::newRow("empty") << "" << 100;
}

void TestMonitorSmartFigures::performance()
{
    QFETCH(QString, ataVersion);
    QFETCH(int, percent);
    SmartData data = LoadedFixture(ReadSmartFixture(QStringLiteral("ata_hdd_a.txt")));
    QVERIFY(data.SmartAvailable && !data.SmartIsNvme);
    // Only the version text is swapped after loading, so every row works on the same parsed disk
    // and a changed percentage can come from nothing but the version.
    data.SmartAtaVersion = ataVersion;
    QCOMPARE(monitor::PerformancePercentOf(data), percent);
    QCOMPARE(monitor::PerformanceText(percent), QString::number(percent) + QLatin1Char('%'));
    // With SMART switched off the version no longer counts: even the ATA2 row, 50 a moment ago,
    // has to read 100.
    data.SmartAvailable = false;
    QCOMPARE(monitor::PerformancePercentOf(data), 100);
}

void TestMonitorSmartFigures::temperature_data()
{
    QTest::addColumn<QVector<ReplaySlot>>("edits");
    QTest::addColumn<int>("celsius");
    QTest::newRow("190 as recorded") << QVector<ReplaySlot>{} << 31;
    // smartctl prints "36 (Min/Max 20/45)".
    QTest::newRow("194 with min and max")
        << QVector<ReplaySlot>{{kAirflowSlot, 194, 36 | (20ull << 16) | (45ull << 32)}} << 36;
    // Id 0 empties the slot, so smartctl prints no temperature row at all and the reading falls
    // back to 0, the value that stands for no reading.
    QTest::newRow("no temperature row") << QVector<ReplaySlot>{{kAirflowSlot, 0, 0}} << 0;
}

void TestMonitorSmartFigures::temperature()
{
    QFETCH(QVector<ReplaySlot>, edits);
    QFETCH(int, celsius);
    if (!HaveSmartctl())
        QSKIP("smartctl (smartmontools) is not installed");
    const QByteArray debug = EditedReplay(edits);
    const SmartData data = LoadedData(RunReplayed(debug));
    QVERIFY(data.errorText.isEmpty());
    QCOMPARE(monitor::ParseSmartTemperature(data), celsius);
    const QJsonObject json = JsonOf(debug, {QStringLiteral("-a")});
    QVERIFY(!json.isEmpty());
    // The default of 0 makes an absent JSON temperature agree with the row without a temperature.
    // That is why the check above first makes sure the JSON is not empty; an unreadable document
    // would otherwise pass that row.
    QCOMPARE(json[QLatin1String("temperature")][QLatin1String("current")].toInt(0), celsius);

    // The NVMe checks need no replay and do not depend on the edits, so they repeat for each row.
    // They stand behind the skip above and therefore run only where smartctl is installed.
    const SmartData nvme = LoadedFixture(ReadSmartFixture(QStringLiteral("nvme_a.txt")));
    const QJsonObject nvmeJson = QJsonDocument::fromJson(ReadSmartFixture(QStringLiteral("nvme_a.json"))).object();
    QCOMPARE(monitor::ParseSmartTemperature(nvme), nvmeJson[QLatin1String("temperature")][QLatin1String("current")].toInt());
    // The first "Temperature" line, not the sensor lines after it.
    QCOMPARE(monitor::ParseSmartTemperature(LoadedFixture(ReadSmartFixture(QStringLiteral("nvme_42.txt")))), 42);
}

void TestMonitorSmartFigures::temperatureText_data()
{
    QTest::addColumn<int>("celsius");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("text");
    QTest::newRow("Celsius") << 36 << "C" << QStringLiteral("36°C");
    QTest::newRow("empty setting") << 36 << "" << QStringLiteral("36°C");
    // Only an upper-case "F" converts. Any other setting, the empty one included, shows Celsius.
    QTest::newRow("lower-case f") << 36 << "f" << QStringLiteral("36°C");
    // 36 * 9 = 324, / 5 = 64 (truncated), + 32.
    QTest::newRow("Fahrenheit") << 36 << "F" << QStringLiteral("96°F");
    // 0 means that no temperature was read, so it is shown as 0 in either unit. Converting it
    // would print 32°F and look like a real reading.
    QTest::newRow("no reading in Fahrenheit") << 0 << "F" << QStringLiteral("0°F");
    QTest::newRow("no reading in Celsius") << 0 << "C" << QStringLiteral("0°C");
    // -9 * 9 = -81, / 5 = -16 toward zero, + 32.
    QTest::newRow("below zero") << -9 << "F" << QStringLiteral("16°F");
}

void TestMonitorSmartFigures::temperatureText()
{
    QFETCH(int, celsius);
    QFETCH(QString, unit);
    QFETCH(QString, text);
    QCOMPARE(monitor::TemperatureText(celsius, unit), text);
}

void TestMonitorSmartFigures::lifeFigures_data()
{
    QTest::addColumn<QVector<ReplaySlot>>("edits");
    QTest::addColumn<QStringList>("extraOptions");
    QTest::addColumn<QString>("rawShown"); // the power-on raw value as smartctl prints it
    QTest::addColumn<int>("health");
    QTest::addColumn<quint32>("days");
    QTest::addColumn<quint32>("hoursPart");
    QTest::addColumn<quint32>("remaining");
    // Replaces the recorded attribute 9 in its own slot, so the row keeps its place and the list
    // index used in lifeFigures() stays right.
    const auto hours = [](quint64 raw) { return QVector<ReplaySlot>{{kPowerOnSlot, 9, raw}}; };
    // 9000 / 24 = 375 days with no hours over, and five years of 365 days are 1825, so 1825 - 375
    // = 1450 days remain at full health.
    QTest::newRow("9000 h at 100") << hours(9000) << QStringList() << "9000" << 100 << 375u << 0u << 1450u;
    // 1450 * 0.9 * 0.9 = 1174.5, truncated.
    QTest::newRow("9000 h at 90") << hours(9000) << QStringList() << "9000" << 90 << 375u << 0u << 1174u;
    // 1825 - 1250 = 575 days, and 575 * 0.5 * 0.5 = 143.75 is truncated to 143. Health enters
    // twice, so half the health leaves a quarter of the days.
    QTest::newRow("30000 h at 50") << hours(30000) << QStringList() << "30000" << 50 << 1250u << 0u << 143u;
    // The five hours past 375 days appear only in the hours part; the remaining days are counted
    // from whole days and stay at 1450.
    QTest::newRow("9005 h") << hours(9005) << QStringList() << "9005" << 100 << 375u << 5u << 1450u;
    // Past five years nothing is left, never a wrapped count.
    QTest::newRow("50000 h") << hours(50000) << QStringList() << "50000" << 100 << 2083u << 8u << 0u;
    QTest::newRow("exactly five years") << hours(1825 * 24) << QStringList() << "43800" << 100 << 1825u << 0u << 0u;
    // Hours in the low 32 bits, milliseconds above them.
    QTest::newRow("hours and milliseconds")
        << hours(12345 | (10000ull << 32)) << QStringList({QStringLiteral("-v"), QStringLiteral("9,msec24hour32")})
        << "12345h+00m+10.000s" << 100 << 514u << 9u << 1311u;
}

void TestMonitorSmartFigures::lifeFigures()
{
    QFETCH(QVector<ReplaySlot>, edits);
    QFETCH(QStringList, extraOptions);
    QFETCH(QString, rawShown);
    QFETCH(int, health);
    QFETCH(quint32, days);
    QFETCH(quint32, hoursPart);
    QFETCH(quint32, remaining);
    if (!HaveSmartctl())
        QSKIP("smartctl (smartmontools) is not installed");
    const QByteArray debug = EditedReplay(edits);
    // The extra options go into the text run and the JSON run alike. With "-v 9,msec24hour32"
    // given to only one of them, the two would decode the same raw value differently and could not
    // be compared.
    const QStringList options = QStringList{QStringLiteral("-a")} + extraOptions;
    const SmartData data = LoadedData(RunReplayed(debug, options));
    QVERIFY(data.errorText.isEmpty());
    QCOMPARE(data.SmartAttributeList[size_t(kPowerOnSlot)].RawValue, rawShown);

    const QJsonObject json = JsonOf(debug, options);
    const quint64 jsonHours = quint64(json[QLatin1String("power_on_time")][QLatin1String("hours")].toDouble(-1));
    // The hours are read back from the printed text, not from a number: "12345h+00m+10.000s" has
    // to give 12345, the same hours smartctl puts in its JSON.
    QCOMPARE(monitor::PowerOnHoursOf(rawShown), jsonHours);

    const monitor::DiskLifeFigures life = monitor::ReadDiskLifeFigures(data.SmartAttributeList, health);
    QCOMPARE(life.PowerOnDays, days);
    QCOMPARE(life.PowerOnHoursPart, hoursPart);
    QCOMPARE(life.RemainingLifeDays, remaining);
    QCOMPARE(life.StartStopCount, 100u); // attribute 4 of the recording

    // A table without those rows leaves every figure 0.
    std::vector<monitor::SmartAttributeRecord> others;
    // Dropping rows 9 and 4 by id, not by index, keeps the rest of the table in place. The health
    // passed below is unchanged, so a remaining life of 0 comes from the absent power-on row; it
    // must not turn into the full 1825 days.
    for (const auto &row : data.SmartAttributeList) {
        if (row.Id != 9 && row.Id != 4)
            others.push_back(row);
    }
    const monitor::DiskLifeFigures none = monitor::ReadDiskLifeFigures(others, health);
    QCOMPARE(none.PowerOnDays + none.PowerOnHoursPart + none.RemainingLifeDays + none.StartStopCount, 0u);
}

// The guiless main creates a QCoreApplication, so the test needs no display. The include after it
// brings in the meta-object code that Q_OBJECT requires for a class defined in a source file.
QTEST_GUILESS_MAIN(TestMonitorSmartFigures)
#include "tst_monitor_smart_figures.moc"
