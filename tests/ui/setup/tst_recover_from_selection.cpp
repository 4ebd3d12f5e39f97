// Choosing a source on the recover-from page with real clicks on the
// tiles: one selection across the lists, what each kind of tile writes
// into the program-wide selection, the deep-scan switch, the optical drive
// opened read-only, hover pictures and SMART tool tips, the refresh after
// a device change over a real rebuild, and the drive-information popup.
#include "RecoverFromFixture.h"

#include "disk/DriveListThread.h"
#include "FakeOpticalDrives.h"
#include "platform/RawDevice.h"
#include "ui/kit/DriveTiles.h"
#include "ui/kit/KitLabels.h"
#include "ui/kit/PopupMenus.h"
#include "ui/kit/ProgressDlg.h"
#include "ui/kit/ResultViews.h"
#include "ui/setup/RecoverFromWdgt.h"
#include "ui/setup/SetupPageFrame.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTimer>
#include <QTextEdit>

#include <memory>

namespace {

// A tile and its check button each keep a checked state. Either one counts here, so a negated
// check demands that both are off.
bool Checked(KitTileButton *tile)
{
    return tile->isChecked() || tile->m_pCheckButton->isChecked();
}

// isVisible() is true only when the parents are shown too, so this can hold only on a page that is
// on screen.
bool SwitchShown(RecoverFromWdgt *page)
{
    return page->m_pDeepScanGroove->isVisible() && page->m_pDeepScanLabel->isVisible();
}

} // namespace

class TestRecoverFromSelection : public QObject, private RecoverFromFixture
{
    Q_OBJECT

private:
    // Finds a tile by its id and leaves a warning with that id in the log when there is none. The
    // callers use the result without a check, so the warning tells which id was wanted when a test
    // then breaks on a null tile.
    static KitTileButton *Tile(CustomListWidget *list, unsigned id)
    {
        KitTileButton *tile = RecoverFromWdgt::TileWithId(list, id);
        if (!tile)
            qWarning("no tile %u", id);
        return tile;
    }

private slots:
    void initTestCase() { StartFixture(); }
    void cleanupTestCase() { EndFixture(); }
    // Runs after each test function and data row. By then the test's own page has been destroyed,
    // so the drive records can go. ScanPaused is reset because a paused page would ignore the
    // clicks of the next test.
    void cleanup()
    {
        ClearTestDrives();
        gApp.ScanPaused = 0;
    }

    void locationAfterDisk();
    void chooseLocation();
    void volumeKinds_data();
    void volumeKinds();
    void lostPartitionTile();
    void pausedClicksChangeNothing();
    void photoProductKeepsLocations();
    void opticalOpenedReadOnly();
    void hoverAndToolTips();
    void refreshOverRealRebuild();
    void refreshEndingWhileHidden();
    void driveInformation();
};

// A disk is chosen first and a common location after it, to show that a choice in one list takes
// back the choice in another. The disk goes into SelectedDrive, while the location leaves that
// pointer null. Neither shows the deep-scan switch.
void TestRecoverFromSelection::locationAfterDisk()
{
    AddVolume(TestVolume());
    Drive *disk = AddDisk(TestDisk());
    auto page = Page();
    KitTileButton *diskTile = Tile(page->m_pPhysicalDisksList, 128);
    QTest::mouseClick(diskTile, Qt::LeftButton);
    QCOMPARE(gApp.SelectedDrive, disk);
    QVERIFY(!SwitchShown(page.get()));
    QCOMPARE(ShownPicture(diskTile->m_pCheckButton), QString(":/images/Res/Dark/img_Select.png"));

    KitTileButton *desktop = Tile(page->m_pCommonLocationsList, DesktopTileId);
    // This click lands on the check button and not on the tile around it; both ways must choose
    // the tile.
    QTest::mouseClick(desktop->m_pCheckButton, Qt::LeftButton);
    QVERIFY(!Checked(diskTile));
    QCOMPARE(ShownPicture(diskTile->m_pCheckButton), QString(":/images/Res/Dark/img_Unselect.png"));
    QVERIFY(Checked(desktop));
    QVERIFY(!gApp.SelectedDrive);
    QVERIFY(!SwitchShown(page.get()));
}

