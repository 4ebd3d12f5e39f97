// Roots, insertion and lookups of the scan result model.
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "model/FoundModel.h"

#include "FakePlatform.h"

#include <QtTest>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Value initialisation zeroes what is not set below, so links, blocks, flags and the raw key start
// empty and a test sets just what it is about. A size passed for a folder is dropped: Entry(80, 5,
// FsNtfs, true, 9) has size 0, which keeps folders out of byte totals.
FoundEntry Entry(quint32 id, quint32 parentId, quint8 fsKind, bool folder, quint64 size = 0)
{
    FoundEntry e{};
    e.id = id;
    e.parentId = parentId;
    e.fsKind = fsKind;
    e.attributes = folder ? kAttrFolder : kAttrFile;
    e.size = folder ? 0 : size;
    return e;
}

// Snapshot of the model's four global totals. Comparing them in one go lets a test show that a
// refused insert changed none of them.
struct Counters
{
    quint32 entries, folders, files;
    quint64 bytes;
    bool operator==(const Counters &o) const
    {
        return entries == o.entries && folders == o.folders && files == o.files && bytes == o.bytes;
    }
};

// The braces fill the struct by position, so this order has to follow the member order: entries,
// folders, files, bytes. The three counts share one type, and swapping two of them would compile
// without notice.
Counters Now()
{
    return {gApp.FoundEntryCount, gApp.FoundFolderCount, gApp.FoundFileCount, gApp.FoundTotalBytes};
}

// No length is passed, so the conversion runs to the first zero unit. The name must be terminated,
// and text stored behind an embedded zero would not show in a comparison.
QString NameOf(const FoundEntry *e)
{
    return QString::fromUtf16(e->name);
}

} // namespace

// The tests work on the global gApp and on one shared feed. Model calls change lists, indexes and
// counters in gApp and queue tree requests in the feed; a test drains those with TakeAll() before
// the step it wants to look at, so that later checks see that step's requests alone. State set in
// gApp stays until init() or the test itself resets it.
class TstFoundModel : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanupTestCase();

    void rootNaming_data();
    void rootNaming();
    void rootKinds();
    void selectedDriveNamesTheRoot();
    void categoryPathApplies_data();
    void categoryPathApplies();
    void categoryFoldersAreMadeOnce();
    void categoryFolderWithoutRootItem();
    void addFolderEntryRefuses_data();
    void addFolderEntryRefuses();
    void addFolderEntryBuildsTheTree();
    void lookupsChooseByFileSystem();
    void parentOfAnIdFollowsItsNewestFiling();
    void insertFixesParents_data();
    void insertFixesParents();
    void ntfsRecordZero();
    void firstOrphanGetsOnePlaceholder();
    void namesAreClampedOrReplaced();
    void previewDuringScanningExpandsEvery512_data();
    void previewDuringScanningExpandsEvery512();
    void documentExtension_data();
    void documentExtension();
    void loadHandsFilesToTheFileTypeView();
    void liveScanCopiesBlocksAndIndexesRawKeys();
    void countsPerFolderInOrderOfFirstSight();
    void poolTellsItsPiecesFromHeapBlocks();
    void poolCountsLentChunksWithoutOwningThem();
    void loadedEntriesLiveInThePoolUntilCleared();
    void readerFilesLiveInThePoolUntilCleared();

private:
    // Stands in for the tree view: requests wait here until a test takes them. It also carries
    // EntriesSinceExpand from one insert to the next, so init() has to reset it between rows.
    FoundTreeFeed m_feed;
    // The platform layer gets this object's address in init(), so a test changes what the model
    // reads by editing the stores in place. init() does not empty the stores.
    fakes::MemorySettingsProvider m_settings;
};

// Qt Test calls this before every data row, not just once per test function, so each row starts
// with an empty model. A new global flag that influences inserts belongs in this list, or one
// test's value would leak into the next.
void TstFoundModel::init()
{
    // Being static, the override is installed on the first call and stays in force for the later
    // ones.
    static platform::ScopedSettings settings(&m_settings);
    ClearFoundModel();
    m_feed.Reset();
    gApp.ScanStopRequested = 0;
    gApp.ScanInfoLoadActive = 0;
    gApp.LocationScanActive = 0;
    gApp.DeepScanFlag = 0;
    gApp.ListingNoticeShown = 0;
    gApp.ResultViewMode = 1;
    gApp.Product = ProductDataRecovery;
    gApp.LoadFileTypeFilers = {};
    gApp.SelectedExtList.clear();
    // Tests may leave their drive selected when they return, as categoryPathApplies does; it is
    // freed here before the next row selects its own.
    FreeDrive(gApp.SelectedDrive);
}

// init() cleans up before a row, not after it, so the records and the drive left by the last row
// are released here.
void TstFoundModel::cleanupTestCase()
{
    ClearFoundModel();
    FreeDrive(gApp.SelectedDrive);
}

// Each row gives a drive kind, the identity facts and a naming rule. The enum values travel as
// int, which Qt Test can store in a column without the enum being registered as a meta type.
void TstFoundModel::rootNaming_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("identity");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<int>("rule");
    QTest::addColumn<QString>("expected");

    const int full = int(RootNameRule::Full);
    const int imagesAndVolumes = int(RootNameRule::ImagesAndVolumes);
    QTest::newRow("fixed disk, model and serial") << 0 << true << QString("WDC WD10") << QString("ABC")
                                                  << full << "WDC WD10 (ABC)";
    QTest::newRow("fixed disk, serial only") << 0 << true << QString() << QString("ABC") << full
                                             << "(ABC)";
    // A missing serial does not drop the brackets: the fallback text takes its place inside them.
    // A missing model, in the row above, leaves just the bracketed serial without any fallback.
    QTest::newRow("fixed disk, model only") << 0 << true << QString("WDC WD10") << QString() << full
                                            << "WDC WD10 (Untitled Disk)";
    // Here the identity record itself is absent, which gives the plain fallback. That differs from
    // a record with one empty string, which still goes through the model and serial pattern.
    QTest::newRow("fixed disk, no identity") << 0 << false << QString() << QString() << full
                                             << "Untitled Disk";
    // Kind 4 shows the model alone. The serial S1 is supplied so that the row would fail if it
    // were appended as it is for kind 0.
    QTest::newRow("removable disk, model") << 4 << true << QString("Cruzer") << QString("S1") << full
                                           << "Cruzer";
    QTest::newRow("removable disk, empty model") << 4 << true << QString() << QString("S1") << full
                                                 << "Untitled Disk";
    // The label is joined with the root path minus its trailing backslash: "Data" and "D:\" give
    // "Data (D:)".
    QTest::newRow("volume") << 1 << false << QString() << QString() << full << "Data (D:)";
    QTest::newRow("volume, images-and-volumes rule") << 17 << false << QString() << QString()
                                                     << imagesAndVolumes << "Data (D:)";
    QTest::newRow("disk image") << 6 << false << QString() << QString() << full << "backup.img";
    QTest::newRow("volume image") << 7 << false << QString() << QString() << imagesAndVolumes
                                  << "backup.img";
    // The narrower rule gives an empty name for a fixed disk even though model and serial are both
    // known. Callers have to cope with an empty root name.
    QTest::newRow("fixed disk, images-and-volumes rule") << 0 << true << QString("M") << QString("S")
                                                         << imagesAndVolumes << "";
    // Kinds 5 and 16 get an empty name under the full rule too, although a display name and a
    // volume label are filled in.
    QTest::newRow("optical drive") << 5 << false << QString() << QString() << full << "";
    QTest::newRow("virtual RAID disk") << 16 << false << QString() << QString() << full << "";
}

void TstFoundModel::rootNaming()
{
    QFETCH(int, kind);
    QFETCH(bool, identity);
    QFETCH(QString, model);
    QFETCH(QString, serial);
    QFETCH(int, rule);
    QFETCH(QString, expected);

    // Display name, label and root path are the same in every row, so the expected text shows
    // which of the facts a kind uses. "backup.img", for instance, is offered to the volume rows as
    // well and must not appear there.
    DriveFacts drive;
    drive.present = true;
    drive.driveKind = quint8(kind);
    drive.displayName = QStringLiteral("backup.img");
    drive.hasVolume = true;
    drive.volumeLabel = QStringLiteral("Data");
    drive.volumeRootPath = QStringLiteral("D:\\");
    drive.hasDiskIdentity = identity;
    drive.diskModel = model;
    drive.diskSerial = serial;
    QCOMPARE(RootNameFor(drive, RootNameRule(rule)), expected);
}

