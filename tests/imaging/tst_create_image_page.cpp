// The Create Image page over hand-built drive lists: which drives get tiles
// and how high the lists are, names, size lines and pictures, one choice
// across both lists with the segment it sets, clicks while a job or a drive
// refresh runs, a pick after the drive list was rebuilt elsewhere, the
// segment dialog opened again, the disk popup, the
// page in the three themes inside the main window, and a device change
// while the page hands its drive to the imaging page.
#include "CreateImageFixture.h"

#include "core/window/WindowHelpers.h"
#include "disk/DriveListThread.h"
#include "imaging/ImageCreationWdgt.h"
#include "imaging/SelectRegionDlg.h"
#include "ui/kit/DriveTiles.h"
#include "ui/main/CustomScanWidget.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/KitLabels.h"
#include "ui/kit/PopupMenus.h"
#include "ui/kit/ProgressDlg.h"
#include "ui/kit/ResultViews.h"
#include "ui/setup/DriveTileBuilder.h"

#include <QAbstractButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>

using VolumeSpecs = QList<QPair<int, int>>;

namespace {

// Reads the names from the tiles themselves, in list order. A tile that is neither a volume nor a
// disk button adds nothing, so the result can be shorter than the list.
QStringList TileNames(CustomListWidget *list)
{
    QStringList names;
    for (KitTileButton *tile : ListTiles(list)) {
        if (auto *volume = qobject_cast<CustomVolumeButton *>(tile))
            names << volume->m_pNameLabel->FullText();
        else if (auto *disk = qobject_cast<CustomHardDriveButton *>(tile))
            names << disk->m_pNameLabel->FullText();
    }
    return names;
}

// Gathers the ticked ids over all given lists. Comparing the result with a single id therefore
// proves two things: that tile is ticked, and no other tile in any of the lists is.
QStringList CheckedIds(const QList<CustomListWidget *> &lists)
{
    QStringList ids;
    for (CustomListWidget *list : lists)
        for (KitTileButton *tile : ListTiles(list))
            if (tile->isChecked())
                ids << QString::number(TileId(tile));
    return ids;
}

// The start sector is written into the volume record after AddVolume has made the drive. Call it
// before the tile is clicked, since the click takes the segment's start from there.
Drive *VolumeWithStart(TestVolume v, qint64 start)
{
    Drive *drive = AddVolume(v);
    drive->Volume()->StartSector = start;
    return drive;
}

// The tile of either list whose name starts with `name`; null when none.
KitTileButton *TileNamed(CustomListWidget *list, const QString &name)
{
    for (KitTileButton *tile : ListTiles(list)) {
        // Stays empty for a tile of another class, so such a tile never matches a non-empty name.
        // Names match by their start because a tile's text goes on after the label or model, as in
        // "DATA (/mnt/data)".
        QString shown;
        if (auto *volume = qobject_cast<CustomVolumeButton *>(tile))
            shown = volume->m_pNameLabel->FullText();
        else if (auto *disk = qobject_cast<CustomHardDriveButton *>(tile))
            shown = disk->m_pNameLabel->FullText();
        if (shown.startsWith(name))
            return tile;
    }
    return nullptr;
}

// A volume named `label` or a disk of that model, with the id the builder
// gives its place in the list.
Drive *NamedDrive(bool disk, const QString &name, quint16 place)
{
    // Places count from 0: disks get 128, 129 and so on, volumes 257, 258. The same name at
    // another place gets another id, which pickAfterRebuild depends on.
    if (disk) {
        TestDisk d;
        d.id = quint16(128 + place);
        d.model = name;
        return AddDisk(d);
    }
    TestVolume v;
    v.id = quint16(257 + place);
    v.label = name;
    return AddVolume(v);
}

// Answers every application-modal dialog with OK while it lives, noting
// its texts.
class ModalAnswerer
{
public:
    ModalAnswerer()
    {
        // A modal dialog that blocks its caller still runs an event loop, so this timer goes on
        // firing and can answer it while the test is stuck inside a click or a call.
        QObject::connect(&m_poller, &QTimer::timeout, [this] {
            QWidget *dialog = QApplication::activeModalWidget();
            if (!dialog || !dialog->isVisible())
                return;
            // The texts are noted before the click, because the answer may close the dialog and
            // change what it shows.
            seen << DialogTexts(dialog);
            // A dialog without an OK button is closed instead, so it can't hold up the test for
            // ever.
            if (auto *ok = dialog->findChild<QAbstractButton *>(QStringLiteral("OkButton")))
                ok->click();
            else
                dialog->close();
        });
        m_poller.start(10);
    }
    // One entry per answered dialog, in order. The tests compare its size, which works because a
    // dialog is gone after its answer and isn't found again on the next tick.
    QStringList seen;

private:
    QTimer m_poller;
};

} // namespace

// Tests put their drives in the list first and call Page() or make the main window afterwards, so
// the page is built over the finished list. QObject must stay the first base class, as moc
// requires.
class TestCreateImagePage : public QObject, private CreateImageFixture
{
    Q_OBJECT

private slots:
    void initTestCase() { StartFixture(); }
    void cleanupTestCase() { EndFixture(); }
    // Qt Test calls this after each data row, also when a check failed and the test returned
    // early. The tests change gApp freely and leave the clearing up to this call.
    void cleanup() { ResetState(); }

