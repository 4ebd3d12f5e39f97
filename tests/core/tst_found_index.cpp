// The compact index of found entries beside QMultiHash as the oracle: the
// values of every key in the same order (newest first) after random runs of
// inserts and removals, each key's values next to each other in a walk over
// the whole index and every value once in the pass in storage order, copies
// that stay as they were while the original changes, and the round trip
// through QMultiHash. The same for the parent index, whose values are
// mostly kept beside the id index's nodes. The File Type view's filed
// lists beside it too.
#include "core/FiledFileLists.h"
#include "core/FoundIndex.h"
#include "core/ParentIdIndex.h"

#include <QtTest>

#include <map>
#include <random>
#include <vector>

namespace {

template <typename K, typename V>
QString Difference(const FoundIndex<K, V> &index, const QMultiHash<K, V> &oracle)
{
    if (index.size() != oracle.size())
        return QStringLiteral("size %1, expected %2").arg(index.size()).arg(oracle.size());
    for (const K &key : oracle.uniqueKeys()) {
        if (index.values(key) != oracle.values(key) || index.value(key) != oracle.value(key)
            || index.count(key) != oracle.count(key) || !index.contains(key))
            return QStringLiteral("values of key %1").arg(quint64(key));
        const auto range = index.equal_range(key);
        int n = 0;
        for (auto it = range.first; it != range.second; ++it, ++n)
            if (!(it.key() == key) || it.value() != oracle.values(key).value(n))
                return QStringLiteral("range of key %1").arg(quint64(key));
        if (n != oracle.count(key))
            return QStringLiteral("range length of key %1").arg(quint64(key));
    }
    std::map<K, int> groups;
    int walked = 0;
    bool first = true;
    K last{};
    for (auto it = index.cbegin(); it != index.cend(); ++it, ++walked) {
        if ((first || !(it.key() == last)) && groups[it.key()]++)
            return QStringLiteral("values of key %1 apart in the walk").arg(quint64(it.key()));
        first = false;
        last = it.key();
    }
    if (walked != oracle.size() || index.uniqueKeys().size() != oracle.uniqueKeys().size())
        return QStringLiteral("walk of %1 values").arg(walked);
    // The pass in storage order meets every value once, removed ones never.
    std::map<std::pair<K, V>, int> stored;
    index.forEachStored([&stored](const K &key, const V &value) { ++stored[{key, value}]; });
    std::map<std::pair<K, V>, int> expected;
    for (auto it = oracle.cbegin(); it != oracle.cend(); ++it)
        ++expected[{it.key(), it.value()}];
    if (stored != expected)
        return QStringLiteral("pass in storage order");
    // The same pass cut in slices of uneven sizes, beyond the end included.
    stored.clear();
    quint32 next = 1;
    for (quint32 slice = 1; next <= index.storedEnd(); slice = slice * 3 + 1)
        next = index.forEachStoredIn(next, next + slice - 1,
                                     [&stored](const K &key, const V &value) { ++stored[{key, value}]; });
    if (stored != expected || index.forEachStoredIn(next, next + 10, [](const K &, const V &) {}) != next)
        return QStringLiteral("pass in slices");
    return QString();
}

} // namespace

class TstFoundIndex : public QObject
{
    Q_OBJECT
private slots:
    void matchesQMultiHash_data();
    void matchesQMultiHash();
    void spanGivesWayToHeapBlocks();
    void copiesKeepTheirValues();
    void emptyIndex();
    void parentIndexMatchesQMultiHash_data();
    void parentIndexMatchesQMultiHash();
    void tagsPastTheirSpan();
    void divisorGivesTheRemainder_data();
    void divisorGivesTheRemainder();
    void filedListsMatchQMultiHash_data();
    void filedListsMatchQMultiHash();
};

