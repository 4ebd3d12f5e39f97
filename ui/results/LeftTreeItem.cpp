/*
 * Keeps the cells of a tree item in small fields instead of QTreeWidgetItem's storage: the caption
 * in one heap block, plain decimal texts as numbers, the check state in a byte, and fonts, brushes
 * and icons as places in tables shared by all items. setData tries the field first; a value the
 * field cannot hold moves that cell to the base class, where it stays from then on, and data looks
 * there for it. Since the base's setData is passed by for held cells, their changes are announced
 * to the model here.
 */
#include "ui/results/LeftTreeItem.h"

#include <QAbstractItemModel>
#include <QBrush>
#include <QFont>
#include <QIcon>
#include <QTreeWidget>

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace {

// QTreeWidget's own index of an item's cell (it starts from the item's
// row guess instead of searching its parent's children).
struct TreeIndexAccess : QTreeWidget
{
    using QTreeWidget::indexFromItem;
};
// indexFromItem is protected in some Qt versions; named through the derived struct it can be
// reached, and its type still lets it be called on a plain QTreeWidget.
constexpr QModelIndex (QTreeWidget::*kIndexOf)(const QTreeWidgetItem *, int) const = &TreeIndexAccess::indexFromItem;

// "0" or a decimal without leading zeros that fits 32 bits.
bool PlainDecimal(const QString &text, quint32 &number)
{
    const int size = text.size();
    if (size == 0 || size > 10 || (size > 1 && text.at(0) == QLatin1Char('0')))
        return false;
    quint64 value = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        value = value * 10 + quint64(c.unicode() - u'0');
    }
    // Ten digits cannot overflow 64 bits, so one test at the end is enough: 4294967295 passes and
    // 4294967296 does not.
    if (value > 0xFFFFFFFFull)
        return false;
    number = quint32(value);
    return true;
}

// The values of one role that items share (a font, a colour, a picture),
// in the GUI thread; an item keeps 1 + its value's place.
struct SharedValues
{
    std::vector<QVariant> values;

    static bool Same(int role, const QVariant &a, const QVariant &b)
    {
        switch (role) {
        case Qt::FontRole: return qvariant_cast<QFont>(a) == qvariant_cast<QFont>(b);
        case Qt::ForegroundRole: return qvariant_cast<QBrush>(a) == qvariant_cast<QBrush>(b);
        // QIcon has no comparison of its own. Copies of one icon share a cache key, while icons
        // built separately differ and take a place each.
        case Qt::DecorationRole: return qvariant_cast<QIcon>(a).cacheKey() == qvariant_cast<QIcon>(b).cacheKey();
        default: return false;
        }
    }

    // 1 + the value's place, 0 when the table is full.
    quint8 Place(int role, const QVariant &value)
    {
        for (size_t i = 0; i < values.size(); ++i)
            if (Same(role, values[i], value))
                return quint8(i + 1);
        // Keeps each place within 1 to 254, leaving 0 free to say that the table is full. Values
        // are not taken out again, so the places items hold stay right.
        if (values.size() >= 254)
            return 0;
        values.push_back(value);
        return quint8(values.size());
    }
};

// The exact type a value must have to be shared. A QColor given as foreground converts to a brush,
// so without this test it could match an earlier QBrush and come back as that.
int TypeOfRole(int role)
{
    switch (role) {
    case Qt::FontRole: return QMetaType::QFont;
    case Qt::ForegroundRole: return QMetaType::QBrush;
    case Qt::DecorationRole: return QMetaType::QIcon;
    default: return QMetaType::UnknownType;
    }
}

SharedValues &SharedOf(int role)
{
    // One table per role for all trees. A role other than font and foreground ends at the icons,
    // so callers pass just the three shared roles.
    static SharedValues fonts, brushes, icons;
    return role == Qt::FontRole ? fonts : role == Qt::ForegroundRole ? brushes : icons;
}

