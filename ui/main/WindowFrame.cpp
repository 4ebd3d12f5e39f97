// The main window's frame behaviour: minimise, maximise and restore, the
// drag by the title, the keys and events it lets pass, re-translation of
// the chrome, the geometry store, and the floating panels that follow the
// window through all of it. The More Tools panel's opening and the Scan
// Details panel's show live here too.
#include "ui/main/WindowFrame.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "core/window/WindowHelpers.h"
#include "imaging/LostVolumeScanWdgt.h"
#include "platform/Platform.h"
#include "ui/kit/DialogDrag.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/KitLabels.h"
#include "ui/main/CustomScanWidget.h"
#include "ui/main/CustomZozozudiOptionWidget.h"
#include "ui/main/MainWindow.h"
#include "ui/main/MoreToolsWdgt.h"
#include "ui/main/ScanDetailsWdgt.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <algorithm>

// The order in which ShownPage looks for a visible page. Each id from 1 to 28 stands here once, so
// a new page has to be added and the size raised, or it will not be found.
const int kFloatingPageOrder[28] = {1,  2,  7,  3,  8,  17, 5,  10, 15, 16, 20, 18, 21, 19,
                                    22, 23, 24, 25, 27, 28, 26, 11, 6,  4,  13, 14, 12, 9};

// The store is written and read through this one location, so both sides stay in step. A product
// other than the two named leaves the application name empty.
platform::SettingsLocation GeometryStoreLocation()
{
    QString application;
    if (gApp.Product == ProductDataRecovery)
        application = QStringLiteral("DataZozozudiGeometrySettings");
    else if (gApp.Product == ProductPhotoRecovery)
        application = QStringLiteral("PhotoZozozudiGeometrySettings");
    return {QStringLiteral("Vorlith"), application};
}

QRect FirstScreenAvailableArea()
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    // The available area leaves out room taken by task bars and the like. Without a screen the
    // rectangle is null.
    return screens.isEmpty() ? QRect() : screens.first()->availableGeometry();
}

QPoint MoreToolsPlace(const QRect &window, int width, float scale)
{
    // Keeps the panel's right edge ten scaled units inside the window's. With the window at (100,
    // 50), 1000 wide, a panel of 500 and scale 1.5, this gives 600 - 15 = 585 and 15 + 50 = 65.
    return {int(float(window.x() + window.width() - width) - 10.0f * scale), int(10.0f * scale + float(window.y()))};
}

QPoint ScanDetailsPlace(int left, int bottom, float scale)
{
    // Measured from the lower left corner: left 100, bottom 800 and scale 1.5 give (400, 500). The
    // result is in screen coordinates.
    return {int(float(left) + 200.0f * scale), int(float(bottom) - 200.0f * scale)};
}

// Only decides, and touches no widget; PlaceFloatingPanels carries the answer out.
// `volumeScanSource` matters for page 11 alone.
ScanBarAction ScanBarActionFor(int pageId, bool paused, int volumeScanSource)
{
    using A = ScanBarAction;
    const auto mode = [](int m) { return A{A::SetMode, m}; };
    // While a scan is paused the bar is placed and shown but gets no new mode, so it keeps the
    // controls it has.
    const auto pausedOr = [paused](A otherwise) { return paused ? A{A::PlaceAndShow, 0} : otherwise; };
    switch (pageId) {
    case 1: return mode(1);
    case 2: return mode(2);
    case 7: case 3: case 8: case 17: return {A::PlaceOnly, 0};
    case 5: return mode(3);
    case 10: return mode(5);
    case 15: return mode(18);
    case 16: return mode(19);
    case 20: return mode(21);
    case 18: return mode(22);
    case 21: return pausedOr(mode(23));
    case 19: return mode(20);
    case 22: return pausedOr(mode(25));
    case 23: return mode(28);
    case 24: return mode(30);
    case 25: return mode(29);
    case 27: return mode(32);
    case 28: return mode(33);
    case 26: return pausedOr({A::PlaceOnly, 0});
    case 11: {
        // The mode follows the page the volume scan came from, and is mostly the one that page has
        // itself: source 12 gives 10, as page 12 does below. Source 22 differs, with 26 here
        // against 25 for the page. An unlisted source keeps 6.
        int m = 6;
        switch (volumeScanSource) {
        case 6: m = 7; break;
        case 12: m = 10; break;
        case 4: m = 8; break;
        case 14: m = 13; break;
        case 16: m = 19; break;
        case 22: m = 26; break;
        default: break;
        }
        return pausedOr(mode(m));
    }
    case 6: return mode(7);
    case 4: return mode(8);
    case 13: return pausedOr(mode(12));
    case 14: return pausedOr(mode(13));
    case 12: return pausedOr(mode(10));
    // On the result page a paused scan only has its bar placed; otherwise the bar goes to mode 4.
    case 9: return paused ? A{A::ResultPagePlace, 0} : A{A::ResultPage, 4};
    default: return {};
    }
}

