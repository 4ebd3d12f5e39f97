// The result page as the model operations see it from a scan or loader
// thread: its entry counter, the folder-tree root it has been asked to show,
// and a first-in first-out queue of tree-item requests that the GUI thread
// drains. The worker decides "parent item present" from the model and from
// the handles it has requested, never from the widgets; the GUI thread
// creates the items in request order, so a parent's item always exists
// before its children's.
#pragma once

#include "model/ExtensionFolders.h"
#include "model/FoundEntry.h"

#include <QMutex>
#include <QString>

#include <atomic>
#include <functional>
#include <vector>

// The four root items a scan or load starts with (they differ in the tree,
// the parent column and the view buttons checked afterwards).
enum class RootItemStyle : quint8 {
    EntryAndItem,     // tree of the current view; column 2 = parentId
    FolderTree,       // folder tree; column 2 = typeParentId
    DiscRoot,         // folder tree; an optical disc's root, no view buttons
    FolderTreeIndexed, // folder tree; a bare root; column 2 = parentId
    FileTypeTree,     // File Type tree; column 2 = typeParentId, 6 = "2", 7 = "0"
};

struct TreeItemRequest
{
    enum Kind : quint8 {
        RootItem,       // a top-level item of `tree`
        FolderItem,     // a folder under `parent` (AddFolderEntry, InsertFoundEntry, placeholder)
        CategoryFolder, // a category folder of a signature scan under `parent`
        ExpandItem,     // expand `node` when it is collapsed
        ExpandToId,     // expand the first folder-tree item of `id` and scroll to it
        TypeFolder,     // a File Type folder (level 1 category, level 2 extension)
                        // under the File Type item whose column 1 is `parentId`
    };
    Kind kind = FolderItem;
    RootItemStyle rootStyle = RootItemStyle::EntryAndItem;
    quint8 tree = 1;        // ResultViewMode of the tree (root items)
    quint8 fontColumns = 1; // the font goes on columns 0 .. fontColumns-1
    bool deleted = false;   // deleted-folder icon
    quint8 fsKind = 0;
    FoundTreeNode *node = nullptr;   // handle of the new (or expanded) item
    FoundTreeNode *parent = nullptr; // handle of its parent item
    quint32 id = 0;          // column 1
    quint32 parentColumn = 0; // column 2, shown as a number
    QString caption;         // column 0
    // Icons other than the folder icons: when `iconGiven`, `icon` is the
    // resource path (empty: no icon).
    bool iconGiven = false;
    QString icon;
    // TypeFolder: its level in the view (column 7) and the id of its parent item.
    quint8 level = 0;
    quint32 parentId = 0;
};

class FoundTreeFeed
{
public:
    FoundTreeFeed() = default;
    FoundTreeFeed(const FoundTreeFeed &) = delete;
    FoundTreeFeed &operator=(const FoundTreeFeed &) = delete;

    // Page counter of entries added since the last expand request (written
    // under the model mutex; the page zeroes it before a scan).
    quint32 EntriesSinceExpand = 0;

    // The folder tree's first top-level item, as requested: its handle and
    // the id in its column 1 (no handle = the tree has no root item yet).
    FoundTreeNode *FolderRootNode = nullptr;
    quint32 FolderRootId = 0;

    // File Type view, written only by the filing scan thread under the
    // model mutex: the last run-time extension folder id handed out, and
    // the extension folders of optical-disc scans.
    quint32 NextExtensionId = 2100000000u;
    ExtensionFolderList DiscExtensionFolders;

    // Optical-disc node ids: the latest session, track and file-system node.
    quint32 DiscSessionCounter = 1;
    quint32 DiscTrackCounter = 100;
    quint32 DiscNodeCounter = 200;

    // A new, unique item handle.
    FoundTreeNode *NewNode();

    void Post(TreeItemRequest request);
    // Every pending request, oldest first; the queue is left empty.
    std::vector<TreeItemRequest> TakeAll();
    bool HasPending();

    // Called in the posting thread, under the queue lock, when a request
    // lands in an empty queue, so the GUI side drains once per batch. It must
    // not call back into the feed.
    void SetNotifier(std::function<void()> notifier);

    // Forgets the root item and pending requests (the page clears its trees).
    void Reset();

private:
    QMutex m_mutex;
    std::vector<TreeItemRequest> m_queue;
    std::function<void()> m_notifier;
    std::atomic<quintptr> m_lastHandle{0};
};
