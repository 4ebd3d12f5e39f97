// The running scan on the page: the scan bar's ring, the time and found
// texts, Stop and Pause, the phase notices, the readers' questions, the
// switch-to-deep-scan notice and the wait dialog while the lists are freed.
#include "ui/results/ScanResultPageWdgt.h"

#include "core/GlobalApp.h"
#include "lab/LabConsultDlgForBadSectorData.h"
#include "core/window/MainWindowLink.h"
#include "core/window/WindowHelpers.h"
#include "ui/kit/MemoryWarning.h"
#include "ui/kit/MsgIconKind.h"
#include "ui/kit/ProgressDlg.h"
#include "ui/kit/QRoundProgressBar.h"
#include "ui/main/FloatingPanels.h"
#include "ui/results/ResultPageLayout.h"
#include "ui/results/ScanRoads.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace {

// "hh:mm:ss " with two digits per field at least (hours may have more).
QString ClockText(qint64 seconds)
{
    // Zero is spelled out as two digits and other values are padded on the left, so 7 gives 07
    // while 123 keeps its three digits.
    const auto field = [](qint64 value) {
        return value == 0 ? QStringLiteral("00") : QString::number(value).rightJustified(2, QLatin1Char('0'));
    };
    // 3725 seconds give 01:02:05: 3725 / 3600 is 1, the remaining 125 / 60 is 2, and 3725 % 60 is
    // 5. The closing space parts the clock from the word the caller adds.
    return field(seconds / 3600) + QLatin1Char(':') + field((seconds % 3600) / 60) + QLatin1Char(':')
           + field(seconds % 60) + QLatin1Char(' ');
}

// Free functions have no tr() of the page, so the lookup names the page's class as its context and
// finds the same translations.
QString Tr(const char *text)
{
    return QCoreApplication::translate("ScanResultPageWdgt", text);
}

// Looked up afresh on each call. Null when there is no scan bar or it holds no ring, so callers
// test the result before using it.
QRoundProgressBar *ScanRing()
{
    CustomScanWidget *bar = MainScanBar();
    return bar ? bar->findChild<QRoundProgressBar *>() : nullptr;
}

// The rectangle that dialogs are centred on: the main window's, or the given widget's while there
// is no main window.
QRect MainArea(QWidget *fallback)
{
    return MainWindowWidget() ? MainWindowWidget()->geometry() : fallback->geometry();
}

} // namespace

// Estimates the time left from the average speed so far. With 90000 ms, value 300 and maximum
// 1200, elapsed is 90 s and left is 900 / 300 * 90 = 270 s, so the clocks read 00:01:30 and
// 00:04:30. A text with nothing to tell stays empty.
ScanTimeTexts ComputeScanTimeTexts(qint64 elapsedMs, quint32 value, quint32 maximum)
{
    ScanTimeTexts texts;
    // Whole seconds: during the first second this is 0, which leaves the elapsed text empty and
    // makes the estimate below 0 as well.
    const qint64 elapsed = qint64(qint32(elapsedMs / 1000));
    if (elapsed != 0)
        texts.elapsed = ClockText(elapsed) + Tr("time") + QLatin1Char(' ') + Tr("elapsed");
    // At value 0 there is no speed to estimate from, and the division below would be by zero.
    if (value != 0) {
        // Past the maximum the remaining count is negative: no time left shown.
        const double remaining = double(qint64(maximum) - qint64(value));
        // Divided in floating point, since an integer division would give 0 as soon as less is
        // left than is done. At value equal to maximum the result is 0 and no text is made.
        const qint64 left = qint64(remaining / double(value) * double(elapsed));
        if (left >= 1)
            texts.left = ClockText(left) + Tr("time") + QLatin1Char(' ') + Tr("left");
    }
    return texts;
}

// The comma appears when both texts are there. With neither, the result is empty, which
// SetSearchFoldersProgress_NTFS takes as the sign to clear its label.
QString ScanTimeTexts::Joined() const
{
    if (left.isEmpty())
        return elapsed;
    return elapsed.isEmpty() ? left : elapsed + QStringLiteral(", ") + left;
}

