// The notifier's own reading of one smartctl "-a" report: the health and
// performance figures of its tray menu and health warning, the temperature,
// whether the disk passed its assessment, and the picture bands. These rules
// are the notifier's and differ from the drive monitor's. QtCore only; the
// report is outside input: every field is checked before use.
#pragma once

#include <QByteArray>
#include <QString>

// 100 reduced by six ATA attributes (in the report's order), or 100 - the
// NVMe wear; 0 for an empty report; never below 0, never above 100.
int GetSmartHealthPercent(const QByteArray &report);
// 50 for a last "ATA Version is:" naming only ATA1/ATA2, else 100; 100 for
// NVMe; 0 for an empty report.
int GetSmartPerformancePercent(const QByteArray &report);
// The first line holding "Temperature": the second of 2 or 3 fields, the
// tenth of 10 or more; null text otherwise (and without such a line).
QString ParseSmartTemperature(const QByteArray &report);
// The number of a temperature text; false when it is none.
bool TemperatureNumber(const QString &text, int *celsius);
// t x 9 / 5 + 32, truncated.
int ToFahrenheit(int celsius);

// The overall assessment: "PASSED" on a line up to the first "Temperature"
// line (the menu's rule) or anywhere (the health check's).
bool PassedBeforeTemperature(const QByteArray &report);
bool ReportPassed(const QByteArray &report);
// A failing disk: the assessment says "FAILED!" or smartctl's exit bit 3.
bool ReportFailed(const QByteArray &report, int exitCode);

// Picture names of the menu entries by their values.
QString TemperaturePicture(int celsius);
QString HealthPicture(int percent);
QString PerformancePicture(int percent);
