// Runs smartmontools' smartctl on one device node and captures its report.
// The program gets an argument list ("-a", node): no command interpreter, no
// redirection and no file in a shared folder are involved.
#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

struct SmartctlReport
{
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

    // Goes through platform::Processes(). An empty node runs nothing.
    SmartctlReport Run(const QString &deviceNode, int timeoutMs = kDefaultTimeoutMs) const;
};

} // namespace platform
