// The running processes of this user by their program file: whether a
// companion program runs, and ending it. Only processes of the calling user
// whose program is exactly the given file are counted or touched.
#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

namespace platform {

class ProcessList
{
public:
    // Process ids of this user's processes running `programPath` (an
    // absolute path; read from /proc/<pid>/exe).
    static QList<qint64> ProcessesOf(const QString &programPath);
    static bool IsRunning(const QString &programPath);
    // SIGTERM to each, SIGKILL to those still there after `graceMs`.
    // True when none runs any more.
    static bool Terminate(const QString &programPath, int graceMs = 3000);
};

} // namespace platform
