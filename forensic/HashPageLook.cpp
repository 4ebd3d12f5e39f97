#include "forensic/HashPageLook.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "ui/kit/KitGeometry.h"

#include <QGridLayout>
#include <QLabel>
#include <QMainWindow>
#include <QTreeWidgetItem>

QLabel *BuildHashPageBackground(QMainWindow *page, QLabel **spacer)
{
    auto *central = new QLabel(page);
    central->setScaledContents(true);
    central->setAttribute(Qt::WA_TranslucentBackground);
    *spacer = new QLabel(central);
    (*spacer)->setFixedSize(Scaled(30), qMax(1, Scaled(1)));
    (*spacer)->setAttribute(Qt::WA_TranslucentBackground);
    (*spacer)->hide();
    return central;
}

void FrameHashPageColumn(QMainWindow *page, QLabel *central, QLabel *spacer, QGridLayout *column)
{
    auto *outer = new QGridLayout;
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->setColumnMinimumWidth(0, Scaled(260));
    outer->addWidget(spacer, 0, 1);
    outer->addLayout(column, 0, 2);
    outer->setColumnMinimumWidth(3, Scaled(40));
    central->setLayout(outer);
    // The placeholder central widget goes (QMainWindow deletes it later).
    page->setCentralWidget(central);
    page->setAttribute(Qt::WA_TranslucentBackground);
}

void ColourHashPageRow(QTreeWidgetItem *item, int columns)
{
    QColor name(37, 38, 38), other(108, 108, 108);
    if (gApp.Theme == ThemeDark) {
        name = QColor(225, 225, 225);
        other = QColor(171, 171, 171);
    } else if (gApp.Theme == ThemeVibrant) {
        name = QColor(255, 255, 255);
        other = QColor(232, 228, 255);
    }
    item->setForeground(0, name);
    for (int column = 1; column < columns; ++column)
        item->setForeground(column, other);
}
