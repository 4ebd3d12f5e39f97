// The drive monitor's main window around its long jobs and its way out: the
// stop and leave questions with worker doubles that hold the disk task, the
// closing rules, the language switch on real INI stores and lrelease-built
// catalogues with the notifier's restart, the help addresses, the update
// guard, the start of a sibling program, and every connection of the
// window reaching its slot.
#include "drive_monitor/mainwindow/MainWindow.h"

#include "drive_monitor/AboutDlg.h"
#include "drive_monitor/MonitorStartup.h"
#include "drive_monitor/MonitorState.h"
#include "drive_monitor/app/HoverButtons.h"
#include "drive_monitor/app/QuestionWidgets.h"
#include "drive_monitor/app/SmallMessageDlg.h"
#include "drive_monitor/mainwindow/LanguageSwitch.h"
#include "drive_monitor/mainwindow/PendingPages.h"
#include "drive_monitor/mainwindow/SmartStatus.h"
#include "update/UpdateChecker.h"
#include "drive_monitor/tasks/ThreadDriveClone.h"
#include "platform/CompanionLauncher.h"
#include "platform/FontSubstitutes.h"
#include "platform/LinkOpener.h"
#include "platform/ProcessList.h"

#include "CatalogueFile.h"
#include "FakeDesktop.h"
#include "FakePlatform.h"
#include "ManualPages.h"
#include "MonitorWindowMachine.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QRadioButton>
#include <QSettings>
#include <QTextEdit>
#include <QThread>
#include <QTreeWidget>
#include <QtTest>

#include <atomic>
#include <functional>

namespace {

// A scan or clone worker: holds DiskTaskRunning from its start, adds bad
// sectors as a scan does, and runs until released or, when it honours
// stops, until a stop is asked for; it clears DiskTaskRunning at its end.
class HeldWorker : public QThread
{
public:
    // With honoursStop false the worker ignores stop requests and ends through Release() alone.
    // closing() needs that: its job must stay on however the window reacts to the close.
    explicit HeldWorker(bool honoursStop = true) : m_honoursStop(honoursStop) {}
    ~HeldWorker() override
    {
        // Release() has to come before wait(): a worker still in its loop would otherwise leave
        // wait() blocked. Both belong in this destructor rather than the base's, because run()
        // reads this class's members until it returns.
        Release();
        wait();
    }
    // Callable from the test's thread while run() polls the flag, and harmless when repeated: the
    // tests release by hand and the destructor does so again.
    void Release() { m_release = true; }
    // Starts it and returns once it holds the task.
    bool StartHeld()
    {
        // Waits for m_holding, not for isRunning(), since a started thread may not have reached
        // its first line yet. A false return means the wait timed out. m_holding is not reset, so
        // one object serves for one start.
        start();
        return QTest::qWaitFor([this] { return m_holding.load(); });
    }

protected:
    void run() override
    {
        // The old request goes first, or the loop below could end at its first test. m_holding is
        // set last, so once StartHeld() returns true the task flag is up and a stop requested from
        // then on can't be wiped out by this line.
        gMonitor.DiskTaskStopRequested = false;
        gMonitor.DiskTaskRunning = true;
        m_holding = true;
        qint64 sector = 0;
        // A release ends the loop in both modes; a stop request counts only with m_honoursStop.
        // The two conditions are looked at on each turn, so a stop takes effect without an event
        // loop in this thread.
        while (!m_release && !(m_honoursStop && gMonitor.DiskTaskStopRequested)) {
            // Appends sectors 0 to 63 and then just holds the task, so the list stays small
            // however long the test takes. A window that empties the list while the worker still
            // runs risks finding entries in it again.
            if (sector < 64)
                gMonitor.BadSectors.Append(sector++);
            QThread::yieldCurrentThread();
        }
        // The flag falls on both ways out of the loop. A window may have cleared it earlier, as a
        // confirmed stop does, while this thread is still on its way here.
        gMonitor.DiskTaskRunning = false;
    }

private:
    // Written before the thread starts and only read afterwards, so it needs no atomic. The two
    // flags below are written by one thread and read by the other while both run.
    bool m_honoursStop;
    std::atomic<bool> m_release{false};
    std::atomic<bool> m_holding{false};
};

// Runs `action`, which opens a modal small message, reads the message and
// closes it with OK. Empty when none opened.
QString AnswerSmallMessage(const std::function<void()> &action)
{
    // A modal message keeps action() from returning, so the answer has to come from inside its
    // event loop: a 5 ms timer looks through the top-level widgets there. If several messages open
    // in turn, the text of the last one is returned.
    QString text;
    QTimer poll;
    poll.setInterval(5);
    // The captures are references to locals of this function. That holds because poll is a local
    // too, and its connection goes with it on return.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<SmallMessageDlg *>(top);
            // The isModal() test keeps this helper off the "not available yet" messages, which are
            // non-modal and belong to TakeNotAvailableMessages().
            if (dialog && dialog->isVisible() && dialog->isModal()) {
                // Read before the click, since OK closes the message and its contents need not
                // outlast that.
                text = dialog->textEdit->toPlainText().trimmed();
                dialog->OkButton->click();
            }
        }
    });
    // Has to run before action(): a start placed after it would be reached only once the message
    // had been closed by someone else.
    poll.start();
    action();
    poll.stop();
    return text;
}

// The non-modal "not available yet" messages that are open; closes them.
int TakeNotAvailableMessages()
{
    // The count tells a caller how many were open; the callers here use the call just to clear the
    // screen. The match is on the whole text, so a non-modal message that says something else
    // stays open.
    int shown = 0;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<SmallMessageDlg *>(top);
        if (dialog && dialog->isVisible() && !dialog->isModal()
            && dialog->textEdit->toPlainText() == NotAvailableYetText()) {
            ++shown;
            dialog->close();
        }
    }
    return shown;
}

// Joins heading and both lines into one string, such as "Scan Disk|Disk scan running.|Please halt
// the scan process to exit.". One comparison then covers the three labels and whether the window
// is up.
QString InfoTexts(const InfoDialogClass *info)
{
    // A hidden window may still hold the texts of an earlier message, so its labels are not read;
    // "" stands for "no message shown".
    if (!info->isVisible())
        return QString();
    return info->HeaderLabel->text() + QLatin1Char('|') + info->label->text() + QLatin1Char('|')
           + info->label_2->text();
}

// Compares the position with the exact centre in whole pixels. A 400 wide widget over a 900 wide
// window at x 100 has to stand at 100 + (900 - 400) / 2 = 350. Odd differences are cut, not
// rounded, as integer division does.
bool CentredOn(const QWidget *widget, const QWidget &window)
{
    const QRect g = window.geometry();
    return widget->pos() == QPoint(g.x() + (g.width() - widget->width()) / 2, g.y() + (g.height() - widget->height()) / 2);
}

// Chooses the settings' language entry of `language` and lets the windows
// take the language change the new translators bring.
void ChooseLanguage(MainWindow &window, int language)
{
    // The number is the entry's place in the settings' list: the tests use 0 for English, 5 for
    // Japanese, 9 for Brazilian Portuguese and 10 for Hindi. at() requires it to lie within the
    // list.
    window.m_pSettings->LanguageEntries.at(language)->trigger();
    // Qt posts the language change rather than delivering it at once, so without this line the
    // labels would still show the old language when the test reads them. Posted events of other
    // types stay in the queue.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
}

// Returns void because QVERIFY leaves the function it stands in with a bare return.
void ShowWindow(MainWindow &window)
{
    // The tests that compare positions and visibility need a window that is really on the screen,
    // so this waits until it has been exposed and not merely asked to show.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
}

} // namespace

// The tests share the global gMonitor and static hooks of MainWindow and Settings. init()
// therefore sets a known state before each data row and cleanup() takes hooks away after it; a
// test that changes further global state puts it back itself.
class TestMonitorWindowTasks : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the tests. If a check in here fails, QtTest runs none of them.
    void initTestCase()
    {
        // Without a valid folder the INI stores would have no place of their own, so this is
        // settled before the path goes into the environment.
        QVERIFY(m_config.isValid());
        // Every store of this run, INI ones included, lies in the test's folder.
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
        InitMonitorPictures();
        platform::InstallFontSubstitutes();
        gMonitor.SettingsRegPath = MonitorProductKeyPath();
        // Both hooks become counters. A confirmed exit therefore adds to m_quits while the process
        // and the window live on, and the test can look at what is left on the screen.
        MainWindow::ReleaseKeepAwake = [this] { ++m_keepAwakeReleases; };
        MainWindow::QuitProgram = [this] { ++m_quits; };
    }
    // QtTest calls this before each data row, not just before each test function, so a row may
    // leave flags, list and counters as it likes.
    void init()
    {
        gMonitor.Scale = 1.0f;
        gMonitor.LaunchArgument.clear();
        gMonitor.SetLanguage(QStringLiteral("EN"));
        gMonitor.SurfaceScanActive = gMonitor.SelfTestStarted = gMonitor.SelfTestPanelShown = false;
        gMonitor.SurfaceScanSelected = gMonitor.BackTestRequested = false;
        gMonitor.SelfTestRunning = gMonitor.SelfTestStopPending = gMonitor.ManualUpdateCheck = false;
        gMonitor.DiskTaskRunning = gMonitor.DiskTaskStopRequested = false;
        gMonitor.BadSectors.Clear();
        // Starting from zero lets the rows state plain totals, such as one quit or no release at
        // all.
        m_keepAwakeReleases = m_quits = 0;
    }
    // Also runs when a check has made the test return early, so whatever has to go in that case
    // belongs here and not at a test's end.
    void cleanup()
    {
        TakeNotAvailableMessages();
        // updateCheck() installs a factory that captures its own locals by reference. It must not
        // be callable once that function has returned.
        Settings::UpdateCheckerFactory = nullptr;
        MainWindow::UpdateCheckerFactory = nullptr;
    }
    // The language tests release their translators themselves; this covers one that returned early
    // on a failed check.
    void cleanupTestCase()
    {
        ReleaseMonitorTranslators();
        gMonitor.SetLanguage(QStringLiteral("EN"));
    }

    // QtTest finds the rows of a test in the slot of the same name with _data added, and runs the
    // tests in the order declared here.
    void stopAndLeave_data();
    void stopAndLeave();
    void stopReachesTheWorker();
    void closing_data();
    void closing();
    void toolRow_data();
    void toolRow();
    void languageSwitch();
    void languageWithoutCatalogues();
    void notifierRestart_data();
    void notifierRestart();
    void help_data();
    void help();
    void updateCheck();
    void launch();
    void wiring_data();
    void wiring();

