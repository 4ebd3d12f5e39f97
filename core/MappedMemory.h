// Memory mapped for a block of its own, and an allocator that maps the
// large arrays of a container so.
//
// A mapped block given back leaves the process at once, where a heap block
// freed amid others stays in the heap's free lists (and the allocator maps
// a large block itself only until the first large one is freed): for
// stores that give blocks back while a scan still runs.
#pragma once

#include <QThread>
#include <QtGlobal>

#include <sys/mman.h>

#include <algorithm>
#include <cstddef>
#include <limits>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

// `bytes` of zeros; null when memory runs out.
inline void *MapBlock(size_t bytes)
{
    void *mapped = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return mapped == MAP_FAILED ? nullptr : mapped;
}

// `block` came from MapBlock(bytes).
inline void UnmapBlock(void *block, size_t bytes)
{
    if (block)
        ::munmap(block, bytes);
}

// Arrays of 64 KiB or more mapped on their own, smaller ones on the heap:
// for a container of a reader's that grows large and shrinks while a scan
// still runs (an open-addressing table).
struct OwnBlockMemory
{
    static constexpr size_t kMapped = size_t(64) << 10;
    static void *Map(size_t bytes) { return MapBlock(bytes); }
    static void Unmap(void *at, size_t bytes) { UnmapBlock(at, bytes); }
};

// The memory of a large array looked up at random (an index's buckets):
// mapped on its own on a 2 MiB boundary and asked to be backed by
// huge pages. With pages of 4 KiB nearly every lookup in an index of
// millions of values also misses the processor's cache of page addresses,
// and the fetches of a batch of lookups then wait on page-table walks
// instead of overlapping. Smaller arrays stay on the heap.
struct HugePageMemory
{
    static constexpr size_t kHugePage = size_t(2) << 20;
    // Below this an array stays on the heap.
    static constexpr size_t kMapped = kHugePage;

    static size_t MappedBytes(size_t bytes) { return (bytes + kHugePage - 1) & ~(kHugePage - 1); }
    // Null when the system gives no memory.
    static void *Map(size_t bytes)
    {
        const size_t length = MappedBytes(bytes);
        void *mapped = ::mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            return nullptr;
        // The aligned part kept, the rest before and after it given back.
        char *const start = static_cast<char *>(mapped);
        char *const aligned = reinterpret_cast<char *>((reinterpret_cast<quintptr>(start) + kHugePage - 1)
                                                       & ~quintptr(kHugePage - 1));
        if (aligned > start)
            ::munmap(start, size_t(aligned - start));
        if (const size_t after = size_t(start + length + kHugePage - (aligned + length)))
            ::munmap(aligned + length, after);
#ifdef MADV_HUGEPAGE
        ::madvise(aligned, length, MADV_HUGEPAGE);
#endif
        return aligned;
    }
    static void Unmap(void *at, size_t bytes) { ::munmap(at, MappedBytes(bytes)); }
};

// The pages of [at, at + bytes), mapped memory nothing writes yet, made
// resident on up to eight threads side by side (a piece of at least 4 MiB
// each): making new pages is most of what filling a large array costs, and
// the system makes them on several processors at once. Nothing happens
// where the system has no call for it; the memory reads as before.
inline void MakeResidentInParallel(void *at, size_t bytes)
{
#ifdef MADV_POPULATE_WRITE
    constexpr size_t kPiece = size_t(4) << 20;
    const size_t cores = size_t(std::max(1, QThread::idealThreadCount()));
    const size_t threads = std::min<size_t>({8, cores, std::max<size_t>(1, bytes / kPiece)});
    // Whole huge pages per thread (two threads never make the same one), the
    // last one taking the rest.
    constexpr size_t kHuge = size_t(2) << 20;
    const size_t step = ((bytes / threads) + kHuge - 1) & ~(kHuge - 1);
    char *const start = static_cast<char *>(at);
    const auto populate = [start, bytes](size_t from, size_t length) {
        if (from < bytes)
            ::madvise(start + from, std::min(length, bytes - from), MADV_POPULATE_WRITE);
    };
    std::vector<std::thread> helpers;
    try {
        for (size_t i = 1; i < threads; ++i)
            helpers.emplace_back(populate, i * step, step);
    } catch (const std::system_error &) {
        // Fewer threads: the pages left are made as the array is written.
    }
    populate(0, step);
    for (std::thread &t : helpers)
        t.join();
#else
    Q_UNUSED(at);
    Q_UNUSED(bytes);
#endif
}

// An allocator for std::vector: arrays of Memory::kMapped bytes or more
// from Memory, smaller ones from the heap.
template <typename T, typename Memory = OwnBlockMemory>
struct MappedAllocator
{
    using value_type = T;

    MappedAllocator() = default;
    template <typename U>
    MappedAllocator(const MappedAllocator<U, Memory> &) noexcept
    {
    }

    T *allocate(size_t n)
    {
        if (n > std::numeric_limits<size_t>::max() / sizeof(T))
            throw std::bad_alloc();
        const size_t bytes = n * sizeof(T);
        if (bytes < Memory::kMapped)
            return static_cast<T *>(::operator new(bytes));
        if (void *at = Memory::Map(bytes))
            return static_cast<T *>(at);
        throw std::bad_alloc();
    }

    void deallocate(T *block, size_t n) noexcept
    {
        const size_t bytes = n * sizeof(T);
        if (bytes < Memory::kMapped)
            ::operator delete(block);
        else
            Memory::Unmap(block, bytes);
    }

    template <typename U>
    bool operator==(const MappedAllocator<U, Memory> &) const noexcept
    {
        return true;
    }
    template <typename U>
    bool operator!=(const MappedAllocator<U, Memory> &) const noexcept
    {
        return false;
    }
};
