/*
 * Builds the page where the user picks what to scan, and checks that pick before a scan starts.
 * Tiles are made from gApp's drive and optical lists; a click stores the choice in
 * gApp.SelectedDrive or in the optical fields, and ValidateSelectionForScan turns it into a yes or
 * no. The location tiles and the lost-partition tile store no drive on a click, so their checked
 * state is itself the choice. A loader thread can replace the drive list under the page, so the
 * page remembers which build its tiles came from and makes them again when it differs. That
 * remaking waits while a check is asking questions or the page is sliding out.
 */
#include "ui/setup/RecoverFromWdgt.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "core/window/MainWindowPage.h"
#include "core/window/WindowHelpers.h"
#include "disk/BitLockerUnlock.h"
#include "disk/DriveList.h"
#include "disk/DriveRecords.h"
#include "disk/OpticalDriveInfo.h"
#include "disk/SectorAccess.h"
#include "fs/hfs_apfs/QAPFS.h"
#include "fs/optical/CDFilesys.h"
#include "fs/optical/UDFileSys.h"
#include "platform/FolderLocation.h"
#include "platform/OpticalDevice.h"
#include "platform/RawDevice.h"
#include "ui/kit/DeepScanSwitch.h"
#include "ui/kit/DriveTiles.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/KitGeometry.h"
#include "ui/kit/KitLabels.h"
#include "ui/kit/KitStyles.h"
#include "ui/kit/PageHost.h"
#include "ui/kit/PopupMenus.h"
#include "ui/kit/ProgressDlg.h"
#include "ui/kit/RawZozozudiMessage.h"
#include "ui/kit/ResultViews.h"
#include "ui/setup/ApfsPasswordQuestion.h"
#include "ui/setup/BitLockerUnlockFlow.h"
#include "ui/setup/BitlockerDlg.h"
#include "ui/setup/DriveTileBuilder.h"
#include "ui/setup/RefusedDisksNotice.h"
#include "ui/setup/SetupPageFrame.h"
#include "ui/setup/SetupPictures.h"
#include "saving/SaveDestination.h"

#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QRadioButton>
#include <QMutexLocker>
#include <QPointer>
#include <QScrollBar>
#include <QShowEvent>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTextCursor>
#include <QTextEdit>
#include <QUrl>

#include <cstring>
#include <limits>
#include <utility>

namespace {

// The photo product has no common locations, no "Can't Find Drive" tile and no question before a
// physical disk is scanned, but it does prompt for removable media. Each of these differences is
// decided through this test.
bool PhotoProduct()
{
    return gApp.Product == ProductPhotoRecovery;
}

QString ResPicture(const QString &name)
{
    return ThemeGroupPicture("Res", name);
}

QString CheckPicture(bool on, bool hover)
{
    return TileCheckPicture(on, hover);
}

void SetCheckPicture(KitTileButton *tile, const QString &path)
{
    SetTileCheckPicture(tile, path);
}

int LanguageNow()
{
    return ActiveLanguage();
}

} // namespace

// --- Construction ------------------------------------------------------------------------------

RecoverFromWdgt::RecoverFromWdgt(QWidget *parent) : QMainWindow(parent)
{
    PrepareSetupForm(this, QStringLiteral("RecoverFromWidget"));

    // AskForLocation calls the folder dialog through this member, and takes an empty function as a
    // cancelled dialog.
    m_askFolder = [](QWidget *) { return AskExistingFolder(RecoverFromWdgt::tr("Choose Location")); };

    // The two engine functions are kept apart as members; CheckEncryptedApfsVolume puts them into
    // a fresh question for each check.
    const ApfsPasswordQuestion engine = ApfsPasswordQuestion::FromEngine();
    m_lookUpPasswordHint = engine.lookUpHint;
    m_checkApfsPassword = engine.check;

    SetupPage();
    setWindowFlags(Qt::FramelessWindowHint);
}

RecoverFromWdgt::~RecoverFromWdgt()
{
    // A password whose scan never started is still here, because only TakeApfsPassword moves it
    // out. QString's own destructor would free the text without overwriting it.
    WipeText(m_apfsPassword);
}

// Hands back three things: the list as the result, and its caption and grid through the pointers.
// The grid is not placed yet; LayoutPage does that. A press on the empty part of the list reaches
// the OnMousePressed without arguments, as there is no tile to name.
CustomListWidget *RecoverFromWdgt::CreateSection(QLabel **caption, int rowStretch, QGridLayout **sectionGrid)
{
    CustomListWidget *list = CreateTileSection(this, caption, rowStretch, sectionGrid);
    connect(list, &CustomListWidget::MousePressed, this, QOverload<>::of(&RecoverFromWdgt::OnMousePressed));
    return list;
}

// The order matters: the captions must exist before they are coloured, and the deep-scan frame
// before LayoutPage puts it in a row. The signals come last, when the widgets their slots use are
// there.
void RecoverFromWdgt::SetupPage()
{
    // In the photo product the list, caption and grid of the common locations are never created,
    // which is why later code tests these pointers or the product before using them.
    if (!PhotoProduct())
        m_pCommonLocationsList = CreateSection(&m_pCommonLocationsLabel, 0, &m_pCommonLocationsGrid);
    m_pRecoverFromLabel = CreatePageHeading(this, true);
    m_pConnectedDrivesList = CreateSection(&m_pConnectedDrivesLabel, 1, &m_pConnectedDrivesGrid);
    m_pPhysicalDisksList = CreateSection(&m_pPhysicalDisksLabel, 1, &m_pPhysicalDisksGrid);
    m_pRefusedDisksNotice = new RefusedDisksNotice(this);
    m_pRefusedDisksNotice->PlaceIn(m_pPhysicalDisksGrid);
    m_pRecoverFromLabel->setText(tr("Recover From"));
    m_pConnectedDrivesLabel->setText(tr("Connected Drives"));
    m_pPhysicalDisksLabel->setText(tr("Physical Disks"));
    if (m_pCommonLocationsLabel)
        m_pCommonLocationsLabel->setText(tr("Common Locations"));
    ApplyThemePalette();
    ApplyScrollBarStyle();
    SetupDeepScanSwitch();
    LayoutPage();
    ConnectPageSignals();
}

