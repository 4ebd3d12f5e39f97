// The journal pass in whole scans of real NTFS images (mkntfs, ntfs-3g,
// make_ntfs_journal.sh): the $LogFile runs against istat, a blank journal
// (ntfs-3g writes none) that gives nothing back, the setting that turns the
// pass off, and a journal holding a truncate (make_logfile.py) from which
// the deleted JPEG's runs, size and content come back: runs as istat showed
// them before the record was blanked, content with the sha256 taken before
// deletion. 512- and 4096-byte sectors, quick and deep scans.
#include "core/GlobalApp.h"
#include "fs/ntfs/NTFileSys.h"
#include "model/FoundModel.h"
#include "core/StartupChoices.h"
#include "platform/Platform.h"

#include "FakePlatform.h"
#include "NtfsExtents.h"
#include "NtfsScanRun.h"
#include "ScanCategories.h"
#include "TestPaths.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

namespace {

Extents IstatExtents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? ExtentsFromIstat(QString::fromUtf8(f.readAll())) : Extents{};
}

Extents LogFileExtents(const NTFileSys &reader)
{
    Extents out;
    for (const LogFileRun *r = reader.LogFileRunHead; r; r = r->next)
        AddExtent(out, qint64(r->firstCluster), quint64(r->lastOffset) + 1);
    return out;
}

Extents NodeExtents(const NtfsEmptyDeletedFile &f)
{
    return ExtentsFromRuns(QByteArray(reinterpret_cast<const char *>(f.runRecords), int(f.runRecordBlockSize)), false);
}

FoundEntry *FileNamed(const QString &name)
{
    for (FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
        if (e->fsKind == FsNtfs && !IsFolderEntry(*e) && e->name && QString::fromUtf16(e->name) == name)
            return e;
    }
    return nullptr;
}

const NtfsEmptyDeletedFile *NodeOf(const NTFileSys &reader, const FoundEntry *e)
{
    for (const NtfsEmptyDeletedFile *f = reader.EmptyDeletedHead; f; f = f->next) {
        if (e && f->id == e->id)
            return f;
    }
    return nullptr;
}

} // namespace

class TstNtfsJournalImage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void blankJournal_data();
    void blankJournal();
    void journalOff();
    void journalGivesFileBack_data();
    void journalGivesFileBack();
    void stopRequested();

private:
    QString Folder(int sector) const { return m_dir.filePath(QString::number(sector)); }
    QTemporaryDir m_dir;
    fakes::MemorySettingsProvider m_settings;
    std::unique_ptr<platform::ScopedSettings> m_scoped;
};

void TstNtfsJournalImage::initTestCase()
{
    for (int sector : {512, 4096}) {
        QDir().mkpath(Folder(sector));
        QProcess make;
        make.start(QStringLiteral("bash"), {FixtureScript(QStringLiteral("make_ntfs_journal.sh")), Folder(sector),
                                            QString::number(sector)});
        QVERIFY(make.waitForFinished(-1));
        if (make.exitCode() == 77)
            QSKIP(qPrintable(QStringLiteral("fixture not buildable here: ") + make.readAllStandardError()));
        QVERIFY2(make.exitCode() == 0, make.readAllStandardError().constData());
    }
    m_scoped.reset(new platform::ScopedSettings(&m_settings));
    gApp.SettingsRegPath = ProductKeyPath(ProductDataRecovery);
}

void TstNtfsJournalImage::init()
{
    m_settings.stores.clear();
    ClearFoundModel();
    ChooseEveryCategory();
}

void TstNtfsJournalImage::cleanupTestCase()
{
    DeleteNtfsReader();
    m_scoped.reset();
}

void TstNtfsJournalImage::blankJournal_data()
{
    QTest::addColumn<int>("sector");
    QTest::addColumn<bool>("deep");
    QTest::newRow("512-byte sectors, quick") << 512 << false;
    QTest::newRow("4096-byte sectors, quick") << 4096 << false;
    QTest::newRow("512-byte sectors, deep") << 512 << true;
}

// ntfs-3g leaves the journal 0xFF: the walk finds nothing, and every emptied
// deleted file is marked as looked up in the journal with size 0.
void TstNtfsJournalImage::blankJournal()
{
    QFETCH(int, sector);
    QFETCH(bool, deep);
    NTFileSys *reader = ScanNtfsThroughThread(Folder(sector) + QStringLiteral("/blank.img"), deep, quint32(sector));
    QCOMPARE(LogFileExtents(*reader), IstatExtents(Folder(sector) + QStringLiteral("/journal.runs")));
    for (const char *name : {"photo.jpg", "other.bin", "note.txt"}) {
        FoundEntry *e = FileNamed(QLatin1String(name));
        QVERIFY2(e, name);
        QVERIFY2(NodeOf(*reader, e), name);
        QCOMPARE(e->size, quint64(0));
        QCOMPARE(int(e->journalSize), 1);
        QCOMPARE(NodeOf(*reader, e)->runRecordCount, 0u);
    }
    QVERIFY(!gApp.RunListBuffer);
}

