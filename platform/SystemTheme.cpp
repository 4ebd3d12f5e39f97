/*
 * Reads the desktop portal's colour preference with one blocking D-Bus call and turns it into the
 * light-theme flag. A missing bus, an error reply or an unreadable value ends as nullopt, so
 * callers see one kind of "unknown".
 */
#include "platform/SystemTheme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariant>

namespace platform {

std::optional<quint32> AppsUseLightThemeFromColorScheme(quint32 colorScheme)
{
    switch (colorScheme) {
    case 1:
        return 0u;
    case 2:
        return 1u;
    default:
        return std::nullopt;
    }
}

std::optional<quint32> AppsUseLightTheme(const QString &busAddress)
{
    const QString name = QStringLiteral("sx-system-theme");
    QDBusConnection bus = busAddress.isEmpty() ? QDBusConnection::sessionBus()
                                               : QDBusConnection::connectToBus(busAddress, name);
    // The lambda is called on the spot so that its early returns still pass the disconnect below;
    // otherwise a named connection would stay registered after a failure.
    const auto answer = [&]() -> std::optional<quint32> {
        if (!bus.isConnected())
            return std::nullopt;
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
            QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("Read"));
        call << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme");
        const QDBusMessage reply = bus.call(call, QDBus::Block, 1000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return std::nullopt;
        // The value comes wrapped in a variant, often twice.
        QVariant value = reply.arguments().constFirst();
        // Unwraps up to three layers: variant(variant(1)) becomes 1 after two rounds, and a plain
        // number skips the loop.
        for (int depth = 0; depth < 3 && value.userType() == qMetaTypeId<QDBusVariant>(); ++depth)
            value = value.value<QDBusVariant>().variant();
        bool ok = false;
        const quint32 scheme = value.toUInt(&ok);
        return ok ? AppsUseLightThemeFromColorScheme(scheme) : std::nullopt;
    }();
    if (!busAddress.isEmpty())
        QDBusConnection::disconnectFromBus(name);
    return answer;
}

} // namespace platform