void RecoverFromWdgt::LayoutPage()
{
    auto *body = new QGridLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    body->setRowMinimumHeight(0, Scaled(30));
    body->addLayout(HeadingGrid(m_pRecoverFromLabel), 1, 0);
    body->setRowMinimumHeight(2, Scaled(30));
    body->addLayout(m_pConnectedDrivesGrid, 3, 0);
    body->addLayout(m_pPhysicalDisksGrid, 4, 0);
    // Counted rather than fixed, because the common locations take a row only where they exist.
    // With them the rows are 5 locations, 6 stretch, 7 deep scan and 8 bottom margin; in the photo
    // product they are 5 stretch, 6 deep scan and 7 bottom margin.
    int row = 5;
    if (m_pCommonLocationsGrid)
        body->addLayout(m_pCommonLocationsGrid, row++, 0);
    body->setRowStretch(row++, 1);
    body->addWidget(m_pDeepScanFrame, row, 0);
    // The same height as the deep-scan frame. Hiding the switch hides the groove and the label but
    // not the frame, so the tiles above do not move when the switch comes and goes.
    body->setRowMinimumHeight(row++, Scaled(19));
    body->setRowMinimumHeight(row, Scaled(40));
    InstallPageFrame(this, body, &m_pBackgroundLabel, &m_pMaximizedSpacer);
}

void RecoverFromWdgt::ConnectPageSignals()
{
    connect(&m_DriveLoader, &QThreadLoad::OnRefreshing, this, &RecoverFromWdgt::OnDriveRefreshingStart);
    // OnLoading is what ends a refresh here: its slot closes the wait dialog and makes the tiles
    // again.
    connect(&m_DriveLoader, &QThreadLoad::OnLoading, this, &RecoverFromWdgt::OnDriveRefreshingEnd);
    // Queued, so that the slot runs later from the event loop and not inside the code that
    // announces the rebuild. By then a newer build may exist, and the slot therefore compares
    // build numbers instead of trusting the notice.
    connect(&DriveListRebuilds(), &DriveListNotices::Rebuilt, this, &RecoverFromWdgt::OnDriveListRebuilt,
            Qt::QueuedConnection);
    ConnectTileListScrollBars({m_pCommonLocationsList, m_pConnectedDrivesList, m_pPhysicalDisksList},
                              [this] { OnMousePressed(); }, [this](int value) { OnSliderMoved(value); }, this);
}

// --- Theme and language --------------------------------------------------------------------------

void RecoverFromWdgt::ApplyThemePalette()
{
    for (QLabel *label : {m_pRecoverFromLabel, m_pConnectedDrivesLabel, m_pPhysicalDisksLabel, m_pCommonLocationsLabel})
        if (label)
            ApplyHeadingPalette(label);
}

void RecoverFromWdgt::ApplyScrollBarStyle()
{
    ApplyTileListScrollBarStyle({m_pCommonLocationsList, m_pConnectedDrivesList, m_pPhysicalDisksList});
}

void RecoverFromWdgt::ApplyLabelPalette()
{
    // Black stays for a theme that is none of the three tested below.
    QColor colour(0, 0, 0);
    if (gApp.Theme == ThemeVibrant || gApp.Theme == ThemeDark)
        colour = QColor(255, 255, 255);
    else if (gApp.Theme == ThemeLight)
        colour = QColor(80, 80, 80);
    SetLabelTextColour(m_pDeepScanLabel, colour);
}

void RecoverFromWdgt::SizeDeepScanLabel()
{
    SizeDeepScanCaption(m_pDeepScanLabel, LanguageNow());
}

void RecoverFromWdgt::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        setWindowTitle(QString());
        m_pRecoverFromLabel->setText(tr("Recover From"));
        m_pConnectedDrivesLabel->setText(tr("Connected Drives"));
        m_pPhysicalDisksLabel->setText(tr("Physical Disks"));
        m_pDeepScanLabel->setText(tr("Deep Scan"));
        // Null in the photo product, which has no such section.
        if (m_pCommonLocationsLabel)
            m_pCommonLocationsLabel->setText(tr("Common Locations"));
        // The caption's size depends on the language, so it is worked out again once the text has
        // changed.
        SizeDeepScanLabel();
    }
    QMainWindow::changeEvent(event);
}

// --- Deep-scan switch ---------------------------------------------------------------------------

void RecoverFromWdgt::SetupDeepScanSwitch()
{
    // The groove comes back through the reference argument, the knob as the result.
    m_pDeepScanSwitch = CreateDeepScanSwitch(this, m_pDeepScanGroove);

    m_pDeepScanLabel = new QLabel(this);
    m_pDeepScanLabel->setObjectName(QStringLiteral("DeepScanLabel"));
    m_pDeepScanLabel->setText(tr("Deep Scan"));
    m_pDeepScanLabel->setFont(QFont(QStringLiteral("Roboto"), 10));
    m_pDeepScanLabel->setAlignment(Qt::AlignVCenter);
    m_pDeepScanLabel->setAttribute(Qt::WA_TranslucentBackground);
    ApplyLabelPalette();
    SizeDeepScanLabel();

    // Starts switched off, and clears gApp.DeepScanSelected with it. This is done before toggled
    // is connected, so setting the first value cannot run OnSetSliderImage.
    ApplyDeepScanState(false);

    connect(m_pDeepScanSwitch, &DeepScanSwitch::SliderPressed, this,
            QOverload<>::of(&RecoverFromWdgt::OnMousePressed));
    connect(m_pDeepScanSwitch, &DeepScanSwitch::toggled, this, &RecoverFromWdgt::OnSetSliderImage);

    m_pDeepScanFrame = new QFrame(this);
    m_pDeepScanFrame->setObjectName(QStringLiteral("DeepScanFrame"));
    m_pDeepScanFrame->setFixedSize(Scaled(300), Scaled(19));
    m_pDeepScanFrame->setAttribute(Qt::WA_TranslucentBackground);
    m_pDeepScanLayout = LayOutDeepScanRow(m_pDeepScanFrame, m_pDeepScanGroove, m_pDeepScanLabel);
}

// The knob is a child of the groove and lies over it at the same size, so hiding or showing the
// groove does the same to the knob. Both belong to their Qt parents and must not be deleted by the
// caller. The range is 0 to 100, though ApplyDeepScanSwitchState only ever rests the knob at one
// of the two ends.
DeepScanSwitch *CreateDeepScanSwitch(QWidget *parent, QLabel *&groove)
{
    groove = new QLabel(parent);
    groove->setObjectName(QStringLiteral("DeepScanGroove"));
    groove->setFixedSize(Scaled(33), Scaled(19));
    groove->setScaledContents(true);
    groove->setAttribute(Qt::WA_TranslucentBackground);
    auto *knob = new DeepScanSwitch(groove);
    knob->setObjectName(QStringLiteral("DeepScanSwitch"));
    knob->setRange(0, 100);
    knob->setOrientation(Qt::Horizontal);
    knob->setAttribute(Qt::WA_TranslucentBackground);
    knob->setFixedSize(Scaled(33), Scaled(19));
    return knob;
}

