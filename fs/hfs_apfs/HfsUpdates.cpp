// The passes that run once the catalog is listed: folders left from another
// file system placed under their parents, files not yet in the tree linked,
// hard links given their inode file's size and forks, and in scans limited
// to chosen categories the folders above kept files marked.
#include "fs/hfs_apfs/MacFileSys.h"

#include "core/GlobalApp.h"
#include "fs/common/NodeChain.h"
#include "fs/hfs_apfs/MacScanTables.h"
#include "model/FoundEntry.h"
#include "model/FoundModel.h"

#include <QMutexLocker>

#include <cstring>

namespace {

constexpr quint32 kRootFolderId = 2;
constexpr quint32 kNtfsRootParent = 0xFFFFFE;

bool LimitedScan()
{
    return CategoryFilterActive(gApp.ScanCategoryFlags);
}

bool SkippedByUpdates(const FoundEntry &e)
{
    return (e.entryFlags & kEntryRemnantOrSignature) != 0;
}

} // namespace

void MacFileSys::UpdateEntries()
{
    PlaceForeignFolders();
    UpdateFileEntries();
    if (!HfsTables().FileLinks.isEmpty())
        UpdateHardLinkSizes();
    if (LimitedScan())
        for (auto it = SelectedFileParents.cbegin(); it != SelectedFileParents.cend(); ++it)
            MarkAncestorsUsed(it.key());
}

void MacFileSys::PlaceForeignFolders()
{
    MacScanTables &tables = HfsTables();
    const bool limited = LimitedScan();
    for (HfsFolderRecord *r = FolderRecords; r; r = r->next) {
        if (WaitWhilePausedOrStopped())
            return;
        if (r->placed)
            continue;
        // An NTFS folder's parent is known by its MFT record number until
        // the folder of that record is found (the last one met wins).
        if (r->origin == HfsFolderNtfsRemnant && r->parentId != kNtfsRootParent)
            for (auto it = ForeignFolders.constFind(r->parentId); it != ForeignFolders.cend() && it.key() == r->parentId;
                 ++it)
                if (it.value()->origin == HfsFolderNtfsRemnant && it.value() != r)
                    r->parentId = it.value()->id;
        r->placed = 1;
        tables.FoldersByParent.insert(r->parentId, r);
        FoldersById.insert(r->id, r);
        if (limited)
            tables.PendingFolders.insert(r->id, r);
    }
}

void MacFileSys::UpdateFileEntries()
{
    emit ProcessInfo(tr("Updating file entries information..."));
    const QList<FoundEntry *> entries = gApp.FoundIdIndex.values();
    emit SetMaxProgressValue(static_cast<unsigned long>(entries.size()));
    const MacScanTables &tables = HfsTables();
    // This thread alone writes the indexes; the lock keeps readers out
    // while it does.
    auto link = [](FoundEntry *e) {
        QMutexLocker lock(&gApp.FoundModelMutex);
        e->parentAttached = 1;
        gApp.FoundChildrenIndex.insert(e->parentId, e);
        gApp.FoundParentIndex.insert(e->id, e->parentId);
    };
    for (int i = 0; i < entries.size(); ++i) {
        if (gApp.ScanStopRequested)
            return;
        if (i % 4096 == 0)
            emit SetProgressValue(static_cast<unsigned long>(i));
        FoundEntry *e = entries[i];
        if (!(e->attributes & kAttrFile) || e->parentAttached || SkippedByUpdates(*e))
            continue;
        // A file in a hard-linked folder goes under the link.
        bool moved = false;
        for (auto it = tables.DirLinks.cbegin(); it != tables.DirLinks.cend(); ++it)
            if (it.value() == e->parentId && it.key() != 0) {
                e->parentId = it.key();
                link(e);
                moved = true;
                break;
            }
        if (moved)
            continue;
        // An NTFS remnant goes under the folder of its parent record, else
        // under that record's number (a lost folder of "NTFS Folders").
        if (e->fsKind == FsNtfs) {
            for (auto it = ForeignFolders.constFind(e->parentId); it != ForeignFolders.cend() && it.key() == e->parentId;
                 ++it)
                if (it.value()->origin == HfsFolderNtfsRemnant) {
                    e->parentId = it.value()->id;
                    break;
                }
            link(e);
            RecordParentRef(e->parentId, FsNtfs);
            continue;
        }
        if (e->id == kRootFolderId || e->parentAttached)
            continue;
        const QList<quint32> parents = gApp.FoundParentIndex.values(e->id);
        bool recorded = false;
        for (quint32 p : parents)
            recorded = recorded || p != 0;
        if (!recorded) {
            link(e);
            continue;
        }
        // An id met before: linked only where a parent already lists it.
        for (quint32 p : parents) {
            bool listed = false;
            for (auto it = gApp.FoundChildrenIndex.constFind(p); it != gApp.FoundChildrenIndex.cend() && it.key() == p;
                 ++it)
                listed = listed || it.value()->id == e->id;
            if (listed) {
                link(e);
                break;
            }
        }
    }
}

void MacFileSys::UpdateHardLinkSizes()
{
    const QList<FoundEntry *> inodes = gApp.FoundChildrenIndex.values(PrivateDataFolderId);
    if (inodes.isEmpty())
        return;
    emit ProcessInfo(tr("Updating file entries size..."));
    emit SetMaxProgressValue(static_cast<unsigned long>(inodes.size()));
    // Inode number -> the links that point to it.
    QMultiHash<quint32, quint32> linksOf;
    const MacScanTables &tables = HfsTables();
    for (auto it = tables.FileLinks.cbegin(); it != tables.FileLinks.cend(); ++it)
        if (it.key() != 0)
            linksOf.insert(it.value(), it.key());
    for (int i = 0; i < inodes.size(); ++i) {
        if (gApp.ScanStopRequested)
            return;
        emit SetProgressValue(static_cast<unsigned long>(i));
        const FoundEntry *inode = inodes[i];
        if (!(inode->attributes & kAttrFile) || SkippedByUpdates(*inode) || !inode->forks)
            continue;
        // Every link shows the file: all of them are given its size and forks.
        for (auto l = linksOf.constFind(inode->id); l != linksOf.cend() && l.key() == inode->id; ++l) {
            for (auto it = gApp.FoundIdIndex.constFind(l.value());
                 it != gApp.FoundIdIndex.cend() && it.key() == l.value(); ++it) {
                FoundEntry *e = it.value();
                if (e == inode || !(e->attributes & kAttrFile) || e->fsKind != FsHfsPlus || SkippedByUpdates(*e))
                    continue;
                QMutexLocker lock(&gApp.FoundModelMutex);
                // The link keeps its own Finder information.
                HfsEntryForks own;
                HfsEntryForks taken;
                ReadEntryForks(*e, own);
                ReadEntryForks(*inode, taken);
                std::memcpy(taken.finderInfo, own.finderInfo, sizeof taken.finderInfo);
                std::memcpy(taken.extendedFinderInfo, own.extendedFinderInfo, sizeof taken.extendedFinderInfo);
                if (!ReplaceEntryForks(e, reinterpret_cast<const quint8 *>(&taken)))
                    return;
                gApp.FoundTotalBytes -= qMin(gApp.FoundTotalBytes, e->size);
                e->size = inode->size;
                gApp.FoundTotalBytes += e->size;
                break;
            }
        }
    }
}

void MacFileSys::MarkAncestorsUsed(quint32 id)
{
    // The chain is only scratch here: the marks are what counts.
    CollectAncestors(id);
    FreeChain(AncestorChain, AncestorChainTail);
}
