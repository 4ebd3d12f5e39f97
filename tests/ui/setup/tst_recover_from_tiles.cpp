// The recover-from page's tiles from hand-built drive lists: which drives
// are offered in which list, their names, size lines, usage bars and
// pictures, the optical and disk tiles with their information actions,
// the photo product's sections, the deep-scan switch, and one row built by
// a real drive-list rebuild over a FAT32 image.
#include "RecoverFromFixture.h"

#include "disk/DriveListThread.h"
#include "ui/kit/DeepScanSwitch.h"
#include "ui/kit/DriveTiles.h"
#include "ui/kit/KitLabels.h"
#include "ui/kit/PopupMenus.h"
#include "ui/kit/ResultViews.h"
#include "ui/setup/RecoverFromWdgt.h"

#include <QFrame>
#include <QGridLayout>

#include <memory>

namespace {

// An empty name stays empty and gets no folder in front. It stands for a tile without a picture,
// for which ShownPicture() gives an empty text.
QString DrivePicture(const QString &name)
{
    return name.isEmpty() ? QString() : QStringLiteral(":/images/Drive/Dark/") + name;
}

// What the switch shows: whether its track is coloured (not grey) and
// whether its white knob stands in the right half.
struct SwitchLook {
    bool coloured = false;
    bool knobRight = false;
};

// Judges the switch by its drawn pixels and not by picture names. It takes the mean saturation of
// the pixels that are at least half opaque, and the mean x of the nearly white ones among them. In
// an image 60 wide, white pixels around x 45 lie beyond the middle at 30, so the knob counts as
// right.
SwitchLook LookOf(QWidget *groove)
{
    const QImage image = groove->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    qreal saturation = 0, whiteX = 0;
    int opaque = 0, white = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = QColor::fromRgba(image.pixel(x, y));
            // The clear corners around the rounded track would otherwise pull the mean saturation
            // down.
            if (c.alpha() < 128)
                continue;
            ++opaque;
            saturation += c.hsvSaturationF();
            if (c.red() > 235 && c.green() > 235 && c.blue() > 235) {
                ++white;
                whiteX += x;
            }
        }
    }
    SwitchLook look;
    // The count is tested first, so an empty or fully clear image gives false and no division by
    // zero. White knob pixels are in this mean too and have hardly any saturation, so a coloured
    // track needs to reach only 0.3.
    look.coloured = opaque && saturation / opaque > 0.3;
    look.knobRight = white && whiteX / white > image.width() / 2.0;
    return look;
}

// Gives null for a tile of another class, such as a disk tile.
CustomVolumeButton *Volume(KitTileButton *tile)
{
    return qobject_cast<CustomVolumeButton *>(tile);
}

} // namespace

class TestRecoverFromTiles : public QObject, private RecoverFromFixture
{
    Q_OBJECT

private slots:
    void initTestCase() { StartFixture(); }
    void cleanupTestCase() { EndFixture(); }
    // Several tests change the language, scale, theme or the Desktop's mount point, and all of
    // these are program-wide or kept in the fixture. They go back to their defaults after every
    // row, so that the order of the tests does not matter.
    void cleanup()
    {
        ClearTestDrives();
        gApp.LanguageFlags.fill(0);
        gApp.UiScale = 1.0f;
        gApp.Theme = ThemeDark;
        m_locator.mountPoint = QStringLiteral("/");
    }

    void connectedDrivesList_data();
    void connectedDrivesList();
    void volumePictures_data();
    void volumePictures();
    void sizeLines_data();
    void sizeLines();
    void opticalTiles();
    void usageBarStops();
    void diskTiles();
    void disksWithoutSerialApart();
    void longNames();
    void photoProduct();
    void deepScanSwitch();
    void deepScanLooksAsItActs_data();
    void deepScanLooksAsItActs();
    void languageSizesCaption();
    void rowFromRealList_data();
    void rowFromRealList();
    void pictures();
};

