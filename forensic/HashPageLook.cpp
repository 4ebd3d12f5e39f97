#include "forensic/HashPageLook.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"

#include <QTreeWidgetItem>

void ColourHashPageRow(QTreeWidgetItem *item, int columns)
{
    QColor name(37, 38, 38), other(108, 108, 108);
    if (gApp.Theme == ThemeDark) {
        name = QColor(225, 225, 225);
        other = QColor(171, 171, 171);
    } else if (gApp.Theme == ThemeVibrant) {
        name = QColor(255, 255, 255);
        other = QColor(232, 228, 255);
    }
    item->setForeground(0, name);
    for (int column = 1; column < columns; ++column)
        item->setForeground(column, other);
}
