// Keeping a scan in a scan-information file: the writer's choice by the
// scanned drive, progress and the records that are kept, two saves of one
// scan, every failure (nothing kept, an older file untouched, a sentence for
// the page), a kept scan loaded again after disks came and went (checked and
// read on its own disk), and real FAT, exFAT and NTFS images scanned by
// bench/scan_image and saved, checked against The Sleuth Kit and dd.
#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "disk/DriveList.h"
#include "disk/DriveListThread.h"
#include "disk/DriveRecords.h"
#include "disk/SectorAccess.h"
#include "fs/ext_btrfs/BTRFS.h"
#include "fs/ext_btrfs/LinuxFileSys.h"
#include "fs/fat/DosPartition.h"
#include "fs/fat/DosScanInfo.h"
#include "fs/fat/ExFatScanInfo.h"
#include "fs/hfs_apfs/MacFileSys.h"
#include "fs/hfs_apfs/QAPFS.h"
#include "fs/logical_image/CloudFileSys.h"
#include "fs/ntfs/ScanInfoHeader.h"
#include "model/FoundEntry.h"
#include "saving/QSavingFilesThread.h"
#include "saving/SaveDestination.h"
#include "saving/ScanInfoFormat.h"
#include "saving/ThreadForSavingScanInfo.h"
#include "ui/preview/extract/FatPreviewExtract.h"
#include "ui/preview/extract/VolumePreviewExtract.h"
#include "fs/common/VolumeMarks.h"
#include "CloneLoopDevices.h"
#include "FakePlatform.h"
#include "FileBytes.h"
#include "FixtureRun.h"
#include "ScanInfoSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace O = ScanInfoOffset;
using namespace scaninfotest;

// fls -r -p in the same form; a deleted FAT name has lost its first
// character on both sides and is compared without it.
QStringList FlsTree(const QString &image, bool fatNames)
{
    QStringList out;
    const QString text =
        RunProgram(QStringLiteral("fls"), {QStringLiteral("-r"), QStringLiteral("-p"), QStringLiteral("-l"), image});
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList f = line.split(QLatin1Char('\t'));
        if (f.size() < 8 || line.startsWith(QLatin1Char('v')) || line.startsWith(QLatin1Char('V')))
            continue;
        const bool folder = f[0].startsWith(QLatin1Char('d'));
        const bool deleted = f[0].contains(QLatin1Char('*'));
        out << QStringLiteral("%1\t%2\t%3\t%4")
                   .arg(deleted ? 1 : 0)
                   .arg(folder ? QLatin1Char('d') : QLatin1Char('f'))
                   .arg(folder ? 0 : f[6].toLongLong())
                   .arg(f[1]);
    }
    if (fatNames)
        for (QString &line : out)
            if (line.startsWith(QLatin1Char('1'))) {
                const int slash = line.lastIndexOf(QLatin1Char('/'));
                const int tab = line.lastIndexOf(QLatin1Char('\t'));
                line.remove(qMax(slash, tab) + 1, 1);
            }
    out.sort();
    return out;
}

QStringList WithoutDeletedFirstChar(QStringList lines)
{
    for (QString &line : lines)
        if (line.startsWith(QLatin1Char('1'))) {
            const int slash = line.lastIndexOf(QLatin1Char('/'));
            const int tab = line.lastIndexOf(QLatin1Char('\t'));
            line.remove(qMax(slash, tab) + 1, 1);
        }
    lines.sort();
    return lines;
}

// The first number after `label` in text.
qint64 NumberAfter(const QString &text, const QString &label)
{
    const int at = text.indexOf(label);
    if (at < 0)
        return -1;
    QRegularExpression number(QStringLiteral("\\d+"));
    const QRegularExpressionMatch m = number.match(text, at + label.size());
    return m.hasMatch() ? m.captured().toLongLong() : -1;
}

// Absolute (first cluster, length) runs of an 18-byte run list.
QList<QPair<qint64, qint64>> DecodeRuns(const QByteArray &runs)
{
    QList<QPair<qint64, qint64>> out;
    qint64 current = 0;
    for (int at = 0; at + kMftRunBytes <= runs.size(); at += kMftRunBytes) {
        const char *r = runs.constData() + at;
        const quint32 length = ReadLittleEndian32(r + 8);
        const quint32 field = ReadLittleEndian32(r + 12);
        const quint8 size = quint8(r[16]);
        const quint8 tag = quint8(r[17]);
        if (tag == 'S') {
            current = field;
        } else if (size > 0) {
            const int shift = 64 - 8 * size;
            current += (qint64(quint64(field) << shift)) >> shift;
        }
        out << qMakePair(current, qint64(length));
    }
    return out;
}

} // namespace

class TestScanInfoSave : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void writerByDrive_data();
    void writerByDrive();
    void progressAndStoredRecords_data();
    void progressAndStoredRecords();
    void twoSavesDifferOnlyInDate();
    void writesPastTheCacheGiveTheSameFile();
    void fileReadAsBytesParse_data();
    void fileReadAsBytesParse();
    void failuresKeepNothing_data();
    void failuresKeepNothing();
    void stopKeepsNothing();
    void driveGoneSaysWhy();
    void refreshFindsScannedDriveAgain_data();
    void refreshFindsScannedDriveAgain();
    void keepsTheVolumesMarks_data();
    void keepsTheVolumesMarks();
    void commandLineResumeAmongLookAlikes();
    void resumedScanFollowsItsDisk_data();
    void resumedScanFollowsItsDisk();
    void raidSetNotKept();
    void otherFileSystemsWithoutTheirScan_data();
    void otherFileSystemsWithoutTheirScan();
    void fatImagesAgainstSleuthKit_data();
    void fatImagesAgainstSleuthKit();
    void exFatImage();
    void ntfsImageAgainstSleuthKit_data();
    void ntfsImageAgainstSleuthKit();

private:
    // The volumes of make_volume_marks.sh (made once); empty when a tool is missing.
    QString VolumeMarksFixture();
    // A FAT scan of the whole-disk volume on `node` (a file or a loop device
    // of `bytes`) kept in `path` by the program's writer, listed as the drive
    // list lists it, with the volume's geometry; read through the BitLocker
    // layer when `bitLocker`. The status lines of the save.
    QStringList KeepFatScan(const QString &node, qint64 bytes, bool bitLocker, const QString &path);

    QTemporaryDir m_dir;
    QString m_tool;
    bool m_fatBuilt = false;
};

void TestScanInfoSave::initTestCase()
{
    QVERIFY(m_dir.isValid());
    gApp.Product = ProductDataRecovery;
    m_tool = qEnvironmentVariable("SX_SCAN_IMAGE");
}

void TestScanInfoSave::init()
{
    gApp.ScanStopRequested = 0;
    gApp.ScanInfoStored = 0;
    CDosPartition *fat = EnsureFatReader();
    fat->FatSize = 0;
    fat->SectorUnits = 1;
    fat->SetSourcePathText(QStringLiteral("/images/vol.img"));
    SelectVolume(FileSysFat);
}

void TestScanInfoSave::cleanupTestCase()
{
    FreeGlobalDriveList();
    gApp.SelectedDrive = nullptr;
    DeleteFatReader();
}

void TestScanInfoSave::writerByDrive_data()
{
    QTest::addColumn<quint8>("driveKind");
    QTest::addColumn<quint8>("fileSysKind");
    QTest::addColumn<quint8>("fsCode");
    QTest::addColumn<quint32>("units");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<quint8>("expectKind");
    QTest::newRow("NTFS volume, 4096-byte sectors") << quint8(1) << quint8(FileSysNtfs) << quint8(7) << 8u << true
                                                   << quint8(FileSysNtfs);
    QTest::newRow("volume typed RAW is saved as FAT") << quint8(1) << quint8(FileSysNtfs) << quint8(4) << 1u << true
                                                      << quint8(FileSysFat);
    QTest::newRow("exFAT volume image") << quint8(7) << quint8(FileSysExFat) << quint8(3) << 1u << true
                                        << quint8(FileSysExFat);
    QTest::newRow("fixed disk") << quint8(0) << quint8(0) << quint8(0) << 8u << true << quint8(FileSysFat);
    QTest::newRow("disk image") << quint8(6) << quint8(0) << quint8(0) << 1u << true << quint8(FileSysFat);
    QTest::newRow("raw volume keeps the previous") << quint8(15) << quint8(0) << quint8(0) << 1u << false
                                                   << quint8(0);
}

