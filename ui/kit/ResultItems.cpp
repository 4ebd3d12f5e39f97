#include "ui/kit/ResultItems.h"

#include <QDateTime>
#include <QEvent>
#include <QItemSelectionModel>
#include <QPointer>
#include <QSignalBlocker>

#include <algorithm>
#include <utility>
#include <vector>

MyRightTreeWidgetItem::MyRightTreeWidgetItem(QTreeWidget *parent) : QTreeWidgetItem(parent, kType) {}

MyRightTreeWidgetItem::~MyRightTreeWidgetItem() = default;

MyRightTreeWidgetItem *MyRightTreeWidgetItem::CopyContents() const
{
    return new MyRightTreeWidgetItem(*this);
}

void MyRightTreeWidgetItem::TakeContents(const MyRightTreeWidgetItem &other)
{
    // The values, texts, flags and child policy; the place in the tree and
    // the selection stay with this row.
    QTreeWidgetItem::operator=(other);
}

bool MyRightTreeWidgetItem::operator<(const QTreeWidgetItem &other) const
{
    const int column = treeWidget() ? treeWidget()->sortColumn() : DetailsNameColumn;
    if (column != DetailsSizeColumn && column != DetailsCreatedColumn && column != DetailsModifiedColumn)
        return text(column).toLower() < other.text(column).toLower();

    quint64 bytes = 0;
    qint64 created = kNoDate;
    qint64 modified = kNoDate;
    SortKeys(bytes, created, modified);
    quint64 otherBytes = 0;
    qint64 otherCreated = kNoDate;
    qint64 otherModified = kNoDate;
    KeysOf(other, otherBytes, otherCreated, otherModified);
    switch (column) {
    case DetailsSizeColumn: return bytes < otherBytes;
    // A row without a valid date comes first, as its empty text would.
    case DetailsCreatedColumn: return otherCreated != kNoDate && created < otherCreated;
    default: return otherModified != kNoDate && modified < otherModified;
    }
}

void MyRightTreeWidgetItem::SortKeys(quint64 &bytes, qint64 &created, qint64 &modified) const
{
    bool ok = false;
    bytes = data(DetailsByteCountColumn, Qt::DisplayRole).toString().toULongLong(&ok);
    if (!ok)
        bytes = 0; // text that is not a number counts 0
    created = DateKey(data(DetailsCreatedValueColumn, Qt::DisplayRole).toDateTime());
    modified = DateKey(data(DetailsModifiedValueColumn, Qt::DisplayRole).toDateTime());
}

