// Moving around the result page: the Classic and File List switches, the
// details view switch, a click or Space on a left folder, a double click on
// a right row, revealing a folder in the left tree, the hidden copies of the
// deleted and tag trees, and the left trees' column width. Nothing here
// starts a second listing or undoes a check change while the page is busy.
#include "ui/results/ScanResultPageWdgt.h"

#include "core/GlobalApp.h"
#include "model/FoundEntry.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/ResultItems.h"
#include "ui/kit/ResultViews.h"
#include "ui/results/CustomSearchWidget.h"
#include "ui/results/DetailsRows.h"
#include "ui/results/FolderTreeItems.h"
#include "ui/results/LeftItemLookup.h"
#include "ui/results/LeftListCopies.h"
#include "ui/results/LeftTreeItem.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QTreeWidgetItemIterator>

namespace {

// Each flag is read on its own and one raised flag is enough to refuse. Qt has already flipped the
// clicked button, action or check box by the time a handler asks, so a refusing handler also has
// to put that state back.
bool PaneBusy()
{
    return gApp.RightPaneFillBusy.load() || gApp.PreviewExtractBusy.load() || gApp.CheckPropagationBusy.load();
}

// Needs a non-null item of this very tree. The calls emit no itemClicked, so moving the selection
// this way starts no listing.
void MakeSelection(QTreeWidget *tree, QTreeWidgetItem *item)
{
    tree->clearSelection();
    item->setSelected(true);
    tree->setCurrentItem(item);
}

// A left item's check box back from its recorded text.
void PutCheckBack(QTreeWidgetItem *item)
{
    // Column 5 holds the last carried state as "0", "1" or "2". Any other text, an empty one
    // included, leaves the box as it stands.
    const QString recorded = item->text(5);
    if (recorded == QLatin1String("0"))
        item->setCheckState(0, Qt::Unchecked);
    else if (recorded == QLatin1String("1"))
        item->setCheckState(0, Qt::Checked);
    else if (recorded == QLatin1String("2"))
        item->setCheckState(0, Qt::PartiallyChecked);
}

} // namespace

// Null for a mode outside 1 to 4, so a caller that has not just set the mode itself has to test
// the result.
QTreeWidget *ScanResultPageWdgt::CurrentLeftTree() const
{
    switch (gApp.ResultViewMode) {
    case 1: return m_pNormalListTree;
    case 2: return m_pFileListTree;
    case 3: return m_pDeletedListTree;
    case 4: return m_pTagListTree;
    default: return nullptr;
    }
}

// setChecked emits toggled but not clicked. As the buttons are wired through clicked, setting them
// here does not start another switch.
void ScanResultPageWdgt::CheckListButtonOf(quint32 mode)
{
    m_pClassicListButton->setChecked(mode == 1);
    m_pFileListButton->setChecked(mode == 2);
    m_pDeletedListButton->setChecked(mode == 3);
    m_pTagListButton->setChecked(mode == 4);
}

// To be run once per page: these connections are not unique ones, so a second run would make each
// click list its folder twice.
void ScanResultPageWdgt::WireNavigation()
{
    connect(m_pClassicListButton, &QAbstractButton::clicked, this, &ScanResultPageWdgt::OnNormalList);
    connect(m_pFileListButton, &QAbstractButton::clicked, this, &ScanResultPageWdgt::OnFileList);
    connect(m_pDeletedListButton, &QAbstractButton::clicked, this, &ScanResultPageWdgt::OnFilteredList);
    connect(&m_DeletedFilterThread, &QFilterThread::OnTreeFilterStart, this, &ScanResultPageWdgt::OnFilterStart);
    // One handler serves all four left trees; it finds the tree through the clicked item and the
    // list through the item's column 6.
    for (QTreeWidget *tree : {static_cast<QTreeWidget *>(m_pNormalListTree), static_cast<QTreeWidget *>(m_pFileListTree),
                              static_cast<QTreeWidget *>(m_pDeletedListTree), static_cast<QTreeWidget *>(m_pTagListTree)})
        connect(tree, &QTreeWidget::itemClicked, this, &ScanResultPageWdgt::OnRightTreeWidgetItemShow);
    connect(m_pRightTree, &QTreeWidget::itemDoubleClicked, this, &ScanResultPageWdgt::OpenFolderContents);
    connect(m_pThumbList, &QListWidget::itemDoubleClicked, this, &ScanResultPageWdgt::OpenFolderContentsInColumnView);
    WireChecks();
    for (QTreeWidget *tree : {static_cast<QTreeWidget *>(m_pNormalListTree), static_cast<QTreeWidget *>(m_pFileListTree),
                              static_cast<QTreeWidget *>(m_pDeletedListTree)}) {
        // The tree pointer is captured by value because the loop variable is gone when the signal
        // comes. Opened branches are indented deeper and need a wider column; closing them lets it
        // shrink again.
        const auto widen = [tree](const QModelIndex &index) { tree->resizeColumnToContents(index.column()); };
        connect(tree, &QTreeView::expanded, this, widen);
        connect(tree, &QTreeView::collapsed, this, widen);
    }
}

