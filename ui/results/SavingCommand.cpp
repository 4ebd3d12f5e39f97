// The recover command of the result page: from what is marked (or the one
// item the preview window or the context menu names) to a started saving
// run, through the destination dialog, the destination checks and, in the
// forensic editions, the evidence details.
#include "ui/results/ScanResultPageWdgt.h"
#include "ui/results/ResultPageSaver.h"

#include "core/GlobalApp.h"
#include "core/SizeOfDrive.h"
#include "core/window/MainWindowLink.h"
#include "core/window/WindowHelpers.h"
#include "disk/DriveRecords.h"
#include "forensic/EvidenceOnSavingDlg.h"
#include "model/FoundEntry.h"
#include "ui/kit/CustomHeader.h"
#include "ui/kit/MsgIconKind.h"
#include "ui/kit/ProgressDlg.h"
#include "ui/kit/ResultItems.h"
#include "ui/kit/ResultViews.h"
#include "ui/results/FileExistDlg.h"
#include "ui/results/SavingMainWindow.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMutexLocker>
#include <QProgressBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

// Besides returning the area, each call stores the main window as the parent for dialogs. Without
// a main window the area is that of the fallback's top-level window, so the fallback must not be
// null then.
QRect MainWindowArea(QWidget *fallback)
{
    gApp.DialogParent = MainWindowWidget();
    return MainWindowWidget() ? MainWindowWidget()->geometry() : fallback->window()->geometry();
}

// The right pane's fill and its thumbnail pass turn the event loop while they work, so a click can
// reach a command in the middle of them. These flags are how the command notices.
bool PageBusy()
{
    return gApp.RightPaneFillBusy || gApp.PreviewExtractBusy || gApp.CheckPropagationBusy;
}

// The per-view arrays are indexed with mode - 1. The mode is unsigned, so 0 would wrap to a huge
// index; test here before indexing.
bool ValidView(quint32 mode)
{
    return mode >= 1 && mode <= 4;
}

void UncheckTree(QTreeWidget *tree, int recordColumn)
{
    if (!tree)
        return;
    QAbstractItemModel *model = tree->model();
    // Blocked signals keep the change handlers from running for each item. The view isn't told of
    // the changes either, hence the one repaint at the end. The former blocking state is put back,
    // not simply switched off.
    const bool blocked = model->blockSignals(true);
    const QString zero = QStringLiteral("0");
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        (*it)->setText(recordColumn, zero);
        if ((*it)->checkState(0) != Qt::Unchecked)
            (*it)->setCheckState(0, Qt::Unchecked);
    }
    model->blockSignals(blocked);
    tree->viewport()->update();
}

} // namespace

void ScanResultPageWdgt::WireSavingSignals()
{
    connect(this, &ScanResultPageWdgt::OnSave, this, &ScanResultPageWdgt::OnSaveFiles);
    connect(this, &ScanResultPageWdgt::UncheckAllSelectedItemForPreviewSaving, this,
            &ScanResultPageWdgt::OnUncheckAllSelectedItemForPreviewSaving);
    connect(this, &ScanResultPageWdgt::UncheckAllProgress, this, &ScanResultPageWdgt::OnUncheckAllProgress);
    connect(this, &ScanResultPageWdgt::UncheckAllFinish, this, &ScanResultPageWdgt::OnUncheckAllFinish);
    // The emitting thread sleeps until the slot returns, so the newName pointer it passes stays
    // valid while the dialog is open. The signal must therefore come from the saving thread;
    // emitted in the GUI thread it would wait for itself.
    connect(&m_SavingFilesThread, &QSavingFilesThread::FileExistAction, this, &ScanResultPageWdgt::onFileExistAction,
            Qt::BlockingQueuedConnection);
    WireSavingRun();
}

void ScanResultPageWdgt::onFileExistAction(QString *newName, const QString &fileName, const QString &folderPath)
{
    QFileExistDlg dialog(gApp.GetCurrentPageId(), newName, fileName, folderPath);
    CenterWidgetOnRect(&dialog, MainWindowArea(this));
    dialog.exec();
}

// --- Entries -----------------------------------------------------------------------------------

void ScanResultPageWdgt::OnRecover()
{
    if (PageBusy())
        return;
    // Origin 0 means a run from the marks: OnSaveFiles() asks for a selected item just for origins
    // 1 and 2.
    RecoverOrigin = 0;
    OnSaveFiles();
}

