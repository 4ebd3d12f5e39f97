/*
 * Turns disk numbers in text form into a device node, a model, a title line or a smartctl report.
 * The lookups that take a number pass it through DiskIndexOf first, so bad text ends in an empty
 * result or an error text before a disk is asked. GetBootDiskNumber is the only function here that
 * refreshes the platform enumeration and the shared DiskIndexList. RunSmartctl keeps the last good
 * report of each node for the time the disk sleeps.
 */
#include "notifier/NotifierDisks.h"

#include "drive_monitor/diskinfo/BootDisk.h"
#include "drive_monitor/diskinfo/DiskInfo.h"
#include "drive_monitor/smart/SmartctlRun.h"
#include "core/SizeOfDrive.h"
#include "platform/DeviceEnumerators.h"
#include "platform/Platform.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QHash>

namespace {

// Bounds both DiskIndexOf and the loop that fills DiskIndexList, so a listed number is one the
// lookups accept.
constexpr int kMaxDisks = 128;

// A disk number as the lists carry it: decimal 0..127, blanks around
// allowed; -1 for anything else.
int DiskIndexOf(const QString &diskNumber)
{
    bool ok = false;
    const QString text = diskNumber.trimmed();
    const int index = text.toInt(&ok, 10);
    // toInt takes a leading plus sign, so "+5" is refused separately. " 7 " gives 7, while "128",
    // "-1" and empty text give -1.
    if (!ok || index < 0 || index >= kMaxDisks || text.startsWith(QLatin1Char('+')))
        return -1;
    return index;
}

// The clone list's text as a model: its words, each followed by one blank.
QString ModelWords(const QString &entry)
{
    QString model = QStringLiteral("");
    for (const QString &word : entry.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        model += word + QLatin1Char(' ');
    return model;
}

// The last report each device node gave while awake, for the ticks it sleeps.
QHash<QString, NotifierSmartRun> &AwakeReports()
{
    // Built on first use and kept until the process ends. No lock guards it, so its users must
    // stay on one thread.
    static QHash<QString, NotifierSmartRun> reports;
    return reports;
}

} // namespace

const char kNotifierNeedsRootText[] = "SMART data need administrator (root) rights.";

NotifierSystemFiles &SystemFiles()
{
    static NotifierSystemFiles files;
    return files;
}

QStringList &DiskIndexList()
{
    static QStringList list;
    return list;
}

QString GetBootDiskNumber(const QByteArray &mountInfo, const QString &sysRoot)
{
    platform::DiskEnumerator &disks = platform::Disks();
    disks.Refresh();
    QStringList &list = DiskIndexList();
    list.clear();
    // The loop tries every slot instead of stopping at the first empty node, because numbers may
    // have gaps: nodes at 0 and 2 give the list "0", "2".
    for (int i = 0; i < kMaxDisks; ++i) {
        if (!disks.DiskNode(i).isEmpty())
            list << QString::number(i);
    }
    QByteArray table = mountInfo;
    // Only a null table leads to the file. An empty but non-null one is used as given, and a file
    // that can't be opened leaves the table null for the lookup.
    if (table.isNull()) {
        QFile file(SystemFiles().mountInfo);
        if (file.open(QIODevice::ReadOnly))
            table = file.readAll();
    }
    const QString boot = monitor::GetBootDiskNumber(table, sysRoot.isEmpty() ? SystemFiles().sysRoot : sysRoot);
    return boot.isNull() ? QStringLiteral("") : boot;
}

QString GetDiskModel(const QString &diskNumber, const QString &sysRoot, int timeoutMs)
{
    const int index = DiskIndexOf(diskNumber);
    if (index < 0)
        return QStringLiteral("");
    return ModelWords(
        monitor::SourceEntryTextOfDisk(index, sysRoot.isEmpty() ? SystemFiles().sysRoot : sysRoot, timeoutMs));
}

QString DiskModelOfReport(const QString &diskNumber, const QByteArray &report, const QString &sysRoot)
{
    const int index = DiskIndexOf(diskNumber);
    if (index < 0)
        return QStringLiteral("");
    return ModelWords(monitor::SourceEntryTextOfDisk(index, monitor::ReadSmartIdentityText(report),
                                                     sysRoot.isEmpty() ? SystemFiles().sysRoot : sysRoot));
}

QString NotifierDiskTitle(const QString &diskNumber, const QByteArray &report, const QString &sysRoot)
{
    const int index = DiskIndexOf(diskNumber);
    const QString node = index < 0 ? QString() : platform::Disks().DiskNode(index);
    if (node.isEmpty())
        return QString();
    const QString root = sysRoot.isEmpty() ? SystemFiles().sysRoot : sysRoot;
    const QString name = QFileInfo(node).fileName();
    QStringList parts{name};
    // The fallback "Disk Drive n" names no model: the device name says more.
    const QString model = DiskModelOfReport(diskNumber, report, root).trimmed();
    // Both sides are compared trimmed, since ModelWords ends the model in a blank. Without a
    // translation, index 2 gives "Disk Drive 2".
    const QString fallback =
        (QCoreApplication::translate("MainWindow", "Disk Drive ") + QString::number(index)).trimmed();
    if (!model.isEmpty() && model != fallback && model != name)
        parts << model;
    // The kernel's count of 512-byte units, readable without rights; the
    // node's own size otherwise.
    qint64 bytes = 0;
    QFile sectors(root + QStringLiteral("/block/") + name + QStringLiteral("/size"));
    // A size text of 1953525168 gives 1000204886016 bytes, which is 931.51 GB in units of 1024.
    // Text that is no number gives 0.
    if (sectors.open(QIODevice::ReadOnly))
        bytes = sectors.readAll().trimmed().toLongLong() * 512;
    // Zero means the kernel's count was missing or unusable. If the geometry doesn't help either,
    // the title goes without a size.
    if (bytes <= 0) {
        const platform::DiskGeometry geometry = platform::Disks().Geometry(index);
        bytes = geometry.valid ? geometry.sizeBytes : 0;
    }
    if (bytes > 0)
        parts << SizeOfDrive(bytes).simplified();
    return parts.join(QStringLiteral(" | "));
}

QString SmartDeviceNodeOf(const QString &diskNumber)
{
    const int index = DiskIndexOf(diskNumber);
    return index < 0 ? QString() : platform::Disks().DiskNode(index);
}

NotifierSmartRun RunSmartctl(const QString &diskNumber, int timeoutMs)
{
    NotifierSmartRun run;
    const int index = DiskIndexOf(diskNumber);
    if (index < 0) {
        run.errorText = QString::fromLatin1(monitor::kSmartNoDiskText);
        return run;
    }
    const monitor::SmartctlResult result = monitor::RunSmartctl(index, monitor::LeavingAsleep(), timeoutMs);
    // The run's last argument serves as the key of the kept reports, so it has to be the device
    // node. Keyed this way, a report stays with its node even if a refresh gives that node another
    // number.
    const QString node = result.arguments.isEmpty() ? QString() : result.arguments.constLast();
    if (result.asleep) {
        const auto known = AwakeReports().constFind(node);
        if (known != AwakeReports().constEnd())
            run = *known;
        else
            run.errorText = result.errorText;
        // These two fields must be set after the copy, because a kept report carries asleep =
        // false from the run that read it. Without a kept report, text stays empty and exitCode
        // stays -1.
        run.ran = result.ran;
        run.asleep = true;
        return run;
    }
    run.ran = result.ran;
    run.exitCode = result.exitCode;
    run.errorText = result.errorText == QLatin1String(monitor::kSmartNeedsRootText)
                        ? QString::fromLatin1(kNotifierNeedsRootText)
                        : result.errorText;
    // A failed run also drops the kept report, so a disk that fails once and then falls asleep
    // gives an error text rather than figures from before the failure.
    if (run.errorText.isEmpty()) {
        run.text = result.text;
        AwakeReports().insert(node, run);
    } else {
        AwakeReports().remove(node);
    }
    return run;
}

void ForgetAwakeReports()
{
    // Afterwards a sleeping disk has no report to give until it has been read awake again.
    AwakeReports().clear();
}
