// A compact multi-valued hash for the model's indexes of found entries
// (id -> record, parent -> child and the like), with the part of
// QMultiHash's interface the program uses and the same order of the values
// of one key: the newest first, all values of a key next to each other in
// a walk over the whole index.
//
// QMultiHash spends one heap block per value (32 to 48 bytes with the
// allocator's header) and a pointer per bucket. Here a value is a packed
// node of 12 to 16 bytes in blocks of 4,096, chained by 32-bit numbers, and
// a bucket is a 32-bit number, so ten million values take some 200 MB
// instead of 500. Copies share the data until one of them changes (as
// QMultiHash's do), so a walk over a copy is not disturbed by inserts into
// the original.
#pragma once

#include "core/MappedMemory.h"

#include <QList>
#include <QMultiHash>
#include <QtGlobal>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

// The remainder of a 64-bit number by a divisor fixed in advance, by a
// multiplication and shifts instead of a division (which takes several
// times as long, and an index divides for every lookup): the method of
// Granlund and Montgomery for unsigned division by invariant integers,
// exact for every dividend.
class FoundIndexDivisor
{
public:
    FoundIndexDivisor() = default;
    // `divisor` 2 or more.
    explicit FoundIndexDivisor(quint32 divisor) : m_divisor(divisor)
    {
#ifdef __SIZEOF_INT128__
        // l = ceil(log2 divisor); m = floor(2^64 (2^l - divisor) / divisor) + 1.
        int l = 0;
        while ((quint64(1) << l) < divisor)
            ++l;
        m_shift = l - 1;
        m_magic = quint64((static_cast<unsigned __int128>((quint64(1) << l) - divisor) << 64) / divisor) + 1;
#endif
    }
    quint32 divisor() const { return m_divisor; }
    quint32 remainder(quint64 x) const
    {
#ifdef __SIZEOF_INT128__
        const quint64 t = quint64((static_cast<unsigned __int128>(m_magic) * x) >> 64);
        const quint64 q = (t + ((x - t) >> 1)) >> m_shift;
        return quint32(x - q * m_divisor);
#else
        return quint32(x % m_divisor);
#endif
    }

private:
    quint32 m_divisor = 1;
    int m_shift = 0;
    quint64 m_magic = 0;
};

template <typename K, typename V>
class FoundIndex
{
    static_assert(sizeof(K) % 4 == 0 && alignof(V) <= 8, "keys of 4 or 8 bytes");
    // The key in 32-bit words, so that a node of a 64-bit key and a 32-bit
    // value takes 16 bytes and not 24.
    struct Node
    {
        V value;
        quint32 keyWords[sizeof(K) / 4];
        quint32 next; // number of the next node of the chain (1-based); 0 ends it

        K key() const
        {
            K k;
            std::memcpy(&k, keyWords, sizeof(K));
            return k;
        }
        void setKey(const K &k) { std::memcpy(keyWords, &k, sizeof(K)); }
    };
    // Values per bucket before the buckets double: two keeps a chain short
    // (one or two nodes on average) while the buckets take 2 to 4 bytes a
    // value instead of 4 to 8.
    static constexpr size_t kMaxLoad = 2;
    static constexpr quint32 kBlockShift = 12;
    static constexpr quint32 kBlockNodes = 1u << kBlockShift;

