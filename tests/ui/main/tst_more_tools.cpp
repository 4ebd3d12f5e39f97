// The More Tools panel: its tiles by product and language, its looks by
// theme and page, the closing stepped tick by tick, and starting a sibling
// program (with a fake launcher) from a real main window.
#include "MainTestSupport.h"

#include "core/StartupChoices.h"
#include "ui/main/MoreToolsWdgt.h"

#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QTranslator>

#include <memory>

namespace {

// Raises of a panel reach it as a ZOrderChange.
class RaiseWatch : public QObject
{
public:
    int raises = 0;

protected:
    // Only counts: returning false lets every event go on to the watched widget, so the raise
    // itself still takes place.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::ZOrderChange)
            ++raises;
        return false;
    }
};

// Closes the next modal dialog and keeps its texts.
QString CloseNextDialog()
{
    QString told;
    // Null when no modal widget is up or when it is not a QDialog. The text returned is then
    // empty, which the caller takes as "no dialog yet" and tries again.
    if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
        for (QTextEdit *text : dialog->findChildren<QTextEdit *>())
            told += text->toPlainText();
        // Ends the dialog's own event loop, so the code that opened it goes on.
        dialog->done(0);
    }
    return told;
}

// The panel as the main window's opening leaves it: full size, Close shown.
void OpenFully(MoreToolsWdgt *panel)
{
    // Closing shrinks both the panel and its frame down to nothing, so both sizes are set here.
    // That also lets a test open the same panel again after it has closed.
    panel->setFixedSize(500, 610);
    panel->OptionsFrame->setFixedSize(500, 610);
    panel->CloseButton->show();
    panel->show();
}

QColor Grey(const QLabel *label, QPalette::ColorGroup group)
{
    return label->palette().color(group, QPalette::WindowText);
}

} // namespace

// Each test builds its own panel through BuildOver(), over m_host or as a window of its own. Qt
// runs init() and cleanup() around each data row, so nothing carries over except m_env, which is
// made once and kept for the whole run.
class TestMoreTools : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void tiles_data();
    void tiles();
    void looks_data();
    void looks();
    void closingSteps();
    void newerRequestWins_data();
    void newerRequestWins();
    void startingASibling_data();
    void startingASibling();
    void driveMonitorInPhotoProduct();
    void pressesRaisePanels();
    void languageChange();
    void pictures();

private:
    MoreToolsWdgt *BuildOver(QWidget *host);

    // The order of these three matters: members are destroyed last to first, so the panel goes
    // before the host that may be its parent. The other way round the host would delete its child
    // and m_panel would delete it a second time.
    std::unique_ptr<MainWindowEnvironment> m_env;
    std::unique_ptr<QWidget> m_host;
    std::unique_ptr<MoreToolsWdgt> m_panel;
};

void TestMoreTools::init()
{
    if (!m_env)
        m_env = std::make_unique<MainWindowEnvironment>();
    // Tests change the edition, so each one starts again from the data product.
    m_env->UseEdition(ProductDataRecovery, 0, false);
    m_host = std::make_unique<QWidget>();
    m_host->setGeometry(100, 50, 1050, 690);
}

void TestMoreTools::cleanup()
{
    // Panel before host, as the panel may be the host's child and must not be deleted twice.
    m_panel.reset();
    m_host.reset();
    SetLanguageFlags(LanguageEN);
    // A test may have listed a widget that lived on its stack. The entry must not outlast the
    // test, or a later press would reach a dead widget.
    gApp.TopWindowList.clear();
    gApp.DialogParent = nullptr;
}

// Makes the panel that m_panel owns and returns a plain pointer to it. A second call in one test
// deletes the earlier panel, so pointers from before that call are no longer valid. With a null
// host the panel is a window of its own.
MoreToolsWdgt *TestMoreTools::BuildOver(QWidget *host)
{
    m_panel = std::make_unique<MoreToolsWdgt>(host);
    // A part of the host's window: shown while the host is.
    if (host)
        host->show();
    return m_panel.get();
}

