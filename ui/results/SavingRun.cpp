// The result page's side of a saving run: the start of the run, the
// greying and unchecking of saved folders and rows, and the outcome when
// the run ends. The progress dialog and the worker's questions are the
// saver's (ResultPageSaver).
#include "ui/results/SavingRun.h"

#include "ui/results/ScanResultPageWdgt.h"
#include "ui/results/ResultPageSaver.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "core/window/MainWindowLink.h"
#include "core/window/WindowHelpers.h"
#include "model/FoundEntry.h"
#include "platform/Platform.h"
#include "platform/SettingsStore.h"
#include "ui/kit/KitLabels.h"
#include "ui/kit/MsgIconKind.h"
#include "ui/kit/ResultViews.h"
#include "ui/kit/SaveMessageWdgt.h"
#include "saving/SavingProgressFeed.h"
#include "ui/results/SavingRunDialogs.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QMutexLocker>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTextEdit>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

// Folder grey/uncheck calls so far (the status line is refreshed every few).
quint64 gAfterSaveCalls = 0;
// The right-hand rows by id while a batch of after-save updates is applied.
QHash<quint32, QTreeWidgetItem *> *gAfterSaveRows = nullptr;

QRect MainArea(QWidget *fallback)
{
    gApp.DialogParent = MainWindowWidget();
    return MainWindowWidget() ? MainWindowWidget()->geometry() : fallback->window()->geometry();
}

quint8 *ViewMarkOf(FoundEntry *e, quint32 mode)
{
    switch (mode) {
    case 1: return &e->treeMark;
    case 2: return &e->typeMark;
    case 3: return e->inDeletedList ? &e->deletedMark : nullptr;
    case 4: return e->tagged ? &e->tagMark : nullptr;
    default: return nullptr;
    }
}

} // namespace

SavedHashRow DecideSavedHashRow(bool htmlOn, bool logOn, int L, const QString &P, int count, const QString &dataPath)
{
    const auto tr = [](const char *text) { return QCoreApplication::translate("ScanResultPageWdgt", text); };
    SavedHashRow row;
    if (!htmlOn) {
        if (logOn) {
            row.label = tr("Hash values saved in the logs.");
            row.buttonShown = false;
        } else {
            row.labelShown = row.buttonShown = false;
        }
        return row;
    }
    if (!logOn) {
        if (count <= 0) {
            row.labelShown = row.buttonShown = false;
            return row;
        }
        row.label = tr("Hash values saved in the HTML.");
        if (L == 1)
            row.hashPath = dataPath;
        else if (L == 2)
            row.hashPath = P;
        return row;
    }
    if (L == 1 || (L == 2 && !P.isEmpty())) {
        if (count > 0) {
            row.label = tr("Hash values saved in the logs and HTML.");
            row.hashPath = L == 1 ? dataPath : P;
        } else {
            row.label = tr("Hash values saved in the logs.");
            row.buttonShown = false;
        }
        return row;
    }
    if (L == 2)
        row.label = tr("Hash values saved in the logs.");
    return row;
}

void ScanResultPageWdgt::WireSavingRun()
{
    QSavingFilesThread *t = &m_SavingFilesThread;
    using P = ScanResultPageWdgt;
    // The run's progress dialog, questions and summary are the saver's; the
    // after-save updates and the end are the page's.
    m_pSaver->Wire(*t);
    connect(&t->ProgressFeed(), &SavingProgressFeed::AfterSaveUpdates, this, &P::OnSavingAfterSaveUpdates,
            Qt::BlockingQueuedConnection);
    connect(this, &P::SetCheckUNCHECKEDDirAfterSave, this, &P::OnSetCheckUNCHECKEDDirAfterSave);
    connect(this, &P::SetCheckUNCHECKEDListAfterSave, this, &P::OnSetCheckUNCHECKEDListAfterSave);
    connect(this, &P::StatusUpdateAfterSave, this, &P::OnSetStatusUpdateAfterSave);
    connect(t, &QSavingFilesThread::ProcessFinish, this, &P::OnSavingProcessFinish);
}

