// Per-language values of the product key: "DE/SupportLink" and the like,
// one per interface language, written by the installation; the family of
// one value over all languages is called "XX/SupportLink". The program has
// no built-in defaults: a missing value reads as an empty text.
#pragma once

#include <QString>

namespace platform {
class SettingsStore;
}

// "EN/", "DE/", ... "HI/" for a UiLanguage; empty for an unknown one.
QString LanguageValuePrefix(int language);
// The language's code in the maker's online addresses: "en", "de", "fr",
// "it", "es", "jp", "cn", "ko", "nl", "pt", "hi"; empty for an unknown one.
QString OnlineLanguageCode(int language);

// The value `name` of the active interface language, as text.
QString ReadLanguageValue(const platform::SettingsStore &store, const QString &name);
// The same from the product key (GlobalApp::SettingsRegPath).
QString ReadProductKeyLanguageValue(const QString &name);
