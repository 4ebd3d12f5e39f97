/*
 * Fills three reusable batch buffers on a set of reading threads, while one more thread has the
 * source read ahead of them. Ahead and Take queue a batch as parts; a reading thread takes a part,
 * waits until it may be read, reads it, judges and sizes its sectors, then counts it off in the
 * slot's `left`. Take waits for that count to reach zero, joins the parts' finds and lends the
 * buffer out until the next Take. One mutex guards the queues, the generations and the flags, but
 * `valid`, `taken` and `first` are written without it, so Ahead and Take must be called from one
 * thread.
 */
#include "fs/fat/DosBatchAhead.h"

#include "core/GlobalApp.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <system_error>

namespace {

// The bytes of a part of a batch's read.
constexpr quint64 kPartBytes = 1ull << 20;
std::atomic<quint64> gPartBytes{kPartBytes};

bool StopRequested() { return gApp.ScanStopRequested.load() != 0; }

} // namespace

std::unique_ptr<DosBatchAhead> DosBatchAhead::Make(Host &host, SizingAhead *sizing, quint64 perBatch,
                                                   quint64 clusterBytes, quint32 sectorBytes, quint64 endCluster,
                                                   int threads)
{
    // A cluster must be a whole number of sectors, since `look` holds one byte per sector and is
    // indexed by cluster times sectors per cluster. The zero checks also keep the divisions below
    // and in the constructor defined.
    if (threads <= 0 || perBatch == 0 || clusterBytes == 0 || sectorBytes == 0 || clusterBytes % sectorBytes)
        return nullptr;
    std::unique_ptr<DosBatchAhead> ahead(
        new (std::nothrow) DosBatchAhead(host, sizing, perBatch, clusterBytes, sectorBytes, endCluster));
    if (!ahead)
        return nullptr;
    for (Slot &slot : ahead->m_slots) {
        // The buffers start uninitialised; RunPart fills both for each part it completes. With
        // 1000 clusters of 4096 bytes and 512-byte sectors, `data` takes 4,096,000 bytes and
        // `look` 8000.
        slot.data.reset(new (std::nothrow) quint8[size_t(perBatch * clusterBytes)]);
        slot.look.reset(new (std::nothrow) quint8[size_t(perBatch * (clusterBytes / sectorBytes))]);
        if (!slot.data || !slot.look)
            return nullptr;
        try {
            slot.used.assign(size_t(perBatch), 0);
            slot.partFinds.resize(size_t(ahead->m_parts));
        } catch (const std::bad_alloc &) {
            return nullptr;
        }
    }
    // Threads start only once every slot has its buffers, so the early returns above destroy an
    // object that has no thread to join.
    if (!ahead->Start(threads))
        return nullptr;
    return ahead;
}

void DosBatchAhead::SetPartBytes(quint64 bytes)
{
    // Zero brings back the default. The value is read once, in the constructor, so objects already
    // made keep their part size.
    gPartBytes = bytes ? bytes : kPartBytes;
}

DosBatchAhead::DosBatchAhead(Host &host, SizingAhead *sizing, quint64 perBatch, quint64 clusterBytes,
                             quint32 sectorBytes, quint64 endCluster)
    : m_host(host), m_sizing(sizing), m_perBatch(perBatch), m_clusterBytes(clusterBytes), m_sectorBytes(sectorBytes),
      m_endCluster(endCluster)
{
    // At least one cluster, even when a cluster is larger than a part. Example: 1 MiB parts of
    // 4096-byte clusters give 256 clusters a part, and a batch of 1000 clusters rounds up to 4
    // parts, the last being [768, 1000).
    m_clustersPerPart = qMax<quint64>(1, gPartBytes.load() / clusterBytes);
    m_parts = int((perBatch + m_clustersPerPart - 1) / m_clustersPerPart);
}

bool DosBatchAhead::Start(int threads)
{
    // If a thread cannot be started, those already running are kept and do all the work; only
    // having none at all is a failure.
    try {
        for (int i = 0; i < threads; ++i)
            m_threads.emplace_back([this] { Run(); });
    } catch (const std::system_error &) {
    }
    if (m_threads.empty())
        return false;
    // Without the asking thread the parts are read as they come.
    {
        // Set before the asking thread exists, because AskAhead only ever clears this flag. The
        // lock is needed since the reading threads already run.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_asking = true;
    }
    try {
        m_askingThread = std::thread([this] { AskAhead(); });
    } catch (const std::system_error &) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_asking = false;
    }
    return true;
}

