// What the virtual-source pages (the virtual-machine partition page, the
// RAID home and volume pages) share of their looks: sizes at the interface
// scale, the Roboto font, the main window as dialog parent, the Back
// button's pictures and the frame that holds a page's content.
#pragma once

#include "core/GlobalApp.h"
#include "core/window/MainWindowLink.h"
#include "ui/kit/KitStyles.h"

#include <QColor>
#include <QFont>
#include <QGridLayout>
#include <QLabel>
#include <QRect>
#include <QString>
#include <QTreeWidget>

namespace source_page {

inline int Scaled(int pixels)
{
    return int(float(pixels) * gApp.UiScale);
}

inline QFont Roboto(int points)
{
    return QFont(QStringLiteral("Roboto"), points);
}

inline void SetGrey(QWidget *widget, int v)
{
    SetWindowTextColor(widget, QColor(v, v, v, 255));
}

inline QRect MainWindowArea()
{
    return gApp.MainWnd ? MainWindowWidget()->frameGeometry() : QRect();
}

// A page's list in the theme's tree sheet, then its scroll-bar sheet;
// alternating rows in Light and Dark.
inline void SetThemeListLook(QTreeWidget *list)
{
    SetThemeListSheets(list, 103, 82);
}

// A page's title and description: near-black in Light, white otherwise.
inline void SetThemeTitleGrey(QLabel *title, QLabel *description)
{
    const int grey = gApp.Theme == ThemeLight ? 19 : 255;
    SetGrey(title, grey);
    SetGrey(description, grey);
}

// The Back button on the theme's "img_LostScreenBack" pictures: white text,
// black in Light, the tooltip black on white.
inline QString LostScreenBackStyle()
{
    const QString text = gApp.Theme == ThemeLight ? QStringLiteral("#000000") : QStringLiteral("#FFFFFF");
    return QStringLiteral("QPushButton{background-color: transparent; border: 0px; border-radius: 4px; color: %1;"
                          "border-image: url(%2img_LostScreenBack.png);}"
                          "QPushButton:hover{border-image: url(%2img_LostScreenBackHover.png);}"
                          "QPushButton:checked{border-image: url(%2img_LostScreenBackHover.png);}"
                          "QPushButton:pressed{border-image: url(%2img_LostScreenBackPressed.png);}"
                          "QToolTip{color: #000000; background-color: #FFFFFF;}")
        .arg(text, ThemePictureFolder());
}

// The page's frame on its background label: a column of at least 260, the
// spacer, the content taking the rest, a column of at least 40; the label
// fills the page, 1050 x 553 (not scaled).
inline void PlaceOnBackground(QWidget *page, QLabel *background, QLabel *spacer, QLayout *content)
{
    background->setScaledContents(true);
    background->setAttribute(Qt::WA_TranslucentBackground);
    auto *outer = new QGridLayout(background);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->setColumnMinimumWidth(0, Scaled(260));
    outer->addWidget(spacer, 0, 1);
    outer->addLayout(content, 0, 2);
    outer->setColumnStretch(2, 1);
    outer->setColumnMinimumWidth(3, Scaled(40));
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->addWidget(background, 0, 0);
    page->resize(1050, 553);
    page->setMinimumSize(1050, 553);
}

} // namespace source_page
