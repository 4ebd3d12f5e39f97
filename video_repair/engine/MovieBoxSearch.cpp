/*
 * Locates the movie box in two stages: a walk that hops from box to box by size, then byte scans
 * of bounded windows if the walk leaves nothing behind. Both entry points reset the shared result,
 * step counter and bar range, then run the stages in a fixed order. A "moov" that was met ends the
 * hunt even if no "mvhd" followed it, so found and parsed have to be read separately. The step
 * counter carries over from one scan to the next, which makes the order of the scans part of how
 * far each one reaches.
 */
#include "video_repair/engine/MovieBoxSearch.h"

#include "video_repair/engine/WindowReader.h"

#include <algorithm>
#include <limits>

namespace {

constexpr quint64 kMiB = quint64(1) << 20;
constexpr quint64 kNoLimit = std::numeric_limits<quint64>::max();
// Between two stop checks once the progress bar is full.
constexpr quint64 kStopStep = 64 * 1024;

bool Is(const quint8 *type, const char *code)
{
    return std::equal(type, type + 4, reinterpret_cast<const quint8 *>(code));
}

// Box types the walk steps over by their size.
bool IsSkippedBox(const quint8 *type)
{
    return Is(type, "ftyp") || Is(type, "free") || Is(type, "meta") || Is(type, "wide") || Is(type, "uuid");
}

// `position` + `bytes`, false when the sum would wrap (a size no file has).
bool Advance(quint64 *position, quint64 bytes)
{
    // Tested by subtraction so that the check itself cannot wrap. On failure the position is left
    // unchanged, which the "moov" branch of the walk relies on when it ignores the result.
    if (*position > kNoLimit - bytes)
        return false;
    *position += bytes;
    return true;
}

} // namespace

MovieBoxSearch::MovieBoxSearch(WindowReader &file, const std::atomic<bool> *stop, Hooks hooks)
    : m_file(file), m_stop(stop), m_hooks(std::move(hooks))
{
}

bool MovieBoxSearch::Parse(quint64 header, quint64 *readOffset)
{
    // Set before the hook runs, so the hook already sees it in the find it is handed. The offset
    // starts out as the header's own position, in case the hook leaves it alone.
    m_find.parsed = true;
    *readOffset = header;
    if (m_hooks.parse && !m_hooks.parse(header, m_find, readOffset))
        m_sourceGone = true;
    return !m_sourceGone;
}

void MovieBoxSearch::Walk(bool native)
{
    const quint64 size = m_file.Size();
    // Positions point at a type, 4 bytes into its box. Adding a box's size therefore lands on the
    // next type: a 24-byte box with its type at 4 leads to 28.
    quint64 at = 4;
    while (!Stopped()) {
        if (native && m_file.Equals(at - 4, "IMKH", 4))
            m_find.imkh = m_find.found = true;
        if (!native && at > size)
            break;
        const quint8 *type = m_file.Peek(at, 4);
        if (IsSkippedBox(type)) {
            const quint32 boxSize = m_file.BigEndian32(at - 4);
            // A size of 0 would keep the walk on the same box forever.
            if (boxSize == 0 || !Advance(&at, boxSize))
                break;
        } else if (Is(type, "mdat")) {
            quint64 boxSize = m_file.BigEndian32(at - 4);
            // A 32-bit size of 1 means the real size is the 64-bit value right behind the type.
            if (boxSize == 1)
                boxSize = ReadBigEndian64(m_file.Peek(at + 4, 8));
            if (boxSize == 0 || !Advance(&at, boxSize))
                break;
        } else if (Is(type, "moov")) {
            // Set before the header is looked for: a box with a zero size or without "mvhd" still
            // keeps the window searches from running.
            m_find.found = true;
            m_find.movieBoxOffset = at;
            m_find.movieBoxSize = m_file.BigEndian32(at - 4);
            if (m_find.movieBoxSize == 0)
                break;
            quint64 end = at;
            Advance(&end, m_find.movieBoxSize);
            // Byte by byte through the box; past the end of the file
            // nothing can match, so the search stops there.
            const qint64 header = m_file.FindFourBytes(at, std::min(end, size), "mvhd", "mvhd", m_stop);
            if (Stopped())
                break;
            if (header >= 0) {
                quint64 readOffset = 0;
                if (!Parse(quint64(header), &readOffset))
                    return;
                if (m_hooks.setValue)
                    m_hooks.setValue(50000);
                // The stepping goes on from where the analysis ended, to
                // the box's end (then the walk reads the next box's type).
                at = readOffset;
            }
            // The analysis may end short of the box's end or beyond it; the larger position keeps
            // the walk from going back into the box.
            at = std::max(at, end);
        } else {
            break;
        }
    }
    if (Stopped())
        m_find.stopped = true;
}