// Checks two families of root makers: the named one, which registers its root in the indexes, and
// the bare ones, which put it in the list without an id index entry.
void TstFoundModel::rootKinds()
{
    // Columns are root kind, expected root id and expected file system number. The two numberings
    // agree for kinds 1 to 3 and then part: there is no kind 4 row, and from 5 on the file system
    // is the kind minus one, so 9 gives 8. Passing one where the other is wanted therefore goes
    // wrong from kind 5 on.
    const struct
    {
        quint8 kind;
        quint32 id;
        quint8 fsKind;
    } rows[] = {{1, 1, 1}, {2, 5, 2}, {3, 1, 3}, {5, 1, 4}, {6, 2, 5}, {7, 2, 6}, {8, 5, 7}, {9, 2, 8}};
    for (const auto &row : rows) {
        ClearFoundModel();
        FoundEntry *root = CreateRootEntryNamed(row.kind, QStringLiteral("Disk"));
        QVERIFY(root);
        QCOMPARE(root->id, row.id);
        QCOMPARE(root->fsKind, row.fsKind);
        QCOMPARE(root->parentId, quint32(0));
        QCOMPARE(root->attributes, kAttrFolder);
        QCOMPARE(NameOf(root), QStringLiteral("Disk"));
        QCOMPARE(gApp.FoundListHead, root);
        QCOMPARE(gApp.FoundIdIndex.value(row.id), root);
        // The root is filed as a child of id 0, so a walk from 0 reaches it and a walk up the
        // parents ends at 0.
        QCOMPARE(gApp.FoundChildrenIndex.value(0), root);
        QCOMPARE(GetParentIdOf(row.id), quint32(0));
    }

    ClearFoundModel();
    // Kind 9 leaves the file system at 0 here, while CreateRootEntryNamed gives the same kind 8.
    // The two makers do not share one mapping for every kind.
    FoundEntry *bare = CreateRootEntryForKind(1, 9);
    QCOMPARE(bare->fsKind, quint8(0));
    QCOMPARE(bare->treeMark, quint8(1));
    QCOMPARE(NameOf(bare), QString());
    QVERIFY(gApp.FoundIdIndex.isEmpty()); // bare roots are not registered
    // This call and the next two each replace the current root, and the list they replace is
    // retired instead of freed. Four roots are made in this part, so three lists are retired by
    // the end and the fourth is the current one.
    QCOMPARE(CreateRootEntryForKind(7, 5)->fsKind, quint8(FsExt));
    QCOMPARE(CreateBtrfsRootEntry(256, 5)->fsKind, quint8(FsBtrfs));
    FoundEntry *apfs = CreateRootEntryWithParent(2, 1);
    QCOMPARE(apfs->parentId, quint32(1));
    QCOMPARE(apfs->fsKind, quint8(0));
    // Head and tail are the same record: a new root begins a list of its own and is not linked to
    // the list it replaces.
    QCOMPARE(gApp.FoundListHead, apfs);
    QCOMPARE(gApp.FoundListTail, apfs);
    // The replaced lists stay owned by the model until it is cleared.
    QCOMPARE(gApp.FoundRetiredLists.size(), size_t(3));
    ClearFoundModel();
    QVERIFY(gApp.FoundRetiredLists.empty() && !gApp.FoundListHead);
}

// Root makers take the name from the drive selected at the moment of the call, so the test swaps
// gApp.SelectedDrive between calls and reads the name of the root made next.
void TstFoundModel::selectedDriveNamesTheRoot()
{
    Drive *disk = NewDrive(DriveKindFixedDisk);
    disk->Disk()->Identity = NewDiskIdentity();
    disk->Disk()->Identity->SetModel(QStringLiteral("ST1000"));
    disk->Disk()->Identity->SetSerial(QStringLiteral("Z1X2"));
    gApp.SelectedDrive = disk;
    QCOMPARE(NameOf(CreateRootEntry(RootKindNtfs)), QStringLiteral("ST1000 (Z1X2)"));
    // The indexed folder-tree root and the File Type root name images and volumes only.
    CreateRootEntryForKind(1, RootKindFat);
    CreateRootFolderTreeItemIndexed(m_feed);
    // The disk still has its model and serial, yet the name comes out empty, as in the fixed disk
    // row of rootNaming_data for the images-and-volumes rule.
    QCOMPARE(NameOf(gApp.FoundListHead), QString());
    FreeDrive(disk);

    Drive *volume = NewDrive(DriveKindVolume);
    volume->Volume()->SetLabel(QStringLiteral("Data"));
    volume->Volume()->SetShortName(QStringLiteral("D:\\"));
    gApp.SelectedDrive = volume;
    QCOMPARE(NameOf(CreateRootEntry(RootKindFat)), QStringLiteral("Data (D:)"));
    FreeDrive(volume);

    Drive *image = NewDrive(DriveKindDiskImage);
    image->SetImagePath(QStringLiteral("/srv/images/card.img"));
    gApp.SelectedDrive = image;
    // Without a display name an image is shown by the last part of its path: /srv/images/card.img
    // gives card.img. Once a display name is set, it wins over the path.
    QCOMPARE(NameOf(CreateRootEntry(RootKindFat)), QStringLiteral("card.img"));
    image->SetDisplayName(QStringLiteral("Camera card"));
    QCOMPARE(NameOf(CreateRootEntryAndItem(m_feed, RootKindFat)), QStringLiteral("Camera card"));
    const auto requests = m_feed.TakeAll();
    // The feed was not drained after the indexed root was made, so the request of the latest call
    // is read from the back. Its caption has to match the name stored in the record.
    QCOMPARE(requests.back().caption, QStringLiteral("Camera card"));
    FreeDrive(image);
    // Freeing the selected drive through a local pointer also clears the selection. init() depends
    // on that, since it frees gApp.SelectedDrive and would otherwise be handed a drive that is
    // already gone.
    QVERIFY(!gApp.SelectedDrive);
}

// The two expected columns are independent: whether the type folder goes through a category
// folder, and whether a file filed directly under the root is counted for it. The rows include
// cases where just one of them holds.
void TstFoundModel::categoryPathApplies_data()
{
    QTest::addColumn<int>("product");
    QTest::addColumn<int>("driveKind");
    QTest::addColumn<int>("rawMark");
    QTest::addColumn<int>("location");
    QTest::addColumn<int>("category");
    QTest::addColumn<bool>("categoryPath");
    QTest::addColumn<bool>("rootCounted");

    QTest::newRow("data product, fixed disk") << 16 << 0 << 0 << 0 << 1 << true << false;
    QTest::newRow("data product, disk image, Others") << 16 << 6 << 0 << 0 << 8 << true << false;
    QTest::newRow("photo product, removable disk") << 32 << 4 << 0 << 0 << 3 << true << true;
    // The photo product takes category 3 through the category path in the row above but not
    // category 4, while the root is counted in both.
    QTest::newRow("photo product, Document folder") << 32 << 0 << 0 << 0 << 4 << false << true;
    // The raw mark makes a volume follow the category path as a disk does. The row for a volume
    // with a file system differs in the mark and in the category, and stays off the path.
    QTest::newRow("raw volume") << 16 << 1 << 16 << 0 << 2 << true << false;
    QTest::newRow("photo product, raw volume: root not counted") << 32 << 1 << 16 << 0 << 1 << true << false;
    QTest::newRow("volume with a file system") << 16 << 1 << 0 << 0 << 1 << false << false;
    // Same drive and category as the first row; the active location scan alone turns the category
    // path off.
    QTest::newRow("location scan") << 16 << 0 << 0 << 1 << 1 << false << false;
    QTest::newRow("no category") << 16 << 0 << 0 << 0 << 0 << false << false;
    QTest::newRow("unknown product") << 0 << 0 << 0 << 0 << 1 << false << false;
}

void TstFoundModel::categoryPathApplies()
{
    QFETCH(int, product);
    QFETCH(int, driveKind);
    QFETCH(int, rawMark);
    QFETCH(int, location);
    QFETCH(int, category);
    QFETCH(bool, categoryPath);
    QFETCH(bool, rootCounted);

    Drive *drive = NewDrive(quint8(driveKind));
    // Volume() gives null for drives without a volume record, so the raw mark has an effect in the
    // volume rows only.
    if (VolumeRecord *volume = drive->Volume()) {
        volume->RawRegion = quint8(rawMark);
        // Both kinds of volume row carry a known file system, so a raw volume has to be recognised
        // by its mark and not by a missing file system.
        volume->FileSysKind = FileSysFat;
    }
    gApp.SelectedDrive = drive;
    gApp.Product = quint8(product);
    gApp.LocationScanActive = quint32(location);
    CreateRootEntryAndItem(m_feed, RootKindFat);
    // A count of 1 would make the insert below the first of a load, and its missing parent would
    // then get a placeholder folder. That would blur what the test is after.
    gApp.FoundEntryCount = 3;
    m_feed.TakeAll();

    // The parent id is Photos in every row while the category field varies, so the field is what
    // makes the rows with category 0 or 4 differ from the rest.
    FoundEntry typeFolder = Entry(0x80000010, kCategoryPhotos, FsFat, true);
    typeFolder.category = quint8(category);
    FoundEntry *added = InsertFoundEntry(m_feed, typeFolder, u"JPG", RootKindFat);
    QVERIFY(added);
    const auto requests = m_feed.TakeAll();
    // The empty check has to come first, because front() on an empty vector is undefined. Rows off
    // the category path can leave the feed empty.
    const bool madeCategory = !requests.empty() && requests.front().kind == TreeItemRequest::CategoryFolder;
    QCOMPARE(madeCategory, categoryPath);
    // Off the category path the parent folder does not exist, so the record is listed but has no
    // tree item.
    QCOMPARE(added->treeItem != nullptr, categoryPath);

    FoundEntry file = Entry(0x90, 1, FsFat, false, 10);
    QVERIFY(InsertFoundEntry(m_feed, file, u"a.jpg", RootKindFat));
    // The file sits directly under root id 1, so this asks whether that id was entered among the
    // counted folders.
    QCOMPARE(gApp.FolderCountSeen.contains(1), rootCounted);
}

