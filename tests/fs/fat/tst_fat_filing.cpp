// Filing of found FAT files: "Raw Data" folders, parents and indexes, the
// folders on a file's path in category-restricted scans, and the picture
// locations of deleted camera photos. Model-level: no volume is read except
// through the reader's seams.
#include "core/ByteOrder.h"
#include "core/FileHashTable.h"
#include "core/FileHashing.h"
#include "core/GlobalApp.h"
#include "fs/ntfs/NTFileSys.h"
#include "fs/fat/DosPartition.h"
#include "model/FileTypeView.h"
#include "model/FoundModel.h"

#include "MemoryDisk.h"
#include "ProgramOutput.h"
#include "TestPaths.h"
#include "tests/signatures/SignatureTestSupport.h"

#include <QCryptographicHash>
#include <QtTest>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// A null entry and an entry without a name both give an empty string, so callers can compare
// without a check. The name has to end in a zero, since fromUtf16 gets no length.
QString NameOf(const FoundEntry *e)
{
    return e && e->name ? QString::fromUtf16(e->name) : QString();
}

// Folders of the found list, in list order.
QList<const FoundEntry *> Folders()
{
    QList<const FoundEntry *> out;
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
        if (IsFolderEntry(*e) && e->typeState == 0) // not a File Type view folder
            out << e;
    return out;
}

// Walks the folders in list order and returns the first match, so a second folder of the same name
// goes unseen; tests that care count them. File Type view folders are left out by Folders(), which
// keeps a type folder with the same name from matching.
const FoundEntry *FolderNamed(const QString &name)
{
    for (const FoundEntry *e : Folders())
        if (NameOf(e) == name)
            return e;
    return nullptr;
}

// The id index can give several entries for one id, and a folder may share its number with a file,
// so folders are skipped. Null means that no file was filed under the id.
const FoundEntry *FileWithId(quint32 id)
{
    for (const FoundEntry *e : gApp.FoundIdIndex.values(id))
        if (!IsFolderEntry(*e))
            return e;
    return nullptr;
}

FatFolderRecord *NewFolder(quint32 id, quint32 parent, const char16_t *name, quint8 kind = FatSourceEntry)
{
    // The record and its name are both allocated here and handed over to the caller; the tests
    // pass the record to Own() before they put it in a lookup table.
    auto *r = new FatFolderRecord();
    r->id = id;
    r->parentId = parent;
    r->sourceKind = kind;
    const int n = int(std::char_traits<char16_t>::length(name));
    r->name = new char16_t[size_t(n) + 1];
    // n + 1 units are copied so that the terminating zero comes along.
    std::copy(name, name + n + 1, r->name);
    return r;
}

// A 1024-byte FILE record whose unnamed $DATA attribute is non-resident with
// one run of 8 clusters at cluster 0x1234.
std::vector<quint8> RemnantRecord()
{
    std::vector<quint8> r(1024, 0);
    std::memcpy(r.data(), "FILE0", 5);
    WriteLittleEndian16(r.data() + 4, 0x30);
    // Three words from 0x30 on: the sequence number and one saved value for each of the record's
    // two 512-byte sectors.
    WriteLittleEndian16(r.data() + 6, 3);
    WriteLittleEndian16(r.data() + 0x16, 1);
    // The first attribute begins at 0x38: the update sequence ends at 0x30 + 3 x 2 = 0x36, and
    // attributes are aligned to 8 bytes.
    WriteLittleEndian16(r.data() + 0x14, 0x38);
    quint8 *a = r.data() + 0x38;
    a[0] = 0x80;
    // Attribute length: the runs begin at 0x40 and take 5 bytes, 0x45, which rounds up to 0x48.
    // The end marker written further down has to follow at just this distance.
    WriteLittleEndian32(a + 4, 0x48);
    a[8] = 1;
    WriteLittleEndian16(a + 0x20, 0x40);
    // The header 0x21 means one length byte and two offset bytes: 8 clusters, then 0x34 0x12,
    // little-endian 0x1234. The zero ends the list.
    const quint8 run[] = {0x21, 0x08, 0x34, 0x12, 0x00};
    std::memcpy(a + 0x40, run, sizeof run);
    WriteLittleEndian32(r.data() + 0x38 + 0x48, 0xFFFFFFFF);
    // Update sequence 7: both sector ends carry it, the saved values are 0.
    WriteLittleEndian16(r.data() + 0x30, 7);
    // The last word of a sector must equal the sequence number, or the record counts as torn. 510
    // and 1022 are the last words of the two sectors.
    WriteLittleEndian16(r.data() + 510, 7);
    WriteLittleEndian16(r.data() + 1022, 7);
    return r;
}

} // namespace

