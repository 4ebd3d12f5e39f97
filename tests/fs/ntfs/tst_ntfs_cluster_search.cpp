// The NTFS deep scan's cluster search and the reader's identification of a
// sector. On volumes built in memory (a test finder sizes what the test
// asks): the skips after a found file, the bitmap that keeps the search off
// used clusters, FAT folder starts, sectors that begin with zeros, names
// from a finder's detail text, the identification's rules and its lock. On
// real images (mkntfs + ntfs-3g, ffmpeg): the deleted pictures and movie
// found where PhotoRec and the Sleuth Kit put them, byte for byte; FAT
// folders left under an NTFS volume; MFT records copied into free space.
#include "core/GlobalApp.h"
#include "disk/SectorEngines.h"
#include "fs/ntfs/NTFileSys.h"
#include "model/FoundModel.h"
#include "signatures/engine/SizeFinderRegistry.h"
#include "signatures/engine/VideoRecords.h"
#include "tests/signatures/SignatureTestSupport.h"

#include "FinderOverride.h"
#include "NtfsMemoryVolume.h"
#include "FixtureRun.h"
#include "NtfsScanRun.h"
#include "PhotoRecReport.h"
#include "ProgramOutput.h"
#include "ScanCategories.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <map>
#include <set>
#include <thread>

namespace {

constexpr quint16 kTestType = 17;     // a built-in id, its finder the test's
constexpr quint16 kOffsetType = 18;   // its signature 16 bytes into the sector
const QByteArray kTestSignature("SXTESTHEAD");
constexpr quint32 kSpc = 8;
constexpr quint32 kClusterBytes = kSpc * 512;

// A found file by its place: cluster and sector inside it.
using Place = std::pair<quint64, quint16>;

// The files the search filed under "Raw Data", by place, with their names.
// The files found by their content (the held ones filed first).
std::map<Place, QString> RawFiles()
{
    if (gApp.NtfsReader)
        gApp.NtfsReader->FileHeldContentFinds();
    std::map<Place, QString> out;
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
        if (!IsFolderEntry(*e) && (e->entryFlags & kEntryRemnantOrSignature))
            out[{e->location, e->sectorOffset}] = QString::fromUtf16(e->name);
    return out;
}

std::set<Place> Places(const std::map<Place, QString> &files)
{
    std::set<Place> out;
    for (const auto &f : files)
        out.insert(f.first);
    return out;
}

} // namespace

class TstNtfsClusterSearch : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void freeClusterSkips_data();
    void freeClusterSkips();
    void usedBitmapReadsNothing();
    void wholeVolumeSkipsByChunks();
    void identification_data();
    void identification();
    void identificationWaitsForTheScan();
    void moviesJoinedOnRemovableMedia_data();
    void moviesJoinedOnRemovableMedia();
    void userTypeAtEveryJpegStart_data();
    void userTypeAtEveryJpegStart();
    void findersMatchPhotoRec_data();
    void findersMatchPhotoRec();
    void fatFolderClusters_data();
    void fatFolderClusters();
    void lostRecordsInFreeSpace();

private:
    // A volume of `bytes` in memory, 8 sectors a cluster, read through the
    // sector dispatcher; files of the test type are sized as `sizes` says
    // (bytes, by absolute start sector) and named by `details`.
    NTFileSys *MemoryVolume(qint64 bytes);
    void Head(qint64 sector, qint64 size, int at = 0);
    QString CarvingSet();

    NtfsMemoryVolume m_volume;
    MemorySectorSource &m_source = m_volume.source;
    std::unique_ptr<FinderOverride> m_finders;
    std::map<qint64, qint64> m_sizes;
    std::map<qint64, QString> m_details;
    std::set<qint64> m_offered;
    QTemporaryDir m_dir;
    QString m_carving;
};

void TstNtfsClusterSearch::init()
{
    ClearFoundModel();
    ChooseEveryCategory();
    gApp.ScanStopRequested = 0;
    m_sizes.clear();
    m_details.clear();
    m_offered.clear();
}

