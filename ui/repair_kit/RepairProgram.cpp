#include "ui/repair_kit/RepairProgram.h"

#include "platform/FontSubstitutes.h"
#include "platform/Platform.h"
#include "platform/SettingsStore.h"

#include <QApplication>
#include <QCoreApplication>

RepairProgram gRepairProgram;

int RepairProgram::LanguageIndex() const
{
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

QString RepairProgram::PictureFolderOf(float scale, RepairProduct product, bool korean)
{
    QString dpi;
    switch (aboutbox::ClassOfScale(scale)) {
    case aboutbox::DpiClass::Dpi96: dpi = QStringLiteral("96-DPI/"); break;
    case aboutbox::DpiClass::Dpi120:
        dpi = product == RepairProduct::Kinoveld ? QStringLiteral("125-DPI/") : QStringLiteral("120-DPI/");
        break;
    case aboutbox::DpiClass::Dpi144: dpi = QStringLiteral("144-DPI/"); break;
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

void UseRepairProgramFonts()
{
    platform::InstallFontSubstitutes();
    QFont font = QApplication::font();
    font.setFamily(QStringLiteral("Segoe UI"));
    QApplication::setFont(font);
}
