// What the photo repair program's forms add to the repair programs' form
// pieces: fonts that always set their weight, the title strip's font, the
// bordered frame.
#pragma once

#include "ui/repair_kit/FormParts.h"

#include <QFont>
#include <QFrame>
#include <QRect>

namespace formparts {

// A font of the photo forms: a family, a point size (0 keeps the default
// size), bold (weight 75) or normal; the weight is always set.
inline QFont PhotoFont(const char *family, int points = 0, bool bold = false)
{
    return FormFont(family, points, bold ? Weight::Bold : Weight::Regular);
}

// The title strip's font: "Segoe UI Light" 10 pt, normal weight.
inline QFont StripFont()
{
    QFont font = PhotoFont("Segoe UI Light", 10);
    font.setUnderline(false);
    font.setStrikeOut(false);
    return font;
}

inline QFrame *MakeBorder(QWidget *dialog, const QRect &rect)
{
    return BorderFrame(dialog, rect);
}

} // namespace formparts
