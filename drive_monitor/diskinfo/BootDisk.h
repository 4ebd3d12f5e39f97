// Which disk the running system started from (the disk under "/"), whether
// it spins, and which disk holds the EFI system partition. The drive lists'
// fill asks for the boot disk's media type until the boot disk is found
// once; the main window selects the system disk after the fill.
#pragma once

#include <QByteArray>
#include <QString>

namespace monitor {

struct BootDiskState
{
    // The boot disk was found; from then on it is not looked for again
    // during the run, even when disks come or go.
    bool BootDiskFound = false;
    // The boot disk rotates (a hard disk); false for a solid-state disk,
    // and kept when the media type cannot be read.
    bool BootDiskIsHdd = false;
};
// The program's one state, written only by the GUI thread.
BootDiskState &BootDisk();

// The index in platform::Disks() of the disk holding the device mounted on
// "/" in `mountInfo` (a /proc/self/mountinfo text), in decimal; sets
// BootDiskFound when it names one. Empty when "/" is not on a block device
// of an enumerated disk (an overlay, a network mount).
QString GetBootDiskNumber(const QByteArray &mountInfo, const QString &sysRoot = QStringLiteral("/sys"));

// 1 for a rotating disk, 0 for a solid-state one (sysfs queue/rotational of
// the disk's block name), -1 when that cannot be read.
int RotationalOfDisk(int diskIndex, const QString &sysRoot = QStringLiteral("/sys"));

// The fill's first step: while BootDiskFound is false, looks for the boot
// disk and sets BootDiskIsHdd from its media type (kept when unknown). A
// null `mountInfo` reads this process's /proc/self/mountinfo.
void DetectBootDiskMediaType(const QByteArray &mountInfo = QByteArray(),
                             const QString &sysRoot = QStringLiteral("/sys"));

// GPT's EFI System type or MBR's 0xef.
bool IsEfiSystemPartitionType(const QString &partEntryType);

// The index of the disk (platform::Disks() order) that holds the first EFI
// system partition, disks in index order and partitions in table order, in
// decimal; empty when there is none.
QString GetSystemDiskNumber(const QString &sysRoot = QStringLiteral("/sys"),
                            const QString &devRoot = QStringLiteral("/dev"));

} // namespace monitor
