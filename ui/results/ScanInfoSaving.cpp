// Saving the scan information from the result page: the "Save Scan"
// command and the save offers of Back and Close, the file asked for, the
// check that it does not go onto the scanned source, the wait dialog and
// the outcome, the recent list of saved files, and the release of the whole
// result model afterwards. The file itself is written by m_ScanInfoThread;
// the page lends it the entry writer and follows it through its signals.
#include "ui/results/ScanInfoSaving.h"

#include "ui/results/ScanResultPageWdgt.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "core/window/WindowHelpers.h"
#include "fs/fat/CexFAT.h"
#include "fs/fat/DosPartition.h"
#include "fs/ext_btrfs/BTRFS.h"
#include "fs/ext_btrfs/LinuxFileSys.h"
#include "fs/hfs_apfs/MacFileSys.h"
#include "fs/hfs_apfs/QAPFS.h"
#include "fs/logical_image/CloudFileSys.h"
#include "fs/ntfs/NTFileSys.h"
#include "model/FoundModel.h"
#include "platform/Platform.h"
#include "platform/SettingsStore.h"
#include "saving/ScanInfoRecentList.h"
#include "ui/kit/MsgIconKind.h"
#include "ui/kit/ResultViews.h"
#include "ui/kit/ProgressDlg.h"
#include "ui/main/MainWindow.h"
#include "ui/results/FolderTreeItems.h"
#include "ui/results/ResultPageState.h"
#include "ui/setup/SetupPageFrame.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QStandardPaths>
#include <QTreeWidget>

#include <climits>

namespace {

// The scan-information thread takes at most this many UTF-16 units of a path.
constexpr int kScanInfoPathUnits = 255;

QRect MainWindowArea(QWidget *fallback)
{
    return gApp.MainWnd ? gApp.MainWnd->geometry() : fallback->geometry();
}

QString DesktopFolder()
{
    const QStringList found = QStandardPaths::standardLocations(QStandardPaths::DesktopLocation);
    return found.isEmpty() ? QDir::homePath() : found.first();
}

} // namespace

QString ScanInfoDefaultName(const QDateTime &now, bool japanese, bool photo)
{
    QString name = photo ? QCoreApplication::translate("ScanResultPageWdgt", "KVL Scan")
                         : QCoreApplication::translate("ScanResultPageWdgt", "KVB Scan");
    if (japanese)
        name += QStringLiteral(", ") + QLocale::system().toString(now, QStringLiteral("yyyy MMM dd AP hh:mm:ss"));
    else
        name += QStringLiteral(", ") + now.date().toString(Qt::TextDate) + QLatin1Char(' ')
                + now.time().toString(Qt::TextDate);
    name.replace(QLatin1Char(':'), QLatin1Char('-'));
    return name;
}

QString WithScanInfoSuffix(const QString &path)
{
    return path.endsWith(QLatin1String(".DAT"), Qt::CaseSensitive) ? path : path + QStringLiteral(".DAT");
}

// --- Wiring -----------------------------------------------------------------------------------

