// Pieces of the repair programs' hand-written forms: widgets placed at an
// absolute rectangle (no layouts), the forms' fonts, and the raise order
// that sets their stacking.
#pragma once

#include <QFont>
#include <QRect>
#include <QSize>
#include <QSizePolicy>
#include <QWidget>

#include <initializer_list>

namespace formparts {

// Weights a form sets explicitly; Unset keeps the family's default.
enum class Weight { Unset, Regular, Bold };

// A form font: a family, a point size (0 keeps the application's size) and
// an explicit weight where the form sets one.
inline QFont FormFont(const char *family, int points = 0, Weight weight = Weight::Unset, bool underline = false)
{
    QFont font;
    font.setFamily(QLatin1String(family));
    if (points > 0)
        font.setPointSize(points);
    if (weight != Weight::Unset)
        font.setBold(weight == Weight::Bold);
    if (underline)
        font.setUnderline(true);
    return font;
}

// A widget of the form under its object name, at its unscaled rectangle.
template <class W>
W *Make(QWidget *parent, const char *name, const QRect &rect)
{
    auto *widget = new W(parent);
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(rect);
    return widget;
}

template <class W>
W *Make(QWidget *parent, const char *name, const QRect &rect, const QFont &font)
{
    W *widget = Make<W>(parent, name, rect);
    widget->setFont(font);
    return widget;
}

// The start of a form: the form's object name unless the top-level widget
// has one already, the form size, a fixed size policy.
inline void BeginForm(QWidget *top, const char *formName, const QSize &size)
{
    if (top->objectName().isEmpty())
        top->setObjectName(QLatin1String(formName));
    top->resize(size);
    top->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Raises the widgets in turn: the first ends lowest among its siblings.
inline void RaiseInOrder(std::initializer_list<QWidget *> order)
{
    for (QWidget *widget : order)
        widget->raise();
}

} // namespace formparts
