// The drive monitor's interface language while it runs, and its online
// help: switching the language (flags, the four products' stores, the
// translators, the mark in the settings' language menu) and the address of
// a help page in the shown language.
#pragma once

#include <QList>
#include <QString>

class QAction;

// Switches to `language` (UiLanguage, 0 English to 10 Hindi): its flag
// alone set, its entry of `entries` alone marked, "LanguageType" written as
// its number's text into the monitor's store and the three siblings' stores
// (made when missing), the other languages' translators removed and its
// pair installed, Qt's first, so the program's own texts win. Windows
// re-translate themselves on the language change that follows.
void SwitchMonitorLanguage(int language, const QList<QAction *> &entries);
// Unmarks every entry, then marks the shown language's (English when no
// flag is set).
void MarkLanguageEntry(const QList<QAction *> &entries);

// The help site; every help page lies below it.
extern const char kMonitorHelpBase[];
// The help's code of the shown language: "de", "fr", "it", "es", "cn",
// "ko", "jp", "nl", "pt", "hi", else "en".
QString MonitorHelpLanguageCode();
// <base>/help/spindlewarde-11-windows-standard-<code>-<topic>.html
QString MonitorHelpAddress(const QString &topic);
// Hands the installed manual's section `topic` to the desktop, else the
// help site's page of `topic`.
void OpenMonitorHelp(const QString &topic);
