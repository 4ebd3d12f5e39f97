// The SMART report and the SMART Status page's picture: reports of real
// smartctl replays and kept NVMe outputs read back with poppler's tools
// (page size and count, text in layout order, embedded fonts, pictures,
// colours sampled from the rendered page), a table of scales, figures and
// lists, and the two buttons of the real main window with the save question
// answered, the self-test log read first and the file opened.
#include "drive_monitor/mainwindow/MainWindow.h"

#include "drive_monitor/MonitorStartup.h"
#include "drive_monitor/MonitorState.h"
#include "drive_monitor/app/SmallMessageDlg.h"
#include "drive_monitor/mainwindow/SmartReport.h"
#include "drive_monitor/mainwindow/SmartStatus.h"
#include "drive_monitor/smart/SmartDisplayNames.h"
#include "drive_monitor/smart/SmartctlJob.h"
#include "platform/FontSubstitutes.h"

#include "FakeDesktop.h"
#include "FakePlatform.h"
#include "MonitorSmartReplay.h"
#include "MonitorWindowMachine.h"
#include "ProgramOutput.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

Q_DECLARE_METATYPE(monitor::SmartData)

namespace {

// Looks for two of the tools; pdfinfo, pdfimages and pdffonts, used below, come in the same
// poppler-utils package.
bool HavePoppler()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()
           && !QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty();
}

QString Poppler(const QString &tool, const QStringList &arguments)
{
    return RunProgram(tool, arguments);
}

// Page 0 means the whole document; a number limits -f and -l to that one page. The closing "-"
// makes pdftotext write to its standard output, and -layout keeps the cells of a table row on one
// line, which the searches for whole rows rely on.
QString TextOf(const QString &pdf, int page = 0)
{
    QStringList args{QStringLiteral("-layout")};
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    // NFKC turns the ligatures of the text ("ﬂ") back into letters.
    return Poppler(QStringLiteral("pdftotext"), args << pdf << QStringLiteral("-")).normalized(QString::NormalizationForm_KC);
}

// Gives -1 when pdfinfo reports no page count, as for an unreadable file, so a failure can't be
// mistaken for a number of pages.
int PagesOf(const QString &pdf)
{
    const QString info = Poppler(QStringLiteral("pdfinfo"), {pdf});
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The report's pictures as pdfimages lists them: "width x height" each.
QStringList ImagesOf(const QString &pdf)
{
    QStringList sizes;
    const QStringList lines = Poppler(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}).split('\n');
    // The first two lines are the column titles and a rule. After them the fields are page,
    // number, type, width and height. Testing the type drops the "smask" lines, which transparent
    // pictures add and which would otherwise be counted as pictures.
    for (const QString &line : lines.mid(2)) {
        const QStringList f = line.simplified().split(' ');
        if (f.size() > 4 && f[2] == QLatin1String("image"))
            sizes << f[3] + QLatin1Char('x') + f[4];
    }
    return sizes;
}

// The first page rendered at 50 dpi.
QImage RenderedPage(const QString &pdf, const QString &dir)
{
    const QString prefix = dir + QStringLiteral("/page");
    Poppler(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-png"),
                                         QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                         QStringLiteral("1"), pdf, prefix});
    // pdftoppm pads the page number by the length of the document, so both spellings of page 1 are
    // tried. If neither exists the result is a null image, which the caller can test.
    for (const QString &name : {QStringLiteral("-1.png"), QStringLiteral("-01.png")})
        if (QFile::exists(prefix + name))
            return QImage(prefix + name);
    return {};
}

enum class Ink { Red, Green, Black };

// Whether a pixel of `ink` lies in the report rectangle (device units
// inside the margins) of the page rendered at 50 dpi; small text is
// smoothed there, so the hue counts, not the exact colour.
bool HasInk(const QImage &page, const QRect &area, Ink ink)
{
    // 1200 device units make an inch and 50 pixels do too, so 24 units are one pixel, after
    // margins of 20 pt at the left and 10 pt at the top. Top 7500 gives 6.94 + 312.5 = 319, and
    // the bottom of a 200-unit area there, 7699, gives 327.
    const auto px = [](double units, double marginPt) { return int(marginPt * 50 / 72 + units * 50 / 1200); };
    for (int y = px(area.top(), 10); y <= px(area.bottom(), 10) && y < page.height(); ++y)
        for (int x = px(area.left(), 20); x <= px(area.right(), 20) && x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            const int r = c.red(), g = c.green(), b = c.blue();
            // The limits are distances between channels, so smoothed strokes still count: a
            // half-covered red of 255, 128, 128 passes because 255 > 128 + 80. The greys around
            // black text have nearly equal channels and count as neither red nor green.
            if ((ink == Ink::Red && r > g + 80 && r > b + 80) || (ink == Ink::Green && g > r + 40 && g > b + 40)
                || (ink == Ink::Black && r < 90 && g < 90 && b < 90))
                return true;
        }
    return false;
}

