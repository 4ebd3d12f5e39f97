// The display names of smartctl's attribute and field names, rule by rule
// and at the edges where rules overlap; the status of an attribute row; the
// cleaning of NVMe values for the table and for the history.
#include "drive_monitor/smart/SmartDisplayNames.h"

#include <QtTest>

using namespace monitor;

// Three independent tests, each fed by its "_data" slot. They work on plain strings and numbers,
// with no smartctl and no kept report, so an odd expected text here, such as one with a trailing
// blank, states the exact output of the naming and cleaning functions.
class TestMonitorSmartNames : public QObject
{
    Q_OBJECT

private slots:
    void displayNames_data();
    void displayNames();
    void attributeStatus_data();
    void attributeStatus();
    void nvmeValues_data();
    void nvmeValues();
};

void TestMonitorSmartNames::displayNames_data()
{
    QTest::addColumn<bool>("nvme");
    QTest::addColumn<QString>("name"); // as smartctl prints it
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("shown");
    // The row label carries the id as well as the name, because one name is tested under several
    // ids: "Unknown_Attribute" appears from 170 to 175, and the name alone would give six rows the
    // same label.
    const auto ata = [](const char *name, int id, const char *shown) {
        QTest::addRow("ATA %d %s", id, name) << false << QString::fromLatin1(name) << id << QString::fromLatin1(shown);
    };
    // NVMe fields have no attribute number. The 0 only fills the id column, and displayNames()
    // does not use it for these rows.
    const auto nvme = [](const char *name, const char *shown) {
        QTest::addRow("NVMe %s", name) << true << QString::fromLatin1(name) << 0 << QString::fromLatin1(shown);
    };
    // Every ATA rule with the name smartctl 7.3 prints for its attribute.
    ata("Raw_Read_Error_Rate", 1, "Raw Read Error Rate");
    ata("Spin_Up_Time", 3, "Spin Up Time");
    ata("Start_Stop_Count", 4, "Start Stop Count");
    ata("Reallocated_Sector_Ct", 5, "Reallocated Sector Count");
    ata("Reallocated_Sector_Count", 5, "Reallocated Sector Count");
    ata("Seek_Error_Rate", 7, "Seek Error Rate");
    ata("Power_On_Hours", 9, "Power On Hours");
    ata("Spin_Retry_Count", 10, "Spin Retry Count");
    ata("Calibration_Retry_Count", 11, "Calibration Retry Count");
    ata("Power_Cycle_Count", 12, "Power Cycle Count");
    ata("Power-Off_Retract_Count", 192, "Power-Off Retract Count");
    ata("Load_Cycle_Count", 193, "Load Cycle Count");
    ata("Temperature_Celsius", 194, "Temperature");
    ata("Reallocated_Event_Count", 196, "Reallocated Event Count");
    ata("Current_Pending_Sector", 197, "Current Pending Sector Count");
    ata("Offline_Uncorrectable", 198, "Offline Uncorrectable");
    ata("UDMA_CRC_Error_Count", 199, "UDMA CRC Error Count");
    ata("Multi_Zone_Error_Rate", 200, "Multi Zone Error Rate");
    // For a name smartctl does not know, the id decides the text: 170 to 174 each have their own,
    // and 175 shows that other ids just keep the name with blanks.
    ata("Unknown_Attribute", 170, "Available Reserved Space");
    ata("Unknown_Attribute", 171, "SSD Program Fail Count");
    ata("Unknown_Attribute", 172, "SSD Erase Fail Count");
    ata("Unknown_Attribute", 173, "SSD Wear Leveling Count");
    ata("Unknown_Attribute", 174, "Unexpected power loss count");
    ata("Unknown_Attribute", 175, "Unknown Attribute");
    ata("Throughput_Performance", 2, "Throughput Performance");
    ata("Read_Channel_Margin", 6, "Read Channel Margin");
    ata("Seek_Time_Performance", 8, "Seek Time Performance");
    ata("Soft_Read_Error_Rate", 13, "Soft Read Error Rate");
    ata("Runtime_Bad_Block", 183, "Runtime Bad Block");
    // The blank at the end belongs to the expected text. QCOMPARE compares exactly, so trimming
    // either side would break this row.
    ata("End-to-End_Error", 184, "End-to-End Error ");
    ata("Reported_Uncorrect", 187, "Reported Uncorrectable Errors");
    ata("Command_Timeout", 188, "Command Timeout");
    ata("High_Fly_Writes", 189, "High Fly Writes");
    ata("Airflow_Temperature_Cel", 190, "Airflow Temperature Cel");
    ata("G-Sense_Error_Rate", 191, "G-Sense Error Rate");
    ata("Hardware_ECC_Recovered", 195, "Hardware ECC Recovered");
    // Attribute 200 was listed above as "Multi_Zone_Error_Rate" with another result: the printed
    // name picks the text here, not the id.
    ata("Write_Error_Rate", 200, "Write Error Rate");
    ata("Head_Flying_Hours", 240, "Head Flying Hours");
    ata("Total_LBAs_Written", 241, "Total LBAs Written");
    ata("Total_LBAs_Read", 242, "Total LBAs Read");
    ata("Free_Fall_Sensor", 254, "Free Fall Sensor");
    // Where rules meet: the earlier rule wins, names without a rule stay.
    ata("Current_Pending_Sector_Count", 197, "Current Pending Sector Count");
    // A longer name that contains a known one takes the known one's text, so "_Expanded" is lost.
    ata("Total_LBAs_Written_Expanded", 241, "Total LBAs Written");
    ata("Vendor_Specific_Thing", 201, "Vendor Specific Thing");
    // The id alone is not enough: 171 gives "SSD Program Fail Count" only together with
    // "Unknown_Attribute". This name differs, so it stays as printed apart from its underscores.
    ata("Unknown_SSD_Attribute", 171, "Unknown SSD Attribute");
    ata("Free_Fall_Event_Count", 254, "Free Fall Event Count");
    // Rules are case-sensitive. The lower-case name misses the rule that shortens
    // "Temperature_Celsius" to "Temperature" and only has its underscore replaced.
    ata("temperature_celsius", 194, "temperature celsius");

    nvme("Critical Warning", "Critical Warning");
    nvme("Temperature", "Temperature");
    nvme("Available Spare", "Available Spare");
    // This name begins with the whole of "Available Spare", so it shows that the shorter rule does
    // not swallow the threshold field.
    nvme("Available Spare Threshold", "Available Spare Threshold");
    nvme("Percentage Used", "Percentage Used");
    nvme("Data Units Read", "Data Units Read");
    nvme("Data Units Written", "Data Units Written");
    nvme("Host Read Commands", "Host Read Commands");
    nvme("Host Write Commands", "Host Write Commands");
    nvme("Controller Busy Time", "Controller Busy Time");
    nvme("Power Cycles", "Power Cycles");
    nvme("Power On Hours", "Power On Hours");
    nvme("Unsafe Shutdowns", "Unsafe Shutdowns");
    nvme("Media and Data Integrity Errors", "Media and Data Integrity Errors");
    nvme("Error Information Log Entries", "Error Information Log Entries");
    // A field that merely contains "Temperature" is shown as "Temperature": both the sensor line
    // and the warning time end up with that text. The two blanks in "Warning  Comp." are how
    // smartctl prints the name.
    nvme("Temperature Sensor 1", "Temperature");
    nvme("Warning  Comp. Temperature Time", "Temperature");
    nvme("Namespace 1 Data Units", "Namespace 1 Data Units");
}

