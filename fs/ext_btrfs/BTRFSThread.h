// The BTRFS reader's scan thread: runs GlobalApp::BtrfsReader's quick or
// deep scan (see ReaderThread for the shared behaviour) and forwards the
// reader's own signals, the switch to a deep scan among them.
#pragma once

#include "fs/common/ReaderThread.h"

class BTRFSThread : public ReaderThread
{
    Q_OBJECT
public:
    explicit BTRFSThread(QObject *parent = nullptr);
    // Stops a running scan (a paused one included) and waits for it.
    ~BTRFSThread() override;

signals:
    void BTRFSRunningPreview(void *, QString);
    void ShowSwitchToDeepScanMode(bool);
    void ShowSwitchToDeepScanModeClose();

protected:
    void RunScan() override;
};
