#include "bootable/UsbDriveList.h"

#include "platform/DeviceEnumerators.h"
#include "platform/SysfsDiskIdentity.h"
#include "platform/SystemDisk.h"

#include <QFileInfo>

namespace {

// Disk numbers run from 0 to 127, as the drive numbers 0x80 to 0xFF.
constexpr int kMaxDisks = 128;

} // namespace

UsbDriveSource RunningSystemDriveSource()
{
    UsbDriveSource source;
    source.systemDisks = platform::DisksHoldingRunningSystem();
    return source;
}

QString UsbDriveText(const QString &vendor, const QString &model)
{
    QString text;
    const QStringList words = (vendor + QLatin1Char(' ') + model).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &word : words)
        text += word + QLatin1Char(' ');
    return text;
}

std::vector<UsbDrive> ListUsbDrives(platform::DiskEnumerator &disks, const UsbDriveSource &source)
{
    std::vector<UsbDrive> drives;
    disks.Refresh();
    for (int index = 0; index < kMaxDisks; ++index) {
        const QString node = disks.DiskNode(index);
        if (node.isEmpty())
            break;
        const QString blockName = QFileInfo(node).fileName();
        if (source.systemDisks.contains(blockName))
            continue;
        const platform::SysfsDiskIdentity identity = platform::ReadSysfsDiskIdentity(blockName, source.sysRoot);
        if (!identity.present || !identity.removable || !identity.usb)
            continue;
        UsbDrive drive;
        drive.diskIndex = index;
        drive.text = UsbDriveText(identity.vendor, identity.model);
        drive.node = node;
        drive.serial = identity.serial;
        drive.sizeBytes = disks.Geometry(index).sizeBytes;
        drive.device = platform::IdentityOfDeviceNode(node, source.sysRoot);
        drives.push_back(drive);
    }
    return drives;
}
