// Homes in the folder tree for what the tree builder could not reach:
// folders and files whose parent record is gone go under "Lost Folders",
// files found by their content under "Raw Data/<type>".
#include "fs/ntfs/NTFileSys.h"

#include "core/GlobalApp.h"
#include "fs/common/NodeChain.h"
#include "model/FoundModel.h"

#include <cstring>
#include <new>

namespace {

constexpr quint32 kRootRecord = 5;
// Stands in for a record number as the id of "Lost Folders", so placeholders can name it as their
// parent.
constexpr quint32 kLostFoldersId = 2147483647u;
constexpr quint32 kFatFoldersId = 16777214u;
// A type folder under "Raw Data" takes the file that opened it and this
// many more.
constexpr quint32 kRawFolderExtraFiles = 2499;

// A folder without a name is shown by its record number.
QString NodeName(const NtfsFolderNode *node)
{
    if (!node->name)
        return QString::number(node->record);
    return QString::fromUtf16(node->name, NTFileSys::GetNameLength(node->name));
}

// Any kind other than FAT is entered as NTFS. Placeholders pass false for withFlags and keep the
// flags that FolderRecord gave them.
FoundEntry FolderEntryOf(const NtfsFolderNode *node, quint32 id, quint32 parent, bool withFlags)
{
    FoundEntry r = FolderRecord(id, parent, node->fsKind == FsFat ? FsFat : FsNtfs);
    r.modifiedTimeLow = node->modifiedLow;
    r.modifiedTimeHigh = node->modifiedHigh;
    r.createdTimeLow = node->createdLow;
    r.createdTimeHigh = node->createdHigh;
    if (withFlags)
        r.entryFlags = node->flags;
    return r;
}

// "Lost Folders" under the root; the callers make it once per scan.
FoundEntry *AddLostFoldersEntry(NTFileSys &reader)
{
    FoundEntry root = FolderRecord(kLostFoldersId, kRootRecord, FsNtfs);
    return AddFolderEntry(reader.TreeFeed(), root, NTFileSys::tr("Lost Folders"));
}

// The root's folder-tree item when no folder exists yet.
void EnsureRootItemForLost(NTFileSys &reader)
{
    // A folder count of 0 means that no folder exists yet. Setting it to 1 counts the root and
    // makes later calls return at once, while the entry count rises only if the item is really
    // created.
    if (gApp.FoundFolderCount != 0)
        return;
    gApp.FoundFolderCount = 1;
    if (!gApp.RootFolderItemCreated) {
        ++gApp.FoundEntryCount;
        gApp.RootFolderItemCreated = 1;
        CreateRootFolderTreeItem(reader.TreeFeed());
    }
}

} // namespace

