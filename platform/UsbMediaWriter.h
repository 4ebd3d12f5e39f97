// Writes a bootable stick from a media folder: the whole disk is erased,
// given an MBR with one active FAT32 partition of 8,192 MiB, formatted and
// filled with the folder's files, which boot through UEFI. The outside
// programs (parted, mkfs.vfat, mcopy) run as argument lists with time
// limits, only ever on the disk node that was identified again right
// before the erase; nothing is mounted and no drive letter is involved.
#pragma once

#include "platform/DeviceIdentity.h"
#include "platform/ProcessRunner.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace platform {

// The disk as the drive list showed it.
struct UsbDiskIdentity
{
    QString node;   // "/dev/sdb"
    QString serial;
    qint64 sizeBytes = 0;
    // The device the list found on the node (IdentityOfDeviceNode with the
    // writer's sysfs root); not known for a list that did not open it.
    DeviceIdentity device;
};

// What the writer looks at; the defaults are this system's.
struct UsbWriterEnvironment
{
    QString sysRoot = QStringLiteral("/sys");
    QString mountInfoPath = QStringLiteral("/proc/self/mountinfo");
    // Folders searched for the tools before PATH.
    QStringList toolFolders = {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/bin"),
                               QStringLiteral("/bin")};
};

struct MediaCreationAvailability
{
    bool available = false;
    QString reason; // a sentence when not available
};

class UsbMediaWriter
{
public:
    // The FAT32 partition: from 1 MiB, 8,192 MiB long.
    static constexpr qint64 kPartitionStart = qint64(1) << 20;
    static constexpr qint64 kPartitionBytes = qint64(8192) << 20;
    static constexpr qint64 kMinimumDiskBytes = kPartitionStart + kPartitionBytes;
    // The UEFI loader the media folder must hold.
    static QString UefiLoaderPath() { return QStringLiteral("EFI/BOOT/BOOTX64.EFI"); }

    explicit UsbMediaWriter(ProcessRunner &runner, UsbWriterEnvironment environment = UsbWriterEnvironment());

    // The media folder with its UEFI loader, the three tools, and write
    // access to the disk node for this user. Nothing is opened for writing.
    MediaCreationAvailability IsMediaCreationAvailable(const QString &mediaFolder, const QString &diskNode) const;

    // Right before the erase: the node still is the listed disk (serial,
    // size, removable, behind USB, its sysfs device number, and the device
    // identity the list took: a stick of the same make and size put in its
    // place is another), is large
    // enough, holds neither "/" nor a mounted file system, and can be
    // opened exclusively. Empty when it may be written, else the sentence
    // that refuses it. The later steps write only to the disk identified
    // here.
    QString Reidentify(const UsbDiskIdentity &listed);

    // The steps, in order; each returns an empty string or the sentence of
    // what went wrong.
    QString Clean();                                  // zeros over the first and last MiB
    QString Partition();                              // MBR, one active primary partition
    QString Format(const QString &label);             // FAT32 inside the partition
    QString CopyMedia(const QString &mediaFolder);    // every top entry of the folder onto the root
    // Flushes the disk and reads the UEFI loader back from it, comparing
    // it with the media folder's.
    QString FlushAndVerify(const QString &mediaFolder);

    const QString &Node() const { return m_node; }

private:
    QString Tool(const QString &name) const;
    QString StillTheDisk() const;
    QString RunTool(const QString &step, const QString &tool, const QStringList &arguments, int timeoutMs) const;
    QString Image() const; // mtools' "<node>@@<offset>"

    ProcessRunner &m_runner;
    UsbWriterEnvironment m_env;
    QString m_node;       // identified node; empty until Reidentify succeeds
    quint64 m_rdev = 0;
    qint64 m_size = 0;
    DeviceIdentity m_device; // as Reidentify found it
};

} // namespace platform
