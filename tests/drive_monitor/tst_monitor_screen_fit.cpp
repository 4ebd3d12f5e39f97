// Fitting a monitor window to the work area by stepping the scale down.
#include "drive_monitor/app/ScreenFit.h"

#include <QWidget>
#include <QtTest>

class TestMonitorScreenFit : public QObject
{
    Q_OBJECT

private slots:
    void stepsDownUntilItFits_data();
    void stepsDownUntilItFits();
};

void TestMonitorScreenFit::stepsDownUntilItFits_data()
{
    QTest::addColumn<float>("scale");
    QTest::addColumn<QSize>("area");
    QTest::addColumn<float>("fitted");
    QTest::addColumn<QSize>("size");

    // The window is 905 x 600 times the scale, its minimum 905 x 600.
    QTest::newRow("fits already") << 1.5f << QSize(1920, 1040) << 1.5f << QSize(1357, 900);
    QTest::newRow("one step") << 1.5f << QSize(1366, 768) << 1.25f << QSize(1131, 750);
    QTest::newRow("down to 1") << 1.75f << QSize(1024, 738) << 1.0f << QSize(905, 600);
    // 1.0 is never tested: the window keeps its size even when too large.
    QTest::newRow("scale 1 never shrinks") << 1.0f << QSize(800, 500) << 1.0f << QSize(905, 600);
    // No lower step above 5 and no screen at all: 1.0, never 0.
    QTest::newRow("above 5") << 5.5f << QSize(1920, 1040) << 1.0f << QSize(905, 600);
    QTest::newRow("no screen") << 1.25f << QSize(0, 0) << 1.0f << QSize(905, 600);
}

void TestMonitorScreenFit::stepsDownUntilItFits()
{
    QFETCH(float, scale);
    QFETCH(QSize, area);
    QWidget window;
    window.setMinimumSize(905, 600);
    window.resize(int(905.0f * scale), int(600.0f * scale));

    FitWindowToArea(&window, scale, area);
    QTEST(scale, "fitted");
    QTEST(window.size(), "size");
}

QTEST_MAIN(TestMonitorScreenFit)
#include "tst_monitor_screen_fit.moc"
