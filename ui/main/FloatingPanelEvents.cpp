/*
 * Free functions that keep no state: two act on the event or panel they are handed, one reads the
 * current theme from gApp, and one builds a picture path from its argument alone.
 */
#include "ui/main/FloatingPanelEvents.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"

#include <QKeyEvent>
#include <QString>
#include <QWidget>

void KeepOnlySpaceBarIgnored(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space)
        event->ignore();
    else
        event->accept();
}

bool ChangeAlwaysOnTop(QWidget *panel, Qt::ApplicationState state)
{
    // A part of the main window stays with it.
    if (!panel->isVisible() || !panel->isWindow())
        return false;
    panel->setUpdatesEnabled(false);
    Qt::WindowFlags flags = panel->windowFlags();
    if (state == Qt::ApplicationActive)
        flags |= Qt::WindowStaysOnTopHint;
    else
        flags &= ~Qt::WindowStaysOnTopHint;
    panel->setWindowFlags(flags);
    panel->setUpdatesEnabled(true);
    panel->show();
    return true;
}

const char *ThemeFolderName()
{
    switch (gApp.Theme) {
    case ThemeVibrant:
        return "Rainbow";
    case ThemeDark:
        return "Dark";
    case ThemeLight:
        return "Light";
    default:
        return "";
    }
}

QString HoverPicturePath(const QString &path)
{
    QString hover = path;
    // Only an ending of exactly ".png" is changed: "img_Save.png" becomes "img_SaveDark.png",
    // while a path with another ending comes back as it was.
    if (hover.endsWith(QLatin1String(".png")))
        hover.insert(hover.size() - 4, QLatin1String("Dark"));
    return hover;
}
