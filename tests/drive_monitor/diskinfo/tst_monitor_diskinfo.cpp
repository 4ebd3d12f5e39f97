// The drive monitor's disk and file-system facts: disks from a made-up
// sysfs with smartctl's answers (checked against smartctl's own JSON), the
// file systems of partition files made by mkfs (checked against blkid), and
// as root the partitions of real loop devices against blkid, findmnt, df
// and sysfs.
#include "drive_monitor/diskinfo/DiskInfo.h"

#include "platform/DeviceEnumerators.h"
#include "platform/Platform.h"
#include "FakePlatform.h"
#include "FakeSysfs.h"
#include "FixtureRun.h"
#include "MonitorLoopDisks.h"
#include "ProgramOutput.h"
#include "SmartFixtures.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>


#include <thread>
#include <unistd.h>

namespace {

// Opening for writing only empties an existing file, so a value such as a partition's size can be
// written over an earlier one. Missing folders are created on the way.
void Put(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// Model, serial and firmware of smartctl's JSON report of the same device.
QStringList JsonIdentity(const QString &name)
{
    // An empty name stands for a disk whose report gives no identity. The list still has three
    // entries, because diskRecord reads all three by index.
    if (name.isEmpty())
        return {QString(), QString(), QString()};
    const QJsonObject o = QJsonDocument::fromJson(ReadSmartFixture(name + QStringLiteral(".json"))).object();
    // A key that the JSON lacks gives an empty string, so the comparison then expects an empty
    // field.
    return {o.value(QStringLiteral("model_name")).toString(), o.value(QStringLiteral("serial_number")).toString(),
            o.value(QStringLiteral("firmware_version")).toString()};
}

// blkid's TYPE and VERSION of a file or device, as the Windows names go.
QString BlkidFileSystem(const QString &path)
{
    QString type, version;
    for (const QString &line : RunProgram(QStringLiteral("blkid"), {QStringLiteral("-p"), QStringLiteral("-o"),
                                                                    QStringLiteral("export"), path})
                                   .split(QLatin1Char('\n'))) {
        // The match is at the start of the line, so keys that merely end in TYPE=, such as
        // PART_ENTRY_TYPE=, are not taken for the file system.
        if (line.startsWith(QLatin1String("TYPE=")))
            type = line.mid(5);
        else if (line.startsWith(QLatin1String("VERSION=")))
            version = line.mid(8);
    }
    // blkid calls every FAT variant vfat and tells them apart by version: FAT32 keeps its name,
    // FAT12 and FAT16 both become FAT. Other types, such as ext4 or BitLocker, pass through
    // unchanged.
    if (type == QLatin1String("vfat"))
        return version == QLatin1String("FAT32") ? QStringLiteral("FAT32") : QStringLiteral("FAT");
    return type;
}

} // namespace

class TestMonitorDiskInfo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void diskRecord_data();
    void diskRecord();
    void diskOrderAndKeptLists();
    void partitionFiles();
    void loopDevices();

private:
    QTemporaryDir m_dir;
    QString m_images;
};

// Builds the images once for all tests; partitionFiles reads them as plain files and loopDevices
// attaches them. When this function fails, QtTest does not run the tests that follow.
void TestMonitorDiskInfo::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_images = m_dir.filePath(QStringLiteral("images"));
    QString error;
    QVERIFY2(RunFixtureScript(QStringLiteral("make_monitor_disks.sh"), {QStringLiteral("images"), m_images}, 60000,
                              &error),
             qPrintable(error));
}

