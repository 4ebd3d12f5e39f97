/*
 * Paints the gauge's parts in layers and turns the value into an angle and a text. RingWidget
 * holds the range and the value; their setters here pass through it and ask for a repaint.
 * PaintRingImage fixes the order: the inner disc must follow the wedge, which is a filled pie
 * until its middle is covered, and the text must follow the disc.
 */
#include "drive_monitor/mainwindow/QRoundProgressBar.h"

#include "core/ProgressFormat.h"

#include <QPainter>
#include <QPainterPath>


namespace {

QColor TrackColor()
{
    return QColor(235, 237, 238);
}

QColor WedgeColor()
{
    return QColor(0, 156, 226);
}

// A full range sweeps this many degrees.
constexpr double kFullSweep = 270.0;

} // namespace

QRoundProgressBar::QRoundProgressBar(QWidget *parent) : RingWidget(parent)
{
    m_value = 25.0;
}

// For a range from 0 to 200, the value 50 gives 25 percent.
double QRoundProgressBar::Percent(double value) const
{
    const double span = m_maximum - m_minimum;
    return span > 0 ? (value - m_minimum) / span * 100.0 : 0.0;
}

void QRoundProgressBar::setMinimum(double minimum)
{
    SetRingRange(minimum, m_maximum);
    update();
}

void QRoundProgressBar::setMaximum(double maximum)
{
    SetRingRange(m_minimum, maximum);
    update();
}

void QRoundProgressBar::setValue(int value)
{
    if (SetRingValue(value))
        update();
}

void QRoundProgressBar::SetStartAngle(double angle)
{
    if (angle == m_startAngle)
        return;
    m_startAngle = angle;
    update();
}

void QRoundProgressBar::SetDecimalCount(int count)
{
    if (count < 0 || count == m_decimalCount)
        return;
    m_decimalCount = count;
    UpdateFormatFlags();
}

void QRoundProgressBar::UpdateFormatFlags()
{
    // Keeps the format's placeholders at hand for ValueText. The member's initial flags match the
    // initial format; a change of the format has to come through here again.
    m_updateFlags = progressformat::Placeholders(m_format);
    update();
}

QString QRoundProgressBar::ValueText(double value) const
{
    return progressformat::Fill(m_format, m_updateFlags, value, Percent(value), m_maximum - m_minimum + 1,
                                m_decimalCount)
           + QLatin1Char('\n') + tr("Complete");
}

void QRoundProgressBar::PaintRingImage(QPainter &p, int side, const QRectF &base)
{
    PaintBackground(p, QRectF(0, 0, side, side));
    PaintTrack(p, base);
    // A range of no width draws no wedge.
    const double span = m_maximum - m_minimum;
    // Half of a range from 0 to 100 gives 270 / 100 * 50 = 135 degrees.
    const double sweep = span > 0 ? kFullSweep / span * (m_value - m_minimum) : 0.0;
    PaintValue(p, base, m_value, sweep);
    const QRectF inner = InnerRect(side);
    PaintInnerDisc(p, inner);
    PaintText(p, inner, m_value);
}

void QRoundProgressBar::PaintUnderRing(QPainter &painter, const QRectF &base)
{
    painter.fillRect(base, palette().brush(QPalette::Window));
}

void QRoundProgressBar::PaintBackground(QPainter &painter, const QRectF &rect)
{
    painter.fillRect(rect, palette().brush(QPalette::Window));
}

void QRoundProgressBar::PaintTrack(QPainter &painter, const QRectF &base)
{
    painter.setPen(QPen(TrackColor(), 17, Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin));
    painter.setBrush(TrackColor());
    const QRect arc(int(base.x() + 8), int(base.y() + 8), int(base.width() - 16), int(base.height() - 15));
    // Qt counts arcs in sixteenths of a degree, counter-clockwise from 3 o'clock. The track starts
    // at 317 and ends at 317 + 266 - 360 = 223, which leaves a gap of 94 degrees at the bottom.
    painter.drawArc(arc, 317 * 16, 266 * 16);
}

void QRoundProgressBar::PaintValue(QPainter &painter, const QRectF &base, double value, double sweep)
{
    // At the minimum the sweep is 0, but the pen would still draw a line and the start dot.
    if (value == m_minimum)
        return;
    QPainterPath wedge;
    wedge.moveTo(base.center());
    // The minus sign makes the sweep clockwise, since arcTo counts positive angles
    // counter-clockwise.
    wedge.arcTo(base, m_startAngle, -sweep);
    wedge.lineTo(base.center());
    wedge.setFillRule(Qt::WindingFill);
    painter.setBrush(WedgeColor());
    painter.setPen(QPen(WedgeColor(), int(m_dataPenWidth), Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawPath(wedge);

    // The dots at the wedge's ends, placed for a ring of 210 pixels.
    painter.setPen(QPen(WedgeColor(), 8, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawArc(QRect(32, 169, 8, 8), -135 * 16, 185 * 16);
    // The end dot has a fixed place, so it is held back until the value is almost at the maximum.
    if (Percent(value) > 99.0)
        painter.drawEllipse(QRect(171, 167, 8, 8));
}

QRectF QRoundProgressBar::InnerRect(double outer) const
{
    // An outer side of 210 gives 176.4 inside and an offset of 16.8, the visible thickness of the
    // ring.
    const double inner = outer * 0.84;
    const double offset = (outer - inner) / 2;
    return QRectF(offset, offset, inner, inner);
}

void QRoundProgressBar::PaintInnerDisc(QPainter &painter, const QRectF &inner)
{
    painter.setPen(QPen(Qt::white, 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.setBrush(Qt::white);
    painter.drawEllipse(inner);
}

void QRoundProgressBar::PaintText(QPainter &painter, const QRectF &inner, double value)
{
    if (m_format.isEmpty())
        return;
    painter.setFont(QFont(QStringLiteral("Segoe UI"), 14));
    painter.setPen(QColor(111, 111, 111));
    painter.drawText(inner, Qt::AlignCenter, ValueText(value));
}
