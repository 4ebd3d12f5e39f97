// The Linux disk and volume enumerators' own parts: which sysfs block
// devices are disks and in what order, their geometry, mountinfo and the
// Windows names of libblkid's file-system types. The drive-list tests run
// both enumerators over loop devices.
#include "platform/DeviceEnumerators.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/sysmacros.h>

namespace {

// Creates the missing parent folders first, so a test can name a deep sysfs path in one call.
// Returns true if the file opened and took the whole text; the bytes reach the disk when `file` is
// closed by its destructor on return.
bool WriteText(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

} // namespace

// The tests build a small sysfs tree in a temporary folder and hand its root to the platform code,
// so the expected names and numbers do not depend on the machine's own disks. A tree lasts as long
// as the QTemporaryDir of its test.
class TestDeviceEnumerators : public QObject
{
    Q_OBJECT

private slots:
    // Whole disks only, loop devices only with a file behind them, digit
    // runs in numeric order.
    void diskNamesAndOrder()
    {
        QTemporaryDir dir;
        const QString sys = dir.filePath(QStringLiteral("sys"));
        // Real disks stand beside near misses: a partition (nvme0n1p1), an eMMC boot area
        // (mmcblk0boot0), an optical drive and virtual devices. They are listed out of order, so
        // the sorted result cannot come from the order of creation.
        const QStringList names{"sdb", "sda", "sdaa", "nvme0n1", "nvme0n1p1", "mmcblk0", "mmcblk0boot0", "vda",
                                "xvda", "hda", "loop0", "loop1", "loop10", "sr0", "dm-0", "zram0", "md0", "ram0"};
        for (const QString &name : names)
            QVERIFY(QDir().mkpath(sys + QStringLiteral("/block/") + name));
        QVERIFY(WriteText(sys + "/block/loop0/loop/backing_file", "/images/a.img\n"));
        QVERIFY(WriteText(sys + "/block/loop10/loop/backing_file", "/images/b.img\n"));
        // loop1 has a backing_file that holds just a line end. That counts as no file behind it,
        // so loop1 must be absent below, as if the attribute were missing.
        QVERIFY(WriteText(sys + "/block/loop1/loop/backing_file", "\n"));
        platform::LinuxDiskEnumerator disks(sys, QStringLiteral("/dev"));
        QCOMPARE(disks.DiskNode(0), QString()); // nothing before the first refresh
        disks.Refresh();
        // sdaa sorts between sda and sdb because letters compare one by one; a longer name does
        // not move to the end.
        const QStringList expected{"hda", "loop0", "loop10", "mmcblk0", "nvme0n1", "sda", "sdaa", "sdb", "vda", "xvda"};
        QStringList got;
        for (const QString &n : disks.BlockNames())
            got << n;
        QCOMPARE(got, expected);
        // Indexes count from 0 over the sorted list: hda is 0, sda is 5 and sdaa is 6. The ten
        // disks end at index 9, so 10 is the first index past the end and gives a null name, as -1
        // does.
        QCOMPARE(disks.DiskNode(6), QStringLiteral("/dev/sdaa"));
        QCOMPARE(disks.DiskNode(10), QString());
        QCOMPARE(disks.DiskNode(-1), QString());
    }