void TestMonitorDiskInfo::diskRecord_data()
{
    QTest::addColumn<QString>("kind"); // "ata", "usb", "nvme", "loop": where sysfs puts the disk
    QTest::addColumn<QString>("state");
    QTest::addColumn<QStringList>("smartArguments"); // the run that gets the report
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<QString>("interface");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QStringList>("identity");

    // The last argument only holds the place of the device node; diskRecord puts the real one
    // there, since the node depends on the kind of disk.
    const QStringList plain{QStringLiteral("-a"), QStringLiteral("NODE")};
    // USB disks are asked through SCSI-to-ATA translation with 12-byte commands. The prepared
    // answer belongs to this exact argument list, so the row also fixes how a USB disk has to be
    // addressed.
    const QStringList sat{QStringLiteral("-a"), QStringLiteral("-d"), QStringLiteral("sat,12"), QStringLiteral("NODE")};
    QTest::newRow("SATA disk") << "ata" << "running" << plain << ReadSmartFixture("ata_hdd_a.txt") << "ATA" << "OK"
                               << JsonIdentity(QStringLiteral("ata_hdd_a"));
    // An NVMe controller that works says "live" where a SCSI disk says "running"; both have to
    // come out as OK.
    QTest::newRow("NVMe disk") << "nvme" << "live" << plain << ReadSmartFixture("nvme_a.txt") << "NVMe" << "OK"
                               << JsonIdentity(QStringLiteral("nvme_a"));
    QTest::newRow("USB disk through SAT") << "usb" << "running" << sat << ReadSmartFixture("ata_ssd_a.txt") << "USB"
                                          << "OK" << JsonIdentity(QStringLiteral("ata_ssd_a"));
    // The report holds no identity, so all three fields stay empty while interface and status
    // still come from sysfs.
    QTest::newRow("unknown USB bridge") << "usb" << "running" << sat << ReadSmartFixture("usb_a.txt") << "USB" << "OK"
                                        << JsonIdentity(QString());
    // The report ends before its firmware line: model and serial stay.
    QByteArray cut = ReadSmartFixture("ata_hdd_a.txt");
    cut.truncate(cut.indexOf("Firmware Version:"));
    const QStringList hdd = JsonIdentity(QStringLiteral("ata_hdd_a"));
    // A state other than the working ones is passed on as the status text itself.
    QTest::newRow("offline disk, report cut") << "ata" << "offline" << plain << cut << "ATA" << "offline"
                                              << QStringList{hdd[0], hdd[1], QString()};
    // Without arguments no answer is prepared for the runner. The disk must still be listed with
    // what sysfs knows of it, only without model, serial and firmware.
    QTest::newRow("smartctl missing") << "ata" << "running" << QStringList() << QByteArray() << "ATA" << "OK"
                                      << JsonIdentity(QString());
    // A loop device has no device folder in sysfs, so interface, status and the sysfs model are
    // expected empty, while the identity from the report is still taken over.
    QTest::newRow("loop device") << "loop" << "" << plain << ReadSmartFixture("ata_hdd_a.txt") << "" << ""
                                 << JsonIdentity(QStringLiteral("ata_hdd_a"));
}

