// Items of a left tree by the id in their column 1: one hash per tree, kept
// beside it as a child object, so that a click or a reveal costs one lookup
// instead of a walk over tens of thousands of items. The hash is rebuilt
// (once, at the next lookup) when rows are added or removed, the tree is
// cleared, or an item's id or file-system kind text changes; check-state
// and record-text changes keep it.
#pragma once

#include <QObject>

#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

class LeftItemLookup : public QObject
{
public:
    // The lookup of `tree`, made on first use; null for a null tree.
    static LeftItemLookup *Of(QTreeWidget *tree);

    // The first item in tree order whose column 1 holds `id` and, when
    // `fsKind` is not negative, whose column 8 holds `fsKind`; null when
    // none (the same answer as a pre-order walk comparing the texts).
    QTreeWidgetItem *Find(quint64 id, int fsKind = -1);

    // Rebuilds counted since the tree was first looked up (for the tests).
    int Rebuilds() const { return m_rebuilds; }

private:
    explicit LeftItemLookup(QTreeWidget *tree);
    void Rebuild();

    // Every item whose column 1 holds a plain decimal, by that number and
    // then in tree order (sixteen bytes an item).
    struct Held
    {
        quint64 id;
        QTreeWidgetItem *item;
    };

    QTreeWidget *m_tree;
    std::vector<Held> m_items;
    bool m_stale = true;
    int m_rebuilds = 0;
};

// Shorthand for LeftItemLookup::Of(tree)->Find(id, fsKind).
QTreeWidgetItem *LookUpLeftItem(QTreeWidget *tree, quint64 id, int fsKind = -1);
