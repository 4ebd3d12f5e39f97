#include "drive_monitor/splash/QThreadDevicesLoad.h"

#include "disk/DriveList.h"
#include "drive_monitor/MonitorState.h"
#include "drive_monitor/diskinfo/DiskInfo.h"
#include "platform/SmartctlRunner.h"

#include <QMutexLocker>

#include <algorithm>
#include <cerrno>

QThreadDevicesLoad::QThreadDevicesLoad(QObject *parent) : QThread(parent) {}

QThreadDevicesLoad::~QThreadDevicesLoad()
{
    {
        QMutexLocker lock(&m_mutex);
        m_stopping = true;
        m_wake.wakeOne();
    }
    wait();
}

void QThreadDevicesLoad::run()
{
    QMutexLocker lock(&m_mutex);
    if (!m_stopping)
        m_wake.wait(&m_mutex, m_delayMs);
    if (!m_stopping) {
        gMonitor.SmartctlPath = platform::SmartctlRunner::ProgramPath();
        {
            QMutexLocker build(&DriveListBuildLock());
            CCreateDiskDriveList builder;
            builder.CreateDriveList();
            m_openErrors.clear();
            for (const LeftOutDisk &disk : LeftOutDiskList())
                m_openErrors.push_back(disk.OpenError);
        }
        monitor::CollectPhysicalDisks();
        monitor::CollectVolumes();
    }
    emit OnLoadingDevices();
}

bool DisksNeedRootRights(const std::vector<int> &openErrors)
{
    return std::any_of(openErrors.begin(), openErrors.end(), [](int e) { return e == EACCES || e == EPERM; });
}
