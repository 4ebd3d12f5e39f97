#include "signatures/engine/SourceWindow.h"

#include "signatures/engine/RawFileSys.h"
#include "signatures/engine/SizeFinderRegistry.h"

#include <cstring>
#include <limits>
#include <new>
#include <string.h>

namespace {

// Spare buffers an engine keeps; more are freed when their windows go.
constexpr size_t kMaxSpareBuffers = 4;
// The first step of a load made in steps; each further one reads at least
// as much, and at least half of what is in memory, so that a long search
// takes few reads.
constexpr quint64 kFirstStep = 256 * 1024;
// What FindAhead reads at a time of the sectors no run holds.
constexpr quint64 kAheadRead = 1024 * 1024;

// The first place of `needle` in the `span` bytes at `bytes`, or null. A
// needle that ends with a byte rare in text (a control or high byte other
// than 0 and 0xFF, as the start codes of video streams) is found by
// looking for that byte, which runs several times as fast as memmem over
// compressed data; any other by memmem.
const void *FindBytes(const quint8 *bytes, size_t span, const char *needle, quint32 length)
{
    if (length == 0 || span < length)
        return nullptr;
    const quint8 last = quint8(needle[length - 1]);
    if (length == 1 || last == 0 || last == 0xFF || (last >= 0x20 && last < 0x80))
        return memmem(bytes, span, needle, length);
    const quint8 *end = bytes + span;
    for (const quint8 *p = bytes + length - 1; p < end; ++p) {
        p = static_cast<const quint8 *>(std::memchr(p, last, size_t(end - p)));
        if (!p)
            return nullptr;
        if (std::memcmp(p - (length - 1), needle, length - 1) == 0)
            return p - (length - 1);
    }
    return nullptr;
}

} // namespace

SourceWindow::SourceWindow(RawFileSys &raw, quint8 drive, qint64 startSector, quint64 capacity, Fill fill)
    : raw_(raw), drive_(drive), startSector_(startSector), sectorBytes_(raw.SectorBytes()),
      steps_(fill == Fill::InSteps)
{
    const quint64 sectors = qMax<quint64>(1, (capacity + sectorBytes_ - 1) / sectorBytes_);
    capacity_ = size_t(sectors * sectorBytes_);
    // The smallest spare buffer that is big enough, else the biggest one, so
    // that only as many buffers grow big as big windows are open at once.
    auto &spares = raw_.SpareBuffers;
    if (!spares.empty()) {
        size_t pick = 0;
        for (size_t i = 1; i < spares.size(); ++i) {
            const size_t size = spares[i].size;
            const size_t pickSize = spares[pick].size;
            const bool fits = size >= capacity_;
            const bool pickFits = pickSize >= capacity_;
            if ((fits && (!pickFits || size < pickSize)) || (!fits && !pickFits && size > pickSize))
                pick = i;
        }
        buffer_ = std::move(spares[pick].bytes);
        bufferSize_ = spares[pick].size;
        const size_t dirty = spares[pick].dirty;
        spares.erase(spares.begin() + qptrdiff(pick));
        dirty_ = qMin(dirty, capacity_);
        beyond_ = dirty > capacity_ ? dirty : 0;
    }
    // A buffer too small is replaced by one of the window's size, neither
    // cleared nor copied: all of it counts as not zero, so a load clears
    // only what it does not read (a finder that reads a few steps of a big
    // window touches those pages alone). A buffer never shrinks, so that a
    // big window after a small one is not cleared again.
    if (bufferSize_ < capacity_) {
        buffer_.reset();
        buffer_ = AllocatePageAligned(capacity_);
        if (!buffer_)
            throw std::bad_alloc();
        bufferSize_ = capacity_;
        dirty_ = capacity_;
        beyond_ = 0;
    }
}

SourceWindow::SourceWindow(const SizeFinderCall &call, quint64 capacity, Fill fill)
    : SourceWindow(call.engine, call.drive, call.startSector, capacity, fill)
{
}

SourceWindow::~SourceWindow()
{
    // Not cleared here: the next window's load clears what it does not
    // overwrite.
    if (raw_.SpareBuffers.size() < kMaxSpareBuffers)
        raw_.SpareBuffers.push_back({std::move(buffer_), bufferSize_, beyond_ ? beyond_ : dirty_});
}

bool SourceWindow::LoadAt(quint64 offset)
{
    const quint64 firstSector = offset / sectorBytes_;
    begin_ = firstSector * sectorBytes_;
    end_ = begin_;
    loaded_ = true;
    whole_ = true;
    if (startSector_ < 0 || firstSector > quint64(std::numeric_limits<qint64>::max() - startSector_)) {
        Finish(0);
        return false;
    }
    if (steps_ && capacity_ > kFirstStep) {
        whole_ = false;
        ReadOn(kFirstStep);
        return end_ > begin_;
    }
    return ReadAll(startSector_ + qint64(firstSector));
}

