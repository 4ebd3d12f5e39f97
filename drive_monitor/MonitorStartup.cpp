/*
 * Prepares what has to stand before the first window: registry paths, the single-copy lock, the
 * scale handed to Qt, the language and its translators. MonitorScaleFor turns the screen's
 * measures into texts and ApplyMonitorScaleEnvironment puts them into the process environment; Qt
 * reads them while the application object is built, so both must run before that.
 * ReadMonitorLanguageAndTask returns the number LoadMonitorTranslators takes. The translators are
 * installed in the application object but owned by gMonitor, so ReleaseMonitorTranslators must run
 * while that object still exists.
 */
#include "drive_monitor/MonitorStartup.h"

#include "core/StartupChoices.h"
#include "drive_monitor/MonitorState.h"
#include "platform/ScreenMetrics.h"
#include "platform/SettingsStore.h"
#include "platform/SingleInstanceLock.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QMessageBox>
#include <QTranslator>

#include <cmath>

namespace {

// The raw string keeps its closing backslash, so a product name is appended directly.
const QString kKeyRoot = QStringLiteral(R"(HKEY_LOCAL_MACHINE\Software\Wow6432Node\Salvorix\Zaro Roravuzo\)");

// The splash, the first window, in units of the scale.
constexpr int kSplashWidth = 905;
constexpr int kSplashHeight = 600;

// Sides are cut to whole pixels, and a side equal to the work area still fits: at 1.5 the splash
// needs 1357 x 900.
bool SplashFits(float scale, int workWidth, int workHeight)
{
    return int(std::trunc(float(kSplashWidth) * scale)) <= workWidth
           && int(std::trunc(float(kSplashHeight) * scale)) <= workHeight;
}

// The result is never null: a missing file gives an empty translator, which callers detect with
// isEmpty.
std::unique_ptr<QTranslator> LoadCatalogue(const QString &folder, const QString &name)
{
    auto translator = std::make_unique<QTranslator>();
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".qm");
    if (QFileInfo::exists(path))
        translator->load(path);
    return translator;
}

} // namespace

// Outside any namespace, as the resource initialiser requires.
void InitMonitorPictures()
{
    Q_INIT_RESOURCE(sx_monitor_pictures);
}

QString MonitorProductKeyPath()
{
    return kKeyRoot + QStringLiteral("Spindlewarde for Windows");
}

QString MonitorMainProgramKeyPath()
{
    return ProductKeyPath(0);
}

QString MonitorVideoRepairKeyPath()
{
    return kKeyRoot + QStringLiteral("Kinoveld");
}

QString MonitorPhotoRepairKeyPath()
{
    return kKeyRoot + QStringLiteral("Mendolith");
}

QString MonitorSingleInstanceKey()
{
    return QStringLiteral("62d60345-bb94-4a94-55kk-b96485f37e24");
}

void RaiseMonitorWindows()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = window->windowType();
        // Hidden windows stay hidden, so the splash kept alive after the start does not reappear.
        if (!window->isVisible() && !window->isMinimized())
            continue;
        if (type != Qt::Window && type != Qt::Dialog && type != Qt::SplashScreen)
            continue;
        if (window->isMinimized())
            window->showNormal();
        window->raise();
        window->activateWindow();
    }
    qInfo().noquote() << "Spindlewarde: brought to the front by a second start";
}

bool HoldMonitorInstance(platform::SingleInstanceLock &lock)
{
    if (lock.TryLock()) {
        // A copy that cannot listen keeps running; only the raising by later starts is lost.
        if (!lock.AnswerRaiseRequests(&RaiseMonitorWindows))
            qWarning().noquote() << "Spindlewarde: later starts cannot reach this one at" << lock.RaisePath();
        return true;
    }
    // The running copy shows itself: the user meets the window already open.
    if (lock.AskToRaise())
        return false;
    QMessageBox::information(nullptr, QString(),
                             QCoreApplication::translate("main", "Spindlewarde already running. Cannot start more "
                                                                 "than one instance of the application."),
                             QMessageBox::Ok);
    return false;
}

