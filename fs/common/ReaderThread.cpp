#include "fs/common/ReaderThread.h"

#include "disk/DriveRecords.h"

ReaderThread::ReaderThread(QObject *parent) : QThread(parent)
{
    gApp.ScanStopRequested = 0;
}

void ReaderThread::StopAndWait()
{
    if (isRunning())
        gApp.ScanStopRequested = 1;
    WaitCondition.wakeAll();
    wait();
}

void ReaderThread::StartScan(bool deep)
{
    DeepScan = deep ? 1 : 0;
    if (isRunning()) {
        gApp.ScanStopRequested = 1;
        WaitCondition.wakeAll();
        return;
    }
    start(QThread::LowPriority);
}

void ReaderThread::run()
{
    QMutexLocker lock(&Mutex);
    gApp.ScanRunning = 1;
    if (!gApp.ScanStopRequested) {
        emit initialToolBarSettingsForFatFileSys();
        emit SetInitialText();
        RunScan();
    }

    const QString summary
        = GlobalApp::FormatTotalFoundText(gApp.FoundTotalBytes, gApp.FoundFileCount, gApp.FoundFolderCount);
    emit HideMacFileSysWidget(summary);
    emit SetExpandedTree();
    const bool completed = !gApp.ScanInterrupted && !gApp.ScanStopRequested && !gApp.LowMemoryStop;
    emit ShowRootChildItems(completed);

    gApp.ScanRunning = 0;
    gApp.ScanStopRequested = 0;
    gApp.ScanInterrupted = 0;
    gApp.LowMemoryStop = 0;
}

bool ReaderThread::PrepareImageSource()
{
    bool imageRead = gApp.ImageFileMode != 0;
    if (const Drive *drive = gApp.SelectedDrive) {
        if (drive->Kind == DriveKindImageFoundPartition || drive->Kind == DriveKindImageRebuiltPartition) {
            gApp.ImageFilePath = Utf16FieldText(drive->ImagePath, 255);
            gApp.ImageFileMode = 1;
            imageRead = true;
        } else if (drive->Kind >= DriveKindDiskImage && drive->Kind <= DriveKindImageVolume) {
            gApp.ImageFilePath = drive->GetImagePath();
            gApp.ImageFileMode = 1;
            imageRead = true;
        }
    }
    return imageRead;
}
