// Tree items of the result page, made in the GUI thread from the model's
// requests: their columns and look, caption counts, the expand slots, and
// the order of items when a worker thread fills the model.
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "model/FoundModel.h"
#include "ui/results/FolderTreeItems.h"

#include <QHeaderView>
#include <QPushButton>
#include <QThread>
#include <QTreeWidget>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {

// The braces value-initialise the entry, so a field that a test does not set holds its default and
// not garbage. The name is no part of the entry here; callers hand it over beside it.
FoundEntry Folder(quint32 id, quint32 parentId, quint8 fsKind)
{
    FoundEntry e{};
    e.id = id;
    e.parentId = parentId;
    e.fsKind = fsKind;
    e.attributes = kAttrFolder;
    return e;
}

} // namespace

class TstFolderTreeItems : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void itemsCarryTheirColumns_data();
    void itemsCarryTheirColumns();
    void captionColumnShowsWholeNames();
    void rootStylesSetViewButtons();
    void captionCounts();
    void expandSlots();
    void workerFillsTheTreeInOrder();

private:
    FoundTreeFeed m_feed;
    std::unique_ptr<QTreeWidget> m_folderTree;
    std::unique_ptr<QTreeWidget> m_typeTree;
    std::unique_ptr<FolderTreeItems> m_items;
};

// Qt Test runs this before each test function and each data row. gApp and the found model are
// process-wide, so whatever a test changes there, such as the theme or the scale, has to be put
// back here or the next test would start with it.
void TstFolderTreeItems::init()
{
    ClearFoundModel();
    m_feed.Reset();
    gApp.ResultViewMode = 1;
    gApp.Theme = 1;
    gApp.UiScale = 1.0f;
    gApp.ScanInfoLoadActive = 0;
    gApp.Product = ProductDataRecovery;
    m_folderTree = std::make_unique<QTreeWidget>();
    m_folderTree->setColumnCount(9);
    m_typeTree = std::make_unique<QTreeWidget>();
    m_items = std::make_unique<FolderTreeItems>(m_feed, ResultTrees{m_folderTree.get(), m_typeTree.get()});
}

// The order matters: m_items holds raw pointers to both trees, so it goes before them.
void TstFolderTreeItems::cleanup()
{
    m_items.reset();
    m_folderTree.reset();
    m_typeTree.reset();
    FreeDrive(gApp.SelectedDrive);
    ClearFoundModel();
}

// Each row gives a theme code and the grey level of the caption text it must produce. Code 0
// stands for no theme chosen and expects black, 0.
void TstFolderTreeItems::itemsCarryTheirColumns_data()
{
    QTest::addColumn<int>("theme");
    QTest::addColumn<int>("grey");
    QTest::newRow("light") << 1 << 60;
    QTest::newRow("dark") << 2 << 225;
    QTest::newRow("vibrant") << 3 << 255;
    QTest::newRow("unset") << 0 << 0;
}

