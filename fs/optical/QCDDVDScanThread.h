// The optical-disc scan thread: runs one scan of GlobalApp::CdReader on
// the selected drive of GlobalApp::OpticalDriveInfo (see ReaderThread for
// the start, the stop and the closing signals). A disc whose information
// could not be read gets the sector sweep instead; an audio-only disc its
// track list.
#pragma once

#include "fs/common/ReaderThread.h"

class QCDDVDScanThread : public ReaderThread
{
    Q_OBJECT
public:
    explicit QCDDVDScanThread(QObject *parent = nullptr);
    ~QCDDVDScanThread() override;

    // 1 when the selected drive's source is an image file (never on this
    // system: a disc image is opened as the drive itself).
    quint32 ImageFlag = 0;

protected:
    void RunScan() override;
};
