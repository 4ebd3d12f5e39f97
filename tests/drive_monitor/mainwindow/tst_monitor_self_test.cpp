// The disk's own SMART self-tests in the real main window: the support
// check, the start, the polls, every end, the stop and the log read, with
// smartctl's answers taken from the real program replaying a disk whose
// self-test status byte was rewritten and from the kept answers of an
// emulated disk, given one per run by the fake process runner; polls held
// inside the runner while the polling timer goes on; the not-supported
// dialog by scale and language; pictures of the panel and the dialog.
#include "drive_monitor/mainwindow/MainWindow.h"

#include "drive_monitor/MonitorStartup.h"
#include "drive_monitor/MonitorState.h"
#include "drive_monitor/app/HoverButtons.h"
#include "drive_monitor/app/QuestionWidgets.h"
#include "drive_monitor/mainwindow/DiskStatus.h"
#include "drive_monitor/mainwindow/ScanDisk.h"
#include "drive_monitor/mainwindow/SelfTestNotSupported.h"
#include "drive_monitor/smart/SmartctlJob.h"
#include "platform/FontSubstitutes.h"

#include "FakePlatform.h"
#include "MonitorWindowMachine.h"
#include "SmartFixtures.h"
#include "MonitorSmartReplay.h"
#include "SmartReplay.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

namespace {

// smartctl's "-c" of the replayed disk with the self-test status byte
// `status` (filled once by initTestCase).
QMap<int, QByteArray> gCapabilities;

// QMap::value gives an empty array for a status that initTestCase did not replay, so a test that
// needs a new status byte has to add it to the list there first.
QByteArray CapabilitiesWith(int status)
{
    return gCapabilities.value(status);
}

// The device node as smartctl gets it on its command line. The queued answers are keyed by whole
// argument lists, so they have to be built from this same string.
QString Node(Machine &machine, int disk = 0)
{
    return machine.disks.nodes[disk];
}

// Counts the runs whose first arguments equal `options`. {"-t"} counts short and long starts
// alike, {"-t", "short"} the short ones alone, and {"-X", node} also pins the disk. Arguments
// after the prefix are not looked at.
int CallsOf(Machine &machine, const QStringList &options)
{
    int count = 0;
    for (const auto &call : machine.runner.Calls())
        count += call.arguments.mid(0, options.size()) == options;
    return count;
}

// The support check answered with the status byte `status` (the disk's
// times 2 and 54 minutes), then the kept answer of the begun short test.
void QueueCheckAndShortStart(Machine &machine, int status)
{
    // The support check and the polls run smartctl with the very same arguments, so only the order
    // in the queue tells them apart: the first "-c" answer goes to the check, and those queued
    // after this helper go to the polls.
    const QString node = Node(machine);
    machine.runner.QueueAnswer({{"-c", node}, CapabilitiesWith(status), 0});
    machine.runner.QueueAnswer({{"-t", "short", node}, ReadSmartFixture(QStringLiteral("ata_hdd_t_short.txt")), 0});
}

// The window starts SMART reads of its own that use the same runner. They are left to settle
// before the page is opened, so that answers queued or runs held by a test afterwards meet the
// self-test's runs.
void ShowScanPage(MainWindow &window, Machine &machine)
{
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(ReadsSettled(window, machine));
    ClickNavigation(window, QStringLiteral("scan"));
    QVERIFY(window.m_pScanDisk->isVisible());
}

// The chosen test started by clicks; true once the start has answered and
// the first poll is out.
bool StartByClicks(MainWindow &window, QRadioButton *choice)
{
    QTest::mouseClick(choice, Qt::LeftButton);
    QTest::mouseClick(window.ScanButton, Qt::LeftButton);
    // SelfTestTimer stays null until a start has succeeded, hence the test of the pointer first.
    // The timer is left running: a test that polls by hand must stop it, or a tick one second
    // later would use up the next queued answer.
    return QTest::qWaitFor([&] { return window.SelfTestTimer && window.SelfTestTimer->isActive(); });
}

// Waits for the poll in flight to answer.
bool PollAnswered(MainWindow &window)
{
    // A null job counts as answered. That is no gap after StartByClicks, which returns once the
    // first poll has been sent.
    return QTest::qWaitFor([&] { return !window.SelfTestPollJob || !window.SelfTestPollJob->IsRunning(); });
}

// One poll by hand (the timer stopped), answered.
bool PollOnce(MainWindow &window)
{
    // The same slot the timer drives, so each call counts as one tick: it adds a second to the
    // elapsed time as well as asking the disk.
    window.CheckShortTestStatus1();
    return PollAnswered(window);
}

// The state every ended test must leave: navigation enabled, timer stopped, Stop replaced by Scan,
// and Back shown. It dereferences SelfTestTimer, so it may be called only after a start that
// succeeded; startRefused checks its buttons one by one for that reason.
bool WindowGivenBack(MainWindow &window)
{
    for (MyButton *button : {window.m_pDiskStatusButton, window.m_pSmartStatusButton, window.m_pDiskPartitionButton,
                             window.m_pScanDiskButton, window.m_pCloneDiskButton})
        if (!button->isEnabled())
            return false;
    // isHidden() asks whether the widget itself was hidden, whatever its parents' state, which is
    // what the swap of the Scan and Stop buttons sets.
    return !window.SelfTestTimer->isActive() && !gMonitor.SelfTestRunning && window.StopTestButton->isHidden()
           && !window.ScanButton->isHidden() && !window.m_pBackButton->isHidden();
}

// Does nothing unless SX_SCREENSHOT_DIR is set, so ordinary runs write no files. The folder is
// made when it does not exist yet.
void SaveShot(QWidget *widget, const QString &name)
{
    const QString shots = qEnvironmentVariable("SX_SCREENSHOT_DIR");
    if (!shots.isEmpty() && QDir().mkpath(shots))
        QVERIFY(widget->grab().save(shots + QLatin1Char('/') + name));
}

} // namespace

