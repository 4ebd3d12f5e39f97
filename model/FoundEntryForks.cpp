// The packed forks block of an HFS+ file entry (FoundEntry.h): the 42-bit
// mask of the non-zero words of the 168 bytes, then those words as they lie
// in the 168 bytes.
#include "model/FoundEntry.h"

#include <cstring>
#include <new>

namespace {

constexpr size_t kWordBytes = 4;

bool WordSet(const quint8 *mask, size_t word)
{
    return (mask[word / 8] >> (word % 8)) & 1u;
}

bool WordZero(const quint8 *raw, size_t word)
{
    static const quint8 zero[kWordBytes] = {};
    return std::memcmp(raw + word * kWordBytes, zero, kWordBytes) == 0;
}

size_t SetWords(const quint8 *mask)
{
    size_t count = 0;
    for (size_t i = 0; i < FoundEntryForks::kMaskBytes; ++i)
        count += size_t(__builtin_popcount(mask[i]));
    return count;
}

} // namespace

size_t FoundEntryForks::PackedBytesOf(const quint8 raw[kBytes]) noexcept
{
    size_t words = 0;
    for (size_t w = 0; w < kWords; ++w)
        words += WordZero(raw, w) ? 0 : 1;
    return kMaskBytes + words * kWordBytes;
}

FoundEntryForks *FoundEntryForks::PackAt(void *memory, const quint8 raw[kBytes]) noexcept
{
    auto *block = new (memory) FoundEntryForks;
    std::memset(block->m_mask, 0, kMaskBytes);
    auto *at = static_cast<quint8 *>(memory) + kMaskBytes;
    for (size_t w = 0; w < kWords; ++w) {
        if (WordZero(raw, w))
            continue;
        block->m_mask[w / 8] |= quint8(1u << (w % 8));
        std::memcpy(at, raw + w * kWordBytes, kWordBytes);
        at += kWordBytes;
    }
    return block;
}

FoundEntryForks *FoundEntryForks::Pack(const quint8 raw[kBytes]) noexcept
{
    void *memory = ::operator new(PackedBytesOf(raw), std::nothrow);
    return memory ? PackAt(memory, raw) : nullptr;
}

void FoundEntryForks::Unpack(quint8 raw[kBytes]) const noexcept
{
    const auto *at = reinterpret_cast<const quint8 *>(this) + kMaskBytes;
    for (size_t w = 0; w < kWords; ++w) {
        if (WordSet(m_mask, w)) {
            std::memcpy(raw + w * kWordBytes, at, kWordBytes);
            at += kWordBytes;
        } else {
            std::memset(raw + w * kWordBytes, 0, kWordBytes);
        }
    }
}

size_t FoundEntryForks::PackedBytes() const noexcept
{
    return kMaskBytes + SetWords(m_mask) * kWordBytes;
}

FoundEntryForks *FoundEntryForks::CopyAt(void *memory) const noexcept
{
    const size_t bytes = PackedBytes();
    auto *block = new (memory) FoundEntryForks;
    std::memcpy(memory, this, bytes);
    return block;
}

FoundEntryForks *FoundEntryForks::Clone() const noexcept
{
    void *memory = ::operator new(PackedBytes(), std::nothrow);
    return memory ? CopyAt(memory) : nullptr;
}
