// How many top-level rows of a tree are checked, partly checked and
// unchecked, kept as the rows change instead of read row by row: the
// counter follows its tree's model (rows in and out, resets, reorders and
// check-state changes), so a question costs nothing however many rows the
// tree holds. GUI thread only.
#pragma once

#include <QObject>

#include <vector>

#include <Qt>

class QTreeWidget;

class RowCheckCounts : public QObject
{
    Q_OBJECT
public:
    // The counter of `tree`, made (and counted once) on first use; it lives
    // as long as the tree.
    static RowCheckCounts *Of(QTreeWidget *tree);
    // The counter of `tree` when one was made; null otherwise.
    static RowCheckCounts *Existing(QTreeWidget *tree);

    // Around a reorder of the rows' contents in place, which the model does
    // not report: the rows' states follow `order` (the position whose
    // contents went to each place) at the end, or are read again when the
    // rows changed otherwise meanwhile (rows in or out, states changed: the
    // counts are then right again at the end).
    void BeginReorder();
    void EndReorder(const std::vector<int> &order);

    int Rows() const { return int(m_States.size()); }
    int Count(Qt::CheckState state) const { return m_Counts[StateIndex(state)]; }

    // The box that stands for all rows: checked when every row is, unchecked
    // when none is checked or partly, partly otherwise. Rows() must not be 0.
    Qt::CheckState Summary() const;

private:
    explicit RowCheckCounts(QTreeWidget *tree);
    static int StateIndex(int state) { return state == Qt::Checked ? 2 : state == Qt::PartiallyChecked ? 1 : 0; }
    quint8 ReadRow(int row) const;
    void Recount();
    void Emptied();
    void RowsIn(int first, int last);
    void RowsOut(int first, int last);
    void RowsChanged(int first, int last);

    QTreeWidget *m_Tree;
    std::vector<quint8> m_States; // per row, in row order: 0 unchecked, 1 partly, 2 checked
    int m_Counts[3] = {0, 0, 0};
    bool m_Reordering = false;
    bool m_ChangedWhileReordering = false;
};
