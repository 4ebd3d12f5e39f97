// The two-handle span slider: values kept in order and in range, the handle
// rules of a drag (the upper handle grabbed first, an exchange on the first
// move of coincident handles, the one-unit stop, the snap-back), the keys
// and tracking off.
#include "imaging/QxtSpanSlider.h"

#include "core/GlobalApp.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QtTest>

#include <memory>

namespace {

struct Slider
{
    std::unique_ptr<QxtSpanSlider> w;
    std::unique_ptr<QStyle> style;

    // An empty style name leaves the widget with the application's style. The range is set before
    // the span, since setSpan() clamps to the range in force and would otherwise cut the values to
    // the old one.
    Slider(int min, int max, int lower, int upper, const QString &styleName = QString())
    {
        w = std::make_unique<QxtSpanSlider>();
        if (!styleName.isEmpty()) {
            style.reset(QStyleFactory::create(styleName));
            w->setStyle(style.get());
        }
        w->setOrientation(Qt::Horizontal);
        w->resize(420, 24);
        w->setRange(min, max);
        w->setSpan(lower, upper);
    }
    // The widget goes first because setStyle() does not take ownership. Members are destroyed in
    // reverse order, so without this line the style would be deleted while the widget still used
    // it.
    ~Slider() { w.reset(); }

    // The centre of the handle drawn for `value`.
    QPoint handleCentre(int value) const
    {
        // Asks the widget's own style where it would put a handle for this value, so the tests
        // press the right pixel under whatever style is running. Position and value are both set,
        // so it does not matter which one the style reads.
        QStyleOptionSlider opt;
        opt.initFrom(w.get());
        opt.orientation = Qt::Horizontal;
        opt.minimum = w->minimum();
        opt.maximum = w->maximum();
        opt.sliderPosition = value;
        opt.sliderValue = value;
        opt.state |= QStyle::State_Horizontal;
        return w->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, w.get()).center();
    }

    void send(QEvent::Type type, const QPoint &pos, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent ev(type, pos, w->mapToGlobal(pos), button, buttons, Qt::NoModifier);
        // sendEvent() delivers at once, so the slider's values can be compared right after the
        // call without running an event loop.
        QApplication::sendEvent(w.get(), &ev);
    }
    void press(const QPoint &pos) { send(QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton); }
    // A move has no button that caused it, only the one still held. For a press the left button
    // appears in both places, and for a release it is the cause but no longer held.
    void move(const QPoint &pos) { send(QEvent::MouseMove, pos, Qt::NoButton, Qt::LeftButton); }
    void release(const QPoint &pos) { send(QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton); }
    void key(Qt::Key k) { QTest::keyClick(w.get(), k); }
};

// Collects the first argument of each recorded signal in the order of emission, so one comparison
// checks both the values and how many signals there were.
QList<int> ints(const QSignalSpy &spy)
{
    QList<int> out;
    for (const auto &args : spy)
        out << args.at(0).toInt();
    return out;
}

} // namespace

class TestSpanSlider : public QObject
{
    Q_OBJECT
private slots:
    // A new slider takes its first values from these globals, as startsAtSegment() shows, so they
    // are put to a known state before the first test.
    void initTestCase() { gApp.SegmentStart = gApp.SegmentEnd = 0; }

    void setSpan_data();
    void setSpan();
    void rangeNarrowing_data();
    void rangeNarrowing();
    void silentLoad();
    void startsAtSegment();
    void pressIgnored_data();
    void pressIgnored();
    void coincidentHandles_data();
    void coincidentHandles();
    void dragStopsOneShort_data();
    void dragStopsOneShort();
    void snapBack();
    void homeEnd_data();
    void homeEnd();
    void arrowsMoveKeyHandle();
    void trackingOff();
    void paintsInEveryTheme();
};

