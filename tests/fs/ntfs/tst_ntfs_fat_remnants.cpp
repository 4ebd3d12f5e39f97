// Folders and files of a former FAT file system under an NTFS volume. On
// real images (mkfs.vfat + mtools, then mkntfs over it): the tree below "FAT
// Folders" equals fls of the FAT volume with names, sizes and times, and
// every file read where its entry says has icat's sha256. On volumes built
// in memory: the data start and cluster sizes voted, names from the former
// root, placeholders for unknown parents, long and short names, entries
// refused, a cleared high cluster word, a 64 KiB root cluster, folder loops
// and deep chains, a stop.
#include "core/GlobalApp.h"
#include "fs/ntfs/NTFileSys.h"
#include "model/FoundModel.h"

#include "FatEntries.h"
#include "FixtureRun.h"
#include "ListingOracle.h"
#include "NtfsMemoryVolume.h"
#include "NtfsScanRun.h"
#include "ProgramOutput.h"
#include "ScanCategories.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr qint64 kDataStart = 1000; // sector of FAT cluster 2 in the memory volumes
constexpr quint16 kDate = 0x5021;   // 2020-01-01
constexpr quint16 kBadMonth = 0x51A1; // month 13

QByteArray FolderStart(quint32 own, quint32 parent)
{
    return ShortEntry(".", 0x10, own, 0) + ShortEntry("..", 0x10, parent, 0);
}

} // namespace

class TstNtfsFatRemnants : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void matchesFls_data();
    void matchesFls();
    void singleNodeWithoutGeometry();
    void placementAndPlaceholders();
    void entries_data();
    void entries();
    void rootEntriesRefused_data();
    void rootEntriesRefused();
    void clearedHighClusterWord();
    void largeRootClusterWalkedOnce();
    void loopsAndDeepChains();
    void stopEndsThePass();

private:
    // The memory volume: FAT clusters of `spc` sectors, cluster 2 at kDataStart.
    NTFileSys *Volume(qint64 bytes, quint8 spc);
    qint64 ClusterSector(quint32 cluster) const { return kDataStart + qint64(cluster - 2) * m_spc; }
    // A folder cluster that the cluster search met, written to the volume.
    void Folder(quint32 own, quint32 parent, const QByteArray &entries, bool listed = true);
    Listing FinishAndList();

    NtfsMemoryVolume m_volume;
    NTFileSys *m_reader = nullptr;
    quint8 m_spc = 8;
};

void TstNtfsFatRemnants::init()
{
    ClearFoundModel();
    ChooseEveryCategory();
    gApp.ScanStopRequested = 0;
    gApp.ScanInterrupted = 0;
}

void TstNtfsFatRemnants::cleanup()
{
    ClearFoundModel();
    DeleteNtfsReader();
    m_reader = nullptr;
    m_volume.Close();
    FreeDrive(gApp.SelectedDrive);
    gApp.SelectedDrive = nullptr;
}

NTFileSys *TstNtfsFatRemnants::Volume(qint64 bytes, quint8 spc)
{
    m_spc = spc;
    m_reader = m_volume.Open(bytes, 8);
    m_reader->FatClusterEstimate = spc;
    return m_reader;
}

void TstNtfsFatRemnants::Folder(quint32 own, quint32 parent, const QByteArray &entries, bool listed)
{
    m_volume.Put(ClusterSector(own), FolderStart(own, parent) + entries);
    if (!listed)
        return;
    auto *node = new FatFolderClusterNode;
    node->ownCluster = own;
    node->parentCluster = parent;
    node->sector = ClusterSector(own);
    node->firstEntry = 1;
    (m_reader->FatFolderTail ? m_reader->FatFolderTail->next : m_reader->FatFolderHead) = node;
    m_reader->FatFolderTail = node;
}

Listing TstNtfsFatRemnants::FinishAndList()
{
    m_reader->FinishScan(true);
    return ModelListing();
}

// --- Real images ---------------------------------------------------------------------------------

void TstNtfsFatRemnants::matchesFls_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("estimate");
    QTest::newRow("FAT32, 8 sectors a cluster") << "" << 8;
    QTest::newRow("FAT32, 1 sector a cluster") << "small" << 1;
}

