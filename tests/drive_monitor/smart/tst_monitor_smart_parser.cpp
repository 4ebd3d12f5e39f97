// The readers of smartctl's "-a" report: kept outputs of emulated disks and
// real smartctl replays, checked against smartctl's own JSON of the same
// input; the line rules, the section markers, the error sentences and the
// identity read.
#include "drive_monitor/smart/SmartIdentity.h"
#include "drive_monitor/smart/SmartOutputParser.h"

#include "FakePlatform.h"
#include "SmartFixtures.h"
#include "SmartReplay.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using monitor::SmartData;
using monitor::SmartVerdict;

// Makes the verdict enum usable as a column type of keptReports_data(). Like every
// Q_DECLARE_METATYPE it has to be at global scope and before the first use.
Q_DECLARE_METATYPE(monitor::SmartVerdict)

namespace {

// Disk 0 is /dev/sda; smartctl answers `output` with `exitCode`.
monitor::SmartctlResult RunAnswered(const QByteArray &output, int exitCode)
{
    // Sets up everything RunSmartctl(0) asks the platform for: disk 0 gets a node name and a valid
    // geometry, and the runner holds one answer.
    fakes::FakeDiskEnumerator disks;
    disks.nodes[0] = QStringLiteral("/dev/sda");
    disks.geometry[0].valid = true;
    fakes::FakeProcessRunner runner;
    // The answer is tied to the exact arguments "-a /dev/sda". Each test that goes through this
    // helper therefore also relies on smartctl being called with these two and nothing else.
    runner.answers.push_back({{QStringLiteral("-a"), QStringLiteral("/dev/sda")}, output, exitCode});
    // The scopes hold pointers to the local fakes. They are declared after them, so they are
    // destroyed first and never refer to a fake that is already gone.
    platform::ScopedDisks diskScope(&disks);
    platform::ScopedProcesses processScope(&runner);
    return monitor::RunSmartctl(0);
}

// smartctl replaying a debug report as disk 0, with `options`.
monitor::SmartctlResult RunReplay(const QByteArray &debugReport, const QStringList &options)
{
    // The replay object has to live until RunSmartctl returns, so it is a named local and not a
    // temporary. If it could not be set up, a default result is returned and smartctl is not run.
    ReplayAsDisk replay(debugReport);
    return replay.Ok() ? monitor::RunSmartctl(0, options) : monitor::SmartctlResult();
}

QString FirstWord(const QString &text)
{
    // Text without a blank comes back whole, and text that starts with a blank gives an empty
    // word. "36 (Min/Max 20/45)" gives "36", the same cut the parser makes for a raw value.
    return text.section(QLatin1Char(' '), 0, 0);
}

// smartctl's JSON words for WHEN_FAILED.
QString WhenFailedText(const QString &json)
{
    // The JSON uses short words where the text table prints longer ones. Whatever is neither "now"
    // nor "past", the empty string of an absent key included, stands for the dash of an attribute
    // that never failed.
    if (json == QLatin1String("now"))
        return QStringLiteral("FAILING_NOW");
    if (json == QLatin1String("past"))
        return QStringLiteral("In_the_past");
    return QStringLiteral("-");
}

// smartctl's JSON of a report: identity, verdict and exit status against
// the parsed data. Returns the document's object (empty when it is none).
QJsonObject CompareIdentityWithJson(const SmartData &data, const QByteArray &json)
{
    QJsonParseError error{};
    const QJsonObject root = QJsonDocument::fromJson(json, &error).object();
    if (error.error != QJsonParseError::NoError)
        return {};
    // A failing QCOMPARE does a bare return, which a function with a return value cannot contain.
    // The lambda gives the macros a void body, but a failure then leaves only the lambda, so
    // callers have to ask QTest::currentTestFailed() before they go on.
    [&] {
        QCOMPARE(data.SmartModelNumber, root[QLatin1String("model_name")].toString());
        QCOMPARE(data.SmartSerialNumber, root[QLatin1String("serial_number")].toString());
        QCOMPARE(data.SmartFirmwareVersion, root[QLatin1String("firmware_version")].toString());
        const bool passed = root[QLatin1String("smart_status")][QLatin1String("passed")].toBool();
        QCOMPARE(data.verdict, passed ? SmartVerdict::Passed : SmartVerdict::Failed);
        QCOMPARE(data.exitStatus, root[QLatin1String("smartctl")][QLatin1String("exit_status")].toInt());
    }();
    return root;
}

// The parsed ATA data against smartctl's "-a -j" of the same disk.
void CompareWithJson(const SmartData &data, const QByteArray &json)
{
    const QJsonObject root = CompareIdentityWithJson(data, json);
    QVERIFY(!root.isEmpty());
    // The comparisons inside the helper cannot stop this function. Without this check a wrong
    // model or verdict would be followed by a run of row errors that only repeat it.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(data.SmartAtaVersion, root[QLatin1String("ata_version")][QLatin1String("string")].toString());

    const QJsonArray table = root[QLatin1String("ata_smart_attributes")][QLatin1String("table")].toArray();
    QVERIFY(!table.isEmpty());
    // Equal sizes are a precondition of the loop, which uses the index of the JSON table in the
    // parsed list without a further bounds check.
    QCOMPARE(int(data.SmartAttributeList.size()), table.size());
    for (int i = 0; i < table.size(); ++i) {
        const QJsonObject entry = table[i].toObject();
        const monitor::SmartAttributeRecord &row = data.SmartAttributeList[size_t(i)];
        QCOMPARE(int(row.Id), entry[QLatin1String("id")].toInt());
        QCOMPARE(row.AttributeName, entry[QLatin1String("name")].toString());
        QCOMPARE(int(row.Value), entry[QLatin1String("value")].toInt());
        QCOMPARE(int(row.Worst), entry[QLatin1String("worst")].toInt());
        QCOMPARE(int(row.Threshold), entry[QLatin1String("thresh")].toInt());
        QCOMPARE(row.WhenFailed, WhenFailedText(entry[QLatin1String("when_failed")].toString()));
        // raw.value packs the min/max of temperatures: the text is the oracle.
        QCOMPARE(row.RawValue, FirstWord(entry[QLatin1String("raw")][QLatin1String("string")].toString()));
        // Each row carries its own copy of the disk's model and serial number, so they are checked
        // row by row and not just once on the data object.
        QCOMPARE(row.DeviceModel, data.SmartModelNumber);
        QCOMPARE(row.SerialNumber, data.SmartSerialNumber);
    }
}

// The leading number of an NVMe log value ("50 Celsius", "0%", "0x04").
qint64 LeadingNumber(const QString &value)
{
    // Base 0 lets toLongLong read "0x04" as hex 4, and the percent sign is removed first: "50
    // Celsius" gives 50, "0%" gives 0, "1 [512 KB]" gives 1. Text that is no number gives -1,
    // which no counter of the log can equal.
    const QString word = value.section(QLatin1Char(' '), 0, 0).remove(QLatin1Char('%'));
    bool ok = false;
    const qint64 number = word.toLongLong(&ok, 0);
    return ok ? number : -1;
}

// The parsed NVMe log against smartctl's "-a -j" of the same disk.
void CompareNvmeWithJson(const SmartData &data, const QByteArray &json)
{
    const QJsonObject root = CompareIdentityWithJson(data, json);
    QVERIFY(!root.isEmpty());
    if (QTest::currentTestFailed())
        return;

    // smartctl's text names of the health log and its JSON keys.
    const QList<QPair<QString, QString>> keys = {
        {"Critical Warning", "critical_warning"}, {"Temperature", "temperature"},
        {"Available Spare", "available_spare"}, {"Available Spare Threshold", "available_spare_threshold"},
        {"Percentage Used", "percentage_used"}, {"Data Units Read", "data_units_read"},
        {"Data Units Written", "data_units_written"}, {"Host Read Commands", "host_reads"},
        {"Host Write Commands", "host_writes"}, {"Controller Busy Time", "controller_busy_time"},
        {"Power Cycles", "power_cycles"}, {"Power On Hours", "power_on_hours"},
        {"Unsafe Shutdowns", "unsafe_shutdowns"}, {"Media and Data Integrity Errors", "media_errors"},
        {"Error Information Log Entries", "num_err_log_entries"},
        {"Warning  Comp. Temperature Time", "warning_temp_time"},
        {"Critical Comp. Temperature Time", "critical_comp_time"}};
    const QJsonObject log = root[QLatin1String("nvme_smart_health_information_log")].toObject();
    // Both sizes are held against the name list. A key that smartctl's JSON has and this list
    // lacks fails here, as does a line the parser dropped or added, and the loop can then index
    // safely by position.
    QCOMPARE(log.size(), keys.size());
    QCOMPARE(int(data.NvmeHealthList.size()), keys.size());
    for (int i = 0; i < keys.size(); ++i) {
        const monitor::NvmeHealthRecord &row = data.NvmeHealthList[size_t(i)];
        QCOMPARE(row.FieldName, keys[i].first);
        // A lookup of an absent key gives 0, and many fields of these logs are 0. Without this
        // check a misspelt key would pass unnoticed.
        QVERIFY2(log.contains(keys[i].second), qPrintable(keys[i].second));
        QCOMPARE(LeadingNumber(row.FieldValue), qint64(log[keys[i].second].toDouble()));
        QCOMPARE(row.ModelNumber, data.SmartModelNumber);
    }
}

// Exit codes of the recorded outputs (exit_codes.tsv); -1 when not listed.
int RecordedExitCode(const QString &file)
{
    // Each line is a file name, a tab and an exit code; lines that do not split into exactly two
    // fields are passed over. -1 tells keptReports() that there is nothing recorded to compare
    // with.
    for (const QByteArray &line : ReadSmartFixture(QStringLiteral("exit_codes.tsv")).split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() == 2 && fields[0] == file.toUtf8())
            return fields[1].toInt();
    }
    return -1;
}

