// The end of a scan on the page: every found entry marked, the first list
// and its buttons, the scan bar's Recover mode, the summary or the stop
// notice; the status line and the lookup of an entry's folder.
#include "ui/results/ScanResultPageWdgt.h"

#include "core/SizeOfDrive.h"

#include "core/GlobalApp.h"
#include "core/window/WindowHelpers.h"
#include "disk/DriveRecords.h"
#include "model/FoundEntry.h"
#include "platform/FolderLocation.h"
#include "platform/Platform.h"
#include "platform/SettingsStore.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/MsgIconKind.h"
#include "ui/kit/MsgInfoDlg.h"
#include "ui/kit/ResultViews.h"
#include "ui/main/FloatingPanels.h"
#include "ui/main/MainWindow.h"
#include "ui/results/CustomSearchWidget.h"
#include "ui/results/DetailsRows.h"
#include "ui/results/FolderTreeItems.h"
#include "ui/results/ResultPageLayout.h"
#include "ui/results/ScanOutcome.h"
#include "ui/results/ScanRoads.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QTreeWidgetItemIterator>

namespace {

// Walks the whole tree, so the count takes in every level and collapsed items too: one top folder
// with two subfolders gives 3. The cost grows with the tree, and unlike CheckAllItems it expects a
// non-null `tree`.
quint32 CountItems(QTreeWidget *tree)
{
    quint32 count = 0;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        ++count;
    return count;
}

// Checks every item of `tree` (all levels) and records "1" in
// `recordColumn`, with the model's signals held back: one repaint after.
void CheckAllItems(QTreeWidget *tree, int recordColumn)
{
    if (!tree || tree->topLevelItemCount() == 0)
        return;
    QAbstractItemModel *model = tree->model();
    // blockSignals returns the earlier state, and that state is put back after the loop, so a
    // block already set by a caller stays in force.
    const bool blocked = model->blockSignals(true);
    const QString one = QStringLiteral("1");
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        (*it)->setText(recordColumn, one);
        (*it)->setCheckState(0, Qt::Checked);
    }
    model->blockSignals(blocked);
    // With the model silent the view has not heard that its rows changed, so without this call the
    // old check marks could stay on screen.
    tree->viewport()->update();
}

} // namespace

// Tells whether an entry may be taken as belonging to the file system `fsKind`. The tests run from
// the widest to the narrowest: an optical source accepts everything, then certain parent ids are
// accepted for certain source codes whatever the entry's own kind, and last the kinds must be
// equal. With parentId 2 and source code 9 the entry passes even if its fsKind differs; with
// parentId 2 and code 4 the final comparison decides.
bool EntryMatchesSource(const FoundEntry &entry, quint32 parentId, int fsKind)
{
    if (gApp.OpticalSourceSelected)
        return true;
    const quint8 k = SourceFileSysCode();
    if (parentId == 2 && (k == 7 || k == 9 || k == 11))
        return true;
    if (parentId == 1 && (k == 2 || k == 3 || k == 6))
        return true;
    if (parentId == 5 && (k == 4 || k == 10))
        return true;
    return entry.fsKind == fsKind;
}

QString SizeOfDriveText(qint64 bytes)
{
    return SizeOfDrive(bytes);
}

// --- End of a scan ---------------------------------------------------------------------------

void ScanResultPageWdgt::MarkAllFoundChecked()
{
    {
        // In the order the records were stored: ten million of them in the
        // index's own order take seconds of cache misses.
        QMutexLocker lock(&gApp.FoundModelMutex);
        // Both marks, the one for the tree and the one for the type view, are set together so that
        // the two ways of listing an entry agree. The mutex covers this walk alone and is released
        // before the widgets below are touched.
        gApp.FoundIdIndex.forEachStored([](quint32, FoundEntry *entry) {
            entry->treeMark = kMarkChecked;
            entry->typeMark = kMarkChecked;
            entry->viewReserved = 1;
            entry->typeViewMarked = 1;
            entry->selectionView = 1;
        });
    }
    // These four trees keep the "1" record in column 5, while the right-hand tree further down
    // keeps it in column 11; the number passed must fit the tree.
    for (QTreeWidget *tree : std::initializer_list<QTreeWidget *>{m_pNormalListTree, m_pFileListTree,
                                                                  m_pDeletedListTree, m_pTagListTree})
        CheckAllItems(tree, 5);
    m_KeptTagList.MarkAll();
    m_KeptDeletedList.MarkAll();
    for (int row = 0; row < m_pThumbList->count(); ++row) {
        m_pThumbList->item(row)->setCheckState(Qt::Checked);
    }
    CheckAllItems(m_pRightTree, 11);
}

