#include "fs/common/FreeClusterWalk.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace {

constexpr quint64 kWindowBytes = 8ull << 20;
// A window is read piece by piece as its clusters are examined, so that
// the bytes examined are still in the processor's cache; the read part
// reaches at least this far past the cluster examined (an MFT record that
// begins in its last sector is whole).
constexpr quint64 kPieceBytes = 1ull << 20;
constexpr quint64 kLookAheadBytes = 64ull << 10;
// Reading threads at most, and the smallest part of a read one of them takes.
constexpr unsigned kMostReaders = 6;
constexpr quint64 kPartBytes = 128ull << 10;
// How long a waiting thread spins before it starts yielding.
constexpr int kBusyMicroseconds = 50;
// The reading threads chosen for the walks to come; -1: by the machine.
std::atomic<int> gReaderThreads{-1};

} // namespace

// The reading threads. A read is cut into parts that the threads take in
// turn; whoever waits for a read takes its parts still waiting itself. One
// read at most is under way for each buffer. Waits are short while
// the walk streams, and putting a thread to sleep and waking it costs more
// than the read of a part on some machines: a thread without work (and the
// walk waiting for a read) first spins and yields for a while, and only
// then sleeps.
class FreeClusterWalk::Readers
{
public:
    Readers(Host &host, quint64 clusterBytes, quint32 sectorBytes, SizingAhead *sizing, unsigned threads)
        : m_host(host), m_clusterBytes(clusterBytes), m_sectorBytes(sectorBytes), m_sizing(sizing)
    {
        // Threads the system refuses are not there: with none at all, each
        // read is made by the walking thread when it waits for it.
        try {
            for (unsigned i = 0; i < threads; ++i)
                m_threads.emplace_back([this] { Run(); });
        } catch (const std::system_error &) {
        }
    }
    ~Readers()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_quit = true;
        }
        m_work.notify_all();
        for (std::thread &t : m_threads)
            t.join();
    }
    unsigned Threads() const { return unsigned(m_threads.size()); }

    void Start(int batch, quint64 first, quint64 end, quint8 *buffer, quint8 *nothing, Piece *piece,
               unsigned parts)
    {
        const quint64 count = end - first;
        const quint64 most = qMax<quint64>(1, count * m_clusterBytes / kPartBytes);
        parts = unsigned(qBound<quint64>(1, parts, qMin(most, count)));
        bool wake = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            quint64 at = first;
            for (unsigned i = 0; i < parts; ++i) {
                const quint64 next = first + count * (i + 1) / parts;
                m_queue.push_back(
                    {batch, at, next - at, buffer + (at - first) * m_clusterBytes, nothing + (at - first), piece});
                at = next;
            }
            m_left[batch].fetch_add(int(parts));
            m_queued.fetch_add(int(parts));
            wake = m_sleeping > 0;
        }
        if (wake)
            m_work.notify_all();
    }

    void Wait(int batch)
    {
        Part part;
        while (Take(&part, batch)) {
            Read(part);
            Finish(part.batch);
        }
        if (Spin([&] { return m_left[batch].load() == 0; }))
            return;
        std::unique_lock<std::mutex> lock(m_mutex);
        m_done.wait(lock, [&] { return m_left[batch].load() == 0; });
    }

