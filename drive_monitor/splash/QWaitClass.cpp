/*
 * Drives the start-up sequence from two timers and one thread signal. Fade-in ticks run
 * OnTimerLoadSlot until StepFadeIn reports the end, which starts m_loader; its signal brings
 * OnInitialize, which starts the fade-out ticks of OnTimerSlot, and the last of those creates the
 * main window and reports missing disks. The layout is designed at scale 1 and multiplied by
 * gMonitor.Scale, which the constructor sets before it places the labels. gMonitor also carries
 * the splash's geometry and the main window.
 */
#include "drive_monitor/splash/QWaitClass.h"

#include "core/GlobalApp.h"
#include "core/window/WindowHelpers.h"
#include "disk/DriveRecords.h"
#include "drive_monitor/MonitorState.h"
#include "drive_monitor/app/QuestionWidgets.h"
#include "platform/DeviceWatcher.h"
#include "platform/SleepInhibitor.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMovie>
#include <QPixmap>
#include <QTimer>

std::function<QWidget *()> QWaitClass::MainWindowFactory;

namespace {

// The side picture's size, and the labels' rectangles, at scale 1.
constexpr int kWidth = 450;
constexpr int kHeight = 270;
const QRect kProgressRect(1, 208, 448, 16);
const QRect kSideRect(0, 0, 450, 270);
const QRect kTextRect(1, 230, 448, 20);

QRect Scaled(const QRect &r, float scale)
{
    // Each product is cut, not rounded: at 1.25 the text rectangle (1, 230, 448, 20) becomes (1,
    // 287, 560, 25).
    return QRect(int(float(r.x()) * scale), int(float(r.y()) * scale), int(float(r.width()) * scale),
                 int(float(r.height()) * scale));
}

void PlaceLabel(QLabel *label, const QRect &design, float scale)
{
    const QRect r = Scaled(design, scale);
    label->setFixedSize(r.size());
    label->move(r.topLeft());
}

// 1.0, 1.25 or at least 1.5 after rounding to six significant digits; 0
// for any other scale.
double PictureClass(float scale)
{
    // Rounding absorbs float noise: 1.4999999 prints as 1.5 and so gets the pictures of that step.
    const double rounded = QString::number(double(scale), 'g', 6).toDouble();
    if (rounded == 1.0 || rounded == 1.25)
        return rounded;
    return rounded >= 1.5 ? 1.5 : 0.0;
}

QString PictureOf(float scale, const char *file)
{
    const double set = PictureClass(scale);
    const char *folder = set == 1.0 ? "96-DPI" : set == 1.25 ? "120-DPI" : set == 1.5 ? "144-DPI" : nullptr;
    // No folder fits, for instance at 0.75; the constructor and OnTimerLoadSlot take the empty
    // path as no picture.
    if (!folder)
        return {};
    return QStringLiteral(":/images/Resources/%1/%2").arg(QLatin1String(folder), QLatin1String(file));
}

bool DriveListHasDisk()
{
    // Only fixed and removable disks count; a list with nothing but other kinds gives false.
    for (const Drive *drive = gApp.DriveList; drive; drive = drive->Next) {
        if (drive->Kind == DriveKindFixedDisk || drive->Kind == DriveKindRemovableDisk)
            return true;
    }
    return false;
}

QWidget *StandInMainWindow()
{
    auto *window = new QLabel(QCoreApplication::translate("QWaitClass", "This page is not available yet."));
    window->setAlignment(Qt::AlignCenter);
    window->setWindowTitle(QStringLiteral("Spindlewarde"));
    window->resize(int(905.0f * gMonitor.Scale), int(600.0f * gMonitor.Scale));
    return window;
}

} // namespace

