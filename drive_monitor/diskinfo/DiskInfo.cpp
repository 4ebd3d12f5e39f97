/*
 * Builds the disk and file-system lists from platform::Disks(), sysfs and smartctl, and picks the
 * text that names a disk in the clone page's source list. The two collectors read into fresh lists
 * and replace the program's lists only when the enumeration names a disk, so an empty enumeration
 * leaves the former lists standing. PhysicalDiskRecord gathers one disk's facts, with or without a
 * smartctl run, and both the list load and the entry texts rest on it. platform::Disks() must have
 * been refreshed before, since nothing here does it.
 */
#include "drive_monitor/diskinfo/DiskInfo.h"

#include "disk/DiskIdentityReader.h"
#include "disk/DriveRecords.h"
#include "drive_monitor/smart/SmartData.h"
#include "drive_monitor/smart/SmartFigures.h"
#include "drive_monitor/smart/SmartIdentity.h"
#include "drive_monitor/smart/SmartOutputParser.h"
#include "drive_monitor/smart/SmartctlRun.h"
#include "platform/DeviceEnumerators.h"
#include "platform/Platform.h"
#include "platform/SysfsDiskIdentity.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace monitor {

namespace {

// Indexes 0 to 127 are each probed, so a gap in the enumeration does not hide the disks behind it.
constexpr int kMaxDisks = 128;
// Disk numbers start here: index 2 is disk number 130.
constexpr int kFirstDiskNumber = 128;
// The limit of one disk's identity read for the list: a disk that does not
// answer within it is listed by what sysfs knows.
constexpr int kDiskReadTimeoutMs = 20000;

// The sysfs name of a disk node, following links (/dev/disk/by-id/...).
QString BlockNameOfNode(const QString &node)
{
    // canonicalFilePath() is empty for a path that does not exist; the name is then cut from the
    // path as given.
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

// The list lives as long as the program, but CollectPhysicalDisks swaps its contents: a pointer to
// a record does not survive the next collection.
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

// The USB flag is tested first, so a disk with the transport "sata" behind a USB bridge is still
// shown as "USB".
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

namespace {

// The disk's facts; `known` null: smartctl is asked for its identity.
DiskInfoRecord PhysicalDiskRecord(int diskIndex, const QString &sysRoot, const SmartIdentity *known, int timeoutMs)
{
    // Without a node the defaults go back, with Index 0 and DiskNumber 128, which look like the
    // first disk's. Callers that must tell the two apart test DiskNode first, as both
    // SourceEntryTextOfDisk overloads do.
    DiskInfoRecord record;
    const QString node = platform::Disks().DiskNode(diskIndex);
    if (node.isEmpty())
        return record;
    const platform::SysfsDiskIdentity sysfs = platform::ReadSysfsDiskIdentity(BlockNameOfNode(node), sysRoot);
    record.Index = diskIndex;
    record.DiskNumber = kFirstDiskNumber + diskIndex;
    // SATA disks behind libata name their vendor "ATA": it says nothing.
    const QString vendor = sysfs.vendor == QLatin1String("ATA") ? QString() : sysfs.vendor;
    // simplified() removes the blank that join leaves when the vendor or the model is empty, and
    // the padding inside either.
    record.WmicModel = QStringList{vendor, sysfs.model}.join(QLatin1Char(' ')).simplified();
    record.InterfaceType = InterfaceTypeOf(sysfs.transport, sysfs.usb);
    record.Status = StatusOf(sysfs.state);
    SmartIdentity identity;
    if (known) {
        identity = *known;
    } else {
        // One report gives the identity and the disk's verdict.
        const SmartctlResult run = RunSmartctl(diskIndex, {QStringLiteral("-a")}, timeoutMs);
        // When the run fails, the model, serial and firmware stay empty and SmartFailing stays
        // false; the sysfs facts read above are kept.
        if (run.errorText.isEmpty()) {
            identity = ReadSmartIdentityText(run.text);
            SmartData data;
            LoadSmartData(run, data);
            record.SmartFailing = SmartFailing(data);
        } else {
            identity.errorText = run.errorText;
        }
    }
    record.Model = identity.model;
    record.SerialNumber = identity.serial;
    record.FirmwareVersion = identity.firmware;
    return record;
}

// The drive list's text of a disk with these facts.
QString EntryTextOfRecord(int diskIndex, const DiskInfoRecord &record, const QString &sysRoot);

} // namespace

DiskInfoRecord ReadPhysicalDisk(int diskIndex, const QString &sysRoot, int timeoutMs)
{
    return PhysicalDiskRecord(diskIndex, sysRoot, nullptr, timeoutMs);
}

DiskInfoList ReadPhysicalDisks(const QString &sysRoot)
{
    const platform::DiskEnumerator &disks = platform::Disks();
    // The indexes are gathered first because a position in the list is not a disk index: nodes at
    // 0 and 2 fill list[0] and list[1], whose Index fields are 0 and 2.
    std::vector<int> indexes;
    for (int i = 0; i < kMaxDisks; ++i) {
        if (!disks.DiskNode(i).isEmpty())
            indexes.push_back(i);
    }
    // Every disk read at once, each within its limit: the wait is the
    // slowest disk's, not the sum of them all (a machine of nine disks that
    // answer in three seconds each waited nearly half a minute).
    DiskInfoList list(indexes.size());
    std::vector<std::thread> readers;
    readers.reserve(indexes.size());
    // The list has its full size before the first thread starts and each thread writes only its
    // own element, so no lock is needed. k is captured by value because the loop changes it while
    // the threads run.
    for (size_t k = 0; k < indexes.size(); ++k)
        readers.emplace_back([&list, &indexes, &sysRoot, k] {
            list[k] = ReadPhysicalDisk(indexes[k], sysRoot, kDiskReadTimeoutMs);
        });
    // The threads hold references to locals of this function, and destroying a joinable
    // std::thread ends the program, so all are joined before the return.
    for (std::thread &reader : readers)
        reader.join();
    return list;
}

QString SourceEntryText(const SourceEntryFacts &facts)
{
    // Drive number 130 gives "Disk Drive 2".
    const QString diskDriveText = QCoreApplication::translate("MainWindow", "Disk Drive ")
                                  + QString::number(facts.driveNumber - kFirstDiskNumber);
    const DiskInfoRecord *record = facts.record;
    if (!record)
        return diskDriveText;
    if (!facts.fixedDisk)
        return record->WmicModel.isEmpty() ? diskDriveText : record->WmicModel;
    // Pointers avoid copying the three texts; the first that is not empty wins, in the order
    // smartctl model, identity model, identity serial.
    for (const QString *candidate : {&record->Model, &facts.identityModel, &facts.identitySerial}) {
        if (!candidate->isEmpty())
            return *candidate;
    }
    return diskDriveText;
}

QString SourceEntryTextOfDisk(int diskIndex, const QString &sysRoot, int timeoutMs)
{
    if (platform::Disks().DiskNode(diskIndex).isEmpty())
        return {};
    return EntryTextOfRecord(diskIndex, ReadPhysicalDisk(diskIndex, sysRoot, timeoutMs), sysRoot);
}

QString SourceEntryTextOfDisk(int diskIndex, const SmartIdentity &identity, const QString &sysRoot)
{
    if (platform::Disks().DiskNode(diskIndex).isEmpty())
        return {};
    // With an identity given no smartctl run takes place, so the time limit of 0 is never used.
    return EntryTextOfRecord(diskIndex, PhysicalDiskRecord(diskIndex, sysRoot, &identity, 0), sysRoot);
}

namespace {

QString EntryTextOfRecord(int diskIndex, const DiskInfoRecord &record, const QString &sysRoot)
{
    const platform::DiskEnumerator &disks = platform::Disks();
    SourceEntryFacts facts;
    facts.record = &record;
    facts.driveNumber = record.DiskNumber;
    // The drive list's kind: removable media, or a fixed medium that sysfs
    // calls removable or external; its identity holds sysfs's model and
    // serial in the node's 8-bit fields.
    const std::unique_ptr<DiskModelInfo> info = GetDiskModelAndSerial(diskIndex, sysRoot);
    // A null info leaves the decision to the geometry's media type alone.
    facts.fixedDisk = disks.Geometry(diskIndex).mediaType == platform::MediaTypeFixed && !(info && info->removable == 1);
    if (facts.fixedDisk && info) {
        // The identity starts zeroed and each copy takes the size of the source field, so the
        // fields of DiskIdentity must be at least as large as those of DiskModelInfo.
        DiskIdentity identity{};
        std::memcpy(identity.Model, info->model, sizeof info->model);
        std::memcpy(identity.Serial, info->serial, sizeof info->serial);
        facts.identityModel = identity.GetModel();
        facts.identitySerial = identity.GetSerial();
    }
    return SourceEntryText(facts);
}

} // namespace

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
        // An unreadable device keeps both texts empty, which sets "not known" apart from a
        // BitLocker "NO".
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
    // The test is for disks, not volumes: disks without a file system rightly empty the list,
    // while an enumeration without disks keeps the old one.
    if (EnumerationNamesADisk())
        VolumeInfos() = ReadVolumes(sysRoot, devRoot);
}

QStringList VolumeNamesOfDisk(const VolumeInfoList &volumes, int diskIndex)
{
    QStringList names;
    for (const VolumeInfoRecord &record : volumes) {
        // The cast back to int undoes the one to quint32 in ReadVolumes before the comparison.
        if (int(record.DiskIndex) == diskIndex)
            names << record.Letter;
    }
    return names;
}

} // namespace monitor
