// The pictures and style sheets of the media player, by the program's
// theme: ":/images/Player/Light/", "Dark/" or "Vibrant/" for themes 1 to 3;
// any other theme gets empty sheets (the widgets then keep Qt's own look).
#pragma once

#include <QString>

// The theme's picture folder with its trailing '/', empty for no theme.
QString PlayerPictureFolder();

// A button's sheet of `widgetClass` ("QToolButton", "QPushButton"): the base
// picture, the hover picture for the hover, pressed and checked states and,
// when given, the disabled picture (names of PNG pictures of the theme's
// folder, without ".png"). Empty for no theme.
QString PlayerButtonSheet(const char *widgetClass, const QString &base, const QString &hover,
                          const QString &disabled = QString());

// A horizontal slider's sheet: the groove UiScale x 5 pixels high and the
// theme's `handle` picture. Empty for no theme.
QString PlayerSliderSheet(const QString &handle);
