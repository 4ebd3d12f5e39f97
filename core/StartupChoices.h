// The choices the main program makes before its first window: the screen
// scale, the font DPI Qt is given, the language and the theme, the product
// key and the settings the splash reads. QtCore only, so that they test
// without a display.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

namespace platform {
class SettingsStore;
struct SettingsLocation;
}

// UiLanguage, the value of the setting "LanguageType".
enum UiLanguage : int {
    LanguageEN = 0,
    LanguageDE = 1,
    LanguageFR = 2,
    LanguageIT = 3,
    LanguageES = 4,
    LanguageJA = 5,
    LanguageCN = 6,
    LanguageKO = 7,
    LanguageDU = 8,
    LanguageBR = 9,
    LanguageHI = 10,
};
constexpr int kLanguageCount = 11;

// UiTheme values of GlobalApp::Theme.
enum UiTheme : quint8 {
    ThemeNone = 0,
    ThemeLight = 1,
    ThemeDark = 2,
    ThemeVibrant = 3,
};

// Size the main window needs, in units of the scale.
constexpr int kMainWindowWidth = 1050;
constexpr int kMainWindowHeight = 690;

// The next lower step of a scale on the 0.25 grid: k for a scale in
// (k, k + 0.25] with k from 1.0 to 4.75; 1.0 for exactly 0.0; 0.0 for
// anything else (at most 1.0, above 5.0, not a number).
float StepDownScaleFactor(float scale);

// The scale of a screen of `dpi` after the window-fit test on a work area
// of the given size: stepped down while the main window (plus its frame
// margins) does not fit, ending at 1.0 at the latest; 1.0 itself is never
// tested.
float FitScaleToWorkArea(float scale, int workWidth, int workHeight);

// The repair programs' window, in units of their scale.
constexpr int kRepairWindowWidth = 850;
constexpr int kRepairWindowHeight = 600;

// The scale a repair program chooses before its application object exists,
// and the environment it gives Qt for it (names and values, in order).
struct RepairScreenScale
{
    float scale = 1.0f;
    QList<QPair<QByteArray, QByteArray>> environment;
};
// With own scaling on: DPI / 96 taken to the nearest quarter (1.0 at
// least: the picture sets' grid), stepped down while the 850 x 600 window
// does not fit the work area (1.0 is never tested, and a step that falls
// below the grid ends at 1.0), "QT_FONT_DPI" trunc(96 x scale). Off: scale
// 1.0 with Qt's scaling pinned to 1 and "QT_FONT_DPI" 102.
RepairScreenScale ChooseRepairScreenScale(bool resizeOn, int dpi, int workWidth, int workHeight);
// Puts the chosen environment into this process's.
void ApplyRepairScreenScale(const RepairScreenScale &choice);

// "QT_FONT_DPI" for a scale: 100 at 1.0, 123 at 1.25, 146 at 1.5.
QByteArray FontDpiText(float scale);

// GlobalApp::UiScale from DpiScale and "ResizeAppforDPI": scales between
// the grid steps 1.0, 1.25 and 1.5 go up to the next step; scaling off or
// no scale gives 1.0.
float UiScaleFor(float dpiScale, bool resizeOn);

// The product key of the product kind, with the "Wow6432Node" level and
// without it; start-up keeps both in GlobalApp::SettingsRegPath(NoWow).
QString ProductKeyPath(quint8 product);
QString ProductKeyPathNoWow(quint8 product);
// The product's name ("Salvorix", "Lumarine").
QString ProductName(quint8 product);
// The edition's word, shared by the title bar and the About box: 1
// "Standard", 2 "Professional", 3 "Technician", 4 "ToolKit", 5 "Premium",
// 6 "Forensic", 7 "Tessarch"; empty for any other code.
QString EditionWord(int editionCode);
// GlobalApp::EditionCode (0 takes the product's own: 4 data, 1 photo), the
// edition titles ("Corvanta" and "Tessarch" for the forensic editions 6 and
// 7) and GlobalApp::PeBuild of the build.
void ApplyEdition(quint8 product, quint8 editionCode, bool peBuild);
// The title of the running edition: 1 to 5 from the edition titles, 6 and 7
// the forensic ones, any other code edition 1's.
QString RunningEditionTitle();
// The name the running program's windows carry: "Lumarine" in the photo
// product, the forensic editions' own names (6, 7), else "Salvorix".
QString ProgramWindowTitle();
// The user store of the product kind: "Vorlith" / "DiroRavoreroZuzi", the
// photo edition's "PhotoZozozudiInfo".
platform::SettingsLocation UserStoreLocation(quint8 product);
// The user's signature list of the product kind, beside its user store in
// the user's configuration folder: <config>/Vorlith/<store>.HeaderFile64.cfg
QString UserHeaderListPath(quint8 product);
// The single-instance key of the product kind.
QString SingleInstanceKey(quint8 product);

// "ResizeAppforDPI" of the product key, written as true when missing.
bool ReadResizeAppForDpi(platform::SettingsStore &store);

// Clears GlobalApp::LanguageFlags and sets the one of `language`; English
// and values outside 1 to 10 leave them all clear.
void SetLanguageFlags(int language);
// Index of a language in GlobalApp::LanguageFlags (DE, FR, IT, ES, JA, CN,
// KO, BR, DU, HI); -1 for English and unknown values.
int LanguageFlagIndex(int language);

// The interface language whose GlobalApp::LanguageFlags entry is set,
// English when none is set.
int ActiveLanguage();

// Folder code of a language ("EN", "DE", ... "HI"), its Qt catalogue
// ("qt_de", ... "qt_pt_BR", "qt_hi"; empty for English; Hindi has none
// on this system and shows Qt's texts in English) and its place among
// GlobalApp::Translators (the program's catalogue; Qt's is one before it).
QString LanguageCode(int language);
QString QtCatalogueName(int language);
int ProgramTranslatorIndex(int language);

// The UiTheme of the setting "ThemeType" (1 Vibrant, 2 Dark, 3 Light).
// 0 or missing follows the desktop: `appsUseLightTheme` is asked then (an
// absent answer reads as 0), and the choice is written back as the
// program's own: 0 Dark, 1 Light, anything else Vibrant. Other values
// choose no theme.
quint8 ResolveTheme(platform::SettingsStore &store,
                    const std::function<std::optional<quint32>()> &appsUseLightTheme);

// The product-key settings of the splash into GlobalApp: "Path",
// "LabService", "CompanyLogo", "BadSectorCount" (0 becomes 2000),
// "LowMemoryWarning", "MMVal" (0 becomes 90), "ScanWorkers" (the worker
// threads of the signature scan of whole sources: 0 or missing by the
// machine, 1 the scan on its own thread alone).
void ReadSplashSettings(const platform::SettingsStore &store);
// The "ScanWorkers" setting as last read (0 when never read or not set).
int ScanWorkersSetting();
