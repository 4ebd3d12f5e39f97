// The main window's frame: the scan bar's look and place for every page
// after a state change, maximise and restore with the option menu and the
// spacer, a window partly above the work area, the drag by the title with
// and without the program's own scaling, the resize and the geometry store,
// the More Tools growth tick by tick, minimise, keys, and composed pictures
// of window and panels per state. Expected places are computed from the
// window's actual geometry: offscreen's one screen is 800 x 600.
#include "MainTestSupport.h"

#include "imaging/LostVolumeScanWdgt.h"
#include "ui/kit/DialogDrag.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/KitLabels.h"
#include "ui/main/CustomScanWidget.h"
#include "ui/main/CustomZozozudiOptionWidget.h"
#include "ui/main/MoreToolsWdgt.h"
#include "ui/main/ScanDetailsWdgt.h"
#include "ui/main/WindowFrame.h"

#include <QPainter>
#include <QPushButton>
#include <QTimer>

class TestWindowFrame : public QObject
{
    Q_OBJECT

private:
    MainWindowEnvironment *m_env = nullptr;
    MainWindow *m_window = nullptr;

    // A window shown on the start page with its floating panels.
    MainWindow *Shown()
    {
        m_window = new MainWindow;
        m_window->show();
        m_window->ShowHomeAtStart();
        QCoreApplication::processEvents();
        return m_window;
    }

    void ShowOnly(int pageId)
    {
        for (int id = 1; id <= 28; ++id)
            m_window->PageWidget(id)->hide();
        m_window->PageWidget(pageId)->show();
    }

    int Top() const
    {
        return m_window->y();
    }

    int Titles() const { return m_window->TitleBar->height() + m_window->ToolbarStrip->height(); }

    // The panels are parts of the window: their places are in it.
    QPoint InWindow(const QPoint &onScreen) const { return onScreen - m_window->geometry().topLeft(); }

    QPoint BarPlace() const
    {
        return InWindow(MainWindow::ScanBarPlace(m_window->geometry(), m_window->isMaximized(),
                                                 m_window->OptionMenu->width(),
                                                 m_window->ScanBar->m_pActionButton->width(), gApp.UiScale,
                                                 gApp.DpiScalingOn != 0, FirstScreenAvailableArea()));
    }

    // The bar under the page, its button (95 at scale 1) 12 above the
    // window's bottom edge.
    QPoint ResultBarPlace() const
    {
        const QRect w = m_window->geometry();
        return InWindow({w.x() + w.width() / 2 - m_window->ScanBar->m_pActionButton->width() / 2,
                         int(float(Top() + w.height()) - gApp.UiScale * 107.0f)});
    }

    // At the window's left edge, maximised or not, 10 below the toolbar.
    QPoint MenuPlace() const { return {0, Top() - m_window->y() + Titles() + 10}; }

    // Every panel shown lies inside the window.
    void PanelsInside() const
    {
        for (QWidget *panel : {static_cast<QWidget *>(m_window->MoreToolsPanel),
                               static_cast<QWidget *>(m_window->ScanDetailsPanel),
                               static_cast<QWidget *>(m_window->OptionMenu), static_cast<QWidget *>(m_window->ScanBar)}) {
            QVERIFY(!panel->isWindow());
            QCOMPARE(panel->parentWidget(), static_cast<QWidget *>(m_window));
            // (A panel taller than the window, as More Tools in a window
            // maximised on this small test screen, starts at its top.)
            if (panel->isVisible() && panel->height() <= m_window->height())
                QVERIFY2(m_window->rect().contains(panel->geometry()), panel->metaObject()->className());
            else if (panel->isVisible())
                QCOMPARE(panel->y(), 0);
        }
    }

    // A drag by the title from `from` to `to` (window coordinates at the
    // time of each event), the left button held.
    void Drag(const QPoint &from, const QPoint &to)
    {
        QWindow *handle = m_window->windowHandle();
        QTest::mousePress(handle, Qt::LeftButton, {}, from);
        QTest::mouseMove(handle, to);
    }

