/*
 * Answers lookups by id from a vector sorted by number and searched by halves. Signals of the
 * tree's model only drop the vector; the next Find walks the whole tree once to build it again,
 * however many changes came between. Of keeps one lookup per tree as the tree's child, so it goes
 * when the tree does.
 */
#include "ui/results/LeftItemLookup.h"

#include <QAbstractItemModel>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>

namespace {

constexpr int kIdColumn = 1;
constexpr int kFsKindColumn = 8;

// The number a decimal text without leading zeros holds (the only texts
// QString::number gives); false for any other text.
bool PlainNumber(const QString &text, quint64 &number)
{
    const int size = text.size();
    if (size == 0 || size > 20 || (size > 1 && text.at(0) == QLatin1Char('0')))
        return false;
    quint64 value = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        const quint64 digit = quint64(c.unicode() - u'0');
        // Tested before multiplying, so the value cannot wrap: 18446744073709551615 passes, while
        // for a last digit 6 the limit falls one below the value so far and the text is refused.
        if (value > (~quint64(0) - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    number = value;
    return true;
}

// A change signal names a block of columns: one from 0 to 5 covers column 1 but not column 8.
bool Covers(const QModelIndex &topLeft, const QModelIndex &bottomRight, int column)
{
    return topLeft.column() <= column && column <= bottomRight.column();
}

} // namespace

LeftItemLookup::LeftItemLookup(QTreeWidget *tree) : QObject(tree), m_tree(tree)
{
    setObjectName(QStringLiteral("LeftItemLookup"));
    QAbstractItemModel *model = tree->model();
    const auto stale = [this] {
        m_stale = true;
        // The pointers go at once, so none to a deleted item is left behind, and the memory goes
        // with them.
        std::vector<Held>().swap(m_items);
    };
    connect(model, &QAbstractItemModel::rowsInserted, this, stale);
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, stale);
    connect(model, &QAbstractItemModel::rowsMoved, this, stale);
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, stale);
    connect(model, &QAbstractItemModel::layoutChanged, this, stale);
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this, stale](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                if (!m_stale
                    && (Covers(topLeft, bottomRight, kIdColumn) || Covers(topLeft, bottomRight, kFsKindColumn)))
                    stale();
            });
}

LeftItemLookup *LeftItemLookup::Of(QTreeWidget *tree)
{
    if (!tree)
        return nullptr;
    QObject *own = tree->findChild<QObject *>(QStringLiteral("LeftItemLookup"), Qt::FindDirectChildrenOnly);
    // The class has no Q_OBJECT, so findChild cannot ask for it by type; it is found by name and
    // its type checked here.
    if (auto *lookup = dynamic_cast<LeftItemLookup *>(own))
        return lookup;
    return new LeftItemLookup(tree);
}

void LeftItemLookup::Rebuild()
{
    m_items.clear();
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        quint64 id = 0;
        if (PlainNumber((*it)->text(kIdColumn), id))
            m_items.push_back({id, *it});
    }
    m_items.shrink_to_fit();
    // Stable, so items with the same id stay in tree order and the first one found is the first in
    // the tree.
    std::stable_sort(m_items.begin(), m_items.end(), [](const Held &a, const Held &b) { return a.id < b.id; });
    m_stale = false;
    ++m_rebuilds;
}

QTreeWidgetItem *LeftItemLookup::Find(quint64 id, int fsKind)
{
    if (m_stale)
        Rebuild();
    auto at = std::lower_bound(m_items.cbegin(), m_items.cend(), id,
                               [](const Held &held, quint64 wanted) { return held.id < wanted; });
    if (at == m_items.cend() || at->id != id)
        return nullptr;
    if (fsKind < 0)
        return at->item;
    const QString kindText = QString::number(fsKind);
    // Several items may share an id; they stand side by side, so the walk ends at the next larger
    // id.
    for (; at != m_items.cend() && at->id == id; ++at) {
        if (at->item->text(kFsKindColumn) == kindText)
            return at->item;
    }
    return nullptr;
}

QTreeWidgetItem *LookUpLeftItem(QTreeWidget *tree, quint64 id, int fsKind)
{
    LeftItemLookup *lookup = LeftItemLookup::Of(tree);
    return lookup ? lookup->Find(id, fsKind) : nullptr;
}
