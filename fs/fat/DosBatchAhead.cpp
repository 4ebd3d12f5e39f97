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

} // namespace

std::unique_ptr<DosBatchAhead> DosBatchAhead::Make(Host &host, SizingAhead *sizing, quint64 perBatch,
                                                   quint64 clusterBytes, quint32 sectorBytes, quint64 endCluster,
                                                   int threads)
{
    if (threads <= 0 || perBatch == 0 || clusterBytes == 0 || sectorBytes == 0 || clusterBytes % sectorBytes)
        return nullptr;
    std::unique_ptr<DosBatchAhead> ahead(
        new (std::nothrow) DosBatchAhead(host, sizing, perBatch, clusterBytes, sectorBytes, endCluster));
    if (!ahead)
        return nullptr;
    for (Slot &slot : ahead->m_slots) {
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
    if (!ahead->Start(threads))
        return nullptr;
    return ahead;
}

void DosBatchAhead::SetPartBytes(quint64 bytes)
{
    gPartBytes = bytes ? bytes : kPartBytes;
}

DosBatchAhead::DosBatchAhead(Host &host, SizingAhead *sizing, quint64 perBatch, quint64 clusterBytes,
                             quint32 sectorBytes, quint64 endCluster)
    : m_host(host), m_sizing(sizing), m_perBatch(perBatch), m_clusterBytes(clusterBytes), m_sectorBytes(sectorBytes),
      m_endCluster(endCluster)
{
    m_clustersPerPart = qMax<quint64>(1, gPartBytes.load() / clusterBytes);
    m_parts = int((perBatch + m_clustersPerPart - 1) / m_clustersPerPart);
}

bool DosBatchAhead::Start(int threads)
{
    try {
        for (int i = 0; i < threads; ++i)
            m_threads.emplace_back([this] { Run(); });
    } catch (const std::system_error &) {
    }
    return !m_threads.empty();
}

DosBatchAhead::~DosBatchAhead()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.clear();
        m_quit = true;
    }
    m_work.notify_all();
    for (std::thread &t : m_threads)
        t.join();
}

void DosBatchAhead::Queue(Slot &slot, quint64 first, const quint8 *used)
{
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
    slot.left = m_parts;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (int i = 0; i < m_parts; ++i) {
            const quint64 from = quint64(i) * m_clustersPerPart;
            m_queue.push_back({&slot, i, from, qMin(m_perBatch, from + m_clustersPerPart)});
        }
    }
    m_work.notify_all();
}

void DosBatchAhead::Ahead(quint64 first, const quint8 *used)
{
    if (first >= m_endCluster)
        return;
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
    if (slot.left.fetch_sub(1) == 1) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_done.notify_all();
    }
}

void DosBatchAhead::Wait(Slot &slot)
{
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
        for (auto it = m_queue.begin(); it != m_queue.end();) {
            if (it->slot == &slot) {
                it = m_queue.erase(it);
                ++removed;
            } else {
                ++it;
            }
        }
    }
    slot.left.fetch_sub(removed);
    Wait(slot);
    slot.valid = false;
}

bool DosBatchAhead::Take(quint64 first, Batch *batch)
{
    Slot *found = nullptr;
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
        Queue(*found, first, nullptr);
    }
    Wait(*found);
    found->taken = true;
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
    batch->data = found->data.get();
    batch->look = found->look.get();
    batch->finds = &found->finds;
    return !found->failed.load();
}

void DosBatchAhead::RunPart(const Part &part)
{
    Slot &slot = *part.slot;
    if (slot.failed.load())
        return;
    const quint64 sectorsPerCluster = m_clusterBytes / m_sectorBytes;
    quint8 *data = slot.data.get() + part.from * m_clusterBytes;
    quint8 *look = slot.look.get() + part.from * sectorsPerCluster;
    // Clusters past the search's end are zeros, never read.
    const quint64 first = slot.first + part.from;
    const quint64 readable = first >= m_endCluster ? 0 : qMin(part.to - part.from, m_endCluster - first);
    const quint64 count = part.to - part.from;
    if (readable < count)
        std::memset(data + readable * m_clusterBytes, 0, size_t((count - readable) * m_clusterBytes));
    std::memset(look + readable * sectorsPerCluster, 0, size_t((count - readable) * sectorsPerCluster));
    if (readable && !m_host.ReadClusters(first, readable, data)) {
        slot.failed = true;
        return;
    }
    SizingAhead::Finds &finds = slot.partFinds[size_t(part.index)];
    qint64 ownEnd = 0;
    for (quint64 k = 0; k < readable; ++k) {
        const quint8 *cluster = data + k * m_clusterBytes;
        quint8 *clusterLook = look + k * sectorsPerCluster;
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
            TakePart(&part, nullptr);
        }
        RunPart(part);
        Finish(*part.slot);
    }
}