    // Blocks come from the heap, or from the span of a large reserve(),
    // which owns its memory.
    struct BlockRelease
    {
        bool heap = true;
        void operator()(Node *block) const
        {
            if (heap)
                delete[] block;
        }
    };
    using BlockPtr = std::unique_ptr<Node[], BlockRelease>;
    // Blocks of `PerBlock` values of T in one mapping (zeros at first),
    // handed out in turn: the nodes of a large reserve(), the tags of a
    // large reserveTags().
    template <typename T, size_t PerBlock>
    struct MappedSpan
    {
        T *items = nullptr;
        size_t blocks = 0;
        size_t taken = 0;
        MappedSpan(const MappedSpan &) = delete;
        MappedSpan &operator=(const MappedSpan &) = delete;
        explicit MappedSpan(size_t blockCount)
        {
            if (void *mapped = MapBlock(blockCount * PerBlock * sizeof(T))) {
                items = static_cast<T *>(mapped);
                blocks = blockCount;
            }
        }
        ~MappedSpan()
        {
            if (items)
                UnmapBlock(items, blocks * PerBlock * sizeof(T));
        }
        // The next block; null when all are taken.
        T *take() { return items && taken < blocks ? items + taken++ * PerBlock : nullptr; }
        // The memory of the blocks not taken yet: {start, bytes}, or {null, 0}.
        std::pair<void *, size_t> rest() const
        {
            if (!items || taken >= blocks)
                return {nullptr, 0};
            return {items + taken * PerBlock, (blocks - taken) * PerBlock * sizeof(T)};
        }
    };
    // The nodes a large reserve() asked for, in one mapping: they are handed
    // out as blocks in turn, and their pages can be made resident ahead of
    // use (reservedNodes()) instead of faulting in one by one as the inserts
    // reach them. Pages of the usual size: the nodes are written in the
    // order they are handed out, and a system may make huge pages several
    // times slower a byte than small ones (a virtual machine here: 0.47
    // against 3.4 GB/s), which cost a load more than the fewer misses of the
    // processor's cache of page addresses gain.
    using NodeSpan = MappedSpan<Node, kBlockNodes>;
    // Below this many blocks a reserve() leaves the nodes to the heap.
    static constexpr size_t kSpanBlocks = 64;

    struct Data
    {
        std::unique_ptr<NodeSpan> span; // before `blocks`: it outlives them
        std::vector<BlockPtr> blocks;
        std::vector<quint32, MappedAllocator<quint32, HugePageMemory>> buckets; // first node of each chain
        FoundIndexDivisor divisor;    // by the number of buckets (from 13 on)
        quint32 used = 0;             // node numbers handed out (the highest one)
        quint32 freeList = 0;         // removed nodes, chained through next
        int count = 0;
        // A 32-bit tag a user of the index may keep beside each node, in
        // blocks of as many as a block of nodes holds (made when a node of
        // theirs first gets one), with a bit for each node that has one.
        struct TagBlock
        {
            quint32 tags[kBlockNodes];
            quint64 tagged[kBlockNodes / 64];
        };
        // Tag blocks come from the heap, or from the span of a large
        // reserveTags(), which owns its memory (zeros, as a new block).
        struct TagRelease
        {
            bool heap = true;
            void operator()(TagBlock *block) const
            {
                if (heap)
                    delete block;
            }
        };
        using TagPtr = std::unique_ptr<TagBlock, TagRelease>;
        using TagSpan = MappedSpan<TagBlock, 1>;
        std::unique_ptr<TagSpan> tagSpan; // before `tagBlocks`: it outlives them
        std::vector<TagPtr> tagBlocks;
        int tagCount = 0;

