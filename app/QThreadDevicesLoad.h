// The device pre-load of start-up: after a pause it rebuilds the drive list
// with the Mac volumes, SMART summaries and optical drives, under the
// program-wide build lock, and signals the end.
#pragma once

#include <QMutex>
#include <QThread>
#include <QWaitCondition>

class QThreadDevicesLoad : public QThread
{
    Q_OBJECT
public:
    explicit QThreadDevicesLoad(QObject *parent = nullptr);
    // Wakes the pause and waits for the run to end.
    ~QThreadDevicesLoad() override;

    // The pause before the rebuild (2 s), for tests.
    static unsigned long PauseMs;

    // The program is closing: wakes a run in its pause, which then rebuilds
    // nothing and signals nothing.
    void Stop();

signals:
    void OnLoadingDevices();

protected:
    void run() override;

private:
    QMutex m_mutex;
    QWaitCondition m_wake;
    bool m_stopping = false;
};
