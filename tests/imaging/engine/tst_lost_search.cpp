// The lost-partition search over disk images whose partition tables are
// gone: images made by sfdisk, mkfs.vfat, mkntfs, mkfs.ext4 and mkfs.exfat
// and then damaged (make_lost_partition_disk.sh --wipe), each find checked
// against the made offsets and fsstat's and dump.exfat's figures; boot
// sectors built field by field for the cases the tools do not make; the
// order of the end signals, stop, the blocking deliveries and bad sources.
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "imaging/engine/ThreadForSearchVolume.h"

#include "FakePlatform.h"
#include "TestPaths.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <memory>

namespace {

struct Found
{
    qint64 start;
    qint64 count;
    QString fsName;
    int code;
};

// The end and progress signals of a search, in the order they came.
struct SearchLog
{
    QMutex lock;
    QStringList events;
    QList<Drive *> drives;
    QStringList names;
    QString failure;

    void Add(const QString &e)
    {
        QMutexLocker hold(&lock);
        events << e;
    }
    QStringList Events()
    {
        QMutexLocker hold(&lock);
        return events;
    }
};

void Attach(ThreadForSearchVolume &t, SearchLog &log)
{
    const auto direct = Qt::DirectConnection;
    QObject::connect(&t, &ThreadForSearchVolume::InitSearchLostVolume, &t,
                     [&log](quint8 m) { log.Add(QStringLiteral("init:%1").arg(m)); }, direct);
    QObject::connect(&t, &ThreadForSearchVolume::ShowLostTreeWidget, &t,
                     [&log] { log.Add(QStringLiteral("tree")); }, direct);
    QObject::connect(&t, &ThreadForSearchVolume::AddSearchDrive, &t,
                     [&log](Drive *d, const QString &name, qint16 id, quint8 disk) {
                         log.Add(QStringLiteral("drive:%1:%2:%3").arg(name).arg(id).arg(disk));
                         QMutexLocker hold(&log.lock);
                         log.drives << d;
                         log.names << name;
                     },
                     direct);
    QObject::connect(&t, &ThreadForSearchVolume::FinishSearchLostVolume, &t,
                     [&log](quint8 m) { log.Add(QStringLiteral("finish:%1").arg(m)); }, direct);
    QObject::connect(&t, &ThreadForSearchVolume::StopProcess, &t, [&log] { log.Add(QStringLiteral("stop")); },
                     direct);
    QObject::connect(&t, &ThreadForSearchVolume::CompleteProcess, &t,
                     [&log](int e) { log.Add(QStringLiteral("complete:%1").arg(e)); }, direct);
    QObject::connect(&t, &ThreadForSearchVolume::SearchFailed, &t,
                     [&log](const QString &why) {
                         log.Add(QStringLiteral("failed"));
                         QMutexLocker hold(&log.lock);
                         log.failure = why;
                     },
                     direct);
}

// A sparse file of `sectors` sectors with the given sectors written.
bool WriteImage(const QString &path, qint64 sectors, const QList<QPair<qint64, QByteArray>> &pieces)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || !f.resize(sectors * 512))
        return false;
    for (const auto &p : pieces)
        if (!f.seek(p.first * 512) || f.write(p.second) != p.second.size())
            return false;
    return true;
}

void Put16(QByteArray &b, int at, quint16 v) { qToLittleEndian<quint16>(v, b.data() + at); }
void Put32(QByteArray &b, int at, quint32 v) { qToLittleEndian<quint32>(v, b.data() + at); }
void Put64(QByteArray &b, int at, quint64 v) { qToLittleEndian<quint64>(v, b.data() + at); }

QByteArray Signed(QByteArray sector)
{
    sector.resize(512);
    sector[510] = char(0x55);
    sector[511] = char(0xAA);
    return sector;
}

