// Dragging the monitor's frameless windows by each rule at the band's edges,
// what right presses and releases do to a drag, the hover buttons' four
// signals in place of clicks, and where the More Tools menu opens.
#include "drive_monitor/MonitorState.h"
#include "drive_monitor/app/HoverButtons.h"
#include "drive_monitor/app/WindowDrag.h"

#include <QMouseEvent>
#include <QSignalSpy>
#include <QtTest>

// Sends hand-built mouse events to real widgets and checks the window position, the shared drag
// flag and the signals that result. DragWindow passes its mouse events to a WindowDrag, and Send
// delivers them synchronously, so a check can follow straight after each event. The drag state
// under test, the scale and the main window pointer live in the global gMonitor, which cleanup
// resets between tests and rows. The metatype declaration lets DragRule serve as a test data
// column.
Q_DECLARE_METATYPE(DragRule)

namespace {

// A frameless window that drags by one rule.
class DragWindow : public QWidget
{
public:
    explicit DragWindow(DragRule rule) : m_drag(rule)
    {
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        // Wider than 800, so the title strip row that presses at x 800 still lands inside the
        // window.
        resize(900, 300);
        move(100, 100);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override { m_drag.Press(this, event); }
    void mouseMoveEvent(QMouseEvent *event) override { m_drag.Move(this, event); }
    // Release gets no event and so cannot tell which button went up: letting go of any button ends
    // the drag.
    void mouseReleaseEvent(QMouseEvent *) override { m_drag.Release(); }

private:
    WindowDrag m_drag;
};

// `held` is the button state after the event, as Qt reports it: a press includes its own button, a
// release leaves it out, and a move passes NoButton as `button`. The global position is worked out
// from where the target stands at the time of the call.
void Send(QWidget *target, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent event(type, pos, target->mapToGlobal(pos), button, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

} // namespace

class TestMonitorWindowDrag : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void pressPositionDecidesDrag_data();
    void pressPositionDecidesDrag();
    void otherButtonsNeverDrag();
    void hoverButtonsSignalInsteadOfClicking_data();
    void hoverButtonsSignalInsteadOfClicking();
    void moreToolsMenuOpensInsideMainWindow();
};

// QtTest runs this after every test function and every data row, also after a failure. Clearing
// MainWindow matters because the menu test points it at a widget on its own stack.
void TestMonitorWindowDrag::cleanup()
{
    gMonitor.Scale = 1.0f;
    gMonitor.DialogDragActive = false;
    gMonitor.MainWindow = nullptr;
}

// `armed` is the drag flag expected after the press, `follows` whether a move then takes the
// window along. They differ for the band rules, where a press below the band leaves the flag set
// but the window still.
void TestMonitorWindowDrag::pressPositionDecidesDrag_data()
{
    QTest::addColumn<DragRule>("rule");
    QTest::addColumn<float>("scale");
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<bool>("armed");
    QTest::addColumn<bool>("follows");

    QTest::newRow("top band, 26 at 1") << DragRule::ScaledTopBand << 1.0f << QPoint(50, 26) << true << true;
    QTest::newRow("top band, 27 at 1 arms only") << DragRule::ScaledTopBand << 1.0f << QPoint(50, 27) << true << false;
    // The scaled rows fit an inclusive limit of 26 times the scale: 26 * 1.25 = 32.5, so 32 drags
    // and 33 does not; 26 * 1.5 = 39 still drags.
    QTest::newRow("top band, 32 at 1.25") << DragRule::ScaledTopBand << 1.25f << QPoint(50, 32) << true << true;
    QTest::newRow("top band, 33 at 1.25") << DragRule::ScaledTopBand << 1.25f << QPoint(50, 33) << true << false;
    QTest::newRow("top band, 39 at 1.5") << DragRule::ScaledTopBand << 1.5f << QPoint(50, 39) << true << true;
    QTest::newRow("top band, 40 at 1.5") << DragRule::ScaledTopBand << 1.5f << QPoint(50, 40) << true << false;
    // The fixed band ignores the scale: at 1.5 the limit stays at 26.
    QTest::newRow("fixed band, 26 at 1.5") << DragRule::FixedTopBand << 1.5f << QPoint(50, 26) << true << true;
    QTest::newRow("fixed band, 27 at 1.5") << DragRule::FixedTopBand << 1.5f << QPoint(50, 27) << true << false;
    // The strip is bounded in both directions and its edges are exclusive: 29 and 799 are in, 30
    // and 800 are out. Its height does scale, since y 44 drags at 1.5.
    QTest::newRow("title strip, y 29") << DragRule::TitleStrip << 1.0f << QPoint(50, 29) << true << true;
    QTest::newRow("title strip, y 30") << DragRule::TitleStrip << 1.0f << QPoint(50, 30) << false << false;
    QTest::newRow("title strip, x 799") << DragRule::TitleStrip << 1.0f << QPoint(799, 5) << true << true;
    QTest::newRow("title strip, x 800") << DragRule::TitleStrip << 1.0f << QPoint(800, 5) << false << false;
    QTest::newRow("title strip, y 44 at 1.5") << DragRule::TitleStrip << 1.5f << QPoint(50, 44) << true << true;
}

void TestMonitorWindowDrag::pressPositionDecidesDrag()
{
    QFETCH(DragRule, rule);
    QFETCH(float, scale);
    QFETCH(QPoint, press);
    QFETCH(bool, follows);
    gMonitor.Scale = scale;
    // A flag left set must not survive a strip press outside the strip.
    gMonitor.DialogDragActive = true;
    DragWindow window(rule);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Read back from the shown window, because a window manager may not place it exactly at the
    // requested point.
    const QPoint start = window.frameGeometry().topLeft();

    Send(&window, QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
    // QTEST compares with the named data column itself, which is why `armed` is not fetched above.
    QTEST(gMonitor.DialogDragActive, "armed");
    Send(&window, QEvent::MouseMove, press + QPoint(40, 25), Qt::NoButton, Qt::LeftButton);
    // The window must shift by exactly the pointer's travel, (40, 25), or not at all.
    QCOMPARE(window.frameGeometry().topLeft(), follows ? start + QPoint(40, 25) : start);

    Send(&window, QEvent::MouseButtonRelease, press + QPoint(40, 25), Qt::LeftButton, Qt::NoButton);
    QVERIFY(!gMonitor.DialogDragActive);
}

void TestMonitorWindowDrag::otherButtonsNeverDrag()
{
    DragWindow window(DragRule::ScaledTopBand);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QPoint start = window.frameGeometry().topLeft();

    // A right press arms nothing; moving with the right button held stays put.
    Send(&window, QEvent::MouseButtonPress, QPoint(10, 10), Qt::RightButton, Qt::RightButton);
    QVERIFY(!gMonitor.DialogDragActive);
    Send(&window, QEvent::MouseMove, QPoint(60, 60), Qt::NoButton, Qt::RightButton);
    QCOMPARE(window.frameGeometry().topLeft(), start);

    // A right press during a left drag leaves it going ...
    Send(&window, QEvent::MouseButtonPress, QPoint(10, 10), Qt::LeftButton, Qt::LeftButton);
    Send(&window, QEvent::MouseButtonPress, QPoint(10, 10), Qt::RightButton, Qt::LeftButton | Qt::RightButton);
    QVERIFY(gMonitor.DialogDragActive);
    // ... a right release ends it while the left button is still down.
    Send(&window, QEvent::MouseButtonRelease, QPoint(10, 10), Qt::RightButton, Qt::LeftButton);
    QVERIFY(!gMonitor.DialogDragActive);
    // The left button is still held here, so only the cleared flag keeps the window in place.
    Send(&window, QEvent::MouseMove, QPoint(60, 60), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(window.frameGeometry().topLeft(), start);
}

void TestMonitorWindowDrag::hoverButtonsSignalInsteadOfClicking_data()
{
    // The button travels as an int, a type QtTest can store without a metatype declaration.
    QTest::addColumn<int>("buttonValue");
    QTest::newRow("left") << int(Qt::LeftButton);
    QTest::newRow("right") << int(Qt::RightButton);
}

void TestMonitorWindowDrag::hoverButtonsSignalInsteadOfClicking()
{
    QFETCH(int, buttonValue);
    const auto button = Qt::MouseButton(buttonValue);
    QWidget page;
    page.resize(400, 100);
    auto *first = new MyButton(QStringLiteral("Disk Status"), &page);
    auto *second = new MyButton1(&page);
    second->move(200, 0);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));

    // Each button says enter, leave, press and release once, and never
    // clicked; it is neither checked nor down afterwards.
    auto check = [button](auto *hover, auto entered, auto left, auto pressed, auto released) {
        // The spies must exist before the first mouse event, or early signals would go uncounted.
        // The generic parameters let one check serve both classes, whose signals have different
        // names.
        QSignalSpy enter(hover, entered), leave(hover, left), press(hover, pressed), release(hover, released),
            clicked(hover, &QPushButton::clicked);
        QTest::mouseMove(hover, QPoint(20, 20));
        QTest::mouseClick(hover, button, Qt::NoModifier, QPoint(20, 20));
        // The pointer never moves off the button, so the leave event is sent by hand.
        QEvent leaving(QEvent::Leave);
        QApplication::sendEvent(hover, &leaving);

        QCOMPARE(enter.count(), 1);
        QCOMPARE(press.count(), 1);
        QCOMPARE(release.count(), 1);
        QCOMPARE(leave.count(), 1);
        QCOMPARE(clicked.count(), 0);
        QVERIFY(!hover->isChecked());
        QVERIFY(!hover->isDown());
    };
    // Signals go in the order enter, leave, press, release.
    check(first, &MyButton::ChangePixmap, &MyButton::OnUpdatePixmap, &MyButton::OnPressPixmap,
          &MyButton::OnReleasePixmap);
    // A failed QCOMPARE inside the lambda returns only from the lambda, so the test has to stop
    // here itself.
    if (QTest::currentTestFailed())
        return;
    check(second, &MyButton1::ChangePixmap1, &MyButton1::OnUpdatePixmap1, &MyButton1::OnPressPixmap1,
          &MyButton1::OnReleasePixmap1);
}

void TestMonitorWindowDrag::moreToolsMenuOpensInsideMainWindow()
{
    gMonitor.Scale = 1.5f;
    QWidget mainWindow;
    mainWindow.setGeometry(100, 50, 1000, 700);
    PopupMenu menu(nullptr);
    menu.addAction(QStringLiteral("Check for Updates"));

    // No main window yet: the menu keeps its place.
    menu.popup(QPoint(300, 200));
    QTRY_VERIFY(menu.isVisible());
    QCOMPARE(menu.pos(), QPoint(300, 200));
    menu.hide();

    gMonitor.MainWindow = &mainWindow;
    mainWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
    menu.popup(QPoint(300, 200));
    QTRY_VERIFY(menu.isVisible());
    const int right = mainWindow.x() + mainWindow.width();
    // The requested x is ignored: the menu's right edge ends 27 short of the window's. With the
    // window at x 100, 1000 wide, and a menu hint of 200, x is 1100 - 227 = 873. The y is the
    // requested 200 plus 18.
    QCOMPARE(menu.pos(), QPoint(int(float(right) - (27.0f + float(menu.sizeHint().width()))), 218));
    menu.hide();
}

QTEST_MAIN(TestMonitorWindowDrag)
#include "tst_monitor_window_drag.moc"
