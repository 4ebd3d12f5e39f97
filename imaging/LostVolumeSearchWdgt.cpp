#include "imaging/LostVolumeSearchWdgt.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "core/window/MainWindowPage.h"
#include "core/window/WindowHelpers.h"
#include "disk/DriveList.h"
#include "disk/DriveRecords.h"
#include "ui/kit/LostBackButton.h"
#include "ui/kit/DriveTiles.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/KitGeometry.h"
#include "ui/kit/MsgIconKind.h"
#include "ui/kit/PopupMenus.h"
#include "ui/kit/ResultViews.h"
#include "ui/kit/PageHost.h"
#include "ui/setup/DriveTileBuilder.h"
#include "ui/setup/SetupPageFrame.h"
#include "ui/setup/SetupPictures.h"

#include <QEvent>
#include <QShowEvent>
#include <QGridLayout>
#include <QLabel>

namespace {

bool JobRunning()
{
    return gApp.ScanRunning.load() != 0 || gApp.ScanPaused.load() != 0;
}

bool DataProduct()
{
    return gApp.Product == ProductDataRecovery;
}

} // namespace

LostVolumeSearchWdgt::LostVolumeSearchWdgt(QWidget *parent) : QMainWindow(parent)
{
    PrepareSetupForm(this, QStringLiteral("SearchLostVolumeWidget"));
    setAttribute(Qt::WA_TranslucentBackground);

    m_pBackButton = new MyButton(this);
    m_pBackButton->setObjectName(QStringLiteral("BackButton"));
    m_pBackButton->setFocusPolicy(Qt::NoFocus);
    m_pHeadingLabel = CreatePageHeading(this, true);
    QGridLayout *diskGrid = nullptr;
    m_pDiskList = CreateTileSection(this, &m_pSubHeadingLabel, 1, &diskGrid);
    m_pDiskList->setFixedWidth(Scaled(762));
    m_pDiskList->setAttribute(Qt::WA_TranslucentBackground);

    RetranslatePage();
    ApplyButtonStyle();
    ApplyThemePalette();
    ApplyScrollBarStyle();

    auto *body = new QGridLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    body->setRowMinimumHeight(0, qMax(0, (Scaled(30) - m_pBackButton->height()) / 2));
    body->addWidget(m_pBackButton, 1, 0, Qt::AlignLeft);
    body->setRowMinimumHeight(2, qMax(0, (Scaled(30) - m_pBackButton->height()) / 2));
    body->addLayout(HeadingGrid(m_pHeadingLabel), 3, 0);
    body->setRowMinimumHeight(4, Scaled(30));
    body->addLayout(diskGrid, 5, 0);
    body->setRowStretch(6, 1);
    body->setRowMinimumHeight(7, Scaled(40));
    InstallPageFrame(this, body, &m_pBackgroundLabel, &m_pMaximizedSpacer);
    m_pBackgroundLabel->setAttribute(Qt::WA_TranslucentBackground);

    connect(&m_driveListThread, &QThreadLoad::OnRefreshing, this, &LostVolumeSearchWdgt::OnDriveRefreshingStart);
    connect(&m_driveListThread, &QThreadLoad::OnLoading, this, &LostVolumeSearchWdgt::OnDriveRefreshingEnd);
    connect(&DriveListRebuilds(), &DriveListNotices::Rebuilt, this, &LostVolumeSearchWdgt::OnDriveListRebuilt,
            Qt::QueuedConnection);
    connect(m_pDiskList, &CustomListWidget::MousePressed, this, QOverload<>::of(&LostVolumeSearchWdgt::OnMousePressed));
    ConnectTileListScrollBars({m_pDiskList}, [this] { OnMousePressed(); },
                              [this](int value) { OnSliderMoved(value); }, this);
    connect(m_pBackButton, &QPushButton::clicked, this, &LostVolumeSearchWdgt::OnBackPage);
    connect(m_pBackButton, &MyButton::MousePressed, this, QOverload<>::of(&LostVolumeSearchWdgt::OnMousePressed));
    setWindowFlags(Qt::FramelessWindowHint);
}

LostVolumeSearchWdgt::~LostVolumeSearchWdgt() = default;

void LostVolumeSearchWdgt::RetranslatePage()
{
    setWindowTitle(QString());
    m_pBackButton->setToolTip(tr("Go back"));
    ApplyLostBackButtonText(m_pBackButton, tr("Back"), true);
    m_pHeadingLabel->setText(tr("Select Disk"));
    m_pSubHeadingLabel->setText(tr("Physical Disks"));
}

