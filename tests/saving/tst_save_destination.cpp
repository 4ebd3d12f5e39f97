// Where a recovery may write: the decisions of the destination checks over
// fakes of the two system questions, the whole-result rule per source kind,
// the source's storage name, and the real answers on loop devices, FUSE and
// kernel mounts and a small tmpfs (root; skipped with the reason elsewhere).
#include "VolumeIds.h"
#include "SavingSupport.h"

#include "disk/OpticalDriveInfo.h"
#include "platform/TargetFiles.h"
#include "saving/SaveDestination.h"

#include <QTemporaryDir>

#include <unistd.h>

using savetest::Run;

namespace {

struct FakeProbe
{
    bool overlaps = false;
    quint64 free = 0;
    int overlapCalls = 0;
    int freeCalls = 0;
    QString askedSource;
    DestinationProbe Probe()
    {
        return {[this](const QString &, const QString &source) {
                    ++overlapCalls;
                    askedSource = source;
                    return overlaps;
                },
                [this](const QString &) {
                    ++freeCalls;
                    return free;
                }};
    }
};

Drive *SelectDrive(quint8 kind, quint8 fileSys, quint8 fsCode)
{
    FreeGlobalDriveList();
    Drive *drive = NewDrive(kind);
    if (VolumeRecord *v = drive->Volume()) {
        v->FileSysKind = fileSys;
        v->FsCode = fsCode;
    }
    gApp.DriveList = gApp.DriveListTail = gApp.SelectedDrive = drive;
    return drive;
}

bool IsRoot()
{
    return ::geteuid() == 0 && QFile::exists(QStringLiteral("/dev/loop-control"));
}

// A loop device over `image` (extra losetup options first); empty when none.
QString Attach(const QString &image, const QStringList &options)
{
    int code = 0;
    const QString node
        = Run(QStringLiteral("losetup"), options + QStringList{"--find", "--show", image}, &code).trimmed();
    return code == 0 && node.startsWith(QLatin1String("/dev/loop")) ? node : QString();
}

} // namespace

