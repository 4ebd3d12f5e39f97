// The deleted and tag lists keep the user's check marks in their hidden
// master copies when the user leaves them: the shown list is copied back
// only while it holds its own items.
#pragma once

#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

// Whether the first item of `tree` (tree order) that carries a list code in
// column 6 (1 to 4) carries `listCode`.
inline bool FirstListCodeIs(QTreeWidget *tree, int listCode)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        const int code = (*it)->text(6).toInt();
        if (code >= 1 && code <= 4)
            return code == listCode;
    }
    return false;
}
