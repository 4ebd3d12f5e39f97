// Hashing the files that the FAT reader finds while it scans, against The
// Sleuth Kit on volumes made by mkfs.vfat and mtools (FAT12/16/32, 4096-byte
// sectors, live, fragmented and deleted files, a looping chain) and on the
// NTFS image a FAT volume was made over; the parts of joined movies of the
// signature scan (an ffmpeg MP4 laid apart); the camera movie whose media
// box lies apart, through each FAT-family reader; and the rules around them.
#include "core/FileHashTable.h"
#include "core/FileHashing.h"
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "fs/fat/CexFAT.h"
#include "fs/fat/DosPartition.h"
#include "fs/ntfs/NTFileSys.h"
#include "model/FoundEntry.h"
#include "model/FoundModel.h"
#include "signatures/engine/VideoRecords.h"

#include "CameraMovie.h"
#include "HashOracle.h"
#include "SplitMovieParts.h"
#include "FatListingOracle.h"
#include "FatTestVolume.h"
#include "FixtureRun.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

int RecordCount()
{
    int n = 0;
    for (FileHashRecord *r = FileHashTable.head; r; r = r->next)
        ++n;
    return n;
}

bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The model's files of one file-system kind by their fls-comparable path.
QMap<QString, FoundEntry *> ModelFiles(quint8 fsKind)
{
    const QHash<quint32, const FoundEntry *> folders = ModelFolders();
    QMap<QString, FoundEntry *> files;
    for (FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
        if (IsFolderEntry(*e) || e->fsKind != fsKind)
            continue;
        QString path = ModelPath(e, folders);
        // NTFS remnants of the NTFS root hang under a folder for record 5.
        if (path.startsWith(QStringLiteral("Folder 5/")))
            path = path.mid(9);
        // A deleted FAT entry has lost its first character.
        const int slash = path.lastIndexOf(QLatin1Char('/'));
        files.insert(path.left(slash + 1).toLower()
                         + Comparable(path.mid(slash + 1), fsKind == FsFat && IsDeletedEntry(*e)),
                     e);
    }
    return files;
}

// The first sector of a file's data as istat lists it.
qint64 FirstSector(const QString &image, const QString &inode)
{
    const QString stat = Run(QStringLiteral("istat"), {image, inode});
    return stat.section(QStringLiteral("Sectors:"), 1)
        .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)
        .value(0, QStringLiteral("-1"))
        .toLongLong();
}

enum RuleCase { TwoCodes, SameIdOtherParent, UnknownCodes, NotNow, StopMidFile, UnreadableCluster };

} // namespace
Q_DECLARE_METATYPE(RuleCase)

class TstFatHashing : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void quickScanHashesEqualIcat_data();
    void quickScanHashesEqualIcat();
    void ntfsRemnantsHashAsBeforeTheReformat();
    void hashingRules_data();
    void hashingRules();
    void joinedMovieParts_data();
    void joinedMovieParts();
    void cameraMovie_data();
    void cameraMovie();
    void splitVideoOnFatFamilyVolumes_data();
    void splitVideoOnFatFamilyVolumes();
    void scanImagePrintsValues();

private:
    // The quick scan of an image as the scan thread runs it (hashing as set).
    void QuickScan(const QString &image, quint32 units = 1);
    // The FAT reader on a whole disk image (the signature scan's source).
    void SelectDiskImage(const QString &path, qint64 sectors);

    QTemporaryDir m_dir;
    QString m_plain; // make_fat_images.sh DIR
    QString m_scan;  // make_fat_images.sh DIR scan
    FoundTreeFeed m_feed;
    CDosPartition *m_fat = nullptr;
};