    void tileLists_data();
    void tileLists();
    void volumeTile_data();
    void volumeTile();
    void diskWithoutIdentity();
    void oneChoiceAcrossLists();
    void clicksWhileBusy_data();
    void clicksWhileBusy();
    void refreshKeepsTheChoice();
    void pickAfterRebuild_data();
    void pickAfterRebuild();
    void segmentDialogReopened();
    void popupText();
    void languageGeometry_data();
    void languageGeometry();
    void insideMainWindow_data();
    void insideMainWindow();
    void deviceChangeWhileLeaving_data();
    void deviceChangeWhileLeaving();
};

void TestCreateImagePage::tileLists_data()
{
    // Both heights are the lists' maximum heights in pixels at the row's scale, and `names` is the
    // exact tile order expected in the volume list.
    QTest::addColumn<float>("scale");
    // Per volume: its kind, and 0 for a plain volume or a lost drive's type.
    QTest::addColumn<VolumeSpecs>("volumes");
    QTest::addColumn<int>("disks");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("volumeHeight");
    QTest::addColumn<int>("diskHeight");
    using V = VolumeSpecs;
    const QString data = QStringLiteral("DATA (/mnt/data)");
    // An empty list keeps the height of one row of tiles, 70, the same as a list with one or two
    // tiles. A third tile opens a second row and gives 134.
    QTest::newRow("no drives") << 1.0f << V{} << 0 << QStringList{} << 70 << 70;
    QTest::newRow("two volumes") << 1.0f << V{{1, 0}, {1, 0}} << 1 << QStringList{data, data} << 70 << 70;
    QTest::newRow("three volumes, three disks")
        << 1.0f << V{{1, 0}, {1, 0}, {1, 0}} << 3 << QStringList{data, data, data} << 134 << 134;
    // The label "Lost Drive" and the root "2" make the name "Lost Drive 2", without the brackets a
    // mounted volume gets. Three volumes go in and two tiles come out, so the list stays at one
    // row.
    QTest::newRow("lost 131 left out, lost 7 listed")
        << 1.0f << V{{1, 0}, {1, 131}, {1, 7}} << 0 << QStringList{data, "Lost Drive 2"} << 70 << 70;
    QTest::newRow("lost 9, 16, 253 left out")
        << 1.0f << V{{1, 9}, {1, 16}, {1, 253}} << 0 << QStringList{} << 70 << 70;
    QTest::newRow("a kind-24 volume") << 1.0f << V{{24, 0}} << 0 << QStringList{data} << 70 << 70;
    // The heights grow with the scale: three volumes need two rows, 134 * 1.5 = 201, and one disk
    // needs one, 70 * 1.5 = 105.
    QTest::newRow("at 1.5") << 1.5f << V{{1, 0}, {1, 0}, {27, 0}} << 1 << QStringList{data, data, data} << 201
                            << 105;
}

void TestCreateImagePage::tileLists()
{
    QFETCH(float, scale);
    QFETCH(VolumeSpecs, volumes);
    QFETCH(int, disks);
    QFETCH(QStringList, names);
    QFETCH(int, volumeHeight);
    QFETCH(int, diskHeight);
    // Set before Page(), so that the page is laid out at this scale from the start.
    gApp.UiScale = scale;
    // Volume ids count up from 300, clear of the disk ids that start at 128, so each drive of a
    // row has its own id.
    quint16 id = 300;
    for (const auto &spec : volumes) {
        TestVolume v;
        v.id = id++;
        v.kind = quint8(spec.first);
        // A non-zero second number turns the volume into a lost drive of that partition type. Zero
        // means a plain volume, so a lost drive of type 0 can't be written in the table.
        if (spec.second) {
            v.rawRegion = 16;
            v.partitionType = quint8(spec.second);
            v.label = QStringLiteral("Lost Drive");
            v.root = QStringLiteral("2");
        }
        AddVolume(v);
    }
    // An optical drive never gets a tile here.
    AddOptical(OpticalRecord(0, QStringLiteral("sr0"), 700000000, 1, QStringLiteral("HOLIDAY")));
    for (int i = 0; i < disks; ++i) {
        TestDisk d;
        d.id = quint16(128 + i);
        AddDisk(d);
    }
    auto page = Page();
    // Comparing the whole list of names catches a missing tile, an extra one and a wrong order in
    // one check.
    QCOMPARE(TileNames(page->m_pConnectedDrivesList), names);
    QCOMPARE(page->m_pPhysicalDisksList->count(), disks);
    QCOMPARE(page->m_pConnectedDrivesList->maximumHeight(), volumeHeight);
    QCOMPARE(page->m_pPhysicalDisksList->maximumHeight(), diskHeight);
    // Sizes are cut to whole pixels, not rounded up: 371 * 1.5 = 556.5 gives 556, and 67 * 1.5 =
    // 100.5 gives 100.
    const QSize cell = scale == 1.0f ? QSize(371, 67) : QSize(556, 100);
    QCOMPARE(DriveTileCell(), cell);
    if (!names.isEmpty())
        QCOMPARE(page->m_pConnectedDrivesList->gridSize(), cell);
    // The page keeps one info action for each disk tile and none for volumes.
    QCOMPARE(page->m_DriveInfoActions.size(), disks);
    for (KitTileButton *tile : ListTiles(page->m_pConnectedDrivesList))
        QVERIFY(!IsOpticalTile(tile));
}

