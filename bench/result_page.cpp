// The scan result page with a large result (offscreen, printed, not a test).
//
// Road A: a worker adds 2,000,000 entries (50,000 folders of 19 files, as
// bench_model_insert, and one folder of 1,000,000 files) through
// AddFolderEntry and InsertFoundEntry into the page's feed and then raises
// the three end signals; the same insertion runs headless (its requests
// drained and dropped) in the same process. Printed: insertion time beside
// headless (target <= 1.5x), the time from the end signal until the folder
// tree shows its root expanded and every entry is marked (target <= 1.0 s),
// heap bytes per entry beside headless (target: the page adds <= 150), and
// the longest gap of a 10 ms GUI timer (target <= 200 ms). Then the folder
// of 1,000,000 files is listed in the details view and sorted by size:
// time per row, view memory per row (target <= 300 bytes, heap and resident
// size), the sort (target < 1 s) and the GUI timer's longest gap meanwhile,
// beside the floor: a plain QTreeView over a minimal item model of the same
// entries, laid out and sorted by size the same way. Last, 100,000 files are
// marked deleted (three in each of 16,667 small folders, 50,000 in the big
// folder) and the Deleted List button builds its list: the build's time
// (target < 5 s) and the process's peak resident size. Then 100 Find Next
// steps over the whole index with hits spread evenly: time per step
// (target < 100 ms). Last, the whole result
// is freed as leaving the page frees it: the time (target < 2 s), the GUI
// timer's longest gap and the heap left.
//
// Marks and moves on the listed big folder: a row click (target < 50 ms), a
// folder's check handed down to its 1,000,000 files (target < 1 s) beside a
// plain loop over the same entries, the left box and the header box as
// whole clicks (hand-down and listing again), revealing the deepest folder
// and a double click on a row (targets < 100 ms). Then the folder as tiles
// (icons view) and as a column listing: fill time, heap per item and a
// scroll step, each beside a plain QListView over a QStandardItemModel of
// as many items (the floor), with the ratio.
//
// Usage: result_page [--only SECTIONS] [folders [big-folder-files]]
//        (default 50000 1000000; the page is on screen during the insertion)
// SECTIONS: a comma list of listing, marks, moves, views, deleted, find,
// free (default all); the insertion always runs, and marks and moves list
// the big folder first.
//        result_page --ntfs [--page-only] [FOLDER [files folders size]]
//        result_page --save [FOLDER [files folders [largest]]]
//        result_page --export [FOLDER [files folders]]
//        result_page --export-model [folders [big-folder-files]]
//        result_page --entries [N [FOLDER [headless]]]   (default 1000000 /usr)
//        result_page --listing [IMAGE [folders [big-folder-files]]]   (default - 50 1000000)
// --listing runs the details listing of the big folder alone (the model
// built without the page), hidden and on screen, beside fls -r -p over
// IMAGE when given ("-" or "" for none).
// --entries adds N entries named as the files and folders under FOLDER
// (its list repeated under top folders of their own) headless, with the
// File Type filing, and prints the time, the heap per entry of each part of
// the model (records, names, each index) and the peak resident size; then
// through the page on screen (the folder tree), the deleted list of every
// tenth file (its build's longest GUI gap; then left for the folder tree
// and shown again by the list buttons, one folder unmarked first: each
// step's gap and whether the same items and marks came back) and the
// details rows of the fullest folder, each with its heap per entry and the
// peak resident size ("headless" stops before the page).
// The last tenth of the N entries (a million at most) are the files of one
// folder; with the page in place, the GUI thread's longest gap (a 10 ms
// timer) while the folder tree scrolls, that folder is listed, sorted by
// size and by name from the header and scrolled, the root's box unmarks and
// marks every entry, names are found, and the listed folder is left for a
// find's hit elsewhere and for the deleted list ("nogaps" leaves this out).
// --ntfs and --save run the roads of ResultPageRoads.h over an image kept
// in FOLDER (built there by make_ntfs_many.sh or make_fat_save_bench.sh
// with the other arguments when missing; default in $TMPDIR or /tmp);
// --page-only leaves fls out.
// --export exports the folder tree of a FAT32 image of many small files
// (make_fat_list_bench.sh) as the HTML file list beside fls -m's body file
// (ResultPageExport.h); --export-model exports road A's model the same way.
#include "BenchTiming.h"
#include "FileListEntries.h"
#include "ProcessStatus.h"
#include "ResultPageExport.h"
#include "ResultPageRoads.h"

#include "core/GlobalApp.h"
#include "core/ScrollBarStyleSheet.h"
#include "core/StartupChoices.h"
#include "app/Startup.h"
#include "model/FoundModel.h"
#include "model/ExtensionFolders.h"
#include "model/FileTypeView.h"
#include "ui/kit/FileMask.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/ResultViews.h"
#include "ui/kit/CustomHeader.h"
#include "ui/kit/ExtendedSmallMessageDlg.h"
#include "ui/kit/ResultItems.h"
#include "ui/results/LeftItemLookup.h"
#include "ui/results/ResultPageState.h"
#include "ui/results/FindFile.h"
#include "ui/results/ScanResultPageWdgt.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QMutexLocker>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QListView>
#include <QProcess>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeView>
#include <QTreeWidgetItemIterator>

#include <functional>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <tuple>

namespace {

// Road A's sections after the insertion, in the order they run.
const QStringList kSections = {QStringLiteral("listing"), QStringLiteral("marks"), QStringLiteral("moves"),
                               QStringLiteral("views"),   QStringLiteral("deleted"), QStringLiteral("find"),
                               QStringLiteral("free")};

// Heap in use, with the chunks of the model's pool (its records and names).
size_t HeapInUse()
{
    return mallinfo2().uordblks + gApp.FoundPool.ChunkBytes();
}

// The same with the large blocks that are mapped on their own (a view's
// row table of a million rows is one).
size_t HeapWithMappedBlocks()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd + gApp.FoundPool.ChunkBytes();
}

// The entries of one scan into `feed`; `drain` drops the requests as a GUI
// thread would take them (headless road). Returns the entry count.
quint32 Insert(FoundTreeFeed &feed, quint32 folders, quint32 bigFolderFiles, bool drain)
{
    CreateRootEntryAndItem(feed, RootKindNtfs);
    quint32 nextId = 16;
    quint32 count = 1;
    std::u16string name;
    const auto addFile = [&](quint32 parentId, int i) {
        FoundEntry file{};
        file.id = nextId++;
        file.parentId = parentId;
        file.fsKind = FsNtfs;
        file.attributes = kAttrFile;
        file.size = quint64(4096 + i);
        file.location = file.id;
        name = u"IMG_";
        for (char c : std::to_string(file.id))
            name += char16_t(c);
        name += u".JPG";
        InsertFoundEntry(feed, file, name, RootKindNtfs);
        ++count;
    };
    const auto addFolder = [&](quint32 parentId, quint32 index) {
        FoundEntry folder{};
        folder.id = nextId++;
        folder.parentId = parentId;
        folder.fsKind = FsNtfs;
        folder.attributes = kAttrFolder;
        folder.location = folder.id;
        AddFolderEntry(feed, folder, QStringLiteral("Folder %1").arg(index));
        ++count;
        return folder.id;
    };
    for (quint32 f = 0; f < folders; ++f) {
        const quint32 parentId = f == 0 ? 5 : 16 + ((f * 7919u) % f) * 20;
        const quint32 id = addFolder(parentId, f);
        for (int i = 0; i < 19; ++i)
            addFile(id, i);
        if (drain && (f & 1023) == 0)
            feed.TakeAll();
    }
    const quint32 big = addFolder(5, folders);
    for (quint32 i = 0; i < bigFolderFiles; ++i) {
        addFile(big, int(i % 1000));
        if (drain && (i & 65535) == 0)
            feed.TakeAll();
    }
    if (drain)
        feed.TakeAll();
    return count;
}

size_t ResidentBytes()
{
    long pages = 0, resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return size_t(resident) * size_t(sysconf(_SC_PAGESIZE));
}

// The least a view of the rows can cost: a flat model over the entries
// (name and size shown), sorted by size with a stable sort of the pointers.
class FloorModel : public QAbstractItemModel
{
public:
    explicit FloorModel(std::vector<const FoundEntry *> rows) : m_Rows(std::move(rows)) {}

