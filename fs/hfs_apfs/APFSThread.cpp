#include "fs/hfs_apfs/APFSThread.h"

#include "fs/hfs_apfs/QAPFS.h"

APFSThread::APFSThread(QObject *parent) : ReaderThread(parent) {}

APFSThread::~APFSThread()
{
    StopAndWait();
}

bool APFSThread::StartEncryptedScan(const QString &password, bool deep)
{
    if (QAPFS *reader = gApp.ApfsReader) {
        reader->SetVolumePassword(password);
        reader->PasswordGiven = true;
    }
    return StartScan(deep ? 1 : 0);
}

void APFSThread::ConnectReader(QAPFS *reader)
{
    if (!ConnectCommonSignals(reader))
        return;
    connect(reader, &QAPFS::SetMaxProgress, this, &ReaderThread::SetProgressMaxValueForFile);
    connect(reader, &QAPFS::SetProgress, this, &ReaderThread::SetProgressValueForSearching);
    connect(reader, &QAPFS::OnSetStatusMsg, this, &ReaderThread::OnSetStatusMsg);
    connect(reader, &QAPFS::APFSRunningPreview, this, &APFSThread::OnAPFSRunningPreview);
    connect(reader, &QAPFS::APFSExpandedTree, this, &APFSThread::APFSExpandedTree);
    connect(reader, &QAPFS::FailedToScan, this, &APFSThread::OnFailedToScan);
    connect(reader, &QAPFS::ShowSwitchToDeepScanMode, this, &APFSThread::ShowSwitchToDeepScanMode);
    connect(reader, &QAPFS::ShowSwitchToDeepScanModeClose, this, &APFSThread::ShowSwitchToDeepScanModeClose);
}

void APFSThread::RunScan()
{
    QAPFS *reader = gApp.ApfsReader;
    if (!reader)
        return;
    ConnectReader(reader);
    reader->SetPauseWait(&Mutex, &WaitCondition);
    const bool imageRead = PrepareImageSource();
    bool opened = false;
    if (ScanMode.load()) {
        reader->ResetScanData();
        reader->InitScanState();
        opened = reader->ConnectRawFileSysSignals(imageRead);
        if (opened) {
            gApp.SignatureSearchOn = 1;
            emit OnStopProcess(1);
            reader->RunDeepScan();
        }
    } else {
        emit OnStopProcess(1);
        reader->InitScanState();
        opened = reader->ConnectRawFileSysSignals(imageRead);
        if (opened)
            reader->RunQuickScan();
    }
    if (!opened)
        emit OnFailedToScan();
    reader->SetPauseWait(nullptr, nullptr);
}
