/*
 * Polls the disks with smartctl and turns the figures into a tray icon, a menu and warning
 * dialogs. OnInitialize is the temperature pass: it reads the boot disk, leaves text, problem and
 * model in gNotifier, draws the icon from them, builds a fresh menu and may show the temperature
 * warnings. GetHealthAndPerformanceWarning is the separate health pass and borrows the model name
 * left by the temperature pass, so the constructor runs the two in that order before it starts the
 * timers. Settings are opened again in each pass rather than kept, and a smartctl run is waited
 * for in place.
 */
#include "notifier/QWaitClass.h"

#include "notifier/NotifierDisks.h"
#include "notifier/NotifierFigures.h"
#include "notifier/NotifierLaunch.h"
#include "notifier/NotifierPictures.h"
#include "notifier/NotifierState.h"
#include "notifier/WarningDialogs.h"
#include "platform/DeviceEnumerators.h"
#include "platform/PlatformPaths.h"

#include <QAction>
#include <QCoreApplication>
#include <QDebug>
#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTimer>

#include <vector>

namespace {

const QChar kDegree(0x00B0);

// Looks texts up under the class name, so the free functions here share one translation context
// with QWaitClass.
QString ControllerText(const char *text)
{
    return QCoreApplication::translate("QWaitClass", text);
}

// The boot disk's reading of one run.
struct BootReading
{
    QString number; // the boot disk's number; empty when none was found
    bool known = false;
    // Counts only while known is true; the starting 0 is not a reading.
    int celsius = 0;
    bool asleep = false; // the figure is the disk's last one read awake
    QByteArray report;   // the report it was read from
    QString problem;     // why there is no reading, or that it is an old one
};

// Stops at the first failure and returns what it has: without a disk number nothing is run, and a
// failed run leaves the report empty. The old figure of a sleeping disk is known and still carries
// a problem sentence, so the two are not opposites.
BootReading ReadBootTemperature()
{
    BootReading reading;
    reading.number = GetBootDiskNumber();
    qDebug().noquote() << "notifier: boot disk" << reading.number;
    if (reading.number.isEmpty()) {
        reading.problem = ControllerText("The disk holding the system was not found.");
        return reading;
    }
    const NotifierSmartRun run = RunSmartctl(reading.number, gNotifier.SmartctlTimeoutMs);
    if (!run.errorText.isEmpty()) {
        reading.problem = run.errorText;
        return reading;
    }
    reading.report = run.text;
    reading.asleep = run.asleep;
    reading.known = TemperatureNumber(ParseSmartTemperature(run.text), &reading.celsius);
    if (!reading.known)
        reading.problem = ControllerText("The disk reports no temperature.");
    else if (reading.asleep)
        reading.problem = ControllerText("The disk is asleep: its last reading is shown.");
    return reading;
}

// Any text but an exact F means Celsius, a lower-case f too.
bool Fahrenheit(const platform::SettingsStore &key)
{
    return key.Value(QStringLiteral("TempValue")).toString() == QLatin1String("F");
}

// The mounted file systems of a disk, as the drive letters were: "sda1: ,sda2: ".
QString PartitionText(const std::vector<platform::FileSystemEntry> &fileSystems, int diskIndex)
{
    // A disk without a mounted file system keeps the bare label with nothing after it.
    QString text = ControllerText("Partition: ");
    bool first = true;
    for (const platform::FileSystemEntry &entry : fileSystems) {
        if (entry.diskIndex != diskIndex || entry.mountPoint.isEmpty())
            continue;
        if (!first)
            text += QLatin1Char(',');
        text += entry.name + QStringLiteral(": ");
        first = false;
    }
    return text;
}

// With no picture folder the entry gets a null icon; the bare file name would be looked up
// relative to the working directory.
QIcon MenuPicture(const QString &folder, const QString &name)
{
    return folder.isEmpty() ? QIcon() : QIcon(folder + name + QStringLiteral(".png"));
}

} // namespace

