// Early write-back of a file being written: the data written so far is
// handed to the disk while the writer goes on, so that the sync that ends
// the file finds little left to do instead of all of it. Large blocks of a
// file written once may also go to the disk past the system's cache.
#pragma once

#include <QtGlobal>

namespace platform {

// Asks the system to start writing `bytes` at `offset` of the open file
// `handle` to its disk, without waiting for it; nothing where the system
// has no such request. Never a sync: the caller still syncs at the end.
void StartWriteBack(int handle, qint64 offset, qint64 bytes);

// Writes every byte to the open file `handle`, looping over short writes
// and interruptions: at `offset` when it is not negative (the file position
// left alone), else at the file position. False when the file refused some
// of them, the system's reason in `*error` (when given).
bool WriteAllAt(int handle, const void *data, qint64 bytes, qint64 offset, int *error = nullptr);

// A second handle on an open file whose writes go to the disk without
// passing through the system's cache: the file's pages are neither made nor
// kept in memory, which for a file of gigabytes written once costs more than
// the writing itself. Offsets, lengths and the data's address must be
// multiples of Alignment(). Where the file's system takes no such writes
// (a file in memory, no /proc), the handle is not open and the caller
// writes through its own handle.
class DirectFileWrites
{
public:
    enum class Result {
        Written,
        Refused, // this file takes no such write: nothing that matters was written
        Failed,  // stopped after `*written` bytes (no space, a limit, a fault)
    };

    explicit DirectFileWrites(int handle);
    ~DirectFileWrites();
    DirectFileWrites(const DirectFileWrites &) = delete;
    DirectFileWrites &operator=(const DirectFileWrites &) = delete;

    bool IsOpen() const { return m_handle >= 0; }
    quint64 Alignment() const { return m_alignment; }
    // On Failed the caller writes the rest through its own handle, which
    // says why it cannot (or takes it).
    Result WriteAt(const void *data, qint64 bytes, qint64 offset, qint64 *written);
    void Close();

private:
    int m_handle = -1;
    quint64 m_alignment = 4096;
};

} // namespace platform
