/*
 * Answers questions about the running repair program from the fields of one global object, and
 * holds its start-up steps. That object's settings path must be filled before
 * PrepareRepairScreenScale, which reads the product key. That function runs before the application
 * object is created, BeginRepairApplication after it.
 */
#include "ui/repair_kit/RepairProgram.h"

#include "core/StartupChoices.h"
#include "platform/FontSubstitutes.h"
#include "platform/Platform.h"
#include "platform/ScreenMetrics.h"
#include "platform/SettingsStore.h"

#include <QApplication>
#include <QCoreApplication>
#include <QStyle>

RepairProgram gRepairProgram;

int RepairProgram::LanguageIndex() const
{
    // English has no flag of its own: slot 0 stands for language 1, and no set flag gives 0. If
    // several were set, the lowest slot would win.
    for (size_t i = 0; i < LanguageFlags.size(); ++i) {
        if (LanguageFlags[i])
            return int(i) + 1;
    }
    return 0;
}

QString RepairProgram::ProgramFolder() const
{
    return AppDirPath.isEmpty() ? QCoreApplication::applicationDirPath() : AppDirPath;
}

QString RepairProgram::DataFolder() const
{
    return AppDirPath.isEmpty() ? platform::DataDir() : AppDirPath;
}

QString RepairProgram::PictureFolderOf(float scale, RepairProduct product, bool korean)
{
    QString dpi;
    switch (aboutbox::ClassOfScale(scale)) {
    case aboutbox::DpiClass::Dpi96: dpi = QStringLiteral("96-DPI/"); break;
    case aboutbox::DpiClass::Dpi120:
        // The folder name differs by product only in this class.
        dpi = product == RepairProduct::Kinoveld ? QStringLiteral("125-DPI/") : QStringLiteral("120-DPI/");
        break;
    case aboutbox::DpiClass::Dpi144: dpi = QStringLiteral("144-DPI/"); break;
    // Returned before the prefix is added, so callers can test for an empty folder.
    case aboutbox::DpiClass::None: return QString();
    }
    return (korean ? QStringLiteral(":/images/Korean/") : QStringLiteral(":/images/")) + dpi;
}

std::unique_ptr<platform::SettingsStore> RepairProgram::ProductKey() const
{
    return platform::Settings().Open(platform::SettingsLocationForRegistryPath(SettingsRegPath));
}

QString RepairProgram::ProductKeyText(const QString &name) const
{
    return ProductKey()->Value(name).toString();
}

QString RepairProgram::HelpSite() const
{
    QString site = ProductKeyText(QStringLiteral("HelpSite")).trimmed();
    // A loop, so that a doubled slash goes too: "help//" becomes "help".
    while (site.endsWith(QLatin1Char('/')))
        site.chop(1);
    return site;
}

QString RepairProgram::HelpPageCode(int language)
{
    static const char *const kCodes[] = {"en", "de", "fr", "it", "es", "jp", "cn", "ko", "nl", "pt", "hi"};
    constexpr int count = int(sizeof kCodes / sizeof kCodes[0]);
    return QLatin1String(language >= 0 && language < count ? kCodes[language] : "en");
}

void UseRepairProgramFonts()
{
    platform::InstallFontSubstitutes();
    // Only the family is replaced; the application font's size and weight stay.
    QFont font = QApplication::font();
    font.setFamily(QStringLiteral("Segoe UI"));
    QApplication::setFont(font);
}

float PrepareRepairScreenScale()
{
    // Qt picks its platform plugin when the application object is built, so a later change would
    // have no effect.
    if (qEnvironmentVariableIsSet("DISPLAY") && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    const bool resizeOn = ReadResizeAppForDpi(*gRepairProgram.ProductKey());
    // With resizing off the screen is not read and default metrics go into the choice.
    const platform::ScreenMetrics screen = resizeOn ? platform::ReadScreenMetrics() : platform::ScreenMetrics();
    const RepairScreenScale choice = ChooseRepairScreenScale(resizeOn, screen.dpi, screen.workWidth,
                                                             screen.workHeight);
    ApplyRepairScreenScale(choice);
    return choice.scale;
}

void UseRepairProgramPalette()
{
    QApplication::setPalette(QApplication::style()->standardPalette());
}

void BeginRepairApplication(const QString &programName)
{
    QCoreApplication::setOrganizationName(QStringLiteral("Vorlith"));
    QCoreApplication::setApplicationName(programName);
    QCoreApplication::processEvents();
    UseRepairProgramFonts();
    UseRepairProgramPalette();
}
