// Bytes of a damaged video or a reference at any 64-bit position, read
// through a window of at least 1 MiB that is refilled as the position
// moves, so the routes' byte-by-byte searches cost a memory access instead
// of a seek and a read each. A window starts a little before the position
// asked for, so the short steps back the searches make (a length field 4
// bytes before a unit) stay inside it. Bytes past the end of the data read
// as zeros; a read error also gives zeros and is remembered.
#pragma once

#include "core/ByteOrder.h"

#include <QtGlobal>

#include <atomic>
#include <cstring>
#include <vector>

namespace platform {
class RawDevice;
}

class WindowReader
{
public:
    static constexpr qint64 kMinWindowBytes = qint64(1) << 20;
    // The most bytes one Peek may ask for.
    static constexpr int kMaxPeekBytes = 64 * 1024;
    // How far before the asked position a new window starts.
    static constexpr qint64 kBackBytes = 64 * 1024;

    // Over a file opened read-only; the file must stay open while this reads.
    explicit WindowReader(const platform::RawDevice &file, qint64 windowBytes = kMinWindowBytes);
    // Over a memory block, not copied.
    WindowReader(const void *data, quint64 size);

    quint64 Size() const { return m_size; }
    // A read of the file failed at some point (those bytes were zeros).
    bool Failed() const { return m_failed; }

    // Copies `count` bytes at `position` into `out`; bytes past the end are
    // zeros. Returns how many lay before the end (0 past it, -1 for a
    // negative count); bytes a read error lost are zeros and set Failed().
    qint64 Read(quint64 position, void *out, qint64 count);

    // `count` bytes (at most kMaxPeekBytes) at `position`, zeros past the
    // end; valid until the next call on this reader.
    const quint8 *Peek(quint64 position, int count)
    {
        // Written so that no sum can wrap, whatever the position.
        if (position >= m_windowStart && count >= 0 && count <= m_windowBytes
            && position - m_windowStart <= quint64(m_windowBytes - count) && count <= kMaxPeekBytes)
            return m_window + (position - m_windowStart);
        return PeekSlow(position, count);
    }
    // Like Read, but the window stays where it is: bytes outside it come
    // from one small read of the file. For a check far from where a scan
    // is (a size field that points megabytes ahead), which would otherwise
    // load a whole window to look at four bytes.
    qint64 ReadFar(quint64 position, void *out, qint64 count);

    quint8 Byte(quint64 position) { return *Peek(position, 1); }
    quint32 BigEndian32(quint64 position) { return ReadBigEndian32(Peek(position, 4)); }
    bool Equals(quint64 position, const void *bytes, int count)
    {
        return std::memcmp(Peek(position, count), bytes, size_t(count)) == 0;
    }

    // The first position p, from <= p < limit, whose 4 bytes equal `a` or
    // `b` (pass `a` twice for one marker); bytes past the end are zeros.
    // -1 when there is none, or when `stop` was raised (checked every
    // 64 KiB).
    qint64 FindFourBytes(quint64 from, quint64 limit, const char *a, const char *b, const std::atomic<bool> *stop = nullptr);
    // The first position p, from <= p < limit and before the end of the
    // data, holding `value`, at memchr speed; -1 when there is none or
    // `stop` was raised (checked every 64 KiB).
    qint64 FindByte(quint64 from, quint64 limit, quint8 value, const std::atomic<bool> *stop = nullptr);

private:
    const quint8 *PeekSlow(quint64 position, int count);
    void Fill(quint64 start);
    qint64 ReadReal(quint64 position, quint8 *out, qint64 count);

    const platform::RawDevice *m_file = nullptr;
    const quint8 *m_memory = nullptr;
    quint64 m_size = 0;
    bool m_failed = false;

    // The current window: m_windowBytes bytes from m_windowStart (zeros past
    // the end of the data). Over memory it points into the block itself.
    const quint8 *m_window = nullptr;
    quint64 m_windowStart = 0;
    qint64 m_windowBytes = 0;
    std::vector<quint8> m_buffer;
    std::vector<quint8> m_scratch;
};
