/*
 * Finds where a folder lies on disk from the tables the kernel publishes as text and from a query
 * for the folder's first extent. Locate resolves the path, lets LocateIn pick the mount, then
 * fills in the block device and backing file where the mount table does not give them.
 * PlaceOfBlockDevice leads from a device number to the whole disk and the partition's start.
 * Callers reach the locator through Locations(), which a process-wide pointer can redirect.
 */
#include "platform/FolderLocation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>


namespace platform {

namespace {

// mountinfo escapes blanks, tabs, newlines and backslashes as \ooo.
QString Unescape(const QString &field)
{
    QString out;
    out.reserve(field.size());
    for (int i = 0; i < field.size(); ++i) {
        // Three characters must follow the backslash: "\040" is octal 40, which is 32, a blank.
        // Anything that does not parse as octal is copied unchanged.
        if (field[i] == QLatin1Char('\\') && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out += QChar(code);
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

// Not owned: whoever installs a locator must keep it alive until it is replaced. Null selects the
// built-in one.
FolderLocator *g_override = nullptr;

} // namespace

QString LinuxFolderLocator::SpecialFolder(int mode) const
{
    if (mode == 1)
        return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (mode == 2)
        return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    return {};
}

bool LinuxFolderLocator::LocateIn(const QString &mountInfo, const QString &canonicalPath, MountedPath *out)
{
    int best = -1;
    MountedPath found;
    for (const QString &line : mountInfo.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList f = line.split(QLatin1Char(' '));
        const int dash = f.indexOf(QStringLiteral("-"));
        // Six fields come before the optional tags, so the dash is at index 6 or later, and the
        // type and source must follow it.
        if (f.size() < 10 || dash < 6 || dash + 2 >= f.size())
            continue;
        const QString point = Unescape(f[4]);
        // The added slash keeps "/mnt/x" from claiming "/mnt/xy".
        const bool holds = point == QLatin1String("/") || canonicalPath == point
                           || canonicalPath.startsWith(point + QLatin1Char('/'));
        // Only a shorter mount point is passed over, so one of equal length replaces the earlier
        // find and the last mount on a point wins.
        if (!holds || point.size() < best)
            continue;
        best = point.size();
        found = MountedPath{};
        found.mountPoint = point;
        found.fsType = f[dash + 1];
        found.device = Unescape(f[dash + 2]);
        const QStringList number = f[2].split(QLatin1Char(':'));
        bool majorOk = false;
        bool minorOk = false;
        const uint major = number.value(0).toUInt(&majorOk);
        const uint minor = number.value(1).toUInt(&minorOk);
        // Major 0 is an anonymous device; blockDevice then stays 0, which is what tells Locate to
        // ask the source's node.
        if (number.size() == 2 && majorOk && minorOk && major != 0)
            found.blockDevice = quint64(makedev(major, minor));
        const QString rest = canonicalPath.mid(point == QLatin1String("/") ? 1 : point.size() + 1);
        // The folder of the file system mounted here (a bind mount, a
        // subvolume), then the rest below the mount point.
        QStringList parts = Unescape(f[3]).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        // With "/@home" mounted at "/home", the path "/home/ann/x" becomes "@home/ann/x".
        parts += rest.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        found.relative = parts.join(QLatin1Char('/'));
    }
    if (best < 0)
        return false;
    if (out)
        *out = found;
    return true;
}

bool LinuxFolderLocator::Locate(const QString &path, MountedPath *out) const
{
    // Mount points are compared as text, so links in the path must be resolved first. A path that
    // does not exist comes back empty.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty() || !QFileInfo(canonical).isDir())
        return false;
    QFile info(QStringLiteral("/proc/self/mountinfo"));
    if (!info.open(QIODevice::ReadOnly))
        return false;
    MountedPath found;
    if (!LocateIn(QString::fromUtf8(info.readAll()), canonical, &found))
        return false;
    // BTRFS and FUSE mounts name an anonymous device; their source's node
    // tells the block device.
    struct stat st {};
    // Only a source that is an absolute path to a block device node is used; for others, such as
    // "tmpfs", the number stays 0.
    if (found.blockDevice == 0 && found.device.startsWith(QLatin1Char('/'))
        && ::stat(QFile::encodeName(found.device).constData(), &st) == 0 && S_ISBLK(st.st_mode))
        found.blockDevice = quint64(st.st_rdev);
    const QString name = QFileInfo(found.device).fileName();
    // Failing to read the backing file is no error: backingFile stays empty and the mount is still
    // reported.
    if (found.device.startsWith(QLatin1String("/dev/loop"))) {
        QFile backing(QStringLiteral("/sys/block/%1/loop/backing_file").arg(name));
        if (backing.open(QIODevice::ReadOnly))
            found.backingFile = QString::fromUtf8(backing.readAll()).trimmed();
    } else if (QFileInfo(found.device).isFile()) {
        found.backingFile = QFileInfo(found.device).canonicalFilePath();
    }
    if (out)
        *out = found;
    return true;
}

bool LinuxFolderLocator::FirstExtentOffset(const QString &path, quint64 *offset) const
{
    const QByteArray native = QFile::encodeName(path);
    // O_DIRECTORY makes the open fail for anything but a folder.
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // One extent from logical offset 0 is all the location scans need.
    alignas(struct fiemap) unsigned char buffer[sizeof(struct fiemap) + sizeof(struct fiemap_extent)] = {};
    // The buffer holds the request header with room for one extent right behind it. A larger
    // fm_extent_count needs a larger buffer, as the kernel writes that many entries.
    auto *map = reinterpret_cast<struct fiemap *>(buffer);
    map->fm_start = 0;
    map->fm_length = FIEMAP_MAX_OFFSET;
    map->fm_extent_count = 1;
    const bool asked = ::ioctl(fd, FS_IOC_FIEMAP, map) == 0;
    ::close(fd);
    if (!asked || map->fm_mapped_extents == 0)
        return false;
    const struct fiemap_extent &e = map->fm_extents[0];
    // An extent not yet placed, kept inside metadata or encoded has no
    // plain place on the device.
    constexpr quint32 kNoPlace = FIEMAP_EXTENT_UNKNOWN | FIEMAP_EXTENT_DELALLOC | FIEMAP_EXTENT_DATA_INLINE
                                 | FIEMAP_EXTENT_NOT_ALIGNED | FIEMAP_EXTENT_ENCODED | FIEMAP_EXTENT_DATA_ENCRYPTED;
    // A first extent that does not start at logical 0 would give the place of a later part of the
    // folder, so it is refused.
    if (e.fe_logical != 0 || (e.fe_flags & kNoPlace) != 0)
        return false;
    if (offset)
        *offset = e.fe_physical;
    return true;
}

QStringList PseudoFileSystemMountsIn(const QString &mountInfo)
{
    static const QStringList kinds = {
        QStringLiteral("proc"),     QStringLiteral("sysfs"),      QStringLiteral("devtmpfs"),
        QStringLiteral("devpts"),   QStringLiteral("cgroup"),     QStringLiteral("cgroup2"),
        QStringLiteral("securityfs"), QStringLiteral("debugfs"),  QStringLiteral("tracefs"),
        QStringLiteral("pstore"),   QStringLiteral("bpf"),        QStringLiteral("configfs"),
        QStringLiteral("fusectl"),  QStringLiteral("mqueue"),     QStringLiteral("binfmt_misc"),
        QStringLiteral("efivarfs"), QStringLiteral("hugetlbfs"),  QStringLiteral("autofs")};
    QStringList mounts;
    for (const QString &line : mountInfo.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // "id parent major:minor root mountpoint options [tags] - type source options"
        const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // The number of tags before the dash varies, so the type is found from the dash and not at
        // a fixed index.
        const int separator = fields.indexOf(QStringLiteral("-"));
        if (fields.size() < 5 || separator < 5 || separator + 1 >= fields.size())
            continue;
        if (kinds.contains(fields[separator + 1]))
            mounts << Unescape(fields[4]);
    }
    return mounts;
}

QStringList PseudoFileSystemMounts()
{
    QFile info(QStringLiteral("/proc/self/mountinfo"));
    if (!info.open(QIODevice::ReadOnly))
        return {};
    return PseudoFileSystemMountsIn(QString::fromUtf8(info.readAll()));
}

bool PlaceOfBlockDevice(quint64 blockDevice, BlockDevicePlace *out)
{
    // sysfs names these entries by number, such as "8:1", so no device name is needed.
    const QString dir = QStringLiteral("/sys/dev/block/%1:%2").arg(major(dev_t(blockDevice))).arg(minor(dev_t(blockDevice)));
    if (!QFileInfo::exists(dir))
        return false;
    BlockDevicePlace place;
    // These values stand for a device that is not a partition: it is its own disk and starts at
    // byte 0.
    place.wholeDisk = blockDevice;
    QFile start(dir + QStringLiteral("/start"));
    if (QFileInfo::exists(dir + QStringLiteral("/partition")) && start.open(QIODevice::ReadOnly)) {
        // sysfs counts a partition's start in 512-byte units whatever the
        // disk's sector size; its folder lies in the disk's.
        bool ok = false;
        const qint64 sectors = QString::fromLatin1(start.readAll()).trimmed().toLongLong(&ok);
        // The resolved folder of a partition lies inside its disk's folder, as in ".../sda/sda1",
        // so the "dev" file one level up holds the disk's own major:minor.
        QFile parent(QFileInfo(QFileInfo(dir).canonicalFilePath()).path() + QStringLiteral("/dev"));
        // Shifting the maximum right by 9 divides it by 512, so the multiplication below cannot
        // overflow.
        if (!ok || sectors < 0 || sectors > (std::numeric_limits<qint64>::max() >> 9) || !parent.open(QIODevice::ReadOnly))
            return false;
        const QStringList number = QString::fromLatin1(parent.readAll()).trimmed().split(QLatin1Char(':'));
        if (number.size() != 2)
            return false;
        place.wholeDisk = quint64(makedev(number[0].toUInt(), number[1].toUInt()));
        // A partition that starts at sector 2048 begins at byte 1048576.
        place.startByte = sectors * 512;
    }
    if (out)
        *out = place;
    return true;
}

FolderLocator &Locations()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static LinuxFolderLocator linux;
    return g_override ? *g_override : linux;
}

void SetLocations(FolderLocator *locator)
{
    g_override = locator;
}

} // namespace platform
