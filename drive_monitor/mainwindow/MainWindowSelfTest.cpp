// The main window's side of the disk's own SMART self-tests on the Scan
// Disk page: the disk chosen for them, the support check, the start, the
// polling once a second, the stop and the newest entry of the self-test
// log. Every smartctl run is a background job: the window never waits for
// the disk.
#include "drive_monitor/mainwindow/MainWindow.h"

#include "drive_monitor/MonitorState.h"
#include "drive_monitor/app/HoverButtons.h"
#include "drive_monitor/app/QuestionWidgets.h"
#include "drive_monitor/diskinfo/DiskInfo.h"
#include "drive_monitor/mainwindow/DiskStatus.h"
#include "drive_monitor/mainwindow/ScanDisk.h"
#include "drive_monitor/mainwindow/SelfTestNotSupported.h"
#include "drive_monitor/smart/SelfTestReport.h"
#include "drive_monitor/smart/SmartctlJob.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace {

const char kBlackLabel[] = "QLabel {color : #000000;}";
const char kGreen[] = "QLabel {color : Green;}";
const char kRed[] = "QLabel {color : Red;}";

// Sets font and colour together, so the model, serial number and test name look alike.
void SetValueLook(QLabel *label)
{
    label->setFont(QFont(QStringLiteral("Segoe UI"), 10));
    label->setStyleSheet(QLatin1String(kBlackLabel));
}

} // namespace

// Creates the job on first use and keeps it in the caller's member, which is why the pointer is
// taken by reference. The answer slot is connected only at creation: a later call with another
// slot would not change it. Setting the member to null makes the next call build and connect a
// fresh job.
monitor::SmartctlJob *MainWindow::SelfTestJob(monitor::SmartctlJob *&job,
                                              void (MainWindow::*answer)(const monitor::SmartctlResult &))
{
    if (!job) {
        job = new monitor::SmartctlJob(this);
        connect(job, &monitor::SmartctlJob::Finished, this, answer);
    }
    return job;
}

// One dialog of the page is used for all these messages, so a new text replaces the one still
// shown.
void MainWindow::TellOnScanPage(const QString &text)
{
    InfoDialogClass *info = m_pScanDisk->InfoDlg;
    info->HeaderLabel->setText(ScanDisk::tr("Information"));
    info->label->setText(text);
    info->label_2->clear();
    const QRect window = geometry();
    info->move(window.x() + (window.width() - info->width()) / 2, window.y() + (window.height() - info->height()) / 2);
    info->show();
    // The dialog may already be open behind another window; show() alone would not bring it
    // forward.
    info->raise();
}

// Stores what the self-test runs need about the chosen disk: its number, device name, model and
// serial number. The check, start, poll and abort runs all use the SelfTestDisk set here, so they
// go to the same disk.
void MainWindow::DetailsforSelftest()
{
    const int entry = DriveCombobox->currentData(Qt::UserRole).toInt();
    // The combo box entry is the disk number plus 128: entry 130 is disk 2.
    const int disk = entry - 128;
    SelectDriveOfCurrentEntry();
    // Emptied before the search, so a disk without a matching record shows no model or serial
    // number of the disk chosen before.
    gMonitor.SelfTestModel.clear();
    gMonitor.SelfTestSerial.clear();
    for (const monitor::DiskInfoRecord &facts : monitor::DiskInfos()) {
        // The records carry the same numbering as the combo box, so the comparison is with entry
        // and not with disk.
        if (facts.DiskNumber != entry)
            continue;
        m_pDiskStatus->ModelNumValLbl->setText(facts.Model);
        m_pDiskStatus->SerialValLbl->setText(facts.WmicModel);
        gMonitor.SelfTestModel = facts.Model;
        gMonitor.SelfTestSerial = facts.SerialNumber;
        break;
    }
    // The node as the system names it; a disk behind USB gets its SAT
    // pass-through from the runs themselves.
    gMonitor.SelfTestDisk = disk;
    gMonitor.SelfTestDevice = monitor::SmartDeviceName(disk);
}

