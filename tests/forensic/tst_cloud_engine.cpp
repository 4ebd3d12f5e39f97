// The AFF4-L scan engine over tests/fixtures/make_logical_image.py's tree
// container, analysed as the parse thread analyses it and built by the
// cloud scan thread: the tree (paths, sizes) is the generator's listing,
// FoundTotalBytes the sum of the true sizes, photo.JPG and scan.jpg share
// one File Type folder, a file without extension goes under "NO EXTENSION
// FILES", hashing while scanning gives md5sum's and sha256sum's values of
// the sources (none with hashing off), and each found file extracts as its
// source. The ids follow the folder order
// (a\b\c.txt and a\d.txt: a 3, a/b 4, c.txt 5, d.txt 6), a second build
// without analysing again is empty, and damaged tables (100,000 streams,
// 1,000-level paths, 511-unit names, duplicate paths) give a bounded tree.
// Through scan_image: --save-info then --load-info lists the same tree line
// for line, the saved files are the sources by sha256, and a moved
// container gives its path as the hint and loads nothing.
#include "core/FileHashTable.h"
#include "core/FileHashing.h"
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "forensic/image/ForensicCloudParser.h"
#include "fs/logical_image/CloudFileSys.h"
#include "fs/logical_image/LogicalImageFile.h"
#include "fs/logical_image/QCloudThread.h"
#include "model/FileTypeView.h"
#include "model/FoundModel.h"
#include "tests/support/FixtureRun.h"
#include "tests/support/HashOracle.h"
#include "tests/support/ProgramOutput.h"

#include <QDirIterator>
#include <QSet>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

namespace {

QString PathOf(const FoundEntry *e)
{
    QStringList parts;
    for (int guard = 0; e && e->id != 2 && guard < 2000; ++guard) {
        parts.prepend(QString::fromUtf16(e->name ? e->name : u""));
        const FoundEntry *parent = nullptr;
        for (const FoundEntry *p : gApp.FoundIdIndex.values(e->parentId))
            if (IsFolderEntry(*p) && p->typeState == 0)
                parent = p;
        e = parent;
    }
    return parts.join(QLatin1Char('/'));
}

// The tree entries of the model (File Type folders and the root left out).
QList<const FoundEntry *> TreeEntries()
{
    QList<const FoundEntry *> out;
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
        if (e->id != 2 && e->typeState != kTypeLevelCategory && e->typeState != kTypeLevelExtension)
            out << e;
    return out;
}

// The listing lines the scan gave, in the generator's form without sources.
QStringList Listing()
{
    QStringList out;
    for (const FoundEntry *e : TreeEntries())
        out << (IsFolderEntry(*e) ? QStringLiteral("d\t%1").arg(PathOf(e))
                                  : QStringLiteral("f\t%1\t%2").arg(e->size).arg(PathOf(e)));
    std::sort(out.begin(), out.end());
    return out;
}

QString TypeFolderName(const FoundEntry *file)
{
    for (const FoundEntry *f : gApp.FoundIdIndex.values(file->typeParentId))
        if (f->typeState == kTypeLevelExtension)
            return QString::fromUtf16(f->name);
    return QString();
}

const FoundEntry *FileNamed(const QString &path)
{
    for (const FoundEntry *e : TreeEntries())
        if (!IsFolderEntry(*e) && PathOf(e) == path)
            return e;
    return nullptr;
}

// A stream table of names alone (no data), for the tree build.
void SetNamedStreams(const QStringList &names)
{
    FreeCloudFileList(gApp.CloudFileList);
    gApp.CloudFileList = nullptr;
    CloudFileItem **tail = &gApp.CloudFileList;
    for (const QString &name : names) {
        auto *item = new CloudFileItem;
        item->name = name;
        item->size = 10;
        *tail = item;
        tail = &item->next;
    }
}

} // namespace

