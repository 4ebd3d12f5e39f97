// The language menus of the repair programs' flag buttons: eleven checkable
// entries in the order of the interface languages, the flag's place on the
// tool bar, and the mark on the chosen entry.
#pragma once

#include <functional>

class QMenu;
class QPushButton;
class QWidget;

// A menu owned by `owner` with one checkable, unchecked entry a language
// (English ... Hindi), its text translated in `context` (the owner's class);
// choosing an entry calls `chosen` with its language while `owner` lives.
QMenu *BuildRepairLanguageMenu(QWidget *owner, const char *context, std::function<void(int)> chosen);

// Unchecks every entry of `menu` and checks `language`'s; a null menu or a
// language without an entry only unchecks.
void MarkRepairLanguage(QMenu *menu, int language);

// A flag button 20 x 20 at (x, 40), everything times `scale`.
void PlaceRepairLanguageFlag(QPushButton *flag, int x, float scale);