// Origin 1 saves the selected item by itself: RecoverSelectedItem() clears the existing marks
// before it marks the item.
void ScanResultPageWdgt::OnRecoverSelectedFiles()
{
    RecoverSelectedItem(1);
}

// Origin 2 clears nothing, so the item joins whatever is already marked and the earlier marks are
// saved with it.
void ScanResultPageWdgt::OnRecoverFilesOnRightClick()
{
    RecoverSelectedItem(2);
}

namespace {

// The first selected row of the details tree, or the first selected tile.
struct SelectedItem
{
    QTreeWidgetItem *row = nullptr;
    QListWidgetItem *tile = nullptr;
    bool Found() const { return row || tile; }
};

// At most one of the two pointers is set. The details tree goes first; the tile list is searched
// when that view is off and the column or thumbnail view is shown. With several items selected the
// first in list order wins, and with no view shown nothing is found.
SelectedItem FindSelectedItem(QTreeWidget *details, QListWidget *tiles)
{
    SelectedItem item;
    if (gApp.DetailsViewActive) {
        for (QTreeWidgetItemIterator it(details); *it; ++it) {
            if ((*it)->isSelected()) {
                item.row = *it;
                break;
            }
        }
    } else if (gPageState.ColumnViewShown || gPageState.ThumbViewShown) {
        for (int i = 0; i < tiles->count(); ++i) {
            if (tiles->item(i)->isSelected()) {
                item.tile = tiles->item(i);
                break;
            }
        }
    }
    return item;
}

// The destination of the dialog; empty when the user cancelled or left the
// field empty, which the user is told.
QString AskDestination(QWidget *page)
{
    QSavingMainWindow dialog(gApp.GetCurrentPageId(), page);
    CenterWidgetOnRect(&dialog, MainWindowArea(page));
    dialog.AdvancedSettingsButton->setEnabled(true);
    dialog.AdvancedSettingsButton->setVisible(true);
    // Accepting the dialog isn't enough, the start button must be checked too. Either way out
    // gives an empty string without a message, while an empty field is reported below; callers
    // test for empty in both cases.
    if (dialog.exec() != QDialog::Accepted || !dialog.StartZozozudiButton->isChecked())
        return {};
    const QString destination = dialog.DestinationLineEdit->text();
    if (destination.isEmpty())
        gApp.ShowSmallMessageDlg(MsgIconInformation, QCoreApplication::translate("ScanResultPageWdgt", "Invalid Destination"),
                                 QCoreApplication::translate("ScanResultPageWdgt", "Choose a valid destination to save data."),
                                 1, MainWindowArea(page), page);
    return destination;
}

} // namespace

void ScanResultPageWdgt::OnSaveFiles()
{
    if (PageBusy())
        return;
    if ((RecoverOrigin == 1 || RecoverOrigin == 2)
        && (gApp.DetailsViewActive || gPageState.ColumnViewShown || gPageState.ThumbViewShown)
        && !FindSelectedItem(m_pRightTree, m_pThumbList).Found())
        return;
    const quint32 mode = gApp.ResultViewMode;
    // An invalid view counts as nothing marked and so ends at the message below. That is why
    // m_Selection can be indexed without another test after it.
    const qint64 markedBytes = ValidView(mode) ? m_Selection[mode - 1].MarkedBytes : 0;
    if (markedBytes <= 0) {
        gApp.ShowMediumMessageDlg(MsgIconInformation, tr("Select Data"), tr("No files selected."),
                                  tr("Select files/folders in the scan result, that you wish to recover."),
                                  MainWindowArea(this), this);
        return;
    }
    const qint32 markedFiles = m_Selection[mode - 1].MarkedFiles;
    if (gApp.Product == ProductDataRecovery)
        BuildSelectionSummary();
    gApp.WholeResultSelected
        = SaveAllFoundRule(gApp.SelectedDrive, gApp.OpticalSourceSelected != 0, markedBytes, gApp.FoundTotalBytes);

    const QString destination = AskDestination(this);
    if (destination.isEmpty())
        return;
    if (!StartSavingRun(destination, markedBytes, markedFiles))
        return;
}