    QModelIndex index(int row, int column, const QModelIndex &parent) const override
    {
        return parent.isValid() ? QModelIndex() : createIndex(row, column);
    }
    QModelIndex parent(const QModelIndex &) const override { return QModelIndex(); }
    int rowCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : int(m_Rows.size()); }
    int columnCount(const QModelIndex &) const override { return 18; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return QVariant();
        const FoundEntry *e = m_Rows[size_t(index.row())];
        if (index.column() == 0)
            return QString::fromUtf16(e->name);
        if (index.column() == 4)
            return QString::number(e->size);
        return QVariant();
    }
    void sort(int, Qt::SortOrder order) override
    {
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        const QModelIndexList before = persistentIndexList();
        std::vector<const FoundEntry *> old;
        if (!before.isEmpty())
            old = m_Rows;
        std::stable_sort(m_Rows.begin(), m_Rows.end(), [order](const FoundEntry *a, const FoundEntry *b) {
            return order == Qt::AscendingOrder ? a->size < b->size : b->size < a->size;
        });
        if (!before.isEmpty()) {
            QHash<const FoundEntry *, int> rowOf;
            for (size_t i = 0; i < m_Rows.size(); ++i)
                rowOf.insert(m_Rows[i], int(i));
            QModelIndexList after;
            for (const QModelIndex &i : before)
                after << createIndex(rowOf.value(old[size_t(i.row())]), i.column());
            changePersistentIndexList(before, after);
        }
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }

private:
    std::vector<const FoundEntry *> m_Rows;
};

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

bool AllMarked()
{
    for (FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
        if (e->treeMark != kMarkChecked)
            return false;
    }
    return true;
}

// Opens the deleted list as its button does and waits, the events running,
// until its filter has ended and it shows rows, or `limitSeconds` pass.
// Returns the seconds it took; `items` counts the rows of its tree and
// `longestGap`, when given, takes the longest stretch a 10 ms GUI timer
// waited meanwhile.
double ShowDeletedList(ScanResultPageWdgt *page, double limitSeconds, int &items, qint64 *longestGap = nullptr)
{
    gApp.DetailsViewActive = 1;
    qint64 gap = 0;
    QElapsedTimer tick;
    QTimer gapTimer;
    QObject::connect(&gapTimer, &QTimer::timeout, [&] { gap = std::max(gap, tick.restart()); });
    gapTimer.start(10);
    tick.start();
    const auto start = std::chrono::steady_clock::now();
    page->m_pDeletedListButton->click();
    while (page->m_pFileMask->isVisible() || page->m_DeletedFilterThread.isRunning()
           || page->m_pDeletedListTree->topLevelItemCount() == 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (Seconds(start) > limitSeconds)
            break;
    }
    const double seconds = Seconds(start);
    gap = std::max(gap, tick.elapsed());
    gapTimer.stop();
    if (longestGap)
        *longestGap = gap;
    items = 0;
    for (QTreeWidgetItemIterator it(page->m_pDeletedListTree); *it; ++it)
        ++items;
    return seconds;
}

// Set once the scan's end signals are sent (at g_endSignalAt): the part of
// the GUI timer's gaps from then on is the end's.
std::atomic<bool> g_endSignalSent{false};
std::chrono::steady_clock::time_point g_endSignalAt;
// Called once the end is seen done, before the bench's own checks.
std::function<void()> g_endShown;

// Inserts on a thread of its own, as a scan's thread does, then sends the
// scan's end signals, the events running meanwhile; returns once the root
// is shown expanded, the end handled (everything marked) and the root's
// rows listed, or after `limitSeconds`. `shownSeconds`: from the end signal
// to the root shown (-1 when it did not show, or not everything was
// marked: looked at afterwards, as a walk over millions of entries takes
// long). The page's own slots take the end signals first: the two
// connected here run after them.
double InsertThroughPage(ScanResultPageWdgt *page, const std::function<void()> &insert, double limitSeconds,
                         double &shownSeconds)
{
    std::atomic<bool> inserted{false};
    bool endHandled = false;
    bool rootListed = false;
    const QMetaObject::Connection endConnection = QObject::connect(
        page, &ScanResultPageWdgt::HideMacFileSysWidget, page, [&] { endHandled = true; }, Qt::QueuedConnection);
    const QMetaObject::Connection rootConnection = QObject::connect(
        page, &ScanResultPageWdgt::ShowRootChildItems, page, [&] { rootListed = true; }, Qt::QueuedConnection);
    std::chrono::steady_clock::time_point endSignal;
    double insertSeconds = 0;
    QThread *worker = QThread::create([&] {
        const auto begin = std::chrono::steady_clock::now();
        insert();
        insertSeconds = Seconds(begin);
        endSignal = std::chrono::steady_clock::now();
        g_endSignalAt = endSignal;
        g_endSignalSent = true;
        emit page->HideMacFileSysWidget(QString());
        emit page->SetExpandedTree();
        emit page->ShowRootChildItems(true);
        inserted = true;
    });
    const auto start = std::chrono::steady_clock::now();
    worker->start();
    shownSeconds = -1;
    while (true) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!inserted)
            continue;
        QTreeWidgetItem *root = page->m_pNormalListTree->topLevelItem(0);
        if (root && root->isExpanded() && endHandled && rootListed && !page->EndOfScanPending()) {
            shownSeconds = Seconds(endSignal);
            if (g_endShown)
                g_endShown();
            if (!AllMarked())
                shownSeconds = -1;
            break;
        }
        if (Seconds(start) > limitSeconds)
            break;
    }
    worker->wait();
    delete worker;
    QObject::disconnect(endConnection);
    QObject::disconnect(rootConnection);
    return insertSeconds;
}

double Ms(std::chrono::steady_clock::time_point since)
{
    return Seconds(since) * 1000.0;
}

// A left-box click as the tree delivers it: the box changed, then the click.
double ClickLeftBox(ScanResultPageWdgt *page, QTreeWidgetItem *item, Qt::CheckState state)
{
    item->setCheckState(0, state);
    const auto start = std::chrono::steady_clock::now();
    emit page->m_pNormalListTree->itemClicked(item, 0);
    return Seconds(start);
}

// `count` rows through `view` scrolled a page at a time, each step painted:
// milliseconds per step.
double ScrollSteps(QAbstractItemView *view, int count)
{
    QScrollBar *bar = view->verticalScrollBar()->maximum() > 0 ? view->verticalScrollBar()
                                                               : view->horizontalScrollBar();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
        bar->setValue(bar->value() + std::max(1, bar->pageStep()));
        view->viewport()->repaint();
    }
    return Ms(start) / count;
}

struct ViewFigures
{
    double fillSeconds = 0;
    double bytesPerItem = 0;
    double scrollMs = 0;
    int items = 0;
};

// The floor: a plain QListView of `count` checkable items with one shared
// icon, in the same mode and sizes as the page's view.
ViewFigures PlainListView(int count, bool icons)
{
    ViewFigures f;
    malloc_trim(0);
    const size_t before = HeapInUse();
    const auto start = std::chrono::steady_clock::now();
    QListView view;
    view.resize(900, 600);
    QStandardItemModel model;
    QPixmap picture(icons ? 62 : 16, icons ? 62 : 16);
    picture.fill(Qt::gray);
    const QIcon icon(picture);
    view.setViewMode(icons ? QListView::IconMode : QListView::ListMode);
    view.setIconSize(icons ? QSize(62, 62) : QSize(16, 16));
    view.setGridSize(icons ? QSize(100, 90) : QSize(300, 22));
    view.setWrapping(true);
    view.setUniformItemSizes(true);
    view.setMovement(QListView::Static);
    view.setFlow(icons ? QListView::LeftToRight : QListView::TopToBottom);
    QList<QStandardItem *> items;
    items.reserve(count);
    for (int i = 0; i < count; ++i) {
        auto *item = new QStandardItem(icon, QStringLiteral("IMG_%1.JPG").arg(i));
        item->setCheckable(true);
        item->setCheckState(Qt::Checked);
        items.append(item);
    }
    model.invisibleRootItem()->appendRows(items);
    view.setModel(&model);
    view.show();
    QCoreApplication::processEvents();
    view.viewport()->repaint();
    f.fillSeconds = Seconds(start);
    f.items = model.rowCount();
    f.bytesPerItem = double(HeapInUse() - before) / std::max(1, f.items);
    f.scrollMs = ScrollSteps(&view, 20);
    return f;
}