void TestRecoverFromTiles::connectedDrivesList_data()
{
    QTest::addColumn<int>("product");
    QTest::addColumn<QList<quint8>>("lostTypes"); // 0: a plain volume, else a lost drive of that type
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("height");
    // Tiles stand two to a row. One row makes the list 70 high and a second row adds 64, so two
    // tiles give 70 and three give 134.
    QTest::newRow("one volume") << int(ProductDataRecovery) << QList<quint8>{0}
                                << QStringList{"DATA (/mnt/data)", "Can't Find Drive"} << 70;
    QTest::newRow("a third tile") << int(ProductDataRecovery) << QList<quint8>{0, 0}
                                  << QStringList{"DATA (/mnt/data)", "DATA (/mnt/data)", "Can't Find Drive"} << 134;
    // The lost drives are numbered before the 0x83 one is left out. It had number 1, so the one
    // that stays is still called Lost Drive 2.
    QTest::newRow("lost 0x83 left out, 0x07 listed")
        << int(ProductDataRecovery) << QList<quint8>{0, 0x83, 0x07}
        << QStringList{"DATA (/mnt/data)", "Lost Drive 2", "Can't Find Drive"} << 134;
    // Neither the lost drive nor the lost-partition tile is listed for this product, which leaves
    // a single row.
    QTest::newRow("photo: no lost-partition tile") << int(ProductPhotoRecovery) << QList<quint8>{0, 0x10}
                                                   << QStringList{"DATA (/mnt/data)"} << 70;
}

void TestRecoverFromTiles::connectedDrivesList()
{
    QFETCH(int, product);
    QFETCH(QList<quint8>, lostTypes);
    QFETCH(QStringList, names);
    QFETCH(int, height);
    quint16 id = 257;
    int lostNumber = 1;
    // Turns the types into drive records: 0 keeps the defaults of TestVolume, anything else makes
    // a lost drive whose root holds its running number in place of a mount folder. The ids go up
    // by one from 257.
    for (quint8 type : lostTypes) {
        TestVolume v;
        v.id = id++;
        if (type) {
            v.rawRegion = 16;
            v.partitionType = type;
            v.label = QStringLiteral("Lost Drive");
            v.root = QString::number(lostNumber++);
            v.fileSysKind = FileSysFat;
        }
        AddVolume(v);
    }
    auto page = Page(quint8(product));
    QStringList shown;
    for (KitTileButton *tile : RecoverFromWdgt::Tiles(page->m_pConnectedDrivesList)) {
        CustomVolumeButton *volume = Volume(tile);
        // The lost-partition tile has no drive name and carries its text in the title label, so
        // that one is read when the name is empty.
        shown << (volume->m_pNameLabel->FullText().isEmpty() ? volume->m_pTitleLabel->text()
                                                             : volume->m_pNameLabel->FullText());
    }
    QCOMPARE(shown, names);
    QCOMPARE(page->m_pConnectedDrivesList->height(), height);
    // Building the tiles must not choose a drive by itself.
    QVERIFY(!gApp.SelectedDrive);
    if (product == ProductDataRecovery) {
        KitTileButton *last = RecoverFromWdgt::Tiles(page->m_pConnectedDrivesList).last();
        QCOMPARE(Volume(last)->GetVolumeId(), QString("10000"));
        QCOMPARE(ShownPicture(last->m_pIconLabel), QString(":/images/Res/Dark/img_CanotFindVolume.png"));
    }
}

void TestRecoverFromTiles::volumePictures_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("smartValid");
    QTest::addColumn<int>("health");
    QTest::addColumn<bool>("lost");
    QTest::addColumn<bool>("bitLocker");
    QTest::addColumn<bool>("system");
    QTest::addColumn<QString>("picture");
    // For a removable volume the SMART result does not count: health 3 would be red on a fixed
    // one.
    QTest::newRow("removable, SMART failed: still blue")
        << "REMOVABLE" << 1 << 3 << false << false << false << "img_DriveLayout_ExternalBlue.png";
    // The type is written in mixed case here and in capitals elsewhere, so the comparison must not
    // depend on case.
    QTest::newRow("removable BitLocker system")
        << "Removable" << 0 << 0 << false << true << true << "img_SystemDriveLayout_BitlockerBlue.png";
    QTest::newRow("removable lost") << "REMOVABLE" << 0 << 0 << true << false << false << "img_LostDriveBlue.png";
    QTest::newRow("fixed, no SMART result") << "FIXED" << 0 << 0 << false << false << false
                                           << "img_DriveLayout_DriveBlue.png";
    QTest::newRow("fixed, passed") << "FIXED" << 1 << 2 << false << false << false << "img_DriveLayout_DriveGreen.png";
    QTest::newRow("fixed, failed") << "FIXED" << 1 << 3 << false << false << false << "img_DriveLayout_DriveRed.png";
    // The result is valid but its health is 0, for which there is no colour, so the tile shows no
    // picture. Without a valid result the same health gives blue.
    QTest::newRow("fixed, result without health") << "FIXED" << 1 << 0 << false << false << false << "";
    QTest::newRow("the Desktop's volume") << "FIXED" << 1 << 2 << false << false << true
                                          << "img_SystemDriveLayout_DriveGreen.png";
    // The two marks meet in one drive: the lost picture is taken before BitLocker is looked at.
    QTest::newRow("lost BitLocker: lost wins") << "FIXED" << 0 << 0 << true << true << false
                                               << "img_LostDriveBlue.png";
    QTest::newRow("fixed BitLocker") << "FIXED" << 1 << 3 << false << true << false
                                     << "img_DriveLayout_BitlockerRed.png";
}

