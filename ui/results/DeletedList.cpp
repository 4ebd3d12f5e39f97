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
#include "ui/results/ListPasses.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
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

constexpr int kDeletedList = 3;
constexpr size_t kDeletedSlot = 2;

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

    m_MemberMarks.MarkEntries(list);
    kept.Clear();

    if (!m_MemberMarks.HasListedFolders()) {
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
        m_MemberMarks.MarkFolders(list, tops);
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
    m_MemberMarks.ListedFolderKinds.clear();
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
    m_MemberMarks.MarkEntries(kDeletedListBytes);
}

void ScanResultPageWdgt::MarkFolderTreePaths()
{
    m_MemberMarks.MarkFolderTreePaths();
}

void ScanResultPageWdgt::MarkDeletedListFolders()
{
    m_MemberMarks.MarkFolders(kDeletedListBytes, TopLevelItemsOf(m_pDeletedListTree));
}

void ScanResultPageWdgt::ClearDeletedListMarks()
{
    m_MemberMarks.ClearMarks(kDeletedListBytes);
}

void ScanResultPageWdgt::SetLinkedDeletedFlag(quint32 id, quint8 value, quint8 mask, quint8 fsKind)
{
    m_MemberMarks.SetLinkedFlag(kDeletedListBytes, id, value, mask, fsKind);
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
