/*
 * Moves a frameless window with the pointer while a shared flag is set. The flag belongs to the
 * caller and must outlive this object.
 */
#include "ui/repair_kit/TitleStripDrag.h"

#include "core/window/WindowHelpers.h"
#include "ui/repair_kit/RepairProgram.h"

#include <QMouseEvent>

bool TitleStripDrag::OnTitleStrip(const QPoint &local) const
{
    return IsPointInTitleStrip(nullptr, local, gRepairProgram.Scale, m_stripWidth);
}

void TitleStripDrag::Press(QWidget *window, QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    *m_active = false;
    if (OnTitleStrip(event->pos())) {
        *m_active = true;
        // Pointer at (510, 210) and frame at (500, 200) keep (10, 10); moving to (600, 300) puts
        // the frame at (590, 290).
        m_offset = event->globalPos() - window->frameGeometry().topLeft();
    }
}

void TitleStripDrag::Move(QWidget *window, QMouseEvent *event)
{
    if (*m_active && (event->buttons() & Qt::LeftButton)) {
        window->move(event->globalPos() - m_offset);
        event->accept();
    }
}

void TitleStripDrag::Release()
{
    *m_active = false;
}
