/*
 * Runs the copying of a drive range into an image file and afterwards offers the result as a
 * source for recovery. StartImaging sets the range and starts the copy thread, whose signals
 * update the labels and the progress ring; its three closing signals all lead to EndJob. From
 * there the page turns into a list: AddCreatedImage checks the file and appends its drives to the
 * program-wide list, ListCreatedImage shows them as rows, and OnDriveSelection puts the chosen row
 * into the gApp fields for the selected drive and its segment. JobRunning guards selection and
 * leaving until the job is over.
 */
#include "imaging/ImageCreationWdgt.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "core/window/WindowHelpers.h"
#include "disk/DriveList.h"
#include "disk/DrivePurge.h"
#include "disk/DriveRecords.h"
#include "disk/ImageVolumes.h"
#include "imaging/ImageVolumeUnlock.h"
#include "ui/kit/LostBackButton.h"
#include "imaging/engine/ImageSources.h"
#include "imaging/engine/ImageTrailer.h"
#include "platform/Platform.h"
#include "platform/SettingsStore.h"
#include "saving/ScanInfoRecentList.h"
#include "ui/kit/CustomHeader.h"
#include "ui/kit/DeepScanSwitch.h"
#include "ui/kit/KitStyles.h"
#include "ui/kit/ExtendedMessageDlg.h"
#include "ui/kit/ImageCreatedMessageDlg.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/KitGeometry.h"
#include "ui/kit/KitLabels.h"
#include "ui/kit/KitList.h"
#include "ui/kit/ListPagePresses.h"
#include "ui/kit/MsgIconKind.h"
#include "ui/kit/QRoundProgressBar.h"
#include "ui/kit/ResultViews.h"
#include "ui/main/CustomScanWidget.h"
#include "ui/main/CustomZozozudiOptionWidget.h"
#include "ui/main/FloatingPanels.h"
#include "ui/main/MainWindow.h"
#include "ui/setup/DriveTileBuilder.h"
#include "ui/setup/RecoverFromWdgt.h"
#include "ui/setup/SetupPageFrame.h"
#include "ui/setup/SetupPictures.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMutexLocker>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextEdit>
#include <QTreeWidgetItem>

#include <limits>
#include <memory>

namespace {

// Count handed to the picture loader in OnImageRotateStart, to be kept in step with the numbered
// pictures in each theme's folder.
constexpr int kImagingFrames = 10;
// These two names are where the history of image paths lives in the settings store; under other
// names, earlier entries would no longer be found.
const QString kImagingArray = QStringLiteral("Imaging");
const QString kImagingCount = QStringLiteral("ImagingCount");

// Indents a text with leading blanks: Blank(3, "12 GB") gives "12 GB" after three blanks. Text
// read back from a padded cell has to be trimmed, as OnDriveSelection does with the path.
QString Blank(int count, const QString &text)
{
    return QString(count, QLatin1Char(' ')) + text;
}

// The result is a folder name inside resource paths, so it must not be translated. Any theme other
// than Dark and Light falls back to Vibrant.
QString ThemeName()
{
    switch (gApp.Theme) {
    case ThemeDark: return QStringLiteral("Dark");
    case ThemeLight: return QStringLiteral("Light");
    default: return QStringLiteral("Vibrant");
    }
}

// A picture of the Res folder: `vibrant` in Vibrant, `plain` in the others.
QString ResPicture(const QString &vibrant, const QString &plain)
{
    if (gApp.Theme == ThemeVibrant)
        return QStringLiteral(":/images/Res/Rainbow/") + vibrant;
    return ThemeGroupPicture("Res", plain);
}

QLabel *TextLabel(QWidget *parent, const char *name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setFont(QFont(QStringLiteral("Roboto"), 10));
    // Fixes the smallest and the largest height alike, so a label that is to wrap over several
    // lines needs both opened again, as BuildPage does for the path line.
    label->setFixedHeight(Scaled(20));
    label->setAttribute(Qt::WA_TranslucentBackground);
    return label;
}

QTextCharFormat TextFormat(int points, bool bold)
{
    QTextCharFormat format;
    format.setFont(QFont(QStringLiteral("Roboto"), points, bold ? QFont::Bold : QFont::Normal));
    return format;
}

// True for an image file as a whole. A volume found inside a disk image has the kind
// DriveKindImageVolume and does not count here; callers test for that one separately.
bool IsImageDriveKind(quint8 kind)
{
    return kind == DriveKindDiskImage || kind == DriveKindVolumeImage || kind == DriveKindRemovableDiskImage;
}

QString ProductName()
{
    // The product is asked before the edition, so with ProductPhotoRecovery an EditionCode of 6 or
    // 7 makes no difference to the name.
    if (gApp.Product == ProductPhotoRecovery)
        return QStringLiteral("Lumarine");
    if (gApp.EditionCode == 6)
        return QStringLiteral("Corvanta");
    if (gApp.EditionCode == 7)
        return QStringLiteral("Tessarch");
    return QStringLiteral("Salvorix");
}

// The 42 signature characters at the trailer of `file`; empty when the
// file is shorter than a trailer.
QByteArray StoredSignature(QFile &file)
{
    const qint64 size = file.size();
    // The trailer is the last kImageTrailerBytes of the file and the signature starts 140 bytes
    // into it. The size test comes first because a shorter file would give a position before its
    // start.
    if (size < kImageTrailerBytes || !file.seek(size - kImageTrailerBytes + 140))
        return QByteArray();
    return file.read(kImageSignatureBytes);
}

} // namespace

// --- Construction ------------------------------------------------------------------------------

ImageCreationWdgt::ImageCreationWdgt(QWidget *parent) : QMainWindow(parent)
{
    PrepareSetupForm(this, QStringLiteral("ImageCreatedWidget"));
    // Gives the page its starting size; the two lines after it keep that as the minimum and lift
    // the maximum again, so the page can grow with the main window.
    setFixedSize(QSize(Scaled(1050), Scaled(553)));
    setMinimumSize(Scaled(1050), Scaled(553));
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // Everything below works on the widgets made here, so this call has to stay ahead of the
    // others.
    BuildPage();
    ConnectSignals();
    RetranslatePage();
    ApplyLanguageGeometry();
    ApplyBackButtonStyle();
    ApplyThemePalette();
    ApplyScrollBarStyle();
    ApplyDeepScanDefault();
    // The list, its hint and the switch belong to the time after a job and stay hidden until
    // EndJob and OnDriveSelection show them.
    for (QWidget *hidden : std::initializer_list<QWidget *>{m_pTree, m_pHintLabel, m_pDeepScanRow})
        hidden->hide();
    setWindowFlags(Qt::FramelessWindowHint);
}

