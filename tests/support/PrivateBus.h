// A message bus of the test's own (dbus-daemon), and a thread on which
// stand-in services answer while the code under test blocks in its call.
#pragma once

#include <QProcess>
#include <QString>
#include <QThread>

class PrivateBus
{
public:
    ~PrivateBus()
    {
        m_serviceThread.quit();
        m_serviceThread.wait();
        m_daemon.kill();
        m_daemon.waitForFinished();
    }

    // False when dbus-daemon cannot start.
    bool Start()
    {
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        if (!m_daemon.waitForStarted() || !m_daemon.waitForReadyRead(10000))
            return false;
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        m_serviceThread.start();
        return !m_address.isEmpty();
    }

    QString Address() const { return m_address; }
    // Services live here; move them back before they are destroyed.
    QThread *ServiceThread() { return &m_serviceThread; }

private:
    QProcess m_daemon;
    QString m_address;
    QThread m_serviceThread;
};
