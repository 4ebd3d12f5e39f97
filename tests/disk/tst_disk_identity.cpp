/*
 * Checks how a disk's ATA answers, its sysfs entries and smartctl's reports end up in the disk and
 * volume records. A drive number such as 0x81 is turned into disk 1, the enumerator gives its
 * node, and the SMART query or process runner is then asked about that node. Scoped objects put
 * fakes in place of these platform parts, so a fake has to be declared before its scope and
 * outlive it. The fakes answer with recorded fixtures, some patched byte by byte to reach a
 * certain case. Two tests use real loop devices and skip where those are not to be had.
 */
#include "disk/DiskIdentityReader.h"
#include "disk/SmartReport.h"

#include "FakePlatform.h"
#include "SmartFixtures.h"
#include "platform/SmartctlRunner.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QMutex>
#include <QWaitCondition>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <unistd.h>

namespace {

// Answers "smartctl -a <node>" with the fixture named for that node.
class ReportPerNodeRunner final : public platform::ProcessRunner
{
public:
    // Filled before the scope is used and only read by the runs, so it needs no lock.
    QMap<QString, QString> fixtureOfNode;
    QStringList nodes; // every node smartctl was run on
    // Each run waits (up to 10 s) until this many runs are inside at once:
    // runs made one after the other meet only themselves.
    int meetAt = 1;
    // The highest number of runs seen inside at one time; the test reads it after all runs are
    // over.
    int mostAtOnce = 0;

    // Called from several threads at once. The program name and the last argument are ignored; the
    // node is the second argument, after "-a", and is an empty text if the list is shorter.
    platform::ProcessResult Run(const QString &, const QStringList &arguments, int) override
    {
        platform::ProcessResult result;
        const QString node = arguments.value(1);
        {
            // Held for the counting and the meeting only. The wait below gives the lock up while
            // it sleeps, otherwise no second run could get in.
            QMutexLocker lock(&m_lock);
            nodes << node;
            ++m_inside;
            mostAtOnce = qMax(mostAtOnce, m_inside);
            // Once set it stays set. With meetAt 3 the first two runs wait and the third sets it;
            // a waiter that wakes late still gets through although others have already left and
            // lowered m_inside.
            m_met = m_met || m_inside >= meetAt;
            m_changed.wakeAll();
            QDeadlineTimer deadline(10000);
            // The loop checks again after each wake-up, since a run that enters wakes the others
            // even when there are too few yet. At the deadline wait returns false and the run goes
            // on, so a caller that works one by one ends with a low mostAtOnce instead of hanging.
            while (!m_met && m_changed.wait(&m_lock, deadline)) {
            }
        }
        result.started = result.finished = true;
        result.exitCode = 0;
        result.standardOutput = ReadSmartFixture(fixtureOfNode.value(node));
        // The lock is taken anew because reading the fixture was done without it, leaving the runs
        // free to overlap there.
        QMutexLocker lock(&m_lock);
        --m_inside;
        return result;
    }

private:
    QMutex m_lock;
    QWaitCondition m_changed;
    int m_inside = 0;
    bool m_met = false;
};

// Compares the raw bytes of the whole record, so a stray write to a field no test looks at, or a
// list pointer left behind, is noticed too.
bool IsAllZero(const DiskIdentity &identity)
{
    static const DiskIdentity zero{};
    return std::memcmp(&identity, &zero, sizeof zero) == 0;
}

// Builds a drive list and owns it. The record pointers handed out stay valid until the builder is
// destroyed, so tests must not free them.
struct ListBuilder
{
    Drive *head = nullptr;
    Drive *tail = nullptr;
    ~ListBuilder() { FreeDriveList(head); }

