/*
 * Builds the optical-disc branch of the found model: a disc root, numbered session, track and
 * file-system nodes below it, and the folders and files found on the disc. New records are linked
 * into the found list and entered in the three id and parent indexes under the model mutex, while
 * their tree items are only requested through the feed. The counters on the feed tie the levels
 * together: the root resets them, and a new node hangs under the latest node of the level above,
 * so nodes must arrive in disc order. A separate pass over the whole list requests items for
 * entries that still lack one.
 */
#include "model/OpticalDiscNodes.h"

#include "core/GlobalApp.h"
#include "model/FileTypeView.h"
#include "model/FoundModel.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QSet>

#include <cstring>
#include <new>

namespace {

// Qt looks a translation up by context and text together, so under another context these captions
// would appear untranslated.
QString PageTr(const char *text)
{
    return QCoreApplication::translate("ScanResultPageWdgt", text);
}

// Units before the first zero, at most 255.
QString EntryText(std::u16string_view name)
{
    return QString::fromUtf16(name.data(), GetEntryNameLength(name));
}

// The caller holds the model mutex. The id and parent id must be final here, because they are the
// keys; a later move has to update the indexes as well, as AddAudioTrackItem does.
void RegisterInIndexes(FoundEntry *e)
{
    gApp.FoundIdIndex.insert(e->id, e);
    gApp.FoundParentIndex.insert(e->id, e->parentId);
    gApp.FoundChildrenIndex.insert(e->parentId, e);
}

// The item of the first folder-tree folder of `id` (the oldest record that
// has one; folders of the File Type view are not in the folder tree).
FoundTreeNode *FirstFolderNodeOf(quint32 id)
{
    FoundTreeNode *found = nullptr;
    // Equal keys lie next to each other, so the walk ends at the first other key. It does not stop
    // at a match: each later match is an older record and replaces the result.
    for (auto it = gApp.FoundIdIndex.constFind(id); it != gApp.FoundIdIndex.cend() && it.key() == id; ++it) {
        const FoundEntry *r = it.value();
        if (r->treeItem && IsFolderEntry(*r) && r->typeState != kTypeLevelCategory
            && r->typeState != kTypeLevelExtension)
            found = r->treeItem; // values come newest first
    }
    return found;
}

TreeItemRequest DiscItemRequest(FoundTreeNode *node, FoundTreeNode *parent, const FoundEntry &e,
                                const QString &caption, quint8 fsKindColumn, const QString &icon)
{
    TreeItemRequest r;
    r.kind = TreeItemRequest::FolderItem;
    r.node = node;
    r.parent = parent;
    r.id = e.id;
    r.parentColumn = e.parentId;
    r.caption = caption;
    r.fsKind = fsKindColumn;
    r.deleted = IsDeletedEntry(e);
    r.fontColumns = 3;
    r.iconGiven = true;
    r.icon = icon;
    return r;
}

// An entry with one of these bits gets its parent's item looked up; a plain file does not.
constexpr quint8 kParentLookupBits = kAttrFolder | kAttrAudioTrack | kAttrAudioTrackAlt;

} // namespace

// A drive named "D:" with the label " MUSIC " gives "D: Drive-MUSIC" when untranslated. The label
// is ignored when there is no medium or the two low status bits are zero, and a label of spaces
// alone adds no dash.
QString DiscCaption(const OpticalDriveRecord *drive)
{
    if (!drive)
        return QString();
    QString caption = drive->DeviceName + QLatin1Char(' ') + PageTr("Drive");
    const QString medium = (drive->NoMedia != 0 || (drive->DiscStatus & 0x03) == 0) ? PageTr("Blank Media")
                                                                                   : drive->VolumeLabel.trimmed();
    if (!medium.isEmpty())
        caption += QLatin1Char('-') + medium;
    caption.truncate(kMaxEntryNameUnits);
    return caption;
}

// The id ranges mirror the feed's counters, which are raised before use: sessions start at 2,
// tracks at 101 and file-system nodes at 201. Ids between the ranges, such as 100 or 200, get no
// icon.
QString OpticalNodeIcon(const FoundEntry &e)
{
    const quint32 id = e.id;
    if (id == 1)
        return QStringLiteral(":/images/CDDVD/cdroot.png");
    if (id >= 2 && id <= 99)
        return QStringLiteral(":/images/CDDVD/session.png");
    if (id >= 101 && id <= 199)
        return QStringLiteral(":/images/CDDVD/track.png");
    if (id >= 201 && id <= 499) {
        switch (OpticalNodeKindOf(e)) {
        case OpticalBoot: return QStringLiteral(":/images/CDDVD/boot.png");
        case OpticalIso9660: return QStringLiteral(":/images/CDDVD/iso.png");
        case OpticalJoliet: return QStringLiteral(":/images/CDDVD/jol.png");
        case OpticalUdf: return QStringLiteral(":/images/CDDVD/udf.png");
        case OpticalRockRidgeOrLostIso: return QStringLiteral(":/images/CDDVD/hfs.png");
        default: return QString();
        }
    }
    if (id >= 500) {
        // The attributes are compared as a number, so a higher bit alone also selects the audio
        // icon.
        if (e.attributes >= kAttrAudioTrack)
            return QStringLiteral(":/images/CDDVD/audiotrack.png");
        return IsDeletedEntry(e) ? QStringLiteral(":/images/Resources/img_FolderDeleted.png")
                                 : QStringLiteral(":/images/Resources/img_Folder.png");
    }
    return QString();
}