void TestRecoverFromTiles::volumePictures()
{
    QFETCH(QString, type);
    QFETCH(int, smartValid);
    QFETCH(int, health);
    QFETCH(bool, lost);
    QFETCH(bool, bitLocker);
    QFETCH(bool, system);
    QFETCH(QString, picture);
    TestVolume v;
    v.type = type;
    v.smartValid = quint8(smartValid);
    v.health = quint8(health);
    v.bitLocker = bitLocker ? 1 : 0;
    if (lost) {
        v.rawRegion = 16;
        v.root = QStringLiteral("1");
    }
    // A volume counts as the system's when the Desktop lies on its root. This line must follow the
    // change of the root for lost volumes above, or the two would no longer match, and must come
    // before the page is built.
    m_locator.mountPoint = system ? v.root : QStringLiteral("/elsewhere");
    AddVolume(v);
    auto page = Page();
    KitTileButton *tile = RecoverFromWdgt::Tiles(page->m_pConnectedDrivesList).first();
    QCOMPARE(ShownPicture(tile->m_pIconLabel), DrivePicture(picture));
}

void TestRecoverFromTiles::sizeLines_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<qint64>("freeBytes");
    QTest::addColumn<QString>("line");
    // 536870912 bytes are 512 times 1048576, half of the 1.00 GB that these volumes have.
    const qint64 half = 536870912;
    // Two decimals, as the disk tiles write their sizes.
    const QString free = QStringLiteral("512.00 MB");
    const QString total = QStringLiteral("1.00 GB");
    QTest::newRow("English") << int(LanguageEN) << half << free + " free of " + total;
    QTest::newRow("Korean") << int(LanguageKO) << half << total + " of " + free + " available";
    QTest::newRow("Japanese") << int(LanguageJA) << half << "Free space : " + free + "/" + total;
    // Japanese again, to show that with no free space the sentence of the language is dropped and
    // the total stands alone.
    QTest::newRow("nothing free: the size alone") << int(LanguageJA) << qint64(0) << total;
}

void TestRecoverFromTiles::sizeLines()
{
    QFETCH(int, language);
    QFETCH(qint64, freeBytes);
    QFETCH(QString, line);
    SetLanguageFlags(language);
    TestVolume v;
    v.kind = DriveKindLinuxVolume;
    v.freeBytes = freeBytes;
    AddVolume(v);
    auto page = Page();
    auto *tile = Volume(RecoverFromWdgt::Tiles(page->m_pConnectedDrivesList).first());
    QCOMPARE(tile->m_pDetailsLabel->text(), line);
    // The drive and its volume record must tell the same size text, since either one may be asked.
    QCOMPARE(gApp.DriveList->GetSizeText(), gApp.DriveList->Volume()->GetSizeText());
    // Half free puts the stop at 0.5, nothing free puts it at 0. The space after the number
    // matters: without it "stop:0" would be found in "stop:0.5" as well.
    QCOMPARE(tile->m_pSpacerLabel->styleSheet().contains(freeBytes ? "stop:0.5 " : "stop:0 "), true);
}

