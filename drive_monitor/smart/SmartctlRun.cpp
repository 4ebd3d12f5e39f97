/*
 * Builds and runs one smartctl command for a disk number and sorts the outcome into a sentence for
 * the user. RunSmartctl turns the number into device arguments, hands them to the platform runner,
 * copies the report into a SmartctlResult and lets SmartctlRunErrorText judge it. An empty
 * errorText is the sign that the text is worth parsing.
 */
#include "drive_monitor/smart/SmartctlRun.h"

#include "platform/DeviceEnumerators.h"
#include "platform/Platform.h"

namespace monitor {

const char kSmartctlMissingText[] = "smartctl is not installed.";
const char kSmartNeedsRootText[] = "SMART data can only be read with administrator (root) rights.";
const char kSmartNotSupportedText[] = "This disk does not support SMART.";
const char kSmartNoAnswerText[] = "The disk did not answer.";
const char kSmartNoDiskText[] = "The disk could not be found.";
const char kSmartctlBrokeText[] = "smartctl ended before it had read the disk.";
const char kSmartAsleepText[] = "The disk is asleep; it is read again once it is awake.";

QStringList LeavingAsleep(const QStringList &options)
{
    return QStringList{QStringLiteral("-n"), QStringLiteral("standby")} + options;
}

bool SmartctlFoundAsleep(int exitCode, const QByteArray &text)
{
    // The sign test is needed because -1 has every bit set: -1 & 2 is not zero, and a run without
    // an exit code would pass as a failed open.
    if (exitCode < 0 || !(exitCode & SmartExitOpenFailed))
        return false;
    const int at = text.indexOf("Device is in ");
    // The second search starts at the first match, so both phrases must appear in this order.
    return at >= 0 && text.indexOf(" mode, exit(", at) > at;
}

QString SmartDeviceName(int disk)
{
    if (disk < 0)
        return {};
    return platform::Disks().DiskNode(disk);
}

QStringList SmartDeviceArguments(int disk)
{
    const QString node = SmartDeviceName(disk);
    if (node.isEmpty())
        return {};
    if (platform::Disks().Geometry(disk).external)
        return {QStringLiteral("-d"), QStringLiteral("sat,12"), node};
    return {node};
}

SmartctlResult RunSmartctl(int disk, const QStringList &options, int timeoutMs)
{
    SmartctlResult result;
    result.disk = disk;
    QStringList arguments = SmartDeviceArguments(disk);
    if (arguments.isEmpty()) {
        result.errorText = QString::fromLatin1(kSmartNoDiskText);
        return result;
    }
    // The runner takes the node apart from the options; it is put back at the end for the record.
    const QString node = arguments.takeLast();
    arguments = options + arguments; // "-a -d sat,12": the options, the type, the node
    const platform::SmartctlReport report =
        platform::SmartctlRunner().Run(arguments, node, timeoutMs);
    result.arguments = arguments << node;
    result.ran = report.ran;
    result.exitCode = report.exitCode;
    result.text = report.text;
    result.errorText = SmartctlRunErrorText(report);
    result.asleep = report.ran && SmartctlFoundAsleep(report.exitCode, report.text);
    return result;
}

QString SmartctlRunErrorText(const platform::SmartctlReport &report)
{
    // Tested first: a run killed at the limit has not ended by itself and would otherwise get the
    // sentence for a broken run.
    if (report.timedOut)
        return QString::fromLatin1(kSmartNoAnswerText);
    if (!report.started)
        return QString::fromLatin1(kSmartctlMissingText);
    if (!report.ran)
        return QString::fromLatin1(kSmartctlBrokeText);
    const QByteArray &text = report.text;
    if (SmartctlFoundAsleep(report.exitCode, text))
        return QString::fromLatin1(kSmartAsleepText);
    if ((report.exitCode & SmartExitOpenFailed)
        && (text.contains("Permission denied") || text.contains("Operation not permitted")))
        return QString::fromLatin1(kSmartNeedsRootText);
    if (text.contains("Unable to detect device type") || text.contains("Unknown USB bridge"))
        return QString::fromLatin1(kSmartNotSupportedText);
    // Other exit bits give no sentence: code 8 with a full report still counts as readable.
    return {};
}

} // namespace monitor