void TestRecoverFromSelection::chooseLocation()
{
    auto page = Page();
    QString answer;
    int asked = 0;
    // The folder question is replaced by a function that holds the answer by reference, so the
    // test can change the reply between two clicks without setting it again.
    page->m_askFolder = [&](QWidget *) {
        ++asked;
        return answer;
    };
    KitTileButton *choose = Tile(page->m_pCommonLocationsList, ChooseLocationTileId);
    // The answer is still empty here, which is how a cancelled question looks. The tile must fall
    // back to unchecked, its picture included, and no path may be kept.
    QTest::mouseClick(choose, Qt::LeftButton);
    QCOMPARE(asked, 1);
    QVERIFY(!Checked(choose));
    QCOMPARE(ShownPicture(choose->m_pCheckButton), QString(":/images/Res/Dark/img_Unselect.png"));
    QVERIFY(page->m_ChosenLocationPath.isEmpty());

    answer = QStringLiteral("/home/tester/Pictures");
    QTest::mouseClick(choose, Qt::LeftButton);
    QVERIFY(Checked(choose));
    QCOMPARE(page->m_ChosenLocationPath, answer);
    QVERIFY(!gApp.SelectedDrive);
    // Another tile forgets the folder.
    QTest::mouseClick(Tile(page->m_pCommonLocationsList, DocumentsTileId), Qt::LeftButton);
    QVERIFY(page->m_ChosenLocationPath.isEmpty());
    QVERIFY(!Checked(choose));
}

// A row gives the file system and raw region of a volume before the click, then the file system
// its record must hold afterwards and whether the switch appears. A raw region other than 0 marks
// a lost volume, and for those the switch stays hidden.
void TestRecoverFromSelection::volumeKinds_data()
{
    QTest::addColumn<int>("fileSysKind");
    QTest::addColumn<int>("rawRegion");
    QTest::addColumn<int>("kindAfter");
    QTest::addColumn<bool>("switchShown");
    // Choosing the volume writes to its record: kind 0 goes in and FileSysFat is found after the
    // click.
    QTest::newRow("unknown file system becomes FAT") << 0 << 0 << int(FileSysFat) << true;
    QTest::newRow("NTFS") << int(FileSysNtfs) << 0 << int(FileSysNtfs) << true;
    QTest::newRow("lost FAT32 placeholder") << int(FileSysFat) << 16 << int(FileSysFat) << false;
    QTest::newRow("unknown lost region becomes a placeholder") << 0 << 16 << int(FileSysFat) << false;
    // Read as a disc, whose scan has no deep form.
    QTest::newRow("UDF") << int(FileSysUdf) << 0 << int(FileSysUdf) << false;
}

void TestRecoverFromSelection::volumeKinds()
{
    QFETCH(int, fileSysKind);
    QFETCH(int, rawRegion);
    QFETCH(int, kindAfter);
    QFETCH(bool, switchShown);
    TestVolume v;
    v.fileSysKind = quint8(fileSysKind);
    v.rawRegion = quint8(rawRegion);
    Drive *drive = AddVolume(v);
    auto page = Page();
    KitTileButton *tile = Tile(page->m_pConnectedDrivesList, 257);
    QTest::mouseClick(tile, Qt::LeftButton);
    QCOMPARE(gApp.SelectedDrive, drive);
    // Read back from the drive's own record, because the choice may change it and not just the
    // page.
    QCOMPARE(int(drive->Volume()->FileSysKind), kindAfter);
    QCOMPARE(SwitchShown(page.get()), switchShown);
    // Showing the switch does not turn it on; a newly chosen volume starts with the quick scan.
    QCOMPARE(gApp.DeepScanSelected, quint8(0));

    // The selected tile clicked again: nothing is chosen.
    QTest::mouseClick(tile, Qt::LeftButton);
    QVERIFY(!gApp.SelectedDrive);
    QVERIFY(!Checked(tile));
    QVERIFY(!SwitchShown(page.get()));
}