// --- Saved folders and rows ---------------------------------------------------------------------

void ScanResultPageWdgt::onCheckUNCHECKEDDirAfterSave(unsigned long id, int gray, quint8 fsKind)
{
    emit SetCheckUNCHECKEDDirAfterSave(id, gray, fsKind);
}

void ScanResultPageWdgt::onCheckUNCHECKEDListAfterSave(ListUpdateRecord *record, int gray)
{
    emit SetCheckUNCHECKEDListAfterSave(record, gray);
}

void ScanResultPageWdgt::OnSavingAfterSaveUpdates(AfterSaveBatch *batch)
{
    if (!batch)
        return;
    // The right-hand rows by id, found once for the batch instead of a walk
    // of the list for every saved row.
    QHash<quint32, QTreeWidgetItem *> rows;
    bool rowsIndexed = false;
    gAfterSaveRows = &rows;
    for (AfterSaveStep &step : batch->steps) {
        if (step.kind == AfterSaveStep::Folder) {
            onCheckUNCHECKEDDirAfterSave(step.id, step.grey, step.fsKind);
            continue;
        }
        if (!rowsIndexed) {
            rowsIndexed = true;
            for (QTreeWidgetItemIterator it(m_pRightTree); *it; ++it) {
                const quint32 id = (*it)->text(2).toUInt();
                if (!rows.contains(id))
                    rows.insert(id, *it);
            }
        }
        onCheckUNCHECKEDListAfterSave(&step.record, step.grey);
    }
    gAfterSaveRows = nullptr;
}

void ScanResultPageWdgt::OnSetCheckUNCHECKEDDirAfterSave(unsigned long id, int gray, quint8 fsKind)
{
    const quint32 mode = gApp.ResultViewMode;
    if ((mode == 1 && gAfterSaveCalls % 16 == 0) || (mode == 2 && gAfterSaveCalls % 2 == 0)
        || ((mode == 3 || mode == 4) && gAfterSaveCalls % 5 == 0))
        emit StatusUpdateAfterSave(true);
    ++gAfterSaveCalls;
    QTreeWidget *tree = mode == 1 ? static_cast<QTreeWidget *>(m_pNormalListTree)
                        : mode == 2 ? static_cast<QTreeWidget *>(m_pFileListTree)
                        : mode == 3 ? static_cast<QTreeWidget *>(m_pDeletedListTree)
                        : mode == 4 ? static_cast<QTreeWidget *>(m_pTagListTree)
                                    : nullptr;
    if (!tree)
        return;
    const quint32 key = quint32(id);
    for (auto it = gApp.FoundIdIndex.constFind(key); it != gApp.FoundIdIndex.cend() && it.key() == key; ++it) {
        FoundEntry *e = it.value();
        if (!(e->attributes & 0xD0) || (mode != 2 && e->fsKind != fsKind))
            continue;
        quint8 *mark = ViewMarkOf(e, mode);
        if (!mark || !(gray ? *mark == kMarkChecked : (*mark == kMarkChecked || *mark == kMarkPartly)))
            continue;
        *mark = gray ? kMarkPartly : kMarkUnchecked;
        // The item of that id: through the folder tree's id index when it
        // has one, else the first item of the view's tree with that id.
        QTreeWidgetItem *item = nullptr;
        for (QTreeWidgetItemIterator walk(tree); *walk; ++walk) {
            if ((*walk)->text(1).toUInt() == key) {
                item = *walk;
                break;
            }
        }
        if (!item)
            continue;
        const QSignalBlocker blocker(tree);
        item->setCheckState(0, gray ? Qt::PartiallyChecked : Qt::Unchecked);
        item->setText(5, gray ? QStringLiteral("2") : QStringLiteral("0"));
    }
}