// First step of a self-test: resets the state of the last one and asks the disk with "-c" what it
// supports. OnSelfTestChecked takes the answer and goes on from there.
void MainWindow::OnCheckShortTest1()
{
    ScanDisk *page = m_pScanDisk;
    page->ModelVal->clear();
    page->SerialNumVal->clear();
    page->TestHeadingLabel->clear();
    // Short is assumed until the answer shows that the extended test was chosen and has a polling
    // time.
    gMonitor.ExtendedSelfTestChosen = false;
    gMonitor.SelfTestAbortRequested = false;
    SelfTest.ShortTestMinutes = SelfTest.ExtendedTestMinutes = 0;
    SelfTest.ShortTestMinutesLeft = SelfTest.ExtendedTestMinutesLeft = 0;

    // Each check gets a new dialog; the assignment destroys the former one together with its
    // connection, so the button has to be connected again.
    m_selfTestDialog = std::make_unique<SelfTestNotSupported>();
    connect(m_selfTestDialog->CloseButton, &QPushButton::clicked, this, &MainWindow::OnCloseSelfTestNotSupported);

    page->ModelVal->setText(gMonitor.SelfTestModel);
    page->SerialNumVal->setText(gMonitor.SelfTestSerial);
    SetValueLook(page->ModelVal);
    SetValueLook(page->SerialNumVal);

    // Start waits for the answer; a second check cannot be asked for.
    if (!SelfTestJob(SelfTestCheckJob, &MainWindow::OnSelfTestChecked)
             ->Start(gMonitor.SelfTestDisk, {QStringLiteral("-c")}, kSelfTestRunMs))
        return;
    // Disabled only when the run has really begun, because it is the answer that enables the
    // button again.
    ScanButton->setEnabled(false);
}

// Turns the answer of the support check into a test: picks short or extended, sets its minutes,
// opens the panel or the "not supported" dialog, and starts the pending test. The radio buttons
// are read now, not when Start was clicked.
void MainWindow::OnSelfTestChecked(const monitor::SmartctlResult &result)
{
    // Comes before the early returns, so Start is usable again whatever the answer was.
    ScanButton->setEnabled(true);
    ScanDisk *page = m_pScanDisk;
    // Asks whether the page is shown within the window, not on the screen: a minimised window does
    // not cancel the test.
    if (!page->isVisibleTo(this)) {
        // The user went to another page meanwhile: no test starts unseen.
        gMonitor.SelfTestPending = false;
        return;
    }
    if (!result.errorText.isEmpty()) {
        // No answer of the disk: nothing is known of its self-tests.
        gMonitor.SelfTestPending = false;
        TellOnScanPage(result.errorText);
        return;
    }
    const monitor::SelfTestCapabilities caps = monitor::ReadSelfTestCapabilities(result.text);
    gMonitor.SelfTestSupported = caps.supported;
    if (page->radioButton_3->isChecked() && caps.hasExtendedTime) {
        // The total stays fixed while the minutes left are counted down. With 95 minutes reported
        // both begin at 95; the total later gives 95 * 60 = 5700 expected seconds.
        SelfTest.ExtendedTestMinutes = SelfTest.ExtendedTestMinutesLeft = caps.extendedMinutes;
        gMonitor.ExtendedSelfTestChosen = true;
    } else if (page->radioButton_2->isChecked() || page->radioButton_3->isChecked()) {
        // The extended test without its polling time runs as the short one.
        SelfTest.ShortTestMinutes = SelfTest.ShortTestMinutesLeft = caps.shortMinutes;
    }
    const QString name = gMonitor.ExtendedSelfTestChosen ? tr("Extended Self-test") : tr("Short Self-test");
    page->TestHeadingLabel->setText(name);
    page->TestNameVal->setText(name);
    SetValueLook(page->TestNameVal);

    if (gMonitor.SelfTestSupported && !LastSmart.SmartIsNvme) {
        OpenSelfTestPanel();
    } else {
        // Clearing the mark also for NVMe disks matters for the call below: OnStartShortSelfTest
        // then returns before it sends a test to the disk.
        gMonitor.SelfTestSupported = false;
        m_selfTestDialog->show();
    }
    if (gMonitor.SelfTestPending) {
        // The start comes first and the pending mark is cleared after it, so one click on Start
        // leads to one test.
        OnStartShortSelfTest();
        gMonitor.SelfTestPending = false;
    }
}

