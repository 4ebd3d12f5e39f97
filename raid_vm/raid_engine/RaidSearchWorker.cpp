/*
 * Runs one RAID search at a time on its own thread, reporting progress and outcome through
 * signals.
 */
#include "raid_vm/raid_engine/RaidSearchWorker.h"

#include "core/GlobalApp.h"

RaidSearchWorker::RaidSearchWorker(QObject *parent) : QThread(parent)
{
    // Queued cross-thread signals need their argument types registered.
    qRegisterMetaType<RaidSearchOutcome>("RaidSearchOutcome");
    qRegisterMetaType<RaidResultList>("RaidResultList");
    m_search.SetProgressCallbacks([this](qint64 maximum) { emit ProgressRangeChanged(maximum); },
                                  [this](qint64 value) { emit ProgressChanged(value); });
}

RaidSearchWorker::~RaidSearchWorker()
{
    // A QThread must not be destroyed while running.
    m_search.RequestStop();
    wait();
}

bool RaidSearchWorker::StartSearch(RaidSearchMode mode)
{
    // Keeps m_mode and m_outcome unchanged under a running search.
    if (isRunning())
        return false;
    m_mode = mode;
    m_outcome = {};
    m_search.ClearStopBeforeStart();
    start();
    return true;
}

void RaidSearchWorker::RequestStop()
{
    m_search.RequestStop();
}

void RaidSearchWorker::run()
{
    m_outcome = m_search.StartSearch(m_mode);
    // ResultsReady precedes SearchFinished; other outcomes send only the latter.
    if (m_outcome.Kind == RaidSearchOutcomeKind::Results)
        emit ResultsReady(gApp.RaidResults);
    emit SearchFinished(m_outcome);
}
