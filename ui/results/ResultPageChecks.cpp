// Marking what to recover. A mark lives in the found entry itself, one
// CheckCode byte per left list; the check boxes of the left tree, the right
// rows, the thumbnail and column items and the right header follow it, and
// each list keeps the marked bytes, files and folders that the status line
// shows and the recover flow reads. Everything here runs in the GUI thread.
//
// A file counts in a list's totals once: the folder tree and the File Type
// list keep their own "counted" byte in the entry, the deleted and tag
// lists count a member while its byte is checked. Unchecking subtracts only
// what the list counted, and no total goes below 0.
#include "ui/results/ScanResultPageWdgt.h"

#include "core/FoundChildren.h"
#include "core/GlobalApp.h"
#include "model/FoundEntry.h"
#include "ui/kit/CustomHeader.h"
#include "ui/kit/ResultItems.h"
#include "ui/kit/ResultViews.h"
#include "ui/results/DetailsRows.h"
#include "ui/results/LeftItemLookup.h"
#include "ui/results/RowCheckCounts.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QLabel>
#include <QListWidget>
#include <QMutexLocker>
#include <QThread>
#include <QTreeWidgetItemIterator>

#include <functional>
#include <memory>

namespace {

constexpr int kRecordColumn = 5;      // left item: the last processed state
constexpr int kRowRecordColumn = 11;  // right row: the last processed state

bool ValidList(quint32 mode)
{
    return mode >= 1 && mode <= 4;
}

QString RecordOf(Qt::CheckState state)
{
    switch (state) {
    case Qt::Checked: return QStringLiteral("1");
    case Qt::PartiallyChecked: return QStringLiteral("2");
    default: return QStringLiteral("0");
    }
}

Qt::CheckState StateOfRecord(const QString &record)
{
    return record == QLatin1String("1")   ? Qt::Checked
           : record == QLatin1String("2") ? Qt::PartiallyChecked
                                          : Qt::Unchecked;
}

int ListRecordOf(Qt::CheckState state)
{
    return state == Qt::Checked ? 1 : state == Qt::PartiallyChecked ? 2 : 0;
}

Qt::CheckState StateOfListRecord(int record)
{
    return record == 1 ? Qt::Checked : record == 2 ? Qt::PartiallyChecked : Qt::Unchecked;
}

quint8 CodeOf(Qt::CheckState state)
{
    return state == Qt::Checked ? kMarkChecked : state == Qt::PartiallyChecked ? kMarkPartly : kMarkUnchecked;
}

// A real change against the recorded state; a partly checked item never
// counts as changed.
bool Changed(Qt::CheckState state, const QString &recorded)
{
    return (state == Qt::Checked && recorded != QLatin1String("1"))
           || (state == Qt::Unchecked && recorded != QLatin1String("0"));
}

bool Changed(Qt::CheckState state, int recorded)
{
    return (state == Qt::Checked && recorded != 1) || (state == Qt::Unchecked && recorded != 0);
}

bool JobBusy()
{
    return gApp.RightPaneFillBusy.load() || gApp.PreviewExtractBusy.load() || gApp.CheckPropagationBusy.load();
}

// Whether list `mode` takes `e` found under `parentId`: the folder tree by
// the source test, the File Type list always, the deleted and tag lists
// their members that pass the source test.
bool ListTakes(const FoundEntry &e, quint32 mode, quint32 parentId, int fsKind)
{
    switch (mode) {
    case 1: return EntryMatchesSource(e, parentId, fsKind);
    case 2: return true;
    case 3: return e.inDeletedList != 0 && EntryMatchesSource(e, parentId, fsKind);
    case 4: return e.tagged != 0 && EntryMatchesSource(e, parentId, fsKind);
    default: return false;
    }
}

// The list's items get `state` with their model signals held back (one
// repaint instead of one per item).
template<typename Visit>
void ForEachItemQuietly(QTreeWidget *tree, Visit visit)
{
    QAbstractItemModel *model = tree->model();
    const bool blocked = model->blockSignals(true);
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if (!visit(*it))
            break;
    }
    model->blockSignals(blocked);
    tree->viewport()->update();
}