// The deep scan of the NTFS volume made over a FAT32 volume: below "FAT
// Folders" the FAT volume's tree as fls lists it (long names, sizes,
// modification and creation times); each file's clusters, read where its
// entry says (data start + cluster x sectors per cluster), hold icat's bytes.
void TstNtfsFatRemnants::matchesFls()
{
    QFETCH(QString, kind);
    QFETCH(int, estimate);
    QTemporaryDir dir;
    QString error;
    if (!RunFixtureScript(QStringLiteral("make_fat_remnants.sh"), {dir.path(), kind}, 300000, &error)) {
        if (error.contains(QLatin1String("missing")))
            QSKIP("dosfstools, mtools, ntfs-3g, ffmpeg and sleuthkit are needed for the FAT remnants");
        QFAIL(qPrintable(error));
    }
    QFile body(dir.filePath(QStringLiteral("f.fls")));
    QVERIFY(body.open(QIODevice::ReadOnly));
    Listing expected = FlsBodyListing(QString::fromUtf8(body.readAll()), true, [](const QString &path) {
        return path.endsWith(QLatin1String("(Volume Label Entry)")) ? QString() : path;
    });
    QVERIFY(!expected.isEmpty());
    const QString image = dir.filePath(QStringLiteral("n.img"));
    NTFileSys *reader = ScanNtfsThroughThread(image, true);
    QCOMPARE(int(reader->FatClusterEstimate), estimate);
    // The files' places and bytes; the former data start is fsstat's.
    const qint64 dataArea = RunProgram(QStringLiteral("fsstat"), {dir.filePath(QStringLiteral("f.img"))})
                                .section(QLatin1String("Data Area: "), 1)
                                .section(QLatin1Char(' '), 0, 0)
                                .toLongLong();
    QVERIFY(dataArea > 0);
    QMap<QString, QByteArray> sha;
    QFile files(dir.filePath(QStringLiteral("files.txt")));
    QVERIFY(files.open(QIODevice::ReadOnly));
    for (const QByteArray &line : files.readAll().split('\n'))
        if (line.count(' ') >= 2)
            sha.insert(QString::fromUtf8(line.mid(line.indexOf(' ', line.indexOf(' ') + 1) + 1)), line.split(' ')[1]);
    QFile volume(image);
    QVERIFY(volume.open(QIODevice::ReadOnly));
    Listing listed;
    int checked = 0;
    const QString top = QStringLiteral("FAT Folders/");
    ModelListing([&](FoundEntry *e, const QString &path) {
        if (!path.startsWith(top))
            return;
        const QString inFat = path.mid(top.size());
        // Remnants are always deleted; the times are the FAT entry's (UTC).
        QString value = QStringLiteral("0\t%1").arg(IsFolderEntry(*e) ? QStringLiteral("-") : QString::number(e->size));
        auto seconds = [](quint32 time, quint32 date) {
            return QDateTime(QDate(1980 + int(date >> 9), int((date >> 5) & 15), int(date & 31)),
                             QTime(int(time >> 11), int((time >> 5) & 63), int(time & 31) * 2), Qt::UTC)
                .toSecsSinceEpoch();
        };
        value += QStringLiteral("\t%1\t%2").arg(seconds(e->modifiedTimeLow, e->modifiedTimeHigh))
                     .arg(seconds(e->createdTimeLow, e->createdTimeHigh));
        listed.insert(inFat, value);
        if (IsFolderEntry(*e))
            return;
        QCOMPARE(qint64(e->dataStart) + 2 * e->sectorsPerCluster, dataArea);
        QVERIFY(volume.seek((qint64(e->dataStart) + qint64(e->location) * e->sectorsPerCluster) * 512));
        QCOMPARE(QCryptographicHash::hash(volume.read(qint64(e->size)), QCryptographicHash::Sha256).toHex(),
                 sha.value(inFat));
        ++checked;
    });
    QVERIFY2(listed == expected, qPrintable(ListingDifferences(listed, expected)));
    QCOMPARE(checked, sha.size());

    // Saved by the developer tool's deep scan and save: every FAT file with
    // the bytes it had before the NTFS format.
    const QString tool = qEnvironmentVariable("SX_SCAN_IMAGE");
    if (tool.isEmpty())
        return;
    QTemporaryDir out;
    int code = -1;
    RunProgram(tool, {QStringLiteral("--fs"), QStringLiteral("ntfs"), QStringLiteral("--mode"), QStringLiteral("deep"),
                      QStringLiteral("--save"), out.path(), image},
               &code);
    QCOMPARE(code, 0);
    QSet<QByteArray> saved;
    QDirIterator it(out.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        QVERIFY(f.open(QIODevice::ReadOnly));
        saved.insert(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex());
    }
    for (auto s = sha.cbegin(); s != sha.cend(); ++s)
        QVERIFY2(saved.contains(s.value()), qPrintable(s.key()));
}