// The listed folder in the page's icons (view 1) or column (view 2) view.
ViewFigures PageView(ScanResultPageWdgt *page, int view)
{
    ViewFigures f;
    page->m_pThumbList->clear();
    malloc_trim(0);
    const size_t before = HeapInUse();
    const auto start = std::chrono::steady_clock::now();
    if (view == 1)
        page->OnThumbViewClicked();
    else
        page->OnColumnViewClicked();
    QCoreApplication::processEvents();
    page->m_pThumbList->viewport()->repaint();
    f.fillSeconds = Seconds(start);
    f.items = page->m_pThumbList->count();
    f.bytesPerItem = double(HeapInUse() - before) / std::max(1, f.items);
    f.scrollMs = ScrollSteps(page->m_pThumbList, 20);
    return f;
}

// Road A's entries through a fresh page until its root shows, then the
// folder tree exported as the HTML file list into `folder`.
int ExportModelRoad(quint32 folders, quint32 bigFiles, const QString &folder)
{
    ClearFoundModel();
    auto *page = new ScanResultPageWdgt;
    page->InitScanView();
    page->SelectInitialListMode();
    const quint32 entries = Insert(page->TreeFeed(), folders, bigFiles, false);
    emit page->HideMacFileSysWidget(QString());
    emit page->SetExpandedTree();
    emit page->ShowRootChildItems(true);
    roads::Wait([&] {
        QTreeWidgetItem *root = page->m_pNormalListTree->topLevelItem(0);
        return root && root->isExpanded();
    });
    QDir().mkpath(folder);
    const QString list = folder + QStringLiteral("/list.htm");
    const roads::ExportFigures first = roads::ExportThroughPage(page, list);
    const roads::ExportFigures second = roads::ExportThroughPage(page, list);
    QFile::remove(list);
    delete page;
    ClearFoundModel();
    std::printf("road A's model (%u entries): export through the page %d folders, %.1f MB in %.3f s and %.3f s, "
                "%.1f MB/s at best (dates \"--\": the model has no source drive)\n",
                entries, first.folders, first.bytes / 1e6, first.seconds, second.seconds,
                std::max(first.MegabytesPerSecond(), second.MegabytesPerSecond()));
    return first.seconds > 0 ? 0 : 1;
}


// --- The big folder in the details view ---------------------------------------------------------

struct ListingFigures
{
    int rows = 0;
    double listSeconds = 0;
    qint64 longestGap = 0;  // of a 10 ms GUI timer, the listing's last stretch included
    double rowBytes = 0;    // heap with mapped blocks
    double rowResident = 0;
    double sortSeconds = 0; // by size
    double floorRowBytes = 0;
    double floorRowResident = 0;
    double floorLayoutSeconds = 0; // the floor view laying its rows out once
    double floorSortSeconds = 0;
};

// Lists the folder `bigId` in the page's details view until the listing
// ends, a 10 ms GUI timer running meanwhile, then sorts it by size; beside
// the floor: a plain QTreeView over a minimal model of the same entries,
// laid out and sorted by size the same way.
ListingFigures ListBigFolder(ScanResultPageWdgt *page, quint32 bigId)
{
    ListingFigures f;
    malloc_trim(0);
    const size_t beforeListing = HeapWithMappedBlocks();
    const size_t residentBeforeListing = ResidentBytes();
    QTreeWidgetItem bigFolder;
    bigFolder.setText(1, QString::number(bigId));
    bigFolder.setText(8, QString::number(FsNtfs));
    QElapsedTimer tick;
    QTimer gapTimer;
    QObject::connect(&gapTimer, &QTimer::timeout, [&] { f.longestGap = std::max(f.longestGap, tick.restart()); });
    tick.start();
    gapTimer.start(10);
    const auto listStart = std::chrono::steady_clock::now();
    page->FillDetailsForFolderTree(&bigFolder);
    f.listSeconds = Seconds(listStart);
    // The timer's next tick measures the gap of the listing's last stretch.
    QThread::msleep(15);
    QCoreApplication::processEvents();
    gapTimer.stop();
    // The view lays its rows out as it would when shown; what the listing
    // freed goes back before the resident size is read.
    page->m_pRightTree->doItemsLayout();
    malloc_trim(0);
    f.rows = page->m_pRightTree->topLevelItemCount();
    if (f.rows) {
        f.rowBytes = double(HeapWithMappedBlocks() - beforeListing) / double(f.rows);
        f.rowResident = double(qint64(ResidentBytes()) - qint64(residentBeforeListing)) / double(f.rows);
    }
    const auto sortStart = std::chrono::steady_clock::now();
    page->m_pRightTree->sortByColumn(4, Qt::AscendingOrder);
    f.sortSeconds = Seconds(sortStart);

    QList<FoundEntry *> entries;
    {
        QMutexLocker lock(&gApp.FoundModelMutex);
        entries = gApp.FoundChildrenIndex.values(bigId);
    }
    malloc_trim(0);
    const size_t heapBefore = HeapWithMappedBlocks();
    const size_t residentBefore = ResidentBytes();
    std::vector<const FoundEntry *> bigRows(entries.cbegin(), entries.cend());
    const size_t floorRows = bigRows.size();
    FloorModel model(std::move(bigRows));
    QTreeView view;
    view.setUniformRowHeights(true);
    view.setModel(&model);
    const auto layoutStart = std::chrono::steady_clock::now();
    view.doItemsLayout();
    f.floorLayoutSeconds = Seconds(layoutStart);
    malloc_trim(0);
    if (floorRows) {
        f.floorRowBytes = double(HeapWithMappedBlocks() - heapBefore) / double(floorRows);
        f.floorRowResident = double(qint64(ResidentBytes()) - qint64(residentBefore)) / double(floorRows);
    }
    const auto floorStart = std::chrono::steady_clock::now();
    view.sortByColumn(4, Qt::AscendingOrder);
    f.floorSortSeconds = Seconds(floorStart);
    return f;
}

void PrintListing(const ListingFigures &f)
{
    std::printf("details listing of the big folder: %d rows in %.3f s, %.2f us per row, longest GUI gap %lld ms "
                "(target <= 200)\n",
                f.rows, f.listSeconds, f.rows ? f.listSeconds * 1e6 / f.rows : 0.0,
                static_cast<long long>(f.longestGap));
    std::printf("floor (QTreeView over a minimal model of the same rows): %.0f bytes per row heap, %.0f resident, "
                "one layout of its rows %.3f s\n",
                f.floorRowBytes, f.floorRowResident, f.floorLayoutSeconds);
    std::printf("details rows: %.0f bytes per row heap, %.0f resident (target <= 300), %.2f x the floor's heap\n",
                f.rowBytes, f.rowResident, f.floorRowBytes > 0 ? f.rowBytes / f.floorRowBytes : 0.0);
    std::printf("sort of the listing by size: %.3f s (target < 1.0), floor %.3f s, ratio %.2f\n", f.sortSeconds,
                f.floorSortSeconds, f.floorSortSeconds > 0 ? f.sortSeconds / f.floorSortSeconds : 0.0);
}

// The lines `program args` writes and the time it takes; -1 s when it fails.
std::pair<qint64, double> CountedRun(const QString &program, const QStringList &args)
{
    QProcess run;
    run.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    run.start(program, args);
    qint64 lines = 0;
    char buffer[65536];
    while (run.state() != QProcess::NotRunning || run.bytesAvailable() > 0) {
        if (!run.bytesAvailable() && !run.waitForReadyRead(1000) && run.state() == QProcess::NotRunning)
            break;
        for (qint64 n; (n = run.read(buffer, sizeof buffer)) > 0;)
            lines += std::count(buffer, buffer + n, '\n');
    }
    run.waitForFinished(-1);
    const bool ok = run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0;
    return {lines, ok ? timer.nsecsElapsed() / 1e9 : -1.0};
}

