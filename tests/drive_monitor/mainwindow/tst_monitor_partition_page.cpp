// The Disk Partition page: the size, space and free-share texts of its rows,
// the ring chart drawn into its cached image (colours, grey, sizes by the
// view's shape), and the page filled from file systems read by libblkid
// (a BitLocker volume of the shared test-volume generator among them, else
// a volume with BitLocker's signature) with
// disks that have partitions and one that has none, the scroll bar by the
// number of rows, the refresh on a language change, the disk's identity, and
// as root the rows of four mounted loop partitions against df.
#include "drive_monitor/mainwindow/DiskPartition.h"

#include "core/GlobalApp.h"
#include "disk/DriveList.h"
#include "disk/DriveRecords.h"
#include "drive_monitor/MonitorStartup.h"
#include "drive_monitor/MonitorState.h"
#include "drive_monitor/diskinfo/BootDisk.h"
#include "drive_monitor/diskinfo/DiskInfo.h"
#include "drive_monitor/mainwindow/DriveLists.h"
#include "platform/Platform.h"
#include "FakePlatform.h"
#include "FakeSysfs.h"
#include "FixtureRun.h"
#include "MonitorLoopDisks.h"
#include "ProgramOutput.h"
#include "SmartFixtures.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtMath>
#include <QtTest>

#include <unistd.h>

namespace {

// Disk index 1 gets Id and DriveNumber 129, the same 128 + index that Facts puts into DiskNumber.
// Keep the two in step, since the lists join drives and records by these numbers. DriveNumber is a
// quint8, so an index above 127 would wrap. The drive goes into the global list, which init()
// empties, so a caller must not delete the returned pointer.
Drive *AddDisk(quint8 kind, int index, const QString &sizeText)
{
    Drive *drive = NewDrive(kind);
    drive->Id = quint16(128 + index);
    drive->Disk()->DriveNumber = quint8(128 + index);
    drive->Disk()->SetSizeText(sizeText);
    AppendDrive(drive);
    return drive;
}

// Index is the plain disk index that a volume record's disk number refers to, while DiskNumber
// carries the 128 offset. The serial and wmicModel defaults serve tests that don't look at the
// disk's identity.
monitor::DiskInfoRecord Facts(int index, const QString &status, const QString &serial = QStringLiteral("SER"),
                              const QString &wmicModel = QStringLiteral("Disk Model"))
{
    monitor::DiskInfoRecord record;
    record.Index = index;
    record.DiskNumber = 128 + index;
    record.Model = QStringLiteral("Model %1").arg(index);
    record.SerialNumber = serial;
    record.WmicModel = wmicModel;
    record.Status = status;
    return record;
}

// The argument order differs from the record's: here the disk comes second, in the record it
// follows the two byte counts. bitLocker is the text "YES" or "NO", not a flag.
monitor::VolumeInfoRecord Volume(const QString &name, quint32 disk, qint64 freeBytes, qint64 totalBytes,
                                 const QString &fs = QStringLiteral("ext4"), const QString &bitLocker = QStringLiteral("NO"))
{
    return monitor::VolumeInfoRecord{name, freeBytes, totalBytes, disk, fs, bitLocker};
}

// The texts of a row: name, health, space text, free share.
QStringList RowTexts(QFrame *frame)
{
    // Only direct children are taken, in child order, so the fixed positions 2, 3, 6 and 7 below
    // depend on the order in which the page creates a row's labels.
    const QList<QLabel *> labels = frame->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
    // A row with another number of labels gives a one-element list naming that number, so a
    // comparison of whole lists fails with a readable reason.
    if (labels.size() != 9)
        return {QStringLiteral("%1 labels").arg(labels.size())};
    return {labels[2]->text(), labels[3]->text(), labels[6]->text(), labels[7]->text()};
}

// The ring's geometry in a view of w x h, as the chart lays it out.
struct Ring
{
    // The ring lies in a square fitted into the view's left half and moved 10 pixels to the right.
    // For 400 x 300 the square's side is min(200, 300) = 200, so the centre is (110, 150), the
    // outer radius 80 and the hole's radius 50. For 600 x 150 the height decides: side 150, centre
    // (160, 75), radii 55 and 37.5.
    Ring(int w, int h)
    {
        const int pw = w / 2;
        const int m = std::min(pw, h);
        centre = QPointF(10 + (pw - m) / 2 + m / 2.0, (h - m) / 2 + m / 2.0);
        pieRadius = (m - 40) / 2.0;
        holeRadius = (m / 2) / 2.0;
    }
    // A point in the middle of the band at `degrees` (counter-clockwise from
    // three o'clock).
    QPoint At(double degrees, double radius) const
    {
        // Screen y grows downwards, so the sine is subtracted to make the angles run
        // counter-clockwise. In a 400 x 300 view, 10 degrees at radius 65 gives pixel (174, 139).
        const double a = qDegreesToRadians(degrees);
        return QPoint(qRound(centre.x() + radius * std::cos(a)), qRound(centre.y() - radius * std::sin(a)));
    }
    // Halfway between the two radii a sample stays clear of the smoothed edges, so colours can be
    // compared exactly. In the 400 x 300 view that is radius 65, with 15 pixels of band on either
    // side.
    QPoint Band(double degrees) const { return At(degrees, (pieRadius + holeRadius) / 2); }
    QPointF centre;
    double pieRadius;
    double holeRadius;
};

using Samples = QList<QPair<double, QColor>>; // angle, colour

} // namespace

