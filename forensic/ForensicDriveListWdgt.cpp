#include "forensic/ForensicDriveListWdgt.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "core/window/WindowHelpers.h"
#include "disk/DriveRecords.h"
#include "imaging/SelectRegionDlg.h"
#include "ui/kit/DriveTiles.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/KitGeometry.h"
#include "ui/kit/MsgIconKind.h"
#include "ui/kit/PopupMenus.h"
#include "ui/kit/ProgressDlg.h"
#include "ui/kit/ResultViews.h"
#include "ui/main/MainWindow.h"
#include "ui/setup/DriveTileBuilder.h"
#include "ui/setup/SetupPageFrame.h"
#include "ui/setup/SetupPictures.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>

ForensicDriveListWdgt::ForensicDriveListWdgt(QWidget *parent) : QMainWindow(parent)
{
    // A page of the main window's page area, never a window of its own.
    setWindowFlags(Qt::Widget);
    PrepareSetupForm(this, QStringLiteral("ForensicDriveListWidget"));

    m_pSegmentButton = new CustomAdvancedSettingsButton(this);
    m_pSegmentButton->setObjectName(QStringLiteral("SegmentButton"));
    m_pSegmentButton->setStyleSheet(
        QStringLiteral("QPushButton{background-color: transparent; border: 0px;border-radius: 1px;}"));
    m_pSegmentButton->m_pTextLabel->setFont(QFont(QStringLiteral("Roboto"), 10));

    m_pTitleLabel = CreatePageHeading(this, true);
    m_pSubtitleLabel = new QLabel(this);
    m_pSubtitleLabel->setObjectName(QStringLiteral("SubtitleLabel"));
    m_pSubtitleLabel->setWordWrap(true);
    m_pSubtitleLabel->setFixedHeight(Scaled(30));
    m_pSubtitleLabel->setFont(QFont(QStringLiteral("Roboto"), 10));
    m_pSubtitleLabel->setAttribute(Qt::WA_TranslucentBackground);
    QGridLayout *volumeGrid = nullptr;
    QGridLayout *diskGrid = nullptr;
    m_pConnectedDrivesList = CreateTileSection(this, &m_pConnectedDrivesLabel, 1, &volumeGrid);
    m_pPhysicalDisksList = CreateTileSection(this, &m_pPhysicalDisksLabel, 1, &diskGrid);

    RetranslatePage();
    ApplyLanguageGeometry();
    SetThemePalette();
    SetThemeIcons();
    SetThemeScrollBarStyle();

    auto *body = new QGridLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    body->setRowMinimumHeight(0, Scaled(30));
    body->addLayout(HeadingGrid(m_pTitleLabel), 1, 0);
    body->setRowMinimumHeight(2, Scaled(10));
    body->addWidget(m_pSubtitleLabel, 3, 0);
    body->setRowMinimumHeight(4, Scaled(10));
    body->addLayout(volumeGrid, 5, 0);
    body->addLayout(diskGrid, 6, 0);
    body->setRowStretch(7, 1);
    body->addWidget(m_pSegmentButton, 8, 0, Qt::AlignLeft);
    body->setRowMinimumHeight(9, Scaled(40));
    InstallPageFrame(this, body, &m_pBackgroundLabel, &m_pMaximizedSpacer);
    setAttribute(Qt::WA_TranslucentBackground);
    ShowSegmentButton(false);

    m_pSegmentDlg = std::make_unique<SelectRegionDlg>();
    m_pSegmentDlg->CreateSpanSlider();
    m_pSegmentDlg->hide();

    connect(&m_driveListThread, &QThreadLoad::OnRefreshing, this, &ForensicDriveListWdgt::OnDriveRefreshingStart);
    connect(&m_driveListThread, &QThreadLoad::OnLoading, this, &ForensicDriveListWdgt::OnDriveRefreshingEnd);
    for (CustomListWidget *list : {m_pConnectedDrivesList, m_pPhysicalDisksList})
        connect(list, &CustomListWidget::MousePressed, this, QOverload<>::of(&ForensicDriveListWdgt::OnMousePressed));
    ConnectTileListScrollBars({m_pConnectedDrivesList, m_pPhysicalDisksList}, [this] { OnMousePressed(); },
                              [this](int value) { OnSliderMoved(value); }, this);
    connect(m_pSegmentButton, &KitPictureTextButton::MousePressed, this,
            QOverload<>::of(&ForensicDriveListWdgt::OnMousePressed));
    connect(m_pSegmentButton, &KitPictureTextButton::OnItemClicked, this, &ForensicDriveListWdgt::OnAdvanceSettings);
    setWindowFlags(Qt::FramelessWindowHint);
}

