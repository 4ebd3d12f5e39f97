#include "video_repair/engine/ThreadVideoRepair.h"

#include "video_repair/engine/VideoRepairState.h"

#include <QMutexLocker>

ThreadVideoRepair::ThreadVideoRepair(QObject *parent) : QThread(parent), m_Roads(DefaultVideoRoads())
{
    gVideoRepair.RepairStopRequested = false;
    // The job's report of each video follows what its road said; these run
    // in the repair thread, where the roads emit.
    connect(
        this, &ThreadVideoRepair::WriteStatus, this,
        [this](bool repaired, bool repairedOther, const QString &, bool) {
            if (!m_StatusSeen) {
                m_StatusSeen = true;
                m_StatusRepaired = repaired || repairedOther;
            }
        },
        Qt::DirectConnection);
    connect(
        this, &ThreadVideoRepair::WriteAVIFileStatus, this,
        [this](bool repaired, const QString &) {
            if (!m_StatusSeen) {
                m_StatusSeen = true;
                m_StatusRepaired = repaired;
            }
        },
        Qt::DirectConnection);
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
        if (ScriptedJob)
            ScriptedJob(*this, files, reference);
        else
            RepairVideos(files, reference);
        if (gVideoRepair.RepairStopRequested)
            emit ProcessAborted();
        else
            emit RepairFinish();
    }
    gVideoRepair.RepairStopRequested = false;
    gVideoRepair.RepairJobRunning = false;
}