// Puts the page back to waiting between two phases. The ring gets maximum 0 because the next total
// is not known yet; m_nProgressMax keeps its value until SetMaxProgress_NTFS brings a new one.
void ScanResultPageWdgt::ResetProgress()
{
    m_pTimeValue->setText(tr("Calculating..."));
    // Phases 1 to 6 drive the ring; in any other phase the ring and both phase labels stay as they
    // are.
    if (gApp.ScanPhase >= 1 && gApp.ScanPhase <= 6)
        StartPhaseRing(0);
}

// Restarts the ring and writes the phase text in its two places, the page and the details panel.
// Ring and panel label may each be absent without stopping the rest.
void ScanResultPageWdgt::StartPhaseRing(quint32 maximum)
{
    gApp.DialogParent = MainWindowWidget();
    if (QRoundProgressBar *ring = ScanRing()) {
        ring->SetStartAngle(-90);
        ring->SetDecimalCount(0);
        ring->setMaximum(double(maximum));
        ring->setValue(0);
    }
    // The text is read from gApp when this runs, so it has to be set before the signal that leads
    // here.
    m_pPhaseLabel->setText(gApp.PhaseText);
    if (QLabel *panelPhase = ScanDetailsLabel("m_pRightScanningStepText"))
        panelPhase->setText(gApp.PhaseText);
}

// Takes the total of a phase, which has to come before the phase's values:
// SetSearchFoldersProgress_NTFS measures each value against the number stored here. It is stored
// in phases without a ring too.
void ScanResultPageWdgt::SetMaxProgress_NTFS(unsigned long maximum)
{
    m_nProgressMax = quint32(maximum);
    if (gApp.ScanPhase >= 1 && gApp.ScanPhase <= 6)
        StartPhaseRing(m_nProgressMax);
    // The deep scan of a switched quick scan has begun its first phase.
    if (m_SwitchToDeepScanDlg.isVisible() && gApp.DeepScanFlag)
        OnSwitchToDeepScanModeClose();
}

// Moves the ring to the value, then works out both times anew from the page's timer and the stored
// maximum. The two texts are also kept apart in members, besides the joined one on the label.
void ScanResultPageWdgt::SetSearchFoldersProgress_NTFS(unsigned long value)
{
    gApp.DialogParent = MainWindowWidget();
    if (QRoundProgressBar *ring = ScanRing())
        ring->setValue(double(value));
    // A timer that was not started has no usable elapsed time; 0 stands in and leaves both texts
    // empty.
    const qint64 elapsedMs = gPageState.ScanElapsedTimer.isValid() ? gPageState.ScanElapsedTimer.elapsed() : 0;
    const ScanTimeTexts texts = ComputeScanTimeTexts(elapsedMs, quint32(value), m_nProgressMax);
    m_strElapsedText = texts.elapsed;
    m_strTimeLeftText = texts.left;
    const QString text = texts.Joined();
    if (text.isEmpty()) {
        m_pTimeValue->clear();
        // The tooltip goes with the text, so that no earlier time stays behind on hover.
        m_pTimeValue->setToolTip(QString());
    } else {
        SetFittedText(m_pTimeValue, text);
    }
}

// The argument has no effect: the text comes from the totals in gApp, so any call shows the
// current state.
void ScanResultPageWdgt::SetStatusMsg_NTFS(bool)
{
    QString text;
    {
        // The three totals are read under one lock so that they belong together. The lock ends
        // with this block, before the labels are laid out, so threads adding found files are not
        // held up by drawing.
        QMutexLocker lock(&gApp.FoundModelMutex);
        text = GlobalApp::FormatTotalFoundText(gApp.FoundTotalBytes, gApp.FoundFileCount, gApp.FoundFolderCount);
    }
    SetFittedText(m_pFilesFoundValue, text);
    gApp.DialogParent = MainWindowWidget();
    SetFittedText(ScanDetailsLabel("m_pFileFoundValueLabel"), text);
}

// Stops nothing itself: it enables (nonzero) or disables (0) the scan bar's Stop and Pause
// buttons, each tested on its own.
void ScanResultPageWdgt::StopProcessNTFS(int enable)
{
    gApp.DialogParent = MainWindowWidget();
    if (CustomScanWidget *bar = MainScanBar()) {
        if (bar->StopButtonOnResult)
            bar->StopButtonOnResult->setEnabled(enable != 0);
        if (bar->PauseButton)
            bar->PauseButton->setEnabled(enable != 0);
    }
}

