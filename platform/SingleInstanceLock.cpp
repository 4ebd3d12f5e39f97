#include "platform/SingleInstanceLock.h"

#include <QDir>
#include <QStandardPaths>

namespace platform {

namespace {

QString LockPath(const QString &key)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder + QLatin1Char('/') + key + QStringLiteral(".lock");
}

} // namespace

SingleInstanceLock::SingleInstanceLock(const QString &key) : m_path(LockPath(key)), m_lock(m_path)
{
    // Only a dead owner makes the lock stale, never its age: a program that
    // runs for hours keeps it.
    m_lock.setStaleLockTime(0);
}

bool SingleInstanceLock::TryLock()
{
    return m_lock.tryLock(0);
}

} // namespace platform
