// The last step of a FAT scan: the folder records become result-model
// folders, breadth-first from the root, and every folder or file whose
// parent was never found gets a place under "Lost Folders" (FAT records) or
// "NTFS Folders" (NTFS records left on the volume).
//
// Each folder is placed once (CreatedFolders), every pass that places
// nothing ends the passes, and the ancestor marking is bounded, so damaged
// parent links cannot hold the step.
#include "fs/fat/DosPartition.h"

#include "core/GlobalApp.h"
#include "model/FoundEntry.h"
#include "model/FoundModel.h"

#include <QMutexLocker>

#include <algorithm>

namespace {

// Parent id 0 is mapped to this id wherever a folder or a file's parent is placed, so both values
// mean the root.
constexpr quint32 kFatRootId = 1;

bool RestrictedScan()
{
    return CategoryFilterActive(gApp.ScanCategoryFlags);
}

// One id can belong to several entries, so all of them are checked; a file that shares the id does
// not count as a folder.
bool ModelHasFolder(quint32 id)
{
    for (const FoundEntry *e : gApp.FoundIdIndex.values(id))
        if (IsFolderEntry(*e))
            return true;
    return false;
}

bool IsFixedFolder(quint32 id)
{
    return id == kLostFoldersId || id == kNtfsFoldersId;
}

} // namespace

// CreatedFolders is keyed by id alone. A FAT and an NTFS record may carry the same id, so the
// source kind must match too.
bool CDosPartition::IsFolderCreated(quint32 id, quint8 sourceKind) const
{
    const auto range = CreatedFolders.equal_range(id);
    for (auto it = range.first; it != range.second; ++it)
        if (it.value() && it.value()->sourceKind == sourceKind)
            return true;
    return false;
}

// Appends to the queue that FinalizeDataList is walking, so a folder registered during the walk
// has its own children visited later. The queue owns the node; CreatedFolders only points to it.
// Duplicates are not checked here.
void CDosPartition::RegisterCreatedFolder(quint32 id, quint8 sourceKind)
{
    auto *ref = new ParentRef{id, sourceKind, nullptr};
    (CreatedFolderQueue ? CreatedFolderQueueTail->next : CreatedFolderQueue) = ref;
    CreatedFolderQueueTail = ref;
    CreatedFolders.insert(id, ref);
}

// Climbs from a folder with selected files and marks each record up to the root, an unknown id or
// an earlier mark. With 9 under 5 under root 1, it marks 9 and 5 and stops at 1. DeferredFolders
// must be filled first.
void CDosPartition::MarkSelectedAncestors(quint32 folderId)
{
    // Each step sets a mark that ends a later walk, so a cycle ends too; the
    // bound is for records changed behind the walk's back.
    for (int steps = 0; folderId != kFatRootId && steps <= DeferredFolders.size(); ++steps) {
        FatFolderRecord *r = DeferredFolders.value(folderId, nullptr);
        if (!r || r->HasSelectedContent)
            return;
        r->HasSelectedContent = 1;
        folderId = r->parentId;
    }
}

// Only the first call creates the item, so that call's argument decides whether the root also
// counts as a found folder.
void CDosPartition::EnsureRootFolderItem(bool indexed)
{
    if (!gApp.FoundListHead)
        CreateRootEntry(RootKindFat);
    if (gApp.RootFolderItemCreated)
        return;
    gApp.RootFolderItemCreated = 1;
    {
        QMutexLocker lock(&gApp.FoundModelMutex);
        ++gApp.FoundEntryCount;
        if (indexed)
            ++gApp.FoundFolderCount;
    }
    if (indexed)
        CreateRootFolderTreeItemIndexed(TreeFeed());
    else
        CreateRootFolderTreeItem(TreeFeed());
}