// Stores the notice without showing it. A step other than 1 or 2 leaves the earlier notice in
// place.
void ScanResultPageWdgt::OnPhaseMsgStart(unsigned int step)
{
    if (step == 1)
        m_strPhaseNotice = BuildTwoLineRichText(
            tr("Software is searching critical information and this process cannot be aborted."),
            tr("Please wait."));
    else if (step == 2)
        m_strPhaseNotice = BuildTwoLineRichText(
            tr("Software is looking for critical information and this process cannot be aborted."),
            tr("Please wait."));
}

void ScanResultPageWdgt::OnPhaseMsgEnd()
{
    m_strPhaseNotice = BuildTwoLineRichText(
        tr("Software is looking for your recoverable files."),
        tr("This may take some time depending on the size and condition of your storage media."));
}

// Title and text are escaped, so a character such as < or & in them is shown and not read as
// markup.
QString ScanResultPageWdgt::BuildTwoLineRichText(const QString &title, const QString &text)
{
    // One arg() call with both texts fills the markers in a single pass, so a %2 inside the title
    // is not taken for a marker.
    return QStringLiteral(
               "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\" \"http://www.w3.org/TR/REC-html40/strict.dtd\">"
               "<html><head><meta name=\"qrichtext\" content=\"1\" /><style type=\"text/css\">p, li { "
               "white-space: pre-wrap; }</style></head><body style=\" font-family:'Roboto'; font-size:13pt; "
               "font-weight:400; font-style:normal;\"><p style=\" margin-top:0px; margin-bottom:0px; "
               "margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;\"><span style=\" "
               "font-size:15pt; color:#ffffff;\">%1</span></p><p style=\" margin-top:0px; margin-bottom:0px; "
               "margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;\"><span style=\" "
               "font-size:13pt; color:#dfdfdf;\">%2</span></p></body></html>")
        .arg(title.toHtmlEscaped(), text.toHtmlEscaped());
}

void ScanResultPageWdgt::ProcessInfo(const QString &text)
{
    // A reader's word on its source (such as why it cannot be read).
    SetFittedText(m_pScanStatusValue, text);
    gApp.DialogParent = MainWindowWidget();
    SetFittedText(ScanDetailsLabel("m_pReadingSectorValueLabel"), text);
}

// --- Questions (blocking connections: the reader waits for the answer) ----------------------

void ScanResultPageWdgt::BadSectorAlert(int *answer)
{
    gApp.DialogParent = MainWindowWidget();
    // The answer pointer belongs to the waiting reader and stays valid until this slot returns.
    LabConsultDlgForBadSectorData dialog(gApp.GetCurrentPageId(), answer, this);
    CenterWidgetOnRect(&dialog, MainArea(this));
    // exec() runs its own event loop until the dialog closes, which keeps the reader waiting while
    // the page still repaints.
    dialog.exec();
}

void ScanResultPageWdgt::LowMemoryWarningAlert(int *answer)
{
    gApp.DialogParent = MainWindowWidget();
    MemoryWarning dialog(gApp.GetCurrentPageId(), answer, this);
    CenterWidgetOnRect(&dialog, MainArea(this));
    dialog.exec();
}

// There is no answer to hand back; the reader is held until the user has closed the dialog.
void ScanResultPageWdgt::ContinueWithLowMemory()
{
    gApp.DialogParent = MainWindowWidget();
    MemoryWarnConfirm dialog(gApp.GetCurrentPageId(), this);
    CenterWidgetOnRect(&dialog, MainArea(this));
    dialog.exec();
}

void ScanResultPageWdgt::FailedToScan()
{
    // The completion then leaves out its "No data found" notice.
    gPageState.ApfsOpenFailed = 1;
    gApp.DialogParent = MainWindowWidget();
    const QRect area = MainWindowWidget() ? MainWindowWidget()->geometry() : geometry();
    gApp.ShowMediumMessageDlg(MsgIconInformation, tr("Scan Failed"), tr("Failed to scan encrypted drive."),
                              tr("Failed to validate the structure of APFS encrypted drive. Either the drive "
                                 "structure is corrupted or the password is invalid."),
                              area, this);
}

