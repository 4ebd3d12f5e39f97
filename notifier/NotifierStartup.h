// Healthwisp's start: Qt's scaling from the main program's display choice
// (before the application exists), the single-instance lock (a later start
// has the running notifier show it is there and ends: one icon in the
// tray), how it was started, its language and catalogues, and the health
// warning re-armed.
#pragma once

#include <QByteArray>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

class QTranslator;

// The variables Qt reads at its start: with the display choice off, scale
// 1, no automatic screen factor and a font DPI of 96; nothing when it is on.
QVector<QPair<QByteArray, QByteArray>> NotifierScaleEnvironment(bool resizeOn);
// Sets those of NotifierScaleEnvironment(ReadNotifierResizeOn()). Before the
// application object.
void PrepareNotifierScaling();

// "Schedular" for exactly that argument, else empty.
QString NotifierTaskNameFor(const QString &launchArgument);
// "LanguageType" 1 to 10 is that language; 0, missing or anything else EN.
int NotifierLanguageOf(int languageType);
// Folder code ("EN", "DE", ... "HI") and Qt catalogue of a language
// ("qt_de"...; Korean has none).
QString NotifierLanguageCode(int language);
QString NotifierQtCatalogueName(int language);

// The pair of the language (Qt's, then the program's, which wins); they
// live as long as the process, replaced by each load.
QTranslator &NotifierQtTranslator();
QTranslator &NotifierProgramTranslator();
// Loads from <programDir>/TranslationQJ/<CODE>/ Qt's catalogue (else from
// `qtDir`) and "LANG_<CODE>", and installs both. A missing file leaves its
// translator empty.
void LoadNotifierTranslators(int language, const QString &programDir, const QString &qtDir);

// After the application exists: gNotifier's LaunchArgument, key and
// language; "TaskName" written ("Schedular" or empty), "HealthDontShow"
// false; the catalogues of the language installed.
void RecordNotifierStart(const QStringList &arguments, const QString &dataDir, const QString &qtDir);

// The lock that keeps the notifier to one running copy per user.
QString NotifierInstanceKey();

// main(): start-up, the controller, the event loop.
int RunHealthwisp(int argc, char **argv);