void TestMoreTools::tiles_data()
{
    QTest::addColumn<int>("product");
    QTest::addColumn<int>("language");
    QTest::addColumn<QPoint>("driveMonitor"); // (-1, -1): hidden
    QTest::addColumn<QPoint>("photoRepair");
    QTest::addColumn<QPoint>("videoRepair");
    QTest::addColumn<QRect>("driveMonitorLabel");
    const QPoint hidden(-1, -1);
    QTest::newRow("data product") << int(ProductDataRecovery) << int(LanguageEN) << QPoint(10, 110)
                                  << QPoint(175, 110) << QPoint(340, 110) << QRect(18, 31, 110, 61);
    // Without the drive monitor the other two tiles each move one place left, a step of 165
    // pixels: 175 to 10 and 340 to 175. The label's geometry is expected even though its tile is
    // hidden.
    QTest::newRow("photo product") << int(ProductPhotoRecovery) << int(LanguageEN) << hidden << QPoint(10, 110)
                                   << QPoint(175, 110) << QRect(18, 31, 110, 61);
    // The German label is 20 pixels taller and starts 10 higher, so it keeps its middle: 31 + 61 /
    // 2 and 21 + 81 / 2 are both 61.5.
    QTest::newRow("data product, German") << int(ProductDataRecovery) << int(LanguageDE) << QPoint(10, 110)
                                          << QPoint(175, 110) << QPoint(340, 110) << QRect(18, 21, 110, 81);
    QTest::newRow("data product, French") << int(ProductDataRecovery) << int(LanguageFR) << QPoint(10, 110)
                                          << QPoint(175, 110) << QPoint(340, 110) << QRect(18, 31, 110, 61);
}

void TestMoreTools::tiles()
{
    QFETCH(int, product);
    QFETCH(int, language);
    QFETCH(QPoint, driveMonitor);
    QFETCH(QPoint, photoRepair);
    QFETCH(QPoint, videoRepair);
    QFETCH(QRect, driveMonitorLabel);
    // Edition and language are set before the panel is built, so the rows check the layout a new
    // panel has. A switch under a living panel is checked in languageChange().
    m_env->UseEdition(quint8(product), 0, false);
    SetLanguageFlags(language);
    MoreToolsWdgt *panel = BuildOver(nullptr);
    OpenFully(panel);
    // Gives a tile's position, or the table's (-1, -1) when the tile is hidden within the panel.
    // isVisibleTo() asks about the tile's own state, whether or not the panel itself is on screen.
    const auto place = [panel](QGroupBox *tile) {
        return tile->isVisibleTo(panel) ? tile->pos() : QPoint(-1, -1);
    };
    QCOMPARE(place(panel->DriveMonitorGroupBox), driveMonitor);
    QCOMPARE(place(panel->PhotoRepairGroupBox), photoRepair);
    QCOMPARE(place(panel->VideoRepairGroupBox), videoRepair);
    QCOMPARE(panel->DriveMonitorLabel->geometry(), driveMonitorLabel);
    QCOMPARE(panel->PhotoRepairGroupBox->size(), QSize(150, 151));
    QCOMPARE(panel->PhotoRepairButton->geometry(), QRect(9, 100, 130, 32));
    // The right edge is at 404 + 86 = 490, 10 pixels inside the panel's 500.
    QCOMPARE(panel->CloseButton->geometry(), QRect(404, 10, 86, 20));
    QCOMPARE(panel->label->text(), QStringLiteral("More Tools"));
    QCOMPARE(panel->label->font().pointSize(), 12);
    QCOMPARE(panel->VideoRepairButton->text(), QStringLiteral("Video Repair"));
    QVERIFY(panel->PhotoRepairLabel->text().contains(QLatin1String("Repair corrupt photos.")));
    // A part of the window it is given, not a window of its own.
    {
        // The window is declared first and so destroyed last; the part leaves its parent before
        // the parent deletes its children.
        QWidget window;
        MoreToolsWdgt part(&window);
        QVERIFY(!part.isWindow());
    }
}

