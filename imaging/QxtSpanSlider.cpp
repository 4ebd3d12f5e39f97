/*
 * Keeps two pairs of numbers for the handles: the committed span values and the drag positions,
 * which may run ahead of them. Mouse and key input picks a handle, limits its target in moveLower
 * or moveUpper and stores it as a position. triggerAction then commits both positions through
 * setSpan, the one place that sends the value signals. With tracking on, that commit follows each
 * position change; with tracking off, a mouse drag is committed when the slider is released.
 */
#include "imaging/QxtSpanSlider.h"
#include "imaging/QxtSpanSlider_p.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleOptionSlider>
#include <QStylePainter>
#include <QtDebug>

#include <algorithm>

// The starting span comes from the program-wide segment and is not clamped here, so it can lie
// outside the slider's range until a range change or setSpan brings it in.
QxtSpanSliderPrivate::QxtSpanSliderPrivate()
    : lowerSpan(static_cast<int>(gApp.SegmentStart)), upperSpan(static_cast<int>(gApp.SegmentEnd)),
      lowerDrag(lowerSpan), upperDrag(upperSpan)
{
}

// Describes one handle to the style at its committed value, not at its drag position. Hit testing,
// geometry and drawing all start from this option, so they agree on direction and range.
void QxtSpanSliderPrivate::fillHandleOption(QStyleOptionSlider *option, QxtSpanSlider::SliderHandleId handle) const
{
    const QxtSpanSlider &p = qxt_p();
    option->initFrom(&p);
    option->subControls = QStyle::SC_None;
    option->activeSubControls = QStyle::SC_None;
    option->orientation = p.orientation();
    option->maximum = p.maximum();
    option->minimum = p.minimum();
    option->tickPosition = p.tickPosition();
    option->tickInterval = p.tickInterval();
    // Must be worked out before the direction is overwritten below, because right-to-left layout
    // is folded in here. A horizontal, non-inverted slider in a right-to-left layout gives false
    // != true, so upsideDown is true and the minimum sits at the right. Leaving the direction as
    // it was could mirror the slider a second time.
    option->upsideDown = (p.orientation() == Qt::Horizontal)
                             ? (p.invertedAppearance() != (option->direction == Qt::RightToLeft))
                             : (!p.invertedAppearance());
    option->direction = Qt::LeftToRight;
    const int value = handle == QxtSpanSlider::LowerHandle ? lowerSpan : upperSpan;
    option->sliderPosition = value;
    option->sliderValue = value;
    option->singleStep = p.singleStep();
    option->pageStep = p.pageStep();
    if (p.orientation() == Qt::Horizontal)
        option->state |= QStyle::State_Horizontal;
}

// Hit-tests one handle and records the result in the caller's grip. Only a hit on the handle
// itself starts a drag; any other result still lands in the grip, where mouseMoveEvent treats it
// as nothing held.
void QxtSpanSliderPrivate::pressHandle(const QPoint &point, QStyle::SubControl &grip, int value,
                                       QxtSpanSlider::SliderHandleId handle)
{
    QxtSpanSlider &p = qxt_p();
    QStyleOptionSlider opt;
    fillHandleOption(&opt, handle);
    const QStyle::SubControl oldGrip = grip;
    grip = p.style()->hitTestComplexControl(QStyle::CC_Slider, &opt, point, &p);
    const QRect handleRect = p.style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, &p);
    if (grip == QStyle::SC_SliderHandle) {
        grabValue = value;
        // Where inside the handle the press fell. A press 4 pixels in makes later moves use the
        // pointer minus 4, so the handle does not jump to the pointer.
        const QPoint offset = point - handleRect.topLeft();
        grabOffset = p.orientation() == Qt::Horizontal ? offset.x() : offset.y();
        recentHandle = handle;
        // The position setters emit their signals only while the slider is down, and the release
        // signal that commits an untracked drag depends on this state too.
        p.setSliderDown(true);
    }
    if (grip != oldGrip)
        p.update(handleRect);
}

