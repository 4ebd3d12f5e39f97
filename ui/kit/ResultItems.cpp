#include "ui/kit/ResultItems.h"

#include <QDateTime>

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
        (column == DetailsCreatedValueColumn ? m_Created : m_Modified)
            = stamp.isValid() ? stamp.toMSecsSinceEpoch() : kNoDate;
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
    created = c.isValid() ? c.toMSecsSinceEpoch() : kNoDate;
    modified = m.isValid() ? m.toMSecsSinceEpoch() : kNoDate;
    return false;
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