// The dialogs get no parent, since a QObject that is no widget cannot own a QWidget; the
// destructor deletes them. They must exist before OnInitialize, which may already show one.
QWaitClass::QWaitClass(QObject *parent) : QObject(parent)
{
    m_smartWarning = new SmartWarning;
    m_smartWarning->hide();
    m_shutDownWarning = new ShutDownWarning;
    m_shutDownWarning->hide();
    m_healthWarning = new HealthWarning;
    m_healthWarning->hide();
    // Connected once: a press asks for one power-off however often the
    // menu is rebuilt.
    connect(m_smartWarning->ShutDownButton, &QPushButton::clicked, this, &QWaitClass::OnSystemShutDown);
    connect(m_shutDownWarning->ShutDownButton, &QPushButton::clicked, this, &QWaitClass::OnSystemShutDown);

    OnInitialize();
    // Has to follow OnInitialize, which fills in the model name that this check puts into its
    // dialog.
    GetInitialPerformanceandHealthWarning();

    // Started after both first passes, so the first ticks come a full interval later: 30 seconds
    // for the temperature, 90 minutes for the health.
    m_temperatureTimer = new QTimer(this);
    m_healthTimer = new QTimer(this);
    connect(m_temperatureTimer, &QTimer::timeout, this, &QWaitClass::GetSmartTemprature);
    connect(m_healthTimer, &QTimer::timeout, this, &QWaitClass::GetHealthAndPerformanceWarning);
    m_temperatureTimer->start(kTemperatureIntervalMs);
    m_healthTimer->start(kHealthIntervalMs);
}

// The menu is a member and is destroyed before QObject deletes its child, the tray icon. The icon
// therefore lets go of the menu first.
QWaitClass::~QWaitClass()
{
    if (m_trayIcon)
        m_trayIcon->setContextMenu(nullptr);
    delete m_smartWarning;
    delete m_shutDownWarning;
    delete m_healthWarning;
}

// One full pass, run by the constructor and by each tick of the temperature timer. The icon's text
// is stored before CreateTrayIcon reads it, and the model name before ShowTemperatureWarnings
// does.
void QWaitClass::OnInitialize()
{
    const BootReading reading = ReadBootTemperature();
    const std::unique_ptr<platform::SettingsStore> key = OpenNotifierSettings();
    const bool fahrenheit = Fahrenheit(*key);
    // One figure serves the icon and the warning limits. Without a reading it is made from the
    // starting 0 and goes nowhere: the icon shows dashes and the warnings are skipped.
    const int shown = fahrenheit ? ToFahrenheit(reading.celsius) : reading.celsius;
    gNotifier.TrayTemperatureText = reading.known ? QString::number(shown) + kDegree : QStringLiteral("--");
    gNotifier.TemperatureProblem = reading.problem;
    CreateTrayIcon();
    gNotifier.BootDiskModel = reading.number.isEmpty() ? QString() : DiskModelOfReport(reading.number, reading.report);

    // A new menu; the old one goes with its entries and connections.
    std::unique_ptr<QMenu> old = std::move(m_trayMenu);
    // GetAllDiskTemperature appends to m_trayMenu, so the new menu has to be in place before it
    // runs. Its submenus end up above the two entries added afterwards.
    m_trayMenu = std::make_unique<QMenu>();
    GetAllDiskTemperature();
    m_driveMonitorAction = new QAction(ControllerText("Go to Spindlewarde"), m_trayMenu.get());
    m_exitAction = new QAction(ControllerText("Exit"), m_trayMenu.get());
    m_trayMenu->addSeparator();
    m_trayMenu->addAction(m_driveMonitorAction);
    // Two separators in a row show as one line, which is QMenu's default.
    m_trayMenu->addSeparator();
    m_trayMenu->addSeparator();
    m_trayMenu->addAction(m_exitAction);
    m_exitAction->setEnabled(true);
    connect(m_exitAction, &QAction::triggered, this, &QWaitClass::OnQutiApplication);
    connect(m_driveMonitorAction, &QAction::triggered, this, &QWaitClass::OnLaunchApplication);
    if (m_trayIcon)
        m_trayIcon->setContextMenu(m_trayMenu.get());
    // The icon points at the new menu by now; destroyed any earlier, the old one would go while
    // still set on the icon.
    old.reset();

    // No reading, no temperature warning: a disk that cannot be read is not
    // a disk at 0 degrees; nor does the old figure of a sleeping disk warn.
    if (reading.known && !reading.asleep)
        ShowTemperatureWarnings(shown);
}