// Qt Test runs initTestCase once, then init before each test function and each of its data rows.
// Every test builds its own Machine and MainWindow; the Machine is declared first so that it
// outlives the window that uses it. What they share is gMonitor and gCapabilities.
class TestMonitorSelfTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        InitMonitorPictures();
        platform::InstallFontSubstitutes();
        gMonitor.SettingsRegPath = MonitorProductKeyPath();
        // A skip in initTestCase skips the whole class: without the program there are no
        // capability texts to answer with.
        if (!HaveSmartctl())
            QSKIP("smartctl (smartmontools) is not installed");
        const QByteArray debug = ReadSmartFixture(QStringLiteral("ata_replay.debug"));
        // The high four bits are the state and the low four the tenths still to do: 0xF9 is a
        // running test with 90% left, 0x70 one ended with state 7. The list must hold each byte a
        // test or data row passes to CapabilitiesWith.
        for (int status : {0x00, 0x10, 0x20, 0x30, 0x50, 0x70, 0x80, 0xF0, 0xF1, 0xF5, 0xF9, 0xFF}) {
            const monitor::SmartctlResult run =
                RunReplayed(replay::WithSelfTestStatus(debug, quint8(status)), {QStringLiteral("-c")});
            // Checked here so that a failed replay stops the run at once, instead of turning up
            // later as a poll answer that makes no sense.
            QVERIFY2(run.errorText.isEmpty() && run.text.contains("Self-test execution status"),
                     qPrintable(run.errorText));
            gCapabilities[status] = run.text;
        }
    }
    void init()
    {
        // gMonitor is global and outlives each window, so what one test leaves in it would reach
        // the next: dialogSizes changes scale and language, and previousResult fills the
        // last-result texts.
        gMonitor.Scale = 1.0f;
        gMonitor.LaunchArgument.clear();
        gMonitor.SetLanguage(QStringLiteral("EN"));
        gMonitor.SurfaceScanActive = gMonitor.SelfTestStarted = gMonitor.SurfaceScanSelected = false;
        gMonitor.SelfTestPanelShown = gMonitor.SelfTestStopPending = gMonitor.SelfTestSupported = false;
        gMonitor.BackTestRequested = gMonitor.SelfTestRunning = gMonitor.SelfTestPending = false;
        gMonitor.ExtendedSelfTestChosen = gMonitor.SelfTestAbortRequested = false;
        gMonitor.LastSelfTestKind.clear();
        gMonitor.LastSelfTestResult.clear();
    }

    void shortTestPolledToItsEnd();
    void endStates_data();
    void endStates();
    void minutesLeftCountdown();
    void extendedWithoutItsTime();
    void extendedRunsLong();
    void notSupported_data();
    void notSupported();
    void startRefused();
    void usbDiskGetsItsBridge();
    void pageLeftDuringTheCheck();
    void stop_data();
    void stop();
    void heldPollsSkippedThenDropped();
    void previousResult_data();
    void previousResult();
    void dialogSizes_data();
    void dialogSizes();
};

