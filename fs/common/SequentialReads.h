// A window of read-ahead for a thread that reads many small pieces of an
// image file one after another, as a saving run of small files does (each
// file's few blocks lie just after the last one's on a volume written in
// one go). While a SequentialReads lives on a thread, that thread's small
// reads of a plain image file (ImageSourceReader, no BitLocker or forensic
// image in between) are served from the window: a read that starts where
// the last one ended, or a little after it, fills the window from there in
// one read of the file; the next ones are copied out of it. A read that
// follows no other reads the file itself, as without a window, so files
// that lie apart cost no more than before. The window never reads past the
// file's end, and a failed fill leaves the read to the file as before.
#pragma once

#include "platform/RawDevice.h"

#include <QtGlobal>

#include <memory>
#include <vector>

class SequentialReads
{
public:
    SequentialReads();
    ~SequentialReads();
    SequentialReads(const SequentialReads &) = delete;
    SequentialReads &operator=(const SequentialReads &) = delete;

    // The window of this thread; null when none lives here.
    static SequentialReads *Current();
    // The `bytes` at `offset` of `file` into `buffer` from the window; false
    // when the caller must read them itself.
    bool Read(const std::shared_ptr<platform::RawDevice> &file, qint64 offset, void *buffer, quint32 bytes);

    // Reads larger than this go to the file at once.
    static constexpr quint32 kSmallRead = 64 * 1024;
    // How much one fill reads, and how far past the last read's end a read
    // may start and still count as following it.
    static constexpr qint64 kWindowBytes = 256 * 1024;
    static constexpr qint64 kGapBytes = 64 * 1024;

private:
    SequentialReads *m_outer = nullptr;
    std::shared_ptr<platform::RawDevice> m_file; // held: its address names it
    std::vector<quint8> m_data;
    qint64 m_start = 0;
    qint64 m_valid = 0;
    qint64 m_next = -1; // where the last read ended
};
