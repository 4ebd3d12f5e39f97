#include "core/widgets/Startup.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "core/widgets/QWaitClass.h"
#include "core/widgets/TearDown.h"
#include "forensic/image/ForensicImageParser.h"
#include "forensic/casepdf/CasePdfReport.h"
#include "forensic/report/ForensicReport.h"
#include "fs/ext_btrfs/BTRFSVol.h"
#include "fs/hfs_apfs/APFSVol.h"
#include "platform/FontSubstitutes.h"
#include "platform/Platform.h"
#include "platform/ProgramOptions.h"
#include "platform/ScreenMetrics.h"
#include "platform/SingleInstanceLock.h"
#include "platform/SystemTheme.h"
#include "ui/kit/KitStyles.h"
#include "ui/main/GeneralWdgt.h"
#include "ui/main/MainWindow.h"
#include "update/UpdateChecker.h"
#include "ui/screen_place/ScreenPlace.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QStandardPaths>

namespace {

std::unique_ptr<platform::SettingsStore> OpenProductKey()
{
    return platform::Settings().Open(platform::SettingsLocationForRegistryPath(gApp.SettingsRegPath));
}

// Loads a catalogue file when it exists (no search for shorter names).
void LoadCatalogue(QTranslator &translator, const QString &folder, const QString &name)
{
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".qm");
    if (QFileInfo::exists(path))
        translator.load(path);
}

} // namespace

// Outside any namespace, as the resource initialisers require.
void InitStartupResources()
{
    Q_INIT_RESOURCE(sx_fonts);
    Q_INIT_RESOURCE(sx_pictures);
}

void SetProductKeyPaths(quint8 product)
{
    gApp.Product = product;
    gApp.SettingsRegPath = ProductKeyPath(product);
    gApp.SettingsRegPathNoWow = ProductKeyPathNoWow(product);
}

void ApplyScreenScale(bool resizeOn, const platform::ScreenMetrics &screen)
{
    if (!resizeOn) {
        qputenv("QT_SCALE_FACTOR", "1");
        qputenv("QT_AUTO_SCREEN_SCALE_FACTOR", "0");
        qputenv("QT_FONT_DPI", "102");
        DpiScale = 0.0f;
        return;
    }
    DpiScale = FitScaleToWorkArea(float(screen.dpi) / 96.0f, screen.workWidth, screen.workHeight);
    qputenv("QT_FONT_DPI", FontDpiText(DpiScale));
}

int RegisterEmbeddedFonts()
{
    static const char *const fonts[] = {
        "Roboto_Regular.ttf",       "Roboto_Black.ttf",   "Roboto_BoldItalic.ttf",
        "Roboto_Bold.ttf",          "Roboto_Italic.ttf",  "Roboto-BlackItalic_0.ttf",
        "Roboto-Light_0.ttf",       "Roboto-Medium_0.ttf", "Roboto-Thin_0.ttf",
    };
    int registered = 0;
    for (const char *font : fonts) {
        if (QFontDatabase::addApplicationFont(QStringLiteral(":/images/font/Roboto/") + QLatin1String(font)) >= 0)
            ++registered;
    }
    return registered;
}

void FillProgramPaths(const QString &appDir)
{
    gApp.DriveMonitorExe = QStringLiteral("Spindlewarde.exe");
    gApp.VideoRepairExe = QStringLiteral("Kinoveld.exe");
    gApp.PhotoRepairExe = QStringLiteral("Mendolith.exe");
    gApp.BootableCreatorExe = QStringLiteral("Bootwright.exe");
    gApp.HeaderFilePath = appDir + QStringLiteral("/HeaderFile64.cfg");
    gApp.UserHeaderFilePath = UserHeaderListPath(gApp.Product);
    gApp.HtmlHeaderStartPath = appDir + QStringLiteral("/HeaderStartHTM");
    gApp.HtmlHeaderEndPath = appDir + QStringLiteral("/HeaderEndHTM");
    gApp.HashHtmlHeaderStartPath = appDir + QStringLiteral("/HashHeaderStartHTM");
    gApp.HashHtmlHeaderEndPath = appDir + QStringLiteral("/HashHeaderEndHTM");
    gApp.AppDirPath = appDir;
}

int ApplyLanguageAndTheme(platform::SettingsStore &productKey,
                          const std::function<std::optional<quint32>()> &appsUseLightTheme)
{
    const int language = productKey.Value(QStringLiteral("LanguageType"), 0).toInt();
    SetLanguageFlags(language);
    const quint8 theme = ResolveTheme(productKey, appsUseLightTheme);
    if (theme != ThemeNone)
        gApp.Theme = theme;
    gApp.FeatureFlags.fill(1);
    gApp.LanguageChoiceShown = 1;
    return language;
}

void LoadTranslators(int language, const QString &translationDir, const QString &qtTranslationDir)
{
    if (LanguageFlagIndex(language) < 0)
        language = LanguageEN;
    const auto folder = [&](int l) { return translationDir + QLatin1Char('/') + LanguageCode(l); };
    const auto loadOwn = [&](int l) -> QTranslator & {
        QTranslator &t = gApp.Translators[size_t(ProgramTranslatorIndex(l))];
        LoadCatalogue(t, folder(l), QStringLiteral("LANG_") + LanguageCode(l));
        return t;
    };
    const auto loadQt = [&](int l) -> QTranslator & {
        QTranslator &t = gApp.Translators[size_t(ProgramTranslatorIndex(l) - 1)];
        LoadCatalogue(t, folder(l), QtCatalogueName(l));
        if (t.isEmpty())
            LoadCatalogue(t, qtTranslationDir, QtCatalogueName(l));
        return t;
    };

    QTranslator &english = loadOwn(LanguageEN);
    // The other languages wait, loaded, for a switch on the settings page.
    for (int l : {LanguageFR, LanguageDE, LanguageIT, LanguageES, LanguageJA, LanguageCN, LanguageKO,
                  LanguageDU, LanguageBR, LanguageHI}) {
        if (l != language) {
            loadOwn(l);
            loadQt(l);
        }
    }
    if (language == LanguageEN) {
        QCoreApplication::installTranslator(&english);
        return;
    }
    // Installed last, the program's catalogue wins over Qt's.
    QCoreApplication::installTranslator(&loadQt(language));
    QCoreApplication::installTranslator(&loadOwn(language));
}