// A FAT16 boot sector as mkfs.vfat writes one.
QByteArray Fat16Boot(quint8 spc, quint16 reserved, quint16 fatSectors, quint32 total)
{
    QByteArray b(512, '\0');
    b[0] = char(0xEB);
    b[1] = 0x3C;
    b[2] = char(0x90);
    std::memcpy(b.data() + 3, "mkfs.fat", 8);
    Put16(b, 11, 512);
    b[13] = char(spc);
    Put16(b, 14, reserved);
    b[16] = 2;
    Put16(b, 17, 512);
    b[21] = char(0xF8);
    Put16(b, 22, fatSectors);
    Put16(b, 24, 63);
    Put16(b, 26, 255);
    Put32(b, 32, total);
    b[36] = char(0x80);
    b[38] = 0x29;
    std::memcpy(b.data() + 54, "FAT16   ", 8);
    return Signed(b);
}

QByteArray FatSignature()
{
    QByteArray s(512, '\0');
    s[0] = char(0xF8);
    s[1] = char(0xFF);
    s[2] = char(0xFF);
    s[3] = char(0xFF);
    return s;
}

QByteArray NtfsBoot(quint64 total, quint8 spc, quint64 mftLcn, quint64 mirrLcn)
{
    QByteArray b(512, '\0');
    b[0] = char(0xEB);
    b[1] = 0x52;
    b[2] = char(0x90);
    std::memcpy(b.data() + 3, "NTFS    ", 8);
    Put16(b, 11, 512);
    b[13] = char(spc);
    Put64(b, 0x28, total);
    Put64(b, 0x30, mftLcn);
    Put64(b, 0x38, mirrLcn);
    return Signed(b);
}

QByteArray ExFatBoot(quint64 length, quint32 fatOffset, quint32 clusters)
{
    QByteArray b(512, '\0');
    b[0] = char(0xEB);
    b[1] = 0x76;
    b[2] = char(0x90);
    std::memcpy(b.data() + 3, "EXFAT   ", 8);
    Put64(b, 0x48, length);
    Put32(b, 0x50, fatOffset);
    Put32(b, 0x54, 64);
    Put32(b, 0x5C, clusters);
    Put32(b, 0x60, 5);
    return Signed(b);
}

} // namespace

class TestLostSearch : public QObject
{
    Q_OBJECT

    QTemporaryDir m_work;
    fakes::MemorySettingsProvider m_settings;
    std::unique_ptr<platform::ScopedSettings> m_useSettings;
    Drive *m_source = nullptr;
    int m_fixtureCode = -1;
    QString m_fixtureLog;
    QString m_fixtureDir;

    // The --wipe fixture, made on first use; 77 when it cannot be made here.
    QString FixtureDir(int *code)
    {
        if (m_fixtureCode < 0) {
            const QString dir = m_work.filePath(QStringLiteral("fixture"));
            QProcess make;
            make.start(QStringLiteral("bash"), {FixtureScript(QStringLiteral("make_lost_partition_disk.sh")),
                                                QStringLiteral("--wipe"), dir});
            if (!make.waitForFinished(1200000) || make.exitStatus() != QProcess::NormalExit)
                m_fixtureCode = 1;
            else
                m_fixtureCode = make.exitCode();
            m_fixtureLog = QString::fromLocal8Bit(make.readAllStandardError());
            if (m_fixtureCode == 0)
                m_fixtureDir = dir;
        }
        *code = m_fixtureCode;
        return m_fixtureDir;
    }

    // The selected drive: a disk image of `path`, of the file's size.
    void SelectImage(const QString &path)
    {
        if (m_source)
            FreeDrive(m_source);
        m_source = NewDrive(DriveKindDiskImage);
        m_source->Disk()->DriveNumber = 0x80;
        m_source->Disk()->SectorUnits = 1;
        m_source->Disk()->SectorCount = QFileInfo(path).size() / 512;
        m_source->SetImagePath(path);
        gApp.SelectedDrive = m_source;
        gApp.ImageFileMode = 1;
        gApp.ImageFilePath = path;
    }

    // Runs one search to its end with the GUI thread's events running.
    bool RunSearch(ThreadForSearchVolume &t, quint8 mode)
    {
        QSignalSpy done(&t, &QThread::finished);
        t.StartVolumeSearch(mode, true);
        return done.wait(600000);
    }

    void SetHideSmall(bool on, qint64 threshold)
    {
        m_settings.stores[QStringLiteral("Vorlith|DiroRavoreroZuzi")][QStringLiteral("HideSmallDisk")] = on;
        gApp.SmallDiskThreshold = threshold;
    }

