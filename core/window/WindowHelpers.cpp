#include "core/window/WindowHelpers.h"

#include "core/GlobalApp.h"

#include <QCoreApplication>

bool IsPointInScaledWidget(const QWidget *widget, const QPoint &point)
{
    return IsPointInScaledWidget(widget, point, gApp.UiScale);
}

bool IsPointInTitleStrip(const QWidget *widget, const QPoint &point)
{
    return IsPointInTitleStrip(widget, point, gApp.UiScale, 800);
}

void RaiseVisibleTopWindows()
{
    const QList<QPair<QWidget *, QPoint>> panels = gApp.TopWindowList;
    for (const auto &panel : panels) {
        QWidget *widget = panel.first;
        if (!widget || !widget->isVisible())
            continue;
        widget->setUpdatesEnabled(false);
        widget->raise();
        widget->setUpdatesEnabled(true);
    }
}

void CloseAllAndQuit(QWidget *page)
{
    if (page)
        page->close();
    const auto panels = gApp.TopWindowList;
    for (const auto &panel : panels) {
        if (panel.first)
            panel.first->close();
    }
    QCoreApplication::exit(0);
}