// Three drives are added and two are offered. The blank disc is named as blank media, the label of
// the second is trimmed, and the third, whose last argument is 0, is left out.
void TestRecoverFromTiles::opticalTiles()
{
    const quint64 size = 4700000000ull;
    AddOptical(OpticalRecord(0, QStringLiteral("sr0"), size, 0, QString()));
    AddOptical(OpticalRecord(1, QStringLiteral("sr1"), size, 1, QStringLiteral("  HOLIDAY "), 1));
    AddOptical(OpticalRecord(2, QStringLiteral("sr2"), size, 1, QStringLiteral("NOPE"), 0));
    auto page = Page();
    const QList<KitTileButton *> tiles = RecoverFromWdgt::Tiles(page->m_pConnectedDrivesList);
    QCOMPARE(tiles.size(), 3); // two media and the lost-partition tile
    QCOMPARE(page->m_pConnectedDrivesList->height(), 134);
    auto *blank = Volume(tiles[0]);
    QCOMPARE(blank->m_pNameLabel->FullText(), QString("DVD Drive (sr0) Blank Media"));
    QCOMPARE(blank->IsOpticalDrive(), quint8(1));
    // The key of an optical tile is the size of its medium, while its id is the drive's number,
    // here 0.
    QCOMPARE(blank->GetOpticalDriveKey(), size);
    QCOMPARE(blank->GetVolumeId(), QString("0"));
    // The total is 4700000000 divided by 1024 three times, 4.38. A blank disc is shown as half
    // free, so 2.19 stands before it and the bar stops at 0.5.
    QCOMPARE(blank->m_pDetailsLabel->text(),
             QString("2.19 GB free of 4.38 GB"));
    QVERIFY(blank->m_pSpacerLabel->styleSheet().contains("stop:0.5 "));
    QCOMPARE(ShownPicture(blank->m_pIconLabel), QString(":/images/Res/Dark/img_DriveLayout_DVD.png"));
    QCOMPARE(Volume(tiles[1])->m_pNameLabel->FullText(), QString("DVD Drive (sr1) HOLIDAY"));
}

void TestRecoverFromTiles::usageBarStops()
{
    gApp.Theme = ThemeVibrant;
    // The second colour starts 0.01 after the first, so 0.42 is followed by 0.43, which makes the
    // edge of the bar sharp.
    QVERIFY(UsageBarStyle(0.42f).endsWith("stop:0.42 #00FFD4, stop:0.43 #354B49, stop:1.0 #354B49);"));
    gApp.Theme = ThemeLight;
    // The number is written with six significant digits: 0.123456789 becomes 0.123457, and the
    // next stop is 0.133457.
    QVERIFY(UsageBarStyle(0.123456789f).contains("stop:0.123457 #026FF3, stop:0.133457 #777777, "));
}

// Four disks cover the four pictures: a healthy one is green, one without an identity is blue,
// health 3 is red, and health 0 gives no picture. Names, sizes and information buttons are then
// checked on the first two.
void TestRecoverFromTiles::diskTiles()
{
    TestDisk fixed;
    AddDisk(fixed);
    TestDisk bare;
    bare.kind = DriveKindRemovableDisk;
    bare.id = 129;
    bare.identity = false;
    AddDisk(bare);
    TestDisk failing;
    failing.id = 130;
    failing.health = 3;
    AddDisk(failing);
    TestDisk noVerdict;
    noVerdict.id = 131;
    noVerdict.health = 0;
    AddDisk(noVerdict);
    auto page = Page();
    const QList<KitTileButton *> tiles = RecoverFromWdgt::Tiles(page->m_pPhysicalDisksList);
    QCOMPARE(tiles.size(), 4);
    // One action per disk, in the order of the tiles; DriveInfoMenu() fills them by the disk's id.
    QCOMPARE(page->m_DriveInfoActions.size(), 4);
    QCOMPARE(page->m_pPhysicalDisksList->height(), 134);
    // More than two disks: the locations shrink to one row.
    QCOMPARE(page->m_pCommonLocationsList->height(), 70);
    QStringList pictures;
    for (KitTileButton *tile : tiles)
        pictures << ShownPicture(tile->m_pIconLabel);
    QCOMPARE(pictures, QStringList({DrivePicture("img_PhysicalDiskLayoutGreen.png"),
                                    DrivePicture("img_ExternalDriveLayoutBlue.png"),
                                    DrivePicture("img_PhysicalDiskLayoutRed.png"), QString()}));
    auto *first = qobject_cast<CustomHardDriveButton *>(tiles[0]);
    QCOMPARE(first->GetDiskId(), QString("128"));
    QCOMPARE(first->m_pSizeLabel->text(), QString("931.51 GB"));
    auto *second = qobject_cast<CustomHardDriveButton *>(tiles[1]);
    // Without an identity both halves are placeholders: Untitled Disk for the model and twelve
    // zeros for the serial number.
    QCOMPARE(second->m_pNameLabel->FullText(), QString("Untitled Disk (000000000000)"));
    // DriveList is the first drive added and Next the second, so this is the same disk as the tile
    // above, and both must give the same name.
    QCOMPARE(gApp.DriveList->Next->GetDisplayName(), QString("Untitled Disk (000000000000)"));
    // Each tile's information button opens a popup that asks for its disk.
    auto *menu = qobject_cast<DriveInfoPopupMenu *>(second->m_pInfoButton->menu());
    QVERIFY(menu);
    QCOMPARE(page->m_DriveInfoActions[1]->GetDriveId(), 129);
    // A rebuild keeps only the new actions.
    page->RefreshDriveTiles();
    // Four again and not eight: the actions of the old tiles must go together with them.
    QCOMPARE(page->m_DriveInfoActions.size(), 4);
}