void TestMonitorSelfTest::shortTestPolledToItsEnd()
{
    Machine machine;
    MainWindow window;
    ShowScanPage(window, machine);
    const QString node = Node(machine);
    QueueCheckAndShortStart(machine, 0x00);
    // One answer for each of the four polls. The first is taken by the poll the start sends
    // itself, so only three are made by hand below.
    for (int status : {0xF9, 0xF5, 0xF1, 0x00})
        machine.runner.QueueAnswer({{"-c", node}, CapabilitiesWith(status), 0});

    ScanDisk *page = window.m_pScanDisk;
    QVERIFY(StartByClicks(window, page->radioButton_2));
    // The disk chosen for the test: its identity and node.
    QCOMPARE(gMonitor.SelfTestModel, QStringLiteral("WDC WD5000AAKX"));
    QCOMPARE(gMonitor.SelfTestSerial, QStringLiteral("SER0"));
    QCOMPARE(gMonitor.SelfTestDevice, node);
    QCOMPARE(window.m_pDiskStatus->ModelNumValLbl->text(), QStringLiteral("WDC WD5000AAKX"));
    QCOMPARE(page->ModelVal->text(), QStringLiteral("WDC WD5000AAKX"));
    QCOMPARE(page->SerialNumVal->text(), QStringLiteral("SER0"));
    QCOMPARE(page->TestNameVal->text(), QStringLiteral("Short Self-test"));
    QVERIFY(gMonitor.SelfTestPanelShown && gMonitor.SelfTestStarted && gMonitor.SelfTestRunning);
    QVERIFY(!window.DriveCombobox->isEnabled() && window.ScanButton->isHidden());
    // One tick is one second, in milliseconds; the elapsed time counts on it.
    QCOMPARE(window.SelfTestTimer->interval(), 1000);
    // The expected time comes from the support check's answer, before a poll has reported
    // anything.
    QCOMPARE(page->RemainingtimeVal->text(), QStringLiteral("2 minutes"));
    // From here each poll is made by hand, so the bar and the clock can be checked after exactly
    // one answer.
    window.SelfTestTimer->stop();

    QVERIFY(PollAnswered(window));
    // The bar shows the part done: 0xF9 has 9 tenths left, so 100 - 90 = 10. 0xF5 then gives 50
    // and 0xF1 gives 90.
    QCOMPARE(page->progressBar->value(), 10);
    QCOMPARE(page->StatusVal->text(), QStringLiteral("Running, no problems found"));
    QVERIFY(!window.m_pDiskStatusButton->isEnabled() && !window.StopTestButton->isHidden());
    SaveShot(&window, QStringLiteral("monitor_self_test_running.png"));
    QVERIFY(PollOnce(window));
    QCOMPARE(page->progressBar->value(), 50);
    QVERIFY(PollOnce(window));
    QCOMPARE(page->progressBar->value(), 90);
    // Three polls so far, the one from the start and two by hand, make three seconds, however
    // little real time has passed.
    QCOMPARE(page->ElapsedtimeVal->text(), QStringLiteral("00:00:03"));
    QVERIFY(PollOnce(window));
    QCOMPARE(page->StatusVal->text(), QStringLiteral("Successfully Completed"));
    QCOMPARE(page->StatusVal->styleSheet(), QStringLiteral("QLabel {color : Green;}"));
    QVERIFY(WindowGivenBack(window));
    SaveShot(&window, QStringLiteral("monitor_self_test_passed.png"));

    // The window's "-a" reads are its ordinary SMART reads and may fall anywhere between the
    // self-test's runs, so they are left out before the order is compared.
    QStringList runs;
    for (const auto &call : machine.runner.Calls())
        if (!call.arguments.contains(QStringLiteral("-a")))
            runs << call.arguments.join(QLatin1Char(' '));
    const QString c = QStringLiteral("-c ") + node;
    // Six runs in this order: the support check, the start and four polls. A seventh would mean
    // that polling went on after the disk reported the end.
    QCOMPARE(runs, (QStringList{c, "-t short " + node, c, c, c, c}));
    // For an "-a" read the value is compared with itself and so passes; the 15000 ms are demanded
    // of the check, the start and the polls.
    for (const auto &call : machine.runner.Calls())
        QCOMPARE(call.timeoutMs, call.arguments.contains(QStringLiteral("-a")) ? call.timeoutMs : 15000);
}

// Each row is the answer to the very first poll, with the text and colour it must leave on the
// page. The status bytes must be among those replayed by initTestCase.
void TestMonitorSelfTest::endStates_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("colour");

    QTest::newRow("0x00 completed") << 0x00 << "Successfully Completed" << "Green";
    // The state bits still say "running", but with nothing left the test counts as finished. 0xFF
    // in the next row would mean 15 tenths, 150% left, and is taken as finished too.
    QTest::newRow("0xF0 nothing left") << 0xF0 << "Successfully Completed" << "Green";
    QTest::newRow("0xFF above 100% left") << 0xFF << "Successfully Completed" << "Green";
    QTest::newRow("0x10 aborted by the host") << 0x10 << "Test Aborted by User" << "Red";
    QTest::newRow("0x70 read element") << 0x70 << "Test failed by Read Element" << "Red";
    QTest::newRow("0x20 interrupted by a reset")
        << 0x20 << "The self-test routine was interrupted by the host with a hard or soft reset." << "Red";
    QTest::newRow("0x30 fatal error") << 0x30
                                      << "A fatal error or unknown test error occurred while the device was executing "
                                         "its self-test routine and the device was unable to complete the self-test "
                                         "routine."
                                      << "Red";
    QTest::newRow("0x50 electrical element")
        << 0x50 << "The previous self-test completed having the electrical element of the test failed." << "Red";
    QTest::newRow("0x80 handling damage") << 0x80
                                          << "The previous self-test completed having a test element that failed and "
                                             "the device is suspected of having handling damage."
                                          << "Red";
}

void TestMonitorSelfTest::endStates()
{
    QFETCH(int, status);
    QFETCH(QString, text);
    QFETCH(QString, colour);
    Machine machine;
    MainWindow window;
    ShowScanPage(window, machine);
    const QString node = Node(machine);
    // The check's answer already shows a test in progress with 90% left, and the start still goes
    // ahead: the check decides on support, not on the current state.
    QueueCheckAndShortStart(machine, 0xF9);
    // The first poll brings the end, so no hand-made poll is needed and the timer may stay on;
    // WindowGivenBack then proves that the end stopped it.
    machine.runner.QueueAnswer({{"-c", node}, CapabilitiesWith(status), 0});
    QVERIFY(StartByClicks(window, window.m_pScanDisk->radioButton_2));
    QVERIFY(PollAnswered(window));
    QCOMPARE(window.m_pScanDisk->StatusVal->text(), text);
    QCOMPARE(window.m_pScanDisk->StatusVal->styleSheet(), QStringLiteral("QLabel {color : %1;}").arg(colour));
    QVERIFY(WindowGivenBack(window));
    QVERIFY(window.m_pScanDisk->progressBar->isHidden());
    // Passed only when the disk says so.
    QCOMPARE(window.m_pScanDisk->progressBar->value() == 100, colour == QLatin1String("Green"));
}

