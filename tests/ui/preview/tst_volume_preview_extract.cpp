// Copying found files of NTFS and exFAT volumes for the preview, headless,
// against The Sleuth Kit's icat: resident, plain, sparse, compressed and
// deleted NTFS files on 512- and 4096-byte sectors, a file of a hundred
// runs held through an attribute list, exFAT chains, consecutive clusters
// and deleted files, the files of a former FAT and the records of a former
// NTFS left in an exFAT volume's free clusters (icat of the former image);
// a limit, a stop request of the scan, a preview while an NTFS deep scan
// stands paused, and sources that stay as they were.
#include "core/GlobalApp.h"
#include "fs/fat/CexFAT.h"
#include "fs/fat/QExFatThread.h"
#include "fs/ntfs/NTFileSys.h"
#include "model/FoundEntry.h"
#include "model/FoundModel.h"
#include "tests/saving/SavingSupport.h"
#include "ui/preview/extract/VolumePreviewExtract.h"

#include "FatListingOracle.h"
#include "FixtureRun.h"
#include "HashOracle.h"
#include "NtfsFileOracle.h"
#include "NtfsScanRun.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace savetest;

namespace {

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray Icat(const QString &image, const QString &inode)
{
    return ntfsoracle::RunBytes(QStringLiteral("icat"), {image, inode});
}

struct OracleFile
{
    FoundEntry *entry = nullptr;
    QString inode;
    QString path;
};

// The model's file for each regular file fls lists (NTFS by record number,
// exFAT by path).
QVector<OracleFile> ModelFiles(const QString &image, bool ntfs)
{
    QVector<OracleFile> out;
    if (ntfs) {
        for (const ntfsoracle::OracleFile &f : ntfsoracle::ListFiles(image)) {
            FoundEntry *found = nullptr;
            for (FoundEntry *e : gApp.FoundIdIndex.values(f.inode))
                if (!IsFolderEntry(*e) && e->typeState != kTypeLevelExtension)
                    found = e;
            out.append({found, QString::number(f.inode), f.path});
        }
        return out;
    }
    const QHash<quint32, const FoundEntry *> folders = ModelFolders();
    QHash<QString, FoundEntry *> model;
    for (FoundEntry *e = gApp.FoundListHead; e; e = e->next)
        if (!IsFolderEntry(*e) && e->typeState != kTypeLevelExtension)
            model.insert(ModelPath(e, folders).toLower(), e);
    const QMap<QString, FlsItem> fls = FlsTree(image);
    for (auto it = fls.begin(); it != fls.end(); ++it) {
        if (it->folder || it.key().startsWith(QLatin1Char('$')) || it->size == 0)
            continue;
        out.append({model.value(it.key().toLower()), it->inode, it.key()});
    }
    return out;
}

} // namespace

class TstVolumePreviewExtract : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();
    void filesEqualIcat_data();
    void filesEqualIcat();
    void exfatStopRequest();
    void previewWhileNtfsDeepScanPaused();
    void exfatRemnantsEqualIcat_data();
    void exfatRemnantsEqualIcat();
    void sourcesNeverWritten();

private:
    bool Load(const QString &image, quint32 sectorSize, bool ntfs);

    QTemporaryDir m_dir;
    QMap<QString, QString> m_images; // row name -> image
    QMap<QString, QString> m_skips;
    QHash<QString, QByteArray> m_sums;
    QString m_loaded;
};

