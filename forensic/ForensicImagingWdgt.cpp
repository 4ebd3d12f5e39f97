/*
 * Shows a forensic imaging case from start to end: the chosen options and live read position while
 * the image is written, then the log and the outcome. StartCaseCreation fills the details, locks
 * Back, marks the case as running and starts the animation and the case thread. The thread's
 * signals then feed the labels, the ring in the main window's scan bar and the hidden text
 * browser. OnFinishImageCreate waits for the thread, swaps the details for the log, restores the
 * main window and shows the result dialog. CaseRunning guards Back, exit, a second start and a
 * change of thread, so the flags behind it must be set and cleared in that order.
 */
#include "forensic/ForensicImagingWdgt.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "core/window/WindowHelpers.h"
#include "disk/DrivePurge.h"
#include "disk/DriveRecords.h"
#include "forensic/CasePageFrame.h"
#include "forensic/engine/ForensicImagingOptions.h"
#include "ui/kit/ExtendedMessageDlg.h"
#include "ui/kit/ImageCreatedMessageDlg.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/KitGeometry.h"
#include "ui/kit/QRoundProgressBar.h"
#include "ui/kit/KitLabels.h"
#include "ui/main/CustomScanWidget.h"
#include "ui/main/CustomZozozudiOptionWidget.h"
#include "ui/main/MainWindow.h"
#include "ui/setup/SetupPageFrame.h"
#include "ui/setup/SetupPictures.h"

#include <QAction>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QLabel>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTextCursor>


namespace {

// Handed to the frame loader together with the "%1.png" pattern, so it has to match the number of
// pictures in each theme's Imaging folder.
constexpr int kAnimationFrames = 10;
// Fixed black on white in every theme, for the value labels that carry a tooltip when their text
// is cut.
const char kToolTipStyle[] = "QToolTip{color: #000000;background-color:#FFFFFF;border-radius: 0px;}";

QFont Roboto(int points) { return QFont(QStringLiteral("Roboto"), points); }

QTextCharFormat TextFormat(int points, int weight)
{
    QTextCharFormat format;
    QFont font = Roboto(points);
    font.setWeight(weight);
    format.setFont(font);
    return format;
}

// The name is one step of a resource path, so it must match the picture folders exactly. Every
// theme other than light and dark uses the Vibrant pictures.
QString AnimationFolder()
{
    switch (gApp.Theme) {
    case ThemeLight: return QStringLiteral("Light");
    case ThemeDark: return QStringLiteral("Dark");
    default: return QStringLiteral("Vibrant");
    }
}

// The full text, or the text elided on the right with the full text as tooltip.
void SetElidedText(QLabel *label, const QString &text)
{
    // The room is the larger of the current and the minimum width, so the text is not cut shorter
    // than the layout guarantees. With 560 pixels, a text of 560 stays whole and one of 561 is
    // elided.
    const int width = qMax(label->width(), label->minimumWidth());
    const QFontMetrics metrics(label->font());
    if (metrics.horizontalAdvance(text) > width) {
        label->setText(metrics.elidedText(text, Qt::ElideRight, width));
        label->setToolTip(text);
    } else {
        label->setText(text);
        // Removes the tooltip a longer text may have left on the same label.
        label->setToolTip(QString());
    }
}

} // namespace

// --- Construction ------------------------------------------------------------------------------

ForensicImagingWdgt::ForensicImagingWdgt(QWidget *parent) : QMainWindow(parent)
{
    // A page of the main window's page area, never a window of its own.
    setWindowFlags(Qt::Widget);
    // The default source of the final result. It can be replaced from outside, and
    // OnFinishImageCreate falls back to the same call when it is empty.
    OutcomeSource = [] { return CaseCreator()->Outcome(); };
    PrepareSetupForm(this, QStringLiteral("ForensicImagingWidget"));
    setAttribute(Qt::WA_TranslucentBackground);
    // The widgets must exist before the four calls that follow, which write texts, sizes, style
    // sheets and colours into them.
    BuildPage();
    RetranslatePage();
    ApplyLanguageGeometry();
    SetThemeButtonStyle();
    SetThemePalette();
    TextBrowserFrame->hide();

    ConnectStopButton();
    // The worker's signals are raised in its own thread while the page lives in the GUI thread, so
    // Qt queues them and the slots may touch widgets.
    ConnectCaseThread(true);
    connect(&m_animation, &ThreadScanAnimation::ImageRotateStart, this, &ForensicImagingWdgt::OnImageRotateStart);
    connect(&m_animation, &ThreadScanAnimation::SetImageAtIndex, this, &ForensicImagingWdgt::OnSetImageAtIndex);
    connect(&m_animation, &ThreadScanAnimation::ImageRotateFinish, this, &ForensicImagingWdgt::OnImageRotateFinish);
    // The hint carries no window type, so with a parent the page remains a child widget.
    setWindowFlags(Qt::FramelessWindowHint);
}