// Attaches each folder whose parent is already in the tree, and otherwise makes an entry for the
// parent first. Say folder 40 has parent 30, and 30 has the missing parent 20. If 40 comes first
// in the chain, 30 goes straight under "Lost Folders" with 40 inside it. If 30 comes first, it
// goes into a placeholder for 20, and 40 joins it later in the same pass.
void NTFileSys::CreateLostFolderChildren()
{
    const bool filter = CategoryFilterOn();
    // The memory check runs when the entry count is a multiple of 64, such as 0, 64 or 128.
    auto lowMemoryPoint = [this]() {
        if ((gApp.EntriesFoundCount & 63u) == 0)
            CheckLowMemory();
    };
    auto enter = [this](quint32 record, quint8 kind) { TreeVisited.insert(record, kind); };
    // Whole passes until one adds nothing: a chain of orphaned folders is
    // attached one level per pass.
    bool again = true;
    while (again) {
        again = false;
        for (NtfsFolderNode *n = FolderHead; n; n = n->next) {
            if (WaitWhilePausedOrStopped())
                return;
            lowMemoryPoint();
            if (gApp.ScanStopRequested)
                return;
            // The file system kind goes with the record number in the lookup, since a FAT and an
            // NTFS folder can carry the same number.
            if (n->record == kRootRecord || n->inTree || IsQueuedInTree(n->record, n->fsKind))
                continue;
            if (filter && !n->holdsSelected)
                continue;
            const quint8 kind = n->fsKind == FsFat ? FsFat : FsNtfs;
            if (IsQueuedInTree(n->parent, n->fsKind)) {
                FoundEntry r = FolderEntryOf(n, n->record, n->parent, true);
                // Only a successful add asks for another pass. A folder that fails is tried again
                // if some other add succeeds, and a pass of failures alone ends the loop.
                if (AddFolderEntry(TreeFeed(), r, NodeName(n))) {
                    n->inTree = 1;
                    enter(n->record, n->fsKind);
                    again = true;
                }
                continue;
            }
            EnsureRootItemForLost(*this);
            // The flag is shared with CreateLostFolders, so whichever comes first makes the entry.
            // It is set before the attempt, so a failed add is not repeated.
            if (kind == FsNtfs && !LostFoldersCreated) {
                LostFoldersCreated = 1;
                if (FoundEntry *added = AddLostFoldersEntry(*this)) {
                    gApp.LostFoldersItem = added->treeItem;
                    enter(kLostFoldersId, FsNtfs);
                    again = true;
                }
                if (gApp.ScanStopRequested)
                    return;
            }
            // The placeholder of the missing parent: the parent's own node
            // when it is known (its name, record and times), else "Folder N".
            const quint32 top = kind == FsFat ? kFatFoldersId : kLostFoldersId;
            NtfsFolderNode *known = nullptr;
            // Equal keys lie next to each other, so the walk ends at the first different record
            // number. It takes the first folder of the same kind.
            for (auto it = LinkedByRecord.constFind(n->parent);
                 it != LinkedByRecord.constEnd() && it.key() == n->parent; ++it) {
                if (it.value()->fsKind == n->fsKind) {
                    known = it.value();
                    break;
                }
            }
            FoundEntry placeholder{};
            QString name;
            if (known) {
                placeholder = FolderEntryOf(known, known->record, top, false);
                name = NodeName(known);
            } else {
                placeholder = FolderRecord(n->parent, top, kind);
                name = MissingParentCaption(n->parent);
            }
            if (!IsQueuedInTree(placeholder.id, n->fsKind)) {
                if (FoundEntry *added = AddFolderEntry(TreeFeed(), placeholder, name)) {
                    n->inTree = 1;
                    enter(placeholder.id, n->fsKind);
                    gApp.CurrentParentItem = added->treeItem;
                    again = true;
                }
            }
            // The folder is added after its parent's placeholder, so that the parent's entry is
            // there to hold it.
            FoundEntry r = FolderEntryOf(n, n->record, n->parent, true);
            if (AddFolderEntry(TreeFeed(), r, NodeName(n))) {
                n->inTree = 1;
                enter(n->record, n->fsKind);
                again = true;
            }
        }
    }
}

// Makes a placeholder for each missing parent that is not in the tree yet. In the sequence 30, 30,
// 41, 30 of one kind, the second 30 is caught by the comparison with the previous record and the
// last one by the tree lookup.
void NTFileSys::CreateLostFolders()
{
    bool first = true;
    quint32 previous = 0;
    for (const NtfsFolderQueueNode &missing : MissingParents) {
        if (WaitWhilePausedOrStopped())
            return;
        if ((gApp.EntriesFoundCount & 63u) == 0)
            CheckLowMemory();
        if (gApp.ScanStopRequested)
            return;
        const quint32 parent = missing.record;
        if (parent == kRootRecord && gApp.FoundFolderCount == 0)
            EnsureRootItemForLost(*this);
        // The first flag is needed because previous starts at 0, and a leading record 0 would
        // otherwise pass for a repeat.
        const bool repeat = !first && parent == previous;
        first = false;
        previous = parent;
        if (repeat || IsQueuedInTree(parent, missing.fsKind))
            continue;
        EnsureRootItemForLost(*this);
        const quint8 kind = missing.fsKind == FsFat ? FsFat : FsNtfs;
        if (kind == FsNtfs && !LostFoldersCreated) {
            LostFoldersCreated = 1;
            FoundEntry *added = AddLostFoldersEntry(*this);
            // The id is entered as visited only if the entry was made; otherwise the item pointer
            // is null.
            gApp.LostFoldersItem = added ? added->treeItem : nullptr;
            if (added)
                TreeVisited.insert(kLostFoldersId, FsNtfs);
        }
        FoundEntry placeholder = FolderRecord(parent, kind == FsFat ? kFatFoldersId : kLostFoldersId, kind);
        // The files linked under this record find their folder now.
        if (AddFolderEntry(TreeFeed(), placeholder, MissingParentCaption(parent)))
            TreeVisited.insert(parent, missing.fsKind);
    }
}

