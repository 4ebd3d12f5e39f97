// The lost-partition search over disk images whose partition tables are
// gone: images made by sfdisk, mkfs.vfat, mkntfs, mkfs.ext4 and mkfs.exfat
// and then damaged (make_lost_partition_disk.sh --wipe), each find checked
// against the made offsets and fsstat's and dump.exfat's figures; boot
// sectors built field by field for the cases the tools do not make; the
// order of the end signals, stop, the blocking deliveries and bad sources.
#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "disk/DriveList.h"
#include "disk/DriveRecords.h"
#include "imaging/engine/ThreadForSearchVolume.h"

#include "FakePlatform.h"
#include "FatListingOracle.h"
#include "FatTestVolume.h"
#include "FixtureRun.h"
#include "TestPaths.h"
#include "SignalFromThread.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <memory>
#include <thread>

namespace {

// One volume as the tests compare it, taken either from the drive list (FoundVolumes) or from a
// line of expected.txt. The start and count are in sectors of the source, not bytes, and code is
// the record's FsCode.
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
    // Guards the members below. Attach connects with direct connections, so the writers run in the
    // search's thread while a test reads from its own. It is not recursive, so a slot that has
    // called Add must wait for that call to return before it takes the lock itself.
    QMutex lock;
    QStringList events;
    // Borrowed pointers. The drives belong to the global list and become invalid once
    // FreeGlobalDriveList has run, so nothing may follow them after a test's cleanup.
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

// Each slot is forced to run directly in the emitting thread. The thread object itself lives in
// the test's thread, so an automatic connection would queue the slots there, and the log would
// show the order of delivery instead of the order of emission. The log has to stay alive as long
// as the search can still emit.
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
                         // Add has released the lock by the time it returns, so taking it again
                         // here cannot deadlock. Between the two steps the event is already listed
                         // while the drive and the name are not. The tests read the names after
                         // the thread has finished, when both are there.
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
    // Truncating before resizing drops what an earlier test or data row left under the same name,
    // and the unwritten parts then read as zeros. A piece may be longer than one sector, such as a
    // 1024-byte record, but it must end inside the given size or the write makes the file longer.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || !f.resize(sectors * 512))
        return false;
    for (const auto &p : pieces)
        if (!f.seek(p.first * 512) || f.write(p.second) != p.second.size())
            return false;
    return true;
}

// The three Put helpers store a value little-endian at a byte offset, with no bounds check: the
// array must already reach past the field. Calling data() on the non-const array detaches a shared
// copy first, so changing one built sector leaves the others as they were.
void Put16(QByteArray &b, int at, quint16 v) { qToLittleEndian<quint16>(v, b.data() + at); }
void Put32(QByteArray &b, int at, quint32 v) { qToLittleEndian<quint32>(v, b.data() + at); }
void Put64(QByteArray &b, int at, quint64 v) { qToLittleEndian<quint64>(v, b.data() + at); }

// The resize comes first so that offsets 510 and 511 exist whatever length was passed in. The
// signature bytes then overwrite whatever the sector held there.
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
    // The sector total goes into the 32-bit field and the 16-bit one at offset 19 stays 0, which
    // in FAT means that the larger field counts. Totals such as 1,638,400 would not fit into 16
    // bits.
    Put32(b, 32, total);
    b[36] = char(0x80);
    b[38] = 0x29;
    std::memcpy(b.data() + 54, "FAT16   ", 8);
    return Signed(b);
}

// The start of a file allocation table: the first byte repeats the media byte 0xF8 that Fat16Boot
// stores at offset 21. The tests place it at the boot sector's position plus the reserved count,
// for example 2048 + 4 = 2052. The exFAT case uses the same bytes at its FAT offset.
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
    // The total is in sectors, while the two positions after it are in clusters. With 8 sectors
    // per cluster, table cluster 4 is sector 32 of the volume and mirror cluster 2000 is sector
    // 16000, which is where built_boot_sectors puts its records.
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
    // Length and FAT offset count sectors from the start of the volume. The cluster heap offset at
    // 0x58 and the two size shifts at 0x6C and 0x6D stay 0, so the sector carries just the fields
    // written here.
    Put64(b, 0x48, length);
    Put32(b, 0x50, fatOffset);
    Put32(b, 0x54, 64);
    Put32(b, 0x5C, clusters);
    Put32(b, 0x60, 5);
    return Signed(b);
}

// A 1024-byte FILE record as NTFS writes one: $STANDARD_INFORMATION,
// $FILE_NAME `name` (Win32 and DOS), a non-resident $DATA whose run list
// is `runs` and whose allocated size is `allocated`; the update sequence
// in place (sector ends hold the sequence number, the array the bytes).
QByteArray MftRecord(const QString &name, const QByteArray &runs, quint64 allocated, const QByteArray &list = {})
{
    QByteArray r(1024, '\0');
    std::memcpy(r.data(), "FILE", 4);
    Put16(r, 4, 0x30);
    Put16(r, 6, 3);
    Put16(r, 0x10, 1);
    Put16(r, 0x14, 0x38);
    Put16(r, 0x16, 1);
    Put32(r, 0x1C, 1024);
    Put16(r, 0x30, 7); // sequence number; the saved ends stay 0
    int at = 0x38;
    // Writes the type and length of the attribute at the current position, moves the position past
    // it and returns where it began. Attributes therefore follow each other without gaps in the
    // order of the calls, and each length must be a multiple of 8 to keep the next one aligned.
    auto attribute = [&](quint32 type, int length) {
        Put32(r, at, type);
        Put32(r, at + 4, quint32(length));
        const int here = at;
        at += length;
        return here;
    };
    int a = attribute(0x10, 0x60);
    Put32(r, a + 0x10, 0x48);
    Put16(r, a + 0x14, 0x18);
    r[a + 0x18 + 32] = 0x06; // hidden, system
    // The attribute list is optional and sits between the types 0x10 and 0x30, because NTFS keeps
    // attributes in rising type order. When it is present, $FILE_NAME and $DATA move back by 0x18
    // plus the list size rounded up to 8.
    if (!list.isEmpty()) {
        a = attribute(0x20, 0x18 + ((list.size() + 7) & ~7));
        Put32(r, a + 0x10, quint32(list.size()));
        Put16(r, a + 0x14, 0x18);
        std::memcpy(r.data() + a + 0x18, list.constData(), size_t(list.size()));
    }
    a = attribute(0x30, 0x68);
    // The value length for a name of four characters: 0x42 bytes of fixed fields plus 4 x 2 bytes
    // of UTF-16 give 0x4A, the size that "$MFT" needs.
    Put32(r, a + 0x10, 0x4A);
    Put16(r, a + 0x14, 0x18);
    r[a + 0x18 + 0x40] = char(name.size());
    r[a + 0x18 + 0x41] = 3;
    for (int i = 0; i < name.size(); ++i)
        Put16(r, a + 0x18 + 0x42 + 2 * i, name.at(i).unicode());
    // One byte is added before rounding up to 8, so at least one zero follows the run list inside
    // the attribute and ends it even if the caller gave no terminator. A run of 9 bytes plus its
    // zero makes 10, with the spare byte 11, rounded to 16: the attribute is 0x50 long.
    a = attribute(0x80, 0x40 + ((runs.size() + 1 + 7) & ~7));
    r[a + 8] = 1;
    Put16(r, a + 0x20, 0x40);
    Put64(r, a + 0x28, allocated);
    Put64(r, a + 0x30, allocated);
    Put64(r, a + 0x38, allocated);
    std::memcpy(r.data() + a + 0x40, runs.constData(), size_t(runs.size()));
    Put32(r, at, 0xFFFFFFFF);
    // The bytes in use include the end marker and the four bytes after it, hence the 8 added to
    // the position where the marker starts.
    Put32(r, 0x18, quint32(at + 8));
    // The sequence number goes over the last two bytes of both 512-byte sectors, after the
    // attributes are written so that they cannot cover it. The saved bytes in the array are 0, so
    // the record is consistent only where the covered bytes would have been 0 too.
    Put16(r, 0x1FE, 7);
    Put16(r, 0x3FE, 7);
    return r;
}

