// The SMART Status page: looks by scale and language, the attribute table
// filled from what the real smartctl prints for replayed disks (its own
// JSON the oracle of every status, name and value) and from kept NVMe
// reports, the day recorded in the history, the graph drawn from the
// history into the chart view, and the rows rebuilt in a new language from
// an lrelease-built catalogue, the result's verdict kept through the change.
// Pictures of the page at three scales.
#include "drive_monitor/mainwindow/SmartAttributeTable.h"
#include "drive_monitor/mainwindow/SmartStatus.h"

#include "drive_monitor/MonitorStartup.h"
#include "drive_monitor/MonitorState.h"
#include "drive_monitor/smart/AttributeHistory.h"
#include "drive_monitor/smart/SmartDisplayNames.h"
#include "drive_monitor/smart/SmartFigures.h"
#include "platform/FontSubstitutes.h"

#include "CatalogueFile.h"
#include "MonitorSmartReplay.h"

#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <QtTest>

using namespace QtCharts;
using monitor::SmartData;

namespace {

// The tests hand this fixed moment to the page as the time of the fill, so day names, section
// names and labels such as 19-Dec do not depend on the clock. Noon leaves room to add a minute and
// still be on the same day.
const QDateTime kToday(QDate(2026, 12, 19), QTime(12, 0, 0));

// Expected size in pixels for a design size at a given scale.
int S(int design, float scale)
{
    // The cast cuts the fraction off and does not round: a width of 150 at scale 1.25 is 187.5 and
    // gives 187. Rounding here would put expectations one pixel off.
    return int(float(design) * scale);
}

// One attribute slot as the replayed disk reports it.
struct Slot
{
    // An id of 0 marks an unused slot.
    quint8 id;
    quint8 value;
    quint8 threshold;
    // Needs more than 32 bits, since the raw field of an ATA attribute is six bytes wide.
    quint64 raw;
};

// The recorded debug report with its 30 attribute slots replaced by `edits`.
QByteArray ReplayWith(const QVector<Slot> &edits, bool failing)
{
    // Starts from a recorded report, so everything the edits do not touch stays as a real disk
    // gave it. The two attribute blocks are taken out, changed slot by slot and put back before
    // smartctl replays them.
    QByteArray debug = ReadSmartFixture(QStringLiteral("ata_replay.debug"));
    bool ok = false;
    platform::AtaBlock values = ReplayBlock(debug, replay::kAttributeValues, &ok);
    platform::AtaBlock thresholds = ReplayBlock(debug, replay::kAttributeThresholds, &ok);
    // The loop runs over all 30 slots and not just the edits, so nothing recorded survives behind
    // them. With the 18 proof slots, slots 18 to 29 are written with id 0, and the parsed list
    // must then hold exactly 18 attributes. Edits beyond the thirtieth would be dropped.
    for (int slot = 0; slot < 30; ++slot) {
        const Slot s = slot < edits.size() ? edits[slot] : Slot{0, 0, 0, 0};
        replay::SetAttribute(values, slot, s.id, s.id ? 0x0032 : 0, s.value, s.value, s.raw);
        // The threshold goes into the same slot under the same id as its value, so the two blocks
        // stay matched.
        replay::SetThreshold(thresholds, slot, s.id, s.threshold);
    }
    debug = replay::WithBlock(debug, replay::kAttributeValues, values);
    debug = replay::WithBlock(debug, replay::kAttributeThresholds, thresholds);
    // This changes just the disk's overall verdict. An attribute below its threshold has to come
    // from the edits, which is why callers pass the same flag to ProofSlots.
    return failing ? replay::WithFailingStatus(debug) : debug;
}

// The slots of the table's proof: sector counts with and without bad
// sectors, 170 to 175, a value at its threshold, a value 0 with threshold 0.
QVector<Slot> ProofSlots(bool failing)
{
    // Attribute 5 has a raw count of 8 in both variants, so its raw value is red in both, but its
    // value falls to 30, under the threshold 36, only in the failing one. Attribute 197 has a
    // count, 3, only when failing. Attribute 10 stands exactly at its threshold, 10 against 10,
    // and counts as failed in both; attribute 7, 0 against 0, does not.
    return {{1, 100, 6, 0},    {3, 95, 0, 0},       {4, 100, 20, 42},   {5, quint8(failing ? 30 : 100), 36, 8},
            {7, 0, 0, 0},      {9, 99, 0, 9000},    {10, 10, 10, 0},    {12, 100, 20, 77},
            {170, 100, 10, 0}, {171, 100, 0, 0},    {172, 100, 0, 0},   {173, 100, 0, 0},
            {174, 100, 0, 0},  {175, 100, 0, 0},    {194, 64, 0, 40},   {197, 100, 0, quint64(failing ? 3 : 0)},
            {198, 100, 0, 0},  {199, 200, 0, 0}};
}

QJsonObject JsonOf(const QByteArray &debug)
{
    // Runs smartctl on the same replayed bytes the page's data is read from, so any difference
    // lies in the reading or the table and not in the disk. Output that is not JSON gives an empty
    // object, which shows up as a table of the wrong size.
    return QJsonDocument::fromJson(RunReplayed(debug, {QStringLiteral("-a"), QStringLiteral("-j")}).text).object();
}

QJsonObject NvmeLogOf(const QString &jsonFixture)
{
    // A report without this log gives an empty object and no error, so the caller has to check for
    // it.
    return QJsonDocument::fromJson(ReadSmartFixture(jsonFixture))
        .object()[QLatin1String("nvme_smart_health_information_log")]
        .toObject();
}

// Fields of smartctl's NVMe text log by their JSON names.
QString JsonNameOf(const QString &field)
{
    // The keys must match the printed field names letter by letter, including the two blanks in
    // "Warning  Comp. Temperature Time".
    static const QHash<QString, QString> names{
        {"Critical Warning", "critical_warning"},
        {"Temperature", "temperature"},
        {"Available Spare", "available_spare"},
        {"Available Spare Threshold", "available_spare_threshold"},
        {"Percentage Used", "percentage_used"},
        {"Data Units Read", "data_units_read"},
        {"Data Units Written", "data_units_written"},
        {"Host Read Commands", "host_reads"},
        {"Host Write Commands", "host_writes"},
        {"Controller Busy Time", "controller_busy_time"},
        {"Power Cycles", "power_cycles"},
        {"Power On Hours", "power_on_hours"},
        {"Unsafe Shutdowns", "unsafe_shutdowns"},
        {"Media and Data Integrity Errors", "media_errors"},
        {"Error Information Log Entries", "num_err_log_entries"},
        {"Warning  Comp. Temperature Time", "warning_temp_time"},
        {"Critical Comp. Temperature Time", "critical_comp_time"},
    };
    // A field missing from the table gives an empty name. The caller's lookup in the log then
    // fails and prints the field, so a new field cannot slip through unchecked.
    return names.value(field);
}

QStringList ColumnTexts(const QTreeWidget &tree, int column)
{
    // One text per top-level row, in display order, so an index found in one column can be used in
    // the list of another.
    QStringList texts;
    for (int row = 0; row < tree.topLevelItemCount(); ++row)
        texts << tree.topLevelItem(row)->text(column);
    return texts;
}

QStringList ShownHeaders(const QTreeWidget &tree)
{
    // Hidden columns are left out because the tree keeps its 12 columns for ATA and NVMe alike;
    // the kind of disk shows in which of them are visible.
    QStringList shown;
    for (int column = 0; column < tree.columnCount(); ++column) {
        if (!tree.isColumnHidden(column))
            shown << tree.headerItem()->text(column);
    }
    return shown;
}

// A history of `values`, one day each, ending today.
void WriteHistory(const monitor::AttributeHistoryPaths &paths, const QString &key, const QVector<qint64> &values,
                  const QStringList &dayNames = {})
{
    // Days are written oldest first. With three values the offsets are -2, -1 and 0, which gives
    // 17, 18 and 19 December. When dayNames is given it replaces these names and must have at
    // least one entry for each value.
    for (int i = 0; i < values.size(); ++i) {
        const QDateTime day = kToday.addDays(i - values.size() + 1);
        const QString name = dayNames.isEmpty() ? monitor::HistoryDayName(day.date()) : dayNames[i];
        // A day has two parts: its line in the date list and its section of values. The graph goes
        // by the date list, so a section without its line would not be drawn.
        monitor::AppendHistoryDate(paths.dates, name);
        // The settings object lives for one turn of the loop, and its destructor writes the
        // section to disk, so the file is complete before the page reads it.
        QSettings settings(paths.sections, QSettings::IniFormat);
        settings.setValue(name + QLatin1Char('/') + key, QString::number(values[i]));
    }
}

QValueAxis *VerticalAxis(QChart *chart)
{
    // Gives null when there is no vertical axis, more than one, or one of another kind. Callers
    // can therefore check for a single value axis with one test.
    const QList<QAbstractAxis *> axes = chart->axes(Qt::Vertical);
    return axes.size() == 1 ? qobject_cast<QValueAxis *>(axes.first()) : nullptr;
}

QLineSeries *DataSeries(QChart *chart)
{
    // Relies on the data line being added to the chart before any other series; the graph of a
    // single day holds three.
    const QList<QAbstractSeries *> series = chart->series();
    return series.isEmpty() ? nullptr : qobject_cast<QLineSeries *>(series.first());
}

// A catalogue of `texts`, installed for the object's lifetime; the
// application posts the change to its windows.
class InstalledCatalogue
{
public:
    // Builds the catalogue and installs it at once. Installing tells the application of the
    // language change, which reaches the windows as a posted event, so a test has to run the event
    // loop before it looks at the page.
    explicit InstalledCatalogue(const QList<fakes::CatalogueText> &texts)
    {
        const QString qm = m_dir.filePath(QStringLiteral("de.qm"));
        // The steps depend on each other and the chain stops at the first that fails: the file
        // must exist before it is loaded, and be loaded before it is installed. Ok() reports the
        // outcome of the whole chain.
        m_ok = fakes::WriteCatalogue(qm, texts) && m_translator.load(qm)
               && QCoreApplication::installTranslator(&m_translator);
    }
    // Takes the translator out of the application before the member is destroyed. This does no
    // harm when the constructor never got as far as installing it.
    ~InstalledCatalogue() { QCoreApplication::removeTranslator(&m_translator); }
    bool Ok() const { return m_ok; }

private:
    // Declared before the translator, so it is destroyed after it: the catalogue file stays on
    // disk as long as the translator may be using it.
    QTemporaryDir m_dir;
    QTranslator m_translator;
    bool m_ok = false;
};

} // namespace