// Two disks that tell neither model nor serial number (two loop devices)
// are named by their devices, so that the user can tell them apart; a disk
// whose device is not known keeps the placeholder.
void TestRecoverFromTiles::disksWithoutSerialApart()
{
    fakes::FakeDiskEnumerator devices;
    // The nodes are listed by disk number, which is the id less 128: disk 128 is number 0 and gets
    // loop0, 129 gets loop1. Disk 130 would be number 2, for which there is no node, so it keeps
    // the zeros.
    devices.nodes.insert(0, QStringLiteral("/dev/loop0"));
    devices.nodes.insert(1, QStringLiteral("/dev/loop1"));
    // The fake must be in place before the page is built, because the names are put on the tiles
    // there. It is declared after the fake, so it lets go of it first.
    platform::ScopedDisks useDevices(&devices);
    for (quint16 id : {128, 129, 130}) {
        TestDisk bare;
        bare.id = id;
        bare.identity = false;
        AddDisk(bare);
    }
    TestDisk named;
    named.id = 131;
    named.model = QStringLiteral("Loop Disk");
    // This disk knows its model and lacks only the serial number, so the model stays and the zeros
    // fill the other half.
    named.serial = QString();
    AddDisk(named);
    auto page = Page();
    QStringList names;
    for (KitTileButton *tile : RecoverFromWdgt::Tiles(page->m_pPhysicalDisksList))
        names << qobject_cast<CustomHardDriveButton *>(tile)->m_pNameLabel->FullText();
    QCOMPARE(names, QStringList({"Untitled Disk (loop0)", "Untitled Disk (loop1)", "Untitled Disk (000000000000)",
                                 "Loop Disk (000000000000)"}));
    QCOMPARE(gApp.DriveList->Next->GetDisplayName(), QString("Untitled Disk (loop1)"));
}

void TestRecoverFromTiles::longNames()
{
    TestVolume v;
    v.label = QString(33, QLatin1Char('L'));
    v.root = QStringLiteral("/media/tester/") + QString(18, QLatin1Char('R')); // 32 units
    AddVolume(v);
    auto page = Page();
    const QString whole = v.label + " (" + v.root + ")";
    // 33 for the label, 2 for the space and bracket, 32 for the root and 1 for the closing bracket
    // make 68.
    QCOMPARE(whole.size(), 68);
    // The name kept for the drive is cut at 64, which loses the last four characters, "RRR)". The
    // tile below must still end in them, which proves that it was shortened from the whole name
    // and not from this one.
    QCOMPARE(gApp.DriveList->GetDisplayName(), whole.left(64));
    auto *tile = Volume(RecoverFromWdgt::Tiles(page->m_pConnectedDrivesList).first());
    const QString shown = tile->m_pNameLabel->FullText();
    // Elided in the middle from the whole name: its end is still there.
    QVERIFY(shown.endsWith("RRR)"));
    QVERIFY(shown.startsWith("LLL"));
    QVERIFY(shown.contains(QChar(0x2026)));
    // A volume label can hold any characters, so it must be shown as written and not be read as
    // rich text.
    QCOMPARE(tile->m_pNameLabel->textFormat(), Qt::PlainText);
}

