// Bootwright's program-wide values and its start-up: the settings it reads
// (never writes) from the main program's stores, the environment Qt is
// given, the layout scale and its picture set, and the translators.
#pragma once

#include "core/StartupChoices.h"

#include <QString>

#include <atomic>

namespace platform {
class SettingsProvider;
}

// The values the three dialogs and the preparation run share; written in
// the GUI thread.
struct BootableProgram
{
    float UiScale = 1.0f;
    int Language = LanguageEN;          // UiLanguage
    QString SettingsRegPath;            // the main program's product key
    QString BootImageLink;              // "DownloadbootwimFile_Link"
    QString BootManagerLink;            // "Downloadbootmgr_Link"
    QString InternetCheckLink;          // "InternetCheck_Link", else the default page
    int SelectedDiskIndex = -1;         // disk of the run, written before it starts
    std::atomic_bool StopRequested{false};
    bool DialogDragActive = false;      // a left press on a dialog started a drag
    QString ReturnProgram;              // the main program Cancel starts; empty: none
};
extern BootableProgram gBootable;

// The page asked for when "InternetCheck_Link" is not set: the home page of
// a large public site over plain HTTP.
QString DefaultInternetCheckLink();

// What start-up reads. A store that cannot be read gives the defaults:
// scaling off, English, no links.
struct BootableChoices
{
    bool resizeOn = false;  // "ResizeAppforDPI" of the main program's user store
    int language = LanguageEN;
    QString bootImageLink;
    QString bootManagerLink;
    QString internetCheckLink;
    // SHA-256 digests the downloads must have, where the product key holds
    // them ("DownloadbootwimFile_Sha256", "Downloadbootmgr_Sha256").
    QString bootImageSha256;
    QString bootManagerSha256;
};
BootableChoices ReadBootableChoices(platform::SettingsProvider &settings);

// The environment Qt reads at its start: with scaling off Qt's own scaling
// is pinned to 1 and fonts to 96 DPI; with it on, nothing is set.
RepairScreenScale BootableScaleEnvironment(bool resizeOn);

// The layout scale of a screen of `dpiX` logical pixels per inch: dpi / 96,
// snapped up to 1.25 or 1.5 between the steps; 1 with scaling off.
float BootableUiScale(double dpiX, bool resizeOn);
// Sets gBootable.UiScale from the screen's horizontal logical DPI and
// "ResizeAppforDPI".
void ComputeUiScale();
// Where ComputeUiScale takes the DPI from: the primary screen, unless a
// test names a source of its own (nullptr gives the screen back).
using ScreenDpiSource = double (*)();
void SetScreenDpiSource(ScreenDpiSource source);

// ":/images/", ":/images/120-DPI/", ":/images/144-DPI/", or empty below
// scale 1: no picture set, the forms keep their 96 pictures.
QString PictureSetFolder(float scale);
QString PictureSetFolder();

// Loads the language's pair from <programDir>/BootableTranslation/<code>
// (Qt's catalogue from `qtDir` where that folder has none) and installs
// Qt's first, the program's last, so that the program's texts win. Values
// outside 0 to 10 take English. Returns how many catalogues loaded.
int InstallBootableTranslators(int language, const QString &programDir, const QString &qtDir);

// Registers Bootwright's pictures, once before a window.
void InitBootablePictures();

int RunBootwright(int argc, char **argv);
