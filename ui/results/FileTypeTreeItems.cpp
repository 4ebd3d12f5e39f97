// Items of the File Type tree: the category folders under the view's top
// item and the extension folders under their category.
#include "ui/results/FolderTreeItems.h"

#include "core/GlobalApp.h"
#include "ui/results/LeftTreeItem.h"

#include <QTreeWidget>

void FolderTreeItems::ApplyTypeFolder(const TreeItemRequest &r)
{
    if (!m_trees.fileType)
        return;
    QTreeWidgetItem *parent = m_typeItemsById.value(r.parentId);
    if (!parent)
        return;
    LeftTreeItem *item = MakeItem(r);
    item->setText(ViewModeColumn, QStringLiteral("2"));
    item->setText(LevelColumn, QString::number(r.level));
    parent->addChild(item);
    item->ReleaseColumnReserve();
    m_items.insert(r.node, item);
    if (!m_typeItemsById.contains(r.id))
        m_typeItemsById.insert(r.id, item);
    if (r.level == 1) {
        const int icon = int(16.0f * gApp.UiScale);
        m_trees.fileType->setIconSize(QSize(icon, icon));
        item->setExpanded(true);
    } else if (parent->childCount() == 1) {
        parent->setExpanded(true);
    }
}
