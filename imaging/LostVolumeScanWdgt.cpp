#include "imaging/LostVolumeScanWdgt.h"

#include "core/GlobalApp.h"
#include "core/ScrollBarStyleSheet.h"
#include "core/StartupChoices.h"
#include "core/window/MainWindowPage.h"
#include "core/window/WindowHelpers.h"
#include "disk/DiskIdentityReader.h"
#include "disk/VirtualMachineDisk.h"
#include "disk/DriveList.h"
#include "disk/DrivePurge.h"
#include "disk/DriveRecords.h"
#include "ui/kit/LostBackButton.h"
#include "platform/Platform.h"
#include "platform/SettingsStore.h"
#include "saving/LostSearchFile.h"
#include "saving/ScanInfoFormat.h"
#include "saving/ScanInfoRecentList.h"
#include "ui/kit/CustomHeader.h"
#include "ui/kit/DeepScanSwitch.h"
#include "ui/kit/ExtendedMediumMessageDlg.h"
#include "ui/kit/ExtendedMessageDlg.h"
#include "ui/kit/ExtendedSmallMessageDlg.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/KitGeometry.h"
#include "ui/kit/KitLabels.h"
#include "ui/kit/KitList.h"
#include "ui/kit/ListPagePresses.h"
#include "ui/kit/KitStyles.h"
#include "ui/kit/MsgIconKind.h"
#include "ui/kit/QRoundProgressBar.h"
#include "ui/kit/ResultViews.h"
#include "ui/kit/ScanBarJobHost.h"
#include "lab/LabConsultDlg.h"
#include "ui/setup/DriveTileBuilder.h"
#include "ui/setup/RecoverFromWdgt.h"
#include "ui/setup/SetupPageFrame.h"
#include "ui/setup/SetupPictures.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSaveFile>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTextCursor>
#include <QTextEdit>
#include <QTreeWidgetItem>

namespace {

constexpr int kFrameCount = 13;

bool JobRunning()
{
    return gApp.ScanRunning.load() != 0;
}

bool IsFoundKind(quint8 kind)
{
    return kind == DriveKindFoundPartition || kind == DriveKindRebuiltPartition
           || kind == DriveKindImageFoundPartition || kind == DriveKindImageRebuiltPartition;
}

bool IsDiskImageKind(quint8 kind)
{
    return kind == DriveKindDiskImage || kind == DriveKindRemovableDiskImage;
}

bool IsLocalDiskKind(quint8 kind)
{
    return kind == DriveKindFixedDisk || kind == DriveKindRemovableDisk;
}

// The size text of a disk: its record's or the Drive's own, the other
// when that one is empty.
QString DiskSizeText(const Drive *drive, bool recordFirst)
{
    const DiskRecord *disk = drive ? drive->Disk() : nullptr;
    // A RAID disk (kind 16) carries a volume record.
    const VolumeRecord *volume = drive && !disk ? drive->Volume() : nullptr;
    const QString record = disk ? disk->GetSizeText() : volume ? volume->GetSizeText() : QString();
    const QString own = drive ? drive->GetSizeText() : QString();
    if (recordFirst)
        return record.isEmpty() ? own : record;
    return own.isEmpty() ? record : own;
}

QString VirtualMachineName(quint32 type)
{
    switch (type) {
    case 1: return LostVolumeScanWdgt::tr("VMware");
    case 2: return LostVolumeScanWdgt::tr("VirtualBox");
    case 3: return LostVolumeScanWdgt::tr("VirtualPC");
    case 4: return LostVolumeScanWdgt::tr("Hyper-V");
    case 5: return LostVolumeScanWdgt::tr("QEMU");
    default: return QString();
    }
}

QString RaidName(quint8 level)
{
    switch (level) {
    case 0: return LostVolumeScanWdgt::tr("RAID 0");
    case 5: return LostVolumeScanWdgt::tr("RAID 5");
    case 6: return LostVolumeScanWdgt::tr("RAID 6");
    default: return QString();
    }
}

// A picture of the theme's Res folder; in Vibrant `vibrant` (a name in
// that folder or a whole path), else `plain` of the theme's folder.
QString TreePicture(const QString &vibrant, const QString &plain)
{
    if (gApp.Theme == ThemeVibrant)
        return vibrant.startsWith(QLatin1Char(':')) ? vibrant : QStringLiteral(":/images/Res/Rainbow/") + vibrant;
    return ThemeGroupPicture("Res", plain);
}

QString Blank(int count, const QString &text)
{
    return QString(count, QLatin1Char(' ')) + text;
}

QTextCharFormat TextFormat(int points, bool bold)
{
    QTextCharFormat format;
    format.setFont(QFont(QStringLiteral("Roboto"), points, bold ? QFont::Bold : QFont::Normal));
    return format;
}

// Roboto 10 in every column, the first left-aligned and the others
// centred, 32·s high.
void StyleRow(QTreeWidgetItem *row, int columns)
{
    for (int column = 0; column < columns; ++column) {
        row->setFont(column, QFont(QStringLiteral("Roboto"), 10));
        row->setTextAlignment(column, column == LostColumnName ? int(Qt::AlignLeft | Qt::AlignVCenter)
                                                               : int(Qt::AlignCenter));
    }
    row->setSizeHint(LostColumnName, QSize(-1, Scaled(32)));
}

// A question of the page, centred on `area`: its text area emptied and
// left-aligned; the cursor to write the text with.
QTextCursor StartQuestion(ExtendedMessageDlg &dialog, const char *name, const QString &title, const QRect &area)
{
    dialog.setObjectName(QLatin1String(name));
    CenterWidgetOnRect(&dialog, area);
    dialog.SetTitle(title);
    dialog.textEdit->clear();
    dialog.textEdit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return dialog.textEdit->textCursor();
}

// The row's picture (kept in its user data too) and look.
void FinishRow(QTreeWidgetItem *row, const QString &picture, int columns)
{
    row->setIcon(LostColumnName, QIcon(picture));
    row->setData(LostColumnName, Qt::UserRole, picture);
    StyleRow(row, columns);
}

QLabel *PlainLabel(QWidget *parent, const char *name, int points)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setFont(QFont(QStringLiteral("Roboto"), points));
    label->setAttribute(Qt::WA_TranslucentBackground);
    return label;
}

// The scan bar's ring; null without a main window or bar.
QRoundProgressBar *ScanBarRing()
{
    ScanBarJobHost *host = MainWindowJobHost();
    return host ? host->ScanBarJobParts().ring : nullptr;
}

} // namespace

int LostSearchBarMode(int sourcePageId)
{
    switch (sourcePageId) {
    case PageImageCreation: return 10;
    case PageZozozudiFromImage: return 7;
    case PageRAIDZozozudi: return 19;
    case PageVirtualMachineDrive: return 13;
    case PageForensicDiskImage: return 26;
    case PageResumeZozozudi: return 8;
    default: return 6;
    }
}

// --- Construction ------------------------------------------------------------------------------

LostVolumeScanWdgt::LostVolumeScanWdgt(QWidget *parent) : QMainWindow(parent)
{
    PrepareSetupForm(this, QStringLiteral("SearchLostVolumeScanWidget"));
    BuildPage();
    ConnectPage();
    RetranslatePage();
    ApplyLanguageGeometry();
    ApplyThemePalette();
    ApplyThemeBackground();
    ApplyThemeButtons();
    ApplyBackButtonStyle();
    ApplyDefaultThemeColors();
    gApp.LostSearchSaved = 0;
    gApp.SavedDrivesLoaded = 0;
    gApp.LostPartitionCount = 0;
    for (QWidget *hidden : std::initializer_list<QWidget *>{m_pTree, m_pHintLabel, m_pSelectedDiskLabel,
                                                            m_pSelectedDiskValue, m_pDiskSizeLabel, m_pDiskSizeValue,
                                                            m_pCountLabel, m_pExtensiveRow, m_pDeepScanRow})
        hidden->hide();
    if (ScanBarJobHost *host = MainWindowJobHost()) {
        const ScanBarParts bar = host->ScanBarJobParts();
        if (bar.bar) {
            bar.stopOnOther->hide();
            bar.stopOnResult->hide();
        }
    }
    setWindowFlags(Qt::FramelessWindowHint);
}

