/*
 * Walks the found entries for a name that contains the text and shows the hit in the left list and
 * the right pane. SearchEntries holds FoundModelMutex for one stretch and lets go of it before
 * events run. The place is kept twice: as an iterator into a shared copy of the index, and as the
 * program-wide VisitedCount, from which the iterator can be rebuilt. FindFirst zeroes that count
 * and FindNext goes on from it. A hit goes to ShowFoundEntry, which reveals its folder, has the
 * folder's contents listed and then selects a file by its id.
 */
#include "ui/results/FindFile.h"

#include "core/GlobalApp.h"
#include "model/FoundEntry.h"
#include "ui/kit/ResultItems.h"
#include "ui/kit/ResultViews.h"
#include "ui/results/DetailsRows.h"
#include "ui/results/ResultPageState.h"
#include "ui/results/ScanResultPageWdgt.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutexLocker>
#include <QPointer>
#include <QTreeWidgetItemIterator>

qint32 FindFile::VisitedCount = 0;

namespace {

// The entry's name as the search compares it: up to its first zero unit, at
// most 255 units.
QString SearchedName(const FoundEntry &e)
{
    if (!e.name)
        return QString();
    int length = 0;
    while (length < kMaxEntryNameUnits && e.name[length])
        ++length;
    // Wraps the entry's own buffer without copying, so the string may be used only while the entry
    // lives. SearchEntries compares it under the model lock and keeps nothing of it.
    return QString::fromRawData(reinterpret_cast<const QChar *>(e.name), length);
}

// Whether the node (key, entry) files the entry in the list of `mode`.
bool TakesPart(quint32 key, const FoundEntry &e, quint32 mode)
{
    // The key must be the entry's folder in this mode. An entry with parentId 5 and typeParentId
    // 70 is taken at key 5 in mode 1 and at key 70 in mode 2, and refused at the other key.
    switch (mode) {
    case 1: return !(e.id == 0 && e.parentId == 0) && key == e.parentId;
    case 2: return (e.id != 0 || e.typeParentId != 0) && key == e.typeParentId;
    case 3: return e.inDeletedList != 0 && key == e.parentId;
    case 4: return e.tagged != 0 && key == e.parentId;
    default: return false;
    }
}

// Keeps the page's busy flag set for a scope.
struct BusyScope
{
    BusyScope() { gApp.RightPaneFillBusy = 1; }
    ~BusyScope() { gApp.RightPaneFillBusy = 0; }
};

void RevealItem(QTreeWidget *tree, QTreeWidgetItem *item)
{
    item->setSelected(true);
    tree->setCurrentItem(item);
    // Starts at the item itself, so the folder found is opened along with all its ancestors.
    for (QTreeWidgetItem *up = item; up; up = up->parent())
        up->setExpanded(true);
}

} // namespace

FindFile::FindFile() = default;

FindFile::~FindFile() = default;

void FindFile::FindFirst(const QString &text)
{
    // The flag only picks the wording of the message sent when nothing matches; the zeroed count
    // is what sends the walk back to the start.
    m_bFirstSearch = true;
    VisitedCount = 0;
    SearchEntries(text);
    m_bFirstSearch = false;
}

void FindFile::FindNext(const QString &text)
{
    m_bFirstSearch = false;
    if (!text.isEmpty())
        SearchEntries(text);
}

void FindFile::ReleaseWalk()
{
    m_Walk = FoundIndex<quint32, FoundEntry *>();
    // The iterator is taken anew from the now empty index, so it does not point into the dropped
    // copy. Position -1 never equals VisitedCount, which makes the next step seek its place again.
    m_WalkNext = m_Walk.constEnd();
    m_nFiledList = 0;
    m_nFiledAt = 0;
    m_nWalkPosition = -1;
}