// The signals are cut before the wait, so nothing emitted meanwhile reaches a page that is being
// destroyed. wait() then blocks until a running case thread has returned, because a QThread object
// must not be destroyed while it runs.
ForensicImagingWdgt::~ForensicImagingWdgt()
{
    m_animation.disconnect(this);
    m_thread->disconnect(this);
    m_thread->wait();
    m_animationFrames.Clear();
}

void ForensicImagingWdgt::BuildPage()
{
    m_pBackButton = CreateCaseBackButton(this, tr("Back"));
    m_pBackButton->setFocusPolicy(Qt::NoFocus);
    connect(m_pBackButton, &QPushButton::clicked, this, &ForensicImagingWdgt::OnBackPage);
    connect(m_pBackButton, &MyButton::MousePressed, this, &ForensicImagingWdgt::OnMousePressed);

    m_pTitleLabel = CreateCaseTitle(this);
    m_pTitleLabel->setObjectName(QStringLiteral("TitleLabel"));
    m_pTitleLabel->setFixedHeight(Scaled(30));

    m_pAnimationLabel = CreateBusyPicture(this, "AnimationLabel");

    frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setAttribute(Qt::WA_TranslucentBackground);
    // Each details label is a child of frame, so hiding or showing frame switches the whole
    // details block at once.
    auto label = [this](const char *name, int points) {
        auto *l = new QLabel(frame);
        l->setObjectName(QLatin1String(name));
        l->setFont(Roboto(points));
        l->setFrameShape(QFrame::NoFrame);
        l->setAttribute(Qt::WA_TranslucentBackground);
        return l;
    };
    CaseDetailsLabel = label("CaseDetailsLabel", 11);
    // Holds the addresses of the member pointers, so that one loop can create both labels of a
    // line and store them in the page.
    struct Row
    {
        QLabel **key;
        const char *keyName;
        QLabel **value;
        const char *valueName;
    };
    // The order here is the order on screen. A new entry also has to go into KeyLabels and
    // ValueLabels, or it misses the opacity, the sizes, the theme colour and the clearing between
    // cases.
    const Row rows[] = {
        {&CaseNumberKeyLabel, "CaseNumberKeyLabel", &CaseNumberValueLabel, "CaseNumberValueLabel"},
        {&EvidenceNumberKeyLabel, "EvidenceNumberKeyLabel", &EvidenceNumberValueLabel, "EvidenceNumberValueLabel"},
        {&ExaminerNameKeyLabel, "ExaminerNameKeyLabel", &ExaminerNameValueLabel, "ExaminerNameValueLabel"},
        {&UDKeyLabel, "UDKeyLabel", &UDValueLabel, "UDValueLabel"},
        {&NotesKeyLabel, "NotesKeyLabel", &NotesValueLabel, "NotesValueLabel"},
        {&ImageTypeKeyLabel, "ImageTypeKeyLabel", &ImageTypeValueLabel, "ImageTypeValueLabel"},
        {&CompressionKeyLabel, "CompressionKeyLabel", &CompressionValueLabel, "CompressionValueLabel"},
        {&FragmentSizeKeyLabel, "FragmentSizeKeyLabel", &FragmentSizeValueLabel, "FragmentSizeValueLabel"},
        {&HashKeyLabel, "HashKeyLabel", &HashValueLabel, "HashValueLabel"},
        {&SourceDriveKeyLabel, "SourceDriveKeyLabel", &SourceDriveValueLabel, "SourceDriveValueLabel"},
        {&PathKeyLabel, "PathKeyLabel", &PathValueLabel, "PathValueLabel"},
        {&OffsetKeyLabel, "OffsetKeyLabel", &OffsetValueLabel, "OffsetValueLabel"},
    };
    auto *grid = new QGridLayout(frame);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->addWidget(CaseDetailsLabel, 0, 0, 1, 3);
    grid->setRowMinimumHeight(1, Scaled(10));
    grid->setColumnMinimumWidth(1, Scaled(5));
    // Row 0 holds the heading and row 1 is a gap, so the twelve entries take rows 2 to 13.
    int row = 2;
    for (const Row &r : rows) {
        *r.key = label(r.keyName, 9);
        *r.value = label(r.valueName, 9);
        grid->addWidget(*r.key, row, 0);
        grid->addWidget(*r.value, row, 2);
        ++row;
    }
    grid->setColumnStretch(2, 1);
    // The first row after the last entry takes the spare height and keeps the lines together at
    // the top. It has to move down when the table grows.
    grid->setRowStretch(14, 1);
    // Works only after the loop above has filled the pointers. Each label needs an effect of its
    // own, since a graphics effect can be installed on one widget at a time and the widget then
    // owns it.
    for (QLabel *key : KeyLabels()) {
        auto *effect = new QGraphicsOpacityEffect(key);
        effect->setOpacity(0.9);
        key->setGraphicsEffect(effect);
    }
    for (QLabel *value : ValueLabels()) {
        auto *effect = new QGraphicsOpacityEffect(value);
        effect->setOpacity(0.8);
        value->setGraphicsEffect(effect);
    }
    // These six are the labels ShowCaseSummary fills through SetElidedText, so they are the ones
    // that can get a tooltip.
    for (QLabel *value : {CaseNumberValueLabel, EvidenceNumberValueLabel, ExaminerNameValueLabel, NotesValueLabel,
                          UDValueLabel, PathValueLabel})
        value->setStyleSheet(QLatin1String(kToolTipStyle));

    TextBrowserFrame = new QFrame(this);
    TextBrowserFrame->setObjectName(QStringLiteral("TextBrowserFrame"));
    TextBrowserFrame->setFrameShape(QFrame::StyledPanel);
    TextBrowserFrame->setAttribute(Qt::WA_TranslucentBackground);
    textBrowser = new QTextBrowser(TextBrowserFrame);
    textBrowser->setObjectName(QStringLiteral("textBrowser"));
    textBrowser->setFrameShape(QFrame::NoFrame);
    textBrowser->setReadOnly(true);
    textBrowser->setFont(Roboto(10));
    auto *browserGrid = new QGridLayout(TextBrowserFrame);
    browserGrid->setContentsMargins(0, 0, 0, 0);
    browserGrid->setSpacing(0);
    browserGrid->addWidget(textBrowser, 0, 0);

    auto *body = new QGridLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    body->addWidget(m_pBackButton, 0, 0, Qt::AlignLeft);
    body->setRowMinimumHeight(1, qMax(0, Scaled(30) - m_pBackButton->height()));
    body->addWidget(m_pTitleLabel, 1, 0);
    body->setRowMinimumHeight(2, Scaled(10));
    body->addWidget(m_pAnimationLabel, 3, 0, Qt::AlignHCenter);
    body->setRowMinimumHeight(4, Scaled(10));
    // The details and the log sit in neighbouring rows and take turns: one is hidden whenever the
    // other is shown, and a hidden widget takes no room in the layout.
    body->addWidget(frame, 5, 0);
    body->addWidget(TextBrowserFrame, 6, 0);
    body->setRowStretch(6, 1);
    body->setRowMinimumHeight(8, Scaled(80));
    // The call receives the addresses of the two label pointers, so the background label may be
    // used only after it.
    InstallPageFrame(this, body, &m_pBackgroundLabel, &m_pMaximizedSpacer);
    m_pBackgroundLabel->setAttribute(Qt::WA_TranslucentBackground);
}

