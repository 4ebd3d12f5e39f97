/*
 * Exchanges the monitor's interface language while it runs and picks the help page that fits the
 * language shown. The flags in gMonitor are the shared record: a switch sets them first, and both
 * the menu mark and the help address are worked out from them afterwards. The number is then
 * written to the stores and the translators are exchanged.
 */
#include "drive_monitor/mainwindow/LanguageSwitch.h"

#include "core/StartupChoices.h"
#include "drive_monitor/MonitorStartup.h"
#include "drive_monitor/MonitorState.h"
#include "platform/HelpManual.h"
#include "platform/LinkOpener.h"
#include "platform/Platform.h"
#include "platform/SettingsStore.h"

#include <QAction>
#include <QCoreApplication>
#include <QTranslator>
#include <QUrl>

#include <memory>

const char kMonitorHelpBase[] = "https://help.spindlewarde.example";

namespace {

// The shown language as UiLanguage (0 when no flag is set).
int ShownLanguage()
{
    for (size_t i = 0; i < gMonitor.LanguageFlags.size(); ++i) {
        if (gMonitor.LanguageFlags[i])
            return int(i) + 1;
    }
    return 0;
}

// Gives null for a place past the end of the list, so the loops below skip a language that has no
// translators loaded.
QTranslator *TranslatorAt(size_t index)
{
    return index < gMonitor.Translators.size() ? gMonitor.Translators[index].get() : nullptr;
}

} // namespace

void MarkLanguageEntry(const QList<QAction *> &entries)
{
    for (QAction *entry : entries)
        entry->setChecked(false);
    const int shown = ShownLanguage();
    // Entry 0 is English and flag i belongs to entry i + 1, so a set IT flag (place 2) marks entry
    // 3. A menu too short for the number stays unmarked.
    if (shown < entries.size())
        entries.at(shown)->setChecked(true);
}

void SwitchMonitorLanguage(int language, const QList<QAction *> &entries)
{
    // A number without a language code ends the switch before flags, stores or translators are
    // touched.
    if (LanguageCode(language).isEmpty())
        return;
    gMonitor.SetLanguage(LanguageCode(language));

    const QString keys[] = {gMonitor.SettingsRegPath, MonitorMainProgramKeyPath(), MonitorVideoRepairKeyPath(),
                            MonitorPhotoRepairKeyPath()};
    std::vector<std::unique_ptr<platform::SettingsStore>> stores;
    for (const QString &key : keys)
        stores.push_back(platform::Settings().Open(platform::SettingsLocationForRegistryPath(key)));
    MarkLanguageEntry(entries);
    for (const auto &store : stores)
        store->SetValue(QStringLiteral("LanguageType"), QString::number(language));

    for (int other = 0; other < kLanguageCount; ++other) {
        if (other == language)
            continue;
        // Translators lie in pairs by language number: language 3 owns places 6 and 7.
        for (size_t part : {size_t(2 * other), size_t(2 * other + 1)}) {
            if (QTranslator *translator = TranslatorAt(part))
                QCoreApplication::removeTranslator(translator);
        }
    }
    for (size_t part : {size_t(2 * language), size_t(2 * language + 1)}) {
        if (QTranslator *translator = TranslatorAt(part))
            QCoreApplication::installTranslator(translator);
    }
    for (const auto &store : stores)
        store->Sync();
}

QString MonitorHelpLanguageCode()
{
    // By the flags' place: DE, FR, IT, ES, JA, CN, KO, DU, BR, HI.
    static const char *const kCodes[] = {"de", "fr", "it", "es", "jp", "cn", "ko", "nl", "pt", "hi"};
    for (size_t i = 0; i < gMonitor.LanguageFlags.size(); ++i) {
        if (gMonitor.LanguageFlags[i])
            return QLatin1String(kCodes[i]);
    }
    return QStringLiteral("en");
}

QString MonitorHelpAddress(const QString &topic)
{
    // With the DE flag set and the topic "scan", the address ends in "standard-de-scan.html".
    return QLatin1String(kMonitorHelpBase) + QStringLiteral("/help/spindlewarde-11-windows-standard-")
           + MonitorHelpLanguageCode() + QLatin1Char('-') + topic + QStringLiteral(".html");
}

void OpenMonitorHelp(const QString &topic)
{
    // An empty manual address is the sign to fall back to the help site.
    const QUrl manual = platform::ManualPageUrl(QStringLiteral("spindlewarde"), topic);
    platform::Links().Open(manual.isEmpty() ? QUrl(MonitorHelpAddress(topic), QUrl::TolerantMode) : manual);
}