// Test data columns of this type need a metatype, and the macro has to stand outside any
// namespace. The alias also hides the comma of QPair<double, QColor>, which the macro would take
// as a second argument.
Q_DECLARE_METATYPE(Samples)

class TestMonitorPartitionPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test runs this before each test function and again before each data row, so no row sees
    // the globals left by the row before it.
    void init();
    // init() only frees the drives of the preceding test, so those of the last one are freed here.
    void cleanupTestCase() { FreeGlobalDriveList(); }
    void sizeText_data();
    void sizeText();
    void freeTexts_data();
    void freeTexts();
    void ring_data();
    void ring();
    void ringBeforeFirstFill();
    void partitionsThenNoneThenBack();
    void scrollBarAndHealth_data();
    void scrollBarAndHealth();
    void failingDiskIsNotHealthy_data();
    void failingDiskIsNotHealthy();
    void languageChange();
    void identity_data();
    void identity();
    void grabsByScale_data();
    void grabsByScale();
    void mountedLoopPartitions();

private:
    // sdb (disk 1) with sdb1 = FAT32 and sdb2 = the BitLocker volume, read
    // by libblkid from a made-up sysfs; sdc (disk 3) without file systems.
    bool ReadMadeUpVolumes();
    void FillDrives(QComboBox &bar, QHash<int, int> &ids);
    // The volume of the shared fixtures' BitLocker generator; without it,
    // the NTFS file that only carries BitLocker's signature.
    QString BitLockerPart() const
    {
        // Asked anew at each call, so the tree built by ReadMadeUpVolumes and the sizes the tests
        // expect refer to the same file.
        return QFileInfo::exists(m_images + QStringLiteral("/parts/bitlocker.part")) ? QStringLiteral("bitlocker.part")
                                                                                      : QStringLiteral("locked.part");
    }

    QTemporaryDir m_dir;
    QString m_images;
    // A member and not a local, because the made-up tree is built once and read again by later
    // tests. The directory is removed with the test object.
    QTemporaryDir m_sys;
};

void TestMonitorPartitionPage::initTestCase()
{
    InitMonitorPictures();
    m_images = m_dir.filePath(QStringLiteral("images"));
    QString error;
    // A failure in initTestCase stops the whole run, so no test works on missing disk images.
    QVERIFY2(RunFixtureScript(QStringLiteral("make_monitor_disks.sh"), {QStringLiteral("images"), m_images}, 60000,
                              &error),
             qPrintable(error));
    // A missing resource only yields a null QPixmap and no error, so the pictures are checked here
    // and not first noticed as blank places on the page.
    for (const char *picture : {":/images/line.png", ":/images/Resources/ScrollBar/scrollbar_body.png",
                                ":/images/Resources/ScrollBar/scrollbar_h_rightArrow_pressed.png"})
        QVERIFY2(!QPixmap(QLatin1String(picture)).isNull(), picture);
}

void TestMonitorPartitionPage::init()
{
    FreeGlobalDriveList();
    // The records are process-wide lists that the page reads, so leftovers would change the rows
    // and the health of the next test.
    monitor::DiskInfos().clear();
    monitor::VolumeInfos().clear();
    monitor::BootDisk().BootDiskFound = true;
    // grabsByScale leaves a larger scale behind, freeTexts and languageChange leave Korean, and
    // the grey ring row leaves NoPartitionsFlag set. The values here are what the other tests
    // assume.
    gMonitor.Scale = 1.0f;
    gMonitor.SetLanguage(QStringLiteral("EN"));
    gMonitor.NoPartitionsFlag = false;
    gMonitor.SelectedDiskNumber = 0;
}

bool TestMonitorPartitionPage::ReadMadeUpVolumes()
{
    fakes::FakeSysfs sysfs(m_sys.path());
    const QString devRoot = m_sys.path() + QStringLiteral("/devnodes");
    // The directory doubles as the mark that the tree is already built. Later calls, such as those
    // for each row of grabsByScale, skip the building and only read the volumes again.
    if (!QFileInfo::exists(devRoot)) {
        QDir().mkpath(devRoot);
        const QString sdb = sysfs.AddDisk(fakes::FakeDisk(QStringLiteral("sdb"), false, false));
        sysfs.AddDisk(fakes::FakeDisk(QStringLiteral("sdc"), false, false));
        const QString parts = m_images + QStringLiteral("/parts/");
        const QStringList files{QStringLiteral("fat32.part"), BitLockerPart()};
        for (int i = 0; i < files.size(); ++i) {
            const QString name = QStringLiteral("sdb%1").arg(i + 1);
            sysfs.AddPartition(sdb, name, 8, 17 + i);
            // sysfs gives a partition's size in 512-byte sectors, so a file of 1048576 bytes is
            // written as 2048. The division drops a remainder, so the images' lengths should be
            // multiples of 512. The QFile closes at the end of each turn, which puts the number on
            // disk before ReadVolumes runs.
            QFile size(sdb + QLatin1Char('/') + name + QStringLiteral("/size"));
            if (!size.open(QIODevice::WriteOnly))
                return false;
            size.write(QByteArray::number(QFileInfo(parts + files[i]).size() / 512) + '\n');
            // The link bears the partition's name and leads to the image file, so libblkid probes
            // a plain file where a device node would be, and no block device is needed.
            QFile::link(parts + files[i], devRoot + QLatin1Char('/') + name);
        }
    }
    fakes::FakeDiskEnumerator disks;
    // The keys are disk indices and have to match the 1 and 3 of FillDrives, or the volumes would
    // belong to no listed drive.
    disks.nodes[1] = devRoot + QStringLiteral("/sdb");
    disks.nodes[3] = devRoot + QStringLiteral("/sdc");
    // Declared after the enumerator it points to, and therefore destroyed before it.
    platform::ScopedDisks scope(&disks);
    monitor::VolumeInfos() = monitor::ReadVolumes(m_sys.path(), devRoot);
    return true;
}

