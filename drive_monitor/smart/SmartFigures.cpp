/*
 * Turns a filled SmartData record into the numbers and texts the pages show. The health and
 * performance percentages depend on the verdict, SmartAvailable and SmartIsNvme; the last also
 * decides whether the NVMe log rows or the ATA attribute rows are read. Rows are found by a piece
 * of their name, and text that is no number counts as 0 instead of raising an error.
 * ReadDiskLifeFigures chains PowerOnHoursOf and RemainingLifeDaysOf, with the health percentage
 * handed in by the caller.
 */
#include "drive_monitor/smart/SmartFigures.h"

#include <QChar>
#include <QLatin1String>

namespace monitor {

namespace {

// Five years of power-on time: what the remaining life counts down from.
constexpr quint32 kLifeDays = 1825;

// A raw value as a decimal number; anything else (or a negative) is 0.
qint64 RawNumber(const QString &text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok, 10);
    return ok && value > 0 ? value : 0;
}

bool NameHas(const QString &name, const char *piece)
{
    return name.contains(QLatin1String(piece));
}

int NvmeHealthPercent(const SmartData &data)
{
    for (const NvmeHealthRecord &row : data.NvmeHealthList) {
        if (!NameHas(row.FieldName, "Percentage Used"))
            continue;
        QString value = row.FieldValue.trimmed();
        value.remove(QLatin1Char('%'));
        const int used = value.trimmed().toInt();
        // Without this case 1 % used would show as 99. From there it is plain subtraction: 2 %
        // used gives 98, and 255 % gives -155, which qBound lifts to 0.
        if (used == 1)
            return 100;
        // smartctl reports up to 255 % for a disk worn past its rating.
        return qBound(0, 100 - used, 100);
    }
    return 0;
}

// The walk runs in single precision, multiplying before dividing, so the
// figures come out as the disk monitor has always shown them.
int AtaHealthPercent(const SmartData &data)
{
    if (data.SmartAttributeList.empty())
        return 0;
    // Starts at 0, so a scaling row met before the reallocated-sector row has no effect. With 10
    // reallocated and then 10 pending sectors, l = 90, x = 6 and l = 94 * 90 / 100 = 84.6, which
    // is returned as 85.
    float l = 0;
    for (const SmartAttributeRecord &row : data.SmartAttributeList) {
        const QString &name = row.AttributeName;
        const qint64 r = RawNumber(row.RawValue);
        const float rf = float(r);
        if (NameHas(name, "Reallocated_Sector_Ct") || NameHas(name, "Reallocated_Sector_Count")) {
            l = r > 70 ? 30.0f : 100.0f - rf;
        } else if (NameHas(name, "Seek_Error_Rate")) {
            const float x = 0.5f * rf;
            // The cast drops the fraction before the test: a raw 41 gives x = 20.5 and scales by
            // 79.5 %, while 42 gives 21 and takes the fixed 80 %.
            l = qint64(x) > 20 ? l * 80.0f / 100.0f : (100.0f - x) * l / 100.0f;
        } else if (NameHas(name, "Spin_Retry_Count")) {
            const qint64 c = 3 * r;
            l = c > 60 ? l * 40.0f / 100.0f : float(100 - c) * l / 100.0f;
        } else if (NameHas(name, "Reallocated_Event_Count")) {
            const float x = 0.6f * rf;
            l = qint64(x) > 30 ? l * 70.0f / 100.0f : (100.0f - x) * l / 100.0f;
        } else if (NameHas(name, "Current_Pending_Sector")) {
            const float x = 0.6f * rf;
            l = qint64(x) > 48 ? l * 52.0f / 100.0f : (100.0f - x) * l / 100.0f;
        } else if (NameHas(name, "Offline_Uncorrectable")) {
            l = r > 70 ? l * 30.0f / 100.0f : float(100 - r) * l / 100.0f;
        }
    }
    const double rounded = double(l) + 0.5;
    return qBound(0, int(rounded), 100);
}

} // namespace

bool SmartFound(const SmartData &data)
{
    return data.SmartAvailable || SmartFailing(data);
}

bool SmartFailing(const SmartData &data)
{
    return data.verdict == SmartVerdict::Failed;
}

