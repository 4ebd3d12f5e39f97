// The Disk Status page: tile pictures, gaps and sizes by scale and
// language, what a language change rewrites and in which translation
// context, the tiles, and the details block with the overall result and the
// life values filled from what the real smartctl prints for replayed disks
// and from kept reports of emulated ones. Pictures of the filled page at
// three scales for a person to look at.
#include "drive_monitor/mainwindow/DiskStatus.h"
#include "drive_monitor/mainwindow/DiskStatusFill.h"

#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "drive_monitor/MonitorStartup.h"
#include "drive_monitor/MonitorState.h"
#include "drive_monitor/diskinfo/DiskInfo.h"
#include "drive_monitor/smart/SmartFigures.h"
#include "platform/FontSubstitutes.h"

#include "ContextTranslator.h"
#include "MonitorSmartReplay.h"

#include <QBoxLayout>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QtTest>

#include <memory>

using monitor::SmartData;

// A row's edits travel through QTest::addColumn and QFETCH inside a QVariant, so the vector type
// has to be declared to the meta-type system. The macro must stand at global scope and ahead of
// the first use.
Q_DECLARE_METATYPE(QVector<ReplaySlot>)

namespace {

// Slot positions that go first in a ReplaySlot edit. The edits below pair them with ATA attribute
// numbers, 9 for the power-on hours and 5 for the reallocated sectors, so position and number must
// be changed together.
constexpr int kPowerOnSlot = 4;
constexpr int kReallocatedSlot = 3;

// Scales a design size and cuts the fraction off instead of rounding: 25 at 1.25 gives 31.25 and
// so 31, 15 at 1.25 gives 18.75 and so 18. The sizes are compared exactly, so rounding here would
// fail rows with fractional results.
int S(int design, float scale)
{
    return int(float(design) * scale);
}

// Disk 0 a fixed disk, disk 1 a removable one, as the drive lists and the
// start-up load leave them.
void MakeDisks()
{
    // The old nodes are released before the list head is overwritten below, otherwise they could
    // no longer be reached.
    FreeGlobalDriveList();
    Drive *fixed = NewDrive(DriveKindFixedDisk);
    // The ids 128 and 129 tie three things together: the drive nodes, the DiskNumber of the
    // records below, and the 128 + disk that the tests pass to FillDiskStatus. Changing one means
    // changing all.
    fixed->Id = 128;
    fixed->SetDisplayName(QStringLiteral("VZR-HDD-1000 (ZR123456)"));
    fixed->Disk()->SectorCount = 524288;
    Drive *removable = NewDrive(DriveKindRemovableDisk);
    removable->Id = 129;
    removable->SetDisplayName(QStringLiteral("Removable Drive"));
    removable->Disk()->SectorCount = 31275008;
    fixed->Next = removable;
    // Head and tail are both set by hand because the nodes are linked here directly through Next.
    gApp.DriveList = fixed;
    gApp.DriveListTail = removable;

    monitor::DiskInfoRecord first;
    first.Index = 0;
    first.WmicModel = QStringLiteral("ATA QEMU HARDDISK");
    first.InterfaceType = QStringLiteral("ATA");
    first.Status = QStringLiteral("OK");
    first.Model = QStringLiteral("VZR-HDD-1000");
    first.SerialNumber = QStringLiteral("ZR123456");
    first.FirmwareVersion = QStringLiteral("2.5+");
    first.DiskNumber = 128;
    // The second record starts as a copy, so whatever is not overwritten below, such as the status
    // "OK", is shared with the first.
    monitor::DiskInfoRecord second = first;
    second.Index = 1;
    second.WmicModel = QStringLiteral("QEMU QEMU HARDDISK");
    second.InterfaceType = QStringLiteral("USB");
    second.Model = QStringLiteral("USB-STICK-8");
    second.SerialNumber = QStringLiteral("US0001");
    second.FirmwareVersion = QStringLiteral("1.00");
    second.DiskNumber = 129;
    // The order matters: tests index this list with the disk number 0 or 1 and expect the fixed
    // disk first.
    monitor::DiskInfos() = {first, second};
}

// True when the label shows exactly the picture at the path. The file is converted to the pixel
// format of the shown pixmap first, because images of different formats do not compare equal even
// when they look alike. A label without a pixmap gives false.
bool SamePicture(const QLabel *label, const QString &path)
{
    const QPixmap shown = label->pixmap(Qt::ReturnByValue);
    return !shown.isNull() && shown.toImage() == QImage(path).convertToFormat(shown.toImage().format());
}

// The three life values in the order of the "life" column: remaining life, power-on time,
// start/stop count.
QStringList LifeTexts(const DiskStatus &page)
{
    return {page.DiskLifeValue->text(), page.PowerOnTimeValue->text(), page.StartStopValue->text()};
}

// The data of a replayed disk, of a kept report, or of none.
SmartData DataOf(const QString &source, const QVector<ReplaySlot> &edits = {})
{
    // The source word decides the route. The two replay sources run the real smartctl on a
    // recording changed by the edits; for a kept report the edits are ignored.
    if (source == QLatin1String("replay"))
        return LoadedData(RunReplayed(EditedReplay(edits)));
    if (source == QLatin1String("failing replay"))
        return LoadedData(RunReplayed(EditedReplay(edits, true)));
    // A kept report is named as "file exit", for example "nvme_warning_a.txt 8" for exit code 8.
    // Without a second word the section is empty, toInt gives 0, and the report counts as a run
    // that ended with exit code 0.
    const QString file = source.section(QLatin1Char(' '), 0, 0);
    const int exitCode = source.section(QLatin1Char(' '), 1, 1).toInt();
    return LoadedFixture(ReadSmartFixture(file), exitCode);
}

// The ending covers both "replay" and "failing replay". Sources that name a kept file work on
// machines without smartctl.
bool NeedsSmartctl(const QString &source)
{
    return source.endsWith(QLatin1String("replay"));
}

// The first column of a tile picture, from a tenth of its width on, where
// the middle three fifths of its height hold something other than the
// tile's fill: the left edge of its sign. -1 when there is none.
int SignLeft(const QImage &picture)
{
    // One pixel at a tenth of the width and half the height stands for the tile's fill, so that
    // spot has to lie outside the sign.
    const QColor fill = picture.pixelColor(picture.width() / 10, picture.height() / 2);
    // Columns are the outer loop, so the first hit is the leftmost column of the sign whatever its
    // row.
    for (int x = picture.width() / 10; x < picture.width(); ++x) {
        for (int y = picture.height() / 5; y < picture.height() * 4 / 5; ++y) {
            const QColor c = picture.pixelColor(x, y);
            // The differences of the three channels are added up: 20 in each makes 60 and still
            // counts as fill, 61 in total counts as sign. This lets small shifts of colour in the
            // fill pass.
            if (qAbs(c.red() - fill.red()) + qAbs(c.green() - fill.green()) + qAbs(c.blue() - fill.blue()) > 60)
                return x;
        }
    }
    return -1;
}

// sendEvent delivers at once, so the page has been rewritten when this returns, and the event may
// live on the stack. A posted event would wait for the event loop and the checks after it would
// see the old texts.
void SendLanguageChange(QWidget *widget)
{
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(widget, &change);
}

} // namespace

