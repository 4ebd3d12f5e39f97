// The free-cluster walk over an allocation bitmap: which clusters it hands
// to the examination, which it passes over after a found file, how it reads
// the data windows (never past the window, whatever the cluster size) and
// that a fully used bitmap reads no data at all; the same with reading
// threads, which also pass over the clusters the host says hold nothing.
// Also the examinations' own steps: past a file the signature search found
// inside a cluster, and the MFT records a former NTFS left in a sector.
#include "fs/common/FreeClusterWalk.h"
#include "fs/common/SectorTests.h"

#include <QtTest>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>

namespace {

class FakeHost : public FreeClusterWalk::Host
{
public:
    quint64 clusterBytes = 0;
    quint64 windowBytes = 0;
    std::map<quint64, quint64> files; // cluster -> clusters its file covers
    QList<quint64> examined;
    std::atomic<int> reads{0};
    int checkPoints = 0;
    std::atomic<bool> badData{false};
    bool failReads = false; // a failed read that leaves junk behind
    bool concurrent = false;
    bool oddHoldNothing = false;
    int stopAfter = -1;      // a stop once this many clusters were examined

    bool Stopped() override { return stopAfter >= 0 && examined.size() >= stopAfter; }
    bool ReadsConcurrently() override { return concurrent; }
    bool HoldsNothing(const quint8 *data) override
    {
        quint64 n = 0;
        std::memcpy(&n, data, sizeof n);
        return oddHoldNothing && n % 2;
    }
    void CheckPoint(quint64, bool) override { ++checkPoints; }
    bool ReadClusters(quint64 first, quint64 count, quint8 *buffer) override
    {
        ++reads;
        if (count * clusterBytes > windowBytes)
            badData = true;
        if (failReads) {
            std::memset(buffer, 0xAB, size_t(count * clusterBytes));
            return false;
        }
        // Each cluster begins with its own number.
        for (quint64 i = 0; i < count; ++i) {
            const quint64 n = first + i;
            std::memcpy(buffer + i * clusterBytes, &n, sizeof n);
        }
        return true;
    }
    quint64 Examine(quint64 cluster, const quint8 *data, quint64 available) override
    {
        quint64 n = 0;
        std::memcpy(&n, data, sizeof n);
        if (n != (failReads ? 0 : cluster) || available < clusterBytes || available % clusterBytes
            || (failReads && std::count(data, data + clusterBytes, 0) != qint64(clusterBytes)))
            badData = true;
        // Every cluster that is available after this one is the right one:
        // the clusters kept from one piece to the next stay in order.
        for (quint64 i = 1; !failReads && i < available / clusterBytes; ++i) {
            std::memcpy(&n, data + i * clusterBytes, sizeof n);
            if (n != cluster + i)
                badData = true;
        }
        examined << cluster;
        const auto it = files.find(cluster);
        return it == files.end() ? 0 : it->second;
    }
};

} // namespace

class TstFreeClusterWalk : public QObject
{
    Q_OBJECT
private slots:
    void walk_data();
    void walk();
    void failedReadIsZeros();
    void readingThreads();
    void stepPastFoundFile_data();
    void stepPastFoundFile();
    void remnantRecords_data();
    void remnantRecords();
    void cleanup() { FreeClusterWalk::SetReaderThreads(-1); }
};