// Adds the entry to the model but does not register it in CreatedFolders; the caller does that
// after success. A null dates pointer is used for folders that have no record of their own.
bool CDosPartition::AddRegisteredFolder(quint32 id, quint32 parentId, quint8 sourceKind, const QString &name,
                                        const FatFolderRecord *dates)
{
    const quint8 kind = sourceKind == FatSourceNtfsRemnant ? FsNtfs : FsFat;
    FoundEntry f = dates ? FolderRecord(id, parentId, kind, dates->flags, dates->createTime, dates->createDate,
                                        dates->modifyTime, dates->modifyDate)
                         : FolderRecord(id, parentId, kind);
    if (dates)
        f.location = dates->firstCluster;
    if (sourceKind == FatSourceNtfsRemnant)
        f.dataStart = kDataStartFileTime;
    if (!AddFolderEntry(TreeFeed(), f, name))
        return false;
    FolderNameById.insert(id, name);
    return true;
}

bool CDosPartition::AddFolderFromRecord(FatFolderRecord *r, quint32 parentId)
{
    // nameBytes counts bytes and fromUtf16 wants 16-bit units, so 16 bytes give a length of 8.
    const QString name = r->name ? QString::fromUtf16(r->name, int(r->nameBytes / 2)) : QString();
    // On failure the record stays unmarked and unregistered, so a later pass can try it again.
    if (!AddRegisteredFolder(r->id, parentId ? parentId : kFatRootId, r->sourceKind, name, r))
        return false;
    r->AddedToModel = 1;
    RegisterCreatedFolder(r->id, r->sourceKind);
    return true;
}

void CDosPartition::EnsureFixedFolder(quint8 sourceKind)
{
    if (sourceKind == FatSourceNtfsRemnant) {
        // The NTFS flag is set only once the folder exists, so a failed add is tried again on the
        // next call.
        if (NtfsFoldersCreated || IsFolderCreated(kNtfsFoldersId, FatSourceNtfsRemnant))
            return;
        if (ModelHasFolder(kNtfsFoldersId)
            || AddRegisteredFolder(kNtfsFoldersId, kFatRootId, FatSourceNtfsRemnant, tr("NTFS Folders"), nullptr)) {
            NtfsFoldersCreated = 1;
            RegisterCreatedFolder(kNtfsFoldersId, FatSourceNtfsRemnant);
        }
        return;
    }
    if (LostFoldersCreated)
        return;
    // Set before the attempt, so "Lost Folders" is tried once until RegisterFoundFolders clears
    // the flag.
    LostFoldersCreated = 1;
    if (ModelHasFolder(kLostFoldersId)
        || AddRegisteredFolder(kLostFoldersId, kFatRootId, FatSourceEntry, tr("Lost Folders"), nullptr))
        RegisterCreatedFolder(kLostFoldersId, FatSourceEntry);
}

