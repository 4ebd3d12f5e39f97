// What the photo repair program's forms share: fonts, the making of a
// placed widget, the start and end of a form.
#pragma once

#include <QDialog>
#include <QFont>
#include <QFrame>
#include <QMetaObject>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <initializer_list>

namespace formparts {

// A font of the forms: a family, a point size (0 keeps the default size),
// bold (weight 75) or normal.
inline QFont FormFont(const char *family, int points = 0, bool bold = false)
{
    QFont font;
    font.setFamily(QLatin1String(family));
    if (points > 0)
        font.setPointSize(points);
    font.setBold(bold);
    return font;
}

// The title strip's font: "Segoe UI Light" 10 pt, normal weight.
inline QFont StripFont()
{
    QFont font = FormFont("Segoe UI Light", 10);
    font.setUnderline(false);
    font.setStrikeOut(false);
    return font;
}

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

inline QFrame *MakeBorder(QWidget *dialog, const QRect &rect)
{
    auto *frame = Make<QFrame>(dialog, "frame", rect);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Plain);
    return frame;
}

// The start of every form: its default object name, its size fixed.
inline void BeginForm(QDialog *dialog, const char *formName, const QSize &size)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QLatin1String(formName));
    dialog->resize(size);
    dialog->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

inline void Raise(std::initializer_list<QWidget *> order)
{
    for (QWidget *widget : order)
        widget->raise();
}

inline void EndForm(QDialog *dialog)
{
    QMetaObject::connectSlotsByName(dialog);
}

} // namespace formparts