// Qt Test runs init and cleanup around each data row, not only around each test function. A row
// may therefore change the drive list, the disk records, the scale and the language without
// carrying them into the next row.
class TestMonitorDiskStatus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void looksByScale_data();
    void looksByScale();
    void sizesByLanguage_data();
    void sizesByLanguage();
    void tilePictures_data();
    void tilePictures();
    void tiles();
    void wordsBesideTheTilePicture_data();
    void wordsBesideTheTilePicture();
    void fill_data();
    void fill();
    void failingDisk_data();
    void failingDisk();
    void languageChange_data();
    void languageChange();
    void translationContexts();
};

// Runs once, before a page is built: the tests compare tiles with pictures from resource paths and
// measure texts in the page's fonts.
void TestMonitorDiskStatus::initTestCase()
{
    InitMonitorPictures();
    platform::InstallFontSubstitutes();
}

void TestMonitorDiskStatus::init()
{
    MakeDisks();
}

// Also runs after a row that failed and returned early, which is why the globals are put back here
// and not at the end of the tests. The pages are locals of the test functions, so they are gone
// before the drive nodes are freed.
void TestMonitorDiskStatus::cleanup()
{
    FreeGlobalDriveList();
    monitor::DiskInfos().clear();
    gMonitor.Scale = 1.0f;
    gMonitor.SetLanguage(QStringLiteral("EN"));
}

void TestMonitorDiskStatus::looksByScale_data()
{
    QTest::addColumn<float>("scale");
    QTest::addColumn<QString>("folder"); // empty: no pictures
    QTest::addColumn<int>("tileGap");    // -1: no fixed height
    // The gap does not grow from row to row: it is 35 at scale 1, while the larger scales with
    // pictures match 6 design units cut to whole pixels, 7.5 to 7 at 1.25, 9 at 1.5 and 10.5 to 10
    // at 1.75.
    QTest::newRow("1") << 1.0f << ":/images/" << 35;
    QTest::newRow("1.25") << 1.25f << ":/images/Resources/120-DPI/" << 7;
    QTest::newRow("1.5") << 1.5f << ":/images/Resources/144-DPI/" << 9;
    QTest::newRow("1.75") << 1.75f << ":/images/Resources/144-DPI/" << 10;
    // Scales outside the set with pictures leave the tiles bare and the gap without a fixed
    // height, but the scaled sizes are still checked for them.
    QTest::newRow("1.1") << 1.1f << "" << -1;
    QTest::newRow("0.75") << 0.75f << "" << -1;
}