// Builds found files and folder records by hand, gives them to the FAT reader and then checks what
// reached the global found list, its indexes and the hash table. One reader and one tree feed
// serve the whole class, and the model is global, so init() and cleanup() have to bring both back
// to a known state around each test row. Where sectors are needed, a test puts its own function
// into the reader's ReadForPictures hook, and in one test also replaces the finder that locates
// the pictures.
class TstFatFiling : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void rawDataFolders_data();
    void rawDataFolders();
    void addFoundFile_data();
    void addFoundFile();
    void deferredChainOfPhotosOnlyScan();
    void picturesOfDeletedPhotos_data();
    void picturesOfDeletedPhotos();
    void deletedPhotoPicturesFromTheDispatch();
    void hashingDuringScan();

private:
    // Keeps a folder record alive with the reader's other records.
    void Own(FatFolderRecord *r)
    {
        // With an empty list the record becomes the head as well as the tail; otherwise it is
        // linked behind the old tail, which must happen before the tail moves on.
        if (m_fat.FolderListTail)
            m_fat.FolderListTail->next = r;
        else
            m_fat.FolderList = r;
        m_fat.FolderListTail = r;
    }
    CDosPartition m_fat;
    FoundTreeFeed m_feed;
};

// Qt Test calls this before each test function and again before each data row, so a row can't see
// entries, counters or folder ids left by the one before.
void TstFatFiling::init()
{
    ClearFoundModel();
    ClearFileTypeView(m_feed);
    ResetFileTypeIds(m_feed);
    m_feed.Reset();
    m_fat.SetTreeFeed(&m_feed);
    m_fat.FreeFolderData();
    m_fat.ClearFilingState();
    m_fat.NtfsFoldersCreated = 0;
    m_fat.NextFolderId = 100;
    m_fat.SectorUnits = 1;
    // 2^20 sectors of 512 bytes are 2^29 bytes, the same value as "volume" in addFoundFile_data().
    // Change both together, or the rows about the size limit test something else.
    m_fat.VolumeSectorCount = 1 << 20; // 512 MiB
    m_fat.VolumeStartSector = 0;
    gApp.RootFolderItemCreated = 0;
    gApp.ScanStopRequested = 0;
    gApp.ScanCategoryFlags = {1, 0, 0, 0, 0, 0, 0, 0};
    gApp.SelectedExtList.clear();
}

// The reset is done here and not at the end of the tests because a failing QVERIFY or QCOMPARE
// returns from the test at once, while cleanup() still runs.
void TstFatFiling::cleanup()
{
    m_fat.LocateEmbeddedPictures = nullptr;
    // The function set by a test refers to that test's local variables, which are gone by now, so
    // it must not stay in the shared reader.
    m_fat.ReadForPictures = nullptr;
    gApp.HashDuringScanningOn = 0;
    gApp.IgnoreSystemFilesHashOn = 0;
    gApp.HashAlgorithmList.clear();
    FileHashTable.Free();
    gApp.ScanInfoLoadActive = 0;
    ClearFoundModel();
    ClearFileTypeView(m_feed);
    m_fat.FreeFolderData();
    m_fat.ClearFilingState();
    gApp.ScanCategoryFlags = {1, 0, 0, 0, 0, 0, 0, 0};
    gApp.SelectedExtList.clear();
}

