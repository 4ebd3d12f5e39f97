// Asking the system to switch the computer off: logind's PowerOff on the
// system bus, interactive, so that polkit decides (and may ask the user).
#pragma once

#include <QDBusConnection>
#include <QString>

namespace platform {

class SystemPower
{
public:
    virtual ~SystemPower() = default;
    // Empty when the system took the request; else the sentence the user
    // reads.
    virtual QString PowerOff() = 0;

    static const char kNotAvailableText[]; // "Shut down is not available on this system."
    static const char kRefusedText[];      // "The system refused to shut down."
};

class LogindSystemPower final : public SystemPower
{
public:
    explicit LogindSystemPower(const QDBusConnection &bus = QDBusConnection::systemBus());
    QString PowerOff() override;

private:
    QDBusConnection m_bus;
};

// The programs' one instance (logind on the system bus); tests install
// their own.
SystemPower &Power();
void SetPower(SystemPower *power);

} // namespace platform