// Five columns: a gap of 7, the groove, a gap of 12, the label, and a last one that takes the
// spare width and so keeps the others to the left. The grid belongs to the row widget, which must
// not have a layout already.
QGridLayout *LayOutDeepScanRow(QWidget *row, QLabel *groove, QLabel *label)
{
    auto *grid = new QGridLayout(row);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->setColumnMinimumWidth(0, Scaled(7));
    grid->addWidget(groove, 0, 1, Qt::AlignLeft | Qt::AlignVCenter);
    grid->setColumnMinimumWidth(2, Scaled(12));
    grid->addWidget(label, 0, 3, Qt::AlignLeft | Qt::AlignVCenter);
    grid->setColumnStretch(4, 1);
    return grid;
}

// Sets pictures, knob position and gApp.DeepScanSelected together, so that what the user sees and
// what is recorded agree. Change the state through this function rather than through the knob
// alone.
void ApplyDeepScanSwitchState(DeepScanSwitch *knob, QLabel *groove, bool on)
{
    // The "Off" pictures show the switch that is on, and the other way round.
    const QString background = ResPicture(on ? QStringLiteral("img_SliderOffBackground.png")
                                             : QStringLiteral("img_SliderOnBackground.png"));
    const QString handle = ResPicture(on ? QStringLiteral("img_SliderOff.png") : QStringLiteral("img_SliderOn.png"));
    SetLabelPixmapPath(groove, background);
    // The handle is sized in the style sheet, which takes no scaling from the widget, so the
    // scaled number is written into the text: at a UiScale of 1.5 it is 19 * 1.5 = 28.5, giving
    // "28.5px".
    const QString h = QString::number(double(19.0f * gApp.UiScale), 'g', 6);
    knob->setStyleSheet(QStringLiteral("QSlider{background-color: transparent; border: 0px}")
                        + QStringLiteral("QSlider::groove:horizontal {border: 1px;height: ") + h
                        + QStringLiteral("px;}") + QStringLiteral("QSlider::handle:horizontal {image: url(") + handle
                        + QStringLiteral(");width: ") + h + QStringLiteral("px; height:") + h
                        + QStringLiteral("px; margin: -5px 0;border-radius: 0px;}"));
    knob->setValue(on ? 100 : 0);
    gApp.DeepScanSelected = on ? 1 : 0;
}

// The variant for a switch in its own frame. In a theme that is none of the three tested, the
// style sheets are cleared and the widgets fall back to the inherited look; the knob position and
// the recorded state are still set, so the choice works the same in every theme.
void ApplyFramedDeepScanSwitchState(DeepScanSwitch *knob, QLabel *groove, QFrame *frame, bool on)
{
    if (gApp.Theme != ThemeVibrant && gApp.Theme != ThemeDark && gApp.Theme != ThemeLight) {
        knob->setStyleSheet(QString());
        frame->setStyleSheet(QString());
        knob->setValue(on ? 100 : 0);
        gApp.DeepScanSelected = on ? 1 : 0;
        return;
    }
    ApplyDeepScanSwitchState(knob, groove, on);
    // The main window's frame sheet would draw the frame itself.
    frame->setStyleSheet(QStringLiteral("QFrame#DeepScanFrame{background-color: transparent; border: 0px;}"
                                        "QToolTip{color: #000000;background-color:#FFFFFF;border-radius: 0px;}"));
}

void RecoverFromWdgt::ApplyDeepScanState(bool on)
{
    ApplyDeepScanSwitchState(m_pDeepScanSwitch, m_pDeepScanGroove, on);
}

// A drag can end anywhere, so the nearer end wins and the knob is moved there: released at 63 it
// goes to 100 and deep scan is on, at 49 it goes back to 0 and is off. Exactly 50 counts as on.
void RecoverFromWdgt::OnSetSliderImage()
{
    m_pDeepScanLabel->setText(tr("Deep Scan"));
    ApplyDeepScanState(m_pDeepScanSwitch->value() >= 50);
}

void RecoverFromWdgt::ResetDeepScanSlider()
{
    m_pDeepScanSwitch->setValue(0);
    gApp.DeepScanSelected = 0;
}

void RecoverFromWdgt::LoadDeepScanSetting() {}

// Changes only what is seen: the knob keeps its value and gApp.DeepScanSelected its state. The
// knob needs no call of its own, being a child of the groove.
void RecoverFromWdgt::HideDeepScanSwitch()
{
    m_pDeepScanGroove->hide();
    m_pDeepScanLabel->hide();
}

void RecoverFromWdgt::ShowDeepScanSwitch()
{
    // Coloured again at each showing, so that the label follows a theme chosen while it was
    // hidden.
    ApplyLabelPalette();
    m_pDeepScanGroove->show();
    m_pDeepScanLabel->show();
}

void RecoverFromWdgt::OnSliderMoved(int)
{
    RaiseVisibleTopWindows();
}

void RecoverFromWdgt::OnMousePressed()
{
    RaiseVisibleTopWindows();
}

// --- Tiles -------------------------------------------------------------------------------------------

QList<KitTileButton *> RecoverFromWdgt::Tiles(CustomListWidget *list)
{
    return ListTiles(list);
}

KitTileButton *RecoverFromWdgt::TileWithId(CustomListWidget *list, unsigned id)
{
    return ListTileWithId(list, id);
}

void RecoverFromWdgt::AddTile(CustomListWidget *list, KitTileButton *tile)
{
    AddDriveTile(list, tile);
    WireDriveTile(tile, this);
}

// Makes the tiles again and drops the current choice with the old ones. A caller that wants to
// keep the chosen drive, or to know whether there was one, has to read it before calling, as
// OnDriveRefreshingEnd and RenewDriveTiles do.
void RecoverFromWdgt::RefreshDriveTiles()
{
    // Read before the tiles: a rebuild while they are made leaves them
    // older than this number says, and they are made again.
    {
        QMutexLocker lock(&DriveListBuildLock());
        m_tilesBuild = DriveListBuild();
    }
    m_RemovableVolumeCount = 0;
    gApp.SelectedDrive = nullptr;
    // The optical records are those of the list being shown: a choice made
    // on the old tiles goes with them.
    gApp.OpticalSourceSelected = 0;
    // Releases the opened optical device before the record it was opened for is forgotten.
    gApp.OpticalDriveHandle.reset();
    gApp.ScannedOpticalDrive = nullptr;
    if (!PhotoProduct())
        BuildCommonLocationTiles();
    BuildVolumeTiles();
    BuildPhysicalDiskTiles();
}