// The listing alone (--listing): the model of `folders` small folders and
// the big folder built without the page, the big folder listed and sorted
// as above, then listed again with the page on screen; with an NTFS image,
// `fls -r -p`'s time per entry over it beside the listing's per row.
int ListingRoad(quint32 folders, quint32 bigFiles, const QString &image)
{
    ClearFoundModel();
    {
        FoundTreeFeed feed;
        Insert(feed, folders, bigFiles, true);
    }
    auto *page = new ScanResultPageWdgt;
    page->InitScanView();
    page->SelectInitialListMode();
    const quint32 bigId = 16 + folders * 20;
    const ListingFigures hidden = ListBigFolder(page, bigId);
    std::printf("entries: one folder of %u files (and %u folders of 19 files)\n", bigFiles, folders);
    PrintListing(hidden);

    page->m_pRightTree->clear();
    page->resize(1200, 800);
    page->show();
    QCoreApplication::processEvents();
    page->m_pRightTree->sortByColumn(0, Qt::AscendingOrder);
    const ListingFigures shown = ListBigFolder(page, bigId);
    std::printf("with the page on screen (the view %s): listing %.3f s, %.2f us per row, longest GUI gap %lld ms; "
                "the floor's one layout %.3f s\n",
                page->m_pRightTree->isVisible() ? "shown, laying its rows out" : "NOT shown", shown.listSeconds, shown.rows ? shown.listSeconds * 1e6 / shown.rows : 0.0,
                static_cast<long long>(shown.longestGap), shown.floorLayoutSeconds);
    page->hide();
    std::fflush(stdout);
    if (!image.isEmpty()) {
        const auto [lines, seconds] = CountedRun(QStringLiteral("fls"), {QStringLiteral("-r"), QStringLiteral("-p"), image});
        const double perEntry = lines > 0 && seconds > 0 ? seconds * 1e6 / double(lines) : 0.0;
        const double perRow = hidden.rows ? hidden.listSeconds * 1e6 / hidden.rows : 0.0;
        std::printf("fls -r -p %s: %lld entries in %.3f s, %.2f us per entry; listing %.2f us per row, ratio %.2f "
                    "(target <= 1)\n",
                    qPrintable(image), static_cast<long long>(lines), seconds, perEntry, perRow,
                    perEntry > 0 ? perRow / perEntry : 0.0);
    }
    page->m_pRightTree->clear();
    delete page;
    ClearFoundModel();
    return 0;
}

} // namespace

// --- Road E: N entries with the names of a real file list --------------------

using filelist::InsertCopies;
using filelist::ReadFileList;
using filelist::TemplateEntry;

qint64 PeakResidentKb()
{
    return StatusKb("VmHWM:");
}

// Heap bytes an index gives back when emptied.
template <typename Index>
size_t HeapOfIndex(Index &index)
{
    const size_t before = HeapWithMappedBlocks();
    index.clear();
    return before - std::min(before, HeapWithMappedBlocks());
}

struct GapFigures
{
    double seconds = -1;  // from the action's start until `done` held; -1 when it did not
    qint64 longestGap = 0; // of a 10 ms GUI timer, the action's own call included
};

// Runs `action` on the GUI thread, then the events until `done` holds (an
// hour at most), a 10 ms GUI timer measuring the longest stretch the
// thread did not come back to its event loop.
GapFigures WatchGaps(const std::function<void()> &action, const std::function<bool()> &done)
{
    GapFigures f;
    QElapsedTimer tick;
    QTimer gapTimer;
    QObject::connect(&gapTimer, &QTimer::timeout, [&] { f.longestGap = std::max(f.longestGap, tick.restart()); });
    gapTimer.start(10);
    tick.start();
    const auto start = std::chrono::steady_clock::now();
    action();
    while (true) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (done()) {
            f.seconds = Seconds(start);
            break;
        }
        if (Seconds(start) > 3600)
            break;
    }
    // The last stretch, from the timer's last tick until the end was seen.
    f.longestGap = std::max(f.longestGap, tick.elapsed());
    gapTimer.stop();
    return f;
}

// The items of `tree` and how many of them are checked.
std::pair<int, int> ItemsAndChecked(QTreeWidget *tree)
{
    int items = 0;
    int checked = 0;
    for (QTreeWidgetItemIterator it(tree); *it; ++it, ++items)
        checked += (*it)->checkState(0) == Qt::Checked;
    return {items, checked};
}

// The deleted list left for the folder tree and shown again by their
// buttons, one of its folders unmarked first: each step's time and the
// GUI thread's longest gap, the heap the hidden list keeps, and whether
// the list came back with the same items and marks.
void LeaveAndReturnToDeletedList(ScanResultPageWdgt *page, double entries)
{
    QTreeWidget *deleted = page->m_pDeletedListTree;
    QTreeWidgetItem *last = nullptr;
    for (QTreeWidgetItemIterator it(deleted); *it; ++it)
        last = *it;
    if (!last)
        return;
    last->setCheckState(0, Qt::Unchecked);
    last->setText(5, QStringLiteral("0"));
    const std::pair<int, int> before = ItemsAndChecked(deleted);
    const GapFigures leave = WatchGaps([&] { page->m_pClassicListButton->click(); },
                                       [&] { return gApp.ResultViewMode == 1 && !gApp.RightPaneFillBusy.load(); });
    const GapFigures back = WatchGaps([&] { page->m_pDeletedListButton->click(); },
                                      [&] {
                                          return gApp.ResultViewMode == 3 && !page->m_pFileMask->isVisible()
                                                 && !page->m_DeletedFilterThread.isRunning()
                                                 && !gApp.RightPaneFillBusy.load()
                                                 && deleted->topLevelItemCount() > 0;
                                      });
    const std::pair<int, int> after = ItemsAndChecked(deleted);
    malloc_trim(0);
    std::printf("deleted list left for the folder tree: %.3f s, longest GUI gap %lld ms; shown again: %.3f s, "
                "longest GUI gap %lld ms; %d items, %d checked (before leaving %d, %d): %s; heap now %.0f bytes "
                "per entry\n",
                leave.seconds, static_cast<long long>(leave.longestGap), back.seconds,
                static_cast<long long>(back.longestGap), after.first, after.second, before.first, before.second,
                after == before ? "the same" : "NOT the same", double(HeapWithMappedBlocks()) / entries);
    std::fflush(stdout);
}

// `steps` page steps down `view`, each painted: the longest step.
qint64 LongestScrollStep(QAbstractItemView *view, int steps)
{
    QScrollBar *bar = view->verticalScrollBar();
    bar->setValue(0);
    QCoreApplication::processEvents();
    qint64 longest = 0;
    for (int i = 0; i < steps; ++i) {
        QElapsedTimer step;
        step.start();
        bar->setValue(bar->value() + std::max(1, bar->pageStep()));
        view->viewport()->repaint();
        QCoreApplication::processEvents();
        longest = std::max(longest, step.elapsed());
    }
    return longest;
}

bool DetailsRowsInOrder(QTreeWidget *tree, int column, Qt::SortOrder order)
{
    const int rows = tree->topLevelItemCount();
    const bool bySize = column == DetailsSizeColumn;
    for (int i = 1; i < rows; ++i) {
        const QTreeWidgetItem *a = tree->topLevelItem(i - 1);
        const QTreeWidgetItem *b = tree->topLevelItem(i);
        if (order == Qt::DescendingOrder)
            std::swap(a, b);
        const bool wrong = bySize ? b->text(DetailsByteCountColumn).toULongLong() < a->text(DetailsByteCountColumn).toULongLong()
                                  : b->text(column).toLower() < a->text(column).toLower();
        if (wrong)
            return false;
    }
    return true;
}