void TestRecoverFromTiles::photoProduct()
{
    AddVolume(TestVolume());
    AddDisk(TestDisk());
    auto page = Page(ProductPhotoRecovery);
    QVERIFY(!page->m_pCommonLocationsList && !page->m_pCommonLocationsLabel);
    QCOMPARE(RecoverFromWdgt::Tiles(page->m_pConnectedDrivesList).size(), 1);
    // The deep-scan row follows the disks' section after the stretch row.
    auto *outer = qobject_cast<QGridLayout *>(page->m_pBackgroundLabel->layout());
    QVERIFY(outer);
    // The body has no name to ask for. It is found as the grid nested in the outer grid of the
    // background; if there were several, the last would be taken.
    QGridLayout *body = nullptr;
    for (int i = 0; i < outer->count(); ++i)
        if (auto *grid = qobject_cast<QGridLayout *>(outer->itemAt(i)->layout()))
            body = grid;
    QVERIFY(body);
    // The row starts at -1 and stays so if the frame is not in this grid, because
    // getItemPosition() then writes nothing. The comparison with 6 fails in that case.
    int row = -1, column, rowSpan, columnSpan;
    body->getItemPosition(body->indexOf(page->m_pDeepScanFrame), &row, &column, &rowSpan, &columnSpan);
    QCOMPARE(row, 6);
    // The stretch is in the row just above the switch, so spare height goes there and the switch
    // stays at the bottom.
    QCOMPARE(body->rowStretch(5), 1);
}

void TestRecoverFromTiles::deepScanSwitch()
{
    // Starts as chosen, so that the 0 checked below shows the reset at work and not just a value
    // that was never set.
    gApp.DeepScanSelected = 1;
    auto page = Page();
    page->show();
    // What the main window does when it shows the page.
    page->ResetDeepScanSlider();
    page->OnSetSliderImage();
    page->HideDeepScanSwitch();
    QCOMPARE(gApp.DeepScanSelected, quint8(0));
    QVERIFY(!page->m_pDeepScanGroove->isVisible() && !page->m_pDeepScanLabel->isVisible());
    // The picture names run against the state: with the deep scan off, at value 0, the "On"
    // pictures are shown, and at 100 the "Off" ones. deepScanLooksAsItActs() checks what they
    // really look like.
    QCOMPARE(ShownPicture(page->m_pDeepScanGroove), QString(":/images/Res/Dark/img_SliderOnBackground.png"));
    QVERIFY(page->m_pDeepScanSwitch->styleSheet().contains("img_SliderOn.png"));

    // OnSetSliderImage() snaps the knob to the nearer end and sets the program-wide choice: 49
    // goes back to 0 and the quick scan, 50 goes on to 100 and the deep scan.
    page->m_pDeepScanSwitch->setValue(49);
    page->OnSetSliderImage();
    QCOMPARE(page->m_pDeepScanSwitch->value(), 0);
    QCOMPARE(gApp.DeepScanSelected, quint8(0));
    page->m_pDeepScanSwitch->setValue(50);
    page->OnSetSliderImage();
    QCOMPARE(page->m_pDeepScanSwitch->value(), 100);
    QCOMPARE(gApp.DeepScanSelected, quint8(1));
    QCOMPARE(ShownPicture(page->m_pDeepScanGroove), QString(":/images/Res/Dark/img_SliderOffBackground.png"));
    QVERIFY(page->m_pDeepScanSwitch->styleSheet().contains("img_SliderOff.png"));

    // A right button moves nothing; a left click glides to the other end.
    page->ShowDeepScanSwitch();
    QTest::mouseClick(page->m_pDeepScanSwitch, Qt::RightButton);
    // A glide takes time, so the unchanged value says something only after a wait.
    QTest::qWait(300);
    QCOMPARE(page->m_pDeepScanSwitch->value(), 100);
    QCOMPARE(gApp.DeepScanSelected, quint8(1));
    QTest::mouseClick(page->m_pDeepScanSwitch, Qt::LeftButton);
    // The value is polled because the knob moves step by step. The picture is polled as well,
    // since it may change a moment after the value has arrived.
    QTRY_COMPARE(page->m_pDeepScanSwitch->value(), 0);
    QTRY_COMPARE(ShownPicture(page->m_pDeepScanGroove), QString(":/images/Res/Dark/img_SliderOnBackground.png"));
    QCOMPARE(gApp.DeepScanSelected, quint8(0));
}

