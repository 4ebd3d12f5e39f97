/*
 * Brings the notifier up and runs its event loop. RunHealthwisp sets the environment and
 * attributes before it creates the application object, then registers fonts and pictures.
 * RecordNotifierStart next puts the launch argument and language into gNotifier and loads the
 * translators, and only then is the QWaitClass object created. The translators sit in two static
 * slots that are refilled on each load.
 */
#include "notifier/NotifierStartup.h"

#include "notifier/NotifierPictures.h"
#include "notifier/NotifierState.h"
#include "notifier/QWaitClass.h"
#include "platform/FontSubstitutes.h"
#include "platform/Platform.h"
#include "platform/ProgramOptions.h"
#include "ui/screen_place/ScreenPlace.h"

#include <QApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

#include <array>
#include <memory>

namespace {

// The length of the three tables below, which share one index. A new language needs an entry at
// the same position in each, and an empty name means there is no catalogue.
constexpr int kLanguages = 11;
const std::array<const char *, kLanguages> kCodes{"EN", "DE", "FR", "IT", "ES", "JA", "CN", "KO", "DU", "BR", "HI"};
const std::array<const char *, kLanguages> kQtNames{"qt_en", "qt_de", "qt_fr", "qt_it", "qt_es", "qt_ja",
                                                    "qt_cn", "",      "qt_du", "qt_br", "qt_hi"};
// The names Qt's own folder uses for the same languages.
const std::array<const char *, kLanguages> kQtFolderNames{"",      "qt_de", "qt_fr", "qt_it",    "qt_es", "qt_ja",
                                                          "qt_zh_CN", "",   "qt_nl", "qt_pt_BR", ""};

bool LoadCatalogue(QTranslator &translator, const QString &folder, const QString &name)
{
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".qm");
    // The checks run from left to right, so an empty name never leads to a search for a file
    // called just ".qm".
    return !name.isEmpty() && QFileInfo::exists(path) && translator.load(path);
}

} // namespace

QVector<QPair<QByteArray, QByteArray>> NotifierScaleEnvironment(bool resizeOn)
{
    if (resizeOn)
        return {};
    // With resizing off, Qt is held at factor 1 and 96 DPI whatever the desktop asks for. With it
    // on, the environment stays as it is.
    return {{"QT_SCALE_FACTOR", "1"}, {"QT_AUTO_SCREEN_SCALE_FACTOR", "0"}, {"QT_FONT_DPI", "96"}};
}

void PrepareNotifierScaling()
{
    // Replaces values already set by the user's session. It must run before QApplication is
    // constructed, since Qt reads these variables while starting.
    for (const auto &variable : NotifierScaleEnvironment(ReadNotifierResizeOn()))
        qputenv(variable.first.constData(), variable.second);
}

QString NotifierTaskNameFor(const QString &launchArgument)
{
    return launchArgument == QLatin1String("Schedular") ? QStringLiteral("Schedular") : QString();
}

int NotifierLanguageOf(int languageType)
{
    // Keeps each table index in range: -1 and 11 both fall back to 0, "EN".
    return languageType >= 1 && languageType < kLanguages ? languageType : 0;
}

QString NotifierLanguageCode(int language)
{
    return QString::fromLatin1(kCodes[size_t(NotifierLanguageOf(language))]);
}

QString NotifierQtCatalogueName(int language)
{
    return QString::fromLatin1(kQtNames[size_t(NotifierLanguageOf(language))]);
}

// The slot holds a pointer so that a load can swap the whole object. A reference obtained from
// NotifierQtTranslator is therefore valid only until the next LoadNotifierTranslators.
static std::unique_ptr<QTranslator> &QtTranslatorSlot()
{
    static std::unique_ptr<QTranslator> translator = std::make_unique<QTranslator>();
    return translator;
}

static std::unique_ptr<QTranslator> &ProgramTranslatorSlot()
{
    static std::unique_ptr<QTranslator> translator = std::make_unique<QTranslator>();
    return translator;
}

QTranslator &NotifierQtTranslator()
{
    return *QtTranslatorSlot();
}

QTranslator &NotifierProgramTranslator()
{
    return *ProgramTranslatorSlot();
}

