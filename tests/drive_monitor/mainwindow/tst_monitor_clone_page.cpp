// The Clone Disk page and its clone flow in the real main window, with the
// page's own worker, on loop devices over the images of
// tests/fixtures/make_clone_disks.sh: a clone clicked through (checked with
// cmp, blkid and fsck.ext4), every start check with the destination's bytes
// unchanged, a stop, unreadable source sectors against ddrescue, the
// remaining-time and ring tables, the lists and details, the language
// change, and pictures of both views and both dialogs. The loop-device
// cases need root and skip otherwise.
#include "drive_monitor/mainwindow/MainWindow.h"

#include "drive_monitor/MonitorStartup.h"
#include "drive_monitor/app/QuestionWidgets.h"
#include "drive_monitor/mainwindow/QRoundProgressBar.h"
#include "drive_monitor/tasks/CloneDiskChecks.h"
#include "drive_monitor/tasks/ThreadDriveClone.h"
#include "platform/FontSubstitutes.h"

#include "CloneLoopDevices.h"
#include "FileBytes.h"
#include "MonitorWindowMachine.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QRegularExpression>
#include <QStandardPaths>

#include <unistd.h>

namespace {

// One disk of the made-up machine: its image, its node and what the disk
// facts call it.
struct CloneDiskSpec
{
    // A leading slash is taken as a full path, "#0" as the image and node of disk 0 in the same
    // list, and anything else as a name in the fixture folder.
    QString image;      // fixture image; copied unless it is the source
    QString model;      // smartctl's model (the entry text)
    // Handed to the loop device only, so it has no effect on a "#" entry or on one that brings its
    // own node.
    int sectorSize = 512;
    // A copy goes into the test's temporary folder, so that what a clone writes does not reach the
    // shared fixture. With false the fixture itself lies behind the node, which suits a source
    // that is only read.
    bool copy = true;
    QString node; // a device already there (the image is behind it)
};

// Joins heading and both message lines with bars, so that one comparison covers the whole notice.
// An empty second line leaves a bar at the end, as in "Clone Disk|The destination /dev/loop3 holds
// the running system.|".
QString InfoText(const InfoDialogClass *info)
{
    return info->HeaderLabel->text() + QLatin1Char('|') + info->label->text() + QLatin1Char('|')
           + info->label_2->text();
}

// The destination entry of a model; -1 when the list has none.
int DestinationEntry(MainWindow &window, const QString &model)
{
    // The match is exact. Entry 0 is the prompt, so the first disk offered is entry 1.
    return window.m_pCloneDisk->DestinationComboBox->findText(model);
}

// Chooses an entry as a user would. QComboBox emits activated() for user input only, not for
// setCurrentIndex(), so the signal is sent by hand after the index is set.
void PickDestination(MainWindow &window, int entry)
{
    QComboBox *list = window.m_pCloneDisk->DestinationComboBox;
    list->setCurrentIndex(entry);
    emit list->activated(entry);
}

// Clone, then Start found by its object name, both clicked.
void ClickCloneAndStart(MainWindow &window)
{
    QTest::mouseClick(window.CloneButton, Qt::LeftButton);
    // Looked up by object name and checked before use, since findChild returns null when the name
    // does not match.
    auto *start = window.m_pCloneWarning->findChild<QPushButton *>(QStringLiteral("StartButton"));
    QVERIFY(start);
    QVERIFY(window.m_pCloneWarning->isVisible());
    QTest::mouseClick(start, Qt::LeftButton);
}

// Asks isHidden() rather than isVisible(): a child of a window that was never shown is not
// visible, yet counts as hidden only if it was hidden itself. Several tests here never show the
// window.
bool SelectionView(CloneDisk *page)
{
    return !page->SourceComboBox->isHidden() && !page->DestinationComboBox->isHidden()
           && page->ProgressLabel->isHidden() && page->TimeLabel->isHidden();
}

} // namespace

// Qt Test runs the slots in the order of their declaration, and a slot with a _data twin once for
// each row. The fixtures are built once for all of them, while machine, loop devices and window
// are locals of the test that needs them. The monitor's globals are shared, so init() and
// cleanup() put them back around each run.
class TestMonitorClonePage : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the tests. A missing tool or a fixture script that cannot work here is kept
    // as a skip reason, not a failure, so that the tests without loop devices still run.
    void initTestCase()
    {
        InitMonitorPictures();
        platform::InstallFontSubstitutes();
        gMonitor.SettingsRegPath = MonitorProductKeyPath();
        m_root = ::geteuid() == 0;
        // Without root no fixture is built. NeedLoops() then skips the cases that would want one.
        if (!m_root)
            return;
        for (const char *tool : {"losetup", "partx", "blkid", "fsck.ext4", "cmp", "sgdisk", "mount", "ddrescue",
                                 "ddrescuelog"}) {
            // The first tool not found ends the set-up and is named in the skip message, so the
            // list must hold the programs that the fixtures and the checks call.
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
                m_skipReason = QStringLiteral("%1 is not installed").arg(QLatin1String(tool));
                return;
            }
        }
        QVERIFY(m_fixtures.isValid());
        // Starts at -1, so that a status never filled in is not taken for success.
        int code = -1;
        QString error;
        RunProgram(QStringLiteral("bash"), {FixtureScript(QStringLiteral("make_clone_disks.sh")), m_fixtures.path()},
                   &code, &error);
        // Status 77 means "cannot be done here": the script's error output becomes the skip
        // reason. Any status but 77 and 0 fails the whole test program, with that output as the
        // message.
        if (code == 77)
            m_skipReason = error.trimmed();
        else
            QVERIFY2(code == 0, qPrintable(error));
    }
    // Runs before each test and each data row, so a value left by the last one, such as the scale
    // of a picture row, does not reach the next window.
    void init()
    {
        gMonitor.Scale = 1.0f;
        // Set before the window is built, which then opens with Clone Disk in front.
        // listsAndDetails() checks that without a click on the button.
        gMonitor.LaunchArgument = QStringLiteral("CloneDisk");
        gMonitor.SetLanguage(QStringLiteral("EN"));
        gMonitor.DiskTaskRunning = false;
        gMonitor.DiskTaskStopRequested = false;
        gMonitor.SelfTestRunning = false;
        MainWindow::CloneSystemFactsSource = nullptr;
    }
    void cleanup()
    {
        MainWindow::CloneSystemFactsSource = nullptr;
        gMonitor.LaunchArgument.clear();
        // Attach() frees the global drive list, so a pointer to a selected drive must not be
        // carried over to the next test.
        gApp.SelectedDrive = nullptr;
    }

    void remainingTime_data();
    void remainingTime();
    void ringValue_data();
    void ringValue();
    void listsAndDetails();
    void startChecks_data();
    void startChecks();
    void cloneThroughThePage();
    void stopByTheUser();
    void unreadableSourceSectors();
    void languageChange();
    void pictures_data();
    void pictures();

