#include "ui/results/DetachedItemBin.h"

#include <QElapsedTimer>
#include <QTreeWidget>

namespace {

// The longest a turn of the bin deletes before the events run again.
constexpr qint64 kTurnMs = 8;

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
    m_timer.stop();
    DeleteDetachedItems(m_pending, {});
    std::vector<QTreeWidgetItem *>().swap(m_pending);
}

void DetachedItemBin::DeleteSome()
{
    QElapsedTimer turn;
    turn.start();
    quint32 count = 0;
    DeleteDetachedItems(m_pending, {}, [&] { return ++count % 256 != 0 || turn.elapsed() < kTurnMs; });
    if (m_pending.empty()) {
        m_timer.stop();
        std::vector<QTreeWidgetItem *>().swap(m_pending);
    }
}
