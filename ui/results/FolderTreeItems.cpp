#include "ui/results/FolderTreeItems.h"

#include "core/GlobalApp.h"
#include "model/FoundModel.h"
#include "ui/results/LeftTreeItem.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFont>
#include <QIcon>
#include <QMutexLocker>
#include <QStyledItemDelegate>
#include <QThread>
#include <QTreeWidget>

#include <utility>
#include <vector>

namespace {

const char kFolderIcon[] = ":/images/Resources/img_Folder.png";
const char kDeletedFolderIcon[] = ":/images/Resources/img_FolderDeleted.png";

int ThemeGrey()
{
    switch (gApp.Theme) {
    case 3: return 255; // Vibrant
    case 2: return 225; // Dark
    case 1: return 60;  // Light
    default: return 0;
    }
}

int Scaled(int pixels)
{
    return int(float(pixels) * gApp.UiScale);
}

// The caption without a count a refresh appended before: the part before
// " (" (empty parts dropped), the whole caption when it has none.
QString CaptionBase(const QString &caption)
{
    const QStringList parts = caption.split(QStringLiteral(" ("), Qt::SkipEmptyParts);
    return parts.isEmpty() ? caption : parts.first();
}

QString WithCount(const QString &caption, quint32 count)
{
    return CaptionBase(caption) + QStringLiteral(" (") + QString::number(count) + QLatin1Char(')');
}

// Caption cells as wide as their check box, icon and text (the trees size
// their caption column to its contents) and at least 22 scaled pixels high.
class CaptionDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(qMax(size.height(), Scaled(22)));
        return size;
    }
};

const quint32 kCategoryIds[] = {kCategoryPhotos, kCategoryAudio,    kCategoryVideo,
                                kCategoryDocument, kCategoryText,   kCategoryArchive,
                                kCategoryApplication, kCategoryOthers};

} // namespace

QTreeWidgetItem *ItemsByHandle::value(FoundTreeNode *node) const
{
    const quintptr handle = reinterpret_cast<quintptr>(node);
    if (m_first && handle >= m_first) {
        const quintptr at = handle - m_first;
        return at < m_items.size() ? m_items[at] : nullptr;
    }
    return m_older.value(node);
}

void ItemsByHandle::insert(FoundTreeNode *node, QTreeWidgetItem *item)
{
    const quintptr handle = reinterpret_cast<quintptr>(node);
    if (!handle)
        return;
    if (!m_first)
        m_first = handle;
    if (handle < m_first) {
        m_older.insert(node, item);
        return;
    }
    const quintptr at = handle - m_first;
    if (at >= m_items.size())
        m_items.resize(at + 1, nullptr);
    m_items[at] = item;
}

void ItemsByHandle::clear()
{
    m_first = 0;
    std::vector<QTreeWidgetItem *>().swap(m_items);
    m_older.clear();
}

FolderTreeItems::FolderTreeItems(FoundTreeFeed &feed, ResultTrees trees, ResultViewButtons buttons,
                                 QObject *parent)
    : QObject(parent), m_feed(feed), m_trees(trees), m_buttons(buttons)
{
    for (QTreeWidget *tree : {m_trees.folder, m_trees.fileType, m_trees.deleted, m_trees.tag})
        if (tree)
            tree->setItemDelegateForColumn(CaptionColumn, new CaptionDelegate(tree));
    m_feed.SetNotifier([this] { QMetaObject::invokeMethod(this, &FolderTreeItems::DrainRequests, Qt::QueuedConnection); });
    if (m_feed.HasPending())
        QMetaObject::invokeMethod(this, &FolderTreeItems::DrainRequests, Qt::QueuedConnection);
}

FolderTreeItems::~FolderTreeItems()
{
    m_feed.SetNotifier(nullptr);
}

QTreeWidgetItem *FolderTreeItems::ItemOf(FoundTreeNode *node) const
{
    return m_items.value(node);
}

void FolderTreeItems::Forget()
{
    m_items.clear();
    m_folderItemsById.clear();
    m_typeItemsById.clear();
}

QTreeWidget *FolderTreeItems::TreeOf(quint8 mode) const
{
    switch (mode) {
    case 1: return m_trees.folder;
    case 2: return m_trees.fileType;
    case 3: return m_trees.deleted;
    case 4: return m_trees.tag;
    default: return nullptr;
    }
}

void FolderTreeItems::SetChecked(QAbstractButton *button, bool checked)
{
    if (button)
        button->setChecked(checked);
}

void FolderTreeItems::DrainRequests()
{
    for (const TreeItemRequest &request : m_feed.TakeAll())
        Apply(request);
}

