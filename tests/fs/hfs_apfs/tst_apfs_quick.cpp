// The APFS quick scan: the public macOS container and its edited copies
// (tests/fixtures/make_apfs.sh) against fls, istat, icat and fsapfsinfo;
// small containers held in memory for the walks' bounds, the switch to the
// deep scan and the extent copies.
#include "ApfsImageReader.h"
#include "ApfsLeaves.h"
#include "FixtureRun.h"
#include "MacVolumeSetup.h"
#include "HashOracle.h"

#include "disk/DriveRecords.h"
#include "disk/MacVolumes.h"
#include "fs/common/ContentFeed.h"
#include "fs/common/NodeChain.h"
#include "fs/hfs_apfs/APFSVol.h"
#include "fs/hfs_apfs/QAPFS.h"
#include "signatures/engine/VideoRecords.h"

#include <QCryptographicHash>
#include <QSignalSpy>
#include <QtTest>

#include <array>
#include <map>
#include <memory>

namespace {


// A container of 4096-byte blocks held in memory, by block number.
using Blocks = std::map<quint64, std::vector<quint8>>;

std::vector<quint8> Block(quint64 oid, quint16 flags, quint16 level)
{
    std::vector<quint8> b(4096, 0);
    WriteLittleEndian64(&b[8], oid);
    WriteLittleEndian16(&b[32], flags);
    WriteLittleEndian16(&b[34], level);
    return b;
}

// An object-map object at 10 whose tree root is a leaf at 11 mapping each
// (oid, xid) to its block.
void AddObjectMap(Blocks &blocks, const std::vector<std::array<quint64, 3>> &entries)
{
    std::vector<quint8> omap = Block(10, 0, 0);
    WriteLittleEndian64(&omap[48], 11);
    blocks[10] = omap;
    std::vector<quint8> root = Block(11, 7, 0);
    WriteLittleEndian32(&root[36], quint32(entries.size()));
    WriteLittleEndian16(&root[42], quint16(4 * entries.size()));
    const size_t keys = 56 + 4 * entries.size();
    for (size_t i = 0; i < entries.size(); ++i) {
        WriteLittleEndian16(&root[56 + 4 * i], quint16(16 * i));
        WriteLittleEndian16(&root[56 + 4 * i + 2], quint16(16 * (i + 1)));
        WriteLittleEndian64(&root[keys + 16 * i], entries[i][0]);
        WriteLittleEndian64(&root[keys + 16 * i + 8], entries[i][1]);
        WriteLittleEndian64(&root[4096 - 40 - 16 * (i + 1) + 8], entries[i][2]);
    }
    blocks[11] = root;
}

// A file-system tree leaf with the given object id (a root leaf when `root`).
std::vector<quint8> FsLeaf(quint64 oid, const QList<QByteArray> &keys, const QList<QByteArray> &values, bool root)
{
    Leaf leaf;
    for (int i = 0; i < keys.size(); ++i)
        leaf.Add(keys[i], values[i]);
    std::vector<quint8> b = leaf.Bytes();
    WriteLittleEndian64(&b[8], oid);
    if (root) {
        // Root values end before the B-tree information: move them 40 bytes down.
        std::vector<quint8> moved(b.size(), 0);
        std::copy(b.begin(), b.begin() + 56 + ReadLittleEndian16(&b[42]) + 1024, moved.begin());
        int valueBytes = 0;
        for (const QByteArray &v : values)
            valueBytes += v.size();
        std::copy(b.end() - valueBytes, b.end(), moved.end() - 40 - valueBytes);
        b = moved;
        WriteLittleEndian16(&b[32], 3);
    }
    return b;
}

// An index node of the file-system tree whose entries name `children`.
std::vector<quint8> FsIndex(quint64 oid, quint16 level, const QList<quint64> &children, bool root)
{
    std::vector<quint8> b = Block(oid, root ? 1 : 0, level);
    const int n = children.size();
    WriteLittleEndian32(&b[36], quint32(n));
    WriteLittleEndian16(&b[42], quint16(8 * n));
    const size_t valueEnd = 4096 - (root ? 40 : 0);
    for (int i = 0; i < n; ++i) {
        quint8 *slot = &b[size_t(56 + 8 * i)];
        WriteLittleEndian16(slot, quint16(16 * i));
        WriteLittleEndian16(slot + 2, 16);
        WriteLittleEndian16(slot + 4, quint16(8 * (i + 1)));
        WriteLittleEndian16(slot + 6, 8);
        WriteLittleEndian64(&b[size_t(56 + 8 * n + 16 * i)], (0x3ull << 60) | quint64(children[i]));
        WriteLittleEndian64(&b[valueEnd - 8 * size_t(i + 1)], quint64(children[i]));
    }
    return b;
}

QByteArray Sha256(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// The walk of a found file's data as one byte array, with its ending.
QByteArray Walk(QAPFS &reader, const FoundEntry &entry, ContentFeedResult *how = nullptr)
{
    QByteArray bytes;
    const ContentFeedResult r = reader.FeedEntryContent(entry, [&bytes](const quint8 *data, quint32 n) {
        bytes.append(reinterpret_cast<const char *>(data), int(n));
        return true;
    });
    if (how)
        *how = r;
    return bytes;
}

const FoundEntry *EntryNamed(const QString &name)
{
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
        if (e->fsKind == FsApfs && e->name && QString::fromUtf16(e->name) == name && !(e->attributes & kAttrFolder))
            return e;
    return nullptr;
}

} // namespace

class TestApfsQuick : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    ApfsDrivePtr m_drive;
    QString Path(const QString &name) const { return m_dir.filePath(name); }

