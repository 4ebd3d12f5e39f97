// Bringing a new page into its scanning look, with every per-scan value of
// the page, the readers and the result model back at its start.
#include "ui/results/ScanResultPageWdgt.h"

#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "ui/kit/CustomHeader.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/QRoundProgressBar.h"
#include "ui/kit/ResultViews.h"
#include "ui/main/FloatingPanels.h"
#include "ui/main/MainWindow.h"
#include "ui/results/CustomSearchWidget.h"
#include "ui/results/FolderTreeItems.h"
#include "ui/results/ResultPageLayout.h"
#include "ui/results/ScanRoads.h"

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QMutexLocker>
#include <QPushButton>

namespace {

// Scales a design size in pixels by the UI scale. The cast drops the fraction instead of rounding:
// 62 at a scale of 1.25 is 77.5 and gives 77.
int S(int design)
{
    return int(float(design) * gApp.UiScale);
}

// The flags that both reset steps clear.
void ClearJobFlags()
{
    gApp.ScanPaused = 0;
    gApp.LowMemoryStop = 0;
    gApp.ScanStopRequested = 0;
    gApp.SavingStopRequested = 0;
    gApp.ScanRunning = 0;
    gPageState.SaveAbortAnswered = 0;
}

} // namespace

// Resets values only and leaves the widgets to ClearResultViews. The end pass is cancelled before
// the first value changes.
void ScanResultPageWdgt::ResetScanState()
{
    CancelEndPass();
    m_TreeFeed.NextExtensionId = 2100000000u;
    m_TreeFeed.EntriesSinceExpand = 0;
    {
        // The totals and the list pointers change under one hold of the mutex, so a thread that
        // takes the same mutex finds either the old set or the empty one, not a mixture.
        QMutexLocker lock(&gApp.FoundModelMutex);
        gApp.FoundTotalBytes = 0;
        gApp.FoundFileCount = 0;
        gApp.FoundFolderCount = 0;
        gApp.FoundEntryCount = 0;
        // The list pointers start afresh without freeing; a list still held
        // here is retired so that the model's clean-up frees it with the rest.
        if (gApp.FoundListHead)
            gApp.FoundRetiredLists.push_back(gApp.FoundListHead);
        // Cleared only after the head was pushed to the retired lists; the other way round the old
        // list could no longer be reached from here.
        gApp.FoundListHead = nullptr;
        gApp.FoundListTail = nullptr;
        gApp.CurrentParentItem = nullptr;
        gApp.CurrentDiscItem = nullptr;
    }
    gApp.FoundFileNotifyCount = 0;
    gApp.EntriesFoundCount = 0;
    // Both entries get the same scaled edge, for example 93 and 93 at a scale of 1.5.
    const quint32 thumb = quint32(S(62));
    gPageState.ThumbIconSize = {{thumb, thumb}};

    for (ListSelectionCounters &list : m_Selection) {
        // The assignment below puts the whole struct back to its defaults, so the one value that
        // outlives a reset is taken out first and written back after it.
        const qint64 keptFolders = list.SelFolders;
        list = ListSelectionCounters();
        list.SelFolders = keptFolders;
    }
    // The status line reads these published totals and not m_Selection, so they need their own
    // reset.
    gPageState.SelectionTotals.Bytes.fill(0);
    gPageState.SelectionTotals.Folders.fill(0);
    gPageState.SelectionTotals.Files.fill(0);
    m_nDeletedListBytes = 0;
    m_nDeletedListFiles = 0;
    m_nTagListBytes = 0;
    m_nTagListFiles = 0;
    m_nRightPaneListed = 0;
    m_nRightPaneFolders = 0;
    m_Found = {};
    m_nProgressMax = 0;
    m_strElapsedText.clear();
    m_strTimeLeftText.clear();
    m_bRecoverFlowFlag = 0;

    ClearJobFlags();
    gApp.PreviewExtractBusy = 0;
    gApp.CheckPropagationBusy = 0;
    gApp.RightPaneFillBusy = 0;
    gPageState.CleaningFoundLists = 0;
    gPageState.ApfsOpenFailed = 0;
    gApp.ResultRootCreated = 0;
    // The three view flags are written together, because setting this one alone could leave two
    // views marked as shown.
    gApp.DetailsViewActive = 1;
    gPageState.ColumnViewShown = 0;
    gPageState.ThumbViewShown = 0;
    gApp.ResultViewMode = 1;
}

