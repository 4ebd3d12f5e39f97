/*
 * Wraps file and folder descriptors for writing recovered files, and works out whether a
 * destination shares storage with the source. Each folder call that takes a name encodes it,
 * refuses anything but a plain component and hands it to the system relative to the open folder.
 * Failures come back as a closed object, an empty value or false, with errno passed on where the
 * call has an error argument. The functions at the end work on paths instead, so they also answer
 * for a destination that does not exist yet.
 */
#include "platform/TargetFiles.h"

#include "platform/FileWriteBack.h"
#include "platform/RawDevice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <utility>

namespace platform {

namespace {

void SetError(int *error, int value)
{
    if (error)
        *error = value;
}

// A component is one name: never empty, ".", ".." or holding "/" or NUL.
// The saving engine cleans names before they get here; this is the last guard.
bool IsPlainComponent(const QByteArray &name)
{
    // The comparison with ".." and the search for '/' keep a relative call inside its folder; a
    // NUL would cut the name short at the C call, so another entry than the one asked for would be
    // touched.
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') && !name.contains('\0');
}

} // namespace

QByteArray EncodeComponent(const QString &name)
{
    return name.toUtf8();
}

// --- TargetFile ---------------------------------------------------------------------

TargetFile::~TargetFile()
{
    Close();
}

TargetFile::TargetFile(TargetFile &&other) noexcept : m_fd(other.m_fd)
{
    // The source must forget the descriptor, or both destructors would close the same number,
    // which may by then belong to another file.
    other.m_fd = -1;
}

TargetFile &TargetFile::operator=(TargetFile &&other) noexcept
{
    // Without this test a self-assignment would close the file and then copy -1 back.
    if (this != &other) {
        Close();
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

bool TargetFile::WriteAll(const void *data, qint64 bytes, int *error)
{
    // The -1 stands where the other overload passes an offset: the data goes to the current file
    // position.
    return platform::WriteAllAt(m_fd, data, bytes, -1, error);
}

bool TargetFile::WriteAllAt(qint64 offset, const void *data, qint64 bytes, int *error)
{
    // A negative offset must not reach the shared helper, where WriteAll uses -1 to mean the
    // current position. The namespace prefix below is needed too, since the plain name would find
    // this method.
    if (offset < 0) {
        SetError(error, EINVAL);
        return false;
    }
    return platform::WriteAllAt(m_fd, data, bytes, offset, error);
}

// Call it after the last write, because a later write sets the modification time to the present
// again.
bool TargetFile::SetModifiedTime(qint64 secondsUtc)
{
    if (m_fd < 0)
        return false;
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = time_t(secondsUtc);
    times[1].tv_nsec = 0;
    return ::futimens(m_fd, times) == 0;
}

bool TargetFile::Close(int *error)
{
    if (m_fd < 0)
        return true;
    const int rc = ::close(m_fd);
    // Forgotten whatever close answered: Linux frees the descriptor even when close reports an
    // error, so a second try could hit a number already reused. For the same reason EINTR counts
    // as closed.
    m_fd = -1;
    if (rc != 0 && errno != EINTR) {
        SetError(error, errno);
        return false;
    }
    return true;
}

int TargetFile::Release()
{
    // The object is closed from here on, so its destructor leaves the descriptor to the caller.
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

// --- TargetFolder -------------------------------------------------------------------

TargetFolder::~TargetFolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

TargetFolder::TargetFolder(TargetFolder &&other) noexcept : m_fd(other.m_fd), m_path(std::move(other.m_path))
{
    other.m_fd = -1;
    other.m_path.clear();
}

TargetFolder &TargetFolder::operator=(TargetFolder &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.m_fd;
        m_path = std::move(other.m_path);
        other.m_fd = -1;
        other.m_path.clear();
    }
    return *this;
}

TargetFolder TargetFolder::OpenPath(const QString &path, int *error)
{
    if (path.isEmpty()) {
        SetError(error, ENOENT);
        return {};
    }
    // O_DIRECTORY makes a path to a file fail with ENOTDIR. Opening asks only for read access, so
    // a folder that cannot be written to opens here and fails at the first creation.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        SetError(error, errno);
        return {};
    }
    return TargetFolder(fd);
}

TargetFolder TargetFolder::EnterChild(const QString &name, int *error) const
{
    const QByteArray n = EncodeComponent(name);
    if (m_fd < 0 || !IsPlainComponent(n)) {
        SetError(error, EINVAL);
        return {};
    }
    // Creating first and accepting EEXIST leaves no gap between a check and the creation. EEXIST
    // does not tell what kind of entry is there; the open below decides that, taking a folder and
    // refusing a file or a link.
    if (::mkdirat(m_fd, n.constData(), 0755) != 0 && errno != EEXIST) {
        SetError(error, errno);
        return {};
    }
    const int fd = ::openat(m_fd, n.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        SetError(error, errno);
        return {};
    }
    return TargetFolder(fd);
}

// A closed folder or a name that is no plain component gives false, so false alone does not
// promise that CreateNew will succeed.
bool TargetFolder::Exists(const QString &name) const
{
    const QByteArray n = EncodeComponent(name);
    if (m_fd < 0 || !IsPlainComponent(n))
        return false;
    struct stat st;
    if (::fstatat(m_fd, n.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return true;
    // Anything but "no such entry" (EACCES on the folder, ...) counts as
    // present: the engine must not create or replace what it cannot see.
    return errno != ENOENT;
}

bool TargetFolder::IsRegularFile(const QString &name) const
{
    const QByteArray n = EncodeComponent(name);
    struct stat st;
    return m_fd >= 0 && IsPlainComponent(n) && ::fstatat(m_fd, n.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISREG(st.st_mode);
}

QByteArray TargetFolder::ReadHead(const QString &name, int maxBytes) const
{
    const QByteArray n = EncodeComponent(name);
    if (m_fd < 0 || !IsPlainComponent(n) || maxBytes <= 0)
        return {};
    // O_NONBLOCK lets the open return at once on a FIFO without a writer; the type check on the
    // descriptor then turns such an entry away.
    const int fd = ::openat(m_fd, n.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray out;
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        // Sized for the full request and cut to what arrived: asking 512 bytes of a 100-byte file
        // reads 100, then 0, and returns 100. A read error part way also keeps the bytes already
        // read.
        out.resize(maxBytes);
        qint64 got = 0;
        while (got < maxBytes) {
            const ssize_t r = ::read(fd, out.data() + got, size_t(maxBytes - got));
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0)
                break;
            got += r;
        }
        out.truncate(int(got));
    }
    ::close(fd);
    return out;
}

StorageIdentity TargetFolder::Identity(const QString &name) const
{
    const QByteArray n = EncodeComponent(name);
    struct stat st;
    if (m_fd < 0 || !IsPlainComponent(n) || ::fstatat(m_fd, n.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return {};
    StorageIdentity id;
    id.valid = true;
    // A device node is identified by the device it stands for (st_rdev), since its own inode only
    // says where the node lies. Everything else is known by file system and inode, which hard
    // links to one file share.
    if (S_ISBLK(st.st_mode)) {
        id = IdentityOfBlockDevice(quint64(st.st_rdev));
    } else {
        id.device = quint64(st.st_dev);
        id.inode = quint64(st.st_ino);
    }
    return id;
}

TargetFile TargetFolder::CreateNew(const QString &name, int *error) const
{
    const QByteArray n = EncodeComponent(name);
    if (m_fd < 0 || !IsPlainComponent(n)) {
        SetError(error, EINVAL);
        return {};
    }
    // O_EXCL makes the test for an existing entry and the creation one step, so two runs cannot
    // both believe they created the file. The process's umask may narrow the mode.
    const int fd = ::openat(m_fd, n.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        SetError(error, errno);
        return {};
    }
    return TargetFile(fd);
}

TargetFile TargetFolder::OpenForOverwrite(const QString &name, int *error) const
{
    const QByteArray n = EncodeComponent(name);
    if (m_fd < 0 || !IsPlainComponent(n)) {
        SetError(error, EINVAL);
        return {};
    }
    // O_NONBLOCK keeps a FIFO of that name from blocking the open; the
    // descriptor is checked to be a regular file before anything is cut.
    const int fd = ::openat(m_fd, n.constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // If an entry appears between the failed open and this call, CreateNew reports EEXIST and
        // leaves it alone.
        if (errno == ENOENT)
            return CreateNew(name, error);
        SetError(error, errno);
        return {};
    }
    struct stat st;
    // Asked of the descriptor, not the name, so the file that was checked is the very one that is
    // cut, even if the name is changed meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        SetError(error, EINVAL);
        return {};
    }
    // The flag served only the open; it is cleared so that writers get an ordinary blocking
    // descriptor.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    // Cutting is a separate step, not O_TRUNC in the open, so that nothing is lost before the type
    // check has passed.
    if (::ftruncate(fd, 0) != 0) {
        // Stored before the close, which may overwrite errno.
        SetError(error, errno);
        ::close(fd);
        return {};
    }
    return TargetFile(fd);
}

bool TargetFolder::RemoveFile(const QString &name, int *error) const
{
    const QByteArray n = EncodeComponent(name);
    if (m_fd < 0 || !IsPlainComponent(n)) {
        SetError(error, EINVAL);
        return false;
    }
    // With flags 0 unlinkat does not remove folders. A name already gone counts as success, so
    // removing twice is harmless.
    if (::unlinkat(m_fd, n.constData(), 0) == 0 || errno == ENOENT)
        return true;
    SetError(error, errno);
    return false;
}

namespace {

bool RenameInside(int fd, const QString &from, const QString &to, unsigned flags, int *error)
{
    const QByteArray a = EncodeComponent(from);
    const QByteArray b = EncodeComponent(to);
    if (fd < 0 || !IsPlainComponent(a) || !IsPlainComponent(b)) {
        SetError(error, EINVAL);
        return false;
    }
    // Both names hang on the same descriptor, so the entry stays in this folder. With
    // RENAME_NOREPLACE the kernel tests and renames in one step; a file system that does not
    // support the flag answers EINVAL, the same value as for a bad name above.
    if (::renameat2(fd, a.constData(), fd, b.constData(), flags) == 0)
        return true;
    SetError(error, errno);
    return false;
}

} // namespace

bool TargetFolder::RenameNoReplace(const QString &from, const QString &to, int *error) const
{
    return RenameInside(m_fd, from, to, RENAME_NOREPLACE, error);
}

bool TargetFolder::RenameOver(const QString &from, const QString &to, int *error) const
{
    return RenameInside(m_fd, from, to, 0, error);
}

QString TargetFolder::Path() const
{
    // Tested before the kept answer, so a closed folder gives an empty path.
    if (m_fd < 0)
        return {};
    // The saving run names its folder before every file it writes there.
    if (!m_path.isEmpty())
        return m_path;
    char buffer[PATH_MAX + 1];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(m_fd);
    // readlink adds no terminating NUL, so the length n alone marks the end of the text.
    const ssize_t n = ::readlink(link.constData(), buffer, PATH_MAX);
    if (n <= 0)
        return {};
    m_path = QFile::decodeName(QByteArray(buffer, int(n)));
    return m_path;
}

quint64 TargetFolder::FreeBytes(bool *known) const
{
    struct statvfs fs {};
    const bool asked = m_fd >= 0 && ::fstatvfs(m_fd, &fs) == 0;
    if (known)
        *known = asked;
    // f_bavail counts blocks of f_frsize bytes and leaves out those reserved for root: 1000 blocks
    // of 4096 give 4096000. Widening both first keeps the product from overflowing a 32-bit type.
    return asked ? quint64(fs.f_bavail) * quint64(fs.f_frsize) : 0;
}

// --- Destination against source -----------------------------------------------------------

namespace {

// Device numbers of the file system that holds `path`: its st_dev and,
// for file systems in user space (exfat-fuse), the block device named as
// the mount's source in mountinfo.
QList<quint64> DevicesHolding(const QString &path)
{
    QList<quint64> out;
    const QByteArray p = QFile::encodeName(path);
    struct stat st;
    if (::stat(p.constData(), &st) == 0)
        out << quint64(st.st_dev);
    QFile info(QStringLiteral("/proc/self/mountinfo"));
    if (!info.open(QIODevice::ReadOnly))
        return out;
    QString bestPoint;
    QString bestSource;
    for (const QByteArray &line : info.readAll().split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        // The number of optional fields before the "-" varies, so later fields are counted from
        // it. In "36 35 8:1 / /mnt rw shared:1 - ext4 /dev/sda1 rw" the dash is field 7, the type
        // field 8 and the source field 9.
        const int dash = f.indexOf("-");
        if (f.size() < 5 || dash < 0 || dash + 2 >= f.size())
            continue;
        // Mount points escape blanks as \040.
        QString point = QString::fromUtf8(f[4]).replace(QStringLiteral("\\040"), QStringLiteral(" "));
        // The added slash keeps /mnt from claiming /mnt2/file.
        const bool inside = path == point || point == QLatin1String("/")
            || path.startsWith(point.endsWith(QLatin1Char('/')) ? point : point + QLatin1Char('/'));
        // The longest mount point that holds the path wins. On equal length the later line does,
        // as a later mount on the same point covers the earlier one.
        if (inside && point.size() >= bestPoint.size()) {
            bestPoint = point;
            bestSource = QString::fromUtf8(f[dash + 2]);
        }
    }
    struct stat src;
    // Sources such as "tmpfs" or "server:/share" name no local device and are left out.
    if (bestSource.startsWith(QLatin1String("/dev/"))
        && ::stat(QFile::encodeName(bestSource).constData(), &src) == 0 && S_ISBLK(src.st_mode))
        out << quint64(src.st_rdev);
    return out;
}

// The image file behind a loop device (or behind the loop device whose
// partition this is); empty for any other device.
QString LoopBackingFile(quint64 rdev)
{
    const QString node = QStringLiteral("/sys/dev/block/%1:%2").arg(major(dev_t(rdev))).arg(minor(dev_t(rdev)));
    for (const QString &candidate :
         {node + QStringLiteral("/loop/backing_file"), node + QStringLiteral("/../loop/backing_file")}) {
        QFile f(QFileInfo(candidate).absoluteFilePath());
        if (f.open(QIODevice::ReadOnly)) {
            QString text = QString::fromUtf8(f.readAll()).trimmed();
            // The kernel adds this mark of ten characters when the image has been unlinked; it is
            // no part of the path.
            if (text.endsWith(QLatin1String(" (deleted)")))
                text.chop(10);
            return text;
        }
    }
    return {};
}

} // namespace

QString NearestExistingPath(const QString &path)
{
    if (path.isEmpty())
        return {};
    // Made absolute and cleaned first, so that each step up removes one real component. With only
    // /media/usb present, /media/usb/new/sub fails twice and then gives /media/usb.
    QString current = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    for (;;) {
        const QString canonical = QFileInfo(current).canonicalFilePath();
        if (!canonical.isEmpty())
            return canonical;
        const QString parent = QFileInfo(current).path();
        // The root is its own parent, which ends the climb.
        if (parent == current)
            return {};
        current = parent;
    }
}

quint64 FreeBytesAt(const QString &path, bool *known)
{
    const QString existing = NearestExistingPath(path);
    struct statvfs fs {};
    const bool asked = !existing.isEmpty() && ::statvfs(QFile::encodeName(existing).constData(), &fs) == 0;
    if (known)
        *known = asked;
    if (!asked)
        return 0;
    return quint64(fs.f_bavail) * quint64(fs.f_frsize);
}

bool DestinationOverlapsSource(const QString &destination, const QString &source)
{
    const StorageIdentity src = IdentityOfPath(source);
    if (!src.valid)
        return false;
    // A folder the run would create lies where its nearest existing
    // ancestor lies.
    const QString dest = NearestExistingPath(destination);
    if (dest.isEmpty())
        return false;
    // For an image file as source this catches a destination that is that very file; block devices
    // are compared in the loop below.
    if (!src.blockDevice && IdentityOfPath(dest).Overlaps(src))
        return true;
    // Two loop devices over one image file are one storage.
    const QString sourceBacking = src.blockDevice ? LoopBackingFile(src.rdev) : QString();
    const StorageIdentity sourceImage = IdentityOfPath(sourceBacking);
    // With disk.img as source and the destination on a file system mounted from loop0, the device
    // is loop0, its backing file is disk.img, and the identities meet.
    for (const quint64 dev : DevicesHolding(dest)) {
        if (src.blockDevice && IdentityOfBlockDevice(dev).Overlaps(src))
            return true;
        const QString backing = LoopBackingFile(dev);
        if (backing.isEmpty())
            continue;
        const StorageIdentity image = IdentityOfPath(backing);
        // The first test meets a source that is the image itself, the second a source that is
        // another loop device over the same image.
        if (image.Overlaps(src) || image.Overlaps(sourceImage))
            return true;
    }
    return false;
}

} // namespace platform
