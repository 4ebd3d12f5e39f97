// Where a disk image goes: the proposed name, the suffix and length rules
// of the chosen path, and the checks that the destination is not on the
// source's storage and has room for the segment, first against a fake of
// the system's answers, then once against a real partitioned loop device.
#include "VolumeIds.h"
#include "CreateImageFixture.h"

#include "disk/DriveRecords.h"
#include "saving/SaveDestination.h"
#include "tests/support/CloneLoopDevices.h"
#include "ui/setup/DriveTileBuilder.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <unistd.h>

namespace {

// The storage each destination lies on, by folder: a partition's folder
// names its whole disk, so a partition overlaps its disk.
struct FakeStorage
{
    // Keys carry no trailing slash, since the probe appends one before comparing; values are
    // device nodes such as /dev/sdz.
    QMap<QString, QString> diskOfFolder;
    quint64 free = 0;
    QStringList askedSources;
    QStringList askedFree;

    // Both closures hold a pointer to this object, so the fake must stay where it is for as long
    // as the page may call the probe. Every question is logged before it is answered, which lets a
    // test check what was asked and how often.
    DestinationProbe Probe()
    {
        DestinationProbe probe;
        probe.overlapsSource = [this](const QString &destination, const QString &source) {
            askedSources << source;
            // The added slash keeps a folder from matching a longer sibling name: "/mnt/data"
            // covers "/mnt/data/x.img" but not "/mnt/data2/x.img". The first match in key order
            // decides, so with nested folders the outer one would win.
            for (auto it = diskOfFolder.cbegin(); it != diskOfFolder.cend(); ++it)
                if (destination.startsWith(it.key() + QLatin1Char('/')))
                    return it.value() == source;
            // A destination under no listed folder overlaps nothing, so a test that leaves the map
            // empty passes this check.
            return false;
        };
        probe.freeBytes = [this](const QString &destination) {
            askedFree << destination;
            return free;
        };
        return probe;
    }
};

// Unmounts what a test mounted, however the test ends.
struct MountGuard
{
    // Stays empty until the mount has succeeded, so the destructor does not unmount a folder that
    // was never mounted.
    QString point;
    // Also runs when a failed QVERIFY returns early from the test. The guard has to be declared
    // after the loop device and the temporary folder: locals are destroyed in reverse order, so
    // the unmount comes first.
    ~MountGuard()
    {
        if (!point.isEmpty())
            RunProgram(QStringLiteral("umount"), {point});
    }
};

} // namespace

// QObject has to be the first base, as moc requires.
class TestImageDestination : public QObject, private CreateImageFixture
{
    Q_OBJECT

private slots:
    void initTestCase() { StartFixture(); }
    void cleanupTestCase() { EndFixture(); }
    // Qt Test runs this after every data row too, so a device node one row registers for disk 0 is
    // gone before the next row starts.
    void cleanup()
    {
        m_noDisks.nodes.clear();
        ResetState();
    }

    void suffix_data();
    void suffix();
    void proposedName_data();
    void proposedName();
    void chosenPath_data();
    void chosenPath();
    void rules_data();
    void rules();
    void realLoopDevice();
};

// The rows pin down that only an exact, lower-case ".img" at the very end of the path counts as
// the suffix; in all other cases it is appended, even after ".IMG".
void TestImageDestination::suffix_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("path");
    QTest::newRow("no suffix") << "/tmp/backup" << "/tmp/backup.img";
    QTest::newRow("upper case is another suffix") << "/tmp/backup.IMG" << "/tmp/backup.IMG.img";
    QTest::newRow(".img inside the name") << "/tmp/x.img.old" << "/tmp/x.img.old.img";
    QTest::newRow(".img in a folder") << "/tmp/a.img/x" << "/tmp/a.img/x.img";
    QTest::newRow("already .img") << "/tmp/x.img" << "/tmp/x.img";
}

void TestImageDestination::suffix()
{
    QFETCH(QString, chosen);
    QFETCH(QString, path);
    QCOMPARE(WithImageSuffix(chosen), path);
}