// The result points to `data` and doesn't copy it, so the caller's object must live until the
// report is written. The temperature text is fixed and not read from `data`: 31 °C, or 31 * 9 / 5
// + 32 = 87 °F. A unit other than "F" gives the Celsius text.
SmartReportInputs InputsFor(const monitor::SmartData &data, const QString &unit = QString())
{
    SmartReportInputs inputs;
    inputs.smart = &data;
    inputs.unitSetting = unit;
    inputs.temperatureText = unit == QLatin1String("F") ? QStringLiteral("87°F") : QStringLiteral("31°C");
    inputs.healthPercent = 100;
    inputs.performancePercent = 100;
    inputs.performanceText = QStringLiteral("100%");
    inputs.lastSelfTestKind = QStringLiteral("Short Self-test");
    inputs.lastSelfTestResult = QStringLiteral("Successfully Completed");
    return inputs;
}

// `words` in this order in `text`.
bool InOrder(const QString &text, const QStringList &words, QString *missing)
{
    // The search goes on behind the last match, so a word listed twice must occur twice. That is
    // how "Failed" for the status and "Failed" for the health are told apart. `missing` is written
    // only on failure and names the first word not found in its place.
    int at = 0;
    for (const QString &word : words) {
        const int found = text.indexOf(word, at);
        if (found < 0) {
            *missing = word;
            return false;
        }
        at = found + word.size();
    }
    return true;
}

// The order matters, because InOrder() walks the list through the text of the page from top to
// bottom.
const QStringList kAtaLabels{"Spindlewarde", "S.M.A.R.T. Report", "Disk Information:", "Make:", "Model Number:",
                             "Serial Number:", "Firmware Version:", "Capacity:", "Sector Size:", "Rotation Rate:",
                             "ATA Version:", "SATA Version:", "Local", "SMART Status:", "Current Temperature:",
                             "Performance:", "Health:", "Self Test Details:", "Short Self-test:",
                             "Estimated Completion Time:", "Extended Self-test:", "Last Run Self-test:",
                             "Last Self-Test Result:", "S.M.A.R.T. Details", "ID", "Attribute Name", "Status",
                             "Value", "Worst", "Threshold", "Raw Value"};
// NVMe disks have no make, rotation rate, ATA or SATA version and no self-test block here. Their
// table has one "Values" column in place of value, worst, threshold and raw value.
const QStringList kNvmeLabels{"Spindlewarde", "S.M.A.R.T. Report", "Disk Information:", "Model Number:",
                              "Serial Number:", "Firmware Version:", "Capacity:", "Sector Size:", "Local",
                              "Maximum Data Transfer Size:", "SMART Status:", "Current Temperature:",
                              "Performance:", "Health:", "S.M.A.R.T. Details:", "ID", "Attribute Name", "Values"};
const char kFooter[] = "The information contained in this report has been generated by the Spindlewarde";

// Joins the caption and the proposed name of a save question into one entry for comparison. With
// an empty second part the bar is left out as well.
QString Row(const QString &a, const QString &b = {})
{
    return b.isEmpty() ? a : a + QLatin1Char('|') + b;
}

} // namespace

// The data come from replays run through smartctl, from kept outputs and from records built by
// hand; the cases that need smartctl skip without it. Some cases call WriteSmartReport() directly,
// others click the buttons of a MainWindow and answer its save question through the static hook
// AskSaveFileName. Their lambdas capture locals by reference, so the hook is cleared at the end of
// the case.
class TestMonitorSmartReport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        InitMonitorPictures();
        platform::InstallFontSubstitutes();
        gMonitor.SettingsRegPath = MonitorProductKeyPath();
        // A skip in initTestCase() skips the whole class, so the cases themselves need not ask for
        // poppler again.
        if (!HavePoppler())
            QSKIP("poppler-utils are not installed");
    }
    void init()
    {
        // The scale and the last self-test are global and windowReport changes the latter, so each
        // row starts from known values.
        gMonitor.Scale = 1.0f;
        gMonitor.LastSelfTestKind.clear();
        gMonitor.LastSelfTestResult.clear();
    }

    void ataReports_data();
    void ataReports();
    void nvmeReport_data();
    void nvmeReport();
    void colours();
    void temperatureRow_data();
    void temperatureRow();
    void thirtyRowsTakeTwoPages();
    void variants_data();
    void variants();
    void unwritableFolder();
    void proposedName_data();
    void proposedName();
    void windowReport_data();
    void windowReport();
    void withoutSmartNothingAsked();
    void failingDiskReport();
    void screenshot_data();
    void screenshot();
};

