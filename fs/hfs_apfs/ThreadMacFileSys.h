// The HFS+ reader's scan thread: runs GlobalApp::HfsReader's quick or deep
// scan (see ReaderThread for the shared behaviour) and forwards the reader's
// own signals under their names.
#pragma once

#include "fs/common/ReaderThread.h"

class ThreadMacFileSys : public ReaderThread
{
    Q_OBJECT
public:
    explicit ThreadMacFileSys(QObject *parent = nullptr);
    // Stops a running scan (a paused one included) and waits for it.
    ~ThreadMacFileSys() override;

signals:
    void ResetPixmap();
    void HFS_PLUSRunningPreview(void *, QString);

protected:
    void RunScan() override;
};