void TestMonitorDiskStatus::looksByScale()
{
    QFETCH(float, scale);
    QFETCH(QString, folder);
    QFETCH(int, tileGap);
    // The scale has to be in place before the page is built, because the sizes are checked
    // straight after construction with no further layout call.
    gMonitor.Scale = scale;
    DiskStatus page(nullptr);

    const QList<QPair<QLabel *, const char *>> tiles = {{page.tempratureLbl, "img_temprature.png"},
                                                       {page.PerformanceLbl, "img_Performance.png"},
                                                       {page.HelthLable, "img_Health.png"}};
    for (const auto &tile : tiles) {
        // At 1.25 this is 272 by 120: 218 gives 272.5, cut to 272.
        QCOMPARE(tile.first->size(), QSize(S(218, scale), S(96, scale)));
        QVERIFY(tile.first->hasScaledContents());
        if (folder.isEmpty())
            QVERIFY(tile.first->pixmap(Qt::ReturnByValue).isNull());
        else
            QVERIFY2(SamePicture(tile.first, folder + QLatin1String(tile.second)), tile.second);
    }
    auto *gap = page.findChild<QLabel *>(QStringLiteral("TileGapLbl"));
    QVERIFY(gap);
    // A minimum of 0 and a maximum of QWIDGETSIZE_MAX are the limits of a widget nobody has
    // constrained, so this shows that no fixed height was set.
    if (tileGap < 0)
        QVERIFY(gap->minimumHeight() == 0 && gap->maximumHeight() == QWIDGETSIZE_MAX);
    else
        QVERIFY(gap->minimumHeight() == tileGap && gap->maximumHeight() == tileGap);
    QCOMPARE(page.findChild<QLabel *>(QStringLiteral("BottomGapLbl"))->maximumHeight(), S(88, scale));
    QCOMPARE(page.layout()->contentsMargins(), QMargins(S(25, scale), S(15, scale), S(25, scale), S(25, scale)));
    // The tile's label is itself a container: caption and value sit in a layout on top of its
    // picture. The right margin is 0 at every scale.
    QCOMPARE(page.HelthLable->layout()->contentsMargins(), QMargins(S(10, scale), S(10, scale), 0, S(20, scale)));
    QCOMPARE(page.PerformanceTitleLbl->height(), S(22, scale));
    QCOMPARE(page.HealthValLbl->maximumHeight(), S(28, scale));
    QCOMPARE(page.PerformanceValLbl->alignment(), Qt::Alignment(Qt::AlignLeft));
    QCOMPARE(page.palette().color(QPalette::Window), QColor(Qt::white));

    // QFont::family returns the family that was asked for, not the one found, so these names hold
    // on a machine that draws the text with a substitute.
    QCOMPARE(page.ModelNumberLbl->font().family(), QStringLiteral("Segoe UI SemiBold"));
    QCOMPARE(page.ModelNumValLbl->font().family(), QStringLiteral("Segoe UI"));
    QCOMPARE(page.ModelNumValLbl->styleSheet(), QStringLiteral("QLabel {color : #474747;}"));
    QCOMPARE(page.detailedLbl->font().pointSize(), 13);

    // Filled as the main window fills it, then shown.
    const SmartData data = DataOf(QStringLiteral("ata_hdd_a.txt"));
    page.TemperatureTitleLbl->setText(QStringLiteral("Temperature"));
    page.TemperatureValLbl->setText(monitor::TemperatureText(monitor::ParseSmartTemperature(data), QString()));
    GetSmartHealthPercent(page, data);
    GetSmartPerformancePercent(page, data);
    // The overall result and the serial line are labels outside the page, handed to the fill by
    // pointer; here they are plain locals.
    QLabel result;
    QLabel serial;
    FillDiskStatus(page, data, 128, 128, &result, &serial);
    // isVisible is true only once the window itself is shown, and the positions are settled by
    // then. Without the wait the visibility and position checks below would prove nothing.
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    for (QLabel *never : {page.DisknumberLbl, page.DisknumberValLbl, page.InterFaceLbl, page.InterFaceValLbl})
        QVERIFY2(!never->isVisible(), qPrintable(never->objectName()));
    // The label's corner is mapped into page coordinates, since labels may be nested in other
    // widgets, and the whole label must lie inside the page so that nothing is cut off at its
    // edge.
    for (QLabel *shown : {page.ModelNumValLbl, page.SerialValLbl, page.StartStopValue, page.HealthValLbl})
        QVERIFY2(shown->isVisible() && page.rect().contains(QRect(shown->mapTo(&page, QPoint()), shown->size())),
                 qPrintable(shown->objectName()));
    // Pictures are written only when SX_SCREENSHOT_DIR is set, so an ordinary run leaves no files.
    // Comparing floats with == works here because 1, 1.25 and 1.5 are exact in binary. The names
    // come out like disk_status_1.25.png.
    const QString shots = qEnvironmentVariable("SX_SCREENSHOT_DIR");
    if (!shots.isEmpty() && QDir().mkpath(shots) && (scale == 1.0f || scale == 1.25f || scale == 1.5f))
        QVERIFY(page.grab().save(shots + QStringLiteral("/disk_status_%1.png").arg(double(scale))));
}

void TestMonitorDiskStatus::sizesByLanguage_data()
{
    QTest::addColumn<QString>("language");
    // Widths in design units, before scaling. They differ by language to make room for longer
    // headings; the rows for Hindi and English are the same.
    QTest::addColumn<QVector<int>>("widths"); // life heading, power-on heading and value, start/stop heading
    QTest::addColumn<int>("captionAfterChange");
    QTest::newRow("English") << "EN" << QVector<int>{120, 120, 140, 120} << 20;
    QTest::newRow("German") << "DE" << QVector<int>{185, 130, 140, 130} << 25;
    QTest::newRow("French") << "FR" << QVector<int>{180, 180, 145, 180} << 20;
    QTest::newRow("Spanish") << "ES" << QVector<int>{140, 140, 140, 200} << 20;
    QTest::newRow("Portuguese") << "BR" << QVector<int>{160, 150, 140, 175} << 20;
    QTest::newRow("Hindi") << "HI" << QVector<int>{120, 120, 140, 120} << 20;
}

void TestMonitorDiskStatus::sizesByLanguage()
{
    QFETCH(QString, language);
    QFETCH(QVector<int>, widths);
    QFETCH(int, captionAfterChange);
    // A scale with a fraction, so that a size which is rounded, or not scaled, shows up as a
    // difference.
    const float scale = 1.25f;
    gMonitor.Scale = scale;
    // Set before the page is built, so the first check covers the sizes chosen by the constructor
    // and the second those set by the language change.
    gMonitor.SetLanguage(language);
    DiskStatus page(nullptr);
    // A failing QCOMPARE returns from the lambda only. The failure is recorded, but the test
    // function goes on after the call.
    const auto check = [&] {
        // For German the life heading is 185 wide, which at 1.25 is 231.25 and so 231.
        QCOMPARE(page.DiskLifeString->size(), QSize(S(widths[0], scale), S(20, scale)));
        QCOMPARE(page.PowerOnTimeString->size(), QSize(S(widths[1], scale), S(20, scale)));
        QCOMPARE(page.PowerOnTimeValue->size(), QSize(S(widths[2], scale), S(20, scale)));
        QCOMPARE(page.StartStopString->size(), QSize(S(widths[3], scale), S(20, scale)));
        QCOMPARE(page.DiskLifeValue->size(), QSize(S(190, scale), S(20, scale)));
        QCOMPARE(page.StartStopValue->size(), QSize(S(140, scale), S(20, scale)));
        QCOMPARE(page.detailedLbl->maximumHeight(), S(32, scale));
        QCOMPARE(page.SerialValLbl->maximumHeight(), S(20, scale));
    };
    check();
    // The constructor's layout pass sets the caption after the size row.
    QCOMPARE(page.PerformanceTitleLbl->maximumHeight(), S(22, scale));
    SendLanguageChange(&page);
    check();
    // The caption's limit moves with the first language change. In English it goes from 27, which
    // is 22 * 1.25 cut, to 25; in German to 31, from 25 * 1.25 = 31.25.
    QCOMPARE(page.PerformanceTitleLbl->maximumHeight(), S(captionAfterChange, scale));
}