// Sets one list's totals as if everything in it were marked. `list` counts from 1 and the arrays
// from 0, so list 3 goes to slot 2; a number outside 1 to 4 is ignored. The same figures go to two
// places that must stay in step: the page's own counters and gPageState.SelectionTotals, which
// UpdateStatusLine reads.
void ScanResultPageWdgt::SetListTotals(int list, qint64 bytes, qint32 files, qint32 folders)
{
    if (list < 1 || list > 4)
        return;
    ListSelectionCounters &counters = m_Selection[size_t(list - 1)];
    counters.MarkedBytes = bytes;
    counters.MarkedFiles = files;
    counters.MarkedFolders = folders;
    counters.SelBytes = bytes;
    counters.SelFiles = files;
    gPageState.SelectionTotals.Bytes[size_t(list - 1)] = bytes;
    gPageState.SelectionTotals.Folders[size_t(list - 1)] = folders;
    gPageState.SelectionTotals.Files[size_t(list - 1)] = files;
}

// Starts the closing work of a scan. A result below m_EndPass.slicedFrom entries is marked,
// counted and finished within this call; a result of that size or larger goes through m_EndPass in
// slices, and FinishEndOfScan may then run after this function has returned. The string argument
// is not used.
void ScanResultPageWdgt::OnHideMacFileSysWidget(const QString &)
{
    // A pass left over from before must not go on beside the new work.
    CancelEndPass();
    // List 1 is the starting point that EndFacts hands on as listShown; FinishEndOfScan then
    // replaces it with the list the outcome chooses.
    gApp.ResultViewMode = 1;
    quint32 entries = 0;
    {
        // The lock is held just long enough to read the size, because MarkAllFoundChecked takes
        // the same mutex again.
        QMutexLocker lock(&gApp.FoundModelMutex);
        entries = quint32(gApp.FoundIdIndex.size());
    }
    if (entries < m_EndPass.slicedFrom) {
        MarkAllFoundChecked();
        // FinishEndOfScan decides the outcome and the folder totals from these two counts, so they
        // have to be set before it is called.
        m_Found[0].ItemCount = CountItems(m_pNormalListTree);
        m_Found[1].ItemCount = CountItems(m_pFileListTree);
        FinishEndOfScan();
        return;
    }
    // Millions of entries and items take the GUI thread too long for one
    // turn. The scan has ended: the tree's last requests are taken first,
    // so that no item comes in behind the walk.
    m_pTreeItems->DrainRequests();
    // The rows on the right and the pictures are few (the root's rows come
    // after): marked at once, before anything lists new ones there.
    for (int row = 0; row < m_pThumbList->count(); ++row)
        m_pThumbList->item(row)->setCheckState(Qt::Checked);
    CheckAllItems(m_pRightTree, 11);
    // The hidden lists keep a few bytes an item: marked at once too.
    m_KeptTagList.MarkAll();
    m_KeptDeletedList.MarkAll();
    m_EndPass.Begin(this);
    // The first slice runs right here, not from a timer. The generation is read after Begin so
    // that it names the pass just started.
    ContinueEndPass(m_EndPass.generation);
}

void ScanResultPageWdgt::CancelEndPass()
{
    m_EndPass.Cancel();
}

void ScanResultPageWdgt::ContinueEndPass(quint32 generation)
{
    // A timer shot queued for one pass can arrive after that pass was cancelled or replaced. A
    // shot carrying generation 3 returns here once m_EndPass.generation is 4, and so cannot drive
    // the newer pass.
    if (!m_EndPass.active || generation != m_EndPass.generation)
        return;
    if (!m_EndPass.Step({m_pNormalListTree, m_pFileListTree, m_pDeletedListTree, m_pTagListTree})) {
        // A zero timer returns to the event loop between slices, so painting and input get their
        // turn. With `this` as the context object the shot is dropped if the page is destroyed
        // first.
        QTimer::singleShot(0, this, [this, generation] { ContinueEndPass(generation); });
        return;
    }
    m_Found[0].ItemCount = m_EndPass.itemCounts[0];
    m_Found[1].ItemCount = m_EndPass.itemCounts[1];
    // What is still needed from the pass is copied out before CancelEndPass, so the steps after it
    // do not depend on what a cancel leaves behind.
    const bool rootPending = m_EndPass.rootPending;
    const bool completed = m_EndPass.rootCompleted;
    const std::array<quint32, 2> counts = m_EndPass.itemCounts;
    CancelEndPass();
    FinishEndOfScan();
    // ShowRootChild puts itself off while a pass is active and just records the request. It is
    // replayed here, after the pass has ended and FinishEndOfScan has set the page up.
    if (rootPending) {
        m_EndPass.itemCounts = counts;
        // Raised for the length of this one call: ShowScanCompleted then takes the counts from the
        // pass and need not walk two huge trees again.
        m_EndPass.countsForSummary = true;
        ShowRootChild(completed);
        m_EndPass.countsForSummary = false;
    }
}

