/*
 * Builds a smartctl command line, runs it through the shared process runner and translates the
 * outcome into a SmartctlReport. The shorter Run() passes "-a" on to the longer one, which does
 * the work.
 */
#include "platform/SmartctlRunner.h"

#include "platform/Platform.h"

#include <QStandardPaths>
#include <QStringList>

namespace platform {

QString SmartctlRunner::ProgramPath()
{
    const QString name = QStringLiteral("smartctl");
    QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(
            name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"),
                   QStringLiteral("/usr/local/sbin")});
    // The bare name is a last resort: the start is still attempted, and its outcome lands in the
    // report.
    return path.isEmpty() ? name : path;
}

SmartctlReport SmartctlRunner::Run(const QString &deviceNode, int timeoutMs) const
{
    return Run(QStringList{QStringLiteral("-a")}, deviceNode, timeoutMs);
}

SmartctlReport SmartctlRunner::Run(const QStringList &options, const QString &deviceNode,
                                   int timeoutMs) const
{
    SmartctlReport report;
    if (deviceNode.isEmpty()) {
        report.errorText = QStringLiteral("no device node");
        return report;
    }
    const ProcessResult result =
        Processes().Run(ProgramPath(), QStringList(options) << deviceNode, timeoutMs);
    report.started = result.started;
    report.timedOut = result.timedOut;
    // A non-zero exit code still counts as a run; a crash or an unfinished process does not.
    report.ran = result.started && result.finished && !result.crashed;
    report.exitCode = result.exitCode;
    report.errorText = result.errorText;
    // Output of a run that did not end by itself is dropped, so `text` stays empty then.
    if (report.ran)
        report.text = result.standardOutput;
    return report;
}

} // namespace platform
