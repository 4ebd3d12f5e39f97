// Spindlewarde, the drive monitor: the scale and the environment Qt reads,
// then the application, the language, the one-instance lock and the first
// window.
#include "drive_monitor/MonitorStartup.h"
#include "drive_monitor/MonitorState.h"
#include "drive_monitor/mainwindow/MainWindow.h"
#include "drive_monitor/mainwindow/Settings.h"
#include "drive_monitor/splash/QWaitClass.h"
#include "core/StartupChoices.h"
#include "platform/FontSubstitutes.h"
#include "platform/Platform.h"
#include "platform/ProgramOptions.h"
#include "platform/ScreenMetrics.h"
#include "platform/SettingsStore.h"
#include "platform/SingleInstanceLock.h"
#include "ui/screen_place/ScreenPlace.h"

#include <QApplication>
#include <QLibraryInfo>

#include <pwd.h>
#include <unistd.h>

namespace {

// Looks up the effective user; an account without a passwd entry gives an empty string.
QString CurrentUserName()
{
    const passwd *entry = getpwuid(geteuid());
    return entry && entry->pw_name ? QString::fromLocal8Bit(entry->pw_name) : QString();
}

} // namespace

int main(int argc, char **argv)
{
    // A result of 0 or more is the exit code and ends the program before any Qt application
    // exists; a negative one means carry on.
    if (const int answered = platform::BeginProgram(
            argc, argv, {"Spindlewarde", "Watch the health and temperature of your drives", "spindlewarde", true});
        answered >= 0)
        return answered;
    gMonitor.SettingsRegPath = MonitorProductKeyPath();
    const std::unique_ptr<platform::SettingsStore> productKey =
        platform::Settings().Open(platform::SettingsLocationForRegistryPath(gMonitor.SettingsRegPath));
    const bool resizeOn = ReadResizeAppForDpi(*productKey);
    // With resizing off the screen is not measured and default metrics go in.
    const MonitorScaleEnvironment environment =
        MonitorScaleFor(resizeOn, resizeOn ? platform::ReadScreenMetrics() : platform::ScreenMetrics());
    // Must come before the QApplication below, which reads its scaling environment while it is
    // constructed. The attribute set next has to precede it for the same reason.
    ApplyMonitorScaleEnvironment(environment);
    gMonitor.DpiScale = environment.dpiScale;

    QCoreApplication::setAttribute(Qt::AA_DisableHighDpiScaling);
    QApplication app(argc, argv);
    screenplace::KeepWindowsOnScreen(app);
    QCoreApplication::setApplicationName(QStringLiteral("Spindlewarde"));
    platform::InstallFontSubstitutes();
    InitMonitorPictures();
    const QStringList arguments = QCoreApplication::arguments();
    // Entry 0 is the program itself, so "spindlewarde a b" stores "a". QApplication has already
    // removed the options it handles itself.
    gMonitor.LaunchArgument = arguments.size() > 1 ? arguments.at(1) : QString();

    gMonitor.AppDirPath = QCoreApplication::applicationDirPath();
    const int language = ReadMonitorLanguageAndTask(*productKey);
    LoadMonitorTranslators(language, platform::DataDirOf(gMonitor.AppDirPath) + QStringLiteral("/XVJTranslation"),
                           QLibraryInfo::location(QLibraryInfo::TranslationsPath));

    // The lock is a local of main and so lives until main returns. When it cannot be held, only
    // the translators need releasing, as no window has been built.
    platform::SingleInstanceLock lock(MonitorSingleInstanceKey());
    if (!HoldMonitorInstance(lock)) {
        ReleaseMonitorTranslators();
        return 0;
    }
    gMonitor.UserName = CurrentUserName();

    // The splash builds the main window when the start-up load has ended
    // and stays, hidden, until the end.
    Settings::InstallUpdateChecker();
    // Set before the splash is created, so the factory is in place whenever the splash needs it.
    QWaitClass::MainWindowFactory = [] { return new MainWindow; };
    auto *splash = new QWaitClass;
    splash->show();
    const int code = app.exec();
    // Deleting a null pointer does nothing, so this also holds when no main window was built or it
    // is already gone. Both windows must go before app is destroyed, since widgets cannot outlive
    // the QApplication.
    delete gMonitor.MainWindow.data();
    delete splash;
    ReleaseMonitorTranslators();
    return code;
}
