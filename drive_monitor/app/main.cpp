// Spindlewarde, the drive monitor: the scale and the environment Qt reads,
// then the application, the language, the one-instance lock and the first
// window.
#include "drive_monitor/MonitorStartup.h"
#include "drive_monitor/MonitorState.h"
#include "core/StartupChoices.h"
#include "platform/FontSubstitutes.h"
#include "platform/Platform.h"
#include "platform/ScreenMetrics.h"
#include "platform/SettingsStore.h"
#include "platform/SingleInstanceLock.h"

#include <QApplication>
#include <QLabel>
#include <QLibraryInfo>

#include <pwd.h>
#include <unistd.h>

namespace {

QString CurrentUserName()
{
    const passwd *entry = getpwuid(geteuid());
    return entry && entry->pw_name ? QString::fromLocal8Bit(entry->pw_name) : QString();
}

// Stands in for the splash until the drive list and the pages are built.
QWidget *CreateFirstWindow()
{
    auto *window = new QLabel(QCoreApplication::translate("main", "This page is not available yet."));
    window->setAlignment(Qt::AlignCenter);
    window->setWindowTitle(QStringLiteral("Spindlewarde"));
    window->resize(int(905.0f * gMonitor.DpiScale), int(600.0f * gMonitor.DpiScale));
    return window;
}

} // namespace

int main(int argc, char **argv)
{
    gMonitor.SettingsRegPath = MonitorProductKeyPath();
    const std::unique_ptr<platform::SettingsStore> productKey =
        platform::Settings().Open(platform::SettingsLocationForRegistryPath(gMonitor.SettingsRegPath));
    const bool resizeOn = ReadResizeAppForDpi(*productKey);
    const MonitorScaleEnvironment environment =
        MonitorScaleFor(resizeOn, resizeOn ? platform::ReadScreenMetrics() : platform::ScreenMetrics());
    ApplyMonitorScaleEnvironment(environment);
    gMonitor.DpiScale = environment.dpiScale;

    QCoreApplication::setAttribute(Qt::AA_DisableHighDpiScaling);
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Spindlewarde"));
    platform::InstallFontSubstitutes();
    InitMonitorPictures();
    const QStringList arguments = QCoreApplication::arguments();
    gMonitor.LaunchArgument = arguments.size() > 1 ? arguments.at(1) : QString();

    gMonitor.AppDirPath = QCoreApplication::applicationDirPath();
    const int language = ReadMonitorLanguageAndTask(*productKey);
    LoadMonitorTranslators(language, gMonitor.AppDirPath + QStringLiteral("/XVJTranslation"),
                           QLibraryInfo::location(QLibraryInfo::TranslationsPath));

    platform::SingleInstanceLock lock(MonitorSingleInstanceKey());
    if (!HoldMonitorInstance(lock)) {
        ReleaseMonitorTranslators();
        return 0;
    }
    gMonitor.UserName = CurrentUserName();

    QWidget *window = CreateFirstWindow();
    window->show();
    const int code = app.exec();
    delete window;
    ReleaseMonitorTranslators();
    return code;
}