void ScanResultPageWdgt::RecoverSelectedItem(quint8 origin)
{
    const SelectedItem item = FindSelectedItem(m_pRightTree, m_pThumbList);
    RecoverOrigin = origin;
    if (!item.Found() || gApp.RightPaneFillBusy)
        return;
    const QString destination = AskDestination(this);
    if (destination.isEmpty())
        return;
    // The marks are touched after the destination is known, so cancelling that dialog leaves them
    // as they were. Clearing has to come before marking, or it would wipe the item's new mark and
    // its counters.
    if (origin == 1)
        UncheckAllEntries();
    MarkSelectedForRecover(item.row, item.tile);
    // Closes the progress window that UncheckAllEntries() opened. It is sent after the marking, so
    // the window stays up for that step too, and for origin 1 alone because origin 2 never opened
    // it.
    if (origin == 1)
        emit UncheckAllFinish();

    // Read after the marking, which is what brings the item into these counters.
    const quint32 mode = gApp.ResultViewMode;
    const qint64 markedBytes = ValidView(mode) ? m_Selection[mode - 1].MarkedBytes : 0;
    const qint32 markedFiles = ValidView(mode) ? m_Selection[mode - 1].MarkedFiles : 0;
    if (gApp.Product == ProductDataRecovery)
        BuildSelectionSummary();
    gApp.WholeResultSelected
        = SaveAllFoundRule(gApp.SelectedDrive, gApp.OpticalSourceSelected != 0, markedBytes, gApp.FoundTotalBytes);
    StartSavingRun(destination, markedBytes, markedFiles);
}

// Runs the steps that may still refuse, the destination check and the evidence dialog, before
// anything of the run is set up. A false result therefore leaves the list of checked ids and the
// saver untouched, but marks set by the caller stay set.
bool ScanResultPageWdgt::StartSavingRun(const QString &destination, qint64 markedBytes, qint32 markedFiles)
{
    const bool checked = gApp.OpticalSourceSelected
                             ? CheckOpticalSaveDestination(destination, markedBytes)
                             : CheckSaveDestination(destination, gApp.SelectedDrive, markedBytes);
    if (!checked)
        return false;
    if (EvidenceQuestionDue()) {
        EvidenceOnSavingDlg dialog(gApp.GetCurrentPageId(), this);
        dialog.ResetFields();
        CenterWidgetOnRect(&dialog, MainWindowArea(this));
        if (dialog.exec() != QDialog::Accepted)
            return false;
        // Two buttons can accept the dialog. Continuing with details validates and stores them,
        // and input that fails validation ends the command; skipping stores just the show setting.
        // If neither button is checked, no run follows.
        if (dialog.SaveContinueButton->isChecked()) {
            if (!dialog.ValidateInput())
                return false;
            dialog.StoreEvidenceDetails();
            dialog.SaveShowSetting();
        } else if (dialog.SkipContinueButton->isChecked()) {
            dialog.SaveShowSetting();
        } else {
            return false;
        }
    }
    // Built anew for each run, so ids from an earlier one don't linger. Partly checked rows are
    // included, since just the unchecked ones are passed over. Column 2 of the details tree holds
    // the entry's id.
    gApp.CheckedListIds.clear();
    for (QTreeWidgetItemIterator it(m_pRightTree); *it; ++it) {
        if ((*it)->checkState(0) == Qt::Unchecked)
            continue;
        const quint32 id = (*it)->text(2).toUInt();
        gApp.CheckedListIds.insert(id, id);
    }
    // The run reads the marks and the lists without locks: its window, which
    // keeps every other window from input, is up before the run starts, so
    // no click between the start and the run's first signal changes them.
    m_pSaver->OnSavingProcessStart();
    m_SavingFilesThread.SetSavingParams(destination, gApp.SaveAsZip, gApp.ZipToSingleFile, gApp.WholeResultSelected,
                                        gApp.SaveScope, nullptr, gApp.FoundListHead, quint32(markedFiles));
    return true;
}

// --- Marking the selected item -------------------------------------------------------------------

void ScanResultPageWdgt::MarkSelectedForRecover(QTreeWidgetItem *row, QListWidgetItem *tile)
{
    // The page's own click handling carries the mark through the lists and
    // the selection counters.
    if (row) {
        row->setCheckState(0, Qt::Checked);
        CheckedRightTreeWidgetItem(row, 0);
    } else if (tile) {
        tile->setCheckState(Qt::Checked);
        ListItemSelectionChanged(tile);
    }
}

// --- Destination checks -----------------------------------------------------------------------

