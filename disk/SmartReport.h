// Reading smartctl's report ("smartctl -a <node>") for the SMART summary of
// the drive list: the overall health and the temperature lines.
#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// Health results of ParseSmartOutput.
enum SmartHealth : quint8 {
    SmartHealthNone = 0,   // no health line (no SMART, smartctl missing, bridge)
    SmartHealthPassed = 2, // "SMART overall-health ...: PASSED"
    SmartHealthFailed = 3, // "SMART overall-health ...: FAILED"
};

// One temperature line of a report: its name and the first word of its value.
struct SmartValue
{
    static constexpr int kMaxBytes = 127; // both texts are cut to this
    QByteArray name;
    QByteArray value;
};
using SmartValueList = std::vector<SmartValue>;

// The temperature lines of the last report, read by the drive list's SMART
// pass. Only the thread that rebuilds the drive list touches it.
extern SmartValueList gSmartValueList;

// True when the report has an NVMe health log ("SMART/Health Information
// (NVMe Log") before any ATA data section.
bool IsNvmeSmartReport(const QByteArray &report);

// Empties `values` and fills it with the report's temperature lines; returns
// the health (SmartHealth). Line tests are case-sensitive.
quint8 ParseSmartOutput(const QByteArray &report, SmartValueList &values = gSmartValueList);

// The value of the last node whose name contains "Temperature", read as a
// decimal number (leading digits; 0 when there is none), kept in 0..65535.
int LastSmartTemperature(const SmartValueList &values);

// smartctl's report for one disk node; empty when smartctl is missing, the
// node is empty or the program did not end in time.
QByteArray RunSmartctl(const QString &deviceNode);