void FindFile::SearchEntries(const QString &text)
{
    // A step already walking (the events run between its stretches) is
    // not started again.
    if (m_bWalking)
        return;
    if (ScanResultPageWdgt *page = gApp.ScanResultPageSelf)
        page->m_pRightTree->clearSelection();
    m_bFound = false;
    if (text.isEmpty())
        return;

    const quint32 mode = gApp.ResultViewMode;
    FoundEntry *hit = nullptr;
    // Events run between stretches and may delete this object; the guarded pointer tells the loop
    // so before it touches a member again.
    const QPointer<FindFile> alive(this);
    m_bWalking = true;
    QElapsedTimer stretch;
    while (true) {
        bool ended = false;
        {
            QMutexLocker lock(&gApp.FoundModelMutex);
            const auto &walk = m_Walk;
            const FiledFileLists &filed = gApp.TypeFiledFiles;
            // The kept iterator is used only if the index is unchanged and the iterator still
            // stands at VisitedCount; otherwise the place is counted off again.
            if (!m_Walk.isSharedWith(gApp.FoundChildrenIndex) || m_nWalkPosition != VisitedCount
                || m_Walk.isEmpty()) {
                // A new or changed index: step over the counted places again,
                // the index's nodes first and then the File Type view's
                // filed files, list by list.
                m_Walk = gApp.FoundChildrenIndex;
                m_WalkNext = walk.constBegin();
                // With 5 index nodes, filed lists of 3 and 4 files and a count of 10, the nodes
                // leave 5, the first list leaves 2, and the walk resumes at place 2 of the second
                // list.
                qint64 rest = VisitedCount;
                for (; rest > 0 && m_WalkNext != walk.constEnd(); --rest)
                    ++m_WalkNext;
                m_nFiledList = 0;
                m_nFiledAt = 0;
                for (; rest > 0 && m_nFiledList < filed.listCount(); ++m_nFiledList) {
                    if (rest < qint64(filed.sizeOf(m_nFiledList))) {
                        m_nFiledAt = quint32(rest);
                        break;
                    }
                    rest -= filed.sizeOf(m_nFiledList);
                }
            }
            // A stretch of the walk at a time, the events running between
            // stretches, so that the page answers during a walk over
            // millions of entries.
            stretch.start();
            qint64 visited = 0;
            bool paused = false;
            // False when the stretch is over; else counts the step.
            const auto step = [&]() {
                // The clock is read only once in 4096 places, to keep the steps cheap. A stretch
                // therefore passes at least 4095 places before it can pause, so each one makes
                // progress.
                if ((visited & 4095) == 4095 && stretch.elapsed() >= kWalkStretchMs) {
                    paused = true;
                    return false;
                }
                ++visited;
                return true;
            };
            const auto matches = [&](quint32 key, const FoundEntry *e) {
                return e && TakesPart(key, *e, mode) && SearchedName(*e).contains(text, Qt::CaseInsensitive);
            };
            for (; m_WalkNext != walk.constEnd() && step(); ++m_WalkNext) {
                if (matches(m_WalkNext.key(), m_WalkNext.value())) {
                    hit = m_WalkNext.value();
                    // The break skips the loop's own increment, so the iterator is moved past the
                    // hit here; the next search would otherwise find the same entry again.
                    ++m_WalkNext;
                    break;
                }
            }
            while (!hit && !paused && m_WalkNext == walk.constEnd() && m_nFiledList < filed.listCount()) {
                // Moving on from a finished or empty list costs no step, so VisitedCount stays the
                // sum of nodes and files that the seek above subtracts.
                if (m_nFiledAt >= filed.sizeOf(m_nFiledList)) {
                    ++m_nFiledList;
                    m_nFiledAt = 0;
                    continue;
                }
                if (!step())
                    break;
                FoundEntry *e = filed.fileOf(m_nFiledList, m_nFiledAt++);
                if (matches(filed.keyOf(m_nFiledList), e))
                    hit = e;
            }
            ended = hit || (m_WalkNext == walk.constEnd() && m_nFiledList >= filed.listCount());
            // The sum is made in 64 bits and held at the qint32 maximum instead of wrapping to a
            // negative place.
            VisitedCount = qint32(qMin<qint64>(qint64(VisitedCount) + visited, std::numeric_limits<qint32>::max()));
            m_nWalkPosition = VisitedCount;
        }
        if (ended)
            break;
        QCoreApplication::processEvents();
        if (!alive)
            return;
        // The result is being freed: nothing to show.
        if (gPageState.CleaningFoundLists.load()) {
            // Leaves without any signal, but the walking flag must still be lowered, or later
            // searches would be turned away.
            m_bWalking = false;
            ReleaseWalk();
            return;
        }
    }
    m_bWalking = false;

    if (hit) {
        m_bFound = true;
        ShowFoundEntry(hit);
        emit ShowFindNext();
        return;
    }
    // The end of the walk: the held copy is not needed any more.
    ReleaseWalk();
    // VisitedCount is kept at the end, so another FindNext on an unchanged index seeks straight to
    // the end and gives the message again.
    emit InfoSignal(m_bFirstSearch ? tr("No matching entries found.") : tr("No more matching entries found."));
    emit ClearSearchBox();
}

