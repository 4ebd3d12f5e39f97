#include "fs/common/SizingAhead.h"

#include "core/GlobalApp.h"
#include "disk/SectorAccess.h"
#include "fs/common/FileSystemReader.h"
#include "fs/common/ThreadDispatch.h"
#include "signatures/engine/RawTypeDispatch.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace {

thread_local const SizingAhead::Finds *tAheadFinds = nullptr;
thread_local const RawTypeDispatch *tAheadOwner = nullptr;
std::atomic<quint64> gAheadTaken{0};
// Sectors sized between two looks at the stop request.
constexpr quint32 kAheadStopCheck = 256;

} // namespace

// A dispatch and engine of one thread, set up as the reader's.
class SizingAhead::Worker
{
public:
    // WorkFor leaves the sectors the reader's movie-atom note concerns, and
    // its own sizing unless that is marked for any thread, to the reader's
    // own dispatch (a reader that sets its own sizing later has none ahead).
    Worker(const RawTypeDispatch &scan, const RawFileSys &engine) : m_own(scan, engine, true) {}
    // A worker as this one was set up (on no thread's dispatch yet).
    Worker(const Worker &pattern) : Worker(pattern.m_own.Dispatch(), pattern.m_own.Engine()) {}

    RawTypeDispatch::SectorWork WorkFor(const quint8 *sector, quint32 bytes) const
    {
        return m_own.Dispatch().WorkFor(sector, qsizetype(bytes));
    }

    void Size(const quint8 *sector, quint32 bytes, qint64 at, Find *find)
    {
        // A sector any thread may size notes no movie atom (WorkFor).
        find->found = m_own.Identify(sector, bytes, at, 0, find->extension, &find->entry, &find->pictures, &find->skip);
        find->detail = m_own.Engine().RawFileDetailText;
        find->flags = m_own.Engine().Flags;
        find->category = m_own.Dispatch().LastRawCategory;
    }

private:
    ThreadDispatch m_own;
};

std::unique_ptr<SizingAhead> SizingAhead::Make(const FileSystemReader &reader, RawTypeDispatch *dispatch,
                                               const RawFileSys *engine, quint32 sectorBytes)
{
    if (!dispatch || !engine || !sectorBytes || !reader.SourceReadsConcurrently() || !ConcurrentSectorReads())
        return nullptr;
    std::unique_ptr<SizingAhead> ahead(new (std::nothrow) SizingAhead(*dispatch, *engine, sectorBytes));
    if (!ahead || !ahead->m_probe)
        return nullptr;
    return ahead;
}

SizingAhead::SizingAhead(const RawTypeDispatch &scan, const RawFileSys &engine, quint32 sectorBytes)
    : m_owner(&scan), m_sectorBytes(sectorBytes), m_probe(new (std::nothrow) Worker(scan, engine))
{
}

SizingAhead::~SizingAhead() = default;

std::unique_ptr<SizingAhead::Worker> SizingAhead::TakeWorker()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_idle.empty()) {
        std::unique_ptr<Worker> worker = std::move(m_idle.back());
        m_idle.pop_back();
        return worker;
    }
    return std::unique_ptr<Worker>(new (std::nothrow) Worker(*m_probe));
}

void SizingAhead::GiveBack(std::unique_ptr<Worker> worker)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_idle.push_back(std::move(worker));
}

void SizingAhead::SizeSectors(qint64 first, const quint8 *bytes, quint32 count, Finds &out, qint64 *ownEnd)
{
    if (!bytes || first < 0 || !gApp.SignatureSearchOn)
        return;
    std::unique_ptr<Worker> worker;
    for (quint32 i = 0; i < count; ++i) {
        if (i % kAheadStopCheck == 0 && gApp.ScanStopRequested)
            break;
        const qint64 at = first + qint64(i);
        const quint8 *sector = bytes + size_t(i) * m_sectorBytes;
        // Inside a file found just before: the examination passes over it
        // (or, when it did not list it, sizes what lies there itself).
        if (at < *ownEnd || m_probe->WorkFor(sector, m_sectorBytes) != RawTypeDispatch::SectorWork::AnyThread)
            continue;
        if (!worker) {
            worker = TakeWorker();
            if (!worker)
                return;
        }
        Find find;
        find.sector = at;
        find.bytes.assign(sector, sector + m_sectorBytes);
        worker->Size(sector, m_sectorBytes, at, &find);
        if (find.found && find.skip == 1 && find.entry.size > m_sectorBytes) {
            const quint64 sectors = (find.entry.size + m_sectorBytes - 1) / m_sectorBytes;
            *ownEnd = sectors >= quint64(std::numeric_limits<qint64>::max() - at) ? std::numeric_limits<qint64>::max()
                                                                               : at + qint64(sectors);
        }
        out.push_back(std::move(find));
    }
    if (worker)
        GiveBack(std::move(worker));
}

SizingAhead::Scope::Scope(const Finds *finds, const RawTypeDispatch *owner)
    : m_previousFinds(tAheadFinds), m_previousOwner(tAheadOwner)
{
    tAheadFinds = finds;
    tAheadOwner = owner;
}

SizingAhead::Scope::~Scope()
{
    tAheadFinds = m_previousFinds;
    tAheadOwner = m_previousOwner;
}

const SizingAhead::Find *SizingAhead::Lookup(const RawTypeDispatch *dispatch, qint64 sector, const quint8 *bytes,
                                             quint32 sectorBytes)
{
    const Finds *finds = tAheadFinds;
    if (!finds || finds->empty() || !bytes || !dispatch || dispatch != tAheadOwner)
        return nullptr;
    const auto it = std::lower_bound(finds->begin(), finds->end(), sector,
                                     [](const Find &f, qint64 s) { return f.sector < s; });
    if (it == finds->end() || it->sector != sector || it->bytes.size() != sectorBytes
        || std::memcmp(it->bytes.data(), bytes, sectorBytes) != 0)
        return nullptr;
    return &*it;
}

quint64 SizingAhead::Taken()
{
    return gAheadTaken.load();
}

void SizingAhead::CountTaken()
{
    gAheadTaken.fetch_add(1, std::memory_order_relaxed);
}
