// The tear-down at the end of the program, linked with AddressSanitizer:
// with nothing created, and after real quick scans of FAT, exFAT and NTFS
// images with a BitLocker volume in the drive list, it frees everything
// once (a double free aborts the test, a leak fails it at exit). The
// readers' reset frees a scan's movie records.
#include "VolumeIds.h"
#include "core/GlobalApp.h"
#include "core/widgets/TearDown.h"
#include "disk/DriveList.h"
#include "disk/DriveRecords.h"
#include "fs/fat/CexFAT.h"
#include "fs/fat/DosPartition.h"
#include "fs/fat/QExFatThread.h"
#include "fs/fat/QFileSysThread.h"
#include "fs/ext_btrfs/LinuxFileSys.h"
#include "fs/ntfs/NTFileSys.h"
#include "fs/ntfs/QNTFSThread.h"
#include "signatures/engine/VideoRecords.h"

#include "ProgramOutput.h"
#include "TestPaths.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The image as the drive list enters a volume image, appended to the list.
Drive *AddVolumeImage(const QString &path, quint8 fileSysKind, quint8 fsCode)
{
    // The image must exist by now: a missing file has size 0, and the end sector would be worked
    // out as 0 - 1. The drive joins the list, which TearDownGlobalApp frees, so callers must not
    // delete the returned pointer.
    Drive *drive = NewDrive(DriveKindVolumeImage);
    drive->SetImagePath(path);
    VolumeRecord *v = drive->Volume();
    v->SectorUnits = 1;
    // Counted in sectors of 512 bytes: an image of 8 MiB has 16384, and the last is number 16383.
    v->SectorCount = QFileInfo(path).size() / 512;
    v->EndSector = v->SectorCount - 1;
    v->FsCode = fsCode;
    v->FileSysKind = fileSysKind;
    v->DriveNumber = 255;
    AppendDrive(drive);
    // QuickScan names no drive to its thread, so the image is made the selected one here.
    gApp.SelectedDrive = drive;
    return drive;
}

template <class Thread>
bool QuickScan(Thread &thread)
{
    // Connected before the scan starts, so that even a scan that ends at once is noticed.
    QSignalSpy finished(&thread, &QThread::finished);
    thread.StartScan(0);
    QElapsedTimer waited;
    waited.start();
    // qWait keeps handling this thread's events between the checks. After 60 seconds the wait is
    // given up and the result is false.
    while (finished.isEmpty() && waited.elapsed() < 60000)
        QTest::qWait(20);
    return !finished.isEmpty();
}

bool Run(const QString &program, const QStringList &arguments)
{
    // Starts as a failure, so the result is true only if an exit code of 0 was stored.
    int code = -1;
    RunProgram(program, arguments, &code);
    return code == 0;
}

} // namespace

class TestTearDown : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private slots:
    void initTestCase();
    // Qt Test runs the slots in the order declared here; this one has to come before those that
    // create readers and drives.
    void nothingCreated();
    void resetFreesMovieRecords();
    void afterQuickScans();
};

void TestTearDown::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The mkfs tools are often in the sbin folders, which a normal user's PATH may lack.
    qputenv("PATH", qgetenv("PATH") + ":/usr/sbin:/sbin");
    qputenv("MTOOLS_SKIP_CHECK", "1");
    const QString fat = m_dir.filePath(QStringLiteral("fat.img"));
    QVERIFY(Run(QStringLiteral("mkfs.vfat"),
                FatVolumeId(QStringLiteral("tst_teardown fat ") + fat) + QStringList{QStringLiteral("-C"), fat, QStringLiteral("8192")}));
    const QString file = m_dir.filePath(QStringLiteral("notes.txt"));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(QByteArray(30000, 'n'));
    // Closed first, so that mcopy and ntfscp find all 30000 bytes in the file.
    out.close();
    QVERIFY(Run(QStringLiteral("mmd"), {QStringLiteral("-i"), fat, QStringLiteral("::/Docs")}));
    QVERIFY(Run(QStringLiteral("mcopy"), {QStringLiteral("-i"), fat, file, QStringLiteral("::/Docs/notes.txt")}));
    // Copied in and deleted again, which leaves a deleted entry on the volume for the scan.
    QVERIFY(Run(QStringLiteral("mcopy"), {QStringLiteral("-i"), fat, file, QStringLiteral("::/gone.txt")}));
    QVERIFY(Run(QStringLiteral("mdel"), {QStringLiteral("-i"), fat, QStringLiteral("::/gone.txt")}));

    const QString ntfs = m_dir.filePath(QStringLiteral("ntfs.img"));
    // mkntfs formats an existing file, so an empty one of 8 MiB is made first; -F makes it accept
    // a target that is no block device.
    QVERIFY(Run(QStringLiteral("truncate"), {QStringLiteral("-s"), QStringLiteral("8M"), ntfs}));
    QVERIFY(Run(QStringLiteral("mkntfs"), {QStringLiteral("-F"), QStringLiteral("-Q"), QStringLiteral("-q"), ntfs}));
    QVERIFY(Run(QStringLiteral("ntfslabel"), NtfsSerialArgs(QStringLiteral("tst_teardown ntfs"), ntfs)));
    QVERIFY(Run(QStringLiteral("ntfscp"), {QStringLiteral("-f"), ntfs, file, QStringLiteral("notes.txt")}));

    const QString exfat = m_dir.filePath(QStringLiteral("exfat.img"));
    // The shell is needed for the redirection. The two arguments after the command become $0 and
    // $1, quoted so that spaces in a path do no harm.
    QVERIFY(Run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("xz -dc \"$0\" > \"$1\""),
                                       FixtureScript(QStringLiteral("saving_exfat.img.xz")), exfat}));
}

