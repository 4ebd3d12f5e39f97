// Items of the File Type tree and of an optical disc's folder tree, made in
// the GUI thread from the model's requests: columns, expansion, the order
// of first filing, and a scan thread filing while the GUI thread drains.
#include "core/GlobalApp.h"
#include "model/FileTypeTables.h"
#include "model/FileTypeView.h"
#include "model/FoundModel.h"
#include "model/OpticalDiscNodes.h"
#include "ui/results/FolderTreeItems.h"

#include <QPushButton>
#include <QThread>
#include <QTreeWidget>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {

// The view points into the string's own UTF-16 buffer, so it is valid only while that QString
// lives and stays unchanged. AddFile uses it within a single call, where the caller's name
// outlives it.
std::u16string_view View(const QString &s)
{
    return {reinterpret_cast<const char16_t *>(s.utf16()), size_t(s.size())};
}

// Value-initialising the entry zeroes the fields not set here. Parent 5 matches the id that the
// type tree's top item later shows in column 1.
FoundEntry *AddFile(FoundTreeFeed &readerSide, const QString &name, quint32 id)
{
    FoundEntry e{};
    e.id = id;
    e.parentId = 5;
    e.fsKind = FsNtfs;
    e.attributes = kAttrFile;
    return InsertFoundEntry(readerSide, e, View(name), RootKindNtfs);
}

} // namespace

class TstFileTypeItems : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs init before and cleanup after each test function, also after a failed one. That
    // matters here because the tests share gApp and the found model.
    void init();
    void cleanup();

    void firstFilingsBuildTheTypeTree();
    void discItems();
    void scanThreadFilesWhileGuiDrains();

private:
    FoundTreeFeed m_page;
    ExtensionFolderList m_folders;
    std::unique_ptr<QTreeWidget> m_folderTree;
    std::unique_ptr<QTreeWidget> m_typeTree;
    // Declared after the feed and the trees, so it is destroyed before them; it is built on the
    // feed and on raw pointers to both trees.
    std::unique_ptr<FolderTreeItems> m_items;
};

void TstFileTypeItems::init()
{
    ClearFoundModel();
    ClearFileTypeView(m_page);
    ResetFileTypeIds(m_page);
    m_folders.Clear();
    m_page.Reset();
    gApp.ScanCategoryFlags = {1, 0, 0, 0, 0, 0, 0, 0};
    gApp.Theme = 2;
    // firstFilingsBuildTheTypeTree raises the scale to 1.5 and does not restore it, so it is set
    // back here.
    gApp.UiScale = 1.0f;
    m_folderTree = std::make_unique<QTreeWidget>();
    m_folderTree->setColumnCount(9);
    m_typeTree = std::make_unique<QTreeWidget>();
    m_typeTree->setColumnCount(9);
    m_items = std::make_unique<FolderTreeItems>(m_page, ResultTrees{m_folderTree.get(), m_typeTree.get()});
}

void TstFileTypeItems::cleanup()
{
    // Goes first, while the trees and the feed it was built on still exist.
    m_items.reset();
    m_folderTree.reset();
    m_typeTree.reset();
    // discItems points this at a record on its own stack. The reset belongs here because a failing
    // QCOMPARE returns early and would skip one at the end of the test.
    gApp.ScannedOpticalDrive = nullptr;
    ClearFoundModel();
    ClearFileTypeView(m_page);
}