DosBatchAhead::~DosBatchAhead()
{
    {
        // Parts still queued are discarded and m_quit is set under the mutex, so a thread about to
        // sleep cannot miss it. The three conditions cover idle readers, the idle asking thread
        // and readers held in WaitToRead; all must have left before the slots they use are
        // destroyed.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.clear();
        m_askQueue.clear();
        m_quit = true;
    }
    m_work.notify_all();
    m_toAsk.notify_all();
    m_asked.notify_all();
    for (std::thread &t : m_threads)
        t.join();
    if (m_askingThread.joinable())
        m_askingThread.join();
}

void DosBatchAhead::Queue(Slot &slot, quint64 first, const quint8 *used)
{
    // The slot must be idle here: no part of it queued or running. These fields are written
    // without the mutex and reach the reading threads through the lock taken below.
    slot.first = first;
    slot.valid = true;
    slot.failed = false;
    slot.finds.clear();
    for (SizingAhead::Finds &f : slot.partFinds)
        f.clear();
    if (used)
        std::memcpy(slot.used.data(), used, size_t(m_perBatch));
    else
        std::fill(slot.used.begin(), slot.used.end(), quint8(0));
    // Set before any part is queued, as a reading thread may finish one and count it off as soon
    // as the lock is released.
    slot.left = m_parts;
    bool ask = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The new number is carried by the parts and by the request to the asking thread, so
        // anything left from the slot's previous batch no longer matches.
        ++slot.generation;
        slot.askedParts = 0;
        for (int i = 0; i < m_parts; ++i) {
            const quint64 from = quint64(i) * m_clustersPerPart;
            m_queue.push_back({&slot, slot.generation, i, from, qMin(m_perBatch, from + m_clustersPerPart)});
        }
        ask = m_asking;
        if (ask)
            m_askQueue.push_back({&slot, slot.generation, first});
    }
    m_work.notify_all();
    if (ask)
        m_toAsk.notify_one();
}

void DosBatchAhead::Ahead(quint64 first, const quint8 *used)
{
    if (first >= m_endCluster)
        return;
    // The batch under examination stays valid until the next Take, so at most two others can be
    // held meanwhile. With no free slot the request is simply dropped, and Take reads the batch
    // when it is needed.
    Slot *free = nullptr;
    for (Slot &slot : m_slots) {
        if (slot.valid && slot.first == first)
            return;
        if (!slot.valid && !free)
            free = &slot;
    }
    if (free)
        Queue(*free, first, used);
}

// The caller holds the mutex. Parts leave in queue order, restricted to one slot when `only` is
// given.
bool DosBatchAhead::TakePart(Part *part, const Slot *only)
{
    for (auto it = m_queue.begin(); it != m_queue.end(); ++it) {
        if (!only || it->slot == only) {
            *part = *it;
            m_queue.erase(it);
            return true;
        }
    }
    return false;
}

void DosBatchAhead::Finish(Slot &slot)
{
    // fetch_sub returns the value before the subtraction, so 1 marks the last part. Taking the
    // mutex before notifying keeps the wake-up from falling between a waiter's check of `left` and
    // its sleep.
    if (slot.left.fetch_sub(1) == 1) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_done.notify_all();
    }
}

void DosBatchAhead::Wait(Slot &slot)
{
    // The calling thread first runs the slot's parts that are still queued, without holding the
    // lock, then sleeps until the parts other threads took are finished.
    for (;;) {
        Part part;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!TakePart(&part, &slot))
                break;
        }
        RunPart(part);
        Finish(slot);
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    m_done.wait(lock, [&] { return slot.left.load() == 0; });
}

void DosBatchAhead::Drop(Slot &slot)
{
    if (!slot.valid)
        return;
    int removed = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The asking thread passes the batch, and a part that waits for it
        // is not read.
        ++slot.generation;
        for (auto it = m_queue.begin(); it != m_queue.end();) {
            if (it->slot == &slot) {
                it = m_queue.erase(it);
                ++removed;
            } else {
                ++it;
            }
        }
    }
    m_asked.notify_all();
    // Parts taken off the queue will never reach Finish, so they are counted off here, or Wait
    // would not return. With 4 parts, one finished, one running and two queued, `left` goes from 3
    // to 1, and the running part brings it to 0.
    slot.left.fetch_sub(removed);
    // No thread may still be writing into the buffers when the slot is marked free for another
    // batch.
    Wait(slot);
    slot.valid = false;
}