private:
    struct Part
    {
        int batch = 0;
        quint64 first = 0;
        quint64 count = 0;
        quint8 *buffer = nullptr;
        quint8 *nothing = nullptr;
        Piece *piece = nullptr;
    };

    // Waits until `ready` or about a fifth of a millisecond has passed:
    // first without a system call (a call costs much on some machines),
    // then yielding the processor.
    template <typename Ready>
    bool Spin(Ready ready)
    {
        const auto start = std::chrono::steady_clock::now();
        const auto busyUntil = start + std::chrono::microseconds(kBusyMicroseconds);
        const auto until = start + std::chrono::microseconds(200);
        for (unsigned i = 0;; ++i) {
            if (ready())
                return true;
            if (i % 64 != 63)
                continue;
            const auto now = std::chrono::steady_clock::now();
            if (now >= until)
                return false;
            if (now >= busyUntil)
                std::this_thread::yield();
        }
    }

    // The first part waiting (of `batch` only, when given).
    bool Take(Part *part, int batch = -1)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto it = m_queue.begin(); it != m_queue.end(); ++it) {
            if (batch < 0 || it->batch == batch) {
                *part = *it;
                m_queue.erase(it);
                m_queued.fetch_sub(1);
                return true;
            }
        }
        return false;
    }

    void Read(const Part &part)
    {
        // Clusters whose read failed are examined as zeros.
        if (!m_host.ReadClusters(part.first, part.count, part.buffer))
            std::memset(part.buffer, 0, size_t(part.count * m_clusterBytes));
        for (quint64 i = 0; i < part.count; ++i)
            part.nothing[i] = m_host.HoldsNothing(part.buffer + i * m_clusterBytes) ? 1 : 0;
        if (!m_sizing || !part.piece)
            return;
        SizingAhead::Finds finds;
        qint64 ownEnd = 0;
        const quint32 sectors = m_host.FilesStartClusters() ? 1 : quint32(m_clusterBytes / m_sectorBytes);
        for (quint64 i = 0; i < part.count; ++i) {
            const qint64 at = part.nothing[i] ? -1 : m_host.FirstSectorOf(part.first + i);
            if (at >= 0)
                m_sizing->SizeSectors(at, part.buffer + i * m_clusterBytes, sectors, finds, &ownEnd);
        }
        if (finds.empty())
            return;
        std::lock_guard<std::mutex> lock(part.piece->sizedMutex);
        SizingAhead::Finds &sized = part.piece->sized;
        sized.insert(sized.end(), std::make_move_iterator(finds.begin()), std::make_move_iterator(finds.end()));
    }

    void Finish(int batch)
    {
        if (m_left[batch].fetch_sub(1) == 1) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done.notify_all();
        }
    }

    void Run()
    {
        for (;;) {
            Part part;
            if (Take(&part)) {
                Read(part);
                Finish(part.batch);
                continue;
            }
            if (Spin([&] { return m_queued.load() > 0 || m_quit.load(); }) && !m_quit.load())
                continue;
            std::unique_lock<std::mutex> lock(m_mutex);
            ++m_sleeping;
            m_work.wait(lock, [&] { return m_quit.load() || !m_queue.empty(); });
            --m_sleeping;
            if (m_quit.load())
                return;
        }
    }

    Host &m_host;
    const quint64 m_clusterBytes;
    const quint32 m_sectorBytes;
    SizingAhead *const m_sizing;
    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_work;
    std::condition_variable m_done;
    std::deque<Part> m_queue;
    std::atomic<int> m_left[kPieces] = {};
    std::atomic<int> m_queued{0};
    int m_sleeping = 0;
    std::atomic<bool> m_quit{false};
};

FreeClusterWalk::FreeClusterWalk(Host &host, const Geometry &geometry)
    : m_host(host), m_geo(geometry)
{
    m_geo.sectorBytes = qMax<quint32>(m_geo.sectorBytes, 1u);
    m_geo.units = qMax<quint32>(m_geo.units, 1u);
    m_geo.sectorsPerCluster = qMax<quint32>(m_geo.sectorsPerCluster, 1u);
    m_clusterBytes = quint64(m_geo.sectorsPerCluster) * m_geo.sectorBytes;
    const quint64 span = m_geo.endCluster > m_geo.firstCluster ? m_geo.endCluster - m_geo.firstCluster : 1;
    m_windowClusters = qMax<quint64>(1, kWindowBytes / m_clusterBytes);
    // A block's clusters fill one window (one bitmap byte at the least, one
    // sector at the most).
    m_blockBytes = quint32(qBound<quint64>(1, m_windowClusters / 8, m_geo.sectorBytes));
    m_windowClusters = qMin(m_windowClusters, span);
    const quint64 pieceClusters = qMax<quint64>(1, kPieceBytes / m_clusterBytes);
    m_lookAheadClusters = (kLookAheadBytes + m_clusterBytes - 1) / m_clusterBytes;
    // A buffer holds a piece, the look-ahead past its last cluster and that
    // cluster.
    m_bufferClusters = qMin(m_windowClusters, pieceClusters + m_lookAheadClusters + 1);
    m_cluster = m_geo.firstCluster;
}

FreeClusterWalk::~FreeClusterWalk()
{
    for (Piece &piece : m_pieces)
        Settle(piece);
}

quint64 FreeClusterWalk::StepPastFoundFile(quint8 found, qint64 size, quint32 sectorBytes, quint32 sectorsPerCluster,
                                           quint32 *sector)
{
    if (found != 1 || size <= qint64(sectorBytes) || sectorsPerCluster == 0) {
        ++*sector;
        return 0;
    }
    // The file's sectors counted from this cluster's first one: it ends
    // before sector `end`.
    const quint64 end = *sector + (quint64(size) + sectorBytes - 1) / sectorBytes;
    if (end <= sectorsPerCluster) {
        *sector = quint32(end);
        return 0;
    }
    // The clusters before the one the file ends in are passed over; that
    // one is examined whole: a file may start there, behind the end or,
    // where the size a header gave runs on into the next file, before it.
    const quint64 before = (end - 1) / sectorsPerCluster;
    if (before >= 2)
        return before;
    *sector = sectorsPerCluster;
    return 0;
}

