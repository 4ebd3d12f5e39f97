/*
 * Files found files into a view of three levels below its top item: category folder, extension
 * folder, file. FileEntryByTypeLocked does the work: it derives the extension, looks for a folder
 * already made for it, and otherwise creates the top item, the category and the extension folder
 * in that order, posting a tree request for each. Two shortcuts skip most of this for repeated
 * extensions, one by the extension as written and one by a number noted earlier. The state lives
 * in gApp and the feed under gApp.FoundModelMutex; functions named Locked need it held, and most
 * have a twin that takes it.
 */
#include "model/FileTypeView.h"

#include "core/GlobalApp.h"
#include "model/FileTypeTables.h"
#include "model/FoundModel.h"
#include "model/OpticalDiscNodes.h"

#include <QCoreApplication>
#include <QHash>
#include <QMutexLocker>

#include <cstring>
#include <new>

namespace {

// Folder texts and names of the view are at most this many units.
constexpr int kFolderTextUnits = 259; // a 260-unit buffer with its terminator

void IndexUnderTypeParent(FoundEntry *e)
{
    // The id and typeParentId must be final before this call, since they are the keys. When the id
    // index hands back a node number, the parent index is filled through it; 0 means there is
    // none, and the id itself is used.
    if (const quint32 node = gApp.FoundIdIndex.insert(e->id, e))
        gApp.FoundParentIndex.insertForNode(node, e->typeParentId);
    else
        gApp.FoundParentIndex.insert(e->id, e->typeParentId);
    gApp.FoundChildrenIndex.insert(e->typeParentId, e);
}

// The category folder of this scan's view, decided from the model.
FoundEntry *CategoryEntryOf(quint32 categoryId)
{
    // Several entries can share one id, so the whole run with this key is walked, and only a
    // folder marked as category level is accepted.
    for (auto it = gApp.FoundIdIndex.constFind(categoryId);
         it != gApp.FoundIdIndex.cend() && it.key() == categoryId; ++it)
        if (it.value()->typeState == kTypeLevelCategory && IsFolderEntry(*it.value()))
            return it.value();
    return nullptr;
}

TreeItemRequest TypeFolderRequest(FoundTreeNode *node, const FoundEntry &e, quint8 level, quint32 parentId,
                                  const QString &caption)
{
    // The caption is passed apart from the entry because the entry's own name can be missing when
    // its copy failed; the tree still gets the text.
    TreeItemRequest r;
    r.kind = TreeItemRequest::TypeFolder;
    r.node = node;
    r.id = e.id;
    r.parentId = parentId;
    r.parentColumn = parentId;
    r.caption = caption;
    r.fsKind = e.fsKind;
    r.deleted = IsDeletedEntry(e);
    r.level = level;
    r.fontColumns = 3;
    r.tree = 2;
    return r;
}

// Makes the folder without looking for an existing one; AddTypeTreeFolderEntryLocked asks
// CategoryEntryOf first, and other callers have to know that the category is new. Null when out of
// memory, with nothing indexed or posted.
FoundEntry *AddTypeCategoryFolderLocked(FoundTreeFeed &page, quint8 kindValue, quint32 categoryId,
                                        quint8 kindCode)
{
    const quint32 rootId = TypeViewRootId(kindCode);
    const QString caption = TypeCategoryCaption(categoryId);
    auto *e = new (std::nothrow) FoundEntry{};
    if (!e)
        return nullptr;
    e->id = categoryId;
    e->typeParentId = rootId;
    e->typeMark = kMarkUnchecked;
    e->typeState = kTypeLevelCategory;
    e->attributes = kAttrFolder;
    e->fsKind = kindValue;
    e->name = NewNameBuffer(caption);
    e->treeItem = page.NewNode();
    AppendToFoundList(e);
    IndexUnderTypeParent(e);
    page.Post(TypeFolderRequest(e->treeItem, *e, kTypeLevelCategory, rootId, caption));
    return e;
}

// Makes a folder from `entry`, which serves as a pattern and is not kept itself. Null when the
// pattern is no folder or memory runs out; a category made on the way stays in that case.
FoundEntry *AddTypeTreeFolderEntryLocked(FoundTreeFeed &page, const FoundEntry &entry,
                                         std::u16string_view name, quint8 kindCode)
{
    if (!IsFolderEntry(entry))
        return nullptr;
    // A parent that is no category of the view goes to "Others", and the
    // folder is indexed there too, so that the category's pane lists it.
    const quint32 categoryId = IsTypeCategoryId(entry.typeParentId) ? entry.typeParentId : kTypeCategoryOthers;
    // The category comes first so that its tree request is posted before that of the folder below
    // it.
    if (!CategoryEntryOf(categoryId))
        AddTypeCategoryFolderLocked(page, entry.category, categoryId, kindCode);

    // The view need not be zero-terminated, so the count stops at its end, at the unit limit or at
    // a zero unit, whichever comes first. A name of 253 units is shown whole, one of 254 blank.
    size_t units = 0;
    while (units < name.size() && units < size_t(kMaxEntryNameUnits) && name[units] != 0)
        ++units;
    // Names of 254 units and more are shown empty.
    if (units >= 254)
        units = 0;
    const QString caption = QString::fromUtf16(name.data(), int(units));

    auto *e = new (std::nothrow) FoundEntry;
    if (!e)
        return nullptr;
    // A raw copy of every field, pointers included. Those for the forks, the extent, the name and
    // the tree item are replaced below; otherwise the new entry would share them with the pattern.
    std::memcpy(static_cast<void *>(e), &entry, sizeof(FoundEntry));
    e->typeParentId = categoryId;
    e->forks = nullptr;
    e->extent = nullptr;
    e->name = NewNameBuffer(caption); // kept without a name when the copy fails
    e->treeItem = page.NewNode();
    AppendToFoundList(e);
    IndexUnderTypeParent(e);
    page.Post(TypeFolderRequest(e->treeItem, *e, kTypeLevelExtension, categoryId, caption));
    return e;
}

FoundTreeNode *CreateDiscTypeTreeRootLocked(FoundTreeFeed &page)
{
    const QString caption = DiscCaption(gApp.ScannedOpticalDrive);
    FoundEntry rootValues{};
    // The first entry of the found list doubles as the disc's top item and is overwritten in
    // place. With an empty list the request goes out with id 0 and only the caption filled in.
    if (FoundEntry *head = gApp.FoundListHead) {
        if (char16_t *name = NewNameBuffer(caption)) {
            ReplaceEntryName(head, name);
        }
        head->attributes = kAttrFolder;
        head->id = 1;
        head->parentId = 0;
        head->entryFlags |= kEntryRemnantOrSignature;
        head->treeMark = kMarkUnchecked;
        head->fsKind = FsOpticalNode;
        // Copied after the changes above, so the request carries the new id and file-system kind.
        rootValues = *head;
    }
    FoundTreeNode *node = page.NewNode();
    TreeItemRequest r;
    r.kind = TreeItemRequest::RootItem;
    r.rootStyle = RootItemStyle::FileTypeTree;
    r.tree = 2;
    r.node = node;
    r.id = rootValues.id;
    r.parentColumn = rootValues.typeParentId;
    r.caption = caption;
    r.fsKind = rootValues.fsKind;
    r.fontColumns = 2;
    page.Post(std::move(r));
    gApp.CurrentParentItem = node;
    if (gApp.DeepScanFlag)
        gApp.ListingNoticeShown = 1;
    return node;
}

// `units` without the white space at either end, as QString::trimmed()
// leaves them.
std::u16string_view TrimmedUnits(std::u16string_view units)
{
    size_t begin = 0;
    size_t end = units.size();
    // Works on a view and copies nothing; the result points into the caller's text. "  a.b " moves
    // begin to 2 and end to 5 and leaves "a.b". Text of white space alone ends with begin equal to
    // end, an empty view.
    while (begin < end && QChar(units[begin]).isSpace())
        ++begin;
    while (end > begin && QChar(units[end - 1]).isSpace())
        --end;
    return units.substr(begin, end - begin);
}

// The extension of a trimmed name as it is written: what follows its last
// dot, trimmed (empty without one). FileTypeExtensionOf() is this
// upper-cased.
std::u16string_view WrittenExtension(std::u16string_view trimmed)
{
    const size_t dot = trimmed.rfind(u'.');
    // The npos test is needed: npos + 1 wraps to 0, and a name without a dot would become its own
    // extension. The case is kept, so "x.Jpg" gives "Jpg".
    return dot == std::u16string_view::npos ? std::u16string_view() : TrimmedUnits(trimmed.substr(dot + 1));
}

bool DefaultSelected(std::u16string_view name)
{
    return IsKnownDocumentExtension(name);
}

// A file of an extension filed before goes where that one went.
void FileUnderKnownLocked(const ExtensionFolderList::Known &known, FoundEntry *entry)
{
    // Must leave the same marks, file list entry and counts as the long way does for an existing
    // folder. The category and extension indexes are not touched, because the filing that produced
    // `known` has already filled them.
    entry->typeState = kTypeLevelFile;
    entry->typeParentId = known.record->extensionFolderId;
    entry->typeMark = kMarkUnchecked;
    gApp.TypeFiledFiles.append(known.extensionId, entry);
    ++gApp.TypeFiledFileCount;
    ++known.record->count;
}

// The innermost FilingByNumber scope of this thread, or null outside any.
thread_local FilingByNumber *tFilingByNumber = nullptr;

} // namespace

