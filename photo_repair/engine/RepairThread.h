// The worker thread on which photos are repaired, so that the window stays
// responsive: its run calls one of the owner's three repair loops, chosen
// by the sample the user picked, and reports the end of the run.
#pragma once

#include "photo_repair/engine/SaveFile.h"

#include <QMutex>
#include <QThread>

// The repair loops a run calls (the photo repair window, or the
// repair_photo tool). Each returns when its run is over, completed or
// stopped (RepairState::AbortRequested).
class RepairLoopOwner
{
public:
    virtual ~RepairLoopOwner() = default;
    virtual void RepairJpegWithSample() = 0;
    virtual void RepairHeicWithSample() = 0;
    virtual void RepairCheckedFiles() = 0;
};

class QRepairThread : public QThread
{
    Q_OBJECT

public:
    explicit QRepairThread(QObject *parent = nullptr);
    // Waits for a running loop to end.
    ~QRepairThread() override;

    // Starts a run when none is going on (clearing an earlier stop request);
    // returns at once either way, never waiting for a run to end.
    void StartOrResume();

    // Set before every start.
    RepairLoopOwner *Owner = nullptr;

signals:
    void InitPrgBar();
    void ClosePrgBar();
    void StepPrgValue();
    void SetProgressRange(quint32 range);
    void SetProgressValue(quint32 value);
    void SetStopButton(bool enabled);
    void ImageShow(int row);
    void ProcessCompleted(); // a run that was not stopped
    void AbortProcess();     // a run that was stopped

protected:
    void run() override;

private:
    QMutex m_mutex; // held by run for a whole run
    SaveFile m_saveFile;
};
