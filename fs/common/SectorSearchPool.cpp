#include "fs/common/SectorSearchPool.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"

#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>
#include <new>
#include <system_error>

#ifdef __linux__
#include <sched.h>
#endif

namespace {

constexpr int kMostWorkers = 8;
constexpr quint32 kDefaultRunSectors512 = 16384; // 8 MiB
// Sectors a worker looks up between two looks at the stop request.
constexpr qint64 kStopCheckSectors = 1024;
// Runs in the window beyond two for each worker (one being filled, one
// filled ahead while a run at the head is slow to size).
constexpr int kWindowSpare = 2;
// How far ahead of the look-up the first lines of a sector are asked into
// the cache, and how many (the signatures lie in its first 320 bytes).
constexpr qint64 kPrefetchSectors = 16;
constexpr quint32 kPrefetchLines = 5;
// Bytes the asking thread asks for at once (a hint to the system reads no
// more than its read-ahead size or the device's largest transfer).
constexpr qint64 kAskBytes = 1 << 20;
// The walk's wait for a run looks at the stop request at least this often
// (a worker that notices a stop also wakes it at once).
constexpr std::chrono::milliseconds kStopLook(50);

std::atomic<int> gWorkerThreads{0};
std::atomic<quint32> gRunSectors512{0};

bool StopRequested() { return gApp.ScanStopRequested.load() != 0; }

} // namespace

void SectorSearchPool::SetWorkerThreads(int threads)
{
    gWorkerThreads = qMax(threads, 0);
}

int SectorSearchPool::WorkerThreads()
{
    const int chosen = gWorkerThreads > 0 ? int(gWorkerThreads) : ScanWorkersSetting();
    if (chosen > 0)
        return chosen;
    // The cores this process may run on (a CPU set or a container may allow
    // fewer than the machine has).
    int cores = QThread::idealThreadCount();
#ifdef __linux__
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
        cores = CPU_COUNT(&allowed);
#endif
    return qBound(1, cores, kMostWorkers);
}

void SectorSearchPool::SetRunSectors512(quint32 sectors)
{
    gRunSectors512 = sectors;
}

quint32 SectorSearchPool::RunSectors512()
{
    const quint32 chosen = gRunSectors512;
    return chosen ? chosen : kDefaultRunSectors512;
}

SectorSearchPool::SectorSearchPool(Host &host, qint64 first, qint64 end, quint32 runSectors, quint32 sectorBytes)
    : m_host(host), m_first(first), m_end(qMax(first, end)), m_runSectors(qMax<quint32>(runSectors, 1)),
      m_sectorBytes(qMax<quint32>(sectorBytes, 1))
{
    m_floor = m_first;
}

SectorSearchPool::~SectorSearchPool()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
    }
    m_taken.notify_all();
    m_ready.notify_all();
    m_readEnded.notify_all();
    m_fillTaken.notify_all();
    m_asked.notify_all();
    for (std::thread &t : m_threads)
        t.join();
    if (m_askingThread.joinable())
        m_askingThread.join();
}

bool SectorSearchPool::Start(int workers)
{
    if (!m_threads.empty() || workers < 1)
        return !m_threads.empty();
    const quint64 span = quint64(m_end - m_first);
    m_runCount = (span + m_runSectors - 1) / m_runSectors;
    if (m_runCount == 0)
        return false;
    const quint64 window = qMin<quint64>(quint64(workers) * 2 + kWindowSpare, m_runCount);
    const size_t runBytes = size_t(m_runSectors) * m_sectorBytes;
    m_slots.resize(size_t(window));
    for (Slot &slot : m_slots) {
        slot.buffer = AllocateLargePages(runBytes);
        if (!slot.buffer)
            return false;
    }
    // No more workers than runs.
    const int wanted = int(qMin<quint64>(quint64(workers), m_runCount));
    for (int i = 0; i < wanted; ++i) {
        std::unique_ptr<Worker> worker = m_host.MakeWorker();
        if (!worker)
            break;
        m_workers.push_back(std::move(worker));
    }
    // Threads the system refuses are not there (without the asking thread
    // the workers read what the system has not read ahead on their own).
    try {
        for (const std::unique_ptr<Worker> &worker : m_workers)
            m_threads.emplace_back([this, w = worker.get()] { Work(w); });
        if (!m_threads.empty())
            m_askingThread = std::thread([this] { AskAhead(); });
    } catch (const std::system_error &) {
    }
    if (!m_askingThread.joinable()) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_askedTo = m_runCount;
        }
        m_asked.notify_all();
    }
    return !m_threads.empty();
}

