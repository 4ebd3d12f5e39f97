// The drive monitor's disk lists: the texts and values of the drive bar's
// and the clone page's entries by what is known of each disk, the names and
// size texts written into the disk nodes, the boot disk's detection during
// the fill, and which disk an entry makes current.
#include "drive_monitor/mainwindow/DriveLists.h"

#include "core/GlobalApp.h"
#include "disk/DriveList.h"
#include "disk/DriveRecords.h"
#include "drive_monitor/MonitorState.h"
#include "drive_monitor/diskinfo/BootDisk.h"
#include "drive_monitor/diskinfo/DiskInfo.h"
#include "platform/Platform.h"
#include "FakePlatform.h"
#include "FakeSysfs.h"

#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A disk node as the start-up load leaves it.
Drive *AddDisk(quint8 kind, int index, const QString &sizeText, const QString &identityModel = {},
               const QString &identitySerial = {}, bool identity = true)
{
    // The node's id and the record's drive number are both 128 plus the index, so index 2 gives
    // 130, the value that the entry tests expect as item data.
    Drive *drive = NewDrive(kind);
    drive->Id = quint16(128 + index);
    DiskRecord *disk = drive->Disk();
    disk->DriveNumber = quint8(128 + index);
    disk->SetSizeText(sizeText);
    // With `identity` false the record keeps whatever identity NewDrive gave it, which lets a test
    // fill the lists for a disk without one.
    if (identity) {
        disk->Identity = NewDiskIdentity();
        disk->Identity->SetModel(identityModel);
        disk->Identity->SetSerial(identitySerial);
    }
    // Appending keeps the order of the calls, and that order decides the order of the list
    // entries. The global list holds the node from here on, and init() empties that list, so the
    // returned pointer is for use within one test.
    AppendDrive(drive);
    return drive;
}

// Index is the plain disk index and DiskNumber is 128 higher, the same offset as in AddDisk, so
// Facts(2, ...) describes the disk made by AddDisk(kind, 2, ...). The Status is "OK" for every
// record made here.
monitor::DiskInfoRecord Facts(int index, const QString &model, const QString &serial, const QString &wmicModel = {})
{
    monitor::DiskInfoRecord record;
    record.Index = index;
    record.DiskNumber = 128 + index;
    record.Model = model;
    record.SerialNumber = serial;
    record.WmicModel = wmicModel;
    record.Status = QStringLiteral("OK");
    return record;
}

// Stands in for the window's widgets: three combo boxes and the two maps from an entry's index to
// a drive id.
struct Lists
{
    QComboBox bar, source, destination;
    QHash<int, int> ids, cloneIds;
    // Hands out the addresses of the members, so the object has to stay in place and outlive the
    // fill that writes through them.
    DriveListTargets Targets() { return {&bar, &source, &destination, &ids, &cloneIds}; }
};

} // namespace

// Each test builds disk nodes in the global list, puts matching records in DiskInfos(), runs
// FillDriveLists on its own combo boxes and compares the entries, maps, nodes and global
// selection. All that state outlives a test, which is why init() resets it.
class TestMonitorDriveLists : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each data row, so one row's
    // nodes and facts don't reach the next.
    void init()
    {
        FreeGlobalDriveList();
        monitor::DiskInfos().clear();
        // The fills below look at the made-up machine only where they say so.
        monitor::BootDisk() = {};
        // Marked as found, the boot disk isn't searched for by the fills. bootDiskDuringFill()
        // takes the mark off again to see the search happen.
        monitor::BootDisk().BootDiskFound = true;
        gMonitor.SelectedSizeText.clear();
    }
    // init() clears only ahead of a test, so the nodes of the last one are freed here.
    void cleanupTestCase() { FreeGlobalDriveList(); }
    void entryTexts_data();
    void entryTexts();
    void listsAndNodes();
    void onlyRemovableDisks();
    void bootDiskDuringFill();
    void selectDriveOfEntry();
};

