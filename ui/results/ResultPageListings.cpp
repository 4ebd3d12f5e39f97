// The listings of the right pane's details tree: the contents of a folder of
// the folder tree, the three levels of the File Type view, a folder of the
// deleted and tag lists, a folder opened from the right pane, and the root
// at the end of a scan. Every listing takes one snapshot of the entries
// under its folder, shows the item bar with "Stop showing items", yields to
// the event loop at its first positions and then every 128/256/512, and
// sorts its rows once at the end: their keys are gathered while they are
// made, ordered on a worker thread, and the rows handed back to the view a
// run at a time, the event loop served meanwhile.
#include "ui/results/ScanResultPageWdgt.h"

#include "core/FoundChildren.h"
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "model/FileTypeTables.h"
#include "model/FileTypeView.h"
#include "model/FoundEntry.h"
#include "ui/kit/CustomHeader.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/ResultItems.h"
#include "ui/kit/ResultViews.h"
#include "ui/results/DetailsRows.h"
#include "ui/results/RowCheckCounts.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMutexLocker>
#include <QPointer>
#include <QProgressBar>
#include <QThread>
#include <QTimer>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <memory>

namespace {

QString Tr(const char *text)
{
    return QCoreApplication::translate("ScanResultPageWdgt", text);
}

// The entries under `folderId` in the index's order (newest first), taken
// once under the model lock.
QList<FoundEntry *> ChildrenOf(quint32 folderId)
{
    QMutexLocker lock(&gApp.FoundModelMutex);
    return FoundChildren(folderId);
}

bool StopRequested()
{
    return gPageState.ItemFillStopRequested.load() || gPageState.CleaningFoundLists.load();
}

const QString kFolderPicture = QStringLiteral(":/images/Resources/img_MediumFolder.png");

// A folder row of the File Type view's two upper levels: picture, "Folder",
// the code's check state (0: none), the id, the level's folder, the kind, no
// size; no dates, kind code, tag or hash cells.
MyRightTreeWidgetItem *TypeFolderRow(const QString &name, quint32 id, quint32 folderId)
{
    auto *row = new MyRightTreeWidgetItem(nullptr);
    row->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    row->setText(DetailsNameColumn, name);
    if (!name.isEmpty())
        row->setToolTip(DetailsNameColumn, name);
    row->setIcon(DetailsNameColumn, QIcon(kFolderPicture));
    row->setText(DetailsTypeColumn, QStringLiteral("    ") + Tr("Folder"));
    row->setText(DetailsIdColumn, QString::number(id));
    row->setText(DetailsParentIdColumn, QString::number(folderId));
    row->setText(DetailsSizeColumn, QStringLiteral("--    "));
    row->setTextAlignment(DetailsSizeColumn, Qt::AlignRight | Qt::AlignVCenter);
    row->setText(DetailsByteCountColumn, QStringLiteral("0"));
    const int edge = int(22 * gApp.UiScale);
    row->setSizeHint(DetailsNameColumn, QSize(edge, edge));
    return row;
}

// A row listed under its folder, with the folder tree's check mark.
DetailsRowSpec FolderTreeRowSpec(const FoundEntry &e)
{
    DetailsRowSpec spec;
    spec.kindPrefix = QStringLiteral("   ");
    spec.listParent = e.parentId;
    spec.checkCode = e.treeMark;
    return spec;
}

// Rows handed back to the view at a time after the sort. A view on screen
// lays every row out again after each run, so there the runs double, up to
// kHandBackRunMost: a run of half a million rows would hold the event loop
// for longer than a user waits for an answer.
constexpr int kHandBackRun = 16384;
constexpr int kHandBackRunMost = 65536;

int HandBackRun(const QTreeWidget &tree, int handedBack)
{
    return tree.isVisible() ? std::clamp(handedBack, kHandBackRun, kHandBackRunMost) : kHandBackRun;
}

// The order of `keys` worked out on a worker thread, the event loop served
// until it is there.
std::vector<int> OrderAwayFromGui(const DetailsSortKeys &keys, Qt::SortOrder order)
{
    std::vector<int> sorted;
    std::unique_ptr<QThread> worker(QThread::create([&] { sorted = keys.Order(order); }));
    QEventLoop wait;
    QObject::connect(worker.get(), &QThread::finished, &wait, &QEventLoop::quit);
    worker->start();
    wait.exec();
    worker->wait();
    return sorted;
}

// Puts the listed rows of `tree` (the rows `keys` were gathered from, in
// that order) in the header's order: rows of one kind take over each
// other's contents in place a run at a time (the view keeps its rows, laid
// out in the order they were made in), other rows are taken out and handed
// back a run at a time. "Stop showing items" places the rest at once; rows
// the found lists' freeing cleared away meanwhile are not touched again.
void PutListedRowsInOrder(MyRightTreeWidget &tree, const DetailsSortKeys &keys, Qt::SortOrder order)
{
    if (keys.Count() < 2)
        return;
    std::vector<int> sorted = OrderAwayFromGui(keys, order);
    if (gPageState.CleaningFoundLists.load() || tree.topLevelItemCount() != keys.Count()
        || IsIdentityOrder(sorted))
        return;
    if (keys.OneContentsClass()) {
        RowCheckCounts *counts = RowCheckCounts::Existing(&tree);
        if (counts)
            counts->BeginReorder();
        DetailsRowReorder reorder(tree, std::move(sorted));
        const int rows = keys.Count();
        while (!reorder.Done()) {
            if (gPageState.ItemFillStopRequested.load()) {
                reorder.Rest();
                break;
            }
            reorder.Next(kHandBackRun);
            QCoreApplication::processEvents();
            if (gPageState.CleaningFoundLists.load() || tree.topLevelItemCount() != rows) {
                reorder.Discard();
                break;
            }
        }
        // The counter may have gone with a tree cleared meanwhile.
        if ((counts = RowCheckCounts::Existing(&tree)))
            counts->EndReorder(reorder.Order());
        return;
    }
    DetailsRowHandBack back(tree, std::move(sorted));
    while (!back.Done()) {
        if (gPageState.ItemFillStopRequested.load()) {
            back.Rest();
            break;
        }
        back.Next(HandBackRun(tree, back.HandedBack()));
        QCoreApplication::processEvents();
        if (gPageState.CleaningFoundLists.load()) {
            back.Discard();
            break;
        }
    }
}

// The longest stretch of gathering sort keys before the events run.
constexpr qint64 kKeyStretchMs = 20;

// Rows taken out of a details tree, deleted a stretch at a time while the
// events run: deleting a million rows at once holds the page for a second.
// It lives as a child of the tree; the rows left go with it.
class RowsToDelete : public QObject
{
public:
    RowsToDelete(QTreeWidget *tree, QList<QTreeWidgetItem *> rows)
        : QObject(tree), m_Rows(std::move(rows)), m_Timer(this)
    {
        connect(&m_Timer, &QTimer::timeout, this, &RowsToDelete::Step);
        m_Timer.start(0);
    }
    ~RowsToDelete() override
    {
        for (; m_Next < m_Rows.size(); ++m_Next)
            delete m_Rows.at(m_Next);
    }

private:
    void Step()
    {
        QElapsedTimer stretch;
        stretch.start();
        while (m_Next < m_Rows.size() && stretch.elapsed() < kKeyStretchMs / 2) {
            for (int i = 0; i < 1024 && m_Next < m_Rows.size(); ++i)
                delete m_Rows.at(m_Next++);
        }
        if (m_Next >= m_Rows.size()) {
            m_Timer.stop();
            m_Rows.clear();
            deleteLater();
        }
    }

