// Items taken out of a left tree that is hidden, deleted a few at a time
// while the event loop runs, so that leaving a list of half a million
// folders does not hold the window for the whole deletion. The items are
// detached (no tree, no parent) the moment they are taken, so nothing sees
// them again; whatever is still pending when the bin goes is deleted then.
#pragma once

#include <QList>
#include <QObject>
#include <QTimer>

#include <functional>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

// Deletes detached items and all their descendants one item at a time,
// each item's children taken off before it is deleted, so that no single
// delete walks a whole subtree. `afterEach` runs after every deletion and
// may let the events run; `more` is asked after every deletion and a false
// stops the walk with the rest left in `pending`.
void DeleteDetachedItems(std::vector<QTreeWidgetItem *> &pending, const std::function<void()> &afterEach,
                         const std::function<bool()> &more = {});

class DetachedItemBin : public QObject
{
public:
    explicit DetachedItemBin(QObject *parent = nullptr);
    ~DetachedItemBin() override;

    // Every top-level item of `tree` taken out now (as clear() would, the
    // tree emptied at once) and deleted over the next turns of the event
    // loop.
    void TakeAll(QTreeWidget *tree);
    // Items already detached, with their subtrees, deleted the same way.
    void Take(const QList<QTreeWidgetItem *> &tops);
    // Deletes what is still pending, now.
    void EmptyNow();
    bool IsEmpty() const { return m_pending.empty(); }

private:
    void DeleteSome();

    std::vector<QTreeWidgetItem *> m_pending;
    QTimer m_timer;
};
