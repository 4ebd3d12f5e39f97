// Where a folder of this system lies on disk, for the location scans: the
// special folders (Desktop, Documents), the mounted file system that holds a
// path, and where the kernel says a folder's data begins (FIEMAP). A FUSE
// mount (ntfs-3g, exfat-fuse) has no extent query, so the readers then take
// the mount's source and the path below its mount point and find the folder
// by name.
#pragma once

#include <QString>
#include <QStringList>

namespace platform {

struct MountedPath
{
    QString mountPoint;  // "/mnt/x"
    QString device;      // the mount's source ("/dev/loop3", "/dev/sdb1", or an image file)
    QString backingFile; // the file behind a loop device; empty otherwise
    // The folder's path inside the file system, "/"-separated, no leading
    // "/"; empty: its root. A bind mount or a BTRFS subvolume mounted on its
    // own shows a folder of the file system at its mount point: the path
    // then begins with that folder's.
    QString relative;
    QString fsType;          // as the mount table names it ("ext4", "btrfs", "fuseblk", "tmpfs")
    quint64 blockDevice = 0; // the block device holding the file system (major:minor); 0 when none is known
};

class FolderLocator
{
public:
    virtual ~FolderLocator() = default;
    // 1 Documents, 2 Desktop; empty for any other mode.
    virtual QString SpecialFolder(int mode) const = 0;
    // False when the path does not exist or no mount holds it.
    virtual bool Locate(const QString &path, MountedPath *out) const = 0;
    // The byte offset on the mount's device where the folder's first extent
    // begins; false where the file system gives no extents (FUSE, a folder
    // kept inline, an extent whose place is not known yet).
    virtual bool FirstExtentOffset(const QString &path, quint64 *offset) const
    {
        Q_UNUSED(path)
        Q_UNUSED(offset)
        return false;
    }
};

// XDG special folders, /proc/self/mountinfo and /sys/block/loopN/loop/backing_file.
class LinuxFolderLocator final : public FolderLocator
{
public:
    QString SpecialFolder(int mode) const override;
    bool Locate(const QString &path, MountedPath *out) const override;
    bool FirstExtentOffset(const QString &path, quint64 *offset) const override;
    // The mount that holds `canonicalPath` among the lines of a mountinfo
    // text (the longest mount point that is a prefix of it; of mounts on one
    // point the last, which covers the others). Its block device is the
    // line's major:minor unless that names none (major 0: BTRFS, FUSE,
    // tmpfs); Locate then asks the source's node.
    static bool LocateIn(const QString &mountInfo, const QString &canonicalPath, MountedPath *out);
};

// Mount points of the kernel's pseudo file systems (proc, sysfs, devtmpfs,
// cgroup and their kin) among the lines of a mountinfo text, and in this
// process's mount table. A folder walk does not go into them: their files
// are the kernel's tables, not data, and some never end.
QStringList PseudoFileSystemMountsIn(const QString &mountInfo);
QStringList PseudoFileSystemMounts();

// The block device `blockDevice` (major:minor) lies on: the whole disk and
// the byte where it begins there (a partition), or itself at byte 0 (a disk,
// a loop device, a device-mapper or md device). False when sysfs does not
// know it.
struct BlockDevicePlace
{
    quint64 wholeDisk = 0;
    qint64 startByte = 0;
};
bool PlaceOfBlockDevice(quint64 blockDevice, BlockDevicePlace *out);

FolderLocator &Locations();
// Replaces the locator (nullptr restores the Linux one). Install before workers start.
void SetLocations(FolderLocator *locator);

class ScopedLocations
{
public:
    explicit ScopedLocations(FolderLocator *locator) { SetLocations(locator); }
    ~ScopedLocations() { SetLocations(nullptr); }
    ScopedLocations(const ScopedLocations &) = delete;
    ScopedLocations &operator=(const ScopedLocations &) = delete;
};

} // namespace platform