// The lost-partition tile stands in the same list as the volumes but has no drive behind it.
// Choosing it therefore clears SelectedDrive, and the page has to be asked through
// IsLostPartitionSearchChosen().
void TestRecoverFromSelection::lostPartitionTile()
{
    Drive *volume = AddVolume(TestVolume());
    auto page = Page();
    QTest::mouseClick(Tile(page->m_pConnectedDrivesList, 257), Qt::LeftButton);
    QCOMPARE(gApp.SelectedDrive, volume);
    QVERIFY(!page->IsLostPartitionSearchChosen());
    KitTileButton *lost = Tile(page->m_pConnectedDrivesList, LostPartitionTileId);
    QTest::mouseClick(lost, Qt::LeftButton);
    QVERIFY(!gApp.SelectedDrive);
    QVERIFY(!SwitchShown(page.get()));
    // Set by hand to show that the question has a side effect: IsLostPartitionSearchChosen() also
    // puts OpticalSourceSelected back to 0. A caller that still needs the old value must read it
    // first.
    gApp.OpticalSourceSelected = 1;
    QVERIFY(page->IsLostPartitionSearchChosen());
    QCOMPARE(gApp.OpticalSourceSelected, quint32(0));
}

void TestRecoverFromSelection::pausedClicksChangeNothing()
{
    Drive *volume = AddVolume(TestVolume());
    AddDisk(TestDisk());
    auto page = Page();
    KitTileButton *volumeTile = Tile(page->m_pConnectedDrivesList, 257);
    QTest::mouseClick(volumeTile, Qt::LeftButton);
    // The pause comes after the first choice, so there is a selection to keep. The two clicks that
    // follow, on a disk and on a location, must leave the drive, the check mark and the switch as
    // they were.
    gApp.ScanPaused = 1;
    QTest::mouseClick(Tile(page->m_pPhysicalDisksList, 128), Qt::LeftButton);
    QTest::mouseClick(Tile(page->m_pCommonLocationsList, DesktopTileId), Qt::LeftButton);
    QCOMPARE(gApp.SelectedDrive, volume);
    QVERIFY(Checked(volumeTile));
    QVERIFY(SwitchShown(page.get()));
}

void TestRecoverFromSelection::photoProductKeepsLocations()
{
    Drive *volume = AddVolume(TestVolume());
    auto page = Page(ProductPhotoRecovery);
    QVERIFY(!page->m_pCommonLocationsList);
    // Written straight into the page, since this product has no locations list to choose a folder
    // from. With that list absent, a click on a volume must leave the path alone.
    page->m_ChosenLocationPath = QStringLiteral("/kept");
    QTest::mouseClick(Tile(page->m_pConnectedDrivesList, 257), Qt::LeftButton);
    QCOMPARE(gApp.SelectedDrive, volume);
    QCOMPARE(page->m_ChosenLocationPath, QString("/kept"));
    QVERIFY(!page->IsLostPartitionSearchChosen());
}

