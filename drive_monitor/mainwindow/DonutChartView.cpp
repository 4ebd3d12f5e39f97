/*
 * Draws the chosen disk's partitions as a ring in the left half of the widget and keeps the
 * drawing in an image. RenderCache draws from the DonutChartData the page owns and runs on each
 * resize; after a change of the slices or of gMonitor.NoPartitionsFlag it has to be called again,
 * or the old ring stays. paintEvent copies the image and writes the disk number itself, so a new
 * number needs just a repaint.
 */
#include "drive_monitor/mainwindow/DonutChartView.h"

#include "drive_monitor/MonitorState.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <numeric>

namespace {

// Angles are in sixteenths of a degree.
constexpr int kFullCircle = 5760;
// The pies lie this far inside the outer square (not scaled).
constexpr int kRingInset = 20;
// The ring's pixmap stands this far from the view's left edge.
constexpr int kRingLeft = 10;

// The outer square of the ring in a pixmap of pw x ph.
QRect OuterSquare(int pw, int ph)
{
    // A pixmap of 200 x 160 gives a square of 160 at (20, 0): centred along the longer side.
    const int m = std::min(pw, ph);
    return QRect((pw - m) / 2, (ph - m) / 2, m, m);
}

} // namespace

void DonutChartData::Clear()
{
    slices.clear();
    total = 0;
}

void DonutChartData::AddSlice(double value)
{
    slices.append(value);
    total = std::accumulate(slices.cbegin(), slices.cend(), 0.0);
}

QColor DonutChartView::SliceColor(int slice)
{
    static const QColor colours[13] = {{29, 207, 250},  {0, 140, 249},  {16, 164, 193}, {51, 181, 229}, {170, 102, 204},
                                       {153, 204, 0},   {255, 187, 51}, {255, 68, 68},  {0, 153, 204},  {153, 51, 204},
                                       {102, 153, 0},   {255, 136, 0},  {204, 0, 0}};
    // The double remainder keeps the index within 0 to 12 for negative numbers too: 13 gives 0,
    // and -1 gives 12.
    return colours[((slice % 13) + 13) % 13];
}

DonutChartView::DonutChartView(DonutChartData *data, QWidget *parent) : QWidget(parent), m_data(data) {}

void DonutChartView::RenderCache()
{
    const int w = width();
    const int h = height();
    // At least 1 x 1, because a QImage without area is null and cannot be painted on. The new
    // image replaces the old one before the early return, so a chart without slices ends up white.
    m_cache = std::make_unique<QImage>(std::max(w, 1), std::max(h, 1), QImage::Format_ARGB32);
    m_cache->fill(Qt::white);
    if (!m_data || m_data->slices.isEmpty() || w / 2 <= 0 || h <= 0)
        return;

    QPixmap ring(w / 2, h);
    ring.fill(Qt::white);
    {
        // The inner block ends this painter before the finished pixmap is drawn into the image.
        QPainter painter(&ring);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Qt::NoPen);
        const int pw = ring.width();
        const int ph = ring.height();
        const QRect outer = OuterSquare(pw, ph);
        const int m = outer.width();
        const int half = m / 2;
        // The hole is half the outer square, while the pies lose a fixed 20 pixels per side. For a
        // square of 200 that is a hole of 100 in pies of 160, a band of 30; at 80 and below the
        // hole covers the pies entirely.
        const QRect hole((pw - half) / 2, (ph - half) / 2, half, half);
        const QRect pies(outer.left() + kRingInset, outer.top() + kRingInset, m - 2 * kRingInset, m - 2 * kRingInset);
        if (m_data->total > 0) {
            int start = 0;
            for (int i = 0; i < m_data->slices.size(); ++i) {
                painter.setBrush(gMonitor.NoPartitionsFlag ? NoPartitionColor() : SliceColor(i));
                // The cut to whole sixteenths can leave a thin white gap after the last slice:
                // seven equal slices get 822 each, together 5754 of 5760.
                const int span = int(m_data->slices[i] * kFullCircle / m_data->total);
                painter.drawPie(pies, start, span);
                start += span;
            }
        } else {
            // Only partitions of no size: nothing to share out.
            painter.setBrush(NoPartitionColor());
            painter.drawPie(pies, 0, kFullCircle);
        }
        painter.setBrush(Qt::white);
        // Drawn after the pies, since it turns them into a ring by covering their middle.
        painter.drawEllipse(hole);
    }
    QPainter onto(m_cache.get());
    onto.drawPixmap(kRingLeft, 0, ring);
}

void DonutChartView::mousePressEvent(QMouseEvent *event)
{
    // Clicks stop here and do not reach the page.
    event->accept();
}

void DonutChartView::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (!m_data || m_data->slices.isEmpty())
        return;
    QPainter painter(this);
    if (m_cache)
        painter.drawImage(0, 0, *m_cache);
    // Repeats the geometry of RenderCache, half the width and the same shift, so the text sits in
    // the middle of the hole. Change both together.
    QRect square = OuterSquare(width() / 2, height());
    square.translate(kRingLeft, 0);
    painter.setFont(QFont(QStringLiteral("Segoe UI"), 8));
    painter.setPen(QColor(47, 47, 47));
    painter.drawText(square, Qt::AlignCenter, tr("Disk ") + QString::number(gMonitor.SelectedDiskNumber));
}

void DonutChartView::resizeEvent(QResizeEvent *)
{
    RenderCache();
}
