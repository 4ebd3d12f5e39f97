// The FAT reader's signature scan of whole disks and images: files of many
// formats made by the real tools are found at their start sectors in an
// image laid out by tests/fixtures/build_image.py; names, extension folders,
// skips, the questions and the phases follow the reader's rules; an
// unreadable run does not bring back the files of the run before it.
//
// Where a type has no size finder yet, the test puts a stand-in in its place
// that sizes the file by its type's maximum (cut at the end of the image,
// beyond which the dispatch refuses any size) without a skip; a type with a
// real finder is held to the exact size and sha256.
#include "core/FileHashTable.h"
#include "core/FileHashing.h"
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "fs/common/MemoryLoad.h"
#include "fs/common/SectorSearchPool.h"
#include "fs/fat/DosPartition.h"
#include "model/FoundModel.h"
#include "signatures/engine/RawFileSys.h"
#include "signatures/engine/RawTypeDispatch.h"
#include "signatures/engine/SizeFinderRegistry.h"

#include "FakePlatform.h"
#include "FinderOverride.h"
#include "TestPaths.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <map>
#include <set>
#include <tuple>

namespace {

constexpr quint16 kPngId = 19;
const QByteArray kPngSignature = QByteArray::fromHex("89504E470D0A1A0A");

QString HeaderFile() { return qEnvironmentVariable("SX_HEADER_FILE"); }

struct FoundFile
{
    QString name;
    QString extension; // after the name's last dot
    quint64 size = 0;
    quint32 parentId = 0;
};

// Every file of the model by its start sector, and every folder by id.
void CollectModel(std::map<quint64, FoundFile> &files, std::map<quint32, const FoundEntry *> &folders,
                  int *roots = nullptr)
{
    int rootCount = 0;
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
        const QString name = QString::fromUtf16(e->name ? e->name : u"");
        if (IsFolderEntry(*e)) {
            folders[e->id] = e;
            if (e->parentId == 0)
                ++rootCount;
            continue;
        }
        FoundFile f;
        f.name = name;
        f.extension = name.mid(name.lastIndexOf(QLatin1Char('.')) + 1);
        f.size = e->size;
        f.parentId = e->parentId;
        files[e->location] = f;
    }
    if (roots)
        *roots = rootCount;
}

quint32 CategoryFolderOfGroup(quint8 group)
{
    const quint32 ids[] = {0, kCategoryPhotos, kCategoryAudio, kCategoryVideo, kCategoryDocument,
                           kCategoryArchive, kCategoryApplication, kCategoryText, kCategoryOthers};
    return ids[RawCategoryCodeOf(group)];
}

} // namespace

class TstFatRawScan : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void samplesFoundAtTheirStarts();
    void samplesHashAsTheManifest();
    void namesAndSkips_data();
    void namesAndSkips();
    void extensionFolders();
    void hashingDuringScan_data();
    void hashingDuringScan();
    void badSectorQuestion_data();
    void badSectorQuestion();
    void lowMemoryQuestion_data();
    void lowMemoryQuestion();
    void phasesOnRemovableMedia_data();
    void phasesOnRemovableMedia();
    void unreadableRunBringsNoGhosts();
    void lostDriveScansItsOwnSectors();
    void workersListTheSame_data();
    void workersListTheSame();
    void filesCrossEveryRunEnd_data();
    void filesCrossEveryRunEnd();
    void passedOverFileNotListed_data();
    void passedOverFileNotListed();
    void stopWhileWorkersRun_data();
    void stopWhileWorkersRun();
    void pauseWhileWorkersRun();

private:
    // Every entry of the model in its order: kind, ids, start, size, name
    // and the fields the finders fill.
    static QStringList EntryList();
    // The sample image scanned with `workers` workers and runs of
    // `runSectors` sectors (0: the default).
    QStringList ScanSamples(int workers, quint32 runSectors, bool removable);
    // A disk image of `sectors` sectors with the PNG signature at `starts`.
    QString WriteImage(qint64 sectors, const QList<qint64> &starts, const QString &name = QStringLiteral("d.img"));
    // The reader prepared on a disk image (kind 6) through the image path.
    void Prepare(const QString &path, quint8 kind = DriveKindDiskImage);
    // m_drive selected and the reader started on it, the image read
    // directly (`alternate`) or through the disk layer.
    bool SelectDrive(bool alternate);
    // A PNG finder of fixed size, optional skip and detail text.
    void SetPngFinder(qint64 size, bool skip, const QString &detail = QString(), bool anyThread = false);
    // The disk image of gen_samples.sh's samples laid by build_image.py
    // (made once) and its manifest: name, start sector, size, sha256.
    bool SampleImage(QString *image, QString *manifest);

    QTemporaryDir m_dir;
    CDosPartition *m_reader = nullptr;
    Drive *m_drive = nullptr;
    FinderOverride *m_finders = nullptr;
};

void TstFatRawScan::initTestCase()
{
    QVERIFY2(QFile::exists(HeaderFile()), qPrintable(HeaderFile()));
    gApp.Product = ProductDataRecovery;
    gApp.HeaderFilePath = HeaderFile();
    gApp.LoadFileHeaderRecords();
    QVERIFY(!gApp.ActiveHeaderList.empty());
}

void TstFatRawScan::init()
{
    ClearFoundModel();
    gApp.FoundFileNotifyCount = 0;
    gApp.ScanStopRequested = 0;
    gApp.ScanPaused = 0;
    gApp.ScanRunning = 1;
    gApp.BadSectorLimit = 0;
    gApp.LowMemoryWarningEnabled = 0;
    gApp.LowMemoryStop = 0;
    gApp.ScanCategoryFlags = {};
    gApp.ScanInfoLoadActive = 0;
    m_reader = new CDosPartition;
    m_finders = new FinderOverride;
}

