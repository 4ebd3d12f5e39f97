// The exFAT quick scan over images made by mkfs.exfat and filled through
// exfat-fuse, checked against the Sleuth Kit and dump.exfat: the listed tree
// (live and deleted, with sizes) equals `fls -r -p -l`, every file read
// through the reader's chains has the sha256 of `icat`, every file hashed
// while scanning has Qt's digests of icat's bytes for all fifteen
// algorithms, and the geometry equals dump.exfat's on every formatter
// variant.
#include "ExFatOracle.h"
#include "HashOracle.h"
#include "TestPaths.h"

#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "fs/fat/CexFAT.h"
#include "fs/fat/QExFatThread.h"
#include "model/FoundEntry.h"
#include "model/FoundModel.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QString RunTool(const QString &program, const QStringList &args, int *code = nullptr)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(-1);
    if (code)
        *code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput());
}

QByteArray ToolBytes(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(-1);
    return p.readAllStandardOutput();
}

// 0 built, 77 not possible here, else failed.
int MakeImage(const QString &folder, const QStringList &options, const QString &sector)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SECTOR"), sector);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("bash"), QStringList{FixtureScript(QStringLiteral("make_exfat_fixture.sh")), folder} + options);
    p.waitForFinished(-1);
    if (p.exitCode() != 0 && p.exitCode() != 77)
        qWarning().noquote() << p.readAllStandardError();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

QMap<QString, QString> DumpExfat(const QString &image)
{
    QMap<QString, QString> fields;
    const QString text = RunTool(QStringLiteral("dump.exfat"), {image});
    for (const QString &row : text.split(QLatin1Char('\n'))) {
        const int colon = row.indexOf(QLatin1Char(':'));
        if (colon > 0)
            fields.insert(row.left(colon).trimmed(), row.mid(colon + 1).trimmed());
    }
    return fields;
}

} // namespace

class TstExFatScan : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void quickScanMatchesSleuthKit_data();
    void quickScanMatchesSleuthKit();
    void categoryFilterKeepsNeededFolders();

private:
    // Scans the image with a quick scan through the scan thread.
    void Scan(const QString &image, quint32 sectorSize);
    Drive *m_drive = nullptr;
    QStringList m_phases;
};

void TstExFatScan::initTestCase()
{
    for (const char *tool : {"fls", "icat", "dump.exfat"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()
            && QStandardPaths::findExecutable(QString::fromLatin1(tool), {QStringLiteral("/usr/sbin")}).isEmpty())
            QSKIP("sleuthkit and exfatprogs are needed as oracles");
    }
    EnsureExFatReader();
}

void TstExFatScan::cleanup()
{
    FileHashTable.Free();
    gApp.HashDuringScanningOn = 0;
    if (gApp.ExFatReader)
        gApp.ExFatReader->ResetScanData();
    ClearFoundModel();
    gApp.SelectedDrive = nullptr;
    if (m_drive)
        FreeDrive(m_drive);
    m_drive = nullptr;
}

void TstExFatScan::Scan(const QString &image, quint32 sectorSize)
{
    m_drive = VolumeImageDrive(image, sectorSize);
    gApp.SelectedDrive = m_drive;
    gApp.ScanCategoryFlags.fill(0);
    gApp.ScanCategoryFlags[0] = 1;
    m_phases.clear();
    QObject guard;
    connect(gApp.ExFatReader, &CexFAT::ResetProgress, &guard, [this] { m_phases << gApp.PhaseText; },
            Qt::DirectConnection);
    QExFatThread thread;
    thread.StartScan(false);
    QVERIFY(thread.wait(120000));
}

void TstExFatScan::quickScanMatchesSleuthKit_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("sector");
    QTest::addColumn<bool>("readFiles");
    QTest::newRow("4K clusters") << QStringList{"-c", "4K"} << "512" << true;
    QTest::newRow("32K clusters") << QStringList{"-c", "32K"} << "512" << false;
    QTest::newRow("128K clusters") << QStringList{"-c", "128K"} << "512" << true;
    QTest::newRow("64K boundary") << QStringList{"-b", "64K"} << "512" << false;
    QTest::newRow("packed bitmap") << QStringList{"--pack-bitmap"} << "512" << false;
    QTest::newRow("4096-byte sectors") << QStringList{"-c", "8K"} << "4096" << true;
}

