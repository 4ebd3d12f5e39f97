// The result page's side of a saving run: the progress dialog and the
// routing of the worker's signals, the questions asked while the worker
// waits, the greying and unchecking of saved folders and rows, and the
// outcome when the run ends.
#include "ui/results/SavingRun.h"

#include "ui/results/ScanResultPageWdgt.h"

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

QString Elided(QTextEdit *edit, const QString &text)
{
    return QFontMetrics(edit->font()).elidedText(text, Qt::ElideMiddle, edit->width());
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
    connect(t, &QSavingFilesThread::ProcessStart, this, &P::OnSavingProcessStart);
    // The texts, bars and after-save updates come through the run's feed:
    // the latest at most every 40 ms, so a run of small files does not keep
    // this thread busy.
    SavingProgressFeed *feed = &t->ProgressFeed();
    using F = SavingProgressFeed;
    connect(feed, &F::SetProgressMsg1, this, &P::onSavingSetProgressMsg1);
    connect(feed, &F::SetProgressMsg2, this, &P::onSavingSetProgressMsg2);
    connect(feed, &F::SetProgressMsg3, this, &P::onSavingSetProgressMsg3);
    connect(feed, &F::SetProgressRange, this, &P::onSavingSetProgressRange);
    connect(feed, &F::SetProgressValue, this, &P::onSavingSetProgressValue);
    connect(feed, &F::SetProgressTemp, this, &P::onSavingSetProgressTemp);
    connect(feed, &F::SetProgressTempValue, this, &P::OnStepPrgTempCurrVal);
    connect(feed, &F::ShowHideProgressTemp, this, &P::onSavingShowHideProgressTemp);
    connect(feed, &F::AfterSaveUpdates, this, &P::OnSavingAfterSaveUpdates, Qt::BlockingQueuedConnection);
    connect(t, &QSavingFilesThread::OnReportSaveInit, this, &P::ForensicReportSaveInit);
    connect(t, &QSavingFilesThread::OnUncheckAllSelectedItem, this, &P::OnUncheckAllSelectedItems);
    connect(this, &P::SetCheckUNCHECKEDDirAfterSave, this, &P::OnSetCheckUNCHECKEDDirAfterSave);
    connect(this, &P::SetCheckUNCHECKEDListAfterSave, this, &P::OnSetCheckUNCHECKEDListAfterSave);
    connect(this, &P::StatusUpdateAfterSave, this, &P::OnSetStatusUpdateAfterSave);
    connect(t, &QSavingFilesThread::AbortSaving, this, &P::onAbortSaving, Qt::BlockingQueuedConnection);
    connect(t, &QSavingFilesThread::ErrorInfoMsg, this, &P::onErrorInfoMsg, Qt::BlockingQueuedConnection);
    connect(t, &QSavingFilesThread::RunSummary, this, &P::OnSavingRunSummary);
    connect(t, &QSavingFilesThread::ProcessFinish, this, &P::OnSavingProcessFinish);
}

// --- Progress -----------------------------------------------------------------------------------

void ScanResultPageWdgt::OnSavingProcessStart()
{
    // The window the command opened before it started the run is the run's.
    if (m_pSavingProgress && m_pSavingProgress->isVisible())
        return;
    const QRect area = MainArea(this);
    m_pSavingProgress = new QSavingProgress(gApp.GetCurrentPageId(), false, this);
    m_SavingOutcome = {};
    for (QTextEdit *line : {m_pSavingProgress->prgMsg1, m_pSavingProgress->prgMsg2, m_pSavingProgress->prgMsg3})
        line->clear();
    m_pSavingProgress->prgBarMain->reset();
    m_pSavingProgress->prgBarTemp->reset();
    m_pSavingProgress->stopBtn->setEnabled(true);
    m_pSavingProgress->prgBarTemp->hide();
    CenterWidgetOnRect(m_pSavingProgress, area);
    m_pSavingProgress->show();
}

void ScanResultPageWdgt::onSavingSetProgressMsg1(const QString &text)
{
    if (m_pSavingProgress)
        m_pSavingProgress->prgMsg1->setPlainText(text);
}

void ScanResultPageWdgt::onSavingSetProgressMsg2(const QString &text)
{
    if (m_pSavingProgress)
        m_pSavingProgress->prgMsg2->setPlainText(Elided(m_pSavingProgress->prgMsg2, text));
}

void ScanResultPageWdgt::onSavingSetProgressMsg3(const QString &text)
{
    // Laying out the line costs far more than saving a small file: within
    // 40 ms of the last one only the latest name is kept, and shown when
    // the 40 ms are up.
    constexpr qint64 kMinGapMs = 40;
    m_PendingSavingMsg3 = text;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (m_SavingMsg3Queued)
        return;
    const qint64 wait = m_SavingMsg3ShownAt + kMinGapMs - now;
    const auto show = [this]() {
        m_SavingMsg3Queued = false;
        m_SavingMsg3ShownAt = QDateTime::currentMSecsSinceEpoch();
        if (m_pSavingProgress)
            m_pSavingProgress->prgMsg3->setPlainText(Elided(m_pSavingProgress->prgMsg3, m_PendingSavingMsg3));
    };
    if (wait <= 0 || wait > kMinGapMs) {
        show();
        return;
    }
    m_SavingMsg3Queued = true;
    QTimer::singleShot(int(wait), this, show);
}

void ScanResultPageWdgt::onSavingSetProgressRange(unsigned long maximum)
{
    if (!m_pSavingProgress)
        return;
    m_pSavingProgress->prgBarMain->reset();
    m_pSavingProgress->prgBarMain->setRange(0, int(qMin<unsigned long>(maximum, INT_MAX)));
}