SmartData ParsedText(const QByteArray &text, bool nvme = false)
{
    // Goes straight to the attribute parser, with no run and no LoadSmartData. The kind of disk is
    // therefore set by hand: the section markers in the text are not what decides between the two
    // tables here.
    SmartData data;
    data.SmartIsNvme = nvme;
    monitor::ParseSmartAttributes(text, data);
    return data;
}

// The column titles are what opens the attribute table: rows before this line are not read. Tests
// put it in front of handwritten rows, and it ends with a newline so a row can follow directly.
const QByteArray kAtaHead =
    "ID# ATTRIBUTE_NAME          FLAG     VALUE WORST THRESH TYPE      UPDATED  WHEN_FAILED RAW_VALUE\n";
// Opens the NVMe log in the same way, and doubles as the NVMe marker in sectionMarkers_data().
const QByteArray kNvmeHead = "SMART/Health Information (NVMe Log 0x02)\n";

} // namespace

// The tests enter the readers at different depths. keptReports() and runErrors() go through
// RunSmartctl and LoadSmartData with a fake runner, replays() uses the real smartctl,
// sampleLines() and tableRules() call the attribute parser alone, and sectionMarkers() and
// identity() call their own readers. Every test builds its own data object, so none depends on
// another having run.
class TestMonitorSmartParser : public QObject
{
    Q_OBJECT
private slots:
    void keptReports_data();
    void keptReports();
    void keptReportsAgainstJson_data();
    void keptReportsAgainstJson();
    void rowIdentity();
    void nvmeLog();
    void replays_data();
    void replays();
    void sampleLines_data();
    void sampleLines();
    void tableRules_data();
    void tableRules();
    void otherListStays();
    void sectionMarkers_data();
    void sectionMarkers();
    void runErrors_data();
    void runErrors();
    void identity_data();
    void identity();
    void fieldsAreCut();
};

void TestMonitorSmartParser::keptReports_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("nvme");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<bool>("available");
    QTest::addColumn<SmartVerdict>("verdict");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("error");

    const QString none;
    const QString unsupported = QString::fromLatin1(monitor::kSmartNotSupportedText);
    QTest::newRow("ATA disk") << "ata_hdd_a.txt" << 0 << false << "VZR-HDD-1000" << "ZR123456" << true
                              << SmartVerdict::Passed << 7 << none;
    QTest::newRow("ATA SSD") << "ata_ssd_a.txt" << 0 << false << "VZR-SSD-500" << "ZS555" << true
                             << SmartVerdict::Passed << 7 << none;
    // This report has no identity, no verdict and no table, yet it is not an error: the error text
    // stays empty and the verdict stays Unknown.
    QTest::newRow("capabilities only") << "ata_hdd_c.txt" << 0 << false << none << none << false
                                       << SmartVerdict::Unknown << 0 << none;
    // A failing disk is reported with exit code 8 but without an error text, and its 7 rows are
    // kept. Only SmartAvailable and the verdict tell it from the healthy one.
    QTest::newRow("ATA failing") << "ata_failed.txt" << 8 << false << "VZR-HDD-1000" << "ZR123456" << false
                                 << SmartVerdict::Failed << 7 << none;
    // The verdict is found even when it stands behind the table, and it comes from the text: the
    // exit code here is 0.
    QTest::newRow("FAILED after the table") << "ata_after_table.txt" << 0 << false << "VZR-HDD-1000"
                                            << "ZR123456" << false << SmartVerdict::Failed << 7 << none;
    QTest::newRow("ATA 190 and 194") << "ata_190_194.txt" << 0 << false << "VZR-HDD-1000" << "ZR123456"
                                     << true << SmartVerdict::Passed << 8 << none;
    QTest::newRow("NVMe") << "nvme_a.txt" << 0 << true << "QEMU NVMe Ctrl" << "NV987654" << true
                          << SmartVerdict::Passed << 17 << none;
    QTest::newRow("NVMe failing") << "nvme_failed.txt" << 8 << true << "QEMU NVMe Ctrl" << "NV987654" << false
                                  << SmartVerdict::Failed << 17 << none;
    QTest::newRow("NVMe critical warning") << "nvme_warning_a.txt" << 8 << true << "QEMU NVMe Ctrl" << "NV555000"
                                           << false << SmartVerdict::Failed << 17 << none;
    // Exit codes 1 and 2 both end in the same "not supported" sentence when the report holds no
    // SMART data, and nothing of the disk is filled in.
    QTest::newRow("USB without a device type") << "usb_a.txt" << 1 << false << none << none << false
                                               << SmartVerdict::Unknown << 0 << unsupported;
    QTest::newRow("USB bridge without pass-through") << "usb_sat12_a.txt" << 2 << false << none << none
                                                     << false << SmartVerdict::Unknown << 0 << unsupported;
    QTest::newRow("virtio disk") << "virtio_unknown_type.txt" << 1 << false << none << none << false
                                 << SmartVerdict::Unknown << 0 << unsupported;
}