// Turns a pixel along the slider's axis, meant as the handle's leading edge, into a value. The
// style call also limits the result to the range.
int QxtSpanSliderPrivate::valueAtPixel(int pixel) const
{
    const QxtSpanSlider &p = qxt_p();
    QStyleOptionSlider opt;
    fillHandleOption(&opt, QxtSpanSlider::UpperHandle);
    const QRect groove = p.style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, &p);
    const QRect handle = p.style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, &p);
    int start, span;
    if (p.orientation() == Qt::Horizontal) {
        start = groove.x();
        // The handle's edge can travel only the groove length less the handle length. A groove
        // from x 0, 200 wide, with a 10 wide handle gives 199 - 10 + 1 - 0 = 190, so over a range
        // of 0 to 100 pixel 95 yields 50.
        span = groove.right() - handle.width() + 1 - start;
    } else {
        start = groove.y();
        span = groove.bottom() - handle.height() + 1 - start;
    }
    return QStyle::sliderValueFromPosition(p.minimum(), p.maximum(), pixel - start, span, opt.upsideDown);
}

void QxtSpanSliderPrivate::applySpanColours(QPainter *painter, Qt::Orientation orientation) const
{
    QColor colour;
    switch (gApp.Theme) {
    case ThemeVibrant: colour = QColor(155, 224, 255); break;
    case ThemeDark: colour = QColor(103, 157, 255); break;
    case ThemeLight: colour = QColor(158, 158, 158); break;
    default: colour = QColor(Qt::black); break;
    }
    painter->setBrush(colour);
    QPen pen(orientation == Qt::Horizontal ? colour.darker(130) : colour.darker(150), 0);
    pen.setCosmetic(true);
    pen.setStyle(Qt::SolidLine);
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::BevelJoin);
    painter->setPen(pen);
}

void QxtSpanSliderPrivate::paintSpan(QPainter *painter, const QRect &rect) const
{
    const QxtSpanSlider &p = qxt_p();
    QStyleOptionSlider opt;
    fillHandleOption(&opt, QxtSpanSlider::UpperHandle);
    QRect groove = p.style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, &p);
    // drawRect with an outline covers one pixel more than the rectangle's width and height, so the
    // groove is shortened by one along its length to keep the outline inside.
    if (opt.orientation == Qt::Horizontal)
        groove.adjust(0, 0, -1, 0);
    else
        groove.adjust(0, 0, 0, -1);
    applySpanColours(painter, opt.orientation);
    painter->drawRect(rect.intersected(groove));
}

// Swaps the roles of the two handles, not their places: values, grips and both handle ids change
// together, so a drag or the arrow keys stay with the same handle on screen. The drag positions
// are left alone for the caller to set.
void QxtSpanSliderPrivate::exchangeHandles()
{
    std::swap(lowerSpan, upperSpan);
    std::swap(lowerGrip, upperGrip);
    recentHandle = recentHandle == QxtSpanSlider::LowerHandle ? QxtSpanSlider::UpperHandle : QxtSpanSlider::LowerHandle;
    keyHandle = keyHandle == QxtSpanSlider::LowerHandle ? QxtSpanSlider::UpperHandle : QxtSpanSlider::LowerHandle;
}

// With the upper value at 50, a request for 80 stops at 50 under NoCrossing and at 49 under
// NoOverlapping. Under FreeMovement the handles trade roles, and the 80 goes to the upper one.
void QxtSpanSliderPrivate::moveLower(int value, int upperBound)
{
    QxtSpanSlider &p = qxt_p();
    switch (moveMode) {
    case QxtSpanSlider::NoCrossing: value = qMin(value, upperBound); break;
    case QxtSpanSlider::NoOverlapping: value = qMin(value, upperBound - 1); break;
    case QxtSpanSlider::FreeMovement:
        if (value > upperSpan) {
            exchangeHandles();
            p.setUpperPosition(value);
            return;
        }
        break;
    }
    p.setLowerPosition(value);
}

// Mirror of moveLower: with the lower value at 50, a request for 20 stops at 50 or 51, or becomes
// the lower position after an exchange.
void QxtSpanSliderPrivate::moveUpper(int value, int lowerBound)
{
    QxtSpanSlider &p = qxt_p();
    switch (moveMode) {
    case QxtSpanSlider::NoCrossing: value = qMax(value, lowerBound); break;
    case QxtSpanSlider::NoOverlapping: value = qMax(value, lowerBound + 1); break;
    case QxtSpanSlider::FreeMovement:
        if (value < lowerSpan) {
            exchangeHandles();
            p.setLowerPosition(value);
            return;
        }
        break;
    }
    p.setUpperPosition(value);
}