    // The window with its panels, as it draws itself (window coordinates).
    QImage Compose(QPoint *origin)
    {
        QImage picture(m_window->size(), QImage::Format_ARGB32);
        picture.fill(QColor(90, 90, 90));
        QPainter painter(&picture);
        painter.drawPixmap(0, 0, m_window->grab());
        *origin = QPoint(0, 0);
        return picture;
    }

    // The picture holds `panel`'s own grab at `place` (a pixel near its
    // middle, where no other panel lies over it).
    static bool DrawnAt(const QImage &picture, const QPoint &origin, QWidget *panel, const QPoint &place,
                        const QPoint &inside)
    {
        const QImage own = panel->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        const QPoint at = place - origin + inside;
        return picture.rect().contains(at) && own.pixel(inside) == picture.pixel(at);
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void placeFloatingPanels_data();
    void placeFloatingPanels();
    void maximiseAndRestore_data();
    void maximiseAndRestore();
    void partlyAboveWorkArea_data();
    void partlyAboveWorkArea();
    void dragByTitle_data();
    void dragByTitle();
    void resizeGrowsMenuAndStoresGeometry();
    void moreToolsGrowth();
    void moreToolsRefused_data();
    void moreToolsRefused();
    void minimiseAndHide_data();
    void minimiseAndHide();
    void keysLeftToOthers_data();
    void keysLeftToOthers();
    void scanDetailsPlace();
    void pictures();
};

void TestWindowFrame::initTestCase()
{
    m_env = new MainWindowEnvironment;
}

void TestWindowFrame::cleanupTestCase()
{
    MainWindowEnvironment::Forget(m_window);
    delete m_env;
}

// The rows of placeFloatingPanels share one window (each sets every look,
// place and page it checks); it goes before the next function.
static bool SharesWindow()
{
    return qstrcmp(QTest::currentTestFunction(), "placeFloatingPanels") == 0;
}

void TestWindowFrame::init()
{
    if (!SharesWindow())
        MainWindowEnvironment::Forget(m_window);
}

void TestWindowFrame::cleanup()
{
    if (!SharesWindow())
        MainWindowEnvironment::Forget(m_window);
    m_env->settings.stores.clear();
    m_env->UseEdition(ProductDataRecovery, 0, false);
    gApp.ScanPaused = 0;
    gApp.DpiScalingOn = 0;
    DialogDragActive = false;
}

enum Expect { KeepsLook, TakesMode, PlacedAndShown, ResultMode, ResultPlaced };

void TestWindowFrame::placeFloatingPanels_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("paused");
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("expect");
    QTest::addColumn<int>("mode");
    const struct
    {
        int page, expect, mode;
    } plain[] = {{1, TakesMode, 1},   {2, TakesMode, 2},   {3, KeepsLook, 0}, {4, TakesMode, 8},    {5, TakesMode, 3},
                 {6, TakesMode, 7},   {7, KeepsLook, 0}, {8, KeepsLook, 0}, {9, ResultMode, 4}, {10, TakesMode, 5},
                 {11, TakesMode, 6},  {12, TakesMode, 10}, {13, TakesMode, 12},   {14, TakesMode, 13},  {15, TakesMode, 18},
                 {16, TakesMode, 19}, {17, KeepsLook, 0}, {18, TakesMode, 22}, {19, TakesMode, 20}, {20, TakesMode, 21},
                 {21, TakesMode, 23}, {22, TakesMode, 25}, {23, TakesMode, 28},   {24, TakesMode, 30},  {25, TakesMode, 29},
                 {26, KeepsLook, 0}, {27, TakesMode, 32}, {28, TakesMode, 33}};
    for (const auto &row : plain)
        QTest::addRow("page %d", row.page) << row.page << false << 0 << row.expect << row.mode;
    // A paused job keeps its progress look: only placed and shown.
    for (int page : {21, 22, 13, 14, 12, 11, 26})
        QTest::addRow("page %d paused", page) << page << true << 16 << int(PlacedAndShown) << 0;
    QTest::newRow("page 9 paused") << 9 << true << 0 << int(ResultPlaced) << 0;
    // Pages without a pause test ignore the flag.
    QTest::newRow("page 1 paused") << 1 << true << 0 << int(TakesMode) << 1;
    // The lost-partition scan takes its mode from the page it came from.
    const int sources[][2] = {{6, 7}, {12, 10}, {4, 8}, {14, 13}, {16, 19}, {22, 26}, {10, 6}, {18, 6}};
    for (const auto &source : sources)
        QTest::addRow("page 11 from %d", source[0]) << 11 << false << source[0] << int(TakesMode) << source[1];
}

