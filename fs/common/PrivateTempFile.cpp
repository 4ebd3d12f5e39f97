/*
 * Keeps scratch bytes in a nameless file that is first written through a descriptor and then read
 * through a mapping. The calls go Create, Append, MapForReading; once a mapping exists Append
 * refuses, and Close drops both and leaves the object ready for another Create.
 */
#include "fs/common/PrivateTempFile.h"

#include "platform/PrivateTempFolder.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

PrivateTempFile::~PrivateTempFile()
{
    Close();
}

void PrivateTempFile::Close()
{
    if (m_map)
        ::munmap(m_map, size_t(m_size));
    m_map = nullptr;
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_size = 0;
}

bool PrivateTempFile::Create()
{
    Close();
    const QString folder = platform::PrivateTempFolder();
    if (folder.isEmpty())
        return false;
    // mkstemp replaces the X's in this buffer, so it must be writable, and the unlink needs the
    // resulting name.
    QByteArray pattern = QFile::encodeName(folder) + "/scratch-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return false;
    ::fchmod(fd, 0600);
    ::unlink(pattern.constData());
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    m_fd = fd;
    return true;
}

bool PrivateTempFile::Append(const void *data, qsizetype bytes)
{
    if (m_fd < 0 || m_map || bytes < 0)
        return false;
    const char *p = static_cast<const char *>(data);
    qsizetype left = bytes;
    // write may take fewer bytes than asked or be interrupted by a signal, so the loop goes on
    // from the first unwritten byte.
    while (left > 0) {
        const ssize_t n = ::write(m_fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= n;
    }
    m_size += quint64(bytes);
    return true;
}

bool PrivateTempFile::MapForReading()
{
    if (m_fd < 0)
        return false;
    if (m_map)
        return true;
    // mmap rejects a zero length, so an empty file counts as success.
    if (m_size == 0)
        return true; // nothing to map; Data() stays null
    void *map = ::mmap(nullptr, size_t(m_size), PROT_READ, MAP_SHARED, m_fd, 0);
    if (map == MAP_FAILED)
        return false;
    m_map = static_cast<quint8 *>(map);
    return true;
}