void FreeClusterWalk::SetReaderThreads(int threads)
{
    gReaderThreads = threads;
}

int FreeClusterWalk::ReaderThreads()
{
    const int chosen = gReaderThreads;
    const unsigned cores = std::thread::hardware_concurrency();
    return chosen >= 0 ? chosen : cores > 2 ? int(qMin(kMostReaders, cores - 1)) : 0;
}

bool FreeClusterWalk::Prepare()
{
    if (m_pieceCount)
        return true;
    // Two reading threads at the least beside the walking one, or none: one
    // thread that reads while the other examines gains little.
    const unsigned threads = unsigned(ReaderThreads());
    const bool reading = m_host.ReadsConcurrently() && threads > 0;
    const int count = reading ? kPieces : 2;
    for (int i = 0; i < count; ++i) {
        Piece &piece = m_pieces[i];
        piece.data.reset(new (std::nothrow) quint8[size_t(m_bufferClusters * m_clusterBytes)]);
        piece.nothing.reset(new (std::nothrow) quint8[size_t(m_bufferClusters)]);
        if (!piece.data || !piece.nothing)
            return false;
    }
    if (reading) {
        m_sizing = m_host.Sizing();
        m_readers.reset(new (std::nothrow) Readers(m_host, m_clusterBytes, m_geo.sectorBytes, m_sizing, threads));
    }
    m_pieceCount = m_readers ? kPieces : 2;
    return true;
}

void FreeClusterWalk::StartBlock(bool ask)
{
    if (m_blockCounter == 0 || m_blockCounter == 64u * m_geo.units) {
        m_host.CheckPoint(m_cluster, ask);
        m_blockCounter = 0;
    }
    ++m_blockCounter;
    m_blockStart = m_cluster;
    m_windowRead = false;
}

bool FreeClusterWalk::Serves(const Piece &piece, quint64 cluster, quint64 need) const
{
    return piece.valid && piece.start <= cluster && cluster < piece.end && need <= piece.end;
}

void FreeClusterWalk::Fill(Piece &piece, quint64 start, quint64 end, quint64 windowEnd, bool wait)
{
    piece.start = start;
    piece.end = end;
    piece.windowEnd = windowEnd;
    piece.valid = true;
    piece.asked = m_readers != nullptr;
    if (!m_readers) {
        if (!m_host.ReadClusters(start, end - start, piece.data.get()))
            std::memset(piece.data.get(), 0, size_t((end - start) * m_clusterBytes));
        return;
    }
    piece.batch = int(&piece - m_pieces);
    piece.sized.clear();
    // A read waited for is shared with the walking thread.
    m_readers->Start(piece.batch, start, end, piece.data.get(), piece.nothing.get(), &piece,
                     m_readers->Threads() + (wait ? 1 : 0));
    if (wait)
        Settle(piece);
}

void FreeClusterWalk::Settle(Piece &piece)
{
    if (piece.batch >= 0 && m_readers) {
        m_readers->Wait(piece.batch);
        std::sort(piece.sized.begin(), piece.sized.end(),
                  [](const SizingAhead::Find &a, const SizingAhead::Find &b) { return a.sector < b.sector; });
    }
    piece.batch = -1;
}

// The first read of the next window, as the walk will ask for it: from the
// first free cluster at or after `after` that the bitmap sector shows, in
// the window of its block. False when the sector shows none (or windows
// do not begin with blocks: clusters larger than a window's share of a byte).
bool FreeClusterWalk::NextWindowRead(quint64 after, quint64 *start, quint64 *end, quint64 *windowEnd) const
{
    if (!m_bitmap || m_windowClusters < 8ull * m_blockBytes || after < m_bitmapFirst)
        return false;
    const quint64 last = qMin(m_geo.endCluster, m_bitmapFirst + 8ull * m_geo.sectorBytes);
    for (quint64 c = after; c < last;) {
        const quint64 bit = c - m_bitmapFirst;
        const quint8 byte = m_bitmap[bit / 8];
        if (byte == 0xFF && bit % 8 == 0) {
            c += 8;
            continue;
        }
        if (InUse(byte, quint32(bit % 8))) {
            ++c;
            continue;
        }
        const quint64 blockStart = m_bitmapFirst + bit / 8 / m_blockBytes * m_blockBytes * 8;
        *windowEnd = qMin(m_geo.endCluster, blockStart + m_windowClusters);
        *start = c;
        *end = qMin(*windowEnd, c + m_bufferClusters);
        return true;
    }
    return false;
}

