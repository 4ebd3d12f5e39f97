/*
 * Lets the user pick one drive out of two tile lists and keeps that pick true while the drive list
 * is rebuilt around it. The choice itself is gApp.SelectedDrive, shared with the rest of the
 * program; tiles, segment button and popups take their cue from it. BuildChoiceParts has to run
 * first, since the other methods use the widgets it makes. A device change arrives at
 * OnDriveRefresh, which starts the list thread; a rebuild made elsewhere arrives at
 * OnDriveListRebuilt. Both hold back while Leaving is true, and CatchUpLater takes the work up
 * again.
 */
#include "imaging/DriveChoicePage.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "core/window/MainWindowLink.h"
#include "core/window/WindowHelpers.h"
#include "disk/DriveList.h"
#include "disk/DriveRecords.h"
#include "imaging/SelectRegionDlg.h"
#include "ui/kit/DriveTiles.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/KitGeometry.h"
#include "ui/kit/MsgIconKind.h"
#include "ui/kit/PageHost.h"
#include "ui/kit/PopupMenus.h"
#include "ui/kit/ProgressDlg.h"
#include "ui/kit/ResultViews.h"
#include "ui/setup/RefusedDisksNotice.h"
#include "ui/setup/SetupPageFrame.h"
#include "ui/setup/SetupPictures.h"

#include <QLabel>
#include <QShowEvent>

DriveChoicePage::DriveChoicePage(QWidget *parent, const VolumeTileOptions &volumeOptions, bool pauseRefuses)
    : QMainWindow(parent), m_volumeOptions(volumeOptions), m_pauseRefuses(pauseRefuses)
{
}

DriveChoicePage::~DriveChoicePage() = default;

void DriveChoicePage::BuildChoiceParts(QGridLayout **volumeGrid, QGridLayout **diskGrid)
{
    m_pConnectedDrivesList = CreateTileSection(this, &m_pConnectedDrivesLabel, 1, volumeGrid);
    m_pPhysicalDisksList = CreateTileSection(this, &m_pPhysicalDisksLabel, 1, diskGrid);
    m_pRefusedDisksNotice = new RefusedDisksNotice(this);
    // The call for the disk list above fills in diskGrid, so this cannot move further up.
    m_pRefusedDisksNotice->PlaceIn(*diskGrid);
    m_pSegmentButton = new CustomAdvancedSettingsButton(this);
    m_pSegmentButton->setObjectName(QStringLiteral("SegmentButton"));
    m_pSegmentButton->setStyleSheet(
        QStringLiteral("QPushButton{background-color: transparent; border: 0px;border-radius: 1px;}"));
    m_pSegmentButton->m_pTextLabel->setFont(QFont(QStringLiteral("Roboto"), 10));
    ShowSegmentButton(false);

    // The dialog gets no parent widget, so it is a window of its own and is freed by the
    // unique_ptr together with the page.
    m_pSegmentDlg = std::make_unique<SelectRegionDlg>();
    m_pSegmentDlg->CreateSpanSlider();
    m_pSegmentDlg->hide();

    // With the default connection type, a signal emitted on the worker thread is delivered through
    // the event loop of the page's thread, where widgets may be touched.
    connect(&m_driveListThread, &QThreadLoad::OnRefreshing, this, &DriveChoicePage::OnDriveRefreshingStart);
    connect(&m_driveListThread, &QThreadLoad::OnLoading, this, &DriveChoicePage::OnDriveRefreshingEnd);
    // Queued, so the tiles are not rebuilt inside the very call that announces the new list.
    connect(&DriveListRebuilds(), &DriveListNotices::Rebuilt, this, &DriveChoicePage::OnDriveListRebuilt,
            Qt::QueuedConnection);
    for (CustomListWidget *list : {m_pConnectedDrivesList, m_pPhysicalDisksList})
        connect(list, &CustomListWidget::MousePressed, this, QOverload<>::of(&DriveChoicePage::OnMousePressed));
    ConnectTileListScrollBars({m_pConnectedDrivesList, m_pPhysicalDisksList}, [this] { OnMousePressed(); },
                              [this](int value) { OnSliderMoved(value); }, this);
    connect(m_pSegmentButton, &KitPictureTextButton::MousePressed, this,
            QOverload<>::of(&DriveChoicePage::OnMousePressed));
    connect(m_pSegmentButton, &KitPictureTextButton::OnItemClicked, this, &DriveChoicePage::OnAdvanceSettings);
}