void TstVolumePreviewExtract::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The deep scan's signature list (the remnants' scans).
    gApp.Product = ProductDataRecovery;
    gApp.HeaderFilePath = qEnvironmentVariable("SX_HEADER_FILE");
    gApp.LoadFileHeaderRecords();
    QVERIFY(!gApp.ActiveHeaderList.empty());
    for (const char *tool : {"icat", "fls"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP("sleuthkit is needed");
    const auto make = [this](const QString &row, const QString &script, const QStringList &args,
                             const QString &file) {
        const QString dir = m_dir.filePath(row);
        QDir().mkpath(dir);
        int code = 0;
        const QString log = Run(QStringLiteral("bash"), QStringList{FixtureScript(script), dir} + args, &code);
        if (code == 0)
            m_images[row] = dir + QLatin1Char('/') + file;
        else if (code == 77)
            m_skips[row] = log;
        else
            QFAIL(qPrintable(log));
    };
    make(QStringLiteral("ntfs 512"), QStringLiteral("make_ntfs_content.sh"), {QStringLiteral("512")},
         QStringLiteral("ntfs.img"));
    make(QStringLiteral("ntfs 4096"), QStringLiteral("make_ntfs_content.sh"), {QStringLiteral("4096")},
         QStringLiteral("ntfs.img"));
    make(QStringLiteral("ntfs attribute list"), QStringLiteral("make_ntfs_fragmented.sh"),
         {QStringLiteral("48"), QStringLiteral("4"), QStringLiteral("5000")}, QStringLiteral("ntfs.img"));
    QString exfat, log;
    QDir().mkpath(m_dir.filePath(QStringLiteral("exfat")));
    const int code = MakeExFatImage(m_dir.filePath(QStringLiteral("exfat")), &exfat, &log);
    if (code == 0)
        m_images[QStringLiteral("exfat")] = exfat;
    else if (code == 77)
        m_skips[QStringLiteral("exfat")] = log;
    else
        QFAIL(qPrintable(log));
    for (const QString &image : m_images)
        m_sums.insert(image, FileSha256(image));
}

void TstVolumePreviewExtract::cleanup()
{
    QCOMPARE(int(gApp.PreviewExtractBusy), 0);
    QCOMPARE(int(gApp.PreviewReadActive), 0);
    gApp.ScanStopRequested = 0;
}

void TstVolumePreviewExtract::cleanupTestCase()
{
    ClearFoundModel();
    FreeGlobalDriveList();
    gApp.SelectedDrive = nullptr;
    DeleteExFatReader();
    DeleteNtfsReader();
}

bool TstVolumePreviewExtract::Load(const QString &image, quint32 sectorSize, bool ntfs)
{
    if (m_loaded == image)
        return true;
    m_loaded.clear();
    if (!(ntfs ? LoadNtfsImage(image, sectorSize) : LoadExFatImage(image, sectorSize)))
        return false;
    m_loaded = image;
    return true;
}

void TstVolumePreviewExtract::filesEqualIcat_data()
{
    QTest::addColumn<QString>("fs");
    QTest::addColumn<quint32>("sectorSize");
    QTest::addColumn<bool>("ntfs");
    QTest::newRow("ntfs 512") << QStringLiteral("ntfs 512") << 512u << true;
    QTest::newRow("ntfs 4096") << QStringLiteral("ntfs 4096") << 4096u << true;
    QTest::newRow("ntfs attribute list") << QStringLiteral("ntfs attribute list") << 512u << true;
    QTest::newRow("exfat") << QStringLiteral("exfat") << 512u << false;
}

// Every file fls lists: the temporary file holds icat's bytes (a resident
// file exactly its value), and a limit of 100 bytes gives icat's first 100.
void TstVolumePreviewExtract::filesEqualIcat()
{
    QFETCH(QString, fs);
    QFETCH(quint32, sectorSize);
    QFETCH(bool, ntfs);
    if (!m_images.contains(fs))
        QSKIP(qPrintable(m_skips.value(fs)));
    const QString image = m_images.value(fs);
    QVERIFY(Load(image, sectorSize, ntfs));
    const QVector<OracleFile> files = ModelFiles(image, ntfs);
    QVERIFY(!files.isEmpty());
    int deleted = 0;
    int index = 0;
    for (const OracleFile &f : files) {
        QVERIFY2(f.entry, qPrintable(f.path));
        // The large folder's thousands of small files are alike: every file
        // of more than a cluster (the fragmented ones) and every 50th of the
        // rest keep the row's point at a tenth of the icat runs.
        if (files.size() > 1000 && f.entry->size <= 4096 && index++ % 50 != 0)
            continue;
        const QByteArray expected = Icat(image, f.inode);
        QCOMPARE(qint64(f.entry->size), qint64(expected.size()));
        deleted += IsDeletedEntry(*f.entry);
        const QString name = QFileInfo(f.path).fileName();
        const QString path = ntfs ? ExtractNtfsFileForPreview(*gApp.NtfsReader, *f.entry, qint64(f.entry->size), name)
                                  : ExtractExFatFileForPreview(*gApp.ExFatReader, *f.entry, qint64(f.entry->size), name);
        QVERIFY2(ReadAll(path) == expected, qPrintable(f.path));
        QFile::remove(path);
        const QString head = ntfs ? ExtractNtfsFileForPreview(*gApp.NtfsReader, *f.entry, 100, name)
                                  : ExtractExFatFileForPreview(*gApp.ExFatReader, *f.entry, 100, name);
        QVERIFY2(ReadAll(head) == expected.left(100), qPrintable(f.path));
        QFile::remove(head);
    }
    if (fs != QLatin1String("ntfs attribute list"))
        QVERIFY(deleted > 0);
}

// A stop request of the scan ends the exFAT copy: the file stays short.
void TstVolumePreviewExtract::exfatStopRequest()
{
    const QString fs = QStringLiteral("exfat");
    if (!m_images.contains(fs))
        QSKIP(qPrintable(m_skips.value(fs)));
    QVERIFY(Load(m_images.value(fs), 512, false));
    const QVector<OracleFile> files = ModelFiles(m_images.value(fs), false);
    QVERIFY(!files.isEmpty() && files.first().entry);
    FoundEntry *e = files.first().entry;
    gApp.ScanStopRequested = 1;
    const QString path = ExtractExFatFileForPreview(*gApp.ExFatReader, *e, qint64(e->size), QStringLiteral("x.bin"));
    QVERIFY(QFileInfo::exists(path));
    QVERIFY(QFileInfo(path).size() < qint64(e->size));
    QFile::remove(path);
}

// An NTFS deep scan paused while it lists the volume's records: once the
// scan thread says it stands still, the files found so far are copied as
// icat gives them; resumed, the scan ends with the listing of a scan that
// was never paused.
void TstVolumePreviewExtract::previewWhileNtfsDeepScanPaused()
{
    const QString fs = QStringLiteral("ntfs attribute list");
    if (!m_images.contains(fs))
        QSKIP(qPrintable(m_skips.value(fs)));
    const QString image = m_images.value(fs);
    m_loaded.clear();
    gApp.ScanCategoryFlags.fill(0);
    gApp.ScanCategoryFlags[0] = 1;
    // The image is the only drive, and the model starts empty, as the page
    // starts a scan.
    const auto selectImage = [&image] {
        FreeGlobalDriveList();
        gApp.DriveList = gApp.DriveListTail = gApp.SelectedDrive = NtfsVolumeImageDrive(image, 512);
        ClearFoundModel();
    };
    selectImage();
    EnsureNtfsReader();
    {
        QNTFSThread plain;
        plain.StartScan(1);
        QVERIFY(plain.wait(300000));
    }
    const Listing unpaused = ModelListing();
    QVERIFY2(unpaused.size() > 1000, qPrintable(QString::number(unpaused.size())));

    QHash<QString, QString> inodes; // name -> inode (the names are unique here)
    for (const ntfsoracle::OracleFile &f : ntfsoracle::ListFiles(image))
        inodes.insert(f.path.section(QLatin1Char('/'), -1), QString::number(f.inode));
    selectImage();
    NTFileSys *reader = EnsureNtfsReader();
    QNTFSThread thread;
    QSignalSpy parked(&thread, &ReaderThread::ScanPauseChanged);
    // Paused from the scan's own thread in the middle of the records' list,
    // so that the scan cannot end before it stands still.
    std::atomic<bool> asked{false};
    const QMetaObject::Connection pause = connect(reader, &NTFileSys::ProcessInfo, reader, [&](const QString &text) {
        if (!asked && text.startsWith(QLatin1String("Processing existing files "))
            && !text.startsWith(QLatin1String("Processing existing files 0 "))) {
            asked = true;
            gApp.ScanPaused = 1;
        }
    }, Qt::DirectConnection);
    thread.StartScan(1);
    // The spy counts in the scan's thread, after the parked state is set:
    // wait for its count, not only for the state.
    QVERIFY(QTest::qWaitFor([&] { return !parked.isEmpty() || thread.isFinished(); }, 300000));
    disconnect(pause);
    QVERIFY2(thread.Parked(), "the scan ended without standing still at the pause");
    QVERIFY(!parked.isEmpty() && parked.first().at(0).toBool());

    int compared = 0;
    for (FoundEntry *e = gApp.FoundListHead; e && compared < 40; e = e->next) {
        if (IsFolderEntry(*e) || e->typeState == kTypeLevelExtension || !e->name || e->size == 0)
            continue;
        const QString name = QString::fromUtf16(e->name);
        if (!inodes.contains(name) || name.startsWith(QLatin1Char('$')))
            continue;
        const QString path = ExtractNtfsFileForPreview(*reader, *e, qint64(e->size), name);
        QVERIFY2(ReadAll(path) == Icat(image, inodes.value(name)), qPrintable(name));
        QFile::remove(path);
        QCOMPARE(int(gApp.PreviewExtractBusy), 0);
        ++compared;
    }
    QVERIFY2(compared > 0, "nothing was found before the pause");
    QVERIFY(thread.Parked());

    gApp.ScanPaused = 0;
    thread.WaitCondition.wakeAll();
    QVERIFY(thread.wait(300000));
    QVERIFY(!thread.Parked());
    QVERIFY(!parked.last().at(0).toBool());
    QCOMPARE(ModelListing(), unpaused);
    QCOMPARE(FileSha256(image), m_sums.value(image));
}

void TstVolumePreviewExtract::exfatRemnantsEqualIcat_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("former"); // the image before the reformat
    QTest::addColumn<int>("fsKind");
    QTest::newRow("FAT files") << QStringLiteral("fat") << QStringLiteral("f.img") << int(FsFat);
    QTest::newRow("NTFS records") << QStringLiteral("ntfs") << QStringLiteral("n.img") << int(FsNtfs);
}

