#include "model/FoundTreeFeed.h"

#include <QMutexLocker>

#include <algorithm>

namespace {
// The most requests the queue keeps room for after a taking.
constexpr size_t kQueueRoomKept = 65536;
} // namespace

FoundTreeNode *FoundTreeFeed::NewNode()
{
    // Handles are never dereferenced; a counter keeps them unique for the
    // life of the feed (without the queue's lock: a load asks one for every
    // folder).
    return reinterpret_cast<FoundTreeNode *>(m_lastHandle.fetch_add(1, std::memory_order_relaxed) + 1);
}

void FoundTreeFeed::Post(TreeItemRequest request)
{
    QMutexLocker lock(&m_mutex);
    const bool wasEmpty = m_queue.empty();
    m_queue.push_back(std::move(request));
    // Called under the lock, so that once SetNotifier(nullptr) has returned
    // no call to the old notifier is still running (the GUI side may be
    // gone). A notifier only posts an event and never takes this lock.
    if (wasEmpty && m_notifier)
        m_notifier();
}

std::vector<TreeItemRequest> FoundTreeFeed::TakeAll()
{
    QMutexLocker lock(&m_mutex);
    std::vector<TreeItemRequest> taken;
    taken.swap(m_queue);
    // Room for as many as came since the last time (up to a bound): a scan
    // or a load that posts thousands between two takings then fills the
    // queue without growing it step by step, each step a copy into new memory.
    m_queue.reserve(std::min<size_t>(taken.size(), kQueueRoomKept));
    return taken;
}

bool FoundTreeFeed::HasPending()
{
    QMutexLocker lock(&m_mutex);
    return !m_queue.empty();
}

void FoundTreeFeed::SetNotifier(std::function<void()> notifier)
{
    QMutexLocker lock(&m_mutex);
    m_notifier = std::move(notifier);
}

void FoundTreeFeed::Reset()
{
    QMutexLocker lock(&m_mutex);
    m_queue.clear();
    FolderRootNode = nullptr;
    FolderRootId = 0;
    EntriesSinceExpand = 0;
}
