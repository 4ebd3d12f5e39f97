#include "fs/hfs_apfs/ThreadMacFileSys.h"

#include "fs/hfs_apfs/MacFileSys.h"

ThreadMacFileSys::ThreadMacFileSys(QObject *parent) : ReaderThread(parent) {}

ThreadMacFileSys::~ThreadMacFileSys()
{
    StopAndWait();
}

void ThreadMacFileSys::RunScan()
{
    MacFileSys *reader = gApp.HfsReader;
    if (!reader)
        return;
    if (ConnectCommonSignals(reader)) {
        connect(reader, &MacFileSys::ResetPixmap, this, &ThreadMacFileSys::ResetPixmap);
        connect(reader, &MacFileSys::HideMacFileSysWidget, this, &ThreadMacFileSys::HideMacFileSysWidget);
        connect(reader, &MacFileSys::HFS_PLUSRunningPreview, this, &ThreadMacFileSys::HFS_PLUSRunningPreview);
    }
    RunReaderScan(reader, &MacFileSys::RunQuickScan, &MacFileSys::RunDeepScan);
}
