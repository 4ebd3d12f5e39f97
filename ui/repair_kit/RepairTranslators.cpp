#include "ui/repair_kit/RepairTranslators.h"

#include "core/StartupChoices.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTranslator>

#include <array>

namespace {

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

QTranslator *RepairTranslator(int language, bool qt)
{
    if (language < 0 || language >= kLanguageCount)
        return nullptr;
    return &Translators()[size_t(2 * language + (qt ? 1 : 0))];
}

int InstallRepairTranslators(int language, const QString &folder, const QString &qtDir, CatalogueOrder order)
{
    QTranslator *own = RepairTranslator(language, false);
    QTranslator *qt = RepairTranslator(language, true);
    if (!own || !qt)
        return 0;
    int loaded = LoadCatalogue(*own, folder, QStringLiteral("LANG_") + LanguageCode(language)) ? 1 : 0;
    const QString qtName = QtCatalogueName(language);
    if (LoadCatalogue(*qt, folder, qtName) || LoadCatalogue(*qt, qtDir, qtName))
        ++loaded;
    QTranslator *first = order == CatalogueOrder::ProgramFirst ? own : qt;
    QCoreApplication::installTranslator(first);
    QCoreApplication::installTranslator(first == own ? qt : own);
    return loaded;
}
