#include "disk/DriveListThread.h"

#include "core/GlobalApp.h"
#include "disk/DriveList.h"
#include "disk/OpticalDriveInfo.h"

#include <QMutexLocker>

QThreadLoad::QThreadLoad(QObject *parent) : QThread(parent) {}

QThreadLoad::~QThreadLoad()
{
    {
        QMutexLocker lock(&m_mutex);
        m_stopping = true;
        m_wake.wakeAll();
    }
    wait();
}

void QThreadLoad::run()
{
    QMutexLocker lock(&m_mutex);
    emit OnRefreshing();
    if (!m_stopping)
        m_wake.wait(&m_mutex, m_settleMs);
    {
        // The list and its side lists are program-wide: a second page's
        // refresh waits here for the running build instead of freeing the
        // list under it.
        QMutexLocker build(&DriveListBuildLock());
        Rebuild();
    }
    emit OnLoading();
}

void QThreadLoad::Rebuild()
{
    RebuildDriveList();
}

void RebuildDriveList()
{
    gApp.VirtualRaidMode = 0;
    gApp.VmImageMode = 0;
    gApp.ImageFileMode = 0;
    gApp.BitLockerMode = 0;

    CCreateDiskDriveList builder;
    builder.CreateDriveList();
    DriveServices().AddMacVolumes();
    CCreateDiskDriveList::ReadSmartInfo();

    if (gApp.OpticalDriveInfo) {
        gApp.OpticalDriveInfo->FreeDriveList();
        delete gApp.OpticalDriveInfo;
        gApp.OpticalDriveInfo = nullptr;
    }
    gApp.OpticalDriveInfo = new CCDInfo;
    gApp.OpticalDriveInfo->EnumerateOpticalDrives();
}