void TstFreeClusterWalk::walk_data()
{
    QTest::addColumn<quint32>("spc");
    QTest::addColumn<QByteArray>("bitmap");   // the first bytes of one 512-byte sector, the rest 0xFF
    QTest::addColumn<quint64>("fileAt");      // 0: no file
    QTest::addColumn<quint64>("fileClusters");
    QTest::addColumn<QList<quint64>>("expected"); // the first clusters examined
    QTest::addColumn<int>("windows");       // data windows read (each in one piece or more)
    QTest::addColumn<bool>("msbFirst");     // the HFS+ bit order

    // Bit b of byte i is cluster 2 + 8i + b.
    QTest::newRow("full bitmap reads nothing") << 8u << QByteArray() << quint64(0) << quint64(0)
                                               << QList<quint64>{} << 0 << false;
    QTest::newRow("free bits only") << 8u << QByteArray("\xA5", 1) << quint64(0) << quint64(0)
                                    << QList<quint64>{3, 5, 6, 8} << 1 << false;
    QTest::newRow("5 clusters from bit 2: bit 7 next") << 8u << QByteArray("\x03\x00", 2) << quint64(4) << quint64(5)
                                                       << QList<quint64>{4, 9, 10} << 1 << false;
    // A file past its bitmap byte: the clusters after it, none inside it.
    QTest::newRow("20 clusters from bit 2: inside the third byte") << 8u << QByteArray("\x03\x00\x00\x00", 4)
                                                                   << quint64(4) << quint64(20)
                                                                   << QList<quint64>{4, 24, 25} << 1 << false;
    QTest::newRow("30 clusters from bit 2: fifth byte on") << 8u << QByteArray("\x03\x00\x00\x00\x00", 5)
                                                           << quint64(4) << quint64(30)
                                                           << QList<quint64>{4, 34, 35} << 1 << false;
    QTest::newRow("14 clusters from bit 2: a byte's end") << 8u << QByteArray("\x03\x00\x00", 3) << quint64(4)
                                                          << quint64(14) << QList<quint64>{4, 18, 19} << 1 << false;
    // HFS+ order: bit 7 - b of byte i is cluster 2 + 8i + b.
    QTest::newRow("high bit first") << 8u << QByteArray("\x03", 1) << quint64(0) << quint64(0)
                                    << QList<quint64>{2, 3, 4, 5, 6, 7} << 1 << true;
    QTest::newRow("high bit first, 5 clusters from bit 2") << 8u << QByteArray("\x03\x00", 2) << quint64(4)
                                                           << quint64(5) << QList<quint64>{2, 3, 4, 10, 11} << 1
                                                           << true;
    // 24 sectors a cluster: a block's clusters still fit the window.
    QTest::newRow("24 sectors a cluster") << 24u << QByteArray(512, '\0') << quint64(0) << quint64(0)
                                          << QList<quint64>{2, 3, 4} << 7 << false;
    // A file passes over clusters well past what was read: the buffer
    // starts again at the next cluster examined.
    QTest::newRow("24 sectors a cluster, a file of 200") << 24u << QByteArray(512, '\0') << quint64(10) << quint64(200)
                                                         << QList<quint64>{2, 3, 4, 5, 6, 7, 8, 9, 10, 210, 211} << 7 << false;
    // 32 MiB clusters: one cluster a window, read one by one.
    QTest::newRow("32 MiB clusters") << 65536u << QByteArray("\x00", 1) << quint64(0) << quint64(0)
                                     << QList<quint64>{2, 3, 4, 5, 6, 7, 8, 9} << 8 << false;
}

void TstFreeClusterWalk::walk()
{
    QFETCH(quint32, spc);
    QFETCH(QByteArray, bitmap);
    QFETCH(quint64, fileAt);
    QFETCH(quint64, fileClusters);
    QFETCH(QList<quint64>, expected);
    QFETCH(int, windows);
    QFETCH(bool, msbFirst);

    // Read on the walking thread, and by three reading threads.
    for (const int readers : {0, 3}) {
        FreeClusterWalk::SetReaderThreads(readers);
        FakeHost host;
        host.concurrent = readers > 0;
        host.clusterBytes = quint64(spc) * 512;
        if (fileAt)
            host.files[fileAt] = fileClusters;
        FreeClusterWalk::Geometry g;
        g.sectorBytes = 512;
        g.units = 1;
        g.sectorsPerCluster = spc;
        g.firstCluster = 2;
        g.endCluster = 2 + 8 * 512;
        g.msbFirst = msbFirst;
        FreeClusterWalk walk(host, g);
        QVERIFY(walk.Prepare());
        host.windowBytes = walk.BufferClusters() * host.clusterBytes;
        QVERIFY(walk.WindowClusters() * host.clusterBytes <= qMax<quint64>(8u << 20, host.clusterBytes));
        // The buffer holds a piece and the look-ahead, never more than a window.
        QVERIFY(walk.BufferClusters() <= walk.WindowClusters());
        QVERIFY(host.windowBytes <= qMax<quint64>(2u << 20, host.clusterBytes));

        QByteArray sector(512, char(0xFF));
        std::memcpy(sector.data(), bitmap.constData(), size_t(bitmap.size()));
        QVERIFY(walk.WalkSector(reinterpret_cast<const quint8 *>(sector.constData())));
        QVERIFY(!host.badData);
        QCOMPARE(host.examined.mid(0, expected.size()), expected);
        QCOMPARE(int(walk.WindowReads()), windows);
        QVERIFY(host.reads >= windows);
        if (windows == 0)
            QCOMPARE(int(host.reads), 0);
        QVERIFY(host.checkPoints >= 1);
        // The running cluster passed the whole sector.
        QCOMPARE(walk.Cluster(), quint64(2 + 8 * 512));
        // The end of the clusters ends the walk.
        QVERIFY(!walk.WalkSector(reinterpret_cast<const quint8 *>(sector.constData())));
    }
}

