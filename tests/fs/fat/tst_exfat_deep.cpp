// The exFAT deep scan's search of the free clusters. On hand-made clusters:
// which ones are taken as lost folders, FAT folders or neither, the FAT
// cluster-size estimate and the "Raw Data" type folders. On volumes made by
// mkfs.exfat over earlier volumes (the earlier image kept as the oracle's
// input): the lost folders of a reformatted exFAT equal what fls lists in
// them, the folders of a former FAT32 come back under "FAT Folders" as fls
// lists them, and the records of a former NTFS give the files fls lists,
// with icat's bytes read through the NTFS reader; the JPEG among them,
// whose content lies at its NTFS cluster, is listed once, by its record.
// Files of both former volumes are hashed while scanning as icat's bytes.
#include "FixtureRun.h"
#include "HashOracle.h"
#include "ProgramOutput.h"
#include "TestPaths.h"

#include "core/FileHashTable.h"
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "fs/common/FreeClusterWalk.h"
#include "fs/fat/CexFAT.h"
#include "fs/fat/QExFatThread.h"
#include "fs/ntfs/NTFileSys.h"
#include "fs/ntfs/NtfsRecords.h"
#include "model/FoundEntry.h"
#include "model/FoundModel.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

namespace {

QByteArray Sha256(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

Drive *VolumeImageDrive(const QString &path, quint32 sectorSize)
{
    Drive *drive = NewDrive(DriveKindVolumeImage);
    drive->SetImagePath(path);
    VolumeRecord *volume = drive->Volume();
    volume->StartSector = 0;
    volume->SectorCount = QFileInfo(path).size() / sectorSize;
    volume->EndSector = volume->SectorCount - 1;
    volume->SectorUnits = sectorSize / 512;
    volume->FsCode = 3;
    volume->FileSysKind = FileSysExFat;
    volume->DriveNumber = 255;
    return drive;
}

QString NameOf(const FoundEntry *e)
{
    return e && e->name ? QString::fromUtf16(e->name) : QString();
}

// The children of a found folder by name.
QMap<QString, FoundEntry *> Children(quint32 id)
{
    QMap<QString, FoundEntry *> out;
    for (FoundEntry *e : gApp.FoundChildrenIndex.values(id))
        if (e->id != id && !(IsFolderEntry(*e) && e->typeState != 0))
            out.insert(NameOf(e), e);
    return out;
}

// fls -r -p -l rows: path -> (inode, size, folder).
struct FlsRow
{
    QString inode;
    quint64 size = 0;
    bool folder = false;
};
QMap<QString, FlsRow> Fls(const QString &image)
{
    QMap<QString, FlsRow> out;
    static const QRegularExpression line(
        QStringLiteral("^(\\S)/\\S (?:\\* )?(\\d+)(?:-\\d+-\\d+)?(?:\\(realloc\\))?:\\t([^\\t]*)\\t(.*)$"));
    const QString text = RunProgram(QStringLiteral("fls"), {QStringLiteral("-r"), QStringLiteral("-p"),
                                                            QStringLiteral("-l"), image});
    for (const QString &row : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const auto m = line.match(row);
        if (!m.hasMatch() || m.captured(3).startsWith(QLatin1Char('$')))
            continue;
        const QStringList columns = m.captured(4).split(QLatin1Char('\t'));
        FlsRow r;
        r.inode = m.captured(2);
        r.folder = m.captured(1) == QLatin1String("d");
        r.size = columns.size() >= 5 ? columns.at(4).toULongLong() : 0;
        out.insert(m.captured(3), r);
    }
    return out;
}

// A zeroed cluster of `bytes` whose 32-byte slots begin with `types`.
QByteArray SlotCluster(quint32 bytes, const QByteArray &types)
{
    QByteArray c(int(bytes), '\0');
    for (int i = 0; i < types.size(); ++i)
        c[i * 32] = types[i];
    return c;
}

// The next scan hashes every file it files with `codes`.
void HashWhileScanning(const QList<quint8> &codes)
{
    FileHashTable.Free();
    gApp.HashAlgorithmList = codes;
    gApp.HashDuringScanningOn = 1;
    gApp.IgnoreSystemFilesHashOn = 0;
}

} // namespace

class TstExFatDeep : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void examinesFreeCluster_data();
    void examinesFreeCluster();
    void estimatesFatClusterSize_data();
    void estimatesFatClusterSize();
    void rawDataFoldersHold2500Files();
    void lostFoldersAfterReformat_data();
    void lostFoldersAfterReformat();
    void fatFoldersInFreeClusters();
    void ntfsRecordsInFreeClusters();

private:
    void DeepScan(const QString &image, quint32 sectorSize);
    // A reader with 8 sectors of 512 bytes a cluster and the heap at 100.
    void HandMadeGeometry();
    Drive *m_drive = nullptr;
    CexFAT *m_reader = nullptr;
};