void TstFatHashing::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("icat")).isEmpty())
        QSKIP("icat (sleuthkit) missing");
    m_plain = m_dir.filePath(QStringLiteral("plain"));
    m_scan = m_dir.filePath(QStringLiteral("scan"));
    QString error;
    QVERIFY2(RunFixtureScript(QStringLiteral("make_fat_images.sh"), {m_plain}, 300000, &error), qPrintable(error));
    QVERIFY2(RunFixtureScript(QStringLiteral("make_fat_images.sh"), {m_scan, QStringLiteral("scan")}, 300000, &error),
             qPrintable(error));
    // The fragmented file deleted by mtools: its directory entry stays.
    QVERIFY(QFile::copy(m_plain + QStringLiteral("/fat16.img"), m_plain + QStringLiteral("/fat16_fragdel.img")));
    QProcess mdel;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MTOOLS_SKIP_CHECK"), QStringLiteral("1"));
    mdel.setProcessEnvironment(env);
    mdel.start(QStringLiteral("mdel"), {QStringLiteral("-i"), m_plain + QStringLiteral("/fat16_fragdel.img"),
                                        QStringLiteral("::/frag.bin")});
    QVERIFY(mdel.waitForFinished(30000) && mdel.exitCode() == 0);
    m_fat = EnsureFatReader();
    EnsureNtfsReader();
}

void TstFatHashing::init()
{
    gApp.HashAlgorithmList = {HashSha256};
    gApp.HashDuringScanningOn = 1;
    gApp.ReadErrorCount = 0;
}

void TstFatHashing::cleanup()
{
    gApp.HashAlgorithmList.clear();
    gApp.HashDuringScanningOn = 0;
    gApp.ScanStopRequested = 0;
    gApp.FoundVideoIndex.clear();
    FileHashTable.Free();
    ClearFoundModel();
    FreeGlobalDriveList();
    gApp.SelectedDrive = nullptr;
    gApp.ImageFileMode = 0;
    DeleteExFatReader();
}

void TstFatHashing::cleanupTestCase()
{
    DeleteFatReader();
    DeleteNtfsReader();
}

void TstFatHashing::QuickScan(const QString &image, quint32 units)
{
    QVERIFY(PrepareFatImageScan(*m_fat, m_feed, image, units));
    m_fat->QuickScan();
    gApp.QuickScanFlag = 0;
}

void TstFatHashing::SelectDiskImage(const QString &path, qint64 sectors)
{
    QVERIFY(SelectFatDiskImage(*m_fat, path, sectors));
}

void TstFatHashing::quickScanHashesEqualIcat_data()
{
    QTest::addColumn<QString>("image");
    QTest::addColumn<quint32>("units");
    QTest::addColumn<int>("deleted"); // deleted files listed
    QTest::newRow("FAT12") << "plain/fat12.img" << 1u << 0;
    QTest::newRow("FAT16") << "plain/fat16.img" << 1u << 0;
    QTest::newRow("FAT32") << "plain/fat32.img" << 1u << 0;
    QTest::newRow("FAT16, 4096-byte sectors") << "plain/fat16_4k.img" << 8u << 0;
    QTest::newRow("FAT16, a chain that loops back after its end") << "plain/fat16_loop.img" << 1u << 0;
    QTest::newRow("FAT16, the fragmented file deleted") << "plain/fat16_fragdel.img" << 1u << 1;
    QTest::newRow("FAT12, deleted pictures") << "scan/scan12.img" << 1u << 2;
    QTest::newRow("FAT32, deleted pictures") << "scan/scan32.img" << 1u << 2;
}

void TstFatHashing::quickScanHashesEqualIcat()
{
    QFETCH(QString, image);
    QFETCH(quint32, units);
    QFETCH(int, deleted);
    const QString path = m_dir.filePath(image);
    gApp.HashAlgorithmList = AllHashCodes();
    QuickScan(path, units);
    const QMap<QString, FoundEntry *> model = ModelFiles(FsFat);
    const QMap<QString, FlsItem> fls = FlsTree(path);
    int files = 0, deletedSeen = 0;
    for (auto it = fls.begin(); it != fls.end(); ++it) {
        if (it->folder)
            continue;
        const int slash = it.key().lastIndexOf(QLatin1Char('/'));
        FoundEntry *e = model.value(it.key().left(slash + 1).toLower() + Comparable(it.key().mid(slash + 1), it->deleted));
        QVERIFY2(e, qPrintable(it.key()));
        const auto stored = StoredFor(e->id, e->parentId);
        QVERIFY2(stored.size() == 1, qPrintable(it.key()));
        // What icat reads: a live file along its chain, a deleted one from
        // its first cluster over the clusters the FAT leaves free (the
        // fragmented one skips the file written between its pieces).
        const QByteArray content = RunBytes(QStringLiteral("icat"), {path, it->inode});
        QCOMPARE(qint64(content.size()), it->size);
        QCOMPARE(stored[0].size(), 15);
        for (int i = 0; i < 15; ++i) {
            QCOMPARE(stored[0][i].first, quint8(i + 1));
            QVERIFY2(stored[0][i].second == QtHex(content, quint8(i + 1)),
                     qPrintable(it.key() + QStringLiteral(" code ") + QString::number(i + 1)));
        }
        QCOMPARE(stored[0][HashMd5 - 1].second, CoreutilsHex(QStringLiteral("md5sum"), content));
        QCOMPARE(stored[0][HashSha256 - 1].second, CoreutilsHex(QStringLiteral("sha256sum"), content));
        ++files;
        deletedSeen += it->deleted ? 1 : 0;
    }
    QVERIFY(files >= 6);
    QCOMPARE(deletedSeen, deleted);
    QCOMPARE(RecordCount(), files);
}