LeftTreeItem *FolderTreeItems::MakeItem(const TreeItemRequest &r)
{
    // Widgets belong to the GUI thread; an item made anywhere else is a fault
    // of the caller, not something to paper over.
    if (QThread::currentThread() != QCoreApplication::instance()->thread())
        qFatal("FolderTreeItems: tree item made outside the GUI thread");

    auto *item = new LeftTreeItem;
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    item->setText(CaptionColumn, r.caption);
    item->setCheckState(CaptionColumn, Qt::Unchecked);
    item->setText(IdColumn, QString::number(r.id));
    item->setText(ParentColumn, QString::number(r.parentColumn));
    item->setText(CheckColumn, QStringLiteral("0"));
    item->setText(FsKindColumn, QString::number(r.fsKind));
    // One font and one brush for every item (a brush made per item holds
    // its own copy of the colour).
    for (int column = 0; column < r.fontColumns; ++column)
        item->setFont(column, m_font);
    const int grey = ThemeGrey();
    if (m_captionBrush.style() != Qt::SolidPattern || m_captionBrush.color() != QColor(grey, grey, grey))
        m_captionBrush = QBrush(QColor(grey, grey, grey));
    item->setForeground(CaptionColumn, m_captionBrush);
    if (!r.iconGiven)
        item->setIcon(CaptionColumn, IconOf(QString::fromLatin1(r.deleted ? kDeletedFolderIcon : kFolderIcon)));
    else if (!r.icon.isEmpty())
        item->setIcon(CaptionColumn, IconOf(r.icon));
    return item;
}

QIcon FolderTreeItems::IconOf(const QString &path)
{
    // A picture is read once; its items share the icon.
    auto it = m_icons.constFind(path);
    if (it == m_icons.cend())
        it = m_icons.insert(path, QIcon(path));
    return *it;
}

void FolderTreeItems::Apply(const TreeItemRequest &r)
{
    switch (r.kind) {
    case TreeItemRequest::RootItem: {
        QTreeWidget *tree = TreeOf(r.tree);
        if (!tree)
            return;
        LeftTreeItem *item = MakeItem(r);
        if (r.rootStyle == RootItemStyle::FileTypeTree) {
            item->setText(ViewModeColumn, QStringLiteral("2"));
            item->setText(LevelColumn, QStringLiteral("0"));
        } else if (r.rootStyle == RootItemStyle::DiscRoot) {
            item->setTextAlignment(CaptionColumn, Qt::AlignLeft | Qt::AlignVCenter);
        }
        if (!r.caption.isEmpty())
            item->setToolTip(CaptionColumn, r.caption);
        tree->setIconSize(QSize(Scaled(16), Scaled(16)));
        tree->addTopLevelItem(item);
        item->ReleaseColumnReserve();
        item->setExpanded(true);
        m_items.insert(r.node, item);
        if (tree == m_trees.folder)
            m_folderItemsById.insert(r.id, item);
        if (tree == m_trees.fileType && !m_typeItemsById.contains(r.id))
            m_typeItemsById.insert(r.id, item);
        if (r.rootStyle == RootItemStyle::DiscRoot)
            return;
        if (r.rootStyle == RootItemStyle::EntryAndItem || r.rootStyle == RootItemStyle::FolderTreeIndexed) {
            SetChecked(m_buttons.normalList, true);
        } else {
            SetChecked(m_buttons.fileList, true);
            SetChecked(m_buttons.normalList, false);
            SetChecked(m_buttons.filteredList, false);
        }
        return;
    }
    case TreeItemRequest::FolderItem:
    case TreeItemRequest::CategoryFolder: {
        QTreeWidgetItem *parent = m_items.value(r.parent);
        if (!parent)
            return;
        LeftTreeItem *item = MakeItem(r);
        parent->addChild(item);
        item->ReleaseColumnReserve();
        if (r.kind == TreeItemRequest::CategoryFolder) {
            if (QTreeWidget *tree = parent->treeWidget())
                tree->setIconSize(QSize(Scaled(16), Scaled(16)));
            item->setExpanded(true);
        }
        m_items.insert(r.node, item);
        if (item->treeWidget() == m_trees.folder)
            m_folderItemsById.insert(r.id, item);
        return;
    }
    case TreeItemRequest::ExpandItem:
        if (QTreeWidgetItem *item = m_items.value(r.node))
            if (!item->isExpanded())
                item->setExpanded(true);
        return;
    case TreeItemRequest::ExpandToId:
        OnTreeItemExpand(r.id);
        return;
    case TreeItemRequest::TypeFolder:
        ApplyTypeFolder(r);
        return;
    }
}

