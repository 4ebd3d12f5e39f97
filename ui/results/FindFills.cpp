// The fills of the find's hit folder: the details rows of the four left
// lists (made by the page's row maker, with the find's own icons, dates and
// texts), the two upper levels of the File Type list, and the thumbnail and
// column views. What differs from the page's own fills on a click: system
// icons for files in the details rows, the source kind's dates (a whole disk
// has none in the data product), "Roboto" 13 as the tree font of the
// deleted and tag lists, white type-folder rows, the medium folder picture
// and no thumbnails in the list views, and the first column item selected.
#include "ui/results/FindFile.h"

#include "core/FoundChildren.h"
#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "disk/DriveRecords.h"
#include "model/FileTypeView.h"
#include "model/FoundEntry.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/ResultItems.h"
#include "ui/kit/ResultViews.h"
#include "ui/results/DetailsRows.h"
#include "ui/results/ResultPageState.h"
#include "ui/results/ScanResultPageWdgt.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QMutexLocker>
#include <QPointer>
#include <QProgressBar>
#include <QTreeWidgetItemIterator>

#include <functional>

namespace {

const QString kNoTime = QStringLiteral("--  ");
const QString kMediumFolder = QStringLiteral(":/images/Resources/img_MediumFolder.png");

QList<FoundEntry *> ChildrenOf(quint32 folderId)
{
    // The lock covers only the gathering. The list holds pointers to the model's entries, which is
    // why the fills look at CleaningFoundLists before they read on after events.
    QMutexLocker lock(&gApp.FoundModelMutex);
    return FoundChildren(folderId);
}

// Empties the details pane as the page's listings do: many rows go a run at
// a time, the events served meanwhile with the pane busy (no listing, list
// or find starts). False when the page went meanwhile.
bool EmptyDetailsPane(ScanResultPageWdgt *page)
{
    // ClearDetailsRows may serve events in which the page is destroyed, so the tree is touched
    // again only after this pointer has been checked.
    const QPointer<ScanResultPageWdgt> alive(page);
    ClearDetailsRows(*page->m_pRightTree);
    if (!alive)
        return false;
    // Rows put in while the old ones went are not this fill's.
    if (page->m_pRightTree->topLevelItemCount() > 0)
        page->m_pRightTree->clear();
    return true;
}

bool HasLeftItem(QTreeWidget *tree, quint32 id)
{
    return tree && FindLeftItem(tree, id);
}

QString EntryNameOf(const FoundEntry &e)
{
    if (!e.name)
        return QString();
    int length = 0;
    while (length < kMaxEntryNameUnits && e.name[length])
        ++length;
    // Makes a copy, unlike the search's name wrapper, because the text goes into rows and tiles
    // that outlive the loop step. The length is passed along since a name of full length may have
    // no closing zero.
    return QString::fromUtf16(e.name, length);
}

} // namespace

quint8 FindDateSourceKind()
{
    // The order of the tests decides: an optical source wins even if a drive is selected, and a
    // whole disk is settled before any file system is asked for.
    if (gApp.OpticalSourceSelected)
        return kOpticalDateKind;
    const Drive *drive = gApp.SelectedDrive;
    if (!drive)
        return 0;
    if (IsWholeDiskSource(drive->Kind))
        return gApp.Product == ProductPhotoRecovery ? quint8(FileSysFat) : quint8(0);
    return EffectiveFileSysKind(drive);
}

void FillEntryDateColumns(QTreeWidgetItem &row, const FoundEntry &entry, quint8 sourceKind, bool yearFirst)
{
    const EntryStamps stamps = EntryDates(entry, sourceKind, yearFirst);
    // One FILETIME of zero in both words: the texts only.
    const bool blankPair = (entry.entryFlags & kEntryRemnantOrSignature) && entry.createdTimeLow == 0
                           && entry.createdTimeHigh == 0;
    // Cells that are not filled leave both of their columns untouched. The value column gets the
    // typed value under the display role, beside the text column meant for reading.
    const auto write = [&](const StampCells &cells, int textColumn, int valueColumn) {
        if (!cells.filled)
            return;
        row.setText(textColumn, cells.text);
        row.setTextAlignment(textColumn, Qt::AlignVCenter);
        if (!blankPair)
            row.setData(valueColumn, Qt::DisplayRole, cells.value);
        row.setTextAlignment(valueColumn, Qt::AlignVCenter);
    };
    write(stamps.created, DetailsCreatedColumn, DetailsCreatedValueColumn);
    write(stamps.modified, DetailsModifiedColumn, DetailsModifiedValueColumn);
}