void TestRecoverFromSelection::opticalOpenedReadOnly()
{
    QTemporaryDir dir;
    // An ordinary file plays the disc. The inner block ends before the drives are set up, so the
    // file is closed and its 4096 bytes are written out by the time it is opened for reading.
    const QString image = dir.filePath(QStringLiteral("disc.iso"));
    {
        QFile disc(image);
        QVERIFY(disc.open(QIODevice::WriteOnly));
        disc.write(QByteArray(4096, 'D'));
    }
    fakes::FakeOpticalDrives drives;
    drives.Add(QStringLiteral("sr0"), image);
    // This image file is never created, so sr1 is listed like a good drive and fails at the moment
    // of opening.
    drives.Add(QStringLiteral("sr1"), dir.filePath(QStringLiteral("missing.iso")));
    drives.Deny(QStringLiteral("sr2"));
    const quint64 size = 700000000;
    AddOptical(OpticalRecord(0, QStringLiteral("sr0"), size, 1, QStringLiteral("HOLIDAY")));
    AddOptical(OpticalRecord(1, QStringLiteral("sr1"), size, 1, QStringLiteral("GONE")));
    OpticalDriveRecord denied = OpticalRecord(2, QStringLiteral("sr2"), 0, 0, QString(), 0);
    // The record has no size and no label, and its last argument is 0, yet the drive must be
    // offered: its tile is where the user learns that rights are missing. The count of five tiles
    // below depends on it.
    denied.AccessDenied = 1;
    AddOptical(denied);
    Drive *volume = AddVolume(TestVolume());
    auto page = Page();

    QTest::mouseClick(Tile(page->m_pConnectedDrivesList, 257), Qt::LeftButton);
    QCOMPARE(gApp.SelectedDrive, volume);
    // The tiles come in a fixed order: index 0 is the volume, 1 to 3 are sr0, sr1 and sr2 in the
    // order they were added, and 4 is the lost-partition tile.
    const QList<KitTileButton *> tiles = RecoverFromWdgt::Tiles(page->m_pConnectedDrivesList);
    // The volume, three drives (the refused one among them) and the lost-partition tile.
    QCOMPARE(tiles.size(), 5);
    KitTileButton *disc = tiles[1];
    QTest::mouseClick(disc, Qt::LeftButton);
    // A flag and not an index: the drive chosen here was added with number 0 and still gives 1.
    QCOMPARE(gApp.OpticalSourceSelected, quint32(1));
    QVERIFY(!gApp.SelectedDrive);
    QVERIFY(!SwitchShown(page.get()));
    QVERIFY(gApp.OpticalDriveHandle);
    // The name comes from the image behind the drive without its suffix: disc.iso gives disc.
    QCOMPARE(gApp.OpticalDriveHandle->Name(), QString("disc"));
    QVERIFY(gApp.OpticalDriveInfo->SelectedDrive);
    QCOMPARE(gApp.OpticalDriveInfo->SelectedDrive->VolumeLabel, QString("HOLIDAY"));
    // Both names must point at the same record, not at two equal copies, because QCOMPARE compares
    // the pointers here.
    QCOMPARE(gApp.ScannedOpticalDrive, gApp.OpticalDriveInfo->SelectedDrive);

    // A drive whose node cannot be opened selects nothing and keeps no handle.
    QTest::mouseClick(tiles[2], Qt::LeftButton);
    // The failed choice also has to undo the good one before it: the flag, the handle and the
    // scanned drive of sr0 are all gone.
    QCOMPARE(gApp.OpticalSourceSelected, quint32(0));
    QVERIFY(!gApp.OpticalDriveHandle);
    QVERIFY(!gApp.ScannedOpticalDrive);
    QVERIFY(!Checked(tiles[2]));

    // A drive refused for rights says that root rights are needed.
    QString said;
    // The click on the refused drive does not return while its modal message is open. A timer
    // started beforehand runs inside the dialog's own loop, looks every 10 ms for the dialog,
    // reads its text and closes it.
    QTimer answer;
    answer.setInterval(10);
    connect(&answer, &QTimer::timeout, [&said, &answer]() {
        if (QWidget *dialog = QApplication::activeModalWidget()) {
            said = DialogTexts(dialog);
            answer.stop();
            dialog->close();
        }
    });
    answer.start();
    QTest::mouseClick(tiles[3], Qt::LeftButton);
    // If no dialog came, the timer would still be running; stopping it keeps it from closing a
    // later one.
    answer.stop();
    QVERIFY2(said.contains("Administrator (root) rights are needed to read the drive sr2."), qPrintable(said));
    QVERIFY(!gApp.OpticalDriveHandle);
    QVERIFY(!Checked(tiles[3]));

    // A rebuild forgets the optical choice and closes its handle.
    QTest::mouseClick(Tile(page->m_pConnectedDrivesList, 0), Qt::LeftButton);
    // Makes sure there is an open handle again, so that the checks after the rebuild prove
    // something was closed.
    QVERIFY(gApp.OpticalDriveHandle);
    page->RefreshDriveTiles();
    QCOMPARE(gApp.OpticalSourceSelected, quint32(0));
    QVERIFY(!gApp.OpticalDriveHandle);
    QVERIFY(!gApp.ScannedOpticalDrive);
}