private:
    // A member, so the folder exists as long as the test object: XDG_CONFIG_HOME points into it
    // for the whole run, and languageSwitch() reads the INI files back from it.
    QTemporaryDir m_config;
    // Raised by the hooks set in initTestCase() and zeroed in init().
    int m_keepAwakeReleases = 0;
    int m_quits = 0;
};

// ---------------------------------------------------------------------------
// Stop and leave

void TestMonitorWindowTasks::stopAndLeave_data()
{
    // The rows below stream their values in exactly this order of columns and with these types. A
    // new column needs a value in each row and a QFETCH in the test.
    QTest::addColumn<QString>("page");    // where the job is
    QTest::addColumn<QString>("job");     // "scan", "clone", "results" (a scan that ended), "selftest"
    // Comma-separated and played from left to right. "smart,yes,partition" presses SMART Status,
    // confirms the question and then presses Disk Partition.
    QTest::addColumn<QString>("steps");   // "stop", "selftest", "yes", "no", a page, "back", "switchyes"
    // The navigation button that ends up held down, as DownButtons() names it; "visible" is the
    // page shown at the end.
    QTest::addColumn<QString>("down");
    QTest::addColumn<QString>("visible");
    QTest::addColumn<QString>("heading"); // of the stop question
    QTest::addColumn<bool>("running");    // DiskTaskRunning afterwards
    QTest::addColumn<bool>("stopRequest");
    // A confirmed stop of a scan or clone counts nothing here; the one abort in the table comes
    // from a "yes" to the self-test's own question.
    QTest::addColumn<int>("aborts");      // StopConfirm's self-test aborts
    QTest::addColumn<bool>("jobFlags");   // SurfaceScanActive or SelfTestStarted afterwards
    QTest::addColumn<QString>("bottom");

    const QString scanPage = QStringLiteral("ScanDisk");
    const QString clonePage = QStringLiteral("CloneDisk");
    const QString scanBar = QStringLiteral("ScanButton");
    // Reads as: start on Scan Disk with a held scan, press Stop, answer No. The button and page
    // stay, the heading is "Stop Scan", the task still runs, no stop is requested, no abort is
    // sent and the job flag is still up.
    QTest::newRow("scan, stop, No") << "scan" << "scan" << "stop,no" << "scan" << scanPage << "Stop Scan" << true
                                    << false << 0 << true << scanBar;
    QTest::newRow("scan, stop, Yes") << "scan" << "scan" << "stop,yes" << "scan" << scanPage << "Stop Scan" << false
                                     << true << 0 << true << scanBar;
    QTest::newRow("clone, stop, No") << "clone" << "clone" << "stop,no" << "clone" << clonePage << "Stop Clone"
                                     << true << false << 0 << false << "CloneButton";
    QTest::newRow("clone, stop, Yes") << "clone" << "clone" << "stop,yes" << "clone" << clonePage << "Stop Clone"
                                      << false << true << 0 << false << "CloneButton";
    // A self-test has no worker here, so DiskTaskRunning is false from the start. The heading is
    // empty because the step shows the question directly, without the Stop button that fills it.
    // Yes sends one abort and also raises the stop request.
    QTest::newRow("self-test, stop, Yes") << "scan" << "selftest" << "selftest,yes" << "scan" << scanPage << ""
                                          << false << true << 1 << true << scanBar;
    QTest::newRow("self-test, stop, No") << "scan" << "selftest" << "selftest,no" << "scan" << scanPage << "" << false
                                         << false << 0 << true << scanBar;
    // The self-test's question is answered once: a later scan stop sends
    // no abort to the disk.
    QTest::newRow("self-test Yes, then a scan stop Yes")
        << "scan" << "scan" << "selftest,yes,stop,yes" << "scan" << scanPage << "Stop Scan" << false << true << 1
        << true << scanBar;
    QTest::newRow("self-test No, then a scan stop Yes")
        << "scan" << "scan" << "selftest,no,stop,yes" << "scan" << scanPage << "Stop Scan" << false << true << 0
        << true << scanBar;
    // No leaves the window as it was: the scan page stays, with its button down and the job flag
    // still set.
    QTest::newRow("after a scan, leave for SMART, No") << "scan" << "results" << "smart,no" << "scan" << scanPage << ""
                                                       << false << false << 0 << true << scanBar;
    // Yes completes the press that raised the question: the SMART page opens, the job flag falls
    // and the bottom bar changes to that page's buttons.
    QTest::newRow("after a scan, leave for SMART, Yes")
        << "scan" << "results" << "smart,yes" << "smart" << "SmartStatus" << "" << false << false << 0 << false
        << "ReportSaveButton,ScreenshotButton";
    QTest::newRow("after a scan, leave for Clone Disk, Yes")
        << "scan" << "results" << "clone,yes" << "clone" << clonePage << "" << false << false << 0 << false
        << "CloneButton";
    // The job still runs when the user leaves, so besides the switch a stop request is expected.
    // In the rows for a finished scan that request stays false.
    QTest::newRow("during a scan, leave for Disk Status, Yes")
        << "scan" << "scan" << "disk,yes" << "disk" << "DiskStatus" << "" << false << true << 0 << false << "";
    // Back and a second press of Scan Disk ask the same question although the page stays Scan
    // Disk. Yes only drops the finished self-test, so the job flag goes from true to false.
    QTest::newRow("after a self-test, Back, Yes") << "scan" << "selftest" << "back,yes" << "scan" << scanPage << ""
                                                  << false << false << 0 << false << scanBar;
    QTest::newRow("after a self-test, Scan Disk again, Yes")
        << "scan" << "selftest" << "scan,yes" << "scan" << scanPage << "" << false << false << 0 << false << scanBar;
    // Presses the question's Yes with no navigation pending. There is nowhere to switch to, so
    // page and job flag stay, but the results are still dropped, as the checks at the end of the
    // test show.
    QTest::newRow("Yes without a target") << "scan" << "results" << "switchyes" << "scan" << scanPage << "" << false
                                          << false << 0 << true << scanBar;
    // The third step has no answer after it: once the results are gone, Disk Partition has to open
    // without a further question.
    QTest::newRow("after the leave, the next press switches")
        << "scan" << "results" << "smart,yes,partition" << "partition" << "DiskPartition" << "" << false << false << 0
        << false << "";
}