LostVolumeScanWdgt::~LostVolumeScanWdgt()
{
    // Nothing of a pass reaches the page any more; the thread's own end
    // sets its stop flag before it waits, so a search that waits for a
    // slot of this page is released rather than waited for.
    m_searchThread.disconnect(this);
    m_animationThread.disconnect(this);
}

void LostVolumeScanWdgt::BuildPage()
{
    m_pTitleLabel = CreatePageHeading(this, true);
    m_pTitleLabel->setObjectName(QStringLiteral("TitleLabel"));
    m_pTitleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_pBackButton = new MyButton(this);
    m_pBackButton->setObjectName(QStringLiteral("BackButton"));
    m_pBackButton->setFocusPolicy(Qt::NoFocus);

    m_pBusyLabel = CreateBusyPicture(this, "BusyLabel");

    m_pSelectedDiskLabel = PlainLabel(this, "SelectedDiskLabel", 10);
    m_pSelectedDiskValue = PlainLabel(this, "SelectedDiskValue", 10);
    m_pDiskSizeLabel = PlainLabel(this, "DiskSizeLabel", 10);
    m_pDiskSizeValue = PlainLabel(this, "DiskSizeValue", 10);
    m_pProgressLabel = PlainLabel(this, "ProgressLabel", 10);
    m_pCountLabel = PlainLabel(this, "CountLabel", 10);
    m_pHintLabel = PlainLabel(this, "HintLabel", 10);
    m_pHintLabel->setWordWrap(true);
    m_pHintLabel->setMinimumWidth(Scaled(730));

    m_pTree = new MyTreeWidget(this);
    m_pTree->setObjectName(QStringLiteral("LostVolumeTree"));
    m_pHeader = InstallListHeader(m_pTree, 8, {LostColumnId, LostColumnRowCode},
                                  {{LostColumnName, 230},
                                   {LostColumnId, 50},
                                   {LostColumnType, 100},
                                   {LostColumnKind, 100},
                                   {LostColumnSize, 100},
                                   {LostColumnRowCode, 110}});
    m_pHeader->setObjectName(QStringLiteral("LostVolumeHeader"));
    m_pTree->setMinimumSize(Scaled(730), Scaled(220));
    m_pTree->setIconSize(QSize(Scaled(26), Scaled(26)));
    m_pTree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pTree->setFocusPolicy(Qt::NoFocus);
    m_pTree->setFont(QFont(QStringLiteral("Roboto"), 10));

    CreateDeepScanSlider();

    m_pExtensiveRow = new QWidget(this);
    m_pExtensiveRow->setObjectName(QStringLiteral("ExtensiveRow"));
    m_pExtensiveRow->setAttribute(Qt::WA_TranslucentBackground);
    m_pExtensiveIcon = new QLabel(m_pExtensiveRow);
    m_pExtensiveIcon->setObjectName(QStringLiteral("ExtensiveIcon"));
    m_pExtensiveIcon->setFixedSize(Scaled(24), Scaled(24));
    m_pExtensiveIcon->setScaledContents(true);
    m_pExtensiveLabel = PlainLabel(m_pExtensiveRow, "ExtensiveLabel", 10);
    m_pClickHereButton = new QPushButton(m_pExtensiveRow);
    m_pClickHereButton->setObjectName(QStringLiteral("ClickHereButton"));
    m_pClickHereButton->setFlat(true);
    m_pClickHereButton->setCursor(Qt::PointingHandCursor);
    m_pClickHereButton->setFocusPolicy(Qt::NoFocus);
    auto *extensive = new QHBoxLayout(m_pExtensiveRow);
    extensive->setContentsMargins(0, 0, 0, 0);
    extensive->setSpacing(Scaled(6));
    extensive->addWidget(m_pExtensiveIcon);
    extensive->addWidget(m_pExtensiveLabel);
    extensive->addWidget(m_pClickHereButton);
    extensive->addStretch(1);

    auto *lines = new QGridLayout;
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setHorizontalSpacing(0);
    lines->addWidget(m_pSelectedDiskLabel, 0, 0);
    lines->addWidget(m_pSelectedDiskValue, 0, 1);
    lines->addWidget(m_pDiskSizeLabel, 1, 0);
    lines->addWidget(m_pDiskSizeValue, 1, 1);
    lines->setColumnStretch(2, 1);

    auto *body = new QGridLayout;
    body->setContentsMargins(0, Scaled(3), 0, 0);
    body->setSpacing(Scaled(4));
    int row = 0;
    body->addWidget(m_pBackButton, row++, 0, Qt::AlignLeft);
    body->addWidget(m_pTitleLabel, row++, 0);
    body->addWidget(m_pBusyLabel, row++, 0, Qt::AlignHCenter);
    body->addLayout(lines, row++, 0);
    body->addWidget(m_pProgressLabel, row++, 0);
    body->addWidget(m_pCountLabel, row++, 0);
    body->addWidget(m_pHintLabel, row++, 0);
    body->addWidget(m_pTree, row, 0);
    body->setRowStretch(row++, 1);
    body->setRowMinimumHeight(row++, Scaled(100) - 2 * Scaled(4));
    body->addWidget(m_pDeepScanRow, row++, 0);
    body->addWidget(m_pExtensiveRow, row++, 0);
    body->setRowMinimumHeight(row, Scaled(40));
    InstallPageFrame(this, body, &m_pBackgroundLabel, &m_pMaximizedSpacer);
    m_pBackgroundLabel->setAttribute(Qt::WA_TranslucentBackground);
    m_pTree->setMinimumSize(Scaled(730), Scaled(220));
}

void LostVolumeScanWdgt::ConnectPage()
{
    ConnectListPresses(this, m_pHeader, m_pTree);
    ConnectScrollBarPresses(this, m_pTree);
    connect(m_pBackButton, &MyButton::MousePressed, this, &LostVolumeScanWdgt::OnMousePressed);
    connect(m_pClickHereButton, &QPushButton::clicked, this, &LostVolumeScanWdgt::OnExtensiveSearchLostVolume);
    connect(m_pBackButton, &QPushButton::clicked, this, &LostVolumeScanWdgt::OnBackPage);
    connect(m_pTree, &QTreeWidget::itemClicked, this, &LostVolumeScanWdgt::GetLostVolumeForZozozudi);

    ThreadForSearchVolume *search = &m_searchThread;
    connect(search, &ThreadForSearchVolume::StopProcess, this, &LostVolumeScanWdgt::ShowLostVolumeFoundAborted);
    connect(search, &ThreadForSearchVolume::CompleteProcess, this, &LostVolumeScanWdgt::ShowLostVolumeFoundCompleted);
    connect(search, &ThreadForSearchVolume::SearchFailed, this, &LostVolumeScanWdgt::OnSearchFailed);
    // Both are emitted in this page's thread while the search waits.
    connect(search, &ThreadForSearchVolume::AddSearchDrive, this, &LostVolumeScanWdgt::OnAddSearchDrive,
            Qt::DirectConnection);
    connect(search, &ThreadForSearchVolume::InitSearchLostVolume, this, &LostVolumeScanWdgt::OnInitSearchLostVolume,
            Qt::DirectConnection);
    connect(search, &ThreadForSearchVolume::ProcessInfo, this, &LostVolumeScanWdgt::OnProcessInfo);
    connect(search, &ThreadForSearchVolume::SetProgressValue, this, &LostVolumeScanWdgt::OnProgressValue);
    connect(search, &ThreadForSearchVolume::SetMaxProgressValue, this, &LostVolumeScanWdgt::OnMaxProgressValue);
    connect(search, &ThreadForSearchVolume::FinishSearchLostVolume, this,
            &LostVolumeScanWdgt::OnFinishSearchLostVolume);
    connect(search, &ThreadForSearchVolume::ShowLostTreeWidget, this, &LostVolumeScanWdgt::OnShowLostTreeWidget);

    connect(&m_animationThread, &ThreadScanAnimation::ImageRotateStart, this, &LostVolumeScanWdgt::OnImageRotateStart);
    connect(&m_animationThread, &ThreadScanAnimation::SetImageAtIndex, this, &LostVolumeScanWdgt::OnSetImageAtIndex);
    connect(&m_animationThread, &ThreadScanAnimation::ImageRotateFinish, this,
            &LostVolumeScanWdgt::OnImageRotateFinish);
}