void TestMonitorPartitionPage::FillDrives(QComboBox &bar, QHash<int, int> &ids)
{
    // The indices leave a gap on purpose of the mapping: entry 0 of the bar is disk 1 and entry 1
    // is disk 3, so a bar position used as a disk index would find the wrong disk.
    AddDisk(DriveKindFixedDisk, 1, QStringLiteral("104.00 MB"));
    AddDisk(DriveKindFixedDisk, 3, QStringLiteral("7.45 GB"));
    monitor::DiskInfos() = {Facts(1, QStringLiteral("OK")), Facts(3, QStringLiteral("OK"))};
    // These two boxes are filled only because FillDriveLists takes them, and they end with this
    // function. The caller's bar and ids must live on for LookupSelectedDrive.
    QComboBox source, destination;
    FillDriveLists({&bar, &source, &destination, &ids, nullptr});
}

void TestMonitorPartitionPage::sizeText_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");

    QTest::newRow("0") << qint64(0) << "";
    QTest::newRow("negative") << qint64(-5) << "";
    // A unit is used only above 1024 of the one below, not at it: 1024 bytes give an empty text,
    // 1025 give "1 KB", and exactly 1 MiB is still "1024 KB".
    QTest::newRow("1024") << qint64(1024) << "";
    QTest::newRow("1025") << qint64(1025) << "1 KB";
    // Kilobytes are cut to whole numbers, while the larger units keep one decimal and drop a zero:
    // 1.5 MiB is "1.5 MB" but 2 MiB is "2 MB".
    QTest::newRow("1536: whole kilobytes") << qint64(1536) << "1 KB";
    QTest::newRow("1 MiB stays kilobytes") << qint64(1048576) << "1024 KB";
    QTest::newRow("1.5 MiB") << qint64(1572864) << "1.5 MB";
    QTest::newRow("2 MiB") << qint64(2097152) << "2 MB";
    QTest::newRow("465.76 GiB") << qint64(465.76 * 1073741824.0) << "465.8 GB";
    QTest::newRow("3 TiB") << qint64(3) * 1099511627776 << "3 TB";
    // Terabytes are the last unit, so the number itself grows: 5 * 1024 = 5120.
    QTest::newRow("5 PiB stays terabytes") << qint64(5) * 1125899906842624 << "5120 TB";
}

void TestMonitorPartitionPage::sizeText()
{
    QFETCH(qint64, bytes);
    QTEST(PartitionSizeText(bytes), "text");
}

void TestMonitorPartitionPage::freeTexts_data()
{
    QTest::addColumn<qint64>("freeBytes");
    QTest::addColumn<qint64>("totalBytes");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("space");
    QTest::addColumn<QString>("free");

    const qint64 mib = 1048576;
    QTest::newRow("half free") << 2 * mib << 4 * mib << "EN" << "2 MB Free of 4 MB" << "50% Free";
    // 2 of 3 MiB is 66.67 percent, and the share is cut, not rounded, to 66.
    QTest::newRow("share truncated") << mib * 2 << mib * 3 << "EN" << "2 MB Free of 3 MB" << "66% Free";
    // The size text of 0 bytes is empty, so the sentence begins with the space that would follow
    // the number.
    QTest::newRow("nothing free") << qint64(0) << 4 * mib << "EN" << " Free of 4 MB" << "0% Free";
    // With a total of 0 there is no share to work out, and the text is empty and not "0% Free".
    QTest::newRow("no size") << qint64(0) << qint64(0) << "EN" << " Free of " << "";
    QTest::newRow("Korean") << 2 * mib << 4 * mib << "KO" << "2 MB Free of 4 MB Available" << "50% Free";
}

void TestMonitorPartitionPage::freeTexts()
{
    QFETCH(qint64, freeBytes);
    QFETCH(qint64, totalBytes);
    QFETCH(QString, language);
    // Set before the texts are made, because the language is not an argument of either function.
    // init() returns it to English for the next row.
    gMonitor.SetLanguage(language);
    QTEST(PartitionSpaceText(freeBytes, totalBytes), "space");
    QTEST(PartitionFreeText(freeBytes, totalBytes), "free");
}