void TestMonitorSmartParser::keptReports()
{
    QFETCH(QString, file);
    QFETCH(int, exitCode);
    QFETCH(bool, nvme);
    QFETCH(QString, model);
    QFETCH(QString, serial);
    QFETCH(bool, available);
    QFETCH(SmartVerdict, verdict);
    QFETCH(int, rows);
    QFETCH(QString, error);

    const QByteArray report = ReadSmartFixture(file);
    QVERIFY2(!report.isEmpty(), qPrintable(file));
    // The exit codes in the table above are written by hand. Where one was recorded with the
    // report, the two have to agree, so a typing error in a row shows up before it can mislead the
    // checks below.
    const int recorded = RecordedExitCode(file);
    if (recorded >= 0)
        QCOMPARE(exitCode, recorded);
    const monitor::SmartctlResult run = RunAnswered(report, exitCode);
    QCOMPARE(run.arguments, (QStringList{QStringLiteral("-a"), QStringLiteral("/dev/sda")}));
    QCOMPARE(run.exitCode, exitCode);

    // A previous disk's data must not show through.
    SmartData data;
    // Fills the object with values of an earlier disk. The rows that expect an empty model or an
    // Unknown verdict pass only if LoadSmartData resets these fields.
    data.SmartModelNumber = QStringLiteral("old model");
    data.SmartSerialNumber = QStringLiteral("old serial");
    data.SmartAvailable = true;
    data.verdict = SmartVerdict::Passed;
    monitor::LoadSmartData(run, data);
    QCOMPARE(data.errorText, error);
    QCOMPARE(data.exitStatus, exitCode);
    QCOMPARE(data.SmartIsNvme, nvme);
    QCOMPARE(data.SmartModelNumber, model);
    QCOMPARE(data.SmartSerialNumber, serial);
    QCOMPARE(data.SmartAvailable, available);
    QCOMPARE(data.verdict, verdict);
    // Only the list that belongs to the kind of disk is counted. The other one is not touched by a
    // successful load, which otherListStays() covers.
    QCOMPARE(int(nvme ? data.NvmeHealthList.size() : data.SmartAttributeList.size()), rows);
    if (!error.isEmpty())
        QVERIFY(data.SmartAttributeList.empty() && data.NvmeHealthList.empty());

    // Windows line ends read the same.
    QByteArray crlf = report;
    // Every line now ends with a carriage return. Left in place, it would stick to the model
    // number and turn the empty line that ends a table into a non-empty one, so the model and the
    // row count are compared again.
    crlf.replace("\n", "\r\n");
    SmartData again;
    monitor::LoadSmartData(RunAnswered(crlf, exitCode), again);
    QCOMPARE(again.SmartModelNumber, model);
    QCOMPARE(again.verdict, verdict);
    QCOMPARE(int(nvme ? again.NvmeHealthList.size() : again.SmartAttributeList.size()), rows);
}

void TestMonitorSmartParser::keptReportsAgainstJson_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("nvme");
    QTest::newRow("ATA disk") << "ata_hdd_a" << false;
    QTest::newRow("ATA SSD") << "ata_ssd_a" << false;
    QTest::newRow("NVMe") << "nvme_a" << true;
    QTest::newRow("NVMe critical warning") << "nvme_warning_a" << true;
}

void TestMonitorSmartParser::keptReportsAgainstJson()
{
    QFETCH(QString, file);
    QFETCH(bool, nvme);
    const QByteArray json = ReadSmartFixture(file + QStringLiteral(".json"));
    // The exit code is taken from smartctl's own JSON and handed to the fake run, because the
    // comparison later holds data.exitStatus against that same field.
    const int exitCode = QJsonDocument::fromJson(json)[QLatin1String("smartctl")][QLatin1String("exit_status")].toInt();
    SmartData data;
    monitor::LoadSmartData(RunAnswered(ReadSmartFixture(file + QStringLiteral(".txt")), exitCode), data);
    QCOMPARE(data.SmartIsNvme, nvme);
    if (nvme)
        CompareNvmeWithJson(data, json);
    else
        CompareWithJson(data, json);
}

void TestMonitorSmartParser::rowIdentity()
{
    // The first row is enough here: it shows that the lines above the table arrive in a record in
    // their cleaned form, for example "512 bytes logical/physical" as "512 bytes /physical".
    SmartData data;
    monitor::LoadSmartData(RunAnswered(ReadSmartFixture(QStringLiteral("ata_hdd_a.txt")), 0), data);
    QVERIFY(!data.SmartAttributeList.empty());
    const monitor::SmartAttributeRecord &row = data.SmartAttributeList.at(0);
    QCOMPARE(row.FirmwareVersion, QStringLiteral("2.5+"));
    QCOMPARE(row.UserCapacity, QStringLiteral("268 MB"));
    QCOMPARE(row.SectorSize, QStringLiteral("512 bytes /physical"));
    QCOMPARE(row.AtaVersion, data.SmartAtaVersion);
    QCOMPARE(row.LocalTime, QStringLiteral("Wed Dec 16 20:28:24 2026 UTC"));
    QCOMPARE(row.SmartSupport, QStringLiteral("Enabled"));
    QCOMPARE(row.OfflineCollectionStatus, QStringLiteral("Successfully Completed"));
    QCOMPARE(row.SelfTestExecutionStatus, QStringLiteral("Successfully Completed"));
    QCOMPARE(row.OfflineCollectionTime, QStringLiteral("288 seconds"));
    QCOMPARE(row.ShortTestPollingTime, QStringLiteral("2 minutes"));
    QCOMPARE(row.ExtendedTestPollingTime, QStringLiteral("54 minutes"));
    // A disk that lists no conveyance test leaves this field empty; it does not take over the
    // extended test's minutes.
    QCOMPARE(row.ConveyanceTestPollingTime, QString());
    QCOMPARE(row.Flag, QStringLiteral("0x0003"));
    QCOMPARE(row.Type, QStringLiteral("Pre-fail"));
    QCOMPARE(row.Updated, QStringLiteral("Always"));
}