void TestMonitorSmartReport::ataReports_data()
{
    QTest::addColumn<bool>("failing");
    QTest::addColumn<QString>("unit");
    QTest::newRow("healthy replay") << false << "C";
    QTest::newRow("failing replay") << true << "C";
    QTest::newRow("healthy replay in °F") << false << "F";
}

void TestMonitorSmartReport::ataReports()
{
    QFETCH(bool, failing);
    QFETCH(QString, unit);
    if (!HaveSmartctl())
        QSKIP("smartctl is not installed");
    const QByteArray debug = EditedReplay({}, failing);
    const monitor::SmartData data = LoadedData(RunReplayed(debug));
    // A failing disk says no "PASSED": its data are not "available" to the
    // window, but the report of them is drawn all the same.
    QVERIFY(!data.SmartAttributeList.empty());
    QCOMPARE(data.verdict, failing ? monitor::SmartVerdict::Failed : monitor::SmartVerdict::Passed);
    // The same replay is read a second time as JSON, so the expected figures come from smartctl
    // itself and not from the parser that filled `data`.
    const QJsonObject json = QJsonDocument::fromJson(RunReplayed(debug, {"-a", "-j"}).text).object();
    const QJsonArray table = json["ata_smart_attributes"].toObject()["table"].toArray();
    QCOMPARE(table.size(), int(data.SmartAttributeList.size()));

    QTemporaryDir dir;
    const QString pdf = dir.filePath("report.pdf");
    // WriteSmartReport() returns the error text; an empty string means the file was written.
    QCOMPARE(WriteSmartReport(pdf, InputsFor(data, unit)), QString());
    QVERIFY(Poppler("pdfinfo", {pdf}).contains("(A4)"));
    QCOMPARE(PagesOf(pdf), 1);
    const QString text = TextOf(pdf);
    QString missing;
    QVERIFY2(InOrder(text, kAtaLabels, &missing), qPrintable(missing));
    QVERIFY(text.contains(kFooter));
    // The verdict is smartctl's own (its JSON of the same run), and a failing
    // disk's health says so too.
    QCOMPARE(json["smart_status"].toObject()["passed"].toBool(), !failing);
    QStringList order{json["model_name"].toString(), json["serial_number"].toString(),
                      failing ? "Failed" : "Passed", unit == "F" ? "87°F" : "31°C", failing ? "Failed" : "Good"};
    for (const QJsonValue &entry : table) {
        const QJsonObject row = entry.toObject();
        const int id = row["id"].toInt();
        const QString name = row["name"].toString().replace('_', ' ');
        // Only the first word of the raw string is a number to compare: "31 (Min/Max 20/45)" gives
        // 31.
        const qint64 raw = row["raw"].toObject()["string"].toString().section(' ', 0, 0).toLongLong();
        // The temperature attribute fails from 50 °C on, whatever its threshold. Others fail when
        // the value is at or under a threshold above 0: 5 against 10 fails, while a threshold of 0
        // never does. Both are judged on the Celsius figure, before the conversion to °F a few
        // lines on.
        const bool hot = id == 194 && raw >= 50;
        const bool failed = hot || (row["thresh"].toInt() > 0 && row["value"].toInt() <= row["thresh"].toInt());
        order << QString::number(id) << monitor::SmartDisplayNames::Ata(name, quint32(id), "MainWindow")
              << (failed ? "Failed" : "OK")
              << QString::number(id == 194 && unit == "F" ? raw * 9 / 5 + 32 : raw);
    }
    QVERIFY2(InOrder(text, order, &missing), qPrintable(missing));
    // Every font is embedded.
    const QStringList fonts = Poppler("pdffonts", {pdf}).split('\n', Qt::SkipEmptyParts).mid(2);
    // With an empty list the loop below would check nothing and pass.
    QVERIFY(!fonts.isEmpty());
    for (const QString &font : fonts)
        QVERIFY2(font.contains(QRegularExpression("\\byes\\s+(yes|no)\\s+(yes|no)\\s+\\d+")), qPrintable(font));
}