std::u16string_view WrittenExtensionOfName(std::u16string_view name)
{
    return WrittenExtension(TrimmedUnits(name));
}

FilingByNumber::FilingByNumber(NumberedExtensions &numbers, const FoundEntry *entry, quint16 number,
                               const void *filer)
    : m_filing(numbers.At(number)), m_entry(entry), m_filer(filer), m_before(tFilingByNumber)
{
    // Scopes nest: each remembers the one before it and the destructor puts that back, so they
    // have to end in reverse order on the thread that made them.
    tFilingByNumber = this;
}

FilingByNumber::~FilingByNumber()
{
    tFilingByNumber = m_before;
}

FilingByNumber *FilingByNumber::For(const FoundEntry *entry)
{
    FilingByNumber *scope = tFilingByNumber;
    // The entry is compared so that filing some other entry inside the scope does not write its
    // result to this number.
    return scope && scope->m_entry == entry && scope->m_filing ? scope : nullptr;
}

bool FileByNumberLocked(NumberedExtensions &numbers, quint16 number, FoundEntry *entry, const void *filer)
{
    const NumberedExtensions::Filing *filing = numbers.At(number);
    // The order of the tests matters. `known` points into an extension folder list, and its fields
    // may be read only after ChangeCount has shown that no list was emptied since the note was
    // taken. A false result changes nothing, and the caller files the entry the usual way. Scans
    // limited by category are refused because their filter has to see the name.
    if (!entry || !filing || !filing->known || filing->filer != filer
        || filing->listsChanged != ExtensionFolderList::ChangeCount()
        || filing->generation != gApp.TypeViewGeneration || !gApp.TypeTreeRootCreated || !gApp.ScanInfoLoadActive
        || filing->known->contextNoted != filing->context || IsScanLimitedByCategory())
        return false;
    FileUnderKnownLocked(*filing->known, entry);
    return true;
}

