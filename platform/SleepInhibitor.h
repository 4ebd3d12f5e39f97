// Keeps the computer from going to sleep or idling while a program runs:
// a "block" inhibitor lock of logind, held as the file descriptor logind
// hands out until Release() closes it.
#pragma once

#include <QDBusConnection>
#include <QString>

namespace platform {

class SleepInhibitor
{
public:
    // Asks logind on `bus` (the system bus in the programs).
    explicit SleepInhibitor(const QDBusConnection &bus);
    // Releases a held lock.
    ~SleepInhibitor();

    SleepInhibitor(const SleepInhibitor &) = delete;
    SleepInhibitor &operator=(const SleepInhibitor &) = delete;

    // Inhibit("sleep:idle", who, why, "block"). True while the lock is held;
    // otherwise ErrorText() says why ("not available on this system" when
    // there is no logind), written to the log once per process.
    bool Acquire(const QString &who, const QString &why);
    void Release();

    bool IsHeld() const { return m_fd >= 0; }
    QString ErrorText() const { return m_errorText; }

    static const char kNotAvailableText[]; // "Keeping the computer awake is not available on this system."

private:
    QDBusConnection m_bus;
    int m_fd = -1;
    QString m_errorText;
};

} // namespace platform