void TestMonitorSmartParser::nvmeLog()
{
    SmartData data;
    monitor::LoadSmartData(RunAnswered(ReadSmartFixture(QStringLiteral("nvme_a.txt")), 0), data);
    QVERIFY(data.SmartIsNvme);
    // Names and leading numbers of the health log as smartctl printed it.
    const QList<QPair<QString, QString>> expected = {
        {"Critical Warning", "0x00"}, {"Temperature", "50 Celsius"}, {"Available Spare", "0%"},
        {"Available Spare Threshold", "0%"}, {"Percentage Used", "0%"}, {"Data Units Read", "1 [512 KB]"},
        {"Data Units Written", "0"}, {"Host Read Commands", "4"}, {"Host Write Commands", "0"},
        {"Controller Busy Time", "0"}, {"Power Cycles", "0"}, {"Power On Hours", "0"},
        {"Unsafe Shutdowns", "0"}, {"Media and Data Integrity Errors", "0"},
        {"Error Information Log Entries", "0"}, {"Warning  Comp. Temperature Time", "0"},
        {"Critical Comp. Temperature Time", "0"}};
    // The expected list keeps the order of the printed log, so the loop checks names and values by
    // position. The size is compared first, as the loop indexes the parsed list with it.
    QCOMPARE(int(data.NvmeHealthList.size()), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        const monitor::NvmeHealthRecord &row = data.NvmeHealthList[size_t(i)];
        QCOMPARE(row.FieldName, expected[i].first);
        // Values are stored as printed, unit and brackets included ("50 Celsius", "1 [512 KB]").
        // Cleaning them is a later step outside the parser.
        QCOMPARE(row.FieldValue, expected[i].second);
        QCOMPARE(row.ModelNumber, QStringLiteral("QEMU NVMe Ctrl"));
        QCOMPARE(row.SerialNumber, QStringLiteral("NV987654"));
        QCOMPARE(row.FirmwareVersion, QStringLiteral("7.2.22"));
        QCOMPARE(row.LocalTime, QStringLiteral("Sat Dec 19 09:23:15 2026 UTC"));
        QCOMPARE(row.MaxDataTransferSize, QStringLiteral("128 Pages"));
        QCOMPARE(row.Capacity, QStringLiteral("268 MB"));
        QCOMPARE(row.FormattedLbaSize, QStringLiteral("512 bytes"));
    }
    // The object starts empty, so this shows that NVMe lines are never filed as ATA rows.
    QVERIFY(data.SmartAttributeList.empty());
}

void TestMonitorSmartParser::replays_data()
{
    // The edit is a keyword that replays() compares literally. A new word here without a matching
    // branch there would replay the recording unedited, and only the expected line would reveal
    // it.
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("expectLine"); // a line smartctl prints for the edit

    QTest::newRow("as recorded") << "" << "190 Airflow_Temperature_Cel";
    QTest::newRow("pending sectors") << "slot 197" << "Current_Pending_Sector";
    QTest::newRow("status check fails") << "status" << "FAILED!";
    QTest::newRow("value under threshold") << "worn" << "FAILING_NOW";
    QTest::newRow("temperature 194") << "slot 194" << "194 Temperature_Celsius";
}

void TestMonitorSmartParser::replays()
{
    QFETCH(QString, edit);
    QFETCH(QString, expectLine);
    if (!HaveSmartctl())
        QSKIP("smartctl (smartmontools) is not installed");

    QByteArray debug = ReadSmartFixture(QStringLiteral("ata_replay.debug"));
    bool ok = false;
    // Current values and thresholds are two separate blocks of the recording. An added attribute
    // needs an entry in both, at the same slot and with the same id, so both are taken out here
    // and written back together below.
    platform::AtaBlock values = ReplayBlock(debug, replay::kAttributeValues, &ok);
    QVERIFY(ok);
    platform::AtaBlock thresholds = ReplayBlock(debug, replay::kAttributeThresholds, &ok);
    QVERIFY(ok);
    if (edit == QLatin1String("slot 197")) {
        // Slot 7 is the first one free in the recording, so the new row is printed last. The raw
        // value 80 is checked again at the end through back(), which relies on that place.
        replay::SetAttribute(values, 7, 197, 0x0012, 100, 100, 80);
        replay::SetThreshold(thresholds, 7, 197, 0);
    } else if (edit == QLatin1String("worn")) {
        // Lowers the value of attribute 5 in its own slot to 30, below its recorded threshold of
        // 36. The thresholds stay as they are, and smartctl itself turns the difference into
        // FAILING_NOW.
        replay::SetAttribute(values, 3, 5, 0x0003, 30, 30, 0); // threshold 36
    } else if (edit == QLatin1String("slot 194")) {
        // The raw value packs three numbers: 36 in the low 16 bits, 20 from bit 16 and 45 from bit
        // 32. smartctl prints them as "36 (Min/Max 20/45)", of which the parser keeps 36.
        replay::SetAttribute(values, 7, 194, 0x0022, 36, 45, 36 | (20ull << 16) | (45ull << 32));
        replay::SetThreshold(thresholds, 7, 194, 0);
    }
    // Each call returns a new report, so the second one has to work on the result of the first.
    // Both run for every row; for the unedited ones they put the same blocks back.
    debug = replay::WithBlock(debug, replay::kAttributeValues, values);
    debug = replay::WithBlock(debug, replay::kAttributeThresholds, thresholds);
    if (edit == QLatin1String("status"))
        debug = replay::WithFailingStatus(debug);

    const monitor::SmartctlResult text = RunReplay(debug, {QStringLiteral("-a")});
    QVERIFY2(text.errorText.isEmpty(), qPrintable(text.errorText));
    // Proves that the edit reached smartctl's output before any parsed value is judged. Otherwise
    // an edit without effect would still pass, since text and JSON would agree on the unedited
    // disk.
    QVERIFY2(text.text.contains(expectLine.toUtf8()), text.text.constData());
    const monitor::SmartctlResult json = RunReplay(debug, {QStringLiteral("-a"), QStringLiteral("-j")});
    // The text and the JSON come from two separate runs of the same replay. Equal exit codes are
    // needed, since the parsed exit status of the text run is compared with the one inside the
    // JSON.
    QCOMPARE(json.exitCode, text.exitCode);

    SmartData data;
    monitor::LoadSmartData(text, data);
    QVERIFY(data.errorText.isEmpty());
    QVERIFY(!data.SmartIsNvme);
    CompareWithJson(data, json.text);
    if (edit == QLatin1String("slot 197")) {
        QCOMPARE(data.SmartAttributeList.back().AttributeName, QStringLiteral("Current_Pending_Sector"));
        QCOMPARE(data.SmartAttributeList.back().RawValue, QStringLiteral("80"));
    }
    // The exit status is a set of bits, so the failing flag is tested with a mask; other bits may
    // be set beside it.
    if (edit == QLatin1String("status"))
        QVERIFY(data.exitStatus & monitor::SmartExitDiskFailing);
    // "PASSED" before the table is what SmartAvailable tells.
    QCOMPARE(data.SmartAvailable, data.verdict == SmartVerdict::Passed);
}

