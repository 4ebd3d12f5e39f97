// The APFS reader's leaf records: the file-system tree root of the public
// macOS container (tests/fixtures/make_apfs.sh) against fls and istat, and
// small leaves built here for the orders in which one file's records arrive.
#include "ApfsLeaves.h"
#include "FixtureRun.h"

#include "fs/common/FixedFolderIds.h"
#include "fs/hfs_apfs/QAPFS.h"

#include <QtTest>

// Runs file-system records through the APFS reader and compares what it lists with an expected
// listing. A test calls Fresh to clear the reader and the global counters, Parse once or more to
// feed it a leaf, and Finish to share clone extents and list the records, in that order. The leaf
// is either the real root leaf that initTestCase loads once or one built from a row's keys and
// values. The reader and gApp are shared by the tests, so cleanup empties them after each row. The
// table test works on ApfsRecordTable alone and needs no reader.
class TestApfsRecords : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // One 4096-byte block, loaded once. Tests read it in place, and the one that damages it works
    // on a copy.
    std::vector<quint8> m_leaf;

    QAPFS &Reader()
    {
        QAPFS &r = *EnsureApfsReader();
        return r;
    }

    // Must come before the first Parse of a test. Leaves built by hand pass 1 << 20 blocks instead
    // of the default.
    void Fresh(quint64 blockCount = 1014)
    {
        ClearFoundModel();
        QAPFS &r = Reader();
        r.InitScanState();
        r.BlockCount = blockCount;
        // The file count is later compared as an absolute number, so a count left from an earlier
        // row would break it.
        gApp.FoundEntryCount = gApp.FoundFileCount = gApp.FoundFolderCount = 0;
        gApp.FoundTotalBytes = 0;
    }

    // Can be called repeatedly before Finish, since records gather in the reader. Reversing
    // touches only the table of contents: keys and values stay where they are in the block, but
    // the reader meets them last to first.
    void Parse(const std::vector<quint8> &leaf, bool reversed = false)
    {
        std::vector<ApfsTocEntry> toc = BuildApfsLeafToc(leaf.data(), leaf.size());
        if (reversed)
            std::reverse(toc.begin(), toc.end());
        Reader().ParseLeafRecords(leaf.data(), quint32(leaf.size()), toc);
    }

    // Belongs after the last Parse, because a clone and the extents it borrows can arrive in
    // either order. Sharing comes before listing so that the records are complete when they are
    // listed.
    void Finish()
    {
        Reader().ShareClonedExtents();
        Reader().ListRecords();
    }