bool DosBatchAhead::Take(quint64 first, Batch *batch)
{
    Slot *found = nullptr;
    // Giving back the previous batch first frees its slot for this one. It also means that asking
    // for the same batch twice reads it twice.
    for (Slot &slot : m_slots) {
        if (slot.taken) {
            slot.taken = false;
            slot.valid = false;
        }
        if (slot.valid && slot.first == first)
            found = &slot;
    }
    // Clusters are examined in rising order: a batch before this one is
    // never asked for again.
    for (Slot &slot : m_slots)
        if (slot.valid && slot.first < first)
            Drop(slot);
    if (!found) {
        for (Slot &slot : m_slots)
            if (!slot.valid) {
                found = &slot;
                break;
            }
        if (!found) {
            // Every buffer holds a batch after this one: the last asked for
            // makes room.
            Slot *last = &m_slots[0];
            for (Slot &slot : m_slots)
                if (slot.first > last->first)
                    last = &slot;
            Drop(*last);
            found = last;
        }
        // With no `used` map, every cluster before the search's end is judged and may be sized,
        // including those in use.
        Queue(*found, first, nullptr);
    }
    Wait(*found);
    found->taken = true;
    // The finds are joined in part order, whichever thread finished first. If memory runs out they
    // are dropped and the batch is still handed over, just without sizes.
    if (found->finds.empty()) {
        size_t count = 0;
        for (const SizingAhead::Finds &f : found->partFinds)
            count += f.size();
        try {
            found->finds.reserve(count);
            for (SizingAhead::Finds &f : found->partFinds)
                for (SizingAhead::Find &find : f)
                    found->finds.push_back(std::move(find));
        } catch (const std::bad_alloc &) {
            found->finds.clear();
        }
    }
    // The pointers are set even when false is returned; the buffers may then hold parts that were
    // never filled.
    batch->data = found->data.get();
    batch->look = found->look.get();
    batch->finds = &found->finds;
    return !found->failed.load();
}

void DosBatchAhead::Readable(quint64 batchFirst, const Part &part, quint64 *first, quint64 *count) const
{
    // Clusters past the search's end are zeros, never read.
    *first = batchFirst + part.from;
    *count = *first >= m_endCluster ? 0 : qMin(part.to - part.from, m_endCluster - *first);
}

bool DosBatchAhead::WaitToRead(const Part &part)
{
    const Slot &slot = *part.slot;
    const auto given = [&] { return m_quit || slot.generation != part.generation; };
    const auto mayRead = [&] { return !m_asking || slot.askedParts > part.index; };
    {
        // The cheap test comes first; the host is asked about its cache only when the part would
        // have to wait, and without the lock held. `slot.first` can be read unlocked because Drop
        // does not free the slot while this part is unfinished.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (given())
            return false;
        if (mayRead())
            return true;
    }
    quint64 first = 0, count = 0;
    Readable(slot.first, part, &first, &count);
    if (count == 0 || m_host.Cached(first, count))
        return true;
    std::unique_lock<std::mutex> lock(m_mutex);
    m_asked.wait(lock, [&] { return given() || mayRead(); });
    return !given();
}

void DosBatchAhead::AskAhead()
{
    // Ends read-ahead for good. Clearing m_asking lets the waiting parts through, and Queue then
    // stops adding requests that nobody would serve.
    const auto endAsking = [this] {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_asking = false;
            m_askQueue.clear();
        }
        m_asked.notify_all();
    };
    for (;;) {
        Ask ask;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_toAsk.wait(lock, [this] { return m_quit || !m_askQueue.empty(); });
            if (m_quit)
                return;
            ask = m_askQueue.front();
            m_askQueue.pop_front();
            if (ask.slot->generation != ask.generation)
                continue;
        }
        Slot *const slot = ask.slot;
        const quint64 generation = ask.generation;
        // A batch the cache holds as a whole is not asked for piece by piece.
        const Part whole{slot, generation, 0, 0, m_perBatch};
        // The first cluster comes from the request, not from the slot, which may be given back and
        // refilled while this thread works without the lock.
        quint64 first = 0, count = 0;
        Readable(ask.first, whole, &first, &count);
        int passed = count == 0 || m_host.Cached(first, count) ? m_parts : 0;
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_quit)
                    return;
                if (slot->generation != generation)
                    break;
                // `passed` parts are ready, so part `index` may be read once this exceeds it:
                // after the first ReadAhead it becomes 1 and releases part 0. The generation is
                // checked under the same lock, so a count is never written to a later batch.
                slot->askedParts = passed;
            }
            if (passed > 0)
                m_asked.notify_all();
            // A batch whose parts were all read (found in the cache) is passed.
            if (passed == m_parts || slot->left.load() == 0)
                break;
            if (StopRequested()) {
                endAsking();
                return;
            }
            const quint64 from = quint64(passed) * m_clustersPerPart;
            const Part part{slot, generation, passed, from, qMin(m_perBatch, from + m_clustersPerPart)};
            Readable(ask.first, part, &first, &count);
            if (count && !m_host.ReadAhead(first, count)) {
                // The parts are read as they come from now on.
                endAsking();
                return;
            }
            ++passed;
        }
    }
}