    QList<QTreeWidgetItem *> m_Rows;
    int m_Next = 0;
    QTimer m_Timer;
};

bool gClearingDetailsRows = false; // GUI thread only

} // namespace

// Empties the details tree. Rows of more than one run are taken out a run
// at a time from the end, the events served between runs with the pane
// busy (a listing asked for meanwhile is refused, a header click sorts the
// next listing), and deleted afterwards a stretch at a time: taking a
// million rows out in one call holds the page for a user-visible time.
// Meanwhile the view shows the first row's children (none), so that it does
// not lay out the rows left after every run. Rows another clear took away
// meanwhile are not waited for.
void ClearDetailsRows(QTreeWidget &tree)
{
    const int count = tree.topLevelItemCount();
    if (count <= kHandBackRun) {
        tree.clear();
        return;
    }
    tree.selectionModel()->clear();
    QPointer<QTreeWidget> alive(&tree);
    QTreeWidgetItem *first = tree.topLevelItem(0);
    const bool parked = first->childCount() == 0;
    if (parked)
        tree.setRootIndex(tree.model()->index(0, 0));
    const quint8 wasBusy = gApp.RightPaneFillBusy.load();
    gApp.RightPaneFillBusy = 1;
    gClearingDetailsRows = true;
    QList<QTreeWidgetItem *> taken;
    taken.reserve(count);
    while (true) {
        const int end = tree.topLevelItemCount();
        for (int i = end - 1; i >= std::max(1, end - kHandBackRun); --i)
            taken.append(tree.takeTopLevelItem(i));
        if (tree.topLevelItemCount() <= 1)
            break;
        QCoreApplication::processEvents();
        // The rows may have gone meanwhile (the tree cleared, or the page
        // closed): those left are someone else's.
        if (!alive || tree.topLevelItemCount() == 0 || tree.topLevelItem(0) != first)
            break;
    }
    if (alive && tree.topLevelItemCount() > 0 && tree.topLevelItem(0) == first)
        taken.append(tree.takeTopLevelItem(0));
    gClearingDetailsRows = false;
    gApp.RightPaneFillBusy = wasBusy;
    if (!alive) {
        qDeleteAll(taken);
        return;
    }
    if (parked)
        tree.setRootIndex(QModelIndex());
    new RowsToDelete(&tree, std::move(taken));
}