// Completes the parent links first, then marks selected branches, builds the tree from the root
// and finally places what is left. The lost-folder steps judge by what FinalizeDataList
// registered, so they must follow it.
void CDosPartition::RegisterFoundFolders()
{
    // 0. Every folder has listed its files: the finds by content follow.
    FileHeldContentFinds();
    // 1. A stop from the scan is kept for the completion; this step runs.
    if (gApp.ScanStopRequested) {
        // Clearing the request lets the stop checks below react only to a new stop.
        gApp.ScanWasStopped = 1;
        gApp.ScanStopRequested = 0;
    }
    // 2. Phase.
    const bool seven = DeepScanActive || gApp.LocationScanKind != 0;
    BeginPhase(seven ? tr("Phase 7 of 7") : tr("Phase 5 of 5"), 2);

    // 3. Folder records not indexed by the walkers.
    for (FatFolderRecord *r = FolderList; r; r = r->next) {
        if (WaitWhilePausedOrStopped())
            break;
        // A record already indexed would otherwise appear twice among its parent's children.
        if (r->Indexed)
            continue;
        if (r->sourceKind == FatSourceNtfsRemnant) {
            // The parent number of an NTFS record is a key into FoldersByCluster, while the tree
            // links by record id. Parent 40 becomes 7 if the matching record has id 7; without a
            // match the number stays.
            const auto range = FoldersByCluster.equal_range(r->parentId);
            quint32 parent = r->parentId;
            for (auto it = range.first; it != range.second; ++it)
                if (it.value()->sourceKind == FatSourceNtfsRemnant)
                    parent = it.value()->id; // the last one counts
            r->parentId = parent;
        }
        r->Indexed = 1;
        FoldersByParent.insert(r->parentId, r);
        DeferredFolders.insert(r->id, r);
    }

    // 4. The found files and their parents.
    const QList<FoundEntry *> entries = gApp.FoundIdIndex.values();
    for (FoundEntry *e : entries) {
        if (WaitWhilePausedOrStopped())
            break;
        if (IsFolderEntry(*e) || (e->fsKind != FsFat && e->fsKind != FsNtfs))
            continue;
        // The parent is translated once only; a second lookup would take the new id for a cluster
        // key.
        if (!e->parentAttached) {
            if (e->fsKind == FsNtfs && e->parentId != 0) {
                const auto range = FoldersByCluster.equal_range(e->parentId);
                for (auto it = range.first; it != range.second; ++it)
                    if (it.value()->sourceKind == FatSourceNtfsRemnant)
                        e->parentId = it.value()->id;
            }
            e->parentAttached = 1;
            QMutexLocker lock(&gApp.FoundModelMutex);
            gApp.FoundParentIndex.insert(e->id, e->parentId);
            gApp.FoundChildrenIndex.insert(e->parentId, e);
        }
        // Every file's parent is looked at; placed ones are passed over.
        auto *ref = new ParentRef{e->parentId, quint8(e->fsKind == FsNtfs ? FatSourceNtfsRemnant : FatSourceEntry),
                                  nullptr};
        (OrphanParentList ? OrphanParentListTail->next : OrphanParentList) = ref;
        // Files of one folder each add a node, so the list holds repeats that CreateLostFolders
        // passes over.
        OrphanParentListTail = ref;
        // The mark is used up here: the parent goes into the set and the view returns to 0.
        if (e->selectionView == 1) {
            FoldersWithSelectedFiles.insert(e->parentId);
            e->selectionView = 0;
        }
    }

    // 5 to 8.
    if (RestrictedScan())
        for (quint32 id : FoldersWithSelectedFiles)
            MarkSelectedAncestors(id);
    FinalizeDataList();
    LostFoldersCreated = 0;
    if (!gApp.ScanStopRequested)
        CreateLostFolderChildren();
    if (!gApp.ScanStopRequested)
        CreateLostFolders();
    // 9.
    FreeFolderData();
}

void CDosPartition::FinalizeDataList()
{
    for (ParentRef *p = CreatedFolderQueue; p;) {
        ParentRef *next = p->next;
        delete p;
        p = next;
    }
    CreatedFolderQueue = CreatedFolderQueueTail = nullptr;
    // The hash must be emptied with the queue, as its pointers lead to the nodes just deleted.
    CreatedFolders.clear();
    RegisterCreatedFolder(kFatRootId, FatSourceEntry);

    emit ProcessInfo(tr("Finalizing data list..."));
    if (!SuppressFinalProgressMax) {
        emit SetMaxProgressValue(static_cast<unsigned long>(FoldersByParent.size()));
        ScanProgressCounter = 0;
    }
    if (!gApp.FoundListHead)
        CreateRootEntryForKind(kFatRootId, RootKindFat);
    const bool restricted = RestrictedScan();

    // The queue is both the work list and the record of placed folders. If root 1 holds 5 and 6,
    // and 5 holds 8, the order is 1, 5, 6, 8. The next pointer is read after the children are
    // added, so new nodes are reached.
    for (ParentRef *q = CreatedFolderQueue; q; q = q->next) {
        // Folders of the root may carry parent 0.
        QList<FatFolderRecord *> children = FoldersByParent.values(q->folderId);
        if (q->folderId == kFatRootId)
            children += FoldersByParent.values(0);
        // For the root this also puts the children with parent 0 ahead of those with parent 1.
        std::reverse(children.begin(), children.end()); // insertion order
        for (FatFolderRecord *r : children) {
            if (WaitWhilePausedOrStopped())
                return;
            ++ScanProgressCounter;
            if (IsFolderCreated(r->id, r->sourceKind))
                continue;
            // A skipped folder is not queued, so its branch is not entered. Marking the ancestors
            // beforehand keeps the path to selected files open.
            if (restricted && !r->HasSelectedContent) {
                if (gApp.FoundFileCount)
                    EnsureRootFolderItem(true);
                continue;
            }
            // Already in the model, but still queued so that its children are visited.
            if (r->AddedToModel) {
                RegisterCreatedFolder(r->id, r->sourceKind);
                continue;
            }
            EnsureRootFolderItem(false);
            AddFolderFromRecord(r, q->folderId);
        }
        emit SetProgressValue(ScanProgressCounter);
    }
}

