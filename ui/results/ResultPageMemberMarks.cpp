#include "ui/results/ResultPageMemberMarks.h"

#include "core/GlobalApp.h"
#include "model/FoundEntry.h"
#include "ui/kit/FileMask.h"
#include "ui/kit/ResultViews.h"
#include "ui/results/FolderTreeItems.h"
#include "ui/results/LeftListCopies.h"
#include "ui/results/ListPasses.h"
#include "ui/results/ScanResultPageWdgt.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <QTreeWidgetItemIterator>

namespace {

constexpr int kIdColumn = 1;
constexpr int kFilterColumn = 7;
constexpr int kFsKindColumn = 8;

// Filter markers of column 7 while a list is built.
const QString kOffPath = QStringLiteral("5");
const QString kOnPath = QStringLiteral("4");
const QString kDone = QStringLiteral("1");

constexpr int kDeletedList = 3;

size_t SlotOf(const MemberListBytes &list)
{
    return list.listCode - 1;
}

bool IsFolder(const FoundEntry *entry)
{
    return entry->attributes & kAttrFolder;
}

// Deleted, or the model's second mark that counts like it.
bool QualifiesAsDeleted(const FoundEntry *entry)
{
    return !IsFolder(entry) && (entry->entryFlags & (kEntryDeleted | kEntryRemnantOrSignature));
}

quint8 CheckCode(Qt::CheckState state)
{
    switch (state) {
    case Qt::Checked: return kMarkChecked;
    case Qt::PartiallyChecked: return kMarkPartly;
    default: return kMarkUnchecked;
    }
}

} // namespace

bool ResultPageMemberMarks::Qualifies(const MemberListBytes &list, const FoundEntry *entry) const
{
    if (list.listCode == kDeletedList)
        return QualifiesAsDeleted(entry);
    return !IsFolder(entry) && entry->tagValue != 0 && m_page.m_ChosenTags.contains(entry->tagValue);
}

void ResultPageMemberMarks::MarkEntries(const MemberListBytes &list)
{
    ListedFolderKinds.clear();
    ListFoundTotals &found = m_page.m_Found[SlotOf(list)];
    found.TotalBytes = 0;
    found.FileCount = 0;
    QProgressBar *bar = m_page.m_pFileMask->progressBar;
    // The index walked key by key, a key's records next to each other, in
    // the order of its keys (no list of ten million keys first). The walk
    // holds a copy, which shares the index's nodes: an insert into the
    // model while the events run would not move them under the walk.
    const FoundIndex<quint32, FoundEntry *> index = gApp.FoundIdIndex;
    using Walk = FoundIndex<quint32, FoundEntry *>::const_iterator;
    bar->setMaximum(index.size());
    bar->show();

    EventTurns turns;
    bool cleared = false;
    int walked = 0;
    int j = -1;
    for (auto next = index.cbegin(); next != index.cend();) {
        const quint32 id = next.key();
        ++j;
        auto end = next;
        while (end != index.cend() && end.key() == id) {
            ++end;
            ++walked;
        }
        const std::pair<Walk, Walk> range{next, end};
        next = end;
        turns();
        for (auto g = range.first; g != range.second; ++g) {
            const FoundEntry *qualifying = g.value();
            if (!Qualifies(list, qualifying))
                continue;
            if (!cleared) {
                ClearMarks(list);
                cleared = true;
            }
            if (j < 20 || j % 50 == 0) {
                QCoreApplication::processEvents();
                bar->setValue(walked);
            }
            // The file's records of its own file system. Each qualifying
            // record is counted once, however many records share its id.
            for (auto m = range.first; m != range.second; ++m) {
                FoundEntry *member = m.value();
                if (member->fsKind != qualifying->fsKind || IsFolder(member))
                    continue;
                member->*list.mark = kMarkChecked;
                member->*list.inList = 1;
                if (list.carriesTag)
                    member->tagValue = qualifying->tagValue;
                SetLinkedFlag(list, qualifying->id, 1, member->attributes, member->fsKind);
            }
            found.TotalBytes += qualifying->size;
            ++found.FileCount;
            ListedEntryIds.push_back(qualifying->id);
            // Its folder.
            const quint32 parentId = qualifying->parentId;
            const auto parents = gApp.FoundIdIndex.equal_range(parentId);
            for (auto q = parents.first; q != parents.second; ++q) {
                FoundEntry *folder = q.value();
                if (folder->fsKind != qualifying->fsKind || !IsFolder(folder))
                    continue;
                folder->*list.mark = kMarkChecked;
                folder->*list.inList = 1;
                SetLinkedFlag(list, parentId, 1, folder->attributes, folder->fsKind);
                // One node per folder and kind, not one per file in it,
                // and its id listed once with it.
                if (!ListedFolderKinds.contains(parentId, folder->fsKind)) {
                    ListedFolderKinds.insert(parentId, folder->fsKind);
                    ListedEntryIds.push_back(parentId);
                }
            }
        }
    }

    // Nothing qualifies now: the members of the last build leave the list
    // all the same, or the recover command would still see them.
    if (!cleared)
        ClearMarks(list);
    ListedEntryIds.shrink_to_fit();
    if (!ListedFolderKinds.isEmpty())
        MarkFolderTreePaths();
    bar->reset();
    bar->hide();
}

