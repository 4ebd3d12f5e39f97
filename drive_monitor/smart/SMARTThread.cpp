#include "drive_monitor/smart/SMARTThread.h"

#include <QMutexLocker>

namespace monitor {

SMARTThread::SMARTThread(QObject *parent)
    : QThread(parent), m_timeoutMs(platform::SmartctlRunner::kDefaultTimeoutMs)
{
    qRegisterMetaType<monitor::SmartctlResult>();
}

SMARTThread::~SMARTThread()
{
    {
        QMutexLocker lock(&m_requestLock);
        m_closing = true;
        m_hasPending = false;
    }
    wait();
}

void SMARTThread::SetTimeoutMs(int timeoutMs)
{
    QMutexLocker lock(&m_requestLock);
    m_timeoutMs = timeoutMs;
}

void SMARTThread::LoadDisk(int disk)
{
    {
        QMutexLocker lock(&m_requestLock);
        if (m_closing)
            return;
        m_pendingDisk = disk;
        m_hasPending = true;
        if (m_reading)
            return; // run() takes it when its read ends
        m_reading = true;
    }
    // run() may still be returning from its last read; its tail holds no
    // lock and runs no program, so this wait is short.
    wait();
    start(QThread::LowPriority);
}

void SMARTThread::run()
{
    for (;;) {
        int disk;
        int timeoutMs;
        {
            QMutexLocker lock(&m_requestLock);
            if (!m_hasPending || m_closing) {
                m_reading = false;
                return;
            }
            disk = m_pendingDisk;
            timeoutMs = m_timeoutMs;
            m_hasPending = false;
        }
        emit OnLodingSmarInfo(RunSmartctl(disk, {QStringLiteral("-a")}, timeoutMs));
    }
}

} // namespace monitor