void TestWindowFrame::placeFloatingPanels()
{
    QFETCH(int, page);
    QFETCH(bool, paused);
    QFETCH(int, source);
    QFETCH(int, expect);
    QFETCH(int, mode);
    if (!m_window)
        Shown();
    ShowOnly(page);
    m_window->LostVolumeScanPage->SetSourcePageId(source);
    gApp.ScanPaused = paused ? 1 : 0;
    // A running look and a mode no page gives, the bar hidden far away.
    CustomScanWidget *bar = m_window->ScanBar;
    bar->SetMode(99);
    bar->ProgressFrame->show();
    bar->hide();
    bar->move(5, 5);
    m_window->OptionMenu->show();

    m_window->PlaceFloatingPanels();

    switch (expect) {
    case KeepsLook:
        QCOMPARE(bar->GetMode(), 99);
        QVERIFY(!bar->isVisible());
        QCOMPARE(bar->pos(), BarPlace());
        break;
    case TakesMode:
        QCOMPARE(bar->GetMode(), mode);
        QVERIFY(bar->isVisible());
        QVERIFY(bar->m_pActionButton->isVisible());
        QCOMPARE(bar->pos(), BarPlace());
        break;
    case PlacedAndShown:
        QCOMPARE(bar->GetMode(), 99);
        QVERIFY(bar->ProgressFrame->isVisible());
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->pos(), BarPlace());
        break;
    case ResultMode:
        QCOMPARE(bar->GetMode(), 4);
        QVERIFY(!bar->ProgressFrame->isVisible());
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->pos(), ResultBarPlace());
        break;
    case ResultPlaced:
        QCOMPARE(bar->GetMode(), 99);
        QVERIFY(bar->ProgressFrame->isVisible());
        QCOMPARE(bar->pos(), ResultBarPlace());
        break;
    }
    QCOMPARE(m_window->OptionMenu->isVisible(), page != PageScanResult);
}

void TestWindowFrame::maximiseAndRestore_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("byTitle");
    QTest::newRow("page 1, button") << 1 << false;
    QTest::newRow("page 1, title double-click") << 1 << true;
    QTest::newRow("page 9") << 9 << false;
    QTest::newRow("page 11 paused") << 11 << false;
}

void TestWindowFrame::maximiseAndRestore()
{
    QFETCH(int, page);
    QFETCH(bool, byTitle);
    Shown();
    ShowOnly(page);
    CustomScanWidget *bar = m_window->ScanBar;
    if (page == PageScanResult) {
        m_window->OptionMenu->hide();
    } else if (page == PageLostVolumeScan) {
        gApp.ScanPaused = 1;
        bar->SetMode(99);
        bar->ProgressFrame->show();
    }
    const auto toggle = [&] {
        if (byTitle)
            QTest::mouseDClick(m_window->windowHandle(), Qt::LeftButton, {}, QPoint(m_window->width() / 2 - 150, 10));
        else
            QTest::mouseClick(m_window->MaximizeWindowButton, Qt::LeftButton);
        QCoreApplication::processEvents();
    };

    toggle();
    QVERIFY(m_window->isMaximized());
    if (QLabel *spacer = m_window->PageSpacer(page))
        QVERIFY(spacer->isVisible());
    if (page == PageScanResult) {
        QVERIFY(!m_window->OptionMenu->isVisible());
        QCOMPARE(bar->pos(), ResultBarPlace());
    } else {
        QVERIFY(m_window->OptionMenu->isVisible());
        QCOMPARE(m_window->OptionMenu->pos(), MenuPlace());
        QCOMPARE(m_window->OptionMenu->x(), 0);
        QCOMPARE(bar->pos(), BarPlace());
        PanelsInside();
    }
    if (page == PageLostVolumeScan) {
        // The paused look stays; the bar is only moved.
        QCOMPARE(bar->GetMode(), 99);
        QVERIFY(bar->ProgressFrame->isVisible());
    }

    toggle();
    QVERIFY(!m_window->isMaximized());
    if (QLabel *spacer = m_window->PageSpacer(page))
        QVERIFY(!spacer->isVisible());
    if (page == PageScanResult) {
        QVERIFY(!m_window->OptionMenu->isVisible());
    } else {
        QCOMPARE(m_window->OptionMenu->pos(), MenuPlace());
        QCOMPARE(m_window->OptionMenu->x(), 0);
    }
    PanelsInside();
}

