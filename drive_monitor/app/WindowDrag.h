// Dragging the monitor's frameless windows by their top, with the press, move
// and release of the window's own mouse handlers.
#pragma once

#include <QPoint>

class QMouseEvent;
class QWidget;

enum class DragRule {
    // Any left press arms the drag; the window follows when the press lay at
    // most 26 scaled pixels below its top.
    ScaledTopBand,
    // As above with 26 pixels whatever the scale.
    FixedTopBand,
    // Only a press in the 800 x 30 scaled title strip arms the drag.
    TitleStrip,
};

class WindowDrag
{
public:
    explicit WindowDrag(DragRule rule) : m_rule(rule) {}

    void Press(QWidget *window, QMouseEvent *event);
    // True when the window moved (the event is accepted then).
    bool Move(QWidget *window, QMouseEvent *event);
    // Any button's release ends the drag.
    void Release();

private:
    DragRule m_rule;
    QPoint m_offset; // the press relative to the frame's top-left corner
};
