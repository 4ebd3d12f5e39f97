/*
 * Finds the whole disks beneath the root file system. The mount table gives the device number of
 * "/", sysfs turns that into a device folder, and CollectDisks() descends from there through
 * stacked devices to the physical ones, adding each name once.
 */
#include "platform/SystemDisk.h"

#include "platform/DeviceEnumerators.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace platform {

namespace {

// Mapper devices stacked on mapper devices (crypt on LVM on RAID) stay far
// below this; it only stops a looping tree.
constexpr int kMaxStackDepth = 8;

void CollectDisks(const QString &deviceDir, int depth, QStringList &disks)
{
    if (depth > kMaxStackDepth)
        return;
    const QFileInfo info(deviceDir);
    if (!info.isDir())
        return;
    // Resolving links first matters, because the parent folder taken below is a disk only on the
    // real path.
    const QString dir = info.canonicalFilePath();
    const QStringList members = QDir(dir + QStringLiteral("/slaves"))
                                    .entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    // A device with slaves is itself built on others, so its own name is not reported, only those
    // at the bottom.
    if (!members.isEmpty()) {
        for (const QString &member : members)
            CollectDisks(dir + QStringLiteral("/slaves/") + member, depth + 1, disks);
        return;
    }
    // A partition's folder lies inside its disk's folder.
    const QString disk = QFileInfo::exists(dir + QStringLiteral("/partition")) ? QFileInfo(dir).path() : dir;
    const QString name = QFileInfo(disk).fileName();
    if (!name.isEmpty() && !disks.contains(name))
        disks << name;
}

} // namespace

QStringList DisksHoldingRoot(const QByteArray &mountInfo, const QString &sysRoot)
{
    QStringList disks;
    for (const MountEntry &entry : ParseMountInfo(mountInfo)) {
        // Major 0 is used for mounts without a block device number, which have no entry under
        // dev/block.
        if (entry.mountPoint != QLatin1String("/") || entry.major == 0)
            continue;
        // For 8:2 this is "/sys/dev/block/8:2"; if it resolves to ".../block/sda/sda2", the
        // "partition" file there leads to the parent, and "sda" is added.
        CollectDisks(sysRoot + QStringLiteral("/dev/block/%1:%2").arg(entry.major).arg(entry.minor), 0, disks);
    }
    return disks;
}

QStringList DisksHoldingRunningSystem()
{
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return DisksHoldingRoot(file.readAll());
}

} // namespace platform
