/*
 * Runs the tree build on the scan thread: it connects the reader's signals first, takes the image
 * path from the selected drive, then resets the reader, sets its source and builds, an order
 * BuildTree relies on.
 */
#include "fs/logical_image/QCloudThread.h"

#include "disk/DriveRecords.h"
#include "fs/logical_image/CloudFileSys.h"

QCloudThread::QCloudThread(QObject *parent) : ReaderThread(parent) {}

QCloudThread::~QCloudThread()
{
    // Waits before the object is torn down, as RunScan may still be running on it.
    StopAndWait();
}

void QCloudThread::RunScan()
{
    CloudFileSys *reader = gApp.CloudReader;
    if (!reader)
        return;
    ConnectCommonSignals(reader);
    const Drive *drive = gApp.SelectedDrive;
    if (drive && drive->Kind >= DriveKindDiskImage && drive->Kind <= DriveKindImageVolume) {
        gApp.ImageFilePath = drive->GetImagePath();
        gApp.ImageFileMode = 1;
    }
    const VolumeRecord *volume = drive ? drive->Volume() : nullptr;
    reader->ResetScanData();
    reader->SetSource(gApp.ImageFilePath, volume ? volume->CloudItemKind : 0);
    reader->BuildTree();
}
