#include "ui/kit/ResultItems.h"

#include <QDateTime>
#include <QSignalBlocker>

#include <algorithm>
#include <utility>
#include <vector>

MyRightTreeWidgetItem::MyRightTreeWidgetItem(QTreeWidget *parent) : QTreeWidgetItem(parent, kType) {}

MyRightTreeWidgetItem::~MyRightTreeWidgetItem() = default;

bool MyRightTreeWidgetItem::operator<(const QTreeWidgetItem &other) const
{
    const int column = treeWidget() ? treeWidget()->sortColumn() : DetailsNameColumn;
    if (column != DetailsSizeColumn && column != DetailsCreatedColumn && column != DetailsModifiedColumn)
        return text(column).toLower() < other.text(column).toLower();

    quint64 otherBytes = 0;
    qint64 otherCreated = kNoDate;
    qint64 otherModified = kNoDate;
    KeysOf(other, otherBytes, otherCreated, otherModified);
    switch (column) {
    case DetailsSizeColumn: return m_ByteCount < otherBytes;
    // A row without a valid date comes first, as its empty text would.
    case DetailsCreatedColumn: return otherCreated != kNoDate && m_Created < otherCreated;
    default: return otherModified != kNoDate && m_Modified < otherModified;
    }
}

void MyRightTreeWidgetItem::setData(int column, int role, const QVariant &value)
{
    QTreeWidgetItem::setData(column, role, value);
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return;
    // The stored value, read back: the texts and dates as the row holds them.
    switch (column) {
    case DetailsByteCountColumn: {
        bool ok = false;
        const quint64 bytes = data(column, Qt::DisplayRole).toString().toULongLong(&ok);
        m_ByteCount = ok ? bytes : 0; // text that is not a number counts 0
        break;
    }
    case DetailsCreatedValueColumn:
    case DetailsModifiedValueColumn: {
        const QDateTime stamp = data(column, Qt::DisplayRole).toDateTime();
        (column == DetailsCreatedValueColumn ? m_Created : m_Modified) = DateKey(stamp);
        break;
    }
    default: break;
    }
}

// The keys of a row of this class from its members, of any other row from
// its texts and values.
bool MyRightTreeWidgetItem::KeysOf(const QTreeWidgetItem &row, quint64 &bytes, qint64 &created, qint64 &modified)
{
    if (row.type() == kType) {
        const auto *mine = static_cast<const MyRightTreeWidgetItem *>(&row);
        bytes = mine->m_ByteCount;
        created = mine->m_Created;
        modified = mine->m_Modified;
        return true;
    }
    bool ok = false;
    bytes = row.text(DetailsByteCountColumn).toULongLong(&ok);
    if (!ok)
        bytes = 0;
    const QDateTime c = row.data(DetailsCreatedValueColumn, Qt::DisplayRole).toDateTime();
    const QDateTime m = row.data(DetailsModifiedValueColumn, Qt::DisplayRole).toDateTime();
    created = DateKey(c);
    modified = DateKey(m);
    return false;
}

qint64 MyRightTreeWidgetItem::DateKey(const QDateTime &stamp)
{
    return stamp.isValid() ? stamp.toMSecsSinceEpoch() : kNoDate;
}

bool MyRightTreeWidgetItem::NumericKey(const QTreeWidgetItem &row, int column, quint64 &key)
{
    if (column != DetailsSizeColumn && column != DetailsCreatedColumn && column != DetailsModifiedColumn)
        return false;
    quint64 bytes = 0;
    qint64 created = kNoDate;
    qint64 modified = kNoDate;
    KeysOf(row, bytes, created, modified);
    if (column == DetailsSizeColumn) {
        key = bytes;
    } else {
        // Signed to unsigned keeping the order: a missing date stays first.
        key = quint64(column == DetailsCreatedColumn ? created : modified) ^ (quint64(1) << 63);
    }
    return true;
}

namespace {

template <typename Key>
std::vector<int> SortedOrder(std::vector<std::pair<Key, int>> &keys, Qt::SortOrder order)
{
    if (order == Qt::AscendingOrder)
        std::stable_sort(keys.begin(), keys.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    else
        std::stable_sort(keys.begin(), keys.end(), [](const auto &a, const auto &b) { return b.first < a.first; });
    std::vector<int> rows;
    rows.reserve(keys.size());
    for (const auto &key : keys)
        rows.push_back(key.second);
    return rows;
}

} // namespace

void SortDetailsRows(QTreeWidget &tree, int column, Qt::SortOrder order)
{
    const int count = tree.topLevelItemCount();
    if (count < 2 || column < 0)
        return;
    QTreeWidgetItem *root = tree.invisibleRootItem();
    std::vector<int> sorted;
    quint64 probe = 0;
    if (MyRightTreeWidgetItem::NumericKey(*root->child(0), column, probe)) {
        std::vector<std::pair<quint64, int>> keys(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            MyRightTreeWidgetItem::NumericKey(*root->child(i), column, keys[size_t(i)].first);
            keys[size_t(i)].second = i;
        }
        sorted = SortedOrder(keys, order);
    } else {
        std::vector<std::pair<QString, int>> keys(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            keys[size_t(i)] = {root->child(i)->text(column).toLower(), i};
        sorted = SortedOrder(keys, order);
    }
    bool inOrder = true;
    for (int i = 0; i < count && inOrder; ++i)
        inOrder = sorted[size_t(i)] == i;
    if (inOrder)
        return;

    // Taking the rows out and handing them back in order costs one pass;
    // the view lays them out again once.
    const QSignalBlocker blocker(&tree);
    QTreeWidgetItem *current = tree.currentItem();
    const QList<QTreeWidgetItem *> selected = tree.selectedItems();
    const QList<QTreeWidgetItem *> taken = root->takeChildren();
    QList<QTreeWidgetItem *> rows;
    rows.reserve(count);
    for (const int i : sorted)
        rows.append(taken.at(i));
    tree.addTopLevelItems(rows);
    for (QTreeWidgetItem *row : selected)
        row->setSelected(true);
    if (current)
        tree.setCurrentItem(current, tree.currentColumn() < 0 ? 0 : tree.currentColumn(),
                            QItemSelectionModel::NoUpdate);
}

bool IsDetailsFileRow(const QTreeWidgetItem &row)
{
    const int kind = row.text(DetailsRowKindColumn).toInt();
    return kind == RowFile || kind == RowDeletedFile;
}

ImageItem::ImageItem(int entryKind, int thumbWidth, int thumbHeight, const QString &fullName,
                     const QString &secondText, quint8 flags, quint8 deleted, quint8 iconFinal, int parentId,
                     int entryId, const QIcon &icon, const QString &displayName, QListWidget *list, int type)
    : QListWidgetItem(displayName, list, type),
      m_IconFinal(iconFinal),
      m_DisplayName(displayName),
      m_SecondText(secondText),
      m_FullName(fullName),
      m_ThumbWidth(thumbWidth),
      m_ThumbHeight(thumbHeight),
      m_Deleted(deleted),
      m_ParentId(quint32(parentId)),
      m_EntryId(quint32(entryId)),
      m_EntryKind(quint32(entryKind)),
      m_Flags(flags)
{
    QFont font = list ? list->font() : QFont();
    font.setPointSize(10);
    setFont(font);
    setIcon(icon);
}

ImageItem::~ImageItem() = default;