FoundEntry *CreateDiscRootItem(FoundTreeFeed &page)
{
    const QString caption = DiscCaption(gApp.ScannedOpticalDrive);
    auto *root = new (std::nothrow) FoundEntry{};
    char16_t *name = root ? NewNameBuffer(caption) : nullptr;
    // One test covers both failed allocations, and nothing in the model has been touched yet.
    if (!name) {
        delete root;
        return nullptr;
    }
    root->name = name;
    root->attributes = kAttrFolder;
    root->id = 1;
    root->parentId = 0;
    root->entryFlags = kEntryRemnantOrSignature;
    root->treeMark = kMarkChecked;
    root->fsKind = FsOpticalNode;

    QMutexLocker lock(&gApp.FoundModelMutex);
    page.DiscSessionCounter = 1;
    page.DiscTrackCounter = 100;
    page.DiscNodeCounter = 200;
    // A list this root replaces stays owned (its records are still indexed)
    // until the model is cleared.
    if (gApp.FoundListHead)
        gApp.FoundRetiredLists.push_back(gApp.FoundListHead);
    gApp.FoundListHead = gApp.FoundListTail = root;

    root->treeItem = page.NewNode();
    TreeItemRequest r;
    r.kind = TreeItemRequest::RootItem;
    r.rootStyle = RootItemStyle::DiscRoot;
    r.tree = 1;
    r.node = root->treeItem;
    r.id = 1;
    r.parentColumn = 0;
    r.caption = caption;
    r.fsKind = FsOpticalNode;
    r.fontColumns = 2;
    r.iconGiven = true;
    r.icon = OpticalNodeIcon(*root);
    page.Post(std::move(r));
    gApp.CurrentDiscItem = root->treeItem;
    // An existing folder root is kept, since these fields describe the tree's first top-level
    // item.
    if (!page.FolderRootNode) {
        page.FolderRootNode = root->treeItem;
        page.FolderRootId = 1;
    }
    gApp.FoundIdIndex.insert(root->id, root);
    gApp.FoundChildrenIndex.insert(0, root);
    gApp.FoundParentIndex.insert(root->id, 0);
    return root;
}

// Writes the new id and parent id into the caller's record too. After a fresh root, the first
// session gets id 2 under 1, the first track 101 under 2 and the first file system 201 under 101;
// a second session becomes 3 and the next track 102 under it. The number only appears in the
// caption.
FoundEntry *AddDiscTrackItem(FoundTreeFeed &page, FoundEntry &record, quint8 nodeKind, quint8 number,
                             std::u16string_view name)
{
    record.treeMark = kMarkUnchecked;
    QMutexLocker lock(&gApp.FoundModelMutex);
    QString caption;
    switch (nodeKind) {
    case kDiscNodeSession:
        caption = PageTr("Session") + QLatin1Char(' ') + QString::number(number);
        record.id = ++page.DiscSessionCounter;
        record.parentId = 1;
        break;
    case kDiscNodeTrack:
        caption = PageTr("Track") + QLatin1Char(' ') + QString::number(number);
        record.id = ++page.DiscTrackCounter;
        record.parentId = page.DiscSessionCounter;
        break;
    case kDiscNodeFileSystem:
        caption = EntryText(name);
        record.id = ++page.DiscNodeCounter;
        record.parentId = page.DiscTrackCounter;
        break;
    default:
        break;
    }

    // The pool record is a copy, so the ids must be set before this call.
    FoundEntry *e = NewPooledFoundRecord(record, NameView(caption));
    if (!e)
        return nullptr;
    // Without a parent item no request is posted, but the record is still filed.
    if (IsFolderEntry(record)) {
        if (FoundTreeNode *parent = FirstFolderNodeOf(record.parentId)) {
            e->treeItem = page.NewNode();
            page.Post(DiscItemRequest(e->treeItem, parent, *e, caption, e->fsKind, OpticalNodeIcon(*e)));
        }
    }
    AppendToFoundList(e);
    RegisterInIndexes(e);
    return e;
}

