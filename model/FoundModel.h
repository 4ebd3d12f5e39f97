// The operations through which the file-system readers and the loader of
// scan-information files put found entries into the program-wide model
// (GlobalApp's found list, indexes and counters). They run in the caller's
// thread, change the model under GlobalApp::FoundModelMutex and hand every
// tree item they imply to the GUI thread through the page's FoundTreeFeed.
#pragma once

#include "model/DriveFacts.h"
#include "model/FoundEntry.h"
#include "model/FoundTreeFeed.h"

#include <QString>

#include <functional>
#include <string_view>

// --- Roots -------------------------------------------------------------------

// The root id and fsKind of a ScanRootKind; false for a kind that has none.
bool RootIdAndFsKind(quint8 kind, quint32 &id, quint8 &fsKind);

// A new root, head and tail of the found list, named after the selected
// drive and registered under parent 0. The previous list is not freed here
// (the page clears the model before a scan). Null when allocation fails.
FoundEntry *CreateRootEntry(quint8 kind);
FoundEntry *CreateRootEntryNamed(quint8 kind, const QString &name);

// Bare roots (not named, not registered): head and tail of the list.
FoundEntry *CreateRootEntryForKind(quint32 id, quint8 kind);
FoundEntry *CreateRootEntryWithParent(quint32 id, quint32 parentId);
FoundEntry *CreateBtrfsRootEntry(quint32 id, quint32 parentId);

// The root records with their top-level items (tree-item side in the GUI
// thread). Each makes the new item GlobalApp::CurrentParentItem and, in a
// deep scan, sets GlobalApp::ListingNoticeShown.
// A named root of `kind` in the tree of the current view, registered.
FoundEntry *CreateRootEntryAndItem(FoundTreeFeed &feed, quint8 kind);
// The folder tree's item of the current root (record unchanged).
FoundTreeNode *CreateRootFolderTreeItem(FoundTreeFeed &feed);
// Names and registers the current bare root and gives it its item.
FoundTreeNode *CreateRootFolderTreeItemIndexed(FoundTreeFeed &feed);
// The File Type tree's item of the current root (record unchanged).
FoundTreeNode *CreateFileTypeTreeRoot(FoundTreeFeed &feed);
// The same with the model mutex already held (the File Type filing).
FoundTreeNode *CreateFileTypeTreeRootLocked(FoundTreeFeed &feed);

// --- Insertion ----------------------------------------------------------------

// Adds a found folder under its known parent: refused (null) while a stop is
// requested, without a root, or when no folder of the same fsKind has the
// parent id. Otherwise the copy is appended, counted, indexed and its item
// requested; the result is the new record (its treeItem is its node). The
// caller's record stays the caller's; its treeMark becomes 3.
FoundEntry *AddFolderEntry(FoundTreeFeed &feed, FoundEntry &record, const QString &name);

// Adds a file or folder of a FAT signature scan or of a loaded scan, with
// the kind's parent fixes, the category path of signature scans, the
// placeholder parent of a first orphan and, during a load, the hand-over to
// the File Type view. Counting is the caller's business (NTFS id 0 entries
// are taken back out). The new record and its name come from the model's
// pool (GlobalApp::FoundPool). During a load (GlobalApp::ScanInfoLoadActive)
// the record's forks and extent blocks pass to the model, the caller's
// pointers cleared; otherwise they are copies (the forks block in the pool).
// Null when nothing was added.
// `piece`, of a load only: a piece of a chunk lent to the model's pool whose
// name, right behind it, is `name` (1 to 255 units, none of them zero); the
// new record is made there instead of in a new piece, unless the pool no
// longer holds it.
FoundEntry *InsertFoundEntry(FoundTreeFeed &feed, FoundEntry &record, std::u16string_view name,
                             quint8 kind, FoundEntry *piece = nullptr);
// The same with the model mutex held by the caller (a load files a few
// records under one lock). `filer` is set to the File Type filing the new
// record still needs (a slot of GlobalApp::LoadFileTypeFilers), which the
// caller calls with the record once it has let the mutex go (it takes the
// mutex itself); null when there is none.
FoundEntry *InsertFoundEntryLocked(FoundTreeFeed &feed, FoundEntry &record, std::u16string_view name,
                                   quint8 kind, FoundEntry *piece, const std::function<void(FoundEntry *)> *&filer);

// The category folders of signature scans (parent 1 or a category folder).
// Both are called with the model mutex held by InsertFoundEntry; they are
// public for the readers that create category folders themselves, and lock it.
FoundEntry *AddCategoryTreeEntry(FoundTreeFeed &feed, FoundEntry &record, std::u16string_view name);
FoundEntry *CreateCategoryFolder(FoundTreeFeed &feed, quint8 code, quint32 id);

// --- Found files of the readers ----------------------------------------------------

// A folder record for AddFolderEntry: id, parent and fsKind, unchecked.
FoundEntry FolderRecord(quint32 id, quint32 parentId, quint8 fsKind);
// The same with its entry flags and its four time words.
FoundEntry FolderRecord(quint32 id, quint32 parentId, quint8 fsKind, quint8 entryFlags, quint32 createdLow,
                        quint32 createdHigh, quint32 modifiedLow, quint32 modifiedHigh);

// A reader's heap copy of a found file, not yet in the list: the caller's
// fields with their own zero-terminated name, without links, item, forks or
// extent (extentKind is kept). Null when an allocation fails. (Readers file
// their files through a FoundFileDraft instead; a list built by hand may
// hold such heap records: the model frees them with the rest.)
FoundEntry *NewFoundFileRecord(const FoundEntry &record, std::u16string_view name);

