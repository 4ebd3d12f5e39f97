// Where a folder of this system lies on disk, for the location scans: the
// special folders (Desktop, Documents) and the mounted file system that
// holds a path. Windows asks the file system for a folder's extents; a FUSE
// mount (ntfs-3g) has no such query, so the readers take the mount's source
// and the path below its mount point and find the folder by name.
#pragma once

#include <QString>

namespace platform {

struct MountedPath
{
    QString mountPoint;  // "/mnt/x"
    QString device;      // the mount's source ("/dev/loop3", "/dev/sdb1", or an image file)
    QString backingFile; // the file behind a loop device; empty otherwise
    QString relative;    // the rest below the mount point, "/"-separated, no leading "/"; empty: the root
};

class FolderLocator
{
public:
    virtual ~FolderLocator() = default;
    // 1 Documents, 2 Desktop; empty for any other mode.
    virtual QString SpecialFolder(int mode) const = 0;
    // False when the path does not exist or no mount holds it.
    virtual bool Locate(const QString &path, MountedPath *out) const = 0;
};

// XDG special folders, /proc/self/mountinfo and /sys/block/loopN/loop/backing_file.
class LinuxFolderLocator final : public FolderLocator
{
public:
    QString SpecialFolder(int mode) const override;
    bool Locate(const QString &path, MountedPath *out) const override;
    // The mount that holds `canonicalPath` among the lines of a mountinfo
    // text (the longest mount point that is a prefix of it).
    static bool LocateIn(const QString &mountInfo, const QString &canonicalPath, MountedPath *out);
};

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