private:
    // The machine's disks: node n is disk n; the source is the first.
    bool Attach(const QList<CloneDiskSpec> &specs, Machine &machine, LoopDevices &loops, QTemporaryDir &dir);
    // The FUSE disk as the source (its own node) and a copy of blank64.img
    // as the only destination.
    bool AttachFaultySource(const FaultyLoop &faulty, const QString &model, Machine &machine, LoopDevices &loops,
                            QTemporaryDir &dir);
    bool NeedLoops();
    QString Fixture(const QString &name) const { return m_fixtures.filePath(name); }

    bool m_root = false;
    // Empty when nothing stands in the way, apart from missing root, which m_root tells.
    QString m_skipReason;
    // Holds the built images for the life of the test object. QTemporaryDir deletes the folder
    // with its contents when it is destroyed.
    QTemporaryDir m_fixtures;
    QStringList m_images; // of the last Attach, by disk
};

// Tells whether a loop-device case may go on; the caller returns at once on false. Root is asked
// first, because without it initTestCase() leaves before it could note a reason.
bool TestMonitorClonePage::NeedLoops()
{
    if (!m_root) {
        // The QSKIP macro holds a plain return and does not fit a function that returns bool.
        // qSkip() only records the skip, hence the return after it.
        QTest::qSkip("needs root for loop devices", __FILE__, __LINE__);
        return false;
    }
    if (!m_skipReason.isEmpty()) {
        QTest::qSkip(qPrintable(m_skipReason), __FILE__, __LINE__);
        return false;
    }
    return true;
}

// Replaces the machine's disks by those of the list. Disk n gets its entry in three places that
// must agree: the machine's node and geometry, the global drive list, and the disk facts with
// model and serial number. False means that a copy failed or a node is missing; the disks before
// it stay entered.
bool TestMonitorClonePage::Attach(const QList<CloneDiskSpec> &specs, Machine &machine, LoopDevices &loops,
                                  QTemporaryDir &dir)
{
    // Everything from an earlier set of disks goes first, since cloneThroughThePage() calls this
    // twice on one machine. A window already open must refill its lists afterwards.
    FreeGlobalDriveList();
    monitor::DiskInfos().clear();
    machine.disks.nodes.clear();
    machine.disks.geometry.clear();
    m_images.clear();
    for (int n = 0; n < specs.size(); ++n) {
        const CloneDiskSpec &spec = specs[n];
        // A node of its own, or the node of an earlier disk ("#<n>").
        QString image;
        QString node;
        // "#0" repeats the node of disk 0 under a new disk number. Only earlier disks can be
        // named: for a later one the lookup gives an empty node and the function returns false.
        if (spec.image.startsWith(QLatin1Char('#'))) {
            node = machine.disks.nodes.value(spec.image.mid(1).toInt());
            image = m_images.value(spec.image.mid(1).toInt());
        } else {
            image = spec.image.startsWith(QLatin1Char('/')) ? spec.image : Fixture(spec.image);
            if (spec.copy) {
                // The disk number in the name keeps two copies of one fixture apart. QFile::copy
                // does not overwrite, so a second call needs a fresh folder if disk number and
                // image are the same.
                const QString copy = dir.filePath(QStringLiteral("disk%1-").arg(n) + QFileInfo(image).fileName());
                if (!QFile::copy(image, copy))
                    return false;
                image = copy;
            }
            node = spec.node.isEmpty() ? loops.Attach(image, spec.sectorSize) : spec.node;
        }
        if (node.isEmpty())
            return false;
        // One image for each disk, also for a "#" entry, so that m_images[n] and node n belong
        // together in the checks.
        m_images << image;
        machine.disks.nodes[n] = node;
        machine.disks.geometry[n].valid = true;
        Drive *drive = NewDrive(DriveKindFixedDisk);
        // The same number, 128 + n, goes into Id, DriveNumber and DiskNumber. The second disk, n =
        // 1, is 129 in all three.
        drive->Id = quint16(128 + n);
        DiskRecord *disk = drive->Disk();
        disk->DriveNumber = quint8(128 + n);
        // Counted in units of 512 bytes whatever sector size the loop device has. An image of 96
        // MiB gives 100663296 / 512 = 196608 sectors and the size text "96.00 MB".
        disk->SectorCount = QFileInfo(image).size() / 512;
        disk->SetSizeText(QStringLiteral("%1 MB").arg(double(QFileInfo(image).size()) / 1048576.0, 0, 'f', 2));
        AppendDrive(drive);
        monitor::DiskInfoRecord facts;
        facts.Index = n;
        facts.DiskNumber = 128 + n;
        facts.Model = spec.model;
        facts.SerialNumber = QStringLiteral("CLN%1").arg(n);
        facts.FirmwareVersion = n == 0 ? QStringLiteral("FW1") : QString();
        facts.Status = QStringLiteral("OK");
        monitor::DiskInfos().push_back(facts);
    }
    return true;
}