void TstFoundIndex::matchesQMultiHash_data()
{
    QTest::addColumn<quint32>("keys");
    QTest::addColumn<quint64>("step");
    QTest::addColumn<int>("room"); // reserved before the first insert
    QTest::newRow("few keys, long groups") << 7u << quint64(1) << 0;
    QTest::newRow("ids") << 5000u << quint64(1) << 0;
    QTest::newRow("sector positions") << 3000u << quint64(512) << 0;
    QTest::newRow("positions past 4 GiB") << 3000u << (quint64(1) << 32) << 0;
    // Room for more than the inserts: their nodes come from the set-apart span.
    QTest::newRow("ids, many set apart") << 5000u << quint64(1) << 400000;
}

void TstFoundIndex::matchesQMultiHash()
{
    QFETCH(quint32, keys);
    QFETCH(quint64, step);
    QFETCH(int, room);
    std::mt19937 random(keys);
    FoundIndex<quint64, quint32> index;
    QMultiHash<quint64, quint32> oracle;
    index.reserve(room);
    const size_t setApart = index.reservedNodes().second;
    QCOMPARE(setApart > 0, room >= 300000);
    for (int i = 0; i < 40000; ++i) {
        const quint64 key = quint64(random() % keys) * step;
        const quint32 value = random() % 40;
        const int op = int(random() % 10);
        if (op < 7) {
            index.insert(key, value);
            oracle.insert(key, value);
        } else if (op < 9) {
            QCOMPARE(index.remove(key, value), oracle.remove(key, value));
        } else if (random() % 8 == 0) {
            QCOMPARE(index.remove(key), oracle.remove(key));
        }
    }
    QVERIFY2(Difference(index, oracle).isEmpty(), qPrintable(Difference(index, oracle)));
    if (setApart)
        QVERIFY(index.reservedNodes().second < setApart);
    index.reserve(index.size() * 4);
    QVERIFY2(Difference(index, oracle).isEmpty(), qPrintable(Difference(index, oracle)));

    const QMultiHash<quint64, quint32> back = index;
    QCOMPARE(back, oracle);
    FoundIndex<quint64, quint32> again;
    again = back;
    QVERIFY2(Difference(again, oracle).isEmpty(), qPrintable(Difference(again, oracle)));
}

// More values than reserve() set apart: the span's nodes first, then heap
// blocks, and a copy of both that stays as it was.
void TstFoundIndex::spanGivesWayToHeapBlocks()
{
    FoundIndex<quint32, quint32> index;
    QMultiHash<quint32, quint32> oracle;
    index.reserve(300000);
    QVERIFY(index.reservedNodes().first && index.reservedNodes().second >= 300000 * sizeof(quint32) * 3);
    for (quint32 i = 0; i < 330000; ++i) {
        index.insert(i % 70001, i);
        oracle.insert(i % 70001, i);
    }
    QCOMPARE(index.reservedNodes().second, size_t(0));
    QVERIFY2(Difference(index, oracle).isEmpty(), qPrintable(Difference(index, oracle)));
    const FoundIndex<quint32, quint32> copy = index;
    index.insert(5, 1);
    index.remove(7);
    QVERIFY2(Difference(copy, oracle).isEmpty(), qPrintable(Difference(copy, oracle)));
    QCOMPARE(index.count(7), 0);
    QCOMPARE(index.values(5).first(), 1u);
}

void TstFoundIndex::copiesKeepTheirValues()
{
    FoundIndex<quint32, quint32> index;
    for (quint32 i = 0; i < 1000; ++i)
        index.insert(i % 10, i);
    const FoundIndex<quint32, quint32> copy = index;
    QVERIFY(copy.isSharedWith(index));
    // A walk over the copy while the original grows and loses values.
    auto walk = copy.cbegin();
    for (quint32 i = 0; i < 5000; ++i)
        index.insert(i, i);
    index.remove(3);
    QVERIFY(!copy.isSharedWith(index));
    int walked = 0;
    for (; walk != copy.cend(); ++walk)
        ++walked;
    QCOMPARE(walked, 1000);
    QCOMPARE(copy.count(3), 100);
    QCOMPARE(copy.values(3).first(), 993u);
    QCOMPARE(index.count(3), 0);
    QCOMPARE(index.size(), 1000 - 100 + 5000 - 1);
}

