/*
 * Builds a checkable menu whose entry positions are the language numbers, moves the mark among its
 * entries and places the flag button. Marking relies on that order, so nothing may be inserted
 * between entries.
 */
#include "ui/repair_kit/RepairLanguageMenu.h"

#include "core/StartupChoices.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QPushButton>

namespace {

// By language: the entry's text, translated in the owner's context.
const char *const kLanguageNames[kLanguageCount] = {
    "English", "German", "French", "Italian", "Spanish", "Japanese",
    "Chinese", "Korean", "Dutch", "Portuguese Brazil", "Hindi",
};

// The product is cut, not rounded: 15 at 1.5 gives 22.
int Scaled(int pixels, float scale)
{
    return int(float(pixels) * scale);
}

} // namespace

QMenu *BuildRepairLanguageMenu(QWidget *owner, const char *context, std::function<void(int)> chosen)
{
    auto *menu = new QMenu(owner);
    for (int language = 0; language < kLanguageCount; ++language) {
        QAction *action = menu->addAction(QCoreApplication::translate(context, kLanguageNames[language]));
        action->setCheckable(true);
        action->setChecked(false);
        // The owner is the connection's context, so the handler goes with it.
        QObject::connect(action, &QAction::triggered, owner, [chosen, language] { chosen(language); });
    }
    return menu;
}

void MarkRepairLanguage(QMenu *menu, int language)
{
    if (!menu)
        return;
    const QList<QAction *> entries = menu->actions();
    // Qt toggles a checkable entry when it is chosen and no exclusive group links them, so every
    // mark is cleared first.
    for (QAction *entry : entries)
        entry->setChecked(false);
    if (language >= 0 && language < entries.size())
        entries.at(language)->setChecked(true);
}

void PlaceRepairLanguageFlag(QPushButton *flag, int x, float scale)
{
    flag->setGeometry(Scaled(x, scale), Scaled(40, scale), Scaled(20, scale), Scaled(20, scale));
    flag->setFixedSize(Scaled(20, scale), Scaled(20, scale));
}
