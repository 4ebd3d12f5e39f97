#include "core/ZlibInflate.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

ZlibOutcome ZlibDecompress(const void *data, std::size_t bytes, std::size_t limit, QByteArray &out)
{
    limit = std::min<std::size_t>(limit, std::size_t(INT_MAX));
    if (limit == 0) {
        out.clear();
        return ZlibOutcome::Full;
    }
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return ZlibOutcome::NoDecoder;
    const Bytef *next = static_cast<const Bytef *>(data);
    std::size_t left = bytes;
    // A buffer that a caller keeps for such results is used at its size.
    std::size_t size = std::min(limit, std::max({std::size_t(64), bytes * 2, std::size_t(out.capacity())}));
    out.resize(int(size));
    std::size_t produced = 0;
    int rc = Z_OK;
    for (;;) {
        const uInt inChunk = uInt(std::min<std::size_t>(left, UINT_MAX));
        z.next_in = const_cast<Bytef *>(next);
        z.avail_in = inChunk;
        z.next_out = reinterpret_cast<Bytef *>(out.data()) + produced;
        z.avail_out = uInt(size - produced);
        rc = inflate(&z, Z_NO_FLUSH);
        const std::size_t used = inChunk - z.avail_in;
        next += used;
        left -= used;
        produced = size - z.avail_out;
        if (rc == Z_STREAM_END || (rc != Z_OK && rc != Z_BUF_ERROR))
            break;
        if (produced == size) {
            if (size == limit)
                break;
            size = std::min(limit, size * 2);
            out.resize(int(size));
            continue;
        }
        if (left == 0 || rc == Z_BUF_ERROR)
            break; // the input is used up inside the stream
    }
    inflateEnd(&z);
    if (rc == Z_STREAM_END) {
        out.resize(int(produced));
        return ZlibOutcome::Complete;
    }
    if (rc == Z_NEED_DICT || (rc != Z_OK && rc != Z_BUF_ERROR)) {
        out.clear();
        return ZlibOutcome::Damaged;
    }
    out.resize(int(produced));
    return produced == limit ? ZlibOutcome::Full : ZlibOutcome::CutShort;
}

quint32 ZlibAdler32(const void *data, std::size_t bytes)
{
    uLong sum = adler32(0L, Z_NULL, 0);
    const Bytef *p = static_cast<const Bytef *>(data);
    while (bytes) {
        const uInt step = uInt(std::min<std::size_t>(bytes, 1u << 30));
        sum = adler32(sum, p, step);
        p += step;
        bytes -= step;
    }
    return quint32(sum);
}