// Gathers the page's and the application's state into one value for ScanOutcome::Of.
// FinishEndOfScan and ShowScanCompleted both build their facts here, so the page layout and the
// message rest on the same rules.
ScanEndFacts ScanResultPageWdgt::EndFacts(quint32 folderItems, quint32 typeItems) const
{
    ScanEndFacts facts;
    facts.folderItems = folderItems;
    facts.typeItems = typeItems;
    facts.listShown = gApp.ResultViewMode;
    facts.formattedVolume = m_bFormattedVolume;
    // The order matters: SelectedDrive is tested for null before StartsInFolderTree receives it.
    // The file list is offered for an optical source, when no drive is selected, or when the drive
    // does not start in the folder tree.
    facts.fileListOffered = gApp.OpticalSourceSelected != 0 || !gApp.SelectedDrive
                            || !StartsInFolderTree(gApp.SelectedDrive, false);
    facts.deepScan = gApp.DeepScanFlag != 0;
    facts.resumedFromScanInfo = gPageState.ResumedFromScanInfo != 0;
    facts.apfsOpenFailed = gPageState.ApfsOpenFailed != 0;
    return facts;
}

// Takes the page from scanning to showing results. The callers must have filled ItemCount of the
// first two lists, since the outcome and the totals come from them.
void ScanResultPageWdgt::FinishEndOfScan()
{
    const ScanOutcome outcome = ScanOutcome::Of(EndFacts(m_Found[0].ItemCount, m_Found[1].ItemCount));
    // The outcome may move the user to another list than the one shown so far; the visibility,
    // focus and button states below all follow this value.
    gApp.ResultViewMode = outcome.list;
    const int list = int(gApp.ResultViewMode);

    m_pScanDetailsLinkButton->hide();
    m_pScanDetailsCaption->hide();
    gApp.DialogParent = gApp.MainWnd;
    if (gApp.MainWnd && gApp.MainWnd->ScanDetailsPanel && gApp.MainWnd->ScanDetailsPanel->isVisible())
        gApp.MainWnd->ScanDetailsPanel->close();

    m_pRightTree->setFocusPolicy(Qt::ClickFocus);
    (list == 1 ? m_pNormalListTree : m_pFileListTree)->setFocusPolicy(Qt::WheelFocus);

    // Lists 1 and 2 show the same files in two arrangements, so bytes and files are equal and just
    // the folder count differs.
    SetListTotals(1, qint64(gApp.FoundTotalBytes), qint32(gApp.FoundFileCount), qint32(m_Found[0].ItemCount));
    SetListTotals(2, qint64(gApp.FoundTotalBytes), qint32(gApp.FoundFileCount), qint32(m_Found[1].ItemCount));
    gApp.ScanPhase = 2;

    m_pPhaseLabel->setFont(QFont(QStringLiteral("Roboto"), 10));
    for (QWidget *label : std::initializer_list<QWidget *>{m_pLookingInValue, m_pScanStatusValue,
                                                            m_pFilesFoundValue, m_pTimeValue, m_pPhaseLabel})
        label->hide();
    m_pRightTree->show();
    m_pThumbList->hide();

    CustomScanWidget *bar = MainScanBar();
    // The scan bar may be absent, and its buttons are checked one by one because any of them may
    // be null.
    if (bar) {
        for (QWidget *button : std::initializer_list<QWidget *>{bar->StopButtonOnOther, bar->StopButtonOnResult,
                                                                 bar->PauseButton}) {
            if (button)
                button->hide();
        }
    }
    if (!outcome.deepScanOffered) {
        m_pDeepScanLinkButton->hide();
        m_pDeepScanCaption->hide();
    } else {
        m_pDeepScanLinkButton->setEnabled(true);
        m_pDeepScanLinkButton->show();
        m_pDeepScanCaption->show();
    }
    if (bar) {
        if (bar->ProgressFrame)
            bar->ProgressFrame->hide();
        if (bar->m_pActionButton)
            bar->m_pActionButton->SetItemId(4);
        bar->SetMode(4);
        if (bar->m_pActionButton)
            bar->m_pActionButton->show();
    }

    // The tree on show and the checked button are both derived from `list`, so they cannot
    // disagree.
    m_pNormalListTree->setVisible(list == 1);
    m_pFileListTree->setVisible(list == 2);
    m_pDeletedListTree->hide();
    m_pTagListTree->hide();
    EnableListButtonsForSource(outcome.fileListOffered);
    m_pClassicListButton->setChecked(list == 1);
    m_pFileListButton->setChecked(list == 2);

    // The view flags and the three view actions are set together, leaving the details view as the
    // one selected whatever was chosen during the scan.
    gApp.DetailsViewActive = 1;
    gPageState.ColumnViewShown = 0;
    gPageState.ThumbViewShown = 0;
    m_pDetailsViewAction->setChecked(true);
    m_pIconsViewAction->setChecked(false);
    m_pListViewAction->setChecked(false);
    m_pThumbList->clear();
    m_pThumbList->hide();
    m_pThumbHeaderFrame->hide();
    m_pRightTree->show();
    m_pBackButton->setEnabled(true);

    // Totals come first: UpdateStatusLine reads the figures that StoreScanTotals writes.
    StoreScanTotals();
    UpdateStatusLine();

    if (gApp.MainWnd)
        gApp.MainWnd->RestoreChromeAfterJob();
    // For a product other than these two the export action is left as it was.
    if (gApp.Product == ProductDataRecovery) {
        m_pExportFileListAction->setVisible(true);
        m_pExportFileListAction->setEnabled(true);
    } else if (gApp.Product == ProductPhotoRecovery) {
        m_pExportFileListAction->setVisible(false);
    }
    m_pSaveScanAction->setVisible(true);
    m_pSaveScanAction->setEnabled(true);

    m_pFindSpacer->show();
    m_pFindButton->hide();
    m_pFindExpandButton->show();
    m_pSearchWidget->show();
}