    // The reader prepared for the first volume the drive list offers of the
    // container image at `path`, as the scan thread prepares it.
    QAPFS &Prepare(const QString &path)
    {
        return PrepareApfsImageReader(path, m_drive);
    }

    // The reader over blocks held in memory: object map at 10, tree root id 1028.
    QAPFS &PrepareBlocks(const Blocks &blocks)
    {
        ClearFoundModel();
        gApp.SelectedDrive = nullptr;
        QAPFS &r = *EnsureApfsReader();
        r.SwitchNoticeMs = 0;
        r.InitScanState();
        r.BlockCount = 1000;
        r.VolumeObjectMapAddress = 10;
        r.RootTreeId = 1028;
        r.BlockSourceOverride = [blocks](quint64 block, quint8 *buffer) {
            const auto it = blocks.find(block);
            if (it == blocks.end())
                return false;
            std::copy(it->second.begin(), it->second.end(), buffer);
            return true;
        };
        return r;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QString error;
        if (!RunFixtureScript(QStringLiteral("make_apfs.sh"), {m_dir.path()}, 60000, &error)) {
            if (error.contains(QLatin1String("missing")))
                QSKIP(qPrintable(error));
            QFAIL(qPrintable(error));
        }
        gApp.ScanCategoryFlags = {};
    }

    void init()
    {
        gApp.QuickScanFlag = 1;
        gApp.DeepScanFlag = 0;
    }

    void cleanup()
    {
        if (QAPFS *r = gApp.ApfsReader) {
            r->BlockSourceOverride = nullptr;
            r->ResetScanData();
        }
        ClearFoundModel();
        gApp.SelectedDrive = nullptr;
        m_drive.reset();
        gApp.ImageFileMode = 0;
        gApp.ScanStopRequested = 0;
        gApp.ScanWasStopped = 0;
    }

    void cleanupTestCase()
    {
        DeleteApfsReader();
        RemoveApfsVolumeProber();
    }

    // Kinds, paths, sizes and times as fls and istat read the original; the
    // copy with a second version of its tree root leaf, read on a backup
    // volume in every version, lists the same once.
    void listingEqualsFls_data()
    {
        QTest::addColumn<QString>("image");
        QTest::newRow("public container") << "apfs.raw";
        QTest::newRow("backup role, two leaf versions") << "backup.raw";
    }