void TestMonitorSelfTest::minutesLeftCountdown()
{
    Machine machine;
    MainWindow window;
    ShowScanPage(window, machine);
    const QString node = Node(machine);
    QueueCheckAndShortStart(machine, 0x00);
    // An entry in `answers` serves run after run, while a QueueAnswer entry is used up by one. The
    // queued 0x00 still goes to the check, and this one answers all 130 polls.
    machine.runner.answers.push_back({{"-c", node}, CapabilitiesWith(0xF9), 0});
    QVERIFY(StartByClicks(window, window.m_pScanDisk->radioButton_2));
    window.SelfTestTimer->stop();
    QVERIFY(PollAnswered(window)); // poll 1, sent by the start
    QLabel *left = window.m_pScanDisk->RemainingtimeVal;
    for (int poll = 2; poll <= 130; ++poll) {
        QVERIFY(PollOnce(window));
        // The minutes drop after each 60 full seconds since the first poll: 2 - (poll - 1) / 60 in
        // whole numbers. Poll 60 gives 2 - 0 = 2, poll 61 gives 1, poll 120 still 1, and poll 121
        // gives 0.
        const QString expected = poll < 61 ? QStringLiteral("2 minutes")
                                 : poll < 121 ? QStringLiteral("1 minutes")
                                              : QStringLiteral("0 minutes");
        QVERIFY2(left->text() == expected, qPrintable(QString::number(poll) + QLatin1Char(' ') + left->text()));
    }
    // The seconds count on past the expected two minutes.
    QCOMPARE(window.m_pScanDisk->ElapsedtimeVal->text(), QStringLiteral("00:02:10"));
    // Running out of the expected time does not end the test; as long as the disk answers 0xF9 it
    // is still running.
    QVERIFY(gMonitor.SelfTestRunning);
}

void TestMonitorSelfTest::extendedWithoutItsTime()
{
    Machine machine;
    MainWindow window;
    ShowScanPage(window, machine);
    const QString node = Node(machine);
    // Takes an answer with both times and cuts the extended one out, leaving a disk that names
    // only its short time. The page must then run the short test although the extended one was
    // chosen.
    QByteArray noExtended = CapabilitiesWith(0x00);
    const int at = noExtended.indexOf("Extended self-test routine");
    QVERIFY(at > 0);
    // Removes from the heading through the first "minutes." after it. That word has 8 characters,
    // so the length is its position + 8 - at. The search starts at `at`, or it would find the
    // short test's "minutes." further up.
    noExtended.remove(at, noExtended.indexOf("minutes.", at) + 8 - at);
    machine.runner.QueueAnswer({{"-c", node}, noExtended, 0});
    machine.runner.QueueAnswer({{"-t", "short", node}, ReadSmartFixture(QStringLiteral("ata_hdd_t_short.txt")), 0});
    QVERIFY(StartByClicks(window, window.m_pScanDisk->radioButton_3));
    QCOMPARE(CallsOf(machine, {"-t", "short"}), 1);
    QCOMPARE(CallsOf(machine, {"-t", "long"}), 0);
    // The name and heading must follow the test that was really started, not the radio button that
    // was clicked.
    QCOMPARE(window.m_pScanDisk->TestNameVal->text(), QStringLiteral("Short Self-test"));
    QCOMPARE(window.m_pScanDisk->TestHeadingLabel->text(), QStringLiteral("Short Self-test"));
    QCOMPARE(window.m_pScanDisk->RemainingtimeVal->text(), QStringLiteral("2 minutes"));
    QVERIFY(PollAnswered(window));
}

void TestMonitorSelfTest::extendedRunsLong()
{
    Machine machine;
    MainWindow window;
    ShowScanPage(window, machine);
    const QString node = Node(machine);
    machine.runner.QueueAnswer({{"-c", node}, CapabilitiesWith(0x00), 0});
    machine.runner.QueueAnswer({{"-t", "long", node}, ReadSmartFixture(QStringLiteral("ata_hdd_t_long.txt")), 0});
    QVERIFY(StartByClicks(window, window.m_pScanDisk->radioButton_3));
    QVERIFY(gMonitor.ExtendedSelfTestChosen);
    QCOMPARE(window.m_pScanDisk->TestNameVal->text(), QStringLiteral("Extended Self-test"));
    // The extended time from the same capability text that gives 2 minutes for the short test.
    QCOMPARE(window.m_pScanDisk->RemainingtimeVal->text(), QStringLiteral("54 minutes"));
    // Lets the first poll finish, so that the window is not destroyed with a run still out.
    QVERIFY(PollAnswered(window));
}