// Applies a step or jump to one handle, then commits both positions. `main` true aims at
// keyHandle, false at the other one. SliderMove skips the step and only commits, which is how the
// position setters and the release use it.
void QxtSpanSliderPrivate::triggerAction(QAbstractSlider::SliderAction action, bool main)
{
    QxtSpanSlider &p = qxt_p();
    const int min = p.minimum();
    const int max = p.maximum();
    // Holds back the commit that a position setter would otherwise start while tracking, which
    // would call this method again from inside itself.
    syncBlocked = true;

    const bool aimedUpper = (main && keyHandle == QxtSpanSlider::UpperHandle) ||
                            (!main && keyHandle == QxtSpanSlider::LowerHandle);
    bool lower = !aimedUpper;
    bool apply = true;
    int value = 0;
    const int current = aimedUpper ? upperSpan : lowerSpan;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: value = qBound(min, current + p.singleStep(), max); break;
    case QAbstractSlider::SliderSingleStepSub: value = qBound(min, current - p.singleStep(), max); break;
    case QAbstractSlider::SliderToMinimum: value = min; break;
    case QAbstractSlider::SliderToMaximum: value = max; break;
    case QAbstractSlider::SliderMove:
    case QAbstractSlider::SliderNoAction: apply = false; break;
    default:
        qWarning("QxtSpanSliderPrivate::triggerAction: Unknown action");
        lower = true;
        value = 0;
        break;
    }

    if (apply && lower)
        moveLower(value, upperSpan);
    else if (apply)
        moveUpper(value, lowerSpan);

    // Released before the commit. A step from 10 to 11 has so far changed only lowerDrag;
    // setLowerValue(11) now stores it and sends the signals, and the unchanged upper value makes
    // the second call return early.
    syncBlocked = false;
    p.setLowerValue(lowerDrag);
    p.setUpperValue(upperDrag);
}

// Passing the current values through setSpan clamps them to the new range: 10 to 90 becomes 10 to
// 50 when the maximum drops to 50. The base has already stored the new limits when this runs.
void QxtSpanSliderPrivate::updateRange(int, int)
{
    qxt_p().setSpan(lowerSpan, upperSpan);
}

// Runs on release. With tracking on, position and value normally match by then and nothing
// happens; with tracking off, this commits the drag.
void QxtSpanSliderPrivate::movePressedHandle()
{
    switch (recentHandle) {
    case QxtSpanSlider::LowerHandle:
        if (lowerDrag != lowerSpan)
            triggerAction(QAbstractSlider::SliderMove, keyHandle == QxtSpanSlider::LowerHandle);
        break;
    case QxtSpanSlider::UpperHandle:
        if (upperDrag != upperSpan)
            triggerAction(QAbstractSlider::SliderMove, keyHandle == QxtSpanSlider::UpperHandle);
        break;
    default: break;
    }
}

QxtSpanSlider::QxtSpanSlider(QWidget *parent) : QSlider(parent), d(new QxtSpanSliderPrivate)
{
    // The back pointer must be set before any call that reaches qxt_p(), which dereferences it
    // unchecked; both slots connected below do so.
    d->setPublic(this);
    d->moveMode = NoOverlapping;
    connect(this, &QAbstractSlider::rangeChanged, d, &QxtSpanSliderPrivate::updateRange);
    connect(this, &QAbstractSlider::sliderReleased, d, &QxtSpanSliderPrivate::movePressedHandle);
}

QxtSpanSlider::~QxtSpanSlider()
{
    // The companion is created without a QObject parent, so it has to be deleted here.
    delete d;
}

// Ordered on reading because the stored pair can be reversed: exchangeHandles swaps 10 and 20 into
// 20 and 10, and setSpanSilently keeps whatever order it is given.
int QxtSpanSlider::lowerValue() const { return qMin(d->lowerSpan, d->upperSpan); }
int QxtSpanSlider::upperValue() const { return qMax(d->lowerSpan, d->upperSpan); }
int QxtSpanSlider::lowerPosition() const { return d->lowerDrag; }
int QxtSpanSlider::upperPosition() const { return d->upperDrag; }
QxtSpanSlider::HandleMovementMode QxtSpanSlider::handleMovementMode() const { return d->moveMode; }
void QxtSpanSlider::setHandleMovementMode(HandleMovementMode mode) { d->moveMode = mode; }

void QxtSpanSlider::setSpanSilently(int lower, int upper)
{
    d->lowerSpan = lower;
    d->upperSpan = upper;
    // The positions must follow the values, or the next commit in triggerAction would write the
    // old positions back.
    d->lowerDrag = lower;
    d->upperDrag = upper;
}

