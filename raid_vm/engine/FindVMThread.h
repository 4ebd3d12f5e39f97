// The background walk of the virtual-machine image page's search: every
// folder and file below a folder, hidden ones included, symbolic links to
// folders listed but not followed and the kernel's pseudo file systems not
// entered; each folder reported as it is met, each file whose name names an
// image type (VmImageType.h) reported at once. It looks at names only.
//
// A run holds GlobalApp::WorkerBusy for its whole length, polls
// GlobalApp::ScanStopRequested after every entry and clears both flags at
// its end. Signals reach the page queued, in the order they were emitted.
#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>

class FindVMThread : public QThread
{
    Q_OBJECT
public:
    explicit FindVMThread(QObject *parent = nullptr);
    // Waits, without a limit, for a run in progress.
    ~FindVMThread() override;

    // Stores the folder and starts a run at low priority when none runs.
    // The page calls it only while no run is active.
    void StartSearch(const QString &folder);

    // Mount points not to enter; the mount table of this process unless a
    // caller (a test, the bench) gives its own list before the run.
    void SetSkippedMounts(const QStringList &mountPoints);

signals:
    void ProcessStart();
    // `bStop`: the stop request as the run ended.
    void ProcessFinish(bool bStop);
    void SearchFilePath(const QString &folder);
    void FoundVMImagePath(const QString &path);

protected:
    void run() override;

private:
    void SearchFolder(const QString &folder);

    QMutex m_mutex;
    QString m_folder;
    QStringList m_skippedMounts;
    bool m_skipListGiven = false;
};