// Expects the temperature in the unit chosen by TempValue, since the limits are compared as they
// are stored. The two dialogs are judged apart and a limit counts as reached at equality: with
// limits of 60 and 50, a figure of 62 can open both and 55 the plain warning alone. ShowWarning
// switched off silences both.
void QWaitClass::ShowTemperatureWarnings(int temperature)
{
    const std::unique_ptr<platform::SettingsStore> key = OpenNotifierSettings();
    if (!key->Value(QStringLiteral("ShowWarning")).toBool())
        return;
    const QString diskLine = ControllerText("Disk: ") + gNotifier.BootDiskModel;
    if (temperature >= key->Value(QStringLiteral("ShutDownValue")).toInt()
        && !key->Value(QStringLiteral("ShutDownDontShow")).toBool()) {
        m_shutDownWarning->MediaNameLabel->setText(diskLine);
        m_shutDownWarning->show();
    }
    // This dialog has two ways to be silenced: DontShow in the settings, and the mute that
    // SmartWarning::OnOk sets for the running process. The shut-down warning above ignores the
    // mute.
    if (temperature >= key->Value(QStringLiteral("WarningValue")).toInt()
        && !key->Value(QStringLiteral("DontShow")).toBool() && !gNotifier.TemperatureWarningMuted) {
        m_smartWarning->MediaNameLabel->setText(diskLine);
        m_smartWarning->show();
    }
}

// Needs a new m_trayMenu, because it only appends. A disk gets either a submenu with its figures
// or one that tells why they are missing; both end with the partition entry.
void QWaitClass::GetAllDiskTemperature()
{
    const QString folder = NotifierPictureFolder(ScreenScaleFactor());
    const std::unique_ptr<platform::SettingsStore> key = OpenNotifierSettings();
    const bool fahrenheit = Fahrenheit(*key);
    // One look at the file systems for the whole pass.
    const std::vector<platform::FileSystemEntry> fileSystems =
        DiskIndexList().isEmpty() ? std::vector<platform::FileSystemEntry>()
                                  : platform::ListFileSystems(SystemFiles().sysRoot);
    for (const QString &entry : DiskIndexList()) {
        // Trimmed once, because the same text goes to smartctl and, turned into an integer, picks
        // the disk's file systems.
        const QString number = entry.trimmed();
        const NotifierSmartRun run = RunSmartctl(number, gNotifier.SmartctlTimeoutMs);
        // Every disk is listed; one without SMART figures says why instead.
        const bool failed = run.errorText.isEmpty() && ReportFailed(run.text, run.exitCode);
        // A failed disk skips this branch even without a passing verdict and is listed with health
        // 0 below. What lands here is a run with an error, or a report that neither failed nor
        // satisfies PassedBeforeTemperature.
        if (!run.errorText.isEmpty() || (!failed && !PassedBeforeTemperature(run.text))) {
            QMenu *disk = m_trayMenu->addMenu(QIcon(QStringLiteral(":/images/img_Moniter-drive.png")),
                                              NotifierDiskTitle(number, run.text));
            m_trayMenu->addSeparator();
            const QString why = run.errorText.isEmpty() ? ControllerText("The disk reports no SMART health.")
                                                        : run.errorText;
            // Disabled, so it reads as a note and cannot be chosen.
            disk->addAction(ControllerText("No SMART figures: ") + why)->setEnabled(false);
            disk->addSeparator();
            disk->addAction(MenuPicture(folder, QStringLiteral("Partition")), PartitionText(fileSystems, number.toInt()));
            continue;
        }
        // A failed disk is 0 whatever its figures would give; its performance is still worked out
        // from the report.
        const int health = failed ? 0 : GetSmartHealthPercent(run.text);
        const int performance = GetSmartPerformancePercent(run.text);
        const QString temperatureText = ParseSmartTemperature(run.text);
        int celsius = 0;
        const bool known = TemperatureNumber(temperatureText, &celsius);
        QString temperature = ControllerText("Temperature: ");
        if (!known)
            temperature += QStringLiteral("--");
        else if (fahrenheit)
            temperature += QString::number(ToFahrenheit(celsius)) + kDegree + QLatin1Char('F');
        else
            temperature += QString::number(celsius) + kDegree + QLatin1Char('C');
        if (run.asleep)
            temperature += QLatin1Char(' ') + ControllerText("(asleep)");

        QMenu *disk = m_trayMenu->addMenu(QIcon(QStringLiteral(":/images/img_Moniter-drive.png")),
                                          NotifierDiskTitle(number, run.text));
        m_trayMenu->addSeparator();
        disk->addSeparator();
        QAction *temperatureAction = disk->addAction(temperature);
        // The picture is picked by the Celsius figure, so a switch to Fahrenheit changes the text
        // and not the picture. Without a reading the entry has no picture.
        if (known)
            temperatureAction->setIcon(MenuPicture(folder, TemperaturePicture(celsius)));
        disk->addSeparator();
        disk->addAction(MenuPicture(folder, HealthPicture(health)),
                        ControllerText("Health: ") + QString::number(health) + QStringLiteral(" %"));
        disk->addSeparator();
        disk->addAction(MenuPicture(folder, PerformancePicture(performance)),
                        ControllerText("Performance: ") + QString::number(performance) + QStringLiteral(" %"));
        disk->addSeparator();
        disk->addAction(MenuPicture(folder, QStringLiteral("Partition")), PartitionText(fileSystems, number.toInt()));
    }
}

