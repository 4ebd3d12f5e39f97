// The GUI-thread side of the scan result model: turns the model's ordered
// tree-item requests into QTreeWidget items of the result page's trees, and
// the page's slots that refresh folder captions with entry counts and
// collapse or expand the folder tree when a reader finishes.
#pragma once

#include "core/FoundIndex.h"
#include "model/FoundTreeFeed.h"

#include <QBrush>
#include <QFont>
#include <QHash>
#include <QIcon>
#include <QMultiHash>
#include <QObject>

#include <vector>

class LeftTreeItem;
class QAbstractButton;
class QTreeWidget;
class QTreeWidgetItem;

// The page's trees, one per ResultViewMode (1 folder tree, 2 File Type,
// 3 deleted files, 4 tags); a missing tree takes no items.
struct ResultTrees
{
    QTreeWidget *folder = nullptr;
    QTreeWidget *fileType = nullptr;
    QTreeWidget *deleted = nullptr;
    QTreeWidget *tag = nullptr;
};

// The checkable buttons that switch to the folder tree ("Classic List"),
// the File Type tree ("File List") and the deleted list ("Deleted List").
struct ResultViewButtons
{
    QAbstractButton *normalList = nullptr;
    QAbstractButton *fileList = nullptr;
    QAbstractButton *filteredList = nullptr;
};

// Tree items by their request handle. The feed hands handles out counting
// up from one, so from the first handle after a clear a vector serves
// (eight bytes per handle instead of a hash node per item); an older handle
// goes to a hash.
class ItemsByHandle
{
public:
    QTreeWidgetItem *value(FoundTreeNode *node) const;
    void insert(FoundTreeNode *node, QTreeWidgetItem *item);
    void clear();

private:
    quintptr m_first = 0;
    std::vector<QTreeWidgetItem *> m_items;
    QHash<FoundTreeNode *, QTreeWidgetItem *> m_older;
};

class FolderTreeItems : public QObject
{
    Q_OBJECT
public:
    // Must be made in the GUI thread; requests posted to `feed` from any
    // thread are drained there in one queued call per batch.
    FolderTreeItems(FoundTreeFeed &feed, ResultTrees trees, ResultViewButtons buttons = {},
                    QObject *parent = nullptr);
    ~FolderTreeItems() override;

    QTreeWidgetItem *ItemOf(FoundTreeNode *node) const;
    // The page has cleared its trees: forget every item.
    void Forget();
    // The folder tree's item of the folder at `path` ("/"-separated names
    // from the volume's root, the root item's children first); null when a
    // name is not there. Names compare exactly, or else without regard to
    // case (the FAT, exFAT, NTFS and HFS+ folders of one name).
    QTreeWidgetItem *FolderItemAtPath(const QString &path) const;

    // Column roles of the items.
    enum Column {
        CaptionColumn = 0,
        IdColumn = 1,
        ParentColumn = 2,
        CheckColumn = 5,
        ViewModeColumn = 6,
        LevelColumn = 7,
        FsKindColumn = 8,
        CountColumn = 9,
    };

public slots:
    // Creates the items of every pending request, in request order.
    void DrainRequests();
    // Writes the per-folder counts of signature scans into the captions.
    void SetFileFoundForPID();
    void OnExpandedTree();
    void OnAPFSExpandedTree();
    void SetExpandedCreatingTree();
    void OnTreeItemExpand(quint32 id);

private:
    void Apply(const TreeItemRequest &request);
    LeftTreeItem *MakeItem(const TreeItemRequest &request);
    QTreeWidget *TreeOf(quint8 mode) const;
    void SetChecked(QAbstractButton *button, bool checked);
    QTreeWidgetItem *FirstFolderItemOf(quint32 id) const;
    void ApplyTypeFolder(const TreeItemRequest &request);
    QIcon IconOf(const QString &path);

    FoundTreeFeed &m_feed;
    ResultTrees m_trees;
    ResultViewButtons m_buttons;
    ItemsByHandle m_items;
    // Folder-tree items by the id in their column 1, so a caption refresh
    // costs one lookup per count node instead of a walk of the whole tree
    // (the model's compact index: some 20 bytes an item, not 40).
    FoundIndex<quint32, QTreeWidgetItem *> m_folderItemsById;
    // File Type tree items by the id in their column 1 (the first item of
    // an id), where the view's folders find their parent items.
    QHash<quint32, QTreeWidgetItem *> m_typeItemsById;
    // The item pictures by path, read once for every item that shows them.
    QHash<QString, QIcon> m_icons;
    const QFont m_font{QStringLiteral("Roboto"), 10};
    QBrush m_captionBrush;
};