// No leaves the value to the base class, Unchanged needs no signal, and Changed is to be
// announced.
enum class Held { No, Unchanged, Changed };

// Tells the model of `item`'s tree that the `role` of one cell changed, as
// QTreeWidgetItem::setData does; nothing for an item outside a tree or a
// model that blocks its signals.
void AnnounceCellChange(const QTreeWidgetItem &item, int column, int role)
{
    QTreeWidget *tree = item.treeWidget();
    if (!tree)
        return;
    QAbstractItemModel *model = tree->model();
    if (!model || model->signalsBlocked())
        return;
    // An item has one text for both roles, so a change of either is told for both.
    static const QVector<int> kTextRoles{Qt::DisplayRole, Qt::EditRole};
    const QVector<int> roles = (role == Qt::DisplayRole || role == Qt::EditRole) ? kTextRoles : QVector<int>{role};
    const QModelIndex cell = (tree->*kIndexOf)(&item, column);
    emit model->dataChanged(cell, cell, roles);
    if (role != Qt::CheckStateRole)
        return;
    // An auto-tristate parent works out its check state from its children, so its cell may have
    // changed as well. The first ancestor without the flag ends the chain.
    for (QTreeWidgetItem *up = item.parent(); up && (up->flags() & Qt::ItemIsAutoTristate); up = up->parent()) {
        const QModelIndex upCell = (tree->*kIndexOf)(up, column);
        emit model->dataChanged(upCell, upCell, roles);
    }
}

// A tree that takes an item in one at a time reserves a list for each of
// its columns in the item (a hundred bytes and more) whether the item uses
// them or not. Assigning an item that was never in a tree, with the same
// flags and child indicator, gives that back; for an item whose base
// storage holds nothing, nothing the tree shows changes.
void DropEmptyColumnLists(QTreeWidgetItem &item)
{
    static QTreeWidgetItem *const blank = new QTreeWidgetItem;
    blank->setFlags(item.flags());
    blank->setChildIndicatorPolicy(item.childIndicatorPolicy());
    // The qualified call assigns the base part alone: the compact fields, the children and the
    // place in the tree stay. Any value in the base storage would be wiped, so the caller has to
    // know that there is none.
    item.QTreeWidgetItem::operator=(*blank);
}

} // namespace

namespace {

// A block starts with four bytes: the number of units times two, plus 1 when each unit takes two
// bytes.
quint32 HeaderOf(const void *block)
{
    quint32 header = 0;
    std::memcpy(&header, block, sizeof header);
    return header;
}

const uchar *UnitsOf(const void *block)
{
    return static_cast<const uchar *>(block) + sizeof(quint32);
}

// "Docs" has header 8 and takes 4 + 4 = 8 bytes; a single Greek letter has header 3 and takes 4 +
// 2 = 6.
size_t BytesFor(quint32 header)
{
    return sizeof(quint32) + size_t(header >> 1) * ((header & 1u) ? 2 : 1);
}

void *CopyBlock(const void *block)
{
    if (!block)
        return nullptr;
    const size_t bytes = BytesFor(HeaderOf(block));
    void *copy = std::malloc(bytes);
    if (!copy)
        throw std::bad_alloc();
    std::memcpy(copy, block, bytes);
    return copy;
}

} // namespace

CaptionText::CaptionText(const CaptionText &other) : m_block(CopyBlock(other.m_block)) {}

CaptionText &CaptionText::operator=(const CaptionText &other)
{
    if (this != &other) {
        // Copied before the old block is freed, so a failed allocation leaves the old text whole.
        void *copy = CopyBlock(other.m_block);
        std::free(m_block);
        m_block = copy;
    }
    return *this;
}

CaptionText::~CaptionText()
{
    std::free(m_block);
}