// --- Details rows of a folder -----------------------------------------------------------------

struct FindFile::DetailsFill
{
    QList<FoundEntry *> entries;
    // Run when the loop reaches the entry, not when the list is gathered, so it sees changes made
    // by events in between.
    std::function<bool(const FoundEntry &)> take;
    // Picks the mark that belongs to the shown list, since an entry carries a separate one for the
    // folder tree, the types, the deleted list and the tags.
    std::function<quint8(const FoundEntry &)> checkCode;
    bool typeFiles = false; // the files of a type folder
    bool memberList = false; // the deleted or the tag list
};

// Shared body of the four details fills: the caller gathers the entries and supplies the filter
// and the mark, and this turns them into rows in batches, serving events between batches. A stop
// leaves the rows made so far in the pane.
void FindFile::RunDetailsFill(const DetailsFill &fill)
{
    ScanResultPageWdgt *page = gApp.ScanResultPageSelf;
    if (!page)
        return;
    gApp.ScanResultPage = page;
    MyRightTreeWidget *tree = page->m_pRightTree;
    const qreal scale = gApp.UiScale;
    tree->setIconSize(QSize(int(16 * scale), int(16 * scale)));
    // The callers emptied the pane before they gathered the entries.
    tree->clear();
    ApplyDetailsTreeLook(*tree);
    // Set after ApplyDetailsTreeLook, so that this font has the last word for the deleted and tag
    // lists.
    if (fill.memberList)
        tree->setFont(QFont(QStringLiteral("Roboto"), 13));
    gApp.RightPaneFillBusy = 1;
    // Rows are sorted once at the end (as the page's fills do).
    tree->setSortingEnabled(false);
    const int count = fill.entries.size();
    // Cleared before the loop, or a stop pressed during an earlier fill would end this one at its
    // first entry.
    gPageState.ItemFillStopRequested = 0;
    page->m_pItemStopButton->show();
    page->m_pItemLoadProgress->show();
    page->m_pItemLoadProgress->reset();
    page->m_pItemLoadProgress->setMaximum(count);
    const int step = ListingProgressStep(count);
    const quint8 sourceKind = FindDateSourceKind();
    const bool yearFirst = YearFirstDates();

    QList<QTreeWidgetItem *> pending;
    int taken = 0;
    for (int i = 0; i < count; ++i) {
        if (gPageState.ItemFillStopRequested.load() || gPageState.CleaningFoundLists.load())
            break;
        const FoundEntry *e = fill.entries.at(i);
        if (!e || !fill.take(*e))
            continue;
        ++taken;
        // Type files count the rows taken, the other lists their index among the gathered entries.
        // If entry 500 is the tenth one taken, the position is 10 for type files and 500
        // otherwise.
        const int position = fill.typeFiles ? taken : i;
        if (ListingYieldsAt(position, step)) {
            // The finished rows go into the tree before events run, so the user sees them while
            // the fill continues. Clearing the list keeps them from being added a second time.
            tree->addTopLevelItems(pending);
            pending.clear();
            page->m_pItemLoadProgress->setValue(position);
            QCoreApplication::processEvents();
            // Asked again right after the events and before the entry is read: once the result is
            // being freed, the pointer may no longer be valid.
            if (gPageState.ItemFillStopRequested.load() || gPageState.CleaningFoundLists.load())
                break;
        }
        DetailsRowSpec spec;
        spec.kindPrefix = fill.typeFiles ? QString() : QStringLiteral("   ");
        spec.listParent = fill.typeFiles ? e->typeParentId : e->parentId;
        spec.checkCode = fill.checkCode(*e);
        // The row maker is told to leave the dates out because FillEntryDateColumns writes them
        // below by the find's own source kind.
        spec.dates = false;
        // Made without a parent, so that the tree takes the rows in batches and is not updated for
        // each one.
        auto *row = new MyRightTreeWidgetItem(nullptr);
        FillDetailsRow(*row, *e, spec, sourceKind, yearFirst);
        const QString name = EntryNameOf(*e);
        row->setToolTip(DetailsNameColumn, fill.typeFiles && name.isEmpty() ? QString() : name);
        row->setIcon(DetailsNameColumn, GetItemIcon(name, e->attributes, e->entryFlags));
        // Only tag values 1 to 8 have a picture; 0 or anything higher leaves the tag column
        // without an icon.
        if (e->tagValue >= 1 && e->tagValue <= 8)
            row->setIcon(DetailsTagColumn, TagIcon(e->tagValue));
        if (fill.typeFiles && !IsFolderEntry(*e))
            row->setText(DetailsSizeColumn, SizeOfDriveText(qint64(e->size)) + QLatin1Char(' '));
        FillEntryDateColumns(*row, *e, sourceKind, yearFirst);
        if (fill.typeFiles) {
            row->setTextAlignment(DetailsIdColumn, Qt::AlignRight);
        } else {
            for (int column = DetailsNameColumn; column <= DetailsParentIdColumn; ++column)
                row->setTextAlignment(column, Qt::AlignLeft | Qt::AlignVCenter);
        }
        pending << row;
    }
    // Hands over the last, incomplete batch. It also serves the break at the top of the loop,
    // where finished rows may still wait without an owner.
    tree->addTopLevelItems(pending);
    // Switching sorting on again sorts the tree at once by its current column, a single sort in
    // place of one per insertion.
    tree->setSortingEnabled(true);
    page->m_pItemStopButton->hide();
    page->m_pItemLoadProgress->hide();
    tree->scrollToTop();
    gApp.RightPaneFillBusy = 0;
}

