#include "drive_monitor/smart/SmartctlJob.h"

#include <QThread>

namespace monitor {

class SmartctlJob::Worker final : public QThread
{
public:
    int disk = -1;
    QStringList options;
    int timeoutMs = 0;
    SmartctlResult result;

protected:
    void run() override { result = RunSmartctl(disk, options, timeoutMs); }
};

SmartctlJob::SmartctlJob(QObject *parent) : QObject(parent), m_worker(new Worker)
{
    qRegisterMetaType<monitor::SmartctlResult>();
    // finished() comes from the worker; queued here, it is handled on this
    // object's thread once the run's result is in place.
    connect(m_worker.get(), &QThread::finished, this, [this] {
        m_running = false;
        emit Finished(m_worker->result);
    }, Qt::QueuedConnection);
}

SmartctlJob::~SmartctlJob()
{
    m_worker->disconnect(this);
    m_worker->wait();
}

bool SmartctlJob::Start(int disk, const QStringList &options, int timeoutMs)
{
    if (m_running)
        return false;
    // finished() is sent just before the thread ends: let that end pass.
    m_worker->wait();
    m_running = true;
    m_worker->disk = disk;
    m_worker->options = options;
    m_worker->timeoutMs = timeoutMs;
    m_worker->start();
    return true;
}

} // namespace monitor