void DriveChoicePage::RetranslateChoiceParts()
{
    m_pSegmentButton->m_pTextLabel->setText(tr("Select Disk Segment"));
    m_pConnectedDrivesLabel->setText(tr("Connected Drives"));
    m_pPhysicalDisksLabel->setText(tr("Physical Disks"));
    m_pSegmentButton->setFixedSize(Scaled(SegmentButtonWidth()), Scaled(30));
}

void DriveChoicePage::ApplySegmentButtonLook()
{
    SetLabelPixmapPath(m_pSegmentButton->m_pIconLabel,
                       ThemeGroupPicture("Res", QStringLiteral("img_AdvancedSettings.png")));
    const bool dark = gApp.Theme == ThemeVibrant || gApp.Theme == ThemeDark;
    SetLabelTextColour(m_pSegmentButton->m_pTextLabel, dark ? QColor(255, 255, 255) : QColor(0, 0, 0));
}

void DriveChoicePage::ApplyListScrollBarStyle()
{
    ApplyTileListScrollBarStyle({m_pConnectedDrivesList, m_pPhysicalDisksList});
}

// The button widget itself is not hidden, just disabled and emptied, so it keeps its place in the
// layout while there is no choice.
void DriveChoicePage::ShowSegmentButton(bool on)
{
    m_pSegmentButton->setEnabled(on);
    m_pSegmentButton->m_pIconLabel->setVisible(on);
    m_pSegmentButton->m_pTextLabel->setVisible(on);
}

QRect DriveChoicePage::MainWindowArea() const
{
    // Messages and the segment dialog are placed by this rectangle; without a main window the
    // page's own stands in.
    const QWidget *window = MainWindowWidget();
    return window ? window->geometry() : geometry();
}

bool DriveChoicePage::ChoiceMade(const QString &message)
{
    // The image file mode is switched off on both outcomes. A refresh in progress counts as no
    // choice even with SelectedDrive still set, because the list is changing under it.
    gApp.ImageFileMode = 0;
    if (gApp.SelectedDrive && !m_refreshRunning)
        return true;
    gApp.DialogParent = MainWindowWidget();
    gApp.ShowSmallMessageDlg(MsgIconInformation, QString(), message, 1, MainWindowArea(), this);
    return false;
}

// --- Tiles and the choice ------------------------------------------------------------------------------

void DriveChoicePage::ResetSelection()
{
    gApp.ImageFileMode = 0;
    gApp.SelectedDrive = nullptr;
    ShowSegmentButton(false);
    gApp.SegmentRangeStale = false;
    gApp.SegmentFirstSector = 0;
    gApp.SegmentEndSector = 0;
    // Comes last, after both sector bounds are zero, so the dialog is set up for the emptied
    // segment.
    m_pSegmentDlg->SetupSectorRange();
}

void DriveChoicePage::RebuildTiles()
{
    // Read before the tiles: a rebuild while they are made leaves them
    // older than this number says, and they are made again.
    {
        QMutexLocker lock(&DriveListBuildLock());
        m_tilesBuild = DriveListBuild();
    }
    // Clears the choice without asking. A caller that wants to keep it saves the pointer first and
    // hands it to CheckKeptDrive afterwards, as RenewTiles and OnDriveRefreshingEnd do.
    gApp.SelectedDrive = nullptr;
    gApp.SegmentRangeStale = false;
    // The builders hand back the tiles just made, so the signals of each have to be connected
    // after every build.
    for (CustomVolumeButton *tile : BuildVolumeTiles(m_pConnectedDrivesList, m_volumeOptions).tiles)
        WireDriveTile(tile, this);
    for (CustomHardDriveButton *tile :
         BuildDiskTiles(m_pPhysicalDisksList, this, m_DriveInfoActions, Qt::ElideMiddle)) {
        WireDriveTile(tile, this);
        connect(tile, QOverload<>::of(&CustomHardDriveButton::MousePressed), this,
                QOverload<>::of(&DriveChoicePage::OnMousePressed));
        connect(DiskTileMenu(tile), QOverload<unsigned int>::of(&DriveInfoPopupMenu::OnAboutToShow), this,
                &DriveChoicePage::DriveInfoMenu);
    }
    m_pRefusedDisksNotice->Refresh();
}