void TestMonitorDiskInfo::diskRecord()
{
    QFETCH(QString, kind);
    QFETCH(QString, state);
    QFETCH(QStringList, smartArguments);
    QFETCH(QByteArray, report);
    QFETCH(QString, interface);
    QFETCH(QString, status);
    QFETCH(QStringList, identity);

    QTemporaryDir sys;
    fakes::FakeSysfs sysfs(sys.path());
    QString name;
    if (kind == QLatin1String("ata") || kind == QLatin1String("usb")) {
        name = QStringLiteral("sdb");
        fakes::FakeDisk disk(name, kind == QLatin1String("usb"), false);
        // The vendor is padded with blanks to eight characters, as SCSI disks report it, so the
        // test also covers the trimming.
        disk.vendor = kind == QLatin1String("ata") ? QStringLiteral("ATA     ") : QStringLiteral("SanDisk ");
        disk.model = QStringLiteral("Disk   One ");
        sysfs.AddDisk(disk);
        Put(sys.path() + QStringLiteral("/block/sdb/device/state"), state.toUtf8() + '\n');
    } else if (kind == QLatin1String("nvme")) {
        name = QStringLiteral("nvme0n1");
        // For NVMe the model and the state belong to the controller, and the disk is a folder
        // below it. The links that follow rebuild this layout.
        const QString controller = sys.path() + QStringLiteral("/devices/pci0000:00/0000:00:1d.0/nvme/nvme0");
        // Comes first because it also creates the nvme0n1 folder, in which the device link is
        // placed afterwards.
        Put(controller + QStringLiteral("/nvme0n1/size"), "2048\n");
        Put(controller + QStringLiteral("/model"), "Disk   One\n");
        Put(controller + QStringLiteral("/state"), state.toUtf8() + '\n');
        // Leads from the disk back to its controller, so block/nvme0n1/device/model reaches the
        // model file, just as device/model does for a SCSI disk.
        QVERIFY(QFile::link(controller, controller + QStringLiteral("/nvme0n1/device")));
        QVERIFY(QFile::link(controller + QStringLiteral("/nvme0n1"), sys.path() + QStringLiteral("/block/nvme0n1")));
    } else {
        name = QStringLiteral("loop3");
        Put(sys.path() + QStringLiteral("/devices/virtual/block/loop3/size"), "2048\n");
        QVERIFY(QFile::link(sys.path() + QStringLiteral("/devices/virtual/block/loop3"),
                            sys.path() + QStringLiteral("/block/loop3")));
    }
    const QString node = QStringLiteral("/dev/") + name;

    fakes::FakeDiskEnumerator disks;
    disks.nodes[0] = node;
    disks.geometry[0].valid = true;
    disks.geometry[0].external = kind == QLatin1String("usb");
    fakes::FakeProcessRunner runner;
    if (!smartArguments.isEmpty()) {
        // Replaces the NODE placeholder, giving for example -a /dev/sdb, or -a -d sat,12 /dev/sdb
        // for the USB rows.
        smartArguments.last() = node;
        runner.answers.push_back({smartArguments, report, 0});
    }
    platform::ScopedDisks diskScope(&disks);
    platform::ScopedProcesses processScope(&runner);

    const monitor::DiskInfoList list = monitor::ReadPhysicalDisks(sys.path());
    QCOMPARE(int(list.size()), 1);
    const monitor::DiskInfoRecord &record = list.front();
    QCOMPARE(record.Index, 0);
    // The disk number is the index plus 128, so index 0 gives 128 and, in the next test, index 2
    // gives 130.
    QCOMPARE(record.DiskNumber, 128);
    QCOMPARE(record.InterfaceType, interface);
    QCOMPARE(record.Status, status);
    // libata's "ATA" vendor says nothing and is dropped; blanks fold.
    QCOMPARE(record.WmicModel, kind == QLatin1String("usb") ? QStringLiteral("SanDisk Disk One")
                               : kind == QLatin1String("loop") ? QString()
                                                               : QStringLiteral("Disk One"));
    QCOMPARE(record.Model, identity[0]);
    QCOMPARE(record.SerialNumber, identity[1]);
    QCOMPARE(record.FirmwareVersion, identity[2]);
    // One smartctl run, with a node of the enumeration and no shell.
    QCOMPARE(int(runner.calls.size()), 1);
    // Holds for the row without a prepared answer too: smartctl is tried once and not repeated
    // after a failure.
    QCOMPARE(runner.calls[0].arguments.last(), node);
}

