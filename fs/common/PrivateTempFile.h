// A private scratch file of the running process: created with mkstemp in the
// process's private temporary folder (platform::PrivateTempFolder) and
// unlinked at once, so that it disappears when it is closed, at the reset
// that closes it, and at exit (even an abnormal one).
#pragma once

#include <QtGlobal>

class PrivateTempFile
{
public:
    PrivateTempFile() = default;
    ~PrivateTempFile();
    PrivateTempFile(const PrivateTempFile &) = delete;
    PrivateTempFile &operator=(const PrivateTempFile &) = delete;

    // A new empty file (a previous one is closed first); false when it
    // cannot be made.
    bool Create();
    bool IsOpen() const { return m_fd >= 0; }
    void Close();

    // Appends bytes while writing; false on a write error.
    bool Append(const void *data, qsizetype bytes);
    // Ends writing and maps the whole file read-only; false when that fails.
    bool MapForReading();
    const quint8 *Data() const { return m_map; }
    quint64 Size() const { return m_size; }

private:
    int m_fd = -1;
    quint8 *m_map = nullptr;
    quint64 m_size = 0;
};
