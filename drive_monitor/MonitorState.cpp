#include "drive_monitor/MonitorState.h"

MonitorState gMonitor;

namespace {

const char *const kCodes[10] = {"DE", "FR", "IT", "ES", "JA", "CN", "KO", "DU", "BR", "HI"};

} // namespace

QString MonitorState::LanguageCode() const
{
    for (size_t i = 0; i < LanguageFlags.size(); ++i) {
        if (LanguageFlags[i])
            return QLatin1String(kCodes[i]);
    }
    return QStringLiteral("EN");
}

void MonitorState::SetLanguage(const QString &code)
{
    LanguageFlags.fill(0);
    for (size_t i = 0; i < LanguageFlags.size(); ++i) {
        if (code == QLatin1String(kCodes[i]))
            LanguageFlags[i] = 1;
    }
}