void TestSpanSlider::setSpan_data()
{
    QTest::addColumn<int>("lower");
    QTest::addColumn<int>("upper");
    QTest::addColumn<int>("call"); // 0 setSpan, 1 setLowerValue(lower), 2 setUpperValue(upper)
    QTest::addColumn<int>("wantLower");
    QTest::addColumn<int>("wantUpper");
    QTest::addColumn<int>("spanSignals");

    // start span 20..60 in 0..100
    QTest::newRow("reversed pair ordered") << 9 << 3 << 0 << 3 << 9 << 1;
    QTest::newRow("clamped both ends") << -50 << 500 << 0 << 0 << 100 << 1;
    QTest::newRow("unchanged emits nothing") << 20 << 60 << 0 << 20 << 60 << 0;
    // Setting the lower value to 80 while the upper is 60 does not stop at 60: the pair is put in
    // order and reads 60 and 80. The row below does the same from the other side, where an upper
    // value of 5 under a lower of 20 gives 5 and 20.
    QTest::newRow("lower above upper swaps") << 80 << 0 << 1 << 60 << 80 << 1;
    QTest::newRow("upper below lower swaps") << 0 << 5 << 2 << 5 << 20 << 1;
    QTest::newRow("upper clamped") << 0 << 1000 << 2 << 20 << 100 << 1;
}

void TestSpanSlider::setSpan()
{
    QFETCH(int, lower);
    QFETCH(int, upper);
    QFETCH(int, call);
    QFETCH(int, wantLower);
    QFETCH(int, wantUpper);
    QFETCH(int, spanSignals);

    Slider s(0, 100, 20, 60);
    // The spy is attached after the fixture has set its own span, so only the call under test is
    // counted.
    QSignalSpy span(s.w.get(), &QxtSpanSlider::spanChanged);
    if (call == 0)
        s.w->setSpan(lower, upper);
    else if (call == 1)
        s.w->setLowerValue(lower);
    else
        s.w->setUpperValue(upper);
    QCOMPARE(s.w->lowerValue(), wantLower);
    QCOMPARE(s.w->upperValue(), wantUpper);
    // After a swap the lower slot can hold the larger number, as lowerValue() gives the smaller of
    // the two whichever slot it is in. The expected lower value may therefore be found at either
    // position.
    QCOMPARE(s.w->lowerPosition() == wantLower || s.w->upperPosition() == wantLower, true);
    QCOMPARE(span.count(), spanSignals);
    if (spanSignals) {
        // The signal's arguments may come in slot order too, so they are sorted before the
        // comparison.
        const int a = span.last().at(0).toInt(), b = span.last().at(1).toInt();
        QCOMPARE(qMin(a, b), wantLower);
        QCOMPARE(qMax(a, b), wantUpper);
    }
}

void TestSpanSlider::rangeNarrowing_data()
{
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<QList<int>>("lowerSignals");
    QTest::addColumn<QList<int>>("upperSignals");
    QTest::addColumn<int>("spanSignals");

    // span 10..90 in 0..100
    QTest::newRow("both bounds") << 20 << 50 << QList<int>{20} << QList<int>{50} << 1;
    QTest::newRow("upper only") << 0 << 50 << QList<int>{} << QList<int>{50} << 1;
    QTest::newRow("lower only") << 30 << 100 << QList<int>{30} << QList<int>{} << 1;
    // A wider range leaves 10 and 90 where they are, so none of the three signals may be sent.
    QTest::newRow("wider range") << 0 << 200 << QList<int>{} << QList<int>{} << 0;
}

void TestSpanSlider::rangeNarrowing()
{
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(QList<int>, lowerSignals);
    QFETCH(QList<int>, upperSignals);
    QFETCH(int, spanSignals);

    Slider s(0, 100, 10, 90);
    QSignalSpy lower(s.w.get(), &QxtSpanSlider::lowerValueChanged);
    QSignalSpy upper(s.w.get(), &QxtSpanSlider::upperValueChanged);
    QSignalSpy span(s.w.get(), &QxtSpanSlider::spanChanged);
    s.w->setRange(min, max);
    QCOMPARE(ints(lower), lowerSignals);
    QCOMPARE(ints(upper), upperSignals);
    QCOMPARE(span.count(), spanSignals);
}