void TestMonitorSmartParser::sampleLines_data()
{
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");

    QTest::newRow("capacity in brackets") << QByteArray("User Capacity:    500,107,862,016 bytes [500 GB]\n")
                                          << "UserCapacity" << "500 GB";
    // The piece up to the comma is kept and the word "logical" is taken out, which leaves a blank
    // at the end. That blank is part of the expected value, as the field is not trimmed
    // afterwards.
    QTest::newRow("sector sizes") << QByteArray("Sector Sizes:     512 bytes logical, 4096 bytes physical\n")
                                  << "SectorSize" << "512 bytes ";
    QTest::newRow("one sector size") << QByteArray("Sector Size:      512 bytes logical/physical\n")
                                     << "SectorSize" << "512 bytes /physical";
    // Splitting at the last colon lands inside the brackets, after "current:". The result is the
    // speed in use, without the closing bracket, and the version "SATA 3.1" is not kept.
    QTest::newRow("SATA version after the last colon")
        << QByteArray("SATA Version is:  SATA 3.1, 6.0 Gb/s (current: 6.0 Gb/s)\n") << "SataVersion" << "6.0 Gb/s";
    // The key appears twice in a normal report, and the later line overwrites the earlier one:
    // "Enabled" remains, not "Available - device has SMART capability."
    QTest::newRow("last SMART support line")
        << QByteArray("SMART support is: Available - device has SMART capability.\nSMART support is: Enabled\n")
        << "SmartSupport" << "Enabled";
    QTest::newRow("model family") << QByteArray("Model Family:     Seagate Barracuda 7200.14 (AF)\n")
                                  << "ModelFamily" << "Seagate Barracuda 7200.14 (AF)";
    QTest::newRow("WWN") << QByteArray("LU WWN Device Id: 5 000c50 0a1b2c3d4\n") << "LuWwnDeviceId"
                         << "5 000c50 0a1b2c3d4";
    QTest::newRow("rotation") << QByteArray("Rotation Rate:    7200 rpm\n") << "RotationRate" << "7200 rpm";
    // The sentence runs on to a second, tab-indented line, and the field gets a short form of it
    // instead of the printed text.
    QTest::newRow("offline never started")
        << QByteArray("Offline data collection status:  (0x00)\tOffline data collection activity\n"
                      "\t\t\t\t\twas never started.\n")
        << "OfflineCollectionStatus" << "Never Started";
    // Unlike the offline status, this text has no short form, so the field stays empty and the
    // printed words are not copied.
    QTest::newRow("self-test still running keeps empty")
        << QByteArray("Self-test execution status:      ( 249)\tSelf-test routine in progress...\n")
        << "SelfTestExecutionStatus" << "";
    // The bare key must neither take its value from the next line nor put its own name into the
    // field.
    QTest::newRow("key without value") << QByteArray("Model Family:\n") << "ModelFamily" << "";
    // The three polling times are cleaned by their own lists of pieces.
    const QByteArray three = "recommended polling time: \t (   2) minutes.\n"
                             "recommended polling time: \t ( 5) minutes.\n"
                             "recommended polling time: \t ( 5) minutes.\n"
                             "recommended polling time: \t (   9) minutes.\n";
    QTest::newRow("short polling") << three << "ShortTestPollingTime" << "2 minutes";
    QTest::newRow("extended polling") << three << "ExtendedTestPollingTime" << "5 minutes";
    // The same "( 5) minutes." gives "5 minutes" for the extended test but keeps "( " here,
    // because this field's list of pieces does not cover that bracket with a single blank. The
    // fourth line, with 9, changes none of the three fields.
    QTest::newRow("conveyance keeps one blank") << three << "ConveyanceTestPollingTime" << "( 5 minutes";
    // Numbers with leading zeros are read as decimal: 036 is 36 and 045 is 45, where an octal
    // reading would give 30 and 37. Everything after the first word of the raw value is dropped.
    QTest::newRow("temperature row") << kAtaHead + "194 Temperature_Celsius 0x0022 036 045 000 Old_age Always - "
                                                   "36 (Min/Max 20/45)\n"
                                     << "row" << "194 Temperature_Celsius 36 45 0 36";
    QTest::newRow("NVMe temperature") << kNvmeHead + "Temperature:                        35 Celsius\n"
                                      << "nvme" << "Temperature=35 Celsius";
    QTest::newRow("NVMe percentage") << kNvmeHead + "Percentage Used:                    2%\n" << "nvme"
                                     << "Percentage Used=2%";
    // The two identity lines are cleaned differently: the capacity keeps what stands in the
    // brackets, while the LBA size is a bare number that gets " bytes" added.
    QTest::newRow("NVMe capacity and LBA size")
        << "Size/Capacity:                      1,000,204,886,016 [1.00 TB]\nFormatted LBA Size:  512\n"
           + kNvmeHead + "Temperature: 35 Celsius\n"
        << "nvme identity" << "1.00 TB/512 bytes";
}

