// Tags and the bookmark on the result page: the "Tag/bookmark" menu of the
// right pane's file rows and tiles, the tag it writes into the found entry
// (byte 99, one tag per entry), and the tag list: the tag-list button asks
// which tags to list in the tag popup, and its OK builds the list of the
// folders that lead to files carrying one of them, by the steps of the
// deleted-files list on the tag list's own bytes.
#include "ui/results/ScanResultPageWdgt.h"

#include "core/FoundChildren.h"
#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "core/window/MainWindowLink.h"
#include "forensic/TaggingWdgt.h"
#include "model/FoundEntry.h"
#include "platform/Platform.h"
#include "platform/SettingsStore.h"
#include "ui/kit/FileMask.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/ResultItems.h"
#include "ui/kit/ResultViews.h"
#include "ui/results/DetailsRows.h"
#include "ui/results/LeftListCopies.h"
#include "ui/results/ResultPageState.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QTreeWidgetItemIterator>

namespace {

// Whether `entry`, found under `parentId`, belongs to list `mode` for an
// item of file-system kind `fsKind`.
bool FitsShownList(const FoundEntry &entry, quint32 mode, quint32 parentId, int fsKind)
{
    // Modes 1, 3 and 4 tie the entry to its source through EntryMatchesSource, and 3 and 4 also
    // ask for the flag that puts an entry on that list. Mode 2 takes the entry whatever its parent
    // or kind. An unknown mode fits nothing, so no tag is written under it.
    switch (mode) {
    case 1: return EntryMatchesSource(entry, parentId, fsKind);
    case 2: return true;
    case 3: return entry.inDeletedList && EntryMatchesSource(entry, parentId, fsKind);
    case 4: return entry.tagged && EntryMatchesSource(entry, parentId, fsKind);
    default: return false;
    }
}

} // namespace

// --- The menu -----------------------------------------------------------------------------------

QIcon ScanResultPageWdgt::GetTagIcon(quint8 tag)
{
    // The one source of tag pictures on this page: the menu entries and the details row's tag
    // column both come through here, so the two show the same picture for a tag.
    return TagPicture(tag);
}

// Builds the menu on the first call and returns that same menu afterwards. Names and pictures are
// read during that first call, so a tag renamed in the store later does not reach a menu that
// already exists.
QMenu *ScanResultPageWdgt::BuildTagMenu()
{
    if (m_pTagMenu)
        return m_pTagMenu;
    m_pTagMenu = new QMenu(tr("Tag/bookmark"), this);
    const auto store = platform::Settings().Open(UserStoreLocation(gApp.Product));
    // Indexed by tag minus one: tag 1 takes handlers[0], tag 7 takes handlers[6], and the bookmark
    // handler stands last. Keep the order in step with the tag numbers, because the loop below
    // pairs them by position alone.
    void (ScanResultPageWdgt::*const handlers[kTagCount])(bool)
        = {&ScanResultPageWdgt::OnTag1Clicked, &ScanResultPageWdgt::OnTag2Clicked, &ScanResultPageWdgt::OnTag3Clicked,
           &ScanResultPageWdgt::OnTag4Clicked, &ScanResultPageWdgt::OnTag5Clicked, &ScanResultPageWdgt::OnTag6Clicked,
           &ScanResultPageWdgt::OnTag7Clicked, &ScanResultPageWdgt::OnBookMarkClicked};
    // Filled in tag order, so the action at index i belongs to tag i + 1.
    m_TagActions.clear();
    for (int tag = 1; tag <= kTagCount; ++tag) {
        auto *action = new QAction(GetTagIcon(quint8(tag)), StoredTagName(store.get(), tag), this);
        connect(action, &QAction::triggered, this, handlers[tag - 1]);
        m_TagActions.append(action);
        // The separator goes in before the bookmark's action is added, which sets the bookmark
        // apart from the numbered tags above it.
        if (tag == kBookmarkTag)
            m_pTagMenu->addSeparator();
        m_pTagMenu->addAction(action);
    }
    return m_pTagMenu;
}

// QAction::triggered hands over just a checked state, not which tag was picked, so each tag has a
// slot of its own with its number written in. The tag-list button is enabled here because a tag
// may now exist to be listed.
void ScanResultPageWdgt::OnTag1Clicked(bool)
{
    ApplyTagToSelection(1);
    m_pTagListButton->setEnabled(true);
}

void ScanResultPageWdgt::OnTag2Clicked(bool)
{
    ApplyTagToSelection(2);
    m_pTagListButton->setEnabled(true);
}

void ScanResultPageWdgt::OnTag3Clicked(bool)
{
    ApplyTagToSelection(3);
    m_pTagListButton->setEnabled(true);
}

void ScanResultPageWdgt::OnTag4Clicked(bool)
{
    ApplyTagToSelection(4);
    m_pTagListButton->setEnabled(true);
}

