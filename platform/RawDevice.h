// Raw access to a device node or an image file: this system's side of the
// Windows volume and disk handles. A RawDevice is a file descriptor with
// positioned reads and writes that finish the whole transfer; a
// default-constructed one is "no handle".
#pragma once

#include <QString>
#include <QtGlobal>

namespace platform {

// What a path or descriptor names on this system, for telling whether two
// handles reach the same storage. A partition and its whole disk overlap.
struct StorageIdentity
{
    bool valid = false;
    bool blockDevice = false;
    quint64 device = 0;    // regular file: containing device and inode
    quint64 inode = 0;
    quint64 rdev = 0;      // block device: its own number
    quint64 wholeDisk = 0; // block device: the whole disk it belongs to (itself for a disk)

    bool Overlaps(const StorageIdentity &other) const;
    // The same device (by its number) or the same file (by its inode).
    bool Same(const StorageIdentity &other) const;
};

StorageIdentity IdentityOfPath(const QString &path);
// The identity of the block device with that device number.
StorageIdentity IdentityOfBlockDevice(quint64 rdev);

class RawDevice
{
public:
    // WriteOnly serves a copy's destination, which is never read back.
    enum class Access { ReadOnly, ReadWrite, WriteOnly };
    // Direct: a block device is opened with O_DIRECT, so every read reaches
    // the medium and a failing sector fails its own read instead of a whole
    // page-cache readahead; buffers, offsets and sizes must then be aligned
    // to the logical sector size (4 KiB alignment serves every disk). Files
    // are read through the cache either way.
    enum class Caching { Cached, Direct };
    // Exclusive: a block device is opened with O_EXCL, which the kernel
    // refuses (EBUSY) while the device or any of its partitions is mounted,
    // in a mapper or RAID set, or opened exclusively by someone else; while
    // the handle stays open nobody else can claim it. No effect on files.
    enum class Sharing { Shared, Exclusive };

    RawDevice() = default;
    ~RawDevice();
    RawDevice(RawDevice &&other) noexcept;
    RawDevice &operator=(RawDevice &&other) noexcept;
    RawDevice(const RawDevice &) = delete;
    RawDevice &operator=(const RawDevice &) = delete;

    // open(2) with O_CLOEXEC, read-only unless write access is asked for
    // (never created, never truncated). The result is not open on failure;
    // OpenError() then holds errno.
    static RawDevice Open(const QString &path, Access access = Access::ReadOnly,
                          Caching caching = Caching::Cached, Sharing sharing = Sharing::Shared);

    bool IsOpen() const { return m_fd >= 0; }
    bool IsWritable() const { return m_writable; }
    bool IsDirect() const { return m_direct; }
    int Descriptor() const { return m_fd; }
    int OpenError() const { return m_openError; }
    void Close();

    // Positioned transfers that loop over short counts and EINTR. A read
    // stops early only at the end of the data; both return the bytes
    // transferred, or -1 on an error (errno kept).
    qint64 ReadAt(qint64 offset, void *buffer, qint64 bytes) const;
    qint64 WriteAt(qint64 offset, const void *buffer, qint64 bytes) const;
    // Tells the system these bytes will be read soon (posix_fadvise
    // WILLNEED): it reads them into the cache in large requests of its own
    // while the caller works. Nothing for a direct handle; false when the
    // system refused.
    bool ReadAheadHint(qint64 offset, qint64 bytes) const;
    // Reads the bytes into the page cache as a read would, the kernel's own
    // read-ahead following the stream, without copying them out (sendfile(2)
    // to /dev/null). The bytes brought in, fewer at the end of the data; -1
    // when the system refuses (errno kept), the caller then reads them.
    qint64 ReadIntoCache(qint64 offset, qint64 bytes) const;
    // How many of the bytes from offset (at most bytes) lie in a hole of a
    // sparse file, which reads as zeros and has nothing to bring into the
    // cache; 0 where data lies there, for a device or when the system
    // cannot say.
    qint64 HoleBytes(qint64 offset, qint64 bytes) const;
    // Whether every page of these bytes is in the system's cache, read or
    // being read (cachestat(2)); false when some are not or the system
    // cannot tell.
    bool IsCached(qint64 offset, qint64 bytes) const;
    // One read from the current position, looped the same way.
    qint64 Read(void *buffer, qint64 bytes) const;
    // fdatasync(2): true once every byte written through any handle of the
    // device has reached the medium (errno kept on failure).
    bool FlushToMedium() const;

    // Size in bytes (BLKGETSIZE64 for a block device, the file size
    // otherwise); -1 when unknown.
    qint64 Size() const;
    // Sector sizes of a block device (BLKSSZGET, BLKPBSZGET); 0 for a file or
    // when the system does not say.
    quint32 LogicalSectorSize() const;
    quint32 PhysicalSectorSize() const;

    StorageIdentity Identity() const;

private:
    int m_fd = -1;
    bool m_writable = false;
    bool m_direct = false;
    int m_openError = 0;
};

} // namespace platform
