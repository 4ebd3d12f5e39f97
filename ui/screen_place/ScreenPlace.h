// Every program's windows open where the user looks: a window of its own
// (no parent window) on the screen that holds the pointer, centred there
// when it is not already fully inside it; any other window (a dialog) kept
// fully inside the screen it opens on, and transient for the main window
// when it has no parent. A window larger than the screen's available area
// keeps its top-left corner inside it.
#pragma once

#include <QRect>

class QApplication;
class QWidget;

namespace screenplace {

// `window` moved the least so that it lies inside `area`; one wider or
// taller than the area keeps its left or top edge on the area's.
QRect Inside(const QRect &window, const QRect &area);

// `window` centred on `area`, then moved inside it.
QRect Centred(const QRect &window, const QRect &area);

// The available area of the screen that holds the pointer, else of the
// primary screen; empty without a screen.
QRect PointerScreenArea();

// Places `window` (a top-level widget about to show) as the filter does. A
// dialog without a parent is made transient for the program's visible main
// window, so that a window manager keeps it with that window.
void Place(QWidget *window);

// Installs the filter on the application: every top-level window (not a
// menu, tooltip or the desktop) is placed as it shows.
void KeepWindowsOnScreen(QApplication &app);

} // namespace screenplace
