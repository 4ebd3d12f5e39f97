/*
 * Binds the shared reader thread to the NTFS reader: connects its signals, then hands over its two
 * scan methods; without a reader it returns at once.
 */
#include "fs/ntfs/QNTFSThread.h"

#include "fs/ntfs/NTFileSys.h"

QNTFSThread::QNTFSThread(QObject *parent) : ReaderThread(parent) {}

QNTFSThread::~QNTFSThread()
{
    StopAndWait();
}

void QNTFSThread::RunScan()
{
    NTFileSys *reader = gApp.NtfsReader;
    if (!reader)
        return;
    if (ConnectCommonSignals(reader))
        connect(reader, &NTFileSys::NTFS_RunningPreview, this, &QNTFSThread::OnNTFSRunningPreview);
    RunReaderScan(reader, &NTFileSys::QuickScan, &NTFileSys::DeepScan);
}
