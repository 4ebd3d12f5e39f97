/*
 * Keeps the shared model of found files and folders in gApp: a doubly linked list of records, plus
 * indexes by id, parent and raw key that point into it. A root comes first, because folder and
 * entry insertion give null while the list is empty. An inserted record is copied into
 * gApp.FoundPool, appended to the list and then indexed. Tree items are not built here: a record
 * gets a node from the FoundTreeFeed, and a request describing the item is posted to that feed.
 * gApp.FoundModelMutex guards all of this, and functions ending in Locked expect the caller to
 * hold it. ClearFoundModel moves everything out under the mutex and frees it afterwards.
 */
#include "model/FoundModel.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "disk/DriveRecords.h"
#include "platform/Platform.h"

#include <QCoreApplication>
#include <QMutexLocker>

#include <cstring>
#include <new>
#include <vector>

// The caller owns the buffer and frees it with delete[], or hands it to a record. An empty name
// still gives a buffer of one zero unit, so null means only that memory ran out.
char16_t *NewNameBuffer(std::u16string_view name)
{
    auto *buffer = new (std::nothrow) char16_t[name.size() + 1];
    if (!buffer)
        return nullptr;
    // An empty view may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!name.empty())
        std::memcpy(buffer, name.data(), name.size() * sizeof(char16_t));
    buffer[name.size()] = 0;
    return buffer;
}

// The view borrows the string's own storage, so the QString has to outlive it and stay unchanged.
// Callers therefore keep the caption in a named variable instead of passing a temporary.
std::u16string_view NameView(const QString &name)
{
    return std::u16string_view(reinterpret_cast<const char16_t *>(name.utf16()), size_t(name.size()));
}

char16_t *NewNameBuffer(const QString &name)
{
    return NewNameBuffer(NameView(name));
}

// Takes no lock, so the caller holds the model mutex. Both links are overwritten, whatever the
// record carried before; on an empty list the record becomes head and tail at once.
void AppendToFoundList(FoundEntry *e)
{
    e->next = nullptr;
    e->prev = gApp.FoundListTail;
    if (gApp.FoundListTail)
        gApp.FoundListTail->next = e;
    else
        gApp.FoundListHead = e;
    gApp.FoundListTail = e;
}

// The record starts zeroed, so its size, times, links and blocks are empty. The name is not part
// of it and is passed separately when the record is filed.
FoundEntry FolderRecord(quint32 id, quint32 parentId, quint8 fsKind)
{
    FoundEntry r{};
    r.attributes = kAttrFolder;
    r.id = id;
    r.parentId = parentId;
    r.treeMark = kMarkUnchecked;
    r.fsKind = fsKind;
    return r;
}

FoundEntry FolderRecord(quint32 id, quint32 parentId, quint8 fsKind, quint8 entryFlags, quint32 createdLow,
                        quint32 createdHigh, quint32 modifiedLow, quint32 modifiedHigh)
{
    FoundEntry r = FolderRecord(id, parentId, fsKind);
    r.entryFlags = entryFlags;
    r.createdTimeLow = createdLow;
    r.createdTimeHigh = createdHigh;
    r.modifiedTimeLow = modifiedLow;
    r.modifiedTimeHigh = modifiedHigh;
    return r;
}

// Makes a heap record with a heap name, in contrast to the pooled records below, and puts it in
// neither the list nor an index. Null when either allocation fails, with nothing left behind.
FoundEntry *NewFoundFileRecord(const FoundEntry &record, std::u16string_view name)
{
    auto *e = new (std::nothrow) FoundEntry(record);
    if (!e)
        return nullptr;
    e->name = NewNameBuffer(name);
    if (!e->name) {
        delete e;
        return nullptr;
    }
    // The copy brought over pointers that belong to the source. If the block pointers stayed, two
    // records would own the same forks and extent.
    e->next = nullptr;
    e->treeItem = nullptr;
    e->forks = nullptr;
    e->extent = nullptr;
    return e;
}