void SectorSearchPool::Work(Worker *worker)
{
    for (;;) {
        quint64 index = 0;
        Slot *slot = nullptr;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_taken.wait(lock, [this] {
                const quint64 inUse = m_nextToFill - (m_nextToWalk - (m_holding ? 1 : 0));
                return m_quit || m_nextToFill >= m_runCount || inUse < m_slots.size();
            });
            if (m_quit || m_nextToFill >= m_runCount)
                return;
            index = m_nextToFill++;
            slot = &m_slots[size_t(index % m_slots.size())];
        }
        m_fillTaken.notify_all();
        // The run is read once the asking thread has brought it into the
        // system's cache (or found it there), so that the cache is filled by
        // that thread alone.
        if (!RunCached(index)) {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_asked.wait(lock, [this, index] { return m_quit || m_askedTo > index; });
            if (m_quit)
                return;
        }
        Fill(*worker, *slot, index);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            slot->ready = true;
        }
        m_ready.notify_all();
    }
}

void SectorSearchPool::AskAhead()
{
    const quint64 window = m_slots.size();
    const qint64 piece = qMax<qint64>(kAskBytes / m_sectorBytes, 1);
    bool asking = true;
    for (quint64 index = 0; index < m_runCount && asking; ++index) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_fillTaken.wait(lock, [&] { return m_quit || index < m_nextToFill + window; });
            if (m_quit)
                break;
        }
        if (StopRequested())
            break;
        const qint64 start = m_first + qint64(index * m_runSectors);
        const qint64 end = std::min(start + qint64(m_runSectors), m_end);
        // A run wholly below the floor is not read, nor one the cache holds.
        if (!RunCached(index)) {
            for (qint64 at = std::max(start, m_floor.load(std::memory_order_relaxed)); at < end && asking; at += piece)
                asking = m_host.ReadAhead(at, quint64(std::min(end - at, piece)));
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_askedTo = index + 1;
        }
        m_asked.notify_all();
    }
    // The workers read the rest on their own.
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_askedTo = m_runCount;
    }
    m_asked.notify_all();
}

bool SectorSearchPool::RunCached(quint64 index) const
{
    const qint64 start = m_first + qint64(index * m_runSectors);
    return m_host.Cached(start, quint64(std::min(qint64(m_runSectors), m_end - start)));
}

class SectorSearchPool::HeldRuns : public RawFileSys::HeldSectors
{
public:
    HeldRuns(const SectorSearchPool &pool, quint64 from) : m_pool(pool), m_from(from) {}
    quint32 Copy(qint64 sector, void *buffer, quint32 count) const override
    {
        return m_pool.CopyHeld(m_from, sector, static_cast<quint8 *>(buffer), count);
    }
    const quint8 *Span(qint64 sector, quint32 most, quint32 *count) const override
    {
        return m_pool.HeldSpan(m_from, sector, most, count);
    }

private:
    const SectorSearchPool &m_pool;
    const quint64 m_from;
};

quint32 SectorSearchPool::CopyHeld(quint64 from, qint64 sector, quint8 *buffer, quint32 count) const
{
    quint32 copied = 0;
    while (copied < count) {
        const qint64 s = sector + qint64(copied);
        if (s < m_first || s >= m_end)
            break;
        const quint64 index = quint64(s - m_first) / m_runSectors;
        // A run before the worker's own may be given back and refilled.
        if (index < from || index >= m_runCount)
            break;
        if (!WaitForRead(index))
            break;
        const Slot &slot = m_slots[size_t(index % m_slots.size())];
        if (slot.held.index.load(std::memory_order_acquire) != index)
            break;
        const qint64 runStart = m_first + qint64(index * m_runSectors);
        const quint64 runCount = quint64(qMin<qint64>(m_runSectors, m_end - runStart));
        const quint64 into = quint64(s - runStart);
        const quint32 n = quint32(qMin<quint64>(count - copied, runCount - into));
        std::memcpy(buffer + size_t(copied) * m_sectorBytes, slot.buffer.get() + size_t(into) * m_sectorBytes,
                    size_t(n) * m_sectorBytes);
        copied += n;
    }
    return copied;
}

const quint8 *SectorSearchPool::HeldSpan(quint64 from, qint64 sector, quint32 most, quint32 *count) const
{
    *count = 0;
    if (most == 0 || sector < m_first || sector >= m_end)
        return nullptr;
    const quint64 index = quint64(sector - m_first) / m_runSectors;
    // As CopyHeld: the runs from the worker's own on stay in their slots
    // until its call returns.
    if (index < from || index >= m_runCount || !WaitForRead(index))
        return nullptr;
    const Slot &slot = m_slots[size_t(index % m_slots.size())];
    if (slot.held.index.load(std::memory_order_acquire) != index)
        return nullptr;
    const qint64 runStart = m_first + qint64(index * m_runSectors);
    const quint64 runCount = quint64(qMin<qint64>(m_runSectors, m_end - runStart));
    const quint64 into = quint64(sector - runStart);
    *count = quint32(qMin<quint64>(most, runCount - into));
    return slot.buffer.get() + size_t(into) * m_sectorBytes;
}

bool SectorSearchPool::WaitForRead(quint64 index) const
{
    // A run no worker has taken yet is read by the finder itself.
    if (index >= m_nextToFill.load(std::memory_order_acquire))
        return true;
    const Slot &slot = m_slots[size_t(index % m_slots.size())];
    if (slot.readEnded.index.load(std::memory_order_acquire) == index)
        return true;
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_quit && slot.readEnded.index.load(std::memory_order_acquire) != index) {
        if (StopRequested())
            return false;
        m_readEnded.wait_for(lock, kStopLook);
    }
    return !m_quit;
}