QRect LostVolumeSearchWdgt::MainWindowArea() const
{
    return MainWindowGeometry(geometry());
}

// --- Theme and language --------------------------------------------------------------------------

void LostVolumeSearchWdgt::ApplyButtonStyle()
{
    ApplyLostBackButtonStyle(m_pBackButton);
}

void LostVolumeSearchWdgt::ApplyThemePalette()
{
    const QColor colour = gApp.Theme == ThemeLight ? QColor(19, 19, 19) : QColor(255, 255, 255);
    for (QLabel *label : {m_pHeadingLabel, m_pSubHeadingLabel})
        SetLabelTextColour(label, colour);
}

void LostVolumeSearchWdgt::ApplyScrollBarStyle()
{
    ApplyTileListScrollBarStyle({m_pDiskList});
}

void LostVolumeSearchWdgt::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        RetranslatePage();
    QWidget::changeEvent(event);
}

// --- Tiles -------------------------------------------------------------------------------------------

void LostVolumeSearchWdgt::RefreshDriveList()
{
    // Read before the tiles: a rebuild while they are made leaves them
    // older than this number says, and they are made again.
    {
        QMutexLocker lock(&DriveListBuildLock());
        m_tilesBuild = DriveListBuild();
    }
    for (CustomHardDriveButton *tile : BuildDiskTiles(m_pDiskList, this, m_DriveInfoActions, Qt::ElideMiddle)) {
        WireDriveTile(tile, this);
        connect(tile, QOverload<>::of(&CustomHardDriveButton::MousePressed), this,
                QOverload<>::of(&LostVolumeSearchWdgt::OnMousePressed));
        connect(DiskTileMenu(tile), QOverload<unsigned int>::of(&DriveInfoPopupMenu::OnAboutToShow), this,
                &LostVolumeSearchWdgt::DriveInfoMenu);
    }
}

void LostVolumeSearchWdgt::ClearDriveSelection()
{
    gApp.SelectedDrive = nullptr;
    if (!DataProduct())
        return;
    for (KitTileButton *tile : ListTiles(m_pDiskList)) {
        SetTileChecked(tile, false);
        SetTileCheckPicture(tile, TileCheckPicture(false, false));
    }
}

void LostVolumeSearchWdgt::OnButtonItemClicked(const QString &strID)
{
    auto *clicked = qobject_cast<KitTileButton *>(sender());
    if (JobRunning() || m_refreshRunning) {
        // The tile toggled itself on the click: it goes back.
        if (clicked) {
            SetTileChecked(clicked, !clicked->isChecked());
            SetTileCheckPicture(clicked, TileCheckPicture(clicked->isChecked(), false));
        }
        return;
    }
    if (DataProduct()) {
        const unsigned id = strID.trimmed().toUInt();
        gApp.OpticalSourceSelected = 0;
        UncheckOtherTiles({m_pDiskList}, clicked, id);
        gApp.SelectedDrive = nullptr;
        if (KitTileButton *tile = CheckedListTile(m_pDiskList, clicked, id)) {
            bool stale = false;
            gApp.SelectedDrive = FindTileDrive(tile, true, &stale);
            if (stale)
                DropStaleTile(tile);
        }
    }
    RaiseVisibleTopWindows();
}

void LostVolumeSearchWdgt::DropStaleTile(KitTileButton *tile)
{
    SetTileChecked(tile, false);
    SetTileCheckPicture(tile, TileCheckPicture(false, false));
    gApp.SelectedDrive = nullptr;
    // Not under the clicked tile's own signal: the rebuild deletes it.
    QMetaObject::invokeMethod(this, [this] { RenewTiles(true); }, Qt::QueuedConnection);
}

void LostVolumeSearchWdgt::RenewTiles(bool choiceDropped)
{
    if (!isVisible())
        return;
    for (KitTileButton *tile : ListTiles(m_pDiskList))
        choiceDropped = choiceDropped || tile->isChecked();
    choiceDropped = choiceDropped || gApp.SelectedDrive;
    gApp.SelectedDrive = nullptr;
    RefreshDriveList();
    if (choiceDropped) {
        gApp.DialogParent = MainWindowWidget();
        gApp.ShowSmallMessageDlg(MsgIconInformation, QString(),
                                 tr("The list of drives has changed. Choose the disk to search again."), 1,
                                 MainWindowArea(), this);
    }
}

void LostVolumeSearchWdgt::OnDriveListRebuilt()
{
    // The page's own refresh makes its tiles again when it ends.
    if (m_refreshRunning || m_driveListThread.isRunning())
        return;
    // Sliding out for the search, the chosen disk stays chosen (a rebuild
    // that took its device has dropped it already); the tiles are made
    // again when the page is shown.
    if (Leaving())
        return;
    if (isVisible() && DriveListBuild() != m_tilesBuild)
        RenewTiles(false);
}