bool SourceWindow::ReadAll(qint64 sector)
{
    // A whole-window read fails where the source ends inside it (a device,
    // an image reader that refuses short reads) or where a sector in it is
    // unreadable: the rest is read in shorter pieces, so that the finder
    // still gets every sector up to there. The pieces grow from one sector
    // until one fails, then halve up to the last readable sector: a failed
    // read costs its whole length (the buffer is cleared), and the file
    // ends, or the bad sector lies, mostly far before the window's end.
    const quint32 count = quint32(capacity_ / sectorBytes_);
    quint32 got = 0;
    quint32 chunk = count;
    bool growing = false;
    while (got < count && chunk > 0) {
        const quint32 n = qMin(chunk, count - got);
        if (raw_.ReadSectors(drive_, sector + got, buffer_.get() + size_t(got) * sectorBytes_, n)) {
            got += n;
            if (growing)
                chunk = chunk <= count / 2 ? chunk * 2 : count;
        } else if (got == 0 && chunk == count && count > 1) {
            growing = true;
            chunk = 1;
        } else {
            growing = false;
            chunk /= 2;
        }
    }
    Finish(size_t(got) * sectorBytes_);
    return got > 0;
}

void SourceWindow::Finish(size_t read)
{
    end_ = begin_ + read;
    whole_ = true;
    // Past what was read the buffer holds zeros; only what an earlier load
    // left there needs clearing.
    if (dirty_ > read)
        std::memset(buffer_.get() + read, 0, dirty_ - read);
    dirty_ = read;
}

bool SourceWindow::ReadOn(quint64 bytes)
{
    if (whole_)
        return false;
    const quint64 had = end_ - begin_;
    const quint64 step = qMax(kFirstStep, had / 2);
    quint64 want = qMax(bytes, had + step);
    want = qMin<quint64>((want + sectorBytes_ - 1) / sectorBytes_ * sectorBytes_, capacity_);
    const qint64 first = startSector_ + qint64(begin_ / sectorBytes_);
    const quint32 from = quint32(had / sectorBytes_);
    const quint32 n = quint32((want - had) / sectorBytes_);
    if (!raw_.ReadSectors(drive_, first + from, buffer_.get() + had, n)) {
        // Where the source ends or a sector is bad, the load is read again
        // as one whole read would have read it, so that what it holds does
        // not hang on the steps.
        ReadAll(first);
        return true;
    }
    end_ = begin_ + want;
    dirty_ = qMax(dirty_, size_t(want));
    if (want == capacity_)
        Finish(size_t(want));
    return true;
}

bool SourceWindow::ReadOnFor(quint64 offset, quint64 bytes) const
{
    const quint64 limit = LoadLimit();
    if (whole_ || offset < begin_ || offset > limit || bytes > limit - offset)
        return false;
    return const_cast<SourceWindow *>(this)->ReadOn(offset + bytes - begin_);
}

bool SourceWindow::ReadMore() const
{
    return const_cast<SourceWindow *>(this)->ReadOn(0);
}

bool SourceWindow::Need(quint64 offset, quint64 bytes)
{
    if (Holds(offset, bytes))
        return true;
    if (bytes > capacity_ - offset % sectorBytes_)
        return false;
    return LoadAt(offset) && Holds(offset, bytes);
}

bool SourceWindow::Equals(quint64 offset, const char *text, quint32 bytes)
{
    return Need(offset, bytes) && std::memcmp(At(offset), text, bytes) == 0;
}

qint64 SourceWindow::Find(quint64 from, quint64 limit, const char *needle, quint32 length,
                          bool *failed)
{
    if (length == 0 || from >= limit)
        return -1;
    quint64 p = from;
    bool searched = false; // the load was searched up to p
    while (p < limit) {
        if (!Holds(p, length)) {
            // A load made in steps and read on to its end short of the
            // needle: nothing lies beyond, as in a short whole load.
            if (searched && whole_ && end_ < LoadLimit())
                return -1;
            if (!LoadAt(p)) {
                if (failed)
                    *failed = true;
                return -1;
            }
            if (!Holds(p, length)) // the source ends before the needle would
                return -1;
        }
        // Start positions in memory: up to the limit and while the whole
        // needle fits.
        const quint64 last = qMin(limit, end_ - length + 1);
        const quint64 span = last - p + length - 1;
        const void *hit = FindBytes(At(p), size_t(span), needle, length);
        if (hit)
            return qint64(p + quint64(static_cast<const quint8 *>(hit) - At(p)));
        if (whole_ && end_ < LoadLimit()) // short window: nothing lies beyond
            return -1;
        p = last;
        searched = true;
    }
    return -1;
}