void TestMonitorDiskStatus::tilePictures_data()
{
    QTest::addColumn<int>("figure");
    QTest::addColumn<float>("scale");
    QTest::addColumn<QString>("health");      // empty: the tile keeps its picture
    QTest::addColumn<QString>("performance");
    const QString root = QStringLiteral(":/images/");
    const QString dpi120 = QStringLiteral(":/images/Resources/120-DPI/");
    const QString dpi144 = QStringLiteral(":/images/Resources/144-DPI/");
    QTest::newRow("100 at 1") << 100 << 1.0f << root + "img_Health.png" << root + "img_Performance.png";
    // The two tiles have different limits at scale 1. Health keeps its good picture down to 76,
    // while performance has the good one at 80 and the average one at 76. Both show the average
    // picture at 65 and the "High" one, used for low figures, at 64.
    QTest::newRow("80 at 1") << 80 << 1.0f << root + "img_Health.png" << root + "img_Performance.png";
    QTest::newRow("76 at 1") << 76 << 1.0f << root + "img_Health.png" << root + "img_PerformanceAve.png";
    QTest::newRow("75 at 1") << 75 << 1.0f << root + "img_HealthAverage.png" << root + "img_PerformanceAve.png";
    QTest::newRow("65 at 1") << 65 << 1.0f << root + "img_HealthAverage.png" << root + "img_PerformanceAve.png";
    QTest::newRow("64 at 1") << 64 << 1.0f << root + "img_HealthHigh.png" << root + "img_PerformanceHigh.png";
    // At 1.25 performance has no picture for 80 or for 65, so the tile keeps what it shows, while
    // health picks one for both. These rows hold the gap in place between 81, the good picture,
    // and 50, the bad one.
    QTest::newRow("80 at 1.25") << 80 << 1.25f << dpi120 + "img_Health.png" << "";
    QTest::newRow("81 at 1.25") << 81 << 1.25f << dpi120 + "img_Health.png" << dpi120 + "img_Performance.png";
    QTest::newRow("65 at 1.25") << 65 << 1.25f << dpi120 + "img_HealthAverage.png" << "";
    QTest::newRow("50 at 1.25") << 50 << 1.25f << dpi120 + "img_HealthHigh.png" << dpi120 + "img_PerformanceHigh.png";
    QTest::newRow("65 at 1.5") << 65 << 1.5f << dpi144 + "img_HealthAverage.png" << "";
    // Scale 2 takes its pictures from the 144-DPI folder, like 1.5.
    QTest::newRow("100 at 2") << 100 << 2.0f << dpi144 + "img_Health.png" << dpi144 + "img_Performance.png";
    QTest::newRow("50 at 1.1") << 50 << 1.1f << "" << "";
}

void TestMonitorDiskStatus::tilePictures()
{
    QFETCH(int, figure);
    QFETCH(float, scale);
    QFETCH(QString, health);
    QFETCH(QString, performance);
    QCOMPARE(HealthTilePicture(figure, scale), health);
    QCOMPARE(PerformanceTilePicture(figure, scale), performance);
    // Comparing names alone would pass for a picture that is not in the resources, so each path
    // named by the row is also loaded.
    for (const QString &path : {health, performance})
        QVERIFY2(path.isEmpty() || !QImage(path).isNull(), qPrintable(path));
}

// Captions, fonts and values of the two tiles the figures fill, and their
// pictures; a scale without pictures keeps what the tiles show.
void TestMonitorDiskStatus::tiles()
{
    DiskStatus page(nullptr);
    const SmartData healthy = DataOf(QStringLiteral("ata_hdd_a.txt"));
    GetSmartHealthPercent(page, healthy);
    GetSmartPerformancePercent(page, healthy);
    QCOMPARE(page.Figures.SmartHealthPercent, 100);
    QCOMPARE(page.Figures.SmartPerformanceText, QStringLiteral("100%"));
    QCOMPARE(page.HealthTitleLbl->text(), QStringLiteral("Health"));
    QCOMPARE(page.HealthValLbl->text(), QStringLiteral("100%"));
    QCOMPARE(page.PerformanceTitleLbl->text(), QStringLiteral("Performance"));
    QCOMPARE(page.PerformanceValLbl->text(), QStringLiteral("100%"));
    for (QLabel *caption : {page.HealthTitleLbl, page.PerformanceTitleLbl}) {
        QCOMPARE(caption->styleSheet(), QStringLiteral("QLabel {color : black;}"));
        QCOMPARE(caption->font().family(), QStringLiteral("Segoe UI"));
        QCOMPARE(caption->font().pointSize(), 12);
    }
    for (QLabel *value : {page.HealthValLbl, page.PerformanceValLbl}) {
        QCOMPARE(value->styleSheet(), QStringLiteral("QLabel {color : black;}"));
        QCOMPARE(value->font().pointSize(), 15);
        QVERIFY(value->font().italic());
    }
    QVERIFY(SamePicture(page.HelthLable, QStringLiteral(":/images/img_Health.png")));

    // Only the reallocated count differs from the healthy report. 50 sectors bring health from 100
    // to 50 %, which is at or below 64 and so selects the "High" picture.
    SmartData worn = healthy;
    for (monitor::SmartAttributeRecord &row : worn.SmartAttributeList) {
        if (row.AttributeName == QLatin1String("Reallocated_Sector_Ct"))
            row.RawValue = QStringLiteral("50");
    }
    GetSmartHealthPercent(page, worn);
    QCOMPARE(page.HealthValLbl->text(), QStringLiteral("50%"));
    QVERIFY(SamePicture(page.HelthLable, QStringLiteral(":/images/img_HealthHigh.png")));

    // No picture belongs to scale 1.1, so going back to 100 % must leave the picture of the worn
    // disk in place; it proves that the fill does not clear the tile.
    gMonitor.Scale = 1.1f;
    GetSmartHealthPercent(page, healthy);
    QVERIFY(SamePicture(page.HelthLable, QStringLiteral(":/images/img_HealthHigh.png")));
    gMonitor.Scale = 1.0f;

    const SmartData none = DataOf(QStringLiteral("virtio_unknown_type.txt 1"));
    GetSmartHealthPercent(page, none);
    GetSmartPerformancePercent(page, none);
    // The figure reads 100 even though the tile says "Not Supported", so the number alone does not
    // tell whether the health is known.
    QCOMPARE(page.Figures.SmartHealthPercent, 100);
    QCOMPARE(page.HealthValLbl->text(), QStringLiteral("Not Supported"));
    QCOMPARE(page.PerformanceValLbl->text(), QStringLiteral("Not Supported"));
    // The words end before the sign of the tile's picture (from 38 % of
    // its width), and a figure keeps the large size.
    for (QLabel *value : {page.HealthValLbl, page.PerformanceValLbl}) {
        const auto *tile = qobject_cast<QLabel *>(value->parentWidget());
        const int sign = tile->pixmap(Qt::ReturnByValue).width() * 38 / 100;
        QVERIFY(sign > 0);
        // Each line of the words (they wrap within the label's width).
        QVERIFY2(10 + value->maximumWidth() <= sign, qPrintable(value->objectName()));
        // Wrapping happens only between words, so a single word wider than the label would be cut;
        // each one has to fit by itself.
        for (const QString &word : value->text().split(QLatin1Char(' ')))
            QVERIFY(value->fontMetrics().horizontalAdvance(word) <= value->maximumWidth());
        if (value->fontMetrics().horizontalAdvance(value->text()) > value->maximumWidth())
            QVERIFY(value->wordWrap() && value->height() >= 2 * value->fontMetrics().lineSpacing());
    }
    // The smaller words must not leave their mark: after "Not Supported" a figure has to bring
    // back the 15-point font.
    GetSmartHealthPercent(page, healthy);
    QCOMPARE(page.HealthValLbl->font().pointSize(), 15);
}