// Clusters whose read failed are examined as zeros, never as what the failed
// read (or an earlier window) left in the buffer.
void TstFreeClusterWalk::failedReadIsZeros()
{
    FakeHost host;
    host.clusterBytes = 8 * 512;
    host.failReads = true;
    FreeClusterWalk::Geometry g;
    g.sectorsPerCluster = 8;
    g.firstCluster = 2;
    g.endCluster = 2 + 8 * 512;
    FreeClusterWalk walk(host, g);
    QVERIFY(walk.Prepare());
    host.windowBytes = walk.BufferClusters() * host.clusterBytes;
    QByteArray sector(512, char(0xFF));
    sector[0] = char(0x00);
    sector[300] = char(0x0F);
    QVERIFY(walk.WalkSector(reinterpret_cast<const quint8 *>(sector.constData())));
    QCOMPARE(host.examined.size(), 12);
    QVERIFY(!host.badData);
}

// With reading threads: the clusters the host says hold nothing are not
// examined, the others are (with the right bytes, the buffers never
// overrun); a stop ends the walk with reads still under way, and the walk
// waits for them before its buffers go.
void TstFreeClusterWalk::readingThreads()
{
    FreeClusterWalk::SetReaderThreads(3);
    FakeHost host;
    host.clusterBytes = 8 * 512;
    host.concurrent = true;
    host.oddHoldNothing = true;
    FreeClusterWalk::Geometry g;
    g.sectorsPerCluster = 8;
    g.firstCluster = 2;
    g.endCluster = 2 + 8 * 512 * 3;
    QList<quint64> expected;
    QByteArray sector(512, '\0');
    sector[10] = char(0xFF); // clusters 82..89 of each sector's 4096 in use
    {
        FreeClusterWalk walk(host, g);
        QVERIFY(walk.Prepare());
        host.windowBytes = walk.BufferClusters() * host.clusterBytes;
        for (int i = 0; i < 3; ++i)
            QVERIFY(walk.WalkSector(reinterpret_cast<const quint8 *>(sector.constData())) || i == 2);
        for (quint64 c = 2; c < g.endCluster; c += 2) {
            if ((c - 2) % 4096 < 80 || (c - 2) % 4096 > 87)
                expected << c;
        }
        QCOMPARE(host.examined, expected);
        QVERIFY(!host.badData);
    }

    host.examined.clear();
    host.stopAfter = 100;
    host.reads = 0;
    FreeClusterWalk walk(host, g);
    QVERIFY(walk.Prepare());
    QVERIFY(!walk.WalkSector(reinterpret_cast<const quint8 *>(sector.constData())));
    QCOMPARE(host.examined, expected.mid(0, 100));
    QVERIFY(host.reads > 0);
}