// Runs from the constructor and again at each case start, because the scan bar may not exist the
// first time. Qt::UniqueConnection makes the repeat harmless; without it one click would ask the
// abort question several times.
void ForensicImagingWdgt::ConnectStopButton()
{
    if (!gApp.MainWnd || !gApp.MainWnd->ScanBar)
        return;
    QPushButton *stop = gApp.MainWnd->ScanBar->StopButtonOnOther;
    connect(stop, &QPushButton::clicked, this, &ForensicImagingWdgt::OnStop, Qt::UniqueConnection);
    connect(stop, &QPushButton::pressed, this, &ForensicImagingWdgt::OnMousePressed, Qt::UniqueConnection);
}

// Holds every connection between the case thread and the page. They are not unique connections, so
// connecting the same thread twice would write each log line twice; UseCaseThread therefore
// disconnects first.
void ForensicImagingWdgt::ConnectCaseThread(bool connectIt)
{
    ThreadForensicCreateCase *t = m_thread;
    if (!connectIt) {
        t->disconnect(this);
        return;
    }
    connect(t, &ThreadForensicCreateCase::OnTextWriteInBrowser, this, &ForensicImagingWdgt::TextWriteInBrowser);
    connect(t, &ThreadForensicCreateCase::FinishImageCreate, this, &ForensicImagingWdgt::OnFinishImageCreate);
    connect(t, &ThreadForensicCreateCase::CreateCaseProgressReset, this,
            &ForensicImagingWdgt::OnCreateCaseProgressReset);
    connect(t, &ThreadForensicCreateCase::MaximumCreateCaseProgress, this,
            &ForensicImagingWdgt::OnMaximumCreateCaseProgress);
    connect(t, &ThreadForensicCreateCase::CreateCaseProgressValue, this,
            &ForensicImagingWdgt::OnCreateCaseProgressValue);
    connect(t, &ThreadForensicCreateCase::CreateCaseDisplayLable, this,
            &ForensicImagingWdgt::OnCreateCaseDisplayLable);
    connect(t, &ThreadForensicCreateCase::BadSectorValue, this, &ForensicImagingWdgt::OnBadSectorValue);
    connect(t, &ThreadForensicCreateCase::CreateBadImageProgressValue, this,
            &ForensicImagingWdgt::OnCreateBadImageProgressValue);
    connect(t, &ThreadForensicCreateCase::CreateCaseSectorRead, this, &ForensicImagingWdgt::OnCreateCaseSectorRead);
}

