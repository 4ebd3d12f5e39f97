// Pieces of the repair programs' hand-written forms: widgets placed at an
// absolute rectangle (no layouts), the forms' fonts, the raise order that
// sets their stacking, and the parts both programs' dialog forms use: the
// bordered frame, the read-only path box, the link colours, the form's end.
// Header-only: Bootwright's and the drive monitor's question forms, which
// link no widget library of the suite, are made of the same pieces (the
// frame, flat buttons, picture labels).
#pragma once

#include <QColor>
#include <QDialog>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QMetaObject>
#include <QPalette>
#include <QRect>
#include <QSize>
#include <QSizePolicy>
#include <QTextEdit>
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

// The dialog's frame "frame": the shape and shadow given.
inline QFrame *BorderFrame(QWidget *parent, const QRect &rect, QFrame::Shape shape = QFrame::StyledPanel,
                           QFrame::Shadow shadow = QFrame::Plain)
{
    auto *frame = Make<QFrame>(parent, "frame", rect);
    frame->setFrameShape(shape);
    frame->setFrameShadow(shadow);
    return frame;
}

// A flat push button of the form.
inline QPushButton *FlatButton(QWidget *parent, const char *name, const QRect &rect)
{
    auto *button = Make<QPushButton>(parent, name, rect);
    button->setFlat(true);
    return button;
}

// A label showing the picture at `path`, stretched to the label when
// `scaled`.
inline QLabel *PictureLabel(QWidget *parent, const char *name, const QRect &rect, const QString &path,
                            bool scaled = false)
{
    auto *label = Make<QLabel>(parent, name, rect);
    label->setPixmap(QPixmap(path));
    if (scaled)
        label->setScaledContents(true);
    return label;
}

// The path box "RefPath_Edit": one read-only line without scroll bars in a
// plain panel.
inline QTextEdit *PathBox(QWidget *parent, const QRect &rect, const QFont &font)
{
    auto *box = Make<QTextEdit>(parent, "RefPath_Edit", rect, font);
    box->setFrameShape(QFrame::StyledPanel);
    box->setFrameShadow(QFrame::Plain);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setReadOnly(true);
    box->setOverwriteMode(true);
    return box;
}

// A text button's link colours: `text` while active and inactive,
// `disabledText` when disabled; `button`, when valid, is the face in every
// group.
inline void SetLinkColours(QWidget *widget, const QColor &text, const QColor &disabledText,
                           const QColor &button = QColor())
{
    QPalette palette = widget->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        if (button.isValid())
            palette.setColor(group, QPalette::Button, button);
        palette.setColor(group, QPalette::ButtonText, group == QPalette::Disabled ? disabledText : text);
    }
    widget->setPalette(palette);
}

// The end of a form: the dialog's on_<name>_<signal> slots connected.
inline void EndForm(QDialog *dialog)
{
    QMetaObject::connectSlotsByName(dialog);
}

} // namespace formparts
