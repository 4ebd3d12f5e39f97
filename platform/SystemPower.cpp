#include "platform/SystemPower.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDebug>

namespace platform {

namespace {

const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kManagerPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");

SystemPower *gOverride = nullptr;

} // namespace

const char SystemPower::kNotAvailableText[] = "Shut down is not available on this system.";
const char SystemPower::kRefusedText[] = "The system refused to shut down.";

LogindSystemPower::LogindSystemPower(const QDBusConnection &bus) : m_bus(bus) {}

QString LogindSystemPower::PowerOff()
{
    QDBusConnectionInterface *names = m_bus.isConnected() ? m_bus.interface() : nullptr;
    // Asking for the name first keeps the bus from starting (or waiting
    // for) a service that is not there.
    if (!names || !names->isServiceRegistered(kService).value()) {
        qInfo().noquote() << kNotAvailableText;
        return QString::fromLatin1(kNotAvailableText);
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kManagerPath, kManager, QStringLiteral("PowerOff"));
    call << true; // interactive: polkit may ask for a password
    // polkit's question can take as long as the user does.
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, 120000);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return {};
    qInfo().noquote() << kRefusedText << reply.errorName() << reply.errorMessage();
    if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")
        || reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod"))
        return QString::fromLatin1(kNotAvailableText);
    QString text = QString::fromLatin1(kRefusedText);
    if (!reply.errorMessage().isEmpty())
        text += QLatin1Char(' ') + reply.errorMessage();
    return text;
}

SystemPower &Power()
{
    static LogindSystemPower native;
    return gOverride ? *gOverride : native;
}

void SetPower(SystemPower *power)
{
    gOverride = power;
}

} // namespace platform