void TestMonitorPartitionPage::ring_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QList<double>>("slices");
    QTest::addColumn<bool>("noPartitions");
    QTest::addColumn<Samples>("samples");

    const QColor c0 = DonutChartView::SliceColor(0);
    const QColor grey(188, 188, 188);
    // One angle in each quarter of the circle, so a slice that doesn't go all the way round is
    // noticed.
    const Samples full{{10, c0}, {100, c0}, {200, c0}, {300, c0}};
    // The tall view is limited by half its width (200 of 400), the wide one by its height (150 of
    // 600). Together they cover both outcomes of the minimum in Ring.
    QTest::newRow("one slice, tall view") << QSize(400, 300) << QList<double>{5} << false << full;
    QTest::newRow("one slice, wide view") << QSize(600, 150) << QList<double>{5} << false << full;
    QList<double> fourteen;
    Samples turns;
    for (int i = 0; i < 14; ++i) {
        fourteen << 1;
        // QPainter measures angles in sixteenths of a degree: 5760 / 14 is cut to 411, or 25.6875
        // degrees a slice. The sample in the middle of slice i is at (i + 0.5) times that, from
        // about 12.8 to 346.8 degrees. There are 13 colours, so slice 13 has colour 0 again.
        turns << qMakePair((i + 0.5) * 411 / 16.0, QColor(DonutChartView::SliceColor(i % 13)));
    }
    QTest::newRow("14 slices: colour 0 again") << QSize(400, 300) << fourteen << false << turns;
    // 3 of 4 is 270 degrees, so the boundary is at 270. The samples at 260 and 280 lie 10 degrees
    // to either side of it.
    QTest::newRow("one slice of three quarters")
        << QSize(400, 300) << QList<double>{3, 1} << false
        << Samples{{45, c0}, {260, c0}, {280, DonutChartView::SliceColor(1)}, {350, DonutChartView::SliceColor(1)}};
    const Samples greyRing{{10, grey}, {100, grey}, {200, grey}, {300, grey}};
    // The grey comes from the flag and not from the value: an unflagged single slice is drawn in
    // colour 0, as in the first rows. The page itself uses one slice of 12 for a disk without
    // partitions.
    QTest::newRow("no partitions") << QSize(400, 300) << QList<double>{12} << true << greyRing;
    // Here the flag is off but the total is 0, so no slice has an angle and the ring is grey as
    // well.
    QTest::newRow("only empty partitions") << QSize(400, 300) << QList<double>{0, 0} << false << greyRing;
}

void TestMonitorPartitionPage::ring()
{
    QFETCH(QSize, size);
    QFETCH(QList<double>, slices);
    QFETCH(bool, noPartitions);
    QFETCH(Samples, samples);

    DonutChartData data;
    for (double value : slices)
        data.AddSlice(value);
    QCOMPARE(data.total, std::accumulate(slices.cbegin(), slices.cend(), 0.0));
    gMonitor.NoPartitionsFlag = noPartitions;
    DonutChartView view(&data);
    view.resize(size);
    // The view is never shown, and Qt holds back the resize event of a hidden widget, so the cache
    // has to be rendered by hand, after the size and the flag are set.
    view.RenderCache();
    const QImage *cache = view.Cache();
    QVERIFY(cache);
    // The cache covers the whole view pixel for pixel, which lets the points of Ring be used in it
    // unchanged.
    QCOMPARE(cache->size(), size);
    QCOMPARE(cache->format(), QImage::Format_ARGB32);

    const Ring ring(size.width(), size.height());
    for (const auto &sample : samples) {
        const QPoint p = ring.Band(sample.first);
        QCOMPARE(cache->pixelColor(p), sample.second);
    }
    const QColor white(Qt::white);
    // The hole, just outside the pies, the view's right half: white.
    QCOMPARE(cache->pixelColor(ring.centre.toPoint()), white);
    // The 4 pixels keep the samples off the smoothed edges. In the 400 x 300 view the one in the
    // hole is at radius 46, and the ones outside at radius 84, for instance (110, 66) straight
    // above the centre.
    QCOMPARE(cache->pixelColor(ring.At(45, ring.holeRadius - 4)), white);
    QCOMPARE(cache->pixelColor(ring.At(90, ring.pieRadius + 4)), white);
    QCOMPARE(cache->pixelColor(ring.At(180, ring.pieRadius + 4)), white);
    QCOMPARE(cache->pixelColor(size.width() * 3 / 4, size.height() / 2), white);
    QCOMPARE(cache->pixelColor(size.width() - 1, 0), white);
}

void TestMonitorPartitionPage::ringBeforeFirstFill()
{
    DonutChartData data;
    DonutChartView view(&data);
    view.resize(400, 300);
    view.show();
    // Once the window is exposed, the resize event held back until the showing has been delivered,
    // so the cache exists without a call to RenderCache.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // The first resize rendered an all-white cache; the paint adds nothing.
    QVERIFY(view.Cache());
    QImage white(view.Cache()->size(), QImage::Format_ARGB32);
    white.fill(Qt::white);
    QCOMPARE(*view.Cache(), white);
    const QImage shown = view.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // The hole is compared with a corner of the same grab and not with a fixed colour, so the
    // check says only that nothing is written in the middle.
    QCOMPARE(shown.pixelColor(Ring(400, 300).centre.toPoint()), shown.pixelColor(1, 1));
}

