// The bottom bar's "Save Report" and "Save Graph": the SMART report of the
// last read as a PDF, and the picture of the SMART Status page.
#include "drive_monitor/mainwindow/MainWindow.h"

#include "drive_monitor/MonitorState.h"
#include "drive_monitor/app/SmallMessageDlg.h"
#include "drive_monitor/mainwindow/SmartReport.h"
#include "drive_monitor/mainwindow/SmartStatus.h"
#include "drive_monitor/smart/SmartFigures.h"
#include "platform/LinkOpener.h"
#include "platform/SettingsStore.h"

#include <QFileDialog>
#include <QLabel>
#include <QTextEdit>
#include <QUrl>

// Held in a variable, so the question can be exchanged for another callable with the same
// parameters. Both save actions check it first and do nothing while it is empty. An empty answer
// means the user cancelled.
MainWindow::SaveFileQuestion MainWindow::AskSaveFileName =
    [](QWidget *parent, const QString &caption, const QString &name, const QString &filter) {
        return QFileDialog::getSaveFileName(parent, caption, name, filter);
    };

// An NVMe disk's report is written at once. For other disks the method only starts a read of the
// self-test log and returns; OnReportSelfTestRead writes the file when PreviousTestResultRead
// arrives. Until then PendingReportPath is both the target and the busy mark.
void MainWindow::SavePDFReport()
{
    // One report at a time: a second click while the log is read is ignored.
    if (!SmartReportAvailable(LastSmart) || !PendingReportPath.isEmpty() || !AskSaveFileName)
        return;
    const QString path = AskSaveFileName(this, tr("Save File"), ProposedReportName(LastSmart), QStringLiteral("*.pdf"));
    if (path.isEmpty())
        return;
    if (LastSmart.SmartIsNvme) {
        WriteReportFile(path);
        return;
    }
    // The last test is read anew for this disk; a log that does not answer
    // leaves both lines "Not Available", never another disk's test.
    PendingReportPath = path;
    gMonitor.LastSelfTestKind.clear();
    gMonitor.LastSelfTestResult.clear();
    // Connected before the read is asked for, so its answer cannot be missed. The unique
    // connection keeps one signal from writing the report twice.
    connect(this, &MainWindow::PreviousTestResultRead, this, &MainWindow::OnReportSelfTestRead, Qt::UniqueConnection);
    OnCheckPreviousTestResult();
}

void MainWindow::OnReportSelfTestRead()
{
    // The signal follows every log read, so the connection is taken away after one use; later
    // reads must not write a report.
    disconnect(this, &MainWindow::PreviousTestResultRead, this, &MainWindow::OnReportSelfTestRead);
    const QString path = PendingReportPath;
    // Cleared before the file is written: the busy mark ends here whether or not the writing
    // succeeds.
    PendingReportPath.clear();
    if (!path.isEmpty())
        WriteReportFile(path);
}

void MainWindow::WriteReportFile(const QString &path)
{
    SmartReportInputs inputs;
    // Only a pointer to the member is passed, so LastSmart must stay unchanged until
    // WriteSmartReport returns.
    inputs.smart = &LastSmart;
    inputs.unitSetting = OpenProductKey()->Value(QStringLiteral("TempValue")).toString();
    inputs.temperatureText = monitor::TemperatureText(monitor::ParseSmartTemperature(LastSmart), inputs.unitSetting);
    inputs.healthPercent = ReportHealthPercent(LastSmart);
    inputs.performancePercent = ReportPerformancePercent(LastSmart);
    inputs.performanceText = monitor::PerformanceText(inputs.performancePercent);
    inputs.lastSelfTestKind = gMonitor.LastSelfTestKind;
    inputs.lastSelfTestResult = gMonitor.LastSelfTestResult;
    inputs.scale = gMonitor.Scale;
    // An empty text means success; otherwise it holds the reason, and the file is not opened.
    const QString problem = WriteSmartReport(path, inputs);
    if (!problem.isEmpty()) {
        TellReportProblem(tr("The report could not be saved: %1.").arg(problem));
        return;
    }
    platform::Links().Open(QUrl::fromLocalFile(path));
}

// Needs no disk access: the status page widget is saved as it stands, under GraphAttributeName as
// the proposed name.
void MainWindow::TakeScreenshot()
{
    if (!SmartReportAvailable(LastSmart) || !AskSaveFileName)
        return;
    const QString path =
        AskSaveFileName(nullptr, QStringLiteral("Save File"), GraphAttributeName, QStringLiteral("JPEG (*.jpg);"));
    if (path.isEmpty())
        return;
    const QString problem = SaveWidgetPicture(*m_pSmartStatus, path);
    if (!problem.isEmpty())
        TellReportProblem(tr("The picture could not be saved: %1.").arg(problem));
}

void MainWindow::TellReportProblem(const QString &text)
{
    // show() returns at once, so the dialog must outlive this method. It has no parent and frees
    // itself when closed.
    auto *message = new SmallMessageDlg(nullptr);
    message->setAttribute(Qt::WA_DeleteOnClose);
    message->TitleLabel->setText(tr("Spindlewarde"));
    message->textEdit->setPlainText(text);
    const QRect window = geometry();
    // Centred over the window: with the window at x 100 and 800 wide, a dialog 300 wide goes to
    // 100 + (800 - 300) / 2 = 350.
    message->move(window.x() + (window.width() - message->width()) / 2,
                  window.y() + (window.height() - message->height()) / 2);
    message->show();
}
