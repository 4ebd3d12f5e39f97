// An optical drive as the disc readers see it: MMC commands whose data
// comes from the drive, the disc size, the kind of tracks, raw audio
// frames, positioned reads of 2048-byte sectors and the disc's label. Two
// backends: SgOpticalDevice (a drive node, through SG_IO and the CD-ROM
// ioctls) and DiscImageDevice (disc images, for tests and benches). No
// call writes to the drive.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>

namespace platform {

// Time limits of the commands, in seconds: information commands answer at
// once on a sound drive, sector reads may retry a damaged disc for long.
constexpr quint32 kOpticalInfoTimeout = 6000;
constexpr quint32 kOpticalReadTimeout = 18000;

class OpticalDevice
{
public:
    virtual ~OpticalDevice() = default;

    // The drive's name on this system, such as "sr0".
    virtual QString Name() const = 0;

    // Sends one MMC command of `cdbLength` bytes with `length` bytes of data
    // from the drive into `data`. False when the command did not complete or
    // the drive answered with an error; `error` then holds errno, EIO when
    // the drive itself reported a medium or device error.
    virtual bool Command(const quint8 *cdb, int cdbLength, quint8 *data, quint32 length, quint32 timeoutSeconds,
                         int *error) = 0;

    // Disc size in bytes; 0, or errno (ENOMEDIUM: the tray is empty).
    virtual int DiscSize(quint64 *bytes) = 0;

    // 1 audio tracks only, 2 data tracks only, 3 both; 0 when the drive
    // does not say.
    virtual int DiscKind() = 0;

    // `count` raw 2352-byte CD-DA frames from `lba` into `buffer`.
    virtual bool ReadAudio(quint32 lba, quint32 count, quint8 *buffer) = 0;

    // Reads `bytes` at the byte offset of the 2048-byte sector view; the
    // bytes read or -1 (errno kept).
    virtual qint64 ReadAt(quint64 offset, quint8 *buffer, quint32 bytes) = 0;

    // The label the system reads from the disc's file system; empty when none.
    virtual QString VolumeLabel() = 0;
};

// Where the optical drives come from: the system's, or a test's.
class OpticalDriveSource
{
public:
    virtual ~OpticalDriveSource() = default;
    // Drive names in enumeration order ("sr0", "sr1", ...).
    virtual QStringList Drives() = 0;
    // Opens a drive for reading; null on failure with errno in `error`
    // (EACCES or EPERM: root rights are needed).
    virtual std::unique_ptr<OpticalDevice> Open(const QString &name, int *error) = 0;
};

// The optical drives of this computer (sysfs and SG_IO), unless a test has
// put its own source in place.
OpticalDriveSource &OpticalDrives();
// Puts `source` in place of the system's drives (null: back to the system).
void SetOpticalDriveSource(OpticalDriveSource *source);

// The "sr" drives of <sysRoot>/class/block, by number.
QStringList OpticalDriveNames(const QString &sysRoot = QStringLiteral("/sys"));

// True when errno says the node was refused for want of rights.
inline bool OpticalAccessDenied(int error) { return error == 13 /*EACCES*/ || error == 1 /*EPERM*/; }

} // namespace platform
