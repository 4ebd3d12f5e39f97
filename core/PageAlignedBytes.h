// Byte buffers that start on a page boundary. The kernel copies a read into
// a buffer that starts off a cache line (as a large allocation of the
// default allocator does, 16 bytes into its pages) at a fraction of the
// speed it reaches into an aligned one; the buffers the scans read the
// source into are made here.
#pragma once

#include <QtGlobal>

#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#ifdef __linux__
#include <sys/mman.h>
#endif

inline constexpr size_t kPageAlignment = 4096;

template <class T>
struct PageAlignedAllocator
{
    using value_type = T;

    PageAlignedAllocator() = default;
    template <class U>
    PageAlignedAllocator(const PageAlignedAllocator<U> &)
    {
    }

    T *allocate(size_t n)
    {
        if (n > size_t(-1) / sizeof(T) - kPageAlignment)
            throw std::bad_alloc();
        const size_t bytes = (n * sizeof(T) + kPageAlignment - 1) / kPageAlignment * kPageAlignment;
        void *p = std::aligned_alloc(kPageAlignment, bytes ? bytes : kPageAlignment);
        if (!p)
            throw std::bad_alloc();
        return static_cast<T *>(p);
    }
    void deallocate(T *p, size_t) { std::free(p); }

    template <class U>
    bool operator==(const PageAlignedAllocator<U> &) const
    {
        return true;
    }
    template <class U>
    bool operator!=(const PageAlignedAllocator<U> &) const
    {
        return false;
    }
};

using PageAlignedBytes = std::vector<quint8, PageAlignedAllocator<quint8>>;

// A block that is not cleared first; null when there is no memory.
struct PageAlignedFree
{
    void operator()(quint8 *p) const { std::free(p); }
};
using PageAlignedBlock = std::unique_ptr<quint8[], PageAlignedFree>;

inline PageAlignedBlock AllocatePageAligned(size_t bytes) noexcept
{
    if (bytes > size_t(-1) - kPageAlignment)
        return nullptr;
    const size_t rounded = (bytes + kPageAlignment - 1) / kPageAlignment * kPageAlignment;
    return PageAlignedBlock(static_cast<quint8 *>(std::aligned_alloc(kPageAlignment, rounded ? rounded : kPageAlignment)));
}

// A block for a buffer that is filled whole, again and again (a scan's run
// buffers): on a 2 MiB boundary and, where the system makes huge pages on
// request, asked to be backed by them, so that its first fill takes a few
// page faults instead of one per 4 KiB and its copies miss the TLB less.
inline PageAlignedBlock AllocateLargePages(size_t bytes) noexcept
{
    constexpr size_t kLargePage = size_t(2) << 20;
    if (bytes < kLargePage)
        return AllocatePageAligned(bytes);
    if (bytes > size_t(-1) - kLargePage)
        return nullptr;
    const size_t rounded = (bytes + kLargePage - 1) / kLargePage * kLargePage;
    PageAlignedBlock block(static_cast<quint8 *>(std::aligned_alloc(kLargePage, rounded)));
#ifdef MADV_HUGEPAGE
    if (block)
        ::madvise(block.get(), rounded, MADV_HUGEPAGE);
#endif
    return block;
}
