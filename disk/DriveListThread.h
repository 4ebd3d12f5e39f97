// The background refresh of the drive list that every page listing drives
// owns: it signals the start, waits for the device change to settle,
// rebuilds the list with the Mac volumes, SMART summaries and optical
// drives, and signals the end. Pages disable themselves between the two
// signals and read the list only after OnLoading.
#pragma once

#include <QMutex>
#include <QThread>
#include <QWaitCondition>

class QThreadLoad : public QThread
{
    Q_OBJECT
public:
    explicit QThreadLoad(QObject *parent = nullptr);
    // Wakes the settle wait and waits for the thread to end.
    ~QThreadLoad() override;

    // The wait before the rebuild, for a device change to settle (4 s).
    void SetSettleMs(unsigned long ms) { m_settleMs = ms; }

signals:
    void OnRefreshing(); // the rebuild starts
    void OnLoading();    // the list is rebuilt

protected:
    void run() override;
    // Clears the source modes and rebuilds the list, the Mac volumes, the
    // SMART summaries and the optical drives. Called with the program-wide
    // build lock held.
    virtual void Rebuild();

private:
    QMutex m_mutex;
    QWaitCondition m_wake;
    bool m_stopping = false;
    unsigned long m_settleMs = 4000;
};