// Qt Test runs the private slots in the order of their declaration and calls a test once for each
// row of its _data slot. The rows share one history directory, the settings in gMonitor and the
// globals TemperatureChartView and GraphAttributeName, so each test builds its own page and
// cleanup() resets what would leak into the next row.
class TestMonitorSmartStatus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void looksByScale_data();
    void looksByScale();
    void ataRows_data();
    void ataRows();
    void nvmeRows_data();
    void nvmeRows();
    void recordsAndGraphsOnce();
    void oneDayValue_data();
    void oneDayValue();
    void manyDays_data();
    void manyDays();
    void graphWithoutDays();
    void languageChange();
    void languageKeepsResult_data();
    void languageKeepsResult();
    void pictures();

private:
    // Holds the history files of every test and is removed with the test object.
    QTemporaryDir m_history;
    SmartTableInputs InputsFor(const SmartData &data, const QString &unit = QString()) const
    {
        // Passes the report by its address, so the caller must keep it alive while the inputs are
        // in use. The tests do so by keeping the report in a local variable. A unit that is left
        // out is a null string.
        return {&data, unit, kToday, m_history.path(), QString()};
    }
};

void TestMonitorSmartStatus::initTestCase()
{
    // Runs once before all tests. A failed check here makes Qt Test skip every test function,
    // which is right for a missing history directory, since the fills would have nowhere to
    // record.
    InitMonitorPictures();
    platform::InstallFontSubstitutes();
    QVERIFY(m_history.isValid());
}

void TestMonitorSmartStatus::cleanup()
{
    // Runs after each data row, also after a failed one. Scale and language are set back because
    // tests such as manyDays change them and others, such as nvmeRows with its fixed column width
    // of 300, expect a scale of 1.
    gMonitor.Scale = 1.0f;
    gMonitor.SetLanguage(QStringLiteral("EN"));
    // Days left over from one row would turn the next row's one-day graph into one of several
    // days. Only plain files are deleted here, so a test that creates a directory has to remove it
    // itself.
    for (const QString &file : QDir(m_history.path()).entryList(QDir::Files))
        QFile::remove(m_history.filePath(file));
}

