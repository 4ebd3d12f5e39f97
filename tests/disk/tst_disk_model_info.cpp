/*
 * Checks how a disk's identity is read from sysfs and turned into the fixed-size model record, and
 * how a transport name becomes a bus type. Each slot ending in _data fills a table, and the slot
 * of the same name without the ending runs once per row. The sysfs rows build a small tree in a
 * temporary folder and hand its root to the readers, so they need neither root rights nor a
 * certain disk. The loop device test reads the running system's own sysfs instead and is skipped
 * when it cannot attach a device.
 */
#include "disk/DiskModelInfo.h"

#include "SmartFixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

// The parent folders come first because QFile::open does not create them, and keys such as
// "device/model" name a file in a folder that does not exist yet. A failed open or a short write
// gives false.
bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A sysfs tree like the kernel's: /sys/block/<name> links to the device's
// folder under /sys/devices, whose path names the controllers.
bool MakeBlock(const QString &root, const QString &name, const QString &devicePath,
               const QMap<QString, QByteArray> &files)
{
    // With devicePath "pci0000:00/0000:00:04.0/virtio1/block" and name "vda" the folder is
    // <root>/devices/pci0000:00/0000:00:04.0/virtio1/block/vda. The bus can be told from this path
    // alone, so it must keep the controller parts.
    const QString real = root + QStringLiteral("/devices/") + devicePath + QLatin1Char('/') + name;
    if (!QDir().mkpath(real) || !QDir().mkpath(root + QStringLiteral("/block")))
        return false;
    // QFile::link takes the target first and the link second. It fails when the link exists, so a
    // tree takes each disk name once.
    if (!QFile::link(real, root + QStringLiteral("/block/") + name))
        return false;
    for (auto it = files.begin(); it != files.end(); ++it)
        if (!WriteFile(real + QLatin1Char('/') + it.key(), it.value()))
            return false;
    return true;
}

// Builds the page as the kernel exposes it: a zero byte, the page code 0x80, a zero byte, the
// length, then the serial. The explicit size 3 is needed because the literal starts with a zero
// byte and would otherwise be taken as empty. The length is one byte, so the serial may have at
// most 255 bytes.
QByteArray VpdPage80(const QByteArray &serial)
{
    QByteArray page("\x00\x80\x00", 3);
    page.append(char(serial.size()));
    return page + serial;
}

} // namespace

class TestDiskModelInfo : public QObject
{
    Q_OBJECT
private slots:
    void capitalizeWords_data();
    void capitalizeWords();
    void modelInfo_data();
    void modelInfo();
    void sysfsDisks_data();
    void sysfsDisks();
    void vpdSerial_data();
    void vpdSerial();
    void loopDeviceHasNoIdentity();
    void busTypes_data();
    void busTypes();
};

void TestDiskModelInfo::capitalizeWords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("capitalized");
    QTest::addColumn<QString>("model");
    QTest::newRow("underscore") << "WDC_WD10EZEX" << "WDC_WD10EZEX" << "WDC WD10EZEX";
    QTest::newRow("lower-case word") << "disk" << "Disk" << "Disk";
    QTest::newRow("unchanged model") << "Samsung SSD 860 EVO 500GB" << "Samsung SSD 860 EVO 500GB"
                                     << "Samsung SSD 860 EVO 500GB";
    QTest::newRow("blanks collapse") << "  usb   flash  drive " << "Usb Flash Drive" << "Usb Flash Drive";
    // The two functions differ here. Only blanks part words for CapitalizeWords, so the leading
    // underscore is the word's first character and nothing changes. CleanDiskModel must turn
    // underscores into blanks before it capitalizes, or the result would be "generic disk".
    QTest::newRow("underscores at the ends") << "_generic__disk_" << "_generic__disk_" << "Generic Disk";
    QTest::newRow("rest of a word untouched") << "sAMSUNG" << "SAMSUNG" << "SAMSUNG";
    QTest::newRow("non-ASCII") << QString::fromUtf8("ädisk") << QString::fromUtf8("Ädisk")
                               << QString::fromUtf8("Ädisk");
    QTest::newRow("empty") << "" << "" << "";
    QTest::newRow("blanks only") << "   " << "" << "";
}

void TestDiskModelInfo::capitalizeWords()
{
    QFETCH(QString, text);
    QFETCH(QString, capitalized);
    QFETCH(QString, model);
    QCOMPARE(CapitalizeWords(text), capitalized);
    QCOMPARE(CleanDiskModel(text), model);
}