ImageCreationWdgt::~ImageCreationWdgt()
{
    // Cut off first, so that signals from the ending threads do not start work on a page that is
    // being taken down.
    m_imageThread.disconnect(this);
    m_animation.disconnect(this);
    if (m_imageThread.isRunning()) {
        // The flag asks the copy to stop and wait() blocks until the thread has ended. Destroying
        // a QThread that still runs would bring the program down.
        gApp.ScanStopRequested = 1;
        m_imageThread.wait();
    }
}

void ImageCreationWdgt::BuildPage()
{
    m_pBackButton = new MyButton(this);
    m_pBackButton->setObjectName(QStringLiteral("BackButton"));
    m_pBackButton->setFocusPolicy(Qt::NoFocus);

    m_pTitleLabel = CreatePageHeading(this, true);
    m_pTitleLabel->setObjectName(QStringLiteral("TitleLabel"));
    m_pTitleLabel->setAlignment(Qt::AlignCenter);

    m_pBusyLabel = CreateBusyPicture(this, "BusyLabel");

    m_pDiskCaption = TextLabel(this, "DiskCaption");
    m_pDiskValue = TextLabel(this, "DiskValue");
    m_pStartCaption = TextLabel(this, "StartSectorCaption");
    m_pStartValue = TextLabel(this, "StartSectorValue");
    m_pEndCaption = TextLabel(this, "EndSectorCaption");
    m_pEndValue = TextLabel(this, "EndSectorValue");
    m_pSectorLine = TextLabel(this, "SectorLine");
    m_pPathLine = TextLabel(this, "PathLine");
    m_pPathLine->setWordWrap(true);
    // The wrapped path needs more than the single line TextLabel allows: at least 40 high, with
    // the upper limit removed, so a long path can push the row taller.
    m_pPathLine->setMinimumSize(Scaled(730), Scaled(40));
    m_pPathLine->setMaximumHeight(QWIDGETSIZE_MAX);
    m_pHintLabel = TextLabel(this, "HintLabel");
    m_pHintLabel->setWordWrap(true);
    m_pHintLabel->setFixedHeight(Scaled(30));

    m_pTree = new MyTreeWidget(this);
    m_pTree->setObjectName(QStringLiteral("ImageVolumeTree"));
    // The ID column gets no width in this table, but its text matters: OnDriveSelection reads it
    // to find the drive behind a row.
    m_pHeader = InstallListHeader(m_pTree, 5, {ImageColumnId},
                                  {{ImageColumnName, 400},
                                   {ImageColumnSize, 90},
                                   {ImageColumnFileSystem, 100},
                                   {ImageColumnPath, 100}});
    m_pHeader->setObjectName(QStringLiteral("ImageVolumeHeader"));
    m_pHeader->setFont(QFont(QStringLiteral("Roboto"), 10));
    m_pHeader->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_pTree->setFrameShape(QFrame::NoFrame);
    m_pTree->setUniformRowHeights(true);
    m_pTree->setFont(QFont(QStringLiteral("Roboto"), 10));
    m_pTree->setTextElideMode(Qt::ElideMiddle);
    m_pTree->setMinimumWidth(Scaled(255));
    m_pTree->setFocusPolicy(Qt::StrongFocus);
    m_pTree->setSelectionMode(QAbstractItemView::SingleSelection);
    // Rows must not be edited, since the id and the path are read back from their text.
    m_pTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pTree->setIconSize(QSize(Scaled(26), Scaled(26)));

    m_pDeepScanRow = BuildDeepScanRow();

    auto *lines = new QGridLayout;
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(0);
    lines->addWidget(m_pDiskCaption, 0, 0);
    lines->addWidget(m_pDiskValue, 0, 1);
    lines->addWidget(m_pStartCaption, 1, 0);
    lines->addWidget(m_pStartValue, 1, 1);
    lines->addWidget(m_pEndCaption, 2, 0);
    lines->addWidget(m_pEndValue, 2, 1);
    // The third column stays empty and takes the spare width, which keeps captions and values side
    // by side at the left.
    lines->setColumnStretch(2, 1);

    auto *body = new QGridLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    body->addWidget(m_pBackButton, 0, 0, Qt::AlignLeft);
    body->addWidget(m_pTitleLabel, 1, 0);
    body->setRowMinimumHeight(1, qMax(0, Scaled(30) - Scaled(25)));
    body->setRowMinimumHeight(2, Scaled(10));
    body->addWidget(m_pBusyLabel, 3, 0, Qt::AlignHCenter);
    body->setRowMinimumHeight(4, Scaled(10));
    body->addLayout(lines, 5, 0);
    body->setRowMinimumHeight(6, Scaled(10));
    body->addWidget(m_pSectorLine, 7, 0);
    body->setRowMinimumHeight(8, Scaled(10));
    body->addWidget(m_pPathLine, 9, 0);
    body->addWidget(m_pHintLabel, 10, 0);
    body->setRowMinimumHeight(11, Scaled(10));
    body->addWidget(m_pTree, 12, 0);
    // The tree's row takes the spare height; the other rows keep to their contents or their
    // minimum.
    body->setRowStretch(12, 1);
    body->setRowMinimumHeight(13, Scaled(100));
    body->addWidget(m_pDeepScanRow, 14, 0);
    body->setRowMinimumHeight(15, Scaled(40));
    // Fills in the background label and the spacer through the pointers passed, so the label can
    // be used from the next line on and not before.
    InstallPageFrame(this, body, &m_pBackgroundLabel, &m_pMaximizedSpacer);
    m_pBackgroundLabel->setAttribute(Qt::WA_TranslucentBackground);
}

