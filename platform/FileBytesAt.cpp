/*
 * Each call opens the file, works on its own descriptor and closes it again. Reads use pread with
 * an explicit offset and loop until the count is met, the file ends or an error stops them.
 */
#include "platform/FileBytesAt.h"

#include <QFile>

#include <cerrno>
#include <limits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

int OpenReadOnly(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    int fd;
    do
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    while (fd < 0 && errno == EINTR);
    return fd;
}

} // namespace

qint64 ReadFileBytesAt(const QString &path, quint64 offset, void *buffer, quint32 count)
{
    // An offset that off_t cannot hold counts as past the end, so it gives 0 bytes rather than an
    // error.
    if (offset > quint64(std::numeric_limits<off_t>::max()))
        return 0;
    const int fd = OpenReadOnly(path);
    if (fd < 0)
        return -1;
    qint64 done = 0;
    auto *out = static_cast<char *>(buffer);
    while (done < qint64(count)) {
        const ssize_t n = ::pread(fd, out + done, size_t(count - quint32(done)), off_t(offset + quint64(done)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // An error after some bytes have arrived still returns their number; -1 means that
            // nothing was read.
            if (done == 0)
                done = -1;
            break;
        }
        if (n == 0)
            break;
        done += n;
    }
    ::close(fd);
    return done;
}

qint64 FileSizeAt(const QString &path)
{
    const int fd = OpenReadOnly(path);
    if (fd < 0)
        return -1;
    struct stat st;
    const bool ok = ::fstat(fd, &st) == 0;
    ::close(fd);
    return ok ? qint64(st.st_size) : -1;
}

} // namespace platform
