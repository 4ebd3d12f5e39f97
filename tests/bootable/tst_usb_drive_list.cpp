// The USB drive list over made-up sysfs trees: which disks are listed (removable
// behind USB, never the disk holding "/"), their texts, numbers and kept
// identity, the window's list with and without drives, and the re-list on a
// kernel datagram of a disk that comes or goes.
#include "bootable/QCreateBootable.h"
#include "bootable/UsbDriveList.h"
#include "platform/SystemDisk.h"

#include "BootableTestSupport.h"

#include <QComboBox>
#include <QPushButton>
#include <QtTest>

namespace {

// A kind that no branch names, "stick" among them, falls to the last branch: vendor and model stay
// as FakeDisk sets them and just the serial is given. The rows then expect "SanDisk Cruzer Blade "
// for it, so a change of FakeDisk's defaults changes those rows.
fakes::FakeDisk DiskOfKind(const QString &name, const QString &kind)
{
    fakes::FakeDisk disk(name);
    if (kind == QLatin1String("stick2")) {
        disk.vendor = QStringLiteral("Kingston");
        disk.model = QStringLiteral("DataTraveler 3.0");
        disk.serial = QStringLiteral("60A44C3FACC9");
    } else if (kind == QLatin1String("no-model")) {
        disk.vendor.clear();
        disk.model.clear();
    } else if (kind == QLatin1String("usb-hdd")) {
        // Still behind USB but fixed: the row with this kind expects it left out, so being on USB
        // is not enough to be listed.
        disk.removable = false;
        disk.vendor = QStringLiteral("WD");
        disk.model = QStringLiteral("Elements 25A2");
    } else if (kind == QLatin1String("sata")) {
        disk.usb = false;
        disk.removable = false;
        disk.vendor = QStringLiteral("ATA");
        disk.model = QStringLiteral("Samsung SSD 870");
    } else if (kind == QLatin1String("sata-reader")) {
        // The reverse of "usb-hdd": removable stays as it was and just the USB link is gone, which
        // must also keep the disk off the list.
        disk.usb = false;
        disk.model = QStringLiteral("Internal SD Reader");
    } else {
        disk.serial = QStringLiteral("4C530001");
    }
    return disk;
}

// Builds a kernel uevent message: the header and each field end in a zero byte, so "add@/x" with
// "ACTION=add" becomes "add@/x", 0, "ACTION=add", 0. The size passed on must count those zeros.
QByteArray Datagram(const QByteArray &header, const QList<QByteArray> &fields)
{
    QByteArray datagram = header + '\0';
    for (const QByteArray &field : fields)
        datagram += field + '\0';
    return datagram;
}

} // namespace

class TestUsbDriveList : public QObject
{
    Q_OBJECT

private slots:
    void listedDrives_data();
    void listedDrives();
    void identityKept();
    void windowWithoutDrives();
    void windowWithTwoSticks();
    void datagramRelists();
};

void TestUsbDriveList::listedDrives_data()
{
    QTest::addColumn<QStringList>("disks");        // "name:kind"
    QTest::addColumn<QByteArray>("mountInfo");
    QTest::addColumn<QStringList>("listed");       // "disk number|text"

    // In a mountinfo line the third field is the device's major:minor and the fifth the mount
    // point. Here 8:2 is mounted on "/", the number listedDrives() gives to sda2.
    const QByteArray rootOnSata = "22 1 8:2 / / rw - ext4 /dev/sda2 rw\n";
    QTest::newRow("one stick") << QStringList{"sdb:stick"} << QByteArray()
                               << QStringList{"0|SanDisk Cruzer Blade "};
    QTest::newRow("two sticks") << QStringList{"sdb:stick", "sdc:stick2"} << QByteArray()
                                << QStringList{"0|SanDisk Cruzer Blade ", "1|Kingston DataTraveler 3.0 "};
    // The stick is expected as number 2, not 0: the numbers count the disks of the tree, the
    // unlisted ones too.
    QTest::newRow("USB hard disk, not removable")
        << QStringList{"sda:sata", "sdb:usb-hdd", "sdc:stick"} << rootOnSata << QStringList{"2|SanDisk Cruzer Blade "};
    QTest::newRow("SATA disk alone") << QStringList{"sda:sata"} << rootOnSata << QStringList{};
    QTest::newRow("removable reader on SATA") << QStringList{"sda:sata-reader"} << QByteArray() << QStringList{};
    // 8:17 is the number of sdb1, so the whole disk sdb drops out, and sdc keeps its number 1
    // instead of moving up to 0.
    QTest::newRow("stick holding /")
        << QStringList{"sdb:stick", "sdc:stick2"} << QByteArray("22 1 8:17 / / rw - ext4 /dev/sdb1 rw\n")
        << QStringList{"1|Kingston DataTraveler 3.0 "};
    // A disk without vendor and model is still listed; its text is empty, which leaves "0|".
    QTest::newRow("empty model") << QStringList{"sdb:no-model"} << QByteArray() << QStringList{"0|"};
}