void TstNtfsClusterSearch::cleanup()
{
    ClearFoundModel();
    DeleteNtfsReader();
    m_volume.Close();
    m_finders.reset();
    FreeDrive(gApp.SelectedDrive);
    gApp.SelectedDrive = nullptr;
    gApp.LoadFileHeaderRecordsFromBytes({});
    gApp.SignatureSearchOn = 0;
}

NTFileSys *TstNtfsClusterSearch::MemoryVolume(qint64 bytes)
{
    NTFileSys *reader = m_volume.Open(bytes, kSpc);
    LoadSigList({SigRecord(kTestType, kTestSignature, 0, GroupPhotos, 1u << 20, "TST"),
                 SigRecord(kOffsetType, kTestSignature, 16, GroupPhotos, 1u << 20, "OFS")});
    m_finders = std::make_unique<FinderOverride>();
    auto finder = [this](const SizeFinderCall &c) {
        m_offered.insert(c.startSector);
        const auto size = m_sizes.find(c.startSector);
        if (size == m_sizes.end())
            return false;
        c.entry->size = quint64(size->second);
        *c.skipFlag = 1;
        c.engine.RawFileDetailText = m_details.count(c.startSector) ? m_details[c.startSector] : QString();
        return true;
    };
    m_finders->Set(kTestType, finder);
    m_finders->Set(kOffsetType, finder);
    gApp.SignatureSearchOn = 1;
    return reader;
}

void TstNtfsClusterSearch::Head(qint64 sector, qint64 size, int at)
{
    m_source.image.replace(int(sector * 512 + at), kTestSignature.size(), kTestSignature);
    m_sizes[sector] = size;
}

void TstNtfsClusterSearch::freeClusterSkips_data()
{
    // Clusters 800 to 831 are free (bitmap bytes 100 to 103); every cluster
    // there begins a one-cluster file unless a row says otherwise.
    QTest::addColumn<int>("first");          // cluster of the row's file
    QTest::addColumn<int>("sector");         // its sector inside the cluster
    QTest::addColumn<int>("bytes");          // its size
    QTest::addColumn<QList<int>>("skipped"); // clusters (or sectors of `first`) not examined
    QTest::addColumn<bool>("sectors");       // `skipped` lists sectors of the cluster
    // Inside one bitmap byte: the search goes on at bit 7.
    QTest::newRow("5 clusters from bit 2") << 802 << 0 << 5 * 4096 << QList<int>{803, 804, 805} << false;
    // Past the byte: the search goes on at the cluster the file ends in,
    // inside a later byte.
    QList<int> twenty, twentyEight;
    for (int c = 803; c < 821; ++c)
        twenty << c;
    for (int c = 803; c < 829; ++c)
        twentyEight << c;
    QTest::newRow("20 clusters from bit 2") << 802 << 0 << 20 * 4096 << twenty << false;
    QTest::newRow("28 clusters from bit 2") << 802 << 0 << 28 * 4096 << twentyEight << false;
    QTest::newRow("3 sectors at sector 2") << 820 << 2 << 3 * 512 << QList<int>{3, 4} << true;
    QTest::newRow("3 sectors at sector 6: the rest of the cluster") << 820 << 6 << 3 * 512 << QList<int>{7} << true;
}

// The free clusters after a found file that covers them are not examined;
// within a cluster the sectors it covers are not either.
void TstNtfsClusterSearch::freeClusterSkips()
{
    QFETCH(int, first);
    QFETCH(int, sector);
    QFETCH(int, bytes);
    QFETCH(QList<int>, skipped);
    QFETCH(bool, sectors);
    NTFileSys *reader = MemoryVolume(8 << 20);
    // The bitmap in cluster 1: everything used but clusters 800 to 831.
    QByteArray bitmap(4096, char(0xFF));
    bitmap.replace(100, 4, QByteArray(4, '\0'));
    m_source.image.replace(kClusterBytes, bitmap.size(), bitmap);
    for (int c = 800; c < 832; ++c) {
        if (c == first && sectors) {
            for (int s = 0; s < int(kSpc); ++s)
                Head(qint64(c) * kSpc + s, 512);
        } else {
            Head(qint64(c) * kSpc, kClusterBytes);
        }
    }
    Head(qint64(first) * kSpc + sector, bytes);
    // A used cluster that begins a file: never examined.
    Head(799 * kSpc, kClusterBytes);

    reader->WalkFreeClusters({RunRecord{0, 1, 1, 1, 'S'}});

    std::set<Place> expected;
    for (int c = 800; c < 832; ++c) {
        if (c == first && sectors) {
            for (int s = 0; s < int(kSpc); ++s)
                if (!skipped.contains(s))
                    expected.insert({quint64(c), quint16(s)});
        } else if (!skipped.contains(c)) {
            expected.insert({quint64(c), quint16(c == first ? sector : 0)});
        }
    }
    QCOMPARE(Places(RawFiles()), expected);
}

