#include "platform/FileWriteBack.h"

#include <QByteArray>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The largest alignment a direct write is allowed to need: the writers'
// blocks are page aligned.
constexpr quint64 kMostAlignment = 4096;

} // namespace

void StartWriteBack(int handle, qint64 offset, qint64 bytes)
{
#ifdef SYNC_FILE_RANGE_WRITE
    if (handle >= 0 && offset >= 0 && bytes > 0)
        ::sync_file_range(handle, off64_t(offset), off64_t(bytes), SYNC_FILE_RANGE_WRITE);
#else
    Q_UNUSED(handle);
    Q_UNUSED(offset);
    Q_UNUSED(bytes);
#endif
}

bool WriteAllAt(int handle, const void *data, qint64 bytes, qint64 offset, int *error)
{
    const auto fail = [error](int value) {
        if (error)
            *error = value;
        return false;
    };
    const char *at = static_cast<const char *>(data);
    while (bytes > 0) {
        const size_t chunk = size_t(std::min<qint64>(bytes, qint64(1) << 30));
        const ssize_t n = offset < 0 ? ::write(handle, at, chunk) : ::pwrite(handle, at, chunk, off_t(offset));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        if (n == 0)
            return fail(EIO);
        at += n;
        bytes -= n;
        if (offset >= 0)
            offset += n;
    }
    return true;
}

DirectFileWrites::DirectFileWrites(int handle)
{
#if defined(__linux__) && defined(O_DIRECT)
    if (handle < 0)
        return;
    // The file's own open description may not be changed under its owner:
    // a handle of its own, through the handle's name in /proc.
    const QByteArray path = "/proc/self/fd/" + QByteArray::number(handle);
    m_handle = ::open(path.constData(), O_WRONLY | O_DIRECT | O_CLOEXEC);
    if (m_handle < 0)
        return;
    struct stat own {}, reopened {};
    if (::fstat(handle, &own) != 0 || ::fstat(m_handle, &reopened) != 0 || own.st_dev != reopened.st_dev
        || own.st_ino != reopened.st_ino) {
        Close();
        return;
    }
#ifdef STATX_DIOALIGN
    struct statx sx {};
    if (::statx(m_handle, "", AT_EMPTY_PATH, STATX_DIOALIGN, &sx) == 0 && (sx.stx_mask & STATX_DIOALIGN)) {
        if (sx.stx_dio_offset_align == 0) {
            Close(); // the system says this file takes no direct writes
            return;
        }
        m_alignment = qMax<quint64>(sx.stx_dio_offset_align, sx.stx_dio_mem_align);
    }
#endif
    if (m_alignment > kMostAlignment || (m_alignment & (m_alignment - 1)))
        Close();
#else
    Q_UNUSED(handle);
#endif
}

DirectFileWrites::~DirectFileWrites()
{
    Close();
}

void DirectFileWrites::Close()
{
    if (m_handle >= 0)
        ::close(m_handle);
    m_handle = -1;
}

DirectFileWrites::Result DirectFileWrites::WriteAt(const void *data, qint64 bytes, qint64 offset, qint64 *written)
{
    *written = 0;
    if (m_handle < 0)
        return Result::Refused;
    const char *at = static_cast<const char *>(data);
    while (bytes > 0) {
        const ssize_t n = ::pwrite(m_handle, at, size_t(bytes), off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EINVAL && *written == 0)
            return Result::Refused;
        if (n <= 0)
            return Result::Failed;
        *written += n;
        // A short write that leaves the rest off the alignment (at a size
        // limit, on a full disk) ends here.
        if (quint64(n) % m_alignment && n < bytes)
            return Result::Failed;
        at += n;
        bytes -= n;
        offset += n;
    }
    return Result::Written;
}

} // namespace platform