void TestMoreTools::looks_data()
{
    QTest::addColumn<int>("theme");
    QTest::addColumn<int>("page");
    QTest::addColumn<QStringList>("colours"); // panel top, bottom, tile top, bottom; empty: left as it was
    QTest::addColumn<int>("grey");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("buttonText");
    QTest::newRow("Dark") << int(ThemeDark) << 4 << QStringList{"#343434", "#141414", "#4A4A4A", "#202020"} << 255
                          << "Dark" << "#FFFFFF";
    QTest::newRow("Light") << int(ThemeLight) << 28 << QStringList{"#F2F2F2", "#D9D9D9", "#F2F2F2", "#C4C4C4"} << 80
                           << "Light" << "#000000";
    QTest::newRow("Vibrant, What To Recover")
        << int(ThemeVibrant) << 1 << QStringList{"#614877", "#2F3262", "#6A5E8E", "#54507E"} << 255 << "Rainbow"
        << "#FFFFFF";
    QTest::newRow("Vibrant, Find File by Hash")
        << int(ThemeVibrant) << 27 << QStringList{"#1E659B", "#002947", "#2478B7", "#003B68"} << 255 << "Rainbow"
        << "#FFFFFF";
    QTest::newRow("Vibrant, evidence drives")
        << int(ThemeVibrant) << 23 << QStringList{"#6E493F", "#2C4747", "#8A5C4E", "#324340"} << 255 << "Rainbow"
        << "#FFFFFF";
    // No colours for this page: the panel must keep those of the page applied before it.
    QTest::newRow("Vibrant, scan result page") << int(ThemeVibrant) << 9 << QStringList() << 255 << "Rainbow"
                                               << "#FFFFFF";
}

void TestMoreTools::looks()
{
    QFETCH(int, theme);
    QFETCH(int, page);
    QFETCH(QStringList, colours);
    QFETCH(int, grey);
    QFETCH(QString, folder);
    QFETCH(QString, buttonText);
    gApp.Theme = quint8(theme);
    MoreToolsWdgt *panel = BuildOver(nullptr);
    // A page with colours of its own first, then the page of the row.
    panel->ApplyPageBackground(PageGeneral);
    // Taken after the General page's colours are set, so an empty row can show that the second
    // page changed neither sheet.
    const QString before = panel->OptionsFrame->styleSheet();
    const QString tileBefore = panel->VideoRepairGroupBox->styleSheet();
    panel->ApplyPageBackground(page);
    panel->ApplyThemePalette();
    if (colours.isEmpty()) {
        QCOMPARE(panel->OptionsFrame->styleSheet(), before);
        QCOMPARE(panel->VideoRepairGroupBox->styleSheet(), tileBefore);
    } else {
        // For the Dark row this looks for "stop:0 #343434, stop:1 #141414" in the frame's sheet.
        // The tiles use the second pair of colours in the same form.
        QVERIFY(panel->OptionsFrame->styleSheet().contains(
            QStringLiteral("stop:0 %1, stop:1 %2").arg(colours[0], colours[1])));
        for (QGroupBox *tile : {panel->DriveMonitorGroupBox, panel->PhotoRepairGroupBox, panel->VideoRepairGroupBox})
            QVERIFY(tile->styleSheet().contains(QStringLiteral("stop:0 %1, stop:1 %2").arg(colours[2], colours[3])));
        // Qt takes the sheets: the panel shows its top colour above the
        // tiles and the tiles their own.
        OpenFully(panel);
        QVERIFY(QTest::qWaitForWindowExposed(panel));
        const QImage image = panel->grab().toImage();
        // The middle of the second pixel row. Over 610 rows the gradient has hardly moved there,
        // so the colour can be compared exactly.
        QCOMPARE(image.pixelColor(250, 1), QColor(colours[0]));
        // One row below the tiles' top edge at 110. A tile's gradient runs over only 151 rows, in
        // the Dark theme from red 74 to 32, or about 0.28 a row, so the red is compared within 3.
        const QColor tileTop = image.pixelColor(panel->PhotoRepairGroupBox->geometry().center().x(), 111);
        QVERIFY2(qAbs(tileTop.red() - QColor(colours[2]).red()) <= 3, qPrintable(tileTop.name()));
    }
    for (QLabel *label : {panel->label, panel->DriveMonitorLabel, panel->PhotoRepairLabel, panel->VideoRepairLabel}) {
        // The same grey in all three groups: the text must not change colour when the window loses
        // focus or the label is disabled.
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            QCOMPARE(Grey(label, group), QColor(grey, grey, grey));
    }
    panel->ApplyButtonStyles();
    const QString tool = panel->PhotoRepairButton->styleSheet();
    QVERIFY(tool.contains(QStringLiteral("border-image: url(:/images/Res/%1/img_Button.png);color:%2").arg(folder, buttonText)));
    const QString close = panel->CloseButton->styleSheet();
    QVERIFY(close.contains(QStringLiteral("url(:/images/Res/%1/img_BackPage.png)").arg(folder)));
    QVERIFY(close.contains(QStringLiteral("hover{border-image: url(:/images/Res/%1/img_BackPageHover.png)").arg(folder)));
}