QTreeWidget *FindFile::ShownLeftTree(ScanResultPageWdgt &page)
{
    switch (gApp.ResultViewMode) {
    case 1: return page.m_pNormalListTree;
    case 2: return page.m_pFileListTree;
    case 3: return page.m_pDeletedListTree;
    case 4: return page.m_pTagListTree;
    default: return nullptr;
    }
}

void FindFile::ShowFoundEntry(FoundEntry *hit)
{
    ScanResultPageWdgt *page = gApp.ScanResultPageSelf;
    if (!hit || !page)
        return;
    gApp.ScanResultPage = page;
    BusyScope busy;
    const quint32 mode = gApp.ResultViewMode;
    QTreeWidget *tree = ShownLeftTree(*page);
    if (!tree)
        return;
    tree->clearSelection();

    const bool folder = IsFolderEntry(*hit);
    // A folder is shown by its own item, a file by the folder that holds it: folder 12 inside 5
    // selects 12, while a file inside 5 selects 5, or its typeParentId in mode 2.
    const quint32 target = folder ? hit->id : mode == 2 ? hit->typeParentId : hit->parentId;
    if ((mode == 3 && !hit->inDeletedList) || (mode == 4 && !hit->tagged))
        return;
    QTreeWidgetItem *item = FindLeftItem(tree, target);
    if (!item)
        return;
    RevealItem(tree, item);

    // Copied before the fills, because these let events run and the entry may be gone afterwards.
    const quint8 kind = hit->fsKind;
    const quint32 hitId = hit->id;
    const int level = item->text(7).toInt();
    if (gApp.DetailsViewActive) {
        switch (mode) {
        case 1: FillDetailsForFolderTree(target, kind); break;
        case 3: FillDetailsForDeletedList(target, kind); break;
        case 4: FillDetailsForTagList(target, kind); break;
        case 2:
            if (level == 0)
                FillDetailsForTypeRoot(target);
            else if (level == 1)
                FillDetailsForTypeGroup(target, kind);
            else if (level == 2)
                FillDetailsForFileTypeList(target, kind);
            break;
        default: break;
        }
    } else if (gPageState.ThumbViewShown || gPageState.ColumnViewShown) {
        FillListViewForFolder(target, kind, level);
    } else {
        return;
    }
    if (folder)
        return;

    // The hit's own row or item (the fills may have let events run: the
    // hit is known by its id from here on).
    page = gApp.ScanResultPageSelf;
    if (!page)
        return;
    if (gApp.DetailsViewActive) {
        for (QTreeWidgetItemIterator it(page->m_pRightTree); *it; ++it) {
            if ((*it)->text(DetailsIdColumn).toUInt() == hitId) {
                // Lowered first, so that the selection signals of the next lines go out with the
                // pane no longer busy.
                gApp.RightPaneFillBusy = 0;
                (*it)->setSelected(true);
                page->m_pRightTree->setCurrentItem(*it);
                break;
            }
        }
        return;
    }
    QListWidget *list = page->m_pThumbList;
    for (int i = 0; i < list->count(); ++i) {
        auto *tile = dynamic_cast<ImageItem *>(list->item(i));
        if (tile && tile->GetEntryId() == hitId) {
            // The column view's fill has already selected its first item; without this both items
            // could stay selected.
            list->clearSelection();
            tile->setSelected(true);
            list->setCurrentItem(tile);
            break;
        }
    }
}

QIcon FindFile::GetItemIcon(const QString &name, quint8 flags, quint8 state)
{
    return ScanResultPageWdgt::GetItemIcon(name, flags, state);
}
