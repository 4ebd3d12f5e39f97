// One running instance per product: a lock file named by the product's key
// in the user's runtime folder. The lock goes with the process, so a start
// after a crash finds it stale (its owner is gone) and takes it over.
#pragma once

#include <QLockFile>
#include <QString>

namespace platform {

class SingleInstanceLock
{
public:
    explicit SingleInstanceLock(const QString &key);
    // False when another live process holds the lock.
    bool TryLock();
    QString FilePath() const { return m_path; }

private:
    QString m_path;
    QLockFile m_lock;
};

} // namespace platform