void TstFatHashing::ntfsRemnantsHashAsBeforeTheReformat()
{
    const QString before = m_scan + QStringLiteral("/ntfs_before.img");
    // The quick scan finds no FAT files and goes on as a deep scan, whose
    // cluster search finds the NTFS records.
    QuickScan(m_scan + QStringLiteral("/ntfs_remnant.img"));
    QCOMPARE(m_fat->NtfsRemnantClusterSectors, quint16(128));
    const QMap<QString, FoundEntry *> model = ModelFiles(FsNtfs);
    const QMap<QString, FlsItem> fls = FlsTree(before);
    int compared = 0;
    for (auto it = fls.begin(); it != fls.end(); ++it) {
        if (it->folder || it.key().contains(QLatin1Char('$')))
            continue;
        FoundEntry *e = model.value(it.key().toLower());
        QVERIFY2(e, qPrintable(it.key()));
        const auto stored = StoredFor(e->id, e->parentId);
        QVERIFY2(stored.size() == 1, qPrintable(it.key()));
        QCOMPARE(stored[0][0].second, QtHex(RunBytes(QStringLiteral("icat"), {before, it->inode})));
        ++compared;
    }
    QVERIFY(compared >= 5);
}

void TstFatHashing::hashingRules_data()
{
    QTest::addColumn<RuleCase>("rule");
    QTest::newRow("two codes: one record, two values") << TwoCodes;
    QTest::newRow("same id, other parent: two records") << SameIdOtherParent;
    QTest::newRow("codes 0 and 16: nothing, nothing read") << UnknownCodes;
    QTest::newRow("not now: nothing") << NotNow;
    QTest::newRow("stop mid-file: no value") << StopMidFile;
    QTest::newRow("cluster unreadable after the retry: no value") << UnreadableCluster;
}

void TstFatHashing::hashingRules()
{
    QFETCH(RuleCase, rule);
    const QString path = m_plain + QStringLiteral("/fat16.img");
    gApp.HashDuringScanningOn = 0;
    QuickScan(path);
    FoundEntry *frag = ModelFiles(FsFat).value(QStringLiteral("frag.bin"));
    QVERIFY(frag);
    const QByteArray content = RunBytes(QStringLiteral("icat"), {path, FlsTree(path).value(QStringLiteral("frag.bin")).inode});
    QVERIFY(content.size() == 20000);
    gApp.HashAlgorithmList = {HashMd5, HashSha256};
    gApp.ReadErrorCount = 0;

    switch (rule) {
    case TwoCodes:
        m_fat->HashFoundFile(frag, true);
        QCOMPARE(StoredFor(frag->id, frag->parentId),
                 (QList<QList<QPair<quint8, QByteArray>>>{
                     {{HashMd5, QtHex(content, HashMd5)}, {HashSha256, QtHex(content, HashSha256)}}}));
        break;
    case SameIdOtherParent: {
        m_fat->HashFoundFile(frag, true);
        FoundEntry other = *frag;
        other.parentId = frag->parentId + 1;
        m_fat->HashFoundFile(&other, true);
        QCOMPARE(RecordCount(), 2);
        QCOMPARE(FileHashTable.index.values(qint32(frag->id)).size(), 2);
        break;
    }
    case UnknownCodes:
        gApp.HashAlgorithmList = {0, 16};
        m_fat->SourcePath = m_dir.filePath(QStringLiteral("missing.img"));
        m_fat->HashFoundFile(frag, true);
        QVERIFY(!FileHashTable.head);
        QCOMPARE(gApp.ReadErrorCount.load(), 0u);
        break;
    case NotNow:
        m_fat->HashFoundFile(frag, false);
        QVERIFY(!FileHashTable.head);
        break;
    case StopMidFile:
        // frag.bin lies in two runs: the stop is seen after the first.
        gApp.ScanStopRequested = 1;
        m_fat->HashFoundFile(frag, true);
        QVERIFY(!FileHashTable.head);
        gApp.ScanStopRequested = 0;
        m_fat->HashFoundFile(frag, true);
        QCOMPARE(StoredFor(frag->id, frag->parentId).value(0).value(1).second, QtHex(content));
        break;
    case UnreadableCluster: {
        // The image ends inside the file's last run.
        const QString cut = m_dir.filePath(QStringLiteral("cut.img"));
        QFile::remove(cut);
        QVERIFY(QFile::copy(path, cut));
        QFile f(cut);
        const qint64 last = FirstSector(path, FlsTree(path).value(QStringLiteral("frag.bin")).inode);
        QVERIFY(last > 0 && f.open(QIODevice::ReadWrite) && f.resize(last * 512 + 1024));
        f.close();
        m_fat->SourcePath = cut;
        m_fat->HashFoundFile(frag, true);
        QVERIFY(!FileHashTable.head);
        QVERIFY(gApp.ReadErrorCount.load() > 0);
        break;
    }
    }
}