namespace {

QString Tr(const char *text)
{
    return QCoreApplication::translate("FoundModel", text);
}

// Units before the first zero, at most 255.
std::u16string_view EntryName(std::u16string_view name)
{
    return name.substr(0, size_t(GetEntryNameLength(name)));
}

QString ToQString(std::u16string_view name)
{
    return QString(reinterpret_cast<const QChar *>(name.data()), int(name.size()));
}

// A zeroed record that is not yet in the list.
FoundEntry *NewRecord()
{
    return new (std::nothrow) FoundEntry{};
}

// Starts a new list with the record as head and tail. A list it replaces is
// kept (its records are still indexed) and freed with the model.
void MakeHeadAndTail(FoundEntry *root)
{
    // Keeping the head is enough, since ClearFoundModel reaches the rest of the old list through
    // next.
    if (gApp.FoundListHead)
        gApp.FoundRetiredLists.push_back(gApp.FoundListHead);
    root->next = nullptr;
    root->prev = nullptr;
    gApp.FoundListHead = root;
    gApp.FoundListTail = root;
}

// The caller's 128 bytes without its links, name, item and blocks: those
// belong to the caller (or, during a load, pass over separately).
void CopyFields(FoundEntry *to, const FoundEntry &from)
{
    std::memcpy(static_cast<void *>(to), &from, sizeof(FoundEntry));
    to->next = to->prev = nullptr;
    to->name = nullptr;
    to->treeItem = nullptr;
    to->forks = nullptr;
    to->extent = nullptr;
}

// A copy of a forks block in the model's pool (the caller holds the model
// mutex); null when memory runs out.
FoundEntryForks *PooledForks(const FoundEntryForks &forks)
{
    void *piece = gApp.FoundPool.Allocate(forks.PackedBytes());
    return piece ? forks.CopyAt(piece) : nullptr;
}

// Copies of the blocks of the caller's record, the forks block in the
// model's pool, the extent block a heap block; false when memory runs out
// (a block already copied stays at `to`).
bool CopyBlocks(FoundEntry *to, const FoundEntry &from)
{
    if (from.forks) {
        to->forks = PooledForks(*from.forks);
        if (!to->forks)
            return false;
    }
    if (from.extent) {
        to->extent = new (std::nothrow) FoundEntryExtent(*from.extent);
        if (!to->extent)
            return false;
    }
    return true;
}

// The blocks of the caller's record pass over (its pointers are cleared):
// its heap forks block is copied into the model's pool and freed. False
// when memory runs out; nothing passed over then.
bool TakeBlocks(FoundEntry *to, FoundEntry &from)
{
    if (from.forks) {
        // The forks copy is the one step that can fail, so it runs before anything is taken. On
        // failure the caller's record still has both blocks and its owner frees them as usual.
        to->forks = PooledForks(*from.forks);
        if (!to->forks)
            return false;
        delete from.forks;
        from.forks = nullptr;
    }
    // The extent block stays where it is on the heap and only changes owner. Clearing the source
    // pointer keeps a FoundFileDraft from freeing it a second time.
    to->extent = from.extent;
    from.extent = nullptr;
    return true;
}

// A record of the model's pool with the zero-terminated name right behind
// it (the caller holds the model mutex); null when memory runs out.
FoundEntry *NewPooledRecord(std::u16string_view name)
{
    // Record and name share one piece of the pool. For the name "a.txt" the name part is (5 + 1) *
    // 2 = 12 bytes, so with a 128-byte record the piece is 140 bytes and the name starts at byte
    // 128.
    const size_t nameBytes = (name.size() + 1) * sizeof(char16_t);
    void *piece = gApp.FoundPool.Allocate(sizeof(FoundEntry) + nameBytes);
    if (!piece)
        return nullptr;
    auto *e = new (piece) FoundEntry{};
    auto *units = reinterpret_cast<char16_t *>(static_cast<char *>(piece) + sizeof(FoundEntry));
    if (!name.empty())
        std::memcpy(units, name.data(), name.size() * sizeof(char16_t));
    units[name.size()] = 0;
    e->name = units;
    return e;
}

// A pooled record with the caller's fields and its own name, no blocks
// yet. The caller holds the model mutex and files the record at once: the
// model never gives one back before it is cleared.
FoundEntry *NewPooledFields(const FoundEntry &record, std::u16string_view name)
{
    FoundEntry *e = NewPooledRecord(name);
    if (!e)
        return nullptr;
    // CopyFields clears the name pointer along with the others, so the pooled name is remembered
    // here and put back afterwards.
    char16_t *units = e->name;
    CopyFields(e, record);
    e->name = units;
    return e;
}

// The same with heap copies of the caller's blocks; null when memory runs
// out.
FoundEntry *NewPooledCopy(const FoundEntry &record, std::u16string_view name)
{
    FoundEntry *e = NewPooledFields(record, name);
    if (e && !CopyBlocks(e, record)) {
        // The pooled pieces stay unused until the model is cleared.
        delete e->extent;
        return nullptr;
    }
    return e;
}

// A new pooled record (not yet in the list) with the caller's fields, its
// own name and blocks; null when memory runs out (nothing is taken over
// then). During a load (`takeOver`) the blocks pass over; otherwise they
// are heap copies.
FoundEntry *NewCopyOf(FoundEntry &record, std::u16string_view name, bool takeOver)
{
    if (!takeOver)
        return NewPooledCopy(record, name);
    FoundEntry *e = NewPooledFields(record, name);
    if (e && !TakeBlocks(e, record))
        return nullptr;
    return e;
}

bool ShowPreviewDuringScanning()
{
    // Opens the settings store on each call, which is why the caller asks rarely. A store that
    // cannot be opened counts as the setting being off.
    auto store = platform::Settings().Open(UserStoreLocation(gApp.Product));
    return store && store->Value(QStringLiteral("ShowPreviewDuringScanning"), false).toBool();
}

// Files the record in the id index and `parentId` as its id's parent (kept
// beside the record's node).
void IndexIdAndParent(FoundEntry *e, quint32 parentId)
{
    // insert gives the node that now holds the record, and the parent id is stored against that
    // node. On a zero result there is no node to use, and the parent is keyed by the id instead.
    if (const quint32 node = gApp.FoundIdIndex.insert(e->id, e))
        gApp.FoundParentIndex.insertForNode(node, parentId);
    else
        gApp.FoundParentIndex.insert(e->id, parentId);
}

// id and parentId must be final before this call: they are the keys, and a later change to the
// record would not move it within the indexes.
void RegisterInThreeIndexes(FoundEntry *e)
{
    IndexIdAndParent(e, e->parentId);
    gApp.FoundChildrenIndex.insert(e->parentId, e);
}

// The newest folder of `id` and `fsKind`.
FoundEntry *FolderRecordOf(quint32 id, quint8 fsKind)
{
    // One id can belong to several records, because file systems number independently: FAT and ext
    // roots both have id 1. The fsKind test picks the right one, and the walk ends at the first
    // different key.
    for (auto it = gApp.FoundIdIndex.constFind(id); it != gApp.FoundIdIndex.cend() && it.key() == id;
         ++it) {
        FoundEntry *r = it.value();
        if (r->fsKind == fsKind && IsFolderEntry(*r))
            return r;
    }
    return nullptr;
}

// The node of the newest record of `id` whose item has been requested.
FoundTreeNode *RequestedNodeOf(quint32 id)
{
    for (auto it = gApp.FoundIdIndex.constFind(id); it != gApp.FoundIdIndex.cend() && it.key() == id;
         ++it)
        if (it.value()->treeItem)
            return it.value()->treeItem;
    return nullptr;
}

// Keeps one counter per folder in three places that must agree: the seen set, the lookup by id,
// and the linked list through which ClearFoundModel frees the nodes. The first entry of a folder
// creates its node with count 1 and later ones add to it.
void CountEntryUnderParentLocked(quint32 folderId)
{
    if (gApp.FolderCountSeen.contains(folderId)) {
        if (FolderCountNode *node = gApp.FolderCountNodes.value(folderId))
            ++node->count;
        return;
    }
    auto *node = new (std::nothrow) FolderCountNode{nullptr, folderId, 1};
    if (!node)
        return;
    if (gApp.FolderCountListTail)
        gApp.FolderCountListTail->next = node;
    else
        gApp.FolderCountList = node;
    gApp.FolderCountListTail = node;
    // The folder is marked as seen only once its node exists. After a failed allocation it stays
    // unseen, and the next entry under it tries again.
    gApp.FolderCountSeen.insert(folderId, folderId);
    gApp.FolderCountNodes.insert(folderId, node);
}

// Only fills in the request; the caller posts it. The node must already be set on the record by
// then, and a folder without a name is captioned with its id, so id 42 shows as "42".
TreeItemRequest FolderItemRequest(FoundTreeNode *node, FoundTreeNode *parent, const FoundEntry &e,
                                  std::u16string_view name, quint8 fontColumns)
{
    TreeItemRequest r;
    r.kind = TreeItemRequest::FolderItem;
    r.node = node;
    r.parent = parent;
    r.id = e.id;
    r.parentColumn = e.parentId;
    r.caption = name.empty() ? QString::number(e.id) : ToQString(name);
    r.fsKind = e.fsKind;
    r.deleted = IsDeletedEntry(e);
    r.fontColumns = fontColumns;
    return r;
}

void NoteRootItem(FoundTreeFeed &feed, FoundTreeNode *node, quint8 tree, quint32 id)
{
    // Tree 1 is the folder tree and tree 2 the File Type tree. Only the first folder root is kept
    // in the feed, and later insertions compare parent ids with it; CurrentParentItem, in
    // contrast, follows the latest root of either tree.
    if (tree == 1 && !feed.FolderRootNode) {
        feed.FolderRootNode = node;
        feed.FolderRootId = id;
    }
    gApp.CurrentParentItem = node;
    if (gApp.DeepScanFlag)
        gApp.ListingNoticeShown = 1;
}

// The second column is a separate argument because the callers differ: some show the root's
// parentId, others its typeParentId.
TreeItemRequest RootItemRequest(FoundTreeNode *node, RootItemStyle style, quint8 tree,
                                const FoundEntry &root, const QString &caption, quint32 column2)
{
    TreeItemRequest r;
    r.kind = TreeItemRequest::RootItem;
    r.rootStyle = style;
    r.tree = tree;
    r.node = node;
    r.id = root.id;
    r.parentColumn = column2;
    r.caption = caption;
    r.fsKind = root.fsKind;
    r.fontColumns = 2;
    return r;
}

// Files the category folder as a child of id 1. The item is requested only when the feed's folder
// root has id 1; otherwise the record goes into the list and indexes without an item, and
// RequestedNodeOf does not find it.
FoundEntry *CreateCategoryFolderLocked(FoundTreeFeed &feed, quint8 code, quint32 id)
{
    FoundTreeNode *root = (feed.FolderRootNode && feed.FolderRootId == 1) ? feed.FolderRootNode : nullptr;
    const QString caption = CategoryCaption(code);

    FoundEntry *e = NewRecord();
    // One test covers both allocations: without a record the name is null too, and deleting a null
    // record does nothing.
    char16_t *name = e ? NewNameBuffer(NameView(caption)) : nullptr;
    if (!name) {
        delete e;
        return nullptr;
    }
    e->parentId = 1;
    e->id = id;
    e->attributes = kAttrFolder;
    e->treeMark = kMarkUnchecked;
    e->category = code;
    e->fsKind = FsFat;
    e->name = name;
    AppendToFoundList(e);

    if (root) {
        e->treeItem = feed.NewNode();
        TreeItemRequest r;
        r.kind = TreeItemRequest::CategoryFolder;
        r.node = e->treeItem;
        r.parent = root;
        r.id = id;
        r.parentColumn = 1;
        r.caption = caption;
        r.fsKind = FsFat;
        r.fontColumns = 3;
        feed.Post(std::move(r));
    }
    RegisterInThreeIndexes(e);
    return e;
}

// Files an entry below a category folder, creating that folder on first use. The caller holds the
// model mutex. The record's treeMark changes, and its category too unless the parent is 1; during
// a load its blocks are taken as well.
FoundEntry *AddCategoryTreeEntryLocked(FoundTreeFeed &feed, FoundEntry &record, std::u16string_view name)
{
    record.treeMark = kMarkUnchecked;
    FoundTreeNode *parent = nullptr;
    if (record.parentId == 1) {
        parent = (feed.FolderRootNode && feed.FolderRootId == 1) ? feed.FolderRootNode
                                                                 : RequestedNodeOf(1);
    } else {
        quint32 categoryId = record.parentId;
        quint8 code = CategoryCodeOfFolder(categoryId);
        // A parent that is no category folder is shown under Others, code 8. Only the local id
        // changes: the record keeps its parentId and is indexed under that, not under Others.
        if (code == 0) {
            categoryId = kCategoryOthers;
            code = 8;
        }
        record.category = code;
        parent = RequestedNodeOf(categoryId);
        if (parent) {
            TreeItemRequest expand;
            expand.kind = TreeItemRequest::ExpandItem;
            expand.node = parent;
            feed.Post(std::move(expand));
        } else {
            CreateCategoryFolderLocked(feed, code, categoryId);
            // Looked up again instead of using the returned record, because the new folder may
            // have no item. The parent is then null and the entry is not filed.
            parent = RequestedNodeOf(categoryId);
        }
    }
    if (!parent)
        return nullptr;

    const std::u16string_view shown = EntryName(name);
    FoundEntry *e = NewCopyOf(record, shown, gApp.ScanInfoLoadActive != 0);
    if (!e)
        return nullptr;
    e->treeItem = feed.NewNode();
    feed.Post(FolderItemRequest(e->treeItem, parent, *e, shown, 3));
    AppendToFoundList(e);
    RegisterInThreeIndexes(e);
    return e;
}

} // namespace

