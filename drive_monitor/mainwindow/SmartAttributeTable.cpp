/*
 * Turns a SMART reading into table rows, a day-by-day history on disk and a chart of one
 * attribute. FillSmartAttributeTable keeps the reading on the page, enters today's date, writes
 * rows and history values together, and then has GraphWithAttributes read the history back for the
 * first row. The untranslated attribute name, kept in a column of its own, links a row to its
 * history. History values stay in the unit of the reading and are converted for display only.
 * RefillAttributeTable rebuilds the rows from the kept reading and records nothing.
 */
#include "drive_monitor/mainwindow/SmartAttributeTable.h"

#include "drive_monitor/MonitorState.h"
#include "drive_monitor/mainwindow/SmartStatus.h"
#include "drive_monitor/smart/AttributeHistory.h"
#include "drive_monitor/smart/SmartDisplayNames.h"
#include "drive_monitor/smart/SmartFigures.h"
#include "drive_monitor/smart/SmartctlRun.h"
#include "ui/about_box/AboutBoxParts.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include <algorithm>
#include <memory>
#include <vector>

using namespace QtCharts;
using aboutbox::Scaled;

// Name of the attribute graphed last, in the language the table showed at that time.
QString GraphAttributeName;

namespace {

// Columns holding the untranslated name. GraphWithAttributes uses it as the history key, since the
// name in column 1 changes with the language.
constexpr int kAtaNameColumn = 7;
constexpr int kNvmeNameColumn = 3;
constexpr qint64 kPlotLimit = qint64(1) << 53; // exact in a chart's doubles

QString Text(const char *context, const char *text)
{
    return QCoreApplication::translate(context, text);
}

// Where the rows go and how they are worded.
struct RowTarget
{
    QTreeWidget *tree;
    // Translation context of the texts: a fill uses "MainWindow", a refill "SmartStatus".
    const char *context;
    float scale;
    QString unit;
    monitor::HistoryDayWriter *history; // null on a refill
};

// Resets the cell to black, so a special colour has to be set after this call. The tooltip repeats
// the text for columns too narrow to show it.
void SetCell(QTreeWidgetItem *row, int column, const QString &text, float s)
{
    row->setText(column, text);
    row->setToolTip(column, text);
    row->setTextAlignment(column, Qt::AlignLeft | Qt::AlignVCenter);
    row->setForeground(column, QBrush(Qt::black));
    row->setSizeHint(column, QSize(Scaled(12, s), Scaled(20, s)));
}

QTreeWidgetItem *NewRow(const RowTarget &target, int columns)
{
    // Creating the item with the tree as parent appends it and gives the tree ownership. The empty
    // cells give unused columns the same height and alignment.
    auto *row = new QTreeWidgetItem(target.tree);
    for (int column = 0; column < columns; ++column)
        SetCell(row, column, QString(), target.scale);
    return row;
}

QString Number(qint64 n, bool fahrenheit)
{
    return QString::number(fahrenheit ? monitor::FahrenheitOf(n) : n);
}

void AddAtaRows(const RowTarget &target, const monitor::SmartData &smart)
{
    const bool fahrenheit = target.unit == QLatin1String("F");
    const float s = target.scale;
    for (const monitor::SmartAttributeRecord &record : smart.SmartAttributeList) {
        QTreeWidgetItem *row = NewRow(target, 12);
        const QString blanks = monitor::AttributeNameWithBlanks(record.AttributeName);
        const char *source = monitor::SmartDisplayNames::AtaSource(blanks, record.Id);
        // Conversion in this table goes by id 194 and covers value, worst, threshold and raw value
        // alike.
        const bool temperature = record.Id == 194 && fahrenheit;
        SetCell(row, 0, QString::number(record.Id), s);
        SetCell(row, 1, monitor::SmartDisplayNames::Ata(blanks, record.Id, target.context), s);
        SetCell(row, 2, monitor::AtaAttributeFailing(record) ? Text(target.context, "FAILED") : Text(target.context, "OK"), s);
        SetCell(row, 3, Number(record.Value, temperature), s);
        SetCell(row, 4, Number(record.Worst, temperature), s);
        SetCell(row, 5, Number(record.Threshold, temperature), s);
        // Raw values are shown as the text that was read; the converted temperature alone passes
        // through a number, where unreadable text counts as 0.
        SetCell(row, 6, temperature ? Number(monitor::IntegerOr0(record.RawValue), true) : record.RawValue, s);
        SetCell(row, kAtaNameColumn, blanks, s);
        // The untranslated name decides, so every language colours the same rows.
        const QString shownName = source ? QLatin1String(source) : blanks;
        // A sector count above zero turns the raw value red: 8 is red, 0 stays black. The colour
        // is set here because SetCell above made the cell black.
        if ((shownName.contains(QLatin1String("Sector Ct")) || shownName.contains(QLatin1String("Sector Count")))
            && monitor::IntegerOr0(record.RawValue) > 0)
            row->setForeground(6, QBrush(QColor(255, 0, 0)));
        // Stores the raw text, not the converted one, so the history does not depend on the unit
        // chosen that day. The key is the same text as in the name column.
        if (target.history)
            target.history->SetValue(blanks, record.RawValue);
    }
}

void AddNvmeRows(const RowTarget &target, const monitor::SmartData &smart)
{
    const float s = target.scale;
    // NVMe records come without an id here, so the first column counts the rows from 0.
    int number = 0;
    for (const monitor::NvmeHealthRecord &record : smart.NvmeHealthList) {
        QTreeWidgetItem *row = NewRow(target, 4);
        const QString cleaned = monitor::CleanNvmeValue(record.FieldValue);
        QString shown = cleaned;
        // Readings in degrees are converted; the minutes spent above the
        // warning temperatures are not.
        if (record.FieldName.contains(QLatin1String("Temperature"))
            && record.FieldValue.contains(QLatin1String("Celsius"))) {
            // Leaves the bare number: "35 Celsius" and "35Celsius" both give "35". With a unit
            // that holds neither C nor F, the cleaned value set above stays in the cell.
            QString degrees = record.FieldValue;
            degrees = degrees.contains(QLatin1String(" Celsius")) ? degrees.remove(QLatin1String(" Celsius"))
                                                                   : degrees.remove(QLatin1String("Celsius"));
            degrees = degrees.trimmed();
            if (target.unit.contains(QLatin1Char('C')))
                shown = degrees;
            else if (target.unit.contains(QLatin1Char('F')))
                shown = Number(monitor::IntegerOr0(degrees), true);
        }
        SetCell(row, 0, QString::number(number++), s);
        SetCell(row, 1, monitor::SmartDisplayNames::Nvme(record.FieldName, target.context), s);
        SetCell(row, 2, shown, s);
        SetCell(row, kNvmeNameColumn, record.FieldName, s);
        // Records the cleaned reading, not the text shown, so a Fahrenheit display leaves the
        // history unchanged.
        if (target.history)
            target.history->SetValue(record.FieldName, monitor::NvmeHistoryValue(cleaned));
    }
}

void SetUpTable(QTreeWidget &tree, float s)
{
    tree.setFont(QFont(QStringLiteral("Segoe UI"), 10));
    tree.setIconSize(QSize(Scaled(12, s), Scaled(12, s)));
}

void NvmeColumns(QTreeWidget &tree)
{
    tree.header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    const int widths[] = {55, 300, 90};
    for (int column = 0; column < 3; ++column)
        tree.setColumnWidth(column, widths[column]);
    // Column 3 holds the history key, which is not meant for the user. The fill shows columns 3 to
    // 6 again for an ATA disk.
    for (int column = 3; column <= 6; ++column)
        tree.setColumnHidden(column, true);
}

void SelectFirstRow(QTreeWidget &tree)
{
    tree.scrollToTop();
    // An empty table has no first item and stays without a selection.
    if (QTreeWidgetItem *first = tree.topLevelItem(0))
        tree.setCurrentItem(first);
}

// Rows of one kind into the table; the fill records them.
void BuildRows(const RowTarget &target, const monitor::SmartData &smart)
{
    // Rows are added to what the tree already holds. The refill clears the tree first; a fill does
    // not, so its caller must pass an empty one.
    SetUpTable(*target.tree, target.scale);
    if (smart.SmartIsNvme) {
        AddNvmeRows(target, smart);
        NvmeColumns(*target.tree);
    } else {
        AddAtaRows(target, smart);
    }
}

// The fill and the graph both get their paths here, so they use the same files as long as folder,
// serial number and model agree. An empty folder or serial number is replaced by its fallback.
monitor::AttributeHistoryPaths PathsOf(const SmartTableInputs &inputs)
{
    const monitor::SmartData &smart = *inputs.smart;
    const QString folder = inputs.historyFolder.isEmpty() ? monitor::SmartHistoryFolder() : inputs.historyFolder;
    const QString serial = smart.SmartSerialNumber.isEmpty() ? inputs.fallbackSerial : smart.SmartSerialNumber;
    return monitor::HistoryPathsOf(folder, serial, smart.SmartModelNumber);
}

// --- the graph ---

int DigitsOf(qint64 value)
{
    // Negating as unsigned also works for the smallest 64-bit number, whose positive value does
    // not fit a signed one. The sign is not counted: -1234 has 4 digits and 0 has 1.
    const quint64 magnitude = value < 0 ? quint64(0) - quint64(value) : quint64(value);
    return int(QString::number(magnitude).size());
}

// Takes the day from the first two characters and the month from the fourth and fifth: "15-03" at
// the start gives "15-Mar". If the month is unreadable or outside 1 to 12, the day stands alone as
// "15".
QString DayLabel(const QString &day)
{
    static const char *const kMonths[] = {"-Jan", "-Feb", "-Mar", "-Apr", "-May", "-Jun",
                                          "-Jul", "-Aug", "-Sep", "-Oct", "-Nov", "-Dec"};
    bool ok = false;
    const int month = day.mid(3, 2).toInt(&ok);
    const QString label = day.left(2);
    return ok && day.mid(3, 2).size() == 2 && month >= 1 && month <= 12 ? label + QLatin1String(kMonths[month - 1])
                                                                        : label;
}

bool IsLbaCount(const QString &key)
{
    return key.contains(QLatin1String("Total LBAs Written")) || key.contains(QLatin1String("Total LBAs Read"));
}

// The tick count and bound moves of a key (first matching row wins).
struct TickRule
{
    int ticks = 0; // 0: the axis keeps its own count
    qint64 low;
    qint64 high;
};

bool AnyOf(const QString &key, std::initializer_list<const char *> parts)
{
    return std::any_of(parts.begin(), parts.end(), [&](const char *part) { return key.contains(QLatin1String(part)); });
}

TickRule NvmeTicks(const QString &key, qint64 low, qint64 high, bool small)
{
    // Keys not named below keep 0 ticks, so the axis uses its own count.
    TickRule rule{0, low, high};
    if (key.contains(QLatin1String("Power Cycles"))) {
        // Readings of up to six digits get 3 ticks, longer ones 6. Lowering the bound by one keeps
        // the smallest reading off the bottom edge: 120 to 125 is drawn from 119.
        rule.ticks = small ? 3 : 6;
        if (small)
            rule.low = low - 1;
    } else if (AnyOf(key, {"Critical Warning", "Temperature", "Available Spare", "Percentage Used", "Data Units Read",
                           "Data Units Written", "Host Read Commands", "Host Write Commands", "Controller Busy Time",
                           "Power On Hours", "Unsafe Shutdowns", "Media and Data Integrity Errors",
                           "Error Information Log Entries"})) {
        rule.ticks = small ? 3 : 6;
    }
    return rule;
}

TickRule AtaTicks(const QString &key, qint64 low, qint64 high, bool small, int days)
{
    // The branches with an empty body keep these starting values. They are needed all the same:
    // without them their keys would reach the last branch and its much larger tick count.
    TickRule rule{small ? 3 : 6, low, high};
    if (key.contains(QLatin1String("Raw Read Error Rate"))) {
        if (!small)
            rule.low = 0;
    } else if (AnyOf(key, {"Spin Up Time", "Start Stop Count", "Reallocated Sector Ct", "Reallocated Sector Count",
                           "Seek Error Rate"})) {
    } else if (key.contains(QLatin1String("Power On Hours"))) {
        rule.ticks = 6;
    } else if (AnyOf(key, {"Spin Retry Count", "Calibration Retry Count"})) {
    } else if (key.contains(QLatin1String("Power Cycle Count"))) {
        if (small)
            rule.low = low - 1;
    } else if (key.contains(QLatin1String("Power-Off Retract Count"))) {
        rule.ticks = 6;
    } else if (key.contains(QLatin1String("Load Cycle Count"))) {
        rule.ticks = 6;
        // The test keeps the lowered bound above zero: 20 becomes 14, while 4 stays 4.
        if (small && low > 6)
            rule.low = low - 6;
    } else if (key.contains(QLatin1String("Temperature Celsius"))) {
        rule.ticks = 6;
        if (small)
            rule.low = 0;
    } else if (AnyOf(key, {"Reallocated Event Count", "Current Pending Sector", "Offline Uncorrectable",
                           "UDMA CRC Error Count", "Runtime Bad Block", "Multi Zone Error Rate", "Soft Read Error Rate",
                           "End-to-End Error", "Reported Uncorr", "Command Timeout", "High Fly Writes"})) {
    } else if (key.contains(QLatin1String("Airflow Temperature Cel"))) {
        rule.ticks = 6;
        if (small)
            rule.low = 0;
    } else if (key.contains(QLatin1String("G-Sense Error Rate"))) {
    } else if (key.contains(QLatin1String("Hardware ECC Recovered"))) {
        if (!small)
            rule.low = 0;
    } else if (key.contains(QLatin1String("Write Error Rate"))) {
    } else if (key.contains(QLatin1String("Head Flying Hours"))) {
        rule.ticks = small ? 4 : 6;
    } else if (IsLbaCount(key)) {
        // ManyDaysChart divides large LBA counts by 1024 when it plots them, so the upper bound
        // has to shrink in the same way: 2048000 becomes 2000.
        if (!small) {
            rule.low = 0;
            rule.high = high / 1024;
        }
    } else if (key.contains(QLatin1String("Free Fall Event Count"))) {
    } else {
        // Grows with the number of days in the history: 20 ticks for two days.
        rule.ticks = 10 * days;
    }
    return rule;
}

void BlackLabels(QAbstractAxis *axis)
{
    axis->setLabelsColor(Qt::black);
    axis->setLabelsFont(QFont(QStringLiteral("Segoe UI"), 10));
}

// Labels are whole numbers. The axis has no owner until the caller adds it to a chart.
QValueAxis *ValueAxis(qint64 low, qint64 high, int ticks)
{
    auto *axis = new QValueAxis;
    axis->setLabelFormat(QStringLiteral("%i"));
    axis->setRange(double(low), double(high));
    if (ticks > 0)
        axis->setTickCount(ticks);
    BlackLabels(axis);
    return axis;
}

// A single reading makes no line, so it is drawn as a point in the middle of a dashed cross. The
// hidden axis from 0 to 80 gives the x positions, and the one category that fills the same range
// carries the date.
void SingleDayChart(QChart *chart, qint64 v, const QDate &today)
{
    auto *hidden = new QValueAxis;
    hidden->setRange(0, 80);
    hidden->setVisible(false);
    auto *dayAxis = new QCategoryAxis;
    dayAxis->append(today.toString(QStringLiteral("dd-MMM")), 80);
    dayAxis->setRange(0, 80);
    BlackLabels(dayAxis);
    // Three ticks over this range label the reading and its neighbours: 35 is shown between 34 and
    // 36.
    QValueAxis *values = ValueAxis(v - 1, v + 1, 3);
    chart->addAxis(hidden, Qt::AlignBottom);
    chart->addAxis(dayAxis, Qt::AlignBottom);
    chart->addAxis(values, Qt::AlignLeft);

    const QPen pen(QBrush(Qt::gray, Qt::SolidPattern), 1, Qt::DashLine);
    const double y = double(v);
    // This series draws the lower arm of the cross and the visible points; the next two draw the
    // horizontal line and the upper arm.
    auto *data = new QLineSeries;
    *data << QPointF(40, y) << QPointF(40, y) << QPointF(40, y - 1);
    data->setPointsVisible(true);
    auto *across = new QLineSeries;
    *across << QPointF(0, y) << QPointF(80, y);
    auto *up = new QLineSeries;
    *up << QPointF(40, y) << QPointF(40, y + 1);
    for (QLineSeries *series : {data, across, up}) {
        series->setPen(pen);
        // A series can be attached to an axis only when both belong to the chart, so the axes are
        // added above and the series is added first here.
        chart->addSeries(series);
        series->attachAxis(hidden);
        series->attachAxis(values);
    }
    data->attachAxis(dayAxis);
}

// Needs at least one value, as it reads the last one and the extremes; the caller comes here with
// two or more.
void ManyDaysChart(QChart *chart, const QStringList &labels, const std::vector<qint64> &values, const QString &key,
                   bool nvme)
{
    const int n = int(values.size());
    const bool lba = !nvme && IsLbaCount(key);
    // LBA counts of more than six digits are plotted in units of 1024: 3000000 becomes 2929.
    const auto plotted = [&](qint64 v) { return lba && DigitsOf(v) > 6 ? v / 1024 : v; };
    auto *data = new QLineSeries;
    for (int i = 0; i < n; ++i)
        data->append(10.0 * i, double(plotted(values[size_t(i)])));
    // Repeats the last value one step further, so the last day also gets a stretch of line: three
    // days run over x 0, 10, 20 and 30.
    data->append(10.0 * n, double(plotted(values.back())));
    data->setPointsVisible(true);

    const qint64 low = *std::min_element(values.begin(), values.end());
    const qint64 high = *std::max_element(values.begin(), values.end());
    const int digits = DigitsOf(high);
    // The largest value alone decides between the two layouts. DigitsOf gives at least 1, so the
    // upper limit is the one that matters.
    const bool small = digits >= 1 && digits <= 6;
    TickRule rule = nvme ? NvmeTicks(key, low, high, small) : AtaTicks(key, low, high, small, n);
    // A rule that sets the lower bound to 0 can put it above the upper one: a highest temperature
    // of -5 gives 0 and -5, which are exchanged into a valid range.
    if (rule.low > rule.high)
        std::swap(rule.low, rule.high);
    // Equal readings would give an axis without height. A constant 35 is drawn from 34 to 36 with
    // three ticks.
    if (rule.low == rule.high) {
        rule.low -= 1;
        rule.high += 1;
        rule.ticks = 3;
    }
    QValueAxis *axis = ValueAxis(rule.low, rule.high, rule.ticks);
    chart->addAxis(axis, Qt::AlignLeft);
    chart->addSeries(data);
    data->attachAxis(axis);

    auto *days = new QBarCategoryAxis;
    days->append(labels);
    BlackLabels(days);
    // An empty series whose sole task is to tie the day axis to the chart. The data is not
    // attached to that axis, because its points lie 10 apart while categories lie 1 apart.
    auto *carrier = new QLineSeries;
    chart->addAxis(days, Qt::AlignBottom);
    chart->addSeries(carrier);
    carrier->attachAxis(days);
}

} // namespace