void TestMonitorSmartParser::sampleLines()
{
    QFETCH(QByteArray, lines);
    QFETCH(QString, field);
    QFETCH(QString, value);

    // The field name also selects the way of checking: "nvme" compares name and value of the one
    // log line, "nvme identity" compares capacity and LBA size. Any other name falls through to
    // the ATA part.
    if (field.startsWith(QLatin1String("nvme"))) {
        const SmartData data = ParsedText(lines, true);
        QCOMPARE(int(data.NvmeHealthList.size()), 1);
        const monitor::NvmeHealthRecord &row = data.NvmeHealthList[0];
        QCOMPARE(field == QLatin1String("nvme") ? row.FieldName + QLatin1Char('=') + row.FieldValue
                                                : row.Capacity + QLatin1Char('/') + row.FormattedLbaSize,
                 value);
        return;
    }
    // The identity lines, then a one-row table that carries them.
    const SmartData data = ParsedText(field == QLatin1String("row") ? lines : lines + kAtaHead + "1 X\n");
    QCOMPARE(int(data.SmartAttributeList.size()), 1);
    const monitor::SmartAttributeRecord &row = data.SmartAttributeList[0];
    const QMap<QString, QString> fields = {
        {"UserCapacity", row.UserCapacity}, {"SectorSize", row.SectorSize}, {"SataVersion", row.SataVersion},
        {"SmartSupport", row.SmartSupport}, {"ModelFamily", row.ModelFamily}, {"LuWwnDeviceId", row.LuWwnDeviceId},
        {"RotationRate", row.RotationRate}, {"OfflineCollectionStatus", row.OfflineCollectionStatus},
        {"SelfTestExecutionStatus", row.SelfTestExecutionStatus},
        {"ShortTestPollingTime", row.ShortTestPollingTime}, {"ExtendedTestPollingTime", row.ExtendedTestPollingTime},
        {"ConveyanceTestPollingTime", row.ConveyanceTestPollingTime},
        {"row", QStringLiteral("%1 %2 %3 %4 %5 %6").arg(row.Id).arg(row.AttributeName).arg(row.Value)
                    .arg(row.Worst).arg(row.Threshold).arg(row.RawValue)}};
    // Looking up an unknown name in the map gives an empty string, which the rows that expect an
    // empty value would accept. This check catches a misspelt field name first.
    QVERIFY2(fields.contains(field), qPrintable(field));
    QCOMPARE(fields.value(field), value);
}

void TestMonitorSmartParser::tableRules_data()
{
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<bool>("nvme");
    QTest::addColumn<QStringList>("rows"); // "id name value worst thresh raw" or "name=value"
    QTest::addColumn<bool>("available");

    const QByteArray row1 = "  1 Raw_Read_Error_Rate 0x000f 118 099 006 Pre-fail Always - 171\n";
    const QByteArray row9 = "  9 Power_On_Hours 0x0032 090 090 000 Old_age Always - 9000\n";
    QTest::newRow("header not a row") << kAtaHead + row1 << false << QStringList{"1 Raw_Read_Error_Rate 118 99 6 171"}
                                      << false;
    // Rows are read only after the column titles. The first line looks exactly like a row but
    // stands before them, so nothing is collected.
    QTest::newRow("no rows before the header") << row1 + kAtaHead << false << QStringList{} << false;
    QTest::newRow("empty line ends the table")
        << kAtaHead + row1 + "\n" + row9 << false << QStringList{"1 Raw_Read_Error_Rate 118 99 6 171"} << false;
    // Only a line with no characters at all ends the table. One made of blanks is passed over, and
    // the row for attribute 9 behind it is still read.
    QTest::newRow("blank-only line is no row")
        << kAtaHead + row1 + "   \n" + row9 << false
        << QStringList{"1 Raw_Read_Error_Rate 118 99 6 171", "9 Power_On_Hours 90 90 0 9000"} << false;
    // Columns that are not there stay 0, and the raw value stays empty. The expected text
    // therefore ends in a blank, after the last number.
    QTest::newRow("short row fills what it has")
        << kAtaHead + "194 Temperature_Celsius 0x0022 036\n" << false << QStringList{"194 Temperature_Celsius 36 0 0 "}
        << false;
    // A column has to be a number as a whole: "12x" gives 0, not 12. The row is kept even though
    // its id is no number.
    QTest::newRow("words that are no numbers give 0")
        << kAtaHead + "x Name 0x0 abc 12x 7 Old_age Always - 5\n" << false << QStringList{"0 Name 0 0 7 5"} << false;
    QTest::newRow("raw value keeps its first word")
        << kAtaHead + "  9 Power_On_Hours 0x0032 090 090 000 Old_age Always - 12345h+12m+05.100s\n" << false
        << QStringList{"9 Power_On_Hours 90 90 0 12345h+12m+05.100s"} << false;
    // PASSED counts only on a line before the table. In the next case the same word is an
    // attribute name inside the table and leaves SmartAvailable false.
    QTest::newRow("PASSED before the table") << "result: PASSED\n" + kAtaHead + row1 << false
                                             << QStringList{"1 Raw_Read_Error_Rate 118 99 6 171"} << true;
    QTest::newRow("PASSED in the table is a row")
        << kAtaHead + "1 PASSED\n" << false << QStringList{"1 PASSED 0 0 0 "} << false;
    QTest::newRow("PASSED is case-sensitive") << "result: passed\n" + kAtaHead + row1 << false
                                              << QStringList{"1 Raw_Read_Error_Rate 118 99 6 171"} << false;
    QTest::newRow("table to the end without an empty line") << kAtaHead + row1 + row9.trimmed() << false
        << QStringList{"1 Raw_Read_Error_Rate 118 99 6 171", "9 Power_On_Hours 90 90 0 9000"} << false;
    // The empty line ends the log, so "Error: 1" is not collected even though it has the form of a
    // log line.
    QTest::newRow("NVMe lines after the heading")
        << "PASSED\n" + kNvmeHead + "Critical Warning:  0x00\nTemperature: 35 Celsius\n\nError: 1\n" << true
        << QStringList{"Critical Warning=0x00", "Temperature=35 Celsius"} << true;
    QTest::newRow("NVMe line without a value") << kNvmeHead + "Temperature:\n" << true
                                               << QStringList{"Temperature="} << false;
    // The value is the piece between the first and the second colon, so "12:30" loses its minutes.
    // Identity lines such as the SATA version go by the last colon instead.
    QTest::newRow("NVMe value cut at its second colon") << kNvmeHead + "Time: 12:30\n" << true
                                                        << QStringList{"Time=12"} << false;
    QTest::newRow("no NVMe heading, no lines") << QByteArray("Temperature: 35 Celsius\n") << true << QStringList{}
                                               << false;
    // The length is given because the text holds zero bytes, at which a plain string constructor
    // would stop. 11 bytes leave off the final newline, so the last line also ends with the
    // report. The titles are recognised behind the noise, and the unreadable line after them
    // becomes one row of zeros.
    QTest::newRow("binary noise") << QByteArray("\0\xff\x01ID#\n\0\0\xc3(\n", 11) << false
                                  << QStringList{"0  0 0 0 "} << false;
    QTest::newRow("empty report") << QByteArray() << false << QStringList{} << false;
}