void TestSpanSlider::silentLoad()
{
    Slider s(0, 100, 10, 90);
    QSignalSpy lower(s.w.get(), &QxtSpanSlider::lowerValueChanged);
    QSignalSpy upper(s.w.get(), &QxtSpanSlider::upperValueChanged);
    QSignalSpy span(s.w.get(), &QxtSpanSlider::spanChanged);
    // Both numbers lie outside the range 0 to 100 and come in reverse order. The silent load
    // neither clamps nor reorders them, so a caller can load the span first and set the matching
    // range afterwards.
    s.w->setSpanSilently(700, 300);
    QCOMPARE(span.count(), 0);
    QCOMPARE(s.w->lowerValue(), 300);
    QCOMPARE(s.w->upperValue(), 700);
    QCOMPARE(s.w->lowerPosition(), 700); // stored as passed

    // The range change re-clamps and re-orders: the lower slot held 700,
    // which becomes 300; the upper slot held 300 and becomes 500.
    s.w->setRange(0, 500);
    QCOMPARE(s.w->lowerValue(), 300);
    QCOMPARE(s.w->upperValue(), 500);
    // lowerValue() reads 300 before and after the range change, yet the signal is sent, because it
    // follows the slot, which went from 700 to 300.
    QCOMPARE(ints(lower), QList<int>{300});
    QCOMPARE(ints(upper), QList<int>{500});
    QCOMPARE(span.count(), 1);

    // A silent load inside an unchanged range stays silent.
    s.w->setSpanSilently(1, 2);
    s.w->setRange(0, 500);
    // The count is still the 1 from the range change above; neither the silent load nor the
    // repeated range added to it.
    QCOMPARE(span.count(), 1);
}

void TestSpanSlider::startsAtSegment()
{
    // The globals have to be set before the constructor runs, as the slider is given no range or
    // span afterwards.
    gApp.SegmentStart = 12;
    gApp.SegmentEnd = 34;
    QxtSpanSlider w;
    QCOMPARE(w.lowerValue(), 12);
    QCOMPARE(w.upperValue(), 34);
    QCOMPARE(w.handleMovementMode(), QxtSpanSlider::NoOverlapping);
    // There is no reset before each test here, so the globals are put back by hand for the sliders
    // built later.
    gApp.SegmentStart = gApp.SegmentEnd = 0;
}

void TestSpanSlider::pressIgnored_data()
{
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<bool>("otherButtonHeld");

    QTest::newRow("empty range") << 50 << 50 << false;
    QTest::newRow("second button held") << 0 << 100 << true;
}

void TestSpanSlider::pressIgnored()
{
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(bool, otherButtonHeld);

    Slider s(min, max, 50, 50);
    // With room in the range the handles are moved apart to 30 and 60, so a drag that wrongly
    // started would show in the values. In the range 50 to 50 they cannot be parted.
    if (min != max)
        s.w->setSpan(30, 60);
    QSignalSpy pressed(s.w.get(), &QAbstractSlider::sliderPressed);
    const QPoint at = s.handleCentre(s.w->upperValue());
    s.send(QEvent::MouseButtonPress, at, Qt::LeftButton,
           otherButtonHeld ? (Qt::LeftButton | Qt::RightButton) : Qt::MouseButtons(Qt::LeftButton));
    QCOMPARE(pressed.count(), 0);
    QVERIFY(!s.w->isSliderDown());
    // The move comes with the left button held, just as in a real drag. Since the press was
    // refused it must not move a handle, even though it passes over the slider.
    s.move(at + QPoint(-80, 0));
    QCOMPARE(s.w->lowerValue(), min == max ? 50 : 30);
    QCOMPARE(s.w->upperValue(), min == max ? 50 : 60);
}

void TestSpanSlider::coincidentHandles_data()
{
    QTest::addColumn<int>("dx");
    QTest::addColumn<int>("wantLowerBelow50");
    QTest::addColumn<bool>("upperMoves");

    QTest::newRow("towards smaller values") << -100 << 1 << false;
    QTest::newRow("towards larger values") << 100 << 0 << true;
}