    // The device a file system at a byte of a whole disk is seen as: the
    // partition starting there, the disk itself only at 0 without a table,
    // nothing for a start no partition has, a partition's number or an
    // unknown one.
    void blockPlaces_data()
    {
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<qint64>("startBytes");
        QTest::addColumn<QString>("name");
        // The start attribute counts 512-byte units and the argument counts bytes, so 2048 becomes
        // 1048576. Casting before the multiplication keeps the product in 64 bits.
        QTest::newRow("first partition") << 259 << 900 << qint64(2048) * 512 << "sdq1";
        QTest::newRow("second partition") << 259 << 900 << qint64(133120) * 512 << "sdq2";
        QTest::newRow("a table's disk at 0") << 259 << 900 << qint64(0) << "";
        // Sector 4096 lies between the starts of sdq1 (2048) and sdq2 (133120). The start must
        // match exactly; the partition before it is not taken instead.
        QTest::newRow("a start of no partition") << 259 << 900 << qint64(4096) * 512 << "";
        QTest::newRow("a disk without a table at 0") << 259 << 904 << qint64(0) << "loop44";
        QTest::newRow("a disk without a table past 0") << 259 << 904 << qint64(1) << "";
        // 259:901 leads to sdq1 itself. Byte 0 of a partition is not byte 0 of a whole disk, so no
        // name comes back.
        QTest::newRow("a partition's number") << 259 << 901 << qint64(0) << "";
        QTest::newRow("an unknown number") << 259 << 999 << qint64(0) << "";
    }
    void blockPlaces()
    {
        QFETCH(int, major);
        QFETCH(int, minor);
        QFETCH(qint64, startBytes);
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString sys = dir.filePath(QStringLiteral("sys"));
        // The attributes live under devices/, and dev/block holds links named major:minor that
        // lead there, as in the kernel's own sysfs. The lookup therefore has to go from the number
        // through the link to the folder whose name is expected.
        const QString disk = sys + QStringLiteral("/devices/pci0000:00/ata1/host1/block/sdq");
        const QString loop = sys + QStringLiteral("/devices/virtual/block/loop44");
        QVERIFY(WriteText(disk + "/size", "1048576\n"));
        // sdq1 and sdq2 carry a partition attribute and loop44 has no such child. This is the
        // difference between a disk with a table, which has no name at byte 0, and one without,
        // which has.
        QVERIFY(WriteText(disk + "/sdq1/partition", "1\n"));
        QVERIFY(WriteText(disk + "/sdq1/start", "2048\n"));
        QVERIFY(WriteText(disk + "/sdq2/partition", "2\n"));
        QVERIFY(WriteText(disk + "/sdq2/start", "133120\n"));
        QVERIFY(WriteText(loop + "/size", "65536\n"));
        QVERIFY(QDir().mkpath(sys + "/dev/block"));
        QVERIFY(QFile::link(disk, sys + "/dev/block/259:900"));
        QVERIFY(QFile::link(disk + "/sdq1", sys + "/dev/block/259:901"));
        QVERIFY(QFile::link(loop, sys + "/dev/block/259:904"));
        // makedev packs both numbers into one device number, which has to lead back to the link
        // text "259:900". Passing `sys` keeps the lookup inside the made-up tree.
        const platform::BlockPlace place =
            platform::BlockPlaceOf(quint64(makedev(unsigned(major), unsigned(minor))), startBytes, sys);
        QCOMPARE(place.name, name);
        QCOMPARE(place.mountPoint, QString()); // no dev numbers of mounted devices here
    }

    // Size in 512-byte units whatever the sector size; removable media;
    // a USB controller in the resolved device path.
    void geometry()
    {
        QTemporaryDir dir;
        const QString sys = dir.filePath(QStringLiteral("sys"));
        // The usb2 part of this path is what marks the disk as external. The SATA path below has
        // the same shape without it, so sda must come out as internal.
        const QString usbDisk = sys + QStringLiteral("/devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb");
        const QString sataDisk = sys + QStringLiteral("/devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda");
        // 1000 units of 512 bytes make 512000 bytes. Multiplying by the logical block size of 4096
        // would give 4096000, eight times too much.
        QVERIFY(WriteText(usbDisk + "/size", "1000\n"));
        QVERIFY(WriteText(usbDisk + "/queue/logical_block_size", "4096\n"));
        QVERIFY(WriteText(usbDisk + "/removable", "1\n"));
        QVERIFY(WriteText(sataDisk + "/size", "976773168\n"));
        QVERIFY(WriteText(sataDisk + "/queue/logical_block_size", "512\n"));
        QVERIFY(WriteText(sataDisk + "/removable", "0\n"));
        QVERIFY(QDir().mkpath(sys + "/block"));
        // block/ holds links, as in real sysfs. The link's own path says nothing about the
        // controller; it shows up once the link is resolved.
        QVERIFY(QFile::link(usbDisk, sys + "/block/sdb"));
        QVERIFY(QFile::link(sataDisk, sys + "/block/sda"));
        platform::LinuxDiskEnumerator disks(sys, QStringLiteral("/dev"));
        disks.Refresh();
        // Index 0 is sda although sdb was created first, because geometry uses the same sorted
        // order as the names.
        const platform::DiskGeometry sda = disks.Geometry(0);
        QVERIFY(sda.valid);
        QCOMPARE(sda.sizeBytes, 976773168LL * 512);
        QCOMPARE(sda.bytesPerSector, 512u);
        QCOMPARE(sda.mediaType, quint8(platform::MediaTypeFixed));
        QVERIFY(!sda.external);
        const platform::DiskGeometry sdb = disks.Geometry(1);
        QCOMPARE(sdb.sizeBytes, 512000LL);
        QCOMPARE(sdb.bytesPerSector, 4096u);
        QCOMPARE(sdb.mediaType, quint8(platform::MediaTypeRemovable));
        QVERIFY(sdb.external);
        // Two disks exist, so index 2 is past the end and must give a geometry marked invalid.
        QVERIFY(!disks.Geometry(2).valid);
    }

