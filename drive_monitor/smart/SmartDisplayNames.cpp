/*
 * Translates smartctl's attribute and field names into the words shown to the user, and strips its
 * values down to plain numbers. Names run through an ordered rule table, one for ATA and one for
 * NVMe; the first match gives an English source text, which is translated only when it is asked
 * for, so a language change needs no new table. A name without a rule is shown as it came. ATA
 * names must pass through AttributeNameWithBlanks first, because the rules are written with
 * blanks. The remaining functions read numbers, convert temperatures and judge whether an ATA row
 * is failing.
 */
#include "drive_monitor/smart/SmartDisplayNames.h"

#include <QCoreApplication>

#include <limits>

namespace monitor {

namespace {

// One rule: the name contains `contains` (or `orContains`), and when `id` is
// not 0 the attribute has that number.
struct NameRule
{
    // A plain, case-sensitive piece of the name, not a pattern.
    const char *contains;
    // A second spelling that is accepted as well; null when there is none.
    const char *orContains;
    // Tells apart attributes that share one name: the "Unknown Attribute" rules differ only in
    // this number.
    quint32 id;
    // The untranslated text. QT_TRANSLATE_NOOP only marks it for the translation tools, so the
    // table can stay constant.
    const char *display;
};

// Tested in this order; the first match names the attribute.
constexpr NameRule kAtaRules[] = {
    {"Raw Read Error Rate", nullptr, 0, QT_TRANSLATE_NOOP("MainWindow", "Raw Read Error Rate")},
    {"Spin Up Time", nullptr, 0, QT_TRANSLATE_NOOP("MainWindow", "Spin Up Time")},
    {"Start Stop Count", nullptr, 0, QT_TRANSLATE_NOOP("MainWindow", "Start Stop Count")},
    {"Reallocated Sector Ct", "Reallocated Sector Count", 0, QT_TRANSLATE_NOOP("MainWindow", "Reallocated Sector Count")},
    {"Seek Error Rate", nullptr, 0, QT_TRANSLATE_NOOP("MainWindow", "Seek Error Rate")},
    {"Power On Hours", nullptr, 0, QT_TRANSLATE_NOOP("MainWindow", "Power On Hours")},
    {"Spin Retry Count", nullptr, 0, QT_TRANSLATE_NOOP("MainWindow", "Spin Retry Count")},
    {"Calibration Retry Count", nullptr, 0, QT_TRANSLATE_NOOP("MainWindow", "Calibration Retry Count")},
    {"Power Cycle Count", nullptr, 0, QT_TRANSLATE_NOOP("MainWindow", "Power Cycle Count")},
    {"Power-Off Retract Count", nullptr, 0, QT_TRANSLATE_NOOP("MainWindow", "Power-Off Retract Count")},
    {"Load Cycle Count", nullptr, 0, QT_TRANSLATE_NOOP("MainWindow", "Load Cycle Count")},
    {"Temperature Celsius", nullptr, 0, QT_TRANSLATE_NOOP("MainWindow", "Temperature")},
    {"Reallocated Event Count", nullptr, 0, QT_TRANSLATE_NOOP("MainWindow", "Reallocated Event Count")},
    {"Current Pending Sector", nullptr, 0, QT_TRANSLATE_NOOP("MainWindow", "Current Pending Sector Count")},
    {"Offline Uncorrectable", nullptr, 0, QT_TRANSLATE_NOOP("MainWindow", "Offline Uncorrectable")},
    {"UDMA CRC Error Count", nullptr, 0, QT_TRANSLATE_NOOP("MainWindow", "UDMA CRC Error Count")},
    {"Multi Zone Error Rate", nullptr, 0, QT_TRANSLATE_NOOP("MainWindow", "Multi Zone Error Rate")},
    {"Unknown Attribute", nullptr, 170, QT_TRANSLATE_NOOP("MainWindow", "Available Reserved Space")},
    {"Unknown Attribute", nullptr, 171, QT_TRANSLATE_NOOP("MainWindow", "SSD Program Fail Count")},
    {"Unknown Attribute", nullptr, 172, QT_TRANSLATE_NOOP("MainWindow", "SSD Erase Fail Count")},
    {"Unknown Attribute", nullptr, 173, QT_TRANSLATE_NOOP("MainWindow", "SSD Wear Leveling Count")},
    {"Unknown Attribute", nullptr, 174, QT_TRANSLATE_NOOP("MainWindow", "Unexpected power loss count")},
    {"Throughput Performance", nullptr, 0, QT_TRANSLATE_NOOP("MainWindow", "Throughput Performance")},
    {"Read Channel Margin", nullptr, 0, QT_TRANSLATE_NOOP("MainWindow", "Read Channel Margin")},
    {"Seek Time Performance", nullptr, 0, QT_TRANSLATE_NOOP("MainWindow", "Seek Time Performance")},
    {"Soft Read Error Rate", nullptr, 0, QT_TRANSLATE_NOOP("MainWindow", "Soft Read Error Rate")},
    {"Runtime Bad Block", nullptr, 0, QT_TRANSLATE_NOOP("MainWindow", "Runtime Bad Block")},
    {"End-to-End Error", nullptr, 0, QT_TRANSLATE_NOOP("MainWindow", "End-to-End Error ")},
    // smartctl's "Reported_Uncorrect", matched by its start.
    {"Reported Uncorr", nullptr, 0, QT_TRANSLATE_NOOP("MainWindow", "Reported Uncorrectable Errors")},
    {"Command Timeout", nullptr, 0, QT_TRANSLATE_NOOP("MainWindow", "Command Timeout")},
    {"High Fly Writes", nullptr, 0, QT_TRANSLATE_NOOP("MainWindow", "High Fly Writes")},
    {"Airflow Temperature Cel", nullptr, 0, QT_TRANSLATE_NOOP("MainWindow", "Airflow Temperature Cel")},
    {"G-Sense Error Rate", nullptr, 0, QT_TRANSLATE_NOOP("MainWindow", "G-Sense Error Rate")},
    {"Hardware ECC Recovered", nullptr, 0, QT_TRANSLATE_NOOP("MainWindow", "Hardware ECC Recovered")},
    {"Write Error Rate", nullptr, 0, QT_TRANSLATE_NOOP("MainWindow", "Write Error Rate")},
    {"Head Flying Hours", nullptr, 0, QT_TRANSLATE_NOOP("MainWindow", "Head Flying Hours")},
    {"Total LBAs Written", nullptr, 0, QT_TRANSLATE_NOOP("MainWindow", "Total LBAs Written")},
    {"Total LBAs Read", nullptr, 0, QT_TRANSLATE_NOOP("MainWindow", "Total LBAs Read")},
    {"Free Fall Sensor", nullptr, 0, QT_TRANSLATE_NOOP("MainWindow", "Free Fall Sensor")},
};

// "Available Spare" must not take the threshold line: its rule comes first
// and excludes it.
constexpr NameRule kNvmeRules[] = {
    {"Critical Warning", nullptr, 0, QT_TRANSLATE_NOOP("MainWindow", "Critical Warning")},
    {"Temperature", nullptr, 0, QT_TRANSLATE_NOOP("MainWindow", "Temperature")},
    {"Available Spare", nullptr, 0, QT_TRANSLATE_NOOP("MainWindow", "Available Spare")},
    {"Available Spare Threshold", nullptr, 0, QT_TRANSLATE_NOOP("MainWindow", "Available Spare Threshold")},
    {"Percentage Used", nullptr, 0, QT_TRANSLATE_NOOP("MainWindow", "Percentage Used")},
    {"Data Units Read", nullptr, 0, QT_TRANSLATE_NOOP("MainWindow", "Data Units Read")},
    {"Data Units Written", nullptr, 0, QT_TRANSLATE_NOOP("MainWindow", "Data Units Written")},
    {"Host Read Commands", nullptr, 0, QT_TRANSLATE_NOOP("MainWindow", "Host Read Commands")},
    {"Host Write Commands", nullptr, 0, QT_TRANSLATE_NOOP("MainWindow", "Host Write Commands")},
    {"Controller Busy Time", nullptr, 0, QT_TRANSLATE_NOOP("MainWindow", "Controller Busy Time")},
    {"Power Cycles", nullptr, 0, QT_TRANSLATE_NOOP("MainWindow", "Power Cycles")},
    {"Power On Hours", nullptr, 0, QT_TRANSLATE_NOOP("MainWindow", "Power On Hours")},
    {"Unsafe Shutdowns", nullptr, 0, QT_TRANSLATE_NOOP("MainWindow", "Unsafe Shutdowns")},
    {"Media and Data Integrity Errors", nullptr, 0, QT_TRANSLATE_NOOP("MainWindow", "Media and Data Integrity Errors")},
    {"Error Information Log Entries", nullptr, 0, QT_TRANSLATE_NOOP("MainWindow", "Error Information Log Entries")},
};

// Both conditions must hold. "Unknown Attribute" with number 173 fails the rules for 170 to 172
// and gets "SSD Wear Leveling Count"; with number 175 it matches no rule and keeps its own name.
bool Matches(const NameRule &rule, const QString &name, quint32 id)
{
    if (rule.id != 0 && rule.id != id)
        return false;
    return name.contains(QLatin1String(rule.contains))
           || (rule.orContains && name.contains(QLatin1String(rule.orContains)));
}

// A null source means that no rule matched, and the name is returned untranslated. When `context`
// has no translation for the text, translate() hands back the English source.
QString Shown(const char *source, const QString &name, const char *context)
{
    return source ? QCoreApplication::translate(context, source) : name;
}

// Takes its text by value, so the caller's string stays as it was, and removes every occurrence of
// the part.
QString Without(QString text, const char *part)
{
    return text.remove(QLatin1String(part));
}

// The cleaning rules; the first that applies. `bareCelsius` adds the rule
// for "Celsius" without a blank in front.
QString Cleaned(const QString &value, bool bareCelsius)
{
    QString text = value;
    // Comes first and replaces the whole text: "0x00" becomes "0", while "0x04" matches no rule
    // and stays.
    if (text.contains(QLatin1String("0x00"))) {
        text = QStringLiteral("0");
    } else if (text.contains(QLatin1String(" ["))) {
        // "1,234,567 [632 GB]" is cut to "1,234,567" and then to "1234567". The commas have to go
        // here, because the comma rule further down is not reached once this one applies.
        text = text.left(text.indexOf(QLatin1String(" [")));
        text.remove(QLatin1Char(',')).remove(QLatin1Char('"'));
    } else if (text.contains(QLatin1String(" Celsius"))) {
        // "35 Celsius" becomes "35".
        text = Without(text, " Celsius");
    } else if (bareCelsius && text.contains(QLatin1String("Celsius"))) {
        // "35Celsius" becomes "35" only with `bareCelsius`; without it, the text goes on to the
        // later rules and keeps its unit.
        text = Without(text, "Celsius");
    } else if (text.contains(QLatin1Char('%'))) {
        text.remove(QLatin1Char('%'));
    } else if (text.contains(QLatin1Char(','))) {
        text.remove(QLatin1Char(','));
    } else if (text.contains(QLatin1Char('"'))) {
        text.remove(QLatin1Char('"'));
    }
    // Removes blanks that a rule left at the ends, as in "100 %", which becomes "100 " and then
    // "100".
    return text.trimmed();
}

} // namespace

// Returns the untranslated table text, or null without a match. The pointer refers to a string
// literal, so it stays valid and must not be freed.
const char *SmartDisplayNames::AtaSource(const QString &nameWithBlanks, quint32 id)
{
    for (const NameRule &rule : kAtaRules) {
        if (Matches(rule, nameWithBlanks, id))
            return rule.display;
    }
    return nullptr;
}

const char *SmartDisplayNames::NvmeSource(const QString &fieldName)
{
    for (const NameRule &rule : kNvmeRules) {
        // Index 2 is the "Available Spare" rule. Its text is also part of "Available Spare
        // Threshold", so that field skips it and reaches the next rule. The index depends on the
        // table's order: a rule inserted above it means changing the number here.
        if (rule.display == kNvmeRules[2].display && fieldName.contains(QLatin1String("Threshold")))
            continue;
        // NVMe fields have no attribute number; 0 is passed, and the rules of this table all leave
        // their number at 0.
        if (Matches(rule, fieldName, 0))
            return rule.display;
    }
    return nullptr;
}

QString SmartDisplayNames::Ata(const QString &nameWithBlanks, quint32 id, const char *context)
{
    return Shown(AtaSource(nameWithBlanks, id), nameWithBlanks, context);
}

QString SmartDisplayNames::Nvme(const QString &fieldName, const char *context)
{
    return Shown(NvmeSource(fieldName), fieldName, context);
}

// "Reallocated_Sector_Ct" becomes "Reallocated Sector Ct", the form the ATA rules look for.
// Hyphens stay, as in "Power-Off Retract Count".
QString AttributeNameWithBlanks(const QString &attributeName)
{
    QString name = attributeName;
    return name.replace(QLatin1Char('_'), QLatin1Char(' '));
}

// Accepts a whole decimal number with blanks around it. "1,234", "35 Celsius" and "0x04" all give
// 0, so such values need cleaning first, and a result of 0 does not prove that the text was a
// number.
qint64 IntegerOr0(const QString &text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

qint64 FahrenheitOf(qint64 celsius)
{
    // A value read from a damaged history file may be any 64-bit number.
    constexpr qint64 kLimit = std::numeric_limits<qint64>::max() / 9 - 32;
    // The clamp comes before the multiplication, which could otherwise overflow. 35 gives 315 / 5
    // + 32 = 95. The division drops the fraction toward zero: 36 gives 324 / 5 = 64 and so 96, and
    // -1 gives -1 + 32 = 31.
    return qBound(-kLimit, celsius, kLimit) * 9 / 5 + 32;
}

bool AtaAttributeFailing(const SmartAttributeRecord &row)
{
    // This row is judged by its raw value alone, whatever its threshold: "49" is not failing, "50"
    // is. Raw text that is no whole number counts as 0 and so as not failing.
    if (row.Id == 194)
        return IntegerOr0(row.RawValue) >= 50;
    // A threshold of 0 never fails; without the first test, a value of 0 would fail against it.
    // With a threshold of 36, the value 36 is failing and 37 is not.
    return row.Threshold > 0 && row.Value <= row.Threshold;
}

// For text as smartctl wrote it, so the rule for "Celsius" without a blank applies too.
QString CleanNvmeValue(const QString &fieldValue)
{
    return Cleaned(fieldValue, true);
}

// For a value that may carry its unit again: "35 Celsius" gives "35", and a plain number such as
// "1234567" passes through unchanged. "Celsius" directly after the digits is left in place.
QString NvmeHistoryValue(const QString &shownValue)
{
    return Cleaned(shownValue, false);
}

} // namespace monitor
