// FAT volume images as the scanned drive, for the FAT reader's tests.
#pragma once

#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "fs/fat/DosPartition.h"
#include "model/FileTypeView.h"
#include "model/FoundModel.h"

#include <QFileInfo>
#include <QString>

// The drive list becomes one selected volume-image drive over the image at
// `path`: sectors of `units` x 512 bytes, the volume from `startSector` on.
inline Drive *SelectFatVolumeImage(const QString &path, quint32 units, qint64 startSector)
{
    FreeGlobalDriveList();
    Drive *drive = NewDrive(DriveKindVolumeImage);
    VolumeRecord *v = drive->Volume();
    v->SectorUnits = units;
    v->SectorCount = QFileInfo(path).size() / (units * 512);
    v->StartSector = startSector;
    v->EndSector = v->StartSector + v->SectorCount;
    v->DriveNumber = 255;
    v->FileSysKind = FileSysFat;
    drive->SetImagePath(path);
    gApp.DriveList = gApp.DriveListTail = gApp.SelectedDrive = drive;
    return drive;
}

// The drive list becomes one selected disk-image drive over the image at
// `path` (`sectors` sectors of 512 bytes), the source of a signature scan,
// and `fat` is pointed at it. False when the signature engine could not
// be connected.
inline bool SelectFatDiskImage(CDosPartition &fat, const QString &path, qint64 sectors)
{
    FreeGlobalDriveList();
    Drive *drive = NewDrive(DriveKindDiskImage);
    drive->SetImagePath(path);
    drive->Disk()->SectorUnits = 1;
    drive->Disk()->SectorCount = sectors;
    drive->Disk()->DriveNumber = 255;
    gApp.DriveList = gApp.DriveListTail = gApp.SelectedDrive = drive;
    fat.InitScanState();
    return fat.ConnectRawFileSysSignals(true);
}

// An empty result model and `fat` started afresh on the selected drive, its
// tree fed into `feed`, all categories; false when the signature engine
// could not be connected.
inline bool RestartFatReader(CDosPartition &fat, FoundTreeFeed &feed)
{
    ClearFoundModel();
    ClearFileTypeView(feed);
    feed.Reset();
    fat.ResetScanData();
    fat.InitScanState();
    fat.SetTreeFeed(&feed);
    gApp.RootFolderItemCreated = 0;
    gApp.ScanStopRequested = 0;
    gApp.ScanCategoryFlags = {1, 0, 0, 0, 0, 0, 0, 0};
    return fat.ConnectRawFileSysSignals(true);
}

// The FAT volume of the selected drive read into the result model as the
// quick scan lists it: `fat` restarted (RestartFatReader), the boot sector
// and the FAT loaded, the root folder walked (FAT32's cluster chain or the
// fixed root of FAT12 and FAT16) with the deleted files of live folders,
// and the folders found registered. False when the reader cannot start on
// the volume.
inline bool WalkFatVolumeRoot(CDosPartition &fat, FoundTreeFeed &feed)
{
    if (!RestartFatReader(fat, feed) || !fat.LoadBootSectorGeometry())
        return false;
    fat.ChooseAndLoadFat();
    if (!fat.FatImage)
        return false;
    fat.NextFolderId = 2;
    if (fat.FatKind == FatKind32)
        fat.WalkFat32RootDirectory(fat.RootCluster);
    else
        fat.WalkFixedRootDirectory();
    fat.RegisterFoundFolders();
    return true;
}

// `fat` ready for a scan of the volume image at `path` as the scan thread
// starts one: the image selected, a quick scan asked for (the reader goes
// on as a deep scan when it must), signatures searched, no switch notice
// pause. False when the signature engine could not be connected.
inline bool PrepareFatImageScan(CDosPartition &fat, FoundTreeFeed &feed, const QString &path, quint32 units = 1)
{
    SelectFatVolumeImage(path, units, 0);
    gApp.ImageFileMode = 1;
    gApp.ImageFilePath = path;
    fat.SwitchNoticeMs = 0;
    gApp.ScanWasStopped = 0;
    gApp.LocationScanKind = 0;
    gApp.QuickScanFlag = 1;
    gApp.DeepScanFlag = 0;
    if (!RestartFatReader(fat, feed))
        return false;
    gApp.SignatureSearchOn = 1;
    return true;
}
