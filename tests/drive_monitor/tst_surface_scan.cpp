// The surface scan thread against a disk that fails chosen sectors: chunks,
// re-reads by logical sector, the bad-sector list, the order and payloads of
// its signals, stops, a failed open, and that it never writes.
#include "FakePlatform.h"
#include "FaultyDisk.h"

#include "disk/DriveRecords.h"
#include "drive_monitor/tasks/BadSectorList.h"
#include "drive_monitor/tasks/QScanDriveThread.h"

#include <QMutex>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <memory>

using Sectors = QVector<qint64>;
Q_DECLARE_METATYPE(Sectors)

namespace {

// The flags and shared values the program keeps, one set per test.
struct ScanShared
{
    std::atomic<bool> running{false};
    std::atomic<bool> stop{false};
    BadSectorList list;
    std::atomic<qint64> blockSize{0};
};

// Every signal of one scan as a line, in the order the thread sent them.
class Trace
{
public:
    void Attach(QScanDriveThread &t)
    {
        const auto direct = Qt::DirectConnection;
        QObject::connect(&t, &QScanDriveThread::MaximumBadBlockScanProgress, &t, [this] { Add("max"); }, direct);
        QObject::connect(&t, &QScanDriveThread::TotalBlockCount, &t,
                         [this](qint64 c, qint64 n, qint64 b) { Add(QStringLiteral("chunk %1 %2 %3").arg(c).arg(n).arg(b)); },
                         direct);
        QObject::connect(&t, &QScanDriveThread::ScanProgressValue, &t,
                         [this](qint64 b) { Add(QStringLiteral("progress %1").arg(b)); }, direct);
        QObject::connect(&t, &QScanDriveThread::ExactBadSectorCount, &t,
                         [this](qint64 c) { Add(QStringLiteral("count %1").arg(c)); }, direct);
        QObject::connect(&t, &QScanDriveThread::setRemainingTime, &t,
                         [this](qint64 s, qint64 e) { Add(QStringLiteral("remaining %1 %2").arg(s).arg(e)); }, direct);
        QObject::connect(&t, &QScanDriveThread::AllBlockProcessed, &t,
                         [this](qint64 n) { Add(QStringLiteral("all %1").arg(n)); }, direct);
        QObject::connect(&t, &QScanDriveThread::OnFinish, &t,
                         [this](const QString &v) { Add(QStringLiteral("finish ") + v); }, direct);
    }
    QStringList Lines() const
    {
        QMutexLocker lock(&m_mutex);
        return m_lines;
    }
    QStringList Starting(const QString &prefix) const
    {
        QStringList out;
        for (const QString &line : Lines()) {
            if (line.startsWith(prefix))
                out << line;
        }
        return out;
    }
    void Clear()
    {
        QMutexLocker lock(&m_mutex);
        m_lines.clear();
    }

private:
    void Add(const QString &line)
    {
        QMutexLocker lock(&m_mutex);
        m_lines << line;
    }
    mutable QMutex m_mutex;
    QStringList m_lines;
};

} // namespace

class TestSurfaceScan : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void scan_data();
    void scan();
    void signalOrder();
    void failedOpenThenCleanScan();
    void openFailureTexts_data();
    void openFailureTexts();
    void startWhileRunningAsksToStop();
    void destructorStopsTheScan();
    void cellMarksFollowAppends();

private:
    // Records the thread's signals in `trace` and sets its disk and range.
    static void Prepare(QScanDriveThread &thread, Trace &trace, const Drive *drive, qint64 sectors);
    // Runs one whole scan of disk 0 and waits for its end.
    void RunScan(QScanDriveThread &thread);

    QTemporaryDir m_dir;
    QString m_node;
    fakes::FakeDiskEnumerator m_disks;
    std::unique_ptr<platform::ScopedDisks> m_scopedDisks;
};

void TestSurfaceScan::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The scan opens the disk's node; its sectors come from the fake.
    m_node = m_dir.filePath(QStringLiteral("disk0"));
    QFile file(m_node);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    m_disks.nodes[0] = m_node;
    m_scopedDisks = std::make_unique<platform::ScopedDisks>(&m_disks);
}

void TestSurfaceScan::Prepare(QScanDriveThread &thread, Trace &trace, const Drive *drive, qint64 sectors)
{
    trace.Attach(thread);
    thread.SetScanDrive(drive);
    thread.SetScanRange(0, sectors);
}

void TestSurfaceScan::RunScan(QScanDriveThread &thread)
{
    thread.StartScan();
    QVERIFY(thread.wait(600000));
}