bool ScanBarFollowsDrag(int pageId)
{
    // Pages 3, 7, 8 and 17 have no bar of their own; 27 and 28 follow like
    // every other page with a mode.
    switch (pageId) {
    case 1: case 2: case 4: case 5: case 6: case 9: return true;
    case 3: case 7: case 8: case 17: return false;
    // Page 17 lies in this range but was answered above. Page 0, meaning that no page is shown,
    // gives false.
    default: return pageId >= 10 && pageId <= 28;
    }
}

namespace {

// The first page of the window shown, in the order of kFloatingPageOrder;
// 0 when none is.
int ShownPage(const MainWindow *window)
{
    for (int id : kFloatingPageOrder) {
        // A page may not exist yet, hence the null test. isVisible is also false for a page whose
        // window is hidden, so 0 comes back then too.
        const QWidget *page = window->PageWidget(id);
        if (page && page->isVisible())
            return id;
    }
    return 0;
}

bool ResultPageShown(const MainWindow *window)
{
    const QWidget *page = window->PageWidget(PageScanResult);
    return page && page->isVisible();
}

// Set while the drag moves the window: the drag places the panels itself.
bool DragMoveInHand = false;

bool OwnScalingAboveOne()
{
    return gApp.DpiScalingOn && gApp.UiScale > 1.0f;
}

// The option menu's place for the window as it stands.
QPoint MenuPlace(const MainWindow *window, bool maximised)
{
    const QRect frame = window->geometry();
    // The menu starts ten unscaled pixels below the two bars: with the window at y = 50 and bars
    // of 80 together, at 140. A hidden toolbar strip still counts with its height.
    const int titles = window->TitleBar->height() + window->ToolbarStrip->height();
    Q_UNUSED(maximised)
    return {frame.x(), frame.y() + titles + 10};
}

// A widget loses its hover look, as if the mouse had left it.
void DropHover(QWidget *widget)
{
    if (!widget)
        return;
    // sendEvent delivers at once and takes no ownership, so the event can live on the stack.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(widget, &leave);
    widget->update();
}

} // namespace

// --- Window states -----------------------------------------------------------------------

void MainWindow::SetMaximisedSpacer(bool shown)
{
    // Handles the first visible page other than the result page and then returns, whether or not
    // that page has a spacer.
    for (int id = 1; id <= 28; ++id) {
        if (id == PageScanResult)
            continue;
        QWidget *page = PageWidget(id);
        if (!page || !page->isVisible())
            continue;
        if (QLabel *spacer = PageSpacer(id)) {
            // Painting is held back while the spacer changes, so the page does not flicker.
            page->setUpdatesEnabled(false);
            spacer->setVisible(shown);
            page->setUpdatesEnabled(true);
        }
        return;
    }
}

void MainWindow::OnMinimized()
{
    // In this build the window cannot be minimised.
    if (gApp.PeBuild)
        return;
    HideFloatingPanels();
    showMinimized();
}

void MainWindow::HideFloatingPanels()
{
    // The window's own panels go and come back with it.
    const auto panels = gApp.TopWindowList;
    // The loop walks a copy, so a change to the list while a panel hides cannot upset it. Panels
    // embedded in the window are not windows themselves and disappear with it anyway.
    for (const auto &panel : panels) {
        if (panel.first && panel.first != this && panel.first->isWindow())
            panel.first->hide();
    }
}