QFrame *ImageCreationWdgt::BuildDeepScanRow()
{
    auto *row = new QFrame(this);
    row->setObjectName(QStringLiteral("DeepScanFrame"));
    row->setFixedHeight(Scaled(19));
    row->setAttribute(Qt::WA_TranslucentBackground);

    // Also sets m_pDeepScanGroove, which the layout call at the end of this method needs.
    m_pDeepScanSwitch = CreateDeepScanSwitch(row, m_pDeepScanGroove);

    m_pDeepScanLabel = new QLabel(row);
    m_pDeepScanLabel->setObjectName(QStringLiteral("DeepScanLabel"));
    m_pDeepScanLabel->setFont(QFont(QStringLiteral("Roboto"), 10));
    m_pDeepScanLabel->setAlignment(Qt::AlignVCenter);
    m_pDeepScanLabel->setAttribute(Qt::WA_TranslucentBackground);

    LayOutDeepScanRow(row, m_pDeepScanGroove, m_pDeepScanLabel);
    return row;
}

void ImageCreationWdgt::ConnectSignals()
{
    QCreateImageThread *thread = &m_imageThread;
    // The thread reports by signals and touches no widget of the page. The last three connections
    // are the ways a job can end, and each of their slots calls EndJob.
    connect(thread, &QCreateImageThread::CreateImageDisplayLable, this,
            &ImageCreationWdgt::CreateImageDisplayLableForDisk);
    connect(thread, &QCreateImageThread::MaximumCreateImageProgress, this,
            &ImageCreationWdgt::CreateImageMaxProgressForDisk);
    connect(thread, &QCreateImageThread::CreateImageProgressValue, this, &ImageCreationWdgt::CreateImageProgValForDisk);
    connect(thread, &QCreateImageThread::CreateImageSectorRead, this, &ImageCreationWdgt::CreateImageSectorReadForDisk);
    connect(thread, &QCreateImageThread::OnCreateImageSuccess, this, &ImageCreationWdgt::OnCreateImageSuccessResult);
    connect(thread, &QCreateImageThread::OnCreateImageAbort, this, &ImageCreationWdgt::OnCreateImageAbortResult);
    connect(thread, &QCreateImageThread::OnCreateImageFailed, this, &ImageCreationWdgt::OnCreateImageFailedResult);

    if (gApp.MainWnd && gApp.MainWnd->ScanBar) {
        CustomScanWidget *bar = gApp.MainWnd->ScanBar;
        // StartImaging makes this connection again with Qt::UniqueConnection, which Qt skips if it
        // exists already. A second copy would ask the abort question twice for one click.
        connect(bar->StopButtonOnOther, &QPushButton::clicked, this, &ImageCreationWdgt::OnStop);
        connect(bar->StopButtonOnOther, &QPushButton::pressed, this, &ImageCreationWdgt::OnMousePressed);
    }
    connect(m_pBackButton, &QPushButton::clicked, this, &ImageCreationWdgt::OnBackPage);
    connect(m_pTree, &QTreeWidget::itemClicked, this, &ImageCreationWdgt::OnDriveSelection);
    connect(m_pDeepScanSwitch, &DeepScanSwitch::toggled, this, &ImageCreationWdgt::OnSetSliderImage);
    connect(&m_animation, &ThreadScanAnimation::ImageRotateStart, this, &ImageCreationWdgt::OnImageRotateStart);
    connect(&m_animation, &ThreadScanAnimation::SetImageAtIndex, this, &ImageCreationWdgt::OnSetImageAtIndex);
    connect(&m_animation, &ThreadScanAnimation::ImageRotateFinish, this, &ImageCreationWdgt::OnImageRotateFinish);

    ConnectListPresses(this, m_pHeader, m_pTree);
    ConnectScrollBarPresses(this, m_pTree);
    connect(m_pBackButton, &MyButton::MousePressed, this, &ImageCreationWdgt::OnMousePressed);
    connect(m_pDeepScanSwitch, &DeepScanSwitch::SliderPressed, this, &ImageCreationWdgt::OnMousePressed);
}

// Three states together close the gaps: the global flag, the thread itself, and the time between
// the thread's end and EndJob, which only m_jobEnded covers. Nothing in this class sets
// ScanRunning back to 0, yet it has to be 0 before EndJob lists the image, because
// OnDriveSelection does nothing while this is true.
bool ImageCreationWdgt::JobRunning() const
{
    return gApp.ScanRunning.load() != 0 || m_imageThread.isRunning() || !m_jobEnded;
}

QRect ImageCreationWdgt::MainWindowArea() const
{
    // Without a main window the page's own area is used, mapped to screen coordinates because
    // dialogs are placed on the screen.
    return gApp.MainWnd ? static_cast<QWidget *>(gApp.MainWnd)->geometry()
                        : QRect(mapToGlobal(QPoint(0, 0)), size());
}

// --- Language and theme -------------------------------------------------------------------------

void ImageCreationWdgt::RetranslatePage()
{
    setWindowTitle(QString());
    // A change of language can come in the middle of a job, so the title is chosen by state and
    // not reset to one text.
    SetTitle(JobRunning() ? tr("Creating Image") : tr("Recover From Image"));
    m_pHintLabel->setText(tr("Select an image to scan and recover files."));
    // The order of these texts is the order of the columns and has to agree with the ImageColumn
    // values. The blanks line the headings up with the padded cells.
    m_pTree->setHeaderLabels({Blank(7, tr("Name")), QStringLiteral("ID"), Blank(4, tr("Size")),
                              Blank(4, tr("File System")), Blank(4, tr("Path"))});
    m_pDiskCaption->setText(tr("Disk:"));
    m_pStartCaption->setText(tr("Start Sector:"));
    m_pEndCaption->setText(tr("End Sector:"));
    m_pDeepScanLabel->setText(tr("Deep Scan"));
    m_pDeepScanRow->setToolTip(tr("Enable in case of a severe corruption for a thorough scan"));
    m_pBackButton->setToolTip(tr("Go back"));
}

void ImageCreationWdgt::ApplyLanguageGeometry()
{
    // German and Italian as the other imaging pages; French keeps the two blanks.
    ApplyLostBackButtonText(m_pBackButton, tr("Back"), false);
    SizeDeepScanCaption(m_pDeepScanLabel, ActiveLanguage());
}

void ImageCreationWdgt::changeEvent(QEvent *event)
{
    // Qt sends this event when a translator is installed or removed. The texts are set before the
    // sizes, and the base class gets the event in any case.
    if (event->type() == QEvent::LanguageChange) {
        RetranslatePage();
        ApplyLanguageGeometry();
    }
    QMainWindow::changeEvent(event);
}

