// The background refresh of the drive list that every page listing drives
// owns: it signals the start, rebuilds the list with the Mac volumes, SMART summaries and optical
// drives, and signals the end. Pages disable themselves between the two
// signals and read the list only after OnLoading.
#pragma once

#include <QMutex>
#include <QThread>
#include <QWaitCondition>

// Clears the source modes (reads go to real devices again) and rebuilds the
// drive list, the Mac volumes, the SMART summaries and the optical drives.
// The selected drive outlives the rebuild when its source is still there:
// the same node stays selected, in the new list in the place of the entry
// made for the same device (DeviceOfDrive: the device the user chose, not
// one attached under its node since; the same file for an image) and with
// that entry's numbers, and
// its image or BitLocker reading stays on. A selected drive whose device
// left is freed and GlobalApp::SelectedDrive is null (the readers, still on
// its number, are refused by ScannedSourceChange); a selection that the
// list does not hold (a loaded scan's drive) stays selected, and where its
// device is known it takes the number the build gave that device, with the
// readers' numbers that held the old one.
// The caller holds DriveListBuildLock().
void RebuildDriveList();

// Tells of every RebuildDriveList, whoever ran it, in the thread that ran
// it (with the build lock held: connect queued).
class DriveListNotices : public QObject
{
    Q_OBJECT
signals:
    void Rebuilt();
};
DriveListNotices &DriveListRebuilds();

class QThreadLoad : public QThread
{
    Q_OBJECT
public:
    explicit QThreadLoad(QObject *parent = nullptr);
    // Wakes the settle wait and waits for the thread to end.
    ~QThreadLoad() override;

    // A wait before the rebuild (none by default: the device events that
    // start a refresh have settled already, see DriveRefreshGate).
    void SetSettleMs(unsigned long ms) { m_settleMs = ms; }

signals:
    void OnRefreshing(); // the rebuild starts
    void OnLoading();    // the list is rebuilt

protected:
    void run() override;
    // RebuildDriveList; called with the program-wide build lock held.
    virtual void Rebuild();

private:
    QMutex m_mutex;
    QWaitCondition m_wake;
    bool m_stopping = false;
    unsigned long m_settleMs = 0;
};