void MainWindow::OnMaximized()
{
    // The button is about to move from under the mouse, so its hover look is dropped beforehand.
    DropHover(MaximizeWindowButton);
    const bool resultPage = ResultPageShown(this);
    if (isMaximized()) {
        // The spacer is switched before the window state, so the page already has the right
        // contents when its new size arrives.
        SetMaximisedSpacer(false);
        showNormal();
        // The result page has no option menu beside it, so the menu is neither shown nor moved
        // there.
        if (!resultPage) {
            OptionMenu->showNormal();
            OptionMenu->move(PanelPoint(OptionMenu, MenuPlace(this, false)));
            OptionMenu->raise();
        }
    } else {
        SetMaximisedSpacer(true);
        showMaximized();
        if (!resultPage) {
            if (OptionMenu->isVisible())
                OptionMenu->move(PanelPoint(OptionMenu, MenuPlace(this, true)));
            OptionMenu->raise();
        }
    }
    PlaceFloatingPanels();
}

void MainWindow::OnDoubleClickedTitle()
{
    OnMaximized();
}

// Brings the spacer, option menu and floating panels in line with the present window state. It can
// be repeated at will, since it works from what is visible now. Until both the menu and the bar
// exist it does nothing.
void MainWindow::RelayoutForWindowState()
{
    if (!OptionMenu || !ScanBar)
        return;
    SetMaximisedSpacer(isMaximized());
    if (ResultPageShown(this)) {
        OptionMenu->hide();
    } else {
        OptionMenu->showNormal();
        OptionMenu->move(PanelPoint(OptionMenu, MenuPlace(this, isMaximized())));
        OptionMenu->raise();
    }
    PlaceFloatingPanels();
}

void MainWindow::RelayoutForDisplayChange()
{
    RelayoutForWindowState();
}

void MainWindow::showEvent(QShowEvent *event)
{
    RelayoutForWindowState();
    QMainWindow::showEvent(event);
}

void MainWindow::hideEvent(QHideEvent *event)
{
    HideFloatingPanels();
    QMainWindow::hideEvent(event);
}

void MainWindow::resizeEvent(QResizeEvent *)
{
    if (!OptionMenu || !ScanBar)
        return;
    // Stored at each resize, so the saved geometry follows the window.
    WriteWindowGeometry();
    SetMaximisedSpacer(isMaximized());
    // The menu grows and shrinks with the window: one 40 pixels taller than WindowHeightBase gives
    // a menu 40 pixels taller than OptionMenuHeightBase. The width stays as it is.
    OptionMenu->setFixedSize(OptionMenu->width(), height() + OptionMenuHeightBase - WindowHeightBase);
    OptionMenu->move(PanelPoint(OptionMenu, MenuPlace(this, isMaximized())));
    OptionMenu->raise();
    PlaceFloatingPanels();
    RaiseVisibleTopWindows();
}

void MainWindow::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    // During a drag by the title mouseMoveEvent places the panels itself, so this handler serves
    // moves that come from elsewhere.
    if (DragMoveInHand || !isVisible() || !OptionMenu || !ScanBar)
        return;
    if (OptionMenu->isVisible())
        OptionMenu->move(PanelPoint(OptionMenu, MenuPlace(this, isMaximized())));
    // A growing panel is placed at every timer tick from its present width. The place below
    // assumes the full width and would pull it away to the left; a closing panel is left alone
    // too.
    const bool growing = MoreToolsTimer && MoreToolsTimer->isActive();
    if (MoreToolsPanel->isVisible() && !growing && !MoreToolsPanel->IsClosing())
        MoreToolsPanel->move(PanelPoint(MoreToolsPanel, QPoint(x() + width() - MoreToolsFullSize.width() - 10, y() + 10)));
    if (ScanBar->isVisible()) {
        const int page = ShownPage(this);
        if (page == PageScanResult)
            DragScanBarForResultPage(x());
        else if (ScanBarFollowsDrag(page))
            DragScanBar(x());
    }
}

// --- Floating panels ---------------------------------------------------------------------

QPoint MainWindow::PanelPoint(const QWidget *panel, const QPoint &onScreen) const
{
    // A panel can be a window of its own or a child of this one. The first takes screen
    // coordinates as they are, the second needs them relative to the window.
    if (panel->isWindow())
        return onScreen;
    const QPoint inWindow = onScreen - geometry().topLeft();
    // An embedded panel is kept wholly inside the window: at x = 1200 in a window 1000 wide, a
    // panel of 500 goes to 500. For a panel larger than the window qMax makes the upper bound 0,
    // so it sits at the edge and the range never turns negative.
    return {qBound(0, inWindow.x(), qMax(0, width() - panel->width())),
            qBound(0, inWindow.y(), qMax(0, height() - panel->height()))};
}

