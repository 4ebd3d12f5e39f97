// The ext reader's scan thread: runs GlobalApp::ExtReader's quick or deep
// scan (see ReaderThread for the shared behaviour) and forwards the
// reader's switch to a deep scan.
#pragma once

#include "fs/common/ReaderThread.h"

class QLinuxFileSysThread : public ReaderThread
{
    Q_OBJECT
public:
    explicit QLinuxFileSysThread(QObject *parent = nullptr);
    // Stops a running scan (a paused one included) and waits for it.
    ~QLinuxFileSysThread() override;

signals:
    void Linux_RunningPreview(void *, QString);
    void ShowSwitchToDeepScanMode(bool);

protected:
    void RunScan() override;
};