void TstExFatDeep::initTestCase()
{
    gApp.Product = ProductDataRecovery;
    gApp.HeaderFilePath = qEnvironmentVariable("SX_HEADER_FILE");
    gApp.LoadFileHeaderRecords();
    QVERIFY(!gApp.ActiveHeaderList.empty());
    m_reader = EnsureExFatReader();
    // The deep scans read with three threads whatever the machine, so that
    // what the reading threads pass over is proved against the oracles.
    FreeClusterWalk::SetReaderThreads(3);
}

void TstExFatDeep::init()
{
    ClearFoundModel();
    gApp.ScanStopRequested = 0;
    gApp.ScanPaused = 0;
    gApp.LowMemoryStop = 0;
    gApp.LowMemoryWarningEnabled = 0;
    gApp.ScanCategoryFlags.fill(0);
    gApp.ScanCategoryFlags[0] = 1;
}

void TstExFatDeep::cleanup()
{
    FileHashTable.Free();
    gApp.HashDuringScanningOn = 0;
    m_reader->ResetScanData();
    m_reader->InitScanState();
    ClearFoundModel();
    gApp.SelectedDrive = nullptr;
    if (m_drive)
        FreeDrive(m_drive);
    m_drive = nullptr;
    gApp.SignatureSearchOn = 0;
}

void TstExFatDeep::HandMadeGeometry()
{
    m_reader->SectorUnits = 1;
    m_reader->SectorsPerCluster = 8;
    m_reader->HeapStart = 100;
    m_reader->ClusterCount = 1000;
    m_reader->VolumeLength = 100 + 8 * 1000;
    m_reader->VolumeFormat = 3;
}

void TstExFatDeep::DeepScan(const QString &image, quint32 sectorSize)
{
    m_drive = VolumeImageDrive(image, sectorSize);
    gApp.SelectedDrive = m_drive;
    QExFatThread thread;
    thread.StartScan(1);
    QVERIFY(thread.wait(300000));
}

// --- Hand-made clusters ----------------------------------------------------------------------

void TstExFatDeep::examinesFreeCluster_data()
{
    QTest::addColumn<QByteArray>("cluster");
    QTest::addColumn<bool>("lostFolder");
    QTest::addColumn<bool>("fatFolder");
    QTest::addColumn<bool>("signature"); // a sector the signature search looks into

    QTest::newRow("one file entry set") << SlotCluster(4096, QByteArray("\x85\xC0\xC1", 3)) << true << false << false;
    QTest::newRow("deleted entry set") << SlotCluster(4096, QByteArray("\x05\x40\x41\x41", 4)) << true << false << false;
    QTest::newRow("volume GUID slot") << SlotCluster(4096, QByteArray("\x85\xC0\xC1\xA0", 4)) << false << false << false;
    QTest::newRow("file entries only") << SlotCluster(4096, QByteArray("\x85\x85", 2)) << false << false << false;
    QTest::newRow("all zero") << QByteArray(4096, '\0') << false << false << false;
    QByteArray fat(4096, '\0');
    std::memcpy(fat.data(), ".          ", 11);
    std::memcpy(fat.data() + 32, "..         ", 11);
    fat[20] = 0x01; // own cluster 0x0001_0203
    fat[26] = 0x03;
    fat[27] = 0x02;
    fat[58] = 0x07; // parent cluster 7
    QTest::newRow("FAT folder start") << fat << false << true << false;
    QByteArray jpeg(4096, '\0');
    std::memcpy(jpeg.data() + 5 * 512, "\xFF\xD8\xFF\xE0\x00\x10JFIF", 10);
    QTest::newRow("JPEG header in sector 5") << jpeg << false << false << true;
}