void TestSpanSlider::coincidentHandles()
{
    QFETCH(int, dx);
    QFETCH(int, wantLowerBelow50);
    QFETCH(bool, upperMoves);

    // Both handles lie on the same pixel, so the press alone cannot tell which one is meant; the
    // direction of the first move decides it.
    Slider s(0, 100, 50, 50);
    const QPoint at = s.handleCentre(50);
    s.press(at);
    QVERIFY(s.w->isSliderDown());
    s.move(at + QPoint(dx / 2, 0));
    // The second move continues in the same direction and has to keep dragging the handle chosen
    // by the first, not choose again.
    s.move(at + QPoint(dx, 0));
    s.release(at + QPoint(dx, 0));
    if (upperMoves) {
        QCOMPARE(s.w->lowerValue(), 50);
        QVERIFY(s.w->upperValue() > 50);
    } else {
        // Going left, the lower value has to leave 50 while the upper stays there, so the values
        // remain in order without a swap.
        QVERIFY(bool(wantLowerBelow50) == (s.w->lowerValue() < 50));
        QCOMPARE(s.w->upperValue(), 50);
    }
}

void TestSpanSlider::dragStopsOneShort_data()
{
    QTest::addColumn<bool>("dragUpper");
    QTest::newRow("upper dragged onto lower") << true;
    QTest::newRow("lower dragged onto upper") << false;
}

void TestSpanSlider::dragStopsOneShort()
{
    QFETCH(bool, dragUpper);

    Slider s(0, 100, 30, 70);
    // The mode is set to the free one on purpose, so the check after the drag shows that it was
    // changed back.
    s.w->setHandleMovementMode(QxtSpanSlider::FreeMovement); // a move restores NoOverlapping
    const QPoint from = s.handleCentre(dragUpper ? 70 : 30);
    const QPoint far = s.handleCentre(dragUpper ? 0 : 100);
    s.press(from);
    // The half-way point still lies short of the other handle: from 70 to 0 it is about 35, above
    // 30, and from 30 to 100 about 65, below 70. The second move then jumps past the other handle,
    // and the drag must stop there instead of crossing it.
    s.move(QPoint((from.x() + far.x()) / 2, from.y()));
    s.move(far);
    s.release(far);
    QCOMPARE(s.w->handleMovementMode(), QxtSpanSlider::NoOverlapping);
    if (dragUpper) {
        QCOMPARE(s.w->lowerValue(), 30);
        // One unit is kept between the handles, so the upper stops at 30 + 1 and, in the other
        // row, the lower at 70 - 1.
        QCOMPARE(s.w->upperValue(), 31);
    } else {
        QCOMPARE(s.w->lowerValue(), 69);
        QCOMPARE(s.w->upperValue(), 70);
    }
}

void TestSpanSlider::snapBack()
{
    // The Windows style has a maximum drag distance; Fusion has none.
    Slider s(0, 100, 20, 80, QStringLiteral("Windows"));
    QStyleOptionSlider opt;
    opt.initFrom(s.w.get());
    const int m = s.w->style()->pixelMetric(QStyle::PM_MaximumDragDistance, &opt, s.w.get());
    // A negative distance means that the style has no such limit; the rest of the test would then
    // have nothing to check.
    QVERIFY2(m >= 0, "the Windows style gives a drag distance");

    const QPoint at = s.handleCentre(80);
    s.press(at);
    // A first move inside the widget takes the handle off 80, so that the return to 80 below is a
    // real change.
    s.move(at + QPoint(-40, 0));
    QVERIFY(s.w->upperValue() < 80);
    // Leaving the widget by more than the allowed distance puts the handle back to its value at
    // the press, even though the mouse is still 40 pixels to the left. The release out there must
    // not change it again.
    s.move(QPoint(at.x() - 40, s.w->height() + m + 20)); // far below the widget
    QCOMPARE(s.w->upperValue(), 80);
    s.release(QPoint(at.x() - 40, s.w->height() + m + 20));
    QCOMPARE(s.w->lowerValue(), 20);
    QCOMPARE(s.w->upperValue(), 80);
}

void TestSpanSlider::homeEnd_data()
{
    QTest::addColumn<bool>("exchanged");
    QTest::newRow("lower is the key handle") << false;
    QTest::newRow("upper is the key handle") << true;
}

