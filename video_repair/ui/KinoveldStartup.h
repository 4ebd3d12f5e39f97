// The start of the video repair program: product key, screen scale, the
// application, language and translators, the one-instance lock, then the
// main window, its fade-in, what follows its first show, and the event loop.
#pragma once

#include <QString>

// Loads the language's pair from `programDir`/VideoTranslation/<code> (Qt's
// catalogue from `qtDir` when that folder has none) and installs it: the
// program's catalogue first for English, Dutch, Brazilian Portuguese and
// Hindi, Qt's first for the others. Returns how many were loaded.
int InstallVideoTranslators(int language, const QString &programDir, const QString &qtDir);

// The update checker of the window's start and its Update command: the
// program's own version file and product key, the main program's installer.
void InstallKinoveldUpdateChecker();

int RunKinoveld(int argc, char **argv);