void TestScanInfoSave::writerByDrive()
{
    QFETCH(quint8, driveKind);
    QFETCH(quint8, fileSysKind);
    QFETCH(quint8, fsCode);
    QFETCH(quint32, units);
    QFETCH(bool, taken);
    QFETCH(quint8, expectKind);
    Drive *d = NewDrive(driveKind);
    if (VolumeRecord *v = d->Volume()) {
        v->FileSysKind = fileSysKind;
        v->FsCode = fsCode;
        v->SectorUnits = units;
    } else if (DiskRecord *disk = d->Disk()) {
        disk->SectorUnits = units;
    }
    quint8 kind = 0;
    quint32 gotUnits = 0;
    QCOMPARE(ThreadForSavingScanInfo::SaveKindOfDrive(d, kind, gotUnits), taken);
    if (taken) {
        QCOMPARE(kind, expectKind);
        QCOMPARE(gotUnits, units);
    }
    FreeDrive(d);
}

void TestScanInfoSave::progressAndStoredRecords_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<unsigned long>>("progress");
    QTest::newRow("root only") << 1 << QList<unsigned long>{1, 2};
    QTest::newRow("120 entries") << 120 << QList<unsigned long>{1, 2, 50, 100};
}

// Progress 1 and 2, then every 50th record; one record per kept entry:
// a File Type category folder and an entry without the file bit are left out.
void TestScanInfoSave::progressAndStoredRecords()
{
    QFETCH(int, count);
    QFETCH(QList<unsigned long>, progress);
    HandModel model(count);
    int kept = count;
    if (count > 3) {
        model.entries[1].attributes = kAttrFolder;
        model.entries[1].typeParentId = 0x801E7D49; // a category folder of the File Type view
        model.entries[2].attributes = 0;
        kept -= 2;
    }
    const QString path = m_dir.filePath(QStringLiteral("progress.dat"));
    const SaveRun run = Save(path);
    QCOMPARE(run.status, QStringList());
    QCOMPARE(run.maximum, QList<unsigned long>{static_cast<unsigned long>(count)});
    QCOMPARE(run.progress, progress);
    QCOMPARE(run.completed, QList<unsigned int>{7});
    QVERIFY(run.aborted.isEmpty());
    QCOMPARE(int(gApp.ScanInfoStored), 1);
    QVERIFY(!gScanInfo.EntryWriteCursor);

    const QByteArray bytes = ReadAll(path);
    const ScanInfoImage image = ParseScanInfoFile(bytes.constData(), bytes.size());
    QVERIFY2(!image.damaged, qPrintable(image.problem));
    QCOMPARE(image.FileSysKind(), quint8(FileSysFat));
    QCOMPARE(ReadLittleEndian32(image.header.constData() + O::EntryCount), quint32(count));
    QCOMPARE(ReadLittleEndian32(image.header.constData() + O::DataVersion), kScanInfoBuildVersion);
    QCOMPARE(int(image.drives.size()), 1);
    QVERIFY(image.selected);
    QCOMPARE(image.selected->Kind, quint8(DriveKindVolumeImage));
    QCOMPARE(int(image.entries.size()), kept);
    QCOMPARE(image.entries.front().entry.id, 2u);
    if (count > 3) {
        QCOMPARE(image.entries[1].entry.id, 5u);
        QCOMPARE(QString::fromStdU16String(image.entries.back().name), QStringLiteral("FILE%1.TXT").arg(count - 1));
    }
    FatScanInfoHeader h;
    QString why;
    QVERIFY2(ParseFatScanInfoHeader(image.header.constData(), image.header.size(), h, &why), qPrintable(why));
    QCOMPARE(Utf16FieldText(h.source.sourcePath, 260), QStringLiteral("/images/vol.img"));
    QCOMPARE(h.source.driveKind, quint8(DriveKindVolumeImage));
    QCOMPARE(h.source.inImage, quint8(1));
}

// Two saves of one scan differ only in the date text; saving over an
// existing file replaces it. A BitLocker volume's record is stored without
// its unlock context, the live record keeps it.
void TestScanInfoSave::fileReadAsBytesParse_data()
{
    QTest::addColumn<int>("dropped"); // bytes cut off the file's end
    QTest::newRow("whole") << 0;
    QTest::newRow("cut in the last record's extent") << 1;
    QTest::newRow("cut in the last record's fields") << 150;
    QTest::newRow("cut after a record's length byte") << 170; // "FILE39999.TXT": 171 bytes
}

// A saved file of several MiB read from the file a window at a time gives
// the head, the records and the cut that parsing all of its bytes gives.
void TestScanInfoSave::fileReadAsBytesParse()
{
    QFETCH(int, dropped);
    HandModel model(40000);
    const QString path = m_dir.filePath(QStringLiteral("windows.dat"));
    QCOMPARE(Save(path).status, QStringList());
    QByteArray bytes = ReadAll(path);
    QVERIFY(bytes.size() > 5 << 20);
    bytes.chop(dropped);
    QVERIFY(WriteAll(path, bytes));
    ScanInfoImage parsed = ParseScanInfoFile(bytes.constData(), bytes.size());
    QVERIFY2(!parsed.damaged, qPrintable(parsed.problem));
    QCOMPARE(parsed.entriesCut, dropped != 0);
    QCOMPARE(int(parsed.entries.size()), dropped == 0 ? 40000 : 39999);

    ScanInfoImage read;
    QString error;
    QVERIFY(ReadScanInfoFile(path, read, &error));
    QVERIFY(read.entries.empty());
    QCOMPARE(read.header, parsed.header);
    QCOMPARE(read.sourceBlock, parsed.sourceBlock);
    QVERIFY(read.selected && read.selected->Volume());
    QCOMPARE(read.drives.size(), parsed.drives.size());
    QVERIFY(read.EntryRecordsAtMost() >= parsed.entries.size());
    QVERIFY(read.EntryRecordsAtMost() <= quint64(bytes.size()) / 129);
    LoadedFoundEntry e;
    size_t n = 0;
    while (read.NextEntry(e)) {
        QVERIFY(n < parsed.entries.size());
        const LoadedFoundEntry &want = parsed.entries[n++];
        QCOMPARE(e.entry.id, want.entry.id);
        QCOMPARE(e.entry.size, want.entry.size);
        QVERIFY(e.name == want.name);
        QCOMPARE(bool(e.extent), bool(want.extent));
    }
    QCOMPARE(n, parsed.entries.size());
    QCOMPARE(read.entriesCut, parsed.entriesCut);
    QVERIFY(!read.NextEntry(e));
}

void TestScanInfoSave::twoSavesDifferOnlyInDate()
{
    HandModel model(40);
    Drive *d = gApp.SelectedDrive;
    d->Kind = DriveKindVolume;
    d->Volume()->BitLocker = 1;
    std::memset(d->Volume()->BitLockerContext, 0x5A, sizeof d->Volume()->BitLockerContext);
    const QString first = m_dir.filePath(QStringLiteral("first.dat"));
    const QString second = m_dir.filePath(QStringLiteral("second.dat"));
    QVERIFY(WriteAll(second, QByteArray(100000, 'x')));
    Save(first);
    QTest::qWait(1100); // another second in the date text
    Save(second);
    QByteArray a = ReadAll(first);
    QByteArray b = ReadAll(second);
    QCOMPARE(a.size(), b.size());
    const int date = kScanInfoHeaderBytes + ScanInfoSourceBlockOffset::DateText;
    QVERIFY(a.mid(date, 64) != b.mid(date, 64));
    a.replace(date, 64, QByteArray(64, '\0'));
    b.replace(date, 64, QByteArray(64, '\0'));
    QVERIFY(a == b);

    QCOMPARE(int(a.at(kScanInfoHeaderBytes + ScanInfoSourceBlockOffset::BitLocker)), 1);
    const ScanInfoImage image = ParseScanInfoFile(a.constData(), a.size());
    QVERIFY(image.selected && image.selected->Volume() && image.drives.size() == 1);
    for (const VolumeRecord *v : {image.selected->Volume(), image.drives.front()->Volume()})
        for (quint8 byte : v->BitLockerContext)
            QCOMPARE(int(byte), 0);
    QCOMPARE(int(d->Volume()->BitLockerContext[0]), 0x5A);
}