// In every theme the switch that scans deeply looks on (coloured track,
// knob at the right) and the one that scans quickly looks off; its caption
// stands out from the page.
void TestRecoverFromTiles::deepScanLooksAsItActs_data()
{
    QTest::addColumn<int>("theme");
    QTest::newRow("Vibrant") << int(ThemeVibrant);
    QTest::newRow("Dark") << int(ThemeDark);
    QTest::newRow("Light") << int(ThemeLight);
}

void TestRecoverFromTiles::deepScanLooksAsItActs()
{
    QFETCH(int, theme);
    gApp.Theme = quint8(theme);
    auto page = Page();
    page->resize(1050, 553);
    page->show();
    page->ResetDeepScanSlider();
    page->OnSetSliderImage();
    page->ShowDeepScanSwitch();
    // The drawn pixels are judged next, so the window must be on screen first.
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    SwitchLook look = LookOf(page->m_pDeepScanGroove);
    QCOMPARE(gApp.DeepScanSelected, quint8(0));
    QVERIFY(!look.coloured);
    QVERIFY(!look.knobRight);

    QTest::mouseClick(page->m_pDeepScanSwitch, Qt::LeftButton);
    QTRY_COMPARE(page->m_pDeepScanSwitch->value(), 100);
    // The value reaches 100 before the pictures are sure to have changed, so the style sheet is
    // awaited before the second look.
    QTRY_VERIFY(page->m_pDeepScanSwitch->styleSheet().contains("img_SliderOff.png"));
    look = LookOf(page->m_pDeepScanGroove);
    QCOMPARE(gApp.DeepScanSelected, quint8(1));
    QVERIFY(look.coloured);
    QVERIFY(look.knobRight);

    // The rectangle is as wide as the text itself and not as the label, which is wider. It is
    // given in the page's coordinates because the page is what LightnessSpread() looks at.
    const QRect caption(page->m_pDeepScanLabel->mapTo(page.get(), QPoint(0, 0)),
                        QSize(page->m_pDeepScanLabel->fontMetrics().horizontalAdvance(page->m_pDeepScanLabel->text()),
                              page->m_pDeepScanLabel->height()));
    QVERIFY2(LightnessSpread(page.get(), caption) > 90, "the caption does not stand out from the page");
}

// The page is made directly and not through Page(), so the edition has to be set here first. The
// scale comes before the page as well, since the sizes are worked out while it is built.
void TestRecoverFromTiles::languageSizesCaption()
{
    m_env->UseEdition(ProductDataRecovery, 0, false);
    gApp.UiScale = 1.5f;
    auto page = std::make_unique<RecoverFromWdgt>();
    // 19 times 1.5 is 28.5. The style sheet keeps the half, while the label's height is a whole
    // number and drops it to 28.
    QVERIFY(page->m_pDeepScanSwitch->styleSheet().contains("height: 28.5px;"));
    QVERIFY(page->m_pDeepScanSwitch->styleSheet().contains("width: 28.5px; height:28.5px;"));
    QCOMPARE(page->m_pDeepScanLabel->size(), QSize(180, 28));
    // All widths carry the scale: 160 times 1.5 is 240, 220 times 1.5 is 330 and 120 times 1.5 is
    // 180. English comes last to show that the label also gets narrower again.
    for (auto row : {std::make_pair(LanguageDE, 240), std::make_pair(LanguageFR, 330), std::make_pair(LanguageIT, 330),
                     std::make_pair(LanguageEN, 180)}) {
        SetLanguageFlags(row.first);
        // Emptied so that the text found after the event must have been set by it.
        page->m_pPhysicalDisksLabel->setText(QString());
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(page.get(), &change);
        QCOMPARE(page->m_pDeepScanLabel->width(), row.second);
        QCOMPARE(page->m_pDeepScanLabel->height(), 28);
        // The text is the same for every language here; the flags alone change the width.
        QCOMPARE(page->m_pPhysicalDisksLabel->text(), QString("Physical Disks"));
    }
}