void MainWindow::PlaceFloatingPanels()
{
    if (!OptionMenu || !ScanBar)
        return;
    if (MoreToolsPanel->isVisible()) {
        MoreToolsPanel->move(PanelPoint(MoreToolsPanel, QPoint(x() + width() - MoreToolsFullSize.width() - 10, y() + 10)));
        MoreToolsPanel->raise();
    }

    const int page = ShownPage(this);
    // Without a volume scan page the source is 0, which ScanBarActionFor treats like any unlisted
    // source.
    const int source = LostVolumeScanPage ? LostVolumeScanPage->GetSourcePageId() : 0;
    const ScanBarAction action = ScanBarActionFor(page, gApp.ScanPaused != 0, source);
    switch (action.kind) {
    case ScanBarAction::Nothing: break;
    case ScanBarAction::PlaceOnly: PlaceScanBar(); break;
    case ScanBarAction::PlaceAndShow: PlaceAndShowScanBar(); break;
    case ScanBarAction::SetMode:
        // The round button and the bar get the same number, so the action offered matches the
        // controls shown.
        ScanBar->m_pActionButton->SetItemId(unsigned(action.mode));
        ScanBar->SetMode(action.mode);
        ScanBar->m_pActionButton->show();
        ScanBar->showNormal();
        PlaceAndShowScanBar();
        ScanBar->raise();
        break;
    case ScanBarAction::ResultPagePlace:
        // Only the place is renewed here; button, ring and mode stay as the paused scan left them.
        OptionMenu->hide();
        PlaceScanBarForResultPage();
        break;
    case ScanBarAction::ResultPage:
        OptionMenu->hide();
        ScanBar->m_pActionButton->SetItemId(unsigned(action.mode));
        ScanBar->SetMode(action.mode);
        // The ring gives way to the action button, the reverse of what PrepareScanResultDisplay
        // sets up for a running scan.
        ScanBar->ProgressFrame->hide();
        ScanBar->m_pActionButton->show();
        ScanBar->showNormal();
        PlaceScanBarForResultPage();
        ScanBar->raise();
        break;
    }
}

void MainWindow::ShowScanDetailsPanel()
{
    const float s = gApp.UiScale;
    // Background, place and text colour are set before show(), so the panel does not appear first
    // in an old look. The page id is fixed, so the Vibrant theme gets its background too.
    ScanDetailsPanel->ApplyPageBackground(PageScanResult);
    ScanDetailsPanel->move(PanelPoint(ScanDetailsPanel, ScanDetailsPlace(x(), y() + height(), s)));
    ScanDetailsPanel->ApplyThemePalette();
    ScanDetailsPanel->show();
    ScanDetailsPanel->raise();
}

void MainWindow::DragScanBar(int newX)
{
    SetMaximisedSpacer(isMaximized());
    QRect window = geometry();
    // Only the left edge is replaced by the position asked for; top and size come from the window
    // as it stands.
    window.moveLeft(newX);
    ScanBar->move(PanelPoint(ScanBar, ScanBarPlace(window, isMaximized(), OptionMenu->width(), ScanBar->m_pActionButton->width(),
                               gApp.UiScale, gApp.DpiScalingOn != 0, FirstScreenAvailableArea())));
}

// The same place as in PlaceScanBarForResultPage, with `newX` for the window's left edge, but
// without showing or raising the bar. An open Scan Details panel is carried along.
void MainWindow::DragScanBarForResultPage(int newX)
{
    const float s = gApp.UiScale;
    const QRect window = geometry();
    const int bottom = window.y() + window.height();
    const float k = kScanBarLift;
    ScanBar->move(PanelPoint(ScanBar, QPoint(newX + window.width() / 2 - ScanBar->m_pActionButton->width() / 2, int(float(bottom) - s * k))));
    if (ScanDetailsPanel->isVisible())
        ScanDetailsPanel->move(PanelPoint(ScanDetailsPanel, ScanDetailsPlace(newX, bottom, s)));
}

// --- Drag by the title -------------------------------------------------------------------

