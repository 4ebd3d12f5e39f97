// The first page of a new case: the drives of the program-wide list as
// tiles in "Connected Drives" and "Physical Disks", exactly one of them
// chosen as the evidence, the "Select Disk Segment" button with its dialog
// to narrow the evidence to a sector range, and the rebuild of both lists
// when a device comes or goes. The scan bar's Next asks the page whether an
// evidence is chosen.
#pragma once

#include "disk/DriveListThread.h"

#include <QList>
#include <QMainWindow>

#include <memory>

class CustomAdvancedSettingsButton;
class CustomListWidget;
class DriveInfoWidgetAction;
class ProgressDlg;
class QLabel;
class SelectRegionDlg;

class ForensicDriveListWdgt : public QMainWindow
{
    Q_OBJECT
public:
    explicit ForensicDriveListWdgt(QWidget *parent = nullptr);
    ~ForensicDriveListWdgt() override;

public slots:
    // A storage device came or went: while the page is visible its drive
    // list is rebuilt (one run at a time).
    virtual void OnDriveRefresh();

public:
    QThreadLoad m_driveListThread;

public:
    void SetThemePalette();
    void SetThemeScrollBarStyle();
    void SetThemeIcons();
    // Both lists again from the drive list; nothing is chosen afterwards.
    void ReloadDrives();
    // No evidence, no segment; the dialog's range emptied.
    void ResetSelection();
    // Tells the user to choose one when no evidence is chosen (also while
    // the drive list is being rebuilt).
    Q_INVOKABLE bool CheckEvidenceSelected();

    // Shown by the main window only while it is maximised.
    QLabel *m_pMaximizedSpacer = nullptr;
    QLabel *m_pBackgroundLabel = nullptr;
    QLabel *m_pTitleLabel = nullptr;
    QLabel *m_pSubtitleLabel = nullptr;
    QLabel *m_pConnectedDrivesLabel = nullptr;
    QLabel *m_pPhysicalDisksLabel = nullptr;
    CustomListWidget *m_pConnectedDrivesList = nullptr;
    CustomListWidget *m_pPhysicalDisksList = nullptr;
    CustomAdvancedSettingsButton *m_pSegmentButton = nullptr;
    std::unique_ptr<SelectRegionDlg> m_pSegmentDlg;
    ProgressDlg *m_pRefreshDlg = nullptr;
    QList<DriveInfoWidgetAction *> m_DriveInfoActions;

public slots:
    void OnMousePressed();
    void OnSliderMoved(int value);
    void OnButtonItemClicked(const QString &strID);
    void OnMouseEntered(const QString &strSelectedDriveID);
    void OnMouseLeaved(const QString &strSelectedDriveID);
    void OnMousePressed(const QString &strSelectedDriveID);
    void OnAdvanceSettings();
    void DriveInfoMenu(unsigned int diskId);
    void OnDriveRefreshingStart();
    void OnDriveRefreshingEnd();

protected:
    void changeEvent(QEvent *event) override;

private:
    void RetranslatePage();
    void ApplyLanguageGeometry();
    void FillVolumeTiles();
    void FillDiskTiles();
    void ShowSegmentButton(bool on);
    QRect MainWindowArea() const;

    // Between the refresh thread's two signals the drive list is being
    // rebuilt: no tile click and no Next may use a drive then.
    bool m_refreshRunning = false;
    bool m_refreshShown = false;
};
