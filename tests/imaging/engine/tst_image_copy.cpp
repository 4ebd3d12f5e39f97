// The imaging job and the image format: copies of a disk made by sfdisk,
// mkfs.vfat, mkntfs, mkfs.ext4 and mkfs.exfat (make_lost_partition_disk.sh)
// checked against dd | sha256sum, mmls and fls; unreadable sectors against
// GNU ddrescue's test mode on the same bad-sector map; the trailer's fields;
// the refusals of a reader; steps, texts, stop and write failures.
#include "core/GlobalApp.h"
#include "disk/DriveList.h"
#include "disk/DriveRecords.h"
#include "imaging/engine/ImageTrailer.h"
#include "imaging/engine/QCreateImageThread.h"

#include "FakePlatform.h"
#include "FileBytes.h"
#include "FaultyDisk.h"
#include "ProgramOutput.h"
#include "ReplacedDisk.h"
#include "TestPaths.h"
#include "MemoryDisk.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cstring>
#include <memory>

#include <unistd.h>

namespace {

using DrivePtr = DriveHolder;

// Builds the source record by hand, so a test chooses the geometry itself. `sectors` counts
// sectors of the source's own size: units 8 with 1500 sectors stands for 1500 sectors of 4096
// bytes, not 512.
DrivePtr MakeDisk(quint8 kind, quint8 driveNumber, quint32 units, qint64 sectors, const QString &name)
{
    DrivePtr d(NewDrive(kind));
    DiskRecord *disk = d->Disk();
    disk->DriveNumber = driveNumber;
    disk->SectorUnits = units;
    disk->SectorCount = sectors;
    disk->SetSizeText(QStringLiteral("1.00 GB"));
    // An optical disc gets no identity. trailer_fields relies on this when it checks that the
    // identity read back from an image is null for that type and present for the other disk types.
    if (kind != DriveKindOpticalDisc) {
        disk->Identity = NewDiskIdentity();
        disk->Identity->SetModel(QStringLiteral("Imaging Test Disk"));
        disk->Identity->SetSerial(QStringLiteral("SN-0042"));
    }
    d->SetDisplayName(name);
    return d;
}

// The sector unit is fixed at 1, so the `units` column of a data row has no effect on a volume.
// The drive number is the key under which the fake volume list is asked for the device, as with
// volumes.nodes[3] in copies_match_dd.
DrivePtr MakeVolume(quint8 kind, quint8 driveNumber, const QString &name)
{
    DrivePtr d(NewDrive(kind));
    VolumeRecord *v = d->Volume();
    v->DriveNumber = driveNumber;
    v->SectorUnits = 1;
    v->FileSysKind = FileSysNtfs;
    v->SetFsName(QStringLiteral("NTFS"));
    v->SetShortName(QStringLiteral("D:\\"));
    d->SetDisplayName(name);
    return d;
}

// Every end and progress signal of a job, in order, as "name" or "name:value".
struct JobLog
{
    QStringList events;
    QStringList positions;
    QStringList amounts;
    QList<quint32> progress;
    QString failure;
    QList<quint32> label;

    // Direct connections run each lambda at once on the thread that emits. RunJob blocks in wait()
    // without an event loop, so queued calls would not have arrived when the checks run. No lock
    // is needed, because the lists are read after the job's thread has ended.
    explicit JobLog(QCreateImageThread &t)
    {
        const auto direct = Qt::DirectConnection;
        m_links << QObject::connect(&t, &QCreateImageThread::CreateImageProgressValue, &t,
                         [this](quint32 v) { progress << v; }, direct);
        m_links << QObject::connect(&t, &QCreateImageThread::CreateImageSectorRead, &t,
                         [this](const QString &p, const QString &a) { positions << p; amounts << a; }, direct);
        // The three numbers are kept as start, end and step size in MB; steps_and_texts compares
        // them with the range and with step / 2048. The text argument is ignored.
        m_links << QObject::connect(&t, &QCreateImageThread::CreateImageDisplayLable, &t,
                         [this](const QString &, quint32 s, quint32 e, quint32 mb) { label = {s, e, mb}; events << "label"; },
                         direct);
        m_links << QObject::connect(&t, &QCreateImageThread::BadSectorValue, &t, [this] { events << "bad"; }, direct);
        m_links << QObject::connect(&t, &QCreateImageThread::CreateBadImageProgressValue, &t, [this] { events << "badprogress"; },
                         direct);
        m_links << QObject::connect(&t, &QCreateImageThread::OnCreateImageAbort, &t, [this] { events << "abort"; }, direct);
        m_links << QObject::connect(&t, &QCreateImageThread::OnCreateImageSuccess, &t, [this] { events << "success"; }, direct);
        m_links << QObject::connect(&t, &QCreateImageThread::DiskSpaceFullWarning, &t, [this] { events << "full"; }, direct);
        m_links << QObject::connect(&t, &QCreateImageThread::OnCreateImageFailed, &t,
                         [this](const QString &r) { failure = r; events << "failed"; }, direct);
    }
    // A thread can outlive its log: write_failure_then_good_job runs two jobs on one thread with a
    // log for each. The lambdas hold `this`, so a connection left behind would write into a
    // destroyed object during the second job.
    ~JobLog()
    {
        // qAsConst keeps the range loop from detaching the implicitly shared list and copying it.
        for (const QMetaObject::Connection &c : qAsConst(m_links))
            QObject::disconnect(c);
    }
    // A copy would hold the same connections while the lambdas went on filling the first object,
    // and the first destructor to run would cut both off.
    JobLog(const JobLog &) = delete;
    JobLog &operator=(const JobLog &) = delete;

    int Count(const char *name) const { return events.count(QLatin1String(name)); }
    // The per-sector signals are taken out so that the order of the rest can be compared exactly,
    // for example label, success, full. Count still sees them, since `events` itself is left as it
    // was. "label" stays in the result, although it marks a beginning.
    QStringList Ends() const
    {
        QStringList e = events;
        e.removeAll(QStringLiteral("bad"));
        e.removeAll(QStringLiteral("badprogress"));
        return e;
    }

private:
    QList<QMetaObject::Connection> m_links;
};

// Runs one job to its end (the thread's own end, no timed wait).
void RunJob(QCreateImageThread &t, const Drive &source, const QString &image, qint64 start, qint64 end)
{
    // The job finds its source through this global pointer, so it has to be set before the start
    // and must stay valid until the thread has ended. It is borrowed: the caller keeps the drive
    // alive.
    gApp.SelectedDrive = const_cast<Drive *>(&source);
    // A negative bound is passed on as an empty text, as from an empty input field; any other
    // bound becomes its decimal digits.
    t.SetSectorRange(start < 0 ? QString() : QString::number(start), end < 0 ? QString() : QString::number(end));
    t.StartImageCopy(image);
    // The wait gives up after 600,000 ms, ten minutes, and the check then fails.
    QVERIFY(t.wait(600000));
    gApp.SelectedDrive = nullptr;
}

// Returns standard output alone; a crash is reported as -1. A program that cannot be started
// yields empty output, and the exit code alone does not show this, so callers that depend on a
// tool also test the text for emptiness.
QString Run(const QString &program, const QStringList &args, int *exitCode = nullptr)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(600000);
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// A file that cannot be opened gives an empty array, the same as an empty file.
QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A source of any size: the first 8 bytes of each sector hold its number,
// the rest is left as it is; optionally asks for a stop after some reads,
// or fails every read.
class PatternDisk final : public SectorEngines
{
public:
    // Must equal 512 times the drive's units, or the numbers are stamped at other offsets than the
    // sectors the job asks for.
    quint32 sectorBytes = 512;
    // Zero means no stop: the counter is raised before it is compared, so its first value is 1.
    int stopAfterReads = 0;
    bool unreadable = false;
    // Raised by the job's reads and read by the test, hence atomic.
    std::atomic<int> reads{0};