    Drive *Add(quint8 kind)
    {
        // The first drive becomes the head, each later one hangs behind the tail, so the list
        // keeps the order of the calls.
        Drive *drive = NewDrive(kind);
        (tail ? tail->Next : head) = drive;
        tail = drive;
        return drive;
    }
    // driveNumber is 0x80 plus the number of the disk. Without an identity the disk stands for one
    // whose SMART values have nowhere to go but its volumes.
    DiskRecord *AddDisk(quint8 kind, quint8 driveNumber, bool withIdentity)
    {
        DiskRecord *disk = Add(kind)->Disk();
        disk->DriveNumber = driveNumber;
        if (withIdentity)
            disk->Identity = NewDiskIdentity();
        return disk;
    }
    VolumeRecord *AddVolume(quint8 kind, quint8 driveNumber)
    {
        VolumeRecord *volume = Add(kind)->Volume();
        volume->DriveNumber = driveNumber;
        // Values of an earlier pass: they must be replaced or cleared.
        volume->Temperature = 77;
        volume->SmartValid = 1;
        volume->Health = 2;
        return volume;
    }
};

// Cuts the three recorded answers out of a debug log. The flags are set together: if one block is
// not found, the disk answers nothing, so a broken fixture shows up as a failed read rather than
// as odd values.
fakes::FakeSmartQuery::Disk RecordedAtaDisk()
{
    const QByteArray debug = ReadSmartFixture(QStringLiteral("ata_replay.debug"));
    fakes::FakeSmartQuery::Disk disk;
    bool a = false, b = false, c = false;
    disk.identify = ReplayBlock(debug, "IDENTIFY DEVICE", &a);
    disk.data = ReplayBlock(debug, "SMART READ ATTRIBUTE VALUES", &b);
    disk.thresholds = ReplayBlock(debug, "SMART READ ATTRIBUTE THRESHOLDS", &c);
    disk.identifyOk = disk.smartEnableOk = disk.readDataOk = disk.readThresholdsOk = a && b && c;
    return disk;
}

// Disks 0, 1 and 2 of the tests.
struct FixedDisks
{
    // Members are made in this order and destroyed in reverse, so the enumerator is there before
    // the scope points to it and until after the scope is gone. The scope holds a pointer, so
    // nodes added later, even in the middle of a test, are seen.
    fakes::FakeDiskEnumerator disks;
    platform::ScopedDisks scope{&disks};
    FixedDisks() { disks.nodes = {{0, "/dev/sda"}, {1, "/dev/sdb"}, {2, "/dev/nvme0n1"}}; }
};

} // namespace

class TestDiskIdentity : public QObject
{
    Q_OBJECT
private slots:
    void ataIdentityOfRecordedDisk();
    void ataIdentityWithTemperatureAttribute();
    void ataIdentityWithoutAnswer_data();
    void ataIdentityWithoutAnswer();
    void ataIdentityOnLoopDevice();
    void modelAndSerialByDiskNumber();
    void shownNames_data();
    void shownNames();
    void smartInfoOverDriveList();
    void smartInfoWithRealSmartctlOnLoopDevice();
};

void TestDiskIdentity::ataIdentityOfRecordedDisk()
{
    FixedDisks fixedDisks;
    fakes::FakeSmartQuery query;
    query.disks.insert(QStringLiteral("/dev/sdb"), RecordedAtaDisk());
    QVERIFY(query.disks.first().identifyOk);
    platform::ScopedSmart scope(&query);

    DiskIdentity *identity = NewDiskIdentity();
    // 0x81 is disk 1, which FixedDisks maps to /dev/sdb, the one node the fake query knows.
    QCOMPARE(ReadAtaIdentity(0x81, *identity), 1);
    QCOMPARE(identity->GetFirmware(), QStringLiteral("2.5+"));
    QCOMPARE(identity->AtaGeometry[0], quint16(520));
    QCOMPARE(identity->AtaGeometry[1], quint16(16));
    QCOMPARE(identity->AtaGeometry[2], quint16(63));
    // The sector count is an answer of its own and not the product of the geometry: 520 * 16 * 63
    // is 524160, 128 sectors fewer.
    QCOMPARE(identity->AtaSectors, 524288u);
    QCOMPARE(int(identity->SmartValid), 1);
    QCOMPARE(int(identity->Health), 1);
    // Attribute 190 is present but does not count as the temperature here; that takes a 194, as
    // the next test shows.
    QCOMPARE(int(identity->Temperature), 0);
    QCOMPARE(identity->RawTemperature, 0u);
    // The ATA read leaves the model alone, though the identify answer was read.
    QVERIFY(identity->GetModel().isEmpty());

    // One record per used slot, in slot order, with smartctl's values.
    const QList<QList<int>> table = {{1, 156, 100, 6}, {3, 158, 100, 0},   {4, 159, 100, 20},
                                     {5, 160, 100, 36}, {9, 164, 100, 0},  {12, 167, 100, 0},
                                     {190, 187, 69, 50}};
    // The expected rows hold the id, the name key, the current and worst value in one column, and
    // the threshold.
    QCOMPARE(int(identity->SmartAttributeCount), table.size());
    const SmartAttributeRecord *record = identity->SmartAttributes;
    for (const QList<int> &row : table) {
        // Checked before the record is used, so a list that is too short fails the test instead of
        // crashing it. The check behind the loop catches one that is too long.
        QVERIFY(record);
        QCOMPARE(int(record->id), row[0]);
        // The key is a number as text. For the low ids it is the id plus 155, as in 1 to 156 and
        // 12 to 167, but 190 has 187, so no single sum gives them all.
        QCOMPARE(record->GetNameKey(), QString::number(row[1]));
        QCOMPARE(int(record->current), row[2]);
        QCOMPARE(int(record->worst), row[2]);
        QCOMPARE(int(record->threshold), row[3]);
        QCOMPARE(int(record->status), 1);
        record = record->next;
    }
    QVERIFY(!record);

    // A second read replaces the list instead of adding to it.
    QCOMPARE(ReadAtaIdentity(0x81, *identity), 1);
    QCOMPARE(int(identity->SmartAttributeCount), table.size());
    QCOMPARE(query.commands.first(), QStringLiteral("/dev/sdb identify"));

    // The identity travels in the stored form with its attribute records.
    Drive *drive = NewDrive(DriveKindFixedDisk);
    drive->Disk()->DriveNumber = 0x81;
    // From here the drive owns the identity and its attribute list, and FreeDrive releases them
    // together.
    drive->Disk()->Identity = identity;
    const QByteArray stored = StoreDrive(*drive);
    // The size is the sum of the fixed parts and one record for each of the seven attributes, so a
    // lost record or a stored pointer in place of its content changes it.
    QCOMPARE(stored.size(), kDriveBytes + kDiskRecordBytes + kDiskIdentityBytes + 7 * kSmartAttributeRecordBytes);
    FreeDrive(drive);
}