void ImageCreationWdgt::SetTitle(const QString &text)
{
    m_pTitleLabel->setText(text);
    m_pTitleLabel->setFont(QFont(QStringLiteral("Roboto"), 16));
    m_pTitleLabel->setFixedHeight(Scaled(30));
}

void ImageCreationWdgt::ApplyBackButtonStyle()
{
    ApplyLostBackButtonStyle(m_pBackButton);
}

void ImageCreationWdgt::ApplyThemePalette()
{
    // Light is the one theme with dark text here; Dark and Vibrant share white.
    const bool light = gApp.Theme == ThemeLight;
    SetLabelTextColour(m_pTitleLabel, light ? QColor(19, 19, 19) : QColor(255, 255, 255));
    for (QLabel *label : {m_pHintLabel, m_pDiskCaption, m_pDiskValue, m_pStartCaption, m_pStartValue, m_pEndCaption,
                          m_pEndValue, m_pSectorLine, m_pPathLine})
        SetLabelTextColour(label, light ? QColor(0, 0, 0) : QColor(255, 255, 255));
    ApplyDeepScanLabelPalette();
}

// Separate from ApplyThemePalette because the caption has its own grey in the Light theme and
// OnDriveSelection applies it again each time it shows the row.
void ImageCreationWdgt::ApplyDeepScanLabelPalette()
{
    SetLabelTextColour(m_pDeepScanLabel, gApp.Theme == ThemeLight ? QColor(80, 80, 80) : QColor(255, 255, 255));
}

void ImageCreationWdgt::ApplyScrollBarStyle()
{
    SetThemeListSheets(m_pTree, 99, 81);
}

// --- Deep Scan switch ---------------------------------------------------------------------------

void ImageCreationWdgt::ApplyDeepScanDefault()
{
    // The switch starts on for the edition codes 6 and 7 and off for the rest. Since this runs on
    // each new selection as well, a setting the user made for one row does not carry over to the
    // next.
    const bool on = gApp.EditionCode == 6 || gApp.EditionCode == 7;
    m_pDeepScanSwitch->setValue(on ? 100 : 0);
    gApp.DeepScanSelected = on ? 1 : 0;
    OnSetSliderImage();
}

void ImageCreationWdgt::OnSetSliderImage()
{
    // The switch is a slider from which on or off is read at the middle: 49 is off, 50 is on, and
    // ApplyDeepScanDefault uses the two ends, 0 and 100.
    ApplyDeepScanSwitchState(m_pDeepScanSwitch, m_pDeepScanGroove, m_pDeepScanSwitch->value() >= 50);
    m_pDeepScanLabel->setText(tr("Deep Scan"));
    m_pDeepScanRow->setFixedHeight(Scaled(19));
}

// --- The job ------------------------------------------------------------------------------------

void ImageCreationWdgt::ResetPage()
{
    // Takes the page back to the state before a result. Clearing the tree deletes the rows of the
    // last image, while the drives behind them stay in the drive list.
    m_pTree->clear();
    m_pTree->hide();
    m_pHintLabel->hide();
    ApplyDeepScanDefault();
    m_pDeepScanRow->hide();
}

void ImageCreationWdgt::ShowProgressLines(bool shown)
{
    for (QWidget *widget : std::initializer_list<QWidget *>{m_pBusyLabel, m_pDiskCaption, m_pDiskValue,
                                                             m_pStartCaption, m_pStartValue, m_pEndCaption,
                                                             m_pEndValue, m_pSectorLine, m_pPathLine})
        widget->setVisible(shown);
}

void ImageCreationWdgt::StartImaging(const QString &imagePath, const QString &rangeStart, const QString &rangeEnd)
{
    SetTitle(tr("Creating Image"));
    CreatedImagePath = imagePath;
    // An empty path or a job already running ends here, before the scan bar, the range or the
    // thread is touched.
    if (imagePath.isEmpty() || JobRunning())
        return;
    ResetPage();
    m_pDiskCaption->setText(tr("Disk:"));
    for (QLabel *label : {m_pDiskValue, m_pStartValue, m_pEndValue, m_pSectorLine})
        label->clear();
    // A still picture for the time until the animation thread asks for its first frame.
    m_pBusyLabel->setPixmap(
        QPixmap(QStringLiteral(":/images/RecoverAnimation/LostVolume/%1/1.png").arg(ThemeName())));
    m_pPathLine->setText(tr("Saving image at: ") + imagePath);
    ShowProgressLines(true);

    if (gApp.MainWnd) {
        if (CustomScanWidget *bar = gApp.MainWnd->ScanBar) {
            // The bar may be built after the page: the Stop button is tied here too.
            connect(bar->StopButtonOnOther, &QPushButton::clicked, this, &ImageCreationWdgt::OnStop,
                    Qt::UniqueConnection);
            // Stop is the one control left on the bar during imaging; the pause button goes
            // because this page has no pausing.
            bar->StopButtonOnOther->show();
            bar->StopButtonOnOther->setEnabled(true);
            bar->StopButtonOnResult->hide();
            bar->PauseButton->hide();
        }
        // The About action and the options stay disabled for the length of the job; EndJob calls
        // RestoreChromeAfterJob on the main window when it is over.
        if (gApp.MainWnd->AboutAction)
            gApp.MainWnd->AboutAction->setEnabled(false);
        if (gApp.MainWnd->OptionMenu)
            gApp.MainWnd->OptionMenu->DisableOptions();
    }

    bool ok = false;
    // The range is kept here in 64 bits, for the sector labels and for the total in the result
    // message. Text that is not a number, such as an empty string, counts as 0.
    m_rangeStart = rangeStart.toLongLong(&ok);
    if (!ok)
        m_rangeStart = 0;
    m_rangeEnd = rangeEnd.toLongLong(&ok);
    if (!ok)
        m_rangeEnd = 0;
    // From here until EndJob the page counts as busy, even if the thread fails at once and is no
    // longer running.
    m_jobEnded = false;
    gApp.ScanRunning = 1; // the animation runs while the job does
    // Started after the flag is set; the other way round, the animation could find no job running
    // and end at once.
    m_animation.StartAnimation();
    // The copy takes its range from this call, so it has to come before StartImageCopy.
    m_imageThread.SetSectorRange(rangeStart, rangeEnd);
    m_imageThread.StartImageCopy(imagePath);

    // The path enters the history as soon as the copy has been started, so jobs that later fail or
    // are aborted are listed too. If the store cannot be opened the entry is skipped and the job
    // goes on.
    const std::unique_ptr<platform::SettingsStore> store = platform::Settings().Open(UserStoreLocation(gApp.Product));
    if (store)
        AddToImagingHistory(*store, imagePath);
}

