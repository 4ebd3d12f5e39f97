// The HFS+ listing's tables of file ids and file stamps against a Qt hash
// doing the same: records of runs of ids with repeats, over several
// doublings of the tables, the ids 0 and 0xFFFFFFFF among them.
#include "fs/hfs_apfs/HfsFileStamps.h"

#include <QMultiHash>
#include <QSet>
#include <QtTest>

// Builds the id set and the stamp table next to a QSet and a QMultiHash from the same generated
// records, then asks both sides the same questions and compares the answers. A data row sets how
// many records there are, where the ids start, how far apart they lie and how often an earlier id
// returns. Filling comes first, then lookups of recorded and unrecorded ids, then clearing, after
// which the tables must answer as empty ones.
class TestHfsFileStamps : public QObject
{
    Q_OBJECT
private slots:
    void matchesAHash_data()
    {
        QTest::addColumn<int>("records");
        QTest::addColumn<quint32>("firstId");
        QTest::addColumn<quint32>("idStep");
        QTest::addColumn<int>("repeatEvery"); // every n-th record takes an earlier id
        QTest::newRow("few, no repeats") << 10 << 16u << 1u << 0;
        QTest::newRow("catalog run over several doublings") << 70000 << 16u << 1u << 7;
        QTest::newRow("ids a table size apart") << 20000 << 0u << 4096u << 3;
        QTest::newRow("ids up to 0xFFFFFFFF") << 5000 << 0xFFFFFFFFu - 4999u << 1u << 2;
    }
    void matchesAHash()
    {
        QFETCH(int, records);
        QFETCH(quint32, firstId);
        QFETCH(quint32, idStep);
        QFETCH(int, repeatEvery);
        struct Stamp
        {
            qint64 size;
            quint32 modified;
        };
        HfsFileIdSet ids;
        HfsFileStamps stamps;
        QSet<quint32> wantIds;
        QMultiHash<quint32, Stamp> wantStamps;
        QVERIFY(ids.IsEmpty() && stamps.IsEmpty());
        quint32 next = firstId;
        for (int i = 0; i < records; ++i) {
            const bool repeat = repeatEvery && i % repeatEvery == repeatEvery - 1;
            // The modulus keeps the index among ids already handed out: with repeatEvery 7, record
            // 13 gives 13 * 7919 % 2 = 1, so id 17 when firstId is 16.
            const quint32 id = repeat ? firstId + idStep * quint32((i * 7919) % (i / repeatEvery + 1)) : next;
            if (!repeat)
                next += idStep;
            // Sizes run from -1 to 96 and dates from 0 to 12 in unequal cycles, so a repeated id
            // gathers differing pairs.
            const qint64 size = i % 5 == 0 ? -1 : qint64(i % 97);
            const quint32 modified = quint32(i % 13);
            QVERIFY(stamps.Add(id, size, modified));
            wantStamps.insert(id, {size, modified});
            // Records 0, 3, 6 and so on go to the stamps alone, so an id can have stamps and still
            // be missing from the set.
            if (i % 3 != 0) {
                QVERIFY(ids.Insert(id));
                wantIds.insert(id);
            }
        }
        // Count() is of records, so a repeated id counts again.
        QCOMPARE(int(stamps.Count()), records);
        // Every record is found by its own stamp.
        for (auto it = wantStamps.cbegin(); it != wantStamps.cend(); ++it) {
            const HfsFileStamps::Seen seen = stamps.Find(it.key(), it->size, it->modified);
            QVERIFY2(seen.sizeMet && seen.dateMet, qPrintable(QString::number(it.key())));
        }
        // Every id met and a few never met, with sizes and dates met and not.
        QList<quint32> asked = wantStamps.uniqueKeys();
        // Unsigned wrap is wanted here: with firstId 16, k = 16 asks for id 0 and k = 17 for
        // 0xFFFFFFFF.
        for (quint32 k = 1; k <= 64; ++k)
            asked << next + idStep * k << firstId - k;
        for (const quint32 id : asked) {
            QCOMPARE(ids.Contains(id), wantIds.contains(id));
            // Size 500 and date 99 are in no record, so they must come back unmet even for a
            // recorded id.
            for (const qint64 size : {qint64(-1), qint64(3), qint64(96), qint64(500)}) {
                for (const quint32 modified : {0u, 5u, 12u, 99u}) {
                    bool sizeMet = false;
                    bool dateMet = false;
                    // Entries of one key lie together in a QMultiHash, so the loop can stop at the
                    // first other key. Size and date are gathered apart: they may be met by two
                    // different records of the id.
                    for (auto it = wantStamps.constFind(id); it != wantStamps.cend() && it.key() == id; ++it) {
                        sizeMet = sizeMet || it->size == size;
                        dateMet = dateMet || it->modified == modified;
                    }
                    const HfsFileStamps::Seen seen = stamps.Find(id, size, modified);
                    QCOMPARE(seen.sizeMet, sizeMet);
                    QCOMPARE(seen.dateMet, dateMet);
                }
            }
        }
        ids.Clear();
        stamps.Clear();
        QVERIFY(ids.IsEmpty() && stamps.IsEmpty());
        // The first asked id was recorded above, so finding it now would mean Clear() left entries
        // behind.
        QVERIFY(!ids.Contains(asked.first()) && !ids.Contains(0));
        QVERIFY(!stamps.Find(asked.first(), -1, 0).sizeMet);
    }
};

QTEST_GUILESS_MAIN(TestHfsFileStamps)
#include "tst_hfs_file_stamps.moc"