// The longest stretch of a walk over a whole left tree or over every entry
// before the events run.
constexpr qint64 kCheckStretchMs = 20;

// As ForEachItemQuietly, for walks over a whole tree that may hold a
// million folders: the items are visited in stretches of about 20 ms, the
// events running between stretches with the page busy with checks (a box
// clicked meanwhile is put back, leaving, saving and previews wait). Gives
// false when the walk stopped early: `visit` said so, or the tree was
// cleared meanwhile (the result freed).
template<typename Visit>
bool ForEachItemInStretches(QTreeWidget *tree, Visit visit)
{
    QAbstractItemModel *model = tree->model();
    const int tops = tree->topLevelItemCount();
    QElapsedTimer stretch;
    stretch.start();
    bool blocked = model->blockSignals(true);
    bool whole = true;
    int visited = 0;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if ((++visited & 1023) == 0 && stretch.elapsed() >= kCheckStretchMs) {
            model->blockSignals(blocked);
            tree->viewport()->update();
            const quint8 wasBusy = gApp.CheckPropagationBusy.load();
            gApp.CheckPropagationBusy = 1;
            QCoreApplication::processEvents();
            gApp.CheckPropagationBusy = wasBusy;
            if (gPageState.CleaningFoundLists.load() || tree->topLevelItemCount() != tops)
                return false;
            blocked = model->blockSignals(true);
            stretch.restart();
        }
        if (!visit(*it)) {
            whole = false;
            break;
        }
    }
    model->blockSignals(blocked);
    tree->viewport()->update();
    return whole;
}

// Runs `work` on a worker thread, the events served until it has ended.
void RunAwayFromGui(const std::function<void()> &work)
{
    std::unique_ptr<QThread> worker(QThread::create(work));
    QEventLoop wait;
    QObject::connect(worker.get(), &QThread::finished, &wait, &QEventLoop::quit);
    worker->start();
    wait.exec();
    worker->wait();
}

} // namespace

void ScanResultPageWdgt::WireChecks()
{
    connect(m_pRightTree, &QTreeWidget::itemClicked, this, &ScanResultPageWdgt::CheckedRightTreeWidgetItem);
    connect(m_pThumbList, &QListWidget::itemClicked, this, &ScanResultPageWdgt::ListItemSelectionChanged);
    connect(m_pRightTreeHeader->CheckBox(), &QCheckBox::clicked, this, &ScanResultPageWdgt::OnHeaderCheckBoxClicked);
}

// --- Recording one entry ---------------------------------------------------------------------

void ScanResultPageWdgt::CountMarkedFile(FoundEntry &entry, quint32 mode, quint8 checkCode, quint8 previousCode)
{
    if (!ValidList(mode))
        return;
    ListSelectionCounters &counters = m_Selection[mode - 1];
    quint8 *countedFlag = mode == 1 ? &entry.viewReserved : mode == 2 ? &entry.typeViewMarked : nullptr;
    const bool counted = countedFlag ? *countedFlag != 0 : previousCode == kMarkChecked;
    if (checkCode == kMarkChecked) {
        if (!counted) {
            counters.MarkedBytes += qint64(entry.size);
            ++counters.MarkedFiles;
        }
        entry.selectionView = quint8(mode);
        if (countedFlag)
            *countedFlag = 1;
    } else if (checkCode == kMarkUnchecked) {
        if (counted) {
            counters.MarkedBytes = qMax<qint64>(0, counters.MarkedBytes - qint64(entry.size));
            counters.MarkedFiles = qMax<qint32>(0, counters.MarkedFiles - 1);
        }
        entry.selectionView = 0;
        if (countedFlag)
            *countedFlag = 0;
    }
}