// --- Switch to a deep scan --------------------------------------------------------------------

void ScanResultPageWdgt::OnSwitchToDeepScanMode(bool flag)
{
    // A true flag gives the plain line; false adds the reason, that the quick scan found nothing.
    ShowSwitchNotice(flag ? tr("Switching to deep scan...")
                          : tr("No data found in quick scan!") + QLatin1Char('\n')
                                + tr("Switching to deep scan to find data in selected drive."));
}

// Uses show() and not exec(), so the call returns and scan signals keep arriving. The notice stays
// until OnSwitchToDeepScanModeClose, called by a reader's signal or by SetMaxProgress_NTFS.
void ScanResultPageWdgt::ShowSwitchNotice(const QString &text)
{
    gApp.DialogParent = MainWindowWidget();
    m_SwitchToDeepScanDlg.DetailsLabel->setText(text);
    CenterWidgetOnRect(&m_SwitchToDeepScanDlg, MainArea(this));
    m_SwitchToDeepScanDlg.show();
    m_SwitchToDeepScanDlg.StartBusyAnimation();
}

// The dialog is a member of the page, so closing it leaves it ready for the next switch.
void ScanResultPageWdgt::OnSwitchToDeepScanModeClose()
{
    m_SwitchToDeepScanDlg.StopBusyAnimation();
    m_SwitchToDeepScanDlg.close();
}

// The readers' switch signals meet here. If the deep road exists for the kind, the scan goes on
// under a notice; if not, it is asked to stop and the user is told why.
void ScanResultPageWdgt::OnReaderSwitchesToDeepScan(quint8 fileSysKind, bool flag, bool formatted)
{
    // A formatted volume decides the wording before flag does: flag is then not looked at.
    if (ScanRoadAvailable(fileSysKind, ScanRoad::Deep)) {
        m_bFormattedVolume = formatted;
        if (!formatted)
            OnSwitchToDeepScanMode(flag);
        else if (gApp.Product == ProductPhotoRecovery)
            ShowSwitchNotice(tr("The selected drive looks formatted: its file system lists no files.")
                             + QLatin1Char('\n') + tr("The deep scan is now searching it for your photos."));
        else
            ShowSwitchNotice(tr("The selected drive looks formatted: its file system lists no files.")
                             + QLatin1Char('\n') + tr("The deep scan is now searching it for your files."));
        return;
    }
    // The reader would go on with a road it does not offer yet.
    gApp.ScanStopRequested = 1;
    // Set before the message opens, so a scan that ends meanwhile already finds its end marked as
    // explained.
    m_bEndExplained = true;
    ShowNotAvailableMessage(NoReaderText(fileSysKind));
}

// --- Freeing the found lists --------------------------------------------------------------------

void ScanResultPageWdgt::OnCleanListStarted(unsigned long total)
{
    // Stays set until OnCleanListFinished clears it, so other code can tell that the lists are
    // being freed.
    gPageState.CleaningFoundLists = 1;
    gApp.DialogParent = MainWindowWidget();
    CenterWidgetOnRect(m_pProgressDlg, MainArea(this));
    m_pProgressDlg->InfoLabel->setText(tr("Cleaning temporary list, please wait..."));
    if (QLabel *title = m_pProgressDlg->TitleTextLabel())
        title->setText(tr("Cleaning List"));
    // Emptied before the new maximum is set, or the bar would open with the value of the previous
    // cleaning.
    m_pProgressDlg->progressBar->reset();
    m_pProgressDlg->progressBar->setMaximum(int(total));
    m_pProgressDlg->StartBusyAnimation();
    m_pProgressDlg->ApplyThemeTextColor();
    m_pProgressDlg->show();
}

void ScanResultPageWdgt::OnCleanListProgress(unsigned long done)
{
    m_pProgressDlg->progressBar->setValue(int(done));
}

// Hidden and not deleted, since OnCleanListStarted fills the same dialog the next time.
void ScanResultPageWdgt::OnCleanListFinished()
{
    gPageState.CleaningFoundLists = 0;
    m_pProgressDlg->StopBusyAnimation();
    m_pProgressDlg->hide();
}
