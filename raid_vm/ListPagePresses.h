// What the virtual-source list pages connect alike: every press on the
// list, its header and header sections keeps the floating option menu and
// scan bar above the main window, while the page lives.
#pragma once

#include "core/window/WindowHelpers.h"
#include "ui/kit/CustomHeader.h"
#include "ui/kit/ResultViews.h"

#include <QHeaderView>

inline void ConnectListPresses(QObject *page, CustomHeader *header, MyTreeWidget *list)
{
    const auto raise = [] { RaiseVisibleTopWindows(); };
    QObject::connect(header, &CustomHeader::MousePressed, page, raise);
    QObject::connect(header, &QHeaderView::sectionPressed, page, raise);
    QObject::connect(header, &QHeaderView::sectionClicked, page, raise);
    QObject::connect(header, &QHeaderView::sectionDoubleClicked, page, raise);
    QObject::connect(header, &QHeaderView::sectionResized, page, raise);
    QObject::connect(header, &QHeaderView::sectionMoved, page, raise);
    QObject::connect(list, &MyTreeWidget::MousePressed, page, raise);
}