namespace {

// The first entry under `parentId` with `id` that list `mode` takes (files
// only when `fileOnly`).
FoundEntry *ListEntryOf(quint32 id, quint32 parentId, quint32 mode, int fsKind, bool fileOnly)
{
    QMutexLocker lock(&gApp.FoundModelMutex);
    FoundEntry *found = nullptr;
    ForEachFoundChild(parentId, [&](FoundEntry *e) {
        if (e && e->id == id && !(fileOnly && IsFolderEntry(*e)) && ListTakes(*e, mode, parentId, fsKind))
            found = e;
        return !found;
    });
    return found;
}

} // namespace

void ScanResultPageWdgt::UpdateLinkListOnRightFileCheck(unsigned long fileId, char checkCode, unsigned int fsKind)
{
    const quint32 mode = gApp.ResultViewMode;
    if (!ValidList(mode))
        return;
    const quint32 id = quint32(fileId);
    const quint32 parentId = FindLinkedEntryId(id, kAttrFile, int(fsKind));
    FoundEntry *e = ListEntryOf(id, parentId, mode, int(fsKind), true);
    if (!e)
        return;
    quint8 *byte = ListCheckByte(*e, mode);
    const quint8 previous = *byte;
    *byte = quint8(checkCode);
    CountMarkedFile(*e, mode, quint8(checkCode), previous);
}

void ScanResultPageWdgt::UpdateLinkListOnFolderCheck(quint32 folderId, quint8 checkCode, int fsKind)
{
    const quint32 mode = gApp.ResultViewMode;
    if (!ValidList(mode))
        return;
    const quint32 parentId = FindLinkedEntryId(folderId, kAttrFolder, fsKind);
    FoundEntry *e = ListEntryOf(folderId, parentId, mode, fsKind, false);
    if (!e)
        return;
    quint8 *byte = ListCheckByte(*e, mode);
    const quint8 previous = *byte;
    *byte = checkCode;
    if (!IsFolderEntry(*e))
        CountMarkedFile(*e, mode, checkCode, previous);
}

// --- Clicks ------------------------------------------------------------------------------------

void ScanResultPageWdgt::CheckedRightTreeWidgetItem(QTreeWidgetItem *item, int column)
{
    const quint32 mode = gApp.ResultViewMode;
    if (item && column == 0 && JobBusy()) {
        // A running listing, preview or hand-down keeps the recorded state.
        item->setCheckState(0, StateOfRecord(item->text(kRowRecordColumn)));
        return;
    }
    if (item && column == 0 && ValidList(mode) && Changed(item->checkState(0), item->text(kRowRecordColumn))) {
        m_pRightTree->clearSelection();
        item->setSelected(true);
        m_pRightTree->setCurrentItem(item);
        const QString kind = item->text(DetailsTypeColumn).trimmed();
        const bool file = kind == tr("File") || kind == tr("Deleted File");
        const bool folder = kind == tr("Folder") || kind == tr("Deleted Folder");
        const Qt::CheckState state = item->checkState(0);
        const bool checked = state == Qt::Checked;
        if (file) {
            UpdateLinkListOnRightFileCheck(item->text(DetailsIdColumn).toULong(),
                                           char(checked ? kMarkChecked : kMarkUnchecked),
                                           item->text(DetailsFsKindColumn).toUInt());
            item->setText(kRowRecordColumn, RecordOf(state));
        }
        QTreeWidget *left = CurrentLeftTree();
        const int kindFilter = mode == 2 ? -1 : item->text(DetailsFsKindColumn).toInt();
        if (left && folder) {
            if (QTreeWidgetItem *match = LookUpLeftItem(left, item->text(DetailsIdColumn).toULongLong(), kindFilter)) {
                item->setText(kRowRecordColumn, RecordOf(state));
                match->setCheckState(0, state);
                ApplyLeftItemCheck(match);
            }
        } else if (left && file) {
            // The folder that holds the file follows its rows.
            if (QTreeWidgetItem *holder
                = LookUpLeftItem(left, item->text(DetailsParentIdColumn).toULongLong(), kindFilter)) {
                const RowCheckCounts *counts = RowCheckCounts::Of(m_pRightTree);
                const bool other = counts->Count(checked ? Qt::Checked : Qt::Unchecked) != counts->Rows();
                const Qt::CheckState folderState = other ? Qt::PartiallyChecked : state;
                holder->setCheckState(0, folderState);
                holder->setText(kRecordColumn, RecordOf(folderState));
                UpdateLinkListOnFolderCheck(holder->text(1).toUInt(), CodeOf(folderState), holder->text(8).toInt());
                UpdateAncestorCheckStates(holder);
            }
        }
        RecountLeftChecks();
    }
    PublishSelectionTotals();
    StoreLeftCheckTextsWhenIdle();
    UpdateStatusLine();
    UpdateHeaderCheckState();
}

