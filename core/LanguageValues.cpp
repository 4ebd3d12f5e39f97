#include "core/LanguageValues.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "platform/Platform.h"

QString LanguageValuePrefix(int language)
{
    const QString code = LanguageCode(language);
    return code.isEmpty() ? QString() : code + QLatin1Char('/');
}

QString OnlineLanguageCode(int language)
{
    static const char *const kCodes[kLanguageCount] = {"en", "de", "fr", "it", "es", "jp",
                                                       "cn", "ko", "nl", "pt", "hi"};
    return language >= 0 && language < kLanguageCount ? QLatin1String(kCodes[language]) : QString();
}

QString ReadLanguageValue(const platform::SettingsStore &store, const QString &name)
{
    return store.Value(LanguageValuePrefix(ActiveLanguage()) + name).toString();
}

QString ReadProductKeyLanguageValue(const QString &name)
{
    const std::unique_ptr<platform::SettingsStore> store =
        platform::Settings().Open(platform::SettingsLocationForRegistryPath(gApp.SettingsRegPath));
    return ReadLanguageValue(*store, name);
}