void RecoverFromWdgt::BuildCommonLocationTiles()
{
    m_pCommonLocationsList->clear();
    // The drive list is walked under the build lock, since a rebuild may replace it meanwhile. The
    // lock is held just for the count and not while widgets are made.
    int disks = 0;
    {
        QMutexLocker lock(&DriveListBuildLock());
        for (Drive *drive = gApp.DriveList; drive; drive = drive->Next)
            if (IsDiskTileKind(drive->Kind))
                ++disks;
    }
    // The section gives up height when there are many disks: with one or two disk tiles it is 134
    // high, from the third on 70, both before scaling.
    m_pCommonLocationsList->setFixedHeight(Scaled(disks <= 2 ? 134 : 70));
    struct Location
    {
        unsigned id;
        QString caption;
        QString subCaption;
        const char *picture;
    };
    const Location locations[] = {
        {DesktopTileId, tr("Desktop"), tr("Recover from Desktop"), "img_Desktop.png"},
        {DocumentsTileId, tr("Documents"), tr("Recover from Documents"), "img_MyDocuments.png"},
        {ChooseLocationTileId, tr("Choose Location"), tr("Recover from Specific Location"), "img_ChooseLocation.png"},
    };
    for (const Location &location : locations) {
        auto *tile = new CustomVolumeButton(1, m_pCommonLocationsList);
        tile->m_pTitleLabel->setText(location.caption);
        tile->m_pDescriptionLabel->setText(location.subCaption);
        SetLabelPixmapPath(tile->m_pIconLabel, ResPicture(QLatin1String(location.picture)));
        tile->SetVolumeId(QString::number(location.id));
        // Zero marks a tile that is not an optical drive; the selection code asks IsOpticalTile
        // before it reads an id as a location.
        tile->SetOpticalDrive(0);
        AddTile(m_pCommonLocationsList, tile);
    }
}

void RecoverFromWdgt::BuildVolumeTiles()
{
    VolumeTileOptions options;
    options.opticalDrives = true;
    // Leaves room for the "Can't Find Drive" tile that is added below, outside the shared builder.
    options.extraTiles = PhotoProduct() ? 0 : 1;
    // The leading :: is needed: without it the name finds this member function, which takes no
    // arguments, and not the shared builder.
    const VolumeTiles built = ::BuildVolumeTiles(m_pConnectedDrivesList, options);
    m_RemovableVolumeCount = built.removable;
    for (CustomVolumeButton *tile : built.tiles)
        WireDriveTile(tile, this);

    if (!PhotoProduct()) {
        auto *tile = new CustomVolumeButton(1, m_pConnectedDrivesList);
        tile->m_pTitleLabel->setText(tr("Can't Find Drive"));
        tile->m_pDescriptionLabel->setText(tr("Search for lost partitions"));
        tile->SetVolumeId(QString::number(LostPartitionTileId));
        tile->SetOpticalDrive(0);
        SetLabelPixmapPath(tile->m_pIconLabel, ResPicture(QStringLiteral("img_CanotFindVolume.png")));
        AddTile(m_pConnectedDrivesList, tile);
    }
}

// The tiles and their menus are new at each call, so the menu signal is connected each time. The
// notice about refused disks is refreshed last, in step with the list just shown.
void RecoverFromWdgt::BuildPhysicalDiskTiles()
{
    for (CustomHardDriveButton *tile :
         BuildDiskTiles(m_pPhysicalDisksList, this, m_DriveInfoActions, Qt::ElideRight)) {
        WireDriveTile(tile, this);
        connect(DiskTileMenu(tile), QOverload<unsigned int>::of(&DriveInfoPopupMenu::OnAboutToShow), this,
                &RecoverFromWdgt::DriveInfoMenu);
    }
    m_pRefusedDisksNotice->Refresh();
}

// --- Selection -----------------------------------------------------------------------------------------

KitTileButton *RecoverFromWdgt::CheckedTile(CustomListWidget *list, unsigned id)
{
    // Relies on sender(), so it gives the clicked tile only while a slot started by that tile's
    // signal is running. Without such a sender the id decides.
    return CheckedListTile(list, qobject_cast<KitTileButton *>(sender()), id);
}

// Records the clicked source. The old choice is cleared first; then the lists are tried in the
// order locations, connected drives, physical disks, and `done` stops the search at the first that
// settles the click. A location or the lost-partition tile leaves gApp.SelectedDrive null, and
// CheckSelectionForScan later finds it by its checked tile.
void RecoverFromWdgt::OnButtonItemClicked(const QString &strID)
{
    // While a scan is paused, its source must stay as it is, so clicks are ignored.
    if (gApp.ScanPaused)
        return;
    const unsigned id = strID.trimmed().toUInt();
    // The tile that was clicked (ids of optical drives and lost drives may
    // meet, so the sender decides when there is one).
    auto *clicked = qobject_cast<KitTileButton *>(sender());
    const bool photo = PhotoProduct();

    gApp.OpticalSourceSelected = 0;
    QList<CustomListWidget *> lists{m_pConnectedDrivesList, m_pPhysicalDisksList};
    if (!photo && m_pCommonLocationsList)
        lists.prepend(m_pCommonLocationsList);
    UncheckOtherTiles(lists, clicked, id);
    HideDeepScanSwitch();
    gApp.SelectedDrive = nullptr;
    if (!photo)
        m_ChosenLocationPath.clear();

    bool done = false;
    if (!photo) {
        if (KitTileButton *location = CheckedTile(m_pCommonLocationsList, id)) {
            if (id == ChooseLocationTileId)
                AskForLocation(location);
            done = true;
        }
    }
    if (!done) {
        // Two cases leave `done` false here: an optical drive that could not be chosen, and the
        // lost-partition tile. The physical disks are then tried and SelectedDrive stays null
        // unless one of them is the checked tile.
        if (KitTileButton *tile = CheckedTile(m_pConnectedDrivesList, id)) {
            if (IsOpticalTile(tile)) {
                done = ChooseOpticalDrive(tile, id);
            } else if (id != LostPartitionTileId) {
                bool stale = false;
                // Null with `stale` set means that the tile no longer matches the drive list; the
                // tile is then dropped instead of a drive being guessed from its id.
                if (Drive *drive = FindTileDrive(tile, false, &stale)) {
                    gApp.SelectedDrive = drive;
                    VolumeRecord &volume = *drive->Volume();
                    // A volume without a known file system is taken as FAT from here on, and the
                    // record itself is changed. This must come before OfferDeepScanFor, which
                    // looks at the kind: with RawRegion 16 such a volume becomes a placeholder and
                    // gets no switch, with another region the switch is shown.
                    if (volume.FileSysKind == FileSysNone)
                        volume.FileSysKind = FileSysFat;
                    OfferDeepScanFor(volume);
                } else if (stale) {
                    DropStaleTile(tile);
                }
                done = true;
            }
        }
    }
    if (!done) {
        gApp.SelectedDrive = nullptr;
        if (KitTileButton *tile = CheckedTile(m_pPhysicalDisksList, id)) {
            bool stale = false;
            gApp.SelectedDrive = FindTileDrive(tile, true, &stale);
            if (stale)
                DropStaleTile(tile);
        }
    }
    RaiseVisibleTopWindows();
}