void TstFatHashing::joinedMovieParts_data()
{
    QTest::addColumn<int>("kind");   // FoundVideoKind, -1 no record for the key, -2 no key
    QTest::addColumn<bool>("whole"); // the parts give back the whole movie
    QTest::addColumn<bool>("exfat"); // found by the exFAT reader's cluster search
    for (const bool exfat : {false, true}) {
        const char *reader = exfat ? "exFAT" : "FAT";
        QTest::addRow("%s, kind 1: found part, then the mdat orphan", reader) << 1 << true << exfat;
        QTest::addRow("%s, kind 5: found part with its media data, then the moov", reader) << 5 << true << exfat;
        QTest::addRow("%s, kind 2: found part, media data before the moov, the moov", reader) << 2 << true << exfat;
        QTest::addRow("%s, kind 4: found part, orphan at byte 500 with its lead", reader) << 4 << true << exfat;
        QTest::addRow("%s, kind 4, orphan too near the start: its part left out", reader) << 40 << false << exfat;
        QTest::addRow("%s, a key without a record: one run", reader) << -1 << false << exfat;
        QTest::addRow("%s, no key: one run", reader) << -2 << false << exfat;
    }
}

void TstFatHashing::joinedMovieParts()
{
    QFETCH(int, kind);
    QFETCH(bool, whole);
    QFETCH(bool, exfat);
    // Made before the movie's record is listed: a new reader starts with no records.
    CexFAT *x = exfat ? EnsureExFatReader() : nullptr;
    const QByteArray movie = Ffmpeg({QStringLiteral("testsrc=size=640x480:rate=25"), QStringLiteral("-t"),
                                     QStringLiteral("4"), QStringLiteral("-c:v"), QStringLiteral("mpeg4"),
                                     QStringLiteral("-q:v"), QStringLiteral("2")},
                                    m_dir.filePath(QStringLiteral("movie.mp4")));
    if (movie.size() < 200000)
        QSKIP("ffmpeg could not make the movie");
    constexpr qint64 s = 512;
    // The movie in three pieces laid apart: A at sector 100, the middle
    // (whole sectors) elsewhere, the tail further on.
    LaidMovie laid = LayMovieParts(movie, kind);
    QVERIFY(!laid.image.isEmpty());
    const QByteArray &image = laid.image;
    FoundVideoRecord &r = laid.record;
    const QByteArray &expected = laid.expected;
    const QString path = m_dir.filePath(QStringLiteral("disk.img"));
    QVERIFY(WriteFile(path, image));
    SelectDiskImage(path, image.size() / s);
    if (kind != -1)
        gApp.FoundVideoIndex.insert(r.videoKey, &r);

    FoundEntry e{};
    e.id = 2;
    e.parentId = 1;
    e.fsKind = FsFat;
    e.attributes = kAttrFile;
    e.entryFlags = kEntryRemnantOrSignature;
    e.location = 100;
    e.size = quint64(movie.size());
    e.rawKey = kind == -2 ? 0 : r.videoKey;
    if (x) {
        // The heap at sector 16, four sectors a cluster: the find's cluster
        // 23 begins at sector 100.
        x->SourceImageRead = 1;
        x->SourcePath = path;
        x->SourceStart = x->VolumeStart = 0;
        x->SourceSectors = x->VolumeLength = image.size() / s;
        x->SectorUnits = 1;
        x->HeapStart = 16;
        x->SectorsPerCluster = 4;
        x->ClusterCount = quint32((image.size() / s - 16) / 4);
        e.fsKind = FsExFat;
        e.location = 23;
        x->HashFoundFile(&e);
    } else {
        m_fat->HashFoundFile(&e, true);
    }
    QCOMPARE(StoredFor(2, 1).value(0).value(0).second, QtHex(expected));
    QCOMPARE(StoredFor(2, 1).value(0).value(0).second == QtHex(movie), whole || kind < 0);
}

