#include "app/QWaitClass.h"
#include "core/DriveListEvents.h"

#include "core/GlobalApp.h"
#include "core/ScrollBarStyleSheet.h"
#include "core/StartupChoices.h"
#include "forensic/ForensicDriveListWdgt.h"
#include "imaging/CreateImageWdgt.h"
#include "imaging/LostVolumeSearchWdgt.h"
#include "disk/DriveRefreshGate.h"
#include "platform/DeviceWatcher.h"
#include "platform/Platform.h"
#include "platform/PowerSessionWatcher.h"
#include "ui/main/CustomZozozudiOptionWidget.h"
#include "ui/main/FloatingPanels.h"
#include "ui/main/MainWindow.h"
#include "ui/setup/RecoverFromWdgt.h"
#include "ui/setup/ResumeZozozudiWdgt.h"
#include "ui/setup/WhatToRecoverWdgt.h"
#include "ui_WaitDlg.h"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QLayout>
#include <QMovie>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace {

std::unique_ptr<platform::SettingsStore> OpenProductKey()
{
    return platform::Settings().Open(platform::SettingsLocationForRegistryPath(gApp.SettingsRegPath));
}

QRect Scaled(const QRect &r, float s)
{
    return QRect(int(float(r.x()) * s), int(float(r.y()) * s), int(float(r.width()) * s),
                 int(float(r.height()) * s));
}

QString SplashPicture()
{
    const char *folder = nullptr;
    switch (gApp.Theme) {
    case ThemeVibrant:
        folder = "Rainbow";
        break;
    case ThemeDark:
        folder = "Dark";
        break;
    case ThemeLight:
        folder = "Light";
        break;
    default:
        return QString();
    }
    const char *name = gApp.Product == ProductPhotoRecovery ? "img_PhotoZozozudiSplash.png"
                                                           : "img_DataZozozudiSplash.png";
    return QStringLiteral(":/images/Res/%1/%2").arg(QLatin1String(folder), QLatin1String(name));
}

// The screen that holds a point (negative coordinates taken as 0); 0 when none does.
int ScreenNumberAt(QPoint corner)
{
    corner = QPoint(std::max(0, corner.x()), std::max(0, corner.y()));
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (int i = 0; i < screens.size(); ++i) {
        if (screens.at(i)->geometry().contains(corner))
            return i;
    }
    return 0;
}

} // namespace

QWaitClass::QWaitClass(QWidget *parent) : FadingSplash(parent), m_ui(new Ui::WaitDlg)
{
    m_ui->setupUi(this);
    gApp.Splash = this;
    connect(this, &QWaitClass::WidgetDisable, &DriveListEvents::Instance(), &DriveListEvents::WidgetDisable);
    connect(this, &QWaitClass::DriveListRebuilt, &DriveListEvents::Instance(), &DriveListEvents::DriveListRebuilt);

    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    gApp.DeviceChangeSeen = 0;
    setWindowOpacity(0.0);

    const bool lightText = gApp.Theme == ThemeDark || gApp.Theme == ThemeVibrant;
    const QColor textColour = lightText ? QColor(255, 255, 255) : QColor(0, 0, 0);
    for (QLabel *label : {m_ui->label, m_ui->label_2}) {
        QPalette palette = label->palette();
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            palette.setColor(group, QPalette::WindowText, textColour);
        label->setPalette(palette);
    }
    m_ui->label_2->setFont(QFont(QStringLiteral("Roboto"), 9));
    m_ui->label->setFont(QFont(QStringLiteral("Roboto"), 10));
    m_ui->label->setText(gApp.Product == ProductPhotoRecovery ? tr("Initializing Lumarine...")
                                                              : tr("Initializing Salvorix..."));

    ReadSplashSettings(*OpenProductKey());
    UpdateUiScale();
    {
        // The scaled sheets take the scale in force now, for the whole run.
        ScrollBarStyleSheet composer;
    }

    m_loadTimer = new QTimer(this);
    m_loadTimer->start(TickMs);
    connect(m_loadTimer, &QTimer::timeout, this, &QWaitClass::OnTimerLoadSlot);
    connect(&m_loader, &QThreadDevicesLoad::OnLoadingDevices, this, &QWaitClass::OnInitialize,
            Qt::QueuedConnection);

    const float s = gApp.UiScale;
    resize(int(436.0f * s), int(264.0f * s));
    for (QLabel *label : {m_ui->ImageLabel, m_ui->ProgressLabel, m_ui->label, m_ui->label_2})
        label->setGeometry(Scaled(label->geometry(), s));
    m_ui->ImageLabel->move(0, 0);
    m_ui->label_2->hide();

    const QString picture = SplashPicture();
    m_ui->ImageLabel->setScaledContents(true);
    if (!picture.isEmpty())
        m_ui->ImageLabel->setPixmap(QPixmap(picture));

    m_ui->label->setAttribute(Qt::WA_TranslucentBackground);
    m_ui->ProgressLabel->setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowTitle(gApp.Product == ProductPhotoRecovery ? tr("Lumarine") : tr("Salvorix"));

    // The listeners of the run: storage devices, sleep and session, screens.
    m_deviceWatcher = new platform::DeviceWatcher(this);
    m_refreshGate = new DriveRefreshGate(this);
    connect(m_deviceWatcher, &platform::DeviceWatcher::BlockChanged, m_refreshGate, &DriveRefreshGate::OnBlockEvent);
    connect(m_refreshGate, &DriveRefreshGate::RefreshDue, this, &QWaitClass::OnStorageChange);
    m_powerWatcher = new platform::PowerSessionWatcher(QDBusConnection::systemBus(), this);
    connect(m_powerWatcher, &platform::PowerSessionWatcher::Resumed, this, &QWaitClass::OnPowerOrSessionChange);
    connect(m_powerWatcher, &platform::PowerSessionWatcher::SessionChanged, this,
            &QWaitClass::OnPowerOrSessionChange);
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, [this] {
        WatchPrimaryScreen();
        OnDisplayChange();
    });
    connect(qApp, &QGuiApplication::screenAdded, this, &QWaitClass::OnDisplayChange);
    connect(qApp, &QGuiApplication::screenRemoved, this, &QWaitClass::OnDisplayChange);
    WatchPrimaryScreen();
}

