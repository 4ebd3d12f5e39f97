#include "platform/ProcessRunner.h"

#include <QElapsedTimer>
#include <QProcess>

#include <signal.h>
#include <unistd.h>

namespace platform {

namespace {

// Puts the child into a new process group (its id the child's pid) before
// the program is executed.
class GroupLeaderProcess final : public QProcess
{
public:
    explicit GroupLeaderProcess(bool ownGroup) : m_ownGroup(ownGroup) {}

protected:
    void setupChildProcess() override
    {
        if (m_ownGroup)
            ::setpgid(0, 0);
    }

private:
    const bool m_ownGroup;
};

void KillGroup(qint64 leader)
{
    if (leader > 0)
        ::kill(pid_t(-leader), SIGKILL);
}

} // namespace

ProcessResult ProcessRunner::Run(const QString &, const QStringList &, const ProcessOptions &)
{
    ProcessResult result;
    result.errorText = QStringLiteral("this runner cannot start programs with options");
    return result;
}

ProcessResult LinuxProcessRunner::Run(const QString &program, const QStringList &arguments,
                                      int timeoutMs)
{
    ProcessOptions options;
    options.timeoutMs = timeoutMs;
    return Run(program, arguments, options);
}

ProcessResult LinuxProcessRunner::Run(const QString &program, const QStringList &arguments,
                                      const ProcessOptions &options)
{
    ProcessResult result;
    GroupLeaderProcess process(options.ownProcessGroup);
    process.setProgram(program);
    process.setArguments(arguments);
    if (!options.workingDirectory.isEmpty())
        process.setWorkingDirectory(options.workingDirectory);
    // Nothing is ever typed into a hidden command: end its input at once.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(-1)) {
        result.errorText = process.errorString();
        return result;
    }
    result.started = true;
    const qint64 group = options.ownProcessGroup ? process.processId() : 0;

    // Without a stop check one wait covers the whole limit; with one the
    // wait is cut into 100 ms steps so a stop is seen quickly.
    const int step = options.stopRequested ? 100 : options.timeoutMs;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        int wait = step;
        if (options.timeoutMs >= 0) {
            const qint64 left = options.timeoutMs - clock.elapsed();
            wait = int(std::max<qint64>(0, wait < 0 ? left : std::min<qint64>(wait, left)));
        }
        if (process.waitForFinished(wait)) {
            result.finished = true;
            break;
        }
        if (process.state() == QProcess::NotRunning) {
            // It had already ended by itself before this wait.
            result.finished = true;
            break;
        }
        if (options.stopRequested && options.stopRequested())
            result.stopped = true;
        else if (options.timeoutMs >= 0 && clock.elapsed() >= options.timeoutMs)
            result.timedOut = true;
        else
            continue;
        KillGroup(group);
        process.kill();
        process.waitForFinished(-1);
        result.errorText = process.errorString();
        break;
    }
    // What the program left running in its group goes with it.
    KillGroup(group);
    result.crashed = process.exitStatus() == QProcess::CrashExit;
    if (result.finished && !result.crashed)
        result.exitCode = process.exitCode();
    result.standardOutput = process.readAllStandardOutput();
    result.standardError = process.readAllStandardError();
    return result;
}

} // namespace platform