void DriveChoicePage::OnButtonItemClicked(const QString &strID)
{
    // sender() is the clicked tile, so this works as a slot and not as a plain call; the cast
    // gives null for another kind of sender.
    auto *clicked = qobject_cast<KitTileButton *>(sender());
    const bool busy = gApp.ScanRunning.load() != 0 || (m_pauseRefuses && gApp.ScanPaused.load() != 0);
    // The tile is toggled by the click itself, so a refused click has to be turned back. With no
    // refresh running, ScanRunning 0 and ScanPaused 1, the click is refused if m_pauseRefuses is
    // set and goes through otherwise.
    if (busy || m_refreshRunning) {
        UndoTileToggle(clicked);
        return;
    }
    // Filled in by ChooseClickedDrive. When it is set, DropStaleTile takes back the segment button
    // that may have been shown just before.
    bool stale = false;
    const bool chosen = ChooseClickedDrive(m_pConnectedDrivesList, m_pPhysicalDisksList, clicked,
                                           strID.trimmed().toUInt(), &stale)
                        != nullptr;
    ShowSegmentButton(chosen);
    if (stale)
        DropStaleTile(clicked);
    RaiseVisibleTopWindows();
}

void DriveChoicePage::DropStaleTile(KitTileButton *tile)
{
    if (tile) {
        SetTileChecked(tile, false);
        SetTileCheckPicture(tile, TileCheckPicture(false, false));
    }
    // With the tile unchecked and this pointer cleared, RenewTiles could no longer see that a
    // choice was lost, hence the true passed to it below.
    gApp.SelectedDrive = nullptr;
    ShowSegmentButton(false);
    // Not under the clicked tile's own signal: the rebuild deletes it.
    QMetaObject::invokeMethod(this, [this] { RenewTiles(true); }, Qt::QueuedConnection);
}

void DriveChoicePage::RenewTiles(bool choiceDropped)
{
    if (!isVisible())
        return;
    // The checks have to be read before RebuildTiles replaces the tiles, just as `kept` has to be
    // taken before it clears SelectedDrive.
    for (CustomListWidget *list : {m_pConnectedDrivesList, m_pPhysicalDisksList})
        for (KitTileButton *tile : ListTiles(list))
            choiceDropped = choiceDropped || tile->isChecked();
    choiceDropped = choiceDropped || gApp.SelectedDrive;
    ShowSegmentButton(false);
    Drive *kept = gApp.SelectedDrive;
    RebuildTiles();
    // The drive chosen whose device is still there stays chosen.
    if (CheckKeptDrive(m_pConnectedDrivesList, m_pPhysicalDisksList, kept)) {
        ShowSegmentButton(true);
        return;
    }
    if (choiceDropped)
        TellChoiceDropped();
}

void DriveChoicePage::TellChoiceDropped()
{
    // Looked at again because OnDriveRefreshingEnd queues this call, and the page may have been
    // hidden by the time it runs.
    if (!isVisible())
        return;
    gApp.DialogParent = MainWindowWidget();
    gApp.ShowSmallMessageDlg(MsgIconInformation, QString(), tr("The list of drives has changed. Choose the source again."),
                             1, MainWindowArea(), this);
}

void DriveChoicePage::OnDriveListRebuilt()
{
    // The page's own refresh makes its tiles again when it ends.
    if (m_refreshRunning || m_driveListThread.isRunning())
        return;
    // Leaving for the next step, the chosen drive stays chosen (a rebuild
    // that took its device has dropped it already); the tiles are made
    // again when the page stays or is shown again.
    if (Leaving())
        return;
    // Notices can pile up in the queue. If the tiles are from build 7 and the list is at 9, the
    // first notice renews them and stores 9; the next one finds equal numbers and does nothing.
    if (isVisible() && DriveListBuild() != m_tilesBuild)
        RenewTiles(false);
}

void DriveChoicePage::OnMouseEntered(const QString &strSelectedDriveID)
{
    ShowListTileHover(m_pConnectedDrivesList, m_pPhysicalDisksList, qobject_cast<KitTileButton *>(sender()),
                      strSelectedDriveID.trimmed().toUInt());
}

