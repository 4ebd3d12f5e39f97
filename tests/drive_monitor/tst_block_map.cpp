// The surface scan's block map painted into an image: processed, in-progress
// and bad cells at two scales, small disks, the grid; the block tooltip; and
// paints that run while a scan appends to the bad-sector list.
#include "FakePlatform.h"
#include "FaultyDisk.h"

#include "disk/DriveRecords.h"
#include "drive_monitor/MonitorState.h"
#include "drive_monitor/mainwindow/QGridView.h"
#include "drive_monitor/tasks/QScanDriveThread.h"

#include <QImage>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QToolTip>
#include <QtTest>

using Sectors = QVector<qint64>;
// Lets a Sectors value travel through a QVariant, which is how a test table column stores it and
// QFETCH reads it back.
Q_DECLARE_METATYPE(Sectors)

namespace {

// "B49G1W350": 49 processed cells, one in progress, 350 empty.
QString Runs(const QString &runs)
{
    // Each match becomes its letter repeated by its number, so "B2R1" turns into "BBR". Text that
    // doesn't match the pattern is skipped without an error, so the runs in a row should add up to
    // 400 cells.
    QString out;
    QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("([BGRW])(\\d+)")).globalMatch(runs);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += QString(m.captured(2).toInt(), m.captured(1).at(0));
    }
    return out;
}

// The match is exact: a blended edge, a grid line or an unpainted pixel comes back as '?' unless
// it happens to equal one of the four colours.
QChar ColourLetter(QRgb pixel)
{
    const QColor c(pixel);
    if (c == QGridView::ProcessedColor())
        return QLatin1Char('B');
    if (c == QGridView::InProgressColor())
        return QLatin1Char('G');
    if (c == QGridView::BadColor())
        return QLatin1Char('R');
    if (c == QColor(Qt::white))
        return QLatin1Char('W');
    return QLatin1Char('?');
}

// The map in its frame (501 x 321 at scale 1), painted once.
QImage Paint(QGridView &map)
{
    // Reads the global scale, so a test must set gMonitor.Scale before calling. The size is 25
    // columns by 16 rows of 20-pixel cells plus one pixel for the closing grid lines; at 1.25 it
    // truncates to 626 x 401, again 25-pixel cells plus one.
    const float s = gMonitor.Scale;
    map.resize(int(501 * s), int(321 * s));
    QImage image(map.size(), QImage::Format_ARGB32);
    // Starting from black keeps an area the widget fails to paint from passing as a white, empty
    // cell.
    image.fill(Qt::black);
    map.render(&image);
    return image;
}

// The colour of each of the 400 cells, read at its centre.
QString CellLetters(const QImage &image)
{
    const int cell = int(20 * gMonitor.Scale);
    QString out;
    // Cells run row by row. Cell 27 is column 2, row 1, so it is read at (50, 30) at scale 1 and
    // at (62, 37) at 1.25, where a cell is 25 pixels wide.
    for (int k = 0; k < 400; ++k)
        out += ColourLetter(image.pixel(k % 25 * cell + cell / 2, k / 25 * cell + cell / 2));
    return out;
}

} // namespace

class TestBlockMap : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void cells_data();
    void cells();
    void gridLines();
    void toolTip_data();
    void toolTip();
    void hoverShowsTheToolTip();
    void sizeHint();
    void paintsWhileAScanAppends();
};

// Qt Test runs this after every data row as well as every plain test. The map and the scan share
// gMonitor, so a scale, stop request or bad sector left behind would change the next row's result.
void TestBlockMap::cleanup()
{
    gMonitor.Scale = 1.0f;
    gMonitor.SelectedDiskSectors = 0;
    gMonitor.ScanBlockSize = 0;
    gMonitor.DiskTaskStopRequested = false;
    gMonitor.BadSectors.Clear();
}