void TestMonitorSmartReport::nvmeReport_data()
{
    QTest::addColumn<QString>("unit");
    QTest::newRow("°C") << "C";
    QTest::newRow("°F") << "F";
}

void TestMonitorSmartReport::nvmeReport()
{
    QFETCH(QString, unit);
    const monitor::SmartData data = LoadedFixture(ReadSmartFixture("nvme_a.txt"));
    QVERIFY(data.SmartIsNvme && !data.NvmeHealthList.empty());
    QTemporaryDir dir;
    const QString pdf = dir.filePath("nvme.pdf");
    QCOMPARE(WriteSmartReport(pdf, InputsFor(data, unit)), QString());
    QCOMPARE(PagesOf(pdf), 1);
    const QString text = TextOf(pdf);
    QString missing;
    QVERIFY2(InOrder(text, kNvmeLabels, &missing), qPrintable(missing));
    // Model, serial number and verdict stand above the table, so they come first in the expected
    // order.
    QStringList order{data.NvmeHealthList.front().ModelNumber, data.NvmeHealthList.front().SerialNumber, "Passed"};
    // The ID column of the NVMe table is a plain row count from 0, not a number from the disk.
    int n = 0;
    for (const monitor::NvmeHealthRecord &row : data.NvmeHealthList) {
        const QString name = monitor::SmartDisplayNames::Nvme(row.FieldName, "MainWindow");
        // Worked on as a copy, since remove() changes the string. "31 Celsius" becomes "31", which
        // can then be converted for °F.
        QString value = QString(row.FieldValue).remove("Celsius").trimmed();
        if (name.contains("Temperature") && unit == "F")
            value = QString::number(monitor::FahrenheitOf(monitor::IntegerOr0(value)));
        // Only the first word of the value is looked for, so a size in brackets behind a count is
        // left out of the comparison.
        order << QString::number(n++) << name << value.section(' ', 0, 0);
    }
    QVERIFY2(InOrder(text, order, &missing), qPrintable(missing));
}

void TestMonitorSmartReport::colours()
{
    if (!HaveSmartctl())
        QSKIP("smartctl is not installed");
    monitor::SmartData data = LoadedData(RunReplayed(EditedReplay({})));
    QVERIFY(data.SmartAttributeList.size() > 2);
    // The second row fails by its threshold; the first stays black.
    data.SmartAttributeList[1].Value = 5;
    // 5 against a threshold of 10 is a failure by the threshold rule. Id 1 keeps the special rule
    // for temperature, id 194, out of it.
    data.SmartAttributeList[1].Threshold = 10;
    data.SmartAttributeList[1].Id = 1;
    QTemporaryDir dir;
    const QString pdf = dir.filePath("colours.pdf");
    QCOMPARE(WriteSmartReport(pdf, InputsFor(data)), QString());
    const QImage page = RenderedPage(pdf, dir.path());
    QVERIFY(!page.isNull());
    // Set this variable to keep the rendered page for a look by eye; without it the picture goes
    // with the temporary folder.
    const QString shots = qEnvironmentVariable("SX_SCREENSHOT_DIR");
    if (!shots.isEmpty() && QDir().mkpath(shots))
        QVERIFY(page.save(shots + QStringLiteral("/smart_report_page.png")));
    const Ink red = Ink::Red, green = Ink::Green, black = Ink::Black;
    // "Good" and "Passed" in dark green.
    QVERIFY(HasInk(page, QRect(3100, 4400, 600, 200), green));
    QVERIFY(HasInk(page, QRect(3100, 3800, 600, 200), green));
    // Row 1: the value on in red; row 0 black.
    QVERIFY(HasInk(page, QRect(4000, 7500, 2500, 200), red));
    QVERIFY(!HasInk(page, QRect(4000, 7250, 2500, 200), red));
    QVERIFY(HasInk(page, QRect(4000, 7250, 2500, 200), black));
}