void TestDiskIdentity::ataIdentityWithTemperatureAttribute()
{
    FixedDisks fixedDisks;
    fakes::FakeSmartQuery::Disk disk = RecordedAtaDisk();
    // Slot 6 (attribute 190, raw 31) renumbered 194, a second 194 behind it,
    // and attribute 5 below its threshold of 36.
    disk.data[2 + 6 * 12] = 194;
    disk.data[2 + 7 * 12] = 194;
    disk.data[2 + 7 * 12 + 5] = 55;
    disk.data[2 + 3 * 12 + 3] = 35;
    fakes::FakeSmartQuery query;
    query.disks.insert(QStringLiteral("/dev/sda"), disk);
    platform::ScopedSmart scope(&query);

    Drive *holder = NewDrive(DriveKindFixedDisk); // frees the list at the end
    DiskIdentity &identity = *(holder->Disk()->Identity = NewDiskIdentity());
    QCOMPARE(ReadAtaIdentity(0x80, identity), 1);
    // Of two attributes 194 the first gives the temperature: 31 from slot 6, not 55 from slot 7.
    QCOMPARE(identity.RawTemperature, 31u);
    QCOMPARE(int(identity.Temperature), 31);
    // Slot 7 was unused in the recording, so filling it raises the count from 7 to 8.
    QCOMPARE(int(identity.SmartAttributeCount), 8);
    // One attribute under its threshold, 35 against 36, is enough to turn the health of the whole
    // disk from 1 to 3.
    QCOMPARE(int(identity.Health), 3);
    FreeDrive(holder);
}

void TestDiskIdentity::ataIdentityWithoutAnswer_data()
{
    QTest::addColumn<int>("driveNumber");
    QTest::addColumn<bool>("identifyOk");
    QTest::addColumn<bool>("packetOk");
    QTest::addColumn<int>("result");

    // Below 0x80 the number belongs to a volume and not to a physical disk, so no device is asked.
    QTest::newRow("volume drive number") << 0x02 << true << false << 0;
    // 0x85 is disk 5, for which the enumerator has no node.
    QTest::newRow("unknown disk") << 0x85 << true << false << 0;
    QTest::newRow("node does not open") << 0x82 << true << false << 0; // nvme0n1 not in the fake
    QTest::newRow("nothing answers") << 0x80 << false << false << 0;
    // The plain identify fails and the packet form answers, which is enough for result 1.
    QTest::newRow("packet device") << 0x80 << false << true << 1;
}

