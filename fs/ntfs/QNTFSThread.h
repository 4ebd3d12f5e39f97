// The NTFS reader's scan thread: runs GlobalApp::NtfsReader's quick or deep
// scan (see ReaderThread for the shared behaviour).
#pragma once

#include "fs/common/ReaderThread.h"

class NTFileSys;

class QNTFSThread : public ReaderThread
{
    Q_OBJECT
public:
    explicit QNTFSThread(QObject *parent = nullptr);
    // Stops a running scan (a paused one included) and waits for it.
    ~QNTFSThread() override;

signals:
    void ShowRootDirChild();
    void CheckAbortBeforeDataFound();
    void CheckIfNoDataFound();
    void OnNTFSRunningPreview(void *, QString);

protected:
    void RunScan() override;
};
