#include "disk/DriveRefreshGate.h"

#include "disk/DriveList.h"
#include "disk/DriveListThread.h"
#include "platform/DeviceEnumerators.h"

#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

namespace {

qint64 SysNumber(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    bool ok = false;
    const qint64 value = file.readAll().trimmed().toLongLong(&ok);
    return ok ? value : -1;
}

} // namespace

DriveRefreshGate::DriveRefreshGate(QObject *parent, QString sysRoot) : QObject(parent), m_sysRoot(std::move(sysRoot))
{
    m_settle.setSingleShot(true);
    m_longest.setSingleShot(true);
    SetTiming(kSettleMs, kLongestMs);
    connect(&m_settle, &QTimer::timeout, this, &DriveRefreshGate::Due);
    connect(&m_longest, &QTimer::timeout, this, &DriveRefreshGate::Due);
    // In the thread that rebuilt the list, with the build lock held.
    m_rebuilds = connect(&DriveListRebuilds(), &DriveListNotices::Rebuilt, this,
                         [this] { SetListed(ListedDisksOfBuild()); }, Qt::DirectConnection);
}

DriveRefreshGate::~DriveRefreshGate()
{
    disconnect(m_rebuilds);
    // A rebuild running now may be inside SetListed.
    QMutexLocker lock(&m_listedLock);
}

void DriveRefreshGate::SetTiming(int settleMs, int longestMs)
{
    m_settle.setInterval(settleMs);
    m_longest.setInterval(qMax(settleMs, longestMs));
}

void DriveRefreshGate::SetListed(QHash<QString, ListedDisk> listed)
{
    QMutexLocker lock(&m_listedLock);
    m_listed = std::move(listed);
}

DriveRefreshGate::ListedDisk DriveRefreshGate::NowInSysfs(const QString &disk) const
{
    const QString dir = m_sysRoot + QStringLiteral("/block/") + disk;
    ListedDisk now;
    const qint64 sectors = SysNumber(dir + QStringLiteral("/size"));
    now.sizeBytes = sectors < 0 ? -1 : sectors * 512;
    const qint64 sequence = SysNumber(dir + QStringLiteral("/diskseq"));
    now.diskSequence = sequence < 0 ? 0 : quint64(sequence);
    return now;
}

bool DriveRefreshGate::Counts(const platform::BlockDeviceEvent &event) const
{
    using Kind = platform::BlockDeviceEvent::Kind;
    if (event.disk.isEmpty())
        return false;
    ListedDisk listed;
    bool isListed = false;
    {
        QMutexLocker lock(&m_listedLock);
        const auto it = m_listed.constFind(event.disk);
        isListed = it != m_listed.constEnd();
        if (isListed)
            listed = *it;
    }
    if (!isListed) {
        // What the program never listed and that left again is nothing to
        // it; what is there now with a medium (or a file) is an arrival.
        return event.kind != Kind::Removed && platform::IsListedDiskName(event.disk, m_sysRoot);
    }
    if (event.kind != Kind::Changed)
        return true; // a listed disk, or a partition of one, came, went or changed its medium
    // A plain change of a listed disk counts when it is another device now:
    // another medium or file (its sequence number) or another size.
    if (!QFileInfo::exists(m_sysRoot + QStringLiteral("/block/") + event.disk))
        return true;
    const ListedDisk now = NowInSysfs(event.disk);
    if (listed.diskSequence != 0 && now.diskSequence != 0 && listed.diskSequence != now.diskSequence)
        return true;
    return listed.sizeBytes >= 0 && now.sizeBytes >= 0 && listed.sizeBytes != now.sizeBytes;
}

void DriveRefreshGate::OnBlockEvent(const platform::BlockDeviceEvent &event)
{
    if (Counts(event))
        Repeat();
}

void DriveRefreshGate::Repeat()
{
    m_pending = true;
    m_settle.start();
    if (!m_longest.isActive())
        m_longest.start();
}

void DriveRefreshGate::Due()
{
    if (!m_pending)
        return;
    if (m_running) {
        m_dueWhileRunning = true;
        return;
    }
    m_settle.stop();
    m_longest.stop();
    m_pending = false;
    m_running = true;
    emit RefreshDue();
}

void DriveRefreshGate::RefreshEnded()
{
    if (!m_running)
        return;
    m_running = false;
    if (m_dueWhileRunning) {
        m_dueWhileRunning = false;
        Due();
    }
}

QHash<QString, DriveRefreshGate::ListedDisk> ListedDisksOfBuild()
{
    QHash<QString, DriveRefreshGate::ListedDisk> listed;
    for (const PhysicalDisk &disk : PhysicalDiskList()) {
        // Disk images named as disks have no events.
        if (!disk.Node.startsWith(QLatin1String("/dev/")))
            continue;
        const QString name = platform::SysfsBlockNameOfNode(disk.Node);
        if (name.isEmpty())
            continue;
        DriveRefreshGate::ListedDisk entry;
        entry.sizeBytes = disk.Device.sizeBytes;
        entry.diskSequence = disk.Device.diskSequence;
        listed.insert(name, entry);
    }
    return listed;
}
