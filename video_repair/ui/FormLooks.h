// What Kinoveld's forms share beyond the repair kit's form pieces: widgets
// with a fixed size policy, the link look of the text buttons, the near-white
// palette of the dialogs.
#pragma once

#include "ui/repair_kit/FormParts.h"

#include <QColor>
#include <QPalette>

namespace videoforms {

using formparts::FormFont;
using formparts::Weight;

// Every widget of these forms has a fixed size policy unless its row says
// otherwise.
template <class W, class... Font>
W *Place(QWidget *parent, const char *name, const QRect &rect, const Font &...font)
{
    W *widget = formparts::Make<W>(parent, name, rect, font...);
    widget->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return widget;
}

// The blue text of a link in the active and inactive groups, grey when
// disabled; withButton also gives the button face white in every group.
inline void SetLinkPalette(QWidget *widget, bool withButton)
{
    formparts::SetLinkColours(widget, QColor(0, 0, 255), QColor(120, 120, 120),
                              withButton ? QColor(255, 255, 255) : QColor());
}

// Base and Window in one colour in every group.
inline void SetPlainBackground(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, colour);
        palette.setColor(group, QPalette::Window, colour);
    }
    widget->setPalette(palette);
}

} // namespace videoforms