// "Not Supported" on each tile, at the default size and at 1.5: the words
// lie left of the tile's sign and below its caption, inside the tile, each
// line within the label.
void TestMonitorDiskStatus::wordsBesideTheTilePicture_data()
{
    QTest::addColumn<float>("scale");
    QTest::addColumn<int>("tile"); // 0 temperature, 1 health, 2 performance
    for (const float scale : {1.0f, 1.5f}) {
        // The number is an index into the names here and into the three arrays of the test, so all
        // four must keep the same order.
        for (int tile = 0; tile < 3; ++tile) {
            const char *names[] = {"temperature", "health", "performance"};
            QTest::addRow("%s at %.1f", names[tile], double(scale)) << scale << tile;
        }
    }
}

void TestMonitorDiskStatus::wordsBesideTheTilePicture()
{
    QFETCH(float, scale);
    QFETCH(int, tile);
    gMonitor.Scale = scale;
    DiskStatus page(nullptr);
    const SmartData none = DataOf(QStringLiteral("virtio_unknown_type.txt 1"));
    // A temperature of 0 is shown as "Not Supported", which is how this tile gets the same words
    // as the two filled from the report without SMART data.
    ShowTemperature(page, 0, QStringLiteral("C"), scale);
    GetSmartHealthPercent(page, none);
    GetSmartPerformancePercent(page, none);
    QLabel *const tiles[] = {page.tempratureLbl, page.HelthLable, page.PerformanceLbl};
    QLabel *const captions[] = {page.TemperatureTitleLbl, page.HealthTitleLbl, page.PerformanceTitleLbl};
    QLabel *const values[] = {page.TemperatureValLbl, page.HealthValLbl, page.PerformanceValLbl};
    QLabel *value = values[tile];
    QCOMPARE(value->text(), QStringLiteral("Not Supported"));
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));

    // The sign is searched for in the picture itself, and the value's geometry is relative to its
    // tile. The two can be compared as long as the picture is as wide as the tile that shows it.
    const int sign = SignLeft(tiles[tile]->pixmap(Qt::ReturnByValue).toImage());
    // Rules out both -1, when no sign is found, and a picture without width, so the comparison
    // below has something to measure against.
    QVERIFY(sign > 0);
    const QRect words = value->geometry();
    // QRect::right is the last column the label covers, left + width - 1, so the strict comparison
    // means that the words and the sign share no column.
    QVERIFY2(words.right() < sign, qPrintable(QStringLiteral("words end at %1, the sign begins at %2")
                                                  .arg(words.right()).arg(sign)));
    QVERIFY(words.bottom() < tiles[tile]->height());
    QVERIFY(captions[tile]->geometry().bottom() < words.top());
    const QFontMetrics metrics = value->fontMetrics();
    // Only when the words do not fit on one line are wrapping and room for two lines demanded.
    if (metrics.horizontalAdvance(value->text()) > words.width()) {
        QVERIFY(value->wordWrap());
        QVERIFY(words.height() >= 2 * metrics.lineSpacing());
        for (const QString &word : value->text().split(QLatin1Char(' ')))
            QVERIFY(metrics.horizontalAdvance(word) <= words.width());
    }
}