        Data() = default;
        Data(const Data &o)
            : buckets(o.buckets), divisor(o.divisor), used(o.used), freeList(o.freeList), count(o.count), tagCount(o.tagCount)
        {
            tagBlocks.reserve(o.tagBlocks.size());
            for (const auto &b : o.tagBlocks)
                tagBlocks.emplace_back(b ? new TagBlock(*b) : nullptr, TagRelease{true});
            blocks.reserve(o.blocks.size());
            for (const auto &b : o.blocks) {
                blocks.emplace_back(new Node[kBlockNodes], BlockRelease{true});
                std::copy(b.get(), b.get() + kBlockNodes, blocks.back().get());
            }
        }
        // The tag block of node n (1-based) and the node's place in it.
        const TagBlock *tagBlockOf(quint32 n) const
        {
            const size_t b = size_t(n - 1) >> kBlockShift;
            return n && b < tagBlocks.size() ? tagBlocks[b].get() : nullptr;
        }
        static quint32 slotOf(quint32 n) { return (n - 1) & (kBlockNodes - 1); }
        bool hasTag(quint32 n) const
        {
            const TagBlock *b = tagBlockOf(n);
            return b && (b->tagged[slotOf(n) / 64] >> (slotOf(n) % 64)) & 1;
        }
        void dropTag(quint32 n)
        {
            if (hasTag(n)) {
                tagBlocks[size_t(n - 1) >> kBlockShift]->tagged[slotOf(n) / 64] &= ~(quint64(1) << (slotOf(n) % 64));
                --tagCount;
            }
        }
        Node &at(quint32 n) { return blocks[(n - 1) >> kBlockShift][(n - 1) & (kBlockNodes - 1)]; }
        const Node &at(quint32 n) const { return blocks[(n - 1) >> kBlockShift][(n - 1) & (kBlockNodes - 1)]; }
        quint32 bucketOf(const K &key) const
        {
            // Keys spread evenly over a prime number of buckets, so that a
            // walk that leaves a key's values meets a filled bucket within a
            // few steps (ids taken in order would leave the buckets past the
            // newest id empty, and every such walk would cross them), and
            // keys in steps of a power of two (sector and cluster positions)
            // do not crowd into a few buckets.
            return divisor.remainder(quint64(key) * 0x9E3779B97F4A7C15ull);
        }
        // The first bucket count of at least `wanted` (the largest prime
        // below each power of two from 16 to 2^31).
        static size_t bucketCountFor(size_t wanted)
        {
            static const quint32 kPrimes[] = {13u, 31u, 61u, 127u, 251u, 509u, 1021u, 2039u, 4093u, 8191u,
                                              16381u, 32749u, 65521u, 131071u, 262139u, 524287u, 1048573u,
                                              2097143u, 4194301u, 8388593u, 16777213u, 33554393u, 67108859u,
                                              134217689u, 268435399u, 536870909u, 1073741789u, 2147483647u};
            for (quint32 p : kPrimes)
                if (p >= wanted)
                    return p;
            return kPrimes[sizeof(kPrimes) / sizeof(kPrimes[0]) - 1];
        }
        quint32 newNode()
        {
            if (freeList) {
                const quint32 n = freeList;
                freeList = at(n).next;
                return n;
            }
            if ((used & (kBlockNodes - 1)) == 0) {
                if (Node *spanBlock = span ? span->take() : nullptr)
                    blocks.emplace_back(spanBlock, BlockRelease{false});
                else
                    blocks.emplace_back(new Node[kBlockNodes], BlockRelease{true});
            }
            return ++used;
        }
        // Re-chains every node into `size` buckets, keeping each chain's order.
        void rehash(size_t size)
        {
            std::vector<quint32, MappedAllocator<quint32, HugePageMemory>> fresh;
            // A large array's pages are made on several threads first: the
            // inserts that follow touch them all at once, at random.
            fresh.reserve(size);
            if (size * sizeof(quint32) >= HugePageMemory::kMapped)
                MakeResidentInParallel(fresh.data(), size * sizeof(quint32));
            fresh.resize(size, 0);
            std::vector<quint32> chain;
            std::swap(buckets, fresh);
            divisor = FoundIndexDivisor(quint32(buckets.size()));
            for (quint32 head : fresh) {
                chain.clear();
                for (quint32 n = head; n; n = at(n).next)
                    chain.push_back(n);
                for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
                    Node &node = at(*it);
                    quint32 &b = buckets[bucketOf(node.key())];
                    node.next = b;
                    b = *it;
                }
            }
        }
        // First node of `key` and the node before it (0 when it heads its chain).
        quint32 find(const K &key, quint32 *before = nullptr) const
        {
            if (buckets.empty())
                return 0;
            return findIn(bucketOf(key), key, before);
        }
        // The same within the chain of `bucket`, the key's bucket.
        quint32 findIn(quint32 bucket, const K &key, quint32 *before) const
        {
            quint32 prev = 0;
            for (quint32 n = buckets[bucket]; n; prev = n, n = at(n).next) {
                if (at(n).key() == key) {
                    if (before)
                        *before = prev;
                    return n;
                }
            }
            return 0;
        }
    };

