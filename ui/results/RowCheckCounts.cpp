/*
 * Mirrors the check state of a tree's top-level rows as a list of small codes with one total per
 * code. The tree's model drives it: its signals lead to handlers that adjust list and totals for
 * the rows named, or read the whole tree again when a range doesn't fit the list. Between
 * BeginReorder() and EndReorder() the handlers change nothing and just note that something
 * happened. The totals must match the list after every step, because the answers come from them
 * alone.
 */
#include "ui/results/RowCheckCounts.h"

#include <QAbstractItemModel>
#include <QTreeWidget>

// The counter is found as a direct child of the tree, so no separate registry is needed. The tree
// must not be null.
RowCheckCounts *RowCheckCounts::Of(QTreeWidget *tree)
{
    if (auto *counts = tree->findChild<RowCheckCounts *>(QString(), Qt::FindDirectChildrenOnly))
        return counts;
    return new RowCheckCounts(tree);
}

RowCheckCounts *RowCheckCounts::Existing(QTreeWidget *tree)
{
    return tree ? tree->findChild<RowCheckCounts *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void RowCheckCounts::BeginReorder()
{
    m_Reordering = true;
    m_ChangedWhileReordering = false;
}

// Place i takes the state from old position order[i]: states 2, 0, 1 with order 2, 0, 1 become 1,
// 2, 0. Each old position must appear once, since the totals are left as they are.
void RowCheckCounts::EndReorder(const std::vector<int> &order)
{
    // Cleared first, because Recount() returns without reading while it is set.
    m_Reordering = false;
    if (m_ChangedWhileReordering || order.size() != m_States.size()) {
        Recount();
        return;
    }
    std::vector<quint8> states(m_States.size());
    for (size_t i = 0; i < order.size(); ++i) {
        const int from = order[i];
        if (from < 0 || size_t(from) >= m_States.size()) {
            Recount();
            return;
        }
        states[i] = m_States[size_t(from)];
    }
    m_States.swap(states);
}

RowCheckCounts::RowCheckCounts(QTreeWidget *tree)
    : QObject(tree)
    , m_Tree(tree)
{
    QAbstractItemModel *model = tree->model();
    connect(model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &parent, int first, int last) {
        if (!parent.isValid())
            RowsIn(first, last);
    });
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex &parent, int first, int last) {
                if (!parent.isValid())
                    RowsOut(first, last);
            });
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &topLeft, const QModelIndex &bottomRight, const QVector<int> &roles) {
                if (topLeft.parent().isValid() || topLeft.column() > 0)
                    return;
                // An empty role list means that any role may have changed, so it counts as a
                // check-state change.
                if (!roles.isEmpty() && !roles.contains(Qt::CheckStateRole))
                    return;
                RowsChanged(topLeft.row(), bottomRight.row());
            });
    // Rows put in another order (or a model started afresh) are read again.
    // A reset that leaves no rows asks nothing of the tree: the tree's model
    // also resets while the tree is being destroyed, when only the model
    // may still be asked.
    connect(model, &QAbstractItemModel::modelReset, this, [this, model] {
        if (model->rowCount() == 0)
            Emptied();
        else
            Recount();
    });
    connect(model, &QAbstractItemModel::layoutChanged, this, &RowCheckCounts::Recount);
    connect(model, &QAbstractItemModel::rowsMoved, this, &RowCheckCounts::Recount);
    Recount();
}

// Rows that are all partly checked match neither total and give the partly state, as does a mix of
// 3 checked and 2 unchecked.
Qt::CheckState RowCheckCounts::Summary() const
{
    const int rows = Rows();
    if (m_Counts[2] == rows)
        return Qt::Checked;
    if (m_Counts[0] == rows)
        return Qt::Unchecked;
    return Qt::PartiallyChecked;
}

quint8 RowCheckCounts::ReadRow(int row) const
{
    const QTreeWidgetItem *item = m_Tree->topLevelItem(row);
    return quint8(item ? StateIndex(item->checkState(0)) : 0);
}

void RowCheckCounts::Emptied()
{
    if (m_Reordering) {
        m_ChangedWhileReordering = true;
        return;
    }
    m_States.clear();
    m_Counts[0] = m_Counts[1] = m_Counts[2] = 0;
}

void RowCheckCounts::Recount()
{
    if (m_Reordering) {
        m_ChangedWhileReordering = true;
        return;
    }
    const int rows = m_Tree->topLevelItemCount();
    m_States.assign(size_t(rows), 0);
    m_Counts[0] = m_Counts[1] = m_Counts[2] = 0;
    for (int i = 0; i < rows; ++i) {
        m_States[size_t(i)] = ReadRow(i);
        ++m_Counts[m_States[size_t(i)]];
    }
}

void RowCheckCounts::RowsIn(int first, int last)
{
    if (m_Reordering) {
        m_ChangedWhileReordering = true;
        return;
    }
    // first may equal the list's size, which is an append. The model reports after inserting, so
    // the new rows can already be read from the tree.
    if (first < 0 || last < first || size_t(first) > m_States.size()) {
        Recount();
        return;
    }
    std::vector<quint8> added;
    added.reserve(size_t(last - first + 1));
    for (int i = first; i <= last; ++i) {
        added.push_back(ReadRow(i));
        ++m_Counts[added.back()];
    }
    m_States.insert(m_States.begin() + first, added.begin(), added.end());
}

void RowCheckCounts::RowsOut(int first, int last)
{
    if (m_Reordering) {
        m_ChangedWhileReordering = true;
        return;
    }
    if (first < 0 || last < first || size_t(last) >= m_States.size()) {
        Recount();
        return;
    }
    // The totals go down by the stored states, the same ones that were once added, and not by what
    // the tree shows now.
    for (int i = first; i <= last; ++i)
        --m_Counts[m_States[size_t(i)]];
    m_States.erase(m_States.begin() + first, m_States.begin() + last + 1);
}

void RowCheckCounts::RowsChanged(int first, int last)
{
    if (m_Reordering) {
        m_ChangedWhileReordering = true;
        return;
    }
    if (first < 0 || last < first || size_t(last) >= m_States.size()) {
        Recount();
        return;
    }
    // Comparing with the stored state keeps the totals right when a signal arrives for a row whose
    // box stayed the same.
    for (int i = first; i <= last; ++i) {
        const quint8 now = ReadRow(i);
        quint8 &was = m_States[size_t(i)];
        if (now != was) {
            --m_Counts[was];
            ++m_Counts[now];
            was = now;
        }
    }
}
