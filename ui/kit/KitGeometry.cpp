/*
 * Selects the table row for the active language and applies it by object name, so widgets need
 * their names and parents before ApplyGeometryRow runs.
 */
#include "ui/kit/KitGeometry.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"

#include <QWidget>

const GeometryRow &RowForActiveLanguage(const QVector<GeometryRow> &table)
{
    // Language number 5 gives 1 << 5 = 32, the bit of LangJA.
    const LanguageSet active = LanguageSet(1u << ActiveLanguage());
    for (const GeometryRow &row : table) {
        if (row.languages & active)
            return row;
    }
    // The table must not be empty, and must outlive the returned reference.
    return table.front();
}

int Scaled(int designPixels)
{
    // At scale 1.25, 33 becomes 41.25 and is cut to 41.
    return int(float(designPixels) * gApp.UiScale);
}

QRect Scaled(const QRect &design)
{
    return QRect(Scaled(design.x()), Scaled(design.y()), Scaled(design.width()), Scaled(design.height()));
}

QSize Scaled(const QSize &design)
{
    return QSize(Scaled(design.width()), Scaled(design.height()));
}

void ApplyGeometryRow(QWidget *dialog, const GeometryRow &row, bool scaled)
{
    dialog->setFixedSize(scaled ? Scaled(row.dialog) : row.dialog);
    for (const WidgetPlace &place : row.places) {
        auto *widget = dialog->findChild<QWidget *>(QLatin1String(place.name));
        // A name without a widget is skipped.
        if (!widget)
            continue;
        const QRect rect = scaled ? Scaled(place.rect) : place.rect;
        if (place.fixed) {
            widget->setFixedSize(rect.size());
            widget->move(rect.topLeft());
        } else {
            widget->setGeometry(rect);
        }
    }
}