void TestMonitorSmartStatus::looksByScale_data()
{
    // The heading width is given as a design size and scaled in the test: 105 for Italian at 1.25
    // is 131.25 and is expected as 131. The font sizes are the final ones and are not scaled
    // again.
    QTest::addColumn<float>("scale");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("fontRule");
    QTest::addColumn<int>("headingWidth");
    QTest::newRow("1.0 English") << 1.0f << "EN" << "QHeaderView::section{font-size: 14px; }" << 112;
    QTest::newRow("1.0 Italian") << 1.0f << "IT" << "QHeaderView::section{font-size: 14px; }" << 105;
    QTest::newRow("1.25 Italian") << 1.25f << "IT" << "QHeaderView::section{font-size: 17px; }" << 105;
    QTest::newRow("1.25 Korean") << 1.25f << "KO" << "QHeaderView::section{font-size: 17px; }" << 100;
    QTest::newRow("1.25 French") << 1.25f << "FR" << "QHeaderView::section{font-size: 18px; }" << 97;
    QTest::newRow("1.5 Chinese") << 1.5f << "CN" << "QHeaderView::section{font-size: 22px; }" << 191;
    QTest::newRow("1.75 English") << 1.75f << "EN" << "" << 112;
    QTest::newRow("2.0 German") << 2.0f << "DE" << "QHeaderView::section{font-size: 25px; }" << 113;
    QTest::newRow("2.25 Spanish") << 2.25f << "ES" << "" << 117;
    QTest::newRow("2.5 Korean") << 2.5f << "KO" << "QHeaderView::section{font-size: 27px; }" << 100;
    QTest::newRow("3.0 Japanese") << 3.0f << "JA" << "QHeaderView::section{font-size: 28px; }" << 133;
}

void TestMonitorSmartStatus::looksByScale()
{
    QFETCH(float, scale);
    QFETCH(QString, language);
    QFETCH(QString, fontRule);
    QFETCH(int, headingWidth);
    // Both must be set before the page is built, because the constructor already fixes the style
    // sheet and the sizes compared below, before the page is shown.
    gMonitor.Scale = scale;
    gMonitor.SetLanguage(language);
    SmartStatus page(nullptr);
    QCOMPARE(page.objectName(), QStringLiteral("m_pSmartWgt"));
    // The whole style sheet is compared, so the order of its three parts matters as much as their
    // content.
    QCOMPARE(page.AttributeTree->styleSheet(), QStringLiteral("QHeaderView::section{color : #000000}") + fontRule
                                                   + QStringLiteral(".QTreeWidget{ border: 1px solid #e0d0e0;}"));
    QCOMPARE(page.TreeStringLbl->size(), QSize(S(headingWidth, scale), S(21, scale)));
    // Worked out in double because 23.5 cannot go through S(), which takes whole design sizes. At
    // scale 1.25 it is 29.375, cut to 29.
    QCOMPARE(page.SmartResultLabel->maximumHeight(), int(23.5 * double(scale)));
    QCOMPARE(page.AttributeTree->maximumHeight(), S(126, scale));
    QCOMPARE(page.AttributeTree->header()->maximumHeight(), S(28, scale));
    QCOMPARE(page.AttributeTree->columnWidth(1), S(150, scale));
    QCOMPARE(page.AttributeTree->focusPolicy(), Qt::NoFocus);
    QCOMPARE(page.AttributeTree->frameShape(), QFrame::NoFrame);
    QVERIFY(page.AttributeTree->verticalScrollBar()->styleSheet().contains(
        QStringLiteral(":/images/Resources/ScrollBar/scrollbar_body_pressed.png")));
    // The chart view is reached through a global pointer. Asking for the ancestor proves that it
    // belongs to this page and is not left from the page of an earlier row.
    QVERIFY(TemperatureChartView && page.isAncestorOf(TemperatureChartView));
    QCOMPARE(TemperatureChartView->size(), QSize(S(700, scale), S(220, scale)));
    QCOMPARE(page.palette().color(QPalette::Window), QColor(Qt::white));
    QCOMPARE(ShownHeaders(*page.AttributeTree),
             (QStringList{"     ID", "Attribute Name", "Status", "Value", "Worst", "Threshold", "Raw Value"}));
    // Five more columns exist than are shown. Hidden ones carry data too: for ATA rows column 7
    // holds the attribute's name as smartctl prints it, which is the key into the history.
    QCOMPARE(page.AttributeTree->columnCount(), 12);
    QCOMPARE(page.TreeStringLbl->text(), QStringLiteral("SMART Status : "));

    page.show();
    // A child widget counts as visible only once its window is shown, so checking before this
    // point would pass for the hidden widgets whatever their state.
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    for (QWidget *never : std::initializer_list<QWidget *>{page.ImageLabel, page.SaveReportButton, page.SerialNumberLbl,
                                                           page.SerialNunValueLbl, page.CapacityLbl,
                                                           page.CapcityValLbl, page.InterfaceLbl, page.InterfaceValLbl})
        QVERIFY2(!never->isVisible(), qPrintable(never->objectName()));
    QVERIFY(page.AttributeTree->isVisible() && TemperatureChartView->isVisible());
}

void TestMonitorSmartStatus::ataRows_data()
{
    // The Fahrenheit row repeats the healthy disk, so the unit is the one thing that differs
    // between the two.
    QTest::addColumn<bool>("failing");
    QTest::addColumn<QString>("unit");
    QTest::newRow("healthy") << false << "C";
    QTest::newRow("failing") << true << "";
    QTest::newRow("healthy, Fahrenheit") << false << "F";
}

