// Resuming the chosen saved scan: a lost-partition scan goes to its page at
// once; a scan waits for a rebuild of the drive list (so that its source can
// be found among the drives connected now), is checked again, its reader
// restores the saved source (where several disks hold a volume like the
// kept one, the user chooses the disk), a locked BitLocker source asks for its
// credential, an encrypted APFS source for its password (asked again on
// every resume: a file never keeps it), and the file is handed to a new
// result page that loads it.
#include "ui/setup/ResumeZozozudiWdgt.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "saving/ScanInfoFormat.h"
#include "saving/ThreadForSavingScanInfo.h"
#include "disk/BitLockerUnlock.h"
#include "disk/VirtualMachineDisk.h"
#include "fs/common/ReaderSource.h"
#include "fs/hfs_apfs/QAPFS.h"
#include "ui/kit/ExtendedMediumMessageDlg.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/MsgIconKind.h"
#include "ui/kit/ResultViews.h"
#include "ui/main/CustomZozozudiOptionWidget.h"
#include "ui/main/MainWindow.h"
#include "ui/setup/ApfsPasswordQuestion.h"
#include "ui/setup/BitlockerDlg.h"
#include "ui/setup/SavedSourceChoiceDlg.h"
#include "fs/common/ScanInfoSource.h"
#include "core/window/WindowHelpers.h"

#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QPushButton>
#include <QRadioButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QTreeWidgetItem>

namespace {

constexpr int kTypeLostVolume = 6;
constexpr int kTypeScan = 7;

QRect MainArea(QWidget *fallback)
{
    return gApp.MainWnd ? gApp.MainWnd->geometry() : fallback->geometry();
}

void SetOptionsEnabled(bool enabled)
{
    gApp.DialogParent = gApp.MainWnd;
    if (gApp.MainWnd && gApp.MainWnd->OptionMenu) {
        if (enabled)
            gApp.MainWnd->OptionMenu->EnableOptions();
        else
            gApp.MainWnd->OptionMenu->DisableOptions();
    }
}

} // namespace

void ResumeZozozudiWdgt::SendHintOfDrive(const QString &hint)
{
    emit HintOfDrive(QString(hint));
}

void ResumeZozozudiWdgt::OnContinue()
{
    if (m_resumeThread.isRunning() || m_pScanList->topLevelItemCount() == 0)
        return;
    // The two threads never rebuild the list together: a Continue during a
    // device refresh is taken up when the refresh ends.
    if (m_driveListThread.isRunning()) {
        m_continueAfterRefresh = true;
        return;
    }
    for (int i = 0; i < m_pScanList->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = m_pScanList->topLevelItem(i);
        if (item->isSelected()) {
            m_selectedPath = item->text(4);
            m_selectedType = item->text(3).toInt();
            break;
        }
    }
    m_resumePending = false;
    const QString path = m_selectedPath;
    // A choice between look-alike disks belongs to the resume it was made in.
    ChooseSavedSource(QString());
    if (m_selectedType == kTypeScan) {
        if (CheckScanFileProduct(path) && CheckScanFileVersion(path) && IsSavedScanFile(path)) {
            m_resumePending = true;
            m_resumeThread.start(QThread::InheritPriority);
        }
    } else if (m_selectedType == kTypeLostVolume) {
        if (!CheckScanFileProduct(path))
            return;
        if (!CheckScanFileVersion(path)) {
            ShowIncompatibleScanMessage();
            return;
        }
        if (!IsLostVolumeScanFile(path))
            return;
        gApp.DialogParent = gApp.MainWnd;
        if (GoResumedVolumeScan) {
            GoResumedVolumeScan(path);
        } else {
            gApp.ShowSmallMessageDlg(MsgIconInformation, tr("Not available yet"),
                                     tr("Resuming a lost-partition search is not available yet."), 2, MainArea(this),
                                     this);
        }
    }
}

void ResumeZozozudiWdgt::OnRefreshingList()
{
    SetOptionsEnabled(false);
    m_pAddButton->setEnabled(false);
    m_pRemoveButton->setEnabled(false);
    m_pScanList->setSelectionMode(QAbstractItemView::NoSelection);
    StartBusyAnimation();
    m_pStatusLabel->setFont(QFont(QStringLiteral("Roboto"), 10));
    m_pStatusLabel->setText(QStringLiteral("   ") + tr("Checking connected drives..."));
}

