// How many top-level rows of a tree are checked, partly checked and
// unchecked, kept as the rows change instead of read row by row: the
// counter follows its tree's model (rows in and out, resets, reorders and
// check-state changes), so a question costs nothing however many rows the
// tree holds. GUI thread only.
#pragma once

#include <QObject>

#include <vector>

class QTreeWidget;

class RowCheckCounts : public QObject
{
    Q_OBJECT
public:
    // The counter of `tree`, made (and counted once) on first use; it lives
    // as long as the tree.
    static RowCheckCounts *Of(QTreeWidget *tree);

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
    void RowsIn(int first, int last);
    void RowsOut(int first, int last);
    void RowsChanged(int first, int last);

    QTreeWidget *m_Tree;
    std::vector<quint8> m_States; // per row, in row order: 0 unchecked, 1 partly, 2 checked
    int m_Counts[3] = {0, 0, 0};
};