void TestCreateImagePage::volumeTile_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("smart");
    QTest::addColumn<int>("health");
    QTest::addColumn<QString>("sizeLine");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("toolTip");
    // 1 GiB of which a quarter is free, as a kind-24 volume reports it.
    const QString total = SizeTextOfBytes(1073741824);
    // The same byte count is set as freeBytes in volumeTile(); change both together. Both texts
    // come from SizeTextOfBytes, so the rows check the order of the words and numbers and not the
    // number format.
    const QString free = SizeTextOfBytes(268435456);
    // Health 2 shows as "Good" with the green picture and 3 as "Bad" with the red one. Without
    // valid SMART data the health and the temperature of 41 are ignored: the tooltip only says it
    // isn't supported.
    QTest::newRow("English, SMART good") << int(LanguageEN) << "FIXED" << 1 << 2 << free + " free of " + total
                                         << "img_DriveLayout_DriveGreen.png"
                                         << QString("Temperature: 41") + QChar(0xB0) + "C\nHealth: Good";
    // Korean puts the total before the free space, the reverse of English, so a translation that
    // only swapped words would give wrong numbers.
    QTest::newRow("Korean, SMART bad") << int(LanguageKO) << "FIXED" << 1 << 3
                                       << total + " of " + free + " available" << "img_DriveLayout_DriveRed.png"
                                       << QString("Temperature: 41") + QChar(0xB0) + "C\nHealth: Bad";
    QTest::newRow("Japanese, removable") << int(LanguageJA) << "REMOVABLE" << 0 << 0
                                         << "Free space : " + free + "/" + total
                                         << "img_DriveLayout_ExternalBlue.png" << "SMART: Not Supported";
}

void TestCreateImagePage::volumeTile()
{
    QFETCH(int, language);
    QFETCH(QString, type);
    QFETCH(int, smart);
    QFETCH(int, health);
    QFETCH(QString, sizeLine);
    QFETCH(QString, picture);
    QFETCH(QString, toolTip);
    // English has no flag of its own here: it is the active language when all flags are zero. That
    // is why LanguageFlagIndex is asked only for the other languages.
    gApp.LanguageFlags.fill(0);
    if (language != LanguageEN)
        gApp.LanguageFlags[size_t(LanguageFlagIndex(language))] = 1;
    // Makes sure the flag really selects the wanted language; otherwise a wrong size line below
    // could come from the set-up and not from the tile.
    QCOMPARE(ActiveLanguage(), language);
    TestVolume v;
    v.kind = DriveKindLinuxVolume;
    v.type = type;
    v.smartValid = quint8(smart);
    v.health = quint8(health);
    v.temperature = 41;
    v.freeBytes = 268435456;
    Drive *drive = AddVolume(v);
    auto page = Page();
    auto *tile = qobject_cast<CustomVolumeButton *>(ListTileWithId(page->m_pConnectedDrivesList, v.id));
    QVERIFY(tile);
    QCOMPARE(tile->m_pDetailsLabel->text(), sizeLine);
    QCOMPARE(ShownPicture(tile->m_pIconLabel), QString(":/images/Drive/Dark/" + picture));
    QCOMPARE(drive->GetDisplayName(), QString("DATA (/mnt/data)"));
    QCOMPARE(drive->GetSizeText(), QString("1.00 GB"));
    QCOMPARE(ShownPicture(tile->m_pCheckButton), QString(":/images/Res/Dark/img_Unselect.png"));
    // The hover signals are emitted by hand, so the test doesn't depend on where the real mouse
    // pointer is. The tooltip is read only after the enter signal.
    emit tile->OnMouseEnter(QString::number(v.id));
    QCOMPARE(tile->toolTip(), toolTip);
    QCOMPARE(ShownPicture(tile->m_pCheckButton), QString(":/images/Res/Dark/img_UnselectHover.png"));
    // Leaving must bring back the plain picture, since the tile was never chosen.
    emit tile->OnMouseLeave(QString::number(v.id));
    QCOMPARE(ShownPicture(tile->m_pCheckButton), QString(":/images/Res/Dark/img_Unselect.png"));
}

void TestCreateImagePage::diskWithoutIdentity()
{
    // With no identity data there is neither model nor serial: the name falls back to "Untitled
    // Disk" with twelve zeros for the serial.
    TestDisk bare;
    bare.identity = false;
    bare.kind = DriveKindRemovableDisk;
    Drive *drive = AddDisk(bare);
    auto page = Page();
    auto *tile = qobject_cast<CustomHardDriveButton *>(ListTileWithId(page->m_pPhysicalDisksList, bare.id));
    QVERIFY(tile);
    QCOMPARE(tile->m_pNameLabel->FullText(), QString("Untitled Disk (000000000000)"));
    QCOMPARE(drive->GetDisplayName(), QString("Untitled Disk (000000000000)"));
    // The size doesn't need the identity data. It comes from the sector count: 1953525168 sectors
    // of 512 bytes are 1000204886016 bytes, or 931.51 when divided by 1024 three times.
    QCOMPARE(tile->m_pSizeLabel->text(), QString("931.51 GB"));
    QCOMPARE(ShownPicture(tile->m_pIconLabel), QString(":/images/Drive/Dark/img_ExternalDriveLayoutBlue.png"));
    emit tile->OnMouseEnter(QString::number(bare.id));
    QCOMPARE(tile->toolTip(), QString("SMART: Not Supported"));

    // Fills the text box of the disk with this id, so it has to run before the text is read.
    page->DriveInfoMenu(bare.id);
    const QString text = page->m_DriveInfoActions.first()->TextBox()->toPlainText();
    // The pattern allows any number of spaces after the colon because the labels are padded to
    // line up the values.
    QVERIFY2(text.contains(QRegularExpression("Temperature : +SMART Not Supported")), qPrintable(text));
    QVERIFY2(text.contains(QRegularExpression("Health : +SMART Not Supported")), qPrintable(text));
    QVERIFY2(text.contains(QRegularExpression("Model Number : +Untitled Disk")), qPrintable(text));
}