namespace {

void ApplyTypeFolderCheck(QTreeWidgetItem &row, quint8 code)
{
    if (code == 0)
        return;
    row.setCheckState(DetailsNameColumn, CheckStateOfCode(code));
    row.setText(DetailsRecordedCheckColumn, RecordedCheckTextOfCode(code));
}

} // namespace

// --- The shared procedure ----------------------------------------------------------------------

bool ScanResultPageWdgt::BeginDetailsListing()
{
    // A listing that yields lets other slots run; a second one would clear
    // the tree under the first.
    if (gApp.RightPaneFillBusy.load())
        return false;
    m_pRightTree->setIconSize(QSize(int(16 * gApp.UiScale), int(16 * gApp.UiScale)));
    ClearDetailsRows(*m_pRightTree);
    // Rows put in while the old ones went are not this listing's.
    if (m_pRightTree->topLevelItemCount() > 0)
        m_pRightTree->clear();
    ApplyDetailsTreeLook(*m_pRightTree);
    m_pRightTree->setUniformRowHeights(true);
    return true;
}

void ScanResultPageWdgt::RunDetailsListing(const DetailsListing &listing)
{
    gApp.RightPaneFillBusy = 1;
    // Rows are sorted once at the end: a sorted insert of each row would move
    // every row after it.
    m_pRightTree->setSortingEnabled(false);
    const int count = listing.entries.size();
    gPageState.ItemFillStopRequested = 0;
    m_pItemStopButton->show();
    m_pItemLoadProgress->show();
    m_pItemLoadProgress->reset();
    m_pItemLoadProgress->setMaximum(count);
    const int step = ListingProgressStep(count);
    const quint8 sourceKind = DetailsSourceKind();
    const bool yearFirst = YearFirstDates();
    // The sort keys are gathered while the rows are made.
    const QHeaderView *bar = m_pRightTree->header();
    DetailsSortKeys keys(bar->sortIndicatorSection());
    const Qt::SortOrder order = bar->sortIndicatorOrder();
    keys.Reserve(count);

    QList<QTreeWidgetItem *> pending;
    const auto flush = [&] {
        if (pending.isEmpty())
            return;
        QTreeWidgetItem *last = pending.last();
        m_pRightTree->addTopLevelItems(pending);
        pending.clear();
        if (listing.followRows)
            m_pRightTree->scrollToItem(last, QAbstractItemView::EnsureVisible);
    };
    const auto yield = [&](int position) {
        // A view on screen lays every row out again after each addition:
        // while it shows, rows join once they double those it holds (or
        // once they make a longest hand-back run).
        if (!m_pRightTree->isVisible() || pending.size() >= std::min(m_pRightTree->topLevelItemCount(), kHandBackRunMost))
            flush();
        m_pItemLoadProgress->setValue(position);
        QCoreApplication::processEvents();
    };

    int taken = 0;
    for (int i = 0; i < count; ++i) {
        if (StopRequested())
            break;
        const FoundEntry *entry = listing.entries.at(i);
        if (listing.everyPosition && ListingYieldsAt(i, step)) {
            yield(i);
            // The found lists may have begun to be freed meanwhile.
            if (StopRequested())
                break;
        }
        if (!entry || !listing.take(*entry))
            continue;
        ++taken;
        if (!listing.everyPosition) {
            const int position = listing.countTaken ? taken : i;
            if (ListingYieldsAt(position, step)) {
                yield(position);
                if (StopRequested())
                    break;
            }
        }
        auto *row = new DetailsRowItem(*entry, listing.spec(*entry), sourceKind, yearFirst);
        if (keys.Column() >= 0)
            keys.Add(*row);
        pending << row;
    }
    if (gPageState.CleaningFoundLists.load()) {
        // Their entries are being freed.
        qDeleteAll(pending);
        m_pRightTree->SortingOnInOrder();
        return;
    }
    flush();
    if (keys.Column() >= 0)
        PutListedRowsInOrder(*m_pRightTree, keys, order);
    m_pRightTree->SortingOnInOrder();
}