void TestMonitorSmartStatus::ataRows()
{
    QFETCH(bool, failing);
    QFETCH(QString, unit);
    // The expected values come from running smartctl itself, so without it there is nothing to
    // compare with and the test is skipped, not failed.
    if (!HaveSmartctl())
        QSKIP("smartctl is not installed");
    const QByteArray debug = ReplayWith(ProofSlots(failing), failing);
    // smartctl reads the same replayed bytes twice: its text output goes through the program's own
    // parser, and its JSON serves as the expected result.
    const SmartData data = LoadedData(RunReplayed(debug));
    const QJsonArray table = JsonOf(debug)[QLatin1String("ata_smart_attributes")].toObject()[QLatin1String("table")].toArray();
    // Checks the count first: the unused slots with id 0 must not appear in the list. After this,
    // row i of the page can be compared with entry i of the JSON table.
    QCOMPARE(int(data.SmartAttributeList.size()), ProofSlots(failing).size());
    QCOMPARE(table.size(), int(data.SmartAttributeList.size()));

    SmartStatus page(nullptr);
    FillSmartAttributeTable(page, InputsFor(data, unit));
    const QTreeWidget &tree = *page.AttributeTree;
    QCOMPARE(tree.topLevelItemCount(), table.size());
    // Any unit other than "F" is taken as Celsius, including the empty one of the failing row.
    const bool fahrenheit = unit == QLatin1String("F");
    for (int i = 0; i < table.size(); ++i) {
        const QJsonObject oracle = table[i].toObject();
        const QTreeWidgetItem *row = tree.topLevelItem(i);
        const int id = oracle[QLatin1String("id")].toInt();
        // smartctl writes names with underscores. The page keeps them with blanks, and in this
        // form they are also the keys of the history.
        const QString name = oracle[QLatin1String("name")].toString().replace(QLatin1Char('_'), QLatin1Char(' '));
        // Goes through a variant to get 64 bits: toInt() would give 0 for a raw value too large
        // for an int.
        const qint64 raw = oracle[QLatin1String("raw")].toObject()[QLatin1String("value")].toVariant().toLongLong();
        QCOMPARE(row->text(0), QString::number(id));
        QCOMPARE(row->text(7), name);
        QCOMPARE(row->text(1), monitor::SmartDisplayNames::Ata(name, quint32(id), "MainWindow"));
        // The temperature is judged by its raw reading, from 50 degrees on as failed, and not by
        // its threshold. Here 40 is OK and shows as 104 in Fahrenheit. The value column is
        // converted as well: 64 * 9 / 5 is 115 in whole numbers, plus 32 gives 147.
        if (id == 194) {
            QCOMPARE(row->text(2), raw >= 50 ? QStringLiteral("FAILED") : QStringLiteral("OK"));
            QCOMPARE(row->text(6), QString::number(fahrenheit ? raw * 9 / 5 + 32 : raw));
            QCOMPARE(row->text(3), QString::number(fahrenheit ? 64 * 9 / 5 + 32 : 64));
        } else {
            // For the other rows smartctl's own judgement decides: "now" means that the value is
            // at or below its threshold at this moment, as 10 against 10 is for attribute 10.
            const bool failedNow = oracle[QLatin1String("when_failed")].toString() == QLatin1String("now");
            QCOMPARE(row->text(2), failedNow ? QStringLiteral("FAILED") : QStringLiteral("OK"));
            QCOMPARE(row->text(6), QString::number(raw));
            QCOMPARE(row->text(3), QString::number(oracle[QLatin1String("value")].toInt()));
            QCOMPARE(row->text(4), QString::number(oracle[QLatin1String("worst")].toInt()));
            QCOMPARE(row->text(5), QString::number(oracle[QLatin1String("thresh")].toInt()));
        }
        // Red goes by the name and a count above 0, not by the status: attribute 5 with its 8
        // sectors is red even on the healthy disk, where its status is OK. Only the raw value is
        // coloured; the attribute name stays black.
        const bool red = (name.contains(QLatin1String("Sector Ct")) || name.contains(QLatin1String("Pending Sector")))
                         && raw > 0;
        QCOMPARE(row->foreground(6).color(), red ? QColor(255, 0, 0) : QColor(Qt::black));
        QCOMPARE(row->foreground(1).color(), QColor(Qt::black));
        QCOMPARE(row->toolTip(1), row->text(1));
        QCOMPARE(row->sizeHint(2), QSize(12, 20));
    }
    // The rows the edits made: the names of 170 to 175, the threshold cases.
    const QStringList names = ColumnTexts(tree, 1);
    // Looks the names up in the whole column because the point is that they appear at all; the
    // loop above has already tied each name to its row.
    QVERIFY(names.contains(QStringLiteral("SSD Program Fail Count")));
    // smartctl names 175 itself; a name without a rule is shown as printed.
    QVERIFY(names.contains(QStringLiteral("Program Fail Count Chip")));
    QVERIFY(names.contains(QStringLiteral("Reallocated Sector Count")));
    const QStringList status = ColumnTexts(tree, 2);
    // The rows are found by the text of their id, so these checks do not depend on the order of
    // the slots.
    QCOMPARE(status[ColumnTexts(tree, 0).indexOf(QStringLiteral("10"))], QStringLiteral("FAILED"));
    QCOMPARE(status[ColumnTexts(tree, 0).indexOf(QStringLiteral("7"))], QStringLiteral("OK"));
    QCOMPARE(status[ColumnTexts(tree, 0).indexOf(QStringLiteral("5"))],
             failing ? QStringLiteral("FAILED") : QStringLiteral("OK"));
    QCOMPARE(ShownHeaders(tree),
             (QStringList{"     ID", "Attribute Name", "Status", "Value", "Worst", "Threshold", "Raw Value"}));
    // The fill leaves the first row selected, the one whose graph is drawn.
    QCOMPARE(tree.currentItem(), tree.topLevelItem(0));

    // The day's raw values in degrees Celsius, under the names with blanks.
    const monitor::AttributeHistoryPaths paths = monitor::HistoryPathsOf(m_history.path(), data.SmartSerialNumber, {});
    const QString day = monitor::HistoryDayName(kToday.date());
    // Holds for the Fahrenheit row too: the table shows 104 but the history keeps 40. Stored in
    // the shown unit, the values of one history would mix two scales after a change of unit.
    QCOMPARE(monitor::ReadHistoryValue(paths.sections, day, QStringLiteral("Temperature Celsius")), qint64(40));
    QCOMPARE(monitor::ReadHistoryValue(paths.sections, day, QStringLiteral("Power On Hours")), qint64(9000));
}

void TestMonitorSmartStatus::nvmeRows_data()
{
    // The exit code goes to the reader along with the text. In smartctl's exit status 8 is the bit
    // for a failing disk, so the report is complete and must still fill the table.
    QTest::addColumn<QString>("report");
    QTest::addColumn<QString>("json");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("healthy") << "nvme_a.txt" << "nvme_a.json" << 0;
    QTest::newRow("critical warning") << "nvme_warning_a.txt" << "nvme_warning_a.json" << 8;
}

void TestMonitorSmartStatus::nvmeRows()
{
    QFETCH(QString, report);
    QFETCH(QString, json);
    QFETCH(int, exitCode);
    const SmartData data = LoadedFixture(ReadSmartFixture(report), exitCode);
    QVERIFY(data.SmartIsNvme && !data.NvmeHealthList.empty());
    const QJsonObject log = NvmeLogOf(json);
    QVERIFY(!log.isEmpty());
    // Both units fill the same day of the same history. The second pass therefore also shows that
    // a fill in Fahrenheit leaves the stored values in Celsius.
    for (const QString &unit : {QStringLiteral("C"), QStringLiteral("F")}) {
        SmartStatus page(nullptr);
        FillSmartAttributeTable(page, InputsFor(data, unit));
        const QTreeWidget &tree = *page.AttributeTree;
        QCOMPARE(tree.topLevelItemCount(), int(data.NvmeHealthList.size()));
        QCOMPARE(ShownHeaders(tree), (QStringList{"     ID", "Attribute Name", "Values"}));
        // The name column is twice as wide as the 150 it has on a new page. The number is unscaled
        // because the scale is 1 here.
        QCOMPARE(tree.columnWidth(1), 300);
        const monitor::AttributeHistoryPaths paths = monitor::HistoryPathsOf(m_history.path(), data.SmartSerialNumber, {});
        for (int i = 0; i < tree.topLevelItemCount(); ++i) {
            const QTreeWidgetItem *row = tree.topLevelItem(i);
            // For NVMe rows the hidden column 3 holds the printed field name, and column 2 the
            // value; column 0 is just the row's index.
            const QString field = row->text(3);
            QCOMPARE(row->text(0), QString::number(i));
            const QString jsonName = JsonNameOf(field);
            QVERIFY2(log.contains(jsonName), qPrintable(field));
            const qint64 oracle = log[jsonName].toVariant().toLongLong();
            // Only readings in degrees are converted, not the minutes spent
            // above the warning temperatures.
            const bool temperature = field.startsWith(QLatin1String("Temperature"));
            bool ok = false;
            // Base 0 lets one call read both plain decimal values and those printed in hexadecimal
            // with a leading 0x.
            const qint64 shown = row->text(2).toLongLong(&ok, 0);
            QVERIFY2(ok, qPrintable(field + QLatin1String(": ") + row->text(2)));
            // The division is done in whole numbers, as on the page: 36 degrees give 324 / 5 = 64,
            // plus 32 makes 96.
            QCOMPARE(shown, temperature && unit == QLatin1String("F") ? oracle * 9 / 5 + 32 : oracle);
            // The history check covers values shown in decimal. The comparison is with the
            // unconverted value in either unit.
            if (!row->text(2).startsWith(QLatin1String("0x")))
                QCOMPARE(monitor::ReadHistoryValue(paths.sections, monitor::HistoryDayName(kToday.date()), field), oracle);
        }
    }
}