void TestMonitorWindowTasks::stopAndLeave()
{
    QFETCH(QString, page);
    QFETCH(QString, job);
    QFETCH(QString, steps);
    QFETCH(QString, down);
    QFETCH(QString, visible);
    QFETCH(QString, heading);
    QFETCH(bool, running);
    QFETCH(bool, stopRequest);
    QFETCH(int, aborts);
    QFETCH(bool, jobFlags);
    QFETCH(QString, bottom);

    // Declared before the window, so it is destroyed after it. The worker below comes last and is
    // therefore ended first, while the window that points to it still exists.
    Machine machine;
    MainWindow window;
    ShowWindow(window);
    ClickNavigation(window, page);
    HeldWorker worker;
    if (job == QLatin1String("scan") || job == QLatin1String("clone")) {
        // The worker must hold the task before the window learns of it. The conditional then picks
        // which of the two pointers is set, so a scan leaves CloneWorker alone and a clone leaves
        // ScanWorker alone.
        QVERIFY(worker.StartHeld());
        (job == QLatin1String("scan") ? window.ScanWorker : window.CloneWorker) = &worker;
    }
    // "results" sets the flag without a worker: the state after a scan has ended but its findings
    // are still on the page.
    if (job == QLatin1String("scan") || job == QLatin1String("results"))
        gMonitor.SurfaceScanActive = true;
    if (job == QLatin1String("selftest"))
        gMonitor.SelfTestStarted = true;
    // Leaves marks that a later clearing has to remove: a bad sector, a tick count and a remaining
    // time. Without them the checks for zero and for empty labels would pass even if nothing had
    // been cleared.
    gMonitor.BadSectors.Append(7);
    gMonitor.ScanTicks = 12;
    window.m_pScanDisk->RemTimeValLbl->setText(QStringLiteral("00:10:00"));
    // Emptied so that a heading found at the end was set during the steps. Rows that don't use the
    // Stop button expect "".
    window.m_pStopConfirm->HeaderLabel->clear();

    for (const QString &step : steps.split(QLatin1Char(','))) {
        if (step == QLatin1String("stop")) {
            // The click returns while the question is still open, so the answer can be a step of
            // its own.
            window.StopButton->click();
            QVERIFY(window.m_pStopConfirm->isVisible());
            QVERIFY(CentredOn(window.m_pStopConfirm, window));
        } else if (step == QLatin1String("selftest")) {
            // As the self-test view's Stop opens the question.
            gMonitor.SelfTestStopPending = true;
            window.m_pStopConfirm->show();
        } else if (step == QLatin1String("yes") || step == QLatin1String("no")) {
            // One step serves both questions. The stop question is answered if it is up; otherwise
            // the leave question has to be, and a missing question fails the row instead of
            // passing unnoticed.
            const bool yes = step == QLatin1String("yes");
            if (window.m_pStopConfirm->isVisible())
                (yes ? window.m_pStopConfirm->YesButton : window.m_pStopConfirm->NoButton)->click();
            else {
                QVERIFY(window.m_pScanSwitch->isVisible());
                QVERIFY(CentredOn(window.m_pScanSwitch, window));
                (yes ? window.m_pScanSwitch->YesButton : window.m_pScanSwitch->NoButton)->click();
            }
        } else if (step == QLatin1String("switchyes")) {
            // click() works on a button that is not on the screen, so this reaches the slot
            // without the question having been opened.
            window.m_pScanSwitch->YesButton->click();
        } else {
            // Anything else is the name of a navigation button, or "back".
            ClickNavigation(window, step);
        }
    }

    QVERIFY(!window.m_pStopConfirm->isVisible());
    QVERIFY(!window.m_pScanSwitch->isVisible());
    QCOMPARE(DownButtons(window), down);
    QCOMPARE(VisiblePage(window), visible);
    QCOMPARE(window.m_pStopConfirm->HeaderLabel->text(), heading);
    // The casts give QCOMPARE two plain bools, which its template needs to be of one type.
    QCOMPARE(bool(gMonitor.DiskTaskRunning), running);
    QCOMPARE(bool(gMonitor.DiskTaskStopRequested), stopRequest);
    QCOMPARE(window.SelfTestAbortsSent, aborts);
    // Whatever the answer was, the pending mark has to be gone. A mark left behind would turn the
    // next stop of a scan into an abort sent to the disk.
    QVERIFY(!gMonitor.SelfTestStopPending);
    QCOMPARE(gMonitor.SurfaceScanActive || gMonitor.SelfTestStarted, jobFlags);
    QCOMPARE(BottomBar(window), bottom);

    // Looks at the last two steps, so "selftest,yes,stop,yes" counts as a stopped scan while plain
    // "selftest,yes" does not.
    const bool stopped = steps.endsWith(QLatin1String("stop,yes"));
    if (stopped)
        QCOMPARE(gMonitor.ScanTicks, qint64(0));
    // True where a leave was confirmed: a "yes" that belongs neither to a stop nor to the
    // self-test's question. "smart,yes,partition" qualifies, and so does "switchyes", since
    // contains() finds the three letters inside the word.
    const bool left = steps.contains(QLatin1String("yes")) && !stopped && !steps.startsWith(QLatin1String("selftest"));
    if (left) {
        // The page's results went: the list and the time labels.
        QCOMPARE(gMonitor.BadSectors.Count(), qint64(0));
        QVERIFY(window.m_pScanDisk->RemTimeValLbl->text().isEmpty());
        QVERIFY(window.m_pScanDisk->TimeReLbl->text().isEmpty());
        // The drive may be chosen again once the job has been left.
        QVERIFY(window.DriveCombobox->isEnabled());
        // A scan still running was stopped before its list was freed.
        QVERIFY(!worker.isRunning());
    }
    // No has to undo the look of the press as well: Scan Disk gets its selected picture back and
    // SMART Status its normal one.
    if (steps == QLatin1String("smart,no")) {
        QCOMPARE(window.m_pScanDiskButton->styleSheet(), NavigationSheet(QStringLiteral(":/images/"),
                                                                         QStringLiteral("img_ScanDiskSel.png"), true));
        QCOMPARE(window.m_pSmartStatusButton->styleSheet(),
                 NavigationSheet(QStringLiteral(":/images/"), QStringLiteral("img_SmartStatusNor.png"), false));
    }
    if (steps == QLatin1String("smart,yes"))
        QCOMPARE(window.m_pSmartStatusButton->styleSheet(),
                 NavigationSheet(QStringLiteral(":/images/"), QStringLiteral("img_SmartStatusSel.png"), true));
    if (job == QLatin1String("clone") && stopped)
        QCOMPARE(window.m_pCloneDiskButton->styleSheet(),
                 NavigationSheet(QStringLiteral(":/images/"), QStringLiteral("img_CLoneDiskSel.png"), true));
    // The style sheet must end with the black text colour. Icons have no comparison of their own,
    // so both are drawn at 13 by 20 and compared as images.
    if (steps == QLatin1String("back,yes")) {
        QVERIFY(window.m_pBackButton->styleSheet().endsWith(QLatin1String("QPushButton {color : rgb(0,0,0);}")));
        QCOMPARE(window.m_pBackButton->icon().pixmap(13, 20).toImage(),
                 QIcon(QStringLiteral(":/images/img_BackButton3.png")).pixmap(13, 20).toImage());
    }
    if (steps == QLatin1String("switchyes"))
        QCOMPARE(gMonitor.BadSectors.Count(), qint64(0));
    // After a "no" the worker still holds the task, so it is released here. ReadsSettled() comes
    // last, while window and machine both still exist.
    worker.Release();
    QVERIFY(worker.wait());
    QVERIFY(ReadsSettled(window, machine));
}

// A confirmed stop reaches the worker at its next test and the worker ends;
// "No" lets it run on.
void TestMonitorWindowTasks::stopReachesTheWorker()
{
    // Uses a worker that honours stops, so the two answers can be told apart by whether the thread
    // goes on.
    Machine machine;
    MainWindow window;
    ShowWindow(window);
    ClickNavigation(window, QStringLiteral("clone"));
    HeldWorker worker;
    QVERIFY(worker.StartHeld());
    window.CloneWorker = &worker;
    window.StopButton->click();
    // After No the same question has to work a second time: the Stop button is pressed again below
    // and answered with Yes.
    window.m_pStopConfirm->NoButton->click();
    QVERIFY(worker.isRunning());
    QVERIFY(gMonitor.DiskTaskRunning);
    window.StopButton->click();
    window.m_pStopConfirm->YesButton->click();
    // Checked straight after the click, without waiting for the thread: the task must count as
    // ended as soon as Yes has been handled.
    QVERIFY(!gMonitor.DiskTaskRunning);
    // There is no Release() before this wait, so the stop request is the one thing that can have
    // ended the loop.
    QVERIFY(worker.wait());
    QVERIFY(ReadsSettled(window, machine));
}

// ---------------------------------------------------------------------------
// Closing

void TestMonitorWindowTasks::closing_data()
{
    QTest::addColumn<QString>("page");
    // "stopped" is the time between a confirmed stop and the end of the thread: DiskTaskRunning is
    // already false but the worker still runs.
    QTest::addColumn<QString>("job");     // "", "scan", "clone", "selftest", "stopped" (worker on after a stop)
    QTest::addColumn<QString>("trigger"); // "button", "altf4", "yes", "no"
    // Whether the exit question is on the screen at the end. For "yes" and "no" the test opens it
    // itself, so true means that the answer left it open.
    QTest::addColumn<bool>("exitShown");
    QTest::addColumn<QString>("info");
    QTest::addColumn<int>("quits");

    // The refusal has two wordings per job. The close button and Alt+F4 say "Disk scan running.",
    // while a Yes to the exit question says "Scan Running.".
    const QString scanBusy = QStringLiteral("Scan Disk|Disk scan running.|Please halt the scan process to exit.");
    const QString cloneBusy = QStringLiteral("Clone Disk|Cloning process running.|Please halt the clone process to exit.");
    const QString scanYes = QStringLiteral("Scan Disk|Scan Running.|Please halt the scan process to exit.");
    const QString cloneYes = QStringLiteral("Clone Disk|Clone Running.|Please halt the clone process to exit.");
    QTest::newRow("button, idle") << "disk" << "" << "button" << true << "" << 0;
    QTest::newRow("button, scan on Scan Disk") << "scan" << "scan" << "button" << false << scanBusy << 0;
    QTest::newRow("button, clone on Clone Disk") << "clone" << "clone" << "button" << false << cloneBusy << 0;
    // On a page other than the job's own the close is refused without a word: neither the question
    // nor a message appears. The next row expects the same for a self-test seen from Disk Status.
    QTest::newRow("button, clone, other page") << "smart" << "clone" << "button" << false << "" << 0;
    QTest::newRow("button, self-test, Disk Status") << "disk" << "selftest" << "button" << false << "" << 0;
    // On the Scan Disk page a running self-test is refused with the scan's message.
    QTest::newRow("button, self-test, Scan Disk") << "scan" << "selftest" << "button" << false << scanBusy << 0;
    QTest::newRow("Alt+F4, idle") << "disk" << "" << "altf4" << true << "" << 0;
    QTest::newRow("Alt+F4, scan on Scan Disk") << "scan" << "scan" << "altf4" << false << scanBusy << 0;
    QTest::newRow("Yes, idle") << "disk" << "" << "yes" << true << "" << 1;
    // A running self-test holds back the question in the rows above, but not a Yes to a question
    // that was already open: the program quits.
    QTest::newRow("Yes, self-test runs") << "disk" << "selftest" << "yes" << true << "" << 1;
    // With a scan on, Yes does not quit. The message appears and the question stays open behind
    // it.
    QTest::newRow("Yes, scan on Scan Disk") << "scan" << "scan" << "yes" << true << scanYes << 0;
    QTest::newRow("Yes, clone on Clone Disk") << "clone" << "clone" << "yes" << true << cloneYes << 0;
    QTest::newRow("Yes, scan, other page") << "partition" << "scan" << "yes" << true << "" << 0;
    // DiskTaskRunning is false here, yet the exit is expected to be refused. The flag alone is
    // thus not enough to decide on; the thread itself has to have ended.
    QTest::newRow("Yes, worker on after its stop") << "clone" << "stopped" << "yes" << true << cloneYes << 0;
    QTest::newRow("No") << "disk" << "" << "no" << false << "" << 0;
}

