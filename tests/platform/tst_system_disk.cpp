// The disks below the root file system, over made-up sysfs trees and
// mountinfo texts: a partition leads to its disk, a mapper device to its
// members' disks, and "/" on an overlay or a later mount elsewhere to none.
#include "platform/SystemDisk.h"

#include "FakeSysfs.h"

#include <QTemporaryDir>
#include <QtTest>

class TestSystemDisk : public QObject
{
    Q_OBJECT

private slots:
    void disksHoldingRoot_data();
    void disksHoldingRoot();
};

void TestSystemDisk::disksHoldingRoot_data()
{
    QTest::addColumn<QByteArray>("mountInfo");
    QTest::addColumn<QStringList>("disks");

    // The tree below: sda1 8:1, sda2 8:2, whole sdb 8:16, nvme0n1p2 259:2,
    // dm-0 253:0 over sda2 and nvme0n1p2, dm-1 253:1 over dm-0. Members are
    // read in name order.
    QTest::newRow("root on a partition")
        << QByteArray("22 1 8:2 / / rw,relatime - ext4 /dev/sda2 rw\n"
                      "23 22 8:1 / /boot/efi rw - vfat /dev/sda1 rw\n")
        << QStringList{"sda"};
    QTest::newRow("root on a whole disk") << QByteArray("22 1 8:16 / / rw - ext4 /dev/sdb rw\n") << QStringList{"sdb"};
    QTest::newRow("root on a mapper over two disks")
        << QByteArray("22 1 253:0 / / rw - ext4 /dev/mapper/vg-root rw\n") << QStringList{"nvme0n1", "sda"};
    QTest::newRow("root on a mapper over a mapper")
        << QByteArray("22 1 253:1 / / rw - ext4 /dev/mapper/crypt rw\n") << QStringList{"nvme0n1", "sda"};
    QTest::newRow("root on an overlay")
        << QByteArray("500 400 0:52 / / rw - overlay overlay rw\n"
                      "501 500 8:16 /data /data rw - ext4 /dev/sdb rw\n")
        << QStringList{};
    QTest::newRow("device number without a link") << QByteArray("22 1 8:99 / / rw - ext4 /dev/sdz rw\n") << QStringList{};
    QTest::newRow("damaged lines") << QByteArray("22 1 8:x / / rw\n22 1\n\n") << QStringList{};
}

void TestSystemDisk::disksHoldingRoot()
{
    QFETCH(QByteArray, mountInfo);
    QTemporaryDir dir;
    fakes::FakeSysfs sys(dir.filePath(QStringLiteral("sys")));
    const QString sda = sys.AddDisk(fakes::FakeDisk(QStringLiteral("sda"), false, false));
    sys.AddPartition(sda, QStringLiteral("sda1"), 8, 1);
    sys.AddPartition(sda, QStringLiteral("sda2"), 8, 2);
    sys.AddNumberLink(sys.AddDisk(fakes::FakeDisk(QStringLiteral("sdb"), false, false)), 8, 16);
    const QString nvme = sys.AddDisk(fakes::FakeDisk(QStringLiteral("nvme0n1"), false, false));
    sys.AddPartition(nvme, QStringLiteral("nvme0n1p2"), 259, 2);
    sys.AddMapper(QStringLiteral("dm-0"), {sda + "/sda2", nvme + "/nvme0n1p2"}, 253, 0);
    sys.AddMapper(QStringLiteral("dm-1"), {sys.Root() + "/devices/virtual/block/dm-0"}, 253, 1);

    QTEST(platform::DisksHoldingRoot(mountInfo, sys.Root()), "disks");
}

QTEST_GUILESS_MAIN(TestSystemDisk)
#include "tst_system_disk.moc"