void TestMonitorSmartStatus::recordsAndGraphsOnce()
{
    // A fresh disk: one date line and one section; the graph is the cross
    // centred at today's value, labelled with today's date.
    const SmartData data = LoadedFixture(ReadSmartFixture(QStringLiteral("ata_hdd_a.txt")));
    // The test takes the first attribute further down, which would be undefined on an empty list.
    QVERIFY(!data.SmartAttributeList.empty());
    SmartStatus page(nullptr);
    FillSmartAttributeTable(page, InputsFor(data));
    const monitor::AttributeHistoryPaths paths = monitor::HistoryPathsOf(m_history.path(), data.SmartSerialNumber, {});
    QCOMPARE(monitor::ReadHistoryDates(paths.dates), QStringList{monitor::HistoryDayName(kToday.date())});
    const QString first = page.AttributeTree->topLevelItem(0)->text(1);
    // The fill also draws the graph of its first row, so caption and global name are set without a
    // click.
    QCOMPARE(page.GraphLabel->text(), QStringLiteral("Graph : ") + first);
    QCOMPARE(GraphAttributeName, first);
    const qint64 v = data.SmartAttributeList.front().RawValue.toLongLong();

    QChart *chart = TemperatureChartView->chart();
    QCOMPARE(chart->series().size(), 3);
    QLineSeries *dataSeries = DataSeries(chart);
    // The data line stays at x = 40 and runs from today's value down to one below it. The first
    // two points are the same, and a reader of the day's value can take the first.
    QCOMPARE(dataSeries->pointsVector(), (QVector<QPointF>{{40, double(v)}, {40, double(v)}, {40, double(v - 1)}}));
    QVERIFY(dataSeries->pointsVisible());
    QCOMPARE(dataSeries->pen().style(), Qt::DashLine);
    QCOMPARE(dataSeries->pen().color(), QColor(Qt::gray));
    QValueAxis *vertical = VerticalAxis(chart);
    QVERIFY(vertical);
    // A single value would give the axis no height, so it reaches one below and one above. With
    // three ticks the labels are v - 1, v and v + 1, and the value sits in the middle.
    QCOMPARE(vertical->min(), double(v - 1));
    QCOMPARE(vertical->max(), double(v + 1));
    QCOMPARE(vertical->tickCount(), 3);
    QCOMPARE(vertical->labelFormat(), QStringLiteral("%i"));
    // The chart may have more than one horizontal axis, so the one with the day labels is picked
    // by its type.
    QCategoryAxis *days = nullptr;
    for (QAbstractAxis *axis : chart->axes(Qt::Horizontal)) {
        if (auto *category = qobject_cast<QCategoryAxis *>(axis))
            days = category;
    }
    QVERIFY(days);
    QCOMPARE(days->categoriesLabels(), QStringList{kToday.date().toString(QStringLiteral("dd-MMM"))});
    QCOMPARE(days->labelsColor(), QColor(Qt::black));
    QCOMPARE(chart->margins(), QMargins(10, 0, 13, 25));
    QVERIFY(!chart->legend()->isVisible());

    // A second fill the same day: still one line, the later values.
    SmartData later = data;
    later.SmartAttributeList.front().RawValue = QString::number(v + 5);
    page.AttributeTree->clear();
    // A minute later is still 19 December, so the day's section must be overwritten and no second
    // date added.
    FillSmartAttributeTable(page, {&later, QString(), kToday.addSecs(60), m_history.path(), QString()});
    QCOMPARE(monitor::ReadHistoryDates(paths.dates).size(), 1);
    // The chart is asked for again through the view, because drawing may have put a new one in
    // place of the first.
    QCOMPARE(DataSeries(TemperatureChartView->chart())->pointsVector().first().y(), double(v + 5));
    const QSettings settings(paths.sections, QSettings::IniFormat);
    // The full time stamp shows that the second fill replaced the section's time as well as its
    // values.
    QCOMPARE(settings.value(monitor::HistoryDayName(kToday.date()) + QStringLiteral("/CompleteDate")).toString(),
             kToday.addSecs(60).toString(Qt::TextDate));
}

void TestMonitorSmartStatus::oneDayValue_data()
{
    // With a single day, an ATA sector count of 8 digits is divided by 1024: 12345678 / 1024 is
    // 12056.3, cut to 12056. One of 7 digits stays as it is, and so does an NVMe value. 36 degrees
    // become 96. The largest 64-bit value is held to 2 to the power of 53, up to which a double
    // can hold every whole number.
    QTest::addColumn<bool>("nvme");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<qint64>("stored");
    QTest::addColumn<qint64>("plotted");
    QTest::newRow("LBAs, 7 digits") << false << "Total LBAs Written" << "" << qint64(1234567) << qint64(1234567);
    QTest::newRow("LBAs, 8 digits") << false << "Total LBAs Read" << "" << qint64(12345678) << qint64(12056);
    QTest::newRow("NVMe keeps 8 digits") << true << "Total LBAs Written" << "" << qint64(12345678) << qint64(12345678);
    QTest::newRow("temperature in F") << false << "Temperature Celsius" << "F" << qint64(36) << qint64(96);
    QTest::newRow("damaged, bounded") << false << "Power Cycle Count" << "" << std::numeric_limits<qint64>::max()
                                      << (qint64(1) << 53);
}