// --- Found files of the readers ---------------------------------------------------------

FoundFileDraft::FoundFileDraft(const FoundEntry &fields)
{
    // Only the plain fields are copied. The draft starts without blocks, and the ones a reader
    // attaches later must be heap blocks, since the draft frees them with delete.
    CopyFields(&record, fields);
}

// Frees the blocks that were not passed over. After a successful FileFoundRecord both pointers are
// null and nothing happens here.
FoundFileDraft::~FoundFileDraft()
{
    delete record.forks;
    delete record.extent;
}

// Moves a reader's draft into the model and counts it. Null means memory ran out: nothing was
// filed or counted, and the draft still owns its blocks. attachParent runs with the model mutex
// held, so it must not call functions here that take the mutex themselves.
FoundEntry *FileFoundRecord(FoundFileDraft &draft, std::u16string_view name,
                            const std::function<void(FoundEntry &)> &attachParent)
{
    QMutexLocker lock(&gApp.FoundModelMutex);
    FoundEntry *e = NewCopyOf(draft.record, EntryName(name), true);
    if (!e)
        return nullptr;
    AppendToFoundList(e);
    // Tested before the count goes up, so the timer restarts exactly at the first file after the
    // count was zero.
    if (gApp.FoundFileCount == 0)
        gApp.PhaseElapsedTimer.restart();
    ++gApp.FoundFileCount;
    ++gApp.FoundEntryCount;
    gApp.FoundTotalBytes += e->size;
    const quint32 node = gApp.FoundIdIndex.insert(e->id, e);
    if (e->rawKey)
        gApp.FoundRawKeyIndex.insert(quint32(e->rawKey), e->id); // rawKey is unaligned
    // The callback sees a record that is already in the list and the id index, and it may set
    // parentId and parentAttached. Both are therefore read only afterwards.
    attachParent(*e);
    // A file without a known parent stays out of the children and parent indexes. It can still be
    // found by its id, and GetParentIdOf gives 0 for an id that has no parent stored.
    if (e->parentAttached) {
        gApp.FoundChildrenIndex.insert(e->parentId, e);
        if (node)
            gApp.FoundParentIndex.insertForNode(node, e->parentId);
        else
            gApp.FoundParentIndex.insert(e->id, e->parentId);
    }
    return e;
}