void ScanResultPageWdgt::WireScanInfoThread()
{
    m_ScanInfoThread.SetTreeFeed(&m_TreeFeed);
    // No entry writer of the page's own: the thread writes the model's
    // records a block at a time.
    connect(this, &ScanResultPageWdgt::SaveScanInfo, this, &ScanResultPageWdgt::OnSaveScanInfo);
    connect(this, &ScanResultPageWdgt::CleanListStarted, this, &ScanResultPageWdgt::OnCleanListStarted,
            Qt::DirectConnection);
    connect(this, &ScanResultPageWdgt::CleanListProgress, this, &ScanResultPageWdgt::OnCleanListProgress,
            Qt::DirectConnection);
    connect(this, &ScanResultPageWdgt::CleanListFinished, this, &ScanResultPageWdgt::OnCleanListFinished,
            Qt::DirectConnection);

    ThreadForSavingScanInfo *t = &m_ScanInfoThread;
    connect(t, &ThreadForSavingScanInfo::SaveScanMaxProgressValue, this,
            &ScanResultPageWdgt::OnSaveScanMaxProgressValue);
    connect(t, &ThreadForSavingScanInfo::SaveScanProgressValue, this, &ScanResultPageWdgt::OnSaveScanProgressValue);
    connect(t, &ThreadForSavingScanInfo::SetMaxProgressValue, this, &ScanResultPageWdgt::SetMaxProgress_NTFS);
    connect(t, &ThreadForSavingScanInfo::SetProgressValue, this, &ScanResultPageWdgt::SetSearchFoldersProgress_NTFS);
    connect(t, &ThreadForSavingScanInfo::ScanFileStatus, this, &ScanResultPageWdgt::OnScanFileStatus);
    connect(t, &ThreadForSavingScanInfo::AbortProcess, this, &ScanResultPageWdgt::OnAbortProcess_SaveScan);
    connect(t, &ThreadForSavingScanInfo::CompleteProcess, this, &ScanResultPageWdgt::OnCompleteProcess_SaveScan);
    connect(t, &ThreadForSavingScanInfo::ProcessInfo, this, &ScanResultPageWdgt::ProcessInfo);
    connect(t, &ThreadForSavingScanInfo::SetStatusMsg, this, &ScanResultPageWdgt::SetStatusMsg_NTFS);
    connect(t, &ThreadForSavingScanInfo::HideMacFileSysWidget, this, &ScanResultPageWdgt::OnHideMacFileSysWidget);
    connect(t, &ThreadForSavingScanInfo::ShowRootChildItems, this, &ScanResultPageWdgt::ShowRootChild);
    connect(t, &ThreadForSavingScanInfo::SetExpandedTree, m_pTreeItems.get(), &FolderTreeItems::OnExpandedTree);
    connect(t, &ThreadForSavingScanInfo::FileFoundForPID, m_pTreeItems.get(), &FolderTreeItems::SetFileFoundForPID);
    // A load that ends without its end signals (the file or its source
    // could not be read) still ends the page's scan, with the reason.
    connect(t, &ThreadForSavingScanInfo::ShowRootChildItems, this, [this] { m_bScanInfoLoadPending = false; });
    connect(t, &QThread::finished, this, [this] {
        if (!m_bScanInfoLoadPending)
            return;
        m_bScanInfoLoadPending = false;
        emit HideMacFileSysWidget(GlobalApp::FormatTotalFoundText(0, 0, 0));
        emit SetExpandedTree();
        emit ShowRootChildItems(false);
        m_bEndExplained = true;
        QString text = tr("The saved scan could not be loaded.");
        if (!m_strScanInfoError.isEmpty())
            text += QLatin1Char(' ') + m_strScanInfoError;
        gApp.DialogParent = gApp.MainWnd;
        gApp.ShowSmallMessageDlg(MsgIconInformation, tr("Resume Recovery"), text, 2, MainWindowArea(this), this);
    });
}

void ScanResultPageWdgt::StartScanInfoLoad(const QString &path, const QString &credential, bool keyFileFlag)
{
    m_strScanInfoError.clear();
    m_bScanInfoLoadPending = true;
    gApp.ScanStopRequested = 0;
    const auto *units = reinterpret_cast<const char16_t *>(path.utf16());
    if (credential.isEmpty() && !keyFileFlag)
        m_ScanInfoThread.SetSaveParams(units, 0, 0);
    else
        m_ScanInfoThread.SetLoadParams(units, 0, credential, keyFileFlag ? 1 : 0, 0);
}

// --- "Save Scan" ------------------------------------------------------------------------------

void ScanResultPageWdgt::OnSaveScanWindow()
{
    // Nothing to keep: an optical disc, results read from a file or already
    // kept in one, or nothing found. Nor while a job still works on them.
    if (gApp.OpticalSourceSelected || gPageState.ResumedFromScanInfo || gApp.ScanInfoStored
        || gApp.FoundChildrenIndex.isEmpty() || AnyJobRunning())
        return;
    emit SaveScanInfo(3);
}