// --- The Classic and File List switches ----------------------------------------------------------

void ScanResultPageWdgt::OnNormalList()
{
    SwitchLeftList(1);
}

void ScanResultPageWdgt::OnFileList()
{
    SwitchLeftList(2);
}

// Takes 1 or 2 only: the tree of the new mode is used below without a null test. The order is to
// refuse or go on, note what the old list keeps, change the mode, empty the right pane, list the
// first item and, last of all, empty the deleted list.
void ScanResultPageWdgt::SwitchLeftList(quint32 target)
{
    const quint32 current = gApp.ResultViewMode;
    // A click on the list already shown ends here too. It would otherwise leave that list's button
    // unchecked, so the buttons are set again from the mode.
    if (PaneBusy() || current == target) {
        CheckListButtonOf(current);
        return;
    }
    m_pDeletedEmptyPanel->hide();
    m_pTagEmptyPanel->hide();
    // What the list left keeps is refreshed while no job writes to it; the
    // deleted list gives its items back until it is shown again (made anew
    // from what it kept).
    bool deletedKept = false;
    if (!gApp.ScanRunning.load()) {
        if (current == 3 && FirstListCodeIs(m_pDeletedListTree, 3)) {
            // Only noted here. The keeping waits until the new list stands on the screen, while
            // the tag list is kept at once and its items stay in the hidden tree.
            deletedKept = true;
        } else if (current == 4 && FirstListCodeIs(m_pTagListTree, 4)) {
            BackupTagListTree();
        }
    }
    CheckListButtonOf(target);
    // Has to change before CurrentLeftTree() is asked below, which would otherwise still give the
    // tree being left.
    gApp.ResultViewMode = target;
    m_pNormalListTree->setVisible(target == 1);
    m_pFileListTree->setVisible(target == 2);
    m_pDeletedListTree->setVisible(false);
    m_pTagListTree->setVisible(false);

    const bool details = gApp.DetailsViewActive != 0;
    // Both right views are emptied, whichever one shows, so that neither holds rows of the list
    // just left.
    m_pThumbList->clear();
    m_pThumbList->setVisible(!details);
    m_pThumbHeaderFrame->setVisible(!details);
    ClearDetailsRows(*m_pRightTree);
    if (m_pRightTree->topLevelItemCount() > 0)
        m_pRightTree->clear();
    m_pRightTree->setVisible(details);
    QTreeWidget *tree = CurrentLeftTree();
    // A left list without items leaves the right pane empty; the status line and the search box
    // are still reset.
    if (QTreeWidgetItem *first = tree->topLevelItem(0)) {
        if (!details) {
            ShowRightThumbAndListWidgetItem(first);
        } else if (target == 1) {
            FillDetailsForFolderTree(first);
            UpdateHeaderCheckState();
            first->setExpanded(true);
        } else {
            FillTypeLevel(first);
            UpdateHeaderCheckState();
        }
    }
    UpdateStatusLine();
    m_pSearchWidget->OnClearSearchBox();
    m_pSearchWidget->ApplyDefaultBoxStyle();
    // The hidden deleted list is emptied from here on, a slice of items a
    // turn, each kept as it goes (taking half a million items out in one
    // call holds the window for a user-visible time). The pane is busy
    // meanwhile, as while its rows go: no list, listing or find starts.
    // Should the listing's turns have left the pane busy or the list
    // switched, it is kept and emptied at once.
    if (!deletedKept)
        return;
    // Mode and flag are read again because events may have run during the listing above, so what
    // held at the start of the switch need not hold now.
    if (gApp.ResultViewMode == target && !gApp.RightPaneFillBusy.load()) {
        // Raised before the first slice and lowered by the callback given to KeepEmptying. Until
        // that callback runs, PaneBusy() refuses switches and double clicks, and a click on a left
        // item is undone.
        gApp.RightPaneFillBusy = 1;
        m_KeptDeletedList.KeepEmptying(m_pDeletedListTree, &m_LeftItemBin, [] { gApp.RightPaneFillBusy = 0; });
    } else {
        // Keep reads the items out of the tree, so it has to come before TakeAll empties it.
        m_KeptDeletedList.Keep(m_pDeletedListTree);
        m_LeftItemBin.TakeAll(m_pDeletedListTree);
    }
}