// Each row describes one disk with index 2, hence 128 + 2 = 130 as its id. The columns separate
// what the bar shows, what the source entry shows and what is written to the node as its name.
void TestMonitorDriveLists::entryTexts_data()
{
    QTest::addColumn<bool>("fixed");
    QTest::addColumn<bool>("hasFacts");
    QTest::addColumn<QStringList>("facts");    // smartctl model, serial, disk table model
    QTest::addColumn<QStringList>("identity"); // the node's identity model and serial
    QTest::addColumn<QString>("bar");
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("data");
    QTest::addColumn<QString>("displayName");
    QTest::addColumn<int>("sourceData"); // of the clone page's source entry
    QTest::addColumn<QString>("node");   // the enumeration's node of the disk, empty for none

    // With everything known the bar joins smartctl's model, its serial and the size, while the
    // source entry has the model alone. The display name comes from the node's identity instead,
    // as "model (serial)".
    QTest::newRow("fixed disk") << true << true << QStringList{"WDC WD5000", "WX41A", "WDC"}
                                << QStringList{"WDC ident", "ID1"} << "WDC WD5000 | WX41A | 465.76 GB" << "WDC WD5000"
                                << 130 << "WDC ident (ID1)" << 130 << "";
    // The identity's model and serial step in for the missing ones. The disk table's "WDC" is
    // given too, yet doesn't appear: for a fixed disk the identity goes first.
    QTest::newRow("fixed disk without model and serial")
        << true << true << QStringList{"", "", "WDC"} << QStringList{"WDC ident", "ID1"} << "WDC ident | ID1 | 465.76 GB"
        << "WDC ident" << 130 << "WDC ident (ID1)" << 130 << "";
    // The two lists differ here: the bar puts "Disk Drive 2" in the model's place, the source
    // entry takes the serial. The display name begins with a blank, as the empty model is joined
    // untrimmed.
    QTest::newRow("fixed disk with only an identity serial")
        << true << true << QStringList{"", "", ""} << QStringList{"", "ID1"} << "Disk Drive 2 | ID1 | 465.76 GB" << "ID1" << 130
        << " (ID1)" << 130 << "";
    // An unknown serial drops its whole field, so the bar reads "Disk Drive 2 | 465.76 GB" with no
    // empty field between two bars.
    QTest::newRow("fixed disk known by nothing")
        << true << true << QStringList{"", "", ""} << QStringList{"", ""} << "Disk Drive 2 | 465.76 GB" << "Disk Drive 2"
        << 130 << " ()" << 130 << "";
    // A removable disk goes by the disk table's model; smartctl's "Ultra" and "S1" are ignored,
    // and no size is added. Its display name is a fixed text.
    QTest::newRow("removable disk with a model")
        << false << true << QStringList{"Ultra", "S1", "SanDisk Cruzer"} << QStringList{"", ""} << "SanDisk Cruzer"
        << "SanDisk Cruzer" << 130 << "Removable Drive" << 130 << "";
    QTest::newRow("removable disk without a model")
        << false << true << QStringList{"Ultra", "S1", ""} << QStringList{"", ""} << "Disk Drive 2" << "Disk Drive 2"
        << 130 << "Removable Drive" << 130 << "";
    // A loop disk: no model, serial or identity; never empty fields
    // between bars, its device name instead.
    QTest::newRow("loop disk") << true << true << QStringList{"", "", ""} << QStringList{"", ""}
                               << "loop0 | 465.76 GB" << "Disk Drive 2" << 130 << " ()" << 130 << "/dev/loop0";
    // Without facts the source entry still names the disk by its number.
    QTest::newRow("fixed disk without disk facts")
        << true << false << QStringList{"", "", ""} << QStringList{"WDC ident", "ID1"} << "" << "Disk Drive 2"
        << 0 << "WDC ident (ID1)" << 130 << "";
    // The bar still gets an entry, but one with an empty text whose data reads as 0, while the
    // source entry keeps both the numbered name and the id 130.
    QTest::newRow("removable disk without disk facts")
        << false << false << QStringList{"", "", ""} << QStringList{"", ""} << "" << "Disk Drive 2" << 0
        << "Removable Drive" << 130 << "";
}

