// The APFS reader's scan thread: runs GlobalApp::ApfsReader's quick or deep
// scan (see ReaderThread for the shared behaviour) and forwards the reader's
// own signals. A volume the reader cannot open ends the run with
// OnFailedToScan (and GlobalApp::ScanFailed) before the closing signals.
#pragma once

#include "fs/common/ReaderThread.h"

class QAPFS;

class APFSThread : public ReaderThread
{
    Q_OBJECT
public:
    explicit APFSThread(QObject *parent = nullptr);
    // Stops a running scan (a paused one included) and waits for it.
    ~APFSThread() override;
    // The scan of an encrypted volume: the reader unlocks it with `password`
    // (an empty one is tried as empty) before the quick or deep scan; a
    // volume that does not unlock ends as a failed scan. Returns StartScan's
    // answer.
    bool StartEncryptedScan(const QString &password, bool deep);

signals:
    void ResetPixmap();
    void APFSExpandedTree();
    void OnAPFSRunningPreview(void *, QString);
    void OnFailedToScan();
    void ShowSwitchToDeepScanMode(bool);
    void ShowSwitchToDeepScanModeClose();

protected:
    void RunScan() override;

private:
    void ConnectReader(QAPFS *reader);
};