void TestMoreTools::closingSteps()
{
    fakes::FakeCompanionLauncher launcher;
    platform::ScopedCompanions useLauncher(&launcher);
    MoreToolsWdgt *panel = BuildOver(m_host.get());
    OpenFully(panel);
    // No event loop runs from here until the panel has closed, so a timer cannot fire and only the
    // ticks called by hand move the panel.
    panel->OnClose();
    QVERIFY(panel->IsClosing());
    QCOMPARE(panel->PendingRequest(), int(MoreToolsCloseOnly));
    // The ticks one by one: 50 pixels off each side, the right edge 10
    // pixels inside the host's, the top 10 pixels below its top (in the
    // host's coordinates: the panel is a part of it).
    const int anchor = m_host->width();
    for (int tick = 1; tick <= 12; ++tick) {
        panel->OnOptionsTimer();
        // The width reaches 0 at tick 10 and stays there, while the height goes on from 110 to 10
        // at tick 12.
        const int width = qMax(500 - 50 * tick, 0);
        const int height = 610 - 50 * tick;
        QCOMPARE(panel->size(), QSize(width, height));
        QCOMPARE(panel->OptionsFrame->size(), QSize(width, height));
        // The right edge stays put while the panel shrinks. At tick 1 the width is 450 and x is
        // 1050 - 450 - 10 = 590; at tick 10 x is 1040.
        QCOMPARE(panel->pos(), QPoint(anchor - width - 10, 10));
        // Still shown even at width 0: isVisible() tells whether the widget is hidden, not whether
        // it has an area.
        QVERIFY(panel->isVisible());
        if (tick == 10)
            QCOMPARE(panel->width(), 0);
    }
    // A thirteenth step would take the height from 10 to -40, so this tick ends the closing: the
    // panel hides, at size 0 by 0.
    panel->OnOptionsTimer();
    QVERIFY(!panel->isVisible());
    QVERIFY(!panel->IsClosing());
    QCOMPARE(panel->size(), QSize(0, 0));
    QCOMPARE(panel->pos(), QPoint(anchor - 10, 10));
    QCOMPARE(launcher.launches.size(), size_t(0));

    // The real timer closes it the same way, in about 130 ms.
    OpenFully(panel);
    QTest::mouseClick(panel->CloseButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!panel->isVisible(), 2000);
    QVERIFY(!panel->IsClosing());
    QCOMPARE(launcher.launches.size(), size_t(0));
}

void TestMoreTools::newerRequestWins_data()
{
    QTest::addColumn<bool>("toolFirst");
    QTest::addColumn<int>("launches");
    QTest::newRow("photo repair, then close") << true << 0;
    QTest::newRow("close, then photo repair") << false << 1;
}

// Makes one request, lets five ticks pass, then makes the other. Only the second may count: a
// Close drops the pending start, and a start replaces a pending Close.
void TestMoreTools::newerRequestWins()
{
    QFETCH(bool, toolFirst);
    QFETCH(int, launches);
    QTemporaryDir appDir;
    fakes::FakePlatformPaths paths;
    paths.applicationDir = appDir.path();
    platform::ScopedPaths usePaths(&paths);
    fakes::FakeCompanionLauncher launcher;
    platform::ScopedCompanions useLauncher(&launcher);
    gApp.PhotoRepairExe = QStringLiteral("Mendolith.exe");
    // The current folder belongs to the whole process, so it is remembered here and set again once
    // the panel has closed.
    const QString folder = QDir::currentPath();
    MoreToolsWdgt *panel = BuildOver(m_host.get());
    OpenFully(panel);
    if (toolFirst)
        panel->OnPhotoRepair();
    else
        panel->OnClose();
    for (int tick = 0; tick < 5; ++tick)
        panel->OnOptionsTimer();
    // 610 - 5 * 50.
    QCOMPARE(panel->height(), 360);
    // The second request starts again from the full size.
    if (toolFirst)
        panel->OnClose();
    else
        panel->OnPhotoRepair();
    QCOMPARE(panel->ClosingSize(), QSize(500, 610));
    // A closing that went on from 360 would end at the eighth tick. Being visible after twelve
    // shows that it began again from 610.
    for (int tick = 0; tick < 12; ++tick)
        panel->OnOptionsTimer();
    QVERIFY(panel->isVisible());
    panel->OnOptionsTimer();
    QVERIFY(!panel->isVisible());
    QDir::setCurrent(folder);
    QCOMPARE(int(launcher.launches.size()), launches);
    QCOMPARE(panel->PendingRequest(), int(MoreToolsNoRequest));
}