void ScanResultPageWdgt::onSavingStepPrgValue()
{
    if (m_pSavingProgress)
        m_pSavingProgress->prgBarMain->setValue(m_pSavingProgress->prgBarMain->value() + 1);
}

void ScanResultPageWdgt::onSavingSetProgressValue(unsigned long value)
{
    if (m_pSavingProgress)
        m_pSavingProgress->prgBarMain->setValue(int(qMin<unsigned long>(value, INT_MAX)));
}

void ScanResultPageWdgt::onSavingSetProgressTemp(unsigned long maximum)
{
    if (!m_pSavingProgress)
        return;
    m_pSavingProgress->prgBarTemp->reset();
    m_pSavingProgress->prgBarTemp->setRange(0, int(qMin<unsigned long>(maximum, INT_MAX)));
}

void ScanResultPageWdgt::onSavingStepPrgTemp()
{
    if (m_pSavingProgress)
        m_pSavingProgress->prgBarTemp->setValue(m_pSavingProgress->prgBarTemp->value() + 1);
}

void ScanResultPageWdgt::OnStepPrgTempVal(unsigned long step)
{
    if (m_pSavingProgress)
        m_pSavingProgress->prgBarTemp->setValue(
            int(qMin<qint64>(qint64(m_pSavingProgress->prgBarTemp->value()) + qint64(step), INT_MAX)));
}

void ScanResultPageWdgt::OnStepPrgTempCurrVal(unsigned long value)
{
    if (m_pSavingProgress)
        m_pSavingProgress->prgBarTemp->setValue(int(qMin<unsigned long>(value, INT_MAX)));
}

void ScanResultPageWdgt::OnSavingProgress(unsigned long value)
{
    if (m_pSavingProgress)
        m_pSavingProgress->prgBarTemp->setValue(int(qMin<unsigned long>(value, INT_MAX)));
}

void ScanResultPageWdgt::onSavingShowHideProgressTemp(bool shown)
{
    if (m_pSavingProgress)
        m_pSavingProgress->prgBarTemp->setVisible(shown);
}

void ScanResultPageWdgt::onSavingSetStopButton(bool enabled)
{
    if (m_pSavingProgress)
        m_pSavingProgress->stopBtn->setEnabled(enabled);
}

void ScanResultPageWdgt::ForensicReportSaveInit(unsigned long count)
{
    if (!m_pSavingProgress)
        return;
    m_pSavingProgress->prgMsg1->setPlainText(tr("Forensic Report"));
    m_pSavingProgress->prgMsg2->setPlainText(tr("Saving Forensic Report..."));
    // Through the held name too, so that a name still waiting for its
    // 40 ms does not cover this line when they are up.
    m_PendingSavingMsg3 = tr("Getting file details...");
    m_pSavingProgress->prgMsg3->setPlainText(m_PendingSavingMsg3);
    m_pSavingProgress->prgBarTemp->reset();
    m_pSavingProgress->prgBarTemp->setMaximum(int(qMin<unsigned long>(count, INT_MAX)));
}

void ScanResultPageWdgt::OnUncheckAllSelectedItems(unsigned long total)
{
    if (!m_pSavingProgress)
        return;
    m_PendingSavingMsg3 = tr("Updating list...");
    m_pSavingProgress->prgMsg3->setPlainText(m_PendingSavingMsg3);
    m_pSavingProgress->prgBarTemp->reset();
    m_pSavingProgress->prgBarTemp->setMaximum(int(qMin<unsigned long>(total, INT_MAX)));
}

// --- Questions ----------------------------------------------------------------------------------

void ScanResultPageWdgt::onAbortSaving(const QString &fileName, int *answer)
{
    QAbortSaving dialog(gApp.GetCurrentPageId(), fileName, answer);
    CenterWidgetOnRect(&dialog, MainArea(this));
    dialog.exec();
}

void ScanResultPageWdgt::onErrorInfoMsg(int *reply, int *forAll, const QString &message)
{
    QInfoDlg dialog(gApp.GetCurrentPageId(), reply, forAll, message);
    CenterWidgetOnRect(&dialog, MainArea(this));
    dialog.exec();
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

void ScanResultPageWdgt::OnSavingRunSummary(unsigned long saved, unsigned long failed, qulonglong bytes,
                                            const QStringList &failedFiles, const QString &stopReason)
{
    m_SavingOutcome.saved = saved;
    m_SavingOutcome.failed = failed;
    m_SavingOutcome.bytes = bytes;
    m_SavingOutcome.failedFiles = failedFiles;
    m_SavingOutcome.stopReason = stopReason;
}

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
    if (m_pSavingProgress)
        m_pSavingProgress->close();
    ResetMarksAfterSave();
    RestoreMarksKeptBySave();
    const QRect area = MainArea(this);
    QString notSaved;
    if (!m_SavingOutcome.failedFiles.isEmpty() || !m_SavingOutcome.stopReason.isEmpty()) {
        notSaved = m_SavingOutcome.stopReason;
        if (!m_SavingOutcome.failedFiles.isEmpty()) {
            if (!notSaved.isEmpty())
                notSaved += QLatin1Char('\n');
            notSaved += tr("These files were not saved completely:") + QLatin1Char('\n');
            const QStringList shown = m_SavingOutcome.failedFiles.mid(0, 20);
            notSaved += shown.join(QLatin1Char('\n'));
            if (m_SavingOutcome.failedFiles.size() > shown.size())
                notSaved += QLatin1Char('\n') + tr("and %1 more.").arg(m_SavingOutcome.failedFiles.size() - shown.size());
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