// --- Files found by signature ---------------------------------------------------------------------

void TstFatFiling::rawDataFolders_data()
{
    QTest::addColumn<int>("hits");
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QList<int>>("files");
    // A folder takes 2,500 files. Hit 2,500 still fits the first one, and hit 2,501 opens the
    // next, whose name gets the number 1; the first folder has no number.
    QTest::newRow("one folder full") << 2500 << QStringList{"JPEG"} << QList<int>{2500};
    QTest::newRow("2,501 hits") << 2501 << QStringList{"JPEG", "JPEG1"} << QList<int>{2500, 1};
    QTest::newRow("5,001 hits") << 5001 << QStringList{"JPEG", "JPEG1", "JPEG2"} << QList<int>{2500, 2500, 1};
}

void TstFatFiling::rawDataFolders()
{
    QFETCH(int, hits);
    QFETCH(QStringList, folders);
    QFETCH(QList<int>, files);

    for (int i = 0; i < hits; ++i) {
        // A new record for each hit, so the name, picture values and key set for hits 1 and 2
        // don't carry over to later ones.
        FatRawFileRecord r;
        r.startSector = 1000 + i;
        r.size = 4096;
        r.extension = QStringLiteral("JPEG");
        if (i == 1)
            r.name = QStringLiteral("Canon EOS 5D-4000x3000-1001");
        if (i == 2) {
            r.pictures[0] = 512;
            r.pictures[1] = 2048;
            r.videoKey = 77;
        }
        m_fat.BuildRawDataFolder(&r);
    }

    const FoundEntry *raw = FolderNamed(QStringLiteral("Raw Data"));
    QVERIFY(raw);
    QCOMPARE(raw->parentId, 1u);
    // FolderNamed() stops at the first match, so the count is what shows that the hits share one
    // "Raw Data" folder.
    int rawFolders = 0;
    for (const FoundEntry *e : Folders())
        rawFolders += NameOf(e) == QLatin1String("Raw Data");
    QCOMPARE(rawFolders, 1);

    QStringList seen;
    for (const FoundEntry *e : gApp.FoundChildrenIndex.values(raw->id))
        if (IsFolderEntry(*e))
            seen << NameOf(e);
    // The index promises no order for its values. Sorted by text, "JPEG", "JPEG1", "JPEG2" is the
    // order the rows use.
    seen.sort();
    QCOMPARE(seen, folders);
    for (int i = 0; i < folders.size(); ++i) {
        const FoundEntry *f = FolderNamed(folders[i]);
        QVERIFY(f);
        QCOMPARE(f->parentId, raw->id);
        QCOMPARE(int(gApp.FoundChildrenIndex.count(f->id)), files[i]);
    }
    QCOMPARE(gApp.FoundFileCount, quint32(hits));

    // Names: the detail text, else "<start sector>.<extension>"; the record's
    // picture values and video key travel with the file.
    QStringList names;
    const FoundEntry *withPictures = nullptr;
    // Stops after three files, which relies on the list holding files in the order they were
    // filed: hits 0, 1 and 2. The third is the one with pictures.
    for (const FoundEntry *e = gApp.FoundListHead; e && names.size() < 3; e = e->next) {
        if (IsFolderEntry(*e))
            continue;
        names << NameOf(e);
        if (names.size() == 3)
            withPictures = e;
    }
    QCOMPARE(names, (QStringList{"1000.JPEG", "Canon EOS 5D-4000x3000-1001", "1002.JPEG"}));
    QVERIFY(withPictures && withPictures->extent);
    QCOMPARE(withPictures->extentKind, kExtentKindBlock);
    QCOMPARE(withPictures->extent->values[0], 512u);
    QCOMPARE(withPictures->extent->values[1], 2048u);
    QCOMPARE(gApp.FoundRawKeyIndex.value(77), withPictures->id);
    QVERIFY(withPictures->entryFlags & kEntryRemnantOrSignature);
    // The location is the start sector of hit 2: 1000 + 2.
    QCOMPARE(withPictures->location, 1002u);
}

