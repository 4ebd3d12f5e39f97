/*
 * Boils a shown tree down to a flat vector of small records in tree order and later builds the
 * tree again by matching the records against the folder tree. Keep walks the tree at once, while
 * KeepEmptying records the items as the bin hands them over and turns the vector round at the end.
 * Whatever reads or marks the records calls Settle first, so that an emptying under way is
 * finished before m_items is used. RestoreInto finds each record's source item, copies it without
 * children and puts the marks on; PutMadeInSlices then hands the copies to the tree, as it does
 * the ready items of PutInSlices.
 */
#include "ui/results/KeptMemberList.h"

#include "ui/results/DetachedItemBin.h"
#include "ui/results/LeftTreeItem.h"

#include <QTreeWidget>

#include <algorithm>
#include <limits>
#include <utility>

namespace {

constexpr int kIdColumn = 1;
constexpr int kRecordColumn = 5;
constexpr int kListColumn = 6;
constexpr int kFilterColumn = 7;
constexpr int kFsKindColumn = 8;
constexpr quint8 kNoCheck = 3;
constexpr quint32 kLargestRecord = 62; // the largest column 5 number bits 2-7 hold

// A LeftTreeItem hands over its number without a string being made. Other cells are parsed, and an
// empty or non-numeric text counts as 0.
quint32 NumberIn(const QTreeWidgetItem &item, int column)
{
    quint32 number = 0;
    if (item.type() == LeftTreeItem::kType && static_cast<const LeftTreeItem &>(item).HeldNumber(column, number))
        return number;
    return item.text(column).toUInt();
}

// Whether `item` is the folder-tree item of `kept`.
bool Holds(const QTreeWidgetItem &item, const KeptMemberList::Item &kept)
{
    // The kind is cut to a byte here just as it was when kept, so both sides compare alike.
    return NumberIn(item, kIdColumn) == kept.id && quint8(NumberIn(item, kFsKindColumn)) == kept.fsKind;
}

// Column 5's text as kept: 1 + its number, 0 for no text (or one that is
// not a small plain number).
quint8 RecordCodeOf(const QTreeWidgetItem &item)
{
    quint32 number = 0;
    if (item.type() == LeftTreeItem::kType
        && static_cast<const LeftTreeItem &>(item).HeldNumber(kRecordColumn, number))
        return number <= kLargestRecord ? quint8(number + 1) : 0;
    const QString text = item.text(kRecordColumn);
    bool ok = false;
    number = text.toUInt(&ok);
    // The text must come back the same from its number: "07" parses as 7 but would be restored as
    // "7", so it counts as no number.
    if (!ok || number > kLargestRecord || text != QString::number(number))
        return 0;
    return quint8(number + 1);
}

// The copy takes the kept check box and column 5 text where they differ
// from its folder-tree item's.
void PutMarks(QTreeWidgetItem &copy, quint8 marks)
{
    const QVariant check = copy.data(0, Qt::CheckStateRole);
    const quint8 state = marks & 3;
    if (state == kNoCheck) {
        // Written only when there is a box to take off: on a LeftTreeItem an invalid check value
        // moves the role into the base storage.
        if (check.isValid())
            copy.setData(0, Qt::CheckStateRole, QVariant());
    } else if (!check.isValid() || check.toInt() != state) {
        copy.setCheckState(0, Qt::CheckState(state));
    }
    const quint8 record = marks >> 2;
    // Code 0 stands for an empty text and for one that is no small number, so equal codes do not
    // prove equal texts; the second test clears such a leftover text.
    if (RecordCodeOf(copy) != record || (record == 0 && !copy.text(kRecordColumn).isEmpty()))
        copy.setText(kRecordColumn, record ? QString::number(record - 1) : QString());
}

QTreeWidgetItem *CopyAlone(const QTreeWidgetItem &item)
{
    if (item.type() == LeftTreeItem::kType)
        return static_cast<const LeftTreeItem &>(item).CloneAlone();
    // The copy constructor takes the item's data but not its children, which RestoreInto adds
    // itself.
    return new QTreeWidgetItem(item);
}

} // namespace

quint8 KeptMemberList::MarksOf(const QTreeWidgetItem &item)
{
    const QVariant check = item.data(0, Qt::CheckStateRole);
    const int state = check.isValid() ? check.toInt() : -1;
    const quint8 box = state >= Qt::Unchecked && state <= Qt::Checked ? quint8(state) : kNoCheck;
    // A checked box (2) with "2" in column 5 (code 3) gives 2 | 3 << 2 = 14. Code 63 with no box
    // gives 255, so the byte is just enough.
    return quint8(box | (RecordCodeOf(item) << 2));
}

KeptMemberList::~KeptMemberList()
{
    // The callbacks given to the bin hold `this`, so the taking has to stop before the members go.
    StopEmptying();
}

void KeptMemberList::Keep(const QTreeWidget *shown)
{
    // An emptying still under way must end first: its end callback reverses m_items and would turn
    // the newly kept list round.
    StopEmptying();
    QList<QTreeWidgetItem *> tops;
    for (int i = 0; i < shown->topLevelItemCount(); ++i)
        tops.append(shown->topLevelItem(i));
    KeepTops(tops);
}