quint32 TypeViewRootId(quint8 kindCode)
{
    switch (kindCode) {
    case 1: case 3: case 4: case 5: return 1;
    case 2: case 8: return 5;
    case 6: case 7: case 9: return 2;
    default: return 0;
    }
}

bool IsScanLimitedByCategory()
{
    return CategoryFilterActive(gApp.ScanCategoryFlags);
}

// Returns true once the entry is filed, false for a null entry or one the category filter rejects.
// The caller holds gApp.FoundModelMutex.
bool FileEntryByTypeLocked(FoundTreeFeed &page, ExtensionFolderList &folders, FoundEntry *entry,
                           quint8 kindCode, TypeNameFilter selected, const char *context)
{
    if (!entry)
        return false;
    // Has to come before any lookup in `folders`: records from an earlier generation stand for
    // folders that are no longer in the view.
    folders.StartFiling(gApp.TypeViewGeneration);
    // What the filing of a numbered file comes to is noted for its number
    // (nothing when it is not filed or not noted in `folders`).
    FilingByNumber *byNumber = FilingByNumber::For(entry);
    // Cleared at the start, so that a return without a new note leaves the number unusable for
    // FileByNumberLocked instead of keeping an old result.
    if (byNumber)
        byNumber->filing()->known = nullptr;
    // Stores the list change count and the generation next to the result; FileByNumberLocked
    // compares both before it uses the pointer.
    const auto noteNumbered = [&](const ExtensionFolderList::Known *known) {
        if (byNumber && known) {
            NumberedExtensions::Filing &filing = *byNumber->filing();
            filing.filer = byNumber->filer();
            filing.context = context;
            filing.listsChanged = ExtensionFolderList::ChangeCount();
            filing.generation = gApp.TypeViewGeneration;
            filing.known = known;
        }
    };

    // 1. The stored name (at most 255 units), trimmed.
    const int units = GetEntryNameLength(entry->name);
    const std::u16string_view trimmed = TrimmedUnits(std::u16string_view(entry->name, size_t(units)));

    // 2. A scan limited to chosen categories files selected extensions only.
    if (IsScanLimitedByCategory() && !(selected ? selected : DefaultSelected)(trimmed))
        return false;

    // Spellings are noted one by one: "jpg" and "JPG" have separate notes that lead to the same
    // folder record. No extension is the empty spelling, and as its folder text is translated, the
    // context is part of the lookup.
    const std::u16string_view written = WrittenExtension(trimmed);
    if (const ExtensionFolderList::Known *known = folders.FindKnown(written, context)) {
        noteNumbered(known);
        FileUnderKnownLocked(*known, entry);
        return true;
    }
    const QString name = QString::fromUtf16(trimmed.data(), int(trimmed.size()));

    // 3. Folder text: the upper-cased extension or "NO EXTENSION FILES".
    const QString extension = FileTypeExtensionOf(name);
    QString folderText = extension.isEmpty() ? QCoreApplication::translate(context, "NO EXTENSION FILES")
                                             : extension;
    // Cut after upper-casing, which can lengthen a text ("ß" becomes "SS"); a translated caption
    // has no fixed length either.
    folderText.truncate(kFolderTextUnits);

    // 4. The two ids (never 0), from the one extension both lookups derive.
    const quint32 extensionId = FileTypeExtensionIdOfExtensionLocked(page, extension);
    const quint32 categoryId = FileTypeCategoryIdOfExtension(extension);

    // 5. The entry is filed.
    entry->typeState = kTypeLevelFile;
    entry->typeParentId = extensionId;
    entry->typeMark = kMarkUnchecked;

    // 8. An existing folder of the same text takes the file. Its id went
    // into GlobalApp::TypeExtensionIdList when the folder was made, and the
    // list is only emptied together with the owners' folder records, so
    // the list (a linear search) is consulted only for new folders.
    const QString key = folderText.left(kMaxEntryNameUnits);
    ExtensionFolderRecord *record = folders.Find(key);

    // 6, 7. The view's indexes.
    if (!record && !gApp.TypeExtensionIdList.contains(int(extensionId))) {
        gApp.TypeExtensionIdList.append(int(extensionId));
        gApp.TypeCategoryExtensions.insert(categoryId, extensionId);
    }
    gApp.TypeCategorySet.insert(categoryId, categoryId);
    // The view's list of an extension folder's files (TypeFolderFiles reads
    // it back).
    gApp.TypeFiledFiles.append(extensionId, entry);
    ++gApp.TypeFiledFileCount;

    if (record) {
        entry->typeParentId = record->extensionFolderId;
        // The file that made the folder is not counted: three JPG files leave the count at 2. This
        // point is reached for a new spelling of a known extension, or for one that was not noted.
        ++record->count;
        noteNumbered(folders.NoteKnown(written, extensionId, record, context));
        return true;
    }

    // 9. Otherwise the folder is made, after the view's top item when this
    // is the scan's first filing.
    if (gApp.TypeTreeRootCreated == 0) {
        // The top item has to be posted before the folders below it. For a first file "a.JPG" the
        // requests go out as top item, Photos, then JPG with id 2147490445 under 2148481801.
        ++gApp.FoundEntryCount;
        gApp.TypeTreeRootCreated = 1;
        if (kindCode == kTypeKindOpticalDisc)
            CreateDiscTypeTreeRootLocked(page);
        else
            CreateFileTypeTreeRootLocked(page);
    }
    noteNumbered(
        folders.NoteKnown(written, extensionId, folders.Add(key, extensionId, categoryId, entry->fsKind), context));
    // A pattern on the stack; AddTypeTreeFolderEntryLocked copies it and gets the name separately,
    // so its pointers stay null.
    FoundEntry folder{};
    folder.attributes = kAttrFolder;
    folder.id = extensionId;
    folder.typeParentId = categoryId;
    folder.typeMark = kMarkUnchecked;
    folder.typeState = kTypeLevelExtension;
    folder.fsKind = entry->fsKind;
    ++gApp.FoundEntryCount;
    ++gApp.FoundFolderCount;
    AddTypeTreeFolderEntryLocked(
        page, folder,
        std::u16string_view(reinterpret_cast<const char16_t *>(folderText.utf16()), size_t(folderText.size())),
        kindCode);
    return true;
}