FoundEntry *FileAttachedFoundRecord(const FoundEntry &record, std::u16string_view name)
{
    // FileFoundRecord takes blocks over, but this caller keeps its record. The draft is therefore
    // given a copy of the extent block, and the original stays with the caller.
    FoundFileDraft draft(record);
    if (record.extent) {
        draft.record.extent = new (std::nothrow) FoundEntryExtent(*record.extent);
        if (!draft.record.extent)
            return nullptr;
    }
    return FileFoundRecord(draft, name, [](FoundEntry &f) { f.parentAttached = 1; });
}

FoundEntry *NewPooledFoundRecord(const FoundEntry &record, std::u16string_view name)
{
    // Allocates from the pool without locking, so the caller holds the model mutex. The record is
    // in neither the list nor an index yet.
    return NewPooledCopy(record, EntryName(name));
}

// --- Roots --------------------------------------------------------------------------

bool RootIdAndFsKind(quint8 kind, quint32 &id, quint8 &fsKind)
{
    // An unknown kind sets both outputs to 0 besides giving false, so callers that ignore the
    // result still work with defined values.
    switch (kind) {
    case RootKindFat: id = 1; fsKind = FsFat; return true;
    case RootKindNtfs: id = 5; fsKind = FsNtfs; return true;
    case RootKindExFat: id = 1; fsKind = FsExFat; return true;
    case RootKindExt: id = 1; fsKind = FsExt; return true;
    case RootKindHfsPlus: id = 2; fsKind = FsHfsPlus; return true;
    case RootKindApfs: id = 2; fsKind = FsApfs; return true;
    case RootKindBtrfs: id = 5; fsKind = FsBtrfs; return true;
    case RootKindLogicalImage: id = 2; fsKind = FsLogicalImage; return true;
    default: id = 0; fsKind = 0; return false;
    }
}

FoundEntry *CreateRootEntry(quint8 kind)
{
    return CreateRootEntryNamed(kind, RootNameFor(SelectedDriveFacts(), RootNameRule::Full));
}

// The record is complete before the mutex is taken, so a failed allocation leaves the current list
// in place. On success the new root starts a fresh list and the old one is retired.
FoundEntry *CreateRootEntryNamed(quint8 kind, const QString &name)
{
    FoundEntry *root = NewRecord();
    char16_t *buffer = root ? NewNameBuffer(EntryName(NameView(name))) : nullptr;
    if (!buffer) {
        delete root;
        return nullptr;
    }
    RootIdAndFsKind(kind, root->id, root->fsKind);
    root->attributes = kAttrFolder;
    root->typeMark = kMarkUnchecked;
    root->name = buffer;

    QMutexLocker lock(&gApp.FoundModelMutex);
    MakeHeadAndTail(root);
    RegisterInThreeIndexes(root);
    return root;
}

namespace {

// Starts a new list with a root that has an empty name, no item and no index entry. Lookups by id
// do not find it until something registers it, as CreateRootFolderTreeItemIndexed does.
FoundEntry *CreateBareRoot(quint32 id, quint32 parentId, quint8 fsKind)
{
    FoundEntry *root = NewRecord();
    char16_t *buffer = root ? NewNameBuffer(std::u16string_view()) : nullptr;
    if (!buffer) {
        delete root;
        return nullptr;
    }
    root->id = id;
    root->parentId = parentId;
    root->fsKind = fsKind;
    root->attributes = kAttrFolder;
    root->treeMark = kMarkChecked;
    root->name = buffer;
    QMutexLocker lock(&gApp.FoundModelMutex);
    MakeHeadAndTail(root);
    return root;
}

} // namespace

// Only the file system comes from the kind; the id is the caller's, and the usual root id from the
// table is discarded.
FoundEntry *CreateRootEntryForKind(quint32 id, quint8 kind)
{
    quint32 rootId;
    quint8 fsKind;
    RootIdAndFsKind(kind, rootId, fsKind);
    // The AFF4-L kind has no bare root of its own kind.
    if (kind == RootKindLogicalImage)
        fsKind = 0;
    return CreateBareRoot(id, 0, fsKind);
}

