#include "signatures/engine/SourceWindow.h"

#include "signatures/engine/RawFileSys.h"
#include "signatures/engine/SizeFinderRegistry.h"

#include <cstring>
#include <limits>
#include <string.h>

namespace {

// Spare buffers an engine keeps; more are freed when their windows go.
constexpr size_t kMaxSpareBuffers = 4;

} // namespace

SourceWindow::SourceWindow(RawFileSys &raw, quint8 drive, qint64 startSector, quint64 capacity)
    : raw_(raw), drive_(drive), startSector_(startSector), sectorBytes_(raw.SectorBytes())
{
    if (!raw_.SpareBuffers.empty()) {
        buffer_ = std::move(raw_.SpareBuffers.back());
        raw_.SpareBuffers.pop_back();
    }
    const quint64 sectors = qMax<quint64>(1, (capacity + sectorBytes_ - 1) / sectorBytes_);
    buffer_.resize(size_t(sectors * sectorBytes_)); // spare buffers come back zeroed
}

SourceWindow::SourceWindow(const SizeFinderCall &call, quint64 capacity)
    : SourceWindow(call.engine, call.drive, call.startSector, capacity)
{
}

SourceWindow::~SourceWindow()
{
    if (raw_.SpareBuffers.size() < kMaxSpareBuffers) {
        // Clearing only what was read here keeps a big window cheap for a
        // small file.
        std::memset(buffer_.data(), 0, dirty_);
        raw_.SpareBuffers.push_back(std::move(buffer_));
    }
}

bool SourceWindow::LoadAt(quint64 offset)
{
    const quint64 firstSector = offset / sectorBytes_;
    begin_ = firstSector * sectorBytes_;
    end_ = begin_;
    if (startSector_ < 0 || firstSector > quint64(std::numeric_limits<qint64>::max() - startSector_))
        return false;
    const qint64 sector = startSector_ + qint64(firstSector);
    // A whole-window read fails where the source ends inside it (a device,
    // an image reader that refuses short reads) or where a sector in it is
    // unreadable: the rest is read in shorter pieces, so that the finder
    // still gets every sector up to there.
    const quint32 count = quint32(buffer_.size() / sectorBytes_);
    quint32 got = 0;
    quint32 chunk = count;
    while (got < count && chunk > 0) {
        const quint32 n = qMin(chunk, count - got);
        if (raw_.ReadSectors(drive_, sector + got, buffer_.data() + size_t(got) * sectorBytes_, n))
            got += n;
        else
            chunk /= 2;
    }
    end_ = begin_ + quint64(got) * sectorBytes_;
    // Past what was read the buffer holds zeros; only what an earlier load
    // left there needs clearing.
    const size_t read = size_t(got) * sectorBytes_;
    if (dirty_ > read)
        std::memset(buffer_.data() + read, 0, dirty_ - read);
    dirty_ = read;
    return got > 0;
}

bool SourceWindow::Need(quint64 offset, quint64 bytes)
{
    if (Holds(offset, bytes))
        return true;
    if (bytes > buffer_.size() - offset % sectorBytes_)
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
    while (p < limit) {
        if (!Holds(p, length)) {
            if (!LoadAt(p)) {
                if (failed)
                    *failed = true;
                return -1;
            }
            if (!Holds(p, length)) // the source ends before the needle would
                return -1;
        }
        // Start positions in this window: up to the limit and while the
        // whole needle fits.
        const quint64 last = qMin(limit, end_ - length + 1);
        const quint64 span = last - p + length - 1;
        const void *hit = memmem(At(p), size_t(span), needle, length);
        if (hit)
            return qint64(p + quint64(static_cast<const quint8 *>(hit) - At(p)));
        if (end_ < LoadLimit()) // short window: nothing lies beyond
            return -1;
        p = last;
    }
    return -1;
}

qint64 SourceWindow::FindInBuffer(quint64 from, quint64 limit, const char *needle, quint32 length) const
{
    const quint64 bufferEnd = LoadLimit();
    if (length == 0 || from < begin_ || length > bufferEnd - begin_)
        return -1;
    limit = qMin(limit, bufferEnd - length + 1);
    // Past End() the buffer holds zeros: a needle without a zero byte can
    // only begin where its last byte lies in what was read.
    if (!std::memchr(needle, 0, length))
        limit = qMin(limit, end_ >= length ? end_ - length + 1 : begin_);
    if (from >= limit)
        return -1;
    const void *hit = memmem(At(from), size_t(limit - from + length - 1), needle, length);
    return hit ? qint64(from + quint64(static_cast<const quint8 *>(hit) - At(from))) : -1;
}

bool SourceWindow::InBuffer(quint64 offset, const char *text, quint32 length) const
{
    return offset >= begin_ && offset - begin_ <= buffer_.size() && length <= buffer_.size() - (offset - begin_)
        && std::memcmp(At(offset), text, length) == 0;
}