void TestCreateImagePage::oneChoiceAcrossLists()
{
    TestVolume v;
    v.id = 300;
    // The volume starts without a file system so that the change made by the click can be seen
    // further down.
    v.fileSysKind = FileSysNone;
    Drive *volume = VolumeWithStart(v, 2048);
    TestDisk d;
    Drive *disk = AddDisk(d);
    auto page = Page();
    QVERIFY(!page->m_pSegmentButton->isEnabled());
    // isVisibleTo asks whether the text would show if the page did, so the answer doesn't depend
    // on the page itself being on screen.
    QVERIFY(!page->m_pSegmentButton->m_pTextLabel->isVisibleTo(page.get()));
    KitTileButton *volumeTile = ListTileWithId(page->m_pConnectedDrivesList, v.id);
    KitTileButton *diskTile = ListTileWithId(page->m_pPhysicalDisksList, d.id);
    const QList<CustomListWidget *> lists{page->m_pConnectedDrivesList, page->m_pPhysicalDisksList};

    QTest::mouseClick(volumeTile, Qt::LeftButton);
    QCOMPARE(gApp.SelectedDrive, volume);
    QCOMPARE(CheckedIds(lists), QStringList{"300"});
    // For a volume the segment is counted from the start of its disk: it runs from 2048 to 2048
    // plus the volume's sectors, not from 0. A fresh pick sets the outer bounds and the chosen
    // range to the same values.
    QCOMPARE(gApp.SegmentFirstSector, qint64(2048));
    QCOMPARE(gApp.SegmentStart, qint64(2048));
    QCOMPARE(gApp.SegmentEndSector, qint64(2048 + v.sectors));
    QCOMPARE(gApp.SegmentEnd, qint64(2048 + v.sectors));
    // The pick writes into the drive's record: a volume with no known file system is treated as
    // FAT from here on.
    QCOMPARE(int(volume->Volume()->FileSysKind), int(FileSysFat));
    // Tells the segment dialog to load the new source's range when it next opens. Applying the
    // dialog clears it, as segmentDialogReopened checks.
    QVERIFY(gApp.SegmentRangeStale);
    QVERIFY(page->m_pSegmentButton->isEnabled());
    QVERIFY(page->m_pSegmentButton->m_pTextLabel->isVisibleTo(page.get()));
    QCOMPARE(ShownPicture(volumeTile->m_pCheckButton), QString(":/images/Res/Dark/img_Select.png"));

    // The two lists are separate widgets but share one choice, so a pick in the disk list must
    // also untick the volume.
    QTest::mouseClick(diskTile, Qt::LeftButton);
    QCOMPARE(gApp.SelectedDrive, disk);
    QCOMPARE(CheckedIds(lists), QStringList{"128"});
    QCOMPARE(ShownPicture(volumeTile->m_pCheckButton), QString(":/images/Res/Dark/img_Unselect.png"));
    // A whole disk starts at 0, so nothing of the volume's 2048 may be left over.
    QCOMPARE(gApp.SegmentStart, qint64(0));
    QCOMPARE(gApp.SegmentEnd, d.sectors);
    QCOMPARE(gApp.SegmentEndSector, d.sectors);

    // The chosen tile again: no source, and Create says so.
    QTest::mouseClick(diskTile, Qt::LeftButton);
    QVERIFY(!gApp.SelectedDrive);
    QVERIFY(CheckedIds(lists).isEmpty());
    QVERIFY(!page->m_pSegmentButton->isEnabled());
    QString message;
    // Armed before IsSourceSelected, because that call raises the dialog and the test couldn't
    // answer it afterwards.
    AnswerNextDialog(QStringLiteral("OkButton"), [&message](QWidget *dialog) { message = DialogTexts(dialog); });
    // Set to 1 so that the reset to 0 on a refused source can be seen.
    gApp.ImageFileMode = 1;
    QVERIFY(!page->IsSourceSelected());
    QCOMPARE(gApp.ImageFileMode, quint8(0));
    QVERIFY2(message.contains("Choose a source to create an image."), qPrintable(message));

    QTest::mouseClick(volumeTile, Qt::LeftButton);
    QVERIFY(page->IsSourceSelected());
    // A reset leaves nothing chosen and the dialog's range empty.
    page->ResetSelection();
    // Refreshing after the reset shows that the rebuilt tiles don't bring the old choice back.
    page->RefreshDriveList();
    QVERIFY(!gApp.SelectedDrive);
    QVERIFY(!gApp.SegmentRangeStale);
    QCOMPARE(gApp.SegmentEndSector, qint64(0));
    QVERIFY(CheckedIds({page->m_pConnectedDrivesList, page->m_pPhysicalDisksList}).isEmpty());
}

void TestCreateImagePage::clicksWhileBusy_data()
{
    QTest::addColumn<int>("busy"); // 0 scan running, 1 scan paused, 2 drive refresh under way
    QTest::newRow("scan running") << 0;
    QTest::newRow("scan paused") << 1;
    QTest::newRow("drive refresh") << 2;
}