void ScanResultPageWdgt::EndDetailsListing()
{
    m_pItemStopButton->hide();
    m_pItemLoadProgress->hide();
    m_pRightTree->scrollToTop();
    gApp.RightPaneFillBusy = 0;
}

// A sort asked for by the header or by sortByColumn: rows of more than one
// hand-back run have their keys gathered in stretches, their order worked
// out on a worker thread and are handed back a run at a time, the events
// served meanwhile and the page busy as during a listing (a folder clicked
// meanwhile stays unlisted); a header click meanwhile is sorted by once
// this sort ends. Fewer rows, or rows asked to be sorted while a listing
// runs, are sorted at once.
void ScanResultPageWdgt::SortListedRows(int column, Qt::SortOrder order)
{
    MyRightTreeWidget &tree = *m_pRightTree;
    // Rows on their way out are not sorted: the next listing is sorted by
    // the header as it is then.
    if (gClearingDetailsRows)
        return;
    if (m_bSortingRows) {
        m_bSortAgain = true;
        return;
    }
    if (tree.topLevelItemCount() <= kHandBackRun || gApp.RightPaneFillBusy.load() || column < 0) {
        SortDetailsRows(tree, column, order);
        return;
    }
    m_bSortingRows = true;
    gApp.RightPaneFillBusy = 1;
    gPageState.ItemFillStopRequested = 0;
    QElapsedTimer stretch;
    while (true) {
        m_bSortAgain = false;
        const int count = tree.topLevelItemCount();
        DetailsSortKeys keys(column);
        keys.Reserve(count);
        QTreeWidgetItem *root = tree.invisibleRootItem();
        bool gathered = true;
        stretch.start();
        for (int i = 0; i < count; ++i) {
            if ((i & 1023) == 1023 && stretch.elapsed() >= kKeyStretchMs) {
                QCoreApplication::processEvents();
                // The rows cleared away meanwhile (the result freed).
                if (gPageState.CleaningFoundLists.load() || tree.topLevelItemCount() != count) {
                    gathered = false;
                    break;
                }
                stretch.restart();
            }
            keys.Add(*root->child(i));
        }
        if (gathered)
            PutListedRowsInOrder(tree, keys, order);
        if (!m_bSortAgain || gPageState.CleaningFoundLists.load())
            break;
        column = tree.header()->sortIndicatorSection();
        order = tree.header()->sortIndicatorOrder();
    }
    gApp.RightPaneFillBusy = 0;
    m_bSortingRows = false;
}