void TstFreeClusterWalk::stepPastFoundFile_data()
{
    QTest::addColumn<int>("found");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("sectorBytes");
    QTest::addColumn<int>("sectorsPerCluster");
    QTest::addColumn<int>("sector");
    QTest::addColumn<quint64>("covered");
    QTest::addColumn<int>("next");
    // A cluster of 8 sectors of 512 bytes (4,096 bytes).
    QTest::newRow("nothing found") << 0 << qint64(100000) << 512 << 8 << 3 << quint64(0) << 4;
    QTest::newRow("found, may not go on") << 2 << qint64(100000) << 512 << 8 << 3 << quint64(0) << 4;
    QTest::newRow("one sector") << 1 << qint64(512) << 512 << 8 << 3 << quint64(0) << 4;
    QTest::newRow("three sectors") << 1 << qint64(1025) << 512 << 8 << 1 << quint64(0) << 4;
    QTest::newRow("to the cluster's end") << 1 << qint64(1024) << 512 << 8 << 6 << quint64(0) << 8;
    QTest::newRow("into the next cluster") << 1 << qint64(2048) << 512 << 8 << 6 << quint64(0) << 8;
    QTest::newRow("a whole cluster") << 1 << qint64(4096) << 512 << 8 << 0 << quint64(0) << 8;
    QTest::newRow("larger than a cluster, from sector 5") << 1 << qint64(4097) << 512 << 8 << 5 << quint64(0) << 8;
    // The cluster a file ends in is examined (the next one after those
    // passed over).
    QTest::newRow("two clusters and a sector") << 1 << qint64(8193) << 512 << 8 << 0 << quint64(2) << 0;
    QTest::newRow("into the fourth cluster, from sector 4") << 1 << qint64(12288) << 512 << 8 << 4 << quint64(3) << 4;
    QTest::newRow("ends with a cluster") << 1 << qint64(3 * 4096) << 512 << 8 << 0 << quint64(2) << 0;
    // 128 KiB clusters: a file of 2.3 clusters leaves most of its last one
    // to the next file.
    QTest::newRow("128 KiB clusters") << 1 << qint64(300000) << 512 << 256 << 0 << quint64(2) << 0;
    QTest::newRow("many clusters, 4K sectors") << 1 << qint64(10 * 16384 + 1) << 4096 << 4 << 2 << quint64(10) << 2;
}

void TstFreeClusterWalk::stepPastFoundFile()
{
    QFETCH(int, found);
    QFETCH(qint64, size);
    QFETCH(int, sectorBytes);
    QFETCH(int, sectorsPerCluster);
    QFETCH(int, sector);
    QFETCH(quint64, covered);
    QFETCH(int, next);
    quint32 s = quint32(sector);
    QCOMPARE(FreeClusterWalk::StepPastFoundFile(quint8(found), size, quint32(sectorBytes), quint32(sectorsPerCluster),
                                                &s),
             covered);
    QCOMPARE(int(s), next);
}

void TstFreeClusterWalk::remnantRecords_data()
{
    QTest::addColumn<int>("units");
    QTest::addColumn<int>("bytesLeft");
    QTest::addColumn<QList<int>>("expected");
    // The sector holds records in slots 0, 1 and 3 (slot 2 is not one).
    QTest::newRow("512-byte sectors: the first record only") << 1 << 8192 << QList<int>{0};
    QTest::newRow("1,024-byte sectors") << 2 << 8192 << QList<int>{0};
    QTest::newRow("4K sectors: every record, not the other slot") << 8 << 8192 << QList<int>{0, 1, 3};
    QTest::newRow("4K sectors, the last record cut") << 8 << 4095 << QList<int>{0, 1};
    QTest::newRow("less than a record read") << 8 << 1000 << QList<int>{};
    QTest::newRow("units 0 as 1") << 0 << 8192 << QList<int>{0};
}

void TstFreeClusterWalk::remnantRecords()
{
    QFETCH(int, units);
    QFETCH(int, bytesLeft);
    QFETCH(QList<int>, expected);
    std::vector<quint8> sector(8192, 0x5A);
    for (int slot : {0, 1, 3}) {
        std::memcpy(sector.data() + slot * 1024, "FILE0", 5);
        sector[size_t(slot * 1024 + 44)] = quint8(slot + 1); // the record number
    }
    const std::vector<quint8> before = sector;
    QList<int> seen;
    ForEachRemnantRecord(sector.data(), quint64(bytesLeft), quint32(units), 1536, [&](quint32 slot, quint8 *record) {
        seen << int(slot);
        QCOMPARE(int(record[44]), int(slot + 1));
        QVERIFY(std::memcmp(record, sector.data() + slot * 1024, 1024) == 0);
        // The copy is padded with zeros to the bound asked for.
        QVERIFY(std::all_of(record + 1024, record + 1536, [](quint8 b) { return b == 0; }));
        // The routines write into the copy, never into what was read.
        std::memset(record, 0xEE, 1536);
    });
    QCOMPARE(seen, expected);
    QVERIFY(sector == before);
}

QTEST_GUILESS_MAIN(TstFreeClusterWalk)
#include "tst_free_cluster_walk.moc"
