/*
 * Supplies a splitter whose handles size and paint themselves. QSplitter calls createHandle when
 * it needs a handle, and that override is what brings in the custom class. Qt::Vertical means
 * stacked panes, so the handle is then a horizontal bar.
 */
#include "ui/kit/MacSplitter.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"

#include <QLinearGradient>
#include <QPainter>

MacSplitterHandle::MacSplitterHandle(Qt::Orientation orientation, QSplitter *parent)
    : QSplitterHandle(orientation, parent)
{
}

MacSplitterHandle::~MacSplitterHandle() = default;

QSize MacSplitterHandle::sizeHint() const
{
    const QSize base = QSplitterHandle::sizeHint();
    if (orientation() == Qt::Vertical)
        return QSize(base.width(), base.height() + 3);
    return QSize(1, base.height());
}

void MacSplitterHandle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (orientation() != Qt::Vertical) {
        painter.setPen(QColor(Qt::lightGray));
        painter.drawLine(0, 0, 0, height());
        return;
    }
    // Read at each paint, so a theme change shows with the next repaint.
    const QColor grey = gApp.Theme == ThemeDark ? QColor(44, 44, 44) : QColor(252, 252, 252);
    painter.setPen(QColor(Qt::lightGray));
    painter.drawLine(0, 0, width(), 0);
    painter.setPen(QColor(Qt::gray));
    painter.drawLine(0, height() - 1, width(), height() - 1);
    QLinearGradient gradient(0, 0, 0, height() - 3);
    gradient.setColorAt(0, grey);
    gradient.setColorAt(1, grey);
    // Leaves the first and last rows to the two lines: at a height of 8 the fill covers rows 1 to
    // 6. Both gradient stops are equal, so the grey is flat.
    painter.fillRect(QRect(0, 1, width(), height() - 2), gradient);
}

MacSplitter::MacSplitter(QWidget *parent) : QSplitter(parent) {}

MacSplitter::~MacSplitter() = default;

QSplitterHandle *MacSplitter::createHandle()
{
    return new MacSplitterHandle(orientation(), this);
}