void TestMonitorPartitionPage::partitionsThenNoneThenBack()
{
    QVERIFY(ReadMadeUpVolumes());
    QComboBox bar;
    QHash<int, int> ids;
    FillDrives(bar, ids);
    DiskPartition page;
    page.resize(900, 500);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    PartitionListState state;

    bar.setCurrentIndex(0);
    // The call has two results: it returns the names of the selected disk's volumes and sets
    // gApp.SelectedDrive, which the next line reads. Id 129 is 128 + 1.
    QCOMPARE(LookupSelectedDrive(bar, ids), QStringList({"sdb1", "sdb2"}));
    QCOMPARE(gApp.SelectedDrive->Id, quint16(129));
    FillPartitionList(page, state, LookupSelectedDrive(bar, ids));
    QCOMPARE(state.PartitionRowFrames.size(), 2);
    QVERIFY(state.NoPartitionLabels.isEmpty());
    QVERIFY(!gMonitor.NoPartitionsFlag);
    const qint64 fat = QFileInfo(m_images + QStringLiteral("/parts/fat32.part")).size();
    const qint64 locked = QFileInfo(m_images + QStringLiteral("/parts/") + BitLockerPart()).size();
    // Sizes and slices stand in the same order as the rows, so slice i of the ring belongs to row
    // i.
    QCOMPARE(page.PartitionSizes, QList<qint64>({fat, locked}));
    QCOMPARE(page.ChartData.slices, QList<double>({double(fat), double(locked)}));
    // Not mounted: nothing counts as free.
    QCOMPARE(RowTexts(state.PartitionRowFrames[0]),
             QStringList({"sdb1 (FAT32)", "Healthy", " Free of " + PartitionSizeText(fat), "0% Free"}));
    QCOMPARE(RowTexts(state.PartitionRowFrames[1]),
             QStringList({"sdb2 (BitLocker)", "Healthy", " Free of " + PartitionSizeText(locked), "0% Free"}));
    QVERIFY(!page.ScrollArea->verticalScrollBar()->isVisible());
    // A QPointer turns null when its object is destroyed, so it can tell a deleted row from one
    // that is merely hidden.
    QPointer<QFrame> oldRow = state.PartitionRowFrames[0];

    // A disk without file systems: the rows go, the ring turns grey.
    bar.setCurrentIndex(1);
    QVERIFY(LookupSelectedDrive(bar, ids).isEmpty());
    FillPartitionList(page, state, LookupSelectedDrive(bar, ids));
    // The old row has to be gone as soon as FillPartitionList returns, before the test goes back
    // to handling events.
    QVERIFY(oldRow.isNull());
    QVERIFY(state.PartitionRowFrames.isEmpty());
    QCOMPARE(state.NoPartitionLabels.size(), 1);
    QCOMPARE(state.NoPartitionLabels[0]->text(), QStringLiteral("No Partition Found"));
    QVERIFY(gMonitor.NoPartitionsFlag);
    QCOMPARE(page.ChartData.slices, QList<double>({12}));
    // The view's real size is used, since the layout decides it. The same geometry serves the
    // checks further down, because the page is not resized in between.
    const Ring ring(page.ChartView->width(), page.ChartView->height());
    QCOMPARE(page.ChartView->Cache()->pixelColor(ring.Band(120)), DonutChartView::NoPartitionColor());
    QPointer<QLabel> none = state.NoPartitionLabels[0];
    const QList<QLabel *> inRows = page.RowsContainer->findChildren<QLabel *>();
    QVERIFY(inRows.contains(none.data()));

    // And back: the label goes, the rows return in colour.
    bar.setCurrentIndex(0);
    FillPartitionList(page, state, LookupSelectedDrive(bar, ids));
    QVERIFY(none.isNull());
    QVERIFY(state.NoPartitionLabels.isEmpty());
    QCOMPARE(state.PartitionRowFrames.size(), 2);
    QVERIFY(!gMonitor.NoPartitionsFlag);
    // Slices start at 0 degrees, so the one at 10 degrees is sdb1's, provided its file is more
    // than 1/36 of the two sizes together.
    QCOMPARE(page.ChartView->Cache()->pixelColor(ring.Band(10)), DonutChartView::SliceColor(0));
    int frames = 0;
    for (QFrame *frame : page.RowsContainer->findChildren<QFrame *>(QString(), Qt::FindDirectChildrenOnly))
        frames += qobject_cast<QLabel *>(frame) ? 0 : 1;
    QCOMPARE(frames, 2);

    // The hole names the disk.
    gMonitor.SelectedDiskNumber = 1;
    // Grabbing runs the view's paint event, which the cached image alone would not show. The loops
    // below stop at the first dark pixel and don't check what the text says.
    const QImage shown = page.ChartView->grab().toImage();
    bool text = false;
    for (int y = int(ring.centre.y() - ring.holeRadius / 2); y < ring.centre.y() + ring.holeRadius / 2 && !text; ++y)
        for (int x = int(ring.centre.x() - ring.holeRadius); x < ring.centre.x() + ring.holeRadius && !text; ++x)
            text = qGray(shown.pixel(x, y)) < 128;
    QVERIFY(text);
}

void TestMonitorPartitionPage::scrollBarAndHealth_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("scrollBar");
    QTest::newRow("3 rows") << 3 << false;
    QTest::newRow("4 rows") << 4 << true;
}

