// Runs an outside program with an argument list and waits for it. Arguments
// travel as a list, never through a command interpreter, so nothing inside
// them can change what runs.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace platform {

struct ProcessResult
{
    bool started = false;  // the program could be started at all
    bool finished = false; // it ended by itself (not killed at the time limit)
    bool timedOut = false;
    bool crashed = false;
    bool stopped = false;  // killed because the caller's stop check answered true
    int exitCode = -1;
    QByteArray standardOutput;
    QByteArray standardError;
    QString errorText; // why it did not start or finish

    bool Succeeded() const { return finished && !crashed && exitCode == 0; }
};

struct ProcessOptions
{
    QString workingDirectory; // empty: the process's own current folder
    int timeoutMs = -1;       // < 0: no limit
    // Polled every 100 ms while the program runs; true kills it.
    std::function<bool()> stopRequested;
    // The program runs in a process group of its own, and a kill ends the
    // whole group. Whatever of the group is still running when the program
    // itself ends is ended with it: a launcher that hands the work to a
    // child leaves nothing behind. Nothing outside the group is touched.
    bool ownProcessGroup = false;
};

class ProcessRunner
{
public:
    virtual ~ProcessRunner() = default;
    // timeoutMs < 0 waits without limit; a program still running at the limit
    // is killed. Blocks the calling thread.
    virtual ProcessResult Run(const QString &program, const QStringList &arguments,
                              int timeoutMs = -1) = 0;
    // The same with a working folder and a stop check. A runner that cannot
    // honour them starts nothing and says so in errorText.
    virtual ProcessResult Run(const QString &program, const QStringList &arguments,
                              const ProcessOptions &options);
};

class LinuxProcessRunner final : public ProcessRunner
{
public:
    ProcessResult Run(const QString &program, const QStringList &arguments,
                      int timeoutMs = -1) override;
    ProcessResult Run(const QString &program, const QStringList &arguments,
                      const ProcessOptions &options) override;
};

} // namespace platform
