// Memory of the found entries the model files (scanned or brought back
// from a scan-information file): each record with its name right behind it, handed out in turn from large
// chunks instead of two heap blocks per entry. Nothing is given back one
// piece at a time; the whole pool goes when the model is cleared (the model
// never frees a single entry before that). Holds() tells a piece of the
// pool from a heap block, so that whatever frees a record or replaces a
// name leaves the pool's pieces alone.
//
// A chunk can also be lent to the pool (Lend): the loader of a
// scan-information file fills chunks of its own on its reading thread, and
// the pool counts each as one of its pieces' chunks from before the model
// takes a record of it; Own() then hands it over, once nothing writes to it.
//
// Not locked: the model's pool is used under GlobalApp::FoundModelMutex.
#pragma once

#include <QtGlobal>

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <new>
#include <utility>
#include <vector>

class FoundEntryPool
{
public:
    // Chunk size: large enough that chunks are few (a binary search of a few
    // hundred for ten million entries), small enough that an almost empty
    // pool costs little.
    static constexpr size_t kChunkBytes = size_t(4) << 20;
    static constexpr size_t kAlign = 8;

    FoundEntryPool() = default;
    FoundEntryPool(const FoundEntryPool &) = delete;
    FoundEntryPool &operator=(const FoundEntryPool &) = delete;
    FoundEntryPool(FoundEntryPool &&o) noexcept { *this = std::move(o); }
    FoundEntryPool &operator=(FoundEntryPool &&o) noexcept
    {
        if (this != &o) {
            Release();
            m_chunks = std::move(o.m_chunks);
            m_lent = std::move(o.m_lent);
            m_lastHit.store(o.m_lastHit.load(std::memory_order_relaxed), std::memory_order_relaxed);
            m_at = o.m_at;
            m_end = o.m_end;
            m_used = o.m_used;
            o.m_chunks.clear();
            o.m_lent.clear();
            o.m_lastHit.store(nullptr, std::memory_order_relaxed);
            o.m_at = o.m_end = nullptr;
            o.m_used = 0;
        }
        return *this;
    }
    ~FoundEntryPool() { Release(); }

    // `bytes` (rounded up to 8) of 8-aligned memory, not initialised; null
    // for a request larger than a chunk or when memory runs out.
    void *Allocate(size_t bytes)
    {
        bytes = (bytes + kAlign - 1) & ~(kAlign - 1);
        if (bytes == 0 || bytes > kChunkBytes)
            return nullptr;
        if (size_t(m_end - m_at) < bytes && !NewChunk())
            return nullptr;
        char *p = m_at;
        m_at += bytes;
        m_used += bytes;
        return p;
    }

    // Whether `p` points into one of the pool's chunks (lent ones too).
    bool Holds(const void *p) const
    {
        if (!p || m_chunks.empty())
            return false;
        const char *c = static_cast<const char *>(p);
        // Pieces are mostly asked about in the order they were handed out:
        // the chunk of the last answer first.
        const char *last = m_lastHit.load(std::memory_order_relaxed);
        if (last && Within(c, last))
            return true;
        // The last chunk that starts at or before `p`.
        auto it = std::upper_bound(m_chunks.begin(), m_chunks.end(), c,
                                   [](const char *v, const char *start) { return std::less<const char *>()(v, start); });
        if (it == m_chunks.begin())
            return false;
        --it;
        if (!Within(c, *it))
            return false;
        m_lastHit.store(*it, std::memory_order_relaxed);
        return true;
    }

    // A chunk of MapChunk() the pool counts as its own for Holds() without
    // owning it; false when memory runs out (nothing changed then).
    bool Lend(char *chunk)
    {
        try {
            m_lent.insert(std::upper_bound(m_lent.begin(), m_lent.end(), chunk, std::less<const char *>()), chunk);
        } catch (const std::bad_alloc &) {
            return false;
        }
        if (!Insert(chunk)) {
            m_lent.erase(std::lower_bound(m_lent.begin(), m_lent.end(), chunk, std::less<const char *>()));
            return false;
        }
        return true;
    }
    // Makes a lent chunk the pool's; false when the pool does not have it
    // (never lent, or lent before the pool was released or moved away):
    // the lender unmaps it then.
    bool Own(char *chunk)
    {
        auto it = std::lower_bound(m_lent.begin(), m_lent.end(), chunk, std::less<const char *>());
        if (it == m_lent.end() || *it != chunk)
            return false;
        m_lent.erase(it);
        return true;
    }

    // A chunk of kChunkBytes mapped for the pool; null when memory runs out.
    static char *MapChunk()
    {
        // Mapped rather than taken from the heap: a page costs nothing until a
        // piece of it is used, and clearing the model gives every page back
        // to the system at once instead of leaving it in the heap's free lists.
        void *mapped = ::mmap(nullptr, kChunkBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return mapped == MAP_FAILED ? nullptr : static_cast<char *>(mapped);
    }
    static void UnmapChunk(char *chunk) { ::munmap(chunk, kChunkBytes); }

    // Gives every chunk back (a lent one is only forgotten); every piece
    // handed out is gone.
    void Release()
    {
        for (char *chunk : m_chunks)
            if (!std::binary_search(m_lent.begin(), m_lent.end(), chunk, std::less<const char *>()))
                UnmapChunk(chunk);
        m_chunks.clear();
        m_lent.clear();
        m_lastHit.store(nullptr, std::memory_order_relaxed);
        m_at = m_end = nullptr;
        m_used = 0;
    }

    bool IsEmpty() const { return m_chunks.empty(); }
    // Bytes handed out, and bytes the chunks take.
    size_t UsedBytes() const { return m_used; }
    size_t ChunkBytes() const { return m_chunks.size() * kChunkBytes; }

private:
    static bool Within(const char *c, const char *chunk)
    {
        return !std::less<const char *>()(c, chunk) && std::less<const char *>()(c, chunk + kChunkBytes);
    }

    bool Insert(char *chunk)
    {
        try {
            m_chunks.insert(std::upper_bound(m_chunks.begin(), m_chunks.end(), chunk, std::less<const char *>()),
                            chunk);
        } catch (const std::bad_alloc &) {
            return false;
        }
        return true;
    }

    bool NewChunk()
    {
        char *chunk = MapChunk();
        if (!chunk)
            return false;
        if (!Insert(chunk)) {
            UnmapChunk(chunk);
            return false;
        }
        m_at = chunk;
        m_end = chunk + kChunkBytes;
        return true;
    }

    std::vector<char *> m_chunks; // sorted by address, the lent ones too
    std::vector<char *> m_lent;   // sorted by address
    // Read and written by Holds(), which may run in any thread.
    mutable std::atomic<const char *> m_lastHit{nullptr};
    char *m_at = nullptr;         // the free rest of the newest chunk
    char *m_end = nullptr;
    size_t m_used = 0;
};