void TestMonitorPartitionPage::scrollBarAndHealth()
{
    QFETCH(int, rows);
    QFETCH(bool, scrollBar);
    AddDisk(DriveKindFixedDisk, 1, QStringLiteral("20.00 GB"));
    monitor::DiskInfos() = {Facts(1, QStringLiteral("OK")), Facts(2, QStringLiteral("offline")),
                            Facts(2, QStringLiteral("OK"))};
    // Health comes from the last disk record of the volume's disk; a disk
    // without record is not healthy. Names not among the records give no
    // row.
    const qint64 gib = 1073741824;
    monitor::VolumeInfos() = {Volume("sdb1", 1, gib, 4 * gib), Volume("sdb2", 2, gib, 4 * gib),
                              Volume("sdb3", 7, gib, 4 * gib), Volume("sdb4", 2, gib, 4 * gib)};
    QStringList names{"sdb1", "sdx9", "sdb2", "sdb3", "sdb4"};
    // Of the five names sdx9 never gives a row, so the full list makes four rows and the list
    // without sdb4 makes three.
    if (rows == 3)
        names.removeLast();
    DiskPartition page;
    page.resize(900, 500);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    PartitionListState state;
    FillPartitionList(page, state, names);
    QCOMPARE(state.PartitionRowFrames.size(), rows);
    QCOMPARE(page.ScrollArea->verticalScrollBar()->isVisible(), scrollBar);
    QCOMPARE(page.ScrollArea->verticalScrollBar()->isEnabled(), scrollBar);
    // Since sdx9 is skipped, row 0 is sdb1, row 1 is sdb2 and row 2 is sdb3. sdb2 is healthy
    // because the later record of disk 2 says OK, and sdb3 is not because disk 7 has no record.
    QCOMPARE(RowTexts(state.PartitionRowFrames[0])[1], QStringLiteral("Healthy"));
    QCOMPARE(RowTexts(state.PartitionRowFrames[1])[1], QStringLiteral("Healthy"));
    QCOMPARE(RowTexts(state.PartitionRowFrames[2])[1], QStringLiteral("Not Healthy"));
    // 1 GiB free is exactly 1024 MiB and so not yet written in gigabytes, while 4 GiB is.
    QCOMPARE(RowTexts(state.PartitionRowFrames[0]),
             QStringList({"sdb1 (ext4)", "Healthy", "1024 MB Free of 4 GB", "25% Free"}));
    // The unknown name must not leave a slice behind either, or the ring and the rows would no
    // longer match.
    QCOMPARE(page.ChartData.slices.size(), rows);
}

// The disk's own SMART verdict, read with its facts at the start: a disk
// smartctl calls failing has no healthy partition, whatever the kernel's
// state of the device says.
void TestMonitorPartitionPage::failingDiskIsNotHealthy_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("health");
    QTest::newRow("SATA, PASSED") << "ata_hdd_a.txt" << 0 << "Healthy";
    // smartctl's exit status is a set of bits, and 8 is the one for a disk that reports failure. A
    // non-zero status therefore comes together with a full report, which still has to be read.
    QTest::newRow("SATA, FAILED!") << "ata_failed.txt" << 8 << "Not Healthy";
    QTest::newRow("NVMe, FAILED!") << "nvme_failed.txt" << 8 << "Not Healthy";
    // Without a report there is no verdict, and the disk then counts as healthy by its state
    // alone.
    QTest::newRow("no report") << "" << 2 << "Healthy";
}

void TestMonitorPartitionPage::failingDiskIsNotHealthy()
{
    QFETCH(QString, report);
    QFETCH(int, exitCode);
    QFETCH(QString, health);
    QTemporaryDir sys;
    fakes::FakeSysfs sysfs(sys.path());
    sysfs.AddDisk(fakes::FakeDisk(QStringLiteral("sdb"), false, false));
    QFile running(sys.path() + QStringLiteral("/block/sdb/device/state"));
    QVERIFY(running.open(QIODevice::WriteOnly) && running.write("running\n") == 8);
    // Closed by hand, because the QFile stays in scope and the text has to be on disk before
    // CollectPhysicalDisks reads it.
    running.close();
    fakes::FakeDiskEnumerator disks;
    disks.nodes[1] = QStringLiteral("/dev/sdb");
    disks.geometry[1].valid = true;
    fakes::FakeProcessRunner runner;
    // The fake runner hands out this prepared result, so smartctl itself is not started.
    runner.nextResult.started = runner.nextResult.finished = true;
    runner.nextResult.exitCode = exitCode;
    runner.nextResult.standardOutput = report.isEmpty() ? QByteArray() : ReadSmartFixture(report);
    {
        // Both fakes are in place only while the facts are collected. The page is filled
        // afterwards and has to work from the stored records.
        platform::ScopedDisks diskScope(&disks);
        platform::ScopedProcesses processScope(&runner);
        monitor::CollectPhysicalDisks(sys.path());
    }
    QCOMPARE(int(monitor::DiskInfos().size()), 1);
    // The status is OK in the failing rows too, since it comes from the device's state. "Not
    // Healthy" can thus only be due to the verdict.
    QCOMPARE(monitor::DiskInfos().front().Status, QStringLiteral("OK"));
    // Disk 1 is the key given to the enumerator above. The LL suffix matters: 4 * 1073741824
    // doesn't fit a 32-bit int.
    monitor::VolumeInfos() = {Volume("sdb1", 1, 1073741824, 4 * 1073741824LL)};

    DiskPartition page;
    PartitionListState state;
    FillPartitionList(page, state, {QStringLiteral("sdb1")});
    QCOMPARE(state.PartitionRowFrames.size(), 1);
    QCOMPARE(RowTexts(state.PartitionRowFrames[0])[1], health);
}