// The file list and deleted list buttons share one condition, the classic list stays available,
// and the tag list is switched off here whatever the source.
void ScanResultPageWdgt::EnableListButtonsForSource(bool fileListOffered)
{
    m_pClassicListButton->setEnabled(true);
    m_pFileListButton->setEnabled(fileListOffered);
    m_pDeletedListButton->setEnabled(fileListOffered);
    m_pTagListButton->setEnabled(false);
}

void ScanResultPageWdgt::ShowRootChild(bool completed)
{
    // While the sliced pass runs, items are still unmarked and uncounted. The request and its
    // `completed` value are kept for ContinueEndPass; a second request overwrites the first.
    if (m_EndPass.active) {
        m_EndPass.rootPending = true;
        m_EndPass.rootCompleted = completed;
        return;
    }
    // Without child records or tree items there is no root to show, but the closing message below
    // is still given.
    if (gApp.FoundChildrenIndex.size() > 0 && m_pNormalListTree->topLevelItemCount() > 0) {
        FillDetailsForRoot();
        if (gApp.LocationScanKind != 0)
            OpenAtLocationFolder();
    }
    // A one-time switch: when set, it suppresses one closing message and clears itself, so the
    // next scan's end is reported as usual.
    if (m_bEndExplained) {
        m_bEndExplained = false;
        return;
    }
    if (completed)
        ShowScanCompleted();
    else
        ShowScanAborted();
}

// Opens the folder tree at the folder a location scan was started for. It gives up quietly,
// leaving the root on show, if the folder is unknown, cannot be located or has no item in the
// tree.
void ScanResultPageWdgt::OpenAtLocationFolder()
{
    const quint8 kind = gApp.LocationScanKind;
    // Kind 3 carries its own path in LocationScanPath; other kinds are looked up as special
    // folders.
    const QString folder = kind == 3 ? gApp.LocationScanPath : platform::Locations().SpecialFolder(kind);
    platform::MountedPath where;
    // Locate fills `where`, so the relative path may be used after it succeeds. The view mode is
    // tested too, because the item lives in the tree that is visible in mode 1.
    if (folder.isEmpty() || !platform::Locations().Locate(folder, &where) || gApp.ResultViewMode != 1)
        return;
    QTreeWidgetItem *item = m_pTreeItems->FolderItemAtPath(where.relative);
    if (!item)
        return;
    // Every ancestor has to be expanded, or the item would stay hidden inside a collapsed branch
    // and could not be scrolled to.
    for (QTreeWidgetItem *up = item->parent(); up; up = up->parent())
        up->setExpanded(true);
    item->setExpanded(true);
    m_pNormalListTree->setCurrentItem(item);
    m_pNormalListTree->scrollToItem(item);
    OnRightTreeWidgetItemShow(item, 0);
}

