/*
 * Searches a file block by block for box types or three-byte patterns, and steps from box to box
 * along its top level. The searches read overlapping looks through the WindowReader, so a match
 * lying across two blocks is still found, and they test the stop flag once per block. The walk
 * hands a movie box to its callback, which decides where the walk goes on.
 */
#include "video_repair/engine/BoxScan.h"

#include "core/ByteOrder.h"
#include "video_repair/engine/WindowReader.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr quint64 kBlock = 60 * 1024; // positions per look, well inside one peek

quint32 Code(const char *code)
{
    return ReadBigEndian32(code);
}

bool Stopped(const std::atomic<bool> *stop)
{
    return stop && stop->load();
}

} // namespace

FourCcSet::FourCcSet(std::initializer_list<const char *> codes)
{
    for (const char *code : codes) {
        m_codes.push_back(Code(code));
        m_first.set(quint8(code[0]));
    }
}

bool FourCcSet::Contains(const quint8 *bytes) const
{
    const quint32 value = ReadBigEndian32(bytes);
    return std::find(m_codes.begin(), m_codes.end(), value) != m_codes.end();
}

qint64 NextOfTypes(WindowReader &file, quint64 from, quint64 limit, const FourCcSet &types,
                   const std::atomic<bool> *stop)
{
    for (quint64 at = from; at < limit;) {
        if (Stopped(stop))
            return -1;
        const quint64 n = std::min(kBlock, limit - at);
        // Three extra bytes let a type that starts at the block's last position be compared whole:
        // with n = 61440, position 61439 needs the bytes up to 61442.
        const quint8 *bytes = file.Peek(at, int(n + 3));
        for (quint64 i = 0; i < n; ++i)
            if (types.m_first.test(bytes[i]) && types.Contains(bytes + i))
                return qint64(at + i);
        at += n;
    }
    return -1;
}

qint64 NextOfPatterns(WindowReader &file, quint64 from, quint64 limit, std::initializer_list<const char *> patterns,
                      const std::atomic<bool> *stop)
{
    for (quint64 at = from; at < limit;) {
        if (Stopped(stop))
            return -1;
        const quint64 n = std::min(kBlock, limit - at);
        const quint8 *bytes = file.Peek(at, int(n + 2));
        // Patterns are compared over a fixed 3 bytes, not as strings, so they may hold zero bytes,
        // as 00 00 01 does.
        for (quint64 i = 0; i < n; ++i)
            for (const char *p : patterns)
                if (bytes[i] == quint8(p[0]) && std::memcmp(bytes + i, p, 3) == 0)
                    return qint64(at + i);
        at += n;
    }
    return -1;
}

void WalkTopLevelBoxes(WindowReader &file, quint64 position, const FourCcSet &skipped, const MovieBoxScan &movie,
                       const std::atomic<bool> *stop)
{
    const quint64 end = file.Size();
    while (position >= 4 && position <= end && end - position >= 4 && !Stopped(stop)) {
        const quint8 *type = file.Peek(position, 4);
        quint64 size = file.BigEndian32(position - 4);
        if (std::memcmp(type, "moov", 4) == 0) {
            const qint64 next = movie(position);
            // An unchanged position would hand the same box to the callback again and again.
            if (next < 0 || quint64(next) == position)
                return;
            position = quint64(next);
            continue;
        }
        const bool mediaData = std::memcmp(type, "mdat", 4) == 0;
        if (!mediaData && !skipped.Contains(type))
            return;
        if (mediaData && size == 1)
            size = ReadBigEndian64(file.Peek(position + 4, 8));
        // The size counts from the box's start, 4 bytes before position, so a box ending exactly
        // at the file's end also stops the walk, as no box follows it. A size of 0 would never
        // advance.
        if (size == 0 || size > end - position)
            return;
        // This steps from type field to type field: a box of 32 bytes with its type at 4 leads to
        // 36.
        position += size;
    }
}