void TestDiskModelInfo::modelInfo_data()
{
    QTest::addColumn<QString>("vendor");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<bool>("removable");
    QTest::addColumn<bool>("usb");
    QTest::addColumn<bool>("null");
    QTest::addColumn<QByteArray>("expectedModel");
    QTest::addColumn<QByteArray>("expectedSerial");
    QTest::addColumn<int>("expectedRemovable");

    // The vendor "ATA" stays out of the model, since this disk is neither removable nor on USB.
    // The serial is upper-cased as a whole, unlike the model, where only the first letter of a
    // word changes.
    QTest::newRow("SATA disk, lower-case serial end")
        << "ATA" << "Samsung SSD 860 EVO 500GB" << "S3Z9NB0K123456x" << false << false << false
        << QByteArray("Samsung SSD 860 EVO 500GB") << QByteArray("S3Z9NB0K123456X") << 0;
    QTest::newRow("underscore model") << "ATA" << "WDC_WD10EZEX-08WN4A0" << "wd-wcc6y1" << false
                                      << false << false << QByteArray("WDC WD10EZEX-08WN4A0")
                                      << QByteArray("WD-WCC6Y1") << 0;
    QTest::newRow("USB stick: vendor joins, external") << "SanDisk" << "cruzer blade" << "4c5300"
                                                       << true << true << false
                                                       << QByteArray("SanDisk Cruzer Blade")
                                                       << QByteArray("4C5300") << 1;
    // The record's removable flag is set by either input: here the medium is fixed but the bus is
    // USB, in the next row it is the other way round. Both also put the vendor before the model.
    QTest::newRow("USB disk with fixed medium") << "WD" << "Elements 25A2" << "" << false << true
                                                << false << QByteArray("WD Elements 25A2")
                                                << QByteArray() << 1;
    QTest::newRow("removable card reader") << "Generic" << "SD/MMC" << "" << true << false << false
                                           << QByteArray("Generic SD/MMC") << QByteArray() << 1;
    QTest::newRow("serial only") << "" << "" << "abc" << false << false << false << QByteArray()
                                 << QByteArray("ABC") << 0;
    // A vendor alone is not enough for a record, while a serial alone is, as the row before shows.
    QTest::newRow("vendor without model (virtio)") << "0x1af4" << "" << "" << false << false << true
                                                   << QByteArray() << QByteArray() << 0;
    QTest::newRow("nothing known") << "" << "" << "" << false << false << true << QByteArray()
                                   << QByteArray() << 0;
    // The fields hold 128 bytes with the terminator, so 127 remain for text: "M" and 126 times "m"
    // out of 200, and 127 times "S" out of 130.
    QTest::newRow("cut to 127 bytes") << "" << QString(200, QLatin1Char('m')) << QString(130, QLatin1Char('s'))
                                      << false << false << false << QByteArray("M") + QByteArray(126, 'm')
                                      << QByteArray(127, 'S') << 0;
    // 63 two-byte characters fill 126 bytes; the 64th would end at 128.
    QTest::newRow("cut between characters")
        << "" << QString(70, QChar(0x00E9)) << "x" << false << false << false
        << QString(1, QChar(0x00C9)).toUtf8() + QString(62, QChar(0x00E9)).toUtf8()
        << QByteArray("X") << 0;
}

void TestDiskModelInfo::modelInfo()
{
    QFETCH(QString, vendor);
    QFETCH(QString, model);
    QFETCH(QString, serial);
    QFETCH(bool, removable);
    QFETCH(bool, usb);
    QFETCH(bool, null);
    QFETCH(QByteArray, expectedModel);
    QFETCH(QByteArray, expectedSerial);
    QFETCH(int, expectedRemovable);

    platform::SysfsDiskIdentity identity;
    identity.present = true;
    identity.vendor = vendor;
    identity.model = model;
    identity.serial = serial;
    identity.removable = removable;
    identity.usb = usb;
    const auto info = MakeDiskModelInfo(identity);
    // Whether there is a record is compared first, because the checks below read through the
    // pointer.
    QCOMPARE(info == nullptr, null);
    if (null)
        return;
    QCOMPARE(QByteArray(info->model), expectedModel);
    QCOMPARE(QByteArray(info->serial), expectedSerial);
    // The last byte has to be zero even when the text fills the field, or reading it as a C string
    // would run on into the next member.
    QCOMPARE(info->model[127], '\0');
    QCOMPARE(info->serial[127], '\0');
    QCOMPARE(int(info->removable), expectedRemovable);

    // The same filled identity without the present flag must give no record, so the flag decides
    // before any of the texts.
    identity.present = false;
    QVERIFY(!MakeDiskModelInfo(identity));
}

