// A frameless window that the user drags by a left press anywhere in it:
// the window's mouse handlers hand their events on, and both accept them.
#pragma once

#include <QMouseEvent>
#include <QPoint>
#include <QWidget>

class DragAnywhere
{
public:
    // A left press notes where in the frame it lay.
    void Press(QWidget *window, QMouseEvent *event)
    {
        if (event->button() == Qt::LeftButton)
            m_offset = event->globalPos() - window->frameGeometry().topLeft();
        event->accept();
    }

    // With the left button held the frame follows the pointer.
    void Move(QWidget *window, QMouseEvent *event)
    {
        if (event->buttons() & Qt::LeftButton)
            window->move(event->globalPos() - m_offset);
        event->accept();
    }

private:
    QPoint m_offset; // the press relative to the frame's top-left corner
};