void TestMoreTools::startingASibling_data()
{
    QTest::addColumn<bool>("starts");
    QTest::newRow("the sibling starts") << true;
    QTest::newRow("the sibling is missing") << false;
}

// Clicks the tile in a real main window and runs the application's event loop until the program
// quits or the time limit ends it. The exit code tells the two apart: 0 for a quit after a start,
// 99 for the limit.
void TestMoreTools::startingASibling()
{
    QFETCH(bool, starts);
    QTemporaryDir appDir;
    fakes::FakePlatformPaths paths;
    paths.applicationDir = appDir.path();
    platform::ScopedPaths usePaths(&paths);
    fakes::FakeCompanionLauncher launcher;
    launcher.startSucceeds = starts;
    platform::ScopedCompanions useLauncher(&launcher);
    const QString folder = QDir::currentPath();

    auto *window = new MainWindow;
    gApp.PhotoRepairExe = QStringLiteral("Mendolith.exe");
    window->show();
    MoreToolsWdgt *panel = window->MoreToolsPanel;
    OpenFully(panel);
    QString told;
    bool hiddenWhileStarting = false;
    QTimer watch;
    // Looks every 5 ms for the failure notice. A modal dialog runs an event loop of its own in
    // which this timer still fires; without it the dialog would wait for a user. Once a text has
    // been caught, no further dialog is closed.
    connect(&watch, &QTimer::timeout, [&] {
        if (!launcher.launches.empty() && told.isEmpty())
            told = CloseNextDialog();
    });
    watch.start(5);
    // The click only begins the closing. The launch follows from the event loop below, after the
    // panel's last tick.
    QTest::mouseClick(panel->PhotoRepairButton, Qt::LeftButton);
    // The program's event loop ends with 0 once the sibling has started;
    // it goes on when the sibling has not. (The application's own loop: it
    // alone resets the quit request after it returns.)
    QTimer timeout;
    timeout.setSingleShot(true);
    connect(&timeout, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    // When the sibling starts, 5 seconds is just a limit for a hanging test. When it is missing
    // the loop has no end of its own, so this timer always ends it; 600 ms leaves room for the
    // closing of about 130 ms and the notice.
    timeout.start(starts ? 5000 : 600);
    const int code = QCoreApplication::exec();
    timeout.stop();
    // Read right after the loop, before anything else can show or hide the window.
    hiddenWhileStarting = !window->isVisible();
    watch.stop();
    // Set back before the checks: a failing QCOMPARE returns from the test at once and would skip
    // it.
    QDir::setCurrent(folder);

    QCOMPARE(launcher.launches.size(), size_t(1));
    // The program is looked for in the application's folder, and the name set above has lost its
    // ".exe".
    QCOMPARE(launcher.launches[0].program, appDir.path() + QStringLiteral("/Mendolith"));
    QCOMPARE(launcher.launches[0].workingDir, appDir.path());
    QVERIFY(!panel->isVisible());
    if (starts) {
        QCOMPARE(code, 0);
        QVERIFY(hiddenWhileStarting);
        QVERIFY(told.isEmpty());
    } else {
        QCOMPARE(code, 99);
        // After a failed start the user has the main window again, while the panel stays closed.
        QVERIFY(window->isVisible());
        QVERIFY2(told.contains(QLatin1String("Photo Repair could not be started")), qPrintable(told));
    }
    MainWindowEnvironment::Forget(window);
}

// Calls the slot directly, since the photo product hides the tile. There it must do nothing. The
// same panel then obeys after the edition changes, so the product is looked up at each call and
// not kept from construction.
void TestMoreTools::driveMonitorInPhotoProduct()
{
    fakes::FakeCompanionLauncher launcher;
    platform::ScopedCompanions useLauncher(&launcher);
    m_env->UseEdition(ProductPhotoRecovery, 0, false);
    MoreToolsWdgt *panel = BuildOver(m_host.get());
    OpenFully(panel);
    panel->OnDriveMonitor();
    QVERIFY(!panel->IsClosing());
    QCOMPARE(panel->PendingRequest(), int(MoreToolsNoRequest));
    QVERIFY(panel->isVisible());
    // The data product's drive monitor closes the panel first.
    m_env->UseEdition(ProductDataRecovery, 0, false);
    panel->OnDriveMonitor();
    QVERIFY(panel->IsClosing());
    QCOMPARE(panel->PendingRequest(), int(CompanionDriveMonitor));
}

// A press on one of the panel's buttons raises the listed windows, depending on the mouse button:
// the right one on a tool button does, the middle one on Close does not. Neither begins the
// closing. The keys sent afterwards go to the panel itself.
void TestMoreTools::pressesRaisePanels()
{
    MoreToolsWdgt *panel = BuildOver(nullptr);
    OpenFully(panel);
    QWidget other;
    other.show();
    gApp.TopWindowList.append({&other, QPoint()});
    RaiseWatch watch;
    // Installed only after the window is shown, so showing it does not count as a raise.
    other.installEventFilter(&watch);
    QTest::mousePress(panel->VideoRepairButton, Qt::RightButton);
    QCOMPARE(watch.raises, 1);
    QTest::mousePress(panel->CloseButton, Qt::MiddleButton);
    QCOMPARE(watch.raises, 1);
    QVERIFY(!panel->IsClosing());
    // A new event starts out accepted, so finding it not accepted shows that the panel passed
    // Space on.
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    QApplication::sendEvent(panel, &space);
    QVERIFY(!space.isAccepted());
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Enter, Qt::NoModifier);
    // Cleared first for the opposite reason: the flag can then be set only by the panel taking the
    // key.
    enter.ignore();
    QApplication::sendEvent(panel, &enter);
    QVERIFY(enter.isAccepted());
}

