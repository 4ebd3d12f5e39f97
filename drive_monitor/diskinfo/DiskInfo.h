// What the drive monitor knows of each physical disk and each file system
// after its start-up load: the disks with their interface, state and the
// identity smartctl reads, and the file systems with their sizes, disk and
// BitLocker state. The loading thread collects both before the main window
// exists; the pages read them afterwards.
#pragma once

#include <QString>

#include "drive_monitor/smart/SmartIdentity.h"
#include "platform/SmartctlRunner.h"
#include <QtGlobal>

#include <vector>

namespace monitor {

// One physical disk.
struct DiskInfoRecord
{
    int Index = 0;           // the disk's index in platform::Disks()
    QString WmicModel;       // what the kernel calls the disk (vendor and model)
    QString InterfaceType;   // "USB", "NVMe", "ATA", "SCSI"; empty when not known
    QString Status;          // "OK" for a running or live device, else the kernel's state text
    QString Model;           // reported by smartctl; empty when it told nothing
    QString SerialNumber;
    QString FirmwareVersion;
    int DiskNumber = 128;    // Index + 128: how the pages and disk lists name the disk
    bool SmartFailing = false; // the last SMART read called the disk failing
};
using DiskInfoList = std::vector<DiskInfoRecord>;

// One file system on a partition (or a whole disk) of an enumerated disk.
struct VolumeInfoRecord
{
    QString Letter;         // the device name, "sda1", "nvme0n1p2"
    qint64 FreeBytes = 0;   // statvfs while mounted, else 0
    qint64 TotalBytes = 0;  // statvfs while mounted, else the partition's size
    quint32 DiskIndex = 0;  // the disk the partition lies on (sysfs parent)
    QString FileSystem;     // "NTFS", "FAT32", "FAT", "exFAT", else libblkid's name ("ext4")
    QString BitLocker;      // "YES", "NO"; empty when the device could not be read
};
using VolumeInfoList = std::vector<VolumeInfoRecord>;

// The program's lists. Written only by the collectors on the loading
// thread, read by the GUI thread after the load has ended.
DiskInfoList &DiskInfos();
VolumeInfoList &VolumeInfos();

// The interface text of a disk from its sysfs transport and USB flag.
QString InterfaceTypeOf(const QString &transport, bool usb);
// "OK" for "running" and "live", else the state as the kernel gives it.
QString StatusOf(const QString &state);

// The disks of platform::Disks() as its last Refresh left them (the drive
// list's build refreshes it), in index order, each with one smartctl read
// (all disks at once, each within 20 s).
// Facts come from sysfs under `sysRoot`. An empty result means the
// enumeration named no disk.
DiskInfoList ReadPhysicalDisks(const QString &sysRoot = QStringLiteral("/sys"));
// Replaces DiskInfos() with ReadPhysicalDisks() when it names a disk.
void CollectPhysicalDisks(const QString &sysRoot = QStringLiteral("/sys"));

// The file systems of the disks of platform::Disks(), disk by disk in
// partition order.
VolumeInfoList ReadVolumes(const QString &sysRoot = QStringLiteral("/sys"),
                           const QString &devRoot = QStringLiteral("/dev"));
// Replaces VolumeInfos() with ReadVolumes() when the enumeration names a disk.
void CollectVolumes(const QString &sysRoot = QStringLiteral("/sys"), const QString &devRoot = QStringLiteral("/dev"));

// What the clone page's source list shows for a disk: for a fixed disk the
// first known of smartctl's model, the identity's model and its serial
// number; for a removable disk the kernel's model; "Disk Drive <n>" (n = the
// drive number - 128) when nothing is known or the disk has no facts. The
// notifier asks the drive monitor for a clone by this text, so both programs
// take it from here.
struct SourceEntryFacts
{
    bool fixedDisk = true;
    const DiskInfoRecord *record = nullptr; // the disk's facts; null: none
    QString identityModel;
    QString identitySerial;
    int driveNumber = 128;
};
QString SourceEntryText(const SourceEntryFacts &facts);

// The facts of disk n of platform::Disks() as the drive list would hold them
// (one smartctl read, sysfs under `sysRoot`); the disk's source entry text.
// Empty when the enumeration has no node for n.
// `timeoutMs` limits the smartctl run.
DiskInfoRecord ReadPhysicalDisk(int diskIndex, const QString &sysRoot = QStringLiteral("/sys"),
                                int timeoutMs = platform::SmartctlRunner::kDefaultTimeoutMs);
QString SourceEntryTextOfDisk(int diskIndex, const QString &sysRoot = QStringLiteral("/sys"),
                              int timeoutMs = platform::SmartctlRunner::kDefaultTimeoutMs);
// The same text with the identity a report already read gave: no smartctl run.
QString SourceEntryTextOfDisk(int diskIndex, const SmartIdentity &identity, const QString &sysRoot);

// The names of a disk's records ("sdb1", "sdb2"), in partition order.
QStringList VolumeNamesOfDisk(const VolumeInfoList &volumes, int diskIndex);

} // namespace monitor
