/*
 * Reads block device relations from sysfs, parses the text of the kernel's swap list, and sends
 * buffer and partition requests by ioctl. UnderlyingDisks goes from a device down through its
 * slaves, and on request through loop backing files; Collect and CollectFile call each other for
 * this and fill one shared set. Device numbers are passed as quint64 in makedev form, with 0 for
 * none. The sysfs readers take the root folder as an argument, so another tree of the same shape
 * can be read.
 */
#include "platform/BlockDevices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <linux/blkpg.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace platform {

namespace {

// Stacks of mapper, RAID and loop devices stay far below this; it only
// stops a looping tree.
constexpr int kMaxStackDepth = 16;

QString BlockDir(quint64 rdev, const QString &sysRoot)
{
    return sysRoot + QStringLiteral("/dev/block/%1:%2").arg(major(dev_t(rdev))).arg(minor(dev_t(rdev)));
}

// Expects "major:minor", such as "8:1" and a line end. Anything else gives 0, which Collect
// ignores.
quint64 ReadDevNumber(const QString &devFile)
{
    QFile file(devFile);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = file.readAll().trimmed().split(':');
    bool okMajor = false, okMinor = false;
    if (parts.size() != 2)
        return 0;
    const unsigned ma = parts[0].toUInt(&okMajor);
    const unsigned mi = parts[1].toUInt(&okMinor);
    return okMajor && okMinor ? quint64(makedev(ma, mi)) : 0;
}

void Collect(quint64 rdev, const QString &sysRoot, bool throughFiles, int depth, QSet<quint64> &disks);

// A file's blocks lie on the device of its file system.
void CollectFile(const QString &path, const QString &sysRoot, bool throughFiles, int depth, QSet<quint64> &disks)
{
    struct stat st;
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return;
    // For a device node st_dev would name the file system that holds the node, so the device
    // itself is taken from st_rdev.
    if (S_ISBLK(st.st_mode))
        Collect(quint64(st.st_rdev), sysRoot, throughFiles, depth + 1, disks);
    else if (major(st.st_dev) != 0) // 0: tmpfs, overlay and the like, on no disk
        Collect(quint64(st.st_dev), sysRoot, throughFiles, depth + 1, disks);
}

void Collect(quint64 rdev, const QString &sysRoot, bool throughFiles, int depth, QSet<quint64> &disks)
{
    // A walk that gets too deep ends without an error, and the disks found so far stay in the set.
    if (depth > kMaxStackDepth || rdev == 0)
        return;
    const QFileInfo info(BlockDir(rdev, sysRoot));
    if (!info.isDir()) {
        disks.insert(rdev); // not in sysfs: it stands for itself
        return;
    }
    // The entry under dev/block is a link. It has to be resolved, because the parent folder is
    // taken further down to get from a partition to its disk.
    const QString dir = info.canonicalFilePath();
    const QStringList members =
        QDir(dir + QStringLiteral("/slaves")).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    for (const QString &member : members)
        Collect(ReadDevNumber(dir + QStringLiteral("/slaves/") + member + QStringLiteral("/dev")), sysRoot,
                throughFiles, depth + 1, disks);
    // A partition's folder lies inside its disk's folder.
    const bool partition = QFileInfo::exists(dir + QStringLiteral("/partition"));
    const QString diskDir = partition ? QFileInfo(dir).path() : dir;
    // A device with slaves is not inserted itself, as its members have brought in their disks. A
    // mapper device on sda2 (8:2) leads to the partition's folder, then to the dev file of sda,
    // and 8:0 goes into the set.
    if (members.isEmpty()) {
        const quint64 whole = partition ? ReadDevNumber(diskDir + QStringLiteral("/dev")) : rdev;
        disks.insert(whole ? whole : rdev);
    }
    // Looked up in the disk's folder, so a partition of a loop device finds its backing file too.
    // The loop device stays in the set beside the disks of that file.
    QFile backing(diskDir + QStringLiteral("/loop/backing_file"));
    if (throughFiles && backing.open(QIODevice::ReadOnly)) {
        const QString path = QString::fromLocal8Bit(backing.readAll()).trimmed();
        CollectFile(path, sysRoot, throughFiles, depth, disks);
    }
}

bool Ioctl(const RawDevice &device, unsigned long request, void *argument)
{
    // Setting errno here lets a caller read the reason in the same way as after a failed ioctl.
    if (!device.IsOpen()) {
        errno = EBADF;
        return false;
    }
    int rc;
    do {
        rc = ::ioctl(device.Descriptor(), request, argument);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

} // namespace

QSet<quint64> UnderlyingDisks(const StorageIdentity &identity, const QString &sysRoot, bool throughFiles)
{
    QSet<quint64> disks;
    if (!identity.valid)
        return disks;
    // A block device is followed by its own number, anything else by that of its file system.
    // Major 0 is left out, because Collect would find no folder for it and insert it as a disk.
    if (identity.blockDevice)
        Collect(identity.rdev, sysRoot, throughFiles, 0, disks);
    else if (major(dev_t(identity.device)) != 0)
        Collect(identity.device, sysRoot, throughFiles, 0, disks);
    return disks;
}

quint64 BlockDeviceNumber(const QString &name, const QString &sysRoot)
{
    // The name becomes one part of a path; a slash or a leading dot, as in "..", could lead out of
    // class/block.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.')))
        return 0;
    return ReadDevNumber(sysRoot + QStringLiteral("/class/block/") + name + QStringLiteral("/dev"));
}

QStringList SwapAreas(const QByteArray &procSwaps)
{
    QStringList areas;
    const QList<QByteArray> lines = procSwaps.split('\n');
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        if (!line.startsWith('/'))
            continue;
        // The path ends at the first blank or tab; the kernel writes blanks
        // inside a path as \040.
        int end = 0;
        while (end < line.size() && line.at(end) != ' ' && line.at(end) != '\t')
            ++end;
        // "/swap\040file file 1048576 0 -2" is cut to "/swap\040file" and becomes "/swap file".
        QByteArray path = line.left(end);
        path.replace("\\040", " ");
        areas << QFile::decodeName(path);
    }
    return areas;
}

QList<int> KernelPartitionNumbers(quint64 diskRdev, const QString &sysRoot)
{
    QList<int> numbers;
    const QFileInfo info(BlockDir(diskRdev, sysRoot));
    if (!info.isDir())
        return numbers;
    const QString dir = info.canonicalFilePath();
    // Folders such as queue or holders have no partition file and drop out. The order is that of
    // the folder names, not of the numbers: sda1, sda10, sda2 gives 1, 10, 2.
    for (const QString &entry : QDir(dir).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
        QFile number(dir + QLatin1Char('/') + entry + QStringLiteral("/partition"));
        bool ok = false;
        const int n = number.open(QIODevice::ReadOnly) ? number.readAll().trimmed().toInt(&ok) : 0;
        if (ok && n > 0)
            numbers << n;
    }
    return numbers;
}

bool FlushBlockBuffers(const RawDevice &device)
{
    return Ioctl(device, BLKFLSBUF, nullptr);
}

// The kernel refuses this with EBUSY while a partition of the disk is in use.
bool RereadPartitionTable(const RawDevice &device)
{
    return Ioctl(device, BLKRRPART, nullptr);
}

namespace {

// Start and length are in bytes. The request changes the kernel's view of the disk, not the
// partition table stored on it. Both structures are locals, which is enough because the kernel
// reads them during the call.
bool PartitionRequest(const RawDevice &device, int op, int number, qint64 start, qint64 length)
{
    struct blkpg_partition partition;
    std::memset(&partition, 0, sizeof partition);
    partition.pno = number;
    partition.start = start;
    partition.length = length;
    struct blkpg_ioctl_arg argument;
    std::memset(&argument, 0, sizeof argument);
    argument.op = op;
    argument.datalen = sizeof partition;
    argument.data = &partition;
    return Ioctl(device, BLKPG, &argument);
}

} // namespace

bool AddKernelPartition(const RawDevice &device, int number, qint64 start, qint64 length)
{
    // Values refused here do not reach the kernel, so errno keeps whatever it held before.
    if (number < 1 || start < 0 || length <= 0)
        return false;
    return PartitionRequest(device, BLKPG_ADD_PARTITION, number, start, length);
}

bool DeleteKernelPartition(const RawDevice &device, int number)
{
    // The kernel finds the partition to delete by its number, so start and length are passed as 0.
    return number >= 1 && PartitionRequest(device, BLKPG_DEL_PARTITION, number, 0, 0);
}

} // namespace platform
