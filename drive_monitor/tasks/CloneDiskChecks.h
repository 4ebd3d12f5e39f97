// Whether one disk may be copied onto another. The copy overwrites the
// whole destination, so it is refused when the destination is the source,
// a part of it or built on it (partitions, mapper and RAID devices, a loop
// device whose file lies on the other disk), when it holds the running
// system or active swap, when it is in use (mounted or held), when it is
// smaller than the source or has other logical sectors, and when a disk is
// no longer the device the user chose from the drive list. The clone page asks
// before it starts; the clone thread asks again on its own open handles
// before its first write.
#pragma once

#include "platform/DeviceIdentity.h"
#include "platform/RawDevice.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

struct Drive;

// What the checks read of the running system; Current() takes it from /proc.
struct CloneSystemFacts
{
    QStringList rootDisks; // whole disks under "/", as /sys/block names them
    QByteArray swaps;      // a /proc/swaps text
    QString sysRoot = QStringLiteral("/sys");

    static CloneSystemFacts Current();
};

// One disk as the check found it: its drive number, the node opened (that
// of the device the user chose, where the drive list knew it, else the one
// the number led to), that node's identity and its size in bytes (-1 when
// it did not open), and the device the clone is bound to: the one chosen,
// else the one the check found.
struct CheckedCloneDisk
{
    quint8 driveNumber = 0;
    QString node;
    platform::StorageIdentity identity;
    qint64 bytes = -1;
    platform::DeviceIdentity device;
};
struct CheckedCloneDisks
{
    CheckedCloneDisk source, destination;
};

// Opens both disks (the destination exclusively, for the time of the check
// only) and checks them; the reason for a refusal as a sentence, empty
// when the copy may start. `checked`, when given, receives the two disks
// the check looked at, whatever its answer: the clone copies between
// exactly those.
QString CheckCloneDisks(const Drive *source, const Drive *destination);
QString CheckCloneDisks(const Drive *source, const Drive *destination, const CloneSystemFacts &facts,
                        CheckedCloneDisks *checked = nullptr);

// Whether `device`, opened on the checked disk's node, is still that disk:
// its device identity unchanged (a disk of the same size attached in its
// place is another).
bool IsCheckedDisk(const platform::RawDevice &device, const CheckedCloneDisk &checked);
// The refusal when it is not: the sentence naming the disk chosen and what
// is there now, and that nothing was written.
QString CheckedDiskChangeText(const platform::RawDevice &device, const CheckedCloneDisk &checked);
// Whether the drive number still leads to the checked disk's device.
bool NumberLeadsToCheckedDisk(quint8 driveNumber, const CheckedCloneDisk &checked);
// The refusal when it does not: the disk chosen and what its number leads
// to now.
QString MovedCloneDiskText(const CheckedCloneDisk &checked);
// The refusal when a disk is no longer the one checked.
QString ChangedCloneDisksText();

// The same on handles already open: the source for reading, the
// destination for writing and, for the in-use test, exclusively.
QString CheckOpenCloneDisks(const platform::RawDevice &source, const platform::RawDevice &destination,
                            const QString &destinationNode, const CloneSystemFacts &facts);

// The sentence for a destination that cannot be opened for writing.
QString DestinationOpenFailureText(const QString &node, int error);
