/*
 * Reads a volume window by window, one step ahead of the thread that examines it, with two buffers
 * that change roles. Take waits for the reader, makes the filled buffer the current one and starts
 * Fill on the other. Fill shares the read among threads, falls back to a single read by the host,
 * and then has SizeFree size files in the free sectors. Results pass between the threads by
 * starting and joining them, so the windows need no lock. Make checks the layout and orders the
 * free ranges that SizeFree searches.
 */
#include "fs/common/WindowReadAhead.h"

#include "core/GlobalApp.h"
#include "fs/common/FreeClusterWalk.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <new>
#include <system_error>

namespace {

// A run of free sectors of one window: `count` sectors from `first`.
struct Run
{
    qint64 first = 0;
    quint64 count = 0;
};

} // namespace

int WindowReadAhead::Threads()
{
    return FreeClusterWalk::ReaderThreads();
}

std::unique_ptr<WindowReadAhead> WindowReadAhead::Make(Host &host, SizingAhead *sizing, const Layout &layout,
                                                       std::vector<Range> free)
{
    const int threads = Threads();
    // A window must be whole sectors, and the bytes of one read must fit a signed 32-bit count: at
    // most 4194303 units of 512.
    if (!sizing || threads <= 0 || !layout.windowUnits || layout.readUnits < layout.windowUnits
        || !layout.unitsPerSector || layout.windowUnits % layout.unitsPerSector
        || layout.readUnits > quint64(std::numeric_limits<qint32>::max()) / 512)
        return nullptr;
    // In order and apart, for the windows to find theirs.
    std::sort(free.begin(), free.end(), [](const Range &a, const Range &b) { return a.first < b.first; });
    // Merges in place, `kept` being the next place to write: [0,8), [8,12) and [20,24) become
    // [0,12) and [20,24).
    size_t kept = 0;
    for (const Range &range : free) {
        if (range.first >= range.end)
            continue;
        if (kept && range.first <= free[kept - 1].end)
            free[kept - 1].end = qMax(free[kept - 1].end, range.end);
        else
            free[kept++] = range;
    }
    free.resize(kept);
    std::unique_ptr<WindowReadAhead> ahead(new (std::nothrow)
                                               WindowReadAhead(host, *sizing, layout, std::move(free), threads));
    if (!ahead || !ahead->m_windows[0].data || !ahead->m_windows[1].data)
        return nullptr;
    return ahead;
}

WindowReadAhead::WindowReadAhead(Host &host, SizingAhead &sizing, const Layout &layout, std::vector<Range> free,
                                 int threads)
    : m_host(host), m_sizing(sizing), m_layout(layout), m_free(std::move(free)), m_threads(threads),
      m_sectorBytes(layout.unitsPerSector * 512)
{
    for (Window &w : m_windows)
        w.data.reset(new (std::nothrow) quint8[size_t(layout.readUnits) * 512]);
}

WindowReadAhead::~WindowReadAhead()
{
    // The reader writes to members of this object, and destroying a std::thread that is still
    // joinable ends the program.
    Join();
}

void WindowReadAhead::Join()
{
    if (m_reader.joinable())
        m_reader.join();
}

void WindowReadAhead::Start(Window &window, quint64 start)
{
    // Set before the thread starts: Take compares both fields while the reader may still be
    // running.
    window.valid = true;
    window.start = start;
    window.read = false;
    try {
        m_reader = std::thread([this, &window] { Fill(window); });
    } catch (const std::system_error &) {
        // When no thread can be had the window is filled here, and the next Join finds nothing to
        // wait for.
        Fill(window);
    }
}

bool WindowReadAhead::Take(quint64 start, const quint8 **data, const SizingAhead::Finds **finds)
{
    Window &ahead = m_windows[1 - m_current];
    if (!ahead.valid || ahead.start != start) {
        // Not the window after the last one (a file passed over ends later).
        Join();
        // The Join above has to come first: the old read may still be writing to this buffer, and
        // m_reader cannot take a new thread while joinable.
        Start(ahead, start);
    }
    Join();
    m_current = 1 - m_current;
    Window &window = m_windows[m_current];
    Window &next = m_windows[1 - m_current];
    // This buffer was the current one, so the pointers given out by the last call end here.
    next.valid = false;
    // The qMin keeps the difference from wrapping on a volume smaller than a window. With 1000
    // units and windows of 256, the call for 512 starts 768, and the call for 768 starts nothing.
    if (start < m_layout.totalUnits - qMin(m_layout.totalUnits, m_layout.windowUnits) && !gApp.ScanStopRequested)
        Start(next, start + m_layout.windowUnits);
    *data = window.data.get();
    *finds = &window.finds;
    return window.read;
}

