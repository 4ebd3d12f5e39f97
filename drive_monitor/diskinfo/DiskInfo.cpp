#include "drive_monitor/diskinfo/DiskInfo.h"

#include "drive_monitor/smart/SmartIdentity.h"
#include "platform/DeviceEnumerators.h"
#include "platform/Platform.h"
#include "platform/SysfsDiskIdentity.h"

#include <QFileInfo>
#include <QStringList>

namespace monitor {

namespace {

constexpr int kMaxDisks = 128;
constexpr int kFirstDiskNumber = 128;

// The sysfs name of a disk node, following links (/dev/disk/by-id/...).
QString BlockNameOfNode(const QString &node)
{
    const QString real = QFileInfo(node).canonicalFilePath();
    return QFileInfo(real.isEmpty() ? node : real).fileName();
}

bool EnumerationNamesADisk()
{
    const platform::DiskEnumerator &disks = platform::Disks();
    for (int i = 0; i < kMaxDisks; ++i) {
        if (!disks.DiskNode(i).isEmpty())
            return true;
    }
    return false;
}

} // namespace

DiskInfoList &DiskInfos()
{
    static DiskInfoList list;
    return list;
}

VolumeInfoList &VolumeInfos()
{
    static VolumeInfoList list;
    return list;
}

QString InterfaceTypeOf(const QString &transport, bool usb)
{
    if (usb || transport == QLatin1String("usb"))
        return QStringLiteral("USB");
    if (transport == QLatin1String("nvme"))
        return QStringLiteral("NVMe");
    if (transport == QLatin1String("sata") || transport == QLatin1String("ata"))
        return QStringLiteral("ATA");
    if (transport == QLatin1String("scsi") || transport == QLatin1String("sas"))
        return QStringLiteral("SCSI");
    return {};
}

QString StatusOf(const QString &state)
{
    if (state == QLatin1String("running") || state == QLatin1String("live"))
        return QStringLiteral("OK");
    return state;
}

DiskInfoList ReadPhysicalDisks(const QString &sysRoot)
{
    DiskInfoList list;
    const platform::DiskEnumerator &disks = platform::Disks();
    for (int i = 0; i < kMaxDisks; ++i) {
        const QString node = disks.DiskNode(i);
        if (node.isEmpty())
            continue;
        const platform::SysfsDiskIdentity sysfs = platform::ReadSysfsDiskIdentity(BlockNameOfNode(node), sysRoot);
        DiskInfoRecord record;
        record.Index = i;
        record.DiskNumber = kFirstDiskNumber + i;
        // SATA disks behind libata name their vendor "ATA": it says nothing.
        const QString vendor = sysfs.vendor == QLatin1String("ATA") ? QString() : sysfs.vendor;
        record.WmicModel = QStringList{vendor, sysfs.model}.join(QLatin1Char(' ')).simplified();
        record.InterfaceType = InterfaceTypeOf(sysfs.transport, sysfs.usb);
        record.Status = StatusOf(sysfs.state);
        const SmartIdentity identity = GetDiskIdentityFromSmart(i);
        record.Model = identity.model;
        record.SerialNumber = identity.serial;
        record.FirmwareVersion = identity.firmware;
        list.push_back(std::move(record));
    }
    return list;
}

void CollectPhysicalDisks(const QString &sysRoot)
{
    DiskInfoList list = ReadPhysicalDisks(sysRoot);
    if (!list.empty())
        DiskInfos() = std::move(list);
}

VolumeInfoList ReadVolumes(const QString &sysRoot, const QString &devRoot)
{
    VolumeInfoList list;
    for (const platform::FileSystemEntry &entry : platform::ListFileSystems(sysRoot, devRoot)) {
        VolumeInfoRecord record;
        record.Letter = entry.name;
        record.TotalBytes = entry.totalBytes;
        record.FreeBytes = entry.freeBytes;
        record.DiskIndex = quint32(entry.diskIndex);
        if (entry.readable) {
            const QString windowsName = platform::WindowsFsName(entry.blkidType, entry.blkidVersion);
            record.FileSystem = windowsName.isEmpty() ? entry.blkidType : windowsName;
            record.BitLocker = entry.blkidType == QLatin1String("BitLocker") ? QStringLiteral("YES")
                                                                             : QStringLiteral("NO");
        }
        list.push_back(std::move(record));
    }
    return list;
}

void CollectVolumes(const QString &sysRoot, const QString &devRoot)
{
    if (EnumerationNamesADisk())
        VolumeInfos() = ReadVolumes(sysRoot, devRoot);
}

QStringList VolumeNamesOfDisk(const VolumeInfoList &volumes, int diskIndex)
{
    QStringList names;
    for (const VolumeInfoRecord &record : volumes) {
        if (int(record.DiskIndex) == diskIndex)
            names << record.Letter;
    }
    return names;
}

} // namespace monitor