// The records of a save of several blocks, written past the system's cache
// (records running from one block into the next, the first page shared with
// the blocks before them, a last page not whole), give the bytes that
// writing them through the file's own handle gives.
void TestScanInfoSave::writesPastTheCacheGiveTheSameFile()
{
    HandModel model(60000);
    const QString direct = m_dir.filePath(QStringLiteral("direct.dat"));
    const QString own = m_dir.filePath(QStringLiteral("own.dat"));
    QCOMPARE(Save(direct).status, QStringList());
    ThreadForSavingScanInfo::WriteEntriesDirect = false;
    const QStringList status = Save(own).status;
    ThreadForSavingScanInfo::WriteEntriesDirect = true;
    QCOMPARE(status, QStringList());
    QByteArray a = ReadAll(direct);
    QByteArray b = ReadAll(own);
    QVERIFY(a.size() > 8 << 20); // three blocks
    QCOMPARE(a.size(), b.size());
    const int date = kScanInfoHeaderBytes + ScanInfoSourceBlockOffset::DateText;
    a.replace(date, 64, QByteArray(64, '\0'));
    b.replace(date, 64, QByteArray(64, '\0'));
    QVERIFY(a == b);
    const ScanInfoImage image = ParseScanInfoFile(a.constData(), a.size());
    QVERIFY2(!image.damaged, qPrintable(image.problem));
    QVERIFY(!image.entriesCut);
    QCOMPARE(int(image.entries.size()), 60000);
    QCOMPARE(QString::fromStdU16String(image.entries.back().name), QStringLiteral("FILE59999.TXT"));
}

void TestScanInfoSave::failuresKeepNothing_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<bool>("sizeLimit");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("limit");
    QTest::newRow("null path") << QString() << false << "Invalid Handle" << 2000 << 0;
    QTest::newRow("folder that takes no files") << "/proc/scan.dat" << false << "Invalid Handle" << 2000 << 0;
    QTest::newRow("missing folder") << "missing/scan.dat" << false << "Invalid Handle" << 2000 << 0;
    // Past the header, inside the entries: in the last of the entries'
    // writes, and in one of many (the entries go out in writes of 4 MiB).
    QTest::newRow("file-size limit inside the entries")
        << "limited/scan.dat" << true << "could not be written to" << 2000 << 20000;
    QTest::newRow("file-size limit past the first entries' write")
        << "limited/scan.dat" << true << "could not be written to" << 60000 << 6000000;
}

// "Invalid Handle" when the file cannot be made; a write failure reported
// with its reason; never success, never a half file, an older file intact.
void TestScanInfoSave::failuresKeepNothing()
{
    QFETCH(QString, where);
    QFETCH(bool, sizeLimit);
    QFETCH(QString, message);
    QFETCH(int, entries);
    QFETCH(int, limit);
    HandModel model(entries);
    QString path = where;
    QString folder;
    QByteArray older;
    if (!where.isEmpty() && !where.startsWith(QLatin1Char('/'))) {
        path = m_dir.filePath(where);
        folder = QFileInfo(path).path();
        if (sizeLimit) {
            QVERIFY(QDir().mkpath(folder));
            older = QByteArray(1000, 'o');
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(older);
        }
    }
    gApp.ScanInfoStored = 1;
    rlimit before{};
    if (sizeLimit) {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &before);
        rlimit limited = before;
        limited.rlim_cur = rlim_t(limit);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
    }
    const SaveRun run = Save(path, where.isNull());
    if (sizeLimit)
        setrlimit(RLIMIT_FSIZE, &before);
    QCOMPARE(run.status.size(), 1);
    QVERIFY2(run.status.front().contains(message), qPrintable(run.status.front()));
    // A write refused says why, in the system's words.
    if (sizeLimit)
        QVERIFY2(run.status.front().endsWith(qt_error_string(EFBIG)), qPrintable(run.status.front()));
    QCOMPARE(int(gApp.ScanInfoStored), 0);
    QCOMPARE(run.completed, QList<unsigned int>{7});
    if (!folder.isEmpty() && QFileInfo::exists(folder))
        QCOMPARE(FilesIn(folder), sizeLimit ? QStringList{QStringLiteral("scan.dat")} : QStringList());
    if (sizeLimit)
        QCOMPARE(ReadAll(path), older);
}

// A drive-list refresh (a device change) took the scanned drive from under
// the page: the save says why instead of failing without a word, and keeps
// nothing.
void TestScanInfoSave::driveGoneSaysWhy()
{
    HandModel model(10);
    gApp.SelectedDrive = nullptr;
    gApp.ScanInfoStored = 0;
    const QString folder = m_dir.filePath(QStringLiteral("gone"));
    QVERIFY(QDir().mkpath(folder));
    const SaveRun run = Save(QDir(folder).filePath(QStringLiteral("scan.dat")));
    QCOMPARE(run.status.size(), 1);
    QVERIFY2(run.status.front().contains(QLatin1String("no longer in the drive list")), qPrintable(run.status.front()));
    QCOMPARE(int(gApp.ScanInfoStored), 0);
    QCOMPARE(FilesIn(folder), QStringList());
}

namespace {

// What happens to the machine between the scan and the save.
enum class Change {
    DiskAddedBefore,    // a stick (loop device) appears in front of the scanned disk
    ScannedDiskRemoved, // the scanned disk leaves
    OtherVolumeOnNode,  // the scanned disk's node now holds another volume
    ImageKept,          // the scanned image file is still there
    ImageDeleted,       // the scanned image file is gone
    LoadedScanDrive,    // the drive of a loaded scan, which the list does not hold
    FoundPartitionDisk, // a stick appears in front of the disk a found partition lies on
    UnlockedBitLocker,  // a stick appears; the scanned volume is an unlocked BitLocker volume
    DiskReplaced,       // another disk of its size and label in the scanned one's place
};

// Disks and their whole-disk FAT32 volumes as the system reports them.
struct FakeMachine
{
    fakes::FakeDiskEnumerator disks;
    fakes::FakeVolumeEnumerator volumes;
    QString bitLockerFile; // reported as the system reports a locked BitLocker volume

    void Present(const QList<QPair<QString, QString>> &disksAndLabels)
    {
        disks.nodes.clear();
        volumes.volumes.clear();
        for (int i = 0; i < disksAndLabels.size(); ++i) {
            const QString &file = disksAndLabels[i].first;
            disks.nodes.insert(i, file);
            platform::VolumeInfo v;
            v.node = file;
            v.token = QStringLiteral("/media/stick%1").arg(i);
            v.label = disksAndLabels[i].second;
            v.fsName = file == bitLockerFile ? QStringLiteral("BitLocker") : QStringLiteral("FAT32");
            v.type = platform::VolumeDriveType::Removable;
            v.totalBytes = QFileInfo(file).size();
            v.bytesPerSector = 512;
            v.extentsKnown = true;
            v.extents.push_back({i, 0, v.totalBytes});
            volumes.volumes.push_back(v);
        }
    }
};

// A device change's refresh, as a drive page runs it, to its end.
void RunRefresh()
{
    QThreadLoad load;
    load.SetSettleMs(0);
    load.start();
    QVERIFY(load.wait(60000));
}

Drive *ListedVolume(const QString &label)
{
    for (Drive *d = gApp.DriveList; d; d = d->Next)
        if (d->Kind == DriveKindVolume && d->Volume()->GetLabel() == label)
            return d;
    return nullptr;
}

int Listed(const Drive *drive)
{
    int n = 0;
    for (const Drive *d = gApp.DriveList; d; d = d->Next)
        n += d == drive ? 1 : 0;
    return n;
}

} // namespace

Q_DECLARE_METATYPE(Change)

void TestScanInfoSave::refreshFindsScannedDriveAgain_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<bool>("saved");
    QTest::newRow("another disk added") << Change::DiskAddedBefore << true;
    QTest::newRow("scanned disk removed") << Change::ScannedDiskRemoved << false;
    QTest::newRow("another volume on the scanned node") << Change::OtherVolumeOnNode << false;
    QTest::newRow("image file still there") << Change::ImageKept << true;
    QTest::newRow("image file deleted") << Change::ImageDeleted << false;
    QTest::newRow("drive of a loaded scan") << Change::LoadedScanDrive << true;
    QTest::newRow("found partition, another disk added") << Change::FoundPartitionDisk << true;
    QTest::newRow("unlocked BitLocker volume, another disk added") << Change::UnlockedBitLocker << true;
    QTest::newRow("another disk of its size and label in its place") << Change::DiskReplaced << false;
}