QWaitClass::~QWaitClass()
{
    // The listeners stop first; then a loader run is woken and waited for.
    delete m_deviceWatcher;
    delete m_refreshGate;
    m_refreshGate = nullptr;
    delete m_powerWatcher;
    m_loader.Stop();
    m_loader.wait();
    if (gApp.Splash == this)
        gApp.Splash = nullptr;
    delete m_ui;
}

void QWaitClass::UpdateUiScale()
{
    const bool resizeOn = OpenProductKey()->Value(QStringLiteral("ResizeAppforDPI"), false).toBool();
    gApp.UiScale = UiScaleFor(DpiScale, resizeOn);
    gApp.DpiScalingOn = resizeOn ? 1 : 0;
}

void QWaitClass::OnTimerLoadSlot()
{
    if (!StepFadeIn())
        return;
    // About two seconds after the splash appeared (the 41st step).
    m_busyMovie = new QMovie(QStringLiteral(":/images/Resources/img_InitProgress.gif"), QByteArray(), this);
    m_ui->ProgressLabel->setMovie(m_busyMovie);
    m_busyMovie->start();
    m_fadeTimer = new QTimer(this);
    connect(m_fadeTimer, &QTimer::timeout, this, &QWaitClass::OnTimerSlot);
    m_loadTimer->stop();
    StartLoader();
}

void QWaitClass::StartLoader()
{
    emit WidgetDisable();
    if (m_runActive)
        return; // one run at a time
    // A run that has signalled its end may still be returning.
    m_loader.wait();
    m_runActive = true;
    m_loader.start(QThread::InheritPriority);
}

void QWaitClass::GetDriveRefresh()
{
    StartLoader();
}

void QWaitClass::OnInitialize()
{
    m_runActive = false;
    if (m_busyMovie)
        m_busyMovie->stop();
    if (m_fadeTimer)
        m_fadeTimer->start(TickMs);
    emit DriveListRebuilt();
}

void QWaitClass::OnTimerSlot()
{
    if (!StepFadeOut())
        return;
    // The main window reads the drive list while it is built: a run that a
    // device change started during the fade-out is waited for, and its end
    // starts the fade timer again.
    if (m_runActive) {
        m_fadeTimer->stop();
        return;
    }
    HandOver();
}

void QWaitClass::HandOver()
{
    const int screen = ScreenNumberAt(geometry().topLeft());
    m_savedGeometry = geometry();
    hide();
    if (!gApp.MainWindowCreated) {
        auto *window = new MainWindow;
        gApp.StartupMainWindow = window;
        MoveToScreenCentre(window, screen);
        if (gApp.Product == ProductDataRecovery && (gApp.EditionCode == 6 || gApp.EditionCode == 7)) {
            gApp.MainWindowCreated = 1;
            window->show();
            window->ShowForensicHomeAtStart();
            window->RunStartupUpdateCheck();
            // The case choice opens once the floating panels are up.
            if (!m_casePopUpTimer) {
                m_casePopUpTimer = new QTimer(this);
                connect(m_casePopUpTimer, &QTimer::timeout, this, &QWaitClass::OnCasePopUpTimer);
            }
            m_casePopUpTimer->start(600);
        } else {
            window->activateWindow();
            gApp.MainWindowCreated = 1;
            window->show();
            window->ShowHomeAtStart();
            window->RunStartupUpdateCheck();
        }
    }
    EndFadeOut();
    m_fadeTimer->stop();
}