void RecoverFromWdgt::OfferDeepScanFor(const VolumeRecord &volume)
{
    // FAT32 placeholders of lost drives and images are always scanned
    // deeply; a UDF volume gets the disc scan, which has no deep form.
    const bool placeholder = volume.RawRegion == 16 && volume.FileSysKind == FileSysFat;
    if (!placeholder && volume.FileSysKind != FileSysUdf)
        ShowDeepScanSwitch();
}

// Checks the tile of a drive that survived a refresh and offers deep scan for it as a click would.
// Must run after RefreshDriveTiles, which clears the choice and makes the tiles searched here.
// Disks and volumes without a record get no switch.
void RecoverFromWdgt::ChooseKeptDrive(Drive *kept)
{
    // The rebuild kept the chosen drive where its device is still there.
    if (!CheckKeptDrive(m_pConnectedDrivesList, m_pPhysicalDisksList, kept))
        return;
    if (IsVolumeTileKind(kept->Kind) && kept->Volume())
        OfferDeepScanFor(*kept->Volume());
}

// Clears both traces of the choice, the check mark and SelectedDrive, so SourceChosen can no
// longer see it. That is why the renewal is told with `true` that a choice was dropped; otherwise
// the user would get no message.
void RecoverFromWdgt::DropStaleTile(KitTileButton *tile)
{
    SetTileChecked(tile, false);
    SetCheckPicture(tile, CheckPicture(false, false));
    HideDeepScanSwitch();
    gApp.SelectedDrive = nullptr;
    // Not under the clicked tile's own signal: the rebuild deletes it.
    QMetaObject::invokeMethod(this, [this] { RenewDriveTiles(true); }, Qt::QueuedConnection);
}

bool RecoverFromWdgt::SourceChosen()
{
    if (gApp.SelectedDrive || gApp.OpticalSourceSelected)
        return true;
    // Looks at the tiles too, because a common location or the lost-partition tile is a choice
    // that sets neither of the two fields above.
    for (CustomListWidget *list : {m_pCommonLocationsList, m_pConnectedDrivesList, m_pPhysicalDisksList})
        for (KitTileButton *tile : Tiles(list))
            if (tile->isChecked())
                return true;
    return false;
}

void RecoverFromWdgt::RenewDriveTiles(bool choiceDropped)
{
    if (!isVisible())
        return;
    // Asked before the refresh below, which clears the fields and the tiles that SourceChosen
    // reads.
    choiceDropped = SourceChosen() || choiceDropped;
    HideDeepScanSwitch();
    RefreshDriveTiles();
    if (choiceDropped)
        gApp.ShowSmallMessageDlg(2, QString(),
                                 tr("The list of drives has changed. Choose the source to scan again."), 1,
                                 MainWindowGeometry(geometry()), this);
}

// Makes the tiles again after a rebuild that this page did not ask for. Each early return leaves
// the work to a later moment: the end of the page's own refresh, the end of the running check, or
// the next showing of the page. The build numbers are compared last, so several notices for one
// build renew the tiles once.
void RecoverFromWdgt::OnDriveListRebuilt()
{
    // The page's own refresh makes its tiles again when it ends, after its
    // wait dialog has gone.
    if (m_refreshShown || m_DriveLoader.isRunning())
        return;
    if (m_checkingScan) {
        m_renewAfterCheck = true;
        return;
    }
    // Sliding out with the choice handed over: the tiles are made again
    // when the page is shown.
    if (Leaving())
        return;
    if (isVisible() && DriveListBuild() != m_tilesBuild)
        RenewDriveTiles(false);
}

void RecoverFromWdgt::AskForLocation(KitTileButton *tile)
{
    // A drive-list refresh while the folder dialog runs makes the tiles
    // again: the tile asked for may be gone, and its successor stands for
    // the same location.
    const QPointer<KitTileButton> asked(tile);
    // Read before the dialog opens, since the tile may be deleted by the time it closes.
    const unsigned id = TileId(tile);
    m_ChosenLocationPath = m_askFolder ? m_askFolder(this) : QString();
    RaiseVisibleTopWindows();
    // With a folder chosen the tile stays checked, and the path is used when the scan starts. An
    // empty path means the dialog was cancelled, and the tile is unchecked below so that it does
    // not stand for a location that was never given.
    if (!m_ChosenLocationPath.isEmpty())
        return;
    KitTileButton *now = asked;
    if (!now)
        for (KitTileButton *candidate : Tiles(m_pCommonLocationsList))
            if (TileId(candidate) == id)
                now = candidate;
    if (now) {
        SetTileChecked(now, false);
        SetCheckPicture(now, CheckPicture(false, false));
    }
}

