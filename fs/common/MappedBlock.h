// Memory a reader's store maps for a block of its own: a block given back
// leaves the process at once, where a heap block freed amid others stays
// in the heap's free lists (and the allocator maps a large block itself
// only until the first large one is freed). For stores that give blocks
// back while a scan still runs.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <new>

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

// An allocator for a container of a reader's that grows large and shrinks
// while a scan still runs (an open-addressing table): arrays of 64 KiB or
// more are mapped on their own, smaller ones come from the heap.
template <typename T>
struct MappedAllocator
{
    using value_type = T;

    MappedAllocator() = default;
    template <typename U>
    MappedAllocator(const MappedAllocator<U> &) noexcept
    {
    }

    T *allocate(size_t n)
    {
        if (n > size_t(-1) / sizeof(T))
            throw std::bad_alloc();
        const size_t bytes = n * sizeof(T);
        void *block = bytes >= kMappedBytes ? MapBlock(bytes) : ::operator new(bytes, std::nothrow);
        if (!block)
            throw std::bad_alloc();
        return static_cast<T *>(block);
    }

    void deallocate(T *block, size_t n) noexcept
    {
        const size_t bytes = n * sizeof(T);
        if (bytes >= kMappedBytes)
            UnmapBlock(block, bytes);
        else
            ::operator delete(block);
    }

    template <typename U>
    bool operator==(const MappedAllocator<U> &) const noexcept
    {
        return true;
    }
    template <typename U>
    bool operator!=(const MappedAllocator<U> &) const noexcept
    {
        return false;
    }

    static constexpr size_t kMappedBytes = size_t(64) << 10;
};