void TestWindowFrame::partlyAboveWorkArea_data()
{
    QTest::addColumn<bool>("ownScaling");
    QTest::newRow("own scaling off") << false;
    QTest::newRow("own scaling on at 1.25") << true;
}

void TestWindowFrame::partlyAboveWorkArea()
{
    QFETCH(bool, ownScaling);
    Shown();
    gApp.DpiScalingOn = ownScaling ? 1 : 0;
    gApp.UiScale = ownScaling ? 1.25f : 1.0f;
    const QRect available = FirstScreenAvailableArea();
    m_window->move(100, available.y() - 50);
    QCoreApplication::processEvents();
    m_window->RelayoutForDisplayChange();

    // The panels keep their places in the window wherever it stands.
    QCOMPARE(m_window->y(), available.y() - 50);
    QCOMPARE(m_window->OptionMenu->pos(), QPoint(0, Titles() + 10));
    QCOMPARE(m_window->ScanBar->y(), int(float(m_window->height()) - gApp.UiScale * 107.0f));
    PanelsInside();
}

void TestWindowFrame::dragByTitle_data()
{
    QTest::addColumn<bool>("ownScaling");
    QTest::addColumn<int>("page");
    QTest::newRow("page 1, own scaling off") << false << 1;
    QTest::newRow("page 1, own scaling on at 1.25") << true << 1;
    QTest::newRow("page 28 follows too") << false << 28;
    QTest::newRow("result page") << false << 9;
}

void TestWindowFrame::dragByTitle()
{
    QFETCH(bool, ownScaling);
    QFETCH(int, page);
    Shown();
    ShowOnly(page);
    m_window->PlaceFloatingPanels();
    if (page == PageScanResult)
        m_window->ShowScanDetailsPanel();
    gApp.DpiScalingOn = ownScaling ? 1 : 0;
    gApp.UiScale = ownScaling ? 1.25f : 1.0f;
    m_window->move(60, 40);
    QCoreApplication::processEvents();

    // Pressed in the title bar, between logo and window buttons; up by
    // 100 pixels (above the screen's top) and right by 70.
    const QPoint grip(m_window->width() / 2 - 150, 10);
    Drag(grip, grip + QPoint(70, -100));
    QVERIFY(DialogDragActive);
    const int expectedTop = ownScaling ? 40 - 100 : 0;
    QCOMPARE(m_window->pos(), QPoint(60 + 70, expectedTop));
    QCOMPARE(m_window->OptionMenu->pos(), MenuPlace());
    if (page == PageScanResult) {
        QCOMPARE(m_window->ScanBar->pos(), ResultBarPlace());
        QCOMPARE(m_window->ScanDetailsPanel->pos(),
                 InWindow(ScanDetailsPlace(m_window->x(), Top() + m_window->height(), gApp.UiScale)));
    } else {
        QCOMPARE(m_window->ScanBar->pos(), BarPlace());
    }
    PanelsInside();

    const QPoint cursor = QPoint(60, 40) + grip + QPoint(70, -100);
    QTest::mouseRelease(m_window->windowHandle(), Qt::LeftButton, {}, cursor - m_window->pos());
    QVERIFY(!DialogDragActive);
    // Without the button nothing moves.
    const QPoint before = m_window->pos();
    QTest::mouseMove(m_window->windowHandle(), grip + QPoint(10, 10));
    QCOMPARE(m_window->pos(), before);
}