void ScanResultPageWdgt::OnSetCheckUNCHECKEDListAfterSave(ListUpdateRecord *record, int gray)
{
    if (!record)
        return;
    if (gAfterSaveRows) {
        QTreeWidgetItem *row = gAfterSaveRows->value(record->id);
        if (row && row->checkState(0) != Qt::Unchecked) {
            const QSignalBlocker blocker(m_pRightTree);
            row->setCheckState(0, gray ? Qt::PartiallyChecked : Qt::Unchecked);
        }
        return;
    }
    for (QTreeWidgetItemIterator it(m_pRightTree); *it; ++it) {
        if ((*it)->text(2).toUInt() != record->id)
            continue;
        if ((*it)->checkState(0) != Qt::Unchecked) {
            const QSignalBlocker blocker(m_pRightTree);
            (*it)->setCheckState(0, gray ? Qt::PartiallyChecked : Qt::Unchecked);
        }
        return;
    }
}

void ScanResultPageWdgt::OnSetStatusUpdateAfterSave(bool)
{
    UpdateStatusAfterSave();
}

// --- End of the run -----------------------------------------------------------------------------

void ScanResultPageWdgt::RestoreMarksKeptBySave()
{
    // The run keeps files it could not save whole (and their folders)
    // marked in the model: they are shown and counted again, so the next
    // Recover retries exactly them.
    const quint32 mode = gApp.ResultViewMode;
    if (mode < 1 || mode > 4)
        return;
    ListSelectionCounters &counters = m_Selection[mode - 1];
    QSet<quint32> kept;
    {
        QMutexLocker lock(&gApp.FoundModelMutex);
        for (auto it = gApp.FoundIdIndex.cbegin(); it != gApp.FoundIdIndex.cend(); ++it) {
            FoundEntry *e = it.value();
            const quint8 *mark = ViewMarkOf(e, mode);
            if (!mark || (*mark != kMarkChecked && *mark != kMarkPartly))
                continue;
            kept.insert(e->id);
            if (e->attributes & 0xD0) {
                ++counters.MarkedFolders;
            } else if (*mark == kMarkChecked) {
                ++counters.MarkedFiles;
                counters.MarkedBytes += qint64(e->size);
            }
        }
    }
    if (kept.isEmpty())
        return;
    counters.SelBytes = counters.MarkedBytes;
    counters.SelFiles = counters.MarkedFiles;
    gPageState.SelectionTotals.Bytes[mode - 1] = counters.MarkedBytes;
    gPageState.SelectionTotals.Files[mode - 1] = counters.MarkedFiles;
    gPageState.SelectionTotals.Folders[mode - 1] = counters.MarkedFolders;
    QTreeWidget *tree = mode == 1 ? static_cast<QTreeWidget *>(m_pNormalListTree)
                        : mode == 2 ? static_cast<QTreeWidget *>(m_pFileListTree)
                        : mode == 3 ? static_cast<QTreeWidget *>(m_pDeletedListTree)
                                    : static_cast<QTreeWidget *>(m_pTagListTree);
    const QSignalBlocker blocker(tree);
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if (kept.contains((*it)->text(1).toUInt())) {
            (*it)->setCheckState(0, Qt::PartiallyChecked);
            (*it)->setText(5, QStringLiteral("2"));
        }
    }
    UpdateStatusLine();
}

QString ScanResultPageWdgt::UnwrittenRunFiles() const
{
    QStringList lines = m_SavingFilesThread.LogProblems().mid(0, 5);
    if (m_SavingFilesThread.LogProblems().size() > lines.size())
        lines << tr("and %1 more.").arg(m_SavingFilesThread.LogProblems().size() - lines.size());
    if (!m_SavingFilesThread.ReportProblem().isEmpty())
        lines.prepend(m_SavingFilesThread.ReportProblem());
    return lines.join(QLatin1Char('\n'));
}

