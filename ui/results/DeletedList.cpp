// The deleted-files list of the result page: a copy of the folder tree cut
// down to the folders that lead to deleted files, every item checked. The
// first press after a scan builds it (the filter thread only signals the
// start; the build runs here, in the GUI thread, under the wait dialog,
// which keeps the user's input from the page, each of its passes letting
// the events run every few hundredths of a second); later presses make it
// again from what it kept of itself (KeptMemberList), the user's check
// marks among it. Its members carry bytes 95 and 96 of their found entries,
// so the right pane, the find and the saving run see only them while the
// list is shown. The tag list is built by the same steps on its own bytes
// (98 and 100), told apart by MemberListBytes.
#include "ui/results/ScanResultPageWdgt.h"

#include "core/GlobalApp.h"
#include "core/window/MainWindowLink.h"
#include "core/window/WindowHelpers.h"
#include "disk/DriveRecords.h"
#include "model/FoundEntry.h"
#include "ui/kit/DeepScanInfoDlg.h"
#include "ui/kit/FileMask.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/ResultViews.h"
#include "ui/results/CustomSearchWidget.h"
#include "ui/results/DetailsRows.h"
#include "ui/results/FolderTreeItems.h"
#include "ui/results/LeftListCopies.h"
#include "ui/results/LeftTreeItem.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QSize>
#include <QTreeWidgetItemIterator>

#include <vector>

namespace {

constexpr int kIdColumn = 1;
constexpr int kCheckColumn = 5;
constexpr int kListColumn = 6;
constexpr int kFilterColumn = 7;
constexpr int kFsKindColumn = 8;

// Filter markers of column 7 while a list is built.
const QString kOffPath = QStringLiteral("5");
const QString kOnPath = QStringLiteral("4");
const QString kDone = QStringLiteral("1");

constexpr int kDeletedList = 3;
constexpr size_t kDeletedSlot = 2;

// The longest stretch a build's pass holds the GUI thread before the
// events run (the wait dialog repaints, timers fire).
constexpr qint64 kEventTurnMs = 25;

// Runs the pending events once kEventTurnMs have passed since they last
// ran; cheap enough to call for every entry or item a pass visits. All
// passes share one clock, so the end of one pass and the start of the
// next count as one stretch.
class EventTurns
{
public:
    EventTurns()
    {
        if (!m_since.isValid())
            m_since.start();
    }
    void operator()()
    {
        if (++m_calls % 64 == 0)
            Check();
    }
    // The same without the count, between steps that take longer each.
    void Check()
    {
        if (m_since.elapsed() < kEventTurnMs)
            return;
        QCoreApplication::processEvents();
        m_since.restart();
    }

private:
    static QElapsedTimer m_since;
    quint32 m_calls = 0;
};

QElapsedTimer EventTurns::m_since;

// The kept deleted list from which showing it again waits under the wait
// dialog.
constexpr size_t kWaitedRestoreItems = 20000;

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


// Takes every item marked off the path out of `parent`'s children, with
// its subtree; an item off the path has nothing on the path below it.
void PruneOffPath(QTreeWidgetItem *parent, EventTurns &turns)
{
    for (int i = parent->childCount() - 1; i >= 0; --i) {
        turns();
        QTreeWidgetItem *item = parent->child(i);
        if (item->text(kFilterColumn) == kOffPath)
            delete item;
        else
            PruneOffPath(item, turns);
    }
}

// `visit` for every item of the subtrees of `tops`, in tree order.
template <typename Visit>
void ForEachItem(const std::vector<QTreeWidgetItem *> &tops, Visit visit)
{
    std::vector<QTreeWidgetItem *> pending(tops.rbegin(), tops.rend());
    while (!pending.empty()) {
        QTreeWidgetItem *item = pending.back();
        pending.pop_back();
        visit(item);
        for (int i = item->childCount() - 1; i >= 0; --i)
            pending.push_back(item->child(i));
    }
}

} // namespace

bool LeftListsBusy()
{
    return gApp.RightPaneFillBusy.load() || gApp.PreviewExtractBusy.load() || gApp.CheckPropagationBusy.load();
}

