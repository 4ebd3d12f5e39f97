/*
 * Builds the monitor's frameless main window, scales it by gMonitor.Scale and runs its five pages.
 * The down state of the navigation buttons records which page is current: a press sets it before
 * the page is shown, and the disk refresh, the temperature timer and the read handlers then ask
 * it. Choosing a disk stores its number in gMonitor.SelectedDiskNumber and, on the two SMART
 * pages, asks m_smartThread for a read. The result comes back later through the event loop and is
 * shown only if that disk is still the chosen one.
 */
#include "drive_monitor/mainwindow/MainWindow.h"

#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "drive_monitor/AboutDlg.h"
#include "drive_monitor/MonitorState.h"
#include "drive_monitor/app/HoverButtons.h"
#include "drive_monitor/app/QuestionWidgets.h"
#include "drive_monitor/app/ScreenFit.h"
#include "drive_monitor/app/SmallMessageDlg.h"
#include "drive_monitor/diskinfo/BootDisk.h"
#include "drive_monitor/diskinfo/DiskInfo.h"
#include "drive_monitor/mainwindow/DiskStatus.h"
#include "drive_monitor/mainwindow/DiskStatusFill.h"
#include "drive_monitor/mainwindow/DriveLists.h"
#include "drive_monitor/mainwindow/NotifierStart.h"
#include "drive_monitor/mainwindow/PageLabels.h"
#include "drive_monitor/mainwindow/CloneDisk.h"
#include "drive_monitor/mainwindow/CloneWarning.h"
#include "drive_monitor/mainwindow/PendingPages.h"
#include "drive_monitor/mainwindow/SelfTestNotSupported.h"
#include "drive_monitor/mainwindow/SmartAttributeTable.h"
#include "drive_monitor/mainwindow/SmartStatus.h"
#include "drive_monitor/smart/SMARTThread.h"
#include "drive_monitor/smart/SmartFigures.h"
#include "drive_monitor/smart/SmartOutputParser.h"
#include "drive_monitor/smart/SmartctlJob.h"
#include "platform/Platform.h"
#include "platform/SettingsStore.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QMovie>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>

// A QPointer turns null by itself once the window object is gone, so other code can test it
// instead of holding a raw pointer.
QPointer<MainWindow> MainWindowInstance;

// These hooks can be replaced or emptied: the code tests each one before calling it. Those used
// during construction (screen fit, boot disk, notifier, update checker) have to be set before the
// window is made to have an effect there.
std::function<void(QWidget *)> MainWindow::FitToScreen = [](QWidget *window) { FitMonitorWindowToScreen(window); };
std::function<QString()> MainWindow::SystemDiskNumber = [] { return monitor::GetSystemDiskNumber(); };
std::function<QString()> MainWindow::NotifierProgram = [] { return NotifierProgramPath(); };
// Starts out empty, so the constructor makes no update checker unless a factory was assigned
// beforehand.
std::function<void(QWidget *)> MainWindow::UpdateCheckerFactory;

namespace {

const char kBlueRule[] = "QPushButton {color : rgb(31,110,212);}";
const char kBlackRule[] = "QPushButton {color : rgb(0,0,0);}";
const char kWhiteTextRule[] = "QPushButton {color : #ffffff;}";
// Despite the file names, the selected, hover and normal pictures serve all five navigation
// buttons, not just Disk Status.
const char kSelected[] = "img_DiskStatusSel.png";
const char kHover[] = "img_DiskStatusHo.png";
const char kNormal[] = "img_DiskStatusNor.png";
// Go by the use, not the name: NavigationPress gives this picture to the buttons that were not
// chosen, while the button being released gets kSelected.
const char kReleased[] = "img_CloneDiskNormal.png";

// Turns design pixels into screen pixels and cuts off the fraction: 117 at a scale of 1.25 is
// 146.25 and becomes 146. Several callers feed it a widget's present width or position, which
// works once per widget; a second pass over the same value would scale it again.
int S(int design)
{
    return int(float(design) * gMonitor.Scale);
}

// The four rules of a picture button: normal, hover, disabled, pressed.
QString ButtonSheet(const QString &folder, const char *normal, const char *hover, const char *disabled,
                    const char *pressed)
{
    // Without a picture folder the rules would name files that cannot be found, so the sheet stays
    // empty and the caller's text colour is all that is left.
    if (folder.isEmpty())
        return QString();
    return QStringLiteral("QPushButton{border-image: url(%1%2)}QPushButton:hover { border-image: url(%1%3)}"
                          "QPushButton:disabled { border-image: url(%1%4)}QPushButton:pressed { border-image: "
                          "url(%1%5)}")
        .arg(folder, QLatin1String(normal), QLatin1String(hover), QLatin1String(disabled), QLatin1String(pressed));
}

QString ActionSheet(const QString &folder)
{
    return ButtonSheet(folder, "img_ButtonNormal.png", "img_ButtonHover.png", "img_ButtonNormal.png",
                       "img_ButtonHover.png");
}

QString StopSheet(const QString &folder)
{
    return ButtonSheet(folder, "img_StopNor.png", "img_StopHov.png", "img_StopNor.png", "img_StopNor.png");
}

// 0 for English, else 1 + the flag's place (DE, FR, IT, ES, JA, CN, KO, DU, BR, HI).
int ActiveLanguage()
{
    // The first set flag wins. The result also indexes the width tables in SetDpiGeometry, so it
    // has to stay within their eleven entries.
    for (size_t i = 0; i < gMonitor.LanguageFlags.size(); ++i) {
        if (gMonitor.LanguageFlags[i])
            return int(i) + 1;
    }
    return 0;
}

bool Japanese()
{
    // JA is at place 4 of the flags, and 1 + 4 gives 5.
    return ActiveLanguage() == 5;
}

// How a form widget's size is held.
enum Hold { Free, HoldWidth, HoldHeight, HoldSize };

// Makes a form widget at its unscaled design geometry. Later code reads that geometry back through
// width(), height(), x() and y() to scale it, so the numbers given here are the base of those
// sums. The hold fixes one or both sides against the layouts.
template <typename T>
T *Placed(QWidget *parent, const char *name, const QRect &geometry, Hold hold = Free)
{
    T *widget = monitorpage::FormWidget<T>(parent, name);
    widget->setGeometry(geometry);
    if (hold == HoldWidth || hold == HoldSize)
        widget->setFixedWidth(geometry.width());
    if (hold == HoldHeight || hold == HoldSize)
        widget->setFixedHeight(geometry.height());
    return widget;
}

// An empty label used as a gap: the caller gives it a fixed size or a stretch factor. The parent
// owns it.
QLabel *Spacer(QWidget *parent)
{
    return new QLabel(parent);
}

// Uses the widget's present size, so that size has to be settled first. A widget 300 wide over a
// rectangle at x 100 with a width of 900 lands at 100 + (900 - 300) / 2 = 400. One larger than the
// rectangle sticks out on both sides.
void CentreOn(QWidget *widget, const QRect &rect)
{
    widget->move(rect.x() + (rect.width() - widget->width()) / 2, rect.y() + (rect.height() - widget->height()) / 2);
}

} // namespace

// The scale goes through text with six significant digits, so a float just under a step still
// reaches it: 1.2499999 is written as 1.25 and picks the 120-DPI pictures. The steps are tested
// from the largest down, and a scale below 1.0 has no picture set.
MonitorPictureSet MonitorPictureSetOf(float scale)
{
    const float text = QString::number(double(scale), 'g', 6).toFloat();
    if (text >= 1.5f)
        return MonitorPictureSet::Dpi144;
    if (text >= 1.25f)
        return MonitorPictureSet::Dpi120;
    if (text >= 1.0f)
        return MonitorPictureSet::Base;
    return MonitorPictureSet::None;
}

QString MonitorPictureFolder(MonitorPictureSet set)
{
    switch (set) {
    case MonitorPictureSet::Base:
        return QStringLiteral(":/images/");
    case MonitorPictureSet::Dpi120:
        return QStringLiteral(":/images/Resources/120-DPI/");
    case MonitorPictureSet::Dpi144:
        return QStringLiteral(":/images/Resources/144-DPI/");
    case MonitorPictureSet::None:
        // None falls through to the empty string, which ButtonSheet and SetNavigationLook take as
        // "no picture rule".
        break;
    }
    return QString();
}

QString NavigationPictureFolder(MonitorPictureSet set)
{
    // At 120 DPI the navigation borrows the 144-DPI pictures. The style sheet's border-image
    // stretches a picture to the button's size, so the larger files still fit.
    return set == MonitorPictureSet::Dpi120 ? MonitorPictureFolder(MonitorPictureSet::Dpi144)
                                            : MonitorPictureFolder(set);
}

// ---------------------------------------------------------------------------
// The form

