// The purges of the program-wide drive list: which nodes each keeps, the
// head and tail afterwards, appending after a purge, the selection of a
// removed node. Run under AddressSanitizer, the frees show no leak or use
// after free.
#include "core/GlobalApp.h"
#include "disk/DriveList.h"
#include "disk/DrivePurge.h"
#include "disk/DriveRecords.h"

#include <QtTest>

Q_DECLARE_METATYPE(DrivePurge)

namespace {

// A list of nodes with the given kinds, ids 1, 2, ...; "v" after a kind
// marks the node as belonging to an opened virtual-machine image.
void BuildList(const QStringList &nodes)
{
    FreeGlobalDriveList();
    quint16 id = 1;
    for (const QString &node : nodes) {
        const bool virtualMachine = node.endsWith(QLatin1Char('v'));
        Drive *drive = NewDrive(quint8(QString(node).remove(QLatin1Char('v')).toUInt()));
        drive->Id = id++;
        if (virtualMachine && drive->Disk())
            drive->Disk()->VirtualDiskMark = 11;
        if (virtualMachine && drive->Volume())
            drive->Volume()->VirtualVolumeMark = 10;
        if (drive->Kind == DriveKindRebuiltPartition)
            AllocateFatCopies(*drive->Volume(), 4);
        AppendDrive(drive);
    }
}

QList<int> Ids()
{
    QList<int> ids;
    for (Drive *drive = gApp.DriveList; drive; drive = drive->Next)
        ids << drive->Id;
    return ids;
}

} // namespace

class TestDrivePurge : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { FreeGlobalDriveList(); }
    void survivors_data();
    void survivors();
    void appendAfterPurge();
    void selectionOfARemovedNode();
    void imagePathOfARemovedNode();
};

void TestDrivePurge::survivors_data()
{
    QTest::addColumn<QStringList>("nodes");
    QTest::addColumn<DrivePurge>("purge");
    QTest::addColumn<QList<int>>("kept");
    const QStringList mixed{"0", "1", "3", "6"};
    QTest::newRow("transient: disk and volume stay") << mixed << DrivePurge::Transient << QList<int>{1, 2};
    QTest::newRow("image partitions: all four stay") << mixed << DrivePurge::ImagePartitions << QList<int>{1, 2, 3, 4};
    QTest::newRow("scanned source: image stays") << mixed << DrivePurge::ScannedSource << QList<int>{1, 2, 4};
    QTest::newRow("scanned source: marked disk and volume go")
        << QStringList{"0v", "1v", "24v", "4", "1", "6"} << DrivePurge::ScannedSource << QList<int>{4, 5, 6};
    QTest::newRow("marks mean nothing to the other purges")
        << QStringList{"0v", "1v", "2"} << DrivePurge::FoundPartitions << QList<int>{1, 2};
    QTest::newRow("first node removed: head moves on")
        << QStringList{"3", "2", "0", "13", "14", "1"} << DrivePurge::FoundPartitions << QList<int>{3, 6};
    QTest::newRow("every node removed") << QStringList{"2", "3", "13"} << DrivePurge::FoundPartitions << QList<int>{};
    QTest::newRow("empty list") << QStringList{} << DrivePurge::Transient << QList<int>{};
    QTest::newRow("virtual RAID kinds")
        << QStringList{"16", "0", "17", "18", "19", "1", "15", "20"} << DrivePurge::VirtualRaid << QList<int>{2, 6, 7, 8};
    QTest::newRow("transient kinds")
        << QStringList{"2", "3", "6", "7", "9", "10", "13", "14", "4", "16"} << DrivePurge::Transient
        << QList<int>{9, 10};
    QTest::newRow("image sources")
        << QStringList{"6", "1", "7", "9", "10", "13", "0"} << DrivePurge::ImageSources << QList<int>{2, 6, 7};
}

void TestDrivePurge::survivors()
{
    QFETCH(QStringList, nodes);
    QFETCH(DrivePurge, purge);
    QFETCH(QList<int>, kept);
    BuildList(nodes);
    QCOMPARE(PurgeDriveList(purge), nodes.size() - kept.size());
    QCOMPARE(Ids(), kept);
    Drive *last = gApp.DriveList;
    while (last && last->Next)
        last = last->Next;
    QCOMPARE(gApp.DriveListTail, last);
}

void TestDrivePurge::appendAfterPurge()
{
    BuildList({"0", "1", "3", "6"});
    PurgeDriveList(DrivePurge::Transient);
    Drive *added = NewDrive(DriveKindDiskImage);
    added->Id = 9;
    AppendDrive(added);
    QCOMPARE(Ids(), (QList<int>{1, 2, 9}));

    BuildList({"2", "3"});
    PurgeDriveList(DrivePurge::Transient);
    added = NewDrive(DriveKindVolume);
    added->Id = 7;
    AppendDrive(added);
    QCOMPARE(Ids(), QList<int>{7});
}

void TestDrivePurge::selectionOfARemovedNode()
{
    BuildList({"0", "2", "1"});
    gApp.SelectedDrive = gApp.DriveList->Next;
    PurgeDriveList(DrivePurge::FoundPartitions);
    QVERIFY(!gApp.SelectedDrive);
    BuildList({"0", "2", "1"});
    gApp.SelectedDrive = gApp.DriveList;
    PurgeDriveList(DrivePurge::FoundPartitions);
    QCOMPARE(gApp.SelectedDrive, gApp.DriveList);
}

// The image path goes with the image drive it names, and only then.
void TestDrivePurge::imagePathOfARemovedNode()
{
    BuildList({"1", "10", "6"});
    gApp.DriveList->SetImagePath(QStringLiteral("/kept.img"));
    gApp.DriveList->Next->SetImagePath(QStringLiteral("/gone.img"));
    gApp.ImageFilePath = QStringLiteral("/kept.img");
    QCOMPARE(PurgeImageDrives(), 2);
    QCOMPARE(gApp.ImageFilePath, QStringLiteral("/kept.img"));
    QCOMPARE(Ids(), QList<int>{1});

    BuildList({"1", "10", "6"});
    gApp.DriveList->Next->SetImagePath(QStringLiteral("/gone.img"));
    gApp.ImageFilePath = QStringLiteral("/gone.img");
    gApp.SelectedDrive = gApp.DriveList->Next;
    PurgeImageDrives();
    QVERIFY(gApp.ImageFilePath.isEmpty());
    QVERIFY(!gApp.SelectedDrive);
    gApp.ImageFilePath.clear();
}

QTEST_GUILESS_MAIN(TestDrivePurge)
#include "tst_drive_purge.moc"