    void listingEqualsFls()
    {
        QFETCH(QString, image);
        const QStringList expected = ApfsOracleListing(m_dir);
        QVERIFY(!expected.isEmpty());
        QAPFS &r = Prepare(Path(image));
        QCOMPARE(r.BackupVolume, image == QLatin1String("backup.raw"));
        QSignalSpy switches(&r, &QAPFS::ShowSwitchToDeepScanMode);
        QCOMPARE(r.RunQuickScan(), 1);
        QCOMPARE(switches.count(), 0);
        QCOMPARE(Listing(), expected);
        int leaves = 0;
        for (const ApfsLeafRef *l = r.LeafList; l; l = l->next)
            ++leaves;
        QCOMPARE(leaves, image == QLatin1String("backup.raw") ? 2 : 1);
        // The object map is let go of after the walk.
        QVERIFY(r.ApfsObjectMap.isEmpty() && !r.OmapEntryList);
    }

    // A container of 5,000 files (40 of them empty: an inode without a
    // data stream) written into a mkapfs volume and checked by apfsck and
    // libfsapfs (make_apfs_many.py): its tree has three levels, its object
    // map an index node over several leaves. The quick scan lists every
    // folder and file of the fixture's list, the empty ones too, with no
    // deep scan.
    void manyFilesEqualList()
    {
        const QString dir = Path(QStringLiteral("many"));
        QString error;
        if (!RunFixtureScript(QStringLiteral("make_apfs_many.py"), {dir, QStringLiteral("5000"), QStringLiteral("40")},
                              60000, &error)) {
            if (error.contains(QLatin1String("missing")))
                QSKIP(qPrintable(error));
            QFAIL(qPrintable(error));
        }
        QFile list(dir + QStringLiteral("/apfs_many.list"));
        QVERIFY(list.open(QIODevice::ReadOnly));
        // Every record carries the script's time, 2022-01-14 07:19:41 UTC.
        QStringList expected;
        for (const QByteArray &line : list.readAll().split('\n')) {
            const QList<QByteArray> fields = line.split('\t');
            if (fields.size() > 2)
                expected << QStringLiteral("%1 %2 %3 1642144781 1642144781")
                                .arg(fields[0] == "d" ? 'd' : 'r')
                                .arg(QString::fromUtf8(fields[1]), QString::fromLatin1(fields[2]));
        }
        QVERIFY(expected.size() > 5000);
        QCOMPARE(expected.filter(QRegularExpression(QStringLiteral("^r .* 0 1642144781 1642144781$"))).size(), 40);
        expected.sort();
        QAPFS &r = Prepare(dir + QStringLiteral("/apfs_many.img"));
        QSignalSpy switches(&r, &QAPFS::ShowSwitchToDeepScanMode);
        QCOMPARE(r.RunQuickScan(), 1);
        QCOMPARE(switches.count(), 0);
        QCOMPARE(Listing(), expected);
    }

