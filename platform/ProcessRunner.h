// Runs an outside program with an argument list and waits for it. Arguments
// travel as a list, never through a command interpreter, so nothing inside
// them can change what runs.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace platform {

struct ProcessResult
{
    bool started = false;  // the program could be started at all
    bool finished = false; // it ended by itself (not killed at the time limit)
    bool timedOut = false;
    bool crashed = false;
    int exitCode = -1;
    QByteArray standardOutput;
    QByteArray standardError;
    QString errorText; // why it did not start or finish

    bool Succeeded() const { return finished && !crashed && exitCode == 0; }
};

class ProcessRunner
{
public:
    virtual ~ProcessRunner() = default;
    // timeoutMs < 0 waits without limit; a program still running at the limit
    // is killed. Blocks the calling thread.
    virtual ProcessResult Run(const QString &program, const QStringList &arguments,
                              int timeoutMs = -1) = 0;
};

class LinuxProcessRunner final : public ProcessRunner
{
public:
    ProcessResult Run(const QString &program, const QStringList &arguments,
                      int timeoutMs = -1) override;
};

} // namespace platform