// A bitmap of used clusters only: the bitmap sectors are read, no cluster
// is; the progress texts still come.
void TstNtfsClusterSearch::usedBitmapReadsNothing()
{
    NTFileSys *reader = MemoryVolume(8 << 20);
    m_source.image.replace(kClusterBytes, 4096, QByteArray(4096, char(0xFF)));
    Head(900 * kSpc, kClusterBytes);
    QSignalSpy texts(reader, &NTFileSys::ProcessInfo);
    m_source.reads = 0;
    reader->WalkFreeClusters({RunRecord{0, 1, 1, 1, 'S'}});
    QCOMPARE(m_source.reads, int(kSpc)); // the one bitmap cluster, sector by sector
    QVERIFY(RawFiles().empty());
    QVERIFY(!texts.isEmpty());
    QCOMPARE(texts.first().first().toString(), QStringLiteral("Reading Cluster 0 of 16384"));
}

// Every cluster: a file that runs past its 8 MiB chunk sends the walk on by
// whole chunks; sectors that begin with 16 zero bytes are offered to
// nothing; ids start at 10.
void TstNtfsClusterSearch::wholeVolumeSkipsByChunks()
{
    NTFileSys *reader = MemoryVolume(24 << 20); // 6144 clusters, 2048 a chunk
    Head(2000 * kSpc, 4200 * qint64(kClusterBytes)); // next chunk at 2048 x 2
    Head(2100 * kSpc, kClusterBytes);               // inside the skipped chunk
    Head(4100 * kSpc, kClusterBytes);
    Head(5000 * kSpc, kClusterBytes, 16);           // 16 zero bytes first
    Head(5001 * kSpc, kClusterBytes, 16);
    m_source.image[int(5001 * kSpc * 512)] = 'x';
    reader->SearchAllClusters();
    QCOMPARE(Places(RawFiles()), (std::set<Place>{{2000, 0}, {4100, 0}, {5001, 0}}));
    QVERIFY(!m_offered.count(5000 * kSpc));
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
        if (e->fsKind == FsNtfs && e->id != 5)
            QVERIFY(e->id >= 10);
}

void TstNtfsClusterSearch::identification_data()
{
    QTest::addColumn<QString>("categories");
    QTest::addColumn<QByteArray>("extensionText");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<bool>("probe");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("name"); // of the Raw Data file, when one is filed
    QTest::newRow("extension text") << "" << QByteArray("JPEG, JPG") << qint64(5000) << "" << false << 1
                                    << "100.JPEG";
    QTest::newRow("size above the volume") << "" << QByteArray("TST") << qint64(9) << "" << false << 0 << "";
    QTest::newRow("size 0") << "" << QByteArray("TST") << qint64(0) << "" << false << 0 << "";
    QTest::newRow("detail text as the name") << "" << QByteArray("TST") << qint64(700) << "a:b/c\\d" << false << 1
                                             << "a-b-c-d.TST";
    QTest::newRow("another category") << "audio" << QByteArray("TST") << qint64(700) << "" << false << 0 << "";
    QTest::newRow("probe: another category too") << "audio" << QByteArray("TST") << qint64(700) << "" << true << 1
                                                 << "";
}

