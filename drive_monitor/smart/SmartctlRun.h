// One smartctl run for a physical disk of the drive monitor: the disk's
// device argument, the run through platform::SmartctlRunner, and what went
// wrong in words the user reads.
#pragma once

#include "platform/SmartctlRunner.h"

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QStringList>

namespace monitor {

// Sentences of a run that gave no usable report.
extern const char kSmartctlMissingText[];  // "smartctl is not installed."
extern const char kSmartNeedsRootText[];   // open refused
extern const char kSmartNotSupportedText[];
extern const char kSmartNoAnswerText[];    // killed at the time limit
extern const char kSmartNoDiskText[];      // no device node for the number
extern const char kSmartctlBrokeText[];    // ended abnormally
extern const char kSmartAsleepText[];      // left in standby or sleep by "-n standby"

// smartctl's exit bits (its man page).
enum : int {
    SmartExitCommandLine = 0x01,
    SmartExitOpenFailed = 0x02,
    SmartExitCommandFailed = 0x04,
    SmartExitDiskFailing = 0x08,
};

struct SmartctlResult
{
    int disk = -1;          // physical disk number
    QStringList arguments;  // as smartctl got them, the node last
    bool ran = false;       // smartctl started and ended by itself
    int exitCode = -1;      // kept as smartctl gave it
    QByteArray text;        // its standard output
    QString errorText;      // empty when the output is smartctl's report of the disk
    bool asleep = false;    // "-n standby" found the disk asleep and left it so
};

// The options of a periodic read: "-n standby" first, so that smartctl
// leaves a disk in standby or sleep as it is (exit bit 1, "Device is in
// STANDBY mode, exit(2)") instead of spinning it up, then `options`.
QStringList LeavingAsleep(const QStringList &options = {QStringLiteral("-a")});

// smartctl's answer for a disk that "-n" left asleep: exit bit 1 and its
// "Device is in ... mode, exit(" line (also "STANDBY (OS)", "SLEEP").
bool SmartctlFoundAsleep(int exitCode, const QByteArray &text);

// The device node of physical disk n as the system names it (/dev/sda,
// /dev/nvme0n1, /dev/vda ...); empty when there is no such disk.
QString SmartDeviceName(int disk);

// "-d", "sat,12" for a disk behind USB (smartctl needs the SAT pass-through
// named there), then the node; empty when there is no node.
QStringList SmartDeviceArguments(int disk);

// Runs smartctl with `options` (e.g. "-a", or "-t", "short") for disk n.
// Blocks the calling thread for at most `timeoutMs`.
SmartctlResult RunSmartctl(int disk, const QStringList &options = {QStringLiteral("-a")},
                           int timeoutMs = platform::SmartctlRunner::kDefaultTimeoutMs);

// The sentence for a run whose output is no report of the disk: smartctl
// missing, killed, the disk left asleep, the open refused, a device
// smartctl cannot talk to.
// Empty when the output is worth reading.
QString SmartctlRunErrorText(const platform::SmartctlReport &report);

} // namespace monitor

Q_DECLARE_METATYPE(monitor::SmartctlResult)
