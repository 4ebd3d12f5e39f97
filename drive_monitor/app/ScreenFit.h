// Shrinks a monitor window, step by step of the scale, until it fits the
// work area of the primary screen. The monitor's windows call this one
// function; the suite's shared fit step can take its place later.
#pragma once

#include <QSize>

class QWidget;

// Does nothing at scale 1.0; else, while the window is larger than `area`,
// steps `scale` down (a scale without a lower step becomes 1.0) and resizes
// the window to its minimum size times the new scale, ending at 1.0.
void FitWindowToArea(QWidget *window, float &scale, const QSize &area);
// The same on gMonitor.Scale and the primary screen's work area (empty
// without a screen).
void FitMonitorWindowToScreen(QWidget *window);