// --- Folder tree and File Type view -------------------------------------------------------------

void ScanResultPageWdgt::FillDetailsForFolderTree(QTreeWidgetItem *leftItem)
{
    if (!leftItem || !BeginDetailsListing())
        return;
    const quint32 folderId = leftItem->text(1).toUInt();
    const int fsKind = leftItem->text(8).toInt();
    gPageState.RightPaneFolderId = folderId;
    DetailsListing listing;
    listing.entries = ChildrenOf(folderId);
    listing.take = [folderId, fsKind](const FoundEntry &e) {
        return e.parentId != 0 && EntryMatchesSource(e, folderId, fsKind);
    };
    listing.spec = FolderTreeRowSpec;
    RunDetailsListing(listing);
    m_pItemStopButton->hide();
    m_pItemLoadProgress->hide();
    m_pRightTree->scrollToTop();
    for (int column : {2, 3, 5, 6, 9, 10, 11, 12, 13, 14, 15})
        m_pRightTree->setColumnHidden(column, true);
    if (!gApp.HashAlgorithmList.isEmpty() && gApp.HashDuringScanningOn)
        SetHashColumnWidths();
    gApp.RightPaneFillBusy = 0;
}

void ScanResultPageWdgt::FillDetailsForTypeFiles(quint32 folderId, quint32)
{
    if (!BeginDetailsListing())
        return;
    DetailsListing listing;
    {
        QMutexLocker lock(&gApp.FoundModelMutex);
        listing.entries = TypeFolderFiles(folderId);
    }
    listing.countTaken = true;
    listing.take = [](const FoundEntry &e) { return !IsFolderEntry(e); };
    listing.spec = [](const FoundEntry &e) {
        DetailsRowSpec spec;
        spec.listParent = e.typeParentId;
        spec.checkCode = e.typeMark;
        return spec;
    };
    RunDetailsListing(listing);
    EndDetailsListing();
}

void ScanResultPageWdgt::FillDetailsForTypeCategories(quint32 folderId, quint32)
{
    if (gApp.RightPaneFillBusy.load())
        return;
    ClearDetailsRows(*m_pRightTree);
    if (m_pRightTree->topLevelItemCount() > 0)
        m_pRightTree->clear();
    m_pRightTree->setIconSize(QSize(int(16 * gApp.UiScale), int(16 * gApp.UiScale)));
    ApplyDetailsTreeLook(*m_pRightTree);
    m_pRightTree->setSortingEnabled(false);
    QList<QTreeWidgetItem *> rows;
    for (const FoundEntry *e : ChildrenOf(folderId)) {
        if (!e || !IsFolderEntry(*e) || e->typeState != 1)
            continue;
        const QString name = e->name ? QString::fromUtf16(e->name).left(kMaxEntryNameUnits) : QString();
        MyRightTreeWidgetItem *row = TypeFolderRow(name, e->id, folderId);
        ApplyTypeFolderCheck(*row, e->typeMark);
        row->setText(DetailsFsKindColumn, QString::number(e->fsKind));
        rows << row;
    }
    m_pRightTree->addTopLevelItems(rows);
    m_pRightTree->setSortingEnabled(true);
}

