// The saving run's progress dialog and questions, fed by the worker
// through its progress feed.
#include "ui/results/ResultPageSaver.h"

#include "core/GlobalApp.h"
#include "core/window/MainWindowLink.h"
#include "core/window/WindowHelpers.h"
#include "saving/QSavingFilesThread.h"
#include "saving/SavingProgressFeed.h"
#include "ui/results/SavingRunDialogs.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFontMetrics>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

#include <climits>

namespace {

// The dialog's lines are the result page's texts.
QString PageText(const char *text)
{
    // Names the page's class as context, so the texts are found among that class's translations.
    return QCoreApplication::translate("ScanResultPageWdgt", text);
}

// Sets gApp.DialogParent besides giving the area. The fallback uses the page's top-level window,
// because a child widget's geometry is relative to its parent and not to the screen.
QRect MainArea(QWidget *fallback)
{
    gApp.DialogParent = MainWindowWidget();
    return MainWindowWidget() ? MainWindowWidget()->geometry() : fallback->window()->geometry();
}

// Cut in the middle, so that the start of a path and the file name at its end both stay readable.
// It is measured at the present width; a later resize does not fit the text again.
QString Elided(QTextEdit *edit, const QString &text)
{
    return QFontMetrics(edit->font()).elidedText(text, Qt::ElideMiddle, edit->width());
}

// A bar emptied and given the range 0 to `maximum` (at most what a bar
// holds); a value set the same way; one step on.
void RestartBar(QProgressBar *bar, unsigned long maximum)
{
    bar->reset();
    // The bar counts in int: a total of 3,000,000,000 could turn negative in a plain cast and is
    // held at 2,147,483,647 instead.
    bar->setRange(0, int(qMin<unsigned long>(maximum, INT_MAX)));
}

void SetBarValue(QProgressBar *bar, unsigned long value)
{
    bar->setValue(int(qMin<unsigned long>(value, INT_MAX)));
}

void StepBar(QProgressBar *bar)
{
    // QProgressBar ignores a value outside its range, so a step past the end leaves the bar full.
    bar->setValue(bar->value() + 1);
}

} // namespace

// The page is kept by reference and becomes the parent of the progress window, so it has to
// outlive this object.
ResultPageSaver::ResultPageSaver(QWidget &page) : m_page(page) {}

// Start, questions and summary come from the thread itself, texts and bars from its feed. Once per
// thread: wiring the same one again would run each slot twice.
void ResultPageSaver::Wire(QSavingFilesThread &thread)
{
    QSavingFilesThread *t = &thread;
    using S = ResultPageSaver;
    connect(t, &QSavingFilesThread::ProcessStart, this, &S::OnSavingProcessStart);
    // The texts and bars come through the run's feed: the latest at most
    // every 40 ms, so a run of small files does not keep this thread busy.
    SavingProgressFeed *feed = &t->ProgressFeed();
    using F = SavingProgressFeed;
    connect(feed, &F::SetProgressMsg1, this, &S::onSavingSetProgressMsg1);
    connect(feed, &F::SetProgressMsg2, this, &S::onSavingSetProgressMsg2);
    connect(feed, &F::SetProgressMsg3, this, &S::onSavingSetProgressMsg3);
    connect(feed, &F::SetProgressRange, this, &S::onSavingSetProgressRange);
    connect(feed, &F::SetProgressValue, this, &S::onSavingSetProgressValue);
    connect(feed, &F::SetProgressTemp, this, &S::onSavingSetProgressTemp);
    // The feed sends the value reached and not a step, so this goes to the slot that sets the bar,
    // not to OnStepPrgTempVal, which adds.
    connect(feed, &F::SetProgressTempValue, this, &S::OnStepPrgTempCurrVal);
    connect(feed, &F::ShowHideProgressTemp, this, &S::onSavingShowHideProgressTemp);
    connect(t, &QSavingFilesThread::OnReportSaveInit, this, &S::ForensicReportSaveInit);
    connect(t, &QSavingFilesThread::OnUncheckAllSelectedItem, this, &S::OnUncheckAllSelectedItems);
    // The worker reads the answers through its own pointers right after the emit, so it has to
    // wait for the slot. Both signals must be emitted in the worker, as a blocking connection
    // within one thread deadlocks.
    connect(t, &QSavingFilesThread::AbortSaving, this, &S::onAbortSaving, Qt::BlockingQueuedConnection);
    connect(t, &QSavingFilesThread::ErrorInfoMsg, this, &S::onErrorInfoMsg, Qt::BlockingQueuedConnection);
    connect(t, &QSavingFilesThread::RunSummary, this, &S::OnSavingRunSummary);
}