int HealthPercentOf(const SmartData &data)
{
    // Must come before the SmartAvailable test: a failing disk may have no "PASSED" line, so
    // SmartAvailable can be false and the next test would return 100.
    if (SmartFailing(data))
        return 0;
    if (!data.SmartAvailable)
        return 100;
    return data.SmartIsNvme ? NvmeHealthPercent(data) : AtaHealthPercent(data);
}

int PerformancePercentOf(const SmartData &data)
{
    if (data.SmartIsNvme || !SmartFound(data))
        return 100;
    const QString &version = data.SmartAtaVersion;
    for (const char *modern : {"ATA8", "ATA7", "ATA6", "ATA5", "ATA4", "ATA3"}) {
        if (version.contains(QLatin1String(modern)))
            return 100;
    }
    if (version.contains(QLatin1String("ATA2")) || version.contains(QLatin1String("ATA1")))
        return 50;
    return 100;
}

QString PerformanceText(int percent)
{
    return QString::number(percent) + QLatin1Char('%');
}

int ParseSmartTemperature(const SmartData &data)
{
    if (data.SmartIsNvme) {
        for (const NvmeHealthRecord &row : data.NvmeHealthList) {
            // The first match returns, so later log rows that also have "Temperature" in their
            // name cannot replace the reading.
            if (!NameHas(row.FieldName, "Temperature"))
                continue;
            QString value = row.FieldValue;
            value.remove(QLatin1String("Celsius"));
            return value.trimmed().toInt();
        }
        return 0;
    }
    for (const SmartAttributeRecord &row : data.SmartAttributeList) {
        if (NameHas(row.AttributeName, "Temperature_Celsius") || NameHas(row.AttributeName, "Airflow_Temperature_Cel"))
            return row.RawValue.trimmed().toInt();
    }
    return 0;
}

QString TemperatureText(int celsius, const QString &unitSetting)
{
    const QChar degree(0x00B0);
    if (unitSetting == QLatin1String("F")) {
        // Multiplying before dividing matters in integers, where 9 / 5 alone is 1: 36 gives 324 /
        // 5 = 64, plus 32 is 96.
        const int fahrenheit = celsius == 0 ? 0 : celsius * 9 / 5 + 32;
        return QString::number(fahrenheit) + degree + QLatin1Char('F');
    }
    return QString::number(celsius) + degree + QLatin1Char('C');
}

quint64 PowerOnHoursOf(const QString &rawValue)
{
    QString hours = rawValue;
    // Cuts "12345h+12m+05.100s" to "12345"; uncut, RawNumber would refuse the text and give 0.
    const int h = hours.indexOf(QLatin1Char('h'));
    if (h >= 0)
        hours.truncate(h);
    return quint64(RawNumber(hours));
}

quint32 RemainingLifeDaysOf(quint32 powerOnDays, int healthPercent)
{
    // Also keeps the unsigned subtraction below from wrapping. At 825 days and 50 % health, 1000 *
    // 0.5 * 0.5 leaves 250 days.
    if (powerOnDays >= kLifeDays)
        return 0;
    const float x = float(healthPercent) / 100.0f;
    const float days = float(kLifeDays - powerOnDays) * x * x;
    return days > 0 ? quint32(days) : 0;
}

DiskLifeFigures ReadDiskLifeFigures(const std::vector<SmartAttributeRecord> &rows, int healthPercent)
{
    DiskLifeFigures figures;
    for (const SmartAttributeRecord &row : rows) {
        QString name = row.AttributeName;
        name.replace(QLatin1Char('_'), QLatin1Char(' '));
        if (NameHas(name, "Power On Hours") || NameHas(name, "Power On Half Minutes")) {
            const quint64 hours = PowerOnHoursOf(row.RawValue);
            figures.PowerOnHoursPart = quint32(hours % 24);
            figures.PowerOnDays = quint32(qMin<quint64>(hours / 24, 0xFFFFFFFFu));
            // Computed inside the row's branch, so a table without power-on time keeps 0 here and
            // not a full five years. A raw "9010" gives 375 days and 10 hours.
            figures.RemainingLifeDays = RemainingLifeDaysOf(figures.PowerOnDays, healthPercent);
        }
        if (NameHas(name, "Start Stop Count"))
            figures.StartStopCount = quint32(qMin<qint64>(RawNumber(row.RawValue), 0xFFFFFFFFll));
    }
    return figures;
}

} // namespace monitor
