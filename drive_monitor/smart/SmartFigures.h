// The figures the drive monitor sums a disk up in, read from its SMART data:
// health and performance percentages, the temperature, and the power-on
// time, start/stop count and remaining life of the Disk Status page. Pure
// functions of the data; the pages show what they return.
#pragma once

#include "drive_monitor/smart/SmartData.h"

#include <QString>
#include <QtGlobal>

#include <vector>

namespace monitor {

// Whether smartctl found SMART on the disk at all: its health line said
// "PASSED", or it called the disk failing. Only a disk without either is
// "Not Supported".
bool SmartFound(const SmartData &data);
// smartctl's own verdict is that the disk fails ("FAILED!", or the
// disk-failing bit of its exit status): every page shows it failing.
bool SmartFailing(const SmartData &data);

// Health in percent, at most 100 and at least 0. Without SMART data 100; a
// failing disk 0, whatever its wear or attributes say. NVMe: 100 -
// "Percentage Used" (1 % still counts as 100). ATA: the reallocated-sector
// row sets the base, the later rows scale it, in list order; a table
// without a reallocated-sector row gives 0.
int HealthPercentOf(const SmartData &data);

// 100, or 50 for a disk that speaks only ATA-1 or ATA-2.
int PerformancePercentOf(const SmartData &data);
// "100%".
QString PerformanceText(int percent);

// The disk's temperature in whole degrees Celsius from the first
// temperature row (ATA attribute 194 or 190 by name, the NVMe
// "Temperature" line); 0 when there is none.
int ParseSmartTemperature(const SmartData &data);

// How every temperature of the drive monitor reads: "36°C", or with the unit
// setting "F" the integer conversion "96°F". 0 means no reading and stays 0
// in both units.
QString TemperatureText(int celsius, const QString &unitSetting);

// Power-on hours of a raw value: "9000", or "12345h+12m+05.100s" as smartctl
// prints power-on times it converted to hours. Not a number: 0.
quint64 PowerOnHoursOf(const QString &rawValue);

// Days a disk has left of its five years, scaled by its health squared;
// 0 once it has run five years or more.
quint32 RemainingLifeDaysOf(quint32 powerOnDays, int healthPercent);

struct DiskLifeFigures
{
    quint32 PowerOnDays = 0;
    quint32 PowerOnHoursPart = 0; // hours past the whole days
    quint32 RemainingLifeDays = 0;
    quint32 StartStopCount = 0;
};

// The figures of an ATA attribute table; a table without the power-on or
// start/stop row gives 0 for it, never another disk's value. The last row of
// a kind counts.
DiskLifeFigures ReadDiskLifeFigures(const std::vector<SmartAttributeRecord> &rows, int healthPercent);

} // namespace monitor