void TstExFatDeep::examinesFreeCluster()
{
    QFETCH(QByteArray, cluster);
    QFETCH(bool, lostFolder);
    QFETCH(bool, fatFolder);
    QFETCH(bool, signature);
    HandMadeGeometry();
    const quint32 n = 40;
    // What the reading threads answer before the examination: nothing in the
    // cluster unless the examination finds something (or, with the signature
    // search on, a sector may begin a file).
    const auto *bytes = reinterpret_cast<const quint8 *>(cluster.constData());
    QCOMPARE(m_reader->FreeClusterHoldsNothing(bytes), !lostFolder && !fatFolder);
    gApp.SignatureSearchOn = 1;
    QCOMPARE(m_reader->FreeClusterHoldsNothing(bytes), !lostFolder && !fatFolder && !signature);
    gApp.SignatureSearchOn = 0;
    QCOMPARE(m_reader->ExamineFreeCluster(n, reinterpret_cast<const quint8 *>(cluster.constData()),
                                          quint64(cluster.size())),
             quint64(0));
    QCOMPARE(m_reader->IsDeletedFolderCluster(n), lostFolder);
    QCOMPARE(m_reader->FatFolderHead != nullptr, fatFolder);
    if (fatFolder) {
        QCOMPARE(m_reader->FatFolderHead->ownCluster, 0x00010203u);
        QCOMPARE(m_reader->FatFolderHead->parentCluster, 7u);
        QCOMPARE(m_reader->FatFolderHead->sector, qint64((n - 2) * 8 + 100));
        // One FAT folder per sector: one more at sector 3 of the cluster.
        std::memmove(cluster.data() + 3 * 512, cluster.constData(), 64);
        m_reader->ExamineFreeCluster(n + 1, reinterpret_cast<const quint8 *>(cluster.constData()),
                                     quint64(cluster.size()));
        QVERIFY(m_reader->FatFolderHead->next && m_reader->FatFolderHead->next->next);
        QCOMPARE(m_reader->FatFolderHead->next->next->sector, qint64((n + 1 - 2) * 8 + 3 + 100));
    }
    // A known folder at that cluster is not found again.
    if (lostFolder) {
        const quint32 before = m_reader->NextId;
        m_reader->ExamineFreeCluster(n, reinterpret_cast<const quint8 *>(cluster.constData()),
                                     quint64(cluster.size()));
        QCOMPARE(m_reader->NextId, before);
    }
}

void TstExFatDeep::estimatesFatClusterSize_data()
{
    QTest::addColumn<QList<qint64>>("places"); // own cluster, sector, own cluster, sector ...
    QTest::addColumn<quint64>("volumeBytes");
    QTest::addColumn<int>("expected");
    const quint64 gib = 1ull << 30;
    QTest::newRow("10 clusters 80 sectors apart") << QList<qint64>{5, 1000, 15, 1080} << 2 * gib << 8;
    QTest::newRow("one folder, 12 GiB") << QList<qint64>{5, 1000} << 12 * gib << 16;
    QTest::newRow("one folder, 40 GiB") << QList<qint64>{5, 1000} << 40 * gib << 2;
    QTest::newRow("pairs voting 1") << QList<qint64>{5, 1000, 6, 1001, 9, 1004} << 2 * gib << 1;
    QTest::newRow("no vote") << QList<qint64>{5, 1000, 6, 3000} << 2 * gib << 2;
}

void TstExFatDeep::estimatesFatClusterSize()
{
    QFETCH(QList<qint64>, places);
    QFETCH(quint64, volumeBytes);
    QFETCH(int, expected);
    m_reader->SectorUnits = 1;
    m_reader->VolumeLength = qint64(volumeBytes / 512);
    for (int i = 0; i + 1 < places.size(); i += 2) {
        auto *node = new FatFolderClusterNode;
        node->ownCluster = quint32(places[i]);
        node->sector = places[i + 1];
        node->firstEntry = 1;
        (m_reader->FatFolderHead ? m_reader->FatFolderTail->next : m_reader->FatFolderHead) = node;
        m_reader->FatFolderTail = node;
    }
    m_reader->EstimateFatClusterSize();
    QCOMPARE(int(m_reader->FatRemnantCluster), expected);
    QCOMPARE(int(m_reader->FatFolderCount), places.size() / 2);
}

