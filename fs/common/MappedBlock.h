// Memory a reader's store maps for a block of its own: a block given back
// leaves the process at once, where a heap block freed amid others stays
// in the heap's free lists (and the allocator maps a large block itself
// only until the first large one is freed). For stores that give blocks
// back while a scan still runs.
#pragma once

#include <sys/mman.h>

#include <cstddef>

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
