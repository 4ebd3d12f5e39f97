// The scan thread every file-system reader runs in. The result page holds
// one per reader; StartScan runs the reader's quick or deep scan in it, and
// the reader's signals reach the page under the thread's names. The three
// questions are forwarded directly, so that the page's blocking-queued slot
// holds the worker until the user has answered.
#pragma once

#include "core/GlobalApp.h"

#include <QMutex>
#include <QThread>
#include <QWaitCondition>

class ReaderThread : public QThread
{
    Q_OBJECT
public:
    // Starts the thread at low priority; on a running thread it requests a
    // stop and wakes the thread instead, never waiting for it.
    void StartScan(bool deep);

    // The pause pair of the running scan: run holds the mutex for the whole
    // scan; the page's Resume and Stop wake the condition.
    QMutex Mutex;
    QWaitCondition WaitCondition;
    quint8 DeepScan = 0;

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

protected:
    explicit ReaderThread(QObject *parent);
    // Every reader thread's destructor calls this first: the running scan
    // still uses the reader thread's own part. A paused scan would wait again
    // after a single wake, so it is asked to stop.
    void StopAndWait();

    void run() override;
    // The reader's own part of a scan (runs with Mutex held).
    virtual void RunScan() = 0;

    // Image sources: the image path comes from the drive's name. Returns
    // whether the reader reads an image file.
    static bool PrepareImageSource();

    // Connects the signals every reader has, once per reader: returns true
    // when `reader` was connected now (the caller then adds its own).
    template <typename Reader>
    bool ConnectCommonSignals(Reader *reader);

    // The scan sequence every reader follows, with its quick and deep scan.
    template <typename Reader>
    void RunReaderScan(Reader *reader, void (Reader::*quickScan)(), void (Reader::*deepScan)());

private:
    QObject *m_connectedReader = nullptr;
};

template <typename Reader>
bool ReaderThread::ConnectCommonSignals(Reader *reader)
{
    if (reader == m_connectedReader)
        return false;
    if (m_connectedReader)
        disconnect(m_connectedReader, nullptr, this, nullptr);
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
    return true;
}

template <typename Reader>
void ReaderThread::RunReaderScan(Reader *reader, void (Reader::*quickScan)(), void (Reader::*deepScan)())
{
    reader->SetPauseWait(&Mutex, &WaitCondition);
    const bool imageRead = PrepareImageSource();
    if (DeepScan) {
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