    // fsapfsinfo's hierarchy holds every listed path.
    void listingWithinFsapfsinfo()
    {
        QFile f(Path(QStringLiteral("hierarchy.txt")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QSet<QString> hierarchy;
        const QRegularExpression row(QStringLiteral("^/\\{[-0-9a-f]+\\}/(.+)$"));
        for (const QString &line : QString::fromUtf8(f.readAll()).split('\n'))
            if (const QRegularExpressionMatch m = row.match(line); m.hasMatch())
                hierarchy.insert(m.captured(1));
        QVERIFY(hierarchy.size() >= 10);
        Prepare(Path(QStringLiteral("apfs.raw"))).RunQuickScan();
        const QStringList listed = Listing();
        QVERIFY(!listed.isEmpty());
        for (const QString &line : listed)
            QVERIFY2(hierarchy.contains(line.section(QLatin1Char(' '), 1, 1)), qPrintable(line));
    }

    // Every listed file's bytes, through its extents and plain block reads
    // and through the content walk, are icat's.
    void contentEqualsIcat()
    {
        QAPFS &r = Prepare(Path(QStringLiteral("apfs.raw")));
        r.RunQuickScan();
        QFile fls(Path(QStringLiteral("fls.txt")));
        QVERIFY(fls.open(QIODevice::ReadOnly));
        QFile raw(Path(QStringLiteral("apfs.raw")));
        QVERIFY(raw.open(QIODevice::ReadOnly));
        const QRegularExpression row(QStringLiteral("^r/r (\\d+):\\t(?:.*/)?([^/]+)$"));
        int compared = 0;
        for (const QString &line : QString::fromUtf8(fls.readAll()).split('\n')) {
            const QRegularExpressionMatch m = row.match(line);
            if (!m.hasMatch())
                continue;
            const QByteArray icat = RunProgramBytes(
                QStringLiteral("icat"), {QStringLiteral("-P"), QStringLiteral("apfs"), QStringLiteral("-B"),
                                         QStringLiteral("107"), Path(QStringLiteral("apfs.raw")), m.captured(1)});
            const FoundEntry *e = EntryNamed(m.captured(2));
            if (icat.isEmpty()) {
                // An empty data fork: listed with no bytes.
                QVERIFY2(e && e->size == 0, qPrintable(line));
                continue;
            }
            QVERIFY2(e, qPrintable(line));
            QCOMPARE(e->size, quint64(icat.size()));
            QByteArray viaExtents;
            ApfsExtent *extents = QAPFS::GetFileExtents(nullptr, e);
            QVERIFY(extents);
            for (ApfsExtent *x = extents; x; x = x->next) {
                QCOMPARE(x->logical, qint64(0));
                QVERIFY(raw.seek(x->physBlock * 4096));
                viaExtents += raw.read(qint64(x->length()));
            }
            FreeNodeChain(extents);
            QCOMPARE(viaExtents.left(icat.size()), icat);
            ContentFeedResult how;
            QCOMPARE(Sha256(Walk(r, *e, &how)), Sha256(icat));
            QVERIFY(how.Whole());
            // The scan's hashing stores the same digest under the file.
            gApp.HashAlgorithmList = {HashSha256};
            QVERIFY(r.HashFileData(const_cast<FoundEntry *>(e)));
            gApp.HashAlgorithmList.clear();
            const StoredValues stored = StoredFor(e->id);
            QCOMPARE(stored.size(), 1);
            QCOMPARE(stored[0].value(0).second.toLower(), Sha256(icat));
            ++compared;
        }
        QVERIFY(compared >= 3);
        FileHashTable.Free();
    }

    // Nothing usable: the deep scan takes over with false, and the page's
    // notice is closed again.
    void switchesWhenNothingFound_data()
    {
        QTest::addColumn<QString>("image");
        QTest::newRow("object map without its own id") << "badomap.raw";
        QTest::newRow("empty mkapfs volume") << "mkapfs.img";
    }

    void switchesWhenNothingFound()
    {
        QFETCH(QString, image);
        QAPFS &r = Prepare(Path(image));
        QSignalSpy switches(&r, &QAPFS::ShowSwitchToDeepScanMode);
        QSignalSpy closes(&r, &QAPFS::ShowSwitchToDeepScanModeClose);
        QCOMPARE(r.RunQuickScan(), 1);
        QCOMPARE(switches.count(), 1);
        QCOMPARE(switches.at(0).at(0).toBool(), false);
        QCOMPARE(closes.count(), 1);
        QCOMPARE(gApp.DeepScanFlag, quint8(1));
        QCOMPARE(gApp.QuickScanFlag, quint8(0));
    }

    // Files with data decide: none switches with true (entries found), one
    // or two do not switch.
    void switchByFilesWithData_data()
    {
        QTest::addColumn<QList<qint64>>("sizes");
        QTest::addColumn<int>("switches");
        QTest::newRow("folders with only empty files") << QList<qint64>{0, 0} << 1;
        QTest::newRow("two files with data") << QList<qint64>{10, 20} << 0;
        QTest::newRow("one file with data") << QList<qint64>{0, 30} << 0;
    }

    void switchByFilesWithData()
    {
        QFETCH(QList<qint64>, sizes);
        QFETCH(int, switches);
        QList<QByteArray> keys{DirKey(2, "docs"), Key(0x30, 16)};
        QList<QByteArray> values{DirValue(16, 4), Inode(2, 16, kFolderMode, "docs")};
        for (int i = 0; i < sizes.size(); ++i) {
            const quint64 oid = 20 + quint64(i);
            const QByteArray name = "f" + QByteArray::number(i) + ".txt";
            keys << DirKey(16, name) << Key(0x30, oid);
            values << DirValue(oid, 8) << Inode(16, oid, kFileMode, name, sizes[i]);
            if (sizes[i] > 0) {
                keys << ExtentKey(oid, 0);
                values << ExtentValue(4096, 500 + oid);
            }
        }
        Blocks blocks;
        AddObjectMap(blocks, {{1028, 5, 101}});
        blocks[101] = FsLeaf(1028, keys, values, true);
        QAPFS &r = PrepareBlocks(blocks);
        QSignalSpy spy(&r, &QAPFS::ShowSwitchToDeepScanMode);
        r.RunQuickScan();
        QCOMPARE(spy.count(), switches);
        if (switches)
            QCOMPARE(spy.at(0).at(0).toBool(), true);
        else
            QVERIFY(Listing().contains(QStringLiteral("d docs 0 1600000100 1600000000")));
    }

    // Damaged trees end: an object-map index node that lists itself, a tree
    // index whose entry resolves to its own node, a child one level too high.
    void damagedTreesEnd_data()
    {
        QTest::addColumn<int>("damage");
        QTest::newRow("object-map index lists itself") << 0;
        QTest::newRow("tree index resolves to itself") << 1;
        QTest::newRow("tree child at the parent's level") << 2;
    }

    void damagedTreesEnd()
    {
        QFETCH(int, damage);
        Blocks blocks;
        const std::vector<quint8> leaf
            = FsLeaf(2000, {DirKey(2, "a.txt"), Key(0x30, 20), ExtentKey(20, 0)},
                     {DirValue(20, 8), Inode(2, 20, kFileMode, "a.txt", 100), ExtentValue(4096, 300)}, false);
        if (damage == 0) {
            // Index node 11 names itself and the real leaf 12 below it (an
            // index value is the child's address alone).
            std::vector<quint8> omap = Block(10, 0, 0);
            WriteLittleEndian64(&omap[48], 11);
            blocks[10] = omap;
            std::vector<quint8> index = Block(11, 1, 1);
            WriteLittleEndian32(&index[36], 2);
            WriteLittleEndian16(&index[42], 8);
            for (int i = 0; i < 2; ++i) {
                WriteLittleEndian16(&index[56 + 4 * i], quint16(16 * i));
                WriteLittleEndian16(&index[58 + 4 * i], quint16(8 * (i + 1)));
                WriteLittleEndian64(&index[4096 - 40 - 8 * (i + 1)], i == 0 ? 11 : 12);
            }
            blocks[11] = index;
            std::vector<quint8> omapLeaf = Block(12, 2, 0);
            WriteLittleEndian32(&omapLeaf[36], 2);
            WriteLittleEndian16(&omapLeaf[42], 8);
            const std::array<quint64, 3> entries[2] = {{1028, 5, 101}, {2000, 5, 102}};
            for (int i = 0; i < 2; ++i) {
                WriteLittleEndian16(&omapLeaf[56 + 4 * i], quint16(16 * i));
                WriteLittleEndian16(&omapLeaf[58 + 4 * i], quint16(16 * (i + 1)));
                WriteLittleEndian64(&omapLeaf[64 + 16 * i], entries[i][0]);
                WriteLittleEndian64(&omapLeaf[64 + 16 * i + 8], entries[i][1]);
                WriteLittleEndian64(&omapLeaf[4096 - 16 * (i + 1) + 8], entries[i][2]);
            }
            blocks[12] = omapLeaf;
            blocks[101] = FsIndex(1028, 1, {2000}, true);
        } else if (damage == 1) {
            AddObjectMap(blocks, {{1028, 5, 101}, {2000, 5, 102}, {3000, 5, 103}});
            // Root (level 2) -> 3000 (level 1), whose first child is its own id.
            blocks[101] = FsIndex(1028, 2, {3000}, true);
            blocks[103] = FsIndex(3000, 1, {3000, 2000}, false);
        } else {
            AddObjectMap(blocks, {{1028, 5, 101}, {2000, 5, 102}, {3000, 5, 103}});
            // The root lists itself, and a child at its own level.
            blocks[101] = FsIndex(1028, 2, {3000, 1028}, true);
            blocks[103] = FsIndex(3000, 2, {2000}, false);
        }
        blocks[102] = leaf;
        QAPFS &r = PrepareBlocks(blocks);
        r.RunQuickScan();
        int leaves = 0;
        for (const ApfsLeafRef *l = r.LeafList; l; l = l->next)
            ++leaves;
        QVERIFY(leaves <= 2);
        QCOMPARE(Listing(), damage == 2 ? QStringList()
                                        : QStringList{QStringLiteral("r a.txt 100 1600000100 1600000000")});
    }

    // Files of one link are given back once the walk has passed them and
    // their folder, and the listing stays as it was: a later clone still
    // takes the size and extents of a source that went; keys that go back
    // and leaves in two versions keep the records from then on.
    void filesGivenBackAsTheWalkPasses_data()
    {
        QTest::addColumn<int>("second");
        QTest::addColumn<bool>("twoVersions");
        QTest::addColumn<QStringList>("listing");
        QTest::addColumn<int>("givenBack");
        const QString a = QStringLiteral("r a.txt 100 1600000100 1600000000");
        const QString b = QStringLiteral("r b.txt 200 1600000100 1600000000");
        QTest::newRow("a clone of a file given back")
            << 0 << false << QStringList{a, b, QStringLiteral("r c.txt 100 1600000100 1600000000")} << 2;
        QTest::newRow("keys that go back")
            << 1 << false << QStringList{a, b, QStringLiteral("r d.txt 300 1600000100 1600000000")} << 1;
        QTest::newRow("a leaf in two versions")
            << 0 << true << QStringList{a, b, QStringLiteral("r c.txt 100 1600000100 1600000000")} << 0;
    }

    void filesGivenBackAsTheWalkPasses()
    {
        QFETCH(int, second);
        QFETCH(bool, twoVersions);
        QFETCH(QStringList, listing);
        QFETCH(int, givenBack);
        Blocks blocks;
        std::vector<std::array<quint64, 3>> map{{1028, 5, 101}, {2000, 5, 102}, {2001, 5, 103}};
        if (twoVersions)
            map.push_back({2000, 6, 104});
        AddObjectMap(blocks, map);
        blocks[101] = FsIndex(1028, 1, {2000, 2001}, true);
        blocks[102] = FsLeaf(2000,
                             {DirKey(2, "a.txt"), DirKey(2, "b.txt"), Key(0x30, 20), ExtentKey(20, 0), Key(0x30, 21),
                              ExtentKey(21, 0)},
                             {DirValue(20, 8), DirValue(21, 8), Inode(2, 20, kFileMode, "a.txt", 100, 1),
                              ExtentValue(4096, 300), Inode(2, 21, kFileMode, "b.txt", 200, 1),
                              ExtentValue(4096, 301)},
                             false);
        if (twoVersions)
            blocks[104] = blocks[102];
        if (second == 0) // c.txt's data lie under a.txt's id
            blocks[103] = FsLeaf(2001, {Key(0x30, 40)}, {Inode(2, 20, kFileMode, "c.txt", -1, 1)}, false);
        else
            blocks[103] = FsLeaf(2001, {DirKey(2, "d.txt"), Key(0x30, 22), ExtentKey(22, 0)},
                                 {DirValue(22, 8), Inode(2, 22, kFileMode, "d.txt", 300, 1), ExtentValue(4096, 302)},
                                 false);
        QAPFS &r = PrepareBlocks(blocks);
        QCOMPARE(r.RunQuickScan(), 1);
        QCOMPARE(Listing(), listing);
        QCOMPARE(r.RetiredFileCount(), quint64(givenBack));
        for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
            if (e->fsKind != FsApfs || (e->attributes & kAttrFolder) || e->id == 2)
                continue;
            ApfsExtent *list = QAPFS::GetFileExtents(&r, e);
            QVERIFY2(list && !list->next, qPrintable(QString::fromUtf16(e->name)));
            const QString name = QString::fromUtf16(e->name);
            QCOMPARE(list->physBlock, name == QLatin1String("b.txt") ? 301 : name == QLatin1String("d.txt") ? 302 : 300);
            FreeNodeChain(list);
        }
    }

    // The extent copies and the walk: twice-collected extents once, in
    // logical order, up to the size; an empty file walks nothing.
    void extentCopies_data()
    {
        QTest::addColumn<QList<QByteArray>>("extentKeys");
        QTest::addColumn<QList<QByteArray>>("extentValues");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("copies");
        QTest::newRow("collected twice")
            << QList<QByteArray>{ExtentKey(20, 0), ExtentKey(20, 4096), ExtentKey(20, 0), ExtentKey(20, 4096)}
            << QList<QByteArray>{ExtentValue(4096, 300), ExtentValue(4096, 301), ExtentValue(4096, 300),
                                 ExtentValue(4096, 301)}
            << qint64(6000) << "300+4096 301+4096";
        QTest::newRow("out of order")
            << QList<QByteArray>{ExtentKey(20, 8192), ExtentKey(20, 0), ExtentKey(20, 4096)}
            << QList<QByteArray>{ExtentValue(4096, 310), ExtentValue(4096, 300), ExtentValue(4096, 305)}
            << qint64(12288) << "300+4096 305+4096 310+4096";
        QTest::newRow("more extents than the size needs")
            << QList<QByteArray>{ExtentKey(20, 0), ExtentKey(20, 4096)}
            << QList<QByteArray>{ExtentValue(4096, 300), ExtentValue(4096, 301)} << qint64(4000) << "300+4096";
    }

    void extentCopies()
    {
        QFETCH(QList<QByteArray>, extentKeys);
        QFETCH(QList<QByteArray>, extentValues);
        QFETCH(qint64, size);
        QFETCH(QString, copies);
        Blocks blocks;
        for (quint64 b = 300; b < 320; ++b)
            blocks[b] = std::vector<quint8>(4096, quint8(b));
        QAPFS &r = PrepareBlocks(blocks);
        QList<QByteArray> keys{DirKey(2, "a.bin"), Key(0x30, 20)};
        QList<QByteArray> values{DirValue(20, 8), Inode(2, 20, kFileMode, "a.bin", size)};
        const std::vector<quint8> leaf = FsLeaf(2000, keys + extentKeys, values + extentValues, false);
        r.ParseLeafRecords(leaf.data(), 4096, BuildApfsLeafToc(leaf.data(), leaf.size()));
        const FoundEntry *e = EntryNamed(QStringLiteral("a.bin"));
        QVERIFY(e);
        // Asked before the listing has ordered the set, and after.
        for (int pass = 0; pass < 2; ++pass) {
            QStringList got;
            ApfsExtent *list = QAPFS::GetFileExtents(&r, e);
            for (const ApfsExtent *x = list; x; x = x->next)
                got << QStringLiteral("%1+%2").arg(x->physBlock).arg(x->length());
            FreeNodeChain(list);
            QCOMPARE(got.join(' '), copies);
            r.ListRecords();
        }
        QByteArray expected;
        for (const QString &c : copies.split(' '))
            expected += QByteArray(4096, char(c.section('+', 0, 0).toInt()));
        ContentFeedResult how;
        QCOMPARE(Walk(r, *e, &how), expected.left(int(size)));
        QVERIFY(how.Whole());
    }

    void emptyFileWalksNothing()
    {
        QAPFS &r = PrepareBlocks({});
        FoundEntry e{};
        e.fsKind = FsApfs;
        e.id = 77;
        QVERIFY(!QAPFS::GetFileExtents(&r, &e));
        ContentFeedResult how;
        QVERIFY(Walk(r, e, &how).isEmpty());
        QVERIFY(how.Whole());
        // A file with a size but no extents is not walked whole.
        e.size = 10;
        Walk(r, e, &how);
        QVERIFY(how.broken);
    }

    // A compressed file's extents hold its compressed stream: its walk ends
    // broken, so no digest or copy of those bytes passes for the file.
    void compressedFileNotWalked()
    {
        Blocks blocks;
        blocks[300] = std::vector<quint8>(4096, 'z');
        QAPFS &r = PrepareBlocks(blocks);
        const std::vector<quint8> leaf = FsLeaf(
            2000, {DirKey(2, "z.doc"), Key(0x30, 20), Key(0x40, 20) + QByteArray(4, 0), ExtentKey(99, 0)},
            {DirValue(20, 8), Inode(2, 20, kFileMode, "z.doc", 3, 0, 4, 12345), StreamXattr(99),
             ExtentValue(4096, 300)},
            false);
        r.ParseLeafRecords(leaf.data(), 4096, BuildApfsLeafToc(leaf.data(), leaf.size()));
        r.ListRecords();
        const FoundEntry *e = EntryNamed(QStringLiteral("z.doc"));
        QVERIFY(e);
        QCOMPARE(e->size, quint64(12345));
        ApfsExtent *list = QAPFS::GetFileExtents(&r, e);
        QVERIFY(list && list->physBlock == 300);
        FreeNodeChain(list);
        ContentFeedResult how;
        QVERIFY(Walk(r, *e, &how).isEmpty());
        QCOMPARE(QString::fromLatin1(how.broken), QStringLiteral("compressed data"));
        gApp.HashAlgorithmList = {HashSha256};
        QVERIFY(!r.HashFileData(const_cast<FoundEntry *>(e)));
        gApp.HashAlgorithmList.clear();
        QVERIFY(StoredFor(e->id).isEmpty());
    }

    // A movie found by its content in pieces (kind 2): the media data
    // before the "moov" orphan only when the piece holds more than 16 bytes.
    void signaturePieces_data()
    {
        QTest::addColumn<quint32>("secondLength");
        QTest::addColumn<QList<int>>("sectors");
        QTest::newRow("second length 16 skips the middle run") << 16u << QList<int>{4, 20};
        QTest::newRow("second length 1040 reads it") << 1040u << QList<int>{4, 18, 19, 20};
    }

    void signaturePieces()
    {
        QFETCH(quint32, secondLength);
        QFETCH(QList<int>, sectors);
        QByteArray image;
        for (int s = 0; s < 32; ++s)
            image += QByteArray(512, char(s));
        const QString path = Path(QStringLiteral("pieces.img"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(image) == image.size());
        f.close();
        QAPFS &r = PrepareBlocks({});
        r.VolumeSectorCount = 32;
        gApp.ImageFileMode = 1;
        gApp.ImageFilePath = path;
        FoundVideoRecord *movie = AppendFoundVideoRecord(4, 4242);
        QVERIFY(movie);
        movie->headerLength = 512;
        movie->mediaDataSize = secondLength;
        movie->movieHeaderSector = 20;
        movie->movieHeaderSize = 512;
        movie->kind = 2;
        RegisterFoundVideoRecord(movie);
        FoundEntry e{};
        e.fsKind = FsApfs;
        e.entryFlags = kEntryRemnantOrSignature;
        e.rawKey = 4242;
        e.location = 4;
        e.size = 512;
        QByteArray expected;
        for (int s : sectors)
            expected += image.mid(s * 512, 512);
        QCOMPARE(Walk(r, e), expected);
        FreeVideoLists();
    }
};

QTEST_GUILESS_MAIN(TestApfsQuick)
#include "tst_apfs_quick.moc"
