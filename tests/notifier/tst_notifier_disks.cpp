// The notifier's view of the disks: numbers in the enumeration's order, the
// boot disk from made-up mount tables over a made-up sysfs, the models (from
// smartctl's reports of tests/fixtures/smart, else the kernel's), the device
// nodes and the smartctl runs, which leave a sleeping disk asleep and give
// its last report read awake; and the clone request's text against the
// drive monitor's own source list built over the same disks.
#include "notifier/NotifierDisks.h"
#include "notifier/NotifierFigures.h"

#include "core/GlobalApp.h"
#include "disk/DriveList.h"
#include "disk/DriveRecords.h"
#include "drive_monitor/diskinfo/DiskInfo.h"
#include "drive_monitor/mainwindow/DriveLists.h"
#include "drive_monitor/smart/SmartctlRun.h"
#include "platform/Platform.h"
#include "FakePlatform.h"
#include "FakeSysfs.h"
#include "SmartFixtures.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QByteArray RootMount(const char *device, const char *type = "ext4", const char *source = "/dev/sdb2")
{
    return QByteArray("22 1 ") + device + " / / rw,relatime shared:1 - " + type + ' ' + source + " rw\n"
           + "23 22 0:5 / /proc rw - proc proc rw\n";
}

// The report of an ATA disk with its model line replaced.
QByteArray ReportWithModel(const QByteArray &model)
{
    QByteArray report = ReadSmartFixture(QStringLiteral("ata_hdd_a.txt"));
    return report.replace("Device Model:     VZR-HDD-1000", "Device Model:     " + model);
}

// Disk 0 an ATA disk "sda", disk 1 an NVMe-like ATA disk "sdb" holding
// partition sdb2 (8:18), disk 2 a USB stick "sdc"; disk numbers 0, 1 and 3
// are enumerated (a gap at 2 leaves the stick at 3).
struct MadeUpMachine
{
    MadeUpMachine()
    {
        fakes::FakeSysfs sysfs(dir.path());
        fakes::FakeDisk sda(QStringLiteral("sda"), false, false);
        sda.vendor = QStringLiteral("ATA     ");
        sda.model = QStringLiteral("Disk   One ");
        const QString sdaDir = sysfs.AddDisk(sda);
        fakes::FakeDisk sdb(QStringLiteral("sdb"), false, false);
        sdb.vendor = QStringLiteral("ATA     ");
        sdb.model = QStringLiteral("Disk Two");
        const QString sdbDir = sysfs.AddDisk(sdb);
        sysfs.AddNumberLink(sdaDir, 8, 0);
        sysfs.AddPartition(sdbDir, QStringLiteral("sdb2"), 8, 18);
        fakes::FakeDisk stick(QStringLiteral("sdc"));
        sysfs.AddDisk(stick);
        disks.nodes[0] = QStringLiteral("/dev/sda");
        disks.nodes[1] = QStringLiteral("/dev/sdb");
        disks.nodes[3] = QStringLiteral("/dev/sdc");
        disks.geometry[3].valid = true;
        disks.geometry[3].mediaType = platform::MediaTypeRemovable;
        disks.geometry[3].external = true;
    }
    QString Root() const { return dir.path(); }

    QTemporaryDir dir;
    fakes::FakeDiskEnumerator disks;
};

} // namespace

class TestNotifierDisks : public QObject
{
    Q_OBJECT

private slots:
    void numbersAndBootDisk_data();
    void numbersAndBootDisk();
    void models_data();
    void models();
    void menuTitles_data();
    void menuTitles();
    void deviceNodes_data();
    void deviceNodes();
    void cleanup() { ForgetAwakeReports(); }
    void smartctlRuns_data();
    void smartctlRuns();
    void sleepingDiskSequences_data();
    void sleepingDiskSequences();
    void cloneRequestMatchesSourceList();
};

void TestNotifierDisks::numbersAndBootDisk_data()
{
    QTest::addColumn<QByteArray>("mountInfo");
    QTest::addColumn<QString>("boot");

    QTest::newRow("root on disk 1's partition") << RootMount("8:18") << "1";
    QTest::newRow("root on disk 0 without table") << RootMount("8:0", "ext4", "/dev/sda") << "0";
    QTest::newRow("overlay root") << RootMount("0:31", "overlay", "overlay") << "";
    QTest::newRow("empty mount table") << QByteArray("") << "";
}

