// What the kernel knows about block devices beyond one handle: the disks a
// device is built on (partitions, mapper and RAID members, a loop device's
// backing file), the partitions it shows, and the requests that make it
// read a disk's partition table again or take partitions it was told of.
#pragma once

#include "platform/RawDevice.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QtGlobal>

namespace platform {

// The whole disks (device numbers) whose blocks a block device's data lie
// on: a disk itself, a partition's disk, the members of a mapper or RAID
// device, and the disks below the file system holding a loop device's
// backing file (with `throughFiles`), each followed down to the bottom. A
// regular file counts by the device its file system is on. Empty when
// nothing is known.
QSet<quint64> UnderlyingDisks(const StorageIdentity &identity, const QString &sysRoot = QStringLiteral("/sys"),
                              bool throughFiles = true);

// The device number of a block device named as /sys/block lists it
// ("sda", "loop3"); 0 when unknown.
quint64 BlockDeviceNumber(const QString &name, const QString &sysRoot = QStringLiteral("/sys"));

// The devices and files of /proc/swaps (a text in that format); the header
// line and damaged lines give nothing.
QStringList SwapAreas(const QByteArray &procSwaps);

// Numbers of the partitions the kernel shows for the disk with that device
// number.
QList<int> KernelPartitionNumbers(quint64 diskRdev, const QString &sysRoot = QStringLiteral("/sys"));

// BLKFLSBUF: drops the device's cached blocks, so that what is read next
// comes from the medium.
bool FlushBlockBuffers(const RawDevice &device);
// BLKRRPART: the kernel reads the disk's partition table again (errno kept;
// EBUSY while one of its partitions is in use).
bool RereadPartitionTable(const RawDevice &device);
// BLKPG: adds partition `number` (from 1) of `length` bytes at byte
// `start` of the disk, as partx -a does for a table the kernel cannot read.
bool AddKernelPartition(const RawDevice &device, int number, qint64 start, qint64 length);
// BLKPG: removes partition `number` from the kernel's view of the disk
// (EBUSY while it is in use). The disk's data is not touched.
bool DeleteKernelPartition(const RawDevice &device, int number);

} // namespace platform
