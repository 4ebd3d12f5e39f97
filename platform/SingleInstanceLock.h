// One running instance per product: a lock file named by the product's key
// in the user's runtime folder. The lock goes with the process, so a start
// after a crash finds it stale (its owner is gone) and takes it over.
//
// The instance that holds the lock may answer later starts: a local socket
// beside the lock file, on which a later start asks it to come to the front
// (its window raised, or the tray notifier's note shown) before ending.
#pragma once

#include <QLockFile>
#include <QString>

#include <functional>
#include <memory>

class QLocalServer;

namespace platform {

class SingleInstanceLock
{
public:
    explicit SingleInstanceLock(const QString &key);
    ~SingleInstanceLock();
    // False when another live process holds the lock.
    bool TryLock();
    QString FilePath() const { return m_path; }
    // The socket later starts ask on.
    QString RaisePath() const { return m_raisePath; }

    // Once held, with the application object made: each later start's
    // request calls `raise` in this process's event loop. False when the
    // socket cannot be opened (later starts then find no one to ask).
    bool AnswerRaiseRequests(std::function<void()> raise);
    // Not held: asks the process holding the lock to come to the front.
    // True once it has answered, within `timeoutMs` (a first start still
    // on its way to answering is given that long).
    bool AskToRaise(int timeoutMs = 5000);

private:
    QString m_path;
    QString m_raisePath;
    QLockFile m_lock;
    std::unique_ptr<QLocalServer> m_server;
};

} // namespace platform