namespace {
// True while this thread has declared that it already holds gApp.FoundModelMutex. Other threads
// are not affected.
thread_local bool tModelHeldForFiling = false;
} // namespace

// Takes no lock itself. Create it after locking the mutex and let it end before unlocking; the
// former value is restored, so scopes can nest.
FilingWithModelHeld::FilingWithModelHeld() : m_before(tModelHeldForFiling)
{
    tModelHeldForFiling = true;
}

FilingWithModelHeld::~FilingWithModelHeld()
{
    tModelHeldForFiling = m_before;
}

bool FilingWithModelHeld::Here()
{
    return tModelHeldForFiling;
}

bool FileEntryByType(FoundTreeFeed &page, ExtensionFolderList &folders, FoundEntry *entry, quint8 kindCode,
                     TypeNameFilter selected, const char *context)
{
    // Locking again on a thread that holds a non-recursive mutex would block it for good, so a
    // declared holder goes straight to the Locked form.
    if (FilingWithModelHeld::Here())
        return FileEntryByTypeLocked(page, folders, entry, kindCode, selected, context);
    QMutexLocker lock(&gApp.FoundModelMutex);
    return FileEntryByTypeLocked(page, folders, entry, kindCode, selected, context);
}

bool GroupNoExtensionFiles(FoundTreeFeed &page, FoundEntry *entry)
{
    // Files an entry of any extension, in the disc's own folder list and with the default filter
    // and context.
    return FileEntryByType(page, page.DiscExtensionFolders, entry, kTypeKindOpticalDisc);
}