void TestNotifierDisks::numbersAndBootDisk()
{
    QFETCH(QByteArray, mountInfo);
    QFETCH(QString, boot);
    MadeUpMachine machine;
    platform::ScopedDisks useDisks(&machine.disks);
    DiskIndexList() = QStringList{QStringLiteral("stale")};

    const QString number = GetBootDiskNumber(mountInfo, machine.Root());
    QCOMPARE(number, boot);
    QVERIFY(!number.isNull());
    // Every disk stays listed, in the enumeration's order, each asked again.
    QCOMPARE(DiskIndexList(), (QStringList{"0", "1", "3"}));
    QCOMPARE(machine.disks.refreshes, 1);
}

void TestNotifierDisks::models_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QByteArray>("report"); // smartctl's for that disk; empty: it reads nothing
    QTest::addColumn<QString>("model");

    QTest::newRow("ATA report") << "0" << ReadSmartFixture(QStringLiteral("ata_hdd_a.txt")) << "VZR-HDD-1000 ";
    QTest::newRow("NVMe report, blanks kept single")
        << "1" << ReadSmartFixture(QStringLiteral("nvme_a.txt")) << "QEMU NVMe Ctrl ";
    QTest::newRow("runs of blanks, non-ASCII") << "0" << ReportWithModel("Zürich  \"Q\"   Disk 1") << "Zürich \"Q\" Disk 1 ";
    // Without SMART data the identity from sysfs names a fixed disk.
    QTest::newRow("no report, kernel's model") << "0" << QByteArray() << "Disk One ";
    // A stick is named by the kernel's vendor and model whatever smartctl says.
    QTest::newRow("USB stick") << "3" << ReadSmartFixture(QStringLiteral("ata_ssd_a.txt")) << "SanDisk Cruzer Blade ";
    QTest::newRow("not a disk") << "2" << QByteArray() << "";
    QTest::newRow("not a number") << "x" << QByteArray() << "";
}

void TestNotifierDisks::models()
{
    QFETCH(QString, number);
    QFETCH(QByteArray, report);
    QFETCH(QString, model);
    MadeUpMachine machine;
    fakes::FakeProcessRunner smartctl;
    const QString node = machine.disks.nodes.value(number.toInt());
    if (!report.isEmpty()) {
        const QStringList arguments = machine.disks.geometry.value(number.toInt()).external
                                          ? QStringList{"-a", "-d", "sat,12", node}
                                          : QStringList{"-a", node};
        smartctl.answers.push_back({arguments, report, 0});
    }
    platform::ScopedDisks useDisks(&machine.disks);
    platform::ScopedProcesses useRunner(&smartctl);

    const QString text = GetDiskModel(number, machine.Root());
    QCOMPARE(text, model);
    QVERIFY(!text.isNull());
    // smartctl ran as an argument list, never through a shell.
    for (const auto &call : smartctl.calls) {
        QVERIFY(QFileInfo(call.program).isAbsolute() || call.program == QLatin1String("smartctl"));
        QVERIFY(!call.program.endsWith(QLatin1String("sh")));
    }
}

void TestNotifierDisks::menuTitles_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<QString>("title");
    const QByteArray ata = ReadSmartFixture(QStringLiteral("ata_hdd_a.txt"));
    // Two disks of one model: told apart by their device names.
    QTest::newRow("sda, its report") << "0" << ata << "sda | VZR-HDD-1000 | 7.45 GB";
    QTest::newRow("sdb, the same report") << "1" << ata << "sdb | VZR-HDD-1000 | 7.45 GB";
    QTest::newRow("no report, kernel's model") << "0" << QByteArray() << "sda | Disk One | 7.45 GB";
    QTest::newRow("USB stick") << "3" << QByteArray() << "sdc | SanDisk Cruzer Blade | 7.45 GB";
    QTest::newRow("not a disk") << "2" << QByteArray() << "";
}

void TestNotifierDisks::menuTitles()
{
    QFETCH(QString, number);
    QFETCH(QByteArray, report);
    QFETCH(QString, title);
    MadeUpMachine machine;
    platform::ScopedDisks useDisks(&machine.disks);
    QCOMPARE(NotifierDiskTitle(number, report, machine.Root()), title);
}

