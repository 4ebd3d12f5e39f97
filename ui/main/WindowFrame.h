// What the frameless main window does in place of a system frame: the
// places of its panels (option menu, scan bar, More Tools, Scan Details:
// parts of the window, not windows of their own) for a window geometry, and which look the scan bar takes on the
// page that is shown. The main window's handlers (WindowFrame.cpp) apply
// them after every move, resize and window-state change.
#pragma once

#include "platform/SettingsStore.h"

#include <QPoint>
#include <QRect>

// The product's geometry store (organisation "Vorlith", application
// "DataZozozudiGeometrySettings" or "PhotoZozozudiGeometrySettings", empty
// for another product): keys "geometry" and "state" of the main window,
// "geometry" of the scan result page.
platform::SettingsLocation GeometryStoreLocation();

// The first screen's available area; an empty rectangle (top 0) without a
// screen.
QRect FirstScreenAvailableArea();

// The More Tools panel `width` pixels wide, 10 * scale inside the window's
// top-right corner.
QPoint MoreToolsPlace(const QRect &window, int width, float scale);

// The Scan Details panel over the lower left of a window whose left edge is
// `left` and whose bottom is `bottom`.
QPoint ScanDetailsPlace(int left, int bottom, float scale);

// How far above the window's bottom edge the scan bar's top stands, at
// scale 1: the round button (95) and a margin of 12, inside the window
// maximised or not.
constexpr float kScanBarLift = 107.0f;

// What the scan bar does for the page shown after a window-state change.
struct ScanBarAction
{
    enum Kind {
        Nothing,       // no page of the window is shown
        PlaceOnly,     // moved to its place, left hidden or shown as it is
        PlaceAndShow,  // a paused job keeps its progress look; placed and shown
        SetMode,       // the idle look of `mode`, placed, shown and raised
        ResultPage,    // mode 4 under the whole window, the ring hidden
        ResultPagePlace, // paused on the result page: placed under the window
    };
    Kind kind = Nothing;
    int mode = 0;
};

// The action of page `pageId` (0 for none shown); `paused` while a paused
// job keeps its progress look on the bar; `volumeScanSource` is the page the
// lost-partition scan page was entered from.
ScanBarAction ScanBarActionFor(int pageId, bool paused, int volumeScanSource);

// The pages in the order they are asked whether they are shown: only the
// first shown one counts.
extern const int kFloatingPageOrder[28];

// Whether the scan bar follows a window drag on page `pageId` (the pages
// whose bar stands under the page area or under the whole window).
bool ScanBarFollowsDrag(int pageId);