public:
    class const_iterator
    {
    public:
        const_iterator() = default;
        K key() const { return m_d->at(m_node).key(); }
        const V &value() const { return m_d->at(m_node).value; }
        const V &operator*() const { return value(); }
        const V *operator->() const { return &value(); }
        // The number of the node the iterator stands at (see insert()).
        quint32 storedNumber() const { return m_node; }
        const_iterator &operator++()
        {
            m_node = m_d->at(m_node).next;
            if (!m_node)
                settle(m_bucket + 1);
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator was = *this;
            ++*this;
            return was;
        }
        bool operator==(const const_iterator &o) const { return m_node == o.m_node && (!m_node || m_d == o.m_d); }
        bool operator!=(const const_iterator &o) const { return !(*this == o); }

    private:
        friend class FoundIndex;
        const_iterator(const Data *d, quint32 bucket, quint32 node) : m_d(d), m_bucket(bucket), m_node(node) {}
        // The first node at or after `bucket`.
        void settle(size_t bucket)
        {
            for (; bucket < m_d->buckets.size(); ++bucket) {
                if (m_d->buckets[bucket]) {
                    m_bucket = quint32(bucket);
                    m_node = m_d->buckets[bucket];
                    return;
                }
            }
            m_node = 0;
        }
        const Data *m_d = nullptr;
        quint32 m_bucket = 0;
        quint32 m_node = 0;
    };
    using iterator = const_iterator;

    FoundIndex() = default;
    FoundIndex(const QMultiHash<K, V> &hash) { *this = hash; }
    FoundIndex &operator=(const QMultiHash<K, V> &hash)
    {
        clear();
        reserve(hash.size());
        // QMultiHash walks a key's values newest first: inserted oldest first.
        for (const K &key : hash.uniqueKeys()) {
            const QList<V> values = hash.values(key);
            for (auto it = values.crbegin(); it != values.crend(); ++it)
                insert(key, *it);
        }
        return *this;
    }
    operator QMultiHash<K, V>() const
    {
        QMultiHash<K, V> hash;
        hash.reserve(size());
        for (const K &key : uniqueKeys()) {
            const QList<V> values = this->values(key);
            for (auto it = values.crbegin(); it != values.crend(); ++it)
                hash.insert(key, *it);
        }
        return hash;
    }

    int size() const { return m_d ? m_d->count : 0; }
    int count() const { return size(); }
    bool isEmpty() const { return size() == 0; }
    // Values the index takes before its buckets grow.
    int capacity() const
    {
        return m_d ? int(std::min<size_t>(m_d->buckets.size() * kMaxLoad, size_t(std::numeric_limits<int>::max())))
                   : 0;
    }
    bool isSharedWith(const FoundIndex &o) const { return m_d == o.m_d; }

    // Heap bytes of the index's nodes and buckets.
    size_t memoryBytes() const
    {
        return m_d ? m_d->blocks.size() * kBlockNodes * sizeof(Node) + m_d->buckets.capacity() * sizeof(quint32)
                   : 0;
    }

    void clear() { m_d.reset(); }

    void reserve(int wanted)
    {
        if (wanted <= capacity())
            return;
        Data &d = detach();
        d.rehash(Data::bucketCountFor((size_t(wanted) + kMaxLoad - 1) / kMaxLoad));
        // Nodes for the values to come, when they are many.
        const size_t held = d.blocks.size() * kBlockNodes - d.used;
        const size_t more = size_t(wanted) - size_t(d.count);
        const size_t blocks = more > held ? (more - held + kBlockNodes - 1) / kBlockNodes : 0;
        if (std::is_trivially_default_constructible<Node>::value && !d.span && blocks >= kSpanBlocks) {
            auto span = std::make_unique<NodeSpan>(blocks);
            if (span->items)
                d.span = std::move(span);
        }
    }

    // The memory of the nodes reserve() set apart and not yet handed out
    // (null and 0 when there is none), for a caller that makes its pages
    // resident ahead of the inserts, from another thread too: doing so
    // never changes what the memory holds.
    std::pair<void *, size_t> reservedNodes() const
    {
        return m_d && m_d->span ? m_d->span->rest() : std::pair<void *, size_t>(nullptr, 0);
    }

    // Files `value` under `key`, ahead of the key's other values. Returns the
    // number of the value's node (0 when the index is full): nodes are
    // numbered from 1 in the order they are inserted, and a number is only
    // handed out again after its value was removed.
    quint32 insert(const K &key, const V &value)
    {
        Data &d = detach();
        if (d.count == std::numeric_limits<int>::max())
            return 0;
        if (size_t(d.count) >= d.buckets.size() * kMaxLoad)
            d.rehash(Data::bucketCountFor(d.buckets.size() + 1));
        const quint32 n = d.newNode();
        Node &node = d.at(n);
        node.setKey(key);
        node.value = value;
        const quint32 bucket = d.bucketOf(key);
        quint32 before = 0;
        const quint32 first = d.findIn(bucket, key, &before);
        // Ahead of the key's other values, or at the head of the chain.
        quint32 &link = (first && before) ? d.at(before).next : d.buckets[bucket];
        node.next = first ? first : link;
        link = n;
        ++d.count;
        return n;
    }

    // The tag kept beside node `node` (a number insert() gave): set, read
    // (false when the node has none) and dropped. A removed value's node
    // loses its tag; clear() drops them all.
    void setTag(quint32 node, quint32 tag)
    {
        if (!m_d || node == 0 || node > m_d->used)
            return;
        Data &d = detach();
        const size_t b = size_t(node - 1) >> kBlockShift;
        if (b >= d.tagBlocks.size())
            d.tagBlocks.resize(b + 1);
        if (!d.tagBlocks[b]) {
            if (typename Data::TagBlock *spanBlock = d.tagSpan ? d.tagSpan->take() : nullptr)
                d.tagBlocks[b] = typename Data::TagPtr(spanBlock, typename Data::TagRelease{false});
            else
                d.tagBlocks[b] = typename Data::TagPtr(new typename Data::TagBlock{}, typename Data::TagRelease{true});
        }
        const quint32 slot = Data::slotOf(node);
        d.tagBlocks[b]->tags[slot] = tag;
        if (!d.hasTag(node)) {
            d.tagBlocks[b]->tagged[slot / 64] |= quint64(1) << (slot % 64);
            ++d.tagCount;
        }
    }
    bool tagOf(quint32 node, quint32 *tag) const
    {
        if (!m_d || !m_d->hasTag(node))
            return false;
        *tag = m_d->tagBlockOf(node)->tags[Data::slotOf(node)];
        return true;
    }
    void dropTag(quint32 node)
    {
        if (m_d && m_d->hasTag(node))
            detach().dropTag(node);
    }
    void dropTags()
    {
        if (!m_d || m_d->tagBlocks.empty())
            return;
        Data &d = detach();
        std::vector<typename Data::TagPtr>().swap(d.tagBlocks);
        d.tagSpan.reset();
        d.tagCount = 0;
    }
    int tagCount() const { return m_d ? m_d->tagCount : 0; }
    // Heap bytes of the tags (not in memoryBytes()).
    size_t tagBytes() const
    {
        if (!m_d)
            return 0;
        size_t bytes = m_d->tagBlocks.capacity() * sizeof(void *);
        for (const auto &b : m_d->tagBlocks)
            bytes += b ? sizeof(typename Data::TagBlock) : 0;
        return bytes;
    }
    // Room for tags up to node number `nodes`; when they are many, the
    // blocks still to be made come from one mapping, whose pages can be
    // made resident ahead of use (reservedTags()).
    void reserveTags(size_t nodes)
    {
        Data &d = detach();
        const size_t wanted = (nodes + kBlockNodes - 1) / kBlockNodes;
        d.tagBlocks.reserve(wanted);
        size_t made = 0;
        for (const auto &b : d.tagBlocks)
            made += b ? 1 : 0;
        const size_t more = wanted > made ? wanted - made : 0;
        if (!d.tagSpan && more >= kSpanBlocks) {
            auto span = std::make_unique<typename Data::TagSpan>(more);
            if (span->items)
                d.tagSpan = std::move(span);
        }
    }
    // The memory of the tag blocks reserveTags() set apart and no node has
    // taken yet: {start, bytes}, or {null, 0}.
    std::pair<void *, size_t> reservedTags() const
    {
        return m_d && m_d->tagSpan ? m_d->tagSpan->rest() : std::pair<void *, size_t>(nullptr, 0);
    }

    // Hints for a caller about to insert or look up many keys whose buckets
    // and chains are far apart in memory: asks the processor to fetch the
    // bucket of `key` (the first step) and then the head of its chain (the
    // second, once the bucket has arrived), so that the fetches of a batch of
    // keys overlap instead of each insert waiting for its own. Nothing changes.
    void prefetchBucket(const K &key) const
    {
        if (m_d && !m_d->buckets.empty())
            prefetch(&m_d->buckets[m_d->bucketOf(key)]);
    }
    void prefetchChain(const K &key) const
    {
        if (!m_d || m_d->buckets.empty())
            return;
        if (const quint32 n = m_d->buckets[m_d->bucketOf(key)])
            prefetch(&m_d->at(n));
    }

    const_iterator constFind(const K &key) const
    {
        if (!m_d)
            return const_iterator();
        const quint32 n = m_d->find(key);
        return n ? const_iterator(m_d.get(), m_d->bucketOf(key), n) : cend();
    }
    const_iterator find(const K &key) const { return constFind(key); }
    bool contains(const K &key) const { return m_d && m_d->find(key) != 0; }
    bool contains(const K &key, const V &value) const
    {
        for (auto it = constFind(key); it != cend() && it.key() == key; ++it)
            if (it.value() == value)
                return true;
        return false;
    }
    int count(const K &key) const
    {
        int n = 0;
        for (auto it = constFind(key); it != cend() && it.key() == key; ++it)
            ++n;
        return n;
    }
    V value(const K &key, const V &fallback = V()) const
    {
        const quint32 n = m_d ? m_d->find(key) : 0;
        return n ? m_d->at(n).value : fallback;
    }
    QList<V> values(const K &key) const
    {
        QList<V> list;
        for (auto it = constFind(key); it != cend() && it.key() == key; ++it)
            list.append(it.value());
        return list;
    }
    QList<V> values() const
    {
        QList<V> list;
        list.reserve(size());
        for (auto it = cbegin(); it != cend(); ++it)
            list.append(it.value());
        return list;
    }
    QList<K> uniqueKeys() const
    {
        QList<K> keys;
        for (auto it = cbegin(); it != cend(); ++it)
            if (keys.isEmpty() || !(keys.last() == it.key()))
                keys.append(it.key());
        return keys;
    }
    std::pair<const_iterator, const_iterator> equal_range(const K &key) const
    {
        const_iterator first = constFind(key);
        const_iterator last = first;
        while (last != cend() && last.key() == key)
            ++last;
        return {first, last};
    }

    // Calls fn(key, value) for every value, in the order the nodes lie in
    // memory (neither the walk's order nor a key's values' order): for passes
    // over the whole index whose order does not matter, which then read the
    // nodes, and the records inserted with them, front to back instead of
    // all over the memory.
    template <typename Fn>
    void forEachStored(Fn fn) const
    {
        if (!m_d)
            return;
        const Data &d = *m_d;
        std::vector<bool> removed;
        if (d.freeList) {
            removed.assign(size_t(d.used) + 1, false);
            for (quint32 n = d.freeList; n; n = d.at(n).next)
                removed[n] = true;
        }
        for (quint32 n = 1; n <= d.used; ++n) {
            if (!removed.empty() && removed[n])
                continue;
            const Node &node = d.at(n);
            fn(node.key(), node.value);
        }
    }

    // The node numbers forEachStoredIn() walks run from 1 to this one.
    quint32 storedEnd() const { return m_d ? m_d->used : 0; }
    // forEachStored() over the nodes numbered `from` to `to` (inclusive,
    // clamped to storedEnd()): a pass over the whole index cut in slices, as
    // long as nothing is removed between them. Returns the next node number.
    template <typename Fn>
    quint32 forEachStoredIn(quint32 from, quint32 to, Fn fn) const
    {
        if (!m_d)
            return from;
        const Data &d = *m_d;
        from = std::max<quint32>(from, 1);
        to = std::min(to, d.used);
        if (from > to)
            return from;
        std::vector<bool> removed;
        if (d.freeList) {
            removed.assign(size_t(to - from) + 1, false);
            for (quint32 n = d.freeList; n; n = d.at(n).next)
                if (n >= from && n <= to)
                    removed[n - from] = true;
        }
        for (quint32 n = from; n <= to; ++n) {
            if (!removed.empty() && removed[n - from])
                continue;
            const Node &node = d.at(n);
            fn(node.key(), node.value);
        }
        return to + 1;
    }

    // Removes every value of `key`; the number removed.
    int remove(const K &key) { return removeIf(key, [](const V &) { return true; }); }
    // Removes every `value` filed under `key`; the number removed.
    int remove(const K &key, const V &value)
    {
        return removeIf(key, [&value](const V &v) { return v == value; });
    }
    // Removes every value of `key` for which pred(value) holds; the number removed.
    template <typename Pred>
    int removeWhere(const K &key, Pred pred)
    {
        return removeIf(key, pred);
    }

    const_iterator cbegin() const
    {
        if (!m_d)
            return const_iterator();
        const_iterator it(m_d.get(), 0, 0);
        it.settle(0);
        return it;
    }
    const_iterator cend() const { return const_iterator(m_d.get(), 0, 0); }
    const_iterator constBegin() const { return cbegin(); }
    const_iterator constEnd() const { return cend(); }
    const_iterator begin() const { return cbegin(); }
    const_iterator end() const { return cend(); }

