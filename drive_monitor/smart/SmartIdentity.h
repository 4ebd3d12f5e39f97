// What a disk says of itself through smartctl: model, serial number and
// firmware. The drive lists read it for each disk on their loading thread;
// each read returns its own record and touches no shared SMART data.
#pragma once

#include <QByteArray>
#include <QString>

#include "platform/SmartctlRunner.h"

namespace monitor {

struct SmartIdentity
{
    QString model;     // "Device Model:" (ATA) or "Model Number:" (NVMe)
    QString serial;    // "Serial Number:"
    QString firmware;  // "Firmware Version:"
    QString errorText; // why smartctl gave no report; empty otherwise
};

// Reads the identity lines of a "-a" report up to its ATA data section or
// its "Firmware Version:" line, whichever comes first.
SmartIdentity ReadSmartIdentityText(const QByteArray &output);

// Runs "smartctl -a" for physical disk n (through a USB bridge when the disk
// is behind one) and reads its identity. Blocks the calling thread.
SmartIdentity GetDiskIdentityFromSmart(int disk, int timeoutMs = platform::SmartctlRunner::kDefaultTimeoutMs);

} // namespace monitor