// Two type folders share one category and a third names an unknown parent. The first insert
// creates Photos, the second finds it again, and the third creates Others.
void TstFoundModel::categoryFoldersAreMadeOnce()
{
    gApp.SelectedDrive = NewDrive(DriveKindFixedDisk);
    FoundEntry *root = CreateRootEntryAndItem(m_feed, RootKindFat);
    gApp.FoundEntryCount = 3;
    m_feed.TakeAll();

    FoundEntry jpg = Entry(0x80000010, kCategoryPhotos, FsFat, true);
    jpg.category = 1;
    FoundEntry *jpgFolder = InsertFoundEntry(m_feed, jpg, u"JPG", RootKindFat);
    FoundEntry png = Entry(0x80000011, kCategoryPhotos, FsFat, true);
    png.category = 1;
    FoundEntry *pngFolder = InsertFoundEntry(m_feed, png, u"PNG", RootKindFat);
    // A type folder whose parent is no category folder goes to Others.
    FoundEntry odd = Entry(0x80000012, 4242, FsFat, true);
    // The category given here is overruled: the unknown parent 4242 sends the folder to Others,
    // and the record ends up with category 8.
    odd.category = 2;
    FoundEntry *oddFolder = InsertFoundEntry(m_feed, odd, u"", RootKindFat);

    FoundEntry *photos = gApp.FoundIdIndex.value(kCategoryPhotos);
    QVERIFY(photos);
    // The index can hold several records for one id, so value() alone would not reveal a second
    // Photos folder; the number of values does.
    QCOMPARE(gApp.FoundIdIndex.values(kCategoryPhotos).size(), 1);
    QCOMPARE(NameOf(photos), QStringLiteral("Photos"));
    QCOMPARE(photos->parentId, 1u);
    QCOMPARE(photos->category, quint8(1));
    QCOMPARE(photos->fsKind, quint8(FsFat));
    QCOMPARE(oddFolder->category, quint8(8));
    QCOMPARE(gApp.FoundIdIndex.value(kCategoryOthers)->category, quint8(8));
    QCOMPARE(gApp.FoundEntryCount, 3u); // category path leaves counting to the caller
    // Both JPG and PNG were counted under Photos.
    QCOMPARE(gApp.FolderCountNodes.value(kCategoryPhotos)->count, 2u);

    const auto requests = m_feed.TakeAll();
    // Two requests for each insert: Photos and JPG, then expand and PNG, then Others and the
    // unnamed folder. A category folder has to be requested before its type folder, which names
    // the category's item as its parent.
    QCOMPARE(requests.size(), size_t(6));
    QCOMPARE(requests[0].kind, TreeItemRequest::CategoryFolder);
    QCOMPARE(requests[0].parent, root->treeItem);
    QCOMPARE(requests[0].caption, QStringLiteral("Photos"));
    // The record's treeItem equals the node of its request, so the model can use it as a parent
    // while the request is still queued.
    QCOMPARE(requests[1].node, jpgFolder->treeItem);
    QCOMPARE(requests[1].parent, photos->treeItem);
    QCOMPARE(requests[2].kind, TreeItemRequest::ExpandItem); // the folder exists: expanded again
    QCOMPARE(requests[3].node, pngFolder->treeItem);
    QCOMPARE(requests[4].caption, QStringLiteral("Others"));
    QCOMPARE(requests[5].caption, QStringLiteral("2147483666")); // empty name: the id
    QCOMPARE(requests[5].fontColumns, quint8(3));
}

// A category folder needs the root's tree item to hang under. With a root that has none, the
// insert returns null, yet it has already left the category record in the list and in the index.
void TstFoundModel::categoryFolderWithoutRootItem()
{
    gApp.SelectedDrive = NewDrive(DriveKindFixedDisk);
    CreateRootEntryNamed(RootKindFat, QStringLiteral("Disk")); // a record, no item
    // Kept from before the insert, so that tail->next is exactly what the insert appended.
    FoundEntry *tail = gApp.FoundListTail;
    FoundEntry jpg = Entry(0x80000010, kCategoryPhotos, FsFat, true);
    jpg.category = 1;
    QVERIFY(!InsertFoundEntry(m_feed, jpg, u"JPG", RootKindFat));
    // The category record is appended and registered, the type folder dropped.
    QVERIFY(tail->next && tail->next->id == kCategoryPhotos && !tail->next->treeItem);
    QCOMPARE(gApp.FoundListTail, tail->next);
    QVERIFY(!gApp.FoundIdIndex.contains(0x80000010));
    QVERIFY(!m_feed.HasPending());
}

// Each row has one reason to refuse. In the last two the parent id does exist, but as a FAT folder
// or as a file, so finding the id alone is not enough to accept the child.
void TstFoundModel::addFolderEntryRefuses_data()
{
    QTest::addColumn<bool>("root");
    QTest::addColumn<bool>("stop");
    QTest::addColumn<quint32>("parentId");
    QTest::addColumn<int>("fsKind");

    QTest::newRow("stop requested") << true << true << 5u << int(FsNtfs);
    QTest::newRow("no root") << false << false << 5u << int(FsNtfs);
    QTest::newRow("parent not in the model") << true << false << 77u << int(FsNtfs);
    QTest::newRow("parent only of another file system") << true << false << 40u << int(FsNtfs);
    QTest::newRow("parent id of a file") << true << false << 41u << int(FsNtfs);
}

void TstFoundModel::addFolderEntryRefuses()
{
    QFETCH(bool, root);
    QFETCH(bool, stop);
    QFETCH(quint32, parentId);
    QFETCH(int, fsKind);

    // Provides the two near misses: folder 40 of FAT and file 41 of NTFS. They are present in
    // every row that has a root.
    if (root) {
        CreateRootEntryAndItem(m_feed, RootKindNtfs);
        FoundEntry fatFolder = Entry(40, 5, FsFat, true);
        QVERIFY(AddFolderEntry(m_feed, fatFolder, QStringLiteral("fat")));
        FoundEntry file = Entry(41, 5, FsNtfs, false, 10);
        QVERIFY(InsertFoundEntry(m_feed, file, u"file", RootKindNtfs));
    }
    // Set after the setup, because AddFolderEntry refuses while a stop is requested and the
    // setup's own folder would be turned away.
    gApp.ScanStopRequested = stop ? 1 : 0;
    const Counters before = Now();
    FoundEntry *tail = gApp.FoundListTail;
    // What matters is the draining: the setup queued requests of its own, and HasPending() at the
    // end must tell about the refused call alone.
    const int requests = int(m_feed.TakeAll().size());
    Q_UNUSED(requests);

    FoundEntry folder = Entry(100, parentId, quint8(fsKind), true);
    QVERIFY(!AddFolderEntry(m_feed, folder, QStringLiteral("refused")));
    // A refusal must leave no trace, so totals, list tail, id index and feed are all compared with
    // the state before the call.
    QVERIFY(Now() == before);
    QCOMPARE(gApp.FoundListTail, tail);
    QVERIFY(!gApp.FoundIdIndex.contains(100));
    QVERIFY(!m_feed.HasPending());
}