// A reader's found file before it is filed: the reader's fields without
// links, name, item or blocks (extentKind is kept). The heap blocks (new)
// the reader hangs at record.forks and record.extent are the draft's until
// FileFoundRecord passes them to the model (the forks block as a copy in the
// model's pool); a draft that is not filed frees them.
struct FoundFileDraft
{
    explicit FoundFileDraft(const FoundEntry &fields);
    ~FoundFileDraft();
    FoundFileDraft(const FoundFileDraft &) = delete;
    FoundFileDraft &operator=(const FoundFileDraft &) = delete;

    FoundEntry record;
};

// Files a reader's found file under the model mutex: a record of the
// model's pool with the draft's fields and blocks and `name` (units before
// the first zero, at most 255) right behind it, appended to the list,
// counted as a file and an entry with its size (the first file restarts the
// phase timer) and indexed by id and raw key; then `attachParent` settles
// its parent (sets parentAttached, may move parentId) and an attached record
// is indexed under its parent. The result is the model's record (the
// model's until it is cleared); null when memory runs out (nothing filed,
// the blocks stay the draft's).
FoundEntry *FileFoundRecord(FoundFileDraft &draft, std::u16string_view name,
                            const std::function<void(FoundEntry &)> &attachParent);

// A reader's found file filed under its own parent: the record's fields
// with its name and a copy of its extent block, filed with parentAttached
// set. Null (nothing filed) when an allocation fails.
FoundEntry *FileAttachedFoundRecord(const FoundEntry &record, std::u16string_view name);

// A record of the model's pool (the caller holds the model mutex and files
// it at once: the pool gives no piece back before the model is cleared) with
// the record's fields, its name (as FileFoundRecord cuts it) right behind it
// and copies of its blocks (the forks block in the pool, the extent block a
// heap block); no links or item. Null when memory runs out.
FoundEntry *NewPooledFoundRecord(const FoundEntry &record, std::u16string_view name);

// Appends the record to the found list (the caller holds the model mutex).
void AppendToFoundList(FoundEntry *e);

// --- Helpers ------------------------------------------------------------------

// The units of a QString (valid while the string lives unchanged).
std::u16string_view NameView(const QString &name);

// A zero-terminated heap copy of the name (new[]); null when out of memory.
char16_t *NewNameBuffer(std::u16string_view name);
char16_t *NewNameBuffer(const QString &name);

// Gives a record of the model `name` (a NewNameBuffer copy) in place of
// its own, which is freed unless it lives in the model's pool. The caller
// holds the model mutex.
void ReplaceEntryName(FoundEntry *e, char16_t *name);
// Gives a record of the model a copy of `name` (units before the first
// zero, at most 255) from the model's pool in place of its own, which is
// freed unless it lives in the pool (a pooled one stays unused until the
// model is cleared); false, the name unchanged, when memory runs out. The
// caller holds the model mutex.
bool RenameFoundEntry(FoundEntry *e, std::u16string_view name);
// Gives a record of the model a forks block of `raw` (168 bytes) from the
// model's pool in place of its own, which is freed unless it lives in the
// pool; false, the block unchanged, when memory runs out. The caller holds
// the model mutex.
bool ReplaceEntryForks(FoundEntry *e, const quint8 raw[FoundEntryForks::kBytes]);

// One more entry under the folder in the per-folder count list.
void CountEntryUnderParent(quint32 folderId);

// UTF-16 units before the first zero unit, at most 255 (0 for no name). The
// pointer form reads at most 256 units.
int GetEntryNameLength(const char16_t *name);
int GetEntryNameLength(std::u16string_view name);

// Parent id of the newest record of `id`; 0 when absent.
quint32 GetParentIdOf(quint32 id);

// The name's extension (after its last '.', name read up to 255 units),
// upper-cased, equals an entry of GlobalApp::SelectedExtList.
bool IsKnownDocumentExtension(std::u16string_view name);

// --- Category folders of signature scans ---------------------------------------

constexpr quint32 kCategoryPhotos = 0x801E7D49;
constexpr quint32 kCategoryAudio = 0x801E7D4A;
constexpr quint32 kCategoryVideo = 0x801E7D4B;
constexpr quint32 kCategoryDocument = 0x801E7D4C;
constexpr quint32 kCategoryText = 0x801E7D4D; // code 7
constexpr quint32 kCategoryArchive = 0x801E7D4E;
constexpr quint32 kCategoryApplication = 0x801E7D4F;
constexpr quint32 kCategoryOthers = 0x801E7D50;

// ScanCategoryCode of a category folder id; 0 for any other id.
quint8 CategoryCodeOfFolder(quint32 folderId);
bool IsCategoryFolderId(quint32 id);
// Translated caption of a ScanCategoryCode (empty outside 1 to 8).
QString CategoryCaption(quint8 code);

// --- Whole model ----------------------------------------------------------------

// Frees every record with its name and blocks (the pooled ones of a load
// with the pool) and the count list, empties the indexes (the File Type
// view's too) and zeroes the counters (the page's clean-up).
void ClearFoundModel();
// The same, reporting the records freed so far before the first record and
// every 50th (the page lets its wait dialog repaint there). The model is
// empty before the first report.
void ClearFoundModel(const std::function<void(quint64 freed)> &progress);