void SetAttributeHeaders(QTreeWidget &tree, bool nvme, const char *context, bool withAttName)
{
    QStringList labels;
    if (nvme) {
        labels << Text(context, "     ID") << Text(context, "Attribute Name") << Text(context, "Values");
        // The fourth heading belongs to the name column. The flag has no effect on the ATA
        // headings, which are twelve to match the twelve cells of a row.
        if (withAttName)
            labels << Text(context, "AttName");
    } else {
        for (const char *label : {"     ID", "Attribute Name", "Status", "Value", "Worst", "Threshold", "Raw Value",
                                  "Updated", "Failed", "Raw Value", "Better", "Overall Status"})
            labels << Text(context, label);
    }
    tree.setHeaderLabels(labels);
}

void ShowSmartResult(SmartStatus &page, const monitor::SmartData &smart)
{
    const int temperature = monitor::ParseSmartTemperature(smart);
    SmartResultShown result = SmartResultShown::NotSupported;
    // The order sets the priority. A failed verdict wins over a temperature, a temperature other
    // than 0 counts as a pass, and the error text matters only when neither applies.
    if (smart.verdict == monitor::SmartVerdict::Failed)
        result = SmartResultShown::Failed;
    else if (temperature != 0)
        result = SmartResultShown::Passed;
    else if (smart.errorText == QLatin1String(monitor::kSmartNeedsRootText))
        result = SmartResultShown::RightsNeeded;
    page.ShownResult = result;
    // Depends on the temperature alone, so a failed disk that reports 40 degrees still shows its
    // chart.
    page.ShownChart = temperature != 0;
    const bool passed = result == SmartResultShown::Passed;
    page.SmartResultLabel->setStyleSheet(passed ? QStringLiteral("QLabel {color : #32CD32;}")
                                                : QStringLiteral("QLabel {color : #FF0000;}"));
    page.SmartResultLabel->setText(SmartResultText(result));
    if (TemperatureChartView) {
        if (page.ShownChart)
            TemperatureChartView->show();
        else
            TemperatureChartView->close();
    }
}