void ResultPageMemberMarks::MarkFolderTreePaths()
{
    EventTurns turns;
    for (QTreeWidgetItemIterator it(m_page.m_pNormalListTree); *it; ++it) {
        turns();
        (*it)->setText(kFilterColumn, kOffPath);
    }
    QProgressBar *bar = m_page.m_pFileMask->progressBar;
    bar->setMaximum(ListedFolderKinds.size());
    FolderTreeItems *items = m_page.TreeItems();
    // Each folder and kind is listed once.
    std::vector<QTreeWidgetItem *> onPath;
    for (auto node = ListedFolderKinds.cbegin(); node != ListedFolderKinds.cend(); ++node) {
        turns();
        if (!items)
            continue;
        const auto range = gApp.FoundIdIndex.equal_range(node.key());
        for (auto e = range.first; e != range.second; ++e) {
            if (e.value()->fsKind != node.value())
                continue;
            if (QTreeWidgetItem *item = items->ItemOf(e.value()->treeItem)) {
                item->setText(kFilterColumn, kOnPath);
                onPath.push_back(item);
            }
            break;
        }
    }
    // Every ancestor of a folder on the path is on it too. A climb stops at
    // an item already on it: its ancestors were raised, or will be by its
    // own climb.
    for (QTreeWidgetItem *item : onPath) {
        turns();
        for (QTreeWidgetItem *up = item->parent(); up && up->text(kFilterColumn) != kOnPath; up = up->parent())
            up->setText(kFilterColumn, kOnPath);
    }
}

void ResultPageMemberMarks::MarkFolders(const MemberListBytes &list, const std::vector<QTreeWidgetItem *> &tops)
{
    ListedFolderIds.clear();
    int marked = 0;
    EventTurns turns;
    ForEachItem(tops, [&](QTreeWidgetItem *item) {
        turns();
        if (item->text(kFilterColumn) == kDone)
            return;
        item->setText(kFilterColumn, kDone);
        const quint32 folderId = item->text(kIdColumn).toUInt();
        const int fsKind = item->text(kFsKindColumn).toInt();
        const auto range = gApp.FoundIdIndex.equal_range(folderId);
        for (auto e = range.first; e != range.second; ++e) {
            FoundEntry *folder = e.value();
            if (!IsFolder(folder) || !EntryMatchesSource(*folder, folderId, fsKind))
                continue;
            // The wait dialog repaints at the rhythm of the entry marking.
            if (marked < 20 || marked % 50 == 0)
                QCoreApplication::processEvents();
            ++marked;
            folder->*list.mark = kMarkChecked;
            folder->*list.inList = 1;
            SetLinkedFlag(list, folderId, 1, folder->attributes, folder->fsKind);
            folder->*list.mark = CheckCode(item->checkState(0));
            ListedFolderIds.push_back(folderId);
        }
    });
    ListedFolderIds.shrink_to_fit();
}

void ResultPageMemberMarks::ClearMarks(const MemberListBytes &list)
{
    const auto clear = [this, &list](quint32 id) {
        const auto range = gApp.FoundIdIndex.equal_range(id);
        for (auto e = range.first; e != range.second; ++e) {
            FoundEntry *entry = e.value();
            if (entry->*list.inList) {
                entry->*list.mark = kMarkUnchecked;
                entry->selectionView = 0;
            }
            entry->*list.inList = 0;
            SetLinkedFlag(list, entry->id, 0, entry->attributes, entry->fsKind);
        }
    };
    for (quint32 id : ListedFolderIds)
        clear(id);
    for (quint32 id : ListedEntryIds)
        clear(id);
    std::vector<quint32>().swap(ListedEntryIds);
}

void ResultPageMemberMarks::SetLinkedFlag(const MemberListBytes &list, quint32 id, quint8 value, quint8 mask,
                                          quint8 fsKind)
{
    // The id's own records, never a walk over the folder's children.
    const quint32 parentId = m_page.FindLinkedEntryId(id, mask, fsKind);
    const auto range = gApp.FoundIdIndex.equal_range(id);
    for (auto e = range.first; e != range.second; ++e) {
        FoundEntry *entry = e.value();
        if (entry->parentId == parentId && entry->fsKind == fsKind) {
            entry->*list.inList = value;
            return;
        }
    }
}

void ResultPageMemberMarks::Release()
{
    std::vector<quint32>().swap(ListedEntryIds);
    ListedFolderKinds.clear();
    std::vector<quint32>().swap(ListedFolderIds);
}