void TstFatRawScan::cleanup()
{
    delete m_finders;
    m_finders = nullptr;
    delete m_reader;
    m_reader = nullptr;
    gApp.SelectedDrive = nullptr;
    if (m_drive)
        FreeDrive(m_drive);
    m_drive = nullptr;
    SetMemoryLoadHook({});
    SectorSearchPool::SetWorkerThreads(0);
    SectorSearchPool::SetRunSectors512(0);
    ClearFoundModel();
}

QString TstFatRawScan::WriteImage(qint64 sectors, const QList<qint64> &starts, const QString &name)
{
    QByteArray bytes(int(sectors * 512), '\0');
    for (qint64 s : starts)
        bytes.replace(int(s * 512), kPngSignature.size(), kPngSignature);
    const QString path = m_dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return QString();
    return path;
}

void TstFatRawScan::Prepare(const QString &path, quint8 kind)
{
    m_drive = NewDrive(kind);
    m_drive->SetImagePath(path);
    m_drive->Disk()->SectorUnits = 1;
    m_drive->Disk()->DriveNumber = 255;
    QVERIFY(SelectDrive(true));
}

bool TstFatRawScan::SelectDrive(bool alternate)
{
    gApp.SelectedDrive = m_drive;
    m_reader->InitScanState();
    return m_reader->ConnectRawFileSysSignals(alternate);
}

void TstFatRawScan::SetPngFinder(qint64 size, bool skip, const QString &detail, bool anyThread)
{
    m_finders->Set(kPngId, [size, skip, detail](const SizeFinderCall &c) {
        c.entry->size = quint64(size);
        if (skip)
            *c.skipFlag = 1;
        if (!detail.isEmpty())
            c.engine.RawFileDetailText = detail + QLatin1Char('-') + QString::number(c.startSector);
        return true;
    }, anyThread);
}

bool TstFatRawScan::SampleImage(QString *image, QString *manifest)
{
    *image = m_dir.filePath(QStringLiteral("samples.img"));
    *manifest = m_dir.filePath(QStringLiteral("manifest.tsv"));
    if (QFile::exists(*manifest))
        return true;
    QProcess gen;
    gen.setProcessChannelMode(QProcess::MergedChannels);
    gen.start(QStringLiteral("bash"), {FixtureScript(QStringLiteral("gen_samples.sh")), m_dir.filePath("s")});
    if (!gen.waitForFinished(-1) || gen.exitCode() != 0) {
        qWarning("%s", gen.readAll().constData());
        return false;
    }
    QProcess build;
    build.start(QStringLiteral("python3"), {FixtureScript(QStringLiteral("build_image.py")), m_dir.filePath("s"),
                                            *image, *manifest, QStringLiteral("--seed"), QStringLiteral("7")});
    return build.waitForFinished(-1) && build.exitCode() == 0;
}