void FindFile::FillDetailsForFolderTree(quint32 folderId, quint8 fsKind)
{
    ScanResultPageWdgt *page = gApp.ScanResultPageSelf;
    // The pane is emptied before the entries are gathered, because emptying may run events that
    // change the model; a list gathered earlier could be out of date.
    if (!page || !EmptyDetailsPane(page))
        return;
    DetailsFill fill;
    fill.entries = ChildrenOf(folderId);
    // Entries with parentId 0 are refused, so folder 0 gives no rows. The parent is compared as
    // well as looked up, which drops an entry that was moved after gathering.
    fill.take = [folderId, fsKind](const FoundEntry &e) {
        return e.parentId != 0 && e.parentId == folderId && EntryMatchesSource(e, folderId, fsKind);
    };
    fill.checkCode = [](const FoundEntry &e) { return e.treeMark; };
    RunDetailsFill(fill);
}

void FindFile::FillDetailsForFileTypeList(quint32 typeFolderId, quint8)
{
    ScanResultPageWdgt *page = gApp.ScanResultPageSelf;
    if (!page || !EmptyDetailsPane(page))
        return;
    DetailsFill fill;
    {
        // The inner scope ends the lock before RunDetailsFill, which serves events; holding it
        // longer would block every other user of the model for the whole fill.
        QMutexLocker lock(&gApp.FoundModelMutex);
        fill.entries = TypeFolderFiles(typeFolderId);
    }
    fill.typeFiles = true;
    // Folders are left out, and the file system is not tested here, unlike in the other details
    // fills.
    fill.take = [](const FoundEntry &e) { return !IsFolderEntry(e); };
    fill.checkCode = [](const FoundEntry &e) { return e.typeMark; };
    RunDetailsFill(fill);
}

void FindFile::FillDetailsForDeletedList(quint32 folderId, quint8 fsKind)
{
    ScanResultPageWdgt *page = gApp.ScanResultPageSelf;
    if (!page || !EmptyDetailsPane(page))
        return;
    // Set ahead of the test below, so the pane has the list's font even when that test ends the
    // fill with no rows.
    page->m_pRightTree->setFont(QFont(QStringLiteral("Roboto"), 13));
    if (!HasLeftItem(page->m_pDeletedListTree, folderId))
        return;
    DetailsFill fill;
    fill.memberList = true;
    fill.entries = ChildrenOf(folderId);
    // The view mode is read again for each entry. If events switch to another view during the
    // fill, the remaining entries are refused and not mixed into that view.
    fill.take = [folderId, fsKind](const FoundEntry &e) {
        return gApp.ResultViewMode == 3 && e.inDeletedList != 0 && e.parentId != 0 && e.parentId == folderId
               && EntryMatchesSource(e, folderId, fsKind);
    };
    fill.checkCode = [](const FoundEntry &e) { return e.deletedMark; };
    RunDetailsFill(fill);
}