// The big folder listed in the details view, then left for a find's hit in
// another folder (the hit shown as a find shows it) and, listed again, for
// the deleted list by its button: each step's time, the GUI thread's
// longest gap and the rows the pane holds afterwards. The folder tree is
// shown again at the end.
void LeaveListedBigFolder(ScanResultPageWdgt *page, quint32 bigId, quint32 bigFiles)
{
    QTreeWidget *left = page->m_pNormalListTree;
    QTreeWidget *right = page->m_pRightTree;
    const auto listBig = [&] {
        QTreeWidgetItem *bigItem = LookUpLeftItem(left, bigId);
        if (!bigItem)
            return false;
        WatchGaps(
            [&] {
                left->setCurrentItem(bigItem);
                emit left->itemClicked(bigItem, 0);
            },
            [&] { return !gApp.RightPaneFillBusy.load() && right->topLevelItemCount() >= int(bigFiles); });
        return true;
    };
    FoundEntry *hit = nullptr;
    for (FoundEntry *e = gApp.FoundListHead; e && !hit; e = e->next) {
        if ((e->attributes & kAttrFile) && e->parentId != bigId && e->parentId > 16 && LookUpLeftItem(left, e->parentId))
            hit = e;
    }
    // The road before left the deleted list shown (the mode set to the
    // folder tree's by hand): it is left by the button, as a user would.
    if (page->m_pDeletedListTree->isVisible()) {
        gApp.ResultViewMode = 3;
        WatchGaps([&] { page->m_pClassicListButton->click(); },
                  [&] { return gApp.ResultViewMode == 1 && !gApp.RightPaneFillBusy.load(); });
    }
    if (!hit || !listBig())
        return;
    FindFile finder;
    const GapFigures find = WatchGaps([&] { finder.ShowFoundEntry(hit); },
                                      [&] { return !gApp.RightPaneFillBusy.load(); });
    std::printf("from the listed big folder to a find's hit in a folder of its own: %.3f s, longest GUI gap %lld ms "
                "(target <= 100), %d rows shown\n",
                find.seconds, static_cast<long long>(find.longestGap), right->topLevelItemCount());
    std::fflush(stdout);
    if (!listBig())
        return;
    // Where the longest gap began: before the wait dialog showed (the pane's
    // rows going), under it (the list made again) or after it.
    const char *phases[] = {"before the wait dialog", "under the wait dialog", "after it"};
    int phase = 0;
    int longestPhase = 0;
    qint64 longestPhaseGap = 0;
    QElapsedTimer phaseTick;
    QTimer phaseTimer;
    QObject::connect(&phaseTimer, &QTimer::timeout, [&] {
        const qint64 gap = phaseTick.restart();
        if (gap > longestPhaseGap) {
            longestPhaseGap = gap;
            longestPhase = phase;
        }
        if (page->m_pFileMask->isVisible())
            phase = 1;
        else if (phase == 1)
            phase = 2;
    });
    phaseTick.start();
    phaseTimer.start(10);
    const GapFigures deleted = WatchGaps([&] { page->m_pDeletedListButton->click(); },
                                         [&] {
                                             return gApp.ResultViewMode == 3 && !page->m_pFileMask->isVisible()
                                                    && !page->m_DeletedFilterThread.isRunning()
                                                    && !gApp.RightPaneFillBusy.load();
                                         });
    phaseTimer.stop();
    std::printf("from the listed big folder to the deleted list: %.3f s, longest GUI gap %lld ms (target <= 100; "
                "%s), %d rows shown\n",
                deleted.seconds, static_cast<long long>(deleted.longestGap), phases[longestPhase],
                right->topLevelItemCount());
    std::fflush(stdout);
    WatchGaps([&] { page->m_pClassicListButton->click(); },
              [&] { return gApp.ResultViewMode == 1 && !gApp.RightPaneFillBusy.load(); });
}

// The page with everything in place: the folder tree scrolled, the folder
// `bigId` of `bigFiles` files listed, sorted by name and by size and
// scrolled, every entry unmarked and marked again by the root's box, and
// names found; each with the GUI thread's longest gap (target <= 100 ms).
void ResponsivenessRoad(ScanResultPageWdgt *page, quint32 bigId, quint32 bigFiles)
{
    gApp.ResultViewMode = 1;
    gApp.DetailsViewActive = 1;
    QCoreApplication::processEvents();
    QTreeWidget *left = page->m_pNormalListTree;
    // The first copy's folders opened at once, as a user browsing them.
    QAbstractItemModel *leftModel = left->model();
    const QModelIndex firstCopy = leftModel->index(0, 0, leftModel->index(0, 0));
    if (firstCopy.isValid())
        left->expandRecursively(firstCopy);
    left->resizeColumnToContents(0);
    QCoreApplication::processEvents();
    const qint64 leftStep = LongestScrollStep(left, 50);
    std::printf("folder tree scrolled 50 pages (%d items in the tree): longest step %lld ms (target <= 100)\n",
                [&] {
                    int n = 0;
                    for (QTreeWidgetItemIterator it(left); *it; ++it)
                        ++n;
                    return n;
                }(),
                static_cast<long long>(leftStep));
    std::fflush(stdout);

    // The big folder clicked in the folder tree.
    QTreeWidgetItem *bigItem = LookUpLeftItem(left, bigId);
    if (!bigItem) {
        std::printf("the big folder has no item in the folder tree\n");
        return;
    }
    QTreeWidget *right = page->m_pRightTree;
    const GapFigures listing = WatchGaps(
        [&] {
            left->setCurrentItem(bigItem);
            emit left->itemClicked(bigItem, 0);
        },
        [&] { return !gApp.RightPaneFillBusy.load() && right->topLevelItemCount() >= int(bigFiles); });
    std::printf("big folder clicked: %d rows listed in %.3f s, longest GUI gap %lld ms; peak resident %lld MB\n",
                right->topLevelItemCount(), listing.seconds, static_cast<long long>(listing.longestGap),
                static_cast<long long>(PeakResidentKb() / 1024));
    std::fflush(stdout);

    const auto sortBy = [&](int column, Qt::SortOrder order, const char *what) {
        const GapFigures sort = WatchGaps([&] { right->header()->setSortIndicator(column, order); },
                                          [&] { return !gApp.RightPaneFillBusy.load() && right->topLevelItemCount() >= int(bigFiles); });
        const bool inOrder = DetailsRowsInOrder(right, column, order);
        std::printf("sort of the %d rows by %s (header click): %.3f s, longest GUI gap %lld ms (target <= 100), %s; "
                    "peak resident %lld MB\n",
                    right->topLevelItemCount(), what, sort.seconds, static_cast<long long>(sort.longestGap),
                    inOrder ? "in order" : "NOT in order", static_cast<long long>(PeakResidentKb() / 1024));
        std::fflush(stdout);
    };
    sortBy(DetailsSizeColumn, Qt::DescendingOrder, "size, descending");
    sortBy(DetailsNameColumn, Qt::DescendingOrder, "name, descending");
    sortBy(DetailsNameColumn, Qt::AscendingOrder, "name, ascending");
    const qint64 rightStep = LongestScrollStep(right, 50);
    std::printf("details listing scrolled 50 pages: longest step %lld ms (target <= 100)\n",
                static_cast<long long>(rightStep));
    std::fflush(stdout);

    // Every entry unmarked, then marked, by the root's box.
    QTreeWidgetItem *root = left->topLevelItem(0);
    for (const bool on : {false, true}) {
        const GapFigures mark = WatchGaps(
            [&] {
                root->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
                emit left->itemClicked(root, 0);
            },
            [&] { return !gApp.CheckPropagationBusy.load() && !gApp.RightPaneFillBusy.load(); });
        quint32 wrong = 0;
        for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
            wrong += (e->treeMark == kMarkChecked) != on;
        std::printf("root box %s: %.3f s, longest GUI gap %lld ms (target <= 100), %u entries not %s; peak resident "
                    "%lld MB\n",
                    on ? "checked (mark all)" : "unchecked", mark.seconds, static_cast<long long>(mark.longestGap),
                    wrong, on ? "marked" : "unmarked", static_cast<long long>(PeakResidentKb() / 1024));
        std::fflush(stdout);
    }

    // Find by name: a name no entry holds (the whole walk), then one the
    // big folder's last file holds.
    gApp.DetailsViewActive = 0;
    for (const QString &text : {QStringLiteral("no such name 7f3a"), QString::fromUtf16(filelist::kBigFolderLastName)}) {
        FindFile finder;
        bool ended = false;
        QObject::connect(&finder, &FindFile::ShowFindNext, [&] { ended = true; });
        QObject::connect(&finder, &FindFile::ClearSearchBox, [&] { ended = true; });
        const GapFigures find = WatchGaps([&] { finder.FindFirst(text); }, [&] { return ended; });
        std::printf("find \"%s\": %s in %.3f s, longest GUI gap %lld ms (target <= 100)\n", qPrintable(text),
                    finder.Found() ? "found" : "not found", find.seconds, static_cast<long long>(find.longestGap));
        std::fflush(stdout);
    }
    gApp.DetailsViewActive = 1;
    LeaveListedBigFolder(page, bigId, bigFiles);
}

