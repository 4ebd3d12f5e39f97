// How the drive monitor names and judges the rows of a disk's SMART table:
// the display names of smartctl's ATA attribute names and NVMe health-log
// fields, the status of an ATA attribute, and the cleaning of NVMe values
// into bare numbers. The attribute table and the PDF report use the same
// rules. QtCore only.
#pragma once

#include "drive_monitor/smart/SmartData.h"

#include <QString>
#include <QtGlobal>

namespace monitor {

class SmartDisplayNames
{
public:
    // The source text of an ATA attribute's display name (to be translated
    // by the caller), for the name with every "_" made a blank; null when no
    // rule matches and the name is shown as it is.
    static const char *AtaSource(const QString &nameWithBlanks, quint32 id);
    // The same for an NVMe health-log field name.
    static const char *NvmeSource(const QString &fieldName);

    // The display name translated in `context`, or the name itself.
    static QString Ata(const QString &nameWithBlanks, quint32 id, const char *context);
    static QString Nvme(const QString &fieldName, const char *context);
};

// smartctl's attribute name with every "_" made a blank.
QString AttributeNameWithBlanks(const QString &attributeName);

// A decimal integer text as a number; 0 when it is none.
qint64 IntegerOr0(const QString &text);

// Degrees Celsius in Fahrenheit, in whole numbers truncated toward zero.
qint64 FahrenheitOf(qint64 celsius);

// Whether an ATA attribute row is failing: the temperature attribute 194 when
// its raw reading is 50 or more; any other when it has a threshold and its
// value has come down to it (smartctl's own "FAILING_NOW" rule, so a value
// 0 with threshold 0 is not failing and 10 with threshold 10 is).
bool AtaAttributeFailing(const SmartAttributeRecord &row);

// An NVMe health-log value as the attribute table shows it: "0x00" gives
// "0", "1,234,567 [632 GB]" gives "1234567", "38 Celsius" "38", "100%"
// "100". The history stores the table's value cleaned once more by
// NvmeHistoryValue, which has no rule for "Celsius" without a blank.
QString CleanNvmeValue(const QString &fieldValue);
QString NvmeHistoryValue(const QString &shownValue);

} // namespace monitor