void CentreOnMainWindow(QWidget *widget)
{
    gApp.DialogParent = MainWindowWidget();
    CenterWidgetOnRect(widget, MainWindowWidget() ? MainWindowWidget()->geometry() : widget->window()->geometry());
}

std::vector<QTreeWidgetItem *> TopLevelItemsOf(QTreeWidget *tree)
{
    std::vector<QTreeWidgetItem *> tops;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        tops.push_back(tree->topLevelItem(i));
    return tops;
}

int CountItems(QTreeWidget *tree)
{
    int count = 0;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        ++count;
    return count;
}

// --- The Deleted List button -------------------------------------------------------------------

void ScanResultPageWdgt::OnFilteredList()
{
    const quint32 current = gApp.ResultViewMode;
    // Asked for again while the list left still gives its items back: the
    // rest go first, a slice a turn, under the wait dialog (which takes the
    // user's input meanwhile).
    if (current != kDeletedList && m_KeptDeletedList.IsEmptying() && !gApp.PreviewExtractBusy.load()
        && !gApp.CheckPropagationBusy.load()) {
        const QPointer<ScanResultPageWdgt> alive(this);
        CentreOnMainWindow(m_pFileMask);
        m_pFileMask->StartBusyAnimation();
        m_pFileMask->SearchLabel->setText(tr("Updating list..."));
        m_pFileMask->show();
        while (alive && m_KeptDeletedList.IsEmptying())
            QCoreApplication::processEvents(QEventLoop::AllEvents, int(kEventTurnMs));
        if (!alive)
            return;
        m_pFileMask->StopBusyAnimation();
        m_pFileMask->close();
    }
    if (LeftListsBusy() || current == kDeletedList) {
        CheckListButtonOf(current);
        return;
    }
    m_pTagEmptyPanel->hide();
    m_pDeletedEmptyPanel->hide();
    // The tag list left keeps the user's check marks.
    if (current == 4 && !gApp.ScanPaused.load() && FirstListCodeIs(m_pTagListTree, 4))
        BackupTagListTree();
    gApp.ResultViewMode = kDeletedList;
    m_pNormalListTree->hide();
    m_pFileListTree->hide();
    m_pTagListTree->hide();
    m_pDeletedListTree->show();
    // The pane busy meanwhile: no list, listing or find starts.
    ClearDetailsRows(*m_pRightTree);
    if (m_pRightTree->topLevelItemCount() > 0)
        m_pRightTree->clear();
    m_pThumbList->clear();

    if (!m_KeptDeletedList.IsEmpty()) {
        CheckListButtonOf(kDeletedList);
        // A large list is made again under the wait dialog, its passes
        // letting the events run as the build's do.
        const bool waited = m_KeptDeletedList.Items().size() >= kWaitedRestoreItems;
        int items = 0;
        if (waited) {
            CentreOnMainWindow(m_pFileMask);
            m_pFileMask->StartBusyAnimation();
            m_pFileMask->SearchLabel->setText(tr("Updating list..."));
            m_pFileMask->show();
            QCoreApplication::processEvents();
            EventTurns turns;
            const KeptMemberList::Turns steps{[&turns] { turns(); }, [&turns] { turns.Check(); }};
            items = RestoreDeletedListTree(&steps);
            turns.Check();
            ShowFirstDeletedListFolder();
            turns.Check();
            m_pFileMask->StopBusyAnimation();
            m_pFileMask->close();
        } else {
            items = RestoreDeletedListTree();
            ShowFirstDeletedListFolder();
        }
        m_Found[kDeletedSlot].ItemCount = quint32(items);
        if (m_Found[kDeletedSlot].ItemCount == 0)
            ShowEmptyDeletedList();
        if (m_Found[kDeletedSlot].FileCount == 0 && m_Found[kDeletedSlot].TotalBytes == 0)
            RecountDeletedListTotals();
        UpdateStatusLine();
    } else {
        CentreOnMainWindow(m_pFileMask);
        m_pFileMask->show();
        m_pLookingInValue->clear();
        m_DeletedFilterThread.start(QThread::InheritPriority);
    }
    m_pSearchWidget->OnClearSearchBox();
    m_pSearchWidget->ApplyDefaultBoxStyle();
}