void TstFatRawScan::samplesFoundAtTheirStarts()
{
    QString image, manifest;
    QVERIFY(SampleImage(&image, &manifest));

    const qint64 imageSectors = QFileInfo(image).size() / 512;
    const std::set<quint16> standIns = m_finders->SetStandIns(imageSectors);
    std::map<qint64, std::pair<quint16, QString>> acceptedAt;
    m_finders->RecordAcceptances(&acceptedAt);
    Prepare(image);
    // The finders read through the sector dispatcher, as in the scan thread.
    gApp.ImageFileMode = 1;
    gApp.ImageFilePath = image;
    m_reader->RawScan();
    gApp.ImageFileMode = 0;
    gApp.ImageFilePath.clear();

    std::map<quint64, FoundFile> files;
    std::map<quint32, const FoundEntry *> folders;
    int roots = 0;
    CollectModel(files, folders, &roots);
    QCOMPARE(roots, 1);
    QCOMPARE(gApp.FoundFileCount, quint32(files.size()));

    // The extension each sample's type gives its files.
    const std::map<QString, QString> expected = {
        {"sample.jpg", "JPEG"}, {"sample_exif.jpg", "JPEG"}, {"sample_thumb.jpg", "JPEG"}, {"sample.png", "PNG"},
        {"sample.gif", "GIF"}, {"sample_anim.gif", "GIF"},
        {"sample.bmp", "BMP"}, {"sample_le.tif", "TIFF"}, {"sample_be.tif", "TIFF"}, {"sample.psd", "PSD"},
        {"sample.pgm", "PGM"}, {"sample.ppm", "PPM"}, {"sample.pcx", "PCX"}, {"sample.mng", "MNG"},
        {"sample.heic", "HEIC"}, {"sample.wav", "WAV"}, {"sample.aiff", "AIFF"}, {"sample.au", "AU"},
        {"sample.ogg", "OGG"}, {"sample.opus", "OPUS"}, {"sample_id3v23.mp3", "MP3"},
        {"sample_id3v24.mp3", "MP3"}, {"sample_bare.mp3", "MP3"}, {"sample.aac", "AAC"}, {"sample.m4a", "M4A"},
        {"sample.wma", "WMA"}, {"sample.rm", "RM"}, {"sample.mp4", "MP4"}, {"sample.mov", "MOV"},
        {"sample.3gp", "3GP"}, {"sample.m4v", "M4V"}, {"sample.f4v", "F4V"}, {"sample.mkv", "MKV"},
        {"sample.avi", "AVI"}, {"sample.flv", "FLV"}, {"sample.swf", "SWF"}, {"sample.wmv", "WMV"},
        {"sample.mpg", "MPEG"}, {"sample.m1v", "MPEG"}, {"sample.vob", "VOB"}, {"sample.ts", "TS"},
        {"sample.m2ts", "MTS"}, {"sample.mxf", "MXF"}, {"sample.pdf", "AI"}, {"sample.eps", "EPS"},
        {"sample.ps", "AI"}, {"sample.docx", "DOCX"}, {"sample.xlsx", "XLSX"}, {"sample.zip", "ZIP"},
        {"sample.7z", "7Z"}, {"sample.arj", "ARJ"}, {"sample.bz2", "BZ2"}, {"sample.tar", "TAR"},
        {"sample.sqlite", "SQLITE"},
    };
    // Ghostscript's PDF has "/Metadata" in its first sector, and its PostScript
    // reaches the illustration type's finder first: both are named AI.
    // Finders that add an allowance to the format's own end.
    const std::set<quint16> allowance = {74, 77, 78, 79, 80, 157, 158, 168, 214};

    QFile manifestFile(manifest);
    QVERIFY(manifestFile.open(QIODevice::ReadOnly));
    QFile imageFile(image);
    QVERIFY(imageFile.open(QIODevice::ReadOnly));
    manifestFile.readLine();
    int checked = 0, exact = 0;
    while (!manifestFile.atEnd()) {
        const QList<QByteArray> cols = manifestFile.readLine().trimmed().split('\t');
        QCOMPARE(cols.size(), 4);
        const QString sample = QString::fromUtf8(cols[0]);
        const qint64 start = cols[1].toLongLong();
        const qint64 size = cols[2].toLongLong();
        imageFile.seek(start * 512);
        const QByteArray first = imageFile.read(512);
        std::vector<quint16> candidates;
        if (!gApp.MatchSignatureTables(reinterpret_cast<const quint8 *>(first.constData()), first.size(),
                                       candidates))
            continue; // its type's header is not in the built-in list
        // The type whose finder accepted the sector; else the first
        // candidate that the dispatch does not pass over (sized by its maximum).
        quint16 accepted = candidates.front();
        for (quint16 id : candidates) {
            accepted = id;
            if (BuiltInSizingOf(id) != BuiltInSizing::MaximumNotAccepted)
                break;
        }
        QString detail;
        if (acceptedAt.count(start))
            std::tie(accepted, detail) = acceptedAt.at(start);
        const FileHeaderRecord *record = gApp.HeaderRecordById.value(accepted);
        QVERIFY(record);
        const auto hit = files.find(quint64(start));
        if (!acceptedAt.count(start)
            && std::none_of(candidates.begin(), candidates.end(),
                            [](quint16 id) { return BuiltInSizingOf(id) == BuiltInSizing::Maximum; })) {
            // Refused by every finder (the formats' rules refuse some tools' output).
            QVERIFY2(hit == files.end(), qPrintable(sample));
            continue;
        }
        ++checked;
        QVERIFY2(hit != files.end(), qPrintable(sample + QStringLiteral(" not found at ") + QString::number(start)));
        const FoundFile &f = hit->second;
        // Named by the finder's detail text or "<start>", in the extension
        // folder under the category of its type.
        detail.replace(QLatin1Char('\\'), QLatin1Char('-')).replace(QLatin1Char('/'), QLatin1Char('-')).replace(QLatin1Char(':'), QLatin1Char('-'));
        QCOMPARE(f.name, (detail.isEmpty() ? QString::number(start) : detail) + QLatin1Char('.') + f.extension);
        const auto folder = folders.find(f.parentId);
        QVERIFY(folder != folders.end());
        QCOMPARE(QString::fromUtf16(folder->second->name), f.extension);
        QCOMPARE(folder->second->parentId, CategoryFolderOfGroup(record->group));

        // Types without a finder run up to the next file: no finder to be exact.
        const bool realFinder = !standIns.count(accepted) && BuiltInSizingOf(accepted) != BuiltInSizing::Maximum;
        // A stand-in for a lower id, or one that cannot tell the kind of an
        // office or OpenDocument file, says nothing about the extension.
        const bool extensionKnown = expected.count(sample)
                                    && (realFinder || (accepted == candidates.back()
                                                       && record->extension != "Office"
                                                       && record->extension != "iWork"));
        if (extensionKnown)
            QVERIFY2(f.extension == expected.at(sample),
                     qPrintable(sample + QStringLiteral(": ") + f.extension));
        if (!realFinder)
            continue;
        ++exact;
        // Exact finders: the found bytes are the sample's.
        if (allowance.count(accepted))
            QVERIFY2(qint64(f.size) >= size, qPrintable(sample));
        else
            QVERIFY2(qint64(f.size) == size, qPrintable(sample));
        imageFile.seek(start * 512);
        const QByteArray bytes = imageFile.read(size);
        QCOMPARE(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex(), cols[3]);
    }
    QVERIFY2(checked >= 40, qPrintable(QString::number(checked)));
    qInfo("%d samples checked at their start sectors, %d with exact sizes", checked, exact);
}