void TstExFatDeep::rawDataFoldersHold2500Files()
{
    HandMadeGeometry();
    RawFileItem item{};
    item.extension[0] = u'J';
    item.extension[1] = u'P';
    item.extension[2] = u'E';
    item.extension[3] = u'G';
    item.size = 1000;
    for (int i = 0; i < 3000; ++i) {
        item.start = ClusterNumber(quint64(10 + i));
        m_reader->BuildRawDataFolder(&item);
    }
    QCOMPARE(m_reader->RawFileCount, 0u); // counted by AddRawFile, not here
    const QMap<QString, FoundEntry *> root = Children(kExFatRootId);
    QVERIFY(root.contains(QStringLiteral("Raw Data")));
    const QMap<QString, FoundEntry *> types = Children(root.value(QStringLiteral("Raw Data"))->id);
    QCOMPARE(QStringList(types.keys()), (QStringList{"JPEG", "JPEG1"}));
    QCOMPARE(Children(types.value(QStringLiteral("JPEG"))->id).size(), 2500);
    const QMap<QString, FoundEntry *> second = Children(types.value(QStringLiteral("JPEG1"))->id);
    QCOMPARE(second.size(), 500);
    // The 3000th file: its cluster and extension name it.
    QVERIFY(second.contains(QStringLiteral("3009.JPEG")));
    const FoundEntry *last = second.value(QStringLiteral("3009.JPEG"));
    QCOMPARE(last->fsKind, quint8(FsExFat));
    QVERIFY(last->entryFlags & kEntryRemnantOrSignature);
}

// --- Volumes made over earlier volumes -------------------------------------------------------------

void TstExFatDeep::lostFoldersAfterReformat_data()
{
    QTest::addColumn<QString>("sector");
    QTest::newRow("512-byte sectors") << "512";
    QTest::newRow("4096-byte sectors") << "4096";
}

void TstExFatDeep::lostFoldersAfterReformat()
{
    QFETCH(QString, sector);
    QTemporaryDir dir;
    qputenv("SECTOR", sector.toLatin1());
    QString error;
    const bool built = RunFixtureScript(QStringLiteral("make_exfat_remnants.sh"), {dir.path(), QStringLiteral("lost")},
                                        300000, &error);
    qunsetenv("SECTOR");
    if (!built && !QFile::exists(dir.filePath(QStringLiteral("b.img"))))
        QSKIP("root, a loop device, FUSE, exfat-fuse and exfatprogs are needed for the reformatted image");
    QVERIFY2(built, qPrintable(error));
    const QString a = dir.filePath(QStringLiteral("a.img"));
    const QString b = dir.filePath(QStringLiteral("b.img"));

    // The folders of the first volume and their first clusters.
    QMap<quint32, QString> folderAt;
    const QString entries = RunProgram(QStringLiteral("python3"),
                                       {FixtureScript(QStringLiteral("exfat_entries.py")), QStringLiteral("--clusters"), a});
    for (const QString &row : entries.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList c = row.split(QLatin1Char('\t'));
        if (c.size() == 5 && c.at(1) == QLatin1String("d"))
            folderAt.insert(c.at(4).toUInt(), c.at(0));
    }
    QVERIFY(folderAt.contains(6) && folderAt.contains(60));
    const QMap<QString, FlsRow> fls = Fls(a);
    QVERIFY(fls.size() > 150);

    DeepScan(b, sector.toUInt());
    QMap<QString, FoundEntry *> root = Children(kExFatRootId);
    QVERIFY(root.contains(QStringLiteral("Lost Folders")));
    const QMap<QString, FoundEntry *> lost = Children(kExFatLostFoldersId);
    const quint32 clusterBytes = m_reader->SectorsPerCluster * m_reader->SectorBytes();
    int compared = 0, read = 0;
    for (auto it = lost.constBegin(); it != lost.constEnd(); ++it) {
        const quint32 n = it.key().section(QLatin1Char(' '), 1).toUInt();
        if (!folderAt.contains(n))
            continue;
        const QString path = folderAt.value(n);
        // What fls lists directly in that folder, live or deleted.
        QMap<QString, FlsRow> theirs;
        for (auto f = fls.constBegin(); f != fls.constEnd(); ++f)
            if (f.key().startsWith(path + QLatin1Char('/')) && !f.key().mid(path.size() + 1).contains(QLatin1Char('/'))
                && (f->folder || f->size))
                theirs.insert(f.key().mid(path.size() + 1), f.value());
        const QMap<QString, FoundEntry *> ours = Children(it.value()->id);
        // A folder of one cluster is listed whole; a longer one from its
        // first cluster.
        if (theirs.size() * 3 * 32 <= int(clusterBytes) / 2)
            QCOMPARE(QStringList(ours.keys()), QStringList(theirs.keys()));
        for (auto o = ours.constBegin(); o != ours.constEnd(); ++o) {
            QVERIFY2(theirs.contains(o.key()), qPrintable(path + QLatin1Char('/') + o.key()));
            const FlsRow &row = theirs.value(o.key());
            QCOMPARE(IsFolderEntry(*o.value()), row.folder);
            if (row.folder)
                continue;
            QCOMPARE(o.value()->size, row.size);
            if (o.value()->entryFlags & kExFatFatChain)
                continue;
            const QByteArray data = m_reader->ReadFileData(quint32(o.value()->location), o.value()->size, true);
            QCOMPARE(Sha256(data), Sha256(RunProgramBytes(QStringLiteral("icat"), {a, row.inode})));
            ++read;
        }
        ++compared;
    }
    // Documents (6), Photos (11) and Many (60) lie at the top.
    QVERIFY2(compared >= 3, qPrintable(QStringList(lost.keys()).join(QLatin1Char(','))));
    QVERIFY(read >= 3);
}