// Going past the other value does not stop at it: with a span of 20 to 50, setLowerValue(70) gives
// 50 to 70, since setSpan sorts its arguments.
void QxtSpanSlider::setLowerValue(int lower) { setSpan(lower, d->upperSpan); }
void QxtSpanSlider::setUpperValue(int upper) { setSpan(d->lowerSpan, upper); }

// Sorts and clamps, so setSpan(120, 20) on a range of 0 to 100 stores 20 and 100. An unchanged
// result sends no signal, which also ends loops with fields bound to the slider. When both ends
// change, lowerValueChanged goes out while the upper value is still the old one; spanChanged
// follows once both are stored.
void QxtSpanSlider::setSpan(int lower, int upper)
{
    const int lo = qBound(minimum(), qMin(lower, upper), maximum());
    const int hi = qBound(minimum(), qMax(lower, upper), maximum());
    if (lo == d->lowerSpan && hi == d->upperSpan)
        return;
    if (lo != d->lowerSpan) {
        d->lowerSpan = lo;
        d->lowerDrag = lo;
        emit lowerValueChanged(lo);
    }
    if (hi != d->upperSpan) {
        d->upperSpan = hi;
        d->upperDrag = hi;
        emit upperValueChanged(hi);
    }
    emit spanChanged(d->lowerSpan, d->upperSpan);
    update();
}

// Moves the position without clamping it; range and order are applied at the commit. With tracking
// off only a repaint is requested here, and the value waits for the release or the next
// triggerAction.
void QxtSpanSlider::setLowerPosition(int lower)
{
    if (d->lowerDrag == lower)
        return;
    d->lowerDrag = lower;
    if (!hasTracking())
        update();
    if (isSliderDown())
        emit lowerPositionChanged(lower);
    if (hasTracking() && !d->syncBlocked)
        d->triggerAction(SliderMove, d->keyHandle == LowerHandle);
}

void QxtSpanSlider::setUpperPosition(int upper)
{
    if (d->upperDrag == upper)
        return;
    d->upperDrag = upper;
    if (!hasTracking())
        update();
    if (isSliderDown())
        emit upperPositionChanged(upper);
    if (hasTracking() && !d->syncBlocked)
        d->triggerAction(SliderMove, d->keyHandle == UpperHandle);
}

void QxtSpanSlider::keyPressEvent(QKeyEvent *event)
{
    // The base runs first and may accept the key; the code below then acts on the span's own
    // handles.
    QSlider::keyPressEvent(event);
    SliderAction action = SliderNoAction;
    bool main = true;
    switch (event->key()) {
    case Qt::Key_Left:
        // Arrows along the slider's axis move keyHandle, those across it the other handle. On a
        // horizontal slider with the default keyHandle, Left and Right move the lower handle, Up
        // and Down the upper one.
        main = orientation() == Qt::Horizontal;
        action = invertedAppearance() ? SliderSingleStepAdd : SliderSingleStepSub;
        break;
    case Qt::Key_Right:
        main = orientation() == Qt::Horizontal;
        action = invertedAppearance() ? SliderSingleStepSub : SliderSingleStepAdd;
        break;
    case Qt::Key_Up:
        main = orientation() == Qt::Vertical;
        action = invertedControls() ? SliderSingleStepSub : SliderSingleStepAdd;
        break;
    case Qt::Key_Down:
        main = orientation() == Qt::Vertical;
        action = invertedControls() ? SliderSingleStepAdd : SliderSingleStepSub;
        break;
    case Qt::Key_Home:
        // Comparing with keyHandle makes Home reach the lower handle even after an exchange: when
        // keyHandle is the upper one, `main` is false and selects the other. End reaches the upper
        // handle in the same way.
        main = d->keyHandle == LowerHandle;
        action = SliderToMinimum;
        break;
    case Qt::Key_End:
        main = d->keyHandle == UpperHandle;
        action = SliderToMaximum;
        break;
    default:
        event->ignore();
        return;
    }
    d->triggerAction(action, main);
}

void QxtSpanSlider::mousePressEvent(QMouseEvent *event)
{
    // A range of one value leaves nothing to drag, and a press while another button is held must
    // not start a second drag.
    if (minimum() == maximum() || event->buttons() != event->button()) {
        event->ignore();
        return;
    }
    // The upper handle is tested first, so it wins where the two overlap. mouseMoveEvent corrects
    // that choice if both values are equal and the drag goes down.
    d->pressHandle(event->pos(), d->upperGrip, d->upperSpan, UpperHandle);
    if (d->upperGrip != QStyle::SC_SliderHandle)
        d->pressHandle(event->pos(), d->lowerGrip, d->lowerSpan, LowerHandle);
    d->firstDragPending = true;
    event->accept();
}