// Changes the page from choosing a test to watching one. The status, time and remaining labels are
// hidden here and shown again by OnStartShortSelfTest. The disk cannot be changed while the panel
// is open.
void MainWindow::OpenSelfTestPanel()
{
    ScanDisk *page = m_pScanDisk;
    DriveCombobox->setEnabled(false);
    // The element type is written out so that widgets of different classes can stand in one list.
    for (QWidget *widget : std::initializer_list<QWidget *>{page->frame, page->frame_2, ScanButton, m_pBackButton,
                                                             page->frame_4, page->StatusStr, page->StatusVal,
                                                             page->Elapsedtime, page->ElapsedtimeVal,
                                                             page->RemainingTime, page->RemainingtimeVal})
        widget->hide();
    for (QWidget *widget : std::initializer_list<QWidget *>{StopTestButton, page->progressBar, page->frame_3,
                                                             page->ModelStr, page->ModelVal, page->SerialNumStr,
                                                             page->SerialNumVal, page->TestNameStr, page->TestNameVal,
                                                             page->TestHeadingLabel})
        widget->show();
    gMonitor.SelfTestPanelShown = true;
    page->ShowDriveDetails();
    page->show();
}

// Runs for an unsupported disk too, but then only resets the counters and the look of the page.
// For a supported one it sends "-t long" or "-t short"; polling begins later, in
// OnSelfTestStarted.
void MainWindow::OnStartShortSelfTest()
{
    ScanDisk *page = m_pScanDisk;
    const bool supported = gMonitor.SelfTestSupported;
    // Set before the disk has answered, because OnSelfTestStarted ignores its answer when no test
    // is marked as running.
    gMonitor.SelfTestRunning = supported;
    gMonitor.SelfTestStarted = supported;
    m_pScanDiskButton->setEnabled(!supported);

    SelfTest.SelfTestMinuteTicks = 0;
    SelfTest.SelfTestElapsedSeconds = 0;
    SelfTest.HeldTicks = 0;
    page->StatusVal->clear();
    page->RemainingtimeVal->clear();
    for (QWidget *widget : std::initializer_list<QWidget *>{page->progressBar, page->Elapsedtime, page->ElapsedtimeVal,
                                                             page->RemainingTime, page->RemainingtimeVal,
                                                             page->StatusStr, page->StatusVal})
        widget->show();
    for (int each = DiskStatusPage; each <= CloneDiskPage; ++each)
        NavigationButton(each)->setDown(each == ScanDiskPage);
    if (!supported)
        return;
    page->progressBar->setValue(0);
    const QString test = gMonitor.ExtendedSelfTestChosen ? QStringLiteral("long") : QStringLiteral("short");
    SelfTestJob(SelfTestStartJob, &MainWindow::OnSelfTestStarted)
        ->Start(gMonitor.SelfTestDisk, {QStringLiteral("-t"), test}, kSelfTestRunMs);
}

// Begins the clock and the polling once the disk has confirmed the test. A run without an error is
// not enough: its text must also say that the test has begun.
void MainWindow::OnSelfTestStarted(const monitor::SmartctlResult &result)
{
    if (!gMonitor.SelfTestRunning)
        return;
    if (!result.errorText.isEmpty() || !monitor::SelfTestBegun(result.text)) {
        // The disk did not take the test: no polling.
        EndSelfTest(result.errorText.isEmpty() ? tr("The self-test could not be started.") : result.errorText, kRed,
                    false);
        return;
    }
    const int minutes = gMonitor.ExtendedSelfTestChosen ? SelfTest.ExtendedTestMinutes : SelfTest.ShortTestMinutes;
    m_pScanDisk->RemainingtimeVal->setText(QString::number(minutes) + tr(" minutes"));
    // Must be a valid midnight: a default QTime is invalid, and adding seconds to it would give no
    // time at all.
    SelfTest.SelfTestElapsedTime = QTime(0, 0, 0);
    m_pScanDisk->ElapsedtimeVal->setText(SelfTest.SelfTestElapsedTime.toString(QStringLiteral("HH:mm:ss")));
    // Asks at once, so the first status does not wait for the first tick.
    CheckShortTestStatus1();
    // A timer left from an earlier test is removed, so two timers never poll side by side.
    // Deleting a null pointer does nothing.
    delete SelfTestTimer;
    SelfTestTimer = new QTimer(this);
    // The counters treat one tick as one second, so another interval would falsify the elapsed
    // time and the minutes left.
    SelfTestTimer->setInterval(1000);
    connect(SelfTestTimer, &QTimer::timeout, this, &MainWindow::CheckShortTestStatus1);
    SelfTestTimer->start();
}