// The reader's identification: the type's extension in UTF-16, sizes of
// 0 or above the volume refused, the category choice (not in a probe), the
// detail text as the Raw Data file's name.
void TstNtfsClusterSearch::identification()
{
    QFETCH(QString, categories);
    QFETCH(QByteArray, extensionText);
    QFETCH(qint64, size);
    QFETCH(QString, detail);
    QFETCH(bool, probe);
    QFETCH(int, result);
    QFETCH(QString, name);
    NTFileSys *reader = MemoryVolume(8 << 20);
    LoadSigList({SigRecord(kTestType, kTestSignature, 0, GroupPhotos, 1u << 20, extensionText)});
    if (categories == QLatin1String("audio")) {
        gApp.RecoverCategoryChoice.fill(0);
        gApp.RecoverCategoryChoice[RecoverAudio] = 1;
        gApp.ResetScanCategoryFlags();
    }
    const qint64 at = 100 * kSpc;
    Head(at, size == 9 ? (qint64(8) << 20) + 1 : size);
    if (!detail.isEmpty())
        m_details[at] = detail;
    FoundEntry t{};
    char16_t extension[33];
    std::fill(std::begin(extension), std::end(extension), u'?');
    quint8 found = 0;
    static const int full = 1;
    const QByteArray sector = m_source.image.mid(int(at * 512), 512);
    QCOMPARE(int(reader->IdentifyRawFile(reinterpret_cast<const quint8 *>(sector.constData()), extension, nullptr,
                                         probe ? nullptr : &full, probe ? nullptr : &t, quint64(at), false, &found)),
             result);
    if (!probe && result == 1) {
        QCOMPARE(QString::fromUtf16(extension), QString::fromLatin1(extensionText.split(',').first()));
        QCOMPARE(t.size, quint64(size));
        QCOMPARE(int(found), 1);
    }
    // Through the cluster search's filing.
    if (probe)
        return;
    found = 0;
    qint64 filed = 0;
    reader->AddRawFile(100, quint64(at), reinterpret_cast<const quint8 *>(sector.constData()), nullptr, &found, &filed);
    const std::map<Place, QString> files = RawFiles();
    QCOMPARE(files.size(), size_t(name.isEmpty() ? 0 : 1));
    if (!name.isEmpty()) {
        QCOMPARE(files.begin()->second, name);
        QCOMPARE(filed, size);
        QCOMPARE(reader->RawFileCount, 1u);
    }
}

// A preview's identification from another thread waits until the scan's
// identification has ended.
void TstNtfsClusterSearch::identificationWaitsForTheScan()
{
    NTFileSys *reader = MemoryVolume(8 << 20);
    Head(100 * kSpc, 700);
    std::atomic<int> inside{0};
    std::atomic<bool> release{false};
    std::atomic<bool> overlapped{false};
    m_finders->Set(kTestType, [&](const SizeFinderCall &c) {
        if (++inside > 1)
            overlapped = true;
        while (!release)
            std::this_thread::yield();
        c.entry->size = 700;
        --inside;
        return true;
    });
    const QByteArray sector = m_source.image.mid(int(100 * kSpc * 512), 512);
    auto identify = [&] {
        FoundEntry t{};
        char16_t extension[33] = {};
        quint8 found = 0;
        static const int full = 1;
        return reader->IdentifyRawFile(reinterpret_cast<const quint8 *>(sector.constData()), extension, nullptr,
                                       &full, &t, 100 * kSpc, false, &found);
    };
    std::atomic<int> scanResult{-1}, previewResult{-1};
    std::thread scan([&] { scanResult = identify(); });
    while (inside == 0)
        std::this_thread::yield();
    std::thread preview([&] { previewResult = identify(); });
    QTest::qWait(100);
    QCOMPARE(previewResult.load(), -1); // still waiting for the lock
    release = true;
    scan.join();
    preview.join();
    QVERIFY(!overlapped);
    QCOMPARE(scanResult.load(), 1);
    QCOMPARE(previewResult.load(), 1);
}

void TstNtfsClusterSearch::moviesJoinedOnRemovableMedia_data()
{
    QTest::addColumn<bool>("removable");
    QTest::newRow("removable media") << true;
    QTest::newRow("fixed disk") << false;
}

