// Items taken out of a left tree that is hidden, deleted a few at a time
// while the event loop runs, so that leaving a list of half a million
// folders does not hold the window for the whole deletion. The items are
// detached (no tree, no parent) the moment they are taken, so nothing sees
// them again; whatever is still pending when the bin goes is deleted then.
// A hidden tree can also be emptied over several turns, a slice of items at
// a time, for the same reason: Qt walks every item below the ones a single
// call takes out.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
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
    // Deletes what is still pending, now (a tree being emptied is
    // emptied first).
    void EmptyNow();
    bool IsEmpty() const { return m_pending.empty() && !IsTaking(); }

    // Empties `tree` over the next turns of the event loop, from its end:
    // each turn takes out at most `slice` items (and stops after a few
    // milliseconds), every one of them a leaf by then, so that no call
    // walks a subtree; they are deleted as Take's are. `taken` hears of
    // each item as it goes, with its depth, in reverse tree order (the
    // last item first, a folder after everything below it). `ended` runs
    // once, when the tree is empty, FinishTaking or StopTaking is called,
    // the tree goes or the bin does. A tree cleared meanwhile ends it at the
    // next turn. One tree at a time: a second call stops the first.
    using TakenItem = std::function<void(const QTreeWidgetItem &, int depth)>;
    static constexpr int kTakeSlice = 1 << 30;
    void TakeInSlices(QTreeWidget *tree, TakenItem taken, std::function<void()> ended, int slice = kTakeSlice);
    bool IsTaking() const { return bool(m_taken); }
    // The rest of the tree taken out now.
    void FinishTaking();
    // The taking stops here; the rest stays in the tree.
    void StopTaking();

private:
    void DeleteSome();
    // Takes out at most `items` items; true once the tree is empty.
    bool TakeSome(int items, bool timed);
    void EndTaking();

    std::vector<QTreeWidgetItem *> m_pending;
    QTimer m_timer;
    QPointer<QTreeWidget> m_source;
    TakenItem m_taken;
    std::function<void()> m_ended;
    int m_slice = kTakeSlice;
};