void TstExFatScan::quickScanMatchesSleuthKit()
{
    QFETCH(QStringList, options);
    QFETCH(QString, sector);
    QFETCH(bool, readFiles);
    QTemporaryDir dir;
    const int built = MakeImage(dir.path(), options, sector);
    if (built == 77)
        QSKIP("root, a loop device, FUSE and exfat-fuse are needed for the exFAT images");
    QCOMPARE(built, 0);
    const QString image = dir.filePath(QStringLiteral("exfat.img"));

    // Geometry as dump.exfat reports it.
    const QMap<QString, QString> dump = DumpExfat(image);
    const quint32 sectorBits = dump.value(QStringLiteral("Sector Size Bits")).toUInt();
    const quint32 clusterBits = dump.value(QStringLiteral("Sector per Cluster bits")).toUInt();
    const quint32 heap = dump.value(QStringLiteral("Cluster Heap Offset (sector offset)")).toUInt();
    QVERIFY(sectorBits >= 9 && heap > 0);

    // The 4K-cluster and 4096-byte-sector rows hash every file while
    // scanning, with all fifteen algorithms.
    FileHashTable.Free();
    gApp.HashAlgorithmList = AllHashCodes();
    const bool hashRow = QByteArray(QTest::currentDataTag()) != "128K clusters" && readFiles;
    gApp.HashDuringScanningOn = hashRow ? 1 : 0;
    Scan(image, 1u << sectorBits);
    gApp.HashDuringScanningOn = 0;
    CexFAT *reader = gApp.ExFatReader;
    QCOMPARE(reader->SectorsPerCluster, 1u << clusterBits);
    QCOMPARE(reader->HeapStart, heap);
    QCOMPARE(reader->ClusterCount, dump.value(QStringLiteral("Cluster Count")).toUInt());
    QCOMPARE(gApp.ReadErrorCount.load(), 0u);
    // The deleted-folder pass returns to phase 3 before the final phase.
    QCOMPARE(m_phases.join(QLatin1Char(',')),
             QStringLiteral("Phase 1 of 4,Phase 2 of 4,Phase 4 of 4,Phase 3 of 4,Phase 4 of 4"));

    QMap<QString, Listed> ours;
    QVERIFY(gApp.FoundListHead);
    Collect(gApp.FoundListHead->id, QString(), ours, 0);
    const QMap<QString, Listed> theirs = FlsTree(image);
    QVERIFY(theirs.size() > 150);
    QCOMPARE(QStringList(ours.keys()), QStringList(theirs.keys()));
    for (auto it = theirs.constBegin(); it != theirs.constEnd(); ++it) {
        const Listed &l = ours.value(it.key());
        QVERIFY2(l.folder == it->folder && l.deleted == it->deleted, qPrintable(it.key()));
        QVERIFY2(l.folder || l.size == it->size, qPrintable(it.key()));
    }
    // NoFatChain as an independent reading of the entry sets sees it.
    const QString dumped = RunTool(QStringLiteral("python3"),
                                   {FixtureScript(QStringLiteral("exfat_entries.py")), image});
    int flagged = 0;
    for (const QString &row : dumped.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList c = row.split(QLatin1Char('\t'));
        QCOMPARE(c.size(), 4);
        QVERIFY2(ours.contains(c.at(0)), qPrintable(c.at(0)));
        const bool fatChain = ours.value(c.at(0)).entry->entryFlags & kExFatFatChain;
        QVERIFY2(fatChain == (c.at(2) == QLatin1String("0")), qPrintable(c.at(0)));
        ++flagged;
    }
    QCOMPARE(flagged, ours.size() - 7); // every live entry; the deleted tree and file are not dumped
    // The deleted tree lies under its live parent: one deleted folder at the root.
    QVERIFY(ours.value(QStringLiteral("todelete/inner/deeper/gone3.txt")).deleted);
    // The empty files, in the root and in a folder, as fls lists them.
    for (const QString &empty : {QStringLiteral("empty.txt"), QStringLiteral("Documents/Letters/empty letter.txt")}) {
        QVERIFY2(ours.contains(empty), qPrintable(empty));
        QCOMPARE(ours.value(empty).size, quint64(0));
    }

    if (!readFiles)
        return;
    // Every live file read through the chain operations has icat's sha256;
    // chain_a and chain_b interleave, so they need the FAT copy.
    int fragmented = 0;
    for (auto it = theirs.constBegin(); it != theirs.constEnd(); ++it) {
        // The 150 one-cluster files of Many/ add time, not cases.
        const bool manyFile = it.key().startsWith(QLatin1String("Many/"))
                              && !it.key().startsWith(QLatin1String("Many/file_1"));
        if (it->folder || it->deleted || manyFile)
            continue;
        const FoundEntry *e = ours.value(it.key()).entry;
        const bool contiguous = !(e->entryFlags & kExFatFatChain);
        const QByteArray data = reader->ReadFileData(quint32(e->location), e->size, contiguous);
        const QByteArray expected = ToolBytes(QStringLiteral("icat"), {image, it->inode});
        QVERIFY2(QCryptographicHash::hash(data, QCryptographicHash::Sha256)
                     == QCryptographicHash::hash(expected, QCryptographicHash::Sha256),
                 qPrintable(it.key()));
        if (!contiguous) {
            const auto chain = reader->GetClusterChainFromFatFile(quint32(e->location), qint64(e->size), false);
            for (size_t i = 1; i < chain.size(); ++i)
                if (chain[i] != chain[i - 1] + 1) {
                    ++fragmented;
                    break;
                }
        }
    }
    if ((1u << (sectorBits + clusterBits)) <= 8192)
        QVERIFY2(fragmented >= 1, "the fixture's interleaved files are fragmented");

    if (!hashRow)
        return;
    // Every file (deleted ones too; of Many/ a sample) has one record whose
    // fifteen values are Qt's digests of icat's bytes; MD5 and SHA-256 of the
    // first files also md5sum's and sha256sum's.
    QStringList wrong;
    int toolChecked = 0;
    for (auto it = theirs.constBegin(); it != theirs.constEnd(); ++it) {
        const bool manyFile = it.key().startsWith(QLatin1String("Many/"))
                              && !it.key().startsWith(QLatin1String("Many/file_1"));
        if (it->folder || manyFile)
            continue;
        const FoundEntry *e = ours.value(it.key()).entry;
        const QByteArray content = ToolBytes(QStringLiteral("icat"), {image, it->inode});
        QList<QPair<quint8, QByteArray>> expected;
        for (const quint8 code : AllHashCodes())
            expected.append({code, QtHex(content, code)});
        if (StoredFor(e->id, e->parentId) != StoredValues{expected})
            wrong << it.key();
        else if (++toolChecked <= 4
                 && (CoreutilsHex(QStringLiteral("md5sum"), content) != expected.at(HashMd5 - 1).second
                     || CoreutilsHex(QStringLiteral("sha256sum"), content) != expected.at(HashSha256 - 1).second))
            wrong << it.key() + QStringLiteral(" (coreutils)");
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char(' '))));
}