void Ui_m_pMainWindow::setupUi(QMainWindow *window)
{
    window->setObjectName(QStringLiteral("m_pMainWindow"));
    window->resize(900, 600);
    // Equal minimum and maximum hold the form at its design size only for now. SetDpiGeometry
    // replaces both limits with the scaled fixed size.
    window->setMinimumSize(900, 600);
    window->setMaximumSize(900, 600);
    centralwidget = monitorpage::FormWidget<QWidget>(window, "centralwidget");
    // The widgets made directly on centralwidget, apart from MainFrame, do not stay there: when
    // ArrangeMainLayout puts them into layouts that belong to MainFrame, Qt makes them children of
    // that frame. Their positions here are therefore temporary.
    DriveCombobox = Placed<QComboBox>(centralwidget, "DriveCombobox", {320, 140, 250, 26}, HoldSize);
    DriveCombobox->setEditable(false);
    DriveCombobox->setFrame(true);
    WidgetFrame = Placed<QFrame>(centralwidget, "WidgetFrame", {290, 210, 501, 251});
    WidgetFrame->setFrameShape(QFrame::NoFrame);
    WidgetFrame->setFrameShadow(QFrame::Plain);
    MainFrame = Placed<QFrame>(centralwidget, "MainFrame", {0, 0, 900, 600}, HoldSize);
    MainFrame->setFrameShape(QFrame::Box);
    MainFrame->setFrameShadow(QFrame::Plain);

    const QFont buttonFont(QStringLiteral("Segoe UI"), 11, 50);
    // The 117 by 32 given here is unscaled. CreatePages scales the Clone, Stop and Scan buttons
    // from it, while SetDpiGeometry gives the report button a width that depends on the language.
    auto actionButton = [&](const char *name, int x, int y, bool flat) {
        auto *button = Placed<QPushButton>(MainFrame, name, {x, y, 117, 32}, HoldSize);
        button->setFont(buttonFont);
        button->setStyleSheet(QStringLiteral("color: rgb(255, 255, 255);"));
        button->setFlat(flat);
        return button;
    };
    CloneButton = actionButton("CloneButton", 610, 460, true);
    StopButton = actionButton("StopButton", 680, 500, true);
    line = Placed<QLabel>(MainFrame, "line", {360, 40, 1, 13}, HoldWidth);
    line_2 = Placed<QLabel>(MainFrame, "line_2", {390, 120, 46, 1}, HoldHeight);
    line_3 = Placed<QLabel>(MainFrame, "line_3", {580, 90, 46, 1}, HoldHeight);
    ScanButton = actionButton("ScanButton", 510, 450, true);
    GifFrame = Placed<QFrame>(MainFrame, "GifFrame", {160, 189, 451, 51});
    GifFrame->setFrameShape(QFrame::NoFrame);
    GifFrame->setFrameShadow(QFrame::Raised);
    Giflabel = Placed<QLabel>(GifFrame, "Giflabel", {10, 10, 32, 32}, HoldSize);
    Giflabel->setScaledContents(true);
    label = Placed<QLabel>(GifFrame, "label", {54, 12, 341, 32});
    label->setFont(QFont(QStringLiteral("Segoe UI"), -1, 50));
    minimizeButton = Placed<QPushButton>(MainFrame, "minimizeButton", {790, 110, 25, 25}, HoldSize);
    minimizeButton->setFlat(true);
    BottamLabel = Placed<QLabel>(MainFrame, "BottamLabel", {560, 510, 61, 70}, HoldHeight);
    HeaderLabel = Placed<QLabel>(MainFrame, "HeaderLabel", {550, 110, 131, 25}, HoldHeight);
    ButtonLabel = Placed<QLabel>(MainFrame, "ButtonLabel", {510, 90, 61, 40}, HoldHeight);
    ReportSaveButton = actionButton("ReportSaveButton", 510, 450, false);
    SideButtonLabel = Placed<QLabel>(MainFrame, "SideButtonLabel", {200, 160, 172, 451}, HoldWidth);
    CloseButton = Placed<QPushButton>(MainFrame, "CloseButton", {880, 140, 25, 25}, HoldSize);
    ResultLabel = Placed<QLabel>(MainFrame, "ResultLabel", {610, 70, 61, 30}, HoldHeight);
    SmartStatusLabel = Placed<QLabel>(MainFrame, "SmartStatusLabel", {730, 90, 100, 30}, HoldSize);
    CapacityValLabel = Placed<QLabel>(MainFrame, "CapacityValLabel", {670, 60, 61, 30}, HoldHeight);
    PixmapLabel = Placed<QLabel>(MainFrame, "PixmapLabel", {600, 120, 131, 25}, HoldHeight);
    ScreenshotButton = Placed<QPushButton>(MainFrame, "ScreenshotButton", {500, 450, 117, 32});
    ScreenshotButton->setFlat(true);
    BackTestButton = Placed<QPushButton>(MainFrame, "BackTestButton", {510, 450, 15, 8});
    BackTestButton->setFlat(true);
    // The form's spare button does nothing: never shown as a blank face.
    BackTestButton->hide();
    StopTestButton = Placed<QPushButton>(MainFrame, "StopTestButton", {510, 450, 117, 32});
    StopTestButton->setFlat(true);
    SerialNumLabel = Placed<QLabel>(centralwidget, "SerialNumLabel", {110, 70, 150, 30}, HoldSize);
    SerialNumValLabel = Placed<QLabel>(centralwidget, "SerialNumValLabel", {880, 70, 300, 30}, HoldSize);
    InterfaceTypeLabel = Placed<QLabel>(centralwidget, "InterfaceTypeLabel", {660, 70, 40, 30}, HoldSize);
    window->setCentralWidget(centralwidget);
    retranslateUi(window);
    // Looks up child widgets by their object names, so it can run only after all the form's
    // widgets have been made and named.
    QMetaObject::connectSlotsByName(window);
}

// Sets the form's own texts. Two of them are placeholders that CreatePages replaces: "Screenshot"
// becomes "Save Graph" and "PushButton" becomes "Stop". After a further call here those two texts
// have to be set again, and so does the wait text that StartSmartRead writes.
void Ui_m_pMainWindow::retranslateUi(QMainWindow *window)
{
    window->setWindowTitle(tr("Spindlewarde"));
    CloneButton->setText(tr("Clone"));
    StopButton->setText(tr("Stop"));
    ScanButton->setText(tr("Scan"));
    label->setText(tr("<html><head/><body><p><span style=\" color:#64778b;\">Please Wait. Application "
                      "Refreshing...</span></p></body></html>"));
    ReportSaveButton->setText(tr("Save Report"));
    ScreenshotButton->setText(tr("Screenshot"));
    StopTestButton->setText(tr("PushButton"));
    minimizeButton->setToolTip(tr("Minimize"));
    CloseButton->setToolTip(tr("Close"));
}

// ---------------------------------------------------------------------------
// Construction

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent), m_smartThread(std::make_unique<monitor::SMARTThread>())
{
    // Comes first because everything after it works on the widgets made here. The two window
    // pointers follow at once, so they already lead to this window while the pages are being
    // built.
    setupUi(this);
    MainWindowInstance = this;
    gMonitor.MainWindow = this;

    {
        const std::unique_ptr<platform::SettingsStore> key = OpenProductKey();
        // A first start has no such value. It is stored as true, so the block below leaves the
        // environment alone until the setting has been turned off.
        if (!key->Contains(QStringLiteral("ResizeAppforDPI"))) {
            key->SetValue(QStringLiteral("ResizeAppforDPI"), true);
            key->Sync();
        }
        if (!key->Value(QStringLiteral("ResizeAppforDPI")).toBool()) {
            qputenv("QT_SCALE_FACTOR", "1");
            qputenv("QT_AUTO_SCREEN_SCALE_FACTOR", "0");
            qputenv("QT_FONT_DPI", "102");
        }
    }

    // The order matters: the size is scaled first, then fitted to the screen, and only then is the
    // window centred, because the centring uses the final width and height. At scale 1.0, if the
    // fit changes nothing, a screen 1920 wide gives x = (1920 - 905) / 2 = 507. The window sits 25
    // pixels above the computed middle.
    SetDpiGeometry();
    if (FitToScreen)
        FitToScreen(this);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move((screen->geometry().width() - width()) / 2, (screen->virtualGeometry().height() - height()) / 2 - 25);

    Pending = PageSwitchTarget();
    // Without the system's frame there is no title bar to drag and no system buttons. The mouse
    // handlers at the end of the file and the form's own minimise and close buttons take over.
    setWindowFlags(Qt::FramelessWindowHint);
    setWindowTitle(tr("Spindlewarde"));

    // Scales the form's 250 by 26 for the time being; ArrangeMainLayout later sets the final size
    // from a design width of 362.
    DriveCombobox->setFixedSize(S(DriveCombobox->width()), S(DriveCombobox->height()));
    DriveCombobox->move(S(DriveCombobox->x()), S(DriveCombobox->y()));
    setFocusPolicy(Qt::NoFocus);

    // The form already holds the side bar at 172, so only the two larger picture sets need it
    // widened: at 1.25 it becomes 215. Japanese uses 180 as the design width instead, in the base
    // set too.
    const MonitorPictureSet set = MonitorPictureSetOf(gMonitor.Scale);
    if (set == MonitorPictureSet::Dpi120 || set == MonitorPictureSet::Dpi144)
        SideButtonLabel->setFixedWidth(S(172));
    if (Japanese() && set != MonitorPictureSet::None)
        SideButtonLabel->setFixedWidth(S(180));

    // The apartment and security set-up of the system's component model has
    // no counterpart here: nothing to do.

    BottamLabel->setFixedHeight(S(BottamLabel->height()));
    ButtonLabel->setFixedHeight(S(ButtonLabel->height()));
    HeaderLabel->setFixedHeight(S(HeaderLabel->height()));
    monitorpage::SetWhiteBackground(this);
    label->setStyleSheet(QStringLiteral("QLabel {color : #000000;}"));
    label->setFont(QFont(QStringLiteral("Segoe UI"), 8));

    // The order of these three calls matters. CreatePages makes the settings window that
    // LoadMonitorSettings fills in, and it also sets the drive list and the down button that
    // RefreshSelectedDisk goes by.
    CreatePages();
    LoadMonitorSettings();
    RefreshSelectedDisk();

    {
        const std::unique_ptr<platform::SettingsStore> key = OpenProductKey();
        key->SetValue(QStringLiteral("SmartctlFolderPath"), gMonitor.SmartctlPath);
        const bool showTray = key->Value(QStringLiteral("ShowTrayIcon"), false).toBool();
        const bool firstTimeDone = key->Value(QStringLiteral("FirstTimeLaunch"), false).toBool();
        // On the very first start the notifier is started whatever ShowTrayIcon says; later starts
        // follow that setting. FirstTimeLaunch may be set only after LoadMonitorSettings has run,
        // since that method returns without writing its defaults once the value is true.
        if (showTray || !firstTimeDone) {
            EnsureNotifierRunning();
            key->SetValue(QStringLiteral("FirstTimeLaunch"), true);
        }
        key->Sync();
    }

    // This job reads only for the temperature tile and is separate from m_smartThread, which does
    // the full reads. It has to exist before the timer runs, because the timer's slot uses it
    // without a test.
    TemperatureJob = new monitor::SmartctlJob(this);
    connect(TemperatureJob, &monitor::SmartctlJob::Finished, this, &MainWindow::OnSmartTempratureRead);
    // A window opened on Disk Status refreshes its tile every minute, and
    // only while that page is shown: the slot asks.
    TemperatureTimer = new QTimer(this);
    // A window opened on Clone Disk gets neither the connection nor a running timer here.
    if (m_pDiskStatusButton->isDown()) {
        connect(TemperatureTimer, &QTimer::timeout, this, &MainWindow::GetSmartTemprature);
        TemperatureTimer->start(60000);
    }
    if (UpdateCheckerFactory)
        UpdateCheckerFactory(this);
}

