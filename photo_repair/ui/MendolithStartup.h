// The start of the photo repair program: product key, screen scale, the
// application, language and translators, the one-instance lock, then the
// main window and the event loop.
#pragma once

#include <QString>

class QTranslator;

// The product key every setting of the program lives under.
QString MendolithKeyPath();
// The lock key of the program, apart from every other program's.
QString MendolithInstanceKey();

// Loads the language's pair from `programDir`/PhotoTranslation/<code> (Qt's
// catalogue from `qtDir` when that folder has none) and installs it: for
// English the program's catalogue first, otherwise Qt's first. A language
// outside 0 to 10 installs nothing; a missing file leaves its texts English.
// Returns how many catalogues were loaded.
int InstallPhotoTranslators(int language, const QString &programDir, const QString &qtDir);

// The fonts of the program's windows: the Windows names they ask for mapped
// to the fonts here, and "Segoe UI", the interface font of the system the
// layouts were measured on, for every widget whose form names no family.
void UsePhotoRepairFonts();

// The update checker of the window's Update command: the program's own
// version file and product key, the main program's installer.
void InstallMendolithUpdateChecker();

int RunMendolith(int argc, char **argv);