void TestDiskIdentity::ataIdentityWithoutAnswer()
{
    FixedDisks fixedDisks;
    QFETCH(int, driveNumber);
    QFETCH(bool, identifyOk);
    QFETCH(bool, packetOk);
    QFETCH(int, result);

    fakes::FakeSmartQuery::Disk disk = RecordedAtaDisk();
    // Only the identify answers are changed. The SMART answers stay ready, so if the packet case
    // went on to ask for them, the checks at the end would see it.
    disk.identifyOk = identifyOk;
    disk.identifyPacketOk = packetOk;
    fakes::FakeSmartQuery query;
    query.disks.insert(QStringLiteral("/dev/sda"), disk);
    platform::ScopedSmart scope(&query);

    DiskIdentity identity{};
    QCOMPARE(ReadAtaIdentity(quint8(driveNumber), identity), result);
    if (result == 0) {
        // A failed read must leave the caller's record untouched, not half filled.
        QVERIFY(IsAllZero(identity));
        return;
    }
    // Identify only: firmware, no geometry, no SMART.
    QCOMPARE(identity.GetFirmware(), QStringLiteral("2.5+"));
    QCOMPARE(identity.AtaSectors, 0u);
    QCOMPARE(int(identity.SmartValid), 0);
    // The record lives on the stack and is not handed to a drive, so a list hanging from it would
    // not be freed.
    QVERIFY(!identity.SmartAttributes);
    QVERIFY(!query.commands.join(' ').contains(QLatin1String("smart")));
}

void TestDiskIdentity::ataIdentityOnLoopDevice()
{
    if (::geteuid() != 0)
        QSKIP("loop devices and SG_IO need root");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // An image of 8 << 20 bytes, 8 MiB. The directory is declared before the loop device and so is
    // removed after it.
    LoopDevice loop(MakeImage(dir.path(), 8 << 20));
    if (loop.Node().isEmpty())
        QSKIP("no free loop device");
    fakes::FakeDiskEnumerator disks;
    disks.nodes = {{0, loop.Node()}};
    platform::ScopedDisks scope(&disks);
    DiskIdentity identity{};
    // No fake query is installed here: the real one meets a device that does not speak ATA and has
    // to report that as no answer.
    QCOMPARE(ReadAtaIdentity(0x80, identity), 0);
    QVERIFY(IsAllZero(identity));
}

// The one name of a disk on its tile and on the lost-partition search: no
// placeholder serial where the device has a name of its own.
void TestDiskIdentity::shownNames_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<int>("driveNumber");
    QTest::addColumn<int>("virtualMark");
    QTest::addColumn<QString>("shown");
    QTest::newRow("model and serial") << "WD My Passport" << "575834314A37" << 0x81 << 0 << "WD My Passport (575834314A37)";
    QTest::newRow("a loop disk: its device name") << "" << "" << 0x82 << 0 << "Untitled Disk (nvme0n1)";
    // Blank texts are treated like empty ones, so both the title and the device name step in.
    QTest::newRow("blanks only count as nothing") << "  " << " " << 0x80 << 0 << "Untitled Disk (sda)";
    // 0x90 is disk 16, which has no node. Only then does the placeholder serial appear, here
    // behind a real model.
    QTest::newRow("no device of that number") << "Disk" << "" << 0x90 << 0 << "Disk (000000000000)";
    // Number 0x80 alone would lead to sda. The mark 11 has to stop that, or the virtual disk would
    // carry the name of a real one.
    QTest::newRow("the virtual-machine disk, on disk 0's number") << "" << "" << 0x80 << 11
                                                                  << "Untitled Disk (000000000000)";
}

void TestDiskIdentity::shownNames()
{
    QFETCH(QString, model);
    QFETCH(QString, serial);
    QFETCH(int, driveNumber);
    QFETCH(int, virtualMark);
    QFETCH(QString, shown);
    FixedDisks fixedDisks;
    Drive *drive = NewDrive(DriveKindFixedDisk);
    DiskRecord &disk = *drive->Disk();
    disk.DriveNumber = quint8(driveNumber);
    disk.VirtualDiskMark = quint8(virtualMark);
    disk.Identity = NewDiskIdentity();
    disk.Identity->SetModel(model);
    disk.Identity->SetSerial(serial);
    // The caller supplies both placeholders. The first stands in for a missing model; in the
    // brackets come the serial, else the device name, else the second placeholder.
    QCOMPARE(DiskShownName(disk, QStringLiteral("Untitled Disk"), QStringLiteral("000000000000")), shown);
    FreeDrive(drive);
}