void FindFile::FillDetailsForTagList(quint32 folderId, quint8 fsKind)
{
    ScanResultPageWdgt *page = gApp.ScanResultPageSelf;
    if (!page || !EmptyDetailsPane(page))
        return;
    page->m_pRightTree->setFont(QFont(QStringLiteral("Roboto"), 13));
    // A folder that has no item in the tag list leaves the pane empty, since it was cleared above.
    if (!HasLeftItem(page->m_pTagListTree, folderId))
        return;
    DetailsFill fill;
    fill.memberList = true;
    fill.entries = ChildrenOf(folderId);
    // Works as the deleted list's filter does, with mode 4 and the tagged flag: both are checked
    // when the entry's turn comes, not at gathering.
    fill.take = [folderId, fsKind](const FoundEntry &e) {
        return gApp.ResultViewMode == 4 && e.tagged != 0 && e.parentId != 0 && e.parentId == folderId
               && EntryMatchesSource(e, folderId, fsKind);
    };
    fill.checkCode = [](const FoundEntry &e) { return e.tagMark; };
    RunDetailsFill(fill);
}

// --- The File Type list's upper levels ----------------------------------------------------------

// The page's own fills of the two levels serve; they refuse while the pane
// is busy, which the find holds around its whole step, and run without
// events.
void FindFile::FillDetailsForTypeRoot(quint32 id)
{
    ScanResultPageWdgt *page = gApp.ScanResultPageSelf;
    if (!page)
        return;
    // Lowers the flag for the page's fill and remembers what it was. Called from ShowFoundEntry it
    // goes from 1 to 0 and back to 1; a caller that had it at 0 gets 0 back.
    const quint8 busy = gApp.RightPaneFillBusy.exchange(0);
    page->FillDetailsForTypeCategories(id, 0);
    gApp.RightPaneFillBusy = busy;
}

void FindFile::FillDetailsForTypeGroup(quint32 groupId, quint8 fsKind)
{
    ScanResultPageWdgt *page = gApp.ScanResultPageSelf;
    if (!page)
        return;
    const quint8 busy = gApp.RightPaneFillBusy.exchange(0);
    page->FillDetailsForTypeExtensions(groupId, fsKind);
    gApp.RightPaneFillBusy = busy;
    // The colour is laid over the finished rows, so this must follow the page's fill, which puts
    // them in the pane.
    const QBrush white(Qt::white);
    for (int i = 0; i < page->m_pRightTree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = page->m_pRightTree->topLevelItem(i);
        for (int column = 0; column <= DetailsByteCountColumn; ++column)
            row->setForeground(column, white);
    }
}

// --- Thumbnail and column views -------------------------------------------------------------------