void TestMonitorSmartNames::displayNames()
{
    QFETCH(bool, nvme);
    QFETCH(QString, name);
    QFETCH(int, id);
    QFETCH(QString, shown);
    // ATA names get their underscores turned into blanks before the rules see them, while NVMe
    // names go in as printed. The branches need no braces, because QCOMPARE expands to a single
    // statement and the else still binds to this if.
    if (nvme)
        QCOMPARE(SmartDisplayNames::Nvme(name, "MainWindow"), shown);
    else
        QCOMPARE(SmartDisplayNames::Ata(AttributeNameWithBlanks(name), quint32(id), "MainWindow"), shown);
}

void TestMonitorSmartNames::attributeStatus_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("threshold");
    QTest::addColumn<QString>("raw");
    QTest::addColumn<bool>("failing");
    QTest::newRow("above threshold") << 9 << 100 << 0 << "9000" << false;
    // Reaching the threshold already counts as failing: 5 against 5 fails, 11 against 10 does not.
    QTest::newRow("equal to threshold") << 5 << 5 << 5 << "0" << true;
    QTest::newRow("below threshold") << 5 << 4 << 10 << "0" << true;
    // By the plain comparison 0 against 0 would fail, but a threshold of 0 means the attribute has
    // no limit, so the row stays healthy.
    QTest::newRow("0 with threshold 0") << 1 << 0 << 0 << "0" << false;
    QTest::newRow("one above") << 3 << 11 << 10 << "0" << false;
    QTest::newRow("194 at 49") << 194 << 100 << 0 << "49" << false;
    // Attribute 194 is judged by its raw temperature, and 50 is the first failing value. A raw
    // text that is no number does not fail, and the normalised value is ignored: 10 against a
    // threshold of 10 with raw 36 is still fine.
    QTest::newRow("194 at 50") << 194 << 100 << 0 << "50" << true;
    QTest::newRow("194 no number") << 194 << 100 << 0 << "-" << false;
    QTest::newRow("194 value at threshold") << 194 << 10 << 10 << "36" << false;
}

