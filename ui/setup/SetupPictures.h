// Pictures of the setup pages: the theme's picture of a name, put on a
// button's icon or a label, remembering the path so that the owner (and a
// test) can tell which picture is shown.
#pragma once

#include <QAbstractButton>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QVariant>

inline const char *SetupPictureProperty()
{
    return "setupPicture";
}

inline void SetButtonPicture(QAbstractButton *button, const QString &path)
{
    button->setIcon(QIcon(path));
    button->setProperty(SetupPictureProperty(), path);
}

inline void SetLabelPixmapPath(QLabel *label, const QString &path)
{
    label->setPixmap(QPixmap(path));
    label->setProperty(SetupPictureProperty(), path);
}

inline QString ShownPicture(const QObject *object)
{
    return object->property(SetupPictureProperty()).toString();
}

// The window-text (and button-text) colour of a label in the active,
// inactive and disabled groups.
inline void SetLabelTextColour(QLabel *label, const QColor &colour, bool buttonText = false)
{
    QPalette palette = label->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::WindowText, colour);
        if (buttonText)
            palette.setColor(group, QPalette::ButtonText, colour);
    }
    label->setPalette(palette);
}