// --- One found file ----------------------------------------------------------------------------------

void TstFatFiling::addFoundFile_data()
{
    QTest::addColumn<quint8>("fsKind");
    QTest::addColumn<quint32>("parent");
    QTest::addColumn<quint64>("size");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("remnantFolder"); // an NTFS folder record at cluster key = parent
    QTest::addColumn<quint32>("wantParent");
    QTest::addColumn<quint64>("wantSize");
    QTest::addColumn<QString>("wantName");
    QTest::addColumn<bool>("resolved");
    QTest::addColumn<QString>("typeFolder");

    const quint64 volume = quint64(1) << 29;
    QTest::newRow("parent 0 becomes 1") << quint8(FsFat) << 0u << quint64(10) << "a.jpg" << false << 1u
                                        << quint64(10) << "a.jpg" << true << "JPG";
    QTest::newRow("size of the volume kept") << quint8(FsFat) << 1u << volume << "b.pdf" << false << 1u << volume
                                             << "b.pdf" << true << "PDF";
    // No cluster of its own is known: the volume is all the data there can be.
    QTest::newRow("larger than the volume: cut to it") << quint8(FsFat) << 1u << volume + 1 << "c.pdf" << false << 1u
                                                       << volume << "c.pdf" << true << "PDF";
    QTest::newRow("no name: the id") << quint8(FsFat) << 1u << quint64(1) << "" << false << 1u << quint64(1)
                                     << "4242" << true << "NO EXTENSION FILES";
    QTest::newRow("no extension") << quint8(FsFat) << 1u << quint64(1) << "README" << false << 1u << quint64(1)
                                  << "README" << true << "NO EXTENSION FILES";
    // Parent 5 is the NTFS root's own record number, so it stays 5 although a folder record with
    // id 900 lies at that key.
    QTest::newRow("remnant under the NTFS root") << quint8(FsNtfs) << 5u << quint64(1) << "r.doc" << true << 5u
                                                 << quint64(1) << "r.doc" << true << "DOC";
    // Here the parent is a key to look up: 40 leads to the NTFS folder record, and the file gets
    // that folder's id, 900.
    QTest::newRow("remnant through its folder") << quint8(FsNtfs) << 40u << quint64(1) << "r.doc" << true
                                                << 900u << quint64(1) << "r.doc" << true << "DOC";
    // Nothing lies at key 41. The file keeps 41 as its parent and isn't attached to the tree, but
    // it is still counted, indexed by its raw key and put under its type.
    QTest::newRow("remnant without folder") << quint8(FsNtfs) << 41u << quint64(1) << "r.doc" << false << 41u
                                            << quint64(1) << "r.doc" << false << "DOC";
}

