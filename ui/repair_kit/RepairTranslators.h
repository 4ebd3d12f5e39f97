// The translators of a repair program: one program catalogue and one Qt
// catalogue for each of the eleven interface languages (22 in all, alive for
// the whole run); start-up installs the pair of the stored language and the
// language switch swaps pairs.
#pragma once

#include <QString>

class QTranslator;

// Which catalogue of a pair is installed first (the later one wins where
// both translate a text).
enum class CatalogueOrder { ProgramFirst, QtFirst };

// Loads language `language`'s pair from `folder` ("LANG_<code>.qm" and Qt's
// catalogue of the one name table; Qt's from `qtDir` when `folder` has none)
// and installs both in `order`. A language outside 0 to 10 installs nothing;
// a missing file leaves its texts English. Returns how many were loaded.
int InstallRepairTranslators(int language, const QString &folder, const QString &qtDir, CatalogueOrder order);

// The program's (`qt` false) or Qt's translator of a language; null outside
// 0 to 10.
QTranslator *RepairTranslator(int language, bool qt);
