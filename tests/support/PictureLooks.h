// What a picture looks like, for the tests of the programs' dialogs.
#pragma once

#include <QColor>
#include <QImage>

// The share of a picture's pixels that are opaque and near white: a
// message box's icon drawn as a white tile shows as a white square there.
inline double OpaqueWhiteShare(const QImage &picture)
{
    if (picture.isNull())
        return 0.0;
    int white = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            white += c.alpha() > 200 && c.red() > 235 && c.green() > 235 && c.blue() > 235;
        }
    }
    return double(white) / (double(picture.width()) * picture.height());
}