void TestMonitorDiskInfo::diskOrderAndKeptLists()
{
    QTemporaryDir sys;
    fakes::FakeSysfs sysfs(sys.path());
    sysfs.AddDisk(fakes::FakeDisk(QStringLiteral("sda"), false, false));
    sysfs.AddDisk(fakes::FakeDisk(QStringLiteral("sdc"), true, true));
    fakes::FakeDiskEnumerator disks;
    disks.nodes[0] = QStringLiteral("/dev/sda");
    // Index 1 is left free on purpose: the records have to keep the enumeration's own indices and
    // must not be numbered anew as 0 and 1.
    disks.nodes[2] = QStringLiteral("/dev/sdc");
    fakes::FakeProcessRunner runner;
    {
        platform::ScopedDisks diskScope(&disks);
        platform::ScopedProcesses processScope(&runner);
        // Both disks are asked at once: the list waits for the slower one,
        // not for the sum of them.
        runner.Hold();
        // Runs on its own thread because the call cannot return while the runner holds its runs,
        // and it is this thread that has to release them.
        std::thread collect([&sys] { monitor::CollectPhysicalDisks(sys.path()); });
        // Becomes true only when two runs are inside the runner at the same time. Code that asked
        // the disks one after the other would be stuck in the first run and never start the
        // second.
        const bool together = runner.WaitForHeldRuns(2);
        runner.Release();
        collect.join();
        // Checked only after the release and the join. QVERIFY returns from the function on
        // failure, and destroying a std::thread that has not been joined ends the whole program.
        QVERIFY(together);
        monitor::CollectVolumes(sys.path(), sys.path());
    }
    const monitor::DiskInfoList &list = monitor::DiskInfos();
    QCOMPARE(int(list.size()), 2);
    QCOMPARE(list[0].Index, 0);
    QCOMPARE(list[0].DiskNumber, 128);
    QCOMPARE(list[1].Index, 2);
    QCOMPARE(list[1].DiskNumber, 130);
    QCOMPARE(list[1].InterfaceType, QStringLiteral("USB"));

    // An enumeration that names no disk keeps what the last one found.
    monitor::VolumeInfos() = {monitor::VolumeInfoRecord{QStringLiteral("sda1"), 1, 2, 0, QStringLiteral("NTFS"),
                                                        QStringLiteral("NO")}};
    // Its node table is empty. Together with the volume record planted above, both kept lists have
    // something to lose if an empty enumeration were to overwrite them.
    fakes::FakeDiskEnumerator none;
    platform::ScopedDisks noneScope(&none);
    platform::ScopedProcesses processScope(&runner);
    monitor::CollectPhysicalDisks(sys.path());
    monitor::CollectVolumes(sys.path(), sys.path());
    // The two disks of the first collection and the planted volume are all still there.
    QCOMPARE(int(monitor::DiskInfos().size()), 2);
    QCOMPARE(int(monitor::VolumeInfos().size()), 1);
}