void TstFatFiling::addFoundFile()
{
    QFETCH(quint8, fsKind);
    QFETCH(quint32, parent);
    QFETCH(quint64, size);
    QFETCH(QString, name);
    QFETCH(bool, remnantFolder);
    QFETCH(quint32, wantParent);
    QFETCH(quint64, wantSize);
    QFETCH(QString, wantName);
    QFETCH(bool, resolved);
    QFETCH(QString, typeFolder);

    if (remnantFolder) {
        // A FAT folder at the same key must not be taken for the NTFS one.
        FatFolderRecord *fat = NewFolder(800, 1, u"fat", FatSourceEntry);
        FatFolderRecord *ntfs = NewFolder(900, 1, u"ntfs", FatSourceNtfsRemnant);
        Own(fat);
        Own(ntfs);
        m_fat.FoldersByCluster.insert(parent, fat);
        m_fat.FoldersByCluster.insert(parent, ntfs);
    }
    // Zeroed, so the location is 0 and the extent is null; a row sets just the fields it is about.
    FoundEntry t{};
    t.attributes = kAttrFile;
    t.id = 4242;
    t.parentId = parent;
    t.size = size;
    t.fsKind = fsKind;
    t.rawKey = 9;
    // An empty name in the table stands for a null pointer, the case in which the id becomes the
    // name: "4242".
    m_fat.AddFoundFile(t, name.isEmpty() ? nullptr : reinterpret_cast<const char16_t *>(name.utf16()));

    const FoundEntry *e = nullptr;
    for (FoundEntry *x : gApp.FoundIdIndex.values(4242))
        if (!IsFolderEntry(*x))
            e = x;
    QVERIFY(e);
    QCOMPARE(NameOf(e), wantName);
    QCOMPARE(e->parentId, wantParent);
    QCOMPARE(e->size, wantSize);
    // The flag goes with the cut: 2^29 + 1 bytes are cut to 2^29 and flagged, while exactly 2^29
    // is kept without it.
    QCOMPARE(bool(e->entryFlags & kEntrySizeBeyondData), size > wantSize);
    QCOMPARE(e->parentAttached != 0, resolved);
    // The attached mark, the children index and the parent index have to agree; an unresolved
    // parent must leave the file out of all three.
    QCOMPARE(gApp.FoundChildrenIndex.values(wantParent).contains(const_cast<FoundEntry *>(e)), resolved);
    QCOMPARE(gApp.FoundParentIndex.contains(4242), resolved);
    QCOMPARE(gApp.FoundRawKeyIndex.value(9), 4242u);
    QCOMPARE(gApp.FoundFileCount, 1u);
    // The total counts the size after the cut, not the size passed in.
    QCOMPARE(gApp.FoundTotalBytes, wantSize);
    // Filing the first file also creates the root, id 1, ahead of it in the list.
    QVERIFY(gApp.FoundListHead && gApp.FoundListHead->id == 1);

    QCOMPARE(e->typeState, kTypeLevelFile);
    const FoundEntry *folder = nullptr;
    // The type folder is reached through the id index, where files and folders may share a number,
    // so files are skipped.
    for (FoundEntry *x : gApp.FoundIdIndex.values(e->typeParentId))
        if (IsFolderEntry(*x))
            folder = x;
    QVERIFY(folder);
    QCOMPARE(NameOf(folder), typeFolder);
}

// --- Folders on the path of a file in a photos-only scan ----------------------------------------------

void TstFatFiling::deferredChainOfPhotosOnlyScan()
{
    gApp.ScanCategoryFlags = {0, 0, 0, 0, 0, 1, 0, 0};
    // The names below end in ".jpg", ".JPG" and ".pdf", so the first two must match this list
    // whatever their case and the third must not.
    gApp.SelectedExtList = {"JPG", "JPEG"};
    // DCIM (10) / 100CANON (11) / Trip (12) / deep.jpg, Docs (13) / a.pdf,
    // and two folders whose ".." links point at each other (20, 21).
    const struct { quint32 id, parent; const char16_t *name; } layout[] = {
        {12, 11, u"Trip"}, {11, 10, u"100CANON"}, {10, 1, u"DCIM"}, {13, 1, u"Docs"},
        {20, 21, u"LoopA"}, {21, 20, u"LoopB"}};
    // Trip and 100CANON are put in before their parents, so the order checked at the end comes
    // from the walk up the path and not from the order of insertion.
    for (const auto &l : layout) {
        FatFolderRecord *r = NewFolder(l.id, l.parent, l.name);
        Own(r);
        m_fat.DeferredFolders.insert(l.id, r);
    }
    auto add = [this](quint32 id, quint32 parent, const QString &name) {
        FoundEntry t{};
        t.attributes = kAttrFile;
        t.id = id;
        t.parentId = parent;
        t.size = 100;
        t.fsKind = FsFat;
        m_fat.AddFoundFile(t, reinterpret_cast<const char16_t *>(name.utf16()));
    };
    add(500, 13, QStringLiteral("a.pdf"));
    // A file outside the chosen types is dropped, and its folder Docs must not appear on its
    // account.
    QVERIFY(Folders().size() <= 1); // the root at most
    QVERIFY(gApp.FoundIdIndex.values(500).isEmpty());

    // The parents lead 12, 11, 10, 1. The folders have to be added from the top down, so that each
    // finds its parent already in the model.
    add(501, 12, QStringLiteral("deep.jpg"));
    // Same folder again: its path is already in the model, so no folder may be added twice.
    add(502, 12, QStringLiteral("second.JPG"));
    add(503, 20, QStringLiteral("looped.jpg")); // must end, adding no folder

    QStringList order;
    for (const FoundEntry *e : Folders())
        if (e->id != 1)
            order << NameOf(e);
    QCOMPARE(order, (QStringList{"DCIM", "100CANON", "Trip"}));
    QCOMPARE(FolderNamed(QStringLiteral("Trip"))->parentId, 11u);
    QVERIFY(m_fat.DeferredFolders.value(10)->AddedToModel);
    QVERIFY(!m_fat.DeferredFolders.value(13)->AddedToModel);
    QVERIFY(!m_fat.DeferredFolders.value(20)->AddedToModel);
    // deep.jpg, second.JPG and looped.jpg: the file in the loop is still filed, though its folders
    // are not.
    QCOMPARE(gApp.FoundFileCount, 3u);
    // The list that collects a path is empty again, also after the loop, so the next file's path
    // starts from nothing.
    QVERIFY(m_fat.DeferredChainList.isEmpty());
}

