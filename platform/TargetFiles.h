// Where recovered files are written: this system's side of the Windows file
// creation, writing and time calls of the saving engine. Every name is one
// path component taken relative to an open folder descriptor, so a walk
// never goes through the process's current folder, never follows a link
// planted in the destination and never replaces a file it was not told to.
#pragma once

#include "platform/RawDevice.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace platform {

class TargetFile
{
public:
    TargetFile() = default;
    ~TargetFile();
    TargetFile(TargetFile &&other) noexcept;
    TargetFile &operator=(TargetFile &&other) noexcept;
    TargetFile(const TargetFile &) = delete;
    TargetFile &operator=(const TargetFile &) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    int Descriptor() const { return m_fd; }
    // Writes every byte (short writes and EINTR looped); false with errno in
    // *error when the system refused (ENOSPC, EFBIG, EIO...).
    bool WriteAll(const void *data, qint64 bytes, int *error = nullptr);
    // The same at `offset`, without moving the file position (filling in a
    // field written earlier).
    bool WriteAllAt(qint64 offset, const void *data, qint64 bytes, int *error = nullptr);
    // Last-write time in whole seconds since 1970 UTC (futimens); the access
    // time is left as it is. This system keeps no creation time to set.
    bool SetModifiedTime(qint64 secondsUtc);
    // Closes; false when the close reported a deferred write error.
    bool Close(int *error = nullptr);
    // Hands the descriptor over (the caller closes it).
    int Release();

private:
    friend class TargetFolder;
    explicit TargetFile(int fd) : m_fd(fd) {}
    int m_fd = -1;
};

class TargetFolder
{
public:
    TargetFolder() = default;
    ~TargetFolder();
    TargetFolder(TargetFolder &&other) noexcept;
    TargetFolder &operator=(TargetFolder &&other) noexcept;
    TargetFolder(const TargetFolder &) = delete;
    TargetFolder &operator=(const TargetFolder &) = delete;

    // The destination the user chose (an absolute path; links in it are the
    // user's own and are followed). Not open on failure, errno in *error.
    static TargetFolder OpenPath(const QString &path, int *error = nullptr);

    bool IsOpen() const { return m_fd >= 0; }
    int Descriptor() const { return m_fd; }

    // Creates the sub-folder `name` (0755) unless it exists and opens it;
    // an existing link of that name is refused (ELOOP / ENOTDIR).
    TargetFolder EnterChild(const QString &name, int *error = nullptr) const;
    // True when anything of that name is there (a link, an unreadable file, a folder).
    bool Exists(const QString &name) const;
    // True when `name` is a regular file (not followed through a link).
    bool IsRegularFile(const QString &name) const;
    // Up to `maxBytes` from the start of the regular file `name` (never
    // through a link); empty when it is no regular file or cannot be read.
    QByteArray ReadHead(const QString &name, int maxBytes) const;
    // What `name` is on this system (not followed through a link); not
    // valid when there is nothing of that name.
    StorageIdentity Identity(const QString &name) const;
    // A new file: O_CREAT|O_EXCL|O_NOFOLLOW, mode 0644; fails with EEXIST
    // when any entry of that name is there.
    TargetFile CreateNew(const QString &name, int *error = nullptr) const;
    // Replaces the content of an existing regular file (the user answered
    // "Overwrite"); anything else of that name (link, folder, device) is
    // refused, and a missing file is created as by CreateNew.
    TargetFile OpenForOverwrite(const QString &name, int *error = nullptr) const;
    // Removes `name` when it is a regular file or a link (never followed);
    // true when nothing of that name is left. A folder is refused.
    bool RemoveFile(const QString &name, int *error = nullptr) const;
    // Renames `from` to `to` inside this folder unless anything named `to`
    // is there (EEXIST then).
    bool RenameNoReplace(const QString &from, const QString &to, int *error = nullptr) const;
    // Renames `from` to `to` inside this folder, replacing a file (or the
    // link itself, never what it names) of that name.
    bool RenameOver(const QString &from, const QString &to, int *error = nullptr) const;
    // The absolute path of the folder as the system reported it when first
    // asked (for messages).
    QString Path() const;
    // Bytes an unprivileged writer may still use on the file system that
    // holds this folder (one call on its descriptor); 0 with `known` false
    // when that cannot be asked.
    quint64 FreeBytes(bool *known = nullptr) const;

private:
    explicit TargetFolder(int fd) : m_fd(fd) {}
    int m_fd = -1;
    mutable QString m_path; // Path()'s answer, once asked
};

// The name as this system stores it (UTF-8 bytes).
QByteArray EncodeComponent(const QString &name);

// True when writing below `destination` could change the source: the
// destination lies on the source device (or a partition of the source disk,
// or the disk of a source partition), on a file system mounted from the
// source image through a loop device, or is the image file itself.
// `source` is the device node or the image file being read.
// A folder the run would create counts as its nearest existing ancestor.
bool DestinationOverlapsSource(const QString &destination, const QString &source);

// The canonical path of `path`, or of its nearest existing ancestor when it
// does not exist yet; empty when nothing of it exists.
QString NearestExistingPath(const QString &path);
// Bytes an unprivileged writer may still use on the file system that holds
// `path` (or its nearest existing ancestor); 0 when that cannot be asked
// (`known` false then).
quint64 FreeBytesAt(const QString &path, bool *known = nullptr);

} // namespace platform
