// The short byte-count text of the program's lists, summaries, exports and
// hash logs: "1.5  MB", "0.99 KB". Units are powers of 1024; eight
// significant digits cut (not rounded) after the second decimal; a number
// part without two decimals keeps one extra blank before the unit. The
// number always uses "." and no grouping; only the unit is translated
// (context "QObject"). Stateless, any thread.
#pragma once

#include <QString>

QString SizeOfDrive(qint64 size);