void ScanResultPageWdgt::FillDetailsForTypeExtensions(quint32 folderId, quint32)
{
    if (gApp.RightPaneFillBusy.load())
        return;
    ClearDetailsRows(*m_pRightTree);
    if (m_pRightTree->topLevelItemCount() > 0)
        m_pRightTree->clear();
    m_pRightTree->setIconSize(QSize(int(16 * gApp.UiScale), int(16 * gApp.UiScale)));
    ApplyDetailsTreeLook(*m_pRightTree);
    m_pRightTree->setSortingEnabled(false);
    QList<quint32> folders;
    {
        QMutexLocker lock(&gApp.FoundModelMutex);
        folders = gApp.TypeCategoryExtensions.values(folderId);
    }
    QList<QTreeWidgetItem *> rows;
    for (const quint32 x : qAsConst(folders)) {
        MyRightTreeWidgetItem *row = TypeFolderRow(GetFileTypeName(x), x, folderId);
        // The extension folder's own entry: among the entries under its
        // parent, those with its id; the last one found wins.
        quint32 parent = 0;
        QList<FoundEntry *> siblings;
        if (gApp.ResultViewMode >= 1 && gApp.ResultViewMode <= 4) {
            QMutexLocker lock(&gApp.FoundModelMutex);
            parent = gApp.FoundParentIndex.value(x, 0);
            siblings = FoundChildren(parent);
        }
        const FoundEntry *own = nullptr;
        for (const FoundEntry *e : qAsConst(siblings)) {
            if (!e || e->id != x)
                continue;
            ApplyTypeFolderCheck(*row, e->typeMark);
            own = e;
        }
        if (own)
            row->setText(DetailsFsKindColumn, QString::number(own->fsKind));
        rows << row;
    }
    m_pRightTree->addTopLevelItems(rows);
    m_pRightTree->setSortingEnabled(true);
}

QString ScanResultPageWdgt::GetFileTypeName(quint32 id)
{
    return ::GetFileTypeName(id);
}

// --- Deleted, tag, folder-contents and root listings ------------------------------------------------

void ScanResultPageWdgt::FillDetailsForMemberList(QTreeWidget *leftTree, quint32 mode, quint32 folderId, int fsKind)
{
    if (!BeginDetailsListing())
        return;
    bool known = false;
    for (QTreeWidgetItemIterator it(leftTree); *it && !known; ++it)
        known = (*it)->text(1).toUInt() == folderId;
    if (!known)
        return;
    DetailsListing listing;
    listing.entries = ChildrenOf(folderId);
    listing.take = [mode, folderId, fsKind](const FoundEntry &e) {
        const bool member = mode == 3 ? e.inDeletedList != 0 : e.tagged != 0;
        return gApp.ResultViewMode == mode && member && e.parentId == folderId
               && EntryMatchesSource(e, folderId, fsKind);
    };
    listing.spec = [mode](const FoundEntry &e) {
        DetailsRowSpec spec;
        spec.kindPrefix = QStringLiteral("   ");
        spec.listParent = e.parentId;
        spec.checkCode = mode == 3 ? e.deletedMark : e.tagMark;
        return spec;
    };
    RunDetailsListing(listing);
    EndDetailsListing();
}

void ScanResultPageWdgt::FillDetailsForDeletedList(quint32 folderId, quint32 fsKind)
{
    FillDetailsForMemberList(m_pDeletedListTree, 3, folderId, int(fsKind));
}

void ScanResultPageWdgt::FillDetailsForTagList(quint32 folderId, quint32 fsKind)
{
    FillDetailsForMemberList(m_pTagListTree, 4, folderId, int(fsKind));
}

