// An image file as the scanned source and a reader's scan of it, run
// without windows: what the tests and the bench tools that drive a reader
// themselves share. The scans run in the calling thread, as the reader's
// scan thread would run them, except the thread scan, which starts the
// reader's own thread and waits for it.
#pragma once

#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "model/FoundModel.h"
#include "model/FoundTreeFeed.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QString>


// A volume-image drive over the whole image at `path` (not yet in the drive
// list): sectors of `units` x 512 bytes, the file-system kind and code as
// given. The caller owns it.
inline Drive *NewWholeImageVolume(const QString &path, quint8 fileSysKind, quint8 fsCode, quint32 units = 1)
{
    Drive *drive = NewDrive(DriveKindVolumeImage);
    VolumeRecord *v = drive->Volume();
    v->SectorUnits = units;
    v->SectorCount = QFileInfo(path).size() / (qint64(units) * 512);
    v->StartSector = 0;
    v->EndSector = v->SectorCount - 1;
    v->DriveNumber = 255;
    v->FileSysKind = fileSysKind;
    v->FsCode = fsCode;
    drive->SetImagePath(path);
    return drive;
}

// The drive list becomes that drive alone, selected.
inline Drive *SelectWholeImageVolume(const QString &path, quint8 fileSysKind, quint8 fsCode, quint32 units = 1)
{
    FreeGlobalDriveList();
    Drive *drive = NewWholeImageVolume(path, fileSysKind, fsCode, units);
    gApp.DriveList = gApp.DriveListTail = gApp.SelectedDrive = drive;
    return drive;
}

namespace imagescan {

// The FAT reader names its deep scan DeepScan, the others RunDeepScan.
template <class Reader>
auto RunDeep(Reader &reader, int) -> decltype(reader.RunDeepScan(), void())
{
    reader.RunDeepScan();
}
template <class Reader>
auto RunDeep(Reader &reader, long) -> decltype(reader.DeepScan(), void())
{
    reader.DeepScan();
}

} // namespace imagescan

// A scan of the selected drive by `reader` into the result model, its tree
// fed to `feed`, every category chosen: the reader's data and scan state
// afresh, the mode marks set, the source taken through the image path and
// the quick or deep scan run to its end; the mode marks are cleared after,
// as the scan thread leaves them. The model is emptied by the caller.
template <class Reader>
void ScanSelectedDrive(Reader &reader, FoundTreeFeed &feed, bool deep = false)
{
    reader.ResetScanData();
    reader.InitScanState();
    reader.SetTreeFeed(&feed);
    gApp.RootFolderItemCreated = 0;
    gApp.ScanStopRequested = 0;
    gApp.QuickScanFlag = deep ? 0 : 1;
    gApp.DeepScanFlag = deep ? 1 : 0;
    gApp.ScanCategoryFlags = {1, 0, 0, 0, 0, 0, 0, 0};
    reader.ConnectRawFileSysSignals(true);
    // As the scan thread starts a deep scan.
    gApp.SignatureSearchOn = deep ? 1 : 0;
    if (deep)
        imagescan::RunDeep(reader, 0);
    else
        reader.RunQuickScan();
    gApp.QuickScanFlag = 0;
    gApp.DeepScanFlag = 0;
}

// One round of a repeated scan of the selected drive starts here: the
// result model emptied and `reader` started afresh on its source (through
// the image path), under the categories and mode marks the caller chose.
// A bench times the whole round.
template <class Reader>
void StartScanRound(Reader &reader)
{
    ClearFoundModel();
    reader.ResetScanData();
    reader.InitScanState();
    reader.ConnectRawFileSysSignals(true);
}

// A round of the quick scan.
template <class Reader>
void QuickScanRound(Reader &reader)
{
    StartScanRound(reader);
    reader.RunQuickScan();
}

// A round of the deep scan, the signature search on.
template <class Reader>
void DeepScanRound(Reader &reader)
{
    StartScanRound(reader);
    gApp.SignatureSearchOn = 1;
    gApp.ScanStopRequested = 0;
    imagescan::RunDeep(reader, 0);
}

// A deep scan of the selected drive by `reader`, timed as a bench times
// it: the model emptied, the reader's tree feed and data afresh and the
// deep mode marks set before the clock starts; the reader's start on its
// source, the signature search switched on (after that start, which clears
// it) and the whole scan inside. Its seconds.
template <class Reader>
double TimedDeepScan(Reader &reader)
{
    ClearFoundModel();
    reader.TreeFeed().Reset();
    reader.ResetScanData();
    gApp.QuickScanFlag = 0;
    gApp.DeepScanFlag = 1;
    gApp.ScanStopRequested = 0;
    QElapsedTimer timer;
    timer.start();
    reader.InitScanState();
    reader.ConnectRawFileSysSignals(true);
    gApp.SignatureSearchOn = 1;
    imagescan::RunDeep(reader, 0);
    return timer.nsecsElapsed() / 1e9;
}

// A quick scan of the selected drive, first category only, through the
// reader's own scan thread of type `Thread`, the result model emptied
// first; false when the thread did not end within `waitMs`.
template <class Thread>
bool ThreadQuickScan(unsigned long waitMs)
{
    ClearFoundModel();
    gApp.ScanCategoryFlags.fill(0);
    gApp.ScanCategoryFlags[0] = 1;
    gApp.ScanStopRequested = 0;
    Thread thread;
    thread.StartScan(false);
    return thread.wait(waitMs);
}