void TestImageDestination::proposedName_data()
{
    QTest::addColumn<int>("source"); // 0 NTFS volume, 1 BitLocker volume, 2 disk
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("pattern");
    // Must be the same moment as the one in proposedName(), because the patterns are built from
    // it.
    const QDateTime now(QDate(2026, 3, 7), QTime(21, 4, 9));
    // Gives " ,Sat Mar 7 2026 21-04-09" for English day and month names: the colons of the time
    // become hyphens. The text is escaped because it goes into a regular expression, and "$" rules
    // out anything after the time.
    const QString english = QRegularExpression::escape(" ," + now.date().toString(Qt::TextDate) + " "
                                                       + now.time().toString(Qt::TextDate).replace(':', '-'))
                            + "$";
    QTest::newRow("volume") << 0 << int(LanguageEN) << "^DATA \\(mntdata\\) NTFS, 1\\.00 GB" + english;
    // 1073741824 bytes is 2^30, the 1.00 GB of the row above. Here the expected size text comes
    // from FormatSize, so it follows that formatter.
    QTest::newRow("BitLocker volume")
        << 1 << int(LanguageEN)
        << "^DATA \\(mntdata\\) BitLocker, " + QRegularExpression::escape(GlobalApp::FormatSize(1073741824)) + english;
    QTest::newRow("disk") << 2 << int(LanguageEN) << "^WDC WD10EZEX \\(WD-1234\\)" + english;
    // The Japanese form puts the year first and uses a 12-hour clock, so 21:04:09 reads "PM
    // 09-04-09".
    QTest::newRow("Japanese") << 0 << int(LanguageJA)
                              << "^DATA \\(mntdata\\) NTFS, 1\\.00 GB , 2026 Mar 07 PM 09-04-09$";
}

void TestImageDestination::proposedName()
{
    QFETCH(int, source);
    QFETCH(int, language);
    QFETCH(QString, pattern);
    TestVolume v;
    v.bitLocker = source == 1 ? 1 : 0;
    v.root = QStringLiteral("/mnt/data");
    Drive *volume = AddVolume(v);
    volume->Volume()->SetFsName(QStringLiteral("NTFS"));
    Drive *disk = AddDisk(TestDisk());
    auto page = Page(); // names the drives
    const QDateTime now(QDate(2026, 3, 7), QTime(21, 4, 9));
    const QString name = ProposedImageName(source == 2 ? *disk : *volume, now, language);
    QVERIFY2(QRegularExpression(pattern).match(name).hasMatch(), qPrintable(name));
    QVERIFY(!name.contains(':'));
    QVERIFY(!name.contains('/'));
}

void TestImageDestination::chosenPath_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("message"); // empty: none
    // The folder has 12 characters, so the name below gets 128 - 12 - 4 = 112 letters, and the
    // path reaches 12 + 112 + 4 = 128 once ".img" is added. The limit therefore covers the whole
    // path with its suffix, not the file name alone.
    const QString folder = QStringLiteral("/tmp/images/");
    // 128 characters with the suffix, and one more.
    const QString fits = folder + QString(128 - folder.size() - 4, 'n');
    QTest::newRow("backup") << folder + "backup" << folder + "backup.img" << "";
    QTest::newRow("blanks around") << "  " + folder + "x.img  " << folder + "x.img" << "";
    QTest::newRow("cancelled") << "" << "" << "";
    QTest::newRow("no file name") << folder << "" << "";
    QTest::newRow("128 characters") << fits << fits + ".img" << "";
    QTest::newRow("129 characters") << fits + "n" << ""
                                    << "Check File Path\nExceeded limit of file name or file location.";
}

void TestImageDestination::chosenPath()
{
    QFETCH(QString, chosen);
    QFETCH(QString, result);
    QFETCH(QString, message);
    TestDisk d;
    AddDisk(d);
    auto page = Page();
    FakeStorage storage;
    // 1 PiB free and no folder mapped to a disk: the storage checks have no ground to refuse, so
    // the path rules decide each row.
    storage.free = quint64(1) << 50;
    page->m_destinationProbe = storage.Probe();
    QString proposed;
    // Stands in for the file dialog: it keeps the path the page proposes and returns the row's
    // choice, an empty string being a cancelled dialog.
    page->m_askImagePath = [&](QWidget *, const QString &path) {
        proposed = path;
        return chosen;
    };
    // The click makes the disk the selected drive, so it has to come before the destination is
    // asked for.
    QTest::mouseClick(ListTileWithId(page->m_pPhysicalDisksList, d.id), Qt::LeftButton);
    QString shown;
    // The answer must be armed before the call below, which does not return until its message
    // dialog is closed.
    if (!message.isEmpty())
        AnswerNextDialog(QStringLiteral("OkButton"), [&shown](QWidget *dialog) { shown = DialogTexts(dialog); });
    QCOMPARE(page->GetImageDestinationPath(), result);
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    QCOMPARE(QFileInfo(proposed).absolutePath(), QDir(desktop).absolutePath());
    // Only the start is compared, because the rest of the name holds the current time.
    QVERIFY(QFileInfo(proposed).fileName().startsWith("WDC WD10EZEX (WD-1234) ,"));
    QVERIFY(!QFileInfo(proposed).fileName().contains(':'));
    for (const QString &line : message.split('\n', Qt::SkipEmptyParts))
        QVERIFY2(shown.contains(line), qPrintable(shown));
    if (message.isEmpty())
        QVERIFY(!QApplication::activeModalWidget());
    // The checks ran on the path that is returned, and only then.
    QCOMPARE(storage.askedFree, result.isEmpty() ? QStringList() : QStringList{result});
    QCOMPARE(gApp.SelectedDrive->Id, d.id);
}