void TestMonitorSmartParser::tableRules()
{
    QFETCH(QByteArray, report);
    QFETCH(bool, nvme);
    QFETCH(QStringList, rows);
    QFETCH(bool, available);

    const SmartData data = ParsedText(report, nvme);
    // Rows are turned into text and compared as one list, so a wrong count, order or column shows
    // up in the same comparison and no index can run past the end.
    QStringList got;
    if (nvme) {
        for (const monitor::NvmeHealthRecord &row : data.NvmeHealthList)
            got << row.FieldName + QLatin1Char('=') + row.FieldValue;
    } else {
        for (const monitor::SmartAttributeRecord &row : data.SmartAttributeList)
            got << QStringLiteral("%1 %2 %3 %4 %5 %6").arg(row.Id).arg(row.AttributeName).arg(row.Value)
                       .arg(row.Worst).arg(row.Threshold).arg(row.RawValue);
    }
    QCOMPARE(got, rows);
    QCOMPARE(data.SmartAvailable, available);
}

// Loads three reports into one object in turn. A successful load replaces only the list of its own
// kind, so the 7 ATA rows survive the NVMe report and its 17 lines survive the next ATA one.
// SmartIsNvme is what says which list is current; a failed run, by contrast, empties both.
void TestMonitorSmartParser::otherListStays()
{
    SmartData data;
    monitor::LoadSmartData(RunAnswered(ReadSmartFixture(QStringLiteral("ata_hdd_a.txt")), 0), data);
    QCOMPARE(int(data.SmartAttributeList.size()), 7);
    monitor::LoadSmartData(RunAnswered(ReadSmartFixture(QStringLiteral("nvme_a.txt")), 0), data);
    QVERIFY(data.SmartIsNvme);
    QCOMPARE(int(data.NvmeHealthList.size()), 17);
    QCOMPARE(int(data.SmartAttributeList.size()), 7);
    QCOMPARE(data.SmartAtaVersion, QString()); // identity texts belong to the report read last
    monitor::LoadSmartData(RunAnswered(ReadSmartFixture(QStringLiteral("ata_190_194.txt")), 0), data);
    QVERIFY(!data.SmartIsNvme);
    QCOMPARE(int(data.SmartAttributeList.size()), 8);
    QCOMPARE(int(data.NvmeHealthList.size()), 17);
}

void TestMonitorSmartParser::sectionMarkers_data()
{
    // "before" is the flag left by an earlier report and "after" the one expected once the text
    // was read. The rows start from the opposite value where a marker should change it, so an
    // untouched flag cannot pass for a recognised one.
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<bool>("before");
    QTest::addColumn<bool>("after");

    const QByteArray ata = "=== START OF READ SMART DATA SECTION ===\n";
    QTest::newRow("ATA marker") << ata << true << false;
    QTest::newRow("NVMe marker") << kNvmeHead << false << true;
    QTest::newRow("last marker wins: NVMe") << ata + kNvmeHead << false << true;
    QTest::newRow("last marker wins: ATA") << kNvmeHead + ata << true << false;
    // Without a marker the reader leaves the flag alone, whatever it was. A caller that reuses a
    // data object therefore keeps the earlier kind of disk.
    QTest::newRow("none keeps true") << QByteArray("Device Model: X\n") << true << true;
    QTest::newRow("none keeps false") << QByteArray() << false << false;
    QTest::newRow("case-sensitive") << QByteArray("start of read smart data section\n") << true << true;
}

void TestMonitorSmartParser::sectionMarkers()
{
    QFETCH(QByteArray, report);
    QFETCH(bool, before);
    QFETCH(bool, after);
    SmartData data;
    data.SmartIsNvme = before;
    monitor::ReadSmartSection(report, data);
    QCOMPARE(data.SmartIsNvme, after);
}

void TestMonitorSmartParser::runErrors_data()
{
    QTest::addColumn<bool>("started");
    QTest::addColumn<bool>("timedOut");
    QTest::addColumn<bool>("crashed");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QString>("error");

    const QByteArray head = "smartctl 7.3 2022-02-28 r5338 [x86_64-linux] (local build)\n\n";
    const QString rights = QString::fromLatin1(monitor::kSmartNeedsRootText);
    const QString unsupported = QString::fromLatin1(monitor::kSmartNotSupportedText);
    QTest::newRow("smartctl missing") << false << false << false << -1 << QByteArray()
                                      << QString::fromLatin1(monitor::kSmartctlMissingText);
    // The output is a complete, valid report, but a run that was stopped at the time limit is not
    // trusted: the error is set and none of the report is parsed.
    QTest::newRow("killed at the limit") << true << true << false << -1 << QByteArray(ReadSmartFixture("ata_hdd_a.txt"))
                                         << QString::fromLatin1(monitor::kSmartNoAnswerText);
    QTest::newRow("open refused") << true << false << false << 2
                                  << head + "Smartctl open device: /dev/sda [SAT] failed: Permission denied\n" << rights;
    QTest::newRow("not permitted") << true << false << false << 2
                                   << head + "Smartctl open device: /dev/sda failed: Operation not permitted\n" << rights;
    // The words "Permission denied" alone do not make it a rights error. Exit code 4 lacks the bit
    // with value 2 that is set when the device could not be opened, so the sentence is "not
    // supported" instead.
    QTest::newRow("denied text without the open bit is no rights error")
        << true << false << false << 4 << head + "Permission denied\n" << unsupported;
    QTest::newRow("unknown USB bridge") << true << false << false << 1
                                        << head + "/dev/sdb: Unknown USB bridge [0x1234:0x5678 (0x100)]\n"
                                        << unsupported;
    QTest::newRow("no SMART") << true << false << false << 4
                              << head + "Device Model: X\nSMART support is: Unavailable - device lacks SMART capability.\n"
                              << unsupported;
    // A crash has its own sentence, even though part of a report was already written.
    QTest::newRow("crashed") << true << false << true << -1 << QByteArray("SMART overall-health")
                             << QString::fromLatin1(monitor::kSmartctlBrokeText);
    QTest::newRow("mandatory command failed") << true << false << false << 2
                                              << QByteArray(ReadSmartFixture("usb_sat12_a.txt")) << unsupported;
}