bool TestMonitorClonePage::AttachFaultySource(const FaultyLoop &faulty, const QString &model, Machine &machine,
                                              LoopDevices &loops, QTemporaryDir &dir)
{
    // The first entry brings its own node, so no loop device is made for it and nothing is copied.
    // The destination is disk 1, and its copy is m_images[1].
    return Attach({{faulty.Image(), model, 512, false, faulty.node},
                   {QStringLiteral("blank64.img"), QStringLiteral("Target"), 512, true, {}}},
                  machine, loops, dir);
}

// ---------------------------------------------------------------------------
// Tables

void TestMonitorClonePage::remainingTime_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    // Zero, a negative value and anything below a full minute show one minute, never none or less.
    QTest::newRow("no estimate") << qint64(0) << "1 minutes";
    QTest::newRow("estimate exceeded") << qint64(-5000) << "1 minutes";
    QTest::newRow("59 999 ms") << qint64(59999) << "1 minutes";
    QTest::newRow("60 000 ms") << qint64(60000) << "1 minutes";
    // Rounded down to whole units: 3599999 / 60000 is 59.99 and shows 59 minutes. One millisecond
    // more changes the unit to hours.
    QTest::newRow("3 599 999 ms") << qint64(3599999) << "59 minutes";
    QTest::newRow("3 600 000 ms") << qint64(3600000) << "1 hours";
    // 7199999 ms lacks one millisecond to two hours and still shows 1 hours. The unit keeps its
    // plural form for one.
    QTest::newRow("7 199 999 ms") << qint64(7199999) << "1 hours";
    QTest::newRow("7 200 000 ms") << qint64(7200000) << "2 hours";
}

void TestMonitorClonePage::remainingTime()
{
    QFETCH(qint64, ms);
    // QTEST compares with the named column of the current row, which is why "text" is not fetched
    // above.
    QTEST(CloneDisk::RemainingTimeText(ms), "text");
}

void TestMonitorClonePage::ringValue_data()
{
    QTest::addColumn<qint64>("position");
    QTest::addColumn<qint64>("sectors");
    QTest::addColumn<int>("value");
    // Percent rounded down: 12345 * 100 / 1000000 is 1.23 and gives 1. In the next row 99.9999
    // gives 99, so the ring does not read 100 while a sector is left.
    QTest::newRow("12 345 of 1 000 000") << qint64(12345) << qint64(1000000) << 1;
    QTest::newRow("999 999 of 1 000 000") << qint64(999999) << qint64(1000000) << 99;
    QTest::newRow("start") << qint64(0) << qint64(1000000) << 0;
    // A source of zero sectors must give 0 and not a division by zero.
    QTest::newRow("no source size") << qint64(5000) << qint64(0) << 0;
    // Both numbers matter for their width: the total, 7813971632, is beyond unsigned 32 bits, and
    // its half, 3906985816, beyond signed 32 bits. A narrower type on the way would not give 50.
    QTest::newRow("a huge disk") << qint64(7813971632LL / 2) << qint64(7813971632LL) << 50;
}

void TestMonitorClonePage::ringValue()
{
    QFETCH(qint64, position);
    QFETCH(qint64, sectors);
    QTEST(CloneDisk::RingValue(position, sectors), "value");
}

// ---------------------------------------------------------------------------
// The choice

