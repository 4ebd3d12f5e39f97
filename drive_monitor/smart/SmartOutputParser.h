// Reading smartctl's "-a" report into the drive monitor's SMART data. The
// readers take the captured output; nothing goes through a file. Line tests
// use smartctl's own words, case-sensitive, whatever the interface language.
#pragma once

#include "drive_monitor/smart/SmartData.h"
#include "drive_monitor/smart/SmartctlRun.h"

#include <QByteArray>

namespace monitor {

// Sets data.SmartIsNvme from the report's section markers: the ATA data
// section makes it false, the NVMe health log true, the last marker wins and
// a report without either leaves the value as it was.
void ReadSmartSection(const QByteArray &output, SmartData &data);

// Fills the identity texts (cleared first), SmartAvailable, the verdict of
// the overall-health line, and rebuilds the list SmartIsNvme chooses: rows
// start after the table header (the NVMe log heading) and end at the first
// empty line. A row with fewer words fills only the columns it has. The
// other list stays as it was.
void ParseSmartAttributes(const QByteArray &output, SmartData &data);

// The whole load of one "-a" run: a run that failed gives empty lists and
// its sentence; otherwise ReadSmartSection and ParseSmartAttributes, the
// disk-failing exit bit makes the verdict Failed, and a report with no SMART
// data at all says the disk does not support SMART.
void LoadSmartData(const SmartctlResult &run, SmartData &data);

} // namespace monitor