void TestMonitorSmartParser::runErrors()
{
    QFETCH(bool, started);
    QFETCH(bool, timedOut);
    QFETCH(bool, crashed);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, output);
    QFETCH(QString, error);

    fakes::FakeDiskEnumerator disks;
    disks.nodes[0] = QStringLiteral("/dev/sda");
    disks.geometry[0].valid = true;
    fakes::FakeProcessRunner runner;
    // nextResult is not tied to any arguments, unlike the answers list used elsewhere. That lets
    // the same outcome serve both runs of this test, the one for LoadSmartData and the one behind
    // GetDiskIdentityFromSmart.
    runner.nextResult.started = started;
    runner.nextResult.timedOut = timedOut;
    // The finished flag is derived so that a row cannot claim a run that both finished and timed
    // out, or one that finished without having started.
    runner.nextResult.finished = started && !timedOut;
    runner.nextResult.crashed = crashed;
    runner.nextResult.exitCode = exitCode;
    runner.nextResult.standardOutput = output;
    platform::ScopedDisks diskScope(&disks);
    platform::ScopedProcesses processScope(&runner);

    SmartData data;
    // Leaves traces of an earlier disk in every kind of member, both lists included. After an
    // error all of them have to be gone, so that old rows are never shown beside a new error
    // sentence.
    data.SmartModelNumber = QStringLiteral("old");
    data.SmartAvailable = true;
    data.SmartAttributeList.resize(3);
    data.NvmeHealthList.resize(2);
    data.verdict = SmartVerdict::Passed;
    monitor::LoadSmartData(monitor::RunSmartctl(0), data);
    QCOMPARE(data.errorText, error);
    QVERIFY(data.SmartAttributeList.empty() && data.NvmeHealthList.empty());
    QVERIFY(!data.SmartAvailable);
    QCOMPARE(data.verdict, SmartVerdict::Unknown);
    QCOMPARE(data.SmartModelNumber, QString());
    // The exit status is kept only for a run that ended by itself; -1 marks one that never
    // started, was stopped or crashed.
    QCOMPARE(data.exitStatus, started && !timedOut && !crashed ? exitCode : -1);

    // The identity read says the same and keeps no texts.
    const monitor::SmartIdentity identity = monitor::GetDiskIdentityFromSmart(0);
    // The identity reader is more lenient than the full one: a disk without SMART can still print
    // its model, so "not supported" is no error here. An unknown USB bridge is the exception,
    // because smartctl never reached the disk and there is no identity to read.
    if (error == QLatin1String(monitor::kSmartNotSupportedText) && !output.contains("Unknown USB bridge")) {
        QVERIFY(identity.errorText.isEmpty()); // a report came: whatever identity it holds
    } else {
        QCOMPARE(identity.errorText, error);
        QVERIFY(identity.model.isEmpty() && identity.serial.isEmpty());
    }
}

void TestMonitorSmartParser::identity_data()
{
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("firmware");

    QTest::newRow("ATA disk") << ReadSmartFixture("ata_hdd_a.txt") << "VZR-HDD-1000" << "ZR123456" << "2.5+";
    QTest::newRow("NVMe") << ReadSmartFixture("nvme_a.txt") << "QEMU NVMe Ctrl" << "NV987654" << "7.2.22";
    QTest::newRow("virtio") << ReadSmartFixture("virtio_unknown_type.txt") << "" << "" << "";
    // Reading stops at the firmware line, so the serial number behind it is not seen and stays
    // empty. A report that printed these lines in another order would lose whatever comes later.
    QTest::newRow("firmware line ends the read")
        << QByteArray("Device Model: A\nFirmware Version: 1\nSerial Number: S\n") << "A" << "" << "1";
    QTest::newRow("data section ends the read")
        << QByteArray("Device Model: A\n=== START OF READ SMART DATA SECTION ===\nSerial Number: S\n") << "A" << ""
        << "";
    // Only the text after the last colon is kept, so a value that holds colons itself is
    // shortened: "AB:CD:12" becomes "12".
    QTest::newRow("value after the last colon") << QByteArray("Serial Number:    AB:CD:12\n") << "" << "12" << "";
    // Blanks, tabs and the carriage return around the value are removed, while the blank inside
    // "Disk 1" stays.
    QTest::newRow("trimmed") << QByteArray("Model Number:  \t Disk 1 \t\r\n") << "Disk 1" << "" << "";
}

void TestMonitorSmartParser::identity()
{
    QFETCH(QByteArray, report);
    QFETCH(QString, model);
    QFETCH(QString, serial);
    QFETCH(QString, firmware);
    // The text reader is tried alone first. If this part passes and the part below fails, the
    // cause lies in running smartctl or in finding the node, not in reading the lines.
    const monitor::SmartIdentity identity = monitor::ReadSmartIdentityText(report);
    QCOMPARE(identity.model, model);
    QCOMPARE(identity.serial, serial);
    QCOMPARE(identity.firmware, firmware);

    // Through a run, with the node smartctl was given.
    fakes::FakeDiskEnumerator disks;
    // Disk 3 with an NVMe node differs from the disk 0 and /dev/sda used by the other tests. The
    // answer is tied to this node, so the texts arrive only if the disk number was really looked
    // up.
    disks.nodes[3] = QStringLiteral("/dev/nvme0n1");
    disks.geometry[3].valid = true;
    fakes::FakeProcessRunner runner;
    runner.answers.push_back({{QStringLiteral("-a"), QStringLiteral("/dev/nvme0n1")}, report, 0});
    platform::ScopedDisks diskScope(&disks);
    platform::ScopedProcesses processScope(&runner);
    const monitor::SmartIdentity read = monitor::GetDiskIdentityFromSmart(3);
    QCOMPARE(read.model, model);
    QCOMPARE(read.serial, serial);
    QCOMPARE(read.firmware, firmware);
}

void TestMonitorSmartParser::fieldsAreCut()
{
    // 200 two-byte characters: a 127-byte field holds 63 of them, never half.
    const QString longName = QString(200, QChar(0x00e9));
    // The long name takes 400 bytes in UTF-8. A cut at 127 bytes would fall inside a character,
    // since 127 / 2 = 63.5, so the text has to end after 63 whole characters, or 126 bytes.
    const QByteArray report = "Model Family: " + longName.toUtf8() + "\n" + kAtaHead + "1 "
                              + QByteArray(400, 'N') + "\n";
    const SmartData data = ParsedText(report);
    QCOMPARE(int(data.SmartAttributeList.size()), 1);
    QCOMPARE(data.SmartAttributeList[0].ModelFamily, QString(63, QChar(0x00e9)));
    // Attribute names have a larger limit than identity texts: 255 of the 400 letters remain, and
    // as each is one byte, the cut can use the full length.
    QCOMPARE(data.SmartAttributeList[0].AttributeName, QString(255, QLatin1Char('N')));
}

// Starts the tests with a QCoreApplication only, which is enough for the process and JSON classes
// used here. The .moc include has to follow the class, because the generated code refers to its
// definition.
QTEST_GUILESS_MAIN(TestMonitorSmartParser)
#include "tst_monitor_smart_parser.moc"
