/*
 * Runs a single case on a worker thread: the constructor calls CaseCreator() in its own thread,
 * run() frames the job with the global running and stop flags, and RunCaseCreation() wires up the
 * writer and starts it. The writer's signals are relayed signal to signal, so this object has no
 * slots of its own for them.
 */
#include "forensic/engine/ThreadForensicCreateCase.h"

#include "core/GlobalApp.h"
#include "forensic/engine/ForensicCreateCase.h"

#include <QMutexLocker>

ThreadForensicCreateCase::ThreadForensicCreateCase(QObject *parent) : QThread(parent)
{
    // The writer belongs to the thread that shows the case, so its signals
    // reach this object queued.
    CaseCreator();
}

// QThread must not be destroyed while it runs, so this blocks until run() has returned.
ThreadForensicCreateCase::~ThreadForensicCreateCase()
{
    m_wake.wakeAll();
    wait();
}

void ThreadForensicCreateCase::run()
{
    QMutexLocker lock(&m_mutex);
    gApp.ScanRunning = 1;
    // A stop asked before the thread got here skips the case, but FinishImageCreate is still sent.
    if (!gApp.ScanStopRequested)
        RunCaseCreation();
    // Reads the stop flag before it is cleared below; cleared first, a stopped case would be
    // reported as finished.
    emit FinishImageCreate(gApp.ScanStopRequested != 0);
    gApp.ScanRunning = 0;
    gApp.ScanStopRequested = 0;
}

void ThreadForensicCreateCase::RunCaseCreation()
{
    ForensicCreateCase *writer = CaseCreator();
    // Reconnected for every case, so that a second case does not double a
    // connection.
    const auto forward = [&](auto signal, auto ownSignal) {
        disconnect(writer, signal, this, ownSignal);
        connect(writer, signal, this, ownSignal);
    };
    forward(&ForensicCreateCase::CreateCaseProgressReset, &ThreadForensicCreateCase::CreateCaseProgressReset);
    forward(&ForensicCreateCase::MaximumCreateCaseProgress, &ThreadForensicCreateCase::MaximumCreateCaseProgress);
    forward(&ForensicCreateCase::CreateCaseProgressValue, &ThreadForensicCreateCase::CreateCaseProgressValue);
    forward(&ForensicCreateCase::CreateCaseDisplayLable, &ThreadForensicCreateCase::CreateCaseDisplayLable);
    forward(&ForensicCreateCase::BadSectorValue, &ThreadForensicCreateCase::BadSectorValue);
    forward(&ForensicCreateCase::CreateBadImageProgressValue, &ThreadForensicCreateCase::CreateBadImageProgressValue);
    forward(&ForensicCreateCase::CreateCaseSectorRead, &ThreadForensicCreateCase::CreateCaseSectorRead);
    forward(&ForensicCreateCase::TextWriteInBrowser, &ThreadForensicCreateCase::OnTextWriteInBrowser);

    // The connections must stand before these calls, since a signal emitted with nothing connected
    // is lost.
    writer->ClearState();
    writer->BeginCase();
    writer->CreateImage();
}