void TestSurfaceScan::scan_data()
{
    QTest::addColumn<qint64>("sectors");
    QTest::addColumn<quint32>("units");
    QTest::addColumn<Sectors>("bad");
    QTest::addColumn<Sectors>("flaky");
    QTest::addColumn<qint64>("stopAtUnit"); // the re-read of this unit asks for a stop
    QTest::addColumn<Sectors>("listed");
    QTest::addColumn<QStringList>("counts");
    QTest::addColumn<int>("chunks");
    QTest::addColumn<QString>("end"); // the last progress report
    QTest::addColumn<QString>("verdict");

    const Sectors none;
    const QString pass = QStringLiteral("Pass");
    const QString failed = QStringLiteral("Failed");
    // 32768 sectors: block size 82, the second chunk is block 199.
    QTest::newRow("two whole chunks") << qint64(32768) << 1u << none << none << qint64(-1) << none
                                      << QStringList{"count 0"} << 2 << "progress 201" << pass;
    // 40000 sectors: block size 100; the last chunk (block 327) holds 7232.
    QTest::newRow("short last chunk") << qint64(40000) << 1u << none << none << qint64(-1) << none
                                      << QStringList{"count 0"} << 3 << "progress 329" << pass;
    QTest::newRow("chunk fails, its sectors read") << qint64(40000) << 1u << none << Sectors{20000, 39000}
                                                   << qint64(-1) << none << QStringList{"count 0"} << 3
                                                   << "progress 329" << pass;
    QTest::newRow("bad sectors on a chunk boundary")
        << qint64(40000) << 1u << Sectors{16383, 16384} << none << qint64(-1) << Sectors{16383, 16384}
        << QStringList{"count 1", "count 2", "count 2"} << 3 << "progress 329" << failed;
    QTest::newRow("last sector bad") << qint64(40000) << 1u << Sectors{39999} << none << qint64(-1)
                                     << Sectors{39999} << QStringList{"count 1", "count 1"} << 3
                                     << "progress 329" << failed;
    QTest::newRow("empty range") << qint64(0) << 1u << none << none << qint64(-1) << none
                                 << QStringList{"count 0"} << 0 << "progress 3" << pass;
    // The stop comes while sector 150 is re-read: 150 reads well, the next
    // sector is not read, the scan ends at the next chunk.
    QTest::newRow("stop during the first re-read")
        << qint64(40000) << 1u << Sectors{100, 200, 20000} << none << qint64(150) << Sectors{100}
        << QStringList{"count 1", "count 1"} << 1 << "progress 1" << failed;
    // A sector found bad after the stop request is listed, not counted.
    QTest::newRow("bad sector read after the stop")
        << qint64(40000) << 1u << Sectors{100} << none << qint64(100) << Sectors{100}
        << QStringList{"count 0"} << 1 << "progress 1" << failed;
    // 4096-byte sectors: a bad sector fails its whole unit, and only that.
    QTest::newRow("4096-byte sectors")
        << qint64(40000) << 8u << Sectors{20001} << none << qint64(-1)
        << Sectors{20000, 20001, 20002, 20003, 20004, 20005, 20006, 20007}
        << QStringList{"count 1", "count 2", "count 3", "count 4", "count 5", "count 6", "count 7", "count 8",
                       "count 8"}
        << 3 << "progress 329" << failed;
}

