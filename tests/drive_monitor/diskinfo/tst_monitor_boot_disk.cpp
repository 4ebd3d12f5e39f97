// The boot disk, its media type and the system disk: the boot disk from
// made-up mountinfo texts over a made-up sysfs (and once on the running
// machine against findmnt and sysfs), the media type from queue/rotational,
// and as root the disk of the first EFI system partition of loop devices
// against blkid's PART_ENTRY_TYPE.
#include "drive_monitor/diskinfo/BootDisk.h"

#include "platform/DeviceEnumerators.h"
#include "platform/Platform.h"
#include "FakePlatform.h"
#include "FakeSysfs.h"
#include "FixtureRun.h"
#include "MonitorLoopDisks.h"
#include "ProgramOutput.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <unistd.h>

namespace {

// Creates missing parent folders first, so a caller can name a file at any depth, and replaces a
// file that already exists. QVERIFY returns only from this helper: after a failed open the test is
// marked as failed, but the calling function runs on.
void Put(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

// Builds a root line followed by a /proc line, so the reader has to pick the mount at "/" and not
// simply any line. RootMount("8:18") starts with "22 1 8:18 / / rw,relatime"; after the lone dash
// come the file-system type and the source.
QByteArray RootMount(const char *device, const char *type = "ext4", const char *source = "/dev/sdb2")
{
    return QByteArray("22 1 ") + device + " / / rw,relatime shared:1 - " + type + ' ' + source + " rw\n"
           + "23 22 0:5 / /proc rw - proc proc rw\n";
}

// Disks sda (index 0) and sdb (index 1) with partitions sda1 (8:1) and sdb2
// (8:18), an LVM volume dm-0 (254:0) over sdb2, sdc with sdc1 (8:33) that
// the enumeration leaves out, and each disk's queue/rotational.
struct MadeUpMachine
{
    MadeUpMachine()
    {
        fakes::FakeSysfs sysfs(dir.path());
        const QString sda = sysfs.AddDisk(fakes::FakeDisk(QStringLiteral("sda"), false, false));
        const QString sdb = sysfs.AddDisk(fakes::FakeDisk(QStringLiteral("sdb"), false, false));
        const QString sdc = sysfs.AddDisk(fakes::FakeDisk(QStringLiteral("sdc"), false, false));
        // Gives sda itself a major:minor entry, so that a root of 8:0, a file system directly on
        // the disk, can be resolved. The partitions get their numbers through AddPartition.
        sysfs.AddNumberLink(sda, 8, 0);
        sysfs.AddPartition(sda, QStringLiteral("sda1"), 8, 1);
        sysfs.AddPartition(sdb, QStringLiteral("sdb2"), 8, 18);
        sysfs.AddPartition(sdc, QStringLiteral("sdc1"), 8, 33);
        // The volume's one member is sdb2, so a root on 254:0 has to be followed from dm-0 to sdb2
        // and on to sdb, which is index 1.
        sysfs.AddMapper(QStringLiteral("dm-0"), {sdb + QStringLiteral("/sdb2")}, 254, 0);
        SetRotational(QStringLiteral("sda"), "1\n");
        SetRotational(QStringLiteral("sdb"), "0\n");
        SetRotational(QStringLiteral("sdc"), "1\n");
        // Only these two disks get an index. sdc stays in sysfs alone, so a root on 8:33 resolves
        // to a disk that has no number to return.
        disks.nodes[0] = QStringLiteral("/dev/sda");
        disks.nodes[1] = QStringLiteral("/dev/sdb");
    }
    void SetRotational(const QString &disk, const QByteArray &value)
    {
        const QString path = dir.path() + QStringLiteral("/block/") + disk + QStringLiteral("/queue/rotational");
        // A null value means that the file is missing, which differs from a file with unusable
        // text: QByteArray() removes it, while "x\n" leaves it there with something that is no
        // number.
        if (value.isNull())
            QFile::remove(path);
        else
            Put(path, value);
    }
    QString Root() const { return dir.path(); }

    QTemporaryDir dir;
    fakes::FakeDiskEnumerator disks;
};

// The partitions of a loop disk in table order, from sysfs.
QStringList PartitionsOf(const QString &block)
{
    QStringList parts;
    // Counts up from 1 and stops at the first number without a folder, so the partitions must be
    // numbered without a gap. For a block name of loop0 it tries loop0p1, loop0p2 and so on; a
    // disk without partitions gives an empty list.
    for (int n = 1; QFileInfo::exists(QStringLiteral("/sys/block/%1/%1p%2").arg(block).arg(n)); ++n)
        parts << QStringLiteral("%1p%2").arg(block).arg(n);
    return parts;
}

// Asks blkid to probe the device itself (-p) and print KEY=value lines, then returns what follows
// the key, which is 16 characters long with its equals sign. The result is empty when blkid prints
// no such line, as for a device that is no partition.
QString BlkidPartEntryType(const QString &node)
{
    for (const QString &line : RunProgram(QStringLiteral("blkid"), {QStringLiteral("-p"), QStringLiteral("-o"),
                                                                    QStringLiteral("export"), node})
                                   .split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("PART_ENTRY_TYPE=")))
            return line.mid(16);
    }
    return {};
}

} // namespace

