/*
 * Takes a snapshot of an opened device from fstat, the open handle and sysfs, and compares two
 * snapshots field by field to tell whether a node still leads to what was chosen.
 * IdentityOfOpenDevice does the looking; IdentityOfDeviceNode opens a node for that purpose, while
 * CheckChosenDevice and OpenChosenDevice look through a handle that is already open. When the two
 * differ, DeviceChangedText turns both into one sentence for the user. Since the comparison runs
 * on the handle and not on the path, the handle OpenChosenDevice gives back is the very one that
 * was compared.
 */
#include "platform/DeviceIdentity.h"

#include "platform/SysfsDiskIdentity.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <cerrno>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace platform {

namespace {

// An attribute that is absent and one that is empty both give an empty string. Trimming drops the
// newline that sysfs puts at the end.
QString SysAttributeText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.read(4096)).trimmed();
}

// The sysfs folder of a block device and of the whole disk it belongs to
// (the same for a disk; a partition's folder lies inside its disk's).
struct SysfsPlace
{
    QString device;
    QString disk;
};

SysfsPlace SysfsPlaceOf(quint64 rdev, const QString &sysRoot)
{
    SysfsPlace place;
    // For sdb1 with device number 8:17 this is <sysRoot>/dev/block/8:17, a link into the device
    // tree. canonicalFilePath follows it and gives an empty string when the link does not exist,
    // which leaves both folders empty.
    const QString link = sysRoot + QStringLiteral("/dev/block/%1:%2").arg(major(dev_t(rdev))).arg(minor(dev_t(rdev)));
    place.device = QFileInfo(link).canonicalFilePath();
    if (place.device.isEmpty())
        return place;
    // The attribute "partition" exists in a partition's folder and not in a disk's, so
    // .../block/sdb/sdb1 leads to .../block/sdb.
    place.disk = QFileInfo::exists(place.device + QStringLiteral("/partition"))
                     ? QFileInfo(place.device).absolutePath()
                     : place.device;
    return place;
}

QString SizeText(qint64 bytes)
{
    // The C locale keeps the text the same for every user. Units are steps of 1024: 67108864 bytes
    // give "64.00 MB". An unopened device's -1 shows as 0.
    return QLocale::c().formattedDataSize(qMax<qint64>(bytes, 0), 2, QLocale::DataSizeTraditionalFormat);
}

// What tells the device apart, without its node: "64.00 MB, model, serial S".
QString Details(const DeviceIdentity &id)
{
    QStringList parts{SizeText(id.sizeBytes)};
    if (!id.model.isEmpty())
        parts << id.model;
    if (!id.serial.isEmpty())
        parts << QStringLiteral("serial %1").arg(id.serial);
    if (!id.backingFile.isEmpty())
        parts << QStringLiteral("file %1").arg(id.backingFile);
    return parts.join(QStringLiteral(", "));
}

} // namespace

bool DeviceIdentity::operator==(const DeviceIdentity &other) const
{
    // The sequence may come from sysfs, and model, serial and backing file do, so both sides must
    // be taken with the same sysRoot or an unchanged disk can compare unequal.
    return blockDevice == other.blockDevice && rdev == other.rdev && fileDevice == other.fileDevice
           && inode == other.inode && sizeBytes == other.sizeBytes && diskSequence == other.diskSequence
           && model == other.model && serial == other.serial && backingFile == other.backingFile;
}

QString DeviceIdentity::Description() const
{
    return IsKnown() ? QStringLiteral("%1 (%2)").arg(node, Details(*this)) : node;
}