void TestMonitorClonePage::listsAndDetails()
{
    // The made-up machine's two disks on image files: nothing is written.
    Machine machine;
    // Built after the machine, so that its lists can be read at once, and destroyed before it.
    MainWindow window;
    CloneDisk *page = window.m_pCloneDisk;
    QCOMPARE(DownButtons(window), QStringLiteral("clone"));
    QCOMPARE(VisiblePage(window), QStringLiteral("CloneDisk"));
    QCOMPARE(page->SourceComboBox->count(), 2);
    QCOMPARE(page->SourceComboBox->itemText(1), QStringLiteral("Samsung SSD 860"));
    QCOMPARE(page->SourceComboBox->itemData(1, Qt::UserRole).toInt(), 129);
    // The prompt first (no row, no data), then every disk but the source.
    QComboBox *destination = page->DestinationComboBox;
    QCOMPARE(destination->count(), 2);
    QCOMPARE(destination->itemText(0), QStringLiteral("Select Destination"));
    QVERIFY(!destination->itemData(0, Qt::UserRole).isValid());
    // The zero size hint is what takes the prompt's row out of the opened list, while the closed
    // box still shows its text.
    QCOMPARE(destination->itemData(0, Qt::SizeHintRole).toSize(), QSize(0, 0));
    QCOMPARE(destination->itemText(1), QStringLiteral("Samsung SSD 860"));
    QCOMPARE(destination->currentIndex(), 0);
    QCOMPARE(page->SerialNuLabel->text(), QStringLiteral("Serial: SER0"));
    QCOMPARE(page->ModelNLbl->text(), QStringLiteral("Model Number\t: WDC WD5000AAKX"));
    QCOMPARE(page->FirmWareLbl->text(), QStringLiteral("Firmware Revision : Not Available"));
    // Size and sector count agree in binary units: 976773168 * 512 = 500107862016 bytes, and that
    // divided by 1024 three times is 465.76.
    QCOMPARE(page->CapacityLbl->text(), QStringLiteral("Capacity\t: 465.76 GB"));
    QCOMPARE(page->SectorLbl->text(), QStringLiteral("Total Sector\t   : 976773168"));
    QCOMPARE(page->CloneSourceSectors, qint64(976773168));
    QVERIFY(page->TargetSLbl->isHidden());

    PickDestination(window, 1);
    QCOMPARE(page->CloneTargetIndex, 1);
    QCOMPARE(page->TargetSLbl->text(), QStringLiteral("Serial: SER1"));
    QCOMPARE(page->TargetCpaLbl->text(), QStringLiteral("Capacity\t: 232.89 GB"));
    for (QLabel *line : {page->TargetSLbl, page->TargetModelLbl, page->TargetFrmLbl, page->TargetCpaLbl,
                         page->TargetSectorLBl})
        QVERIFY(!line->isHidden());
    QVERIFY(page->ExtraLbl->isHidden());
    // The prompt again: the lines go, the next Clone warns.
    PickDestination(window, 0);
    // 0 is the prompt's entry and so stands for "no destination chosen".
    QCOMPARE(page->CloneTargetIndex, 0);
    QVERIFY(page->TargetSLbl->isHidden());

    // A new source: the other disk, the destination back to the prompt.
    PickDestination(window, 1);
    // As in PickDestination(), the index alone would not count as the user's choice; the signal
    // has to follow.
    page->SourceComboBox->setCurrentIndex(1);
    emit page->SourceComboBox->activated(1);
    // The window's own drive list follows the page's source. The old source now appears among the
    // destinations, and the new one leaves them.
    QCOMPARE(window.DriveCombobox->currentIndex(), 1);
    QCOMPARE(destination->itemText(1), QStringLiteral("WDC WD5000AAKX"));
    QCOMPARE(destination->currentIndex(), 0);
    QCOMPARE(page->CloneTargetIndex, 0);
    QVERIFY(page->TargetSLbl->isHidden());

    // Clone without a destination: the destination warning, nothing else.
    QTest::mouseClick(window.CloneButton, Qt::LeftButton);
    QVERIFY(window.m_pDestinitionWarning);
    QVERIFY(window.m_pDestinitionWarning->isVisible());
    QVERIFY(window.m_pDestinitionWarning->isModal());
    QCOMPARE(window.m_pDestinitionWarning->WarningTxtLbl->text(), QStringLiteral("Select target disk."));
    QCOMPARE(window.m_pDestinitionWarning->WarningTxtLbl_2->text(),
             QStringLiteral("Select target disk to start cloning process."));
    QVERIFY(window.m_pCloneWarning->isHidden());
    QTest::mouseClick(window.m_pDestinitionWarning->CloseButton, Qt::LeftButton);
    QVERIFY(window.m_pDestinitionWarning->isHidden());

    // With one: the warning names both, centred and modal; Cancel keeps
    // Clone Disk down.
    PickDestination(window, 1);
    QTest::mouseClick(window.CloneButton, Qt::LeftButton);
    CloneWarning *warning = window.m_pCloneWarning;
    QVERIFY(warning->isVisible());
    QVERIFY(warning->isModal());
    QCOMPARE(warning->SourceNameLbl->text(), QStringLiteral("Source disk:     Samsung SSD 860"));
    QCOMPARE(warning->DestinationNameLbl->text(), QStringLiteral("Destination disk:    WDC WD5000AAKX"));
    const QRect around = window.geometry();
    // Centred over the window, with whole-number halves. A window 900 wide at x = 100 and a dialog
    // 400 wide give x = 100 + 500 / 2 = 350.
    QCOMPARE(warning->pos(), QPoint(around.x() + (around.width() - warning->width()) / 2,
                                    around.y() + (around.height() - warning->height()) / 2));
    QTest::mouseClick(warning->CancelButton, Qt::LeftButton);
    QVERIFY(warning->isHidden());
    QCOMPARE(DownButtons(window), QStringLiteral("clone"));
    QVERIFY(!page->CloneThread()->isRunning());

    // An outcome confirmed while a self-test runs: Scan Disk and the drive
    // list stay held.
    gMonitor.SelfTestRunning = true;
    // Called directly, without a copy before it, because what it gives back depends on the
    // self-test flag. The second call, with the flag down, shows that Scan Disk and the drive list
    // return.
    window.OnFinishDiskCloning();
    QVERIFY(!window.m_pScanDiskButton->isEnabled());
    QVERIFY(!window.DriveCombobox->isEnabled());
    QVERIFY(window.m_pCloneDiskButton->isDown());
    gMonitor.SelfTestRunning = false;
    window.OnFinishDiskCloning();
    QVERIFY(window.m_pScanDiskButton->isEnabled());
    QVERIFY(window.DriveCombobox->isEnabled());
}

void TestMonitorClonePage::startChecks_data()
{
    QTest::addColumn<QString>("destination"); // its image, "#0" for the source's node
    QTest::addColumn<int>("sectorSize");
    QTest::addColumn<QString>("texts");       // %1: the destination's node
    QTest::addColumn<bool>("starts");

    // The first two refusals share this closing line. The others leave it empty, so their expected
    // texts end in a bar.
    const QString different = QStringLiteral("Select different destination disk.");
    QTest::newRow("the source under another number")
        << "#0" << 512 << "Clone Disk|Source and destination disks are same.|" + different << false;
    QTest::newRow("smaller") << "blank32.img" << 512
                             << "Clone Disk|Destination disk size is smaller than source disk.|" + different << false;
    // The destination is a copy of the same image as the source, so its size passes and it has a
    // partition that can be mounted.
    QTest::newRow("mounted ext4 partition")
        << "mbr.img" << 512
        << "Clone Disk|The destination disk %1 is in use: one of its partitions is mounted or held by another "
           "program. Unmount it and try again.|"
        << false;
    QTest::newRow("4096-byte sectors")
        << "blank64.img" << 4096
        << "Clone Disk|The destination's sectors are 4096 bytes and the source's 512 bytes; a copy sector by sector "
           "needs sectors of one size.|"
        << false;
    QTest::newRow("disk of the running system")
        << "old96.img" << 512 << "Clone Disk|The destination %1 holds the running system.|" << false;
    // The edge of the size check: a destination exactly as large as the source is enough. This is
    // the one row that copies.
    QTest::newRow("equal size") << "blank64.img" << 512 << "" << true;
}