void TstExFatDeep::fatFoldersInFreeClusters()
{
    QTemporaryDir dir;
    QString error;
    if (!RunFixtureScript(QStringLiteral("make_exfat_remnants.sh"), {dir.path(), QStringLiteral("fat")}, 300000,
                          &error)) {
        if (!QFile::exists(dir.filePath(QStringLiteral("e.img"))))
            QSKIP("dosfstools, mtools, ffmpeg and exfatprogs are needed for the FAT remnant image");
        QFAIL(qPrintable(error));
    }
    const QString f = dir.filePath(QStringLiteral("f.img"));
    const QString e = dir.filePath(QStringLiteral("e.img"));
    HashWhileScanning({HashSha256});
    DeepScan(e, 512);
    QCOMPARE(int(m_reader->FatRemnantCluster), 8);
    // The folder-cluster list is gone after its pass.
    QVERIFY(!m_reader->FatFolderHead);

    // "FAT Folders" sits right below the root; below it the former tree as
    // fls lists it, the former root's file directly inside.
    const FoundEntry *fatFolders = nullptr;
    for (const FoundEntry *x : gApp.FoundIdIndex.values(kExFatFatFoldersId))
        if (IsFolderEntry(*x) && x->typeState == 0)
            fatFolders = x;
    QVERIFY(fatFolders);
    QCOMPARE(fatFolders->parentId, 1u);
    QCOMPARE(NameOf(fatFolders), QStringLiteral("FAT Folders"));
    QMap<QString, FoundEntry *> listed;
    QList<QPair<QString, quint32>> folders{{QString(), kExFatFatFoldersId}};
    while (!folders.isEmpty()) {
        const auto folder = folders.takeFirst();
        const QMap<QString, FoundEntry *> children = Children(folder.second);
        for (auto it = children.begin(); it != children.end(); ++it) {
            const QString path = folder.first + it.key();
            listed.insert(path, it.value());
            if (IsFolderEntry(*it.value()))
                folders.append({path + QLatin1Char('/'), it.value()->id});
        }
    }
    QMap<QString, FlsRow> fls = Fls(f);
    for (const QString &key : fls.keys())
        if (key.endsWith(QLatin1String("(Volume Label Entry)")))
            fls.remove(key);
    QCOMPARE(QStringList(listed.keys()).join(QLatin1Char(' ')), QStringList(fls.keys()).join(QLatin1Char(' ')));
    QFile image(e);
    QVERIFY(image.open(QIODevice::ReadOnly));
    for (auto it = fls.begin(); it != fls.end(); ++it) {
        const FoundEntry *x = listed.value(it.key());
        QCOMPARE(IsFolderEntry(*x), it->folder);
        QCOMPARE(x->fsKind, quint8(FsFat));
        if (it->folder)
            continue;
        QCOMPARE(x->size, it->size);
        QVERIFY(x->entryFlags & kEntryDeleted);
        // The reader's geometry for the file: cluster c at dataStart + c x 8.
        QCOMPARE(int(x->sectorsPerCluster), 8);
        QVERIFY(image.seek(qint64(x->dataStart + quint64(x->sectorsPerCluster) * x->location) * 512));
        const QByteArray content = RunProgramBytes(QStringLiteral("icat"), {f, it->inode});
        QCOMPARE(Sha256(image.read(qint64(x->size))), Sha256(content));
        // Hashed while scanning over the clusters of its own size.
        QCOMPARE(StoredFor(x->id, x->parentId), (StoredValues{{{HashSha256, QtHex(content)}}}));
    }
    QCOMPARE(listed.value(QStringLiteral("ROOT.TXT"))->parentId, kExFatFatFoldersId);
}