void TestMonitorSelfTest::notSupported_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("nvmeRead"); // the last SMART read was of an NVMe disk

    QTest::newRow("kept NVMe -c") << ReadSmartFixture(QStringLiteral("nvme_a.txt")) << false;
    // The five tabs tie the match to the line that begins with "Self-test supported.". Without
    // them the conveyance and selective lines, which end in the same words, would be changed as
    // well. Data functions run after initTestCase, so the text is already there.
    QTest::newRow("no self-test") << CapabilitiesWith(0x00).replace("\t\t\t\t\tSelf-test supported.",
                                                                    "\t\t\t\t\tNo Self-test supported.")
                                  << false;
    // Whatever "-c" says, an NVMe disk gets the dialog.
    QTest::newRow("NVMe with an ATA-like answer") << CapabilitiesWith(0x00) << true;
}

void TestMonitorSelfTest::notSupported()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, nvmeRead);
    Machine machine;
    MainWindow window;
    ShowScanPage(window, machine);
    // Set after ShowScanPage has let the window's reads settle, so that the row's value is the one
    // the click finds.
    window.LastSmart.SmartIsNvme = nvmeRead;
    machine.runner.QueueAnswer({{"-c", Node(machine)}, answer, 0});
    QTest::mouseClick(window.m_pScanDisk->radioButton_2, Qt::LeftButton);
    QTest::mouseClick(window.ScanButton, Qt::LeftButton);
    // SelfTestDialog() is null until the dialog is first needed, so the pointer is tested before
    // its visibility.
    QTRY_VERIFY(window.SelfTestDialog() && window.SelfTestDialog()->isVisible());
    QCOMPARE(window.SelfTestDialog()->WarningTxtLbl->text(), QStringLiteral("Self-test not supported."));
    QVERIFY(!gMonitor.SelfTestPanelShown && !gMonitor.SelfTestRunning && !gMonitor.SelfTestStarted);
    QVERIFY(!window.SelfTestTimer);
    // The prefix {"-t"} covers both kinds of test: nothing at all may have been started on the
    // disk.
    QCOMPARE(CallsOf(machine, {"-t"}), 0);
    // Disabled by hand, so that finding it enabled after the click proves that closing the dialog
    // is what gives the drive list back.
    window.DriveCombobox->setEnabled(false);
    QTest::mouseClick(window.SelfTestDialog()->CloseButton, Qt::LeftButton);
    QVERIFY(!window.SelfTestDialog()->isVisible());
    QVERIFY(window.DriveCombobox->isEnabled());
}

void TestMonitorSelfTest::startRefused()
{
    Machine machine;
    MainWindow window;
    ShowScanPage(window, machine);
    const QString node = Node(machine);
    machine.runner.QueueAnswer({{"-c", node}, CapabilitiesWith(0x00), 0});
    // smartctl's answer when it may not open the device: exit code 2 and "Permission denied" in
    // the text. The page must turn this into the needs-root message rather than show the raw line.
    machine.runner.QueueAnswer(
        {{"-t", "short", node}, "Smartctl open device: " + node.toUtf8() + " failed: Permission denied\n", 2});
    QTest::mouseClick(window.m_pScanDisk->radioButton_2, Qt::LeftButton);
    QTest::mouseClick(window.ScanButton, Qt::LeftButton);
    // SelfTestRunning is also false before the start, so on its own it would pass at once; the
    // count makes the wait last until "-t short" has gone out. The text is waited for separately,
    // as it comes with the answer.
    QTRY_VERIFY(!gMonitor.SelfTestRunning && CallsOf(machine, {"-t", "short"}) == 1);
    QTRY_COMPARE(window.m_pScanDisk->StatusVal->text(), QString::fromLatin1(monitor::kSmartNeedsRootText));
    QCOMPARE(window.m_pScanDisk->StatusVal->styleSheet(), QStringLiteral("QLabel {color : Red;}"));
    QVERIFY(!window.SelfTestTimer);
    // The single "-c" is the support check: a refused start sends no poll and creates no timer.
    QCOMPARE(CallsOf(machine, {"-c"}), 1);
    QVERIFY(window.m_pDiskStatusButton->isEnabled() && !window.ScanButton->isHidden());
}

void TestMonitorSelfTest::usbDiskGetsItsBridge()
{
    Machine machine;
    // Set before the window is built, so that the disk is external from the window's first look at
    // it.
    machine.disks.geometry[0].external = true;
    MainWindow window;
    ShowScanPage(window, machine);
    const QString node = Node(machine);
    machine.runner.QueueAnswer({{"-c", "-d", "sat,12", node}, CapabilitiesWith(0x00), 0});
    machine.runner.QueueAnswer(
        {{"-t", "short", "-d", "sat,12", node}, ReadSmartFixture(QStringLiteral("ata_hdd_t_short.txt")), 0});
    QVERIFY(StartByClicks(window, window.m_pScanDisk->radioButton_2));
    // The stored device is the bare node; the bridge option "-d sat,12" is added to each command
    // and is no part of it.
    QCOMPARE(gMonitor.SelfTestDevice, node);
    QVERIFY(PollAnswered(window));
    // Covers the first poll too, not just the check and the start that were queued with the
    // option. "-a" reads are passed over.
    for (const auto &call : machine.runner.Calls())
        if (call.arguments.first() == QLatin1String("-c") || call.arguments.first() == QLatin1String("-t"))
            QVERIFY(call.arguments.contains(QStringLiteral("sat,12")));
}