// Follows two nested folders through the list, the indexes and the feed, to show that all three
// agree on who the parent is.
void TstFoundModel::addFolderEntryBuildsTheTree()
{
    FoundEntry *root = CreateRootEntryAndItem(m_feed, RootKindNtfs);
    auto requests = m_feed.TakeAll();
    QCOMPARE(requests.size(), size_t(1));
    QCOMPARE(requests[0].kind, TreeItemRequest::RootItem);
    QCOMPARE(requests[0].id, 5u);
    QCOMPARE(gApp.CurrentParentItem, root->treeItem);

    FoundEntry docs = Entry(64, 5, FsNtfs, true);
    docs.entryFlags = kEntryDeleted;
    FoundEntry *added = AddFolderEntry(m_feed, docs, QStringLiteral("Docs"));
    QVERIFY(added && added != &docs);
    QCOMPARE(docs.treeMark, kMarkUnchecked);
    FoundEntry unnamed = Entry(65, 64, FsNtfs, true);
    FoundEntry *child = AddFolderEntry(m_feed, unnamed, QString());
    QVERIFY(child);

    // AddFolderEntry counts the folders itself, and the root is not among them. InsertFoundEntry
    // leaves counting to its caller, so counting before a call to this one would count a folder
    // twice.
    QVERIFY(Now() == (Counters{2, 2, 0, 0}));
    QCOMPARE(m_feed.EntriesSinceExpand, 2u);
    QCOMPARE(gApp.FoundListHead->next, added);
    QCOMPARE(added->next, child);
    QCOMPARE(child->prev, added);
    QCOMPARE(gApp.FoundChildrenIndex.values(64), QList<FoundEntry *>{child});
    QCOMPARE(GetParentIdOf(65), 64u);
    QCOMPARE(root->treeItem, requests[0].node); // re-bound to the item its children hang under

    requests = m_feed.TakeAll();
    QCOMPARE(requests.size(), size_t(2));
    QCOMPARE(requests[0].parent, root->treeItem);
    QCOMPARE(requests[0].node, added->treeItem);
    QCOMPARE(requests[0].caption, QStringLiteral("Docs"));
    QCOMPARE(requests[0].parentColumn, 5u);
    QVERIFY(requests[0].deleted);
    QCOMPARE(requests[1].parent, added->treeItem);
    QCOMPARE(requests[1].caption, QStringLiteral("65")); // an empty name shows the id
    // The caption falls back to the id while the stored name stays empty. InsertFoundEntry behaves
    // differently and stores the id as the name, as namesAreClampedOrReplaced shows.
    QCOMPARE(NameOf(child), QString());
}

void TstFoundModel::lookupsChooseByFileSystem()
{
    // An NTFS scan with FAT remnants: folder 40 exists twice, once per file system.
    CreateRootEntryAndItem(m_feed, RootKindNtfs);
    FoundEntry fat = Entry(40, 5, FsFat, true);
    FoundEntry *fatFolder = AddFolderEntry(m_feed, fat, QStringLiteral("FAT40"));
    FoundEntry ntfs = Entry(40, 5, FsNtfs, true);
    FoundEntry *ntfsFolder = AddFolderEntry(m_feed, ntfs, QStringLiteral("NTFS40"));
    QVERIFY(fatFolder && ntfsFolder);
    QCOMPARE(gApp.FoundIdIndex.value(40), ntfsFolder); // single value: the newest
    // values() lists the newest first. A lookup that took the first hit would hang a FAT child
    // under the NTFS folder, so the file system has to be compared over all records that share the
    // id.
    QCOMPARE(gApp.FoundIdIndex.values(40), (QList<FoundEntry *>{ntfsFolder, fatFolder}));

    m_feed.TakeAll();
    FoundEntry fatChild = Entry(50, 40, FsFat, true);
    QVERIFY(AddFolderEntry(m_feed, fatChild, QStringLiteral("c")));
    FoundEntry fatFile = Entry(51, 40, FsFat, false, 3);
    QVERIFY(InsertFoundEntry(m_feed, fatFile, u"f", RootKindFat));
    FoundEntry fatSub = Entry(52, 40, FsFat, true);
    FoundEntry *sub = InsertFoundEntry(m_feed, fatSub, u"s", RootKindFat);
    const auto requests = m_feed.TakeAll();
    // Three entries were added but two requests came: the file gets no tree node of its own.
    QCOMPARE(requests.size(), size_t(2));
    // The parent is the older of the two folders with id 40, because the child is a FAT entry.
    // Subfolder 52 below finds the same folder through InsertFoundEntry.
    QCOMPARE(requests[0].parent, fatFolder->treeItem);
    QCOMPARE(requests[1].parent, fatFolder->treeItem);
    QCOMPARE(requests[1].node, sub->treeItem);
}

// The parents of one id, newest first, however each was filed: folders of
// two file systems sharing the id, a reader's file that is attached only
// later (by the reader, on its own), one attached at once, an inserted
// entry, and a value taken out again (as a moved entry's is).
void TstFoundModel::parentOfAnIdFollowsItsNewestFiling()
{
    CreateRootEntryAndItem(m_feed, RootKindNtfs);
    // The root's own parent 0 is filed as well, so asking for the parent of id 5 gives an answer.
    QCOMPARE(gApp.FoundParentIndex.values(5), QList<quint32>{0});
    FoundEntry fat = Entry(40, 5, FsFat, true);
    QVERIFY(AddFolderEntry(m_feed, fat, QStringLiteral("FAT40")));
    FoundEntry ntfs = Entry(40, 5, FsNtfs, true);
    QVERIFY(AddFolderEntry(m_feed, ntfs, QStringLiteral("NTFS40")));
    // There is one value for each filing, equal or not. The index is a history and not a set,
    // which matters for the removal further down.
    QCOMPARE(gApp.FoundParentIndex.values(40), (QList<quint32>{5, 5}));

    // Not attached when filed: no parent yet.
    FoundFileDraft late(Entry(40, 77, FsNtfs, false, 9));
    // The callback leaves parentAttached at 0, so the record is filed by id but gets no entry in
    // the parent index.
    FoundEntry *lateFile = FileFoundRecord(late, u"late", [](FoundEntry &) {});
    QVERIFY(lateFile && !lateFile->parentAttached);
    QCOMPARE(gApp.FoundParentIndex.values(40), (QList<quint32>{5, 5}));
    FoundFileDraft early(Entry(40, 5, FsFat, false, 9));
    // Setting the flag inside the callback is enough: the record is put into the parent index in
    // the same call.
    QVERIFY(FileFoundRecord(early, u"early", [](FoundEntry &f) { f.parentAttached = 1; }));
    QCOMPARE(GetParentIdOf(40), 5u);
    // The reader attaches the first file later, under another parent.
    lateFile->parentId = 41;
    // Attaching later takes four steps done by hand: the record's parent id, its flag, the parent
    // index and the children index. Leaving one out would make the lookups disagree with the
    // record.
    lateFile->parentAttached = 1;
    gApp.FoundParentIndex.insert(40, 41);
    gApp.FoundChildrenIndex.insert(41, lateFile);
    QCOMPARE(gApp.FoundParentIndex.values(40), (QList<quint32>{41, 5, 5, 5}));
    QCOMPARE(GetParentIdOf(40), 41u);
    // An entry filed after that is the newest again.
    FoundEntry inserted = Entry(40, 60, FsNtfs, false, 1);
    QVERIFY(InsertFoundEntry(m_feed, inserted, u"x", RootKindNtfs));
    QCOMPARE(gApp.FoundParentIndex.values(40), (QList<quint32>{60, 41, 5, 5, 5}));
    // Removing a key and value pair takes out every equal pair, here the 5 of the FAT folder, of
    // the NTFS folder and of the early file. Removing one entry's parent this way also drops equal
    // values filed for others.
    QCOMPARE(gApp.FoundParentIndex.remove(40, 5), 3);
    QCOMPARE(gApp.FoundParentIndex.values(40), (QList<quint32>{60, 41}));
    QCOMPARE(gApp.FoundParentIndex.remove(40, 60), 1);
    QCOMPARE(GetParentIdOf(40), 41u);
    QVERIFY(!gApp.FoundParentIndex.contains(77));
}

// Parent ids as read are mapped to the id that the root record has in the model. For ext that is
// 1, though the root directory is inode 2 on disk, so a 2 must become 1 while a 3 is an ordinary
// folder.
void TstFoundModel::insertFixesParents_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("fsKind");
    QTest::addColumn<quint32>("parentIn");
    QTest::addColumn<quint32>("parentOut");

    QTest::newRow("NTFS 0 -> 5") << 2 << 2 << 0u << 5u;
    QTest::newRow("NTFS 1 -> 5") << 2 << 2 << 1u << 5u;
    QTest::newRow("NTFS 2 stays") << 2 << 2 << 2u << 2u;
    QTest::newRow("FAT 0 -> 1") << 1 << 1 << 0u << 1u;
    QTest::newRow("exFAT 0 -> 1") << 3 << 3 << 0u << 1u;
    QTest::newRow("ext 2 -> 1") << 5 << 4 << 2u << 1u;
    QTest::newRow("ext 3 stays") << 5 << 4 << 3u << 3u;
    QTest::newRow("HFS+ 0 -> 2") << 6 << 5 << 0u << 2u;
    QTest::newRow("HFS+ 1 -> 2") << 6 << 5 << 1u << 2u;
    QTest::newRow("HFS+ 5 -> 2") << 6 << 5 << 5u << 2u;
    QTest::newRow("HFS+ 3 stays") << 6 << 5 << 3u << 3u;
    // Kind 7 also has root id 2, but its parents are left alone: 0 stays 0, and the folder does
    // not land under the root.
    QTest::newRow("APFS untouched") << 7 << 6 << 0u << 0u;
}

