// Buffers for direct transfers, which want addresses aligned to the
// logical sector size; a page (4 KiB) serves every disk this system meets.
#pragma once

#include "core/PageAlignedBytes.h"

#include <memory>

struct AlignedFree
{
    void operator()(char *p) const { PageAlignedFree()(reinterpret_cast<quint8 *>(p)); }
};
using AlignedBuffer = std::unique_ptr<char, AlignedFree>;

inline constexpr size_t kDirectAlignment = kPageAlignment;

// `bytes` rounded up to the alignment; null when there is no memory.
inline AlignedBuffer AllocateAligned(size_t bytes)
{
    return AlignedBuffer(reinterpret_cast<char *>(AllocatePageAligned(bytes).release()));
}