// --- Volumes in memory -----------------------------------------------------------------------------

// One folder cluster alone: no data start, the root is not read, the folder
// is "Folder <cluster>" under "FAT Folders".
void TstNtfsFatRemnants::singleNodeWithoutGeometry()
{
    Volume(8 << 20, 8);
    m_volume.Put(kDataStart, ShortEntry("DOCS", 0x10, 5, 0, 0, kDate));
    Folder(5, 0, ShortEntry("A       TXT", 0x20, 9, 100, 0, kDate));
    const Listing expected{{"FAT Folders", "0\t-"}, {"FAT Folders/Folder 5", "0\t-"},
                           {"FAT Folders/Folder 5/A.TXT", "1\t100"}};
    QCOMPARE(FinishAndList(), expected);
}

// Folders of the root are named from the former root folder; "FAT Folders"
// is made once; folders of one unknown parent share its placeholder (the
// second one placed below it as below a known folder); the
// data start and the root's cluster size come from the folders' places.
void TstNtfsFatRemnants::placementAndPlaceholders()
{
    NTFileSys *reader = Volume(8 << 20, 8);
    m_volume.Put(kDataStart, ShortEntry("ALPHA", 0x10, 3, 0, 0x6000, kDate, 0x1000, 0x4A42)
                                 + ShortEntry("BETA", 0x10, 4, 0, 0, kDate)
                                 + ShortEntry("ROOTFILETXT", 0x20, 20, 77, 0, kDate));
    Folder(3, 0, ShortEntry("IN      TXT", 0x20, 21, 5, 0, kDate));
    Folder(4, 0, QByteArray());
    Folder(10, 7, QByteArray());
    Folder(11, 7, QByteArray());
    quint32 rootSectors = 0;
    QCOMPARE(FatRemnantWalk::EstimateFatGeometry(reader->FatFolderHead, &rootSectors), kDataStart);
    QCOMPARE(rootSectors, 8u);
    const Listing listed = FinishAndList();
    const Listing expected{{"FAT Folders", "0\t-"},
                           {"FAT Folders/ALPHA", "0\t-"},
                           {"FAT Folders/ALPHA/IN.TXT", "1\t5"},
                           {"FAT Folders/BETA", "0\t-"},
                           {"FAT Folders/ROOTFILE.TXT", "1\t77"},
                           {"FAT Folders/Folder 7", "0\t-"},
                           {"FAT Folders/Folder 7/Folder 10", "0\t-"},
                           {"FAT Folders/Folder 7/Folder 11", "1\t-"}};
    QVERIFY2(listed == expected, qPrintable(ListingDifferences(listed, expected)));
    // ALPHA keeps the root entry's times; the root's file its cluster's place.
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
        const QString name = QString::fromUtf16(e->name);
        if (name == QLatin1String("ALPHA")) {
            QCOMPARE(e->modifiedTimeLow, 0x6000u);
            QCOMPARE(e->createdTimeHigh, 0x4A42u);
        } else if (name == QLatin1String("ROOTFILE.TXT")) {
            QCOMPARE(qint64(e->dataStart) + 20 * 8, ClusterSector(20));
            QCOMPARE(int(e->fsKind), int(FsFat));
            QCOMPARE(int(e->entryFlags), int(kEntryDeleted | kEntryRemnantOrSignature));
        }
    }
}