// In the File List, column 7 is the level of the item: "0" lists categories, "1" extensions, "2"
// files. Text that is no number converts to 0 and is listed as categories; any other number leaves
// the right pane alone.
void ScanResultPageWdgt::FillTypeLevel(QTreeWidgetItem *item)
{
    const quint32 id = item->text(1).toUInt();
    const quint32 kind = item->text(8).toUInt();
    switch (item->text(7).toInt()) {
    case 0: FillDetailsForTypeCategories(id, kind); break;
    case 1: FillDetailsForTypeExtensions(id, kind); break;
    case 2: FillDetailsForTypeFiles(id, kind); break;
    default: break;
    }
}

// --- The details view switch ---------------------------------------------------------------------

void ScanResultPageWdgt::OnDetailsViewClicked()
{
    SwitchRightView(0);
}

void ScanResultPageWdgt::OnThumbViewClicked()
{
    SwitchRightView(1);
}

void ScanResultPageWdgt::OnColumnViewClicked()
{
    SwitchRightView(2);
}

// `view` is 0 for details, 1 for icons and 2 for the column list. It is also the index into the
// actions array, so the order of that array must stay in step with these numbers.
void ScanResultPageWdgt::SwitchRightView(int view)
{
    // Three flags make up one state, with details taking precedence, then icons, then columns.
    // With none set the result is -1, which matches no action, so a refusal then unchecks all
    // three.
    const int current = gApp.DetailsViewActive ? 0 : gPageState.ThumbViewShown ? 1 : gPageState.ColumnViewShown ? 2 : -1;
    QAction *actions[3] = {m_pDetailsViewAction, m_pIconsViewAction, m_pListViewAction};
    if (gPageState.SaveAbortAnswered.load() || PaneBusy()) {
        for (int i = 0; i < 3; ++i)
            actions[i]->setChecked(i == current);
        return;
    }
    QTreeWidget *tree = CurrentLeftTree();
    if (!tree)
        return;
    // The same view again keeps the pane while it shows a folder of this list.
    if (current == view && LookUpLeftItem(tree, gPageState.RightPaneFolderId)) {
        // Clicking the active view's action may have unchecked it, so it is checked again. If the
        // recorded folder is not found in this list, the same view is filled anew instead.
        actions[view]->setChecked(true);
        return;
    }
    gApp.DetailsViewActive = view == 0 ? 1 : 0;
    gPageState.ThumbViewShown = view == 1 ? 1 : 0;
    gPageState.ColumnViewShown = view == 2 ? 1 : 0;
    for (int i = 0; i < 3; ++i)
        actions[i]->setChecked(i == view);
    m_pThumbList->clear();
    m_pRightTree->setVisible(view == 0);
    m_pThumbList->setVisible(view != 0);
    m_pThumbHeaderFrame->setVisible(view != 0);
    if (view != 0) {
        m_pThumbList->setViewMode(view == 1 ? QListView::IconMode : QListView::ListMode);
        // The icon edge follows the screen scale and is cut to a whole number: 62 at scale 1, 77
        // at 1.25 (from 77.5), 93 at 1.5. The column list keeps 16 at any scale.
        const int edge = view == 1 ? int(62 * gApp.UiScale) : 16;
        m_pThumbList->setIconSize(QSize(edge, edge));
        if (view == 2)
            m_pThumbList->setSpacing(2);
        m_pThumbList->setFocusPolicy(Qt::StrongFocus);
        m_pThumbList->setResizeMode(QListView::Adjust);
        m_pThumbList->setUniformItemSizes(true);
        m_pThumbList->setSelectionRectVisible(true);
        m_pThumbList->setSelectionMode(QAbstractItemView::SingleSelection);
    }

    // The first selected item in tree order is listed, or the first top item when none is
    // selected. With an empty tree the view has still switched and just stays empty.
    QTreeWidgetItem *item = nullptr;
    for (QTreeWidgetItemIterator it(tree); *it && !item; ++it) {
        if ((*it)->isSelected())
            item = *it;
    }
    if (!item)
        item = tree->topLevelItem(0);
    if (!item)
        return;
    if (view == 0) {
        ListLeftItem(item);
    } else {
        // Pending events run first, so the widgets just shown and hidden can be laid out and
        // painted before the tiles are filled in.
        QCoreApplication::processEvents();
        ShowRightThumbAndListWidgetItem(item);
    }
}

