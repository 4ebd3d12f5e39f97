// The clone's progress ring painted into images: the wedge, its two end
// dots and the track at probe points in the middle of the ring's band, the
// centre text, the setters' clamping and swapping, and a ring that is not
// square.
#include "drive_monitor/mainwindow/QRoundProgressBar.h"

#include <QDir>
#include <QImage>
#include <QtMath>
#include <QtTest>

namespace {

const QRgb kTrack = qRgb(235, 237, 238);
const QRgb kWedge = qRgb(0, 156, 226);

// A point of the clone page's 210-pixel ring at `degrees` (counter-
// clockwise from 3 o'clock) in the middle of its band.
QPoint Probe(double degrees)
{
    const double r = 96;
    return QPoint(int(105 + r * qCos(qDegreesToRadians(degrees))), int(105 - r * qSin(qDegreesToRadians(degrees))));
}

// The ring as the clone start sets it up.
void PrepareAsCloneStart(QRoundProgressBar &ring, int value)
{
    ring.setMinimum(0.0);
    ring.setMaximum(100.0);
    ring.setValue(0);
    ring.SetStartAngle(-135.0);
    ring.SetDecimalCount(0);
    ring.setGeometry(0, 0, 210, 210);
    ring.setValue(value);
}

QImage Paint(QRoundProgressBar &ring)
{
    QImage image(ring.size(), QImage::Format_ARGB32);
    image.fill(Qt::magenta);
    ring.render(&image);
    return image;
}

} // namespace

class TestCloneProgressRing : public QObject
{
    Q_OBJECT

private slots:
    void paint_data();
    void paint();
    void setters_data();
    void setters();
    void text_data();
    void text();
    void notSquare();
};

void TestCloneProgressRing::paint_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QRgb>("startDot"); // where the wedge starts, -135 degrees
    QTest::addColumn<QRgb>("left");     // 180 degrees, a third of the way
    QTest::addColumn<QRgb>("pastEnd");  // -47 degrees: past the wedge, inside the end dot

    QTest::newRow("at the minimum: no wedge, no start dot") << 0 << kTrack << kTrack << kTrack;
    QTest::newRow("half") << 50 << kWedge << kWedge << kTrack;
    QTest::newRow("99 percent: no end dot") << 99 << kWedge << kWedge << kTrack;
    QTest::newRow("100 percent: end dot") << 100 << kWedge << kWedge << kWedge;
}

void TestCloneProgressRing::paint()
{
    QFETCH(int, value);
    QFETCH(QRgb, startDot);
    QFETCH(QRgb, left);
    QFETCH(QRgb, pastEnd);

    QRoundProgressBar ring;
    PrepareAsCloneStart(ring, value);
    const QImage image = Paint(ring);
    QCOMPARE(image.pixel(36, 173), startDot);
    QCOMPARE(image.pixel(Probe(180)), left);
    QCOMPARE(image.pixel(Probe(-47)), pastEnd);
    // The centre disc covers the wedge's middle; the corners are the
    // window's background.
    QCOMPARE(image.pixel(105, 60), qRgb(255, 255, 255));
    QCOMPARE(image.pixel(0, 0), ring.palette().window().color().rgb());
    // The gap of the track at the bottom stays empty.
    QCOMPARE(image.pixel(Probe(-90)), ring.palette().window().color().rgb());
}

void TestCloneProgressRing::setters_data()
{
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<double>("value");

    QTest::newRow("as built") << QStringList{} << 0.0 << 100.0 << 25.0;
    QTest::newRow("value above the range") << QStringList{"value 150"} << 0.0 << 100.0 << 100.0;
    QTest::newRow("value below the range") << QStringList{"value -5"} << 0.0 << 100.0 << 0.0;
    QTest::newRow("minimum above the maximum swaps, value clamped")
        << QStringList{"minimum 150"} << 100.0 << 150.0 << 100.0;
    QTest::newRow("maximum below the minimum swaps, value clamped")
        << QStringList{"minimum 20", "maximum 10"} << 10.0 << 20.0 << 20.0;
    QTest::newRow("a narrower range lowers the value") << QStringList{"value 90", "maximum 40"} << 0.0 << 40.0 << 40.0;
}

void TestCloneProgressRing::setters()
{
    QFETCH(QStringList, calls);
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(double, value);

    QRoundProgressBar ring;
    for (const QString &call : calls) {
        const QStringList parts = call.split(QLatin1Char(' '));
        const double number = parts.at(1).toDouble();
        if (parts.at(0) == QLatin1String("value"))
            ring.setValue(int(number));
        else if (parts.at(0) == QLatin1String("minimum"))
            ring.setMinimum(number);
        else
            ring.setMaximum(number);
    }
    QCOMPARE(ring.minimum(), minimum);
    QCOMPARE(ring.maximum(), maximum);
    QCOMPARE(ring.value(), value);
    // Whatever the calls, a paint of any range draws without a fault.
    ring.resize(210, 210);
    QVERIFY(!Paint(ring).isNull());
}

void TestCloneProgressRing::text_data()
{
    QTest::addColumn<int>("decimals"); // -1: not set
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("as the clone sets it") << 0 << 42.0 << "42%\nComplete";
    QTest::newRow("one decimal as built") << -1 << 25.0 << "25.0%\nComplete";
    QTest::newRow("negative count ignored") << -3 << 25.0 << "25.0%\nComplete";
    QTest::newRow("two decimals") << 2 << 12.5 << "12.50%\nComplete";
}

void TestCloneProgressRing::text()
{
    QFETCH(int, decimals);
    QFETCH(double, value);
    QFETCH(QString, text);

    QRoundProgressBar ring;
    if (decimals != -1)
        ring.SetDecimalCount(decimals);
    QCOMPARE(ring.ValueText(value), text);
}

void TestCloneProgressRing::notSquare()
{
    // The ring takes the smaller side's diameter at the top left corner.
    QRoundProgressBar square;
    PrepareAsCloneStart(square, 50);
    QRoundProgressBar wide;
    PrepareAsCloneStart(wide, 50);
    wide.setGeometry(0, 0, 300, 210);
    const QImage ring = Paint(square);
    const QImage image = Paint(wide);
    QCOMPARE(image.copy(0, 0, 210, 210), ring);
    const QString shots = qEnvironmentVariable("SX_SCREENSHOT_DIR");
    if (!shots.isEmpty() && QDir().mkpath(shots))
        image.save(shots + QStringLiteral("/clone_progress_ring.png"));
    QCOMPARE(wide.heightForWidth(300), 300);
    QCOMPARE(wide.minimumSizeHint(), QSize(32, 32));
}

QTEST_MAIN(TestCloneProgressRing)
#include "tst_clone_progress_ring.moc"