class TestMonitorBootDisk : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every data row. The boot disk record is shared by the whole process and a found
    // disk is not looked up again, so a row that inherited the last row's record would test
    // nothing.
    void init() { monitor::BootDisk() = {}; }
    void bootDisk_data();
    void bootDisk();
    void mediaType_data();
    void mediaType();
    void foundOnceOnly();
    void runningMachine();
    void systemDisk_data();
    void systemDisk();
    void cleanupTestCase() { m_loops.reset(); }

private:
    // The fixture disks on loop devices, attached by the first row that
    // needs them and detached with the test object.
    const MonitorLoopDisks *Loops();

    // Declared before the loop devices, so the folder with their image files is destroyed after
    // them.
    QTemporaryDir m_dir;
    std::unique_ptr<MonitorLoopDisks> m_loops;
};

const MonitorLoopDisks *TestMonitorBootDisk::Loops()
{
    // Makes the images and attaches them once; later rows get the same object. After a failed
    // script nothing is kept, so the next call tries again and the caller has to check for null.
    if (!m_loops) {
        QString error;
        if (!RunFixtureScript(QStringLiteral("make_monitor_disks.sh"), {QStringLiteral("images"), m_dir.path()}, 60000,
                              &error)) {
            qWarning("%s", qPrintable(error));
            return nullptr;
        }
        m_loops = std::make_unique<MonitorLoopDisks>(m_dir.path());
    }
    return m_loops.get();
}

void TestMonitorBootDisk::bootDisk_data()
{
    QTest::addColumn<QByteArray>("mountInfo");
    // The expected disk index as text; empty stands for no boot disk.
    QTest::addColumn<QString>("number");

    // 8:18 is sdb2, a partition of sdb, whose index is 1.
    QTest::newRow("root on a partition") << RootMount("8:18") << "1";
    QTest::newRow("root on LVM over a partition") << RootMount("254:0", "ext4", "/dev/mapper/vg-root") << "1";
    QTest::newRow("root on a disk without table") << RootMount("8:0", "ext4", "/dev/sda") << "0";
    // Major number 0 belongs to file systems without a block device, and the made-up sysfs has no
    // entry for 0:31, so no disk can be derived.
    QTest::newRow("overlay root") << RootMount("0:31", "overlay", "overlay") << "";
    QTest::newRow("root on a disk the enumeration leaves out") << RootMount("8:33", "ext4", "/dev/sdc1") << "";
    QTest::newRow("no mountinfo") << QByteArray("") << "";
}

void TestMonitorBootDisk::bootDisk()
{
    QFETCH(QByteArray, mountInfo);
    QFETCH(QString, number);
    MadeUpMachine machine;
    // Declared after the machine, so the scope ends before the enumerator it points to is
    // destroyed. The other tests here keep the same order.
    platform::ScopedDisks scope(&machine.disks);
    QCOMPARE(monitor::GetBootDiskNumber(mountInfo, machine.Root()), number);
    // The lookup also records its outcome: the flag has to be set exactly when a number came back.
    QCOMPARE(monitor::BootDisk().BootDiskFound, !number.isEmpty());
}