DeviceIdentity IdentityOfOpenDevice(const RawDevice &device, const QString &node, const QString &sysRoot)
{
    DeviceIdentity id;
    id.node = node;
    struct stat st {};
    // Returning here leaves sizeBytes at -1, which IsKnown() reads as a device that did not open.
    if (!device.IsOpen() || ::fstat(device.Descriptor(), &st) != 0)
        return id;
    // A size that cannot be told becomes 0 and not -1: the device did open, and DeviceChangedText
    // words a size of 0 as a node that holds no disk.
    id.sizeBytes = qMax<qint64>(device.Size(), 0);
    if (!S_ISBLK(st.st_mode)) {
        id.fileDevice = quint64(st.st_dev);
        id.inode = quint64(st.st_ino);
        return id;
    }
    id.blockDevice = true;
    id.rdev = quint64(st.st_rdev);
    const SysfsPlace place = SysfsPlaceOf(id.rdev, sysRoot);
    __u64 sequence = 0;
    // The open handle is asked first, since it cannot have moved to another disk. Where the ioctl
    // fails, the sysfs attribute stands in, and missing text converts to 0.
    if (::ioctl(device.Descriptor(), BLKGETDISKSEQ, &sequence) == 0)
        id.diskSequence = sequence;
    else if (!place.disk.isEmpty())
        id.diskSequence = SysAttributeText(place.disk + QStringLiteral("/diskseq")).toULongLong();
    if (!place.disk.isEmpty()) {
        const SysfsDiskIdentity disk = ReadSysfsDiskIdentity(QFileInfo(place.disk).fileName(), sysRoot);
        // simplified() removes the stray blank that the join leaves when vendor or model is empty.
        id.model = QStringList{disk.vendor, disk.model}.join(QLatin1Char(' ')).simplified();
        id.serial = disk.serial;
        id.backingFile = SysAttributeText(place.disk + QStringLiteral("/loop/backing_file"));
    }
    return id;
}

DeviceIdentity IdentityOfDeviceNode(const QString &node, const QString &sysRoot)
{
    if (node.isEmpty())
        return {};
    return IdentityOfOpenDevice(RawDevice::Open(node), node, sysRoot);
}

QString DeviceChangedText(const DeviceIdentity &chosen, const DeviceIdentity &now)
{
    const QString node = chosen.node;
    QString there;
    // The order of the cases matters: a different node is told first, then no answer, then size 0.
    // Only after these are the details of both sides worth comparing.
    if (!now.node.isEmpty() && now.node != node)
        there = now.IsKnown() ? QStringLiteral("its place in the list now leads to %1").arg(now.Description())
                              : QStringLiteral("its place in the list now leads to %1, which does not answer")
                                    .arg(now.node);
    else if (!now.IsKnown())
        there = QStringLiteral("nothing answers at %1 now").arg(node);
    else if (now.sizeBytes == 0)
        there = QStringLiteral("%1 holds no disk now").arg(node);
    else if (Details(now) == Details(chosen))
        // Alike in everything the system shows: one of the same make, or the
        // same file attached again.
        there = QStringLiteral("%1 now holds another disk (%2) that was attached since it was chosen")
                    .arg(node, Details(now));
    else
        there = QStringLiteral("%1 now holds another disk (%2)").arg(node, Details(now));
    return QStringLiteral("The disk chosen, %1, is no longer there: %2.").arg(chosen.Description(), there);
}

QString CheckChosenDevice(const RawDevice &device, const DeviceIdentity &chosen, const QString &sysRoot)
{
    const DeviceIdentity now = IdentityOfOpenDevice(device, chosen.node, sysRoot);
    return now == chosen ? QString() : DeviceChangedText(chosen, now);
}

RawDevice OpenChosenDevice(const DeviceIdentity &chosen, QString *refusal, RawDevice::Access access,
                           RawDevice::Caching caching, RawDevice::Sharing sharing)
{
    if (refusal)
        refusal->clear();
    RawDevice device = RawDevice::Open(chosen.node, access, caching, sharing);
    if (!device.IsOpen()) {
        const int error = device.OpenError();
        // A node that went away is a change; a refusal of rights or of use
        // is the caller's to tell.
        if (refusal && (error == ENOENT || error == ENXIO || error == ENODEV)) {
            // With nothing but the node set, this identity is not known, so the text becomes
            // "nothing answers at ...".
            DeviceIdentity nothing;
            nothing.node = chosen.node;
            *refusal = DeviceChangedText(chosen, nothing);
        }
        return device;
    }
    const QString changed = CheckChosenDevice(device, chosen);
    if (changed.isEmpty())
        return device;
    if (refusal)
        *refusal = changed;
    // The caller gets an unopened device in place of the handle on the wrong disk, so a job that
    // overlooks `refusal` still has nothing to read or write.
    return {};
}

} // namespace platform