MainWindow::~MainWindow()
{
    DriveIdByEntry.clear();
    // Ends the reading object while the window's other members still exist. The child widgets go
    // later, in the base class destructor.
    m_smartThread.reset();
    // Clears the shared pointer only if it still means this window, so the end of an older window
    // does not wipe out the entry of a newer one.
    if (MainWindowInstance == this)
        MainWindowInstance = nullptr;
}

// Makes the folder that holds the log file, with its parents, and tells whether it is there
// afterwards; a folder that already exists counts as success. "/logs/a/report.txt" makes
// "/logs/a". Only the forward slash counts as a separator in the test below.
bool MakeLogFolder(const QString &logPath)
{
    // A bare file name or no path at all names no folder to make.
    if (!logPath.contains(QLatin1Char('/')))
        return false;
    return QDir().mkpath(QFileInfo(logPath).absolutePath());
}

// Opens the product's store anew on each call and hands it to the caller, who owns it. The methods
// here that write to it call Sync before they let it go.
std::unique_ptr<platform::SettingsStore> MainWindow::OpenProductKey() const
{
    return platform::Settings().Open(platform::SettingsLocationForRegistryPath(gMonitor.SettingsRegPath));
}

void MainWindow::SetDpiGeometry()
{
    // By language: DE, FR, IT, ES, JA, CN, KO, DU, BR, HI, after English.
    static const int kReportSave[] = {117, 128, 152, 117, 122, 117, 117, 117, 117, 130, 122};
    // Both tables hold eleven entries, one for each number ActiveLanguage can return with ten
    // flags. A further language needs an entry in each, or the lookup below would read past the
    // end.
    static const int kScreenshot[] = {128, 128, 180, 160, 128, 128, 128, 128, 128, 128, 128};
    const int language = ActiveLanguage();
    // French, for example, is number 2 and gives 152, which becomes 190 at a scale of 1.25.
    m_reportSaveWidth = kReportSave[language];
    m_screenshotWidth = kScreenshot[language];
    m_reportSaveHeight = m_screenshotHeight = 32;

    // The frame and the window get the same size, so the frame covers the whole window without a
    // layout on centralwidget. At 1.5 both are 1357 by 900, the half pixel being cut off.
    MainFrame->setFixedSize(S(905), S(600));
    MainFrame->move(0, 0);
    GifFrame->setFixedSize(S(450), S(26));
    GifFrame->move(S(160), S(179));
    Giflabel->setFixedSize(S(32), S(24));
    Giflabel->move(S(10), S(3));
    label->setFixedSize(S(400), S(24));
    label->move(S(54), S(3));
    ReportSaveButton->setFixedSize(S(m_reportSaveWidth), S(m_reportSaveHeight));
    setFixedSize(S(905), S(600));
    ScreenshotButton->setFixedSize(S(m_screenshotWidth), S(m_screenshotHeight));
}

