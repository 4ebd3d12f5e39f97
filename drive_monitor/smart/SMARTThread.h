// Loads the SMART report of the chosen disk in the background. The GUI asks
// with LoadDisk, which never waits for a run; the thread runs "smartctl -a"
// for the newest disk asked for and answers each read with
// OnLodingSmarInfo, queued to the GUI, which parses it (LoadSmartData).
#pragma once

#include "drive_monitor/smart/SmartctlRun.h"

#include <QMutex>
#include <QThread>

namespace monitor {

class SMARTThread : public QThread
{
    Q_OBJECT
public:
    explicit SMARTThread(QObject *parent = nullptr);
    // Waits for a running read; a disk asked for meanwhile is not read.
    ~SMARTThread() override;

    // Keeps `disk` as the next disk to read and starts the thread at low
    // priority when it is idle. During a read the newest disk asked for is
    // read once after it; earlier ones are dropped.
    void LoadDisk(int disk);

    // Time limit of each run.
    void SetTimeoutMs(int timeoutMs);

signals:
    // Once per read, with that read's result.
    void OnLodingSmarInfo(const monitor::SmartctlResult &result);

protected:
    void run() override;

private:
    // Guards the four members below, held only to read or write them.
    QMutex m_requestLock;
    int m_pendingDisk = -1;
    bool m_hasPending = false;
    bool m_reading = false; // run() is between taking a disk and ending
    bool m_closing = false;
    int m_timeoutMs;
};

} // namespace monitor
