/*
 * Finds the disk that holds the root file system, and whether it is rotational, by matching the
 * mount table and sysfs against the program's disk enumeration. Disks are named by their
 * enumeration index, as text, with an empty string for none. DetectBootDiskMediaType ties the
 * steps together and keeps the result in the one BootDiskState; GetSystemDiskNumber works apart
 * from that state.
 */
#include "drive_monitor/diskinfo/BootDisk.h"

#include "platform/DeviceEnumerators.h"
#include "platform/Platform.h"
#include "platform/SystemDisk.h"

#include <QDebug>
#include <QFile>
#include <QStringList>

namespace monitor {

namespace {

constexpr int kMaxDisks = 128;

QByteArray OwnMountInfo()
{
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

BootDiskState &BootDisk()
{
    static BootDiskState state;
    return state;
}

QString GetBootDiskNumber(const QByteArray &mountInfo, const QString &sysRoot)
{
    const QStringList rootDisks = platform::DisksHoldingRoot(mountInfo, sysRoot);
    if (rootDisks.isEmpty())
        return {};
    const platform::DiskEnumerator &disks = platform::Disks();
    // A root on a mapper over several disks: the first of them in the
    // enumeration's order.
    for (int i = 0; i < kMaxDisks; ++i) {
        // An empty node is a gap and not the end of the list, so the search goes on through index
        // 127.
        const QString node = disks.DiskNode(i);
        if (!node.isEmpty() && rootDisks.contains(platform::SysfsBlockNameOfNode(node, sysRoot))) {
            BootDisk().BootDiskFound = true;
            qDebug() << "boot disk" << i << node;
            return QString::number(i);
        }
    }
    return {};
}

// Returns 1 for rotational, 0 for not, and -1 when the disk or its sysfs value is missing or
// unreadable; trimming turns "1\n" into "1".
int RotationalOfDisk(int diskIndex, const QString &sysRoot)
{
    const QString node = platform::Disks().DiskNode(diskIndex);
    if (node.isEmpty())
        return -1;
    QFile file(sysRoot + QStringLiteral("/block/") + platform::SysfsBlockNameOfNode(node, sysRoot)
               + QStringLiteral("/queue/rotational"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray value = file.read(16).trimmed();
    if (value == "1")
        return 1;
    if (value == "0")
        return 0;
    return -1;
}

void DetectBootDiskMediaType(const QByteArray &mountInfo, const QString &sysRoot)
{
    if (BootDisk().BootDiskFound)
        return;
    // Only a null array selects the process's own mount table; an empty but non-null one is used
    // as given. Finding the disk sets BootDiskFound, so later calls return early even if the
    // rotational value was unknown and BootDiskIsHdd stayed as it was.
    const QString number = GetBootDiskNumber(mountInfo.isNull() ? OwnMountInfo() : mountInfo, sysRoot);
    if (number.isEmpty())
        return;
    const int rotational = RotationalOfDisk(number.toInt(), sysRoot);
    if (rotational >= 0)
        BootDisk().BootDiskIsHdd = rotational == 1;
}

// Accepts the GPT type GUID or the MBR type code, in either letter case.
bool IsEfiSystemPartitionType(const QString &partEntryType)
{
    return partEntryType.compare(QLatin1String("c12a7328-f81f-11d2-ba4b-00a0c93ec93b"), Qt::CaseInsensitive) == 0
           || partEntryType.compare(QLatin1String("0xef"), Qt::CaseInsensitive) == 0;
}

// The first matching partition in the listing decides when several disks have one.
QString GetSystemDiskNumber(const QString &sysRoot, const QString &devRoot)
{
    for (const platform::PartitionTypeEntry &entry : platform::ListPartitionTypes(sysRoot, devRoot)) {
        if (IsEfiSystemPartitionType(entry.partEntryType)) {
            qDebug() << "system partition" << entry.name << "on disk" << entry.diskIndex;
            return QString::number(entry.diskIndex);
        }
    }
    return {};
}

} // namespace monitor