void TstNtfsFatRemnants::entries_data()
{
    QTest::addColumn<QByteArray>("entries");
    QTest::addColumn<QStringList>("names"); // listed below the folder, in any order
    // 259 units and the terminator fill 20 parts; the model keeps 255 units.
    const QString l259 = QString(259, QLatin1Char('n'));
    const QString l270 = QString(270, QLatin1Char('m'));
    QTest::newRow("long name of 20 parts")
        << Named(l259, ShortEntry("LONG    TXT", 0x20, 9, 1, 0, kDate)) << QStringList{l259.left(255)};
    QTest::newRow("21 parts: refused") << Named(l270, ShortEntry("LONGER  TXT", 0x20, 9, 1, 0, kDate)) << QStringList{};
    QByteArray deleted = Named(QStringLiteral("Holiday photo.jpg"), ShortEntry("HOLIDA~1JPG", 0x20, 9, 1, 0, kDate));
    for (int i = 0; i < deleted.size(); i += 32)
        deleted[i] = char(0xE5);
    QTest::newRow("deleted: the long name unchanged") << deleted << QStringList{QStringLiteral("Holiday photo.jpg")};
    QTest::newRow("deleted 8.3 name") << ShortEntry("\xE5OTES   TXT", 0x20, 9, 1, 0, kDate) << QStringList{"XOTES.TXT"};
    QByteArray lower = ShortEntry("README  TXT", 0x20, 9, 1, 0, kDate);
    lower[12] = 0x18;
    QTest::newRow("lower-case flags") << lower << QStringList{"readme.txt"};
    QTest::newRow("attribute 0: not added") << ShortEntry("PLAIN   TXT", 0x00, 9, 1, 0, kDate) << QStringList{};
    QTest::newRow("cluster outside the volume")
        << ShortEntry("FAR     TXT", 0x20, 5000, 1, 0, kDate) << QStringList{};
    QTest::newRow("size beyond the volume")
        << ShortEntry("HUGE    TXT", 0x20, 9, 0xFFFFFFF0u, 0, kDate) << QStringList{};
    QTest::newRow("volume label and a long-name part alone")
        << ShortEntry("LABEL", 0x08, 0, 0, 0, kDate) + ShortEntry("B       TXT", 0x20, 9, 1, 0, kDate)
        << QStringList{"B.TXT"};
}

// Entries of a folder: long names of up to 20 parts, 8.3 names with their
// rules, entries refused.
void TstNtfsFatRemnants::entries()
{
    QFETCH(QByteArray, entries);
    QFETCH(QStringList, names);
    Volume(8 << 20, 8); // 2048 clusters of the estimate
    Folder(3, 0, entries);
    Folder(4, 0, QByteArray());
    QStringList listed;
    FinishAndList();
    ModelListing([&](FoundEntry *e, const QString &path) {
        if (!IsFolderEntry(*e) && path.startsWith(QLatin1String("FAT Folders/Folder 3/")))
            listed << QString::fromUtf16(e->name);
    });
    listed.sort();
    names.sort();
    QCOMPARE(listed, names);
}

void TstNtfsFatRemnants::rootEntriesRefused_data()
{
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<bool>("taken");
    QTest::newRow("a file") << ShortEntry("GOOD    TXT", 0x20, 30, 9, 0, kDate) << true;
    QTest::newRow("month 13") << ShortEntry("BAD     TXT", 0x20, 30, 9, 0, kBadMonth) << false;
    QTest::newRow("month 0") << ShortEntry("BAD     TXT", 0x20, 30, 9, 0, 0x5001) << false;
    QTest::newRow("forbidden character") << ShortEntry("WH?T    TXT", 0x20, 30, 9, 0, kDate) << false;
    QTest::newRow("cluster past the volume") << ShortEntry("FAR     TXT", 0x20, 900000, 9, 0, kDate) << false;
    QTest::newRow("no archive or folder bit") << ShortEntry("ODD     TXT", 0x01, 30, 9, 0, kDate) << false;
    // The root cluster's first entry cannot carry a long name (its parts may
    // have begun elsewhere): the 8.3 name is used.
    QTest::newRow("long name at the buffer's start")
        << Named(QStringLiteral("A long name.txt"), ShortEntry("ALONGN~1TXT", 0x20, 30, 9, 0, kDate)) << true;
}

void TstNtfsFatRemnants::rootEntriesRefused()
{
    QFETCH(QByteArray, entry);
    QFETCH(bool, taken);
    Volume(8 << 20, 8);
    m_volume.Put(kDataStart, entry);
    Folder(3, 0, QByteArray());
    Folder(4, 0, QByteArray());
    const Listing listed = FinishAndList();
    QStringList rootFiles;
    for (auto it = listed.constBegin(); it != listed.constEnd(); ++it)
        if (it.value() != QLatin1String("0\t-") && it.key().count(QLatin1Char('/')) == 1)
            rootFiles << it.key().section(QLatin1Char('/'), 1);
    QCOMPARE(rootFiles.size(), taken ? 1 : 0);
    if (taken)
        QVERIFY2(!rootFiles.first().contains(QLatin1Char(' ')), qPrintable(rootFiles.first()));
}