void TestSpanSlider::homeEnd()
{
    QFETCH(bool, exchanged);

    Slider s(0, 100, 50, 50);
    if (exchanged) {
        // A drag of coincident handles to the left exchanges them, which
        // also hands the keys to the other handle.
        const QPoint at = s.handleCentre(50);
        s.press(at);
        s.move(at + QPoint(-60, 0));
        s.release(at + QPoint(-60, 0));
    }
    // Both rows start again from 30 and 60, so they differ only in which handle the keys belong
    // to.
    s.w->setSpan(30, 60);
    // Home takes the lower value to the minimum and End the upper value to the maximum in both
    // rows, whichever handle has the keys. The other value must stay as it was.
    s.key(Qt::Key_Home);
    QCOMPARE(s.w->lowerValue(), 0);
    QCOMPARE(s.w->upperValue(), 60);
    s.key(Qt::Key_End);
    QCOMPARE(s.w->lowerValue(), 0);
    QCOMPARE(s.w->upperValue(), 100);
}

void TestSpanSlider::arrowsMoveKeyHandle()
{
    // The handles start one unit apart, the closest the keys may bring them, so the very first
    // step towards the other handle is refused.
    Slider s(0, 100, 40, 41);
    s.w->setSingleStep(1);
    s.key(Qt::Key_Right); // lower handle: stops one short of the upper
    QCOMPARE(s.w->lowerValue(), 40);
    QCOMPARE(s.w->upperValue(), 41);
    s.key(Qt::Key_Left);
    QCOMPARE(s.w->lowerValue(), 39);
    s.key(Qt::Key_Up); // the other axis moves the other handle
    QCOMPARE(s.w->upperValue(), 42);
    // Two steps take the upper from 42 to 40, which is again one above the lower at 39.
    s.key(Qt::Key_Down);
    s.key(Qt::Key_Down);
    QCOMPARE(s.w->upperValue(), 40);
    QCOMPARE(s.w->lowerValue(), 39);
}

void TestSpanSlider::trackingOff()
{
    Slider s(0, 100, 20, 80);
    // Without tracking a drag changes only the position; the value follows when the button is
    // released.
    s.w->setTracking(false);
    QSignalSpy upper(s.w.get(), &QxtSpanSlider::upperValueChanged);
    QSignalSpy upperPos(s.w.get(), &QxtSpanSlider::upperPositionChanged);
    const QPoint at = s.handleCentre(80);
    s.press(at);
    s.move(at + QPoint(-50, 0));
    s.move(at + QPoint(-100, 0));
    QCOMPARE(upper.count(), 0);
    // Each of the two moves reports a new position while the value signal stays silent and the
    // value still reads 80.
    QCOMPARE(upperPos.count(), 2);
    QCOMPARE(s.w->upperValue(), 80);
    // Read before the release, so that the committed value can be compared with the place the
    // handle was dragged to.
    const int dragged = s.w->upperPosition();
    QVERIFY(dragged < 80 && dragged > 20);
    s.release(at + QPoint(-100, 0));
    // The release sends one value signal with the final position; the place in between, after the
    // first move, is never reported as a value.
    QCOMPARE(ints(upper), QList<int>{dragged});
    QCOMPARE(s.w->upperValue(), dragged);
    QCOMPARE(s.w->lowerValue(), 20);
}

void TestSpanSlider::paintsInEveryTheme()
{
    // For the first three themes the test asks only that painting gives a picture; for theme 3 it
    // also looks for the colour of the bar.
    for (quint8 theme : {0, 1, 2, 3}) {
        gApp.Theme = theme;
        Slider s(0, 100, 20, 80);
        s.w->show();
        const QImage image = s.w->grab().toImage();
        QVERIFY(!image.isNull());
        if (theme == 3) {
            // The span bar between the handles carries the theme's colour.
            bool found = false;
            // Looks for one pixel of exactly this colour anywhere, so the test does not depend on
            // where the style draws the groove. Both loops end at the first match.
            for (int x = 0; x < image.width() && !found; ++x)
                for (int y = 0; y < image.height() && !found; ++y)
                    found = image.pixelColor(x, y) == QColor(155, 224, 255);
            QVERIFY(found);
        }
    }
    // The theme is a global that outlives the sliders, so it is set back to 0 at the end.
    gApp.Theme = 0;
}

QTEST_MAIN(TestSpanSlider)
#include "tst_span_slider.moc"