void CaptionText::Set(const QString &text)
{
    std::free(m_block);
    // Null stands for the empty text. It is set before the allocation, so if that throws, the
    // destructor does not free the old block twice.
    m_block = nullptr;
    const int units = text.size();
    if (units == 0)
        return;
    bool wide = false;
    // One character above 0xFF makes the whole text wide; the two widths are not mixed in a block.
    for (const QChar c : text)
        wide = wide || c.unicode() > 0xFF;
    const quint32 header = (quint32(units) << 1) | (wide ? 1u : 0u);
    void *block = std::malloc(BytesFor(header));
    if (!block)
        throw std::bad_alloc();
    std::memcpy(block, &header, sizeof header);
    uchar *to = static_cast<uchar *>(block) + sizeof(quint32);
    if (wide) {
        std::memcpy(to, text.utf16(), size_t(units) * 2);
    } else {
        const QChar *from = text.constData();
        // Latin-1 codes are the first 256 of UTF-16, so the cut to a byte loses nothing and
        // fromLatin1 gives the same text back.
        for (int i = 0; i < units; ++i)
            to[i] = uchar(from[i].unicode());
    }
    m_block = block;
}

QString CaptionText::Text() const
{
    if (!m_block)
        return QString();
    const quint32 header = HeaderOf(m_block);
    const int units = int(header >> 1);
    const uchar *from = UnitsOf(m_block);
    if (!(header & 1u))
        return QString::fromLatin1(reinterpret_cast<const char *>(from), units);
    QString text(units, Qt::Uninitialized);
    std::memcpy(text.data(), from, size_t(units) * 2);
    return text;
}

// Compares within the block, without making a string, so that setting the same caption again costs
// no allocation.
bool CaptionText::Equals(const QString &text) const
{
    if (!m_block)
        return text.isEmpty();
    const quint32 header = HeaderOf(m_block);
    if (int(header >> 1) != text.size())
        return false;
    const uchar *from = UnitsOf(m_block);
    const QChar *units = text.constData();
    if (header & 1u)
        return std::memcmp(from, units, size_t(text.size()) * 2) == 0;
    for (int i = 0; i < text.size(); ++i)
        if (units[i].unicode() != from[i])
            return false;
    return true;
}

// 112 bytes with the allocator's header: a million folders take 16 MB less
// than at 120.
static_assert(sizeof(LeftTreeItem) <= 104, "a left tree item outgrew its allocation");

LeftTreeItem::LeftTreeItem() : QTreeWidgetItem(kType) {}

QTreeWidgetItem *LeftTreeItem::clone() const
{
    return CloneKeeping([](const QTreeWidgetItem &) { return true; });
}

// `keep` is asked about the descendants, not about this item. A refused child goes with all below
// it. The stack may take the parents in any order, because the children of one parent are all
// added in a single loop and so keep theirs.
QTreeWidgetItem *LeftTreeItem::CloneKeeping(const std::function<bool(const QTreeWidgetItem &)> &keep) const
{
    // Each copy joins its parent's copy before its own children do, so the
    // parent's walk over a new child's subtree sees one item, not a subtree.
    const auto copyAlone = [](const LeftTreeItem &from) { return from.CloneAlone(); };
    LeftTreeItem *root = copyAlone(*this);
    std::vector<std::pair<const QTreeWidgetItem *, QTreeWidgetItem *>> pending{{this, root}};
    while (!pending.empty()) {
        const auto [from, to] = pending.back();
        pending.pop_back();
        for (int i = 0; i < from->childCount(); ++i) {
            const QTreeWidgetItem *child = from->child(i);
            if (!keep(*child))
                continue;
            // An item of another type copies its own subtree through clone(), so it is not pushed,
            // and `keep` is not asked about anything below it.
            if (child->type() != kType) {
                to->addChild(child->clone());
                continue;
            }
            QTreeWidgetItem *copy = copyAlone(*static_cast<const LeftTreeItem *>(child));
            to->addChild(copy);
            pending.emplace_back(child, copy);
        }
    }
    return root;
}