// --- Picture locations of deleted camera photos ------------------------------------------------------

void TstFatFiling::picturesOfDeletedPhotos_data()
{
    QTest::addColumn<quint8>("fsKind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<quint8>("flags");
    QTest::addColumn<bool>("readFails");
    QTest::addColumn<qint64>("wantSector"); // -1: no read
    QTest::addColumn<bool>("pictures");
    // (7 - 2) x 4 + 32 + 2 x 100 + 0 + 2048
    QTest::newRow("deleted photo") << quint8(FsFat) << "p.JPG" << quint8(kEntryDeleted) << false << qint64(2300) << true;
    QTest::newRow("deleted raw") << quint8(FsFat) << "p.cr2" << quint8(kEntryDeleted) << false << qint64(2300) << true;
    // The data of a live photo is not read while it is filed, so no sector is asked for and no
    // extent stays on the entry.
    QTest::newRow("live photo") << quint8(FsFat) << "p.jpg" << quint8(0) << false << qint64(-1) << false;
    QTest::newRow("deleted text") << quint8(FsFat) << "notes.txt" << quint8(kEntryDeleted) << false << qint64(-1) << false;
    // The read is tried at the right sector, but its failure leaves the entry without pictures.
    QTest::newRow("failed read") << quint8(FsFat) << "p.jpg" << quint8(kEntryDeleted) << true << qint64(2300)
                                 << false;
    // 2048 + 0x1234 x 8, from the record's first data run
    QTest::newRow("NTFS remnant photo") << quint8(FsNtfs) << "n.jpg" << quint8(0) << false << qint64(39328)
                                        << true;
}

void TstFatFiling::picturesOfDeletedPhotos()
{
    QFETCH(quint8, fsKind);
    QFETCH(QString, name);
    QFETCH(quint8, flags);
    QFETCH(bool, readFails);
    QFETCH(qint64, wantSector);
    QFETCH(bool, pictures);

    m_fat.SectorsPerCluster = 4;
    m_fat.ReservedSectors = 32;
    m_fat.FatSize = 100;
    m_fat.RootDirSectors = 0;
    m_fat.VolumeStartSector = 2048;
    // Differs from the FAT volume's 4 on purpose of the sum: with 4 sectors a cluster the
    // remnant's data would come out at 2048 + 4660 x 4 = 20688 instead of 39328.
    m_fat.NtfsRemnantClusterSectors = 8;
    std::unique_ptr<NTFileSys> ntfs;
    // A reader already in place is used as it is. Otherwise this function owns a temporary one,
    // and the global pointer only borrows it.
    if (!gApp.NtfsReader) {
        ntfs = std::make_unique<NTFileSys>();
        gApp.NtfsReader = ntfs.get();
    }
    gApp.NtfsReader->SectorUnits = 1;
    const std::vector<quint8> record = RemnantRecord();
    qint64 readAt = -1;
    m_fat.ReadForPictures = [&](qint64 sector, void *buffer, quint32 count) {
        // The remnant's own record, 1024 bytes at location 50 of the volume. It is answered
        // without touching readAt, so that readAt tells where the file's data was read.
        if (sector == 2048 + 50 && count == 2) {
            std::memcpy(buffer, record.data(), record.size());
            return true;
        }
        readAt = sector;
        if (readFails)
            return false;
        std::memset(buffer, 0xD8, size_t(count) * 512);
        return true;
    };
    // The stand-in finder accepts only the bytes the read delivered; a
    // failed read must not hand it a stale buffer.
    m_fat.LocateEmbeddedPictures = [](const quint8 *sector, quint32, qint64, FoundEntry &e) {
        // The extent must be there before the finder is called, as the finder writes its values
        // into it. When it returns false the entry has to end up with none.
        if (sector[0] != 0xD8 || !e.extent)
            return false;
        e.size = 1; // the finder's size is not taken over
        e.extent->values[0] = 620;
        e.extent->values[1] = 9000;
        return true;
    };

    FoundEntry t{};
    t.attributes = kAttrFile;
    t.entryFlags = flags;
    t.id = 300;
    t.parentId = 1;
    t.location = fsKind == FsNtfs ? 50 : 7; // record sector, or first cluster
    t.size = 123456;
    t.fsKind = fsKind;
    // Replaces the parent set above: a remnant hangs under the NTFS root, record 5.
    t.parentId = fsKind == FsNtfs ? 5 : 1;
    m_fat.AddFoundFile(t, reinterpret_cast<const char16_t *>(name.utf16()));
    // Cleared before the first check, because a failing check returns and destroys the temporary
    // reader while the global pointer would still lead to it.
    if (ntfs)
        gApp.NtfsReader = nullptr;

    const FoundEntry *e = FileWithId(300);
    QVERIFY(e);
    QCOMPARE(readAt, wantSector);
    QCOMPARE(e->size, quint64(123456));
    QCOMPARE(e->extent != nullptr, pictures);
    if (pictures) {
        QCOMPARE(e->extentKind, kExtentKindBlock);
        QCOMPARE(e->extent->values[0], 620u);
        QCOMPARE(e->extent->values[1], 9000u);
    }
}

// Without a replacement the reader locates a deleted photo's thumbnail with
// its own type dispatch: the JPEG finder reads the file through the sector
// dispatcher and its extents are those ExifTool reports.
void TstFatFiling::deletedPhotoPicturesFromTheDispatch()
{
    QTemporaryDir dir;
    int code = -1;
    RunProgram(QStringLiteral("bash"), {FixtureScript(QStringLiteral("gen_samples.sh")), dir.path()}, &code);
    QCOMPARE(code, 0);
    const QString path = dir.filePath(QStringLiteral("sample_thumb.jpg"));
    // With -s3 the tool prints bare values, one a line in the order asked for, and -n keeps them
    // numeric: tool[0] is the offset, tool[1] the length.
    const QStringList tool = RunProgram(QStringLiteral("exiftool"), {QStringLiteral("-n"), QStringLiteral("-s3"),
                                        QStringLiteral("-ThumbnailOffset"), QStringLiteral("-ThumbnailLength"), path})
                                 .split(QLatin1Char('\n'));
    QVERIFY(tool.size() >= 2);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));

    // A reader of its own with no finder set, so the built-in dispatch is used and the shared
    // reader keeps its state.
    CDosPartition fat;
    fat.SectorsPerCluster = 4;
    fat.ReservedSectors = 32;
    fat.FatSize = 100;
    fat.VolumeStartSector = 2048;
    fat.VolumeSectorCount = 1 << 20;
    // Cluster 7's first sector: (7 - 2) x 4 + 32 + 2 x 100 + 2048.
    const qint64 dataSector = 2300;
    MemoryDisk disk;
    // 2300 x 512 = 1,177,600 zero bytes put the photo at the first sector of cluster 7. The zeros
    // after it leave room for reads of whole sectors past the end of the file.
    disk.bytes = QByteArray(int(dataSector * 512), '\0') + f.readAll() + QByteArray(4096, '\0');
    ScopedMemoryDisk scoped(&disk);
    // The hook counts in sectors, the disk in bytes, hence the factor 512. Any result but 0 is a
    // success.
    fat.ReadForPictures = [&](qint64 sector, void *buffer, quint32 count) {
        return disk.VmReadSectors(sector, buffer, count * 512, 0) != 0;
    };
    // Must be loaded before the file is filed: the dispatch gets from this list which signature
    // the extension JPG belongs to.
    LoadSigList({SigRecord(14, QByteArray("\xFF\xD8\xFF", 3), 0, GroupPhotos, 102400, "JPEG, JPG")});

    FoundEntry t{};
    t.attributes = kAttrFile;
    t.entryFlags = kEntryDeleted;
    t.id = 301;
    t.parentId = 1;
    t.location = 7;
    t.size = 5000;
    t.fsKind = FsFat;
    fat.AddFoundFile(t, u"IMG_0001.JPG");
    // Emptied before the checks, so that a failing one doesn't leave the signature to the tests
    // that follow.
    LoadSigList({});

    const FoundEntry *e = FileWithId(301);
    QVERIFY(e && e->extent);
    QCOMPARE(e->extent->values[0], tool[0].toUInt());
    QCOMPARE(e->extent->values[1], tool[1].toUInt());
    // The entry keeps the size it came with; the finder's result gives the thumbnail values and
    // nothing else.
    QCOMPARE(e->size, quint64(5000));
}