void TestMonitorDiskInfo::partitionFiles()
{
    // A made-up sysfs whose device folder holds mkfs's partition files.
    QTemporaryDir sys;
    fakes::FakeSysfs sysfs(sys.path());
    // Stands in for /dev: a link here named after a partition leads to the file with its contents.
    const QString devRoot = sys.path() + QStringLiteral("/devnodes");
    QDir().mkpath(devRoot);
    const QString parts = m_images + QStringLiteral("/parts/");
    const QString sdb = sysfs.AddDisk(fakes::FakeDisk(QStringLiteral("sdb")));
    sysfs.AddDisk(fakes::FakeDisk(QStringLiteral("sdc")));
    struct Part
    {
        const char *name;
        QString file; // empty: no device node
    };
    // sdb10 comes first so that it gets the lowest minor number. The expected order sdb1, sdb2,
    // sdb4, sdb10 then follows neither the minor numbers nor a plain text sort, which would put
    // sdb10 before sdb2.
    const Part layout[] = {{"sdb10", QString()},
                           {"sdb1", parts + QStringLiteral("fat32.part")},
                           {"sdb2", parts + QStringLiteral("locked.part")},
                           {"sdb3", parts + QStringLiteral("blank.part")},
                           {"sdb4", QString()}};
    // The five partitions get 17 to 21 in the order of the table, so sdb10 has 17 and sdb4 has 21.
    int minor = 17;
    for (const Part &p : layout) {
        const QString name = QString::fromLatin1(p.name);
        sysfs.AddPartition(sdb, name, 8, minor++);
        const qint64 bytes = p.file.isEmpty() ? 1048576 : QFileInfo(p.file).size();
        // Sysfs counts in sectors of 512 bytes whatever the disk uses, so the 1048576 bytes of a
        // partition without a file are written as 2048.
        Put(sdb + QLatin1Char('/') + name + QStringLiteral("/size"), QByteArray::number(bytes / 512) + '\n');
        if (!p.file.isEmpty())
            QVERIFY(QFile::link(p.file, devRoot + QLatin1Char('/') + name));
    }
    // sdc has no partitions; its file system covers the whole disk, so the disk itself has to
    // appear as a volume.
    QVERIFY(QFile::link(m_images + QStringLiteral("/none.img"), devRoot + QStringLiteral("/sdc")));

    fakes::FakeDiskEnumerator disks;
    // The indices 1 and 3 differ from the positions 0 and 1, so DiskIndex can only be right if it
    // is taken from the enumeration.
    disks.nodes[1] = devRoot + QStringLiteral("/sdb");
    disks.nodes[3] = devRoot + QStringLiteral("/sdc");
    platform::ScopedDisks diskScope(&disks);
    const monitor::VolumeInfoList list = monitor::ReadVolumes(sys.path(), devRoot);

    struct Expected
    {
        QString name;
        QString fileSystem;
        qint64 total;
        quint32 disk;
        // Has three values: YES for a BitLocker volume, NO for a volume that was read and is
        // something else, and empty when the volume could not be read.
        QString bitLocker;
    };
    // The blank partition is read and holds nothing: left out. Those
    // without a node could not be read: kept, without file system.
    const QVector<Expected> expected{
        {QStringLiteral("sdb1"), BlkidFileSystem(parts + QStringLiteral("fat32.part")),
         QFileInfo(parts + QStringLiteral("fat32.part")).size(), 1, QStringLiteral("NO")},
        {QStringLiteral("sdb2"), BlkidFileSystem(parts + QStringLiteral("locked.part")),
         QFileInfo(parts + QStringLiteral("locked.part")).size(), 1, QStringLiteral("YES")},
        {QStringLiteral("sdb4"), QString(), 1048576, 1, QString()},
        {QStringLiteral("sdb10"), QString(), 1048576, 1, QString()},
        {QStringLiteral("sdc"), BlkidFileSystem(m_images + QStringLiteral("/none.img")),
         fakes::FakeDisk(QStringLiteral("sdc")).sectors * 512, 3, QStringLiteral("NO")},
    };
    // The expected names come from blkid, so they are pinned here first. Otherwise a blkid that is
    // absent or silent would give empty names, and these could match an equally empty result.
    QCOMPARE(expected[0].fileSystem, QStringLiteral("FAT32"));
    QCOMPARE(expected[1].fileSystem, QStringLiteral("BitLocker"));
    QCOMPARE(expected[4].fileSystem, QStringLiteral("FAT"));
    QCOMPARE(int(list.size()), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        const monitor::VolumeInfoRecord &r = list[size_t(i)];
        QCOMPARE(r.Letter, expected[i].name);
        QCOMPARE(r.FileSystem, expected[i].fileSystem);
        QCOMPARE(r.TotalBytes, expected[i].total);
        QCOMPARE(r.FreeBytes, qint64(0)); // not mounted
        QCOMPARE(r.DiskIndex, expected[i].disk);
        QCOMPARE(r.BitLocker, expected[i].bitLocker);
    }
    // Keeps the order of the list and picks by disk index, so sdc with index 3 is left out.
    QCOMPARE(monitor::VolumeNamesOfDisk(list, 1),
             QStringList({QStringLiteral("sdb1"), QStringLiteral("sdb2"), QStringLiteral("sdb4"), QStringLiteral("sdb10")}));
}