// --- Theme and language --------------------------------------------------------------------------

void LostVolumeScanWdgt::RetranslatePage()
{
    setWindowTitle(QString());
    if (m_pageState == LostStateNew)
        SetTitle(tr("Searching Partitions"));
    else if (m_pageState == LostStateAborted || m_pageState == LostStateCompleted)
        SetTitle(tr("Select Partition"));
    m_pHintLabel->setText(tr("Select partition to scan and recover files."));
    m_pBackButton->setToolTip(tr("Go back"));
    ApplyLostBackButtonText(m_pBackButton, tr("Back"), false);
    m_pTree->setHeaderLabels({Blank(14, tr("Disk")), QStringLiteral("ID"), Blank(1, tr("Type")),
                              Blank(1, tr("Kind")), Blank(1, tr("Size")), Blank(1, tr("File System")),
                              QStringLiteral("DiskType"), Blank(1, tr("Start Sector"))});
    m_pDiskSizeLabel->setText(tr("Disk Size: "));
    m_pCountLabel->setText(tr("Lost Partitions Found: "));
    m_pDeepScanLabel->setText(tr("Deep Scan"));
    const Drive *selected = gApp.SelectedDrive;
    if (selected && IsLocalDiskKind(selected->Kind))
        m_pSelectedDiskLabel->setText(tr("Selected Disk: "));
    else if (selected && IsDiskImageKind(selected->Kind))
        m_pSelectedDiskLabel->setText(tr("Selected Disk Image: "));
    m_pExtensiveLabel->setText(tr("Extensive Partition Search"));
    m_pExtensiveLabel->setToolTip(tr("If you can't find the desired search results, click on 'Deep Scan' to run "
                                     "more thorough scan."));
    m_pClickHereButton->setText(tr("Click here"));
    m_pClickHereButton->setToolTip(tr("If you can't find the desired search results, click on 'Extensive Partition "
                                      "Search' to run more thorough scan."));
}

void LostVolumeScanWdgt::ApplyLanguageGeometry()
{
    const int language = ActiveLanguage();
    int clickWidth = 70;
    switch (language) {
    case LanguageDE: case LanguageHI: clickWidth = 80; break;
    case LanguageFR: clickWidth = 70; break;
    case LanguageES: clickWidth = 100; break;
    case LanguageJA: clickWidth = 90; break;
    default: break;
    }
    const int points = language == LanguageES ? 9 : 10;
    QFont link(QStringLiteral("Roboto"), points);
    link.setUnderline(true);
    m_pClickHereButton->setFont(link);
    m_pClickHereButton->setFixedSize(Scaled(clickWidth), Scaled(32));
    m_pExtensiveLabel->setFont(QFont(QStringLiteral("Roboto"), points));

    if (language == LanguageIT) {
        m_pDeepScanLabel->setFixedHeight(Scaled(19));
        return;
    }
    int deepWidth = 120;
    switch (language) {
    case LanguageDE: deepWidth = 160; break;
    case LanguageFR: deepWidth = 220; break;
    case LanguageES: deepWidth = 210; break;
    default: break;
    }
    m_pDeepScanLabel->setFixedSize(Scaled(deepWidth), Scaled(19));
}

void LostVolumeScanWdgt::SetTitle(const QString &text)
{
    m_pTitleLabel->setText(text);
    m_pTitleLabel->setFont(QFont(QStringLiteral("Roboto"), 16));
    m_pTitleLabel->setFixedHeight(Scaled(30));
}

void LostVolumeScanWdgt::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        RetranslatePage();
        ApplyLanguageGeometry();
    }
    QMainWindow::changeEvent(event);
}

void LostVolumeScanWdgt::ApplyThemeColors(int pageId)
{
    QPalette palette = m_pTree->palette();
    const bool light = gApp.Theme == ThemeLight;
    palette.setColor(QPalette::Highlight, QColor(1, 169, 255));
    palette.setColor(QPalette::WindowText, light ? QColor(60, 60, 60) : QColor(255, 255, 255));
    palette.setColor(QPalette::Base, QColor(70, 125, 168));
    palette.setColor(QPalette::Window, QColor(70, 125, 168));
    QColor alternate(124, 168, 208);
    if (gApp.Theme == ThemeDark)
        alternate = QColor(74, 77, 79);
    else if (light)
        alternate = QColor(251, 251, 251);
    palette.setColor(QPalette::AlternateBase, alternate);
    m_pTree->setPalette(palette);

    const VolumeScanStyle style = VolumeScanStyleStrings(pageId);
    SetThemeListSheets(m_pTree, style.treeString, style.scrollString);
}

void LostVolumeScanWdgt::ApplyDefaultThemeColors()
{
    ApplyThemeColors(PageLostVolumeSearch);
}

void LostVolumeScanWdgt::ApplyThemeBackground()
{
    QColor colour(231, 241, 244);
    if (gApp.Theme == ThemeDark)
        colour = QColor(255, 255, 255);
    else if (gApp.Theme == ThemeLight)
        colour = QColor(0, 0, 0);
    SetLabelTextColour(m_pExtensiveLabel, colour);
}

void LostVolumeScanWdgt::ApplyThemePalette()
{
    const bool light = gApp.Theme == ThemeLight;
    SetLabelTextColour(m_pTitleLabel, light ? QColor(80, 80, 80) : QColor(255, 255, 255));
    for (QLabel *label : {m_pHintLabel, m_pSelectedDiskLabel, m_pSelectedDiskValue, m_pDiskSizeLabel,
                          m_pDiskSizeValue, m_pProgressLabel, m_pCountLabel})
        SetLabelTextColour(label, light ? QColor(0, 0, 0) : QColor(255, 255, 255));
    SetLabelTextColour(m_pDeepScanLabel, light ? QColor(80, 80, 80) : QColor(255, 255, 255));
}

void LostVolumeScanWdgt::ApplyThemeButtons()
{
    m_pExtensiveLabel->setStyleSheet(
        QStringLiteral("QToolTip{color: #000000;background-color:#FFFFFF;border-radius: 0px;}"));
    QString link = QStringLiteral("#00D7FF");
    if (gApp.Theme == ThemeDark)
        link = QStringLiteral("#67C2FF");
    else if (gApp.Theme == ThemeLight)
        link = QStringLiteral("#026FF3");
    m_pClickHereButton->setStyleSheet(
        QStringLiteral("QPushButton{background-color: transparent; border: 0px; color: %1; text-align: left;}"
                       "QToolTip{color: #000000;background-color:#FFFFFF;border-radius: 0px;}")
            .arg(link));
    SetLabelPixmapPath(m_pExtensiveIcon, ThemeGroupPicture("Res", QStringLiteral("img_Extensive.png")));
}

void LostVolumeScanWdgt::ApplyBackButtonStyle()
{
    ApplyLostBackButtonStyle(m_pBackButton);
}

// --- Flows ---------------------------------------------------------------------------------------

void LostVolumeScanWdgt::SetSourcePageId(int pageId)
{
    m_sourcePageId = pageId;
}

