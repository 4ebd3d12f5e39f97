/*
 * Runs the BitLocker unlock behind a wait dialog. It checks that an engine is available, releases
 * the key context of an earlier unlock, and then lets UnlockBitLockerVolume work through two
 * callbacks: one asks for credentials, the other moves the progress bar. The callbacks refer to
 * objects on this function's stack, so they are meant for the length of that call only. Of the
 * possible ends, just Failed shows a message after the wait dialog is hidden.
 */
#include "ui/setup/BitLockerUnlockFlow.h"

#include "core/GlobalApp.h"
#include "core/window/MainWindowLink.h"
#include "core/window/WindowHelpers.h"
#include "disk/BitLockerUnlock.h"
#include "disk/BitLockerVolume.h"
#include "disk/DriveRecords.h"
#include "ui/kit/MsgIconKind.h"
#include "ui/kit/ProgressDlg.h"
#include "ui/setup/BitlockerDlg.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include <cstring>

namespace {

// The dialog's answer: false when the user gave up. A dialog closed some
// other way goes on without credentials: the key derivation then fails and
// says so.
bool AskCredentials(QWidget *parent, const QRect &area, BitLockerSecret &kind, QString &text)
{
    // Both outputs are reset first, so a dialog closed without an answer yields None and an empty
    // text.
    kind = BitLockerSecret::None;
    text.clear();
    BitlockerDlg dialog(gApp.GetCurrentPageId(), parent);
    CenterWidgetOnRect(&dialog, area);
    // Accepted alone does not mean OK, because the dialog's Cancel button accepts too; the checked
    // states tell them apart. They are read while the dialog object still exists.
    const bool accepted = dialog.exec() == QDialog::Accepted;
    const bool ok = dialog.OkButton->isChecked();
    if (accepted && !ok && dialog.CancelButton->isChecked())
        return false;
    if (!accepted || !ok)
        return true;
    if (dialog.PasswordRadioButton->isChecked()) {
        text = dialog.PasswordLineEdit->text();
        // One line edit serves both kinds of secret; the text itself decides which it is.
        kind = IsRecoveryPassword(text) ? BitLockerSecret::RecoveryPassword : BitLockerSecret::Password;
    } else if (dialog.StartupKeyRadioButton->isChecked()) {
        text = dialog.StartUpKeyPathLineEdit->text();
        kind = BitLockerSecret::StartupKeyFile;
    }
    dialog.PasswordLineEdit->clear();
    // A chosen kind with nothing entered counts as giving up, while None goes on without
    // credentials.
    return kind == BitLockerSecret::None || !text.isEmpty();
}

} // namespace

bool UnlockBitLockerWithDialog(QWidget *parent, const QRect &area, const char *context, Drive &drive,
                               const platform::RawDevice &device)
{
    const auto tr = [context](const char *text) { return QCoreApplication::translate(context, text); };
    gApp.DialogParent = MainWindowWidget();
    // Checked before the volume's record is touched, so an earlier key context survives when there
    // is no engine.
    if (!BitLockerEngine().Available()) {
        gApp.ShowSmallMessageDlg(MsgIconInformation, QString(), tr("Unlocking BitLocker volumes is not available yet."),
                                 1, area, parent);
        return false;
    }
    // Reads go through decryption only once the volume is unlocked; an
    // earlier unlock of the volume is forgotten.
    gApp.BitLockerMode = 0;
    if (VolumeRecord *volume = drive.Volume()) {
        BitLockerVolumeContext previous;
        // The record holds the context as raw bytes, so it is copied into a typed object to reach
        // the metadata. The bytes are zeroed after the release; otherwise the record would keep a
        // pointer to freed metadata, and the next unlock would free it again.
        std::memcpy(&previous, volume->BitLockerContext, sizeof previous);
        if (previous.Metadata)
            BitLockerEngine().FreeMetadata(previous);
        std::memset(volume->BitLockerContext, 0, sizeof volume->BitLockerContext);
    }
    ProgressDlg wait(gApp.GetCurrentPageId(), parent);
    wait.setObjectName(QStringLiteral("UnlockProgress"));
    CenterWidgetOnRect(&wait, area);
    wait.progressBar->reset();
    // The bar's range has five steps; the progress callback sets the current one.
    wait.progressBar->setMaximum(5);
    wait.InfoLabel->setText(tr("Validating encrypted drive. Please wait..."));
    wait.TitleTextLabel()->setText(tr("Recover Data"));
    wait.StartBusyAnimation();
    wait.show();

    BitLockerUnlockSteps steps;
    steps.askCredentials = [parent, area](BitLockerSecret &kind, QString &text) {
        return AskCredentials(parent, area, kind, text);
    };
    steps.progress = [&wait](int step) { wait.progressBar->setValue(step); };
    const BitLockerUnlockEnd end = UnlockBitLockerVolume(drive, device, steps);
    // The bar is filled whatever the end was, and the wait dialog is gone before a failure message
    // appears.
    wait.progressBar->setValue(5);
    wait.StopBusyAnimation();
    wait.hide();
    if (end == BitLockerUnlockEnd::Failed)
        gApp.ShowMediumMessageDlg(MsgIconInformation, tr("Failed Scan"), tr("Failed to scan encrypted drive."),
                                  tr("Failed to validate the structure of BitLocker encrypted drive. Either the "
                                     "drive structure is corrupted or the password is invalid."),
                                  area, parent);
    return end == BitLockerUnlockEnd::Unlocked;
}