// The record, both indexes and the tree must use the corrected parent. With "NTFS 0 -> 5" the
// folder hangs at the root item; with "NTFS 2 stays" folder 2 is missing, so the record is filed
// under 2 and no request goes to the root item.
void TstFoundModel::insertFixesParents()
{
    QFETCH(int, kind);
    QFETCH(int, fsKind);
    QFETCH(quint32, parentIn);
    QFETCH(quint32, parentOut);

    FoundEntry *root = CreateRootEntryAndItem(m_feed, quint8(kind));
    gApp.FoundEntryCount = 5; // not the first entry of a load
    m_feed.TakeAll();
    FoundEntry folder = Entry(300, parentIn, quint8(fsKind), true);
    FoundEntry *added = InsertFoundEntry(m_feed, folder, u"dir", quint8(kind));
    QVERIFY(added);
    QCOMPARE(added->parentId, parentOut);
    QCOMPARE(gApp.FoundChildrenIndex.value(parentOut), added);
    QCOMPARE(GetParentIdOf(300), parentOut);
    const auto requests = m_feed.TakeAll();
    // Under the root item exactly when the fixed parent is the root's id.
    QCOMPARE(!requests.empty() && requests.back().parent == root->treeItem, parentOut == root->id);
}

// Record 0 of an NTFS volume gets special treatment: a folder is rejected, a file is listed, and
// in both cases what the caller counted beforehand is taken back.
void TstFoundModel::ntfsRecordZero()
{
    CreateRootEntryAndItem(m_feed, RootKindNtfs);
    // The loader counts each entry before it inserts it.
    gApp.FoundEntryCount = 2;
    gApp.FoundFolderCount = 1;
    gApp.FoundFileCount = 1;
    gApp.FoundTotalBytes = 1000;
    FoundEntry *tail = gApp.FoundListTail;

    FoundEntry folder = Entry(0, 5, FsNtfs, true);
    QVERIFY(!InsertFoundEntry(m_feed, folder, u"$MFT", RootKindNtfs));
    QCOMPARE(gApp.FoundListTail, tail);
    // From 2 entries, 1 folder, 1 file and 1000 bytes, the folder's share is removed. That leaves
    // 1, 0, 1 and 1000, so the caller must not correct the totals again after the null return.
    QVERIFY(Now() == (Counters{1, 0, 1, 1000}));

    FoundEntry file = Entry(0, 5, FsNtfs, false, 400);
    FoundEntry *listed = InsertFoundEntry(m_feed, file, u"$MFT", RootKindNtfs);
    QVERIFY(listed);
    QCOMPARE(gApp.FoundListTail, listed);
    // The file is in the list but no longer in the totals: its one entry, one file and 400 bytes
    // are gone, leaving 600. List length and entry count may therefore differ.
    QVERIFY(Now() == (Counters{0, 0, 0, 600}));

    // Never below zero, whatever the caller counted.
    FoundEntry again = Entry(0, 5, FsNtfs, false, 5000);
    QVERIFY(InsertFoundEntry(m_feed, again, u"x", RootKindNtfs));
    // 5000 bytes are to be taken from 600. The totals are unsigned, so a plain subtraction would
    // wrap to a huge number; they stop at zero.
    QVERIFY(Now() == (Counters{0, 0, 0, 0}));
}

void TstFoundModel::firstOrphanGetsOnePlaceholder()
{
    FoundEntry *root = CreateRootEntryAndItem(m_feed, RootKindExFat);
    m_feed.TakeAll();
    gApp.ScanInfoLoadActive = 1;
    gApp.FoundEntryCount = 1;
    gApp.FoundFolderCount = 1;

    FoundEntry first = Entry(20, 7, FsExFat, true);
    // A value different from the placeholder's expected 1, to show that the orphan's location is
    // not passed on to the folder made for it.
    first.location = 99;
    FoundEntry *added = InsertFoundEntry(m_feed, first, u"Photos", RootKindExFat);
    QVERIFY(added);
    FoundEntry *placeholder = gApp.FoundIdIndex.value(7);
    QVERIFY(placeholder);
    QCOMPARE(NameOf(placeholder), QStringLiteral("Folder 7"));
    QCOMPARE(placeholder->parentId, 1u);
    QCOMPARE(placeholder->location, quint64(1));
    QCOMPARE(placeholder->fsKind, quint8(FsExFat));
    QVERIFY(IsFolderEntry(*placeholder));
    QCOMPARE(GetParentIdOf(7), 1u);
    QCOMPARE(gApp.FoundChildrenIndex.values(1), QList<FoundEntry *>{placeholder});
    QCOMPARE(gApp.FoundEntryCount, 1u); // the placeholder is not counted
    QCOMPARE(gApp.FoundFolderCount, 1u);

    auto requests = m_feed.TakeAll();
    QCOMPARE(requests.size(), size_t(2));
    QCOMPARE(requests[0].caption, QStringLiteral("Folder 7"));
    // The placeholder is requested first and under the root, since the orphan's own request names
    // the placeholder's node as its parent.
    QCOMPARE(requests[0].parent, root->treeItem);
    QCOMPARE(requests[0].parentColumn, 1u);
    QCOMPARE(requests[1].parent, placeholder->treeItem);
    QCOMPARE(requests[1].caption, QStringLiteral("Photos"));

    // A later orphan gets none: it is listed without an item.
    gApp.FoundEntryCount = 2;
    FoundEntry second = Entry(21, 9, FsExFat, true);
    FoundEntry *orphan = InsertFoundEntry(m_feed, second, u"Lost", RootKindExFat);
    QVERIFY(orphan);
    QVERIFY(!orphan->treeItem);
    QVERIFY(!gApp.FoundIdIndex.contains(9));
    QVERIFY(!m_feed.HasPending());

    // A first file under a missing parent hangs at the placeholder's item.
    ClearFoundModel();
    // The feed is reset along with the model, so the second case starts without nodes or requests
    // from the first.
    m_feed.Reset();
    CreateRootEntryAndItem(m_feed, RootKindFat);
    gApp.FoundEntryCount = 1;
    FoundEntry file = Entry(30, 12, FsFat, false, 5);
    FoundEntry *fileRecord = InsertFoundEntry(m_feed, file, u"A.JPG", RootKindFat);
    QVERIFY(fileRecord->treeItem);
    // A file has no node of its own and borrows the item of its folder, so two records may share
    // one treeItem. Code that removes an item cannot assume a single owner.
    QCOMPARE(fileRecord->treeItem, gApp.FoundIdIndex.value(12)->treeItem);
}

// A stored name holds at most 255 units, whichever way the entry comes in. InsertFoundEntry also
// replaces an empty name with the id.
void TstFoundModel::namesAreClampedOrReplaced()
{
    CreateRootEntryAndItem(m_feed, RootKindNtfs);
    gApp.FoundEntryCount = 3;
    FoundEntry longName = Entry(70, 5, FsNtfs, false, 1);
    const std::u16string name300(300, u'n');
    FoundEntry *a = InsertFoundEntry(m_feed, longName, name300, RootKindNtfs);
    QCOMPARE(NameOf(a), QString(255, QLatin1Char('n')));

    FoundEntry empty = Entry(71, 5, FsNtfs, true);
    FoundEntry *b = InsertFoundEntry(m_feed, empty, u"", RootKindNtfs);
    QCOMPARE(NameOf(b), QStringLiteral("71"));

    FoundEntry folder = Entry(72, 5, FsNtfs, true);
    FoundEntry *c = AddFolderEntry(m_feed, folder, QString(300, QLatin1Char('d')));
    QCOMPARE(NameOf(c), QString(255, QLatin1Char('d')));

    // The array goes on after the embedded zero, but the count stops there and gives 2.
    QCOMPARE(GetEntryNameLength(u"ab\0cd"), 2);
    // The cast makes this a call with a character pointer; a null one counts as an empty name.
    QCOMPARE(GetEntryNameLength(static_cast<const char16_t *>(nullptr)), 0);
    // The length is capped in the same way as the stored name: 300 units are reported as 255.
    QCOMPARE(GetEntryNameLength(std::u16string_view(name300)), 255);
}