void TestMonitorWindowTasks::closing()
{
    QFETCH(QString, page);
    QFETCH(QString, job);
    QFETCH(QString, trigger);
    QFETCH(bool, exitShown);
    QFETCH(QString, info);
    QFETCH(int, quits);

    Machine machine;
    MainWindow window;
    ShowWindow(window);
    ClickNavigation(window, page);
    // This worker ignores stops, so the thread is certain to be running when the close is judged.
    HeldWorker worker(false);
    if (job == QLatin1String("scan") || job == QLatin1String("clone") || job == QLatin1String("stopped")) {
        QVERIFY(worker.StartHeld());
        (job == QLatin1String("scan") ? window.ScanWorker : window.CloneWorker) = &worker;
    }
    // Clears the flag from outside while the thread goes on; the worker sets it just once, at its
    // start, so it stays false.
    if (job == QLatin1String("stopped"))
        gMonitor.DiskTaskRunning = false; // as a confirmed stop leaves it
    // Assigned for each row, so it is also false explicitly where no self-test is wanted.
    gMonitor.SelfTestRunning = job == QLatin1String("selftest");

    if (trigger == QLatin1String("button")) {
        window.CloseButton->click();
    } else if (trigger == QLatin1String("altf4")) {
        // close() takes the same way as Alt+F4, through the close event, and returns false when
        // the window refuses it. The keep-awake release is expected once on this way even though
        // the window stays; the other triggers expect none.
        QVERIFY(!window.close());
        QCOMPARE(m_keepAwakeReleases, 1);
    } else {
        // The question was open before the job's state was looked at.
        window.m_pCloseWgt->show();
        (trigger == QLatin1String("yes") ? window.m_pCloseWgt->YesButton : window.m_pCloseWgt->NoButton)->click();
    }
    // Holds for the confirmed exits too, because QuitProgram is only a counter here.
    QVERIFY(window.isVisible());
    QCOMPARE(window.m_pCloseWgt->isVisible(), exitShown);
    // The position is checked where the window opened the question itself. In the "yes" and "no"
    // rows the test called show() directly, so nothing has placed it.
    if (exitShown && trigger != QLatin1String("yes") && trigger != QLatin1String("no"))
        QVERIFY(CentredOn(window.m_pCloseWgt, window));
    QCOMPARE(InfoTexts(window.m_pCloneDisk->InfoDlg), info);
    if (!info.isEmpty())
        QVERIFY(CentredOn(window.m_pCloneDisk->InfoDlg, window));
    QCOMPARE(m_quits, quits);
    if (trigger != QLatin1String("altf4"))
        QCOMPARE(m_keepAwakeReleases, 0);
    window.m_pCloneDisk->InfoDlg->hide();
    window.m_pCloseWgt->hide();
    // Needed before wait(), since this worker does not react to a stop request.
    worker.Release();
    QVERIFY(worker.wait());
    QVERIFY(ReadsSettled(window, machine));
}

// ---------------------------------------------------------------------------
// The tool row

void TestMonitorWindowTasks::toolRow_data()
{
    QTest::addColumn<float>("scale");
    QTest::addColumn<QString>("folder");
    // The file names are written out per scale instead of being built from the folder, because
    // they differ in more than the folder: 96 DPI expects img_MenuButtonP.png for the pressed
    // look, the other two img_MenuButton.png.
    QTest::addColumn<QString>("menuPressed");
    QTest::addColumn<QString>("about");

    QTest::newRow("1") << 1.0f << "96-DPI" << "img_MenuButtonP.png" << "96-DPI/img_About.png";
    QTest::newRow("1.25") << 1.25f << "120-DPI" << "img_MenuButton.png" << "120-DPI/img_AboutHover.png";
    QTest::newRow("1.5") << 1.5f << "144-DPI" << "img_MenuButton.png" << "144-DPI/img_About.png";
}

void TestMonitorWindowTasks::toolRow()
{
    QFETCH(float, scale);
    QFETCH(QString, folder);
    QFETCH(QString, menuPressed);
    QFETCH(QString, about);

    // Set before the window is built, because the sizes and picture folders compared below are
    // expected to follow it.
    gMonitor.Scale = scale;
    Machine machine;
    MainWindow window;
    ShowWindow(window);
    const QString base = QStringLiteral(":/images/Resources/%1/").arg(folder);
    // The full sheet is compared, so a changed rule or a changed order of rules fails here.
    // arg(base, menuPressed) fills both places in one pass: %1 with the picture folder and %2 with
    // the pressed picture.
    QCOMPARE(window.m_pMenuButton->styleSheet(),
             QStringLiteral("QPushButton{border-image: url(%1img_MenuButton.png)}QPushButton:hover { border-image: "
                            "url(%1img_MenuButtonP.png)}QPushButton:disabled { border-image: "
                            "url(%1img_MenuButtonD.png)}QPushButton:pressed { border-image: url(%1%2)}"
                            "QPushButton:menu-indicator{ image:none}")
                 .arg(base, menuPressed));
    QVERIFY(window.m_pMoreToolsButton->styleSheet().contains(QStringLiteral("Resources/Others/%1/img_MenuIcon.png").arg(folder)));
    // The help button opens an address and has no menu, so its sheet needs no rule for hiding the
    // menu arrow.
    QVERIFY(!window.m_pHelpButton->styleSheet().contains(QLatin1String("menu-indicator")));
    // Sizes are cut to whole pixels, not rounded. At 1.25 the buttons are 25, the logo 93 by 31
    // (from 93.75 and 31.25) and the separator 3 wide; at 1.5 they are 30, 112 by 37 and 4.
    const int side = int(20.0f * scale);
    for (QPushButton *button : {window.m_pMenuButton, window.m_pHelpButton, window.m_pMoreToolsButton})
        QCOMPARE(button->size(), QSize(side, side));
    QCOMPARE(window.m_pLogoLabel->size(), QSize(int(75.0f * scale), int(25.0f * scale)));
    QCOMPARE(window.m_pToolSeparator->size(), QSize(int(3.0f * scale), int(25.0f * scale)));
    QVERIFY(!window.m_pLogoLabel->pixmap(Qt::ReturnByValue).isNull());
    QVERIFY(!window.m_pToolSeparator2->pixmap(Qt::ReturnByValue).isNull());
    QCOMPARE(window.m_pHelpButton->toolTip(), QStringLiteral("View Spindlewarde help document"));
    QCOMPARE(window.m_pMoreToolsButton->toolTip(), QStringLiteral("More Tools"));

    // Writes each menu as one line with "-" for a separator, so that a single comparison covers
    // entries, order and separators.
    QStringList mainMenu, moreTools;
    for (QAction *action : window.m_pMainMenu->actions())
        mainMenu << (action->isSeparator() ? QStringLiteral("-") : action->text());
    for (QAction *action : window.m_pMoreToolsMenu->actions())
        moreTools << (action->isSeparator() ? QStringLiteral("-") : action->text());
    QCOMPARE(mainMenu.join(QLatin1Char(',')), QStringLiteral("Settings,-,About"));
    QCOMPARE(moreTools.join(QLatin1Char(',')), QStringLiteral("Recover Data,-,Repair Video,-,Repair Photo"));
    QCOMPARE(window.m_pAboutAction->font(), QFont(QStringLiteral("Segoe UI"), 9));
    QVERIFY(!window.m_pAboutAction->icon().isNull());
    // Drawn at 16 pixels and compared as images, since two icons made from the same file are not
    // equal objects.
    QCOMPARE(window.m_pAboutAction->icon().pixmap(16).toImage(),
             QIcon(QStringLiteral(":/images/Resources/") + about).pixmap(16).toImage());
    QCOMPARE(window.m_pMenuButton->menu(), window.m_pMainMenu);
    QCOMPARE(window.m_pMoreToolsButton->menu(), static_cast<QMenu *>(window.m_pMoreToolsMenu));
    // Placed in the tool row, left to right, the logo last.
    QVERIFY(window.m_pMenuButton->x() < window.m_pHelpButton->x());
    // x() counts from the parent's left edge, so these comparisons speak of buttons and labels
    // laid out in one row.
    QVERIFY(window.m_pHelpButton->x() < window.m_pMoreToolsButton->x());
    QVERIFY(window.m_pMoreToolsButton->x() < window.m_pLogoLabel->x());
    QCOMPARE(window.m_pLogoLabel->parentWidget(), static_cast<QWidget *>(window.ButtonLabel));
    QVERIFY(ReadsSettled(window, machine));
}

// ---------------------------------------------------------------------------
// Language

