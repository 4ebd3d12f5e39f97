// The FAT directory walkers against volumes made by mkfs.vfat and mtools,
// with The Sleuth Kit's fls as the oracle of the tree, and the entry
// validation and cluster marking on crafted entries.
#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "fs/fat/DosPartition.h"
#include "model/FileTypeView.h"
#include "model/FoundModel.h"
#include "FatTestVolume.h"
#include "FixtureRun.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

namespace {

QString NameOf(const FoundEntry *e)
{
    return e && e->name ? QString::fromUtf16(e->name) : QString();
}

// "path" -> deleted, for the folders and files of the FAT tree under the root.
QMap<QString, bool> ModelTree()
{
    QHash<quint32, const FoundEntry *> folders;
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
        if (IsFolderEntry(*e) && e->typeState == 0)
            folders.insert(e->id, e);
    QMap<QString, bool> out;
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
        if ((IsFolderEntry(*e) && e->typeState != 0) || (IsFolderEntry(*e) && e->id == 1) || e->fsKind != FsFat)
            continue;
        if (IsFolderEntry(*e) && e->parentId == 0)
            continue;
        QString path = NameOf(e);
        quint32 parent = e->parentId;
        for (int guard = 0; parent > 1 && guard < 64; ++guard) {
            const FoundEntry *p = folders.value(parent);
            if (!p)
                return {{QStringLiteral("<orphan>/") + path, false}};
            path = NameOf(p) + QLatin1Char('/') + path;
            parent = p->parentId;
        }
        out.insert(path, e->entryFlags & kEntryDeleted);
    }
    return out;
}

// fls -r -p: path -> deleted, without the virtual entries.
QMap<QString, bool> FlsTree(const QString &image)
{
    QProcess p;
    p.start(QStringLiteral("fls"), {QStringLiteral("-r"), QStringLiteral("-p"), image});
    p.waitForFinished(-1);
    QMap<QString, bool> out;
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const int tab = line.indexOf(QLatin1Char('\t'));
        if (tab < 0 || line.startsWith(QLatin1Char('v')) || line.startsWith(QLatin1Char('V')))
            continue;
        out.insert(line.mid(tab + 1), line.left(tab).contains(QLatin1Char('*')));
    }
    return out;
}

// A deleted entry has lost its first character; compare without it.
QString Comparable(const QString &path, bool deleted)
{
    if (!deleted)
        return path.toLower();
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return (path.left(slash + 1) + path.mid(slash + 2)).toLower();
}

} // namespace

