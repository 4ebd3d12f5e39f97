// What the list pages (the virtual-source, image-creation and lost-partition
// pages) connect alike: every press on the list, its header and header
// sections, and where asked its scroll bars, keeps the floating option menu
// and scan bar above the main window, while the page lives.
#pragma once

#include "core/window/WindowHelpers.h"
#include "ui/kit/CustomHeader.h"
#include "ui/kit/ResultViews.h"

#include <QHeaderView>
#include <QScrollBar>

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

// A press on either scroll bar of the list, and every move of either.
inline void ConnectScrollBarPresses(QObject *page, QAbstractScrollArea *list)
{
    const auto raise = [] { RaiseVisibleTopWindows(); };
    for (QScrollBar *bar : {list->horizontalScrollBar(), list->verticalScrollBar()}) {
        QObject::connect(bar, &QScrollBar::sliderPressed, page, raise);
        QObject::connect(bar, &QScrollBar::valueChanged, page, raise);
    }
}
