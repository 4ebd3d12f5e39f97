// The verification's read of an image file the case job has just written:
// from the medium, not from the system's page cache that still holds what
// was written (a read from there proves nothing about the disk). A second
// descriptor of the file reads with O_DIRECT (the kernel first writes the
// range's dirty pages out, then reads the disk); a file system that refuses
// direct reads gets the range synced (fdatasync) and dropped from the cache
// (posix_fadvise POSIX_FADV_DONTNEED), then read; where pages stay cached
// even so, the read is what the cache holds, and the method says so.
#pragma once

#include <QString>
#include <QtGlobal>

#include <vector>

class ImageReadBack
{
public:
    // How the bytes were read back, from the strongest to the weakest.
    enum class Method { None, Direct, Dropped, Cached };

    ImageReadBack() = default;
    ~ImageReadBack();
    ImageReadBack(const ImageReadBack &) = delete;
    ImageReadBack &operator=(const ImageReadBack &) = delete;

    // Reads `bytes` at `offset` of the file `path`, which the writer's
    // descriptor `writer` has written; false when they cannot be read.
    bool Read(const QString &path, int writer, qint64 offset, char *out, qint64 bytes);
    // The descriptor of the file read last is closed (before the writer
    // goes on with the next file of a set).
    void Close();
    // Closed, and no method used: for the next case.
    void Reset();
    // The weakest method any read so far used (None before the first).
    Method Used() const { return m_used; }

private:
    bool OpenFor(const QString &path);
    bool ReadDirect(qint64 offset, char *out, qint64 bytes);
    bool ReadDropped(int writer, qint64 offset, char *out, qint64 bytes);
    void Note(Method method);

    QString m_path;
    int m_direct = -1; // the file with O_DIRECT; -1: refused
    int m_plain = -1;
    bool m_directRefused = false;
    Method m_used = Method::None;
    void *m_aligned = nullptr;
    qint64 m_alignedBytes = 0;
};