// The keys of a row of this class as it tells them, of any other row from
// its texts and values.
void MyRightTreeWidgetItem::KeysOf(const QTreeWidgetItem &row, quint64 &bytes, qint64 &created, qint64 &modified)
{
    if (row.type() == kType) {
        static_cast<const MyRightTreeWidgetItem &>(row).SortKeys(bytes, created, modified);
        return;
    }
    bool ok = false;
    bytes = row.text(DetailsByteCountColumn).toULongLong(&ok);
    if (!ok)
        bytes = 0;
    created = DateKey(row.data(DetailsCreatedValueColumn, Qt::DisplayRole).toDateTime());
    modified = DateKey(row.data(DetailsModifiedValueColumn, Qt::DisplayRole).toDateTime());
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

QStringView MyRightTreeWidgetItem::HeldText(int) const
{
    return QStringView();
}

namespace {

bool IsAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

} // namespace

DetailsSortKeys::DetailsSortKeys(int column)
    : m_Column(column),
      m_Numeric(column == DetailsSizeColumn || column == DetailsCreatedColumn || column == DetailsModifiedColumn)
{
}

void DetailsSortKeys::Reserve(int rows)
{
    if (m_Numeric)
        m_Numbers.reserve(size_t(rows));
    else
        m_Spans.reserve(size_t(rows));
}

char16_t *DetailsSortKeys::TextRoom(size_t units)
{
    if (m_TextBlocks.empty() || m_TextBlocks.back().capacity() - m_TextBlocks.back().size() < units) {
        m_TextBlocks.emplace_back();
        m_TextBlocks.back().reserve(std::max(kTextBlockUnits, units));
    }
    std::vector<char16_t> &block = m_TextBlocks.back();
    const size_t start = block.size();
    block.resize(start + units);
    m_Spans.push_back({quint32(m_TextBlocks.size() - 1), quint32(start), quint32(units)});
    return block.data() + start;
}

void DetailsSortKeys::AddText(QStringView text)
{
    // Lower-cased as QString::toLower would: plain ASCII directly, anything
    // else through toLower.
    if (IsAscii(text)) {
        char16_t *to = TextRoom(size_t(text.size()));
        for (const QChar c : text) {
            const char16_t unit = c.unicode();
            *to++ = unit >= u'A' && unit <= u'Z' ? char16_t(unit + (u'a' - u'A')) : unit;
        }
        return;
    }
    const QString lower = text.toString().toLower();
    char16_t *to = TextRoom(size_t(lower.size()));
    std::copy_n(reinterpret_cast<const char16_t *>(lower.utf16()), lower.size(), to);
}

void DetailsSortKeys::Add(const QTreeWidgetItem &row)
{
    ++m_Count;
    if (m_ContentsClass != kMixedClasses) {
        const int contents = row.type() == MyRightTreeWidgetItem::kType
                                 ? static_cast<const MyRightTreeWidgetItem &>(row).ContentsClass()
                                 : kMixedClasses;
        if (m_ContentsClass == kNoClassYet)
            m_ContentsClass = contents;
        else if (m_ContentsClass != contents)
            m_ContentsClass = kMixedClasses;
    }
    if (m_Numeric) {
        quint64 key = 0;
        MyRightTreeWidgetItem::NumericKey(row, m_Column, key);
        m_Numbers.push_back(key);
        return;
    }
    QStringView held;
    if (row.type() == MyRightTreeWidgetItem::kType)
        held = static_cast<const MyRightTreeWidgetItem &>(row).HeldText(m_Column);
    if (!held.isNull()) {
        AddText(held);
    } else {
        const QString text = row.text(m_Column);
        AddText(text);
    }
}

std::vector<int> DetailsSortKeys::Order(Qt::SortOrder order) const
{
    std::vector<int> rows(static_cast<size_t>(m_Count));
    for (int i = 0; i < m_Count; ++i)
        rows[size_t(i)] = i;
    const bool ascending = order == Qt::AscendingOrder;
    if (m_Numeric) {
        const quint64 *keys = m_Numbers.data();
        std::stable_sort(rows.begin(), rows.end(), [keys, ascending](int a, int b) {
            return ascending ? keys[a] < keys[b] : keys[b] < keys[a];
        });
        return rows;
    }
    // Code unit by code unit, a shorter text before a longer one it begins:
    // QString's own order.
    const auto less = [this](int a, int b) {
        const TextSpan &x = m_Spans[size_t(a)];
        const TextSpan &y = m_Spans[size_t(b)];
        const char16_t *textA = m_TextBlocks[x.block].data() + x.start;
        const char16_t *textB = m_TextBlocks[y.block].data() + y.start;
        return std::lexicographical_compare(textA, textA + x.length, textB, textB + y.length);
    };
    if (ascending)
        std::stable_sort(rows.begin(), rows.end(), less);
    else
        std::stable_sort(rows.begin(), rows.end(), [&less](int a, int b) { return less(b, a); });
    return rows;
}

bool IsIdentityOrder(const std::vector<int> &order)
{
    for (size_t i = 0; i < order.size(); ++i) {
        if (order[i] != int(i))
            return false;
    }
    return true;
}

DetailsRowHandBack::DetailsRowHandBack(QTreeWidget &tree, std::vector<int> order)
    : m_Tree(&tree), m_Order(std::move(order))
{
    // Taking the rows out costs one pass; each run handed back is laid out
    // by the view once.
    const QSignalBlocker blocker(m_Tree);
    m_Current = tree.currentItem();
    m_CurrentColumn = tree.currentColumn() < 0 ? 0 : tree.currentColumn();
    m_Selected = tree.selectedItems();
    m_Taken = tree.invisibleRootItem()->takeChildren();
    // An order that does not fit the rows hands them back as they were.
    std::vector<int> seen(size_t(m_Taken.size()), 0);
    bool fits = m_Order.size() == seen.size();
    for (size_t i = 0; fits && i < m_Order.size(); ++i)
        fits = m_Order[i] >= 0 && size_t(m_Order[i]) < seen.size() && !seen[size_t(m_Order[i])]++;
    if (!fits) {
        m_Order.resize(seen.size());
        for (size_t i = 0; i < seen.size(); ++i)
            m_Order[i] = int(i);
    }
}

DetailsRowHandBack::~DetailsRowHandBack()
{
    Discard();
}

void DetailsRowHandBack::Next(int count)
{
    if (Done() || count <= 0)
        return;
    const size_t end = std::min(m_Order.size(), m_Next + size_t(count));
    QList<QTreeWidgetItem *> rows;
    rows.reserve(int(end - m_Next));
    for (; m_Next < end; ++m_Next)
        rows.append(m_Taken.at(m_Order[m_Next]));
    const QSignalBlocker blocker(m_Tree);
    m_Tree->addTopLevelItems(rows);
    if (!Done())
        return;
    for (QTreeWidgetItem *row : qAsConst(m_Selected))
        row->setSelected(true);
    // A row made current meanwhile stays current.
    if (m_Current && !m_Tree->currentItem())
        m_Tree->setCurrentItem(m_Current, m_CurrentColumn, QItemSelectionModel::NoUpdate);
}

void DetailsRowHandBack::Discard()
{
    for (; m_Next < m_Order.size(); ++m_Next)
        delete m_Taken.at(m_Order[m_Next]);
    m_Taken.clear();
    m_Selected.clear();
    m_Current = nullptr;
}

namespace {

// Holds off clicks, presses and keys on a view's rows while their contents
// move (a click would land on whatever row passes under it); the header
// and the scroll bars stay live.
class RowInputHold : public QObject
{
public:
    explicit RowInputHold(QTreeWidget &tree) : m_Tree(&tree), m_Viewport(tree.viewport())
    {
        m_Tree->installEventFilter(this);
        m_Viewport->installEventFilter(this);
    }
    ~RowInputHold() override
    {
        if (m_Viewport)
            m_Viewport->removeEventFilter(this);
        if (m_Tree)
            m_Tree->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::ContextMenu: return watched == m_Viewport;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride: return watched == m_Tree;
        default: return false;
        }
    }

private:
    QPointer<QTreeWidget> m_Tree;
    QPointer<QWidget> m_Viewport;
};

} // namespace