int LostVolumeScanWdgt::GetSourcePageId() const
{
    return m_sourcePageId;
}

QRect LostVolumeScanWdgt::MainWindowArea() const
{
    return MainWindowGeometry(QRect(mapToGlobal(QPoint(0, 0)), size()));
}

void LostVolumeScanWdgt::StartSearch()
{
    ++SearchStarts;
    m_pTree->clear();
    m_pRootItem = nullptr;
    m_searchMode = 0;
    gApp.LostPartitionCount = 0;
    m_foundCopy = 0;
    if (JobRunning())
        return;
    Drive *selected = gApp.SelectedDrive;
    if (!selected) {
        // Said on the page: no box stands in the way of the slide.
        m_pageState = LostStateAborted;
        SetTitle(tr("Select Partition"));
        m_pProgressLabel->setText(tr("No disk is selected for the search."));
        m_pProgressLabel->show();
        return;
    }
    m_imageSource = IsDiskImageKind(selected->Kind) ? 1 : 0;
    // Volumes of an earlier search or of a search file go, with the
    // cluster lists of the rebuilt ones.
    PurgeDriveList(DrivePurge::FoundPartitions);
    m_diskId = selected->Id;
    m_diskKind = selected->Kind;

    const DiskRecord *disk = selected->Disk();
    if (selected->Kind == DriveKindVirtualRaidDisk) {
        const QString raid = RaidName(gApp.RaidLevel);
        if (!raid.isEmpty())
            m_diskName = raid;
    } else if (!gApp.VmImageMode && IsDiskImageKind(selected->Kind)) {
        m_diskName = QFileInfo(selected->GetImagePath()).fileName();
    } else if (!gApp.VmImageMode && disk) {
        // As its tile names it.
        m_diskName = DiskShownName(*disk, tr("Untitled Disk"), tr("000000000000"));
    } else if (gApp.VmImageMode && selected->Kind == DriveKindFixedDisk && disk && disk->VirtualDiskMark == 11) {
        const QString machine = VirtualMachineName(gApp.VmImageType);
        if (!machine.isEmpty())
            m_diskName = machine;
    }
    m_animationThread.StartAnimation();
    m_searchThread.StartVolumeSearch(0, m_imageSource != 0);
}

void LostVolumeScanWdgt::OnInitSearchLostVolume(quint8 mode)
{
    gApp.LostPartitionCount = m_foundCopy;
    m_pTree->setMinimumSize(Scaled(730), Scaled(220));
    m_pDeepScanRow->hide();
    gApp.DeepScanSelected = 0;
    m_pExtensiveRow->hide();

    m_pBusyLabel->show();
    m_busyPictures.ShowFirst(m_pBusyLabel);
    for (QLabel *label : {m_pDiskSizeValue, m_pSelectedDiskValue, m_pProgressLabel, m_pCountLabel})
        label->clear();
    QString count = tr("Lost Partitions Found: ");
    if (mode == 1 && gApp.LostPartitionCount != 0)
        count += QString::number(gApp.LostPartitionCount);
    m_pCountLabel->setText(count);
    m_pHintLabel->hide();
    for (QLabel *label : {m_pSelectedDiskLabel, m_pSelectedDiskValue, m_pDiskSizeLabel, m_pDiskSizeValue,
                          m_pProgressLabel, m_pCountLabel})
        label->show();

    ScanBarJobHost *host = MainWindowJobHost();
    if (const ScanBarParts bar = host ? host->ScanBarJobParts() : ScanBarParts(); bar.bar) {
        bar.ring->SetStartAngle(-90);
        bar.ring->SetDecimalCount(0);
        host->SetScanBarProgressMode(m_sourcePageId == PageForensicDiskImage ? 27 : 16, m_sourcePageId);
        bar.roundButton->hide();
        bar.progressFrame->show();
        bar.ring->setMaximum(100);
        bar.ring->setValue(0);
        bar.stopOnOther->show();
        bar.stopOnResult->hide();
        bar.pause->hide();
        connect(bar.stopOnOther, &QPushButton::clicked, this, &LostVolumeScanWdgt::OnStop, Qt::UniqueConnection);
    }

    m_pSelectedDiskValue->setText(m_diskName);
    if (const Drive *selected = gApp.SelectedDrive) {
        if (selected->Kind == DriveKindVirtualRaidDisk) {
            m_pSelectedDiskLabel->setText(tr("Selected RAID Disk: "));
            m_pDiskSizeValue->setText(DiskSizeText(selected, true));
        } else if (gApp.VmImageMode) {
            m_pSelectedDiskLabel->setText(tr("Selected Virtual Disk: "));
            m_pDiskSizeValue->setText(DiskSizeText(selected, true));
        } else if (IsDiskImageKind(selected->Kind)) {
            m_pSelectedDiskLabel->setText(tr("Selected Disk Image: "));
            m_pDiskSizeValue->setText(DiskSizeText(selected, false));
        } else if (IsLocalDiskKind(selected->Kind)) {
            m_pSelectedDiskLabel->setText(tr("Selected Disk: "));
            m_pDiskSizeValue->setText(DiskSizeText(selected, false));
        }
    }
    if (QAction *about = host ? host->AboutEntry() : nullptr)
        about->setEnabled(false);
    m_pageState = LostStateSearching;
    SetTitle(tr("Searching Partitions"));
}

void LostVolumeScanWdgt::OnMaxProgressValue(quint32 maximum)
{
    if (QRoundProgressBar *ring = ScanBarRing()) {
        ring->setMaximum(double(maximum));
        ring->setValue(0);
    }
}

void LostVolumeScanWdgt::OnProgressValue(quint32 value)
{
    if (QRoundProgressBar *ring = ScanBarRing())
        ring->setValue(double(value));
}

void LostVolumeScanWdgt::OnProcessInfo(const QString &text)
{
    m_pProgressLabel->setText(text);
}

void LostVolumeScanWdgt::OnShowLostTreeWidget()
{
    m_pTree->show();
}

// --- Rows ----------------------------------------------------------------------------------------

QTreeWidgetItem *LostVolumeScanWdgt::DiskRow() const
{
    for (int i = 0; i < m_pTree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = m_pTree->topLevelItem(i);
        const int code = item->text(LostColumnRowCode).toInt();
        if (code == LostRowDisk || code == LostRowDiskImage || code == LostRowRemovableImage)
            return item;
    }
    return nullptr;
}