class TstSaveDestination : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void cleanup()
    {
        gApp.SelectedDrive = nullptr;
        FreeGlobalDriveList();
    }

    // The source rule before the space rule; equal room passes; a free
    // count past the signed range is plenty.
    void rules_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("overlaps");
        QTest::addColumn<quint64>("free");
        QTest::addColumn<qint64>("required");
        QTest::addColumn<int>("verdict");
        QTest::addColumn<int>("freeCalls");
        QTest::newRow("on source") << "/dev/sdb" << true << quint64(1) << qint64(1000)
                                   << int(DestinationVerdict::OnSource) << 0;
        QTest::newRow("equal room") << "/dev/sdb" << false << quint64(1000) << qint64(1000)
                                    << int(DestinationVerdict::Accept) << 1;
        QTest::newRow("one byte short") << "/dev/sdb" << false << quint64(999) << qint64(1000)
                                        << int(DestinationVerdict::InsufficientSpace) << 1;
        QTest::newRow("failed query") << "/dev/sdb" << false << quint64(0) << qint64(1)
                                      << int(DestinationVerdict::InsufficientSpace) << 1;
        QTest::newRow("nothing needed, failed query") << "/dev/sdb" << false << quint64(0) << qint64(0)
                                                      << int(DestinationVerdict::Accept) << 1;
        QTest::newRow("huge free") << "/dev/sdb" << false << ~quint64(0) << qint64(1) << int(DestinationVerdict::Accept)
                                   << 1;
        QTest::newRow("unknown source") << "" << true << quint64(5000) << qint64(1000)
                                        << int(DestinationVerdict::Accept) << 1;
    }
    void rules()
    {
        QFETCH(QString, source);
        QFETCH(bool, overlaps);
        QFETCH(quint64, free);
        QFETCH(qint64, required);
        QFETCH(int, verdict);
        QFETCH(int, freeCalls);
        FakeProbe fake;
        fake.overlaps = overlaps;
        fake.free = free;
        const DestinationCheck check = CheckDestinationRules(QStringLiteral("/mnt/x/out"), source, required, fake.Probe());
        QCOMPARE(int(check.verdict), verdict);
        QCOMPARE(fake.freeCalls, freeCalls);
        QCOMPARE(fake.overlapCalls, source.isEmpty() ? 0 : 1);
    }

    // The whole-result flag: marked == found on FAT, exFAT, NTFS and RAW
    // volumes and whole disks or images; never on optical sources, HFS
    // volumes or other kinds (a previous 1 does not survive).
    void saveAllFound_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("fileSys");
        QTest::addColumn<int>("fsCode");
        QTest::addColumn<bool>("optical");
        QTest::addColumn<int>("whole");
        QTest::addColumn<int>("oneLess");
        for (int kind : {1, 2, 3, 7, 10, 13, 14, 17, 18, 19, 24, 25, 26, 27}) {
            const QByteArray k = QByteArray::number(kind);
            QTest::newRow("kind " + k + " FAT") << kind << 2 << 2 << false << 1 << 0;
            QTest::newRow("kind " + k + " exFAT") << kind << 3 << 3 << false << 1 << 0;
            QTest::newRow("kind " + k + " NTFS") << kind << 4 << 7 << false << 1 << 0;
            QTest::newRow("kind " + k + " RAW") << kind << 0 << 4 << false << 1 << 0;
            QTest::newRow("kind " + k + " kind 5") << kind << 5 << 0 << false << 0 << 0;
            QTest::newRow("kind " + k + " ext") << kind << 6 << 131 << false << 0 << 0;
        }
        for (int kind : {0, 4, 6, 9})
            QTest::newRow("disk kind " + QByteArray::number(kind)) << kind << 0 << 0 << false << 1 << 0;
        for (int kind : {15, 16})
            QTest::newRow("other kind " + QByteArray::number(kind)) << kind << 2 << 2 << false << 0 << 0;
        QTest::newRow("optical") << 1 << 2 << 2 << true << 0 << 0;
    }
    void saveAllFound()
    {
        QFETCH(int, kind);
        QFETCH(int, fileSys);
        QFETCH(int, fsCode);
        QFETCH(bool, optical);
        QFETCH(int, whole);
        QFETCH(int, oneLess);
        Drive *drive = SelectDrive(quint8(kind), quint8(fileSys), quint8(fsCode));
        const quint64 total = 123456789;
        QCOMPARE(int(SaveAllFoundRule(drive, optical, qint64(total), total)), whole);
        QCOMPARE(int(SaveAllFoundRule(drive, optical, qint64(total) - 1, total)), oneLess);
    }

    // What a run takes of its source: the file-system kind (RAW volumes as
    // FAT, disks as FAT, optical 5), the sector units, and the device
    // number of the sector reads (image kinds name their file instead).
    void runSourceKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("fileSys");
        QTest::addColumn<int>("fsCode");
        QTest::addColumn<bool>("optical");
        QTest::addColumn<int>("wantKind");
        QTest::addColumn<int>("wantUnits");
        QTest::addColumn<int>("wantDevice");
        QTest::addColumn<bool>("imageMode");
        QTest::newRow("volume NTFS") << 1 << 4 << 7 << false << 4 << 8 << 0x21 << false;
        QTest::newRow("volume RAW") << 1 << 0 << 4 << false << 2 << 8 << 0x21 << false;
        QTest::newRow("lost partition") << 2 << 3 << 3 << false << 3 << 8 << 0x21 << false;
        QTest::newRow("volume image") << 7 << 2 << 2 << false << 2 << 8 << 0 << true;
        QTest::newRow("volume in image") << 10 << 3 << 3 << false << 3 << 8 << 0 << true;
        QTest::newRow("fixed disk") << 0 << 0 << 0 << false << 2 << 8 << 0x81 << false;
        QTest::newRow("removable disk") << 4 << 0 << 0 << false << 2 << 8 << 0x81 << false;
        QTest::newRow("disk image") << 6 << 0 << 0 << false << 2 << 8 << 0 << true;
        QTest::newRow("optical") << 1 << 2 << 2 << true << 5 << 1 << 0 << false;
    }
    void runSourceKind()
    {
        QFETCH(int, kind);
        QFETCH(int, fileSys);
        QFETCH(int, fsCode);
        QFETCH(bool, optical);
        QFETCH(int, wantKind);
        QFETCH(int, wantUnits);
        QFETCH(int, wantDevice);
        QFETCH(bool, imageMode);
        Drive *drive = SelectDrive(quint8(kind), quint8(fileSys), quint8(fsCode));
        if (VolumeRecord *v = drive->Volume()) {
            v->SectorUnits = 8;
            v->DriveNumber = 0x21;
        } else if (DiskRecord *d = drive->Disk()) {
            d->SectorUnits = 8;
            d->DriveNumber = 0x81;
        }
        drive->SetImagePath(m_dir.filePath("source.img"));
        gApp.OpticalSourceSelected = optical ? 1 : 0;
        gApp.ImageFileMode = 0;
        gApp.ImageFilePath.clear();
        QCOMPARE(int(GetSourceDeviceNumber()), wantDevice);
        QCOMPARE(gApp.ImageFileMode != 0, imageMode);
        if (imageMode)
            QCOMPARE(gApp.ImageFilePath, m_dir.filePath("source.img"));
        QSavingFilesThread run;
        run.SetSavingParams(m_dir.filePath("kind-out"), 0, 0, 0, 1, nullptr, nullptr, 0);
        QVERIFY(run.wait(30000));
        gApp.OpticalSourceSelected = 0;
        gApp.ImageFileMode = 0;
        QCOMPARE(int(run.fileSysKind), wantKind);
        QCOMPARE(int(run.sectorUnits), wantUnits);
    }

    // Image kinds name their file, an optical source its disc's node, a
    // volume read as a disc its drive's.
    void sourceNames()
    {
        for (quint8 kind : {6, 7, 8, 9, 10, 13, 14}) {
            Drive *drive = SelectDrive(kind, 2, 2);
            drive->SetImagePath(QStringLiteral("/images/disk %1.img").arg(kind));
            QCOMPARE(SourceStoragePath(drive, false), QStringLiteral("/images/disk %1.img").arg(kind));
        }
        QCOMPARE(SourceStoragePath(nullptr, false), QString());
        auto *info = new CCDInfo;
        auto *disc = new OpticalDriveRecord;
        disc->DeviceName = QStringLiteral("sr0");
        info->DriveListHead = info->DriveCursor = info->SelectedDrive = disc;
        CCDInfo *previous = gApp.OpticalDriveInfo;
        gApp.OpticalDriveInfo = info;
        QCOMPARE(SourceStoragePath(nullptr, true), QStringLiteral("/dev/sr0"));
        // A UDF volume read as a disc lies in its drive's image.
        disc->VolumeDisc = 1;
        disc->DeviceName = QStringLiteral("IMG_Volume 1");
        Drive *udf = SelectDrive(10, 12, 0);
        udf->SetImagePath(QStringLiteral("/images/stick.img"));
        QCOMPARE(SourceStoragePath(udf, true), QStringLiteral("/images/stick.img"));
        gApp.OpticalDriveInfo = previous;
        delete info;
    }

    // An exFAT image on a read-only loop device mounted by exfat-fuse: a
    // folder inside and one not made yet below it lie on that loop disk.
    void exfatFuseMount()
    {
        if (!IsRoot())
            QSKIP("needs root and /dev/loop-control for loop devices and mounts");
        if (QStandardPaths::findExecutable("mkfs.exfat", {"/usr/sbin", "/sbin"}).isEmpty()
            || QStandardPaths::findExecutable("mount.exfat-fuse", {"/usr/sbin", "/sbin"}).isEmpty()
            || !QFile::exists(QStringLiteral("/dev/fuse")))
            QSKIP("exfatprogs, exfat-fuse or /dev/fuse missing");
        const QString image = m_dir.filePath("ex.img");
        const QString mnt = m_dir.filePath("exmnt");
        QVERIFY(QDir().mkpath(mnt));
        Run("truncate", {"-s", "16M", image});
        int code = 0;
        Run("mkfs.exfat", {"-L", "SXDESTEXFAT", image}, &code);
        QCOMPARE(code, 0);
        Run("tune.exfat", ExfatSerialArgs(QStringLiteral("tst_save_destination exfat"), image), &code);
        QCOMPARE(code, 0);
        const QString loop = Attach(image, {"-r"});
        if (loop.isEmpty())
            QSKIP("no loop device free");
        Run("mount.exfat-fuse", {"-o", "ro", loop, mnt}, &code);
        if (code != 0) {
            Run("losetup", {"-d", loop});
            QSKIP("exfat-fuse cannot mount here");
        }
        const bool inside = platform::DestinationOverlapsSource(mnt, loop);
        const bool below = platform::DestinationOverlapsSource(mnt + "/not/made/yet", loop);
        const bool viaImage = platform::DestinationOverlapsSource(mnt + "/new", image);
        const bool elsewhere = platform::DestinationOverlapsSource(m_dir.path(), loop);
        Run("umount", {mnt});
        Run("losetup", {"-d", loop});
        QVERIFY(inside);
        QVERIFY(below);
        QVERIFY(viaImage);
        QVERIFY(!elsewhere);
    }

    // A partitioned FAT32 image on a loop device: where the kernel makes the
    // partition's device, a mount of it lies on the partition and on the
    // whole disk. A second loop device over the same image (the partition
    // by offset) is the same storage as the first.
    void partitionedLoopDisk()
    {
        if (!IsRoot())
            QSKIP("needs root and /dev/loop-control for loop devices and mounts");
        const QString image = m_dir.filePath("part.img");
        const QString mnt = m_dir.filePath("partmnt");
        QVERIFY(QDir().mkpath(mnt));
        Run("truncate", {"-s", "48M", image});
        int code = 0;
        Run("sfdisk", {"-q", image}, &code, "label: dos\nstart=2048, type=c\n");
        QCOMPARE(code, 0);
        Run("mkfs.vfat",
            QStringList{"-F", "32", "-n", "SXDESTFAT"} + FatVolumeId(QStringLiteral("tst_save_destination fat ") + image)
                + QStringList{"--offset", "2048", image, "45000"},
            &code);
        QCOMPARE(code, 0);
        const QString whole = Attach(image, {"-r", "-P"});
        if (whole.isEmpty())
            QSKIP("no loop device free");
        const QString part = whole + "p1";
        const bool kernelPartition = QTest::qWaitFor([&] { return QFile::exists(part); }, 2000);
        // Without the kernel's partition device, the partition through a
        // second loop device at its offset.
        const QString byOffset = kernelPartition ? QString() : Attach(image, {"-r", "-o", "1048576"});
        const QString mounted = kernelPartition ? part : byOffset;
        if (mounted.isEmpty()) {
            Run("losetup", {"-d", whole});
            QSKIP("no second loop device free");
        }
        Run("mount", {"-o", "ro", mounted, mnt}, &code);
        if (code != 0) {
            if (!byOffset.isEmpty())
                Run("losetup", {"-d", byOffset});
            Run("losetup", {"-d", whole});
            QSKIP("cannot mount vfat here");
        }
        const bool onPartition = platform::DestinationOverlapsSource(mnt + "/out", mounted);
        const bool onDisk = platform::DestinationOverlapsSource(mnt + "/out", whole);
        const bool elsewhere = platform::DestinationOverlapsSource(m_dir.path(), whole);
        Run("umount", {mnt});
        if (!byOffset.isEmpty())
            Run("losetup", {"-d", byOffset});
        Run("losetup", {"-d", whole});
        QVERIFY(onPartition);
        QVERIFY(onDisk);
        QVERIFY(!elsewhere);
        if (!kernelPartition)
            qInfo("the partition was reached by a second loop device at its offset (no partition devices here)");
    }

    // Two loop devices over one image file are one storage: exFAT made at a
    // 1 MiB offset, mounted by exfat-fuse from a loop device at that offset,
    // lies on a second loop device over the whole image.
    void twoLoopDevicesOneImage()
    {
        if (!IsRoot())
            QSKIP("needs root and /dev/loop-control for loop devices and mounts");
        if (QStandardPaths::findExecutable("mkfs.exfat", {"/usr/sbin", "/sbin"}).isEmpty()
            || QStandardPaths::findExecutable("mount.exfat-fuse", {"/usr/sbin", "/sbin"}).isEmpty()
            || !QFile::exists(QStringLiteral("/dev/fuse")))
            QSKIP("exfatprogs, exfat-fuse or /dev/fuse missing");
        const QString image = m_dir.filePath("offset.img");
        const QString mnt = m_dir.filePath("offmnt");
        QVERIFY(QDir().mkpath(mnt));
        Run("truncate", {"-s", "24M", image});
        const QString writer = Attach(image, {"-o", "1048576"});
        if (writer.isEmpty())
            QSKIP("no loop device free");
        int code = 0;
        Run("mkfs.exfat", {"-L", "SXDESTPART", writer}, &code);
        if (code == 0)
            Run("tune.exfat", ExfatSerialArgs(QStringLiteral("tst_save_destination partition"), writer), &code);
        Run("losetup", {"-d", writer});
        QCOMPARE(code, 0);
        const QString whole = Attach(image, {"-r"});
        const QString part = Attach(image, {"-r", "-o", "1048576"});
        if (whole.isEmpty() || part.isEmpty()) {
            for (const QString &node : {whole, part})
                if (!node.isEmpty())
                    Run("losetup", {"-d", node});
            QSKIP("no two loop devices free");
        }
        Run("mount.exfat-fuse", {"-o", "ro", part, mnt}, &code);
        const bool mounted = code == 0;
        const bool overlaps = mounted && platform::DestinationOverlapsSource(mnt + "/out", whole);
        if (mounted)
            Run("umount", {mnt});
        Run("losetup", {"-d", part});
        Run("losetup", {"-d", whole});
        if (!mounted)
            QSKIP("exfat-fuse cannot mount here");
        QVERIFY(overlaps);
    }

    // A 1 MiB tmpfs has 1,048,576 bytes free: needing exactly that passes,
    // one byte more is refused; a folder not made yet asks its ancestor.
    void tmpfsFreeSpace()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to mount a tmpfs");
        const QString mnt = m_dir.filePath("small");
        QVERIFY(QDir().mkpath(mnt));
        int code = 0;
        Run("mount", {"-t", "tmpfs", "-o", "size=1M", "tmpfs", mnt}, &code);
        if (code != 0)
            QSKIP("cannot mount a tmpfs here");
        const quint64 free = platform::FreeBytesAt(mnt + "/a/b");
        const DestinationCheck equal
            = CheckDestinationRules(mnt + "/a", QString(), 1048576, SystemDestinationProbe());
        const DestinationCheck more
            = CheckDestinationRules(mnt + "/a", QString(), 1048577, SystemDestinationProbe());
        Run("umount", {mnt});
        QCOMPARE(free, quint64(1048576));
        QCOMPARE(int(equal.verdict), int(DestinationVerdict::Accept));
        QCOMPARE(int(more.verdict), int(DestinationVerdict::InsufficientSpace));
        QCOMPARE(more.freeBytes, quint64(1048576));
        QCOMPARE(platform::FreeBytesAt(QString()), quint64(0));
    }
};

QTEST_GUILESS_MAIN(TstSaveDestination)
#include "tst_save_destination.moc"
