/*
 * Asks for the password of an encrypted APFS volume and holds it for the scan.
 * AskApfsPasswordForScan drops any earlier password, checks the selected drive and runs the shared
 * question, which shows the dialog until a password opens the volume or the question ends. The
 * accepted text lands in one process-wide string, which TakeApfsScanPassword empties as it hands
 * it over. The hint look-up and the password check are replaceable functions, so the dialog loop
 * does not depend on the engine directly.
 */
#include "ui/setup/ApfsPasswordQuestion.h"

#include "core/GlobalApp.h"
#include "core/window/MainWindowLink.h"
#include "core/window/WindowHelpers.h"
#include "disk/BitLockerUnlock.h"
#include "disk/DriveRecords.h"
#include "ui/setup/BitlockerDlg.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

namespace {

// Free functions and a plain struct have no tr() of their own, so the translation context is given
// by name.
QString Tr(const char *text)
{
    return QCoreApplication::translate("ApfsPasswordQuestion", text);
}

QRect QuestionArea(QWidget *parent)
{
    if (QWidget *window = MainWindowWidget())
        return window->geometry();
    return parent ? parent->geometry() : QRect();
}

QString &KeptPassword()
{
    static QString kept;
    return kept;
}

// The tries one question allows before it gives up.
constexpr int kMaxTries = 20;

} // namespace

ApfsPasswordQuestion ApfsPasswordQuestion::FromEngine()
{
    ApfsPasswordQuestion q;
    q.lookUpHint = [](const Drive &drive) {
        QString hint;
        QAPFS::PasswordHintOf(&drive, hint);
        return hint;
    };
    q.check = [](const Drive &drive, const QString &password) {
        return QAPFS::CheckVolumePassword(&drive, password);
    };
    return q;
}

ApfsPasswordQuestion &ApfsPasswordQuestion::Program()
{
    static ApfsPasswordQuestion program = FromEngine();
    // One missing function is enough to bring back both.
    if (!program.lookUpHint || !program.check)
        program = FromEngine();
    return program;
}

bool ApfsPasswordQuestion::Ask(const Drive &drive, QWidget *parent, QString &password) const
{
    // Wiped before anything can fail, so a false result does not leave an older password with the
    // caller.
    WipeText(password);
    const VolumeRecord *volume = drive.Volume();
    if (!volume)
        return false;
    // The label names the volume in the dialog and messages; a blank one gives way to the short
    // name.
    QString name = volume->GetLabel().trimmed();
    if (name.isEmpty())
        name = volume->GetShortName().trimmed();
    const QString hint = lookUpHint ? lookUpHint(drive) : QString();
    const QRect area = QuestionArea(parent);
    // Each try builds a new dialog, so a wrong password does not stay in the line edit.
    for (int attempt = 0; attempt < kMaxTries; ++attempt) {
        gApp.DialogParent = MainWindowWidget();
        BitlockerDlg dialog(gApp.GetCurrentPageId(), parent);
        dialog.ShowPasswordOnly(name, hint);
        CenterWidgetOnRect(&dialog, area);
        const int result = dialog.exec();
        QString typed = dialog.PasswordLineEdit->text();
        dialog.PasswordLineEdit->clear();
        // The dialog accepts on Cancel as well as on OK, so the OK button's checked state decides.
        // An empty password counts as giving up, not as a wrong try.
        if (result != QDialog::Accepted || !dialog.OkButton->isChecked() || typed.isEmpty()) {
            WipeText(typed);
            gApp.ShowSmallMessageDlg(2, QString(),
                                     Tr("No password was given: the encrypted volume \"%1\" is not scanned.").arg(name),
                                     1, area, parent);
            return false;
        }
        // Without a check function the outcome is Unreadable, which ends the question instead of
        // asking again.
        const QAPFS::PasswordCheck outcome = check ? check(drive, typed) : QAPFS::PasswordCheck::Unreadable;
        if (outcome == QAPFS::PasswordCheck::Opens) {
            password = std::move(typed);
            return true;
        }
        WipeText(typed);
        if (outcome == QAPFS::PasswordCheck::Unreadable) {
            gApp.ShowSmallMessageDlg(2, QString(),
                                     Tr("The keys of the encrypted volume \"%1\" cannot be read, so it cannot be "
                                        "unlocked or scanned.")
                                         .arg(name),
                                     1, area, parent);
            return false;
        }
        gApp.ShowSmallMessageDlg(2, QString(),
                                 Tr("The password does not unlock the volume \"%1\". Type it again.").arg(name), 1,
                                 area, parent);
    }
    return false;
}

bool IsEncryptedApfsVolume(const Drive *drive)
{
    const VolumeRecord *volume = drive ? drive->Volume() : nullptr;
    return volume && volume->FileSysKind == FileSysApfs && volume->EncryptedApfs;
}

bool AskApfsPasswordForScan(QWidget *parent)
{
    // Comes before the drive is looked at: a password kept for an earlier drive must not remain
    // when the new one needs none.
    ForgetApfsScanPassword();
    const Drive *drive = gApp.SelectedDrive;
    if (!IsEncryptedApfsVolume(drive))
        return true;
    return ApfsPasswordQuestion::Program().Ask(*drive, parent, KeptPassword());
}

QString TakeApfsScanPassword()
{
    QString text = std::move(KeptPassword());
    // A moved-from QString has no promised content, so it is set empty; a second take then returns
    // an empty string.
    KeptPassword() = QString();
    return text;
}

void ForgetApfsScanPassword()
{
    WipeText(KeptPassword());
}
