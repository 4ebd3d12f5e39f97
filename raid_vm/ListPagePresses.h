// What the virtual-source list pages connect alike: every press on the
// list, its header and header sections reaches the page's press slots,
// which keep the floating option menu and scan bar above the main window.
#pragma once

#include "ui/kit/CustomHeader.h"
#include "ui/kit/ResultViews.h"

#include <QHeaderView>

template<typename Page>
void ConnectListPresses(Page *page, CustomHeader *header, MyTreeWidget *list)
{
    QObject::connect(header, &CustomHeader::MousePressed, page, &Page::OnMousePressed);
    QObject::connect(header, &QHeaderView::sectionPressed, page, &Page::OnSectionPressed);
    QObject::connect(header, &QHeaderView::sectionClicked, page, &Page::OnSectionClicked);
    QObject::connect(header, &QHeaderView::sectionDoubleClicked, page, &Page::OnSectionClicked);
    QObject::connect(header, &QHeaderView::sectionResized, page, &Page::OnSectionResized);
    QObject::connect(header, &QHeaderView::sectionMoved, page, &Page::OnSectionResized);
    QObject::connect(list, &MyTreeWidget::MousePressed, page, &Page::OnMousePressed);
}
