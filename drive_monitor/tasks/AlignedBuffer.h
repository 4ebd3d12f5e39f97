// Buffers for direct transfers, which want addresses aligned to the
// logical sector size; 4 KiB serves every disk this system meets.
#pragma once

#include <cstdlib>
#include <memory>

struct AlignedFree
{
    void operator()(char *p) const { std::free(p); }
};
using AlignedBuffer = std::unique_ptr<char, AlignedFree>;

inline constexpr size_t kDirectAlignment = 4096;

// `bytes` rounded up to the alignment; null when there is no memory.
inline AlignedBuffer AllocateAligned(size_t bytes)
{
    const size_t rounded = (bytes + kDirectAlignment - 1) / kDirectAlignment * kDirectAlignment;
    return AlignedBuffer(
        static_cast<char *>(std::aligned_alloc(kDirectAlignment, rounded ? rounded : kDirectAlignment)));
}