void TestBlockMap::cells_data()
{
    QTest::addColumn<float>("scale");
    QTest::addColumn<qint64>("sectors");
    QTest::addColumn<qint64>("position");
    QTest::addColumn<Sectors>("bad");
    QTest::addColumn<QString>("expected");

    // 2000 sectors: 5 a cell.
    QTest::newRow("all counted") << 1.0f << qint64(2000) << qint64(2000) << Sectors{} << Runs("B400");
    // The position counts sectors already read: 250 / 5 is 50 cells, of which the last, index 49,
    // is drawn as in progress and the 49 before it as processed.
    QTest::newRow("in progress") << 1.0f << qint64(2000) << qint64(250) << Sectors{} << Runs("B49G1W350");
    QTest::newRow("at 1.25") << 1.25f << qint64(2000) << qint64(250) << Sectors{} << Runs("B49G1W350");
    // 2003 / 400 still gives 5 sectors a cell, and 2005 / 5 is 401, past the map. The result is
    // then 400 processed cells with none in progress.
    QTest::newRow("past the last cell") << 1.0f << qint64(2003) << qint64(2005) << Sectors{} << Runs("B400");
    // At position 0 a bad sector is shown as bad although it lies ahead; the in-progress colour
    // for a bad sector ahead applies once the position has moved.
    QTest::newRow("bad in the first cell") << 1.0f << qint64(2000) << qint64(0) << Sectors{3} << Runs("R1W399");
    // The last bad sector lies ahead of the position: it is still being read.
    QTest::newRow("bad ahead shows in progress")
        << 1.0f << qint64(2000) << qint64(250) << Sectors{12, 260} << Runs("B2R1B46G1W2G1W347");
    QTest::newRow("bad sector passed") << 1.0f << qint64(2000) << qint64(300) << Sectors{260}
                                       << Runs("B52R1B6G1W340");
    // 2003 sectors: the last cell holds sectors 1995 to 2002.
    QTest::newRow("bad in the last partial cell") << 1.0f << qint64(2003) << qint64(0) << Sectors{2001}
                                                  << Runs("W399R1");
    QTest::newRow("bad past the disk") << 1.0f << qint64(2003) << qint64(0) << Sectors{2003} << Runs("W400");
    // 1,000,003 sectors: 2500 a cell, the last one 2503.
    const Sectors firstAndLast{0, 999999, 1000002};
    // 1000002 / 2500 is 400, one past the last index, so the sector has to be held to cell 399,
    // where 999999 also falls.
    QTest::newRow("first and last sectors of an odd disk")
        << 1.0f << qint64(1000003) << qint64(1000003) << firstAndLast << Runs("R1B398R1");
    QTest::newRow("odd disk before the scan") << 1.0f << qint64(1000003) << qint64(0) << firstAndLast
                                              << Runs("R1W398R1");
    // Cell 399 holds a bad sector behind the position (999999) and the last one ahead of it
    // (1000002); in progress wins over bad there.
    QTest::newRow("odd disk, last sector being read")
        << 1.25f << qint64(1000003) << qint64(1000001) << firstAndLast << Runs("R1B398G1");
    // Fewer sectors than cells: a cell a sector; the whole disk counted fills
    // its last row.
    QTest::newRow("30 sectors counted") << 1.0f << qint64(30) << qint64(30) << Sectors{29} << Runs("B29R1B20W350");
    QTest::newRow("30 sectors, 10 read") << 1.0f << qint64(30) << qint64(10) << Sectors{} << Runs("B9G1W390");
    QTest::newRow("400 sectors") << 1.0f << qint64(400) << qint64(400) << Sectors{399} << Runs("B399R1");
    // Zero sectors must give an empty map, without a division by the disk size or a cell size of
    // zero.
    QTest::newRow("no disk") << 1.0f << qint64(0) << qint64(0) << Sectors{} << Runs("W400");
}

void TestBlockMap::cells()
{
    QFETCH(float, scale);
    QFETCH(qint64, sectors);
    QFETCH(qint64, position);
    QFETCH(Sectors, bad);
    QFETCH(QString, expected);

    gMonitor.Scale = scale;
    gMonitor.SelectedDiskSectors = sectors;
    for (qint64 s : bad)
        gMonitor.BadSectors.Append(s);
    QGridView map;
    map.SetPosition(position);
    QCOMPARE(CellLetters(Paint(map)), expected);
}

