// The exFAT reader's scan thread: runs GlobalApp::ExFatReader's quick or
// deep scan (see ReaderThread for the shared behaviour).
#pragma once

#include "fs/common/ReaderThread.h"

class CexFAT;

class QExFatThread : public ReaderThread
{
    Q_OBJECT
public:
    explicit QExFatThread(QObject *parent = nullptr);
    // Stops a running scan (a paused one included) and waits for it.
    ~QExFatThread() override;

signals:
    void OnExFATRunningPreview(void *, QString);
    void ShowSwitchToDeepScanMode(int);
    void ShowSwitchToDeepScanModeClose();

protected:
    void RunScan() override;
};