void ScanResultPageWdgt::ShowScanCompleted()
{
    const QRect area = gApp.MainWnd ? gApp.MainWnd->geometry() : geometry();
    QWidget *mainWindow = gApp.MainWnd;
    gApp.DialogParent = mainWindow;
    // Right after a big scan's end the lists' items were just counted.
    const quint32 folderItems =
        m_EndPass.countsForSummary ? m_EndPass.itemCounts[0] : CountItems(m_pNormalListTree);
    const quint32 typeItems = m_EndPass.countsForSummary ? m_EndPass.itemCounts[1] : CountItems(m_pFileListTree);
    // The outcome is worked out afresh, now with listShown holding the list FinishEndOfScan
    // settled on. NoDataFound gives a small message, Summary gives the dialog, and any other
    // message opens nothing.
    const ScanOutcome outcome = ScanOutcome::Of(EndFacts(folderItems, typeItems));
    if (outcome.message == ScanOutcome::Message::NoDataFound) {
        gApp.ShowSmallMessageDlg(MsgIconInformation, tr("No Data Found"), tr("No data found after scanning media."), 1,
                                 area, mainWindow ? mainWindow : this);
    } else if (outcome.message == ScanOutcome::Message::Summary) {
        // The dialog is a child of the page, which deletes it at the latest with itself. show()
        // returns at once, so the code below runs while the dialog is still open.
        auto *dialog = new MsgInfoDlg(gApp.GetCurrentPageId(), this);
        dialog->setObjectName(QStringLiteral("MsgInfoDlg"));
        CenterWidgetOnRect(dialog, area);
        if (outcome.hint == ScanOutcome::DeepScanHint::Hidden) {
            dialog->BulbLabel->hide();
        } else {
            const bool afterDeepScan = outcome.hint == ScanOutcome::DeepScanHint::AfterDeepScan;
            dialog->DeepScanInfoLabel->setText(
                afterDeepScan ? tr("Click 'OK' to view all the data found in the Deep Scan.")
                              : tr("In case you do not find what you are looking for, please click on 'Deep "
                                   "Scan' at the bottom of the results window for better results."));
            QFont italic(QStringLiteral("Roboto"), 10);
            italic.setItalic(true);
            dialog->DeepScanInfoLabel->setFont(italic);
            dialog->DeepScanInfoLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            dialog->DeepScanInfoLabel->show();
            dialog->BulbLabel->show();
        }
        SetListTotals(1, qint64(gApp.FoundTotalBytes), qint32(gApp.FoundFileCount), qint32(m_Found[0].ItemCount));
        SetListTotals(2, qint64(gApp.FoundTotalBytes), qint32(gApp.FoundFileCount), qint32(m_Found[1].ItemCount));
        StoreScanTotals();
        // With 120 files in 8 folders this reads "120 files found in 8 folders. ", then the size
        // and "of Data Recoverable.". The folder number is the outcome's summaryFolders, which
        // need not equal the ItemCount stored for a list.
        const QString text = QString::number(gApp.FoundFileCount) + QLatin1Char(' ') + tr("files found in")
                             + QLatin1Char(' ') + QString::number(outcome.summaryFolders) + QLatin1Char(' ')
                             + tr("folders")
                             + QStringLiteral(". ") + SizeOfDriveText(qint64(gApp.FoundTotalBytes))
                             + QLatin1Char(' ') + tr("of Data Recoverable.");
        // Modality has to be set before show(); on a window already visible it would take no
        // effect.
        dialog->setModal(true);
        dialog->DataFoundLabel->setText(text);
        dialog->show();
    }
    // Brings a visible scan bar back above its sibling widgets once the message has been issued.
    if (CustomScanWidget *bar = MainScanBar()) {
        if (bar->isVisible())
            bar->raise();
    }
}