// Opens the drive behind an optical tile and records it as the source. Returns true only when the
// device is open; the fields in gApp are filled after that, so a failed attempt leaves no
// half-made choice. Engines and handle of an earlier disc are released first, even if the new
// drive then cannot be opened.
bool RecoverFromWdgt::ChooseOpticalDrive(KitTileButton *tile, unsigned id)
{
    gApp.OpticalDriveHandle.reset();
    gApp.ScannedOpticalDrive = nullptr;
    // An engine of an earlier optical scan goes with its drive.
    delete gApp.CdReader;
    gApp.CdReader = nullptr;
    if (gApp.UdfReader) {
        gApp.UdfReader->ResetScanData();
        delete gApp.UdfReader;
        gApp.UdfReader = nullptr;
    }
    CCDInfo *info = gApp.OpticalDriveInfo;
    if (!info)
        return false;
    // Both disc size and drive index must match. If drive 1 held a disc of 700,000,000 bytes when
    // the tile was made and the record now shows another size, the tile stands for a disc that has
    // gone, and nothing is chosen.
    const quint64 key = static_cast<CustomVolumeButton *>(tile)->GetOpticalDriveKey();
    for (OpticalDriveRecord *record = info->DriveListHead; record; record = record->Next) {
        if (record->DiscBytes != key || record->DriveIndex != id)
            continue;
        // The drive is a source: it is only ever read.
        int error = 0;
        // A drive already known to refuse access is not tried again. `error` then stays 0, so the
        // message below depends on the record's own flag; other failures to open just uncheck the
        // tile.
        std::unique_ptr<platform::OpticalDevice> device
            = record->AccessDenied ? nullptr : platform::OpticalDrives().Open(record->DeviceName, &error);
        if (!device) {
            SetTileChecked(tile, false);
            SetCheckPicture(tile, CheckPicture(false, false));
            if (record->AccessDenied || platform::OpticalAccessDenied(error))
                gApp.ShowSmallMessageDlg(2, QString(),
                                         tr("Administrator (root) rights are needed to read the drive %1.")
                                             .arg(record->DeviceName),
                                         1, MainWindowGeometry(geometry()), this);
            return false;
        }
        gApp.OpticalSourceSelected = 1;
        info->SelectedDrive = record;
        gApp.ScannedOpticalDrive = record;
        // The handle is moved into gApp and so outlives this call; it stays open until another
        // choice or a refresh resets it.
        gApp.OpticalDriveHandle = std::move(device);
        return true;
    }
    return false;
}

// True when the "Can't Find Drive" tile is checked. Optical tiles are passed over, since an
// optical drive's id may equal the tile's. A hit also clears the optical choice, so this is more
// than a question.
bool RecoverFromWdgt::IsLostPartitionSearchChosen()
{
    if (PhotoProduct())
        return false;
    for (KitTileButton *tile : Tiles(m_pConnectedDrivesList))
        if (tile->isChecked() && !IsOpticalTile(tile) && TileId(tile) == LostPartitionTileId) {
            gApp.OpticalSourceSelected = 0;
            return true;
        }
    return false;
}

// --- Hover ---------------------------------------------------------------------------------------------

void RecoverFromWdgt::OnMouseEntered(const QString &strSelectedDriveID)
{
    const unsigned id = strSelectedDriveID.trimmed().toUInt();
    auto *hovered = qobject_cast<KitTileButton *>(sender());
    // The sending tile is matched by pointer when there is one; the id alone could light up a
    // second tile with the same number in another list.
    auto matches = [hovered, id](KitTileButton *tile) { return hovered ? tile == hovered : TileId(tile) == id; };
    auto hover = [](KitTileButton *tile) { SetCheckPicture(tile, CheckPicture(tile->isChecked(), true)); };

    if (!PhotoProduct()) {
        for (KitTileButton *tile : Tiles(m_pCommonLocationsList))
            if (matches(tile) && !IsOpticalTile(tile))
                hover(tile);
        // Ids in this range belong to the location tiles, so the drive lists need not be searched
        // for them.
        if (id >= DesktopTileId && id <= ChooseLocationTileId)
            return;
    }
    for (KitTileButton *tile : Tiles(m_pConnectedDrivesList)) {
        if (!matches(tile))
            continue;
        // This tile has no drive behind it, so it gets the plain check picture rather than the
        // volume hover, which works from a drive's id.
        if (id == LostPartitionTileId)
            hover(tile);
        else
            ShowVolumeTileHover(tile, id);
    }
    for (KitTileButton *tile : Tiles(m_pPhysicalDisksList))
        if (matches(tile))
            ShowDiskTileHover(tile, id);
}

// Also called directly by OnMousePressed and DriveInfoMenu. sender() is then still the object
// whose signal started the outer slot: the tile in the first case, but a popup menu in the second,
// where the cast gives null and the id is used.
void RecoverFromWdgt::OnMouseLeaved(const QString &strSelectedDriveID)
{
    const unsigned id = strSelectedDriveID.trimmed().toUInt();
    auto *left = qobject_cast<KitTileButton *>(sender());
    for (CustomListWidget *list : {m_pCommonLocationsList, m_pConnectedDrivesList, m_pPhysicalDisksList})
        for (KitTileButton *tile : Tiles(list))
            if (left ? tile == left : TileId(tile) == id)
                SetCheckPicture(tile, CheckPicture(tile->isChecked(), false));
}

void RecoverFromWdgt::OnMousePressed(const QString &strSelectedDriveID)
{
    OnMouseLeaved(strSelectedDriveID);
    RaiseVisibleTopWindows();
}

// --- Drive refresh and information -------------------------------------------------------------------

void RecoverFromWdgt::OnDriveRefresh()
{
    if (m_checkingScan && isVisible()) {
        m_refreshAfterCheck = true;
        return;
    }
    // The page slides out with the choice handed to the next page.
    if (Leaving()) {
        m_refreshWhenShown = true;
        return;
    }
    if (isVisible() && !m_DriveLoader.isRunning()) {
        // Set before the thread starts, not just in OnDriveRefreshingStart, so that a scan started
        // before that signal arrives is already refused by ValidateSelectionForScan.
        m_refreshRunning = true;
        m_DriveLoader.start(QThread::InheritPriority);
    }
}

bool RecoverFromWdgt::Leaving() const
{
    // The switch that follows a passed check turns the transition flag off
    // before the slide: the main window's target page tells instead.
    const PageHost *host = MainWindowPageHost();
    return m_scanHandedOver && isVisible() && host && host->TargetPageId() != PageRecoverFrom;
}

void RecoverFromWdgt::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Shown for the slide out as well: only as the target page again does
    // the hand-over end.
    const PageHost *host = MainWindowPageHost();
    if (!host || host->TargetPageId() == PageRecoverFrom)
        m_scanHandedOver = false;
    // After the switch that shows the page has made its tiles (or not).
    CatchUpDriveTiles(
        this, &m_refreshWhenShown, [this] { return Leaving(); }, [this] { OnDriveRefresh(); },
        [this] { OnDriveListRebuilt(); });
}

void RecoverFromWdgt::OnDriveRefreshingStart()
{
    m_refreshRunning = true;
    if (!isVisible())
        return;
    // The dialog is shown for a visible page only, and m_refreshShown remembers it. The end of the
    // refresh goes by that flag, because the page may have been hidden in between and the dialog
    // must still be closed.
    ShowDriveRefreshDialog(m_pRefreshDlg, this);
    m_refreshShown = true;
}

