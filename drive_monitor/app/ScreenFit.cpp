#include "drive_monitor/app/ScreenFit.h"

#include "core/StartupChoices.h"
#include "drive_monitor/MonitorState.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void FitWindowToArea(QWidget *window, float &scale, const QSize &area)
{
    if (scale == 1.0f)
        return;
    while (window->height() > area.height() || window->width() > area.width()) {
        scale = StepDownScaleFactor(scale);
        // A scale with no lower step would size the window to nothing and
        // stay 0 for every later window: it ends at 1.0 instead.
        if (scale == 0.0f)
            scale = 1.0f;
        const QSize minimum = window->minimumSize();
        window->resize(int(float(minimum.width()) * scale), int(float(minimum.height()) * scale));
        if (scale == 1.0f)
            break;
    }
}

void FitMonitorWindowToScreen(QWidget *window)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    const QSize area = screens.isEmpty() ? QSize(0, 0) : screens.first()->availableGeometry().size();
    FitWindowToArea(window, gMonitor.Scale, area);
}
