// The forks of HFS+ and classic HFS files and the walk of their data: every
// file of real volumes (tests/fixtures/make_hfs_forks.sh) read along its
// data fork equals what The Sleuth Kit's icat reads (HFS+, also with
// fragmented files edited in whose extents continue in the overflow tree)
// or hfsutils' hcopy copies out (classic HFS, where a fragmented file and
// the catalog itself continue in the extents-overflow tree); and damaged
// overflow trees built here end their searches.
#include "FixtureRun.h"
#include "MacVolumeSetup.h"

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "fs/common/NodeChain.h"
#include "fs/hfs_apfs/MacFileSys.h"
#include "fs/hfs_apfs/MacScanTables.h"
#include "model/FoundModel.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <memory>

namespace {

struct DriveDeleter
{
    // A Drive is released through FreeDrive, so a DrivePtr must not be swapped for a plain
    // unique_ptr, which would call delete.
    void operator()(Drive *d) const { FreeDrive(d); }
};
using DrivePtr = std::unique_ptr<Drive, DriveDeleter>;

// A file that can't be opened gives an empty array, the same as an empty file. Tests that compare
// against a fixture file therefore need a check that something was really read.
QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What a walk handed out, joined in the order of the calls, with the result the reader returned
// for it.
struct Walked
{
    QByteArray bytes;
    ContentFeedResult result;
};

// Walks a list the caller already holds, for as many bytes as the caller names. The list stays the
// caller's, to be freed with FreeHfsExtents after the walk.
Walked WalkFork(MacFileSys &r, const HfsExtent *extents, quint64 size)
{
    Walked w;
    w.result = r.FeedForkContent(extents, size, [&w](const quint8 *data, quint32 bytes) {
        w.bytes.append(reinterpret_cast<const char *>(data), int(bytes));
        return true;
    });
    return w;
}

// Takes the entry alone, so finding the extents and refusing certain names are left to the reader
// and tested along with the walk.
Walked WalkEntry(MacFileSys &r, FoundEntry &e)
{
    Walked w;
    w.result = r.FeedEntryContent(e, [&w](const quint8 *data, quint32 bytes) {
        w.bytes.append(reinterpret_cast<const char *>(data), int(bytes));
        return true;
    });
    return w;
}

// Several entries can share an id in the index; the first one flagged as a file is returned, or
// null if there is none. The pointer belongs to the found model, so it has to be looked up again
// after cleanup() and a new scan.
FoundEntry *FileById(quint32 id)
{
    for (FoundEntry *e : gApp.FoundIdIndex.values(id))
        if (e->attributes & kAttrFile)
            return e;
    return nullptr;
}

// Length of an extent list; a null list counts 0.
int Count(const HfsExtent *e)
{
    int n = 0;
    for (; e; e = e->next)
        ++n;
    return n;
}

// Writes in the big-endian order of HFS+ structures. The array must already reach past the written
// bytes, since nothing here makes it longer.
void Put16(QByteArray &b, int at, quint16 v)
{
    WriteBigEndian16(b.data() + at, v);
}

void Put32(QByteArray &b, int at, quint32 v)
{
    WriteBigEndian32(b.data() + at, v);
}

} // namespace