void Ui::WaitDlg::setupUi(QDialog *window)
{
    window->setObjectName(QStringLiteral("WaitDlg"));
    window->resize(kWidth, kHeight);
    window->setWindowModality(Qt::ApplicationModal);
    window->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    QPalette palette;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, QColor(230, 230, 230));
        palette.setColor(group, QPalette::Window, QColor(230, 230, 230));
    }
    window->setPalette(palette);

    label_3 = new QLabel(window);
    label_3->setObjectName(QStringLiteral("label_3"));
    label_3->setGeometry(kSideRect);
    label_3->setAutoFillBackground(false);
    label_3->setTextFormat(Qt::PlainText);
    label_3->setScaledContents(true);

    ProgressLabel = new QLabel(window);
    ProgressLabel->setObjectName(QStringLiteral("ProgressLabel"));
    ProgressLabel->setGeometry(kProgressRect);
    ProgressLabel->setFrameShape(QFrame::NoFrame);
    ProgressLabel->setTextFormat(Qt::PlainText);
    ProgressLabel->setScaledContents(false);
    ProgressLabel->setAlignment(Qt::AlignCenter);

    InitTextLabel = new QLabel(window);
    InitTextLabel->setObjectName(QStringLiteral("InitTextLabel"));
    InitTextLabel->setGeometry(kTextRect);
    InitTextLabel->setFrameShape(QFrame::NoFrame);
    InitTextLabel->setAlignment(Qt::AlignCenter);

    retranslateUi(window);
}

// Clears the label texts, so the constructor sets the start-up text after setupUi has called this.
void Ui::WaitDlg::retranslateUi(QDialog *window)
{
    window->setWindowTitle(QStringLiteral("Spindlewarde"));
    label_3->setText(QString());
    ProgressLabel->setText(QString());
    InitTextLabel->setText(QString());
}

float QWaitClass::UiScaleOf(float dpiScale)
{
    // Pictures exist for set steps only, so 1.1 goes up to 1.25 and 1.3 to 1.5, while 0.9 and 1.75
    // pass through unchanged.
    if (dpiScale > 1.0f && dpiScale < 1.25f)
        return 1.25f;
    if (dpiScale > 1.25f && dpiScale < 1.5f)
        return 1.5f;
    return dpiScale;
}

QString QWaitClass::SidePictureOf(float scale)
{
    return PictureOf(scale, "img_SideImage.png");
}

QString QWaitClass::BusyAnimationOf(float scale)
{
    return PictureOf(scale, "img_InitProgress.gif");
}

QWaitClass::QWaitClass(QWidget *parent) : FadingSplash(parent, Qt::WindowFlags())
{
    m_form.setupUi(this);
    gMonitor.SplashWindow = this;

    setWindowFlags(Qt::FramelessWindowHint);
    QPalette white = palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        white.setColor(group, QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);

    // The scale is stored before the window and labels are sized; the choice of the animation and
    // the plain main window read it again later.
    gMonitor.Scale = UiScaleOf(gMonitor.DpiScale);
    const float scale = gMonitor.Scale;
    const QString side = SidePictureOf(scale);
    if (!side.isEmpty())
        m_form.label_3->setPixmap(QPixmap(side));

    setFixedSize(int(float(kWidth) * scale), int(float(kHeight) * scale));
    PlaceLabel(m_form.ProgressLabel, kProgressRect, scale);
    // This label stretches its picture, so one from the 1.5 set also fills the window at scale 2.
    PlaceLabel(m_form.label_3, kSideRect, scale);
    PlaceLabel(m_form.InitTextLabel, kTextRect, scale);

    m_form.InitTextLabel->setText(tr("Initializing Spindlewarde..."));
    m_form.InitTextLabel->setStyleSheet(QStringLiteral("QLabel { color : black;}"));
    m_form.InitTextLabel->setFont(QFont(QStringLiteral("Segoe UI"), 10));

    m_fadeInTimer = new QTimer(this);
    setWindowFlags(Qt::SplashScreen);
    setWindowOpacity(0.0);

    // Kept for the whole run: scans and clones must not be cut by sleep.
    m_inhibitor = std::make_unique<platform::SleepInhibitor>(QDBusConnection::systemBus());
    m_inhibitor->Acquire(QStringLiteral("Spindlewarde"), tr("Spindlewarde watches the disks and runs disk tasks."));

    m_watcher = new platform::DeviceWatcher(this);
    connect(m_watcher, &platform::DeviceWatcher::PartitionChanged, this, &QWaitClass::OnPartitionChanged);

    // Ticks are delivered by the event loop, so none is lost before the connections below are
    // made.
    m_fadeInTimer->start(TickMs);
    connect(&m_loader, &QThreadDevicesLoad::OnLoadingDevices, this, &QWaitClass::OnInitialize, Qt::QueuedConnection);
    connect(m_fadeInTimer, &QTimer::timeout, this, &QWaitClass::OnTimerLoadSlot);
}