void TestCreateImagePage::clicksWhileBusy()
{
    QFETCH(int, busy);
    TestDisk d;
    AddDisk(d);
    auto page = Page();
    // Each of the three states is enough by itself to block a pick, so only one is set per row.
    if (busy == 0)
        gApp.ScanRunning = 1;
    else if (busy == 1)
        gApp.ScanPaused = 1;
    else
        emit page->m_driveListThread.OnRefreshing();
    KitTileButton *tile = ListTileWithId(page->m_pPhysicalDisksList, d.id);
    QTest::mouseClick(tile, Qt::LeftButton);
    // A refused click must leave no trace at all: no drive, no tick on the tile, no stale range
    // and no enabled segment button.
    QVERIFY(!gApp.SelectedDrive);
    QVERIFY(!tile->isChecked());
    QVERIFY(!gApp.SegmentRangeStale);
    QVERIFY(!page->m_pSegmentButton->isEnabled());
    if (busy == 2) {
        // The wait dialog may come up a little after the signal, so the check retries. OnLoading
        // must close it before the emit returns.
        QTRY_VERIFY(page->m_pRefreshDlg && page->m_pRefreshDlg->isVisible());
        emit page->m_driveListThread.OnLoading();
        QVERIFY(!page->m_pRefreshDlg->isVisible());
    }
}

void TestCreateImagePage::refreshKeepsTheChoice()
{
    TestDisk d;
    AddDisk(d);
    auto page = Page();
    QTest::mouseClick(ListTileWithId(page->m_pPhysicalDisksList, d.id), Qt::LeftButton);
    Drive *chosen = gApp.SelectedDrive;
    QVERIFY(chosen);
    // The thread's signals are emitted by hand, so no real scan of the machine's drives runs and
    // the test list stays as it is.
    emit page->m_driveListThread.OnRefreshing();
    // The Create road does not take a drive of the list being rebuilt.
    AnswerNextDialog(QStringLiteral("OkButton"));
    QVERIFY(!page->IsSourceSelected());
    // The rebuild kept the disk (its device is still there): still chosen.
    emit page->m_driveListThread.OnLoading();
    // The very same Drive object must still be chosen, not just one with an equal id.
    QCOMPARE(gApp.SelectedDrive, chosen);
    QVERIFY(page->m_pSegmentButton->isEnabled());
    QCOMPARE(page->m_pPhysicalDisksList->count(), 1);
    // The tile is looked up again because the refresh may have made the tiles anew, which would
    // leave an older pointer dangling.
    QVERIFY(ListTileWithId(page->m_pPhysicalDisksList, d.id)->isChecked());
    QVERIFY(page->IsSourceSelected());

    // A hidden page shows no wait dialog and keeps its tiles.
    page->hide();
    // Kept to compare the tile itself after the refresh: an equal id would also be found on a tile
    // that was made again.
    KitTileButton *before = ListTileWithId(page->m_pPhysicalDisksList, d.id);
    emit page->m_driveListThread.OnRefreshing();
    QVERIFY(!page->m_pRefreshDlg->isVisible());
    emit page->m_driveListThread.OnLoading();
    QCOMPARE(ListTileWithId(page->m_pPhysicalDisksList, d.id), before);
}

void TestCreateImagePage::pickAfterRebuild_data()
{
    QTest::addColumn<bool>("disk");
    QTest::addColumn<bool>("noticeHeard");
    // The rebuild's notice reaches the page before the pick: the tiles are
    // made again from the new list.
    QTest::newRow("volume, tiles made again") << false << true;
    // A pick on the tiles of the old list (the notice still on its way):
    // refused with a sentence, never turned into the drive that now has
    // the tile's id.
    QTest::newRow("volume, pick on old tiles") << false << false;
    QTest::newRow("disk, pick on old tiles") << true << false;
}

void TestCreateImagePage::pickAfterRebuild()
{
    QFETCH(bool, disk);
    QFETCH(bool, noticeHeard);
    NamedDrive(disk, QStringLiteral("ALPHA"), 0);
    NamedDrive(disk, QStringLiteral("BETA"), 1);
    auto page = Page();
    CustomListWidget *list = disk ? page->m_pPhysicalDisksList : page->m_pConnectedDrivesList;
    // Needed for the whole test: the refused pick and the later source check both raise a dialog.
    ModalAnswerer answerer;
    QVERIFY(TileNamed(list, QStringLiteral("BETA")));

    // A device left and the list was rebuilt: every drive after it moved
    // one place (and id) up, a new one came last.
    ClearTestDrives();
    Drive *beta = NamedDrive(disk, QStringLiteral("BETA"), 0);
    // GAMMA now has the id that BETA's old tile carries: for volumes BETA moves from 258 to 257
    // and GAMMA takes 258. Looking up the clicked tile by id alone would choose GAMMA.
    Drive *gamma = NamedDrive(disk, QStringLiteral("GAMMA"), 1);
    if (noticeHeard) {
        // The page may make its tiles again only once the event loop runs, so the test waits until
        // ALPHA's tile is gone.
        emit DriveListRebuilds().Rebuilt();
        QTRY_VERIFY(!TileNamed(list, QStringLiteral("ALPHA")));
    } else {
        QTest::mouseClick(TileNamed(list, QStringLiteral("BETA")), Qt::LeftButton);
        QVERIFY(gApp.SelectedDrive != gamma);
        QVERIFY(!gApp.SelectedDrive);
        QVERIFY(!page->m_pSegmentButton->isEnabled());
        QTRY_COMPARE(answerer.seen.size(), 1);
        QVERIFY2(answerer.seen[0].contains("The list of drives has changed. Choose the source again."),
                 qPrintable(answerer.seen[0]));
        // Clicking before the tiles are new would be refused again, so the test waits for them
        // here.
        QTRY_VERIFY(!TileNamed(list, QStringLiteral("ALPHA")));
        // The refused pick left nothing chosen, so Create is refused as well, with a second
        // sentence of its own.
        QVERIFY(!page->IsSourceSelected());
        QTRY_COMPARE(answerer.seen.size(), 2);
        // Emptied so that the last check of the test counts only dialogs raised by the good pick.
        answerer.seen.clear();
    }

    // Searched again, because the earlier tile belongs to the old list and may be deleted by now.
    KitTileButton *tile = TileNamed(list, QStringLiteral("BETA"));
    QVERIFY(tile);
    QTest::mouseClick(tile, Qt::LeftButton);
    QCOMPARE(gApp.SelectedDrive, beta);
    QVERIFY(page->IsSourceSelected());
    QCOMPARE(gApp.SelectedDrive, beta);
    // Gives the 10 ms poller several turns, so a dialog that comes late would still be noted.
    QTest::qWait(50);
    QVERIFY(answerer.seen.isEmpty());
}