// The setting matters once 512 entries have gone by since the last expand, and it is read from the
// store that belongs to the current product. The last row turns it on in the other product's
// store, where it must have no effect.
void TstFoundModel::previewDuringScanningExpandsEvery512_data()
{
    QTest::addColumn<int>("product");
    QTest::addColumn<QString>("store");
    QTest::addColumn<bool>("setting");
    QTest::addColumn<quint32>("sinceExpand");
    QTest::addColumn<bool>("expands");

    QTest::newRow("on, 512th entry") << 16 << "DiroRavoreroZuzi" << true << 512u << true;
    QTest::newRow("photo product store") << 32 << "PhotoZozozudiInfo" << true << 512u << true;
    QTest::newRow("on, 511th entry") << 16 << "DiroRavoreroZuzi" << true << 511u << false;
    QTest::newRow("off") << 16 << "DiroRavoreroZuzi" << false << 512u << false;
    QTest::newRow("other product's store") << 32 << "DiroRavoreroZuzi" << true << 512u << false;
}

void TstFoundModel::previewDuringScanningExpandsEvery512()
{
    QFETCH(int, product);
    QFETCH(QString, store);
    QFETCH(bool, setting);
    QFETCH(quint32, sinceExpand);
    QFETCH(bool, expands);

    // The stores outlive a row because init() does not touch them. Without this, the row with the
    // wrong store would find the value left by an earlier row.
    m_settings.stores.clear();
    m_settings.stores[QStringLiteral("Vorlith|") + store].insert(QStringLiteral("ShowPreviewDuringScanning"),
                                                                  setting);
    gApp.Product = quint8(product);
    CreateRootEntryAndItem(m_feed, RootKindNtfs);
    FoundEntry parent = Entry(40, 5, FsNtfs, true);
    QVERIFY(AddFolderEntry(m_feed, parent, QStringLiteral("p")));
    m_feed.TakeAll();
    gApp.FoundEntryCount = 10;

    // Under the root item the setting is never consulted.
    m_feed.EntriesSinceExpand = sinceExpand;
    FoundEntry top = Entry(41, 5, FsNtfs, true);
    QVERIFY(InsertFoundEntry(m_feed, top, u"top", RootKindNtfs));
    // With the root as parent the counter runs on past the limit, from 512 to 513, instead of
    // starting again.
    QCOMPARE(m_feed.EntriesSinceExpand, sinceExpand + 1);
    m_feed.TakeAll();

    // Set again because the insert under the root has just raised the counter by one.
    m_feed.EntriesSinceExpand = sinceExpand;
    FoundEntry folder = Entry(42, 40, FsNtfs, true);
    QVERIFY(InsertFoundEntry(m_feed, folder, u"child", RootKindNtfs));
    const auto requests = m_feed.TakeAll();
    QCOMPARE(requests.size(), size_t(expands ? 2 : 1));
    if (expands) {
        // The expand request for parent 40 comes before the new folder's own request.
        QCOMPARE(requests[0].kind, TreeItemRequest::ExpandToId);
        QCOMPARE(requests[0].id, 40u);
    }
    // An expand restarts the counter and the current entry is then counted, which leaves 1 and not
    // 0. Without an expand it just rises, for example from 511 to 512.
    QCOMPARE(m_feed.EntriesSinceExpand, expands ? 1u : sinceExpand + 1);
}

// The selected extensions are in upper case and must match as a whole, without regard to case:
// "pdf" fits PDF, while "doc2" fits neither DOC nor DOCX.
void TstFoundModel::documentExtension_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("known");

    QTest::newRow("last dot decides") << "report.final.docx" << true;
    QTest::newRow("lower case") << "a.pdf" << true;
    QTest::newRow("no dot") << "docx" << false;
    QTest::newRow("trailing dot") << "report." << false;
    QTest::newRow("not selected") << "photo.jpg" << false;
    QTest::newRow("partial match") << "a.doc2" << false;
    // With 254 letters in front, the dot is the 255th unit, so the whole extension lies beyond the
    // length limit.
    QTest::newRow("extension beyond 255 units") << QString(254, QLatin1Char('x')) + ".docx" << false;
}

void TstFoundModel::documentExtension()
{
    QFETCH(QString, name);
    QFETCH(bool, known);
    gApp.SelectedExtList = {"DOC", "DOCX", "PDF"};
    // The view borrows the buffer of name, which therefore has to live, unchanged, until the check
    // is done. The cast only changes the unit type; both are 16 bits wide.
    const std::u16string_view view(reinterpret_cast<const char16_t *>(name.utf16()), size_t(name.size()));
    QCOMPARE(IsKnownDocumentExtension(view), known);
}

// Loading saved results differs from a live scan in three ways: extent blocks change owner, raw
// keys are not indexed, and files are passed on to a callback chosen by file system.
void TstFoundModel::loadHandsFilesToTheFileTypeView()
{
    CreateRootEntryAndItem(m_feed, RootKindNtfs);
    gApp.ScanInfoLoadActive = 1;
    gApp.FoundEntryCount = 4;
    QList<FoundEntry *> filed;
    // The callback holds a reference to the local list, so it must not be called after this test.
    // init() empties the slots before the next one.
    gApp.LoadFileTypeFilers[RootKindNtfs] = [&filed](FoundEntry *e) {
        // Called without the model mutex: the filing takes it itself.
        QVERIFY(gApp.FoundModelMutex.tryLock());
        gApp.FoundModelMutex.unlock();
        filed.append(e);
    };

    FoundEntry file = Entry(80, 5, FsNtfs, false, 9);
    file.extentKind = kExtentKindBlock;
    // Allocated on the heap because the model takes it over during a load. The insert clears
    // file.extent, so the caller neither frees the block nor uses it through the entry again.
    auto *block = new FoundEntryExtent{{1, 2, 3, 4}};
    file.extent = block;
    file.rawKey = 1234;
    FoundEntry *a = InsertFoundEntry(m_feed, file, u"a.jpg", RootKindNtfs);
    QCOMPARE(a->extent, block); // the loaded block passes to the model
    QVERIFY(!file.extent);
    QVERIFY(!gApp.FoundRawKeyIndex.contains(1234));

    FoundEntry odd = Entry(81, 5, 200, false, 9); // unknown file system
    // The NTFS slot is filled and the NTFS kind is passed, yet the callback is not called: the
    // entry's own file system number decides. An unknown number just skips the callback and the
    // entry is still listed.
    FoundEntry *b = InsertFoundEntry(m_feed, odd, u"b", RootKindNtfs);
    QVERIFY(b);
    FoundEntry folder = Entry(82, 5, FsNtfs, true);
    QVERIFY(InsertFoundEntry(m_feed, folder, u"dir", RootKindNtfs));
    FoundEntry ext = Entry(83, 1, FsExt, false, 9); // no filer for ext
    QVERIFY(InsertFoundEntry(m_feed, ext, u"e", RootKindExt));

    // Of four entries one is passed on. The unknown file system, the folder and the ext file,
    // whose slot is empty, are left out.
    QCOMPARE(filed, QList<FoundEntry *>{a});
}

// In a live scan the reader may go on using its block, so the model makes a copy. The raw key is
// indexed here, unlike during a load.
void TstFoundModel::liveScanCopiesBlocksAndIndexesRawKeys()
{
    CreateRootEntryAndItem(m_feed, RootKindFat);
    gApp.InsertedFileCount = 0;
    FoundEntry file = Entry(90, 1, FsFat, false, 9);
    // This block is on the stack. Had the model taken the pointer, clearing the model would later
    // free memory that is not from the heap.
    FoundEntryExtent block{{5, 6, 7, 8}};
    file.extent = &block;
    file.extentKind = kExtentKindBlock;
    file.rawKey = 77;
    FoundEntry *a = InsertFoundEntry(m_feed, file, u"x.mp4", RootKindFat);
    QVERIFY(a->extent && a->extent != &block);
    QCOMPARE(a->extent->values[2], 7u);
    QCOMPARE(file.extent, &block); // the reader keeps its own
    // The index leads from the raw key to the entry's id, not to the record, so reaching the
    // record takes a second lookup.
    QCOMPARE(gApp.FoundRawKeyIndex.value(77), 90u);
    QCOMPARE(gApp.InsertedFileCount, 1u);
    QVERIFY(gApp.PhaseElapsedTimer.isValid());
}

// The ids 9, 4, 9, 9, 4, 12 must give three nodes: 9 with 3, 4 with 2 and 12 with 1. A repeated id
// raises its node's count and keeps its place in the list, and the lookup by id shows the same
// count.
void TstFoundModel::countsPerFolderInOrderOfFirstSight()
{
    for (quint32 id : {9u, 4u, 9u, 9u, 4u, 12u})
        CountEntryUnderParent(id);
    QList<QPair<quint32, quint32>> seen;
    for (FolderCountNode *n = gApp.FolderCountList; n; n = n->next)
        seen.append({n->folderId, n->count});
    QCOMPARE(seen, (QList<QPair<quint32, quint32>>{{9, 3}, {4, 2}, {12, 1}}));
    QCOMPARE(gApp.FolderCountNodes.value(4)->count, 2u);
}