// After a reformat, the deep scan's finds of the former file system: each
// copy equals icat of the file on the former image.
void TstVolumePreviewExtract::exfatRemnantsEqualIcat()
{
    QFETCH(QString, kind);
    QFETCH(QString, former);
    QFETCH(int, fsKind);
    const QString dir = m_dir.filePath(QStringLiteral("remnants-") + kind);
    QDir().mkpath(dir);
    QString error;
    if (!RunFixtureScript(QStringLiteral("make_exfat_remnants.sh"), {dir, kind}, 300000, &error)) {
        if (!QFile::exists(dir + QStringLiteral("/e.img")))
            QSKIP(qPrintable(error));
        QFAIL(qPrintable(error));
    }
    const QString before = dir + QLatin1Char('/') + former;
    const QString after = dir + QStringLiteral("/e.img");
    const QByteArray afterSum = FileSha256(after);
    // The former files by name (their names are unique there).
    QHash<QString, QString> inodes;
    const QMap<QString, FlsItem> fls = FlsTree(before);
    for (auto it = fls.begin(); it != fls.end(); ++it)
        if (!it->folder)
            inodes.insert(it.key().section(QLatin1Char('/'), -1), it->inode);

    m_loaded.clear();
    EnsureExFatReader();
    ImageDrive(after, 1, FileSysExFat);
    ClearFoundModel();
    gApp.ScanCategoryFlags.fill(0);
    gApp.ScanCategoryFlags[0] = 1;
    gApp.ScanStopRequested = 0;
    QExFatThread thread;
    thread.StartScan(1);
    QVERIFY(thread.wait(300000));
    int compared = 0;
    for (FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
        if (IsFolderEntry(*e) || e->fsKind != fsKind || !e->name)
            continue;
        const QString name = QString::fromUtf16(e->name);
        if (!inodes.contains(name) || name.startsWith(QLatin1Char('$')))
            continue;
        const QByteArray expected = Icat(before, inodes.value(name));
        const QString path = ExtractExFatFileForPreview(*gApp.ExFatReader, *e, qint64(e->size), name);
        QVERIFY2(ReadAll(path) == expected, qPrintable(name));
        QFile::remove(path);
        ++compared;
    }
    QVERIFY2(compared >= 3, qPrintable(QString::number(compared)));
    QCOMPARE(FileSha256(after), afterSum);
}

void TstVolumePreviewExtract::sourcesNeverWritten()
{
    for (auto it = m_sums.cbegin(); it != m_sums.cend(); ++it)
        QCOMPARE(FileSha256(it.key()), it.value());
}

QTEST_GUILESS_MAIN(TstVolumePreviewExtract)
#include "tst_volume_preview_extract.moc"