void TestMonitorPartitionPage::languageChange()
{
    monitor::VolumeInfos() = {Volume("sdb1", 1, 1048576 * 2, 1048576 * 4),
                              Volume("sdb2", 1, 0, 1048576 * 4, QStringLiteral("NTFS"), QStringLiteral("YES"))};
    AddDisk(DriveKindFixedDisk, 1, QStringLiteral("8.00 MB"));
    monitor::DiskInfos() = {Facts(1, QStringLiteral("OK"))};
    QComboBox bar, source, destination;
    QHash<int, int> ids;
    FillDriveLists({&bar, &source, &destination, &ids, nullptr});
    DiskPartition page;
    PartitionListState state;
    FillPartitionList(page, state, LookupSelectedDrive(bar, ids));
    // A volume with a known file system and the mark "YES" shows both. The probed volume in
    // partitionsThenNoneThenBack shows "(BitLocker)" alone.
    QCOMPARE(RowTexts(state.PartitionRowFrames[1])[0], QStringLiteral("sdb2 (NTFS)(BitLocker)"));
    const QPointer<QFrame> first = state.PartitionRowFrames[0];

    gMonitor.SetLanguage(QStringLiteral("KO"));
    // Another page is current: nothing is rebuilt.
    RefreshPartitionPage(false, page, state, bar, ids);
    // The same frame is still there, so a page in the background keeps its old texts until it is
    // refreshed as the current one.
    QCOMPARE(state.PartitionRowFrames[0], first.data());
    RefreshPartitionPage(true, page, state, bar, ids);
    // The refresh replaces the rows and doesn't just change their texts, so pointers to rows must
    // not be kept across it.
    QVERIFY(first.isNull());
    QCOMPARE(RowTexts(state.PartitionRowFrames[0])[2], QStringLiteral("2 MB Free of 4 MB Available"));
    QCOMPARE(RowTexts(state.PartitionRowFrames[1])[2], QStringLiteral(" Free of 4 MB Available"));
}

void TestMonitorPartitionPage::identity_data()
{
    QTest::addColumn<int>("disk");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("capacity");
    QTest::addColumn<QString>("interface");

    QTest::newRow("serial number") << 1 << "SER-1" << "20.00 GB" << "SATA";
    QTest::newRow("no serial: the disk's model") << 2 << "Stick Model" << "7.45 GB" << "ATA Disk";
    // Disk 5 has neither drive nor record: the serial and interface labels keep the text set
    // beforehand, and the capacity, which the test doesn't preset, is empty.
    QTest::newRow("no such disk") << 5 << "earlier" << "" << "earlier";
}

void TestMonitorPartitionPage::identity()
{
    QFETCH(int, disk);
    AddDisk(DriveKindFixedDisk, 1, QStringLiteral("20.00 GB"));
    AddDisk(DriveKindRemovableDisk, 2, QStringLiteral("7.45 GB"));
    monitor::DiskInfos() = {Facts(1, QStringLiteral("OK"), QStringLiteral("SER-1")),
                            Facts(2, QStringLiteral("OK"), QString(), QStringLiteral("Stick Model"))};
    // Only disk 1 gets an interface type. Disk 2 keeps the record's default, for which the row
    // expects "ATA Disk".
    monitor::DiskInfos()[0].InterfaceType = QStringLiteral("SATA");
    QComboBox bar, source, destination;
    QHash<int, int> ids;
    FillDriveLists({&bar, &source, &destination, &ids, nullptr});

    DiskPartition page;
    page.SerialNunValueLbl->setText(QStringLiteral("earlier"));
    page.InterfaceValLbl->setText(QStringLiteral("earlier"));
    gMonitor.SelectedDiskNumber = disk;
    // The language change shows the identity and the captions again.
    page.SerialNumberLbl->clear();
    QEvent change(QEvent::LanguageChange);
    // sendEvent delivers the event before it returns, so the labels can be read at once without
    // waiting.
    QCoreApplication::sendEvent(&page, &change);
    QCOMPARE(page.SerialNumberLbl->text(), QStringLiteral("Serial Number"));
    QCOMPARE(page.CapacityLbl->text(), QStringLiteral("Capacity"));
    QTEST(page.SerialNunValueLbl->text(), "serial");
    QTEST(page.CapcityValLbl->text(), "capacity");
    QTEST(page.InterfaceValLbl->text(), "interface");
    // The Id is 129 for disk 1 and 130 for disk 2. For disk 5 no drive may be selected, which is
    // counted as 0.
    QCOMPARE(gApp.SelectedDrive ? int(gApp.SelectedDrive->Id) : 0, disk <= 2 ? 128 + disk : 0);
    // The interface labels are filled but kept hidden. isHidden() is used because the page was
    // never shown, and isVisible() would be false for every label on it.
    QVERIFY(page.InterfaceValLbl->isHidden());
    QVERIFY(page.InterfaceLbl->isHidden());
}

