#include "core/window/MainWindowLink.h"

#include "core/GlobalApp.h"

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
