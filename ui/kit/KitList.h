// The making of a page's list and its header, which the pages that list
// volumes, drives, images or saved scans share.
#pragma once

#include <QBrush>
#include <QFont>

#include <initializer_list>
#include <utility>

class CustomHeader;
class QTreeWidget;

// Gives `list` a CustomHeader (its select-all box hidden, the last section
// stretching) and `columns` columns, the `hidden` ones hidden and the
// (column, design width) pairs sized at the scale. The header is returned.
CustomHeader *InstallListHeader(QTreeWidget *list, int columns, std::initializer_list<int> hidden = {},
                                std::initializer_list<std::pair<int, int>> widths = {});

// The header texts of `columns` in `font`, on the left and centred in
// height; in `foreground` when one is given (Qt::NoBrush keeps the style's).
void StyleHeaderTexts(QTreeWidget *list, std::initializer_list<int> columns, const QFont &font,
                      const QBrush &foreground = QBrush());
// The same for the columns 0 to `count` - 1.
void StyleHeaderTexts(QTreeWidget *list, int count, const QFont &font, const QBrush &foreground = QBrush());