namespace {

// True lets the run go on. Each refusal is shown to the user here, so callers need no message of
// their own.
bool TellDestinationVerdict(const DestinationCheck &check, qint64 required, QWidget *page)
{
    // A free function has no tr() of its own; naming the page's class as the context finds the
    // same translations as the page's methods.
    const auto tr = [](const char *text) { return QCoreApplication::translate("ScanResultPageWdgt", text); };
    switch (check.verdict) {
    case DestinationVerdict::Accept:
        return true;
    case DestinationVerdict::OnSource:
        gApp.ShowSmallMessageDlg(MsgIconInformation, tr("Invalid Destination"),
                                 tr("You can't save on the partition from which you are recovering data. Select a "
                                    "different partition to proceed."),
                                 2, MainWindowArea(page), page);
        return false;
    // The free space is unsigned and is capped at INT64_MAX before the cast, because a larger
    // value would turn negative in the message.
    case DestinationVerdict::InsufficientSpace:
        gApp.ShowSmallMessageDlg(
            MsgIconInformation, tr("Insufficient Space"),
            tr("Insufficient space at selected destination path.") + QLatin1Char('\n') + tr("Required Space: ")
                + GlobalApp::FormatSizeWithTerabytes(required) + QStringLiteral(", ") + tr("Available Space: ")
                + GlobalApp::FormatSizeWithTerabytes(qint64(qMin<quint64>(check.freeBytes, quint64(INT64_MAX)))),
            2, MainWindowArea(page), page);
        return false;
    }
    // Reached by a verdict outside the listed ones, which counts as a refusal.
    return false;
}

} // namespace

bool ScanResultPageWdgt::CheckSaveDestination(const QString &destination, const Drive *source, qint64 required)
{
    // Storage identity, not drive-letter text: a destination anywhere on the
    // scanned device (a partition of a scanned disk, the disk of a scanned
    // partition) or on a file system mounted from the scanned image.
    const DestinationCheck check
        = CheckDestinationRules(destination, SourceStoragePath(source, false), required, DestinationChecks);
    return TellDestinationVerdict(check, required, this);
}

// An optical source has no Drive record to pass, so the null pointer goes with the flag set to
// true. The rules and the messages are the same as for a drive.
bool ScanResultPageWdgt::CheckOpticalSaveDestination(const QString &destination, qint64 required)
{
    const DestinationCheck check
        = CheckDestinationRules(destination, SourceStoragePath(nullptr, true), required, DestinationChecks);
    return TellDestinationVerdict(check, required, this);
}

void ScanResultPageWdgt::BuildSelectionSummary()
{
    const quint32 v = gApp.ResultViewMode;
    if (ValidView(v)) {
        const size_t i = v - 1;
        // Joined from translated pieces that carry some of the spaces themselves: 12 files and 3
        // folders give "12 files in 3 folders with size " and the size. A negative byte total is
        // raised to 0 first, since as an unsigned number it would look enormous.
        gSavingRunTexts.MarkedSummaryText
            = QString::asprintf("%ld ", long(gPageState.SelectionTotals.Files[i])) + tr("files") + tr(" in")
              + QString::asprintf(" %ld ", long(gPageState.SelectionTotals.Folders[i])) + tr("folders")
              + QStringLiteral(" ") + tr("with size ")
              + GlobalApp::FormatSize(quint64(qMax<qint64>(0, gPageState.SelectionTotals.Bytes[i])));
        // Views 1 and 2 are measured against everything found; views 3 and 4 replace these totals
        // with those of their own lists.
        quint64 files = gApp.FoundFileCount;
        quint64 bytes = gApp.FoundTotalBytes;
        if (v == 3) {
            files = m_nDeletedListFiles;
            bytes = m_nDeletedListBytes;
        } else if (v == 4) {
            files = m_nTagListFiles;
            bytes = m_nTagListBytes;
        }
        gSavingRunTexts.ScanSummaryText = QString::number(files) + QLatin1Char(' ') + tr("files in")
                                          + QLatin1Char(' ') + QString::number(m_Found[i].ItemCount)
                                          + QLatin1Char(' ') + tr("folders") + tr(" with size ")
                                          + SizeOfDrive(qint64(bytes));
    } else {
        // Without a valid view there are no numbers to index, so the second text keeps its wording
        // with the numbers left out.
        gSavingRunTexts.MarkedSummaryText.clear();
        gSavingRunTexts.ScanSummaryText
            = QLatin1Char(' ') + tr("files in") + QStringLiteral("  ") + tr("folders") + tr(" with size ");
    }
}