void ImageCreationWdgt::AddToImagingHistory(platform::SettingsStore &store, const QString &imagePath)
{
    AddRecentScanInfo(store, imagePath, kImagingArray, kImagingCount);
}

void ImageCreationWdgt::CreateImageDisplayLableForDisk(const QString &sourceName, quint32 firstSector,
                                                       quint32 endSector, quint32)
{
    // The caption follows the kind of the source drive. It stays empty when no drive is selected
    // or its kind has no case below.
    QString caption;
    if (const Drive *drive = gApp.SelectedDrive) {
        switch (drive->Kind) {
        case DriveKindFixedDisk: caption = tr("Physical Disk:"); break;
        case DriveKindVolume:
        case DriveKindLinuxVolume:
        case DriveKindMacPartition:
        case DriveKindApfsVolume:
        case DriveKindNasBtrfsVolume: caption = tr("Local Disk:"); break;
        case DriveKindRemovableDisk: caption = tr("Removable Disk:"); break;
        case DriveKindOpticalDisc: caption = tr("CD:"); break;
        default: break;
        }
    }
    m_pDiskCaption->setText(caption);
    m_pDiskValue->setText(QLatin1Char(' ') + sourceName);
    // The thread's numbers carry 32 bits; the range the page started is whole.
    const bool whole = quint32(m_rangeStart) == firstSector && quint32(m_rangeEnd) == endSector;
    // Example: an end of 5000000000 reaches this slot as 705032704, its lower 32 bits. The same
    // cut applied to m_rangeEnd gives 705032704 too, so if the start agrees as well, the full
    // number is shown. If either differs, both labels show what the thread sent.
    m_pStartValue->setText(QLatin1Char(' ') + QString::number(whole ? m_rangeStart : qint64(firstSector)));
    m_pEndValue->setText(QLatin1Char(' ') + QString::number(whole ? m_rangeEnd : qint64(endSector)));
}

void ImageCreationWdgt::CreateImageMaxProgressForDisk(quint32 maximum)
{
    if (!gApp.MainWnd || !gApp.MainWnd->ScanBar)
        return;
    QRoundProgressBar *ring = gApp.MainWnd->ScanBar->m_pProgressBar;
    ring->SetStartAngle(-90);
    ring->SetDecimalCount(0);
    // The maximum is set before the value, so the ring starts from zero on the new scale.
    ring->setMaximum(double(maximum));
    ring->setValue(0);
}

void ImageCreationWdgt::CreateImageProgValForDisk(quint32 value)
{
    if (gApp.MainWnd && gApp.MainWnd->ScanBar)
        gApp.MainWnd->ScanBar->m_pProgressBar->setValue(double(value));
}

void ImageCreationWdgt::CreateImageSectorReadForDisk(const QString &position, const QString &)
{
    m_pSectorLine->setText(position);
}

void ImageCreationWdgt::OnStop()
{
    // The stop button sits on the main window's scan bar and not on this page, so a click while
    // the page is hidden or idle is none of its business.
    if (!isVisible() || !JobRunning())
        return;
    gApp.DialogParent = gApp.MainWnd;
    ExtendedMessageDlg dialog(gApp.GetCurrentPageId(), MsgIconQuestion, this);
    dialog.setObjectName(QStringLiteral("AbortImagingQuestion"));
    CenterWidgetOnRect(&dialog, MainWindowArea());
    dialog.SetTitle(tr("Abort Imaging"));
    // The question is written as text blocks into the dialog's edit field: an empty block for
    // spacing, a bold sentence, a blank line, then the question itself.
    dialog.textEdit->clear();
    dialog.textEdit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QTextCursor cursor = dialog.textEdit->textCursor();
    cursor.insertBlock();
    cursor.insertText(tr("Imaging process cannot be resumed from the current stage."), TextFormat(11, true));
    cursor.insertBlock();
    cursor.insertBlock();
    cursor.insertText(tr("Do you wish to abort the imaging process?"), TextFormat(10, false));
    dialog.ProceedButton->hide();
    dialog.CancelButton->hide();
    dialog.YesButton->show();
    dialog.NoButton->show();
    // The question runs its own event loop, so the thread's signals are still handled behind it
    // and the job may reach EndJob before the user answers. The answer is read from the button's
    // checked state, not from the result of exec().
    dialog.exec();
    // A job that ended while the question was open leaves no stop behind.
    if (dialog.YesButton->isChecked() && m_imageThread.isRunning())
        gApp.ScanStopRequested = 1;
}

void ImageCreationWdgt::OnCreateImageSuccessResult()
{
    // A write that failed on the way ends the job as a failure.
    if (gApp.ImagingWriteFailed)
        EndJob(JobEnd::Failed, tr("The image could not be written completely. The destination may be full."));
    else
        EndJob(JobEnd::Success, QString());
}

void ImageCreationWdgt::OnCreateImageAbortResult()
{
    // A failed write also outranks a stop by the user, so that the message names the trouble with
    // the destination and not just the abort.
    if (gApp.ImagingWriteFailed)
        EndJob(JobEnd::Failed, tr("The image could not be written completely. The destination may be full."));
    else
        EndJob(JobEnd::Aborted, QString());
}

void ImageCreationWdgt::OnCreateImageFailedResult(const QString &reason)
{
    // The thread's reason becomes the first line of the result message, above the count of sectors
    // written.
    EndJob(JobEnd::Failed, reason);
}