void ScanResultPageWdgt::OnTag5Clicked(bool)
{
    ApplyTagToSelection(5);
    m_pTagListButton->setEnabled(true);
}

void ScanResultPageWdgt::OnTag6Clicked(bool)
{
    ApplyTagToSelection(6);
    m_pTagListButton->setEnabled(true);
}

void ScanResultPageWdgt::OnTag7Clicked(bool)
{
    ApplyTagToSelection(7);
    m_pTagListButton->setEnabled(true);
}

// Same steps as the numbered tags: the bookmark is stored as one more tag value, so giving a file
// the bookmark replaces a tag it had.
void ScanResultPageWdgt::OnBookMarkClicked(bool)
{
    ApplyTagToSelection(kBookmarkTag);
    m_pTagListButton->setEnabled(true);
}

// --- Tagging the selected file ----------------------------------------------------------------

void ScanResultPageWdgt::ApplyTagToSelection(quint8 tag)
{
    // One item is tagged per call, the first selected one, even if several are selected. The
    // details tree is asked first; the thumbnail and column views share m_pThumbList. With no
    // selection, or no view active, nothing is written.
    if (gApp.DetailsViewActive) {
        QTreeWidgetItemIterator it(m_pRightTree, QTreeWidgetItemIterator::Selected);
        // The iterator gives null at once when no row is selected.
        if (*it)
            TagDetailsRow(*it, tag);
    } else if (gPageState.ThumbViewShown || gPageState.ColumnViewShown) {
        for (int i = 0; i < m_pThumbList->count(); ++i) {
            if (m_pThumbList->item(i)->isSelected()) {
                TagListViewItem(m_pThumbList->item(i), tag);
                break;
            }
        }
    }
}

// Finds the entry behind a details row by the id and file-system kind held as text in its columns,
// then walks the children of its parent entry until one is a file with that id that fits the shown
// list.
void ScanResultPageWdgt::TagDetailsRow(QTreeWidgetItem *row, quint8 tag)
{
    const quint32 id = row->text(DetailsIdColumn).toUInt();
    const int fsKind = row->text(DetailsFsKindColumn).toInt();
    const quint32 mode = gApp.ResultViewMode;
    // The row carries no parent id, so it is looked up from the file's id and kind. The children
    // walk below and the source match both depend on it.
    const quint32 parentId = FindLinkedEntryId(id, kAttrFile, fsKind);
    FoundEntry *tagged = nullptr;
    ForEachFoundChild(parentId, [&](FoundEntry *entry) {
        if (entry && !IsFolderEntry(*entry) && entry->id == id && FitsShownList(*entry, mode, parentId, fsKind))
            tagged = entry;
        // Turns false with the first match, so that later children cannot replace the entry found.
        return !tagged;
    });
    // The picture changes together with the entry's value. When no entry matched, the row keeps
    // its old picture rather than showing a tag that was not stored.
    if (tagged) {
        tagged->tagValue = tag;
        row->setIcon(DetailsTagColumn, GetTagIcon(tag));
    }
}

// Unlike the details row, a tile leads to its entry through the id index and needs no parent.
// Several entries can share an id, so the whole range is walked and each file that fits the shown
// list takes the tag.
void ScanResultPageWdgt::TagListViewItem(QListWidgetItem *item, quint8 tag)
{
    // Items of another class, and a null item, give null here and are left alone.
    const auto *tile = dynamic_cast<ImageItem *>(item);
    if (!tile)
        return;
    const quint32 id = tile->GetEntryId();
    const quint32 fsKind = tile->GetEntryKind();
    const quint32 mode = gApp.ResultViewMode;
    const auto range = gApp.FoundIdIndex.equal_range(id);
    for (auto it = range.first; it != range.second; ++it) {
        FoundEntry *entry = it.value();
        if (!entry || IsFolderEntry(*entry))
            continue;
        // Ids can repeat between file systems; the kind tells such entries apart.
        const bool sameKind = entry->fsKind == fsKind;
        // The same modes as in FitsShownList, with the file-system kind compared directly in place
        // of EntryMatchesSource. A change to the list rules has to be made in both places.
        const bool fits = mode == 1   ? sameKind
                          : mode == 2 ? true
                          : mode == 3 ? entry->inDeletedList && sameKind
                          : mode == 4 ? entry->tagged && sameKind
                                      : false;
        if (fits)
            entry->tagValue = tag;
    }
}

// --- The tag-list button and its popup ------------------------------------------------------