void TestNotifierDisks::deviceNodes_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("node");
    QTest::newRow("0") << "0" << "/dev/sda";
    QTest::newRow("blanks around") << " 1 " << "/dev/sdb";
    QTest::newRow("stick past a gap") << "3" << "/dev/sdc";
    QTest::newRow("no such disk") << "2" << "";
    // No nine-disk limit: a tenth disk has its node.
    QTest::newRow("disk 12") << "12" << "/dev/sdm";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("null") << QString() << "";
    QTest::newRow("sign") << "+1" << "";
    QTest::newRow("text") << "sda" << "";
}

void TestNotifierDisks::deviceNodes()
{
    QFETCH(QString, number);
    QFETCH(QString, node);
    MadeUpMachine machine;
    machine.disks.nodes[12] = QStringLiteral("/dev/sdm");
    platform::ScopedDisks useDisks(&machine.disks);
    QCOMPARE(SmartDeviceNodeOf(number), node);
}

void TestNotifierDisks::smartctlRuns_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("hasData");
    QTest::addColumn<QString>("errorText");

    QTest::newRow("report") << "0" << ReadSmartFixture(QStringLiteral("ata_hdd_a.txt")) << 0 << true << "";
    // Exit bit 1 of a disk smartctl cannot talk to is no sleeping disk.
    QTest::newRow("USB bridge unanswered, exit 2")
        << "0" << ReadSmartFixture(QStringLiteral("usb_sat12_a.txt")) << 2 << true << "";
    QTest::newRow("asleep, never read awake") << "0" << ReadSmartFixture(QStringLiteral("ata_standby.txt")) << 2
                                              << false << QString::fromLatin1(monitor::kSmartAsleepText);
    QTest::newRow("asleep as the kernel says") << "0" << ReadSmartFixture(QStringLiteral("ata_standby_os.txt")) << 2
                                               << false << QString::fromLatin1(monitor::kSmartAsleepText);
    QTest::newRow("standby line without exit bit 1")
        << "0" << ReadSmartFixture(QStringLiteral("ata_standby.txt")) << 0 << true << "";
    QTest::newRow("failing disk keeps its report")
        << "0" << ReadSmartFixture(QStringLiteral("ata_failed.txt")) << 8 << true << "";
    QTest::newRow("no root rights")
        << "0"
        << QByteArray("smartctl 7.3\n\nSmartctl open device: /dev/sda failed: Permission denied\n") << 2 << false
        << QString::fromLatin1(kNotifierNeedsRootText);
    QTest::newRow("no such disk") << "2" << QByteArray() << 0 << false << "The disk could not be found.";
}

void TestNotifierDisks::smartctlRuns()
{
    QFETCH(QString, number);
    QFETCH(QByteArray, output);
    QFETCH(int, exitCode);
    QFETCH(bool, hasData);
    QFETCH(QString, errorText);
    MadeUpMachine machine;
    fakes::FakeProcessRunner smartctl;
    smartctl.answers.push_back({{"-n", "standby", "-a", "/dev/sda"}, output, exitCode});
    platform::ScopedDisks useDisks(&machine.disks);
    platform::ScopedProcesses useRunner(&smartctl);

    const NotifierSmartRun run = RunSmartctl(number, 5000);
    QCOMPARE(run.errorText, errorText);
    QCOMPARE(run.text.isEmpty(), !hasData);
    QCOMPARE(run.asleep, errorText == QLatin1String(monitor::kSmartAsleepText));
    if (hasData) {
        QCOMPARE(run.text, output);
        QCOMPARE(run.exitCode, exitCode);
        QCOMPARE(int(smartctl.calls.size()), 1);
        QCOMPARE(smartctl.calls[0].timeoutMs, 5000);
    }
}

void TestNotifierDisks::sleepingDiskSequences_data()
{
    // One letter a run: A awake (31 C), a awake (45 C, a new report),
    // S asleep, F the open refused; what each run gives: its report's
    // temperature, "-" none, and "z" when marked asleep.
    QTest::addColumn<QString>("states");
    QTest::addColumn<QString>("given");
    QTest::newRow("awake, asleep, awake") << "ASa" << "31 31z 45";
    QTest::newRow("asleep from the start") << "SSA" << "- - 31";
    QTest::newRow("long sleep keeps the last report") << "AaSSSS" << "31 45 45z 45z 45z 45z";
    QTest::newRow("a refused open forgets it") << "AFS" << "31 - -";
}