// The widget side of the reset. It clears the job flags itself, so it also works without
// ResetScanState before it; after that method the second clearing just stores the same zeros.
void ScanResultPageWdgt::ClearResultViews()
{
    CancelEndPass();
    ClearJobFlags();
    gPageState.ResumedFromScanInfo = 0;
    gApp.ScanInfoStored = 0;

    // Both calls come before the trees are cleared: QTreeWidget::clear() deletes its items, and a
    // pointer to one of them that was kept longer would dangle.
    m_pTreeItems->Forget();
    m_TreeFeed.Reset();
    for (QTreeWidget *tree : std::initializer_list<QTreeWidget *>{m_pNormalListTree, m_pFileListTree,
                                                                  m_pDeletedListTree, m_pTagListTree, m_pRightTree})
        tree->clear();
    m_pStatusLineLabel->clear();
    m_KeptDeletedList.Clear();
    m_KeptTagList.Clear();
    for (QPushButton *button : std::initializer_list<QPushButton *>{m_pClassicListButton, m_pFileListButton,
                                                                    m_pDeletedListButton, m_pTagListButton})
        button->setChecked(false);
    m_pBackButton->setEnabled(false);
    if (gApp.MainWnd && gApp.MainWnd->AboutAction)
        gApp.MainWnd->AboutAction->setEnabled(false);
}

// Leaves all four left lists hidden. SelectInitialListMode, which the scan starters call, later
// shows the one that the source begins with.
void ScanResultPageWdgt::InitScanView()
{
    ShowScanningLook();
    for (QWidget *tree : std::initializer_list<QWidget *>{m_pNormalListTree, m_pFileListTree, m_pDeletedListTree,
                                                           m_pTagListTree})
        tree->hide();

    // Visible but disabled means that the product has the action and the scan has nothing for it
    // yet. With a product other than these two, both actions stay as they were.
    if (gApp.Product == ProductDataRecovery) {
        m_pExportFileListAction->setVisible(true);
        m_pExportFileListAction->setEnabled(false);
    } else if (gApp.Product == ProductPhotoRecovery) {
        m_pExportFileListAction->setVisible(false);
    }
    if (gApp.Product == ProductDataRecovery || gApp.Product == ProductPhotoRecovery) {
        m_pSaveScanAction->setVisible(true);
        m_pSaveScanAction->setEnabled(false);
    }
}