    // `count` is used as a number of bytes here. With 512-byte sectors, a read at sector 100 of
    // 4608 bytes stamps the numbers 100 to 108 at offsets 0, 512 and so on up to 4096.
    quint32 VmReadSectors(qint64 lba, void *buffer, quint32 count, int) override
    {
        auto *p = static_cast<char *>(buffer);
        for (quint32 at = 0; at + 8 <= count; at += sectorBytes) {
            const quint64 n = quint64(lba) + at / sectorBytes;
            std::memcpy(p + at, &n, 8);
        }
        // The stop is raised inside the read, which still returns its data. The job therefore sees
        // the request after this read, and the tests expect the result of that read to be in the
        // image.
        if (++reads == stopAfterReads)
            gApp.ScanStopRequested = 1;
        // A failed read has stamped the buffer all the same. If the job wrote that buffer out
        // instead of zeros, the sink would find the right numbers, and stop_between_retries would
        // notice that its ten wrong sectors are missing.
        return unreadable ? 0 : 1;
    }
};

// What an image device in memory saw: the data sectors are checked against
// PatternDisk instead of kept; what follows them is kept.
struct SinkLog
{
    // Has to be set before the job starts, since it decides for each byte whether it is compared
    // or kept. For a job that ends early it is the length expected to be written, not the length
    // of the range.
    qint64 dataBytes = 0; // where the data ends
    quint32 sectorBytes = 512;
    qint64 firstSector = 0;
    // Minus one means no failure; the sink sets it back to that once it has cut a write.
    qint64 failAt = -1; // the write crossing it ends there, as on a full disk
    qint64 wrongSectors = 0;
    // The greatest offset written so far, which stands for the size the image file would have.
    qint64 highWater = 0;
    // Laid out by offset rather than appended, so a later write to the same place replaces the
    // earlier bytes.
    QByteArray after; // the bytes past dataBytes
};

// Lets a job of several gigabytes run without disk space: sector contents are checked as they pass
// and dropped. The device opens itself in the constructor, so the job receives it ready for
// writing.
class CheckingSink final : public QIODevice
{
public:
    explicit CheckingSink(std::shared_ptr<SinkLog> log) : m_log(std::move(log)) { open(QIODevice::WriteOnly); }
    // With a random-access device QIODevice keeps pos() at the offset of the current write, which
    // writeData depends on; for a sequential one pos() is 0.
    bool isSequential() const override { return false; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    // Cuts the write if it crosses the failure point, compares the sector numbers in the data
    // part, stores whatever lies past it, and reports the bytes taken. A result below `len` is how
    // the job learns of a full disk.
    qint64 writeData(const char *data, qint64 len) override
    {
        SinkLog &l = *m_log;
        const qint64 at = pos();
        qint64 n = len;
        // Both comparisons are strict, so a write that ends or begins exactly at failAt goes
        // through. Clearing failAt afterwards lets the following writes succeed, which leaves room
        // for the record and trailer after the failure.
        if (l.failAt >= 0 && at < l.failAt && at + len > l.failAt) {
            n = l.failAt - at;
            l.failAt = -1;
        }
        const qint64 dataEnd = qMin(at + n, l.dataBytes);
        // A write may begin inside a sector, so the start is rounded up to the next boundary: at
        // 700 with 512-byte sectors the first one looked at is 1024. A number that the end of the
        // write or of the data cuts short is not compared.
        for (qint64 s = (at + l.sectorBytes - 1) / l.sectorBytes * l.sectorBytes; s + 8 <= dataEnd; s += l.sectorBytes) {
            quint64 got;
            std::memcpy(&got, data + (s - at), 8);
            // Offsets in the image count from its own beginning, so the first sector of the range
            // is added: with firstSector 100, the sector at offset 1024 must hold 102.
            if (got != quint64(l.firstSector + s / l.sectorBytes))
                ++l.wrongSectors;
        }
        // One write can lie on both sides of the border, so just the part past it is kept. In the
        // write failure test, 188 bytes of a broken sector land here first and the record then
        // overwrites them from offset 0.
        if (at + n > l.dataBytes) {
            const qint64 from = qMax(at, l.dataBytes);
            const int offset = int(from - l.dataBytes), count = int(at + n - from);
            if (l.after.size() < offset + count)
                l.after.resize(offset + count);
            std::memcpy(l.after.data() + offset, data + (from - at), size_t(count));
        }
        l.highWater = qMax(l.highWater, at + n);
        return n;
    }

private:
    // The job owns and destroys the device, while the test reads the log after the job; shared
    // ownership keeps the log alive for both.
    std::shared_ptr<SinkLog> m_log;
};

// An opener that hands the job a CheckingSink writing into `log`.
QCreateImageThread::ImageOpener SinkOpener(const std::shared_ptr<SinkLog> &log)
{
    // The path and the error text are ignored, so names such as "pattern.img" create no file.
    // Every call makes a new device on the same log.
    return [log](const QString &, QString *) { return std::make_unique<CheckingSink>(log); };
}

} // namespace

// The tests share one temporary folder, one fake settings store and the global gApp, and run one
// after another in one process. What a test changes in gApp or in the store is seen by the next
// one unless init() sets it back, and files left by one data row are still there for the next.
class TestImageCopy : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_work;
    QString m_disk; // the fixture, made on first use
    fakes::MemorySettingsProvider m_settings;
    // Declared after m_settings, so it is destroyed first and the provider it refers to is still
    // alive then.
    std::unique_ptr<platform::ScopedSettings> m_useSettings;

    // The fixture disk, made on first use; the script's exit code (77: not
    // here, without root or loop devices) and its error output.
    QString FixtureDisk(int *code, QString *log)
    {
        // The result is kept whether the script worked or not, so rows that need the disk do not
        // run the script again after a failure.
        if (m_fixtureCode < 0) {
            const QString dir = m_work.filePath(QStringLiteral("fixture"));
            QProcess make;
            make.start(QStringLiteral("bash"), {FixtureScript(QStringLiteral("make_lost_partition_disk.sh")), dir});
            // A script that hangs for twenty minutes, cannot start or crashes counts as 1, a
            // failed test, and not as 77, which would be a skip.
            if (!make.waitForFinished(1200000) || make.exitStatus() != QProcess::NormalExit)
                m_fixtureCode = 1;
            else
                m_fixtureCode = make.exitCode();
            m_fixtureLog = QString::fromLocal8Bit(make.readAllStandardError());
            // The path stays empty unless the script succeeded, so callers look at the code before
            // using it.
            if (m_fixtureCode == 0)
                m_disk = dir + QStringLiteral("/lost_partition_disk.img");
        }
        *code = m_fixtureCode;
        *log = m_fixtureLog;
        return m_disk;
    }
    // Minus one stands for "not run yet", a value that the code above does not store as a result.
    int m_fixtureCode = -1;
    QString m_fixtureLog;