// Swaps the thread that creates the case; null goes back to the page's own one. The page keeps a
// plain pointer and the destructor still waits on it, so a thread passed in must outlive the page
// or be replaced before it goes.
void ForensicImagingWdgt::UseCaseThread(ThreadForensicCreateCase *thread)
{
    if (CaseRunning())
        return;
    ConnectCaseThread(false);
    m_thread = thread ? thread : &m_ownThread;
    ConnectCaseThread(true);
}

bool ForensicImagingWdgt::CaseRunning() const
{
    // Three sources, because none covers the whole time alone. The global flag also covers jobs of
    // other pages. m_caseEnded closes the gap in which the thread has returned but its queued
    // finish signal has not been handled yet: isRunning() is already false there, and Back must
    // still be refused.
    return gApp.ScanRunning.load() != 0 || m_thread->isRunning() || !m_caseEnded;
}

QRect ForensicImagingWdgt::MainWindowArea() const
{
    // The dialogs are centred on this rectangle in screen coordinates. Without a main window the
    // page's own area is mapped to the screen instead.
    return gApp.MainWnd ? static_cast<QWidget *>(gApp.MainWnd)->geometry()
                        : QRect(mapToGlobal(QPoint(0, 0)), size());
}

QList<QLabel *> ForensicImagingWdgt::KeyLabels() const
{
    // Reads the member pointers at the time of the call, so it is of use only once BuildPage has
    // created the labels.
    return {CaseNumberKeyLabel, EvidenceNumberKeyLabel, ExaminerNameKeyLabel, UDKeyLabel,
            NotesKeyLabel,      ImageTypeKeyLabel,      CompressionKeyLabel,  FragmentSizeKeyLabel,
            HashKeyLabel,       SourceDriveKeyLabel,    PathKeyLabel,         OffsetKeyLabel};
}

QList<QLabel *> ForensicImagingWdgt::ValueLabels() const
{
    return {CaseNumberValueLabel, EvidenceNumberValueLabel, ExaminerNameValueLabel, UDValueLabel,
            NotesValueLabel,      ImageTypeValueLabel,      CompressionValueLabel,  FragmentSizeValueLabel,
            HashValueLabel,       SourceDriveValueLabel,    PathValueLabel,         OffsetValueLabel};
}

// --- Language and theme -------------------------------------------------------------------------

void ForensicImagingWdgt::RetranslatePage()
{
    // Sets the fixed captions and the title. The value labels are left alone; ShowCaseSummary and
    // the thread's signals fill them.
    setWindowTitle(QString());
    CaseDetailsLabel->setText(tr("Case Details:"));
    CaseNumberKeyLabel->setText(tr("<html><head/><body><p>Case Number:</p></body></html>"));
    EvidenceNumberKeyLabel->setText(tr("Evidence Number:"));
    ExaminerNameKeyLabel->setText(tr("Examiner Name:"));
    UDKeyLabel->setText(tr("Unique Description:"));
    NotesKeyLabel->setText(tr("Notes:"));
    ImageTypeKeyLabel->setText(tr("Image File Type:"));
    CompressionKeyLabel->setText(tr("Compression:"));
    FragmentSizeKeyLabel->setText(tr("Fragment Size:"));
    HashKeyLabel->setText(tr("<html><head/><body><p>Image Hash:</p></body></html>"));
    SourceDriveKeyLabel->setText(tr("<html><head/><body><p>Evidence Drive:</p></body></html>"));
    PathKeyLabel->setText(tr("Destination Path:"));
    OffsetKeyLabel->setText(tr("Reading Sectors:"));
    // A language change can arrive in the middle of a case, so the title is chosen from the
    // running state and not simply reset.
    m_pTitleLabel->setText(CaseRunning() ? tr("Creating Case") : tr("Case Summary"));
    m_pBackButton->setToolTip(tr("Go back"));
}

void ForensicImagingWdgt::ApplyLanguageGeometry()
{
    frame->setMinimumSize(Scaled(731), Scaled(361));
    TextBrowserFrame->setMinimumSize(Scaled(731), Scaled(361));
    CaseDetailsLabel->setMinimumWidth(Scaled(141));
    CaseDetailsLabel->setFixedHeight(Scaled(22));
    for (QLabel *key : KeyLabels()) {
        key->setMinimumWidth(Scaled(158));
        key->setFixedHeight(Scaled(22));
    }
    for (QLabel *value : ValueLabels()) {
        // This minimum is also the least width SetElidedText counts on when it cuts a value.
        value->setMinimumWidth(Scaled(560));
        value->setFixedHeight(Scaled(22));
    }
    // The Back text is set here and not in RetranslatePage, so a language change needs both calls.
    ApplyCaseBackButtonText(m_pBackButton, tr("Back"));
}

