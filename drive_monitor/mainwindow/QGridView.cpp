/*
 * Draws a disk scan as a grid of cells and names the sectors under the mouse. Painting reads the
 * disk's size and its bad sectors from gMonitor at the time of the repaint, while the position and
 * the tooltip's range are handed in by the owner. Hit test and painting both take their measures
 * from CurrentLayout, so they agree on the cells when the scale changes.
 */
#include "drive_monitor/mainwindow/QGridView.h"

#include "disk/DriveList.h"
#include "drive_monitor/MonitorState.h"
#include "drive_monitor/tasks/BadSectorList.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QToolTip>

namespace {

int Scaled(double pixels)
{
    return int(pixels * double(gMonitor.Scale));
}

} // namespace

QGridView::QGridView(QWidget *parent) : QWidget(parent), m_sizeHintSide(Scaled(50))
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    // Without tracking, move events arrive just while a button is held, and hovering would show no
    // tooltip.
    setMouseTracking(true);
    QPalette white = palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Text})
            white.setColor(group, role, Qt::white);
    }
    setPalette(white);
    setAutoFillBackground(true);
}

void QGridView::SetCurrentBlock(qint64)
{
    m_position = 0;
    update();
}

void QGridView::SetSectorRange(qint64 first, qint64 last)
{
    m_rangeStart = first;
    m_rangeEnd = last;
}

void QGridView::SetSizeHintSide(int side)
{
    if (gMonitor.DiskTaskStopRequested)
        return;
    m_sizeHintSide = side;
    updateGeometry();
}

QSize QGridView::sizeHint() const
{
    return QSize(m_sizeHintSide, m_sizeHintSide);
}

QGridView::Layout QGridView::CurrentLayout() const
{
    Layout l;
    l.width = Scaled(500);
    l.height = Scaled(320);
    l.cell = qMax(Scaled(20), 1);
    l.perRow = l.width / l.cell;
    // At scale 1 this is 500 * 320 / (20 * 20) = 400 cells, 25 to a row. The cell side is kept at
    // 1 or more, since it divides here and above.
    l.cells = int(qint64(l.width) * l.height / (qint64(l.cell) * l.cell));
    return l;
}

int QGridView::CellAt(const QPoint &point) const
{
    const Layout l = CurrentLayout();
    // The right edge is checked on its own: at scale 1, x = 500 would give column 25, which is the
    // first cell of the next row.
    if (point.x() < 0 || point.y() < 0 || point.x() >= l.perRow * l.cell)
        return -1;
    const int cell = point.x() / l.cell + point.y() / l.cell * l.perRow;
    return cell < l.cells ? cell : -1;
}

QString BlockSizeText(qint64 sectors)
{
    return SizeTextOfBytes(sectors > 0 ? sectors * 512 : 0);
}

QString QGridView::BlockToolTip(const QPoint &point) const
{
    const int cell = CellAt(point);
    if (cell < 0)
        return {};
    const qint64 block = gMonitor.ScanBlockSize;
    const qint64 first = m_rangeStart + cell * block;
    // The last cell ends at the range's end and so takes in the remainder. With a block of 1000
    // from sector 0, cell 2 runs from 2000 to 3000.
    const qint64 end = cell == CurrentLayout().cells - 1 ? m_rangeEnd : m_rangeStart + (cell + 1) * block;
    return tr("Start Sector of current block: ") + QString::number(first) + QLatin1Char('\n')
           + tr("End Sector of current block: ") + QString::number(end) + QLatin1Char('\n')
           + tr("Current Block Size : ") + BlockSizeText(block);
}

void QGridView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint point = mapFromGlobal(event->globalPos());
    const QString text = BlockToolTip(point);
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(event->globalPos(), text, this);
}

void QGridView::paintEvent(QPaintEvent *)
{
    const Layout l = CurrentLayout();
    const qint64 total = gMonitor.SelectedDiskSectors;
    // A disk with fewer sectors than cells gets one cell per sector; otherwise 1000000 sectors
    // over 400 cells give 2500 per cell.
    int cells = l.cells;
    qint64 perCell = 1;
    if (total < cells)
        cells = int(qMax<qint64>(total, 0));
    else if (cells > 0)
        perCell = total / cells;

    QPainter painter(this);
    const auto fillCell = [&](qint64 k, const QColor &color) {
        if (k < 0 || k >= l.cells)
            return;
        const int x = int(k % l.perRow) * l.cell;
        const int y = int(k / l.perRow) * l.cell;
        painter.fillRect(x, y, l.cell, l.cell, color);
    };

    if (cells > 0 && l.perRow > 0) {
        // Processed cells; at the end of a scan the position passes the last
        // cell, and nothing is drawn past it.
        const qint64 filled = m_position / perCell;
        const qint64 shown = qMin<qint64>(filled, cells);
        for (qint64 k = 0; k < shown; ++k)
            fillCell(k, ProcessedColor());
        // For a disk of 310 sectors the loop goes on from cell 310 to 324, the end of that row.
        if (m_position == total) {
            // The whole disk counted: its last row shows complete.
            for (qint64 k = shown; k % l.perRow != 0; ++k)
                fillCell(k, ProcessedColor());
        } else if (filled >= 1 && filled <= cells) {
            // Position 10000 at 2500 per cell fills cells 0 to 3, and cell 3 is then repainted
            // grey.
            fillCell(filled - 1, InProgressColor());
        }

        // The last cell also holds the sectors past the whole cells.
        const BadSectorList::CellMarks marks = gMonitor.BadSectors.Cells(perCell, cells, total);
        // Bad cells are painted after the progress, so red replaces blue or grey.
        for (int k = 0; k < cells; ++k) {
            if (marks.bad[size_t(k)])
                fillCell(k, BadColor());
        }
        // A bad sector of the chunk being read shows as in progress until the
        // position passes it.
        if (m_position != 0 && marks.lastSector >= m_position)
            fillCell(BadSectorList::CellOf(marks.lastSector, perCell, cells, total), InProgressColor());
    }

    // The lines come last, or the filled cells would cover them.
    painter.setPen(QPen(GridColor(), 1));
    for (int x = 0; x <= l.width; x += l.cell)
        painter.drawLine(x, 0, x, l.height);
    for (int y = 0; y <= l.height; y += l.cell)
        painter.drawLine(0, y, l.width, y);
    painter.drawRect(0, 0, l.width, l.height);
}
