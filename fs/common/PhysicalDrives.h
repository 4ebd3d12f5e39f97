// The connected physical disks as a restored scan looks for its saved disk
// among them: a temporary drive list of fixed (kind 0) and removable (kind 4)
// disks with drive number 0x80 + n, sector units, sector count, size text and,
// for disks that are not removable, an identity record holding the ATA
// identity with the model and serial from sysfs.
#pragma once

#include <QString>

#include <functional>

struct Drive;

// The list's head (nodes from NewDrive, linked by Next); the caller frees
// every node with FreeDrive. Disks come from platform::Disks().
Drive *ListConnectedDisks();

// Tests put their own enumeration in place (an empty function restores the
// system's). Not thread-safe.
void SetConnectedDiskLister(std::function<Drive *()> enumerator);

