// Designed sizes and positions times the layout scale, each truncated
// toward zero, and the picture styles of the buttons.
#pragma once

#include <QRect>
#include <QString>

inline int Scaled(int value, float scale)
{
    return int(float(value) * scale);
}

inline QRect ScaledRect(int x, int y, int width, int height, float scale)
{
    return QRect(Scaled(x, scale), Scaled(y, scale), Scaled(width, scale), Scaled(height, scale));
}

inline QSize ScaledSize(int width, int height, float scale)
{
    return QSize(Scaled(width, scale), Scaled(height, scale));
}

// A button drawn by its picture, another under the pointer, the first again
// while pressed; empty without a picture set.
inline QString PictureButtonStyle(const QString &folder, const QString &normal, const QString &hover)
{
    if (folder.isEmpty())
        return {};
    return QStringLiteral("QPushButton{border-image: url(%1%2)}QPushButton:hover { border-image: url(%1%3)}"
                          "QPushButton:pressed { border-image: url(%1%2);}")
        .arg(folder, normal, hover);
}