void FolderTreeItems::SetFileFoundForPID()
{
    // Items requested so far exist before their captions are counted.
    DrainRequests();
    std::vector<std::pair<quint32, quint32>> counts;
    {
        QMutexLocker lock(&gApp.FoundModelMutex);
        for (FolderCountNode *n = gApp.FolderCountList; n; n = n->next)
            counts.emplace_back(n->folderId, n->count);
    }
    for (const auto &[folderId, count] : counts) {
        const QString countText = QString::number(count);
        for (auto it = m_folderItemsById.constFind(folderId);
             it != m_folderItemsById.cend() && it.key() == folderId; ++it) {
            QTreeWidgetItem *item = it.value();
            if (item->text(CountColumn) == countText)
                continue;
            item->setText(CountColumn, countText);
            item->setText(CaptionColumn, WithCount(item->text(CaptionColumn), count));
        }
    }
    for (quint32 categoryId : kCategoryIds) {
        const QList<QTreeWidgetItem *> categories = m_folderItemsById.values(categoryId);
        if (categories.isEmpty())
            continue;
        const QString idText = QString::number(categoryId);
        quint32 sum = 0;
        for (QTreeWidgetItem *category : categories)
            for (int i = 0; i < category->childCount(); ++i)
                if (category->child(i)->text(ParentColumn) == idText)
                    sum += category->child(i)->text(CountColumn).toUInt();
        for (QTreeWidgetItem *category : categories) {
            category->setText(CountColumn, QString::number(sum));
            category->setText(CaptionColumn, WithCount(category->text(CaptionColumn), sum));
        }
    }
}

void FolderTreeItems::OnExpandedTree()
{
    DrainRequests();
    for (QTreeWidget *tree : {m_trees.folder, m_trees.fileType}) {
        if (!tree)
            continue;
        tree->collapseAll();
        QTreeWidgetItem *first = tree->topLevelItem(0);
        if (!first)
            continue;
        first->setExpanded(true);
        tree->setCurrentItem(first);
        tree->scrollToItem(first, tree == m_trees.folder ? QAbstractItemView::EnsureVisible
                                                         : QAbstractItemView::PositionAtTop);
    }
}

void FolderTreeItems::OnAPFSExpandedTree()
{
    DrainRequests();
    if (!m_trees.folder)
        return;
    m_trees.folder->collapseAll();
    if (QTreeWidgetItem *first = m_trees.folder->topLevelItem(0))
        first->setExpanded(true);
    m_trees.folder->scrollToBottom();
}

void FolderTreeItems::SetExpandedCreatingTree()
{
    DrainRequests();
    if (!m_trees.folder)
        return;
    m_trees.folder->collapseAll();
    if (QTreeWidgetItem *first = m_trees.folder->topLevelItem(0)) {
        first->setExpanded(true);
        m_trees.folder->scrollToItem(first);
    }
}

QTreeWidgetItem *FolderTreeItems::FirstFolderItemOf(quint32 id) const
{
    // Values come newest first; the oldest item of an id is the one a walk
    // of the tree meets first.
    const QList<QTreeWidgetItem *> items = m_folderItemsById.values(id);
    return items.isEmpty() ? nullptr : items.last();
}

QTreeWidgetItem *FolderTreeItems::FolderItemAtPath(const QString &path) const
{
    QTreeWidgetItem *item = m_trees.folder ? m_trees.folder->topLevelItem(0) : nullptr;
    for (const QString &name : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (!item)
            return nullptr;
        QTreeWidgetItem *exact = nullptr;
        QTreeWidgetItem *folded = nullptr;
        for (int i = 0; i < item->childCount() && !exact; ++i) {
            QTreeWidgetItem *child = item->child(i);
            // A signature scan's count follows the name.
            QString caption = child->text(CaptionColumn);
            const QString count = child->text(CountColumn);
            const QString suffix = QStringLiteral(" (") + count + QLatin1Char(')');
            if (!count.isEmpty() && caption.endsWith(suffix))
                caption.chop(suffix.size());
            if (caption == name)
                exact = child;
            else if (!folded && caption.compare(name, Qt::CaseInsensitive) == 0)
                folded = child;
        }
        item = exact ? exact : folded;
    }
    return item;
}

void FolderTreeItems::OnTreeItemExpand(quint32 id)
{
    if (QTreeWidgetItem *item = FirstFolderItemOf(id)) {
        item->setExpanded(true);
        if (m_trees.folder)
            m_trees.folder->scrollToItem(item);
    }
}