void TstFoundIndex::emptyIndex()
{
    FoundIndex<quint32, void *> index;
    QVERIFY(index.isEmpty() && index.cbegin() == index.cend());
    QVERIFY(!index.contains(1) && index.constFind(1) == index.cend());
    QCOMPARE(index.value(1), nullptr);
    QCOMPARE(index.remove(1), 0);
    QCOMPARE(index.memoryBytes(), size_t(0));
    index.insert(1, nullptr);
    index.clear();
    QVERIFY(index.isEmpty() && index.values(1).isEmpty());
}

void TstFoundIndex::parentIndexMatchesQMultiHash_data()
{
    QTest::addColumn<quint32>("ids");
    QTest::addColumn<int>("apartEvery");
    QTest::addColumn<int>("reservedNodes");
    // Few ids: every id has records of several file systems and values
    // filed on their own between them.
    QTest::newRow("colliding ids") << 5u << 3 << 0;
    QTest::newRow("ids, few moved") << 4000u << 20 << 0;
    QTest::newRow("ids, values on their own only") << 300u << 1 << 0;
    // Room for a load's tags set apart in one mapping first.
    QTest::newRow("ids, few moved, tags set apart") << 4000u << 20 << 400000;
}

// Records filed in the id index with their parent (the usual filing), records
// without one (a file not yet attached), values filed on their own (a file
// attached later, an entry moved) and removals, against a QMultiHash filled
// with the same values.
void TstFoundIndex::parentIndexMatchesQMultiHash()
{
    QFETCH(quint32, ids);
    QFETCH(int, apartEvery);
    QFETCH(int, reservedNodes);
    std::mt19937 random(ids);
    FoundIndex<quint32, FoundEntry *> idIndex;
    ParentIdIndex parents(idIndex);
    if (reservedNodes) {
        parents.reserveForNodes(size_t(reservedNodes));
        QVERIFY(idIndex.reservedTags().second >= size_t(reservedNodes) * sizeof(quint32));
    }
    QMultiHash<quint32, quint32> oracle;
    FoundIndex<quint32, FoundEntry *> copy;
    ParentIdIndex copyParents(copy); // the copy's tagged values alone
    QList<QList<quint32>> copied;
    int copiedTags = 0;
    for (int i = 0; i < 30000; ++i) {
        const quint32 id = random() % ids;
        const quint32 parent = random() % 50;
        const int op = int(random() % 20);
        if (i == 15000) {
            // A copy shares the nodes until the tags change.
            copy = idIndex;
            copiedTags = copy.tagCount();
            for (quint32 k = 0; k <= ids; ++k)
                copied.append(copyParents.values(k));
        }
        if (op < 2) {
            QCOMPARE(parents.remove(id, parent), oracle.remove(id, parent));
        } else if (op < 4) {
            idIndex.insert(id, nullptr);
        } else if (int(random() % quint32(apartEvery)) == 0) {
            parents.insert(id, parent);
            oracle.insert(id, parent);
        } else {
            parents.insertForNode(idIndex.insert(id, nullptr), parent);
            oracle.insert(id, parent);
        }
    }
    QCOMPARE(parents.size(), oracle.size());
    for (quint32 id = 0; id <= ids; ++id) {
        QCOMPARE(parents.values(id), oracle.values(id));
        QCOMPARE(parents.value(id, 77), oracle.value(id, 77));
        QCOMPARE(parents.contains(id), oracle.contains(id));
    }
    // The whole walk: every value once, each id's values together, newest first.
    QMultiHash<quint32, quint32> walked;
    QList<quint32> order;
    parents.forEach([&](quint32 id, quint32 parent) {
        if (order.isEmpty() || order.last() != id) {
            QVERIFY(!order.contains(id));
            order.append(id);
        }
        walked.insert(id, parent);
    });
    for (quint32 id : order)
        QCOMPARE(parents.values(id), oracle.values(id));
    QCOMPARE(walked.size(), oracle.size());
    QCOMPARE(copy.tagCount(), copiedTags);
    for (quint32 id = 0; id <= ids; ++id)
        QCOMPARE(copyParents.values(id), copied.value(int(id)));

    QVERIFY(parents.memoryBytes() > 0);
    parents.clear();
    QVERIFY(parents.isEmpty() && !parents.contains(0) && parents.values(0).isEmpty());
    QVERIFY(!idIndex.isEmpty()); // the records stay
}