void ScanResultPageWdgt::OnSaveScanInfo(unsigned int reason)
{
    if (AnyJobRunning())
        return;
    // A scan that could never be resumed is not kept: said before a file is asked for.
    if (const QString refusal = ThreadForSavingScanInfo::KeepRefusal(gApp.SelectedDrive); !refusal.isEmpty()) {
        gApp.DialogParent = gApp.MainWnd;
        gApp.ShowSmallMessageDlg(MsgIconInformation, tr("Scan Not Saved"), refusal, 2, MainWindowArea(this), this);
        return;
    }
    const QString defaultPath =
        QDir(DesktopFolder())
            .filePath(ScanInfoDefaultName(QDateTime::currentDateTime(), ActiveLanguage() == LanguageJA,
                                          gApp.Product == ProductPhotoRecovery));
    const QString caption = tr("Save Scan Information");
    const QString filter = QStringLiteral("(*.DAT)");
    QString path = ScanInfoFileAnswer ? ScanInfoFileAnswer(defaultPath) : AskSaveFileName(caption, defaultPath, filter);
    RaiseVisibleTopWindows();
    if (path.isEmpty())
        return;
    if (!CheckScanInfoDestination(path))
        return;
    path = WithScanInfoSuffix(path);
    if (path.size() > kScanInfoPathUnits) {
        // The file would be written under a shortened name.
        gApp.DialogParent = gApp.MainWnd;
        gApp.ShowSmallMessageDlg(MsgIconInformation, tr("Invalid Destination"),
                                 tr("The path of the scan information file is too long. Choose a shorter name "
                                    "or folder."),
                                 2, MainWindowArea(this), this);
        return;
    }
    m_strScanInfoPath = path;
    m_strScanInfoError.clear();
    gApp.ScanInfoStored = 0;
    gApp.ScanStopRequested = 0;
    m_ScanInfoThread.SetSaveParams(reinterpret_cast<const char16_t *>(path.utf16()), 1, reason);
}

bool ScanResultPageWdgt::CheckScanInfoDestination(const QString &path)
{
    if (!PathOnScanSource(path, gApp.SelectedDrive))
        return true;
    gApp.DialogParent = gApp.MainWnd;
    gApp.ShowSmallMessageDlg(MsgIconInformation, tr("Invalid Destination"),
                             tr("You can't save on the partition from which you are recovering data. Select a "
                                "different partition to proceed."),
                             2, MainWindowArea(this), this);
    return false;
}

void ScanResultPageWdgt::AddRecentScanInfo(const QString &path)
{
    std::unique_ptr<platform::SettingsStore> store = platform::Settings().Open(UserStoreLocation(gApp.Product));
    if (store)
        ::AddRecentScanInfo(*store, path);
}

bool ScanResultPageWdgt::WriteEntriesToScanFile(QIODevice &file)
{
    return WriteScanInfoEntryAtCursor(file);
}

// --- Progress and outcome ---------------------------------------------------------------------

void ScanResultPageWdgt::OnSaveScanMaxProgressValue(unsigned long maximum)
{
    gApp.DialogParent = gApp.MainWnd;
    CenterWidgetOnRect(m_pProgressDlg, MainWindowArea(this));
    m_pProgressDlg->progressBar->reset();
    m_pProgressDlg->progressBar->setMaximum(int(qMin<unsigned long>(maximum, INT_MAX)));
    m_pProgressDlg->StartBusyAnimation();
    m_pProgressDlg->InfoLabel->setText(tr("Saving scan information, please wait..."));
    if (QLabel *title = m_pProgressDlg->TitleTextLabel())
        title->setText(tr("Save Scan Information"));
    m_pProgressDlg->ApplyThemeTextColor();
    // Nothing may change the results while the thread writes them.
    m_pProgressDlg->setWindowModality(Qt::ApplicationModal);
    m_pProgressDlg->show();
}

void ScanResultPageWdgt::OnSaveScanProgressValue(unsigned long value)
{
    m_pProgressDlg->progressBar->setValue(int(qMin<unsigned long>(value, INT_MAX)));
}

void ScanResultPageWdgt::OnScanFileStatus(const QString &text)
{
    m_strScanInfoError = text;
    ProcessInfo(text);
}