void TstExFatScan::categoryFilterKeepsNeededFolders()
{
    QTemporaryDir dir;
    const int built = MakeImage(dir.path(), {QStringLiteral("-c"), QStringLiteral("4K")}, QStringLiteral("512"));
    if (built == 77)
        QSKIP("root, a loop device, FUSE and exfat-fuse are needed for the exFAT images");
    QCOMPARE(built, 0);
    // Documents only: the folders without a document never enter the tree,
    // those above a document enter it with all their ancestors.
    gApp.Product = ProductDataRecovery;
    gApp.RecoverCategoryChoice.fill(0);
    gApp.RecoverCategoryChoice[RecoverDocuments] = 1;
    gApp.ResetScanCategoryFlags();
    gApp.BuildSelectedExtensionList();
    QVERIFY(CexFAT::CategoryFilterOn());

    m_drive = VolumeImageDrive(dir.filePath(QStringLiteral("exfat.img")), 512);
    gApp.SelectedDrive = m_drive;
    QExFatThread thread;
    thread.StartScan(false);
    QVERIFY(thread.wait(120000));
    QMap<QString, Listed> ours;
    QVERIFY(gApp.FoundListHead);
    Collect(gApp.FoundListHead->id, QString(), ours, 0);
    gApp.ScanCategoryFlags.fill(0);
    gApp.SelectedExtList.clear();
    QCOMPARE(QStringList(ours.keys()),
             (QStringList{"Documents", "Documents/2024", "Documents/2024/Reports", "Documents/2024/Reports/Q1",
                          "Documents/2024/Reports/Q1/report.final.docx", "Documents/Letters",
                          "Documents/Letters/letter.doc"}));
}

QTEST_GUILESS_MAIN(TstExFatScan)
#include "tst_exfat_scan.moc"
