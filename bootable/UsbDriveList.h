// The drives a recovery drive may be written to: whole disks with removable
// media behind a USB controller, never a disk of the running system. QtCore
// only; the window shows what this returns.
#pragma once

#include "platform/DeviceIdentity.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <vector>

namespace platform {
class DiskEnumerator;
}

// One listed drive. The identity is kept so that the preparation run can
// check, right before it erases anything, that the disk number still names
// the same stick.
struct UsbDrive
{
    int diskIndex = -1;
    QString text;     // vendor and model words, each followed by one blank
    QString node;     // device node
    QString serial;
    qint64 sizeBytes = 0;
    platform::DeviceIdentity device; // as the list found it on the node
};

// Where the list looks: sysfs (for the identity) and the disks of the
// running system, which are never listed.
struct UsbDriveSource
{
    QString sysRoot = QStringLiteral("/sys");
    QStringList systemDisks; // block names
};

// The source of this system: /sys and the disks holding "/".
UsbDriveSource RunningSystemDriveSource();

// Refreshes `disks` and lists, in disk order, every disk whose sysfs
// "removable" is 1 and whose device path runs through USB.
std::vector<UsbDrive> ListUsbDrives(platform::DiskEnumerator &disks, const UsbDriveSource &source);

// The shown text of vendor and model: every word followed by one blank.
QString UsbDriveText(const QString &vendor, const QString &model);
