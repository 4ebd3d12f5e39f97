// Stepping out of a scan on the result page: Pause/Resume and Stop of the
// scan bar, "Stop showing items", Back, the close of the main window over
// the page with its save offer and the in-lab offer, the quit of the whole
// program, and the temporary preview files.
#include "ui/results/ResultPageLeave.h"

#include "core/GlobalApp.h"
#include "core/LanguageValues.h"
#include "core/StartupChoices.h"
#include "core/window/WindowHelpers.h"
#include "platform/Platform.h"
#include "saving/ThreadForSavingScanInfo.h"
#include "ui/kit/ExtendedMessageDlg.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/MsgIconKind.h"
#include "lab/LabConsultDlg.h"
#include "ui/main/MainWindow.h"
#include "ui/main/WindowFrame.h"
#include "ui/results/ResultPageState.h"
#include "ui/results/ScanResultPageWdgt.h"

#include <QCheckBox>
#include <QEventLoop>
#include <QFile>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>

namespace {

// The page must not be null when there is no main window, since its own geometry is then the
// fallback.
QRect MainWindowRect(const QWidget *page)
{
    return gApp.MainWnd ? gApp.MainWnd->geometry() : page->geometry();
}

QTextCharFormat TextFormat(int points, bool bold)
{
    QTextCharFormat format;
    format.setFont(QFont(QStringLiteral("Roboto"), points, bold ? QFont::Bold : QFont::Normal));
    return format;
}

// The Yes button in the look of the dialog's Proceed button.
QString HighlightedYesStyle()
{
    // Two themes are named and every other value falls to Dark. With the light theme the button
    // shows :/images/Res/Light/img_ActiveButton.png, and img_ActiveButtonHover.png while hovered,
    // pressed or checked, with white text instead of black.
    const char *folder = gApp.Theme == ThemeVibrant ? "Rainbow" : gApp.Theme == ThemeLight ? "Light" : "Dark";
    const QString picture = QStringLiteral(":/images/Res/%1/img_ActiveButton").arg(QLatin1String(folder));
    const QString text = gApp.Theme == ThemeLight ? QStringLiteral("#FFFFFF") : QStringLiteral("#000000");
    return QStringLiteral("QPushButton { border-image: url(%1.png); color: %2; }"
                          "QPushButton:hover, QPushButton:pressed, QPushButton:checked "
                          "{ border-image: url(%1Hover.png); color: %2; }")
        .arg(picture, text);
}

} // namespace

// Blocks in a modal dialog and reads the answer from the checked state of its buttons, not from
// the result of exec(). A box dismissed without Yes or No counts as Cancel even when the Cancel
// button is hidden, so callers that pass withCancel as false compare with Yes alone.
ScanResultPageWdgt::LeaveAnswer ScanResultPageWdgt::AskLeaveQuestion(const QString &title, const QString &heading,
                                                                    const QString &body, bool withCancel)
{
    gApp.DialogParent = gApp.MainWnd;
    ExtendedMessageDlg dialog(gApp.GetCurrentPageId(), MsgIconQuestion, this);
    dialog.setObjectName(QStringLiteral("LeaveQuestion"));
    CenterWidgetOnRect(&dialog, MainWindowRect(this));
    dialog.SetTitle(title);
    dialog.textEdit->clear();
    dialog.textEdit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // textCursor() hands out a copy, but edits made through it still change the document, so it
    // need not be set back.
    QTextCursor cursor = dialog.textEdit->textCursor();
    cursor.movePosition(QTextCursor::Start);
    // Leaves an empty paragraph above the heading. An empty heading, as in the plain exit
    // question, just adds another blank line.
    cursor.insertBlock();
    cursor.insertText(heading, TextFormat(11, true));
    cursor.insertBlock();
    cursor.insertText(body, TextFormat(10, false));
    dialog.ProceedButton->hide();
    dialog.YesButton->show();
    dialog.NoButton->show();
    dialog.CancelButton->setVisible(withCancel);
    // The save offer's Yes is the suggested answer.
    if (withCancel)
        dialog.YesButton->setStyleSheet(HighlightedYesStyle());
    dialog.exec();
    if (dialog.YesButton->isChecked())
        return LeaveAnswer::Yes;
    if (dialog.NoButton->isChecked())
        return LeaveAnswer::No;
    return LeaveAnswer::Cancel;
}