// Hashing while the signature scan runs: with a finder that sizes every
// sample as the manifest says, each found file's value is the sample's sha256.
void TstFatRawScan::samplesHashAsTheManifest()
{
    QString image, manifest;
    QVERIFY(SampleImage(&image, &manifest));
    QMap<qint64, QPair<qint64, QByteArray>> laid; // start -> (size, sha256)
    QFile manifestFile(manifest);
    QVERIFY(manifestFile.open(QIODevice::ReadOnly));
    manifestFile.readLine();
    while (!manifestFile.atEnd()) {
        const QList<QByteArray> cols = manifestFile.readLine().trimmed().split('\t');
        QCOMPARE(cols.size(), 4);
        laid.insert(cols[1].toLongLong(), {cols[2].toLongLong(), cols[3].toUpper()});
    }
    for (quint16 id = 0; id <= kLastBuiltInTypeId; ++id)
        m_finders->Set(id, [&laid](const SizeFinderCall &c) {
            if (!laid.contains(c.startSector))
                return false;
            c.entry->size = quint64(laid.value(c.startSector).first);
            *c.skipFlag = 1;
            return true;
        });
    Prepare(image);
    gApp.HashDuringScanningOn = 1;
    gApp.HashAlgorithmList = {HashSha256};
    m_reader->RawScan();
    // Types the dispatch sizes by their maximum keep that size: their value
    // is that of the image's bytes.
    QFile imageFile(image);
    QVERIFY(imageFile.open(QIODevice::ReadOnly));
    int hashed = 0, bySample = 0;
    for (FileHashRecord *r = FileHashTable.head; r; r = r->next, ++hashed) {
        const FoundEntry *e = nullptr;
        for (const FoundEntry *c : gApp.FoundIdIndex.values(quint32(r->id)))
            e = !IsFolderEntry(*c) ? c : e;
        QVERIFY(e && laid.contains(qint64(e->location)));
        QByteArray expected = laid.value(qint64(e->location)).second;
        if (qint64(e->size) == laid.value(qint64(e->location)).first) {
            ++bySample;
        } else {
            QVERIFY(imageFile.seek(qint64(e->location) * 512));
            expected = QCryptographicHash::hash(imageFile.read(qint64(e->size)), QCryptographicHash::Sha256).toHex().toUpper();
        }
        QCOMPARE(QByteArray(r->firstValue->digestText), expected);
    }
    gApp.HashDuringScanningOn = 0;
    gApp.HashAlgorithmList.clear();
    FileHashTable.Free();
    QCOMPARE(quint32(hashed), gApp.FoundFileCount);
    QVERIFY2(bySample >= 40, qPrintable(QString::number(bySample)));
}

void TstFatRawScan::namesAndSkips_data()
{
    QTest::addColumn<QString>("detail");
    QTest::addColumn<bool>("skip");
    QTest::addColumn<QString>("firstName");
    QTest::addColumn<QList<qint64>>("found");
    // PNG signatures at 10, 12 and 40; each file is 3 sectors long.
    QTest::newRow("no detail, no skip") << QString() << false << QStringLiteral("10.PNG")
                                        << QList<qint64>{10, 12, 40};
    QTest::newRow("skip over the file") << QString() << true << QStringLiteral("10.PNG") << QList<qint64>{10, 40};
    QTest::newRow("detail text") << QStringLiteral("Cam:EOS/5D\\b") << false
                                 << QStringLiteral("Cam-EOS-5D-b-10.PNG") << QList<qint64>{10, 12, 40};
}

void TstFatRawScan::namesAndSkips()
{
    QFETCH(QString, detail);
    QFETCH(bool, skip);
    QFETCH(QString, firstName);
    QFETCH(QList<qint64>, found);
    const QString path = WriteImage(64, {10, 12, 40});
    SetPngFinder(3 * 512 - 100, skip, detail);
    Prepare(path);
    m_reader->RawScan();

    std::map<quint64, FoundFile> files;
    std::map<quint32, const FoundEntry *> folders;
    CollectModel(files, folders);
    QList<qint64> starts;
    for (const auto &[start, f] : files)
        starts << qint64(start);
    QCOMPARE(starts, found);
    QCOMPARE(files[10].name, firstName);
    QCOMPARE(files[10].size, quint64(3 * 512 - 100));
    QCOMPARE(gApp.FoundTotalBytes, quint64(found.size()) * (3 * 512 - 100));
    // The folder records are gone after the scan; the model keeps the folders.
    QVERIFY(!m_reader->FolderList);
    QVERIFY(m_reader->RawTypeFolderByName.isEmpty());
}

void TstFatRawScan::extensionFolders()
{
    const QString path = WriteImage(8, {});
    Prepare(path);
    int announced = 0;
    connect(m_reader, &CDosPartition::FileFoundForPID, this, [&announced] { ++announced; });

    FatRawFileRecord file;
    file.extension = QStringLiteral("JPEG");
    file.size = 1000;
    m_reader->LastRawCategory = 1;
    for (int i = 0; i < 5001; ++i) {
        file.startSector = 100 + i;
        m_reader->AddRawFoundFile(file, nullptr);
    }
    // A code outside 1 to 8 leaves the extension folder without a parent.
    m_reader->LastRawCategory = 9;
    file.extension = QStringLiteral("ODD");
    m_reader->AddRawFoundFile(file, nullptr);
    const FatFolderRecord *odd = m_reader->FolderListTail;
    QVERIFY(odd);
    QCOMPARE(QString::fromUtf16(odd->name), QStringLiteral("ODD"));
    QCOMPARE(odd->parentId, 0u);

    std::map<quint32, int> perFolder;
    std::map<quint32, const FoundEntry *> folders;
    int roots = 0;
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
        if (IsFolderEntry(*e)) {
            folders[e->id] = e;
            roots += e->parentId == 0;
        } else {
            ++perFolder[e->parentId];
        }
    }
    QCOMPARE(roots, 1); // the first file made the root, later folders did not
    std::map<QString, int> byName;
    for (const auto &[id, count] : perFolder) {
        QVERIFY(folders.count(id));
        byName[QString::fromUtf16(folders[id]->name)] = count;
        if (QString::fromUtf16(folders[id]->name).startsWith(QLatin1String("JPEG")))
            QCOMPARE(folders[id]->parentId, kCategoryPhotos);
    }
    const std::map<QString, int> want = {{"JPEG", 2500}, {"JPEG1", 2500}, {"JPEG2", 1}, {"ODD", 1}};
    QCOMPARE(byName, want);
    QCOMPARE(gApp.FoundFileCount, 5002u);
    QCOMPARE(gApp.FoundFolderCount, 5u); // the root and four extension folders
    // Every file up to the 101st, then the 2049th and the 4097th.
    QCOMPARE(announced, 101 + 2);
}