LeftTreeItem *LeftTreeItem::CloneAlone() const
{
    auto *copy = new LeftTreeItem;
    // Takes the base's data and flags but no children. The fields after it are copied one by one,
    // so a new field has to be added here too.
    copy->QTreeWidgetItem::operator=(*this);
    copy->m_caption = m_caption;
    copy->m_wideNumbers = m_wideNumbers;
    copy->m_narrowNumbers = m_narrowNumbers;
    copy->m_textSet = m_textSet;
    copy->m_textInBase = m_textInBase;
    copy->m_check = m_check;
    copy->m_font = m_font;
    copy->m_foreground = m_foreground;
    copy->m_icon = m_icon;
    // Without this a copy with values in the base storage would look empty to ReleaseColumnReserve
    // and lose them.
    copy->m_baseUsed = m_baseUsed;
    return copy;
}

bool LeftTreeItem::HeldNumber(int column, quint32 &number) const
{
    // Column 0 holds the caption, not a number. On false `number` is left as it was, and the
    // caller has to read the text instead.
    if (column < 1 || column > kNumberColumns || !((m_textSet >> column) & 1u))
        return false;
    number = Number(column);
    return true;
}

QVariant LeftTreeItem::data(int column, int role) const
{
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (column >= 0 && column <= kNumberColumns && ((m_textSet >> column) & 1u))
            return column == 0 ? QVariant(m_caption.Text()) : QVariant(QString::number(Number(column)));
        break;
    case Qt::CheckStateRole:
        // An auto-tristate item with children is left to the base class, which works the state out
        // from theirs.
        if (column == 0 && m_check != kUnset && m_check != kInBase
            && !((flags() & Qt::ItemIsAutoTristate) && childCount() > 0))
            return QVariant(int(m_check - 1));
        break;
    case Qt::FontRole:
    case Qt::ForegroundRole:
    case Qt::DecorationRole: {
        quint8 slot = kUnset;
        if (role == Qt::FontRole && column >= 0 && column < kFontColumns)
            slot = m_font[size_t(column)];
        else if (role != Qt::FontRole && column == 0)
            slot = role == Qt::ForegroundRole ? m_foreground : m_icon;
        if (slot != kUnset && slot != kInBase)
            return SharedOf(role).values[size_t(slot - 1)];
        break;
    }
    default: break;
    }
    return QTreeWidgetItem::data(column, role);
}

// The column must be within the text bits, which setData checks. False means either that nothing
// changed or that the cell has moved to the base; the caller tells them apart by m_textInBase.
bool LeftTreeItem::SetText(int column, const QVariant &value)
{
    const quint16 bit = quint16(1u << column);
    // A value of another type, such as an int, goes to the base, since from here it would come
    // back as a string.
    if (value.userType() != QMetaType::QString) {
        m_textSet &= quint16(~bit);
        m_textInBase |= bit;
        return false;
    }
    const QString text = value.toString();
    if (column == 0) {
        if ((m_textSet & bit) && m_caption.Equals(text))
            return false;
        m_caption.Set(text);
    } else {
        quint32 number = 0;
        // Only a text that its number gives back exactly is held. "007" goes to the base, and so
        // does "70000" in a narrow column, which ends at 65535.
        if (!PlainDecimal(text, number) || (!WideColumn(column) && number > 0xFFFFu)) {
            m_textSet &= quint16(~bit);
            m_textInBase |= bit;
            return false;
        }
        if ((m_textSet & bit) && Number(column) == number)
            return false;
        SetNumber(column, number);
    }
    m_textSet |= bit;
    return true;
}

// Among the wide columns 9 takes place 2 and the others their number less 1; a narrow column takes
// its number less 3. SetNumber must use the same places.
quint32 LeftTreeItem::Number(int column) const
{
    if (WideColumn(column))
        return m_wideNumbers[column == 9 ? 2 : size_t(column - 1)];
    return m_narrowNumbers[size_t(column - 3)];
}