void ScanResultPageWdgt::ShowLeaveNotice(const QString &title, const QString &heading, const QString &body)
{
    gApp.DialogParent = gApp.MainWnd;
    gApp.ShowMediumMessageDlg(MsgIconInformation, title, heading, body, MainWindowRect(this), this);
}

ScanResultPageWdgt::LeaveAnswer ScanResultPageWdgt::AskSaveScanOffer()
{
    return AskLeaveQuestion(tr("Save Scan"), tr("Save Scan Information?"),
                            tr("Click Yes if you wish to resume recovery at a later stage."), true);
}

void ScanResultPageWdgt::StoreGeometry()
{
    // Without a store the geometry is silently not kept; leaving the page does not depend on it.
    const std::unique_ptr<platform::SettingsStore> store = platform::Settings().Open(GeometryStoreLocation());
    if (!store)
        return;
    store->SetValue(QStringLiteral("geometry"), saveGeometry());
    store->Sync();
}

// --- Pause, Resume, Stop --------------------------------------------------------------------

void ScanResultPageWdgt::WaitUntilPausedScanStands()
{
    ReaderThread *reader = m_Readers.FirstRunning();
    if (!reader)
        return;
    QEventLoop loop;
    // Both come from the scan's thread: queued, so a signal sent between
    // the look below and the loop's start still ends that loop.
    connect(reader, &ReaderThread::ScanPauseChanged, &loop, &QEventLoop::quit);
    connect(reader, &QThread::finished, &loop, &QEventLoop::quit);
    // The conditions are tested again after each wake, because a pause signal can also mean that
    // the pause was taken back. The wait ends when the reader has parked or finished, or when the
    // pause is lifted or a stop is requested. User input is held back meanwhile, not discarded, so
    // clicks arrive after the wait.
    while (reader->isRunning() && gApp.ScanPaused && !gApp.ScanStopRequested && !reader->Parked())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void ScanResultPageWdgt::OnStop()
{
    // The bar's Stop serves other pages too.
    if (!isVisible())
        return;
    // Nothing here pauses the scan while the question is open. It may finish in the meantime, so
    // the running reader is looked up only after the answer and may be null.
    if (AskLeaveQuestion(tr("Abort Scan"), tr("Scanning process cannot be resumed from the current stage."),
                         tr("Do you wish to abort the scanning process?"), false)
        != LeaveAnswer::Yes)
        return;
    // A paused reader is released first so that it sees the stop instead
    // of staying blocked.
    if (gApp.ScanPaused) {
        if (ReaderThread *reader = m_Readers.FirstRunning()) {
            gApp.ScanPaused = 0;
            reader->WaitCondition.wakeAll();
        }
    }
    // This is only a request: the method neither waits for the thread nor clears ScanRunning, so
    // Back and close keep refusing until that flag drops.
    gApp.ScanStopRequested = 1;
    if (ReaderThread *reader = m_Readers.FirstRunning())
        reader->WaitCondition.wakeAll();
}

void ScanResultPageWdgt::OnPause()
{
    // One slot serves both directions. Pausing just raises the flag and returns before the reader
    // has parked; WaitUntilPausedScanStands is the way to wait for that.
    if (!gApp.ScanPaused) {
        gApp.ScanPaused = 1;
        return;
    }
    if (ReaderThread *reader = m_Readers.FirstRunning()) {
        gApp.ScanRunning = 1;
        // Cleared before the wake, or the woken reader could still find the pause set.
        gApp.ScanPaused = 0;
        reader->WaitCondition.wakeAll();
    }
}

void ScanResultPageWdgt::OnItemStop()
{
    gPageState.ItemFillStopRequested = 1;
}

// --- Back -----------------------------------------------------------------------------------

void ScanResultPageWdgt::GoBackAfterRelease()
{
    // OnBack frees the found lists before each call. The signal goes last, so its receivers find
    // the page already hidden and BitLockerMode cleared.
    StoreGeometry();
    hide();
    gApp.BitLockerMode = 0;
    emit OnGoBack();
}

void ScanResultPageWdgt::OnBack()
{
    // While one of these flags is set the press is dropped without a message, before anything is
    // stored or freed.
    if (gPageState.SaveAbortAnswered || gApp.PreviewExtractBusy || gApp.RightPaneFillBusy
        || gApp.CheckPropagationBusy)
        return;
    if (gApp.ScanRunning) {
        ShowLeaveNotice(tr("Back"), tr("Scan Process Running."), tr("You need to abort scanning to go back."));
        return;
    }
    StoreGeometry();
    // Results that cannot be kept (a disc's, a RAID set's) are lost on leaving.
    const QString notKept = ThreadForSavingScanInfo::KeepRefusal(gApp.SelectedDrive);
    // An optical source asks even when nothing was found. A refusal to keep the results asks only
    // if there is something to lose: with a refusal text but an empty FoundChildrenIndex, the page
    // is left below without a question.
    if (gApp.OpticalSourceSelected || (!notKept.isEmpty() && !NothingToSave())) {
        if (AskLeaveQuestion(tr("Back"), LostResultsText(notKept), tr("Are you sure to close this screen?"), false)
            != LeaveAnswer::Yes)
            return;
        CleanFoundLists();
        GoBackAfterRelease();
        return;
    }
    if (NothingToSave()) {
        CleanFoundLists();
        // Only a resumed scan drops the image mode and path here; leaving with no finds or with a
        // stored scan keeps them.
        if (gPageState.ResumedFromScanInfo) {
            gApp.VmImageMode = 0;
            gApp.VmImagePath.clear();
        }
        GoBackAfterRelease();
        return;
    }
    switch (AskSaveScanOffer()) {
    // Yes only emits and frees nothing, so the lists are still there for saving. The argument is 1
    // from Back and 0 from ConfirmClose.
    case LeaveAnswer::Yes: emit SaveScanInfo(1); break;
    case LeaveAnswer::No:
        CleanFoundLists();
        GoBackAfterRelease();
        break;
    case LeaveAnswer::Cancel: break;
    }
}

QString ScanResultPageWdgt::LostResultsText(const QString &notKept)
{
    const QString lost = tr("Scan result will be lost if you move away from this page.");
    // The reason is appended only for a source that is not optical; an optical one gets the plain
    // sentence even if a refusal text exists.
    return notKept.isEmpty() || gApp.OpticalSourceSelected ? lost : lost + QLatin1Char(' ') + notKept;
}

bool ScanResultPageWdgt::NothingToSave() const
{
    // Any one of these is enough: the scan was loaded from saved information, it is already
    // stored, or nothing was found.
    return gPageState.ResumedFromScanInfo || gApp.ScanInfoStored || gApp.FoundChildrenIndex.isEmpty();
}

// --- Closing the program over the page --------------------------------------------------------

QString ScanResultPageWdgt::CloseQuestionText()
{
    // The product is tested before the edition, so an edition code of 6 or 7 has no effect for
    // photo recovery.
    if (gApp.Product == ProductPhotoRecovery)
        return tr("Do you want to close Lumarine?");
    if (gApp.EditionCode == 6)
        return tr("Do you want to close Corvanta?");
    if (gApp.EditionCode == 7)
        return tr("Do you want to close Tessarch?");
    return tr("Do you want to close Salvorix?");
}

void ScanResultPageWdgt::ConfirmClose()
{
    if (gApp.RightPaneFillBusy || gApp.PreviewExtractBusy || gApp.CheckPropagationBusy)
        return;
    // The save flow decided to end the program: no more questions.
    if (gApp.MainWnd && gApp.MainWnd->QuitRequested) {
        CloseAllAndQuit(this);
        return;
    }
    if (gApp.ScanRunning) {
        ShowLeaveNotice(tr("Exit"), tr("Application Running."), tr("Please halt the current process to Exit."));
        return;
    }
    const QString notKept = ThreadForSavingScanInfo::KeepRefusal(gApp.SelectedDrive);
    // Same order of cases as in OnBack; keep the two in step, or Back and close would treat the
    // same results differently.
    if (gApp.OpticalSourceSelected || (!notKept.isEmpty() && !NothingToSave())) {
        if (AskLeaveQuestion(tr("Close"), LostResultsText(notKept), tr("Are you sure to close this screen?"), false)
            == LeaveAnswer::Yes)
            QuitFromPage();
        return;
    }
    if (NothingToSave()) {
        if (AskLeaveQuestion(tr("Exit"), QString(), CloseQuestionText(), false) == LeaveAnswer::Yes)
            QuitFromPage();
        return;
    }
    switch (AskSaveScanOffer()) {
    case LeaveAnswer::Yes: emit SaveScanInfo(0); break;
    case LeaveAnswer::No: QuitFromPage(); break;
    case LeaveAnswer::Cancel: break;
    }
}

void ScanResultPageWdgt::QuitFromPage()
{
    const std::unique_ptr<platform::SettingsStore> key =
        platform::Settings().Open(platform::SettingsLocationForRegistryPath(gApp.SettingsRegPath));
    // A missing store or an absent value reads as false, and the program then quits without the
    // offer.
    if (!key || !key->Value(QStringLiteral("LabConsultationForData"), false).toBool()) {
        CleanFoundLists();
        gPageState.ExtensionIconCache.clear();
        CloseAllAndQuit(this);
        return;
    }

    gApp.DialogParent = gApp.MainWnd;
    auto *offer = new LabConsultDlgForData(gApp.GetCurrentPageId(), this);
    CenterWidgetOnRect(offer, MainWindowRect(this));
    QTextEdit *text = offer->textEdit;
    text->clear();
    text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QTextCursor cursor(text->document());
    cursor.movePosition(QTextCursor::Start);
    cursor.insertText(tr("Not found what you are looking for?"), TextFormat(11, true));
    cursor.insertBlock();
    cursor.insertText(tr("Try our in-lab services. We recover up to 100% of your data in our Class 100 Clean Room "
                         "labs."),
                      TextFormat(10, false));
    cursor.insertBlock();
    cursor.insertBlock();
    // Without a number both consultation lines are left out.
    const QString phone = ReadProductKeyLanguageValue(QStringLiteral("LabConsultationNo"));
    if (!phone.isEmpty()) {
        cursor.insertText(tr("For Free Consultation"), TextFormat(10, false));
        cursor.insertBlock();
        cursor.insertText(tr("Call Us: ") + phone, TextFormat(10, false));
    }
    // Dismissed any other way than Close, the offer leaves the page working
    // over its results: they are freed only once the program ends.
    if (offer->exec() != QDialog::Accepted)
        return;
    // A ticked box stores false, so the next quit skips the offer. The choice is stored before the
    // button is looked at, and so holds even if the page stays open.
    key->SetValue(QStringLiteral("LabConsultationForData"), offer->checkBox->checkState() != Qt::Checked);
    key->Sync();
    if (!offer->CloseButton->isChecked())
        return;
    CleanFoundLists();
    gPageState.ExtensionIconCache.clear();
    CloseAllAndQuit(this);
}
