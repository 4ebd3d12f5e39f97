// Runs smartmontools' smartctl on one device node and captures its report.
// The program gets an argument list (options, then the node): no command
// interpreter, no redirection and no file in a shared folder are involved.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace platform {

struct SmartctlReport
{
    bool started = false;  // the program could be started at all
    bool timedOut = false; // killed at the time limit
    bool ran = false;  // smartctl started and ended by itself
    int exitCode = -1; // smartctl's bit mask; its report is read regardless
    QByteArray text;   // standard output
    QString errorText; // why it did not run
};

class SmartctlRunner
{
public:
    // A disk that does not answer within this time gets no report, so a
    // hanging device cannot stall the drive list for good.
    static constexpr int kDefaultTimeoutMs = 60000;

    // smartctl from PATH, else from the system folders where Debian installs
    // it (they are not on every user's PATH); "smartctl" when neither has it.
    static QString ProgramPath();

    // "-a <node>". Goes through platform::Processes(). An empty node runs
    // nothing.
    SmartctlReport Run(const QString &deviceNode, int timeoutMs = kDefaultTimeoutMs) const;
    // The options (for example "-d", "sat,12", "-c"), then the node.
    SmartctlReport Run(const QStringList &options, const QString &deviceNode,
                       int timeoutMs = kDefaultTimeoutMs) const;
};

} // namespace platform