void ResumeZozozudiWdgt::OnRefreshedShow()
{
    const QString path = m_selectedPath;
    SetOptionsEnabled(true);
    // Every way out leaves the page idle and no resume pending.
    const auto finish = [this] {
        if (m_pBusyMovie)
            m_pBusyMovie->stop();
        ResetPageState();
        m_resumePending = false;
    };
    if (!ThreadForSavingScanInfo::CheckProductOf(path)) {
        OnNotValidFile();
        finish();
        return;
    }
    if (!ThreadForSavingScanInfo::CheckVersionOf(path)) {
        ShowIncompatibleScanMessage();
        finish();
        return;
    }
    ThreadForSavingScanInfo checker;
    bool restored = checker.RestoreSourceFromHeader(path);
    // More than one disk holds a volume like the kept one: the user picks
    // the disk, and the check runs again on it.
    if (const std::vector<SavedSourceCandidate> alike = SavedSourceCandidates(); !restored && alike.size() > 1) {
        QStringList disks;
        for (const SavedSourceCandidate &c : alike)
            disks << c.description;
        gApp.DialogParent = gApp.MainWnd;
        SavedSourceChoiceDlg dialog(gApp.GetCurrentPageId(), disks, this);
        CenterWidgetOnRect(&dialog, MainArea(this));
        const int row = dialog.exec() == QDialog::Accepted ? dialog.ChosenRow() : -1;
        if (row < 0 || row >= int(alike.size())) {
            gApp.OpticalSourceSelected = 0;
            finish();
            return;
        }
        ChooseSavedSource(alike[size_t(row)].node);
        restored = checker.RestoreSourceFromHeader(path);
    }
    if (!restored) {
        gApp.OpticalSourceSelected = 0;
        if (IsVmImageKind(gScanInfo.VmImageType)) {
            OnHintForConnectDrive(gApp.VmImagePath);
            gScanInfo.VmImageType = 0;
            gApp.VmImagePath.clear();
        } else if (!checker.LastError().isEmpty()) {
            // A reader that is not built yet has no hint to give.
            gApp.DialogParent = gApp.MainWnd;
            gApp.ShowSmallMessageDlg(MsgIconInformation, tr("Not available yet"), checker.LastError(), 2,
                                     MainArea(this), this);
        }
        finish();
        return;
    }
    gApp.DialogParent = gApp.MainWnd;
    gApp.BuildSelectedExtensionList();
    gApp.OpticalSourceSelected = 0;
    if (m_pBusyMovie)
        m_pBusyMovie->stop();
    ResetPageState();

    const auto notAvailable = [this] {
        gApp.ShowSmallMessageDlg(MsgIconInformation, tr("Not available yet"),
                                 tr("Resuming a saved scan is not available yet."), 2, MainArea(this), this);
    };
    if (ScanInfoDrivePtr saved = ThreadForSavingScanInfo::SavedEncryptedApfsVolume(path)) {
        // The password is tried on the saved source as the load reads it:
        // the disk found again may have another number now.
        if (const QAPFS *reader = gApp.ApfsReader) {
            saved->Volume()->DriveNumber = reader->DriveNumber;
            saved->Volume()->SectorUnits = reader->SectorUnits;
        }
        const quint8 imageMode = gApp.ImageFileMode;
        const QString imagePath = gApp.ImageFilePath;
        TakeImageSource(saved.get());
        QString password;
        const bool given = ApfsPasswordQuestion::Program().Ask(*saved, this, password);
        gApp.ImageFileMode = imageMode;
        gApp.ImageFilePath = imagePath;
        m_resumePending = false;
        if (given) {
            if (OpenSavedVolumeScan)
                OpenSavedVolumeScan(path, password, false);
            else
                notAvailable();
        }
        WipeText(password);
        return;
    }
    if (!IsScanInfoBitLockerVolume(path)) {
        if (OpenSavedScan)
            OpenSavedScan(path);
        else
            notAvailable();
        m_resumePending = false;
        return;
    }
    // A volume marked unlocked asks for its credential like a locked one:
    // the credential is not stored in the file.
    BitlockerDlg dialog(gApp.GetCurrentPageId(), this);
    CenterWidgetOnRect(&dialog, MainArea(this));
    dialog.exec();
    m_resumePending = false;
    if (!dialog.OkButton->isChecked())
        return; // cancelled or closed: nothing is opened
    QString credential;
    bool keyFile = false;
    if (dialog.PasswordRadioButton->isChecked()) {
        credential = dialog.PasswordLineEdit->text();
    } else if (dialog.StartupKeyRadioButton->isChecked()) {
        credential = dialog.StartUpKeyPathLineEdit->text();
        keyFile = true;
    } else {
        return;
    }
    dialog.PasswordLineEdit->clear();
    if (credential.isEmpty())
        return;
    if (OpenSavedVolumeScan)
        OpenSavedVolumeScan(path, credential, keyFile);
    else
        notAvailable();
}

void ResumeZozozudiWdgt::OnHintForConnectDrive(const QString &strHint)
{
    ResetPageState();
    const QString body = tr("If scan information is of an image file please verify that it is present at the same "
                            "location.")
                         + QLatin1Char('\n') + tr("Drive/Media or Image Name : ") + strHint;
    gApp.DialogParent = gApp.MainWnd;
    auto *dialog = new ExtendedMediumMessageDlg(gApp.GetCurrentPageId(), MsgIconInformation, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    CenterWidgetOnRect(dialog, MainArea(this));
    dialog->SetTitle(tr("Source Not Found"));
    if (auto *text = dialog->findChild<QTextEdit *>(QStringLiteral("textEdit"))) {
        text->clear();
        text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        QTextCursor cursor = text->textCursor();
        QTextCharFormat heading;
        heading.setFont(QFont(QStringLiteral("Roboto"), 11, QFont::Bold));
        QTextCharFormat plain;
        plain.setFont(QFont(QStringLiteral("Roboto"), 10));
        cursor.insertText(tr("Please make sure to connect the media whose scan information is being used for "
                             "recovery."),
                          heading);
        cursor.insertBlock();
        // The hint comes from the file: plain text, never markup.
        cursor.insertText(body, plain);
    }
    dialog->show();
}