void ScanResultPageWdgt::FillDetailsForFolderContents(QTreeWidgetItem *leftItem)
{
    if (!leftItem || !BeginDetailsListing())
        return;
    const quint32 folderId = leftItem->text(1).toUInt();
    const int fsKind = leftItem->text(8).toInt();
    const int group = leftItem->text(7).toInt();
    const Qt::CheckState state = leftItem->checkState(0);
    gPageState.RightPaneFolderId = folderId;
    const quint32 mode = gApp.ResultViewMode;
    const Drive *drive = gApp.SelectedDrive;
    const bool wholeDisk = gApp.Product == 32 && drive && IsWholeDiskSource(drive->Kind);
    const auto matches = [=](const FoundEntry &e) {
        return wholeDisk || EntryMatchesSource(e, folderId, fsKind);
    };

    DetailsListing listing;
    listing.entries = ChildrenOf(folderId);
    listing.take = [=](const FoundEntry &e) {
        switch (mode) {
        case 1: return e.parentId != 0 && matches(e);
        case 2: return e.typeParentId != 0 && group >= 0 && group <= 2 && e.typeState == group + 1;
        case 3: return e.inDeletedList != 0 && e.parentId != 0 && matches(e);
        case 4: return e.tagged != 0 && e.parentId != 0 && matches(e);
        default: return false;
        }
    };
    // The opened folder's state is handed down to its contents.
    listing.spec = [this, mode, state](const FoundEntry &e) {
        DetailsRowSpec spec;
        spec.kindPrefix = QStringLiteral("   ");
        spec.listParent = mode == 2 ? e.typeParentId : e.parentId;
        quint8 *code = ListCheckByte(const_cast<FoundEntry &>(e), mode);
        if (code && state != Qt::PartiallyChecked) {
            const quint8 previous = *code;
            *code = state == Qt::Checked ? kMarkChecked : kMarkUnchecked;
            if (!IsFolderEntry(e))
                CountMarkedFile(const_cast<FoundEntry &>(e), mode, *code, previous);
        }
        spec.checkCode = code ? *code : 0;
        return spec;
    };
    RunDetailsListing(listing);
    UpdateHeaderCheckState();
    EndDetailsListing();
}

void ScanResultPageWdgt::FillDetailsForRoot()
{
    if (!m_pNormalListTree || m_pNormalListTree->topLevelItemCount() == 0)
        return;
    {
        QMutexLocker lock(&gApp.FoundModelMutex);
        if (gApp.FoundChildrenIndex.isEmpty())
            return;
    }
    QTreeWidgetItem *root = m_pNormalListTree->topLevelItem(0);
    if (!BeginDetailsListing())
        return;
    const quint32 folderId = root->text(1).toUInt();
    const int fsKind = root->text(8).toInt();
    gPageState.RightPaneFolderId = folderId;
    DetailsListing listing;
    listing.entries = ChildrenOf(folderId);
    listing.everyPosition = true;
    listing.followRows = true;
    listing.take = [folderId, fsKind](const FoundEntry &e) {
        return e.typeState != 1 && e.typeState != 2 && EntryMatchesSource(e, folderId, fsKind);
    };
    listing.spec = FolderTreeRowSpec;
    RunDetailsListing(listing);
    EndDetailsListing();
    // Every entry is marked when a scan ends: the box shows it whatever the
    // rows say (setting it emits no click, so nothing else changes). From
    // here on the header's box marks or clears the listed rows.
    if (!listing.entries.isEmpty()) {
        m_pRightTreeHeader->CheckBox()->setCheckState(Qt::Checked);
        m_pRightTreeHeader->CheckBox()->show();
    }
}

void ScanResultPageWdgt::UpdateHeaderCheckState()
{
    // The counts follow the rows as they change: no row is read here.
    const RowCheckCounts *counts = RowCheckCounts::Of(m_pRightTree);
    if (counts->Rows() == 0)
        return;
    m_pRightTreeHeader->CheckBox()->setCheckState(counts->Summary());
}