// Places records the walk from the root did not reach. A missing parent is created first, directly
// under the fixed folder: record 12 with unknown parent 9 gives "Folder 9" under "Lost Folders",
// with 12 inside it. With 3 entries in FolderById, at most 5 passes run.
void CDosPartition::CreateLostFolderChildren()
{
    const bool restricted = RestrictedScan();
    for (int pass = 0, placed = 1; placed > 0 && pass <= FolderById.size() + 1; ++pass) {
        placed = 0;
        for (FatFolderRecord *r = FolderList; r; r = r->next) {
            if (WaitWhilePausedOrStopped())
                return;
            if (r->id == kFatRootId || r->AddedToModel || IsFolderCreated(r->id, r->sourceKind))
                continue;
            if (restricted && !r->HasSelectedContent)
                continue;
            const quint32 parent = r->parentId ? r->parentId : kFatRootId;
            if (!IsFolderCreated(parent, r->sourceKind) && !ModelHasFolder(parent)) {
                EnsureRootFolderItem(true);
                EnsureFixedFolder(r->sourceKind);
                if (!IsFixedFolder(parent)) {
                    const quint32 holder = r->sourceKind == FatSourceNtfsRemnant ? kNtfsFoldersId : kLostFoldersId;
                    FatFolderRecord *own = FolderById.value(parent, nullptr);
                    // A record of the other source merely shares the number, so its name and dates
                    // must not be used.
                    if (own && own->sourceKind != r->sourceKind)
                        own = nullptr;
                    const QString name = own && own->name
                                             ? QString::fromUtf16(own->name, int(own->nameBytes / 2))
                                             : tr("Folder") + QLatin1Char(' ') + QString::number(parent);
                    if (AddRegisteredFolder(parent, holder, r->sourceKind, name, own)) {
                        // Keeps the loop from placing the parent again when it comes to that
                        // record.
                        if (own)
                            own->AddedToModel = 1;
                        RegisterCreatedFolder(parent, r->sourceKind);
                        ++placed;
                    }
                }
            }
            if (AddFolderFromRecord(r, parent))
                ++placed;
        }
    }
}

// Does the same for the parents of files, where a missing folder gets only a numbered name and no
// dates.
void CDosPartition::CreateLostFolders()
{
    quint32 previous = 0;
    bool first = true;
    for (ParentRef *p = OrphanParentList; p; p = p->next) {
        if (WaitWhilePausedOrStopped())
            return;
        const quint32 id = p->folderId ? p->folderId : kFatRootId;
        // The volume stands in the folder tree for the files of its root,
        // also where no folder was found (the File Type view's folders
        // count among the found folders too).
        if (id == kFatRootId)
            EnsureRootFolderItem(true);
        // Neighbouring files often share a parent: for 7, 7, 9 the lookups run once for 7 and once
        // for 9. A later 7 is caught by the registration.
        if ((first || id != previous) && !IsFolderCreated(id, p->sourceKind) && !ModelHasFolder(id)) {
            EnsureRootFolderItem(true);
            EnsureFixedFolder(p->sourceKind == FatSourceNtfsRemnant ? FatSourceNtfsRemnant : FatSourceEntry);
            if (!IsFixedFolder(id)) {
                const bool ntfs = p->sourceKind == FatSourceNtfsRemnant;
                const quint8 kind = ntfs ? FatSourceNtfsRemnant : FatSourceEntry;
                if (AddRegisteredFolder(id, ntfs ? kNtfsFoldersId : kLostFoldersId, kind,
                                        tr("Folder") + QLatin1Char(' ') + QString::number(id), nullptr))
                    RegisterCreatedFolder(id, kind);
            }
        }
        previous = id;
        first = false;
    }
}
