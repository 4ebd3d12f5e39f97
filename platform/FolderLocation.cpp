#include "platform/FolderLocation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#include <fcntl.h>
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
        if (f.size() < 10 || dash < 6 || dash + 2 >= f.size())
            continue;
        const QString point = Unescape(f[4]);
        const bool holds = point == QLatin1String("/") || canonicalPath == point
                           || canonicalPath.startsWith(point + QLatin1Char('/'));
        if (!holds || point.size() <= best)
            continue;
        best = point.size();
        found = MountedPath{};
        found.mountPoint = point;
        found.device = Unescape(f[dash + 2]);
        QString rest = canonicalPath.mid(point == QLatin1String("/") ? 1 : point.size() + 1);
        found.relative = rest;
    }
    if (best < 0)
        return false;
    if (out)
        *out = found;
    return true;
}

bool LinuxFolderLocator::Locate(const QString &path, MountedPath *out) const
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty() || !QFileInfo(canonical).isDir())
        return false;
    QFile info(QStringLiteral("/proc/self/mountinfo"));
    if (!info.open(QIODevice::ReadOnly))
        return false;
    MountedPath found;
    if (!LocateIn(QString::fromUtf8(info.readAll()), canonical, &found))
        return false;
    const QString name = QFileInfo(found.device).fileName();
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
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // One extent from logical offset 0 is all the location scans need.
    alignas(struct fiemap) unsigned char buffer[sizeof(struct fiemap) + sizeof(struct fiemap_extent)] = {};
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

FolderLocator &Locations()
{
    static LinuxFolderLocator linux;
    return g_override ? *g_override : linux;
}

void SetLocations(FolderLocator *locator)
{
    g_override = locator;
}

} // namespace platform