void TestMonitorClonePage::startChecks()
{
    QFETCH(QString, destination);
    QFETCH(int, sectorSize);
    QFETCH(QString, texts);
    QFETCH(bool, starts);
    if (!NeedLoops())
        return;

    // The order of the locals counts, since they are destroyed in reverse: window, mount, loop
    // devices, and last the folder with the copied images behind them.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Machine machine;
    LoopDevices loops;
    // The row's name decides on the extra set-up here and below, so a renamed row must be renamed
    // in these comparisons too.
    const bool mounted = QTest::currentDataTag() == QLatin1String("mounted ext4 partition");
    QVERIFY(Attach({{QStringLiteral("mbr.img"), QStringLiteral("Clone Source"), 512, false, {}},
                    {destination, QStringLiteral("Clone Target"), sectorSize, !destination.startsWith('#'), {}}},
                   machine, loops, dir));
    const QString sourceNode = machine.disks.nodes.value(0);
    const QString targetNode = machine.disks.nodes.value(1);
    FirstPartitionMount mount;
    if (mounted && !mount.Mount(targetNode, dir.filePath(QStringLiteral("mnt"))))
        QSKIP("ext4 cannot be mounted here");
    if (QTest::currentDataTag() == QLatin1String("disk of the running system")) {
        // A loop device stands for the disk under "/", never the real one.
        MainWindow::CloneSystemFactsSource = [targetNode] {
            CloneSystemFacts facts;
            // The name without its folder: for a node /dev/loop3 the entry is loop3.
            facts.rootDisks << QFileInfo(targetNode).fileName();
            return facts;
        };
    }
    // Taken after the mount, which may itself write to the disk, and before Start, so that a
    // difference can only come from the clone. For the "#0" row both hashes are of the same file.
    const QByteArray sourceHash = FileSha256Hex(m_images[0]);
    const QByteArray targetHash = FileSha256Hex(m_images[1]);

    MainWindow window;
    CloneDisk *page = window.m_pCloneDisk;
    const int entry = DestinationEntry(window, QStringLiteral("Clone Target"));
    QCOMPARE(entry, 1);
    PickDestination(window, entry);
    ClickCloneAndStart(window);
    if (!starts) {
        // arg() is used only on texts with a place for the node; on the others Qt would print a
        // warning about a missing marker.
        QCOMPARE(InfoText(page->InfoDlg), texts.contains(QLatin1String("%1")) ? texts.arg(targetNode) : texts);
        // Checked right after the click without waiting: a refusal comes inside the click, before
        // a worker is started.
        QVERIFY(page->InfoDlg->isVisible());
        QVERIFY(!page->CloneThread()->isRunning());
        QVERIFY(window.m_pSettingsAction->isEnabled());
        QVERIFY(window.m_pAboutAction->isEnabled());
        // OK: back to the choice, both disks still chosen.
        QTest::mouseClick(page->InfoDlg->OkButton, Qt::LeftButton);
        QVERIFY(SelectionView(page));
        QCOMPARE(page->DestinationComboBox->currentIndex(), entry);
        QCOMPARE(DownButtons(window), QStringLiteral("clone"));
        QVERIFY(window.DriveCombobox->isEnabled());
        QCOMPARE(FileSha256Hex(m_images[1]), targetHash);
        QCOMPARE(FileSha256Hex(m_images[0]), sourceHash);
        return;
    }
    // Started: the window is locked at once.
    QVERIFY(!window.DriveCombobox->isEnabled());
    // No event loop runs between the click and these lines, so the lock must be set by the start
    // itself and not by a later message of the worker.
    QVERIFY(!window.m_pCloneDiskButton->isEnabled());
    QVERIFY(window.m_pCloneDiskButton->isDown());
    QVERIFY(!window.m_pSettingsAction->isEnabled());
    QVERIFY(!window.StopButton->isHidden());
    QVERIFY(window.CloneButton->isHidden());
    QCOMPARE(window.CloneWorker.data(), static_cast<QThread *>(page->CloneThread()));
    QVERIFY(page->SourceComboBox->isHidden());
    QVERIFY(!page->ProgressLabel->isHidden());
    QCOMPARE(page->ProgressBar->StartAngle(), -135.0);
    QCOMPARE(page->ProgressBar->DecimalCount(), 0);
    QCOMPARE(page->ProgressBar->geometry(), QRect(0, 0, 210, 210));
    // The macro runs the event loop, through which the worker's messages arrive, and goes on as
    // soon as the notice is up. Ten minutes is only the limit for a slow machine.
    QTRY_VERIFY_WITH_TIMEOUT(page->InfoDlg->isVisible(), 600000);
    QCOMPARE(InfoText(page->InfoDlg),
             QStringLiteral("Clone Disk|Disk Cloning complete.|Disk cloning process completed successfully."));
    QTest::mouseClick(page->InfoDlg->OkButton, Qt::LeftButton);
    QVERIFY(!page->CloneThread()->isRunning());
    QVERIFY(SelectionView(page));
    QCOMPARE(FileSha256Hex(m_images[0]), sourceHash);
    int code = -1;
    // cmp ends with 0 only if both files are equal in bytes and length, which fits here because
    // the images are equally large.
    RunProgram(QStringLiteral("cmp"), {m_images[0], m_images[1]}, &code);
    QCOMPARE(code, 0);
}

