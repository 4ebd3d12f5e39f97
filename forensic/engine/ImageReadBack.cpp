#include "forensic/engine/ImageReadBack.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Direct reads take offsets, lengths and buffers aligned to the device's
// logical sector; 4 KiB serves every disk.
constexpr qint64 kAlignment = 4096;

// pread(2) until `bytes` are read, the end is met or it fails.
qint64 ReadFully(int fd, char *out, qint64 bytes, qint64 offset)
{
    qint64 done = 0;
    while (done < bytes) {
        const ssize_t got = ::pread(fd, out + done, size_t(bytes - done), off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

// Whether every page of the range is in the page cache (mincore of a
// mapping of it); false when it cannot be told.
bool RangeCached(int fd, qint64 offset, qint64 bytes)
{
    const long page = ::sysconf(_SC_PAGESIZE);
    if (page <= 0 || bytes <= 0)
        return false;
    const qint64 first = offset / page * page;
    const qint64 length = offset + bytes - first;
    void *map = ::mmap(nullptr, size_t(length), PROT_READ, MAP_SHARED, fd, off_t(first));
    if (map == MAP_FAILED)
        return false;
    std::vector<unsigned char> resident(size_t((length + page - 1) / page), 0);
    bool cached = ::mincore(map, size_t(length), resident.data()) == 0;
    for (unsigned char r : resident)
        cached = cached && (r & 1);
    ::munmap(map, size_t(length));
    return cached;
}

} // namespace

ImageReadBack::~ImageReadBack()
{
    Close();
    std::free(m_aligned);
}

void ImageReadBack::Close()
{
    if (m_direct >= 0)
        ::close(m_direct);
    if (m_plain >= 0)
        ::close(m_plain);
    m_direct = m_plain = -1;
    m_path.clear();
}

void ImageReadBack::Reset()
{
    Close();
    m_directRefused = false;
    m_used = Method::None;
}

void ImageReadBack::Note(Method method)
{
    if (int(method) > int(m_used))
        m_used = method;
}

bool ImageReadBack::OpenFor(const QString &path)
{
    if (path == m_path && (m_direct >= 0 || m_plain >= 0))
        return true;
    Close();
    const QByteArray name = QFile::encodeName(path);
    m_plain = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (m_plain < 0)
        return false;
    if (!m_directRefused)
        m_direct = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_DIRECT);
    m_path = path;
    return true;
}

bool ImageReadBack::ReadDirect(qint64 offset, char *out, qint64 bytes)
{
    errno = 0;
    const qint64 start = offset / kAlignment * kAlignment;
    const qint64 end = (offset + bytes + kAlignment - 1) / kAlignment * kAlignment;
    if (end - start > m_alignedBytes) {
        std::free(m_aligned);
        m_aligned = nullptr;
        m_alignedBytes = 0;
        if (::posix_memalign(&m_aligned, size_t(kAlignment), size_t(end - start)) != 0)
            return false;
        m_alignedBytes = end - start;
    }
    // The last sector of the file may be short: a direct read ends there.
    const qint64 got = ReadFully(m_direct, static_cast<char *>(m_aligned), end - start, start);
    if (got < offset + bytes - start)
        return false;
    std::memcpy(out, static_cast<char *>(m_aligned) + (offset - start), size_t(bytes));
    return true;
}

bool ImageReadBack::ReadDropped(int writer, qint64 offset, char *out, qint64 bytes)
{
    // Clean pages can be dropped; the written ones are made clean first.
    if (::fdatasync(writer) != 0)
        return false;
    ::posix_fadvise(m_plain, off_t(offset), off_t(bytes), POSIX_FADV_DONTNEED);
    Note(RangeCached(m_plain, offset, bytes) ? Method::Cached : Method::Dropped);
    return ReadFully(m_plain, out, bytes, offset) == bytes;
}

bool ImageReadBack::Read(const QString &path, int writer, qint64 offset, char *out, qint64 bytes)
{
    if (bytes <= 0)
        return bytes == 0;
    if (offset < 0 || writer < 0 || !OpenFor(path))
        return false;
    if (m_direct >= 0) {
        if (ReadDirect(offset, out, bytes)) {
            Note(Method::Direct);
            return true;
        }
        // The file system takes no direct reads of this kind (EINVAL): the
        // rest of the case is read back the other way.
        if (errno != EINVAL)
            return false;
        ::close(m_direct);
        m_direct = -1;
        m_directRefused = true;
    }
    return ReadDropped(writer, offset, out, bytes);
}
