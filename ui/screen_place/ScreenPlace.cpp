/*
 * Places top-level windows as they show, through one event filter on the application. The filter
 * passes suitable windows to Place, which first ties a parentless dialog to a visible main window
 * and then works out a position from the window's frame and a screen's available area. The
 * rectangle helpers only calculate; the move happens at the end of Place. What is remembered
 * between shows is a dynamic property on the window itself, so a later show corrects the position
 * without centring again.
 */
#include "ui/screen_place/ScreenPlace.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace screenplace {

namespace {

// Set on a window once it was placed on its first show: later shows
// (restored, shown again) only keep it inside its screen.
const char kPlaced[] = "sxScreenPlaced";

// Works on one axis, so Inside calls it once for x and once for y. With an area from 0 to 1920, a
// window 400 long at 1800 goes back to 1520, one at -50 goes to 0, and one at 300 stays.
int InsideSpan(int start, int length, int areaStart, int areaLength)
{
    // Has to come first: for a window longer than the area, the far-edge rule below would give a
    // start before the area's own.
    if (length >= areaLength)
        return areaStart;
    if (start < areaStart)
        return areaStart;
    if (start + length > areaStart + areaLength)
        return areaStart + areaLength - length;
    return start;
}

QRect AreaOfScreenAt(const QPoint &point)
{
    if (QScreen *screen = QGuiApplication::screenAt(point))
        return screen->availableGeometry();
    // The point can lie on no screen, for example when a window was left where a monitor used to
    // be.
    return PointerScreenArea();
}

bool Placeable(const QWidget *widget)
{
    if (!widget->isWindow())
        return false;
    switch (widget->windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::Desktop:
    case Qt::SubWindow:
        return false;
    default:
        return true;
    }
}

class Filter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            // Maximized and full-screen windows get their geometry from their state, so they are
            // not moved.
            if (Placeable(widget) && !widget->isMaximized() && !widget->isFullScreen())
                Place(widget);
        }
        // The event is watched, not consumed; returning true would keep the widget from receiving
        // its own Show.
        return false;
    }
};

} // namespace

QRect Inside(const QRect &window, const QRect &area)
{
    // An empty area means no screen was found; the window then stays where it is.
    if (area.isEmpty())
        return window;
    QRect placed = window;
    placed.moveTo(InsideSpan(window.x(), window.width(), area.x(), area.width()),
                  InsideSpan(window.y(), window.height(), area.y(), area.height()));
    return placed;
}

QRect Centred(const QRect &window, const QRect &area)
{
    QRect placed = window;
    placed.moveCenter(area.center());
    // Centring a window larger than the area pushes its top-left corner outside, and Inside brings
    // it back.
    return Inside(placed, area);
}

QRect PointerScreenArea()
{
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

namespace {

bool DialogLike(const QWidget *widget)
{
    switch (widget->windowType()) {
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Tool:
    case Qt::SplashScreen: // the repair programs' notices
        return true;
    default:
        return false;
    }
}

QWidget *MainWindowFor(const QWidget *dialog)
{
    QWidget *active = QApplication::activeWindow();
    // The active window is preferred when it is an ordinary visible one; otherwise the first such
    // top-level window serves.
    if (active && active != dialog && active->windowType() == Qt::Window && active->isVisible())
        return active;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget != dialog && widget->windowType() == Qt::Window && widget->isVisible()
            && !widget->testAttribute(Qt::WA_DontShowOnScreen))
            return widget;
    }
    return nullptr;
}

void OwnByMainWindow(QWidget *dialog)
{
    // Leaves alone a dialog that already has a parent or a transient parent, and one whose native
    // window does not exist yet, since there is no handle to set it on.
    if (!DialogLike(dialog) || dialog->parentWidget() || !dialog->windowHandle()
        || dialog->windowHandle()->transientParent())
        return;
    QWidget *main = MainWindowFor(dialog);
    if (main && main->windowHandle())
        dialog->windowHandle()->setTransientParent(main->windowHandle());
}

} // namespace

void Place(QWidget *window)
{
    OwnByMainWindow(window);
    // The frame, title bar included, is measured because QWidget::move also positions a window by
    // its frame.
    const QRect frame = window->frameGeometry();
    const bool first = !window->property(kPlaced).toBool();
    window->setProperty(kPlaced, true);
    QRect placed;
    // On the first show a parentless window goes to the pointer's screen unless it already lies
    // fully inside it. Later shows, and windows with a parent, stay on the screen that holds their
    // centre.
    if (first && !window->parentWidget()) {
        const QRect area = PointerScreenArea();
        placed = area.contains(frame) ? frame : Centred(frame, area);
    } else {
        placed = Inside(frame, AreaOfScreenAt(frame.center()));
    }
    if (placed.topLeft() != frame.topLeft())
        window->move(placed.topLeft());
}

void KeepWindowsOnScreen(QApplication &app)
{
    // The application owns the filter, which therefore lasts as long as events are delivered.
    app.installEventFilter(new Filter(&app));
}

} // namespace screenplace