// ---------------------------------------------------------------------------
// The copy

void TestMonitorClonePage::cloneThroughThePage()
{
    if (!NeedLoops())
        return;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Machine machine;
    LoopDevices loops;
    // A GPT disk with an EFI partition onto a larger disk holding an old
    // GPT, among a smaller one the list also offers.
    QVERIFY(Attach({{QStringLiteral("gpt.img"), QStringLiteral("Clone Source"), 512, false, {}},
                    {QStringLiteral("blank32.img"), QStringLiteral("Small Disk"), 512, true, {}},
                    {QStringLiteral("old96.img"), QStringLiteral("Big Disk"), 512, true, {}}},
                   machine, loops, dir));
    const QString in = machine.disks.nodes.value(0);
    const QString out = machine.disks.nodes.value(2);
    const QByteArray sourceHash = FileSha256Hex(m_images[0]);
    const qint64 sourceBytes = QFileInfo(m_images[0]).size();

    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    CloneDisk *page = window.m_pCloneDisk;
    // The prompt and the two disks that are not the source.
    QCOMPARE(page->DestinationComboBox->count(), 3);
    PickDestination(window, DestinationEntry(window, QStringLiteral("Big Disk")));
    // One MiB holds 2048 sectors of 512 bytes, so the 96 MiB disk shows 96 * 2048 = 196608.
    QCOMPARE(page->TargetSectorLBl->text(), QStringLiteral("Total Sector\t   : %1").arg(96 * 2048));
    ClickCloneAndStart(window);
    QVERIFY(window.m_pCloneWarning->isHidden());
    QTRY_VERIFY_WITH_TIMEOUT(page->InfoDlg->isVisible(), 600000);
    QCOMPARE(InfoText(page->InfoDlg),
             QStringLiteral("Clone Disk|Disk Cloning complete.|Disk cloning process completed successfully."));
    // The end puts the ring on a full 100.
    QCOMPARE(page->ProgressBar->value(), 100.0);
    QVERIFY(page->TimeLabel->text().isEmpty());
    // The window is given back when the copy ends, before OK.
    QVERIFY(window.DriveCombobox->isEnabled());
    QVERIFY(window.m_pSettingsAction->isEnabled());
    QVERIFY(window.StopButton->isHidden());
    QVERIFY(!window.CloneButton->isHidden());
    QTest::mouseClick(page->InfoDlg->OkButton, Qt::LeftButton);
    QVERIFY(SelectionView(page));
    QCOMPARE(page->DestinationComboBox->currentText(), QStringLiteral("Big Disk"));
    QVERIFY(!page->TargetSLbl->isHidden());
    QVERIFY(!window.DiskTaskBusy());

    // The bytes: the source unchanged, the copy equal to it, its
    // partitions as the source's.
    QCOMPARE(FileSha256Hex(m_images[0]), sourceHash);
    int code = -1;
    // Compared over the length of the source only: the destination is larger, and without -n cmp
    // would report the end of the shorter file as a difference.
    RunProgram(QStringLiteral("cmp"), {QStringLiteral("-n"), QString::number(sourceBytes), m_images[0], m_images[2]},
               &code);
    QCOMPARE(code, 0);
    // partx makes the kernel read the partition tables of both devices, so that p1 and p2 get
    // nodes. It comes after the comparison of the bytes.
    RunProgram(QStringLiteral("partx"), {QStringLiteral("-a"), in});
    RunProgram(QStringLiteral("partx"), {QStringLiteral("-a"), out});
    for (int p = 1; p <= 2; ++p) {
        const QString sourcePart = in + QStringLiteral("p%1").arg(p);
        const QString targetPart = out + QStringLiteral("p%1").arg(p);
        // Device nodes may appear a moment after partx has returned, so the test waits for them.
        QTRY_VERIFY(QFileInfo::exists(targetPart));
        QCOMPARE(BlkidOf(targetPart), BlkidOf(sourcePart));
    }

    // The MBR disk with ext4 next, onto the small disk's neighbour: an
    // equal copy checked by fsck.
    QTemporaryDir second;
    // New devices and a new folder for the second copy; those of the first stay until the test
    // ends.
    LoopDevices moreLoops;
    QVERIFY(Attach({{QStringLiteral("mbr.img"), QStringLiteral("Clone Source"), 512, false, {}},
                    {QStringLiteral("blank64.img"), QStringLiteral("Equal Disk"), 512, true, {}}},
                   machine, moreLoops, second));
    // Attach() has freed the drives that the lists were built from. They must be refilled before
    // the page is used again.
    window.FillDriveLists();
    window.m_pCloneDisk->SourceComboBox->setCurrentIndex(0);
    // No activated() is sent for the source here, so the page is told directly to take up the new
    // disk.
    page->ShowDiskDetails();
    PickDestination(window, DestinationEntry(window, QStringLiteral("Equal Disk")));
    ClickCloneAndStart(window);
    QTRY_VERIFY_WITH_TIMEOUT(page->InfoDlg->isVisible(), 600000);
    QCOMPARE(page->InfoDlg->label->text(), QStringLiteral("Disk Cloning complete."));
    QTest::mouseClick(page->InfoDlg->OkButton, Qt::LeftButton);
    const QString equal = machine.disks.nodes.value(1);
    RunProgram(QStringLiteral("partx"), {QStringLiteral("-a"), equal});
    QTRY_VERIFY(QFileInfo::exists(equal + QStringLiteral("p1")));
    // -f checks even a file system marked clean, and -n opens it read-only, so the check cannot
    // alter the copy before cmp compares it.
    RunProgram(QStringLiteral("fsck.ext4"), {QStringLiteral("-fn"), equal + QStringLiteral("p1")}, &code);
    QCOMPARE(code, 0);
    RunProgram(QStringLiteral("cmp"), {m_images[0], m_images[1]}, &code);
    QCOMPARE(code, 0);
}