// More tagged nodes than reserveForNodes() set apart: the span's tag blocks
// first, then heap blocks; a copy keeps its tags while the original's
// change, and tags set after they were all dropped come from the heap.
void TstFoundIndex::tagsPastTheirSpan()
{
    FoundIndex<quint32, FoundEntry *> idIndex;
    ParentIdIndex parents(idIndex);
    parents.reserveForNodes(300000);
    const size_t setApart = idIndex.reservedTags().second;
    QVERIFY(setApart > 0);
    const quint32 nodes = 340000;
    for (quint32 id = 1; id <= nodes; ++id)
        parents.insertForNode(idIndex.insert(id, nullptr), id % 977);
    QCOMPARE(idIndex.reservedTags().second, size_t(0));
    QCOMPARE(parents.size(), int(nodes));
    const FoundIndex<quint32, FoundEntry *> copy = idIndex;
    for (quint32 id = 1; id <= nodes; id += 7)
        parents.insertForNode(idIndex.insert(id + nodes, nullptr), 5);
    for (quint32 id = 1; id <= nodes; id += 997) {
        QCOMPARE(parents.value(id, 0), id % 977);
        quint32 tag = 0;
        QVERIFY(copy.tagOf(id, &tag) && tag == id % 977); // node number id holds id
    }
    QCOMPARE(copy.tagCount(), int(nodes));
    QCOMPARE(parents.value(nodes + 8, 0), 5u);
    parents.clear();
    QVERIFY(parents.isEmpty() && idIndex.reservedTags().second == 0);
    parents.insertForNode(idIndex.insert(nodes * 3, nullptr), 9);
    QCOMPARE(parents.value(nodes * 3, 0), 9u);
    QCOMPARE(copy.tagCount(), int(nodes));
}

void TstFoundIndex::divisorGivesTheRemainder_data()
{
    QTest::addColumn<quint32>("divisor");
    // Bucket counts (the largest prime below a power of two), the widest
    // divisors and powers of two.
    QTest::newRow("13") << 13u;
    QTest::newRow("8388593") << 8388593u;
    QTest::newRow("2^31 - 1") << 2147483647u;
    QTest::newRow("largest 32-bit prime") << 4294967291u;
    QTest::newRow("2^32 - 1") << 4294967295u;
    QTest::newRow("2") << 2u;
    QTest::newRow("2^31") << 2147483648u;
}

// The remainder without a division is the remainder, whatever the dividend:
// the edges of the 64-bit range, next to multiples, hashed keys, any.
void TstFoundIndex::divisorGivesTheRemainder()
{
    QFETCH(quint32, divisor);
    const FoundIndexDivisor d(divisor);
    QCOMPARE(d.divisor(), divisor);
    std::mt19937_64 random(divisor);
    const quint64 top = ~quint64(0);
    std::vector<quint64> dividends = {0, 1, divisor - 1u, divisor, quint64(divisor) + 1, top, top - 1,
                                      top / divisor * divisor, top / divisor * divisor - 1, quint64(1) << 63};
    for (int i = 0; i < 20000; ++i) {
        const quint64 multiple = random() / divisor * divisor;
        dividends.insert(dividends.end(), {random(), quint64(i) * 0x9E3779B97F4A7C15ull, multiple,
                                           multiple + divisor - 1, multiple - 1});
    }
    for (quint64 x : dividends)
        QVERIFY2(d.remainder(x) == x % divisor, qPrintable(QStringLiteral("%1 mod %2").arg(x).arg(divisor)));
}