// The resets have to come first: ClearResultViews empties the status line and the lists, and the
// texts and label states below are then set on a clean page. The scan bar is prepared before it is
// fetched and its ring looked up.
void ScanResultPageWdgt::ShowScanningLook()
{
    ResetScanState();
    ClearResultViews();
    // This member is a reference to the cache behind FileIconCache(), so clearing it empties the
    // icons for every user of that cache, not for this page alone.
    gPageState.ExtensionIconCache.clear();

    PrepareScanBar();
    CustomScanWidget *bar = MainScanBar();

    m_pDeepScanLinkButton->hide();
    m_pDeepScanCaption->hide();
    m_pFindSpacer->hide();
    m_pSearchWidget->hide();
    m_pRightTreeHeader->CheckBox()->hide();

    gApp.ScanPhase = 2;
    gApp.PhaseText = tr("Phase 1 of 1");
    m_pPhaseLabel->setText(gApp.PhaseText);
    if (QLabel *panelPhase = ScanDetailsLabel("m_pRightScanningStepText"))
        panelPhase->setText(gApp.PhaseText);

    // Neither the bar nor a ring inside it is taken for granted; without them only the ring's
    // reset is skipped. The range is set before the value, so that 0 is read against 100.
    if (bar) {
        if (auto *ring = bar->findChild<QRoundProgressBar *>()) {
            ring->setMaximum(100);
            ring->setValue(0);
        }
    }

    m_pStatusLineLabel->clear();
    const QString status = tr("Scanning under progress, please wait...");
    const QString found = tr("Scanning for files & folders...");
    SetFittedText(m_pScanStatusValue, status);
    SetFittedText(ScanDetailsLabel("m_pReadingSectorValueLabel"), status);
    SetFittedText(m_pFilesFoundValue, found);
    SetFittedText(ScanDetailsLabel("m_pFileFoundValueLabel"), found);
    m_pTimeValue->setText(tr("Calculating..."));

    m_pLeftPaneFrame->show();
    for (QWidget *button : std::initializer_list<QWidget *>{m_pClassicListButton, m_pFileListButton,
                                                             m_pDeletedListButton, m_pTagListButton})
        button->show();
    m_KeptDeletedList.Clear();
    m_KeptTagList.Clear();

    // Hiding keeps the texts set above, so they are in place when a label is shown again. Of the
    // value labels, only the time stays visible.
    for (QWidget *label : std::initializer_list<QWidget *>{m_pPhaseLabel, m_pLookingInValue, m_pScanStatusValue,
                                                            m_pFilesFoundValue})
        label->hide();
    m_pScanDetailsLinkButton->show();
    m_pScanDetailsCaption->show();
    m_pTimeValue->show();

    QFont bold(QStringLiteral("Roboto"), 10);
    bold.setBold(true);
    const QFont normal(QStringLiteral("Roboto"), 10);
    for (QLabel *caption : {m_pLookingInLabel, m_pScanStatusLabel, m_pFilesFoundLabel})
        caption->setFont(bold);
    for (QLabel *value : {m_pLookingInValue, m_pScanStatusValue, m_pFilesFoundValue, m_pTimeValue, m_pPhaseLabel})
        value->setFont(normal);

    // Fixed sizes keep the labels from growing with their texts. They are design sizes, so at a
    // scale of 1.5 a label of 300 by 20 becomes 450 by 30.
    m_pLookingInLabel->setFixedHeight(S(20));
    m_pLookingInValue->setFixedSize(S(300), S(20));
    m_pScanStatusValue->setFixedSize(S(240), S(30));
    m_pFilesFoundValue->setFixedSize(S(300), S(20));
    m_pTimeValue->setFixedSize(S(240), S(30));
    m_pPhaseLabel->setFixedSize(S(300), S(20));
    // Empty until a starter fills in its source, through ShowScanSource or with the path of a
    // scan-information file.
    m_pLookingInValue->clear();
}

// True if the result begins in the folder tree, false for the file list. The optical flag outranks
// the drive, and no drive at all means the tree. StartDeepScan also uses the answer to choose the
// FAT reader's road.
bool StartsInFolderTree(const Drive *drive, bool optical)
{
    if (optical)
        return false;
    if (!drive)
        return true;
    switch (drive->Kind) {
    case DriveKindFixedDisk: case DriveKindRemovableDisk: case DriveKindDiskImage:
    case DriveKindRemovableDiskImage:
        return true;
    default:
        break;
    }
    // Both tests guard the use of Volume() below. Of the volumes, only a FAT one with RawRegion 16
    // begins in the tree; an NTFS volume with the same region begins in the file list.
    if (!IsVolumeSetKind(drive->Kind) || !drive->Record)
        return false;
    const VolumeRecord *volume = drive->Volume();
    return volume->RawRegion == 16 && volume->FileSysKind == FileSysFat;
}

// Reads the selection from gApp and not from a scan request, so the selected drive and the optical
// flag have to be set before the call. The mode number and the visible list are set from one
// answer and must stay in step: 1 with the tree, 2 with the file list.
void ScanResultPageWdgt::SelectInitialListMode()
{
    const bool optical = gApp.OpticalSourceSelected != 0;
    const bool folderTree = StartsInFolderTree(gApp.SelectedDrive, optical);
    gApp.ResultViewMode = folderTree ? 1 : 2;
    m_bFormattedVolume = false;
    m_pNormalListTree->setVisible(folderTree);
    m_pFileListTree->setVisible(!folderTree);
    m_pDeletedListTree->hide();
    m_pTagListTree->hide();
    m_pClassicListButton->setEnabled(true);
    // Enabled only when the scan begins in the file list; the folder tree's button above is
    // enabled in both cases.
    m_pFileListButton->setEnabled(!folderTree);
    m_pDeletedListButton->setEnabled(false);
    m_pTagListButton->setEnabled(false);
}