void TstFatRawScan::hashingDuringScan_data()
{
    QTest::addColumn<bool>("hashOn");
    QTest::addColumn<bool>("loading");
    QTest::addColumn<int>("hashed");
    QTest::newRow("on") << true << false << 2;
    QTest::newRow("off") << false << false << 0;
    QTest::newRow("on, while a saved scan loads") << true << true << 0;
}

void TstFatRawScan::hashingDuringScan()
{
    QFETCH(bool, hashOn);
    QFETCH(bool, loading);
    QFETCH(int, hashed);
    const QString path = WriteImage(64, {10, 20});
    SetPngFinder(512, false);
    Prepare(path);
    gApp.HashDuringScanningOn = hashOn ? 1 : 0;
    gApp.HashAlgorithmList = {HashSha256};
    m_reader->RawScan();
    QCOMPARE(int(gApp.FoundFileCount), 2);
    // Each file's value is the digest of its sectors on the image.
    QFile image(path);
    QVERIFY(image.open(QIODevice::ReadOnly));
    QList<quint64> starts;
    for (FileHashRecord *r = FileHashTable.head; r; r = r->next) {
        const FoundEntry *e = nullptr;
        for (const FoundEntry *c : gApp.FoundIdIndex.values(quint32(r->id)))
            e = !IsFolderEntry(*c) ? c : e;
        QVERIFY(e && image.seek(qint64(e->location) * 512));
        QCOMPARE(QByteArray(r->firstValue->digestText),
                 QCryptographicHash::hash(image.read(qint64(e->size)), QCryptographicHash::Sha256).toHex().toUpper());
        starts << e->location;
    }
    if (loading) {
        // The same files filed while a saved scan is read back are not hashed.
        starts.clear();
        FileHashTable.Free();
        gApp.ScanInfoLoadActive = 1;
        FatRawFileRecord file;
        file.extension = QStringLiteral("PNG");
        file.startSector = 30;
        file.size = 512;
        m_reader->AddRawFoundFile(file, nullptr);
        m_reader->AddRawFoundFile(file, nullptr);
        gApp.ScanInfoLoadActive = 0;
        QVERIFY(!FileHashTable.head);
    }
    gApp.HashDuringScanningOn = 0;
    gApp.HashAlgorithmList.clear();
    FileHashTable.Free();
    QCOMPARE(starts.size(), hashed);
    if (hashed)
        QCOMPARE(starts, (QList<quint64>{10, 20}));
}

void TstFatRawScan::badSectorQuestion_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("asked");
    QTest::addColumn<bool>("stopped");
    QTest::addColumn<int>("filesFound");
    // Signatures at 10 and 600; the question comes at sectors 0, 256, 512, ...
    QTest::newRow("continue, never ask again") << 2 << 1 << false << 2;
    QTest::newRow("abort") << 1 << 1 << true << 0;
    QTest::newRow("no answer changes nothing") << 0 << 4 << false << 2;
}

void TstFatRawScan::badSectorQuestion()
{
    QFETCH(int, answer);
    QFETCH(int, asked);
    QFETCH(bool, stopped);
    QFETCH(int, filesFound);
    const QString path = WriteImage(1000, {10, 600});
    SetPngFinder(512, false);
    Prepare(path);
    gApp.BadSectorLimit = 5;
    gApp.ReadErrorCount = 6;
    int questions = 0;
    connect(m_reader, &CDosPartition::BadSectorAlert, this, [&](int *reply) {
        ++questions;
        *reply = answer;
    });
    m_reader->RawScan();
    QCOMPARE(questions, asked);
    QCOMPARE(gApp.ScanStopRequested != 0, stopped);
    QCOMPARE(gApp.ScanRunning != 0, !stopped);
    QCOMPARE(int(gApp.FoundFileCount), filesFound);
}

void TstFatRawScan::lowMemoryQuestion_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<double>("loadAfter");
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("continued");
    QTest::addColumn<bool>("settled");
    QTest::addColumn<bool>("stopped");
    // Check points at sectors 0, 256, 512 and 768.
    QTest::newRow("continue while still low") << 2 << 95.0 << 1 << 1 << true << false;
    QTest::newRow("continue, memory freed") << 2 << 10.0 << 1 << 0 << false << false;
    QTest::newRow("stop") << 1 << 95.0 << 1 << 0 << false << true;
    QTest::newRow("no answer changes nothing") << 0 << 95.0 << 4 << 0 << false << false;
}

void TstFatRawScan::lowMemoryQuestion()
{
    QFETCH(int, answer);
    QFETCH(double, loadAfter);
    QFETCH(int, asked);
    QFETCH(int, continued);
    QFETCH(bool, settled);
    QFETCH(bool, stopped);
    const QString path = WriteImage(1000, {10, 600});
    SetPngFinder(512, false);
    Prepare(path);
    gApp.LowMemoryWarningEnabled = 1;
    gApp.LowMemoryThreshold = 90;
    double load = 95.0;
    SetMemoryLoadHook([&load] { return load; });
    int questions = 0, continues = 0;
    connect(m_reader, &CDosPartition::LowMemoryWarningAlert, this, [&](int *reply) {
        ++questions;
        *reply = answer;
        load = loadAfter;
    });
    connect(m_reader, &CDosPartition::ContinueWithLowMemory, this, [&continues] { ++continues; });
    m_reader->RawScan();
    QCOMPARE(questions, asked);
    QCOMPARE(continues, continued);
    QCOMPARE(gApp.LowMemoryNoAsk != 0, settled);
    QCOMPARE(gApp.LowMemoryStop != 0, stopped);
    QCOMPARE(gApp.ScanStopRequested != 0, stopped);
    QCOMPARE(int(gApp.FoundFileCount), stopped ? 0 : 2);
}