// The File Type view's lists: each key's files newest first, as a
// QMultiHash gives them, across blocks and past the growth of the key
// table (key 0 and keys alike in their low bits included), in blocks of
// the heap and of a reserve that runs out part way; a visit that
// says stop ends the walk; the walk over all of them meets every file once.
void TstFoundIndex::filedListsMatchQMultiHash_data()
{
    QTest::addColumn<quint64>("reserved");
    QTest::newRow("heap blocks") << quint64(0);
    // Fewer blocks than the files need: the rest come from the heap.
    QTest::newRow("reserved, then heap blocks") << quint64(270000);
}

void TstFoundIndex::filedListsMatchQMultiHash()
{
    QFETCH(quint64, reserved);
    FiledFileLists lists;
    lists.reserve(reserved);
    QCOMPARE(lists.reservedBlocks().second > 0, reserved > 0);
    QMultiHash<quint32, FoundEntry *> oracle;
    std::mt19937 random(7);
    std::vector<quint32> keys = {0, 2100000000u, 2100000000u + 65536, 2147490445u};
    for (quint32 i = 0; i < 300; ++i)
        keys.push_back(2100000001u + i * 64);
    std::vector<char> records(300000);
    for (size_t i = 0; i < records.size(); ++i) {
        // One key takes half of the files, across several blocks.
        const quint32 key = i % 2 ? keys[1] : keys[random() % keys.size()];
        auto *entry = reinterpret_cast<FoundEntry *>(&records[i]);
        lists.append(key, entry);
        oracle.insert(key, entry);
    }
    QCOMPARE(lists.size(), quint64(oracle.size()));
    // Every list's blocks handed out: a reserve is used up.
    QCOMPARE(lists.reservedBlocks().second, size_t(0));
    QVERIFY(lists.count(keys[1]) > 3 * FiledFileLists::kBlockFiles);
    QVERIFY(!lists.contains(1) && lists.count(1) == 0);
    for (quint32 key : oracle.uniqueKeys()) {
        QList<FoundEntry *> walked;
        QVERIFY(lists.forEachNewestFirst(key, [&walked](FoundEntry *e) {
            walked.append(e);
            return true;
        }));
        QVERIFY2(walked == oracle.values(key), qPrintable(QString::number(key)));
        QCOMPARE(lists.count(key), quint32(walked.size()));
    }
    int visits = 0;
    QVERIFY(!lists.forEachNewestFirst(keys[1], [&visits](FoundEntry *) { return ++visits < 3; }));
    QCOMPARE(visits, 3);

    QMultiHash<quint32, FoundEntry *> all;
    lists.forEachFiled([&all](quint32 key, FoundEntry *e) { all.insert(key, e); });
    QCOMPARE(all.size(), oracle.size());
    QCOMPARE(lists.listCount(), oracle.uniqueKeys().size());
    for (int list = 0; list < lists.listCount(); ++list) {
        const quint32 key = lists.keyOf(list);
        QList<FoundEntry *> placed;
        for (quint32 i = lists.sizeOf(list); i-- > 0;)
            placed.append(lists.fileOf(list, i));
        QVERIFY(placed == oracle.values(key) && all.values(key) == placed);
    }

    lists.clear();
    QVERIFY(lists.isEmpty() && !lists.contains(keys[1]) && lists.listCount() == 0);
    QCOMPARE(lists.reservedBlocks().second, size_t(0));
    lists.append(keys[2], nullptr);
    QCOMPARE(lists.count(keys[2]), 1u);
}

QTEST_GUILESS_MAIN(TstFoundIndex)
#include "tst_found_index.moc"