void TestWindowFrame::resizeGrowsMenuAndStoresGeometry()
{
    Shown();
    const int menuHeight = m_window->OptionMenu->height();
    QCOMPARE(menuHeight, m_window->height() + m_window->OptionMenuHeightBase - m_window->WindowHeightBase);
    m_window->resize(m_window->width(), m_window->height() + 100);
    QCoreApplication::processEvents();

    QCOMPARE(m_window->OptionMenu->height(), menuHeight + 100);
    QCOMPARE(m_window->OptionMenu->pos(), MenuPlace());
    QCOMPARE(m_window->ScanBar->pos(), BarPlace());
    auto store = m_env->settings.Open({QStringLiteral("Vorlith"), QStringLiteral("DataZozozudiGeometrySettings")});
    QCOMPARE(store->Value(QStringLiteral("geometry")).toByteArray(), m_window->saveGeometry());
    QCOMPARE(store->Value(QStringLiteral("state")).toByteArray(), m_window->saveState(0));
}

void TestWindowFrame::moreToolsGrowth()
{
    Shown();
    MoreToolsWdgt *panel = m_window->MoreToolsPanel;
    m_window->OnMoreToolsOption();
    QVERIFY(m_window->MoreToolsTimer);
    QVERIFY(m_window->MoreToolsTimer->isActive());
    QCOMPARE(m_window->MoreToolsTimer->interval(), 10);
    m_window->MoreToolsTimer->stop();
    QVERIFY(panel->isVisible());
    QCOMPARE(panel->size(), QSize(0, 0));
    QVERIFY(!panel->CloseButton->isVisible());

    for (int tick = 1; tick <= 13; ++tick) {
        m_window->ShowMoreToolsOptions();
        const QSize expected = tick < 13 ? QSize(qMin(50 * tick, 500), 50 * tick) : QSize(500, 610);
        QCOMPARE(panel->size(), expected);
        QCOMPARE(panel->OptionsFrame->size(), expected);
        // Grows out of the top-right corner, 10 pixels inside it.
        QCOMPARE(panel->pos(), QPoint(m_window->width() - expected.width() - 10, 10));
        QCOMPARE(panel->CloseButton->isVisible(), tick == 13);
    }

    // A press in the window closes the panel.
    QTest::mousePress(m_window->windowHandle(), Qt::LeftButton, {}, QPoint(m_window->width() / 2 - 150, 10));
    QVERIFY(panel->IsClosing());
    QTest::mouseRelease(m_window->windowHandle(), Qt::LeftButton, {}, QPoint(m_window->width() / 2 - 150, 10));
}

void TestWindowFrame::moreToolsRefused_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("peBuild");
    QTest::newRow("result page") << 9 << false;
    QTest::newRow("lost-partition scan") << 11 << false;
    QTest::newRow("recovery-drive build") << 1 << true;
}

void TestWindowFrame::moreToolsRefused()
{
    QFETCH(int, page);
    QFETCH(bool, peBuild);
    m_env->UseEdition(ProductDataRecovery, 0, peBuild);
    Shown();
    m_window->TargetPage = page;
    m_window->OnMoreToolsOption();
    QVERIFY(!m_window->MoreToolsTimer);
    QVERIFY(!m_window->MoreToolsPanel->isVisible());
}

void TestWindowFrame::minimiseAndHide_data()
{
    QTest::addColumn<bool>("peBuild");
    QTest::newRow("desktop") << false;
    QTest::newRow("recovery-drive build") << true;
}

void TestWindowFrame::minimiseAndHide()
{
    QFETCH(bool, peBuild);
    m_env->UseEdition(ProductDataRecovery, 0, peBuild);
    Shown();
    QVERIFY(m_window->OptionMenu->isVisible());
    QVERIFY(m_window->ScanBar->isVisible());
    m_window->OnMinimized();
    QCoreApplication::processEvents();
    QCOMPARE(m_window->isMinimized(), !peBuild);
    // Parts of the window: minimised with it, back with it.
    QVERIFY(m_window->OptionMenu->isVisibleTo(m_window));
    QVERIFY(m_window->ScanBar->isVisibleTo(m_window));

    // Hidden, the panels go with the window; shown, they come back placed.
    m_window->showNormal();
    m_window->hide();
    QVERIFY(!m_window->OptionMenu->isVisible());
    QVERIFY(!m_window->ScanBar->isVisible());
    m_window->show();
    QCoreApplication::processEvents();
    QVERIFY(m_window->OptionMenu->isVisible());
    QVERIFY(m_window->ScanBar->isVisible());
    QCOMPARE(m_window->OptionMenu->pos(), MenuPlace());
    QCOMPARE(m_window->ScanBar->pos(), BarPlace());
}

