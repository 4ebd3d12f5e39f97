// The lost-partition source page: the physical disks of the program-wide
// drive list as tiles (the shared tile builder's), one of them chosen as
// the disk to search, and what the scan bar's Search asks of the page:
// whether a disk is chosen. The choice lives only in
// GlobalApp::SelectedDrive; the page itself reads nothing of the disk.
#pragma once

#include "disk/DriveListThread.h"
#include "ui/kit/ScanBarPages.h"

#include <QList>
#include <QMainWindow>

class CustomListWidget;
class DriveInfoWidgetAction;
class KitTileButton;
class MyButton;
class ProgressDlg;
class QLabel;

class LostVolumeSearchWdgt : public QMainWindow, public SourceChoiceCheck
{
    Q_OBJECT
public:
    explicit LostVolumeSearchWdgt(QWidget *parent = nullptr);
    ~LostVolumeSearchWdgt() override;

public slots:
    // A storage device came or went: while the page is visible its drive
    // list is rebuilt (one run at a time); while it is being left for
    // another page, once it is shown again.
    virtual void OnDriveRefresh();

public:
    QThreadLoad m_driveListThread;

public:
    void ApplyButtonStyle();
    void ApplyThemePalette();
    void ApplyScrollBarStyle();
    // No disk chosen; in the data product every tile shows unchecked.
    void ClearDriveSelection();
    // Every disk tile again from the drive list, all unchecked; the choice
    // in GlobalApp::SelectedDrive is not touched.
    void RefreshDriveList();
    // Reads go to the device; tells the user to choose a disk when none is.
    bool IsSourceSelected() override;

    // Shown by the main window only while it is maximised.
    QLabel *m_pMaximizedSpacer = nullptr;
    QLabel *m_pBackgroundLabel = nullptr;
    MyButton *m_pBackButton = nullptr;
    QLabel *m_pHeadingLabel = nullptr;
    QLabel *m_pSubHeadingLabel = nullptr;
    CustomListWidget *m_pDiskList = nullptr;
    QList<DriveInfoWidgetAction *> m_DriveInfoActions;
    ProgressDlg *m_pRefreshDlg = nullptr;

public slots:
    void OnMousePressed();
    void OnBackPage();
    void OnButtonItemClicked(const QString &strID);
    void OnMouseEntered(const QString &strSelectedDriveID);
    void OnMouseLeaved(const QString &strSelectedDriveID);
    void OnMousePressed(const QString &strSelectedDriveID);
    void DriveInfoMenu(unsigned int diskId);
    void OnDriveRefreshingStart();
    void OnDriveRefreshingEnd();
    void OnSliderMoved(int value);
    // The list was rebuilt (by any page): while the page is shown, tiles
    // made from an earlier build are made again. A disk chosen on them is
    // dropped and the user told, never carried over to the disk that now
    // has its id.
    void OnDriveListRebuilt();

protected:
    void changeEvent(QEvent *event) override;
    // Runs a refresh that a device change wanted while the page was left,
    // or makes tiles of an earlier build again.
    void showEvent(QShowEvent *event) override;

private:
    void RetranslatePage();
    QRect MainWindowArea() const;
    // RefreshDriveList while shown, nothing chosen; with a tile checked
    // before (or `choiceDropped`), a sentence asks for the choice again.
    void RenewTiles(bool choiceDropped);
    // A tile of an earlier build was clicked: unchecked, nothing chosen,
    // the tiles made again.
    void DropStaleTile(KitTileButton *tile);

    // Between the refresh thread's two signals the drive list is being
    // rebuilt: no tile click and no Search may use a drive then.
    bool m_refreshRunning = false;
    bool m_refreshShown = false;
    // A device change came while the page was being left.
    bool m_refreshWhenShown = false;
    // The main window is switching from this page to another.
    bool Leaving() const;
    // The drive list's build the tiles were made from.
    quint64 m_tilesBuild = 0;
};