void TestMonitorClonePage::stopByTheUser()
{
    if (!NeedLoops())
        return;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The source's read of sector 40000 (the second chunk) waits.
    FaultyLoop source(dir.filePath(QStringLiteral("source")), {QStringLiteral("--hold"), QStringLiteral("40000")});
    if (source.code == 77)
        QSKIP(qPrintable(QStringLiteral("no faulty disk here: ") + source.error.trimmed()));
    QVERIFY2(source.code == 0, qPrintable(source.error));
    Machine machine;
    LoopDevices loops;
    QVERIFY(AttachFaultySource(source, QStringLiteral("Held Source"), machine, loops, dir));

    MainWindow window;
    CloneDisk *page = window.m_pCloneDisk;
    PickDestination(window, 1);
    ClickCloneAndStart(window);
    // The ".held" file shows that the source's read is waiting. Stop pressed only then is sure to
    // fall into a running copy.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(source.Image() + QStringLiteral(".held")), 120000);
    QTest::mouseClick(window.StopButton, Qt::LeftButton);
    QVERIFY(window.m_pStopConfirm->isVisible());
    QCOMPARE(window.m_pStopConfirm->HeaderLabel->text(), QStringLiteral("Stop Clone"));
    QTest::mouseClick(window.m_pStopConfirm->YesButton, Qt::LeftButton);
    // Yes takes the running flag down at once, while the worker still sits in the held read. That
    // is why the flag and DiskTaskBusy() differ here.
    QVERIFY(!gMonitor.DiskTaskRunning);
    QVERIFY(window.DiskTaskBusy()); // the worker has not ended
    // An OK now (of a message shown meanwhile) keeps the progress view.
    page->OnOk();
    QVERIFY(!page->ProgressLabel->isHidden());
    // Creating this file lets the held read go on. It must come after the checks above, which need
    // the worker still alive.
    QFile release(source.Image() + QStringLiteral(".release"));
    QVERIFY(release.open(QIODevice::WriteOnly));
    // The worker tells the stop and then its end, one queued call each: the
    // notice reads its last words once both have arrived.
    QTRY_COMPARE_WITH_TIMEOUT(InfoText(page->InfoDlg),
                              QStringLiteral("Clone Disk|Cloning aborted.|Cloning process aborted by the user."),
                              120000);
    QVERIFY(page->InfoDlg->isVisible());
    QVERIFY(window.m_pCloneDiskButton->isDown());
    // A stopped copy must not show a full ring.
    QVERIFY(page->ProgressBar->value() < 100.0);
    QTest::mouseClick(page->InfoDlg->OkButton, Qt::LeftButton);
    QVERIFY(!page->CloneThread()->isRunning());
    QVERIFY(SelectionView(page));
    QCOMPARE(DownButtons(window), QStringLiteral("clone"));
}

void TestMonitorClonePage::unreadableSourceSectors()
{
    if (!NeedLoops())
        return;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A single sector in the first chunk, two neighbours in the second, and 131071, the last
    // sector of 64 MiB (131072 sectors of 512 bytes).
    const QStringList bad{"100", "40000", "40001", "131071"};
    FaultyLoop faulty(dir.filePath(QStringLiteral("faulty")), bad);
    if (faulty.code == 77)
        QSKIP(qPrintable(QStringLiteral("no faulty disk here: ") + faulty.error.trimmed()));
    QVERIFY2(faulty.code == 0, qPrintable(faulty.error));
    Machine machine;
    LoopDevices loops;
    QVERIFY(AttachFaultySource(faulty, QStringLiteral("Failing Source"), machine, loops, dir));

    MainWindow window;
    CloneDisk *page = window.m_pCloneDisk;
    PickDestination(window, 1);
    ClickCloneAndStart(window);
    QTRY_VERIFY_WITH_TIMEOUT(page->InfoDlg->isVisible(), 600000);
    QTest::mouseClick(page->InfoDlg->OkButton, Qt::LeftButton);

    // ddrescue's count of the same device.
    const QString expected = dir.filePath(QStringLiteral("expected.img"));
    const QString map = dir.filePath(QStringLiteral("expected.map"));
    int code = -1;
    // truncate makes a file of the full length that reads as zeros. Sectors ddrescue cannot read
    // stay zero in it, just as the page writes them, so the two results can be compared whole.
    RunProgram(QStringLiteral("truncate"),
               {QStringLiteral("-s"), QString::number(QFileInfo(faulty.Image()).size()), expected});
    // -d reads past the kernel's cache, -b512 sets the sector size, and -f allows writing into the
    // file that already exists.
    RunProgram(QStringLiteral("ddrescue"),
               {QStringLiteral("-d"), QStringLiteral("-b512"), QStringLiteral("-f"), faulty.node, expected, map}, &code);
    QCOMPARE(code, 0);
    // ddrescuelog prints the number of each bad block on a line of its own, so the count of lines
    // is the count of sectors. Empty parts are dropped, or the last line break would count as one
    // more.
    const int unreadable = RunProgram(QStringLiteral("ddrescuelog"), {QStringLiteral("-l-"), QStringLiteral("-b512"), map})
                               .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                               .size();
    // Makes sure the device failed on exactly the four chosen sectors before its count is used to
    // judge the page.
    QCOMPARE(unreadable, bad.size());
    QCOMPARE(InfoText(page->InfoDlg),
             QStringLiteral("Clone Disk|Disk Cloning complete.|Disk cloning process completed successfully. %1 "
                            "sectors could not be read and were written as zeros.")
                 .arg(unreadable));
    RunProgram(QStringLiteral("cmp"), {expected, m_images[1]}, &code);
    QCOMPARE(code, 0);
}