void TestBlockMap::gridLines()
{
    gMonitor.SelectedDiskSectors = 2000;
    QGridView map;
    map.SetPosition(2000);
    const QImage image = Paint(map);
    const QColor grid = QGridView::GridColor();
    // Each probe sits 7 pixels along a cell side, away from crossing lines, so it tests one line
    // at a time. Columns 500 and rows 320 are the closing lines in the extra pixel of the frame.
    QCOMPARE(QColor(image.pixel(0, 7)), grid);
    QCOMPARE(QColor(image.pixel(20, 7)), grid);
    QCOMPARE(QColor(image.pixel(7, 20)), grid);
    QCOMPARE(QColor(image.pixel(500, 7)), grid);
    QCOMPARE(QColor(image.pixel(7, 320)), grid);
    QCOMPARE(QColor(image.pixel(21, 21)), QGridView::ProcessedColor());
    // Nothing is painted past the grid; the background is white.
    map.SetCurrentBlock(0);
    QCOMPARE(map.Position(), qint64(0));
    const QImage empty = Paint(map);
    QCOMPARE(QColor(empty.pixel(10, 10)), QColor(Qt::white));
}

void TestBlockMap::toolTip_data()
{
    QTest::addColumn<float>("scale");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<qint64>("blockSize");
    QTest::addColumn<qint64>("rangeEnd");
    QTest::addColumn<int>("cell");
    QTest::addColumn<QString>("text");

    // The end is exclusive: it equals the start of the next block, so cell 0 ends at the sector
    // where cell 1 begins.
    const auto text = [](qint64 first, qint64 end, const char *size) {
        return QStringLiteral("Start Sector of current block: %1\nEnd Sector of current block: %2\n"
                              "Current Block Size : %3")
            .arg(first)
            .arg(end)
            .arg(QLatin1String(size));
    };
    // A disk of 1,953,525,168 sectors: blocks of 4,883,813 sectors (2.32 GiB).
    const qint64 disk = 1953525168;
    const qint64 b = 4883813;
    // 4,883,813 sectors of 512 bytes come to 2.3288 units of 1024^3 bytes, printed as 2.33.
    QTest::newRow("first cell") << 1.0f << QPoint(5, 5) << b << disk << 0 << text(0, b, "2.33 GB");
    QTest::newRow("second row at 1.25") << 1.25f << QPoint(5, 30) << b << disk << 25 << text(25 * b, 26 * b, "2.33 GB");
    // Pixel (485, 305) is column 24, row 15, so cell 15 * 25 + 24 = 399. 400 full blocks would
    // reach 1,953,525,200, 32 sectors past the disk, hence the cut at the range end.
    QTest::newRow("last cell ends at the range end")
        << 1.0f << QPoint(485, 305) << b << disk << 399 << text(399 * b, disk, "2.33 GB");
    QTest::newRow("before any scan") << 1.0f << QPoint(45, 5) << qint64(0) << qint64(0) << 2 << text(0, 0, "0.00 KB");
    // A 96 MiB disk in 400 blocks: 491 sectors each, no "0 MB".
    QTest::newRow("small disk") << 1.0f << QPoint(5, 5) << qint64(491) << qint64(196608) << 0
                                << text(0, 491, "245.50 KB");
    // 505 / 20 is column 25, which must give -1 and not wrap to cell 25, the first of the next
    // row.
    QTest::newRow("right of the cells") << 1.0f << QPoint(505, 5) << b << disk << -1 << QString();
    QTest::newRow("below the cells") << 1.0f << QPoint(5, 325) << b << disk << -1 << QString();
}

void TestBlockMap::toolTip()
{
    QFETCH(float, scale);
    QFETCH(QPoint, point);
    QFETCH(qint64, blockSize);
    QFETCH(qint64, rangeEnd);
    QFETCH(int, cell);
    QFETCH(QString, text);

    gMonitor.Scale = scale;
    // The tooltip draws on two sources: the block size from gMonitor and the sector range from the
    // map itself.
    gMonitor.ScanBlockSize = blockSize;
    QGridView map;
    map.SetSectorRange(0, rangeEnd);
    QCOMPARE(map.CellAt(point), cell);
    QCOMPARE(map.BlockToolTip(point), text);
}