void TestUsbDriveList::listedDrives()
{
    QFETCH(QStringList, disks);
    QFETCH(QByteArray, mountInfo);
    bootabletest::DriveTree tree;
    for (const QString &disk : disks) {
        const QString name = disk.section(QLatin1Char(':'), 0, 0);
        const QString dir = tree.sys.AddDisk(DiskOfKind(name, disk.section(QLatin1Char(':'), 1)));
        // Just these two disks get a partition, with the numbers the mountInfo rows use. They have
        // to be in the tree before DisksHoldingRoot() is called with its root below.
        if (name == QLatin1String("sda"))
            tree.sys.AddPartition(dir, QStringLiteral("sda2"), 8, 2);
        if (name == QLatin1String("sdb"))
            tree.sys.AddPartition(dir, QStringLiteral("sdb1"), 8, 17);
    }
    const UsbDriveSource source = tree.Source(platform::DisksHoldingRoot(mountInfo, tree.sys.Root()));

    QStringList listed;
    for (const UsbDrive &drive : ListUsbDrives(tree.Disks(), source))
        listed << QString::number(drive.diskIndex) + QLatin1Char('|') + drive.text;
    QTEST(listed, "listed");
}

// The run checks the stick again by node, serial and size before it erases.
void TestUsbDriveList::identityKept()
{
    bootabletest::DriveTree tree;
    tree.sys.AddDisk(DiskOfKind(QStringLiteral("sda"), QStringLiteral("sata")));
    fakes::FakeDisk stick = DiskOfKind(QStringLiteral("sdc"), QStringLiteral("stick2"));
    // 30031872 sectors of 512 bytes are 15376318464 bytes, more than 32 bits hold, hence the
    // qint64 in the comparison below.
    stick.sectors = 30031872;
    tree.sys.AddDisk(stick);
    const auto window = tree.Window();
    const UsbDrive drive = window->SelectedDrive();
    // The SATA disk takes number 0, so the stick is disk 1 although it is the first entry of the
    // window's list.
    QCOMPARE(drive.diskIndex, 1);
    QVERIFY(drive.node.endsWith(QStringLiteral("/dev/sdc")));
    QCOMPARE(drive.serial, QStringLiteral("60A44C3FACC9"));
    QCOMPARE(drive.sizeBytes, qint64(30031872) * 512);
}

void TestUsbDriveList::windowWithoutDrives()
{
    bootabletest::DriveTree tree;
    tree.sys.AddDisk(DiskOfKind(QStringLiteral("sda"), QStringLiteral("sata")));
    const auto window = tree.Window();
    QCOMPARE(window->DiskComboBox->count(), 1);
    QCOMPARE(window->DiskComboBox->itemText(0), QStringLiteral("No USB drive found"));
    // The placeholder must carry no number: an invalid QVariant reads as 0 through toInt(), which
    // is also the number of a real disk.
    QVERIFY(!window->DiskComboBox->itemData(0).isValid());
    QVERIFY(!window->DiskComboBox->isEnabled());
    QVERIFY(!window->CreateBootable->isEnabled());
    QCOMPARE(window->SelectedDrive().diskIndex, -1);
    // Off, it says why, and looks off: drawn unlike the same button on.
    const QString why = window->CreateBootable->toolTip();
    QVERIFY(why.startsWith(QLatin1String("Connect a USB drive")));
    QVERIFY(!window->label_2->isHidden());
    QCOMPARE(window->label_2->text(), why);
    // Both pictures are of the same button, grabbed before and after it is switched on, so a
    // difference comes from the enabled state and not from another size or text.
    const QImage off = window->CreateBootable->grab().toImage();
    window->CreateBootable->setEnabled(true);
    QVERIFY(window->CreateBootable->grab().toImage() != off);
}