// Records and names may come from the pool or from the heap, and Holds() is how the two are told
// apart before something is freed. A wrong answer would mean a leak or a heap free of pool memory.
void TstFoundModel::poolTellsItsPiecesFromHeapBlocks()
{
    FoundEntryPool pool;
    QVERIFY(!pool.Holds(nullptr));
    QVERIFY(!pool.Allocate(0));
    QVERIFY(!pool.Allocate(FoundEntryPool::kChunkBytes + 1));
    QVERIFY(pool.IsEmpty()); // a refused request takes no chunk

    auto *first = static_cast<char *>(pool.Allocate(3));
    auto *second = static_cast<char *>(pool.Allocate(8));
    QVERIFY(first && second);
    QCOMPARE(second - first, std::ptrdiff_t(8)); // rounded up to 8, in turn
    QVERIFY(pool.Holds(first) && pool.Holds(second + 7));
    // Holds() goes by whole chunks: the last byte of the first chunk belongs to the pool although
    // nothing has been handed out there.
    QVERIFY(pool.Holds(first + FoundEntryPool::kChunkBytes - 1));
    // A request that does not fit the rest of a chunk starts a new one.
    auto *whole = static_cast<char *>(pool.Allocate(FoundEntryPool::kChunkBytes));
    QVERIFY(whole);
    // 16 bytes of the first chunk are in use, so a request for a full chunk cannot fit there and
    // takes a second one. The largest request allowed is exactly one chunk.
    QCOMPARE(pool.ChunkBytes(), 2 * FoundEntryPool::kChunkBytes);
    QVERIFY(pool.Holds(whole) && pool.Holds(whole + FoundEntryPool::kChunkBytes - 1));
    std::memset(whole, 0xA5, FoundEntryPool::kChunkBytes); // all of it is writable

    auto heap = std::make_unique<char[]>(64);
    QVERIFY(!pool.Holds(heap.get()));
    FoundEntryPool moved = std::move(pool);
    // Moving hands over all chunks and leaves the source empty, so just one pool can release them.
    QVERIFY(pool.IsEmpty() && !pool.Holds(first));
    QVERIFY(moved.Holds(first) && moved.Holds(whole));
    moved.Release();
    QVERIFY(moved.IsEmpty() && !moved.Holds(first));
    QCOMPARE(moved.UsedBytes(), size_t(0));
}

// A chunk lent to the pool is one of its chunks for Holds() but stays the
// lender's until Own(): releasing the pool forgets it (mapped, writable) and
// Own() refuses it afterwards; Own() takes a lent chunk once.
void TstFoundModel::poolCountsLentChunksWithoutOwningThem()
{
    constexpr size_t kBytes = FoundEntryPool::kChunkBytes;
    FoundEntryPool pool;
    char *lent = FoundEntryPool::MapChunk();
    char *owned = FoundEntryPool::MapChunk();
    QVERIFY(lent && owned);
    QVERIFY(pool.Allocate(16)); // a chunk of its own
    QVERIFY(pool.Lend(lent) && pool.Lend(owned));
    QVERIFY(pool.Holds(lent) && pool.Holds(lent + kBytes - 1) && pool.Holds(owned + 100));
    // One chunk of the pool's own and the two lent ones: lent memory is included in the size
    // although the pool does not own it yet.
    QCOMPARE(pool.ChunkBytes(), 3 * kBytes);
    // Own() wants the start address of a chunk. An address inside it is refused, even though
    // Holds() accepts it.
    QVERIFY(!pool.Own(lent + 8)); // not a lent chunk
    QVERIFY(pool.Own(owned));
    QVERIFY(!pool.Own(owned));
    QVERIFY(pool.Holds(owned));

    FoundEntryPool moved = std::move(pool);
    // The state of a lent chunk travels with the move: the new pool knows it, and the old one can
    // neither find it nor take it over.
    QVERIFY(moved.Holds(lent) && !pool.Holds(lent) && !pool.Own(lent));
    moved.Release();
    QVERIFY(!moved.Holds(lent) && !moved.Holds(owned) && !moved.Own(lent));
    std::memset(lent, 0x5A, kBytes); // still mapped: the lender's to unmap
    // Unmapped by hand because this chunk was never given away. The other one went to the pool
    // through Own(), so unmapping it here as well would be wrong.
    FoundEntryPool::UnmapChunk(lent);
}

// A load's records and names come from the model's pool, over several of its
// chunks, as a live scan's do (the root stays a heap record); a pooled record may get a heap
// name; clearing the model frees the heap parts and the pool (the sanitizer
// build reports a leak or a double free), and a second load starts afresh.
void TstFoundModel::loadedEntriesLiveInThePoolUntilCleared()
{
    // Gives each index a name that can be built again for the comparison, with lengths that vary
    // so that names do not fill the chunks evenly. Index 27 gives "n", then 27 times 'b', then
    // "72": the digits come lowest first, and index 0 has none.
    const auto nameOf = [](quint32 i) {
        std::u16string name = u"n" + std::u16string(size_t(i % 40), char16_t(u'a' + i % 26));
        for (quint32 v = i; v; v /= 10)
            name += char16_t(u'0' + v % 10);
        return name;
    };
    // init() does not run between the rounds, so the second one depends on ClearFoundModel()
    // having reset the pool and the indexes.
    for (int round = 0; round < 2; ++round) {
        FoundEntry *root = CreateRootEntryAndItem(m_feed, RootKindNtfs);
        QVERIFY(root && !gApp.FoundPool.Holds(root));
        FoundEntry scanned = Entry(7, 5, FsNtfs, false, 1);
        FoundEntry *live = InsertFoundEntry(m_feed, scanned, u"live", RootKindNtfs);
        QVERIFY(live && gApp.FoundPool.Holds(live) && gApp.FoundPool.Holds(live->name));
        QCOMPARE(std::u16string(live->name), std::u16string(u"live"));

        gApp.ScanInfoLoadActive = 1;
        constexpr quint32 kCount = 70000; // more than two chunks
        std::vector<FoundEntry *> loaded;
        for (quint32 i = 0; i < kCount; ++i) {
            FoundEntry file = Entry(100 + i, 5, FsNtfs, false, i);
            // 70 of the 70000 files get a block from the heap. These are not part of the pool, so
            // clearing the model has to free each of them separately.
            if (i % 1000 == 0)
                file.extent = new FoundEntryExtent{{i, 1, 2, 3}};
            const std::u16string name = nameOf(i);
            FoundEntry *e = InsertFoundEntry(m_feed, file, name, RootKindNtfs);
            QVERIFY(e);
            QVERIFY(!file.extent);
            loaded.push_back(e);
        }
        gApp.ScanInfoLoadActive = 0;
        m_feed.TakeAll();
        QVERIFY(gApp.FoundPool.ChunkBytes() >= 3 * FoundEntryPool::kChunkBytes);
        // A second pass after all inserts, because the question is whether earlier records kept
        // their address and content while further chunks were added. The model's lists and indexes
        // hold plain pointers and depend on that.
        for (quint32 i = 0; i < kCount; ++i) {
            FoundEntry *e = loaded[i];
            QVERIFY(gApp.FoundPool.Holds(e) && gApp.FoundPool.Holds(e->name));
            QCOMPARE(e->id, 100 + i);
            QCOMPARE(e->size, quint64(i));
            QCOMPARE(std::u16string(e->name), nameOf(i));
            QCOMPARE(e->extent != nullptr, i % 1000 == 0);
        }
        QCOMPARE(gApp.FoundIdIndex.value(100 + kCount - 1), loaded.back());
        QCOMPARE(gApp.FoundListTail, loaded.back());

        // A pooled record and a heap one take heap names in place of theirs.
        {
            // Replacing a name changes a record that others may be reading, so it is done with the
            // model mutex held. The new buffer comes from the heap and belongs to the record
            // afterwards.
            QMutexLocker lock(&gApp.FoundModelMutex);
            ReplaceEntryName(loaded[5], NewNameBuffer(std::u16string_view(u"renamed")));
            ReplaceEntryName(root, NewNameBuffer(std::u16string_view(u"root")));
        }
        QCOMPARE(NameOf(loaded[5]), QStringLiteral("renamed"));
        QVERIFY(!gApp.FoundPool.Holds(loaded[5]->name));
        QCOMPARE(std::u16string(loaded[6]->name), nameOf(6)); // its neighbour untouched

        quint64 reports = 0;
        ClearFoundModel([&reports](quint64) {
            ++reports;
            // The model is empty (and its pool handed over) while the records are freed.
            QVERIFY(!gApp.FoundListHead && gApp.FoundPool.IsEmpty());
        });
        // More than 1400 calls are expected for the 70000 loaded files, so progress is reported
        // all through the clearing and not just at its end.
        QVERIFY(reports > kCount / 50);
        QVERIFY(gApp.FoundPool.IsEmpty());
        QCOMPARE(gApp.FoundIdIndex.size(), 0);
    }
}