void LostVolumeScanWdgt::AddDiskRow()
{
    const Drive *selected = gApp.SelectedDrive;
    if (!selected)
        return;
    const Drive *disk = nullptr;
    for (const Drive *d = gApp.DriveList; d; d = d->Next) {
        const bool diskKind = IsLocalDiskKind(d->Kind) || IsDiskImageKind(d->Kind) || d->Kind == DriveKindVirtualRaidDisk;
        if (diskKind && d->Id == selected->Id && d->Kind == selected->Kind) {
            disk = d;
            break;
        }
    }
    if (!disk)
        return;
    const bool virtualDisk = gApp.VmImageMode != 0;
    const bool raid = disk->Kind == DriveKindVirtualRaidDisk;
    auto *row = new QTreeWidgetItem;
    QString name = m_diskName;
    if (virtualDisk && !VirtualMachineName(gApp.VmImageType).isEmpty())
        name = VirtualMachineName(gApp.VmImageType);
    else if (raid && !RaidName(gApp.RaidLevel).isEmpty())
        name = RaidName(gApp.RaidLevel);
    row->setText(LostColumnName, name);
    row->setText(LostColumnId, QString::number(disk->Id));
    row->setText(LostColumnType, virtualDisk ? tr("Virtual Disk") : raid ? tr("RAID Disk") : tr("Local Disk"));
    row->setText(LostColumnKind, virtualDisk || raid ? QStringLiteral("--") : tr("FIXED"));
    row->setText(LostColumnSize, DiskSizeText(disk, virtualDisk || raid));
    row->setText(LostColumnFileSystem, QStringLiteral("--"));
    int code = LostRowDisk;
    if (disk->Kind == DriveKindDiskImage)
        code = LostRowDiskImage;
    else if (disk->Kind == DriveKindRemovableDiskImage)
        code = LostRowRemovableImage;
    row->setText(LostColumnRowCode, QString::number(code));
    row->setText(LostColumnStartSector, QStringLiteral("--"));
    QString vibrant = QStringLiteral("img_SearchDrive.png");
    if (virtualDisk)
        vibrant = QStringLiteral("img_VMSearchDrive.png");
    else if (raid)
        vibrant = QStringLiteral(":/images/RAID/Rainbow/img_RAIDVolume.png");
    else if (m_sourcePageId == PageZozozudiFromImage)
        vibrant = QStringLiteral("img_DriveRFI.png");
    else if (m_sourcePageId == PageImageCreation)
        vibrant = QStringLiteral("img_DriveImageCreate.png");
    else if (m_sourcePageId == PageForensicDiskImage || m_sourcePageId == PageForensicLoadImage)
        vibrant = QStringLiteral("img_ForensicVolume.png");
    const QString picture = TreePicture(vibrant, QStringLiteral("img_SearchDrive.png"));
    FinishRow(row, picture, m_pTree->columnCount());
    m_pTree->addTopLevelItem(row);
    row->setExpanded(true);
    m_pRootItem = row;
}

void LostVolumeScanWdgt::AddPartitionRow(Drive *drive, const QString &name)
{
    QTreeWidgetItem *disk = DiskRow();
    const VolumeRecord *volume = drive->Volume();
    if (!disk || !volume)
        return;
    drive->Flags = quint8((drive->Flags | 0x10) & 0x1F);
    const Drive *selected = gApp.SelectedDrive;
    const bool virtualDisk = gApp.VmImageMode != 0;
    const bool raid = selected && selected->Kind == DriveKindVirtualRaidDisk;
    auto *row = new QTreeWidgetItem(disk);
    row->setText(LostColumnName, name);
    row->setText(LostColumnId, QString::number(drive->Id));
    row->setText(LostColumnType, virtualDisk || raid ? tr("Virtual Disk") : tr("Local Disk"));
    row->setText(LostColumnKind, virtualDisk || raid ? tr("Partition") : tr("FIXED"));
    row->setText(LostColumnSize, volume->GetSizeText().left(32));
    row->setText(LostColumnFileSystem, volume->GetFsName().left(32));
    row->setText(LostColumnRowCode, QString::number(LostRowPartition));
    row->setText(LostColumnStartSector, QString::number(qint64(volume->StartSector)));
    QString vibrant = QStringLiteral("img_LostVolume.png");
    if (virtualDisk)
        vibrant = QStringLiteral("img_VMLostVolume.png");
    else if (raid)
        vibrant = QStringLiteral(":/images/RAID/Rainbow/img_RAIDLostVolume.png");
    else if (m_sourcePageId == PageZozozudiFromImage)
        vibrant = QStringLiteral("img_LostVolumeROI.png");
    else if (m_sourcePageId == PageImageCreation)
        vibrant = QStringLiteral("img_LostVolumeImaging.png");
    else if (m_sourcePageId == PageForensicDiskImage)
        vibrant = QStringLiteral("img_ForensicLostVolume.png");
    const QString picture = TreePicture(vibrant, QStringLiteral("img_LostVolume.png"));
    FinishRow(row, picture, m_pTree->columnCount());
}

void LostVolumeScanWdgt::OnAddSearchDrive(Drive *drive, const QString &name, qint16, quint8)
{
    m_pCountLabel->setText(tr("Lost Partitions Found: ") + QString::number(gApp.LostPartitionCount));
    if (!DiskRow())
        AddDiskRow();
    if (drive && IsFoundKind(drive->Kind))
        AddPartitionRow(drive, name);
}

// --- Pass end, Extensive search, stop ------------------------------------------------------------

void LostVolumeScanWdgt::OnFinishSearchLostVolume(quint8 mode)
{
    m_foundCopy = gApp.LostPartitionCount;
    m_pTree->setMinimumSize(Scaled(730), Scaled(350));
    m_pTree->clearSelection();
    m_pTree->show();
    SetTitle(tr("Select Partition"));
    m_pHintLabel->show();
    m_pProgressLabel->hide();
    m_pCountLabel->hide();
    m_busyPictures.Rewind();
    m_busyPictures.ShowFirst(m_pBusyLabel);
    m_pBusyLabel->hide();
    for (QLabel *label : {m_pSelectedDiskLabel, m_pSelectedDiskValue, m_pDiskSizeLabel, m_pDiskSizeValue})
        label->hide();
    m_pExtensiveRow->setVisible(mode == 0);

    ScanBarJobHost *host = MainWindowJobHost();
    if (const ScanBarParts bar = host ? host->ScanBarJobParts() : ScanBarParts(); bar.bar) {
        bar.progressFrame->hide();
        const int barMode = LostSearchBarMode(m_sourcePageId);
        bar.roundButton->SetItemId(unsigned(barMode));
        host->SetScanBarMode(barMode);
        bar.roundButton->show();
        bar.stopOnOther->hide();
        bar.stopOnResult->hide();
        bar.pause->hide();
    }
    if (host)
        host->RestoreChromeAfterJob();
}

void LostVolumeScanWdgt::OnExtensiveSearchLostVolume()
{
    if (JobRunning())
        return;
    m_searchMode = 1;
    gApp.SelectedDrive = nullptr;
    for (Drive *d = gApp.DriveList; d; d = d->Next)
        if (d->Id == m_diskId && d->Kind == m_diskKind) {
            gApp.SelectedDrive = d;
            break;
        }
    if (!gApp.SelectedDrive) {
        OnSearchFailed(tr("The disk of the search is no longer in the drive list."));
        return;
    }
    m_pExtensiveRow->hide();
    m_animationThread.StartAnimation();
    m_searchThread.StartVolumeSearch(1, m_imageSource != 0);
}

void LostVolumeScanWdgt::OnStop()
{
    if (!isVisible())
        return;
    gApp.DialogParent = MainWindowWidget();
    ExtendedMessageDlg dialog(gApp.GetCurrentPageId(), MsgIconQuestion, this);
    QTextCursor cursor = StartQuestion(dialog, "AbortSearchQuestion", tr("Abort Scan"), MainWindowArea());
    cursor.insertText(tr("Scanning process cannot be resumed from the current stage."), TextFormat(11, true));
    cursor.insertBlock();
    cursor.insertBlock();
    cursor.insertText(tr("Do you wish to abort the scanning process?"), TextFormat(10, false));
    dialog.ProceedButton->hide();
    dialog.YesButton->show();
    dialog.NoButton->show();
    dialog.CancelButton->hide();
    dialog.exec();
    // A pass that ended while the question was open leaves no stop behind:
    // the next pass would end before it began.
    if (dialog.YesButton->isChecked() && JobRunning())
        gApp.ScanStopRequested = 1;
}

// --- End messages -----------------------------------------------------------------------------------

quint32 LostVolumeScanWdgt::FoundPartitionCount() const
{
    quint32 count = 0;
    for (const Drive *d = gApp.DriveList; d; d = d->Next)
        if (IsFoundKind(d->Kind))
            ++count;
    return count;
}

QString LostVolumeScanWdgt::SourceLine() const
{
    const Drive *selected = gApp.SelectedDrive;
    if (!selected)
        return QString();
    if (IsLocalDiskKind(selected->Kind))
        return tr("Selected Disk: ") + m_diskName;
    if (IsDiskImageKind(selected->Kind))
        return tr("Selected Disk Image: ") + QFileInfo(selected->GetImagePath()).fileName();
    return QString();
}