void TstFatHashing::cameraMovie_data()
{
    QTest::addColumn<quint8>("cameraCode");
    QTest::addColumn<quint32>("mdatSize");
    for (quint8 code = 1; code <= 8; ++code)
        QTest::newRow(qPrintable(QStringLiteral("camera %1: box at the second probe, then skip").arg(code)))
            << code << 8292u;
    QTest::newRow("mdat size 0: the plain run") << quint8(1) << 0u;
}

void TstFatHashing::cameraMovie()
{
    QFETCH(quint8, cameraCode);
    QFETCH(quint32, mdatSize);
    const CameraMovie movie = MakeCameraMovie(512, 6, 1, mdatSize, mdatSize ? 3000 : 0, cameraCode);
    const QString path = m_dir.filePath(QStringLiteral("movie.img"));
    QVERIFY(WriteFile(path, movie.image));
    // A removable FAT volume (the image from sector 0): the find's start
    // sector inside it.
    SelectFatVolumeImage(path, 1, 0);
    m_fat->InitScanState();
    QVERIFY(m_fat->ConnectRawFileSysSignals(true));
    m_fat->EvidenceRemovable = 1;
    m_fat->EvidenceSourceKind = 2;
    FoundEntry e{};
    e.id = 5;
    e.parentId = 1;
    e.fsKind = FsFat;
    e.attributes = kAttrFile;
    e.entryFlags = kEntryRemnantOrSignature;
    e.detailFlags = 0x40;
    e.rawDetail = cameraCode;
    e.location = quint64(movie.firstSector);
    e.size = movie.size;
    m_fat->HashFoundFile(&e, true);
    QCOMPARE(StoredFor(5, 1).value(0).value(0).second, QtHex(mdatSize ? movie.expected : movie.whole));
}

void TstFatHashing::splitVideoOnFatFamilyVolumes_data()
{
    QTest::addColumn<quint8>("sourceKind"); // the hash log's: 2 FAT or whole disk, 3 exFAT
    QTest::addColumn<bool>("rawScanSource");
    QTest::addColumn<bool>("readerThere");
    QTest::newRow("FAT volume: the start sector in the volume") << quint8(2) << false << true;
    QTest::newRow("whole disk: the location itself") << quint8(2) << true << true;
    QTest::newRow("exFAT volume: heap cluster") << quint8(3) << false << true;
    QTest::newRow("exFAT without its reader: no value") << quint8(3) << false << false;
}