void TstFileTypeItems::firstFilingsBuildTheTypeTree()
{
    gApp.UiScale = 1.5f;
    QPushButton normal, file, filtered;
    // setChecked has no effect on a button that is not checkable.
    for (QPushButton *b : {&normal, &file, &filtered})
        b->setCheckable(true);
    // Starting from the normal button makes the later check meaningful: the first filing has to
    // move the checked state to the file button.
    normal.setChecked(true);
    // A plain assignment would build the new object before destroying the old one, whose
    // destructor would then unset the notifier the new one needs.
    m_items.reset(); // its destructor unsets the feed's notifier
    m_items = std::make_unique<FolderTreeItems>(m_page, ResultTrees{m_folderTree.get(), m_typeTree.get()},
                                                ResultViewButtons{&normal, &file, &filtered});
    QVERIFY(CreateRootEntryNamed(RootKindNtfs, QStringLiteral("Data (E:)")));
    FoundTreeFeed readerSide;
    // Two spellings of one extension, a second extension and a name without any: four files that
    // must give three extension folders in two categories.
    QVERIFY(FileEntryByType(m_page, m_folders, AddFile(readerSide, QStringLiteral("a.jpg"), 40), RootKindNtfs));
    QVERIFY(FileEntryByType(m_page, m_folders, AddFile(readerSide, QStringLiteral("b.JPG"), 41), RootKindNtfs));
    QVERIFY(FileEntryByType(m_page, m_folders, AddFile(readerSide, QStringLiteral("c.png"), 42), RootKindNtfs));
    QVERIFY(FileEntryByType(m_page, m_folders, AddFile(readerSide, QStringLiteral("README"), 43), RootKindNtfs));
    QTRY_COMPARE(m_typeTree->topLevelItemCount(), 1); // drained by the queued call

    QTreeWidgetItem *root = m_typeTree->topLevelItem(0);
    QCOMPARE(root->text(1), QStringLiteral("5"));
    QCOMPARE(root->text(6), QStringLiteral("2"));
    QCOMPARE(root->text(7), QStringLiteral("0"));
    QVERIFY(root->isExpanded());
    QVERIFY(file.isChecked() && !normal.isChecked() && !filtered.isChecked());
    QCOMPARE(m_typeTree->iconSize(), QSize(24, 24));

    // Categories in order of first use, each expanded, extension folders
    // below them in order of first filing; the same extension only once.
    QCOMPARE(root->childCount(), 2);
    QTreeWidgetItem *photos = root->child(0);
    QTreeWidgetItem *others = root->child(1);
    QCOMPARE(photos->text(0), QStringLiteral("Photos"));
    QCOMPARE(others->text(0), QStringLiteral("Others"));
    for (QTreeWidgetItem *category : {photos, others}) {
        QCOMPARE(category->text(2), QStringLiteral("5"));
        QCOMPARE(category->text(5), QStringLiteral("0"));
        QCOMPARE(category->text(6), QStringLiteral("2"));
        // Column 7 tells the levels apart: 0 on the top item, 1 on a category, 2 on an extension
        // folder. The threaded test picks its items by that 2.
        QCOMPARE(category->text(7), QStringLiteral("1"));
        QCOMPARE(category->text(8), QStringLiteral("0"));
        QCOMPARE(category->font(2).family(), QStringLiteral("Roboto"));
        QVERIFY(category->isExpanded());
    }
    QCOMPARE(photos->text(1), QString::number(kTypeCategoryPhotos));
    QCOMPARE(photos->childCount(), 2);
    QTreeWidgetItem *jpg = photos->child(0);
    QCOMPARE(jpg->text(0), QStringLiteral("JPG"));
    // The id lies above 2147483647, so it must be formatted as unsigned; as a signed 32-bit number
    // it would read -2147476851.
    QCOMPARE(jpg->text(1), QStringLiteral("2147490445"));
    QCOMPARE(jpg->text(2), QString::number(kTypeCategoryPhotos));
    QCOMPARE(jpg->text(6), QStringLiteral("2"));
    QCOMPARE(jpg->text(7), QStringLiteral("2"));
    QCOMPARE(jpg->text(8), QStringLiteral("2"));
    QCOMPARE(jpg->checkState(0), Qt::Unchecked);
    // Rows are 22 scaled pixels high; the caption is as wide as its text.
    QVERIFY(!jpg->sizeHint(0).isValid());
    m_typeTree->show();
    // Row heights exist only after layout, so the tree is shown first and the check retries while
    // events run. At scale 1.5, 22 * 1.5 = 33.
    QTRY_COMPARE(m_typeTree->visualItemRect(jpg).height(), 33);
    QCOMPARE(jpg->foreground(0).color(), QColor(225, 225, 225));
    QVERIFY(!jpg->isExpanded());
    QCOMPARE(photos->child(1)->text(0), QStringLiteral("PNG"));
    QCOMPARE(others->child(0)->text(0), QStringLiteral("NO EXTENSION FILES"));
    QCOMPARE(others->child(0)->text(1), QString::number(kNoExtensionFolderId));

    // The records hold the items' handles.
    QCOMPARE(m_items->ItemOf(gApp.FoundIdIndex.value(2147490445u)->treeItem), jpg);
}