// Runs one row: builds the disk, fills the lists and checks the single entry in each, then the
// texts written back to the node and the selection.
void TestMonitorDriveLists::entryTexts()
{
    QFETCH(bool, fixed);
    QFETCH(bool, hasFacts);
    QFETCH(QStringList, facts);
    QFETCH(QStringList, identity);
    QFETCH(QString, node);
    // Declared ahead of the scope that installs it, so it is destroyed after the scope has ended.
    fakes::FakeDiskEnumerator disks;
    if (!node.isEmpty())
        disks.nodes[2] = node;
    platform::ScopedDisks scope(&disks);

    Drive *drive = AddDisk(fixed ? DriveKindFixedDisk : DriveKindRemovableDisk, 2, QStringLiteral("465.76 GB"),
                           identity[0], identity[1]);
    // The record's index equals the node's index, which is what ties the facts to the disk.
    if (hasFacts)
        monitor::DiskInfos().push_back(Facts(2, facts[0], facts[1], facts[2]));
    Lists lists;
    FillDriveLists(lists.Targets());

    QCOMPARE(lists.bar.count(), 1);
    QCOMPARE(lists.source.count(), 1);
    // QTEST compares with the column of that name in the current row.
    QTEST(lists.bar.itemText(0), "bar");
    QTEST(lists.source.itemText(0), "source");
    QTEST(lists.bar.itemData(0, Qt::UserRole).toInt(), "data");
    QTEST(lists.source.itemData(0, Qt::UserRole).toInt(), "sourceData");
    QTEST(drive->GetDisplayName(), "displayName");
    // The length is kept in bytes of UTF-16, two for each character: "WDC ident (ID1)" has 15
    // characters and so gives 30.
    QCOMPARE(int(drive->DisplayNameBytes), drive->GetDisplayName().size() * 2);
    QCOMPARE(drive->GetSizeText(), QStringLiteral("465.76 GB"));
    // Only a fixed disk with facts becomes current during the fill.
    QCOMPARE(gApp.SelectedDrive == drive, fixed && hasFacts);
    QCOMPARE(gMonitor.SelectedSizeText, fixed && hasFacts ? QStringLiteral("465.76 GB") : QString());
}

// The disks are added with the indexes 0, 3 and 1, so an entry's position and its disk's index
// differ and a mix-up of the two would show.
void TestMonitorDriveLists::listsAndNodes()
{
    // Disks, then a volume node the lists leave out, in list order.
    AddDisk(DriveKindFixedDisk, 0, QStringLiteral("20.00 GB"), QStringLiteral("A"), QStringLiteral("1"));
    // No identity at all: the fill has to cope with a disk record that lacks one.
    AddDisk(DriveKindRemovableDisk, 3, QStringLiteral("7.45 GB"), {}, {}, false);
    Drive *volume = NewDrive(DriveKindVolume);
    volume->Id = 257;
    AppendDrive(volume);
    AddDisk(DriveKindFixedDisk, 1, QStringLiteral("100.00 MB"), QStringLiteral("B"), QStringLiteral("2"));
    monitor::DiskInfos() = {Facts(0, QStringLiteral("Disk A"), QStringLiteral("S-A")),
                            Facts(3, {}, {}, QStringLiteral("Stick")),
                            Facts(1, QStringLiteral("Disk B"), QStringLiteral("S-B"))};

    Lists lists;
    // Whatever the last fill left goes.
    lists.bar.addItem(QStringLiteral("old"));
    lists.destination.addItem(QStringLiteral("old"));
    // Key 7 lies beyond the three new entries, so it would survive a fill that only overwrote
    // keys. The comparison of the whole map below would then fail.
    lists.ids.insert(7, 999);
    lists.cloneIds.insert(7, 999);
    FillDriveLists(lists.Targets());

    const QStringList bar{lists.bar.itemText(0), lists.bar.itemText(1), lists.bar.itemText(2)};
    QCOMPARE(lists.bar.count(), 3);
    QCOMPARE(bar, QStringList({"Disk A | S-A | 20.00 GB", "Stick", "Disk B | S-B | 100.00 MB"}));
    QCOMPARE(lists.source.itemText(2), QStringLiteral("Disk B"));
    // Entry 1 leads to 128 + 3 = 131 and entry 2 to 128 + 1 = 129. The volume between them takes
    // up no entry number.
    const QHash<int, int> ids{{0, 128}, {1, 131}, {2, 129}};
    QCOMPARE(lists.ids, ids);
    QCOMPARE(lists.cloneIds, ids);
    QCOMPARE(lists.destination.count(), 1);
    QCOMPARE(lists.destination.itemText(0), QStringLiteral("Select Destination"));
    // The prompt carries no drive id, which tells it apart from an entry that stands for a disk.
    QVERIFY(!lists.destination.itemData(0, Qt::UserRole).isValid());
    QCOMPARE(gMonitor.SelectDestinationText, QStringLiteral("Select Destination"));
    // The last fixed disk with facts is current after the fill.
    QCOMPARE(gApp.SelectedDrive->Id, quint16(129));
    QCOMPARE(gMonitor.SelectedSizeText, QStringLiteral("100.00 MB"));
    QCOMPARE(volume->GetDisplayName(), QString());
}