// A device change after the scan refreshes the drive list: the scanned
// drive is the same node afterwards when its device (or image file) is
// still there, on the device's new number, and its scan information is
// saved; a drive that left gives the sentence and keeps nothing.
void TestScanInfoSave::refreshFindsScannedDriveAgain()
{
    QFETCH(Change, change);
    QFETCH(bool, saved);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString scanned = dir.filePath(QStringLiteral("scanned.img"));
    const QString other = dir.filePath(QStringLiteral("other.img"));
    QVERIFY(WriteAll(scanned, QByteArray(4 << 20, '\0')));
    QVERIFY(WriteAll(other, QByteArray(2 << 20, '\0')));

    FakeMachine machine;
    if (change == Change::UnlockedBitLocker) {
        QByteArray boot(512, '\0');
        boot.replace(3, 8, "-FVE-FS-");
        boot[510] = char(0x55);
        boot[511] = char(0xAA);
        QFile file(scanned);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QCOMPARE(file.write(boot), qint64(512));
        machine.bitLockerFile = scanned;
    }
    platform::SetDisks(&machine.disks);
    platform::SetVolumes(&machine.volumes);
    const auto restore = qScopeGuard([] {
        FreeGlobalDriveList();
        platform::SetDisks(nullptr);
        platform::SetVolumes(nullptr);
        gApp.ImageFileMode = 0;
        gApp.BitLockerMode = 0;
    });
    machine.Present({{scanned, QStringLiteral("SCANNED")}});
    RunRefresh();

    Drive *drive = nullptr;
    std::unique_ptr<Drive, void (*)(Drive *)> loaded(nullptr, FreeDrive);
    if (change == Change::ImageKept || change == Change::ImageDeleted) {
        drive = NewDrive(DriveKindVolumeImage);
        drive->SetImagePath(scanned);
        AppendDrive(drive);
    } else if (change == Change::FoundPartitionDisk) {
        // Partitions found by a search are not in a build of the list.
        drive = NewDrive(DriveKindFoundPartition);
        drive->Volume()->DriveNumber = 0x80;
        AppendDrive(drive);
    } else if (change == Change::LoadedScanDrive) {
        loaded.reset(NewDrive(DriveKindVolumeImage));
        drive = loaded.get();
        drive->SetImagePath(QStringLiteral("/images/vol.img"));
    } else {
        drive = ListedVolume(QStringLiteral("SCANNED"));
    }
    QVERIFY(drive);
    if (change == Change::UnlockedBitLocker) {
        // As the unlocking leaves it: the kind and file system inside.
        QCOMPARE(int(drive->Volume()->BitLocker), 1);
        drive->Volume()->SetFsName(QStringLiteral("FAT32"));
        gApp.BitLockerMode = 1;
    }
    drive->Volume()->FileSysKind = FileSysFat;
    drive->Volume()->FsCode = 2;
    drive->Volume()->SectorUnits = 1;
    gApp.SelectedDrive = drive;
    if (drive->Kind == DriveKindVolumeImage)
        gApp.ImageFileMode = 1;
    else
        QCOMPARE(drive->Volume()->DriveNumber, quint8(0x80));
    // The FAT reader of the scan reads through the drive's number.
    gApp.FatReader->DriveNumber = drive->Volume()->DriveNumber;
    const quint8 readerBefore = gApp.FatReader->DriveNumber;

    switch (change) {
    case Change::DiskAddedBefore:
    case Change::FoundPartitionDisk:
    case Change::UnlockedBitLocker:
    case Change::ImageKept:
    case Change::LoadedScanDrive:
        machine.Present({{other, QStringLiteral("STICK")}, {scanned, QStringLiteral("SCANNED")}});
        break;
    case Change::ScannedDiskRemoved:
        machine.Present({{other, QStringLiteral("STICK")}});
        break;
    case Change::OtherVolumeOnNode:
        machine.Present({{scanned, QStringLiteral("BACKUP")}});
        break;
    case Change::DiskReplaced:
        // The same node and size, the same volume label: another device.
        // (Made before the old one goes, so that it is another inode.)
        QVERIFY(WriteAll(scanned + QStringLiteral(".new"), QByteArray(4 << 20, '\0')));
        QVERIFY(QFile::remove(scanned) && QFile::rename(scanned + QStringLiteral(".new"), scanned));
        machine.Present({{scanned, QStringLiteral("SCANNED")}});
        break;
    case Change::ImageDeleted:
        QVERIFY(QFile::remove(scanned));
        machine.Present({{other, QStringLiteral("STICK")}});
        break;
    }
    RunRefresh();

    HandModel model(10);
    gApp.ScanInfoStored = 0;
    const QString folder = dir.filePath(QStringLiteral("kept"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = QDir(folder).filePath(QStringLiteral("scan.dat"));
    const SaveRun run = Save(path);
    if (!saved) {
        QVERIFY(!gApp.SelectedDrive);
        QCOMPARE(run.status.size(), 1);
        QVERIFY2(run.status.front().contains(QLatin1String("no longer in the drive list")),
                 qPrintable(run.status.front()));
        QCOMPARE(int(gApp.ScanInfoStored), 0);
        QCOMPARE(FilesIn(folder), QStringList());
        return;
    }
    QCOMPARE(gApp.SelectedDrive, drive);
    QCOMPARE(Listed(drive), change == Change::LoadedScanDrive ? 0 : 1);
    if (change == Change::UnlockedBitLocker)
        QCOMPARE(int(gApp.BitLockerMode), 1);
    if (change == Change::DiskAddedBefore || change == Change::FoundPartitionDisk
        || change == Change::UnlockedBitLocker) {
        // Read through the disk's new number.
        QCOMPARE(drive->Volume()->DriveNumber, quint8(0x81));
        QCOMPARE(DriveNodePath(drive->Volume()->DriveNumber), scanned);
        QCOMPARE(gApp.FatReader->DriveNumber, quint8(0x81));
        QVERIFY(ListedVolume(QStringLiteral("STICK")));
        if (change != Change::FoundPartitionDisk)
            QCOMPARE(ListedVolume(QStringLiteral("SCANNED")), drive);
    } else {
        QCOMPARE(int(gApp.ImageFileMode), 1);
        QCOMPARE(gApp.FatReader->DriveNumber, readerBefore);
    }
    const Drive *last = gApp.DriveList;
    while (last && last->Next)
        last = last->Next;
    QCOMPARE(gApp.DriveListTail, last);
    QCOMPARE(run.status, QStringList());
    QCOMPARE(run.completed, QList<unsigned int>{7});
    QCOMPARE(int(gApp.ScanInfoStored), 1);
    const QByteArray bytes = ReadAll(path);
    const ScanInfoImage image = ParseScanInfoFile(bytes.constData(), bytes.size());
    QVERIFY2(!image.damaged, qPrintable(image.problem));
    QCOMPARE(image.FileSysKind(), quint8(FileSysFat));
}

QString TestScanInfoSave::VolumeMarksFixture()
{
    const QString made = m_dir.filePath(QStringLiteral("marks"));
    if (QFileInfo::exists(made + QStringLiteral("/twin.img")))
        return made;
    int code = -1;
    QString error;
    RunProgram(QStringLiteral("bash"), {FixtureScript(QStringLiteral("make_volume_marks.sh")), made}, &code, &error);
    if (code != 0 && code != 77)
        qWarning().noquote() << "make_volume_marks.sh failed:" << error;
    return code == 0 ? made : QString();
}

QStringList TestScanInfoSave::KeepFatScan(const QString &node, qint64 bytes, bool bitLocker, const QString &path)
{
    FakeMachine machine;
    platform::SetDisks(&machine.disks);
    platform::SetVolumes(&machine.volumes);
    CDosPartition *fat = gApp.FatReader;
    const auto restore = qScopeGuard([fat] {
        FreeGlobalDriveList();
        platform::SetDisks(nullptr);
        platform::SetVolumes(nullptr);
        gApp.BitLockerMode = 0;
        fat->SectorsPerCluster = 0;
        fat->FatGeometrySource = 0;
    });
    machine.Present({{node, QStringLiteral("KEPTFAT")}});
    // A loop device's node tells no size of its own.
    machine.volumes.volumes[0].totalBytes = bytes;
    machine.volumes.volumes[0].extents[0].length = bytes;
    RunRefresh();
    Drive *drive = ListedVolume(QStringLiteral("KEPTFAT"));
    if (!drive)
        return {QStringLiteral("the volume is not listed")};
    drive->Volume()->FileSysKind = FileSysFat;
    drive->Volume()->FsCode = 2;
    drive->Volume()->SectorUnits = 1;
    gApp.SelectedDrive = drive;
    gApp.BitLockerMode = bitLocker ? 1 : 0;
    // The scan's FAT geometry (of make_volume_marks.sh's 40 MiB volumes),
    // which a resume compares first.
    fat->DriveNumber = drive->Volume()->DriveNumber;
    fat->SourceStart = 0;
    fat->SectorsPerCluster = 1;
    fat->ReservedSectors = 32;
    fat->FatSize = 630;
    fat->FatGeometrySource = 2; // taken from the volume's boot sector: no FAT copy kept
    fat->VolumeSectorCount = bytes / 512;
    fat->VolumeEndSector = bytes / 512;
    HandModel model(3);
    return Save(path).status;
}

void TestScanInfoSave::keepsTheVolumesMarks_data()
{
    QTest::addColumn<bool>("bitLocker"); // read through the BitLocker layer
    QTest::newRow("a FAT32 volume of a disk") << false;
    QTest::newRow("the same read as an unlocked BitLocker volume") << true;
}

// The kept file holds what the volume carries (mkfs.vfat's label and
// serial, blkid's view of them), read from the scanned drive; a volume read
// through a layer (its sectors as the disk holds them are others) keeps
// none, and its resume goes by the layout as before.
void TestScanInfoSave::keepsTheVolumesMarks()
{
    QFETCH(bool, bitLocker);
    const QString made = VolumeMarksFixture();
    if (made.isEmpty())
        QSKIP("make_volume_marks.sh: a tool is missing");
    const QString image = made + QStringLiteral("/kept.img");
    const QString path = m_dir.filePath(QStringLiteral("marks-%1.dat").arg(bitLocker));
    QCOMPARE(KeepFatScan(image, QFileInfo(image).size(), bitLocker, path), QStringList());
    const QByteArray bytes = ReadAll(path);
    const ScanInfoImage kept = ParseScanInfoFile(bytes.constData(), bytes.size());
    QVERIFY2(!kept.damaged, qPrintable(kept.problem));
    const VolumeMarks marks = ReadVolumeMarks(kept.header.constData() + ScanInfoSourceOffset::VolumeMarks);
    if (bitLocker) {
        QVERIFY(!marks.known);
        return;
    }
    QVERIFY(marks.known);
    QCOMPARE(marks.fileSysKind, quint8(FileSysFat));
    QCOMPARE(QString::fromLatin1(marks.label),
             RunProgram(QStringLiteral("blkid"), {QStringLiteral("-p"), QStringLiteral("-o"), QStringLiteral("value"),
                                                  QStringLiteral("-s"), QStringLiteral("LABEL"), image})
                 .trimmed());
    QCOMPARE(marks.serial, QByteArray::fromHex("CDAB3412")); // mkfs.vfat -i 1234ABCD
    QCOMPARE(marks.bytes, quint64(QFileInfo(image).size()));
}

// A scan kept by the program's writer from a FAT32 volume on a loop device
// (make_volume_marks.sh's kept.img), resumed by salvorix-cli: with a disk of
// another label and serial but of the same size and layout beside it, on
// its own; with a twin alike in those too, the resume names both disks and
// the option that chooses, and resumes from the one it names.
void TestScanInfoSave::commandLineResumeAmongLookAlikes()
{
    const QString cli = qEnvironmentVariable("SX_SALVORIX_CLI");
    if (cli.isEmpty())
        QSKIP("salvorix-cli is not built");
    if (::geteuid() != 0)
        QSKIP("needs root for loop devices");
    const QString made = VolumeMarksFixture();
    if (made.isEmpty())
        QSKIP("make_volume_marks.sh: a tool is missing");
    LoopDevices loops;
    const QString keptNode = loops.Attach(made + QStringLiteral("/kept.img"));
    QVERIFY(!keptNode.isEmpty());
    const QString path = m_dir.filePath(QStringLiteral("lookalike.dat"));
    QCOMPARE(KeepFatScan(keptNode, QFileInfo(made + QStringLiteral("/kept.img")).size(), false, path), QStringList());
    const auto resume = [&](const QStringList &extra, QString *err) {
        QProcess run;
        run.setStandardInputFile(QProcess::nullDevice());
        run.start(cli, QStringList{QStringLiteral("scan"), QStringLiteral("--resume"), path} + extra);
        run.waitForFinished(-1);
        *err = QString::fromUtf8(run.readAllStandardError());
        return run.exitStatus() == QProcess::NormalExit ? run.exitCode() : -1;
    };
    QString err;
    const QString otherNode = loops.Attach(made + QStringLiteral("/other.img"));
    QVERIFY(!otherNode.isEmpty());
    const int code = resume({}, &err);
    QVERIFY2(code == 0, qPrintable(err));
    QVERIFY2(err.contains(QStringLiteral("scan resumed")), qPrintable(err));

    const QString twinNode = loops.Attach(made + QStringLiteral("/twin.img"));
    QVERIFY(!twinNode.isEmpty());
    QCOMPARE(resume({}, &err), 3);
    QVERIFY2(err.contains(QStringLiteral("more than one connected disk holds a volume like the one of this scan"))
                 && err.contains(QStringLiteral("  %1 (40.00 MB").arg(keptNode))
                 && err.contains(QStringLiteral("  %1 (40.00 MB").arg(twinNode))
                 && !err.contains(otherNode + QLatin1Char(' ')) && err.contains(QStringLiteral("--resume-device DEVICE")),
             qPrintable(err));
    QCOMPARE(resume({QStringLiteral("--resume-device"), twinNode}, &err), 0);
    QVERIFY2(err.contains(QStringLiteral("scan resumed")), qPrintable(err));
}

namespace {

// What comes or goes after a kept scan was loaded.
enum class Churn {
    DiskAttachedAhead,  // a third disk listed ahead of the other two
    DiskAheadDetached,  // the disk listed ahead of the scanned one leaves
    ScannedDiskDetached, // the scanned disk leaves, a third takes its number
    ListedDiskDetached   // the same, the scanned disk picked again from the list
};

QString MountedReadOnly(const QString &node, const QString &type, const QString &folder)
{
    int code = -1;
    QDir().mkpath(folder);
    RunProgram(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("ro"), QStringLiteral("-t"), type, node,
                                         folder},
               &code);
    return code == 0 ? folder : QString();
}

DestinationVerdict VerdictFor(const QString &folder)
{
    return CheckDestinationRules(folder + QStringLiteral("/saved"), SourceStoragePath(gApp.SelectedDrive, false), 0,
                                 SystemDestinationProbe())
        .verdict;
}

// The first sector the FAT reader reads of its volume.
QByteArray ReaderFirstSector()
{
    QByteArray sector(512, '\0');
    const CDosPartition *fat = gApp.FatReader;
    if (!ReadWriteSectors(1, fat->DriveNumber, fat->SourceStart, sector.data(), 512))
        return {};
    return sector;
}

// The preview of a deleted file laid over the root folder's cluster (the
// volume's label entry first): its copy's bytes, or a null array when no
// copy was made.
QByteArray PreviewOfRootCluster()
{
    FoundEntry entry{};
    entry.id = 9001;
    entry.attributes = kAttrFile;
    entry.fsKind = FsFat;
    entry.entryFlags = kEntryDeleted;
    entry.location = 2;
    entry.size = 512;
    const QString path =
        ExtractFatFileForPreview(*gApp.FatReader, entry, 512, QStringLiteral("ROOT.BIN"), std::function<void()>());
    if (path.isEmpty())
        return {};
    QFile file(path);
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("");
    QFile::remove(path);
    return bytes;
}

} // namespace

Q_DECLARE_METATYPE(Churn)

void TestScanInfoSave::resumedScanFollowsItsDisk_data()
{
    QTest::addColumn<Churn>("churn");
    QTest::newRow("a disk attached ahead") << Churn::DiskAttachedAhead;
    QTest::newRow("the disk ahead detached") << Churn::DiskAheadDetached;
    QTest::newRow("the scanned disk detached") << Churn::ScannedDiskDetached;
    QTest::newRow("the scanned disk, picked from the list, detached") << Churn::ListedDiskDetached;
}

// A scan kept when its loop device was the only disk, loaded again with a
// mounted ext4 disk listed ahead of it (the number kept in the file now
// that disk's), and the list rebuilt once more as devices come and go: the
// save may go to that volume and to a folder elsewhere, never onto the
// scanned volume, and the reads reach the scanned device; when that device
// left (the loaded drive kept, or the listed one picked again and freed by
// the rebuild), the saving run, a hash run and a preview end before
// reading, naming it, and nothing of the disk that took its number is
// copied.
void TestScanInfoSave::resumedScanFollowsItsDisk()
{
    QFETCH(Churn, churn);
    if (::geteuid() != 0)
        QSKIP("needs root for loop devices and mounts");
    const QString made = VolumeMarksFixture();
    if (made.isEmpty())
        QSKIP("make_volume_marks.sh: a tool is missing");
    const QString keptImage = made + QStringLiteral("/kept.img");
    const qint64 bytes = QFileInfo(keptImage).size();
    const QString third = m_dir.filePath(QStringLiteral("third.img"));
    QVERIFY(WriteFileBytes(third, SeededBytes(4 << 20, 3005)));
    // The disk that takes the scanned one's number: an ext4 volume the
    // kernel mounts, the destination a user picks.
    const QString otherImage = m_dir.filePath(QStringLiteral("other-ext4.img"));
    if (!QFileInfo::exists(otherImage)) {
        int made4 = -1;
        RunProgram(QStringLiteral("mkfs.ext4"),
                   {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-L"), QStringLiteral("SXOTHEREXT"),
                    QStringLiteral("-U"), QStringLiteral("3005c0de-0000-4000-8000-000000003005"), QStringLiteral("-E"),
                    QStringLiteral("hash_seed=3005c0de-0000-4000-8000-000000003005"), otherImage,
                    QStringLiteral("16M")},
                   &made4);
        QVERIFY2(made4 == 0, "mkfs.ext4 failed");
    }
    LoopDevices loops;
    const QString keptNode = loops.Attach(keptImage);
    const QString otherNode = loops.Attach(otherImage);
    QVERIFY(!keptNode.isEmpty() && !otherNode.isEmpty());
    const QString path = m_dir.filePath(QStringLiteral("follows.dat"));
    QCOMPARE(KeepFatScan(keptNode, bytes, false, path), QStringList());
    QFile image(keptImage);
    QVERIFY(image.open(QIODevice::ReadOnly));
    const QByteArray keptBoot = image.read(512);

    fakes::FakeDiskEnumerator disks;
    disks.nodes[0] = otherNode;
    disks.nodes[1] = keptNode;
    platform::ScopedDisks useDisks(&disks);
    fakes::FakeVolumeEnumerator volumes; // the disks alone: no volume lettered by the system
    platform::ScopedVolumes useVolumes(&volumes);
    QStringList mounts;
    const auto cleanup = qScopeGuard([&mounts] {
        for (const QString &m : qAsConst(mounts))
            RunProgram(QStringLiteral("umount"), {m});
        ForgetScannedSourceLeft();
    });
    ThreadForSavingScanInfo loader;
    QStringList status;
    connect(&loader, &ThreadForSavingScanInfo::ScanFileStatus, [&status](const QString &s) { status << s; });
    loader.SetLoadParams(reinterpret_cast<const char16_t *>(path.utf16()), 0, QString(), 0, 0);
    QVERIFY(loader.wait(120000));
    QCOMPARE(status, QStringList());
    QVERIFY(gApp.SelectedDrive && gApp.SelectedDrive->Volume());
    QCOMPARE(DriveNodePath(gApp.FatReader->DriveNumber), keptNode);

    const QString otherMnt = MountedReadOnly(otherNode, QStringLiteral("ext4"), m_dir.filePath(QStringLiteral("other-mnt")));
    QVERIFY2(!otherMnt.isEmpty(), "the ext4 volume does not mount");
    mounts << otherMnt;
    // The scanned volume itself, where the kernel mounts FAT.
    const QString keptMnt = MountedReadOnly(keptNode, QStringLiteral("vfat"), m_dir.filePath(QStringLiteral("kept-mnt")));
    if (!keptMnt.isEmpty())
        mounts << keptMnt;
    else
        qInfo("vfat does not mount here: the scanned volume's own folder is not tried");
    const QString elsewhere = m_dir.filePath(QStringLiteral("elsewhere"));
    QCOMPARE(SourceStoragePath(gApp.SelectedDrive, false), keptNode);
    QCOMPARE(VerdictFor(otherMnt), DestinationVerdict::Accept);
    QCOMPARE(VerdictFor(elsewhere), DestinationVerdict::Accept);
    if (!keptMnt.isEmpty())
        QCOMPARE(VerdictFor(keptMnt), DestinationVerdict::OnSource);
    QCOMPARE(ReaderFirstSector(), keptBoot);
    const QByteArray rootCluster = PreviewOfRootCluster();
    QVERIFY2(rootCluster.startsWith("KEPTFAT"), rootCluster.left(16).toHex().constData());
    QCOMPARE(ScannedSourceChange(), QString());

    bool scannedLeft = false;
    switch (churn) {
    case Churn::DiskAttachedAhead: {
        const QString ahead = loops.Attach(third);
        QVERIFY(!ahead.isEmpty());
        disks.nodes = {{0, ahead}, {1, otherNode}, {2, keptNode}};
        break;
    }
    case Churn::DiskAheadDetached:
        RunProgram(QStringLiteral("umount"), {otherMnt});
        mounts.removeAll(otherMnt);
        QVERIFY(loops.Detach(otherNode));
        disks.nodes = {{0, keptNode}};
        break;
    case Churn::ListedDiskDetached: {
        // The scanned disk chosen again from the list: a drive the list
        // holds, which the rebuild frees when its device is gone.
        RunRefresh();
        Drive *listed = nullptr;
        for (Drive *d = gApp.DriveList; d && !listed; d = d->Next)
            if (d->Disk() && DriveNodePath(d->Disk()->DriveNumber) == keptNode)
                listed = d;
        QVERIFY(listed);
        QVERIFY(DeviceOfDrive(listed).IsKnown());
        QCOMPARE(listed->Disk()->DriveNumber, gApp.FatReader->DriveNumber);
        gApp.SelectedDrive = listed;
        [[fallthrough]];
    }
    case Churn::ScannedDiskDetached: {
        if (mounts.removeAll(keptMnt))
            RunProgram(QStringLiteral("umount"), {keptMnt});
        QVERIFY(loops.Detach(keptNode));
        const QString taker = loops.Attach(third);
        QVERIFY(!taker.isEmpty());
        disks.nodes = {{0, otherNode}, {1, taker}};
        scannedLeft = true;
        break;
    }
    }
    RunRefresh();
    if (churn == Churn::ListedDiskDetached)
        QCOMPARE(gApp.SelectedDrive, nullptr);
    else
        QVERIFY(gApp.SelectedDrive && gApp.SelectedDrive->Volume());

    QStringList stops;
    QSavingFilesThread run;
    connect(&run, &QSavingFilesThread::RunSummary,
            [&stops](unsigned long, unsigned long, qulonglong, const QStringList &, const QString &why) { stops << why; });
    run.SetSavingParams(elsewhere, 0, 0, 0, 1, nullptr, nullptr, 0);
    QVERIFY(run.wait(60000));
    QCOMPARE(stops.size(), 1);
    if (scannedLeft) {
        QVERIFY2(stops.front().startsWith(QStringLiteral("The disk chosen, %1").arg(keptNode)), qPrintable(stops.front()));
        QCOMPARE(ScannedSourceChange(), stops.front());
        // The reader still reads by the number the other disk has now.
        QCOMPARE(DriveNodePath(gApp.FatReader->DriveNumber), disks.nodes.value(1));
        QStringList hashStops;
        QSavingFilesThread hash;
        connect(&hash, &QSavingFilesThread::RunSummary,
                [&hashStops](unsigned long, unsigned long, qulonglong, const QStringList &, const QString &why) {
                    hashStops << why;
                });
        hash.SetHashParams();
        QVERIFY(hash.wait(60000));
        QCOMPARE(hashStops, QStringList{stops.front()});
        QCOMPARE(PreviewOfRootCluster(), QByteArray());
        quint32 sectorBytes = 0;
        FoundEntry entry{};
        entry.fsKind = FsFat;
        QVERIFY(!FoundFileWalk(2, entry, &sectorBytes));
        return;
    }
    QCOMPARE(PreviewOfRootCluster(), rootCluster);
    QVERIFY2(!stops.front().startsWith(QStringLiteral("The disk chosen")), qPrintable(stops.front()));
    QCOMPARE(DriveNodePath(gApp.FatReader->DriveNumber), keptNode);
    QCOMPARE(DriveNodePath(gApp.SelectedDrive->Volume()->DriveNumber), keptNode);
    QCOMPARE(ReaderFirstSector(), keptBoot);
    QCOMPARE(SourceStoragePath(gApp.SelectedDrive, false), keptNode);
    QCOMPARE(VerdictFor(elsewhere), DestinationVerdict::Accept);
    if (!keptMnt.isEmpty())
        QCOMPARE(VerdictFor(keptMnt), DestinationVerdict::OnSource);
    if (mounts.contains(otherMnt))
        QCOMPARE(VerdictFor(otherMnt), DestinationVerdict::Accept);
}

// A RAID set's volume is not kept (its file could never be resumed): the
// sentence says why, no file is left.
void TestScanInfoSave::raidSetNotKept()
{
    HandModel model(3);
    Drive *selected = gApp.SelectedDrive;
    QVERIFY(selected && selected->Volume());
    const quint8 kind = selected->Kind;
    selected->Kind = DriveKindVirtualRaidVolume;
    const auto back = qScopeGuard([selected, kind] { selected->Kind = kind; });
    const QString path = m_dir.filePath(QStringLiteral("raid.dat"));
    const SaveRun run = Save(path);
    QCOMPARE(run.status.size(), 1);
    QVERIFY2(run.status.front().startsWith(QStringLiteral("A scan of a RAID set cannot be kept")),
             qPrintable(run.status.front()));
    QCOMPARE(run.status.front(), ThreadForSavingScanInfo::KeepRefusal(selected));
    QVERIFY(!QFileInfo::exists(path));
    QCOMPARE(int(gApp.ScanInfoStored), 0);
}

// A stop request ends the save without a file; the page hears AbortProcess.
void TestScanInfoSave::stopKeepsNothing()
{
    HandModel model(300);
    const QString folder = m_dir.filePath(QStringLiteral("stopped"));
    QVERIFY(QDir().mkpath(folder));
    ThreadForSavingScanInfo thread;
    QSignalSpy aborted(&thread, &ThreadForSavingScanInfo::AbortProcess);
    QSignalSpy completed(&thread, &ThreadForSavingScanInfo::CompleteProcess);
    gApp.ScanStopRequested = 1;
    const QString path = folder + QStringLiteral("/scan.dat");
    thread.SetSaveParams(reinterpret_cast<const char16_t *>(path.utf16()), 1, 3);
    thread.wait();
    QCOMPARE(aborted.size(), 1);
    QCOMPARE(aborted.front().front().toUInt(), 3u);
    QCOMPARE(completed.size(), 0);
    QCOMPARE(FilesIn(folder), QStringList());
    QCOMPARE(int(gApp.ScanInfoStored), 0);
    QCOMPARE(int(gApp.ScanStopRequested), 0);
}

// A drive of a kind whose reader holds no scan (or has no writer yet): a
// sentence, no file.
void TestScanInfoSave::otherFileSystemsWithoutTheirScan_data()
{
    QTest::addColumn<quint8>("fileSysKind");
    QTest::addColumn<QString>("sentence");
    QTest::newRow("ext") << quint8(FileSysExt) << "There is no ext scan to save.";
    QTest::newRow("HFS+") << quint8(FileSysHfsPlus) << "There is no HFS+ scan to save.";
    QTest::newRow("HFS+ with three extents") << quint8(FileSysHfs) << "There is no HFS+ scan to save.";
    QTest::newRow("APFS") << quint8(FileSysApfs) << "There is no APFS scan to save.";
    QTest::newRow("BTRFS") << quint8(FileSysBtrfs) << "There is no BTRFS scan to save.";
    QTest::newRow("AFF4-L image") << quint8(FileSysLogicalImage) << "There is no AFF4-L scan to save.";
}

void TestScanInfoSave::otherFileSystemsWithoutTheirScan()
{
    QFETCH(quint8, fileSysKind);
    QFETCH(QString, sentence);
    DeleteReader(gApp.ExtReader);
    DeleteHfsReader();
    DeleteApfsReader();
    DeleteBtrfsReader();
    DeleteCloudReader();
    HandModel model(5);
    SelectVolume(fileSysKind);
    const QString folder = m_dir.filePath(QStringLiteral("other"));
    QVERIFY(QDir().mkpath(folder));
    gApp.ScanInfoStored = 1;
    const SaveRun run = Save(folder + QStringLiteral("/scan.dat"));
    QCOMPARE(run.status.size(), 1);
    QVERIFY2(run.status.front().contains(sentence), qPrintable(run.status.front()));
    QCOMPARE(run.completed.size(), 1);
    QCOMPARE(int(gApp.ScanInfoStored), 0);
    QCOMPARE(FilesIn(folder), QStringList());
}

void TestScanInfoSave::fatImagesAgainstSleuthKit_data()
{
    QTest::addColumn<QString>("image");
    QTest::addColumn<QString>("mode");
    QTest::newRow("FAT12 quick") << "save12.img" << "quick";
    QTest::newRow("FAT16 quick") << "save16.img" << "quick";
    QTest::newRow("FAT32 quick") << "save32.img" << "quick";
    QTest::newRow("FAT32 deep") << "save32.img" << "deep";
}

// Scanned by the FAT reader and saved: the records give back the tree fls
// lists (live and deleted) and scan_image printed; the stored FAT copy is
// dd's copy of the first FAT at fsstat's sectors; the header's reader
// fields are the volume's.
void TestScanInfoSave::fatImagesAgainstSleuthKit()
{
    QFETCH(QString, image);
    QFETCH(QString, mode);
    if (m_tool.isEmpty())
        QSKIP("scan_image is not built");
    for (const char *tool : {"fls", "fsstat", "dd"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP("The Sleuth Kit and dd are needed");
    const QString fatDir = m_dir.filePath(QStringLiteral("fat"));
    if (!m_fatBuilt) {
        QString error;
        if (!RunFixtureScript(QStringLiteral("make_fat.sh"), {fatDir}, 180000, &error))
            QSKIP(qPrintable(QStringLiteral("make_fat.sh: ") + error));
        m_fatBuilt = true;
    }
    const QString img = fatDir + QLatin1Char('/') + image;
    const QString dat = m_dir.filePath(image + mode + QStringLiteral(".dat"));
    ScanInfoImage parsed;
    bool ran = false;
    const QString printed = ScanAndSaveInfo(m_tool, QStringLiteral("fat"), mode, img, dat, parsed, &ran);
    QVERIFY(ran);
    QVERIFY2(!parsed.damaged, qPrintable(parsed.problem));
    QCOMPARE(RecordTree(parsed), PrintedTree(printed));
    if (mode == QLatin1String("quick"))
        QCOMPARE(WithoutDeletedFirstChar(RecordTree(parsed)), FlsTree(img, true));

    const QString stat = RunProgram(QStringLiteral("fsstat"), {img});
    const qint64 fatFirst = NumberAfter(stat, QStringLiteral("* FAT 0:"));
    const qint64 fatLast = NumberAfter(stat, QStringLiteral("* FAT 0: %1 -").arg(fatFirst));
    const qint64 reserved = NumberAfter(stat, QStringLiteral("* Reserved: 0 -")) + 1;
    QVERIFY(fatFirst > 0 && fatLast >= fatFirst);
    FatScanInfoHeader h;
    QString why;
    QVERIFY2(ParseFatScanInfoHeader(parsed.header.constData(), parsed.header.size(), h, &why), qPrintable(why));
    QCOMPARE(qint64(h.fatSize), fatLast - fatFirst + 1);
    QCOMPARE(qint64(h.reservedSectors), reserved);
    QCOMPARE(h.volumeSectors, QFileInfo(img).size() / 512);
    QCOMPARE(Utf16FieldText(h.source.sourcePath, 260), img);
    const ScanInfoBlock *fat = parsed.Block(ScanInfoBlockKind::FatCopy);
    QVERIFY(fat);
    QProcess ddRun;
    ddRun.start(QStringLiteral("dd"), {QStringLiteral("if=") + img, QStringLiteral("bs=512"),
                                       QStringLiteral("skip=%1").arg(fatFirst),
                                       QStringLiteral("count=%1").arg(fatLast - fatFirst + 1), QStringLiteral("status=none")});
    QVERIFY(ddRun.waitForFinished());
    QCOMPARE(fat->bytes, ddRun.readAllStandardOutput());
}

// The exFAT reader's scan: the records give back the printed tree and the
// header's reader fields parse.
void TestScanInfoSave::exFatImage()
{
    if (m_tool.isEmpty())
        QSKIP("scan_image is not built");
    const QString img = m_dir.filePath(QStringLiteral("exfat.img"));
    {
        QProcess xz;
        xz.setStandardOutputFile(img);
        xz.start(QStringLiteral("xz"), {QStringLiteral("-dc"), SourceDir() + QStringLiteral("/tests/fixtures/saving_exfat.img.xz")});
        if (!xz.waitForFinished(-1) || xz.exitCode() != 0)
            QSKIP("xz cannot unpack the exFAT fixture");
    }
    const QString dat = m_dir.filePath(QStringLiteral("exfat.dat"));
    ScanInfoImage parsed;
    bool ran = false;
    const QString printed = ScanAndSaveInfo(m_tool, QStringLiteral("exfat"), QStringLiteral("quick"), img, dat, parsed,
                                            &ran);
    QVERIFY(ran);
    QVERIFY2(!parsed.damaged, qPrintable(parsed.problem));
    QCOMPARE(parsed.FileSysKind(), quint8(FileSysExFat));
    QVERIFY(PrintedTree(printed).size() > 3);
    QCOMPARE(RecordTree(parsed), PrintedTree(printed));
    ExFatScanInfoHeader h;
    QString why;
    QVERIFY2(ParseExFatScanInfoHeader(parsed.header.constData(), parsed.header.size(), h, &why), qPrintable(why));
    QCOMPARE(ReadLittleEndian32(parsed.header.constData() + 12), 0u); // no cluster map of its own
    const ScanInfoBlock *fat = parsed.Block(ScanInfoBlockKind::FatCopy);
    QVERIFY(fat && fat->bytes.size() == int(h.fatLength * h.sectorUnits * 512));
    QFile image(img);
    QVERIFY(image.open(QIODevice::ReadOnly));
    QVERIFY(image.seek(qint64(h.fatOffset) * h.sectorUnits * 512));
    const QByteArray onDisk = image.read(fat->bytes.size());
    // The copy holds the FAT entries of the clusters; what follows them in
    // its last sector may differ from the disk's bytes.
    const int entries = int(qMin<quint64>((quint64(h.clusterCount) + 2) * 4, quint64(onDisk.size())));
    QCOMPARE(fat->bytes.left(entries), onDisk.left(entries));
}

void TestScanInfoSave::ntfsImageAgainstSleuthKit_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("quick: the $MFT run list") << "quick";
    QTest::newRow("deep: the records found") << "deep";
}

// The NTFS reader's scans: the records give back the printed tree; a quick
// scan stores the $MFT run list, istat's run list of record 0; a
// deep scan stores the MFT records it found, among them every record fls
// lists.
void TestScanInfoSave::ntfsImageAgainstSleuthKit()
{
    QFETCH(QString, mode);
    if (m_tool.isEmpty())
        QSKIP("scan_image is not built");
    if (QStandardPaths::findExecutable(QStringLiteral("istat")).isEmpty())
        QSKIP("The Sleuth Kit is needed");
    const QString folder = m_dir.filePath(QStringLiteral("ntfs"));
    const QString img = folder + QStringLiteral("/ntfs.img");
    if (!QFileInfo::exists(img)) {
        QVERIFY(QDir().mkpath(folder));
        QProcess make;
        make.start(QStringLiteral("bash"), {FixtureScript(QStringLiteral("make_ntfs_fixture.sh")), folder});
        QVERIFY(make.waitForFinished(-1));
        if (make.exitCode() == 77)
            QSKIP("the NTFS fixture cannot be built here");
        QCOMPARE(make.exitCode(), 0);
    }
    const QString dat = m_dir.filePath(QStringLiteral("ntfs-%1.dat").arg(mode));
    ScanInfoImage parsed;
    bool ran = false;
    const QString printed = ScanAndSaveInfo(m_tool, QStringLiteral("ntfs"), mode, img, dat, parsed, &ran);
    QVERIFY(ran);
    QVERIFY2(!parsed.damaged, qPrintable(parsed.problem));
    QCOMPARE(RecordTree(parsed), PrintedTree(printed));
    NtfsScanInfoHeader h;
    QString why;
    QVERIFY2(ParseNtfsScanInfoHeader(parsed.header.constData(), parsed.header.size(), h, &why), qPrintable(why));

    if (mode == QLatin1String("quick")) {
        QCOMPARE(int(parsed.header.at(O::MftRunListHeld)), 1);
        const ScanInfoBlock *runs = parsed.Block(ScanInfoBlockKind::MftRunList);
        QVERIFY(runs);
        // istat -r 0: "Starting address: X, length: Y" lines of $DATA.
        const QString stat = RunProgram(QStringLiteral("istat"), {QStringLiteral("-r"), img, QStringLiteral("0")});
        const QString data = stat.section(QStringLiteral("Type: $DATA"), 1).section(QStringLiteral("Type: "), 0, 0);
        QList<QPair<qint64, qint64>> expected;
        QRegularExpression run(QStringLiteral("Starting address: (\\d+), length: (\\d+)"));
        for (auto it = run.globalMatch(data); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            expected << qMakePair(m.captured(1).toLongLong(), m.captured(2).toLongLong());
        }
        QVERIFY2(!expected.isEmpty(), qPrintable(stat));
        // istat ends the last run at the data's size; the stored list keeps
        // the run as the record's mapping pairs give it (its allocation).
        QList<QPair<qint64, qint64>> stored = DecodeRuns(runs->bytes);
        QCOMPARE(stored.size(), expected.size());
        QVERIFY(stored.back().second >= expected.back().second);
        stored.back().second = expected.back().second;
        QCOMPARE(stored, expected);
        QCOMPARE(qint64(h.mftFirstSector), expected.front().first * h.sectorsPerCluster);
        return;
    }
    const ScanInfoBlock *records = parsed.Block(ScanInfoBlockKind::RemnantRecords);
    QVERIFY(records && records->count > 0);
    QCOMPARE(ReadLittleEndian32(parsed.header.constData() + O::RemnantCount), records->count);
    QSet<quint32> found;
    for (quint32 i = 0; i < records->count; ++i) {
        // By value: the packed field cannot be bound to a reference.
        const quint32 number = LoadNtfsRemnantRecord(records->bytes.constData() + i * kNtfsRemnantRecordBytes).recordNumber;
        found.insert(number);
    }
    const QString fls = RunProgram(QStringLiteral("fls"), {QStringLiteral("-r"), QStringLiteral("-p"), img});
    int listed = 0;
    QRegularExpression inode(QStringLiteral("^[-a-z/]+ \\*? ?(\\d+)-"));
    for (const QString &line : fls.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = inode.match(line);
        if (!m.hasMatch() || line.contains(QLatin1Char('$')))
            continue;
        ++listed;
        QVERIFY2(found.contains(m.captured(1).toUInt()), qPrintable(line));
    }
    QVERIFY(listed > 5);
}

QTEST_GUILESS_MAIN(TestScanInfoSave)
#include "tst_scan_info_save.moc"