void TstFileTypeItems::discItems()
{
    OpticalDriveRecord drive;
    drive.DeviceName = QStringLiteral("sr0");
    drive.DiscStatus = 0;
    gApp.ScannedOpticalDrive = &drive;
    CreateDiscRootItem(m_page);
    FoundEntry r{};
    r.attributes = kAttrFolder;
    AddDiscTrackItem(m_page, r, kDiscNodeSession, 1, {});
    AddDiscTrackItem(m_page, r, kDiscNodeTrack, 1, {});
    FoundEntry odd{};
    odd.attributes = kAttrFolder;
    odd.detailFlags = 6; // a node kind without an icon
    AddDiscTrackItem(m_page, odd, kDiscNodeFileSystem, 0, u"Other");
    FoundEntry folder{};
    folder.attributes = kAttrFolder;
    folder.id = 501;
    // 201 is the id the file system node gets, as checked below, and it is what places DCIM under
    // that node.
    folder.parentId = 201;
    AddDiscSessionItem(m_page, folder, u"DCIM");
    // Draining by hand fills both trees at once, without waiting for the event loop.
    m_items->DrainRequests();

    QCOMPARE(m_folderTree->topLevelItemCount(), 1);
    QTreeWidgetItem *root = m_folderTree->topLevelItem(0);
    QCOMPARE(root->text(0), QStringLiteral("sr0 Drive-Blank Media"));
    QCOMPARE(root->toolTip(0), root->text(0));
    QCOMPARE(root->text(1), QStringLiteral("1"));
    QCOMPARE(root->text(2), QStringLiteral("0"));
    QCOMPARE(root->text(8), QStringLiteral("0"));
    QVERIFY(root->isExpanded());
    QVERIFY(root->textAlignment(0) & Qt::AlignVCenter);
    QTreeWidgetItem *session = root->child(0);
    QVERIFY(session);
    QCOMPARE(session->text(0), QStringLiteral("Session 1"));
    QCOMPARE(session->text(1), QStringLiteral("2"));
    QCOMPARE(session->font(2).family(), QStringLiteral("Roboto"));
    QTreeWidgetItem *track = session->child(0);
    QCOMPARE(track->text(0), QStringLiteral("Track 1"));
    QCOMPARE(track->text(2), QStringLiteral("2"));
    QTreeWidgetItem *node = track->child(0);
    QCOMPARE(node->text(0), QStringLiteral("Other"));
    QCOMPARE(node->text(1), QStringLiteral("201"));
    QVERIFY(node->icon(0).isNull());
    // The counterpart of the check above: icons do load here, so the node's empty one comes from
    // its kind.
    QVERIFY(!session->icon(0).isNull());
    QCOMPARE(node->child(0)->text(0), QStringLiteral("DCIM"));

    // DCIM went to the File Type view under the disc's top item.
    QTreeWidgetItem *typeRoot = m_typeTree->topLevelItem(0);
    QVERIFY(typeRoot);
    QCOMPARE(typeRoot->text(0), QStringLiteral("sr0 Drive-Blank Media"));
    QCOMPARE(typeRoot->text(1), QStringLiteral("1"));
    QCOMPARE(typeRoot->child(0)->text(0), QStringLiteral("Others"));
    QCOMPARE(typeRoot->child(0)->child(0)->text(0), QStringLiteral("NO EXTENSION FILES"));
}

void TstFileTypeItems::scanThreadFilesWhileGuiDrains()
{
    QVERIFY(CreateRootEntryNamed(RootKindNtfs, QStringLiteral("Data (E:)")));
    constexpr int kFiles = 20000;
    std::atomic<bool> done{false};
    // Named references let the lambda reach the two members without capturing this.
    FoundTreeFeed &page = m_page;
    ExtensionFolderList &folders = m_folders;
    // 300 extensions: fixed ones and unknown ones, in a scrambled order; a
    // widget call from the worker would stop the test in the item factory.
    std::unique_ptr<QThread> worker(QThread::create([&page, &folders, &done] {
        FoundTreeFeed readerSide;
        const auto fixed = FixedExtensionIds();
        for (int i = 0; i < kFiles; ++i) {
            // The product wraps at 32 bits before the remainder is taken: i = 1 gives 2654435761 %
            // 300 = 61, a fixed extension, and i = 2 gives 1013904226 % 300 = 226, so "U226".
            const int pick = int((quint32(i) * 2654435761u) % 300u);
            // Picks 0 to 149 read every second table entry, up to index 298, so the table needs at
            // least 299 entries.
            const QString extension = pick < 150 ? fixed.at(pick * 2).first : QStringLiteral("U%1").arg(pick);
            FoundEntry *e = AddFile(readerSide, QStringLiteral("f%1.%2").arg(i).arg(extension.toLower()),
                                    quint32(100 + i));
            FileEntryByType(page, folders, e, RootKindNtfs);
            // Empties the worker's own feed after each file; otherwise its requests would pile up
            // over 20,000 files.
            readerSide.TakeAll();
        }
        // Set after the last filing, so a GUI thread that sees it knows no more requests will
        // come.
        done = true;
    }));
    // Keep QVERIFY and QCOMPARE out of the stretch up to wait(): a failure returns, destroying a
    // running QThread and the locals it uses.
    worker->start();
    // done is read before HasPending; in the opposite order, a request filed between the two reads
    // could be missed.
    while (!done || m_page.HasPending())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    worker->wait();
    m_items->DrainRequests();

    QCOMPARE(m_typeTree->topLevelItemCount(), 1);
    int extensionItems = 0;
    QSet<QString> seen;
    QTreeWidgetItemIterator it(m_typeTree.get());
    for (; *it; ++it) {
        QTreeWidgetItem *item = *it;
        // The top item has no parent and skips this check; below it, column 2 must repeat the
        // parent's id.
        if (QTreeWidgetItem *parent = item->parent())
            QCOMPARE(parent->text(1), item->text(2));
        if (item->text(7) == QLatin1String("2")) {
            ++extensionItems;
            QVERIFY(!seen.contains(item->text(0)));
            seen.insert(item->text(0));
            // Recomputes the category from the folder's caption, so an extension filed under the
            // wrong category fails.
            QCOMPARE(GetFileTypeCategoryId(QStringLiteral("x.") + item->text(0)), item->text(2).toUInt());
        }
    }
    // 150 fixed and 150 unknown extensions, one item each.
    QCOMPARE(extensionItems, 300);
    QCOMPARE(m_folders.Size(), 300);
    QCOMPARE(int(gApp.TypeFiledFileCount), kFiles);
}

// The class with Q_OBJECT is defined in this source file, so its generated moc code has to be
// included after it.
QTEST_MAIN(TstFileTypeItems)
#include "tst_file_type_items.moc"