void ForensicImagingWdgt::changeEvent(QEvent *event)
{
    // Qt sends this event when a translator is installed or removed. The base class gets every
    // event afterwards, this one included.
    if (event->type() == QEvent::LanguageChange) {
        RetranslatePage();
        ApplyLanguageGeometry();
    }
    QMainWindow::changeEvent(event);
}

void ForensicImagingWdgt::SetThemeButtonStyle()
{
    ApplyCaseBackButtonStyle(m_pBackButton);
    // The starting colours serve every theme other than light and dark.
    const char *border = "#707070";
    const char *text = "#AAA6A5";
    if (gApp.Theme == ThemeLight) {
        border = "#444444";
        text = "#000000";
    } else if (gApp.Theme == ThemeDark) {
        border = "#6E6E6E";
        text = "#FFFFFF";
    }
    // The page's rules come after the general text style, since of two equally specific rules the
    // later one wins. The QMenu rules are here because the browser's context menu inherits the
    // browser's style sheet.
    textBrowser->setStyleSheet(
        gApp.GetTextEditStyle(gApp.GetCurrentPageId())
        + QStringLiteral("QTextBrowser{background-color: transparent; border: 1px solid %1; border-radius: 4px;"
                         " color: %2; padding-left: 5px; padding-top: 5px; padding-bottom: 5px; padding-right: 0px;}"
                         "QMenu{background-color: white; color: black;}"
                         "QMenu::item:disabled{color: #808080;}")
              .arg(QLatin1String(border), QLatin1String(text)));
}

void ForensicImagingWdgt::SetThemePalette()
{
    const bool light = gApp.Theme == ThemeLight;
    SetLabelTextColour(m_pTitleLabel, light ? QColor(19, 19, 19) : QColor(255, 255, 255));
    const QColor other = light ? QColor(0, 0, 0) : QColor(255, 255, 255);
    SetLabelTextColour(CaseDetailsLabel, other);
    for (QLabel *l : KeyLabels() + ValueLabels())
        SetLabelTextColour(l, other);
}

// --- The summary texts ----------------------------------------------------------------------------

QString ForensicImagingWdgt::ImageTypeText(int outputFormat)
{
    switch (outputFormat) {
    case ForensicImageE01: return tr("Encase (.E01)");
    case ForensicImageDd: return tr("DD (.001)");
    default: return QString();
    }
}

QString ForensicImagingWdgt::CompressionText(int level)
{
    // Only these four levels have a name. Any other, such as 6, gives an empty text and so a blank
    // line in the summary.
    switch (level) {
    case 0: return tr("None");
    case 1: return tr("Fast");
    case 5: return tr("Good");
    case 9: return tr("Best");
    default: return QString();
    }
}

QString ForensicImagingWdgt::FragmentText(int splitMode, qint64 fragmentBytes)
{
    switch (splitMode) {
    case ForensicSplitNone: return tr("Single File");
    case ForensicSplitFragments:
        // Whole mebibytes, rounded down by integer division: 681574400 bytes read "650 MB" and
        // 1572864 bytes read "1 MB".
        return tr("Fragmented File") + QStringLiteral(", ") + QString::number(fragmentBytes / 1048576)
               + QLatin1Char(' ') + tr("MB");
    default: return QString();
    }
}

QString ForensicImagingWdgt::HashText(int code)
{
    // Algorithm names, never translated.
    static const char *const names[] = {"MD4",      "MD5",        "SHA1",       "SHA224",     "SHA256",
                                        "SHA384",   "SHA512",     "SHA3_224",   "SHA3_384",   "SHA3_256",
                                        "SHA3_512", "Keccak_224", "Keccak_256", "Keccak_384", "Keccak_512"};
    // Codes count from 1, so 1 is MD4, 3 is SHA1 and 15 is Keccak_512; 0 or 16 gives an empty
    // text. The position in the table is the code: SHA3_384 is 9 and SHA3_256 is 10, so sorting
    // the names would show the wrong algorithm.
    if (code < 1 || code > int(sizeof(names) / sizeof(names[0])))
        return QString();
    return QLatin1String(names[code - 1]);
}

QString ForensicImagingWdgt::EvidencePrefix(int driveKind)
{
    // Each prefix ends in a blank because the drive name is appended directly. An unknown kind
    // gives no prefix.
    switch (driveKind) {
    case DriveKindFixedDisk: return tr("Physical Disk: ");
    case DriveKindOpticalDisc: return tr("CD: ");
    case DriveKindVolume:
    case DriveKindLinuxVolume:
    case DriveKindMacPartition:
    case DriveKindApfsVolume:
    case DriveKindNasBtrfsVolume: return tr("Local Disk: ");
    case DriveKindRemovableDisk: return tr("Removable Disk: ");
    default: return QString();
    }
}

