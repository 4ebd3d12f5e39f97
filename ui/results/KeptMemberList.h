// A member list of the result page (the deleted or the tag list) while
// another list is shown. Its items are copies of folder-tree items, so it
// keeps of each one only what finds that item again and what the user can
// change in the copy: the id and file-system kind (columns 1 and 8), the
// depth in the list, the check box and the recorded check text of column 5;
// eight bytes an item, in tree order. Shown again, the list is made anew
// from the folder tree's items in the kept shape, with the kept marks.
#pragma once

#include "ui/results/DetachedItemBin.h"

#include <QtGlobal>

#include <functional>
#include <vector>

#include <QList>

class QTreeWidget;
class QTreeWidgetItem;

class KeptMemberList
{
public:
    struct Item
    {
        quint32 id;
        quint8 fsKind;
        quint8 marks; // bits 0-1: the check box (3: none); bits 2-7: 1 + column 5's number (0: no such text)
        quint16 depth;
    };

    KeptMemberList() = default;
    KeptMemberList(const KeptMemberList &) = delete;
    KeptMemberList &operator=(const KeptMemberList &) = delete;
    ~KeptMemberList();

    // Keeps every item of `shown`, all levels, in tree order (what was kept
    // before goes). Items deeper than 65,535 levels are left out.
    void Keep(const QTreeWidget *shown);
    // The same for the items of `shown` as `bin` takes them out of it, a
    // slice each turn of the event loop (the tree hidden meanwhile);
    // `ended` runs once they are all out or the taking stops (Clear, Keep,
    // the list or the bin gone). A use of what is kept before that takes
    // the rest out at once.
    void KeepEmptying(QTreeWidget *shown, DetachedItemBin *bin, std::function<void()> ended,
                      int slice = DetachedItemBin::kTakeSlice);
    bool IsEmptying() const { return m_emptyingBin != nullptr; }
    // Makes the emptying that KeepEmptying began (nothing when none waits).
    void Settle() const;

    // `shown` emptied and filled with copies of `folderTree`'s items in the
    // kept shape, each with its kept check box and column 5 text, `listCode`
    // in column 6 and "1" in column 7 (the build's marker of a folder done).
    // A kept item is the first child of its parent's folder-tree item with
    // its id and kind, looked for from the place after its last sibling's
    // on; one the folder tree no longer holds is left out with its subtree.
    // Returns the items made.
    //
    // With `turns`, every pass is cut in steps: `turns.item` is called for
    // each item emptied or made (cheap; it may let the events run), and
    // `turns.step` after each slice of at most `slice` items the tree takes
    // (a folder with more below it goes in alone, its children after it).
    // The list comes out the same either way.
    struct Turns
    {
        std::function<void()> item;
        std::function<void()> step;
    };
    static constexpr int kSlice = 4096;
    int RestoreInto(QTreeWidget *shown, const QTreeWidget *folderTree, quint32 listCode,
                    const Turns *turns = nullptr, int slice = kSlice) const;

    // `tops`, detached items with their subtrees, put at the top level of
    // `shown` after what it holds, in order, the same way: in slices of at
    // most `slice` items with `turns`, at once without; the tree's column
    // reserves given back after.
    static void PutInSlices(QTreeWidget *shown, const std::vector<QTreeWidgetItem *> &tops, const Turns *turns,
                            int slice = kSlice);

    // Every kept item marked, as the whole result marked at once.
    void MarkAll();
    // Every kept item unmarked, as after a save.
    void UnmarkAll();

    void Clear();
    bool IsEmpty() const
    {
        Settle();
        return m_items.empty();
    }
    const std::vector<Item> &Items() const
    {
        Settle();
        return m_items;
    }
    // The heap the kept items take.
    size_t Bytes() const
    {
        Settle();
        return m_items.capacity() * sizeof(Item);
    }

    // An item's check box and column 5 text as kept.
    static quint8 MarksOf(const QTreeWidgetItem &item);
    // The check state of `marks`, -1 for no check box.
    static int CheckOf(quint8 marks) { return (marks & 3) == 3 ? -1 : marks & 3; }

private:
    void KeepTops(const QList<QTreeWidgetItem *> &tops) const;
    void StopEmptying();

    mutable std::vector<Item> m_items;
    // The bin emptying the shown list while its items are kept (in reverse
    // tree order until it ends).
    mutable DetachedItemBin *m_emptyingBin = nullptr;
};