class TstCloudEngine : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_fixture;
    QMap<QString, QPair<quint64, QString>> m_files; // path -> (size, source)
    QStringList m_listing;                          // without the source column
    Drive *m_drive = nullptr;

    // The container analysed and its drive selected.
    void Analyse(const QString &container)
    {
        ProgramCloudParser().FreeStreams();
        FreeGlobalDriveList();
        QVERIFY(AnalyseProgramCloudImage(container) > 0);
        m_drive = gApp.DriveList;
        while (m_drive && m_drive->Next)
            m_drive = m_drive->Next;
        QVERIFY(m_drive);
        gApp.SelectedDrive = m_drive;
    }

    // The scan as the result page starts it, waited for.
    void Scan()
    {
        ClearFoundModel();
        gApp.QuickScanFlag = 0;
        gApp.DeepScanFlag = 1;
        QCloudThread thread;
        QSignalSpy shown(&thread, &QCloudThread::ShowRootChildItems);
        thread.StartOrResume();
        QVERIFY(thread.wait(60000));
        QCOMPARE(shown.count(), 1);
        QCOMPARE(shown.at(0).at(0).toBool(), true);
    }

    QString Scanner() const { return qEnvironmentVariable("SX_SCAN_IMAGE"); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_fixture = m_dir.filePath(QStringLiteral("fixture"));
        QString error;
        const bool made = RunFixtureScript(QStringLiteral("make_logical_image.py"), {m_fixture}, 120000, &error);
        if (error.contains(QLatin1String("No module named 'lz4'")))
            QSKIP("python3-lz4 is needed");
        QVERIFY2(made, qPrintable(error));
        QFile listing(m_fixture + QStringLiteral("/tree.listing"));
        QVERIFY(listing.open(QIODevice::ReadOnly));
        for (const QString &line : QString::fromUtf8(listing.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QStringList c = line.split(QLatin1Char('\t'));
            if (c.value(0) == QLatin1String("f") && c.size() == 4) {
                m_files.insert(c[3], {c[1].toULongLong(), c[2]});
                m_listing << QStringLiteral("f\t%1\t%2").arg(c[1], c[3]);
            } else {
                m_listing << line;
            }
        }
        std::sort(m_listing.begin(), m_listing.end());
        QVERIFY(m_files.size() >= 10);
        EnsureCloudReader();
    }

    void cleanup()
    {
        ClearFoundModel();
        if (gApp.CloudReader)
            gApp.CloudReader->ClearFileTree();
        ProgramCloudParser().FreeStreams();
        gApp.SelectedDrive = nullptr;
        FreeGlobalDriveList();
        gApp.HashAlgorithmList.clear();
        gApp.HashDuringScanningOn = 0;
        FileHashTable.Free();
    }

    void cleanupTestCase() { DeleteCloudReader(); }

    // The tree is the generator's; hashing gives the coreutils' values.
    void treeAndHashes_data()
    {
        QTest::addColumn<bool>("hashing");
        QTest::newRow("hashing off") << false;
        QTest::newRow("MD5 and SHA-256 while scanning") << true;
    }
    void treeAndHashes()
    {
        QFETCH(bool, hashing);
        gApp.HashAlgorithmList.clear();
        if (hashing)
            gApp.HashAlgorithmList << HashMd5 << HashSha256;
        gApp.HashDuringScanningOn = hashing ? 1 : 0;
        Analyse(m_fixture + QStringLiteral("/tree.zip"));
        Scan();
        QCOMPARE(Listing(), m_listing);
        quint64 total = 0;
        for (const auto &f : qAsConst(m_files))
            total += f.first;
        QCOMPARE(quint64(gApp.FoundTotalBytes), total);
        QCOMPARE(quint32(gApp.FoundFileCount), quint32(m_files.size()));

        const FoundEntry *photo = FileNamed(QStringLiteral("pics/photo.JPG"));
        const FoundEntry *scan = FileNamed(QStringLiteral("pics/scan.jpg"));
        const FoundEntry *archive = FileNamed(QStringLiteral("docs/archive"));
        QVERIFY(photo && scan && archive);
        QCOMPARE(photo->typeParentId, scan->typeParentId);
        QCOMPARE(TypeFolderName(photo), QStringLiteral("JPG"));
        QCOMPARE(TypeFolderName(archive), QStringLiteral("NO EXTENSION FILES"));

        for (auto f = m_files.cbegin(); f != m_files.cend(); ++f) {
            const FoundEntry *e = FileNamed(f.key());
            QVERIFY2(e, qPrintable(f.key()));
            QCOMPARE(e->attributes, kAttrFile);
            QCOMPARE(e->fsKind, quint8(FsLogicalImage));
            // The stream carries the file's ids: its data is found by them.
            QVERIFY2(FindCloudFileItem(gApp.CloudFileList, e->id, e->parentId), qPrintable(f.key()));
            const QString source = m_fixture + QStringLiteral("/tree_src/") + f.value().second;
            const StoredValues values = StoredFor(e->id, e->parentId);
            if (!hashing) {
                QVERIFY(values.isEmpty());
                // The found entry leads the image's extraction (preview,
                // recovery) to the file's own data.
                const QString copy = m_dir.filePath(QStringLiteral("extracted"));
                ContentFeedResult result;
                ProgramCloudParser().ExtractCloudFileToPath(e, copy, &result);
                QVERIFY2(!result.broken, result.broken);
                QCOMPARE(FileSha256(copy), FileSha256(source));
                continue;
            }
            const QByteArray md5 = RunProgram(QStringLiteral("md5sum"), {source}).left(32).toUpper().toLatin1();
            const QByteArray sha = RunProgram(QStringLiteral("sha256sum"), {source}).left(64).toUpper().toLatin1();
            QCOMPARE(values.size(), 1);
            const QList<QPair<quint8, QByteArray>> expected{{quint8(HashMd5), md5}, {quint8(HashSha256), sha}};
            QCOMPARE(values.at(0), expected);
        }
    }

    // The ids follow the folders' depth, then the files in table order; a
    // name without backslash gives nothing; an empty file name its id.
    void idsAndNames()
    {
        gApp.SelectedDrive = nullptr;
        CloudFileSys &engine = *gApp.CloudReader;
        // path -> (id, parent id) of a build over `names`.
        const auto build = [&engine](const QStringList &names) {
            SetNamedStreams(names);
            ClearFoundModel();
            engine.ClearFileTree();
            engine.ResetScanData();
            engine.SetSource(QStringLiteral("/nowhere.zip"), 8);
            engine.BuildTree();
            QMap<QString, QPair<quint32, quint32>> ids;
            for (const FoundEntry *e : TreeEntries())
                ids.insert(PathOf(e), {e->id, e->parentId});
            return ids;
        };
        // One top folder: shallow first and depth first agree.
        const QMap<QString, QPair<quint32, quint32>> two{{QStringLiteral("a"), {3u, 2u}},
                                                         {QStringLiteral("a/b"), {4u, 3u}},
                                                         {QStringLiteral("a/b/c.txt"), {5u, 4u}},
                                                         {QStringLiteral("a/d.txt"), {6u, 3u}}};
        QCOMPARE(build({QStringLiteral("a\\b\\c.txt"), QStringLiteral("a\\d.txt")}), two);
        // Every top folder before the folders inside them.
        const QMap<QString, QPair<quint32, quint32>> ids
            = build({QStringLiteral("a\\b\\c.txt"), QStringLiteral("a\\d.txt"), QStringLiteral("readme.txt"),
                     QStringLiteral("x\\\\y\\"), QStringLiteral("Accounts Information\\Export.xml")});
        QCOMPARE(ids.value(QStringLiteral("a")), qMakePair(3u, 2u));
        QCOMPARE(ids.value(QStringLiteral("x")), qMakePair(4u, 2u));
        QCOMPARE(ids.value(QStringLiteral("Accounts Information")), qMakePair(5u, 2u));
        QCOMPARE(ids.value(QStringLiteral("a/b")), qMakePair(6u, 3u));
        QCOMPARE(ids.value(QStringLiteral("x/y")), qMakePair(7u, 4u));
        QCOMPARE(ids.value(QStringLiteral("a/b/c.txt")), qMakePair(8u, 6u));
        QCOMPARE(ids.value(QStringLiteral("a/d.txt")), qMakePair(9u, 3u));
        QCOMPARE(ids.value(QStringLiteral("x/y/10")), qMakePair(10u, 7u));
        QCOMPARE(ids.value(QStringLiteral("Accounts Information/Export.xml")), qMakePair(11u, 5u));
        QCOMPARE(ids.size(), 9);
        // The names are released: a second build adds nothing.
        ClearFoundModel();
        engine.ClearFileTree();
        engine.ResetScanData();
        engine.SetSource(QStringLiteral("/nowhere.zip"), 8);
        engine.BuildTree();
        QVERIFY(TreeEntries().isEmpty());
        // A source of another image type gets no tree.
        SetNamedStreams({QStringLiteral("a\\b.txt")});
        engine.ResetScanData();
        engine.SetSource(QStringLiteral("/nowhere.zip"), 1);
        engine.BuildTree();
        QVERIFY(TreeEntries().isEmpty());
    }

    // A second scan of the analysed image without analysing it again.
    void secondScanIsEmpty()
    {
        Analyse(m_fixture + QStringLiteral("/tree.zip"));
        Scan();
        QVERIFY(!TreeEntries().isEmpty());
        gApp.CloudReader->ClearFileTree();
        Scan();
        QVERIFY(TreeEntries().isEmpty());
        QCOMPARE(quint32(gApp.FoundFileCount), 0u);
    }

    // Damaged stream tables give a bounded tree.
    void badTables_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("files");
        QTest::addColumn<int>("folders");
        QTest::addColumn<int>("deepestFolder");
        QStringList many;
        for (int i = 0; i < 100000; ++i)
            many << QStringLiteral("f%1\\s%2\\n%3").arg(i % 10).arg(i % 100).arg(i);
        QTest::newRow("100,000 streams") << many << 100000 << 110 << 2;
        QString deep;
        for (int i = 0; i < 1000; ++i)
            deep += QStringLiteral("d%1\\").arg(i);
        QTest::newRow("1,000-level path") << QStringList{deep + QStringLiteral("leaf.txt"), deep + QStringLiteral("x")}
                                          << 2 << CloudFileSys::kMaxFolderDepth << CloudFileSys::kMaxFolderDepth;
        const QString longName(511, QLatin1Char('n'));
        QTest::newRow("511-unit names") << QStringList{longName + QStringLiteral("\\") + longName} << 1 << 1 << 1;
        QTest::newRow("duplicate paths") << QStringList{QStringLiteral("a\\b.txt"), QStringLiteral("a\\b.txt"),
                                                        QStringLiteral("a\\\\b.txt")}
                                         << 3 << 1 << 1;
    }
    void badTables()
    {
        QFETCH(QStringList, names);
        QFETCH(int, files);
        QFETCH(int, folders);
        QFETCH(int, deepestFolder);
        SetNamedStreams(names);
        gApp.SelectedDrive = nullptr;
        ClearFoundModel();
        CloudFileSys &engine = *gApp.CloudReader;
        engine.ResetScanData();
        engine.SetSource(QStringLiteral("/nowhere.zip"), 8);
        engine.BuildTree();
        int seenFiles = 0, seenFolders = 0;
        QSet<quint32> ids;
        for (const FoundEntry *e : TreeEntries()) {
            IsFolderEntry(*e) ? ++seenFolders : ++seenFiles;
            QVERIFY(GetEntryNameLength(e->name) <= kMaxEntryNameUnits);
            ids.insert(e->id);
        }
        QCOMPARE(seenFiles, files);
        QCOMPARE(seenFolders, folders);
        QCOMPARE(ids.size(), files + folders);
        int deepest = 0;
        for (const FoundEntry *e : TreeEntries())
            if (IsFolderEntry(*e))
                deepest = std::max(deepest, int(PathOf(e).count(QLatin1Char('/'))) + 1);
        QCOMPARE(deepest, deepestFolder);
        // Every file hangs under a folder of the tree.
        for (const CloudFileItem *i = gApp.CloudFileList; i; i = i->next)
            QVERIFY(i->parentId >= 3 && i->parentId < engine.NextId);
        engine.ClearFileTree();
    }

    // The stream records of a kept scan: what SavedRecords writes comes back
    // whole; a record whose fragment count does not match its bytes is refused.
    void streamRecords_data()
    {
        QTest::addColumn<int>("cut");       // bytes taken off the end
        QTest::addColumn<quint32>("count"); // fragment count written (0: as saved)
        QTest::addColumn<bool>("kept");
        QTest::newRow("as saved") << 0 << 0u << true;
        QTest::newRow("a fragment short") << 24 << 0u << false;
        QTest::newRow("shorter than its head") << 50 << 0u << false;
        QTest::newRow("count past the bytes") << 0 << 3u << false;
        QTest::newRow("count of 2^32 - 1") << 0 << 0xFFFFFFFFu << false;
    }
    void streamRecords()
    {
        QFETCH(int, cut);
        QFETCH(quint32, count);
        QFETCH(bool, kept);
        FreeCloudFileList(gApp.CloudFileList);
        auto *item = new CloudFileItem;
        item->size = 200000;
        item->id = 12;
        item->parentId = 9;
        item->fragmented = 1;
        item->fragments = new CloudFileFragment{nullptr, 0, 100, 200, 96};
        item->fragments->next = new CloudFileFragment{nullptr, 1, 5000000000LL, 6000000000LL, 60};
        gApp.CloudFileList = item;
        quint32 records = 0;
        QByteArray bytes = CloudFileSys::SavedRecords(records);
        QCOMPARE(records, 1u);
        QCOMPARE(bytes.size(), 21 + 2 * 24);
        FreeCloudFileList(gApp.CloudFileList);
        gApp.CloudFileList = nullptr;
        bytes.chop(cut);
        if (count)
            for (int k = 0; k < 4; ++k)
                bytes[17 + k] = char(count >> (8 * k));
        QCOMPARE(CloudFileSys::RestoreRecord(bytes), kept);
        QCOMPARE(gApp.CloudFileList != nullptr, kept);
        if (!kept)
            return;
        const CloudFileItem *back = gApp.CloudFileList;
        QCOMPARE(back->size, 200000ull);
        QCOMPARE(back->id, 12u);
        QCOMPARE(back->parentId, 9u);
        QCOMPARE(back->fragmented, quint8(1));
        QVERIFY(back->fragments && back->fragments->next && !back->fragments->next->next);
        QCOMPARE(back->fragments->next->segment, 1u);
        QCOMPARE(back->fragments->next->dataHeaderOffset, 5000000000LL);
        QCOMPARE(back->fragments->next->indexHeaderOffset, 6000000000LL);
        QCOMPARE(back->fragments->next->indexLength, 60u);
        QCOMPARE(back->fragments->indexLength, 96u);
    }

    // A kept scan reloads to the same tree; the saved files are the sources.
    void savedScanReloads()
    {
        if (Scanner().isEmpty())
            QSKIP("scan_image is built with the bench programs");
        const QString info = m_dir.filePath(QStringLiteral("tree.dat"));
        const QString saved = m_dir.filePath(QStringLiteral("saved"));
        int code = -1;
        QString errors;
        const QString scanned = RunProgram(Scanner(), {QStringLiteral("--fs"), QStringLiteral("aff4l"),
                                                       QStringLiteral("--hash"), QStringLiteral("2,5"),
                                                       QStringLiteral("--save-info"), info, QStringLiteral("--save"),
                                                       saved, m_fixture + QStringLiteral("/tree.zip")},
                                           &code, &errors);
        QVERIFY2(code == 0, qPrintable(errors));
        const QString savedAgain = m_dir.filePath(QStringLiteral("saved after load"));
        const QString loaded = RunProgram(Scanner(), {QStringLiteral("--load-info"), info, QStringLiteral("--save"),
                                                      savedAgain},
                                          &code, &errors);
        QVERIFY2(code == 0, qPrintable(errors));
        // Entry lines: same tree, line for line.
        const auto entries = [](const QString &out) {
            QStringList lines;
            for (const QString &l : out.split(QLatin1Char('\n')))
                if (l.startsWith(QLatin1String("0\t")))
                    lines << l;
            return lines;
        };
        QCOMPARE(entries(loaded), entries(scanned));
        QCOMPARE(entries(scanned).size(), m_listing.size());
        QVERIFY(scanned.contains(QLatin1String("saved=") + QString::number(m_files.size()) + QLatin1String(" failed=0")));
        QMultiMap<QByteArray, QString> want;
        for (const auto &f : qAsConst(m_files))
            want.insert(RunProgram(QStringLiteral("sha256sum"),
                                   {m_fixture + QStringLiteral("/tree_src/") + f.second}).left(64).toLatin1(),
                        f.second);
        for (const QString &folder : {saved, savedAgain}) {
            QMultiMap<QByteArray, QString> got;
            QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString file = it.next();
                if (QFileInfo(file).fileName() != QLatin1String("Changed names.txt"))
                    got.insert(FileSha256(file), file);
            }
            QCOMPARE(got.uniqueKeys(), want.uniqueKeys());
            QCOMPARE(got.size(), want.size());
            // The "." and ".." folders are saved under names of their own.
            for (const QString &file : got.values())
                QVERIFY2(QFileInfo(file).canonicalFilePath().startsWith(QFileInfo(folder).canonicalFilePath()),
                         qPrintable(file));
        }
    }

    void movedContainer()
    {
        if (Scanner().isEmpty())
            QSKIP("scan_image is built with the bench programs");
        const QString moved = m_dir.filePath(QStringLiteral("moved.zip"));
        const QString info = m_dir.filePath(QStringLiteral("moved.dat"));
        QVERIFY(QFile::copy(m_fixture + QStringLiteral("/tree.zip"), moved));
        int code = -1;
        QString errors;
        RunProgram(Scanner(), {QStringLiteral("--fs"), QStringLiteral("aff4l"), QStringLiteral("--save-info"), info,
                               moved},
                   &code, &errors);
        QVERIFY2(code == 0, qPrintable(errors));
        QVERIFY(QFile::remove(moved));
        const QString loaded = RunProgram(Scanner(), {QStringLiteral("--load-info"), info}, &code, &errors);
        QCOMPARE(code, 1);
        QVERIFY2(errors.contains(QStringLiteral("its source is missing: ") + moved), qPrintable(errors));
        QVERIFY(!loaded.contains(QLatin1String("0\tf\t")));
    }
};

QTEST_GUILESS_MAIN(TstCloudEngine)
#include "tst_cloud_engine.moc"