// At the search's end on removable media the movies found are joined with
// the orphan movie headers, also after the user's stop, which stays.
void TstNtfsClusterSearch::moviesJoinedOnRemovableMedia()
{
    QFETCH(bool, removable);
    NTFileSys *reader = MemoryVolume(8 << 20);
    reader->RemovableMedia = removable ? 1 : 0;
    reader->RawEngine();
    FoundVideoRecord *movie = AppendFoundVideoRecord(100, 1);
    QVERIFY(movie);
    movie->kind = VideoDataFirst;
    QVERIFY(AppendOrphanMoov(300, 512));
    gApp.ScanStopRequested = 1;
    m_source.reads = 0;
    reader->EndClusterSearch();
    QCOMPARE(m_source.reads > 0, removable); // the movie's record is read for the joining
    QCOMPARE(int(gApp.ScanStopRequested), 1);
    gApp.ScanStopRequested = 0;
    FreeVideoLists();
}

// --- Real images -------------------------------------------------------------------------------

QString TstNtfsClusterSearch::CarvingSet()
{
    if (m_carving.isNull()) {
        QString error;
        const QString folder = m_dir.filePath(QStringLiteral("carving"));
        m_carving = RunFixtureScript(QStringLiteral("make_ntfs_carving.sh"), {folder}, 300000, &error) ? folder
                                                                                                        : QString(QLatin1String(""));
    }
    return m_carving;
}

void TstNtfsClusterSearch::userTypeAtEveryJpegStart_data()
{
    QTest::addColumn<QString>("image");
    QTest::newRow("deleted files' records kept") << "ntfs.img";
    QTest::newRow("deleted files' records zeroed") << "records.img";
}

// With only a user-defined JPEG header in the list (no finder needed):
// at every JPEG start PhotoRec finds in free space and the first cluster of
// every deleted JPEG (istat) one file starts: the deleted file by its
// record where the record is kept, else a Raw Data file.
void TstNtfsClusterSearch::userTypeAtEveryJpegStart()
{
    QFETCH(QString, image);
    const QString set = CarvingSet();
    if (set.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("photorec")).isEmpty())
        QSKIP("root, FUSE, ntfs-3g, ffmpeg, sleuthkit and photorec are needed for the carving image");
    const QString path = set + QLatin1Char('/') + image;
    std::set<Place> expected;
    QTemporaryDir work;
    for (const CarvedFile &c : RunPhotoRec(path, work.filePath(QStringLiteral("rec")), QStringLiteral("freespace,search")))
        if (c.name.endsWith(QLatin1String(".jpg")))
            expected.insert({quint64(c.offset / 4096), quint16(0)});
    QFile deleted(set + QStringLiteral("/deleted.txt"));
    QVERIFY(deleted.open(QIODevice::ReadOnly));
    int jpegs = 0;
    for (const QByteArray &line : deleted.readAll().split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        if (f.size() < 4 || !f[3].endsWith(".jpg"))
            continue;
        const QString istat = RunProgram(QStringLiteral("istat"), {set + QStringLiteral("/ntfs.img"), QString::fromLatin1(f[0])});
        const auto m = QRegularExpression(QStringLiteral("Type: \\$DATA \\(128-\\d+\\)[^\\n]*\\n\\s*(\\d+)")).match(istat);
        QVERIFY2(m.hasMatch(), qPrintable(istat));
        expected.insert({m.captured(1).toULongLong(), quint16(0)});
        ++jpegs;
    }
    QCOMPARE(jpegs, 2);
    QCOMPARE(expected.size(), size_t(2));
    LoadSigList({SigRecord(300, QByteArray::fromHex("FFD8FFE0"), 0, GroupPhotos, 256, "JPG")});
    ScanNtfsThroughThread(path, true);
    std::map<quint64, QStringList> starting; // cluster -> the files that start there
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
        const QString name = QString::fromUtf16(e->name);
        const bool content = e->entryFlags & kEntryRemnantOrSignature;
        if (IsFolderEntry(*e) || !(content ? name.endsWith(QLatin1String(".JPG"))
                                           : IsDeletedEntry(*e) && name.endsWith(QLatin1String(".jpg"))))
            continue;
        const qint64 start = gApp.NtfsReader->FirstDataByte(*e);
        if (start >= 0)
            starting[quint64(start / 4096)] << name;
    }
    std::set<Place> listed;
    for (const auto &kv : starting) {
        QVERIFY2(kv.second.size() == 1, qPrintable(kv.second.join(QLatin1String(", "))));
        listed.insert({kv.first, quint16(0)});
    }
    QCOMPARE(listed, expected);
}