void TestMonitorSmartStatus::oneDayValue()
{
    QFETCH(bool, nvme);
    QFETCH(QString, key);
    QFETCH(QString, unit);
    QFETCH(qint64, stored);
    QFETCH(qint64, plotted);
    // The graph is drawn from the history alone, so the report needs no attributes; its kind and
    // its serial number, which picks the files, are enough.
    SmartData data;
    data.SmartIsNvme = nvme;
    data.SmartSerialNumber = QStringLiteral("ONEDAY");
    WriteHistory(monitor::HistoryPathsOf(m_history.path(), data.SmartSerialNumber, {}), key, {stored});
    SmartStatus page(nullptr);
    // This row belongs to no tree. Drawing needs just its texts: column 1 for the caption and the
    // key in column 3 for NVMe or column 7 for ATA.
    QTreeWidgetItem row;
    row.setText(1, key);
    row.setText(nvme ? 3 : 7, key);
    GraphWithAttributes(page, &row, InputsFor(data, unit));
    QChart *chart = TemperatureChartView->chart();
    QCOMPARE(DataSeries(chart)->pointsVector().first(), QPointF(40, double(plotted)));
    // For the bounded value the sum is one more than 2 to the power of 53. No double exists for
    // that number and it rounds back, so the expected top equals the value itself.
    QCOMPARE(VerticalAxis(chart)->max(), double(plotted + 1));
}

void TestMonitorSmartStatus::manyDays_data()
{
    QTest::addColumn<bool>("nvme");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QVector<qint64>>("values");
    QTest::addColumn<QVector<qint64>>("plotted");
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<int>("ticks");
    // The axis begins one below the smallest value, 10 - 1 = 9, and ends at the largest.
    QTest::newRow("power cycles") << false << "Power Cycle Count" << "" << QVector<qint64>{10, 11, 12}
                                  << QVector<qint64>{10, 11, 12} << 9.0 << 12.0 << 3;
    // An ATA temperature is drawn from 0 up to the highest reading.
    QTest::newRow("temperature") << false << "Temperature Celsius" << "" << QVector<qint64>{35, 36, 41}
                                 << QVector<qint64>{35, 36, 41} << 0.0 << 41.0 << 6;
    // The readings are converted before the axis is set, so its top is 96 and not 36.
    QTest::newRow("temperature in F") << false << "Temperature Celsius" << "F" << QVector<qint64>{35, 36}
                                      << QVector<qint64>{95, 96} << 0.0 << 96.0 << 6;
    // With several days the division by 1024 already applies at 7 digits, and each value is judged
    // by itself: 999999 stays, while 2048000 becomes 2000. The axis then fits the larger number
    // after division by a wide margin less than the first point, which keeps its full size.
    QTest::newRow("LBAs written, 7 digits") << false << "Total LBAs Written" << "" << QVector<qint64>{999999, 2048000}
                                            << QVector<qint64>{999999, 2000} << 0.0 << 2000.0 << 6;
    // A name without a rule of its own gets an axis exactly from the smallest to the largest
    // value.
    QTest::newRow("no rule") << false << "Vendor Specific Thing" << "" << QVector<qint64>{1, 2, 3, 4}
                             << QVector<qint64>{1, 2, 3, 4} << 1.0 << 4.0 << 40;
    // Equal values would leave an axis of no height, so it is widened by one on both sides, from 4
    // to 6.
    QTest::newRow("equal values") << false << "Spin Up Time" << "" << QVector<qint64>{5, 5, 5}
                                  << QVector<qint64>{5, 5, 5} << 4.0 << 6.0 << 3;
    QTest::newRow("raw read errors, large") << false << "Raw Read Error Rate" << "" << QVector<qint64>{5000000, 6000000}
                                            << QVector<qint64>{5000000, 6000000} << 0.0 << 6000000.0 << 6;
    // Here the axis begins further below the smallest value, at 14 for 20, and still ends at the
    // largest.
    QTest::newRow("load cycles") << false << "Load Cycle Count" << "" << QVector<qint64>{20, 30}
                                 << QVector<qint64>{20, 30} << 14.0 << 30.0 << 6;
    QTest::newRow("NVMe power cycles") << true << "Power Cycles" << "" << QVector<qint64>{3, 4}
                                       << QVector<qint64>{3, 4} << 2.0 << 4.0 << 3;
    // 50 and 51 degrees become 122 and 123. Unlike the ATA temperature, the axis begins at the
    // lowest reading and not at 0.
    QTest::newRow("NVMe temperature in F") << true << "Temperature" << "F" << QVector<qint64>{50, 51}
                                           << QVector<qint64>{122, 123} << 122.0 << 123.0 << 3;
    QTest::newRow("NVMe without rule") << true << "Thermal Temp. 1 Transition Count" << "" << QVector<qint64>{1, 2}
                                       << QVector<qint64>{1, 2} << 1.0 << 2.0 << 5;
    // Seven digits are not divided here, unlike the ATA sector counts.
    QTest::newRow("NVMe data units, large") << true << "Data Units Read" << "" << QVector<qint64>{1234567, 1300000}
                                            << QVector<qint64>{1234567, 1300000} << 1234567.0 << 1300000.0 << 6;
}

void TestMonitorSmartStatus::manyDays()
{
    QFETCH(bool, nvme);
    QFETCH(QString, key);
    QFETCH(QString, unit);
    QFETCH(QVector<qint64>, values);
    QFETCH(QVector<qint64>, plotted);
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(int, ticks);
    SmartData data;
    data.SmartIsNvme = nvme;
    data.SmartSerialNumber = QStringLiteral("GRAPH1");
    WriteHistory(monitor::HistoryPathsOf(m_history.path(), data.SmartSerialNumber, {}), key, values);
    // The scale must be set before the page is built. It is a value at which the margins checked
    // at the end have fractions to cut.
    gMonitor.Scale = 1.5f;
    SmartStatus page(nullptr);
    QTreeWidgetItem row;
    // Caption and key differ on purpose: the caption must come from column 1 and the values from
    // the key column.
    row.setText(1, QStringLiteral("Shown Name"));
    row.setText(nvme ? 3 : 7, key);
    GraphWithAttributes(page, &row, InputsFor(data, unit));

    QChart *chart = TemperatureChartView->chart();
    QLineSeries *series = DataSeries(chart);
    QVERIFY(series);
    QVector<QPointF> expected;
    for (int i = 0; i < plotted.size(); ++i)
        expected << QPointF(10.0 * i, double(plotted[i]));
    // The last value is repeated one step further on, so the line runs to the end of the last
    // day's category. The values 10, 11, 12 give points at 0, 10 and 20, and a fourth at 30 with
    // 12 again.
    expected << QPointF(10.0 * plotted.size(), double(plotted.last()));
    QCOMPARE(series->pointsVector(), expected);
    QValueAxis *axis = VerticalAxis(chart);
    QVERIFY(axis);
    QCOMPARE(axis->min(), low);
    QCOMPARE(axis->max(), high);
    QCOMPARE(axis->tickCount(), ticks);
    const QList<QAbstractAxis *> horizontal = chart->axes(Qt::Horizontal);
    QCOMPARE(horizontal.size(), 1);
    // Several days use bar categories, one per day, where a single day uses a category axis with
    // one label.
    auto *days = qobject_cast<QBarCategoryAxis *>(horizontal.first());
    QVERIFY(days);
    // Counts days and not points: the repeated last point gets no label of its own.
    QCOMPARE(days->count(), values.size());
    QCOMPARE(days->categories().last(), kToday.date().toString(QStringLiteral("dd")) + QStringLiteral("-Dec"));
    // The margins 10, 0, 13 and 25 at scale 1.5 are 15, 0, 19.5 and 37.5, with the fractions cut
    // off.
    QCOMPARE(chart->margins(), QMargins(15, 0, 19, 37));
    QCOMPARE(page.GraphLabel->text(), QStringLiteral("Graph : Shown Name"));
}