class TstFatWalk : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    CDosPartition *m_fat = nullptr;
    FoundTreeFeed m_feed;

    QString Image(const QString &name) const { return m_dir.filePath(name); }

    void Open(const QString &name, quint32 units)
    {
        SelectFatVolumeImage(Image(name), units, 2048);
        QVERIFY(RestartFatReader(*m_fat, m_feed));
        QVERIFY(m_fat->LoadBootSectorGeometry());
        m_fat->ChooseAndLoadFat();
        QVERIFY(m_fat->FatImage);
        m_fat->NextFolderId = 2;
    }

    void WalkRoot()
    {
        if (m_fat->FatKind == FatKind32)
            m_fat->WalkFat32RootDirectory(m_fat->RootCluster);
        else
            m_fat->WalkFixedRootDirectory();
    }

    void NewUsedMap()
    {
        m_fat->UsedClusterMapBytes = m_fat->ClusterLimit + 1;
        m_fat->UsedClusterMap = new quint8[m_fat->UsedClusterMapBytes]();
    }

    QStringList PendingNames() const
    {
        QStringList out;
        for (FatFolderRecord *r = m_fat->PendingFolderList; r; r = r->next)
            out << QString::fromUtf16(r->name).mid(1).toLower();
        return out;
    }

    quint32 ClusterOfFile(const QString &name) const
    {
        for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
            if (!IsFolderEntry(*e) && NameOf(e).compare(name, Qt::CaseInsensitive) == 0)
                return quint32(e->location);
        return 0;
    }

    quint32 ClusterOfFolder(const QString &name) const
    {
        for (FatFolderRecord *r = m_fat->FolderList; r; r = r->next)
            if (QString::fromUtf16(r->name).compare(name, Qt::CaseInsensitive) == 0)
                return r->firstCluster;
        return 0;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QString error;
        QVERIFY2(RunFixtureScript(QStringLiteral("make_fat_walk_images.sh"), {m_dir.path()}, 180000, &error),
                 qPrintable(error));
        m_fat = EnsureFatReader();
    }

    void cleanupTestCase()
    {
        FreeGlobalDriveList();
        DeleteFatReader();
    }

    // The live tree and the deleted files of live folders are fls's; the
    // deleted folders wait in the pending list for their resolution.
    void treeMatchesFls_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<quint32>("units");
        QTest::newRow("FAT12") << "walk12.img" << 1u;
        QTest::newRow("FAT16") << "walk16.img" << 1u;
        QTest::newRow("FAT32") << "walk32.img" << 1u;
        QTest::newRow("FAT16, 4096-byte sectors") << "walk16_4k.img" << 8u;
    }

    void treeMatchesFls()
    {
        QFETCH(QString, image);
        QFETCH(quint32, units);
        Open(image, units);
        WalkRoot();
        const QMap<QString, bool> fls = FlsTree(Image(image));
        QVERIFY(fls.size() > 50);
        QMap<QString, bool> expected;
        QStringList deletedFolders;
        for (auto it = fls.begin(); it != fls.end(); ++it) {
            const QStringList parts = it.key().split(QLatin1Char('/'));
            // Entries below a deleted folder are listed once it is resolved.
            bool underDeleted = false;
            for (int i = 1; i < parts.size(); ++i)
                underDeleted |= fls.value(parts.mid(0, i).join(QLatin1Char('/')));
            if (underDeleted)
                continue;
            if (it.value() && !it.key().contains(QLatin1Char('.'))) {
                deletedFolders << it.key().mid(1).toLower();
                continue;
            }
            expected.insert(Comparable(it.key(), it.value()), it.value());
        }
        QMap<QString, bool> actual;
        const QMap<QString, bool> model = ModelTree();
        for (auto it = model.begin(); it != model.end(); ++it)
            actual.insert(Comparable(it.key(), it.value()), it.value());
        QCOMPARE(actual.keys(), expected.keys());
        QCOMPARE(actual.values(), expected.values());
        QCOMPARE(PendingNames(), deletedFolders);
        QVERIFY(actual.contains(QStringLiteral("a/b/c/d/a long name.data")));
        // The final registration finds every parent: no lost folders.
        m_fat->RegisterFoundFolders();
        QCOMPARE(ModelTree(), model);
    }

    // In a restricted scan the walk defers its folders; the registration
    // places them from the root with the same tree.
    void registrationOfDeferredFolders()
    {
        Open(QStringLiteral("walk16.img"), 1);
        gApp.ScanCategoryFlags = {0, 0, 0, 0, 1, 0, 0, 0};
        gApp.SelectedExtList = {QByteArray("DATA")};
        WalkRoot();
        QVERIFY(!m_fat->DeferredFolders.isEmpty());
        m_fat->RegisterFoundFolders();
        QStringList tree;
        for (const QString &path : ModelTree().keys())
            tree << path.toLower();
        gApp.SelectedExtList.clear();
        QCOMPARE(tree, QStringList({"a", "a/b", "a/b/c", "a/b/c/d", "a/b/c/d/a long name.data"}));
    }

    // Walking the fixed root again adds no second copy of its files, the
    // empty ones (all at cluster 0) included.
    void rescanOfFixedRootFilesOnce()
    {
        Open(QStringLiteral("walk16.img"), 1);
        WalkRoot();
        const QMap<QString, bool> before = ModelTree();
        QStringList paths;
        for (const QString &path : before.keys())
            paths << path.toLower();
        QVERIFY(paths.contains(QStringLiteral("empty one.txt")) && paths.contains(QStringLiteral("empty two.txt")));
        const quint32 count = gApp.FoundEntryCount;
        m_fat->RescanFixedRootDirectory();
        QCOMPARE(ModelTree(), before);
        QCOMPARE(gApp.FoundEntryCount, count);
    }

    // A second scan into an emptied model, the reader started as the quick
    // scan starts it (not reset in between), lists every file again.
    void secondScanAfterModelCleared()
    {
        Open(QStringLiteral("walk16.img"), 1);
        WalkRoot();
        const QMap<QString, bool> before = ModelTree();
        QVERIFY(!before.isEmpty());
        ClearFoundModel();
        ClearFileTypeView(m_feed);
        m_feed.Reset();
        gApp.RootFolderItemCreated = 0;
        m_fat->InitScanState();
        // Nothing of the last scan's filing is left to compare against.
        QVERIFY(m_fat->FiledFiles.isEmpty());
        QVERIFY(m_fat->ConnectRawFileSysSignals(true));
        QVERIFY(m_fat->LoadBootSectorGeometry());
        m_fat->ChooseAndLoadFat();
        m_fat->NextFolderId = 2;
        WalkRoot();
        QCOMPARE(ModelTree(), before);
    }

    // A sub-folder entry that points back at an ancestor ends the walk there.
    void folderCycleEnds()
    {
        Open(QStringLiteral("walk16_loop.img"), 1);
        WalkRoot();
        QStringList tree;
        for (const QString &path : ModelTree().keys())
            tree << path.toLower();
        QVERIFY(tree.contains(QStringLiteral("a/b/fb.bin")));
        QVERIFY(!tree.contains(QStringLiteral("a/b/c")));
        QVERIFY(!tree.contains(QStringLiteral("a/b/c/fc.txt")));
        for (const QString &path : tree)
            QVERIFY2(path.count(QLatin1Char('/')) < 8, qPrintable(path));
    }

    // A stop request ends the walk at the next entry.
    void stopEndsWalk()
    {
        Open(QStringLiteral("walk32.img"), 1);
        gApp.ScanStopRequested = 1;
        WalkRoot();
        gApp.ScanStopRequested = 0;
        QVERIFY(ModelTree().isEmpty());
    }

    // The second cluster of a directory whose first cluster is gone is a
    // broken directory; the clusters of the walked tree are not searched.
    void brokenDirectory()
    {
        Open(QStringLiteral("walk32_broken.img"), 1);
        NewUsedMap();
        m_fat->DeepScanActive = 1;
        WalkRoot();
        m_fat->DeepScanActive = 0;
        QFile f(Image(QStringLiteral("walk32_broken.cluster")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const quint32 big = f.readAll().trimmed().toUInt();
        QVERIFY(!ModelTree().contains(QStringLiteral("big")));
        quint32 second = 0;
        QVERIFY(m_fat->FatEntryOf(big, &second));
        QVERIFY(second > big && second < m_fat->ClusterLimit);
        m_fat->SearchBrokenDirectories();
        const QString name = QStringLiteral("Broken%1").arg(second);
        QCOMPARE(ClusterOfFolder(name), second);
        int members = 0;
        const QMap<QString, bool> tree = ModelTree();
        for (const QString &path : tree.keys())
            members += path.startsWith(name + QLatin1Char('/'));
        QVERIFY2(members >= 2, qPrintable(QString::number(members)));
        // Nothing of the live tree became a broken directory.
        for (FatFolderRecord *r = m_fat->FolderList; r; r = r->next)
            if (QString::fromUtf16(r->name).startsWith(QLatin1String("Broken")))
                QVERIFY2(r->firstCluster >= second || m_fat->IsPendingFolderCluster(r->firstCluster),
                         qPrintable(QString::number(r->firstCluster)));
    }

    // Validation of crafted entries on a FAT16 and a FAT32 volume.
    void validate_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("field"); // what the row changes
        QTest::addColumn<int>("validate");
        QTest::addColumn<int>("check");
        const QString f16 = QStringLiteral("walk16.img"), f32 = QStringLiteral("walk32.img");
        QTest::newRow("file") << f16 << "file" << 1 << 1;
        QTest::newRow("long-name part") << f16 << "lfn" << 2 << 2;
        QTest::newRow("attribute above 0x3F") << f16 << "attr40" << 0 << 0;
        QTest::newRow("cluster over the limit") << f16 << "cluster" << 0 << 0;
        QTest::newRow("size beyond the data area") << f16 << "size" << 0 << 0;
        QTest::newRow("month 13") << f16 << "month" << 0 << 0;
        QTest::newRow("day 0") << f16 << "day" << 0 << 0;
        QTest::newRow("no type bit") << f16 << "readonly" << 0 << 0;
        QTest::newRow("archive with ':' in the name") << f16 << "colon" << 0 << 0;
        QTest::newRow("folder at a directory start") << f16 << "folder" << 1 << 1;
        QTest::newRow("folder at a file's cluster") << f16 << "folderAtFile" << 0 << 0;
        QTest::newRow("deleted folder at a file's cluster, FAT16") << f16 << "deletedFolderAtFile" << 0 << 0;
        QTest::newRow("deleted folder at a file's cluster, FAT32") << f32 << "deletedFolderAtFile" << 1 << 0;
        QTest::newRow("volume label") << f16 << "label" << 2 << 2;
        QTest::newRow("archive at cluster 0") << f16 << "cluster0" << 2 << 2;
    }

    void validate()
    {
        QFETCH(QString, image);
        QFETCH(QString, field);
        QFETCH(int, validate);
        QFETCH(int, check);
        Open(image, 1);
        WalkRoot();
        const quint32 fileCluster = ClusterOfFile(QStringLiteral("root.txt"));
        const quint32 folderCluster = ClusterOfFolder(QStringLiteral("a"));
        QVERIFY2(fileCluster >= 2 && folderCluster >= 2, qPrintable(QStringLiteral("%1 %2").arg(fileCluster).arg(folderCluster)));
        quint8 e[32] = {};
        std::memcpy(e, "FILE    TXT", 11);
        e[11] = 0x20;
        WriteLittleEndian16(e + 24, quint16((45 << 9) | (6 << 5) | 15));
        WriteLittleEndian16(e + 26, quint16(fileCluster));
        WriteLittleEndian16(e + 20, quint16(fileCluster >> 16));
        WriteLittleEndian32(e + 28, 3);
        auto setCluster = [&](quint32 c) {
            WriteLittleEndian16(e + 26, quint16(c));
            WriteLittleEndian16(e + 20, quint16(c >> 16));
        };
        if (field == QLatin1String("lfn"))
            e[11] = 0x0F;
        else if (field == QLatin1String("attr40"))
            e[11] = 0x60;
        else if (field == QLatin1String("cluster"))
            setCluster(m_fat->ClusterLimit + 1);
        else if (field == QLatin1String("size"))
            WriteLittleEndian32(e + 28, 0xFFFFFFF0u);
        else if (field == QLatin1String("month"))
            WriteLittleEndian16(e + 24, quint16((45 << 9) | (13 << 5) | 15));
        else if (field == QLatin1String("day"))
            WriteLittleEndian16(e + 24, quint16((45 << 9) | (6 << 5)));
        else if (field == QLatin1String("readonly"))
            e[11] = 0x01;
        else if (field == QLatin1String("colon"))
            e[2] = ':';
        else if (field == QLatin1String("folder")) {
            e[11] = 0x10;
            setCluster(folderCluster);
        } else if (field == QLatin1String("folderAtFile"))
            e[11] = 0x10;
        else if (field == QLatin1String("deletedFolderAtFile")) {
            e[11] = 0x10;
            e[0] = 0xE5;
        } else if (field == QLatin1String("label"))
            e[11] = 0x08;
        else if (field == QLatin1String("cluster0"))
            setCluster(0);
        quint32 out = 7;
        QCOMPARE(m_fat->ValidateDirectoryEntry(e, m_fat->ClusterLimit, &out), validate);
        QCOMPARE(out, 0u);
        QCOMPARE(m_fat->CheckDirectoryEntry(e, m_fat->ClusterLimit), check);
    }

    // A cluster of a folder whose start is gone: how many entries before
    // the folder's end make it one. A single entry does when it reads as a
    // writer's short entry and the cluster is zero after it.
    void brokenDirectoryCluster_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<bool>("folder");
        QTest::newRow("one camera entry, zeros after") << "one" << true;
        QTest::newRow("one entry after its long name") << "lfn+one" << true;
        QTest::newRow("one deleted entry") << "deleted" << true;
        QTest::newRow("two entries, zeros after") << "two" << true;
        QTest::newRow("three entries") << "three" << true;
        QTest::newRow("one entry with a lower-case name") << "lower" << false;
        QTest::newRow("one entry with a space inside its name") << "space" << false;
        QTest::newRow("one entry with an hour of 25") << "hour" << false;
        QTest::newRow("one entry, bytes after the end") << "tail" << false;
        QTest::newRow("one entry of a file under a sector") << "small" << false;
        QTest::newRow("a line of text, zeros after") << "text" << false;
        QTest::newRow("zeros") << "zeros" << false;
    }

    void brokenDirectoryCluster()
    {
        QFETCH(QString, shape);
        QFETCH(bool, folder);
        Open(QStringLiteral("walk16.img"), 1);
        const quint32 cb = m_fat->ClusterBytes();
        const quint32 rangeEnd = quint32(m_fat->DataAreaSectors() / m_fat->SectorsPerCluster + 2);
        QByteArray cluster(int(cb), '\0');
        auto entry = [&](int at, const char *name, quint32 first, quint32 size) {
            quint8 *e = reinterpret_cast<quint8 *>(cluster.data()) + at * 32;
            std::memcpy(e, name, 11);
            e[11] = 0x20;
            WriteLittleEndian16(e + 22, quint16((10 << 11) | (30 << 5) | 7));
            WriteLittleEndian16(e + 24, quint16((44 << 9) | (5 << 5) | 1));
            WriteLittleEndian16(e + 26, quint16(first));
            WriteLittleEndian32(e + 28, size);
        };
        int at = 0;
        if (shape == QLatin1String("lfn+one")) {
            quint8 *e = reinterpret_cast<quint8 *>(cluster.data());
            e[0] = 0x41;
            e[11] = 0x0F;
            at = 1;
        }
        const char *name = shape == QLatin1String("lower") ? "mvi_0063mp4"
                           : shape == QLatin1String("space") ? "MVI 0063MP4"
                                                             : "MVI_0063MP4";
        entry(at, name, 40, shape == QLatin1String("small") ? 300 : 88106);
        if (shape == QLatin1String("deleted"))
            cluster[0] = char(0xE5);
        if (shape == QLatin1String("hour"))
            WriteLittleEndian16(reinterpret_cast<quint8 *>(cluster.data()) + 22, quint16(25 << 11));
        if (shape == QLatin1String("two") || shape == QLatin1String("three"))
            entry(1, "IMG_0062JPG", 90, 24000);
        if (shape == QLatin1String("three"))
            entry(2, "IMG_0061JPG", 140, 24000);
        if (shape == QLatin1String("tail"))
            cluster[int(cb) - 5] = 'x';
        if (shape == QLatin1String("text"))
            cluster = QByteArray("0 0 1024 768 pictures of the day\r\n").leftJustified(int(cb), '\0');
        if (shape == QLatin1String("zeros"))
            cluster.fill('\0');
        QCOMPARE(m_fat->LooksLikeBrokenDirectory(reinterpret_cast<const quint8 *>(cluster.constData()), cb,
                                                 m_fat->ClusterLimit, rangeEnd),
                 folder);
    }

    // Data is not taken for a folder: seeded random clusters, and clusters
    // of random bytes up to a random end and zeros after it (a file's last
    // cluster), the shape a one-entry folder cluster has.
    void randomClustersAreNoFolders()
    {
        Open(QStringLiteral("walk16.img"), 1);
        const quint32 cb = m_fat->ClusterBytes();
        const quint32 rangeEnd = quint32(m_fat->DataAreaSectors() / m_fat->SectorsPerCluster + 2);
        QRandomGenerator random(20240501);
        std::vector<quint32> words(cb / 4);
        int taken = 0;
        for (int i = 0; i < 40000; ++i) {
            random.fillRange(words.data(), qsizetype(words.size()));
            quint8 *c = reinterpret_cast<quint8 *>(words.data());
            if (i % 2)
                std::memset(c + 32 * (1 + random.bounded(3)), 0, cb - 96);
            taken += m_fat->LooksLikeBrokenDirectory(c, cb, m_fat->ClusterLimit, rangeEnd) ? 1 : 0;
        }
        QCOMPARE(taken, 0);
    }

    // Marking a file's clusters: its chain up to its size, the first cluster
    // of a deleted file, nothing for an empty or impossible size.
    void markFileClusters_data()
    {
        QTest::addColumn<quint64>("size");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<bool>("force");
        QTest::addColumn<int>("marked");
        QTest::newRow("live, 3000 bytes in 512-byte clusters") << quint64(3000) << false << false << 6;
        QTest::newRow("live, size below the chain") << quint64(1000) << false << false << 2;
        QTest::newRow("deleted") << quint64(3000) << true << false << 1;
        QTest::newRow("size 0") << quint64(0) << false << false << 0;
        QTest::newRow("larger than the volume") << quint64(1) << false << false << 0;
        QTest::newRow("forced") << quint64(3000) << false << true << 1;
    }

    void markFileClusters()
    {
        QFETCH(quint64, size);
        QFETCH(bool, deleted);
        QFETCH(bool, force);
        QFETCH(int, marked);
        Open(QStringLiteral("walk16.img"), 1);
        WalkRoot();
        const quint32 first = ClusterOfFile(QStringLiteral("fb.bin"));
        QVERIFY(first > 2);
        NewUsedMap();
        FoundEntry t{};
        t.attributes = kAttrFile;
        t.size = QTest::currentDataTag() == QLatin1String("larger than the volume")
                     ? quint64(m_fat->VolumeSectorCount) * 512 + 1
                     : size;
        t.entryFlags = deleted ? kEntryDeleted : 0;
        m_fat->MarkFileClusters(first, &t, force);
        int count = 0;
        for (quint32 i = 0; i < m_fat->UsedClusterMapBytes; ++i)
            count += m_fat->UsedClusterMap[i];
        QCOMPARE(count, marked);
        if (marked)
            QCOMPARE(int(m_fat->UsedClusterMap[first]), 1);
        // Marked clusters end a second marking at once (and any loop).
        m_fat->MarkFileClusters(first, &t, false);
        int again = 0;
        for (quint32 i = 0; i < m_fat->UsedClusterMapBytes; ++i)
            again += m_fat->UsedClusterMap[i];
        QCOMPARE(again, count);
    }

    // From 20 MiB on the marking names the file's cluster.
    void largeFileText()
    {
        Open(QStringLiteral("walk32.img"), 1);
        NewUsedMap();
        QSignalSpy info(m_fat, &CDosPartition::ProcessInfo);
        QSignalSpy stop(m_fat, &CDosPartition::StopProcess);
        FoundEntry t{};
        t.attributes = kAttrFile;
        t.size = 30u << 20;
        m_fat->MarkFileClusters(5, &t, false);
        QCOMPARE(info.size(), 1);
        QCOMPARE(info.at(0).at(0).toString(), QStringLiteral("Updating Large File for cluster 5"));
        QCOMPARE(stop.size(), 2);
        QCOMPARE(stop.at(0).at(0).toInt(), 0);
        QCOMPARE(stop.at(1).at(0).toInt(), 1);
    }


    // The lost-partition cluster list: a folder in the root is recorded
    // under its number and walked; a deeper one waits as pending until the
    // walk meets its entry; a cluster that starts no directory adds nothing.
    void clusterList()
    {
        Open(QStringLiteral("walk16.img"), 1);
        const quint32 a = m_fat->ResolveFolderPath(QStringLiteral("A"));
        const quint32 b = m_fat->ResolveFolderPath(QStringLiteral("a/B"));
        const quint32 d = m_fat->ResolveFolderPath(QStringLiteral("a/b/c/d"));
        QVERIFY(a >= 2 && b >= 2 && d >= 2);
        const quint32 file = a + 1; // fa.txt's data, no directory start
        m_fat->WalkDirectoryClusterList({d, file, a});
        QCOMPARE(ClusterOfFolder(QString::number(a)), a);
        QVERIFY(!m_fat->IsPendingFolderCluster(d)); // the walk of a met it
        QCOMPARE(ClusterOfFolder(QStringLiteral("d")), d);
        QCOMPARE(m_fat->PendingFolderList, nullptr);
        QStringList tree;
        for (const QString &path : ModelTree().keys())
            tree << path.toLower();
        QVERIFY(tree.contains(QStringLiteral("%1/b/c/d/a long name.data").arg(a)));
    }

    // The first-cluster walk follows every sub-folder by its first cluster.
    void firstClusterWalk()
    {
        Open(QStringLiteral("walk16.img"), 1);
        const quint32 a = m_fat->ResolveFolderPath(QStringLiteral("a"));
        m_fat->WalkDirectoryFirstCluster(1, a);
        QStringList tree;
        for (const QString &path : ModelTree().keys())
            tree << path.toLower();
        QCOMPARE(tree, QStringList({"b", "b/c", "b/c/d", "b/c/d/a long name.data", "b/c/fc.txt", "b/fb.bin",
                                    "empty.txt", "fa.txt"}));
    }

    // The location folder: its parents are named from the path and chained
    // from the root, its entries listed under it.
    void locationFolderChain()
    {
        Open(QStringLiteral("walk32.img"), 1);
        const quint32 c = m_fat->ResolveFolderPath(QStringLiteral("A/b/C"));
        QVERIFY(c >= 2);
        QVERIFY(m_fat->FindLocationFolderChain(QStringLiteral("a/b/c"), c));
        QStringList tree;
        for (const QString &path : ModelTree().keys())
            tree << path.toLower();
        QCOMPARE(tree, QStringList({"a", "a/b", "a/b/c", "a/b/c/d", "a/b/c/d/a long name.data", "a/b/c/fc.txt"}));
        QCOMPARE(m_fat->ResolveFolderPath(QStringLiteral("a/missing")), 0u);
        // A folder of another mount is not this volume's.
        QVERIFY(!m_fat->LocateFolderChain(m_dir.path()));
    }

    // A FAT32 root chain that points back lists each cluster once.
    void rootChainLoop()
    {
        Open(QStringLiteral("walk32.img"), 1);
        const quint32 root = m_fat->RootCluster;
        quint8 *fat = m_fat->FatImage;
        WriteLittleEndian32(fat + root * 4, root); // the root's cluster names itself
        WalkRoot();
        int roots = 0;
        for (const QString &path : ModelTree().keys())
            roots += path.compare(QLatin1String("root.txt"), Qt::CaseInsensitive) == 0;
        QCOMPARE(roots, 1);
        QCOMPARE(m_fat->ScanProgressCounter, 1ul);
    }


    // A folder walked from the first sector of its first cluster that holds
    // a listable entry: the entries of sector 0 are left out.
    void fromValidSector()
    {
        Open(QStringLiteral("walk16_s4.img"), 1);
        QCOMPARE(int(m_fat->SectorsPerCluster), 4);
        const quint32 big = m_fat->ResolveFolderPath(QStringLiteral("big"));
        QVERIFY(big >= 2);
        m_fat->WalkDirectoryFromValidSector(1, big);
        QStringList names;
        for (const QString &path : ModelTree().keys())
            names << path.toLower();
        QVERIFY(!names.contains(QStringLiteral("member file number 1.bin")));
        QVERIFY(names.contains(QStringLiteral("member file number 6.bin")));
        QVERIFY(names.contains(QStringLiteral("member file number 20.bin")));
        for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
            if (!IsFolderEntry(*e) && e->fsKind == FsFat)
                QVERIFY(e->entryFlags & kEntryDeleted); // walked in deleted mode
    }

    // A deep folder chain in one cluster buffer: every level is recorded,
    // and a folder that names its own cluster is walked once.
    void commonStepOnBuffer()
    {
        Open(QStringLiteral("walk16.img"), 1);
        WalkRoot();
        const quint32 a = ClusterOfFolder(QStringLiteral("a"));
        const quint32 folders = quint32(m_fat->FolderById.size());
        // The entry of "a" again, as a sub-folder of a new parent.
        quint8 buf[64] = {};
        std::memcpy(buf, "AGAIN      ", 11);
        buf[11] = 0x10;
        WriteLittleEndian16(buf + 24, quint16((45 << 9) | (6 << 5) | 15));
        WriteLittleEndian16(buf + 26, quint16(a));
        FoundEntry tmpl{};
        tmpl.parentId = 1;
        QVERIFY(!m_fat->ProcessDirectoryEntries(buf, sizeof buf, tmpl, 0, 0));
        QCOMPARE(quint32(m_fat->FolderById.size()), folders);
        // Deleted mode parks it only when it is unknown.
        tmpl.entryFlags = kEntryDeleted;
        QVERIFY(!m_fat->ProcessDirectoryEntries(buf, sizeof buf, tmpl, 0, 0));
        QVERIFY(!m_fat->IsPendingFolderCluster(a));
    }
};

QTEST_GUILESS_MAIN(TstFatWalk)
#include "tst_fat_walk.moc"
