// Where the programs' windows open: a window moved the least into an area,
// centred on it, and the filter placing a window of its own that would
// open off the screen (the title bar above it) on the pointer's screen,
// fully visible, while a dialog partly off the screen is only moved inside
// and a window already inside stays where it is.
#include "ui/screen_place/ScreenPlace.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <QtTest>

class TestScreenPlace : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { screenplace::KeepWindowsOnScreen(*qApp); }
    void inside_data();
    void inside();
    void centred();
    void filter_data();
    void filter();
    void dialogMovedInside();
    void parentlessDialogOwnedByMainWindow();
};

void TestScreenPlace::inside_data()
{
    QTest::addColumn<QRect>("window");
    QTest::addColumn<QRect>("placed");
    // In an area of 1600 x 970 from (0, 30).
    QTest::newRow("inside stays") << QRect(100, 100, 800, 600) << QRect(100, 100, 800, 600);
    QTest::newRow("above and left") << QRect(-284, -206, 1131, 750) << QRect(0, 30, 1131, 750);
    QTest::newRow("below and right") << QRect(1000, 600, 800, 600) << QRect(800, 400, 800, 600);
    QTest::newRow("wider and taller keep the corner") << QRect(-50, 200, 1700, 1200) << QRect(0, 30, 1700, 1200);
}

void TestScreenPlace::inside()
{
    QFETCH(QRect, window);
    QFETCH(QRect, placed);
    QCOMPARE(screenplace::Inside(window, QRect(0, 30, 1600, 970)), placed);
    // No area (no screen): left as it is.
    QCOMPARE(screenplace::Inside(window, QRect()), window);
}

void TestScreenPlace::centred()
{
    QCOMPARE(screenplace::Centred(QRect(-284, -206, 1131, 750), QRect(0, 0, 1600, 1000)),
             QRect(234, 125, 1131, 750));
    QCOMPARE(screenplace::Centred(QRect(5, 5, 2000, 500), QRect(0, 0, 1600, 1000)), QRect(0, 250, 2000, 500));
}

void TestScreenPlace::filter_data()
{
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<bool>("moved");
    QTest::newRow("title bar above the screen") << QPoint(-284, -206) << true;
    QTest::newRow("right half off the screen") << QPoint(700, 100) << true;
    QTest::newRow("inside stays") << QPoint(20, 30) << false;
}

// A window of its own: where it would not be fully visible, it opens in
// the middle of the pointer's screen.
void TestScreenPlace::filter()
{
    QFETCH(QPoint, at);
    QFETCH(bool, moved);
    const QRect area = screenplace::PointerScreenArea();
    QVERIFY(!area.isEmpty());
    QWidget window;
    window.resize(area.width() / 2, area.height() / 2);
    window.move(at);
    window.show();
    QVERIFY(area.contains(window.frameGeometry()));
    if (moved)
        QCOMPARE(window.frameGeometry().center(), screenplace::Centred(window.frameGeometry(), area).center());
    else
        QCOMPARE(window.pos(), at);
}

// A dialog over its window is only moved inside the screen, not centred.
void TestScreenPlace::dialogMovedInside()
{
    const QRect area = screenplace::PointerScreenArea();
    QWidget owner;
    owner.resize(200, 150);
    owner.move(10, 10);
    owner.show();
    QDialog dialog(&owner);
    dialog.resize(200, 100);
    dialog.move(area.right() - 50, area.top() + 40);
    dialog.show();
    QCOMPARE(dialog.frameGeometry(), screenplace::Inside(dialog.frameGeometry(), area));
    QCOMPARE(dialog.frameGeometry().right(), area.right());
    // Not centred: it keeps its place near the top.
    QVERIFY(dialog.frameGeometry().center().y() < area.center().y());
}

// A dialog shown without a parent is made transient for the program's main
// window (Qt tells the X server a dialog's owner only); a second window of
// its own is left alone.
void TestScreenPlace::parentlessDialogOwnedByMainWindow()
{
    QWidget main;
    main.resize(300, 200);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    QDialog dialog;
    dialog.resize(200, 100);
    dialog.show();
    QCOMPARE(dialog.windowHandle()->transientParent(), main.windowHandle());
    // The repair programs' notices are splash-type windows: owned the same way.
    QWidget notice(nullptr, Qt::SplashScreen);
    notice.resize(200, 100);
    notice.show();
    QCOMPARE(notice.windowHandle()->transientParent(), main.windowHandle());
    QWidget other;
    other.resize(100, 100);
    other.show();
    QVERIFY(!other.windowHandle()->transientParent());
}

QTEST_MAIN(TestScreenPlace)
#include "tst_screen_place.moc"