// "NTJournalOff": the journal is not even looked for.
void TstNtfsJournalImage::journalOff()
{
    m_settings.Open(platform::SettingsLocationForRegistryPath(gApp.SettingsRegPath))
        ->SetValue(QStringLiteral("NTJournalOff"), true);
    NTFileSys *reader = ScanNtfsThroughThread(Folder(512) + QStringLiteral("/journal.img"), false);
    QCOMPARE(int(reader->LogFileLookedUp), 0);
    QVERIFY(!reader->LogFileRunHead);
    FoundEntry *photo = FileNamed(QStringLiteral("photo.jpg"));
    QVERIFY(photo);
    QCOMPARE(photo->size, quint64(0));
    QCOMPARE(int(photo->journalSize), 0);
}

void TstNtfsJournalImage::journalGivesFileBack_data()
{
    QTest::addColumn<int>("sector");
    QTest::addColumn<bool>("deep");
    QTest::newRow("512-byte sectors, quick") << 512 << false;
    QTest::newRow("4096-byte sectors, quick") << 4096 << false;
    QTest::newRow("512-byte sectors, deep") << 512 << true;
    QTest::newRow("4096-byte sectors, deep") << 4096 << true;
}

void TstNtfsJournalImage::journalGivesFileBack()
{
    QFETCH(int, sector);
    QFETCH(bool, deep);
    const QString folder = Folder(sector);
    QFile facts(folder + QStringLiteral("/photo.json"));
    QVERIFY(facts.open(QIODevice::ReadOnly));
    const quint64 size = QJsonDocument::fromJson(facts.readAll()).object().value(QStringLiteral("size")).toVariant().toULongLong();
    QFile sums(folder + QStringLiteral("/files.txt"));
    QVERIFY(sums.open(QIODevice::ReadOnly));
    const QByteArray written = sums.readAll().split('\n').first().left(64);

    QSignalSpy buttons(EnsureNtfsReader(), &FileSystemReader::StopProcess);
    NTFileSys *reader = ScanNtfsThroughThread(folder + QStringLiteral("/journal.img"), deep, quint32(sector));
    // Stop and Pause are off while the journal is walked, and on again (the
    // deep scan's geometry phase switches them before).
    QVERIFY(buttons.count() >= 2);
    QCOMPARE(buttons.at(buttons.count() - 2).at(0).toInt(), 0);
    QCOMPARE(buttons.at(buttons.count() - 1).at(0).toInt(), 1);
    FoundEntry *photo = FileNamed(QStringLiteral("photo.jpg"));
    QVERIFY(photo);
    QCOMPARE(int(photo->journalSize), 1);
    QCOMPARE(photo->size, size);
    const NtfsEmptyDeletedFile *node = NodeOf(*reader, photo);
    QVERIFY(node);
    QCOMPARE(NodeExtents(*node), IstatExtents(folder + QStringLiteral("/photo.runs")));

    // Read through the rebuilt runs, the file is the one that was deleted.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const QByteArray runs(reinterpret_cast<const char *>(node->runRecords), int(node->runRecordBlockSize));
    const ContentFeedResult fed = reader->WalkRunContent(runs, false, photo->size, [&](const quint8 *data, quint32 bytes) {
        hash.addData(reinterpret_cast<const char *>(data), int(bytes));
        return true;
    }, true);
    QVERIFY(fed.Whole());
    QCOMPARE(hash.result().toHex(), written);

    // The file without journal records keeps size 0.
    FoundEntry *other = FileNamed(QStringLiteral("other.bin"));
    QVERIFY(other);
    QCOMPARE(other->size, quint64(0));
    QCOMPARE(int(other->journalSize), 1);
}

// A stop request ends the pass: nothing is published, the lists are freed
// and Stop and Pause come back.
void TstNtfsJournalImage::stopRequested()
{
    NTFileSys *reader = ScanNtfsThroughThread(Folder(512) + QStringLiteral("/journal.img"), false);
    FoundEntry *photo = FileNamed(QStringLiteral("photo.jpg"));
    QVERIFY(photo && photo->size != 0);
    NtfsEmptyDeletedFile *node = const_cast<NtfsEmptyDeletedFile *>(NodeOf(*reader, photo));
    QVERIFY(node);
    delete[] node->runRecords;
    node->runRecords = nullptr;
    node->runRecordCount = node->runRecordBlockSize = 0;
    node->size = 0;
    photo->size = 0;
    photo->journalSize = 0;
    const quint64 total = gApp.FoundTotalBytes;

    QSignalSpy buttons(reader, &FileSystemReader::StopProcess);
    gApp.ScanStopRequested = 1;
    reader->RecoverSizesFromLogFile();
    gApp.ScanStopRequested = 0;
    QCOMPARE(buttons.count(), 2);
    QCOMPARE(buttons.at(1).at(0).toInt(), 1);
    QCOMPARE(photo->size, quint64(0));
    QCOMPARE(int(photo->journalSize), 0);
    QCOMPARE(node->runRecordCount, 0u);
    QCOMPARE(gApp.FoundTotalBytes, total);
    QVERIFY(!gApp.RunListBuffer);
}

QTEST_GUILESS_MAIN(TstNtfsJournalImage)
#include "tst_ntfs_journal_image.moc"