void TestMonitorSmartStatus::graphWithoutDays()
{
    SmartData data;
    data.SmartSerialNumber = QStringLiteral("EMPTY1");
    const monitor::AttributeHistoryPaths paths = monitor::HistoryPathsOf(m_history.path(), data.SmartSerialNumber, {});
    SmartStatus page(nullptr);
    QTreeWidgetItem row;
    row.setText(1, QStringLiteral("Power Cycle Count"));
    row.setText(7, QStringLiteral("Power Cycle Count"));

    // Day labels of odd month texts, then a list emptied meanwhile.
    WriteHistory(paths, QStringLiteral("Power Cycle Count"), {1, 2, 3},
                 {QStringLiteral("05-13-2026"), QStringLiteral("06-01-2026"), QStringLiteral("07-x")});
    // A label is the day followed by the short month name. A month that does not exist, as 13, or
    // is no number, as x, is left out and just the day remains: 05 and 07, next to 06-Jan.
    GraphWithAttributes(page, &row, InputsFor(data));
    // value(0) gives null when the chart has no such axis, so the check below fails cleanly where
    // first() would be undefined.
    auto *days = qobject_cast<QBarCategoryAxis *>(TemperatureChartView->chart()->axes(Qt::Horizontal).value(0));
    QVERIFY(days);
    QCOMPARE(days->categories(), (QStringList{"05", "06-Jan", "07"}));

    // Empties the date list but leaves the sections with their values. No dates means no series,
    // although the values could still be read, and the caption is written all the same.
    QVERIFY(QFile::resize(paths.dates, 0));
    GraphWithAttributes(page, &row, InputsFor(data));
    QCOMPARE(TemperatureChartView->chart()->series().size(), 0);
    QCOMPARE(page.GraphLabel->text(), QStringLiteral("Graph : Power Cycle Count"));

    // A date list that cannot be opened leaves chart and caption alone.
    QChart *shown = TemperatureChartView->chart();
    page.GraphLabel->setText(QStringLiteral("kept"));
    QVERIFY(QFile::remove(paths.dates));
    // A directory under the file's name cannot be opened for reading, whatever rights the test
    // runs with.
    QVERIFY(QDir().mkpath(paths.dates));
    GraphWithAttributes(page, &row, InputsFor(data));
    // Compares the pointer: the chart must be the same object, not merely an equally empty new
    // one.
    QCOMPARE(TemperatureChartView->chart(), shown);
    QCOMPARE(page.GraphLabel->text(), QStringLiteral("kept"));
    // cleanup() deletes plain files only, so this directory would stay in the way of later tests.
    QVERIFY(QDir().rmdir(paths.dates));
}