void TstFatRawScan::phasesOnRemovableMedia_data()
{
    QTest::addColumn<bool>("removable");
    QTest::newRow("fixed disk image") << false;
    QTest::newRow("removable disk image") << true;
}

void TstFatRawScan::phasesOnRemovableMedia()
{
    QFETCH(bool, removable);
    const QString path = WriteImage(64, {10});
    SetPngFinder(512, false);
    Prepare(path, removable ? DriveKindRemovableDiskImage : DriveKindDiskImage);
    m_reader->RemovableMedia = removable ? 1 : 0;
    gApp.PhaseText = QStringLiteral("unchanged");
    QString seenPhase;
    quint32 seenColour = 0;
    int resets = 0;
    connect(m_reader, &CDosPartition::ProcessInfo, this, [&](const QString &) {
        if (seenPhase.isEmpty()) {
            seenPhase = gApp.PhaseText;
            seenColour = gApp.ScanPhase;
        }
    });
    connect(m_reader, &CDosPartition::ResetProgress, this, [&resets] { ++resets; });
    m_reader->RawScan();
    QCOMPARE(seenPhase, removable ? QStringLiteral("Phase 1 of 2") : QStringLiteral("unchanged"));
    QCOMPARE(int(seenColour), removable ? 5 : 2);
    QCOMPARE(gApp.PhaseText, removable ? QStringLiteral("Phase 2 of 2") : QStringLiteral("unchanged"));
    QCOMPARE(int(gApp.ScanPhase), 2);
    QCOMPARE(resets, removable ? 1 : 0);
    QCOMPARE(gApp.FoundFileCount, 1u);
}

void TstFatRawScan::unreadableRunBringsNoGhosts()
{
    // Disk 0 is a file of one run and 64 sectors; the reader believes the
    // disk holds two runs, so the second run's read fails. The file found
    // at sector 100 of the first run must not be found again in the second.
    const QString path = WriteImage(16384 + 64, {100});
    fakes::FakeDiskEnumerator disks;
    disks.nodes.insert(0, path);
    platform::ScopedDisks scoped(&disks);
    m_drive = NewDrive(DriveKindFixedDisk);
    m_drive->Disk()->DriveNumber = 0x80;
    m_drive->Disk()->SectorUnits = 1;
    m_drive->Disk()->SectorCount = 2 * 16384;
    QVERIFY(SelectDrive(false));
    SetPngFinder(512, false);
    m_reader->RawScan();

    std::map<quint64, FoundFile> files;
    std::map<quint32, const FoundEntry *> folders;
    CollectModel(files, folders);
    QCOMPARE(int(files.size()), 1);
    QCOMPARE(files.begin()->first, quint64(100));
    QVERIFY(gApp.ReadErrorCount >= 1u);
}

void TstFatRawScan::lostDriveScansItsOwnSectors()
{
    // A lost drive of 100 sectors from sector 100 of an image: the file
    // before it is not its own, the one inside is named by its sector on
    // the image, and its folder sits in the category folder.
    const QString path = WriteImage(300, {50, 150, 250});
    m_drive = NewDrive(DriveKindImageVolume);
    m_drive->SetImagePath(path);
    VolumeRecord *volume = m_drive->Volume();
    QVERIFY(volume);
    volume->DriveNumber = 255;
    volume->StartSector = 100;
    volume->SectorCount = 100;
    volume->EndSector = 200;
    volume->SectorUnits = 1;
    volume->RawRegion = 16;
    volume->FileSysKind = 2;
    QVERIFY(SelectDrive(true));
    SetPngFinder(512, false);
    m_reader->RawScan();

    std::map<quint64, FoundFile> files;
    std::map<quint32, const FoundEntry *> folders;
    CollectModel(files, folders);
    QCOMPARE(int(files.size()), 1);
    QCOMPARE(files.begin()->first, quint64(150));
    QCOMPARE(files.begin()->second.name, QStringLiteral("150.PNG"));
    QCOMPARE(folders.at(files.begin()->second.parentId)->parentId, kCategoryPhotos);
}

QStringList TstFatRawScan::EntryList()
{
    QStringList lines;
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
        QStringList f = {IsFolderEntry(*e) ? QStringLiteral("d") : QStringLiteral("f"), QString::number(e->id),
                         QString::number(e->parentId), QString::number(e->location), QString::number(e->size),
                         QString::fromUtf16(e->name ? e->name : u""), QString::number(ContentTime(*e)),
                         QString::number(e->rawKey), QString::number(e->rawDetail), QString::number(e->detailFlags)};
        if (e->extent)
            for (quint32 v : e->extent->values)
                f << QString::number(v);
        lines << f.join(QLatin1Char(' '));
    }
    return lines;
}

QStringList TstFatRawScan::ScanSamples(int workers, quint32 runSectors, bool removable)
{
    QString image, manifest;
    if (!SampleImage(&image, &manifest))
        return {};
    ClearFoundModel();
    delete m_reader;
    m_reader = new CDosPartition;
    if (m_drive)
        FreeDrive(m_drive);
    m_drive = NewDrive(removable ? DriveKindRemovableDiskImage : DriveKindDiskImage);
    m_drive->SetImagePath(image);
    m_drive->Disk()->SectorUnits = 1;
    m_drive->Disk()->DriveNumber = 255;
    if (!SelectDrive(true))
        return {};
    m_reader->RemovableMedia = removable ? 1 : 0;
    SectorSearchPool::SetWorkerThreads(workers);
    SectorSearchPool::SetRunSectors512(runSectors);
    // The finders read through the sector dispatcher, as in the scan thread.
    gApp.ImageFileMode = 1;
    gApp.ImageFilePath = image;
    m_reader->RawScan();
    gApp.ImageFileMode = 0;
    gApp.ImageFilePath.clear();
    return EntryList();
}