FoundEntry *CreateRootEntryWithParent(quint32 id, quint32 parentId)
{
    return CreateBareRoot(id, parentId, 0);
}

FoundEntry *CreateBtrfsRootEntry(quint32 id, quint32 parentId)
{
    return CreateBareRoot(id, parentId, FsBtrfs);
}

// Creates the root record and its tree item under one lock, for the tree that ResultViewMode
// selects. The feed remembers the item as its folder root only when that is tree 1 and no folder
// root was noted before.
FoundEntry *CreateRootEntryAndItem(FoundTreeFeed &feed, quint8 kind)
{
    const QString caption = RootNameFor(SelectedDriveFacts(), RootNameRule::Full);
    FoundEntry *root = NewRecord();
    char16_t *buffer = root ? NewNameBuffer(EntryName(NameView(caption))) : nullptr;
    if (!buffer) {
        delete root;
        return nullptr;
    }
    RootIdAndFsKind(kind, root->id, root->fsKind);
    root->attributes = kAttrFolder;
    root->treeMark = kMarkUnchecked;
    root->name = buffer;

    QMutexLocker lock(&gApp.FoundModelMutex);
    MakeHeadAndTail(root);
    root->treeItem = feed.NewNode();
    const quint8 tree = quint8(gApp.ResultViewMode);
    feed.Post(RootItemRequest(root->treeItem, RootItemStyle::EntryAndItem, tree, *root, caption,
                              root->parentId));
    RegisterInThreeIndexes(root);
    NoteRootItem(feed, root->treeItem, tree, root->id);
    return root;
}

// Adds an item for the root that already heads the list; null when there is none. The record's
// treeItem is not set here. Later insertions find the node through the feed, which is why they
// check FolderRootNode before the record.
FoundTreeNode *CreateRootFolderTreeItem(FoundTreeFeed &feed)
{
    const QString caption = RootNameFor(SelectedDriveFacts(), RootNameRule::Full);
    QMutexLocker lock(&gApp.FoundModelMutex);
    FoundEntry *root = gApp.FoundListHead;
    if (!root)
        return nullptr;
    FoundTreeNode *node = feed.NewNode();
    feed.Post(RootItemRequest(node, RootItemStyle::FolderTree, 1, *root, caption, root->typeParentId));
    NoteRootItem(feed, node, 1, root->id);
    return node;
}

// Completes a root such as CreateBareRoot makes: it gets a name, an item and its index entries, so
// that children can find it by id.
FoundTreeNode *CreateRootFolderTreeItemIndexed(FoundTreeFeed &feed)
{
    const QString caption = RootNameFor(SelectedDriveFacts(), RootNameRule::ImagesAndVolumes);
    QMutexLocker lock(&gApp.FoundModelMutex);
    FoundEntry *root = gApp.FoundListHead;
    if (!root)
        return nullptr;
    // Allocated before the old name is given up, so the root keeps its name when memory runs out.
    char16_t *buffer = NewNameBuffer(EntryName(NameView(caption)));
    if (!buffer)
        return nullptr;
    ReplaceEntryName(root, buffer);
    root->treeItem = feed.NewNode();
    feed.Post(RootItemRequest(root->treeItem, RootItemStyle::FolderTreeIndexed, 1, *root, caption,
                              root->parentId));
    RegisterInThreeIndexes(root);
    NoteRootItem(feed, root->treeItem, 1, root->id);
    return root->treeItem;
}

FoundTreeNode *CreateFileTypeTreeRoot(FoundTreeFeed &feed)
{
    QMutexLocker lock(&gApp.FoundModelMutex);
    return CreateFileTypeTreeRootLocked(feed);
}

// For callers that already hold the model mutex. The node is returned and noted as
// CurrentParentItem, while the root's treeItem is left as it was.
FoundTreeNode *CreateFileTypeTreeRootLocked(FoundTreeFeed &feed)
{
    const QString caption = RootNameFor(SelectedDriveFacts(), RootNameRule::ImagesAndVolumes);
    FoundEntry *root = gApp.FoundListHead;
    if (!root)
        return nullptr;
    FoundTreeNode *node = feed.NewNode();
    feed.Post(RootItemRequest(node, RootItemStyle::FileTypeTree, 2, *root, caption, root->typeParentId));
    NoteRootItem(feed, node, 2, root->id);
    return node;
}

// --- Insertion ------------------------------------------------------------------------

FoundEntry *AddFolderEntry(FoundTreeFeed &feed, FoundEntry &record, const QString &name)
{
    // Null can mean a requested stop, no root yet, a parent that is not stored, or no memory. In
    // each case no folder has been added or counted.
    if (gApp.ScanStopRequested)
        return nullptr;
    record.treeMark = kMarkUnchecked;

    QMutexLocker lock(&gApp.FoundModelMutex);
    if (!gApp.FoundListTail)
        return nullptr;

    const quint32 parentId = record.parentId;
    FoundTreeNode *parentNode = nullptr;
    // The feed's root is tried first because the root record itself may not know its item. For
    // other parents the item can be null; the folder is then filed without an item of its own.
    if (feed.FolderRootNode && feed.FolderRootId == parentId) {
        parentNode = feed.FolderRootNode;
    } else {
        FoundEntry *parent = FolderRecordOf(parentId, record.fsKind);
        if (!parent)
            return nullptr;
        parentNode = parent->treeItem;
    }

    const std::u16string_view shown = EntryName(NameView(name));
    // Copies the blocks rather than taking them, so the caller still owns those of its record.
    FoundEntry *e = NewCopyOf(record, shown, false);
    if (!e)
        return nullptr;
    AppendToFoundList(e);
    ++gApp.FoundEntryCount;
    ++gApp.FoundFolderCount;

    if (parentNode) {
        e->treeItem = feed.NewNode();
        feed.Post(FolderItemRequest(e->treeItem, parentNode, *e, shown, 1));
        // The parent record remembers the item its children hang under.
        if (gApp.FoundIdIndex.count(parentId) == 1)
            gApp.FoundIdIndex.value(parentId)->treeItem = parentNode;
        else if (FoundEntry *parent = FolderRecordOf(parentId, record.fsKind))
            parent->treeItem = parentNode;
    }
    // Indexed only after the parent lookups above. Done earlier, a folder whose id equals its
    // parentId could be found as its own parent.
    IndexIdAndParent(e, parentId);
    gApp.FoundChildrenIndex.insert(parentId, e);
    ++feed.EntriesSinceExpand;
    return e;
}

