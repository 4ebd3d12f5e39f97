/*
 * Keeps one program and one Qt translator per language and installs them as a pair. Start-up calls
 * InstallRepairTranslators; a running switch calls SwitchRepairTranslators, which first takes
 * every pair out. StoreRepairLanguage is the separate step that records the choice in
 * gRepairProgram and in the settings of this program and its siblings.
 */
#include "ui/repair_kit/RepairTranslators.h"

#include "core/StartupChoices.h"
#include "platform/Platform.h"
#include "platform/SettingsStore.h"
#include "ui/repair_kit/RepairProgram.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QTranslator>
#include <QtDebug>

#include <array>

namespace {

// Qt keeps only pointers to installed translators, so they live in a static array whose elements
// never move.
std::array<QTranslator, 2 * kLanguageCount> &Translators()
{
    static std::array<QTranslator, 2 * kLanguageCount> translators;
    return translators;
}

bool LoadCatalogue(QTranslator &translator, const QString &folder, const QString &name)
{
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".qm");
    // The exact file is checked first because QTranslator::load also tries shortened names when it
    // finds none, and could pick up another file.
    return !name.isEmpty() && QFileInfo::exists(path) && translator.load(path);
}

// Loads and installs a language's pair; `announced` tells whether Qt sent
// its change event for either (it does only for a catalogue with texts).
int InstallPair(int language, const QString &folder, const QString &qtDir, CatalogueOrder order, bool &announced);

} // namespace

QTranslator *RepairTranslator(int language, bool qt)
{
    if (language < 0 || language >= kLanguageCount)
        return nullptr;
    // The program's translator has the even slot and Qt's the odd one: language 3 uses 6 and 7.
    return &Translators()[size_t(2 * language + (qt ? 1 : 0))];
}

int InstallRepairTranslators(int language, const QString &folder, const QString &qtDir, CatalogueOrder order)
{
    bool announced = false;
    return InstallPair(language, folder, qtDir, order, announced);
}

namespace {

int InstallPair(int language, const QString &folder, const QString &qtDir, CatalogueOrder order, bool &announced)
{
    QTranslator *own = RepairTranslator(language, false);
    QTranslator *qt = RepairTranslator(language, true);
    if (!own || !qt)
        return 0;
    // A load that finds no file keeps what the translator held before.
    own->load(QString());
    qt->load(QString());
    int loaded = LoadCatalogue(*own, folder, QStringLiteral("LANG_") + LanguageCode(language)) ? 1 : 0;
    const QString qtName = QtCatalogueName(language);
    // The second folder is tried when the first has no catalogue or its file does not load; either
    // way Qt's half counts once.
    if (LoadCatalogue(*qt, folder, qtName) || LoadCatalogue(*qt, qtDir, qtName))
        ++loaded;
    QTranslator *first = order == CatalogueOrder::ProgramFirst ? own : qt;
    // The call stands left of || so that it runs even when `announced` is already true. Qt
    // searches the translator installed last first, which is why the order matters.
    announced = QCoreApplication::installTranslator(first) || announced;
    announced = QCoreApplication::installTranslator(first == own ? qt : own) || announced;
    return loaded;
}

} // namespace

int SwitchRepairTranslators(int language, const QString &folder, const QString &qtDir, CatalogueOrder order)
{
    if (language < 0 || language >= kLanguageCount)
        return 0;
    // The chosen pair goes out too: installing it again would list it twice.
    bool announced = false;
    // All 22 are tried, since nothing records which pair is installed; removing one that is not
    // installed does no harm.
    for (QTranslator &translator : Translators())
        announced = QCoreApplication::removeTranslator(&translator) || announced;
    const int loaded = InstallPair(language, folder, qtDir, order, announced);
    if (!announced) {
        QEvent change(QEvent::LanguageChange);
        // The application object passes the event on to its top-level widgets.
        QCoreApplication::sendEvent(QCoreApplication::instance(), &change);
    }
    return loaded;
}

void CopyLanguageToSiblings(unsigned int value, const QStringList &keys)
{
    for (const QString &key : keys) {
        const std::unique_ptr<platform::SettingsStore> store =
            platform::Settings().Open(platform::SettingsLocationForRegistryPath(key));
        store->SetValue(QStringLiteral("LanguageType"), int(value));
        if (!store->Sync())
            qWarning().noquote() << "The interface language could not be written into" << key;
    }
}

QStringList RepairSiblingKeys(RepairProduct product)
{
    const QString folder = QStringLiteral(R"(HKEY_LOCAL_MACHINE\Software\Wow6432Node\Salvorix\Zaro Roravuzo\)");
    // Names the other repair program, never the one passed in.
    const QString other = product == RepairProduct::Mendolith ? QStringLiteral("Kinoveld") : QStringLiteral("Mendolith");
    return {folder + QStringLiteral("Salvorix for Windows"), folder + QStringLiteral("Spindlewarde for Windows"),
            folder + other};
}

void StoreRepairLanguage(int language)
{
    gRepairProgram.SetLanguage(LanguageCode(language));
    {
        // The block closes this program's store before the sibling keys are opened.
        const std::unique_ptr<platform::SettingsStore> key = gRepairProgram.ProductKey();
        key->SetValue(QStringLiteral("LanguageType"), language);
        if (!key->Sync())
            qWarning().noquote() << "The interface language could not be written into"
                                 << gRepairProgram.SettingsRegPath;
    }
    CopyLanguageToSiblings(unsigned(language), RepairSiblingKeys(gRepairProgram.Product));
}