void TestMonitorSmartReport::temperatureRow_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("shown");
    // All four figures are converted, not just the raw one: 100 gives 212, the threshold 0 gives
    // 32 and 35 gives 63 + 32 = 95.
    QTest::newRow("35 °F") << "F" << "35" << "194 Temperature OK 212 212 32 95";
    QTest::newRow("35 °C") << "C" << "35" << "194 Temperature OK 100 100 0 35";
    QTest::newRow("49 OK") << "C" << "49" << "OK 100 100 0 49";
    // 49 and 50 are the two sides of the limit. In °F the same row shows 122, but the verdict
    // still comes from the 50.
    QTest::newRow("50 Failed") << "C" << "50" << "Failed 100 100 0 50";
    QTest::newRow("50 °F still judged in °C") << "F" << "50" << "Failed 212 212 32 122";
}

void TestMonitorSmartReport::temperatureRow()
{
    QFETCH(QString, unit);
    QFETCH(QString, raw);
    QFETCH(QString, shown);
    // Built by hand with a single attribute, so the row sits at the known height of row 0 and no
    // smartctl is needed.
    monitor::SmartData data;
    monitor::SmartAttributeRecord row;
    row.DeviceModel = QStringLiteral("Disk");
    row.Id = 194;
    row.AttributeName = QStringLiteral("Temperature_Celsius");
    row.Value = row.Worst = 100;
    row.Threshold = 0;
    row.RawValue = raw;
    data.SmartAttributeList.push_back(row);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("temperature.pdf");
    QCOMPARE(WriteSmartReport(pdf, InputsFor(data, unit)), QString());
    const QString text = TextOf(pdf).simplified();
    QVERIFY2(text.contains(shown), qPrintable(text));
    // Red from the status on when it failed.
    if (shown.startsWith("Failed")) {
        const QImage page = RenderedPage(pdf, dir.path());
        QVERIFY(HasInk(page, QRect(4000, 7250, 4000, 200), Ink::Red));
        // The left part of the row, with id and name, stays free of red even when the row failed.
        QVERIFY(!HasInk(page, QRect(0, 7250, 3000, 200), Ink::Red));
    }
}

void TestMonitorSmartReport::thirtyRowsTakeTwoPages()
{
    if (!HaveSmartctl())
        QSKIP("smartctl is not installed");
    QVector<ReplaySlot> edits;
    // The raw values 1000 to 1029 are unique in the text, so each one marks its row. Ids start at
    // 1, because smartctl leaves out a table slot with id 0.
    for (int slot = 0; slot < 30; ++slot)
        edits.push_back({slot, quint8(slot + 1), quint64(1000 + slot)});
    const monitor::SmartData data = LoadedData(RunReplayed(EditedReplay(edits)));
    QCOMPARE(int(data.SmartAttributeList.size()), 30);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("thirty.pdf");
    QCOMPARE(WriteSmartReport(pdf, InputsFor(data)), QString());
    QCOMPARE(PagesOf(pdf), 2);
    const int first = ReportRowsOnFirstPage(false);
    // 23 rows fit on the first page, which leaves 7 for the second. Row 22 with raw value 1022 is
    // the last on page 1, and row 23 with 1023 the first on page 2.
    QCOMPARE(first, 23);
    for (int page = 1; page <= 2; ++page) {
        const QString text = TextOf(pdf, page);
        QString missing;
        QVERIFY2(InOrder(text, {"Spindlewarde", "S.M.A.R.T. Report", "ID", "Attribute Name", "Raw Value"}, &missing),
                 qPrintable(missing));
        QVERIFY(text.contains(kFooter));
        // Every raw value on exactly one page, on the page its row falls on.
        for (int n = 0; n < 30; ++n)
            QCOMPARE(text.contains(QString::number(1000 + n)), (n < first) == (page == 1));
        // Nothing below the footer line's start but the footer itself.
        const QString tail = text.mid(text.indexOf(kFooter));
        for (int n = 0; n < 30; ++n)
            QVERIFY(!tail.contains(QString::number(1000 + n)));
    }
    // The rules, logo and icon on both pages.
    QCOMPARE(ImagesOf(pdf).size(), 6);
}