void ImageCreationWdgt::EndJob(JobEnd end, const QString &reason)
{
    // The thread clears its running flag just after its last signal.
    m_imageThread.wait();
    // Has to come before ShowCreatedImage: until this is set JobRunning stays true, and
    // OnDriveSelection would refuse to select the new row.
    m_jobEnded = true;
    if (gApp.MainWnd && gApp.MainWnd->ScanBar) {
        CustomScanWidget *bar = gApp.MainWnd->ScanBar;
        bar->StopButtonOnOther->hide();
        bar->StopButtonOnResult->hide();
        bar->PauseButton->hide();
    }
    SetTitle(tr("Recover From Image"));
    ShowProgressLines(false);
    // The progress lines have just been hidden, so the list and its hint now take over the page.
    m_pHintLabel->show();
    m_pTree->show();
    if (gApp.MainWnd && gApp.MainWnd->ScanBar) {
        CustomScanWidget *bar = gApp.MainWnd->ScanBar;
        bar->ProgressFrame->hide();
        bar->m_pActionButton->SetItemId(10);
        bar->SetMode(10);
        bar->m_pActionButton->show();
        bar->show();
    }

    // Done for every outcome, not just for success. After an abort or a failure the file may lack
    // a valid trailer, and then AddCreatedImage shows its own message about the image.
    ShowCreatedImage(CreatedImagePath);

    if (gApp.MainWnd)
        gApp.MainWnd->RestoreChromeAfterJob();
    ShowJobResult(end, reason);
}

