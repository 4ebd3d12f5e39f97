// The drive monitor's "S.M.A.R.T. Report": the SMART data of the last read
// drawn into an A4 PDF (identity, verdict, figures, self-test lines and one
// row per attribute or health-log line, on as many pages as the rows need),
// and the picture of the SMART Status page saved under a chosen name. No
// dialogs here: the main window asks for the file and calls these.
#pragma once

#include "drive_monitor/smart/SmartData.h"

#include <QString>

class QWidget;

struct SmartReportInputs
{
    const monitor::SmartData *smart = nullptr;
    QString temperatureText;   // "31°C" or "87°F"
    int healthPercent = 0;
    int performancePercent = 0;
    QString performanceText;   // "100%"
    QString lastSelfTestKind;  // empty: "Not Available"
    QString lastSelfTestResult;
    QString unitSetting;       // "F" converts the attribute temperatures
    float scale = 1.0f;        // chooses the watermark and logo set
};

// Whether the last read gave SMART data to report: the health line said
// "PASSED", or smartctl called the disk failing and still listed its
// attributes or health log (a failing disk is when its report matters most).
bool SmartReportAvailable(const monitor::SmartData &smart);

// The figures the report prints, as the window shows them: a failing disk's
// health is 0, its performance its own rows give.
int ReportHealthPercent(const monitor::SmartData &smart);
int ReportPerformancePercent(const monitor::SmartData &smart);

// "Vorlith Smart Report <model>" with the model of the first row of the
// chosen list; "/", "\" and control characters in it become "_" so the name
// stays one file name. An empty list gives the prefix alone.
QString ProposedReportName(const monitor::SmartData &smart);

// Rows of the layout that fit on the first page, and on each further one.
int ReportRowsOnFirstPage(bool nvme);
int ReportRowsOnLaterPage();

// Writes the report to `path`. Empty on success, otherwise why the file
// could not be written (the file is then removed).
QString WriteSmartReport(const QString &path, const SmartReportInputs &inputs);

// Renders `page` at its size and saves the picture under `path` in the
// format of its extension. Empty on success, otherwise the reason.
QString SaveWidgetPicture(QWidget &page, const QString &path);