// Takes text and problem from gNotifier, so both must be set before the call. Picture and tooltip
// are kept even when there is no icon, for TrayPixmap and TrayToolTip.
void QWaitClass::CreateTrayIcon()
{
    const float s = ScreenScaleFactor();
    // The casts drop the fraction: at a factor of 1.25 the picture is 36 by 30, from 36.25 by 30.
    QPixmap picture(int(29.0f * s), int(24.0f * s));
    picture.fill(QColor(33, 140, 254));
    // A platform without a display (offscreen) can never host an icon;
    // elsewhere Qt docks it once a tray host appears.
    const bool displayless = QGuiApplication::platformName() == QLatin1String("offscreen");
    // Created once and then reused, so a rebuild changes the icon in place instead of adding
    // another.
    if (!m_trayIcon && !displayless)
        m_trayIcon = new QSystemTrayIcon(this);
    // This method runs with each rebuild; the flag keeps the message to one per controller.
    if ((displayless || !QSystemTrayIcon::isSystemTrayAvailable()) && !m_noTrayLogged) {
        qInfo().noquote() << "notifier: no system tray yet; the icon appears when one starts";
        m_noTrayLogged = true;
    }
    {
        // The inner block ends the painter before the pixmap is copied and made into an icon, so
        // no copy is taken while painting is still active.
        QPainter painter(&picture);
        painter.setPen(Qt::white);
        QFont font(QStringLiteral("Segoe UI"));
        font.setPointSize(11);
        font.setWeight(QFont::Normal);
        painter.setFont(font);
        painter.drawText(picture.rect(), Qt::AlignCenter, gNotifier.TrayTemperatureText);
    }
    m_trayToolTip = ControllerText("Spindlewarde") + QLatin1Char('\n') + gNotifier.TrayTemperatureText;
    if (!gNotifier.TemperatureProblem.isEmpty())
        m_trayToolTip += QLatin1Char('\n') + gNotifier.TemperatureProblem;
    m_trayPixmap = picture;
    if (!m_trayIcon)
        return;
    m_trayIcon->setToolTip(m_trayToolTip);
    m_trayIcon->setIcon(QIcon(picture));
    m_trayIcon->show();
}