// Chooses by the current mode, where a click chooses by the item's own list code. The folder and
// type lists need the item itself; the deleted and tag lists need only its id and kind.
void ScanResultPageWdgt::ListLeftItem(QTreeWidgetItem *item)
{
    const quint32 id = item->text(1).toUInt();
    const quint32 kind = item->text(8).toUInt();
    switch (gApp.ResultViewMode) {
    case 1: FillDetailsForFolderTree(item); break;
    case 2: FillTypeLevel(item); break;
    case 3: FillDetailsForDeletedList(id, kind); break;
    case 4: FillDetailsForTagList(id, kind); break;
    default: break;
    }
}

// --- Clicks, Space and double clicks -----------------------------------------------------------

void ScanResultPageWdgt::OnRightTreeWidgetItemShow(QTreeWidgetItem *item, int)
{
    // A click ends in one of three ways. During a fill it is undone and the listed folder selected
    // again; during a preview copy or a check change it is only undone; otherwise a changed box is
    // carried first and the folder listed after it.
    if (!item)
        return;
    QTreeWidget *tree = item->treeWidget();
    if (gApp.RightPaneFillBusy.load()) {
        // The folder being listed stays the selection.
        item->setSelected(false);
        PutCheckBack(item);
        if (QTreeWidgetItem *listed = LookUpLeftItem(CurrentLeftTree(), gPageState.RightPaneFolderId))
            MakeSelection(listed->treeWidget(), listed);
        return;
    }
    // Must stay below the fill test: the branch above looks up the folder being listed by this id,
    // and a refused click would overwrite it.
    gPageState.RightPaneFolderId = item->text(1).toULongLong();
    if (gApp.PreviewExtractBusy.load() || gApp.CheckPropagationBusy.load()) {
        item->setSelected(false);
        PutCheckBack(item);
        return;
    }
    if (!gApp.DetailsViewActive) {
        ShowLeftItemAsTiles(item);
        return;
    }
    // A changed box is carried through the model and the left tree first;
    // the listing then shows the rows in their new state.
    const QString recorded = item->text(5);
    const Qt::CheckState state = item->checkState(0);
    // Compares the box with the recorded text: "2" with a box now checked is a change, "1" with a
    // checked box is a plain click. A partly checked box never counts as changed, whatever was
    // recorded.
    const bool changed = (state == Qt::Checked && recorded != QLatin1String("1"))
                         || (state == Qt::Unchecked && recorded != QLatin1String("0"));
    if (changed) {
        m_pStatusLineLabel->clear();
        ApplyLeftItemCheck(item);
        RecountLeftChecks();
    }
    if (tree)
        MakeSelection(tree, item);
    // Column 6 is the list code of the item. Codes other than 2, 3 and 4 are listed as folder tree
    // items.
    const int kind = item->text(6).toInt();
    const quint32 id = item->text(1).toUInt();
    const quint32 fsKind = item->text(8).toUInt();
    switch (kind) {
    case 2:
        FillTypeLevel(item);
        UpdateHeaderCheckState();
        break;
    case 3: FillDetailsForDeletedList(id, fsKind); break;
    case 4: FillDetailsForTagList(id, fsKind); break;
    default: FillDetailsForFolderTree(item); break;
    }
    PublishSelectionTotals();
    UpdateStatusLine();
    if (changed)
        StoreLeftCheckTextsWhenIdle();
    // The type list has updated the header right after its fill, so it is left out here and the
    // header is updated once per click.
    if (kind != 2)
        UpdateHeaderCheckState();
}