void ScanResultPageWdgt::OnSavingProcessFinish(bool aborted)
{
    m_pSaver->CloseProgress();
    ResetMarksAfterSave();
    RestoreMarksKeptBySave();
    const QRect area = MainArea(this);
    const ResultPageSaver::SavingOutcome &outcome = m_pSaver->Outcome();
    QString notSaved;
    if (!outcome.failedFiles.isEmpty() || !outcome.stopReason.isEmpty()) {
        notSaved = outcome.stopReason;
        if (!outcome.failedFiles.isEmpty()) {
            if (!notSaved.isEmpty())
                notSaved += QLatin1Char('\n');
            notSaved += tr("These files were not saved completely:") + QLatin1Char('\n');
            const QStringList shown = outcome.failedFiles.mid(0, 20);
            notSaved += shown.join(QLatin1Char('\n'));
            if (outcome.failedFiles.size() > shown.size())
                notSaved += QLatin1Char('\n') + tr("and %1 more.").arg(outcome.failedFiles.size() - shown.size());
        }
    }
    if (!notSaved.isEmpty() && !UnwrittenRunFiles().isEmpty())
        notSaved += QLatin1Char('\n') + UnwrittenRunFiles();
    if (aborted) {
        QString text = tr("Saving process aborted");
        if (!notSaved.isEmpty())
            text += QLatin1Char('\n') + notSaved;
        else if (!UnwrittenRunFiles().isEmpty())
            text += QLatin1Char('\n') + UnwrittenRunFiles();
        gApp.ShowSmallMessageDlg(notSaved.isEmpty() ? MsgIconInformation : MsgIconWarning, tr("Saving"), text, 1,
                                 area, this);
        return;
    }
    if (!notSaved.isEmpty()) {
        gApp.ShowSmallMessageDlg(MsgIconWarning, tr("Saving"),
                                 tr("Saving finished, but not every file could be saved.") + QLatin1Char('\n')
                                     + notSaved,
                                 1, area, this);
        return;
    }
    // The run adds a closing separator to the target; the paths shown and
    // opened are the folder's own.
    const QString target = QDir::cleanPath(m_SavingFilesThread.targetPath);
    const QString root = QDir(target).filePath(tr("#Root"));
    const auto store = platform::Settings().Open(UserStoreLocation(gApp.Product));
    const bool htmlOn = store && store->Value(QStringLiteral("SaveHashInHTML"), false).toBool();
    // The logs are named only when the run wrote some.
    const bool logOn = store && store->Value(QStringLiteral("SaveHashInLog"), false).toBool()
        && m_SavingFilesThread.LogsWritten() > 0;
    const int location = store ? store->Value(QStringLiteral("SaveHashInHTMLLocValue"), 0).toInt() : 0;
    const QString custom = store ? store->Value(QStringLiteral("HTMLCustomLocPath"), QString()).toString() : QString();
    int hashCount = 0;
    if (htmlOn && !m_SavingFilesThread.zipOutput && !gApp.ScanPaused)
        hashCount = HashCountForOutcome ? HashCountForOutcome() : int(GetHashCountIfExist());

    auto *panel = new SaveMessageWdgt(gApp.GetCurrentPageId(), this);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    CenterWidgetOnRect(panel, area);
    panel->ApplyThemeTextColor();
    const QString dataPath = m_SavingFilesThread.zipOutput && m_SavingFilesThread.zipSingleFile ? target : root;
    panel->SetRecoveredDataPath(dataPath);
    SavedHashRow row = DecideSavedHashRow(htmlOn, logOn, location, custom, hashCount, dataPath);
    if (htmlOn && hashCount > 0)
        ApplyHashListOutcome(row, root, logOn);
    const QString unwritten = UnwrittenRunFiles();
    if (!unwritten.isEmpty()) {
        row.label = row.labelShown && !row.label.isEmpty() ? row.label + QLatin1Char('\n') + unwritten : unwritten;
        row.labelShown = true;
    }
    panel->HashDescLabel->setText(row.label);
    panel->HashDescLabel->setVisible(row.labelShown);
    panel->HashClickButton->setVisible(row.buttonShown);
    if (!row.hashPath.isEmpty())
        panel->SetHashFilePath(row.hashPath);
    panel->show();
}