private:
    template <typename T>
    static void prefetch(const T *p)
    {
#if defined(__x86_64__) || defined(__i386__)
        // GCC 12 drops __builtin_prefetch once this is inlined into a member
        // of the caller; the instruction itself stays.
        asm volatile("prefetcht0 %0" : : "m"(*reinterpret_cast<const char *>(p)));
#else
        __builtin_prefetch(p);
#endif
    }

    Data &detach()
    {
        if (!m_d)
            m_d = std::make_shared<Data>();
        else if (m_d.use_count() > 1)
            m_d = std::make_shared<Data>(*m_d);
        return *m_d;
    }

    template <typename Pred>
    int removeIf(const K &key, Pred pred)
    {
        if (!contains(key))
            return 0;
        Data &d = detach();
        quint32 before = 0;
        quint32 n = d.find(key, &before);
        int removed = 0;
        while (n && d.at(n).key() == key) {
            const quint32 next = d.at(n).next;
            if (pred(d.at(n).value)) {
                (before ? d.at(before).next : d.buckets[d.bucketOf(key)]) = next;
                d.dropTag(n);
                d.at(n).next = d.freeList;
                d.freeList = n;
                ++removed;
            } else {
                before = n;
            }
            n = next;
        }
        d.count -= removed;
        return removed;
    }

    std::shared_ptr<Data> m_d;
};
