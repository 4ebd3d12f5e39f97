// The translators of a repair program: one program catalogue and one Qt
// catalogue for each of the eleven interface languages (22 in all, alive for
// the whole run); start-up installs the pair of the stored language and the
// language switch swaps pairs. The switch also hands the choice on to the
// sibling programs' product keys.
#pragma once

#include <QString>
#include <QStringList>

class QTranslator;
enum class RepairProduct;

// Which catalogue of a pair is installed first (the later one wins where
// both translate a text).
enum class CatalogueOrder { ProgramFirst, QtFirst };

// Loads language `language`'s pair from `folder` ("LANG_<code>.qm" and Qt's
// catalogue of the one name table; Qt's from `qtDir` when `folder` has none)
// and installs both in `order`. A language outside 0 to 10 installs nothing;
// a missing file leaves its texts English (a translator whose file has gone
// since an earlier load is emptied, never left with the old texts). Returns
// how many were loaded.
int InstallRepairTranslators(int language, const QString &folder, const QString &qtDir, CatalogueOrder order);

// The language switch while the program runs: every language's pair out of
// the application, then `language`'s pair loaded and installed as
// InstallRepairTranslators does. Qt announces a language change only for
// catalogues that hold texts; when nothing it could announce went in or
// out, the change event is sent here, so that every window lays itself out
// for the new language all the same. A language outside 0 to 10 changes
// nothing. Returns how many catalogues were loaded.
int SwitchRepairTranslators(int language, const QString &folder, const QString &qtDir, CatalogueOrder order);

// The program's (`qt` false) or Qt's translator of a language; null outside
// 0 to 10.
QTranslator *RepairTranslator(int language, bool qt);

// The product keys of the programs that follow a repair program's language:
// the data recovery and drive monitor programs and the other repair program.
QStringList RepairSiblingKeys(RepairProduct product);

// The first half of a language switch of the running repair program: the
// language into gRepairProgram, "LanguageType" into its product key (a
// failed write logged) and into the siblings' keys. Marking the menus and
// swapping the catalogues is the caller's.
void StoreRepairLanguage(int language);

// Writes "LanguageType" = `value` into each product key (registry paths, in
// order) through the platform's settings. A key that cannot be written is
// logged and the others are written all the same.
void CopyLanguageToSiblings(unsigned int value, const QStringList &keys);
