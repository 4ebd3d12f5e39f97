/*
 * Gives a tree list its custom header and restyles the header's texts. The order of steps counts:
 * widths and hidden flags live in the header, so it is installed first, and the columns must exist
 * before either can be set on them.
 */
#include "ui/kit/KitList.h"

#include "ui/kit/CustomHeader.h"
#include "ui/kit/KitGeometry.h"

#include <QCheckBox>
#include <QTreeWidget>
#include <QTreeWidgetItem>

CustomHeader *InstallListHeader(QTreeWidget *list, int columns, std::initializer_list<int> hidden,
                                std::initializer_list<std::pair<int, int>> widths)
{
    auto *header = new CustomHeader(list);
    list->setHeader(header);
    if (header->CheckBox())
        header->CheckBox()->hide();
    list->setColumnCount(columns);
    // Each pair is a column index and a design width: {2, 120} makes column 2 Scaled(120) wide.
    for (const auto &w : widths)
        header->resizeSection(w.first, Scaled(w.second));
    for (int column : hidden)
        list->setColumnHidden(column, true);
    header->setStretchLastSection(true);
    return header;
}

namespace {

void StyleHeaderText(QTreeWidgetItem *item, int column, const QFont &font, const QBrush &foreground)
{
    item->setFont(column, font);
    // A default QBrush has the style Qt::NoBrush, so a caller who leaves the brush out keeps the
    // colour the column already has.
    if (foreground.style() != Qt::NoBrush)
        item->setForeground(column, foreground);
    item->setTextAlignment(column, Qt::AlignLeft | Qt::AlignVCenter);
}

} // namespace

void StyleHeaderTexts(QTreeWidget *list, std::initializer_list<int> columns, const QFont &font,
                      const QBrush &foreground)
{
    if (QTreeWidgetItem *item = list->headerItem()) {
        for (int column : columns)
            StyleHeaderText(item, column, font, foreground);
    }
}

void StyleHeaderTexts(QTreeWidget *list, int count, const QFont &font, const QBrush &foreground)
{
    if (QTreeWidgetItem *item = list->headerItem()) {
        for (int column = 0; column < count; ++column)
            StyleHeaderText(item, column, font, foreground);
    }
}
