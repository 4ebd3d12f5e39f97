/*
 * Answers small reads out of one buffered fill, and keeps a thread-local pointer to the innermost
 * live object. The constructor saves the previous pointer and the destructor restores it, so
 * nested objects must end in reverse order on their own thread.
 */
#include "fs/common/SequentialReads.h"

#include <cstring>
#include <new>

namespace {
thread_local SequentialReads *current = nullptr;
} // namespace

SequentialReads::SequentialReads() : m_outer(current)
{
    current = this;
}

SequentialReads::~SequentialReads()
{
    current = m_outer;
}

SequentialReads *SequentialReads::Current()
{
    return current;
}

bool SequentialReads::Read(const std::shared_ptr<platform::RawDevice> &file, qint64 offset, void *buffer,
                           quint32 bytes)
{
    if (!file || bytes == 0 || bytes > kSmallRead || offset < 0)
        return false;
    // Taking `bytes` from m_valid keeps the whole piece inside the window: with 262144 valid
    // bytes, a 4096-byte read fits at distance 258048 but not at 258049.
    if (file == m_file && offset >= m_start && offset - m_start <= m_valid - qint64(bytes)) {
        std::memcpy(buffer, m_data.data() + (offset - m_start), bytes);
        m_next = offset + bytes;
        return true;
    }
    const bool follows = file == m_file && m_next >= 0 && offset >= m_next && offset - m_next <= kGapBytes;
    m_file = file;
    // Emptied before the fill, since a failed ReadAt may leave m_data partly overwritten. m_next
    // advances even when false is returned, so the next read can still count as following.
    m_valid = 0;
    m_next = offset + bytes;
    if (!follows)
        return false;
    const qint64 size = file->Size();
    if (size < 0 || offset > size - qint64(bytes))
        return false;
    const qint64 want = qMin(kWindowBytes, size - offset);
    try {
        if (m_data.size() < size_t(kWindowBytes))
            m_data.resize(size_t(kWindowBytes));
    } catch (const std::bad_alloc &) {
        return false;
    }
    if (file->ReadAt(offset, m_data.data(), want) != want)
        return false;
    m_start = offset;
    m_valid = want;
    std::memcpy(buffer, m_data.data(), bytes);
    return true;
}
