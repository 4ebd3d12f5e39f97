#include "platform/SingleInstanceLock.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace platform {

namespace {

const QByteArray kRaiseRequest("raise\n");
const QByteArray kRaiseAnswer("raised\n");

QString LockFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder;
}

} // namespace

SingleInstanceLock::SingleInstanceLock(const QString &key)
    : m_path(LockFolder() + QLatin1Char('/') + key + QStringLiteral(".lock")),
      m_raisePath(LockFolder() + QLatin1Char('/') + key + QStringLiteral(".raise")), m_lock(m_path)
{
    // Only a dead owner makes the lock stale, never its age: a program that
    // runs for hours keeps it.
    m_lock.setStaleLockTime(0);
}

SingleInstanceLock::~SingleInstanceLock()
{
    if (m_server)
        m_server->close();
}

bool SingleInstanceLock::TryLock()
{
    return m_lock.tryLock(0);
}

bool SingleInstanceLock::AnswerRaiseRequests(std::function<void()> raise)
{
    // The socket of a holder that died is left behind: the lock is ours, so
    // whatever lies at its path is stale.
    QLocalServer::removeServer(m_raisePath);
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_raisePath)) {
        m_server.reset();
        return false;
    }
    QLocalServer *server = m_server.get();
    QObject::connect(server, &QLocalServer::newConnection, server, [server, raise] {
        while (QLocalSocket *socket = server->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, raise] {
                if (!socket->canReadLine())
                    return;
                const QByteArray request = socket->readLine();
                if (request != kRaiseRequest) {
                    socket->disconnectFromServer();
                    return;
                }
                raise();
                socket->write(kRaiseAnswer);
                socket->flush();
                socket->disconnectFromServer();
            });
        }
    });
    return true;
}

bool SingleInstanceLock::AskToRaise(int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // A first start holds the lock a moment before it listens: try again
    // until the time is up.
    for (;;) {
        QLocalSocket socket;
        socket.connectToServer(m_raisePath);
        const int left = int(qMax<qint64>(1, timeoutMs - clock.elapsed()));
        if (socket.waitForConnected(left)) {
            socket.write(kRaiseRequest);
            QByteArray answer;
            while (!answer.endsWith('\n') && clock.elapsed() < timeoutMs
                   && (socket.bytesAvailable() > 0 || socket.waitForReadyRead(int(qMax<qint64>(1, timeoutMs - clock.elapsed())))))
                answer += socket.readAll();
            return answer == kRaiseAnswer;
        }
        if (clock.elapsed() >= timeoutMs)
            return false;
        QThread::msleep(100);
    }
}

} // namespace platform