void TestImageDestination::rules_data()
{
    QTest::addColumn<int>("source");      // 0 volume on disk 0, 1 disk 0
    QTest::addColumn<int>("sectorUnits"); // the source's sector size in 512-byte units
    QTest::addColumn<qint64>("sectors");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<qint64>("freeBytes");
    QTest::addColumn<QString>("title"); // empty: accepted
    QTest::addColumn<qint64>("required");
    const qint64 big = 5000000000; // more than 32 bits of sectors
    QTest::newRow("room to spare") << 0 << 1 << qint64(1000) << "/mnt/other/x.img" << (qint64(1) << 40) << "" << qint64(512000);
    QTest::newRow("just enough") << 0 << 1 << qint64(1000) << "/mnt/other/x.img" << qint64(512000) << "" << qint64(512000);
    // 1000 sectors of 512 bytes need 512000 bytes. Together with the row above, which has exactly
    // that much and is accepted, this fixes the limit to the byte.
    QTest::newRow("one byte short") << 0 << 1 << qint64(1000) << "/mnt/other/x.img" << qint64(511999)
                                    << "Insufficient Space" << qint64(512000);
    // 8 units of 512 bytes make a 4096-byte sector, so 1000 sectors need 4096000 bytes. Counting
    // 512 bytes per sector would ask for 512000 and wrongly accept the row.
    QTest::newRow("4096-byte sectors") << 0 << 8 << qint64(1000) << "/mnt/other/x.img" << qint64(4095999)
                                       << "Insufficient Space" << qint64(4096000);
    // The need is 5000000000 * 512 = 2560000000000 bytes, one more than is free. A count cut to 32
    // bits would be 705032704 sectors, about 361 GB, and would pass.
    QTest::newRow("segment past 32 bits") << 1 << 1 << big << "/mnt/other/x.img" << qint64(2559999999999)
                                          << "Insufficient Space" << big * 512;
    // A probe that reports 0 bytes leads to a refusal, not to a skipped check.
    QTest::newRow("free space unknown") << 1 << 1 << qint64(8) << "/mnt/other/x.img" << qint64(0)
                                        << "Insufficient Space" << qint64(4096);
    // In the overlap rows -1 marks a free space that must not be asked for, and the required size
    // is not looked at.
    QTest::newRow("volume onto itself") << 0 << 1 << qint64(8) << "/mnt/data/x.img" << qint64(-1)
                                        << "Invalid Destination" << qint64(0);
    QTest::newRow("volume onto its disk's other partition")
        << 0 << 1 << qint64(8) << "/mnt/sibling/x.img" << qint64(-1) << "Invalid Destination" << qint64(0);
    QTest::newRow("disk onto one of its partitions")
        << 1 << 1 << qint64(8) << "/mnt/data/x.img" << qint64(-1) << "Invalid Destination" << qint64(0);
    QTest::newRow("disk onto another disk") << 1 << 1 << qint64(8) << "/mnt/other/x.img" << qint64(4096) << ""
                                            << qint64(4096);
}