void RecoverFromWdgt::OnDriveRefreshingEnd()
{
    // The dialog is application-modal: it goes with the refresh whatever
    // page is shown by now; a hidden page rebuilds its tiles when shown.
    const bool rebuilt = isVisible();
    m_refreshRunning = false;
    if (m_refreshShown) {
        m_refreshShown = false;
        HideDriveRefreshDialog(m_pRefreshDlg);
    }
    // The user saw the list refresh: its tiles are made again without a
    // further message, so that a removable card's prompt below is the only
    // question.
    if (rebuilt) {
        // Taken before RefreshDriveTiles sets SelectedDrive to null; ChooseKeptDrive then looks
        // for its new tile. The switch is hidden first because ChooseKeptDrive shows it again if
        // the drive offers a deep scan.
        Drive *kept = gApp.SelectedDrive;
        HideDeepScanSwitch();
        RefreshDriveTiles();
        ChooseKeptDrive(kept);
        // A new list allows one new prompt for removable media. It is reset before the prompt
        // below, whose answer marks it handled again.
        gApp.RemovablePromptHandled = 0;
    }
    // After the wait dialog has gone, so that the prompt is the only one.
    if (rebuilt && PhotoProduct())
        ShowRemovableMediaPrompt();
}

void RecoverFromWdgt::OnDrivesFocous()
{
    gApp.SelectedDrive = nullptr;
}

// Fills the shared actions for the disk whose menu is about to open, then takes the hover look off
// its tile: the check picture through OnMouseLeaved and the frame picture below.
void RecoverFromWdgt::DriveInfoMenu(unsigned int diskId)
{
    RaiseVisibleTopWindows();
    FillDriveInfoPopup(m_DriveInfoActions, diskId, false);
    OnMouseLeaved(QString::number(diskId));
    for (KitTileButton *tile : Tiles(m_pPhysicalDisksList))
        if (TileId(tile) == diskId) {
            tile->m_pFrameLabel->clear();
            break;
        }
}

// --- Starting a scan -------------------------------------------------------------------------------------

namespace {

QRect MainWindowArea(QWidget *fallback)
{
    return MainWindowGeometry(fallback->geometry());
}

// Mount-table names of the file systems whose volumes a reader of this
// program reads (FUSE block mounts are ntfs-3g's and exfat-fuse's).
bool ReadableMountType(const QString &type)
{
    // The names are compared exactly as the mount table writes them, so "ext4" is found and "EXT4"
    // is not. The list just chooses which sentence a refused folder gets; it keeps no volume from
    // being found.
    static const QStringList kinds = {
        QStringLiteral("vfat"),  QStringLiteral("msdos"),   QStringLiteral("exfat"),  QStringLiteral("ntfs"),
        QStringLiteral("ntfs3"), QStringLiteral("fuseblk"), QStringLiteral("ext2"),   QStringLiteral("ext3"),
        QStringLiteral("ext4"),  QStringLiteral("btrfs"),   QStringLiteral("hfsplus"), QStringLiteral("hfs"),
        QStringLiteral("apfs"),  QStringLiteral("fuse.apfs-fuse"), QStringLiteral("fuse.hfsfuse"),
        QStringLiteral("fuse.fusefat"), QStringLiteral("udf")};
    return kinds.contains(type);
}

// The listed volume that holds the folder: the one whose device is the
// block device of the folder's mount (by major:minor, whatever file system,
// bind mount or subvolume shows the folder), or else the lettered volume
// whose root is that mount point. Null with the sentence to show when
// none is.
Drive *VolumeHolding(const QString &path, QString *refusal)
{
    platform::MountedPath mounted;
    if (path.isEmpty() || !platform::Locations().Locate(path, &mounted)) {
        *refusal = RecoverFromWdgt::tr("The chosen folder is not on a drive listed here. Choose a drive to scan "
                                       "instead.");
        return nullptr;
    }
    {
        // The lock covers both searches, so they see the same list. The block device comes first
        // because it still fits when the folder is reached through a bind mount, where the mount
        // point would match no volume.
        QMutexLocker lock(&DriveListBuildLock());
        if (Drive *drive = ListedVolumeOnBlockDevice(mounted.blockDevice))
            return drive;
        for (Drive *drive = gApp.DriveList; drive; drive = drive->Next)
            if (drive->Kind == DriveKindVolume && drive->Volume()
                && drive->Volume()->GetShortName() == mounted.mountPoint)
                return drive;
    }
    // Names the type when that is the reason: a folder on an nfs4 mount gets the first sentence
    // with "nfs4". A folder on ext4 whose volume is not listed gets the second, as does a mount of
    // unknown type.
    if (!mounted.fsType.isEmpty() && !ReadableMountType(mounted.fsType))
        *refusal = RecoverFromWdgt::tr("The chosen folder is on a file system of the type %1, which this "
                                       "program cannot read. Choose a folder on another drive, or a drive to "
                                       "scan instead.")
                       .arg(mounted.fsType);
    else
        *refusal = RecoverFromWdgt::tr("The chosen folder is not on a drive listed here. Choose a drive to scan "
                                       "instead.");
    return nullptr;
}

} // namespace

// The page hides itself before the host tries to go on, and dialogs are given the main window as
// parent because this page is no longer visible. ScanBarRecoverFromNext returns false for a
// refused start, and the page then comes back.
void RecoverFromWdgt::OnStartScanClicked()
{
    hide();
    gApp.DialogParent = MainWindowWidget();
    PageHost *host = MainWindowPageHost();
    // A refused start leaves the user on this page.
    if (!host || !host->ScanBarRecoverFromNext())
        show();
}

// Asks about removable media once the page has come to rest, unless the prompt was already
// answered. OnDriveRefreshingEnd resets that mark after each refresh seen on this page.
void RecoverFromWdgt::OnPageSlideFinished()
{
    if (PhotoProduct() && gApp.RemovablePromptHandled == 0)
        ShowRemovableMediaPrompt();
}