// The real finders over the sample image: any number of workers and any
// run size list the same entries in the same order as the scan on its own
// thread (runs of 7 sectors cut through nearly every sample), the workers'
// finders reading what the runs already hold from memory.
void TstFatRawScan::workersListTheSame_data()
{
    QTest::addColumn<int>("workers");
    QTest::addColumn<quint32>("runSectors");
    QTest::addColumn<bool>("removable");
    QTest::newRow("2 workers") << 2 << 0u << false;
    QTest::newRow("4 workers") << 4 << 0u << false;
    QTest::newRow("8 workers") << 8 << 0u << false;
    QTest::newRow("8 workers, runs of 7 sectors") << 8 << 7u << false;
    QTest::newRow("3 workers, runs of 64 sectors") << 3 << 64u << false;
    QTest::newRow("4 workers, removable media") << 4 << 0u << true;
}

void TstFatRawScan::workersListTheSame()
{
    QFETCH(int, workers);
    QFETCH(quint32, runSectors);
    QFETCH(bool, removable);
    static std::map<bool, QStringList> alone; // by `removable`
    if (!alone.count(removable))
        alone[removable] = ScanSamples(1, 0, removable);
    const QStringList &expected = alone[removable];
    QVERIFY(expected.size() > 40);
    const quint64 heldBefore = RawFileSys::BytesCopiedFromHeld();
    const QStringList listed = ScanSamples(workers, runSectors, removable);
    // The workers' finders read the runs already read from memory.
    QVERIFY(RawFileSys::BytesCopiedFromHeld() > heldBefore);
    QCOMPARE(listed.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(listed[i], expected[i]);
}

// Runs of 16 sectors and files of 16 sectors from sector 10 on: every file
// crosses a run's end, and a signature inside each file (at its fourth
// sector) must not be listed. Sized on the workers or on the scan's thread.
void TstFatRawScan::filesCrossEveryRunEnd_data()
{
    QTest::addColumn<bool>("anyThread");
    QTest::newRow("sized on the workers") << true;
    QTest::newRow("sized in order") << false;
}

void TstFatRawScan::filesCrossEveryRunEnd()
{
    QFETCH(bool, anyThread);
    QList<qint64> starts, expected;
    for (qint64 s = 10; s + 16 <= 400; s += 16) {
        starts << s << s + 3;
        expected << s;
    }
    const QString path = WriteImage(400, starts);
    // Where the finder ran: a finder not registered for any thread only
    // ever on the scan's.
    QThread *scanThread = QThread::currentThread();
    std::atomic<int> onWorkers{0};
    m_finders->Set(kPngId, [scanThread, &onWorkers](const SizeFinderCall &c) {
        if (QThread::currentThread() != scanThread)
            ++onWorkers;
        c.entry->size = 16 * 512;
        *c.skipFlag = 1;
        return true;
    }, anyThread);
    Prepare(path);
    SectorSearchPool::SetRunSectors512(16);
    SectorSearchPool::SetWorkerThreads(4);
    m_reader->RawScan();
    QList<qint64> found;
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
        if (!IsFolderEntry(*e))
            found << qint64(e->location);
    QCOMPARE(found, expected);
    QCOMPARE(onWorkers.load() > 0, anyThread);
}

// Workers pass over the sectors of a file they size, and of a file an
// earlier run's worker sized that runs into their run; where the walk does
// not list that file, the sectors it passed over are looked up in order.
// Each file is its start's count of sectors long (less 100 bytes), with a
// skip. A finder on a worker waits (bounded) until the files listed beside
// it are sized on workers, so that each file is sized before the walk
// reaches its run.
//
// "inside a file of the run before": runs of 16. A (10, 20) runs into run 1,
// whose worker finds B at 20 (12, to its run's end) inside A and passes
// over it; C at 31 lies there, outside A. C (5) runs into run 2, whose worker
// finds E at 35 inside C and passes over it; F at 40 lies there, outside C.
// "reached from the run before": runs of 2048. W (100, 2000) runs into run
// 1, whose worker finds X at 2050 inside W, 4000 long, into run 2; run 2's
// worker, held at V (4106) until X is sized, passes over X's sectors from
// its next look at 5120 on; Y at 5500 lies there.
using Lengths = QMap<qint64, qint64>;
using Waits = QMap<qint64, QList<qint64>>;

void TstFatRawScan::passedOverFileNotListed_data()
{
    QTest::addColumn<quint32>("runSectors");
    QTest::addColumn<Lengths>("sectors");
    QTest::addColumn<Waits>("waits");
    QTest::addColumn<qint64>("imageSectors");
    QTest::addColumn<QList<qint64>>("expected");
    const Lengths inside = {{10, 20}, {20, 12}, {31, 5}, {35, 13}, {40, 4}, {50, 3}};
    const Waits insideWaits = {{10, {20, 35}}};
    const Lengths reached = {{100, 2000}, {2050, 4000}, {4106, 1}, {5500, 10}};
    const Waits reachedWaits = {{100, {2050}}, {4106, {2050}}};
    for (int workers : {1, 4, 8}) {
        const QByteArray n = QByteArray::number(workers);
        QTest::newRow("inside a file of the run before, " + n) << 16u << inside << insideWaits << qint64(64)
                                                                << QList<qint64>{10, 31, 40, 50};
        QTest::newRow("reached from the run before, " + n) << 2048u << reached << reachedWaits << qint64(6144)
                                                            << QList<qint64>{100, 4106, 5500};
    }
}

void TstFatRawScan::passedOverFileNotListed()
{
    QFETCH(quint32, runSectors);
    QFETCH(Lengths, sectors);
    QFETCH(Waits, waits);
    QFETCH(qint64, imageSectors);
    QFETCH(QList<qint64>, expected);
    const int workers = QByteArray(QTest::currentDataTag()).split(' ').last().toInt();
    const QString path = WriteImage(imageSectors, sectors.keys());
    QThread *scanThread = QThread::currentThread();
    std::mutex mutex;
    std::condition_variable sized;
    std::set<qint64> onWorkers;
    const auto allSized = [&](const QList<qint64> &starts) {
        return std::all_of(starts.begin(), starts.end(), [&](qint64 s) { return onWorkers.count(s) > 0; });
    };
    m_finders->Set(kPngId, [&](const SizeFinderCall &c) {
        const bool worker = QThread::currentThread() != scanThread;
        {
            std::unique_lock<std::mutex> lock(mutex);
            if (worker) {
                onWorkers.insert(c.startSector);
                sized.notify_all();
                const QList<qint64> before = waits.value(c.startSector);
                sized.wait_for(lock, std::chrono::seconds(30), [&] { return allSized(before); });
            }
        }
        c.entry->size = quint64(sectors.value(c.startSector, 1)) * 512 - 100;
        *c.skipFlag = 1;
        return true;
    }, true);
    Prepare(path);
    SectorSearchPool::SetRunSectors512(runSectors);
    SectorSearchPool::SetWorkerThreads(workers);
    m_reader->RawScan();
    QList<qint64> found;
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
        if (!IsFolderEntry(*e)) {
            found << qint64(e->location);
            QCOMPARE(e->size, quint64(sectors.value(qint64(e->location))) * 512 - 100);
        }
    QCOMPARE(found, expected);
    if (workers > 1) {
        std::lock_guard<std::mutex> lock(mutex);
        for (const QList<qint64> &w : waits)
            QVERIFY(allSized(w));
    }
}

// A stop seen by a worker while it sizes, or made on the scan's thread as
// a file is listed: the scan ends, its workers joined, and what it listed
// is the beginning of the full list.
void TstFatRawScan::stopWhileWorkersRun_data()
{
    QTest::addColumn<bool>("onWorker");
    QTest::newRow("stop seen by a worker") << true;
    QTest::newRow("stop on the scan's thread") << false;
}

void TstFatRawScan::stopWhileWorkersRun()
{
    QFETCH(bool, onWorker);
    QList<qint64> starts;
    for (qint64 s = 8; s < 4096; s += 32)
        starts << s;
    const QString path = WriteImage(4096, starts);
    m_finders->Set(kPngId, [onWorker](const SizeFinderCall &c) {
        if (onWorker && c.startSector == 2056)
            gApp.ScanStopRequested = 1;
        c.entry->size = 512;
        return true;
    }, true);
    Prepare(path);
    if (!onWorker)
        connect(m_reader, &CDosPartition::FileFoundForPID, this, [] {
            if (gApp.FoundFileCount == 3)
                gApp.ScanStopRequested = 1;
        }, Qt::DirectConnection);
    SectorSearchPool::SetRunSectors512(64);
    SectorSearchPool::SetWorkerThreads(8);
    m_reader->RawScan();
    QVERIFY(gApp.ScanStopRequested != 0);
    QList<qint64> found;
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
        if (!IsFolderEntry(*e))
            found << qint64(e->location);
    QVERIFY(!found.isEmpty());
    QVERIFY(found.size() < starts.size());
    QCOMPARE(found, starts.mid(0, found.size()));
    if (!onWorker)
        QCOMPARE(found.size(), 3);
}

// A pause while workers run: the scan stands in its wait (a resumer gets
// the pause mutex only there), goes on when resumed and lists everything.
void TstFatRawScan::pauseWhileWorkersRun()
{
    QList<qint64> starts;
    for (qint64 s = 8; s < 4096; s += 32)
        starts << s;
    const QString path = WriteImage(4096, starts);
    SetPngFinder(512, false, QString(), true);
    Prepare(path);
    QMutex mutex;
    QWaitCondition wait;
    m_reader->SetPauseWait(&mutex, &wait);
    int parked = 0;
    std::thread resumer;
    connect(m_reader, &CDosPartition::FileFoundForPID, this, [&parked] {
        if (gApp.FoundFileCount == 3 && parked == 0)
            gApp.ScanPaused = 1;
    }, Qt::DirectConnection);
    connect(m_reader, &CDosPartition::ScanPauseChanged, this, [&](bool waiting) {
        if (!waiting || parked++)
            return;
        resumer = std::thread([&] {
            QMutexLocker lock(&mutex);
            gApp.ScanPaused = 0;
            wait.wakeAll();
        });
    }, Qt::DirectConnection);
    SectorSearchPool::SetRunSectors512(64);
    SectorSearchPool::SetWorkerThreads(8);
    mutex.lock();
    m_reader->RawScan();
    mutex.unlock();
    if (resumer.joinable())
        resumer.join();
    m_reader->SetPauseWait(nullptr, nullptr);
    QCOMPARE(parked, 1);
    QList<qint64> found;
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
        if (!IsFolderEntry(*e))
            found << qint64(e->location);
    QCOMPARE(found, starts);
}

QTEST_GUILESS_MAIN(TstFatRawScan)
#include "tst_fat_raw_scan.moc"
