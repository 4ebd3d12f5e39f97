#include "platform/RawDevice.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

// cachestat(2) (Linux 6.5), the same number on every architecture.
#ifndef __NR_cachestat
#define __NR_cachestat 451
#endif

namespace platform {

namespace {

// The whole disk a block device belongs to: sysfs lists a partition under
// its disk, and only partitions have a "partition" attribute.
quint64 WholeDiskOf(dev_t rdev)
{
    const QString node = QStringLiteral("/sys/dev/block/%1:%2").arg(major(rdev)).arg(minor(rdev));
    if (!QFileInfo::exists(node + QStringLiteral("/partition")))
        return quint64(rdev);
    QFile parent(QFileInfo(node).canonicalFilePath() + QStringLiteral("/../dev"));
    if (!parent.open(QIODevice::ReadOnly))
        return quint64(rdev);
    const QList<QByteArray> parts = parent.readAll().trimmed().split(':');
    bool okMajor = false, okMinor = false;
    if (parts.size() == 2) {
        const unsigned ma = parts[0].toUInt(&okMajor);
        const unsigned mi = parts[1].toUInt(&okMinor);
        if (okMajor && okMinor)
            return quint64(makedev(ma, mi));
    }
    return quint64(rdev);
}

StorageIdentity IdentityOfStat(const struct stat &st)
{
    StorageIdentity id;
    id.valid = true;
    if (S_ISBLK(st.st_mode)) {
        id.blockDevice = true;
        id.rdev = quint64(st.st_rdev);
        id.wholeDisk = WholeDiskOf(st.st_rdev);
    } else {
        id.device = quint64(st.st_dev);
        id.inode = quint64(st.st_ino);
    }
    return id;
}

// Reads and hints of at least this much first ask whether they start in a hole.
constexpr qint64 kHoleReadBytes = 64 * 1024;

// How many of the bytes from offset (at most bytes) lie in a hole of a sparse
// regular file; 0 where the offset holds data, at or past the end, for a file
// with every block allocated, or when the system cannot say. The descriptor's
// position is left where it was.
qint64 HoleBytesAt(int fd, qint64 offset, qint64 bytes)
{
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || offset >= qint64(st.st_size))
        return 0;
    if (qint64(st.st_blocks) * 512 >= qint64(st.st_size))
        return 0;
    const int saved = errno;
    const off_t here = ::lseek(fd, 0, SEEK_CUR);
    if (here < 0) {
        errno = saved;
        return 0;
    }
    const off_t data = ::lseek(fd, off_t(offset), SEEK_DATA);
    qint64 holeEnd = 0;
    if (data >= 0)
        holeEnd = qint64(data);
    else if (errno == ENXIO)
        holeEnd = qint64(st.st_size); // no data from here to the end
    ::lseek(fd, here, SEEK_SET);
    errno = saved;
    if (holeEnd <= offset)
        return 0;
    return std::min({holeEnd - offset, bytes, qint64(st.st_size) - offset});
}

} // namespace

bool StorageIdentity::Overlaps(const StorageIdentity &other) const
{
    if (!valid || !other.valid || blockDevice != other.blockDevice)
        return false;
    if (!blockDevice)
        return device == other.device && inode == other.inode;
    if (rdev == other.rdev)
        return true;
    // A disk and one of its partitions share blocks; two partitions of one
    // disk do not.
    return rdev == other.wholeDisk || other.rdev == wholeDisk;
}

bool StorageIdentity::Same(const StorageIdentity &other) const
{
    if (!valid || !other.valid || blockDevice != other.blockDevice)
        return false;
    return blockDevice ? rdev == other.rdev : device == other.device && inode == other.inode;
}

StorageIdentity IdentityOfPath(const QString &path)
{
    struct stat st;
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return IdentityOfStat(st);
}

StorageIdentity IdentityOfBlockDevice(quint64 rdev)
{
    struct stat st {};
    st.st_mode = S_IFBLK;
    st.st_rdev = dev_t(rdev);
    return IdentityOfStat(st);
}

