#include "video_repair/engine/ThreadVideoRepair.h"

#include "video_repair/engine/VideoRepairState.h"

#include <QMutexLocker>

ThreadVideoRepair::ThreadVideoRepair(QObject *parent) : QThread(parent)
{
    gVideoRepair.RepairStopRequested = false;
}

ThreadVideoRepair::~ThreadVideoRepair()
{
    StopAndWait();
}

void ThreadVideoRepair::StopAndWait()
{
    m_Destroying = true;
    gVideoRepair.RepairStopRequested = true;
    m_JobCondition.wakeAll();
    wait();
}

void ThreadVideoRepair::RepairFiles(const QStringList &files)
{
    // Asked during a job: only stop it. Taking the job mutex first would
    // block the GUI thread until the job ends and then stop the next one.
    if (isRunning()) {
        gVideoRepair.RepairStopRequested = true;
        m_JobCondition.wakeAll();
        return;
    }
    QMutexLocker lock(&m_JobMutex);
    m_RepairList = files;
    start(QThread::LowPriority);
}

void ThreadVideoRepair::run()
{
    QMutexLocker lock(&m_JobMutex);
    gVideoRepair.RepairJobRunning = true;
    if (gVideoRepair.RepairStopRequested) {
        emit ProcessAborted();
    } else {
        const QString reference = gVideoRepair.ReferenceVideoPath.Get();
        const QStringList files = m_RepairList;
        RepairVideos(files, reference);
        if (gVideoRepair.RepairStopRequested)
            emit ProcessAborted();
        else
            emit RepairFinish();
    }
    gVideoRepair.RepairStopRequested = false;
    gVideoRepair.RepairJobRunning = false;
}