DetailsRowReorder::DetailsRowReorder(QTreeWidget &tree, std::vector<int> order)
    : m_Tree(&tree), m_Order(std::move(order))
{
    const size_t rows = size_t(tree.topLevelItemCount());
    std::vector<bool> seen(rows, false);
    bool fits = m_Order.size() == rows;
    for (size_t i = 0; fits && i < m_Order.size(); ++i) {
        fits = m_Order[i] >= 0 && size_t(m_Order[i]) < rows && !seen[size_t(m_Order[i])];
        if (fits)
            seen[size_t(m_Order[i])] = true;
    }
    if (!fits) {
        m_Order.clear();
        return;
    }
    m_Placedness.assign(rows, false);
    // The selection and the current row are taken off the rows while their
    // contents move and put back where the contents went.
    const QSignalBlocker blocker(m_Tree);
    QItemSelectionModel *selection = tree.selectionModel();
    for (const QItemSelectionRange &range : selection->selection()) {
        if (range.parent().isValid())
            continue;
        for (int row = range.top(); row <= range.bottom(); ++row) {
            if (m_Selected.empty() || m_Selected.back() != row)
                m_Selected.push_back(row);
        }
    }
    std::sort(m_Selected.begin(), m_Selected.end());
    m_Selected.erase(std::unique(m_Selected.begin(), m_Selected.end()), m_Selected.end());
    const QModelIndex current = tree.currentIndex();
    if (current.isValid() && !current.parent().isValid()) {
        m_Current = current.row();
        m_CurrentColumn = current.column() < 0 ? 0 : current.column();
    }
    if (!m_Selected.empty())
        selection->clearSelection();
    if (m_Current >= 0)
        selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    if (!Done())
        m_Hold = new RowInputHold(tree);
}