QString ForensicImagingWdgt::OutcomeHeading(CaseOutcome outcome)
{
    switch (outcome) {
    case CaseOutcome::Completed: return tr("Case Created");
    case CaseOutcome::Stopped: return tr("Case Stopped");
    // Covers every outcome that is neither a full image nor a stop by the user; OutcomeMessage
    // then names the cause.
    default: return tr("Case Not Created");
    }
}

QString ForensicImagingWdgt::OutcomeMessage(CaseOutcome outcome)
{
    // The switch has no default, so a compiler can warn when an outcome is added without a text.
    // The return after it serves any value without a case.
    switch (outcome) {
    case CaseOutcome::Completed: return tr("Case created successfully.");
    case CaseOutcome::Stopped:
        return tr("Case creation was stopped. The image holds the sectors read before the stop.");
    case CaseOutcome::EvidenceNotOpened: return tr("The evidence drive could not be opened. Root rights are needed.");
    case CaseOutcome::ImageNotCreated: return tr("The image file could not be created.");
    case CaseOutcome::WriteFailed: return tr("Writing the image failed (disk full or write error).");
    case CaseOutcome::CompressionFailed: return tr("Compressing the image failed.");
    case CaseOutcome::EvidenceChanged:
        return tr("The disk list changed since the evidence drive was chosen: choose the drive again.");
    }
    return tr("Writing the image failed (disk full or write error).");
}

QString ForensicImagingWdgt::ExitQuestion()
{
    return tr("Do you want to close %1 ?").arg(ProgramWindowTitle());
}

void ForensicImagingWdgt::ShowCaseSummary()
{
    // The options are read at the moment of the call. Evidence drive and sector position are not
    // among them; those two labels wait for the thread's signals.
    const ForensicImagingOptions &o = CurrentImagingOptions();
    ImageTypeValueLabel->setText(ImageTypeText(o.OutputFormat));
    CompressionValueLabel->setText(CompressionText(o.CompressionLevel));
    FragmentSizeValueLabel->setText(FragmentText(o.SplitMode, o.FragmentSizeBytes));
    HashValueLabel->setText(HashText(o.HashCode));
    SetElidedText(CaseNumberValueLabel, o.CaseNumber);
    SetElidedText(EvidenceNumberValueLabel, o.EvidenceNumber);
    SetElidedText(ExaminerNameValueLabel, o.ExaminerName);
    SetElidedText(NotesValueLabel, o.CaseNotes);
    SetElidedText(UDValueLabel, o.UniqueDescription);
    // Shows the first image file, also for a fragmented one: folder /data/out and case name A7
    // give /data/out/A7.E01 or /data/out/A7.001. An unknown format leaves the path empty.
    QString path;
    if (o.OutputFormat == ForensicImageE01)
        path = o.DestinationFolder + QLatin1Char('/') + o.CaseName + QStringLiteral(".E01");
    else if (o.OutputFormat == ForensicImageDd)
        path = o.DestinationFolder + QLatin1Char('/') + o.CaseName + QStringLiteral(".001");
    SetElidedText(PathValueLabel, path);
}

// --- The case -------------------------------------------------------------------------------------

void ForensicImagingWdgt::ResetPage()
{
    // StartCaseCreation does not call this method. Before a second case it has to run first, or
    // the new log is appended to the old one and the details stay hidden behind the log.
    textBrowser->clear();
    m_pTitleLabel->setText(tr("Creating Case"));
    frame->show();
    TextBrowserFrame->hide();
    for (QLabel *value : ValueLabels()) {
        value->clear();
        // Clearing a label leaves its tooltip in place, so the full text of an earlier case would
        // still pop up.
        value->setToolTip(QString());
    }
}

void ForensicImagingWdgt::ShowStillPicture()
{
    // Loads its picture directly and not from m_animationFrames, so it works before the frames are
    // loaded and after they are dropped.
    m_pAnimationLabel->setPixmap(
        QPixmap(QStringLiteral(":/images/RecoverAnimation/LostVolume/%1/1.png").arg(AnimationFolder())));
    m_pAnimationLabel->setProperty("busyFrame", 0);
}

void ForensicImagingWdgt::StartCaseCreation()
{
    m_pTitleLabel->setText(tr("Creating Case"));
    if (CaseRunning())
        return;
    // Stays locked until OnFinishImageCreate enables it again.
    m_pBackButton->setEnabled(false);
    ShowStillPicture();
    m_pAnimationLabel->show();
    ShowCaseSummary();
    if (gApp.MainWnd) {
        gApp.DialogParent = gApp.MainWnd;
        // The bar may be built after the page: the Stop button is tied here too.
        ConnectStopButton();
        gApp.MainWnd->PrepareChromeForJob();
    }
    // Must follow the CaseRunning check above, which would otherwise refuse this very start. It
    // stays false until the finish slot has run.
    m_caseEnded = false;
    // Set before the thread starts. The thread clears the flag itself, so setting it afterwards
    // could overwrite the clearing by a very short case and leave the page running for good.
    gApp.ScanRunning = 1; // the animation turns while the case runs
    m_animation.StartAnimation();
    m_thread->start(QThread::InheritPriority);
}

