// Hit tests, centring and re-raising for the frameless windows and dialogs.
// The hit tests decide whether a press starts a window drag; edges are
// inside (QRect::contains).
#pragma once

#include <QPoint>
#include <QRect>
#include <QWidget>

// The widget's width and height times `scale`, from its corner.
inline bool IsPointInScaledWidget(const QWidget *widget, const QPoint &point, float scale)
{
    return QRect(0, 0, int(float(widget->width()) * scale), int(float(widget->height()) * scale)).contains(point);
}

// A title strip `stripWidth` x 30 times `scale`; the widget is not asked.
// The main program's strip is 800 wide; the other programs pass their own.
inline bool IsPointInTitleStrip(const QWidget *, const QPoint &point, float scale, int stripWidth)
{
    return QRect(0, 0, int(float(stripWidth) * scale), int(30.0f * scale)).contains(point);
}

// The widget's own rectangle.
inline bool IsPointInWidget(const QWidget *widget, const QPoint &point)
{
    return QRect(0, 0, widget->width(), widget->height()).contains(point);
}

// Centres the widget on the rectangle (division toward zero: a widget larger
// than the rectangle moves left and up of it).
inline void CenterWidgetOnRect(QWidget *widget, const QRect &rect)
{
    widget->move(rect.x() + (rect.width() - widget->width()) / 2, rect.y() + (rect.height() - widget->height()) / 2);
}

// The main program's forms, at GlobalApp::UiScale.
bool IsPointInScaledWidget(const QWidget *widget, const QPoint &point);
bool IsPointInTitleStrip(const QWidget *widget, const QPoint &point);

// Raises every visible panel of GlobalApp::TopWindowList (a copy: a raise
// may change the list), updates off while it moves up.
void RaiseVisibleTopWindows();

// Closes `page`, then every floating panel of GlobalApp::TopWindowList in
// list order, and asks the event loop to end with exit code 0. The caller
// returns normally and opens nothing more.
void CloseAllAndQuit(QWidget *page);