DetailsRowReorder::~DetailsRowReorder()
{
    Rest();
    delete m_Held;
    delete m_Hold;
}

MyRightTreeWidgetItem *DetailsRowReorder::Row(size_t position) const
{
    return static_cast<MyRightTreeWidgetItem *>(m_Tree->topLevelItem(int(position)));
}

void DetailsRowReorder::Next(int count)
{
    if (Done() || count <= 0)
        return;
    for (int done = 0; done < count && !Done(); ++done) {
        if (!m_Held) {
            while (m_Placedness[m_Scan])
                ++m_Scan;
            const size_t start = m_Scan;
            if (size_t(m_Order[start]) == start) {
                m_Placedness[start] = true;
                ++m_Placed;
                continue;
            }
            m_Held = Row(start)->CopyContents();
            m_CycleStart = start;
            m_At = start;
        }
        const size_t from = size_t(m_Order[m_At]);
        MyRightTreeWidgetItem *row = Row(m_At);
        if (from == m_CycleStart) {
            row->TakeContents(*m_Held);
            delete m_Held;
            m_Held = nullptr;
        } else {
            row->TakeContents(*Row(from));
        }
        m_Placedness[m_At] = true;
        ++m_Placed;
        m_At = from;
    }
    m_Tree->viewport()->update();
    if (Done())
        Finish();
}

void DetailsRowReorder::Finish()
{
    delete m_Hold;
    m_Hold = nullptr;
    if (m_Selected.empty() && m_Current < 0)
        return;
    // Where each position's contents went.
    std::vector<int> placeOf(m_Order.size());
    for (size_t i = 0; i < m_Order.size(); ++i)
        placeOf[size_t(m_Order[i])] = int(i);
    const QSignalBlocker blocker(m_Tree);
    QAbstractItemModel *model = m_Tree->model();
    const int lastColumn = std::max(0, model->columnCount() - 1);
    if (!m_Selected.empty()) {
        std::vector<int> places;
        places.reserve(m_Selected.size());
        for (const int row : m_Selected)
            places.push_back(placeOf[size_t(row)]);
        std::sort(places.begin(), places.end());
        QItemSelection chosen;
        for (size_t i = 0; i < places.size();) {
            size_t end = i + 1;
            while (end < places.size() && places[end] == places[end - 1] + 1)
                ++end;
            chosen.select(model->index(places[i], 0), model->index(places[end - 1], lastColumn));
            i = end;
        }
        m_Tree->selectionModel()->select(chosen, QItemSelectionModel::Select);
        m_Selected.clear();
    }
    // A row made current meanwhile stays current.
    if (m_Current >= 0 && !m_Tree->currentIndex().isValid())
        m_Tree->selectionModel()->setCurrentIndex(model->index(placeOf[size_t(m_Current)], m_CurrentColumn),
                                                  QItemSelectionModel::NoUpdate);
    m_Current = -1;
}

void DetailsRowReorder::Discard()
{
    m_Placed = m_Order.size();
    delete m_Held;
    m_Held = nullptr;
    delete m_Hold;
    m_Hold = nullptr;
    m_Selected.clear();
    m_Current = -1;
}

void SortDetailsRows(QTreeWidget &tree, int column, Qt::SortOrder order)
{
    const int count = tree.topLevelItemCount();
    if (count < 2 || column < 0)
        return;
    DetailsSortKeys keys(column);
    keys.Reserve(count);
    QTreeWidgetItem *root = tree.invisibleRootItem();
    for (int i = 0; i < count; ++i)
        keys.Add(*root->child(i));
    std::vector<int> sorted = keys.Order(order);
    if (IsIdentityOrder(sorted))
        return;
    DetailsRowHandBack back(tree, std::move(sorted));
    back.Rest();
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
