// The sleep inhibitor against a stand-in logind on a private bus: one
// Inhibit("sleep:idle", ..., "block") call, the lock's descriptor held until
// Release() and closed then; without logind or without a bus it says it is
// not available.
#include "platform/SleepInhibitor.h"

#include "PrivateBus.h"

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QMutex>
#include <QStringList>
#include <QtTest>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// logind's manager as far as the inhibitor asks it. Each lock is the write
// end of a pipe whose read end the test watches for the end of file.
class Login1Manager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    ~Login1Manager() override
    {
        if (readEnd >= 0)
            ::close(readEnd);
    }

    QMutex lock;
    QList<QStringList> calls;
    int readEnd = -1;

public slots:
    QDBusUnixFileDescriptor Inhibit(const QString &what, const QString &who, const QString &why, const QString &mode)
    {
        QMutexLocker hold(&lock);
        calls.append({what, who, why, mode});
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
            return QDBusUnixFileDescriptor();
        readEnd = ends[0];
        const QDBusUnixFileDescriptor handed(ends[1]); // a copy of its own
        ::close(ends[1]);
        return handed;
    }
};

// 0 once every write end is closed, -1 (EAGAIN) while one is open.
int ReadEndState(int fd)
{
    char byte;
    const ssize_t got = ::read(fd, &byte, 1);
    return got == 0 ? 0 : -1;
}

} // namespace

class TestSleepInhibitor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void heldUntilReleased();
    void notAvailable();

private:
    PrivateBus m_bus;
    bool m_busReady = false;
    Login1Manager m_login1;
};

void TestSleepInhibitor::initTestCase()
{
    m_busReady = m_bus.Start();
    if (!m_busReady)
        return;
    m_login1.moveToThread(m_bus.ServiceThread());
    QDBusConnection service = QDBusConnection::connectToBus(m_bus.Address(), QStringLiteral("login1"));
    QVERIFY(service.registerService(QStringLiteral("org.freedesktop.login1")));
    QVERIFY(service.registerObject(QStringLiteral("/org/freedesktop/login1"), &m_login1,
                                   QDBusConnection::ExportAllSlots));
}

void TestSleepInhibitor::cleanupTestCase()
{
    QDBusConnection::disconnectFromBus(QStringLiteral("login1"));
    if (m_busReady)
        QMetaObject::invokeMethod(&m_login1, [this] { m_login1.moveToThread(qApp->thread()); },
                                  Qt::BlockingQueuedConnection);
}

void TestSleepInhibitor::heldUntilReleased()
{
    if (!m_busReady)
        QSKIP("dbus-daemon could not start");
    const QDBusConnection client = QDBusConnection::connectToBus(m_bus.Address(), QStringLiteral("client"));
    platform::SleepInhibitor inhibitor(client);
    QVERIFY(inhibitor.Acquire(QStringLiteral("Spindlewarde"), QStringLiteral("A disk task runs.")));
    QVERIFY(inhibitor.IsHeld());
    QVERIFY(inhibitor.ErrorText().isEmpty());
    // A second call keeps the one lock.
    QVERIFY(inhibitor.Acquire(QStringLiteral("Spindlewarde"), QStringLiteral("again")));

    int readEnd = -1;
    {
        QMutexLocker hold(&m_login1.lock);
        QCOMPARE(m_login1.calls.size(), 1);
        QCOMPARE(m_login1.calls[0], QStringList({QStringLiteral("sleep:idle"), QStringLiteral("Spindlewarde"),
                                                 QStringLiteral("A disk task runs."), QStringLiteral("block")}));
        readEnd = m_login1.readEnd;
    }
    QVERIFY(readEnd >= 0);
    QCOMPARE(ReadEndState(readEnd), -1); // the lock is held
    inhibitor.Release();
    QVERIFY(!inhibitor.IsHeld());
    // The bus library may drop its copies of the reply a moment later.
    QTRY_COMPARE(ReadEndState(readEnd), 0);
    QDBusConnection::disconnectFromBus(QStringLiteral("client"));
}

void TestSleepInhibitor::notAvailable()
{
    const QString expected = QString::fromLatin1(platform::SleepInhibitor::kNotAvailableText);
    platform::SleepInhibitor noBus(QDBusConnection(QStringLiteral("no such connection")));
    QVERIFY(!noBus.Acquire(QStringLiteral("Spindlewarde"), QStringLiteral("why")));
    QCOMPARE(noBus.ErrorText(), expected);
    QVERIFY(!noBus.IsHeld());

    if (!m_busReady)
        QSKIP("dbus-daemon could not start");
    // A bus where no logind answers.
    PrivateBus other;
    QVERIFY(other.Start());
    const QDBusConnection client = QDBusConnection::connectToBus(other.Address(), QStringLiteral("bare"));
    platform::SleepInhibitor inhibitor(client);
    QVERIFY(!inhibitor.Acquire(QStringLiteral("Spindlewarde"), QStringLiteral("why")));
    QCOMPARE(inhibitor.ErrorText(), expected);
    QDBusConnection::disconnectFromBus(QStringLiteral("bare"));
}

QTEST_GUILESS_MAIN(TestSleepInhibitor)
#include "tst_sleep_inhibitor.moc"
