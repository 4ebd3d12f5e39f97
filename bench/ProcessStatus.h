// What /proc/self/status tells a benchmark of its own process.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstring>

// Kilobytes of a /proc/self/status line (VmRSS, VmHWM); 0 when unknown.
inline qint64 StatusKb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(int(std::strlen(key)) + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// Resets the process's peak resident size (VmHWM) to its resident size now
// (Linux 4.0 and later); false when the system refused.
inline bool ResetPeakResident()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}
