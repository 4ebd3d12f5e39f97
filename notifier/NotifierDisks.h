// The notifier's view of the disks, asked afresh on every call: the disk
// numbers in the drive monitor's order (platform::Disks()), the boot disk,
// each disk's model as the drive monitor's clone list names it, each
// number's device node, and one smartctl run of a disk. QtCore only.
#pragma once

#include "platform/SmartctlRunner.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Where the system's facts are read: the mount table and sysfs (tests put
// made-up ones).
struct NotifierSystemFiles
{
    QString mountInfo = QStringLiteral("/proc/self/mountinfo");
    QString sysRoot = QStringLiteral("/sys");
};
NotifierSystemFiles &SystemFiles();

// The disk numbers ("0", "1", ...) the last GetBootDiskNumber found.
QStringList &DiskIndexList();

// Refreshes platform::Disks(), refills DiskIndexList and returns the number
// of the disk that holds "/" (per `mountInfo`, SystemFiles()'s mount table
// when null); empty when no listed disk does. `sysRoot` empty: SystemFiles()'s.
QString GetBootDiskNumber(const QByteArray &mountInfo = QByteArray(), const QString &sysRoot = QString());

// The model of a disk number: the drive monitor's clone-list text for the
// disk, its words each followed by one blank; empty for a number that names
// no disk. The smartctl run it takes is limited to `timeoutMs`.
QString GetDiskModel(const QString &diskNumber, const QString &sysRoot = QString(),
                     int timeoutMs = platform::SmartctlRunner::kDefaultTimeoutMs);
// The same model with the identity of a report already read (empty: none),
// without a smartctl run of its own.
QString DiskModelOfReport(const QString &diskNumber, const QByteArray &report, const QString &sysRoot = QString());

// The menu's title of a disk: its device name, its model (from a report
// already read, empty: none) and its size, "sda | WDC WD10EZEX | 931.51 GB",
// so that two disks of one model are told apart; a disk without a known
// model shows its name and size. Empty for a number that names no disk.
QString NotifierDiskTitle(const QString &diskNumber, const QByteArray &report, const QString &sysRoot = QString());

// The device node of a disk number, trimmed decimal text; empty for any
// other text and for a number the enumeration does not know.
QString SmartDeviceNodeOf(const QString &diskNumber);

// One "smartctl -n standby -a" of a disk number (the SAT pass-through for a
// disk behind USB), its output in memory, at most `timeoutMs`. Every read of
// the notifier is periodic: a disk in standby or sleep is left asleep, and
// the run gives the report last read from that disk while it was awake.
struct NotifierSmartRun
{
    bool ran = false;    // smartctl started and ended by itself
    int exitCode = -1;   // of the report in `text`
    QByteArray text;     // its report; empty when errorText is set
    QString errorText;   // why there are no data; empty otherwise
    bool asleep = false; // left asleep: `text` is the last report read awake
};
NotifierSmartRun RunSmartctl(const QString &diskNumber, int timeoutMs = platform::SmartctlRunner::kDefaultTimeoutMs);
// Forgets the reports kept for sleeping disks.
void ForgetAwakeReports();

extern const char kNotifierNeedsRootText[]; // "SMART data need administrator (root) rights."