// The hover handlers are called directly with the id as text, so no real pointer movement is
// needed. The same handler finds volumes and disks, each by its own id, and the tool tip is set
// when the pointer enters.
void TestRecoverFromSelection::hoverAndToolTips()
{
    TestVolume v;
    // This volume has a SMART result, the second one has none. A volume's tip gives the
    // temperature line alone, with its line break, while a disk's tip goes on with the health.
    v.smartValid = 1;
    v.health = 1;
    v.temperature = 35;
    AddVolume(v);
    TestVolume plain;
    plain.id = 258;
    AddVolume(plain);
    AddDisk(TestDisk());
    TestDisk bare;
    bare.id = 129;
    bare.identity = false;
    AddDisk(bare);
    auto page = Page();

    page->OnMouseEntered(QStringLiteral("257"));
    KitTileButton *tile = Tile(page->m_pConnectedDrivesList, 257);
    QCOMPARE(tile->toolTip(), QString::fromUtf8("Temperature: 35°C\n"));
    QCOMPARE(ShownPicture(tile->m_pCheckButton), QString(":/images/Res/Dark/img_UnselectHover.png"));
    page->OnMouseLeaved(QStringLiteral("257"));
    QCOMPARE(ShownPicture(tile->m_pCheckButton), QString(":/images/Res/Dark/img_Unselect.png"));
    page->OnMouseEntered(QStringLiteral("258"));
    QCOMPARE(Tile(page->m_pConnectedDrivesList, 258)->toolTip(), QString("SMART: Not Supported"));
    page->OnMouseEntered(QStringLiteral("128"));
    QCOMPARE(Tile(page->m_pPhysicalDisksList, 128)->toolTip(), QString::fromUtf8("Temperature: 35°C\nHealth: Good"));
    page->OnMouseEntered(QStringLiteral("129"));
    QCOMPARE(Tile(page->m_pPhysicalDisksList, 129)->toolTip(), QString("SMART: Not Supported"));

    // Checked and under the pointer.
    QTest::mouseClick(tile, Qt::LeftButton);
    page->OnMouseEntered(QStringLiteral("257"));
    // The picture joins two states, so a checked tile under the pointer needs a fourth picture
    // besides the three seen above or in the other tests.
    QCOMPARE(ShownPicture(tile->m_pCheckButton), QString(":/images/Res/Dark/img_SelectHover.png"));
}

// Runs the real loader thread once over a faked stick and follows it from the page: the wait
// dialog appears, one load finishes although two refreshes were asked for, the dialog goes, and
// the lists show what the rebuild found.
void TestRecoverFromSelection::refreshOverRealRebuild()
{
    FakeStickList stick;
    QString why;
    // Where the stick's image cannot be made, the test is skipped with the reason and does not
    // fail.
    if (!stick.Make(QStringLiteral("STICK"), &why))
        QSKIP(qPrintable(why));
    AddVolume(TestVolume());
    auto page = Page();
    QCOMPARE(RecoverFromWdgt::Tiles(page->m_pConnectedDrivesList).size(), 2);
    // Long enough for the wait to be told.
    page->m_DriveLoader.SetSettleMs(kDriveRefreshNoticeMs + 600);
    QSignalSpy loaded(&page->m_DriveLoader, &QThreadLoad::OnLoading);
    // Set to 1 beforehand, so that the 0 found after the run can only have come from the refresh.
    gApp.RemovablePromptHandled = 1;

    // Whether the wait dialog came up while the run went on.
    bool shown = false;
    QString text;
    QTimer look;
    // The look-out runs by timer because the dialog comes and goes while the test waits. The
    // pointer is tested first, and the text is taken once, at the first sight of the dialog. The
    // page as context ends the connection with it.
    connect(&look, &QTimer::timeout, page.get(), [&] {
        if (!shown && page->m_pRefreshDlg && page->m_pRefreshDlg->isVisible()) {
            shown = true;
            text = page->m_pRefreshDlg->InfoLabel->text();
        }
    });
    look.start(20);
    page->OnDriveRefresh();
    // A second device change while the first run is still going (it has not
    // even come back to this thread): on a loaded machine a later call could
    // find the run over and start a new one.
    page->OnDriveRefresh();
    // The spy counts in the loading thread; the page hears of it later.
    QTRY_VERIFY(shown);
    QCOMPARE(text, QString("Refreshing drive list, please wait..."));
    QTRY_COMPARE(loaded.count(), 1);
    QTRY_VERIFY(!page->m_pRefreshDlg->isVisible());
    // Time for a second load to show itself; without this wait the next count could pass just
    // because it was too early.
    QTest::qWait(200);
    QCOMPARE(loaded.count(), 1);
    QCOMPARE(gApp.RemovablePromptHandled, quint32(0));

    QStringList names;
    for (KitTileButton *tile : RecoverFromWdgt::Tiles(page->m_pConnectedDrivesList))
        names << qobject_cast<CustomVolumeButton *>(tile)->m_pNameLabel->FullText();
    // The volume added by hand at the start has been replaced: the list now comes from the
    // rebuild, with the stick and the lost-partition tile.
    QCOMPARE(names.first(), QString("STICK (/media/tester/STICK)"));
    QCOMPARE(names.size(), 2);
    QCOMPARE(RecoverFromWdgt::Tiles(page->m_pPhysicalDisksList).size(), 1);
    QVERIFY(!gApp.SelectedDrive);

    // A hidden page refreshes nothing.
    page->hide();
    page->OnDriveRefresh();
    QVERIFY(!page->m_DriveLoader.isRunning());
}

