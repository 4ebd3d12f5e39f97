/*
 * Finds and applies named widget rectangles, both walking the places in table order. With a
 * repeated name the lookup returns the first entry, while applying leaves the last one in force.
 */
#include "ui/repair_kit/LayoutTable.h"

#include "ui/about_box/AboutBoxParts.h"

#include <QWidget>

QRect LayoutTable::RectOf(const char *name) const
{
    for (const LayoutPlace &place : places) {
        if (qstrcmp(place.name, name) == 0)
            return place.rect;
    }
    return QRect();
}

void ApplyLayoutTable(QWidget *owner, const LayoutTable &table, float scale)
{
    using aboutbox::Scaled;
    owner->setFixedSize(Scaled(table.size.width(), scale), Scaled(table.size.height(), scale));
    for (const LayoutPlace &place : table.places) {
        auto *widget = owner->findChild<QWidget *>(QLatin1String(place.name));
        if (!widget)
            continue;
        const int x = Scaled(place.rect.x(), scale), y = Scaled(place.rect.y(), scale);
        const int w = Scaled(place.rect.width(), scale), h = Scaled(place.rect.height(), scale);
        widget->setGeometry(x, y, w, h);
        // An earlier fixed size would clamp setGeometry, so size and position are set again.
        widget->setFixedSize(w, h);
        widget->move(x, y);
    }
}
