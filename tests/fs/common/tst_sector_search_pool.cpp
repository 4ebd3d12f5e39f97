// How the signature scan's worker pool reads its source: with a source that
// can read ahead, the asking thread reads it as one stream, in ascending
// order and at most a window beyond the runs the workers took, and no worker
// reads a run before that stream (or the cache) holds it; a source that
// cannot read ahead, or whose runs the cache holds already, is read by the
// workers alone. Every run comes back to the walk once, in order, with the
// bytes of its own sectors.
#include "core/GlobalApp.h"
#include "fs/common/SectorSearchPool.h"

#include <QtTest>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

constexpr quint32 kSectorBytes = 512;
constexpr quint32 kRunSectors = 64;

quint8 SourceByte(qint64 sector, quint32 at)
{
    return quint8((sector * 13 + at) & 0xFF);
}

enum class Ahead { Reads, Refuses, Cached };

class FakeSource : public SectorSearchPool::Host
{
public:
    // `workers`: the runs they may have taken and not read yet, beyond
    // which the window of the asking thread lies.
    FakeSource(Ahead ahead, qint64 end, int workers)
        : m_ahead(ahead), m_end(end), m_reach(qint64(workers) + 2 * workers + 2)
    {
    }

    bool ReadRun(qint64 start, quint8 *buffer, quint32 count) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_ahead == Ahead::Reads && m_askedTo < start + qint64(count))
                ++readBeforeAsked;
            ++runsRead;
        }
        for (quint32 s = 0; s < count; ++s)
            for (quint32 i = 0; i < kSectorBytes; ++i)
                buffer[size_t(s) * kSectorBytes + i] = SourceByte(start + s, i);
        return true;
    }
    bool ReadAhead(qint64 start, quint64 count) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++askCalls;
        if (m_ahead != Ahead::Reads)
            return false;
        if (start != m_askedTo || count == 0 || start + qint64(count) > m_end)
            ++outOfStream;
        m_askedTo = std::max(m_askedTo, start + qint64(count));
        if (m_askedTo > (runsRead + m_reach) * qint64(kRunSectors))
            ++beyondWindow;
        return true;
    }
    bool Cached(qint64, quint64) override { return m_ahead == Ahead::Cached; }
    int WorkFor(const quint8 *) override { return 0; }
    std::unique_ptr<SectorSearchPool::Worker> MakeWorker() override
    {
        return std::unique_ptr<SectorSearchPool::Worker>(new NoSizing);
    }

    std::mutex m_mutex;
    int readBeforeAsked = 0;
    int outOfStream = 0;
    int beyondWindow = 0;
    int askCalls = 0;
    int runsRead = 0;

private:
    class NoSizing : public SectorSearchPool::Worker
    {
    public:
        void Size(const quint8 *, qint64, SectorSearchPool::Find *, const RawFileSys::HeldSectors *) override {}
    };
    const Ahead m_ahead;
    const qint64 m_end;
    const qint64 m_reach;
    qint64 m_askedTo = 0;
};

} // namespace

class TstSectorSearchPool : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { gApp.ScanStopRequested = 0; }

    void sourceReadOnce_data()
    {
        QTest::addColumn<int>("ahead");
        QTest::addColumn<int>("workers");
        QTest::addColumn<qint64>("sectors");
        QTest::newRow("stream, one worker") << int(Ahead::Reads) << 1 << qint64(kRunSectors * 40);
        QTest::newRow("stream, eight workers, last run short") << int(Ahead::Reads) << 8 << qint64(kRunSectors * 97 + 5);
        QTest::newRow("no read-ahead, four workers") << int(Ahead::Refuses) << 4 << qint64(kRunSectors * 30 + 1);
        QTest::newRow("all cached, eight workers") << int(Ahead::Cached) << 8 << qint64(kRunSectors * 50);
    }
    void sourceReadOnce()
    {
        QFETCH(int, ahead);
        QFETCH(int, workers);
        QFETCH(qint64, sectors);
        FakeSource source(Ahead(ahead), sectors, workers);
        SectorSearchPool pool(source, 0, sectors, kRunSectors, kSectorBytes);
        QVERIFY(pool.Start(workers));
        qint64 next = 0;
        while (const SectorSearchPool::Run *run = pool.Next()) {
            QCOMPARE(run->start, next);
            QVERIFY(run->bytes);
            QCOMPARE(run->bytes[0], SourceByte(run->start, 0));
            QCOMPARE(run->bytes[size_t(run->count - 1) * kSectorBytes + 7], SourceByte(run->start + run->count - 1, 7));
            next += run->count;
        }
        QCOMPARE(next, sectors);
        const int runs = int((sectors + kRunSectors - 1) / kRunSectors);
        QCOMPARE(source.runsRead, runs);
        QCOMPARE(source.readBeforeAsked, 0);
        QCOMPARE(source.outOfStream, 0);
        QCOMPARE(source.beyondWindow, 0);
        switch (Ahead(ahead)) {
        case Ahead::Reads: QVERIFY(source.askCalls >= runs); break;
        case Ahead::Refuses: QCOMPARE(source.askCalls, 1); break; // asked once, then left to the workers
        case Ahead::Cached: QCOMPARE(source.askCalls, 0); break;
        }
    }

    // A stop while the walk holds back the window: the workers and the
    // asking thread end, and the pool is destroyed at once.
    void stopWithWindowFull()
    {
        const qint64 sectors = qint64(kRunSectors) * 400;
        FakeSource source(Ahead::Reads, sectors, 4);
        QElapsedTimer timer;
        timer.start();
        {
            SectorSearchPool pool(source, 0, sectors, kRunSectors, kSectorBytes);
            QVERIFY(pool.Start(4));
            QVERIFY(pool.Next());
            QTest::qWait(50);
            gApp.ScanStopRequested = 1;
            while (pool.Next()) {
            }
        }
        QVERIFY(timer.elapsed() < 5000);
        QVERIFY(source.runsRead < 400);
    }
};

QTEST_GUILESS_MAIN(TstSectorSearchPool)
#include "tst_sector_search_pool.moc"