void DriveChoicePage::OnMouseLeaved(const QString &strSelectedDriveID)
{
    ShowTileLeft({m_pConnectedDrivesList, m_pPhysicalDisksList}, qobject_cast<KitTileButton *>(sender()),
                 strSelectedDriveID.trimmed().toUInt());
}

void DriveChoicePage::OnMousePressed(const QString &strSelectedDriveID)
{
    // sender() still names the pressed tile inside this direct call, so the hover look ends on the
    // right one.
    OnMouseLeaved(strSelectedDriveID);
    RaiseVisibleTopWindows();
}

void DriveChoicePage::OnMousePressed()
{
    RaiseVisibleTopWindows();
}

void DriveChoicePage::OnSliderMoved(int)
{
    RaiseVisibleTopWindows();
}

void DriveChoicePage::DriveInfoMenu(unsigned int diskId)
{
    RaiseVisibleTopWindows();
    if (!m_refreshRunning)
        PrepareDiskPopup(m_pPhysicalDisksList, m_DriveInfoActions, diskId);
}

void DriveChoicePage::OnAdvanceSettings()
{
    // The same test as in ChoiceMade, but silent: without a usable choice the dialog just does not
    // open.
    if (gApp.SelectedDrive && !m_refreshRunning)
        m_pSegmentDlg->ShowCentredOn(MainWindowArea());
}

// --- Drive refresh -------------------------------------------------------------------------------------

bool DriveChoicePage::Leaving() const
{
    if (m_refreshHeld)
        return true;
    const PageHost *host = MainWindowPageHost();
    // Without a page host there is nothing to switch pages, so the page counts as staying.
    return host && host->SwitchingAwayFrom(this);
}

void DriveChoicePage::OnDriveRefresh()
{
    if (!isVisible() || m_driveListThread.isRunning())
        return;
    // The chosen drive is on its way to the next step: a refresh now would
    // drop it before that step takes it.
    if (Leaving()) {
        m_refreshWhenShown = true;
        return;
    }
    // Set before the thread starts, so a click that comes ahead of the thread's first signal is
    // already refused.
    m_refreshRunning = true;
    m_driveListThread.start(QThread::InheritPriority);
}

void DriveChoicePage::HoldRefresh(bool on)
{
    m_refreshHeld = on;
    if (!on)
        CatchUpLater();
}

// Leaving goes to the helper as a callable and the flag by its address, so the helper sees their
// state at the time it looks and not at the time of this call.
void DriveChoicePage::CatchUpLater()
{
    // After the switch in hand has shown this page (or another one).
    CatchUpDriveTiles(
        this, &m_refreshWhenShown, [this] { return Leaving(); }, [this] { OnDriveRefresh(); },
        [this] { OnDriveListRebuilt(); });
}

void DriveChoicePage::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    CatchUpLater();
}

void DriveChoicePage::OnDriveRefreshingStart()
{
    // Set here as well, since the thread is a public member and can be started without
    // OnDriveRefresh.
    m_refreshRunning = true;
    if (!isVisible())
        return;
    // The rebuild keeps the chosen drive while its device is there (it
    // tells the device by its identity, not by its place in the list).
    m_choiceBeforeRefresh = gApp.SelectedDrive != nullptr;
    ShowDriveRefreshDialog(m_pRefreshDlg, this);
    // Kept apart from m_refreshRunning: the dialog has to be closed at the end even if the page
    // was hidden meanwhile, and left alone if the refresh began on a hidden page.
    m_refreshShown = true;
}

void DriveChoicePage::OnDriveRefreshingEnd()
{
    m_refreshRunning = false;
    if (isVisible()) {
        gApp.RemovablePromptHandled = 0;
        ShowSegmentButton(false);
        Drive *kept = gApp.SelectedDrive;
        RebuildTiles();
        const bool stillChosen = CheckKeptDrive(m_pConnectedDrivesList, m_pPhysicalDisksList, kept) != nullptr;
        ShowSegmentButton(stillChosen);
        // Queued, so the refresh dialog is hidden below before this message opens. A refresh that
        // began with nothing chosen ends without a message.
        if (m_choiceBeforeRefresh && !stillChosen)
            QMetaObject::invokeMethod(this, [this] { TellChoiceDropped(); }, Qt::QueuedConnection);
        m_choiceBeforeRefresh = false;
    }
    if (m_refreshShown) {
        m_refreshShown = false;
        HideDriveRefreshDialog(m_pRefreshDlg);
    }
}