void TestNotifierDisks::sleepingDiskSequences()
{
    QFETCH(QString, states);
    QFETCH(QString, given);
    MadeUpMachine machine;
    fakes::FakeProcessRunner smartctl;
    platform::ScopedDisks useDisks(&machine.disks);
    platform::ScopedProcesses useRunner(&smartctl);
    const QStringList arguments{"-n", "standby", "-a", "/dev/sda"};
    QByteArray hotter = ReadSmartFixture(QStringLiteral("ata_hdd_a.txt"));
    hotter.replace("-       31 (Min/Max 31/31)", "-       45 (Min/Max 31/45)");
    QStringList runs;
    for (const QChar state : states) {
        if (state == QLatin1Char('A'))
            smartctl.QueueAnswer({arguments, ReadSmartFixture(QStringLiteral("ata_hdd_a.txt")), 0});
        else if (state == QLatin1Char('a'))
            smartctl.QueueAnswer({arguments, hotter, 0});
        else if (state == QLatin1Char('S'))
            smartctl.QueueAnswer({arguments, ReadSmartFixture(QStringLiteral("ata_standby.txt")), 2});
        else
            smartctl.QueueAnswer(
                {arguments, "smartctl 7.3\n\nSmartctl open device: /dev/sda failed: Permission denied\n", 2});
        const NotifierSmartRun run = RunSmartctl(QStringLiteral("0"), 5000);
        QCOMPARE(run.asleep, state == QLatin1Char('S'));
        QString figure = QStringLiteral("-");
        if (!run.text.isEmpty()) {
            figure = ParseSmartTemperature(run.text);
            QCOMPARE(run.exitCode, 0);
            QVERIFY(run.errorText.isEmpty());
        }
        runs << figure + (run.asleep && !run.text.isEmpty() ? QStringLiteral("z") : QString());
    }
    QCOMPARE(runs.join(QLatin1Char(' ')), given);
    // Every run left a sleeping disk asleep.
    for (const auto &call : smartctl.calls)
        QCOMPARE(call.arguments, arguments);
}

// The drive monitor's clone page names its source disks by the same rule:
// its list, built over the same disks, holds the notifier's model for each.
void TestNotifierDisks::cloneRequestMatchesSourceList()
{
    QTemporaryDir images;
    fakes::FakeDiskEnumerator disks;
    fakes::FakeProcessRunner smartctl;
    const QList<QByteArray> reports{ReadSmartFixture(QStringLiteral("nvme_a.txt")),
                                    ReportWithModel("Zürich  \"Q\"   Disk 1"), QByteArray()};
    for (int i = 0; i < reports.size(); ++i) {
        // Disk images under names no real disk of this machine has.
        const QString node = images.filePath(QStringLiteral("sdzq%1").arg(i));
        QFile file(node);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(8 << 20));
        disks.nodes[i] = node;
        if (!reports[i].isEmpty())
            smartctl.answers.push_back({{"-a", node}, reports[i], 0});
    }
    fakes::FakeVolumeEnumerator volumes;
    fakes::FakeSmartQuery ata;
    platform::ScopedDisks useDisks(&disks);
    platform::ScopedVolumes useVolumes(&volumes);
    platform::ScopedSmart useAta(&ata);
    platform::ScopedProcesses useRunner(&smartctl);

    {
        CCreateDiskDriveList builder;
        builder.CreateDriveList();
    }
    monitor::CollectPhysicalDisks();
    QStringList sourceEntries;
    for (const Drive *drive = gApp.DriveList; drive; drive = drive->Next) {
        if (drive->Kind == DriveKindFixedDisk || drive->Kind == DriveKindRemovableDisk)
            sourceEntries << CloneListEntryOf(drive).text.remove(QLatin1Char(' '));
    }
    QCOMPARE(sourceEntries.size(), 3);
    QStringList requested;
    for (int i = 0; i < 3; ++i)
        requested << GetDiskModel(QString::number(i)).remove(QLatin1Char(' '));
    QCOMPARE(requested, sourceEntries);
    QCOMPARE(requested, (QStringList{"QEMUNVMeCtrl", "Zürich\"Q\"Disk1", "DiskDrive2"}));
    FreeGlobalDriveList();
    monitor::DiskInfos().clear();
}

QTEST_MAIN(TestNotifierDisks)
#include "tst_notifier_disks.moc"