void WindowReadAhead::Fill(Window &window)
{
    window.finds.clear();
    const quint64 total = m_layout.totalUnits;
    if (window.start >= total)
        return;
    const quint64 span = qMin(m_layout.windowUnits, total - window.start);
    const quint64 readUnits = qMin(m_layout.readUnits, total - window.start);
    // The window in parts of whole sectors, one a thread (a copy out of the
    // page cache is as fast as one core copies); when a part does not read,
    // the window is read as one, as the scan reads it.
    const quint64 ups = m_layout.unitsPerSector;
    // A part has at least 256 sectors when there are several: 1000 sectors on 8 threads give 3
    // parts of up to 334.
    const quint64 sectors = (readUnits + ups - 1) / ups;
    const int parts = int(qMin<quint64>(quint64(m_threads), qMax<quint64>(1, sectors / 256)));
    const quint64 each = (sectors + quint64(parts) - 1) / quint64(parts) * ups;
    // Where a part begins: where the source allows a read to be cut, in
    // whole sectors (the host's cuts do not go down as the units go up).
    auto partStart = [&](int part) -> quint64 {
        // Neighbouring parts ask for the same border and get the same answer, so they leave no gap
        // and do not overlap; the border after the last part is readUnits.
        const quint64 wanted = quint64(part) * each;
        if (part <= 0 || wanted >= readUnits)
            return part <= 0 ? 0 : readUnits;
        const quint64 at = m_host.PartStart(window.start + wanted, window.start + readUnits);
        const quint64 within = at > window.start ? at - window.start : 0;
        return qBound(wanted, (within + ups - 1) / ups * ups, readUnits);
    };
    std::atomic<bool> partsRead{true};
    auto readPart = [&](int part) {
        const quint64 from = partStart(part);
        const quint64 to = partStart(part + 1);
        if (from >= to)
            return;
        const quint64 units = to - from;
        quint8 *at = window.data.get() + from * 512;
        std::memset(at, 0, size_t(units) * 512);
        if (!m_host.ReadPart(window.start + from, units, at))
            partsRead = false;
    };
    RunParts(parts, readPart);
    window.read = partsRead;
    if (!window.read) {
        // A part that failed may have left some of its bytes, and ReadWindow expects a zeroed
        // buffer.
        std::memset(window.data.get(), 0, size_t(readUnits) * 512);
        window.read = m_host.ReadWindow(window.start, span, readUnits, window.data.get());
    }
    if (window.read && gApp.SignatureSearchOn && !gApp.ScanStopRequested)
        SizeFree(window, span);
}

void WindowReadAhead::RunParts(int parts, const std::function<void(int)> &run)
{
    std::vector<std::thread> helpers;
    // Parts from this one on have no thread and run here: if part 2 of 4 cannot start, this thread
    // runs 0, 2 and 3.
    int inlineFrom = parts;
    for (int part = 1; part < parts; ++part) {
        try {
            // `run` must let no exception out, since one that leaves a thread's function ends the
            // program.
            helpers.emplace_back(run, part);
        } catch (const std::exception &) {
            inlineFrom = part;
            break;
        }
    }
    run(0);
    for (int part = inlineFrom; part < parts; ++part)
        run(part);
    for (std::thread &t : helpers)
        t.join();
}

void WindowReadAhead::SizeFree(Window &window, quint64 span)
{
    // The window's whole sectors, in the volume's sector numbers.
    const quint64 ups = m_layout.unitsPerSector;
    // The start rounds up and the end down, leaving whole sectors: with 8 units a sector, start 12
    // and span 20 give sectors 2 and 3.
    const qint64 first = qint64((window.start + ups - 1) / ups);
    const qint64 end = qint64((window.start + span) / ups);
    std::vector<Run> runs;
    quint64 sectors = 0;
    try {
        // The first range that ends after the window's start; the search relies on the order and
        // the merging done in Make.
        auto it = std::upper_bound(m_free.begin(), m_free.end(), first,
                                   [](qint64 s, const Range &r) { return s < r.end; });
        for (; it != m_free.end() && it->first < end; ++it) {
            const qint64 from = qMax(first, it->first);
            const qint64 to = qMin(end, it->end);
            if (from < to) {
                runs.push_back({from, quint64(to - from)});
                sectors += quint64(to - from);
            }
        }
    } catch (const std::bad_alloc &) {
        return;
    }
    if (!sectors)
        return;
    // Parts of about equal sectors, one a thread, in the window's order.
    const int parts = int(qMin<quint64>(quint64(m_threads), sectors));
    const quint64 each = (sectors + quint64(parts) - 1) / quint64(parts);
    std::vector<SizingAhead::Finds> found;
    try {
        found.resize(static_cast<size_t>(parts));
    } catch (const std::bad_alloc &) {
        return;
    }
    auto sizePart = [&](int part) {
        try {
            // Counts free sectors, not places on the volume: of 10 sectors in 4 parts of 3, the
            // last skips 9 and takes 1.
            quint64 skip = quint64(part) * each;
            quint64 left = qMin(each, sectors - qMin(sectors, skip));
            // Carried from run to run within one part; parts do not share it.
            qint64 ownEnd = std::numeric_limits<qint64>::min();
            for (const Run &run : runs) {
                if (!left)
                    break;
                if (skip >= run.count) {
                    skip -= run.count;
                    continue;
                }
                const qint64 s = run.first + qint64(skip);
                const quint64 n = qMin(run.count - skip, left);
                skip = 0;
                left -= n;
                const quint8 *bytes = window.data.get() + (quint64(s) * ups - window.start) * 512;
                m_sizing.SizeSectors(m_layout.absoluteBase + s, bytes, quint32(n), found[size_t(part)], &ownEnd);
                if (gApp.ScanStopRequested)
                    break;
            }
        } catch (const std::bad_alloc &) {
            found[size_t(part)].clear();
        }
    };
    RunParts(parts, sizePart);
    // Joined in the order of the parts, which is the order of the sectors.
    size_t count = 0;
    for (const SizingAhead::Finds &f : found)
        count += f.size();
    try {
        window.finds.reserve(count);
        for (SizingAhead::Finds &f : found)
            for (SizingAhead::Find &find : f)
                window.finds.push_back(std::move(find));
    } catch (const std::bad_alloc &) {
        // All or none: a list cut short by lack of memory is dropped whole.
        window.finds.clear();
    }
}
