#include "bootable/BootableProgram.h"

#include "bootable/QCreateBootable.h"
#include "core/GlobalApp.h"
#include "platform/FontSubstitutes.h"
#include "platform/Platform.h"
#include "platform/ProgramOptions.h"
#include "platform/SettingsStore.h"
#include "ui/screen_place/ScreenPlace.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QNetworkProxyFactory>
#include <QScreen>
#include <QTranslator>

#include <array>

BootableProgram gBootable;

namespace {

bool ReadResizeOn(platform::SettingsProvider &settings)
{
    return settings.Open(UserStoreLocation(ProductDataRecovery))
        ->Value(QStringLiteral("ResizeAppforDPI"), false)
        .toBool();
}

bool LoadCatalogue(QTranslator &translator, const QString &folder, const QString &name)
{
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".qm");
    return !name.isEmpty() && QFileInfo::exists(path) && translator.load(path);
}

// Qt's catalogue and the program's; they live as long as the process.
std::array<QTranslator, 2> &Translators()
{
    static std::array<QTranslator, 2> translators;
    return translators;
}

double PrimaryScreenDpiX()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchX() : 96.0;
}

ScreenDpiSource gScreenDpiSource = PrimaryScreenDpiX;

} // namespace

QString DefaultInternetCheckLink()
{
    return QStringLiteral("http://www.google.com/");
}

BootableChoices ReadBootableChoices(platform::SettingsProvider &settings)
{
    BootableChoices choices;
    choices.resizeOn = ReadResizeOn(settings);
    const std::unique_ptr<platform::SettingsStore> productKey =
        settings.Open(platform::SettingsLocationForRegistryPath(ProductKeyPath(ProductDataRecovery)));
    const int language = productKey->Value(QStringLiteral("LanguageType"), 0).toInt();
    choices.language = LanguageCode(language).isEmpty() ? int(LanguageEN) : language;
    choices.bootImageLink = productKey->Value(QStringLiteral("DownloadbootwimFile_Link")).toString();
    choices.bootManagerLink = productKey->Value(QStringLiteral("Downloadbootmgr_Link")).toString();
    choices.internetCheckLink = productKey->Value(QStringLiteral("InternetCheck_Link")).toString();
    choices.bootImageSha256 = productKey->Value(QStringLiteral("DownloadbootwimFile_Sha256")).toString();
    choices.bootManagerSha256 = productKey->Value(QStringLiteral("Downloadbootmgr_Sha256")).toString();
    return choices;
}

RepairScreenScale BootableScaleEnvironment(bool resizeOn)
{
    RepairScreenScale choice;
    if (!resizeOn)
        choice.environment = {{"QT_SCALE_FACTOR", "1"}, {"QT_AUTO_SCREEN_SCALE_FACTOR", "0"}, {"QT_FONT_DPI", "96"}};
    return choice;
}

float BootableUiScale(double dpiX, bool resizeOn)
{
    return UiScaleFor(float(dpiX / 96.0), resizeOn);
}

void SetScreenDpiSource(ScreenDpiSource source)
{
    gScreenDpiSource = source ? source : PrimaryScreenDpiX;
}

void ComputeUiScale()
{
    gBootable.UiScale = BootableUiScale(gScreenDpiSource(), ReadResizeOn(platform::Settings()));
}

QString PictureSetFolder(float scale)
{
    // Read back from its six-digit text, so that a scale a hair off a step
    // still finds the step's set.
    const float rounded = QString::number(double(scale), 'g', 6).toFloat();
    if (rounded == 1.0f)
        return QStringLiteral(":/images/");
    if (rounded == 1.25f)
        return QStringLiteral(":/images/120-DPI/");
    if (rounded >= 1.5f)
        return QStringLiteral(":/images/144-DPI/");
    return {};
}

QString PictureSetFolder()
{
    return PictureSetFolder(gBootable.UiScale);
}

int InstallBootableTranslators(int language, const QString &programDir, const QString &qtDir)
{
    if (LanguageCode(language).isEmpty())
        language = LanguageEN;
    const QString code = LanguageCode(language);
    const QString folder = programDir + QStringLiteral("/BootableTranslation/") + code;
    QTranslator &qt = Translators()[0];
    QTranslator &own = Translators()[1];
    QCoreApplication::removeTranslator(&qt);
    QCoreApplication::removeTranslator(&own);
    const QString qtName = QtCatalogueName(language);
    int loaded = LoadCatalogue(qt, folder, qtName) || LoadCatalogue(qt, qtDir, qtName) ? 1 : 0;
    if (LoadCatalogue(own, folder, QStringLiteral("LANG_") + code))
        ++loaded;
    QCoreApplication::installTranslator(&qt);
    QCoreApplication::installTranslator(&own);
    return loaded;
}

// Outside any namespace, as the resource initialiser requires.
void InitBootablePictures()
{
    Q_INIT_RESOURCE(sx_bootable_pictures);
}

int RunBootwright(int argc, char **argv)
{
    if (const int answered = platform::BeginProgram(
            argc, argv, {"Bootwright", "Make a bootable USB recovery drive", "bootwright", true});
        answered >= 0)
        return answered;
    if (qEnvironmentVariableIsSet("DISPLAY") && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    // Read before the application exists: the environment must be set first.
    const BootableChoices choices = ReadBootableChoices(platform::Settings());
    ApplyRepairScreenScale(BootableScaleEnvironment(choices.resizeOn));
    QCoreApplication::setAttribute(Qt::AA_DisableHighDpiScaling);
    QApplication app(argc, argv);
    screenplace::KeepWindowsOnScreen(app);
    QCoreApplication::setApplicationName(QStringLiteral("Bootwright"));
    // The internet check goes the way the desktop's proxy settings say.
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    platform::InstallFontSubstitutes();
    InitBootablePictures();

    gBootable.SettingsRegPath = ProductKeyPath(ProductDataRecovery);
    gBootable.Language = choices.language;
    gBootable.BootImageLink = choices.bootImageLink;
    gBootable.BootManagerLink = choices.bootManagerLink;
    gBootable.InternetCheckLink = choices.internetCheckLink;
    InstallBootableTranslators(choices.language, platform::DataDir(),
                               QLibraryInfo::location(QLibraryInfo::TranslationsPath));

    // Two copies may run side by side: there is no single-instance lock.
    auto *window = new QCreateBootable(nullptr);
    window->show();
    return app.exec();
}
