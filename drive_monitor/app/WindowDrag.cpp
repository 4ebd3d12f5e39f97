/*
 * Moves a window by keeping the pressed point under the cursor: Press stores the offset, Move
 * applies it, Release ends it. The armed flag is shared through gMonitor; the offset belongs to
 * each WindowDrag.
 */
#include "drive_monitor/app/WindowDrag.h"

#include "core/window/WindowHelpers.h"
#include "drive_monitor/MonitorState.h"

#include <QMouseEvent>
#include <QWidget>

void WindowDrag::Press(QWidget *window, QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (m_rule == DragRule::TitleStrip) {
        gMonitor.DialogDragActive = false;
        if (!IsPointInTitleStrip(window, event->pos(), gMonitor.Scale, 800))
            return;
    }
    gMonitor.DialogDragActive = true;
    m_offset = event->globalPos() - window->frameGeometry().topLeft();
}

bool WindowDrag::Move(QWidget *window, QMouseEvent *event)
{
    if (!gMonitor.DialogDragActive || !(event->buttons() & Qt::LeftButton))
        return false;
    // The band is tested here, not in Press, so a press lower down arms the flag without moving
    // anything. At scale 1.5 the limit is 39 pixels.
    if (m_rule == DragRule::ScaledTopBand && float(m_offset.y()) > 26.0f * gMonitor.Scale)
        return false;
    if (m_rule == DragRule::FixedTopBand && m_offset.y() > 26)
        return false;
    window->move(event->globalPos() - m_offset);
    event->accept();
    return true;
}

void WindowDrag::Release()
{
    gMonitor.DialogDragActive = false;
}
