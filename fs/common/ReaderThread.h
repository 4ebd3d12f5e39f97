// The scan thread every file-system reader runs in. The result page holds
// one per reader; StartScan runs the reader's quick or deep scan in it, and
// the reader's signals reach the page under the thread's names. The three
// questions are forwarded directly, so that the page's blocking-queued slot
// holds the worker until the user has answered.
#pragma once

#include "core/GlobalApp.h"

#include <QMutex>
#include <QPointer>
#include <QThread>
#include <QWaitCondition>

#include <atomic>

class ReaderThread : public QThread
{
    Q_OBJECT
public:
    // Stores the mode (0 quick, 1 deep) and starts the thread at low
    // priority. While a scan is still active it starts nothing and returns
    // false (StopScan ends that scan). Called from the GUI thread only.
    bool StartScan(quint8 mode);
    // Asks the active scan to stop and wakes it at a pause, never waiting
    // for it; returns whether a scan was active. GUI thread only.
    bool StopScan();

    // The pause pair of the running scan: run holds the mutex for the whole
    // scan; the page's Resume and Stop wake the condition. StartScan and
    // StopScan never take this mutex: the GUI thread would block for the whole scan, and
    // deadlock against a scan waiting in a blocking-queued question.
    QMutex Mutex;
    QWaitCondition WaitCondition;
    // 0 quick scan, 1 deep scan; read once by RunScan.
    std::atomic<quint8> ScanMode{0};
    // True while the running scan stands still at a pause: the reader is
    // then free for the GUI thread's reads (a preview).
    bool Parked() const { return m_parked.load(); }

signals:
    void SetProgressMaxValueForFile(unsigned long);
    void SetProgressValueForSearching(unsigned long);
    void ShowProcessInfo(const QString &);
    void HideMacFileSysWidget(const QString &);
    void SetExpandedTree();
    void OnSetStatusMsg(bool);
    void initialToolBarSettingsForFatFileSys();
    void SetInitialText();
    void OnStopProcess(int);
    void ShowRootChildItems(bool);
    void OnResetProgress();
    void OnBadSectorAlert(int *);
    void OnLowMemoryWarningAlert(int *);
    void OnContinueWithLowMemory();
    void PhaseMsgEnd();
    void PhaseMsgStart(unsigned int);
    // Sent from the scan's thread when the scan comes to stand still at a
    // pause (true) and when it goes on (false).
    void ScanPauseChanged(bool parked);

protected:
    explicit ReaderThread(QObject *parent);
    // Every reader thread's destructor calls this first: the running scan
    // still uses the reader thread's own part. A paused scan would wait again
    // after a single wake, so it is asked to stop.
    void StopAndWait();

    void run() override;
    // The reader's own part of a scan (runs with Mutex held).
    virtual void RunScan() = 0;
    // Sent after the completion signals, before the flags are cleared.
    virtual void EmitRunEndSignals() {}

    // Image sources (TakeImageSource of fs/common/ReaderSource.h): the image
    // path comes from the drive's name. Returns whether the reader reads an
    // image file.
    static bool PrepareImageSource();

    // Connects the signals every reader has, once per reader: returns true
    // when `reader` was connected now (the caller then adds its own).
    template <typename Reader>
    bool ConnectCommonSignals(Reader *reader);

    // The scan sequence every reader follows, with its quick and deep scan.
    template <typename Reader>
    void RunReaderScan(Reader *reader, void (Reader::*quickScan)(), void (Reader::*deepScan)());

private:
    // A reader destroyed since took its connections with it: the guard then
    // reads null, and a new reader (even at the same address) is connected.
    QPointer<QObject> m_connectedReader;
    // Short lock of the start/end hand-over: StartScan, StopScan and the end
    // of run never interleave, so a stop request cannot land after run has cleared
    // the flags (it would skip the next scan).
    QMutex m_stateMutex;
    bool m_active = false; // from StartScan's start until run has cleared the flags
    std::atomic<bool> m_parked{false};
};

template <typename Reader>
bool ReaderThread::ConnectCommonSignals(Reader *reader)
{
    if (m_connectedReader && m_connectedReader.data() == reader)
        return false;
    if (m_connectedReader)
        disconnect(m_connectedReader.data(), nullptr, this, nullptr);
    m_connectedReader = reader;
    connect(reader, &Reader::SetMaxProgressValue, this, &ReaderThread::SetProgressMaxValueForFile);
    connect(reader, &Reader::SetProgressValue, this, &ReaderThread::SetProgressValueForSearching);
    connect(reader, &Reader::ProcessInfo, this, &ReaderThread::ShowProcessInfo);
    connect(reader, &Reader::StopProcess, this, &ReaderThread::OnStopProcess);
    connect(reader, &Reader::SetStatusMsg, this, &ReaderThread::OnSetStatusMsg);
    connect(reader, &Reader::ResetProgress, this, &ReaderThread::OnResetProgress);
    connect(reader, &Reader::PhaseMsgEnd, this, &ReaderThread::PhaseMsgEnd);
    connect(reader, &Reader::PhaseMsgStart, this, &ReaderThread::PhaseMsgStart);
    connect(reader, &Reader::BadSectorAlert, this, &ReaderThread::OnBadSectorAlert, Qt::DirectConnection);
    connect(reader, &Reader::LowMemoryWarningAlert, this, &ReaderThread::OnLowMemoryWarningAlert,
            Qt::DirectConnection);
    connect(reader, &Reader::ContinueWithLowMemory, this, &ReaderThread::OnContinueWithLowMemory,
            Qt::DirectConnection);
    // The state is set in the scan's thread before the wait begins.
    connect(reader, &Reader::ScanPauseChanged, this, [this](bool parked) {
        m_parked = parked;
        emit ScanPauseChanged(parked);
    }, Qt::DirectConnection);
    return true;
}

template <typename Reader>
void ReaderThread::RunReaderScan(Reader *reader, void (Reader::*quickScan)(), void (Reader::*deepScan)())
{
    reader->SetPauseWait(&Mutex, &WaitCondition);
    const bool imageRead = PrepareImageSource();
    if (ScanMode.load()) {
        reader->ResetScanData();
        reader->InitScanState();
        reader->ConnectRawFileSysSignals(imageRead);
        gApp.SignatureSearchOn = 1;
        emit OnStopProcess(1);
        (reader->*deepScan)();
    } else {
        reader->InitScanState();
        reader->ConnectRawFileSysSignals(imageRead);
        emit OnStopProcess(1);
        (reader->*quickScan)();
    }
    reader->SetPauseWait(nullptr, nullptr);
}