// The files a reader files (through a draft, or the attached form), the
// records added under the lock (disc nodes) and names that come later all
// live in the model's pool: the draft's blocks pass to the record (or are
// freed with a draft that is not filed), a rename takes a pooled name and
// frees a heap one it replaces, and clearing the model and scanning again
// start afresh. The sanitizer build reports a double free, a free of pool
// memory or a block left over.
void TstFoundModel::readerFilesLiveInThePoolUntilCleared()
{
    for (int round = 0; round < 2; ++round) {
        FoundEntry *root = CreateRootEntry(RootKindNtfs);
        QVERIFY(root && !gApp.FoundPool.Holds(root));
        // Taken after the root is made, so the sums at the end of the round cover the reader's
        // files alone.
        const Counters before = Now();

        // A file with both blocks, settled under the root, its parent moved.
        FoundEntry fields = Entry(40, 3, FsNtfs, false, 700);
        FoundEntryExtent own{{1, 2, 3, 4}};
        fields.extent = &own; // the reader's own block: not the draft's
        fields.rawKey = 0x515;
        // A link into the live list. The draft must drop it, or the new record would start out
        // pointing at a neighbour it was never linked to.
        fields.prev = root;
        FoundFileDraft draft(fields);
        // The draft copies plain fields but no pointers. Blocks put into draft.record afterwards
        // belong to the draft, which is why the reader's own block must not get there by copying.
        QVERIFY(!draft.record.extent && !draft.record.forks && !draft.record.prev);
        draft.record.extent = new FoundEntryExtent{{9, 8, 7, 6}};
        quint8 forkBytes[FoundEntryForks::kBytes] = {};
        forkBytes[3] = 33;
        draft.record.forks = FoundEntryForks::Pack(forkBytes);
        // The callback settles the parent before the record enters the indexes: the entry came
        // with parent 3, and the lookups below find it under 5.
        FoundEntry *a = FileFoundRecord(draft, u"a.jpg", [](FoundEntry &f) {
            f.parentId = 5;
            f.parentAttached = 1;
        });
        QVERIFY(a && gApp.FoundPool.Holds(a) && gApp.FoundPool.Holds(a->name));
        // The pointers are cleared when the blocks pass on. Otherwise the draft's destructor and
        // the model would both free them.
        QVERIFY(!draft.record.extent && !draft.record.forks); // passed to the record
        QCOMPARE(fields.extent, &own);
        QCOMPARE(a->extent->values[1], 8u);
        quint8 forkBack[FoundEntryForks::kBytes];
        a->forks->Unpack(forkBack);
        QCOMPARE(forkBack[3], quint8(33));
        QCOMPARE(NameOf(a), QStringLiteral("a.jpg"));
        QCOMPARE(gApp.FoundChildrenIndex.value(5), a);
        QCOMPARE(gApp.FoundParentIndex.value(40), 5u);
        QCOMPARE(gApp.FoundRawKeyIndex.value(0x515), 40u);
        QCOMPARE(gApp.FoundListTail, a);
        QVERIFY(!a->next && a->prev == root && !a->treeItem);

        // Not attached: in the id index only. The name is cut at its first
        // zero and at 255 units.
        FoundFileDraft loose(Entry(41, 77, FsNtfs, false, 5));
        // The zero is added as a separate character because a literal would end there. The string
        // really contains "tail", and the model has to cut it off.
        const std::u16string cut = std::u16string(u"b.txt") + u'\0' + u"tail";
        FoundEntry *b = FileFoundRecord(loose, cut, [](FoundEntry &) {});
        QVERIFY(b && gApp.FoundPool.Holds(b));
        QCOMPARE(NameOf(b), QStringLiteral("b.txt"));
        QVERIFY(!gApp.FoundChildrenIndex.contains(77));
        QCOMPARE(gApp.FoundIdIndex.value(41), b);
        FoundFileDraft longName(Entry(42, 5, FsNtfs, false, 1));
        FoundEntry *c = FileFoundRecord(longName, std::u16string(300, u'L'), [](FoundEntry &f) {
            f.parentAttached = 1;
        });
        QVERIFY(c);
        QCOMPARE(GetEntryNameLength(c->name), 255);
        // 300 units are cut to 255 and the terminator follows at index 255, so a full name takes
        // 256 units.
        QCOMPARE(c->name[255], u'\0');

        // A draft that is never filed frees the blocks given to it.
        {
            FoundFileDraft dropped(Entry(43, 5, FsNtfs, false, 1));
            dropped.record.extent = new FoundEntryExtent{};
            dropped.record.forks = FoundEntryForks::Pack(forkBytes);
        }

        // The attached form copies the reader's extent block.
        FoundEntry attached = Entry(44, 5, FsNtfs, false, 64);
        attached.extent = &own;
        FoundEntry *d = FileAttachedFoundRecord(attached, u"d.png");
        QVERIFY(d && gApp.FoundPool.Holds(d) && gApp.FoundPool.Holds(d->name));
        QVERIFY(d->extent && d->extent != &own && d->parentAttached);
        QCOMPARE(d->extent->values[3], 4u);
        QCOMPARE(attached.extent, &own);
        // Four files were filed, with ids 40, 41, 42 and 44; the dropped draft 43 must not count.
        // Their sizes 700, 5, 1 and 64 add 770 bytes.
        QCOMPARE(Now().files, before.files + 4);
        QCOMPARE(Now().entries, before.entries + 4);
        QCOMPARE(Now().bytes, before.bytes + 700 + 5 + 1 + 64);

        // A record made under the lock copies the caller's blocks.
        {
            // The lock is held across making, appending and indexing the record, so no other user
            // of the mutex sees it in the list but not in the index.
            QMutexLocker lock(&gApp.FoundModelMutex);
            FoundEntry node = Entry(45, 5, FsOpticalNode, true);
            node.extent = &own;
            FoundEntry *n = NewPooledFoundRecord(node, u"node");
            QVERIFY(n && gApp.FoundPool.Holds(n) && gApp.FoundPool.Holds(n->name));
            QVERIFY(n->extent && n->extent != &own && !n->forks && !n->next && !n->prev);
            QCOMPARE(NameOf(n), QStringLiteral("node"));
            // NewPooledFoundRecord() only builds the record, with both links null. Putting it into
            // the list and the id index is up to the caller.
            AppendToFoundList(n);
            gApp.FoundIdIndex.insert(n->id, n);
        }

        // Names that come later: pooled in place of a pooled one (its
        // neighbour untouched), of a heap one a rename gave before, and of
        // the heap root's.
        {
            QMutexLocker lock(&gApp.FoundModelMutex);
            QVERIFY(RenameFoundEntry(b, u"named later"));
            QVERIFY(gApp.FoundPool.Holds(b->name));
            QCOMPARE(NameOf(b), QStringLiteral("named later"));
            QCOMPARE(NameOf(a), QStringLiteral("a.jpg"));
            // Gives the record a heap name first, so that the rename after it has to free that
            // name. Replacing a pooled name frees nothing, because pool memory goes as a whole.
            ReplaceEntryName(c, NewNameBuffer(std::u16string_view(u"heap")));
            QVERIFY(!gApp.FoundPool.Holds(c->name));
            QVERIFY(RenameFoundEntry(c, u"c"));
            QVERIFY(gApp.FoundPool.Holds(c->name));
            QVERIFY(RenameFoundEntry(root, std::u16string(u"r") + u'\0' + u"x"));
            QCOMPARE(NameOf(root), QStringLiteral("r"));
            // An empty name is stored as it is here, without the fallback to the id that
            // InsertFoundEntry uses.
            QVERIFY(RenameFoundEntry(d, u""));
            QCOMPARE(GetEntryNameLength(d->name), 0);
        }
        QCOMPARE(NameOf(c), QStringLiteral("c"));

        ClearFoundModel();
        QVERIFY(gApp.FoundPool.IsEmpty() && !gApp.FoundListHead);
        QCOMPARE(gApp.FoundIdIndex.size(), 0);
        // Clearing also sets the totals back to zero, so callers need not reset them before the
        // next scan.
        QCOMPARE(Now(), (Counters{0, 0, 0, 0}));
    }
}

// Runs the tests on a core application without a window system. That suffices because the model
// queues tree requests in the feed and does not touch widgets.
QTEST_GUILESS_MAIN(TstFoundModel)
#include "tst_found_model.moc"