void TestMonitorPartitionPage::grabsByScale_data()
{
    QTest::addColumn<float>("scale");
    QTest::newRow("1") << 1.0f;
    QTest::newRow("1.25") << 1.25f;
    QTest::newRow("1.5") << 1.5f;
}

void TestMonitorPartitionPage::grabsByScale()
{
    QFETCH(float, scale);
    // Set before the page is constructed, so that the sizes fixed during construction are scaled
    // as well.
    gMonitor.Scale = scale;
    QVERIFY(ReadMadeUpVolumes());
    QComboBox bar;
    QHash<int, int> ids;
    FillDrives(bar, ids);
    DiskPartition page;
    page.resize(int(715 * scale), int(520 * scale));
    PartitionListState state;
    gMonitor.SelectedDiskNumber = 1;
    // Takes the disk from SelectedDiskNumber, so that has to be set first. The capacity checked
    // below is the text FillDrives gave disk 1.
    page.ShowDiskIdentity();
    FillPartitionList(page, state, LookupSelectedDrive(bar, ids));
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));

    // Scaled sizes are cut to whole pixels: at 1.25 the frame is 562 x 120 (from 562.5), the
    // chart's minimum 375 x 178 (from 178.75) and a row 62 high (from 62.5). Rounding on either
    // side would break the comparison.
    QCOMPARE(page.DitaledFrame->size(), QSize(int(450 * scale), int(96 * scale)));
    QCOMPARE(page.ChartView->minimumSize(), QSize(int(300 * scale), int(143 * scale)));
    QCOMPARE(state.PartitionRowFrames[0]->height(), int(50 * scale));
    QCOMPARE(page.CapcityValLbl->text(), QStringLiteral("104.00 MB"));
    // Pictures are saved only when the variable names a directory, one for each scale, such as
    // partition_page_1.25.png. Otherwise the test just checks the sizes.
    const QString shots = qEnvironmentVariable("SX_SCREENSHOT_DIR");
    if (!shots.isEmpty() && QDir().mkpath(shots))
        page.grab().save(shots + QStringLiteral("/partition_page_%1.png").arg(double(scale)));
}

void TestMonitorPartitionPage::mountedLoopPartitions()
{
    if (geteuid() != 0)
        QSKIP("loop devices need root");
    MonitorLoopDisks loops(m_images);
    // A machine that offers no loop device skips the test, while any other failure to attach the
    // images makes it fail with the reason.
    if (loops.NoLoopDevice())
        QSKIP("no loop device could be attached");
    QVERIFY2(loops.Attached(), qPrintable(loops.Error()));

    fakes::FakeDiskEnumerator disks;
    // The loop disk is index 0 here, and so are the drive and the record added below. The three
    // have to agree for the rows to appear and to be healthy.
    disks.nodes[0] = loops.Node(QStringLiteral("four"));
    platform::ScopedDisks scope(&disks);
    // Called without paths, so it reads the running system and not the made-up tree.
    monitor::VolumeInfos() = monitor::ReadVolumes();
    AddDisk(DriveKindFixedDisk, 0, QStringLiteral("64.00 MB"));
    monitor::DiskInfos() = {Facts(0, QStringLiteral("OK"))};
    QComboBox bar, source, destination;
    QHash<int, int> ids;
    FillDriveLists({&bar, &source, &destination, &ids, nullptr});

    DiskPartition page;
    page.resize(900, 500);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    PartitionListState state;
    FillPartitionList(page, state, LookupSelectedDrive(bar, ids));
    QCOMPARE(state.PartitionRowFrames.size(), 4);
    QVERIFY(page.ScrollArea->verticalScrollBar()->isVisible());
    QVERIFY(page.ScrollArea->verticalScrollBar()->isEnabled());
    for (int i = 0; i < 4; ++i) {
        // Linux puts a "p" before the partition number when the disk's name ends in a digit, so
        // loop7 has loop7p1 to loop7p4.
        const QString name = loops.Block(QStringLiteral("four")) + QStringLiteral("p%1").arg(i + 1);
        const QString mountPoint = m_images + QStringLiteral("/four/%1").arg(i + 1);
        qint64 size = 0, avail = 0;
        QVERIFY(DfSizeAndAvail(mountPoint, &size, &avail));
        // The size is the divisor of the expected share below.
        QVERIFY(size > 0);
        // The page has to show the space df calls available, which on ext4 leaves out the blocks
        // reserved for root. The share is cut like the page's own. Nothing may write to the mounts
        // between ReadVolumes and df, or the two could differ.
        QCOMPARE(RowTexts(state.PartitionRowFrames[i]),
                 QStringList({name + QStringLiteral(" (ext4)"), QStringLiteral("Healthy"),
                              PartitionSizeText(avail) + QStringLiteral(" Free of ") + PartitionSizeText(size),
                              QString::number(avail * 100 / size) + QStringLiteral("% Free")}));
    }
}

// The class with Q_OBJECT is defined in this source file and not in a header, so moc's output has
// to be included below it, or the program would not link.
QTEST_MAIN(TestMonitorPartitionPage)
#include "tst_monitor_partition_page.moc"