// Files one item found by content: it makes "Raw Data" on first use, picks or opens a type folder
// with room, then adds the file there. Without memory for a new type folder the item is not added.
void NTFileSys::BuildRawDataFolder(const RawFileItem *item)
{
    if (!item)
        return;
    WaitWhilePausedOrStopped();
    auto newFolder = [this](quint32 parent, const QString &name) -> NtfsFolderNode * {
        auto *node = new (std::nothrow) NtfsFolderNode;
        if (!node)
            return nullptr;
        // Folders and files draw their ids from the same counter. If it stands at 100, the first
        // item gives "Raw Data" 101, its type folder 102 and the file 103.
        node->record = node->key = ++NextId;
        node->parent = parent;
        node->flags = 0x04;
        node->fsKind = FsNtfs;
        node->name = NewNameBuffer(name.left(255));
        // Names are cut to 255 UTF-16 units, and the size counts two bytes for each: "JPG" gives
        // 6.
        node->nameBytes = node->name ? quint32(name.left(255).size()) * 2 : 0;
        node->linked = 1;
        // The node joins the chain and the lookup tables before its entry is tried. It is returned
        // even if that fails, with inTree left unset, so null means only that the allocation
        // failed.
        AppendToChain(FolderHead, FolderTail, node);
        RawFolderNodes.insert(node->record, node);
        LinkedByParent.insert(node->parent, node);
        LinkedByRecord.insert(node->record, node);
        if (CategoryFilterOn())
            HeldBack.insert(node->record, node);
        if (AddFolderNodeEntry(node))
            node->inTree = 1;
        return node;
    };
    if (!RawDataCreated) {
        RawDataCreated = 1;
        NtfsFolderNode *raw = newFolder(kRootRecord, tr("Raw Data"));
        RawDataFolderId = raw ? raw->record : 0;
    }

    int extensionLength = 0;
    // The bound is tested before the character is read, so an extension that fills all 16 places
    // needs no terminator.
    while (extensionLength < 16 && item->extension[extensionLength])
        ++extensionLength;
    const QString extension = QString::fromUtf16(item->extension, extensionLength);
    // Every file looks at JPG, JPG1, JPG2 ... in that order and lands in the
    // first with room; since counts only grow, the search can start at the
    // suffix that was open last.
    int suffix = RawTypeOpenSuffix.value(extension, 0);
    NtfsFolderNode *folder = nullptr;
    for (;;) {
        const QString name = suffix ? extension + QString::number(suffix) : extension;
        NtfsFolderNode *found = RawTypeFolders.value(name, nullptr);
        if (!found) {
            folder = newFolder(RawDataFolderId, name);
            if (!folder)
                return;
            RawTypeFolders.insert(name, folder);
            break;
        }
        // The count leaves out the file that opened the folder. At 2498 one more file is taken and
        // the count becomes 2499; the next file fails the test and moves on from JPG to JPG1.
        if (found->rawFileCount < kRawFolderExtraFiles) {
            folder = found;
            ++folder->rawFileCount;
            break;
        }
        ++suffix;
    }
    // Saved only after a folder was found or made, so the next file of this type starts there
    // instead of at the full ones.
    RawTypeOpenSuffix.insert(extension, suffix);

    FoundEntryExtent extent{};
    FoundEntry e = RawFileItemEntry(*item, ++NextId, folder->record, FsNtfs, extent, SourceSectors, SectorBytes());
    // The string is kept in a local because utf16() points into it and is valid only while it
    // lives.
    const QString name = RawFileItemName(*item);
    AddFoundFile(e, reinterpret_cast<const char16_t *>(name.utf16()));
}