// The loader's two signals are sent by hand, so no thread runs and no list is rebuilt. This fixes
// the order that is hard to hit in a real run: the page is hidden between the start and the end of
// a refresh.
void TestRecoverFromSelection::refreshEndingWhileHidden()
{
    AddVolume(TestVolume());
    auto page = Page();
    emit page->m_DriveLoader.OnRefreshing();
    QTRY_VERIFY(page->m_pRefreshDlg->isVisible());
    page->hide();
    emit page->m_DriveLoader.OnLoading();
    QVERIFY(!page->m_pRefreshDlg->isVisible());
    // A modal dialog left behind by a hidden page would block the rest of the program, so it must
    // close even though its page is not on screen.
    QVERIFY(!QApplication::activeModalWidget());
    // An end without a start leaves everything as it is.
    page->show();
    emit page->m_DriveLoader.OnLoading();
    QVERIFY(!page->m_pRefreshDlg->isVisible());
}

void TestRecoverFromSelection::driveInformation()
{
    TestDisk padded;
    // The spaces at the end are part of the model as the disk gives it. The popup must trim them,
    // which the row ending in "860" checks.
    padded.model = QStringLiteral("Samsung SSD 860    ");
    padded.temperature = 41;
    AddDisk(padded);
    TestDisk bare;
    bare.id = 129;
    bare.identity = false;
    AddDisk(bare);
    TestVolume first;
    first.root = QStringLiteral("/mnt/a");
    AddVolume(first);
    TestVolume second;
    second.id = 258;
    second.root = QStringLiteral("/mnt/b");
    AddVolume(second);
    TestVolume other;
    other.id = 259;
    other.root = QStringLiteral("/mnt/c");
    // 0x81 is 129, the id of the second disk, so /mnt/c must not follow /mnt/a and /mnt/b in the
    // row of disk 128.
    other.driveNumber = 0x81;
    AddVolume(other);
    auto page = Page();

    page->DriveInfoMenu(128);
    // The actions stand in the order of the disk tiles: index 0 belongs to disk 128, index 1 to
    // disk 129.
    QTextEdit *box = page->m_DriveInfoActions[0]->TextBox();
    const QStringList rows = box->toPlainText().split('\n');
    QCOMPARE(rows.size(), 7);
    QVERIFY(rows[0].startsWith("Model Number : "));
    QVERIFY(rows[0].endsWith(" Samsung SSD 860"));
    QVERIFY(rows[4].endsWith("/mnt/a /mnt/b "));
    QVERIFY(rows[5].endsWith(QString::fromUtf8("41°C")));
    QVERIFY(rows[6].endsWith("Good"));
    QVERIFY(rows[2].endsWith(" 1953525168"));
    // This row and the one above it agree: 1953525168 times 512 bytes is 1000204886016 bytes, and
    // divided by 1024 three times that is 931.51.
    QVERIFY(rows[3].endsWith(" 931.51 GB"));

    page->DriveInfoMenu(129);
    // Filling the popup of one disk empties the others, so no old text is left in the box of disk
    // 128.
    QVERIFY(box->toPlainText().isEmpty());
    const QString bareText = page->m_DriveInfoActions[1]->TextBox()->toPlainText();
    QVERIFY(bareText.contains("Untitled Disk"));
    QVERIFY(bareText.contains("000000000000"));
    // Without an identity there is no SMART result either, and the words stand in two rows, not
    // once for the whole disk.
    QCOMPARE(bareText.count("SMART Not Supported"), 2);

    // An unknown disk leaves every popup empty.
    page->DriveInfoMenu(200);
    QVERIFY(page->m_DriveInfoActions[1]->TextBox()->toPlainText().isEmpty());

    QTest::mouseClick(Tile(page->m_pPhysicalDisksList, 129), Qt::LeftButton);
    // With a disk chosen just before, this call has to clear the choice.
    page->OnDrivesFocous();
    QVERIFY(!gApp.SelectedDrive);
}

QTEST_MAIN(TestRecoverFromSelection)
#include "tst_recover_from_selection.moc"