// The log line is written in any case. The balloon needs a visible icon, and its 5000 ms are a
// hint that the platform may ignore.
void QWaitClass::ShowRunningNote()
{
    qInfo().noquote() << "notifier: a later start asked; this copy keeps the only icon";
    if (m_trayIcon && m_trayIcon->isVisible())
        m_trayIcon->showMessage(ControllerText("Healthwisp"),
                                ControllerText("Healthwisp is already running: its icon is here in the tray."),
                                QSystemTrayIcon::Information, 5000);
}

void QWaitClass::GetSmartTemprature()
{
    OnInitialize();
}

// Warns when the boot disk's health is below 40: 39 can show the dialog, 40 does not. Cases
// without a verdict end silently: no disk number, a failed run, a sleeping disk, or a report that
// neither failed nor passed.
void QWaitClass::GetHealthAndPerformanceWarning()
{
    const QString number = GetBootDiskNumber();
    if (number.isEmpty())
        return;
    const NotifierSmartRun run = RunSmartctl(number, gNotifier.SmartctlTimeoutMs);
    // A sleeping disk has nothing new to say; the next check reads it.
    if (!run.errorText.isEmpty() || run.asleep)
        return;
    // A failing disk counts as health 0; one that passed by its figure.
    const bool failed = ReportFailed(run.text, run.exitCode);
    if (!failed && !ReportPassed(run.text))
        return;
    const int health = failed ? 0 : GetSmartHealthPercent(run.text);
    const std::unique_ptr<platform::SettingsStore> key = OpenNotifierSettings();
    if (!key->Value(QStringLiteral("ShowWarning")).toBool() || key->Value(QStringLiteral("HealthDontShow")).toBool()
        || health >= 40)
        return;
    // The name comes from the latest OnInitialize, not from this run's report.
    m_healthWarning->MediaNameLabel->setText(ControllerText("Disk: ") + gNotifier.BootDiskModel);
    // Filled again for each warning, since HealthWarning::OnLaunchDriveMonitorApplication takes
    // the blanks out of it.
    m_healthWarning->m_DiskName = gNotifier.BootDiskModel;
    m_healthWarning->show();
}

void QWaitClass::GetInitialPerformanceandHealthWarning()
{
    GetHealthAndPerformanceWarning();
}

// The two values are written and synced before the event loop is told to end, and a refused write
// does not hold up the exit.
void QWaitClass::OnQutiApplication()
{
    const std::unique_ptr<platform::SettingsStore> key = OpenNotifierSettings();
    key->SetValue(QStringLiteral("ShowTrayIcon"), false);
    key->SetValue(QStringLiteral("FirstTimeLaunch"), true);
    key->Sync();
    if (m_trayIcon)
        m_trayIcon->hide();
    QCoreApplication::quit();
}

// Passes no arguments, unlike HealthWarning::OnLaunchDriveMonitorApplication, which hands over a
// clone request.
void QWaitClass::OnLaunchApplication()
{
    LaunchCompanion(platform::SiblingProgramName(QStringLiteral("Spindlewarde.exe")));
}

// An empty answer from RequestPowerOff means there is nothing to report. Otherwise the sender, the
// pressed button, tells which dialog asked; in a direct call sender() is null and neither dialog
// changes.
void QWaitClass::OnSystemShutDown()
{
    const QString problem = RequestPowerOff();
    if (problem.isEmpty())
        return;
    // The button's dialog says why; the other one is not on the screen.
    const QWidget *button = qobject_cast<const QWidget *>(sender());
    for (TemperatureWarningBase *dialog : {static_cast<TemperatureWarningBase *>(m_smartWarning),
                                           static_cast<TemperatureWarningBase *>(m_shutDownWarning)}) {
        if (button && dialog->isAncestorOf(button))
            dialog->ShowShutDownProblem(problem);
    }
}