    void mountInfo()
    {
        // The doubled backslash puts the text \040 into the data, which is how mountinfo writes a
        // blank in a path, in octal. The last two lines are malformed: one lacks the fields, the
        // other has letters where the device number belongs.
        const QByteArray text =
            "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
            "80 28 7:1 / /media/usb\\040stick rw,relatime - vfat /dev/loop0p1 rw\n"
            "81 28 7:1 / /mnt/again rw,relatime - vfat /dev/loop0p1 rw\n"
            "garbage line\n"
            "82 28 x:y / /bad rw - ext4 /dev/bad rw\n";
        const std::vector<platform::MountEntry> entries = platform::ParseMountInfo(text);
        // Five lines leave two entries: 0:21 for /proc and 7:1 for the stick. The second mount of
        // 7:1 at /mnt/again is dropped, so the first mount point of a device wins, and the
        // malformed lines are skipped without ending the parse.
        QCOMPARE(int(entries.size()), 2);
        QCOMPARE(entries[1].major, 7u);
        QCOMPARE(entries[1].minor, 1u);
        QCOMPARE(entries[1].mountPoint, QStringLiteral("/media/usb stick"));
    }

    void windowsFsNames_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("lettered");
        QTest::newRow("FAT32") << "vfat" << "FAT32" << "FAT32" << true;
        QTest::newRow("FAT16") << "vfat" << "FAT16" << "FAT" << true;
        QTest::newRow("FAT12") << "vfat" << "FAT12" << "FAT" << true;
        QTest::newRow("NTFS") << "ntfs" << "" << "NTFS" << true;
        QTest::newRow("exFAT") << "exfat" << "1.0" << "exFAT" << true;
        QTest::newRow("UDF") << "udf" << "2.01" << "UDF" << true;
        // An empty type means that no file system was recognised, which is named RAW and still
        // takes a letter.
        QTest::newRow("nothing") << "" << "" << "RAW" << true;
        // The name is empty but not null: the volume gets a letter while its file system stays
        // unnamed. From ext4 on the result is null, which means no letter.
        QTest::newRow("BitLocker") << "BitLocker" << "" << "" << true;
        QTest::newRow("ext4") << "ext4" << "1.0" << "" << false;
        QTest::newRow("swap") << "swap" << "1" << "" << false;
        QTest::newRow("RAID member") << "linux_raid_member" << "1.2" << "" << false;
    }
    void windowsFsNames()
    {
        QFETCH(QString, type);
        QFETCH(QString, version);
        QFETCH(QString, name);
        QFETCH(bool, lettered);
        const QString got = platform::WindowsFsName(type, version);
        // QString compares a null and an empty string as equal, so the comparison of names cannot
        // tell BitLocker from ext4. The null check does that.
        QCOMPARE(!got.isNull(), lettered);
        QCOMPARE(got, name);
    }
};

// Runs the tests under a QCoreApplication, without a display. The moc file is included below
// because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestDeviceEnumerators)
#include "tst_device_enumerators.moc"