void TestMoreTools::languageChange()
{
    MoreToolsWdgt *panel = BuildOver(nullptr);
    QTranslator german;
    QVERIFY(german.load(qEnvironmentVariable("SX_PANELS_TRANSLATION")));
    // The flag goes before the translator. Installing it brings the panel a LanguageChange event,
    // and the label geometry checked below depends on the language the flags give at that time.
    SetLanguageFlags(LanguageDE);
    QCoreApplication::installTranslator(&german);
    // The change reaches widgets through posted events, so the texts are compared only after these
    // have been delivered.
    QCoreApplication::processEvents();
    QCOMPARE(panel->label->text(), QStringLiteral("Weitere Werkzeuge"));
    QCOMPARE(panel->CloseButton->text(), QStringLiteral("Schließen"));
    QCOMPARE(panel->DriveMonitorButton->text(), QStringLiteral("Laufwerksmonitor"));
    QVERIFY(panel->VideoRepairLabel->text().contains(QStringLiteral("Beschädigte Videos reparieren.")));
    QCOMPARE(panel->DriveMonitorLabel->geometry(), QRect(18, 21, 110, 81));
    QCOMPARE(panel->VideoRepairGroupBox->pos(), QPoint(340, 110));
    // The same order on the way back, so the label returns to its English height along with the
    // texts.
    SetLanguageFlags(LanguageEN);
    QCoreApplication::removeTranslator(&german);
    QCoreApplication::processEvents();
    QCOMPARE(panel->label->text(), QStringLiteral("More Tools"));
    QCOMPARE(panel->DriveMonitorLabel->geometry(), QRect(18, 31, 110, 61));
}

// Compares no pixels; it fails only if a panel is never exposed. It keeps one picture per theme
// for looking at, each from a new panel built after the theme is set.
void TestMoreTools::pictures()
{
    for (const quint8 theme : {ThemeVibrant, ThemeDark, ThemeLight}) {
        gApp.Theme = theme;
        MoreToolsWdgt *panel = BuildOver(nullptr);
        panel->ApplyPageBackground(PageWhatToRecover);
        OpenFully(panel);
        QVERIFY(QTest::qWaitForWindowExposed(panel));
        KeepPicture(panel->grab().toImage(), QStringLiteral("more_tools_%1").arg(theme));
    }
}

QTEST_MAIN(TestMoreTools)
#include "tst_more_tools.moc"
