#include "core/Lznt1.h"

#include "core/ByteOrder.h"

#include <cstring>

namespace {
constexpr quint32 kChunkBytes = 4096;
}

bool DecompressLznt1(quint8 *output, quint32 *length, const quint8 *input, quint32 inputLength)
{
    if (!length)
        return false;
    const quint32 capacity = output ? *length : 0;
    quint32 produced = 0;
    quint32 chunkStart = 0; // output position of the running chunk (4096-aligned)
    quint32 in = 0;
    *length = 0;
    if (!input)
        return inputLength == 0;

    for (;;) {
        if (in >= inputLength || chunkStart >= capacity)
            break;
        if (inputLength - in < 2) {
            *length = produced;
            return false;
        }
        const quint16 header = ReadLittleEndian16(input + in);
        if (header == 0)
            break;
        if (capacity - chunkStart < kChunkBytes || inputLength - in < 6) {
            *length = produced;
            return false;
        }
        const quint32 chunkBytes = (header & 0x0FFFu) + 3u; // with the header
        if (chunkBytes > inputLength - in) {
            *length = produced;
            return false;
        }
        const quint8 *src = input + in + 2;
        const quint8 *srcEnd = input + in + chunkBytes;
        quint8 *dst = output + chunkStart;

        if (!(header & 0x8000u)) {
            // Stored chunk: always exactly one whole chunk of data.
            if ((header & 0x0FFFu) + 1u != kChunkBytes) {
                *length = produced;
                return false;
            }
            std::memcpy(dst, src, kChunkBytes);
            produced += kChunkBytes;
        } else {
            quint32 written = 0; // P: bytes written in this chunk
            bool ok = true;
            while (ok && src < srcEnd) {
                const quint8 flags = *src++;
                for (int bit = 0; bit < 8 && src < srcEnd; ++bit) {
                    if (!(flags & (1u << bit))) {
                        if (written >= kChunkBytes) {
                            ok = false;
                            break;
                        }
                        dst[written++] = *src++;
                        continue;
                    }
                    if (srcEnd - src < 2 || written == 0) {
                        ok = false;
                        break;
                    }
                    const quint16 token = ReadLittleEndian16(src);
                    src += 2;
                    // The split between displacement and length moves with
                    // the position inside the chunk: the further in, the
                    // more bits go to the displacement.
                    unsigned k = 0;
                    for (quint32 p = written - 1; p >= 16; p >>= 1)
                        ++k;
                    const quint32 displacement = (quint32(token) >> (12u - k)) + 1u;
                    const quint32 count = (quint32(token) & (0x0FFFu >> k)) + 3u;
                    if (displacement > written || count > kChunkBytes - written) {
                        ok = false;
                        break;
                    }
                    // Byte by byte: the source may overlap what is written.
                    for (quint32 i = 0; i < count; ++i, ++written)
                        dst[written] = dst[written - displacement];
                }
            }
            produced += written;
            if (!ok) {
                *length = produced;
                return false;
            }
            std::memset(dst + written, 0, kChunkBytes - written);
        }
        in += chunkBytes;
        chunkStart += kChunkBytes;
    }
    *length = produced;
    return true;
}
