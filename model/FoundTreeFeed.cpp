#include "model/FoundTreeFeed.h"

#include <QMutexLocker>

FoundTreeNode *FoundTreeFeed::NewNode()
{
    QMutexLocker lock(&m_mutex);
    // Handles are never dereferenced; a counter keeps them unique for the
    // life of the feed.
    return reinterpret_cast<FoundTreeNode *>(++m_lastHandle);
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
