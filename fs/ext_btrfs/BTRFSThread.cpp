/*
 * Links the global BTRFS reader's signals to this thread object, then hands the reader's two scan
 * methods to RunReaderScan; with no reader the scan ends at once.
 */
#include "fs/ext_btrfs/BTRFSThread.h"

#include "fs/ext_btrfs/BTRFS.h"

BTRFSThread::BTRFSThread(QObject *parent) : ReaderThread(parent) {}

BTRFSThread::~BTRFSThread()
{
    // Waiting has to happen in this destructor: once it returns, RunScan's override and this
    // class's signals are gone.
    StopAndWait();
}

void BTRFSThread::RunScan()
{
    BTRFS *reader = gApp.BtrfsReader;
    if (!reader)
        return;
    if (ConnectCommonSignals(reader)) {
        connect(reader, &BTRFS::BTRFSRunningPreview, this, &BTRFSThread::BTRFSRunningPreview);
        connect(reader, &BTRFS::BTRFSExpandedTree, this, &BTRFSThread::SetExpandedTree);
        connect(reader, &BTRFS::OnSetStatusMsg, this, &BTRFSThread::OnSetStatusMsg);
        connect(reader, &BTRFS::ShowSwitchToDeepScanMode, this, &BTRFSThread::ShowSwitchToDeepScanMode);
        connect(reader, &BTRFS::ShowSwitchToDeepScanModeClose, this, &BTRFSThread::ShowSwitchToDeepScanModeClose);
    }
    RunReaderScan(reader, &BTRFS::RunQuickScan, &BTRFS::RunDeepScan);
}