void TestMonitorBootDisk::mediaType_data()
{
    QTest::addColumn<QByteArray>("mountInfo");
    QTest::addColumn<QByteArray>("rotational"); // of sdb; null: no such file
    // The value of BootDiskIsHdd ahead of the detection. The rows with an unreadable file run from
    // both values, which shows that the old value is kept and not replaced by a default.
    QTest::addColumn<bool>("before");
    QTest::addColumn<bool>("after");

    QTest::newRow("rotating boot disk") << RootMount("8:18") << QByteArray("1\n") << false << true;
    QTest::newRow("solid-state boot disk") << RootMount("8:18") << QByteArray("0\n") << true << false;
    QTest::newRow("media type unreadable, was HDD") << RootMount("8:18") << QByteArray() << true << true;
    QTest::newRow("media type unreadable, was SSD") << RootMount("8:18") << QByteArray() << false << false;
    // Text that is no number counts as unreadable: the flag stays true, where reading it as 0
    // would have made it false.
    QTest::newRow("media type not a number") << RootMount("8:18") << QByteArray("x\n") << true << true;
    QTest::newRow("no boot disk") << RootMount("0:31", "overlay", "overlay") << QByteArray("1\n") << false << false;
}

void TestMonitorBootDisk::mediaType()
{
    QFETCH(QByteArray, mountInfo);
    QFETCH(QByteArray, rotational);
    QFETCH(bool, before);
    MadeUpMachine machine;
    machine.SetRotational(QStringLiteral("sdb"), rotational);
    platform::ScopedDisks scope(&machine.disks);
    // Has to follow init(), which resets the record before the row starts.
    monitor::BootDisk().BootDiskIsHdd = before;
    monitor::DetectBootDiskMediaType(mountInfo, machine.Root());
    QTEST(monitor::BootDisk().BootDiskIsHdd, "after");
}

void TestMonitorBootDisk::foundOnceOnly()
{
    MadeUpMachine machine;
    platform::ScopedDisks scope(&machine.disks);
    // Not found: the next fill looks again and finds it.
    monitor::DetectBootDiskMediaType(RootMount("0:31", "overlay", "overlay"), machine.Root());
    QVERIFY(!monitor::BootDisk().BootDiskFound);
    monitor::DetectBootDiskMediaType(RootMount("8:18"), machine.Root());
    QVERIFY(monitor::BootDisk().BootDiskFound);
    // The machine's constructor wrote 0 for sdb, so the disk found here is solid-state.
    QVERIFY(!monitor::BootDisk().BootDiskIsHdd);
    // Once found, neither the disk nor its media type is looked at again.
    machine.SetRotational(QStringLiteral("sdb"), "1\n");
    // Now both disks say rotating. Whether the code looked again at sdb's file or moved to sda
    // through 8:1, the flag would turn true, so a false flag rules out both.
    machine.SetRotational(QStringLiteral("sda"), "1\n");
    monitor::DetectBootDiskMediaType(RootMount("8:1", "ext4", "/dev/sda1"), machine.Root());
    QVERIFY(!monitor::BootDisk().BootDiskIsHdd);
}