void TestMonitorWindowTasks::languageSwitch()
{
    // Holds catalogues for two languages, in the layout <root>/<code>/LANG_<code>.qm. The German
    // one has no entry for "Repair Photo", so that text can turn Portuguese only through the
    // second file.
    QTemporaryDir programs;
    const QString root = programs.filePath(QStringLiteral("XVJTranslation"));
    QVERIFY(fakes::WriteCatalogue(root + QStringLiteral("/DE/LANG_DE.qm"),
                                  {{"MainWindow", "   Disk Status", "   Datenträgerstatus"},
                                   {"MainWindow", "Settings", "Einstellungen"}}));
    QVERIFY(fakes::WriteCatalogue(root + QStringLiteral("/BR/LANG_BR.qm"),
                                  {{"MainWindow", "   Disk Status", "   Status do disco"},
                                   {"MainWindow", "Settings", "Configurações"},
                                   {"MainWindow", "Repair Photo", "Reparar foto"}}));
    // Done before the window is built: its first texts have to be German without any switch. The
    // loader takes the language's number and SetLanguage() its code, so the two calls must name
    // the same language.
    LoadMonitorTranslators(1, root, QString());
    gMonitor.SetLanguage(QStringLiteral("DE"));

    Machine machine({{QStringLiteral("FirstTimeLaunch"), true}});
    // Declared after the machine, so from here on settings go to real INI files under m_config
    // instead of the machine's store. Being later, it is also taken down first.
    platform::IniSettingsProvider ini;
    platform::ScopedSettings iniScope(&ini);
    {
        // The block ends the window while the INI store is still in place and before the
        // translators are released.
        MainWindow window;
        QCOMPARE(window.m_pDiskStatusButton->text(), QStringLiteral("   Datenträgerstatus"));
        // The button's width belongs to the language: 128 for German, 130 for Brazilian Portuguese
        // and 122 for Hindi. It shows that a switch redoes the layout and not just the texts.
        QCOMPARE(window.ReportSaveButton->width(), 128);
        ChooseLanguage(window, 9);
        QCOMPARE(window.m_pDiskStatusButton->text(), QStringLiteral("   Status do disco"));
        QCOMPARE(window.m_pSettingsAction->text(), QStringLiteral("Configurações"));
        QCOMPARE(window.m_pRepairPhotoAction->text(), QStringLiteral("Reparar foto"));
        QCOMPARE(window.ReportSaveButton->width(), 130);
        QCOMPARE(gMonitor.LanguageCode(), QStringLiteral("BR"));
        // Collects the checked entries instead of testing one, so a mark left on the previous
        // language fails as well.
        QStringList marked;
        for (QAction *entry : window.m_pSettings->LanguageEntries) {
            if (entry->isChecked())
                marked << entry->text();
        }
        QCOMPARE(marked, QStringList{QStringLiteral("Portuguese Brazil")});
        // The choice is shared with the sibling programs: one click has to write the language
        // under four keys, the monitor's own and those of the main, video repair and photo repair
        // programs.
        for (const QString &key : {MonitorProductKeyPath(), MonitorMainProgramKeyPath(), MonitorVideoRepairKeyPath(),
                                   MonitorPhotoRepairKeyPath()}) {
            // Turns the registry path into the organisation and application that QSettings builds
            // its file name from, which gives <config>/<organisation>/<application>.ini.
            const platform::SettingsLocation location = platform::SettingsLocationForRegistryPath(key);
            const QString file = m_config.filePath(location.organisation + QLatin1Char('/') + location.application
                                                   + QStringLiteral(".ini"));
            // Checked apart from the value, because QSettings opens a missing file without
            // complaint and would only report an empty language.
            QVERIFY2(QFileInfo::exists(file), qPrintable(file));
            QCOMPARE(QSettings(file, QSettings::IniFormat).value(QStringLiteral("LanguageType")).toString(),
                     QStringLiteral("9"));
        }
        // A second switch has to replace the stored value. It is read back from the photo repair
        // key, the last of the four in the list above.
        ChooseLanguage(window, 10);
        const platform::SettingsLocation own = platform::SettingsLocationForRegistryPath(MonitorPhotoRepairKeyPath());
        QCOMPARE(QSettings(m_config.filePath(own.organisation + QLatin1Char('/') + own.application + QStringLiteral(".ini")),
                           QSettings::IniFormat)
                     .value(QStringLiteral("LanguageType"))
                     .toString(),
                 QStringLiteral("10"));
        // Hindi has no catalogue here: the texts are English again.
        QCOMPARE(window.m_pDiskStatusButton->text(), QStringLiteral("   Disk Status"));
        QCOMPARE(window.ReportSaveButton->width(), 122);
        // Returns to English, so the next test does not start with this one's layout and
        // translators.
        ChooseLanguage(window, 0);
        QVERIFY(ReadsSettled(window, machine));
    }
    // Comes after the block, when no window is left to react to the texts going away.
    ReleaseMonitorTranslators();
}

// A language without catalogues: English texts with that language's layout.
void TestMonitorWindowTasks::languageWithoutCatalogues()
{
    // The folder stays empty, so no catalogue can be found for any language chosen here.
    QTemporaryDir programs;
    LoadMonitorTranslators(0, programs.filePath(QStringLiteral("XVJTranslation")), QString());
    Machine machine({{QStringLiteral("FirstTimeLaunch"), true}});
    MainWindow window;
    // Entry 5 is Japanese. Code, stored number, check mark and layout must follow the choice even
    // though no translator could be loaded.
    ChooseLanguage(window, 5);
    QCOMPARE(gMonitor.LanguageCode(), QStringLiteral("JA"));
    QCOMPARE(window.m_pDiskStatusButton->text(), QStringLiteral("   Disk Status"));
    QCOMPARE(window.m_pDiskStatusButton->width(), 280);
    QCOMPARE(window.m_pDiskStatusButton->font().pointSize(), 12);
    QCOMPARE(window.SideButtonLabel->width(), 180);
    // Read from the machine's store: this test installs no INI provider.
    QCOMPARE(machine.Store().value(QStringLiteral("LanguageType")).toString(), QStringLiteral("5"));
    QVERIFY(window.m_pSettings->LanguageEntries.at(5)->isChecked());
    // The way back shows that the layout is undone too: the navigation font returns from 12 to 13
    // points.
    ChooseLanguage(window, 0);
    QCOMPARE(window.m_pDiskStatusButton->font().pointSize(), 13);
    QVERIFY(ReadsSettled(window, machine));
    ReleaseMonitorTranslators();
}

// The two rows differ in one stored setting. It decides whether a language change may touch the
// running notifier.
void TestMonitorWindowTasks::notifierRestart_data()
{
    QTest::addColumn<bool>("showTrayIcon");
    QTest::newRow("tray icon on: ended and started") << true;
    QTest::newRow("tray icon off: left alone") << false;
}

void TestMonitorWindowTasks::notifierRestart()
{
    QFETCH(bool, showTrayIcon);
    QTemporaryDir programs;
    // A copy of sleep under the notifier's path stands in for it: a real process that the process
    // list can find by its program file and that ends when it is told to.
    const QString notifier = programs.filePath(QStringLiteral("Healthwisp"));
    QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), notifier));
    QProcess copy;
    // Sixty seconds, so within the test's short waits an end of the process comes from the window
    // and not from sleep running out.
    copy.start(notifier, {QStringLiteral("60")});
    QVERIFY(copy.waitForStarted());
    // A started process need not show up in the list at once. Without this wait the window could
    // look too early and find no notifier to end.
    QVERIFY(QTest::qWaitFor([&] { return platform::ProcessList::IsRunning(notifier); }));
    LoadMonitorTranslators(0, programs.filePath(QStringLiteral("XVJTranslation")), QString());

    Machine machine({{QStringLiteral("FirstTimeLaunch"), true}});
    // The path is captured by value, because the hook is static and outlasts this function's
    // locals.
    MainWindow::NotifierProgram = [notifier] { return notifier; };
    MainWindow window;
    // The window's first reads have to be through before the setting is changed below, or they
    // would already see it.
    QVERIFY(ReadsSettled(window, machine));
    // Set only now: the start and the read leave a running notifier alone.
    machine.settings.stores[Machine::Key()].insert(QStringLiteral("ShowTrayIcon"), showTrayIcon);
    // Taken just before the switch, so launches made while the window started don't count.
    const size_t before = machine.companions.launches.size();
    ChooseLanguage(window, 2);
    if (showTrayIcon) {
        // The old process must really have ended. The new start is only recorded by the machine's
        // fake launcher, so it is checked by program and folder and leaves no second process
        // behind.
        QVERIFY(copy.waitForFinished());
        QCOMPARE(machine.companions.launches.size(), before + 1);
        QCOMPARE(machine.companions.launches.back().program, notifier);
        QCOMPARE(machine.companions.launches.back().workingDir, programs.path());
    } else {
        // With the icon off, neither half of the restart may happen: the process runs on and no
        // launch is added.
        QCOMPARE(copy.state(), QProcess::Running);
        QCOMPARE(machine.companions.launches.size(), before);
    }
    // Needed for the row that leaves the process alone; for one that has already ended it does
    // nothing.
    copy.kill();
    copy.waitForFinished();
    ChooseLanguage(window, 0);
    ReleaseMonitorTranslators();
    QVERIFY(ReadsSettled(window, machine));
}

// ---------------------------------------------------------------------------
// Help, update and launch

