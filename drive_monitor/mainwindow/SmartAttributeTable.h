// What the main window writes into the SMART Status page from the SMART
// data of the selected disk: the attribute table's rows (ATA attributes or
// NVMe health-log lines) with display names, status and colours, the day's
// values in the disk's attribute history, and the graph of one attribute's
// history drawn into the page's chart view.
#pragma once

#include "drive_monitor/smart/SmartData.h"

#include <QDateTime>
#include <QString>

class QTreeWidget;
class QTreeWidgetItem;
class SmartStatus;

// The display name of the attribute last drawn (the screenshot's default
// file name).
extern QString GraphAttributeName;

// What a fill and a graph work on besides the page.
struct SmartTableInputs
{
    const monitor::SmartData *smart = nullptr;
    QString unitSetting;    // the temperature unit setting: "F" for Fahrenheit
    QDateTime now;          // the clock of the history and the chart's date
    QString historyFolder;  // empty: monitor::SmartHistoryFolder()
    // Used when the SMART data carry no serial: the serial the Disk Status
    // page keeps for the disk.
    QString fallbackSerial;
};

// The header labels of an ATA (twelve) or NVMe table, translated in
// `context`; the fill's NVMe table has a fourth, "AttName".
void SetAttributeHeaders(QTreeWidget &tree, bool nvme, const char *context, bool withAttName);

// The overall result of the SMART Status page: "Failed" in red whenever the
// disk says it is failing, "Passed" in green when it reports a temperature,
// else in red "Not Supported" or, for a read refused for lack of rights,
// "Administrator rights needed". The temperature chart shows only with a
// temperature. The page keeps both for its language change.
void ShowSmartResult(SmartStatus &page, const monitor::SmartData &smart);
// Fills the emptied table, records the day in the disk's history and draws
// the first row's graph. History files that cannot be written are skipped.
void FillSmartAttributeTable(SmartStatus &page, const SmartTableInputs &inputs);

// Draws the history of the row's attribute into the page's chart view and
// names it in the graph caption. A date list that cannot be opened leaves
// both as they were.
void GraphWithAttributes(SmartStatus &page, QTreeWidgetItem *item, const SmartTableInputs &inputs);