// Most tests open a fixture image with Prepare() or Scan(), look up entries in the global index by
// id or name, and compare the reader's extents and bytes with files the fixture script left in
// m_dir. The reader, the found model and the settings in gApp are shared between tests, so
// cleanup() has to run between two volumes. Extent lists returned by the reader are freed by the
// test that asked for them.
class TestHfsForks : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Owns the drive of the volume in use; cleanup() lets it go after the reader and the model
    // have been reset.
    DrivePtr m_drive;
    QString Path(const QString &name) const { return m_dir.filePath(name); }

    // Opens the volume without scanning it, for tests that fill the reader's tables by hand or
    // call the tree search directly.
    MacFileSys &Prepare(const QString &path, quint8 fileSys) { return PrepareHfsVolume(path, fileSys, m_drive); }
    // Opens the volume and runs a quick scan, which fills the index that FileById() searches.
    MacFileSys &Scan(const QString &path, quint8 fileSys = FileSysHfsPlus)
    {
        MacFileSys &r = Prepare(path, fileSys);
        r.RunQuickScan();
        return r;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QString error;
        if (!RunFixtureScript(QStringLiteral("make_hfs_forks.sh"), {m_dir.path()}, 180000, &error)) {
            // A tool missing on this machine skips the tests; any other failure of the script is a
            // real one and fails them.
            if (error.contains(QLatin1String("missing")))
                QSKIP(qPrintable(error));
            QFAIL(qPrintable(error));
        }
        // These settings hold for the whole run. cleanup() puts back ResultViewMode alone of the
        // four, so a test that changes the category flags or DeepScanFlag has to restore them
        // itself, and before its first check, because a failed QVERIFY or QCOMPARE returns at
        // once.
        gApp.ScanCategoryFlags = {1, 0, 0, 0, 0, 0, 0, 0};
        gApp.QuickScanFlag = 1;
        gApp.DeepScanFlag = 0;
        gApp.ResultViewMode = 1;
    }

    // Qt Test calls this after each data row; sizePastOverflowExtents() also calls it between its
    // two scans. The reader may not exist yet, hence the test for null. SelectedDrive is set to
    // null before the drive is freed, so the global can't be left pointing at a freed drive.
    void cleanup()
    {
        if (gApp.HfsReader)
            gApp.HfsReader->ResetScanData();
        ClearFoundModel();
        gApp.SelectedDrive = nullptr;
        m_drive.reset();
        gApp.ScanStopRequested = 0;
        gApp.ResultViewMode = 1;
    }

    // The reader outlives the single tests, which just reset its scan data, and is deleted once at
    // the end.
    void cleanupTestCase() { DeleteHfsReader(); }

    // Every regular file's data fork, walked whole, gives icat's bytes.
    void dataForkEqualsIcat_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("sums");
        // Id of a file whose extents are counted before the walk; 0 leaves that step out.
        QTest::addColumn<quint32>("fragmentedId");
        QTest::addColumn<int>("extents");
        QTest::newRow("xorriso volume") << "h.img" << "h.sums" << 0u << 0;
        QTest::newRow("macOS volume") << "hfsplus.raw" << "hfsplus.sums" << 0u << 0;
        // Ten extents are the eight of the catalog record and two more from the overflow tree; the
        // next row's twenty need twelve from the tree.
        QTest::newRow("overflow records in one leaf") << "overflow.raw" << "overflow.sums" << 20u << 10;
        QTest::newRow("overflow records over two leaves") << "overflow2.raw" << "overflow2.sums" << 21u << 20;
        QTest::newRow("resource fork in the overflow tree") << "rsrc_overflow.raw" << "rsrc_overflow.sums" << 0u << 0;
        QTest::newRow("catalog of two leaves with hard links") << "links.raw" << "links.sums" << 0u << 0;
    }
    void dataForkEqualsIcat()
    {
        QFETCH(QString, image);
        QFETCH(QString, sums);
        QFETCH(quint32, fragmentedId);
        QFETCH(int, extents);
        MacFileSys &r = Scan(Path(image));
        if (fragmentedId) {
            HfsExtent *list = r.GetDataForkExtents(FileById(fragmentedId));
            QCOMPARE(Count(list), extents);
            FreeHfsExtents(list);
        }
        const QList<QByteArray> lines = ReadAll(Path(sums)).split('\n');
        int checked = 0;
        for (const QByteArray &line : lines) {
            // A line holds the file id, the SHA-256 in hex and the size, parted by single spaces.
            // The empty piece after the last newline has one column and is passed over.
            const QList<QByteArray> cols = line.split(' ');
            if (cols.size() != 3)
                continue;
            FoundEntry *e = FileById(cols[0].toUInt());
            QVERIFY2(e, cols[0].constData());
            QCOMPARE(e->size, cols[2].toULongLong());
            const Walked w = WalkEntry(r, *e);
            QVERIFY2(w.result.Whole(), cols[0].constData());
            // The byte count is compared as well as the hash, so a wrong length is told apart from
            // wrong content.
            QCOMPARE(w.result.fed, e->size);
            QCOMPARE(QCryptographicHash::hash(w.bytes, QCryptographicHash::Sha256).toHex(), cols[1]);
            ++checked;
        }
        // Without this a missing or empty sums file would pass, as the loop would have compared
        // nothing.
        QVERIFY(checked > 0);
    }

    void resourceForkEqualsIcat()
    {
        MacFileSys &r = Scan(Path(QStringLiteral("hfsplus.raw")));
        FoundEntry *e = FileById(25);
        // The forks must be there before ReadEntryForks() unpacks them; an entry can be without
        // them.
        QVERIFY(e && e->forks);
        HfsEntryForks forks;
        ReadEntryForks(*e, forks);
        QCOMPARE(forks.resourceSize, quint64(17));
        HfsExtent *extents = r.GetResourceForkExtents(e);
        const Walked w = WalkFork(r, extents, forks.resourceSize);
        FreeHfsExtents(extents);
        QVERIFY(w.result.Whole());
        QCOMPARE(w.bytes, ReadAll(Path(QStringLiteral("hfsplus.rsrc25"))));
    }

    // Where a fork's list ends: a data fork whose slots hold its size gets
    // no overflow search; a resource fork is completed from the overflow
    // tree only in the views that show the file as a whole.
    void forkListsEnd_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<quint32>("id");
        QTest::addColumn<bool>("resource");
        QTest::addColumn<quint32>("view");
        QTest::addColumn<bool>("listed"); // in the deleted list, or tagged
        QTest::addColumn<quint64>("size"); // data fork size; 0 as listed
        QTest::addColumn<int>("extents");
        // 8 * 4096 = 32768 bytes fit into the eight slots, so the list must stop at 8 although the
        // tree has two more extents for this file, as the next row shows.
        QTest::newRow("eight slots holding the size") << "overflow.raw" << 20u << false << 1u << false
                                                      << quint64(8 * 4096) << 8;
        QTest::newRow("data fork beyond the slots") << "overflow.raw" << 20u << false << 3u << false << quint64(0) << 10;
        QTest::newRow("resource, folder tree") << "rsrc_overflow.raw" << 19u << true << 1u << false << quint64(0) << 10;
        QTest::newRow("resource, File Type view") << "rsrc_overflow.raw" << 19u << true << 2u << false << quint64(0)
                                                  << 10;
        QTest::newRow("resource, deleted list, not listed") << "rsrc_overflow.raw" << 19u << true << 3u << false
                                                            << quint64(0) << 8;
        QTest::newRow("resource, deleted list, listed") << "rsrc_overflow.raw" << 19u << true << 3u << true
                                                        << quint64(0) << 10;
        QTest::newRow("resource, tag list, not tagged") << "rsrc_overflow.raw" << 19u << true << 4u << false
                                                        << quint64(0) << 8;
        QTest::newRow("resource, tag list, tagged") << "rsrc_overflow.raw" << 19u << true << 4u << true << quint64(0)
                                                    << 10;
        // The entry is both listed and tagged here, yet the view is neither of those two lists, so
        // the eight slots are all it gets.
        QTest::newRow("resource, another view") << "rsrc_overflow.raw" << 19u << true << 7u << true << quint64(0) << 8;
    }
    void forkListsEnd()
    {
        QFETCH(QString, image);
        QFETCH(quint32, id);
        QFETCH(bool, resource);
        QFETCH(quint32, view);
        QFETCH(bool, listed);
        QFETCH(quint64, size);
        QFETCH(int, extents);
        MacFileSys &r = Scan(Path(image));
        FoundEntry *e = FileById(id);
        QVERIFY(e);
        // Changes the entry in memory alone; the image keeps its size and the next row scans
        // afresh.
        if (size)
            e->size = size;
        // Both marks are set together, so the view alone decides which of them matters.
        e->inDeletedList = e->tagged = listed ? 1 : 0;
        gApp.ResultViewMode = view;
        HfsExtent *list = resource ? r.GetResourceForkExtents(e) : r.GetDataForkExtents(e);
        QCOMPARE(Count(list), extents);
        // A list cut at eight extents can't hold the whole fork, so the bytes are compared just
        // for the completed ones.
        if (resource && extents == 10) {
            HfsEntryForks forks;
            ReadEntryForks(*e, forks);
            const Walked w = WalkFork(r, list, forks.resourceSize);
            QVERIFY(w.result.Whole());
            QCOMPARE(w.bytes, ReadAll(Path(QStringLiteral("rsrc_overflow.rsrc"))));
        }
        FreeHfsExtents(list);
    }

    // A deep scan finds the overflow records in the leaf nodes it met, in
    // the order it met them.
    void deepScanLeafRuns()
    {
        MacFileSys &r = Scan(Path(QStringLiteral("overflow2.raw")));
        FoundEntry *e = FileById(21);
        QVERIFY(e);
        // Nodes 2 and 3 are entered by hand as the leaf runs a deep scan would have met. The
        // reader counts runs in sectors of 512 bytes, so the byte offset and the node size are
        // both divided: a node of 4096 bytes makes a run of 8 sectors.
        for (quint32 node : {2u, 3u}) {
            quint64 at = 0;
            QVERIFY(r.ExtentsNodeOffset(node, at));
            auto *run = new HfsLinkedNodeRun{};
            run->firstSector = qint64(at / 512);
            run->sectorCount = r.ExtentsNodeSize / 512;
            // The run now belongs to the reader's chain and is not freed here.
            AppendToChain(r.ExtentsNodeRuns, r.ExtentsNodeRunsTail, run);
        }
        // The flag is raised for this one call, after the quick scan, so that the extents come
        // from the runs added above. It is lowered before the first check, since a failing check
        // would leave it set for the next tests.
        gApp.DeepScanFlag = 1;
        HfsExtent *list = r.GetDataForkExtents(e);
        gApp.DeepScanFlag = 0;
        QCOMPARE(Count(list), 20);
        const Walked w = WalkFork(r, list, e->size);
        FreeHfsExtents(list);
        QVERIFY(w.result.Whole());
        QCOMPARE(w.result.fed, e->size);
    }

    // Folders left by an NTFS volume: one whose parent record is itself such
    // a folder goes under that folder's id; in a limited scan the chain from
    // a kept file's folder up to the root is marked, other folders are not.
    void updatePassesPlaceAndMarkFolders()
    {
        MacFileSys &r = Prepare(Path(QStringLiteral("hfsplus.raw")), FileSysHfsPlus);
        // Appends a folder as a scan would, keeping FolderRecordCount in step with the chain.
        auto add = [&r](quint32 id, quint32 key, quint32 parent, quint8 origin) {
            auto *f = new HfsFolderRecord{};
            f->id = id;
            f->key = key;
            f->parentId = parent;
            f->origin = origin;
            AppendToChain(r.FolderRecords, r.FolderRecordsTail, f);
            ++r.FolderRecordCount;
            return f;
        };
        // The inner folder names its parent by key 40, the outer folder's key, and not by an id.
        // The update has to turn that 40 into 10000000 by way of ForeignFolders.
        HfsFolderRecord *outer = add(10000000, 40, 0xFFFFFE, HfsFolderNtfsRemnant);
        HfsFolderRecord *inner = add(10000001, 41, 40, HfsFolderNtfsRemnant);
        HfsFolderRecord *other = add(10000002, 42, 0xFFFFFE, HfsFolderNtfsRemnant);
        r.ForeignFolders.insert(40, outer);
        r.ForeignFolders.insert(41, inner);
        // With the first flag off the scan counts as limited, which is what makes the update mark
        // folders.
        gApp.ScanCategoryFlags = {0, 1, 0, 0, 0, 0, 0, 0};
        // Stands for a kept file lying in the inner folder; the marking starts from here.
        r.SelectedFileParents.insert(inner->id, inner->id);
        // Id 2 is the root folder of an HFS+ volume, so both chains end at the root. The outer and
        // the other folder then differ just in whether a kept file lies below them.
        outer->parentId = 2;
        other->parentId = 2;
        r.UpdateEntries();
        gApp.ScanCategoryFlags = {1, 0, 0, 0, 0, 0, 0, 0};
        QCOMPARE(inner->parentId, outer->id);
        QVERIFY(inner->placed && outer->placed);
        // The index by parent must use the new id too, or the inner folder would be missing from
        // the outer one's children.
        QCOMPARE(HfsTables().FoldersByParent.values(outer->id), QList<HfsFolderRecord *>{inner});
        QVERIFY(inner->linked && outer->linked);
        QVERIFY(!other->linked);
    }

    // Every hard link shows the inode file's size and bytes, not only the
    // first one met; the link keeps its own Finder information.
    void hardLinksShowTheInode()
    {
        MacFileSys &r = Scan(Path(QStringLiteral("links.raw")));
        const QByteArray inode = ReadAll(Path(QStringLiteral("links.inode")));
        // ReadAll() gives an empty array for a missing file, and the comparisons below would then
        // be against nothing.
        QVERIFY(!inode.isEmpty());
        for (quint32 id : {28u, 29u}) {
            FoundEntry *link = FileById(id);
            QVERIFY(link && link->forks);
            QCOMPARE(link->size, quint64(inode.size()));
            HfsEntryForks forks;
            ReadEntryForks(*link, forks);
            // The first eight bytes are the file type and creator, which HFS+ sets to hlnk and
            // hfs+ on a hard link. Finding them here shows that the size and data were taken from
            // the inode file without overwriting the link's own information.
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(forks.finderInfo), 8), QByteArray("hlnkhfs+"));
            const Walked w = WalkEntry(r, *link);
            QVERIFY(w.result.Whole());
            QCOMPARE(w.bytes, inode);
        }
    }

    // The fragmented file takes the rest of its extents from the overflow
    // tree; the catalog, longer than its own three extents, is listed whole.
    void classicOverflowEqualsHcopy()
    {
        MacFileSys &r = Scan(Path(QStringLiteral("frag.img")), FileSysHfs);
        quint64 catalogBlocks = 0;
        // The master directory block has room for three catalog extents, so more than three means
        // the overflow tree was read. The block total must then give the catalog's recorded size
        // exactly, with no extent missing or taken twice.
        for (const HfsExtent *e = r.CatalogExtents; e; e = e->next)
            catalogBlocks += e->count;
        QVERIFY(Count(r.CatalogExtents) > 3);
        QCOMPARE(catalogBlocks * r.Mdb.blockSize, quint64(r.Mdb.catalogFileSize));

        QStringList names;
        FoundEntry *big = nullptr;
        for (FoundEntry *e : gApp.FoundIdIndex.values()) {
            if (!(e->attributes & kAttrFile))
                continue;
            names << QString::fromUtf16(e->name);
            if (names.last() == QLatin1String("big.bin"))
                big = e;
        }
        for (int i = 1; i <= 400; ++i)
            QVERIFY2(names.contains(QStringLiteral("t%1").arg(i)), qPrintable(QString::number(i)));
        const QByteArray hls = ReadAll(Path(QStringLiteral("frag.hls")));
        // Equal counts rule out surplus or doubled entries, which the search for t1 to t400 alone
        // would let through.
        QCOMPARE(names.size(), hls.count('\n'));

        QVERIFY(big);
        HfsExtent *extents = r.GetDataForkExtents(big);
        // A classic catalog record holds three extents per fork as well, so the rest came from the
        // overflow tree.
        QVERIFY(Count(extents) > 3);
        // A block read by its number lies past the volume's first
        // allocation block, as hcopy reads it.
        QByteArray first(int(r.Mdb.blockSize), 'x');
        QVERIFY(r.ReadBlock(quint32(extents->start), 0, quint32(first.size()), first.data()));
        QCOMPARE(first, ReadAll(Path(QStringLiteral("frag.big"))).left(first.size()));
        FreeHfsExtents(extents);
        const Walked w = WalkEntry(r, *big);
        QVERIFY(w.result.Whole());
        QCOMPARE(w.bytes, ReadAll(Path(QStringLiteral("frag.big"))));
    }

    // A recorded size far past the data of a file whose extents go on in
    // the overflow tree is cut to all of its extents (the record's and the
    // tree's), not to the volume, and marked; the walk gives the file's bytes.
    void sizePastOverflowExtents_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<int>("fileSys");
        QTest::addColumn<QString>("kind"); // size_patch.py's
        QTest::addColumn<QString>("name");
        QTest::addColumn<quint32>("id");
        QTest::addColumn<qint64>("size");
        // HFS+ stores a fork's size in 64 bits, so 2^50 fits. The classic row has a 32-bit field
        // and stays just below 2^31. Its id is 0, which makes the test look the file up by name.
        QTest::newRow("HFS+, twenty extents") << "overflow2.raw" << int(FileSysHfsPlus) << "hfs" << "another_file"
                                              << 21u << (qint64(1) << 50);
        QTest::newRow("HFS, ten extents") << "frag.img" << int(FileSysHfs) << "hfsclassic" << "big.bin" << 0u
                                          << qint64(0x7FFFFFF0);
    }
    void sizePastOverflowExtents()
    {
        QFETCH(QString, image);
        QFETCH(int, fileSys);
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QFETCH(quint32, id);
        QFETCH(qint64, size);
        // Called once per scan, because the entries of the first scan are gone after cleanup().
        const auto find = [&]() -> FoundEntry * {
            if (id)
                return FileById(id);
            for (FoundEntry *e : gApp.FoundIdIndex.values())
                if ((e->attributes & kAttrFile) && QString::fromUtf16(e->name) == name)
                    return e;
            return nullptr;
        };
        MacFileSys *r = &Scan(Path(image), quint8(fileSys));
        FoundEntry *e = find();
        QVERIFY(e);
        // The bytes from the undamaged image serve as the reference for the damaged copy.
        const QByteArray bytes = WalkEntry(*r, *e).bytes;
        const quint32 blockSize = fileSys == FileSysHfs ? r->Mdb.blockSize : r->VolumeHeader.blockSize;
        QVERIFY(!(e->entryFlags & kEntrySizeBeyondData));
        QCOMPARE(e->size, quint64(bytes.size()));
        // Ends the first scan before the second volume is opened. From here on e is stale until
        // find() sets it again.
        cleanup();

        const QString damaged = Path(QStringLiteral("sized_") + image);
        // QFile::copy does not overwrite an existing file, so an old copy has to go first.
        QFile::remove(damaged);
        QVERIFY(QFile::copy(Path(image), damaged));
        QProcess patch;
        patch.start(QStringLiteral("python3"), {SourceDir() + QStringLiteral("/tests/e2e/size_patch.py"), kind, damaged,
                                                name, QString::number(size)});
        // waitForFinished() is also false when python3 can't be started, so the exit code is
        // looked at just for a finished run.
        QVERIFY(patch.waitForFinished(60000) && patch.exitCode() == 0);
        r = &Scan(damaged, quint8(fileSys));
        e = find();
        QVERIFY(e);
        // The true size is lost in the damaged copy, so the cut can go no finer than whole blocks.
        // With blocks of 4096 bytes a file of 10000 bytes gives 14095 / 4096 = 3 blocks, or 12288.
        QCOMPARE(e->size, (quint64(bytes.size()) + blockSize - 1) / blockSize * blockSize);
        QVERIFY(e->entryFlags & kEntrySizeBeyondData);
        // The walk now runs to the end of the last block, so bytes past the file's true end may
        // follow the expected ones.
        QVERIFY(WalkEntry(*r, *e).bytes.startsWith(bytes));
    }

    // Finder records are never walked nor hashed, even under another name.
    void finderRecordsNotWalked_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("own name") << ".DS_Store";
        QTest::newRow("inside a name") << "x.DS_Store.bak";
    }
    void finderRecordsNotWalked()
    {
        QFETCH(QString, name);
        MacFileSys &r = Scan(Path(QStringLiteral("hfsplus.raw")));
        FoundEntry *e = FileById(20);
        QVERIFY(e);
        // The entry borrows the buffer of a local string. Its own name goes back before the
        // checks, because a failing check returns and would leave the model pointing into a
        // destroyed string.
        char16_t *own = e->name;
        std::u16string units(reinterpret_cast<const char16_t *>(name.utf16()), size_t(name.size()));
        e->name = units.data();
        const Walked w = WalkEntry(r, *e);
        const bool hashed = r.HashEntryContent(e);
        e->name = own;
        // A refused walk reports itself as broken and hands out nothing, so it can't be taken for
        // an empty file read whole.
        QVERIFY(w.result.broken);
        QCOMPARE(w.result.fed, quint64(0));
        QVERIFY(!hashed);
    }

    // Damaged overflow trees: the searches end with what they have.
    void damagedTreesEnd_data()
    {
        QTest::addColumn<int>("damage");
        QTest::newRow("index node pointing to itself") << 0;
        QTest::newRow("index record with child 0") << 1;
        QTest::newRow("child beyond the extents file") << 2;
        QTest::newRow("leaf at the wrong height") << 3;
    }
    void damagedTreesEnd()
    {
        QFETCH(int, damage);
        // The macOS volume with its extents tree replaced: node 1 an index node of
        // height 2 over node 2, a leaf with one record of file 77.
        QByteArray img = ReadAll(Path(QStringLiteral("hfsplus.raw")));
        // The volume header starts at byte 1024 with the block size at offset 40. The extents
        // file's fork data is at offset 192, where its first extent has the start block at +16 and
        // the block count at +20. The node size is at byte 32 of the tree's header node.
        const quint32 blockSize = ReadBigEndian32(reinterpret_cast<const quint8 *>(img.constData()) + 1024 + 40);
        const quint32 xtBlock = ReadBigEndian32(reinterpret_cast<const quint8 *>(img.constData()) + 1024 + 192 + 16);
        const int xt = int(xtBlock * blockSize);
        const int nodeSize = int(ReadBigEndian16(reinterpret_cast<const quint8 *>(img.constData()) + xt + 32));
        QVERIFY(nodeSize >= 512);
        const quint32 fileNodes =
            ReadBigEndian32(reinterpret_cast<const quint8 *>(img.constData()) + 1024 + 192 + 20) * blockSize / nodeSize;
        // The test needs the header node 0, the index node 1 and the leaf 2.
        QVERIFY(fileNodes >= 3);
        Put32(img, xt + 16, 1); // root
        // In a node's descriptor byte 8 is the kind, byte 9 the height and bytes 10 and 11 the
        // number of records. The record starts at 14 with a key length of 10, has the file id at
        // 18 and its data at 26, here the child node's number.
        QByteArray index(nodeSize, '\0');
        index[8] = 0;
        index[9] = 2;
        Put16(index, 10, 1);
        Put16(index, 14, 10);
        Put32(index, 18, 77);
        // Damage 0 points the node to itself, which would go round forever if heights were not
        // checked or steps not limited. Damage 1 points to the header node and damage 2 past the
        // file's nodes. Damage 3 keeps the right child and spoils the leaf.
        const quint32 child = damage == 0 ? 1 : damage == 1 ? 0 : damage == 2 ? fileNodes + 5 : 2;
        Put32(index, 26, child);
        // The offsets of the records stand at the end of a node, counted backwards; the last two
        // bytes say that the first record is at 14.
        Put16(index, nodeSize - 2, 14);
        img.replace(xt + nodeSize, nodeSize, index);
        QByteArray leaf(nodeSize, '\0');
        // Kind 0xFF, or -1, marks a leaf. Its record uses the same key, followed by one extent of
        // 1 block at block 100; the other extents stay zero.
        leaf[8] = char(0xFF);
        leaf[9] = damage == 3 ? 2 : 1; // a leaf must lie at height 1 below an index of height 2
        Put16(leaf, 10, 1);
        Put16(leaf, 14, 10);
        Put32(leaf, 18, 77);
        Put32(leaf, 26, 100);
        Put32(leaf, 30, 1);
        Put16(leaf, nodeSize - 2, 14);
        img.replace(xt + 2 * nodeSize, nodeSize, leaf);
        const QString path = Path(QStringLiteral("damaged.img"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(img), qint64(img.size()));
        f.close();

        MacFileSys &r = Prepare(path, FileSysHfsPlus);
        // Opening the catalog without a scan is enough here, as the search is called directly.
        QVERIFY(r.OpenCatalog());
        HfsExtentList list;
        // Finding nothing has to leave the list empty as well, so that no extent from a damaged
        // node is used.
        QVERIFY(!r.FindExtentsInNode(77, 0, 0, list));
        QCOMPARE(list.count, 0u);
        list.Free();

        // The intact tree gives the leaf's extent.
        if (damage == 3) {
            Put32(img, xt + nodeSize + 26, 2);
            leaf[9] = 1;
            img.replace(xt + 2 * nodeSize, nodeSize, leaf);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(f.write(img), qint64(img.size()));
            f.close();
            MacFileSys &again = Prepare(path, FileSysHfsPlus);
            QVERIFY(again.OpenCatalog());
            QVERIFY(again.FindExtentsInNode(77, 0, 0, list)); // its empty second extent ends the file
            QCOMPARE(list.count, 1u);
            QCOMPARE(list.head->start, qint64(100));
            list.Free();
        }
    }
};

QTEST_GUILESS_MAIN(TestHfsForks)
#include "tst_hfs_forks.moc"