void TestMonitorDiskStatus::fill_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QVector<ReplaySlot>>("edits");
    QTest::addColumn<int>("disk");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("colour");
    QTest::addColumn<QStringList>("life");
    // The literals in this column carry a u because Qt Test requires a value of exactly the
    // column's type; a plain 0 would be an int and abort the run.
    QTest::addColumn<quint32>("remaining");
    const QString green = QStringLiteral("#32CD32");
    const QString red = QStringLiteral("#FF0000");
    // Both slots are always written. With no reallocated count given, 0 replaces whatever the
    // recording holds, so the health of the row does not depend on it.
    const auto hours = [](quint64 h, quint64 reallocated = 0) {
        return QVector<ReplaySlot>{{kPowerOnSlot, 9, h}, {kReallocatedSlot, 5, reallocated}};
    };
    // 9000 / 24 is 375 days, and 1825 days, five years of 365, less 375 leaves 1450. Above 1000
    // the page shows only "More than 1000 days", while the figure keeps the number itself.
    QTest::newRow("healthy, 9000 h") << "replay" << hours(9000) << 0 << "Passed" << green
                                     << QStringList{"More than 1000 days", "375 days, 0 hours", "100"} << 1450u;
    // 1450 * 0.9 * 0.9 = 1174.5.
    QTest::newRow("health 90, 9000 h") << "replay" << hours(9000, 10) << 0 << "Passed" << green
                                       << QStringList{"More than 1000 days", "375 days, 0 hours", "100"} << 1174u;
    // 30000 h are 1250 days, which leaves 575; 575 * 0.5 * 0.5 is 143.75, cut to 143. Health
    // enters twice, as a factor squared.
    QTest::newRow("health 50, 30000 h") << "replay" << hours(30000, 50) << 0 << "Passed" << green
                                        << QStringList{"143 days", "1250 days, 0 hours", "100"} << 143u;
    // 20000 / 24 is 833 days and 8 hours, which leaves 992; 992 * 0.7 * 0.7 is 486.08, cut to 486.
    QTest::newRow("health 70, 20000 h") << "replay" << hours(20000, 30) << 0 << "Passed" << green
                                        << QStringList{"486 days", "833 days, 8 hours", "100"} << 486u;
    // 2083 days are more than the 1825 counted on. The remaining life must stop at 0, since the
    // figure is unsigned and a plain subtraction would wrap to a huge number.
    QTest::newRow("past five years") << "replay" << hours(50000) << 0 << "Passed" << green
                                     << QStringList{"0 days", "2083 days, 8 hours", "100"} << 0u;
    // smartctl: "FAILED!", exit 8; the temperature is read all the same,
    // and no life is estimated for a failing disk.
    QTest::newRow("failing") << "failing replay" << QVector<ReplaySlot>{} << 0 << "Failed" << red
                             << QStringList{"Failing", "0 days, 1 hours", "100"} << 0u;
    // The case of the words matters in these rows: "Not available" is what an NVMe disk gets and
    // "Not Available" what a removable one gets, and the comparison tells them apart.
    QTest::newRow("NVMe, critical warning 0x04") << "nvme_warning_a.txt 8" << QVector<ReplaySlot>{} << 0 << "Failed"
                                                 << red << QStringList{"Not available", "Not available", "Not available"}
                                                 << 0u;
    // Straight after the fill the life values of this disk are blank. They become "Not Available"
    // only with a language change, as languageChange checks.
    QTest::newRow("virtio, no SMART") << "virtio_unknown_type.txt 1" << QVector<ReplaySlot>{} << 0
                                      << "Not Supported" << red << QStringList{"", "", ""} << 0u;
    QTest::newRow("NVMe") << "nvme_a.txt 0" << QVector<ReplaySlot>{} << 0 << "Passed" << green
                          << QStringList{"Not available", "Not available", "Not available"} << 0u;
    // The same recording and hours as the first row, but on the removable disk: the overall result
    // is still shown, while the life values are withheld.
    QTest::newRow("removable") << "replay" << hours(9000) << 1 << "Passed" << green
                               << QStringList{"Not Available", "Not Available", "Not Available"} << 0u;
    QTest::newRow("removable, no SMART") << "usb_a.txt 1" << QVector<ReplaySlot>{} << 1 << "Not Supported" << red
                                         << QStringList{"Not Available", "Not Available", "Not Available"} << 0u;
}

void TestMonitorDiskStatus::fill()
{
    QFETCH(QString, source);
    QFETCH(QVector<ReplaySlot>, edits);
    QFETCH(int, disk);
    QFETCH(QString, result);
    QFETCH(QString, colour);
    QFETCH(QStringList, life);
    QFETCH(quint32, remaining);
    if (NeedsSmartctl(source) && !HaveSmartctl())
        QSKIP("smartctl (smartmontools) is not installed");
    const SmartData data = DataOf(source, edits);

    DiskStatus page(nullptr);
    // What an earlier disk left.
    for (QLabel *label : {page.ModelNumValLbl, page.FrimvareVersValLbl, page.SerialValLbl, page.DiskLifeValue,
                          page.PowerOnTimeValue, page.StartStopValue})
        label->setText(QStringLiteral("earlier disk"));
    // Figures no row expects, so that a fill which forgets to reset them is caught below.
    page.Figures.PowerOnDays = 999;
    page.Figures.StartStopCount = 7;

    // The health comes before the fill, as in the other tests; the remaining days depend on it, as
    // the rows with health 90, 70 and 50 show.
    GetSmartHealthPercent(page, data);
    QLabel resultLabel;
    QLabel serialLine;
    FillDiskStatus(page, data, 128 + disk, 128 + disk, &resultLabel, &serialLine);

    QCOMPARE(resultLabel.text(), result);
    QCOMPARE(resultLabel.styleSheet(), QStringLiteral("QLabel {color : %1;}").arg(colour));
    QCOMPARE(LifeTexts(page), life);
    QCOMPARE(page.Figures.RemainingLifeDays, remaining);
    // The page counts disks from 0, so 128 appears as "0" and 129 as "1".
    QCOMPARE(page.DisknumberValLbl->text(), QString::number(disk));
    QCOMPARE(page.Figures.DiskStatusDiskNumber, disk);
    // The fill also selects the drive node with the passed number in the application's globals,
    // and the sector count below is read through that selection.
    QVERIFY(gApp.SelectedDrive && gApp.SelectedDrive->Id == 128 + disk);
    const monitor::DiskInfoRecord &info = monitor::DiskInfos()[size_t(disk)];
    QCOMPARE(page.InterFaceValLbl->text(), info.InterfaceType);
    QCOMPARE(page.Figures.SelectedDiskInterface, info.InterfaceType);
    QCOMPARE(page.SectorValLbl->text(), QString::number(gApp.SelectedDrive->Disk()->SectorCount));
    // For disk 0 this reads "ZR123456 ( ATA  VZR-HDD-1000 (ZR123456) )", with two spaces after the
    // interface.
    QCOMPARE(serialLine.text(), info.SerialNumber + " ( " + info.InterfaceType + "  "
                                    + gApp.SelectedDrive->GetDisplayName() + " )");
    // The details have two origins. For the fixed disk they come trimmed from the smartctl data.
    // For the removable one the model comes from the disk record, the serial field shows the
    // record's WmicModel, and the firmware stays blank or says "Not Available".
    if (disk == 0) {
        QCOMPARE(page.ModelNumValLbl->text(), data.SmartModelNumber.trimmed());
        QCOMPARE(page.FrimvareVersValLbl->text(), data.SmartFirmwareVersion.trimmed());
        QCOMPARE(page.SerialValLbl->text(), data.SmartSerialNumber.trimmed());
    } else {
        QCOMPARE(page.SerialValLbl->text(), info.WmicModel);
        const QString none = data.SmartAvailable ? QString() : QStringLiteral("Not Available");
        QCOMPARE(page.FrimvareVersValLbl->text(), none);
        QCOMPARE(page.ModelNumValLbl->text(), data.SmartAvailable ? info.Model : none);
    }
    // Covers the blank, "Not available" and "Not Available" rows, where the 999 and 7 set above
    // must be gone. "Failing" is left out because that disk still reports its hours and count.
    if (life[0].isEmpty() || life[0].startsWith(QLatin1String("Not")))
        QVERIFY(page.Figures.PowerOnDays == 0 && page.Figures.StartStopCount == 0);

    // An entry without a drive node: nothing selected, no sector count.
    FillDiskStatus(page, data, 130, 130, &resultLabel, &serialLine);
    QVERIFY(!gApp.SelectedDrive);
    QCOMPARE(page.SectorValLbl->text(), QString());
}

