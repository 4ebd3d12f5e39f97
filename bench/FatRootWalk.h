// The FAT32 volume of the selected image read into the found model as the
// quick scan does: the reader's scan state reset, its tree fed into
// `feed`, only files asked for, the boot sector and the FAT loaded, the
// root folder walked and the folders found registered. False when the
// reader cannot start on the volume.
#pragma once

#include "core/GlobalApp.h"
#include "fs/fat/DosPartition.h"
#include "model/FoundTreeFeed.h"

inline bool WalkFatRoot(CDosPartition *fat, FoundTreeFeed &feed)
{
    fat->ResetScanData();
    fat->InitScanState();
    fat->SetTreeFeed(&feed);
    gApp.ScanCategoryFlags = {1, 0, 0, 0, 0, 0, 0, 0};
    if (!fat->ConnectRawFileSysSignals(true) || !fat->LoadBootSectorGeometry())
        return false;
    fat->ChooseAndLoadFat();
    fat->NextFolderId = 2;
    fat->WalkFat32RootDirectory(fat->RootCluster);
    fat->RegisterFoundFolders();
    return true;
}