ForensicDriveListWdgt::~ForensicDriveListWdgt() = default;

void ForensicDriveListWdgt::RetranslatePage()
{
    m_pSegmentButton->m_pTextLabel->setText(tr("Select Disk Segment"));
    m_pTitleLabel->setText(tr("Create New Case"));
    m_pSubtitleLabel->setText(tr("Select evidence drive to create a new case."));
    m_pConnectedDrivesLabel->setText(tr("Connected Drives"));
    m_pPhysicalDisksLabel->setText(tr("Physical Disks"));
}

void ForensicDriveListWdgt::ApplyLanguageGeometry()
{
    m_pSegmentButton->setFixedSize(Scaled(SegmentButtonWidth()), Scaled(30));
}

void ForensicDriveListWdgt::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        setWindowTitle(QString());
        RetranslatePage();
        ApplyLanguageGeometry();
    }
    QMainWindow::changeEvent(event);
}

void ForensicDriveListWdgt::ShowSegmentButton(bool on)
{
    m_pSegmentButton->setEnabled(on);
    m_pSegmentButton->m_pIconLabel->setVisible(on);
    m_pSegmentButton->m_pTextLabel->setVisible(on);
}

QRect ForensicDriveListWdgt::MainWindowArea() const
{
    return gApp.MainWnd ? gApp.MainWnd->geometry() : geometry();
}

// --- Theme ---------------------------------------------------------------------------------------------

void ForensicDriveListWdgt::SetThemePalette()
{
    QColor colour(0, 0, 0);
    if (gApp.Theme == ThemeVibrant || gApp.Theme == ThemeDark)
        colour = QColor(255, 255, 255);
    else if (gApp.Theme == ThemeLight)
        colour = QColor(19, 19, 19);
    for (QLabel *label : {m_pTitleLabel, m_pSubtitleLabel, m_pConnectedDrivesLabel, m_pPhysicalDisksLabel})
        SetLabelTextColour(label, colour);
}

void ForensicDriveListWdgt::SetThemeScrollBarStyle()
{
    ApplyTileListScrollBarStyle({m_pConnectedDrivesList, m_pPhysicalDisksList});
}

void ForensicDriveListWdgt::SetThemeIcons()
{
    SetLabelPixmapPath(m_pSegmentButton->m_pIconLabel,
                       ThemeGroupPicture("Res", QStringLiteral("img_AdvancedSettings.png")));
    const bool dark = gApp.Theme == ThemeVibrant || gApp.Theme == ThemeDark;
    SetLabelTextColour(m_pSegmentButton->m_pTextLabel, dark ? QColor(255, 255, 255) : QColor(0, 0, 0));
}

// --- Tiles and the choice --------------------------------------------------------------------------

void ForensicDriveListWdgt::ResetSelection()
{
    gApp.ImageFileMode = 0;
    gApp.SelectedDrive = nullptr;
    ShowSegmentButton(false);
    gApp.SegmentRangeStale = false;
    gApp.SegmentFirstSector = 0;
    gApp.SegmentEndSector = 0;
    m_pSegmentDlg->SetupSectorRange();
}

void ForensicDriveListWdgt::ReloadDrives()
{
    gApp.SelectedDrive = nullptr;
    gApp.SegmentRangeStale = false;
    FillVolumeTiles();
    FillDiskTiles();
}

void ForensicDriveListWdgt::FillVolumeTiles()
{
    VolumeTileOptions options;
    options.systemHoldsRoot = true;
    for (CustomVolumeButton *tile : ::BuildVolumeTiles(m_pConnectedDrivesList, options).tiles)
        WireDriveTile(tile, this);
}

