// LZNT1 on arbitrary input with an arbitrary output capacity (the first two
// bytes, in 16-byte steps): nothing is written outside the output, the
// counted length never exceeds the capacity.
#include "core/Lznt1.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const quint32 capacity = quint32(data[0] | (data[1] << 8)) * 16u;
    std::unique_ptr<quint8[]> output(new quint8[capacity ? capacity : 1]);
    quint32 length = capacity;
    DecompressLznt1(capacity ? output.get() : nullptr, &length, data + 2, quint32(size - 2));
    if (length > capacity)
        std::abort();
    return 0;
}