void LeftTreeItem::SetNumber(int column, quint32 number)
{
    if (WideColumn(column))
        m_wideNumbers[column == 9 ? 2 : size_t(column - 1)] = number;
    else
        m_narrowNumbers[size_t(column - 3)] = quint16(number);
}

bool LeftTreeItem::SetCheck(const QVariant &value)
{
    const int state = value.toInt();
    // Kept as the state plus 1, so Checked (2) is kept as 3; data takes the 1 off again.
    const quint8 code = quint8(state + 1);
    if (m_check == code)
        return false;
    m_check = code;
    return true;
}

bool LeftTreeItem::SetShared(quint8 &slot, int role, const QVariant &value)
{
    const quint8 place = value.userType() == TypeOfRole(role) ? SharedOf(role).Place(role, value) : quint8(0);
    // A value of the wrong type or a full table sends the role to the base. As in SetText, false
    // also means unchanged, so the caller looks at the slot.
    if (place == 0) {
        slot = kInBase;
        return false;
    }
    if (slot == place)
        return false;
    slot = place;
    return true;
}

void LeftTreeItem::setData(int column, int role, const QVariant &value)
{
    if (column < 0)
        return;
    Held held = Held::No;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // Once a text is in the base, later ones go there too, even plain numbers, so a cell has
        // one place where it is current.
        if (column <= kNumberColumns && !((m_textInBase >> column) & 1u)) {
            const bool changed = SetText(column, value);
            if (!((m_textInBase >> column) & 1u))
                held = changed ? Held::Changed : Held::Unchanged;
        }
        break;
    case Qt::CheckStateRole:
        // Tristate items keep the base's rules of their children's states.
        if (column == 0 && m_check != kInBase) {
            const bool plain = value.userType() == QMetaType::Int && value.toInt() >= Qt::Unchecked
                               && value.toInt() <= Qt::Checked && !(flags() & Qt::ItemIsAutoTristate);
            if (plain)
                held = SetCheck(value) ? Held::Changed : Held::Unchanged;
            else
                m_check = kInBase;
        }
        break;
    case Qt::FontRole:
    case Qt::ForegroundRole:
    case Qt::DecorationRole: {
        quint8 *slot = nullptr;
        if (role == Qt::FontRole && column < kFontColumns)
            slot = &m_font[size_t(column)];
        else if (role == Qt::ForegroundRole && column == 0)
            slot = &m_foreground;
        else if (role == Qt::DecorationRole && column == 0)
            slot = &m_icon;
        if (slot && *slot != kInBase) {
            const bool changed = SetShared(*slot, role, value);
            if (*slot != kInBase)
                held = changed ? Held::Changed : Held::Unchanged;
        }
        break;
    }
    default: break;
    }
    if (held == Held::No) {
        // Set by any write to the base and not cleared again, even if the value written is empty:
        // from then on ReleaseColumnReserve leaves the item alone.
        m_baseUsed = true;
        QTreeWidgetItem::setData(column, role, value);
    }
    else if (held == Held::Changed)
        Announce(column, role);
}

void LeftTreeItem::ReleaseColumnReserve()
{
    if (!m_baseUsed)
        DropEmptyColumnLists(*this);
}

// Covers `root` and everything below it, without recursion; null does nothing. Items of other
// types are passed over, but their children are still visited.
void ReleaseColumnReserves(QTreeWidgetItem *root)
{
    if (!root)
        return;
    std::vector<QTreeWidgetItem *> pending{root};
    while (!pending.empty()) {
        QTreeWidgetItem *item = pending.back();
        pending.pop_back();
        if (item->type() == LeftTreeItem::kType)
            static_cast<LeftTreeItem *>(item)->ReleaseColumnReserve();
        for (int i = 0; i < item->childCount(); ++i)
            pending.push_back(item->child(i));
    }
}

void LeftTreeItem::Announce(int column, int role) const
{
    AnnounceCellChange(*this, column, role);
}