void TestMonitorWindowTasks::help_data()
{
    // The monitor's own language code, which can differ from the one in the help address: "DU"
    // becomes "nl", "JA" becomes "jp" and "BR" becomes "pt".
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("page"); // "" for no navigation button down
    QTest::addColumn<bool>("settingsOpen");
    // The part of the address that varies: "-", the help's language code, "-", the topic and
    // ".html".
    QTest::addColumn<QString>("ending");

    QTest::newRow("Dutch, Scan Disk") << "DU" << "scan" << false << "-nl-performing-scan-disk.html";
    QTest::newRow("Japanese, Disk Status") << "JA" << "disk" << false << "-jp-about-spindlewarde.html";
    QTest::newRow("Brazilian, Clone Disk") << "BR" << "clone" << false << "-pt-performing-clone-disk.html";
    QTest::newRow("Chinese, Disk Partition") << "CN" << "partition" << false << "-cn-about-disk-partition.html";
    // A page button that is down wins over the open settings window, so the topic is SMART Status
    // and not the settings.
    QTest::newRow("settings over SMART Status") << "EN" << "smart" << true << "-en-about-smart-status.html";
    // With no page button down the settings window decides: open gives the settings topic, closed
    // the one about the user interface.
    QTest::newRow("no page, settings open") << "KO" << "" << true << "-ko-getting-familiar-with-settings.html";
    QTest::newRow("no page, settings closed") << "EN" << "" << false
                                              << "-en-getting-familiar-with-user-interface.html";
}

void TestMonitorWindowTasks::help()
{
    QFETCH(QString, language);
    QFETCH(QString, page);
    QFETCH(bool, settingsOpen);
    QFETCH(QString, ending);

    Machine machine;
    fakes::RecordingLinkOpener links;
    // Collects the addresses instead of opening a browser, so the test can read them.
    platform::ScopedLinks linkScope(&links);
    MainWindow window;
    ShowWindow(window);
    // For the rows without a page all five navigation buttons are lifted by hand, which leaves the
    // settings window as the only guide to the topic.
    if (!page.isEmpty())
        ClickNavigation(window, page);
    else
        for (MyButton *button : {window.m_pDiskStatusButton, window.m_pSmartStatusButton,
                                 window.m_pDiskPartitionButton, window.m_pScanDiskButton, window.m_pCloneDiskButton})
            button->setDown(false);
    if (settingsOpen)
        window.m_pSettingsAction->trigger();
    QCOMPARE(window.m_pSettings->isVisible(), settingsOpen);
    // Set directly, with no language change sent to the window. The address therefore has to be
    // built from the code valid at the click.
    gMonitor.SetLanguage(language);
    window.m_pHelpButton->click();
    QCOMPARE(links.opened.size(), 1);
    QCOMPARE(links.opened.at(0).toString(),
             QStringLiteral("https://help.spindlewarde.example/help/spindlewarde-11-windows-standard") + ending);

    // The settings window's own help: always the settings topic, and only
    // from a shown help button.
    window.m_pSettings->HelpButton->click();
    // click() does nothing visible in the rows where the settings are closed: the count stays at
    // one address. With them open a second one is added.
    QCOMPARE(links.opened.size(), settingsOpen ? 2 : 1);
    if (settingsOpen)
        QVERIFY(links.opened.at(1).toString().endsWith(
            QStringLiteral("-%1-getting-familiar-with-settings.html").arg(MonitorHelpLanguageCode())));
    window.m_pSettings->hide();

    // With the manual installed its section of the same topic opens.
    fakes::FakePlatformPaths manualPaths = fakes::ManualPaths();
    // In force from here to the end of the function, so the addresses checked above were made
    // without a manual and those below with one.
    platform::ScopedPaths pathScope(&manualPaths);
    // The settings were hidden a moment ago, so the state the row asks for is set up again before
    // the click.
    if (settingsOpen)
        window.m_pSettingsAction->trigger();
    window.m_pHelpButton->click();
    // mid(4) drops the language part "-nl-" and chopped(5) drops ".html", which leaves
    // "performing-scan-disk" as the section's name. This relies on language codes of two letters.
    const QString anchor = ending.mid(4).chopped(5); // "-nl-performing-scan-disk.html"
    QCOMPARE(links.opened.last().fragment(), anchor);
    QVERIFY2(fakes::IsManualSection(links.opened.last(), QStringLiteral("spindlewarde")),
             qPrintable(links.opened.last().toString()));
    window.m_pSettings->hide();
    QVERIFY(ReadsSettled(window, machine));
}

void TestMonitorWindowTasks::updateCheck()
{
    // Goes through three states of the settings' checker factory in turn: none, one made by the
    // test, and the monitor's own.
    Machine machine;
    MainWindow window;
    // No checker yet: the user reads so and a later click may ask again.
    QCOMPARE(AnswerSmallMessage([&] { window.m_pSettings->UpdateButton->click(); }),
             QStringLiteral("The update check is not available yet."));
    QVERIFY(!gMonitor.ManualUpdateCheck);

    // The factory below reports back through these two: how often it was asked, and whether
    // ManualUpdateCheck was already set when it was.
    int checks = 0;
    bool markedDuringCheck = false;
    Settings::UpdateCheckerFactory = [&](QWidget *parent) -> QWidget * {
        ++checks;
        markedDuringCheck = gMonitor.ManualUpdateCheck;
        // Created as a child of the given parent, which therefore owns it. The size of 50 by 40 is
        // what the position below is worked out from.
        auto *checker = new QWidget(parent);
        checker->resize(50, 40);
        gMonitor.ManualUpdateCheck = false; // its result is in
        return checker;
    };
    // The checker is centred on this rectangle and not on the window: x is 100 + (400 - 50) / 2 =
    // 275 and y is 100 + (300 - 40) / 2 = 230.
    gMonitor.SplashGeometry = QRect(100, 100, 400, 300);
    window.m_pSettings->UpdateButton->click();
    window.m_pSettings->UpdateButton->click();
    // Both clicks ask the factory, because it clears ManualUpdateCheck before it returns.
    QCOMPARE(checks, 2);
    QVERIFY(markedDuringCheck);
    QVERIFY(window.m_pSettings->UpdateCheckDlg);
    QCOMPARE(window.m_pSettings->UpdateCheckDlg->pos(), QPoint(275, 230));
    // The settings window places the checker but does not show it.
    QVERIFY(window.m_pSettings->UpdateCheckDlg->isHidden());
    // While one is open, a click starts nothing.
    gMonitor.ManualUpdateCheck = true;
    window.m_pSettings->UpdateButton->click();
    QCOMPARE(checks, 2);

    // The monitor's own checker: a user's check that reaches no server (no
    // address is set) says so and ends the request; the start-up check is
    // silent.
    Settings::InstallUpdateChecker();
    gMonitor.ManualUpdateCheck = false;
    // The failure arrives as a modal message, so the click runs inside the helper that answers it.
    QCOMPARE(AnswerSmallMessage([&] { window.m_pSettings->UpdateButton->click(); }),
             update::QCheckUpdate::UnreachableText());
    QVERIFY(!gMonitor.ManualUpdateCheck);
    // The settings hold the checker as a general widget. The cast yields null for a different
    // type, so it is tested before use in the line after.
    const auto *real = qobject_cast<update::QCheckUpdate *>(window.m_pSettings->UpdateCheckDlg.data());
    QVERIFY(real && real->Host().askedByUser);
    QVERIFY(real->Host().program == update::UpdateProgram::Spindlewarde);
    QCOMPARE(real->Host().productKeyPath, gMonitor.SettingsRegPath);
    QVERIFY(!QImage(real->Host().looks.picture).isNull());
    // Called directly in place of the start-up check. It gets the window itself as parent, which
    // is how the next lines find its checker.
    MainWindow::UpdateCheckerFactory(&window);
    MainWindow::UpdateCheckerFactory = nullptr;
    // Direct children only: a checker that hangs further down, under another widget of the window,
    // is not counted.
    const QList<update::QCheckUpdate *> atStart = window.findChildren<update::QCheckUpdate *>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(atStart.size(), 1);
    QVERIFY(!atStart.first()->Host().askedByUser);
    // The start-up check failed just like the user's, but no message had to be answered on the
    // way: that is the silence asked for.
    QVERIFY(atStart.first()->Outcome() == update::CheckOutcome::Failed);
    QVERIFY(ReadsSettled(window, machine));
}