void ScanResultPageWdgt::ShowLeftItemAsTiles(QTreeWidgetItem *item)
{
    const quint32 id = item->text(1).toUInt();
    bool shown = false;
    // One tile with this parent id is proof enough that the folder is on show. An empty folder has
    // no tiles, so each click on it fills the list again.
    for (int i = 0; i < m_pThumbList->count() && !shown; ++i) {
        auto *tile = dynamic_cast<ImageItem *>(m_pThumbList->item(i));
        shown = tile && tile->GetParentId() == id;
    }
    const QString recorded = item->text(5);
    const Qt::CheckState state = item->checkState(0);
    const bool changed = (state == Qt::Checked && recorded != QLatin1String("1"))
                         || (state == Qt::Unchecked && recorded != QLatin1String("0"));
    if (changed) {
        m_pStatusLineLabel->clear();
        ApplyLeftItemCheck(item);
        RecountLeftChecks();
    }
    if (shown) {
        // The tiles take the folder's new state; the list is not filled again.
        if (changed) {
            // Read again after ApplyLeftItemCheck instead of using `recorded`, which still holds
            // the text from before the change.
            const QString v = item->text(5);
            const Qt::CheckState tileState = v == QLatin1String("1")   ? Qt::Checked
                                             : v == QLatin1String("2") ? Qt::PartiallyChecked
                                                                       : Qt::Unchecked;
            for (int i = 0; i < m_pThumbList->count(); ++i) {
                auto *tile = dynamic_cast<ImageItem *>(m_pThumbList->item(i));
                if (!tile)
                    continue;
                tile->setCheckState(tileState);
                // The page's codes are 1 for checked and 2 for partly checked, the reverse of Qt's
                // enum values (2 and 1). A plain cast of the state would swap the two.
                tile->LastCheckState = tileState == Qt::Checked ? 1 : tileState == Qt::PartiallyChecked ? 2 : 0;
            }
        }
    } else if (QTreeWidget *tree = CurrentLeftTree()) {
        tree->clearSelection();
        item->setSelected(true);
        ShowRightThumbAndListWidgetItem(item);
    }
    PublishSelectionTotals();
    UpdateStatusLine();
    if (changed)
        StoreLeftCheckTextsWhenIdle();
}

void ScanResultPageWdgt::OnLeftTreeKeyPressed()
{
    QTreeWidget *tree = CurrentLeftTree();
    if (!tree)
        return;
    // The key brings no item with it, so the first selected one stands in and takes the same path
    // as a click, busy rules and check change included. With no selection nothing happens.
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if ((*it)->isSelected()) {
            OnRightTreeWidgetItemShow(*it, 0);
            return;
        }
    }
}