void KeptMemberList::KeepEmptying(QTreeWidget *shown, DetachedItemBin *bin, std::function<void()> ended, int slice)
{
    StopEmptying();
    m_items.clear();
    // Set before the bin starts, because `end` clears it; set afterwards, it would stay on if the
    // end came within the call.
    m_emptyingBin = bin;
    const auto taken = [this](const QTreeWidgetItem &item, int depth) {
        if (depth > std::numeric_limits<quint16>::max())
            return;
        m_items.push_back(Item{NumberIn(item, kIdColumn), quint8(NumberIn(item, kFsKindColumn)), MarksOf(item),
                               quint16(depth)});
    };
    const auto end = [this, ended = std::move(ended)] {
        // Cleared, and the order put right, before `ended` runs: a callback that reads the kept
        // items then passes Settle without entering the bin again.
        m_emptyingBin = nullptr;
        std::reverse(m_items.begin(), m_items.end());
        m_items.shrink_to_fit();
        if (ended)
            ended();
    };
    bin->TakeInSlices(shown, taken, end, slice);
}

void KeptMemberList::Settle() const
{
    if (m_emptyingBin)
        m_emptyingBin->FinishTaking();
}

void KeptMemberList::StopEmptying()
{
    if (m_emptyingBin)
        m_emptyingBin->StopTaking();
}

// Walks with its own stack, so depth costs no call stack. Children are pushed last to first and so
// come off first to last: A with children B and C, followed by D, is kept as A 0, B 1, C 1, D 0.
// An item too deep is dropped before its children are pushed, which drops its subtree too.
void KeptMemberList::KeepTops(const QList<QTreeWidgetItem *> &tops) const
{
    std::vector<Item> items;
    std::vector<std::pair<const QTreeWidgetItem *, int>> pending;
    for (int i = int(tops.size()) - 1; i >= 0; --i)
        pending.emplace_back(tops[i], 0);
    while (!pending.empty()) {
        const auto [item, depth] = pending.back();
        pending.pop_back();
        if (depth > std::numeric_limits<quint16>::max())
            continue;
        items.push_back(Item{NumberIn(*item, kIdColumn), quint8(NumberIn(*item, kFsKindColumn)), MarksOf(*item),
                             quint16(depth)});
        for (int i = item->childCount() - 1; i >= 0; --i)
            pending.emplace_back(item->child(i), depth + 1);
    }
    items.shrink_to_fit();
    m_items = std::move(items);
}

namespace {

// An item to place, in tree order, with its parent (null at the top level)
// and the items of its subtree (itself included).
struct Made
{
    QTreeWidgetItem *copy;
    QTreeWidgetItem *parent;
    int size;
};

// The tree takes the items in slices: a run of siblings whose subtrees hold
// at most `slice` items together goes in at once; a larger subtree's top
// goes in alone, its children taken off first and placed after it the same
// way. Without `turns` everything goes in at once.
void PutMadeInSlices(QTreeWidget *shown, const std::vector<Made> &made, const KeptMemberList::Turns *turns, int slice)
{
    // Without `turns` no subtree is too large, so a batch ends only where the parent changes.
    slice = turns ? std::max(slice, 1) : std::numeric_limits<int>::max();
    QTreeWidgetItem *batchParent = nullptr;
    QList<QTreeWidgetItem *> batch;
    int batchItems = 0;
    const auto flush = [&] {
        if (batch.isEmpty())
            return;
        if (batchParent)
            batchParent->addChildren(batch);
        else
            shown->addTopLevelItems(batch);
        batch.clear();
        batchItems = 0;
        if (turns)
            turns->step();
    };
    for (size_t i = 0; i < made.size();) {
        const Made &item = made[i];
        // With a slice of 4, a top of size 6 with children of sizes 2 and 3 goes in alone. The
        // first child follows as a batch of 2, and the second as a batch of its own, since 2 + 3
        // exceeds 4.
        const bool alone = item.size > slice && item.copy->childCount() > 0;
        const int items = alone ? 1 : item.size;
        if (item.parent != batchParent || (batchItems > 0 && batchItems + items > slice))
            flush();
        batchParent = item.parent;
        // Left in place, the children would enter the tree together with the item. They are not
        // lost: `made` still lists them with this item as their parent.
        if (alone)
            item.copy->takeChildren();
        batch.append(item.copy);
        batchItems += items;
        if (alone)
            flush();
        // Steps over the subtree that went in with its top. This needs `made` in tree order and
        // the sizes exact.
        i += size_t(items);
    }
    flush();
    // The column lists the tree reserved in the items it took given back.
    for (const Made &item : made) {
        if (item.copy->type() == LeftTreeItem::kType)
            static_cast<LeftTreeItem *>(item.copy)->ReleaseColumnReserve();
        if (turns)
            turns->item();
    }
}

} // namespace

