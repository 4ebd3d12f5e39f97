// The drive monitor's Clone Disk page: the source and destination lists
// with each disk's serial, model, firmware, capacity and sector count, and,
// while a copy runs, its ring and remaining time. The page owns the clone
// worker, the ring and its message window; the main window's clone flow
// checks the choice, asks, and starts the worker. The outcome (completed,
// stopped, failed) is told in the message window; its OK brings the
// selection back with both disks still chosen.
#pragma once

#include <QHash>
#include <QString>
#include <QWidget>
#include <QtGlobal>

#include <memory>

class InfoDialogClass;
class QComboBox;
class QFrame;
class QLabel;
class QRoundProgressBar;
class ThreadDriveClone;
struct Drive;

class CloneDisk : public QWidget
{
    Q_OBJECT

public:
    explicit CloneDisk(QWidget *parent);
    // Stops a running copy and waits for it.
    ~CloneDisk() override;

    // The current source entry's details; the destination list rebuilt
    // without it, its prompt current.
    void ShowDiskDetails();
    void FillDestinationCombo(const QString &sourceText, int sourceValue);
    void InitUi();
    void SetDpiGeometry();
    // The progress view with the ring at 0 (the clone's start).
    void ShowProgressView();

    // "<n> hours" from one hour, else "<n> minutes"; any remaining time
    // below a minute (no estimate, an estimate exceeded) is "1 minutes".
    static QString RemainingTimeText(qint64 remainingMs);
    // The ring's value of a position: position x 100 / sectors, 0 without
    // sectors.
    static int RingValue(qint64 position, qint64 sourceSectors);

    // The chosen destination's node (found afresh: a device refresh
    // rebuilds the list) and its entry; 0 while the prompt is current.
    Drive *CloneTargetDrive() const;
    int CloneTargetIndex = 0;
    int CloneTargetId = 0;
    // 512-byte sectors of the chosen source.
    qint64 CloneSourceSectors = 0;

    QFrame *SourceFrame, *DesitanionFrame;
    QLabel *SourceDisk, *SerialNuLabel, *ModelNLbl, *FirmWareLbl, *CapacityLbl, *SectorLbl, *DisknLbl, *InterfaceLBL;
    QLabel *TargetDiskLbl, *TargetSLbl, *TargetModelLbl, *TargetFrmLbl, *TargetCpaLbl, *TargetSectorLBl,
        *TargetDiskNoLbl, *TargetInterfaceLbl;
    QComboBox *SourceComboBox, *DestinationComboBox;
    QLabel *DiskDetailLbl, *TimeLabel, *TimeLabel2, *TimeSpaceLbl, *TimeSpaceLbl_2, *ExtraLbl;
    QLabel *FillerLbl;
    QFrame *ProgressLabel;
    QRoundProgressBar *ProgressBar;
    // The source list's entries to their nodes' ids (the drive-list fill
    // writes it).
    QHash<int, int> CloneDriveIdByEntry;
    ThreadDriveClone *CloneThread() const { return m_thread.get(); }
    // The page's message window (top level, hidden until a message); the
    // main window's start checks and closing rules fill it too.
    InfoDialogClass *InfoDlg = nullptr;

signals:
    void CloningProcesFailed();
    void DiskCloneFinished();
    void OnCloneFinish();
    void ComboboxIndexChange(int index);

public slots:
    void OnActivatedSourceComboBox(int index);
    void OnActivatedDestinationComboBox(int i);
    void OnSetProgressValue(qint64 position, qint64 remaining);
    void OnDriveCloneFinish();
    void OnCloningFailed();
    void OnCloningAbort();
    void OnOk();

protected:
    void changeEvent(QEvent *event) override;

private:
    void SetStartTexts();
    void CentreInfoOnPage();
    QList<QLabel *> DetailLines() const;

    std::unique_ptr<ThreadDriveClone> m_thread;
    // The worker's last run has told its end (its thread may still be
    // returning).
    bool m_finishSeen = false;
};
