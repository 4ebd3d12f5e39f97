#include "core/StartupChoices.h"

#include "core/GlobalApp.h"
#include "platform/SettingsStore.h"

#include <QCoreApplication>
#include <QStandardPaths>

#include <algorithm>
#include <atomic>
#include <cmath>

float StepDownScaleFactor(float scale)
{
    if (scale == 0.0f)
        return 1.0f;
    for (int step = 0; step < 16; ++step) {
        const float lower = 1.0f + 0.25f * float(step);
        if (scale > lower && scale <= lower + 0.25f)
            return lower;
    }
    return 0.0f; // at most 1.0, above 5.0 or not a number
}

float FitScaleToWorkArea(float scale, int workWidth, int workHeight)
{
    if (scale != 1.0f) {
        for (;;) {
            // The frame adds 30 pixels to the width and 90 units to the height.
            const bool tooWide = std::trunc(float(kMainWindowWidth) * scale) + 30.0f > float(workWidth);
            const bool tooHigh = scale * 90.0f + std::trunc(float(kMainWindowHeight) * scale) > float(workHeight);
            if (!tooWide && !tooHigh)
                break;
            scale = StepDownScaleFactor(scale);
            if (scale == 1.0f)
                break;
        }
    }
    if (scale == 0.0f)
        scale = 1.0f;
    return scale;
}

RepairScreenScale ChooseRepairScreenScale(bool resizeOn, int dpi, int workWidth, int workHeight)
{
    RepairScreenScale choice;
    if (!resizeOn) {
        choice.environment = {{"QT_SCALE_FACTOR", "1"}, {"QT_AUTO_SCREEN_SCALE_FACTOR", "0"}, {"QT_FONT_DPI", "102"}};
        return choice;
    }
    // The repair programs' pictures come in sets for 1.0, 1.25 and 1.5 (and
    // more): a scale between them would find no set and leave every button
    // and icon blank, so the screen's scale is taken to the nearest quarter,
    // 1.0 at least.
    float scale = std::max(1.0f, std::round(float(dpi) / 96.0f * 4.0f) / 4.0f);
    if (scale != 1.0f) {
        while (std::trunc(float(kRepairWindowHeight) * scale) > float(workHeight)
               || std::trunc(float(kRepairWindowWidth) * scale) > float(workWidth)) {
            scale = StepDownScaleFactor(scale);
            // Below 1.0 or above the grid there is no lower step: the step
            // gives 0, which would fit anything and lay every window out at
            // nothing, so the scale ends at 1.0 at once.
            if (scale == 1.0f || scale == 0.0f)
                break;
        }
    }
    if (!(scale > 0.0f))
        scale = 1.0f;
    choice.scale = scale;
    choice.environment = {{"QT_FONT_DPI", QByteArray::number(int(std::trunc(96.0f * scale)))}};
    return choice;
}

void ApplyRepairScreenScale(const RepairScreenScale &choice)
{
    for (const auto &entry : choice.environment)
        qputenv(entry.first.constData(), entry.second);
}

QByteArray FontDpiText(float scale)
{
    const float correction = float(4.0 / double(scale));
    return QByteArray::number(int(std::trunc(correction + scale * 96.0f)));
}

float UiScaleFor(float dpiScale, bool resizeOn)
{
    if (!resizeOn || !(dpiScale > 0.0f))
        return 1.0f;
    if (dpiScale > 1.0f && dpiScale < 1.25f)
        return 1.25f;
    if (dpiScale > 1.25f && dpiScale < 1.5f)
        return 1.5f;
    return dpiScale;
}

QString ProductKeyPath(quint8 product)
{
    if (product == ProductPhotoRecovery)
        return QStringLiteral(R"(HKEY_LOCAL_MACHINE\Software\Wow6432Node\Salvorix\Photo Zozozudi\Lumarine for Windows)");
    return QStringLiteral(R"(HKEY_LOCAL_MACHINE\Software\Wow6432Node\Salvorix\Zaro Roravuzo\Salvorix for Windows)");
}

QString ProductKeyPathNoWow(quint8 product)
{
    return ProductKeyPath(product).remove(QStringLiteral(R"(\Wow6432Node)"));
}

QString ProductName(quint8 product)
{
    return product == ProductPhotoRecovery ? QStringLiteral("Lumarine") : QStringLiteral("Salvorix");
}

QString EditionWord(int editionCode)
{
    static const char *const kWords[] = {"Standard", "Professional", "Technician", "ToolKit",
                                         "Premium",  "Forensic",     "Tessarch"};
    return editionCode >= 1 && editionCode <= 7 ? QLatin1String(kWords[editionCode - 1]) : QString();
}

void ApplyEdition(quint8 product, quint8 editionCode, bool peBuild)
{
    const QString name = ProductName(product);
    if (editionCode == 0)
        editionCode = product == ProductPhotoRecovery ? 1 : 4;
    gApp.EditionCode = editionCode;
    for (size_t i = 0; i < gApp.EditionTitles.size(); ++i)
        gApp.EditionTitles[i] = name + QLatin1Char(' ') + EditionWord(int(i) + 1);
    // The forensic editions carry names of their own.
    gApp.ForensicTitle = QCoreApplication::translate("GlobalApp", "Corvanta");
    gApp.ForensicToolkitTitle = QCoreApplication::translate("GlobalApp", "Tessarch");
    gApp.PeBuild = peBuild;
}

QString RunningEditionTitle()
{
    switch (gApp.EditionCode) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
        return gApp.EditionTitles[size_t(gApp.EditionCode - 1)];
    case 6:
        return gApp.ForensicTitle;
    case 7:
        return gApp.ForensicToolkitTitle;
    default:
        return gApp.EditionTitles[0];
    }
}