// Runs the insertion under the lock and the File Type filing after it. A filer is chosen only as
// the last step of a successful insertion, so it is never called with a null record.
FoundEntry *InsertFoundEntry(FoundTreeFeed &feed, FoundEntry &record, std::u16string_view name,
                             quint8 kind, FoundEntry *piece)
{
    const std::function<void(FoundEntry *)> *filer = nullptr;
    FoundEntry *e = nullptr;
    {
        QMutexLocker lock(&gApp.FoundModelMutex);
        e = InsertFoundEntryLocked(feed, record, name, kind, piece, filer);
    }
    // The File Type filing takes the model mutex itself.
    if (filer)
        (*filer)(e);
    return e;
}

// Corrects the parent id, copies the record or fills the given piece, requests a folder's item,
// then appends and indexes. The caller's record is changed on the way: treeMark, possibly parentId
// and category, and during a load its blocks. A caller that gets a filer back must run it after
// releasing the mutex.
FoundEntry *InsertFoundEntryLocked(FoundTreeFeed &feed, FoundEntry &record, std::u16string_view name,
                                   quint8 kind, FoundEntry *piece, const std::function<void(FoundEntry *)> *&filer)
{
    record.treeMark = kMarkUnchecked;
    const bool loading = gApp.ScanInfoLoadActive != 0;
    const bool folder = IsFolderEntry(record);
    filer = nullptr;
    FoundEntry *e = nullptr;
    if (!gApp.FoundListTail)
        return nullptr;

    // Signature scans of whole disks (and of raw volumes) count entries
    // per folder and file folders by category.
    const bool photo = gApp.Product == ProductPhotoRecovery;
    if (gApp.LocationScanActive == 0
        && (gApp.Product == ProductDataRecovery || photo)) {
        const DriveKindFacts drive = SelectedDriveKindFacts();
        if (IsCategoryPathDrive(drive)) {
            const bool disk = IsWholeDiskSource(drive.driveKind);
            // Entries directly under folder 1 are counted only by the photo product on a whole
            // disk; those under other folders are counted in both products. The parent id is used
            // as it came in, before the corrections below.
            if (record.parentId != 1 || (photo && disk))
                CountEntryUnderParentLocked(record.parentId);
            // The photo product has only the first three categories: Photos, Audio and Video. The
            // entry is filed completely by the category path, so nothing further down applies to
            // it.
            if (folder && record.category >= 1 && record.category <= (photo ? 3 : 8))
                return AddCategoryTreeEntryLocked(feed, record, name);
        }
    }

    // Kind fixes of parent ids.
    FoundTreeNode *placeholder = nullptr;
    // Parent ids that stand for the root are mapped to the root id that RootIdAndFsKind gives: 0
    // or 1 becomes 5 on NTFS, 2 becomes 1 on ext, and 0, 1 or 5 becomes 2 on HFS+. Without this,
    // the lookup by parent id would miss the root.
    switch (kind) {
    case RootKindFat:
    case RootKindExFat: {
        const quint8 fsKind = kind == RootKindFat ? FsFat : FsExFat;
        if (record.parentId == 0) {
            record.parentId = 1;
        } else if (gApp.FoundEntryCount == 1 && record.parentId != 1 && feed.FolderRootNode
                   && !FolderRecordOf(record.parentId, fsKind)) {
            // The first entry of the scan names a parent that was never
            // stored: a placeholder folder under the root stands in for it.
            const QString caption = Tr("Folder") + QLatin1Char(' ') + QString::number(record.parentId);
            FoundEntry *p = NewRecord();
            char16_t *buffer = p ? NewNameBuffer(NameView(caption)) : nullptr;
            if (!buffer) {
                delete p;
                return nullptr;
            }
            p->location = 1;
            p->parentId = 1;
            // The placeholder takes the missing parent's id, so later entries that name the same
            // parent find it in the index. For parent 57 its caption is the word for folder
            // followed by 57.
            p->id = record.parentId;
            p->attributes = kAttrFolder;
            p->fsKind = fsKind;
            p->name = buffer;
            p->treeItem = feed.NewNode();
            TreeItemRequest r = FolderItemRequest(p->treeItem, feed.FolderRootNode, *p,
                                                  NameView(caption), 1);
            feed.Post(std::move(r));
            // Kept in the list so the model owns it and a saved scan keeps it.
            AppendToFoundList(p);
            RegisterInThreeIndexes(p);
            ++feed.EntriesSinceExpand;
            placeholder = p->treeItem;
        }
        break;
    }
    case RootKindNtfs:
        if (record.id == 0) {
            // Record 0 is $MFT itself: never a listed folder, never counted.
            auto takeOne = [](quint32 &counter) {
                // The counters are unsigned: taking one from zero would wrap to 4294967295.
                if (counter)
                    --counter;
            };
            takeOne(gApp.FoundEntryCount);
            if (folder) {
                takeOne(gApp.FoundFolderCount);
                return nullptr;
            }
            takeOne(gApp.FoundFileCount);
            // Subtracts no more than is there. With a total of 100 and a size of 4096 it takes off
            // 100 and leaves 0 instead of wrapping.
            gApp.FoundTotalBytes -= qMin(gApp.FoundTotalBytes, record.size);
        }
        if (record.parentId < 2)
            record.parentId = 5;
        break;
    case RootKindExt:
        if (record.parentId == 2)
            record.parentId = 1;
        break;
    case RootKindHfsPlus:
        if (record.parentId == 0 || record.parentId == 1 || record.parentId == 5)
            record.parentId = 2;
        break;
    default:
        break;
    }

    // A piece is used only during a load and only if it lies in the current pool. ClearFoundModel
    // swaps the pool, so a piece allocated before a clear is refused here and the record is copied
    // instead.
    if (piece && (!loading || !gApp.FoundPool.Holds(piece)))
        piece = nullptr;
    // The piece's name is the whole name: it is not read here.
    const std::u16string_view given = piece ? name : EntryName(name);
    // An entry without a name is shown by its id.
    const QString idText = given.empty() ? QString::number(record.id) : QString();
    // The view may point into idText, which therefore has to live until the end of the function.
    // When the record is copied, the id text also becomes its stored name.
    const std::u16string_view shown = given.empty() ? NameView(idText) : given;

    if (piece) {
        e = piece;
        char16_t *units = e->name;
        CopyFields(e, record);
        e->name = units;
        // Out of memory for the forks block: the piece stays unused.
        if (!TakeBlocks(e, record))
            return nullptr;
    } else {
        e = NewCopyOf(record, shown, loading);
        if (!e)
            return nullptr;
    }

    // Only folders get an item of their own. The parent's item comes from the feed's root, then
    // from a placeholder made above, then from the newest record with the parent's id and the same
    // fsKind.
    if (folder) {
        FoundTreeNode *parentNode = nullptr;
        if (feed.FolderRootNode && feed.FolderRootId == record.parentId) {
            parentNode = feed.FolderRootNode;
        } else if (placeholder) {
            parentNode = placeholder;
        } else {
            for (auto it = gApp.FoundIdIndex.constFind(record.parentId);
                 it != gApp.FoundIdIndex.cend() && it.key() == record.parentId; ++it) {
                if (it.value()->fsKind == record.fsKind) {
                    parentNode = it.value()->treeItem;
                    break;
                }
            }
            // The setting only matters at the 512th entry, so it is read there.
            if (feed.EntriesSinceExpand == 512 && ShowPreviewDuringScanning()) {
                feed.EntriesSinceExpand = 0;
                TreeItemRequest expand;
                expand.kind = TreeItemRequest::ExpandToId;
                expand.id = record.parentId;
                feed.Post(std::move(expand));
            }
        }
        // Without a parent item the folder is still listed and indexed, but it has no item under
        // which its own subfolders could hang.
        if (parentNode) {
            e->treeItem = feed.NewNode();
            feed.Post(FolderItemRequest(e->treeItem, parentNode, *e, shown, 1));
        }
    } else {
        e->treeItem = placeholder;
    }

    AppendToFoundList(e);
    ++feed.EntriesSinceExpand;
    if (!folder) {
        if (++gApp.InsertedFileCount == 1)
            gApp.PhaseElapsedTimer.restart();
    }
    // Comes after the parent search, so an entry cannot be found as its own parent. The parentId
    // used is the corrected one, because the corrections were made before the fields were copied.
    IndexIdAndParent(e, e->parentId);
    gApp.FoundChildrenIndex.insert(e->parentId, e);

    // Raw keys are indexed only outside a load. During a load, a file is matched with the File
    // Type filer of its kind instead; the two range checks come first, and an empty slot gives no
    // filer. The pointer refers to the slot in gApp, so that slot must not change before the call.
    if (!loading) {
        if (e->rawKey)
            gApp.FoundRawKeyIndex.insert(quint32(e->rawKey), e->id); // rawKey is unaligned
    } else if (!folder && e->fsKind <= kLastKnownFsKind && kind < gApp.LoadFileTypeFilers.size()) {
        if (gApp.LoadFileTypeFilers[kind])
            filer = &gApp.LoadFileTypeFilers[kind];
    }
    return e;
}