// --- The build -------------------------------------------------------------------------------

void ScanResultPageWdgt::OnFilterStart()
{
    BuildMemberList(kDeletedListBytes);
}

MyLeftTreeWidget *ScanResultPageWdgt::ShownTreeOf(const MemberListBytes &list) const
{
    return list.listCode == kDeletedList ? m_pDeletedListTree : m_pTagListTree;
}

KeptMemberList &ScanResultPageWdgt::KeptListOf(const MemberListBytes &list)
{
    return list.listCode == kDeletedList ? m_KeptDeletedList : m_KeptTagList;
}

void ScanResultPageWdgt::BuildMemberList(const MemberListBytes &list)
{
    const bool deleted = list.listCode == kDeletedList;
    MyLeftTreeWidget *shown = ShownTreeOf(list);
    KeptMemberList &kept = KeptListOf(list);
    CheckListButtonOf(list.listCode);
    gApp.ResultViewMode = list.listCode;
    const auto phase = [this](const QString &text) { m_pFileMask->SearchLabel->setText(text); };
    CentreOnMainWindow(m_pFileMask);
    m_pFileMask->StartBusyAnimation();
    phase(deleted ? tr("Creating fresh filter list...") : tr("Creating fresh list..."));
    m_pFileMask->show();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();

    MarkListEntries(list);
    kept.Clear();

    if (ListedFolderKinds.isEmpty()) {
        m_pRightTree->clear();
        shown->clear();
        m_pLookingInValue->clear();
        m_pThumbList->clear();
    } else {
        phase(tr("Removing duplicate entries..."));
        // Only the items on the path are copied (a copy of the whole folder
        // tree first would hold a second tree of a million items); the
        // prune below then finds nothing left to take but what other kinds
        // of items brought along. The copies are pruned and marked outside
        // any tree (no view hears of each change) and the shown list takes
        // them at the end.
        EventTurns turns;
        const auto onPath = [&turns](const QTreeWidgetItem &item) {
            turns();
            return item.text(kFilterColumn) != kOffPath;
        };
        std::vector<QTreeWidgetItem *> tops;
        for (int i = 0; i < m_pNormalListTree->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *top = m_pNormalListTree->topLevelItem(i);
            if (!onPath(*top))
                continue;
            tops.push_back(top->type() == LeftTreeItem::kType
                               ? static_cast<const LeftTreeItem *>(top)->CloneKeeping(onPath)
                               : top->clone());
        }

        phase(tr("Filtering files..."));
        for (QTreeWidgetItem *top : tops)
            PruneOffPath(top, turns);

        phase(tr("Marking items..."));
        ForEachItem(tops, [&turns](QTreeWidgetItem *item) {
            turns();
            item->setCheckState(0, Qt::Checked);
            item->setText(kCheckColumn, QStringLiteral("1"));
        });

        phase(tr("Updating list..."));
        MarkListFolders(list, tops);
        const QString code = QString::number(list.listCode);
        ForEachItem(tops, [&code, &turns](QTreeWidgetItem *item) {
            turns();
            item->setText(kListColumn, code);
        });
        // Only the wait dialog takes input meanwhile, so nothing the events
        // run changes the shown list before it is kept. The last build's
        // items go one by one, the new ones in slices.
        const KeptMemberList::Turns steps{[&turns] { turns(); }, [&turns] { turns.Check(); }};
        const QList<QTreeWidgetItem *> old = shown->invisibleRootItem()->takeChildren();
        std::vector<QTreeWidgetItem *> stale(old.begin(), old.end());
        DeleteDetachedItems(stale, steps.item);
        shown->clear();
        shown->setIconSize(QSize(int(16 * gApp.UiScale), int(16 * gApp.UiScale)));
        KeptMemberList::PutInSlices(shown, tops, &steps);
        turns.Check();
        kept.Keep(shown);
        turns.Check();
        ShowFirstListFolder(list);
    }

    ListFoundTotals &found = m_Found[SlotOf(list)];
    found.ItemCount = quint32(CountItems(shown));
    EventTurns().Check();
    m_pFileMask->StopBusyAnimation();
    m_pFileMask->close();
    if (found.ItemCount == 0) {
        if (deleted) {
            ShowEmptyDeletedList();
        } else {
            m_pNoTaggedItemsLabel->setText(tr("No tagged items found..."));
            m_pTagEmptyPanel->show();
            m_pNoTaggedItemsLabel->show();
        }
    }
    // The folders by kind served the walks above alone.
    ListedFolderKinds.clear();
    // A fresh list starts fully marked; an empty one leaves no marked
    // totals of the last build behind.
    StoreScanTotals();
    UpdateStatusLine();
}