void ForensicDriveListWdgt::FillDiskTiles()
{
    for (CustomHardDriveButton *tile :
         ::BuildDiskTiles(m_pPhysicalDisksList, this, m_DriveInfoActions, Qt::ElideMiddle)) {
        WireDriveTile(tile, this);
        connect(tile, QOverload<>::of(&CustomHardDriveButton::MousePressed), this,
                QOverload<>::of(&ForensicDriveListWdgt::OnMousePressed));
        connect(DiskTileMenu(tile), QOverload<unsigned int>::of(&DriveInfoPopupMenu::OnAboutToShow), this,
                &ForensicDriveListWdgt::DriveInfoMenu);
    }
}

void ForensicDriveListWdgt::OnButtonItemClicked(const QString &strID)
{
    auto *clicked = qobject_cast<KitTileButton *>(sender());
    if (gApp.ScanRunning.load() != 0 || m_refreshRunning) {
        UndoTileToggle(clicked);
        return;
    }
    ShowSegmentButton(ChooseClickedDrive(m_pConnectedDrivesList, m_pPhysicalDisksList, clicked,
                                         strID.trimmed().toUInt())
                      != nullptr);
    RaiseVisibleTopWindows();
}

void ForensicDriveListWdgt::OnMouseEntered(const QString &strSelectedDriveID)
{
    ShowListTileHover(m_pConnectedDrivesList, m_pPhysicalDisksList, qobject_cast<KitTileButton *>(sender()),
                      strSelectedDriveID.trimmed().toUInt());
}

void ForensicDriveListWdgt::OnMouseLeaved(const QString &strSelectedDriveID)
{
    ShowTileLeft({m_pConnectedDrivesList, m_pPhysicalDisksList}, qobject_cast<KitTileButton *>(sender()),
                 strSelectedDriveID.trimmed().toUInt());
}

void ForensicDriveListWdgt::OnMousePressed(const QString &strSelectedDriveID)
{
    OnMouseLeaved(strSelectedDriveID);
    RaiseVisibleTopWindows();
}

void ForensicDriveListWdgt::OnMousePressed()
{
    RaiseVisibleTopWindows();
}

void ForensicDriveListWdgt::OnSliderMoved(int)
{
    RaiseVisibleTopWindows();
}

void ForensicDriveListWdgt::DriveInfoMenu(unsigned int diskId)
{
    RaiseVisibleTopWindows();
    if (!m_refreshRunning)
        PrepareDiskPopup(m_pPhysicalDisksList, m_DriveInfoActions, diskId);
}

void ForensicDriveListWdgt::OnAdvanceSettings()
{
    if (!gApp.SelectedDrive || m_refreshRunning)
        return;
    m_pSegmentDlg->ShowCentredOn(MainWindowArea());
}

bool ForensicDriveListWdgt::CheckEvidenceSelected()
{
    gApp.ImageFileMode = 0;
    if (gApp.SelectedDrive && !m_refreshRunning)
        return true;
    gApp.DialogParent = gApp.MainWnd;
    gApp.ShowSmallMessageDlg(MsgIconInformation, QString(), tr("Choose an evidence to create case."), 1,
                             MainWindowArea(), this);
    return false;
}

// --- Drive refresh -------------------------------------------------------------------------------------

void ForensicDriveListWdgt::OnDriveRefresh()
{
    if (isVisible() && !m_driveListThread.isRunning())
        m_driveListThread.start(QThread::InheritPriority);
}

void ForensicDriveListWdgt::OnDriveRefreshingStart()
{
    // The chosen drive is freed with the old list: nothing may keep it.
    m_refreshRunning = true;
    gApp.SelectedDrive = nullptr;
    ShowSegmentButton(false);
    if (!isVisible())
        return;
    ShowDriveRefreshDialog(m_pRefreshDlg, this);
    m_refreshShown = true;
}

void ForensicDriveListWdgt::OnDriveRefreshingEnd()
{
    m_refreshRunning = false;
    if (isVisible()) {
        gApp.RemovablePromptHandled = 0;
        ShowSegmentButton(false);
        ReloadDrives();
    }
    if (m_refreshShown) {
        m_refreshShown = false;
        HideDriveRefreshDialog(m_pRefreshDlg);
    }
}