// A folder entry whose high cluster word was cleared (deleted by a system
// that does so): the folder is found at the cluster with high-word low byte
// 1 to 14 that begins with "." and "..".
void TstNtfsFatRemnants::clearedHighClusterWord()
{
    Volume(40 << 20, 1);
    const quint32 real = 0x10005;
    QByteArray trip = ShortEntry("TRIP", 0x10, real & 0xFFFF, 0, 0, kDate);
    Folder(3, 0, trip);
    Folder(4, 0, QByteArray());
    Folder(real, 3, ShortEntry("BEACH   JPG", 0x20, 9, 10, 0, kDate), false);
    const Listing listed = FinishAndList();
    QCOMPARE(listed.value(QStringLiteral("FAT Folders/Folder 3/TRIP/BEACH.JPG")), QStringLiteral("1\t10"));
}

// A root cluster of 64 KiB (128 sectors): its 2048 slots are walked once,
// the last one included.
void TstNtfsFatRemnants::largeRootClusterWalkedOnce()
{
    Volume(8 << 20, 128);
    QByteArray root;
    for (int i = 0; i < 2047; ++i)
        root += ShortEntry("\xE5SKIPPED   ", 0x00, 0, 0, 0, 0);
    root += ShortEntry("LAST    TXT", 0x20, 30, 9, 0, kDate);
    QCOMPARE(root.size(), 65536);
    m_volume.Put(kDataStart, root);
    Folder(3, 0, QByteArray());
    Folder(4, 0, QByteArray());
    const Listing listed = FinishAndList();
    QCOMPARE(listed.value(QStringLiteral("FAT Folders/LAST.TXT")), QStringLiteral("1\t9"));
    QCOMPARE(listed.keys().filter(QStringLiteral("LAST.TXT")).size(), 1);
}

// A folder that lists its own parent ends the walk (the known folder only
// takes the entry's name); a chain of 400 nested folders is read up to the
// depth limit without running out of stack.
void TstNtfsFatRemnants::loopsAndDeepChains()
{
    NTFileSys *reader = Volume(8 << 20, 8);
    Folder(3, 0, ShortEntry("B", 0x10, 4, 0, 0, kDate));
    Folder(4, 3, ShortEntry("A", 0x10, 3, 0, 0, kDate) + ShortEntry("B", 0x10, 4, 0, 0, kDate), false);
    for (quint32 c = 10; c < 410; ++c)
        Folder(c, c - 1, ShortEntry("NEXT", 0x10, c + 1, 0, 0, kDate), c == 10);
    reader->FinishScan(true);
    int fatFolders = 0;
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
        fatFolders += IsFolderEntry(*e) && e->fsKind == FsFat ? 1 : 0;
    QVERIFY2(fatFolders > 256 && fatFolders < 300, qPrintable(QString::number(fatFolders)));
    const Listing listed = ModelListing();
    QVERIFY2(listed.contains(QStringLiteral("FAT Folders/A/B")), qPrintable(listed.keys().mid(0, 8).join(QLatin1Char(','))));
}

// A stop in the pass ends it; the tree of what was found is still built,
// the scan incomplete.
void TstNtfsFatRemnants::stopEndsThePass()
{
    NTFileSys *reader = Volume(8 << 20, 8);
    m_volume.Put(kDataStart, ShortEntry("FIRST", 0x10, 3, 0, 0, kDate));
    Folder(3, 0, ShortEntry("A       TXT", 0x20, 30, 1, 0, kDate));
    for (quint32 c = 4; c < 20; ++c)
        Folder(c, 0, ShortEntry("B       TXT", 0x20, 30, 1, 0, kDate));
    connect(reader, &NTFileSys::SetProgressValue, this, [](unsigned long n) {
        if (n == 8 && gApp.PhaseText == QLatin1String("Phase 4 of 5"))
            gApp.ScanStopRequested = 1;
    }, Qt::DirectConnection);
    const Listing listed = FinishAndList();
    QCOMPARE(int(gApp.ScanInterrupted), 1);
    QVERIFY(listed.contains(QStringLiteral("FAT Folders/FIRST/A.TXT")));
    QVERIFY(!listed.contains(QStringLiteral("FAT Folders/Folder 19")));
}

QTEST_GUILESS_MAIN(TstNtfsFatRemnants)
#include "tst_ntfs_fat_remnants.moc"
