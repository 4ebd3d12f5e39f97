#include "ui/kit/ResultItems.h"

#include <QDateTime>

namespace {

quint64 ByteCount(const QTreeWidgetItem &row)
{
    bool ok = false;
    const quint64 bytes = row.text(DetailsByteCountColumn).toULongLong(&ok);
    return ok ? bytes : 0;
}

// Time order of the date-time values; a row without a valid date comes
// first (as its empty ISO text would).
bool DateBefore(const QTreeWidgetItem &row, const QTreeWidgetItem &other, int column)
{
    const QDateTime mine = row.data(column, Qt::DisplayRole).toDateTime();
    const QDateTime theirs = other.data(column, Qt::DisplayRole).toDateTime();
    if (!theirs.isValid())
        return false;
    return !mine.isValid() || mine < theirs;
}

} // namespace

MyRightTreeWidgetItem::MyRightTreeWidgetItem(QTreeWidget *parent) : QTreeWidgetItem(parent) {}

MyRightTreeWidgetItem::~MyRightTreeWidgetItem() = default;

bool MyRightTreeWidgetItem::operator<(const QTreeWidgetItem &other) const
{
    const int column = treeWidget() ? treeWidget()->sortColumn() : DetailsNameColumn;
    switch (column) {
    case DetailsSizeColumn: return ByteCount(*this) < ByteCount(other);
    case DetailsCreatedColumn: return DateBefore(*this, other, DetailsCreatedValueColumn);
    case DetailsModifiedColumn: return DateBefore(*this, other, DetailsModifiedValueColumn);
    default: return text(column).toLower() < other.text(column).toLower();
    }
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