void TestMonitorSmartReport::variants_data()
{
    QTest::addColumn<float>("scale");
    QTest::addColumn<int>("health");
    QTest::addColumn<int>("performance");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("images");
    QTest::addColumn<QStringList>("texts");

    // The icon's upper 37 rows and the upper-left 250 x 300 of the larger
    // watermark are what the page shows of them.
    const QStringList base{"225x300", "170x48", "48x37"};
    QTest::newRow("scale 1") << 1.0f << 100 << 100 << "Short Self-test" << base
                             << QStringList{"Good", "100%", "Short Self-test", "Successfully Completed"};
    // A scale without a picture folder of its own loses the watermark and the logo but keeps the
    // icon, and the report is still written. The "x" is any kind that isn't empty.
    QTest::newRow("scale 1.1: icon only") << 1.1f << 100 << 100 << "x" << QStringList{"48x37"} << QStringList{"Good"};
    QTest::newRow("scale 1.75: 144-DPI")
        << 1.75f << 100 << 100 << "x" << QStringList{"250x300", "170x48", "48x37"} << QStringList{"Good"};
    QTest::newRow("health 41") << 1.0f << 41 << 100 << "x" << base << QStringList{"Good"};
    // 40 is the lowest health still called "Good"; 39 is "Bad".
    QTest::newRow("health 40") << 1.0f << 40 << 50 << "x" << base << QStringList{"Good"};
    QTest::newRow("health 39") << 1.0f << 39 << 100 << "x" << base << QStringList{"Bad"};
    // An empty kind stands for a self-test log that gave no answer. Both lines then say "Not
    // Available", and neither is left blank.
    QTest::newRow("log without answer") << 1.0f << 100 << 100 << "" << base
                                        << QStringList{"Last Run Self-test: Not Available",
                                                       "Last Self-Test Result: Not Available"};
}

void TestMonitorSmartReport::variants()
{
    QFETCH(float, scale);
    QFETCH(int, health);
    QFETCH(int, performance);
    QFETCH(QString, kind);
    QFETCH(QStringList, images);
    QFETCH(QStringList, texts);
    const monitor::SmartData data = LoadedFixture(ReadSmartFixture("ata_hdd_a.txt"));
    QVERIFY(data.SmartAvailable);
    SmartReportInputs inputs = InputsFor(data);
    // The scale reaches the writer through its inputs, so gMonitor.Scale needn't be changed here.
    inputs.scale = scale;
    inputs.healthPercent = health;
    inputs.performancePercent = performance;
    inputs.performanceText = QString::number(performance) + "%";
    inputs.lastSelfTestKind = kind;
    if (kind.isEmpty())
        inputs.lastSelfTestResult.clear();
    QTemporaryDir dir;
    const QString pdf = dir.filePath("variant.pdf");
    QCOMPARE(WriteSmartReport(pdf, inputs), QString());
    QCOMPARE(ImagesOf(pdf), images);
    const QString text = TextOf(pdf).simplified();
    for (const QString &t : texts)
        QVERIFY2(text.contains(t), qPrintable(t + "\n" + text));
}

void TestMonitorSmartReport::unwritableFolder()
{
    const monitor::SmartData data = LoadedFixture(ReadSmartFixture("ata_hdd_a.txt"));
    QTemporaryDir dir;
    const QString pdf = dir.filePath("missing/folder/r.pdf");
    // The writer doesn't create missing folders: it returns an error text and leaves no file
    // behind.
    QVERIFY(!WriteSmartReport(pdf, InputsFor(data)).isEmpty());
    QVERIFY(!QFile::exists(pdf));
    // An empty list: the watermark alone, still a valid page.
    monitor::SmartData empty = data;
    // Only the list is emptied; the other fields keep their values, so the blank page follows from
    // the missing rows alone.
    empty.SmartAttributeList.clear();
    const QString blank = dir.filePath("blank.pdf");
    QCOMPARE(WriteSmartReport(blank, InputsFor(empty)), QString());
    QCOMPARE(PagesOf(blank), 1);
    QCOMPARE(ImagesOf(blank), QStringList{"225x300"});
    QVERIFY(TextOf(blank).trimmed().isEmpty());
}

void TestMonitorSmartReport::proposedName_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "ST1000DM003-1CH162" << "Vorlith Smart Report ST1000DM003-1CH162";
    // Slash, backslash and control character each become one underscore, so the model can't add a
    // folder to the proposed path: A/B\C with a trailing control character gives A_B_C_.
    QTest::newRow("slash and control") << "A/B\\C\x01" << "Vorlith Smart Report A_B_C_";
    QTest::newRow("empty list") << QString() << "Vorlith Smart Report ";
}

