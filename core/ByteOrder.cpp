/*
 * Swaps neighbouring bytes in place, so a second run over the same buffer restores it.
 */
#include "core/ByteOrder.h"

#include <utility>

void SwapBytePairs(void *buffer, qint32 byteCount)
{
    if (!buffer || byteCount <= 0)
        return;
    auto *bytes = static_cast<quint8 *>(buffer);
    for (qint32 i = 0; i + 1 < byteCount; i += 2)
        std::swap(bytes[i], bytes[i + 1]);
}
