// The whole disks that hold the running system's root file system, so that
// nothing offers them as a target to erase.
#pragma once

#include <QByteArray>
#include <QStringList>

namespace platform {

// Block names ("sda", "nvme0n1") of the disks below the device mounted on
// "/" in `mountInfo` (a /proc/self/mountinfo text): a partition leads to its
// disk, a mapper or RAID device to the disks of its members. Empty when "/"
// is not on a block device (an overlay or a network mount).
QStringList DisksHoldingRoot(const QByteArray &mountInfo, const QString &sysRoot = QStringLiteral("/sys"));

// The same for this process, from /proc/self/mountinfo and /sys.
QStringList DisksHoldingRunningSystem();

} // namespace platform