void MainWindow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        DialogDragActive = false;
        if (QRect(0, 0, width(), height()).contains(event->pos())) {
            DialogDragActive = true;
            // Measured from the outer frame, because move() places the frame. A press at (500,
            // 300) on a window at (400, 280) gives (100, 20); with the mouse at (520, 310) the
            // window then goes to (420, 290).
            DragOffset = event->globalPos() - frameGeometry().topLeft();
            // A press on the window closes an open More Tools panel.
            if (MoreToolsPanel->isVisible())
                MoreToolsPanel->OnClose();
            RaiseVisibleTopWindows();
        }
    }
    QMainWindow::mousePressEvent(event);
}

void MainWindow::mouseMoveEvent(QMouseEvent *event)
{
    QMainWindow::mouseMoveEvent(event);
    // A maximised window is not dragged. The button is tested as well, so a move without the left
    // button held does not drag the window.
    if (!DialogDragActive || isMaximized() || !(event->buttons() & Qt::LeftButton))
        return;
    QPoint place = event->globalPos() - DragOffset;
    // Keeps the title reachable by stopping the window at the top of the screen. With the
    // program's own scaling above one this limit is not applied.
    if (!OwnScalingAboveOne() && place.y() < 0)
        place.setY(0);
    // The flag covers just the move() call, whose moveEvent would otherwise place the same panels
    // a second time.
    DragMoveInHand = true;
    move(place);
    DragMoveInHand = false;

    // Read after the move, so the panels are placed from the new position.
    const QRect window = geometry();
    OptionMenu->move(PanelPoint(OptionMenu, QPoint(place.x(), window.y() + TitleBar->height() + ToolbarStrip->height() + 10)));
    OptionMenu->raise();
    if (MoreToolsPanel->isVisible())
        MoreToolsPanel->move(PanelPoint(MoreToolsPanel, QPoint(window.x() + window.width() - MoreToolsFullSize.width() - 10, window.y() + 10)));
    if (ScanBar->isVisible()) {
        const int page = ShownPage(this);
        if (page == PageScanResult)
            DragScanBarForResultPage(place.x());
        else if (ScanBarFollowsDrag(page))
            DragScanBar(place.x());
    }
    RaiseVisibleTopWindows();
    event->accept();
}

void MainWindow::mouseReleaseEvent(QMouseEvent *event)
{
    QMainWindow::mouseReleaseEvent(event);
    if (!DialogDragActive && event->button() == Qt::LeftButton && IsPointInWidget(this, event->pos())) {
        DragOffset = event->pos();
        RaiseVisibleTopWindows();
        // Screen position less position in the window is the window's top edge: 20 - 35 = -15
        // means it starts above the screen. It is then brought down to 0 with its x unchanged.
        if (event->globalPos().y() - DragOffset.y() < 0)
            move(event->globalPos().x() - DragOffset.x(), 0);
        setVisible(true);
    }
    // Releasing any button ends the drag, not just the left one.
    DialogDragActive = false;
}

// --- Keys, events, language --------------------------------------------------------------

void MainWindow::keyPressEvent(QKeyEvent *event)
{
    // The base class may mark the event as ignored, so the decision below has to come after it.
    QMainWindow::keyPressEvent(event);
    // Space and Escape go on to whoever else handles them.
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Escape)
        event->ignore();
    else
        event->accept();
}

bool MainWindow::event(QEvent *event)
{
    const bool result = QMainWindow::event(event);
    if ((event->type() == QEvent::Enter || event->type() == QEvent::WindowActivate) && ScanBar
        && ScanBar->isVisible()) {
        // These buttons are repainted when the mouse enters or the window becomes active, so they
        // do not keep an outdated look. Missing and hidden ones are skipped.
        for (QPushButton *button : {ScanBar->StopButtonOnOther, ScanBar->StopButtonOnResult, ScanBar->PauseButton}) {
            if (button && button->isVisible())
                button->update();
        }
    }
    return result;
}

void MainWindow::changeEvent(QEvent *event)
{
    // A language change may arrive before the chrome is built; the button serves as the sign that
    // it is there.
    if (event->type() == QEvent::LanguageChange && MoreOptionsButton) {
        setWindowTitle(QString());
        MoreOptionsButton->setToolTip(tr("More Options"));
        MoreToolsButton->setToolTip(tr("More Tools"));
        LabServicesButton->setToolTip(tr("Vorlith Laboratory Services"));
        HelpButton->setToolTip(tr("Help"));
        RecoverNonBootButton->setToolTip(tr("Recover Non Boot PC"));
        AboutAction->setText(tr("&About"));
        SupportTicketAction->setText(tr("Submit Support Ticket"));
    }
    QMainWindow::changeEvent(event);
}