void ImageCreationWdgt::ShowJobResult(JobEnd end, const QString &reason)
{
    gApp.DialogParent = gApp.MainWnd;
    // Created on the heap with WA_DeleteOnClose because show() returns at once; a dialog on the
    // stack would be gone at the end of this method.
    auto *dialog = new ImageCreatedMessageDlg(gApp.GetCurrentPageId(), this);
    dialog->setObjectName(QStringLiteral("ImagingResult"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    CenterWidgetOnRect(dialog, MainWindowArea());
    QString title;
    QString text;
    switch (end) {
    case JobEnd::Success:
        title = tr("Imaging Successful");
        text = tr("Image created successfully.");
        break;
    case JobEnd::Aborted:
        title = tr("Imaging Aborted");
        text = tr("Image Aborted.");
        break;
    case JobEnd::Failed: {
        title = tr("Imaging Failed");
        // The end of the range is not part of it: a start of 2048 and an end of 6144 make 4096
        // sectors. An end below the start counts as 0 and not as a negative total.
        const qint64 total = qMax<qint64>(0, m_rangeEnd - m_rangeStart);
        text = reason + QLatin1Char('\n')
               + tr("Sectors written: %1 of %2.").arg(m_imageThread.SectorsCopied()).arg(total);
        break;
    }
    }
    dialog->TitleTextLabel()->setText(title);
    dialog->textEdit->clear();
    QTextCursor cursor = dialog->textEdit->textCursor();
    cursor.insertBlock();
    cursor.insertText(text, TextFormat(10, false));
    if (gApp.MainWnd) {
        // repaint() draws at once and does not wait for the event loop, so the page already shows
        // its finished state behind the dialog.
        gApp.MainWnd->repaint();
        repaint();
        if (gApp.MainWnd->isVisible())
            RaiseVisibleTopWindows();
    } else {
        repaint();
    }
    // Modality has to be set before the dialog is shown, since Qt does not apply a change to a
    // visible window.
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
}

// --- The created image --------------------------------------------------------------------------

void ImageCreationWdgt::ShowCreatedImage(const QString &imagePath)
{
    ApplyDeepScanDefault();
    m_pDeepScanRow->hide();
    // The list is read from gApp.DriveList afterwards, so the image has to be appended before
    // ListCreatedImage runs. The return value is not used.
    AddCreatedImage(imagePath);
    ListCreatedImage();
}

bool ImageCreationWdgt::AddCreatedImage(const QString &imagePath)
{
    // True is returned on every path, for an empty path and a refused image as well, so the value
    // does not tell whether a drive was added.
    if (imagePath.isEmpty())
        return true;
    gApp.DialogParent = gApp.MainWnd;
    // Each refusal goes through this one place: it shows a warning with its reason and gives the
    // caller the value to return.
    const auto refuse = [this](const QString &text) {
        gApp.ShowSmallMessageDlg(MsgIconWarning, tr("Invalid Image"), QLatin1Char('\n') + text, 1, MainWindowArea(),
                                 this);
        return true;
    };
    QFile file(imagePath);
    // The ending is compared by case, so "disk.img" passes and "disk.IMG" does not. With the wrong
    // ending the file is not even opened.
    if (!imagePath.endsWith(QLatin1String(".img"), Qt::CaseSensitive) || !file.open(QIODevice::ReadOnly))
        return refuse(tr("Undefined Image Format"));
    const QByteArray signature = StoredSignature(file);
    file.close();
    // Compared before the rest of the trailer is read, so an image with another signature gets a
    // message naming the product and not the general one about the format.
    if (signature != ImageSignatureFor(gApp.Product))
        return refuse(tr("Image is not created by %1").arg(ProductName()));
    ImageTail tail = ReadImageTail(imagePath, gApp.Product);
    if (!tail.ok || !tail.source)
        return refuse(tr("Undefined Image Format"));

    // The raw pointer leaves its owner here. No return lies between this line and AppendDrive,
    // which puts the drive into the program-wide list; a new early exit in between would leak it.
    Drive *drive = tail.source.release();
    const quint32 units = tail.SectorUnits();
    drive->Next = nullptr;
    drive->Kind = tail.Type();
    drive->SetImagePath(imagePath);
    // Long names are cut to 64 characters, while the full path is kept in the image path.
    drive->SetDisplayName(QFileInfo(imagePath).fileName().left(64));
    // The text may be padded with null characters, so what follows the first one is dropped:
    // "abc", a null and "xyz" give "abc". At most 32 characters are kept.
    drive->SetDateText(tail.trailer.GetCreatedText().section(QChar(0), 0, 0).left(32));
    const bool withRecord = IsImageDriveKind(drive->Kind);
    // Whole images get their size text from the complete tail; for other kinds it is worked out
    // from the sector count in the trailer.
    drive->SetSizeText(withRecord ? ImageSizeText(tail) : FormatSizeString(0, qint64(tail.trailer.SectorCount)));
    // A drive is treated as having either a disk record or a volume record, and the sector units
    // go to the one found. The disk record is asked first.
    if (DiskRecord *disk = drive->Disk()) {
        disk->SectorUnits = units;
    } else if (VolumeRecord *volume = drive->Volume()) {
        volume->SectorUnits = units;
        // For this RawRegion value the file system fields are overwritten with a fixed set: one
        // sector each for FAT, reserved area and cluster, and no root entries.
        if (volume->RawRegion == 16) {
            volume->FsCode = 2;
            volume->FatSectors = 1;
            volume->ReservedSectors = 1;
            volume->RootEntries = 0;
            volume->ClusterSectors = 1;
            volume->RootCluster = 1;
        }
    }
    {
        // The id is taken and the drive appended under one lock, so code holding the same lock
        // does not see a number used up without its drive. With NextDriveId at 12 the drive
        // becomes 12 and the next one 13.
        QMutexLocker lock(&DriveListBuildLock());
        drive->Id = gApp.NextDriveId++;
        AppendDrive(drive);
    }
    // Just the two disk kinds are searched for volumes inside; a volume image is one volume
    // already. The image itself is in the list by now, and the lock above has been released.
    if (drive->Kind == DriveKindDiskImage || drive->Kind == DriveKindRemovableDiskImage)
        AddImageDrives(imagePath, units);
    return true;
}

QTreeWidgetItem *ImageCreationWdgt::AddRow(const Drive &drive, QTreeWidgetItem *parent)
{
    auto *row = new QTreeWidgetItem;
    const QString path = drive.GetImagePath();
    const VolumeRecord *volume = drive.Volume();
    QString icon;
    // A volume inside an image is named by its volume record and left blank without one; an image
    // is named by the display name, which AddCreatedImage sets to the file name.
    if (drive.Kind == DriveKindImageVolume) {
        const QString name = volume ? volume->GetShortName() : QString();
        row->setText(ImageColumnName, name);
        row->setToolTip(ImageColumnName, name);
        icon = ResPicture(QStringLiteral("img_DriveImageCreate.png"), QStringLiteral("img_Drive.png"));
    } else {
        row->setText(ImageColumnName, drive.GetDisplayName());
        if (drive.Kind != DriveKindVolumeImage)
            row->setToolTip(ImageColumnName, drive.GetDisplayName());
        icon = ResPicture(QStringLiteral("img_ImagingIcon.png"), QStringLiteral("img_ImageIcon.png"));
    }
    // Stored without padding, so OnDriveSelection can turn it straight back into a number.
    row->setText(ImageColumnId, QString::number(drive.Id));
    row->setText(ImageColumnSize, Blank(3, drive.GetSizeText()));
    const bool disk = drive.Kind == DriveKindDiskImage || drive.Kind == DriveKindRemovableDiskImage;
    // A disk image has no single file system, so its cell holds just a blank. Other rows show the
    // name from the volume record, if there is one.
    row->setText(ImageColumnFileSystem, disk ? Blank(1, QString()) : Blank(3, volume ? volume->GetFsName() : QString()));
    row->setText(ImageColumnPath, Blank(3, path));
    row->setIcon(ImageColumnName, QIcon(icon));
    // The path is kept beside the icon because a QIcon does not give back the name of the picture
    // it was made from.
    row->setData(ImageColumnName, Qt::UserRole, icon);
    for (int column : {ImageColumnName, ImageColumnSize, ImageColumnFileSystem, ImageColumnPath}) {
        row->setFont(column, QFont(QStringLiteral("Roboto"), 10));
        row->setSizeHint(column, QSize(Scaled(32), Scaled(32)));
    }
    row->setTextAlignment(ImageColumnSize, int(Qt::AlignRight | Qt::AlignVCenter));
    // Either call hands the row to the tree, which deletes it on clear(); the pointer returned is
    // for use until then.
    if (parent)
        parent->addChild(row);
    else
        m_pTree->addTopLevelItem(row);
    return row;
}

void ImageCreationWdgt::ListCreatedImage()
{
    m_pTree->clear();
    m_pTree->setIconSize(QSize(Scaled(26), Scaled(26)));
    Drive *image = nullptr;
    // The first image in the list is the one shown, so an image appended behind another would not
    // appear here.
    for (Drive *d = gApp.DriveList; d; d = d->Next)
        if (IsImageDriveKind(d->Kind)) {
            image = d;
            break;
        }
    if (!image)
        return;
    QTreeWidgetItem *imageRow = AddRow(*image, nullptr);
    if (image->Kind == DriveKindVolumeImage) {
        // setCurrentItem does not send itemClicked, so the selection has to be made by a direct
        // call, here and in the two places below.
        m_pTree->setCurrentItem(imageRow);
        OnDriveSelection(imageRow, 0);
        return;
    }
    const QString path = image->GetImagePath();
    QTreeWidgetItem *first = nullptr;
    for (Drive *d = gApp.DriveList; d; d = d->Next) {
        // Volumes are matched to their image by its path, which keeps volumes of another image out
        // of this branch.
        if (d->Kind != DriveKindImageVolume || d->GetImagePath() != path)
            continue;
        // Name and size are copied into the drive before AddRow, which reads the size text from
        // the drive and not from the record.
        if (const VolumeRecord *volume = d->Volume()) {
            d->SetDisplayName(volume->GetShortName());
            d->SetSizeText(volume->GetSizeText());
        }
        QTreeWidgetItem *row = AddRow(*d, imageRow);
        // The first volume found is selected at once, so the user can go on without a click. If
        // there is none, the image row itself is selected below.
        if (!first) {
            first = row;
            m_pTree->setCurrentItem(row);
            OnDriveSelection(row, 0);
        }
    }
    if (first) {
        imageRow->setExpanded(true);
    } else {
        m_pTree->setCurrentItem(imageRow);
        OnDriveSelection(imageRow, 0);
    }
}

void ImageCreationWdgt::OnDriveSelection(QTreeWidgetItem *row, int)
{
    // Does nothing while a job runs, because the copy may still be using the selection and the
    // segment.
    if (JobRunning() || !row)
        return;
    bool ok = false;
    const uint id = row->text(ImageColumnId).toUInt(&ok);
    SelectedPathText = row->text(ImageColumnPath).trimmed();
    // Cleared before the lookup, so that a row without a valid number or without a drive leaves
    // nothing selected and not the drive of the row before.
    gApp.SelectedDrive = nullptr;
    if (!ok)
        return;
    Drive *found = nullptr;
    // The kind is tested along with the id, so a physical drive or one of its volumes cannot be
    // selected from this list.
    for (Drive *d = gApp.DriveList; d; d = d->Next)
        if (d->Id == id && (IsImageDriveKind(d->Kind) || d->Kind == DriveKindImageVolume)) {
            found = d;
            break;
        }
    if (!found)
        return;
    gApp.SelectedDrive = found;
    if (IsImageDriveKind(found->Kind)) {
        // Has to be set before ReadImageRange, which returns at once in any other mode and also
        // relies on the SelectedPathText stored above.
        gApp.ImageFileMode = 1;
        ReadImageRange();
        ApplyDeepScanDefault();
        // The switch is offered for a volume image and hidden for a disk image, where the volumes
        // below it are the ones to scan in depth.
        if (found->Kind == DriveKindVolumeImage) {
            ApplyDeepScanLabelPalette();
            m_pDeepScanRow->show();
        } else {
            m_pDeepScanRow->hide();
        }
    } else {
        gApp.ImageFileMode = 0;
        const VolumeRecord *volume = found->Volume();
        // Without a volume record the segment keeps its earlier values, while the drive is still
        // selected.
        if (volume) {
            gApp.SegmentFirstSector = gApp.SegmentStart = volume->StartSector;
            gApp.SegmentEndSector = gApp.SegmentEnd = volume->EndSector;
        }
        ApplyDeepScanDefault();
        // Raw volumes are not offered the switch; for them it stays hidden at its default.
        if (IsRawImageVolume(*found)) {
            m_pDeepScanRow->hide();
        } else {
            ApplyDeepScanLabelPalette();
            m_pDeepScanRow->show();
        }
    }
    gApp.ImageFilePath = found->GetImagePath();
}

void ImageCreationWdgt::ReadImageRange()
{
    if (gApp.ImageFileMode != 1)
        return;
    QFile file(SelectedPathText);
    // This return and the ones below leave the segment fields as they were, so a file that cannot
    // be read does not empty the range.
    if (!SelectedPathText.endsWith(QLatin1String(".img"), Qt::CaseSensitive) || !file.open(QIODevice::ReadOnly))
        return;
    const qint64 size = file.size();
    if (size < kImageTrailerBytes || !file.seek(size - kImageTrailerBytes))
        return;
    // The trailer begins with the sector count in eight bytes, and a shorter read is not used.
    const QByteArray trailer = file.read(8);
    if (trailer.size() != 8)
        return;
    quint64 count = 0;
    // The lowest byte is stored first, so the loop runs backwards. For the bytes 0, 8 and six more
    // zeros, the count is 8 after index 1 and 8 * 256 + 0 = 2048 after index 0.
    for (int i = 7; i >= 0; --i)
        count = (count << 8) | quint8(trailer.at(i));
    // The count is unsigned while the segment fields take a signed number, so a value above the
    // largest qint64 is held at that limit and does not turn negative.
    const qint64 end = count > quint64(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                                            : qint64(count);
    // An image is used from its first sector to the count; both pairs of fields get the same
    // range, as they do for a volume in OnDriveSelection.
    gApp.SegmentFirstSector = gApp.SegmentStart = 0;
    gApp.SegmentEndSector = gApp.SegmentEnd = end;
}

// --- Leaving ------------------------------------------------------------------------------------

bool ImageCreationWdgt::CheckEncryptedVolume()
{
    return UnlockImageVolume(this, "ImageCreationWdgt");
}

void ImageCreationWdgt::OnBackPage()
{
    // A running job keeps the page in place; it has to be stopped or finished first.
    if (JobRunning())
        return;
    // The selection must not outlive the drives it points to.
    if (gApp.SelectedDrive && InDrivePurge(*gApp.SelectedDrive, DrivePurge::Transient))
        gApp.SelectedDrive = nullptr;
    PurgeDriveList(DrivePurge::Transient);
    // The rows carry ids of drives that the purge has just dealt with, so they go before the other
    // page is opened.
    m_pTree->clear();
    if (gApp.MainWnd && gApp.MainWnd->OptionMenu)
        gApp.MainWnd->OptionMenu->BackToCreateImage();
}

void ImageCreationWdgt::ConfirmClose()
{
    // Closing is not offered during a job; the user has to stop it first through OnStop.
    if (JobRunning())
        return;
    gApp.DialogParent = gApp.MainWnd;
    ExtendedMessageDlg dialog(gApp.GetCurrentPageId(), MsgIconQuestion, this);
    dialog.setObjectName(QStringLiteral("CloseQuestion"));
    CenterWidgetOnRect(&dialog, MainWindowArea());
    dialog.SetTitle(tr("Exit"));
    dialog.textEdit->clear();
    dialog.textEdit->setAlignment(Qt::AlignLeft);
    QTextCursor cursor = dialog.textEdit->textCursor();
    cursor.insertBlock();
    cursor.insertBlock();
    cursor.insertText(tr("Do you want to close %1 ?").arg(ProductName()), TextFormat(10, false));
    cursor.insertBlock();
    dialog.ProceedButton->hide();
    dialog.CancelButton->hide();
    dialog.YesButton->show();
    dialog.NoButton->show();
    dialog.exec();
    // The checked button is the answer, so closing the question without pressing Yes keeps the
    // program open.
    if (dialog.YesButton->isChecked())
        CloseAllAndQuit(this);
}

// --- Busy animation and presses -----------------------------------------------------------------

void ImageCreationWdgt::OnImageRotateStart()
{
    // The theme is filled in before "%1.png" is appended; in a single string, arg() would replace
    // both markers with the theme name. For the Dark theme the pattern ends in
    // "Imaging/Dark/%1.png", with its marker left for the picture number.
    m_busyPictures.Load(QStringLiteral(":/images/RecoverAnimation/Imaging/%1/").arg(ThemeName())
                            + QStringLiteral("%1.png"),
                        kImagingFrames);
}

void ImageCreationWdgt::OnSetImageAtIndex()
{
    // The pictures are handled in slots of the page, so QPixmap is used on the page's thread while
    // the animation thread just gives the beat.
    m_busyPictures.ShowNext(m_pBusyLabel);
}

void ImageCreationWdgt::OnImageRotateFinish()
{
    // The pictures are loaded afresh at each start, so they need not be kept between jobs, and the
    // next job picks up the theme then in use.
    m_busyPictures.Clear();
}

// Presses anywhere keep the floating menu and scan bar above the window.
void ImageCreationWdgt::OnMousePressed() { RaiseVisibleTopWindows(); }
