// The NTFS reader's scan thread. The result page holds one; StartScan runs
// GlobalApp::NtfsReader's quick or deep scan in it, and the reader's signals
// reach the page under this thread's names. The three questions are
// forwarded directly, so that the page's blocking-queued slot holds the
// worker until the user has answered.
#pragma once

#include <QMutex>
#include <QThread>
#include <QWaitCondition>

class NTFileSys;

class QNTFSThread : public QThread
{
    Q_OBJECT
public:
    explicit QNTFSThread(QObject *parent = nullptr);
    // Stops a running scan (a paused one included) and waits for it.
    ~QNTFSThread() override;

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
    void ShowRootDirChild();
    void CheckAbortBeforeDataFound();
    void CheckIfNoDataFound();
    void initialToolBarSettingsForFatFileSys();
    void SetInitialText();
    void OnStopProcess(int);
    void ShowRootChildItems(bool);
    void OnResetProgress();
    void OnBadSectorAlert(int *);
    void OnLowMemoryWarningAlert(int *);
    void OnContinueWithLowMemory();
    void OnNTFSRunningPreview(void *, QString);
    void PhaseMsgEnd();
    void PhaseMsgStart(unsigned int);

protected:
    void run() override;
    void RunScan();

private:
    void ConnectReader(NTFileSys *reader);
    NTFileSys *m_connectedReader = nullptr;
};