private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QString error;
        // An error that contains "missing" skips the whole test class, while other errors from the
        // script fail it.
        if (!RunFixtureScript(QStringLiteral("make_apfs.sh"), {m_dir.path()}, 60000, &error)) {
            if (error.contains(QLatin1String("missing")))
                QSKIP(qPrintable(error));
            QFAIL(qPrintable(error));
        }
        // The script leaves the leaf's block number as decimal text. Multiplied by 4096 it is the
        // byte offset in the raw image, so block 100 would be read at 409600.
        QFile leafBlock(m_dir.filePath(QStringLiteral("leaf.txt")));
        QVERIFY(leafBlock.open(QIODevice::ReadOnly));
        const quint64 block = leafBlock.readAll().trimmed().toULongLong();
        QFile raw(m_dir.filePath(QStringLiteral("apfs.raw")));
        QVERIFY(raw.open(QIODevice::ReadOnly) && raw.seek(qint64(block) * 4096));
        const QByteArray bytes = raw.read(4096);
        QCOMPARE(bytes.size(), 4096);
        m_leaf.assign(bytes.begin(), bytes.end());
    }

    void cleanup()
    {
        // The filtered row of joinedRecords sets these flags, which would otherwise go on hiding
        // files in the rows after it.
        gApp.ScanCategoryFlags = {};
        // The reader may not exist yet, for instance when the table test is run by itself.
        if (gApp.ApfsReader)
            gApp.ApfsReader->ResetScanData();
        ClearFoundModel();
    }

    void cleanupTestCase() { DeleteApfsReader(); }

    // Parsing the same leaf twice must not list or count a file twice, and reverse order must give
    // the same listing as forward order.
    void rootLeafMatchesFls_data()
    {
        QTest::addColumn<int>("passes");
        QTest::addColumn<bool>("reversed");
        QTest::newRow("once") << 1 << false;
        QTest::newRow("twice") << 2 << false;
        QTest::newRow("records in reverse order") << 1 << true;
    }

    void rootLeafMatchesFls()
    {
        QFETCH(int, passes);
        QFETCH(bool, reversed);
        const QStringList expected = ApfsOracleListing(m_dir);
        // Without this check, an empty expected listing would match a reader that found nothing.
        QVERIFY(!expected.isEmpty());
        Fresh();
        for (int i = 0; i < passes; ++i)
            Parse(m_leaf, reversed);
        Finish();
        QCOMPARE(Listing(), expected);
        // The symbolic link is neither a folder nor a listed file.
        for (const ApfsRecord *r = Reader().RecordList; r; r = r->next) {
            if (QString::fromUtf16(r->name, r->nameLength) == QLatin1String("a_link"))
                QCOMPARE(r->kind, quint16(10));
            // Record numbers start at 3. The empty-name row below depends on it: its first kept
            // record is listed as "3".
            QVERIFY(r->index >= 3);
        }
        // Lines for files begin with "r " and lines for folders with "d ", so only files are
        // counted. In the "twice" row this also shows that the counter did not double.
        QCOMPARE(gApp.FoundFileCount, quint32(expected.filter(QRegularExpression(QStringLiteral("^r "))).size()));
    }

    // Small leaves: the expected listing, and the extents of file 20 as
    // "block+length@logical" in order.
    void joinedRecords_data()
    {
        // Keys and values are parallel lists: entry i of one belongs to entry i of the other, so
        // both need the same length.
        QTest::addColumn<QList<QByteArray>>("leafKeys");
        QTest::addColumn<QList<QByteArray>>("leafValues");
        QTest::addColumn<bool>("limited");
        QTest::addColumn<QStringList>("listing");
        QTest::addColumn<QString>("extents");

        const qint64 mtime = 1600000100, crtime = 1600000000;
        // Each arg() fills the lowest marker left, path first and then size: "a.txt" and 5000 give
        // "r a.txt 5000 1600000100 1600000000". Folders always show size 0.
        const QString file = QStringLiteral("r %1 %2 ") + QString::number(mtime) + ' ' + QString::number(crtime);
        const QString folder = QStringLiteral("d %1 0 ") + QString::number(mtime) + ' ' + QString::number(crtime);

        const auto I = [](quint64 oid) { return Key(0x30, oid); };
        // The extent arrives while nothing else is known of id 20, so it has to be kept by id
        // until the inode comes. Its length stays 8192 although the file has 5000 bytes.
        QTest::newRow("extent before its inode")
            << QList<QByteArray>{ExtentKey(20, 0), I(20)}
            << QList<QByteArray>{ExtentValue(8192, 100), Inode(2, 20, kFileMode, "a.txt", 5000)} << false
            << QStringList{file.arg("a.txt").arg(5000)} << "100+8192@0";
        // The directory record brings the name and the inode the size. Both must end in one
        // record, hence a single line.
        QTest::newRow("extent before its directory record, inode after")
            << QList<QByteArray>{ExtentKey(20, 0), DirKey(2, "b.txt"), I(20)}
            << QList<QByteArray>{ExtentValue(4096, 50), DirValue(20, 8), Inode(2, 20, kFileMode, "b.txt", 10)} << false
            << QStringList{file.arg("b.txt").arg(10)} << "50+4096@0";
        // The result is ordered by logical offset, the repeated extent at 4096 appears once, and
        // the later zero-length copy does not replace block 11.
        QTest::newRow("extents met twice, one empty copy")
            << QList<QByteArray>{I(20), ExtentKey(20, 4096), ExtentKey(20, 0), ExtentKey(20, 4096), ExtentKey(20, 4096)}
            << QList<QByteArray>{Inode(2, 20, kFileMode, "c.bin", 9000), ExtentValue(4096, 11), ExtentValue(4096, 10),
                                 ExtentValue(4096, 11), ExtentValue(4096, 0)}
            << false << QStringList{file.arg("c.bin").arg(9000)} << "10+4096@0 11+4096@4096";
        // Inode 20 names 30 as its private id and carries no size, so it takes 700 bytes and block
        // 77 from there. Both files report the extent, which is why it appears twice.
        QTest::newRow("clone takes its private id's extents and size")
            << QList<QByteArray>{I(30), ExtentKey(30, 0), I(20)}
            << QList<QByteArray>{Inode(2, 30, kFileMode, "orig", 700), ExtentValue(4096, 77),
                                 Inode(2, 30, kFileMode, "copy")}
            << false << QStringList{file.arg("copy").arg(700), file.arg("orig").arg(700)} << "77+4096@0 77+4096@0";
        // The listing shows 12345, not the stored 3. The attribute points to stream 99, so block 6
        // is expected and the file's own block 5 is not.
        QTest::newRow("compressed file: uncompressed size, resource-fork extents")
            << QList<QByteArray>{I(20), Key(0x40, 20) + QByteArray(4, 0), ExtentKey(20, 0), ExtentKey(99, 0)}
            << QList<QByteArray>{Inode(2, 20, kFileMode, "z.doc", 3, 0, 4, 12345), StreamXattr(99),
                                 ExtentValue(4096, 5), ExtentValue(8192, 6)}
            << false << QStringList{file.arg("z.doc").arg(12345)} << "6+8192@0";
        // Ids of 60 bits: two files whose ids differ above bit 32 only, a
        // folder whose id uses the bits above 56.
        const quint64 high = (1ULL << 32) + 20, top = (1ULL << 59) + 10;
        // Cut to 32 bits, the high id would become 20 and merge with a.txt. Cut to 56 bits, the
        // folder's id would become 10 and c.txt would lose its parent.
        QTest::newRow("object ids past 32 and 56 bits")
            << QList<QByteArray>{I(20), I(high), I(top), ExtentKey(high, 0), I(21)}
            << QList<QByteArray>{Inode(2, 20, kFileMode, "a.txt", 7), Inode(2, high, kFileMode, "b.txt", 9000),
                                 Inode(2, top, kFolderMode, "big", -1, 1), ExtentValue(12288, 40),
                                 Inode(top, 21, kFileMode, "c.txt", 5)}
            << false
            << QStringList{folder.arg("big"), file.arg("a.txt").arg(7), file.arg("b.txt").arg(9000),
                           file.arg("big/c.txt").arg(5)}
            << "40+12288@0";
        // Ids 2 and 3 hang under parent 1 and are not listed, nor is the link. The unnamed file is
        // listed under its record index.
        QTest::newRow("root and private directory dropped, empty name by index")
            << QList<QByteArray>{I(2), I(3), I(20), I(21)}
            << QList<QByteArray>{Inode(1, 2, kFolderMode, "root"), Inode(1, 3, kFolderMode, "private-dir"),
                                 Inode(2, 20, kFileMode, "", 42), Inode(2, 21, kLinkMode, "link", 9)}
            << false << QStringList{file.arg("3").arg(42)} << "";
        // Folders a, b and c stay because they lead to deep.docx. The folder "other" holds no
        // match and goes, as does skip.bin.
        QTest::newRow("category filter keeps the path to a deep file")
            << QList<QByteArray>{DirKey(2, "a"), DirKey(2, "other"), I(10), DirKey(10, "b"), I(11), DirKey(11, "c"),
                                 I(12), I(20), I(21)}
            << QList<QByteArray>{DirValue(10, 4), DirValue(13, 4), Inode(2, 10, kFolderMode, "a", -1, 1),
                                 DirValue(11, 4), Inode(10, 11, kFolderMode, "b", -1, 1), DirValue(12, 4),
                                 Inode(11, 12, kFolderMode, "c", -1, 1), Inode(12, 20, kFileMode, "deep.docx", 64),
                                 Inode(2, 21, kFileMode, "skip.bin", 64)}
            << true
            << QStringList{folder.arg("a"), folder.arg("a/b"), folder.arg("a/b/c"),
                           file.arg("a/b/c/deep.docx").arg(64)}
            << "";
    }

    void joinedRecords()
    {
        QFETCH(QList<QByteArray>, leafKeys);
        QFETCH(QList<QByteArray>, leafValues);
        QFETCH(bool, limited);
        QFETCH(QStringList, listing);
        QFETCH(QString, extents);
        Fresh(1u << 20);
        if (limited) {
            gApp.ScanCategoryFlags = {0, 1, 0, 0, 0, 0, 0, 0};
            gApp.SelectedExtList.clear();
            gApp.SelectedExtList.append(QByteArrayLiteral("DOCX"));
        }
        Leaf leaf;
        for (int i = 0; i < leafKeys.size(); ++i)
            leaf.Add(leafKeys[i], leafValues[i]);
        Parse(leaf.Bytes());
        Finish();
        QCOMPARE(Listing(), listing);

        QStringList parts;
        for (const ApfsRecord *r = Reader().RecordList; r; r = r->next) {
            if (!r->IsFile() || r->size <= 0 || !r->listed)
                continue;
            // A file without stored extents adds nothing, so such rows expect an empty string.
            // Clones are looked up by their own index, which makes a shared extent show once per
            // file.
            if (const ApfsExtentSet *set = Reader().ExtentSetOf(quint32(r->index)))
                for (const ApfsExtent &x : Reader().StoredExtents(*set))
                    parts << QStringLiteral("%1+%2@%3").arg(x.physBlock).arg(x.length()).arg(x.logical);
        }
        QCOMPARE(parts.join(' '), extents);
    }

    // A file whose parent folder was never met keeps the parent's object id
    // and the lost-folder passes give it a numbered folder.
    void unresolvedParentGoesToLostFolders()
    {
        Fresh(1u << 20);
        Leaf leaf;
        leaf.Add(Key(0x30, 20), Inode(50, 20, kFileMode, "lost.txt", 10));
        leaf.Add(Key(0x30, 21), Inode(2, 21, kFileMode, "kept.txt", 10));
        Parse(leaf.Bytes());
        Finish();
        // The lost-folder passes work on the entries that Finish has listed, so this has to follow
        // it.
        Reader().Roles.FinalizeDataList();
        const FoundEntry *lost = nullptr, *folder = nullptr;
        for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
            if (e->name && QString::fromUtf16(e->name) == QLatin1String("lost.txt"))
                lost = e;
            if (e->id == 50 && (e->attributes & kAttrFolder) && !e->typeState)
                folder = e;
        }
        QVERIFY(lost && folder);
        // The missing parent's id is kept, and the folder made for it takes that same id, so the
        // file needs no new link.
        QCOMPARE(lost->parentId, 50u);
        QCOMPARE(QString::fromUtf16(folder->name), QStringLiteral("Folder 50"));
        QCOMPARE(folder->parentId, quint32(kLostFoldersId));
    }

    // The lookup by object id gives the records of one id in the order they
    // were made, through every growth of its table and every removal, with
    // the ids packed close (runs of neighbouring slots) or far apart.
    void recordsOfAnIdInOrder_data()
    {
        QTest::addColumn<quint64>("stride");
        QTest::addColumn<int>("ids");
        QTest::newRow("neighbouring ids") << quint64(1) << 7;
        QTest::newRow("one id for all") << quint64(1) << 1;
        QTest::newRow("far ids") << (quint64(1) << 40) << 50;
    }

    // Record i gets id number i % ids, so with 7 ids record 9 goes to 16 + 2 = 18. The expected
    // order can then be computed instead of stored.
    void recordsOfAnIdInOrder()
    {
        QFETCH(quint64, stride);
        QFETCH(int, ids);
        // Sized once and never grown, since the table holds pointers to these elements.
        std::vector<ApfsRecord> records(5000);
        ApfsRecordTable<ApfsRecord, &QAPFS::OidOf> table;
        for (size_t i = 0; i < records.size(); ++i) {
            records[i].oid = 16 + stride * (i % size_t(ids));
            records[i].index = quint32(i);
            table.Insert(&records[i]);
        }
        QCOMPARE(table.Size(), records.size());
        for (int id = 0; id < ids; ++id) {
            const QList<ApfsRecord *> found = table.InOrder(16 + stride * quint64(id));
            // 5000 records over 7 ids give 714 each with 2 left over, so the first two ids have
            // 715.
            QCOMPARE(found.size(), int(records.size()) / ids + (id < int(records.size()) % ids ? 1 : 0));
            // The k-th record of an id was made at id + k * ids: for id 2 of 7 and k = 3 that is
            // record 23.
            for (int k = 0; k < found.size(); ++k)
                QCOMPARE(found[k]->index, quint32(id + k * ids));
            QCOMPARE(table.First(16 + stride * quint64(id)), found.first());
        }
        // The ids just below the first and just past the last were never inserted.
        QVERIFY(table.InOrder(15).isEmpty() && !table.Contains(16 + stride * quint64(ids)));
        // Records taken out one by one (all but every 97th, so that the
        // table shrinks past several halvings) leave the rest in order.
        for (size_t i = 0; i < records.size(); ++i)
            if (i % 97 != 0)
                table.Remove(&records[i]);
        // Records 0, 97, 194 and so on up to 4947 remain, which is 5096 / 97 = 52.
        QCOMPARE(table.Size(), (records.size() + 96) / 97);
        // The expected list is rebuilt from the records in creation order. With 50 ids, id 0 keeps
        // records 0 and 4850, while most ids keep one.
        for (int id = 0; id < ids; ++id) {
            QList<ApfsRecord *> kept;
            for (size_t i = size_t(id); i < records.size(); i += size_t(ids))
                if (i % 97 == 0)
                    kept.append(&records[i]);
            QCOMPARE(table.InOrder(16 + stride * quint64(id)), kept);
        }
        table.Clear();
        QVERIFY(table.IsEmpty() && !table.First(16));
    }

    void resetTwiceAfterAStop()
    {
        Fresh();
        gApp.ScanStopRequested = 1;
        Parse(m_leaf);
        // Parsing uses up the stop request and records it in ScanWasStopped.
        QCOMPARE(gApp.ScanStopRequested, quint8(0));
        QVERIFY(gApp.ScanWasStopped);
        Parse(m_leaf);
        Reader().ResetScanData();
        // The second reset meets a reader that is already empty and must leave it so.
        Reader().ResetScanData();
        QVERIFY(!Reader().RecordList && Reader().RecordsByOid.IsEmpty()
                && !Reader().HasExtentSets());
        // cleanup does not clear this flag, so the test puts it back itself.
        gApp.ScanWasStopped = 0;
    }

    void damagedLeavesReadNothingOutside()
    {
        // Every table slot pointing past the block, and a key count far beyond it.
        std::vector<quint8> leaf = m_leaf;
        WriteLittleEndian32(&leaf[36], 0xFFFFFFFF);
        // The table starts at byte 56 with 8 bytes per slot, so 41 slots end at 384. Only the
        // first 16 bits of each slot change, to 65520, far past the 4096-byte block.
        for (size_t i = 56; i + 8 <= 56 + 8 * 41; i += 8)
            WriteLittleEndian16(&leaf[i], 0xFFF0);
        Fresh();
        Parse(leaf);
        Finish();
        // Fewer lines than the intact leaf gives are required, not an exact number.
        QVERIFY(Listing().size() < ApfsOracleListing(m_dir).size());
    }
};

QTEST_GUILESS_MAIN(TestApfsRecords)
#include "tst_apfs_records.moc"