void TestMonitorWindowTasks::launch()
{
    QTemporaryDir programs;
    // A small script plays the video repair program. It writes its working folder to "started",
    // which proves both that it ran and where it was started.
    const QString sibling = programs.filePath(QStringLiteral("Kinoveld"));
    {
        // The block closes the file before the script is run: Linux refuses to execute a file that
        // is still open for writing.
        QFile script(sibling);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\npwd > started\n");
    }
    QVERIFY(QFile::setPermissions(sibling, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    gMonitor.AppDirPath = programs.path();
    Machine machine;
    // The real launcher replaces the machine's recording one for the rest of this test, since here
    // a process has to start.
    platform::LinuxCompanionLauncher launcher;
    platform::ScopedCompanions launchScope(&launcher);
    MainWindow window;
    ShowWindow(window);

    // A missing sibling: the monitor says so and stays.
    QCOMPARE(AnswerSmallMessage([&] { window.m_pRepairPhotoAction->trigger(); }),
             QStringLiteral("Could not start Mendolith."));
    // A failed start must not end the monitor: the user would be left with neither program.
    QCOMPARE(m_quits, 0);

    // During a scan: the busy message, nothing started.
    ClickNavigation(window, QStringLiteral("scan"));
    {
        // The scan lasts for this block alone; after it the same menu entry has to start the
        // program.
        HeldWorker worker;
        QVERIFY(worker.StartHeld());
        window.ScanWorker = &worker;
        window.m_pRepairVideoAction->trigger();
        QCOMPARE(InfoTexts(window.m_pCloneDisk->InfoDlg),
                 QStringLiteral("Scan Disk|Disk scan running.|Please halt the scan process to exit."));
        window.m_pCloneDisk->InfoDlg->hide();
        QCOMPARE(m_quits, 0);
        worker.Release();
        QVERIFY(worker.wait());
    }
    // The script leaves this file whenever it runs, so its absence says the refused click started
    // nothing.
    QVERIFY(!QFileInfo::exists(programs.filePath(QStringLiteral("started"))));

    // Started from the program folder, then the monitor ends.
    window.m_pRepairVideoAction->trigger();
    QCOMPARE(m_quits, 1);
    QCOMPARE(m_keepAwakeReleases, 1);
    const QString started = programs.filePath(QStringLiteral("started"));
    // The script runs on its own, and the shell creates the file before pwd has filled it. So the
    // content is polled until it matches, with the trailing newline trimmed; finding the file
    // would not be enough.
    QVERIFY(QTest::qWaitFor([&] {
        QFile file(started);
        return file.open(QIODevice::ReadOnly) && file.readAll().trimmed() == programs.path().toLocal8Bit();
    }));
    QVERIFY(ReadsSettled(window, machine));
    // init() does not reset this path, so it is cleared here before the folder goes away.
    gMonitor.AppDirPath.clear();
}

// ---------------------------------------------------------------------------
// Wiring

namespace {

// One connection: how its sender's signal is raised, and what its slot
// leaves behind.
struct WiringRow
{
    // Also the row's tag in the test output. wiring() looks for "exit Yes" by this name, so a
    // rename has to be made in both places.
    QString name;
    // Run first; it also puts the window into a state that the slot is bound to change.
    std::function<void(MainWindow &)> raise;
    // Asked straight after raise, and true only if the slot's trace is found.
    std::function<bool(MainWindow &)> ran;
};

// The save questions of the report and picture buttons (each answered as
// cancelled), asked with SMART data at hand.
int gSaveQuestions = 0;

// Takes a pointer to the member and not a button, because the rows are made before there is a
// window; the button is looked up in the window the row is run with.
std::function<void(MainWindow &)> ClickAskingSaveFile(QPushButton *MainWindow::*button)
{
    return [button](MainWindow &w) {
        w.LastSmart.SmartAvailable = true;
        gSaveQuestions = 0;
        // Answers the file question without a dialog. The empty name means cancelled, so nothing
        // is written. The count goes into a global because it is read later by AskedSaveFile(), a
        // separate function.
        MainWindow::AskSaveFileName = [](QWidget *, const QString &caption, const QString &, const QString &) {
            // Adds 1 for the expected caption and 0 for another, so a question with the wrong
            // title counts as not asked.
            gSaveQuestions += caption == QLatin1String("Save File");
            return QString();
        };
        (w.*button)->click();
        MainWindow::AskSaveFileName = nullptr;
    };
}

bool AskedSaveFile(MainWindow &)
{
    // Exactly one: none means that the button is not connected, two that it is connected twice.
    return gSaveQuestions == 1;
}

// Built afresh on each call, once for the row names and once per row run. The order has to be the
// same each time, because the test data carries only an index into it.
std::vector<WiringRow> WiringRows()
{
    std::vector<WiringRow> rows;
    using Button = MyButton *MainWindow::*;
    const struct
    {
        const char *name;
        Button button;
    } navigation[] = {{"Disk Status", &MainWindow::m_pDiskStatusButton},
                      {"SMART Status", &MainWindow::m_pSmartStatusButton},
                      {"Disk Partition", &MainWindow::m_pDiskPartitionButton},
                      {"Scan Disk", &MainWindow::m_pScanDiskButton},
                      {"Clone Disk", &MainWindow::m_pCloneDiskButton}};
    // Hover, leave and release set a look; a press switches (the block
    // size goes back to 0) and holds the button down.
    const auto look = [](Button button, void (MyButton::*signal)()) {
        // Returns the action and its check as a pair. The sheet is emptied before the signal is
        // raised, so any sheet found afterwards was set by the slot.
        return std::make_pair(
            std::function<void(MainWindow &)>([button, signal](MainWindow &w) {
                (w.*button)->setStyleSheet(QString());
                ((w.*button)->*signal)();
            }),
            std::function<bool(MainWindow &)>([button](MainWindow &w) { return !(w.*button)->styleSheet().isEmpty(); }));
    };
    // Five buttons with four signals each give the first 20 rows.
    for (const auto &entry : navigation) {
        const QString name = QLatin1String(entry.name);
        // Copied out of the table because the lambdas outlive it: the table is a local of this
        // function.
        const Button button = entry.button;
        auto hover = look(button, &MyButton::ChangePixmap);
        rows.push_back({name + QStringLiteral(" hover"), hover.first, hover.second});
        auto leave = look(button, &MyButton::OnUpdatePixmap);
        rows.push_back({name + QStringLiteral(" leave"), leave.first, leave.second});
        rows.push_back({name + QStringLiteral(" press"),
                        [button](MainWindow &w) {
                            // Starts from 5, so the 0 checked afterwards can only come from the
                            // switch.
                            gMonitor.ScanBlockSize = 5;
                            (w.*button)->OnPressPixmap();
                        },
                        [button](MainWindow &w) { return gMonitor.ScanBlockSize == 0 && (w.*button)->isDown(); }});
        auto release = look(button, &MyButton::OnReleasePixmap);
        rows.push_back({name + QStringLiteral(" release"), release.first, release.second});
    }
    // Its slot draws from the day's history files, which the SMART Status
    // page's own test makes; here the connection is checked.
    rows.push_back({QStringLiteral("attribute table click"), [](MainWindow &) {},
                    [](MainWindow &w) {
                        // disconnect() returns true only if there was such a connection to remove.
                        // It breaks the link for good, which does no harm as each row has a window
                        // of its own.
                        return QObject::disconnect(w.m_pSmartStatus->AttributeTree, &QTreeWidget::itemClicked, &w,
                                                   &MainWindow::GraphWithAttributes);
                    }});
    rows.push_back({QStringLiteral("scan finished"),
                    [](MainWindow &w) {
                        // Shown first, so that finding it hidden is the slot's doing.
                        w.StopButton->show();
                        w.m_pScanDisk->OnScanFinished();
                    },
                    [](MainWindow &w) { return w.StopButton->isHidden() && !w.ScanButton->isHidden(); }});
    const auto backLook = [](void (MyButton1::*signal)()) {
        return [signal](MainWindow &w) {
            w.m_pBackButton->setStyleSheet(QString());
            (w.m_pBackButton->*signal)();
        };
    };
    const auto backSheet = [](MainWindow &w) { return !w.m_pBackButton->styleSheet().isEmpty(); };
    rows.push_back({QStringLiteral("Back hover"), backLook(&MyButton1::ChangePixmap1), backSheet});
    // Back's press is recognised by the request it leaves, which init() has cleared, and not by a
    // style sheet like the other three signals.
    rows.push_back({QStringLiteral("Back press"), [](MainWindow &w) { w.m_pBackButton->OnPressPixmap1(); },
                    [](MainWindow &) { return gMonitor.BackTestRequested; }});
    rows.push_back({QStringLiteral("Back release"), backLook(&MyButton1::OnReleasePixmap1), backSheet});
    rows.push_back({QStringLiteral("Back leave"), backLook(&MyButton1::OnUpdatePixmap1), backSheet});

    const auto click = [](QPushButton *MainWindow::*button) {
        return [button](MainWindow &w) { (w.*button)->click(); };
    };
    // The cast relies on the recording opener that wiring() puts in place before it runs a row.
    rows.push_back({QStringLiteral("help button"), click(&MainWindow::m_pHelpButton), [](MainWindow &) {
                        return static_cast<fakes::RecordingLinkOpener &>(platform::Links()).opened.size() == 1;
                    }});
    rows.push_back({QStringLiteral("Save Report"), ClickAskingSaveFile(&MainWindow::ReportSaveButton), AskedSaveFile});
    rows.push_back({QStringLiteral("Stop"), click(&MainWindow::StopButton),
                    [](MainWindow &w) { return w.m_pStopConfirm->isVisible(); }});
    // A self-test chosen: no scan starts, the support check does.
    rows.push_back({QStringLiteral("Scan"),
                    [](MainWindow &w) {
                        w.m_pScanDisk->radioButton_2->setChecked(true);
                        w.ScanButton->click();
                    },
                    [](MainWindow &w) { return w.SelfTestCheckJob && !w.ScanWorker && gMonitor.SelfTestPending; }});
    rows.push_back({QStringLiteral("Clone"), click(&MainWindow::CloneButton), [](MainWindow &w) {
                        return w.m_pDestinitionWarning && w.m_pDestinitionWarning->isVisible();
                    }});
    rows.push_back({QStringLiteral("Close"), click(&MainWindow::CloseButton),
                    [](MainWindow &w) { return w.m_pCloseWgt->isVisible(); }});
    rows.push_back({QStringLiteral("minimise"), click(&MainWindow::minimizeButton),
                    [](MainWindow &w) { return w.isMinimized(); }});
    rows.push_back({QStringLiteral("Save Graph"), ClickAskingSaveFile(&MainWindow::ScreenshotButton), AskedSaveFile});
    // The Stop of the self-test shares its question window with the Stop of scan and clone, so the
    // row also checks the pending mark and the wording.
    rows.push_back({QStringLiteral("self-test Stop"), click(&MainWindow::StopTestButton), [](MainWindow &w) {
                        return w.m_pStopConfirm->isVisible() && gMonitor.SelfTestStopPending
                               && w.m_pStopConfirm->label->text() == QLatin1String("Do you wish to abort the Self-test?");
                    }});
    rows.push_back({QStringLiteral("exit Yes"), [](MainWindow &w) { w.m_pCloseWgt->YesButton->click(); },
                    [](MainWindow &) { return true; }}); // the quit is counted by the test
    rows.push_back({QStringLiteral("exit No"),
                    [](MainWindow &w) {
                        w.m_pCloseWgt->show();
                        w.m_pCloseWgt->NoButton->click();
                    },
                    [](MainWindow &w) { return w.m_pCloseWgt->isHidden(); }});
    rows.push_back({QStringLiteral("drive list"),
                    [](MainWindow &w) {
                        w.DriveCombobox->setCurrentIndex(1);
                        // setCurrentIndex() does not raise activated(), which Qt keeps for a
                        // choice made by the user, so the signal is raised by hand.
                        w.DriveCombobox->activated(1);
                    },
                    [](MainWindow &) { return gMonitor.SelectedDiskNumber == 1; }});
    rows.push_back({QStringLiteral("destination list"),
                    [](MainWindow &w) {
                        w.m_pCloneDisk->TargetSLbl->show();
                        w.m_pCloneDisk->DestinationComboBox->activated(0);
                    },
                    [](MainWindow &w) {
                        return w.m_pCloneDisk->CloneTargetIndex == 0 && w.m_pCloneDisk->TargetSLbl->isHidden();
                    }});
    rows.push_back({QStringLiteral("settings OK"),
                    [](MainWindow &w) {
                        // Opened first: a settings window that had been hidden all along would
                        // satisfy the check without the slot.
                        w.m_pSettings->show();
                        w.m_pSettings->OkButton->click();
                    },
                    [](MainWindow &w) { return w.m_pSettings->isHidden(); }});
    rows.push_back({QStringLiteral("settings Close"),
                    [](MainWindow &w) {
                        w.m_pSettings->show();
                        w.m_pSettings->CloseButton->click();
                    },
                    [](MainWindow &w) { return w.m_pSettings->isHidden(); }});
    rows.push_back({QStringLiteral("clone warning Cancel"),
                    [](MainWindow &w) {
                        w.m_pCloneWarning->show();
                        w.m_pCloneWarning->CancelButton->click();
                    },
                    [](MainWindow &w) { return w.m_pCloneWarning->isHidden(); }});
    // Without a destination the start refuses with a sentence.
    rows.push_back({QStringLiteral("clone warning Start"), [](MainWindow &w) { w.m_pCloneWarning->StartButton->click(); },
                    [](MainWindow &w) {
                        return w.m_pCloneDisk->InfoDlg->isVisible() && !w.m_pCloneDisk->CloneThread()->isRunning();
                    }});
    rows.push_back({QStringLiteral("clone failed"),
                    [](MainWindow &w) {
                        // Disabled beforehand, as a clone in progress would have it; the slot has
                        // to enable the list again.
                        w.DriveCombobox->setEnabled(false);
                        w.m_pCloneDisk->CloningProcesFailed();
                    },
                    [](MainWindow &w) { return w.DriveCombobox->isEnabled(); }});
    rows.push_back({QStringLiteral("clone finished"),
                    [](MainWindow &w) {
                        w.m_pCloneDiskButton->setEnabled(false);
                        w.m_pCloneDisk->DiskCloneFinished();
                    },
                    [](MainWindow &w) { return w.m_pCloneDiskButton->isEnabled() && w.m_pCloneDiskButton->isDown(); }});
    rows.push_back({QStringLiteral("clone ended"),
                    [](MainWindow &w) {
                        w.m_pSettingsAction->setEnabled(false);
                        w.m_pCloneDisk->OnCloneFinish();
                    },
                    [](MainWindow &w) { return w.m_pSettingsAction->isEnabled() && w.StopButton->isHidden(); }});
    rows.push_back({QStringLiteral("clone source chosen"),
                    [](MainWindow &w) { w.m_pCloneDisk->ComboboxIndexChange(1); },
                    [](MainWindow &w) { return w.DriveCombobox->currentIndex() == 1; }});
    // The question is not open here. The click reaches the slot all the same, and init() has
    // cleared the request it leaves behind.
    rows.push_back({QStringLiteral("stop Yes"), [](MainWindow &w) { w.m_pStopConfirm->YesButton->click(); },
                    [](MainWindow &) { return bool(gMonitor.DiskTaskStopRequested); }});
    rows.push_back({QStringLiteral("stop No"),
                    [](MainWindow &w) {
                        // Raised beforehand, since the trace of No is that the request is taken
                        // back.
                        gMonitor.DiskTaskStopRequested = true;
                        w.m_pStopConfirm->NoButton->click();
                    },
                    [](MainWindow &) { return !gMonitor.DiskTaskStopRequested; }});
    rows.push_back({QStringLiteral("leave Yes"),
                    [](MainWindow &w) {
                        // One entry is enough to tell a list the slot has emptied from one that
                        // was empty before.
                        gMonitor.BadSectors.Append(3);
                        w.m_pScanSwitch->YesButton->click();
                    },
                    [](MainWindow &) { return gMonitor.BadSectors.Count() == 0; }});
    rows.push_back({QStringLiteral("leave No"),
                    [](MainWindow &w) {
                        w.m_pScanDiskButton->setStyleSheet(QString());
                        w.m_pScanSwitch->NoButton->click();
                    },
                    [](MainWindow &w) { return w.m_pScanDiskButton->styleSheet().contains(QLatin1String("ScanDiskSel")); }});
    // One launch, with a path ending in "/" and the program's name. The slash rules out a longer
    // name that merely ends in the same letters. The cast relies on the machine's fake launcher
    // being the one in place.
    const auto launches = [](const char *program) {
        return [program](MainWindow &) {
            const auto &started = static_cast<fakes::FakeCompanionLauncher &>(platform::Companions()).launches;
            return started.size() == 1 && started.back().program.endsWith(QLatin1Char('/') + QLatin1String(program));
        };
    };
    rows.push_back({QStringLiteral("Recover Data"), [](MainWindow &w) { w.m_pRecoverDataAction->trigger(); },
                    launches("Salvorix")});
    rows.push_back({QStringLiteral("Repair Video"), [](MainWindow &w) { w.m_pRepairVideoAction->trigger(); },
                    launches("Kinoveld")});
    rows.push_back({QStringLiteral("Repair Photo"), [](MainWindow &w) { w.m_pRepairPhotoAction->trigger(); },
                    launches("Mendolith")});
    rows.push_back({QStringLiteral("Settings entry"), [](MainWindow &w) { w.m_pSettingsAction->trigger(); },
                    [](MainWindow &w) { return w.m_pSettings->isVisible(); }});
    rows.push_back({QStringLiteral("About entry"), [](MainWindow &w) { w.m_pAboutAction->trigger(); },
                    [](MainWindow &w) { return w.m_pAboutDlg && w.m_pAboutDlg->isVisible(); }});
    return rows;
}

} // namespace

void TestMonitorWindowTasks::wiring_data()
{
    QTest::addColumn<int>("row");
    const std::vector<WiringRow> rows = WiringRows();
    // Twenty navigation rows and 36 others. A connection added to or dropped from the table has to
    // be counted here as well.
    QCOMPARE(int(rows.size()), 56);
    for (int row = 0; row < int(rows.size()); ++row)
        QTest::newRow(qPrintable(rows[size_t(row)].name)) << row;
}

void TestMonitorWindowTasks::wiring()
{
    QFETCH(int, row);
    // Taken by value, because the vector it comes from is gone at the end of this line.
    const WiringRow wiring = WiringRows()[size_t(row)];
    Machine machine;
    fakes::RecordingLinkOpener links;
    platform::ScopedLinks linkScope(&links);
    MainWindow window;
    ShowWindow(window);
    // The reads begun at start-up have to be finished first. One that came in later could change
    // the very widgets whose state shows that the slot ran.
    QVERIFY(ReadsSettled(window, machine));
    // Clears away messages from the start, so those on the screen afterwards come from the row
    // itself.
    TakeNotAvailableMessages();
    wiring.raise(window);
    // Checked without running the event loop in between, so a row's trace has to be there when
    // raise returns.
    QVERIFY(wiring.ran(window));
    // This row's own check has nothing in the window to look at, so the proof is the counter
    // behind QuitProgram.
    if (wiring.name == QLatin1String("exit Yes"))
        QCOMPARE(m_quits, 1);
    // Opened by the "About entry" row; removed before the reads are awaited and the window goes.
    if (window.m_pAboutDlg)
        delete window.m_pAboutDlg;
    QVERIFY(ReadsSettled(window, machine));
}

// Makes the application object and calls the slots. The .moc file has to be included after the
// class, because a Q_OBJECT class defined in a .cpp has no header from which its meta-object code
// could be built.
QTEST_MAIN(TestMonitorWindowTasks)
#include "tst_monitor_window_tasks.moc"
