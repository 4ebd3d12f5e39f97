/*
 * Turns the text of a smartctl report into a health code and a list of temperature lines.
 * RunSmartctl fetches the text, ParseSmartOutput reads it in two phases, health verdicts before
 * the table heading and temperature rows after it, and LastSmartTemperature reduces the collected
 * rows to one number. Without a list argument the rows go to the shared gSmartValueList, which
 * such a parse empties first.
 */
#include "disk/SmartReport.h"

#include "platform/SmartctlRunner.h"

#include <QList>

SmartValueList gSmartValueList;

namespace {

// Lines as a text reader gives them: without their "\n" or "\r\n", and no
// extra empty line after a final line break.
QList<QByteArray> ReportLines(const QByteArray &report)
{
    QList<QByteArray> lines = report.split('\n');
    // An empty report splits into one empty piece, so this also turns it into an empty list.
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    for (QByteArray &line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    return lines;
}

QList<QByteArray> SplitAtBlanks(const QByteArray &line)
{
    QList<QByteArray> parts;
    for (const QByteArray &part : line.split(' '))
        if (!part.isEmpty())
            parts.append(part);
    return parts;
}

QByteArray Cut(const QByteArray &text)
{
    return text.left(SmartValue::kMaxBytes);
}

// Leaves `health` alone when the line carries no verdict; of several verdict lines the last one
// counts.
void TestHealthLine(const QByteArray &line, quint8 &health)
{
    if (!line.contains("SMART overall-health"))
        return;
    if (line.contains("PASSED"))
        health = SmartHealthPassed;
    else if (line.contains("FAILED"))
        health = SmartHealthFailed;
}

} // namespace

bool IsNvmeSmartReport(const QByteArray &report)
{
    for (const QByteArray &line : ReportLines(report)) {
        if (line.contains("START OF READ SMART DATA SECTION"))
            return false;
        if (line.contains("SMART/Health Information (NVMe Log"))
            return true;
    }
    return false;
}

quint8 ParseSmartOutput(const QByteArray &report, SmartValueList &values)
{
    values.clear();
    quint8 health = SmartHealthNone;
    bool inTable = false;
    const bool nvme = IsNvmeSmartReport(report);

    for (const QByteArray &line : ReportLines(report)) {
        if (inTable) {
            if (line.isEmpty())
                break; // the table ends here, and so does the reading
            if (nvme) {
                if (!line.contains("Temperature:"))
                    continue;
                QList<QByteArray> parts;
                for (const QByteArray &part : line.split(':'))
                    if (!part.isEmpty())
                        parts.append(part);
                SmartValue node;
                node.name = Cut(parts.value(0));
                // "Temperature:    35 Celsius" splits at the colon into the name and "    35
                // Celsius", whose first word "35" becomes the value.
                if (parts.size() > 1)
                    node.value = Cut(SplitAtBlanks(parts.at(1)).value(0));
                values.push_back(node);
            } else {
                if (!line.contains("Temperature_Celsius") && !line.contains("Temperature_Cel"))
                    continue;
                const QList<QByteArray> parts = SplitAtBlanks(line);
                SmartValue node;
                if (parts.size() > 1) {
                    const QByteArray &name = parts.at(1);
                    node.name = name.contains("Temperature_Celsius") || name.contains("Temperature_Cel")
                                    ? QByteArray("Temperature")
                                    : Cut(name);
                }
                // In "194 Temperature_Celsius 0x0022 064 050 000 Old_age Always - 36" word 9,
                // counted from 0, is "36"; a shorter row keeps an empty value.
                if (parts.size() > 9)
                    node.value = Cut(parts.at(9)); // first word of RAW_VALUE
                values.push_back(node);
            }
            continue;
        }
        // The heading line itself is not searched for a verdict, and health lines after it are no
        // longer looked at.
        const bool heading = nvme ? line.contains("SMART/Health Information (NVMe Log")
                                  : line.contains("ID#") || line.contains("ATTRIBUTE_NAME")
                                        || line.contains("FLAG") || line.contains("VALUE");
        if (heading)
            inTable = true;
        else if (!line.isEmpty())
            TestHealthLine(line, health);
    }
    return health;
}

int LastSmartTemperature(const SmartValueList &values)
{
    int temperature = 0;
    for (const SmartValue &node : values) {
        if (!node.name.contains("Temperature"))
            continue;
        // Leading decimal digits, as a C reader of the text takes them.
        int number = 0;
        for (const char c : node.value) {
            if (c < '0' || c > '9')
                break;
            // Capping at each digit keeps the product within int: "700000" goes 7, 70, 700, 7000,
            // 65535, 65535.
            number = qMin(number * 10 + (c - '0'), 65535);
        }
        // A later matching node without digits sets this back to 0.
        temperature = number;
    }
    return temperature;
}

QByteArray RunSmartctl(const QString &deviceNode)
{
    const platform::SmartctlReport report = platform::SmartctlRunner().Run(deviceNode);
    return report.ran ? report.text : QByteArray();
}