void TestImageDestination::rules()
{
    QFETCH(int, source);
    QFETCH(int, sectorUnits);
    QFETCH(qint64, sectors);
    QFETCH(QString, destination);
    QFETCH(qint64, freeBytes);
    QFETCH(QString, title);
    QFETCH(qint64, required);
    // Gives disk 0 the node that FakeStorage lists for /mnt/data and /mnt/sibling; without it the
    // source could not be matched to those folders.
    m_noDisks.nodes.insert(0, QStringLiteral("/dev/sdz"));
    TestVolume v;
    v.driveNumber = 0x80;
    Drive *volume = AddVolume(v);
    volume->Volume()->SectorUnits = quint32(sectorUnits);
    TestDisk d;
    Drive *disk = AddDisk(d);
    disk->Disk()->SectorUnits = quint32(sectorUnits);
    auto page = Page();
    FakeStorage storage;
    storage.diskOfFolder = {{"/mnt/data", "/dev/sdz"}, {"/mnt/sibling", "/dev/sdz"}, {"/mnt/other", "/dev/sdy"}};
    // Clamped first, since -1 cast to an unsigned type would become an enormous free space.
    storage.free = quint64(qMax<qint64>(0, freeBytes));
    page->m_destinationProbe = storage.Probe();

    QString shown;
    if (!title.isEmpty())
        AnswerNextDialog(QStringLiteral("OkButton"), [&shown](QWidget *dialog) { shown = DialogTexts(dialog); });
    const bool accepted = page->CheckDestinationSpace(page.get(), destination, source ? disk : volume, sectors);
    QCOMPARE(accepted, title.isEmpty());
    // Storage identity: the source is named by its disk's node.
    QCOMPARE(storage.askedSources, QStringList{"/dev/sdz"});
    // The overlap check comes first and ends the matter: after "Invalid Destination" the free
    // space is never asked for, otherwise exactly once.
    QCOMPARE(storage.askedFree.size(), title == "Invalid Destination" ? 0 : 1);
    if (title.isEmpty())
        return;
    QVERIFY2(shown.contains(title), qPrintable(shown));
    if (title == "Insufficient Space") {
        const QString sizes = "Required Space: " + GlobalApp::FormatSizeWithTerabytes(required)
                              + ", Available Space: " + GlobalApp::FormatSizeWithTerabytes(freeBytes);
        QVERIFY2(shown.contains("Insufficient space at selected destination path.\n" + sizes), qPrintable(shown));
    } else {
        QVERIFY2(shown.contains("You are trying to save the image on the same partition."), qPrintable(shown));
    }
    QCOMPARE(gApp.DialogParent, static_cast<QWidget *>(gApp.MainWnd));
}

void TestImageDestination::realLoopDevice()
{
    if (geteuid() != 0)
        QSKIP("attaching and mounting a loop device needs root");
    // Declared before the loop device and the mount guard so that it is destroyed last, when
    // neither needs the folder any longer.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("disk.raw"));
    {
        // The inner block closes the file before sgdisk opens it. 32 MiB is 65536 sectors of 512
        // bytes, the count given to the test disk further down.
        QFile raw(file);
        QVERIFY(raw.open(QIODevice::WriteOnly) && raw.resize(qint64(32) << 20));
    }
    int code = -1;
    QString error;
    // Two partitions of 30720 sectors (15 MiB) each; the sectors left after 63487 hold the backup
    // partition table.
    RunProgram(QStringLiteral("sgdisk"), {"-n", "1:2048:32767", "-n", "2:32768:63487", file}, &code, &error);
    if (code != 0)
        QSKIP(qPrintable("sgdisk could not write the partition table: " + error));
    LoopDevices loops;
    const QString node = loops.Attach(file);
    if (node.isEmpty())
        QSKIP("losetup found no free loop device");
    RunProgram(QStringLiteral("partx"), {"-a", node}, &code, &error);
    // The partition's node can appear some time after partx has returned, so the test waits for it
    // before making the file system.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(node + "p1"), 5000);
    RunProgram(QStringLiteral("mkfs.ext4"),
               QStringList{"-q", "-F", "-L", "sximagedest"} + ExtVolumeIds(QStringLiteral("tst_image_destination p1 ") + file)
                   + QStringList{node + "p1"},
               &code, &error);
    QVERIFY2(code == 0, qPrintable(error));
    const QString mountPoint = dir.filePath(QStringLiteral("p1"));
    QVERIFY(QDir().mkpath(mountPoint));
    MountGuard mounted;
    RunProgram(QStringLiteral("mount"), {node + "p1", mountPoint}, &code, &error);
    QVERIFY2(code == 0, qPrintable(error));
    mounted.point = mountPoint;

    // Ties disk 0 to the real loop device, so the page's own probe compares actual storage.
    m_noDisks.nodes.insert(0, node);
    TestDisk d;
    d.sectors = 65536;
    Drive *disk = AddDisk(d);
    auto page = Page();
    // No fake is installed here: the page must bring both functions itself.
    QVERIFY(page->m_destinationProbe.overlapsSource && page->m_destinationProbe.freeBytes);

    // The disk onto a file in its own first partition.
    QString shown;
    AnswerNextDialog(QStringLiteral("OkButton"), [&shown](QWidget *dialog) { shown = DialogTexts(dialog); });
    QVERIFY(!page->CheckDestinationSpace(page.get(), mountPoint + "/disk.img", disk, 100));
    QVERIFY2(shown.contains("Invalid Destination"), qPrintable(shown));
    // The same segment onto the folder that holds the loop device's file.
    QVERIFY(page->CheckDestinationSpace(page.get(), dir.filePath(QStringLiteral("disk.img")), disk, 100));
    // The check only answers the question; it must not leave a file at the destination.
    QVERIFY(!QFileInfo::exists(mountPoint + "/disk.img"));
}

QTEST_MAIN(TestImageDestination)
#include "tst_image_destination.moc"