// The scale is set to 1.5 before any item is made, because the sizes checked below depend on it:
// icons of 24 pixels and rows of 33. At scale 1.0 the caption test expects rows of at least 22,
// and 22 * 1.5 = 33. The font stays at 10 points.
void TstFolderTreeItems::itemsCarryTheirColumns()
{
    QFETCH(int, theme);
    QFETCH(int, grey);
    gApp.Theme = quint8(theme);
    gApp.UiScale = 1.5f;

    Drive *volume = NewDrive(DriveKindVolume);
    volume->Volume()->SetLabel(QStringLiteral("Data"));
    volume->Volume()->SetShortName(QStringLiteral("E:\\"));
    gApp.SelectedDrive = volume;
    CreateRootEntryAndItem(m_feed, RootKindNtfs);
    // Parent 5 is the id of the NTFS root, as column 1 of the root item shows, so the folder
    // becomes the root's child.
    FoundEntry docs = Folder(64, 5, FsNtfs);
    docs.entryFlags = kEntryDeleted;
    FoundEntry *added = AddFolderEntry(m_feed, docs, QString());
    QVERIFY(added);
    QTRY_COMPARE(m_folderTree->topLevelItemCount(), 1); // drained by the queued call

    QTreeWidgetItem *root = m_folderTree->topLevelItem(0);
    // The caption joins the label and the short name and drops the backslash: "Data" and "E:\"
    // give "Data (E:)".
    QCOMPARE(root->text(0), QStringLiteral("Data (E:)"));
    QCOMPARE(root->toolTip(0), QStringLiteral("Data (E:)"));
    QCOMPARE(root->text(1), QStringLiteral("5"));
    QCOMPARE(root->text(2), QStringLiteral("0"));
    QVERIFY(root->isExpanded());
    QCOMPARE(root->font(1).family(), QStringLiteral("Roboto"));
    QCOMPARE(m_folderTree->iconSize(), QSize(24, 24));

    QCOMPARE(root->childCount(), 1);
    QTreeWidgetItem *item = root->child(0);
    // The entry's treeItem is a handle and not the widget pointer itself; ItemOf turns it into the
    // item.
    QCOMPARE(m_items->ItemOf(added->treeItem), item);
    QCOMPARE(item->text(0), QStringLiteral("64")); // empty name: the id
    QCOMPARE(item->text(1), QStringLiteral("64"));
    QCOMPARE(item->text(2), QStringLiteral("5"));
    QCOMPARE(item->text(5), QStringLiteral("0"));
    QCOMPARE(item->text(8), QStringLiteral("2"));
    QCOMPARE(item->checkState(0), Qt::Unchecked);
    // The comparison is exact. A new QTreeWidgetItem also allows dragging and dropping, so this
    // fails if the item keeps Qt's default flags.
    QCOMPARE(item->flags(), Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    QCOMPARE(item->font(0).family(), QStringLiteral("Roboto"));
    QCOMPARE(item->font(0).pointSize(), 10);
    // visualItemRect gives an empty rectangle for an item under a collapsed parent, so this height
    // relies on the root being expanded, as checked above.
    QCOMPARE(m_folderTree->visualItemRect(item).height(), 33);
    QCOMPARE(item->foreground(0).color(), QColor(grey, grey, grey));
}

// The page's trees size their caption column to its contents: every name
// must fit whole, beside its check box and icon, however deep.
void TstFolderTreeItems::captionColumnShowsWholeNames()
{
    QTreeWidget *tree = m_folderTree.get();
    tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    // With columns 1 to 8 hidden, the caption column is the last visible one. If it stretched, it
    // would fill the viewport and hide a width that was computed too small.
    tree->header()->setStretchLastSection(false);
    tree->setHeaderHidden(true);
    for (int column = 1; column <= 8; ++column)
        tree->setColumnHidden(column, true);
    // Eliding changes what is painted and not what text(0) returns, so comparing the text cannot
    // prove that the name is shown whole. That is why the cell is measured below.
    tree->setTextElideMode(Qt::ElideMiddle);
    tree->resize(255, 300);
    tree->show();

    Drive *volume = NewDrive(DriveKindVolume);
    volume->Volume()->SetLabel(QStringLiteral("Data"));
    volume->Volume()->SetShortName(QStringLiteral("E:\\"));
    gApp.SelectedDrive = volume;
    CreateRootEntryAndItem(m_feed, RootKindNtfs);
    const QString name = QStringLiteral("Fotos+Bilder aus dem Sommer");
    FoundEntry folder = Folder(64, 5, FsNtfs);
    QVERIFY(AddFolderEntry(m_feed, folder, name));
    QTRY_COMPARE(tree->topLevelItemCount(), 1);
    QTreeWidgetItem *root = tree->topLevelItem(0);
    QCOMPARE(root->childCount(), 1);
    QTreeWidgetItem *item = root->child(0);
    QCOMPARE(item->text(0), name);
    QVERIFY(QTest::qWaitForWindowExposed(tree));

    const QFontMetrics metrics(item->font(0));
    const int textWidth = metrics.horizontalAdvance(name);
    const QRect rect = tree->visualItemRect(item);
    // check box + icon + text, right of the item's indentation
    QVERIFY2(rect.width() >= textWidth + tree->iconSize().width() + 16,
             qPrintable(QStringLiteral("cell %1 px, text %2 px").arg(rect.width()).arg(textWidth)));
    // The section's start is subtracted so that both sides count from the left edge of the column.
    // With the section at 0 and a cell from 40 to 239, the section must be at least 239 wide.
    QVERIFY(tree->header()->sectionSize(0) >= rect.right() - tree->header()->sectionViewportPosition(0));
    QVERIFY(rect.height() >= 22);
}

void TstFolderTreeItems::rootStylesSetViewButtons()
{
    QPushButton normal, file, filtered;
    for (QPushButton *b : {&normal, &file, &filtered})
        b->setCheckable(true);
    // The new object is built before the assignment destroys the one from init, so for a moment
    // two of them exist on the same feed and trees.
    m_items = std::make_unique<FolderTreeItems>(m_feed, ResultTrees{m_folderTree.get(), m_typeTree.get()},
                                                ResultViewButtons{&normal, &file, &filtered});
    gApp.SelectedDrive = NewDrive(DriveKindDiskImage);
    gApp.SelectedDrive->SetDisplayName(QStringLiteral("card.img"));
    CreateRootEntryNamed(RootKindExFat, QStringLiteral("card.img"));
    // Both buttons are checked beforehand so that the test sees them being released; unchecked
    // buttons would pass even if nothing touched them.
    normal.setChecked(true);
    filtered.setChecked(true);
    CreateRootFolderTreeItem(m_feed);
    CreateFileTypeTreeRoot(m_feed);
    // Draining by hand makes the requested items at once, without waiting for the event loop to
    // deliver the queued call.
    m_items->DrainRequests();
    QVERIFY(!normal.isChecked() && file.isChecked() && !filtered.isChecked());
    QCOMPARE(m_folderTree->topLevelItem(0)->text(2), QStringLiteral("0")); // typeParentId
    QTreeWidgetItem *typeRoot = m_typeTree->topLevelItem(0);
    QVERIFY(typeRoot);
    QCOMPARE(typeRoot->text(0), QStringLiteral("card.img"));
    QCOMPARE(typeRoot->text(6), QStringLiteral("2"));
    QCOMPARE(typeRoot->text(7), QStringLiteral("0"));

    ClearFoundModel();
    CreateRootEntryForKind(1, RootKindFat);
    CreateRootFolderTreeItemIndexed(m_feed);
    m_items->DrainRequests();
    QVERIFY(normal.isChecked());
}

void TstFolderTreeItems::captionCounts()
{
    gApp.SelectedDrive = NewDrive(DriveKindFixedDisk);
    CreateRootEntryAndItem(m_feed, RootKindFat);
    gApp.FoundEntryCount = 3;
    // Category and type folders of a signature scan; one type folder is
    // already captioned with a count.
    FoundEntry jpeg = Folder(0x80000001, kCategoryPhotos, FsFat);
    jpeg.category = 1;
    // The caption arrives with a count of its own. The expected "JPEG (3)" shows that the old
    // number is replaced; appending would give "JPEG (12) (3)".
    InsertFoundEntry(m_feed, jpeg, u"JPEG (12)", RootKindFat);
    FoundEntry png = Folder(0x80000002, kCategoryPhotos, FsFat);
    png.category = 1;
    // The test asks for no Photos folder by itself, yet one must come out of these calls, and just
    // once: the root ends with two children, Photos and Audio, and both type folders lie under
    // Photos.
    InsertFoundEntry(m_feed, png, u"PNG", RootKindFat);
    CreateCategoryFolder(m_feed, 2, kCategoryAudio);
    for (int i = 0; i < 3; ++i)
        CountEntryUnderParent(0x80000001);
    for (int i = 0; i < 4; ++i)
        CountEntryUnderParent(0x80000002);
    CountEntryUnderParent(0x7777); // a folder without an item: nothing happens

    // The test neither drains the requests nor runs the event loop before this call, so the items
    // read below must exist by the time it returns.
    m_items->SetFileFoundForPID();
    QTreeWidgetItem *root = m_folderTree->topLevelItem(0);
    QCOMPARE(root->childCount(), 2);
    QTreeWidgetItem *photos = root->child(0);
    QCOMPARE(photos->text(0), QStringLiteral("Photos (7)"));
    // init gives the tree columns 0 to 8, but an item can hold data past the view's column count.
    // Column 9 carries the bare total, 3 + 4 = 7.
    QCOMPARE(photos->text(9), QStringLiteral("7"));
    QCOMPARE(photos->child(0)->text(0), QStringLiteral("JPEG (3)"));
    QCOMPARE(photos->child(1)->text(0), QStringLiteral("PNG (4)"));
    QTreeWidgetItem *audio = root->child(1);
    QCOMPARE(audio->text(0), QStringLiteral("Audio (0)"));
    QCOMPARE(audio->text(8), QStringLiteral("1"));
    QCOMPARE(audio->text(2), QStringLiteral("1"));
    QVERIFY(audio->isExpanded());

    // A second pass must compute the totals afresh. One more JPEG gives 4 + 4 = 8 for Photos;
    // adding to the earlier total would give 7 + 8 = 15.
    CountEntryUnderParent(0x80000001);
    m_items->SetFileFoundForPID();
    QCOMPARE(photos->child(0)->text(0), QStringLiteral("JPEG (4)"));
    QCOMPARE(photos->text(0), QStringLiteral("Photos (8)"));
}

void TstFolderTreeItems::expandSlots()
{
    CreateRootEntryAndItem(m_feed, RootKindNtfs);
    FoundEntry a = Folder(20, 5, FsNtfs);
    AddFolderEntry(m_feed, a, QStringLiteral("a"));
    FoundEntry b = Folder(21, 20, FsNtfs);
    AddFolderEntry(m_feed, b, QStringLiteral("b"));
    FoundEntry c = Folder(22, 21, FsNtfs);
    AddFolderEntry(m_feed, c, QStringLiteral("c"));
    // A later folder of the same id (another record of it) under `a`.
    FoundEntry b2 = Folder(21, 20, FsNtfs);
    AddFolderEntry(m_feed, b2, QStringLiteral("b again"));
    m_items->DrainRequests();
    QTreeWidgetItem *root = m_folderTree->topLevelItem(0);
    QTreeWidgetItem *itemA = root->child(0);
    QTreeWidgetItem *itemB = itemA->child(0);
    QCOMPARE(itemA->childCount(), 2);
    QTreeWidgetItem *itemB2 = itemA->child(1);
    QCOMPARE(itemB2->text(1), QStringLiteral("21"));
    QCOMPARE(itemB2->text(0), QStringLiteral("b again"));
    // Now both items of id 21 have a child, `c` under the first and this one under the second, so
    // either could be opened and the choice between them is a real one. The parent item takes
    // ownership of the new child.
    itemB2->addChild(new QTreeWidgetItem(QStringList{QStringLiteral("x")}));

    m_items->OnTreeItemExpand(999); // no such item: nothing happens
    QVERIFY(!itemA->isExpanded());
    // The first item of the id in tree order, the oldest.
    m_items->OnTreeItemExpand(21);
    QVERIFY(itemB->isExpanded());
    QVERIFY(!itemB2->isExpanded());

    // Opened again so that there is something to collapse: OnExpandedTree must leave just the root
    // open and make it the current item.
    itemA->setExpanded(true);
    m_items->OnExpandedTree();
    QVERIFY(root->isExpanded());
    QVERIFY(!itemA->isExpanded() && !itemB->isExpanded());
    QCOMPARE(m_folderTree->currentItem(), root);

    itemA->setExpanded(true);
    m_items->SetExpandedCreatingTree();
    QVERIFY(root->isExpanded() && !itemA->isExpanded());
    m_items->OnAPFSExpandedTree();
    QVERIFY(root->isExpanded());
}

void TstFolderTreeItems::workerFillsTheTreeInOrder()
{
    CreateRootEntryAndItem(m_feed, RootKindNtfs);
    constexpr quint32 kFolders = 50000;
    std::atomic<bool> done{false};
    std::atomic<int> refused{0};
    // The worker adds nested folders, each under a pseudo-random earlier one;
    // the GUI thread drains the requests meanwhile (a widget call from the
    // worker would stop the test in the item factory).
    FoundTreeFeed &feed = m_feed;
    // The lambda takes the feed by reference and no `this`, so the worker has no way to the
    // widgets through the test object. It counts refusals and leaves the check to the GUI thread,
    // after the run.
    std::unique_ptr<QThread> worker(QThread::create([&feed, &done, &refused] {
        for (quint32 i = 0; i < kFolders; ++i) {
            // The product wraps at 32 bits and the remainder is below i, so the parent was added
            // before its child. For i = 3 it wraps to 3668339987, remainder 2, and folder 103 goes
            // under 102. i = 0 takes the root, which also avoids a remainder by zero.
            FoundEntry f = Folder(100 + i, i == 0 ? 5 : 100 + (i * 2654435761u) % i, FsNtfs);
            if (!AddFolderEntry(feed, f, QStringLiteral("F%1").arg(i)))
                ++refused;
        }
        done = true;
    }));
    worker->start();
    // Waiting for `done` alone could leave requests queued, and an empty queue alone could be a
    // pause of the worker, so both are needed. processEvents lets the queued drains run.
    while (!done || m_feed.HasPending())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // A QThread must not be destroyed while it runs, so the thread is joined before the unique_ptr
    // lets go of it.
    worker->wait();
    m_items->DrainRequests();

    QCOMPARE(refused.load(), 0);
    QCOMPARE(gApp.FoundFolderCount, kFolders);
    int items = 0;
    QTreeWidgetItemIterator it(m_folderTree.get());
    for (; *it; ++it) {
        QTreeWidgetItem *item = *it;
        ++items;
        // Column 1 of the parent is its id and column 2 of the child its parent id, so a match
        // proves that the item hangs in the right place. The root has no parent item and is
        // skipped.
        if (QTreeWidgetItem *parent = item->parent())
            QCOMPARE(parent->text(1), item->text(2));
    }
    // The root has an item but is not in FoundFolderCount, hence 50001 items for 50000 folders.
    QCOMPARE(items, int(kFolders) + 1);
}

QTEST_MAIN(TstFolderTreeItems)
#include "tst_folder_tree_items.moc"