void LostVolumeScanWdgt::ShowLostVolumeFoundAborted()
{
    m_pageState = LostStateAborted;
    const quint32 count = FoundPartitionCount();
    gApp.DialogParent = MainWindowWidget();
    auto *dialog = new ExtendedMediumMessageDlg(gApp.GetCurrentPageId(), MsgIconInformation, this);
    dialog->setObjectName(QStringLiteral("SearchAbortedNotice"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    CenterWidgetOnRect(dialog, MainWindowArea());
    dialog->SetTitle(tr("Search Aborted"));
    dialog->textEdit->clear();
    dialog->textEdit->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QTextCursor cursor = dialog->textEdit->textCursor();
    cursor.insertText(tr("Process to search lost partitions aborted."), TextFormat(11, true));
    const QString source = SourceLine();
    if (!source.isEmpty()) {
        cursor.insertBlock();
        cursor.insertText(source, TextFormat(10, false));
    }
    cursor.insertBlock();
    cursor.insertBlock();
    cursor.insertText(tr("Total Lost/Deleted Partitions Found: ") + QString::number(count), TextFormat(10, false));
    dialog->show();
    if (QWidget *window = MainWindowWidget()) {
        window->repaint();
        repaint();
        if (window->isVisible())
            RaiseVisibleTopWindows();
    } else {
        repaint();
    }
}

void LostVolumeScanWdgt::ShowLostVolumeFoundCompleted(int extensive)
{
    m_pageState = LostStateCompleted;
    const quint32 count = FoundPartitionCount();
    QString body = SourceLine();
    if (!body.isEmpty())
        body += QLatin1Char('\n');
    body += tr("Total Lost/Deleted Partitions Found: ") + QString::number(count);
    if (extensive == 0)
        body += QLatin1Char('\n') + tr("If the desired partition is not visible, run 'Extensive Partition Search'.");
    gApp.DialogParent = MainWindowWidget();
    gApp.ShowMediumMessageDlgEx(MsgIconInformation, tr("Search Complete"),
                                tr("Process to search lost partitions completed."), body, extensive ? 2 : 1,
                                MainWindowArea(), this);
}

void LostVolumeScanWdgt::OnSearchFailed(const QString &reason)
{
    m_pageState = LostStateAborted;
    SetTitle(tr("Select Partition"));
    gApp.DialogParent = MainWindowWidget();
    gApp.ShowMediumMessageDlg(MsgIconInformation, tr("Search Failed"),
                              tr("The search for lost partitions could not run."), reason, MainWindowArea(), this);
}

// --- Busy animation ------------------------------------------------------------------------------

void LostVolumeScanWdgt::OnImageRotateStart()
{
    QString theme = QStringLiteral("Vibrant");
    if (gApp.Theme == ThemeDark)
        theme = QStringLiteral("Dark");
    else if (gApp.Theme == ThemeLight)
        theme = QStringLiteral("Light");
    m_busyPictures.Load(QStringLiteral(":/images/RecoverAnimation/LostVolume/%1/").arg(theme) + QStringLiteral("%1.png"),
                        kFrameCount);
}

void LostVolumeScanWdgt::OnSetImageAtIndex()
{
    m_busyPictures.ShowNext(m_pBusyLabel);
}

void LostVolumeScanWdgt::OnImageRotateFinish()
{
    m_busyPictures.Clear();
}

// --- Roads built elsewhere -----------------------------------------------------------------------

void LostVolumeScanWdgt::OnMousePressed()
{
    RaiseVisibleTopWindows();
}

// --- The Deep Scan row ---------------------------------------------------------------------------

void LostVolumeScanWdgt::CreateDeepScanSlider()
{
    m_pDeepScanRow = new QWidget(this);
    m_pDeepScanRow->setObjectName(QStringLiteral("DeepScanRow"));
    m_pDeepScanRow->setAttribute(Qt::WA_TranslucentBackground);
    m_pDeepScanRow->setFixedHeight(Scaled(19));
    m_pDeepScanRow->setToolTip(tr("Enable in case of a severe corruption for a thorough scan"));
    m_pDeepScanRow->setStyleSheet(
        QStringLiteral("QToolTip{color: #000000;background-color:#FFFFFF;border-radius: 0px;}"));
    m_pDeepScanSwitch = CreateDeepScanSwitch(m_pDeepScanRow, m_pDeepScanGroove);
    m_pDeepScanLabel = PlainLabel(m_pDeepScanRow, "DeepScanLabel", 10);
    m_pDeepScanLabel->setAlignment(Qt::AlignVCenter);
    LayOutDeepScanRow(m_pDeepScanRow, m_pDeepScanGroove, m_pDeepScanLabel);
    ResetDeepScanSwitch();
    connect(m_pDeepScanSwitch, &DeepScanSwitch::SliderPressed, this, &LostVolumeScanWdgt::OnMousePressed);
    connect(m_pDeepScanSwitch, &DeepScanSwitch::toggled, this, &LostVolumeScanWdgt::OnSetSliderImage);
}

void LostVolumeScanWdgt::ResetDeepScanSwitch()
{
    // The forensic editions scan deeply unless told otherwise.
    m_pDeepScanSwitch->setValue(gApp.EditionCode == 6 || gApp.EditionCode == 7 ? 100 : 0);
    OnSetSliderImage();
}

void LostVolumeScanWdgt::OnSetSliderImage()
{
    m_pDeepScanLabel->setText(tr("Deep Scan"));
    ApplyDeepScanSwitchState(m_pDeepScanSwitch, m_pDeepScanGroove, m_pDeepScanSwitch->value() >= 50);
    if (auto *grid = qobject_cast<QGridLayout *>(m_pDeepScanRow->layout())) {
        grid->setColumnStretch(0, 0);
        grid->setColumnStretch(4, 1);
    }
    m_pDeepScanRow->setFixedHeight(Scaled(19));
}

// --- Choosing a row --------------------------------------------------------------------------------

void LostVolumeScanWdgt::GetLostVolumeForZozozudi(QTreeWidgetItem *item, int)
{
    if (JobRunning() || !item)
        return;
    const int code = item->text(LostColumnRowCode).toInt();
    if (code == 1 || code == 2 || code == 3 || code == 4 || code == 5 || code == 11 || code == 12 || code == 13) {
        ResetDeepScanSwitch();
        m_pDeepScanRow->hide();
    }
    const quint16 id = quint16(item->text(LostColumnId).toUInt());
    // A disk and a partition read back from a file may share an id: a disk
    // row stands for a disk, any other row for a partition.
    const bool diskRow = code == LostRowDisk || code == LostRowDiskImage || code == LostRowRemovableImage;
    gApp.SelectedDrive = nullptr;
    for (Drive *d = gApp.DriveList; d; d = d->Next) {
        if (d->Id != id)
            continue;
        if (diskRow && (IsLocalDiskKind(d->Kind) || IsDiskImageKind(d->Kind))) {
            // A saved search shown has no disk to search again.
            if (m_searchMode == 0 || m_searchMode == 1) {
                gApp.SelectedDrive = d;
                m_pExtensiveRow->setVisible(m_searchMode == 0);
            }
            return;
        }
        if (!diskRow && IsFoundKind(d->Kind)) {
            gApp.SelectedDrive = d;
            m_pExtensiveRow->hide();
            ResetDeepScanSwitch();
            SetLabelTextColour(m_pDeepScanLabel, gApp.Theme == ThemeLight ? QColor(80, 80, 80) : QColor(255, 255, 255));
            m_pDeepScanRow->show();
            return;
        }
    }
}

bool LostVolumeScanWdgt::IsPartitionSelected()
{
    if (m_pTree->topLevelItemCount() == 0)
        return false;
    if (!m_pTree->selectedItems().isEmpty())
        return true;
    gApp.DialogParent = MainWindowWidget();
    gApp.ShowSmallMessageDlg(MsgIconInformation, QString(), tr("Choose a partition to scan for data."), 1,
                             MainWindowArea(), this);
    return false;
}

bool LostVolumeScanWdgt::CheckDiskKindForScan()
{
    const Drive *selected = gApp.SelectedDrive;
    if (!selected)
        return false;
    if (IsLocalDiskKind(selected->Kind) || IsDiskImageKind(selected->Kind)) {
        gApp.DialogParent = MainWindowWidget();
        gApp.ShowSmallMessageDlg(MsgIconInformation, QString(), tr("Choose a partition to scan for data."), 1,
                                 MainWindowArea(), this);
        return false;
    }
    return IsFoundKind(selected->Kind);
}

// --- Saving a search -------------------------------------------------------------------------------

QString LostSearchDefaultName(const QDateTime &now, bool japanese)
{
    QString when;
    if (japanese)
        when = QLocale::system().toString(now, QStringLiteral("yyyy MMM dd AP hh:mm:ss"));
    else
        when = now.date().toString(Qt::TextDate) + QLatin1Char(' ') + now.time().toString(Qt::TextDate);
    QString name = LostVolumeScanWdgt::tr("Lost Partitions Scan Information") + QStringLiteral(" (") + when
                   + QLatin1Char(')');
    name.replace(QLatin1Char(':'), QLatin1Char('-'));
    return name;
}

const Drive *LostVolumeScanWdgt::SearchedDisk() const
{
    for (const Drive *d = gApp.DriveList; d; d = d->Next)
        if (d->Id == m_diskId && d->Kind == m_diskKind && !IsFoundKind(d->Kind))
            return d;
    return nullptr;
}

bool LostVolumeScanWdgt::SaveSearch(QWidget *parent)
{
    QWidget *owner = parent ? parent : this;
    QString desktop = QDir::homePath();
    const QStringList desktops = QStandardPaths::standardLocations(QStandardPaths::DesktopLocation);
    if (!desktops.isEmpty())
        desktop = desktops.first();
    const QString defaultPath =
        QDir(desktop).filePath(LostSearchDefaultName(QDateTime::currentDateTime(), ActiveLanguage() == LanguageJA));
    QString title = tr("Salvorix Scan");
    if (gApp.EditionCode == 6)
        title = tr("Corvanta Scan");
    else if (gApp.EditionCode == 7)
        title = tr("Tessarch Scan");

    // No file-type filter: the user names the file as wished.
    const QString path = SaveFileAnswer ? SaveFileAnswer(defaultPath) : AskSaveFileName(title, defaultPath, QString());
    RaiseVisibleTopWindows();
    if (path.isEmpty())
        return false;

    gApp.DialogParent = MainWindowWidget();
    // The file must not land on the storage that holds the lost partitions.
    const Drive *disk = SearchedDisk();
    if (PathOnScanSource(path, disk ? disk : gApp.SelectedDrive)) {
        gApp.ShowSmallMessageDlg(MsgIconInformation, tr("Invalid Destination"),
                                 tr("You can't save on the partition from which you are recovering data. Select a "
                                    "different partition to proceed."),
                                 2, MainWindowArea(), owner);
        return false;
    }

    const LostSearchSource source =
        LostSearchSourceOf(gApp.DriveList, gApp.VmImageType, gApp.VmImagePath, tr("Untitled Disk"));
    const QByteArray bytes = BuildLostSearchFile(gApp.DriveList, gApp.Product, gApp.VmImageType,
                                                 ScanInfoDateText(QDateTime::currentDateTime()), source);
    QSaveFile file(path);
    QString problem;
    if (!file.open(QIODevice::WriteOnly))
        problem = file.errorString();
    else if (file.write(bytes) != bytes.size() || !file.commit())
        problem = file.errorString();
    if (!problem.isEmpty()) {
        // Nothing was kept: the page and the drive list stay as they were.
        gApp.ShowSmallMessageDlg(MsgIconInformation, tr("Scan Not Saved"),
                                 tr("Lost Partitions Scan Information could not be saved.") + QLatin1Char(' ')
                                     + problem,
                                 2, MainWindowArea(), owner);
        return false;
    }
    gApp.LostSearchSaved = 1;
    AddSavedSearchToList(owner, path);

    auto *done = new ExtendedSmallMessageDlg(gApp.GetCurrentPageId(), MsgIconInformation, owner);
    done->setObjectName(QStringLiteral("SearchSavedNotice"));
    done->setAttribute(Qt::WA_DeleteOnClose);
    CenterWidgetOnRect(done, MainWindowArea());
    done->SetTitle(tr("Scan Saved"));
    done->textEdit->clear();
    QTextCursor cursor = done->textEdit->textCursor();
    cursor.insertBlock();
    cursor.insertBlock();
    cursor.insertText(tr("Lost Partitions Scan Information is saved successfully."), TextFormat(10, false));
    done->ViewDetailsButton->hide();
    done->show();
    return true;
}

void LostVolumeScanWdgt::AddSavedSearchToList(QWidget *, const QString &path)
{
    std::unique_ptr<platform::SettingsStore> store = platform::Settings().Open(UserStoreLocation(gApp.Product));
    if (store)
        AddRecentScanInfo(*store, path, QStringLiteral("LostVolumeSaveScan"), QStringLiteral("LostVolumeSaveScanCount"));
}

// --- Showing a saved search ------------------------------------------------------------------------

void LostVolumeScanWdgt::ShowSearchHistory(const QString &file)
{
    // A saved search shown starts no extensive pass from here.
    m_pExtensiveRow->hide();
    m_busyPictures.Rewind();
    m_busyPictures.ShowFirst(m_pBusyLabel);
    m_pBusyLabel->hide();
    ScanBarJobHost *host = MainWindowJobHost();
    CustomRoundButton *bar = host ? host->ScanBarJobParts().roundButton : nullptr;
    if (bar)
        bar->setEnabled(false);
    m_pageState = LostStateSavedShown;
    SetTitle(tr("Searched Lost Partition History"));
    auto enableBar = qScopeGuard([bar] {
        if (bar)
            bar->setEnabled(true);
    });

    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = in.readAll();
    in.close();
    LostSearchImage image = ParseLostSearchFile(bytes.constData(), bytes.size(), gApp.Product);
    // A file of the other product or of another version is refused silently.
    if (!image.accepted)
        return;
    gApp.VmImageType = image.vmImageType;
    gScanInfo.VmImageType = image.vmImageType;
    if (IsVmImageKind(image.vmImageType))
        gApp.VmImageMode = 1;
    // The image of a virtual machine only when it is still there.
    if (!image.sourceText.isEmpty() && QFileInfo(image.sourceText).isFile())
        gApp.VmImagePath = image.sourceText;

    PurgeDriveList(DrivePurge::SavedSearch);
    gApp.SavedDrivesLoaded = 1;
    AddDiskForLostDrives(image.sourceText, image.sourceKind, image.sizeText);
    for (LostSearchDrivePtr &stored : image.drives) {
        Drive *drive = stored.release();
        AppendDrive(drive);
        AddLostDrives(drive);
    }
    gApp.LostSearchSaved = 1;
}

void LostVolumeScanWdgt::AddDiskForLostDrives(const QString &diskName, quint8 kind, const QString &sizeText)
{
    m_searchMode = 6;
    m_pTree->setIconSize(QSize(Scaled(26), Scaled(26)));
    m_pTree->setEnabled(true);
    m_pTree->clear();
    m_pRootItem = nullptr;
    m_pTree->show();
    const bool virtualDisk = gApp.VmImageMode != 0;
    auto *row = new QTreeWidgetItem;
    row->setText(LostColumnName, virtualDisk ? VirtualMachineName(gApp.VmImageType) : diskName);
    row->setText(LostColumnType, virtualDisk ? tr("Virtual Disk") : tr("Local Disk"));
    row->setText(LostColumnKind, virtualDisk ? tr("Partition") : tr("FIXED"));
    row->setText(LostColumnSize, sizeText);
    row->setText(LostColumnFileSystem, QStringLiteral("--"));
    if (IsLocalDiskKind(kind))
        row->setText(LostColumnRowCode, QString::number(LostRowDisk));
    else if (kind == DriveKindDiskImage)
        row->setText(LostColumnRowCode, QString::number(LostRowDiskImage));
    else if (kind == DriveKindRemovableDiskImage)
        row->setText(LostColumnRowCode, QString::number(LostRowRemovableImage));
    const QString picture =
        TreePicture(QStringLiteral("img_SearchDriveResume.png"), QStringLiteral("img_SearchDrive.png"));
    FinishRow(row, picture, m_pTree->columnCount());
    m_pTree->addTopLevelItem(row);
    row->setExpanded(true);
    m_pRootItem = row;
}

void LostVolumeScanWdgt::AddLostDrives(Drive *drive)
{
    if (!drive || !IsFoundKind(drive->Kind) || !drive->Volume() || !m_pRootItem)
        return;
    const VolumeRecord *volume = drive->Volume();
    const bool virtualDisk = gApp.VmImageMode != 0;
    auto *row = new QTreeWidgetItem(m_pRootItem);
    row->setText(LostColumnName, volume->GetLabel());
    row->setText(LostColumnId, QString::number(drive->Id));
    row->setText(LostColumnType, virtualDisk ? tr("Virtual Disk") : tr("Local Disk"));
    row->setText(LostColumnKind, virtualDisk ? tr("Partition") : tr("FIXED"));
    row->setText(LostColumnSize, volume->GetSizeText().left(32));
    row->setText(LostColumnFileSystem, volume->GetFsName().left(32));
    row->setText(LostColumnStartSector, QString::number(qint64(volume->StartSector)));
    const QString picture =
        TreePicture(QStringLiteral("img_LostVolumeResume.png"), QStringLiteral("img_LostVolume.png"));
    FinishRow(row, picture, m_pTree->columnCount());
}

// --- Leaving the page --------------------------------------------------------------------------------

int LostVolumeScanWdgt::AskSaveSearch(const QString &title)
{
    gApp.DialogParent = MainWindowWidget();
    ExtendedMessageDlg dialog(gApp.GetCurrentPageId(), MsgIconQuestion, this);
    QTextCursor cursor = StartQuestion(dialog, "SaveSearchQuestion", title, MainWindowArea());
    cursor.insertText(tr("Save Scan Information for Lost Partitions?"), TextFormat(11, true));
    cursor.insertBlock();
    cursor.insertBlock();
    cursor.insertText(tr("Click Yes if you wish to resume recovery at a later stage."), TextFormat(10, false));
    dialog.YesButton->setStyleSheet(ActionButtonStyle());
    dialog.YesButton->show();
    dialog.NoButton->show();
    dialog.CancelButton->show();
    dialog.ProceedButton->hide();
    dialog.exec();
    if (dialog.YesButton->isChecked())
        return 1;
    if (dialog.NoButton->isChecked())
        return 0;
    return -1;
}

void LostVolumeScanWdgt::LeaveForSourcePage(bool cleanUp)
{
    gApp.LostPartitionCount = 0;
    DrivePurge purge = DrivePurge::Transient;
    if (m_sourcePageId == PageImageCreation)
        purge = DrivePurge::FoundPartitions;
    else if (m_sourcePageId == PageForensicDiskImage)
        purge = DrivePurge::ImagePartitions;
    if (cleanUp)
        PurgeDriveList(purge);
    if (m_sourcePageId == PageResumeZozozudi) {
        gApp.VmImageMode = 0;
        gApp.BitLockerMode = 0;
        gApp.VmImageType = 0;
        gScanInfo.VmImageType = 0;
        gApp.VmImagePath.clear();
    }
    PageMenuSteps *menu = MainWindowOptionMenu();
    if (!menu)
        return;
    switch (m_sourcePageId) {
    case PageZozozudiFromImage: menu->BackToZozozudiFromImage(); break;
    case PageImageCreation: menu->BackToImageCreation(); break;
    case PageResumeZozozudi: menu->BackToResumeZozozudi(); break;
    case PageVirtualMachineDrive: menu->BackToVirtualMachineDrive(); break;
    case PageRAIDZozozudi: menu->BackToRAIDZozozudi(); break;
    case PageForensicDiskImage: menu->BackToForensicDiskImage(); break;
    default: menu->BackToLostVolumeSearch(); break;
    }
}

void LostVolumeScanWdgt::OnBackPage()
{
    // Nothing leaves the page while a pass runs.
    if (JobRunning())
        return;
    const quint32 found = FoundPartitionCount();
    if (gApp.LostSearchSaved) {
        LeaveForSourcePage(gApp.SavedDrivesLoaded != 0);
        return;
    }
    if (found == 0) {
        LeaveForSourcePage(false);
        return;
    }
    switch (AskSaveSearch(tr("Save Scan"))) {
    case 1:
        if (SaveSearch(this))
            LeaveForSourcePage(true);
        return;
    case 0:
        RaiseVisibleTopWindows();
        LeaveForSourcePage(true);
        return;
    default: return;
    }
}

void LostVolumeScanWdgt::ResetPage()
{
    m_pTree->setMinimumSize(Scaled(730), Scaled(220));
    m_pTree->clear();
    m_pRootItem = nullptr;
    m_pTree->hide();
    m_pHintLabel->hide();
    ResetDeepScanSwitch();
    m_pDeepScanRow->hide();
}

// --- Closing the program -------------------------------------------------------------------------------

void LostVolumeScanWdgt::ConfirmClose()
{
    // The main window's own close while the program quits: no more questions.
    if (JobRunning() || (MainWindowJobHost() && MainWindowJobHost()->QuitUnderWay()))
        return;
    if (!gApp.LostSearchSaved && FoundPartitionCount() != 0) {
        switch (AskSaveSearch(tr("Exit"))) {
        case 1:
            if (!SaveSearch(this))
                return;
            break;
        case 0: break;
        default: return;
        }
    } else {
        QString product = tr("Do you want to close Salvorix ?");
        if (gApp.Product == ProductPhotoRecovery)
            product = tr("Do you want to close Lumarine ?");
        else if (gApp.EditionCode == 6)
            product = tr("Do you want to close Corvanta ?");
        else if (gApp.EditionCode == 7)
            product = tr("Do you want to close Tessarch ?");
        gApp.DialogParent = MainWindowWidget();
        ExtendedMessageDlg dialog(gApp.GetCurrentPageId(), MsgIconQuestion, this);
        QTextCursor cursor = StartQuestion(dialog, "CloseQuestion", tr("Exit"), MainWindowArea());
        cursor.insertBlock();
        cursor.insertBlock();
        cursor.insertText(product, TextFormat(10, false));
        dialog.YesButton->show();
        dialog.NoButton->show();
        dialog.CancelButton->hide();
        dialog.ProceedButton->hide();
        if (dialog.exec() != QDialog::Accepted || !dialog.YesButton->isChecked())
            return;
    }
    const std::unique_ptr<platform::SettingsStore> key =
        platform::Settings().Open(platform::SettingsLocationForRegistryPath(gApp.SettingsRegPath));
    if (key && key->Value(QStringLiteral("LabConsultation"), false).toBool())
        OfferLabConsultation(this);
    else if (ScanBarJobHost *host = MainWindowJobHost())
        host->QuitApplication();
}

void LostVolumeScanWdgt::OfferLabConsultation(QWidget *parent)
{
    if (RunLabConsultationOffer(parent ? parent : this, MainWindowArea(), 11))
        if (ScanBarJobHost *host = MainWindowJobHost())
            host->QuitApplication();
}
