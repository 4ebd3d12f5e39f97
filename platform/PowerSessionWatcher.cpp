/*
 * Subscribes to logind's signals on the given bus and turns them into two Qt signals, Resumed and
 * SessionChanged. The constructor does all the setup: sleep first, then the session's own signals
 * once its path is known. Later the private slots filter what arrives. SessionChanged carries no
 * state, so a receiver has to find out for itself what the session is now.
 */
#include "platform/PowerSessionWatcher.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>

namespace platform {

namespace {

const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kManagerPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString kSession = QStringLiteral("org.freedesktop.login1.Session");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// The object path of this process's session; empty when there is none.
QString SessionOfThisProcess(QDBusConnection &bus)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kManagerPath, kManager,
                                                       QStringLiteral("GetSessionByPID"));
    call << quint32(QCoreApplication::applicationPid());
    // Blocks the constructing thread for at most 1000 ms. An error reply, as for a process outside
    // any session, ends in an empty path.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 1000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return QString();
    return reply.arguments().constFirst().value<QDBusObjectPath>().path();
}

} // namespace

PowerSessionWatcher::PowerSessionWatcher(const QDBusConnection &bus, QObject *parent)
    : QObject(parent)
{
    QDBusConnection connection(bus);
    if (!connection.isConnected())
        return;
    // Hooked up before the session lookup, so Resumed still works when no session is found. The
    // slot is matched by its text at run time: renaming it or changing its parameters still
    // compiles but breaks the connection.
    connection.connect(kService, kManagerPath, kManager, QStringLiteral("PrepareForSleep"), this,
                       SLOT(OnPrepareForSleep(bool)));
    m_sessionPath = SessionOfThisProcess(connection);
    if (m_sessionPath.isEmpty())
        return;
    connection.connect(kService, m_sessionPath, kSession, QStringLiteral("Lock"), this, SLOT(OnSessionSignal()));
    connection.connect(kService, m_sessionPath, kSession, QStringLiteral("Unlock"), this, SLOT(OnSessionSignal()));
    connection.connect(kService, m_sessionPath, kProperties, QStringLiteral("PropertiesChanged"), this,
                       SLOT(OnPropertiesChanged(QString, QVariantMap, QStringList)));
}

// The bus drops a receiver's signal hooks when the receiver goes.
PowerSessionWatcher::~PowerSessionWatcher() = default;

void PowerSessionWatcher::OnPrepareForSleep(bool starting)
{
    // False: the system has woken up again.
    if (!starting)
        emit Resumed();
}

void PowerSessionWatcher::OnSessionSignal()
{
    emit SessionChanged();
}

void PowerSessionWatcher::OnPropertiesChanged(const QString &interface, const QVariantMap &changed,
                                              const QStringList &invalidated)
{
    // PropertiesChanged covers each interface of the object, hence the name check. A property may
    // also be announced as invalidated without its new value, so both lists are searched.
    if (interface == kSession
        && (changed.contains(QStringLiteral("Active")) || invalidated.contains(QStringLiteral("Active"))))
        emit SessionChanged();
}

} // namespace platform
