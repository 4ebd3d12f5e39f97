// The monitor's short message box: its sizes at the scales of each picture
// set and at one without pictures, and that only OK closes it; every picture
// the monitor's boxes ask for is drawn and decodes.
#include "drive_monitor/AboutDlg.h"
#include "drive_monitor/MonitorStartup.h"
#include "drive_monitor/MonitorState.h"
#include "drive_monitor/app/SmallMessageDlg.h"

#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

// Checks the monitor's small message box and the pictures behind it by building real dialogs at a
// scale set beforehand in gMonitor. Each data row writes gMonitor.Scale first and only then
// constructs a dialog, since the expected sizes and pictures belong to that scale. The cleanup
// slot puts the scale back to 1 after every row, so onlyOkCloses, which sets none, runs at 1. The
// picture test gathers resource paths from an AboutDlg and a fixed list of names and decodes them
// one by one.
class TestMonitorSmallMessage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { InitMonitorPictures(); }
    void cleanup() { gMonitor.Scale = 1.0f; }
    void sizesByScale_data();
    void sizesByScale();
    void onlyOkCloses();
    void everyPictureDecodes_data();
    void everyPictureDecodes();
};

void TestMonitorSmallMessage::sizesByScale_data()
{
    QTest::addColumn<float>("scale");
    QTest::addColumn<QSize>("dialog");
    QTest::addColumn<QSize>("ok");
    QTest::addColumn<int>("titleHeight");

    QTest::newRow("1") << 1.0f << QSize(397, 191) << QSize(81, 26) << 30;
    // Expected sizes are the sizes at scale 1 times the scale with the fraction dropped, not
    // rounded: 191 * 1.25 = 238.75 gives 238, and 26 * 1.25 = 32.5 gives 32.
    QTest::newRow("1.25") << 1.25f << QSize(496, 238) << QSize(101, 32) << 37;
    QTest::newRow("1.5") << 1.5f << QSize(595, 286) << QSize(121, 39) << 45;
    // No picture set, the sizes scale all the same.
    QTest::newRow("1.1") << 1.1f << QSize(436, 210) << QSize(89, 28) << 33;
}

void TestMonitorSmallMessage::sizesByScale()
{
    QFETCH(float, scale);
    gMonitor.Scale = scale;
    SmallMessageDlg dialog(nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    dialog.textEdit->setPlainText(QStringLiteral("No update available."));
    const QString shots = qEnvironmentVariable("SX_SCREENSHOT_DIR");
    if (!shots.isEmpty() && QDir().mkpath(shots))
        dialog.grab().save(shots + QStringLiteral("/small_message_%1.png").arg(double(scale)));

    QTEST(dialog.size(), "dialog");
    QTEST(dialog.OkButton->size(), "ok");
    QTEST(dialog.TitleLabel->height(), "titleHeight");
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Spindlewarde"));
    QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
    // Nothing of the box lies outside it.
    for (QWidget *child : dialog.findChildren<QWidget *>()) {
        // Children may be nested, so each position is mapped to the dialog's own coordinates
        // before the test; hidden children are left out.
        if (child->isVisible())
            QVERIFY2(dialog.rect().contains(QRect(child->mapTo(&dialog, QPoint()), child->size())),
                     qPrintable(child->metaObject()->className()));
    }
    // The exact comparison holds because the row stores the same float literal; a double 1.1 here
    // would never match.
    if (scale == 1.1f) {
        QVERIFY(dialog.PixmapLabel->pixmap(Qt::ReturnByValue).isNull());
        QVERIFY(dialog.OkButton->styleSheet().isEmpty());
    } else {
        QVERIFY(!dialog.PixmapLabel->pixmap(Qt::ReturnByValue).isNull());
        QVERIFY(dialog.OkButton->styleSheet().contains(QStringLiteral("img_MediumButtonActive.png")));
    }
}

void TestMonitorSmallMessage::onlyOkCloses()
{
    SmallMessageDlg dialog(nullptr);
    dialog.textEdit->setPlainText(QStringLiteral("No update available."));
    // exec() blocks until the box closes, so the key press and the click are queued beforehand and
    // run inside its event loop. Escape must leave the box visible; the click on OK then ends
    // exec() with Accepted.
    QTimer::singleShot(0, &dialog, [&dialog] {
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(dialog.isVisible());
        QTest::mouseClick(dialog.OkButton, Qt::LeftButton);
    });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
}

void TestMonitorSmallMessage::everyPictureDecodes_data()
{
    QTest::addColumn<float>("scale");
    QTest::newRow("96 dpi") << 1.0f;
    QTest::newRow("120 dpi") << 1.25f;
    QTest::newRow("144 dpi") << 1.5f;
}

void TestMonitorSmallMessage::everyPictureDecodes()
{
    QFETCH(float, scale);
    gMonitor.Scale = scale;
    const QString set = scale == 1.0f ? QStringLiteral("96-DPI") : scale == 1.25f ? QStringLiteral("120-DPI")
                                                                                    : QStringLiteral("144-DPI");
    QStringList paths;
    {
        // The scale has to be set before this dialog is built. Its list is copied out, so it
        // outlives the dialog.
        AboutDlg about;
        paths = about.PicturePaths;
    }
    for (const char *name : {"Healthwisp-16.png", "img_SelectRegion.png", "img_BlankTitle.png", "img_Line.png",
                             "img_MediumButtonActive.png"})
        paths << QStringLiteral(":/images/Resources/%1/%2").arg(set, QLatin1String(name));
    paths << QStringLiteral(":/images/Healthwisp-16.png") << QStringLiteral(":/images/img_SelectRegion.png");
    // At scale 1 these two pictures are expected directly under :/images, not in the 96-DPI
    // folder, so the paths built by the loop are taken out again. For the other sets the loop's
    // paths stay, and the two common ones are checked as well.
    paths.removeAll(QStringLiteral(":/images/Resources/96-DPI/Healthwisp-16.png"));
    paths.removeAll(QStringLiteral(":/images/Resources/96-DPI/img_SelectRegion.png"));
    QVERIFY(!paths.isEmpty());
    for (const QString &path : qAsConst(paths))
        QVERIFY2(!QImage(path).isNull(), qPrintable(path));
}

QTEST_MAIN(TestMonitorSmallMessage)
#include "tst_monitor_small_message.moc"
