// Which device a job reads or writes, as a value: taken when a drive list is
// built, carried from the user's choice to the job, and compared again by
// the job on the node it opens, right before its first read or write. A disk
// replaced between the choice and the start (a stick swapped for one of the
// same make, a loop device detached and another attached under its number)
// then ends the job instead of being read or overwritten in its place.
//
// A block device is told by its device number, its size, the kernel's disk
// sequence number (a new one for every medium inserted and every loop
// device attached, where the kernel keeps them) and the model and serial
// number sysfs gives; a regular file (disk images named as disks) by its
// file system, inode and size.
#pragma once

#include "platform/RawDevice.h"

#include <QString>
#include <QtGlobal>

namespace platform {

struct DeviceIdentity
{
    QString node;             // the node the list named: "/dev/sdb", a file
    bool blockDevice = false;
    quint64 rdev = 0;         // block device: its device number
    quint64 fileDevice = 0;   // regular file: its file system's device and its inode
    quint64 inode = 0;
    qint64 sizeBytes = -1;    // -1: the device did not open
    quint64 diskSequence = 0; // 0 where the kernel keeps none
    QString model;            // of the whole disk; empty where sysfs gives none
    QString serial;
    QString backingFile;      // a loop device's file

    // The node opened and was told apart from others.
    bool IsKnown() const { return sizeBytes >= 0 && (blockDevice ? rdev != 0 : inode != 0); }
    // The same device, whatever node names it: every field but the node.
    bool operator==(const DeviceIdentity &other) const;
    bool operator!=(const DeviceIdentity &other) const { return !(*this == other); }

    // "/dev/sdb (64.00 GB, SanDisk Ultra, serial 4C53...)"; a loop device
    // names its file.
    QString Description() const;
};

// The identity of a device opened on `node`.
DeviceIdentity IdentityOfOpenDevice(const RawDevice &device, const QString &node,
                                    const QString &sysRoot = QStringLiteral("/sys"));
// Opens `node` read-only for the moment of the look; a node that does not
// open gives an identity that is not known (its node kept).
DeviceIdentity IdentityOfDeviceNode(const QString &node, const QString &sysRoot = QStringLiteral("/sys"));

// The sentence when the device chosen is not what its node leads to now:
// "The disk chosen, <chosen>, is no longer there: <what is there now>."
QString DeviceChangedText(const DeviceIdentity &chosen, const DeviceIdentity &now);

// Opens the chosen device's node as asked and checks that it still is the
// device chosen. Not open when the node does not open (OpenError() holds
// errno, `refusal` stays empty) or holds another device (`refusal` holds
// DeviceChangedText).
RawDevice OpenChosenDevice(const DeviceIdentity &chosen, QString *refusal,
                           RawDevice::Access access = RawDevice::Access::ReadOnly,
                           RawDevice::Caching caching = RawDevice::Caching::Cached,
                           RawDevice::Sharing sharing = RawDevice::Sharing::Shared);
// The same check on a handle opened elsewhere: empty when `device` is the
// device chosen, else DeviceChangedText.
QString CheckChosenDevice(const RawDevice &device, const DeviceIdentity &chosen,
                          const QString &sysRoot = QStringLiteral("/sys"));

} // namespace platform
