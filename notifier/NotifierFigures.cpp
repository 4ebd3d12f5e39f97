/*
 * Reads figures out of the text of one smartctl report and maps them to picture names. The
 * functions keep no state and can be called in any order. ParseSmartTemperature returns text,
 * which TemperatureNumber must turn into a checked number before it is used as one. An empty
 * report gives 0 for both percentages, so callers that must tell "no data" from a bad disk have to
 * look at the report itself.
 */
#include "notifier/NotifierFigures.h"

#include <QList>
#include <QStringList>

namespace {

QList<QByteArray> Lines(const QByteArray &report)
{
    return report.split('\n');
}

// Runs of blanks and tabs shrink to one blank first, so a column keeps its index however the
// report is padded. An empty line gives one empty field.
QList<QByteArray> Fields(const QByteArray &line)
{
    return line.simplified().split(' ');
}

// The raw value: the tenth field, 0 when there is none or it is no number.
int RawValue(const QByteArray &line)
{
    const QList<QByteArray> fields = Fields(line);
    if (fields.size() < 10)
        return 0;
    bool ok = false;
    // The whole field must be a number: "5" counts as 5 and "12h" as 0. Words after the tenth
    // field are ignored.
    const int value = fields.at(9).toInt(&ok, 10);
    return ok ? value : 0;
}

constexpr char kNvmeLog[] = "SMART/Health Information (NVMe Log";

} // namespace

// An ATA report starts at 100 and its attribute lines lower the figure one after another. An NVMe
// report is decided by its first "Percentage Used:" line after the log heading. For example, 10
// reallocated sectors give 90, and 10 pending sectors then keep 94 % of that, 84.6, which is
// returned as 85.
int GetSmartHealthPercent(const QByteArray &report)
{
    if (report.isEmpty())
        return 0;
    float x = 100.0f;
    bool nvme = false;
    for (const QByteArray &line : Lines(report)) {
        if (line.contains(kNvmeLog))
            nvme = true;
        if (nvme) {
            if (!line.contains("Percentage Used:"))
                continue;
            // "Percentage Used: 3%" splits into the name and " 3%", which gives 3 and a health of
            // 97. Text that is no number counts as no wear.
            QList<QByteArray> parts = line.split(':');
            parts.removeAll(QByteArray());
            int used = 0;
            if (parts.size() >= 2) {
                QByteArray text = parts.at(1);
                text.replace('%', QByteArray());
                bool ok = false;
                used = text.trimmed().toInt(&ok, 10);
                if (!ok)
                    used = 0;
            }
            // One percent of wear still counts as new: 0 and 1 both give 100, and 2 gives 98.
            const int health = used == 1 ? 100 : 100 - used;
            // Wear beyond 100 % is no negative health.
            return qBound(0, health, 100);
        }
        const int r = RawValue(line);
        if (line.contains("Reallocated_Sector_Ct") || line.contains("Reallocated_Sector_Count")) {
            // This attribute sets the figure, while the others scale what they find, so it
            // replaces the result of any line above it. Counts of 70 and more all give 30.
            x = r <= 70 ? float(100 - r) : 30.0f;
        } else if (line.contains("Spin_Retry_Count")) {
            // Each retry weighs three percent: 5 retries keep 85 % of the figure, 20 keep 40 %,
            // and higher counts keep 40 % as well.
            x = 3 * r <= 60 ? float(100 - 3 * r) * x / 100.0f : x * 40.0f / 100.0f;
        } else if (line.contains("Reallocated_Event_Count")) {
            const float share = 0.6f * float(r);
            x = int(share) <= 30 ? (100.0f - share) * x / 100.0f : x * 70.0f / 100.0f;
        } else if (line.contains("Current_Pending_Sector")) {
            const float share = 0.6f * float(r);
            x = int(share) <= 48 ? (100.0f - share) * x / 100.0f : x * 52.0f / 100.0f;
        } else if (line.contains("Offline_Uncorrectable")) {
            x = r <= 70 ? float(100 - r) * x / 100.0f : x * 30.0f / 100.0f;
        }
    }
    const double rounded = double(x) + 0.5;
    return qBound(0, int(rounded), 100);
}

int GetSmartPerformancePercent(const QByteArray &report)
{
    if (report.isEmpty())
        return 0;
    int figure = 100;
    for (const QByteArray &line : Lines(report)) {
        if (line.contains(kNvmeLog))
            return 100;
        if (!line.startsWith("ATA Version is:"))
            continue;
        QList<QByteArray> parts = line.split(':');
        parts.removeAll(QByteArray());
        // Only the text after the last colon is searched. A newer name outweighs an older one, so
        // a line with both ATA2 and ATA5 gives 100.
        const QByteArray version = parts.isEmpty() ? QByteArray() : parts.last().trimmed();
        bool newer = false;
        for (const char *name : {"ATA8", "ATA7", "ATA6", "ATA5", "ATA4", "ATA3"})
            newer = newer || version.contains(name);
        figure = (version.contains("ATA2") || version.contains("ATA1")) && !newer ? 50 : 100;
    }
    return figure;
}

QString ParseSmartTemperature(const QByteArray &report)
{
    for (const QByteArray &line : Lines(report)) {
        if (!line.contains("Temperature"))
            continue;
        const QList<QByteArray> fields = Fields(line);
        // "Temperature: 38 Celsius" has three fields and gives "38". An attribute row has ten or
        // more and gives its raw value.
        if (fields.size() == 2 || fields.size() == 3)
            return QString::fromLatin1(fields.at(1));
        if (fields.size() >= 10)
            return QString::fromLatin1(fields.at(9));
        return QString();
    }
    return QString();
}

// On false, *celsius keeps its old value, so the result must be tested first. The pointer must not
// be null.
bool TemperatureNumber(const QString &text, int *celsius)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    // A disk of minus a hundred or of a thousand degrees is a misread.
    if (!ok || value < -100 || value > 1000)
        return false;
    *celsius = value;
    return true;
}

int ToFahrenheit(int celsius)
{
    // Multiplying first keeps the precision: 38 gives 342 / 5 = 68, plus 32 is 100. Dividing first
    // would give 95.
    return celsius * 9 / 5 + 32;
}

bool PassedBeforeTemperature(const QByteArray &report)
{
    for (const QByteArray &line : Lines(report)) {
        // Tested before the temperature, so a line holding both words counts as passed.
        if (line.contains("PASSED"))
            return true;
        if (line.contains("Temperature"))
            return false;
    }
    return false;
}

bool ReportPassed(const QByteArray &report)
{
    return report.contains("PASSED");
}

bool ReportFailed(const QByteArray &report, int exitCode)
{
    // The sign is checked first because -1, the code of a run without a report, has every bit set
    // and would otherwise match the mask.
    return (exitCode >= 0 && (exitCode & 0x08)) || report.contains("test result: FAILED");
}

QString TemperaturePicture(int celsius)
{
    // Up to 49 is normal, 50 to 65 average, and 66 upwards high.
    if (celsius <= 49)
        return QStringLiteral("NormalTemp");
    return celsius <= 65 ? QStringLiteral("AverageTemp") : QStringLiteral("HighTemp");
}

QString HealthPicture(int percent)
{
    if (percent >= 80)
        return QStringLiteral("GoodHealth");
    return percent >= 40 ? QStringLiteral("AverageHealth") : QStringLiteral("BadHealth");
}

QString PerformancePicture(int percent)
{
    if (percent >= 80)
        return QStringLiteral("GoodPerformance");
    return percent >= 40 ? QStringLiteral("AveragePerformance") : QStringLiteral("BadPerformance");
}