void ForensicImagingWdgt::OnMaximumCreateCaseProgress(unsigned long maximum)
{
    // Without a main window or scan bar the progress is dropped and the case runs on.
    if (gApp.MainWnd && gApp.MainWnd->ScanBar)
        gApp.MainWnd->ScanBar->ResetRing(double(maximum));
}

void ForensicImagingWdgt::OnCreateCaseProgressValue(unsigned long value)
{
    if (gApp.MainWnd && gApp.MainWnd->ScanBar)
        gApp.MainWnd->ScanBar->m_pProgressBar->setValue(int(value));
}

void ForensicImagingWdgt::OnCreateCaseDisplayLable(const QString &name, long long firstSector, long long lastSector)
{
    // The selection can be empty, and then the prefix and the size are left out. A fixed disk
    // named sda gives "Physical Disk: sda, ", its size, then "Start Sector: 0, End Sector: 999".
    const Drive *evidence = gApp.SelectedDrive;
    const QString prefix = evidence ? EvidencePrefix(evidence->Kind) : QString();
    const QString capacity = evidence ? evidence->GetSizeText() : QString();
    SourceDriveValueLabel->setText(prefix + name + QStringLiteral(", ") + capacity + QStringLiteral(", ")
                                   + tr("Start Sector: ") + QString::number(firstSector) + QStringLiteral(", ")
                                   + tr("End Sector: ") + QString::number(lastSector));
}

void ForensicImagingWdgt::OnCreateCaseSectorRead(const QString &text) { OffsetValueLabel->setText(text); }

void ForensicImagingWdgt::TextWriteInBrowser(const QString &info, const QString &value)
{
    // A line without a caption is dropped, even when it has a value.
    if (info.isEmpty())
        return;
    // A cursor of its own on the document, so appending does not move the reader's cursor or
    // selection.
    QTextCursor cursor(textBrowser->document());
    cursor.movePosition(QTextCursor::End);
    // A new block is opened only after existing text, which keeps an empty line off the top of the
    // log.
    if (!textBrowser->document()->isEmpty())
        cursor.insertBlock();
    // Inserted as plain text, so a "<" in a case name or note appears as typed.
    cursor.insertText(info + value);
}

void ForensicImagingWdgt::OnCreateCaseProgressReset() {}
void ForensicImagingWdgt::OnBadSectorValue() {}
void ForensicImagingWdgt::OnCreateBadImageProgressValue() {}

void ForensicImagingWdgt::OnStop()
{
    // The Stop button belongs to the shared scan bar and may be pressed for another page's job.
    // The visibility test keeps this page from answering then.
    if (!isVisible() || !CaseRunning())
        return;
    gApp.DialogParent = gApp.MainWnd;
    // The case goes on while the question is open, hence the second look at the thread below. A
    // yes only raises a flag; the page changes when the thread reports its end through
    // OnFinishImageCreate.
    const bool yes = ExtendedMessageDlg::AskYesNo(
        this, QStringLiteral("AbortCaseQuestion"), MainWindowArea(), tr("Abort Case Creation"),
        {{tr("Case creation cannot be resumed from the current stage."), 11, true},
         {},
         {tr("Do you wish to abort the process?"), 10, false}},
        Qt::AlignLeft | Qt::AlignVCenter);
    // A case that ended while the question was open leaves no stop behind.
    if (yes && m_thread->isRunning())
        gApp.ScanStopRequested = 1;
}