RawDevice::~RawDevice()
{
    Close();
}

RawDevice::RawDevice(RawDevice &&other) noexcept
    : m_fd(other.m_fd), m_writable(other.m_writable), m_direct(other.m_direct),
      m_openError(other.m_openError)
{
    other.m_fd = -1;
    other.m_writable = false;
    other.m_direct = false;
}

RawDevice &RawDevice::operator=(RawDevice &&other) noexcept
{
    if (this != &other) {
        Close();
        m_fd = other.m_fd;
        m_writable = other.m_writable;
        m_direct = other.m_direct;
        m_openError = other.m_openError;
        other.m_fd = -1;
        other.m_writable = false;
        other.m_direct = false;
    }
    return *this;
}

RawDevice RawDevice::Open(const QString &path, Access access, Caching caching, Sharing sharing)
{
    RawDevice device;
    if (path.isEmpty()) {
        device.m_openError = ENOENT;
        return device;
    }
    int flags = O_CLOEXEC;
    switch (access) {
    case Access::ReadOnly:
        flags |= O_RDONLY;
        break;
    case Access::ReadWrite:
        flags |= O_RDWR;
        break;
    case Access::WriteOnly:
        flags |= O_WRONLY;
        break;
    }
    if (sharing == Sharing::Exclusive) {
        // O_EXCL without O_CREAT means "exclusive" only for block devices;
        // on a file it is undefined, so it is asked for only there.
        struct stat st;
        if (::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISBLK(st.st_mode))
            flags |= O_EXCL;
    }
    const QByteArray name = QFile::encodeName(path);
    int fd;
    do {
        fd = ::open(name.constData(), flags);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        device.m_openError = errno;
        return device;
    }
    device.m_fd = fd;
    device.m_writable = access != Access::ReadOnly;
    if (caching == Caching::Direct) {
        // Only block devices: a file system under an image file may refuse
        // O_DIRECT or want other alignments, and its cache hides no medium.
        struct stat st;
        if (::fstat(fd, &st) == 0 && S_ISBLK(st.st_mode)) {
            const int status = ::fcntl(fd, F_GETFL);
            device.m_direct = status >= 0 && ::fcntl(fd, F_SETFL, status | O_DIRECT) == 0;
        }
    }
    return device;
}

void RawDevice::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_writable = false;
    m_direct = false;
}

bool RawDevice::ReadAheadHint(qint64 offset, qint64 bytes) const
{
    if (m_fd < 0 || m_direct || offset < 0 || bytes <= 0)
        return false;
    // The reads skip a hole, so its pages of zeros are not asked for.
    if (bytes >= kHoleReadBytes) {
        const qint64 hole = HoleBytesAt(m_fd, offset, bytes);
        if (hole >= bytes)
            return true;
        offset += hole;
        bytes -= hole;
    }
    return posix_fadvise(m_fd, off_t(offset), off_t(bytes), POSIX_FADV_WILLNEED) == 0;
}