void TestBlockMap::hoverShowsTheToolTip()
{
    gMonitor.ScanBlockSize = 100;
    QGridView map;
    map.SetSectorRange(0, 40000);
    map.resize(501, 321);
    map.show();
    QVERIFY(QTest::qWaitForWindowExposed(&map));
    // Checked separately because sendEvent below delivers the move directly, and would succeed
    // even if the widget received no moves without a pressed button.
    QVERIFY(map.hasMouseTracking());
    const QPoint local(45, 25); // cell 27
    QMouseEvent move(QEvent::MouseMove, local, map.mapToGlobal(local), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&map, &move);
    QTRY_COMPARE(QToolTip::text(), map.BlockToolTip(local));
    // The comparison above takes both sides from the map, so this pins the actual number: cell 27
    // * 100 sectors = 2700.
    QVERIFY(QToolTip::text().startsWith(QStringLiteral("Start Sector of current block: 2700\n")));
    QToolTip::hideText();
}

void TestBlockMap::sizeHint()
{
    gMonitor.Scale = 1.5f;
    QGridView map;
    QCOMPARE(map.sizeHint(), QSize(75, 75));
    // An explicit side is returned as given, not multiplied by the scale of 1.5.
    map.SetSizeHintSide(1439);
    QCOMPARE(map.sizeHint(), QSize(1439, 1439));
    // Ignored while a stop is asked for.
    gMonitor.DiskTaskStopRequested = true;
    map.SetSizeHintSide(50);
    QCOMPARE(map.sizeHint(), QSize(1439, 1439));
}

void TestBlockMap::paintsWhileAScanAppends()
{
    // Every tenth sector of 200,000 fails: 20,000 listed while the map paints.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile node(dir.filePath(QStringLiteral("disk0")));
    QVERIFY(node.open(QIODevice::WriteOnly));
    node.close();
    fakes::FakeDiskEnumerator disks;
    disks.nodes[0] = node.fileName();
    platform::ScopedDisks scopedDisks(&disks);
    // Declared before the scope object and the thread that use it: locals are destroyed in reverse
    // order, so the disk outlives both.
    FaultyDisk disk;
    disk.sectors = 200000;
    for (qint64 s = 0; s < disk.sectors; s += 10)
        disk.bad.insert(s);
    ScopedFaultyDisk scoped(&disk);
    const DriveHolder drive = NewDiskDrive(disk.sectors, 1);

    gMonitor.SelectedDiskSectors = disk.sectors;
    QGridView map;
    QScanDriveThread thread(gMonitor.DiskTaskRunning, gMonitor.DiskTaskStopRequested, gMonitor.BadSectors,
                            gMonitor.ScanBlockSize);
    thread.SetScanDrive(drive.get());
    thread.SetScanRange(0, disk.sectors);
    thread.StartScan();
    int paints = 0;
    // The second condition guarantees at least one paint even if the scan finishes before the loop
    // is first entered.
    while (!thread.isFinished() || paints == 0) {
        // With every tenth sector bad, the list length gives the progress: 500 entries end at
        // sector 4990, so the position is 5000.
        map.SetPosition(gMonitor.BadSectors.Count() * 10);
        const QString letters = CellLetters(Paint(map));
        // The scan may append between setting the position and painting, so the exact letters
        // depend on timing; what must hold is that every cell has one of the four known colours.
        QVERIFY(!letters.contains(QLatin1Char('?')));
        ++paints;
    }
    // The final checks need a list that no longer grows, so the thread is joined first, with a
    // limit of ten minutes.
    QVERIFY(thread.wait(600000));
    // With the position at the end, the last bad sector, 199990, is no longer ahead, so its cell
    // turns from in progress to bad. Each cell covers 500 sectors, 50 of them bad.
    map.SetPosition(disk.sectors);
    // Every cell holds bad sectors.
    QCOMPARE(CellLetters(Paint(map)), Runs("R400"));
    QCOMPARE(gMonitor.BadSectors.Count(), qint64(20000));
}

QTEST_MAIN(TestBlockMap)
#include "tst_block_map.moc"