void TestTearDown::nothingCreated()
{
    TearDownGlobalApp();
    // The second call shows that tearing down may be repeated.
    TearDownGlobalApp();
    QVERIFY(!gApp.DriveList && !gApp.NtfsReader && !gApp.FatReader && !gApp.ExFatReader);
}

void TestTearDown::resetFreesMovieRecords()
{
    NTFileSys *reader = EnsureNtfsReader();
    FoundVideoRecord *movie = AppendFoundVideoRecord(100, 1);
    QVERIFY(movie);
    const quint64 chunks[] = {1, 2, 3};
    QVERIFY(AppendChunkOffsets(movie, chunks, 3));
    RegisterFoundVideoRecord(movie);
    QVERIFY(AppendOrphanMdat(200, 4096, 4, 1));
    QVERIFY(AppendOrphanMoov(300, 512));
    // The movie lists hang on gApp, not on the reader, yet the reader's reset has to empty them
    // along with the index.
    reader->ResetScanData();
    QVERIFY(!gApp.FoundVideoList && !gApp.OrphanMdatList && !gApp.OrphanMoovList);
    QVERIFY(gApp.FoundVideoIndex.isEmpty());

    // A scan's start frees what the previous scan left, too.
    QVERIFY(AppendFoundVideoRecord(400, 2));
    reader->InitScanState();
    QVERIFY(!gApp.FoundVideoList);
    // The reader is deleted here, so the next test starts by creating its own.
    DeleteNtfsReader();
}

void TestTearDown::afterQuickScans()
{
    gApp.Product = ProductDataRecovery;
    gApp.ScanCategoryFlags = {1, 0, 0, 0, 0, 0, 0, 0};

    AddVolumeImage(m_dir.filePath(QStringLiteral("fat.img")), FileSysFat, 2);
    EnsureFatReader();
    {
        // The inner block destroys the thread object before the next image is added.
        QFileSysThread thread;
        QVERIFY(QuickScan(thread));
    }
    QVERIFY(gApp.FoundFileCount >= 1);

    AddVolumeImage(m_dir.filePath(QStringLiteral("exfat.img")), FileSysExFat, 3);
    EnsureExFatReader();
    {
        QExFatThread thread;
        QVERIFY(QuickScan(thread));
    }
    QVERIFY(gApp.FoundFileCount >= 1);

    // The third image in the list. The earlier drives and readers stay, so the tear-down meets
    // them all at once.
    AddVolumeImage(m_dir.filePath(QStringLiteral("ntfs.img")), FileSysNtfs, 7);
    EnsureNtfsReader();
    {
        QNTFSThread thread;
        QVERIFY(QuickScan(thread));
    }
    QVERIFY(gApp.FoundFileCount >= 1);

    // A BitLocker volume whose unlocking context was never built.
    Drive *locked = NewDrive(DriveKindVolume);
    locked->Volume()->BitLocker = 1;
    AppendDrive(locked);

    // The ext reader with a group list of a read volume.
    EnsureReader(gApp.ExtReader)->BlockGroupList = new BlockGroup;

    // Memory from calloc has to be released with free; AddressSanitizer reports a mismatch with
    // delete.
    gApp.ScanWorkBlock = static_cast<quint8 *>(std::calloc(1, 1824));
    TearDownGlobalApp();
    // SelectedDrive points at a drive that the list holds too, so it must be cleared but not freed
    // a second time.
    QVERIFY(!gApp.DriveList && !gApp.SelectedDrive && !gApp.ScanWorkBlock);
    QVERIFY(!gApp.NtfsReader && !gApp.FatReader && !gApp.ExFatReader && !gApp.ExtReader);
    QVERIFY(!gApp.FoundListHead && gApp.FoundChildrenIndex.isEmpty());
    // Now with real data gone before it: a pointer left set by the first call would be freed twice
    // here.
    TearDownGlobalApp();
}

QTEST_GUILESS_MAIN(TestTearDown)
#include "tst_teardown.moc"
