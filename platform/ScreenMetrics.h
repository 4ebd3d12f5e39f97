// The primary screen as start-up sees it before the application object
// exists: its DPI and the work area a window may fill.
#pragma once

namespace platform {

struct ScreenMetrics
{
    int dpi = 96;
    int workWidth = 1920;
    int workHeight = 1040;
};

// From the X server named by DISPLAY: the DPI of the "Xft.dpi" resource,
// else of the screen's size in pixels and millimetres; the work area of the
// window manager's _NET_WORKAREA, else the whole screen. Without a display
// the defaults above.
ScreenMetrics ReadScreenMetrics();

} // namespace platform
