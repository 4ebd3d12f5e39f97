/*
 * Runs one optical-disc scan with the reader held in gApp, lending it this thread's mutex and wait
 * condition for the length of the scan.
 */
#include "fs/optical/QCDDVDScanThread.h"

#include "disk/OpticalDriveInfo.h"
#include "fs/optical/CDFilesys.h"

QCDDVDScanThread::QCDDVDScanThread(QObject *parent) : ReaderThread(parent) {}

QCDDVDScanThread::~QCDDVDScanThread()
{
    // The thread must have ended before members its scan uses are destroyed.
    StopAndWait();
}

void QCDDVDScanThread::RunScan()
{
    CDFilesys *reader = gApp.CdReader;
    CCDInfo *info = gApp.OpticalDriveInfo;
    OpticalDriveRecord *drive = info ? info->SelectedDrive : nullptr;
    if (!reader || !drive)
        return;
    ConnectCommonSignals(reader);
    reader->SetPauseWait(&Mutex, &WaitCondition);
    ImageFlag = 0;
    reader->SetSource(ImageFlag != 0);
    emit OnStopProcess(1);
    if (drive->NoMedia)
        reader->RunDeepScan();
    else if (drive->DiskType == 1)
        reader->ScanAudioTracks(false, 0, 0);
    else
        reader->RunScan();
    // The reader must not keep pointers to this thread's members afterwards.
    reader->SetPauseWait(nullptr, nullptr);
}