// Runs once, from the constructor. The pages come before ArrangeMainLayout, which places them and
// fills the clone page's two drive boxes; CreateToolRow also comes before it, as the tool buttons
// are placed there. Which navigation button starts out down is decided last, and the rest of the
// constructor depends on that choice.
void MainWindow::CreatePages()
{
    const float s = gMonitor.Scale;
    const MonitorPictureSet set = MonitorPictureSetOf(s);
    const QString folder = MonitorPictureFolder(set);

    for (QLabel *separator : {line, line_2, line_3}) {
        QPalette palette = separator->palette();
        palette.setColor(QPalette::All, QPalette::Window, QColor(226, 226, 226));
        separator->setPalette(palette);
        // A label paints its palette's window colour only when this is on; without it the
        // separator lines would not show their grey.
        separator->setAutoFillBackground(true);
    }
    QPalette navigationText;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        navigationText.setBrush(group, QPalette::WindowText, QBrush(QColor(57, 57, 57)));

    // The base set has its own file names for the title buttons. The other branch also covers a
    // scale below 1.0, where the empty folder makes ButtonSheet return no rule at all.
    if (set == MonitorPictureSet::Base) {
        minimizeButton->setStyleSheet(ButtonSheet(folder, "img_Minimize.png", "img_MinimizeDis.png",
                                                  "img_Minimize.png", "img_MinimizePress.png"));
        // The arguments are normal, hover, disabled, pressed. The file names do not follow those
        // states: the resting close button shows "img_CloseDis.png".
        CloseButton->setStyleSheet(
            ButtonSheet(folder, "img_CloseDis.png", "img_ClosePress.png", "img_CloseDis.png", "img_Close.png"));
    } else {
        minimizeButton->setStyleSheet(ButtonSheet(folder, "img_TitleMinimize.png", "img_TitleMinimizeHover.png",
                                                  "img_TitleMinimize.png", "img_TitleMinimizePressed.png"));
        CloseButton->setStyleSheet(ButtonSheet(folder, "img_TitleClose.png", "img_TitleCloseHover.png",
                                               "img_TitleClose.png", "img_TitleClosePressed.png"));
    }
    for (QPushButton *title : {minimizeButton, CloseButton}) {
        // The move lasts only until the title row's layout places the buttons. The fixed size
        // stays, because the layout respects it.
        title->move(S(title->x()), S(title->y()));
        title->setFixedSize(S(45), S(29));
    }

    const QFont fontA(QStringLiteral("Segoe UI"), 11, 50);
    const QString white = QLatin1String(kWhiteTextRule);
    ReportSaveButton->setFont(fontA);
    ReportSaveButton->setText(tr("Save Report"));
    ReportSaveButton->setStyleSheet(ActionSheet(folder) + white);
    ScreenshotButton->setFont(fontA);
    ScreenshotButton->setText(tr("Save Graph"));
    ScreenshotButton->setStyleSheet(ActionSheet(folder) + white);

    m_pBackButton = new MyButton1(this);
    m_pBackButton->setObjectName(QStringLiteral("m_pBackButton"));
    m_pBackButton->setIcon(QIcon(QStringLiteral(":/images/img_BackButton1.png")));
    m_pBackButton->setText(tr("Back"));

    // The Stop button of a test takes the base pictures at every scale, whereas the other three
    // bottom buttons use the folder of the current picture set.
    const QString baseStop = StopSheet(MonitorPictureFolder(MonitorPictureSet::Base));
    StopTestButton->setFont(fontA);
    StopTestButton->setText(tr("Stop"));
    StopTestButton->setStyleSheet(baseStop + white);
    const std::pair<QPushButton *, QString> bottom[] = {{ScanButton, ActionSheet(folder)},
                                                        {StopTestButton, baseStop},
                                                        {CloneButton, ActionSheet(folder)},
                                                        {StopButton, StopSheet(folder)}};
    for (const auto &entry : bottom) {
        // Width and height are still the form's design values at this point, so 117 by 32 becomes
        // 175 by 48 at a scale of 1.5. This must happen just once for each button.
        entry.first->setFixedSize(S(entry.first->width()), S(entry.first->height()));
        entry.first->move(S(entry.first->x()), S(entry.first->y()));
        // Setting a style sheet replaces the former one entirely, so the picture rules and the
        // white text have to be given together.
        entry.first->setStyleSheet(entry.second + white);
    }

    // One row for each navigation button. The texts are only marked for translation in the table;
    // the loop translates them with tr() when it makes the button.
    struct NavigationEntry
    {
        // Address of the window's member that receives the new button, so that one loop can fill
        // five different members.
        MyButton **button;
        const char *name;
        const char *text;
        const char *tooltip;
        const char *picture;
    };
    const NavigationEntry navigation[] = {
        {&m_pDiskStatusButton, "m_pDiskStatusButton", QT_TR_NOOP("   Disk Status"),
         QT_TR_NOOP("View the health status of your hard disk"), kSelected},
        {&m_pSmartStatusButton, "m_pSmartStatusButton", QT_TR_NOOP("   SMART Status"),
         QT_TR_NOOP("Detailed SMART status of the hard disk"), "img_SmartStatusNor.png"},
        {&m_pDiskPartitionButton, "m_pDiskPartitionButton", QT_TR_NOOP("   Disk Partition"),
         QT_TR_NOOP("View description of partitions in your hard disk"), "img_DiskPartitionNor.png"},
        {&m_pScanDiskButton, "m_pScanDiskButton", QT_TR_NOOP("   Scan Disk"),
         QT_TR_NOOP("Scan your hard disk for bad sectors"), "img_ScanDiskNo.png"},
        {&m_pCloneDiskButton, "m_pCloneDiskButton", QT_TR_NOOP("   Clone Disk"),
         QT_TR_NOOP("Clone hard disk to avoid impending disk issues"), "img_CloneDiskNormal.png"},
    };
    const int navigationWidth = Japanese() ? 280 : 172;
    for (const NavigationEntry &entry : navigation) {
        auto *button = new MyButton(tr(entry.text), this);
        button->setObjectName(QLatin1String(entry.name));
        *entry.button = button;
        // Without a picture set the button keeps the size its text asks for.
        if (set != MonitorPictureSet::None)
            button->setFixedSize(S(navigationWidth), S(50));
        button->setFont(QFont(QStringLiteral("Segoe UI"), Japanese() ? 12 : 13));
        // The comparison works because the member was assigned just before: in the first round
        // m_pDiskStatusButton already is this button, so it alone starts with the blue text of a
        // selected page.
        SetNavigationLook(button, entry.picture, button == m_pDiskStatusButton);
        button->setFlat(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setToolTip(tr(entry.tooltip));
    }
    m_pDiskStatusButton->setPalette(navigationText);

    // The five pages share WidgetFrame. Disk Status is the only one left unhidden here;
    // ShowOnlyPage changes that when a page is chosen.
    m_pDiskStatus = new DiskStatus(WidgetFrame);
    m_pSmartStatus = new SmartStatus(WidgetFrame);
    m_pSmartStatus->hide();
    m_pDiskPartition = new DiskPartition(WidgetFrame);
    m_pDiskPartition->hide();
    m_pScanDisk = new ScanDisk(WidgetFrame);
    m_pScanDisk->hide();
    m_pCloneDisk = new CloneDisk(WidgetFrame);
    m_pCloneDisk->hide();

    // Made without a parent, so it is a window of its own and not a part drawn inside the main
    // window. It stays hidden until it is needed.
    m_pCloseWgt = new CloseWgt(nullptr);
    m_pCloseWgt->hide();
    m_pCloneWarning = new CloneWarning;
    m_pCloneWarning->SetDpiGeometry();
    m_pCloneWarning->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    m_pCloneWarning->setWindowTitle(tr("Spindlewarde"));
    monitorpage::SetWhiteBackground(m_pCloneWarning);
    m_pCloneWarning->InitUi();
    m_pCloneWarning->hide();
    m_pStopConfirm = new ConfarmetionClass(nullptr);
    m_pStopConfirm->hide();
    ReportSaveButton->hide();
    ScreenshotButton->hide();
    m_pScanSwitch = new ScanSwitchClass;
    m_pScanSwitch->hide();
    HideSummaryLabels();

    CreateToolRow();
    ArrangeMainLayout();
    m_pSettings = new Settings;
    m_pSettings->hide();
    ConnectSignals();

    // A launch argument with "CloneDisk" in it, in any letter case, opens the window on the clone
    // page. With that button down, the constructor's RefreshSelectedDisk goes to RefreshCloneDisk
    // instead of starting a SMART read, and the temperature timer is not started.
    if (gMonitor.LaunchArgument.contains(QLatin1String("CloneDisk"), Qt::CaseInsensitive)) {
        for (MyButton *button : {m_pDiskPartitionButton, m_pSmartStatusButton, m_pScanDiskButton, m_pDiskStatusButton})
            button->setDown(false);
        m_pCloneDiskButton->setDown(true);
    } else {
        m_pDiskStatusButton->setDown(true);
    }
}

// Puts the finished widgets into nested layouts, from top to bottom: title row, tool row, drive
// bar, a rule, the navigation beside the pages, a rule, and the bottom buttons. From then on the
// layouts decide the positions, so earlier move() calls on these widgets no longer count; fixed
// sizes still do.
void MainWindow::ArrangeMainLayout()
{
    const float s = gMonitor.Scale;
    const MonitorPictureSet set = MonitorPictureSetOf(s);
    GifFrame->hide();

    QPalette toolRow = ButtonLabel->palette();
    toolRow.setColor(QPalette::All, QPalette::Window, QColor(245, 245, 245));
    toolRow.setColor(QPalette::All, QPalette::WindowText, Qt::blue);
    ButtonLabel->setPalette(toolRow);
    ButtonLabel->setAutoFillBackground(true);

    // Made without a parent. The column at the end of this method adopts it, and Qt then makes its
    // widgets children of MainFrame. The drive bar and the middle row work in the same way.
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(0);
    titleRow->setContentsMargins(0, 0, 0, 0);
    QLabel *titleLeft = Spacer(MainFrame);
    titleLeft->setFixedSize(S(90), S(29));
    titleRow->addWidget(titleLeft, 1);
    titleRow->addWidget(Spacer(MainFrame), 1);
    // Unlike MonitorPictureFolder, this has no empty case: a scale below 1.0 also takes the 96-DPI
    // folder, so the logo and the arrow always have a folder name.
    const char *logoFolder = set == MonitorPictureSet::Dpi144   ? "144-DPI"
                             : set == MonitorPictureSet::Dpi120 ? "120-DPI"
                                                                : "96-DPI";
    PixmapLabel->setPixmap(
        QPixmap(QStringLiteral(":/images/Resources/%1/img_DriveMonitorSmallLogo.png").arg(QLatin1String(logoFolder))));
    PixmapLabel->setAlignment(Qt::AlignCenter);
    // Not passed through S: the label keeps this size at every scale, and only the picture folder
    // changes.
    PixmapLabel->setFixedSize(38, 29);
    PixmapLabel->setScaledContents(false);
    titleRow->addWidget(PixmapLabel);
    HeaderLabel->setText(tr("Spindlewarde"));
    HeaderLabel->setFont(QFont(QStringLiteral("Segoe UI SemiBold"), 10));
    HeaderLabel->setStyleSheet(QStringLiteral("QLabel {color : #000000;}"));
    titleRow->addWidget(HeaderLabel);
    QLabel *titleRight = Spacer(MainFrame);
    titleRight->setFixedHeight(S(29));
    titleRow->addWidget(titleRight, 1);
    titleRow->addWidget(minimizeButton);
    titleRow->addWidget(CloseButton);

    // The tool row: the menu, help and More Tools on the right, the logo last.
    auto *tools = new QHBoxLayout(ButtonLabel);
    tools->setSpacing(S(14));
    tools->setContentsMargins(S(10), S(2), S(10), S(2));
    // This first gap takes all the spare width, which pushes the tools to the right edge.
    tools->addWidget(Spacer(ButtonLabel), 1);
    for (QWidget *item : std::initializer_list<QWidget *>{m_pMenuButton, m_pToolSeparator, m_pHelpButton,
                                                           m_pMoreToolsButton, m_pToolSeparator2, m_pLogoLabel})
        tools->addWidget(item);

    const QPixmap linePicture(QStringLiteral(":/images/line.png"));
    for (QLabel *separator : {line, line_2, line_3})
        separator->setPixmap(linePicture);

    if (set != MonitorPictureSet::None) {
        DriveCombobox->setStyleSheet(
            QStringLiteral("QComboBox {color: #000000;border-radius: 0px;background: white;selection-background-color: "
                           "#EBE8EC;}QComboBox::drop-down {subcontrol-origin: padding;subcontrol-position: top "
                           "right;width: 20px;border-left-width: 1px;border-left-color: #E0DFE1;border-left-style: "
                           "solid;border-top-right-radius: 0px;border-bottom-right-radius: 0px;background: "
                           "#FFFFFF;}QComboBox::down-arrow {image: "
                           "url(:/images/Resources/%1/img_DownArrow.png);}QComboBox QAbstractItemView { background: "
                           "white; selection-background-color: #616161; }QComboBox { border: 1px solid #e0d0e0;}")
                .arg(QLatin1String(logoFolder)));
    }

    // The lists have to be filled before the boot disk is looked up among their entries. Both
    // calls also work on the clone page's boxes, which CreatePages made earlier.
    FillDriveLists();
    SelectBootDisk();
    DriveCombobox->setFont(QFont(QStringLiteral("Segoe UI"), 8));
    DriveCombobox->setFixedSize(S(362), S(26));

    const QString grey = QStringLiteral("QLabel {color : #64778b;}");
    SerialNumLabel->setText(tr("  Serial Number "));
    SerialNumLabel->setFont(QFont(QStringLiteral("Segoe UI SemiBold"), 10));
    SerialNumLabel->setStyleSheet(grey);
    for (QLabel *value : {SerialNumValLabel, InterfaceTypeLabel, CapacityValLabel}) {
        value->setFont(QFont(QStringLiteral("Segoe UI"), 10));
        value->setStyleSheet(grey);
        value->setAlignment(Qt::AlignVCenter);
    }
    SmartStatusLabel->setText(tr("SMART Status"));
    SmartStatusLabel->setStyleSheet(grey);
    SmartStatusLabel->setFont(QFont(QStringLiteral("Segoe UI SemiBold"), 10));
    ResultLabel->setFont(QFont(QStringLiteral("Segoe UI SemiBold"), 10));
    ResultLabel->setAlignment(Qt::AlignVCenter);

    auto *driveBar = new QHBoxLayout;
    driveBar->setSpacing(0);
    driveBar->setContentsMargins(0, S(5), S(15), S(5));
    // The wait notice and the summary labels share this row. StartSmartRead hides the labels when
    // it shows GifFrame, so the notice takes their place.
    for (QWidget *widget : std::initializer_list<QWidget *>{GifFrame, SerialNumLabel, SerialNumValLabel,
                                                             InterfaceTypeLabel, CapacityValLabel, SmartStatusLabel,
                                                             ResultLabel})
        driveBar->addWidget(widget);
    QLabel *barSpacer = Spacer(MainFrame);
    barSpacer->setFixedHeight(S(10));
    driveBar->addWidget(barSpacer);
    driveBar->addWidget(DriveCombobox);

    auto *navigation = new QVBoxLayout(SideButtonLabel);
    navigation->setContentsMargins(0, 0, 0, 0);
    QLabel *topSpacer = Spacer(SideButtonLabel);
    // With its height fixed, the upper gap cannot grow, so the spare height goes to the gap below
    // and the buttons stay together at the top.
    topSpacer->setFixedHeight(S(5));
    navigation->addWidget(topSpacer, 1);
    for (MyButton *button :
         {m_pDiskStatusButton, m_pSmartStatusButton, m_pDiskPartitionButton, m_pScanDiskButton, m_pCloneDiskButton})
        navigation->addWidget(button);
    navigation->addWidget(Spacer(SideButtonLabel), 1);

    // All five pages lie side by side in a single row. A hidden widget takes no room in a layout,
    // so the one visible page fills the frame; two visible pages would share its width. That is
    // why the page slots hide the others whenever they show one.
    auto *pages = new QHBoxLayout(WidgetFrame);
    pages->setContentsMargins(0, 0, 0, 0);
    for (QWidget *page : std::initializer_list<QWidget *>{m_pDiskStatus, m_pSmartStatus, m_pDiskPartition,
                                                           m_pScanDisk, m_pCloneDisk})
        pages->addWidget(page);

    auto *middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    middle->addWidget(SideButtonLabel);
    middle->addWidget(line);
    middle->addWidget(WidgetFrame);

    auto *bottomRow = new QHBoxLayout(BottamLabel);
    bottomRow->setSpacing(S(15));
    bottomRow->setContentsMargins(0, 0, S(25), 0);
    bottomRow->addWidget(Spacer(BottamLabel));
    bottomRow->addWidget(m_pBackButton);
    bottomRow->addWidget(Spacer(BottamLabel), 1);
    for (QPushButton *button :
         {CloneButton, StopButton, ScanButton, StopTestButton, ScreenshotButton, ReportSaveButton})
        bottomRow->addWidget(button);
    // The buttons too share one row, and the page slots choose which are seen. The report and
    // graph buttons are missing from this list because CreatePages has already hidden them.
    for (QWidget *button : std::initializer_list<QWidget *>{CloneButton, StopButton, ScanButton, m_pBackButton,
                                                             StopTestButton})
        button->hide();

    // Building this layout on MainFrame makes the frame the owner of all that is added, including
    // the rows that were made without a parent.
    auto *column = new QVBoxLayout(MainFrame);
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    column->addLayout(titleRow);
    column->addWidget(ButtonLabel);
    column->addLayout(driveBar);
    column->addWidget(line_2);
    column->addLayout(middle);
    column->addWidget(line_3);
    column->addWidget(BottamLabel);
    // A plain box frame draws its line in the window text colour, so this sets the grey border
    // around the window.
    QPalette frame;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        frame.setBrush(group, QPalette::WindowText, QBrush(QColor(150, 150, 150)));
    MainFrame->setPalette(frame);
}

// ---------------------------------------------------------------------------
// The list and page operations

void MainWindow::FillDriveLists()
{
    ::FillDriveLists({DriveCombobox, m_pCloneDisk->SourceComboBox, m_pCloneDisk->DestinationComboBox,
                      &DriveIdByEntry, &m_pCloneDisk->CloneDriveIdByEntry});
}

// The leading :: reaches the free function of the same name; without it the compiler would find
// this member instead. The other short members that pass the window's widgets on work in the same
// way.
QStringList MainWindow::LookupSelectedDrive()
{
    return ::LookupSelectedDrive(*DriveCombobox, DriveIdByEntry);
}

void MainWindow::FillPartitionList(const QStringList &names)
{
    ::FillPartitionList(*m_pDiskPartition, PartitionRows, names);
}

// Shows what LastSmart holds now and starts no read of its own. An entry without an id in the map
// is passed on as drive id 0.
void MainWindow::FillDiskStatus()
{
    ::FillDiskStatus(*m_pDiskStatus, LastSmart, DriveCombobox->currentData(Qt::UserRole).toInt(),
                     DriveIdByEntry.value(DriveCombobox->currentIndex(), 0), ResultLabel, SerialNumValLabel);
}

SmartTableInputs MainWindow::SmartInputs() const
{
    SmartTableInputs inputs;
    // Points at the window's own record and does not copy it, so the inputs are meant for use at
    // once: the next finished read replaces what they point to.
    inputs.smart = &LastSmart;
    inputs.unitSetting = OpenProductKey()->Value(QStringLiteral("TempValue")).toString();
    inputs.now = QDateTime::currentDateTime();
    inputs.historyFolder = SmartHistoryFolder;
    inputs.fallbackSerial = m_pDiskStatus->Figures.DiskStatusSerial;
    return inputs;
}

void MainWindow::FillSmartAttributeTable()
{
    m_pSmartStatus->SelectedDiskNumber = gMonitor.SelectedDiskNumber;
    // Each read fills the table anew, never after the rows of the last one.
    m_pSmartStatus->AttributeTree->clear();
    ::FillSmartAttributeTable(*m_pSmartStatus, SmartInputs());
}

// Gathers the inputs again for each chosen row, so the graph follows the latest read and the
// temperature unit set at that moment. The column is not used.
void MainWindow::GraphWithAttributes(QTreeWidgetItem *item, int)
{
    ::GraphWithAttributes(*m_pSmartStatus, item, SmartInputs());
}

// Writes the defaults of a first start. It does not set FirstTimeLaunch itself; the constructor
// does so after the notifier step, which needs to see the old value too.
void MainWindow::LoadMonitorSettings()
{
    const std::unique_ptr<platform::SettingsStore> key = OpenProductKey();
    // Later starts keep what the user chose.
    if (key->Value(QStringLiteral("FirstTimeLaunch"), false).toBool())
        return;
    m_pSettings->TrayChkBox->setChecked(true);
    m_pSettings->degreeComboBox->setCurrentIndex(1);
    m_pSettings->WarningTemp->setChecked(true);
    m_pSettings->WarningSpinBox->setEnabled(true);
    m_pSettings->ShutDownSpinBox->setEnabled(true);
    // Only the exact text "F" counts as Fahrenheit; a missing value counts as not Fahrenheit. The
    // warning and shutdown limits below depend on this and on whether the boot disk is a hard
    // disk.
    const bool fahrenheit = key->Value(QStringLiteral("TempValue")).toString() == QLatin1String("F");
    const QPair<int, int> defaults = Settings::DefaultThresholds(monitor::BootDisk().BootDiskIsHdd, fahrenheit);
    key->SetValue(QStringLiteral("WarningValue"), defaults.first);
    key->SetValue(QStringLiteral("ShutDownValue"), defaults.second);
    key->Sync();
}

// Asks for the notifier without looking at the settings, while CheckNotifier starts it only when
// the tray icon is wanted. Both leave it alone when no program hook is set.
void MainWindow::EnsureNotifierRunning()
{
    if (NotifierProgram)
        StartNotifierWhenAbsent(NotifierProgram());
}

void MainWindow::FillSmartIdentity()
{
    // Brings gApp.SelectedDrive in line with the drive box first, because the kind and the size
    // below are taken from it.
    SelectDriveOfCurrentEntry();
    const bool removable = gApp.SelectedDrive && gApp.SelectedDrive->Kind == DriveKindRemovableDisk;
    const int entryData = DriveCombobox->currentData(Qt::UserRole).toInt();
    // Without the disk's facts the labels keep what they show.
    for (const monitor::DiskInfoRecord &facts : monitor::DiskInfos()) {
        // DiskNumber is compared with the entry's data, which is the disk number plus 128, so disk
        // 1 is looked for as 129. OnInitializeSmart instead compares Index with the plain number;
        // the two fields must not be mixed up.
        if (facts.DiskNumber != entryData)
            continue;
        const QString interface = facts.InterfaceType.isEmpty() ? tr("ATA Disk") : facts.InterfaceType;
        m_pSmartStatus->InterfaceValLbl->setText(interface);
        InterfaceTypeLabel->setText(interface);
        m_pDiskStatus->Figures.SelectedDiskInterface = interface;
        // The model is only a first value here. For a disk that is not removable, the serial
        // number from the last read replaces it after the loop.
        m_pSmartStatus->SerialNunValueLbl->setText(facts.Model);
        break;
    }
    // A removable disk names its model there instead of a serial.
    if (!removable)
        m_pSmartStatus->SerialNunValueLbl->setText(LastSmart.SmartSerialNumber.trimmed());
    m_pSmartStatus->CapcityValLbl->setText(gApp.SelectedDrive ? gApp.SelectedDrive->GetSizeText() : QString());
}

void MainWindow::CheckNotifier(bool showTrayIcon)
{
    // Started when the settings ask for it; a notifier the user started
    // is left running (only unticking it in the settings ends it).
    if (NotifierProgram && showTrayIcon)
        StartNotifierWhenAbsent(NotifierProgram());
}

void MainWindow::GetSmartTemprature()
{
    if (!m_pDiskStatusButton->isDown())
        return;
    // A read still running answers for this tick too.
    if (TemperatureJob->IsRunning())
        return;
    SelectDriveOfCurrentEntry();
    // A disk the system let spin down is left asleep.
    TemperatureJob->Start(DriveCombobox->currentData(Qt::UserRole).toInt() - 128, monitor::LeavingAsleep());
}

void MainWindow::OnSmartTempratureRead(const monitor::SmartctlResult &result)
{
    // The page or the disk changed during the read: the tile is no longer its.
    if (!m_pDiskStatusButton->isDown() || result.disk != gMonitor.SelectedDiskNumber)
        return;
    if (result.asleep) {
        // The tile keeps the last figure read, marked; a later tick reads
        // the disk again once it is awake.
        QLabel *value = m_pDiskStatus->TemperatureValLbl;
        // The mark is added to the text already shown and tested with endsWith, so several ticks
        // on a sleeping disk leave one mark and do not add one each time.
        const QString mark = QLatin1Char(' ') + tr("(asleep)");
        if (!value->text().endsWith(mark))
            SetTileValue(value, value->text() + mark);
        return;
    }
    // A local record: a temperature tick changes the tile but leaves LastSmart, and with it the
    // table, the health and the identity, as the last full read made them.
    monitor::SmartData data;
    monitor::LoadSmartData(result, data);
    ShowTemperature(*m_pDiskStatus, monitor::ParseSmartTemperature(data),
                    OpenProductKey()->Value(QStringLiteral("TempValue")).toString(), gMonitor.Scale);
}

void MainWindow::OnNotAvailableYet()
{
    auto *message = new SmallMessageDlg(nullptr);
    // The message deletes itself when closed, so a new one is made for each call and no pointer to
    // it is kept.
    message->setAttribute(Qt::WA_DeleteOnClose);
    message->TitleLabel->setText(tr("Spindlewarde"));
    message->textEdit->setPlainText(NotAvailableYetText());
    CentreOn(message, geometry());
    message->show();
}

// ---------------------------------------------------------------------------
// Drive selection

void MainWindow::HideSummaryLabels()
{
    for (QLabel *summary : {SerialNumLabel, SerialNumValLabel, InterfaceTypeLabel, CapacityValLabel, SmartStatusLabel,
                            ResultLabel})
        summary->hide();
}

// The index is not needed, since RefreshSelectedDisk asks the drive box for its current entry
// itself.
void MainWindow::OnActivatedDriveCombo(int)
{
    RefreshSelectedDisk();
}

// Runs when another disk or page is chosen. It first clears the old disk's texts and sets the
// figures back to zero, then stores the new disk number, then does the work of the page whose
// button is down. The number has to be stored before a read is asked for, because the handlers
// compare results with it. With no button down, only the reset takes place.
void MainWindow::RefreshSelectedDisk()
{
    gMonitor.SmartModelText.clear();
    gMonitor.SmartSerialText.clear();
    gMonitor.SmartFirmwareText.clear();
    const QString unit = OpenProductKey()->Value(QStringLiteral("TempValue")).toString();
    // Without a stored unit the temperature tile is left empty, since a zero without C or F would
    // say nothing.
    if (unit == QLatin1String("C") || unit == QLatin1String("F"))
        SetTileValue(m_pDiskStatus->TemperatureValLbl, QStringLiteral("0") + QChar(0x00B0) + unit);
    else
        SetTileValue(m_pDiskStatus->TemperatureValLbl, QString());
    gMonitor.HealthPercentText = QStringLiteral("0%");
    m_pDiskStatus->HealthValLbl->setText(gMonitor.HealthPercentText);
    gMonitor.PerformancePercentText = QStringLiteral("0%");
    m_pDiskStatus->PerformanceValLbl->setText(gMonitor.PerformancePercentText);
    // The entry's data is the disk number plus 128: 129 stands for disk 1. An empty list gives
    // data 0 and so the number -128.
    gMonitor.SelectedDiskNumber = DriveCombobox->currentData(Qt::UserRole).toInt() - 128;

    if (m_pDiskStatusButton->isDown()) {
        ConnectSmartOnce();
        m_smartThread->LoadDisk(gMonitor.SelectedDiskNumber);
        // The wait notice may be put up after the read was asked for: the finished signal is
        // queued, so its handler can run only once control is back in the event loop. Even a read
        // that ends at once cannot hide the notice before it is shown.
        StartSmartRead();
    } else if (m_pSmartStatusButton->isDown()) {
        ConnectSmartOnce();
        m_smartThread->LoadDisk(gMonitor.SelectedDiskNumber);
        FillDiskStatus();
        StartSmartRead();
    } else if (m_pScanDiskButton->isDown()) {
        RefreshScanDisk();
    } else if (m_pCloneDiskButton->isDown()) {
        RefreshCloneDisk();
    } else if (m_pDiskPartitionButton->isDown()) {
        RefreshDiskPartition();
    }
}

// Before the read is asked for: a read that ends at once must still reach
// the window. Once only, so each finished read fills the pages once.
void MainWindow::ConnectSmartOnce()
{
    if (m_smartConnected)
        return;
    // The queued connection runs the handler in the window's thread, whichever thread sends the
    // signal. Qt copies the result to carry it across, so its type has to be known to Qt's meta
    // type system.
    connect(m_smartThread.get(), &monitor::SMARTThread::OnLodingSmarInfo, this, &MainWindow::OnInitializeSmart,
            Qt::QueuedConnection);
    m_smartConnected = true;
}

// Despite its name, this starts no read: LoadDisk has already done that. It only replaces the
// summary labels with the wait notice and its animation, which OnInitializeSmart takes away again.
void MainWindow::StartSmartRead()
{
    HideSummaryLabels();
    GifFrame->show();
    const char *folder;
    switch (MonitorPictureSetOf(gMonitor.Scale)) {
    case MonitorPictureSet::Dpi144:
        folder = "144-DPI";
        break;
    case MonitorPictureSet::Dpi120:
        folder = "120-DPI";
        break;
    // Covers both the base set and a scale below 1.0.
    default:
        folder = "96-DPI";
        break;
    }
    // One animation object at a time: the one of an earlier wait goes.
    if (WaitMovie) {
        // The label is parted from the old animation before that is deleted, so it does not go on
        // working with an object that is gone.
        WaitMovie->stop();
        Giflabel->setMovie(nullptr);
        delete WaitMovie;
    }
    WaitMovie = new QMovie(QStringLiteral(":/images/Resources/%1/img_Scan.gif").arg(QLatin1String(folder)), QByteArray(),
                           this);
    label->setText(tr("Please wait. Getting SMART information..."));
    Giflabel->setMovie(WaitMovie);
    WaitMovie->start();
}

// Takes the result of each full read. The settings, the record and the disk's own verdict are
// dealt with first, so a late result still counts for its disk. Only then is a result for a disk
// no longer chosen turned away, and the pages are filled after that.
void MainWindow::OnInitializeSmart(const monitor::SmartctlResult &result)
{
    if (WaitMovie)
        WaitMovie->stop();
    GifFrame->hide();
    const std::unique_ptr<platform::SettingsStore> key = OpenProductKey();
    // The answer is not looked at: a log folder that cannot be made does not keep the result from
    // being shown.
    MakeLogFolder(key->Value(QStringLiteral("LogSavePath")).toString());
    if (m_pDiskStatusButton->isDown())
        CheckNotifier(key->Value(QStringLiteral("ShowTrayIcon"), false).toBool());
    // Starts from an empty record, so that a value the new output lacks does not linger from the
    // disk read before.
    LastSmart = monitor::SmartData();
    monitor::LoadSmartData(result, LastSmart);
    ++SmartReadsShown;
    // The partition rows follow the disk's latest verdict.
    if (LastSmart.errorText.isEmpty()) {
        // Index holds the plain disk number, as the result does, without the 128 of the drive box.
        // A read that failed skips this step, and the former verdict stands.
        for (monitor::DiskInfoRecord &disk : monitor::DiskInfos()) {
            if (disk.Index == result.disk)
                disk.SmartFailing = monitor::SmartFailing(LastSmart);
        }
    }
    // A read for a disk no longer chosen is not shown.
    if (result.disk != gMonitor.SelectedDiskNumber)
        return;
    if (LastSmart.errorText == QLatin1String(monitor::kSmartNeedsRootText))
        TellSmartRightsOnce(result.disk);
    if (m_pDiskStatusButton->isDown() || m_pSmartStatusButton->isDown()) {
        // These two calls work out the percentages and leave them in the page's Figures, from
        // which the texts below are made. They therefore come before the texts and before
        // FillDiskStatus.
        GetSmartHealthPercent(*m_pDiskStatus, LastSmart);
        GetSmartPerformancePercent(*m_pDiskStatus, LastSmart);
        gMonitor.HealthPercentText = QString::number(m_pDiskStatus->Figures.SmartHealthPercent) + QLatin1Char('%');
        gMonitor.PerformancePercentText =
            QString::number(m_pDiskStatus->Figures.SmartPerformancePercent) + QLatin1Char('%');
        gMonitor.SmartModelText = LastSmart.SmartModelNumber;
        gMonitor.SmartSerialText = LastSmart.SmartSerialNumber;
        gMonitor.SmartFirmwareText = LastSmart.SmartFirmwareVersion;
        FillDiskStatus();
        ShowTemperature(*m_pDiskStatus, monitor::ParseSmartTemperature(LastSmart),
                        OpenProductKey()->Value(QStringLiteral("TempValue")).toString(), gMonitor.Scale);
    }
    if (m_pSmartStatusButton->isDown()) {
        // Identity, verdict and table are filled only while the SMART page is open. Opening that
        // page asks for a new read, so they are filled then.
        FillSmartIdentity();
        ShowSmartResult(*m_pSmartStatus, LastSmart);
        FillSmartAttributeTable();
    }
}

void MainWindow::TellSmartRightsOnce(int disk)
{
    // The set remembers disk numbers for as long as the window lives: disk 0 brings the notice
    // once, and disk 1 can still bring its own.
    if (SmartRightsToldDisks.contains(disk))
        return;
    SmartRightsToldDisks.insert(disk);
    // Made on first need and used again, so a notice for a second disk replaces the texts of the
    // first in the same window.
    if (!m_smartRightsInfo)
        m_smartRightsInfo = std::make_unique<InfoDialogClass>(nullptr);
    m_smartRightsInfo->label->setText(tr(monitor::kSmartNeedsRootText));
    m_smartRightsInfo->label_2->setText(DriveCombobox->currentText());
    CentreOn(m_smartRightsInfo.get(), geometry());
    m_smartRightsInfo->show();
    m_smartRightsInfo->raise();
}

// Makes gApp.SelectedDrive follow the drive box. The methods here that read that pointer for the
// chosen drive call this first, and they still test it for null.
void MainWindow::SelectDriveOfCurrentEntry()
{
    SelectDriveOfEntry(DriveIdByEntry, DriveCombobox->currentIndex());
}

void MainWindow::RefreshScanDisk()
{
    HideSummaryLabels();
    SelectDriveOfCurrentEntry();
    // Cleared before the details are shown, so no figure of the former disk stays beside the new
    // one.
    for (QLabel *figure : {m_pScanDisk->BadBlkValLbl, m_pScanDisk->BlockSizeValLbl, m_pScanDisk->ElapsedValLbl,
                           m_pScanDisk->ProcessedVal, m_pScanDisk->RemTimeValLbl})
        figure->clear();
    // Without a disk there is nothing to scan: the figures stay empty.
    m_pScanDisk->ShowDriveDetails();
    ScanButton->setEnabled(gApp.SelectedDrive != nullptr);
}

// Shows the chosen disk as the clone source. When the program was launched to clone a certain
// disk, that disk is looked up first and becomes the choice in both boxes.
void MainWindow::RefreshCloneDisk()
{
    QComboBox *source = m_pCloneDisk->SourceComboBox;
    const bool cloneRequest = gMonitor.LaunchArgument.contains(QLatin1String("CloneDisk"), Qt::CaseInsensitive);
    if (cloneRequest) {
        // The parts are separated by "####" and the second one names the disk. With fewer than two
        // parts the current choice stays.
        const QStringList parts = gMonitor.LaunchArgument.split(QStringLiteral("####"), Qt::SkipEmptyParts);
        if (parts.size() >= 2) {
            for (int entry = 0; entry < source->count(); ++entry) {
                // The entry's text is compared without its spaces, so the argument has to be
                // written without them: "CloneDisk####DiskA500GB" finds the entry "Disk A 500 GB".
                // The removal works on a copy, and the list keeps its text.
                if (source->itemText(entry).remove(QLatin1Char(' ')) == parts.at(1)) {
                    source->setCurrentIndex(entry);
                    DriveCombobox->setCurrentIndex(entry);
                    break;
                }
            }
        }
    }
    // The same index is used in both boxes, which holds only as long as they list the drives in
    // the same order.
    source->setCurrentIndex(DriveCombobox->currentIndex());
    m_pCloneDisk->ShowDiskDetails();
    HideSummaryLabels();
    // Acts as if the Clone Disk button had been pressed, unless the page is already visible. This
    // cannot run in circles, because OnShowCloneDisk does not call RefreshSelectedDisk.
    if (cloneRequest)
        OnCloneDiskPressImage();
}

void MainWindow::RefreshDiskPartition()
{
    HideSummaryLabels();
    const QStringList names = LookupSelectedDrive();
    m_pDiskPartition->ShowDiskIdentity();
    FillPartitionList(names);
}

// Chooses the system's disk in the drive box and the clone source. The text "1" looks for the
// entry with data 129. A missing hook or a text that is no number means disk 0, and when no entry
// fits, the current choice stays.
void MainWindow::SelectBootDisk()
{
    const QString number = SystemDiskNumber ? SystemDiskNumber() : QString();
    bool ok = false;
    int disk = number.toInt(&ok);
    if (!ok)
        disk = 0;
    for (int entry = 0; entry < DriveCombobox->count(); ++entry) {
        if (DriveCombobox->itemData(entry, Qt::UserRole).toInt() == 128 + disk) {
            DriveCombobox->setCurrentIndex(entry);
            m_pCloneDisk->SourceComboBox->setCurrentIndex(entry);
        }
    }
}

// ---------------------------------------------------------------------------
// Navigation

MyButton *MainWindow::NavigationButton(int page) const
{
    // A number outside the first four pages gives the Clone Disk button. ShowNavigationPage has
    // the same default, so button and page agree.
    switch (page) {
    case DiskStatusPage:
        return m_pDiskStatusButton;
    case SmartStatusPage:
        return m_pSmartStatusButton;
    case DiskPartitionPage:
        return m_pDiskPartitionButton;
    case ScanDiskPage:
        return m_pScanDiskButton;
    default:
        return m_pCloneDiskButton;
    }
}

// Builds the whole sheet anew each time, because setting it replaces the last one. Without a
// picture folder only the alignment and the text colour remain.
void MainWindow::SetNavigationLook(MyButton *button, const char *picture, bool blue)
{
    const QString folder = NavigationPictureFolder(MonitorPictureSetOf(gMonitor.Scale));
    QString sheet;
    if (!folder.isEmpty())
        sheet = QStringLiteral("QPushButton{border-image: url(%1%2)}").arg(folder, QLatin1String(picture));
    sheet += QLatin1String("QPushButton{Text-align:left}");
    sheet += QLatin1String(blue ? kBlueRule : kBlackRule);
    button->setStyleSheet(sheet);
}

void MainWindow::SetBackLook(const char *icon, bool blue)
{
    m_pBackButton->setIcon(QIcon(QStringLiteral(":/images/") + QLatin1String(icon)));
    m_pBackButton->setStyleSheet(QStringLiteral("QPushButton{border-style:outset;border-width:0px;flat{border:none;}}") +
                                 QLatin1String(blue ? kBlueRule : kBlackRule));
}

void MainWindow::NavigationHover(int page)
{
    MyButton *button = NavigationButton(page);
    // Hovering does not take the selected picture from the current page's button. NavigationLeave
    // makes the same test, so such a button also stays blue when the mouse goes.
    SetNavigationLook(button, button->isDown() ? kSelected : kHover, true);
}

void MainWindow::NavigationLeave(int page)
{
    MyButton *button = NavigationButton(page);
    const bool down = button->isDown();
    SetNavigationLook(button, down ? kSelected : kNormal, down);
}

void MainWindow::NavigationRelease(int page)
{
    // The buttons not chosen got their look when the button was pressed, so only their down state
    // is cleared here.
    SetNavigationLook(NavigationButton(page), kSelected, true);
    for (int other = DiskStatusPage; other <= CloneDiskPage; ++other) {
        if (other != page)
            NavigationButton(other)->setDown(false);
    }
}

void MainWindow::ShowSwitchQuestion()
{
    // Centred again each time, since the window may have been dragged since the question was last
    // shown.
    CentreOn(m_pScanSwitch, geometry());
    m_pScanSwitch->show();
}

// Changes the page, unless a scan or self-test is running; then the wish is only noted and the
// user is asked. The early return leaves the buttons and the page as they were.
void MainWindow::NavigationPress(int page)
{
    // A second press on the open clone page would run OnShowCloneDisk again and set the source
    // back to the drive box's disk, losing a source chosen on the page.
    if (page == CloneDiskPage && m_pCloneDisk->isVisible())
        return;
    if (gMonitor.SurfaceScanActive || gMonitor.SelfTestStarted) {
        Pending = PageSwitchTarget();
        // The page number is the index, so the five members must stand in the order of the page
        // numbers, counted from 0. Pending was emptied just before, so exactly one target is set.
        bool *targets[] = {&Pending.SwitchToDiskStatus, &Pending.SwitchToSmartStatus, &Pending.SwitchToDiskPartition,
                           &Pending.SwitchToScanDisk, &Pending.SwitchToCloneDisk};
        *targets[page] = true;
        ShowSwitchQuestion();
        return;
    }
    gMonitor.ScanBlockSize = 0;
    MyButton *button = NavigationButton(page);
    // The button has to be down before the page is shown: RefreshSelectedDisk, which three of the
    // page slots call, goes by the down button and would otherwise refresh the page being left.
    button->setDown(true);
    SetNavigationLook(button, kSelected, true);
    for (int other = DiskStatusPage; other <= CloneDiskPage; ++other) {
        if (other == page)
            continue;
        SetNavigationLook(NavigationButton(other), kReleased, false);
        NavigationButton(other)->setDown(false);
    }
    ShowNavigationPage(page);
}

void MainWindow::ShowNavigationPage(int page)
{
    switch (page) {
    case DiskStatusPage:
        OnShowDiskStatus();
        break;
    case SmartStatusPage:
        OnShowSmartStatus();
        break;
    case DiskPartitionPage:
        OnShowDiskPartition();
        break;
    case ScanDiskPage:
        OnShowScanDisk();
        break;
    default:
        OnShowCloneDisk();
        break;
    }
}

// One slot for each button and mouse event. They add nothing but the page number, so a change in
// behaviour belongs in the four shared methods above.
void MainWindow::OnShowHoverImage() { NavigationHover(DiskStatusPage); }
void MainWindow::OnShowNormalImage() { NavigationLeave(DiskStatusPage); }
void MainWindow::OnShowPressImage() { NavigationPress(DiskStatusPage); }
void MainWindow::OnShowReleaseImageImage() { NavigationRelease(DiskStatusPage); }
void MainWindow::OnSmartHoverImage() { NavigationHover(SmartStatusPage); }
void MainWindow::OnSmartNormalImage() { NavigationLeave(SmartStatusPage); }
void MainWindow::OnSmartPressImage() { NavigationPress(SmartStatusPage); }
void MainWindow::OnSmartReleaseImageImage() { NavigationRelease(SmartStatusPage); }
void MainWindow::OnDiskPartitionHoverImage() { NavigationHover(DiskPartitionPage); }
void MainWindow::OnDiskPartitionNormalImage() { NavigationLeave(DiskPartitionPage); }
void MainWindow::OnDiskPartitionPressImage() { NavigationPress(DiskPartitionPage); }
void MainWindow::OnDiskPartReleaseImageImage() { NavigationRelease(DiskPartitionPage); }
void MainWindow::OnScanDiskHoverImage() { NavigationHover(ScanDiskPage); }
void MainWindow::OnScanDiskNormalImage() { NavigationLeave(ScanDiskPage); }
void MainWindow::OnScanDiskPressImage() { NavigationPress(ScanDiskPage); }
void MainWindow::OnScanDiskReleaseImageImage() { NavigationRelease(ScanDiskPage); }
void MainWindow::OnCloneDiskHoverImage() { NavigationHover(CloneDiskPage); }
void MainWindow::OnCloneDiskNormalImage() { NavigationLeave(CloneDiskPage); }
void MainWindow::OnCloneDiskPressImage() { NavigationPress(CloneDiskPage); }
void MainWindow::OnCloneDiskReleaseImageImage() { NavigationRelease(CloneDiskPage); }

void MainWindow::OnBackTestHoverImage()
{
    SetBackLook("img_BackButton2.png", true);
}

void MainWindow::OnBackTestNormalImage()
{
    SetBackLook("img_BackButton1.png", false);
}

void MainWindow::OnBackTestReleaseImage()
{
    SetBackLook("img_BackButton1.png", false);
}

void MainWindow::OnBackTestPressImage()
{
    // Set before the test, so the request to go back is known in both cases, whether the user is
    // asked first or the page changes at once.
    gMonitor.BackTestRequested = true;
    if (gMonitor.SurfaceScanActive || gMonitor.SelfTestStarted) {
        // Of the earlier wishes only the one for Scan Disk is kept. The request to go back is not
        // a target itself; BackTestRequested carries it.
        const bool scanDisk = Pending.SwitchToScanDisk;
        Pending = PageSwitchTarget();
        Pending.SwitchToScanDisk = scanDisk;
        ShowSwitchQuestion();
        return;
    }
    SetBackLook("img_BackButton3.png", false);
    OnShowScanDisk();
}

void MainWindow::ShowOnlyPage(QWidget *page)
{
    for (QWidget *each : std::initializer_list<QWidget *>{m_pDiskStatus, m_pSmartStatus, m_pDiskPartition,
                                                           m_pScanDisk, m_pCloneDisk}) {
        // Hiding the others before showing the chosen page keeps two pages from sharing the
        // frame's row, even for a moment.
        if (each != page)
            each->hide();
    }
    page->show();
}

void MainWindow::OnShowDiskStatus()
{
    ShowOnlyPage(m_pDiskStatus);
    for (QWidget *button : std::initializer_list<QWidget *>{ScanButton, m_pBackButton, StopTestButton,
                                                             ReportSaveButton, CloneButton, ScreenshotButton})
        button->hide();
    // Expects the Disk Status button to be down already, as NavigationPress leaves it; otherwise
    // this would refresh some other page.
    RefreshSelectedDisk();
}

void MainWindow::OnShowDiskPartition()
{
    ShowOnlyPage(m_pDiskPartition);
    for (QWidget *button : std::initializer_list<QWidget *>{ScanButton, m_pBackButton, StopTestButton,
                                                             ReportSaveButton, CloneButton, ScreenshotButton})
        button->hide();
    RefreshSelectedDisk();
}

void MainWindow::OnShowSmartStatus()
{
    // This may come before the page is shown, because the read it asks for answers through the
    // event loop, when the page is already up.
    RefreshSelectedDisk();
    ShowOnlyPage(m_pSmartStatus);
    ReportSaveButton->show();
    ScreenshotButton->show();
    for (QWidget *button : std::initializer_list<QWidget *>{CloneButton, ScanButton, m_pBackButton, StopTestButton})
        button->hide();
}

// Unlike the Disk Status, SMART and partition slots, this does not call RefreshSelectedDisk. It
// sets up the source itself, which also lets RefreshCloneDisk lead here without a loop.
void MainWindow::OnShowCloneDisk()
{
    ShowOnlyPage(m_pCloneDisk);
    for (QWidget *button : std::initializer_list<QWidget *>{ScanButton, m_pBackButton, StopTestButton,
                                                             ReportSaveButton, ScreenshotButton})
        button->hide();
    CloneButton->setEnabled(true);
    // On the usual way here NavigationPress has already lifted the Scan Disk button, so the Clone
    // button shows. It stays hidden if this is reached while that button is still down.
    CloneButton->setVisible(!m_pScanDiskButton->isDown());
    m_pCloneDisk->SourceComboBox->setCurrentIndex(DriveCombobox->currentIndex());
    m_pCloneDisk->ShowDiskDetails();
}

void MainWindow::OnShowScanDisk()
{
    ScanDisk *page = m_pScanDisk;
    // Only the flags are cleared; nothing here stops a scan or test at work. For that reason
    // NavigationPress and OnBackTestPressImage ask the user first while either flag is set.
    gMonitor.SurfaceScanActive = false;
    gMonitor.SelfTestStarted = false;
    const auto hideOthers = [this] {
        for (QWidget *widget : std::initializer_list<QWidget *>{ReportSaveButton, CloneButton, ScreenshotButton,
                                                                 m_pDiskPartition, m_pDiskStatus, m_pSmartStatus,
                                                                 m_pCloneDisk})
            widget->hide();
    };
    hideOthers();
    page->ScanDiskLbl->hide();
    page->TestHeadingLabel->hide();
    m_pBackButton->hide();
    for (QFrame *frame : {page->frame, page->frame_3, page->frame_4})
        frame->hide();
    // The default view: frame_2 is shown in front and the other three frames are hidden. The block
    // further down may exchange it for the surface scan's view.
    page->frame_2->raise();
    page->frame_2->show();
    ScanButton->show();
    DriveCombobox->setEnabled(true);
    StopTestButton->hide();
    gMonitor.SelfTestPanelShown = false;
    page->show();

    // If the surface scan is both ticked on the page and noted in gMonitor, its view comes back
    // with figures and legend in place of frame_2.
    if (page->radioButton->isChecked() && gMonitor.SurfaceScanSelected) {
        page->frame_2->hide();
        hideOthers();
        page->frame->show();
        page->frame_4->show();
        for (QLabel *figure : page->FigureLabels())
            figure->show();
        page->TestHeadingLabel->hide();
        for (QLabel *legend : page->LegendLabels())
            legend->show();
        ScanButton->show();
        m_pBackButton->hide();
        StopTestButton->hide();
    }

    SelectDriveOfCurrentEntry();
    // Ticked only after the test above. Done earlier, it would make the first half of that test
    // true every time.
    page->radioButton->setChecked(true);
    // Without a disk the figures are emptied and nothing can be scanned.
    page->ShowDriveDetails();
    ScanButton->setEnabled(gApp.SelectedDrive != nullptr);
    page->show();
}

// Each call makes a new window, which deletes itself when closed. It is not modal, so the main
// window can still be used beside it.
void MainWindow::OnShowAbout()
{
    m_pAboutDlg = new AboutDlg(nullptr);
    m_pAboutDlg->setAttribute(Qt::WA_DeleteOnClose);
    m_pAboutDlg->setModal(false);
    CentreOn(m_pAboutDlg, geometry());
    m_pAboutDlg->show();
}

// ---------------------------------------------------------------------------
// Window events

void MainWindow::mousePressEvent(QMouseEvent *event)
{
    // With no system title bar, m_drag moves the window by hand: press, move and release have to
    // reach it in that order. A press that a button or list accepts does not arrive here.
    m_drag.Press(this, event);
}

void MainWindow::mouseMoveEvent(QMouseEvent *event)
{
    m_drag.Move(this, event);
}

void MainWindow::mouseReleaseEvent(QMouseEvent *)
{
    m_drag.Release();
}

// Nothing to do by hand: MainFrame has its own fixed size, and its layouts place what lies inside
// it.
void MainWindow::resizeEvent(QResizeEvent *)
{
}
