/*
 * Holds the notifier's one shared state object and opens the two settings stores it works with,
 * the drive monitor's key and the main program's user store.
 */
#include "notifier/NotifierState.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "platform/Platform.h"

NotifierState gNotifier;

QString NotifierSettingsRegPath()
{
    return QStringLiteral(R"(HKEY_LOCAL_MACHINE\Software\Wow6432Node\Salvorix\Zaro Roravuzo\Spindlewarde for Windows)");
}

std::unique_ptr<platform::SettingsStore> OpenNotifierSettings()
{
    // A path set in gNotifier wins; the built-in one is the fallback while that is empty.
    const QString key = gNotifier.SettingsRegPath.isEmpty() ? NotifierSettingsRegPath() : gNotifier.SettingsRegPath;
    return platform::Settings().Open(platform::SettingsLocationForRegistryPath(key));
}

bool ReadNotifierResizeOn()
{
    return platform::Settings()
        .Open(UserStoreLocation(ProductDataRecovery))
        ->Value(QStringLiteral("ResizeAppforDPI"), false)
        .toBool();
}
