// The drag of a frameless window by its title strip, a rectangle at its
// top-left corner of the window's design width by 30, times the scale (edges
// inside). The window's mouse handlers call it around their base handlers:
// Press before, Move and Release after.
#pragma once

#include <QPoint>

class QMouseEvent;
class QWidget;

class TitleStripDrag
{
public:
    // `active` is the program's one drag flag.
    TitleStripDrag(int stripWidth, bool *active) : m_stripWidth(stripWidth), m_active(active) {}

    bool OnTitleStrip(const QPoint &local) const;
    // A left press clears the flag, then sets it inside the strip and keeps
    // the pointer's distance from the frame's corner; other buttons leave it.
    void Press(QWidget *window, QMouseEvent *event);
    // With the flag set and the left button held: the window follows.
    void Move(QWidget *window, QMouseEvent *event);
    void Release();

private:
    int m_stripWidth;
    bool *m_active;
    QPoint m_offset;
};