void DosBatchAhead::RunPart(const Part &part)
{
    Slot &slot = *part.slot;
    // One failed part already makes Take return false, so the remaining parts are not read. The
    // callers still run Finish for them, since `left` counts parts dealt with, not parts that
    // succeeded.
    if (slot.failed.load())
        return;
    if (!WaitToRead(part)) {
        // Given back: nothing of it is looked at.
        slot.failed = true;
        return;
    }
    const quint64 sectorsPerCluster = m_clusterBytes / m_sectorBytes;
    quint8 *data = slot.data.get() + part.from * m_clusterBytes;
    quint8 *look = slot.look.get() + part.from * sectorsPerCluster;
    quint64 first = 0, readable = 0;
    Readable(slot.first, part, &first, &readable);
    const quint64 count = part.to - part.from;
    if (readable < count)
        std::memset(data + readable * m_clusterBytes, 0, size_t((count - readable) * m_clusterBytes));
    // Sectors past the end get judgement 0, so they are never dispatched.
    std::memset(look + readable * sectorsPerCluster, 0, size_t((count - readable) * sectorsPerCluster));
    if (readable && !m_host.ReadClusters(first, readable, data)) {
        slot.failed = true;
        return;
    }
    SizingAhead::Finds &finds = slot.partFinds[size_t(part.index)];
    // Carried from one SizeSectors call to the next within this part and started afresh in each
    // part, so that parts can run in any order.
    qint64 ownEnd = 0;
    for (quint64 k = 0; k < readable; ++k) {
        const quint8 *cluster = data + k * m_clusterBytes;
        quint8 *clusterLook = look + k * sectorsPerCluster;
        // Both flags are set, so nothing is ruled out for these sectors, and they are not sized.
        if (slot.used[size_t(part.from + k)]) {
            std::memset(clusterLook, kNotJudged, size_t(sectorsPerCluster));
            continue;
        }
        for (quint64 s = 0; s < sectorsPerCluster; ++s)
            clusterLook[s] = m_host.JudgeSector(cluster + s * m_sectorBytes);
        if (!m_sizing || !gApp.SignatureSearchOn || gApp.ScanStopRequested)
            continue;
        const qint64 at = m_host.FirstSectorOf(first + k);
        if (at < 0)
            continue;
        // The runs of sectors that are dispatched.
        for (quint64 s = 0; s < sectorsPerCluster;) {
            // Neighbouring dispatched sectors go out in one call, never across a cluster's end.
            // Dispatch flags 0, 1, 1, 0, 1 give one call for 2 sectors from sector 1 and one for 1
            // sector from sector 4.
            if (!(clusterLook[s] & kDispatch)) {
                ++s;
                continue;
            }
            quint64 e = s + 1;
            while (e < sectorsPerCluster && (clusterLook[e] & kDispatch))
                ++e;
            try {
                m_sizing->SizeSectors(at + qint64(s), cluster + s * m_sectorBytes, quint32(e - s), finds, &ownEnd);
            } catch (const std::bad_alloc &) {
                // The part loses the finds gathered so far but goes on; its data and judgements
                // remain valid.
                finds.clear();
            }
            s = e;
        }
    }
}

void DosBatchAhead::Run()
{
    for (;;) {
        Part part;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_work.wait(lock, [&] { return m_quit || !m_queue.empty(); });
            if (m_quit)
                return;
            // Cannot come back empty: the queue was seen to hold a part under this same lock.
            TakePart(&part, nullptr);
        }
        RunPart(part);
        Finish(*part.slot);
    }
}
