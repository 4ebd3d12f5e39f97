// The exFAT reader's scan thread. The result page holds one; StartScan runs
// GlobalApp::ExFatReader's quick or deep scan in it, and the reader's
// signals reach the page under this thread's names. The three questions are
// forwarded directly, so that the page's blocking-queued slot holds the
// worker until the user has answered.
#pragma once

#include <QMutex>
#include <QThread>
#include <QWaitCondition>

class CexFAT;

class QExFatThread : public QThread
{
    Q_OBJECT
public:
    explicit QExFatThread(QObject *parent = nullptr);
    ~QExFatThread() override;

    void StartScan(bool deep);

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
    void OnExFATRunningPreview(void *, QString);
    void PhaseMsgEnd();
    void PhaseMsgStart(unsigned int);
    void ShowSwitchToDeepScanMode(int);
    void ShowSwitchToDeepScanModeClose();

protected:
    void run() override;
    void RunScan();

private:
    void ConnectReader(CexFAT *reader);
    CexFAT *m_connectedReader = nullptr;
};
