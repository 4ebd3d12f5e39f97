#include "platform/ProcessRunner.h"

#include <QProcess>

namespace platform {

ProcessResult LinuxProcessRunner::Run(const QString &program, const QStringList &arguments,
                                      int timeoutMs)
{
    ProcessResult result;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // Nothing is ever typed into a hidden command: end its input at once.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(-1)) {
        result.errorText = process.errorString();
        return result;
    }
    result.started = true;

    if (!process.waitForFinished(timeoutMs < 0 ? -1 : timeoutMs)) {
        if (process.state() != QProcess::NotRunning) {
            result.timedOut = true;
            process.kill();
            process.waitForFinished(-1);
        }
        result.errorText = process.errorString();
    } else {
        result.finished = true;
    }
    result.crashed = process.exitStatus() == QProcess::CrashExit;
    if (result.finished && !result.crashed)
        result.exitCode = process.exitCode();
    result.standardOutput = process.readAllStandardOutput();
    result.standardError = process.readAllStandardError();
    return result;
}

} // namespace platform