void TstNtfsClusterSearch::findersMatchPhotoRec_data()
{
    userTypeAtEveryJpegStart_data();
}

// With the built-in list and its finders (JPEG, PNG, MP4): every file
// PhotoRec carves from free space is found at the same start, once (by its
// record where that is kept, else by its content), of the same length, its
// bytes those PhotoRec wrote; every deleted file is found with the sha256
// it had.
void TstNtfsClusterSearch::findersMatchPhotoRec()
{
    QFETCH(QString, image);
    const QString set = CarvingSet();
    if (set.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("photorec")).isEmpty())
        QSKIP("root, FUSE, ntfs-3g, ffmpeg, sleuthkit and photorec are needed for the carving image");
    for (quint16 id : {quint16(14), quint16(19), quint16(49)})
        if (!BuiltInFinders().Find(id))
            QSKIP("the JPEG, PNG and MP4 size finders are not registered yet");
    gApp.HeaderFilePath = qEnvironmentVariable("SX_HEADER_FILE");
    gApp.LoadFileHeaderRecords();
    QVERIFY(!gApp.ActiveHeaderList.empty());
    const QString path = set + QLatin1Char('/') + image;
    QTemporaryDir work;
    const QList<CarvedFile> carved = RunPhotoRec(path, work.filePath(QStringLiteral("rec")), QStringLiteral("freespace,search"));
    QVERIFY(carved.size() >= 4);
    ScanNtfsThroughThread(path, true);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Raw Data files and deleted files by first byte: size and sha256 of
    // their bytes (the deleted ones here lie in one run).
    std::map<qint64, std::pair<qint64, QByteArray>> found;
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
        if (IsFolderEntry(*e) || !((e->entryFlags & kEntryRemnantOrSignature) || IsDeletedEntry(*e)))
            continue;
        const qint64 start = gApp.NtfsReader->FirstDataByte(*e);
        if (start < 0)
            continue;
        QVERIFY2(!found.count(start), qPrintable(QString::fromUtf16(e->name) + QLatin1String(" starts where another does")));
        QVERIFY(file.seek(start));
        found[start] = {qint64(e->size), QCryptographicHash::hash(file.read(qint64(e->size)), QCryptographicHash::Sha256).toHex()};
    }
    for (const CarvedFile &c : carved) {
        QVERIFY2(found.count(c.offset), qPrintable(c.name));
        QFile carvedFile(c.path);
        QVERIFY(carvedFile.open(QIODevice::ReadOnly));
        QCOMPARE(found[c.offset].first, c.size);
        QCOMPARE(found[c.offset].second, QCryptographicHash::hash(carvedFile.readAll(), QCryptographicHash::Sha256).toHex());
    }
    QFile deleted(set + QStringLiteral("/deleted.txt"));
    QVERIFY(deleted.open(QIODevice::ReadOnly));
    std::set<QByteArray> hashes;
    for (const auto &f : found)
        hashes.insert(f.second.second);
    int files = 0;
    for (const QByteArray &line : deleted.readAll().split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        if (f.size() < 4)
            continue;
        QVERIFY2(hashes.count(f[1]), f[3].constData());
        ++files;
    }
    QCOMPARE(files, 4);
}

void TstNtfsClusterSearch::fatFolderClusters_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QList<qint64>>("sectors");
    QTest::addColumn<int>("estimate");
    QTest::newRow("8 sectors a cluster") << "" << QList<qint64>{1240, 1248, 1256} << 8;
    QTest::newRow("1 sector a cluster") << "small" << QList<qint64>{2051, 2052, 2053} << 1;
}

