// Fills the drive list's disk identities: ATA identify and SMART data read
// from the disk itself, model and serial number from sysfs, and the health and
// temperature summary from smartctl's report.
#pragma once

#include "disk/DiskModelInfo.h"
#include "disk/DriveRecords.h"
#include "platform/SmartQuery.h"

#include <QString>

#include <memory>

// Sends the identify and SMART queries to an open device and stores what it
// answers in `identity`: firmware, ATA geometry and sectors, SmartValid, the
// SMART attribute list with its count, the raw and evaluated temperature and
// the attributes' overall status in Health. Model and serial are left alone.
// Returns 1 when an identify request succeeded, else 0 with those fields zero.
int ReadSmartIdentify(platform::AtaDevice &device, DiskIdentity &identity);

// The same for the disk with drive number 0x80 + n: its node from
// platform::Disks(), opened read-only through platform::Smart(). 0 when the
// number is no disk's, the disk is unknown or cannot be opened; NVMe, USB
// bridges and virtual disks answer nothing and give 0 too.
int ReadAtaIdentity(quint8 driveNumber, DiskIdentity &identity);

// Model, serial number and removable/external flag of physical disk n
// (0..127, its node from platform::Disks()) from sysfs; null when the disk is
// unknown or tells neither model nor serial.
std::unique_ptr<DiskModelInfo> GetDiskModelAndSerial(int diskNumber,
                                                     const QString &sysRoot = QStringLiteral("/sys"));

// The device's own name ("sdb", "loop0") of the disk with drive number 0x80
// + n, from platform::Disks(); empty when the number is no disk's. Tells apart
// disks that report neither model nor serial number.
QString DiskDeviceName(quint8 driveNumber);

// The name a disk goes by on every page that names it (its tile, the
// lost-partition search): its model, `untitled` when it reports none, and in
// brackets its serial number, else the device's own name (DiskDeviceName),
// else `noSerial` (the opened virtual-machine disk, VirtualDiskMark 11, whose
// drive number is disk 0's). The two texts are the caller's translations.
QString DiskShownName(const DiskRecord &disk, const QString &untitled, const QString &noSerial);

// The SMART pass over a drive list (CCreateDiskDriveList::ReadSmartInfo runs
// it over GlobalApp::DriveList after every build): for every fixed or
// removable disk, smartctl's report of the disk's own node gives the health
// of its DiskIdentity and the temperature, SmartValid and health of every
// volume (kinds 1, 24 to 27) with the disk's drive number. A report without a
// health result clears those volume fields and the identity's SmartValid. The
// opened virtual-machine image (DiskRecord::VirtualDiskMark 11, its volumes
// VirtualVolumeMark 10) shares drive number 0x80 with disk 0 but has no SMART:
// it is skipped. Disk nodes come from platform::Disks().
void ReadSmartInfo(Drive *list);
