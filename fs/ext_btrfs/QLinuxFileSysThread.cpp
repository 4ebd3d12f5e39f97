/*
 * Wires the program-wide ext reader's signals to this thread's own, then hands the base class the
 * quick and deep scan methods.
 */
#include "fs/ext_btrfs/QLinuxFileSysThread.h"

#include "fs/ext_btrfs/LinuxFileSys.h"

QLinuxFileSysThread::QLinuxFileSysThread(QObject *parent) : ReaderThread(parent) {}

QLinuxFileSysThread::~QLinuxFileSysThread()
{
    // Stopping here, before the base destructor, keeps RunScan from running on a half-destroyed
    // object.
    StopAndWait();
}

void QLinuxFileSysThread::RunScan()
{
    LinuxFileSys *reader = gApp.ExtReader;
    if (!reader)
        return;
    if (ConnectCommonSignals(reader)) {
        connect(reader, &LinuxFileSys::Linux_RunningPreview, this, &QLinuxFileSysThread::Linux_RunningPreview);
        connect(reader, &LinuxFileSys::SwitchingToDeepScan, this, [this] { emit ShowSwitchToDeepScanMode(false); });
    }
    RunReaderScan(reader, &LinuxFileSys::RunQuickScan, &LinuxFileSys::RunDeepScan);
}
