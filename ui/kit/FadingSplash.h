// What the splash windows of the recovery program and the drive monitor
// share: a frameless dialog that the user drags by a press anywhere in it,
// that paints nothing of its own (its labels and palette show), whose mask is
// the whole window, and whose opacity follows the two fades. The fade-in
// runs from 0 in steps of 0.1 and ends on its 41st step, when the program
// starts its load; the fade-out runs from 3 down and ends on the step that
// reaches 0, when the program hands over to its main window. Each program
// keeps its own timers, its load and what it does at the fades' ends.
// Header-only, so that the drive monitor, which links no kit, uses it too.
#pragma once

#include "ui/screen_place/DragAnywhere.h"

#include <QDialog>
#include <QMouseEvent>
#include <QRegion>
#include <QResizeEvent>

class FadingSplash : public QDialog
{
public:
    using QDialog::QDialog;

    // Interval of the fade timers (50 ms), for tests.
    static inline int TickMs = 50;

protected:
    // One step of the fade-in; true on the step that ends it, which also
    // sets the fade-out to begin.
    bool StepFadeIn()
    {
        setWindowOpacity(double(m_fadeInLevel));
        m_fadeInLevel += 0.1f;
        if (m_fadeInLevel < 4.0f)
            return false;
        m_fadeOutLevel = 3.0f;
        return true;
    }

    // One step of the fade-out; true once it has reached 0 (and on every
    // step after, until the program ends it with EndFadeOut).
    bool StepFadeOut()
    {
        setWindowOpacity(double(m_fadeOutLevel));
        m_fadeOutLevel -= 0.1f;
        return m_fadeOutLevel <= 0.0f;
    }

    void EndFadeOut() { m_fadeOutLevel = 0.0f; }

    void mousePressEvent(QMouseEvent *event) override { m_drag.Press(this, event); }
    void mouseMoveEvent(QMouseEvent *event) override { m_drag.Move(this, event); }
    void paintEvent(QPaintEvent *) override {}
    void resizeEvent(QResizeEvent *event) override
    {
        QDialog::resizeEvent(event);
        setMask(QRegion(rect()));
    }

private:
    DragAnywhere m_drag;
    float m_fadeInLevel = 0.0f;
    float m_fadeOutLevel = 0.0f;
};
