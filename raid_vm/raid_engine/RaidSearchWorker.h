// The RAID layout search in its own thread, so that the process dialog
// keeps answering its Stop button: progress, the results and the outcome
// reach the dialog through queued signals, in the order they were sent.
//
// While the worker runs it owns GlobalApp's RAID state; the dialog reads
// GlobalApp::RaidResults and RaidPartitions only after SearchFinished (the
// results also travel in ResultsReady).
#pragma once

#include "raid_vm/raid_engine/RaidSearch.h"

#include <QThread>

class RaidSearchWorker : public QThread
{
    Q_OBJECT
public:
    explicit RaidSearchWorker(QObject *parent = nullptr);
    // Asks a running search to stop and waits for it.
    ~RaidSearchWorker() override;

    // Starts a search of the mode; false (nothing started) while one runs.
    bool StartSearch(RaidSearchMode mode);
    // The stop request of the search (the dialog's Stop, after "Yes").
    void RequestStop();
    RaidSearchMode Mode() const { return m_mode; }
    // The outcome of the last search, once it has finished.
    RaidSearchOutcome Outcome() const { return m_outcome; }

signals:
    void ProgressRangeChanged(qint64 maximum);
    void ProgressChanged(qint64 value);
    // The ranked results of a sweep or of the stored results (mode 1).
    void ResultsReady(const RaidResultList &results);
    void SearchFinished(const RaidSearchOutcome &outcome);

protected:
    void run() override;

private:
    RaidSearch m_search;
    RaidSearchMode m_mode = RaidSearchAutomatic;
    RaidSearchOutcome m_outcome;
};

Q_DECLARE_METATYPE(RaidResultList)