void TestDiskIdentity::modelAndSerialByDiskNumber()
{
    FixedDisks fixedDisks;
    QTemporaryDir root;
    QVERIFY(root.isValid());
    // Mirrors the sysfs layout: block/sdb is a link to the real device directory, and the usb2
    // step in the resolved path is what tells an external disk.
    const QString real = root.path() + "/devices/pci0000:00/0000:00:14.0/usb2/2-1/host6/target6:0:0/6:0:0:0/block/sdb";
    QVERIFY(QDir().mkpath(real + "/device"));
    QVERIFY(QDir().mkpath(root.path() + "/block"));
    QVERIFY(QFile::link(real, root.path() + "/block/sdb"));
    // Returns false if the file cannot be opened or is written short. The file closes when the
    // lambda returns, so the text is on disk before the next step reads it.
    const auto put = [&](const QString &name, const QByteArray &text) {
        QFile file(real + "/" + name);
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    };
    QVERIFY(put("device/vendor", "WD      \n"));
    QVERIFY(put("device/model", "My_Passport 25E2\n"));
    QVERIFY(put("device/serial", "575834314a37\n"));
    QVERIFY(put("removable", "0\n"));

    const auto info = GetDiskModelAndSerial(1, root.path());
    QVERIFY(info);
    // Vendor and model are trimmed and joined with one blank, and the underscore becomes a blank
    // too. The serial comes out in capitals: 4a37 becomes 4A37.
    QCOMPARE(QByteArray(info->model), QByteArray("WD My Passport 25E2"));
    QCOMPARE(QByteArray(info->serial), QByteArray("575834314A37"));
    // The removable file says 0, so the 1 comes from the USB path.
    QCOMPARE(int(info->removable), 1); // behind USB: external

    QVERIFY(!GetDiskModelAndSerial(0, root.path())); // sda not in this sysfs
    QVERIFY(!GetDiskModelAndSerial(5, root.path()));
    QVERIFY(!GetDiskModelAndSerial(-1, root.path()));
    // Disk 128 gets a node that works, so the refusal below comes from the number itself. The
    // highest disk number is 127, as 0x80 + 128 no longer fits an 8-bit drive number.
    fixedDisks.disks.nodes[128] = QStringLiteral("/dev/sdb");
    QVERIFY(!GetDiskModelAndSerial(128, root.path()));
    // The enumerator's node may be a link, as under /dev/disk/by-id.
    QTemporaryDir dev;
    QVERIFY(dev.isValid());
    // The link needs a target that exists to be resolved. Its last path part, sdb, is then the
    // name looked up in sysfs; the name of the link would find nothing there.
    QFile target(dev.filePath("sdb"));
    QVERIFY(target.open(QIODevice::WriteOnly));
    target.close();
    QVERIFY(QFile::link(dev.filePath("sdb"), dev.filePath("usb-WD_My_Passport-0:0")));
    fixedDisks.disks.nodes[3] = dev.filePath("usb-WD_My_Passport-0:0");
    QVERIFY(GetDiskModelAndSerial(3, root.path()));
}

