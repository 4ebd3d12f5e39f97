/*
 * Finds processes by comparing the /proc exe link of each one owned by the effective user with the
 * resolved program path. IsRunning and Terminate both build on that scan. The result is a
 * snapshot: processes may end or start while it is taken, so entries that can no longer be read
 * are skipped.
 */
#include "platform/ProcessList.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// True while the process exists and is not yet reaped as a zombie of ours.
bool Alive(qint64 pid)
{
    // Signal 0 delivers nothing and only tests for existence; EPERM means the process is there but
    // belongs to someone else.
    if (::kill(pid_t(pid), 0) != 0)
        return errno == EPERM;
    QFile status(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = status.readAll();
    // The program name stands in parentheses and may itself contain ")", so the last one counts.
    // In "42 (a) b) Z 1" the state letter is two places after it; Z, a zombie, counts as gone.
    const int close = text.lastIndexOf(')');
    return close < 0 || close + 2 >= text.size() || text.at(close + 2) != 'Z';
}

} // namespace

QList<qint64> ProcessList::ProcessesOf(const QString &programPath)
{
    QList<qint64> found;
    if (programPath.isEmpty())
        return found;
    // The kernel names the program with its links resolved.
    const QFileInfo program(programPath);
    const QString wanted = program.exists() ? program.canonicalFilePath() : program.absoluteFilePath();
    const uid_t self = ::geteuid();
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric || pid <= 0)
            continue;
        const QByteArray folder = QByteArrayLiteral("/proc/") + entry.toLatin1();
        struct stat info {};
        if (::stat(folder.constData(), &info) != 0 || info.st_uid != self)
            continue;
        char target[4096];
        // readlink adds no terminating zero, so the returned length bounds the text below.
        const ssize_t length = ::readlink((folder + "/exe").constData(), target, sizeof target - 1);
        if (length <= 0)
            continue;
        if (QString::fromLocal8Bit(target, int(length)) == wanted && Alive(pid))
            found << pid;
    }
    return found;
}

bool ProcessList::IsRunning(const QString &programPath)
{
    return !ProcessesOf(programPath).isEmpty();
}

bool ProcessList::Terminate(const QString &programPath, int graceMs)
{
    const QList<qint64> running = ProcessesOf(programPath);
    for (qint64 pid : running)
        ::kill(pid_t(pid), SIGTERM);
    // A grace of 0 goes straight to SIGKILL; -1 never expires and waits until all have ended.
    QDeadlineTimer grace(graceMs);
    auto anyAlive = [&running] {
        for (qint64 pid : running) {
            if (Alive(pid))
                return true;
        }
        return false;
    };
    while (anyAlive() && !grace.hasExpired())
        QThread::msleep(20);
    for (qint64 pid : running) {
        if (Alive(pid))
            ::kill(pid_t(pid), SIGKILL);
    }
    // Scans afresh, so an instance started in the meantime also makes this false.
    return ProcessesOf(programPath).isEmpty();
}

} // namespace platform