// m_SavingOutcome is left alone, so the run's result can still be read after the window has
// closed.
void ResultPageSaver::CloseProgress()
{
    if (m_pSavingProgress)
        m_pSavingProgress->close();
}

// --- Progress -----------------------------------------------------------------------------------

void ResultPageSaver::OnSavingProcessStart()
{
    // The window the command opened before it started the run is the run's.
    if (m_pSavingProgress && m_pSavingProgress->isVisible())
        return;
    const QRect area = MainArea(&m_page);
    // A run that finds no visible window gets a new one, set up fully before it is shown.
    m_pSavingProgress = new QSavingProgress(gApp.GetCurrentPageId(), false, &m_page);
    // Cleared so that the last run's numbers are not taken for this one's before
    // OnSavingRunSummary fills all five fields.
    m_SavingOutcome = {};
    for (QTextEdit *line : {m_pSavingProgress->prgMsg1, m_pSavingProgress->prgMsg2, m_pSavingProgress->prgMsg3})
        line->clear();
    m_pSavingProgress->prgBarMain->reset();
    m_pSavingProgress->prgBarTemp->reset();
    m_pSavingProgress->stopBtn->setEnabled(true);
    // The second bar stays out of sight until onSavingShowHideProgressTemp brings it up.
    m_pSavingProgress->prgBarTemp->hide();
    CenterWidgetOnRect(m_pSavingProgress, area);
    // Not exec(): the call has to return so that the progress slots can run while the window is
    // open.
    m_pSavingProgress->show();
}

void ResultPageSaver::onSavingSetProgressMsg1(const QString &text)
{
    if (m_pSavingProgress)
        m_pSavingProgress->prgMsg1->setPlainText(text);
}

// Shortened to the width of its line, unlike the first message, which is set whole.
void ResultPageSaver::onSavingSetProgressMsg2(const QString &text)
{
    if (m_pSavingProgress)
        m_pSavingProgress->prgMsg2->setPlainText(Elided(m_pSavingProgress->prgMsg2, text));
}

void ResultPageSaver::onSavingSetProgressMsg3(const QString &text)
{
    // Laying out the line costs far more than saving a small file: within
    // 40 ms of the last one only the latest name is kept, and shown when
    // the 40 ms are up.
    constexpr qint64 kMinGapMs = 40;
    // Stored before the test for a waiting timer: that timer shows this member and not the text it
    // was started with, so the latest name wins and one timer is enough.
    m_PendingSavingMsg3 = text;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (m_SavingMsg3Queued)
        return;
    // What is left of the gap: shown at 1000 and now 1015 leaves 25 ms to wait, while at 1060 the
    // result is -20 and the name is shown at once.
    const qint64 wait = m_SavingMsg3ShownAt + kMinGapMs - now;
    const auto show = [this]() {
        // Cleared even when the window has gone, or later names would wait for a timer that has
        // already run. The window is tested here because it may close during the wait.
        m_SavingMsg3Queued = false;
        m_SavingMsg3ShownAt = QDateTime::currentMSecsSinceEpoch();
        if (m_pSavingProgress)
            m_pSavingProgress->prgMsg3->setPlainText(Elided(m_pSavingProgress->prgMsg3, m_PendingSavingMsg3));
    };
    // More than 40 ms to wait means the system clock was set back since the last name; without
    // this test the line could stand still for as long as the clock moved.
    if (wait <= 0 || wait > kMinGapMs) {
        show();
        return;
    }
    m_SavingMsg3Queued = true;
    // With this object as context, the timer's call is dropped if the saver is destroyed first.
    QTimer::singleShot(int(wait), this, show);
}

void ResultPageSaver::onSavingSetProgressRange(unsigned long maximum)
{
    if (m_pSavingProgress)
        RestartBar(m_pSavingProgress->prgBarMain, maximum);
}

void ResultPageSaver::onSavingStepPrgValue()
{
    if (m_pSavingProgress)
        StepBar(m_pSavingProgress->prgBarMain);
}

void ResultPageSaver::onSavingSetProgressValue(unsigned long value)
{
    if (m_pSavingProgress)
        SetBarValue(m_pSavingProgress->prgBarMain, value);
}

void ResultPageSaver::onSavingSetProgressTemp(unsigned long maximum)
{
    if (m_pSavingProgress)
        RestartBar(m_pSavingProgress->prgBarTemp, maximum);
}