// Wraps CheckSelectionForScan, whose dialogs run their own event loops, so refresh requests and
// rebuild notices can arrive in the middle of it. m_checkingScan makes those slots only note the
// request. On success m_scanHandedOver keeps the tiles and the chosen drive alive while the page
// slides out.
bool RecoverFromWdgt::ValidateSelectionForScan()
{
    if (m_refreshRunning) {
        // The drive chosen goes with the list being rebuilt.
        gApp.DialogParent = MainWindowWidget();
        gApp.ShowSmallMessageDlg(2, QString(),
                                 tr("The list of drives is being refreshed. Choose the source to scan again when "
                                    "it is done."),
                                 1, MainWindowArea(this), this);
        return false;
    }
    // A question of the check (the password of an encrypted volume, the
    // physical disk's) is about the chosen drive: a refresh or a remaking
    // of the tiles under it would free the drive and cover the question
    // with the refresh's wait.
    m_checkingScan = true;
    const bool passed = CheckSelectionForScan();
    m_checkingScan = false;
    m_scanHandedOver = passed;
    if (m_refreshAfterCheck || m_renewAfterCheck) {
        // Both requests become one: a full refresh makes the tiles again when it ends, so it
        // covers a pending renewal. The flags are cleared before the call is queued, and the kind
        // of work travels in the captured copy.
        const bool refresh = m_refreshAfterCheck;
        m_refreshAfterCheck = m_renewAfterCheck = false;
        // After the caller has acted on the answer (a scan start leaves the
        // page, and the hidden page then neither refreshes nor renews).
        QMetaObject::invokeMethod(
            this,
            [this, refresh] {
                if (refresh)
                    OnDriveRefresh();
                else
                    OnDriveListRebuilt();
            },
            Qt::QueuedConnection);
    }
    return passed;
}

// Decides whether the choice can be scanned, in this order: lost-partition search, common
// location, optical drive, encrypted volume, physical disk. The first two must come before the
// test for an empty choice, since a click on them leaves SelectedDrive null. What earlier checks
// left behind is cleared first.
bool RecoverFromWdgt::CheckSelectionForScan()
{
    // A password asked for by an earlier validation never reaches this scan.
    WipeText(m_apfsPassword);
    gApp.ImageFileMode = 0;
    gSavingRunTexts.ClearEvidence();
    gApp.DialogParent = MainWindowWidget();
    gApp.LocationScanKind = 0;
    const bool photo = PhotoProduct();

    if (!photo && IsLostPartitionSearchChosen())
        return true;

    if (!photo) {
        for (KitTileButton *tile : Tiles(m_pCommonLocationsList)) {
            if (!tile->isChecked() || IsOpticalTile(tile))
                continue;
            const unsigned id = TileId(tile);
            // The scan kind is 2 for Desktop, 1 for Documents and 3 for a chosen folder; 0, set
            // above, means that no location is scanned. SpecialFolder below is given the same 2
            // and 1.
            gApp.LocationScanKind = id == DesktopTileId ? 2 : id == DocumentsTileId ? 1 : 3;
            gApp.OpticalSourceSelected = 0;
            QString folder;
            if (id == ChooseLocationTileId) {
                if (m_ChosenLocationPath.isEmpty())
                    return false;
                folder = m_ChosenLocationPath;
            } else {
                folder = platform::Locations().SpecialFolder(id == DesktopTileId ? 2 : 1);
            }
            QString refusal;
            // A location scan reads the volume that holds the folder, so that volume becomes the
            // selected drive. Without one the scan is refused with the sentence VolumeHolding
            // gives.
            Drive *volume = VolumeHolding(folder, &refusal);
            if (!volume) {
                gApp.ShowSmallMessageDlg(2, QString(), refusal, 1, MainWindowArea(this), this);
                return false;
            }
            gApp.SelectedDrive = volume;
            // A path is stored for the chosen folder only; Desktop and Documents are told by
            // LocationScanKind.
            if (id == ChooseLocationTileId)
                gApp.LocationScanPath = m_ChosenLocationPath;
            return true;
        }
    }

    if (!gApp.OpticalSourceSelected && !gApp.SelectedDrive) {
        gApp.ShowSmallMessageDlg(2, QString(), tr("Choose a source to scan for data."), 1, MainWindowArea(this), this);
        return false;
    }
    // An optical source was opened when its tile was clicked, so it needs none of the drive checks
    // below, and SelectedDrive may be null here.
    if (gApp.OpticalSourceSelected)
        return true;

    Drive *drive = gApp.SelectedDrive;
    // The encryption checks return their own answer and so come before the disk question, which is
    // for whole disks and not for volumes.
    if (drive->Kind == DriveKindVolume && drive->Volume() && drive->Volume()->BitLocker == 1)
        return CheckEncryptedVolume();
    if (drive->Volume() && drive->Volume()->FileSysKind == FileSysApfs && drive->Volume()->EncryptedApfs)
        return CheckEncryptedApfsVolume();

    if (IsDiskTileKind(drive->Kind) && !photo) {
        gApp.DialogParent = MainWindowWidget();
        RawZozozudiMessage question(gApp.GetCurrentPageId(), this);
        CenterWidgetOnRect(&question, MainWindowArea(this));
        // Closing the dialog refuses the scan. After an accepted dialog only a checked Cancel
        // refuses it; Proceed, or neither of the two checked, lets it go on.
        if (question.exec() != QDialog::Accepted)
            return false;
        if (question.ProceedButton->isChecked())
            return true;
        if (question.CancelButton->isChecked())
            return false;
        return true;
    }
    return true;
}

// Asks for the password and leaves it in m_apfsPassword for TakeApfsPassword. The old text is
// wiped first, so a question that is cancelled does not leave the password of another volume
// behind.
bool RecoverFromWdgt::CheckEncryptedApfsVolume()
{
    WipeText(m_apfsPassword);
    const Drive *drive = gApp.SelectedDrive;
    if (!drive || !drive->Volume())
        return false;
    ApfsPasswordQuestion question;
    question.lookUpHint = m_lookUpPasswordHint;
    question.check = m_checkApfsPassword;
    return question.Ask(*drive, this, m_apfsPassword);
}

// Gives the password out once: the member is empty afterwards and a second call returns an empty
// string. The caller then holds the text and has to wipe it.
QString RecoverFromWdgt::TakeApfsPassword()
{
    QString text = std::move(m_apfsPassword);
    m_apfsPassword = QString();
    return text;
}

bool RecoverFromWdgt::CheckEncryptedVolume()
{
    Drive *drive = gApp.SelectedDrive;
    VolumeRecord *volume = drive ? drive->Volume() : nullptr;
    if (!volume)
        return false;
    // Opened for the unlocking alone. If the user gives up, the function returns false with
    // gApp.BitLockerMode untouched; after success the handle is closed here and is not passed on
    // to the scan.
    platform::RawDevice handle = OpenDrive(volume->DriveNumber);
    if (!UnlockBitLockerWithDialog(this, MainWindowArea(this), "RecoverFromWdgt", *drive, handle))
        return false;
    handle.Close();
    drive->Kind = DriveKindVolume;
    gApp.BitLockerMode = 1;
    return true;
}