void TstExFatDeep::ntfsRecordsInFreeClusters()
{
    QTemporaryDir dir;
    QString error;
    if (!RunFixtureScript(QStringLiteral("make_exfat_remnants.sh"), {dir.path(), QStringLiteral("ntfs")}, 300000,
                          &error)) {
        if (!QFile::exists(dir.filePath(QStringLiteral("e.img"))))
            QSKIP("ntfs-3g, ffmpeg and exfatprogs are needed for the NTFS remnant image");
        QFAIL(qPrintable(error));
    }
    const QString n = dir.filePath(QStringLiteral("n.img"));
    const QString e = dir.filePath(QStringLiteral("e.img"));
    const QMap<QString, FlsRow> fls = Fls(n);
    HashWhileScanning({HashMd5, HashSha256});
    DeepScan(e, 512);
    QCOMPARE(int(m_reader->NtfsRemnantCluster), 8);

    // The new volume's metadata covers the first 128 records; the others
    // (small files 117 on, the JPEG and the 8 KiB files) are listed as fls
    // lists them, under "NTFS Folders" (their parent was the root).
    const QMap<QString, FoundEntry *> remnants = Children(kExFatNtfsFoldersId);
    QVERIFY2(remnants.size() >= 240, qPrintable(QString::number(remnants.size())));
    for (auto it = remnants.constBegin(); it != remnants.constEnd(); ++it) {
        // The system files of the record mirror ($LogFile ...) are left out of the oracle.
        if (it.key().startsWith(QLatin1Char('$')))
            continue;
        QVERIFY2(fls.contains(it.key()), qPrintable(it.key()));
        QCOMPARE(it.value()->fsKind, quint8(FsNtfs));
        QCOMPARE(it.value()->size, fls.value(it.key()).size);
    }
    for (const QString &name : {"photo.jpg", "eight_1.bin", "eight_2.bin", "eight_3.bin", "eight_4.bin", "eight_5.bin"}) {
        QVERIFY2(remnants.contains(name), qPrintable(name));
        // The data through the NTFS reader with the voted cluster size.
        QByteArray data;
        const ContentFeedResult fed = EnsureNtfsReader()->FeedRemnantFile(
            *m_reader, m_reader->NtfsRemnantCluster, *remnants.value(name),
            [&data](const quint8 *bytes, quint32 count) {
                data.append(reinterpret_cast<const char *>(bytes), int(count));
                return true;
            });
        QVERIFY2(fed.Whole(), qPrintable(name));
        const QByteArray content = RunProgramBytes(QStringLiteral("icat"), {n, fls.value(name).inode});
        QCOMPARE(Sha256(data), Sha256(content));
        // Hashed while scanning, once the vote gave the cluster size.
        const FoundEntry *x = remnants.value(name);
        QCOMPARE(StoredFor(x->id, x->parentId),
                 (StoredValues{{{HashMd5, QtHex(content, HashMd5)}, {HashSha256, QtHex(content)}}}));
    }

    // The JPEG's content lies at its NTFS cluster, where its record places
    // it: it is listed once, as the record's file, not again under "Raw Data".
    const QString stat = RunProgram(QStringLiteral("istat"), {n, fls.value(QStringLiteral("photo.jpg")).inode});
    const qint64 cluster = stat.trimmed().section(QLatin1Char('\n'), -1).simplified().section(QLatin1Char(' '), 0, 0).toLongLong();
    QVERIFY(cluster > 0);
    QCOMPARE(m_reader->FirstDataByte(*remnants.value(QStringLiteral("photo.jpg"))), cluster * 4096);
    for (const FoundEntry *x = gApp.FoundListHead; x; x = x->next) {
        if (IsFolderEntry(*x) || !(x->entryFlags & kEntryRemnantOrSignature) || x->fsKind != FsExFat)
            continue;
        QVERIFY2(m_reader->FirstDataByte(*x) != cluster * 4096, qPrintable(QString::fromUtf16(x->name)));
    }
}

QTEST_GUILESS_MAIN(TstExFatDeep)
#include "tst_exfat_deep.moc"