void TestMonitorBootDisk::runningMachine()
{
    platform::LinuxDiskEnumerator disks;
    // Fills the enumerator from the running machine before it is put in place for the code under
    // test.
    disks.Refresh();
    platform::ScopedDisks scope(&disks);
    QFile own(QStringLiteral("/proc/self/mountinfo"));
    QVERIFY(own.open(QIODevice::ReadOnly));
    const QString number = monitor::GetBootDiskNumber(own.readAll());

    // findmnt's source of "/" and its disk in sysfs: the parent folder of a
    // partition, the member of a mapper device.
    const QString source =
        RunProgram(QStringLiteral("findmnt"), {QStringLiteral("-n"), QStringLiteral("-o"), QStringLiteral("SOURCE"),
                                               QStringLiteral("/")})
            .trimmed();
    QString expected;
    // Resolves links, so a /dev/mapper name becomes the dm node that sysfs knows by its base name.
    // The path is empty when the source is no existing file.
    const QString real = QFileInfo(source).canonicalFilePath();
    if (source.startsWith(QLatin1String("/dev/")) && !real.isEmpty()) {
        QString dir = QFileInfo(QStringLiteral("/sys/class/block/") + QFileInfo(real).fileName()).canonicalFilePath();
        // A mapper device lists its members here; for a plain partition or disk the list is empty
        // and the folder stays as it is. Only the first member is followed.
        const QStringList members = QDir(dir + QStringLiteral("/slaves")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        if (!members.isEmpty())
            dir = QFileInfo(dir + QStringLiteral("/slaves/") + members.first()).canonicalFilePath();
        // Sysfs gives a partition folder a file of this name and a whole disk none. With it
        // present, as in .../sda/sda2, the parent folder is the disk.
        if (QFileInfo::exists(dir + QStringLiteral("/partition")))
            dir = QFileInfo(dir).path();
        const int index = int(std::find(disks.BlockNames().begin(), disks.BlockNames().end(), QFileInfo(dir).fileName())
                              - disks.BlockNames().begin());
        // A disk that is not in the enumeration yields an index equal to the size, and the
        // expected number stays empty.
        if (index < int(disks.BlockNames().size()))
            expected = QString::number(index);
    }
    qInfo("\"/\" is on %s: boot disk \"%s\"", qPrintable(source), qPrintable(number));
    QCOMPARE(number, expected);
    QCOMPARE(monitor::BootDisk().BootDiskFound, !expected.isEmpty());
}

void TestMonitorBootDisk::systemDisk_data()
{
    // The position in the list becomes the disk index, so the same images can be tried in
    // different orders.
    QTest::addColumn<QStringList>("order"); // images by disk index
    QTest::addColumn<QString>("number");

    QTest::newRow("GPT EFI system partition") << QStringList{"mbr", "gpt", "none", "four"} << "1";
    // Both images hold an EFI system partition here. The lower disk index wins, not the kind of
    // partition table.
    QTest::newRow("MBR type 0xef first") << QStringList{"four", "gpt"} << "0";
    QTest::newRow("GPT before MBR 0xef") << QStringList{"none", "gpt", "four"} << "1";
    QTest::newRow("no EFI system partition") << QStringList{"mbr", "none"} << "";
}

void TestMonitorBootDisk::systemDisk()
{
    QFETCH(QStringList, order);
    QFETCH(QString, number);
    // Checked before Loops(), so a run without root does not build the images for nothing.
    if (geteuid() != 0)
        QSKIP("loop devices need root");
    const MonitorLoopDisks *attached = Loops();
    QVERIFY(attached);
    const MonitorLoopDisks &loops = *attached;
    // A machine that offers no loop device skips the test, while any other trouble with attaching
    // fails it with the error text.
    if (loops.NoLoopDevice())
        QSKIP("no loop device could be attached");
    QVERIFY2(loops.Attached(), qPrintable(loops.Error()));

    fakes::FakeDiskEnumerator disks;
    for (int i = 0; i < order.size(); ++i)
        disks.nodes[i] = loops.Node(order[i]);
    platform::ScopedDisks scope(&disks);

    // blkid's table entry of every partition, disk by disk.
    QString oracle;
    std::vector<platform::PartitionTypeEntry> expected;
    // Collected by disk index and then by partition number. ListPartitionTypes has to return the
    // same order, because the entries are compared position by position below.
    for (int i = 0; i < order.size(); ++i) {
        for (const QString &part : PartitionsOf(loops.Block(order[i]))) {
            const QString type = BlkidPartEntryType(QStringLiteral("/dev/") + part);
            expected.push_back({part, i, type});
            // Takes the first match only, by the GPT type GUID or the MBR type byte of an EFI
            // system partition; later matches leave the number as it is.
            if (oracle.isEmpty() && (type == QLatin1String("c12a7328-f81f-11d2-ba4b-00a0c93ec93b")
                                     || type == QLatin1String("0xef")))
                oracle = QString::number(i);
        }
        // The media type as sysfs gives it.
        const QString rotational = RunProgram(QStringLiteral("cat"),
                                              {QStringLiteral("/sys/block/%1/queue/rotational").arg(loops.Block(order[i]))})
                                       .trimmed();
        QCOMPARE(monitor::RotationalOfDisk(i), rotational.toInt());
    }
    const std::vector<platform::PartitionTypeEntry> types = platform::ListPartitionTypes();
    // The sizes are compared first, as the loop below indexes both lists with one counter.
    QCOMPARE(int(types.size()), int(expected.size()));
    for (size_t i = 0; i < types.size(); ++i) {
        QCOMPARE(types[i].name, expected[i].name);
        QCOMPARE(types[i].diskIndex, expected[i].diskIndex);
        QCOMPARE(types[i].partEntryType, expected[i].partEntryType);
    }
    // Holds the row's own number against blkid before the code is judged, so a wrong fixture shows
    // up here and not as a wrong result of the lookup.
    QCOMPARE(oracle, number);
    QCOMPARE(monitor::GetSystemDiskNumber(), number);
}

// Runs the tests on a QCoreApplication, so no display is needed. The moc output is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestMonitorBootDisk)
#include "tst_monitor_boot_disk.moc"
