#include "ui/results/LeftItemLookup.h"

#include <QAbstractItemModel>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

constexpr int kIdColumn = 1;
constexpr int kFsKindColumn = 8;

bool Covers(const QModelIndex &topLeft, const QModelIndex &bottomRight, int column)
{
    return topLeft.column() <= column && column <= bottomRight.column();
}

} // namespace

LeftItemLookup::LeftItemLookup(QTreeWidget *tree) : QObject(tree), m_tree(tree)
{
    setObjectName(QStringLiteral("LeftItemLookup"));
    QAbstractItemModel *model = tree->model();
    const auto stale = [this] {
        m_stale = true;
        m_items.clear();
    };
    connect(model, &QAbstractItemModel::rowsInserted, this, stale);
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, stale);
    connect(model, &QAbstractItemModel::rowsMoved, this, stale);
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, stale);
    connect(model, &QAbstractItemModel::layoutChanged, this, stale);
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this, stale](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                if (!m_stale
                    && (Covers(topLeft, bottomRight, kIdColumn) || Covers(topLeft, bottomRight, kFsKindColumn)))
                    stale();
            });
}

LeftItemLookup *LeftItemLookup::Of(QTreeWidget *tree)
{
    if (!tree)
        return nullptr;
    QObject *own = tree->findChild<QObject *>(QStringLiteral("LeftItemLookup"), Qt::FindDirectChildrenOnly);
    if (auto *lookup = dynamic_cast<LeftItemLookup *>(own))
        return lookup;
    return new LeftItemLookup(tree);
}

void LeftItemLookup::Rebuild()
{
    m_items.clear();
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        m_items[(*it)->text(kIdColumn)].append(*it);
    m_stale = false;
    ++m_rebuilds;
}

QTreeWidgetItem *LeftItemLookup::Find(quint64 id, int fsKind)
{
    if (m_stale)
        Rebuild();
    const auto found = m_items.constFind(QString::number(id));
    if (found == m_items.constEnd())
        return nullptr;
    if (fsKind < 0)
        return found->first();
    const QString kindText = QString::number(fsKind);
    for (QTreeWidgetItem *item : *found) {
        if (item->text(kFsKindColumn) == kindText)
            return item;
    }
    return nullptr;
}

QTreeWidgetItem *LookUpLeftItem(QTreeWidget *tree, quint64 id, int fsKind)
{
    LeftItemLookup *lookup = LeftItemLookup::Of(tree);
    return lookup ? lookup->Find(id, fsKind) : nullptr;
}
