#include "core/window/MainWindowLink.h"

#include "core/GlobalApp.h"

#include <QWidget>

MainWindowLink &TheMainWindowLink()
{
    static MainWindowLink link;
    return link;
}

QWidget *MainWindowWidget()
{
    const MainWindowLink &link = TheMainWindowLink();
    return gApp.MainWnd && link.window ? link.window() : nullptr;
}

QRect MainWindowGeometry(const QRect &otherwise)
{
    const QWidget *window = MainWindowWidget();
    return window ? window->geometry() : otherwise;
}

PageHost *MainWindowPageHost()
{
    const MainWindowLink &link = TheMainWindowLink();
    return gApp.MainWnd && link.pageHost ? link.pageHost() : nullptr;
}