void ScanResultPageWdgt::OnTagList()
{
    // Remembered before anything changes, so that the early returns can set the list buttons back
    // to the list still on screen.
    const quint32 current = gApp.ResultViewMode;
    if (LeftListsBusy()) {
        CheckListButtonOf(current);
        return;
    }
    // The deleted list left keeps the user's check marks (and gives its
    // items back once the tag list replaces it).
    const bool deletedKept = current == 3 && !gApp.ScanPaused.load() && FirstListCodeIs(m_pDeletedListTree, 3);
    // The copy is made before the popup opens, while the deleted list is still whole. Its items
    // are moved to the bin further down, and only once the popup has been confirmed.
    if (deletedKept)
        BackupDeletedListTree();

    TaggingWdgt popup(this);
    // The popup is placed relative to the main window, or to this page's own window when there is
    // no main window.
    const QRect window = MainWindowWidget() ? MainWindowWidget()->geometry() : this->window()->geometry();
    popup.MoveBelowAnchor(window, m_pTagListButton->geometry());
    popup.LoadTags();
    // TagPopupRun, when set, runs the popup in place of exec() and supplies the result.
    const int result = TagPopupRun ? TagPopupRun(popup) : popup.exec();
    // An accepted result is not enough: the Apply button must be checked as well. Otherwise the
    // previous list stays, and neither the saved marks nor m_ChosenTags change.
    if (result != QDialog::Accepted || !popup.ApplyButton->isChecked()) {
        CheckListButtonOf(current);
        return;
    }
    popup.SaveTagMarks();
    m_ChosenTags.clear();
    const QList<QCheckBox *> boxes = popup.TagCheckBoxes();
    // Box i stands for tag i + 1: with the first and third boxes checked, m_ChosenTags becomes 1,
    // 3. The popup must supply at least kTagCount boxes, in tag order.
    for (int i = 0; i < kTagCount; ++i) {
        if (boxes[i]->isChecked())
            m_ChosenTags.append(quint32(i + 1));
    }
    // The list left stays shown while the pane's rows go (the pane busy
    // meanwhile: no list, listing or find starts).
    ClearDetailsRows(*m_pRightTree);
    // Takes away whatever rows ClearDetailsRows left in the tree.
    if (m_pRightTree->topLevelItemCount() > 0)
        m_pRightTree->clear();
    m_pTagEmptyPanel->hide();
    m_pDeletedEmptyPanel->hide();
    CheckListButtonOf(4);
    m_pNormalListTree->hide();
    m_pFileListTree->hide();
    m_pDeletedListTree->hide();
    // Done after the tree is hidden, and under the same condition as the backup, so items are not
    // taken from a list that has no copy.
    if (deletedKept)
        m_LeftItemBin.TakeAll(m_pDeletedListTree);
    m_pTagListTree->show();
    m_pThumbList->clear();
    CentreOnMainWindow(m_pFileMask);
    m_pFileMask->show();
    m_pLookingInValue->clear();
    // Started last: the chosen tags, the visible tree and the file mask are in place before the
    // thread's OnTreeFilterStart can lead to OnTaggingStart.
    m_TagFilterThread.start(QThread::InheritPriority);
}

// --- The build --------------------------------------------------------------------------------

void ScanResultPageWdgt::OnTaggingStart()
{
    // This call and the marking calls below hand the shared list code the same kTagListBytes. They
    // must keep agreeing on it, or marks set by one step would not be the ones another step reads
    // or clears.
    BuildMemberList(kTagListBytes);
}

void ScanResultPageWdgt::MarkTaggedEntries()
{
    m_MemberMarks.MarkEntries(kTagListBytes);
}

void ScanResultPageWdgt::MarkTagListFolders()
{
    m_MemberMarks.MarkFolders(kTagListBytes, TopLevelItemsOf(m_pTagListTree));
}

void ScanResultPageWdgt::ClearTagListMarks()
{
    m_MemberMarks.ClearMarks(kTagListBytes);
}

void ScanResultPageWdgt::SetLinkedTagListFlag(quint32 id, quint8 value, quint8 mask, quint8 fsKind)
{
    m_MemberMarks.SetLinkedFlag(kTagListBytes, id, value, mask, fsKind);
}

void ScanResultPageWdgt::TagList_scroll_area(const QModelIndex &index)
{
    // Opening or closing a branch changes which rows are visible, and with them the width the
    // column needs.
    m_pTagListTree->resizeColumnToContents(index.column());
}

// Call it once per page: Qt adds a second connection for a repeated connect, and one click would
// then run OnTagList twice.
void ScanResultPageWdgt::WireTagList()
{
    connect(m_pTagListButton, &QAbstractButton::clicked, this, &ScanResultPageWdgt::OnTagList);
    connect(&m_TagFilterThread, &QFilterThread::OnTreeFilterStart, this, &ScanResultPageWdgt::OnTaggingStart);
    connect(m_pTagListTree, &QTreeView::expanded, this, &ScanResultPageWdgt::TagList_scroll_area);
    connect(m_pTagListTree, &QTreeView::collapsed, this, &ScanResultPageWdgt::TagList_scroll_area);
}