FoundEntry *AddTypeTreeFolderEntry(FoundTreeFeed &page, const FoundEntry &entry, std::u16string_view name,
                                   quint8 kindCode)
{
    QMutexLocker lock(&gApp.FoundModelMutex);
    return AddTypeTreeFolderEntryLocked(page, entry, name, kindCode);
}

FoundEntry *AddTypeCategoryFolder(FoundTreeFeed &page, quint8 kindValue, quint32 categoryId, quint8 kindCode)
{
    QMutexLocker lock(&gApp.FoundModelMutex);
    return AddTypeCategoryFolderLocked(page, kindValue, categoryId, kindCode);
}

FoundTreeNode *CreateDiscTypeTreeRoot(FoundTreeFeed &page)
{
    QMutexLocker lock(&gApp.FoundModelMutex);
    return CreateDiscTypeTreeRootLocked(page);
}

void SetLoadFileTypeFiler(quint8 kind, FoundTreeFeed &page, ExtensionFolderList &folders)
{
    if (kind >= gApp.LoadFileTypeFilers.size())
        return;
    // The stored function keeps references to `page` and `folders`, so both must outlive it or the
    // slot must be replaced first. `kind` selects the slot and is also the kind code used for
    // filing.
    gApp.LoadFileTypeFilers[kind] = [&page, &folders, kind](FoundEntry *entry) {
        FileEntryByType(page, folders, entry, kind);
    };
}

void ResetFileTypeIds(FoundTreeFeed &page)
{
    QMutexLocker lock(&gApp.FoundModelMutex);
    // Only the counter goes back. Extensions in RuntimeExtensionIds keep their ids until
    // ClearFileTypeView empties that hash; without this, 2099999999 would be handed out a second
    // time.
    page.NextExtensionId = kRuntimeExtensionIdStart;
}

void ClearFileTypeView(FoundTreeFeed &page)
{
    QMutexLocker lock(&gApp.FoundModelMutex);
    page.DiscExtensionFolders.Clear();
    gApp.RuntimeExtensionIds.clear();
    gApp.TypeExtensionIdList.clear();
    gApp.TypeCategoryExtensions.clear();
    gApp.TypeCategorySet.clear();
    // Only the disc's folder list can be emptied directly here. The lists of other owners notice
    // the new generation in StartFiling and empty themselves at their next filing.
    ++gApp.TypeViewGeneration;
    gApp.TypeFiledFileCount = 0;
    gApp.TypeTreeRootCreated = 0;
}

QList<FoundEntry *> TypeFolderFiles(quint32 folderId)
{
    QList<FoundEntry *> files;
    gApp.TypeFiledFiles.forEachNewestFirst(folderId, [folderId, &files](FoundEntry *e) {
        // The list holds what was appended at filing time, so each entry is checked again: it must
        // still be a file of the view and still belong to this folder.
        if (e && e->typeState == kTypeLevelFile && e->typeParentId == folderId)
            files.append(e);
        return true;
    });
    return files;
}

bool IsStoredInScanInfo(const FoundEntry &entry)
{
    // Folders made for this view have a parent other than 0, a category id or a top item id of 1,
    // 2 or 5 for kind codes 1 to 9, and are left out. Files and folders without a type parent are
    // kept.
    return !IsFolderEntry(entry) || entry.typeParentId == 0;
}