// Takes the mutex for outside callers. InsertFoundEntryLocked already holds it and calls the
// Locked form directly.
FoundEntry *AddCategoryTreeEntry(FoundTreeFeed &feed, FoundEntry &record, std::u16string_view name)
{
    QMutexLocker lock(&gApp.FoundModelMutex);
    return AddCategoryTreeEntryLocked(feed, record, name);
}

FoundEntry *CreateCategoryFolder(FoundTreeFeed &feed, quint8 code, quint32 id)
{
    QMutexLocker lock(&gApp.FoundModelMutex);
    return CreateCategoryFolderLocked(feed, code, id);
}

// --- Helpers ---------------------------------------------------------------------------

void CountEntryUnderParent(quint32 folderId)
{
    QMutexLocker lock(&gApp.FoundModelMutex);
    CountEntryUnderParentLocked(folderId);
}

// The entry takes over the new name, which must be a new[] buffer or a piece of the pool. An old
// name in the pool is not freed on its own: it stays unused until the pool is released.
void ReplaceEntryName(FoundEntry *e, char16_t *name)
{
    if (!gApp.FoundPool.Holds(e->name))
        delete[] e->name;
    e->name = name;
}

// Allocates from the pool without locking, so the caller holds the model mutex. On false the entry
// keeps its old name.
bool RenameFoundEntry(FoundEntry *e, std::u16string_view name)
{
    name = EntryName(name);
    const size_t bytes = (name.size() + 1) * sizeof(char16_t);
    auto *units = static_cast<char16_t *>(gApp.FoundPool.Allocate(bytes));
    if (!units)
        return false;
    if (!name.empty())
        std::memcpy(units, name.data(), name.size() * sizeof(char16_t));
    units[name.size()] = 0;
    // The units were copied before this frees the old buffer, so the given view may lie inside the
    // entry's own old name.
    ReplaceEntryName(e, units);
    return true;
}

// The packed size is worked out from the raw bytes, and the piece is allocated before the old
// block is touched, so on false the entry keeps its forks.
bool ReplaceEntryForks(FoundEntry *e, const quint8 raw[FoundEntryForks::kBytes])
{
    void *piece = gApp.FoundPool.Allocate(FoundEntryForks::PackedBytesOf(raw));
    if (!piece)
        return false;
    if (!gApp.FoundPool.Holds(e->forks))
        delete e->forks;
    // The raw bytes are read only after the old heap block is gone, so they must not lie inside
    // it.
    e->forks = FoundEntryForks::PackAt(piece, raw);
    return true;
}