void TestMonitorSmartStatus::languageChange()
{
    const SmartData data = LoadedFixture(ReadSmartFixture(QStringLiteral("ata_hdd_a.txt")));
    QVERIFY(data.SmartAvailable);
    SmartStatus page(nullptr);
    // The verdict and the table are filled by separate calls. Both must have run, since the
    // language change has to reword both.
    ShowSmartResult(page, data);
    FillSmartAttributeTable(page, InputsFor(data));
    const monitor::AttributeHistoryPaths paths = monitor::HistoryPathsOf(m_history.path(), data.SmartSerialNumber, {});
    // Keeps both history files byte for byte, to prove at the end that rebuilding the rows in
    // another language records nothing.
    const QByteArray datesBefore = [&] { QFile f(paths.dates); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    const QByteArray sectionsBefore = [&] { QFile f(paths.sections); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    const QStringList values = ColumnTexts(*page.AttributeTree, 6);
    const QStringList ids = ColumnTexts(*page.AttributeTree, 0);
    // The row is found by its id, the one text of a row that a language cannot change.
    const int hoursRow = ids.indexOf(QStringLiteral("9"));
    QVERIFY(hoursRow >= 0);

    // Declared after the page and so removed before the page is destroyed. The source texts must
    // match those of the page exactly, including the blank at the end of "SMART Status : ".
    const InstalledCatalogue german({{"SmartStatus", "Power On Hours", "Betriebsstunden"},
                                     {"SmartStatus", "OK", "In Ordnung"},
                                     {"SmartStatus", "Status", "Zustand"},
                                     {"SmartStatus", "Passed", "Bestanden"},
                                     {"SmartStatus", "Graph", "Diagramm"},
                                     {"SmartStatus", "SMART Status : ", "SMART-Status : "}});
    QVERIFY(german.Ok());
    // The change arrives as a posted event, so this waits with the event loop running. Once this
    // label has changed, the rest can be compared without waiting.
    QTRY_COMPARE(page.TreeStringLbl->text(), QStringLiteral("SMART-Status : "));
    QCOMPARE(ColumnTexts(*page.AttributeTree, 0), ids);
    QCOMPARE(ColumnTexts(*page.AttributeTree, 6), values);
    QCOMPARE(page.AttributeTree->topLevelItem(hoursRow)->text(1), QStringLiteral("Betriebsstunden"));
    QCOMPARE(page.AttributeTree->topLevelItem(hoursRow)->text(2), QStringLiteral("In Ordnung"));
    QCOMPARE(page.AttributeTree->headerItem()->text(2), QStringLiteral("Zustand"));
    QCOMPARE(page.SmartResultLabel->text(), QStringLiteral("Bestanden"));
    // After a change the caption is the translated word alone; the attribute's name is no longer
    // part of it.
    QCOMPARE(page.GraphLabel->text(), QStringLiteral("Diagramm"));
    QCOMPARE(page.TreeStringLbl->text(), QStringLiteral("SMART-Status : "));
    // The rebuilt rows are new items, so the selection has to be set again to the first.
    QCOMPARE(page.AttributeTree->currentItem(), page.AttributeTree->topLevelItem(0));
    QFile dates(paths.dates);
    QVERIFY(dates.open(QIODevice::ReadOnly));
    QCOMPARE(dates.readAll(), datesBefore);
    QFile sections(paths.sections);
    QVERIFY(sections.open(QIODevice::ReadOnly));
    QCOMPARE(sections.readAll(), sectionsBefore);
}

void TestMonitorSmartStatus::languageKeepsResult_data()
{
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("shown");  // before the change
    QTest::addColumn<QString>("german"); // after it
    QTest::addColumn<bool>("caption");   // "Graph" with a chart, else empty

    const QByteArray healthy = ReadSmartFixture(QStringLiteral("ata_hdd_a.txt"));
    QByteArray noTemperature;
    // Drops the line of attribute 190, which leaves a report that still says PASSED but from which
    // no temperature is read.
    for (const QByteArray &line : healthy.split('\n')) {
        if (!line.startsWith("190 "))
            noTemperature += line + '\n';
    }
    QTest::newRow("healthy") << healthy << 0 << "Passed" << "Bestanden" << true;
    // Both report a temperature; the disk's own verdict stays "Failed".
    QTest::newRow("failing ATA, exit 8") << ReadSmartFixture(QStringLiteral("ata_failed.txt")) << 8 << "Failed"
                                         << "Fehlerhaft" << true;
    QTest::newRow("NVMe critical warning 4") << ReadSmartFixture(QStringLiteral("nvme_warning_a.txt")) << 8
                                             << "Failed" << "Fehlerhaft" << true;
    // PASSED, but no temperature: "Not Supported" stays.
    QTest::newRow("PASSED without temperature") << noTemperature << 0 << "Not Supported" << "Nicht unterstuetzt"
                                                << false;
    // The exit code 1 goes with a report in which smartctl could not tell the device type, so
    // there is no verdict to show.
    QTest::newRow("virtio") << ReadSmartFixture(QStringLiteral("virtio_unknown_type.txt")) << 1 << "Not Supported"
                            << "Nicht unterstuetzt" << false;
    // In smartctl's exit status 2 is the bit for a device that could not be opened. With this
    // message the page asks for administrator rights and does not call the disk unsupported.
    QTest::newRow("open refused")
        << QByteArray("smartctl 7.3 2022-02-28 r5338 [x86_64-linux-6.1.0-58-amd64] (local build)\n"
                      "Copyright (C) 2002-22, Bruce Allen, Christian Franke, www.smartmontools.org\n\n"
                      "Smartctl open device: /dev/sda failed: Permission denied\n")
        << 2 << "Administrator rights needed" << "Administratorrechte noetig" << false;
    // Before any read a change words no result at all.
    QTest::newRow("no read yet") << QByteArray() << -1 << QString() << QString() << false;
}

void TestMonitorSmartStatus::languageKeepsResult()
{
    QFETCH(QByteArray, report);
    QFETCH(int, exitCode);
    QFETCH(QString, shown);
    QFETCH(QString, german);
    QFETCH(bool, caption);

    SmartStatus page(nullptr);
    // The exit code -1 stands for a page that has read nothing: neither a result nor a table is
    // set, and the language change meets empty labels.
    if (exitCode >= 0) {
        SmartData data = LoadedFixture(report, exitCode);
        // The flag as the initialisation leaves it: data present, a
        // temperature read. It says nothing of the disk's health.
        data.SmartAvailable = monitor::ParseSmartTemperature(data) != 0;
        ShowSmartResult(page, data);
        FillSmartAttributeTable(page, InputsFor(data));
    }
    QCOMPARE(page.SmartResultLabel->text(), shown);
    // Taken before the change and compared after it. A verdict worded anew from the wrong source
    // could change colour even where its text looks right.
    const QString colour = page.SmartResultLabel->styleSheet();

    // Holds every wording a result can have in these rows, so a switch from one verdict to another
    // shows as a wrong German word and not as one left in English.
    const InstalledCatalogue catalogue({{"SmartStatus", "Passed", "Bestanden"},
                                     {"SmartStatus", "Failed", "Fehlerhaft"},
                                     {"SmartStatus", "Not Supported", "Nicht unterstuetzt"},
                                     {"SmartStatus", "Administrator rights needed", "Administratorrechte noetig"},
                                     {"SmartStatus", "Graph", "Diagramm"},
                                     {"SmartStatus", "SMART Status : ", "SMART-Status : "}});
    QVERIFY(catalogue.Ok());
    QTRY_COMPARE(page.TreeStringLbl->text(), QStringLiteral("SMART-Status : "));
    // A failing disk that reports a temperature has SmartAvailable set, so a page that worded the
    // result from this flag would turn "Failed" into "Bestanden" here.
    QCOMPARE(page.SmartResultLabel->text(), german);
    QCOMPARE(page.SmartResultLabel->styleSheet(), colour);
    QCOMPARE(page.GraphLabel->text(), caption ? QStringLiteral("Diagramm") : QString());
}

void TestMonitorSmartStatus::pictures()
{
    // Without this variable no file is written, but the pages are still built, drawn and checked.
    const QString shots = qEnvironmentVariable("SX_SCREENSHOT_DIR");
    const SmartData data = LoadedFixture(ReadSmartFixture(QStringLiteral("ata_hdd_a.txt")));
    const monitor::AttributeHistoryPaths paths = monitor::HistoryPathsOf(m_history.path(), data.SmartSerialNumber, {});
    // Six days ending today. The fill below records today again, which replaces the last value and
    // adds no seventh day.
    WriteHistory(paths, QStringLiteral("Airflow Temperature Cel"), {33, 35, 34, 36, 38, 37});
    for (const float scale : {1.0f, 1.25f, 1.5f}) {
        gMonitor.Scale = scale;
        // Sizes are fixed when a page is built, so each scale needs a new one.
        SmartStatus page(nullptr);
        page.SmartResultLabel->setText(QStringLiteral("Passed"));
        FillSmartAttributeTable(page, InputsFor(data));
        const QList<QTreeWidgetItem *> temperature =
            page.AttributeTree->findItems(QStringLiteral("190"), Qt::MatchExactly, 0);
        QCOMPARE(temperature.size(), 1);
        // The fill has drawn the graph of the first row; this replaces it with that of the
        // temperature, the attribute that has a history of several days.
        GraphWithAttributes(page, temperature.first(), InputsFor(data));
        // Six days and the repeated last point.
        QCOMPARE(DataSeries(TemperatureChartView->chart())->count(), 7);
        page.show();
        // The picture is taken only after the window is exposed, so that the layout has its final
        // sizes.
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        const QImage grab = page.grab().toImage();
        QVERIFY(!grab.isNull());
        if (!shots.isEmpty() && QDir().mkpath(shots))
            QVERIFY(grab.save(shots + QStringLiteral("/smart_status_%1.png").arg(double(scale))));
    }
}

// Supplies main() with the application object that widgets need. The class with Q_OBJECT is
// declared in this source file, so its moc output has to be included here, after the class.
QTEST_MAIN(TestMonitorSmartStatus)
#include "tst_monitor_smart_status.moc"