qint64 RawDevice::ReadIntoCache(qint64 offset, qint64 bytes) const
{
    if (m_fd < 0 || m_direct || offset < 0 || bytes < 0) {
        errno = EBADF;
        return -1;
    }
    static const int sink = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (sink < 0) {
        errno = ENOSYS;
        return -1;
    }
    off_t at = off_t(offset);
    qint64 done = 0;
    while (done < bytes) {
        const ssize_t n = ::sendfile(sink, m_fd, &at, size_t(bytes - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return done ? done : -1;
        }
        if (n == 0)
            break; // end of the data
        done += n;
    }
    return done;
}

qint64 RawDevice::HoleBytes(qint64 offset, qint64 bytes) const
{
    if (m_fd < 0 || offset < 0 || bytes <= 0)
        return 0;
    return HoleBytesAt(m_fd, offset, bytes);
}

bool RawDevice::IsCached(qint64 offset, qint64 bytes) const
{
    if (m_fd < 0 || m_direct || offset < 0 || bytes <= 0)
        return false;
    struct
    {
        quint64 offset;
        quint64 length;
    } range{quint64(offset), quint64(bytes)};
    struct
    {
        quint64 cached;
        quint64 dirty;
        quint64 writeback;
        quint64 evicted;
        quint64 recentlyEvicted;
    } state{};
    if (::syscall(__NR_cachestat, m_fd, &range, &state, 0) != 0)
        return false;
    // Pages, counted in the page size.
    const quint64 page = quint64(::sysconf(_SC_PAGESIZE));
    const quint64 first = quint64(offset) / page;
    const quint64 last = (quint64(offset) + quint64(bytes) - 1) / page;
    return state.cached >= last - first + 1;
}

qint64 RawDevice::ReadAt(qint64 offset, void *buffer, qint64 bytes) const
{
    if (m_fd < 0 || offset < 0 || bytes < 0) {
        errno = EBADF;
        return -1;
    }
    auto *out = static_cast<char *>(buffer);
    qint64 done = 0;
    bool askHoles = !m_direct;
    while (done < bytes) {
        // A hole of a sparse image file reads as zeros: written here instead
        // of through the page cache, which would fill and copy a page of zeros
        // for every 4 KiB of it.
        if (askHoles && bytes - done >= kHoleReadBytes) {
            const qint64 hole = HoleBytesAt(m_fd, offset + done, bytes - done);
            if (hole > 0) {
                std::memset(out + done, 0, size_t(hole));
                done += hole;
                continue;
            }
            askHoles = false;
        }
        const ssize_t n = ::pread(m_fd, out + done, size_t(bytes - done), off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break; // end of the data
        done += n;
    }
    return done;
}

qint64 RawDevice::WriteAt(qint64 offset, const void *buffer, qint64 bytes) const
{
    if (m_fd < 0 || offset < 0 || bytes < 0) {
        errno = EBADF;
        return -1;
    }
    const auto *in = static_cast<const char *>(buffer);
    qint64 done = 0;
    while (done < bytes) {
        const ssize_t n = ::pwrite(m_fd, in + done, size_t(bytes - done), off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0) {
            errno = ENOSPC;
            return -1;
        }
        done += n;
    }
    return done;
}

qint64 RawDevice::Read(void *buffer, qint64 bytes) const
{
    if (m_fd < 0 || bytes < 0) {
        errno = EBADF;
        return -1;
    }
    auto *out = static_cast<char *>(buffer);
    qint64 done = 0;
    while (done < bytes) {
        const ssize_t n = ::read(m_fd, out + done, size_t(bytes - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

bool RawDevice::FlushToMedium() const
{
    if (m_fd < 0) {
        errno = EBADF;
        return false;
    }
    int rc;
    do {
        rc = ::fdatasync(m_fd);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

qint64 RawDevice::Size() const
{
    struct stat st;
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return -1;
    if (S_ISBLK(st.st_mode)) {
        quint64 size = 0;
        if (::ioctl(m_fd, BLKGETSIZE64, &size) != 0)
            return -1;
        return qint64(size);
    }
    return S_ISREG(st.st_mode) ? qint64(st.st_size) : -1;
}

quint32 RawDevice::LogicalSectorSize() const
{
    int size = 0;
    if (m_fd < 0 || ::ioctl(m_fd, BLKSSZGET, &size) != 0 || size <= 0)
        return 0;
    return quint32(size);
}

quint32 RawDevice::PhysicalSectorSize() const
{
    unsigned int size = 0;
    if (m_fd < 0 || ::ioctl(m_fd, BLKPBSZGET, &size) != 0)
        return 0;
    return size;
}

StorageIdentity RawDevice::Identity() const
{
    struct stat st;
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return {};
    return IdentityOfStat(st);
}

} // namespace platform