void TestMonitorSelfTest::pageLeftDuringTheCheck()
{
    Machine machine;
    MainWindow window;
    ShowScanPage(window, machine);
    machine.runner.QueueAnswer({{"-c", Node(machine)}, CapabilitiesWith(0x00), 0});
    // Keeps the check inside the runner, so that the page can be left while its answer is surely
    // still to come.
    machine.runner.Hold();
    QTest::mouseClick(window.m_pScanDisk->radioButton_2, Qt::LeftButton);
    QTest::mouseClick(window.ScanButton, Qt::LeftButton);
    QVERIFY(machine.runner.WaitForHeldRuns(1));
    // Scan is off while the check is out, so a second click cannot start another one.
    QVERIFY(!window.ScanButton->isEnabled());
    ClickNavigation(window, QStringLiteral("disk"));
    QVERIFY(!window.m_pScanDisk->isVisible());
    machine.runner.Release();
    QTRY_VERIFY(!window.SelfTestCheckJob->IsRunning());
    // Leaving may have set off reads on the other page. Once they and the check are done, a start
    // that was wrongly sent would show in the calls.
    QVERIFY(ReadsSettled(window, machine));
    // The answer came to another page: no test starts unseen.
    QCOMPARE(CallsOf(machine, {"-t"}), 0);
    QVERIFY(!gMonitor.SelfTestPending && !gMonitor.SelfTestRunning && !gMonitor.SelfTestPanelShown);
    QVERIFY(window.ScanButton->isEnabled());
}

// `accepted` is what SelfTestAbortRequested must hold afterwards, and it chooses which half of
// stop() runs.
void TestMonitorSelfTest::stop_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("abort taken") << QByteArray("=== START OF OFFLINE IMMEDIATE AND SELF-TEST SECTION ===\n"
                                               "Sending command: \"Abort SMART off-line mode self-test routine\".\n"
                                               "Self-testing aborted!\n")
                                 << 0 << true;
    // QEMU refuses the abort ("aborted command", exit 4).
    QTest::newRow("kept QEMU refusal") << ReadSmartFixture(QStringLiteral("ata_hdd_X.txt")) << 4 << false;
}

void TestMonitorSelfTest::stop()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, exitCode);
    QFETCH(bool, accepted);
    Machine machine;
    MainWindow window;
    ShowScanPage(window, machine);
    const QString node = Node(machine);
    QueueCheckAndShortStart(machine, 0x00);
    machine.runner.QueueAnswer({{"-c", node}, CapabilitiesWith(0xF9), 0});
    machine.runner.QueueAnswer({{"-X", node}, answer, exitCode});
    QVERIFY(StartByClicks(window, window.m_pScanDisk->radioButton_2));
    // Without this a tick during the dialog or the abort would send a "-c" of its own, beyond the
    // one poll answer queued so far.
    window.SelfTestTimer->stop();
    QVERIFY(PollAnswered(window));

    QTest::mouseClick(window.StopTestButton, Qt::LeftButton);
    QVERIFY(window.m_pStopConfirm->isVisible());
    QCOMPARE(window.m_pStopConfirm->InfoLbl->text(),
             QStringLiteral("Self-test can not be resumed from the current stage."));
    QTest::mouseClick(window.m_pStopConfirm->YesButton, Qt::LeftButton);
    // Pressing Yes clears the pending flag and counts the abort within the click itself; only the
    // command's answer has to be waited for.
    QVERIFY(!gMonitor.SelfTestStopPending);
    QCOMPARE(window.SelfTestAbortsSent, 1);
    QTRY_VERIFY(!window.SelfTestAbortJob->IsRunning());
    QCOMPARE(CallsOf(machine, {"-X", node}), 1);
    QCOMPARE(gMonitor.SelfTestAbortRequested, accepted);
    // Nothing is shown as aborted until the disk says so.
    QCOMPARE(window.m_pScanDisk->StatusVal->text(), QStringLiteral("Running, no problems found"));
    // After a refusal the test on the disk goes on, so polling must go on with it: the next
    // answer, 0xF5, still moves the bar to 50.
    if (!accepted) {
        QVERIFY(window.m_pScanDisk->InfoDlg->isVisible());
        QCOMPARE(window.m_pScanDisk->InfoDlg->label->text(), QStringLiteral("The self-test could not be aborted."));
        machine.runner.QueueAnswer({{"-c", node}, CapabilitiesWith(0xF5), 0});
        QVERIFY(PollOnce(window));
        QVERIFY(gMonitor.SelfTestRunning);
        QCOMPARE(window.m_pScanDisk->progressBar->value(), 50);
        return;
    }
    // The abort becomes visible only now, when the disk's own status turns to 0x10, the host
    // abort. That poll also gives the window back.
    machine.runner.QueueAnswer({{"-c", node}, CapabilitiesWith(0x10), 0});
    QVERIFY(PollOnce(window));
    QCOMPARE(window.m_pScanDisk->StatusVal->text(), QStringLiteral("Test Aborted by User"));
    QCOMPARE(window.m_pScanDisk->StatusVal->styleSheet(), QStringLiteral("QLabel {color : Red;}"));
    QVERIFY(WindowGivenBack(window));
}

