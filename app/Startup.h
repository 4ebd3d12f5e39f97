// The start of the main program, step by step in the order main() takes
// them: product key, screen scale, application, fonts, paths, language and
// theme, translators, the single-instance lock, then the splash and the
// event loop; the tear-down at the end.
#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

namespace platform {
class SettingsStore;
class SingleInstanceLock;
struct ScreenMetrics;
} // namespace platform

// GlobalApp::Product and the two product-key paths.
void SetProductKeyPaths(quint8 product);

// DpiScale and Qt's scaling environment: with own scaling on, the screen's
// DPI over 96 fitted to its work area and "QT_FONT_DPI" to match; off, Qt's
// scaling pinned to 1 and "QT_FONT_DPI" 102 (DpiScale stays 0).
void ApplyScreenScale(bool resizeOn, const platform::ScreenMetrics &screen);

// The embedded pictures and fonts of this library (once per process).
void InitStartupResources();
// The nine Roboto fonts under ":/images/font/Roboto/"; those that fail are
// skipped. Returns how many were registered.
int RegisterEmbeddedFonts();

// Data files and sibling programs next to the program in `appDir`.
void FillProgramPaths(const QString &appDir);

// "LanguageType" into the language flags and "ThemeType" (or the desktop's
// choice, stored then) into GlobalApp::Theme; every language offered.
// Returns the language read.
int ApplyLanguageAndTheme(platform::SettingsStore &productKey,
                          const std::function<std::optional<quint32>()> &appsUseLightTheme);

// Loads every language's catalogues into GlobalApp::Translators from
// `translationDir`/<code> (Qt's own from `qtTranslationDir` when the folder
// has none) and installs the chosen language's pair, Qt's first, or
// "LANG_EN" alone for English. Missing catalogues stay empty.
void LoadTranslators(int language, const QString &translationDir, const QString &qtTranslationDir);

// The update checker's download folder of an interrupted run.
void RemoveLeftoverUpdateFolder();
// The update checker the General settings page starts after start-up: the
// product's values, its theme's looks, silent unless it finds an update.
void InstallUpdateChecker();

// Takes the product's lock; when another instance holds it, says so in a
// message box and returns false (the program then ends with code 0).
bool HoldSingleInstance(platform::SingleInstanceLock &lock);

// main() of Salvorix (product 16) and Lumarine (32), in the edition and
// build the options chose (ApplyEdition).
int RunMainProgram(int argc, char **argv, quint8 product, quint8 editionCode = 0, bool peBuild = false);