void KeptMemberList::PutInSlices(QTreeWidget *shown, const std::vector<QTreeWidgetItem *> &tops, const Turns *turns,
                                 int slice)
{
    std::vector<Made> made;
    std::vector<size_t> parentAt; // place of each item's parent in `made`
    constexpr size_t kNone = std::numeric_limits<size_t>::max();
    std::vector<std::pair<QTreeWidgetItem *, size_t>> pending;
    for (auto top = tops.rbegin(); top != tops.rend(); ++top)
        pending.emplace_back(*top, kNone);
    while (!pending.empty()) {
        const auto [item, parent] = pending.back();
        pending.pop_back();
        made.push_back(Made{item, parent == kNone ? nullptr : made[parent].copy, 1});
        parentAt.push_back(parent);
        const size_t at = made.size() - 1;
        for (int c = item->childCount() - 1; c >= 0; --c)
            pending.emplace_back(item->child(c), at);
        if (turns)
            turns->item();
    }
    // Children stand after their parent, so going backwards each size is complete before it is
    // added on: for A > B > C the sizes become 1 for C, 2 for B and 3 for A.
    for (size_t i = made.size(); i-- > 0;) {
        if (parentAt[i] != kNone)
            made[parentAt[i]].size += made[i].size;
    }
    PutMadeInSlices(shown, made, turns, slice);
}

int KeptMemberList::RestoreInto(QTreeWidget *shown, const QTreeWidget *folderTree, quint32 listCode,
                                const Turns *turns, int slice) const
{
    Settle();
    // With `turns` the old items are deleted one by one with a call after them, leaving clear()
    // below no items to delete in one go.
    if (turns && shown->topLevelItemCount() > 0) {
        const QList<QTreeWidgetItem *> tops = shown->invisibleRootItem()->takeChildren();
        std::vector<QTreeWidgetItem *> pending(tops.begin(), tops.end());
        DeleteDetachedItems(pending, turns->item);
    }
    shown->clear();
    const QString code = QString::number(listCode);
    const QString done = QStringLiteral("1");
    std::vector<Made> made;
    // The open items from the top level down: the folder-tree item, its
    // copy's place in `made`, and the place in its children to look for
    // the next kept child.
    struct Open
    {
        const QTreeWidgetItem *source;
        size_t copy;
        int next;
    };
    std::vector<Open> path;
    int nextTop = 0;
    for (const Item &kept : m_items) {
        if (turns)
            turns->item();
        // A child of an item left out goes with it.
        if (kept.depth > path.size())
            continue;
        // Cuts the path back to this item's parent. After an item at depth 2 the path holds three
        // entries; a next one at depth 1 leaves one, its parent. Had an item at depth 1 been left
        // out, its child at depth 2 would find only one entry and be skipped above.
        path.resize(kept.depth);
        const QTreeWidgetItem *parent = path.empty() ? nullptr : path.back().source;
        const int count = parent ? parent->childCount() : folderTree->topLevelItemCount();
        // A reference into `path`, so it is not to be used after the push_back below, which may
        // move the entries.
        int &next = parent ? path.back().next : nextTop;
        const auto at = [&](int i) { return parent ? parent->child(i) : folderTree->topLevelItem(i); };
        int found = -1;
        // Kept items are in tree order, so the match is usually at or soon after `next`. The
        // second loop covers the places before it, for a folder tree whose order has changed.
        for (int i = next; i < count && found < 0; ++i)
            if (Holds(*at(i), kept))
                found = i;
        for (int i = 0; i < std::min(next, count) && found < 0; ++i)
            if (Holds(*at(i), kept))
                found = i;
        if (found < 0)
            continue;
        next = found + 1;
        const QTreeWidgetItem *source = at(found);
        QTreeWidgetItem *copy = CopyAlone(*source);
        PutMarks(*copy, kept.marks);
        copy->setText(kListColumn, code);
        copy->setText(kFilterColumn, done);
        QTreeWidgetItem *parentCopy = path.empty() ? nullptr : made[path.back().copy].copy;
        if (parentCopy)
            parentCopy->addChild(copy);
        // Each open ancestor's subtree grows by this item, so the sizes are final when the loop
        // ends.
        for (const Open &open : path)
            ++made[open.copy].size;
        path.push_back(Open{source, made.size(), 0});
        made.push_back(Made{copy, parentCopy, 1});
    }

    PutMadeInSlices(shown, made, turns, slice);
    return int(made.size());
}

void KeptMemberList::MarkAll()
{
    Settle();
    // Checked with code 2, so column 5 is restored as "1"; the byte is 2 | 8 = 10. Items kept
    // without a check box get one too.
    for (Item &item : m_items)
        item.marks = quint8(Qt::Checked | (2 << 2));
}

void KeptMemberList::UnmarkAll()
{
    Settle();
    for (Item &item : m_items) {
        const quint8 box = item.marks & 3;
        // Code 1 restores column 5 as "0". An item without a check box stays without one.
        item.marks = quint8((box == kNoCheck ? kNoCheck : quint8(Qt::Unchecked)) | (1 << 2));
    }
}

void KeptMemberList::Clear()
{
    StopEmptying();
    // Swapping with an empty vector frees the heap; clear() would keep the capacity that Bytes
    // counts.
    std::vector<Item>().swap(m_items);
}