void FillSmartAttributeTable(SmartStatus &page, const SmartTableInputs &inputs)
{
    // The reading must not be null; it is used here without a test.
    const monitor::SmartData &smart = *inputs.smart;
    const float s = gMonitor.Scale;
    // RefillAttributeTable later rebuilds the rows from these two.
    page.ShownSmart = smart;
    page.ShownUnit = inputs.unitSetting;

    const monitor::AttributeHistoryPaths paths = PathsOf(inputs);
    // The date goes in first, since the graph below takes its list of days from this file and
    // looks up a value for each.
    monitor::AppendHistoryDate(paths.dates, monitor::HistoryDayName(inputs.now.date()));
    monitor::TrimAttributeHistory(paths.dates, paths.sections);
    {
        // The block ends the writer's life before the graph reads the same sections file.
        monitor::HistoryDayWriter history(paths.sections, inputs.now);
        QTreeWidget &tree = *page.AttributeTree;
        SetAttributeHeaders(tree, smart.SmartIsNvme, "MainWindow", smart.SmartIsNvme);
        BuildRows({&tree, "MainWindow", s, inputs.unitSetting, &history}, smart);
        if (!smart.SmartIsNvme) {
            tree.header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            const int widths[] = {55, 150, 90, 90, 70, 90, 90, 100, 100, 100, 100};
            for (int column = 0; column < 11; ++column)
                tree.setColumnWidth(column, Scaled(widths[column], s));
            // Brings back the columns that an NVMe disk shown earlier in this table has hidden.
            for (int column = 3; column <= 6; ++column)
                tree.setColumnHidden(column, false);
        }
        SelectFirstRow(tree);
    }
    // Drawn once the day's values are written, so today's point is today's.
    if (QTreeWidgetItem *first = page.AttributeTree->topLevelItem(0))
        GraphWithAttributes(page, first, inputs);
}