// Null means either that the category filter dropped the file or that memory ran out. Folders pass
// the filter whatever their name.
FoundEntry *AddDiscSessionItem(FoundTreeFeed &page, FoundEntry &record, std::u16string_view name)
{
    QMutexLocker lock(&gApp.FoundModelMutex);
    const bool folder = IsFolderEntry(record);
    if (!folder && IsScanLimitedByCategory() && !IsKnownDocumentExtension(name)) {
        // The reader counted the file when it found it.
        gApp.FoundTotalBytes -= qMin(gApp.FoundTotalBytes, record.size);
        if (gApp.FoundFileCount)
            --gApp.FoundFileCount;
        return nullptr;
    }
    record.treeMark = kMarkUnchecked;
    FoundTreeNode *parent = (record.attributes & kParentLookupBits) ? FirstFolderNodeOf(record.parentId) : nullptr;
    const QString shown = EntryText(name);

    FoundEntry *e = NewPooledFoundRecord(record, NameView(shown));
    if (!e)
        return nullptr;
    if (folder && parent) {
        const quint8 rootKind = gApp.FoundListHead ? gApp.FoundListHead->fsKind : 0;
        e->treeItem = page.NewNode();
        page.Post(DiscItemRequest(e->treeItem, parent, *e, shown, rootKind, OpticalNodeIcon(*e)));
    } else {
        // An audio track shares its parent's item. A plain file, or a folder whose parent has no
        // item, gets null.
        e->treeItem = parent;
    }
    AppendToFoundList(e);
    // Hands the new record back through the caller's own copy; the filed record's links are not
    // affected.
    record.prev = e;
    e->parentAttached = 1;
    RegisterInIndexes(e);
    FileEntryByTypeLocked(page, page.DiscExtensionFolders, e, kTypeKindOpticalDisc);
    return e;
}

void AddAudioTrackItem(FoundTreeFeed &page, bool repair)
{
    QMutexLocker lock(&gApp.FoundModelMutex);
    // The disc root and its first session, track and node come first.
    FoundEntry *start = gApp.FoundListHead;
    // With fewer than five records start ends up null and the repair is skipped.
    for (int i = 0; i < 4 && start; ++i)
        start = start->next;

    if (repair && start) {
        // The ids are collected in full first, so a parent that stands later in the list still
        // counts as present.
        QSet<quint32> ids;
        for (FoundEntry *e = start; e; e = e->next)
            ids.insert(e->id);
        for (FoundEntry *e = start; e; e = e->next) {
            if (OpticalNodeKindOf(*e) != OpticalHfsOrLostJoliet || ids.contains(e->parentId) || e->parentId < 200)
                continue;
            // The indexes follow the move, so the node lists its new child.
            gApp.FoundChildrenIndex.remove(e->parentId, e);
            gApp.FoundParentIndex.remove(e->id, e->parentId);
            // Must stand between the removals and the insertions, which need the old and the new
            // parent id respectively. With the node counter at 202, an entry whose parent 750 is
            // absent moves under 202.
            e->parentId = page.DiscNodeCounter;
            gApp.FoundChildrenIndex.insert(e->parentId, e);
            gApp.FoundParentIndex.insert(e->id, e->parentId);
        }
    }

    QHash<quint32, FoundEntry *> firstOfId;
    for (FoundEntry *e = gApp.FoundListHead; e; e = e->next)
        if (!firstOfId.contains(e->id))
            firstOfId.insert(e->id, e);
    // List order matters: a folder given its item here can serve as parent to later entries, while
    // a child standing before such a folder is passed over. Entries that already have an item are
    // skipped, so they are not requested twice.
    for (FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
        if (OpticalNodeKindOf(*e) != OpticalHfsOrLostJoliet || !(e->attributes & kParentLookupBits) || e->treeItem)
            continue;
        FoundEntry *parent = firstOfId.value(e->parentId);
        if (!parent || !parent->treeItem)
            continue;
        FoundTreeNode *node = page.NewNode();
        const QString icon = e->attributes >= kAttrAudioTrack
                                 ? QStringLiteral(":/images/CDDVD/audiotrack.png")
                                 : (IsDeletedEntry(*e) ? QStringLiteral(":/images/Resources/img_FolderDeleted.png")
                                                       : QStringLiteral(":/images/Resources/img_Folder.png"));
        page.Post(DiscItemRequest(node, parent->treeItem, *e,
                                  QString::fromUtf16(e->name, GetEntryNameLength(e->name)), e->fsKind, icon));
        // An audio track's own item is shown, but its record points at the parent's item, as in
        // AddDiscSessionItem.
        e->treeItem = IsFolderEntry(*e) ? node : parent->treeItem;
    }
}
