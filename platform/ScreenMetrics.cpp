/*
 * Asks the X server for resolution and usable area over a short connection of its own, closed
 * before the result is returned. Each figure has a fallback: the resource, then the geometry for
 * the DPI; the work area, then the full screen for the size.
 */
#include "platform/ScreenMetrics.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cmath>
#include <cstdlib>

namespace platform {

namespace {

// "Xft.dpi" as the desktop sets it (it may carry a fraction).
int ResourceDpi(Display *display)
{
    const char *value = XGetDefault(display, "Xft", "dpi");
    if (!value)
        return 0;
    const double dpi = std::strtod(value, nullptr);
    // Text that is no number parses as 0 and is refused like negative or huge values; 0 sends the
    // caller on to the geometry. 143.6 becomes 144.
    return dpi > 0 && dpi < 10000 ? int(std::lround(dpi)) : 0;
}

int GeometryDpi(Display *display, int screen)
{
    const int millimetres = DisplayWidthMM(display, screen);
    if (millimetres <= 0)
        return 0;
    // An inch is 25.4 mm: 1920 pixels across 508 mm give 96.
    return int(std::lround(DisplayWidth(display, screen) * 25.4 / millimetres));
}

// The first desktop's work area of _NET_WORKAREA (x, y, width, height).
bool WorkArea(Display *display, int screen, int &width, int &height)
{
    // True looks the atom up without creating it; None means no property of that name can exist.
    const Atom workArea = XInternAtom(display, "_NET_WORKAREA", True);
    if (workArea == None)
        return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char *data = nullptr;
    const int status = XGetWindowProperty(display, RootWindow(display, screen), workArea, 0, 4, False,
                                          XA_CARDINAL, &type, &format, &count, &remaining, &data);
    bool found = false;
    if (status == Success && data && type == XA_CARDINAL && format == 32 && count >= 4) {
        // Format 32 comes as longs.
        const long *values = reinterpret_cast<const long *>(data);
        // The outputs are written only for a positive size, so a failed lookup leaves them
        // unchanged.
        if (values[2] > 0 && values[3] > 0) {
            width = int(values[2]);
            height = int(values[3]);
            found = true;
        }
    }
    if (data)
        XFree(data);
    return found;
}

} // namespace

ScreenMetrics ReadScreenMetrics()
{
    ScreenMetrics metrics;
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return metrics;
    const int screen = DefaultScreen(display);
    int dpi = ResourceDpi(display);
    if (dpi <= 0)
        dpi = GeometryDpi(display, screen);
    // With 0 from both sources the default stays.
    if (dpi > 0)
        metrics.dpi = dpi;
    if (!WorkArea(display, screen, metrics.workWidth, metrics.workHeight)) {
        metrics.workWidth = DisplayWidth(display, screen);
        metrics.workHeight = DisplayHeight(display, screen);
    }
    XCloseDisplay(display);
    return metrics;
}

} // namespace platform
