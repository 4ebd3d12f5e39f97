// The drive monitor's own application state, as far as its dialogs read it:
// the screen scale, the interface language flags, the program folder, the
// product key and the edition shown by the About box. The drive monitor's
// start-up fills it.
#pragma once

#include <QString>
#include <QtGlobal>

#include <array>

struct MonitorState
{
    float Scale = 1.0f; // 1, 1.25, 1.5, ...: every pixel size is multiplied by it
    // At most one set, in the order DE, FR, IT, ES, JA, CN, KO, DU, BR, HI;
    // none set means English.
    std::array<quint8, 10> LanguageFlags{};
    QString AppDirPath;     // the program folder, forward slashes
    QString SettingsRegPath; // the product key ("XX/SupportName", "XX/SupportLink")
    quint8 EditionCode = 0; // 0 to 5

    // The code of the active language: "EN", "DE", "FR", "IT", "ES", "JA",
    // "CN", "KO", "DU", "BR", "HI".
    QString LanguageCode() const;
    // Sets the flag of a code (clears them all for "EN" or an unknown one).
    void SetLanguage(const QString &code);
};

// The drive monitor's one instance.
extern MonitorState gMonitor;