    static QList<Found> FoundVolumes()
    {
        QList<Found> found;
        for (const Drive *d = gApp.DriveList; d; d = d->Next) {
            const VolumeRecord *v = d->Volume();
            if (v)
                found << Found{v->StartSector, v->SectorCount, v->GetFsName(), v->FsCode};
        }
        return found;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_work.isValid());
        m_useSettings = std::make_unique<platform::ScopedSettings>(&m_settings);
    }
    void cleanupTestCase()
    {
        gApp.SelectedDrive = nullptr;
        if (m_source)
            FreeDrive(m_source);
        gApp.ImageFileMode = 0;
        m_useSettings.reset();
    }
    void init()
    {
        gApp.Product = ProductDataRecovery;
        gApp.ScanStopRequested = 0;
        SetHideSmall(false, 0);
        FreeGlobalDriveList();
    }
    void cleanup() { FreeGlobalDriveList(); }

    // Every image of the fixture: what the standard search finds, in disk
    // order, named and numbered as found.
    void finds_lost_volumes_data()
    {
        QTest::addColumn<QString>("image");
        QTest::newRow("table wiped") << "wiped.img";
        QTest::newRow("NTFS boot sector zeroed") << "ntfs_backup.img";
        QTest::newRow("exFAT main boot sector zeroed") << "exfat_backup.img";
        QTest::newRow("FAT16 without table") << "fat16.img";
        QTest::newRow("FAT16 with both FATs overwritten") << "fat16_bad_fats.img";
        QTest::newRow("FAT12 below 4097 sectors") << "fat12_small.img";
        QTest::newRow("FAT32 claiming more than the disk") << "oversize.img";
    }
    void finds_lost_volumes()
    {
        QFETCH(QString, image);
        int code = 0;
        const QString dir = FixtureDir(&code);
        if (code == 77)
            QSKIP(qPrintable(m_fixtureLog));
        QVERIFY2(code == 0, qPrintable(m_fixtureLog));
        QList<Found> expected;
        QFile list(dir + QStringLiteral("/expected.txt"));
        QVERIFY(list.open(QIODevice::ReadOnly));
        for (const QByteArray &line : list.readAll().split('\n')) {
            const QList<QByteArray> f = line.split(' ');
            if (f.size() == 5 && f[0] == image.toUtf8())
                expected << Found{f[1].toLongLong(), f[2].toLongLong(), QString::fromUtf8(f[3]), f[4].toInt()};
        }
        const QString path = dir + QLatin1Char('/') + image;
        const QByteArray before = QFileInfo(path).lastModified().toString(Qt::ISODateWithMs).toUtf8();
        SelectImage(path);
        ThreadForSearchVolume t;
        SearchLog log;
        Attach(t, log);
        QVERIFY(RunSearch(t, 0));

        const QList<Found> found = FoundVolumes();
        QCOMPARE(found.size(), expected.size());
        for (int i = 0; i < found.size(); ++i) {
            QCOMPARE(found[i].start, expected[i].start);
            QCOMPARE(found[i].count, expected[i].count);
            QCOMPARE(found[i].fsName, expected[i].fsName);
            QCOMPARE(found[i].code, expected[i].code);
        }
        int n = 0;
        for (const Drive *d = gApp.DriveList; d; d = d->Next, ++n) {
            QCOMPARE(d->Kind, quint8(DriveKindImageFoundPartition));
            QCOMPARE(d->Id, quint16(n));
            QCOMPARE(d->Volume()->DriveNumber, quint8(255));
            QCOMPARE(d->GetImagePath(), path);
            QCOMPARE(d->Volume()->GetLabel(), QStringLiteral("Std Vol %1").arg(n + 1));
            QVERIFY(!d->Volume()->GetSizeText().isEmpty());
        }
        QCOMPARE(gApp.LostPartitionCount, quint32(expected.size()));
        QStringList ends = log.Events().filter(QRegularExpression(QStringLiteral("^(init|finish|stop|complete|failed|tree)")));
        QStringList wanted{QStringLiteral("init:0")};
        if (!expected.isEmpty())
            wanted << QStringLiteral("tree");
        wanted << QStringLiteral("finish:0") << QStringLiteral("complete:0");
        QCOMPARE(ends, wanted);
        QCOMPARE(log.names.size(), expected.size());
        QCOMPARE(QFileInfo(path).lastModified().toString(Qt::ISODateWithMs).toUtf8(), before);
    }

    // An extensive pass after a standard one: the page sets the count of
    // the earlier pass, a volume listed already is passed over.
    void extensive_pass_counts_on()
    {
        int code = 0;
        const QString dir = FixtureDir(&code);
        if (code == 77)
            QSKIP(qPrintable(m_fixtureLog));
        QVERIFY2(code == 0, qPrintable(m_fixtureLog));
        SelectImage(dir + QStringLiteral("/wiped.img"));
        ThreadForSearchVolume t;
        QVERIFY(RunSearch(t, 0));
        QCOMPARE(FoundVolumes().size(), 3);
        // Forget the exFAT find, as if only two had been found.
        Drive *second = gApp.DriveList->Next;
        FreeDrive(second->Next);
        second->Next = nullptr;
        gApp.DriveListTail = second;

        SearchLog log;
        Attach(t, log);
        connect(&t, &ThreadForSearchVolume::InitSearchLostVolume, this, [] { gApp.LostPartitionCount = 2; });
        QVERIFY(RunSearch(t, 1));
        QCOMPARE(log.names, QStringList{QStringLiteral("Std Vol 3")});
        const QList<Found> found = FoundVolumes();
        QCOMPARE(found.size(), 3);
        QCOMPARE(found[2].start, qint64(1130496));
        QCOMPARE(found[2].fsName, QStringLiteral("exFAT"));
        QVERIFY(log.Events().endsWith(QStringLiteral("complete:1")));
    }

    // Boot sectors built field by field: each row's image, what it must
    // give (start, count, name; start -1 for nothing) and the filter.
    void built_boot_sectors_data()
    {
        QTest::addColumn<QByteArray>("kind");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("fsName");
        QTest::addColumn<bool>("hide");
        // 32 x 256 x 200
        QTest::newRow("FAT16 32 spc, FAT of 200") << QByteArray("fat16") << qint64(2048) << qint64(1638400) << "FAT" << false;
        // 32 x 256 x 183 = 1,499,136, below "1 GB"
        QTest::newRow("FAT below the hiding size, hiding off") << QByteArray("fat16small") << qint64(2048) << qint64(1499136) << "FAT" << false;
        QTest::newRow("FAT below the hiding size, hiding on") << QByteArray("fat16small") << qint64(-1) << qint64(0) << "" << true;
        QTest::newRow("NTFS with identical backup, no MFT") << QByteArray("ntfsbackup") << qint64(4096) << qint64(100000) << "NTFS" << false;
        QTest::newRow("NTFS whose $MFT record has another name") << QByteArray("ntfsrenamed") << qint64(-1) << qint64(0) << "" << false;
        QTest::newRow("NTFS renamed $MFT, $MFTMirr named $MFT") << QByteArray("ntfsmirror") << qint64(4096) << qint64(100000) << "NTFS" << false;
        QTest::newRow("NTFS total sectors 0") << QByteArray("ntfszero") << qint64(-1) << qint64(0) << "" << false;
        QTest::newRow("NTFS total sectors 2^63") << QByteArray("ntfshuge") << qint64(-1) << qint64(0) << "" << false;
        QTest::newRow("exFAT FAT offset past the disk") << QByteArray("exfatfar") << qint64(-1) << qint64(0) << "" << false;
        QTest::newRow("exFAT through its backup") << QByteArray("exfatbackup") << qint64(8192) << qint64(200000) << "exFAT" << false;
    }
    void built_boot_sectors()
    {
        QFETCH(QByteArray, kind);
        QFETCH(qint64, start);
        QFETCH(qint64, count);
        QFETCH(QString, fsName);
        QFETCH(bool, hide);
        QList<QPair<qint64, QByteArray>> pieces;
        qint64 sectors = 2200000;
        // A $MFT record: "FILE", update sequence at 0x30, one $FILE_NAME
        // attribute named `name` in the Win32 and DOS namespace.
        auto mftRecord = [](const char16_t *name) {
            QByteArray r(1024, '\0');
            std::memcpy(r.data(), "FILE", 4);
            Put16(r, 4, 0x30);
            Put16(r, 6, 3);
            Put16(r, 0x14, 0x38); // first attribute
            Put16(r, 0x16, 1);
            Put32(r, 0x18, 0x1A0);
            Put32(r, 0x1C, 1024);
            Put16(r, 0x30, 1); // sequence number, also at both sector ends
            Put16(r, 510, 1);
            Put16(r, 1022, 1);
            const int a = 0x38;
            Put32(r, a, 0x30); // $FILE_NAME
            Put32(r, a + 4, 0x68);
            Put32(r, a + 0x10, 0x4A);
            Put16(r, a + 0x14, 0x18);
            const int v = a + 0x18;
            r[v + 0x40] = 4;
            r[v + 0x41] = 3;
            r.replace(v + 0x42, 8, QByteArray(reinterpret_cast<const char *>(name), 8));
            Put32(r, a + 0x68, 0xFFFFFFFF);
            return r;
        };
        const QByteArray ntfs = NtfsBoot(100000, 8, 4, 2000);
        if (kind == "fat16") {
            pieces << qMakePair(qint64(2048), Fat16Boot(32, 4, 200, 1638400)) << qMakePair(qint64(2052), FatSignature());
        } else if (kind == "fat16small") {
            pieces << qMakePair(qint64(2048), Fat16Boot(32, 4, 183, 1499136)) << qMakePair(qint64(2052), FatSignature());
        } else if (kind == "ntfsbackup") {
            pieces << qMakePair(qint64(4096), ntfs) << qMakePair(qint64(104096), ntfs);
        } else if (kind == "ntfsrenamed") {
            pieces << qMakePair(qint64(4096), ntfs) << qMakePair(qint64(4096 + 32), mftRecord(u"$MFX"));
        } else if (kind == "ntfsmirror") {
            pieces << qMakePair(qint64(4096), ntfs) << qMakePair(qint64(4096 + 32), mftRecord(u"$MFX"))
                   << qMakePair(qint64(4096 + 16000), mftRecord(u"$MFT"));
        } else if (kind == "ntfszero") {
            pieces << qMakePair(qint64(4096), NtfsBoot(0, 8, 4, 2000)) << qMakePair(qint64(4096 + 32), mftRecord(u"$MFT"));
        } else if (kind == "ntfshuge") {
            pieces << qMakePair(qint64(4096), NtfsBoot(quint64(1) << 63, 8, 4, 2000))
                   << qMakePair(qint64(4096 + 32), mftRecord(u"$MFT"));
        } else if (kind == "exfatfar") {
            pieces << qMakePair(qint64(8192), ExFatBoot(200000, 0x7FFFFFF0, 25000));
        } else if (kind == "exfatbackup") {
            pieces << qMakePair(qint64(8192 + 12), ExFatBoot(200000, 2048, 25000))
                   << qMakePair(qint64(8192 + 2048), FatSignature());
        }
        const QString path = m_work.filePath(QStringLiteral("built.img"));
        QVERIFY(WriteImage(path, sectors, pieces));
        SelectImage(path);
        SetHideSmall(hide, 2097152); // "1 GB"
        ThreadForSearchVolume t;
        QVERIFY(RunSearch(t, 0));
        const QList<Found> found = FoundVolumes();
        if (start < 0) {
            QVERIFY(found.isEmpty());
            return;
        }
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0].start, start);
        QCOMPARE(found[0].count, count);
        QCOMPARE(found[0].fsName, fsName);
    }

    // The extensive pass reads every block, the last partial one and
    // sources of one block or less too.
    void extensive_reads_every_block_data()
    {
        QTest::addColumn<qint64>("sectors");
        QTest::addColumn<qint64>("at");
        QTest::newRow("source below one block") << qint64(12000) << qint64(100);
        QTest::newRow("volume in the last partial block") << qint64(40000) << qint64(34000);
    }
    void extensive_reads_every_block()
    {
        QFETCH(qint64, sectors);
        QFETCH(qint64, at);
        const QString path = m_work.filePath(QStringLiteral("small.img"));
        QVERIFY(WriteImage(path, sectors, {qMakePair(at, Fat16Boot(8, 4, 16, 32768)), qMakePair(at + 4, FatSignature())}));
        SelectImage(path);
        ThreadForSearchVolume t;
        QVERIFY(RunSearch(t, 1));
        const QList<Found> found = FoundVolumes();
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0].start, at);
        // 8 x 256 x 16 sectors claimed, cut at the disk's end.
        QCOMPARE(found[0].count, qMin<qint64>(32768, sectors - at));
    }

    // Which drives already in the list make a find count as listed: found
    // kinds of the same source, start and code whose low flag bits are clear.
    void listed_volumes_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("driveNumber");
        QTest::addColumn<int>("flags");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<bool>("foundAgain");
        QTest::newRow("found on this image") << int(DriveKindImageFoundPartition) << 255 << 0 << qint64(2048) << false;
        QTest::newRow("found, shown in the view (bit 4)") << int(DriveKindImageFoundPartition) << 255 << 0x10 << qint64(2048) << false;
        QTest::newRow("read back from a saved search (bit 0)") << int(DriveKindImageFoundPartition) << 255 << 1 << qint64(2048) << true;
        QTest::newRow("volume of the partition table") << int(DriveKindVolume) << 255 << 0 << qint64(2048) << true;
        QTest::newRow("found on a disk") << int(DriveKindFoundPartition) << 0x80 << 0 << qint64(2048) << true;
        QTest::newRow("found elsewhere on this image") << int(DriveKindImageFoundPartition) << 255 << 0 << qint64(4096) << true;
    }
    void listed_volumes()
    {
        QFETCH(int, kind);
        QFETCH(int, driveNumber);
        QFETCH(int, flags);
        QFETCH(qint64, start);
        QFETCH(bool, foundAgain);
        const QString path = m_work.filePath(QStringLiteral("listed.img"));
        QVERIFY(WriteImage(path, 100000, {qMakePair(qint64(2048), Fat16Boot(8, 4, 16, 32768)),
                                          qMakePair(qint64(2052), FatSignature())}));
        SelectImage(path);
        Drive *earlier = NewDrive(quint8(kind));
        earlier->Flags = quint8(flags);
        earlier->Volume()->DriveNumber = quint8(driveNumber);
        earlier->Volume()->StartSector = start;
        earlier->Volume()->FsCode = 1; // FAT16
        gApp.DriveList = gApp.DriveListTail = earlier;
        ThreadForSearchVolume t;
        QVERIFY(RunSearch(t, 0));
        QCOMPARE(FoundVolumes().size(), foundAgain ? 2 : 1);
        if (foundAgain)
            QCOMPARE(earlier->Next->Id, quint16(earlier->Id + 1));
    }

    // Sources that cannot be searched end with a defined result.
    void bad_sources_data()
    {
        QTest::addColumn<int>("bytes"); // -1: no such file
        QTest::addColumn<QString>("end");
        QTest::newRow("empty image") << 0 << "complete:0";
        QTest::newRow("511-byte image") << 511 << "complete:0";
        QTest::newRow("unreadable path") << -1 << "failed";
    }
    void bad_sources()
    {
        QFETCH(int, bytes);
        QFETCH(QString, end);
        const QString path = m_work.filePath(QStringLiteral("bad.img"));
        QFile::remove(path);
        if (bytes >= 0) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.write(QByteArray(bytes, char(0xAA))) == bytes);
        }
        SelectImage(path);
        ThreadForSearchVolume t;
        SearchLog log;
        Attach(t, log);
        QVERIFY(RunSearch(t, 0));
        QCOMPARE(log.Events().last(), end);
        QVERIFY(!log.Events().contains(QStringLiteral("complete:0")) || end == QLatin1String("complete:0"));
        QVERIFY(gApp.DriveList == nullptr);
        if (bytes < 0)
            QVERIFY(log.failure.contains(path));
    }

    // A stop asked for while reading: the volumes met so far stay, the run
    // ends with the finish and then the stop signal.
    void stop_ends_with_stop_process()
    {
        const QString path = m_work.filePath(QStringLiteral("stop.img"));
        QVERIFY(WriteImage(path, 200000, {}));
        SelectImage(path);
        ThreadForSearchVolume t;
        SearchLog log;
        Attach(t, log);
        int reads = 0;
        QStringList texts;
        QList<quint32> progress;
        connect(&t, &ThreadForSearchVolume::ProcessInfo, &t,
                [&reads, &texts](const QString &text) {
                    texts << text;
                    if (++reads == 3)
                        gApp.ScanStopRequested = 1;
                },
                Qt::DirectConnection);
        connect(&t, &ThreadForSearchVolume::SetProgressValue, &t, [&progress](quint32 v) { progress << v; },
                Qt::DirectConnection);
        QVERIFY(RunSearch(t, 0));
        // 16,384-sector reads, each announced before it is made.
        QCOMPARE(texts, (QStringList{QStringLiteral("Reading Sector 0 of 200000"),
                                     QStringLiteral("Reading Sector 16384 of 200000"),
                                     QStringLiteral("Reading Sector 32768 of 200000")}));
        QCOMPARE(progress, (QList<quint32>{0, 8, 16}));
        const QStringList events = log.Events();
        QCOMPARE(events.mid(events.size() - 2), (QStringList{QStringLiteral("finish:0"), QStringLiteral("stop")}));
        QVERIFY(!events.contains(QStringLiteral("complete:0")));
        QCOMPARE(reads, 3);
        QCOMPARE(gApp.ScanStopRequested.load(), quint8(0));
        QCOMPARE(gApp.ScanRunning.load(), quint8(0));
    }

    // AddSearchDrive runs in the page's thread and the search waits for it:
    // a slot that takes its time sees no later Drive appended.
    void add_drive_waits_for_the_slot()
    {
        QList<QPair<qint64, QByteArray>> pieces;
        for (qint64 s : {2048, 100000, 200000})
            pieces << qMakePair(s, Fat16Boot(8, 4, 16, 32768)) << qMakePair(s + 4, FatSignature());
        const QString path = m_work.filePath(QStringLiteral("three.img"));
        QVERIFY(WriteImage(path, 300000, pieces));
        SelectImage(path);
        ThreadForSearchVolume t;
        QStringList seen;
        connect(&t, &ThreadForSearchVolume::AddSearchDrive, this, [&seen](Drive *d, const QString &name) {
            QVERIFY(QThread::currentThread() == qApp->thread());
            QElapsedTimer held;
            held.start();
            while (held.elapsed() < 30)
                QThread::yieldCurrentThread();
            seen << name + (d->Next == nullptr && gApp.DriveListTail == d ? QString() : QStringLiteral(" overtaken"));
        });
        QVERIFY(RunSearch(t, 0));
        QCOMPARE(seen, (QStringList{QStringLiteral("Std Vol 1"), QStringLiteral("Std Vol 2"), QStringLiteral("Std Vol 3")}));
    }

    // Destroying the search while it waits for the page's thread ends
    // without a deadlock.
    void destroy_while_delivering()
    {
        const QString path = m_work.filePath(QStringLiteral("one.img"));
        QVERIFY(WriteImage(path, 100000, {qMakePair(qint64(2048), Fat16Boot(8, 4, 16, 32768)),
                                          qMakePair(qint64(2052), FatSignature())}));
        SelectImage(path);
        auto t = std::make_unique<ThreadForSearchVolume>();
        bool delivered = false;
        bool started = false;
        connect(t.get(), &ThreadForSearchVolume::AddSearchDrive, this, [&delivered] { delivered = true; });
        connect(t.get(), &ThreadForSearchVolume::InitSearchLostVolume, this, [&started] { started = true; });
        t->StartVolumeSearch(0, true);
        // Events run only until the search has begun: the delivery of the
        // found drive then stays pending.
        QElapsedTimer waited;
        waited.start();
        while (!gApp.DriveList && waited.elapsed() < 600000) {
            if (!started)
                QCoreApplication::processEvents();
            QThread::yieldCurrentThread();
        }
        QVERIFY(gApp.DriveList);
        t.reset();
        QCoreApplication::processEvents();
        QVERIFY(!delivered);
        QCOMPARE(gApp.ScanRunning.load(), quint8(0));
    }
};

QTEST_GUILESS_MAIN(TestLostSearch)
#include "tst_lost_search.moc"