MovieBoxSearch::Outcome MovieBoxSearch::Search(quint64 from, quint64 counterLimit, quint64 lastPosition, bool progress,
                                               bool watchStop)
{
    if (m_counter > counterLimit || from > lastPosition)
        return Outcome::Done;
    // Both limits are inclusive, hence the + 1: from counter 0 with limit 5242880, up to 5242881
    // positions are stepped.
    const quint64 steps = std::min(counterLimit - m_counter, lastPosition - from) + 1;
    const quint64 end = kNoLimit - from < steps ? kNoLimit : from + steps;
    // Positions past the end of the file read zeros: no match there.
    const quint64 scanEnd = std::min(end, m_file.Size());
    const quint64 counterAtStart = m_counter;
    quint64 p = from;
    while (p < end) {
        const quint64 counter = counterAtStart + (p - from);
        if (watchStop && Stopped()) {
            m_counter = counter;
            m_find.stopped = true;
            return Outcome::Stopped;
        }
        const bool showing = progress && counter < m_range;
        if (showing && m_hooks.setValue)
            m_hooks.setValue(quint32(counter));
        // Short chunks while the bar still moves, longer ones afterwards; each chunk begins with
        // the stop check.
        const quint64 chunkEnd = std::min(end, p + (showing ? kProgressStep : kStopStep));
        const quint64 limit = std::min(chunkEnd, scanEnd);
        for (quint64 q = p; q < limit;) {
            const qint64 hit = m_file.FindFourBytes(q, limit, "moov", "mvhd");
            if (hit < 0)
                break;
            const quint64 h = quint64(hit);
            if (m_file.Equals(h, "moov", 4)) {
                m_find.found = true;
                m_find.movieBoxOffset = h;
                m_find.movieBoxSize = m_file.BigEndian32(h - 4);
            } else if (m_find.found) {
                // An "mvhd" counts only after a "moov" was met; one that comes earlier is passed
                // over.
                m_counter = counterAtStart + (h - from);
                quint64 readOffset = 0;
                if (!Parse(h, &readOffset))
                    return Outcome::SourceGone;
                if (m_hooks.setValue)
                    m_hooks.setValue(m_range);
                return Outcome::Parsed;
            }
            q = h + 1;
        }
        p = chunkEnd;
    }
    // The whole window counts as stepped, including positions past the end of the file that were
    // not scanned.
    m_counter = counterAtStart + steps;
    return Outcome::Done;
}

MovieBoxFind MovieBoxSearch::Native()
{
    m_find = MovieBoxFind();
    m_counter = 0;
    m_range = 50000;
    Walk(true);
    if (m_find.found || m_find.stopped || m_sourceGone)
        return m_find;

    const quint64 size = m_file.Size();
    m_range = size < 3 * kMiB ? 5000 : 50000;
    if (m_hooks.setRange)
        m_hooks.setRange(m_range);
    // Near the end: runs past the end of the file if need be.
    if (Search(size < 4 * kMiB ? 0 : size - 4 * kMiB, 5242880, kNoLimit, true, true) != Outcome::Done || m_find.found)
        return m_find;
    if (size > 3 * kMiB)
        Search(0, kNoLimit, kMiB, false, true);
    return m_find;
}

MovieBoxFind MovieBoxSearch::Reference()
{
    m_find = MovieBoxFind();
    m_counter = 0;
    m_range = 50000;
    Walk(false);
    if (m_find.found || m_find.stopped || m_sourceGone)
        return m_find;

    const quint64 size = m_file.Size();
    const bool small = size < 3 * kMiB;
    m_range = small ? 5000 : 50000;
    if (m_hooks.setRange)
        m_hooks.setRange(m_range);
    const quint64 tail = size > 2048 * kMiB ? 6 * kMiB : 3 * kMiB;
    if (Search(small ? 0 : size - tail, 6291456, size, true, true) != Outcome::Done || m_find.found)
        return m_find;
    // The last 10 MiB, the step counter going on from the first search
    // (a reference of 3 MiB up to 10 MiB gets no step here).
    if (m_hooks.setRange)
        m_hooks.setRange(m_range);
    if (small || size >= 10 * kMiB) {
        // The shared counter makes the two windows meet. After a 3 MiB tail it stands at 3145729,
        // leaving 10485760 - 3145729 + 1 = 7340032 steps, exactly the 7 MiB in front of that tail.
        if (Search(small ? 0 : size - 10 * kMiB, 10485760, size, true, true) != Outcome::Done || m_find.found)
            return m_find;
    }
    if (size > 3 * kMiB)
        Search(0, kNoLimit, kMiB, false, false);
    return m_find;
}