void ScanResultPageWdgt::OpenFolderContents(QTreeWidgetItem *row, int)
{
    if (!row || gPageState.SaveAbortAnswered.load() || PaneBusy())
        return;
    const quint64 id = row->text(DetailsIdColumn).toULongLong();
    const int fsKind = row->text(DetailsFsKindColumn).toInt();
    // The row's kind is told by its translated text, so these words must match the ones the rows
    // were built with. A row with any other text ignores the double click.
    const QString kind = row->text(DetailsTypeColumn).trimmed();
    if (kind == tr("File") || kind == tr("Deleted File")) {
        m_pRightTree->clearSelection();
        row->setSelected(true);
        m_pPreviewer->OpenFilePreview(quint32(id), kAttrFile, fsKind);
        return;
    }
    if (kind != tr("Folder") && kind != tr("Deleted Folder"))
        return;
    QTreeWidget *tree = CurrentLeftTree();
    if (!tree)
        return;
    // Cleared before the lookup, so a folder that this left list does not hold leaves nothing
    // selected on the left and the right pane as it was.
    tree->clearSelection();
    QTreeWidgetItem *item = LookUpLeftItem(tree, id, fsKind);
    if (!item)
        return;
    item->setSelected(true);
    RevealLeftTreeItem(quint32(id));
    if (gApp.DetailsViewActive)
        FillDetailsForFolderContents(item);
}

void ScanResultPageWdgt::OpenFolderContentsInColumnView(QListWidgetItem *listItem)
{
    auto *tile = dynamic_cast<ImageItem *>(listItem);
    if (!tile || gPageState.SaveAbortAnswered.load() || PaneBusy())
        return;
    // Tiles carry attribute bits, so no translated text is compared here. The file bit is tested
    // first, and a tile with neither bit ignores the double click.
    if (tile->GetFlagMask() & kAttrFile) {
        m_pThumbList->clearSelection();
        tile->setSelected(true);
        m_pPreviewer->OpenFilePreview(tile->GetEntryId(), kAttrFile, int(tile->GetEntryKind()));
        return;
    }
    if (!(tile->GetFlagMask() & kAttrFolder))
        return;
    QTreeWidget *tree = CurrentLeftTree();
    QTreeWidgetItem *item = LookUpLeftItem(tree, tile->GetEntryId());
    if (!item)
        return;
    // Copied before the listing below, which fills the list this tile belongs to; the tile is not
    // to be touched after that call.
    const quint32 id = tile->GetEntryId();
    tree->clearSelection();
    item->setSelected(true);
    ShowRightThumbAndListWidgetItem(item);
    RevealLeftTreeItem(id);
}

void ScanResultPageWdgt::RevealLeftTreeItem(quint32 id)
{
    QTreeWidget *tree = CurrentLeftTree();
    if (!tree)
        return;
    // An id that is not in this list ends with no selection at all, not with the old one.
    tree->clearSelection();
    QTreeWidgetItem *item = LookUpLeftItem(tree, id);
    if (!item)
        return;
    MakeSelection(tree, item);
    item->setExpanded(true);
    // Opening branches moves the rows below them, so the scroll comes after every ancestor is
    // open.
    for (QTreeWidgetItem *up = item->parent(); up; up = up->parent())
        up->setExpanded(true);
    tree->scrollToItem(item, QAbstractItemView::EnsureVisible);
}

// --- What the deleted and tag lists keep ---------------------------------------------------------

void ScanResultPageWdgt::BackupDeletedListTree()
{
    m_KeptDeletedList.Keep(m_pDeletedListTree);
}

void ScanResultPageWdgt::BackupTagListTree()
{
    m_KeptTagList.Keep(m_pTagListTree);
}

// The deleted tree is rebuilt with the folder tree at hand. `turns` is handed through as it came,
// null included, and so is the result; the 3 is the list code, the same number as the view mode.
int ScanResultPageWdgt::RestoreDeletedListTree(const KeptMemberList::Turns *turns)
{
    return RestoreMemberList(m_KeptDeletedList, m_pNormalListTree, m_pDeletedListTree, 3, gApp.UiScale, turns);
}

void ScanResultPageWdgt::RestoreTagListTree()
{
    RestoreMemberList(m_KeptTagList, m_pNormalListTree, m_pTagListTree, 4, gApp.UiScale);
}
