// Which kernel device events the drive list answers, and when. On a machine
// where loop devices come and go many times a second, answering every event
// kept the refresh's wait showing and the drive tiles rebuilt under the
// user's pointer. Here an event counts only when it concerns storage the
// program lists (a listed disk or one of its partitions that left, changed
// its medium or became another device) or will list now (a disk that has
// arrived with a medium, a loop device with a file); counted events are
// coalesced: one refresh once they have settled (no counted event for the
// settle time), or at the latest the longest wait after the first of them
// while they keep coming. At most one refresh runs at a time and one more
// waits behind it.
//
// The gate only decides: its owner starts the refresh on RefreshDue() and
// says when it has been handled (RefreshEnded), also at once when nothing
// was there to refresh. Nothing here waits.
#pragma once

#include "platform/DeviceWatcher.h"

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QTimer>

class DriveRefreshGate : public QObject
{
    Q_OBJECT
public:
    // A whole disk of the list as the build saw it.
    struct ListedDisk
    {
        qint64 sizeBytes = -1;
        quint64 diskSequence = 0; // 0 where the kernel keeps none
    };

    static constexpr int kSettleMs = 1500;
    static constexpr int kLongestMs = 10000;

    // `sysRoot`: where sysfs is read (a test's folder).
    explicit DriveRefreshGate(QObject *parent = nullptr, QString sysRoot = QStringLiteral("/sys"));
    ~DriveRefreshGate() override;

    void SetTiming(int settleMs, int longestMs);
    // The disks the list holds by sysfs name ("sdb", "loop3"). Every
    // rebuild of the program-wide list sets them (in the builder's thread).
    void SetListed(QHash<QString, ListedDisk> listed);
    // Whether `event` concerns storage the program lists or lists now.
    bool Counts(const platform::BlockDeviceEvent &event) const;

    bool Pending() const { return m_pending; }
    bool Running() const { return m_running; }

public slots:
    // A counted event (re)starts the settle wait.
    void OnBlockEvent(const platform::BlockDeviceEvent &event);
    // The refresh of the last RefreshDue() has been handled.
    void RefreshEnded();
    // The refresh took a run that had begun before the events came: one
    // more follows, after the settle time.
    void Repeat();

signals:
    void RefreshDue();

private:
    void Due();
    ListedDisk NowInSysfs(const QString &disk) const;

    QString m_sysRoot;
    QTimer m_settle;
    QTimer m_longest;
    bool m_pending = false;
    bool m_running = false;
    // The wait ended while a refresh ran: the next one starts at its end.
    bool m_dueWhileRunning = false;
    mutable QMutex m_listedLock;
    QHash<QString, ListedDisk> m_listed;
    QMetaObject::Connection m_rebuilds;
};

// The whole disks of the last enumeration by sysfs name; the caller holds
// DriveListBuildLock().
QHash<QString, DriveRefreshGate::ListedDisk> ListedDisksOfBuild();
