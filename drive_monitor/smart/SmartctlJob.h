// One smartctl run on a worker thread for the GUI (capabilities, starting or
// stopping a self-test, the self-test log): Start returns at once and
// Finished answers on the GUI thread. One run at a time.
#pragma once

#include "drive_monitor/smart/SmartctlRun.h"

#include <QObject>

#include <memory>

namespace monitor {

class SmartctlJob : public QObject
{
    Q_OBJECT
public:
    explicit SmartctlJob(QObject *parent = nullptr);
    // Waits for a running run; its answer is not delivered.
    ~SmartctlJob() override;

    // Runs smartctl with `options` for disk n. False, and nothing runs,
    // while the previous run has not answered yet.
    bool Start(int disk, const QStringList &options,
               int timeoutMs = platform::SmartctlRunner::kDefaultTimeoutMs);
    bool IsRunning() const { return m_running; }

signals:
    void Finished(const monitor::SmartctlResult &result);

private:
    class Worker;
    std::unique_ptr<Worker> m_worker;
    bool m_running = false;
};

} // namespace monitor
