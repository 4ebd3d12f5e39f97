#include "fs/common/ReaderThread.h"

#include "fs/common/ReaderSource.h"

ReaderThread::ReaderThread(QObject *parent) : QThread(parent)
{
    gApp.ScanStopRequested = 0;
}

void ReaderThread::StopAndWait()
{
    StopScan();
    wait();
}

bool ReaderThread::StartScan(quint8 mode)
{
    QMutexLocker state(&m_stateMutex);
    if (m_active)
        return false;
    ScanMode = mode ? 1 : 0;
    m_active = true;
    // A run that has just cleared the flags may still be returning; it holds
    // nothing the GUI needs, so this wait is short.
    wait();
    // Running from here on, not from the thread's first step: what the GUI
    // does next (a file-type change, a second job) already sees the scan.
    gApp.ScanRunning = 1;
    start(QThread::LowPriority);
    return true;
}

bool ReaderThread::StopScan()
{
    QMutexLocker state(&m_stateMutex);
    if (!m_active)
        return false;
    // A paused scan is released as well. A reader that takes the stop over
    // (the lost-folder pass finishes what it began) checks the pause again
    // afterwards, and would wait there with nobody left to resume it: a
    // window closed on a paused scan never ended.
    gApp.ScanPaused = 0;
    gApp.ScanStopRequested = 1;
    WaitCondition.wakeAll();
    return true;
}

void ReaderThread::run()
{
    QMutexLocker lock(&Mutex);
    gApp.ScanRunning = 1;
    if (!gApp.ScanStopRequested) {
        emit initialToolBarSettingsForFatFileSys();
        emit SetInitialText();
        RunScan();
    }

    const QString summary
        = GlobalApp::FormatTotalFoundText(gApp.FoundTotalBytes, gApp.FoundFileCount, gApp.FoundFolderCount);
    emit HideMacFileSysWidget(summary);
    emit SetExpandedTree();
    const bool completed = !gApp.ScanWasStopped && !gApp.ScanInterrupted && !gApp.ScanStopRequested
                           && !gApp.LowMemoryStop;
    emit ShowRootChildItems(completed);
    EmitRunEndSignals();

    QMutexLocker state(&m_stateMutex);
    // The running mark and the stop request go together (a resume or a
    // question's answer writes them as a pair too): under the state lock no
    // StartScan sees the one without the other.
    gApp.ScanRunning = 0;
    gApp.ScanStopRequested = 0;
    gApp.ScanWasStopped = 0;
    gApp.ScanInterrupted = 0;
    gApp.LowMemoryStop = 0;
    m_active = false;
}

bool ReaderThread::PrepareImageSource()
{
    // The image rule of GetSourceDiskNumber, also for a location scan of an image.
    return TakeImageSource(gApp.SelectedDrive) || gApp.ImageFileMode != 0;
}
