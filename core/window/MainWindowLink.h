// What the widget kit and the theme getters need to know of the main
// program's window, which they do not link. GlobalApp::MainWnd still says
// whether there is one; the main window fills in the rest when it is built.
// Other programs leave the link empty and their dialogs and menus take the
// colours of a program without a main window.
#pragma once

#include <QRect>

#include <functional>

class PageHost;
class QWidget;

struct MainWindowLink
{
    // GlobalApp::MainWnd as a plain widget: dialog parent, centring, repaints.
    std::function<QWidget *()> window;
    // The MainWindowPage whose colours dialogs take now: the first page
    // shown in the main window's fixed order, 1 when none is.
    std::function<int()> shownPage;
    // The page from which the lost-partition search was opened, 0 when the
    // lost-partition scan page has none.
    std::function<int()> lostVolumeScanSource;
    // The main window as the pages' host (ui/kit/PageHost.h).
    std::function<PageHost *()> pageHost;
};

// The one link of the process.
MainWindowLink &TheMainWindowLink();

// GlobalApp::MainWnd as a widget; null without a main window.
QWidget *MainWindowWidget();

// The main window's rectangle; `otherwise` without a main window.
QRect MainWindowGeometry(const QRect &otherwise);

// GlobalApp::MainWnd as the pages' host; null without a main window.
PageHost *MainWindowPageHost();
