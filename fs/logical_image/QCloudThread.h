// The scan thread of AFF4-L logical images: builds GlobalApp::CloudReader's
// tree from the analysed image's stream table (see ReaderThread for the
// shared start, stop and completion signals). The build reads nothing from
// the container except for hashing while scanning.
#pragma once

#include "fs/common/ReaderThread.h"

class QCloudThread : public ReaderThread
{
    Q_OBJECT
public:
    explicit QCloudThread(QObject *parent = nullptr);
    ~QCloudThread() override;

    // Starts a build; false while one is still running (StopScan ends it).
    bool StartOrResume() { return StartScan(1); }

protected:
    void RunScan() override;
};