void TstFatFiling::hashingDuringScan()
{
    gApp.HashAlgorithmList = {HashSha256};
    FoundEntry t{};
    t.attributes = kAttrFile;
    t.parentId = 1;
    t.fsKind = FsFat;
    // The calls share one entry, so a change to t holds for all later files. Its size stays 0, so
    // hashing needs no data from a volume.
    auto add = [&](quint32 id) {
        t.id = id;
        m_fat.AddFoundFile(t, u"x.jpg");
    };
    add(1001); // hashing off
    gApp.HashDuringScanningOn = 1;
    add(1002);
    gApp.IgnoreSystemFilesHashOn = 1;
    add(1003); // not a system file: hashed
    // Stays set for 1005 too. By then system files are no longer ignored, so the active restore
    // alone keeps 1005 from being hashed.
    t.attributes |= kAttrSystem;
    add(1004); // a system file while they are ignored
    gApp.IgnoreSystemFilesHashOn = 0;
    gApp.ScanInfoLoadActive = 1; // a restore hashes nothing
    add(1005);
    QList<qint32> hashed;
    for (FileHashRecord *r = FileHashTable.head; r; r = r->next) {
        hashed << r->id;
        // Empty files: the digest of nothing.
        QCOMPARE(QByteArray(r->firstValue->digestText),
                 QCryptographicHash::hash(QByteArray(), QCryptographicHash::Sha256).toHex().toUpper());
    }
    // The records follow the order of filing. 1001, 1004 and 1005 must leave no record at all, not
    // one with an empty value.
    QCOMPARE(hashed, (QList<qint32>{1002, 1003}));
}

// Runs with a core application and no GUI, so the test needs no display.
QTEST_GUILESS_MAIN(TstFatFiling)
#include "tst_fat_filing.moc"