void TestDiskModelInfo::sysfsDisks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("devicePath");
    QTest::addColumn<QStringList>("files"); // relative path, content, ...
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<bool>("removable");
    QTest::addColumn<bool>("usb");
    QTest::addColumn<QString>("transport");

    // The four characters "VPD:" stand in for the page header; the test drops them and puts a real
    // header before the rest. The blanks and line ends in the other files are as sysfs pads them,
    // and none may reach the result.
    QTest::newRow("SATA disk, serial from VPD 0x80")
        << "sda" << "pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block"
        << QStringList{"device/vendor", "ATA     \n", "device/model", "WDC WD10EZEX-08W\n",
                       "device/rev", "1A01\n", "device/vpd_pg80", "VPD:  WD-WCC6Y1234567  ", "removable", "0\n"}
        << "WDC WD10EZEX-08W" << "WD-WCC6Y1234567" << "1A01" << false << false << "sata";
    QTest::newRow("NVMe disk")
        << "nvme0n1" << "pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0"
        << QStringList{"device/model", "Samsung SSD 970 EVO Plus 1TB            \n", "device/serial",
                       "S4EWNX0R123456     \n", "device/firmware_rev", "2B2QEXM7\n", "removable", "0\n"}
        << "Samsung SSD 970 EVO Plus 1TB" << "S4EWNX0R123456" << "2B2QEXM7" << false << false << "nvme";
    // No file in this row names the bus, so the USB flag and the transport can come only from the
    // "usb2" part of the device path.
    QTest::newRow("USB stick")
        << "sdb" << "pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block"
        << QStringList{"device/vendor", "SanDisk \n", "device/model", "Cruzer Blade    \n",
                       "device/rev", "1.00\n", "removable", "1\n"}
        << "Cruzer Blade" << "" << "1.00" << true << true << "usb";
    QTest::newRow("virtio disk")
        << "vda" << "pci0000:00/0000:00:04.0/virtio1/block"
        << QStringList{"device/vendor", "0x1af4\n", "removable", "0\n"}
        << "" << "" << "" << false << false << "virtio";
}

void TestDiskModelInfo::sysfsDisks()
{
    QFETCH(QString, name);
    QFETCH(QString, devicePath);
    QFETCH(QStringList, files);
    QFETCH(QString, model);
    QFETCH(QString, serial);
    QFETCH(QString, firmware);
    QFETCH(bool, removable);
    QFETCH(bool, usb);
    QFETCH(QString, transport);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    QMap<QString, QByteArray> content;
    for (int i = 0; i + 1 < files.size(); i += 2) {
        QByteArray bytes = files[i + 1].toLatin1();
        // The serial text with its blanks is 19 bytes long, so the page written for the SATA row
        // has the length byte 19 and 23 bytes in all.
        if (files[i].endsWith(QLatin1String("vpd_pg80")))
            bytes = VpdPage80(bytes.mid(4));
        content.insert(files[i], bytes);
    }
    QVERIFY(MakeBlock(root.path(), name, devicePath, content));

    const platform::SysfsDiskIdentity id = platform::ReadSysfsDiskIdentity(name, root.path());
    QVERIFY(id.present);
    QCOMPARE(id.model, model);
    QCOMPARE(id.serial, serial);
    QCOMPARE(id.firmware, firmware);
    QCOMPARE(id.removable, removable);
    QCOMPARE(id.usb, usb);
    QCOMPARE(id.transport, transport);

    const auto info = GetDiskModelAndSerialOfBlock(name, root.path());
    // The record is missing exactly when model and serial are both empty. Of the rows here that is
    // the virtio disk, whose vendor does not count.
    QCOMPARE(info == nullptr, model.isEmpty() && serial.isEmpty());

    // Unknown disks and names that leave /sys/block are not read.
    QVERIFY(!platform::ReadSysfsDiskIdentity(QStringLiteral("sdzz"), root.path()).present);
    // This path leads back to the very link made above, so it would be found if the name were
    // simply appended. Only a check of the name itself can refuse it.
    QVERIFY(!platform::ReadSysfsDiskIdentity(QStringLiteral("../block/") + name, root.path()).present);
    QVERIFY(!platform::ReadSysfsDiskIdentity(QStringLiteral(".."), root.path()).present);
    QVERIFY(!platform::ReadSysfsDiskIdentity(QString(), root.path()).present);
}