void LostVolumeSearchWdgt::OnMouseEntered(const QString &strSelectedDriveID)
{
    if (!DataProduct())
        return;
    const unsigned id = strSelectedDriveID.trimmed().toUInt();
    auto *hovered = qobject_cast<KitTileButton *>(sender());
    for (KitTileButton *tile : ListTiles(m_pDiskList))
        if (hovered ? tile == hovered : TileId(tile) == id) {
            ShowDiskTileHover(tile, id);
            return;
        }
}

void LostVolumeSearchWdgt::OnMouseLeaved(const QString &strSelectedDriveID)
{
    if (DataProduct())
        ShowTileLeft({m_pDiskList}, qobject_cast<KitTileButton *>(sender()), strSelectedDriveID.trimmed().toUInt());
}

void LostVolumeSearchWdgt::OnMousePressed(const QString &strSelectedDriveID)
{
    OnMouseLeaved(strSelectedDriveID);
    RaiseVisibleTopWindows();
}

void LostVolumeSearchWdgt::OnMousePressed()
{
    RaiseVisibleTopWindows();
}

void LostVolumeSearchWdgt::OnSliderMoved(int)
{
    RaiseVisibleTopWindows();
}

void LostVolumeSearchWdgt::DriveInfoMenu(unsigned int diskId)
{
    RaiseVisibleTopWindows();
    PrepareDiskPopup(m_pDiskList, m_DriveInfoActions, diskId);
}

void LostVolumeSearchWdgt::OnBackPage()
{
    gApp.DialogParent = MainWindowWidget();
    if (PageMenuSteps *menu = MainWindowOptionMenu())
        menu->BackToRecoverFrom();
}

// --- Source check --------------------------------------------------------------------------------

bool LostVolumeSearchWdgt::IsSourceSelected()
{
    gApp.ImageFileMode = 0;
    gApp.OpticalSourceSelected = 0;
    if (gApp.SelectedDrive && !m_refreshRunning)
        return true;
    gApp.DialogParent = MainWindowWidget();
    if (m_refreshRunning) {
        // Also before the refresh's wait shows: the chosen disk goes with
        // the list being rebuilt.
        gApp.ShowSmallMessageDlg(MsgIconInformation, QString(),
                                 tr("The list of drives is being refreshed. Choose the disk to search again when it "
                                    "is done."),
                                 1, MainWindowArea(), this);
        return false;
    }
    gApp.ShowSmallMessageDlg(MsgIconInformation, QString(), tr("Choose a source to search for volumes."), 1,
                             MainWindowArea(), this);
    return false;
}

// --- Drive refresh -------------------------------------------------------------------------------------

bool LostVolumeSearchWdgt::Leaving() const
{
    const PageHost *host = MainWindowPageHost();
    return host && host->SwitchingAwayFrom(this);
}

void LostVolumeSearchWdgt::OnDriveRefresh()
{
    if (!isVisible() || m_driveListThread.isRunning())
        return;
    // The page slides out for the search of the chosen disk: a refresh now
    // would drop that disk before the search starts. It runs when the page
    // is shown again.
    if (Leaving()) {
        m_refreshWhenShown = true;
        return;
    }
    m_refreshRunning = true;
    m_driveListThread.start(QThread::InheritPriority);
}

void LostVolumeSearchWdgt::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // After the switch that shows the page has made its tiles (or not):
    // tiles of an earlier build are made again, and a refresh that a
    // device change wanted while the page was left runs.
    CatchUpDriveTiles(
        this, &m_refreshWhenShown, [this] { return Leaving(); }, [this] { OnDriveRefresh(); },
        [this] { OnDriveListRebuilt(); });
}

void LostVolumeSearchWdgt::OnDriveRefreshingStart()
{
    m_refreshRunning = true;
    if (!isVisible())
        return;
    // The list is rebuilt with new drives: the chosen one goes with it.
    gApp.SelectedDrive = nullptr;
    ShowDriveRefreshDialog(m_pRefreshDlg, this);
    m_refreshShown = true;
}

void LostVolumeSearchWdgt::OnDriveRefreshingEnd()
{
    m_refreshRunning = false;
    if (isVisible()) {
        gApp.SelectedDrive = nullptr;
        RefreshDriveList();
    }
    if (m_refreshShown) {
        m_refreshShown = false;
        HideDriveRefreshDialog(m_pRefreshDlg);
    }
}