// One tick of the polling, with at most one current poll. If the last one is answered, the next
// "-c" run starts and OnSelfTestPolled counts the second. If it is still running, the second is
// counted here, so the clock goes on while the disk is slow.
void MainWindow::CheckShortTestStatus1()
{
    if (!gMonitor.SelfTestRunning)
        return;
    if (SelfTestPollJob && SelfTestPollJob->IsRunning()) {
        // The disk has not answered the last poll: this tick only counts
        // the second, unless the poll has waited too long.
        if (++SelfTest.HeldTicks < kSelfTestPollDropTicks) {
            CountSelfTestSecond();
            return;
        }
        // The overdue job is given up, not killed. It is cut off from this window so that a late
        // answer cannot change the page, and it deletes itself when it finishes. The null pointer
        // makes SelfTestJob build a new one below.
        monitor::SmartctlJob *stale = SelfTestPollJob;
        SelfTestPollJob = nullptr;
        stale->disconnect(this);
        connect(stale, &monitor::SmartctlJob::Finished, stale, &QObject::deleteLater);
        ++SelfTestPollsDropped;
    }
    // The count belongs to one poll, so it starts at zero with each new one.
    SelfTest.HeldTicks = 0;
    SelfTestJob(SelfTestPollJob, &MainWindow::OnSelfTestPolled)
        ->Start(gMonitor.SelfTestDisk, {QStringLiteral("-c")}, kSelfTestRunMs);
}

// Reads the state of the test from a poll, updates the page and ends the test on a final state. An
// answer that arrives after the end is dropped at the top.
void MainWindow::OnSelfTestPolled(const monitor::SmartctlResult &result)
{
    if (!gMonitor.SelfTestRunning)
        return;
    ScanDisk *page = m_pScanDisk;
    // The expected length in seconds, used by CountSelfTestSecond as the limit of its counting: a
    // short test of 2 minutes gives 120.
    if (gMonitor.ExtendedSelfTestChosen)
        SelfTest.ExtendedTestSeconds = SelfTest.ExtendedTestMinutes * 60;
    else
        SelfTest.ShortTestSeconds = SelfTest.ShortTestMinutes * 60;

    // The text of a failed run is not read; a default status stands in for it.
    const monitor::SelfTestStatus status =
        result.errorText.isEmpty() ? monitor::ReadSelfTestStatus(result.text) : monitor::SelfTestStatus();
    switch (status.state) {
    case monitor::SelfTestState::Running: {
        const int remaining = status.remainingPercent;
        page->progressBar->setStyleSheet(QLatin1String(kBlackLabel));
        // The disk reports what is left and the bar shows what is done: 30 percent remaining gives
        // 70. The bounds keep odd reports between 0 and 100.
        page->progressBar->setValue(qBound(0, 100 - remaining, 100));
        // The Scan Disk button is not in the list because OnStartShortSelfTest has already
        // disabled it.
        for (int each : {DiskStatusPage, SmartStatusPage, DiskPartitionPage, CloneDiskPage})
            NavigationButton(each)->setEnabled(false);
        StopTestButton->show();
        // Sixty counted seconds take one minute off: 2 becomes 1. The minutes left never go below
        // zero, even when the disk needs longer than it announced.
        if (SelfTest.SelfTestMinuteTicks == 60) {
            SelfTest.SelfTestMinuteTicks = 0;
            int &left = gMonitor.ExtendedSelfTestChosen ? SelfTest.ExtendedTestMinutesLeft
                                                        : SelfTest.ShortTestMinutesLeft;
            left = qMax(0, left - 1);
            page->RemainingtimeVal->setText(QString::number(left) + tr(" minutes"));
        }
        // Anything from 1 to 100 percent remaining is a test in progress. A remainder of 0 counts
        // as completed although the state still says running.
        if (remaining >= 1 && remaining <= 100) {
            page->StatusVal->setStyleSheet(QStringLiteral("QLabel {color : Black;}"));
            page->StatusVal->setText(tr("Running, no problems found"));
        } else {
            // The disk says nothing is left to do.
            EndSelfTest(tr("Successfully Completed"), kGreen, true);
        }
        break;
    }
    case monitor::SelfTestState::Passed: EndSelfTest(tr("Successfully Completed"), kGreen, true); break;
    case monitor::SelfTestState::Aborted: EndSelfTest(tr("Test Aborted by User"), kRed, false); break;
    case monitor::SelfTestState::ReadFailure: EndSelfTest(tr("Test failed by Read Element"), kRed, false); break;
    case monitor::SelfTestState::Failed: EndSelfTest(status.sentence, kRed, false); break;
    case monitor::SelfTestState::Unknown: break; // no answer: the next tick asks again
    }
    // Reached for every state, also without a usable answer, so the elapsed time goes on until the
    // timer stops.
    CountSelfTestSecond();
}

