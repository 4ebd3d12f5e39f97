// The surface scan of a real block device with unreadable sectors: a loop
// device over a FUSE file whose chosen sectors answer EIO
// (tests/fixtures/make_faulty_disk.sh). The list equals what ddrescue finds
// on the same device, the disk is not changed, and the block map paints
// throughout while the scan appends. Needs root; skips otherwise.
#include "DdrescueList.h"
#include "FakePlatform.h"
#include "FaultyDisk.h"
#include "ProgramOutput.h"
#include "ReplacedDisk.h"
#include "TestPaths.h"

#include "disk/DriveList.h"
#include "disk/DriveRecords.h"
#include "drive_monitor/MonitorState.h"
#include "drive_monitor/mainwindow/QGridView.h"
#include "drive_monitor/tasks/QScanDriveThread.h"

#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using Sectors = QVector<qint64>;
Q_DECLARE_METATYPE(Sectors)

namespace {

QByteArray FileHash(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

// A scan thread over the program's disk-task flags and bad-sector list.
std::unique_ptr<QScanDriveThread> NewScanThread()
{
    return std::make_unique<QScanDriveThread>(gMonitor.DiskTaskRunning, gMonitor.DiskTaskStopRequested,
                                              gMonitor.BadSectors, gMonitor.ScanBlockSize);
}

} // namespace

class TestSurfaceScanDevice : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void faultyDevice_data();
    void faultyDevice();
    void replacedAfterTheChoice();
};

void TestSurfaceScanDevice::cleanup()
{
    gMonitor.SelectedDiskSectors = 0;
    gMonitor.BadSectors.Clear();
}

void TestSurfaceScanDevice::faultyDevice_data()
{
    QTest::addColumn<int>("sectorSize");
    QTest::addColumn<QStringList>("bad");
    QTest::addColumn<Sectors>("listed");
    QTest::addColumn<qint64>("failedReads"); // failed chunks and failed units

    const QStringList bad{"13300", "15000", "15001", "15002", "15003", "40000", "131071"};
    QTest::newRow("512-byte sectors") << 512 << bad << Sectors{13300, 15000, 15001, 15002, 15003, 40000, 131071}
                                      << qint64(3 + 7);
    // Each bad sector fails its whole 4 KiB unit; 15000-15003 share one.
    Sectors units;
    for (qint64 first : {13300, 15000, 40000, 131071}) {
        first = first / 8 * 8;
        for (qint64 s = first; s < first + 8; ++s)
            units << s;
    }
    QTest::newRow("4096-byte sectors") << 4096 << bad << units << qint64(3 + 4);
}

void TestSurfaceScanDevice::faultyDevice()
{
    QFETCH(int, sectorSize);
    QFETCH(QStringList, bad);
    QFETCH(Sectors, listed);
    QFETCH(qint64, failedReads);

    if (QStandardPaths::findExecutable(QStringLiteral("ddrescue")).isEmpty())
        QSKIP("ddrescue (gddrescue) is not installed");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    int code = -1;
    QString error;
    const QString script = FixtureScript(QStringLiteral("make_faulty_disk.sh"));
    const QString node =
        RunProgram(QStringLiteral("bash"),
                   QStringList{script, dir.path(), QStringLiteral("--sector-size"), QString::number(sectorSize)} + bad,
                   &code, &error)
            .trimmed();
    struct Remove
    {
        QString script, dir;
        ~Remove() { RunProgram(QStringLiteral("bash"), {script, QStringLiteral("--remove"), dir}); }
    } remove{script, dir.path()};
    if (code == 77)
        QSKIP(qPrintable(QStringLiteral("no faulty disk here: ") + error.trimmed()));
    QVERIFY2(code == 0, qPrintable(error));
    const QString image = dir.filePath(QStringLiteral("disk.img"));
    const QByteArray before = FileHash(image);

    fakes::FakeDiskEnumerator disks;
    disks.nodes[0] = node;
    platform::ScopedDisks scopedDisks(&disks);
    const qint64 sectors = 64 * 1024 * 2;
    const DriveHolder drive = NewDiskDrive(sectors, quint32(sectorSize / 512));

    gMonitor.SelectedDiskSectors = sectors;
    QGridView map;
    map.resize(501, 321);
    QImage canvas(map.size(), QImage::Format_ARGB32);
    std::unique_ptr<QScanDriveThread> scan = NewScanThread();
    QScanDriveThread &thread = *scan;
    QString verdict;
    connect(&thread, &QScanDriveThread::OnFinish, this, [&](const QString &v) { verdict = v; });
    thread.SetScanDrive(drive.get());
    thread.SetScanRange(0, sectors);
    thread.StartScan();
    // The map keeps painting while the scan appends to the list.
    do {
        map.SetPosition(qMin<qint64>(gMonitor.BadSectors.Count() * 1000, sectors - 1));
        map.render(&canvas);
    } while (!thread.wait(2));
    QTRY_COMPARE(verdict, QStringLiteral("Failed"));

    const std::vector<qint64> got = gMonitor.BadSectors.Sectors();
    QCOMPARE(Sectors(got.begin(), got.end()), listed);
    QCOMPARE(thread.FailedReadCalls(), failedReads);
    QVERIFY(thread.FailureReason().isEmpty());
    QCOMPARE(DdrescueBadSectors(node, sectorSize, dir.path(), &error), listed);
    // Reading never changed the disk.
    QCOMPARE(FileHash(image), before);
}

// The disk chosen from the list (a loop device, its device noted as the
// build notes it) is detached and a disk of its size attached in its place
// before the scan starts: the scan reads nothing and names the disk chosen.
void TestSurfaceScanDevice::replacedAfterTheChoice()
{
    if (::geteuid() != 0)
        QSKIP("needs root for loop devices");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    fakes::FakeDiskEnumerator disks;
    platform::ScopedDisks scopedDisks(&disks);
    ReplacedDisk disk(disks, dir.path(), 8 * 1024 * 1024, 11);
    QVERIFY(!disk.Chosen().isEmpty());
    const qint64 sectors = 8 * 1024 * 2;
    const DriveHolder drive = NewDiskDrive(sectors, 1);
    QVERIFY(disk.Choose(drive.get()));

    std::unique_ptr<QScanDriveThread> thread = NewScanThread();
    QString verdict;
    connect(thread.get(), &QScanDriveThread::OnFinish, this, [&](const QString &v) { verdict = v; });
    thread->SetScanDrive(drive.get());
    thread->SetScanRange(0, sectors);
    QVERIFY(disk.Replace(false));
    thread->StartScan();
    QVERIFY(thread->wait(60000));
    QTRY_COMPARE(verdict, QStringLiteral("Failed"));
    QVERIFY2(thread->FailureReason().startsWith(QStringLiteral("The disk chosen, %1 (8.00 MB, file %2), is no longer "
                                                               "there: ")
                                                    .arg(disk.Chosen(), disk.ChosenFile())),
             qPrintable(thread->FailureReason()));
    QCOMPARE(thread->FailedReadCalls(), qint64(0));
    QCOMPARE(gMonitor.BadSectors.Count(), qint64(0));
}

QTEST_MAIN(TestSurfaceScanDevice)
#include "tst_surface_scan_device.moc"