void TestRecoverFromTiles::rowFromRealList_data()
{
    QTest::addColumn<bool>("removable");
    QTest::newRow("stick") << true;
    // A loop device holding one file system without a partition table.
    QTest::newRow("fixed disk, no table") << false;
}

// The other tests add drive records by hand; here RebuildDriveList() makes them from faked devices
// over an image with a real file system. Both rows use the same image and differ in how the
// devices describe it.
void TestRecoverFromTiles::rowFromRealList()
{
    QFETCH(bool, removable);
    FakeStickList stick;
    QString why;
    if (!stick.Make(QStringLiteral("STICK"), &why))
        QSKIP(qPrintable(why));
    if (!removable) {
        // The disk and its volume must both say that they are fixed, and before the rebuild, which
        // reads them.
        stick.disks.geometry[0].mediaType = platform::MediaTypeFixed;
        stick.volumes.volumes[0].type = platform::VolumeDriveType::Fixed;
    }
    {
        // The drive list is shared with the loader's thread, so a rebuild needs this lock. The
        // inner block lets it go before the page is made from the list.
        QMutexLocker lock(&DriveListBuildLock());
        RebuildDriveList();
    }
    auto page = Page();
    const QList<KitTileButton *> disks = RecoverFromWdgt::Tiles(page->m_pPhysicalDisksList);
    QCOMPARE(disks.size(), 1);
    // The volume and "Can't Find Drive": no "Lost Drive" for the disk the
    // volume fills.
    const QList<KitTileButton *> volumes = RecoverFromWdgt::Tiles(page->m_pConnectedDrivesList);
    QCOMPARE(volumes.size(), 2);
    KitTileButton *first = volumes.first();
    QCOMPARE(Volume(first)->m_pNameLabel->FullText(), QString("STICK (/media/tester/STICK)"));
    // The fixed row is blue too, because the faked disk brings no SMART result; compare the
    // colours in volumePictures_data().
    QCOMPARE(ShownPicture(first->m_pIconLabel),
             DrivePicture(removable ? "img_DriveLayout_ExternalBlue.png" : "img_DriveLayout_DriveBlue.png"));
    // The page counts removable volumes while it builds the tiles, so the fixed row must give 0.
    QCOMPARE(page->m_RemovableVolumeCount, quint32(removable ? 1 : 0));
    // One size, written alike on the volume and the disk tile; the FAT
    // volume's free space read from its own records, as ext's is.
    QCOMPARE(Volume(first)->m_pDetailsLabel->text(), QString("39.37 MB free of 40.00 MB"));
    QCOMPARE(qobject_cast<CustomHardDriveButton *>(disks.first())->m_pSizeLabel->text(), QString("40.00 MB"));
}

// Builds the whole page once per theme with sample drives and a disc, and hands the picture on to
// be kept. The only check is that something was drawn, so a change in looks has to be judged by
// eye.
void TestRecoverFromTiles::pictures()
{
    for (quint8 theme : {ThemeLight, ThemeDark, ThemeVibrant}) {
        gApp.Theme = theme;
        AddSampleDrives();
        AddOptical(OpticalRecord(0, QStringLiteral("sr0"), 700000000, 1, QStringLiteral("HOLIDAY")));
        auto page = Page();
        // Set again after Page(), so that the palette applied next belongs to this round's theme
        // whatever the fixture has set.
        gApp.Theme = theme;
        page->ApplyThemePalette();
        page->resize(1050, 553);
        page->show();
        page->ShowDeepScanSwitch();
        const QImage image = page->grab().toImage();
        QVERIFY(!image.isNull());
        KeepPicture(image, QStringLiteral("recover_from_theme%1").arg(theme));
        // cleanup() runs once, after all three themes. Without this call the next round would add
        // its drives to those of the last.
        ClearTestDrives();
    }
}

QTEST_MAIN(TestRecoverFromTiles)
#include "tst_recover_from_tiles.moc"
