// What both progress rings (the scan bar's and the drive monitor's clone
// ring) share: a square widget of at least 32 pixels whose height follows
// its width, painted into a transparent picture of its side that is copied
// onto the widget in one step, and its range and value. Header-only, so that the drive monitor,
// which links no kit (its ring has the kit ring's class name), uses it too.
#pragma once

#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QSize>
#include <QWidget>

#include <cmath>
#include <utility>

class RingWidget : public QWidget
{
public:
    using QWidget::QWidget;

    double minimum() const { return m_minimum; }
    double maximum() const { return m_maximum; }
    double value() const { return m_value; }

    QSize minimumSizeHint() const override { return QSize(32, 32); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width; }

protected:
    // The ends given the wrong way round are swapped, and the value is kept
    // inside the range; false when the range stays as it was.
    bool SetRingRange(double minimum, double maximum)
    {
        if (minimum > maximum)
            std::swap(minimum, maximum);
        if (minimum == m_minimum && maximum == m_maximum)
            return false;
        m_minimum = minimum;
        m_maximum = maximum;
        m_value = qBound(m_minimum, m_value, m_maximum);
        return true;
    }

    // The value, kept inside the range (not a number is ignored); false
    // when it stays as it was.
    bool SetRingValue(double value)
    {
        if (std::isnan(value))
            return false;
        const double old = m_value;
        m_value = qBound(m_minimum, value, m_maximum);
        return m_value != old;
    }

    // The ring's picture on a transparent square of `side` pixels, with
    // antialiasing; `ring` is that square less one pixel on every side.
    virtual void PaintRingImage(QPainter &painter, int side, const QRectF &ring) = 0;
    // What the widget shows under the picture, within `ring`.
    virtual void PaintUnderRing(QPainter &painter, const QRectF &ring) = 0;

    void paintEvent(QPaintEvent *) override
    {
        const int side = qMin(width(), height());
        if (side <= 0)
            return;
        const QRectF ring(1, 1, side - 2, side - 2);
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            PaintRingImage(painter, side, ring);
        }
        QPainter painter(this);
        PaintUnderRing(painter, ring);
        painter.drawImage(0, 0, image);
    }

    double m_minimum = 0.0;
    double m_maximum = 100.0;
    double m_value = 0.0;
};
