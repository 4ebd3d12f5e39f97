#include "photo_repair/ui/MendolithStartup.h"

#include "core/StartupChoices.h"
#include "photo_repair/ui/BrowseRepairDlg.h"
#include "platform/FontSubstitutes.h"
#include "platform/Platform.h"
#include "platform/ScreenMetrics.h"
#include "platform/SettingsStore.h"
#include "platform/SingleInstanceLock.h"
#include "ui/repair_kit/RepairProgram.h"

#include <QApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>
#include <QtDebug>

#include <array>

namespace {

// Both catalogues of every language; the language menu swaps the pairs.
std::array<QTranslator, 2 * kLanguageCount> &Translators()
{
    static std::array<QTranslator, 2 * kLanguageCount> translators;
    return translators;
}

bool LoadCatalogue(QTranslator &translator, const QString &folder, const QString &name)
{
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".qm");
    return !name.isEmpty() && QFileInfo::exists(path) && translator.load(path);
}

} // namespace

QString MendolithKeyPath()
{
    return QStringLiteral(R"(HKEY_LOCAL_MACHINE\Software\Wow6432Node\Salvorix\Zaro Roravuzo\Mendolith)");
}

QString MendolithInstanceKey()
{
    return QStringLiteral("3f0b7c52-94d1-4e6a-b2c8-5d17e0a9c641");
}

int InstallPhotoTranslators(int language, const QString &programDir, const QString &qtDir)
{
    if (language < 0 || language >= kLanguageCount)
        return 0;
    const QString code = LanguageCode(language);
    const QString folder = programDir + QStringLiteral("/PhotoTranslation/") + code;
    QTranslator &own = Translators()[size_t(2 * language)];
    QTranslator &qt = Translators()[size_t(2 * language + 1)];
    int loaded = LoadCatalogue(own, folder, QStringLiteral("LANG_") + code) ? 1 : 0;
    const QString qtName = QtCatalogueName(language);
    if (LoadCatalogue(qt, folder, qtName) || LoadCatalogue(qt, qtDir, qtName))
        ++loaded;
    // Installed last, a catalogue wins over the one before it.
    if (language == LanguageEN) {
        QCoreApplication::installTranslator(&own);
        QCoreApplication::installTranslator(&qt);
    } else {
        QCoreApplication::installTranslator(&qt);
        QCoreApplication::installTranslator(&own);
    }
    return loaded;
}

void UsePhotoRepairFonts()
{
    platform::InstallFontSubstitutes();
    QFont font = QApplication::font();
    font.setFamily(QStringLiteral("Segoe UI"));
    QApplication::setFont(font);
}

int RunMendolith(int argc, char **argv)
{
    gRepairProgram.Product = RepairProduct::Mendolith;
    gRepairProgram.SettingsRegPath = MendolithKeyPath();
    if (qEnvironmentVariableIsSet("DISPLAY") && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");

    const std::unique_ptr<platform::SettingsStore> productKey = gRepairProgram.ProductKey();
    const bool resizeOn = ReadResizeAppForDpi(*productKey);
    const platform::ScreenMetrics screen = resizeOn ? platform::ReadScreenMetrics() : platform::ScreenMetrics();
    const RepairScreenScale choice = ChooseRepairScreenScale(resizeOn, screen.dpi, screen.workWidth,
                                                             screen.workHeight);
    ApplyRepairScreenScale(choice);
    gRepairProgram.Scale = choice.scale;

    QCoreApplication::setAttribute(Qt::AA_DisableHighDpiScaling);
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Vorlith"));
    QCoreApplication::setApplicationName(QStringLiteral("Mendolith"));
    QCoreApplication::processEvents();
    UsePhotoRepairFonts();

    const int language = productKey->Value(QStringLiteral("LanguageType"), 0).toInt();
    gRepairProgram.SetLanguage(LanguageCode(language));
    InstallPhotoTranslators(language, gRepairProgram.ProgramFolder(),
                            QLibraryInfo::location(QLibraryInfo::TranslationsPath));

    platform::SingleInstanceLock lock(MendolithInstanceKey());
    if (!lock.TryLock()) {
        QMessageBox::information(nullptr, QString(), QCoreApplication::translate("main", "Mendolith already running."),
                                 QMessageBox::Ok);
        return 0;
    }
    qDebug() << "Application started successfully.";

    BrowseRepairDlg window;
    window.CentreOnDesktop();
    window.show();
    return app.exec();
}