void ResultPageSaver::onSavingStepPrgTemp()
{
    if (m_pSavingProgress)
        StepBar(m_pSavingProgress->prgBarTemp);
}

// Adds to the bar's present value, where OnStepPrgTempCurrVal replaces it. The sum is formed in 64
// bits and then capped: 2,147,483,640 plus 100 would overflow an int and gives 2,147,483,647.
void ResultPageSaver::OnStepPrgTempVal(unsigned long step)
{
    if (m_pSavingProgress)
        m_pSavingProgress->prgBarTemp->setValue(
            int(qMin<qint64>(qint64(m_pSavingProgress->prgBarTemp->value()) + qint64(step), INT_MAX)));
}

void ResultPageSaver::OnStepPrgTempCurrVal(unsigned long value)
{
    if (m_pSavingProgress)
        SetBarValue(m_pSavingProgress->prgBarTemp, value);
}

// A second way in to the same bar; the value is the position reached, not a step.
void ResultPageSaver::OnSavingProgress(unsigned long value)
{
    OnStepPrgTempCurrVal(value);
}

void ResultPageSaver::onSavingShowHideProgressTemp(bool shown)
{
    if (m_pSavingProgress)
        m_pSavingProgress->prgBarTemp->setVisible(shown);
}

void ResultPageSaver::onSavingSetStopButton(bool enabled)
{
    if (m_pSavingProgress)
        m_pSavingProgress->stopBtn->setEnabled(enabled);
}

// Turns the open window over to the report: new texts in all three lines and the second bar
// restarted for count. The main bar keeps its position.
void ResultPageSaver::ForensicReportSaveInit(unsigned long count)
{
    if (!m_pSavingProgress)
        return;
    m_pSavingProgress->prgMsg1->setPlainText(PageText("Forensic Report"));
    m_pSavingProgress->prgMsg2->setPlainText(PageText("Saving Forensic Report..."));
    // Through the held name too, so that a name still waiting for its
    // 40 ms does not cover this line when they are up.
    m_PendingSavingMsg3 = PageText("Getting file details...");
    m_pSavingProgress->prgMsg3->setPlainText(m_PendingSavingMsg3);
    m_pSavingProgress->prgBarTemp->reset();
    m_pSavingProgress->prgBarTemp->setMaximum(int(qMin<unsigned long>(count, INT_MAX)));
}

void ResultPageSaver::OnUncheckAllSelectedItems(unsigned long total)
{
    if (!m_pSavingProgress)
        return;
    // Goes through the held name for the same reason as in ForensicReportSaveInit: a timer still
    // waiting then repeats this line instead of covering it with a file name.
    m_PendingSavingMsg3 = PageText("Updating list...");
    m_pSavingProgress->prgMsg3->setPlainText(m_PendingSavingMsg3);
    m_pSavingProgress->prgBarTemp->reset();
    m_pSavingProgress->prgBarTemp->setMaximum(int(qMin<unsigned long>(total, INT_MAX)));
}

// --- Questions ----------------------------------------------------------------------------------

void ResultPageSaver::onAbortSaving(const QString &fileName, int *answer)
{
    // The answer pointer belongs to the worker, which stays blocked until exec() below has
    // returned, so it is valid for as long as the dialog is open.
    QAbortSaving dialog(gApp.GetCurrentPageId(), fileName, answer);
    CenterWidgetOnRect(&dialog, MainArea(&m_page));
    dialog.exec();
}

// Holds the worker in the same way as onAbortSaving, but with two results for the dialog to fill,
// reply and forAll.
void ResultPageSaver::onErrorInfoMsg(int *reply, int *forAll, const QString &message)
{
    QInfoDlg dialog(gApp.GetCurrentPageId(), reply, forAll, message);
    CenterWidgetOnRect(&dialog, MainArea(&m_page));
    dialog.exec();
}

// --- End of the run -----------------------------------------------------------------------------

void ResultPageSaver::OnSavingRunSummary(unsigned long saved, unsigned long failed, qulonglong bytes,
                                            const QStringList &failedFiles, const QString &stopReason)
{
    // The figures are kept for later reading; this slot neither shows them nor closes the progress
    // window.
    m_SavingOutcome.saved = saved;
    m_SavingOutcome.failed = failed;
    m_SavingOutcome.bytes = bytes;
    m_SavingOutcome.failedFiles = failedFiles;
    m_SavingOutcome.stopReason = stopReason;
}