void TestWindowFrame::keysLeftToOthers_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("space") << int(Qt::Key_Space) << false;
    QTest::newRow("escape") << int(Qt::Key_Escape) << false;
    QTest::newRow("return") << int(Qt::Key_Return) << true;
    QTest::newRow("letter") << int(Qt::Key_A) << true;
}

void TestWindowFrame::keysLeftToOthers()
{
    QFETCH(int, key);
    QFETCH(bool, accepted);
    Shown();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(m_window, &press);
    QCOMPARE(press.isAccepted(), accepted);
}

void TestWindowFrame::scanDetailsPlace()
{
    Shown();
    m_window->move(30, 20);
    QCoreApplication::processEvents();
    m_window->ShowScanDetailsPanel();
    QVERIFY(m_window->ScanDetailsPanel->isVisible());
    QCOMPARE(m_window->ScanDetailsPanel->pos(), QPoint(200, m_window->height() - 200));
    PanelsInside();
}

void TestWindowFrame::pictures()
{
    Shown();
    m_window->move(40, 30);
    QCoreApplication::processEvents();
    m_window->TargetPage = PageWhatToRecover;
    m_window->OnMoreToolsOption();
    m_window->MoreToolsTimer->stop();
    for (int tick = 0; tick < 13; ++tick)
        m_window->ShowMoreToolsOptions();

    const auto check = [&](const char *name) {
        QPoint origin;
        const QImage picture = Compose(&origin);
        KeepPicture(picture, QString::fromLatin1(name));
        // Option menu at the window's left edge, 10 pixels below the
        // toolbar strip.
        const QPoint menu = MenuPlace();
        QCOMPARE(m_window->OptionMenu->pos(), menu);
        QCOMPARE(menu.y(), Top() - m_window->y() + m_window->ToolbarStrip->height() + m_window->TitleBar->height() + 10);
        PanelsInside();
        QVERIFY(DrawnAt(picture, origin, m_window->OptionMenu, menu, QPoint(60, 200)));
        // The bar's button centred right of the menu, less 12.
        CustomScanWidget *bar = m_window->ScanBar;
        const int menuWidth = m_window->OptionMenu->width();
        const int buttonWidth = bar->m_pActionButton->width();
        QCOMPARE(bar->x() + buttonWidth / 2 + 12, menuWidth + (m_window->width() - menuWidth) / 2);
        QVERIFY(DrawnAt(picture, origin, bar, bar->pos(), QPoint(buttonWidth / 2, buttonWidth / 2)));
        // More Tools 10 pixels inside the top-right corner.
        if (m_window->MoreToolsPanel->isVisible() && !m_window->MoreToolsPanel->IsClosing()
            && m_window->height() >= 610 + 10) {
            const QPoint tools(m_window->width() - 500 - 10, 10);
            QCOMPARE(m_window->MoreToolsPanel->pos(), tools);
            QVERIFY(DrawnAt(picture, origin, m_window->MoreToolsPanel, tools, QPoint(250, 300)));
        }
    };
    check("frame_normal");

    m_window->OnMaximized();
    QCoreApplication::processEvents();
    QVERIFY(m_window->isMaximized());
    check("frame_maximised");

    m_window->OnMaximized();
    QTest::qWait(20);
    const QPoint before = m_window->pos();
    const QPoint grip(m_window->width() / 2 - 150, 10);
    Drag(grip, grip + QPoint(80, 25));
    // Released where the cursor stands: on the same point of the moved window.
    QTest::mouseRelease(m_window->windowHandle(), Qt::LeftButton, {}, grip);
    QCOMPARE(m_window->pos(), before + QPoint(80, 25));
    check("frame_after_drag");
}

QTEST_MAIN(TestWindowFrame)
#include "tst_window_frame.moc"