void ScanResultPageWdgt::ShowFirstDeletedListFolder()
{
    ShowFirstListFolder(kDeletedListBytes);
}

void ScanResultPageWdgt::ShowFirstListFolder(const MemberListBytes &list)
{
    QTreeWidgetItem *first = ShownTreeOf(list)->topLevelItem(0);
    if (!first)
        return;
    if (gApp.DetailsViewActive) {
        m_pThumbList->clear();
        m_pThumbList->hide();
        m_pThumbHeaderFrame->hide();
        m_pRightTree->show();
        const quint32 folderId = first->text(kIdColumn).toUInt();
        const quint32 fsKind = first->text(kFsKindColumn).toUInt();
        if (list.listCode == kDeletedList)
            FillDetailsForDeletedList(folderId, fsKind);
        else
            FillDetailsForTagList(folderId, fsKind);
        UpdateHeaderCheckState();
    } else {
        ShowRightThumbAndListWidgetItem(first);
    }
    first->setExpanded(true);
}

void ScanResultPageWdgt::RecountDeletedListTotals()
{
    ListFoundTotals &found = m_Found[kDeletedSlot];
    for (QTreeWidgetItemIterator it(m_pDeletedListTree); *it; ++it) {
        const quint32 folderId = (*it)->text(kIdColumn).toUInt();
        const int fsKind = (*it)->text(kFsKindColumn).toInt();
        const auto range = gApp.FoundChildrenIndex.equal_range(folderId);
        for (auto child = range.first; child != range.second; ++child) {
            const FoundEntry *entry = child.value();
            if (!IsFolder(entry) && entry->inDeletedList && EntryMatchesSource(*entry, folderId, fsKind)) {
                found.TotalBytes += entry->size;
                ++found.FileCount;
            }
        }
    }
}

// --- Marks in the model --------------------------------------------------------------------------

void ScanResultPageWdgt::MarkDeletedEntries()
{
    MarkListEntries(kDeletedListBytes);
}

void ScanResultPageWdgt::MarkDeletedListFolders()
{
    MarkListFolders(kDeletedListBytes, TopLevelItemsOf(m_pDeletedListTree));
}

void ScanResultPageWdgt::ClearDeletedListMarks()
{
    ClearListMarks(kDeletedListBytes);
}

void ScanResultPageWdgt::SetLinkedDeletedFlag(quint32 id, quint8 value, quint8 mask, quint8 fsKind)
{
    SetLinkedListFlag(kDeletedListBytes, id, value, mask, fsKind);
}

bool ScanResultPageWdgt::QualifiesForList(const MemberListBytes &list, const FoundEntry *entry) const
{
    if (list.listCode == kDeletedList)
        return QualifiesAsDeleted(entry);
    return !IsFolder(entry) && entry->tagValue != 0 && m_ChosenTags.contains(entry->tagValue);
}

