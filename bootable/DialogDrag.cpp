#include "bootable/DialogDrag.h"

#include "bootable/BootableProgram.h"

#include <QMouseEvent>
#include <QWidget>

void DialogDrag::Press(QWidget *dialog, QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    gBootable.DialogDragActive = true;
    m_offset = event->globalPos() - dialog->frameGeometry().topLeft();
}

bool DialogDrag::Move(QWidget *dialog, QMouseEvent *event)
{
    const float band = m_bandScaled ? 26.0f * gBootable.UiScale : 26.0f;
    if (float(m_offset.y()) > band || !gBootable.DialogDragActive || !(event->buttons() & Qt::LeftButton))
        return false;
    dialog->move(event->globalPos() - m_offset);
    event->accept();
    return true;
}

void DialogDrag::Release()
{
    gBootable.DialogDragActive = false;
}