void TestMonitorDiskStatus::failingDisk_data()
{
    QTest::addColumn<QString>("source"); // "failing replay" (its -j run the oracle), or "file exit"
    QTest::addColumn<QString>("json");   // the kept -j output of the same run
    QTest::addColumn<bool>("nvme");
    QTest::newRow("SATA, smartctl replaying a failing status") << "failing replay" << "" << false;
    QTest::newRow("SATA, recorded FAILED!") << "ata_failed.txt 8" << "" << false;
    QTest::newRow("NVMe, critical warning 0x04") << "nvme_warning_a.txt 8" << "nvme_warning_a.json" << true;
}

// A disk smartctl calls failing (its JSON of the same run: "passed" false)
// shows it in every health field of the page: the status "Failed" in red,
// the health 0 % with the bad picture, its performance (no "Not Supported":
// it has SMART), and no life estimate; a language change keeps all of it.
void TestMonitorDiskStatus::failingDisk()
{
    QFETCH(QString, source);
    QFETCH(QString, json);
    QFETCH(bool, nvme);
    if (NeedsSmartctl(source) && !HaveSmartctl())
        QSKIP("smartctl (smartmontools) is not installed");
    // For the replayed disk smartctl runs a second time on the same failing recording, now with
    // JSON output, so the expectation comes from smartctl itself and not from the parser being
    // tested.
    const QByteArray oracle = NeedsSmartctl(source) ? RunReplayed(EditedReplay({}, true), {"-a", "-j"}).text
                                                    : ReadSmartFixture(json);
    // Without JSON text for the row, the exit status checked below is the only evidence that the
    // disk is failing.
    if (!oracle.isEmpty()) {
        const QJsonObject status = QJsonDocument::fromJson(oracle).object()["smart_status"].toObject();
        // toBool gives false for a missing key too, so the key must be shown to exist before its
        // value means anything.
        QVERIFY(status.contains("passed"));
        QVERIFY(!status["passed"].toBool());
    }
    const SmartData data = DataOf(source);
    // The exit status is a set of bits, so the failing bit is masked out instead of comparing the
    // whole number; other bits may be set beside it.
    QVERIFY(data.exitStatus & monitor::SmartExitDiskFailing);
    QCOMPARE(data.SmartIsNvme, nvme);

    DiskStatus page(nullptr);
    GetSmartHealthPercent(page, data);
    GetSmartPerformancePercent(page, data);
    QLabel resultLabel;
    // The serial line is optional: a null pointer is passed for it here.
    FillDiskStatus(page, data, 128, 128, &resultLabel, nullptr);
    const auto check = [&] {
        QCOMPARE(page.HealthValLbl->text(), QStringLiteral("0%"));
        // A health of 0 falls at or below 64 and therefore gets the same picture as any other low
        // figure.
        QVERIFY(SamePicture(page.HelthLable, QStringLiteral(":/images/img_HealthHigh.png")));
        QCOMPARE(page.PerformanceValLbl->text(), QStringLiteral("100%"));
        QCOMPARE(page.Figures.RemainingLifeDays, 0u);
        if (nvme) {
            QCOMPARE(page.DiskLifeValue->text(), QStringLiteral("Not available"));
        } else {
            QCOMPARE(page.DiskLifeValue->text(), QStringLiteral("Failing"));
            QCOMPARE(page.DiskLifeValue->styleSheet(), QStringLiteral("QLabel {color : #FF0000;}"));
        }
    };
    check();
    QCOMPARE(resultLabel.text(), QStringLiteral("Failed"));
    QCOMPARE(resultLabel.styleSheet(), QStringLiteral("QLabel {color : #FF0000;}"));
    // The change rewrites the page's texts, so the same check runs again to prove that "0%" and
    // "Failing" are not replaced by default words or a fresh estimate.
    SendLanguageChange(&page);
    check();
}