// One $ATTRIBUTE_LIST entry: the attribute of `type` from VCN `vcn` on is
// in record `record`.
QByteArray ListEntry(quint32 type, quint64 record, quint64 vcn)
{
    QByteArray e(0x20, '\0');
    Put32(e, 0, type);
    Put16(e, 4, 0x20);
    e[7] = 0x1A;
    Put64(e, 8, vcn);
    // A file reference: the low 48 bits are the record number and the top 16 the sequence number.
    // The 1 here matches the sequence number that MftRecord writes at 0x10.
    Put64(e, 0x10, record | (quint64(1) << 48));
    return e;
}

// Directory samples: (sector, first cluster).
using Samples = QList<QPair<qint64, quint32>>;

// One run: `clusters` clusters at cluster `lcn` (4-byte fields).
QByteArray Run(quint32 clusters, quint32 lcn)
{
    QByteArray b(9, '\0');
    // The low half of the header byte gives the size of the length field and the high half the
    // size of the cluster field, so 0x44 announces 4 bytes for each and the run takes 9 bytes. No
    // terminator is included; callers append a zero byte.
    b[0] = 0x44;
    Put32(b, 1, clusters);
    Put32(b, 5, lcn);
    return b;
}

// The first sector of a FAT subdirectory whose first cluster is `cluster`.
QByteArray DirectoryStart(quint32 cluster)
{
    QByteArray s(512, '\0');
    std::memcpy(s.data(), ".          ", 11);
    s[11] = 0x10;
    // FAT splits a first cluster into a high half at offset 20 and a low half at offset 26 of the
    // entry. The cluster in the "." entry is the directory's own, so the sector's place on disk
    // together with this number ties a cluster to a sector, which is what the rebuild votes on.
    Put16(s, 20, quint16(cluster >> 16));
    Put16(s, 26, quint16(cluster));
    // The ".." entry keeps cluster 0, the value FAT uses when the parent is the root directory.
    std::memcpy(s.data() + 32, "..         ", 11);
    s[43] = 0x10;
    return s;
}

} // namespace