void MainWindow::OnMousePressed()
{
    RaiseVisibleTopWindows();
}

void MainWindow::OnEventMenuShow()
{
    // With the menu open the button may not be told that the mouse has left, so its hover look is
    // ended here.
    DropHover(MoreOptionsButton);
}

// --- More Tools --------------------------------------------------------------------------

void MainWindow::OnMoreToolsOption()
{
    if (gApp.PeBuild)
        return;
    // The panel opens only for these target pages. TargetPage decides, not the page found visible,
    // so with 12 as the target a click does nothing.
    static const int kOptionPages[] = {1, 2, 3, 4, 5, 6, 7, 8, 13, 15, 17, 18, 19, 20, 23, 27, 28};
    if (std::find(std::begin(kOptionPages), std::end(kOptionPages), TargetPage) == std::end(kOptionPages))
        return;
    const float s = gApp.UiScale;
    // Read before the size goes to zero just below; the starting place is worked out from it.
    const int presentWidth = MoreToolsPanel->width();
    MoreToolsPanel->ApplyPageBackground(TargetPage);
    MoreToolsPanel->setFixedSize(0, 0);
    MoreToolsPanel->OptionsFrame->setFixedSize(0, 0);
    MoreToolsPanel->move(PanelPoint(MoreToolsPanel, MoreToolsPlace(geometry(), presentWidth, s)));
    MoreToolsPanel->ApplyThemePalette();
    MoreToolsPanel->UpdateToolList();
    MoreToolsPanel->show();
    MoreToolsPanel->raise();

    // Scaled once at the start of the growth: at scale 1.5 the goal is 750 by 915.
    // ShowMoreToolsOptions compares with it, and the other placing code uses its width.
    MoreToolsFullSize = QSize(int(500.0f * s), int(610.0f * s));
    MoreToolsSize = QSize(0, 0);
    // A second click while the panel grows starts the growth again instead
    // of running two timers at once.
    if (MoreToolsTimer) {
        MoreToolsTimer->stop();
        MoreToolsTimer->deleteLater();
    }
    MoreToolsTimer = new QTimer(this);
    connect(MoreToolsTimer, &QTimer::timeout, this, &MainWindow::ShowMoreToolsOptions);
    MoreToolsTimer->start(10);
}

void MainWindow::ShowMoreToolsOptions()
{
    // Closed while it was growing: the closing has the panel now.
    if (MoreToolsPanel->IsClosing() || !MoreToolsPanel->isVisible()) {
        if (MoreToolsTimer)
            MoreToolsTimer->stop();
        return;
    }
    const float s = gApp.UiScale;
    // Each tick adds 50 scaled units both ways. At scale 1 the width reaches its 500 at the tenth
    // tick and is capped there, the height is 600 at the twelfth, and the thirteenth passes 610
    // and ends the growth, about 130 ms after the start.
    MoreToolsSize = QSize(int(50.0f * s + float(MoreToolsSize.width())), int(50.0f * s + float(MoreToolsSize.height())));
    if (MoreToolsSize.height() < MoreToolsFullSize.height()) {
        const int w = std::min(MoreToolsSize.width(), MoreToolsFullSize.width());
        MoreToolsPanel->setFixedSize(w, MoreToolsSize.height());
        MoreToolsPanel->OptionsFrame->setFixedSize(w, MoreToolsSize.height());
        // The place is worked out again for each width, so the right edge stays put and the panel
        // grows to the left and downwards.
        MoreToolsPanel->move(PanelPoint(MoreToolsPanel, MoreToolsPlace(geometry(), w, s)));
        return;
    }
    // The last step would overshoot, so the exact full size is set instead.
    MoreToolsPanel->setFixedSize(MoreToolsFullSize);
    MoreToolsPanel->OptionsFrame->setFixedSize(MoreToolsFullSize);
    MoreToolsPanel->move(PanelPoint(MoreToolsPanel, MoreToolsPlace(geometry(), MoreToolsFullSize.width(), s)));
    // The Close button is shown only once the panel has its full size.
    MoreToolsPanel->CloseButton->show();
    if (MoreToolsTimer)
        MoreToolsTimer->stop();
}