void FindFile::FillListViewForFolder(quint32 folderId, quint8 fsKind, int level)
{
    ScanResultPageWdgt *page = gApp.ScanResultPageSelf;
    if (!page)
        return;
    QListWidget *list = page->m_pThumbList;
    const bool thumb = gPageState.ThumbViewShown != 0;
    const qreal scale = gApp.UiScale;
    // At a scale of 1.5 the picture edge is 93 pixels for thumbnails and 24 for columns.
    const int edge = thumb ? int(62 * scale) : int(16 * scale);
    const QIcon folderPicture(
        QPixmap(kMediumFolder).scaled(edge, edge, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    const QIcon filePicture(QPixmap(QStringLiteral(":/images/Resources/img_File.png"))
                                .scaled(edge, edge, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    list->setIconSize(QSize(edge, edge));

    // Raised before the list is cleared, so that signals sent by the clearing already find the
    // pane busy.
    gApp.RightPaneFillBusy = 1;
    list->clear();
    const QList<FoundEntry *> entries = ChildrenOf(folderId);
    gPageState.ItemFillStopRequested = 0;
    page->m_pItemLoadProgress->show();
    page->m_pItemStopButton->show();
    page->m_pItemLoadProgress->reset();
    page->m_pItemLoadProgress->setMaximum(entries.size());
    const int step = ListingProgressStep(entries.size());
    list->setMovement(QListView::Static);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setWrapping(true);
    list->setSpacing(thumb ? int(3 * scale) : 0);

    // Names are cut once, to the tile's own room, as in the result list.
    list->setTextElideMode(thumb ? Qt::ElideLeft : Qt::ElideMiddle);
    const QSize itemSize = thumb ? QSize(int(100 * scale), int(90 * scale)) : QSize(int(300 * scale), int(22 * scale));
    const int grey = gApp.Theme == ThemeDark || gApp.Theme == ThemeVibrant ? 255 : gApp.Theme == ThemeLight ? 60 : 0;
    // Read once, so all tiles of this fill follow the same list's rule even if events change the
    // mode meanwhile.
    const quint32 mode = gApp.ResultViewMode;
    const auto listed = [&](const FoundEntry &e) {
        switch (mode) {
        case 1: return e.parentId != 0 && EntryMatchesSource(e, folderId, fsKind);
        // The File Type list shows the level just below the selected item: level 0 takes entries
        // of typeState 1, level 1 those of 2, and level 2 those of 3.
        case 2: return e.typeParentId != 0 && level >= 0 && level <= 2 && e.typeState == level + 1;
        case 3: return e.inDeletedList != 0 && e.parentId != 0 && EntryMatchesSource(e, folderId, fsKind);
        case 4: return e.tagged != 0 && e.parentId != 0 && EntryMatchesSource(e, folderId, fsKind);
        default: return false;
        }
    };

    int count = 0;
    QListWidgetItem *lastFolder = nullptr;
    for (FoundEntry *e : entries) {
        if (gPageState.ItemFillStopRequested.load() || gPageState.CleaningFoundLists.load())
            break;
        if (!e || !listed(*e))
            continue;
        ++count;
        if (ListingYieldsAt(count, step)) {
            page->m_pItemLoadProgress->setValue(count);
            QCoreApplication::processEvents();
            if (gPageState.ItemFillStopRequested.load() || gPageState.CleaningFoundLists.load())
                break;
        }
        const QString name = EntryNameOf(*e);
        const bool folder = IsFolderEntry(*e);
        QString extension;
        QIcon icon = folderPicture;
        if (!folder) {
            // The last dot counts: "a.tar.gz" gives "GZ" and ".profile" gives "PROFILE", while a
            // name without a dot or ending in one gives an empty extension.
            const int dot = name.lastIndexOf(QLatin1Char('.'));
            if (dot >= 0)
                extension = name.mid(dot + 1).toUpper();
            const QIcon system = GetItemIcon(name, e->attributes, e->entryFlags);
            // A file without a system icon falls back to the plain file picture, so no file tile
            // gets a null icon.
            icon = system.isNull() ? filePicture : QIcon(system.pixmap(QSize(edge, edge)));
        }
        const quint8 *code = ListCheckByte(*e, mode);
        // A null result, meaning there is no mark for this mode, counts as 0.
        const quint8 value = code ? *code : 0;
        // No addItem call follows; the list passed as the last argument is what takes the tile in
        // and owns it.
        auto *tile = new ImageItem(e->fsKind, edge, edge, name, extension, e->attributes, e->entryFlags,
                                   folder ? 1 : 0, int(mode == 2 ? e->typeParentId : e->parentId), int(e->id),
                                   icon, name, list);
        tile->setFlags(tile->flags() | Qt::ItemIsUserCheckable);
        tile->setCheckState(CheckStateOfCode(value));
        // This numbering differs from Qt's: here 1 is checked and 2 partly checked, while
        // Qt::CheckState has 2 for checked and 1 for partly, so the two must not be assigned to
        // each other.
        tile->LastCheckState = value == kMarkChecked ? 1 : value == kMarkPartly ? 2 : 0;
        tile->setBackground(QBrush(QColor(87, 87, 100)));
        tile->setForeground(QColor(grey, grey, grey));
        tile->setSizeHint(itemSize);
        if (folder)
            lastFolder = tile;
    }
    if (lastFolder)
        list->scrollToItem(lastFolder);
    page->m_pItemStopButton->hide();
    page->m_pItemLoadProgress->hide();
    if (thumb) {
        list->scrollToTop();
    } else if (list->count() > 0) {
        // Only the column view starts with a selection. ShowFoundEntry replaces it when the hit is
        // a file; for a folder hit the first item stays selected.
        list->setCurrentItem(list->item(0));
        list->item(0)->setSelected(true);
        list->scrollToItem(list->item(0));
    }
    gApp.RightPaneFillBusy = 0;
}