    void SetSkipBadSectors(bool on)
    {
        // The fake keeps a map of stores, each a map of keys. Both strings have to be spelled as
        // the code that reads the setting spells them, or the switch has no effect and the rows
        // with it on and off behave alike.
        m_settings.stores[QStringLiteral("Vorlith|DiroRavoreroZuzi")][QStringLiteral("SkipBadSectorsInImaging")] = on;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_work.isValid());
        // From here on settings come from memory, so the tests depend on no setting of the user's
        // and change none.
        m_useSettings = std::make_unique<platform::ScopedSettings>(&m_settings);
        gApp.Product = ProductDataRecovery;
    }
    void cleanupTestCase() { m_useSettings.reset(); }
    // Qt Test calls this before each test function and each of its data rows. trailer_fields
    // changes the product and unreadable_sectors the setting; without this, both would leak into
    // whatever runs next.
    void init()
    {
        gApp.Product = ProductDataRecovery;
        SetSkipBadSectors(false);
    }

    // Whole disk, the NTFS volume as its own node (a read-only loop device
    // over the partition) and a segment crossing from FAT32 into NTFS.
    void copies_match_dd()
    {
        QFETCH(QString, source);
        QFETCH(qint64, skip);
        QFETCH(qint64, start);
        QFETCH(qint64, count);
        int code = 0;
        QString fixtureLog;
        const QString disk = FixtureDisk(&code, &fixtureLog);
        if (code == 77)
            QSKIP(qPrintable(fixtureLog));
        QVERIFY2(code == 0, qPrintable(fixtureLog));
        // Compared again at the end: an unchanged modification time shows that the copy did not
        // write to its source.
        const QDateTime before = QFileInfo(disk).lastModified();

        fakes::FakeDiskEnumerator disks;
        // Entry 0 is what drive number 0x80 leads to; volumes below are looked up by their own
        // number, 3.
        disks.nodes[0] = disk;
        platform::ScopedDisks useDisks(&disks);
        fakes::FakeVolumeEnumerator volumes;
        platform::ScopedVolumes useVolumes(&volumes);
        QString loop;
        // The checks and QSKIP leave the function early, so the loop device is detached by a
        // guard. The lambda captures `loop` by reference and therefore sees the name assigned
        // later, or an empty one when no device was made.
        auto detach = qScopeGuard([&] {
            if (!loop.isEmpty())
                Run(QStringLiteral("losetup"), {QStringLiteral("-d"), loop});
        });

        DrivePtr drive;
        if (source == QLatin1String("volume")) {
            int rc = 0;
            // The offset and the limit are in bytes: 411648 * 512 = 210,763,776 and 409600 * 512 =
            // 209,715,200. The device then holds exactly the partition, and sector 0 of the volume
            // is sector 411648 of the disk. losetup prints the device name with a newline, which
            // trimmed() removes.
            loop = Run(QStringLiteral("losetup"), {QStringLiteral("--show"), QStringLiteral("-f"), QStringLiteral("-r"),
                                                   QStringLiteral("-o"), QString::number(skip * 512),
                                                   QStringLiteral("--sizelimit"), QString::number(count * 512), disk},
                       &rc).trimmed();
            // Both are tested because an empty name can come with an exit code of 0, for instance
            // when losetup is not installed.
            if (rc != 0 || loop.isEmpty())
                QSKIP("no loop device");
            volumes.nodes[3] = loop;
            drive = MakeVolume(DriveKindVolume, 3, QStringLiteral("LOSTNTFS (D:)"));
        } else {
            drive = MakeDisk(DriveKindFixedDisk, 0x80, 1, 2097152, QStringLiteral("Imaging Test Disk"));
        }

        const QString image = m_work.filePath(source + QStringLiteral(".img"));
        QCreateImageThread thread;
        JobLog log(thread);
        RunJob(thread, *drive, image, start, start + count);
        QCOMPARE(log.Ends().last(), QStringLiteral("success"));
        QCOMPARE(log.Count("bad"), 0);
        QCOMPARE(log.progress.last(), 1023u);

        // Only the first `count` sectors of the image are hashed; the record and the trailer
        // follow them and have no counterpart on the disk. `skip` is a place in the fixture, while
        // the job's `start` is relative to its own source, so the two differ for the volume.
        QCOMPARE(DdSha256(image, 0, count), DdSha256(disk, skip, count));
        const ImageTail tail = ReadImageTail(image, ProductDataRecovery);
        QVERIFY2(tail.ok, qPrintable(tail.error));
        QCOMPARE(qint64(tail.trailer.SectorCount), count);
        // The layout is data, then the source record, then a 512-byte trailer at the very end. The
        // record therefore begins where the data ends, and the three lengths must add up to the
        // file size with nothing between them.
        QCOMPARE(tail.recordOffset, count * 512);
        QCOMPARE(QFileInfo(image).size(), count * 512 + ImageRecordBytes(tail.trailer.ImageType) + 512);
        QCOMPARE(QFileInfo(disk).lastModified(), before);

        // The segment row also has the source "disk", but its image begins at sector 400001 and
        // carries no partition table, so the start is tested too.
        if (source == QLatin1String("disk") && start == 0) {
            // The Sleuth Kit reads the image as the disk it copies.
            const QString mmls = Run(QStringLiteral("mmls"), {image});
            // First and last sector of each partition as mmls prints them. The second row spans
            // 821247 - 411648 + 1 = 409600 sectors, the size used for the NTFS volume row; between
            // the third and the fourth lies a gap of 2048 sectors.
            for (const char *row : {"0000002048   0000411647", "0000411648   0000821247", "0000821248   0001128447",
                                    "0001130496   0002097151"})
                QVERIFY2(mmls.contains(QLatin1String(row)), qPrintable(mmls));
            // The file system is addressed by its first sector, 2048, the start of the first
            // partition above.
            const QString fls = Run(QStringLiteral("fls"), {QStringLiteral("-o"), QStringLiteral("2048"), image});
            QVERIFY2(fls.contains(QLatin1String("notes.txt")) && fls.contains(QLatin1String("photo.jpg")), qPrintable(fls));
        }
    }
    void copies_match_dd_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<qint64>("skip");  // where the data lies in the fixture
        QTest::addColumn<qint64>("start"); // the range the job is given
        QTest::addColumn<qint64>("count");
        QTest::newRow("whole disk") << "disk" << qint64(0) << qint64(0) << qint64(2097152);
        QTest::newRow("NTFS volume") << "volume" << qint64(411648) << qint64(0) << qint64(409600);
        // The range ends before sector 430004 and the partition border is at 411648, so 11,647
        // sectors come from FAT32 and 18,356 from NTFS. Odd numbers keep the range off round
        // boundaries.
        QTest::newRow("segment FAT32 into NTFS") << "disk" << qint64(400001) << qint64(400001) << qint64(30003);
    }

    // Sectors that fail, from one ddrescue mapfile for both: ddrescue's
    // test mode gives the reference copy and its count of bad bytes.
    // The drive list rebuilt during the copy (a disk attached before the
    // source moves its number to another device): the image still holds
    // the source's sectors.
    void source_kept_when_the_list_changes()
    {
        // The two files have the same size but different seeds, so reading from the wrong one
        // shows up in the hash and not in the length.
        const QString a = m_work.filePath(QStringLiteral("source-a.bin"));
        const QString b = m_work.filePath(QStringLiteral("source-b.bin"));
        QVERIFY(WriteFileBytes(a, SeededBytes(12 * 1024 * 1024, 1)));
        QVERIFY(WriteFileBytes(b, SeededBytes(12 * 1024 * 1024, 2)));
        const qint64 count = QFileInfo(a).size() / 512;
        fakes::FakeDiskEnumerator disks;
        disks.nodes[0] = a;
        platform::ScopedDisks useDisks(&disks);
        const DrivePtr drive = MakeDisk(DriveKindFixedDisk, 0x80, 1, count, QStringLiteral("Imaging Test Disk"));
        const QString image = m_work.filePath(QStringLiteral("moved.img"));
        QCreateImageThread thread;
        JobLog log(thread);
        // On the job's thread, at its first progress text: number 0 now
        // leads to the other file.
        const QMetaObject::Connection moved = QObject::connect(
            &thread, &QCreateImageThread::CreateImageSectorRead, &thread, [&disks, b] { disks.nodes[0] = b; },
            Qt::DirectConnection);
        // The test's thread is blocked in wait() while the lambda changes the map on the job's
        // thread, so the two do not touch it at once.
        RunJob(thread, *drive, image, 0, count);
        QObject::disconnect(moved);
        QCOMPARE(log.Ends().last(), QStringLiteral("success"));
        // Shows that the switch really took place; without it the hash below could match merely
        // because nothing had changed.
        QCOMPARE(disks.nodes.value(0), b);
        QCOMPARE(DdSha256(image, 0, count), DdSha256(a, 0, count));
    }

    // The disk behind the listed number changes between the list's build
    // and the job: the job reads the listed device or nothing, never the
    // other one.
    void source_checked_against_the_list()
    {
        QFETCH(QString, change);
        const QString a = m_work.filePath(QStringLiteral("listed-a.bin"));
        const QString b = m_work.filePath(QStringLiteral("listed-b.bin"));
        QVERIFY(WriteFileBytes(a, SeededBytes(4 * 1024 * 1024, 3)));
        QVERIFY(WriteFileBytes(b, SeededBytes(4 * 1024 * 1024, 4)));
        // The list names the disk by a link, so that the node can come to
        // name another file.
        const QString link = m_work.filePath(QStringLiteral("listed-disk"));
        // The folder is shared by the rows, and QFile::link fails if the name already exists, so
        // the link of an earlier row has to go first.
        QFile::remove(link);
        QVERIFY(QFile::link(a, link));
        const qint64 count = QFileInfo(a).size() / 512;
        fakes::FakeDiskEnumerator disks;
        disks.nodes[0] = link;
        platform::ScopedDisks useDisks(&disks);
        // The drive list outlives the test function, so the destructor empties the fake and builds
        // the list again even when a check returns early. It is declared after useDisks and thus
        // runs while the fake is still installed; the other way round the rebuild would not look
        // at the emptied map.
        struct ListBuilt
        {
            fakes::FakeDiskEnumerator &disks;
            ~ListBuilt()
            {
                disks.nodes.clear();
                EnumeratePhysicalDrives(); // no disk is left listed
            }
        } built{disks};
        EnumeratePhysicalDrives();
        // A precondition: if the disk were not in the list, there would be nothing to check the
        // source against.
        QVERIFY(PhysicalDiskOfDriveNumber(0x80));
        // Two ways for the list to be out of date: entry 0 leads to another path, or the path is
        // the same and its link points to another file. The list is not rebuilt after either.
        // "none" takes neither branch and is the control that must succeed.
        if (change == QLatin1String("number")) {
            disks.nodes[0] = b;
        } else if (change == QLatin1String("node")) {
            // QFile::remove on a link deletes the link, not the file it points to.
            QVERIFY(QFile::remove(link));
            QVERIFY(QFile::link(b, link));
        }
        const DrivePtr drive = MakeDisk(DriveKindFixedDisk, 0x80, 1, count, QStringLiteral("Imaging Test Disk"));
        // Each row has its own image name, so the check that no image exists cannot be upset by
        // the one the unchanged row makes.
        const QString image = m_work.filePath(QStringLiteral("listed-%1.img").arg(change));
        QCreateImageThread thread;
        JobLog log(thread);
        RunJob(thread, *drive, image, 0, count);
        if (change == QLatin1String("none")) {
            QCOMPARE(log.Ends().last(), QStringLiteral("success"));
            QCOMPARE(DdSha256(image, 0, count), DdSha256(a, 0, count));
            return;
        }
        QCOMPARE(log.Ends().last(), QStringLiteral("failed"));
        // The disk listed is named, and what its place leads to now.
        const QString there = change == QLatin1String("number")
                                  ? QStringLiteral("its place in the list now leads to %1").arg(b)
                                  : QStringLiteral("%1 now holds another disk").arg(link);
        // The text is checked in three parts: the listed path with its size (8192 sectors of 512
        // bytes, shown as 4.00 MB), the reason for this kind of change, and the advice at the end.
        QVERIFY2(log.failure.startsWith(QStringLiteral("The disk chosen, %1 (4.00 MB), is no longer there: ").arg(link))
                     && log.failure.contains(there) && log.failure.endsWith(QLatin1String("choose the disk again.")),
                 qPrintable(log.failure));
        // The source has to be refused before the image is opened for writing, so not even an
        // empty file may remain.
        QVERIFY(!QFileInfo::exists(image));
    }
    // The disk chosen from the list (a loop device, its device noted as the
    // build notes it) is detached and a disk of its size attached in its
    // place between the choice and the start: no image is made, and the
    // failure names the disk chosen.
    void source_replaced_after_the_choice()
    {
        QFETCH(bool, rebuilt);
        if (::geteuid() != 0)
            QSKIP("needs root for loop devices");
        fakes::FakeDiskEnumerator disks;
        platform::ScopedDisks useDisks(&disks);
        // Takes the fake by reference and is declared after it, so it is destroyed first. Its size
        // in bytes must agree with the record below: 4 * 1024 * 2 = 8192 sectors of 512 bytes are
        // the same 4 MiB.
        ReplacedDisk disk(disks, m_work.path(), 4 * 1024 * 1024, 5);
        if (disk.Chosen().isEmpty())
            QSKIP("no loop device");
        const DrivePtr drive =
            MakeDisk(DriveKindFixedDisk, 0x80, 1, 4 * 1024 * 2, QStringLiteral("Imaging Test Disk"));
        // The choice has to come before the replacement: it ties the drive record to the device
        // present now, and the job compares against that later.
        QVERIFY(disk.Choose(drive.get()));
        QVERIFY(disk.Replace(rebuilt));
        const QString image = m_work.filePath(QStringLiteral("chosen-%1.img").arg(rebuilt));
        QCreateImageThread thread;
        JobLog log(thread);
        RunJob(thread, *drive, image, 0, 4 * 1024 * 2);
        QCOMPARE(log.Ends().last(), QStringLiteral("failed"));
        // The two-argument form of arg fills both places in one pass, so a percent sign with a
        // digit in the first path would not be taken for a place of its own.
        QVERIFY2(log.failure.startsWith(QStringLiteral("The disk chosen, %1 (4.00 MB, file %2), is no longer there: ")
                                            .arg(disk.Chosen(), disk.ChosenFile())),
                 qPrintable(log.failure));
        QVERIFY(!QFileInfo::exists(image));
    }
    void source_replaced_after_the_choice_data()
    {
        QTest::addColumn<bool>("rebuilt");
        QTest::newRow("replaced in its place") << false;
        QTest::newRow("replaced, another disk beside, the list built again") << true;
    }

    void source_checked_against_the_list_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("unchanged") << "none";
        QTest::newRow("the number leads to another disk") << "number";
        QTest::newRow("another disk under the listed node") << "node";
    }

    // One map of bad blocks drives both programs. With the setting off the job must produce the
    // same bytes and the same count as ddrescue; with it on, the expected image is worked out here
    // request by request, since ddrescue has no such mode to compare with.
    void unreadable_sectors()
    {
        QFETCH(bool, skipSetting);
        // A missing program gives empty output, which is what is tested here.
        if (Run(QStringLiteral("ddrescue"), {QStringLiteral("--version")}).isEmpty())
            QSKIP("GNU ddrescue missing (package gddrescue)");
        const qint64 sectors = 40963;
        const QString src = m_work.filePath(QStringLiteral("faulty_src.bin"));
        {
            QFile f(src);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QByteArray bytes(int(sectors * 512), '\0');
            // A fixed seed gives the same bytes in each run. Random contents make a shifted sector
            // visible and keep readable sectors distinct from the zeros that replace bad ones.
            QRandomGenerator gen(195);
            gen.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
            QCOMPARE(f.write(bytes), bytes.size());
        }
        // Bad blocks: one sector; 16 across a step's edge; 3 inside the
        // final request; 2 at its very end is left out (ddrescue would not
        // extend its copy there).
        const QList<QPair<qint64, qint64>> bad = {{5, 1}, {8193 - 8, 16}, {40000, 3}};
        const QString map = m_work.filePath(QStringLiteral("bad.map"));
        {
            QFile f(map);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text));
            // The first line that is not a comment holds ddrescue's current position and status;
            // the block lines follow as position, size and status in hexadecimal bytes, "+" for
            // finished and "-" for bad.
            f.write("# test map\n0x00000000 +\n");
            qint64 at = 0;
            // The blocks must be in ascending order and leave no gap, so a good block is written
            // before each bad one and `at` moves to the end of the bad one. For {5, 1} this gives
            // 0x0 0xa00 + and then 0xa00 0x200 -, and the next good block begins at sector 6.
            for (const auto &b : bad) {
                f.write(QStringLiteral("0x%1 0x%2 +\n").arg(at * 512, 0, 16).arg((b.first - at) * 512, 0, 16).toLatin1());
                f.write(QStringLiteral("0x%1 0x%2 -\n").arg(b.first * 512, 0, 16).arg(b.second * 512, 0, 16).toLatin1());
                at = b.first + b.second;
            }
            f.write(QStringLiteral("0x%1 0x%2 +\n").arg(at * 512, 0, 16).arg((sectors - at) * 512, 0, 16).toLatin1());
        }
        const QString ref = m_work.filePath(QStringLiteral("ref.bin"));
        const QString refMap = m_work.filePath(QStringLiteral("ref.map"));
        // ddrescue resumes from an existing map. Files left by the other row would tell it that
        // the work is done already.
        QFile::remove(ref);
        QFile::remove(refMap);
        int rc = 0;
        // The reference is given its full length beforehand and reads as zeros, so sectors that
        // ddrescue does not write compare as zeros with the image.
        Run(QStringLiteral("truncate"), {QStringLiteral("-s"), QString::number(sectors * 512), ref});
        Run(QStringLiteral("ddrescue"), {QStringLiteral("-q"), QStringLiteral("-H"), map, QStringLiteral("-b"),
                                         QStringLiteral("512"), src, ref, refMap},
            &rc);
        QCOMPARE(rc, 0);
        // The expected count comes from the map ddrescue wrote, not from the list above, whose
        // blocks add up to 1 + 16 + 3 = 20 sectors. The fake disk is used here just for its map
        // reader.
        FaultyDisk refBlocks;
        QVERIFY(refBlocks.LoadDdrescueMap(refMap));
        const qint64 refBadBytes = qint64(refBlocks.bad.size()) * 512;
        QVERIFY(refBadBytes > 0);

        FaultyDisk disk;
        QVERIFY(disk.OpenSource(src));
        QVERIFY(disk.LoadDdrescueMap(map));
        ScopedFaultyDisk useDisk(&disk);
        SetSkipBadSectors(skipSetting);
        const DrivePtr drive = MakeDisk(DriveKindFixedDisk, 0x80, 1, sectors, QStringLiteral("Faulty"));
        const QString image = m_work.filePath(QStringLiteral("faulty.img"));
        QCreateImageThread thread;
        JobLog log(thread);
        RunJob(thread, *drive, image, 0, sectors);
        QCOMPARE(log.Ends().last(), QStringLiteral("success"));
        // Cuts off the record and the trailer. The length, 40963 * 512 = 20,973,056 bytes, fits an
        // int.
        const QByteArray data = ReadAll(image).left(int(sectors * 512));

        // With the setting off, failed requests are read again sector by sector, so only the bad
        // sectors themselves become zeros; each one is counted once and raises both signals.
        if (!skipSetting) {
            QCOMPARE(data, ReadAll(ref));
            QCOMPARE(qint64(gApp.BadSectorCounter), refBadBytes / 512);
            QCOMPARE(qint64(log.Count("bad")), refBadBytes / 512);
            QCOMPARE(log.Count("badprogress"), log.Count("bad"));
            return;
        }
        // The setting on: every request that failed is zeros, the rest the
        // source; nothing counted, no signal.
        QCOMPARE(gApp.BadSectorCounter, 0u);
        QCOMPARE(log.Count("bad"), 0);
        const QByteArray original = ReadAll(src);
        const qint64 step = QCreateImageThread::StepSectorsFor(sectors, 1);
        // Repeats the job's division of the range: one step at a time while at least 8192 sectors
        // are left, then a single request for the remainder. The steps are far below 8192 here, so
        // none is split into several requests.
        qint64 at = 0;
        while (at < sectors) {
            const qint64 n = sectors - at < 8192 ? sectors - at : qMin(step, sectors - at);
            bool failed = false;
            // Overlap of two half-open ranges. A request of sectors 0 to 39 and the block {5, 1}
            // overlap because 5 < 40 and 0 < 6, so the whole request is expected as zeros.
            for (const auto &b : bad)
                failed = failed || (b.first < at + n && at < b.first + b.second);
            const QByteArray expect = failed ? QByteArray(int(n * 512), '\0') : original.mid(int(at * 512), int(n * 512));
            QVERIFY2(data.mid(int(at * 512), int(n * 512)) == expect, qPrintable(QString::number(at)));
            at += n;
        }
    }
    void unreadable_sectors_data()
    {
        QTest::addColumn<bool>("skipSetting");
        QTest::newRow("retried sector by sector") << false;
        QTest::newRow("SkipBadSectorsInImaging on") << true;
    }

    // Every trailer field, by source kind and product, read back byte for byte.
    void trailer_fields()
    {
        QFETCH(quint8, kind);
        QFETCH(quint32, units);
        QFETCH(quint8, product);
        QFETCH(quint32, type);
        QFETCH(quint32, sectorSize);
        QFETCH(qint64, sectors);

        gApp.Product = product;
        // The name has 61 characters, so it fits whole into the field of 64 characters and is cut
        // in the one of 39.
        const QString name = QStringLiteral("A source name long enough to fill all sixty-four characters!!");
        DrivePtr drive = IsDiskKind(kind) ? MakeDisk(kind, 0x81, units, sectors, name) : MakeVolume(kind, 4, name);
        // Volume() is null for a disk, which leaves these values out. They differ from each other,
        // and the first two have eight different bytes each, so swapped fields or a wrong byte
        // order would show. The file system kind is replaced for plain volumes too.
        if (VolumeRecord *v = drive->Volume()) {
            v->ApfsVolumeFields[0] = 0x1122334455667788ull;
            v->ApfsVolumeFields[1] = 0x0102030405060708ull;
            v->ApfsVolumeFields[2] = 77;
            v->ApfsVolumeOid = 0x402;
            v->ApfsVolumeIndex2 = 3;
            v->RawRegion = 16;
            v->FileSysKind = FileSysApfs;
        }
        MemoryDisk memory;
        memory.sectorBytes = sectorSize;
        // A filler other than zero, so that data cannot be confused with the trailer's empty
        // areas.
        memory.bytes = QByteArray(int(sectors * sectorSize), '\x5a');
        ScopedMemoryDisk useMemory(&memory);
        const QString image = m_work.filePath(QStringLiteral("trailer.img"));
        QCreateImageThread thread;
        JobLog log(thread);
        const QDateTime before = QDateTime::currentDateTime();
        RunJob(thread, *drive, image, 0, sectors);
        QCOMPARE(log.Ends().last(), QStringLiteral("success"));

        const QByteArray file = ReadAll(image);
        QByteArray record;
        // The expected record is built from the drive itself and cut to the length defined for the
        // image type, because the stored form may be longer than what an image keeps.
        if (type == ImageTypeVolume)
            AppendStoredVolumeRecord(record, *drive->Volume());
        else
            AppendStoredDiskRecord(record, *drive->Disk());
        record = record.left(ImageRecordBytes(type));
        QCOMPARE(file.size(), int(sectors * sectorSize) + record.size() + 512);
        QCOMPARE(file.left(int(sectors * sectorSize)), memory.bytes);
        QCOMPARE(file.mid(int(sectors * sectorSize), record.size()), record);

        const QByteArray t = file.right(512);
        // qFromLittleEndian reads from any address, which matters for fields at odd offsets such
        // as 443.
        auto u32 = [&](int at) { return qFromLittleEndian<quint32>(t.constData() + at); };
        auto u64 = [&](int at) { return qFromLittleEndian<quint64>(t.constData() + at); };
        // Reads UTF-16 up to the first zero or to the width of the field, so a text that fills its
        // field needs no terminator.
        auto text = [&](int at, int chars) {
            QString s;
            for (int i = 0; i < chars; ++i) {
                const quint16 c = qFromLittleEndian<quint16>(t.constData() + at + 2 * i);
                if (!c)
                    break;
                s += QChar(c);
            }
            return s;
        };
        auto zeros = [&](int at, int n) { return t.mid(at, n) == QByteArray(n, '\0'); };
        // Optical discs are counted in 512-byte units, 3000 sectors of 2048 bytes giving 12000.
        // Other sources are counted in their own sectors: the 4096-byte row stores 1500, not
        // 12000.
        QCOMPARE(u64(0), quint64(sectors) * (type == ImageTypeOpticalDisc ? 4 : 1));
        QCOMPARE(u32(8), type);
        QCOMPARE(text(12, 64), name.left(64));
        QCOMPARE(t.mid(140, 42), ImageSignatureFor(product));
        QCOMPARE(t.at(182), '\0');
        // Together with the fields checked around them, these gaps cover the whole trailer: the
        // name ends at 12 + 128 = 140, the created text at 196 + 64 = 260, the short name at 324 +
        // 78 = 402 and the second created text at 447 + 64 = 511, where the last byte stands.
        QVERIFY(zeros(183, 13) && zeros(260, 64) && zeros(435, 7));
        const QString created = text(196, 32);
        QCOMPARE(text(447, 32), created);
        // Month and day must have no leading zero, while the time has two digits throughout.
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("^(\\d{4})/([1-9]\\d?)/([1-9]\\d?) (\\S+) (\\d\\d:\\d\\d:\\d\\d)$")).match(created);
        QVERIFY2(m.hasMatch(), qPrintable(created));
        const QDateTime stamped(QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()),
                                QTime::fromString(m.captured(5), QStringLiteral("HH:mm:ss")));
        // The text holds whole seconds, so the stamp may lie slightly before the moment noted
        // ahead of the job; one second is allowed for that, and none past the present.
        QVERIFY(stamped.secsTo(before) <= 1 && stamped.secsTo(QDateTime::currentDateTime()) >= 0);
        QCOMPARE(m.captured(4), QLocale::system().dayName(stamped.date().dayOfWeek(), QLocale::ShortFormat));
        QCOMPARE(text(324, 39), name.left(39));
        // Disks and optical discs have no volume record, so the fields from 402 to 442 must be
        // zero for them and not left over from elsewhere.
        const bool volume = type == ImageTypeVolume;
        QCOMPARE(u64(402), volume ? 0x1122334455667788ull : 0ull);
        QCOMPARE(u64(410), volume ? 0x0102030405060708ull : 0ull);
        QCOMPARE(u64(418), volume ? 77ull : 0ull);
        QCOMPARE(u32(426), volume ? 0x402u : 0u);
        QCOMPARE(u32(430), volume ? 3u : 0u);
        QCOMPARE(quint8(t.at(434)), quint8(volume ? 16 : 0));
        QCOMPARE(quint8(t.at(442)), quint8(volume ? FileSysApfs : 0));
        QCOMPARE(qFromLittleEndian<quint32>(t.constData() + 443), sectorSize);
        QCOMPARE(quint8(t.at(511)), quint8(1));

        // A reader of the same product gets it all back.
        const ImageTail tail = ReadImageTail(image, product);
        QVERIFY2(tail.ok, qPrintable(tail.error));
        // The reader derives the units from the stored sector size, not from the drive record: the
        // removable disk with units 0 comes back as 1, the optical disc with units 1 as 4.
        QCOMPARE(tail.SectorUnits(), sectorSize / 512);
        QCOMPARE(tail.source->Kind, quint8(type));
        QCOMPARE(tail.trailer.GetCreatedText(), created);
        if (volume) {
            const VolumeRecord *v = tail.source->Volume();
            QCOMPARE(v->ApfsVolumeFields[0], 0x1122334455667788ull);
            QCOMPARE(v->ApfsVolumeIndex2, 3u);
            QCOMPARE(v->RawRegion, quint8(16));
        } else {
            const DiskRecord *d = tail.source->Disk();
            QCOMPARE(d->DriveNumber, quint8(0x81));
            QCOMPARE(d->SectorCount, sectors);
            QCOMPARE(d->Identity != nullptr, type != ImageTypeOpticalDisc);
        }
    }
    void trailer_fields_data()
    {
        QTest::addColumn<quint8>("kind");
        QTest::addColumn<quint32>("units");
        QTest::addColumn<quint8>("product");
        QTest::addColumn<quint32>("type");
        QTest::addColumn<quint32>("sectorSize");
        QTest::addColumn<qint64>("sectors");
        QTest::newRow("fixed disk") << quint8(DriveKindFixedDisk) << 1u << quint8(ProductDataRecovery) << 6u << 512u << qint64(9000);
        QTest::newRow("removable disk, photo product") << quint8(DriveKindRemovableDisk) << 0u << quint8(ProductPhotoRecovery) << 9u << 512u << qint64(100);
        QTest::newRow("4096-byte sectors") << quint8(DriveKindFixedDisk) << 8u << quint8(ProductDataRecovery) << 6u << 4096u << qint64(1500);
        QTest::newRow("volume") << quint8(DriveKindVolume) << 1u << quint8(ProductDataRecovery) << 7u << 512u << qint64(333);
        QTest::newRow("APFS volume") << quint8(DriveKindApfsVolume) << 1u << quint8(ProductPhotoRecovery) << 7u << 512u << qint64(64);
        QTest::newRow("optical disc") << quint8(DriveKindOpticalDisc) << 1u << quint8(ProductDataRecovery) << 8u << 2048u << qint64(3000);
    }

    // Type 0 in the second line stands for kinds that have no image type.
    void image_types_and_created_text()
    {
        const QList<QPair<quint8, quint32>> kinds = {{0, 6}, {1, 7}, {24, 7}, {25, 7}, {26, 7}, {27, 7}, {5, 8}, {4, 9},
                                                     {2, 0}, {6, 0}, {10, 0}, {16, 0}};
        for (const auto &k : kinds)
            QCOMPARE(ImageTypeFor(k.first), k.second);
        // 7 March 2024 is a Thursday, day 4 in Qt's count from Monday. The day name depends on the
        // system's locale, so the expected text takes it from there.
        const QDateTime when(QDate(2024, 3, 7), QTime(9, 5, 31));
        QCOMPARE(CreatedText(when), QStringLiteral("2024/3/7 ") + QLocale::system().dayName(4, QLocale::ShortFormat)
                                        + QStringLiteral(" 09:05:31"));
    }

    // What a reader refuses, each with a sentence.
    void tail_refusals()
    {
        QFETCH(QString, name);
        QFETCH(quint8, readerProduct);
        QFETCH(int, damage);
        QFETCH(QString, reason);
        const DrivePtr drive = MakeVolume(DriveKindVolume, 4, QStringLiteral("V"));
        QByteArray bytes(10 * 512, '\x11');
        QVERIFY(AppendImageTail(bytes, *drive, 10, ProductDataRecovery, QDateTime::currentDateTime()));
        // Each case starts from the valid image of ten sectors and damages one thing. The trailer
        // is the last 512 bytes, with the sector count at offset 0 and the type at offset 8; both
        // are little-endian, so changing the lowest byte is enough.
        switch (damage) {
        case 1: // shorter than a trailer
            bytes = bytes.right(511);
            break;
        case 2: // the record would begin before the file
            bytes = bytes.right(512 + 708);
            break;
        case 3: // unknown type
            bytes[bytes.size() - 512 + 8] = 5;
            break;
        case 4: // more sectors counted than held
            bytes[bytes.size() - 512] = 11;
            break;
        case 5: // a disk type on a file too short for its record
            // 500 bytes are left ahead of the trailer, fewer than the 589 of a disk record. The
            // count is set to 0 so that the sector count cannot be what the reader objects to.
            bytes = bytes.right(512 + 500);
            bytes[bytes.size() - 512 + 8] = 6;
            bytes[bytes.size() - 512] = 0;
            break;
        default:
            break;
        }
        const QString path = m_work.filePath(name);
        // Minus one writes no file at all, for the row about a missing one.
        if (damage >= 0) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bytes);
        }
        const ImageTail tail = ReadImageTail(path, readerProduct);
        QCOMPARE(tail.ok, reason.isEmpty());
        if (!reason.isEmpty()) {
            QVERIFY2(tail.error.contains(reason), qPrintable(tail.error));
            // A refused image must not hand back a half-built source either.
            QVERIFY(!tail.source);
        }
    }
    void tail_refusals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<quint8>("readerProduct");
        QTest::addColumn<int>("damage");
        QTest::addColumn<QString>("reason"); // empty: accepted
        const quint8 data = ProductDataRecovery, photo = ProductPhotoRecovery;
        QTest::newRow("valid") << "ok.img" << data << 0 << "";
        // The contents of this image and of the next are valid; the name alone is refused, and the
        // comparison of the extension heeds case.
        QTest::newRow("x.IMG") << "x.IMG" << data << 0 << "\".img\"";
        QTest::newRow("no extension") << "x" << data << 0 << "\".img\"";
        QTest::newRow("photo reader, data image") << "p.img" << photo << 0 << "another edition";
        QTest::newRow("shorter than 512 bytes") << "short.img" << data << 1 << "too short";
        QTest::newRow("record beyond the file") << "cut.img" << data << 2 << "outside the file";
        QTest::newRow("unknown type") << "type.img" << data << 3 << "source type";
        QTest::newRow("sectors beyond the data") << "count.img" << data << 4 << "more sectors";
        QTest::newRow("disk record beyond the file") << "disk.img" << data << 5 << "outside the file";
        QTest::newRow("missing file") << "none/missing.img" << data << -1 << "could not be opened";
    }
    void photo_image_refused_by_data_reader()
    {
        const DrivePtr drive = MakeDisk(DriveKindFixedDisk, 0x80, 1, 1, QStringLiteral("D"));
        QByteArray bytes(512, '\0');
        QVERIFY(AppendImageTail(bytes, *drive, 1, ProductPhotoRecovery, QDateTime::currentDateTime()));
        // The same bytes are accepted for the photo product first, so the refusal that follows can
        // come from nothing but the product.
        QVERIFY(ParseImageTail(QStringLiteral("a.img"), bytes, bytes.size(), ProductPhotoRecovery).ok);
        const ImageTail refused = ParseImageTail(QStringLiteral("a.img"), bytes, bytes.size(), ProductDataRecovery);
        QVERIFY(!refused.ok);
        QVERIFY(refused.error.contains(QLatin1String("another edition")));
    }

    // Steps, texts and progress values of the rule's edge cases.
    void steps_and_texts()
    {
        // Runs without RunJob because the texts are themselves the input, the empty ones included;
        // those convert to 0 and give a range of length 0.
        QFETCH(quint32, units);
        QFETCH(QString, startText);
        QFETCH(QString, endText);
        QFETCH(qint64, step);
        QFETCH(QString, firstPosition);
        QFETCH(QString, firstAmount);
        QFETCH(int, positions);

        PatternDisk pattern;
        pattern.sectorBytes = 512 * units;
        ScopedMemoryDisk usePattern(&pattern);
        const qint64 start = startText.toLongLong(), end = endText.toLongLong();
        const qint64 range = end - start;
        const auto sink = std::make_shared<SinkLog>();
        // Up to 5,120,000,000 bytes for the row of ten million sectors, which is why the data is
        // checked in passing and not stored.
        sink->dataBytes = range * 512 * units;
        sink->sectorBytes = 512 * units;
        sink->firstSector = start;
        QCreateImageThread thread;
        thread.SetImageOpener(SinkOpener(sink));
        JobLog log(thread);
        const DrivePtr drive = MakeDisk(DriveKindFixedDisk, 0x80, units, range, QStringLiteral("Pattern"));
        gApp.SelectedDrive = drive.get();
        thread.SetSectorRange(startText, endText);
        thread.StartImageCopy(QStringLiteral("pattern.img"));
        QVERIFY(thread.wait(600000));
        gApp.SelectedDrive = nullptr;

        // The range divided by 1024: 9216 gives 9 and 10,000,000 gives 9766. The result is at
        // least 1, as the rows with 1000 sectors and with none show.
        QCOMPARE(QCreateImageThread::StepSectorsFor(range, units), step);
        QCOMPARE(log.Ends(), QStringList({"label", "success"}));
        QCOMPARE(log.label, QList<quint32>({quint32(start), quint32(end), quint32(step / 2048)}));
        QCOMPARE(log.positions.size(), positions);
        if (positions) {
            QCOMPARE(log.positions.first(), firstPosition);
            QCOMPARE(log.amounts.first(), firstAmount);
        }
        QCOMPARE(log.progress.first(), 0u);
        QCOMPARE(log.progress.last(), 1023u);
        // The value 1024 is followed by a closing 1023, so the last entry but one is looked at. An
        // empty range makes no request and has no such value.
        if (range > 0) // the final request's, or the 1024th step's
            QCOMPARE(log.progress.at(log.progress.size() - 2), 1024u);
        QCOMPARE(sink->wrongSectors, 0);
        // 589 bytes of disk record and 512 of trailer follow the data, whatever the sector size.
        QCOMPARE(sink->highWater, range * 512 * units + 589 + 512);
        QCOMPARE(sink->after.size(), 589 + 512);
        // The parser gets just the end of the image together with the size of the whole, so it can
        // place the record and test the count without the data.
        const ImageTail tail = ParseImageTail(QStringLiteral("p.img"), sink->after, sink->highWater, ProductDataRecovery);
        QVERIFY2(tail.ok, qPrintable(tail.error));
        QCOMPARE(qint64(tail.trailer.SectorCount), range);
    }
    void steps_and_texts_data()
    {
        QTest::addColumn<quint32>("units");
        QTest::addColumn<QString>("startText");
        QTest::addColumn<QString>("endText");
        QTest::addColumn<qint64>("step");
        QTest::addColumn<QString>("firstPosition");
        QTest::addColumn<QString>("firstAmount");
        QTest::addColumn<int>("positions"); // steps + the final request
        // 1024 x 9: steps of 9 until fewer than 8192 are left (114 steps), then one request.
        QTest::newRow("1024 x 9") << 1u << "100" << "9316" << qint64(9) << "Reading Sector  100 of  9316"
                                  << "Processed 0 MB of 4MB" << 115;
        // Steps of 9,766 in two requests each (8,192 + 1,574), the text naming
        // the second; the 1024th step takes the last 9,382, no final request.
        QTest::newRow("10,000,000 sectors") << 1u << "0" << "10000000" << qint64(9766)
                                            << "Reading Sector  8192 of  10000000" << "Processed 4 MB of 4882MB"
                                            << 1024;
        QTest::newRow("fewer than 1024 at units 8") << 8u << "0" << "1000" << qint64(1) << "Reading Sector  0 of  1000"
                                                    << "Processed 0 MB of 0MB" << 1;
        // Nothing is read, yet the job succeeds and the image consists of the record and the
        // trailer with a count of 0.
        QTest::newRow("empty texts") << 1u << "" << "" << qint64(1) << "" << "" << 0;
    }

    // A stop in the middle of a step: the image ends after the requests
    // already written, the trailer counts exactly those.
    void stop_mid_step()
    {
        PatternDisk pattern;
        // A step of 9766 sectors takes two reads, so reads 1 to 4 cover two steps and read 5 is
        // the 8192-sector part of the third. That makes 2 * 9766 + 8192 = 27,724 sectors.
        pattern.stopAfterReads = 5; // steps 0 and 1 whole, the first request of step 2
        ScopedMemoryDisk usePattern(&pattern);
        const qint64 written = 2 * 9766 + 8192;
        const auto sink = std::make_shared<SinkLog>();
        sink->dataBytes = written * 512;
        QCreateImageThread thread;
        thread.SetImageOpener(SinkOpener(sink));
        JobLog log(thread);
        const DrivePtr drive = MakeDisk(DriveKindFixedDisk, 0x80, 1, 10000000, QStringLiteral("Pattern"));
        RunJob(thread, *drive, QStringLiteral("stop.img"), 0, 10000000);
        QCOMPARE(log.Ends(), QStringList({"label", "abort"}));
        QVERIFY(!log.progress.contains(1023u));
        QCOMPARE(pattern.reads.load(), 5);
        QCOMPARE(sink->wrongSectors, 0);
        QCOMPARE(sink->highWater, written * 512 + 589 + 512);
        const ImageTail tail = ParseImageTail(QStringLiteral("s.img"), sink->after, sink->highWater, ProductDataRecovery);
        QVERIFY2(tail.ok, qPrintable(tail.error));
        QCOMPARE(qint64(tail.trailer.SectorCount), written);
        // The job has to take back the stop request and its running mark when it ends; a request
        // left standing would reach the next job.
        QCOMPARE(gApp.ScanStopRequested.load(), quint8(0));
        QCOMPARE(gApp.ScanRunning.load(), quint8(0));
    }

    // A stop while a failed request is retried sector by sector: the image
    // ends after the sectors tried, each of them counted as unreadable.
    void stop_between_retries()
    {
        PatternDisk pattern;
        pattern.unreadable = true;
        pattern.stopAfterReads = 1 + 10; // the request, then ten single sectors
        ScopedMemoryDisk usePattern(&pattern);
        const auto sink = std::make_shared<SinkLog>();
        sink->dataBytes = 10 * 512;
        // The source numbers here are 1000 to 1009, none of them zero, so every zeroed sector is
        // counted as wrong.
        sink->firstSector = 1000;
        QCreateImageThread thread;
        thread.SetImageOpener(SinkOpener(sink));
        JobLog log(thread);
        const DrivePtr drive = MakeDisk(DriveKindFixedDisk, 0x80, 1, 1100, QStringLiteral("Pattern"));
        RunJob(thread, *drive, QStringLiteral("retry.img"), 1000, 1100);
        QCOMPARE(log.Ends(), QStringList({"label", "abort"}));
        QCOMPARE(log.Count("bad"), 10);
        QCOMPARE(gApp.BadSectorCounter, 10u);
        // The range of 100 sectors is below 8192 and goes out as one request. Its failure is read
        // 1, and reads 2 to 11 are the single sectors, the last of which raises the stop.
        QCOMPARE(pattern.reads.load(), 11);
        QCOMPARE(sink->wrongSectors, 10); // zeros, not the source's numbers
        QCOMPARE(sink->highWater, 10 * 512 + 589 + 512);
        const ImageTail tail = ParseImageTail(QStringLiteral("r.img"), sink->after, sink->highWater, ProductDataRecovery);
        QVERIFY2(tail.ok, qPrintable(tail.error));
        QCOMPARE(qint64(tail.trailer.SectorCount), qint64(10));
    }

    // A write that stops part-way: the trailer counts the whole sectors in
    // the file and follows them; the warning comes after the end signal,
    // and the next job with room ends without it.
    void write_failure_then_good_job()
    {
        PatternDisk pattern;
        ScopedMemoryDisk usePattern(&pattern);
        const qint64 range = 20480; // steps of 20 sectors, 10,240 bytes a request
        // 100 requests fit, and the next is cut after 700 bytes: one whole sector and 188 bytes of
        // another. The image therefore counts 100 * 20 + 1 = 2001 sectors.
        const qint64 failAt = 100 * 10240 + 700;
        const auto sink = std::make_shared<SinkLog>();
        sink->dataBytes = 2001 * 512;
        sink->failAt = failAt;
        QCreateImageThread thread;
        thread.SetImageOpener(SinkOpener(sink));
        const DrivePtr drive = MakeDisk(DriveKindFixedDisk, 0x80, 1, range, QStringLiteral("Pattern"));
        {
            // The scope ends the first log before the second job starts, so that its events stay
            // separate.
            JobLog log(thread);
            RunJob(thread, *drive, QStringLiteral("full.img"), 0, range);
            QCOMPARE(log.Ends(), QStringList({"label", "success", "full"}));
            QCOMPARE(sink->wrongSectors, 0);
            const ImageTail tail =
                ParseImageTail(QStringLiteral("f.img"), sink->after, sink->highWater, ProductDataRecovery);
            QVERIFY2(tail.ok, qPrintable(tail.error));
            QCOMPARE(qint64(tail.trailer.SectorCount), qint64(2001));
            // The record begins at 2001 * 512 = 1,024,512, over the 188 stray bytes, and not at
            // the 1,024,700 where the write stopped.
            QCOMPARE(sink->highWater, 2001 * 512 + 589 + 512);
        }
        // Without an opener the job goes back to creating a real file, which ReadImageTail then
        // opens by its path.
        thread.SetImageOpener(nullptr);
        JobLog log(thread);
        const QString image = m_work.filePath(QStringLiteral("room.img"));
        RunJob(thread, *drive, image, 0, range);
        QCOMPARE(log.Ends(), QStringList({"label", "success"}));
        QCOMPARE(gApp.ImagingWriteFailed, quint8(0));
        QVERIFY(ReadImageTail(image, ProductDataRecovery).ok);
    }

    // An image file that cannot be created: nothing read, a failure with
    // its reason instead of a success.
    void create_failure()
    {
        PatternDisk pattern;
        ScopedMemoryDisk usePattern(&pattern);
        const DrivePtr drive = MakeDisk(DriveKindFixedDisk, 0x80, 1, 100, QStringLiteral("Pattern"));
        QCreateImageThread thread;
        JobLog log(thread);
        // The parent folders do not exist, so creating the file fails whatever rights the user
        // has.
        const QString image = m_work.filePath(QStringLiteral("no/such/folder/x.img"));
        RunJob(thread, *drive, image, 0, 100);
        QCOMPARE(log.Ends(), QStringList({"label", "failed"}));
        QVERIFY(log.failure.startsWith(QLatin1String("The image file could not be created")));
        // The image is opened before the source is touched, so a failure here costs no reading.
        QCOMPARE(pattern.reads.load(), 0);
        QVERIFY(!QFile::exists(image));
        QCOMPARE(gApp.ScanRunning.load(), quint8(0));
    }
};

// Runs with a QCoreApplication, so no display is needed. The include below it brings in the
// meta-object code, which a Q_OBJECT class defined in a .cpp file needs in order to link.
QTEST_GUILESS_MAIN(TestImageCopy)
#include "tst_image_copy.moc"
