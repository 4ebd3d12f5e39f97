// The rhythm of a long pass over the result in the GUI thread (the
// deleted and tag list builds and their marks in the model): the pending
// events run once kEventTurnMs have passed since they last ran, so the
// wait dialog repaints and timers fire while the pass holds the thread;
// and the walk such a pass takes over a list's items.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTreeWidgetItem>

#include <vector>

// The longest stretch a pass holds the GUI thread before the events run.
constexpr qint64 kEventTurnMs = 25;

// Cheap enough to call for every entry or item a pass visits. All passes
// share one clock, so the end of one pass and the start of the next count
// as one stretch.
class EventTurns
{
public:
    EventTurns()
    {
        if (!m_since.isValid())
            m_since.start();
    }
    void operator()()
    {
        if (++m_calls % 64 == 0)
            Check();
    }
    // The same without the count, between steps that take longer each.
    void Check()
    {
        if (m_since.elapsed() < kEventTurnMs)
            return;
        QCoreApplication::processEvents();
        m_since.restart();
    }

private:
    static inline QElapsedTimer m_since;
    quint32 m_calls = 0;
};

// `visit` for every item of the subtrees of `tops`, in tree order.
template <typename Visit>
void ForEachItem(const std::vector<QTreeWidgetItem *> &tops, Visit visit)
{
    std::vector<QTreeWidgetItem *> pending(tops.rbegin(), tops.rend());
    while (!pending.empty()) {
        QTreeWidgetItem *item = pending.back();
        pending.pop_back();
        visit(item);
        for (int i = item->childCount() - 1; i >= 0; --i)
            pending.push_back(item->child(i));
    }
}
