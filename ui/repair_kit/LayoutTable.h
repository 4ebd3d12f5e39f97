// A dialog's layout table: its size and the rectangle of each placed widget
// in unscaled pixels, addressed by object name, applied at a scale.
#pragma once

#include <QRect>
#include <QSize>

#include <vector>

class QWidget;

struct LayoutPlace
{
    const char *name;
    QRect rect;
};

struct LayoutTable
{
    QSize size;
    std::vector<LayoutPlace> places;

    // The unscaled rectangle of a widget; null when the table does not place it.
    QRect RectOf(const char *name) const;
};

// Fixes the owner at size x scale, then, in table order, gives each widget
// found under the owner its rectangle x scale (setGeometry, setFixedSize,
// move). Every product is single precision, truncated toward zero. A name
// the owner lacks is passed over.
void ApplyLayoutTable(QWidget *owner, const LayoutTable &table, float scale);