void ScanResultPageWdgt::ListItemSelectionChanged(QListWidgetItem *listItem)
{
    auto *item = dynamic_cast<ImageItem *>(listItem);
    if (!item)
        return;
    if (JobBusy()) {
        item->setCheckState(StateOfListRecord(item->LastCheckState));
        return;
    }
    const quint32 mode = gApp.ResultViewMode;
    const Qt::CheckState state = item->checkState();
    if (ValidList(mode) && Changed(state, item->LastCheckState)) {
        const quint8 code = state == Qt::Checked ? kMarkChecked : kMarkUnchecked;
        item->LastCheckState = state == Qt::Checked ? 1 : 0;
        // The folders and counters first (they compare the bytes before the
        // change), then every entry of the id takes the mark.
        ApplyListItemCheck(item);
        const quint32 id = item->GetEntryId();
        const quint32 kind = item->GetEntryKind();
        QMutexLocker lock(&gApp.FoundModelMutex);
        for (auto it = gApp.FoundIdIndex.constFind(id); it != gApp.FoundIdIndex.cend() && it.key() == id; ++it) {
            FoundEntry *e = it.value();
            if (!e || IsFolderEntry(*e))
                continue;
            const bool sameKind = e->fsKind == kind;
            const bool takes = mode == 1   ? sameKind
                               : mode == 2 ? true
                               : mode == 3 ? e->inDeletedList != 0 && sameKind
                                           : e->tagged != 0 && sameKind;
            if (takes)
                *ListCheckByte(*e, mode) = code;
        }
    }
    PublishSelectionTotals();
    StoreLeftCheckTextsWhenIdle();
    UpdateStatusLine();
}

void ScanResultPageWdgt::ApplyListItemCheck(QListWidgetItem *listItem)
{
    auto *item = dynamic_cast<ImageItem *>(listItem);
    if (!item || gPageState.SaveAbortAnswered.load())
        return;
    const quint32 mode = gApp.ResultViewMode;
    QTreeWidget *left = CurrentLeftTree();
    if (!ValidList(mode) || !left)
        return;
    const Qt::CheckState state = item->checkState();
    if (item->IsFolder()) {
        if (QTreeWidgetItem *own = LookUpLeftItem(left, item->GetEntryId())) {
            own->setCheckState(0, state);
            item->LastCheckState = ListRecordOf(state);
            ApplyLeftItemCheck(own);
        }
    } else if (state != Qt::PartiallyChecked) {
        const bool checked = state == Qt::Checked;
        item->LastCheckState = checked ? 1 : 0;
        UpdateLinkListOnRightFileCheck(item->GetEntryId(), char(checked ? kMarkChecked : kMarkUnchecked),
                                       item->GetEntryKind());
    }
    if (state != Qt::PartiallyChecked) {
        // The folder that holds the items follows them.
        QListWidget *list = item->listWidget();
        const bool checked = state == Qt::Checked;
        ImageItem *differing = nullptr;
        for (int i = 0, n = list ? list->count() : 0; i < n && !differing; ++i) {
            auto *other = dynamic_cast<ImageItem *>(list->item(i));
            if (other && (checked ? other->checkState() != Qt::Checked : other->checkState() != Qt::Unchecked))
                differing = other;
        }
        ImageItem *first = list && list->count() > 0 ? dynamic_cast<ImageItem *>(list->item(0)) : nullptr;
        ImageItem *source = differing ? differing : first;
        if (source) {
            if (QTreeWidgetItem *holder = LookUpLeftItem(left, source->GetParentId())) {
                const Qt::CheckState folderState = differing ? Qt::PartiallyChecked : state;
                holder->setCheckState(0, folderState);
                UpdateLinkListOnFolderCheck(holder->text(1).toUInt(), CodeOf(folderState), int(source->GetEntryKind()));
                UpdateAncestorCheckStates(holder);
            }
        }
    }
    RecountLeftChecks();
}