void TestMonitorSelfTest::heldPollsSkippedThenDropped()
{
    Machine machine;
    MainWindow window;
    ShowScanPage(window, machine);
    const QString node = Node(machine);
    QueueCheckAndShortStart(machine, 0x00);
    machine.runner.answers.push_back({{"-c", node}, CapabilitiesWith(0xF9), 0});
    QVERIFY(StartByClicks(window, window.m_pScanDisk->radioButton_2));
    QVERIFY(PollAnswered(window));

    // The disk stops answering: the timer goes on, the held ticks only
    // count their seconds, and no second poll is sent beside the first.
    machine.runner.Hold();
    // The next tick's poll waits in the runner (the event loop runs on).
    QTRY_COMPARE(machine.runner.RunsInside(), 1);
    // Taken with the held poll already inside the runner, so it is part of the count; any rise
    // after this is a further poll.
    const int before = CallsOf(machine, {"-c"});
    const int heldFrom = window.SelfTest.HeldTicks;
    // The timer is left on for this part, as real ticks have to reach the held poll. Two more take
    // about two seconds.
    QTRY_VERIFY(window.SelfTest.HeldTicks >= heldFrom + 2);
    QCOMPARE(CallsOf(machine, {"-c"}), before);
    QCOMPARE(machine.runner.RunsInside(), 1);
    // The clock has a fixed width with leading zeros, so comparing the strings orders them by
    // time.
    QVERIFY(window.m_pScanDisk->ElapsedtimeVal->text() >= QStringLiteral("00:00:03"));
    // The remaining ticks are made by hand in the loop below, so they do not cost a second each.
    window.SelfTestTimer->stop();

    // Fifteen ticks without an answer: that poll is dropped, a new one goes.
    while (window.SelfTestPollsDropped == 0)
        window.CheckShortTestStatus1();
    QCOMPARE(window.SelfTest.HeldTicks, 0);
    // Dropping a poll does not take its process out of the runner: the old run and the new one are
    // both inside until Release().
    QVERIFY(machine.runner.WaitForHeldRuns(2));
    QCOMPARE(CallsOf(machine, {"-c"}), before + 1);
    QCOMPARE(window.SelfTestPollsDropped, 1);
    machine.runner.Release();
    QVERIFY(PollAnswered(window));
    // Both runs have to leave, the dropped one as well, before the page is checked; it must then
    // show the running test at 10% as before.
    QTRY_COMPARE(machine.runner.RunsInside(), 0);
    QCOMPARE(window.m_pScanDisk->progressBar->value(), 10);
    QVERIFY(gMonitor.SelfTestRunning);
}

void TestMonitorSelfTest::previousResult_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("result");

    QTest::newRow("kept log after the short test") << ReadSmartFixture(QStringLiteral("ata_hdd_selftest.txt"))
                                                   << "Short Self-test" << "Successfully Completed";
    // smartctl's column heading, put before each hand-written entry so that the rows look like a
    // real log.
    const QByteArray head = "Num  Test_Description    Status                  Remaining  LifeTime(hours)  "
                            "LBA_of_first_error\n";
    QTest::newRow("aborted") << head + "# 1  Short offline       Aborted by host               90%      4661         -\n"
                             << "Short Self-test" << "Aborted by User";
    QTest::newRow("read failure")
        << head + "# 1  Extended offline    Completed: read failure       90%      4662         123456\n"
        << "Extended Self-test" << "Failed by Read Element";
    // An end that is neither success, abort nor read failure gives "Not Available", while the kind
    // of test is still read from the entry.
    QTest::newRow("other end")
        << head + "# 1  Extended offline    Completed: electrical failure 90%      4663         -\n"
        << "Extended Self-test" << "Not Available";
    // With no entry in the log both texts must stay as they were, which is why the test fills them
    // with "before" first.
    QTest::newRow("no entry keeps the texts") << QByteArray("No self-tests have been logged.\n") << "before"
                                              << "before";
}

void TestMonitorSelfTest::previousResult()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, kind);
    QFETCH(QString, result);
    Machine machine;
    MainWindow window;
    QVERIFY(ReadsSettled(window, machine));
    gMonitor.LastSelfTestKind = gMonitor.LastSelfTestResult = QStringLiteral("before");
    machine.runner.QueueAnswer({{"-l", "selftest", Node(machine)}, answer, 0});
    // Made before the call, so the signal cannot be missed. wait() then needs it to come from the
    // event loop, after the call has returned.
    QSignalSpy read(&window, &MainWindow::PreviousTestResultRead);
    window.OnCheckPreviousTestResult();
    QVERIFY(read.wait());
    QCOMPARE(gMonitor.LastSelfTestKind, kind);
    QCOMPARE(gMonitor.LastSelfTestResult, result);
}

// Scales between the picture sets go up to the next one, 1.1 to 1.25 and 1.3 to 1.5. `rounded` is
// the factor the geometry must follow, and `picture` comes from the matching DPI folder.
void TestMonitorSelfTest::dialogSizes_data()
{
    QTest::addColumn<float>("scale");
    QTest::addColumn<float>("rounded");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("picture"); // of ImageLbl; its button sheet's folder

    QTest::newRow("1.0") << 1.0f << 1.0f << "EN" << ":/images/Resources/96-DPI/img_SelectRegion.png";
    QTest::newRow("1.25") << 1.25f << 1.25f << "EN" << ":/images/Resources/120-DPI/img_SelectRegion.png";
    QTest::newRow("1.1 taken to 1.25") << 1.1f << 1.25f << "EN" << ":/images/Resources/120-DPI/img_SelectRegion.png";
    QTest::newRow("1.5") << 1.5f << 1.5f << "EN" << ":/images/Resources/144-DPI/img_SelectRegion.png";
    QTest::newRow("1.3 taken to 1.5") << 1.3f << 1.5f << "EN" << ":/images/Resources/144-DPI/img_SelectRegion.png";
    QTest::newRow("Hindi") << 1.0f << 1.0f << "HI" << ":/images/Resources/96-DPI/img_SelectRegion.png";
}