void TestMonitorSmartReport::proposedName()
{
    QFETCH(QString, model);
    QFETCH(QString, name);
    monitor::SmartData data;
    // isNull() and not isEmpty(): a null model stands for a list without rows, where the name ends
    // after its fixed part.
    if (!model.isNull()) {
        monitor::SmartAttributeRecord row;
        row.DeviceModel = model;
        data.SmartAttributeList.push_back(row);
    }
    QCOMPARE(ProposedReportName(data), name);
}

void TestMonitorSmartReport::windowReport_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<bool>("logAnswers");
    QTest::newRow("log read, report opened") << false << true;
    QTest::newRow("log unanswered") << false << false;
    QTest::newRow("cancelled") << true << true;
}

void TestMonitorSmartReport::windowReport()
{
    QFETCH(bool, cancel);
    QFETCH(bool, logAnswers);
    Machine machine;
    // Records the links instead of opening a viewer, and so tells when the report is finished.
    fakes::RecordingLinkOpener links;
    platform::ScopedLinks linkScope(&links);
    MainWindow window;
    QVERIFY(ReadsSettled(window, machine));
    QVERIFY(window.LastSmart.SmartAvailable);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("answer.pdf");
    QStringList asked;
    MainWindow::AskSaveFileName = [&](QWidget *parent, const QString &caption, const QString &name,
                                      const QString &filter) {
        asked << Row(caption, name) << filter << QString::number(parent == &window);
        return cancel ? QString() : pdf;
    };
    // Leftovers as from a disk looked at before. They must not reach the report of this one, above
    // all when its own log gives no answer.
    gMonitor.LastSelfTestKind = gMonitor.LastSelfTestResult = QStringLiteral("another disk's");
    // Queued only after the reads at the start have settled, for the log request that the click
    // causes. Without it that request stays unanswered and the report must be written all the
    // same.
    if (logAnswers)
        machine.runner.QueueAnswer({{"-l", "selftest", machine.disks.nodes[0]},
                                    ReadSmartFixture(QStringLiteral("ata_hdd_selftest.txt")), 0});
    QTest::mouseClick(window.ReportSaveButton, Qt::LeftButton);
    QCOMPARE(asked, (QStringList{"Save File|Vorlith Smart Report " + window.LastSmart.SmartAttributeList.front().DeviceModel,
                                 "*.pdf", "1"}));
    if (cancel) {
        QVERIFY(!QFile::exists(pdf));
        // A cancelled question leaves no pending path, or a later log read would write a report
        // nobody asked for.
        QCOMPARE(window.PendingReportPath, QString());
    } else {
        // The log is read between the question and the writing, so the report isn't there yet when
        // the click returns. Opening it is the last step, and after that the file can be read.
        QVERIFY(QTest::qWaitFor([&] { return !links.opened.isEmpty(); }));
        QCOMPARE(links.opened, QList<QUrl>{QUrl::fromLocalFile(pdf)});
        const QString text = TextOf(pdf).simplified();
        QVERIFY(text.contains(logAnswers ? "Last Run Self-test: Short Self-test" : "Last Run Self-test: Not Available"));
        QVERIFY(!text.contains("another disk's"));
    }
    MainWindow::AskSaveFileName = nullptr;
}

void TestMonitorSmartReport::withoutSmartNothingAsked()
{
    Machine machine;
    MainWindow window;
    QVERIFY(ReadsSettled(window, machine));
    // The flag is the only thing changed on a disk that was read normally. failingDiskReport has
    // the flag off too, but there the verdict is Failed and both buttons ask.
    window.LastSmart.SmartAvailable = false;
    int asked = 0;
    MainWindow::AskSaveFileName = [&](QWidget *, const QString &, const QString &, const QString &) {
        // Counts for both buttons, and the empty answer would end either of them if it did ask.
        ++asked;
        return QString();
    };
    QTest::mouseClick(window.ReportSaveButton, Qt::LeftButton);
    QTest::mouseClick(window.ScreenshotButton, Qt::LeftButton);
    QCOMPARE(asked, 0);
    MainWindow::AskSaveFileName = nullptr;
}