// ---------------------------------------------------------------------------
// Language and looks

void TestMonitorClonePage::languageChange()
{
    Machine machine;
    MainWindow window;
    CloneDisk *page = window.m_pCloneDisk;
    PickDestination(window, 1);
    // Called directly to fill the warning's lines with both disks, so that there is something for
    // the language change to empty.
    window.OnCloneStart();
    QVERIFY(!window.m_pCloneWarning->SourceNameLbl->text().isEmpty());
    window.m_pCloneWarning->hide();
    DestinitionWarning destination;
    QCOMPARE(destination.size(), QSize(400, 140));
    // Every picture and skin the looks name is drawn by the build.
    for (QLabel *picture : {window.m_pCloneWarning->ImageLbl, destination.ImageLbl})
        QVERIFY(picture->pixmap() && !picture->pixmap()->isNull());
    const QRegularExpression url(QStringLiteral("url\\(([^)]+)\\)"));
    for (QWidget *styled : std::initializer_list<QWidget *>{window.m_pCloneWarning->StartButton,
                                                             window.m_pCloneWarning->CancelButton,
                                                             destination.CloseButton, page->SourceComboBox}) {
        auto found = url.globalMatch(styled->styleSheet());
        // Without this check a style sheet that names no picture would pass the loop untested.
        QVERIFY(found.hasNext());
        while (found.hasNext()) {
            const QString path = found.next().captured(1);
            QVERIFY2(QFile::exists(path), qPrintable(path));
        }
    }

    gMonitor.SetLanguage(QStringLiteral("DE"));
    // Sent by hand to the widgets under test. sendEvent() delivers at once and does not take
    // ownership, so one event on the stack serves for all of them.
    QEvent change(QEvent::LanguageChange);
    for (QWidget *widget : std::initializer_list<QWidget *>{page, window.m_pCloneWarning, &destination})
        QCoreApplication::sendEvent(widget, &change);
    // The lists rebuilt: the selection view without destination.
    QCOMPARE(page->DestinationComboBox->currentIndex(), 0);
    QCOMPARE(page->CloneTargetIndex, 0);
    QVERIFY(page->TargetSLbl->isHidden());
    // The texts compared here read the same under DE; what differs are the sizes below, such as
    // 420 x 150 instead of 400 x 140 for the destination warning.
    QCOMPARE(page->DestinationComboBox->itemText(0), QStringLiteral("Select Destination"));
    QCOMPARE(page->DiskDetailLbl->text(), QStringLiteral("Disk Details"));
    // The warning's lines emptied until the next Clone; its heading wider.
    QVERIFY(window.m_pCloneWarning->SourceNameLbl->text().isEmpty());
    QCOMPARE(window.m_pCloneWarning->WarningLbl->width(), 140);
    QCOMPARE(window.m_pCloneWarning->WarningLbl->text(), QStringLiteral("Warning"));
    QCOMPARE(destination.size(), QSize(420, 150));
    QCOMPARE(destination.CloseButton->geometry(), QRect(326, 112, 80, 26));
    QCOMPARE(destination.WarningTxtLbl->text(), QStringLiteral("Select target disk."));

    gMonitor.SetLanguage(QStringLiteral("HI"));
    QCoreApplication::sendEvent(&destination, &change);
    // Back to the size it had under EN, so a language change must set the measures anew and not
    // only enlarge them.
    QCOMPARE(destination.size(), QSize(400, 140));
    QCOMPARE(destination.WarningTxtLbl_2->height(), 25);
    QCOMPARE(destination.WarningTxtLbl_2->font().pointSize(), 9);
    gMonitor.SetLanguage(QStringLiteral("EN"));
}

void TestMonitorClonePage::pictures_data()
{
    QTest::addColumn<float>("scale");
    QTest::newRow("1") << 1.0f;
    QTest::newRow("1.25") << 1.25f;
}

void TestMonitorClonePage::pictures()
{
    QFETCH(float, scale);
    // The pictures are for looking at and are made only when the environment names a folder for
    // them.
    const QString shots = qEnvironmentVariable("SX_SCREENSHOT_DIR");
    if (shots.isEmpty())
        QSKIP("No picture folder given.");
    QVERIFY(QDir().mkpath(shots));
    // Set before the window is built, so that it is laid out at this scale.
    gMonitor.Scale = scale;
    Machine machine;
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    CloneDisk *page = window.m_pCloneDisk;
    PickDestination(window, 1);
    window.OnTargetChangeIndex(1);
    // Draws the widget into an image and saves it under view and scale, for example
    // clone_selection_1.25.png.
    const auto save = [&](QWidget *widget, const char *name) {
        const QImage image = widget->grab().toImage();
        QVERIFY(!image.isNull());
        QVERIFY(image.save(shots + QStringLiteral("/clone_%1_%2.png").arg(QLatin1String(name)).arg(double(scale))));
    };
    save(&window, "selection");
    window.OnCloneStart();
    save(window.m_pCloneWarning, "warning");
    window.m_pCloneWarning->hide();
    DestinitionWarning destination;
    save(&destination, "destination_warning");
    // The progress view as a running copy shows it, without a copy.
    page->ShowProgressView();
    page->CloneSourceSectors = 1000;
    // 420 of the 1000 sectors set above give 42 on the ring, and 5400000 ms, an hour and a half,
    // is rounded down to 1 hours.
    page->OnSetProgressValue(420, 5400000);
    save(&window, "progress");
    QCOMPARE(page->TimeLabel->text(), QStringLiteral("1 hours"));
    QCOMPARE(page->ProgressBar->value(), 42.0);
}

// Makes main() with the application object that widgets need. The .moc file is included after it
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestMonitorClonePage)
#include "tst_monitor_clone_page.moc"