void TestDiskIdentity::smartInfoOverDriveList()
{
    FixedDisks fixedDisks;
    ListBuilder list;
    DiskRecord *ata = list.AddDisk(DriveKindFixedDisk, 0x80, true);
    // A value of an earlier pass, which the new report has to replace with 36.
    ata->Identity->Temperature = 30;
    VolumeRecord *ataVolume = list.AddVolume(DriveKindVolume, 0x80);
    VolumeRecord *ataLinux = list.AddVolume(DriveKindLinuxVolume, 0x80);
    VolumeRecord *lostPartition = list.AddVolume(DriveKindFoundPartition, 0x80);
    DiskRecord *usb = list.AddDisk(DriveKindRemovableDisk, 0x81, false);
    Q_UNUSED(usb);
    VolumeRecord *usbMac = list.AddVolume(DriveKindMacPartition, 0x81);
    DiskRecord *quiet = list.AddDisk(DriveKindFixedDisk, 0x82, true); // no volumes
    quiet->Identity->Temperature = 30;
    quiet->Identity->SmartValid = 1;
    quiet->Identity->Health = 1;
    DiskRecord *gone = list.AddDisk(DriveKindFixedDisk, 0x83, true); // no node
    gone->Identity->SmartValid = 1;
    VolumeRecord *goneApfs = list.AddVolume(DriveKindApfsVolume, 0x83);
    // Has the same drive number as the first disk. Only the marks on the disk and its volume keep
    // the values of the real disk 0 away from them.
    DiskRecord *vm = list.AddDisk(DriveKindFixedDisk, 0x80, true);
    vm->VirtualDiskMark = 11;
    VolumeRecord *vmVolume = list.AddVolume(DriveKindVolume, 0x80);
    vmVolume->VirtualVolumeMark = 10;
    // Stands at the end of the list, behind other disks. It must still get the values of disk 1,
    // so volumes are matched by drive number and not by their place behind the disk.
    VolumeRecord *usbVolume = list.AddVolume(DriveKindVolume, 0x81); // after its disk's pass

    ReportPerNodeRunner runner;
    runner.fixtureOfNode = {{"/dev/sda", "ata_190_194.txt"},
                            {"/dev/sdb", "nvme_failed.txt"},
                            {"/dev/nvme0n1", "virtio_unknown_type.txt"}};
    // The three disks' smartctl runs at once: the list waits for the
    // slowest disk, not for the sum of them.
    runner.meetAt = 3;
    platform::ScopedProcesses scope(&runner);
    ReadSmartInfo(list.head);

    // The runs are on different threads and arrive in any order, so the nodes are sorted before
    // they are compared.
    runner.nodes.sort();
    // One run for each real disk with a node: none for 0x83, which has no node, and no second run
    // on sda for the virtual disk that shares its number.
    QCOMPARE(runner.nodes, (QStringList{"/dev/nvme0n1", "/dev/sda", "/dev/sdb"}));
    QCOMPARE(runner.mostAtOnce, 3);
    // ATA disk: PASSED, the last temperature line (194 after 190) wins.
    QCOMPARE(int(ata->Identity->Health), 2);
    QCOMPARE(int(ata->Identity->SmartValid), 1);
    QCOMPARE(int(ata->Identity->Temperature), 36);
    for (VolumeRecord *v : {ataVolume, ataLinux}) {
        QCOMPARE(int(v->Temperature), 36);
        QCOMPARE(int(v->SmartValid), 1);
        QCOMPARE(int(v->Health), 2);
    }
    // A found partition is no volume of the list's SMART summary.
    QCOMPARE(int(lostPartition->Temperature), 77);
    // USB disk without identity: FAILED reaches its volumes.
    for (VolumeRecord *v : {usbMac, usbVolume}) {
        QCOMPARE(int(v->Temperature), 50);
        QCOMPARE(int(v->SmartValid), 1);
        QCOMPARE(int(v->Health), 3);
    }
    // No health: SmartValid cleared; without volumes the temperature stays.
    QCOMPARE(int(quiet->Identity->SmartValid), 0);
    QCOMPARE(int(quiet->Identity->Temperature), 30);
    QCOMPARE(int(quiet->Identity->Health), 1);
    QCOMPARE(int(gone->Identity->SmartValid), 0);
    // Without a node there is no report, so the volume's old 77, 1 and 2 must be cleared;
    // otherwise it would go on showing values that nobody has read.
    QCOMPARE(int(goneApfs->Temperature), 0);
    QCOMPARE(int(goneApfs->SmartValid), 0);
    QCOMPARE(int(goneApfs->Health), 0);
    // The virtual-machine disk and its volume are left alone.
    QCOMPARE(int(vm->Identity->SmartValid), 0);
    QCOMPARE(int(vm->Identity->Temperature), 0);
    QCOMPARE(int(vmVolume->Temperature), 77);
}

void TestDiskIdentity::smartInfoWithRealSmartctlOnLoopDevice()
{
    if (!HaveSmartctl())
        QSKIP("smartctl (smartmontools) is not installed");
    if (::geteuid() != 0)
        QSKIP("loop devices need root");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    LoopDevice loop(MakeImage(dir.path(), 8 << 20));
    if (loop.Node().isEmpty())
        QSKIP("no free loop device");

    fakes::FakeDiskEnumerator disks;
    disks.nodes = {{0, loop.Node()}};
    platform::ScopedDisks scope(&disks);
    ListBuilder list;
    DiskRecord *disk = list.AddDisk(DriveKindFixedDisk, 0x80, true);
    // Set beforehand so that the clearing can be seen; the volume brings its own old values from
    // AddVolume.
    disk->Identity->SmartValid = 1;
    VolumeRecord *volume = list.AddVolume(DriveKindVolume, 0x80);
    ReadSmartInfo(list.head);

    QCOMPARE(int(disk->Identity->SmartValid), 0);
    QCOMPARE(int(disk->Identity->Health), 0);
    QCOMPARE(int(volume->SmartValid), 0);
    QCOMPARE(int(volume->Health), 0);
    QCOMPARE(int(volume->Temperature), 0);
    // A device without SMART data must leave no entries in this global list either.
    QVERIFY(gSmartValueList.empty());
}

// Runs the tests on a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDiskIdentity)
#include "tst_disk_identity.moc"