// Keeps two clocks. The shown time grows by a second on each call, while the counters behind the
// minutes left stop at the expected length. In a 2 minute test the counting ends at 120: from then
// on the minute ticks stay at 0 and nothing more is taken off, but the shown time runs on.
void MainWindow::CountSelfTestSecond()
{
    const quint64 expected = quint64(gMonitor.ExtendedSelfTestChosen ? SelfTest.ExtendedTestSeconds
                                                                     : SelfTest.ShortTestSeconds);
    if (SelfTest.SelfTestElapsedSeconds < expected) {
        ++SelfTest.SelfTestElapsedSeconds;
        ++SelfTest.SelfTestMinuteTicks;
    } else {
        SelfTest.SelfTestMinuteTicks = 0;
    }
    // QTime wraps at midnight, so the display would begin again at 00:00:00 after 24 hours.
    SelfTest.SelfTestElapsedTime = SelfTest.SelfTestElapsedTime.addSecs(1);
    m_pScanDisk->ElapsedtimeVal->setText(SelfTest.SelfTestElapsedTime.toString(QStringLiteral("HH:mm:ss")));
}

// The common end of a test, whether passed, failed, aborted or not taken by the disk. It clears
// the marks that let late answers through, stops the polling, unlocks navigation and leaves only
// the result on the page.
void MainWindow::EndSelfTest(const QString &text, const char *sheet, bool passed)
{
    ScanDisk *page = m_pScanDisk;
    gMonitor.SelfTestPending = false;
    gMonitor.SelfTestRunning = false;
    gMonitor.SelfTestAbortRequested = false;
    // There is no timer yet if the first test was refused at its start.
    if (SelfTestTimer)
        SelfTestTimer->stop();
    for (int each = DiskStatusPage; each <= CloneDiskPage; ++each)
        NavigationButton(each)->setEnabled(true);
    page->StatusVal->clear();
    page->StatusVal->setStyleSheet(QLatin1String(sheet));
    page->StatusVal->setText(text);
    page->StatusStr->show();
    page->StatusVal->show();
    if (passed) {
        page->progressBar->setValue(100);
        page->RemainingtimeVal->setText(QStringLiteral("0") + tr(" minutes"));
    }
    StopTestButton->hide();
    ScanButton->show();
    m_pBackButton->show();
    for (QWidget *widget : std::initializer_list<QWidget *>{page->progressBar, page->RemainingTime,
                                                             page->RemainingtimeVal, page->Elapsedtime,
                                                             page->ElapsedtimeVal})
        widget->hide();
}

// Only asks the question and sends nothing to the disk; the test and its polling go on behind the
// dialog. The abort itself is sent by StopConfirm.
void MainWindow::OnClickStopTestButton()
{
    gMonitor.SelfTestStopPending = true;
    m_pStopConfirm->label->clear();
    m_pStopConfirm->InfoLbl->clear();
    m_pStopConfirm->HeaderLabel->setText(tr("Stop Scan"));
    m_pStopConfirm->InfoLbl->setText(tr("Self-test can not be resumed from the current stage."));
    m_pStopConfirm->label->setText(tr("Do you wish to abort the Self-test?"));
    const QRect window = geometry();
    m_pStopConfirm->move(window.x() + (window.width() - m_pStopConfirm->width()) / 2,
                         window.y() + (window.height() - m_pStopConfirm->height()) / 2);
    m_pStopConfirm->show();
}