void ScanResultPageWdgt::OnHeaderCheckBoxClicked(bool checked)
{
    QTreeWidget *left = CurrentLeftTree();
    if (!left)
        return;
    quint64 parentId = 0;
    int kind = 0;
    if (QTreeWidgetItem *first = m_pRightTree->topLevelItem(0)) {
        parentId = first->text(DetailsParentIdColumn).toULongLong();
        kind = first->text(DetailsFsKindColumn).toInt();
    }
    QTreeWidgetItem *holder = LookUpLeftItem(left, parentId, gApp.ResultViewMode == 2 ? -1 : kind);
    if (!holder)
        return;
    holder->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    OnRightTreeWidgetItemShow(holder, 0);
}

void ScanResultPageWdgt::OnRightTreeKeyPressed()
{
    for (QTreeWidgetItemIterator it(m_pRightTree); *it; ++it) {
        if ((*it)->isSelected()) {
            CheckedRightTreeWidgetItem(*it, 0);
            return;
        }
    }
}

void ScanResultPageWdgt::OnListKeyPressed()
{
    for (int i = 0; i < m_pThumbList->count(); ++i) {
        if (m_pThumbList->item(i)->isSelected()) {
            ListItemSelectionChanged(m_pThumbList->item(i));
            return;
        }
    }
}

// --- Carrying a left item's state ----------------------------------------------------------------

quint64 ScanResultPageWdgt::GetLeftRootParentId() const
{
    QTreeWidget *left = CurrentLeftTree();
    QTreeWidgetItem *first = left ? left->topLevelItem(0) : nullptr;
    return first ? first->text(2).toULongLong() : 0;
}

void ScanResultPageWdgt::ApplyLeftItemCheck(QTreeWidgetItem *item)
{
    if (!item || !ValidList(gApp.ResultViewMode))
        return;
    const Qt::CheckState state = item->checkState(0);
    if (item->text(2).toULongLong() == GetLeftRootParentId()) {
        // Every item's record is written with its box.
        if (state == Qt::Checked)
            ApplyCheckToAll(kMarkChecked);
        else if (state == Qt::Unchecked)
            ApplyCheckToAll(kMarkUnchecked);
        else
            StoreLeftCheckTexts();
        return;
    } else {
        const quint8 code = CodeOf(state);
        UpdateLinkListOnFolderCheck(item->text(1).toUInt(), code, item->text(8).toInt());
        if (code != kMarkPartly)
            ApplyCheckToDescendants(item, code);
        UpdateAncestorCheckStates(item);
    }
    StoreLeftCheckTexts();
}