void TestSurfaceScan::scan()
{
    QFETCH(qint64, sectors);
    QFETCH(quint32, units);
    QFETCH(Sectors, bad);
    QFETCH(Sectors, flaky);
    QFETCH(qint64, stopAtUnit);
    QFETCH(Sectors, listed);
    QFETCH(QStringList, counts);
    QFETCH(int, chunks);
    QFETCH(QString, end);
    QFETCH(QString, verdict);

    ScanShared shared;
    FaultyDisk disk;
    disk.sectors = sectors;
    disk.units = units;
    disk.bad = QSet<qint64>(bad.begin(), bad.end());
    disk.flaky = QSet<qint64>(flaky.begin(), flaky.end());
    bool runningWhileReading = true;
    disk.beforeRead = [&](qint64 lba, quint32 bytes) {
        runningWhileReading = runningWhileReading && shared.running;
        if (lba == stopAtUnit && bytes == units * 512)
            shared.stop = true;
    };
    ScopedFaultyDisk scoped(&disk);
    const auto drive = NewDiskDrive(sectors, units);

    QScanDriveThread thread(shared.running, shared.stop, shared.list, shared.blockSize);
    Trace trace;
    Prepare(thread, trace, drive.get(), sectors);
    // What an earlier scan left is freed by the next one.
    shared.list.Append(7);
    RunScan(thread);

    const std::vector<qint64> got = shared.list.Sectors();
    QCOMPARE(Sectors(got.begin(), got.end()), listed);
    QCOMPARE(trace.Starting("count"), counts);
    QCOMPARE(trace.Starting("chunk").size(), chunks);
    const QStringList lines = trace.Lines();
    QCOMPARE(lines.value(lines.size() - 3), end);
    QCOMPARE(lines.last(), "finish " + verdict);
    QCOMPARE(shared.blockSize.load(), sectors / 400 + (sectors % 400 ? 1 : 0));
    QVERIFY(runningWhileReading);
    QVERIFY(!shared.running);

    // The time estimate follows the first chunk, also when it was stopped.
    const qint64 first = qMin<qint64>(sectors, QScanDriveThread::ChunkSectors);
    QCOMPARE(trace.Starting("remaining"),
             sectors ? QStringList{QStringLiteral("remaining %1 %2").arg(first).arg(sectors)} : QStringList{});
    // A stopped scan does not claim the whole disk.
    QCOMPARE(trace.Starting("all").size(), stopAtUnit < 0 ? 1 : 0);

    const std::vector<FaultyDisk::Call> calls = disk.Calls();
    const quint32 unitBytes = units * 512;
    qint64 chunkSectors = 0;
    qint64 failedChunkUnits = 0;
    qint64 reReads = 0;
    for (const FaultyDisk::Call &call : calls) {
        QCOMPARE(call.write, 0);
        QCOMPARE(call.bytes % unitBytes, 0u);
        QVERIFY(call.bytes <= 8u * 1024 * 1024);
        if (call.bytes == unitBytes) {
            ++reReads;
            continue;
        }
        chunkSectors += call.bytes / 512;
        if (!call.ok)
            failedChunkUnits += call.bytes / unitBytes;
    }
    if (stopAtUnit < 0) {
        // The chunks cover the disk once; only failed chunks are re-read,
        // each of their logical sectors once.
        QCOMPARE(chunkSectors, sectors);
        QCOMPARE(reReads, failedChunkUnits);
    }
}

void TestSurfaceScan::signalOrder()
{
    ScanShared shared;
    FaultyDisk disk;
    disk.sectors = 40000;
    disk.bad = {5, 17000};
    ScopedFaultyDisk scoped(&disk);
    const auto drive = NewDiskDrive(40000, 1);

    QScanDriveThread thread(shared.running, shared.stop, shared.list, shared.blockSize);
    Trace trace;
    Prepare(thread, trace, drive.get(), 40000);
    RunScan(thread);

    const QStringList expected{"max",
                               "progress 1",
                               "chunk 0 40000 100",
                               "count 1",
                               "remaining 16384 40000",
                               "progress 1",
                               "chunk 16384 40000 100",
                               "count 2",
                               "progress 163",
                               "chunk 32768 40000 100",
                               "progress 327",
                               "all 40000",
                               "progress 329",
                               "count 2",
                               "finish Failed"};
    QCOMPARE(trace.Lines(), expected);
    QCOMPARE(thread.FailedReadCalls(), qint64(4)); // two chunks, two sectors
}

void TestSurfaceScan::failedOpenThenCleanScan()
{
    ScanShared shared;
    FaultyDisk disk;
    disk.sectors = 20000;
    ScopedFaultyDisk scoped(&disk);
    const auto drive = NewDiskDrive(20000, 1);
    drive->Disk()->DriveNumber = 0x81; // no such disk

    QScanDriveThread thread(shared.running, shared.stop, shared.list, shared.blockSize);
    Trace trace;
    Prepare(thread, trace, drive.get(), 20000);
    RunScan(thread);
    QCOMPARE(trace.Lines(), (QStringList{"max", "all 20000", "count 0", "finish Failed"}));
    QCOMPARE(thread.FailureReason(), QStringLiteral("The disk is no longer connected."));
    QVERIFY(disk.Calls().empty());

    // The same thread on a disk it can open reports its own verdict.
    trace.Clear();
    drive->Disk()->DriveNumber = 0x80;
    thread.SetScanDrive(drive.get());
    RunScan(thread);
    QCOMPARE(trace.Lines().last(), QStringLiteral("finish Pass"));
    QCOMPARE(trace.Lines().value(trace.Lines().size() - 3), QStringLiteral("progress 329"));
    QVERIFY(thread.FailureReason().isEmpty());
}