qint64 SourceWindow::FindInBuffer(quint64 from, quint64 limit, const char *needle, quint32 length) const
{
    const quint64 bufferEnd = LoadLimit();
    if (!loaded_ || length == 0 || from < begin_ || length > bufferEnd - begin_)
        return -1;
    limit = qMin(limit, bufferEnd - length + 1);
    // A load made in steps is searched as far as it is in memory, then read
    // on: a start whose needle lies wholly in memory is decided.
    while (!whole_ && from < limit) {
        const quint64 top = qMin(limit, end_ >= begin_ + length ? end_ - length + 1 : begin_);
        if (top > from) {
            const void *hit = FindBytes(At(from), size_t(top - from + length - 1), needle, length);
            if (hit)
                return qint64(from + quint64(static_cast<const quint8 *>(hit) - At(from)));
            from = top;
        }
        const_cast<SourceWindow *>(this)->ReadOn(from + length - begin_);
    }
    // Past End() the buffer holds zeros: a needle's last byte that is not
    // zero must lie in what was read.
    quint32 lastSet = length;
    while (lastSet > 0 && needle[lastSet - 1] == 0)
        --lastSet;
    if (lastSet > 0)
        limit = qMin(limit, end_ >= lastSet ? end_ - lastSet + 1 : begin_);
    if (from >= limit)
        return -1;
    const void *hit = FindBytes(At(from), size_t(limit - from + length - 1), needle, length);
    return hit ? qint64(from + quint64(static_cast<const quint8 *>(hit) - At(from))) : -1;
}

qint64 SourceWindow::FindAhead(quint64 from, quint64 limit, const char *needle, quint32 length)
{
    constexpr quint32 kMostNeedle = 16;
    if (whole_ || !raw_.Held || length == 0 || length > kMostNeedle || needle[length - 1] == 0 || from < begin_)
        return FindInBuffer(from, limit, needle, length);
    const quint64 bufferEnd = LoadLimit();
    if (length > bufferEnd - begin_)
        return -1;
    // One past the last start that may be found.
    const quint64 top = qMin(limit, bufferEnd - length + 1);
    // The starts whose needle lies wholly in memory.
    const quint64 inMemory = qMin(top, end_ >= begin_ + length ? end_ - length + 1 : begin_);
    if (inMemory > from) {
        const void *hit = FindBytes(At(from), size_t(inMemory - from + length - 1), needle, length);
        if (hit)
            return qint64(from + quint64(static_cast<const quint8 *>(hit) - At(from)));
        from = inMemory;
    }
    // Then the sectors that follow, one span at a time: where they are held
    // in place, else read into a buffer of the search's own (not into the
    // window, which would first have to take the held sectors before them).
    // The last length - 1 bytes before each span are kept for the starts
    // that cross into it. A start is decided once its whole needle was seen.
    quint8 carry[kMostNeedle];
    quint32 carried = quint32(qMin<quint64>(length - 1, end_ - begin_));
    std::memcpy(carry, At(end_ - carried), carried);
    quint64 at = end_; // the first byte not looked at, on a sector's start
    const quint32 mostSectors = 0xFFFFFFFFu / sectorBytes_;
    const quint32 readSectors = qMax<quint32>(1, quint32(kAheadRead / sectorBytes_));
    PageAlignedBlock own;
    while (from < top && at < bufferEnd) {
        quint32 count = 0;
        const quint64 left = (bufferEnd - at) / sectorBytes_;
        const qint64 sector = startSector_ + qint64(at / sectorBytes_);
        const quint8 *span = raw_.Held->Span(sector, quint32(qMin<quint64>(left, mostSectors)), &count);
        if (!span || count == 0) {
            // Sectors no run holds yet: a read that fails (the source's end,
            // a bad sector) leaves the rest to the window's own reads.
            if (at == end_)
                break;
            if (!own && !(own = AllocatePageAligned(size_t(readSectors) * sectorBytes_)))
                break;
            count = quint32(qMin<quint64>(left, readSectors));
            if (!raw_.ReadSectors(drive_, sector, own.get(), count))
                break;
            span = own.get();
        }
        const quint64 spanBytes = quint64(count) * sectorBytes_;
        if (spanBytes < length - 1)
            break; // a span too short to carry over: read as the window reads
        if (carried > 0 && from < at) {
            quint8 joint[2 * kMostNeedle];
            std::memcpy(joint, carry, carried);
            std::memcpy(joint + carried, span, length - 1);
            const quint64 jointStart = at - carried;
            for (quint64 q = qMax(from, jointStart); q < qMin(top, at); ++q)
                if (std::memcmp(joint + (q - jointStart), needle, length) == 0)
                    return qint64(q);
        }
        const quint64 spanTop = qMin(top, at + spanBytes - length + 1);
        const quint64 first = qMax(from, at);
        if (spanTop > first) {
            const void *hit = FindBytes(span + (first - at), size_t(spanTop - first + length - 1), needle, length);
            if (hit)
                return qint64(at + quint64(static_cast<const quint8 *>(hit) - span));
        }
        from = qMax(from, spanTop);
        carried = length - 1;
        std::memcpy(carry, span + (spanBytes - carried), carried);
        at += spanBytes;
    }
    if (from >= top)
        return -1;
    // Where a read failed, or nothing was held: read on and search as
    // FindInBuffer does.
    return FindInBuffer(from, limit, needle, length);
}

bool SourceWindow::InBuffer(quint64 offset, const char *text, quint32 length) const
{
    if (!whole_ && offset >= begin_ && (offset > end_ || length > end_ - offset))
        ReadOnFor(offset, length);
    return loaded_ && offset >= begin_ && offset - begin_ <= capacity_ && length <= capacity_ - (offset - begin_)
        && std::memcmp(At(offset), text, length) == 0;
}