void TestCreateImagePage::segmentDialogReopened()
{
    TestDisk small;
    small.sectors = 1000000;
    AddDisk(small);
    TestDisk other;
    other.id = 129;
    other.sectors = 5000;
    AddDisk(other);
    auto page = Page();
    SelectRegionDlg *dialog = page->m_pSegmentDlg.get();
    // The page holds the dialog in a smart pointer. With a Qt parent as well it would have two
    // owners, and both would try to delete it.
    QVERIFY(!dialog->parent());

    QTest::mouseClick(ListTileWithId(page->m_pPhysicalDisksList, small.id), Qt::LeftButton);
    // Returns with the dialog open instead of waiting for an answer, so the test can work its
    // fields directly.
    page->OnAdvanceSettings();
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->StartingSectorSpinBox->value(), 0);
    QCOMPARE(dialog->EndingSectorSpinBox->value(), 1000000);
    // Both values lie inside the disk's 0 to 1000000, so the spin boxes take them unchanged.
    dialog->StartingSectorSpinBox->setValue(100);
    dialog->EndingSectorSpinBox->setValue(9000);
    dialog->ApplyButton->click();
    QVERIFY(!dialog->isVisible());
    QCOMPARE(gApp.SegmentStart, qint64(100));
    QCOMPARE(gApp.SegmentEnd, qint64(9000));
    // Apply stores the range and clears the mark set by the pick. This is what lets the next
    // opening keep 100 to 9000.
    QVERIFY(!gApp.SegmentRangeStale);

    // Opened again: the stored segment stays.
    page->OnAdvanceSettings();
    QCOMPARE(dialog->StartingSectorSpinBox->value(), 100);
    QCOMPARE(dialog->EndingSectorSpinBox->value(), 9000);
    dialog->ApplyButton->click();

    // Another tile: the whole new source.
    QTest::mouseClick(ListTileWithId(page->m_pPhysicalDisksList, other.id), Qt::LeftButton);
    page->OnAdvanceSettings();
    QCOMPARE(dialog->StartingSectorSpinBox->value(), 0);
    QCOMPARE(dialog->EndingSectorSpinBox->value(), 5000);
    dialog->ApplyButton->click();
}

void TestCreateImagePage::popupText()
{
    TestDisk d;
    d.model = QStringLiteral("WDC  WD10EZEX   ");
    d.serial = QStringLiteral("  WD-1234");
    d.temperature = 38;
    AddDisk(d);
    TestVolume first;
    first.id = 300;
    // Volumes are tied to their disk by this number. The third volume below has 0x90, which is 144
    // and not 128, so it must not appear in the disk's partition line.
    first.driveNumber = quint8(d.id);
    first.root = QStringLiteral("/mnt/one");
    AddVolume(first);
    TestVolume second = first;
    second.id = 301;
    // The two volumes are of different kinds, to show that the partition line takes both.
    second.kind = DriveKindLinuxVolume;
    second.root = QStringLiteral("/mnt/two");
    AddVolume(second);
    TestVolume elsewhere = first;
    elsewhere.id = 302;
    elsewhere.driveNumber = 0x90;
    elsewhere.root = QStringLiteral("/mnt/three");
    AddVolume(elsewhere);
    auto page = Page();
    auto *tile = qobject_cast<CustomHardDriveButton *>(ListTileWithId(page->m_pPhysicalDisksList, d.id));
    QVERIFY(DiskTileMenu(tile));
    QCOMPARE(DiskTileMenu(tile)->actions().size(), 1);
    page->DriveInfoMenu(d.id);
    QTextEdit *box = page->m_DriveInfoActions.first()->TextBox();
    // Asks about the box within its own window, because the menu was never opened on screen.
    QVERIFY(box->isVisibleTo(box->window()));
    const QStringList lines = box->toPlainText().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 7);
    // A missing row reads as an empty line, and a wrong label returns a marker that names it, so a
    // failure shows which label was absent.
    auto value = [&lines](int row, const QString &label) {
        QString line = lines.value(row);
        if (!line.startsWith(label))
            return QStringLiteral("<no label %1>").arg(label);
        return line.mid(label.size()).trimmed();
    };
    // The spaces inside the model name are dropped too. The helper above trims only the ends, so
    // the popup must have removed the inner ones.
    QCOMPARE(value(0, "Model Number : "), QString("WDCWD10EZEX"));
    QCOMPARE(value(1, "Serial Number : "), QString("WD-1234"));
    QCOMPARE(value(2, "Total Sectors : "), QString("1953525168"));
    QCOMPARE(value(3, "Capacity : "), QString("931.51 GB"));
    QCOMPARE(value(4, "Partition : "), QString("/mnt/one /mnt/two"));
    QCOMPARE(value(5, "Temperature : "), QString("38") + QChar(0xB0) + "C");
    QCOMPARE(value(6, "Health : "), QString("Good"));
    // The values start in one column.
    const QFontMetrics bold([] {
        QFont font(QStringLiteral("Roboto"), 9);
        font.setWeight(75);
        return font;
    }());
    const int widest = bold.horizontalAdvance(QStringLiteral("Serial Number : "));
    for (const QString &line : lines) {
        const int colon = line.indexOf(QLatin1String(": ")) + 2;
        // Walks over the padding after the colon. Label and padding together must be at least as
        // wide as the widest label, "Serial Number : ", so that shorter labels are pushed out to
        // its column.
        int end = colon;
        while (end < line.size() && line[end] == QLatin1Char(' '))
            ++end;
        QVERIFY(bold.horizontalAdvance(line.left(end)) >= widest);
    }
    // Opening the disk's info must not choose the disk.
    QCOMPARE(ShownPicture(tile->m_pCheckButton), QString(":/images/Res/Dark/img_Unselect.png"));
}