QString ProgramWindowTitle()
{
    if (gApp.Product == ProductPhotoRecovery)
        return QStringLiteral("Lumarine");
    if (gApp.EditionCode == 6 && !gApp.ForensicTitle.isEmpty())
        return gApp.ForensicTitle;
    if (gApp.EditionCode == 7 && !gApp.ForensicToolkitTitle.isEmpty())
        return gApp.ForensicToolkitTitle;
    return QStringLiteral("Salvorix");
}

platform::SettingsLocation UserStoreLocation(quint8 product)
{
    return {QStringLiteral("Vorlith"), product == ProductPhotoRecovery ? QStringLiteral("PhotoZozozudiInfo")
                                                                       : QStringLiteral("DiroRavoreroZuzi")};
}

QString UserHeaderListPath(quint8 product)
{
    const platform::SettingsLocation store = UserStoreLocation(product);
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/')
         + store.organisation + QLatin1Char('/') + store.application + QStringLiteral(".HeaderFile64.cfg");
}

QString SingleInstanceKey(quint8 product)
{
    return product == ProductPhotoRecovery ? QStringLiteral("62d60669-bb94-4a94-88bb-b964890b7c002")
                                           : QStringLiteral("62d60669-bb94-4a94-88bb-a956890c7a04");
}

bool ReadResizeAppForDpi(platform::SettingsStore &store)
{
    const QString name = QStringLiteral("ResizeAppforDPI");
    if (!store.Contains(name)) {
        // A store that cannot be written keeps the default silently.
        store.SetValue(name, true);
        store.Sync();
    }
    return store.Value(name, true).toBool();
}

namespace {

struct LanguageEntry
{
    const char *code;
    const char *qtCatalogue;
    int flagIndex; // in GlobalApp::LanguageFlags
};

// By UiLanguage.
constexpr LanguageEntry kLanguages[kLanguageCount] = {
    {"EN", "", -1},       {"DE", "qt_de", 0}, {"FR", "qt_fr", 1},    {"IT", "qt_it", 2},
    {"ES", "qt_es", 3},   {"JA", "qt_ja", 4}, {"CN", "qt_zh_CN", 5}, {"KO", "qt_ko", 6},
    {"DU", "qt_nl", 8},   {"BR", "qt_pt_BR", 7}, {"HI", "qt_hi", 9},
};

bool KnownLanguage(int language)
{
    return language >= 0 && language < kLanguageCount;
}

} // namespace

int LanguageFlagIndex(int language)
{
    return KnownLanguage(language) ? kLanguages[language].flagIndex : -1;
}

void SetLanguageFlags(int language)
{
    gApp.LanguageFlags.fill(0);
    const int index = LanguageFlagIndex(language);
    if (index >= 0)
        gApp.LanguageFlags[size_t(index)] = 1;
}

int ActiveLanguage()
{
    for (int language = 0; language < kLanguageCount; ++language) {
        const int index = kLanguages[language].flagIndex;
        if (index >= 0 && gApp.LanguageFlags[size_t(index)])
            return language;
    }
    return LanguageEN;
}

QString LanguageCode(int language)
{
    return KnownLanguage(language) ? QLatin1String(kLanguages[language].code) : QString();
}

QString QtCatalogueName(int language)
{
    return KnownLanguage(language) ? QLatin1String(kLanguages[language].qtCatalogue) : QString();
}

int ProgramTranslatorIndex(int language)
{
    return language == LanguageEN ? 1 : 2 * language + 1;
}

quint8 ResolveTheme(platform::SettingsStore &store,
                    const std::function<std::optional<quint32>()> &appsUseLightTheme)
{
    const QString name = QStringLiteral("ThemeType");
    switch (store.Value(name, 0).toInt()) {
    case 1:
        return ThemeVibrant;
    case 2:
        return ThemeDark;
    case 3:
        return ThemeLight;
    case 0:
        break;
    default:
        return ThemeNone;
    }
    const quint32 light = appsUseLightTheme ? appsUseLightTheme().value_or(0) : 0;
    const int stored = light == 0 ? 2 : light == 1 ? 3 : 1;
    store.SetValue(name, stored);
    store.Sync();
    return light == 0 ? ThemeDark : light == 1 ? ThemeLight : ThemeVibrant;
}

namespace {
std::atomic<int> gScanWorkers{0};
} // namespace

void ReadSplashSettings(const platform::SettingsStore &store)
{
    gApp.InstallPath = store.Value(QStringLiteral("Path")).toString();
    gApp.LabServiceEnabled = store.Value(QStringLiteral("LabService"), false).toBool() ? 1 : 0;
    gApp.CompanyLogoEnabled = store.Value(QStringLiteral("CompanyLogo"), false).toBool() ? 1 : 0;
    const int badSectors = store.Value(QStringLiteral("BadSectorCount"), 0).toInt();
    gApp.BadSectorLimit = badSectors == 0 ? 2000u : quint32(badSectors);
    gApp.LowMemoryWarningEnabled = store.Value(QStringLiteral("LowMemoryWarning"), false).toBool() ? 1 : 0;
    const quint32 memory = store.Value(QStringLiteral("MMVal"), 0).toUInt();
    gApp.LowMemoryThreshold = memory == 0 ? 90u : memory;
    gScanWorkers = qMax(store.Value(QStringLiteral("ScanWorkers"), 0).toInt(), 0);
}

int ScanWorkersSetting()
{
    return gScanWorkers;
}