void ScanResultPageWdgt::OnCompleteProcess_SaveScan(unsigned int reason)
{
    m_pProgressDlg->StopBusyAnimation();
    m_pProgressDlg->hide();
    gApp.DialogParent = gApp.MainWnd;
    if (!gApp.ScanInfoStored) {
        // The file was not written: the results stay, whatever led here.
        QString text = tr("Scan information could not be saved.");
        if (!m_strScanInfoError.isEmpty())
            text += QLatin1Char(' ') + m_strScanInfoError;
        gApp.ShowSmallMessageDlg(MsgIconInformation, tr("Scan Not Saved"), text, 2, MainWindowArea(this), this);
        return;
    }
    AddRecentScanInfo(m_strScanInfoPath);
    gApp.ShowSmallMessageDlg(MsgIconInformation, tr("Scan Saved"), tr("Scan information is saved successfully."),
                             2, MainWindowArea(this), this);
    LeaveAfterScanInfoSaved(reason);
}

void ScanResultPageWdgt::OnAbortProcess_SaveScan(unsigned int)
{
    // Nothing was kept: the results stay on the page for every reason.
    m_pProgressDlg->StopBusyAnimation();
    m_pProgressDlg->hide();
    gApp.DialogParent = gApp.MainWnd;
    gApp.ShowSmallMessageDlg(MsgIconInformation, tr("Save Scan Aborted"), tr("Scan information saving aborted."),
                             1, MainWindowArea(this), this);
}

void ScanResultPageWdgt::LeaveAfterScanInfoSaved(unsigned int reason)
{
    if (reason == 1) {
        CleanFoundLists();
        StoreGeometry();
        hide();
        gApp.BitLockerMode = 0;
        emit OnGoBack();
    } else if (reason == 0) {
        CleanFoundLists();
        if (gApp.MainWnd)
            gApp.MainWnd->QuitApplication();
        else
            QCoreApplication::exit(0);
    }
}

// --- Releasing the result model ---------------------------------------------------------------

void ScanResultPageWdgt::ResetResultAndEngines()
{
    CancelEndPass();
    RaiseVisibleTopWindows();
    const quint64 entries = quint64(gApp.FoundIdIndex.size());
    // The entries, the HFS+ reader's records (none while it is not built)
    // and the seven reader resets.
    const unsigned long total = (unsigned long)(entries + 7);
    emit CleanListStarted(total);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();

    // The views' items point at the records: they go before the records.
    m_pTreeItems->Forget();
    m_TreeFeed.Reset();
    for (QTreeWidget *tree : std::initializer_list<QTreeWidget *>{m_pNormalListTree, m_pFileListTree,
                                                                  m_pDeletedListTree, m_pTagListTree, m_pRightTree})
        tree->clear();
    m_KeptDeletedList.Clear();
    m_KeptTagList.Clear();

    quint64 walked = 0;
    ClearFoundModel([this, &walked](quint64 freed) {
        walked = freed;
        emit CleanListProgress((unsigned long)freed);
        QCoreApplication::processEvents();
    });
    walked = qMax(walked, entries);

    // The readers in their order; those not built yet only count.
    if (gApp.HfsReader)
        gApp.HfsReader->ResetScanData();
    emit CleanListProgress((unsigned long)(walked + 1)); // HFS+
    if (gApp.FatReader)
        gApp.FatReader->ResetScanData();
    if (gApp.ApfsReader)
        gApp.ApfsReader->ResetScanData();
    emit CleanListProgress((unsigned long)(walked + 2)); // APFS
    if (gApp.BtrfsReader)
        gApp.BtrfsReader->ResetScanData();
    if (gApp.ExtReader)
        gApp.ExtReader->ResetScanData();
    if (gApp.CloudReader)
        gApp.CloudReader->ClearFileTree();
    emit CleanListProgress((unsigned long)(walked + 3)); // BTRFS, ext
    if (gApp.ExFatReader)
        gApp.ExFatReader->ResetScanData();
    emit CleanListProgress((unsigned long)(walked + 4));
    if (gApp.NtfsReader)
        gApp.NtfsReader->ResetScanData();
    emit CleanListProgress((unsigned long)(walked + 5));

    // What the lists and the recover flow derived from the result.
    m_MemberMarks.Release();
    gApp.CheckedListIds.clear();
    gPageState.ExtensionIconCache.clear();
}

void ScanResultPageWdgt::CleanFoundLists()
{
    ResetResultAndEngines();
    emit CleanListFinished();
}