void QWaitClass::OnCasePopUpTimer()
{
    MainWindow *window = gApp.StartupMainWindow;
    if (!window || !((window->OptionMenu && window->OptionMenu->isVisible())
                     || (window->ScanBar && window->ScanBar->isVisible())))
        return;
    m_casePopUpTimer->stop();
    ShowForensicCasePopUp(window);
}

void QWaitClass::WatchPrimaryScreen()
{
    if (m_primaryScreen)
        disconnect(m_primaryScreen, nullptr, this, nullptr);
    m_primaryScreen = QGuiApplication::primaryScreen();
    if (!m_primaryScreen)
        return;
    // The logical DPI is pinned by "QT_FONT_DPI": the physical DPI and the
    // geometry tell a change.
    connect(m_primaryScreen, &QScreen::physicalDotsPerInchChanged, this, &QWaitClass::OnDisplayChange);
    connect(m_primaryScreen, &QScreen::geometryChanged, this, &QWaitClass::OnDisplayChange);
}

void QWaitClass::OnStorageChange()
{
    gApp.DeviceChangeSeen = 1;
    m_refreshesRunning = 1; // held until every start below is counted
    if (isVisible()) {
        const bool busy = m_runActive;
        StartLoader();
        WatchRefresh(&m_loader, busy);
    }
    if (MainWindow *w = gApp.StartupMainWindow) {
        // A shown page's refresh, and the thread it runs on.
        const auto refresh = [this](QWidget *page, const auto &thread, const auto &start) {
            if (!page || !page->isVisible())
                return;
            const bool busy = thread()->isRunning();
            start();
            WatchRefresh(thread(), busy);
        };
        refresh(w->WhatToRecoverPage, [w] { return &w->WhatToRecoverPage->m_driveListThread; },
                [w] { w->WhatToRecoverPage->OnDriveRefresh(); });
        refresh(w->RecoverFromPage, [w] { return &w->RecoverFromPage->m_DriveLoader; },
                [w] { w->RecoverFromPage->OnDriveRefresh(); });
        refresh(w->LostVolumeSearchPage, [w] { return &w->LostVolumeSearchPage->m_driveListThread; },
                [w] { w->LostVolumeSearchPage->OnDriveRefresh(); });
        refresh(w->CreateImagePage, [w] { return &w->CreateImagePage->m_driveListThread; },
                [w] { w->CreateImagePage->OnDriveRefresh(); });
        refresh(w->ResumeZozozudiPage, [w] { return &w->ResumeZozozudiPage->m_driveListThread; },
                [w] { w->ResumeZozozudiPage->RefreshDrivesIfVisible(); });
        refresh(w->ForensicDriveListPage, [w] { return &w->ForensicDriveListPage->m_driveListThread; },
                [w] { w->ForensicDriveListPage->OnDriveRefresh(); });
    }
    RefreshWatched();
}

void QWaitClass::WatchRefresh(QThread *thread, bool runningBefore)
{
    // The connection goes with its context: one end counted once.
    auto *context = new QObject(this);
    connect(thread, &QThread::finished, context, [this, context, runningBefore] {
        delete context;
        // A run begun before these events may have listed the devices
        // before they changed: one more follows.
        if (runningBefore && m_refreshGate)
            m_refreshGate->Repeat();
        RefreshWatched();
    }, Qt::QueuedConnection);
    if (thread->isRunning())
        ++m_refreshesRunning;
    else
        delete context;
}

void QWaitClass::RefreshWatched()
{
    if (m_refreshesRunning > 0 && --m_refreshesRunning == 0 && m_refreshGate)
        m_refreshGate->RefreshEnded();
}

void QWaitClass::OnDisplayChange()
{
    UpdateUiScale();
    if (MainWindow *window = gApp.StartupMainWindow)
        RelayoutMainWindow(window);
}

void QWaitClass::OnPowerOrSessionChange()
{
    MainWindow *window = gApp.StartupMainWindow;
    if (window && window->isVisible() && !window->isMinimized())
        RelayoutMainWindow(window);
}

void QWaitClass::RelayoutMainWindow(MainWindow *window)
{
    if (QWidget *central = window->centralWidget()) {
        if (QLayout *layout = central->layout())
            layout->activate();
    }
    window->RelayoutForDisplayChange();
}