int GetEntryNameLength(const char16_t *name)
{
    // A null name counts as empty. The scan stops at the limit, so a full-length name needs no
    // terminator, but a shorter one does.
    if (!name)
        return 0;
    int n = 0;
    while (n < kMaxEntryNameUnits && name[n] != 0)
        ++n;
    return n;
}

int GetEntryNameLength(std::u16string_view name)
{
    int n = 0;
    // Limited before the conversion to int, so a very long view cannot overflow it. A view of 300
    // units without a zero gives 255, and one whose second unit is zero gives 1.
    const int limit = int(qMin<size_t>(name.size(), kMaxEntryNameUnits));
    while (n < limit && name[size_t(n)] != 0)
        ++n;
    return n;
}

// 0 is the answer both for an unknown id and for a record whose parent id is 0; callers cannot
// tell the two apart.
quint32 GetParentIdOf(quint32 id)
{
    QMutexLocker lock(&gApp.FoundModelMutex);
    return gApp.FoundParentIndex.value(id, 0);
}

bool IsKnownDocumentExtension(std::u16string_view name)
{
    const std::u16string_view used = EntryName(name);
    // The last dot counts and the comparison is in upper case: "a.tar.gz" is looked up as "GZ".
    // Entries of SelectedExtList therefore match only if they are upper case and have no dot.
    const size_t dot = used.rfind(u'.');
    if (dot == std::u16string_view::npos)
        return false;
    const QByteArray extension = ToQString(used.substr(dot + 1)).toUpper().toLatin1();
    for (const QByteArray &selected : gApp.SelectedExtList)
        if (selected == extension)
            return true;
    return false;
}

// --- Category folders ---------------------------------------------------------------------

quint8 CategoryCodeOfFolder(quint32 folderId)
{
    // These codes are stored in a record's category and must agree with CategoryCaption. They do
    // not follow the order of the cases: Text is 7, Archive 5. InsertFoundEntryLocked also relies
    // on Photos, Audio and Video being 1 to 3. 0 means the id is no category folder.
    switch (folderId) {
    case kCategoryPhotos: return 1;
    case kCategoryAudio: return 2;
    case kCategoryVideo: return 3;
    case kCategoryDocument: return 4;
    case kCategoryText: return 7;
    case kCategoryArchive: return 5;
    case kCategoryApplication: return 6;
    case kCategoryOthers: return 8;
    default: return 0;
    }
}

bool IsCategoryFolderId(quint32 id)
{
    return CategoryCodeOfFolder(id) != 0;
}

QString CategoryCaption(quint8 code)
{
    switch (code) {
    case 1: return Tr("Photos");
    case 2: return Tr("Audio");
    case 3: return Tr("Video");
    case 4: return Tr("Document");
    case 5: return Tr("Archive");
    case 6: return Tr("Application");
    case 7: return Tr("Text");
    case 8: return Tr("Others");
    default: return QString();
    }
}

// --- Whole model ------------------------------------------------------------------------------

void ClearFoundModel()
{
    // An empty function turns the progress calls off.
    ClearFoundModel({});
}

// progress is called without the lock, before the first record and then after every 50 freed, with
// 0, 50, 100 and so on. Record pointers and names that a caller still holds are invalid
// afterwards.
void ClearFoundModel(const std::function<void(quint64 freed)> &progress)
{
    // Everything is taken out of the model first, under the lock; the
    // records are freed afterwards, so whatever runs while `progress` lets
    // the event loop turn finds an empty model and never a freed record.
    std::vector<FoundEntry *> lists;
    FolderCountNode *counts = nullptr;
    // Holds the old pieces until the end, because FreeFoundEntry is given this pool along with
    // each record.
    FoundEntryPool pool;
    {
        QMutexLocker lock(&gApp.FoundModelMutex);
        // The head may be null when nothing was found; the loop below then skips it.
        lists.push_back(gApp.FoundListHead);
        gApp.FoundListHead = gApp.FoundListTail = nullptr;
        lists.insert(lists.end(), gApp.FoundRetiredLists.begin(), gApp.FoundRetiredLists.end());
        gApp.FoundRetiredLists.clear();
        counts = gApp.FolderCountList;
        gApp.FolderCountList = gApp.FolderCountListTail = nullptr;
        // The pooled records leave with their lists: a load that goes on
        // meanwhile fills a fresh pool.
        pool = std::move(gApp.FoundPool);
        gApp.FoundIdIndex.clear();
        gApp.FoundChildrenIndex.clear();
        gApp.TypeFiledFiles.clear();
        gApp.FoundParentIndex.clear();
        gApp.FoundRawKeyIndex.clear();
        gApp.FolderCountSeen.clear();
        gApp.FolderCountNodes.clear();
        // The File Type view's indexes point at the records about to be freed.
        gApp.TypeFiledFileCount = 0;
        gApp.TypeExtensionIdList.clear();
        gApp.TypeCategoryExtensions.clear();
        gApp.TypeCategorySet.clear();
        gApp.RuntimeExtensionIds.clear();
        ++gApp.TypeViewGeneration;
        gApp.TypeTreeRootCreated = 0;
        gApp.FoundEntryCount = gApp.FoundFolderCount = gApp.FoundFileCount = 0;
        gApp.FoundTotalBytes = 0;
        gApp.InsertedFileCount = 0;
        gApp.CurrentParentItem = nullptr;
    }
    quint64 freed = 0;
    for (FoundEntry *head : lists) {
        while (head) {
            // Read before the record is freed, since the link is part of the record.
            FoundEntry *next = head->next;
            if (progress && freed % 50 == 0)
                progress(freed);
            FreeFoundEntry(head, pool);
            ++freed;
            head = next;
        }
    }
    // The list owns the count nodes. The lookup tables that also pointed at them were emptied
    // under the lock above.
    while (counts) {
        FolderCountNode *next = counts->next;
        delete counts;
        counts = next;
    }
    // Comes last because the records just walked, their links and their names may lie in this
    // pool.
    pool.Release();
}
