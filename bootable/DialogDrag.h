// The drag of Bootwright's frameless dialogs: a left press anywhere arms
// it, and the dialog follows the pointer when the press lay within the top
// band (26 pixels, or 26 x the scale for the information dialog).
#pragma once

#include <QPoint>

class QMouseEvent;
class QWidget;

class DialogDrag
{
public:
    explicit DialogDrag(bool bandScaled) : m_bandScaled(bandScaled) {}

    void Press(QWidget *dialog, QMouseEvent *event);
    // True when the dialog moved (the event is accepted then).
    bool Move(QWidget *dialog, QMouseEvent *event);
    void Release();

private:
    bool m_bandScaled;
    QPoint m_offset; // the press relative to the frame's top-left corner
};