void TstFatHashing::splitVideoOnFatFamilyVolumes()
{
    QFETCH(quint8, sourceKind);
    QFETCH(bool, rawScanSource);
    QFETCH(bool, readerThere);
    const CameraMovie movie = MakeCameraMovie(512, 6, 1, 8292, 3000);
    const QString path = m_dir.filePath(QStringLiteral("movie.img"));
    QVERIFY(WriteFile(path, movie.image));
    const qint64 sectors = movie.image.size() / 512;

    FoundEntry e{};
    e.id = 9;
    e.parentId = 3;
    e.attributes = kAttrFile;
    e.entryFlags = kEntryRemnantOrSignature;
    e.detailFlags = 0x40;
    e.rawDetail = 1;
    e.size = movie.size;
    // FAT: a volume from sector 8 on, where the cluster search keeps the
    // find's start sector inside the volume; the signature scan of a whole
    // disk its absolute sector. exFAT: the heap at sector 16, cluster 4 at
    // sector 32.
    m_fat->InitScanState();
    if (sourceKind == 3) {
        if (readerThere) {
            CexFAT *exfat = EnsureExFatReader();
            exfat->HeapStart = 16;
            exfat->SectorsPerCluster = 8;
            exfat->SourceImageRead = 1;
            exfat->SourcePath = path;
            exfat->SourceSectors = sectors;
        }
        e.fsKind = FsExFat;
        e.location = 4;
    } else {
        m_fat->SourceImageRead = 1;
        m_fat->SourcePath = path;
        m_fat->SourceStart = rawScanSource ? 0 : 8;
        m_fat->SourceSectors = sectors - m_fat->SourceStart;
        e.fsKind = FsFat;
        e.location = quint64(movie.firstSector - m_fat->SourceStart);
        if (rawScanSource)
            gApp.SelectedDrive = gApp.DriveList = NewDrive(DriveKindDiskImage);
    }

    // The NTFS reader's split-video walk, reached with the hash log's kind.
    NTFileSys *ntfs = gApp.NtfsReader;
    ntfs->HashLogSourceKind = sourceKind;
    ntfs->HashLogRemovable = 1;
    ntfs->HashFoundFile(&e, 2);
    const bool stored = FileHashTable.head != nullptr;
    QCOMPARE(stored, readerThere);
    if (stored)
        QCOMPARE(QByteArray(FileHashTable.head->firstValue->digestText), QtHex(movie.expected));
}

// The developer tool's --hash over a FAT volume and over a whole disk.
void TstFatHashing::scanImagePrintsValues()
{
    const QString tool = qEnvironmentVariable("SX_SCAN_IMAGE");
    if (tool.isEmpty())
        QSKIP("scan_image is not built");
    auto printed = [&tool](const QStringList &args) {
        QProcess run;
        run.start(tool, args);
        run.waitForFinished(-1);
        QMap<QString, QByteArray> values; // path -> SHA-256
        for (const QByteArray &line : run.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> cols = line.split('\t');
            if (cols.size() == 4 && cols[0] == "hash" && cols[1] == "SHA-256")
                values.insert(QString::fromUtf8(cols[3]), cols[2]);
        }
        return values;
    };
    const QString fat = m_plain + QStringLiteral("/fat32.img");
    const QMap<QString, QByteArray> fatValues = printed({QStringLiteral("--fs"), QStringLiteral("fat"), QStringLiteral("--mode"),
                                                         QStringLiteral("quick"), QStringLiteral("--hash"),
                                                         QStringLiteral("sha256"), fat});
    const QMap<QString, FlsItem> fls = FlsTree(fat);
    int live = 0;
    for (auto it = fls.begin(); it != fls.end(); ++it) {
        if (it->folder || it->deleted)
            continue;
        QCOMPARE(fatValues.value(it.key()), QtHex(RunBytes(QStringLiteral("icat"), {fat, it->inode})));
        ++live;
    }
    QVERIFY(live >= 6);

    // A disk with a PNG made by ffmpeg at sector 16: the signature scan
    // sizes it with the PNG finder and hashes it.
    const QByteArray picture = Ffmpeg({QStringLiteral("testsrc=size=64x48:rate=1"), QStringLiteral("-frames:v"),
                                        QStringLiteral("1")},
                                       m_dir.filePath(QStringLiteral("p.png")));
    QVERIFY(!picture.isEmpty());
    QByteArray disk(1 << 20, '\0');
    disk.replace(16 * 512, picture.size(), picture);
    const QString diskPath = m_dir.filePath(QStringLiteral("png_disk.img"));
    QVERIFY(WriteFile(diskPath, disk));
    const QMap<QString, QByteArray> rawValues = printed({QStringLiteral("--fs"), QStringLiteral("raw"), QStringLiteral("--mode"),
                                                         QStringLiteral("deep"), QStringLiteral("--hash"),
                                                         QStringLiteral("sha256"), diskPath});
    QCOMPARE(rawValues.size(), 1);
    QCOMPARE(rawValues.first(), QtHex(picture));
}

QTEST_GUILESS_MAIN(TstFatHashing)
#include "tst_fat_hashing.moc"
