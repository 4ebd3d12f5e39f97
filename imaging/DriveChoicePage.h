// What the pages that choose one drive of the program-wide list share (the
// Create Image source and the evidence of a new case): the "Connected
// Drives" and "Physical Disks" tile lists, one choice across both with the
// whole drive as segment, the "Select Disk Segment" button with its dialog,
// the disk popups, and the rebuild when a device comes or goes. Between the
// refresh thread's two signals the drive list is being rebuilt: the choice
// is dropped then and no click, popup or Next may use a drive. The pages
// add their headings, layout and their own Next check.
#pragma once

#include "disk/DriveListThread.h"
#include "ui/setup/DriveTileBuilder.h"

#include <QList>
#include <QMainWindow>

#include <memory>

class CustomAdvancedSettingsButton;
class CustomListWidget;
class DriveInfoWidgetAction;
class ProgressDlg;
class RefusedDisksNotice;
class QGridLayout;
class QLabel;
class SelectRegionDlg;

class DriveChoicePage : public QMainWindow
{
    Q_OBJECT
public:
    ~DriveChoicePage() override;

public slots:
    // A storage device came or went: while the page is visible its drive
    // list is rebuilt (one run at a time); while it is being left for
    // another page or its next step's question is open, once that is over
    // and the page is shown.
    virtual void OnDriveRefresh();

public:
    QThreadLoad m_driveListThread;

public:
    // No drive, no segment; the dialog's range emptied.
    void ResetSelection();
    // Every tile again from the drive list; nothing is chosen afterwards.
    void RebuildTiles();

    CustomListWidget *m_pConnectedDrivesList = nullptr;
    CustomListWidget *m_pPhysicalDisksList = nullptr;
    QLabel *m_pConnectedDrivesLabel = nullptr;
    QLabel *m_pPhysicalDisksLabel = nullptr;
    // Under the disk tiles: the disks this user may not read.
    RefusedDisksNotice *m_pRefusedDisksNotice = nullptr;
    CustomAdvancedSettingsButton *m_pSegmentButton = nullptr;
    std::unique_ptr<SelectRegionDlg> m_pSegmentDlg;
    ProgressDlg *m_pRefreshDlg = nullptr;
    QList<DriveInfoWidgetAction *> m_DriveInfoActions;

public slots:
    void OnButtonItemClicked(const QString &strID);
    void OnMouseEntered(const QString &strSelectedDriveID);
    void OnMouseLeaved(const QString &strSelectedDriveID);
    void OnMousePressed(const QString &strSelectedDriveID);
    void OnMousePressed();
    void OnSliderMoved(int value);
    void OnAdvanceSettings();
    void DriveInfoMenu(unsigned int diskId);
    void OnDriveRefreshingStart();
    void OnDriveRefreshingEnd();
    // The list was rebuilt (by any page): while the page is shown, tiles
    // made from an earlier build are made again. A drive chosen on them is
    // dropped and the user told, never carried over to the drive that now
    // has its id.
    void OnDriveListRebuilt();

protected:
    // `pauseRefuses`: a paused scan refuses clicks as a running one does.
    DriveChoicePage(QWidget *parent, const VolumeTileOptions &volumeOptions, bool pauseRefuses);

    // The lists with their headings (grids for the page's column), the
    // segment button and dialog, and their connections.
    void BuildChoiceParts(QGridLayout **volumeGrid, QGridLayout **diskGrid);
    // The texts of the headings and the segment button, its width.
    void RetranslateChoiceParts();
    // The segment button's picture and text colour; the lists' scroll bars.
    void ApplySegmentButtonLook();
    void ApplyListScrollBarStyle();
    // True when a drive may be used; otherwise `message` is shown.
    bool ChoiceMade(const QString &message);
    bool RefreshRunning() const { return m_refreshRunning; }
    QRect MainWindowArea() const;
    // While held (a question of the next step is open, the chosen drive in
    // its hands) no refresh runs and no tile is made again; both follow.
    void HoldRefresh(bool on);
    // Runs a refresh that a device change wanted while the page was left,
    // or makes tiles of an earlier build again.
    void showEvent(QShowEvent *event) override;

private:
    void ShowSegmentButton(bool on);
    // RebuildTiles while shown; with a tile checked before (or
    // `choiceDropped`), a sentence asks for the choice again.
    void RenewTiles(bool choiceDropped);
    // A tile of an earlier build was clicked: unchecked, nothing chosen,
    // the tiles made again.
    void DropStaleTile(KitTileButton *tile);
    // The main window is switching from this page to another, or a hold
    // is on: the chosen drive is on its way to the next step.
    bool Leaving() const;
    // Queued: what was put off while leaving, once the page stays.
    void CatchUpLater();

    VolumeTileOptions m_volumeOptions;
    bool m_pauseRefuses = false;
    bool m_refreshRunning = false;
    bool m_refreshShown = false;
    // A device change came while the page was being left.
    bool m_refreshWhenShown = false;
    bool m_refreshHeld = false;
    // The drive list's build the tiles were made from.
    quint64 m_tilesBuild = 0;
};