void ScanResultPageWdgt::ShowScanAborted()
{
    StoreGeometry();
    const QRect area = gApp.MainWnd ? gApp.MainWnd->geometry() : geometry();
    QWidget *mainWindow = gApp.MainWnd;
    gApp.DialogParent = mainWindow;
    gApp.ShowSmallMessageDlg(MsgIconInformation, tr("Scan Aborted"), tr("Scanning process aborted."), 1, area,
                             mainWindow ? mainWindow : this);
    if (CustomScanWidget *bar = MainScanBar()) {
        if (bar->isVisible())
            bar->raise();
    }
}

// --- Totals and the status line --------------------------------------------------------------

void ScanResultPageWdgt::StoreScanTotals()
{
    const int list = int(gApp.ResultViewMode);
    // Lists 1 and 2 take bytes and files from the whole scan and just the folder count from their
    // own record; lists 3 and 4 take all three figures from their own record.
    if (list == 1 || list == 2) {
        SetListTotals(list, qint64(gApp.FoundTotalBytes), qint32(gApp.FoundFileCount),
                      qint32(m_Found[size_t(list - 1)].ItemCount));
    } else if (list == 3 || list == 4) {
        const ListFoundTotals &found = m_Found[size_t(list - 1)];
        SetListTotals(list, qint64(found.TotalBytes), qint32(found.FileCount), qint32(found.ItemCount));
    }
}

void ScanResultPageWdgt::UpdateStatusLine()
{
    // During a scan the label is left untouched, neither cleared nor rewritten.
    if (gApp.ScanRunning)
        return;
    const int list = int(gApp.ResultViewMode);
    if (list < 1 || list > 4) {
        m_pStatusLineLabel->clear();
        return;
    }
    const size_t m = size_t(list - 1);
    const qint64 bytes = gPageState.SelectionTotals.Bytes[m];
    const qint32 files = gPageState.SelectionTotals.Files[m];
    const qint32 folders = gPageState.SelectionTotals.Folders[m];
    // The "Marked" wording needs all three figures to be nonzero. With 5 files in 2 folders but 0
    // bytes, the line falls through to the totals of everything found.
    if (bytes != 0 && files != 0 && folders != 0) {
        m_pStatusLineLabel->setText(tr("Marked ") + GlobalApp::FormatSize(quint64(bytes)) + tr(" in")
                                    + QStringLiteral(" %1 ").arg(files) + tr("files") + tr(" in")
                                    + QStringLiteral(" %1 ").arg(folders) + tr("folders"));
        return;
    }
    m_pStatusLineLabel->clear();
    const ListFoundTotals &found = m_Found[m];
    const quint32 items = found.ItemCount;
    const quint32 fileCount = list <= 2 ? gApp.FoundFileCount : found.FileCount;
    // Files without any counted folder would read "120 files found in 0 folders", so the line
    // stays empty, having been cleared just above. With no files either, the zeros are shown.
    if (items == 0 && fileCount != 0)
        return;
    const quint64 total = list <= 2 ? gApp.FoundTotalBytes : found.TotalBytes;
    m_pStatusLineLabel->setText(QString::number(fileCount) + QLatin1Char(' ') + tr("files found in")
                                + QLatin1Char(' ') + QString::number(items) + QLatin1Char(' ') + tr("folders")
                                + QStringLiteral(". ") + QLatin1Char('\n') + SizeOfDriveText(qint64(total))
                                + QLatin1Char(' ') + tr("of Data Recoverable."));
}

void ScanResultPageWdgt::UpdateStatusAfterSave()
{
    UpdateStatusLine();
}

// Finds the parent id of the record that has this id, shares a bit with `mask` and belongs to the
// given file system. It returns 0 when nothing fits or no list is active.
quint32 ScanResultPageWdgt::FindLinkedEntryId(quint32 id, quint8 mask, int fsKind) const
{
    const int list = int(gApp.ResultViewMode);
    if (list < 1 || list > 4)
        return 0;
    // The id's own records (an id repeats only across file systems), never
    // a walk over a folder's children.
    const auto range = gApp.FoundIdIndex.equal_range(id);
    for (auto it = range.first; it != range.second; ++it) {
        const FoundEntry *entry = it.value();
        // One common bit is enough: attributes 0x12 pass a mask of 0x10. A mask of 0 rejects every
        // record, so the result is then 0.
        if (!entry || entry->id != id || (entry->attributes & mask) == 0)
            continue;
        if (!EntryMatchesSource(*entry, entry->parentId, fsKind))
            continue;
        // List 2 has its own hierarchy and so its own parent field; the other lists use the folder
        // parent. The first record that passes the tests decides.
        return list == 2 ? entry->typeParentId : entry->parentId;
    }
    return 0;
}
