/*
 * Waits out a pause, rebuilds the drive list, collects disk and volume facts and then signals, all
 * on the loader's thread. The destructor and run() share m_stopping under m_mutex, and m_wake lets
 * the destructor end the pause early. MissingDisksWord later turns the left-out disks into the
 * lines shown to the user.
 */
#include "drive_monitor/splash/QThreadDevicesLoad.h"

#include "disk/DriveList.h"
#include "drive_monitor/MonitorState.h"
#include "drive_monitor/diskinfo/DiskInfo.h"
#include "platform/SmartctlRunner.h"

#include <QCoreApplication>
#include <QMutexLocker>

#include <algorithm>
#include <cerrno>

#include <sys/fsuid.h>

QThreadDevicesLoad::QThreadDevicesLoad(QObject *parent) : QThread(parent) {}

QThreadDevicesLoad::~QThreadDevicesLoad()
{
    {
        // The flag is set under the mutex, so run() either sees it before it waits or is already
        // waiting and gets the wake-up.
        QMutexLocker lock(&m_mutex);
        m_stopping = true;
        m_wake.wakeOne();
    }
    wait();
}

void QThreadDevicesLoad::run()
{
    QMutexLocker lock(&m_mutex);
    // The wait gives the mutex up for the pause and takes it back before returning. The load then
    // runs with it held, so a destructor called meanwhile blocks at its lock until run() ends.
    if (!m_stopping)
        m_wake.wait(&m_mutex, m_delayMs);
    if (!m_stopping) {
        gMonitor.SmartctlPath = platform::SmartctlRunner::ProgramPath();
        // An invalid id changes nothing and returns the thread's file-system
        // user: the one the kernel checks the opens against.
        m_rootFileRights = setfsuid(uid_t(-1)) == 0;
        {
            // The lock also covers the copy of the left-out disks, so that the copy belongs to
            // this build.
            QMutexLocker build(&DriveListBuildLock());
            CCreateDiskDriveList builder;
            builder.CreateDriveList();
            m_leftOut = LeftOutDiskList();
        }
        monitor::CollectPhysicalDisks();
        monitor::CollectVolumes();
    }
    emit OnLoadingDevices();
}

namespace {

// An open refused (EACCES, EPERM), not failed for want of a device.
bool Refused(const LeftOutDisk &disk)
{
    return disk.OpenError == EACCES || disk.OpenError == EPERM;
}

} // namespace

QStringList MissingDisksWord(const std::vector<LeftOutDisk> &leftOut, bool rootFileRights, bool driveListHasDisk)
{
    const char *const context = "QWaitClass";
    QStringList refused;
    for (const LeftOutDisk &disk : leftOut) {
        if (Refused(disk))
            refused << disk.Node;
    }
    if (!refused.isEmpty()) {
        const QString first =
            refused.size() == 1
                ? QCoreApplication::translate(context, "The disk %1 could not be opened.").arg(refused.first())
                : QCoreApplication::translate(context, "These disks could not be opened: %1.")
                      .arg(refused.join(QStringLiteral(", ")));
        // Root was refused too (a container, a locked device): more rights
        // would not help.
        if (rootFileRights)
            return {first, refused.size() == 1
                               ? QCoreApplication::translate(context, "The system does not let this program read it.")
                               : QCoreApplication::translate(context, "The system does not let this program read them.")};
        return {first, QCoreApplication::translate(context, "Reading disks needs administrator (root) rights.")};
    }
    // An answer that is not empty has two entries, the second blank here, because the caller reads
    // both.
    if (!driveListHasDisk)
        return {QCoreApplication::translate(context, "No disk was found."), QString()};
    return {};
}
