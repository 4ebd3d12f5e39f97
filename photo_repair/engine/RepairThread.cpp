/*
 * One mutex and Qt's running state together keep runs from overlapping: a start clears the stop
 * request, and run reads it again after the owner's loop to pick the closing signal.
 */
#include "photo_repair/engine/RepairThread.h"

#include "photo_repair/engine/RepairState.h"

QRepairThread::QRepairThread(QObject *parent) : QThread(parent) {}

QRepairThread::~QRepairThread()
{
    wait();
}

void QRepairThread::StartOrResume()
{
    // A run holds the mutex: the GUI thread must not wait for it.
    if (!m_mutex.tryLock())
        return;
    // The mutex is still free between start() and the first line of run, so the running state must
    // be asked too.
    if (!isRunning()) {
        RepairState::AbortRequested = 0;
        start(QThread::LowPriority);
    }
    m_mutex.unlock();
}

void QRepairThread::run()
{
    m_mutex.lock();
    if (Owner) {
        if (RepairState::SampleJpegChosen)
            Owner->RepairJpegWithSample();
        else if (RepairState::SampleHeicChosen)
            Owner->RepairHeicWithSample();
        else
            Owner->RepairCheckedFiles();
    }
    if (RepairState::AbortRequested == 1) {
        m_mutex.unlock();
        quit();
        emit AbortProcess();
    } else {
        emit ProcessCompleted();
        m_mutex.unlock();
    }
}