void ScanResultPageWdgt::MarkListEntries(const MemberListBytes &list)
{
    ListedFolderKinds.clear();
    ListFoundTotals &found = m_Found[SlotOf(list)];
    found.TotalBytes = 0;
    found.FileCount = 0;
    QProgressBar *bar = m_pFileMask->progressBar;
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
            if (!QualifiesForList(list, qualifying))
                continue;
            if (!cleared) {
                ClearListMarks(list);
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
                SetLinkedListFlag(list, qualifying->id, 1, member->attributes, member->fsKind);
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
                SetLinkedListFlag(list, parentId, 1, folder->attributes, folder->fsKind);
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
        ClearListMarks(list);
    ListedEntryIds.shrink_to_fit();
    if (!ListedFolderKinds.isEmpty())
        MarkFolderTreePaths();
    bar->reset();
    bar->hide();
}

void ScanResultPageWdgt::MarkFolderTreePaths()
{
    EventTurns turns;
    for (QTreeWidgetItemIterator it(m_pNormalListTree); *it; ++it) {
        turns();
        (*it)->setText(kFilterColumn, kOffPath);
    }
    QProgressBar *bar = m_pFileMask->progressBar;
    bar->setMaximum(ListedFolderKinds.size());
    // Each folder and kind is listed once.
    std::vector<QTreeWidgetItem *> onPath;
    for (auto node = ListedFolderKinds.cbegin(); node != ListedFolderKinds.cend(); ++node) {
        turns();
        if (!m_pTreeItems)
            continue;
        const auto range = gApp.FoundIdIndex.equal_range(node.key());
        for (auto e = range.first; e != range.second; ++e) {
            if (e.value()->fsKind != node.value())
                continue;
            if (QTreeWidgetItem *item = m_pTreeItems->ItemOf(e.value()->treeItem)) {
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

void ScanResultPageWdgt::MarkListFolders(const MemberListBytes &list, const std::vector<QTreeWidgetItem *> &tops)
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
            SetLinkedListFlag(list, folderId, 1, folder->attributes, folder->fsKind);
            folder->*list.mark = CheckCode(item->checkState(0));
            ListedFolderIds.push_back(folderId);
        }
    });
    ListedFolderIds.shrink_to_fit();
}

void ScanResultPageWdgt::ClearListMarks(const MemberListBytes &list)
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
            SetLinkedListFlag(list, entry->id, 0, entry->attributes, entry->fsKind);
        }
    };
    for (quint32 id : ListedFolderIds)
        clear(id);
    for (quint32 id : ListedEntryIds)
        clear(id);
    std::vector<quint32>().swap(ListedEntryIds);
}

void ScanResultPageWdgt::SetLinkedListFlag(const MemberListBytes &list, quint32 id, quint8 value, quint8 mask,
                                           quint8 fsKind)
{
    // The id's own records, never a walk over the folder's children.
    const quint32 parentId = FindLinkedEntryId(id, mask, fsKind);
    const auto range = gApp.FoundIdIndex.equal_range(id);
    for (auto e = range.first; e != range.second; ++e) {
        FoundEntry *entry = e.value();
        if (entry->parentId == parentId && entry->fsKind == fsKind) {
            entry->*list.inList = value;
            return;
        }
    }
}

// --- An empty list ---------------------------------------------------------------------------

bool ScanResultPageWdgt::DeletedListDeepScanOffered() const
{
    const Drive *drive = gApp.SelectedDrive;
    if (gApp.OpticalSourceSelected || !drive)
        return false;
    if (drive->Kind == DriveKindFixedDisk || drive->Kind == DriveKindRemovableDisk || drive->Kind == DriveKindDiskImage
        || drive->Kind == DriveKindRemovableDiskImage)
        return false;
    switch (SourceFileSysCode()) {
    case 2: case 3: case 4: case 6: case 7: case 9: case 10: break;
    default: return false;
    }
    return gApp.QuickScanFlag && !gApp.ScanInfoStored;
}

void ScanResultPageWdgt::ShowEmptyDeletedList()
{
    const bool offer = DeletedListDeepScanOffered();
    m_pNoDeletedDataLabel->setText(offer ? tr("To list deleted data,") : tr("No deleted data found..."));
    m_pDeletedEmptyPanel->show();
    m_pNoDeletedDataLabel->show();
    m_pRunLabel->setVisible(offer);
    m_pDeletedDeepScanButton->setVisible(offer);
    if (!offer)
        return;
    DeepScanInfoDlg question(gApp.GetCurrentPageId(), this);
    CentreOnMainWindow(&question);
    question.exec();
    if (question.YesButton->isChecked())
        OnDeepScan();
}
