// What the kernel tells about a whole disk in sysfs (/sys/block/<name>):
// vendor, model, serial number, firmware revision, whether it is removable or
// sits behind USB, and its transport. Nothing here opens the device.
#pragma once

#include <QString>

namespace platform {

struct SysfsDiskIdentity
{
    bool present = false; // /sys/block/<name> exists
    QString vendor;       // device/vendor (SCSI-style disks only)
    QString model;        // device/model
    QString serial;       // device/serial, else the VPD page 0x80 serial
    QString firmware;     // device/rev or device/firmware_rev
    bool removable = false; // the "removable" attribute is 1
    bool usb = false;       // the device path runs through a USB controller
    // Transport named like lsblk does: "usb", "sata", "ata", "nvme", "sas",
    // "scsi", "ieee1394", "virtio", "mmc" or empty when not known.
    QString transport;
    // device/state: "running" (SCSI-style disks), "live" (NVMe), "offline",
    // ...; empty when the kernel gives none (loop devices, virtio).
    QString state;
};

// `blockName` is the name under /sys/block ("sda", "nvme0n1"); `sysRoot` is
// "/sys" except in tests. Partitions and names with a slash give `present`
// false.
SysfsDiskIdentity ReadSysfsDiskIdentity(const QString &blockName,
                                        const QString &sysRoot = QStringLiteral("/sys"));

// The serial number of a VPD page 0x80 (Unit Serial Number) as the kernel
// exposes it in device/vpd_pg80: header of 4 bytes, page length big-endian at
// bytes 2-3, then the ASCII serial padded with blanks or zeros.
QString SerialFromVpdPage80(const QByteArray &page);

} // namespace platform