float MonitorDpiScale(int dpi, int workWidth, int workHeight)
{
    float scale = float(dpi) / 96.0f;
    // The loop ends at 1.0 whether or not the splash fits there. At 144 dpi and 1366 x 728 the
    // first try is 1.5, whose height of 900 is too much, so a step down follows. A step to 0 makes
    // the splash zero-sized, which ends the loop, and the return turns it into 1.0.
    while (scale != 1.0f && !SplashFits(scale, workWidth, workHeight))
        scale = StepDownScaleFactor(scale);
    return scale == 0.0f ? 1.0f : scale;
}

MonitorScaleEnvironment MonitorScaleFor(bool resizeOn, const platform::ScreenMetrics &screen)
{
    MonitorScaleEnvironment environment;
    if (!resizeOn) {
        environment.scaleFactor = "1";
        environment.autoScreenFactor = "0";
        environment.fontDpi = "102";
        return environment;
    }
    environment.dpiScale = MonitorDpiScale(screen.dpi, screen.workWidth, screen.workHeight);
    // 1.25 gives 120 and 1.5 gives 144. The two scale variables stay empty here, so inherited
    // values survive.
    environment.fontDpi = QByteArray::number(int(std::trunc(96.0f * environment.dpiScale)));
    return environment;
}

void ApplyMonitorScaleEnvironment(const MonitorScaleEnvironment &environment)
{
    if (!environment.scaleFactor.isEmpty())
        qputenv("QT_SCALE_FACTOR", environment.scaleFactor);
    if (!environment.autoScreenFactor.isEmpty())
        qputenv("QT_AUTO_SCREEN_SCALE_FACTOR", environment.autoScreenFactor);
    // Written without a test because MonitorScaleFor fills it on both of its paths.
    qputenv("QT_FONT_DPI", environment.fontDpi);
}

QString SchedularTaskNameFor(const QString &taskName)
{
    // The comparison is exact and case-sensitive, so the spelling must stay that of the stored
    // value.
    const QString schedular = QStringLiteral("Schedular");
    return taskName == schedular ? schedular : QString();
}

int ReadMonitorLanguageAndTask(const platform::SettingsStore &productKey)
{
    int language = productKey.Value(QStringLiteral("LanguageType"), 0).toInt();
    if (LanguageCode(language).isEmpty())
        language = LanguageEN;
    gMonitor.SetLanguage(LanguageCode(language));
    gMonitor.SchedularTaskName = SchedularTaskNameFor(productKey.Value(QStringLiteral("TaskName")).toString());
    return language;
}

void LoadMonitorTranslators(int language, const QString &translationRoot, const QString &qtTranslationDir)
{
    // A second call starts clean; otherwise the previous language would stay installed behind the
    // new one.
    ReleaseMonitorTranslators();
    if (LanguageCode(language).isEmpty())
        language = LanguageEN;
    for (int l = 0; l < kLanguageCount; ++l) {
        const QString code = LanguageCode(l);
        const QString folder = translationRoot + QLatin1Char('/') + code;
        // English has no Qt catalogue of its own: Qt's texts are English.
        auto qtTexts = l == LanguageEN ? std::make_unique<QTranslator>() : LoadCatalogue(folder, QtCatalogueName(l));
        if (qtTexts->isEmpty() && l != LanguageEN && !qtTranslationDir.isEmpty())
            qtTexts = LoadCatalogue(qtTranslationDir, QtCatalogueName(l));
        auto ownTexts = LoadCatalogue(folder, QStringLiteral("LANG_") + code);
        if (l == language) {
            QCoreApplication::installTranslator(qtTexts.get());
            QCoreApplication::installTranslator(ownTexts.get());
        }
        // Moving the pointer changes the owner and not the address, so the translator Qt was just
        // given stays valid.
        gMonitor.Translators.push_back(std::move(qtTexts));
        gMonitor.Translators.push_back(std::move(ownTexts));
    }
}

void ReleaseMonitorTranslators()
{
    // Translators that were not installed are passed too; Qt ignores those.
    for (const auto &translator : gMonitor.Translators)
        QCoreApplication::removeTranslator(translator.get());
    gMonitor.Translators.clear();
}