void TestMonitorDiskInfo::loopDevices()
{
    if (geteuid() != 0)
        QSKIP("loop devices need root");
    // Unmounted and detached however the test ends.
    const MonitorLoopDisks attached(m_images);
    // Without any loop device the test is skipped; an attach that went wrong otherwise fails it
    // with the error text.
    if (attached.NoLoopDevice())
        QSKIP("no loop device could be attached");
    QVERIFY2(attached.Attached(), qPrintable(attached.Error()));
    QCOMPARE(attached.Count(), 4);
    QMap<QString, QString> loops; // image -> block name
    for (const char *image : {"mbr", "gpt", "none", "four"})
        loops.insert(QLatin1String(image), attached.Block(QLatin1String(image)));

    // The position of an image in this table is its disk index, and the expected names further
    // down follow the same order.
    fakes::FakeDiskEnumerator disks;
    disks.nodes[0] = QStringLiteral("/dev/") + loops.value(QStringLiteral("mbr"));
    disks.nodes[1] = QStringLiteral("/dev/") + loops.value(QStringLiteral("gpt"));
    disks.nodes[2] = QStringLiteral("/dev/") + loops.value(QStringLiteral("none"));
    disks.nodes[3] = QStringLiteral("/dev/") + loops.value(QStringLiteral("four"));
    platform::ScopedDisks diskScope(&disks);
    // Called without arguments, so it reads the machine's own sysfs and device nodes and not a
    // made-up tree.
    const monitor::VolumeInfoList volumes = monitor::ReadVolumes();
    // Has to list the same volumes in the same order, as the loop below uses one index for both
    // lists.
    const std::vector<platform::FileSystemEntry> entries = platform::ListFileSystems();

    const QString four = loops.value(QStringLiteral("four"));
    // Nine volumes: two partitions each on mbr and gpt, the whole disk none, and four partitions
    // on four. Index 8, used at the end, is therefore the fourth partition of four.
    const QStringList names{loops.value(QStringLiteral("mbr")) + QStringLiteral("p1"),
                            loops.value(QStringLiteral("mbr")) + QStringLiteral("p2"),
                            loops.value(QStringLiteral("gpt")) + QStringLiteral("p1"),
                            loops.value(QStringLiteral("gpt")) + QStringLiteral("p2"),
                            loops.value(QStringLiteral("none")),
                            four + QStringLiteral("p1"), four + QStringLiteral("p2"), four + QStringLiteral("p3"),
                            four + QStringLiteral("p4")};
    QCOMPARE(int(volumes.size()), names.size());
    QCOMPARE(int(entries.size()), names.size());
    for (int i = 0; i < names.size(); ++i) {
        const monitor::VolumeInfoRecord &r = volumes[size_t(i)];
        const QString node = QStringLiteral("/dev/") + names[i];
        QCOMPARE(r.Letter, names[i]);
        QCOMPARE(r.FileSystem, BlkidFileSystem(node));
        QCOMPARE(r.BitLocker, QStringLiteral("NO"));
        // The disk is the partition's parent folder in sysfs.
        const QString parent = QFileInfo(QFileInfo(QStringLiteral("/sys/class/block/") + names[i]).canonicalFilePath())
                                   .dir()
                                   .dirName();
        // The whole disk is its own disk; its parent folder in sysfs would be the general block
        // folder and not a device.
        const QString disk = names[i] == loops.value(QStringLiteral("none")) ? names[i] : parent;
        // Looks the node up by the record's own index, which proves that the index leads back to
        // the right disk. An index outside the table gives an empty node and fails.
        QCOMPARE(QStringLiteral("/dev/") + disk, disks.nodes.value(int(r.DiskIndex)));

        // findmnt prints nothing for a device that is not mounted, so an empty text is the
        // expected mount point then.
        const QString mountPoint =
            RunProgram(QStringLiteral("findmnt"), {QStringLiteral("-n"), QStringLiteral("-o"), QStringLiteral("TARGET"),
                                                   QStringLiteral("--source"), node})
                .trimmed();
        QCOMPARE(entries[size_t(i)].mountPoint, mountPoint);
        if (mountPoint.isEmpty()) {
            // There is no mounted file system to ask, so the total is the size of the device and
            // nothing counts as free.
            const qint64 size = RunProgram(QStringLiteral("blockdev"), {QStringLiteral("--getsize64"), node})
                                    .trimmed()
                                    .toLongLong();
            QCOMPARE(r.TotalBytes, size);
            QCOMPARE(r.FreeBytes, qint64(0));
        } else {
            // Once mounted, total and free space are those of the file system as df reports them,
            // no longer the size of the partition.
            qint64 size = 0, avail = 0;
            QVERIFY(DfSizeAndAvail(mountPoint, &size, &avail));
            QCOMPARE(r.TotalBytes, size);
            QCOMPARE(r.FreeBytes, avail);
        }
    }
    QCOMPARE(volumes[0].FileSystem, QStringLiteral("ext4"));
    QCOMPARE(volumes[2].FileSystem, QStringLiteral("FAT"));
    // These three checks make sure that the loop above has met both mounted and unmounted volumes;
    // if the fixture mounted nothing, the df branch would go untested unnoticed.
    QVERIFY(!entries[0].mountPoint.isEmpty()); // the fixture mounted mbr's first partition
    QVERIFY(entries[1].mountPoint.isEmpty());
    QVERIFY(!entries[8].mountPoint.isEmpty());
}

// A QCoreApplication is enough here, so the test also runs where there is no display.
QTEST_GUILESS_MAIN(TestMonitorDiskInfo)
#include "tst_monitor_diskinfo.moc"
