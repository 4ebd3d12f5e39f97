#include "app/QThreadDevicesLoad.h"

#include "disk/DriveList.h"
#include "disk/DriveListThread.h"

#include <QMutexLocker>

unsigned long QThreadDevicesLoad::PauseMs = 2000;

QThreadDevicesLoad::QThreadDevicesLoad(QObject *parent) : QThread(parent) {}

QThreadDevicesLoad::~QThreadDevicesLoad()
{
    Stop();
    wait();
}

void QThreadDevicesLoad::Stop()
{
    QMutexLocker lock(&m_mutex);
    m_stopping = true;
    m_wake.wakeOne();
}

void QThreadDevicesLoad::run()
{
    QMutexLocker lock(&m_mutex);
    if (!m_stopping)
        m_wake.wait(&m_mutex, PauseMs);
    if (m_stopping)
        return;
    {
        QMutexLocker build(&DriveListBuildLock());
        RebuildDriveList();
    }
    emit OnLoadingDevices();
}