// Fills the free buffers with the pieces that follow the last one read.
void FreeClusterWalk::ReadAhead(quint64 cluster)
{
    while (m_readers && m_aheadCount + 1 < m_pieceCount) {
        const Piece &last = m_pieces[m_aheadCount ? m_ahead[m_aheadCount - 1] : m_current];
        quint64 start = 0, end = 0, windowEnd = last.windowEnd;
        if (last.end < last.windowEnd) {
            // It begins with the look-ahead of the last one.
            start = qMax(cluster, last.end - qMin(m_lookAheadClusters, last.end));
            end = qMin(windowEnd, start + m_bufferClusters);
        } else if (!NextWindowRead(last.windowEnd, &start, &end, &windowEnd)) {
            return;
        }
        if (end <= start)
            return;
        int free = 0;
        while (free == m_current || std::find(m_ahead, m_ahead + m_aheadCount, free) != m_ahead + m_aheadCount)
            ++free;
        Fill(m_pieces[free], start, end, windowEnd, false);
        m_ahead[m_aheadCount++] = free;
    }
}

const quint8 *FreeClusterWalk::ClusterData(quint64 cluster, quint64 *available, bool *holdsNothing)
{
    if (!m_windowRead || cluster < m_windowStart || cluster >= m_windowStart + m_windowCount) {
        // The block's window, or (clusters larger than a window's share of
        // a byte) one starting at this cluster.
        const quint64 start = m_windowRead || cluster >= m_blockStart + m_windowClusters ? cluster : m_blockStart;
        m_windowStart = start;
        m_windowCount = qMin(m_windowClusters, m_geo.endCluster - start);
        m_windowRead = true;
        ++m_windowReads;
    }
    const quint64 windowEnd = m_windowStart + m_windowCount;
    const quint64 need = qMin(windowEnd, cluster + 1 + m_lookAheadClusters);
    if (m_current < 0 || !Serves(m_pieces[m_current], cluster, need)) {
        // Clusters are examined in rising order: what lies before this one
        // is never looked at again. The next piece read ahead that serves
        // it (those before it hold clusters passed over), or one read now
        // from this cluster.
        int next = -1;
        while (m_aheadCount && next < 0) {
            const int i = m_ahead[0];
            std::copy(m_ahead + 1, m_ahead + m_aheadCount, m_ahead);
            --m_aheadCount;
            Settle(m_pieces[i]);
            if (Serves(m_pieces[i], cluster, need))
                next = i;
            else
                m_pieces[i].valid = false;
        }
        if (m_current >= 0)
            m_pieces[m_current].valid = false;
        if (next < 0) {
            next = m_current == 0 ? 1 : 0;
            Fill(m_pieces[next], cluster, qMin(windowEnd, cluster + m_bufferClusters), windowEnd, true);
        }
        m_current = next;
        ReadAhead(cluster);
    }
    const Piece &piece = m_pieces[m_current];
    *available = (piece.end - cluster) * m_clusterBytes;
    *holdsNothing = piece.asked && piece.nothing[cluster - piece.start];
    return piece.data.get() + (cluster - piece.start) * m_clusterBytes;
}

bool FreeClusterWalk::WalkSector(const quint8 *bitmap)
{
    if (m_over || !m_pieceCount)
        return false;
    const quint32 sectorBytes = m_geo.sectorBytes;
    // The sector is the caller's: known only while it is walked.
    struct Showing
    {
        const quint8 *&shown;
        ~Showing() { shown = nullptr; }
    } showing{m_bitmap = bitmap};
    m_bitmapFirst = m_cluster;
    for (quint32 pos = 0; pos < sectorBytes; ++pos) {
        if (m_cluster >= m_geo.endCluster || m_host.Stopped()) {
            m_over = true;
            return false;
        }
        // A byte whose eight clusters lie inside a found file is passed
        // over without the questions of a check point.
        const bool passing = m_cluster + 8 <= m_passTo;
        if (pos % m_blockBytes == 0)
            StartBlock(!passing);
        const quint8 byte = bitmap[pos];
        if (byte == 0xFF || passing) {
            m_cluster += 8;
            continue;
        }
        for (quint32 b = 0; b < 8; ++b, ++m_cluster) {
            if (m_cluster < m_passTo || InUse(byte, b) || m_cluster >= m_geo.endCluster)
                continue;
            quint64 available = 0;
            bool holdsNothing = false;
            const quint8 *data = ClusterData(m_cluster, &available, &holdsNothing);
            if (holdsNothing)
                continue;
            quint64 q = 0;
            {
                const SizingAhead::Scope sized(m_sizing ? &m_pieces[m_current].sized : nullptr,
                                               m_sizing ? m_sizing->Owner() : nullptr);
                q = m_host.Examine(m_cluster, data, available);
            }
            if (m_host.Stopped()) {
                m_over = true;
                return false;
            }
            // The file's clusters are passed over, also into the bitmap
            // sectors that follow.
            if (q > 1)
                m_passTo = m_cluster + q;
        }
    }
    return true;
}