// --- Clearing marks ---------------------------------------------------------------------------

void ScanResultPageWdgt::ResetMarksAfterSave()
{
    // Resets the page's side of the marks: counters, totals, trees, kept lists, tiles and the
    // header's box. The marks inside the found entries are not touched here; UncheckAllEntries()
    // clears those before it calls this.
    for (ListSelectionCounters &counters : m_Selection)
        counters = ListSelectionCounters{};
    gPageState.SelectionTotals.Bytes.fill(0);
    gPageState.SelectionTotals.Files.fill(0);
    gPageState.SelectionTotals.Folders.fill(0);
    // The column that gets "0" differs: 11 in the details tree, 5 in the four list trees.
    UncheckTree(m_pRightTree, 11);
    for (QTreeWidget *tree : std::initializer_list<QTreeWidget *>{m_pNormalListTree, m_pFileListTree,
                                                                  m_pDeletedListTree, m_pTagListTree})
        UncheckTree(tree, 5);
    m_KeptDeletedList.UnmarkAll();
    m_KeptTagList.UnmarkAll();
    for (int row = 0; row < m_pThumbList->count(); ++row)
        m_pThumbList->item(row)->setCheckState(Qt::Unchecked);
    if (m_pRightTreeHeader && m_pRightTreeHeader->CheckBox())
        m_pRightTreeHeader->CheckBox()->setCheckState(Qt::Unchecked);
    UpdateStatusLine();
}

// Opens the progress window but doesn't close it. The caller must emit UncheckAllFinish() when its
// own work on the marks is done, or the window stays up.
void ScanResultPageWdgt::UncheckAllEntries()
{
    emit UncheckAllSelectedItemForPreviewSaving(static_cast<unsigned long>(gApp.FoundIdIndex.size()));
    {
        // Held for the whole walk, so the index can't change under the iterator for code that
        // takes the same lock. The scope ends before the widgets are reset.
        QMutexLocker lock(&gApp.FoundModelMutex);
        unsigned long i = 0;
        for (auto it = gApp.FoundIdIndex.cbegin(); it != gApp.FoundIdIndex.cend(); ++it, ++i) {
            // One signal per 4096 entries keeps the bar from slowing the walk: 10000 entries give
            // three, at 0, 4096 and 8192.
            if (i % 4096 == 0)
                emit UncheckAllProgress(i);
            FoundEntry *entry = it.value();
            // An entry has a separate mark for each of the four views. All four are cleared,
            // whichever view is shown, so that no mark survives in another view.
            entry->treeMark = kMarkUnchecked;
            entry->typeMark = kMarkUnchecked;
            entry->deletedMark = kMarkUnchecked;
            entry->tagMark = kMarkUnchecked;
            entry->viewReserved = 0;
            entry->typeViewMarked = 0;
            entry->selectionView = 0;
        }
    }
    ResetMarksAfterSave();
}

void ScanResultPageWdgt::OnUncheckAllSelectedItemForPreviewSaving(unsigned long count)
{
    CenterWidgetOnRect(m_pProgressDlg, MainWindowArea(this));
    m_pProgressDlg->InfoLabel->setText(tr("Updating list, please wait..."));
    if (QLabel *title = m_pProgressDlg->TitleTextLabel())
        title->setText(tr("Updating list"));
    m_pProgressDlg->progressBar->reset();
    // The bar takes an int, and a larger count would not survive the cast. OnUncheckAllProgress()
    // caps its value in the same way, so the two stay comparable.
    m_pProgressDlg->progressBar->setMaximum(int(qMin<unsigned long>(count, INT_MAX)));
    m_pProgressDlg->StartBusyAnimation();
    m_pProgressDlg->ApplyThemeTextColor();
    m_pProgressDlg->show();
}

void ScanResultPageWdgt::OnUncheckAllProgress(unsigned long done)
{
    m_pProgressDlg->progressBar->setValue(int(qMin<unsigned long>(done, INT_MAX)));
}

// Undoes what the opening slot set up, so the shared progress window is left without old text or a
// running animation for its next use.
void ScanResultPageWdgt::OnUncheckAllFinish()
{
    m_pProgressDlg->progressBar->reset();
    m_pProgressDlg->StopBusyAnimation();
    m_pProgressDlg->InfoLabel->clear();
    m_pProgressDlg->hide();
}