// Declares `dir`, the fixture's folder; skips the test where the fixture
// cannot be made here, fails it where making it failed.
#define REQUIRE_FIXTURE(dir)                                                                                           \
    int dir##Code = 0;                                                                                                 \
    const QString dir = FixtureDir(&dir##Code);                                                                        \
    if (dir##Code == 77)                                                                                               \
        QSKIP(qPrintable(m_fixtureLog));                                                                               \
    QVERIFY2(dir##Code == 0, qPrintable(m_fixtureLog))

// The tests share the global gApp, so each starts from the values set in init and leaves an empty
// drive list behind. A typical test writes or picks an image, selects it with SelectImage, runs
// the search to its end with RunSearch and compares the global drive list and the logged signals.
// Others call single checks of the search directly, without starting its thread. The fixtures are
// made once and reused.
class TestLostSearch : public QObject
{
    Q_OBJECT

    QTemporaryDir m_work;
    // Declared before m_useSettings, which is built with a pointer to it. Members are destroyed in
    // reverse order, so the provider outlives the scope that refers to it.
    fakes::MemorySettingsProvider m_settings;
    std::unique_ptr<platform::ScopedSettings> m_useSettings;
    // Owned here and replaced by each SelectImage. gApp.SelectedDrive holds the same pointer
    // without owning it, so it must be redirected or cleared whenever this drive is freed.
    Drive *m_source = nullptr;
    // -1 until the script has been run; afterwards its exit code, or 1 where it timed out or
    // crashed. Because the result is kept, a failed or skipped fixture is not tried again by the
    // next test or data row.
    int m_fixtureCode = -1;
    QString m_fixtureLog;
    QString m_fixtureDir;

    // The --extensive fixture (with the --wipe images), made on first use; 77 when it cannot be made here.
    QString FixtureDir(int *code)
    {
        if (m_fixtureCode < 0) {
            const QString dir = m_work.filePath(QStringLiteral("fixture"));
            QProcess make;
            make.start(QStringLiteral("bash"), {FixtureScript(QStringLiteral("make_lost_partition_disk.sh")),
                                                QStringLiteral("--extensive"), dir});
            // The script gets 1,200,000 ms, which is 20 minutes. A timeout and a crash are both
            // turned into 1, so they fail the tests, while the script's own 77 passes through and
            // skips them.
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

    // The ext disks (make_lost_ext_disks.sh), made on first use.
    int m_extDisksMade = -1;
    QString ExtDisksDir()
    {
        const QString dir = m_work.filePath(QStringLiteral("ext_disks"));
        return MakeFixtureOnce(m_extDisksMade, QStringLiteral("make_lost_ext_disks.sh"), dir, 300000) ? dir : QString();
    }

    // The selected drive: a disk image of `path`, of the file's size in
    // sectors of 512 x `units` bytes.
    void SelectImage(const QString &path, quint32 units = 1)
    {
        // The old source is freed before the new one exists. The global pointer refers to freed
        // memory until it is set again a few lines below, so nothing that uses the selected drive
        // may come in between.
        if (m_source)
            FreeDrive(m_source);
        m_source = NewDrive(DriveKindDiskImage);
        m_source->Disk()->DriveNumber = 0x80;
        m_source->Disk()->SectorUnits = units;
        // Whole sectors count and a remainder is dropped: a 511-byte file has 0 sectors. With
        // units 8 the divisor is 4096, so start and count of the volumes are then in 4096-byte
        // sectors as well.
        m_source->Disk()->SectorCount = QFileInfo(path).size() / (512 * qint64(units));
        m_source->SetImagePath(path);
        gApp.SelectedDrive = m_source;
        gApp.ImageFileMode = 1;
        gApp.ImageFilePath = path;
    }

    // Runs one search to its end with the GUI thread's events running.
    bool RunSearch(ThreadForSearchVolume &t, quint8 mode)
    {
        // The spy is attached before the start, since a short search could finish before a later
        // connection was made. Waiting through it instead of blocking in wait() matters too: slots
        // of the test object run in this thread, and the search waits for some of them.
        QSignalSpy done(&t, &QThread::finished);
        t.StartVolumeSearch(mode, true);
        return SeenFromThread(done, 600000);
    }

    // The filter has two parts kept in different places: the switch is a value in the in-memory
    // settings, the threshold a field of gApp in sectors. Setting both on each call keeps a row
    // with hiding on from affecting the next test.
    void SetHideSmall(bool on, qint64 threshold)
    {
        m_settings.stores[QStringLiteral("Vorlith|DiroRavoreroZuzi")][QStringLiteral("HideSmallDisk")] = on;
        gApp.SmallDiskThreshold = threshold;
    }

    // The FAT reader, scanning the rebuilt volume `found` of `path`,
    // lists every file and folder that fls lists on the intact volume.
    void ListsTheTreeOf(const VolumeRecord &found, const QString &path, const QString &intact)
    {
        // Geometry and cluster samples are copied out before another drive is set up, so the later
        // steps read these copies and not the record passed in.
        const VolumeRecord rebuilt = found;
        const std::vector<quint32> clusters(found.FatCopies, found.FatCopies + found.FatCopyCount);
        Drive *drive = SelectFatVolumeImage(path, 1, rebuilt.StartSector);
        drive->Kind = DriveKindImageRebuiltPartition;
        VolumeRecord *v = drive->Volume();
        v->ClusterSectors = rebuilt.ClusterSectors;
        v->ReservedSectors = rebuilt.ReservedSectors;
        v->FatSectors = rebuilt.FatSectors;
        v->RootEntries = rebuilt.RootEntries;
        v->FsCode = rebuilt.FsCode;
        // The samples go into an array that AllocateFatCopies provides for the new record, so the
        // two records do not share one. The count passed must equal the number of values copied,
        // since std::copy checks no bound.
        std::copy(clusters.begin(), clusters.end(), AllocateFatCopies(*v, quint32(clusters.size())));
        gApp.ImageFileMode = 1;
        gApp.ImageFilePath = path;
        CDosPartition *fat = EnsureFatReader();
        FoundTreeFeed feed;
        QVERIFY(RestartFatReader(*fat, feed));
        gApp.QuickScanFlag = 1;
        gApp.DeepScanFlag = 0;
        fat->SwitchNoticeMs = 0;
        fat->QuickScan();
        const QHash<quint32, const FoundEntry *> folders = ModelFolders();
        QSet<QString> model;
        // Paths are compared in lower case because FAT names do not distinguish case. The check
        // goes one way: each path from fls must be in the model, while extra entries in the model
        // are accepted.
        for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
            if (e->fsKind == FsFat && e->id > 1)
                model << ModelPath(e, folders).toLower();
        const QMap<QString, FlsItem> fls = FlsTree(intact);
        // Guards the loop below, which would pass without comparing anything if fls had returned
        // an empty tree.
        QVERIFY(fls.size() >= 30);
        for (auto it = fls.begin(); it != fls.end(); ++it)
            QVERIFY2(model.contains(it.key().toLower()), qPrintable(it.key()));
        // The feed is a local object, so it is detached from the reader before it goes out of
        // scope. The model and the reader are cleared next, and the selection returns to the image
        // that the calling test is still checking.
        fat->SetTreeFeed(nullptr);
        ClearFoundModel();
        DeleteFatReader();
        gApp.SelectedDrive = m_source;
    }

    // Copies the drive list in list order, which is the order the finds were appended in. Drives
    // without a volume record are passed over, so the size of the result can be smaller than the
    // list.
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
        // Puts the in-memory settings in force for the whole run, so the switch set by
        // SetHideSmall comes from the test and not from the settings of the user running it.
        m_useSettings = std::make_unique<platform::ScopedSettings>(&m_settings);
    }
    void cleanupTestCase()
    {
        // The global pointer is cleared before the drive is freed, and the settings scope is ended
        // explicitly once nothing here needs it.
        gApp.SelectedDrive = nullptr;
        if (m_source)
            FreeDrive(m_source);
        gApp.ImageFileMode = 0;
        m_useSettings.reset();
    }
    void init()
    {
        // Each field set here is one that a test or a search changes: a stop request left over
        // would end the next search early, and a volume count left over would shift the numbers in
        // the names. The list is emptied here and again in cleanup, so a test that returned early
        // leaves nothing to the next one.
        gApp.Product = ProductDataRecovery;
        gApp.ScanStopRequested = 0;
        gApp.LostPartitionCount = 0;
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
        REQUIRE_FIXTURE(dir);
        QList<Found> expected;
        QFile list(dir + QStringLiteral("/expected.txt"));
        QVERIFY(list.open(QIODevice::ReadOnly));
        // A line counts if it has exactly five fields separated by spaces and begins with the
        // image's name: image, start, count, file system name, code. An image without such a line
        // is expected to give no volumes, and the signals are then checked without "tree".
        for (const QByteArray &line : list.readAll().split('\n')) {
            const QList<QByteArray> f = line.split(' ');
            if (f.size() == 5 && f[0] == image.toUtf8())
                expected << Found{f[1].toLongLong(), f[2].toLongLong(), QString::fromUtf8(f[3]), f[4].toInt()};
        }
        const QString path = dir + QLatin1Char('/') + image;
        // The modification time is taken in milliseconds before the search and compared at the
        // end, to show that searching did not write to the source.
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
            // Ids count from 0 along the list, while the names count from 1, so the first find has
            // Id 0 and the label "Std Vol 1".
            QCOMPARE(d->Id, quint16(n));
            QCOMPARE(d->Volume()->DriveNumber, quint8(255));
            QCOMPARE(d->GetImagePath(), path);
            QCOMPARE(d->Volume()->GetLabel(), QStringLiteral("Std Vol %1").arg(n + 1));
            QVERIFY(!d->Volume()->GetSizeText().isEmpty());
        }
        QCOMPARE(gApp.LostPartitionCount, quint32(expected.size()));
        // The drive events are filtered out, which leaves the frame of the run: init, then tree if
        // there was a find, then finish and last complete. The whole list is compared, so a
        // missing, repeated or misplaced signal fails.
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
        REQUIRE_FIXTURE(dir);
        SelectImage(dir + QStringLiteral("/wiped.img"));
        ThreadForSearchVolume t;
        QVERIFY(RunSearch(t, 0));
        QCOMPARE(FoundVolumes().size(), 3);
        // Forget the exFAT find, as if only two had been found.
        Drive *second = gApp.DriveList->Next;
        // The third drive is freed while the second still points at it, so the link is cleared and
        // the tail moved right after. Without the new tail the next find would be appended to
        // freed memory and would not be reachable from the head.
        FreeDrive(second->Next);
        second->Next = nullptr;
        gApp.DriveListTail = second;

        SearchLog log;
        Attach(t, log);
        // Plays the part of the page, which sets the count of the earlier pass when the search
        // announces itself. With 2 set here, the first new find must be called "Std Vol 3".
        connect(&t, &ThreadForSearchVolume::InitSearchLostVolume, this, [] { gApp.LostPartitionCount = 2; });
        QVERIFY(RunSearch(t, 1));
        // The ext volume that only the extensive pass knows, then exFAT.
        QCOMPARE(log.names, (QStringList{QStringLiteral("Std Vol 3"), QStringLiteral("Std Vol 4")}));
        const QList<Found> found = FoundVolumes();
        QCOMPARE(found.size(), 4);
        QCOMPARE(found[2].start, qint64(821248));
        QCOMPARE(found[2].fsName, QStringLiteral("ext4"));
        QCOMPARE(found[3].start, qint64(1130496));
        QCOMPARE(found[3].fsName, QStringLiteral("exFAT"));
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
        QTest::newRow("FAT16 32 spc, FAT of 200") << QByteArray("fat16") << qint64(2048) << qint64(1638400) << "FAT16" << false;
        // 32 x 256 x 183 = 1,499,136, below "1 GB"
        QTest::newRow("FAT below the hiding size, hiding off") << QByteArray("fat16small") << qint64(2048) << qint64(1499136) << "FAT16" << false;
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
        // Large enough for the biggest built volume: 2048 + 1,638,400 = 1,640,448 sectors, so a
        // claimed size is not cut at the end of the disk and the count can be compared with the
        // one in the boot sector.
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
            // The sequence number stands at both sector ends, and the saved bytes in the array
            // remain 0, matching the zeros it covers. The record has no $DATA: it is there for its
            // name, not to describe a table.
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
            // Replaces 8 bytes by 8 bytes, so the record keeps its 1024 bytes. The name must be
            // exactly four UTF-16 units, copied in the byte order of the host, and little-endian
            // is the order on disk.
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
            // The NTFS backup boot sector lies right after the sectors counted in the total: 4096
            // + 100,000 = 104,096. There is no $MFT record in this image, so the identical copy is
            // the evidence that the volume is real.
            pieces << qMakePair(qint64(4096), ntfs) << qMakePair(qint64(104096), ntfs);
        } else if (kind == "ntfsrenamed") {
            // The boot sector is the same as in the row before, but the copy is missing and the
            // record at table cluster 4, sector 32 of the volume, has a wrong name. The next row
            // adds a rightly named record at mirror cluster 2000, sector 16000, and the volume
            // must then be found.
            pieces << qMakePair(qint64(4096), ntfs) << qMakePair(qint64(4096 + 32), mftRecord(u"$MFX"));
        } else if (kind == "ntfsmirror") {
            pieces << qMakePair(qint64(4096), ntfs) << qMakePair(qint64(4096 + 32), mftRecord(u"$MFX"))
                   << qMakePair(qint64(4096 + 16000), mftRecord(u"$MFT"));
        } else if (kind == "ntfszero") {
            // The record at the table's place is rightly named, so the total alone is at fault.
            // The same holds for the next row, whose total of 2^63 would become negative in a
            // signed 64-bit count.
            pieces << qMakePair(qint64(4096), NtfsBoot(0, 8, 4, 2000)) << qMakePair(qint64(4096 + 32), mftRecord(u"$MFT"));
        } else if (kind == "ntfshuge") {
            pieces << qMakePair(qint64(4096), NtfsBoot(quint64(1) << 63, 8, 4, 2000))
                   << qMakePair(qint64(4096 + 32), mftRecord(u"$MFT"));
        } else if (kind == "exfatfar") {
            pieces << qMakePair(qint64(8192), ExFatBoot(200000, 0x7FFFFFF0, 25000));
        } else if (kind == "exfatbackup") {
            // Only the backup boot sector is written, and exFAT keeps it 12 sectors after the main
            // one. The reported start must therefore be 8204 - 12 = 8192, and the FAT at offset
            // 2048 is looked for from that start, at 10240, not from the sector that was read.
            pieces << qMakePair(qint64(8192 + 12), ExFatBoot(200000, 2048, 25000))
                   << qMakePair(qint64(8192 + 2048), FatSignature());
        }
        const QString path = m_work.filePath(QStringLiteral("built.img"));
        QVERIFY(WriteImage(path, sectors, pieces));
        SelectImage(path);
        // The threshold is 2,097,152 sectors, or 2^30 bytes. The volume of 1,499,136 sectors lies
        // below it, and the two rows with the same image differ only in the switch.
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

    // Disks of 512 and 4096-byte sectors whose tables lost a volume: the
    // extensive search finds every volume mmls lists on the intact table
    // at its start, ext volumes of one block group and of many, with the
    // size fsstat gives and the name blkid gives, and nothing else.
    void finds_every_ext_volume_data()
    {
        QTest::addColumn<QString>("image");
        QTest::newRow("GPT: ext2 1 KiB, two ext4 4 KiB, one group each") << QStringLiteral("gpt.img");
        QTest::newRow("MBR: ext4 1 KiB, ext2 4 KiB, ext4 of 15 groups") << QStringLiteral("mbr.img");
        QTest::newRow("GPT of 4096-byte sectors: FAT16 and ext4") << QStringLiteral("gpt4k.img");
    }
    void finds_every_ext_volume()
    {
        QFETCH(QString, image);
        const QString dir = ExtDisksDir();
        // This has to come before the check for an empty path: a script that could not run also
        // gives an empty path here, and that should skip the test, not fail it.
        if (m_extDisksMade == 0 && !QFileInfo::exists(dir))
            QSKIP("make_lost_ext_disks.sh could not run here (see the warning)");
        QVERIFY(!dir.isEmpty());
        QFile list(dir + QStringLiteral("/expected.txt"));
        QVERIFY(list.open(QIODevice::ReadOnly));
        QList<QList<QByteArray>> want;
        for (const QByteArray &line : list.readAll().split('\n'))
            if (line.startsWith(image.toUtf8() + ' '))
                want << line.split(' ');
        QVERIFY(!want.isEmpty());
        // The fields of a line are image, bytes per sector, start, count and file system name. The
        // sector size is taken from the first line, since the lines chosen all describe the same
        // disk.
        const quint32 sectorBytes = want[0][1].toUInt();
        const QString path = dir + QLatin1Char('/') + image;
        SelectImage(path, sectorBytes / 512);
        ThreadForSearchVolume t;
        SearchLog log;
        Attach(t, log);
        QVERIFY(RunSearch(t, 1));
        QVERIFY(log.Events().endsWith(QStringLiteral("complete:1")));
        const QList<Found> found = FoundVolumes();
        // Equal sizes together with a hit for each wanted start rule out extra finds. The lookup
        // goes by start, so the order of the list does not matter in this test.
        QCOMPARE(found.size(), want.size());
        for (const QList<QByteArray> &w : want) {
            const qint64 start = w[2].toLongLong();
            const Drive *hit = nullptr;
            for (const Drive *d = gApp.DriveList; d; d = d->Next)
                if (d->Volume()->StartSector == start)
                    hit = d;
            const QString names = log.names.join(QLatin1Char(','));
            QVERIFY2(hit, qPrintable(QStringLiteral("nothing at %1: %2").arg(start).arg(names)));
            const VolumeRecord &v = *hit->Volume();
            QCOMPARE(v.GetFsName(), QString::fromUtf8(w[4]));
            QCOMPARE(v.SectorUnits, sectorBytes / 512);
            // The remaining checks concern geometry that is compared just for records with this
            // code. The FAT16 volume on the GPT disk is done after its name and sector size.
            if (v.FsCode != 131)
                continue;
            QCOMPARE(hit->Kind, quint8(DriveKindImageRebuiltPartition));
            QCOMPARE(v.SectorCount, w[3].toLongLong());
            QCOMPARE(v.TotalBytes, v.SectorCount * sectorBytes);
            // The first 8 bytes of ExtGeometry hold the sector of the superblock, which lies 1024
            // bytes into an ext volume. With 512-byte sectors that is start + 2. With 4096-byte
            // sectors the division gives 0, since the superblock is inside the volume's first
            // sector.
            QCOMPARE(qint64(ReadLittleEndian64(v.ExtGeometry)), start + 1024 / sectorBytes);
            QVERIFY(v.FreeBytes > 0 && v.FreeBytes < v.TotalBytes);
        }
    }

    // The extensive fixture images: what the rebuilds must give, against
    // fsstat's figures of the intact volumes.
    void extensive_finds_data()
    {
        QTest::addColumn<QString>("image");
        QTest::newRow("NTFS without both boot sectors") << QStringLiteral("ntfs_no_boot.img");
        QTest::newRow("FAT16 without its boot sector") << QStringLiteral("fat16_dirs.img");
        QTest::newRow("ext4 4 KiB blocks") << QStringLiteral("ext4_4k.img");
        QTest::newRow("ext4 through the backup of group 1") << QStringLiteral("ext4_4k_no_sb.img");
        QTest::newRow("ext 8 KiB blocks") << QStringLiteral("ext_8k.img");
        QTest::newRow("HFS+ of 70 MiB") << QStringLiteral("hfs_big.img");
        QTest::newRow("HFS+ of 40 MiB") << QStringLiteral("hfs_small.img");
        QTest::newRow("APFS container made by macOS") << QStringLiteral("apfs_gpt.img");
        QTest::newRow("mkapfs container, two copies") << QStringLiteral("apfs_mkapfs.img");
    }
    void extensive_finds()
    {
        QFETCH(QString, image);
        REQUIRE_FIXTURE(dir);
        QList<QByteArray> want;
        QFile list(dir + QStringLiteral("/expected_extensive.txt"));
        QVERIFY(list.open(QIODevice::ReadOnly));
        for (const QByteArray &line : list.readAll().split('\n'))
            if (line.startsWith(image.toUtf8() + ' '))
                want = line.split(' ');
        QVERIFY(want.size() >= 2);
        const QString path = dir + QLatin1Char('/') + image;
        SelectImage(path);
        ThreadForSearchVolume t;
        SearchLog log;
        Attach(t, log);
        QVERIFY(RunSearch(t, 1));
        QVERIFY(log.Events().endsWith(QStringLiteral("complete:1")));
        // The second field is either the word "none" or the start sector. For a volume the count,
        // name and code follow, and the meaning of the fields from the sixth on depends on the
        // file system, as the branches below use them.
        if (want[1] == "none") {
            QCOMPARE(FoundVolumes().size(), 0);
            return;
        }
        const qint64 start = want[1].toLongLong();
        const int fsCode = want[4].toInt();
        const QString fsName = QString::fromUtf8(want[3]);
        const Drive *hit = nullptr;
        // Counts finds with the expected file system name at whatever start. A backup superblock
        // or second table reported as a volume of its own would raise this to 2, even though the
        // right volume was found as well. Finds of other file systems are tolerated.
        int sameKind = 0;
        for (const Drive *d = gApp.DriveList; d; d = d->Next) {
            if (d->Volume()->GetFsName() != fsName)
                continue;
            ++sameKind;
            if (d->Volume()->StartSector == start && d->Volume()->FsCode == fsCode)
                hit = d;
        }
        QVERIFY2(hit, qPrintable(log.names.join(QLatin1Char(','))));
        // One volume of its kind: no backups, no second table, no copy.
        QCOMPARE(sameKind, 1);
        const VolumeRecord &v = *hit->Volume();
        const bool found = fsName == QStringLiteral("HFS+") || fsName == QStringLiteral("APFS");
        QCOMPARE(hit->Kind, quint8(found ? DriveKindImageFoundPartition : DriveKindImageRebuiltPartition));
        const qint64 sourceSectors = QFileInfo(path).size() / 512;
        if (fsCode == 7) {
            QVERIFY(v.GetLabel().startsWith(QStringLiteral("Adv Vol ")));
            QCOMPARE(v.NtfsClusterSectors, quint16(want[5].toUInt()));
            QCOMPARE(v.MftSector, want[6].toLongLong());
            // Both boot sectors are gone and with them the stated size, so the rebuilt volume is
            // expected to run from its start to the end of the source.
            QCOMPARE(v.SectorCount, sourceSectors - start);
            QCOMPARE(v.EndSector, sourceSectors);
        } else if (fsCode == 1) {
            QVERIFY(v.GetLabel().startsWith(QStringLiteral("Adv Vol ")));
            QCOMPARE(quint32(v.ClusterSectors), want[5].toUInt());
            // The rebuilt record points at the real tables.
            QCOMPARE(v.StartSector + v.ReservedSectors, want[6].toLongLong());
            QCOMPARE(v.FatSectors, want[7].toUInt());
            QCOMPARE(v.RootEntries, quint16(32));
            // Every folder but the root is a directory sample.
            QCOMPARE(v.FatCopyCount, quint32(30));
            QVERIFY(v.FatCopies);
            // Proves the rebuilt figures by use: the FAT reader is given this geometry and its
            // result is compared with a listing of the intact volume. One wrong value, such as the
            // size of the table, would send it to wrong clusters.
            ListsTheTreeOf(v, path, dir + QStringLiteral("/fat16_dirs_volume.img"));
        } else if (fsCode == 9) {
            QCOMPARE(v.GetLabel(), QStringLiteral("HFS+ Vol 1"));
            QCOMPARE(v.SectorCount, want[2].toLongLong());
            QCOMPARE(v.EndSector, start + v.SectorCount);
            QCOMPARE(v.FileSysKind, quint8(FileSysHfsPlus));
        } else if (found) {
            QCOMPARE(v.GetLabel(), QString::fromUtf8(want[5]));
            QCOMPARE(log.names, QStringList{QString::fromUtf8(want[5])});
            QCOMPARE(v.SectorCount, want[2].toLongLong());
            QCOMPARE(v.FileSysKind, quint8(FileSysApfs));
            QVERIFY(v.ApfsVolumeFields[1] != 0); // its object map
        } else {
            QVERIFY(v.GetLabel().startsWith(QStringLiteral("Std Vol ")));
            QCOMPARE(v.SectorCount, want[2].toLongLong());
            QCOMPARE(qint64(ReadLittleEndian64(v.ExtGeometry)), start + 2);
            QCOMPARE(ReadLittleEndian32(v.ExtGeometry + 8), want[5].toUInt());
            QCOMPARE(v.TotalBytes, v.SectorCount * 512);
            QVERIFY(v.FreeBytes > 0 && v.FreeBytes < v.TotalBytes);
        }
    }

    // The HFS+ volume of the fixture with its catalog's header node
    // damaged: 2 records instead of 3, or a node size that is no multiple
    // of the sector: not reported.
    void hfs_catalog_checked_data()
    {
        QTest::addColumn<int>("at");
        QTest::addColumn<quint16>("value");
        // Writes back the record count of 3 that the header node should already have. This control
        // row shows that copying and patching the image do not by themselves make the volume
        // disappear. The test also uses the value 3 as its sign for the intact case.
        QTest::newRow("intact") << 10 << quint16(3);
        QTest::newRow("two records") << 10 << quint16(2);
        QTest::newRow("node size 700") << 32 << quint16(700);
    }
    void hfs_catalog_checked()
    {
        QFETCH(int, at);
        QFETCH(quint16, value);
        REQUIRE_FIXTURE(dir);
        const QString path = m_work.filePath(QStringLiteral("hfs_damaged.img"));
        // QFile::copy refuses to overwrite, so the copy left by the previous data row has to be
        // removed first.
        QFile::remove(path);
        QVERIFY(QFile::copy(dir + QStringLiteral("/hfs_big.img"), path));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // The header at byte 1024 of the volume at 20480: block size and
        // the catalog's first extent (big-endian).
        QVERIFY(f.seek(20482 * 512));
        const QByteArray header = f.read(512);
        const quint32 blockSize = qFromBigEndian<quint32>(header.constData() + 40);
        // The catalog's fork data starts at offset 272 of the volume header. Its first extent
        // follows 16 bytes later, after the logical size (8), clump size (4) and block count (4),
        // and begins with the start block.
        const quint32 catalogStart = qFromBigEndian<quint32>(header.constData() + 272 + 16);
        const qint64 node = 20480 * qint64(512) + qint64(catalogStart) * blockSize;
        // Offset 10 is the record count in the node descriptor. Offset 32 is the node size in the
        // header record: the descriptor takes 14 bytes and the field lies 18 bytes further on.
        QVERIFY(f.seek(node + at));
        char bytes[2];
        qToBigEndian<quint16>(value, bytes);
        QCOMPARE(f.write(bytes, 2), qint64(2));
        // Closing flushes the patched bytes to the file before the search opens it on its own.
        f.close();
        SelectImage(path);
        ThreadForSearchVolume t;
        QVERIFY(RunSearch(t, 1));
        QCOMPARE(FoundVolumes().size(), value == 3 ? 1 : 0);
    }

    // The $MFT test on built records: row, the record's sector, the
    // table's first cluster and cluster count, the allocated size, the
    // record's name, and the start it must give (-1 none).
    void mft_rebuild_data()
    {
        QTest::addColumn<qint64>("sector");
        QTest::addColumn<quint32>("lcn");
        QTest::addColumn<quint32>("clusters");
        QTest::addColumn<quint64>("allocated");
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<int>("factor");
        // The cluster size comes from the allocated size divided by the clusters in the run list:
        // 64 x 4096 bytes over 64 clusters is 4096 bytes, or 8 sectors. The start is the record's
        // sector minus the table's first cluster in sectors: 6,293,504 - 786,432 x 8 = 2048.
        QTest::newRow("4 KiB clusters at 2048, MFT at cluster 786432")
            << qint64(2048 + 6291456) << 786432u << 64u << quint64(64 * 4096) << QStringLiteral("$MFT") << qint64(2048)
            << 8;
        // The record is at sector 72 and its table at cluster 4 of 8 sectors, which would put the
        // start at 72 - 32 = 40.
        QTest::newRow("start below 63") << qint64(8 * 4 + 40) << 4u << 64u << quint64(64 * 4096)
                                        << QStringLiteral("$MFT") << qint64(-1) << 0;
        QTest::newRow("not $MFT") << qint64(100032) << 4u << 64u << quint64(64 * 4096) << QStringLiteral("$MFTMirr")
                                  << qint64(-1) << 0;
        // 512 bytes more than 64 clusters of 4 KiB make 4104 bytes per cluster, which is not a
        // whole number of sectors, so no cluster size fits.
        QTest::newRow("no factor") << qint64(100032) << 4u << 64u << quint64(64 * 4096 + 512)
                                   << QStringLiteral("$MFT") << qint64(-1) << 0;
        // 16 x 65,536 bytes over 16 clusters is 64 KiB, or 128 sectors. The table at cluster 2
        // begins 256 sectors into the volume, and 100,256 - 256 = 100,000.
        QTest::newRow("64 KiB clusters") << qint64(100000 + 128 * 2) << 2u << 16u << quint64(16 * 65536)
                                         << QStringLiteral("$MFT") << qint64(100000) << 128;
    }
    void mft_rebuild()
    {
        QFETCH(qint64, sector);
        QFETCH(quint32, lcn);
        QFETCH(quint32, clusters);
        QFETCH(quint64, allocated);
        QFETCH(QString, name);
        QFETCH(qint64, start);
        QFETCH(int, factor);
        ThreadForSearchVolume t;
        // Gives the checks a source of 8,388,608 sectors without opening an image or starting the
        // thread. The return value and the global drive list can then be looked at right after the
        // call.
        t.SetSourceForChecks(8388608, 1, 0x80, true, false, 0);
        QByteArray data = MftRecord(name, Run(clusters, lcn) + QByteArray(1, '\0'), allocated);
        data += QByteArray(4096 - 1024, '\0') + MftRecord(QStringLiteral("$MFTMirr"), Run(1, 9), 4096);
        const auto *bytes = reinterpret_cast<const quint8 *>(data.constData());
        QCOMPARE(t.TestMasterFileTable(bytes, data.size(), sector), start >= 0);
        if (start < 0) {
            QVERIFY(!gApp.DriveList);
            return;
        }
        const VolumeRecord &v = *gApp.DriveList->Volume();
        QCOMPARE(v.StartSector, start);
        QCOMPARE(v.NtfsClusterSectors, quint16(factor));
        // The table's position is stored relative to the volume, not to the disk, so the volume's
        // start is subtracted from the sector the record was met at.
        QCOMPARE(v.MftSector, sector - start);
        QCOMPARE(v.SectorCount, 8388608 - start);
        QCOMPARE(v.GetLabel(), QStringLiteral("Adv Vol 1"));
        QCOMPARE(gApp.DriveList->Kind, quint8(DriveKindImageRebuiltPartition));
        // The same table met again (its copy further on): no second entry.
        QVERIFY(!t.TestMasterFileTable(bytes, data.size(), sector));
        QVERIFY(!gApp.DriveList->Next);
    }

    // Records that must be refused whole, and 4096-byte sectors with four
    // records in each.
    void mft_bad_records_data()
    {
        QTest::addColumn<QByteArray>("runs");
        QTest::addColumn<int>("damage");
        // The low half of 0x45 asks for a 5-byte length, which the bytes after it supply. The
        // explicit size of 11 is needed because the literal contains zero bytes, at which a plain
        // conversion would stop.
        QTest::newRow("run header of size 5") << QByteArray("\x45\x40\0\0\0\0\x04\0\0\0\0", 11) << 0;
        QTest::newRow("run list past the attribute") << QByteArray(9, char(0x44)) << 0;
        // A high half of 0 in the header means that no cluster is given, so the run is sparse.
        // Without a first cluster there is nothing to calculate the start of the volume from.
        QTest::newRow("sparse first run") << QByteArray("\x04\x40\0\0\0\0", 6) << 0;
        QTest::newRow("attribute length 0") << Run(64, 4) << 1;
        QTest::newRow("attribute length past the record") << Run(64, 4) << 2;
        QTest::newRow("compressed $DATA") << Run(64, 4) << 3;
        QTest::newRow("encrypted $DATA") << Run(64, 4) << 4;
        QTest::newRow("first attribute offset past the record") << Run(64, 4) << 5;
    }
    void mft_bad_records()
    {
        QFETCH(QByteArray, runs);
        QFETCH(int, damage);
        ThreadForSearchVolume t;
        t.SetSourceForChecks(8388608, 1, 0x80, true, false, 0);
        QByteArray r = MftRecord(QStringLiteral("$MFT"), runs + QByteArray(1, '\0'), 64 * 4096);
        // Where $DATA begins in a record without an attribute list: header, $STANDARD_INFORMATION
        // and $FILE_NAME add up to 0x100. This must follow the lengths used in MftRecord, or the
        // damage would land in another attribute.
        const int data = 0x38 + 0x60 + 0x68;
        // A length of 0 would keep a walk over the attributes on the same spot, and the huge
        // length of the next case would take it out of the record.
        if (damage == 1)
            Put32(r, data + 4, 0);
        if (damage == 2)
            Put32(r, data + 4, 0x7FFFFFFF);
        // Offset 0x22 is the compression unit of a non-resident attribute, and offset 0x0C holds
        // the flags, where 0x4000 means encrypted. The run list stays well formed in both cases,
        // so the refusal has to come from these fields.
        if (damage == 3)
            Put16(r, data + 0x22, 4);
        if (damage == 4)
            Put16(r, data + 0x0C, 0x4000);
        if (damage == 5)
            Put16(r, 0x14, 0xFFF0);
        r += QByteArray(4096, '\0');
        // The sector is chosen so that a good record with the run at cluster 4 would give a start
        // of 100,032 - 4 x 8 = 100,000, far above the limit of 63. A refusal is therefore due to
        // the damage and not to the place.
        QVERIFY(!t.TestMasterFileTable(reinterpret_cast<const quint8 *>(r.constData()), r.size(), 100032));
        QVERIFY(!gApp.DriveList);
    }
    // A $MFT whose $DATA goes on in record 5, named by its attribute list:
    // the factor is found only with the runs of both records.
    void mft_attribute_list()
    {
        const QByteArray list = ListEntry(0x10, 0, 0) + ListEntry(0x30, 0, 0) + ListEntry(0x80, 0, 0)
                                + ListEntry(0x80, 5, 4) + ListEntry(0xB0, 0, 0);
        // 4 KiB clusters; the table's first 4 clusters at cluster 4 of a
        // volume at 2048, 4 more at cluster 100: 32 KiB allocated.
        const QByteArray base = MftRecord(QStringLiteral("$MFT"), Run(4, 4) + QByteArray(1, '\0'), 8 * 4096, list);
        const QByteArray more = MftRecord(QStringLiteral("$MFT"), Run(4, 100) + QByteArray(1, '\0'), 8 * 4096);
        const QString path = m_work.filePath(QStringLiteral("mft_list.img"));
        // Records are two sectors long, so record 5 of the table at 2080 is at 2080 + 5 x 2 =
        // 2090, inside the table's first clusters. The list moves the base record's run to byte
        // 504, so the sequence number covers part of its cluster field. Read without restoring the
        // saved zeros, cluster 4 would become 4 + 7 x 256 = 1796.
        QVERIFY(WriteImage(path, 40000, {qMakePair(qint64(2080), base),
                                         qMakePair(qint64(2088), MftRecord(QStringLiteral("$Secure"), Run(1, 9), 4096)),
                                         qMakePair(qint64(2090), more)}));
        SelectImage(path);
        ThreadForSearchVolume t;
        SearchLog log;
        Attach(t, log);
        QVERIFY(RunSearch(t, 1));
        const QList<Found> found = FoundVolumes();
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0].start, qint64(2048));
        QCOMPARE(found[0].count, qint64(40000 - 2048));
        QCOMPARE(gApp.DriveList->Volume()->NtfsClusterSectors, quint16(8));
        QCOMPARE(log.names, QStringList{QStringLiteral("Adv Vol 1")});
    }
    void mft_four_records_per_sector()
    {
        // 4096-byte sectors: 4 KiB clusters are one sector each.
        ThreadForSearchVolume t;
        // With units 8 a sector has 4096 bytes. The table's 16 clusters of 4 KiB are then one
        // sector each, and the start is 1006 - 6 = 1000.
        t.SetSourceForChecks(1048576, 8, 0x80, true, false, 0);
        QByteArray data = MftRecord(QStringLiteral("$MFT"), Run(16, 6) + QByteArray(1, '\0'), 16 * 4096);
        // Eight records of 1024 bytes fill two of these sectors, so the records after the first
        // lie at quarters of a sector and not at sector starts.
        for (int i = 1; i < 8; ++i)
            data += MftRecord(QStringLiteral("$MFTMirr"), Run(1, 9), 4096);
        QVERIFY(t.TestMasterFileTable(reinterpret_cast<const quint8 *>(data.constData()), data.size(), 1006));
        QCOMPARE(gApp.DriveList->Volume()->StartSector, qint64(1000));
        QCOMPARE(gApp.DriveList->Volume()->NtfsClusterSectors, quint16(1));
        QCOMPARE(t.MftRecordsPerSectorFound(), quint8(4));
    }

    // Directory samples and FAT signatures placed in an image of 400,000
    // sectors, searched in full: row, the samples (sector, cluster), the
    // FAT signature sectors, and the volumes it must give (start, code,
    // FAT size, spc; the companion with FAT size 1).
    void fat_rebuild_data()
    {
        QTest::addColumn<Samples>("samples");
        QTest::addColumn<QList<qint64>>("signatures");
        QTest::addColumn<QList<QList<qint64>>>("volumes");
        // Neighbouring samples agree on 8 sectors per cluster: 16 sectors for 2 clusters, 48 for
        // 6, 64 for 8. Cluster 2 is the first of the data area, so it begins at 10,000 - (5 - 2) x
        // 8 = 9976, and the other samples give the same sector.
        const Samples four{
            {10000, 5}, {10016, 7}, {10064, 13}, {10128, 21}};
        // The root directory of 32 sectors ends at 9976 and so begins at 9944. The signature at
        // 9776 lies 168 sectors before that, and the one at 9608 another 168 earlier, which
        // confirms the size. One reserved sector puts the start at 9607.
        QTest::newRow("vote 8, data at 9976, 168-sector table confirmed")
            << four << QList<qint64>{9776, 9608} << QList<QList<qint64>>{{9607, 1, 168, 8}};
        // Without the signature at 9608 the 168 sectors rest on one table alone. The same volume
        // is still expected first, followed by a second one with another code that starts 4
        // sectors before the data.
        QTest::newRow("table not confirmed: a companion too")
            << four << QList<qint64>{9776}
            << QList<QList<qint64>>{{9607, 1, 168, 8}, {9976 - 4, 2, 1, 8}};
        QTest::newRow("three samples never") << four.mid(0, 3) << QList<qint64>{9776, 9608}
                                             << QList<QList<qint64>>{};
        // The signatures lie 600 and 1200 sectors before the data. A FAT16 table addresses at most
        // 65,536 clusters with 2 bytes each, which is 256 sectors, so 600 cannot be one.
        QTest::newRow("a 600-sector table is FAT32: none")
            << four << QList<qint64>{9376, 8776} << QList<QList<qint64>>{};
    }
    void fat_rebuild()
    {
        QFETCH(Samples, samples);
        QFETCH(QList<qint64>, signatures);
        QFETCH(QList<QList<qint64>>, volumes);
        QList<QPair<qint64, QByteArray>> pieces;
        for (const auto &s : samples)
            pieces << qMakePair(s.first, DirectoryStart(s.second));
        for (qint64 at : signatures)
            pieces << qMakePair(at, FatSignature());
        const QString path = m_work.filePath(QStringLiteral("fat_dirs.img"));
        QVERIFY(WriteImage(path, 400000, pieces));
        SelectImage(path);
        ThreadForSearchVolume t;
        SearchLog log;
        Attach(t, log);
        QStringList infos;
        QMutex infoLock;
        // The slot runs in the search's thread because of the direct connection. The list is read
        // after RunSearch has seen the thread finish, so the reads below do without the lock.
        connect(&t, &ThreadForSearchVolume::ProcessInfo, &t,
                [&](const QString &text) {
                    QMutexLocker hold(&infoLock);
                    if (text.startsWith(QStringLiteral("Verifying")))
                        infos << text;
                },
                Qt::DirectConnection);
        QVERIFY(RunSearch(t, 1));
        QList<QList<qint64>> got;
        for (const Drive *d = gApp.DriveList; d; d = d->Next) {
            const VolumeRecord &v = *d->Volume();
            got << QList<qint64>{v.StartSector, v.FsCode, v.FatSectors, v.ClusterSectors};
            // For a rebuilt FAT volume FatCopies holds the first clusters of the directory samples
            // in the order they were met, and ListsTheTreeOf passes them on to the reader in that
            // form.
            QCOMPARE(v.FatCopyCount, quint32(samples.size()));
            QCOMPARE(v.FatCopies[0], samples[0].second);
        }
        QCOMPARE(got, volumes);
        QStringList names;
        for (int i = 0; i < volumes.size(); ++i)
            names << QStringLiteral("Adv Vol %1").arg(i + 1);
        QCOMPARE(log.names, names);
        if (!volumes.isEmpty())
            QCOMPARE(infos.value(0), QStringLiteral("Verifying partitions 1"));
        if (volumes.size() == 1) {
            const VolumeRecord &v = *gApp.DriveList->Volume();
            // The size follows from the table: 168 sectors of 256 two-byte entries at 8 sectors
            // per cluster give 344,064 sectors. From 9607 that ends before sector 400,000, so it
            // is not cut.
            QCOMPARE(v.SectorCount, qint64(8 * 168 * 256));
            QCOMPARE(v.ReservedSectors, 1u);
            QCOMPARE(v.RootEntries, quint16(32));
            QCOMPARE(v.GetFsName(), QStringLiteral("FAT16"));
        }
    }

    // The vote itself: pairs that agree, a tie, a group past 5,000.
    void fat_vote_data()
    {
        QTest::addColumn<Samples>("samples");
        QTest::addColumn<int>("vote");
        QTest::newRow("four agreeing on 8")
            << Samples{{10000, 5}, {10016, 7}, {10064, 13}, {10128, 21}} << 8;
        // The first pair gives 16 / 2 = 8 and the last 8 / 2 = 4. Pairs taken across the two give
        // no power of two, for example 1000 / 90, so each size has one vote and the smaller one
        // wins.
        QTest::newRow("tie of 4 and 8 goes to 4")
            << Samples{{1000, 10}, {1016, 12}, {2000, 100}, {2008, 102}} << 4;
        // The sectors fall while the clusters rise, so there is no pair whose distance could be a
        // cluster size. 0 stands for no result.
        QTest::newRow("no pair in order") << Samples{{5000, 9}, {4000, 10}, {3000, 11}} << 0;
        // The distance is 3 sectors for one cluster, a whole number but not a power of two, as FAT
        // cluster sizes must be.
        QTest::newRow("distances of no power") << Samples{{1000, 3}, {1003, 4}} << 0;
    }
    void fat_vote()
    {
        QFETCH(Samples, samples);
        QFETCH(int, vote);
        std::vector<ThreadForSearchVolume::DirectorySample> group;
        for (const auto &s : samples) {
            ThreadForSearchVolume::DirectorySample d;
            d.sector = quint32(s.first);
            d.cluster = s.second;
            group.push_back(d);
        }
        QCOMPARE(int(ThreadForSearchVolume::VoteClusterSize(group)), vote);
        // The vote also writes its result into the samples that support it, which is why the group
        // is passed in a variable that can be changed.
        if (vote == 8)
            for (const auto &d : group)
                QCOMPARE(int(d.vote), 8);
    }
    void fat_sample_limits()
    {
        ThreadForSearchVolume t;
        t.SetSourceForChecks(1 << 30, 1, 0x80, true, false, 0);
        const QByteArray dir = DirectoryStart(3);
        // Offers one sample more than the limit. The extra one must be dropped without harm to the
        // 190,650 already kept.
        for (int i = 0; i < 190651; ++i)
            t.AddDirectorySample(reinterpret_cast<const quint8 *>(dir.constData()), i);
        QCOMPARE(t.DirectorySamples().size(), size_t(190650));
        // A group of 5,001: the last sample is left out of the vote.
        std::vector<ThreadForSearchVolume::DirectorySample> group;
        for (quint32 i = 0; i < 5001; ++i) {
            ThreadForSearchVolume::DirectorySample d;
            // Each step is 4 sectors and one cluster, so the whole group agrees on 4. The last
            // sample agrees as well, so its vote of 0 below shows that it was left out for its
            // position and not for its values.
            d.sector = 1000 + 4 * i;
            d.cluster = 2 + i;
            group.push_back(d);
        }
        QCOMPARE(int(ThreadForSearchVolume::VoteClusterSize(group)), 4);
        QCOMPARE(int(group[4999].vote), 4);
        QCOMPARE(int(group[5000].vote), 0);
    }

    // Superblocks whose counts cannot be: refused without a read past them.
    void ext_bad_superblocks_data()
    {
        QTest::addColumn<quint32>("blocksLo");
        QTest::addColumn<quint32>("blocksHi");
        QTest::addColumn<quint32>("logBlock");
        QTest::addColumn<quint32>("inodes");
        QTest::addColumn<quint32>("perGroup");
        // The rows start from a consistent set: 20,000 blocks in groups of 8192 make 3 groups, and
        // 3 x 50 inodes give the 150 in the first field. Each row then breaks one relation.
        QTest::newRow("block count 0") << 0u << 0u << 0u << 150u << 50u;
        QTest::newRow("block count 2^64-1") << 0xFFFFFFFFu << 0xFFFFFFFFu << 0u << 150u << 50u;
        QTest::newRow("8 KiB blocks") << 20000u << 0u << 3u << 150u << 50u;
        QTest::newRow("block size field 2^31") << 20000u << 0u << 0x80000000u << 150u << 50u;
        // Three groups of 8192 blocks.
        QTest::newRow("inodes not the groups' inodes") << 20000u << 0u << 0u << 20000u << 50u;
        // The counts agree, since 3 x 60,000 = 180,000, so this row gets past the group check. At
        // 128 bytes per inode the tables would need 23,040,000 bytes, more than the 20,480,000 of
        // the whole volume.
        QTest::newRow("inode tables larger than the volume") << 20000u << 0u << 0u << 180000u << 60000u;
    }
    void ext_bad_superblocks()
    {
        QFETCH(quint32, blocksLo);
        QFETCH(quint32, blocksHi);
        QFETCH(quint32, logBlock);
        QFETCH(quint32, inodes);
        QFETCH(quint32, perGroup);
        // The buffer holds just the first 512 bytes of the superblock, up to and including the
        // high half of the block count at 0x150. The check has to manage with these, as the memory
        // ends there.
        QByteArray sb(512, '\0');
        Put32(sb, 0, inodes);
        Put32(sb, 4, blocksLo);
        Put32(sb, 24, logBlock);
        Put32(sb, 32, 8192);
        Put32(sb, 40, perGroup);
        Put16(sb, 56, 0xEF53);
        Put32(sb, 0x150, blocksHi);
        ThreadForSearchVolume t;
        t.SetSourceForChecks(1 << 20, 1, 0x80, true, false, 0);
        QVERIFY(!t.CheckExtSuperblock(reinterpret_cast<const quint8 *>(sb.constData()), 1000));
        QVERIFY(!gApp.DriveList);
    }

    void extensive_reads_every_block_data()
    {
        QTest::addColumn<qint64>("sectors");
        QTest::addColumn<qint64>("at");
        // The whole source is smaller than one read of 16,384 sectors. In the second row the third
        // read begins at 32,768 and is cut off at 40,000, and the volume at 34,000 lies inside
        // that part.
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
        // This row and the next match the coming find in kind, source, start and code, so it is
        // passed over. Each later row changes one side of that match, and the volume must then be
        // listed a second time.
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
        // The list is set up by hand with one drive as both head and tail, because the search
        // appends behind the tail. The drive belongs to the list from here on and is freed by
        // cleanup.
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
        // The empty and the 511-byte file both come to 0 sectors and end as a completed search
        // without finds. A missing file has size 0 too, yet it must end as failed, so the outcome
        // cannot be decided from the sector count.
        SelectImage(path);
        ThreadForSearchVolume t;
        SearchLog log;
        Attach(t, log);
        QVERIFY(RunSearch(t, 0));
        QCOMPARE(log.Events().last(), end);
        // A failed search must not report completion as well, whatever the order of the two
        // signals.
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
        // The direct connection makes the stop request take effect at a known point: in the
        // search's own thread, during the third announcement. A queued slot would set it some
        // unknown number of reads later. The lists need no lock, as they are read after the thread
        // has finished.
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
        // Whole percentages, rounded down: 16,384 of 200,000 is 8.19 and 32,768 is 16.38.
        QCOMPARE(progress, (QList<quint32>{0, 8, 16}));
        const QStringList events = log.Events();
        QCOMPARE(events.mid(events.size() - 2), (QStringList{QStringLiteral("finish:0"), QStringLiteral("stop")}));
        QVERIFY(!events.contains(QStringLiteral("complete:0")));
        QCOMPARE(reads, 3);
        // The search takes the request back as it ends, so the next one does not stop at once, and
        // it no longer counts as running.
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
        // The test object is the receiver, so the slot runs in the test's thread, which RunSearch
        // keeps serving. The search's thread is the one that must wait here.
        connect(&t, &ThreadForSearchVolume::AddSearchDrive, this, [&seen](Drive *d, const QString &name) {
            QVERIFY(QThread::currentThread() == qApp->thread());
            QElapsedTimer held;
            held.start();
            // Holds the slot for 30 ms, time enough for a search that did not wait to append the
            // next volume. In that case the drive would have a successor or no longer be the tail,
            // and the name would be marked as overtaken.
            while (held.elapsed() < 30)
                QThread::yieldCurrentThread();
            seen << name + (d->Next == nullptr && gApp.DriveListTail == d ? QString() : QStringLiteral(" overtaken"));
        });
        QVERIFY(RunSearch(t, 0));
        QCOMPARE(seen, (QStringList{QStringLiteral("Std Vol 1"), QStringLiteral("Std Vol 2"), QStringLiteral("Std Vol 3")}));
    }

    // While the page's thread reads a find no rebuild can start (one would
    // free the find under it): the build lock is held for the delivery.
    void no_rebuild_while_the_page_reads_a_find()
    {
        const QString path = m_work.filePath(QStringLiteral("rebuild.img"));
        QVERIFY(WriteImage(path, 100000, {qMakePair(qint64(2048), Fat16Boot(8, 4, 16, 32768)),
                                          qMakePair(qint64(2052), FatSignature())}));
        SelectImage(path);
        ThreadForSearchVolume t;
        QList<bool> rebuildCouldStart;
        connect(&t, &ThreadForSearchVolume::AddSearchDrive, this, [&rebuildCouldStart] {
            bool free = false;
            // The lock is tried from a third thread, so the answer does not depend on whether the
            // search's thread or the one running this slot holds it. The join makes the result
            // ready before it is read.
            std::thread rebuild([&free] {
                free = DriveListBuildLock().tryLock();
                // A lock that was obtained is given back at once. Otherwise it would stay locked
                // after this helper thread ended, and the search could hang instead of the test
                // failing.
                if (free)
                    DriveListBuildLock().unlock();
            });
            rebuild.join();
            rebuildCouldStart << free;
        });
        QVERIFY(RunSearch(t, 0));
        // One entry is expected because the image has one volume, and comparing the whole list
        // also shows that the slot did run.
        QCOMPARE(rebuildCouldStart, QList<bool>{false});
    }

    // Destroying the search while it waits for the page's thread ends
    // without a deadlock.
    void destroy_while_delivering()
    {
        const QString path = m_work.filePath(QStringLiteral("one.img"));
        QVERIFY(WriteImage(path, 100000, {qMakePair(qint64(2048), Fat16Boot(8, 4, 16, 32768)),
                                          qMakePair(qint64(2052), FatSignature())}));
        SelectImage(path);
        // Held by pointer so that the search can be destroyed at a chosen moment in the middle of
        // the test.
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
        // Events are served until the start signal has arrived and not after that. The search can
        // then get past its start, find the volume and put it into the list, but the slot for that
        // find is not run. The time limit keeps a broken search from hanging the test.
        while (!gApp.DriveList && waited.elapsed() < 600000) {
            if (!started)
                QCoreApplication::processEvents();
            QThread::yieldCurrentThread();
        }
        QVERIFY(gApp.DriveList);
        // Destroys the search from the very thread whose answer it is waiting for. The destructor
        // has to end that wait itself, since no events are served here.
        t.reset();
        // Gives a delivery still in the queue the chance to run. If one had outlived the search,
        // the flag checked next would show it.
        QCoreApplication::processEvents();
        QVERIFY(!delivered);
        QCOMPARE(gApp.ScanRunning.load(), quint8(0));
    }
};

// The guiless form creates a QCoreApplication, which gives the test the event loop that the
// deliveries need and does not require a display.
QTEST_GUILESS_MAIN(TestLostSearch)
#include "tst_lost_search.moc"