void TestDiskModelInfo::vpdSerial_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QString>("serial");
    QTest::newRow("padded") << QByteArray("\x00\x80\x00\x08  AB12  ", 12) << "AB12";
    // The literal is split after \x06 because a hex escape takes every hex digit that follows, and
    // "AB12" would become part of it.
    QTest::newRow("zero padded") << QByteArray("\x00\x80\x00\x06" "AB12\x00\x00", 10) << "AB12";
    // The length byte claims 255 bytes where two follow, so the reader has to stop at the end of
    // the data.
    QTest::newRow("length past the data") << QByteArray("\x00\x80\x00\xff" "XY", 6) << "XY";
    QTest::newRow("wrong page") << QByteArray("\x00\x83\x00\x02" "XY", 6) << "";
    QTest::newRow("header only") << QByteArray("\x00\x80\x00\x00", 4) << "";
    QTest::newRow("truncated header") << QByteArray("\x00\x80", 2) << "";
    QTest::newRow("empty") << QByteArray() << "";
}

void TestDiskModelInfo::vpdSerial()
{
    QFETCH(QByteArray, page);
    QFETCH(QString, serial);
    QCOMPARE(platform::SerialFromVpdPage80(page), serial);
}

void TestDiskModelInfo::loopDeviceHasNoIdentity()
{
    if (::geteuid() != 0)
        QSKIP("loop devices need root");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    LoopDevice loop(MakeImage(dir.path(), 8 << 20));
    if (loop.Node().isEmpty())
        QSKIP("no free loop device");
    const QString name = QFileInfo(loop.Node()).fileName();
    // Without a root argument the running system's sysfs is read. The device is present there but
    // has neither model nor serial, which is why no record comes back at the end.
    const platform::SysfsDiskIdentity id = platform::ReadSysfsDiskIdentity(name);
    QVERIFY(id.present);
    QVERIFY(id.model.isEmpty());
    QVERIFY(id.serial.isEmpty());
    QVERIFY(!id.usb);
    QVERIFY(!GetDiskModelAndSerialOfBlock(name));
}

void TestDiskModelInfo::busTypes_data()
{
    QTest::addColumn<QString>("transport");
    QTest::addColumn<int>("busType");
    QTest::addColumn<QString>("name");
    // The number is also the index into BusTypeNames. Transports that share a bus share the
    // number, such as sata and ata with 3, and a transport without an entry of its own, such as
    // nvme, gives 0.
    QTest::newRow("usb") << "usb" << 7 << "USB";
    QTest::newRow("sata") << "sata" << 3 << "ATA";
    QTest::newRow("ata") << "ata" << 3 << "ATA";
    QTest::newRow("scsi") << "scsi" << 1 << "SCSI";
    QTest::newRow("sas") << "sas" << 1 << "SCSI";
    QTest::newRow("ieee1394") << "ieee1394" << 4 << "IEEE 1394";
    QTest::newRow("nvme") << "nvme" << 0 << "UNKNOWN";
    QTest::newRow("virtio") << "virtio" << 0 << "UNKNOWN";
    QTest::newRow("empty") << "" << 0 << "UNKNOWN";
}

void TestDiskModelInfo::busTypes()
{
    QFETCH(QString, transport);
    QFETCH(int, busType);
    QFETCH(QString, name);
    QCOMPARE(int(BusTypeFromTransport(transport)), busType);
    QCOMPARE(QString::fromLatin1(BusTypeNames[size_t(busType)]), name);
    // No transport in the table leads to entries 2, 5, 6 and 8, so they are compared directly. A
    // name inserted or dropped in the array would shift them.
    QCOMPARE(QString::fromLatin1(BusTypeNames[2]), QStringLiteral("ATAPI"));
    QCOMPARE(QString::fromLatin1(BusTypeNames[5]), QStringLiteral("SSA"));
    QCOMPARE(QString::fromLatin1(BusTypeNames[6]), QStringLiteral("FIBRE"));
    QCOMPARE(QString::fromLatin1(BusTypeNames[8]), QStringLiteral("RAID"));
}

// Creates a QCoreApplication, so the test runs without a display. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDiskModelInfo)
#include "tst_disk_model_info.moc"