// A removable disk gets its entry but doesn't become current, so the selection and the size text
// have to come through the fill unchanged.
void TestMonitorDriveLists::onlyRemovableDisks()
{
    AddDisk(DriveKindRemovableDisk, 0, QStringLiteral("7.45 GB"));
    monitor::DiskInfos() = {Facts(0, {}, {}, QStringLiteral("Stick"))};
    gMonitor.SelectedSizeText = QStringLiteral("earlier");
    gApp.SelectedDrive = nullptr;
    Lists lists;
    FillDriveLists(lists.Targets());
    QCOMPARE(lists.bar.itemText(0), QStringLiteral("Stick"));
    QCOMPARE(gMonitor.SelectedSizeText, QStringLiteral("earlier"));
    QVERIFY(!gApp.SelectedDrive);
}

// The global drive list is empty in this test, so the search for the boot disk doesn't depend on
// any disk node. It goes from the mount line's device number to the partition and its disk, and
// from there to the rotational file.
void TestMonitorDriveLists::bootDiskDuringFill()
{
    // "/" on sdb1 of a made-up machine whose sdb spins.
    QTemporaryDir sys;
    fakes::FakeSysfs sysfs(sys.path());
    const QString sdb = sysfs.AddDisk(fakes::FakeDisk(QStringLiteral("sdb"), false, false));
    // The numbers 8 and 17 have to agree with the "8:17" of the mount line below, as they link "/"
    // to this partition.
    sysfs.AddPartition(sdb, QStringLiteral("sdb1"), 8, 17);
    QFile rotational(sdb + QStringLiteral("/queue/rotational"));
    QVERIFY(rotational.open(QIODevice::WriteOnly));
    rotational.write("1\n");
    rotational.close();
    fakes::FakeDiskEnumerator disks;
    disks.nodes[0] = QStringLiteral("/dev/sdb");
    platform::ScopedDisks scope(&disks);
    const BootDiskSources boot{"22 1 8:17 / / rw - ext4 /dev/sdb1 rw\n", sys.path()};

    // Takes off the mark set by init(), without which the fill wouldn't look.
    monitor::BootDisk() = {};
    Lists lists;
    FillDriveLists(lists.Targets(), boot);
    QVERIFY(monitor::BootDisk().BootDiskFound);
    QVERIFY(monitor::BootDisk().BootDiskIsHdd);
    // Found once: later fills leave the media type alone.
    QVERIFY(rotational.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A second search would now read 0, a disk that doesn't spin, and turn BootDiskIsHdd false.
    // The check after the next fill relies on that difference.
    rotational.write("0\n");
    rotational.close();
    FillDriveLists(lists.Targets(), boot);
    QVERIFY(monitor::BootDisk().BootDiskIsHdd);
}

// Follows an entry through a map to an id and from there to a disk node, for one entry that works
// and three that don't.
void TestMonitorDriveLists::selectDriveOfEntry()
{
    Drive *first = AddDisk(DriveKindFixedDisk, 0, QStringLiteral("20.00 GB"));
    Drive *volume = NewDrive(DriveKindVolume);
    volume->Id = 129; // a volume node never counts, even with a disk's id
    AppendDrive(volume);
    monitor::DiskInfos() = {Facts(0, QStringLiteral("A"), QStringLiteral("1"))};
    Lists lists;
    FillDriveLists(lists.Targets());

    // Made by hand, as the fill wouldn't map an entry to a volume: entry 1 leads to 129, which
    // only the volume node has.
    const QHash<int, int> ids{{0, 128}, {1, 129}};
    gMonitor.SelectedSizeText = QStringLiteral("earlier");
    SelectDriveOfEntry(ids, 0);
    QCOMPARE(gApp.SelectedDrive, first);
    QCOMPARE(gMonitor.SelectedSizeText, QStringLiteral("20.00 GB"));
    // Entry 1 finds an id but no disk, and 5 and -1 aren't in the map. In each case the current
    // drive becomes null while the size text stays as it was.
    for (int entry : {1, 5, -1}) {
        gMonitor.SelectedSizeText = QStringLiteral("earlier");
        SelectDriveOfEntry(ids, entry);
        QVERIFY(!gApp.SelectedDrive);
        QCOMPARE(gMonitor.SelectedSizeText, QStringLiteral("earlier"));
    }
}

QTEST_MAIN(TestMonitorDriveLists)
#include "tst_monitor_drive_lists.moc"