// Asks the disk to abort with "-X". The page does not change here: OnSelfTestAbortAnswered judges
// the answer, and a later poll shows the end.
void MainWindow::StopConfirm()
{
    gMonitor.SelfTestAbortRequested = false;
    // Only runs that really started are counted.
    if (SelfTestJob(SelfTestAbortJob, &MainWindow::OnSelfTestAbortAnswered)
            ->Start(gMonitor.SelfTestDisk, {QStringLiteral("-X")}, kSelfTestRunMs))
        ++SelfTestAbortsSent;
}

// An accepted abort does not end the test on the page. Polling continues until the disk reports a
// final state, so the text shown is the disk's own account. A refusal is told to the user and
// changes nothing else.
void MainWindow::OnSelfTestAbortAnswered(const monitor::SmartctlResult &result)
{
    // The test ended meanwhile: its end is already shown.
    if (!gMonitor.SelfTestRunning)
        return;
    // The exit code is a set of bits, so it is not compared with zero. Only these three mean that
    // the command did not get through; other bits may be set although the abort was accepted.
    const bool accepted = result.errorText.isEmpty() && result.ran
                          && !(result.exitCode & (monitor::SmartExitCommandLine | monitor::SmartExitOpenFailed
                                                  | monitor::SmartExitCommandFailed));
    if (accepted) {
        // The next poll tells how the disk ended the test.
        gMonitor.SelfTestAbortRequested = true;
        return;
    }
    // The test goes on and so does the polling.
    const QString refused = tr("The self-test could not be aborted.");
    TellOnScanPage(result.errorText.isEmpty() ? refused : refused + QLatin1Char(' ') + result.errorText);
}

// Reads the log of the selected disk, not of SelfTestDisk, which may still be the disk of an
// earlier test. The result comes through PreviousTestResultRead.
void MainWindow::OnCheckPreviousTestResult()
{
    if (!SelfTestJob(SelfTestLogJob, &MainWindow::OnSelfTestLogRead)
             ->Start(gMonitor.SelectedDiskNumber, {QStringLiteral("-l"), QStringLiteral("selftest")}, kSelfTestRunMs))
        return;
}

// Stores kind and result of the newest log entry as shown texts. After an error, or with no entry
// found, both keep their former values, so a caller that must not see old ones clears them first,
// as SavePDFReport does.
void MainWindow::OnSelfTestLogRead(const monitor::SmartctlResult &result)
{
    if (result.errorText.isEmpty()) {
        const monitor::SelfTestLogEntry entry = monitor::ReadNewestSelfTestLogEntry(result.text);
        if (entry.found) {
            // Whatever is not marked as extended is named as the short test.
            gMonitor.LastSelfTestKind = entry.extended ? tr("Extended Self-test") : tr("Short Self-test");
            switch (entry.result) {
            case monitor::SelfTestLogResult::Aborted: gMonitor.LastSelfTestResult = tr("Aborted by User"); break;
            case monitor::SelfTestLogResult::Passed: gMonitor.LastSelfTestResult = tr("Successfully Completed"); break;
            case monitor::SelfTestLogResult::ReadFailure:
                gMonitor.LastSelfTestResult = tr("Failed by Read Element");
                break;
            case monitor::SelfTestLogResult::NotAvailable: gMonitor.LastSelfTestResult = tr("Not Available"); break;
            }
        }
    }
    // Sent after a failed read too: a waiting report is written only on this signal and would
    // otherwise stay pending.
    emit PreviousTestResultRead();
}

// The dialog is hidden, not destroyed, since its own button is calling; the next check replaces
// it. The disk can be chosen again afterwards.
void MainWindow::OnCloseSelfTestNotSupported()
{
    if (m_selfTestDialog)
        m_selfTestDialog->hide();
    DriveCombobox->setEnabled(true);
}