void TestCreateImagePage::languageGeometry_data()
{
    // Width of the segment button at scale 1; the test multiplies it by 1.25.
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("width");
    QTest::newRow("English") << int(LanguageEN) << 180;
    QTest::newRow("German") << int(LanguageDE) << 236;
    QTest::newRow("Dutch") << int(LanguageDU) << 236;
    QTest::newRow("French") << int(LanguageFR) << 246;
    QTest::newRow("Brazilian Portuguese") << int(LanguageBR) << 246;
    QTest::newRow("Japanese") << int(LanguageJA) << 200;
    QTest::newRow("Hindi") << int(LanguageHI) << 200;
    QTest::newRow("Korean") << int(LanguageKO) << 180;
}

void TestCreateImagePage::languageGeometry()
{
    QFETCH(int, language);
    QFETCH(int, width);
    if (language != LanguageEN)
        gApp.LanguageFlags[size_t(LanguageFlagIndex(language))] = 1;
    QCOMPARE(ActiveLanguage(), language);
    gApp.UiScale = 1.25f;
    auto page = Page();
    // Sent straight to the page, so its handler runs at once and the new size can be read on the
    // next line.
    QEvent change(QEvent::LanguageChange);
    QApplication::sendEvent(page.get(), &change);
    // Cut to whole pixels: for French 246 * 1.25 = 307.5 gives 307, and the height 30 * 1.25 =
    // 37.5 gives 37.
    QCOMPARE(page->m_pSegmentButton->size(), QSize(int(width * 1.25f), int(30 * 1.25f)));
    // The words are expected in English for each language, so the rows test the button's width and
    // not a translation.
    QCOMPARE(page->m_pSegmentButton->m_pTextLabel->text(), QString("Select Disk Segment"));
    QCOMPARE(page->m_pTitleLabel->text(), QString("Create Image"));
}

void TestCreateImagePage::insideMainWindow_data()
{
    QTest::addColumn<int>("theme");
    QTest::newRow("Light") << int(ThemeLight);
    QTest::newRow("Dark") << int(ThemeDark);
    QTest::newRow("Vibrant") << int(ThemeVibrant);
}

void TestCreateImagePage::insideMainWindow()
{
    QFETCH(int, theme);
    // Set before the window is made, so that it is built in this theme.
    gApp.Theme = quint8(theme);
    AddSampleDrives();
    auto *window = new MainWindow;
    window->move(40, 40);
    window->show();
    window->ApplyTheme();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    window->ShowCreateImagePage();
    QTRY_COMPARE(window->CurrentPage, int(PageCreateImage));
    CreateImageWdgt *page = window->CreateImagePage;
    // The page slides in, so it reaches the window's corner some time after it has become the
    // current page.
    QTRY_COMPARE(page->pos(), QPoint(0, 0));
    QCOMPARE(page->objectName(), QString("CreateImageWidget"));
    QCOMPARE(page->m_pConnectedDrivesList->count(), 2);
    QCOMPARE(page->m_pPhysicalDisksList->count(), 1);
    QVERIFY(!page->findChild<QLabel *>(QStringLiteral("NotAvailableNotice")));
    QVERIFY(window->ScanBar->isVisible());
    for (QLabel *label : {page->m_pTitleLabel, page->m_pConnectedDrivesLabel, page->m_pPhysicalDisksLabel}) {
        // The text is taken to stand in the middle of its label. Measuring only that part keeps
        // the empty space beside the words out of the check.
        const int width = label->fontMetrics().horizontalAdvance(label->text());
        const QRect words(label->mapTo(window, QPoint((label->width() - width) / 2, 0)),
                          QSize(width, label->height()));
        // Text that can hardly be told from its background gives a small spread of lightness, so
        // this finds words that a theme makes unreadable.
        QVERIFY2(LightnessSpread(window, words) > 90, qPrintable(label->text()));
    }
    KeepPicture(window->grab().toImage(), QStringLiteral("create_image_theme%1").arg(theme));
    MainWindowEnvironment::Forget(window);
}

void TestCreateImagePage::deviceChangeWhileLeaving_data()
{
    QTest::addColumn<bool>("duringQuestion");
    QTest::addColumn<bool>("cancelled");
    QTest::newRow("during the slide") << false << false;
    QTest::newRow("during the file question") << true << false;
    // The page stays: what was put off runs at once.
    QTest::newRow("file question cancelled") << true << true;
}