void TestUsbDriveList::windowWithTwoSticks()
{
    bootabletest::DriveTree tree;
    tree.sys.AddDisk(DiskOfKind(QStringLiteral("sda"), QStringLiteral("sata")));
    tree.sys.AddDisk(DiskOfKind(QStringLiteral("sdb"), QStringLiteral("stick")));
    tree.sys.AddDisk(DiskOfKind(QStringLiteral("sdd"), QStringLiteral("stick2")));
    const auto window = tree.Window();
    QCOMPARE(window->DiskComboBox->count(), 2);
    QCOMPARE(window->DiskComboBox->currentIndex(), 0);
    // Entry numbers and disk numbers differ: sda is disk 0, so entries 0 and 1 stand for disks 1
    // and 2. The unused letter sdc leaves no gap.
    QCOMPARE(window->DiskComboBox->itemData(0).toInt(), 1);
    QCOMPARE(window->DiskComboBox->itemData(1).toInt(), 2);
    QVERIFY(window->DiskComboBox->isEnabled());
    QVERIFY(window->CreateBootable->isEnabled());
}

void TestUsbDriveList::datagramRelists()
{
    bootabletest::DriveTree tree;
    const auto window = tree.Window();
    // The spies are attached before the first datagram, so the counts of 1 below cover both
    // signals from the start.
    QSignalSpy arrived(window.get(), &QCreateBootable::DriveArrived);
    QSignalSpy removed(window.get(), &QCreateBootable::DriveRemoved);
    QCOMPARE(window->DiskComboBox->itemText(0), QStringLiteral("No USB drive found"));

    // The disk enters the tree before the datagram is handed over. The message carries no vendor
    // or model, so the text expected afterwards can come just from reading the tree again.
    tree.sys.AddDisk(DiskOfKind(QStringLiteral("sdb"), QStringLiteral("stick")));
    const QByteArray devpath = "/devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host1/target1:0:0/1:0:0:0/block/sdb";
    const QByteArray add = Datagram("add@" + devpath, {"ACTION=add", "DEVPATH=" + devpath, "SUBSYSTEM=block",
                                                       "DEVNAME=sdb", "DEVTYPE=disk"});
    window->DriveWatcher()->HandleDatagram(add.constData(), add.size(), 0);
    QCOMPARE(arrived.count(), 1);
    QCOMPARE(window->DiskComboBox->count(), 1);
    QCOMPARE(window->DiskComboBox->itemText(0), QStringLiteral("SanDisk Cruzer Blade "));
    QCOMPARE(window->DiskComboBox->itemData(0).toInt(), 0);
    QVERIFY(window->CreateBootable->isEnabled());
    QVERIFY(window->CreateBootable->toolTip().isEmpty());
    QVERIFY(window->label_2->isHidden());

    // QFile::remove() takes a file or a link but no folder, so what goes here is the disk's entry
    // under /block. It has to be gone before the "remove" message, or the re-list would find the
    // stick again.
    QVERIFY(QFile::remove(tree.sys.Root() + QStringLiteral("/block/sdb")));
    const QByteArray remove = Datagram("remove@" + devpath, {"ACTION=remove", "DEVPATH=" + devpath,
                                                             "SUBSYSTEM=block", "DEVNAME=sdb", "DEVTYPE=disk"});
    window->DriveWatcher()->HandleDatagram(remove.constData(), remove.size(), 0);
    QCOMPARE(removed.count(), 1);
    QCOMPARE(window->DiskComboBox->itemText(0), QStringLiteral("No USB drive found"));
    QVERIFY(!window->CreateBootable->isEnabled());
    QVERIFY(!window->label_2->isHidden());
}

// The windows under test need a QApplication, which QTEST_MAIN creates. The .moc include is needed
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestUsbDriveList)
#include "tst_usb_drive_list.moc"