// The folders of a FAT32 volume that mkntfs formatted over: each folder
// cluster is found in the NTFS volume's free clusters, and the former
// cluster size is estimated from them.
void TstNtfsClusterSearch::fatFolderClusters()
{
    QFETCH(QString, kind);
    QFETCH(QList<qint64>, sectors);
    QFETCH(int, estimate);
    QTemporaryDir dir;
    QString error;
    if (!RunFixtureScript(QStringLiteral("make_fat_remnants.sh"), {dir.path(), kind}, 300000, &error)) {
        if (error.contains(QLatin1String("missing")))
            QSKIP("dosfstools, mtools, ntfs-3g, ffmpeg and sleuthkit are needed for the FAT remnants");
        QFAIL(qPrintable(error));
    }
    const QString image = dir.filePath(QStringLiteral("n.img"));
    // The Sleuth Kit: these sectors are in clusters the NTFS volume does not use.
    for (qint64 s : sectors)
        QVERIFY(RunProgram(QStringLiteral("blkstat"), {image, QString::number(s / 8)}).contains(QLatin1String("Not Allocated")));
    NTFileSys *reader = PrepareNtfsReader(image);
    QCOMPARE(reader->ReadBootSector(), 1);
    QCOMPARE(reader->LoadMftRunList(), 1);
    reader->NextId = 10;
    reader->SearchFreeClusters();
    QList<qint64> found;
    for (const FatFolderClusterNode *n = reader->FatFolderHead; n; n = n->next)
        found << n->sector;
    QCOMPARE(found, sectors);
    QCOMPARE(int(reader->FatClusterEstimate), estimate);
    // "." and "..": the folders' own and parent clusters.
    const FatFolderClusterNode *second = reader->FatFolderHead->next;
    QCOMPARE(second->parentCluster, reader->FatFolderHead->ownCluster);
}

// MFT records copied into free clusters of another volume are met by the
// search and listed like the volume's own.
void TstNtfsClusterSearch::lostRecordsInFreeSpace()
{
    const QString set = CarvingSet();
    if (set.isEmpty())
        QSKIP("root, FUSE, ntfs-3g, ffmpeg and sleuthkit are needed for the carving image");
    const QString image = m_dir.filePath(QStringLiteral("lost.img"));
    QFile::remove(image);
    QVERIFY(QFile::copy(set + QStringLiteral("/ntfs.img"), image));
    // Records 64 to 66 (photos, movies, a.jpg) of the volume itself, under
    // other names, into free cluster 9000; the folder's children follow it.
    QFile f(image);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.seek(16384 + 64 * 1024));
    QByteArray records = f.read(3 * 1024);
    for (int r = 0; r < 3; ++r)
        records[r * 1024 + 44] = char(200 + r); // other record numbers
    for (const char *old : {"photos", "movies"}) {
        const QByteArray name = QByteArray::fromRawData(reinterpret_cast<const char *>(QString::fromLatin1(old).utf16()), 12);
        const int at = records.indexOf(name);
        if (at >= 0)
            records.replace(at, 2, QByteArray::fromRawData(reinterpret_cast<const char *>(u"X"), 2));
    }
    QVERIFY(f.seek(qint64(9000) * 4096));
    QVERIFY(f.write(records) == records.size());
    f.close();
    QVERIFY(RunProgram(QStringLiteral("blkstat"), {image, QStringLiteral("9000")}).contains(QLatin1String("Not Allocated")));
    NTFileSys *reader = ScanNtfsThroughThread(image, true);
    const Listing listed = ModelListing();
    QVERIFY2(listed.contains(QStringLiteral("Xhotos")) && listed.contains(QStringLiteral("Xovies")),
             qPrintable(listed.keys().join(QLatin1Char(','))));
    int located = 0;
    for (const NtfsRecordLocation *l : qAsConst(reader->LocationById))
        if (l->recordNumber >= 200 && l->recordNumber < 203) {
            QCOMPARE(l->sector, quint64(9000 * 8 + (l->recordNumber - 200) * 2));
            QCOMPARE(l->noParent, l->isFile ? 0u : 1u);
            ++located;
        }
    QVERIFY(located >= 2);
}

QTEST_GUILESS_MAIN(TstNtfsClusterSearch)
#include "tst_ntfs_cluster_search.moc"