int EntriesRoad(quint32 total, const QString &top, const QStringList &only)
{
    const std::vector<TemplateEntry> list = ReadFileList(top, std::min<quint32>(total, 2000000));
    if (list.empty()) {
        std::fprintf(stderr, "no entries under %s\n", qPrintable(top));
        return 1;
    }
    size_t nameUnits = 0;
    quint32 templateFolders = 0;
    std::vector<quint32> children(list.size() + 1, 0);
    for (const TemplateEntry &t : list) {
        nameUnits += t.name.size();
        templateFolders += t.folder ? 1 : 0;
        ++children[size_t(t.parent + 1)];
    }
    // One folder of a tenth of the entries, at most a million files: the
    // folder a user sorts, scrolls and finds in.
    const quint32 bigFiles = std::min<quint32>(1000000, total / 10);
    std::printf("entries: %u, copies of the %zu entries under %s (%u folders, names of %.1f units on average), "
                "then one folder of %u files\n",
                total, list.size(), qPrintable(top), templateFolders, double(nameUnits) / double(list.size()),
                bigFiles);
    std::fflush(stdout);

    // Headless, with the File Type filing, and what each part holds.
    ClearFoundModel();
    malloc_trim(0);
    const size_t heapStart = HeapWithMappedBlocks();
    const qint64 peakStart = PeakResidentKb();
    const qint64 residentStart = StatusKb("VmRSS:");
    ExtensionFolderList typeFolders;
    auto start = std::chrono::steady_clock::now();
    quint32 entries = 0;
    double typeSeconds = 0;
    {
        FoundTreeFeed feed;
        entries = InsertCopies(feed, list, total, true, typeFolders, &typeSeconds, RootKindNtfs, bigFiles);
    }
    const double headlessSeconds = Seconds(start);
    const size_t heapModel = HeapWithMappedBlocks() - heapStart;
    const qint64 residentModel = StatusKb("VmRSS:") - residentStart;
    const qint64 peakModel = PeakResidentKb();
    size_t recordBytes = 0, nameBytes = 0, records = 0;
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
        ++records;
        // A pooled record takes its 128 bytes and its name the rest of its
        // 8-aligned piece; a heap one its blocks with the allocator's header.
        const bool pooled = gApp.FoundPool.Holds(e);
        recordBytes += pooled ? sizeof(FoundEntry) : malloc_usable_size(const_cast<FoundEntry *>(e)) + sizeof(size_t);
        if (!e->name)
            continue;
        if (gApp.FoundPool.Holds(e->name)) {
            const size_t piece = (sizeof(FoundEntry) + (GetEntryNameLength(e->name) + 1) * sizeof(char16_t) + 7) & ~size_t(7);
            nameBytes += piece - sizeof(FoundEntry);
        } else {
            nameBytes += malloc_usable_size(e->name) + sizeof(size_t);
        }
    }
    const double n = double(entries);
    std::printf("insertion (headless, File Type filing included): %.3f s, %.0f entries/s; File Type filing %.3f s "
                "(load %s)\n",
                headlessSeconds, n / headlessSeconds, typeSeconds, qPrintable(MachineLoad()));
    std::printf("model heap per entry: %.0f bytes (resident %.0f); peak resident %lld MB (%lld MB before)\n",
                double(heapModel) / n, double(residentModel) * 1024.0 / n, static_cast<long long>(peakModel / 1024),
                static_cast<long long>(peakStart / 1024));
    {
        QMutexLocker lock(&gApp.FoundModelMutex);
        // The parents first: most of them are kept beside the id index's nodes.
        const size_t parents = HeapOfIndex(gApp.FoundParentIndex);
        const size_t ids = HeapOfIndex(gApp.FoundIdIndex);
        const size_t childrenIndex = HeapOfIndex(gApp.FoundChildrenIndex);
        const size_t rawKeys = HeapOfIndex(gApp.FoundRawKeyIndex);
        const size_t filed = HeapOfIndex(gApp.TypeFiledFiles);
        const size_t known = ids + childrenIndex + filed + parents + rawKeys + recordBytes + nameBytes;
        std::printf("  per entry: records %.0f (%zu records, %zu bytes each with the allocator's header or in the pool), names %.0f, "
                    "id index %.0f, children index %.0f, File Type lists %.0f, parent index %.0f, raw key index %.0f, "
                    "the rest %.0f\n",
                    double(recordBytes) / n, records, records ? recordBytes / records : 0, double(nameBytes) / n,
                    double(ids) / n, double(childrenIndex) / n, double(filed) / n, double(parents) / n,
                    double(rawKeys) / n,
                    (double(heapModel) - double(known)) / n);
    }
    std::fflush(stdout);
    ClearFoundModel();
    typeFolders.Clear();
    malloc_trim(0);
    if (only.contains(QLatin1String("headless")))
        return 0;

    // Through the page, on screen.
    auto *page = new ScanResultPageWdgt;
    page->InitScanView();
    page->SelectInitialListMode();
    page->resize(1200, 800);
    page->show();
    QCoreApplication::processEvents();
    const size_t heapPage = HeapWithMappedBlocks();
    qint64 longestGap = 0;
    qint64 longestEndGap = 0;
    QElapsedTimer tick;
    tick.start();
    QTimer gapTimer;
    // The end's gaps: from the end signal until the end is seen done (the
    // bench's check of every entry's marks after that is not the page's).
    bool endGapsTaken = false;
    const auto takeEndGap = [&](qint64 gap) {
        if (g_endSignalSent && !endGapsTaken) {
            const auto now = std::chrono::steady_clock::now();
            const auto from = std::max(now - std::chrono::milliseconds(gap), g_endSignalAt);
            longestEndGap = std::max<qint64>(
                longestEndGap, std::chrono::duration_cast<std::chrono::milliseconds>(now - from).count());
        }
    };
    QObject::connect(&gapTimer, &QTimer::timeout, [&] {
        const qint64 gap = tick.restart();
        longestGap = std::max(longestGap, gap);
        takeEndGap(gap);
    });
    g_endShown = [&] {
        takeEndGap(tick.elapsed());
        endGapsTaken = true;
    };
    gapTimer.start(10);
    ExtensionFolderList pageTypeFolders;
    double shownSeconds = -1;
    quint32 bigId = 0;
    const double pageSeconds = InsertThroughPage(
        page,
        [&] {
            InsertCopies(page->TreeFeed(), list, total, false, pageTypeFolders, nullptr, RootKindNtfs, bigFiles, &bigId);
        },
        3600, shownSeconds);
    gapTimer.stop();
    g_endShown = nullptr;
    QCoreApplication::processEvents();
    malloc_trim(0);
    const size_t heapAfterPage = HeapWithMappedBlocks() - heapPage;
    std::printf("insertion through the page: %.3f s (%.2f x headless); end signal to root shown and all marked "
                "%.3f s; longest GUI gap %lld ms, from the end signal on %lld ms (target <= 100) (load %s)\n",
                pageSeconds, pageSeconds / headlessSeconds, shownSeconds, static_cast<long long>(longestGap),
                static_cast<long long>(longestEndGap), qPrintable(MachineLoad()));
    std::printf("page heap per entry: %.0f bytes (the page's trees add %.0f beside headless); peak resident %lld MB\n",
                double(heapAfterPage) / n, (double(heapAfterPage) - double(heapModel)) / n,
                static_cast<long long>(PeakResidentKb() / 1024));
    std::fflush(stdout);

    // The deleted list: every tenth file deleted.
    quint32 deletedFiles = 0;
    for (FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
        if ((e->attributes & kAttrFile) && e->id % 10 == 0) {
            e->entryFlags |= kEntryDeleted;
            ++deletedFiles;
        }
    }
    const size_t heapBeforeDeleted = HeapWithMappedBlocks();
    int deletedItems = 0;
    qint64 deletedGap = 0;
    const double deletedSeconds = ShowDeletedList(page, 3600, deletedItems, &deletedGap);
    malloc_trim(0);
    const double deletedBytes = double(qint64(HeapWithMappedBlocks()) - qint64(heapBeforeDeleted));
    std::printf("deleted list of %u deleted files: %d folders in %.3f s (longest GUI gap %lld ms), %.0f bytes per "
                "deleted file, %.0f per entry; peak resident %lld MB (load %s)\n",
                deletedFiles, deletedItems, deletedSeconds, static_cast<long long>(deletedGap),
                deletedFiles ? deletedBytes / deletedFiles : 0.0, deletedBytes / n,
                static_cast<long long>(PeakResidentKb() / 1024), qPrintable(MachineLoad()));
    std::fflush(stdout);
    LeaveAndReturnToDeletedList(page, n);

    // The rows of the template's fullest folder in the details view.
    gApp.ResultViewMode = 1;
    gApp.DetailsViewActive = 1;
    size_t fullest = 0;
    quint32 fullestCount = 0;
    for (size_t i = 1; i < children.size(); ++i) {
        if (list[i - 1].folder && children[i] > fullestCount) {
            fullest = i;
            fullestCount = children[i];
        }
    }
    if (fullest) {
        const ListingFigures listing = ListBigFolder(page, 16 + 1 + quint32(fullest - 1));
        PrintListing(listing);
    }
    std::fflush(stdout);
    if (bigId && !only.contains(QLatin1String("nogaps")))
        ResponsivenessRoad(page, bigId, bigFiles);
    const size_t heapEnd = HeapWithMappedBlocks();
    std::printf("in all: %.0f heap bytes per entry (model, File Type view, folder tree, deleted list, rows); "
                "peak resident %lld MB, %.0f bytes per entry (load %s)\n",
                double(heapEnd - heapStart) / n, static_cast<long long>(PeakResidentKb() / 1024),
                double(PeakResidentKb() - peakStart) * 1024.0 / n, qPrintable(MachineLoad()));
    std::fflush(stdout);
    page->CleanFoundLists();
    delete page;
    ClearFoundModel();
    return 0;
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The pictures and fonts the programs load at start, so the page's
    // buttons and answers draw what a user sees.
    InitStartupResources();
    gApp.UiScale = 1.0f;
    gApp.Theme = ThemeDark;
    gApp.Product = ProductDataRecovery;
    ScrollBarStyleSheet composer;
    gApp.ScanCategoryFlags = {1, 0, 0, 0, 0, 0, 0, 0};
    QStringList args = app.arguments().mid(1);
    if (!args.isEmpty() && (args[0] == QLatin1String("--ntfs") || args[0] == QLatin1String("--save"))) {
        const bool pageOnly = args.removeAll(QStringLiteral("--page-only")) > 0;
        const QString folder = args.value(1);
        const QStringList makeArgs = args.mid(2);
        return args[0] == QLatin1String("--ntfs") ? roads::NtfsRoad(folder, makeArgs, pageOnly)
                                                  : roads::SaveRoad(folder, makeArgs);
    }
    if (!args.isEmpty() && args[0] == QLatin1String("--export"))
        return roads::ExportFatRoad(args.value(1), args.mid(2));
    if (!args.isEmpty() && args[0] == QLatin1String("--export-model"))
        return ExportModelRoad(args.size() > 1 ? args[1].toUInt() : 50000u,
                               args.size() > 2 ? args[2].toUInt() : 1000000u,
                               QDir(qEnvironmentVariable("TMPDIR", QStringLiteral("/tmp")))
                                   .filePath(QStringLiteral("sx-result-page-export")));
    if (!args.isEmpty() && args[0] == QLatin1String("--entries")) {
        const QStringList only = args.value(3).split(QLatin1Char(','), Qt::SkipEmptyParts);
        return EntriesRoad(args.value(1, QStringLiteral("1000000")).toUInt(), args.value(2, QStringLiteral("/usr")),
                           only);
    }
    if (!args.isEmpty() && args[0] == QLatin1String("--listing"))
        return ListingRoad(args.value(2, QStringLiteral("50")).toUInt(), args.value(3, QStringLiteral("1000000")).toUInt(),
                           args.value(1) == QLatin1String("-") ? QString() : args.value(1));
    QStringList only;
    if (args.size() >= 2 && args[0] == QLatin1String("--only")) {
        only = args[1].split(QLatin1Char(','), Qt::SkipEmptyParts);
        args = args.mid(2);
        for (const QString &name : only) {
            if (!kSections.contains(name)) {
                std::fprintf(stderr, "unknown section %s (known: %s)\n", qPrintable(name),
                             qPrintable(kSections.join(QLatin1Char(','))));
                return 2;
            }
        }
    }
    // Marks and moves work on the listed big folder.
    const auto wanted = [&only](const char *name) {
        const QString section = QString::fromLatin1(name);
        if (only.isEmpty() || only.contains(section))
            return true;
        return section == QLatin1String("listing")
               && (only.contains(QLatin1String("marks")) || only.contains(QLatin1String("moves")));
    };
    const quint32 folders = args.size() > 0 ? args[0].toUInt() : 50000u;
    const quint32 bigFiles = args.size() > 1 ? args[1].toUInt() : 1000000u;

    // Headless.
    ClearFoundModel();
    malloc_trim(0);
    size_t before = HeapInUse();
    auto start = std::chrono::steady_clock::now();
    quint32 entries = 0;
    {
        FoundTreeFeed feed;
        entries = Insert(feed, folders, bigFiles, true);
    }
    const double headlessSeconds = Seconds(start);
    const double headlessBytes = double(HeapInUse() - before) / double(entries);
    ClearFoundModel();
    malloc_trim(0);

    // Through the page, on screen as a user watches a scan.
    auto *page = new ScanResultPageWdgt;
    page->InitScanView();
    page->SelectInitialListMode();
    page->resize(1200, 800);
    page->show();
    QCoreApplication::processEvents();
    before = HeapInUse();
    qint64 longestGap = 0;
    QElapsedTimer tick;
    tick.start();
    QTimer gapTimer;
    QObject::connect(&gapTimer, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, tick.restart());
    });
    gapTimer.start(10);

    double shownSeconds = -1;
    const double pageSeconds =
        InsertThroughPage(page, [&] { Insert(page->TreeFeed(), folders, bigFiles, false); }, 600, shownSeconds);
    gapTimer.stop();
    page->hide();
    const double pageBytes = double(HeapInUse() - before) / double(entries);

    const auto markStart = std::chrono::steady_clock::now();
    page->MarkAllFoundChecked();
    const double markSeconds = Seconds(markStart);
    std::printf("entries: %u (%u folders of 19 files, one folder of %u files)\n", entries, folders, bigFiles);
    std::printf("insertion: page %.3f s, headless %.3f s, ratio %.2f (target <= 1.5)\n", pageSeconds,
                headlessSeconds, pageSeconds / headlessSeconds);
    std::printf("end signal to root shown and all marked: %.3f s (target <= 1.0)\n", shownSeconds);
    std::printf("heap per entry: page %.0f bytes, headless %.0f bytes, page adds %.0f (target <= 150)\n",
                pageBytes, headlessBytes, pageBytes - headlessBytes);
    std::printf("one MarkAllFoundChecked pass: %.3f s\n", markSeconds);
    std::printf("longest gap of a 10 ms GUI timer: %lld ms (target <= 200)\n", static_cast<long long>(longestGap));
    std::fflush(stdout);

    const quint32 bigId = 16 + folders * 20;
    QTreeWidgetItem *bigItem = LookUpLeftItem(page->m_pNormalListTree, bigId);
    int rows = 0;
    if (wanted("listing")) {
        const ListingFigures listing = ListBigFolder(page, bigId);
        rows = listing.rows;
        PrintListing(listing);
        std::fflush(stdout);
    }

    if (wanted("marks")) {
        // Marks on the listed big folder (every entry is checked).
        double firstRowMs = 0;
        double rowMs = 0;
        constexpr int kRowClicks = 6;
        for (int i = 0; i < kRowClicks && rows > 0; ++i) {
            QTreeWidgetItem *row = page->m_pRightTree->topLevelItem((rows / 2 + i * 997) % rows);
            row->setCheckState(0, Qt::Unchecked);
            const auto start = std::chrono::steady_clock::now();
            emit page->m_pRightTree->itemClicked(row, 0);
            (i == 0 ? firstRowMs : rowMs) += Ms(start);
        }
        rowMs /= std::max(1, kRowClicks - 1);
        // The steps a row click ends with, one by one.
        const auto timed = [](auto step) {
            const auto start = std::chrono::steady_clock::now();
            step();
            return Ms(start);
        };
        QTreeWidgetItem *someRow = rows > 0 ? page->m_pRightTree->topLevelItem(rows / 2) : nullptr;
        const double selectMs = timed([&] {
            if (someRow) {
                page->m_pRightTree->clearSelection();
                someRow->setSelected(true);
                page->m_pRightTree->setCurrentItem(someRow);
            }
        });
        const double recountMs = timed([&] { page->RecountLeftChecks(); });
        const double storeMs = timed([&] { page->StoreLeftCheckTextsWhenIdle(); });
        const double statusMs = timed([&] { page->UpdateStatusLine(); });
        const double headerMs = timed([&] { page->UpdateHeaderCheckState(); });
        // The floor: a plain loop that marks the folder's entries and sums them.
        const auto floorStart = std::chrono::steady_clock::now();
        qint64 floorBytes = 0;
        for (FoundEntry *e : gApp.FoundChildrenIndex.values(bigId)) {
            e->treeMark = kMarkChecked;
            floorBytes += qint64(e->size);
        }
        const double floorSeconds = Seconds(floorStart);
        static_cast<void>(floorBytes); // the sum only keeps the loop from being left out
        double handDownSeconds = -1;
        double uncheckClickSeconds = -1;
        double checkClickSeconds = -1;
        double headerOnSeconds = -1;
        double headerOffSeconds = -1;
        qint64 handDownBytes = 0;
        if (bigItem) {
            bigItem->setCheckState(0, Qt::Unchecked);
            page->ApplyLeftItemCheck(bigItem);
            bigItem->setCheckState(0, Qt::Checked);
            const auto start = std::chrono::steady_clock::now();
            page->ApplyLeftItemCheck(bigItem);
            page->RecountLeftChecks();
            page->PublishSelectionTotals();
            handDownSeconds = Seconds(start);
            handDownBytes = page->m_Selection[0].MarkedBytes;
            uncheckClickSeconds = ClickLeftBox(page, bigItem, Qt::Unchecked);
            checkClickSeconds = ClickLeftBox(page, bigItem, Qt::Checked);
            QCheckBox *box = page->m_pRightTreeHeader->CheckBox();
            auto start2 = std::chrono::steady_clock::now();
            box->click(); // off
            headerOffSeconds = Seconds(start2);
            start2 = std::chrono::steady_clock::now();
            box->click(); // on
            headerOnSeconds = Seconds(start2);
        }
        std::printf("row click in the listing of %d rows: first %.1f ms (builds the id lookup), then %.1f ms "
                    "(target < 50)\n",
                    rows, firstRowMs, rowMs);
        std::printf("  of which: selection %.1f ms, left recount %.1f ms, left records %.1f ms, status line %.1f ms, "
                    "header box state %.1f ms\n",
                    selectMs, recountMs, storeMs, statusMs, headerMs);
        std::printf("folder check handed down to %u files: %.3f s (target < 1.0), %lld bytes marked; plain loop %.3f s, "
                    "ratio %.1f\n",
                    bigFiles, handDownSeconds, static_cast<long long>(handDownBytes), floorSeconds,
                    floorSeconds > 0 ? handDownSeconds / floorSeconds : 0.0);
        std::printf("left box as a whole click (hand-down, then the folder listed again): uncheck %.3f s, check %.3f s\n",
                    uncheckClickSeconds, checkClickSeconds);
        std::printf("header box as a whole click: off %.3f s, on %.3f s\n", headerOffSeconds, headerOnSeconds);
        std::fflush(stdout);
    }

    if (wanted("moves")) {
        // Moving: reveal the deepest folder; a double click on a row of the big
        // folder, until its answer is on screen.
        quint32 deepest = 0;
        int deepestLevel = -1;
        for (FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
            if (!IsFolderEntry(*e))
                continue;
            int level = 0;
            for (const FoundEntry *up = gApp.FoundIdIndex.value(e->parentId); up && up->id != up->parentId && level < 100000;
                 up = gApp.FoundIdIndex.value(up->parentId))
                ++level;
            if (level > deepestLevel) {
                deepestLevel = level;
                deepest = e->id;
            }
        }
        auto moveStart = std::chrono::steady_clock::now();
        page->RevealLeftTreeItem(deepest);
        const double revealMs = Ms(moveStart);
        QTreeWidgetItem *revealed = page->m_pNormalListTree->currentItem();
        double answerMs = -1;
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (qobject_cast<ExtendedSmallMessageDlg *>(top) && top->isVisible()) {
                    if (answerMs < 0)
                        answerMs = Ms(moveStart);
                    top->close();
                }
            }
        });
        closer.start(1);
        moveStart = std::chrono::steady_clock::now();
        if (rows > 0)
            page->OpenFolderContents(page->m_pRightTree->topLevelItem(rows / 3), 0);
        closer.stop();
        std::printf("reveal the deepest folder (level %d, %s): %.1f ms (target < 100)\n", deepestLevel,
                    revealed && revealed->text(1).toUInt() == deepest ? "selected" : "NOT selected", revealMs);
        std::printf("double click on a row of the big folder, until its answer shows: %.1f ms (target < 100)\n", answerMs);
        std::fflush(stdout);
    }

    if (wanted("views")) {
        // The big folder as tiles and as a column listing, beside the floor;
        // what the end of the scan queued is handled first.
        QCoreApplication::processEvents();
        if (bigItem) {
            page->m_pNormalListTree->clearSelection();
            page->m_pNormalListTree->setCurrentItem(bigItem);
            bigItem->setSelected(true);
        }
        page->m_pRightTree->clear();
        // Shown from here on, so that the views paint and scroll as on screen
        // (the floor's view is shown as well).
        page->resize(1200, 800);
        page->show();
        QCoreApplication::processEvents();
        const ViewFigures icons = PageView(page, 1);
        const ViewFigures column = PageView(page, 2);
        page->m_pThumbList->clear();
        gPageState.ThumbViewShown = 0;
        gPageState.ColumnViewShown = 0;
        const ViewFigures iconsFloor = PlainListView(int(bigFiles), true);
        const ViewFigures columnFloor = PlainListView(int(bigFiles), false);
        page->hide();
        for (const auto &[name, page_, floor] : {std::tuple{"icons", icons, iconsFloor}, std::tuple{"column", column, columnFloor}})
            std::printf("%s view of the big folder: %d items in %.3f s, %.0f bytes per item, scroll step %.1f ms; "
                        "plain QListView %d items in %.3f s, %.0f bytes per item, scroll step %.1f ms; ratio fill %.1f, "
                        "memory %.1f, scroll %.1f\n",
                        name, page_.items, page_.fillSeconds, page_.bytesPerItem, page_.scrollMs, floor.items,
                        floor.fillSeconds, floor.bytesPerItem, floor.scrollMs,
                        floor.fillSeconds > 0 ? page_.fillSeconds / floor.fillSeconds : 0.0,
                        floor.bytesPerItem > 0 ? page_.bytesPerItem / floor.bytesPerItem : 0.0,
                        floor.scrollMs > 0 ? page_.scrollMs / floor.scrollMs : 0.0);
        std::fflush(stdout);
    }

    if (wanted("deleted")) {
        // The deleted list of 100,000 deleted files.
        quint32 deletedFiles = 0;
        for (FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
            if (!(e->attributes & kAttrFile))
                continue;
            const bool inBig = e->parentId == 16 + folders * 20;
            const quint32 index = e->id - e->parentId - 1; // its place in a small folder
            if ((inBig && e->id % 20 == 0 && deletedFiles < 100000) || (!inBig && e->parentId < 16 + 16667 * 20 && index < 3)) {
                e->entryFlags |= kEntryDeleted;
                ++deletedFiles;
            }
        }
        int deletedItems = 0;
        const double deletedSeconds = ShowDeletedList(page, 600, deletedItems);
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("deleted list of %u deleted files: %d folders in %.3f s (target < 5.0), %u files counted, "
                    "peak resident size %ld MB\n",
                    deletedFiles, deletedItems, deletedSeconds, page->m_Found[2].FileCount, usage.ru_maxrss / 1024);
        std::fflush(stdout);
    }

    if (wanted("find")) {
        // 100 Find Next steps in the folder tree for a text that every 10,000th
        // id holds, so the hits lie evenly over the index; the right pane shows
        // no view, so a step is the walk and the left item's selection.
        gApp.ResultViewMode = 1;
        gApp.DetailsViewActive = 0;
        FindFile finder;
        int findHits = 0;
        double findLongest = 0;
        const auto findStart = std::chrono::steady_clock::now();
        finder.FindFirst(QStringLiteral("0000."));
        for (int step = 0; step < 100 && finder.Found(); ++step) {
            ++findHits;
            const auto stepStart = std::chrono::steady_clock::now();
            finder.FindNext(QStringLiteral("0000."));
            findLongest = std::max(findLongest, Seconds(stepStart));
        }
        const double findSeconds = Seconds(findStart);
        std::printf("find: %d Find Next steps in %.3f s, %.2f ms per step, longest %.2f ms (target < 100 ms per "
                    "step)\n",
                    findHits, findSeconds, findHits ? findSeconds * 1e3 / (findHits + 1) : 0.0, findLongest * 1e3);
        std::fflush(stdout);
    }

    if (wanted("free")) {
        // The result freed as leaving the page and the deep-scan switch free it,
        // the wait dialog repainting meanwhile; the heap left beside the heap
        // before the page's insertion.
        const size_t beforeFree = HeapInUse();
        const int freedEntries = gApp.FoundIdIndex.size();
        longestGap = 0;
        tick.restart();
        gapTimer.start(10);
        const auto freeStart = std::chrono::steady_clock::now();
        page->CleanFoundLists();
        const double freeSeconds = Seconds(freeStart);
        gapTimer.stop();
        malloc_trim(0);
        const double mb = 1024.0 * 1024.0;
        std::printf("freeing the result of %d entries: %.3f s (target < 2.0), longest GUI gap %lld ms, heap %.0f MB "
                    "before, %.0f MB after (%.0f MB before the page's insertion)\n",
                    freedEntries, freeSeconds, static_cast<long long>(longestGap), double(beforeFree) / mb,
                    double(HeapInUse()) / mb, double(before) / mb);
    }
    delete page;
    ClearFoundModel();
    return 0;
}