void TestMonitorSelfTest::dialogSizes()
{
    QFETCH(float, scale);
    QFETCH(float, rounded);
    QFETCH(QString, language);
    QFETCH(QString, picture);
    // Scale and language are set before the dialog is built, because its constructor already lays
    // it out and sets its texts by them.
    gMonitor.Scale = scale;
    gMonitor.SetLanguage(language);
    SelfTestNotSupported dialog;
    // Cuts the fraction off instead of rounding, and each edge is scaled by itself: at 1.25 a
    // height of 27 gives 33.75 and so 33, and at 1.5 a width of 95 gives 142.5 and so 142.
    const auto s = [rounded](int design) { return int(design * rounded); };
    const auto check = [&] {
        QCOMPARE(dialog.size(), QSize(s(400), s(140)));
        QCOMPARE(dialog.MainFrame->size(), QSize(s(400), s(140)));
        QCOMPARE(dialog.CenterTitleLabel->size(), QSize(s(396), s(26)));
        QCOMPARE(dialog.CloseButton->geometry(), QRect(s(295), s(100), s(95), s(27)));
        QCOMPARE(dialog.ImageLbl->geometry(), QRect(s(8), s(35), s(67), s(67)));
        QCOMPARE(dialog.WarningTxtLbl->geometry(), QRect(s(86), s(35), s(311), s(30)));
        QCOMPARE(dialog.WarningTxtLbl_2->geometry(), QRect(s(86), s(58), s(300), s(42)));
    };
    check();
    QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(dialog.WarningTxtLbl_2->font().pointSize(), language == QLatin1String("HI") ? 9 : 8);
    QCOMPARE(dialog.CenterTitleLabel->text(), QStringLiteral("Drive Test"));
    QCOMPARE(dialog.WarningTxtLbl_2->text(), QStringLiteral("Selected disk doesn't support self test."));
    QVERIFY(!dialog.ImageLbl->pixmap(Qt::ReturnByValue).isNull());
    // Compares sizes, which differ between the picture sets when their scales do; the pixels
    // themselves are not compared.
    QCOMPARE(dialog.ImageLbl->pixmap(Qt::ReturnByValue).size(), QPixmap(picture).size());
    // The button pictures at 1.0 lie outside the DPI folders: ":/images/Resources/96-DPI/" loses
    // "96-DPI/" and then "Resources/", leaving ":/images/". At 1.25 the folder
    // ":/images/Resources/120-DPI/" stays as it is.
    const QString folder = picture.left(picture.lastIndexOf(QLatin1Char('/')) + 1).replace("96-DPI/", "").replace(
        "Resources/", rounded == 1.0f ? "" : "Resources/");
    QVERIFY2(dialog.CloseButton->styleSheet().startsWith(
                 QStringLiteral("QPushButton{border-image: url(%1img_BigButton.png)}").arg(folder)),
             qPrintable(dialog.CloseButton->styleSheet()));
    QVERIFY(dialog.CloseButton->styleSheet().endsWith(QStringLiteral("QPushButton {color : #000000;}")));

    // A language change keeps the geometry and sets the texts again.
    dialog.WarningTxtLbl->clear();
    QEvent change(QEvent::LanguageChange);
    // sendEvent delivers at once, so the texts can be checked on the next lines without waiting.
    QCoreApplication::sendEvent(&dialog, &change);
    check();
    QCOMPARE(dialog.WarningTxtLbl->text(), QStringLiteral("Self-test not supported."));
    QCOMPARE(dialog.CloseButton->text(), QStringLiteral("OK"));
    QCOMPARE(dialog.ImageLbl->pixmap(Qt::ReturnByValue).size(), QPixmap(picture).size());
    if (scale == 1.0f && language == QLatin1String("EN")) {
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        SaveShot(&dialog, QStringLiteral("monitor_self_test_not_supported.png"));
    }
    // Dragged by its top band only.
    dialog.move(100, 100);
    QTest::mousePress(&dialog, Qt::LeftButton, {}, QPoint(50, s(20)));
    // A move made while the left button is held: no button changes, hence NoButton, but LeftButton
    // is in the set of pressed ones. The global point is worked out before the dialog moves.
    QMouseEvent move(QEvent::MouseMove, QPointF(70, s(20)), QPointF(dialog.mapToGlobal(QPoint(70, s(20)))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&dialog, &move);
    QTest::mouseRelease(&dialog, Qt::LeftButton, {}, QPoint(70, s(20)));
    // Pressed at x 50 and moved to x 70 on the same height, so the dialog goes 20 to the right:
    // 100 + 20 = 120, with y unchanged.
    QCOMPARE(dialog.pos(), QPoint(120, 100));
}

// Supplies main() with a QApplication, which widgets need. The moc file is included after it
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestMonitorSelfTest)
#include "tst_monitor_self_test.moc"