void ScanResultPageWdgt::ApplyCheckToAll(quint8 checkCode)
{
    const quint32 mode = gApp.ResultViewMode;
    QTreeWidget *left = CurrentLeftTree();
    if (!ValidList(mode) || !left)
        return;
    const bool on = checkCode == kMarkChecked;
    const Qt::CheckState state = on ? Qt::Checked : Qt::Unchecked;
    const QString record = RecordOf(state);
    // Millions of entries and a million folders take seconds: the entries
    // are marked on a worker thread and the items in stretches, the events
    // served meanwhile with the page busy with checks.
    const quint8 wasBusy = gApp.CheckPropagationBusy.load();
    gApp.CheckPropagationBusy = 1;
    const bool whole = ForEachItemInStretches(left, [state, &record](QTreeWidgetItem *item) {
        item->setCheckState(0, state);
        item->setText(kRecordColumn, record);
        return true;
    });
    if (!whole) {
        gApp.CheckPropagationBusy = wasBusy;
        return;
    }
    RunAwayFromGui([mode, checkCode, on] {
        QMutexLocker lock(&gApp.FoundModelMutex);
        const auto mark = [mode, checkCode, on](quint32, FoundEntry *e) {
            if (!e)
                return;
            switch (mode) {
            case 1:
                e->treeMark = checkCode;
                e->selectionView = on ? 1 : 0;
                e->viewReserved = on ? 1 : 0;
                break;
            case 2:
                e->typeMark = checkCode;
                e->selectionView = on ? 2 : 0;
                e->typeViewMarked = on ? 1 : 0;
                break;
            case 3:
                if (e->inDeletedList) {
                    e->deletedMark = checkCode;
                    e->selectionView = on ? 3 : 0;
                }
                break;
            default:
                if (e->tagged) {
                    e->tagMark = checkCode;
                    e->selectionView = on ? 4 : 0;
                }
                break;
            }
        };
        gApp.FoundChildrenIndex.forEachStored(mark);
        gApp.TypeFiledFiles.forEachFiled(mark);
    });
    gApp.CheckPropagationBusy = wasBusy;
    ListSelectionCounters &counters = m_Selection[mode - 1];
    if (!on) {
        counters.MarkedBytes = 0;
        counters.MarkedFiles = 0;
        counters.MarkedFolders = 0;
        return;
    }
    counters.MarkedFolders = qint32(gApp.FoundFolderCount);
    switch (mode) {
    case 3:
        counters.MarkedBytes = qint64(m_nDeletedListBytes);
        counters.MarkedFiles = qint32(m_nDeletedListFiles);
        break;
    case 4:
        counters.MarkedBytes = qint64(m_nTagListBytes);
        counters.MarkedFiles = qint32(m_nTagListFiles);
        break;
    default:
        counters.MarkedBytes = qint64(gApp.FoundTotalBytes);
        counters.MarkedFiles = qint32(gApp.FoundFileCount);
        break;
    }
}

void ScanResultPageWdgt::ApplyCheckToDescendants(QTreeWidgetItem *item, quint8 checkCode)
{
    const quint32 mode = gApp.ResultViewMode;
    QTreeWidget *left = CurrentLeftTree();
    if (!item || !ValidList(mode) || !left)
        return;
    gApp.CheckPropagationBusy = 1;
    const quint32 start = item->text(1).toUInt();
    const int startKind = item->text(8).toInt();
    // Breadth first over the model; the reached folders with their kind.
    QList<quint32> work{start};
    QHash<quint64, int> kinds{{start, startKind}};
    QHash<quint64, int> reached{{start, 1}};
    for (int i = 0; i < work.size(); ++i) {
        const quint32 folder = work[i];
        if (i < 4)
            QCoreApplication::processEvents();
        QMutexLocker lock(&gApp.FoundModelMutex);
        ForEachFoundChild(folder, [&](FoundEntry *e) {
            if (!e || !ListTakes(*e, mode, folder, startKind))
                return;
            if (IsFolderEntry(*e)) {
                kinds.insert(e->id, e->fsKind);
                // A damaged model may list a folder under itself or its own
                // descendants: each folder is walked once.
                if (!reached.contains(e->id)) {
                    reached.insert(e->id, 1);
                    work.append(e->id);
                }
            }
            quint8 *byte = ListCheckByte(*e, mode);
            const quint8 previous = *byte;
            *byte = checkCode;
            if (!IsFolderEntry(*e))
                CountMarkedFile(*e, mode, checkCode, previous);
        });
    }
    const Qt::CheckState state = checkCode == kMarkChecked ? Qt::Checked : Qt::Unchecked;
    ForEachItemQuietly(left, [&](QTreeWidgetItem *leftItem) {
        const quint64 id = leftItem->text(1).toULongLong();
        if (reached.contains(id) && kinds.value(id, 0) == leftItem->text(8).toInt()) {
            leftItem->setCheckState(0, state);
            reached.remove(id);
            kinds.remove(id);
        }
        return !reached.isEmpty() && !kinds.isEmpty();
    });
    gApp.CheckPropagationBusy = 0;
}

