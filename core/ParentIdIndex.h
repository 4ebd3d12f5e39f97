// The model's index from an entry's id to its parent's id: multi-valued
// like the other indexes (ids repeat across the file systems of one scan),
// the newest value of an id first.
//
// Nearly every value is filed together with a record of the same id in the
// id index, so it is kept there, as the tag of that record's node (four
// bytes and a bit beside the node instead of a node and a bucket of its
// own). Values filed on their own (a reader attaching a file later, an
// entry moved) go to a small index of their own, each with the id index's
// highest node number at that moment, which orders it among the tagged
// values of its id: such a value is newer than the nodes up to that number
// and older than the ones after it. Removing a record's node from the id
// index removes its value here as well.
#pragma once

#include "core/FoundIndex.h"

#include <QList>
#include <QtGlobal>

#include <vector>

struct FoundEntry;

class ParentIdIndex
{
public:
    using IdIndex = FoundIndex<quint32, FoundEntry *>;

    explicit ParentIdIndex(IdIndex &ids) : m_ids(ids) {}
    ParentIdIndex(const ParentIdIndex &) = delete;
    ParentIdIndex &operator=(const ParentIdIndex &) = delete;

    // Files `parentId` for the record the id index has just filed at
    // `node` (the number its insert gave back), as insert(record's id,
    // parentId) would at that moment.
    void insertForNode(quint32 node, quint32 parentId) { m_ids.setTag(node, parentId); }
    // Files `parentId` under `id` on its own.
    void insert(quint32 id, quint32 parentId) { m_apart.insert(id, Apart{parentId, m_ids.storedEnd()}); }

    // The newest value of `id`; `fallback` when it has none.
    quint32 value(quint32 id, quint32 fallback = 0) const
    {
        quint32 found = fallback;
        walk(id, [&found](quint32 parentId) {
            found = parentId;
            return false;
        });
        return found;
    }
    QList<quint32> values(quint32 id) const
    {
        QList<quint32> list;
        walk(id, [&list](quint32 parentId) {
            list.append(parentId);
            return true;
        });
        return list;
    }
    bool contains(quint32 id) const
    {
        bool found = false;
        walk(id, [&found](quint32) {
            found = true;
            return false;
        });
        return found;
    }

    // Removes every `parentId` filed under `id`; the number removed.
    int remove(quint32 id, quint32 parentId)
    {
        std::vector<quint32> tagged;
        for (auto it = m_ids.constFind(id); it != m_ids.cend() && it.key() == id; ++it) {
            quint32 tag = 0;
            if (m_ids.tagOf(it.storedNumber(), &tag) && tag == parentId)
                tagged.push_back(it.storedNumber());
        }
        for (quint32 node : tagged)
            m_ids.dropTag(node);
        return int(tagged.size())
               + m_apart.removeWhere(id, [parentId](const Apart &a) { return a.parentId == parentId; });
    }

    int size() const { return m_ids.tagCount() + m_apart.size(); }
    bool isEmpty() const { return size() == 0; }
    // Room for `wanted` values filed on their own.
    int capacity() const { return m_apart.capacity(); }
    void reserve(int wanted) { m_apart.reserve(wanted); }
    // Room for the values of records up to the id index's node `nodes`.
    void reserveForNodes(size_t nodes) { m_ids.reserveTags(nodes); }

    // Heap bytes of the values (the tags beside the id index's nodes too).
    size_t memoryBytes() const { return m_ids.tagBytes() + m_apart.memoryBytes(); }

    void clear()
    {
        m_ids.dropTags();
        m_apart.clear();
    }

    // Calls fn(id, parentId) for every value: the ids as a walk over the id
    // index meets them, then those that only have values of their own; each
    // id's values newest first.
    template <typename Fn>
    void forEach(Fn fn) const
    {
        const auto each = [&](quint32 id) {
            walk(id, [&](quint32 parentId) {
                fn(id, parentId);
                return true;
            });
        };
        bool first = true;
        quint32 last = 0;
        for (auto it = m_ids.cbegin(); it != m_ids.cend(); ++it) {
            if (first || it.key() != last)
                each(it.key());
            first = false;
            last = it.key();
        }
        first = true;
        for (auto it = m_apart.cbegin(); it != m_apart.cend(); ++it) {
            if ((first || it.key() != last) && !m_ids.contains(it.key()))
                each(it.key());
            first = false;
            last = it.key();
        }
    }

private:
    struct Apart
    {
        quint32 parentId;
        quint32 after; // the id index's highest node number when it was filed
        bool operator==(const Apart &o) const { return parentId == o.parentId && after == o.after; }
    };

    // Calls fn(parentId) for the values of `id`, newest first, while it
    // returns true.
    template <typename Fn>
    void walk(quint32 id, Fn fn) const
    {
        auto node = m_ids.constFind(id);
        const auto nodesEnd = m_ids.cend();
        auto apart = m_apart.constFind(id);
        const auto apartEnd = m_apart.cend();
        quint32 tag = 0;
        // The next tagged node of `id` (its number, 0 when none is left).
        const auto nextTagged = [&]() -> quint32 {
            for (; node != nodesEnd && node.key() == id; ++node)
                if (m_ids.tagOf(node.storedNumber(), &tag))
                    return node.storedNumber();
            return 0;
        };
        quint32 tagged = nextTagged();
        bool moreApart = apart != apartEnd && apart.key() == id;
        while (tagged || moreApart) {
            if (moreApart && (!tagged || tagged <= apart->after)) {
                if (!fn(apart->parentId))
                    return;
                ++apart;
                moreApart = apart != apartEnd && apart.key() == id;
            } else {
                if (!fn(tag))
                    return;
                ++node;
                tagged = nextTagged();
            }
        }
    }

    IdIndex &m_ids;
    FoundIndex<quint32, Apart> m_apart;
};