void TestMonitorSmartNames::attributeStatus()
{
    QFETCH(int, id);
    QFETCH(int, value);
    QFETCH(int, threshold);
    QFETCH(QString, raw);
    QFETCH(bool, failing);
    // Only the four fields that the table varies are filled in; the others keep their defaults,
    // and none of the expected results depends on them.
    SmartAttributeRecord row;
    row.Id = quint32(id);
    row.Value = quint32(value);
    row.Threshold = quint32(threshold);
    row.RawValue = raw;
    QCOMPARE(AtaAttributeFailing(row), failing);
}

void TestMonitorSmartNames::nvmeValues_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("stored");
    // Only the all-clear value loses its hex form. "0x04" in the next row keeps it, so the set
    // bits remain readable.
    QTest::newRow("hex zero") << "0x00" << "0" << "0";
    QTest::newRow("warning bits") << "0x04" << "0x04" << "0x04";
    QTest::newRow("bracketed size") << "1,234,567 [632 GB]" << "1234567" << "1234567";
    QTest::newRow("celsius") << "38 Celsius" << "38" << "38";
    QTest::newRow("celsius without blank") << "38Celsius" << "38" << "38";
    QTest::newRow("percent") << "100%" << "100" << "100";
    // Shown and stored text differ in this row alone: the percent sign goes at once but the
    // thousands comma stays for the table, and NvmeHistoryValue removes it for the history, giving
    // "1234".
    QTest::newRow("percent with thousands") << "1,234%" << "1,234" << "1234";
    QTest::newRow("thousands") << "12,345" << "12345" << "12345";
    QTest::newRow("quoted") << "\"7\"" << "7" << "7";
    QTest::newRow("blanks") << "  42  " << "42" << "42";
    QTest::newRow("empty") << "" << "" << "";
}

void TestMonitorSmartNames::nvmeValues()
{
    QFETCH(QString, value);
    QFETCH(QString, shown);
    QFETCH(QString, stored);
    QCOMPARE(CleanNvmeValue(value), shown);
    // The history function is given the cleaned text, never the raw one, so the expected stored
    // value is the result of both steps in this order.
    QCOMPARE(NvmeHistoryValue(CleanNvmeValue(value)), stored);
}

QTEST_GUILESS_MAIN(TestMonitorSmartNames)
#include "tst_monitor_smart_names.moc"