void ScanResultPageWdgt::UpdateAncestorCheckStates(QTreeWidgetItem *item)
{
    const quint32 mode = gApp.ResultViewMode;
    if (!ValidList(mode))
        return;
    const quint64 rootParent = GetLeftRootParentId();
    while (item && item->parent() && item->text(2).toULongLong() != rootParent) {
        QTreeWidgetItem *parent = item->parent();
        const quint32 parentId = item->text(2).toUInt();
        const int parentKind = parent->text(8).toInt();
        const bool up = item->checkState(0) != Qt::Unchecked;
        // A child item or a file of the folder that differs makes it partly checked.
        bool partly = false;
        for (int i = 0; i < parent->childCount() && !partly; ++i) {
            const Qt::CheckState s = parent->child(i)->checkState(0);
            partly = up ? s != Qt::Checked : s != Qt::Unchecked;
        }
        if (!partly) {
            QMutexLocker lock(&gApp.FoundModelMutex);
            ForEachFoundChild(parentId, [&](FoundEntry *e) {
                if (!e || IsFolderEntry(*e))
                    return true;
                const bool own = mode == 2 ? e->typeParentId == parentId
                                           : e->parentId == parentId && ListTakes(*e, mode, parentId, parentKind);
                if (!own)
                    return true;
                const quint8 code = *ListCheckByte(*e, mode);
                partly = up ? code == kMarkPartly || code == kMarkUnchecked
                            : code == kMarkChecked || code == kMarkPartly;
                return !partly;
            });
        }
        const Qt::CheckState state = partly ? Qt::PartiallyChecked : up ? Qt::Checked : Qt::Unchecked;
        parent->setCheckState(0, state);
        if (partly)
            parent->setText(kRecordColumn, QStringLiteral("2"));
        UpdateLinkListOnFolderCheck(parent->text(1).toUInt(), CodeOf(state), parentKind);
        item = parent;
    }
}

// --- Counters and records ----------------------------------------------------------------------

void ScanResultPageWdgt::RecountLeftChecks()
{
    const quint32 mode = gApp.ResultViewMode;
    QTreeWidget *left = CurrentLeftTree();
    if (!ValidList(mode) || !left)
        return;
    qint32 marked = 0;
    if (!ForEachItemInStretches(left, [&marked](QTreeWidgetItem *item) {
            marked += item->checkState(0) != Qt::Unchecked;
            return true;
        }))
        return;
    ListSelectionCounters &counters = m_Selection[mode - 1];
    counters.MarkedFolders = marked;
    if (marked == 0) {
        counters.MarkedBytes = 0;
        counters.MarkedFiles = 0;
    }
}

void ScanResultPageWdgt::PublishSelectionTotals()
{
    const quint32 mode = gApp.ResultViewMode;
    if (!ValidList(mode))
        return;
    ListSelectionCounters &counters = m_Selection[mode - 1];
    counters.SelBytes = counters.MarkedBytes;
    counters.SelFiles = counters.MarkedFiles;
    counters.SelFolders = counters.MarkedFolders;
    gPageState.SelectionTotals.Bytes[mode - 1] = counters.MarkedBytes;
    gPageState.SelectionTotals.Folders[mode - 1] = counters.MarkedFolders;
    gPageState.SelectionTotals.Files[mode - 1] = counters.MarkedFiles;
}

void ScanResultPageWdgt::StoreLeftCheckTexts()
{
    QTreeWidget *left = CurrentLeftTree();
    if (!left)
        return;
    ForEachItemInStretches(left, [](QTreeWidgetItem *item) {
        item->setText(kRecordColumn, RecordOf(item->checkState(0)));
        return true;
    });
}

void ScanResultPageWdgt::StoreLeftCheckTextsWhenIdle()
{
    if (gPageState.SaveAbortAnswered.load() || gApp.PreviewExtractBusy.load() || gApp.CheckPropagationBusy.load())
        return;
    StoreLeftCheckTexts();
}