void TestSurfaceScan::openFailureTexts_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("text");

    QTest::newRow("no rights") << "/dev/sdb" << EACCES << "Administrator (root) rights are needed to read /dev/sdb.";
    QTest::newRow("not permitted") << "/dev/sdb" << EPERM << "Administrator (root) rights are needed to read /dev/sdb.";
    QTest::newRow("gone") << "/dev/sdb" << ENOENT << "The disk /dev/sdb is no longer connected.";
    QTest::newRow("no node") << "" << 0 << "The disk is no longer connected.";
    QTest::newRow("busy") << "/dev/sdb" << EBUSY << "/dev/sdb could not be opened: Device or resource busy.";
}

void TestSurfaceScan::openFailureTexts()
{
    QFETCH(QString, node);
    QFETCH(int, error);
    QFETCH(QString, text);
    QCOMPARE(DiskOpenFailureText(node, error), text);
}

void TestSurfaceScan::startWhileRunningAsksToStop()
{
    ScanShared shared;
    FaultyDisk disk;
    disk.sectors = 100000;
    QSemaphore inFirstRead;
    QSemaphore mayGoOn;
    disk.beforeRead = [&](qint64 lba, quint32) {
        if (lba == 0) {
            inFirstRead.release();
            mayGoOn.acquire();
        }
    };
    ScopedFaultyDisk scoped(&disk);
    const auto drive = NewDiskDrive(100000, 1);

    QScanDriveThread thread(shared.running, shared.stop, shared.list, shared.blockSize);
    Trace trace;
    Prepare(thread, trace, drive.get(), 100000);
    thread.StartScan();
    inFirstRead.acquire();
    QVERIFY(shared.running);
    // Returns at once while the scan is held inside its first read.
    thread.StartScan();
    QVERIFY(shared.stop);
    mayGoOn.release();
    QVERIFY(thread.wait(600000));
    QCOMPARE(trace.Starting("chunk").size(), 1);
    QCOMPARE(trace.Starting("all").size(), 0);
    QCOMPARE(trace.Lines().last(), QStringLiteral("finish Failed"));
    QVERIFY(!shared.running);
}

void TestSurfaceScan::destructorStopsTheScan()
{
    ScanShared shared;
    FaultyDisk disk;
    disk.sectors = 100000;
    QSemaphore inFirstRead;
    disk.beforeRead = [&](qint64 lba, quint32) {
        if (lba != 0)
            return;
        inFirstRead.release();
        // Held until the destructor asks for the stop.
        while (!shared.stop)
            QThread::yieldCurrentThread();
    };
    ScopedFaultyDisk scoped(&disk);
    const auto drive = NewDiskDrive(100000, 1);
    Trace trace;
    {
        QScanDriveThread thread(shared.running, shared.stop, shared.list, shared.blockSize);
        Prepare(thread, trace, drive.get(), 100000);
        thread.StartScan();
        inFirstRead.acquire();
    }
    QCOMPARE(trace.Starting("chunk").size(), 1);
    QCOMPARE(trace.Lines().last(), QStringLiteral("finish Failed"));
    QVERIFY(!shared.running);
}

void TestSurfaceScan::cellMarksFollowAppends()
{
    BadSectorList list;
    list.Append(5);
    // The first request for a layout walks the list once.
    BadSectorList::CellMarks marks = list.Cells(10, 4, 40);
    QCOMPARE(marks.bad, (std::vector<char>{1, 0, 0, 0}));
    // Later appends mark their cells; sectors past the disk are kept, not drawn.
    list.Append(31);
    list.Append(400);
    marks = list.Cells(10, 4, 40);
    QCOMPARE(marks.bad, (std::vector<char>{1, 0, 0, 1}));
    QCOMPARE(marks.lastSector, qint64(400));
    QCOMPARE(marks.count, qint64(3));
    // Another layout is rebuilt from the whole list.
    QCOMPARE(list.Cells(100, 5, 500).bad, (std::vector<char>{1, 0, 0, 0, 1}));
    // A disk that is not a whole number of cells: its last cell takes the rest.
    list.Clear();
    list.Append(12);
    QCOMPARE(list.Cells(4, 3, 13).bad, (std::vector<char>{0, 0, 1}));
    list.Append(11);
    QCOMPARE(list.Cells(4, 3, 13).bad, (std::vector<char>{0, 0, 1}));
    QCOMPARE(BadSectorList::CellOf(13, 4, 3, 13), qint64(-1));
    QCOMPARE(BadSectorList::CellOf(0, 0, 3, 13), qint64(-1));
    list.Clear();
    marks = list.Cells(100, 5, 500);
    QCOMPARE(marks.bad, (std::vector<char>(5, 0)));
    QCOMPARE(marks.lastSector, qint64(-1));
}

QTEST_GUILESS_MAIN(TestSurfaceScan)
#include "tst_surface_scan.moc"
