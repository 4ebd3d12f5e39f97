/*
 * Decides whether one disk may be copied over another and answers with a sentence for the user,
 * empty when no check objects. CheckCloneDisks records both disks as they are now, makes sure they
 * are still the chosen ones and opens the destination exclusively. CheckOpenCloneDisks then works
 * on the open devices and compares identity, stacking, running system, swap, sector size and
 * capacity. With the recorded CheckedCloneDisk, IsCheckedDisk and NumberLeadsToCheckedDisk can
 * test later that a device or drive number still means the same disk.
 */
#include "drive_monitor/tasks/CloneDiskChecks.h"

#include "disk/DriveList.h"
#include "disk/DriveRecords.h"
#include "disk/SectorAccess.h"
#include "drive_monitor/tasks/QScanDriveThread.h"
#include "platform/BlockDevices.h"
#include "platform/SystemDisk.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <cstring>

using platform::RawDevice;
using platform::StorageIdentity;

namespace {

QString Tr(const char *text)
{
    return QCoreApplication::translate("CheckCloneDisks", text);
}

// An open that failed because nothing is at the node any more.
bool NodeLeft(const RawDevice &device)
{
    const int error = device.OpenError();
    return !device.IsOpen() && (error == ENOENT || error == ENXIO || error == ENODEV);
}

quint8 DriveNumberOf(const Drive *drive)
{
    const DiskRecord *disk = drive ? drive->Disk() : nullptr;
    return disk ? disk->DriveNumber : 0;
}

// The disk as it is now: the node of the device chosen (or the one its
// number leads to, for a drive the list did not build), and that node's
// device and size as a read-only open sees them.
CheckedCloneDisk DiskAsChecked(const Drive *drive)
{
    CheckedCloneDisk disk;
    const DiskRecord *record = drive ? drive->Disk() : nullptr;
    if (!record)
        return disk;
    disk.driveNumber = record->DriveNumber;
    const platform::DeviceIdentity chosen = DeviceOfDrive(drive);
    // A known device keeps its own node even if its drive number leads elsewhere by now; the
    // number is used only when no device is known.
    disk.node = chosen.IsKnown() ? chosen.node : DriveNodePath(record->DriveNumber);
    if (disk.node.isEmpty())
        return disk;
    const RawDevice device = RawDevice::Open(disk.node, RawDevice::Access::ReadOnly);
    if (device.IsOpen()) {
        disk.identity = device.Identity();
        disk.bytes = device.Size();
    } else {
        disk.identity = platform::IdentityOfPath(disk.node);
    }
    // The chosen identity wins over what the open found, so that another disk at the same node
    // shows up as a difference in IsCheckedDisk.
    disk.device = chosen.IsKnown() ? chosen : platform::IdentityOfOpenDevice(device, disk.node);
    return disk;
}

QByteArray ReadProcFile(const char *path)
{
    QFile file(QString::fromLatin1(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

CloneSystemFacts CloneSystemFacts::Current()
{
    // Only the root disks and the swap table are read here; sysRoot keeps its default, and a
    // caller may pass facts of its own to the longer overload.
    CloneSystemFacts facts;
    facts.rootDisks = platform::DisksHoldingRunningSystem();
    facts.swaps = ReadProcFile("/proc/swaps");
    return facts;
}

QString DestinationOpenFailureText(const QString &node, int error)
{
    if (node.isEmpty())
        return Tr("The destination disk is no longer connected.");
    // On Linux an exclusive open of a block device gives EBUSY while a partition of it is mounted,
    // hence the advice to unmount.
    if (error == EBUSY)
        return Tr("The destination disk %1 is in use: one of its partitions is mounted or held by another "
                  "program. Unmount it and try again.")
            .arg(node);
    if (error == EACCES || error == EPERM || error == EROFS)
        return Tr("Administrator (root) rights are needed to write to %1.").arg(node);
    if (error == ENOENT || error == ENXIO || error == ENODEV)
        return Tr("The destination disk %1 is no longer connected.").arg(node);
    return Tr("%1 could not be opened for writing: %2.").arg(node, QString::fromLocal8Bit(std::strerror(error)));
}

QString CheckCloneDisks(const Drive *source, const Drive *destination)
{
    return CheckCloneDisks(source, destination, CloneSystemFacts::Current());
}

QString ChangedCloneDisksText()
{
    return Tr("The disk list changed since the disks were chosen: choose the disks again.");
}

bool IsCheckedDisk(const RawDevice &device, const CheckedCloneDisk &checked)
{
    // An unknown checked device never matches, so a disk whose identity could not be read is
    // refused.
    return device.IsOpen() && checked.device.IsKnown()
           && platform::IdentityOfOpenDevice(device, checked.node) == checked.device;
}

QString CheckedDiskChangeText(const RawDevice &device, const CheckedCloneDisk &checked)
{
    if (!checked.device.IsKnown())
        return ChangedCloneDisksText();
    return platform::DeviceChangedText(checked.device, platform::IdentityOfOpenDevice(device, checked.node))
           + QLatin1Char(' ') + Tr("Nothing was written.");
}

QString MovedCloneDiskText(const CheckedCloneDisk &checked)
{
    if (!checked.device.IsKnown())
        return ChangedCloneDisksText();
    // The number is looked up afresh, so the text compares the checked device with the one the
    // number leads to now.
    return platform::DeviceChangedText(checked.device, platform::IdentityOfDeviceNode(DriveNodePath(checked.driveNumber)))
           + QLatin1Char(' ') + Tr("Nothing was written.");
}

bool NumberLeadsToCheckedDisk(quint8 driveNumber, const CheckedCloneDisk &checked)
{
    // The number, a recorded node and the storage identity must all agree; a number that leads to
    // another disk since the check gives false.
    if (driveNumber != checked.driveNumber || checked.node.isEmpty())
        return false;
    const QString node = DriveNodePath(driveNumber);
    return !node.isEmpty() && platform::IdentityOfPath(node).Same(checked.identity);
}

QString CheckCloneDisks(const Drive *source, const Drive *destination, const CloneSystemFacts &facts,
                        CheckedCloneDisks *checked)
{
    CheckedCloneDisks found;
    // With null the function writes to its local record instead. A caller's record is filled even
    // when a refusal follows.
    if (!checked)
        checked = &found;
    checked->source = DiskAsChecked(source);
    checked->destination = DiskAsChecked(destination);
    const QString sourceNode = checked->source.node;
    const QString destinationNode = checked->destination.node;
    if (sourceNode.isEmpty())
        return Tr("The source disk is no longer connected.");
    if (destinationNode.isEmpty())
        return Tr("The destination disk is no longer connected.");
    // A disk chosen from the list must still be there, on its own node.
    const RawDevice in = RawDevice::Open(sourceNode, RawDevice::Access::ReadOnly);
    // A listed disk that has left its node gets past this line: IsCheckedDisk then fails for the
    // unopened device and the answer tells of the change. With EACCES the open failure itself is
    // reported.
    if (!in.IsOpen() && !(NodeLeft(in) && DeviceOfDrive(source).IsKnown()))
        return DiskOpenFailureText(sourceNode, in.OpenError());
    if (!IsCheckedDisk(in, checked->source))
        return CheckedDiskChangeText(in, checked->source);
    if (!IsListedDevice(DriveNumberOf(source), in))
        return ListedDeviceChangeText(DriveNumberOf(source), in) + QLatin1Char(' ') + Tr("Nothing was written.");
    // The same device twice: the exclusive open below would fail for the
    // wrong reason.
    const StorageIdentity sourceId = in.Identity();
    // Read from the path, so a destination that is in use can still be compared.
    const StorageIdentity destinationId = platform::IdentityOfPath(destinationNode);
    // Two block devices are the same when their rdev agree, two others when they overlap; a block
    // device paired with a file is left to CheckOpenCloneDisks.
    if (sourceId.valid && destinationId.valid && sourceId.blockDevice == destinationId.blockDevice
        && (sourceId.blockDevice ? sourceId.rdev == destinationId.rdev : sourceId.Overlaps(destinationId)))
        return Tr("Source and destination disks are same.");
    // Opened for reading only: the check writes nothing.
    // Before the exclusive open: a disk attached in the chosen one's place
    // is refused as such, not as a disk in use.
    if (const RawDevice look = RawDevice::Open(destinationNode, RawDevice::Access::ReadOnly);
        DeviceOfDrive(destination).IsKnown() && (look.IsOpen() || NodeLeft(look))
        && !IsCheckedDisk(look, checked->destination))
        return CheckedDiskChangeText(look, checked->destination);
    // The exclusive open lasts while the checks below run, because out lives until the return.
    const RawDevice out = RawDevice::Open(destinationNode, RawDevice::Access::ReadOnly, RawDevice::Caching::Cached,
                                          RawDevice::Sharing::Exclusive);
    if (!out.IsOpen())
        return DestinationOpenFailureText(destinationNode, out.OpenError());
    // Checked again on this handle, since the node may have changed hands after the look above.
    if (!IsCheckedDisk(out, checked->destination))
        return CheckedDiskChangeText(out, checked->destination);
    if (!IsListedDevice(DriveNumberOf(destination), out))
        return ListedDeviceChangeText(DriveNumberOf(destination), out) + QLatin1Char(' ')
               + Tr("Nothing was written.");
    return CheckOpenCloneDisks(in, out, destinationNode, facts);
}

QString CheckOpenCloneDisks(const RawDevice &source, const RawDevice &destination, const QString &destinationNode,
                            const CloneSystemFacts &facts)
{
    const StorageIdentity from = source.Identity();
    const StorageIdentity to = destination.Identity();
    if (!from.valid || !to.valid)
        return Tr("The disks could not be told apart, so nothing is written.");
    if (from.blockDevice && to.blockDevice && from.rdev == to.rdev)
        return Tr("Source and destination disks are same.");
    if (!from.blockDevice && !to.blockDevice && from.Overlaps(to))
        return Tr("Source and destination disks are same.");

    // Each side's own disk, and the disks its blocks lie on.
    const quint64 fromDisk = from.blockDevice ? from.wholeDisk : 0;
    // 0 means that this side is no block device and has no disk of its own; the tests below skip
    // it then.
    const quint64 toDisk = to.blockDevice ? to.wholeDisk : 0;
    const QSet<quint64> belowFrom = platform::UnderlyingDisks(from, facts.sysRoot);
    const QSet<quint64> belowTo = platform::UnderlyingDisks(to, facts.sysRoot);
    // The second test covers stacking: if the destination is built on top of the source's disk,
    // belowTo holds that disk's number.
    if (from.Overlaps(to) || (fromDisk && belowTo.contains(fromDisk)))
        return Tr("The destination %1 lies on the source disk.").arg(destinationNode);
    if (toDisk && belowFrom.contains(toDisk))
        return Tr("The source disk lies on the destination %1.").arg(destinationNode);

    // What writing the destination overwrites: its own disk and the disks
    // it is stacked on (a loop device's file is not counted: writing it
    // changes that file only).
    const QSet<quint64> overwritten = platform::UnderlyingDisks(to, facts.sysRoot, false);
    for (const QString &name : facts.rootDisks) {
        const quint64 root = platform::BlockDeviceNumber(name, facts.sysRoot);
        if (root && overwritten.contains(root))
            return Tr("The destination %1 holds the running system.").arg(destinationNode);
    }
    for (const QString &area : platform::SwapAreas(facts.swaps)) {
        // Swap is traced down to the disks below it, so an area on one of the destination's
        // partitions counts against the whole disk.
        const QSet<quint64> below = platform::UnderlyingDisks(platform::IdentityOfPath(area), facts.sysRoot);
        if (below.intersects(overwritten))
            return Tr("The destination %1 holds active swap space.").arg(destinationNode);
    }

    // An unreported size of 0 is taken as 512, so 0 and 512 match while 4096 and 512 do not.
    const quint32 fromSector = source.LogicalSectorSize() ? source.LogicalSectorSize() : 512;
    const quint32 toSector = destination.LogicalSectorSize() ? destination.LogicalSectorSize() : 512;
    if (fromSector != toSector)
        return Tr("The destination's sectors are %1 bytes and the source's %2 bytes; a copy sector by sector "
                  "needs sectors of one size.")
            .arg(toSector)
            .arg(fromSector);
    const qint64 fromBytes = source.Size();
    const qint64 toBytes = destination.Size();
    // A destination of 0 bytes passes here and is caught as too small below, since the source has
    // at least 1 byte. Equal sizes are accepted.
    if (fromBytes <= 0 || toBytes < 0)
        return Tr("The size of the disks could not be read.");
    if (toBytes < fromBytes)
        return Tr("Destination disk size is smaller than source disk.");
    return {};
}