void SmartStatus::RefillAttributeTable()
{
    AttributeTree->clear();
    // The null history keeps a mere redisplay from recording the old reading again under today's
    // date.
    BuildRows({AttributeTree, "SmartStatus", gMonitor.Scale, ShownUnit, nullptr}, ShownSmart);
    SelectFirstRow(*AttributeTree);
}

void GraphWithAttributes(SmartStatus &page, QTreeWidgetItem *item, const SmartTableInputs &inputs)
{
    if (!item || !TemperatureChartView)
        return;
    const bool nvme = inputs.smart->SmartIsNvme;
    const QString name = item->text(1);
    const QString key = item->text(nvme ? kNvmeNameColumn : kAtaNameColumn);
    const monitor::AttributeHistoryPaths paths = PathsOf(inputs);
    bool opened = false;
    const QStringList days = monitor::ReadHistoryDates(paths.dates, &opened);
    // Without a readable list of days the previous chart and its heading stay as they are.
    if (!opened)
        return;

    // The key is smartctl's own word, whatever language the name is shown
    // in; the NVMe times above the warning temperatures are no readings.
    const bool temperature = key.contains(QLatin1String("Temperature")) && !key.contains(QLatin1String("Time"));
    const bool fahrenheit = temperature && inputs.unitSetting == QLatin1String("F");
    QStringList labels;
    std::vector<qint64> values;
    for (const QString &day : days) {
        labels << DayLabel(day);
        // Whatever a damaged file holds stays plottable and clear of overflow.
        const qint64 value = qBound(-kPlotLimit, monitor::ReadHistoryValue(paths.sections, day, key), kPlotLimit);
        values.push_back(fahrenheit ? monitor::FahrenheitOf(value) : value);
    }

    // The pointer owns the chart until the view takes it over below. With no days at all the chart
    // stays empty and still replaces the old one.
    auto chart = std::make_unique<QChart>();
    if (values.size() == 1) {
        qint64 v = values.front();
        // Here the division starts at eight digits, against seven in ManyDaysChart: 12345678 is
        // shown as 12056.
        if (!nvme && IsLbaCount(key) && DigitsOf(v) > 7)
            v /= 1024;
        SingleDayChart(chart.get(), v, inputs.now.date());
    } else if (values.size() > 1) {
        ManyDaysChart(chart.get(), labels, values, key, nvme);
    }

    page.GraphLabel->setText(Text("MainWindow", "Graph : ") + name);
    GraphAttributeName = name;
    const float s = gMonitor.Scale;
    chart->setMargins(QMargins(Scaled(10, s), 0, Scaled(13, s), Scaled(25, s)));
    chart->legend()->hide();
    // The view takes ownership of the new chart and gives up the old one, so the old pointer is
    // fetched before the exchange and deleted after it.
    QChart *previous = TemperatureChartView->chart();
    TemperatureChartView->setChart(chart.release());
    delete previous;
}
