// The drive monitor's choices before its first window: the screen scale and
// the font DPI Qt is given, the language and the scheduled-start marker of
// the product key, the translators and the single-instance key.
#pragma once

#include <QByteArray>
#include <QString>

namespace platform {
class SettingsStore;
class SingleInstanceLock;
struct ScreenMetrics;
}

// Registers the monitor's pictures (":/images/..."), once before a window.
void InitMonitorPictures();

// The monitor's product key. The other programs of the suite write the
// shared language into this key, so it must be the one they name.
QString MonitorProductKeyPath();
// The product keys the language switch copies "LanguageType" into.
QString MonitorMainProgramKeyPath();
QString MonitorVideoRepairKeyPath();
QString MonitorPhotoRepairKeyPath();
// The lock that keeps the monitor to one running copy.
QString MonitorSingleInstanceKey();
// Takes the lock and answers later starts by bringing this copy's windows
// to the front. When another copy holds it, asks that one to come to the
// front; only when it does not answer is the user told so (a box with an OK
// button, no parent). False when another copy holds it.
bool HoldMonitorInstance(platform::SingleInstanceLock &lock);
// This copy's shown windows restored and raised (a later start's request).
void RaiseMonitorWindows();

// The scale of a screen of `dpi` with the given work area: dpi / 96,
// stepped down while the splash (905 x 600 units) does not fit; a scale the
// steps cannot place (above 5) ends as 1.0.
float MonitorDpiScale(int dpi, int workWidth, int workHeight);

// The environment Qt reads at its start, for scaling on or off.
struct MonitorScaleEnvironment
{
    float dpiScale = 1.0f;
    QByteArray fontDpi;           // QT_FONT_DPI
    QByteArray scaleFactor;       // QT_SCALE_FACTOR, empty: left unset
    QByteArray autoScreenFactor;  // QT_AUTO_SCREEN_SCALE_FACTOR, empty: left unset
};
MonitorScaleEnvironment MonitorScaleFor(bool resizeOn, const platform::ScreenMetrics &screen);
// Sets the variables of `environment` that it names.
void ApplyMonitorScaleEnvironment(const MonitorScaleEnvironment &environment);

// "Schedular" when the notifier's "TaskName" is exactly that, else empty.
QString SchedularTaskNameFor(const QString &taskName);

// Reads "LanguageType" and "TaskName" of the product key into gMonitor: the
// language flags (values outside 0 to 10 mean English) and
// SchedularTaskName. Returns the language shown (UiLanguage).
int ReadMonitorLanguageAndTask(const platform::SettingsStore &productKey);

// Loads every language's catalogues from <translationRoot>/<CODE>/ into
// gMonitor's translators (Qt's own from `qtTranslationDir` when the folder
// has none) and installs those of `language`, the program's last so that
// its texts win over Qt's. A missing file leaves its translator empty: the
// texts stay English.
void LoadMonitorTranslators(int language, const QString &translationRoot, const QString &qtTranslationDir);
// Removes the translators from the application and frees them; gMonitor
// outlives the application object.
void ReleaseMonitorTranslators();