void QxtSpanSlider::mouseMoveEvent(QMouseEvent *event)
{
    d->moveMode = NoOverlapping;
    if (d->lowerGrip != QStyle::SC_SliderHandle && d->upperGrip != QStyle::SC_SliderHandle) {
        event->ignore();
        return;
    }

    QStyleOptionSlider opt;
    d->fillHandleOption(&opt, UpperHandle);
    const int m = style()->pixelMetric(QStyle::PM_MaximumDragDistance, &opt, this);
    const int axis = orientation() == Qt::Horizontal ? event->pos().x() : event->pos().y();
    int value = d->valueAtPixel(axis - d->grabOffset);
    // Straying further from the widget than the style allows returns the handle to its value at
    // the press; coming back resumes the drag. A negative distance turns this off.
    if (m >= 0 && !rect().adjusted(-m, -m, m, m).contains(event->pos()))
        value = d->grabValue;

    // With both values at 5 the press took the upper handle. Dragging to 3 would make moveUpper
    // push it to 6, so the handles are exchanged first and moveLower sets 3. The flag stays set
    // while the values are equal and the drag has not gone down.
    if (d->firstDragPending) {
        if (d->lowerSpan == d->upperSpan) {
            if (value < d->upperSpan) {
                d->exchangeHandles();
                d->firstDragPending = false;
            }
        } else {
            d->firstDragPending = false;
        }
    }

    if (d->lowerGrip == QStyle::SC_SliderHandle)
        d->moveLower(value, upperValue());
    else if (d->upperGrip == QStyle::SC_SliderHandle)
        d->moveUpper(value, lowerValue());
    event->accept();
}

void QxtSpanSlider::mouseReleaseEvent(QMouseEvent *event)
{
    QSlider::mouseReleaseEvent(event);
    // Emits sliderReleased if the slider was down, which runs movePressedHandle and so commits an
    // untracked drag.
    setSliderDown(false);
    d->lowerGrip = QStyle::SC_None;
    d->upperGrip = QStyle::SC_None;
    update();
}

void QxtSpanSlider::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);

    QStyleOptionSlider opt;
    d->fillHandleOption(&opt, UpperHandle);
    // The coloured bar is measured from the drag positions, so it follows an untracked drag before
    // the values change.
    opt.sliderPosition = d->lowerDrag;
    const QRect lowerRect = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
    opt.sliderPosition = d->upperDrag;
    const QRect upperRect = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
    const bool horizontal = orientation() == Qt::Horizontal;
    const int a = horizontal ? lowerRect.center().x() : lowerRect.center().y();
    const int b = horizontal ? upperRect.center().x() : upperRect.center().y();
    // On a vertical or inverted slider the lower handle can have the larger pixel coordinate,
    // while the rectangle below needs its corners in order.
    const int lo = qMin(a, b);
    const int hi = qMax(a, b);

    const QPoint c = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this).center();
    // The fixed margins give a bar 14 pixels high, or 5 wide when vertical, before paintSpan clips
    // it to the groove.
    const QRect spanRect = horizontal ? QRect(QPoint(lo, c.y() - 10), QPoint(hi, c.y() + 3))
                                      : QRect(QPoint(c.x() - 3, lo), QPoint(c.x() + 1, hi));
    d->paintSpan(&painter, spanRect);

    auto drawHandle = [&](SliderHandleId handle) {
        QStyleOptionSlider hopt;
        d->fillHandleOption(&hopt, handle);
        hopt.subControls = QStyle::SC_SliderHandle;
        const QStyle::SubControl grip = handle == LowerHandle ? d->lowerGrip : d->upperGrip;
        if (grip == QStyle::SC_SliderHandle) {
            hopt.activeSubControls = QStyle::SC_SliderHandle;
            hopt.state |= QStyle::State_Sunken;
        }
        painter.drawComplexControl(QStyle::CC_Slider, hopt);
    };
    // The handle pressed last is drawn last, so it stays on top where the two overlap.
    if (d->recentHandle == LowerHandle) {
        drawHandle(UpperHandle);
        drawHandle(LowerHandle);
    } else {
        drawHandle(LowerHandle);
        drawHandle(UpperHandle);
    }
}
