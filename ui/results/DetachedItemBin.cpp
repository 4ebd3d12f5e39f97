#include "ui/results/DetachedItemBin.h"

#include <QElapsedTimer>
#include <QTreeWidget>

#include <algorithm>
#include <limits>
#include <utility>

namespace {

// The longest a turn of the bin deletes before the events run again.
constexpr qint64 kTurnMs = 8;
// The same for taking items out of a tree; each call that takes some
// tells the tree's view and selection model of it.
constexpr qint64 kTakeTurnMs = 12;

} // namespace

void DeleteDetachedItems(std::vector<QTreeWidgetItem *> &pending, const std::function<void()> &afterEach,
                         const std::function<bool()> &more)
{
    while (!pending.empty()) {
        QTreeWidgetItem *item = pending.back();
        pending.pop_back();
        const QList<QTreeWidgetItem *> children = item->takeChildren();
        pending.insert(pending.end(), children.begin(), children.end());
        delete item;
        if (afterEach)
            afterEach();
        if (more && !more())
            return;
    }
}

DetachedItemBin::DetachedItemBin(QObject *parent)
    : QObject(parent)
{
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &DetachedItemBin::DeleteSome);
}

DetachedItemBin::~DetachedItemBin()
{
    StopTaking();
    EmptyNow();
}

void DetachedItemBin::TakeAll(QTreeWidget *tree)
{
    if (!tree || tree->topLevelItemCount() == 0)
        return;
    Take(tree->invisibleRootItem()->takeChildren());
}

void DetachedItemBin::Take(const QList<QTreeWidgetItem *> &tops)
{
    if (tops.isEmpty())
        return;
    m_pending.insert(m_pending.end(), tops.begin(), tops.end());
    m_timer.start();
}

void DetachedItemBin::EmptyNow()
{
    FinishTaking();
    m_timer.stop();
    DeleteDetachedItems(m_pending, {});
    std::vector<QTreeWidgetItem *>().swap(m_pending);
}

void DetachedItemBin::TakeInSlices(QTreeWidget *tree, TakenItem taken, std::function<void()> ended, int slice)
{
    StopTaking();
    m_source = tree;
    m_taken = taken ? std::move(taken) : [](const QTreeWidgetItem &, int) {};
    m_ended = std::move(ended);
    m_slice = std::max(slice, 1);
    m_timer.start();
}

void DetachedItemBin::FinishTaking()
{
    if (!IsTaking())
        return;
    TakeSome(std::numeric_limits<int>::max(), false);
    EndTaking();
}

void DetachedItemBin::StopTaking()
{
    if (IsTaking())
        EndTaking();
}

void DetachedItemBin::EndTaking()
{
    m_source = nullptr;
    m_taken = nullptr;
    const std::function<void()> ended = std::exchange(m_ended, {});
    if (!m_pending.empty())
        m_timer.start();
    if (ended)
        ended();
}

// The tree is walked from its root down its last children to the lowest
// item whose last child is a leaf; that child and the leaves before it go,
// all of the item's children in one call when they are all leaves. An item
// whose children are all gone is a leaf itself and goes with its siblings.
// The way down is found again every turn, so that a tree changed between
// turns is read as it is.
bool DetachedItemBin::TakeSome(int items, bool timed)
{
    if (!m_source)
        return true;
    QElapsedTimer turn;
    turn.start();
    std::vector<QTreeWidgetItem *> path{m_source->invisibleRootItem()};
    int left = items;
    quint32 calls = 0;
    while (left > 0) {
        QTreeWidgetItem *parent = path.back();
        const int count = parent->childCount();
        if (count == 0) {
            if (path.size() == 1)
                return true;
            path.pop_back();
            continue;
        }
        QTreeWidgetItem *last = parent->child(count - 1);
        if (last->childCount() > 0) {
            path.push_back(last);
            continue;
        }
        const int depth = int(path.size()) - 1;
        int first = count - 1;
        while (first > 0 && count - first < left && parent->child(first - 1)->childCount() == 0)
            --first;
        for (int i = count - 1; i >= first; --i)
            m_taken(*parent->child(i), depth);
        if (first == 0) {
            const QList<QTreeWidgetItem *> leaves = parent->takeChildren();
            m_pending.insert(m_pending.end(), leaves.begin(), leaves.end());
        } else {
            for (int i = count - 1; i >= first; --i)
                m_pending.push_back(parent->takeChild(i));
        }
        left -= count - first;
        if (timed && ++calls % 16 == 0 && turn.elapsed() >= kTakeTurnMs)
            break;
    }
    return false;
}

void DetachedItemBin::DeleteSome()
{
    if (IsTaking()) {
        if (TakeSome(m_slice, true))
            EndTaking();
        return;
    }
    QElapsedTimer turn;
    turn.start();
    quint32 count = 0;
    DeleteDetachedItems(m_pending, {}, [&] { return ++count % 256 != 0 || turn.elapsed() < kTurnMs; });
    if (m_pending.empty()) {
        m_timer.stop();
        std::vector<QTreeWidgetItem *>().swap(m_pending);
    }
}