void RemoveLeftoverUpdateFolder()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (!cache.isEmpty())
        QDir(cache + QStringLiteral("/update")).removeRecursively();
}

void InstallUpdateChecker()
{
    GeneralWdgt::SetUpdateCheckerFactory([](QWidget *parent) -> QObject * {
        const bool photo = gApp.Product == ProductPhotoRecovery;
        update::UpdateHost host = update::HostOf(
            photo ? update::UpdateProgram::Lumarine : update::UpdateProgram::Salvorix, gApp.SettingsRegPath,
            LanguageCode(ActiveLanguage()), gApp.MainWnd,
            ThemePicture(photo ? QStringLiteral("img_PhotoZozozudiSoftwareUpdate.png")
                               : QStringLiteral("img_DataZozozudiSoftwareUpdate.png")));
        host.showMessage = [](const QString &title, const QString &text) {
            QWidget *window = gApp.MainWnd;
            gApp.DialogParent = window;
            gApp.ShowSmallMessageDlg(2, title, text, 1, window ? window->geometry() : QRect(), window);
        };
        const int pageId = gApp.GetCurrentPageId();
        host.looks.background = DialogBackground(pageId);
        host.looks.border = gApp.GetDialogBorderStyle(pageId, false);
        host.looks.textColour = ContentTextColor();
        return new update::QCheckUpdate(host, parent);
    });
}

bool HoldSingleInstance(platform::SingleInstanceLock &lock)
{
    if (lock.TryLock())
        return true;
    const QString text = gApp.Product == ProductPhotoRecovery
                             ? QCoreApplication::translate("main", "Lumarine is already running.")
                             : QCoreApplication::translate("main", "Salvorix is already running.");
    QMessageBox::information(nullptr, QString(), text, QMessageBox::Ok);
    return false;
}

namespace {

// The names --help prints (the AppStream summaries of the menu entries).
platform::ProgramFacts MainProgramFacts(quint8 product, quint8 editionCode)
{
    if (product == ProductPhotoRecovery)
        return {"Lumarine", "Recover deleted photos, videos and music from cameras and memory cards", "lumarine", true};
    if (editionCode == 6)
        return {"SalvorixForensic", "Image evidence drives into forensic cases and recover files from them",
                "salvorix", true};
    return {"Salvorix", "Recover deleted and lost files from disks, memory cards and disk images", "salvorix", true};
}

} // namespace

int RunMainProgram(int argc, char **argv, quint8 product, quint8 editionCode, bool peBuild)
{
    if (const int answered = platform::BeginProgram(argc, argv, MainProgramFacts(product, editionCode));
        answered >= 0)
        return answered;
    SetProductKeyPaths(product);
    ApplyEdition(product, editionCode, peBuild);
    // On a Wayland desktop the windows go through XWayland: the floating
    // panels are placed with move().
    if (qEnvironmentVariableIsSet("DISPLAY") && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");

    const std::unique_ptr<platform::SettingsStore> productKey = OpenProductKey();
    const bool resizeOn = ReadResizeAppForDpi(*productKey);
    ApplyScreenScale(resizeOn, resizeOn ? platform::ReadScreenMetrics() : platform::ScreenMetrics());

    QCoreApplication::setAttribute(Qt::AA_UseOpenGLES);
    QCoreApplication::setAttribute(Qt::AA_DisableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseSoftwareOpenGL);
    QApplication app(argc, argv);
    screenplace::KeepWindowsOnScreen(app);
    QCoreApplication::setOrganizationName(QStringLiteral("Vorlith"));
    QCoreApplication::setApplicationName(ProductName(product));
    RemoveLeftoverUpdateFolder();

    InitStartupResources();
    RegisterEmbeddedFonts();
    platform::InstallFontSubstitutes();
    FillProgramPaths(platform::DataDir());
    const int language = ApplyLanguageAndTheme(*productKey, [] { return platform::AppsUseLightTheme(); });
    LoadTranslators(language, platform::Paths().TranslationDir(),
                    QLibraryInfo::location(QLibraryInfo::TranslationsPath));

    platform::SingleInstanceLock lock(SingleInstanceKey(product));
    if (!HoldSingleInstance(lock)) {
        TearDownGlobalApp();
        return 0;
    }

    // The drive list the splash loads lists the volumes of APFS containers.
    InstallApfsVolumeProber();
    InstallNasVolumeFinder();
    // Scans of a loaded forensic image read it through the sector dispatcher.
    InstallProgramImageParser();
    // Every save run ends with the forensic case report.
    InstallForensicReport();
    // Every forensic case ends with its PDF report.
    InstallCasePdfReport();
    InstallUpdateChecker();
    auto *splash = new QWaitClass;
    splash->show();
    splash->raise();
    const int code = app.exec();

    // Windows go while the application still exists; the splash waits for
    // a loader run before the lists it builds are freed.
    delete gApp.StartupMainWindow;
    gApp.StartupMainWindow = nullptr;
    delete splash;
    TearDownGlobalApp();
    return code;
}