QWaitClass::~QWaitClass()
{
    // Cleared only if it still points here, so another splash registered since then keeps its
    // entry.
    if (gMonitor.SplashWindow == this)
        gMonitor.SplashWindow = nullptr;
    // The loader's own destructor wakes its pause and waits for it.
}

void QWaitClass::OnTimerLoadSlot()
{
    ++m_fadeInTicks;
    // Until the fade is complete each tick ends here; the rest runs once, because m_fadeInTimer is
    // stopped below.
    if (!StepFadeIn())
        return;
    const QString animation = BusyAnimationOf(gMonitor.Scale);
    if (!animation.isEmpty()) {
        m_movie = new QMovie(animation, QByteArray(), this);
        m_form.ProgressLabel->setMovie(m_movie);
        m_movie->start();
    }
    // Created before the loader starts, since OnInitialize begins the fade-out only when this
    // timer exists.
    m_fadeOutTimer = new QTimer(this);
    m_fadeInTimer->stop();
    m_state = State::Loading;
    m_loader.start(QThread::InheritPriority);
}

void QWaitClass::OnInitialize()
{
    // m_movie stays null when the scale has no animation.
    if (m_movie)
        m_movie->stop();
    if (m_fadeOutTimer) {
        m_state = State::FadingOut;
        // The unique connection keeps a repeated call from doubling the steps per tick.
        connect(m_fadeOutTimer, &QTimer::timeout, this, &QWaitClass::OnTimerSlot, Qt::UniqueConnection);
        m_fadeOutTimer->start(TickMs);
    }
}

void QWaitClass::OnTimerSlot()
{
    ++m_fadeOutTicks;
    if (!StepFadeOut())
        return;
    // Taken while the splash is still shown; ShowMainWindow centres the main window on it.
    gMonitor.SplashGeometry = geometry();
    hide();
    m_state = State::Hidden;
    if (!gMonitor.MainWindowCreated)
        ShowMainWindow();
    EndFadeOut();
    m_fadeOutTimer->stop();
}

void QWaitClass::ShowMainWindow()
{
    // Set before the factory runs: should that process events, a further fade-out tick finds the
    // flag and makes no second window.
    gMonitor.MainWindowCreated = true;
    m_mainWindow = MainWindowFactory ? MainWindowFactory() : StandInMainWindow();
    gMonitor.MainWindow = m_mainWindow;
    CenterWidgetOnRect(m_mainWindow, gMonitor.SplashGeometry);
    m_mainWindow->raise();
    m_mainWindow->show();
    TellOfMissingDisks();
}

// An empty drive bar never comes without a word.
void QWaitClass::TellOfMissingDisks()
{
    // The loader has written these results by now: in the start-up sequence this is reached only
    // after its signal, through the fade-out.
    const QStringList word =
        MissingDisksWord(m_loader.LeftOutDisks(), m_loader.HadRootFileRights(), DriveListHasDisk());
    if (word.isEmpty())
        return;
    // Kept in a member because show() returns at once; a local dialog would vanish at the end of
    // this call.
    m_rightsMessage = std::make_unique<InfoDialogClass>(nullptr);
    m_rightsMessage->label->setText(word.at(0));
    m_rightsMessage->label_2->setText(word.at(1));
    CenterWidgetOnRect(m_rightsMessage.get(), m_mainWindow->geometry());
    m_rightsMessage->show();
    m_rightsMessage->raise();
}

void QWaitClass::OnPartitionChanged(const QString &, bool added)
{
    // News that comes during a disk task is dropped, not kept for later, so nothing is emitted for
    // it when the task ends.
    if (gMonitor.DiskTaskRunning.load())
        return;
    if (added)
        emit DriveArrived();
    else
        emit DriveRemoved();
}
