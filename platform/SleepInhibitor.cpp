/*
 * Takes a logind sleep and idle inhibitor over D-Bus and keeps it for as long as a file descriptor
 * stays open. Acquire() asks for the descriptor and stores its own duplicate in m_fd, which is the
 * whole state of the lock: -1 means not held. Release() closes it, and the destructor does the
 * same.
 */
#include "platform/SleepInhibitor.h"

#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QDebug>

#include <atomic>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kManagerPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");

std::atomic<bool> gUnavailableLogged{false};

} // namespace

const char SleepInhibitor::kNotAvailableText[] = "Keeping the computer awake is not available on this system.";

SleepInhibitor::SleepInhibitor(const QDBusConnection &bus) : m_bus(bus) {}

SleepInhibitor::~SleepInhibitor()
{
    Release();
}

bool SleepInhibitor::Acquire(const QString &who, const QString &why)
{
    // A second call while held keeps the first lock, and its `who` and `why` are not used.
    if (m_fd >= 0)
        return true;
    m_errorText.clear();
    QDBusMessage reply;
    // Without a connection `reply` stays an invalid message, so control falls through to the error
    // text below.
    if (m_bus.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kManagerPath, kManager, QStringLiteral("Inhibit"));
        call << QStringLiteral("sleep:idle") << who << why << QStringLiteral("block");
        reply = m_bus.call(call, QDBus::Block, 5000);
    }
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
        const QDBusUnixFileDescriptor handed = reply.arguments().constFirst().value<QDBusUnixFileDescriptor>();
        // The message's descriptor closes with it: keep a copy of our own.
        if (handed.isValid())
            m_fd = ::fcntl(handed.fileDescriptor(), F_DUPFD_CLOEXEC, 0);
        if (m_fd >= 0)
            return true;
    }
    m_errorText = QString::fromLatin1(kNotAvailableText);
    // exchange() returns the old value, so one caller in the process logs, even with several
    // threads or objects.
    if (!gUnavailableLogged.exchange(true))
        qInfo().noquote() << m_errorText
                          << (reply.type() == QDBusMessage::ErrorMessage ? reply.errorMessage() : QString());
    return false;
}

void SleepInhibitor::Release()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // Resetting to -1 makes a repeated Release() harmless and lets Acquire() ask again.
    m_fd = -1;
}

} // namespace platform