void LoadNotifierTranslators(int language, const QString &programDir, const QString &qtDir)
{
    language = NotifierLanguageOf(language);
    const QString folder = programDir + QStringLiteral("/TranslationQJ/") + NotifierLanguageCode(language);
    // Fresh translators: a language without a catalogue keeps nothing of
    // the one before.
    QCoreApplication::removeTranslator(&NotifierQtTranslator());
    // Both removals must come before the slots are refilled, because afterwards the accessors
    // return the new objects.
    QCoreApplication::removeTranslator(&NotifierProgramTranslator());
    QtTranslatorSlot() = std::make_unique<QTranslator>();
    ProgramTranslatorSlot() = std::make_unique<QTranslator>();
    // The program's own folder is tried first, then Qt's folder under Qt's name for the language:
    // "qt_cn" first, then "qt_zh_CN".
    QTranslator &qt = NotifierQtTranslator();
    QTranslator &own = NotifierProgramTranslator();
    // Korean has no Qt catalogue: its translator stays empty.
    if (!NotifierQtCatalogueName(language).isEmpty()
        && !LoadCatalogue(qt, folder, NotifierQtCatalogueName(language)))
        LoadCatalogue(qt, qtDir, QString::fromLatin1(kQtFolderNames[size_t(language)]));
    LoadCatalogue(own, folder, QStringLiteral("LANG_") + NotifierLanguageCode(language));
    // Qt asks the translator installed last first, so the program's own texts win over Qt's where
    // both have one.
    QCoreApplication::installTranslator(&qt);
    QCoreApplication::installTranslator(&own);
}

void RecordNotifierStart(const QStringList &arguments, const QString &dataDir, const QString &qtDir)
{
    // The first argument is the program's own name, so the launch argument is the second. It is
    // empty when there is none.
    gNotifier.LaunchArgument = arguments.size() > 1 ? arguments.at(1) : QString();
    gNotifier.SettingsRegPath = NotifierSettingsRegPath();
    gNotifier.SystemFolderPath.clear();
    {
        const std::unique_ptr<platform::SettingsStore> key = OpenNotifierSettings();
        gNotifier.UiLanguage = NotifierLanguageOf(key->Value(QStringLiteral("LanguageType"), 0).toInt());
        // Written on every start, also when the name is empty, so "Schedular" from an earlier
        // start doesn't stay in the settings.
        key->SetValue(QStringLiteral("TaskName"), NotifierTaskNameFor(gNotifier.LaunchArgument));
        key->Sync(); // a refused write changes nothing here
    }
    LoadNotifierTranslators(gNotifier.UiLanguage, dataDir, qtDir);
    const std::unique_ptr<platform::SettingsStore> key = OpenNotifierSettings();
    // Set back on every start, so a true value lasts no longer than until the next one.
    key->SetValue(QStringLiteral("HealthDontShow"), false);
    key->Sync();
}

int RunHealthwisp(int argc, char **argv)
{
    // A result of 0 or more means the call is already answered and becomes the exit code, before
    // any window system is needed. A negative one lets the start go on.
    if (const int answered = platform::BeginProgram(
            argc, argv, {"Healthwisp", "Warn when a drive's health or temperature changes", "healthwisp", false});
        answered >= 0)
        return answered;
    // A platform the user has chosen is kept. The choice must be made before QApplication is
    // constructed, which loads the platform plugin.
    if (qEnvironmentVariableIsSet("DISPLAY") && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    PrepareNotifierScaling();
    // The tray icon and the dialogs scale themselves from the screen's DPI.
    QCoreApplication::setAttribute(Qt::AA_DisableHighDpiScaling);
    QApplication app(argc, argv);
    screenplace::KeepWindowsOnScreen(app);
    QCoreApplication::setApplicationName(QStringLiteral("Healthwisp"));
    // Closing a warning through the window system must not end the
    // notifier: only its own Exit does.
    app.setQuitOnLastWindowClosed(false);
    platform::InstallFontSubstitutes();
    InitNotifierPictures();
    // Needs the application object, both for the arguments and for installing translators.
    RecordNotifierStart(QCoreApplication::arguments(), platform::DataDir(),
                        QLibraryInfo::location(QLibraryInfo::TranslationsPath));
    // Lives until the process ends.
    new QWaitClass;
    return app.exec();
}