// A device change, and another page's rebuild that kept the drive, while
// the page hands the chosen disk to the imaging page: the imaging starts
// with that disk instead of none (which ended it with "cannot be copied"),
// and the page refreshes its list once it is shown again.
void TestCreateImagePage::deviceChangeWhileLeaving()
{
    // The table sets when the device change comes: inside the question for the file name, or after
    // it while the pages slide.
    QFETCH(bool, duringQuestion);
    QFETCH(bool, cancelled);
    TestDisk d;
    // A small disk, so the imaging job has little to do before it ends.
    d.sectors = 4096;
    Drive *disk = AddDisk(d);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    MainWindow *created = new MainWindow;
    auto *window = created;
    // Runs on each way out of the test, including a failed check and the early return of the
    // cancelled row.
    auto forget = qScopeGuard([&created] { MainWindowEnvironment::Forget(created); });
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    window->ShowCreateImagePage();
    QTRY_COMPARE(window->CurrentPage, int(PageCreateImage));
    // The page can be current while its slide still runs. Create is pressed only after that, so
    // the busy flag checked later belongs to the new slide.
    QTRY_VERIFY(!gApp.PageTransitionBusy);
    CreateImageWdgt *page = window->CreateImagePage;
    // No settling time, so a refresh that is due starts without delay.
    page->m_driveListThread.SetSettleMs(0);
    // Both probes give fixed answers, so the machine's own disks and free space can't stop the
    // job. The free space is 2 to the power of 50 bytes.
    page->m_destinationProbe.overlapsSource = [](const QString &, const QString &) { return false; };
    page->m_destinationProbe.freeBytes = [](const QString &) { return quint64(1) << 50; };
    QTest::mouseClick(ListTileWithId(page->m_pPhysicalDisksList, d.id), Qt::LeftButton);
    QCOMPARE(gApp.SelectedDrive, disk);

    // Counts finished refreshes: 0 while the page is handing over its drive or is away, exactly 1
    // after it may catch up.
    QSignalSpy refreshed(&page->m_driveListThread, &QThreadLoad::OnLoading);
    const auto deviceChange = [page] {
        // What the program does on a device change while the page is
        // visible, and another page's rebuild that kept the disk.
        page->OnDriveRefresh();
        // While the drive is being handed over the refresh must only be remembered, not started.
        QVERIFY(!page->m_driveListThread.isRunning());
        {
            // The change is noted under the build lock, and the block ends before the signal goes
            // out, so slots called by the emit don't run with the lock held.
            QMutexLocker build(&DriveListBuildLock());
            NoteDriveListChanged();
        }
        emit DriveListRebuilds().Rebuilt();
    };
    // Stands in for the file dialog. It captures locals by reference, so it may be called only
    // while this test runs.
    page->m_askImagePath = [&](QWidget *, const QString &) {
        if (duringQuestion) {
            deviceChange();
            // Lets queued work run while the question is still open, as a real dialog's event loop
            // would.
            QCoreApplication::processEvents();
        }
        // An empty path means the user cancelled.
        return cancelled ? QString() : dir.filePath(QStringLiteral("disk.img"));
    };
    ModalAnswerer answers;
    const Drive *imaged = nullptr;
    QCreateImageThread &job = window->ImageCreationPage->ImageThread();
    // The direct connection reads the chosen drive in the job's own thread, just before its work
    // begins. A queued one would read it later, when the choice might have changed.
    QMetaObject::Connection look = connect(&job, &QThread::started, this, [&] { imaged = gApp.SelectedDrive; },
                                           Qt::DirectConnection);
    auto unlook = qScopeGuard([&] { disconnect(look); });
    window->ScanBar->OnCreateImage();
    // Once the call returns, the slide is under way exactly when a file was named; a cancelled
    // question must leave the pages idle.
    QVERIFY(gApp.PageTransitionBusy != cancelled);
    if (cancelled) {
        // The change put off during the question must now lead to one refresh, with no further
        // action by the user.
        QTRY_VERIFY_WITH_TIMEOUT(refreshed.count() == 1 && !page->m_driveListThread.isRunning(), 60000);
        QCOMPARE(window->CurrentPage, int(PageCreateImage));
        QVERIFY(!job.isRunning() && !imaged);
        return;
    }
    QVERIFY(page->isVisible());
    // The slide is still running and the page is visible, so the change arrives between leaving
    // and the start of the job.
    if (!duringQuestion)
        deviceChange();
    QTRY_COMPARE(window->CurrentPage, int(PageImageCreation));
    // Waits for both: a dialog from the imaging and the end of its thread. After that `imaged` is
    // no longer written and can be read here.
    QTRY_VERIFY_WITH_TIMEOUT(!answers.seen.isEmpty() && !job.isRunning(), 60000);
    QCOMPARE(imaged, disk);
    QVERIFY2(!answers.seen.join('\n').contains("cannot be copied"), qPrintable(answers.seen.join('\n')));
    // The refresh must still be waiting, as the page hasn't been shown again.
    QCOMPARE(refreshed.count(), 0);

    // Back on the page, the refresh the change wanted runs.
    gApp.PageTransitionBusy = true;
    window->BackToCreateImagePage();
    QTRY_COMPARE(window->CurrentPage, int(PageCreateImage));
    // One refresh, although a device change and another page's rebuild both asked for it.
    QTRY_VERIFY_WITH_TIMEOUT(refreshed.count() == 1 && !page->m_driveListThread.isRunning(), 60000);
    QTRY_VERIFY(page->m_pRefreshDlg && !page->m_pRefreshDlg->isVisible());
}

// Makes the application object and runs the slots. The include below it brings in the moc code,
// needed because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestCreateImagePage)
#include "tst_create_image_page.moc"
