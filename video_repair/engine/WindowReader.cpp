/*
 * Gives random access to a file or a memory block through a sliding window, with zeros standing in
 * for bytes past the end. ReadReal is the single place that fetches from the source; Fill uses it
 * to move the window, PeekSlow to build padded copies. The two searches walk the data block by
 * block through Peek, so they move the window as they go.
 */
#include "video_repair/engine/WindowReader.h"

#include "platform/RawDevice.h"

#include <algorithm>

WindowReader::WindowReader(const platform::RawDevice &file, qint64 windowBytes) : m_file(&file)
{
    const qint64 size = file.Size();
    m_size = size > 0 ? quint64(size) : 0;
    // The extra kMaxPeekBytes lets a peek that starts near the end of the nominal window still fit
    // in the buffer.
    m_buffer.assign(size_t(std::max(windowBytes, kMinWindowBytes) + kMaxPeekBytes), 0);
    m_scratch.assign(size_t(kMaxPeekBytes), 0);
    // Nothing is loaded yet: the first Peek fills.
    m_window = m_buffer.data();
    m_windowBytes = 0;
}

// A null block counts as empty whatever size is given. The block is not copied, so it must outlive
// the reader.
WindowReader::WindowReader(const void *data, quint64 size)
    : m_memory(static_cast<const quint8 *>(data)), m_size(data ? size : 0)
{
    m_scratch.assign(size_t(kMaxPeekBytes), 0);
    // The whole block is one window, but its last bytes must not be handed
    // out when a peek would run past them: PeekSlow pads those.
    m_window = m_memory;
    m_windowStart = 0;
    m_windowBytes = qint64(std::min<quint64>(m_size, quint64(INT64_MAX)));
}

// Returns how many of the requested bytes lie inside the data, not how many were read: at position
// 90 of 100, a request for 20 gives 10. A short read still returns that count, with the missing
// part zeroed and m_failed set.
qint64 WindowReader::ReadReal(quint64 position, quint8 *out, qint64 count)
{
    if (position >= m_size || count <= 0)
        return 0;
    const qint64 real = qint64(std::min<quint64>(quint64(count), m_size - position));
    if (m_memory) {
        std::memcpy(out, m_memory + position, size_t(real));
        return real;
    }
    const qint64 n = m_file->ReadAt(qint64(position), out, real);
    if (n < real) {
        // A read error, or the file shrank: zeros, remembered.
        m_failed = true;
        const qint64 got = std::max<qint64>(n, 0);
        std::memset(out + got, 0, size_t(real - got));
    }
    return real;
}

void WindowReader::Fill(quint64 start)
{
    const qint64 bytes = qint64(m_buffer.size());
    const qint64 real = ReadReal(start, m_buffer.data(), bytes);
    std::memset(m_buffer.data() + real, 0, size_t(bytes - real));
    m_window = m_buffer.data();
    m_windowStart = start;
    m_windowBytes = bytes;
}

const quint8 *WindowReader::PeekSlow(quint64 position, int count)
{
    // A larger count is cut silently, so no more than kMaxPeekBytes may be used behind the
    // returned pointer.
    count = std::clamp(count, 0, kMaxPeekBytes);
    if (m_memory || position >= m_size) {
        // Past or across the end of the data: a padded copy.
        std::memset(m_scratch.data(), 0, size_t(count));
        ReadReal(position, m_scratch.data(), count);
        return m_scratch.data();
    }
    // Starting a little before the position keeps short steps backwards inside the window. The
    // refill overwrites the buffer, so pointers from earlier peeks no longer hold their bytes.
    Fill(position > quint64(kBackBytes) ? position - quint64(kBackBytes) : 0);
    return m_window + (position - m_windowStart);
}

qint64 WindowReader::Read(quint64 position, void *out, qint64 count)
{
    if (count < 0)
        return -1;
    quint8 *dst = static_cast<quint8 *>(out);
    const qint64 real = (position >= m_size) ? 0 : qint64(std::min<quint64>(quint64(count), m_size - position));
    // Larger reads go straight to the source and leave the window where it is; small ones go
    // through Peek and may move it.
    if (m_memory || real > kMaxPeekBytes)
        ReadReal(position, dst, real);
    else if (real > 0)
        std::memcpy(dst, Peek(position, int(real)), size_t(real));
    std::memset(dst + real, 0, size_t(count - real));
    return real;
}

qint64 WindowReader::ReadFar(quint64 position, void *out, qint64 count)
{
    if (count < 0)
        return -1;
    quint8 *dst = static_cast<quint8 *>(out);
    const qint64 real = (position >= m_size) ? 0 : qint64(std::min<quint64>(quint64(count), m_size - position));
    // Copies from the window when it covers the whole range, else reads past it; either way the
    // window stays put. Comparing differences instead of end positions avoids overflow.
    if (position >= m_windowStart && position - m_windowStart <= quint64(m_windowBytes)
        && quint64(real) <= quint64(m_windowBytes) - (position - m_windowStart))
        std::memcpy(dst, m_window + (position - m_windowStart), size_t(real));
    else
        ReadReal(position, dst, real);
    std::memset(dst + real, 0, size_t(count - real));
    return real;
}

// The limit bounds where a marker may start; its last three bytes may lie beyond. A stop also
// gives -1, so the caller has to look at the flag to tell it from no match.
qint64 WindowReader::FindFourBytes(quint64 from, quint64 limit, const char *a, const char *b,
                                   const std::atomic<bool> *stop)
{
    // Look for one byte the two markers share with memchr, and compare the
    // rest only there: long stretches of zeros pass at memory speed.
    int anchor = 0;
    // Zero is passed over as an anchor because it would hit all through empty stretches. With 00
    // 00 00 02 as both markers the anchor is 3.
    for (int k = 0; k < 4; ++k) {
        if (a[k] == b[k] && a[k] != 0) {
            anchor = k;
            break;
        }
    }
    const bool shared = a[anchor] == b[anchor];
    const qint64 step = kMaxPeekBytes - 4;
    for (quint64 p = from; p < limit;) {
        if (stop && *stop)
            return -1;
        const qint64 n = qint64(std::min<quint64>(quint64(step), limit - p));
        // The three extra bytes complete a marker that starts at the end of this block and runs
        // into the next.
        const quint8 *w = Peek(p, int(n + 3));
        for (qint64 i = 0; i < n; ++i) {
            if (shared) {
                const void *hit = std::memchr(w + i + anchor, a[anchor], size_t(n - i));
                if (!hit)
                    break;
                // Back from the anchor to the marker's start: for 00 00 00 00 02 and anchor 3 the
                // hit is at 4, so i becomes 1.
                i = static_cast<const quint8 *>(hit) - w - anchor;
            }
            if (std::memcmp(w + i, a, 4) == 0 || std::memcmp(w + i, b, 4) == 0)
                return qint64(p + quint64(i));
        }
        p += quint64(n);
    }
    return -1;
}

qint64 WindowReader::FindByte(quint64 from, quint64 limit, quint8 value, const std::atomic<bool> *stop)
{
    // Without this cut, a search for 0 could match the padding behind the data.
    limit = std::min(limit, m_size);
    for (quint64 p = from; p < limit;) {
        if (stop && *stop)
            return -1;
        const int n = int(std::min<quint64>(quint64(kMaxPeekBytes), limit - p));
        const quint8 *w = Peek(p, n);
        if (const void *hit = std::memchr(w, value, size_t(n)))
            return qint64(p + quint64(static_cast<const quint8 *>(hit) - w));
        p += quint64(n);
    }
    return -1;
}