void TestMonitorDiskStatus::languageChange_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("disk");
    QTest::addColumn<bool>("tilesNotSupported");
    QTest::addColumn<QStringList>("details"); // model, firmware, serial after the change
    QTest::addColumn<QStringList>("life");
    // After a change the fixed disk's details are those of its record in DiskInfos. The NVMe row
    // shows it: its data comes from another report, yet these values are expected.
    const QStringList fixed{"VZR-HDD-1000", "2.5+", "ZR123456"};
    QTest::newRow("fixed disk") << "replay" << 0 << false << fixed
                                << QStringList{"More than 1000 days", "375 days , 0 hours", "100"};
    QTest::newRow("removable disk") << "replay" << 1 << false << QStringList{"USB-STICK-8", "", "QEMU QEMU HARDDISK"}
                                    << QStringList{"Not Available", "Not Available", "Not Available"};
    QTest::newRow("NVMe") << "nvme_a.txt 0" << 0 << false << fixed
                          << QStringList{"Not available", "Not available", "Not available"};
    QTest::newRow("no SMART data") << "virtio_unknown_type.txt 1" << 0 << true
                                   << QStringList{"Not Available", "Not Available", "ZR123456"}
                                   << QStringList{"Not Available", "Not Available", "Not Available"};
}

void TestMonitorDiskStatus::languageChange()
{
    QFETCH(QString, source);
    QFETCH(int, disk);
    QFETCH(bool, tilesNotSupported);
    QFETCH(QStringList, details);
    QFETCH(QStringList, life);
    if (NeedsSmartctl(source) && !HaveSmartctl())
        QSKIP("smartctl (smartmontools) is not installed");
    // The power-on edit takes effect for the replay rows only; the kept reports are read as they
    // are.
    const SmartData data = DataOf(source, {{kPowerOnSlot, 9, 9000}});
    DiskStatus page(nullptr);
    GetSmartHealthPercent(page, data);
    GetSmartPerformancePercent(page, data);
    QLabel result;
    FillDiskStatus(page, data, 128 + disk, 128 + disk, &result, nullptr);
    // A marker that the page would not write itself. Finding it after the change proves that the
    // tile values were left alone; with no SMART data it must have been replaced by "Not
    // Supported".
    for (QLabel *value : {page.HealthValLbl, page.PerformanceValLbl, page.TemperatureValLbl})
        value->setText(QStringLiteral("shown"));

    SendLanguageChange(&page);
    QCOMPARE(page.windowTitle(), QStringLiteral("Form"));
    QCOMPARE(page.detailedLbl->text(), QStringLiteral("Disk Details"));
    QCOMPARE(page.Seriallbl->text(), QStringLiteral("Serial Number"));
    QCOMPARE(page.SectorLbl->text(), QStringLiteral("Total Sectors"));
    QCOMPARE(page.PowerOnTimeString->text(), QStringLiteral("Power-on Time"));
    QCOMPARE(page.TemperatureTitleLbl->text(), QStringLiteral("Temperature"));
    QCOMPARE(page.HealthTitleLbl->text(), QStringLiteral("Health"));
    const QString tile = tilesNotSupported ? QStringLiteral("Not Supported") : QStringLiteral("shown");
    for (QLabel *value : {page.HealthValLbl, page.PerformanceValLbl, page.TemperatureValLbl})
        QCOMPARE(value->text(), tile);
    QCOMPARE((QStringList{page.ModelNumValLbl->text(), page.FrimvareVersValLbl->text(), page.SerialValLbl->text()}),
             details);
    QCOMPARE(LifeTexts(page), life);
    QCOMPARE(page.SectorValLbl->text(), QString::number(gApp.SelectedDrive->Disk()->SectorCount));
    QCOMPARE(page.DisknumberValLbl->text(), QString::number(disk));
    QCOMPARE(page.Figures.DiskStatusSerial, monitor::DiskInfos()[size_t(disk)].SerialNumber);
}

// The page's texts in its own context, the form's title in the form's, the
// fills' texts in the main window's.
void TestMonitorDiskStatus::translationContexts()
{
    DiskStatus page(nullptr);
    // The expected texts below have the form "context|source text", which makes the context used
    // for each lookup visible.
    ContextTranslator translator;
    QVERIFY(QCoreApplication::installTranslator(&translator));
    // Installing a translator makes the application post a LanguageChange to its top-level
    // widgets. It is delivered here by hand because no event loop runs, and the page would
    // otherwise keep its old texts.
    QCoreApplication::sendPostedEvents(&page, QEvent::LanguageChange);
    QCOMPARE(page.windowTitle(), QStringLiteral("m_pDiskStatus|Form"));
    QCOMPARE(page.detailedLbl->text(), QStringLiteral("DiskStatus|Disk Details"));
    QCOMPARE(page.StartStopString->text(), QStringLiteral("DiskStatus|Start/Stop Count"));
    QCOMPARE(page.HealthValLbl->text(), QStringLiteral("DiskStatus|Not Supported"));
    QCOMPARE(page.DiskLifeValue->text(), QStringLiteral("DiskStatus|Not Available"));

    // The fills overwrite texts the page had set in its own context, so the same kind of label now
    // carries the main window's.
    const SmartData nvme = DataOf(QStringLiteral("nvme_a.txt 0"));
    GetSmartHealthPercent(page, nvme);
    QLabel result;
    FillDiskStatus(page, nvme, 128, 128, &result, nullptr);
    QCOMPARE(page.HealthTitleLbl->text(), QStringLiteral("MainWindow|Health"));
    QCOMPARE(result.text(), QStringLiteral("MainWindow|Passed"));
    QCOMPARE(page.StartStopValue->text(), QStringLiteral("MainWindow|Not available"));
    // Taken off before the local translator goes out of scope. If a check above returns early, the
    // destructor of QTranslator does the same.
    QCoreApplication::removeTranslator(&translator);
}

// Supplies main with the application object that widgets need. The moc output is included below it
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestMonitorDiskStatus)
#include "tst_monitor_disk_status.moc"