// The signal's argument is ignored, as the result comes from OutcomeSource. The message comes
// last, after the page and the main window are back in their resting state.
void ForensicImagingWdgt::OnFinishImageCreate(bool)
{
    // The thread clears the running flag just after its last signal.
    m_thread->wait();
    // Comes after the wait, so that CaseRunning no longer sees a live thread and Back, exit and a
    // new case are accepted from here on.
    m_caseEnded = true;
    if (gApp.MainWnd && gApp.MainWnd->ScanBar) {
        CustomScanWidget *bar = gApp.MainWnd->ScanBar;
        bar->StopButtonOnOther->hide();
        bar->StopButtonOnResult->hide();
        bar->PauseButton->hide();
        bar->ProgressFrame->hide();
        bar->m_pActionButton->SetItemId(28);
        bar->SetMode(28);
        bar->m_pActionButton->hide();
        bar->hide();
    }
    m_pTitleLabel->setText(tr("Case Summary"));
    frame->hide();
    TextBrowserFrame->show();
    textBrowser->show();
    // The log was written while hidden and may be longer than the view; it opens at its first
    // line.
    textBrowser->verticalScrollBar()->setValue(0);
    textBrowser->moveCursor(QTextCursor::Start);
    m_pBackButton->setEnabled(true);
    // Replaces the last animation frame before hiding, so the label does not come back with a
    // picture from the middle of the turn.
    ShowStillPicture();
    m_pAnimationLabel->hide();
    if (gApp.MainWnd) {
        gApp.MainWnd->RestoreChromeAfterJob();
        // The job is over: the side panel takes clicks again (Load Case, a
        // new case), not only the page's Back.
        if (gApp.MainWnd->OptionMenu)
            gApp.MainWnd->OptionMenu->EnableOptions();
        gApp.MainWnd->repaint();
    }
    repaint();
    if (gApp.MainWnd && gApp.MainWnd->isVisible())
        RaiseVisibleTopWindows();
    // The stop flag says only that the user asked; the writer tells how it ended.
    ShowEndMessage(OutcomeSource ? OutcomeSource() : CaseCreator()->Outcome());
}

void ForensicImagingWdgt::ShowEndMessage(CaseOutcome outcome)
{
    gApp.DialogParent = gApp.MainWnd;
    // Shown without blocking, so this method returns at once. The dialog lives on the heap and
    // deletes itself when closed.
    auto *dialog = new ImageCreatedMessageDlg(gApp.GetCurrentPageId(), this);
    dialog->setObjectName(QStringLiteral("CaseResult"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    CenterWidgetOnRect(dialog, MainWindowArea());
    dialog->TitleTextLabel()->setText(OutcomeHeading(outcome));
    dialog->textEdit->clear();
    dialog->textEdit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QTextCursor cursor = dialog->textEdit->textCursor();
    // Leaves the first paragraph empty, so the message starts one line down. The new paragraph
    // takes over the alignment set above.
    cursor.insertBlock();
    // A changed evidence is named with what is there now.
    const QString detail = outcome == CaseOutcome::EvidenceChanged ? CaseCreator()->OutcomeDetail() : QString();
    // Details exist only for changed evidence, and the request to choose again is appended to
    // them. With no details the general text for the outcome is used.
    cursor.insertText(detail.isEmpty() ? OutcomeMessage(outcome)
                                       : detail + QLatin1Char(' ') + tr("Choose the drive again."),
                      TextFormat(10, QFont::Normal));
    // Has to precede show(), since a change of modality has no effect on a window that is already
    // visible.
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
}

// --- Busy animation -------------------------------------------------------------------------------

void ForensicImagingWdgt::OnImageRotateStart()
{
    // The theme folder is filled in first and "%1.png" appended afterwards, so that this second
    // marker survives for the frame number: the light theme gives
    // ":/images/RecoverAnimation/Imaging/Light/%1.png". Loading at every start picks up a theme
    // changed since the last case.
    m_animationFrames.Load(
        QStringLiteral(":/images/RecoverAnimation/Imaging/%1/").arg(AnimationFolder()) + QStringLiteral("%1.png"),
        kAnimationFrames);
}

void ForensicImagingWdgt::OnSetImageAtIndex() { m_animationFrames.ShowNext(m_pAnimationLabel); }

void ForensicImagingWdgt::OnImageRotateFinish()
{
    m_animation.quit();
    m_animationFrames.Clear();
}

// --- Leaving --------------------------------------------------------------------------------------

void ForensicImagingWdgt::OnBackPage()
{
    // Checked although the button is disabled during a case, because CaseRunning also covers other
    // jobs.
    if (CaseRunning())
        return;
    // Freeing a drive clears a selection of it.
    PurgeDriveList(DrivePurge::Transient);
    // The purge above comes before the drive list is shown again. Without a main window or its
    // menu, the purge is all that happens.
    if (gApp.MainWnd && gApp.MainWnd->OptionMenu) {
        gApp.DialogParent = gApp.MainWnd;
        gApp.MainWnd->OptionMenu->BackToForensicDriveList();
    }
}

void ForensicImagingWdgt::ConfirmExit()
{
    // While a case runs the request is dropped without a question, so the program cannot be closed
    // from here in the middle of an image.
    if (CaseRunning())
        return;
    gApp.DialogParent = gApp.MainWnd;
    if (ExtendedMessageDlg::AskYesNo(this, QStringLiteral("CloseQuestion"), MainWindowArea(), tr("Exit"),
                                     {{}, {ExitQuestion()}, {}}, Qt::AlignLeft | Qt::AlignVCenter))
        CloseAllAndQuit(this);
}

// Presses keep the floating menu and scan bar above the window.
void ForensicImagingWdgt::OnMousePressed() { RaiseVisibleTopWindows(); }