qint64 SectorSearchPool::ReachInto(quint64 index) const
{
    qint64 to = 0;
    const quint64 window = m_slots.size();
    for (quint64 back = 1; back < window && back <= index; ++back) {
        const quint64 k = index - back;
        const Reach &reach = m_slots[size_t(k % window)].reach;
        if (reach.run.load() != k)
            continue;
        const qint64 t = reach.to.load();
        // Not refilled meanwhile.
        if (reach.run.load() == k)
            to = std::max(to, t);
    }
    return to;
}

void SectorSearchPool::Fill(Worker &worker, Slot &slot, quint64 index)
{
    Run &run = slot.run;
    slot.held.index.store(kNoRun, std::memory_order_release);
    slot.readEnded.index.store(kNoRun, std::memory_order_release);
    run.start = m_first + qint64(index * m_runSectors);
    run.count = quint32(qMin<qint64>(m_runSectors, m_end - run.start));
    run.bytes = nullptr;
    run.candidates.clear();
    run.finds.clear();
    slot.stopped = false;
    slot.reach.run.store(kNoRun);
    slot.reach.to.store(0);
    slot.reach.run.store(index);
    const qint64 runEnd = run.start + run.count;
    const auto readEnded = [this, &slot, index] {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            slot.readEnded.index.store(index, std::memory_order_release);
        }
        m_readEnded.notify_all();
    };
    if (m_floor.load(std::memory_order_relaxed) >= runEnd) {
        readEnded();
        return; // inside a file already listed: nothing here is dispatched
    }
    quint8 *bytes = slot.buffer.get();
    if (m_host.ReadRun(run.start, bytes, run.count))
        slot.held.index.store(index, std::memory_order_release);
    readEnded();
    run.bytes = bytes;
    const HeldRuns held(*this, index);

    // A candidate that may be sized anywhere is sized as it is found; a file
    // whose sectors follow one another is passed over to its end or the
    // run's, as the walk passes over it when it lists it.
    quint64 looked = 0;
    qint64 s = std::max(run.start, m_floor.load(std::memory_order_relaxed));
    while (s < runEnd) {
        if (looked++ % kStopCheckSectors == 0) {
            if (StopRequested()) {
                slot.stopped = true;
                return;
            }
            s = std::max(s, m_floor.load(std::memory_order_relaxed));
            const qint64 reach = std::min(ReachInto(index), runEnd);
            if (reach > s) {
                run.candidates.push_back({s, kPassedOver, reach});
                s = reach;
            }
            if (s >= runEnd)
                break;
        }
        const quint8 *at = bytes + size_t(s - run.start) * m_sectorBytes;
        // The look-up reads a few bytes of each sector's first lines, which
        // the read left out of the cache: asked for some sectors ahead.
        if (s + kPrefetchSectors < runEnd) {
            const quint8 *ahead = at + size_t(kPrefetchSectors) * m_sectorBytes;
            for (quint32 line = 0; line < kPrefetchLines; ++line)
                __builtin_prefetch(ahead + line * 64);
        }
        const int work = m_host.WorkFor(at);
        if (work == 0) {
            ++s;
            continue;
        }
        Candidate c{s, -1};
        if (work == 2 && s >= m_floor.load(std::memory_order_relaxed)) {
            if (StopRequested()) {
                slot.stopped = true;
                return;
            }
            Find find;
            worker.Size(at, s, &find, &held);
            if (find.found && find.skip) {
                // Whole sectors of the file, at least its first one, as the
                // walk counts them.
                const quint64 size = quint64(qMax<qint64>(
                    qint64(qMin<quint64>(find.entry.size, quint64(std::numeric_limits<qint64>::max()))), 1));
                const quint64 sectors = (size + m_sectorBytes - 1) / m_sectorBytes;
                const qint64 to = quint64(m_end - s) <= sectors ? m_end : s + qint64(sectors);
                if (to > runEnd && to > slot.reach.to.load())
                    slot.reach.to.store(to);
                c.passedTo = std::min(to, runEnd);
            }
            c.find = int(run.finds.size());
            run.finds.push_back(std::move(find));
        }
        run.candidates.push_back(c);
        s = std::max(s + 1, c.passedTo);
    }
}

const SectorSearchPool::Run *SectorSearchPool::Next()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_holding) {
        m_slots[size_t((m_nextToWalk - 1) % m_slots.size())].ready = false;
        m_holding = false;
        m_taken.notify_all();
    }
    if (m_slots.empty() || m_nextToWalk >= m_runCount)
        return nullptr;
    Slot &slot = m_slots[size_t(m_nextToWalk % m_slots.size())];
    while (!slot.ready && !StopRequested())
        m_ready.wait_for(lock, kStopLook);
    if (!slot.ready || slot.stopped)
        return nullptr;
    ++m_nextToWalk;
    m_holding = true;
    return &slot.run;
}