// smartctl calls the disk failing, so its health line says no "PASSED":
// the report is still offered and tells "Failed" for its status and its
// health (0, whatever its reallocated sectors give).
void TestMonitorSmartReport::failingDiskReport()
{
    if (!HaveSmartctl())
        QSKIP("smartctl is not installed");
    // Slot 3 becomes attribute 5 with a raw value of 80, so there are reallocated sectors to work
    // a health from. The failed verdict must override that and give 0.
    const monitor::SmartctlResult failing = RunReplayed(EditedReplay({{3, 5, 80}}, true));
    // The exit code is a set of bits, so the one for a failing disk is masked out and other bits
    // may be set beside it.
    QVERIFY(failing.ran && (failing.exitCode & monitor::SmartExitDiskFailing));
    Machine machine;
    // Exchanged before the window is built, because its first reads already use these answers.
    // Only those for the first disk change.
    for (auto &answer : machine.runner.answers)
        if (answer.arguments.last() == machine.disks.nodes[0]) {
            answer.output = failing.text;
            answer.exitCode = failing.exitCode;
        }
    fakes::RecordingLinkOpener links;
    platform::ScopedLinks linkScope(&links);
    MainWindow window;
    QVERIFY(ReadsSettled(window, machine));
    QVERIFY(!window.LastSmart.SmartAvailable);
    QCOMPARE(window.LastSmart.verdict, monitor::SmartVerdict::Failed);
    QCOMPARE(ReportHealthPercent(window.LastSmart), 0);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("failing.pdf");
    QString shot;
    MainWindow::AskSaveFileName = [&](QWidget *, const QString &, const QString &, const QString &filter) {
        // One hook serves both buttons and tells them apart by the filter. `shot` is filled only
        // when the picture's question comes, so an empty `shot` below means it was never asked.
        return filter == QLatin1String("*.pdf") ? pdf : (shot = dir.filePath("failing.jpg"));
    };
    QTest::mouseClick(window.ReportSaveButton, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !links.opened.isEmpty(); }));
    const QString text = TextOf(pdf).simplified();
    QVERIFY2(text.contains("SMART Status: Failed"), qPrintable(text));
    QVERIFY2(text.contains("Health: Failed"), qPrintable(text));
    QVERIFY(text.contains("Reallocated Sectors Count") || text.contains("Reallocated"));
    QTest::mouseClick(window.ScreenshotButton, Qt::LeftButton);
    QVERIFY(!shot.isEmpty() && !QImage(shot).isNull());
    MainWindow::AskSaveFileName = nullptr;
}

void TestMonitorSmartReport::screenshot_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("written");
    QTest::newRow("jpg") << "graph.jpg" << true;
    QTest::newRow("png") << "graph.png" << true;
    QTest::newRow("no known extension") << "graph" << false;
    QTest::newRow("unwritable folder") << "missing/graph.jpg" << false;
}

void TestMonitorSmartReport::screenshot()
{
    QFETCH(QString, name);
    QFETCH(bool, written);
    Machine machine;
    MainWindow window;
    window.show();
    // The page has to be shown and laid out, as the saved picture is compared with its size.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(ReadsSettled(window, machine));
    ClickNavigation(window, QStringLiteral("smart"));
    // Waits a second time, as going to the SMART page may start reads of its own.
    QVERIFY(ReadsSettled(window, machine));
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QStringList asked;
    MainWindow::AskSaveFileName = [&](QWidget *parent, const QString &caption, const QString &proposed,
                                      const QString &filter) {
        // The picture's question has no parent window, unlike that of the report, where the parent
        // is the main window.
        asked << Row(caption, proposed) << filter << QString::number(parent == nullptr);
        return path;
    };
    QTest::mouseClick(window.ScreenshotButton, Qt::LeftButton);
    QCOMPARE(asked, (QStringList{Row("Save File", GraphAttributeName), "JPEG (*.jpg);", "1"}));
    // Guards the comparison above: with an empty graph name it would pass with no name proposed at
    // all.
    QVERIFY(!GraphAttributeName.isEmpty());
    QCOMPARE(QFile::exists(path), written);
    SmallMessageDlg *message = nullptr;
    // The message is a top-level window that the test has no pointer to, so it is looked for among
    // the visible ones. A successful save must show none.
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *m = qobject_cast<SmallMessageDlg *>(top); m && m->isVisible())
            message = m;
    if (written) {
        const QImage image(path);
        QCOMPARE(image.size(), window.m_pSmartStatus->size());
        QVERIFY(!message);
    } else {
        QVERIFY(message);
        QVERIFY2(message->textEdit->toPlainText().startsWith("The picture could not be saved: "),
                 qPrintable(message->textEdit->toPlainText()));
        // Closed here, or the search in a later row could find this message and take it for its
        // own.
        message->close();
    }
    MainWindow::AskSaveFileName = nullptr;
}

QTEST_MAIN(TestMonitorSmartReport)
#include "tst_monitor_smart_report.moc"
