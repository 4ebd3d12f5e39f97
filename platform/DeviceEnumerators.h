// Where the drive numbers of the programs lead on this system. A drive
// number below 0x80 names a volume by its letter index (0 = A), from 0x80 a
// physical disk by its index. The drive list asks the enumerators for the
// disks and volumes present (Refresh, then the queries); tests install their
// own enumerators that name image files.
#pragma once

#include <QString>
#include <QtGlobal>

#include <vector>

namespace platform {

// Media types as the drive list keeps them.
enum : quint8 {
    MediaTypeRemovable = 11, // removable medium (card reader, stick)
    MediaTypeFixed = 12,     // fixed medium
};

// What the system tells about one physical disk.
struct DiskGeometry
{
    bool valid = false;     // the disk exists and its size is known
    qint64 sizeBytes = 0;
    quint32 bytesPerSector = 512; // logical sector size
    quint8 mediaType = MediaTypeFixed;
    bool external = false;  // behind USB: a removable disk for the drive list
};

class DiskEnumerator
{
public:
    virtual ~DiskEnumerator() = default;
    // Looks at the system again; indexes may change. Until the first call
    // an enumerator that discovers disks knows none.
    virtual void Refresh() {}
    // Device node (or file) of physical disk n (0..127); empty when unknown.
    virtual QString DiskNode(int diskIndex) const = 0;
    // Size, sector size and media of disk n. The default opens the node
    // read-only and takes its size and logical sector size (512 for a file),
    // fixed media.
    virtual DiskGeometry Geometry(int diskIndex) const;
};

// Drive types of a volume, as the drive list names them.
enum class VolumeDriveType {
    Unknown,
    NoRootDir,
    Removable,
    Fixed,
    Remote,
    CdRom,
    RamDisk,
};

// One stretch of a volume on a physical disk, in bytes.
struct VolumeExtent
{
    int diskIndex = -1;
    qint64 startOffset = 0;
    qint64 length = 0;
};

// One volume the system would give a drive letter.
struct VolumeInfo
{
    QString token;      // root text: the mount point, or the node name when not mounted
    QString node;       // device node (or file) read through the volume's letter
    QString label;
    QString fsName;     // "NTFS", "FAT32", "FAT", "exFAT", "RAW", ...
    VolumeDriveType type = VolumeDriveType::Unknown;
    bool usbBus = false;  // the disk below sits behind USB
    qint64 totalBytes = 0; // 0 for both when the system cannot tell
    qint64 freeBytes = 0;
    quint32 bytesPerSector = 0;
    bool extentsKnown = false; // false: the volume does not answer the extents query
    std::vector<VolumeExtent> extents;
};

class VolumeEnumerator
{
public:
    virtual ~VolumeEnumerator() = default;
    virtual void Refresh() {}
    // Device node (or file) of the volume with letter index n (0..127); empty when unknown.
    virtual QString VolumeNode(int letterIndex) const = 0;
    // The volumes in letter order; the letter index is the position (the
    // drive list takes the first 26).
    virtual std::vector<VolumeInfo> ListVolumes() const { return {}; }
};

// No mapping: every number is unknown.
class UnmappedDiskEnumerator final : public DiskEnumerator
{
public:
    QString DiskNode(int) const override { return {}; }
};

class UnmappedVolumeEnumerator final : public VolumeEnumerator
{
public:
    QString VolumeNode(int) const override { return {}; }
};

// Whole disks from sysfs: sd*, nvme*n*, mmcblk*, vd*, xvd*, hd*, and loop
// devices with a backing file, in name order with digit runs compared as
// numbers ("loop2" before "loop10"), then the started md arrays and the
// device-mapper devices (dm-*: LVM logical volumes, dm-crypt) the same way;
// disk n is the n-th of them, nodes under devRoot.
class LinuxDiskEnumerator final : public DiskEnumerator
{
public:
    explicit LinuxDiskEnumerator(QString sysRoot = QStringLiteral("/sys"),
                                 QString devRoot = QStringLiteral("/dev"));
    void Refresh() override;
    QString DiskNode(int diskIndex) const override;
    // From sysfs: size x 512, queue/logical_block_size, removable (media 11
    // when 1), "usb" in the resolved device path (external).
    DiskGeometry Geometry(int diskIndex) const override;
    // Block names of the disks of the last Refresh, by index.
    const std::vector<QString> &BlockNames() const { return m_names; }

private:
    QString m_sysRoot;
    QString m_devRoot;
    std::vector<QString> m_names;
};

// The volumes Windows would give a letter: partitions of the enumerated
// disks (/sys/block/<disk>/<part>) and whole-disk file systems (md and dm
// devices among them), dm and md devices the disk enumerator does not
// list, and zram/ram devices (type RamDisk). A volume is kept when its
// file system is FAT, exFAT, NTFS or BitLocker, or when it has none (named
// "RAW"); ext, swap, RAID members and the like get no letter, and neither
// do EFI system, Microsoft reserved and recovery partitions or the NTFS
// "System Reserved" partition. File-system
// type and label come from libblkid, mount point from /proc/self/mountinfo,
// sizes from statvfs while mounted (else the device size, free 0).
class LinuxVolumeEnumerator final : public VolumeEnumerator
{
public:
    explicit LinuxVolumeEnumerator(QString sysRoot = QStringLiteral("/sys"),
                                   QString devRoot = QStringLiteral("/dev"));
    // Takes the disk indexes from platform::Disks(), refreshed before.
    void Refresh() override;
    QString VolumeNode(int letterIndex) const override;
    std::vector<VolumeInfo> ListVolumes() const override { return m_volumes; }

private:
    QString m_sysRoot;
    QString m_devRoot;
    std::vector<VolumeInfo> m_volumes;
};

// The Windows name of a libblkid file-system type: "vfat" with VERSION
// "FAT32" gives "FAT32", other FAT versions "FAT"; "ntfs" "NTFS"; "exfat"
// "exFAT"; "udf" "UDF"; "BitLocker" an empty name (a locked volume tells
// none); no type "RAW". Any other type gives a null string: the volume gets
// no letter.
QString WindowsFsName(const QString &blkidType, const QString &blkidVersion);

// Mount points by device number (major:minor) from a mountinfo text; the
// first mount of a device wins. Escapes (\040 and the like) are decoded.
struct MountEntry
{
    quint32 major = 0;
    quint32 minor = 0;
    QString mountPoint;
};
std::vector<MountEntry> ParseMountInfo(const QByteArray &text);

// One file system on a disk of platform::Disks(), or a partition of one that
// could not be read.
struct FileSystemEntry
{
    QString name;          // block name: "sda1", "nvme0n1p2"; the disk's own for a whole-disk file system
    QString node;          // under devRoot
    int diskIndex = -1;    // the disk whose sysfs folder holds the partition
    bool readable = false; // the probe opened the device
    QString blkidType;     // libblkid's TYPE ("ext4", "vfat", "BitLocker"); empty when unreadable
    QString blkidVersion;  // libblkid's VERSION ("FAT32")
    QString mountPoint;    // first mount of the device; empty when not mounted
    qint64 totalBytes = 0; // statvfs while mounted, else the partition's size
    qint64 freeBytes = 0;  // statvfs while mounted, else 0
};

// Every partition of the disks of platform::Disks() (as their last Refresh
// left them) that holds a file system libblkid knows, disk by disk in
// partition order; a disk without partitions gives its own file system.
// Partitions whose device cannot be opened are kept, unreadable; those that
// are read and hold no file system are left out. Probes read only.
std::vector<FileSystemEntry> ListFileSystems(const QString &sysRoot = QStringLiteral("/sys"),
                                             const QString &devRoot = QStringLiteral("/dev"));

// Whether the disk enumerator lists the whole disk `name` ("sdb", "loop3")
// as it stands in sysfs now: a loop device only while a file is attached,
// an md array or device-mapper device only while it has a size.
bool IsListedDiskName(const QString &name, const QString &sysRoot = QStringLiteral("/sys"));

// The sysfs block name of a disk node of platform::Disks() ("sda", "loop3"):
// its own name when sysfs knows it, else the name of what a link
// (/dev/disk/by-id/...) leads to.
QString SysfsBlockNameOfNode(const QString &node, const QString &sysRoot = QStringLiteral("/sys"));

// One partition of a disk of platform::Disks() and its entry in the disk's
// partition table.
struct PartitionTypeEntry
{
    QString name;          // block name: "sda1", "loop0p2"
    int diskIndex = -1;    // the disk whose sysfs folder holds the partition
    QString partEntryType; // libblkid's PART_ENTRY_TYPE: "0xef", or a GPT type GUID in lower case;
                           // empty when the device could not be read
};

// Every partition of the disks of platform::Disks() (as their last Refresh
// left them), disk by disk in partition order, with its table entry type.
// Probes read only.
std::vector<PartitionTypeEntry> ListPartitionTypes(const QString &sysRoot = QStringLiteral("/sys"),
                                                   const QString &devRoot = QStringLiteral("/dev"));

// Where the file system that begins `startBytes` into a whole disk (by its
// device number) is seen by this system: the block name of the partition
// the kernel shows starting there, or the disk's own for 0 on a disk
// without partitions, and its first mount point. Empty when sysfs shows no
// such device (an image file, a partition the kernel was not told of).
struct BlockPlace
{
    QString name;       // "sdb1", "loop3p2", "loop4"
    QString mountPoint; // empty when not mounted
};
BlockPlace BlockPlaceOf(quint64 diskRdev, qint64 startBytes, const QString &sysRoot = QStringLiteral("/sys"));

} // namespace platform
